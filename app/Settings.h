#pragma once
// The program's settings from the machine-wide profile (CMachineProfile): the serial and
// DPV1 settings of "COM-Configuration", the modes and trace switches of "Application Mode"
// and the special values and trace-file choice of "Special", with their defaults and limits.
//
// The application reads them at different moments: the trace-file choice and the COM
// settings at start-up, the view settings when the main view is created. WriteBack writes
// "COM-Configuration" at exit and WriteBackViewSettings what the main view writes when it is
// destroyed. A value is written only when it differs from what the profile gives now (read
// through the same conversion), so an exit that changed nothing writes nothing.

#include "platform/registry/MachineProfile.h"
#include "comm/ComParam.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr const char* kSectionComConfiguration = "COM-Configuration";
inline constexpr const char* kSectionApplicationMode = "Application Mode";
inline constexpr const char* kSectionSpecial = "Special";

class CAppSettings {
public:
    static constexpr int kSpezCount = 8;
    static constexpr int kMinDpv1TimeoutMs = 20000;
    // "Dump Files" = kDumpFilesKeep: one named trace file kept across runs.
    static constexpr int kDumpFilesKeep = 1;
    static constexpr const char* kDefaultDumpFileName = "StationDtm.txt";

    // Every field holds its default.
    CAppSettings();

    // --- "COM-Configuration"
    CComParamBlock m_comParam;    // "PortNo.", "Port Device", "COM Mode (RS232/0, RS485/1)", "Baud Rate", "Parity"
    int m_nComResponseTime = 0;   // "COM Response Time", ms, for the serial transport
    int m_nDpv1Retry = 0;         // "DPV1 Retry"
    int m_nDpv1Timeout = 0;       // "DPV1 Response Timeout": stored in s, held in ms, >= 20000
    int m_nTimerSaStatus = 0;     // "Timer SA Status (ms)"
    int m_nTimerSaId = 0;         // "Timer SA ID (ms)"
    int m_nTimerDtmStatus = 0;    // "Timer Dtm Status (ms)"
    int m_nTimerDtmId = 0;        // "Timer Dtm ID (ms)"
    int m_bShowAnalogValues = 0;  // "Show Analog Values"

    // --- "Application Mode"
    int m_bEnableDump = 0;         // "EnableDump": file tracing on
    int m_nDumpPrio = 0;           // "DumpPrio": configured trace level (taken as unsigned)
    int m_nAppModes = 0;           // "App.-Modes": bit 0x80 Runswap
    int m_nRunswapGroupValue = 0;  // "Runswap Group Value"
    int m_nTest = 0;               // "Test": bits 0x02, 0x10, 0x20 join the application mode

    // --- "Special"
    int m_nSpez[kSpezCount]{};   // "Spez1" .. "Spez8"
    BYTE m_byDpCfgImpuls32 = 0;  // "Dp-Cfg Impuls32", a hexadecimal text
    int m_nDumpFiles = 0;        // "Dump Files"
    CString m_strDumpFileName;   // "Dump File Name"

    // All of the groups below.
    void Read(const CMachineProfile& profile);
    // "COM-Configuration"; the COM parameter block is filled with its settings text and
    // COM protocol 1.
    void ReadComSettings(const CMachineProfile& profile);
    // What the main view reads: "Application Mode" and the Spez and Dp-Cfg values of "Special".
    void ReadViewSettings(const CMachineProfile& profile);
    // "Dump Files" and "Dump File Name" of "Special".
    void ReadTraceFileSettings(const CMachineProfile& profile);

    // Writes "COM-Configuration" back (the DPV1 time-out in s). FALSE when a write failed.
    BOOL WriteBack(CMachineProfile& profile) const;
    // Writes "Test", "App.-Modes", "Runswap Group Value", "EnableDump", "Spez1" .. "Spez8" and
    // "Dp-Cfg Impuls32" (lower-case hexadecimal) back; "DumpPrio" is only read.
    BOOL WriteBackViewSettings(CMachineProfile& profile) const;

    // Seconds of the setting to the held milliseconds: value x 1000, at least 20000.
    static int Dpv1TimeoutMs(int seconds);
    // Milliseconds to the stored seconds.
    static int Dpv1TimeoutSeconds(int ms) { return ms / 1000; }
    // The byte a "Dp-Cfg Impuls32" text gives: hexadecimal, "0x" allowed, the low 8 bits;
    // 0x51 when the text holds no hexadecimal number.
    static BYTE ParseDpCfgImpuls32(const CString& text);

    // The "Test" bits that join the application-mode word.
    int TestModeBits() const { return m_nTest & 0x32; }
    // Runswap enabled by "App.-Modes".
    BOOL IsRunswapFromAppModes() const { return (m_nAppModes & 0x80) != 0 ? TRUE : FALSE; }
};
