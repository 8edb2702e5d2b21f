// The end of the DTM under the test frame while a read waits for the device: the frame's
// ExitDTM, its last Release, the window's own end and its close box arrive inside the read of
// the observation's timer 2 or 3; the frame's ExitDTM and last Release arrive inside the read of
// a display or dialog the user opened on the station (the module status display, the
// measured-value display in observation and in parameterisation, the module data dialog, the comm
// unit's status display, the DP-RAM/Flash viewer).
// None of them may take the read's station, channel or host away; the DTM ends once the read is
// over, closes what is open and the frame hears FDT_DTM_EXIT once. A loop that never ends fails
// the test (LoopGuard). Also the end whose own steps fail.

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "comm/Online.h"
#include "commUnit/CommUnitDlg.h"
#include "commUnit/StatusDisplay.h"
#include "dtm/DtmObject.h"
#include "dialogs/ModulDataDlg.h"
#include "dtm/DtmWindow.h"
#include "online/MemoryViewDlg.h"
#include "online/OnlineDlgs.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"

#include <QApplication>
#include <QWidget>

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

// ---- The end anywhere: each way the end arrives, at each place where it may arrive -------------

// The frame's device, which writes down every access (R: read, W: write, C: connect) and runs the
// end inside the access a test chooses.
class EndDevice : public qz::testing::SimDpv1Device {
public:
    using SimDpv1Device::SimDpv1Device;
    struct Access {
        char kind;
        int slot, index;
        std::vector<uint8_t> data;
        std::string Text() const { return kind + std::to_string(slot) + "," + std::to_string(index); }
    };

    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        const HRESULT refused = Arrived({'R', slot, index, {}});
        return FAILED(refused) ? refused : SimDpv1Device::ReadRecord(slot, index, data);
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        const HRESULT refused = Arrived({'W', slot, index, data});
        return FAILED(refused) ? refused : SimDpv1Device::WriteRecord(slot, index, data);
    }
    void ConnectRequested() override { Arrived({'C', 0, 0, {}}); }

    // The accesses since the end was armed, as "W7,0".
    std::vector<std::string> Armed() const {
        std::vector<std::string> texts;
        for (size_t i = armedAt; i < accesses.size(); ++i) texts.push_back(accesses[i].Text());
        return texts;
    }
    void Arm(std::function<bool(const Access&)> where, std::function<void()> run) {
        armedAt = accesses.size();
        inside = std::move(where);
        end = std::move(run);
    }

    std::vector<Access> accesses;
    size_t armedAt = 0;
    bool ran = false;
    // The device's answer to a record access (a failure refuses it; S_OK: served); none: all
    // are served.
    std::function<HRESULT(const Access&)> refuse;

private:
    HRESULT Arrived(Access a) {
        accesses.push_back(a);
        if (end && inside(a)) {
            ran = true;
            std::exchange(end, nullptr)();
        }
        return refuse ? refuse(a) : S_OK;
    }
    std::function<bool(const Access&)> inside;
    std::function<void()> end;
};

// How the end arrives: the frame's ExitDTM, its last Release, both, or ExitDTM twice.
enum class Way { ExitDtm, Release, ExitThenRelease, ExitTwice };
// Where: inside a device access (a poll's read; the announce, first or last section write of a
// module download the user confirmed; the connect of the parameterisation's start; a whole-station
// download or upload; the reconciliation after a redundant station's download), or while a Yes/No
// question or the print preview is open.
enum class Place { Read, Announce, FirstSection, LastSection, Connect, StationDownload, StationUpload, Reconciliation,
                   Question, Preview };

struct EndAnywhere {
    Way way;
    Place place;
};
std::string NameOf(Way way);
std::string NameOf(Place place);
void PrintTo(const EndAnywhere& row, std::ostream* os) { *os << NameOf(row.way) << NameOf(row.place); }

std::string NameOf(Way way) {
    switch (way) {
        case Way::ExitDtm: return "ExitDtm";
        case Way::Release: return "Release";
        case Way::ExitThenRelease: return "ExitThenRelease";
        case Way::ExitTwice: return "ExitTwice";
    }
    return "?";
}

// The frame ends the DTM that way; the answers of its ExitDTM calls are written down.
void EndAs(Way way, IFbDeviceTypeMgrPtr& dtm, IFdtContext* context, std::vector<HRESULT>& answers) {
    switch (way) {
        case Way::ExitDtm: answers.push_back(dtm->raw_ExitDTM(context)); break;
        case Way::Release: dtm = nullptr; break;
        case Way::ExitThenRelease:
            answers.push_back(dtm->raw_ExitDTM(context));
            dtm = nullptr;
            break;
        case Way::ExitTwice:
            answers.push_back(dtm->raw_ExitDTM(context));
            answers.push_back(dtm->raw_ExitDTM(context));
            break;
    }
}

std::string NameOf(Place place) {
    switch (place) {
        case Place::Read: return "InARead";
        case Place::Announce: return "InTheAnnounceWrite";
        case Place::FirstSection: return "InTheFirstSectionWrite";
        case Place::LastSection: return "InTheLastSectionWrite";
        case Place::Connect: return "InAConnect";
        case Place::StationDownload: return "InAStationDownload";
        case Place::StationUpload: return "InAStationUpload";
        case Place::Reconciliation: return "InAReconciliation";
        case Place::Question: return "WithAQuestionOpen";
        case Place::Preview: return "WithThePreviewOpen";
    }
    return "?";
}

// The module whose data the user changes and confirms: its download is written to the device.
constexpr int kEditedSlot = 7;
constexpr const char* kEditedModulData = "Module Data: Transmitter Power Supply / Input Isolator Qel-3102";
constexpr const char* kDeleteQuestion = "Are you sure you want to delete the module?";

// The captions of the top-level windows shown.
std::vector<std::string> VisibleWindows() {
    std::vector<std::string> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) shown.push_back(w->windowTitle().toStdString());
    }
    return shown;
}

// The download of the edited module as the device must receive it whole: the announce and the
// prepare command, every section, the cold start.
std::vector<std::string> WholeModulDownload(int sections) {
    std::vector<std::string> writes = {"W0,49", "W0,49"};
    for (int i = 0; i < sections; ++i) writes.push_back("W" + std::to_string(kEditedSlot) + "," + std::to_string(i));
    writes.push_back("W0,49");
    return writes;
}

