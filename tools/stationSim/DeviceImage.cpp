#include "tools/stationSim/DeviceImage.h"

#include <algorithm>
#include <functional>

#include "platform/serial/Crc16.h"

namespace stationsim {
namespace {

constexpr int kSectionBytes = 64;
constexpr int kPerSlotCount = 50;  // indexes 0 to 49
constexpr int kMaxRecordBytes = 248;

void PutWord(Bytes& b, size_t at, uint16_t w) {
    b[at] = uint8_t(w >> 8);
    b[at + 1] = uint8_t(w & 0xFF);
}

void PutText(Bytes& b, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size() && i < 32; ++i) b[at + i] = uint8_t(text[i]);
}

Bytes Section(int slot, int index) {
    Bytes b(kSectionBytes, 0);
    b[0] = uint8_t(slot);
    b[1] = uint8_t(index);
    return b;
}

uint8_t Bcd(int n) { return uint8_t(((n / 10) << 4) | (n % 10)); }

// The one-byte type identifier the comm unit reports for a type code.
uint8_t TypeId(uint16_t code) { return uint8_t((code / 1000) * 16 + code % 100); }

// The type code that section 0 of a module carries in bytes 34 and 35 (0 when unreadable).
uint16_t SectionTypeCode(const Bytes& section) {
    if (section.size() < 36) return 0;
    const uint8_t hi = section[34], lo = section[35];
    if ((hi >> 4) > 9 || (hi & 0x0F) > 9 || lo > 99) return 0;
    return uint16_t(((hi >> 4) * 10 + (hi & 0x0F)) * 100 + lo);
}

// A module's DP configuration identifier as the comm unit reports it in record 123: one byte, or
// the three bytes 0xC0, output and input length. The module's own sections may decide it (the
// hook: the module's section of an index, nullptr when it has none, and the table's bytes); a
// row without a hook has fixed bytes.
using SectionOf = std::function<const Bytes*(int index)>;
using IdentifierHook = Bytes (*)(const SectionOf& section, const Bytes& fixed);

// The counter: the byte of the operating mode in bytes 2-3 of its section 2 (the comm unit
// reports it without the consistency bit): the frequency and 12-bit modes 0x50, the 32-bit
// counter 0x51, the 28-bit counter 0x71 (4 bytes each way), frequency and counter 0x52.
Bytes CounterIdentifier(const SectionOf& section, const Bytes& fixed) {
    const Bytes* counter = section(2);
    if (counter == nullptr || counter->size() < 4) return fixed;
    const int mode = ((*counter)[2] << 8 | (*counter)[3]) & 0x0F;
    static const uint8_t kByMode[16] = {0x50, 0x50, 0x51, 0x51, 0x50, 0x50, 0x71, 0x71,
                                        0x52, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52};
    return Bytes{kByMode[mode]};
}

// A one-channel transmitter supply with HART variables: 0x50 + 2 per variable, the measurement
// method in bytes 2-3 of its section 2 (0 to 4).
Bytes HartInputIdentifier(const SectionOf& section, const Bytes& fixed) {
    const Bytes* parameters = section(2);
    if (parameters == nullptr || parameters->size() < 4) return fixed;
    const int variables = (*parameters)[2] << 8 | (*parameters)[3];
    return variables <= 4 ? Bytes{uint8_t(0x50 + 2 * variables)} : fixed;
}

struct IdentifierRow {
    int first;  // type codes without their product-line digit: family × 100 + variant
    int last;
    Bytes bytes;
    IdentifierHook hook = nullptr;
};

// By type code; the hundreds digit (Qel or Zun line) does not change the identifier. Counters
// (x03) and the one-channel transmitter supplies with HART variables report what their sections
// set.
const IdentifierRow kIdentifiers[] = {
    {101, 102, {0x10}},
    {103, 103, {0x50}, &CounterIdentifier},
    {108, 108, {0x11}},
    {201, 213, {0x30}},
    {301, 301, {0x50}},
    {302, 303, {0x50}, &HartInputIdentifier},
    {304, 305, {0x53}},
    {401, 403, {0x60}},
    {404, 405, {0xC0, 0x43, 0x40}},
    {501, 502, {0x50}},
    {504, 505, {0x53}},
    {506, 506, {0x50}},
    {601, 601, {0x20}},
    {603, 605, {0x30}},
    {606, 606, {0x31}},
    {608, 608, {0x31}},
    {610, 615, {0x30}},
};

// The identifier of the module whose section 0 is given; 0x00 for a code without a row.
Bytes ModuleIdentifier(const SectionOf& section) {
    const Bytes* section0 = section(0);
    if (section0 == nullptr) return Bytes{0x00};
    const int code = SectionTypeCode(*section0);
    const int key = code / 1000 * 100 + code % 100;
    for (const IdentifierRow& row : kIdentifiers) {
        if (key < row.first || key > row.last) continue;
        return row.hook != nullptr ? row.hook(section, row.bytes) : row.bytes;
    }
    return Bytes{0x00};
}

RecordResult Fail(uint8_t code) { return RecordResult{code, {}}; }

RecordResult Prefix(const Bytes& record, uint16_t words) {
    if (size_t(words) * 2 > record.size()) return Fail(kIllegalDataAddress);
    return RecordResult{0, Bytes(record.begin(), record.begin() + words * 2)};
}

// Copies the data over the start of a record, growing it to the data's length.
void Merge(Bytes& record, const Bytes& data) {
    if (record.size() < data.size()) record.resize(data.size(), 0);
    std::copy(data.begin(), data.end(), record.begin());
}

}  // namespace

