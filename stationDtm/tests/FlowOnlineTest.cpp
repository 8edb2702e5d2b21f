// Online with more than one station: the status poll serves every station of the online list,
// also while one of them does not answer. "Signal / Status" of what the active view has selected;
// the Runswap mode and marks as the window shows them once the firmware check or "Complete all
// Runswap modifications" changed them.

#include <functional>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/PointerInput.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/MainMenus.h"
#include "ui/Pictures.h"

namespace flowtest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;

class OnlineFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The requests the simulator had for the station at the address (either unit of a pair).
    size_t RequestsTo(int address) const {
        size_t n = 0;
        for (const stationsim::Exchange& e : sim.Journal())
            if (!e.request.empty() && (e.request[0] & 0x7F) == address) ++n;
        return n;
    }
    // Status word 1 of the station's comm unit as the simulator gives it (record 141, bytes 0, 1).
    void PutCommUnitStatus(uint8_t unit, int word) {
        std::optional<stationsim::Bytes> block = sim.GetRecord(unit, 141, 0);
        ASSERT_TRUE(block.has_value());
        (*block)[0] = uint8_t(word >> 8);
        (*block)[1] = uint8_t(word);
        ASSERT_TRUE(sim.PutRecord(unit, 141, 0, *block));
    }
    // The user clicks the object's row in the list, or its item in the tree, with the mouse.
    void ClickRow(const CObject* object) {
        CListCtrl& list = List()->GetListCtrl();
        int row = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (reinterpret_cast<const CObject*>(list.GetItemData(i)) == object) row = i;
        ASSERT_GE(row, 0) << ::testing::PrintToString(ListItems());
        CRect rect;
        ASSERT_TRUE(list.GetItemRect(row, &rect, LVIR_BOUNDS));
        ASSERT_TRUE(plat::ClickWithPointer(List()->m_hWnd, rect.CenterPoint(), plat::PointerButton::Left));
        Pump();
    }
    std::string ModeBox() const { return Frame()->m_wndToolBar.m_wndBox[CMainFrame::kApplicationModeBox].m_strText.Str(); }
    void ClickItem(const CObject* object) {
        CTreeCtrl& tree = Tree()->GetTreeCtrl();
        CRect rect;
        ASSERT_TRUE(tree.GetItemRect(Tree()->FindItemOfObject(object), &rect, TRUE));
        ASSERT_TRUE(plat::ClickWithPointer(Tree()->m_hWnd, rect.CenterPoint(), plat::PointerButton::Left));
        Pump();
    }
};

