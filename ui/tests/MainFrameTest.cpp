// The main window after a stand-alone start: splitter with tree and list, the project in the
// views, the mode display, the messages the station model sends (structural changes,
// prototype values, module states), the "Change User" command, and a screenshot.

#include <QCoreApplication>

#include <string>

#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using model::ModulClass;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;
using shelltest::ShellTest;

class MainFrameTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start({}));
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        tree = frame->GetLeftPane();
        list = frame->GetRightPane();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        if (app != nullptr) Exit();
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

    ScopedStandInFamilies families{{ModulClass::SwitchAmp2, ModulClass::Counter}};
    CMainFrame* frame = nullptr;
    CLeftView* tree = nullptr;
    CQelRemoteDTMView* list = nullptr;
};

TEST_F(MainFrameTest, TheViewsShowTheProjectAndTheSelectedStation) {
    EXPECT_EQ(TreeTexts(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(frame->UpdateViews(kUpdateViewsSelectFirstStation), 0) << "no station to select";
    EXPECT_EQ(app->GetCurrentModulList(), nullptr);

    CModulList* station = AddStation("Plant 1");
    EXPECT_EQ(frame->UpdateViews(kUpdateViewsSelectFirstStation), 1);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"COM1", "  Plant 1", "    B01 8101", "    M01 1101"}));
    EXPECT_EQ(frame->GetActiveModulList(), station);
    EXPECT_EQ(app->GetCurrentModulList(), station);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(list->GetListCtrl().GetItemText(0, CQelRemoteDTMView::kColSlot), "B01");
    EXPECT_EQ(list->GetListCtrl().GetItemText(0, CQelRemoteDTMView::kColTag), "Plant 1");
    EXPECT_EQ(list->GetListCtrl().GetItemText(1, CQelRemoteDTMView::kColSlot), "M01");
    EXPECT_EQ(list->GetListCtrl().GetItemText(1, CQelRemoteDTMView::kColType), "1101");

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
    ASSERT_EQ(Rows(), 2);
    CModul* modul = station->GetTail();

    station->DeleteAt(station->GetTailPosition());  // the model tells the main window first
    EXPECT_EQ(tree->FindItemOfObject(modul), nullptr);
    EXPECT_EQ(Rows(), 1);

    // A module that changed: the views are updated.
    station->GetHead()->SetTagNo("Renamed");
    EXPECT_EQ(frame->SendMessage(WM_MAIN_OBJECT_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(station->GetHead()))), 0);
    EXPECT_EQ(list->GetListCtrl().GetItemText(0, CQelRemoteDTMView::kColTag), "Renamed");

    // Closing the project: the stations go, then the views are updated.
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
    EXPECT_EQ(Rows(), 0);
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

    CStandInModul edited(ModulClass::SwitchAmp2);
    edited.value = 42;
    frame->SendMessage(WM_MAIN_ASSIGN_PROTOTYPE, 0, reinterpret_cast<LPARAM>(static_cast<CModul*>(&edited)));
    EXPECT_EQ(switchAmp->value, 42);
    EXPECT_EQ(counter->value, 0);
}

TEST_F(MainFrameTest, ModulStatesNeedAnActiveStation) {
    EXPECT_EQ(frame->SendMessage(WM_MAIN_SET_MODUL_STATE, 3, 0), 0);
    CModulList* station = AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    EXPECT_EQ(frame->SendMessage(WM_MAIN_SET_MODUL_STATE, 3, 0), 1);
    EXPECT_EQ(station->GetHead()->GetState(), 3);
    EXPECT_EQ(station->GetTail()->GetState(), 3);
}

struct ModeCase {
    int level;
    BOOL runswap;
    int appMode;
    const char* window;
    const char* mode;
    const char* rights;
};

TEST_F(MainFrameTest, ModeDisplayShowsWindowKindRunswapAndUserRights) {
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
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), c.window);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), CString("Application mode: ") + c.mode);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(3), CString("User rights: ") + c.rights);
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
    EXPECT_EQ(frame->GetModeText(CMainFrame::kUserRightsBox), "MAINTENANCE");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(3), "User rights: MAINTENANCE");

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

TEST_F(MainFrameTest, ProgramInfoAndTerminateAreTheApplicationsCommands) {
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDOK); });
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    ASSERT_EQ(ui.Events().size(), 1u);
    EXPECT_EQ(ui.Events()[0].rfind("dialog Info", 0), 0u) << ui.Events()[0];

    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "the main window is closed";
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_TRUE(app->IsExiting());
}

TEST_F(MainFrameTest, TheFrameUnderAFrameApplicationShowsDtmAsTheUserRights) {
    Exit();
    app::ShellServices services;
    services.registerClassObjects = [] { return S_OK; };
    const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
    ASSERT_TRUE(Start({"-Embedding"}));
    ASSERT_TRUE(app->CreateDocumentAndFrame()) << "as the DTM object does when the frame first creates it";
    frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsWindowVisible());
    frame->ActivateFrame(SW_SHOWNORMAL);
    EXPECT_TRUE(frame->IsIconic()) << "minimised until the frame starts an application";
    EXPECT_EQ(frame->GetModeText(CMainFrame::kUserRightsBox), "DTM");
}

TEST_F(MainFrameTest, ScreenshotOfTheMainWindow) {
    AddStation("Plant 1");
    frame->UpdateViews(kUpdateViewsSelectFirstStation);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1000, 600);
    QCoreApplication::processEvents();
    const std::string file = (dlgtest::OutputDir() / "main-window.png").string();
    std::filesystem::remove(file);
    ASSERT_TRUE(plat::SaveWindowImage(frame->m_hWnd, file));
    EXPECT_EQ(ReadBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
