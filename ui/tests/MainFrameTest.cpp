// The main window after a stand-alone start: splitter with tree and list, the project in the
// views, the info bar, the messages the station model sends (structural changes, prototype
// values, module states), the "Change User" command, and a screenshot.

#include <QCoreApplication>

#include <string>

#include "app/SplashDlg.h"
#include "comm/Online.h"
#include "dtm/DtmWindow.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/gdi/RecordingBackend.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/Pictures.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using model::ModulClass;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;

class MainFrameTest : public shelltest::FrameShellTest {
protected:
    void SetUp() override {
        FrameShellTest::SetUp();
        if (HasFatalFailure()) return;
        tree = frame->GetLeftPane();
        list = frame->GetRightPane();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
    }

    // A station at the head of the project: a comm unit and a switch amplifier in slot 1.
    CModulList* AddStation(const char* tag) {
        CModulList* station = app->GetDocument()->GetStationList()->AddNewStation();
        POSITION pos = nullptr;
        CModul* unit = station->CreateModul(8101, pos, FALSE);
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr) unit->SetTagNo(tag);
        CModul* modul = station->CreateModul(1101, pos, FALSE);
        EXPECT_NE(modul, nullptr);
        if (modul != nullptr) modul->SetSlot(1);
        return station;
    }
    std::vector<std::string> TreeTexts() const {
        std::vector<std::string> texts;
        CTreeCtrl& t = tree->GetTreeCtrl();
        for (HTREEITEM root = t.GetRootItem(); root != nullptr; root = t.GetNextSiblingItem(root)) {
            texts.push_back(t.GetItemText(root).Str());
            for (HTREEITEM s = t.GetChildItem(root); s != nullptr; s = t.GetNextSiblingItem(s)) {
                texts.push_back("  " + t.GetItemText(s).Str());
                for (HTREEITEM m = t.GetChildItem(s); m != nullptr; m = t.GetNextSiblingItem(m)) {
                    texts.push_back("    " + t.GetItemText(m).Str());
                }
            }
        }
        return texts;
    }
    int Rows() const { return list->GetListCtrl().GetItemCount(); }
    // The text a box of the info bar draws, and the one item it holds (the same text).
    std::string BoxText(int box) const {
        CInfoListBox& info = frame->m_wndToolBar.m_wndBox[box];
        CString item;
        if (info.GetCount() == 1) info.GetText(0, item);
        EXPECT_EQ(item, info.m_strText);
        return info.m_strText.Str();
    }

    ScopedStandInFamilies families{{ModulClass::SwitchAmp2, ModulClass::Counter}};
    CLeftView* tree = nullptr;
    CQelRemoteDTMView* list = nullptr;
};

TEST_F(MainFrameTest, TheViewsShowTheProjectAndTheSelectedStation) {
    EXPECT_EQ(TreeTexts(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(frame->UpdateViews(kUpdateViewsSelectFirstStation), 0) << "no station to select";
    EXPECT_EQ(app->GetCurrentModulList(), nullptr);

    CModulList* station = AddStation("Plant 1");
    EXPECT_EQ(frame->UpdateViews(kUpdateViewsSelectFirstStation), 1);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"COM1", "  01, Plant 1", "    01, "}));
    EXPECT_EQ(frame->GetActiveModulList(), station);
    EXPECT_EQ(app->GetCurrentModulList(), station);
    // The list shows the station's I/O modules: the switch amplifier in slot 1.
    EXPECT_EQ(list->GetListMode(), CQelRemoteDTMView::kModeModuls);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(list->GetListCtrl().GetItemText(0, 1), " 1");
    EXPECT_EQ(list->GetListCtrl().GetItemData(0), reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(station->GetTail())));

    // Selecting a module keeps its station active.
    CTreeCtrl& t = tree->GetTreeCtrl();
    t.SelectItem(tree->FindItemOfObject(station->GetTail()));
    EXPECT_EQ(tree->GetSelectedObject(), station->GetTail());
    EXPECT_EQ(frame->GetActiveModulList(), station);
}

