/*
 * Builds one report per error under the control's source name and hands it to the sink the seam
 * yields, by default a tracing one.
 */
#include "ipAssign/ErrorTrap.h"

#include "platform/base/Trace.h"

namespace ipassign {
namespace {

class TraceSink : public IErrorReportSink {
public:
    void Report(const ErrorReport& r) override {
        plat::TraceFormatted(2, nullptr, 0, "Error in " + r.source + "." + r.procedure + ": " + r.text);
    }
};

IErrorReportSink& DefaultSink() {
    // Built on first use and kept until program exit.
    static TraceSink sink;
    return sink;
}

}  // namespace

plat::Seam<IErrorReportSink> g_errorReportSink(&DefaultSink);

void ReportError(const std::string& procedure, const std::string& text) {
    g_errorReportSink.Get().Report({kSource, procedure, text});
}

}  // namespace ipassign
