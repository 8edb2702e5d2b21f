#pragma once
// The DTM object as the test frame drives it: StationDtm started as COM server in this process
// (its class object registered, a private registry with FdtModel), the test frame's store,
// channel and user interface behind a frame context, the stand-in module family, a trace
// recorder, and the DTM object created by class id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dtm/DtmObject.h"
#include "dtm/DtmRegistration.h"
#include "platform/base/Trace.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/StandInFamily.h"
#include "ui/tests/AppTestSupport.h"

namespace dtmtest {

using qz::testing::SafeArrayPtr;

// Every trace line with its level.
class TraceRecorder : public plat::ITraceSink {
public:
    struct Line {
        unsigned level;
        std::string text;
    };
    void Write(unsigned level, const CString& message) override { lines.push_back({level, message.Str()}); }
    // The lines of a level that begin with the text.
    std::vector<std::string> At(unsigned level, const std::string& prefix = {}) const {
        std::vector<std::string> out;
        for (const Line& l : lines)
            if (l.level == level && l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
        return out;
    }
    void Clear() { lines.clear(); }

    std::vector<Line> lines;
};

class DtmFixture : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start({"-Embedding"}));
        previousTrace_ = plat::g_traceSink.Install(&trace);
        frame = std::make_unique<qz::testing::TestFrame>(InitialDeviceName());
        ASSERT_EQ(frame->Result(), S_OK);
        if (CreateAtSetUp()) {
            ASSERT_EQ(dtm.CreateInstance(app::CLSID_FbDTMQelZunRemote, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
        }
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        plat::g_traceSink.Install(previousTrace_);
        // Revokes the class object, so that the next test's start registers its own.
        if (app) Exit();
    }
    virtual std::string InitialDeviceName() const { return qz::testing::TestFrame::kDefaultDeviceName; }
    // Whether SetUp creates the DTM object (through the class object the start registered).
    virtual bool CreateAtSetUp() const { return true; }

    CFbDTMQelZunRemote& Object() const { return *static_cast<CFbDTMQelZunRemote*>(dtm.GetInterfacePtr()); }
    qz::testing::FakeInstanceStore& Store() const { return *frame->store; }
    qz::testing::FakeFrameUi& Ui() const { return *frame->ui; }
    IFdtContext* Context() const { return frame->context; }
    BSTR Id() const { return frame->instanceId; }
    std::string IdText() const { return frame->Id(); }
    CWnd* MainWindow() const { return app->m_pMainWnd; }
    bool WindowVisible() const { return MainWindow() != nullptr && MainWindow()->IsWindowVisible(); }
    CStationList& Project() const { return *app->GetDocument()->GetStationList(); }

    // One name as the frame's NameList.
    static SAFEARRAY* Names(const std::vector<std::string>& names) { return qz::testing::NewBstrArray(names); }

    qz::testing::ScopedStandInFamilies families;
    app::ShellServices services = app::DtmShellServices();
    plat::ScopedInstall<app::ShellServices> useServices{app::g_shellServices, services};
    TraceRecorder trace;
    std::unique_ptr<qz::testing::TestFrame> frame;
    IFbDeviceTypeMgrPtr dtm;

private:
    plat::ITraceSink* previousTrace_ = nullptr;
};

}  // namespace dtmtest
