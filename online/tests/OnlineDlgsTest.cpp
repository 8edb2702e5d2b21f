// The online dialogs against the station simulator: the main window's communication half reads
// the records over a test serial line that the simulator answers (stand-alone) or over a DPV1
// channel served by the same simulator (frame operation), all on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "online/OnlineDlgs.h"
#include "testing/platform/DlgTestSupport.h"
#include "online/tests/OnlineTestSupport.h"
#include "model/Dpv1Host.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "testing/FdtModelFixture.h"
#include "testing/SimServiceBus.h"
#include "tools/stationSim/StationSim.h"

namespace {

using dlgtest::Fail;
using onlinetest::AddScaled;
using onlinetest::CProbeModul;
using qz::testing::SimDpv1;

constexpr int kAddress = 1;

// The main window as the dialogs see it: the transfer messages go to the communication half;
// the other messages are recorded.
class MainWnd : public qz::testing::ServiceBusWindow {
public:
    // A message posted to the window that runs its function when it is dispatched.
    static constexpr UINT kProbe = WM_USER + 60;
    std::function<void()> probe;

    std::vector<UINT_PTR> timers;
    std::vector<WPARAM> help;
    int startCounter = 0;
    int idleUpdates = 0;

protected:
    afx_msg LRESULT OnProbe(WPARAM, LPARAM) {
        if (probe) probe();
        return 0;
    }
    afx_msg LRESULT OnStartCounter(WPARAM, LPARAM) { return ++startCounter; }
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM) {
        help.push_back(wParam);
        return 0;
    }
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM) { return ++idleUpdates; }
    afx_msg void OnTimer(UINT_PTR id) { timers.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWnd, qz::testing::ServiceBusWindow)
ON_MESSAGE(MainWnd::kProbe, OnProbe)
ON_MESSAGE(app::WM_MAIN_START_COUNTER, OnStartCounter)
ON_MESSAGE(app::WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
ON_WM_TIMER()
END_MESSAGE_MAP()

class OnlineDlgTest : public qz::testing::FdtModelFixture, public app::IOnlineDlgHost {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(kAddress)));
        ASSERT_TRUE(bus.Open(main));
        station = project.AddNewStation();
        station->AddTail(new CModul0());
        station->SetUnitAddress(kAddress);
        station->SetServiceBusAddress(kAddress);
        station->SetFwMajor(6);
        station->SetOnlineState(0);  // found by the station search
    }
    void TearDown() override { bus.Close(); }

    CProbeModul* AddModul(WORD typ, int slot) {
        auto* m = new CProbeModul(typ, slot);
        station->AddTail(m);
        return m;
    }
    // Frame operation over the channel, with a binary module (slot 1) for a status display and
    // an analog one (slot 3) and its channel for a measured-value display.
    struct TwoDisplays {
        CProbeModul* binary;
        CProbeModul* analog;
        CTransmitterChannel* channel;
    };
    TwoDisplays UnderFrameWithTwoDisplays(comm::IDpv1Transfer& dpv1) {
        transfer.SetDpv1Transfer(&dpv1);
        standalone = FALSE;
        CProbeModul* binary = AddModul(1101, 1);
        binary->Add<CBinChannel>();
        CProbeModul* analog = AddModul(3101, 3);
        return {binary, analog, AddScaled<CTransmitterChannel>(*analog)};
    }

    // Moves the clock by the dialog's tick and lets the tick and the poll it posts run.
    void Tick(UINT ms = app::kPollTickMs) {
        scope.clock.Advance(ms);
        for (int i = 0; i < 4; ++i) plat::DispatchPending();
    }
    // The records read since `from`, as (unit, slot).
    std::vector<std::pair<int, int>> Reads(size_t from) const {
        std::vector<std::pair<int, int>> reads;
        const std::vector<stationsim::Exchange> journal = sim.Journal();
        for (size_t i = from; i < journal.size(); ++i) {
            const auto& r = journal[i].request;
            if (r.size() > 7 && r[1] == 20) reads.emplace_back(r[0], r[6]);
        }
        return reads;
    }

    // app::IOnlineDlgHost
    CWnd* MainWindow() override { return &main; }
    CModulList* ActiveStation() override { return station; }
    BOOL IsStandalone() override { return standalone; }
    BOOL IsOnlineFrameApplication() override { return onlineFrame; }
    int Dpv1ResponseTimeoutMs() override { return 20000; }
    HRESULT IsCommUnitActive(CModulList* s, int* active) override {
        return app::ReadCommUnitActive(&main, transfer, s, active);
    }

    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{Fail()};
    qz::testing::SimServiceBus bus;
    stationsim::Simulator& sim = bus.sim;
    comm::CMainFrameComm& transfer = bus.transfer;
    BOOL& standalone = bus.standalone;
    BOOL onlineFrame = FALSE;
    MainWnd main;
    CStationList& project = bus.project;
    CModulList*& station = bus.station;
};