bool DeviceImage::IsUnitRecord(int slot) {
    return slot == 0 || slot == 49 || (slot >= 123 && slot <= 130) || slot == 133 || slot == 141 || slot == 142 || slot == 200;
}

// The words of a per-slot record read without a length: the default transfer.
uint16_t DeviceImage::NaturalWords(int slot, int index) {
    if (PerSlotWords(slot) == 2) return uint16_t(index <= 32 ? 32 : 2 * std::max(0, 49 - index));
    // Index 49 reads the comm unit's own word.
    return uint16_t(index <= 24 ? 24 : std::max(1, 49 - index));
}

int DeviceImage::PerSlotWords(int slot) {
    switch (slot) {
        case 101:
        case 102:
        case 105:
        case 106: return 1;
        case 107:
        case 108: return 2;
        default: return 0;
    }
}

// The error record: (0, 48) from firmware major 6 on, (200, 0) before.
bool DeviceImage::IsErrorRecord(const Station& st, int slot, int index) {
    const bool fw6 = ((st.spec.firmware >> 8) & 0x0F) >= 6;
    return fw6 ? (slot == 0 && index == 48) : (slot == 200 && index == 0);
}

// Word i of a per-slot record as unit u reports it: the global and comm-unit status words
// (102, indexes 0 and 49) carry bit 15 when that unit is the active one.
uint16_t DeviceImage::PerSlotWord(const Station& st, int slot, size_t i, int u) {
    const uint16_t w = st.perSlot.at(slot)[i];
    return (slot == 102 && (i == 0 || i == 49) && st.active == u) ? uint16_t(w | 0x8000) : w;
}

// The values of the moving modules whose words a read of a value record covered move on.
void DeviceImage::MoveValues(Station& st, int slot, size_t first, size_t words) {
    const size_t pw = size_t(PerSlotWords(slot));
    std::vector<uint16_t>& values = st.perSlot[slot];
    for (const ModuleSpec& m : st.spec.modules) {
        if (m.valueStep == 0) continue;
        for (size_t w = size_t(m.slot) * pw; w < size_t(m.slot + 1) * pw; ++w) {
            if (w < first || w >= first + words) continue;
            const int next = values[w] + m.valueStep;
            values[w] = uint16_t(next > kValueTop ? kValueBottom : next);
        }
    }
}

