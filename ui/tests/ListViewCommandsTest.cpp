// The list view's command table: its update rules over mode, access level and station, the
// configuration mode dialog behind "Additional Settings" and what it does to the Runswap marks,
// the commands it hands on, the help guard of the frame, disabled commands from either view,
// and pictures of both menus in stand-alone and frame operation.

#include "ui/ConfigModeDlg.h"
#include "platform/ui/TestDriver.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"
#include "ui/tests/CommandsTestSupport.h"

namespace cmdtest {
namespace {

// ---- the update rules as a table -------------------------------------------------------------

enum Expect { kOff,
              kOn,
              kKeep,
              kFrameDecides };

TEST_F(FrameCommandRules, ListViewTableOverModeAccessLevelAndStation) {
    struct Case {
        UINT id;
        Mode mode;
        int level;
        StationKind station;
        Expect expect;
    } cases[] = {
        // Printer setup, print and preview: stand-alone outside observation, or a frame that
        // documents or configures; always with a station.
        {57606, kStandalone, 0, kOffline, kOn},
        {57606, kStandalone, 4, kOnline, kOn},
        {57606, kObservation, 4, kOffline, kOff},
        {57606, kConfigure, 0, kOffline, kOn},
        {57606, kDocument, 0, kLocked, kOn},
        {57606, kParameterize, 4, kOffline, kOff},
        {57606, kDiagnose, 4, kOffline, kOff},
        {57606, kObserve, 4, kOffline, kOff},
        {57606, kStandalone, 4, kNoStation, kOff},
        {57607, kStandalone, 0, kModbus, kOn},
        {57607, kDocument, 0, kFw6, kOn},
        {57607, kObserve, 0, kFw5, kOff},
        {57608, kConfigure, 0, kOffline, kOn},
        {57609, kStandalone, 0, kFw5, kOn},
        {57609, kObservation, 0, kOffline, kOff},
        {57609, kConfigure, 4, kNoStation, kOff},
        // Help: stand-alone outside observation.
        {57666, kStandalone, 0, kNoStation, kOn},
        {57668, kStandalone, 4, kOnline, kOn},
        {57670, kStandalone, 0, kOffline, kOn},
        {57670, kObservation, 4, kOffline, kOff},
        {57670, kConfigure, 4, kOffline, kOff},
        {57666, kDocument, 4, kOffline, kOff},
        // Consistency check: stand-alone outside observation, a comm unit and a module.
        {32805, kStandalone, 0, kOffline, kOn},
        {32805, kStandalone, 4, kModbus, kOn},
        {32805, kObservation, 4, kOffline, kOff},
        {32805, kConfigure, 4, kOffline, kOff},
        {32805, kStandalone, 4, kNoStation, kOff},
        {32842, kStandalone, 0, kNoStation, kOn},
        {32842, kObservation, 0, kOffline, kOff},
        {32842, kConfigure, 4, kOffline, kOff},
        // Edit Module Data: not under a frame that observes or diagnoses.
        {32854, kStandalone, 0, kNoStation, kOn},
        {32854, kObservation, 0, kOffline, kOn},
        {32854, kConfigure, 0, kOffline, kOn},
        {32854, kParameterize, 0, kOffline, kOn},
        {32854, kDocument, 0, kOffline, kOn},
        {32854, kDiagnose, 4, kOffline, kOff},
        {32854, kObserve, 4, kOffline, kOff},
        // DP configuration string: the PROFIBUS bit stand-alone, not while documenting.
        {32859, kStandalone, 0, kOffline, kOn},
        {32859, kObserve, 0, kOnline, kOn},
        {32859, kDocument, 4, kOffline, kOff},
        {32859, kStandalone, 4, kNoStation, kOff},
        // Additional Settings: always.
        {32912, kStandalone, 0, kNoStation, kOn},
        {32912, kObservation, 0, kOnline, kOn},
        {32912, kObserve, 4, kLocked, kOn},
        {32912, kDocument, 4, kFw6, kOn},
        // Recalculation: under a frame, a module, data not locked.
        {32914, kStandalone, 4, kOffline, kOff},
        {32914, kConfigure, 0, kOffline, kOn},
        {32914, kDiagnose, 0, kOnline, kOn},
        {32914, kConfigure, 4, kLocked, kOff},
        {32914, kConfigure, 4, kNoStation, kOff},
        // Edit Comm Unit: a station (rows of list mode 0 below).
        {32809, kStandalone, 0, kOffline, kOn},
        {32809, kStandalone, 0, kNoStation, kOff},
        // Never, whatever the mode.
        {32841, kStandalone, 4, kOffline, kOff},
        // Empty handlers: the item keeps the state the menu gives it.
        {32790, kStandalone, 0, kOffline, kKeep},
        {32807, kObservation, 0, kNoStation, kKeep},
        {32819, kStandalone, 4, kOffline, kKeep},
        {32840, kConfigure, 4, kOffline, kKeep},
        {57665, kObserve, 0, kOnline, kKeep},
        // No rule of the view: the frame's routing decides (the view asks the frame's rule for
        // the printout commands, "&Change Power Supply" and the station text file).
        {32843, kStandalone, 4, kOffline, kFrameDecides},
        {32860, kConfigure, 4, kOffline, kFrameDecides},
        {32873, kDocument, 4, kOffline, kFrameDecides},
        {32846, kStandalone, 4, kOffline, kFrameDecides},
        {32847, kStandalone, 4, kOffline, kFrameDecides},
        {32865, kStandalone, 4, kOffline, kFrameDecides},
        {32915, kStandalone, 4, kOffline, kFrameDecides},
        {32916, kStandalone, 4, kOffline, kFrameDecides},
        {32928, kStandalone, 4, kOffline, kFrameDecides},
    };
    for (const Case& c : cases) {
        ui::CommandContext context = Context(c.mode, c.level, c.station);
        context.listMode = 1;
        const ui::CommandState state = ui::ListViewCommandState(c.id, context);
        const Expect got = !state.decided ? kFrameDecides : state.keep ? kKeep
                                                                       : (state.enabled ? kOn : kOff);
        EXPECT_EQ(got, c.expect) << c.id << " " << c.mode.name << " level " << c.level << " station " << c.station;
    }
}

TEST_F(FrameCommandRules, ListViewRulesCountModulesAndRows) {
    ui::CommandContext c;
    c.project = &project;
    c.station = Station(kOffline);
    // A comm unit only: nothing to print, nothing to check.
    while (c.station->GetCount() > 1) c.station->DeleteAt(c.station->GetTailPosition());
    EXPECT_TRUE(ui::ListViewCommandState(57606, c).enabled);
    EXPECT_TRUE(ui::ListViewCommandState(57607, c).enabled) << "the comm unit is printed";
    EXPECT_FALSE(ui::ListViewCommandState(32805, c).enabled);
    // "At least one module" counts the comm unit, for printing and for the recalculation alike.
    c.standalone = FALSE;
    c.fdtApplication = FDT_CONFIGURATION;
    EXPECT_TRUE(ui::ListViewCommandState(57607, c).enabled);
    EXPECT_TRUE(ui::ListViewCommandState(32914, c).enabled) << "the comm unit is a module";
    c.station->DeleteAll();
    EXPECT_FALSE(ui::ListViewCommandState(57607, c).enabled);
    EXPECT_FALSE(ui::ListViewCommandState(57609, c).enabled);
    EXPECT_FALSE(ui::ListViewCommandState(32914, c).enabled);
    c.standalone = TRUE;
    c.fdtApplication = 0;
    // A comm unit and one module; the printout's redundancy flag (its low byte) takes one off.
    c.station = Station(kOffline);
    c.station->DeleteAt(c.station->GetTailPosition());
    EXPECT_TRUE(ui::ListViewCommandState(32805, c).enabled);
    c.printRedundancy = 0x101;
    EXPECT_FALSE(ui::ListViewCommandState(32805, c).enabled) << "the redundancy flag's low byte";
    // Edit Comm Unit without an active station: rows selected in the comm unit list.
    c.station = nullptr;
    c.listMode = 0;
    EXPECT_FALSE(ui::ListViewCommandState(32809, c).enabled);
    c.selectedRows = 1;
    EXPECT_TRUE(ui::ListViewCommandState(32809, c).enabled);
    c.listMode = 1;
    EXPECT_FALSE(ui::ListViewCommandState(32809, c).enabled);
}

// ---- the commands --------------------------------------------------------------------------

constexpr UINT IDS_WITH_RUNSWAP = 61018;
constexpr UINT IDS_WITHOUT_RUNSWAP = 61019;
constexpr UINT IDS_RUNSWAP_OFF_COMMITS = 62282;

class ListViewCommandsTest : public FrameCommandsTest {
protected:
    // Under a frame with the application, as the DTM object starts it.
    void StartInFrame(int fdtApplication) {
        ASSERT_TRUE(StartAsFrameObject());
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        app->SetStartPending(FALSE);
        app->SetFdtApplication(fdtApplication);
        frame->ActivateFrame(SW_SHOWNORMAL);
    }
    // A parameterizing frame whose store is testFrame's, with an 8103 station.
    CModulList* StationInFrame(qz::testing::TestFrame& testFrame) {
        StartInFrame(0x02);
        EXPECT_EQ(testFrame.Result(), S_OK);
        app->SetFdtContext(testFrame.context);
        app->SetInstanceID(testFrame.Id().c_str());
        return AddStation(8103);
    }
    std::string ModeBox() const { return frame->m_wndToolBar.m_wndBox[CMainFrame::kApplicationModeBox].m_strText.Str(); }
    // The station's modules after the comm unit, in slot order.
    static std::vector<CModul*> Modules(CModulList* station) {
        std::vector<CModul*> out;
        POSITION pos = station->GetHeadPosition();
        station->GetNext(pos);
        while (pos != nullptr) out.push_back(station->GetNext(pos));
        return out;
    }
    int ListRows() const { return frame->GetListView()->GetListCtrl().GetItemCount(); }
};

// Two stations with Runswap marks: the first has a module inserted under Runswap and one marked
// for deletion, the second one marked for deletion.
TEST_F(ListViewCommandsTest, AdditionalSettingsCommitsTheMarksWhenRunswapGoesOff) {
    StartWith("");
    CModulList* second = MakeStation(*app->GetDocument()->GetStationList(), 8103);
    CModulList* first = AddStation(8103);
    ASSERT_NE(first, second);
    Modules(first)[0]->SetRunswapInsertBit(1, 0);
    CModul* deleted = Modules(first)[1];
    deleted->SetRunswapDeleteBit(1, 0);
    Modules(second)[0]->SetRunswapDeleteBit(1, 0);
    app->SetRunswapEnabled(TRUE);
    app->SetShowAnalogValues(FALSE);
    frame->UpdateModeDisplay();
    frame->UpdateViews(0);
    EXPECT_EQ(ModeBox(), Text(IDS_WITH_RUNSWAP));
    const int rowsBefore = ListRows();

    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Configuration Mode Settings");
        EXPECT_EQ(d.Checked(app::IDC_CONFIG_RUNSWAP), BST_CHECKED);
        EXPECT_EQ(d.Checked(app::IDC_CONFIG_ANALOG_VALUES), BST_UNCHECKED);
        EXPECT_TRUE(d.IsEnabled(app::IDC_CONFIG_RUNSWAP));
        EXPECT_FALSE(d.IsVisible(IDCANCEL)) << "only OK, the close box and Escape";
        EXPECT_FALSE(d.IsVisible(app::IDC_CONFIG_TYPES));
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(app::IDC_CONFIG_ANALOG_VALUES);
        d.Click(IDOK);
    });
    boxes.Answer(IDOK);
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, Text(IDS_RUNSWAP_OFF_COMMITS));
    EXPECT_EQ(boxes.Last().caption, "! Attention !");

    // Every station's marks are final: the marked modules are gone, the inserted one stays.
    EXPECT_FALSE(app->GetDocument()->GetStationList()->HasRunswapMarks());
    ASSERT_EQ(Modules(first).size(), 1u);
    EXPECT_EQ(Modules(first)[0]->GetRunswapStatus(), 0);
    EXPECT_EQ(Modules(second).size(), 1u);
    EXPECT_EQ(ListRows(), rowsBefore - 1) << "the list no longer shows the deleted module";
    EXPECT_FALSE(app->IsRunswapEnabled());
    EXPECT_TRUE(app->GetShowAnalogValues());
    EXPECT_EQ(ModeBox(), Text(IDS_WITHOUT_RUNSWAP));

    // Switched on again: no marks, no question; the mode display follows.
    boxes.ClearRequests();
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Checked(app::IDC_CONFIG_RUNSWAP), BST_UNCHECKED);
        EXPECT_EQ(d.Checked(app::IDC_CONFIG_ANALOG_VALUES), BST_CHECKED);
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(IDOK);
    });
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(app->IsRunswapEnabled());
    EXPECT_EQ(ModeBox(), Text(IDS_WITH_RUNSWAP));

    // Off again without marks in the project: the dialog closes at once.
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(IDOK);
        EXPECT_FALSE(d.IsOpen());
    });
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(app->IsRunswapEnabled());
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

