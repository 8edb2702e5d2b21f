// Stores and commands over a line that fails at one step: the firmware check, the announcement
// or the prepare command, a data section, the end of the download, or the user's Cancel. Whatever
// did not reach the device is told, once, never shown as done: the dialog stays open for another
// try, the configuration stays marked changed, and a comm unit is never restarted over a download
// that did not arrive whole.

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <ostream>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "commUnit/CommUnitDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "online/ComDialogs.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/Wnd.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/MainMenus.h"

// The file's own names, kept apart from those of the tests it is compiled with.
namespace flowtest::failingline {
namespace {

constexpr const char* kStoreQuestion = "The parameters of the module have been changed!";
constexpr const char* kCancelled = "Data transfer has been cancled.";
constexpr const char* kNewTag = "AFTER-STORE";
constexpr uint16_t kColdStart = 18;
constexpr uint16_t kEndOfDownload = 0x00F1;
constexpr uint16_t kResetAlarm = 0x0005;
constexpr uint16_t kSwitchOver = 0x00F5;
constexpr uint16_t kRestart = 0x00F9;

// Where the line fails: the requests for record (slot, index) of the unit (-1: any) go
// unanswered from the one after the first `after` on, `requests` of them (0: all). slot -1: the
// line holds.
struct LineFault {
    int slot = -1;
    int index = 0;
    int after = 0;
    int unit = -1;
    int requests = 0;
};

constexpr LineFault kLineHolds{};
constexpr LineFault kFirmwareCheck{141, 0};
// The prepare command, and the cold start after the announcement and the prepare command.
constexpr LineFault kPrepare{0, 49};
// The announcement alone, the first command of record (0, 49): every attempt of its write, twice
// the machine's "COM Retry" of 2; the prepare command after it would be answered.
constexpr LineFault kAnnounce{0, 49, 0, -1, 2 * 2};
constexpr LineFault kColdStartCommand{0, 49, 2};
// The busy wait after a comm unit's sections (its error record).
constexpr LineFault kBusyWait{0, 48};
// The command record of a firmware-6 station: the end of the download, the command words.
constexpr LineFault kCommandRecord{151, 1};

class FailingLineFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    void TearDown() override {
        LineBack();
        ProgramFlow::TearDown();
    }

    // The station at the address linked and loaded, the module-data window on it; the windows
    // seen so far forgotten.
    CModulList* Linked(int address) {
        CModulList* station = LinkAndLoad(address);
        if (station == nullptr) return nullptr;
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        ui.boxes.clear();
        ui.unexpected.clear();
        sim.ClearJournal();
        // The error boxes are confirmed as a user does.
        ui.OnBox("", [](plat::MessageBoxDriver& box) { box.Press(box.DefaultButton()); }, true);
        return station;
    }

    void FailAt(const LineFault& fault) {
        if (fault.slot < 0) return;
        const stationsim::FaultSpec silence{stationsim::Fault::Silence, fault.requests > 0 ? fault.requests : 1000000,
                                            fault.unit, fault.slot, fault.index};
        if (fault.after == 0) {
            sim.InjectFault(silence);
            return;
        }
        m_seen = 0;
        m_armed = true;
        sim.SetObserver([this, fault, silence](const stationsim::Exchange& e) {
            const stationsim::Bytes& r = e.request;
            if (!m_armed || r.size() < 12 || (r[1] != 20 && r[1] != 21)) return;
            if (r[6] != fault.slot || r[7] != fault.index || (fault.unit >= 0 && r[0] != fault.unit)) return;
            if (++m_seen == fault.after) sim.InjectFault(silence);
        });
    }
    void LineBack() {
        m_armed = false;
        sim.SetObserver({});
        sim.ClearFaults();
    }