bool DeviceImage::AddStation(const StationSpec& spec) {
    if (spec.address < 1 || spec.address > 120) return false;
    std::array<bool, 49> used{};
    for (const ModuleSpec& m : spec.modules) {
        if (m.slot < 1 || m.width < 1 || m.slot + m.width - 1 > 48 || m.sections < 1 || m.sections > 64) return false;
        for (int s = m.slot; s < m.slot + m.width; ++s) {
            if (used[s]) return false;
            used[s] = true;
        }
    }
    for (const HartSpec& h : spec.hart)
        if (h.slot < 1 || h.slot > 48 || h.channel < 0 || h.channel > 3) return false;
    Station st;
    st.spec = spec;
    if (st.spec.tag.empty()) st.spec.tag = "SIM-" + std::to_string(spec.address);
    for (int slot : {101, 102, 105, 106, 107, 108}) st.perSlot[slot].assign(size_t(kPerSlotCount * PerSlotWords(slot)), 0);
    for (const ModuleSpec& m : spec.modules) {
        for (int i = 0; i < m.sections; ++i) {
            Bytes& section = st.records[{m.slot, i}];
            section = Bytes(kSectionBytes, 0);
            if (size_t(i) < m.data.size()) std::copy_n(m.data[size_t(i)].begin(), std::min(m.data[size_t(i)].size(), section.size()), section.begin());
            section[0] = uint8_t(m.slot);
            section[1] = uint8_t(i);
        }
        Bytes& first = st.records[{m.slot, 0}];
        first[34] = Bcd(m.typeCode / 100 % 100);
        first[35] = uint8_t(m.typeCode % 100);
        const uint8_t id = TypeId(m.typeCode);
        st.perSlot[101][size_t(m.slot)] = uint16_t(id << 8 | id);
        st.perSlot[102][size_t(m.slot)] = m.status;
        if (m.valueStep != 0) {
            for (int slot : {105, 106, 107, 108}) {
                const int pw = PerSlotWords(slot);
                for (int w = 0; w < pw; ++w) st.perSlot[slot][size_t(m.slot * pw + w)] = kValueBottom;
            }
        }
    }
    const uint8_t fwMajor = uint8_t(spec.firmware >> 8), fwMinor = uint8_t(spec.firmware & 0xFF);
    for (int u = 0; u < (spec.redundant ? 2 : 1); ++u) {
        Unit& unit = st.units[size_t(u)];
        unit.present = true;
        Bytes s00 = Section(0, 0);
        PutText(s00, 2, "SIMULATED STATION");
        s00[34] = spec.zun ? 0x82 : 0x81;
        s00[35] = uint8_t(spec.variant >= 5 ? spec.variant : 3);
        s00[36] = spec.redundant ? 2 : 1;
        s00[37] = 4;
        if (spec.zun) {
            s00[38] = 0x80 | 0x02;  // 48 slots, backplane type 1
            s00[51] = 15;
        } else {
            s00[38] = 0x18;  // backplane type in byte 52
            s00[39] = 0x50;  // 48 slots
            s00[52] = 1;
        }
        PutWord(s00, 56, 0x8000);
        PutWord(s00, 58, 65);
        PutWord(s00, 60, 65);
        Bytes s01 = Section(0, 1);
        s01[2] = uint8_t(spec.address | (u ? 0x80 : 0));
        s01[3] = 0x84;
        // The bus byte: bit 0 set for PROFIBUS (the Modbus variants 7 and 11 leave it clear).
        if (spec.variant != 7 && spec.variant != 11) s01[8] = 0x01;
        s01[12] = 6;
        s01[13] = 8;
        PutWord(s01, 14, spec.ident);
        unit.records[{0, 0}] = s00;
        unit.records[{0, 1}] = s01;
        for (int index : {2, 3}) {
            Bytes tag = Section(0, index);
            PutText(tag, 2, st.spec.tag);
            tag[34] = spec.address;
            unit.records[{0, index}] = tag;
        }
        Bytes s490 = Section(49, 0);
        s490[0] = 0x31;
        s490[34] = 0x10;
        s490[37] = 0x02;
        s490[38] = 0x01;
        Bytes s491 = Section(49, 1);
        s491[0] = 0x31;
        s491[2] = 0x0B;
        s491[3] = 0x02;
        s491[4] = 0x01;
        s491[14] = fwMajor;
        s491[15] = fwMinor;
        s491[17] = spec.zun ? 1 : 0;
        unit.records[{49, 0}] = s490;
        unit.records[{49, 1}] = s491;
        // The diagnostic blocks of the status display: the master's configuration (length byte,
        // then the bytes), the DP diagnosis (the same), the DP parameters of both units and the
        // extended diagnosis.
        Bytes master(kSectionBytes, 0), diagnosis(kSectionBytes, 0), parameters(kSectionBytes, 0), extended(kSectionBytes, 0);
        master[0] = 4;
        for (int i = 0; i < 4; ++i) master[size_t(1 + i)] = uint8_t(0x10 + i);
        diagnosis[0] = 6;
        diagnosis[1] = 0x08;
        diagnosis[2] = 0x0C;
        diagnosis[5] = 0x07;
        diagnosis[6] = 0x10;
        for (int i = 0; i < 10; ++i) parameters[size_t(i)] = uint8_t(0x80 + i + (u ? 0x40 : 0));
        for (int i = 0; i < 12; ++i) extended[size_t(i)] = uint8_t(0xE0 + i);
        unit.records[{124, 0}] = master;
        unit.records[{125, 0}] = diagnosis;
        unit.records[{127, 0}] = parameters;
        unit.records[{128, 0}] = spec.redundant ? parameters : Bytes(kSectionBytes, 0);
        unit.records[{133, 0}] = extended;
    }
    ColdStart(st);  // configuration record and checksums; a new station is neither busy nor reconciling
    st.busyLeft = 0;
    st.reconcileLeft = 0;
    st.crc2 = st.units[0].crc1;
    m_stations[spec.address] = std::move(st);
    return true;
}

