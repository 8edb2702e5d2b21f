#pragma once
// The levelled trace every part of the program writes to. TraceMessage formats the message
// and hands it to the installed sink; the application installs the sink that writes the trace
// file, tests install their own.

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/base/Types.h"

namespace plat {

class ITraceSink {
public:
    virtual ~ITraceSink() = default;
    virtual void Write(unsigned level, const CString& message) = 0;
};

// The sink in use. Its default (g_traceSink.Default()) passes levels 1-4 and above 9 to
// OutputDebugString and drops the others.
extern Seam<ITraceSink> g_traceSink;

// The message from an already formatted text: the location is appended (AppendLocation); then
// the sink gets it.
void TraceFormatted(unsigned level, const char* file, int line, std::string message);

// When file is not null and line is not 0, appends "\r\nLocation '<file>', Line <line> \r\n\n".
void AppendLocation(std::string& message, const char* file, int line);

}  // namespace plat

// Formats as CString::Format (numbers and pointers only; a CString goes as (LPCTSTR)s).
template <class... A>
void TraceMessage(unsigned level, const char* file, int line, const char* format, A... args) {
    plat::TraceFormatted(level, file, line, plat::FormatText(format, args...));
}

// The same from a C argument list (conversions must match their arguments as for printf).
void TraceMessageV(unsigned level, const char* file, int line, const char* format, va_list args);

// Writes the text to stderr when the environment variable QZ_DEBUG_OUTPUT is 1.
void OutputDebugString(LPCTSTR text);