TEST_F(OnlineDlgTest, MeasuredValueDialogShowsAChangingValueOfTheSimulator) {
    using namespace app::online;
    CProbeModul* modul = AddModul(3101, 3);
    auto* channel = AddScaled<CTransmitterChannel>(*modul);
    channel->SetUpperValueLimit(60000);
    modul->SetDeviceDescription("Transmitter power supply, HART, 1 channel, Ex ia");
    CMessWertDlg dlg(nullptr, transfer.GetTransferBuffer(0), modul, channel);
    dlg.SetHost(this);
    std::vector<std::string> values;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Signal / Status of M03-TAG");
        EXPECT_EQ(d.Text(app::IDC_OD_DEVICE), "Transmitter power supply, HART...  / Typ: 3101");
        EXPECT_EQ(d.Text(app::IDC_OD_SLOT), "3");
        EXPECT_EQ(d.Text(app::IDC_MW_CHANNEL), "1");
        EXPECT_EQ(d.Text(app::IDC_MW_CHANNEL_TAG), "M03-TAG-1");
        EXPECT_EQ(d.Text(app::IDC_MW_RANGE_BOTTOM), "  4.00");
        EXPECT_EQ(d.Text(app::IDC_MW_RANGE_TOP), " 20.00");
        EXPECT_EQ(d.Text(app::IDC_MW_UNIT), "mA");
        EXPECT_EQ(d.Text(app::IDC_MW_STATUS_LINE1), "line fault");
        EXPECT_EQ(d.Text(app::IDC_MW_STATUS_LINE1 + 1), "break") << "one channel, lower alarm limit not above 3.6";
        EXPECT_FALSE(d.IsVisible(app::IDC_MW_STATUS_LINE1 + 2));
        EXPECT_FALSE(d.IsVisible(app::IDC_MW_START_COUNTER));
        EXPECT_FALSE(d.IsVisible(app::IDC_OD_SET_VALUE));
        EXPECT_FALSE(d.IsVisible(app::IDC_OD_UNFREEZE));
        const size_t before = sim.Journal().size();
        Tick();
        // The comm unit's status block, the type, the status and the value of the slot.
        EXPECT_EQ(Reads(before), (std::vector<std::pair<int, int>>{{1, 141}, {1, 101}, {1, 102}, {1, 105}}));
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        Tick();
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        Tick();
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        EXPECT_EQ(modul->GetState(), kStateOk);
        EXPECT_EQ(d.Text(app::IDC_OD_STATE), " OK");
        EXPECT_EQ(dlg.GetLedColor(app::IDC_MW_STATUS_LINE1), kLedOff);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_OD_ACTIVITY), kLedOff) << "grey between polls";
        EXPECT_EQ(dlg.GetBar().colour, kYellow);
        EXPECT_EQ(channel->GetStatus(), 0);
        d.Screenshot((dlgtest::OutputDir() / "MessWertDlg.png").string());
        d.Click(ID_HELP);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The simulator's value moves by 800 raw units (0.32 mA) after every read.
    EXPECT_EQ(values, (std::vector<std::string>{"  4.00", "  4.32", "  4.64"}));
    EXPECT_EQ(main.help, (std::vector<WPARAM>{3101}));
    EXPECT_EQ(station->GetUnitAddress(), kAddress);
}

TEST_F(OnlineDlgTest, MeasuredValueDialogReadsTheSameOverTheFramesDpv1Channel) {
    SimDpv1 dpv1(sim);
    transfer.SetDpv1Transfer(&dpv1);
    standalone = FALSE;
    CProbeModul* modul = AddModul(5101, 5);
    auto* channel = AddScaled<CThermoChannel>(*modul, 0, 400);
    channel->SetSensor(1);
    CMessWertDlg dlg(nullptr, transfer.GetTransferBuffer(0), modul, channel);
    dlg.SetHost(this);
    std::vector<std::string> values;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(app::IDC_MW_UNIT), "°C");
        Tick();
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        // Under a frame the next poll comes 3000 ms after the last one.
        Tick(2900);
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        Tick(100);
        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(sim.Journal().empty()) << "nothing went over the serial line";
    // Values 10000 and 10160 on 0 to 400 degrees.
    EXPECT_EQ(values, (std::vector<std::string>{"   0.0", "   0.0", "   1.6"}));
}