std::vector<std::string> Writes(const std::vector<std::string>& accesses) {
    std::vector<std::string> writes;
    for (const std::string& a : accesses)
        if (a[0] == 'W') writes.push_back(a);
    return writes;
}

class DtmEndAnywhere : public ProgramFlow, public ::testing::WithParamInterface<EndAnywhere> {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        const stationsim::StationSpec spec = Redundant() ? stationsim::Simulator::DemoPlant(kAddress)[1]
                                                         : stationsim::Simulator::DemoPlant(kAddress).front();
        device = std::make_unique<EndDevice>(sim, spec.address);
        ASSERT_TRUE(StartUnderFrameOnSimulator(*device, spec));
        App().SetRunswapEnabled(TRUE);
        id = NewFrameInstance(spec.address);
        SAFEARRAY* names = nullptr;
        SAFEARRAY* values = nullptr;
        ASSERT_EQ(dtm->raw_UploadAllParameters(frame->context, id, &names, &values), S_OK);
        SafeArrayDestroy(names);
        SafeArrayDestroy(values);
        // The frame reacts to FDT_DTM_EXIT with one more ExitDTM: a second end inside the first.
        frame->ui->onNotify = [this](LONG notified) {
            if (notified == FDT_DTM_EXIT && dtm) insideTheEnd.push_back(dtm->raw_ExitDTM(frame->context));
        };
        frame->ui->ClearJournal();
    }
    void TearDown() override {
        if (frame) frame->ui->onNotify = nullptr;
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }
    bool Redundant() const { return GetParam().place == Place::Reconciliation; }
    bool InsideTheDevice() const { return GetParam().place != Place::Question && GetParam().place != Place::Preview; }

    // The end, as the row's way has it; the answers of ExitDTM are written down.
    void End() { EndAs(GetParam().way, dtm, frame->context, answers); }
    // What the row's ExitDTM calls answer: inside a device access the end waits (E_ABORT each
    // time); else the first ends the DTM and a second finds it ended.
    std::vector<HRESULT> ExpectedAnswers() const {
        const Way way = GetParam().way;
        if (way == Way::Release) return {};
        if (InsideTheDevice()) return way == Way::ExitTwice ? std::vector<HRESULT>{E_ABORT, E_ABORT} : std::vector<HRESULT>{E_ABORT};
        return way == Way::ExitTwice ? std::vector<HRESULT>{S_OK, E_UNEXPECTED} : std::vector<HRESULT>{S_OK};
    }
    std::vector<LONG> NotifiedIds() const {
        std::vector<LONG> ids;
        for (const Notification& n : frame->ui->Notifications()) ids.push_back(n.id);
        return ids;
    }
    CModulList* Station() { return Project().GetNextStation(nullptr); }

    std::unique_ptr<EndDevice> device;
    _bstr_t id;
    std::vector<HRESULT> answers;
    std::vector<HRESULT> insideTheEnd;
};

