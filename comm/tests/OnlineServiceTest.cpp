// The service commands: their enabling rules as a table, and what the simulator receives.
#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"
#include "model/AnalogChannel.h"

namespace onlinetest {
namespace {

using stationsim::StationSpec;

// ---- enabling ----------------------------------------------------------------------------------

class EnablingTest : public OnlineFixture {};

TEST_F(EnablingTest, RulesOfTheServiceCommands) {
    CModulList* plain = AddProjectStation(3);
    CRecordModul* temp = AddModul(plain, 1, 5101);
    CRecordModul* counter = AddModul(plain, 2, 1103);
    CModulList* pair = AddProjectStation(7);
    pair->GetCommUnit()->SetRedundant(1);
    pair->SetUnitPresence(0x8003);
    CModulList* failed = AddProjectStation(9);
    failed->SetOnlineState(CModulList::kStatusReadFailed);

    using comm::CommandState;
    auto sa = [&](CModulList* st, CModul* sel = nullptr) {
        CommandState s;
        s.station = st;
        s.selected = sel;
        s.shown = sel;
        return s;
    };
    auto with = [](CommandState s, auto change) {
        change(s);
        return s;
    };
    auto frame = [&](CModulList* st, DWORD app) {
        CommandState s;
        s.standalone = FALSE;
        s.station = st;
        s.fdtApplication = app;
        return s;
    };
    const auto portBusy = [](CommandState& s) { s.portFree = FALSE; };
    const auto monitor = [](CommandState& s) { s.accessLevel = 0; };
    const auto specialist = [](CommandState& s) { s.accessLevel = 2; };
    const auto observing = [](CommandState& s) { s.observation = TRUE; };
    pair->SetUnitPresence(0x8001);
    const CommandState pairPrimaryOnly = sa(pair);
    struct Case {
        const char* name;
        UINT id;
        CommandState state;
        BOOL enabled;
    };
    const std::vector<Case> cases = {
        {"reset alarm stand-alone", comm::ID_RESET_ALARM, sa(plain), TRUE},
        {"reset alarm port busy", comm::ID_RESET_ALARM, with(sa(plain), portBusy), FALSE},
        {"reset alarm monitor", comm::ID_RESET_ALARM, with(sa(plain), monitor), FALSE},
        {"reset alarm failed station", comm::ID_RESET_ALARM, sa(failed), FALSE},
        {"reset alarm in a frame", comm::ID_RESET_ALARM, frame(plain, 0), TRUE},
        {"reset alarm all", comm::ID_RESET_ALARM_ALL, sa(plain), FALSE},
        {"unfreeze all", comm::ID_UNFREEZE_ALL, sa(plain), TRUE},
        {"unfreeze all in a frame", comm::ID_UNFREEZE_ALL, frame(plain, 0xAC), FALSE},
        {"unfreeze selected without firmware", comm::ID_UNFREEZE_SELECTED, sa(plain, temp), FALSE},
        {"switch-over of a single station", comm::ID_SWITCH_OVER, sa(plain), FALSE},
        {"switch-over with one unit present", comm::ID_SWITCH_OVER, pairPrimaryOnly, FALSE},
        {"switch-over in an online application", comm::ID_SWITCH_OVER, frame(pair, 0x20), TRUE},
        {"switch-over all", comm::ID_SWITCH_OVER_ALL, frame(pair, 0x20), FALSE},
        {"restart comm unit stand-alone", comm::ID_RESTART_COMM_UNIT, sa(plain), FALSE},
        {"restart comm unit online", comm::ID_RESTART_COMM_UNIT, frame(plain, 0x80), TRUE},
        {"restart primary", comm::ID_RESTART_PRIMARY, sa(pair), TRUE},
        {"restart secondary without it", comm::ID_RESTART_SECONDARY, pairPrimaryOnly, FALSE},
        {"restart primary observing", comm::ID_RESTART_PRIMARY, with(sa(pair), observing), FALSE},
        {"calibrate a 5101", comm::ID_CALIBRATE, sa(plain, temp), TRUE},
        {"calibrate as specialist", comm::ID_CALIBRATE, with(sa(plain, temp), specialist), FALSE},
        {"calibrate nothing selected", comm::ID_CALIBRATE, sa(plain), FALSE},
        {"counter without a counting mode", comm::ID_COUNTER_COMMAND, sa(plain, counter), FALSE},
        {"signal/status of a module", comm::ID_SIGNAL_STATUS, sa(plain, temp), TRUE},
        {"signal/status nothing selected", comm::ID_SIGNAL_STATUS, sa(plain), FALSE},
        {"signal/status in a frame's configuration", comm::ID_SIGNAL_STATUS, with(frame(plain, 0x01), [&](CommandState& s) { s.selected = s.shown = temp; }), FALSE},
        {"link instrument", comm::ID_LINK_INSTRUMENT, sa(nullptr), TRUE},
        {"link instrument in a frame", comm::ID_LINK_INSTRUMENT, frame(nullptr, 0), FALSE},
        {"load all", comm::ID_LOAD_ALL, sa(plain), TRUE},
        {"load all of a failed station", comm::ID_LOAD_ALL, sa(failed), FALSE},
        {"store all as monitor", comm::ID_STORE_ALL, with(sa(plain), monitor), FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(comm::IsCommandEnabled(c.id, c.state), c.enabled) << c.name;

    // Unfreezing one module wants comm-unit firmware 1.42 or later.
    plain->GetHead()->SetFirmwareVersion("01.42");
    EXPECT_TRUE(comm::IsCommandEnabled(comm::ID_UNFREEZE_SELECTED, sa(plain, temp)));
    plain->GetHead()->SetFirmwareVersion("01.41");
    EXPECT_FALSE(comm::IsCommandEnabled(comm::ID_UNFREEZE_SELECTED, sa(plain, temp)));
}

// ---- commands on the simulator --------------------------------------------------------------------

class ServiceTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        StationSpec pair;
        pair.address = 7;
        pair.redundant = true;
        pair.modules = {{1, 5101, 4, 1}, {2, 5102, 4, 1}, {3, 1103, 4, 1}};
        ASSERT_TRUE(sim.AddStation(pair));
        station = AddProjectStation(7);
        station->GetCommUnit()->SetRedundant(1);
        station->SetUnitPresence(0x8003);
        rtd = AddModul(station, 1, 5101);
        thermo = AddModul(station, 2, 5102);
        counter = AddModul(station, 3, 1103);
    }
    void Select(CModul* modul) {
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) station->GetNext(pos)->SetSelected(FALSE);
        modul->SetSelected(TRUE);
    }
    // A status block 141 of a unit that is active or not and in data exchange or not.
    void PutStatus(int unit, bool active, bool dataExchange) {
        Bytes b(16, 0);
        b[0] = active ? 0x80 : 0;
        b[4] = dataExchange ? 1 : 0;
        b[7] = dataExchange ? 0x08 : 0;
        ASSERT_TRUE(sim.PutRecord(uint8_t(unit), 141, 0, b));
    }
    // A redundant pair at 9, the active station, whose restarted unit is back in data exchange
    // only after 50 reads.
    void AddSlowPair() {
        StationSpec slow;
        slow.address = 9;
        slow.redundant = true;
        slow.restartReads = 50;
        ASSERT_TRUE(sim.AddStation(slow));
        CModulList* other = AddProjectStation(9);
        other->GetCommUnit()->SetRedundant(1);
        AddModul(other, 1, 1101);
    }
    CModulList* station = nullptr;
    CRecordModul* rtd = nullptr;
    CRecordModul* thermo = nullptr;
    CRecordModul* counter = nullptr;
};

// Reset alarm and the restart of the comm unit go to the unit the station runs on and, with both
// units present, to the other one: bit 7 of the address toggled, also when the station runs on
// its secondary unit.
TEST_F(ServiceTest, ResetAlarmAndRestartGoToBothUnitsOfAPresentPair) {
    struct Case {
        int unit;
        int presence;
        std::vector<int> units;
    };
    const Case cases[] = {{0x07, 0x8003, {0x07, 0x87}}, {0x87, 0x8003, {0x87, 0x07}}, {0x07, 0x8001, {0x07}}, {0x87, 0x8002, {0x87}}};
    for (const auto& [id, word] : {std::pair<UINT, int>{comm::ID_RESET_ALARM, 0x0005}, {comm::ID_RESTART_COMM_UNIT, 0x00F9}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(word) + " at unit " + std::to_string(c.unit));
            station->SetUnitAddress(c.unit);
            station->SetUnitPresence(c.presence);
            sim.ClearJournal();
            if (id == comm::ID_RESTART_COMM_UNIT) boxes.Answer(IDOK);
            online->OnCommand(id);
            std::vector<std::pair<int, int>> expected;
            for (int unit : c.units) expected.emplace_back(unit, word);
            EXPECT_EQ(CommandWords(), expected);
        }
    }
}

