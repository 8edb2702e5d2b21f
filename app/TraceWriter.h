#pragma once
// The program's trace sink (install it in plat::g_traceSink) and the trace state the
// server module holds: file tracing on or off, the configured trace level and the trace
// file's name.
//
// Levels: 0 writes nothing; 1-4 and every level above 9 go to the debugger output; while file
// tracing is on, level 5 is appended to the trace file, and a level L of 6-9 when
// L + trace level <= 9, so with the usual trace level 4 only level 5 reaches the file.
//
// File line: "Zeit: HH:MM:SS.<ms>: " (milliseconds without leading zeros, from the platform
// clock) and the message; no line end is added. The file is opened, appended to and closed
// for every line and never created there.
//
// Trace files live in the per-user state directory (plat::StateDirectory(), created 0700).
// At start-up CreateTraceFile picks the file: with "Dump Files" = 1 the file "Dump File Name"
// (a relative name lies inside the state directory, an absolute one is used as given; of a
// Windows-style name, with a drive letter or backslashes, only the last component is taken, in
// the state directory; a name that leaves the directory or is empty gives "StationDtm.txt"), created
// if missing and kept across runs; otherwise one of ten files "StationDtm<n>.txt", emptied. Files are created 0600, and every open refuses a
// symbolic link at the file's place and anything that is not a regular file.

#include <mutex>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/Trace.h"
#include "platform/base/Types.h"

class CTraceWriter : public plat::ITraceSink {
public:
    enum class Route { Nothing,
                       DebugOutput,
                       File };

    // debugOutput receives the debugger-output levels; nullptr: plat::g_traceSink.Default().
    explicit CTraceWriter(plat::ITraceSink* debugOutput = nullptr);

    // The trace state; file tracing starts off, with trace level 0 and no file.
    void SetEnableDump(int enable);
    int GetEnableDump() const;
    void SetDumpPrio(unsigned prio);
    unsigned GetDumpPrio() const;
    void SetTraceFileName(const CString& name);
    CString GetTraceFileName() const;

    // Where a message of that level goes under that state.
    static Route RouteFor(unsigned level, int enableDump, unsigned dumpPrio);
    // The file line for a message written at that local time.
    static CString FormatLine(const SYSTEMTIME& time, const CString& message);

    // Chooses and creates the trace file from "Dump Files" and "Dump File Name" and makes it
    // the trace file; `digit` (0-9) picks the numbered file. The name is stored even when the
    // file cannot be made (its lines are then lost); it is empty when no state directory is
    // known. False when the file could not be made.
    bool CreateTraceFile(int dumpFiles, const CString& dumpFileName, unsigned digit);
    // The same with a random digit.
    bool CreateTraceFile(int dumpFiles, const CString& dumpFileName);

    void Write(unsigned level, const CString& message) override;

private:
    plat::ITraceSink& m_debugOutput;
    mutable std::mutex m_mutex;
    int m_bEnableDump = 0;
    unsigned m_nDumpPrio = 0;
    CString m_strDumpFile;
};

