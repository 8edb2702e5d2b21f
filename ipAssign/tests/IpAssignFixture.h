#pragma once
// Shared by the control's tests: a Qt application, a virtual clock, a private registry with
// libScanTexts.so and libNetScan.so registered by regsvr, the reports of the error trap, and a
// recording trace component that can be registered under "MirexDumpImpl.IMirexDumpConfig".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipAssign/ErrorTrap.h"
#include "ipAssign/MirexInterfaces.h"
#include "platform/base/Clock.h"
#include "platform/com/Object.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/platform/TempRegistry.h"
#include "testing/platform/VirtualClock.h"

namespace ipassign::testing {

// The reports of the error trap, as "procedure: text".
class RecordedErrors : public IErrorReportSink {
public:
    void Report(const ErrorReport& r) override { lines.push_back(r.source + "." + r.procedure + ": " + r.text); }
    std::vector<std::string> lines;
};

// The outside trace component: records every Dump as "prio class code id: text".
class RecordingDump final : public plat::com::PlainObject<IMirexDump> {
public:
    HRESULT raw_Dump(LONG Prio, LONG Class, LONG code, BSTR ID, BSTR Text) override {
        records.push_back(std::to_string(Prio) + " " + std::to_string(Class) + " " + std::to_string(code) + " " +
                          plat::com::Utf8FromBstr(ID) + ": " + plat::com::Utf8FromBstr(Text));
        return S_OK;
    }
    std::vector<std::string> records;
};

// A class object that hands out one given object (whatever the caller asks it for).
class SingleObjectFactory final : public plat::com::PlainObject<IClassFactory> {
public:
    explicit SingleObjectFactory(IUnknown* object) : m_object(object) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_object->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    IUnknownPtr m_object;
};

// Makes a RecordingDump creatable by "MirexDumpImpl.IMirexDumpConfig" while it lives.
class DumpRegistration {
public:
    explicit DumpRegistration(RecordingDump* dump);
    ~DumpRegistration();
    DumpRegistration(const DumpRegistration&) = delete;
    DumpRegistration& operator=(const DumpRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

class IpAssignTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // regsvr for the library named by the environment variable.
    static void RegisterServer(const char* envVar);

    plat::VirtualClock clock_{1000};
    plat::ScopedInstall<plat::IClock> useClock_{plat::g_clock, clock_};
    qz::testing::TempRegistry registry_;
    RecordedErrors errors_;
    plat::ScopedInstall<IErrorReportSink> useErrors_{g_errorReportSink, errors_};
};

}  // namespace ipassign::testing
