/*
 * Formats trace messages, appends the source location and passes the result to the sink installed
 * in g_traceSink. Without an installed sink, the default one filters by level and writes through
 * OutputDebugString, which stays silent unless the environment enables it.
 */
#include "platform/base/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

class DebuggerSink : public ITraceSink {
public:
    void Write(unsigned level, const CString& message) override {
        // Level 0 and levels 5 to 9 are dropped.
        if ((level >= 1 && level <= 4) || level > 9) {
            OutputDebugString(message);
        }
    }
};

ITraceSink& TheDebuggerSink() {
    static DebuggerSink sink;
    return sink;
}

}  // namespace

// Initialised at compile time, so static initialisers in other translation units can already
// trace; the sink itself is made on first use.
constinit Seam<ITraceSink> g_traceSink{&TheDebuggerSink};

void AppendLocation(std::string& message, const char* file, int line) {
    if (file != nullptr && line != 0) {
        message += "\r\n";
        message += FormatText("Location '%s', Line %i \r\n\n", file, line);
    }
}

void TraceFormatted(unsigned level, const char* file, int line, std::string message) {
    AppendLocation(message, file, line);
    g_traceSink.Get().Write(level, CString(std::move(message)));
}

}  // namespace plat

void TraceMessageV(unsigned level, const char* file, int line, const char* format, va_list args) {
    plat::TraceFormatted(level, file, line, plat::FormatVa(format, args));
}

void OutputDebugString(LPCTSTR text) {
    const char* enabled = std::getenv("QZ_DEBUG_OUTPUT");
    if (text != nullptr && enabled != nullptr && std::strcmp(enabled, "1") == 0) {
        std::fputs(text, stderr);
    }
}
