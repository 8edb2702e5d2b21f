#pragma once
// The station simulator: device images of remote I/O stations (comm unit, an optional redundant
// comm unit, modules by slot, their records by slot and index, the station records) that answer
// the serial service bus. `Simulator` turns one request frame into the answer bytes without any
// I/O, so tests and other fronts (the test frame's DPV1 channel) share it; `PtyFront` serves it
// on a pseudo-terminal from its own thread.
//
// Addressing: a unit address holds the station's service-bus address (1 to 120) in bits 0 to 6;
// bit 7 addresses the station's redundant (secondary) comm unit. Unit address 0 is answered by
// the station with the lowest address, which puts its own address into byte 0 of the answer.
//
// Records: slots 0 to 48 hold data sections of 64 bytes (slot 0 the comm unit, 1 to 48 the
// modules); slot 49 the comm unit's further sections; 101, 102 and 105 to 108 one word (107,
// 108: two words) per slot from index 0 to 49; 123 the DP configuration; 141 and 142 the status
// blocks (8 words); (0, 48) the error record from firmware 6 on, (200, 0) before. The comm
// unit's own records (slots 0, 49, 123 to 130, 133, 141, 142, 200) belong to each unit of a
// redundant pair; the module slots and the per-slot records belong to the station.
//
// Faults are committed on purpose: queued with `InjectFault` for the next matching requests, or
// always for the records of slots 240 to 247 (see `kFaultSlotBase`).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stationsim {

using Bytes = std::vector<uint8_t>;

// What the simulator does wrong on purpose instead of giving the proper answer.
enum class Fault : uint8_t {
    None,
    Silence,     // no answer at all
    LateAnswer,  // the proper answer, held back until the next request or PtyFront::Release()
    StrayByte,   // one byte of noise (0xA5) instead of the answer
    BadCrc,      // the proper answer with its last CRC byte inverted
    ShortFrame,  // the proper answer without its last three bytes
    WrongUnit,   // the proper answer, valid CRC, from another unit address
    Exception,   // an exception response with `FaultSpec::exceptionCode`
    Busy,        // the exception "server device busy" (code 6)
};

// The records of slot kFaultSlotBase + k (any index, any station) always commit the fault
// Fault(k + 1): 240 silence, 241 late answer, 242 stray byte, 243 bad CRC, 244 short frame,
// 245 wrong unit, 246 exception (code 4), 247 busy. Their proper answer is the requested number
// of zero words.
constexpr int kFaultSlotBase = 240;

// The file number of the service bus's records (record number = slot * 256 + index).
constexpr uint16_t kServiceFile = 0x3001;

// A queued fault: it applies to the next `count` requests that match its filters.
struct FaultSpec {
    Fault kind = Fault::None;
    int count = 1;
    int unit = -1;   // only requests to this unit address (-1: any)
    int slot = -1;   // only requests for this record slot (-1: any)
    int index = -1;  // only requests for this record index (-1: any)
    uint8_t exceptionCode = 4;
};

// Modbus exception codes the simulator answers with.
enum ExceptionCode : uint8_t {
    kIllegalFunction = 1,
    kIllegalDataAddress = 2,  // unknown record, record not writable, length beyond the record
    kIllegalDataValue = 3,    // byte counts that do not fit the request
    kDeviceFailure = 4,
    kDeviceBusy = 6,
};

struct ModuleSpec {
    int slot = 1;           // 1 to 48
    uint16_t typeCode = 0;  // e.g. 1101; section 0 carries it in bytes 34 and 35
    int sections = 4;       // data sections (index 0 to sections - 1), 64 bytes each
    int width = 1;          // slots occupied
    // Status word 1 of the module in record 102 (0x8000: present and running).
    uint16_t status = 0;
    // Non-zero: the module's measured values (its words of records 105 to 108) start at 10000
    // and move on by this step after every read of them, from 50000 back to 10000 (the scale
    // of 0 to 100 %), as a live signal does.
    int valueStep = 0;
    // What the sections hold, by index (missing or short: zeros). Bytes 0 and 1 (slot and index)
    // and the type code in bytes 34 and 35 of section 0 are the simulator's.
    std::vector<Bytes> data = {};
};

