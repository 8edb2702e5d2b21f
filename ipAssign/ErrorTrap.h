#pragma once
// The error trap of the IP assignment control: every procedure catches its run-time errors and
// hands one report (source, procedure, error text) to the error-report sink, then ends. The
// default sink traces the report at level 2; tests install their own.

#include <stdexcept>
#include <string>

#include "platform/base/Seam.h"

namespace ipassign {

// The control's source name in reports and traces.
inline constexpr char kSource[] = "QelZunIPAdmin";

// A run-time error of the control's own code (a refused conversion, a missing text).
struct IpAdminError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ErrorReport {
    std::string source;
    std::string procedure;
    std::string text;
};

class IErrorReportSink {
public:
    virtual ~IErrorReportSink() = default;
    virtual void Report(const ErrorReport& report) = 0;
};

// Default: traces "Error in QelZunIPAdmin.<procedure>: <text>" at level 2.
extern plat::Seam<IErrorReportSink> g_errorReportSink;

void ReportError(const std::string& procedure, const std::string& text);

// Runs body; an exception it throws is reported for the procedure and the call answers false.
template <class Body>
bool Trap(const char* procedure, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportError(procedure, e.what());
    } catch (...) {
        ReportError(procedure, "unknown error");
    }
    return false;
}

}  // namespace ipassign