TEST_P(DtmEndAnywhere, TheDtmEndsOnceAndLeavesNothingHalfDone) {
    const EndAnywhere row = GetParam();
    LoopGuard guard(scope.clock, 600000);
    const plat::ScopedInstall<plat::IClock> guarded(plat::g_clock, guard);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* values = nullptr;
    HRESULT transfer = S_OK;
    int sections = 0;
    std::string storedDevice;
    switch (row.place) {
        case Place::Read: {
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            device->Arm([](const EndDevice::Access& a) { return a.kind == 'R'; }, [this] { End(); });
            Frame()->SendMessage(WM_TIMER, comm::kTimerStatus, 0);
            break;
        }
        case Place::Announce:
        case Place::FirstSection:
        case Place::LastSection: {
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            CModul* modul = Station()->GetModulAtSlot(kEditedSlot);
            ASSERT_NE(modul, nullptr);
            sections = modul->GetSectionCount();
            const Place place = row.place;
            ui.OnDialog(kEditedModulData, [&](plat::DialogDriver& d) {
                d.SetText(dialogs::IDC_MD_TAG, "PT-END");
                device->Arm(
                    [place, sections](const EndDevice::Access& a) {
                        if (a.kind != 'W') return false;
                        if (place == Place::Announce) return true;
                        return a.slot == kEditedSlot && a.index == (place == Place::FirstSection ? 0 : sections - 1);
                    },
                    [this] { End(); });
                d.Click(IDOK);
            });
            Select(Station()->GetHead());
            DoubleClickRow(modul, NM_DBLCLK);
            break;
        }
        case Place::Connect:
            device->Arm([](const EndDevice::Access& a) { return a.kind == 'C'; }, [this] { End(); });
            transfer = StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"});
            EXPECT_EQ(transfer, E_ABORT) << "the application does not start";
            break;
        case Place::StationDownload:
        case Place::Reconciliation: {
            const bool reconcile = row.place == Place::Reconciliation;
            // The redundant pair's comm unit runs on both lines (bus mode bits 0 and 1): the
            // download ends with the reconciliation.
            if (reconcile) {
                ASSERT_TRUE(frame->store->PutValue(id.Utf8(), "B01Bus", _variant_t(short(3))));
            }
            device->Arm(
                [reconcile](const EndDevice::Access& a) {
                    return reconcile ? a.kind == 'R' && a.slot == 142 : a.kind == 'W' && a.slot == 3;
                },
                [this] { End(); });
            transfer = dtm->raw_DownloadAllParameters(frame->context, id, &names, &values);
            EXPECT_EQ(transfer, S_OK);
            break;
        }
        case Place::StationUpload:
            device->Arm([](const EndDevice::Access& a) { return a.kind == 'R' && a.slot == 3; }, [this] { End(); });
            transfer = dtm->raw_UploadAllParameters(frame->context, id, &names, &values);
            EXPECT_EQ(transfer, S_OK);
            break;
        case Place::Question: {
            ASSERT_EQ(StartApplicationOn(id, FDT_CONFIGURATION, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            CModul* modul = Station()->GetModulAtSlot(kEditedSlot);
            ASSERT_NE(modul, nullptr);
            const std::optional<_variant_t> before = frame->store->Value(id.Utf8(), "M07Device");
            ASSERT_TRUE(before.has_value());
            // The user leaves the question open; the end answers it.
            ui.OnBox(kDeleteQuestion, [this](plat::MessageBoxDriver&) { End(); });
            Select(modul);
            Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_DELETE, 0);
            Pump();
            EXPECT_TRUE(frame->store->Value(id.Utf8(), "M07Device").has_value()) << "the module stays in the store";
            ASSERT_NE(Station(), nullptr);
            EXPECT_NE(Station()->GetModulAtSlot(kEditedSlot), nullptr) << "the module stays in the station";
            break;
        }
        case Place::Preview:
            ui.OnDialog("Documentation", [](plat::DialogDriver& d) { d.Click(IDOK); });
            ASSERT_EQ(StartApplicationOn(id, FDT_DOCUMENTATION, {}), S_OK);
            Pump();
            ASSERT_GT(plat::PreviewPageCount(), 0);
            ASSERT_FALSE(VisibleWindows().empty());
            End();
            break;
    }
    if (names != nullptr) SafeArrayDestroy(names);
    if (values != nullptr) SafeArrayDestroy(values);
    if (InsideTheDevice()) {
        EXPECT_TRUE(device->ran) << ::testing::PrintToString(device->Armed());
    }
    // Back in the message loop the end that waited for the device runs.
    Pump(1500);

    EXPECT_EQ(answers, ExpectedAnswers());
    const std::vector<LONG> told = NotifiedIds();
    EXPECT_EQ(std::count(told.begin(), told.end(), FDT_DTM_EXIT), 1) << ::testing::PrintToString(told);
    EXPECT_EQ(std::count(told.begin(), told.end(), FDT_DTM_ERROR), 0) << ::testing::PrintToString(told);
    if (!insideTheEnd.empty()) {
        EXPECT_EQ(insideTheEnd, (std::vector<HRESULT>{E_UNEXPECTED})) << "a second ExitDTM inside the first";
    }
    EXPECT_TRUE(plat::QuitPending()) << "the DTM's process ends";
    EXPECT_EQ(VisibleWindows(), std::vector<std::string>{});
    EXPECT_EQ(plat::OpenWindowCount(), 0);
    EXPECT_EQ(plat::PreviewPageCount(), 0);
    EXPECT_EQ(frame->store->LockCount(id.Utf8()), 0);
    EXPECT_FALSE(frame->store->IsParameterLocked(id.Utf8(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
    EXPECT_FALSE(frame->channel->IsConnected());
    // No box: the question the user left open is the only one.
    EXPECT_EQ(ui.boxes, row.place == Place::Question ? std::vector<std::string>{kDeleteQuestion} : std::vector<std::string>{})
        << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    if (row.place == Place::Announce || row.place == Place::FirstSection || row.place == Place::LastSection) {
        // The download that began is finished: the device got every write of it.
        EXPECT_EQ(Writes(device->Armed()), WholeModulDownload(sections));
    }
    if (row.place == Place::StationDownload || row.place == Place::Reconciliation) {
        // Every slot was written and the cold start sent; the reconciliation read to its end.
        const std::vector<std::string> writes = Writes(device->Armed());
        for (int slot = 1; slot <= 48; ++slot) {
            EXPECT_NE(std::find(writes.begin(), writes.end(), "W" + std::to_string(slot) + ",0"), writes.end()) << slot;
        }
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), "W0,49");
    }
    if (dtm == nullptr) {
        EXPECT_EQ(app::g_dtmSession.Installed(), nullptr) << "the object went after its last Release";
    }
}

std::vector<EndAnywhere> EveryWayEveryPlace() {
    std::vector<EndAnywhere> rows;
    for (Place place : {Place::Read, Place::Announce, Place::FirstSection, Place::LastSection, Place::Connect,
                        Place::StationDownload, Place::StationUpload, Place::Reconciliation, Place::Question,
                        Place::Preview}) {
        for (Way way : {Way::ExitDtm, Way::Release, Way::ExitThenRelease, Way::ExitTwice}) rows.push_back({way, place});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, DtmEndAnywhere, ::testing::ValuesIn(EveryWayEveryPlace()),
                         [](const ::testing::TestParamInfo<EndAnywhere>& info) {
                             return NameOf(info.param.way) + NameOf(info.param.place);
                         });

// After the end every frame call that would start work answers E_UNEXPECTED and does nothing:
// no window, no device access, no lock, nothing told.
struct CallAfterTheEnd {
    const char* name;
    std::function<HRESULT(IFbDeviceTypeMgr&, IFdtContext*, const _bstr_t&)> call;
};

class DtmAfterTheEnd : public DtmEndFlow, public ::testing::WithParamInterface<CallAfterTheEnd> {};

TEST_P(DtmAfterTheEnd, ACallThatWouldStartWorkIsRefused) {
    ASSERT_EQ(dtm->raw_ExitApplication(frame->context, id), S_OK);
    ASSERT_EQ(dtm->raw_ExitDTM(frame->context), S_OK);
    Pump();
    frame->ui->ClearJournal();
    frame->channel->ClearJournal();
    frame->store->ClearJournal();
    EXPECT_EQ(GetParam().call(*dtm, frame->context, id), E_UNEXPECTED);
    Pump(1500);
    EXPECT_TRUE(frame->ui->Notifications().empty()) << ::testing::PrintToString(NotifiedIds());
    EXPECT_TRUE(frame->channel->JournalLines().empty()) << ::testing::PrintToString(frame->channel->JournalLines());
    EXPECT_TRUE(frame->store->JournalLines("LockInstance").empty());
    EXPECT_FALSE(frame->channel->IsConnected());
    EXPECT_EQ(frame->store->LockCount(id.Utf8()), 0);
    EXPECT_FALSE(Frame()->IsWindowVisible());
    EXPECT_TRUE(Project().IsEmpty());
    // Releasing the object ends nothing again.
    dtm = nullptr;
    EXPECT_TRUE(frame->ui->Notifications().empty());
}

HRESULT WithNames(const std::function<HRESULT(SAFEARRAY**, SAFEARRAY**)>& call) {
    SAFEARRAY* names = qz::testing::NewBstrArray({"B01Device"});
    SAFEARRAY* values = nullptr;
    const HRESULT hr = call(&names, &values);
    if (names != nullptr) SafeArrayDestroy(names);
    if (values != nullptr) SafeArrayDestroy(values);
    return hr;
}

const CallAfterTheEnd kCallsAfterTheEnd[] = {
    {"StartApplication",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) {
         return WithNames([&](SAFEARRAY** n, SAFEARRAY**) { return d.raw_StartApplication(c, id, FDT_OBSERVE, n); });
     }},
    {"ExitApplication", [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) { return d.raw_ExitApplication(c, id); }},
    {"UploadAllParameters",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) {
         return WithNames([&](SAFEARRAY** n, SAFEARRAY** v) { return d.raw_UploadAllParameters(c, id, n, v); });
     }},
    {"DownloadAllParameters",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) {
         return WithNames([&](SAFEARRAY** n, SAFEARRAY** v) { return d.raw_DownloadAllParameters(c, id, n, v); });
     }},
    {"DownloadParameter",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) {
         _variant_t out;
         return d.raw_DownloadParameter(c, id, _bstr_t("M07Device"), _variant_t(), &out);
     }},
    {"WriteDefaultParameter",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) { return d.raw_WriteDefaultParameter(c, id); }},
    {"Verify",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t& id) {
         VARIANT_BOOL result = VARIANT_FALSE;
         return d.raw_Verify(c, id, &result);
     }},
    {"CreateInstance",
     [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t&) {
         BSTR created = nullptr;
         const HRESULT hr = d.raw_CreateInstance(c, nullptr, nullptr, &created);
         SysFreeString(created);
         return hr;
     }},
    {"ExitDTM", [](IFbDeviceTypeMgr& d, IFdtContext* c, const _bstr_t&) { return d.raw_ExitDTM(c); }},
};