TEST_F(ListViewCommandsTest, AdditionalSettingsCancelledChangesNothing) {
    StartWith("");
    CModulList* station = AddStation(8103);
    Modules(station)[1]->SetRunswapDeleteBit(1, 0);
    app->SetRunswapEnabled(TRUE);
    app->SetShowAnalogValues(TRUE);
    frame->UpdateModeDisplay();

    // 62282 answered Cancel keeps the dialog open with the box unchecked; the close box then
    // leaves without writing anything.
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([this](plat::DialogDriver& d) {
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(app::IDC_CONFIG_ANALOG_VALUES);
        boxes.Answer(IDCANCEL);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.Checked(app::IDC_CONFIG_RUNSWAP), BST_UNCHECKED);
        EXPECT_TRUE(d.Screenshot((qz::testing::TestOutputDir("ui") / "ConfigModeDlg.png").string()));
        d.Close();
    });
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(app->IsRunswapEnabled());
    EXPECT_TRUE(app->GetShowAnalogValues());
    EXPECT_TRUE(station->HasRunswapMarks());
    EXPECT_EQ(Modules(station).size(), 2u);
    EXPECT_EQ(ModeBox(), Text(IDS_WITH_RUNSWAP));
}

// Under a frame the marks become final in the store; a deletion the store refuses stops the
// commit, is shown, and Runswap stays on with the marks that are left.
TEST_F(ListViewCommandsTest, AStoreThatRefusesTheCommitKeepsRunswapOn) {
    qz::testing::TestFrame testFrame;
    CModulList* station = nullptr;
    ASSERT_NO_FATAL_FAILURE(station = StationInFrame(testFrame));
    CModul* marked = Modules(station)[1];
    marked->SetRunswapDeleteBit(1, 0);
    app->SetRunswapEnabled(TRUE);
    frame->UpdateModeDisplay();
    testFrame.store->SetCreateOnValueWrite(true);
    testFrame.store->Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);

    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(IDOK);
    });
    boxes.Answer(IDOK).Answer(IDOK);
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, Text(IDS_RUNSWAP_OFF_COMMITS));
    EXPECT_NE(boxes.Last().text.Find("at slot 2"), -1) << boxes.Last().text.Str();
    EXPECT_TRUE(app->IsRunswapEnabled());
    EXPECT_EQ(ModeBox(), Text(IDS_WITH_RUNSWAP));
    ASSERT_EQ(Modules(station).size(), 2u);
    EXPECT_EQ(Modules(station)[1], marked);
    EXPECT_TRUE(station->HasRunswapMarks());

    // The store lets go: the commit goes through and Runswap goes off.
    testFrame.store->ClearAnswers();
    boxes.ClearRequests();
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(app::IDC_CONFIG_RUNSWAP);
        d.Click(IDOK);
    });
    boxes.Answer(IDOK);
    frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(app->IsRunswapEnabled());
    EXPECT_EQ(Modules(station).size(), 1u);
    app->SetFdtContext(nullptr);
}