// A HART field device on a channel of a module with HART. The comm unit carries its HART frames
// over DPV1 records (README: "HART"): at (slot, 211 + channel) when the comm unit's ident is
// 0x1710, else at (250, 0) by the device's long address.
struct HartSpec {
    int slot = 1;      // 1 to 48
    int channel = 0;   // 0 to 3
    std::string tag;   // up to 8 characters; command 11 finds the device by it
    uint8_t manufacturer = 0x26;  // the long address: manufacturer (6 bits), device type and id
    uint8_t deviceType = 0x10;
    uint32_t deviceId = 1;  // 24 bits
    int busyReads = 0;    // after every request, the reads that answer busy
    int failedReads = 0;  // the next reads answer a failed transfer (used up by them)
    std::map<uint8_t, Bytes> answers;  // answer data by command; others echo the request's data
};

struct StationSpec {
    uint8_t address = 1;         // service-bus address, 1 to 120
    bool zun = false;            // product line: Zun (field) instead of Qel (cabinet)
    bool redundant = false;      // a second comm unit answers at address | 0x80
    uint16_t firmware = 0x0610;  // major in bits 8 to 11, minor in bits 0 to 7
    int variant = 5;             // comm unit type code modulo 100 (5: PROFIBUS DP)
    int busyReads = 1;           // reads of the error record that report busy after a download
    int restartReads = 2;        // reads of record 141 without data exchange after a restart
    int reconcileReads = 2;      // reads of record 142 until a redundant pair has reconciled
    std::string tag;             // TAG number of the comm unit ("" -> "SIM-<address>")
    // The comm unit's PROFIBUS ident (section (0, 1), bytes 14 and 15); 0x1710 speaks the
    // 10-byte HART records, any other the 16-byte ones.
    uint16_t ident = 0x1710;
    std::vector<ModuleSpec> modules;
    std::vector<HartSpec> hart;
};

// A command word written to the command records (131/151, 1) or to (0, 49), or a module command
// written to (131/151, 7) as module slot x 256 + code.
struct Command {
    uint8_t unit = 0;
    int slot = 0;
    int index = 0;
    uint16_t word = 0;
};

// One request as received, with the answer given (empty: silence) and the fault committed.
struct Exchange {
    Bytes request;
    Bytes answer;
    Fault fault = Fault::None;
};

// A record read or written without the Modbus frame: its data, or the exception code a device
// answers with.
struct RecordResult {
    uint8_t exception = 0;  // 0: success
    Bytes data;
};

// The answer of the request handler.
struct Answer {
    Bytes bytes;        // empty: the device stays silent
    bool late = false;  // a front holds it back (Fault::LateAnswer)
};

// The station simulator. Every member is safe to call from any thread.
class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Adds a station (replacing one with the same address) with its comm unit records, its
    // modules' sections and the station records. FALSE for an address outside 1 to 120, a module
    // slot outside 1 to 48, a section count outside 1 to 64 or overlapping modules.
    bool AddStation(const StationSpec& spec);
    // A small demonstration station: a Qel station with six modules (slots 1 to 6) whose
    // sections hold zeros but the type code.
    static StationSpec DemoStation(uint8_t address);
    // The demonstration plant: at `address` (1 to 119) a Qel station with a module of every
    // family, each with the sections of a module as the program configures it by default and a
    // HART field device on its one-channel transmitter supply; at `address` + 1 a redundant
    // pair. Layout: tools/stationSim/README.md.
    static std::vector<StationSpec> DemoPlant(uint8_t address = 1);

    // TRUE when a station answers this unit address (bit 7: its redundant unit).
    bool HasUnit(uint8_t unit) const;

    // Puts a record; for the per-slot records (101, 102, 105 to 108) the data are words written
    // from `index` on. FALSE when no such unit exists or the data do not fit the record.
    bool PutRecord(uint8_t unit, int slot, int index, const Bytes& data);
    // The record as a read would give it in full (per-slot records: from `index` to the end).
    std::optional<Bytes> GetRecord(uint8_t unit, int slot, int index) const;

    // A device read or write of one record without the frame, for fronts other than the serial
    // one (the test frame's DPV1 channel): the same records, effects and exceptions as functions
    // 20 and 21. `words` 0 reads the record's own length (per-slot records: the default transfer
    // of 24 words, or up to slot 49; 107 and 108: 32 words, or up to slot 49). Not journalled;
    // queued faults do not apply. Two differences, as a DPV1 slave answers: section 0 of a module
    // slot without a module reads as 64 zero bytes but the slot number (type code 0: empty), and
    // a write of the identification section (49, 1), which a download through the frame sends
    // with the comm unit's other sections, is acknowledged and leaves the identification as it
    // is (the service bus refuses both).
    RecordResult ReadRecord(uint8_t unit, int slot, int index, uint16_t words = 0);
    RecordResult WriteRecord(uint8_t unit, int slot, int index, const Bytes& data);

    // Replaces (or adds) the HART device on its slot and channel of the station; FALSE when
    // no such station exists or the slot or channel is out of range.
    bool SetHartDevice(uint8_t unit, const HartSpec& device);

    // Fault injection.
    void InjectFault(const FaultSpec& fault);
    void ClearFaults();

    // The request handler: one complete request frame (CRC included) -> the answer.
    Answer Handle(const uint8_t* frame, size_t count);
    Answer Handle(const Bytes& frame) { return Handle(frame.data(), frame.size()); }

    // Journal of the requests handled and the command words received, oldest first.
    std::vector<Exchange> Journal() const;
    std::vector<Command> Commands() const;
    size_t RequestCount() const;
    void ClearJournal();
    // Called with every exchange the handler journals, after the handler has let go of the
    // simulator (the observer may call back into it, but not into a PtyFront serving it: the
    // front calls the handler under its own lock). Empty: none.
    void SetObserver(std::function<void(const Exchange&)> observer);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The frame format of a character on the line: 8 data bits, the parity ('N', 'E' or 'O') and