TEST_F(ServiceTest, SwitchOverAsksOnlyWhenOneUnitIsInDataExchange) {
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{7, 0x00F5}}));

    PutStatus(0x87, false, false);
    boxes.Answer(IDNO);
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(boxes.Last().text, comm::texts::kSwitchOverAsk);
    EXPECT_EQ(CommandWords().size(), 1u);
    boxes.Answer(IDYES);
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(CommandWords().size(), 2u);

    // No status block: no switch-over, the connection is blamed.
    sim.InjectFault({stationsim::Fault::Silence, 1000});
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_SWITCH_OVER);
    EXPECT_EQ(boxes.Last().text, "Communication Error.\nCheck connections.");
    EXPECT_EQ(*boxes.Last().caption, "! Attention !");
    EXPECT_EQ(CommandWords().size(), 2u);
}

TEST_F(ServiceTest, RestartOfTheSecondaryWaitsUntilItIsBackInDataExchange) {
    const uint64_t start = clock.TickMs();
    EXPECT_TRUE(online->Buskopplerneustarten(2));
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{0x87, 0x00F9}}));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_LT(clock.TickMs() - start, 5000u);
}

TEST_F(ServiceTest, RestartWarnsWhenTheUnitDoesNotComeBackWithinFiveSeconds) {
    AddSlowPair();
    boxes.Answer(IDOK);
    const uint64_t start = clock.TickMs();
    EXPECT_TRUE(online->Buskopplerneustarten(2));
    EXPECT_EQ(boxes.Last().text, comm::texts::kNotBackInDataExchange);
    EXPECT_GE(clock.TickMs() - start, 5000u);
}