INSTANTIATE_TEST_SUITE_P(Calls, DtmAfterTheEnd, ::testing::ValuesIn(kCallsAfterTheEnd),
                         [](const ::testing::TestParamInfo<CallAfterTheEnd>& info) { return std::string(info.param.name); });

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


// ---- The DTM in a frame's process: one object per process; the end meets a failing device -------

// What the row does: a second activation in the process of the first object (while the first
// observes, inside its parameterisation while the user edits a module, or after its end); or a
// failure of the device that the end meets: a read the device refuses, a download whose section
// writes it refuses (given up before the end, or failing while the end is asked).
enum class Second { None, WhileObserving, WhileParameterizing, AfterTheEnd };
// What the frame lets go after the second activation: the second's class object alone (the first
// works on, and ends as the frame or the user ends it), the first object and then the second's
// class object, or the other way round.
enum class LetGo { SecondAlone, FirstThenSecond, SecondThenFirst };
enum class Failure { None, RefusedRead, GivenUpWrite, FailingDownload };
// The download the refused writes belong to: the module data dialog's OK, the comm unit dialog's
// OK, the command that switches every channel's line-fault detection on.
enum class Download { None, ModulData, CommUnit, LineFault };
// When the end is asked: inside the failing access, while the failure's box is open, or after
// the failure (its boxes answered by the user).
enum class When { InTheAccess, WithTheBoxOpen, Afterwards };

struct FrameRow {
    Second second = Second::None;
    LetGo letGo = LetGo::SecondAlone;
    // The user ends the first object's application with the main window's close box.
    bool closeBox = false;
    Failure failure = Failure::None;
    Download download = Download::None;
    // How the frame ends the DTM: ExitDTM, its last Release, or ExitDTM and then the last Release.
    Way end = Way::ExitDtm;
    When when = When::Afterwards;
};

std::string NameOf(const FrameRow& row) {
    if (row.second != Second::None) {
        const char* const seconds[] = {"", "SecondWhileObserving", "SecondWhileParameterizing", "SecondAfterTheEnd"};
        const char* const letGo[] = {"TheSecondAlone", "FirstThenSecond", "SecondThenFirst"};
        return std::string(seconds[int(row.second)]) + letGo[int(row.letGo)] + (row.closeBox ? "ClosedByTheUser" : "");
    }
    const char* const failures[] = {"", "RefusedRead", "GivenUpWrite", "FailingDownload"};
    const char* const downloads[] = {"", "OfTheModulDataDialog", "OfTheCommUnitDialog", "OfTheLineFaultCommand"};
    const char* const whens[] = {"InTheAccess", "WithTheBoxOpen", "Afterwards"};
    return std::string(failures[int(row.failure)]) + downloads[int(row.download)] + NameOf(row.end) + whens[int(row.when)];
}
void PrintTo(const FrameRow& row, std::ostream* os) { *os << NameOf(row); }

constexpr const char* kCommError = "Communication Error.";
constexpr const char* kStoreFailed = "The data couldn't be stored in the Comm Unit.";
constexpr const char* kLineFaultQuestion = "Do you really want to ACTIVATE all LFD's";
constexpr const char* kPlantCommUnitDialog = "Comm Unit Qel-8105";

// Every trace line.
class TraceText : public plat::ITraceSink {
public:
    void Write(unsigned, const CString& message) override { lines.push_back(message.Str()); }
    size_t Count(const std::string& part) const {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> lines;
};

// What a second activation must leave as it was of the first object.
struct FirstObject {
    bool windowShown = false;
    bool connected = false;
    size_t told = 0;
    size_t stations = 0;
    int application = 0;
    std::string instance;
    const app::IDtmSession* session = nullptr;
    int openWindows = 0;
    bool operator==(const FirstObject&) const = default;
    friend void PrintTo(const FirstObject& f, std::ostream* os) {
        *os << "{shown=" << f.windowShown << " connected=" << f.connected << " told=" << f.told << " stations=" << f.stations
            << " application=" << f.application << " instance=" << f.instance << " session=" << f.session
            << " windows=" << f.openWindows << "}";
    }
};

// The program started as a frame's process starts it, on the demo plant's station.
class FrameProcess : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        activateAsAFrame = true;
        id = StartUnderFrameOnDemoPlant(device, kAddress);
        ASSERT_TRUE(id.length() > 0);
        record.emplace(plat::g_traceSink, &trace);
        frame->ui->ClearJournal();
    }
    void TearDown() override {
        record.reset();
        secondFactory = nullptr;
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }

    CModulList* Station() { return Project().GetNextStation(nullptr); }
    std::vector<LONG> NotifiedIds() const {
        std::vector<LONG> ids;
        for (const Notification& n : frame->ui->Notifications()) ids.push_back(n.id);
        return ids;
    }
    size_t Told(LONG what) const {
        const std::vector<LONG> told = NotifiedIds();
        return size_t(std::count(told.begin(), told.end(), what));
    }
    FirstObject Now() {
        return {Frame() != nullptr && Frame()->IsWindowVisible(),
                frame->channel->IsConnected(),
                frame->ui->Notifications().size(),
                size_t(Project().GetCount()),
                App().GetFdtApplication(),
                App().GetInstanceID().Str(),
                app::g_dtmSession.Installed(),
                plat::OpenWindowCount()};
    }

    // A second activation in this process: its class object is handed out, its creation is
    // refused with the reason in the trace, and nothing of the first object changes.
    void SecondActivation() {
        const FirstObject first = Now();
        const size_t refusals = trace.Count("DtmClassFactory::CreateInstance: refused");
        IFbDeviceTypeMgrPtr second;
        EXPECT_EQ(ActivateAsAFrameDoes(secondFactory, second), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(second, nullptr);
        EXPECT_NE(secondFactory, nullptr);
        second = nullptr;
        EXPECT_EQ(trace.Count("DtmClassFactory::CreateInstance: refused"), refusals + 1);
        EXPECT_EQ(Now(), first) << "nothing of the first object changes";
    }
    // The user's close box, pressed twice in the module data window (the first goes back to the
    // main menu).
    void CloseTheWindow() {
        for (int press = 0; press < 2 && Frame()->IsWindowVisible(); ++press) {
            Frame()->SendMessage(WM_CLOSE, 0, 0);
            Pump();
        }
    }

    EndDevice device{sim, kAddress};
    _bstr_t id;
    TraceText trace;
    std::optional<plat::ScopedInstall<plat::ITraceSink>> record;
    IClassFactoryPtr secondFactory;
    bool endAsked = false;
    size_t boxesBeforeTheEnd = 0;
    std::vector<HRESULT> answers;
};

