// Under the test frame a module's status display and the main window's polling (timers 2 to 4)
// read the same station over its one DPV1 channel, and each lets the other's timers run while it
// waits for the device. Here the channel holds every answer longer than the dialog's tick and
// the status timer's interval, so each side's turn comes while the other side's read waits: such
// a read meets the other one. Neither side may take that for a failed read; both read again
// once the channel is free. And a comm unit that refuses its status record (141) through the
// frame: the display's read of it fails each turn, and the module's own records are read all the
// same.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/BkParameter.h"
#include "model/ModulListDpv1.h"
#include "online/OnlineDlgs.h"
#include "online/SignalStatusLogic.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"

namespace flowtest {
namespace {

constexpr uint8_t kReadsMeetAddress = 4;
// Polls of the channel (300 ms each) before it hands out an answer: a read then lasts longer
// than the dialog's tick (3 s) and the status timer's interval (5 s).
constexpr int kHeldPolls = 18;
// Long enough for several turns of the dialog and of timers 2 to 4 while answers are held.
constexpr DWORD kMeetingMs = 60000;
constexpr DWORD kStepMs = 500;

// Every trace line; the reads that met another read of the station are counted from it.
class TraceLines : public plat::ITraceSink {
public:
    void Write(unsigned, const CString& message) override { lines.push_back(message.Str()); }
    // A read that found the station's channel taken, as the window's read or the station's own
    // check traces it.
    size_t Meetings() const {
        size_t n = 0;
        for (const std::string& l : lines)
            if (l.find("waits for the read under way") != std::string::npos || l.find("!!WAITING!!") != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> lines;
};

// Calls its function every 100 ms of the clock from whichever loop runs, also the loops of the
// reads that wait for the device.
class Sampler {
public:
    explicit Sampler(std::function<void()> sample) {
        s_sample = std::move(sample);
        m_timer = ::SetTimer(nullptr, 0, 100, &Sampler::OnTimer);
    }
    ~Sampler() {
        ::KillTimer(nullptr, m_timer);
        s_sample = nullptr;
    }
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

private:
    static void OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (s_sample) s_sample();
    }
    static inline std::function<void()> s_sample;
    UINT_PTR m_timer = 0;
};

// The simulator's station behind the frame's channel; on demand it refuses the comm unit's
// status record (141) as a device refuses a record it does not serve, or cuts one record short.
class StatusRefusingDevice : public qz::testing::SimDpv1Device {
public:
    using SimDpv1Device::SimDpv1Device;
    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        if (refuseStatus && slot == model::dpv1::kSlotStatus) return CodeOf(stationsim::kIllegalDataAddress);
        const HRESULT hr = SimDpv1Device::ReadRecord(slot, index, data);
        if (SUCCEEDED(hr) && std::make_pair(slot, index) == cut) data.resize(std::min(data.size(), cutTo));
        return hr;
    }
    bool refuseStatus = false;
    std::pair<int, int> cut{-1, -1};  // the record cut short: slot, index
    size_t cutTo = 0;
};

class ReadsMeetFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        demo = stationsim::Simulator::DemoPlant(kReadsMeetAddress).front();
        id = StartUnderFrameOnDemoPlant(device, kReadsMeetAddress);
        ASSERT_TRUE(id.length() > 0);
        // Observation on the comm unit opens its status display; the user closes it. The
        // station is online and polled from then on.
        ui.OnDialog("Comm Unit Status Display:   -ACTIVE-", [](plat::DialogDriver& d) { d.Close(); });
        ASSERT_EQ(StartApplicationOn(id, FDT_OBSERVE, {"B01Device"}), S_OK);
        station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        Pump(6000);
        ASSERT_EQ(station->GetOnlineState(), CModulList::kOnline);
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }
    // The read requests of the status timer since the journal was cleared: the status words of
    // the slots 1-24 and 25-48 (record 102 from index 1 or 25).
    size_t StatusTimerReads() const { return ReadRequests("SLOT=102, INDEX=1,") + ReadRequests("SLOT=102, INDEX=25,"); }
    // The read requests since the journal was cleared whose address holds the text
    // ("SLOT=101, INDEX=2,").
    size_t ReadRequests(const std::string& address) const {
        size_t n = 0;
        for (const std::string& l : frame->channel->JournalLines("ReadRequest")) n += l.find(address) != std::string::npos ? 1 : 0;
        return n;
    }
    // The demo plant's module of the slot.
    const stationsim::ModuleSpec* DemoModule(int slot) const {
        for (const stationsim::ModuleSpec& m : demo.modules)
            if (m.slot == slot) return &m;
        return nullptr;
    }