TEST_F(OnlineDlgTest, AnOnlineFrameApplicationTakesTypeAndStatusFromTheModule) {
    using namespace app::online;
    SimDpv1 dpv1(sim);
    transfer.SetDpv1Transfer(&dpv1);
    standalone = FALSE;
    onlineFrame = TRUE;
    CProbeModul* modul = AddModul(3104, 3);
    for (int i = 0; i < 4; ++i) AddScaled<CTransmitterChannel>(*modul);
    // The main window's polling keeps these current: channel 4 has a line fault.
    modul->SetTypeIds(0x3434);
    modul->SetStatusWord1(0x8000);
    modul->SetStatusWord2(0x0020);
    CMessWertDlg dlg(nullptr, transfer.GetTransferBuffer(0), modul, modul->GetChannel(3));
    dlg.SetHost(this);
    std::vector<WPARAM> reads;
    main.beforeRead = [&](WPARAM wParam) { reads.push_back(wParam); };
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(app::IDC_MW_CHANNEL), "4");
        EXPECT_EQ(d.Text(app::IDC_MW_STATUS_LINE1 + 1), "line break") << "more than one channel";
        Tick();
        EXPECT_EQ(modul->GetState(), kStateOk);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_MW_STATUS_LINE1), kRed);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_MW_STATUS_LINE1 + 1), kLedOff);
        EXPECT_EQ(modul->GetChannel(3)->GetStatus(), 2);
        EXPECT_EQ(d.Text(app::IDC_OD_STATE), "line fault");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Only the value: record 107 at the slot of the second channel pair.
    EXPECT_EQ(reads, (std::vector<WPARAM>{(WPARAM(1) << 16) | comm::ReadNeeds(4) | 107}));
}