TEST_F(MainFrameTest, ModelNotificationsDropDeletedObjectsFromBothViews) {
    AddStation("Plant 2");
    CModulList* station = AddStation("Plant 1");  // the head of the project, first in the tree
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    ASSERT_EQ(app->GetCurrentModulList(), station);
    ASSERT_EQ(Rows(), 1);
    CModul* modul = station->GetTail();

    // A module that changed: the views are updated.
    modul->SetTagNo("Renamed");
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul))), 0);
    EXPECT_EQ(list->GetListCtrl().GetItemText(0, 0), "Renamed");

    station->DeleteAt(station->GetTailPosition());  // the model tells the main window first
    EXPECT_EQ(tree->FindItemOfObject(modul), nullptr);
    EXPECT_EQ(Rows(), 0);

    // Closing the project: the stations leave the views, then they go.
    for (POSITION pos = app->GetDocument()->GetStationList()->GetHeadPosition(); pos != nullptr;) {
        tree->DeleteItemOfObject(app->GetDocument()->GetStationList()->GetNextStationObject(pos));
    }
    app->GetDocument()->GetStationList()->DeleteAll();
    frame->UpdateViews(0);
    EXPECT_EQ(TreeTexts(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(frame->GetActiveModulList(), nullptr);

    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 1, 0), -1);
    CStationList other;
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 1, reinterpret_cast<LPARAM>(static_cast<CObject*>(&other))), 0)
        << "neither module nor station";
}

TEST_F(MainFrameTest, StationMessagesAnswerWhetherTheStationWasOnline) {
    CModulList* station = AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    CStation* object = app->GetDocument()->GetStationList()->FindStationOfModul(station->GetHead());
    ASSERT_NE(object, nullptr);
    const LPARAM lParam = reinterpret_cast<LPARAM>(static_cast<CObject*>(object));
    station->SetOnlineState(CModulList::kOnline);
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 1, lParam), 1);
    EXPECT_EQ(tree->FindItemOfObject(object), nullptr);
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(static_cast<CObject*>(station->GetTail()));
    EXPECT_EQ(list->GetListCtrl().FindItem(&find), -1) << "no row of its modules";
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 2, lParam), 0) << "only wParam 1 removes";
    frame->UpdateViews(0);
    station->SetOnlineState(CModulList::kOffline);
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 1, lParam), 0);
}

TEST_F(MainFrameTest, StoredValuesGoToThePrototypeOfTheModulesClass) {
    CModulList* prototypes = app->GetDocument()->GetPrototypeList();
    ASSERT_EQ(prototypes->GetCount(), 2);
    auto* switchAmp = dynamic_cast<CStandInModul*>(prototypes->GetHead());
    auto* counter = dynamic_cast<CStandInModul*>(prototypes->GetTail());
    ASSERT_NE(switchAmp, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(switchAmp->GetModulClass(), ModulClass::SwitchAmp2);
    EXPECT_EQ(counter->GetModulClass(), ModulClass::Counter);

    // A module of the same class in a station keeps its own values.
    CModulList* station = AddStation("Plant 1");
    auto* inStation = dynamic_cast<CStandInModul*>(station->GetTail());
    ASSERT_NE(inStation, nullptr);
    EXPECT_EQ(inStation->GetModulClass(), ModulClass::SwitchAmp2);
    inStation->SetTagNo("OWN");

    CStandInModul edited(ModulClass::SwitchAmp2);
    edited.value = 42;
    frame->SendMessage(WM_MAIN_ASSIGN_PROTOTYPE, 0, reinterpret_cast<LPARAM>(static_cast<CModul*>(&edited)));
    EXPECT_EQ(switchAmp->value, 42);
    EXPECT_EQ(counter->value, 0);
    EXPECT_EQ(inStation->value, 0);
    EXPECT_EQ(inStation->GetTagNo(), "OWN");
}

TEST_F(MainFrameTest, ModulStatesNeedAnActiveStation) {
    EXPECT_EQ(frame->SendMessage(WM_MAIN_SET_MODUL_STATE, 3, 0), 0);
    CModulList* station = AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    EXPECT_EQ(frame->SendMessage(WM_MAIN_SET_MODUL_STATE, 3, 0), 1);
    EXPECT_EQ(station->GetHead()->GetState(), 3);
    EXPECT_EQ(station->GetTail()->GetState(), 3);
}

// ---- the two menus, close and the wait cursor ---------------------------------------------------

// 32891 installs the module-data menu (stand-alone without "Modul1", unless bit 0 of the list
// view's test flags is set), marks the module-data window in the application mode and shows it in
// the info bar; 32790 goes back.
TEST_F(MainFrameTest, TheMenusSwitchBetweenMainAndModuleData) {
    ASSERT_EQ(frame->GetMenu(), frame->GetMainMenu()) << "the first activation installs the main menu";
    frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU, 0);
    EXPECT_EQ(frame->GetMenu(), frame->GetModulDataMenu());
    EXPECT_EQ(frame->GetModulDataMenu()->GetMenuState(ui::ID_MODUL1, MF_BYCOMMAND), MENU_ERROR);
    EXPECT_NE(app->GetApplicationMode() & kAppModeModulData, 0);
    EXPECT_EQ(BoxText(CMainFrame::kWindowKindBox), "Module Data Window");

    frame->SendMessage(WM_COMMAND, ui::ID_RETURN_TO_MAIN_MENU, 0);
    EXPECT_EQ(frame->GetMenu(), frame->GetMainMenu());
    EXPECT_EQ(app->GetApplicationMode() & kAppModeModulData, 0);
    EXPECT_EQ(BoxText(CMainFrame::kWindowKindBox), "Main Window");

    // With the test flag the item stays.
    Exit();
    ASSERT_TRUE(Start({}));
    frame = app->Frame();
    frame->GetListView()->m_nTestFlags = 1;
    frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU, 0);
    EXPECT_NE(frame->GetModulDataMenu()->GetMenuState(ui::ID_MODUL1, MF_BYCOMMAND), MENU_ERROR);
}