// The configuration record (123) of each unit follows the configured type identifiers.
void DeviceImage::RebuildConfiguration(Station& st) {
    Bytes cfg;
    const std::vector<uint16_t>& ids = st.perSlot[101];
    for (int slot = 1; slot <= 48; ++slot) {
        if ((ids[size_t(slot)] >> 8) == 0) continue;
        const Bytes id = ModuleIdentifier([&](int index) -> const Bytes* {
            const auto found = st.records.find({slot, index});
            return found != st.records.end() ? &found->second : nullptr;
        });
        cfg.insert(cfg.end(), id.begin(), id.end());
    }
    Bytes record(kSectionBytes, 0);
    const size_t at = st.spec.variant < 5 ? 1 : 3;
    const size_t n = std::min(cfg.size(), record.size() - at);
    record[at - 1] = uint8_t(n);
    std::copy(cfg.begin(), cfg.begin() + long(n), record.begin() + long(at));
    for (Unit& unit : st.units)
        if (unit.present) unit.records[{123, 0}] = record;
}

// The effects of a cold start or the end of a download: the station is busy for a few reads of
// its error record, its parameter checksum follows the new configuration and the partner of a
// redundant pair reconciles over a few reads of record 142.
void DeviceImage::ColdStart(Station& st) {
    RebuildConfiguration(st);
    Bytes all;
    for (const auto& [key, record] : st.records) all.insert(all.end(), record.begin(), record.end());
    for (uint16_t id : st.perSlot[101]) all.push_back(uint8_t(id >> 8));
    const uint16_t crc = plat::serial::Crc16Modbus(all.data(), all.size());
    st.crc2 = st.units[size_t(st.active)].crc1;
    for (Unit& unit : st.units) {
        unit.crc1 = crc;
        unit.records.erase({141, 0});
        unit.records.erase({142, 0});
    }
    st.busyLeft = st.spec.busyReads;
    st.reconcileLeft = st.spec.redundant ? st.spec.reconcileReads : 0;
    if (st.reconcileLeft == 0) st.crc2 = crc;
}

DeviceImage::Station* DeviceImage::Find(uint8_t unit) {
    auto it = m_stations.find(uint8_t(unit & 0x7F));
    if (it == m_stations.end() || !it->second.units[(unit & 0x80) ? 1 : 0].present) return nullptr;
    return &it->second;
}

const DeviceImage::Station* DeviceImage::Find(uint8_t unit) const { return const_cast<DeviceImage*>(this)->Find(unit); }

bool DeviceImage::HasUnit(uint8_t unit) const { return (unit & 0x7F) != 0 && Find(unit) != nullptr; }

std::optional<uint8_t> DeviceImage::AnsweringUnit(uint8_t unit) const {
    if (unit == 0) {
        if (m_stations.empty()) return std::nullopt;
        return m_stations.begin()->first;
    }
    if (!HasUnit(unit)) return std::nullopt;
    return unit;
}

Bytes DeviceImage::StatusBlock(const Station& st, int unit) {
    Bytes b(16, 0);
    PutWord(b, 0, st.active == unit ? 0x8000 : 0x0000);
    b[2] = st.active == 0 ? 0x40 : 0x00;
    const bool dx = st.units[size_t(unit)].dataExchange && st.units[size_t(unit)].restartLeft == 0;
    b[4] = dx ? 0x01 : 0x00;
    b[7] = dx ? 0x08 : 0x00;
    PutWord(b, 12, st.units[size_t(unit)].crc1);
    PutWord(b, 14, uint16_t(st.spec.firmware & 0x0FFF));
    return b;
}

// Record 142: the partner unit as this unit sees it, with the reconciliation state. Each read
// advances the reconciliation.
Bytes DeviceImage::PartnerBlock(Station& st, int unit) {
    Bytes b(16, 0);
    if (!st.spec.redundant) return b;
    b = StatusBlock(st, 1 - unit);
    PutWord(b, 2, st.reconcileLeft == 0 ? 0x030C : 0x0301);
    PutWord(b, 5, uint16_t(st.reconcileLeft));
    PutWord(b, 12, st.reconcileLeft == 0 ? st.units[size_t(unit)].crc1 : st.crc2);
    if (st.reconcileLeft > 0 && --st.reconcileLeft == 0) st.crc2 = st.units[size_t(unit)].crc1;
    return b;
}

