/*
 * Moves the program's settings between CAppSettings and the profile by way of one table. A table
 * row ties a section and key to a default, a field and optional conversions; the constructor,
 * ReadGroup and WriteGroup walk the same rows, so a new integer setting needs a row and a field.
 * Defaults are kept in stored units and pass through the same conversion as values read. The
 * device name, the dump file name and the Dp-Cfg byte are texts, so the methods handle them by
 * hand beside the table.
 */
#include "app/Settings.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// Rows are grouped by the moment they are read, not by section: "Special" is split between View
// and TraceFile. WriteGroup is called for Com and View, so nothing here writes TraceFile rows.
enum class Group { Com,
                   View,
                   TraceFile };

// One integer setting: where it is stored, its default, the field it fills and how the
// stored value and the held value convert (nullptr: unchanged).
struct IntSetting {
    Group group;
    const char* section;
    const char* key;
    int def;
    // Returns a reference, so one accessor serves both for assigning and for reading the field. It
    // needs a modifiable object even when the caller just reads.
    int& (*field)(CAppSettings&);
    int (*toField)(int stored) = nullptr;
    int (*toStored)(int held) = nullptr;
    // A row with false is skipped by the constructor and ReadGroup, and WriteGroup compares its
    // raw stored number without conversion.
    bool read = true;       // false: only written (the COM protocol)
    bool writeBack = true;  // written by the write-back of its group
};

// The table holds plain function pointers, which cannot carry an index, so the index is a template
// argument. It counts from 0 while the keys count from 1: Spez<0> belongs to "Spez1".
template <int I>
int& Spez(CAppSettings& s) {
    return s.m_nSpez[I];
}

// COM-Configuration in the order of the write-back at exit.
const IntSetting kIntSettings[] = {
    {Group::Com, kSectionComConfiguration, "COM Protocol", 1,
     [](CAppSettings& s) -> int& { return s.m_comParam.m_nComProtocol; }, nullptr, nullptr, false},
    {Group::Com, kSectionComConfiguration, "COM Mode (RS232/0, RS485/1)", kComModeRs232,
     [](CAppSettings& s) -> int& { return s.m_comParam.m_nComMode; }},
    {Group::Com, kSectionComConfiguration, "PortNo.", 0, [](CAppSettings& s) -> int& { return s.m_comParam.m_nPort; }},
    {Group::Com, kSectionComConfiguration, "Baud Rate", 9600,
     [](CAppSettings& s) -> int& { return s.m_comParam.m_nBaud; }},
    {Group::Com, kSectionComConfiguration, "Parity", 0, [](CAppSettings& s) -> int& { return s.m_comParam.m_nParity; }},
    {Group::Com, kSectionComConfiguration, "COM Response Time", 130,
     [](CAppSettings& s) -> int& { return s.m_nComResponseTime; }},
    {Group::Com, kSectionComConfiguration, "DPV1 Retry", 2, [](CAppSettings& s) -> int& { return s.m_nDpv1Retry; }},
    {Group::Com, kSectionComConfiguration, "DPV1 Response Timeout", 2,
     [](CAppSettings& s) -> int& { return s.m_nDpv1Timeout; }, &CAppSettings::Dpv1TimeoutMs,
     &CAppSettings::Dpv1TimeoutSeconds},
    {Group::Com, kSectionComConfiguration, "Timer SA Status (ms)", 2000,
     [](CAppSettings& s) -> int& { return s.m_nTimerSaStatus; }},
    {Group::Com, kSectionComConfiguration, "Timer SA ID (ms)", 3000,
     [](CAppSettings& s) -> int& { return s.m_nTimerSaId; }},
    {Group::Com, kSectionComConfiguration, "Timer Dtm Status (ms)", 5000,
     [](CAppSettings& s) -> int& { return s.m_nTimerDtmStatus; }},
    {Group::Com, kSectionComConfiguration, "Timer Dtm ID (ms)", 10000,
     [](CAppSettings& s) -> int& { return s.m_nTimerDtmId; }},
    {Group::Com, kSectionComConfiguration, "Show Analog Values", 0,
     [](CAppSettings& s) -> int& { return s.m_bShowAnalogValues; }},

    {Group::View, kSectionApplicationMode, "Test", 0, [](CAppSettings& s) -> int& { return s.m_nTest; }},
    {Group::View, kSectionApplicationMode, "App.-Modes", 0, [](CAppSettings& s) -> int& { return s.m_nAppModes; }},
    {Group::View, kSectionApplicationMode, "Runswap Group Value", 0,
     [](CAppSettings& s) -> int& { return s.m_nRunswapGroupValue; }},
    {Group::View, kSectionApplicationMode, "EnableDump", 1, [](CAppSettings& s) -> int& { return s.m_bEnableDump; }},
    {Group::View, kSectionApplicationMode, "DumpPrio", 4, [](CAppSettings& s) -> int& { return s.m_nDumpPrio; },
     nullptr, nullptr, true, false},
    {Group::View, kSectionSpecial, "Spez1", 0, &Spez<0>},
    {Group::View, kSectionSpecial, "Spez2", 0, &Spez<1>},
    {Group::View, kSectionSpecial, "Spez3", 0, &Spez<2>},
    {Group::View, kSectionSpecial, "Spez4", 0, &Spez<3>},
    {Group::View, kSectionSpecial, "Spez5", 0, &Spez<4>},
    {Group::View, kSectionSpecial, "Spez6", 0, &Spez<5>},
    {Group::View, kSectionSpecial, "Spez7", 0, &Spez<6>},
    {Group::View, kSectionSpecial, "Spez8", 0, &Spez<7>},

    {Group::TraceFile, kSectionSpecial, "Dump Files", 10, [](CAppSettings& s) -> int& { return s.m_nDumpFiles; },
     nullptr, nullptr, true, false},
};