// A close in the module-data window goes back to the main window and keeps the window; the next
// one closes it (after the offer to save the modified project).
TEST_F(MainFrameTest, CloseInTheModuleDataWindowReturnsToTheMainWindow) {
    AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    list->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    ASSERT_EQ(frame->GetMenu(), frame->GetModulDataMenu());

    plat::ScriptedUi ui(dlgtest::Fail());
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(app->m_pMainWnd, frame) << "the window stays";
    EXPECT_EQ(frame->GetMenu(), frame->GetMainMenu());
    EXPECT_EQ(app->GetApplicationMode() & kAppModeModulData, 0);
    EXPECT_EQ(BoxText(CMainFrame::kWindowKindBox), "Main Window");
    EXPECT_TRUE(ui.Events().empty());

    ui.AnswerMessageBox(IDNO);
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_EQ(ui.Events().size(), 1u);
    EXPECT_EQ(ui.Events()[0].rfind("message box", 0), 0u) << ui.Events()[0];
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "closed";
}

// While status polling (timer 2) or value polling (timer 3) is busy a close ends the message loop
// at once: the window is not closed the normal way.
TEST_F(MainFrameTest, CloseWhilePollingIsBusyQuitsAtOnce) {
    for (UINT timer : {UINT(comm::kTimerStatus), 3u}) {
        SCOPED_TRACE(timer);
        plat::ResetMessageQueue();
        frame->GetOnline()->SetTimerBusy(timer, TRUE);
        frame->SendMessage(WM_CLOSE, 0, 0);
        EXPECT_TRUE(plat::QuitPending());
        EXPECT_EQ(app->m_pMainWnd, frame) << "not destroyed";
        EXPECT_TRUE(::IsWindow(frame->m_hWnd));
        frame->GetOnline()->SetTimerBusy(timer, FALSE);
    }
    plat::ResetMessageQueue();
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "nothing busy: closed";
}

// The DTM behind the window under a frame: counts the window's ExitDTM calls.
class FakeDtmSession : public app::IDtmSession {
public:
    BOOL CanExitApp() override { return canExit; }
    void ExitDTM(CModulList* station) override { exits.push_back(station); }
    BOOL canExit = FALSE;
    std::vector<CModulList*> exits;
};

// Under a frame a close ends the station's DTM and hides the window; while the frame still holds
// objects of the program the window stays (hidden), once none is alive the close ends it.
TEST_F(MainFrameTest, CloseUnderAFrameEndsTheDtmAndStaysWhileTheFrameHoldsObjects) {
    Exit();
    ASSERT_TRUE(StartAsFrameObject());
    frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    FakeDtmSession session;
    plat::ScopedInstall<app::IDtmSession> installSession(app::g_dtmSession, &session);
    app->SetStartPending(FALSE);
    app->SetFdtApplication(0x02);
    frame->ActivateFrame(SW_SHOWNORMAL);
    ASSERT_TRUE(frame->IsWindowVisible());
    CModulList* station = AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);

    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(session.exits, std::vector<CModulList*>{station});
    EXPECT_EQ(app->m_pMainWnd, frame) << "the window stays";
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_FALSE(plat::QuitPending());

    session.canExit = TRUE;
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(session.exits.size(), 2u);
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "no object alive: the window is closed";
}

