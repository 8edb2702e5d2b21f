// The end of the DTM under the test frame while a read waits for the device: the frame's
// ExitDTM, its last Release, the window's own end and its close box arrive inside the read of
// the observation's timer 2 or 3; the frame's ExitDTM and last Release arrive inside the read of
// a display or dialog the user opened on the station (the module status display, the
// measured-value display in observation and in parameterisation, the module data dialog, the comm
// unit's status display, the DP-RAM/Flash viewer).
// None of them may take the read's station, channel or host away; the DTM ends once the read is
// over, closes what is open and the frame hears FDT_DTM_EXIT once. A loop that never ends fails
// the test (LoopGuard). Also the end whose own steps fail.

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "comm/Online.h"
#include "commUnit/StatusDisplay.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmWindow.h"
#include "online/MemoryViewDlg.h"
#include "online/OnlineDlgs.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "ui/ListView.h"

namespace flowtest {
namespace {

using qz::testing::Notification;

// The demo plant's first station: a module of every family.
constexpr uint8_t kAddress = 4;
constexpr const char* kCommUnitStatusDisplay = "Comm Unit Status Display:   -ACTIVE-";

// The frame's device: InterruptingSimDevice, whose next access can be narrowed to the next read
// of one record index (a module's records are read at the index of its slot).
class PlantDevice : public qz::testing::InterruptingSimDevice {
public:
    using InterruptingSimDevice::InterruptingSimDevice;

    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        if (onlyIndex >= 0 && index != onlyIndex) {
            return Passing([&] { return InterruptingSimDevice::ReadRecord(slot, index, data); });
        }
        onlyIndex = -1;
        return InterruptingSimDevice::ReadRecord(slot, index, data);
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        if (onlyIndex >= 0) return Passing([&] { return InterruptingSimDevice::WriteRecord(slot, index, data); });
        return InterruptingSimDevice::WriteRecord(slot, index, data);
    }

    // The index the next access must read; -1: any access.
    int onlyIndex = -1;

private:
    // Another access: what waits for the one given stays armed.
    template <class Access>
    HRESULT Passing(Access access) {
        auto armed = std::exchange(duringAccess, nullptr);
        const HRESULT hr = access();
        if (!duringAccess) duringAccess = std::move(armed);
        return hr;
    }
};

// A loop that never ends fails the test instead of hanging it. A loop that never waits reads the
// clock again and again without the time moving: after kReadsWithoutTime such reads the guard
// fails the test and throws out of the loop. A loop that waits runs the virtual time on: after
// its limit the guard fails the test and posts the quit, which ends the message loops.
class LoopGuard : public plat::IClock {
public:
    static constexpr uint64_t kReadsWithoutTime = 100000;

    LoopGuard(plat::VirtualClock& clock, uint64_t limitMs) : m_clock(clock), m_end(clock.TickMs() + limitMs) {}

    uint64_t TickMs() override {
        const uint64_t now = m_clock.TickMs();
        if (now != m_last) {
            m_last = now;
            m_reads = 0;
        } else if (++m_reads >= kReadsWithoutTime) {
            m_reads = 0;
            ADD_FAILURE() << "a loop runs without end (the clock read " << kReadsWithoutTime << " times without moving)";
            throw EndlessLoop{};
        }
        if (now > m_end && !m_timedOut) {
            m_timedOut = true;
            ADD_FAILURE() << "still running after the virtual time limit";
            PostQuitMessage(0);
        }
        return now;
    }
    void Sleep(uint32_t ms) override { m_clock.Sleep(ms); }
    SYSTEMTIME LocalTime() override { return m_clock.LocalTime(); }
    bool IsVirtual() const override { return true; }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& ready) override {
        return m_clock.WaitFor(lock, cv, ms, ready);
    }
    void Notify(std::condition_variable& cv) override { m_clock.Notify(cv); }

    struct EndlessLoop {};

private:
    plat::VirtualClock& m_clock;
    const uint64_t m_end;
    uint64_t m_last = 0;
    uint64_t m_reads = 0;
    bool m_timedOut = false;
};

class DtmEndFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        id = StartUnderFrameOnDemoPlant(device, kAddress);
        ASSERT_TRUE(id.length() > 0);
        // Observation of the comm unit opens its status display, parameterisation its dialog;
        // the user closes it.
        ui.OnDialog(Application() == FDT_OBSERVE ? kCommUnitStatusDisplay : "Comm Unit Qel-8105",
                    [](plat::DialogDriver& d) { d.Close(); }, true);
        ASSERT_EQ(StartApplicationOn(id, Application(), {"B01Device"}), S_OK);
        station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        if (Application() == FDT_OBSERVE) {
            ASSERT_EQ(station->GetOnlineState(), CModulList::kOnline);
        }
        ASSERT_TRUE(frame->channel->IsConnected());
        frame->ui->ClearJournal();
    }
    // The frame's application on the station.
    virtual LONG Application() const { return FDT_OBSERVE; }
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

    PlantDevice device{sim, kAddress};
    _bstr_t id;
    CModulList* station = nullptr;
};