    // The user opens the module's display (a double click on its row in the list), watches it
    // (`watch`) and closes it with Done; nothing else opens.
    void WatchDisplay(const CModul* modul, const std::string& caption,
                      const std::function<void(plat::DialogDriver&, COnlinePollDlg&)>& watch) {
        bool opened = false;
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            opened = true;
            auto* dialog = dynamic_cast<COnlinePollDlg*>(d.Window());
            ASSERT_NE(dialog, nullptr);
            Pump(app::kPollTickFrameMs + 500);
            ASSERT_EQ(d.Text(app::IDC_OD_STATE).Trim(), "OK");
            watch(d, *dialog);
            d.Click(IDOK);
            if (d.IsOpen()) Pump(app::kPollTickFrameMs);
        });
        Select(station->GetHead());
        DoubleClickRow(modul, NM_RDBLCLK);
        EXPECT_TRUE(opened) << ::testing::PrintToString(ui.events);
        EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.boxes);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }

    stationsim::StationSpec demo;
    StatusRefusingDevice device{sim, kReadsMeetAddress};
    _bstr_t id;
    CModulList* station = nullptr;
};

// The module whose display opens: a binary module's status display or an analog module's
// measured-value display.
struct ReadsMeetDisplay {
    const char* name;
    int slot;
    const char* caption;
    bool binary;
    friend void PrintTo(const ReadsMeetDisplay& d, std::ostream* os) { *os << d.name; }
};

class ReadsMeet : public ReadsMeetFlow, public ::testing::WithParamInterface<ReadsMeetDisplay> {};

TEST_P(ReadsMeet, TheDisplayAndThePollingShareTheChannelWithoutFailures) {
    const ReadsMeetDisplay& shown = GetParam();
    CModul* modul = station->GetModulAtSlot(shown.slot);
    ASSERT_NE(modul, nullptr);
    const stationsim::ModuleSpec* spec = DemoModule(shown.slot);
    ASSERT_NE(spec, nullptr);

    WatchDisplay(modul, shown.caption, [&](plat::DialogDriver& d, COnlinePollDlg& dialog) {
        // The channel holds every answer: the dialog's ticks and the timers' turns meet each
        // other's reads for a minute. What the user sees is sampled every 100 ms, also while a
        // read waits: the station's and the module's state, and the display's state and failed
        // reads.
        TraceLines trace;
        {
            const plat::ScopedInstall<plat::ITraceSink> record(plat::g_traceSink, &trace);
            std::vector<int> stationStates;
            std::vector<std::string> shownStates;
            std::vector<int> modulStates;
            std::vector<int> failures;
            Sampler sampler([&] {
                stationStates.push_back(station->GetOnlineState());
                modulStates.push_back(modul->GetState());
                if (!d.IsOpen()) return;
                shownStates.push_back(d.Text(app::IDC_OD_STATE).Trim().Str());
                failures.push_back(dialog.GetFailureCount());
            });
            frame->channel->SetBusy("ReadResponse", kHeldPolls);
            for (DWORD t = 0; t < kMeetingMs && d.IsOpen(); t += kStepMs) Pump(kStepMs);
            frame->channel->SetBusy("ReadResponse", 0);
            ASSERT_TRUE(d.IsOpen()) << "the display stays open";
            EXPECT_GT(failures.size(), size_t(kMeetingMs / 200));
            EXPECT_EQ(failures, std::vector<int>(failures.size(), 0)) << "a read that met another is no failure";
            EXPECT_EQ(shownStates, std::vector<std::string>(shownStates.size(), "OK"));
            // The state the module's row in the list shows.
            EXPECT_EQ(modulStates, std::vector<int>(modulStates.size(), app::online::kStateOk));
            EXPECT_EQ(stationStates, std::vector<int>(stationStates.size(), CModulList::kOnline))
                << "the polling fails no read either";
        }
        ASSERT_GE(trace.Meetings(), 4u) << "the reads met each other";
        EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.boxes);

        // The channel answers at once again: both read the station.
        frame->channel->ClearJournal();
        const std::string valueBefore = d.Text(app::IDC_MW_VALUE).Str();
        if (shown.binary) {
            const bool on = (spec->status & 0x1) != 0;
            const uint16_t turned = uint16_t(spec->status ^ 0x1);
            ASSERT_TRUE(sim.PutRecord(kReadsMeetAddress, 102, shown.slot, {uint8_t(turned >> 8), uint8_t(turned)}));
            Pump(2 * app::kPollTickFrameMs);
            EXPECT_EQ(dialog.GetLedColor(app::IDC_ST_STATE_LED), on ? app::online::kLedOff : app::online::kYellow)
                << "the display shows the device's new state";
        } else {
            Pump(2 * app::kPollTickFrameMs);
            EXPECT_NE(d.Text(app::IDC_MW_VALUE).Str(), valueBefore) << "the display shows a new value";
        }
        EXPECT_EQ(d.Text(app::IDC_OD_STATE).Trim(), "OK");
        EXPECT_EQ(dialog.GetFailureCount(), 0);
        EXPECT_GT(StatusTimerReads(), 0u) << "the status timer reads the station again";
        EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    });
}

