// One rule for each command, whichever view is active: the station text commands ("&Import
// station...", "E&xport station...") and Delete over the active view (tree or list), stand-alone
// and under a frame, online and offline, and over the comm unit's type code. The menu's state
// (the frame's routing with either view active) and the state a command is checked against
// when it reaches a view (the tree's context menu, the tree handing it to the list view) agree,
// and a disabled command opens nothing and changes nothing.

#include "platform/ui/Print.h"
#include "ui/FileCommandIds.h"
#include "ui/tests/CommandsTestSupport.h"

namespace cmdtest {
namespace {

constexpr UINT kImport = ui::ID_FILE_IMPORT_STATION;
constexpr UINT kExport = ui::ID_FILE_EXPORT_STATION;
constexpr UINT kDelete = ui::ID_FILE_DELETE;

struct Row {
    const char* name;
    int fdtApplication;  // 0: stand-alone
    bool observation;
    int typ;      // the comm unit's type code
    bool online;  // the station's state
    bool root;    // the tree's root selected (stand-alone no station is active then)
    bool import;
    bool exportText;
    bool deleteInTree;  // Delete with the tree active: the tree's own rule, for its selected item
    bool deleteInList;  // ... with the list active: the list's rule, for its selected rows
};

std::ostream& operator<<(std::ostream& os, const Row& row) { return os << row.name; }

const Row kRows[] = {
    // name                          frame obs.   typ  online root   imp.   exp.   del.tree del.list
    {"StandaloneOfflineProfibus", 0, false, 8103, false, false, true, true, true, true},
    {"StandaloneOnlineProfibus", 0, false, 8103, true, false, false, true, false, false},
    {"StandaloneOfflineFirmware6", 0, false, 8105, false, false, false, false, true, true},
    {"StandaloneOfflineModbus", 0, false, 8107, false, false, false, false, true, true},
    {"StandaloneOnlineModbus", 0, false, 8107, true, false, false, false, false, false},
    {"StandaloneOfflineModbusTcp", 0, false, 8111, false, false, false, false, true, true},
    {"StandaloneObservation", 0, true, 8103, false, false, false, false, true, true},
    {"StandaloneRootOffline", 0, false, 8103, false, true, false, false, false, false},
    {"StandaloneRootOnline", 0, false, 8103, true, true, false, false, false, false},
    {"FrameConfigurationOnline", 0x02, false, 8103, true, false, true, true, false, false},
    {"FrameConfigurationOffline", 0x02, false, 8103, false, false, true, true, false, true},
    {"FrameConfigurationModbus", 0x02, false, 8107, false, false, false, false, false, true},
    {"FrameParameterizeOffline", 0x04, false, 8103, false, false, false, true, false, false},
    {"FrameObserveOnline", 0x20, false, 8103, true, false, false, true, false, false},
};

class CommandRulesByView : public FrameCommandsTest, public ::testing::WithParamInterface<Row> {
protected:
    // The program in the row's mode with one station of the row's comm unit, the tree and the
    // list showing it as the row says, one list row selected.
    void Establish(const Row& row) {
        if (row.fdtApplication == 0) {
            StartWith("");
        } else {
            ASSERT_TRUE(StartAsFrameObject());
            frame = app->Frame();
            ASSERT_NE(frame, nullptr);
            app->SetStartPending(FALSE);
            app->SetFdtApplication(row.fdtApplication);
            frame->ActivateFrame(SW_SHOWNORMAL);
        }
        if (HasFatalFailure()) return;
        station = AddStation(row.typ);
        if (row.online) station->SetOnlineState(0);
        if (row.observation) app->SetApplicationMode(app->GetApplicationMode() | kAppModeObservation);
        CTreeCtrl& tree = frame->GetTreeView()->GetTreeCtrl();
        if (row.root) tree.SelectItem(tree.GetRootItem());
        frame->UpdateViews(0);
        CListCtrl& list = frame->GetListView()->GetListCtrl();
        ASSERT_GT(list.GetItemCount(), 0);
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    }