class DtmInAFrameProcess : public FrameProcess, public ::testing::WithParamInterface<FrameRow> {
protected:
    // The frame ends the DTM as the row says; the answers of ExitDTM are written down.
    void EndTheDtm() {
        if (!endAsked) {
            endAsked = true;
            boxesBeforeTheEnd = ui.boxes.size();
        }
        EndAs(GetParam().end, dtm, frame->context, answers);
    }

    void TwoActivations(const FrameRow& row);
    void FailureMeetsTheEnd(const FrameRow& row);
    void RunDownload(Download download);
};

void DtmInAFrameProcess::TwoActivations(const FrameRow& row) {
    switch (row.second) {
        case Second::WhileObserving: {
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            SecondActivation();
            // The first one's poll goes on reading its station.
            const size_t accesses = device.accesses.size();
            Frame()->SendMessage(WM_TIMER, comm::kTimerStatus, 0);
            EXPECT_GT(device.accesses.size(), accesses);
            EXPECT_EQ(Station()->GetOnlineState(), CModulList::kOnline);
            break;
        }
        case Second::WhileParameterizing: {
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            CModul* modul = Station()->GetModulAtSlot(kEditedSlot);
            ASSERT_NE(modul, nullptr);
            const int sections = modul->GetSectionCount();
            bool edited = false;
            ui.OnDialog(kEditedModulData, [&](plat::DialogDriver& d) {
                edited = true;
                d.SetText(dialogs::IDC_MD_TAG, "PT-TWO");
                SecondActivation();
                device.Arm([](const EndDevice::Access&) { return false; }, nullptr);
                d.Click(IDOK);
            });
            Select(Station()->GetHead());
            DoubleClickRow(modul, NM_DBLCLK);
            ASSERT_TRUE(edited);
            // The user's download reached the device whole.
            EXPECT_EQ(Writes(device.Armed()), WholeModulDownload(sections));
            EXPECT_TRUE(frame->channel->IsConnected());
            break;
        }
        case Second::AfterTheEnd:
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            ASSERT_EQ(dtm->raw_ExitDTM(frame->context), S_OK);
            Pump();
            frame->channel->ClearJournal();
            SecondActivation();
            Pump(1500);
            EXPECT_TRUE(frame->channel->JournalLines().empty()) << ::testing::PrintToString(frame->channel->JournalLines());
            break;
        case Second::None: break;
    }
    const bool running = row.second != Second::AfterTheEnd;
    switch (row.letGo) {
        case LetGo::SecondAlone: {
            const FirstObject before = Now();
            secondFactory = nullptr;
            Pump(1500);
            EXPECT_EQ(Now(), before) << "the second's class object went";
            if (row.closeBox) {
                CloseTheWindow();
            } else if (running) {
                EXPECT_EQ(dtm->raw_ExitDTM(frame->context), S_OK);
            }
            dtm = nullptr;
            break;
        }
        case LetGo::FirstThenSecond: {
            if (row.closeBox) CloseTheWindow();
            dtm = nullptr;
            Pump(1500);
            // The process has served its one object, also once that object has gone.
            IFbDeviceTypeMgrPtr late;
            EXPECT_EQ(secondFactory->CreateInstance(nullptr, IFbDeviceTypeMgr::iid, reinterpret_cast<void**>(&late)),
                      CLASS_E_CLASSNOTAVAILABLE);
            EXPECT_EQ(late, nullptr);
            secondFactory = nullptr;
            break;
        }
        case LetGo::SecondThenFirst:
            secondFactory = nullptr;
            if (row.closeBox) CloseTheWindow();
            dtm = nullptr;
            break;
    }
}

void DtmInAFrameProcess::RunDownload(Download download) {
    switch (download) {
        case Download::CommUnit:
            // Parameterisation of the comm unit opens its dialog; the user changes the tag.
            ui.OnDialog(kPlantCommUnitDialog, [](plat::DialogDriver& d) {
                d.SetText(commUnit::IDC_CU_TAG, "BK-FAIL");
                d.Click(IDOK);
            });
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"B01Device"}), S_OK);
            break;
        case Download::ModulData: {
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            CModul* modul = Station()->GetModulAtSlot(kEditedSlot);
            ASSERT_NE(modul, nullptr);
            ui.OnDialog(kEditedModulData, [](plat::DialogDriver& d) {
                d.SetText(dialogs::IDC_MD_TAG, "PT-FAIL");
                d.Click(IDOK);
            });
            Select(Station()->GetHead());
            DoubleClickRow(modul, NM_DBLCLK);
            break;
        }
        case Download::LineFault:
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            ui.AnswerBox(kLineFaultQuestion, IDYES);
            Select(Station()->GetHead());
            Command(ID_LFD_ON);  // every channel's LFD on, each changed module downloaded
            break;
        case Download::None: break;
    }
}