// WM_USER+12: 1 begins the wait cursor, 2 shows it again, 0 and any other value end it; 1.
TEST_F(MainFrameTest, WaitCursorMessage) {
    const int before = plat::WaitCursorCount();
    const struct {
        WPARAM wParam;
        int count;  // open begins after the message
    } steps[] = {{1, 1}, {1, 2}, {2, 2}, {0, 1}, {7, 0}, {0, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(frame->SendMessage(WM_MAIN_WAIT_CURSOR, step.wParam, 0), 1);
        EXPECT_EQ(plat::WaitCursorCount() - before, step.count) << "after " << step.wParam;
    }
}

// The synchronizing message of a redundant pair: shown with the wait cursor; between the reads
// only paint work runs, so the message stays drawn and no posted message or input gets in.
TEST_F(MainFrameTest, TheWaitMessageKeepsTheWaitCursorAndBetweenReadsOnlyPaints) {
    const int before = plat::WaitCursorCount();
    frame->OpenWaitMessage(62580, 62193);
    EXPECT_EQ(plat::WaitCursorCount() - before, 1);
    frame->PostMessage(WM_MAIN_WAIT_CURSOR, 1, 0);  // would begin a second wait cursor if dispatched
    frame->PumpPaint();
    EXPECT_EQ(plat::WaitCursorCount() - before, 1) << "the posted message did not run";
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, frame->m_hWnd, WM_MAIN_WAIT_CURSOR, WM_MAIN_WAIT_CURSOR, PM_REMOVE | PM_NOYIELD));
    ASSERT_NE(frame->GetWaitMessage(), nullptr);
    CWnd* text = frame->GetWaitMessage()->GetDlgItem(1828);
    ASSERT_NE(text, nullptr);
    CString shown;
    text->GetWindowText(shown);
    EXPECT_EQ(shown, "Attention! The Comm Units are sychronizing their parameters. Please wait a few seconds.");
    EXPECT_TRUE(frame->GetWaitMessage()->IsWindowVisible());
    frame->CloseWaitMessage();
    EXPECT_EQ(plat::WaitCursorCount(), before);
    frame->CloseWaitMessage();
    EXPECT_EQ(plat::WaitCursorCount(), before) << "a second close ends no other wait cursor";
}

struct ModeCase {
    int level;
    BOOL runswap;
    int appMode;
    const char* window;
    const char* mode;
    const char* rights;
};

TEST_F(MainFrameTest, InfoBarShowsWindowKindRunswapAndUserRights) {
    const ModeCase cases[] = {
        {0, FALSE, 0, "Main Window", "without Runswap", "MONITOR"},
        {1, TRUE, 0, "Main Window", "with Runswap", "MAINTENANCE"},
        {2, TRUE, kAppModeModulData, "Module Data Window", "with Runswap", "SPECIALIST"},
        {3, FALSE, kAppModeObservation, "Main Window", "without Runswap", "SUPERVISOR"},
        {4, FALSE, 0, "Main Window", "without Runswap", "SUPERVISOR"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.level);
        app->SetAccessLevel(c.level);
        app->SetRunswapEnabled(c.runswap);
        app->SetApplicationMode(c.appMode);
        frame->UpdateModeDisplay();
        EXPECT_EQ(BoxText(0), c.window);
        EXPECT_EQ(BoxText(1), c.mode);
        EXPECT_EQ(BoxText(2), c.rights);
    }
    // The labels before the yellow boxes, and the boxes' fill colours.
    CString label;
    frame->m_wndToolBar.m_wndLabel[0].GetWindowText(label);
    EXPECT_EQ(label, "Application mode: ");
    frame->m_wndToolBar.m_wndLabel[1].GetWindowText(label);
    EXPECT_EQ(label, "User rights: ");
    EXPECT_EQ(frame->m_wndToolBar.m_wndBox[0].m_crFill, RGB(0, 255, 0));
    EXPECT_EQ(frame->m_wndToolBar.m_wndBox[1].m_crFill, RGB(255, 255, 0));
    EXPECT_EQ(frame->m_wndToolBar.m_wndBox[2].m_crFill, RGB(255, 255, 0));
}

