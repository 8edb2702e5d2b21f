#pragma once
// HartTunnel's own levelled trace, called from every thread of the server.
//
// Levels: 0 writes nothing. Level 5 is the protocol trace: it goes to the dump file while "Dump"
// of section "Service" in "HartTunnel.ini" (in the settings folder) is not 0, read again for every
// level-5 line, and nowhere else. Every other level goes to the debugger output.
//
// A line is the formatted message; with a location (not null, line not 0) it gets
// "\r\nLocation '<location>', Line <line> \r\n\n" appended. A line is cut to 1024 UTF-16 code
// units. No time stamp and no level are written.
//
// The dump file "HartTunnelDump.txt" lies in the per-user state directory. It holds the lines one
// after the other as UTF-16LE without byte-order mark or separator. Lines are only appended to
// a file that ResetDumpFile made; a symbolic link or anything that is not a regular file at its
// place, and a state directory that is missing or not the user's own, drop the level-5 lines.
// Appends are serialised by one lock, so lines of concurrent threads never interleave.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/Seam.h"
#include "platform/base/Trace.h"
#include "platform/com/ComError.h"
#include "platform/com/ComTypes.h"

namespace hart {

// Where the lines of the debugger output go: OutputDebugString unless a test installed a sink.
extern plat::Seam<plat::ITraceSink> g_debugOutput;

inline constexpr size_t kTraceLineUnits = 1024;
inline constexpr int kDumpLevel = 5;

// The dump file's path; empty when no state directory is known.
std::string DumpFilePath();
// The INI file of the dump switch; empty when no settings folder is known.
std::string IniFilePath();

// Writes an already formatted message (see the top of this file).
void WriteTrace(int level, const char* location, int line, std::string message);

// The text of an HRESULT in the error lines: "IDispatch error #<n>" for 0x80040200 to
// 0x8004FFFF (n = the low word less 0x200), else "Unknown error 0x<HRESULT>".
std::string ComErrorText(HRESULT hr);

// The error lines of every operation, at level 4 unless another is given:
// "*** COM-Error: Function '<function>'\n HRESULT=<hr>: <text>\n" and
// "*** Unspecified error in function '<function>'\n".
void TraceComError(const char* function, HRESULT hr, const char* location, int line, int level = 4);
void TraceUnspecifiedError(const char* function, const char* location, int line, int level = 4);

// Runs `body` (which returns an HRESULT): a _com_error it throws is traced as the function's COM
// error and its HRESULT returned; any other exception is traced as unspecified and gives E_FAIL.
// After either trace `caught` gets the HRESULT returned.
template <class Body, class Caught>
HRESULT GuardedCall(const char* function, const char* location, int line, Body&& body, Caught&& caught) {
    HRESULT hr = S_OK;
    try {
        return body();
    } catch (const _com_error& e) {
        TraceComError(function, e.Error(), location, line);
        hr = e.Error();
    } catch (...) {
        TraceUnspecifiedError(function, location, line);
        hr = E_FAIL;
    }
    caught(hr);
    return hr;
}

template <class Body>
HRESULT GuardedCall(const char* function, const char* location, int line, Body&& body) {
    return GuardedCall(function, location, line, std::forward<Body>(body), [](HRESULT) {});
}

// The bytes as "%.2X " each: "03 01 FF ".
std::string HexBytes(const unsigned char* bytes, size_t count);

// A refused array at level 5: "'<function>' refused <n> bytes (<reason>): XX XX \r\n" (without
// the reason in brackets when it is null).
void TraceRefused(const char* function, const std::vector<unsigned char>& bytes, const char* reason = nullptr);

}  // namespace hart

// Formats as plat::FormatText (numbers and pointers; UTF-8 text as %s, UTF-16 text as %S) and
// writes the line at that level.
template <class... A>
void DumpTrace(int level, const char* location, int line, const char* format, A... args) {
    if (level == 0) return;
    hart::WriteTrace(level, location, line, plat::FormatText(format, args...));
}

// The value of "Dump" (0 when the key, the file or the settings folder is missing, or the value
// is no number), read from the INI file at each call.
UINT IsDumpEnabled();

// Makes the dump file empty (creating the state directory and the file, 0700 and 0600); false
// when it cannot be made.
bool ResetDumpFile();