constexpr const char* kKeyDpCfgImpuls32 = "Dp-Cfg Impuls32";
// Hexadecimal without a prefix, so this means 0x51, decimal 81. ParseDpCfgImpuls32 repeats the
// value as its fallback; change both together.
constexpr const char* kDefaultDpCfgImpuls32 = "51";
constexpr const char* kKeyDumpFileName = "Dump File Name";
// The tty the service bus opens; read only, the program never writes it.
constexpr const char* kKeyPortDevice = "Port Device";

int ToField(const IntSetting& s, int stored) { return s.toField ? s.toField(stored) : stored; }
int ToStored(const IntSetting& s, int held) { return s.toStored ? s.toStored(held) : held; }

// The default passes through ToField too: with no "DPV1 Response Timeout" stored, 2 becomes 20000
// in the field.
void ReadGroup(CAppSettings& settings, const CMachineProfile& profile, Group group) {
    for (const IntSetting& s : kIntSettings) {
        if (s.group == group && s.read) s.field(settings) = ToField(s, profile.GetProfileInt(s.section, s.key, s.def));
    }
}

// Writes the rows whose value differs from what the profile gives. A failed write turns the result
// to FALSE but does not stop the loop, so the remaining rows are still tried.
BOOL WriteGroup(const CAppSettings& settings, CMachineProfile& profile, Group group) {
    CAppSettings held(settings);  // the accessors take a modifiable object
    BOOL ok = TRUE;
    for (const IntSetting& s : kIntSettings) {
        if (s.group != group || !s.writeBack) continue;
        const int value = s.field(held);
        // Skip a value the profile already gives: what is stored now, read the usual way.
        const int stored = profile.GetProfileInt(s.section, s.key, s.def);
        // Compares held values, not stored ones, because the conversion loses information. A
        // stored time-out of 5 s is held as 20000 ms, and converting 5 again gives 20000, so the
        // entry stays 5. Comparing in seconds would find 20 against 5 and overwrite it.
        if ((s.read ? ToField(s, stored) : stored) == value) continue;
        if (!profile.WriteProfileInt(s.section, s.key, ToStored(s, value))) ok = FALSE;
    }
    return ok;
}

}  // namespace