class DtmEndDuringPoll;

// A display or dialog the user opens on the station, and the read of its own that the end
// arrives in.
struct Display {
    const char* caption;
    // The user opens it; the call returns when it has closed.
    std::function<void(DtmEndDuringPoll&)> open;
    enum Read { Poll, Opening, Button } read;
    // Poll and Opening: the read of the module in this slot (the record index). Button: the read
    // of a click on this button.
    int slotOrButton;
    // The frame's application it runs in.
    LONG application = FDT_OBSERVE;
};

// What arrives inside the read; the frame's ExitDTM answers E_ABORT there. The read is the one
// of the poll timer, or one of the display's when a display is given.
struct EndDuringRead {
    std::string name;
    std::function<void(DtmEndFlow&, IFbDeviceTypeMgrPtr&, HRESULT&)> during;
    UINT timer = comm::kTimerStatus;
    const Display* display = nullptr;
    friend void PrintTo(const EndDuringRead& entry, std::ostream* os) { *os << entry.name; }
};

class DtmEndDuringPoll : public DtmEndFlow, public ::testing::WithParamInterface<EndDuringRead> {
public:
    LONG Application() const override {
        return GetParam().display != nullptr ? GetParam().display->application : FDT_OBSERVE;
    }
    // The test's own reference to the object (the frame's is `dtm`).
    IFbDeviceTypeMgrPtr& Dtm() { return dtm; }
    IFdtContext* Context() const { return frame->context; }
    void ExitFromWindow() { List()->SendMessage(ui::WM_VIEW_EXIT_DTM, 0, 0); }
    void CloseBox() { Frame()->SendMessage(WM_CLOSE, 0, 0); }
    // The user opens the signal/status display of a module's row (a right double-click).
    void OpenSignalStatus(int slot) {
        CModul* modul = station->GetModulAtSlot(slot);
        ASSERT_NE(modul, nullptr);
        Select(station->GetHead());
        DoubleClickRow(modul, NM_RDBLCLK);
    }
    // The module's data dialog (a double-click on its row).
    void OpenModulData(int slot) {
        CModul* modul = station->GetModulAtSlot(slot);
        ASSERT_NE(modul, nullptr);
        Select(station->GetHead());
        DoubleClickRow(modul, NM_DBLCLK);
    }
    // ... of the comm unit: its item in the tree, then "&Signal / Status".
    void OpenCommUnitStatus() {
        Select(station->GetHead());
        ASSERT_TRUE(Enabled(comm::ID_SIGNAL_STATUS));
        Command(comm::ID_SIGNAL_STATUS);
    }
    // The DP-RAM/Flash viewer of the main menu; the slot it reads first (1) holds RAM bytes.
    void OpenMemoryViewer() {
        ASSERT_TRUE(sim.PutRecord(kAddress, 1, kRamRecord, std::vector<uint8_t>(32, 0x5A)));
        ASSERT_TRUE(Enabled(app::ID_MEMORY_VIEWER));
        Command(app::ID_MEMORY_VIEWER);
    }
    // The DPV1 record of a slot's RAM that the viewer reads under a frame.
    static constexpr int kRamRecord = 21;
};

const Display kModuleStatus{"StatusLS-102", [](DtmEndDuringPoll& f) { f.OpenSignalStatus(2); }, Display::Poll, 2};
const Display kMeasuredValues{"Signal / Status of PT-107", [](DtmEndDuringPoll& f) { f.OpenSignalStatus(7); },
                              Display::Poll, 7};
const Display kMeasuredValuesParameterizing{"Signal / Status of PT-107",
                                            [](DtmEndDuringPoll& f) { f.OpenSignalStatus(7); }, Display::Poll, 7,
                                            FDT_PARAMETERIZE};
const Display kModulData{"Module Data: Transmitter Power Supply / Input Isolator Qel-3102",
                         [](DtmEndDuringPoll& f) { f.OpenModulData(7); }, Display::Opening, 7, FDT_PARAMETERIZE};
const Display kCommUnitStatus{kCommUnitStatusDisplay, [](DtmEndDuringPoll& f) { f.OpenCommUnitStatus(); },
                              Display::Button, commUnit::IDC_BKS_READ};
const Display kMemoryViewer{"DP-RAM- / Flash-Viewer", [](DtmEndDuringPoll& f) { f.OpenMemoryViewer(); },
                            Display::Button, app::IDC_MEM_READ};