// Every text of the info bar is shown whole at the default font: the labels' height and width,
// and each box's widest text.
TEST_F(MainFrameTest, InfoBarTextsFitTheirBoxesAndLabels) {
    auto fits = [](CWnd& wnd, const CString& text, int border) {
        CRect client;
        wnd.GetClientRect(&client);
        CClientDC dc(&wnd);
        CFont* old = dc.SelectObject(wnd.GetFont());
        const CSize needed = dc.GetTextExtent(text);
        dc.SelectObject(old);
        EXPECT_LE(needed.cx, client.Width() - 2 * border) << text.Str();
        EXPECT_LE(needed.cy, client.Height() - 2 * border) << text.Str();
    };
    for (int label = 0; label < 2; ++label) {
        CString text;
        frame->m_wndToolBar.m_wndLabel[label].GetWindowText(text);
        fits(frame->m_wndToolBar.m_wndLabel[label], text, 2);  // inside the sunken edge, with a pixel to spare
    }
    const ModeCase cases[] = {
        {1, FALSE, kAppModeModulData, "Module Data Window", "without Runswap", "MAINTENANCE"},
        {3, TRUE, 0, "Main Window", "with Runswap", "SUPERVISOR"},
        {2, TRUE, 0, "Main Window", "with Runswap", "SPECIALIST"},
    };
    for (const ModeCase& c : cases) {
        app->SetAccessLevel(c.level);
        app->SetRunswapEnabled(c.runswap);
        app->SetApplicationMode(c.appMode);
        frame->UpdateModeDisplay();
        for (int box = 0; box < 3; ++box) {
            CInfoListBox& info = frame->m_wndToolBar.m_wndBox[box];
            EXPECT_EQ(info.m_strText, box == 0 ? c.window : box == 1 ? c.mode : c.rights);
            fits(info, info.m_strText, 1);  // inside the grey line the box draws
        }
    }
}

struct UserCommandCase {
    int level;
    int appMode;
    BOOL settings;  // "&Settings": the user administration
    BOOL changeUser;
};

TEST_F(MainFrameTest, UserCommandsAreEnabledByLevelAndMode) {
    const UserCommandCase cases[] = {
        {app::kLevelMonitor, 0, FALSE, TRUE},
        {app::kLevelMaintenance, 0, TRUE, TRUE},
        {app::kLevelFull, 0, TRUE, TRUE},
        {app::kLevelSupervisor, kAppModeObservation, FALSE, FALSE},
        {app::kLevelSupervisor, kAppModeModulData, TRUE, TRUE},
    };
    for (const UserCommandCase& c : cases) {
        SCOPED_TRACE(c.level * 100 + c.appMode);
        app->SetAccessLevel(c.level);
        app->SetApplicationMode(c.appMode);
        EXPECT_EQ(plat::QueryCommandState(frame, ID_OPTIONS_SETTINGS).enabled, c.settings);
        EXPECT_EQ(plat::QueryCommandState(frame, ID_OPTIONS_CHANGE_USER).enabled, c.changeUser);
    }
    // Commands whose parts come later are there, disabled; the application's and the online
    // half's are routed ("&Link Instrument" stand-alone outside observation).
    for (const auto& [id, enabled] : {std::pair{32843u, FALSE}, std::pair{32771u, TRUE}, std::pair{ID_APP_ABOUT, TRUE},
                                      std::pair{ID_APP_EXIT, TRUE}}) {
        plat::CmdUIState state;
        state.m_nID = id;
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.enabled, enabled) << id;
    }
}

TEST_F(MainFrameTest, ChangeUserRunsTheLoginAndShowsTheNewLevel) {
    app->onLogin = [](shelltest::TestApp& a) { a.SetAccessLevel(app::kLevelMaintenance); };
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_CHANGE_USER, 0);
    EXPECT_EQ(app->logins, 2) << "start-up and the command";
    EXPECT_EQ(BoxText(CMainFrame::kUserRightsBox), "MAINTENANCE");

    app->SetApplicationMode(kAppModeObservation);
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_CHANGE_USER, 0);
    EXPECT_EQ(app->logins, 2) << "a disabled command does nothing";
}