    // What the program told the user, its questions left out.
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        for (const std::string& text : ui.boxes) {
            if (text.rfind(kStoreQuestion, 0) == 0 || text == comm::texts::kRestartAfterDownload ||
                text == comm::texts::kSwitchOverAsk || text == comm::texts::kSingleModeRestart) {
                continue;
            }
            told.push_back(text);
        }
        return told;
    }
    // The command words the device took since the journal was cleared.
    std::vector<uint16_t> Words() const {
        std::vector<uint16_t> words;
        for (const stationsim::Command& c : sim.Commands()) words.push_back(c.word);
        return words;
    }
    bool Took(uint16_t word) const {
        const std::vector<uint16_t> words = Words();
        return std::find(words.begin(), words.end(), word) != words.end();
    }
    // The TAG the device holds in section 0 of the slot.
    std::string DeviceTag(uint8_t unit, int slot) const {
        const auto record = sim.GetRecord(unit, slot, 0);
        if (!record || record->size() < 34) return "<none>";
        std::string tag(record->begin() + 2, record->begin() + 34);
        return tag.substr(0, tag.find('\0'));
    }
    // The sections of the slot that hold the text.
    std::vector<int> SectionsHolding(uint8_t unit, int slot, const std::string& text) const {
        std::vector<int> found;
        for (int index = 0; index < 4; ++index) {
            const auto record = sim.GetRecord(unit, slot, index);
            if (record && std::search(record->begin(), record->end(), text.begin(), text.end()) != record->end()) {
                found.push_back(index);
            }
        }
        return found;
    }

    // What OK over the failing line showed, and whether OK again with the line back closed the dialog.
    struct StoreTries {
        bool openAfterFailure = false;
        std::vector<std::string> told;
        std::vector<uint16_t> words;
        bool openAfterRetry = true;
    };
    // Types the new TAG into the dialog's field and answers the store question Yes: once over the
    // failing line, then, where the dialog stayed, once more with the line back (a Cancel closes a
    // dialog still open). `readDevice` runs between the two, while the device holds what the
    // failed store left.
    StoreTries StoreTwice(plat::DialogDriver& d, int tagField, const std::function<void()>& readDevice) {
        StoreTries tries;
        d.SetText(tagField, kNewTag);
        ui.AnswerBox(kStoreQuestion, IDYES);
        d.Click(IDOK);
        tries.openAfterFailure = d.IsOpen();
        tries.told = Told();
        tries.words = Words();
        readDevice();
        if (!tries.openAfterFailure) return tries;
        LineBack();
        sim.ClearJournal();
        ui.AnswerBox(kStoreQuestion, IDYES);
        d.Click(IDOK);
        tries.openAfterRetry = d.IsOpen();
        if (tries.openAfterRetry) d.Click(IDCANCEL);
        return tries;
    }

    // The user cancels the progress dialog of that text; those before it run.
    void CancelProgress(const std::string& text) {
        ui.OnDialog("", [this, text](plat::DialogDriver& d) {
            if (d.Text(app::IDC_PROGRESS_TEXT).Str() == text) {
                d.Click(app::IDC_PROGRESS_CANCEL);
            } else {
                CancelProgress(text);
            }
        });
    }

private:
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_seen{0};
};

// A step of a store that fails, and what the user then sees.
struct StoreCase {
    const char* name;
    LineFault fault;
    std::vector<std::string> told;
    bool tagInDevice;  // section 0 went before the failure
};

std::string CaseName(const ::testing::TestParamInfo<StoreCase>& info) { return info.param.name; }
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// ---- a module's data dialog: OK and "Yes" to the store -------------------------------------

class ModulDialogStore : public FailingLineFlow, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ModulDialogStore, TellsKeepsTheDialogAndRestartsNothing) {
    constexpr int kSlot = 3;
    CModulList* station = Linked(1);
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetModulAtSlot(kSlot);
    ASSERT_NE(modul, nullptr);
    const std::string oldTag = DeviceTag(1, kSlot);
    ASSERT_NE(oldTag, kNewTag);
    FailAt(GetParam().fault);

    StoreTries tries;
    std::string tagAfterFailure;
    // Once the line comes back, OK offers the store again, and it goes through.
    ui.OnDialog("Module Data: Binary Input 8-channelQel-1108", [&](plat::DialogDriver& d) {
        tries = StoreTwice(d, dialogs::IDC_MD_TAG, [&] { tagAfterFailure = DeviceTag(1, kSlot); });
    });
    DoubleClickRow(modul);

    EXPECT_EQ(tries.told, GetParam().told);
    EXPECT_TRUE(tries.openAfterFailure) << "the dialog closed as after a store";
    EXPECT_TRUE(std::find(tries.words.begin(), tries.words.end(), kColdStart) == tries.words.end()) << ::testing::PrintToString(tries.words);
    EXPECT_EQ(tagAfterFailure, GetParam().tagInDevice ? kNewTag : oldTag);
    EXPECT_EQ(modul->GetTagNo(), kNewTag) << "the change stays in the program";
    EXPECT_TRUE(station->IsModified());
    EXPECT_FALSE(tries.openAfterRetry);
    EXPECT_EQ(DeviceTag(1, kSlot), kNewTag);
    EXPECT_TRUE(Took(kColdStart)) << ::testing::PrintToString(Words());
}