INSTANTIATE_TEST_SUITE_P(Displays, ReadsMeet,
                         ::testing::Values(ReadsMeetDisplay{"ModuleStatus", 2, "StatusLS-102", true},
                                           ReadsMeetDisplay{"MeasuredValues", 7, "Signal / Status of PT-107", false}),
                         [](const ::testing::TestParamInfo<ReadsMeetDisplay>& info) { return std::string(info.param.name); });

// The comm unit refuses its status record: each poll turn of a module's status display reads it
// (two attempts, then the read gives up and the frame is told), and then reads the module's type
// and status records all the same, so the display follows the device.
TEST_F(ReadsMeetFlow, TheModuleStatusDisplayReadsTheModuleWhenTheStatusRecordIsRefused) {
    constexpr int kSlot = 2;
    CModul* modul = station->GetModulAtSlot(kSlot);
    ASSERT_NE(modul, nullptr);
    const stationsim::ModuleSpec* spec = DemoModule(kSlot);
    ASSERT_NE(spec, nullptr);
    WatchDisplay(modul, "StatusLS-102", [&](plat::DialogDriver&, COnlinePollDlg& dialog) {
        device.refuseStatus = true;
        frame->channel->ClearJournal();
        // The device's channel 1 turns.
        const bool on = (spec->status & 0x1) != 0;
        const uint16_t turned = uint16_t(spec->status ^ 0x1);
        ASSERT_TRUE(sim.PutRecord(kReadsMeetAddress, 102, kSlot, {uint8_t(turned >> 8), uint8_t(turned)}));
        constexpr DWORD kWatchMs = 20000;
        Pump(kWatchMs);
        // A turn every tick of 3 s, each taking a few hundred ms of reads.
        const size_t turns = ReadRequests("SLOT=102, INDEX=2,");
        EXPECT_GE(turns, size_t(kWatchMs / (app::kPollTickFrameMs + 2000))) << "the module's status, each turn";
        EXPECT_EQ(ReadRequests("SLOT=101, INDEX=2,"), turns) << "the module's type, each turn";
        EXPECT_GE(ReadRequests("SLOT=141, INDEX=0,"), turns) << "the unit's status, asked each turn";
        EXPECT_EQ(dialog.GetLedColor(app::IDC_ST_STATE_LED), on ? app::online::kLedOff : app::online::kYellow)
            << "the display shows the device's new state";
        EXPECT_EQ(dialog.GetFailureCount(), 0);
    });
}

