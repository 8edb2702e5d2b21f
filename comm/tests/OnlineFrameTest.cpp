// The polling timers and the redundancy switch-over in frame operation: the serial port is never
// open under a frame, so they read the station's records over its DPV1 channel (the test frame's
// channel, served by the same simulator), all on the virtual clock.
#include "comm/tests/OnlineFixture.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"

namespace onlinetest {
namespace {

using stationsim::StationSpec;

constexpr int kUnit = 5;

class FramePollingTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        if (HasFatalFailure()) return;
        StationSpec described;
        described.address = kUnit;
        described.firmware = 0x0412;
        described.redundant = true;
        // Slots 24 and 48 stand in the last words of the two status reads.
        described.modules = {{1, 1101, 4, 1}, {24, 1101, 4, 1}, {30, 3101, 4, 1}, {48, 1101, 4, 1}};
        ASSERT_TRUE(sim.AddStation(described));
        testFrame = std::make_unique<qz::testing::TestFrame>();
        ASSERT_EQ(testFrame->Result(), S_OK);
        testFrame->channel->SetDevice(&device);
        appState.SetStandalone(FALSE);
        appState.SetFdtContext(testFrame->context);
        appState.SetInstanceID(CString(testFrame->Id()));
        window->standalone = FALSE;
        station = AddProjectStation(kUnit, 4);
        AddModul(station, 1, 1101);
        AddModul(station, 24, 1101);
        AddModul(station, 30, 3101);
        AddModul(station, 48, 1101);
        online->JoinOnline(station, 1000, 2000, 3000);
    }
    void TearDown() override {
        appState.SetFdtContext(nullptr);
        testFrame.reset();
        OnlineFixture::TearDown();
    }
    // (slot, index) of the records read over the DPV1 channel, in order.
    std::vector<std::pair<int, int>> Dpv1Reads() const {
        std::vector<std::pair<int, int>> reads;
        for (const auto& call : testFrame->channel->Calls().Of("ReadRequest"))
            reads.emplace_back(int(call.Address(FDT_SLOT)), int(call.Address(FDT_INDEX)));
        return reads;
    }

    qz::testing::InterruptingSimDevice device{sim, kUnit};
    std::unique_ptr<qz::testing::TestFrame> testFrame;
    model::DefaultAppState appState;
    plat::ScopedInstall<model::IAppState> useAppState{model::g_appState, appState};
    CModulList* station = nullptr;
};

// Timers 2, 3 and 4 read the status words, the type identifiers and the status block over the
// DPV1 channel and re-arm with the frame's intervals; the serial port stays shut. Every word of
// a read is taken, the last ones (slots 24 and 48) too.
TEST_F(FramePollingTest, TheTimersReadOverTheDpv1Channel) {
    ASSERT_TRUE(sim.PutRecord(kUnit, 102, 1, Bytes{0x80, 0x00}));
    ASSERT_TRUE(sim.PutRecord(kUnit, 102, 24, Bytes{0x80, 0x01}));
    ASSERT_TRUE(sim.PutRecord(kUnit, 102, 30, Bytes{0xC0, 0x00}));
    ASSERT_TRUE(sim.PutRecord(kUnit, 102, 48, Bytes{0xC0, 0x01}));
    window->poll.dtmStatusMs = 5000;
    window->poll.dtmIdMs = 10000;
    window->armed.clear();
    online->OnTimer(comm::kTimerStatus);
    online->OnTimer(comm::kTimerStatus);
    online->OnTimer(comm::kTimerTypeIds);
    online->OnTimer(comm::kTimerRedundancy);

    EXPECT_EQ(Dpv1Reads(), (std::vector<std::pair<int, int>>{{102, 25}, {102, 1}, {101, 1}, {141, 0}}));
    EXPECT_TRUE(line->Sent().empty()) << "nothing goes to the serial port";
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(station->GetModulAtSlot(1)->GetStatusWord1(), 0x8000);
    EXPECT_EQ(station->GetModulAtSlot(30)->GetStatusWord1(), 0xC000);
    EXPECT_EQ(station->GetModulAtSlot(24)->GetStatusWord1(), 0x8001);
    EXPECT_EQ(station->GetModulAtSlot(48)->GetStatusWord1(), 0xC001);
    EXPECT_EQ(station->GetModulAtSlot(1)->GetConfTypeId(), 0x11);
    EXPECT_EQ(station->GetModulAtSlot(24)->GetConfTypeId(), 0x11);
    EXPECT_EQ(station->GetCommUnit()->GetFirmwareVersion(), "04.12");
    EXPECT_EQ(window->armed, (std::vector<std::pair<UINT, UINT>>{{2, 5000}, {2, 5000}, {3, 10000}, {4, 5000}}));
}