void DtmInAFrameProcess::FailureMeetsTheEnd(const FrameRow& row) {
    const auto end = [this] { EndTheDtm(); };
    if (row.failure == Failure::RefusedRead) {
        ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
        ui.unexpected.clear();
        device.refuse = [](const EndDevice::Access& a) { return a.kind == 'R' ? FDT_E_COMM_SERVICE_NOT_EXECUTABLE : S_OK; };
        if (row.when == When::InTheAccess) device.Arm([](const EndDevice::Access& a) { return a.kind == 'R'; }, end);
        Frame()->SendMessage(WM_TIMER, comm::kTimerStatus, 0);
        EXPECT_GE(Told(FDT_COMM_ERROR), 1u) << "the read gave up";
        if (row.when == When::Afterwards) {
            EXPECT_FALSE(App().Dpv1Link().IsConnected());
            EXPECT_TRUE(frame->channel->IsConnected()) << "the given-up read left the connection open";
            end();
        }
        return;
    }
    // The device refuses the download's section writes; its commands pass.
    const auto section = [](const EndDevice::Access& a) { return a.kind == 'W' && a.slot < 100 && a.index != 49; };
    device.refuse = [section](const EndDevice::Access& a) { return section(a) ? FDT_E_COMM_SERVICE_NOT_EXECUTABLE : S_OK; };
    switch (row.when) {
        case When::InTheAccess: device.Arm(section, end); break;
        // The user leaves the box open.
        case When::WithTheBoxOpen: ui.OnBox(kCommError, [end](plat::MessageBoxDriver&) { end(); }); break;
        case When::Afterwards:
            ui.AnswerBox(kCommError, IDOK, true);
            ui.AnswerBox(kStoreFailed, IDOK, true);
            break;
    }
    RunDownload(row.download);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(std::any_of(device.accesses.begin(), device.accesses.end(), section)) << "the download wrote";
    if (row.when == When::Afterwards) {
        EXPECT_GE(Told(FDT_COMM_ERROR), 1u) << "the write gave up";
        EXPECT_FALSE(App().Dpv1Link().IsConnected());
        EXPECT_TRUE(frame->channel->IsConnected()) << "the given-up write left the connection open";
        EXPECT_GE(std::count_if(ui.boxes.begin(), ui.boxes.end(), [](const std::string& b) { return b.rfind(kCommError, 0) == 0; }), 1);
        end();
    }
}

TEST_P(DtmInAFrameProcess, OneObjectServesTheProcessAndTheEndWaitsForNobody) {
    const FrameRow row = GetParam();
    LoopGuard guard(scope.clock, 600000);
    const plat::ScopedInstall<plat::IClock> guarded(plat::g_clock, guard);
    if (row.second != Second::None) {
        TwoActivations(row);
    } else {
        FailureMeetsTheEnd(row);
    }
    if (HasFatalFailure()) return;
    // Back in the message loop the end that waited for the device runs.
    Pump(1500);

    EXPECT_EQ(Told(FDT_DTM_EXIT), 1u) << ::testing::PrintToString(NotifiedIds());
    EXPECT_TRUE(plat::QuitPending()) << "the DTM's process ends";
    EXPECT_EQ(VisibleWindows(), std::vector<std::string>{});
    EXPECT_EQ(plat::OpenWindowCount(), 0);
    EXPECT_FALSE(frame->channel->IsConnected()) << "the end closed the connection";
    EXPECT_EQ(frame->store->LockCount(id.Utf8()), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    if (dtm == nullptr) {
        EXPECT_EQ(app::g_dtmSession.Installed(), nullptr) << "the object went after its last Release";
    }
    if (row.second != Second::None) {
        EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.events);
        return;
    }
    // No box after the end was asked: an open one took its safe answer, a later one was not shown.
    ASSERT_TRUE(endAsked);
    EXPECT_EQ(std::vector<std::string>(ui.boxes.begin() + std::ptrdiff_t(std::min(boxesBeforeTheEnd, ui.boxes.size())), ui.boxes.end()),
              std::vector<std::string>{})
        << ::testing::PrintToString(ui.events);
    const bool inside = row.when != When::Afterwards;
    if (row.end != Way::Release) {
        EXPECT_EQ(answers, std::vector<HRESULT>{inside ? E_ABORT : S_OK});
    }
    if (row.failure == Failure::FailingDownload) {
        if (row.when == When::WithTheBoxOpen) {
            EXPECT_EQ(trace.Count("message box closed, the work has ended: Communication Error."), 1u);
        } else {
            EXPECT_GE(trace.Count("message box not shown, the work has ended: Communication Error."), 1u);
        }
    }
}

