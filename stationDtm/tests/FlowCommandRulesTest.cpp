// The commands of the station text file and Delete in the running program, decided by one rule
// whichever view the user clicked last: "&Import station..." only for an offline station of a
// PROFIBUS comm unit below x05, "E&xport station..." for such a comm unit online or offline,
// Delete never without an active station. A disabled command, from the menu or handed to a view,
// opens nothing and changes nothing.

#include <string>
#include <vector>

#include "comm/Online.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

constexpr UINT kImport = ui::ID_FILE_IMPORT_STATION;
constexpr UINT kExport = ui::ID_FILE_EXPORT_STATION;
constexpr UINT kDelete = ui::ID_FILE_DELETE;

// A station of a PROFIBUS comm unit of firmware below 6 (8103), which the text file serves.
constexpr uint8_t kRulesProfibusAddress = 5;
stationsim::StationSpec RulesProfibusStation() {
    stationsim::StationSpec spec = StationAt1();
    spec.address = kRulesProfibusAddress;
    spec.variant = 3;
    spec.tag = "FLOW-8103";
    return spec;
}

enum class View { Tree, List };
const char* ViewName(View view) { return view == View::Tree ? "tree" : "list"; }

class CommandRulesFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        ASSERT_TRUE(sim.AddStation(RulesProfibusStation()));
    }

    // The user clicks into the view: it becomes the active view.
    void Activate(View view) { ClickInto(ViewOf(view)); }
    CView* ViewOf(View view) const {
        return view == View::Tree ? static_cast<CView*>(Tree()) : static_cast<CView*>(List());
    }
    // Sends the command through the menu with the view active, and to the view itself (the
    // tree's context menu, the tree handing it on); nothing may change.
    void ExpectDisabledEverywhere(UINT id, View view) {
        SCOPED_TRACE(std::to_string(id) + " with the " + ViewName(view) + " active");
        Activate(view);
        EXPECT_FALSE(Enabled(id));
        const std::string before = StationsAndWindows();
        Command(id);
        ViewOf(view)->SendMessage(WM_COMMAND, id, 0);
        Pump();
        EXPECT_EQ(StationsAndWindows(), before);
    }
};

// The case: an online station takes no text import, whichever view is active; offline
// it does, and the file's modules come in. Export serves it online and offline.
TEST_F(CommandRulesFlow, ImportWaitsForTheStationToGoOfflineWithEitherViewActive) {
    CModulList* station = LinkAndLoad(kRulesProfibusAddress);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(station->GetOnlineState(), CModulList::kOffline);
    const std::vector<std::string> layout = Layout(*station);
    for (View view : {View::Tree, View::List}) {
        ExpectDisabledEverywhere(kImport, view);
        EXPECT_TRUE(Enabled(kExport)) << ViewName(view);
    }
    // Exported online.
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("station.txt").c_str()); });
    Command(kExport);
    ASSERT_TRUE(std::filesystem::exists(Path("station.txt")));

    Command(comm::ID_STATION_ONLINE);
    ASSERT_EQ(station->GetOnlineState(), CModulList::kOffline);
    for (View view : {View::Tree, View::List}) {
        Activate(view);
        EXPECT_TRUE(Enabled(kImport)) << ViewName(view);
        EXPECT_TRUE(Enabled(kExport)) << ViewName(view);
    }
    ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("station.txt").c_str()); });
    Command(kImport);
    station = StationAt(kRulesProfibusAddress);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(Layout(*station), layout);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOffline);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The demo plant's comm unit (x05, firmware 6) is served by neither, online or offline.
TEST_F(CommandRulesFlow, TheTextFileServesNoCommUnitOfFirmware6) {
    CModulList* station = LinkAndLoad(1);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->GetCommUnit()->GetTyp() % 100, 5);
    for (bool online : {true, false}) {
        if (!online) Command(comm::ID_STATION_ONLINE);
        ASSERT_EQ(station->GetOnlineState() != CModulList::kOffline, online);
        for (View view : {View::Tree, View::List}) {
            ExpectDisabledEverywhere(kImport, view);
            ExpectDisabledEverywhere(kExport, view);
        }
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// With the tree's root selected no station is active: the list shows every comm unit, and
// Delete of a selected row, online or offline, is disabled and removes nothing.
TEST_F(CommandRulesFlow, DeleteNeedsAnActiveStation) {
    CModulList* station = LinkAndLoad(kRulesProfibusAddress);
    ASSERT_NE(station, nullptr);
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (!online) {
            Select(station->GetHead());
            Command(comm::ID_STATION_ONLINE);
        }
        ASSERT_EQ(station->GetOnlineState() != CModulList::kOffline, online);
        Select(nullptr);
        ASSERT_EQ(Frame()->GetActiveModulList(), nullptr);
        ASSERT_EQ(List()->GetListMode(), CQelRemoteDTMView::kModeCommUnits);
        List()->GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        ExpectDisabledEverywhere(kDelete, View::List);
        EXPECT_EQ(StationAt(kRulesProfibusAddress), station);
    }
    // The station selected and offline: Delete of its module rows asks and deletes.
    Select(station->GetHead());
    Activate(View::List);
    List()->GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(Enabled(kDelete));
    const size_t modules = Layout(*station).size();
    ui.AnswerBox("Are you sure you want to delete the module?", IDYES);
    Command(kDelete);
    EXPECT_EQ(Layout(*station).size(), modules - 1);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