TEST_F(ListViewCommandsTest, UnderAFrameThatParameterizesOrObservesRunswapCannotBeChanged) {
    StartInFrame(0x02);
    struct Case {
        int fdtApplication;
        bool runswapBox;
    } cases[] = {{0x02, true}, {0x40, true}, {0x04, false}, {0x08, false}, {0x20, false}, {0x80, false}};
    plat::ScriptedUi ui(dlgtest::Fail());
    for (const Case& c : cases) {
        app->SetFdtApplication(c.fdtApplication);
        app->SetShowAnalogValues(FALSE);
        ui.OnDialog([&c](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsEnabled(app::IDC_CONFIG_RUNSWAP), c.runswapBox) << c.fdtApplication;
            EXPECT_TRUE(d.IsEnabled(app::IDC_CONFIG_ANALOG_VALUES));
            d.Click(app::IDC_CONFIG_ANALOG_VALUES);
            d.Click(IDOK);
        });
        frame->GetListView()->SendMessage(WM_COMMAND, 32912, 0);
        EXPECT_TRUE(app->GetShowAnalogValues()) << c.fdtApplication;
    }
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

// Under a frame that parameterizes, a new PROFIBUS ident goes into the frame's store at once.
TEST_F(ListViewCommandsTest, UnderAFrameTheProfibusIdentGoesIntoTheStore) {
    qz::testing::TestFrame testFrame;
    CModulList* station = nullptr;
    ASSERT_NO_FATAL_FAILURE(station = StationInFrame(testFrame));
    CModul0* unit = station->GetCommUnit();
    unit->GetBkParameter1()->SetBus(2);
    unit->ClearModified();
    const std::pair<UINT, const char*> cases[] = {{32883, "VT_I2 -32511"}, {32884, "VT_I2 1808"}};
    for (const auto& [command, stored] : cases) {
        ASSERT_TRUE(plat::QueryCommandState(frame, command).enabled) << command;
        frame->GetListView()->SendMessage(WM_COMMAND, command, 0);
        const auto value = testFrame.store->Value(testFrame.Id(), "B01PB-DP ID");
        ASSERT_TRUE(value.has_value()) << command;
        EXPECT_EQ(qz::testing::VariantText(*value), stored);
        EXPECT_TRUE(unit->IsModified()) << "the station's save sees the change too";
    }
    app->SetFdtContext(nullptr);
}