// "Unfreeze all modules" sends the unfreeze command and, by the comm unit's firmware, the one of
// older firmware too: 1.41 its own code and a wait of two seconds, below 1.51 and between 2 and
// 2.11 code 6. A failed second command ends the run with the warning.
TEST_F(ServiceTest, UnfreezeAllAddsTheCommandOfOlderFirmware) {
    const struct {
        const char* firmware;
        std::vector<int> words;
        bool waits;
    } cases[] = {
        {"01.41", {0x0004, 0x00F8}, true}, {"01.40", {0x0004, 0x0006}, false}, {"01.50", {0x0004, 0x0006}, false},
        {"01.51", {0x0004}, false},        {"02.00", {0x0004}, false},         {"02.10", {0x0004, 0x0006}, false},
        {"02.11", {0x0004}, false},        {"06.10", {0x0004}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        station->GetHead()->SetFirmwareVersion(c.firmware);
        sim.ClearJournal();
        const uint64_t start = clock.TickMs();
        online->OnCommand(comm::ID_UNFREEZE_ALL);
        std::vector<int> words;
        for (const stationsim::Command& command : sim.Commands()) {
            EXPECT_EQ(command.unit, 7);
            EXPECT_EQ(command.index, 7);
            words.push_back(command.word);
        }
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(clock.TickMs() - start >= 2000, c.waits);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    station->GetHead()->SetFirmwareVersion("01.41");
    sim.InjectFault({stationsim::Fault::Silence, 1000});
    boxes.Answer(IDOK);
    const int cancels = window->cancels;
    online->OnCommand(comm::ID_UNFREEZE_ALL);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, comm::texts::kDataStorageError);
    EXPECT_EQ(window->cancels, cancels + 1);
}

// "Restart Comm Unit" asks first: Cancel sends nothing; OK sends the restart and waits two seconds.
TEST_F(ServiceTest, RestartCommUnitAsksThenRestartsAndWaits) {
    boxes.Answer(IDCANCEL);
    online->OnCommand(comm::ID_RESTART_COMM_UNIT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Comm Unit restarts after download.\n\nATTENTION: Output will be initialized.");
    EXPECT_TRUE(CommandWords().empty());
    boxes.Answer(IDOK);
    const uint64_t start = clock.TickMs();
    online->OnCommand(comm::ID_RESTART_COMM_UNIT);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{0x07, 0x00F9}, {0x87, 0x00F9}}));
    EXPECT_GE(clock.TickMs() - start, 2000u);
}