TEST_P(DtmEndDuringPoll, TheDtmEndsAfterTheReadWithItsStationWhole) {
    const EndDuringRead& entry = GetParam();
    LoopGuard guard(scope.clock, 120000);
    const plat::ScopedInstall<plat::IClock> guarded(plat::g_clock, guard);
    HRESULT exitHr = S_OK;
    bool readRan = false;
    std::vector<LONG> toldDuring;
    int modulesAfterRead = -1;
    int stateAfterRead = 0;
    const int modules = station->GetCount();
    const int stateBefore = station->GetOnlineState();
    const auto during = [&] {
        readRan = true;
        entry.during(*this, dtm, exitHr);
        toldDuring = NotifiedIds();
    };
    if (entry.display == nullptr) {
        device.duringAccess = during;
        Frame()->SendMessage(WM_TIMER, entry.timer, 0);
        modulesAfterRead = station->GetCount();
        stateAfterRead = station->GetOnlineState();
    } else {
        const Display& shown = *entry.display;
        bool opened = false;
        if (shown.read == Display::Opening) {
            device.onlyIndex = shown.slotOrButton;
            device.duringAccess = during;
        }
        ui.OnDialog(shown.caption, [&](plat::DialogDriver& d) {
            opened = true;
            if (shown.read == Display::Button) {
                // The click's read is the first one.
                device.duringAccess = during;
                d.Click(shown.slotOrButton);
            } else if (shown.read == Display::Poll) {
                // The display's next poll reads its module.
                device.onlyIndex = shown.slotOrButton;
                device.duringAccess = during;
                for (DWORD waited = 0; !readRan && waited < 4 * app::kPollTickFrameMs; waited += 100) Pump(100);
            }
            modulesAfterRead = station->GetCount();
            stateAfterRead = station->GetOnlineState();
            // The user leaves it open: the end closes it.
        });
        shown.open(*this);
        EXPECT_TRUE(opened) << ::testing::PrintToString(ui.events);
        EXPECT_EQ(NotifiedIds(), (std::vector<LONG>{FDT_DTM_EXIT})) << "the end closed it";
    }
    ASSERT_TRUE(readRan);
    EXPECT_EQ(exitHr, E_ABORT);
    EXPECT_TRUE(toldDuring.empty()) << "nothing ends inside the read";
    // The read finished on a whole station, still connected.
    EXPECT_EQ(stateAfterRead, stateBefore);
    EXPECT_EQ(modulesAfterRead, modules);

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

void ExitDtmThenRelease(DtmEndFlow& f, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
    hr = dtm->raw_ExitDTM(static_cast<DtmEndDuringPoll&>(f).Context());
    dtm = nullptr;
}

void ReleaseAlone(DtmEndFlow&, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
    dtm = nullptr;
    hr = E_ABORT;
}

void ExitDtmAlone(DtmEndFlow& f, IFbDeviceTypeMgrPtr& dtm, HRESULT& hr) {
    hr = dtm->raw_ExitDTM(static_cast<DtmEndDuringPoll&>(f).Context());
}

// The main window's poll meets every way the end arrives; each display meets the frame's.
std::vector<EndDuringRead> Entries() {
    std::vector<EndDuringRead> entries = {
        {"ExitDtmThenRelease", ExitDtmThenRelease},
        {"ReleaseAlone", ReleaseAlone},
        {"ExitDtmAlone", ExitDtmAlone},
        {"TheWindowsExit",
         [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
             static_cast<DtmEndDuringPoll&>(f).ExitFromWindow();
             hr = E_ABORT;
         }},
        {"TheCloseBoxInTimer2",
         [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
             static_cast<DtmEndDuringPoll&>(f).CloseBox();
             hr = E_ABORT;
         }},
        {"TheCloseBoxInTimer3",
         [](DtmEndFlow& f, IFbDeviceTypeMgrPtr&, HRESULT& hr) {
             static_cast<DtmEndDuringPoll&>(f).CloseBox();
             hr = E_ABORT;
         },
         comm::kTimerTypeIds},
    };
    const std::pair<const char*, const Display*> displays[] = {{"ModuleStatus", &kModuleStatus},
                                                               {"MeasuredValues", &kMeasuredValues},
                                                               {"MeasuredValuesParameterizing", &kMeasuredValuesParameterizing},
                                                               {"ModulData", &kModulData},
                                                               {"CommUnitStatus", &kCommUnitStatus},
                                                               {"MemoryViewer", &kMemoryViewer}};
    const std::pair<const char*, decltype(EndDuringRead::during)> ends[] = {
        {"ExitDtmThenRelease", ExitDtmThenRelease}, {"ReleaseAlone", ReleaseAlone}, {"ExitDtmAlone", ExitDtmAlone}};
    for (const auto& [displayName, display] : displays) {
        for (const auto& [endName, end] : ends) {
            entries.push_back({std::string(displayName) + endName, end, comm::kTimerStatus, display});
        }
    }
    return entries;
}

INSTANTIATE_TEST_SUITE_P(Entries, DtmEndDuringPoll, ::testing::ValuesIn(Entries()),
                         [](const ::testing::TestParamInfo<EndDuringRead>& info) { return info.param.name; });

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
