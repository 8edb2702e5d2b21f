#pragma once
// The device image of the simulated stations: records by unit, slot and index, and the state
// that the download and service commands change. Not thread-safe; `Simulator` guards it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tools/stationSim/StationSim.h"

namespace stationsim {

class DeviceImage {
public:
    bool AddStation(const StationSpec& spec);
    bool HasUnit(uint8_t unit) const;
    // The unit that answers a request to `unit` (unit 0: the lowest station's primary unit);
    // nothing when no unit answers.
    std::optional<uint8_t> AnsweringUnit(uint8_t unit) const;

    // Reads `words` words of a record of the service-bus file 0x3001 or of the memory files;
    // `words` 0 on the file 0x3001 reads the record's own length.
    RecordResult Read(uint8_t unit, uint16_t file, uint16_t record, uint16_t words);
    // Writes a record of the file 0x3001; the data hold an even number of bytes.
    RecordResult Write(uint8_t unit, uint16_t file, uint16_t record, const Bytes& data);
    // Function 6: stores the register of the unit.
    void WriteRegister(uint8_t unit, uint16_t reg, uint16_t value);

    bool Put(uint8_t unit, int slot, int index, const Bytes& data);
    std::optional<Bytes> Get(uint8_t unit, int slot, int index) const;

    // The HART front (HartFront.cpp): a record read or written at a HART address of the unit's
    // HART mode; nothing when the address is no HART address.
    std::optional<RecordResult> HartWrite(uint8_t unit, int slot, int index, const Bytes& data);
    std::optional<RecordResult> HartRead(uint8_t unit, int slot, int index);
    bool SetHartDevice(uint8_t unit, const HartSpec& device);

    const std::vector<Command>& Commands() const { return m_commands; }
    void ClearCommands() { m_commands.clear(); }

private:
    using Key = std::pair<int, int>;
    struct Unit {
        bool present = false;
        bool dataExchange = true;
        int restartLeft = 0;  // reads of record 141 until the unit is back in data exchange
        uint16_t crc1 = 0;
        std::map<Key, Bytes> records;  // the unit's own records (overrides of 141/142 included)
        std::map<uint16_t, uint16_t> registers;
    };
    // The answer a HART address gives to the next reads, and the device that gave it.
    struct HartAnswer {
        Bytes answer;
        int device = -1;  // index in spec.hart; -1: none
        int busyLeft = 0;
    };
    struct Station {
        StationSpec spec;
        std::map<Key, HartAnswer> hartAnswers;  // by slot and index
        std::array<Unit, 2> units;
        int active = 0;                                // index of the active unit
        std::map<Key, Bytes> records;                  // module sections, slots 1 to 48
        std::map<int, std::vector<uint16_t>> perSlot;  // 101, 102, 105 to 108
        int busyLeft = 0;
        int reconcileLeft = 0;
        uint16_t crc2 = 0;  // the partner's checksum while it reconciles
        uint32_t errorValue = 0;
    };

    Station* Find(uint8_t unit);
    const Station* Find(uint8_t unit) const;
    static bool IsUnitRecord(int slot);
    static int PerSlotWords(int slot);
    static uint16_t NaturalWords(int slot, int index);
    static bool IsErrorRecord(const Station& st, int slot, int index);
    static void MoveValues(Station& st, int slot, size_t first, size_t words);
    static constexpr uint16_t kValueBottom = 10000;  // 0 %
    static constexpr uint16_t kValueTop = 50000;     // 100 %
    static uint16_t PerSlotWord(const Station& st, int slot, size_t i, int u);
    static Bytes StatusBlock(const Station& st, int unit);
    static Bytes PartnerBlock(Station& st, int unit);
    static void RebuildConfiguration(Station& st);
    static void ColdStart(Station& st);
    RecordResult WriteCommand(Station& st, uint8_t unit, int slot, int index, const Bytes& data);
    static int HartMode(const Station& st, uint8_t unit);
    static bool IsHartAddress(int mode, int slot, int index);
    static HartAnswer HartAnswerTo(Station& st, int mode, int slot, int index, const Bytes& request);

    std::map<uint8_t, Station> m_stations;  // by service-bus address
    std::vector<Command> m_commands;
};

}  // namespace stationsim