// the stop bits (1 or 2). A pseudo-terminal carries the bytes without parity bits; the format
// only sets the time a character takes when the front keeps line time.
struct CharFormat {
    char parity = 'N';
    int stopBits = 1;
};

// "8N1", "8E1", "8O1" or "8N2" as a format; nothing for any other text.
std::optional<CharFormat> ParseCharFormat(const std::string& text);

// A pseudo-terminal that serves a simulator. Frames are delimited by the length their function
// code gives and by the gap of 3.5 characters at the baud rate; the bytes are raw.
//
// A pseudo-terminal moves bytes at once. With line time on, the front behaves as a real line at
// its baud rate and character format would: a request's byte counts as arrived one character
// time after the one before it (or after it was written, when the line was idle), a request is
// handled only once its last byte has arrived, its answer starts after the gap of 3.5
// characters (at least 1750 us above 19200 baud) and each answer byte is written no sooner than
// one character time after the one before it.
class PtyFront {
public:
    explicit PtyFront(Simulator& sim, unsigned baud = 9600);
    ~PtyFront();  // stops
    PtyFront(const PtyFront&) = delete;
    PtyFront& operator=(const PtyFront&) = delete;

    // Keeps line time (off by default, which answers at once). Set before Start.
    void SetLineTime(bool on, CharFormat format = {});

    // Opens the pseudo-terminal (raw, 8N1, the baud rate) and starts serving. FALSE on failure.
    bool Start();
    void Stop();
    // The path of the terminal a client opens ("" before Start).
    std::string Path() const;
    // A link to the terminal in a folder of this front's own: it goes away at Stop and points
    // to the new terminal after a Start ("" before the first Start). A client configured with
    // it finds no device while the front is stopped, even when the system has meanwhile given
    // the terminal's number to another process's terminal.
    std::string LinkPath() const;
    // Sends the answers held back by late-answer faults now.
    void Release();
    size_t HeldAnswers() const;
    // Waits (real time, at most timeoutMs) until every byte a client has written is read and its
    // requests handled; FALSE on the time-out. Tests call it before they count requests.
    bool WaitIdle(int timeoutMs) const;
    // Every byte read from the client so far, over every Start. The terminal hands a client's
    // bytes over asynchronously, so a test in the client's process compares this with what the
    // client wrote before it trusts an empty input.
    uint64_t BytesRead() const;
    // For a client in this process that reads through plat::serial::SerialPort, and no other
    // port of the process in use: whether nothing is on its way to the client (every byte it
    // wrote since Start has been read and handled, and it has taken every byte written to it).
    // False while line time is on. The check plat::serial::SetFarEndQuiet wants.
    bool Quiet() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Reads a station description (format: tools/stationSim/README.md) into station specs. On an
// error returns nothing and sets `error` to "<line>: <reason>".
std::optional<std::vector<StationSpec>> ParseDescription(const std::string& text, std::string& error);

}  // namespace stationsim