std::vector<StoreCase> ModulDialogCases() {
    using comm::texts::kDataStorageError;
    using comm::texts::kNoAnswer;
    std::vector<StoreCase> cases{{"FirmwareCheck", kFirmwareCheck, {kNoAnswer}, false},
                                 {"Announcement", kAnnounce, {kNoAnswer}, false},
                                 {"PrepareCommand", kPrepare, {kNoAnswer}, false}};
    static const char* const kSections[] = {"Section0", "Section1", "Section2", "Section3", "Section4",
                                            "Section5", "Section6", "Section7", "Section8"};
    for (int j = 0; j < 9; ++j) {
        // The section's write is quiet: the store alone says it failed, once.
        cases.push_back({kSections[j], LineFault{3, j}, {kDataStorageError}, j > 0});
    }
    cases.push_back({"BusyWait", kBusyWait, {kDataStorageError}, true});
    cases.push_back({"ColdStart", kColdStartCommand, {kNoAnswer}, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FailingAt, ModulDialogStore, ::testing::ValuesIn(ModulDialogCases()), CaseName);

// ---- the comm unit's dialog: OK and "Yes" to the store, without and with its redundant unit -

struct CommUnitCase {
    int address;  // 1: a single comm unit, 2: a redundant pair
    const char* name;
    LineFault fault;
    std::vector<std::string> told;
    int sectionsWritten;  // the comm unit's sections that went before the failure
    bool coldStarted;     // the comm unit took its cold start before the failure
};

void PrintTo(const CommUnitCase& c, std::ostream* os) { *os << c.name; }

class CommUnitDialogStore : public FailingLineFlow, public ::testing::WithParamInterface<CommUnitCase> {};

TEST_P(CommUnitDialogStore, TellsOnceAndSendsNoEndOfDownload) {
    const CommUnitCase& c = GetParam();
    CModulList* station = Linked(c.address);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->IsRedundantStation() != FALSE, c.address == 2);
    const uint8_t unit = uint8_t(c.address);
    ASSERT_TRUE(SectionsHolding(unit, 0, kNewTag).empty());
    FailAt(c.fault);

    StoreTries tries;
    std::vector<int> tagAfterFailure;
    ui.OnDialog("Comm Unit Qel-" + std::string(station->GetHead()->GetDevice().Str()), [&](plat::DialogDriver& d) {
        tries = StoreTwice(d, commUnit::IDC_CU_TAG, [&] { tagAfterFailure = SectionsHolding(unit, 0, kNewTag); });
    });
    // The comm unit's row in the project's list of units: its dialog opens with the focus on OK,
    // where OK offers the store.
    Select(nullptr);
    DoubleClickRow(station->GetHead());

    EXPECT_EQ(tries.told, c.told) << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(tries.openAfterFailure) << "the dialog closed as after a store";
    EXPECT_TRUE(std::find(tries.words.begin(), tries.words.end(), kEndOfDownload) == tries.words.end()) << ::testing::PrintToString(tries.words);
    EXPECT_EQ(std::find(tries.words.begin(), tries.words.end(), kColdStart) != tries.words.end(), c.coldStarted)
        << ::testing::PrintToString(tries.words);
    EXPECT_FALSE(tries.openAfterRetry);
    EXPECT_TRUE(Took(kEndOfDownload)) << ::testing::PrintToString(Words());
    // The TAG stands in sections 2 and 3 (a pair's section 3 carries its redundant unit's); those
    // written before the failure hold it.
    const std::vector<int> stored = SectionsHolding(unit, 0, kNewTag);
    EXPECT_EQ(stored, (c.address == 2 ? std::vector<int>{2} : std::vector<int>{2, 3}));
    std::vector<int> written;
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(written), [&](int s) { return s < c.sectionsWritten; });
    EXPECT_EQ(tagAfterFailure, written);
}