// The views' message boxes fill every placeholder, also with the number 0 (slot 0 is the comm
// unit's).
TEST(ViewMessages, EveryPlaceholderIsFilledAlsoWithZero) {
    plat::ScriptedMessageBoxes boxes{[](const std::string& m) { ADD_FAILURE() << m; }};
    const struct {
        UINT text;
        UINT arg1;
        UINT arg2;
        const char* shown;
    } cases[] = {
        {62050, 0, 0, "No device for engineering parameters at slot 0 found!"},
        {62051, 3, 0, "The devices at slot 3 don't agree (documentation device 0)!"},
        {62051, 0, 1101, "The devices at slot 0 don't agree (documentation device 1101)!"},
    };
    for (const auto& c : cases) {
        boxes.Answer(IDOK).Answer(IDOK);
        CMainFrame::ShowMessage(c.text, MB_OK, MB_ICONERROR, 0, c.arg1, c.arg2);
        EXPECT_EQ(boxes.Last().text, std::string(c.shown)) << "main window";
        CQelRemoteDTMView::ShowMessage(c.text, MB_OK, MB_ICONERROR, 0, c.arg1, c.arg2);
        EXPECT_EQ(boxes.Last().text, std::string(c.shown)) << "list view";
        EXPECT_EQ(boxes.Last().caption.value_or(""), "! Attention !");
    }
}

