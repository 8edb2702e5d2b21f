// What a user sees of the main window: a status bar prompt that never widens the window, a
// window that fits a small screen, the texts of the status bar's file pane and of the list's
// columns, and the tree's context menu under a real right click.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include <filesystem>

#include "comm/Online.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/PointerInput.h"
#include "ui/ListView.h"

namespace flowtest {
namespace {

class ScreenFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    // The program's main window, shown.
    static QMainWindow* MainWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible()) return main;
        }
        return nullptr;
    }
    // The heading of the list's column.
    std::string HeadingOf(int column) const {
        for (QTreeWidget* view : MainWindow()->findChildren<QTreeWidget*>()) {
            if (!view->isHeaderHidden()) return view->headerItem()->text(column).toStdString();
        }
        return {};
    }
};

// The status bar's prompt is cut, it never widens the window: a long prompt leaves the width as
// it was, and the window goes down to the width of a small screen.
TEST_F(ScreenFlow, TheWindowKeepsItsWidthWithALongPromptAndFitsASmallScreen) {
    ASSERT_TRUE(StartProgram());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(0, 0, 1200, 700);
    Pump();
    QMainWindow* window = MainWindow();
    ASSERT_NE(window, nullptr);
    const int width = window->width();
    ASSERT_GE(width, 1200);
    const std::string prompt(400, 'W');
    Frame()->SetMessageText(prompt.c_str());
    App().OnIdle(0);
    Pump();
    QApplication::processEvents();
    EXPECT_EQ(window->width(), width);

    Frame()->MoveWindow(0, 0, 800, 600);
    Pump();
    QApplication::processEvents();
    EXPECT_LE(window->width(), 810);
    EXPECT_LE(window->minimumSizeHint().width(), 800);
    EXPECT_TRUE(plat::SaveWindowImage(Frame()->m_hWnd, OutputFile("main-window-800.png")));
}

// The file name pane shows no indicator placeholder before the first idle pass; the Watchdog
// column shows the bus time-out; the list's headings are not cut; and "Station Offline" brings the
// offline columns at once, without another selection in the tree.
TEST_F(ScreenFlow, TheFilePaneTheWatchdogColumnAndTheListHeadings) {
    ASSERT_TRUE(StartProgram());
    QMainWindow* window = nullptr;
    Frame()->ShowWindow(SW_SHOWNORMAL);
    window = MainWindow();
    ASSERT_NE(window, nullptr);
    for (QLabel* pane : window->findChild<QStatusBar*>()->findChildren<QLabel*>()) {
        EXPECT_EQ(pane->text().toStdString().find("XXXX"), std::string::npos) << pane->text().toStdString();
    }

    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(nullptr);
    App().OnIdle(0);
    Pump();
    CListCtrl& list = List()->GetListCtrl();
    ASSERT_GT(list.GetItemCount(), 0);
    // The comm unit's bus time-out in ms; 0 (off) shows no digits.
    const auto* unit = dynamic_cast<const CModul0*>(station->GetHead());
    ASSERT_NE(unit, nullptr);
    CString expected = "   ms";
    if (unit->GetBusTimeOut() != 0) expected.Format("%2u ms", unsigned(unit->GetBusTimeOut()));
    EXPECT_EQ(list.GetItemText(0, 6), expected);

    Select(station->GetHead());
    LoadAll();
    Select(station->GetHead());
    Pump();
    ASSERT_NE(station->GetOnlineState(), CModulList::kOffline);
    const int onlineColumns = list.GetColumnCount();
    for (int i = 0; i < list.GetColumnCount(); ++i) {
        const std::string heading = HeadingOf(i);
        EXPECT_GE(list.GetColumnWidth(i), list.GetStringWidth(heading.c_str()) + 12) << heading;
    }
    EXPECT_TRUE(plat::SaveWindowImage(Frame()->m_hWnd, OutputFile("main-window-online.png")));

    Command(comm::ID_STATION_ONLINE);
    Pump();
    ASSERT_EQ(station->GetOnlineState(), CModulList::kOffline);
    EXPECT_NE(list.GetColumnCount(), onlineColumns);
    EXPECT_EQ(HeadingOf(list.GetColumnCount() - 1), "Ch. (Out)");
}

// A right click in the tree shows its context menu once: "Save project" chosen from it asks for
// the file once, and no menu comes back after it.
TEST_F(ScreenFlow, ARightClickInTheTreeShowsItsMenuOnce) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul();
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetModulAtSlot(1);
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(0, 0, 1200, 700);
    Select(station->GetHead());
    Pump();
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    tree.Expand(Tree()->FindItemOfObject(station->GetHead()), TVE_EXPAND);
    CRect rect;
    ASSERT_TRUE(tree.GetItemRect(Tree()->FindItemOfObject(modul), &rect, TRUE));

    const std::string file = Path("clicked.prj");
    ui.OnPopup([](plat::PopupMenuDriver& menu) { menu.Choose(ui::ID_FILE_SAVE_PROJECT); });
    ui.OnFile([&file](plat::FileDialogDriver& dialog) { dialog.Answer(file.c_str()); });
    ui.events.clear();
    ASSERT_TRUE(plat::ClickWithPointer(Tree()->m_hWnd, rect.CenterPoint(), plat::PointerButton::Right));
    Pump();
    ASSERT_EQ(ui.events.size(), 2u) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(ui.events[0], "popup menu");
    EXPECT_EQ(ui.events[1].rfind("file ", 0), 0u) << ui.events[1];
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(Tree()->GetSelectedObject(), modul);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
