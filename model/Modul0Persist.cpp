// CModul0 in the station file, the station text export and import, and the frame description.
#include <cstdio>
#include <vector>

#include "model/BkParameter.h"
#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/Modul0Fields.h"
#include "model/ModulListStringIds.h"
#include "model/ProfileFile.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

using model::commUnit::Field;
using model::commUnit::GetNumber;
using model::commUnit::GetText;
using model::commUnit::InRange;
using model::commUnit::SetNumber;
using model::commUnit::SetText;

namespace {

constexpr UINT kNoBackplaneType = 62609;
constexpr UINT kValuesOutOfRange = 62973;

// ---- station file ------------------------------------------------------------------------------

// How a key is written: signed, unsigned or long decimal, text, or one of the keys with a form
// of their own.
enum class Kind { Int,
                  UInt,
                  Long,
                  Text,
                  Device,
                  IpAddress,
                  HexIdent };

enum KeyFlags {
    kEngineering = 0x1,  // read also by "Load engineering parameters"
    kZunOnly = 0x2,      // read for Zun-line comm units only
    kNotRead = 0x4,      // written, never read
};

struct FileKey {
    const char* key;
    Field field;
    Kind kind;
    long def;  // the value a missing key gives
    int flags;
};

// The comm unit's keys in the order they are written.
const FileKey kFileKeys[] = {
    {"Device", Field::None, Kind::Device, 0, kNotRead},
    {"Is redundant", Field::IsRedundant, Kind::Int, 0, kEngineering},
    {"Zun-Power-Supply", Field::PowerSupplyType, Kind::Int, 1, kEngineering},
    {"Backplane Type", Field::BackplaneType, Kind::Int, -1, kEngineering},
    {"PowerCode", Field::PowerCode, Kind::Int, 0, kEngineering},
    {"T-Class", Field::TClass, Kind::Int, 0, kEngineering | kZunOnly},
    {"Alarm", Field::Alarm, Kind::Int, 0, 0},
    {"TagNo", Field::TagNo, Kind::Text, 0, 0},
    {"Project Name", Field::ProjectName, Kind::Text, 0, kEngineering},
    {"Map Offset Out", Field::MapOffsetOut, Kind::UInt, 0, kEngineering},
    {"Map Offset In", Field::MapOffsetIn, Kind::UInt, 0, kEngineering},
    {"Cable", Field::Cable, Kind::Text, 0, kEngineering},
    {"Device Description", Field::DeviceDescription, Kind::Text, 0, kNotRead},
    {"Status FBC1 ", Field::Fbc1Status, Kind::Int, 1, 0},
    {"Status FBC2", Field::Fbc2Status, Kind::Int, 1, 0},
    {"PC-Bus Address", Field::PcBusAddress, Kind::Int, 1, 0},
    {"FBC1-Bus Address", Field::Fbc1BusAddress, Kind::Int, 126, 0},
    {"FBC2-Bus Address", Field::Fbc2BusAddress, Kind::Int, 126, 0},
    {"Bus Time Out", Field::BusTimeOut, Kind::UInt, 2000, 0},
    {"Bus Time Red", Field::BusTimeRed, Kind::UInt, 1000, 0},
    {"PB Add. Bus Check", Field::AddBusCheck, Kind::UInt, 0, 0},
    {"PC-Baud", Field::PcBaud, Kind::Int, 4, 0},
    {"FBC1-Baud", Field::Fbc1Baud, Kind::Int, 4, 0},
    {"FBC2-Baud", Field::Fbc2Baud, Kind::Int, 4, 0},
    {"PC-Parity", Field::PcParity, Kind::Int, 0, 0},
    {"FBC1-Parity", Field::Fbc1Parity, Kind::Int, 0, 0},
    {"FBC2-Parity", Field::Fbc2Parity, Kind::Int, 0, 0},
    {"FBC1-IP-Adr", Field::None, Kind::IpAddress, 0, 0},
    {"Bus", Field::Bus, Kind::Int, 2, 0},
    {"PB Mode", Field::PbMode, Kind::Int, 0, 0},
    {"Min FW revision", Field::MinFwRevision, Kind::Int, 0, 0},
    {"FW spec functions", Field::FwSpecFunctions, Kind::Long, 0, 0},
    {"PB-DP Mode", Field::DpMode, Kind::Int, 0xE0, 0},
    {"DP-Diag", Field::DpDiag, Kind::UInt, 0, 0},
    {"PB Diagnosis Modul Offset", Field::DiagModulOffset, Kind::Int, 0, 0},
    {"PB Additional Modul Diagnosis", Field::AddModulDiag, Kind::UInt, 0, 0},
    {"PB-DP ID", Field::DpIdent, Kind::HexIdent, 0, 0},
    {"PB-DP I/O scaling fact", Field::IoScaling, Kind::Int, 0, kNotRead},
    {"PB-DP I/O offset", Field::IoOffset, Kind::Int, 0, kNotRead},
    {"PB-DP Output scaling fact", Field::OutScaling, Kind::Int, 0, kNotRead},
    {"PB-DP Output offset", Field::OutOffset, Kind::Int, 0, kNotRead},
    {"SPS Input Offset Integer", Field::SpsInOffset, Kind::Int, 0, 0},
    {"SPS Input Length Integer", Field::SpsInLength, Kind::Int, 0, 0},
    {"SPS Output Offset Integer", Field::SpsOutOffset, Kind::Int, 0, 0},
    {"SPS Output Length Integer", Field::SpsOutLength, Kind::Int, 0, 0},
    {"DP-Indication Count", Field::IndicationCount, Kind::UInt, 2, 0},
    {"DP-Indication Size", Field::IndicationSize, Kind::UInt, 100, 0},
    {"DP-MaxSAP", Field::MaxSap, Kind::UInt, 63, 0},
    {"DP-MinTSDR  9.6k", model::commUnit::MinTsdr(0), Kind::UInt, 55, 0},
    {"DP-MinTSDR  19.2k", model::commUnit::MinTsdr(1), Kind::UInt, 55, 0},
    {"DP-MinTSDR  93.75k", model::commUnit::MinTsdr(2), Kind::UInt, 55, 0},
    {"DP-MinTSDR  187.5k", model::commUnit::MinTsdr(3), Kind::UInt, 55, 0},
    {"DP-MinTSDR  500k", model::commUnit::MinTsdr(4), Kind::UInt, 55, 0},
    {"DP-MinTSDR  1.5M", model::commUnit::MinTsdr(5), Kind::UInt, 55, 0},
    {"DP-MinTSDR  3M", model::commUnit::MinTsdr(6), Kind::UInt, 55, 0},
    {"DP-MinTSDR  6M", model::commUnit::MinTsdr(7), Kind::UInt, 55, 0},
    {"DP-MinTSDR  12M", model::commUnit::MinTsdr(8), Kind::UInt, 55, 0},
    {"DP-MinTSDR  IEC", model::commUnit::MinTsdr(9), Kind::UInt, 55, 0},
    // Files of earlier versions lack the two time-outs; they then load as 10 and 1200.
    {"Runswap Timeout Output", Field::RunswapTimeoutOutput, Kind::Int, 10, 0},
    {"Runswap Timeout Param", Field::RunswapTimeoutParam, Kind::Int, 1200, 0},
    {"Screen", Field::Layout, Kind::UInt, 0x8206, kEngineering},
};

constexpr const char* kMissing = "\x01";  // the default of a read that tells a missing key
constexpr long kDpModeDefault = 0xE0;
constexpr int kPersistModeLineRedundancy = 0x01;
constexpr int kFwSpecValid = 0x8000;
constexpr int kFwSpecExtDiag = 0x000C;

// The default ident text by the variant of the stored type code.
const char* DefaultIdentText(int variant) {
    if (variant >= 1 && variant <= 4) return "710";
    if (variant == 7) return "0000";
    return "1710";
}

// The ident number in a "PB-DP ID" text: a known ident inside a longer text ("ZN8101",
// "0x1710") is taken alone; the result is hexadecimal.
long ParseIdentText(const CString& text) {
    const std::string s = text.Str();
    std::string digits = s;
    for (const char* known : {"8101", "1710", "710", "485"}) {
        const size_t at = s.find(known);
        if (at != std::string::npos) {
            digits = s.substr(at, std::char_traits<char>::length(known));
            break;
        }
    }
    return std::strtol(digits.c_str(), nullptr, 16) & 0xFFFF;
}

// "a.b.c.d" with the first number in the high byte; false when it is not four numbers 0..255.
bool ParseIpAddress(const CString& text, DWORD& address) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    if (std::sscanf(text.GetString(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    address = (DWORD(a) << 24) | (DWORD(b) << 16) | (DWORD(c) << 8) | DWORD(d);
    return true;
}

CString FormatIpAddress(DWORD address) {
    CString text;
    text.Format("%u.%u.%u.%u", unsigned(address >> 24) & 0xFF, unsigned(address >> 16) & 0xFF,
                unsigned(address >> 8) & 0xFF, unsigned(address) & 0xFF);
    return text;
}

}  // namespace

void CModul0::SaveCommonToStationFile(CString section) {
    CProfileFile& file = model::g_profileFile.Get();
    for (const FileKey& k : kFileKeys) {
        switch (k.kind) {
            case Kind::Device: file.WriteFileInt(section, k.key, plat::ToInt(m_strDevice)); break;
            case Kind::Int: file.WriteFileInt(section, k.key, int(GetNumber(*this, k.field))); break;
            case Kind::UInt: file.WriteFileUInt(section, k.key, UINT(GetNumber(*this, k.field))); break;
            case Kind::Long: file.WriteFileLong(section, k.key, GetNumber(*this, k.field)); break;
            case Kind::Text: file.WriteFileString(section, k.key, GetText(*this, k.field)); break;
            case Kind::IpAddress:
                file.WriteFileString(section, k.key, FormatIpAddress(m_bkParameter1.GetIpAddress()));
                break;
            case Kind::HexIdent: {
                CString ident;
                ident.Format("%x", unsigned(m_bkParameter1.GetDpIdent()) & 0xFFFF);
                file.WriteFileString(section, k.key, ident);
                break;
            }
        }
    }
    SaveToStationFile(section);
}

void CModul0::LoadCommonFromStationFile(CString section, int flag) {
    CProfileFile& file = model::g_profileFile.Get();
    CString badKeys;
    for (const FileKey& k : kFileKeys) {
        if (k.flags & kNotRead) continue;
        if (flag != 0 && !(k.flags & kEngineering)) continue;
        if ((k.flags & kZunOnly) && !m_bZun) continue;
        const CString value = file.GetFileString(section, k.key, kMissing);
        const bool missing = value == kMissing;
        switch (k.kind) {
            case Kind::Text:
                if (!missing) {
                    SetText(*this, k.field, value);
                } else if (k.field != Field::TagNo) {
                    SetText(*this, k.field, CString());  // the TAG keeps its value
                }
                break;
            case Kind::IpAddress: {
                DWORD address = 0;
                if (!missing && !ParseIpAddress(value, address)) {
                    badKeys += badKeys.IsEmpty() ? CString(k.key) : CString(", ") + k.key;
                    address = 0;
                }
                m_bkParameter1.SetIpAddress(address);
                break;
            }
            case Kind::HexIdent:
                m_bkParameter1.SetDpIdent(ParseIdentText(missing ? CString(DefaultIdentText(m_wTyp % 100)) : value));
                break;
            default: {
                // A word written unsigned reads back as the same 32 bits; every other number
                // saturates at the int range as the station file's integer reads do.
                long number = missing                ? k.def
                              : k.kind == Kind::UInt ? long(int(model::ParseULong(value.GetString())))
                                                     : long(model::ParseLong(value.GetString()));
                bool absent = missing;
                if (!missing && !InRange(*this, k.field, number)) {
                    TraceMessage(5, nullptr, 0, "CModul0::LoadCommonFromStationFile: %s=%s out of range\r\n", k.key,
                                 value.GetString());
                    // The backplane type has its own report below.
                    if (k.field != Field::BackplaneType) {
                        const CString name = CString(k.key).Trim();  // "Status FBC1 " ends in a blank
                        badKeys += badKeys.IsEmpty() ? name : CString(", ") + name;
                    }
                    number = k.def;
                    absent = true;
                }
                if (k.field == Field::BackplaneType && absent) {
                    if (section != m_strKindText && !m_bIsRedundant) {
                        AfxMessageBox(model::ids::LoadText(kNoBackplaneType), MB_OK | MB_ICONERROR);
                    }
                    number = m_bZun ? 1 : 2;
                } else if (k.field == Field::Bus) {
                    // Only the redundancy kind comes from the file; PROFIBUS or Modbus follows the type.
                    number = (number & kPersistModeLineRedundancy) | (m_bkParameter1.GetBusMode() & 0x02);
                } else if (k.field == Field::DpMode && number == kDpModeDefault) {
                    number = file.GetFileInt(section, "ProfiBus-DP Mode", int(kDpModeDefault));
                }
                SetNumber(*this, k.field, number);
                if (k.field == Field::FwSpecFunctions && (number & kFwSpecValid)) {
                    m_bkParameter1.SetExtDiag((number & kFwSpecExtDiag) != 0 ? 1 : 0);
                }
                break;
            }
        }
    }
    m_bFieldStation = m_bZun;
    const int code = m_nPowerCode;
    if (!CheckPowerCode(m_nRedundancy, m_bZun, m_nBackplaneType, m_nPowerSupplyType, m_nSlotCount)) {
        TraceMessage(5, nullptr, 0, "CModul0::LoadCommonFromStationFile: power code %d replaced by %d\r\n", code,
                     m_nPowerCode);
    }
    if (!badKeys.IsEmpty()) {
        CString message;
        AfxFormatString1(message, kValuesOutOfRange, badKeys);
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
    }
    LoadFromStationFile(section, flag);
}

// ---- station text export and import ---------------------------------------------------------

namespace {

enum class TextKind {
    Text,        // a text field
    Int,         // a number
    Fbc2,        // a value of coupler 2: 0 in a redundant station
    Zero,        // always 0; skipped on reading
    Address,     // the service-bus address (bit 7 set for the redundant unit in layout 2)
    TimeOut,     // the bus time-out in units of 10 ms
    DpMode,      // the DP mode byte; bits 6 and 7 always set on reading
    Scaling,     // a factor 0x8000 = 1.0, written as a float; primary unit only on reading
    Offset,      // primary unit only on reading
    Redundancy,  // bit 0 the redundancy setting, bit 1 the redundant unit
    Sps,         // the PLC integer area, checked as a whole on reading
};

struct TextField {
    Field field;
    TextKind kind;
    const char* name;  // names the field when an import refuses its value
    bool secondLine;   // in layout 2 on the record's second line
};

const TextField kTextFields[] = {
    {Field::ProjectName, TextKind::Text, "Project Name", true},
    {Field::Fbc1Status, TextKind::Int, "Status FBC1", false},
    {Field::Fbc2Status, TextKind::Fbc2, "Status FBC2", false},
    {Field::PcBusAddress, TextKind::Address, "PC-Bus Address", false},
    {Field::Fbc1BusAddress, TextKind::Int, "FBC1-Bus Address", false},
    {Field::Fbc2BusAddress, TextKind::Fbc2, "FBC2-Bus Address", false},
    {Field::ComDataFormat, TextKind::Zero, "", false},
    {Field::Cable, TextKind::Text, "Cable", true},
    {Field::DeviceDescription, TextKind::Text, "Device Description", true},
    {Field::PcBaud, TextKind::Int, "PC-Baud", false},
    {Field::Fbc1Baud, TextKind::Int, "FBC1-Baud", false},
    {Field::Fbc2Baud, TextKind::Fbc2, "FBC2-Baud", false},
    {Field::PcParity, TextKind::Int, "PC-Parity", false},
    {Field::Fbc1Parity, TextKind::Int, "FBC1-Parity", false},
    {Field::Fbc2Parity, TextKind::Fbc2, "FBC2-Parity", false},
    {Field::BusTimeOut, TextKind::TimeOut, "Bus Time Out", false},
    {Field::Bus, TextKind::Int, "Bus", false},
    {Field::PbMode, TextKind::Int, "PB Mode", false},
    {Field::DpMode, TextKind::DpMode, "PB-DP Mode", false},
    {Field::IoScaling, TextKind::Scaling, "PB-DP I/O scaling fact", false},
    {Field::IoOffset, TextKind::Offset, "PB-DP I/O offset", false},
    {Field::OutScaling, TextKind::Scaling, "PB-DP Output scaling fact", false},
    {Field::OutOffset, TextKind::Offset, "PB-DP Output offset", false},
    {Field::Redundancy, TextKind::Redundancy, "Redundancy", false},
    {Field::Alarm, TextKind::Int, "Alarm", false},
    {Field::TClass, TextKind::Int, "T-Class", false},
    {Field::AddBusCheck, TextKind::Int, "PB Add. Bus Check", false},
    {Field::SpsInOffset, TextKind::Sps, "SPS Input Offset Integer", false},
    {Field::SpsInLength, TextKind::Sps, "SPS Input Length Integer", false},
    {Field::SpsOutOffset, TextKind::Sps, "SPS Output Offset Integer", false},
    {Field::SpsOutLength, TextKind::Sps, "SPS Output Length Integer", false},
};

constexpr int kRedundantUnitBit = 2;
constexpr int kSecondaryAddressBit = 0x80;
constexpr float kScalingOne = 32768.0f;
constexpr int kSpsAreaBytes = 40;
constexpr int kSpsMaxLength = 16;
// The bus time-out travels as a 16-bit count of milliseconds; the record holds tens of them.
constexpr long kMaxTimeOutField = 0xFFFF / 10;

void EndLine(CModFile* file) { file->WriteRaw("\r\n", 2); }

// The range of a number field beyond the comm unit's own rules (InRange).
bool InImportRange(TextKind kind, long value) {
    switch (kind) {
        case TextKind::TimeOut: return value >= 0 && value <= kMaxTimeOutField;
        case TextKind::DpMode: return value >= 0 && value <= 0xFF;
        case TextKind::Redundancy: return value >= 0 && value <= (1 | kRedundantUnitBit);
        default: return true;
    }
}

// The PLC integer area as the import takes it: offsets and lengths kept inside the 40 bytes.
void TakeSpsArea(CBkParameter& c, int inOffset, int inLength, int outOffset, int outLength) {
    if (inOffset < 0 || inOffset > 38) inOffset = 0;
    inLength = inLength < 0 || inLength > kSpsMaxLength ? 0 : std::min(inLength, kSpsAreaBytes - inOffset);
    if (outOffset < 1 || outOffset > 39) outOffset = inOffset + inLength;
    outLength = outLength < 0 || outLength > kSpsMaxLength ? 0 : std::min(outLength, kSpsAreaBytes - outOffset);
    c.SetSpsInputOffset(inOffset);
    c.SetSpsInputLength(inLength);
    c.SetSpsOutputOffset(outOffset);
    c.SetSpsOutputLength(std::max(outLength, 0));
}

}  // namespace

void CModul0::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return;
    CModul::ExportToTextFile(file, 0);
    const bool extended = layout == 2;
    const bool noCoupler2 = m_nRedundancy != 0 || m_bIsRedundant;
    auto write = [&](const TextField& f) {
        switch (f.kind) {
            case TextKind::Text: file->WriteString(GetText(*this, f.field), TRUE); break;
            case TextKind::Fbc2: file->WriteInt(noCoupler2 ? 0 : int(GetNumber(*this, f.field))); break;
            case TextKind::Zero: file->WriteInt(0); break;
            case TextKind::Address:
                // The redundant unit's address carries bit 7 already; it is never added twice.
                file->WriteInt(m_nPcBusAddress | (extended && m_bIsRedundant ? kSecondaryAddressBit : 0));
                break;
            case TextKind::TimeOut: file->WriteUInt(UINT(m_nBusTimeOut) / 10); break;
            case TextKind::Scaling: file->WriteFloat(float(GetNumber(*this, f.field)) / kScalingOne); break;
            case TextKind::Redundancy: file->WriteInt(m_nRedundancy | (m_bIsRedundant ? kRedundantUnitBit : 0)); break;
            default: file->WriteInt(int(GetNumber(*this, f.field))); break;
        }
    };
    for (const TextField& f : kTextFields) {
        if (!(extended && f.secondLine)) write(f);
    }
    EndLine(file);
    if (!extended) return;
    for (const TextField& f : kTextFields) {
        if (f.secondLine) write(f);
    }
    EndLine(file);
}

int CModul0::GetTextRecordFieldCount(int layout) {
    // The common fields (type code, 0, slot, active, TAG, channel count; no channels), then the
    // table's fields of the first line.
    int count = 6;
    for (const TextField& f : kTextFields) {
        if (!(layout == 2 && f.secondLine)) ++count;
    }
    return count;
}

void CModul0::ImportFromTextFile(CModFile* file, CString& line, int layout, const int*) {
    if (file == nullptr) return;
    m_strImportProblem.Empty();
    CModul::ImportFromTextFile(file, line, 0, nullptr);
    const bool extended = layout == 2;
    int sps[4] = {};
    int spsCount = 0;
    // The first field that is not a number or lies outside its range names the refusal; the
    // record's later fields are left unread.
    auto refuse = [&](const TextField& f) { m_strImportProblem = ImportFieldProblem(f.name); };
    auto read = [&](const TextField& f) {
        if (!m_strImportProblem.IsEmpty() || model::LineUsedUp(line)) return;
        CString text;
        file->ReadString(line, text);
        if (f.kind == TextKind::Text) {
            // The project name has the TAG's field in the comm unit's data.
            if (f.field == Field::ProjectName && !FitsTagField(text)) return refuse(f);
            SetText(*this, f.field, text);
            return;
        }
        if (f.kind == TextKind::Zero) return;
        if (f.kind == TextKind::Scaling) {
            float factor = 0.0f;
            if (!model::ParseFieldFloat(text, factor)) return refuse(f);
            if (factor < 0.002f || factor > 1.9999f) factor = 1.0f;
            if (!m_bIsRedundant) SetNumber(*this, f.field, long(factor * kScalingOne));
            return;
        }
        int value = 0;
        if (!model::ParseFieldInt(text, value)) return refuse(f);
        // In layout 2 only the primary unit takes the service-bus address: the redundant unit's
        // is whatever an export wrote (older ones added 128 to an address holding bit 7).
        if (f.kind == TextKind::Address && extended && m_bIsRedundant) return;
        if (!InRange(*this, f.field, value) || !InImportRange(f.kind, value)) return refuse(f);
        const int v = value;
        switch (f.kind) {
            case TextKind::Address: m_nPcBusAddress = v; break;
            case TextKind::TimeOut: m_nBusTimeOut = v * 10; break;
            case TextKind::DpMode: m_bkParameter1.SetDpMode(BYTE(v | 0xC0)); break;
            case TextKind::Offset:
                if (!m_bIsRedundant) SetNumber(*this, f.field, v);
                break;
            case TextKind::Redundancy:
                SetRedundant(v & 1);
                m_bIsRedundant = (v & kRedundantUnitBit) != 0;
                break;
            case TextKind::Sps:
                sps[spsCount++] = v;
                if (spsCount == 4) TakeSpsArea(m_bkParameter1, sps[0], sps[1], sps[2], sps[3]);
                break;
            default: SetNumber(*this, f.field, v); break;
        }
    };
    for (const TextField& f : kTextFields) {
        if (!(extended && f.secondLine)) read(f);
    }
    file->NextLine(line);
    if (extended) {
        for (const TextField& f : kTextFields) {
            if (f.secondLine) read(f);
        }
        file->NextLine(line);
    }
    if (!m_strImportProblem.IsEmpty()) {
        TraceMessage(5, nullptr, 0, "CModul0::ImportFromTextFile: %s\r\n", m_strImportProblem.GetString());
    }
    m_rect = CalcSlotRect(m_wSlot, 0);
}

// ---- frame description -----------------------------------------------------------------------

namespace {

constexpr int kFrameColumns = 10;
constexpr BYTE kDpModeModuleStatus = 0x01;
constexpr BYTE kDpModeGlobalStatus = 0x02;

constexpr UINT kGlobalStatus = 65315;
constexpr UINT kGlobalCommand = 65316;
constexpr UINT kModulStatus = 65317;
constexpr UINT kGlobStat = 65320;
constexpr UINT kModStat0 = 65321;
constexpr UINT kModStat1 = 65322;
constexpr UINT kGlobCom = 65325;
constexpr UINT kMStat = 65366;
constexpr UINT kIntern = 65368;
constexpr UINT kGStat = 65369;
constexpr UINT kGCom = 65370;

// One row: the texts, then empty columns up to `columns`, then CR LF.
void WriteRow(CModFile* file, std::initializer_list<CString> texts, int columns = kFrameColumns) {
    int written = 0;
    for (const CString& text : texts) {
        file->WriteString(text, TRUE);
        ++written;
    }
    for (; written < columns; ++written) file->WriteString("", TRUE);
    EndLine(file);
}

// The heading row of a group and its data row: name, channel type, address and the fixed
// columns of a status word of `bits` bits.
void WriteGroup(CModFile* file, UINT short_, UINT description, UINT name, const char* type, const CString& address,
                const char* bits, const char* last) {
    WriteRow(file, {"Module:", model::ids::LoadText(short_), model::ids::LoadText(kIntern), model::ids::LoadText(description)});
    WriteRow(file, {model::ids::LoadText(name), type, address, "0", bits, "255", "0", "255", "0", last});
}

CString Decimal(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

int CModul0::WriteFrameDescription(CModFile* file, int, int layout) {
    if (file == nullptr) return 0;
    const BYTE mode = m_bkParameter1.GetDpMode();
    int address = 0;
    switch (layout) {
        case 0:
            if (mode & kDpModeGlobalStatus) {
                WriteGroup(file, kGStat, kGlobalStatus, kGlobStat, "READ-PB", "0", "16", "1");
                address += 2;
            }
            if (mode & kDpModeModuleStatus) {
                WriteRow(file, {"Module:", model::ids::LoadText(kMStat), model::ids::LoadText(kIntern), model::ids::LoadText(kModulStatus)});
                WriteRow(file, {model::ids::LoadText(kModStat0), "READ-PB", Decimal(address), "0", "32", "255", "0", "255", "0", "1"});
                address += 4;
                WriteRow(file, {model::ids::LoadText(kModStat1), "READ-PB", Decimal(address), "0", "16", "255", "0", "255", "0", "1"});
                address += 2;
            }
            break;
        case 1:
            if (mode & kDpModeGlobalStatus) {
                WriteGroup(file, kGCom, kGlobalCommand, kGlobCom, "WRITE-PB", "0", "16", "0");
                address += 2;
            }
            break;
        case 2:
            if (mode & kDpModeGlobalStatus) WriteRow(file, {"Global Status + Command Register", "0x31"}, 2);
            if (mode & kDpModeModuleStatus) WriteRow(file, {"Module Status (1 Bit per Module)", "0x15"}, 2);
            break;
        default: break;
    }
    return address;
}