RecordResult DeviceImage::Read(uint8_t unitAddress, uint16_t file, uint16_t record, uint16_t words) {
    Station* st = Find(unitAddress);
    if (st == nullptr) return Fail(kDeviceFailure);
    const int u = (unitAddress & 0x80) ? 1 : 0;
    if (file != kServiceFile) {
        // The memory viewer's files: 0x01ss RAM of slot ss (record 0), 0x00ss flash of slot ss
        // (record (sector * 4 + block) * 16); 16 words each, a fixed pattern.
        const int kind = file >> 8, slot = file & 0xFF;
        const bool ram = kind == 1 && slot >= 1 && slot <= 64 && record == 0;
        const bool flash = kind == 0 && slot <= 48 && record % 16 == 0 && record / 16 < (slot == 0 ? 256 : 32);
        if ((!ram && !flash) || words > 16) return Fail(kIllegalDataAddress);
        Bytes data(size_t(words == 0 ? 16 : words) * 2);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(file + record + i + (ram ? 0x80 : 0));
        return RecordResult{0, data};
    }
    const int slot = record >> 8, index = record & 0xFF;
    // A read without a length takes the whole record.
    auto take = [words](const Bytes& data) { return words == 0 ? RecordResult{0, data} : Prefix(data, words); };
    if (const int pw = PerSlotWords(slot); pw != 0) {
        if (words == 0) words = NaturalWords(slot, index);
        const size_t size = st->perSlot[slot].size();
        const size_t first = size_t(index) * size_t(pw);
        if (index >= kPerSlotCount || first + words > size) return Fail(kIllegalDataAddress);
        Bytes data(size_t(words) * 2);
        for (size_t i = 0; i < words; ++i) PutWord(data, i * 2, PerSlotWord(*st, slot, first + i, u));
        if (slot >= 105) MoveValues(*st, slot, first, words);
        return RecordResult{0, data};
    }
    if (IsErrorRecord(*st, slot, index)) {
        Bytes value(4, 0);
        uint32_t v = st->errorValue;
        if (st->busyLeft > 0) {
            v |= 0x8000;
            --st->busyLeft;
        }
        PutWord(value, 0, uint16_t(v >> 16));
        PutWord(value, 2, uint16_t(v & 0xFFFF));
        return take(value);
    }
    Unit& unit = st->units[size_t(u)];
    if ((slot == 141 || slot == 142) && index == 0) {
        if (auto it = unit.records.find({slot, 0}); it != unit.records.end()) return take(it->second);
        if (slot == 142) return take(PartnerBlock(*st, u));
        const Bytes block = StatusBlock(*st, u);
        if (unit.restartLeft > 0) --unit.restartLeft;
        return take(block);
    }
    const std::map<Key, Bytes>& records = IsUnitRecord(slot) ? unit.records : st->records;
    auto it = records.find({slot, index});
    if (it == records.end()) return Fail(kIllegalDataAddress);
    return take(it->second);
}

RecordResult DeviceImage::WriteCommand(Station& st, uint8_t unit, int slot, int index, const Bytes& data) {
    if (data.size() != 2) return Fail(kIllegalDataValue);
    const uint16_t word = uint16_t(data[0] << 8 | data[1]);
    m_commands.push_back(Command{unit, slot, index, word});
    if (slot == 0) {
        if (word == 34 || word == 18) ColdStart(st);
        return RecordResult{};
    }
    switch (word) {
        case 0x0005:
            st.perSlot[102][0] = 0;
            st.perSlot[102][49] = 0;
            break;
        case 0x00F1: ColdStart(st); break;
        case 0x00F5:
            if (st.spec.redundant) {
                st.active = 1 - st.active;
                for (Unit& u : st.units) u.records.erase({141, 0}), u.records.erase({142, 0});
            }
            break;
        case 0x00F9:
            st.busyLeft = st.spec.busyReads;
            st.units[(unit & 0x80) ? 1 : 0].restartLeft = st.spec.restartReads;
            break;
        default: break;  // counter commands and others are only logged
    }
    return RecordResult{};
}