std::vector<FrameRow> FrameRows() {
    std::vector<FrameRow> rows;
    // Two activations: the first running (observing, parameterising) or ended, × what the frame
    // lets go in which order, × the user's close box while the first runs.
    for (Second second : {Second::WhileObserving, Second::WhileParameterizing, Second::AfterTheEnd}) {
        for (LetGo letGo : {LetGo::SecondAlone, LetGo::FirstThenSecond, LetGo::SecondThenFirst}) {
            for (bool closeBox : {false, true}) {
                if (closeBox && second == Second::AfterTheEnd) continue;  // no window to close
                FrameRow row;
                row.second = second;
                row.letGo = letGo;
                row.closeBox = closeBox;
                rows.push_back(row);
            }
        }
    }
    const Way ways[] = {Way::ExitDtm, Way::Release, Way::ExitThenRelease};
    // A refused read: the end inside it, each way, and after it.
    for (Way way : ways) rows.push_back({.failure = Failure::RefusedRead, .end = way, .when = When::InTheAccess});
    rows.push_back({.failure = Failure::RefusedRead, .end = Way::ExitDtm, .when = When::Afterwards});
    // Each download: the end inside its failing write, each way; with its error box open and
    // after its given-up write, the ways taken in turn.
    const Download downloads[] = {Download::ModulData, Download::CommUnit, Download::LineFault};
    for (int d = 0; d < 3; ++d) {
        for (Way way : ways) {
            rows.push_back({.failure = Failure::FailingDownload, .download = downloads[d], .end = way, .when = When::InTheAccess});
        }
        rows.push_back({.failure = Failure::FailingDownload, .download = downloads[d], .end = ways[d], .when = When::WithTheBoxOpen});
        rows.push_back({.failure = Failure::GivenUpWrite, .download = downloads[d], .end = ways[(d + 1) % 3], .when = When::Afterwards});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, DtmInAFrameProcess, ::testing::ValuesIn(FrameRows()),
                         [](const ::testing::TestParamInfo<FrameRow>& info) { return NameOf(info.param); });

// ---- What the end lets go: every reference the channel opened, the object itself, the rest of
// a loop over the station's modules ------------------------------------------------------------

// What runs before the frame ends the DTM, or while it does.
enum class Before {
    // The observation runs: its connection is open.
    Observing,
    // UploadAllParameters whose closing disconnect the master never answers; the line is good
    // again before the end.
    UploadWhoseDisconnectHung,
    // The end asked inside UploadAllParameters on a master that answers no disconnect at all.
    EndInAnUploadNoDisconnectAnswers,
    // The end asked inside the first write of the line-fault command, on a line whose every
    // write fails after the master's 20 s time-out.
    EndInTheLineFaultCommandOnASlowLine,
    // The end asked inside the first read of a display's poll (the module status display, the
    // measured-value display) on a line that hangs: no read is ever answered, each one is given
    // up after the master's time-outs.
    EndInTheModuleStatusOnAHungLine,
    EndInTheMeasuredValuesOnAHungLine,
    // The same in the first read of the comm unit's status display, which reads as it opens.
    EndInTheCommUnitStatusOnAHungLine,
};

struct LetGoRow {
    Before before;
    Way way;
    // The frame's context names the DTM object itself as the device type manager.
    bool contextNamesTheDtm;
};

std::string NameOf(const LetGoRow& row) {
    const char* const befores[] = {"Observing", "UploadWhoseDisconnectHung", "EndInAnUploadNoDisconnectAnswers",
                                   "EndInTheLineFaultCommandOnASlowLine", "EndInTheModuleStatusOnAHungLine",
                                   "EndInTheMeasuredValuesOnAHungLine", "EndInTheCommUnitStatusOnAHungLine"};
    return std::string(befores[int(row.before)]) + NameOf(row.way) + (row.contextNamesTheDtm ? "ContextNamesTheDtm" : "");
}

class DtmLetGo : public FrameProcess, public ::testing::WithParamInterface<LetGoRow> {
protected:
    void SetUp() override {
        FrameProcess::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam().contextNamesTheDtm) frame->context->Putm_dtmHandle(dtm);
        frame->ui->onNotify = [this](LONG notified) {
            if (notified == FDT_DTM_EXIT) exitAt = scope.clock.TickMs();
        };
    }
    void TearDown() override {
        if (frame) {
            frame->ui->onNotify = nullptr;
            frame->context->Putm_dtmHandle(nullptr);
        }
        FrameProcess::TearDown();
    }
    // The frame ends the DTM as the row says: a frame that lets go lets go of its context's
    // handle too.
    void End() {
        if (endAt != 0) return;
        endAt = scope.clock.TickMs();
        const Way way = GetParam().way;
        if (way == Way::ExitDtm || way == Way::ExitThenRelease) answers.push_back(dtm->raw_ExitDTM(frame->context));
        if (way != Way::ExitDtm) {
            frame->context->Putm_dtmHandle(nullptr);
            dtm = nullptr;
        }
    }
    size_t DisconnectRequests(LONG reference) const {
        size_t n = 0;
        const auto calls = frame->channel->Calls();
        for (const qz::testing::ChannelCall& c : calls.All())
            if (c.method == "DisconnectRequest" && c.Address(FDT_COMMUNICATION_REFERENCE) == reference) ++n;
        return n;
    }

    uint64_t endAt = 0;
    uint64_t exitAt = 0;
};

std::vector<LetGoRow> LetGoRows() {
    std::vector<LetGoRow> rows;
    for (Before before : {Before::Observing, Before::UploadWhoseDisconnectHung, Before::EndInAnUploadNoDisconnectAnswers,
                          Before::EndInTheLineFaultCommandOnASlowLine, Before::EndInTheModuleStatusOnAHungLine,
                          Before::EndInTheMeasuredValuesOnAHungLine, Before::EndInTheCommUnitStatusOnAHungLine}) {
        for (Way way : {Way::ExitDtm, Way::Release, Way::ExitThenRelease}) {
            for (bool names : {false, true}) rows.push_back({before, way, names});
        }
    }
    return rows;
}