TEST_F(MainFrameTest, SettingsOpensTheUserAdministration) {
    app->SetAccessLevel(app::kLevelSupervisor);
    app->SetUserName("Carl");
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.AnswerMessageBox(IDOK);  // there is no password file yet
    ui.OnDialog([](plat::DialogDriver& d) { d.Close(); });
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_SETTINGS, 0);
    EXPECT_EQ(ui.Events(), (std::vector<std::string>{"message box User not installed or can't find file Quillnet.PWD",
                                                     "dialog Change Password / Install User"}));
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

// "&Program Info..." is the frame's: the start-up dialog, whose check box is the frame's
// "display while starting program" setting; terminating is the application's.
TEST_F(MainFrameTest, ProgramInfoShowsTheStartDialogAndTerminateIsTheApplications) {
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Checked(app::IDC_SPLASH_SHOW_AT_START), BST_CHECKED);
        d.Click(app::IDC_SPLASH_SHOW_AT_START);
        d.Click(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    ASSERT_EQ(ui.Events().size(), 1u);
    EXPECT_EQ(*frame->GetShowStartDialogFlag(), 0);

    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "the main window is closed";
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_TRUE(app->IsExiting());
}

TEST_F(MainFrameTest, TheFrameUnderAFrameApplicationShowsDtmAsTheUserRights) {
    Exit();
    ASSERT_TRUE(StartAsFrameObject()) << "as the DTM object does when the frame first creates it";
    frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    frame->ActivateFrame(SW_SHOWNORMAL);
    EXPECT_TRUE(frame->IsIconic()) << "minimised until the frame starts an application";
    app->SetStartPending(FALSE);
    app->SetFdtApplication(0x02);
    frame->ActivateFrame(SW_SHOWNORMAL);
    EXPECT_EQ(BoxText(CMainFrame::kUserRightsBox), "DTM");
}

// An info box centres its text; one wider than the box starts at the box's left edge.
TEST_F(MainFrameTest, AnInfoBoxTextWiderThanTheBoxStartsAtItsLeftEdge) {
    CInfoListBox& box = frame->m_wndToolBar.m_wndBox[CMainFrame::kUserRightsBox];
    for (const auto& [text, centred] : {std::pair{"DTM", true}, std::pair{"without Runswap and more", false}}) {
        box.m_strText = text;
        plat::RecordingBackend backend(plat::DeviceCaps::Screen(200, 50));
        CDC dc(backend);
        DRAWITEMSTRUCT item{};
        item.hDC = dc.GetSafeHdc();
        item.rcItem = CRect(0, 0, 100, 18);
        box.DrawItem(&item);
        int x = -1;
        for (const plat::DrawOp& op : backend.Ops())
            if (op.kind == plat::DrawKind::Text) x = op.ref.x;
        ASSERT_GE(x, 0) << text;
        if (centred) {
            EXPECT_GT(x, 20) << text;
        } else {
            EXPECT_EQ(x, 1) << text;
        }
    }
}

// For a person to look at: the title with the station, the toolbar with the info bar, tree and
// list, and the power panes in blue (base station) and red (its 12 V rail overloaded).
TEST_F(MainFrameTest, ScreenshotOfTheMainWindow) {
    CModulList* station = AddStation("TT-101");
    auto* unit = dynamic_cast<CModul0*>(station->GetHead());
    unit->SetDeviceDescription("Tank farm north");
    unit->SetPowerSupplyType(1);
    station->GetTail()->SetTagNo("Level switch LS-7");
    dynamic_cast<CStandInModul*>(station->GetTail())->SetPower(1.0f, 40.0f);
    {
        plat::ScriptedUi ui(dlgtest::Fail());
        ui.AnswerMessageBox(IDOK);
        station->CheckPowerBudget(nullptr, nullptr, -1);
    }
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    list->UpdateFrameTitle(63502);
    EXPECT_EQ(frame->GetTitle(), "MMI-Qel/Zun Remote I/O:  TT-101 => Tank farm north");
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1200, 600);
    frame->m_wndStatusBar.OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(frame->m_wndStatusBar.m_crText[0], RGB(0, 0, 255));
    EXPECT_EQ(frame->m_wndStatusBar.m_crText[1], RGB(255, 0, 0));
    QCoreApplication::processEvents();
    const std::string file = (dlgtest::OutputDir() / "main-window.png").string();
    std::filesystem::remove(file);
    ASSERT_TRUE(plat::SaveWindowImage(frame->m_hWnd, file));
    EXPECT_EQ(ReadBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