RecordResult DeviceImage::Write(uint8_t unitAddress, uint16_t file, uint16_t record, const Bytes& data) {
    Station* st = Find(unitAddress);
    if (st == nullptr) return Fail(kDeviceFailure);
    if (file != kServiceFile || data.empty()) return Fail(kIllegalDataAddress);
    const int slot = record >> 8, index = record & 0xFF;
    const int u = (unitAddress & 0x80) ? 1 : 0;
    if ((slot == 0 && index == 49) || ((slot == 131 || slot == 151) && index == 1)) return WriteCommand(*st, unitAddress, slot, index, data);
    if ((slot == 131 || slot == 151) && index == 7) {
        // A module command of older firmware: module slot, 7, the command code, 0.
        if (data.size() != 4 || data[1] != 7) return Fail(kIllegalDataValue);
        m_commands.push_back(Command{unitAddress, slot, index, uint16_t(data[0] << 8 | data[2])});
        return RecordResult{};
    }
    if (data.size() > kSectionBytes) return Fail(kIllegalDataAddress);
    if ((slot == 0 && index <= 3) || (slot == 49 && index == 0)) {
        Merge(st->units[size_t(u)].records[{slot, index}], data);
        // Section 3 of a redundant pair carries the partner's settings: the unit passes it on.
        if (slot == 0 && index == 3 && st->spec.redundant) Merge(st->units[size_t(1 - u)].records[{0, 3}], data);
        return RecordResult{};
    }
    if (slot < 1 || slot > 48 || index >= 64) return Fail(kIllegalDataAddress);
    Bytes& section = st->records[{slot, index}];
    Merge(section, data);
    if (index == 0) {
        // The comm unit now expects the module this section configures (none for an empty one).
        uint16_t& ids = st->perSlot[101][size_t(slot)];
        ids = uint16_t(TypeId(SectionTypeCode(section)) << 8 | (ids & 0xFF));
        if (SectionTypeCode(section) == 0) ids &= 0x00FF;
    }
    return RecordResult{};
}

void DeviceImage::WriteRegister(uint8_t unit, uint16_t reg, uint16_t value) {
    if (Station* st = Find(unit)) st->units[(unit & 0x80) ? 1 : 0].registers[reg] = value;
}

bool DeviceImage::Put(uint8_t unitAddress, int slot, int index, const Bytes& data) {
    Station* st = Find(unitAddress);
    if (st == nullptr || index < 0 || index > 255 || data.size() > kMaxRecordBytes) return false;
    if (const int pw = PerSlotWords(slot); pw != 0) {
        std::vector<uint16_t>& words = st->perSlot[slot];
        const size_t first = size_t(index) * size_t(pw);
        if (data.size() % 2 != 0 || index >= kPerSlotCount || first + data.size() / 2 > words.size()) return false;
        for (size_t i = 0; i < data.size() / 2; ++i) words[first + i] = uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
        return true;
    }
    if (IsErrorRecord(*st, slot, index)) {
        if (data.size() != 4) return false;
        st->errorValue = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        st->busyLeft = 0;
        return true;
    }
    if (IsUnitRecord(slot)) {
        st->units[(unitAddress & 0x80) ? 1 : 0].records[{slot, index}] = data;
        return true;
    }
    if (slot < 1 || slot > 48) return false;
    st->records[{slot, index}] = data;
    return true;
}

std::optional<Bytes> DeviceImage::Get(uint8_t unitAddress, int slot, int index) const {
    const Station* st = Find(unitAddress);
    if (st == nullptr || index < 0) return std::nullopt;
    const int u = (unitAddress & 0x80) ? 1 : 0;
    if (const int pw = PerSlotWords(slot); pw != 0) {
        if (index >= kPerSlotCount) return std::nullopt;
        const std::vector<uint16_t>& words = st->perSlot.at(slot);
        Bytes data;
        for (size_t i = size_t(index) * size_t(pw); i < words.size(); ++i) {
            const uint16_t w = PerSlotWord(*st, slot, i, u);
            data.push_back(uint8_t(w >> 8));
            data.push_back(uint8_t(w & 0xFF));
        }
        return data;
    }
    const std::map<Key, Bytes>& records = IsUnitRecord(slot) ? st->units[size_t(u)].records : st->records;
    if (auto it = records.find({slot, index}); it != records.end()) return it->second;
    if (slot == 141 && index == 0) return StatusBlock(*st, u);
    if (slot == 142 && index == 0) {
        Station copy = *st;  // reading through Get does not advance the reconciliation
        return PartnerBlock(copy, u);
    }
    return std::nullopt;
}

}  // namespace stationsim