// A record of the module shorter than the module status display takes (an empty one too) is a
// failed read: the module shows no connection, never a state judged from what an earlier read
// left ("wrong device" from the type record, "OFF" from the status record), and the frame is
// told as of any failed read. Once the records are whole again the display shows the module.
TEST_F(ReadsMeetFlow, AShortRecordIsAFailedReadOfTheModuleStatusDisplay) {
    constexpr int kSlot = 2;
    CModul* modul = station->GetModulAtSlot(kSlot);
    ASSERT_NE(modul, nullptr);
    const struct {
        const char* name;
        int record;
        size_t cutTo;
    } cases[] = {
        {"an empty type record", 101, 0},
        {"a type record of one byte", 101, 1},
        {"an empty status record", 102, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchDisplay(modul, "StatusLS-102", [&](plat::DialogDriver& d, COnlinePollDlg&) {
            frame->ui->ClearJournal();
            device.cut = {c.record, kSlot};
            device.cutTo = c.cutTo;
            Pump(app::kPollTickFrameMs + 1000);
            EXPECT_EQ(modul->GetState(), app::online::kStateNoConnection);
            size_t told = 0;
            for (const qz::testing::Notification& n : frame->ui->Notifications()) told += n.id == FDT_COMM_ERROR ? 1 : 0;
            EXPECT_GE(told, 1u) << "the frame is told";
            device.cut = {-1, -1};
            Pump(app::kPollTickFrameMs + 1000);
            EXPECT_EQ(d.Text(app::IDC_OD_STATE).Trim(), "OK");
        });
    }
}

// The frame's line breaks and it refuses every connect request itself, handing out no reference:
// the repair of the first failed read closes the open reference; every later read's repair finds
// nothing to close. No disconnect names reference 0, whichever reader connects: the main
// window's poll, the module status display beside it.
TEST_F(ReadsMeetFlow, AfterARefusedConnectNoReaderDisconnectsReferenceZero) {
    CModul* modul = station->GetModulAtSlot(2);
    ASSERT_NE(modul, nullptr);
    const auto breakLine = [this] {
        frame->channel->ClearJournal();
        frame->channel->Answer("ReadRequest", 0, FDT_E_COMM_FAIL);
        frame->channel->Answer("ConnectRequest", 0, FDT_E_COMM_FAIL);
    };
    const struct {
        const char* name;
        std::function<void()> drive;
    } paths[] = {
        {"the main window's poll",
         [&] {
             breakLine();
             Pump(20000);
         }},
        {"the module status display",
         [&] {
             ui.OnDialog("StatusLS-102", [&](plat::DialogDriver& d) {
                 Pump(app::kPollTickFrameMs + 500);
                 breakLine();
                 Pump(4 * app::kPollTickFrameMs);
                 d.Click(IDOK);
                 if (d.IsOpen()) Pump(app::kPollTickFrameMs);
             });
             Select(station->GetHead());
             DoubleClickRow(modul, NM_RDBLCLK);
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        // Online again on a whole line.
        frame->channel->ClearAnswers();
        ASSERT_EQ(station->DTMSyncConnect(station->GetHead()->GetBkParameter1()->GetBusAddress()), S_OK);
        Pump(3000);
        p.drive();
        std::vector<long> closed;
        const auto journal = frame->channel->Calls();
        for (const qz::testing::ChannelCall& call : journal.All())
            if (call.method == "DisconnectRequest") closed.push_back(call.Address(FDT_COMMUNICATION_REFERENCE));
        EXPECT_GE(frame->channel->JournalLines("ConnectRequest").size(), 2u) << "the reads' repairs connect again";
        EXPECT_FALSE(closed.empty()) << "the open reference is closed";
        EXPECT_EQ(std::count(closed.begin(), closed.end(), 0L), 0) << ::testing::PrintToString(closed);
    }
    frame->channel->ClearAnswers();
}

}  // namespace
}  // namespace flowtest