TEST_P(DtmLetGo, TheEndClosesWhatWasOpenedAndComesInTime) {
    const LetGoRow row = GetParam();
    LoopGuard guard(scope.clock, 600000);
    const plat::ScopedInstall<plat::IClock> guarded(plat::g_clock, guard);
    LONG hung = 0;  // the reference whose disconnect failed before the end
    switch (row.before) {
        case Before::Observing:
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            ASSERT_FALSE(frame->channel->OpenReferences().empty());
            End();
            break;
        case Before::UploadWhoseDisconnectHung:
        case Before::EndInAnUploadNoDisconnectAnswers: {
            frame->channel->SetBusy("DisconnectResponse", qz::testing::FakeDpv1Channel::kBusyForever);
            if (row.before == Before::EndInAnUploadNoDisconnectAnswers) {
                device.Arm([](const EndDevice::Access& a) { return a.kind == 'R'; }, [this] { End(); });
            }
            SAFEARRAY* names = nullptr;
            SAFEARRAY* values = nullptr;
            const HRESULT upload = dtm ? dtm->raw_UploadAllParameters(frame->context, id, &names, &values) : E_POINTER;
            SafeArrayDestroy(names);
            SafeArrayDestroy(values);
            hung = frame->channel->CommunicationReference();
            if (row.before == Before::UploadWhoseDisconnectHung) {
                ASSERT_EQ(DisconnectRequests(hung), 1u);
                EXPECT_EQ(upload, FDT_E_COMM_TIMEOUT) << "the upload's disconnect timed out";
                EXPECT_EQ(frame->channel->OpenReferences(), std::vector<LONG>{hung});
                frame->channel->SetBusy("DisconnectResponse", 0);
                End();
            }
            break;
        }
        case Before::EndInTheLineFaultCommandOnASlowLine: {
            ASSERT_EQ(StartApplicationOn(id, FDT_PARAMETERIZE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            ui.AnswerBox(kLineFaultQuestion, IDYES);
            // Every section write fails after the master's time-out.
            const auto section = [](const EndDevice::Access& a) { return a.kind == 'W' && a.slot < 100 && a.index != 49; };
            device.refuse = [this, section](const EndDevice::Access& a) {
                if (!section(a)) return S_OK;
                scope.clock.Sleep(20000);
                return FDT_E_COMM_TIMEOUT;
            };
            device.Arm(section, [this] { End(); });
            Select(Station()->GetHead());
            Command(ID_LFD_ON);
            break;
        }
        case Before::EndInTheModuleStatusOnAHungLine:
        case Before::EndInTheMeasuredValuesOnAHungLine: {
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
            ui.unexpected.clear();
            const bool status = row.before == Before::EndInTheModuleStatusOnAHungLine;
            CModul* modul = Station()->GetModulAtSlot(status ? 2 : 7);
            ASSERT_NE(modul, nullptr);
            // The display's reads: the comm unit's status record, the module's records.
            const int slot = modul->GetSlot();
            const auto displays = [slot](const EndDevice::Access& a) { return a.kind == 'R' && (a.slot == 141 || a.index == slot); };
            bool opened = false;
            ui.OnDialog(status ? "Status" + std::string(modul->GetTagNo().Str()) : "Signal / Status of " + std::string(modul->GetTagNo().Str()),
                        [&](plat::DialogDriver&) {
                            opened = true;
                            frame->ui->ClearJournal();
                            device.refuse = [displays](const EndDevice::Access& a) { return displays(a) ? FDT_E_COMM_BUSY : S_OK; };
                            device.Arm(displays, [this] { End(); });
                            for (DWORD waited = 0; endAt == 0 && waited < 4 * app::kPollTickFrameMs; waited += 100) Pump(100);
                            // The user leaves it open.
                        });
            Select(Station()->GetHead());
            DoubleClickRow(modul, NM_RDBLCLK);
            ASSERT_TRUE(opened);
            // One poll turn failed: the frame heard it once.
            EXPECT_EQ(Told(FDT_COMM_ERROR), 1u) << ::testing::PrintToString(NotifiedIds());
            break;
        }
        case Before::EndInTheCommUnitStatusOnAHungLine: {
            // Observation of the comm unit opens its status display; the user closes it and opens
            // it again.
            ui.OnDialog(kCommUnitStatusDisplay, [](plat::DialogDriver& d) { d.Close(); });
            ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"B01Device"}), S_OK);
            ui.unexpected.clear();
            // Its reads: the redundancy status record, then the status words.
            const auto displays = [](const EndDevice::Access& a) { return a.kind == 'R' && (a.slot == 141 || a.slot == 102); };
            bool opened = false;
            ui.OnDialog("Comm Unit Status Display", [&](plat::DialogDriver&) { opened = true; });
            frame->ui->ClearJournal();
            device.refuse = [displays](const EndDevice::Access& a) { return displays(a) ? FDT_E_COMM_BUSY : S_OK; };
            device.Arm(displays, [this] { End(); });
            Select(Station()->GetHead());
            ASSERT_TRUE(Enabled(comm::ID_SIGNAL_STATUS));
            Command(comm::ID_SIGNAL_STATUS);
            ASSERT_TRUE(opened) << ::testing::PrintToString(ui.events);
            // The first read gave up: the frame heard it once, and no other read began.
            EXPECT_EQ(Told(FDT_COMM_ERROR), 1u) << ::testing::PrintToString(NotifiedIds());
            break;
        }
    }
    if (HasFatalFailure()) return;
    ASSERT_NE(endAt, 0u) << "the end was asked";
    // Back in the message loop the end that waited for the device runs.
    Pump(1500);

    EXPECT_EQ(Told(FDT_DTM_EXIT), 1u) << ::testing::PrintToString(NotifiedIds());
    EXPECT_TRUE(plat::QuitPending()) << "the DTM's process ends";
    EXPECT_EQ(frame->store->LockCount(id.Utf8()), 0);
    if (dtm == nullptr) {
        EXPECT_EQ(app::g_dtmSession.Installed(), nullptr) << "the object went after its last Release";
    }
    if (row.before == Before::EndInAnUploadNoDisconnectAnswers) {
        // Tried again at the end, never waited on for ever, told once.
        EXPECT_EQ(DisconnectRequests(hung), 2u);
        EXPECT_EQ(Told(FDT_DTM_ERROR), 1u) << ::testing::PrintToString(NotifiedIds());
        EXPECT_EQ(frame->channel->OpenReferences(), std::vector<LONG>{hung});
    } else {
        EXPECT_EQ(frame->channel->OpenReferences(), std::vector<LONG>{}) << "the end closed every reference";
        EXPECT_EQ(Told(FDT_DTM_ERROR), 0u) << ::testing::PrintToString(NotifiedIds());
        if (hung != 0) {
            EXPECT_EQ(DisconnectRequests(hung), 2u) << "the hung reference was closed again";
        }
    }
    // The end waits for the access and the module download that began, for no other module (an
    // upload that began reads on to its end); a disconnect is waited on for the master's
    // time-out at most, once in the transfer and once more at the end.
    const uint64_t bound = row.before == Before::EndInAnUploadNoDisconnectAnswers ? 120000u : 65000u;
    if (exitAt != 0) {
        EXPECT_LE(exitAt - endAt, bound) << "FDT_DTM_EXIT came " << (exitAt - endAt) << " ms after the end was asked";
    }
    if (row.before == Before::EndInTheLineFaultCommandOnASlowLine) {
        EXPECT_GE(trace.Count("the end was asked, slot"), 1u) << "what was not sent is traced";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DtmLetGo, ::testing::ValuesIn(LetGoRows()),
                         [](const ::testing::TestParamInfo<LetGoRow>& info) { return NameOf(info.param); });

// ExitApplication closes every reference still open, also one a transfer opened whose station is
// gone and whose disconnect the master did not answer then; the DTM runs on.
TEST_F(FrameProcess, ExitApplicationClosesEveryReferenceStillOpen) {
    frame->channel->SetBusy("DisconnectResponse", qz::testing::FakeDpv1Channel::kBusyForever);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* values = nullptr;
    EXPECT_EQ(dtm->raw_UploadAllParameters(frame->context, id, &names, &values), FDT_E_COMM_TIMEOUT);
    SafeArrayDestroy(names);
    SafeArrayDestroy(values);
    const LONG hung = frame->channel->CommunicationReference();
    frame->channel->SetBusy("DisconnectResponse", 0);
    ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"M01Device"}), S_OK);
    ui.unexpected.clear();
    const LONG observing = frame->channel->CommunicationReference();
    ASSERT_NE(observing, hung);
    EXPECT_EQ(frame->channel->OpenReferences(), (std::vector<LONG>{hung, observing}));

    EXPECT_EQ(dtm->raw_ExitApplication(frame->context, id), S_OK);
    EXPECT_EQ(frame->channel->OpenReferences(), std::vector<LONG>{});
    EXPECT_EQ(Told(FDT_DTM_EXIT), 0u) << "the DTM runs on";
}

}  // namespace
}  // namespace flowtest