TEST_F(OnlineDlgTest, CounterInMode2ShowsTheCounterAndStartsIt) {
    sim.PutRecord(kAddress, 107, 2, {0x00, 0x01, 0xE2, 0x40});  // 123456
    CProbeModul* modul = AddModul(1103, 2);
    sim.ClearJournal();
    auto* channel = AddScaled<CAdvAnalogChannel>(*modul);
    channel->SetMeasurementMethode(2);
    CMessWertDlg dlg(nullptr, transfer.GetTransferBuffer(0), modul, channel);
    dlg.SetHost(this);
    // The simulator's slot 2 holds a valve driver: the counter's type is its own here.
    sim.PutRecord(kAddress, 101, 2, {0x13, 0x13});
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(app::IDC_MW_START_COUNTER));
        EXPECT_FALSE(d.IsVisible(app::IDC_MW_RESET_LABEL));
        EXPECT_EQ(d.Text(app::IDC_MW_RANGE_TOP), "4294967296 ");
        Tick();
        EXPECT_EQ(d.Text(app::IDC_MW_START_COUNTER), "Start counter");
        EXPECT_EQ(d.Text(app::IDC_MW_VALUE), "    123456");
        EXPECT_EQ(modul->counterCommand, 1);
        EXPECT_EQ(modul->counterParam1, 0);
        d.Click(app::IDC_MW_START_COUNTER);
        EXPECT_EQ(main.startCounter, 1);
        EXPECT_FALSE(d.IsEnabled(app::IDC_MW_START_COUNTER));
        for (int i = 0; i < 8; ++i) Tick();
        EXPECT_TRUE(d.IsEnabled(app::IDC_MW_START_COUNTER)) << "again after 4000 ms, while the polls go on";
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(OnlineDlgTest, StatusDialogShowsTheLedsOfTheSimulatorsStatusWord) {
    using namespace app::online;
    CProbeModul* modul = AddModul(1101, 1);
    auto* first = modul->Add<CBinChannel>();
    first->SetLfdOn(1);
    auto* second = modul->Add<CBinChannel>();
    second->SetOutput();
    second->SetLfdOn(0);
    CMWStatusDlg2 dlg(nullptr, transfer.GetTransferBuffer(0), modul);
    dlg.SetHost(this);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "StatusM01-TAG");
        EXPECT_EQ(d.Text(app::IDC_ST_DIRECTION), "In");
        EXPECT_EQ(d.Text(app::IDC_ST_DIRECTION + 1), "Out");
        EXPECT_TRUE(d.IsVisible(app::IDC_ST_LINE_FAULT_LED));
        EXPECT_FALSE(d.IsVisible(app::IDC_ST_LINE_FAULT_LED + 2)) << "line-fault detection off";
        EXPECT_FALSE(d.IsVisible(app::IDC_ST_NUMBER + 2));
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_STATE_LED), kLedOff);
        Tick();
        // Status word 0x8005: present, both channels on.
        EXPECT_EQ(dlg.GetStatus() & 0xFFFF, 0x8005u);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_STATE_LED), kYellow);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_STATE_LED + 2), kYellow);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_LINE_FAULT_LED), kLedOff);
        EXPECT_EQ(modul->GetState(), kStateOk);
        EXPECT_EQ(d.Text(app::IDC_OD_STATE), modul->GetStateText());
        // A line fault on channel 1 and the module frozen.
        sim.PutRecord(kAddress, 102, 1, {0xC0, 0x06});
        Tick();
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_LINE_FAULT_LED), kRed);
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_STATE_LED), kLedOff);
        EXPECT_EQ(modul->GetState(), kStateFrozen);
        EXPECT_EQ(dlg.GetTextColor(app::IDC_OD_STATE), kBlue);
        d.Screenshot((dlgtest::OutputDir() / "MWStatusDlg2.png").string());
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(OnlineDlgTest, AWrongDeviceShowsItsStateWithoutAStatusRead) {
    using namespace app::online;
    CProbeModul* modul = AddModul(1102, 1);  // the simulator has a 1101 in slot 1
    modul->Add<CBinChannel>()->SetLfdOn(1);
    modul->SetStatusWord1(0);
    CMWStatusDlg2 dlg(nullptr, transfer.GetTransferBuffer(0), modul);
    dlg.SetHost(this);
    ui.OnDialog([&](plat::DialogDriver& d) {
        const size_t before = sim.Journal().size();
        Tick();
        EXPECT_EQ(Reads(before), (std::vector<std::pair<int, int>>{{1, 141}, {1, 101}}));
        EXPECT_EQ(modul->GetState(), kStateWrongDevice);
        EXPECT_EQ(d.Text(app::IDC_OD_STATE), modul->GetStateText());
        EXPECT_EQ(dlg.GetLedColor(app::IDC_ST_STATE_LED), kLedOff) << "LEDs as they were";
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    // The measured-value dialog alike: neither status nor value.
    CProbeModul* wrong = AddModul(3102, 3);  // the simulator has a 3101 in slot 3
    CMessWertDlg values(nullptr, transfer.GetTransferBuffer(0), wrong, AddScaled<CTransmitterChannel>(*wrong));
    values.SetHost(this);
    ui.OnDialog([&](plat::DialogDriver& d) {
        const size_t before = sim.Journal().size();
        Tick();
        EXPECT_EQ(Reads(before), (std::vector<std::pair<int, int>>{{1, 141}, {1, 101}}));
        EXPECT_EQ(wrong->GetState(), kStateWrongDevice);
        EXPECT_EQ(d.Text(app::IDC_MW_VALUE), "");
        d.Click(IDOK);
    });
    EXPECT_EQ(values.DoModal(), IDOK);
}

TEST_F(OnlineDlgTest, TheEighthFailedReadClosesTheDialogOnce) {
    using namespace app::online;
    CProbeModul* modul = AddModul(1101, 1);
    modul->Add<CBinChannel>();
    CMWStatusDlg2 dlg(nullptr, transfer.GetTransferBuffer(0), modul);
    dlg.SetHost(this);
    int boxes = 0;
    std::vector<int> failures;
    ui.OnDialog([&](plat::DialogDriver& d) {
        Tick();
        ASSERT_EQ(modul->GetState(), kStateOk);
        sim.InjectFault({stationsim::Fault::Silence, 1000});
        for (int i = 0; i < 12 && d.IsOpen(); ++i) {
            Tick();
            failures.push_back(dlg.GetFailureCount());
            if (i == 0) {
                EXPECT_EQ(modul->GetState(), kStateNoConnection);
            }
        }
        EXPECT_FALSE(d.IsOpen());
    });
    ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
        ++boxes;
        EXPECT_EQ(box.Caption(), "Error");
        EXPECT_EQ(box.Text(), "Communication Error while reading data! The communication was interrupted! Check the connection!\n Display of signals + status' will be terminated!");
        box.Press(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(failures, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(main.idleUpdates, 1) << "the command interface is refreshed at the first failure";
    EXPECT_EQ(station->GetUnitAddress(), kAddress);
}

// Under a frame the main window's poll and the dialog's poll let each other's timers run while
// they wait for the device: a read that meets the other one's read finds the channel busy. That
// is no failure: the dialog keeps its state and its unit, counts nothing, and reads at its next
// tick once the channel is free. Both dialogs, many collisions in a row.
TEST_F(OnlineDlgTest, ReadsThatMeetTheMainWindowsReadAreNoFailures) {
    using namespace app::online;
    // The station's DPV1 channel as the station's read has it: busy at once while another read
    // of the station waits for the device.
    struct StationChannel : SimDpv1 {
        using SimDpv1::SimDpv1;
        HRESULT UpLoadDataSection(CModulList* s, int slot, int index, std::vector<BYTE>& data) override {
            if (s != nullptr && s->IsUploadBusy()) return FDT_E_COMM_BUSY;
            ++reads;
            return SimDpv1::UpLoadDataSection(s, slot, index, data);
        }
        size_t Reads() const { return reads; }
        size_t reads = 0;
    };
    StationChannel dpv1(sim);
    const auto [binary, analog, channel] = UnderFrameWithTwoDisplays(dpv1);
    struct Case {
        const char* name;
        CProbeModul* modul;
        std::function<std::unique_ptr<COnlinePollDlg>()> make;
    };
    const Case cases[] = {
        {"status", binary, [&] { return std::make_unique<CMWStatusDlg2>(nullptr, transfer.GetTransferBuffer(0), binary); }},
        {"measured value", analog,
         [&] { return std::make_unique<CMessWertDlg>(nullptr, transfer.GetTransferBuffer(0), analog, channel); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeModul* modul = c.modul;
        std::unique_ptr<COnlinePollDlg> dlg = c.make();
        dlg->SetHost(this);
        std::vector<int> failures;
        ui.OnDialog([&](plat::DialogDriver& d) {
            Tick(app::kPollTickFrameMs);
            ASSERT_EQ(modul->GetState(), kStateOk);
            const size_t readsBefore = dpv1.Reads();
            // The main window's read holds the station's channel for twelve ticks.
            station->SetUploadBusy(TRUE);
            for (int i = 0; i < 12 && d.IsOpen(); ++i) {
                Tick(app::kPollTickFrameMs);
                failures.push_back(dlg->GetFailureCount());
            }
            EXPECT_TRUE(d.IsOpen());
            EXPECT_EQ(dpv1.Reads(), readsBefore) << "no request while the channel is busy";
            EXPECT_EQ(modul->GetState(), kStateOk);
            station->SetUploadBusy(FALSE);
            Tick(app::kPollTickFrameMs);
            EXPECT_GT(dpv1.Reads(), readsBefore) << "read again once the channel is free";
            EXPECT_EQ(modul->GetState(), kStateOk);
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_EQ(failures, std::vector<int>(12, 0));
        EXPECT_EQ(station->GetUnitAddress(), kAddress);
    }
}

// In frame operation a poll turn whose read of the comm unit's status (record 141) failed reads
// the module's type and status all the same; only a read that gave up on a line that answered
// nothing ends the turn (the frame has heard of it, and the module's reads would hang as long).
TEST_F(OnlineDlgTest, AFailedUnitReadEndsThePollTurnOnlyOnAHungLine) {
    using namespace app::online;
    // The frame's channel of the station: it reaches the comm unit whichever unit of a pair the
    // station addresses (a failed status read turns the address to the partner).
    struct UnitFailing : comm::IDpv1Transfer {
        explicit UnitFailing(stationsim::Simulator& device) : sim(device) {}
        HRESULT UpLoadDataSection(CModulList*, int slot, int index, std::vector<BYTE>& data) override {
            slots.push_back(slot);
            if (slot == model::dpv1::kSlotStatus && FAILED(unitRead)) return unitRead;
            const stationsim::RecordResult r = sim.ReadRecord(kAddress, slot, index);
            if (r.exception != 0) return E_FAIL;
            data = r.data;
            return S_OK;
        }
        HRESULT DownLoadData(CModulList*, int, int, const BYTE*, int) override { return E_NOTIMPL; }
        stationsim::Simulator& sim;
        HRESULT unitRead = S_OK;
        std::vector<int> slots;
    };
    UnitFailing dpv1(sim);
    transfer.SetDpv1Transfer(&dpv1);
    standalone = FALSE;
    CProbeModul* binary = AddModul(1101, 1);
    binary->Add<CBinChannel>();
    const struct {
        const char* name;
        HRESULT unitRead;
        std::vector<int> reads;
        int state;
    } cases[] = {
        {"refused", FDT_E_COMM_SERVICE_NOT_EXECUTABLE, {141, 101, 102}, kStateOk},
        {"failed", FDT_E_COMM_FAIL, {141, 101, 102}, kStateOk},
        {"too short", FDT_E_COMM_INVALID_LENGTH, {141, 101, 102}, kStateOk},
        {"given up on a hung line", FDT_E_COMM_TIMEOUT, {141}, kStateNoConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMWStatusDlg2 dlg(nullptr, transfer.GetTransferBuffer(0), binary);
        dlg.SetHost(this);
        ui.OnDialog([&](plat::DialogDriver& d) {
            Tick();
            ASSERT_EQ(binary->GetState(), kStateOk);
            dpv1.unitRead = c.unitRead;
            dpv1.slots.clear();
            Tick(app::kPollTickFrameMs);
            EXPECT_EQ(dpv1.slots, c.reads);
            EXPECT_EQ(binary->GetState(), c.state);
            dpv1.unitRead = S_OK;
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

// In frame operation a record shorter than the display takes (an empty one too) is a failed
// read: the display shows no connection, never a state judged from the bytes an earlier read
// left in the buffer ("wrong device" from a type record, "OFF" from a status record), and the
// refusal is traced with the record's address.
TEST_F(OnlineDlgTest, ARecordShorterThanTheDisplayTakesIsAFailedRead) {
    using namespace app::online;
    // The frame's channel of the station: the simulator's records, one of them cut short.
    struct CuttingChannel : comm::IDpv1Transfer {
        explicit CuttingChannel(stationsim::Simulator& device) : sim(device) {}
        HRESULT UpLoadDataSection(CModulList*, int slot, int index, std::vector<BYTE>& data) override {
            const stationsim::RecordResult r = sim.ReadRecord(kAddress, slot, index);
            if (r.exception != 0) return E_FAIL;
            data = r.data;
            if (slot == cutSlot) data.resize(std::min(data.size(), cutTo));
            return S_OK;
        }
        HRESULT DownLoadData(CModulList*, int, int, const BYTE*, int) override { return E_NOTIMPL; }
        stationsim::Simulator& sim;
        int cutSlot = -1;
        size_t cutTo = 0;
    };
    struct TraceLines : plat::ITraceSink {
        void Write(unsigned, const CString& message) override { lines.push_back(message.Str()); }
        std::vector<std::string> lines;
    };
    CuttingChannel dpv1(sim);
    const auto [binary, analog, channel] = UnderFrameWithTwoDisplays(dpv1);
    const struct {
        const char* name;
        CProbeModul* modul;
        int record;
        size_t cutTo;
        const char* refused;  // the trace line of the refusal
    } cases[] = {
        {"status display, an empty type record", binary, kRecordType, 0, "record 101, 1 of 0 bytes refused, 2 needed"},
        {"status display, a type record of one byte", binary, kRecordType, 1, "record 101, 1 of 1 bytes refused, 2 needed"},
        {"status display, an empty status record", binary, kRecordStatus, 0, "record 102, 1 of 0 bytes refused, 2 needed"},
        {"status display, a status record of one byte", binary, kRecordStatus, 1, "record 102, 1 of 1 bytes refused, 2 needed"},
        {"measured value, an empty status record", analog, kRecordStatus, 0, "record 102, 3 of 0 bytes refused, 2 needed"},
        {"measured value, an empty value record", analog, kRecordValue, 0, "record 105, 3 of 0 bytes refused, 2 needed"},
        {"measured value, a value record of one byte", analog, kRecordValue, 1, "record 105, 3 of 1 bytes refused, 2 needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<COnlinePollDlg> dlg;
        if (c.modul == binary)
            dlg = std::make_unique<CMWStatusDlg2>(nullptr, transfer.GetTransferBuffer(0), binary);
        else
            dlg = std::make_unique<CMessWertDlg>(nullptr, transfer.GetTransferBuffer(0), analog, channel);
        dlg->SetHost(this);
        TraceLines trace;
        ui.OnDialog([&](plat::DialogDriver& d) {
            Tick();
            ASSERT_EQ(c.modul->GetState(), kStateOk);
            dpv1.cutSlot = c.record;
            dpv1.cutTo = c.cutTo;
            {
                const plat::ScopedInstall<plat::ITraceSink> record(plat::g_traceSink, &trace);
                Tick(app::kPollTickFrameMs);
            }
            EXPECT_EQ(c.modul->GetState(), kStateNoConnection);
            dpv1.cutSlot = -1;
            Tick(app::kPollTickFrameMs);
            EXPECT_EQ(c.modul->GetState(), kStateOk) << "read again";
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        const std::string refused = std::string("CModulList: ") + c.refused + "\r\n";
        EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), refused), 1) << ::testing::PrintToString(trace.lines);
    }
}

TEST_F(OnlineDlgTest, EscDuringAPollClosesAfterItAndRestoresTheUnitAddress) {
    using namespace app::online;
    stationsim::StationSpec pair = stationsim::Simulator::DemoStation(kAddress);
    pair.redundant = true;
    ASSERT_TRUE(sim.AddStation(pair));
    // The station addresses the passive unit of its pair.
    station->SetUnitAddress(kAddress | 0x80);
    CProbeModul* modul = AddModul(3101, 3);
    auto* channel = AddScaled<CTransmitterChannel>(*modul);
    CMessWertDlg dlg(nullptr, transfer.GetTransferBuffer(0), modul, channel);
    dlg.SetHost(this);
    std::vector<int> addressDuringPoll;
    main.beforeRead = [&](WPARAM record) {
        addressDuringPoll.push_back(station->GetUnitAddress());
        // The person presses Esc while the poll waits for the type.
        if ((record & 0xFF) == kRecordType) dlg.PostMessage(WM_COMMAND, IDCANCEL);
    };
    ui.OnDialog([&](plat::DialogDriver& d) {
        const size_t before = sim.Journal().size();
        Tick();
        EXPECT_FALSE(d.IsOpen());
        // The passive unit's status block, then the type from the active unit; no status or
        // value read after the close request.
        EXPECT_EQ(Reads(before), (std::vector<std::pair<int, int>>{{0x81, 141}, {1, 101}}));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(addressDuringPoll, (std::vector<int>{0x81, 0x01}));
    EXPECT_EQ(station->GetUnitAddress(), kAddress | 0x80) << "the address the dialog was built with";
    EXPECT_EQ(station->GetUnitPresence() & 0x3, 0x3);
}

TEST_F(OnlineDlgTest, TheTickTakesOnlyTheDialogsOwnTimerMessages) {
    using namespace app::online;
    CProbeModul* modul = AddModul(1101, 1);
    modul->Add<CBinChannel>();
    CMWStatusDlg2 dlg(nullptr, transfer.GetTransferBuffer(0), modul);
    dlg.SetHost(this);
    ui.OnDialog([&](plat::DialogDriver& d) {
        for (int i = 0; i < 3; ++i) {
            // The dialog's tick comes while a timer message of the main window waits.
            main.PostMessage(WM_TIMER, 3);
            dlg.SendMessage(WM_TIMER, app::kPollTickTimer);
            for (int round = 0; round < 3; ++round) plat::DispatchPending();
        }
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(main.timers, (std::vector<UINT_PTR>{3, 3, 3}));
    EXPECT_EQ(modul->GetState(), kStateOk) << "the polls ran all the same";
}

// The trace lines the dialogs write, as (level, text).
class DialogTrace : public plat::ITraceSink {
public:
    using Line = std::pair<unsigned, std::string>;
    void Write(unsigned level, const CString& message) override { lines.emplace_back(level, message.Str()); }
    std::vector<Line> lines;

private:
    plat::ScopedInstall<plat::ITraceSink> m_install{plat::g_traceSink, this};
};

// Each dialog writes its own lines, with its class name and at its level, in every situation
// of its life: a poll, a wrong device, the type and status the main window keeps, a read that
// meets another one, a station that stops answering, Done and Esc. Only the dialogs' lines are
// compared: the main window and the transport trace their own.
TEST_F(OnlineDlgTest, EveryDialogTraceLineHasItsTextAndLevel) {
    using Line = DialogTrace::Line;
    const Line mwStart{7, "--> CMessWertDlg::OnTimer: Start\r\n"};
    const Line mwEnd{7, "<-- CMessWertDlg::OnTimer: Ende\r\n"};
    const Line mwType{7, "CMessWertDlg::OnTimer: ReadTyp\r\n"};
    const Line mwStatus{7, "CMessWertDlg::OnTimer: ReadStatus\r\n"};
    const Line mwOk{7, "CMessWertDlg::OnOK\r\n"};
    const Line stEnd{7, "<-- CMWStatusDlg2::OnTimer: Ende\r\n"};
    enum class Close { Done, Esc, Lost };
    struct Case {
        const char* name;
        bool statusDlg;
        WORD typ;  // the simulator has a 1101 in slot 1 and a 3101 in slot 3
        bool frame;
        bool onlineFrame;
        bool busy;  // the station's channel held by the main window's read
        Close close;
        std::vector<Line> expected;
    };
    const std::vector<Case> cases = {
        {"measured value: a poll, then Done", false, 3101, false, false, false, Close::Done,
         {{5, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"}, mwStart, mwType, mwStatus, mwEnd, mwOk}},
        {"measured value: wrong device", false, 3102, false, false, false, Close::Done,
         {{5, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"}, mwStart, mwType, mwEnd, mwOk}},
        {"measured value: type and status from the main window", false, 3101, true, true, false, Close::Done,
         {{5, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          mwStart,
          {7, "CMessWertDlg::OnTimer: ReadTyp Reading from Internal Register 31\r\n"},
          mwType,
          {7, "CMessWertDlg::OnTimer: ReadStatus Reading from Internal Register Hi80, Lo5\r\n"},
          mwStatus,
          mwEnd,
          mwOk}},
        {"measured value: read meets another read", false, 3101, true, false, true, Close::Done,
         {{5, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          mwStart,
          {7, "CMessWertDlg::OnTimer: ReadTyp met another read, not counted\r\n"},
          mwEnd,
          mwOk}},
        {"measured value: Esc", false, 3101, false, false, false, Close::Esc,
         {{5, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          mwStart,
          mwType,
          mwStatus,
          mwEnd,
          {7, "CMessWertDlg::OnCancel\r\n"},
          {7, "--> CMessWertDlg::OnCancel: Killtimer = 10\r\n"}}},
        {"measured value: station lost", false, 3101, false, false, false, Close::Lost, {}},
        {"status: a poll, then Done", true, 1101, false, false, false, Close::Done,
         {{7, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"}, stEnd}},
        {"status: wrong device", true, 1102, false, false, false, Close::Done,
         {{7, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          {6, "CMWStatusDlg2::OnTimer    Falscher Typ: Soll 12: Ist 11 \r\n"},
          stEnd}},
        {"status: read meets another read", true, 1101, true, false, true, Close::Done,
         {{7, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          {7, "CMWStatusDlg2::OnTimer: ReadTyp met another read, not counted\r\n"},
          stEnd}},
        {"status: Esc", true, 1101, false, false, false, Close::Esc,
         {{7, "Timer-Message gefunden Event: Anzahl: 0 wParam = 10 lParam = 0\r\n"},
          stEnd,
          {7, "--> CMWStatusDlg2::OnCancel: Start\r\n"},
          {7, "--> CMWStatusDlg2::OnCancel: Killtimer = 10\r\n"}}},
        {"status: station lost", true, 1101, false, false, false, Close::Lost, {}},
    };
    SimDpv1 dpv1(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standalone = !c.frame;
        onlineFrame = c.onlineFrame;
        transfer.SetDpv1Transfer(c.frame ? &dpv1 : nullptr);
        station->SetUploadBusy(c.busy);
        const int slot = c.statusDlg ? 1 : 3;
        CProbeModul* modul = AddModul(c.typ, slot);
        std::unique_ptr<COnlinePollDlg> dlg;
        if (c.statusDlg) {
            modul->Add<CBinChannel>()->SetLfdOn(1);
            dlg = std::make_unique<CMWStatusDlg2>(nullptr, transfer.GetTransferBuffer(0), modul);
        } else {
            auto* channel = AddScaled<CTransmitterChannel>(*modul);
            modul->SetTypeIds(0x3131);
            modul->SetStatusWord1(0x8005);
            dlg = std::make_unique<CMessWertDlg>(nullptr, transfer.GetTransferBuffer(0), modul, channel);
        }
        dlg->SetHost(this);
        std::vector<Line> expected = c.expected;
        if (c.close == Close::Lost) {
            // Every poll fails; the eighth closes the dialog with the error box, and the close
            // of the poll that found it is the dialog's own.
            for (int i = 0; i < 8; ++i) {
                if (c.statusDlg) {
                    expected.push_back(stEnd);
                } else {
                    expected.insert(expected.end(), {mwStart, mwEnd});
                }
            }
            if (!c.statusDlg) expected.push_back(mwOk);
        }
        int boxes = 0;
        DialogTrace trace;
        ui.OnDialog([&](plat::DialogDriver& d) {
            if (c.close == Close::Lost) {
                sim.InjectFault({stationsim::Fault::Silence, 1000});
                for (int i = 0; i < 12 && d.IsOpen(); ++i) Tick(app::kPollTickFrameMs);
                EXPECT_FALSE(d.IsOpen());
                return;
            }
            // A second tick waits when the first one comes: the tick takes it out of the queue.
            dlg->PostMessage(WM_TIMER, app::kPollTickTimer);
            dlg->SendMessage(WM_TIMER, app::kPollTickTimer);
            for (int round = 0; round < 4; ++round) plat::DispatchPending();
            if (c.close == Close::Esc) {
                dlg->SendMessage(WM_COMMAND, IDCANCEL);  // what Esc sends
            } else {
                d.Click(IDOK);
            }
        });
        if (c.close == Close::Lost) {
            ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
                ++boxes;
                EXPECT_EQ(box.Text(), "Communication Error while reading data! The communication was interrupted! Check the connection!\n Display of signals + status' will be terminated!");
                box.Press(IDOK);
            });
        }
        EXPECT_EQ(dlg->DoModal(), c.close == Close::Esc ? IDCANCEL : IDOK);
        EXPECT_EQ(boxes, c.close == Close::Lost ? 1 : 0);
        std::vector<Line> written;
        for (const Line& line : trace.lines) {
            // The module's, the main window's and the transport's own lines.
            const auto from = [&](const char* prefix) { return line.second.find(prefix) != std::string::npos; };
            if (from("CModul ") || from("CMainFrame") || from("CQelRemoteDTMApp") || from("CMyComm")) continue;
            written.push_back(line);
        }
        EXPECT_EQ(written, expected);
        sim.ClearFaults();
        dlg.reset();
        station->DeleteAt(station->GetTailPosition());
    }
}

// Between its reads a poll lets the waiting messages run (a close request, the frame's calls).
// The station stays in use for the whole poll, from its first read to its end: a frame's end of
// the DTM that comes meanwhile waits for the poll instead of closing the dialog inside it.
TEST_F(OnlineDlgTest, ThePollKeepsTheStationInUseBetweenItsReads) {
    using namespace app::online;
    CProbeModul* binary = AddModul(1101, 1);
    binary->Add<CBinChannel>();
    CProbeModul* analog = AddModul(3101, 3);
    auto* channel = AddScaled<CTransmitterChannel>(*analog);
    const struct {
        const char* name;
        std::function<std::unique_ptr<COnlinePollDlg>()> make;
    } dialogs[] = {
        {"status", [&] { return std::make_unique<CMWStatusDlg2>(nullptr, transfer.GetTransferBuffer(0), binary); }},
        {"measured value",
         [&] { return std::make_unique<CMessWertDlg>(nullptr, transfer.GetTransferBuffer(0), analog, channel); }},
    };
    for (const auto& shown : dialogs) {
        SCOPED_TRACE(shown.name);
        std::unique_ptr<COnlinePollDlg> dlg = shown.make();
        dlg->SetHost(this);
        std::vector<bool> inUse;
        main.probe = [&] { inUse.push_back(model::StationsInUse::Any()); };
        // Something waits to run when the type read ends.
        main.beforeRead = [&](WPARAM record) {
            if ((record & 0xFF) == kRecordType) main.PostMessage(MainWnd::kProbe);
        };
        ui.OnDialog([&](plat::DialogDriver& d) {
            Tick();
            EXPECT_EQ(inUse, std::vector<bool>{true}) << "it ran inside the poll";
            EXPECT_FALSE(model::StationsInUse::Any()) << "the poll is over";
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        main.beforeRead = nullptr;
        main.probe = nullptr;
    }
}

}  // namespace