    // "slot:type" of the project's stations.
    std::vector<std::string> Project() const {
        std::vector<std::string> out;
        CStationList& project = *app->GetDocument()->GetStationList();
        for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
            CModulList* s = project.GetNextModulList(pos);
            std::string line = std::to_string(s->GetOnlineState()) + ":";
            for (POSITION m = s->GetHeadPosition(); m != nullptr;) {
                const CModul* modul = s->GetNext(m);
                line += " " + std::to_string(modul->GetSlot()) + ":" + std::to_string(modul->GetTyp());
            }
            out.push_back(line);
        }
        return out;
    }

    CModulList* station = nullptr;
};

// "&Printer Setup" answers with either view active: with the tree active it is the
// application's (always there); with the list active the list view's own rule decides it (a
// station, stand-alone outside observation or under a frame documenting or configuring).
TEST_P(CommandRulesByView, PrinterSetupAnswersWithEitherView) {
    const Row& row = GetParam();
    Establish(row);
    if (HasFatalFailure()) return;
    const bool printing = !row.root && ((row.fdtApplication == 0 && !row.observation) || row.fdtApplication == 0x02);
    CView* views[] = {frame->GetTreeView(), frame->GetListView()};
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v == 0 ? "tree active" : "list active");
        frame->SetActiveView(views[v]);
        EXPECT_EQ(plat::QueryCommandState(frame, ID_FILE_PRINT_SETUP).enabled != FALSE, v == 0 || printing)
            << "printer setup";
    }
}

TEST_P(CommandRulesByView, TheRuleIsTheSameWhicheverViewIsActive) {
    const Row& row = GetParam();
    Establish(row);
    if (HasFatalFailure()) return;
    CView* views[] = {frame->GetTreeView(), frame->GetListView()};
    const char* names[] = {"tree", "list"};
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(std::string(names[v]) + " active");
        frame->SetActiveView(views[v]);
        const bool deleteExpected = v == 0 ? row.deleteInTree : row.deleteInList;
        EXPECT_EQ(plat::QueryCommandState(frame, kImport).enabled != FALSE, row.import) << "import, the menu";
        EXPECT_EQ(plat::QueryCommandState(frame, kExport).enabled != FALSE, row.exportText) << "export, the menu";
        EXPECT_EQ(plat::QueryCommandState(frame, kDelete).enabled != FALSE, deleteExpected) << "delete, the menu";
        // The command as it reaches the view itself (the tree's context menu, the tree handing it
        // on to the list view) is checked against the same rule.
        EXPECT_EQ(plat::QueryCommandState(views[v], kImport).enabled != FALSE, row.import) << "import, at the view";
        EXPECT_EQ(plat::QueryCommandState(views[v], kExport).enabled != FALSE, row.exportText) << "export, at the view";
        EXPECT_EQ(plat::QueryCommandState(views[v], kDelete).enabled != FALSE, deleteExpected) << "delete, at the view";
    }
}

// A disabled command, sent through the menu with either view active or to either view itself,
// opens no window and changes no station.
TEST_P(CommandRulesByView, ADisabledCommandDoesNothingWhereverItArrives) {
    const Row& row = GetParam();
    Establish(row);
    if (HasFatalFailure()) return;
    plat::ScriptedUi ui(dlgtest::Fail());  // any dialog or file dialog fails the test
    const std::vector<std::string> before = Project();
    CView* views[] = {frame->GetTreeView(), frame->GetListView()};
    const struct {
        UINT id;
        bool enabledInTree;
        bool enabledInList;
    } commands[] = {{kImport, row.import, row.import},
                    {kExport, row.exportText, row.exportText},
                    {kDelete, row.deleteInTree, row.deleteInList}};
    for (const auto& c : commands) {
        for (int v = 0; v < 2; ++v) {
            if (v == 0 ? c.enabledInTree : c.enabledInList) continue;
            SCOPED_TRACE(std::to_string(c.id) + (v == 0 ? " at the tree" : " at the list"));
            frame->SetActiveView(views[v]);
            frame->SendMessage(WM_COMMAND, c.id, 0);
            views[v]->SendMessage(WM_COMMAND, c.id, 0);
            EXPECT_EQ(Project(), before);
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandRulesByView, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