// The primary of a pair in data exchange is restarted at the station's own address and watched
// until it is back; a pair in single mode is asked first (Cancel sends nothing) and, restarted,
// waited for three seconds.
TEST_F(ServiceTest, RestartOfThePrimaryGoesToItsAddressAndAsksInSingleMode) {
    station->SetUnitPresence(0x8001);
    EXPECT_TRUE(online->Buskopplerneustarten(1));
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{0x07, 0x00F9}}));
    EXPECT_EQ(boxes.Count(), 0u) << "back in data exchange within five seconds";
    EXPECT_EQ(station->GetUnitPresence(), 0x8003) << "both units in data exchange are present";

    // The partner is not in data exchange: single mode.
    ASSERT_TRUE(sim.PutRecord(7, 142, 0, Bytes(16, 0)));
    sim.ClearJournal();
    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(online->Buskopplerneustarten(1));
    EXPECT_EQ(boxes.Last().text,
              "The Comm Unit is in Single-Mode at this time. If you restart it now, the output register are set to "
              "ZERO.\nDo you really want to restart now?");
    EXPECT_TRUE(CommandWords().empty());
    boxes.Answer(IDOK);
    const uint64_t start = clock.TickMs();
    EXPECT_TRUE(online->Buskopplerneustarten(1));
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{0x07, 0x00F9}}));
    EXPECT_GE(clock.TickMs() - start, 3000u);
}

// The restart of one unit shows the wait cursor with the mouse captured from before its command
// until it is over, and gives both back on every way out: back in data exchange, not back
// within five seconds, in single mode, and an unanswered restart command. A restart that ends
// before its command (a status that cannot be read, Cancel in single mode) takes neither.
TEST_F(ServiceTest, TheRestartOfAUnitWaitsWithTheMouseCapturedAndGivesBothBack) {
    window->waitCaptureMoment = [this] { return " after " + std::to_string(CommandWords().size()) + " commands"; };
    const std::vector<std::string> whole = {"begin after 0 commands", "end after 1 commands"};
    const struct {
        const char* name;
        std::function<void()> prepare;
        BOOL result;
        std::vector<std::string> waitCapture;
        const char* box;  // the box shown, if any
    } cases[] = {
        {"back in data exchange", [] {}, TRUE, whole, nullptr},
        {"not back within five seconds",
         [this] {
             AddSlowPair();
             boxes.Answer(IDOK);
         },
         TRUE, whole, comm::texts::kNotBackInDataExchange},
        {"single mode",
         [this] {
             ASSERT_TRUE(sim.PutRecord(7, 142, 0, Bytes(16, 0)));
             boxes.Answer(IDOK);
         },
         TRUE, whole, comm::texts::kSingleModeRestart},
        {"the restart command unanswered",
         [this] {
             for (int slot : {131, 151}) sim.InjectFault({stationsim::Fault::Silence, 1000, -1, slot});
             boxes.Answer(IDOK);
         },
         FALSE, {"begin after 0 commands", "end after 0 commands"},
         "Communication Error!\n COM-Port doesn't answer! Check the physical connection!"},
        {"the status unreadable", [this] { sim.InjectFault({stationsim::Fault::Silence, 1000, -1, 141}); }, FALSE, {},
         nullptr},
        {"cancelled in single mode",
         [this] {
             ASSERT_TRUE(sim.PutRecord(7, 142, 0, Bytes(16, 0)));
             boxes.Answer(IDCANCEL);
         },
         FALSE, {}, comm::texts::kSingleModeRestart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        Bytes inExchange(16, 0);
        inExchange[0] = 0x80;
        inExchange[4] = 1;
        inExchange[7] = 0x08;
        ASSERT_TRUE(sim.PutRecord(7, 141, 0, inExchange));
        ASSERT_TRUE(sim.PutRecord(7, 142, 0, inExchange));
        sim.ClearJournal();
        boxes.ClearRequests();
        window->waitCapture.clear();
        window->active = station;
        c.prepare();
        EXPECT_EQ(online->Buskopplerneustarten(1), c.result);
        EXPECT_EQ(window->waitCapture, c.waitCapture);
        if (c.box != nullptr) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.box);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

TEST_F(ServiceTest, CalibrationStepsFollowTheModuleKind) {
    Select(rtd);
    boxes.Answer(IDOK).Answer(IDOK);
    online->OnCommand(comm::ID_CALIBRATE);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{7, 0x0181}, {7, 0x0182}, {7, 0x0183}}));
    EXPECT_EQ(boxes.Requests()[0].text, comm::texts::kConnect100Ohm4Wire);

    sim.ClearJournal();
    boxes.ClearRequests();
    Select(thermo);
    boxes.Answer(IDOK).Answer(IDOK);
    const uint64_t start = clock.TickMs();
    online->OnCommand(comm::ID_CALIBRATE);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, comm::texts::kConnect100Ohm0mV);
    // The two voltages as timed messages that close themselves: 60 mV for the rest of five
    // seconds from the second step, then 120 mV for five seconds.
    ASSERT_EQ(window->timedMessages.size(), 2u);
    EXPECT_EQ(window->timedMessages[0].rfind("Calibration|Please switch to   60 mV   during the next 3 seconds.\n|", 0), 0u)
        << window->timedMessages[0];
    EXPECT_EQ(window->timedMessages[1], "Calibration|Please switch to   120 mV   during the next 3 seconds.|5000");
    EXPECT_GE(clock.TickMs() - start, 10000u);

    Select(counter);
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_CALIBRATE);
    EXPECT_EQ(boxes.Last().text, comm::texts::kUnderDevelopment);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{7, 0x0281}, {7, 0x0282}, {7, 0x0283}}));
}