// A failed read: timers 2 and 3 mark the status read as failed and clear the status words;
// timer 4 reports the DPV1 connection as failed (0x80160001) and keeps the unit it addresses.
TEST_F(FramePollingTest, FailedReadsMarkTheStation) {
    ASSERT_TRUE(sim.PutRecord(kUnit, 102, 1, Bytes{0x80, 0x00}));
    online->OnTimer(comm::kTimerStatus);
    online->OnTimer(comm::kTimerStatus);
    ASSERT_EQ(station->GetModulAtSlot(1)->GetStatusWord1(), 0x8000);
    device.failReads = true;
    online->OnTimer(comm::kTimerStatus);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kStatusReadFailed);
    EXPECT_EQ(station->GetModulAtSlot(1)->GetStatusWord1(), 0);
    station->SetOnlineState(CModulList::kOnline);
    online->OnTimer(comm::kTimerTypeIds);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kStatusReadFailed);

    const int unitAddress = station->GetUnitAddress();
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kConnectFailed);
    EXPECT_EQ(station->GetUnitAddress(), unitAddress);
    device.failReads = false;
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    EXPECT_TRUE(line->Sent().empty());
}

// Timer 4 serves the online stations in turn: a station whose read fails hands the turn on,
// so one silent station never keeps the others from being read.
TEST_F(FramePollingTest, AFailedStationHandsTheStatusBlockTurnOn) {
    CModulList* second = AddProjectStation(kUnit + 1, 4);
    online->JoinOnline(second, 1000, 2000, 3000);
    second->SetOnlineState(CModulList::kStatusReadFailed);
    device.failReads = true;
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kConnectFailed);
    EXPECT_EQ(second->GetOnlineState(), CModulList::kStatusReadFailed);

    device.failReads = false;
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(second->GetOnlineState(), CModulList::kOnline) << "the next station takes the turn";
    EXPECT_EQ(station->GetOnlineState(), CModulList::kConnectFailed);
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline) << "then the first one again";
}

// While a timer's read waits for the device the DTM may end: the routine stops there and arms
// its timer no more.
TEST_F(FramePollingTest, TheDtmMayEndWhileATimerReads) {
    for (UINT timer : {comm::kTimerStatus, comm::kTimerTypeIds, comm::kTimerRedundancy}) {
        SCOPED_TRACE(timer);
        window->exiting = FALSE;
        window->armed.clear();
        device.duringAccess = [&] { window->exiting = TRUE; };
        online->OnTimer(timer);
        EXPECT_TRUE(window->armed.empty());
        EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    }
}

// The DTM may end while the views show what the type-identifier timer read: the timer is not
// armed again, and the trace says why.
TEST_F(FramePollingTest, TheDtmEndingDuringTheViewsUpdateLeavesTheTimerOff) {
    station->SetOnlineState(CModulList::kStatusReadFailed);  // the read's success is a change
    window->onUpdateViews = [&] { window->exiting = TRUE; };
    window->armed.clear();
    trace.lines.clear();
    online->OnTimer(comm::kTimerTypeIds);
    EXPECT_EQ(window->viewUpdates > 0, true);
    EXPECT_TRUE(window->armed.empty());
    EXPECT_EQ(trace.Count(9, "--> CMainFrame::TimerLoadID: GetApp()->EndApp() = TRUE"), 1u);
    EXPECT_EQ(trace.Count(9, "<== CMainFrame::TimerLoadID: Ende"), 0u);
}

// The switch-over reads both status blocks (141 and 142) over the DPV1 channel and sends its
// command there.
TEST_F(FramePollingTest, TheSwitchOverReadsAndCommandsOverTheDpv1Channel) {
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Dpv1Reads(), (std::vector<std::pair<int, int>>{{141, 0}, {142, 0}}));
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{kUnit, 0x00F5}}));
    EXPECT_TRUE(line->Sent().empty());

    // No status block: no switch-over, the connection is blamed.
    device.failReads = true;
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(boxes.Last().text, "Communication Error.\nCheck connections.");
    EXPECT_EQ(CommandWords().size(), 1u);
}

}  // namespace
}  // namespace onlinetest