// "Insert module" opens the system configuration dialog as "&Edit station" does; "New p&roject"
// is the tree's.
TEST_F(ListViewCommandsTest, InsertModuleAndNewProjectAreHandedOn) {
    StartWith("");
    AddStation(8103);
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "System Configuration");
        d.Click(IDCANCEL);
    });
    frame->GetListView()->SendMessage(WM_COMMAND, 32915, 0);
    EXPECT_EQ(ui.PendingHandlers(), 0u);

    app->GetDocument()->GetStationList()->ClearModified();
    frame->GetListView()->SendMessage(WM_COMMAND, 32916, 0);
    EXPECT_TRUE(app->GetDocument()->GetStationList()->IsEmpty());
    EXPECT_EQ(frame->GetActiveModulList(), nullptr);
}

// ---- disabled commands and the help guard ----------------------------------------------------

// In observation the list view's print and help rules are off: with the list view active the
// menu route carries none of them out, nor does the tree's forwarding to the list view (the
// menu with the tree active, or the tree's own context menu).
TEST_F(ListViewCommandsTest, DisabledCommandsDoNothingFromEitherView) {
    StartWith("PDF Reader=/opt/viewer/bin/view\nManual Directories=" + dir + "/manuals\n");
    Touch(dir + "/manuals/manual.pdf");
    AddStation(8103);
    app->SetApplicationMode(app->GetApplicationMode() | kAppModeObservation);
    plat::ScriptedUi ui(dlgtest::Fail());  // any dialog fails the test
    frame->SetActiveView(frame->GetListView());
    for (UINT id : {ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_HELP, 32841u, 32860u}) {
        EXPECT_FALSE(plat::QueryCommandState(frame, id).enabled) << id;
        frame->SendMessage(WM_COMMAND, id, 0);
    }
    frame->SetActiveView(frame->GetTreeView());
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, 32860u}) {
        EXPECT_FALSE(plat::QueryCommandState(frame, id).enabled) << id;
        frame->SendMessage(WM_COMMAND, id, 0);
    }
    frame->SendMessage(WM_COMMAND, 32841, 0);
    for (UINT id : {ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}) {
        frame->GetTreeView()->SendMessage(WM_COMMAND, id, 0);
    }
    EXPECT_TRUE(spawner.calls.empty());
    EXPECT_EQ(plat::PreviewPageCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u);

    // Outside observation the tree's forwarding reaches the list view.
    app->SetApplicationMode(app->GetApplicationMode() & ~kAppModeObservation);
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Documentation");
        d.Click(IDCANCEL);
    });
    frame->GetTreeView()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    frame->SetActiveView(frame->GetListView());
    frame->SendMessage(WM_COMMAND, ID_HELP, 0);
    EXPECT_EQ(spawner.calls.size(), 1u);
}

