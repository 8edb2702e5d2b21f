// The end of the DTM under the test frame while the observation's poll waits for the device:
// the frame's ExitDTM, its last Release, the window's own end and its close box arrive inside
// the read of timer 2 or 3.
// None of them may take the read's station, channel or host away; the DTM ends once the read is
// over, and the frame hears FDT_DTM_EXIT once. Also the end whose own steps fail.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "comm/Online.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmWindow.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "ui/ListView.h"

namespace flowtest {
namespace {

using qz::testing::Notification;

constexpr uint8_t kUnit = 1;

class DtmEndFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartUnderFrameOnSimulator(device, kUnit));
        id = NewFrameInstance(kUnit);
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, id), S_OK);
        // Observation of the comm unit opens its status display; the user closes it.
        ui.OnDialog("Comm Unit Status Display:   -ACTIVE-", [](plat::DialogDriver& d) { d.Close(); }, true);
        ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"B01Device"}), S_OK);
        station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        ASSERT_EQ(station->GetOnlineState(), CModulList::kOnline);
        frame->ui->ClearJournal();
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }
    std::vector<LONG> NotifiedIds() const {
        std::vector<LONG> ids;
        for (const Notification& n : frame->ui->Notifications()) ids.push_back(n.id);
        return ids;
    }

    qz::testing::InterruptingSimDevice device{sim, kUnit};
    _bstr_t id;
    CModulList* station = nullptr;
};

// What arrives inside the read of the poll timer; the frame's ExitDTM answers E_ABORT there.
struct EndDuringRead {
    const char* name;
    std::function<void(DtmEndFlow&, IFbDeviceTypeMgrPtr&, HRESULT&)> during;
    UINT timer = comm::kTimerStatus;
    friend void PrintTo(const EndDuringRead& entry, std::ostream* os) { *os << entry.name; }
};

class DtmEndDuringPoll : public DtmEndFlow, public ::testing::WithParamInterface<EndDuringRead> {
public:
    // The test's own reference to the object (the frame's is `dtm`).
    IFbDeviceTypeMgrPtr& Dtm() { return dtm; }
    IFdtContext* Context() const { return frame->context; }
    void ExitFromWindow() { List()->SendMessage(ui::WM_VIEW_EXIT_DTM, 0, 0); }
    void CloseBox() { Frame()->SendMessage(WM_CLOSE, 0, 0); }
};

TEST_P(DtmEndDuringPoll, TheDtmEndsAfterTheReadWithItsStationWhole) {
    HRESULT exitHr = S_OK;
    bool readRan = false;
    std::vector<LONG> toldDuring;
    const int modules = station->GetCount();
    device.duringAccess = [&] {
        readRan = true;
        GetParam().during(*this, dtm, exitHr);
        toldDuring = NotifiedIds();
    };
    Frame()->SendMessage(WM_TIMER, GetParam().timer, 0);
    ASSERT_TRUE(readRan);
    EXPECT_EQ(exitHr, E_ABORT);
    EXPECT_TRUE(toldDuring.empty()) << "nothing ends inside the read";
    // The read finished on a whole station, still connected.
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(station->GetCount(), modules);

    // Back in the message loop the DTM ends, once.
    Pump(1500);
    EXPECT_EQ(NotifiedIds(), (std::vector<LONG>{FDT_DTM_EXIT}));
    EXPECT_TRUE(plat::QuitPending()) << "the DTM's process ends";
    EXPECT_EQ(frame->store->LockCount(id.Utf8()), 0);
    EXPECT_FALSE(frame->channel->IsConnected());
    if (dtm == nullptr) {
        EXPECT_EQ(app::g_dtmSession.Installed(), nullptr) << "the object went after its last Release";
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DtmEndDuringPoll,
    ::testing::Values(
        EndDuringRead{"ExitDtmThenRelease",
                      [](DtmEndFlow& f, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
                          hr = dtm->raw_ExitDTM(static_cast<DtmEndDuringPoll&>(f).Context());
                          dtm = nullptr;
                      }},
        EndDuringRead{"ReleaseAlone",
                      [](DtmEndFlow&, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
                          dtm = nullptr;
                          hr = E_ABORT;
                      }},
        EndDuringRead{"ExitDtmAlone",
                      [](DtmEndFlow& f, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
                          hr = dtm->raw_ExitDTM(static_cast<DtmEndDuringPoll&>(f).Context());
                      }},
        EndDuringRead{"TheWindowsExit",
                      [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
                          static_cast<DtmEndDuringPoll&>(f).ExitFromWindow();
                          hr = E_ABORT;
                      }},
        EndDuringRead{"TheCloseBoxInTimer2",
                      [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
                          static_cast<DtmEndDuringPoll&>(f).CloseBox();
                          hr = E_ABORT;
                      }},
        EndDuringRead{"TheCloseBoxInTimer3",
                      [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
                          static_cast<DtmEndDuringPoll&>(f).CloseBox();
                          hr = E_ABORT;
                      },
                      comm::kTimerTypeIds}),
    [](const ::testing::TestParamInfo<EndDuringRead>& info) { return std::string(info.param.name); });

// ExitDTM whose own steps fail (here the release of the instance lock): the frame hears the
// error first, then FDT_DTM_EXIT, and the process still ends.
TEST_F(DtmEndFlow, AFailedStepOfTheEndIsToldBeforeTheExit) {
    frame->store->Answer("UnlockInstance", "", 0, FDT_E_DATA_FAIL);
    EXPECT_EQ(dtm->raw_ExitDTM(frame->context), S_OK);
    const std::vector<Notification> told = frame->ui->Notifications();
    ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(NotifiedIds());
    EXPECT_EQ(told[0].id, FDT_DTM_ERROR);
    EXPECT_FALSE(told[0].text.empty());
    EXPECT_EQ(told[1], (Notification{FDT_DTM_EXIT, ""}));
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_FALSE(frame->channel->IsConnected()) << "the station was disconnected before the failed step";
}

}  // namespace
}  // namespace flowtest