std::vector<CommUnitCase> CommUnitCases() {
    using comm::texts::kDataStorageError;
    using comm::texts::kNoAnswer;
    std::vector<CommUnitCase> cases;
    for (const int address : {1, 2}) {
        const bool pair = address == 2;
        auto add = [&](const char* single, const char* paired, LineFault fault, std::vector<std::string> told,
                       int written, bool cold) {
            cases.push_back({address, pair ? paired : single, fault, std::move(told), written, cold});
        };
        add("FirmwareCheck", "PairFirmwareCheck", kFirmwareCheck, {kNoAnswer}, 0, false);
        add("Announcement", "PairAnnouncement", kAnnounce, {kNoAnswer}, 0, false);
        add("PrepareCommand", "PairPrepareCommand", kPrepare, {kNoAnswer}, 0, false);
        // The comm unit's writes are quiet: the store alone says it failed, once. A pair's
        // section that one unit refuses goes to the other: here both are silent.
        add("Section0", "PairSection0", LineFault{0, 0}, {kDataStorageError}, 0, false);
        add("Section1", "PairSection1", LineFault{0, 1}, {kDataStorageError}, 1, false);
        add("Section2", "PairSection2", LineFault{0, 2}, {kDataStorageError}, 2, false);
        add("Section3", "PairSection3", LineFault{0, 3}, {kDataStorageError}, 3, false);
        add("BusyWait", "PairBusyWait", kBusyWait, {kDataStorageError}, 4, false);
        add("ColdStart", "PairColdStart", kColdStartCommand, {kNoAnswer}, 4, false);
        add("EndOfDownload", "PairEndOfDownload", kCommandRecord, {kNoAnswer}, 4, true);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FailingAt, CommUnitDialogStore, ::testing::ValuesIn(CommUnitCases()),
                         [](const ::testing::TestParamInfo<CommUnitCase>& info) { return std::string(info.param.name); });

// ---- Cancel after a failed store in either dialog ------------------------------------------

// The user gives up after the failure: Cancel closes the dialog, the change stays in the station
// (Cancel undoes nothing taken over) and marks it unsaved, and nothing more goes to the device.
TEST_F(FailingLineFlow, CancelAfterAFailedStoreKeepsTheChangeUnsavedAndSendsNothing) {
    const struct {
        const char* what;
        int address;
        std::function<CModul*(CModulList*)> modul;
        std::string caption;
        int tagId;
        std::function<void(CModul*)> open;
    } cases[] = {
        {"module", 1, [](CModulList* s) { return s->GetModulAtSlot(3); }, "Module Data: Binary Input 8-channelQel-1108",
         dialogs::IDC_MD_TAG, [this](CModul* m) { DoubleClickRow(m); }},
        {"comm unit", 2, [](CModulList* s) { return s->GetHead(); }, "Comm Unit Qel-8105", commUnit::IDC_CU_TAG,
         [this](CModul* m) {
             Select(nullptr);
             DoubleClickRow(m);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList* station = Linked(c.address);
        ASSERT_NE(station, nullptr);
        CModul* modul = c.modul(station);
        ASSERT_NE(modul, nullptr);
        FailAt(kPrepare);
        bool closed = false;
        size_t requestsAtCancel = 0;
        ui.OnDialog(c.caption, [&](plat::DialogDriver& d) {
            d.SetText(c.tagId, kNewTag);
            ui.AnswerBox(kStoreQuestion, IDYES);
            d.Click(IDOK);
            ASSERT_TRUE(d.IsOpen());
            ASSERT_TRUE(SimulatorIdle(5000));
            requestsAtCancel = sim.RequestCount();
            d.Click(IDCANCEL);
            closed = !d.IsOpen();
        });
        c.open(modul);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Told(), (std::vector<std::string>{comm::texts::kNoAnswer}));
        EXPECT_EQ(modul->GetTagNo(), kNewTag);
        EXPECT_TRUE(station->IsModified());
        ASSERT_TRUE(SimulatorIdle(5000));
        LineBack();
        // Only the status poll reads on; nothing is written.
        const std::vector<stationsim::Exchange> journal = sim.Journal();
        for (size_t i = requestsAtCancel; i < journal.size(); ++i) {
            EXPECT_NE(journal[i].request[1], 21) << "a write after Cancel";
        }
        EXPECT_TRUE(Words().empty()) << ::testing::PrintToString(Words());
        EndProgram();
        ui.boxes.clear();
    }
}

// ---- Store all -------------------------------------------------------------------------------

enum class UserCancels { No, Store, Clearing };

struct StoreAllCase {
    StoreCase store;
    UserCancels cancel;
};

void PrintTo(const StoreAllCase& c, std::ostream* os) { *os << c.store.name; }

class StoreAllOverAFailingLine : public FailingLineFlow, public ::testing::WithParamInterface<StoreAllCase> {};

TEST_P(StoreAllOverAFailingLine, TellsKeepsTheConfigurationChangedAndRestartsNothing) {
    const StoreAllCase& c = GetParam();
    CModulList* station = Linked(1);
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetModulAtSlot(1);
    ASSERT_NE(modul, nullptr);
    modul->SetTagNo(kNewTag);
    station->SetConfigChanged();
    const std::string oldTag = DeviceTag(1, 1);
    FailAt(c.store.fault);
    if (c.cancel != UserCancels::No) {
        CancelProgress(c.cancel == UserCancels::Store ? comm::texts::kStoreInCommUnit : comm::texts::kClearUnused);
    }
    Select(station->GetHead());
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    Command(comm::ID_STORE_ALL);
    ASSERT_TRUE(SimulatorIdle(5000));

    EXPECT_EQ(Told(), c.store.told);
    EXPECT_TRUE(station->IsConfigChanged()) << "the configuration counts as stored";
    EXPECT_FALSE(Took(kColdStart)) << ::testing::PrintToString(Words());
    EXPECT_FALSE(Took(kEndOfDownload)) << ::testing::PrintToString(Words());
    EXPECT_EQ(DeviceTag(1, 1), c.store.tagInDevice ? kNewTag : oldTag);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);

    // The line back, Store all goes through: the comm unit restarts and the flag is cleared.
    LineBack();
    sim.ClearJournal();
    ui.boxes.clear();
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    Command(comm::ID_STORE_ALL);
    ASSERT_TRUE(SimulatorIdle(5000));
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
    EXPECT_FALSE(station->IsConfigChanged());
    EXPECT_TRUE(Took(kColdStart)) << ::testing::PrintToString(Words());
    EXPECT_EQ(DeviceTag(1, 1), kNewTag);
}

std::vector<StoreAllCase> StoreAllCases() {
    using comm::texts::kDataStorageError;
    using comm::texts::kNoAnswer;
    return {
        {{"FirmwareCheck", kFirmwareCheck, {kNoAnswer}, false}, UserCancels::No},
        {{"Announcement", kAnnounce, {kNoAnswer}, false}, UserCancels::No},
        {{"PrepareCommand", kPrepare, {kNoAnswer}, false}, UserCancels::No},
        // The failure is told once; the progress dialog the failure ends adds no "cancelled".
        {{"CommUnitSection", LineFault{0, 1}, {kDataStorageError}, false}, UserCancels::No},
        {{"ModuleSection", LineFault{1, 1}, {kDataStorageError}, true}, UserCancels::No},
        {{"EmptySlot", LineFault{5, 0}, {kDataStorageError}, true}, UserCancels::No},
        {{"ColdStart", kColdStartCommand, {kNoAnswer}, true}, UserCancels::No},
        {{"CancelOfTheStore", kLineHolds, {kCancelled}, false}, UserCancels::Store},
        {{"CancelOfTheClearing", kLineHolds, {}, true}, UserCancels::Clearing},
    };
}

INSTANTIATE_TEST_SUITE_P(FailingAt, StoreAllOverAFailingLine, ::testing::ValuesIn(StoreAllCases()),
                         [](const ::testing::TestParamInfo<StoreAllCase>& info) { return std::string(info.param.store.name); });

// ---- command words ---------------------------------------------------------------------------

struct CommandCase {
    const char* name;
    UINT command;
    int address;
    LineFault fault;
    std::vector<std::string> told;
    std::vector<uint16_t> words;  // what the device took
    // The command waits with the wait cursor and the mouse captured by the main window.
    bool waits = false;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandOverAFailingLine : public FailingLineFlow, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandOverAFailingLine, TellsWhatDidNotArrive) {
    const CommandCase& c = GetParam();
    CModulList* station = Linked(c.address);
    ASSERT_NE(station, nullptr);
    // The questions on the way are answered yes.
    ui.AnswerBox(comm::texts::kSwitchOverAsk, IDYES, true);
    ui.AnswerBox(comm::texts::kSingleModeRestart, IDOK, true);
    Select(station->GetHead());
    ASSERT_TRUE(Enabled(c.command));
    // What the wait cursor and the capture are while a command that did not arrive is told.
    const int cursorBefore = plat::WaitCursorCount();
    std::vector<std::pair<int, bool>> whileTold;
    ui.OnBox(
        comm::texts::kNoAnswer,
        [&](plat::MessageBoxDriver& box) {
            whileTold.emplace_back(plat::WaitCursorCount() - cursorBefore, ::GetCapture() == Frame()->m_hWnd);
            box.Press(IDOK);
        });
    FailAt(c.fault);
    Command(c.command);
    ASSERT_TRUE(SimulatorIdle(5000));
    EXPECT_EQ(Told(), c.told);
    EXPECT_EQ(Words(), c.words);
    if (!c.told.empty()) {
        EXPECT_EQ(whileTold, (std::vector<std::pair<int, bool>>{{c.waits ? 1 : 0, c.waits}}));
    }
    // Both are given back.
    EXPECT_EQ(plat::WaitCursorCount(), cursorBefore);
    EXPECT_EQ(::GetCapture(), nullptr);
}

std::vector<CommandCase> CommandCases() {
    using comm::texts::kNoAnswer;
    const LineFault secondary{151, 1, 0, 0x82};
    const LineFault primary{151, 1, 0, 0x02};
    return {
        {"ResetAlarm", comm::ID_RESET_ALARM, 1, kLineHolds, {}, {kResetAlarm}},
        {"ResetAlarmUnanswered", comm::ID_RESET_ALARM, 1, kCommandRecord, {kNoAnswer}, {}},
        {"ResetAlarmPair", comm::ID_RESET_ALARM, 2, kLineHolds, {}, {kResetAlarm, kResetAlarm}},
        {"ResetAlarmPairSecondaryUnanswered", comm::ID_RESET_ALARM, 2, secondary, {kNoAnswer}, {kResetAlarm}},
        {"ResetAlarmPairPrimaryUnanswered", comm::ID_RESET_ALARM, 2, primary, {kNoAnswer}, {kResetAlarm}},
        {"SwitchOver", comm::ID_SWITCH_OVER, 2, kLineHolds, {}, {kSwitchOver}},
        {"SwitchOverUnanswered", comm::ID_SWITCH_OVER, 2, kCommandRecord, {kNoAnswer}, {}},
        {"RestartPrimary", comm::ID_RESTART_PRIMARY, 2, kLineHolds, {}, {kRestart}, true},
        {"RestartPrimaryUnanswered", comm::ID_RESTART_PRIMARY, 2, kCommandRecord, {kNoAnswer}, {}, true},
    };
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandOverAFailingLine, ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The counter command toggles the counter's state only when its word arrived: a command the
// device did not take is told and leaves the counter's state (and the next word) as before.
TEST_F(FailingLineFlow, ACounterCommandThatDidNotArriveLeavesTheCounterAsItWas) {
    // The demonstration plant's counter (slot 3), in counting mode 2, alone in a station at 5.
    stationsim::StationSpec layout;
    layout.address = 5;
    for (const stationsim::StationSpec& plant : stationsim::Simulator::DemoPlant(1)) {
        for (stationsim::ModuleSpec m : plant.modules) {
            if (plant.address != 1 || m.slot != 3) continue;
            m.slot = 1;
            m.data.at(2).at(3) = 2;
            layout.modules = {m};
        }
    }
    ASSERT_EQ(layout.modules.size(), 1u);
    ASSERT_EQ(layout.modules[0].typeCode / 100, 11);
    ASSERT_TRUE(sim.AddStation(layout));
    CModulList* station = Linked(5);
    ASSERT_NE(station, nullptr);
    CModul* counter = station->GetModulAtSlot(1);
    ASSERT_NE(counter, nullptr);
    Select(counter);
    ASSERT_TRUE(Enabled(comm::ID_COUNTER_COMMAND));
    const int before = counter->GetCounterCommand();
    const auto word = [&](int state) { return uint16_t(0x0100 + (state != 0 ? 0x07 : 0x08)); };

    const struct {
        const char* what;
        LineFault fault;
        std::vector<std::string> told;
        int state;  // the counter's state afterwards
        std::vector<uint16_t> words;
    } steps[] = {
        {"started", kLineHolds, {}, before == 0 ? 1 : 0, {word(before == 0 ? 1 : 0)}},
        {"unanswered", kCommandRecord, {comm::texts::kNoAnswer}, before == 0 ? 1 : 0, {}},
        {"stopped", kLineHolds, {}, before, {word(before)}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ui.boxes.clear();
        sim.ClearJournal();
        FailAt(step.fault);
        Command(comm::ID_COUNTER_COMMAND);
        ASSERT_TRUE(SimulatorIdle(5000));
        LineBack();
        EXPECT_EQ(Told(), step.told);
        EXPECT_EQ(counter->GetCounterCommand(), step.state);
        EXPECT_EQ(Words(), step.words);
    }
}

}  // namespace
}  // namespace flowtest::failingline