TEST_F(OnlineFlow, AStationThatFallsSilentKeepsNoOtherFromBeingPolled) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* one = StationAt(1);
    CModulList* pair = StationAt(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(pair, nullptr);
    // No station selected: timer 4 reads the stations of the online list in turn.
    Select(nullptr);
    Pump(5000);
    ASSERT_EQ(one->GetOnlineState(), CModulList::kOnline);
    ASSERT_EQ(pair->GetOnlineState(), CModulList::kOnline);

    // Station 1 falls silent; station 2's comm unit reports a new status.
    sim.InjectFault(FaultSpec{Fault::Silence, 1000000, 1, -1, -1});
    sim.InjectFault(FaultSpec{Fault::Silence, 1000000, 0x81, -1, -1});
    PutCommUnitStatus(2, 0x8400);
    sim.ClearJournal();
    Pump(45000);
    EXPECT_EQ(one->GetOnlineState(), CModulList::kStatusReadFailed);
    EXPECT_GT(RequestsTo(2), 0u) << "the other station is still read";
    ASSERT_NE(pair->GetCommUnit(), nullptr);
    EXPECT_EQ(pair->GetCommUnit()->GetStatusWord1(), 0x8400);
    EXPECT_EQ(pair->GetOnlineState(), CModulList::kOnline);

    // The line comes back: both stations are read again.
    sim.ClearFaults();
    PutCommUnitStatus(2, 0x8000);
    Pump(45000);
    EXPECT_EQ(one->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(pair->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(pair->GetCommUnit()->GetStatusWord1(), 0x8000);
}

// "Signal / Status" opens the display of what the active view has selected: the module whose row
// the user clicked in the list (from the toolbar, the module-data window's "&Online" and the main
// menu's "&Diagnostics" alike), the comm unit once its item in the tree was clicked, whatever row
// the list still shows selected.
TEST_F(OnlineFlow, SignalStatusOpensWhatTheActiveViewHasSelected) {
    ASSERT_TRUE(StartProgram());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(0, 0, 1200, 700);
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    CModul* modul = station->GetModulAtSlot(2);
    ASSERT_NE(modul, nullptr);
    modul->SetTagNo("LS-101");
    Frame()->UpdateViews(0);
    const char* const kCommUnitStatus = "Comm Unit Status Display:   -ACTIVE-";
    for (const char* caption : {"StatusLS-101", kCommUnitStatus}) {
        ui.OnDialog(caption, [this](plat::DialogDriver& d) {
            Pump(1000);
            d.Close();
        }, true);
    }
    const struct Case {
        const char* what;
        std::function<void()> select;
        UINT command;
        const char* opened;
    } cases[] = {
        {"a module's row, the toolbar", [&] { ClickRow(modul); }, comm::ID_SIGNAL_STATUS, "StatusLS-101"},
        {"a module's row, the module-data window",
         [&] {
             ClickRow(modul);
             Command(ui::ID_EDIT_MODUL_DATA);
         },
         comm::ID_SIGNAL_STATUS, "StatusLS-101"},
        {"a module's row, the main menu's Diagnostics", [&] { ClickRow(modul); }, comm::ID_SIGNAL_STATUS_STATION,
         "StatusLS-101"},
        {"the comm unit's item after the row",
         [&] {
             ClickRow(modul);
             ClickItem(station->GetHead());
         },
         comm::ID_SIGNAL_STATUS, kCommUnitStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user works in the main window again (the display of the case before has closed).
        Frame()->SetForegroundWindow();
        Pump();
        ClickItem(station->GetHead());
        c.select();
        ui.events.clear();
        ASSERT_TRUE(Enabled(c.command));
        Command(c.command);
        EXPECT_EQ(ui.events, std::vector<std::string>{std::string("dialog ") + c.opened});
        if (List()->m_bModulDataWindow) Command(ui::ID_RETURN_TO_MAIN_MENU);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The firmware check's OK that switches Runswap off (a comm unit older than 4.30) shows at once
// in the mode display: while Load all goes on (its last question) and after it, and after Store
// all, which completes the Runswap changes first.
TEST_F(OnlineFlow, RunswapSwitchedOffByTheFirmwareCheckShowsAtOnce) {
    stationsim::StationSpec old;
    old.address = 3;
    old.firmware = 0x0420;
    old.modules = {{1, 1101, 3, 1, 0x8000}};
    ASSERT_TRUE(sim.AddStation(old));
    ASSERT_TRUE(StartProgram());
    LinkInstrument(3, 3);
    CModulList* station = StationAt(3);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    const struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"load all",
         [&] {
             ui.AnswerBox("The Comm Units Firmware 04.20 doesn't support Runswap. \n(Runswap has to be switched off)", IDOK);
             ui.OnBox(comm::texts::kLoadEngineering, [&](plat::MessageBoxDriver& box) {
                 EXPECT_EQ(ModeBox(), "without Runswap") << "while the load goes on";
                 box.Press(IDNO);
             });
             ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
             Command(comm::ID_LOAD_ALL);
         }},
        {"store all",
         [&] {
             ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
             ui.AnswerBox("The Comm Units Firmware 04.20 doesn't support Runswap.\nDo you like to accept all", IDOK);
             Command(comm::ID_STORE_ALL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App().SetRunswapEnabled(TRUE);
        Frame()->RunswapModeChanged();
        ASSERT_EQ(ModeBox(), "with Runswap");
        ui.boxes.clear();
        c.run();
        EXPECT_FALSE(App().IsRunswapEnabled());
        EXPECT_EQ(ModeBox(), "without Runswap");
        EXPECT_EQ(ui.boxes.size(), c.what == std::string("load all") ? 3u : 2u) << ::testing::PrintToString(ui.boxes);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Complete all Runswap modifications" redraws the comm unit at once: its "changed" mark goes with
// the station's last marks.
TEST_F(OnlineFlow, CompletingTheRunswapMarksRedrawsTheCommUnit) {
    ASSERT_TRUE(StartProgram());
    App().SetRunswapEnabled(TRUE);
    Frame()->RunswapModeChanged();
    CModulList* station = AddStationWithOneModul();
    ASSERT_NE(station, nullptr);
    CModul* unit = station->GetHead();
    station->GetModulAtSlot(1)->SetRunswapDeleteBit(1, 0);
    Frame()->UpdateViews(0);
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    const auto treeState = [&] { return int(tree.GetItemState(Tree()->FindItemOfObject(unit), TVIS_STATEIMAGEMASK) >> 12); };
    Select(unit);
    ASSERT_EQ(treeState(), ui::kPicChanged);
    ASSERT_TRUE(Enabled(32909));
    ui.AnswerBox("Do you accept all Runswap changes?", IDOK);
    Command(32909);
    EXPECT_EQ(station->GetModulAtSlot(1), nullptr);
    EXPECT_EQ(treeState(), ui::kPicNone);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