// A dialog of the test, with or without its own help.
const plat::DialogTemplate kHelpDialog = {0, "Popup", {0, 0, 120, 40}, "MS Sans Serif", 8, 0, {{plat::Ctl::DefPushButton, IDOK, "OK", {35, 15, 50, 14}}}};

class HelpfulDlg : public CDialog {
public:
    explicit HelpfulDlg(CWnd* parent) : CDialog(kHelpDialog, parent) {}
    int asked = 0;

protected:
    afx_msg void OnHelp() { ++asked; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpfulDlg, CDialog)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

// F1 over a popup that does not handle help opens the manual; the guard is cleared all the same,
// so the next popup that has its own help gets the request.
TEST_F(ListViewCommandsTest, TheHelpGuardIsClearedWhenAPopupDidNotHandleTheRequest) {
    StartWith("PDF Reader=/opt/viewer/bin/view\nManual Directories=" + dir + "/manuals\n");
    Touch(dir + "/manuals/manual.pdf");
    frame->SetActiveView(frame->GetListView());
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([this](plat::DialogDriver& d) {
        frame->SendMessage(WM_COMMAND, ID_HELP, 0);
        d.Click(IDOK);
    });
    CDialog plain(kHelpDialog, frame);
    plain.DoModal();
    ASSERT_EQ(spawner.calls.size(), 1u) << "the popup did not handle it: the manual opens";
    EXPECT_EQ(spawner.calls[0].args, std::vector<std::string>{dir + "/manuals/manual.pdf"});

    HelpfulDlg helpful(frame);
    ui.OnDialog([this](plat::DialogDriver& d) {
        frame->SendMessage(WM_COMMAND, ID_HELP, 0);
        d.Click(IDOK);
    });
    helpful.DoModal();
    EXPECT_EQ(helpful.asked, 1);
    EXPECT_EQ(spawner.calls.size(), 1u) << "the popup's own help answered";
}

// ---- for a person: both menus in stand-alone and frame operation ------------------------------

TEST_F(ListViewCommandsTest, ScreenshotsOfBothMenus) {
    const auto titles = [](CMenu* menu) {
        std::vector<std::string> out;
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
            CString text;
            menu->GetMenuString(i, text, MF_BYPOSITION);
            out.push_back(text.Str());
        }
        return out;
    };
    const auto pictures = [this](const std::string& mode) {
        const std::filesystem::path out = qz::testing::TestOutputDir("ui");
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1000, 600);
        frame->GetListView()->SetFocus();  // the list view decides what its rules cover
        ASSERT_EQ(frame->GetActiveView(), frame->GetListView());
        ASSERT_EQ(frame->GetMenu(), frame->GetMainMenu());
        EXPECT_TRUE(plat::SaveMenuBarImage(frame->m_hWnd, (out / ("menu-main-" + mode + ".png")).string()));
        // "&Edit Module Data" as the user chooses it: the module-data window is open, so New station
        // is offered stand-alone.
        frame->GetListView()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        ASSERT_EQ(frame->GetMenu(), frame->GetModulDataMenu());
        EXPECT_TRUE(plat::SaveMenuBarImage(frame->m_hWnd, (out / ("menu-module-data-" + mode + ".png")).string()));
        frame->SendMessage(WM_COMMAND, ui::ID_RETURN_TO_MAIN_MENU, 0);
    };

    StartWith("");
    AddStation(8103);
    pictures("standalone");
    EXPECT_EQ(titles(frame->GetModulDataMenu()),
              (std::vector<std::string>{"&File", "De&vice", "&Online", "&Configuration", "&Specials",
                                        "&Options", "&?"}));
    EXPECT_EQ(frame->GetMainMenu()->GetMenuState(57606, MF_BYCOMMAND) & MF_GRAYED, 0u) << "printer setup enabled";
    Exit();

    StartInFrame(0x02);
    AddStation(8103);
    pictures("frame-configuration");
    const std::vector<std::string> frameTitles = titles(frame->GetModulDataMenu());
    EXPECT_EQ(std::find(frameTitles.begin(), frameTitles.end(), "De&vice"), frameTitles.end())
        << "no device popup under a frame";
    EXPECT_EQ(frame->GetMainMenu()->GetMenuState(ID_HELP_USING, MF_BYCOMMAND), MENU_ERROR) << "removed in every mode";
}

}  // namespace
}  // namespace cmdtest