// Makes the object usable before any Read. The settings text is updated after the loop, once the
// COM numbers are in place.
CAppSettings::CAppSettings() {
    for (const IntSetting& s : kIntSettings) {
        if (s.read) s.field(*this) = ToField(s, s.def);
    }
    m_comParam.UpdateSettingsText();
    m_byDpCfgImpuls32 = ParseDpCfgImpuls32(kDefaultDpCfgImpuls32);
    m_strDumpFileName = kDefaultDumpFileName;
}

int CAppSettings::Dpv1TimeoutMs(int seconds) {
    // 2147483 is the largest number of seconds whose product fits an int; anything above gives
    // 2147483000 ms.
    if (seconds > INT_MAX / 1000) return INT_MAX / 1000 * 1000;
    // Negative input becomes 0 before multiplying, so a large negative number cannot overflow
    // either. The minimum then applies: -1 and 2 both give 20000, while 25 gives 25000.
    const int ms = seconds < 0 ? 0 : seconds * 1000;
    return ms < kMinDpv1TimeoutMs ? kMinDpv1TimeoutMs : ms;
}

// Reads digits up to the first character that is not hexadecimal, so " 0x51 h" gives 0x51. The
// casts to unsigned char are needed because the character functions are undefined for other
// negative values.
BYTE CAppSettings::ParseDpCfgImpuls32(const CString& text) {
    const char* p = text.GetString();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // The prefix is skipped just when a digit follows it. "0xg" therefore parses as the digit 0
    // and gives 0, not the fallback.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0x51;
    unsigned value = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        const int c = std::tolower(static_cast<unsigned char>(*p));
        // Each digit shifts the earlier ones up by four bits: "5f" gives 5, then 0x50 | 15 = 0x5f.
        // In a long text the high bits drop out of the unsigned value, which leaves the low byte
        // correct.
        value = (value << 4) | unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<BYTE>(value & 0xFF);
}

void CAppSettings::Read(const CMachineProfile& profile) {
    ReadTraceFileSettings(profile);
    ReadComSettings(profile);
    ReadViewSettings(profile);
}

void CAppSettings::ReadComSettings(const CMachineProfile& profile) {
    ReadGroup(*this, profile, Group::Com);
    m_comParam.m_strDevice = profile.GetProfileString(kSectionComConfiguration, kKeyPortDevice, "");
    // ReadGroup skips the protocol row, so the field is set here whatever the profile holds.
    // WriteBack later replaces a differing entry with 1; a missing one reads as the default 1 and
    // is not created.
    m_comParam.m_nComProtocol = 1;
    // Comes last, after the numbers, the device and the protocol have been set.
    m_comParam.UpdateSettingsText();
}

void CAppSettings::ReadViewSettings(const CMachineProfile& profile) {
    ReadGroup(*this, profile, Group::View);
    m_byDpCfgImpuls32 =
        ParseDpCfgImpuls32(profile.GetProfileString(kSectionSpecial, kKeyDpCfgImpuls32, kDefaultDpCfgImpuls32));
}

void CAppSettings::ReadTraceFileSettings(const CMachineProfile& profile) {
    ReadGroup(*this, profile, Group::TraceFile);
    m_strDumpFileName = profile.GetProfileString(kSectionSpecial, kKeyDumpFileName, kDefaultDumpFileName);
}

// Covers the Com rows of the table; "Port Device" has no row and so is left alone.
BOOL CAppSettings::WriteBack(CMachineProfile& profile) const { return WriteGroup(*this, profile, Group::Com); }

BOOL CAppSettings::WriteBackViewSettings(CMachineProfile& profile) const {
    BOOL ok = WriteGroup(*this, profile, Group::View);
    // The byte as hexadecimal text in lower-case digits.
    CString text;
    text.Format("%x", unsigned(m_byDpCfgImpuls32));
    // Compares parsed bytes, not spellings: an entry "0x51" equals a held 0x51 and keeps its form.
    // The write sits behind &&, so it runs just when the bytes differ.
    if (ParseDpCfgImpuls32(profile.GetProfileString(kSectionSpecial, kKeyDpCfgImpuls32, kDefaultDpCfgImpuls32)) !=
            m_byDpCfgImpuls32 &&
        !profile.WriteProfileString(kSectionSpecial, kKeyDpCfgImpuls32, text)) {
        ok = FALSE;
    }
    return ok;
}