TEST_F(ServiceTest, UnfreezeSelectedAddressesTheModulesOwnStationAndSlot) {
    Select(counter);
    online->OnCommand(comm::ID_UNFREEZE_SELECTED);
    ASSERT_EQ(sim.Commands().size(), 1u);
    EXPECT_EQ(sim.Commands()[0].unit, 7);
    EXPECT_EQ(sim.Commands()[0].index, 7);
    EXPECT_EQ(sim.Commands()[0].word, 0x0304);
}

TEST_F(ServiceTest, CounterCommandTogglesStartAndReset) {
    Select(counter);
    online->OnCommand(comm::ID_COUNTER_COMMAND);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{7, 0x0308}}));
}

// "Signal / Status" opens what the active view has selected: a channel with its index in its
// module, a module's row with channel 0, whatever module is marked selected; without either the
// marked module with channel 0. The command is enabled for the module it opens.
TEST_F(ServiceTest, SignalStatusGoesWithTheActiveViewsSelection) {
    rtd->SetChannels(0, 4);
    Select(counter);
    const struct Case {
        const char* what;
        CObject* object;
        CModul* opened;
        int channel;
    } cases[] = {
        {"a channel", rtd->GetChannel(2), rtd, 2},
        {"a module's row", rtd, rtd, 0},
        {"nothing", nullptr, counter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->selectedObject = c.object;
        window->signalStatus.clear();
        const comm::CommandState state = online->GetCommandState(0, 4, FALSE, TRUE);
        EXPECT_EQ(state.shown, c.opened);
        EXPECT_TRUE(comm::IsCommandEnabled(comm::ID_SIGNAL_STATUS, state));
        online->OnCommand(comm::ID_SIGNAL_STATUS);
        EXPECT_EQ(window->signalStatus, (std::vector<std::pair<CModul*, int>>{{c.opened, c.channel}}));
    }
}

TEST_F(ServiceTest, SignalStatusOfTheSecondaryProbesItOnce) {
    station->SetUnitPresence(0x8001);
    POSITION pos = nullptr;
    auto* second = static_cast<CModul0*>(station->AddModulCopy(station->GetCommUnit(), pos, FALSE));
    second->SetRedundant(0);
    second->SetIsRedundant(TRUE);
    EXPECT_EQ(online->OnMessage(comm::WM_MAIN_SIGNAL_STATUS, 0, reinterpret_cast<LPARAM>(second)), TRUE);
    EXPECT_EQ(station->GetUnitPresence(), 0x8003);
    ASSERT_EQ(window->signalStatus.size(), 1u);
    EXPECT_EQ(window->signalStatus[0].first, second);
}

}  // namespace
}  // namespace onlinetest
