// The rules of the documentation dialog: rows per slot, the terminal lists kept in step, the
// scroll bar, row edits with their limits, "&Update Actual Row", Done and Cancel.
#include <gtest/gtest.h>

#include "platform/ui/UiTypes.h"
#include "ui/DocumentationDlgLogic.h"
#include "ui/tests/PrintTestSupport.h"

namespace ui {
namespace {

using qz::testing::CStandInModul;
using qz::testing::PrintStation;
using Logic = CDocumentationDlgLogic;

// Returns a fresh array on each call, so a test can replace one caption, as the opening test does
// with index 3, without touching the others.
std::array<CString, 5> Captions() {
    std::array<CString, 5> c;
    for (size_t i = 0; i < c.size(); ++i) c[i] = kDocumentationCaptionDefaults[i];
    return c;
}

// Counts the error beeps while it lives.
struct BeepCounter {
    // The installed function captures this, so the counter has to stay at one address for its
    // whole life. SetErrorBeep hands back the function it replaces, which is kept for the
    // destructor.
    BeepCounter() {
        previous = app::SetErrorBeep([this] { ++beeps; });
    }
    // Puts the earlier beep function back, so no call reaches a counter that is gone. Counters
    // that overlap must therefore end in reverse order of their creation.
    ~BeepCounter() { app::SetErrorBeep(previous); }
    int beeps = 0;
    app::BeepFunction previous;
};

// Copies the rows into std::string so that one EXPECT_EQ can compare a whole column and print it
// on failure.
std::vector<std::string> Column(const Logic& logic, int column) {
    std::vector<std::string> rows;
    for (const CString& s : logic.ColumnRows(column)) rows.emplace_back(s.GetString());
    return rows;
}

// With no module added there is nothing to document, and OnInitDialog itself already sets the
// result, before any button handler runs.
TEST(DocumentationDlg, OnlyTheCommUnitClosesAtOnceAsCancelled) {
    PrintStation station(8105, 8);
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    EXPECT_EQ(logic.GetResult(), IDCANCEL);
}

// Row index is slot minus one, and an empty slot still gets a row holding just its number and
// colon. The third case puts the module in slot 9 of 24, so the row chosen at the start must
// follow the module and not the end of the list.
TEST(DocumentationDlg, OneRowPerSlotOfTheStation) {
    struct Case {
        BOOL zun;
        int backplane, slots, moduleSlot;
    };
    // A 14-slot Qel station and a 10-slot Zun station: their last slots are rows too.
    for (const Case& c : {Case{FALSE, 5, 14, 14}, Case{TRUE, 0, 10, 10}, Case{FALSE, 2, 24, 9}}) {
        PrintStation station(c.zun ? 8205 : 8105, c.slots, c.zun, c.backplane);
        station.Add(c.moduleSlot, 1101).SetTagNo("LS-9");
        Logic logic(station.list, Captions());
        logic.OnInitDialog();
        ASSERT_EQ(int(logic.ModuleRows().size()), c.slots) << c.slots;
        EXPECT_EQ(std::string(logic.ModuleRows()[0]), " 1:");
        CString expected;
        // %2d pads to two places: slot 9 gives " 9:" and slot 14 gives "14:", with tag and type
        // code following after tabs.
        expected.Format("%2d:\tLS-9\t1101", c.moduleSlot);
        EXPECT_EQ(std::string(logic.ModuleRows()[size_t(c.moduleSlot - 1)]), std::string(expected));
        EXPECT_EQ(logic.ModuleRowSelection(), c.moduleSlot - 1);
        // A result of 0 means that the dialog stays open; IDOK and IDCANCEL are set when it ends.
        EXPECT_EQ(logic.GetResult(), 0);
    }
}

TEST(DocumentationDlg, OpeningShowsTheLowestModuleProjectNameAndCaptions) {
    PrintStation station(8105, 8);
    // Slot 5 is filled before slot 2, so the order of adding can't be what makes slot 2 the one
    // shown.
    station.Add(5, 1101);
    station.Add(2, 1102).GetCableFrom()[0] = "JB-2";
    // A project name of a single blank counts as no name, and the project field then shows CU-TAG
    // in its place.
    station.unit->SetProjectName(" ");
    station.unit->SetCable("LiYY 32x0,5");
    std::array<CString, 5> captions = Captions();
    captions[3] = "Ader:";
    Logic logic(station.list, captions);
    logic.OnInitDialog();
    EXPECT_EQ(logic.CurrentModul()->GetSlot(), 2);
    EXPECT_EQ(Column(logic, Logic::kConnector), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(std::string(*logic.GetText(IDC_DOC_EDIT_CABLE_FROM)), "JB-2");
    EXPECT_EQ(std::string(*logic.GetText(IDC_DOC_PROJECT)), "CU-TAG");
    EXPECT_EQ(std::string(*logic.GetText(IDC_DOC_CABLE_TYPE)), "LiYY 32x0,5");
    // The caption controls have consecutive ids, so array index 3 belongs to IDC_DOC_CAPTION_FIRST
    // + 3.
    EXPECT_EQ(std::string(*logic.GetText(IDC_DOC_CAPTION_FIRST + 3)), "Ader:");
    EXPECT_FALSE(logic.IsVisible(IDC_DOC_LOGO_OPTION));
}

TEST(DocumentationDlg, EmptySlotDisablesTheTerminalControls) {
    PrintStation station(8105, 8);
    station.Add(1, 1101);
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    logic.OnSelectModuleRow(3);  // slot 4, empty
    EXPECT_EQ(logic.CurrentModul(), nullptr);
    for (int id : {IDC_DOC_CONNECTOR, IDC_DOC_CABLE_FROM, IDC_DOC_CABLE_NAME, IDC_DOC_DESCRIPTION, IDC_DOC_WIRE_NO,
                   IDC_DOC_EDIT_CABLE_FROM, IDC_DOC_EDIT_CABLE_NAME, IDC_DOC_EDIT_WIRE_NO, IDC_DOC_EDIT_DESCRIPTION,
                   IDC_DOC_UPDATE_ROW}) {
        EXPECT_FALSE(logic.IsEnabled(id)) << id;
    }
    EXPECT_TRUE(logic.ColumnRows(Logic::kConnector).empty());
    EXPECT_FALSE(logic.IsVisible(IDC_DOC_SCROLL));
    // Going back to a filled slot must enable the controls again; disabling them lasts only while
    // an empty slot is chosen.
    logic.OnSelectModuleRow(0);
    EXPECT_TRUE(logic.IsEnabled(IDC_DOC_CABLE_FROM));
    EXPECT_TRUE(logic.IsEnabled(IDC_DOC_UPDATE_ROW));
    EXPECT_EQ(logic.CurrentModul()->GetSlot(), 1);
}

TEST(DocumentationDlg, ScrollBarForSixteenTerminals) {
    PrintStation station(8105, 8);
    station.Add(1, 1108);  // 16 terminals
    station.Add(2, 1102);  // 6 terminals
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    ASSERT_EQ(logic.ColumnRows(Logic::kConnector).size(), 16u);
    EXPECT_TRUE(logic.IsVisible(IDC_DOC_SCROLL));
    // Six rows are in view, so the highest top row is 16 - 6 = 10. ScrollPos counts from 1 and is
    // the top row plus one.
    EXPECT_EQ(logic.ScrollMax(), 10);
    EXPECT_EQ(logic.ScrollPos(), 1);
    struct Step {
        UINT code;
        int position;
        int top;
    };
    // Each step starts from the top row the one before it left, so their order matters. A page is
    // six rows: 1 goes to 7, and the next page would reach 13 but stops at 10. The thumb's
    // position counts from 1, so 6 means top row 5. SB_ENDSCROLL moves nothing, and a line up at
    // row 0 stays there.
    for (const Step& s : {Step{SB_LINEDOWN, 0, 1}, Step{SB_PAGEDOWN, 0, 7}, Step{SB_PAGEDOWN, 0, 10},
                          Step{SB_LINEDOWN, 0, 10}, Step{SB_PAGEUP, 0, 4}, Step{SB_LINEUP, 0, 3},
                          Step{SB_THUMBTRACK, 6, 5}, Step{SB_ENDSCROLL, 0, 5}, Step{SB_BOTTOM, 0, 10},
                          Step{SB_TOP, 0, 0}, Step{SB_LINEUP, 0, 0}}) {
        logic.OnScroll(s.code, s.position);
        EXPECT_EQ(logic.TopRow(), s.top) << "code " << s.code;
        EXPECT_EQ(logic.ScrollPos(), s.top + 1);
    }
    // The second module's six terminals all fit in view, so the bar goes away.
    logic.OnSelectModuleRow(1);
    EXPECT_FALSE(logic.IsVisible(IDC_DOC_SCROLL));
}

TEST(DocumentationDlg, ChoosingATerminalRowMovesAllListsAndTheFocus) {
    PrintStation station(8105, 8);
    CStandInModul& modul = station.Add(1, 1108);
    modul.GetCableName()[9] = "W9";
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    // The arguments are the list clicked, the row chosen in it and that list's top row, which the
    // other lists take over.
    logic.OnSelectTerminalRow(IDC_DOC_CABLE_NAME, 9, 4);
    EXPECT_EQ(logic.CurrentRow(), 9);
    EXPECT_EQ(logic.TopRow(), 4);
    EXPECT_EQ(std::string(*logic.GetText(IDC_DOC_EDIT_CABLE_NAME)), "W9");
    EXPECT_EQ(logic.TakeFocusRequest(), IDC_DOC_EDIT_CABLE_NAME);
    // The connector column has no edit field, so choosing a row there asks for no focus. The
    // request from the earlier choice was already used up by TakeFocusRequest.
    logic.OnSelectTerminalRow(IDC_DOC_CONNECTOR, 2, 0);
    EXPECT_EQ(logic.TakeFocusRequest(), 0);
}

// A number typed in the current row numbers the whole column around it: row j gets 7 + (j - 2), so
// 7 in row 2 gives 5 to 10. Text that isn't a number is copied into every row.
TEST(DocumentationDlg, UpdateActualRowNumbersOrCopiesTheColumn) {
    BeepCounter beep;
    PrintStation station(8105, 8);
    station.Add(1, 1102);  // 6 terminals
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    logic.OnSelectTerminalRow(IDC_DOC_WIRE_NO, 2, 0);
    logic.OnEditChange(IDC_DOC_EDIT_WIRE_NO, "7");
    logic.OnEditKillFocus(IDC_DOC_EDIT_WIRE_NO);
    logic.OnUpdateActualRow();
    EXPECT_EQ(Column(logic, Logic::kWireNo), (std::vector<std::string>{"5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(logic.CurrentRow(), 2);

    // No kill-focus call comes first here: the update itself must take the text still in the edit
    // field.
    logic.OnEditChange(IDC_DOC_EDIT_WIRE_NO, "A1");
    logic.OnUpdateActualRow();
    EXPECT_EQ(Column(logic, Logic::kWireNo), std::vector<std::string>(6, "A1"));

    // After an edit in another field the update works on that field's column, here the cable-from
    // texts.
    logic.OnEditChange(IDC_DOC_EDIT_CABLE_FROM, "JB-4");
    logic.OnEditKillFocus(IDC_DOC_EDIT_CABLE_FROM);
    logic.OnUpdateActualRow();
    EXPECT_EQ(Column(logic, Logic::kCableFrom), std::vector<std::string>(6, "JB-4"));
    EXPECT_EQ(beep.beeps, 0);
}

// Row by row the number is typed number + (j - row). Typing 2 in row 3 would give -1 and 0 for the
// first two rows, which keep their text; 99998 in row 0 reaches 99999 in row 1, and the four rows
// from 100000 on are left alone. The beep sounds once per update, however many rows are skipped.
TEST(DocumentationDlg, WireNumbersBelowOneOrOverFiveDigitsKeepTheirRows) {
    struct Case {
        const char* number;
        int row;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"2", 3, {"x", "x", "1", "2", "3", "4"}},
                          Case{"99998", 0, {"99998", "99999", "x", "x", "x", "x"}}}) {
        BeepCounter beep;
        PrintStation station(8105, 8);
        CStandInModul& modul = station.Add(1, 1102);
        // A visible filler in every row tells a row that was kept from one that was blanked.
        for (int j = 0; j < 6; ++j) modul.GetWireNo()[j] = "x";
        Logic logic(station.list, Captions());
        logic.OnInitDialog();
        logic.OnSelectTerminalRow(IDC_DOC_WIRE_NO, c.row, 0);
        logic.OnEditChange(IDC_DOC_EDIT_WIRE_NO, c.number);
        logic.OnEditKillFocus(IDC_DOC_EDIT_WIRE_NO);
        logic.OnUpdateActualRow();
        EXPECT_EQ(Column(logic, Logic::kWireNo), c.expected) << c.number;
        EXPECT_EQ(beep.beeps, 1);
    }
}

// OnEditChange returns the text the field is to show: input at the limit comes back unchanged, and
// one character more is cut off again.
TEST(DocumentationDlg, OverlongInputIsCutBackWithTheBeep) {
    BeepCounter beep;
    PrintStation station(8105, 8);
    station.Add(1, 1101);
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    struct Case {
        int id;
        int limit;
    };
    for (const Case& c : {Case{IDC_DOC_EDIT_WIRE_NO, 5}, Case{IDC_DOC_EDIT_CABLE_FROM, 15},
                          Case{IDC_DOC_EDIT_CABLE_NAME, 14}, Case{IDC_DOC_EDIT_DESCRIPTION, 20},
                          Case{IDC_DOC_PROJECT, 20}, Case{IDC_DOC_CABLE_TYPE, 22}}) {
        const CString full(std::string(size_t(c.limit), 'a').c_str());
        EXPECT_EQ(std::string(logic.OnEditChange(c.id, full)), std::string(full)) << c.id;
        // Read after the full-length edit, so the difference counts just the overlong one.
        const int before = beep.beeps;
        EXPECT_EQ(std::string(logic.OnEditChange(c.id, full + "b")), std::string(full)) << c.id;
        EXPECT_EQ(beep.beeps, before + 1) << c.id;
    }
}

// An empty project name is replaced by CU-TAG, and Done stores that in the unit even though the
// user never touched the field.
TEST(DocumentationDlg, DoneStoresTagAsProjectNameAndTheTexts) {
    PrintStation station(8105, 8);
    CStandInModul& modul = station.Add(1, 1101);
    station.unit->SetProjectName("");
    // Both flags are cleared after the setup, so that IsModified at the end can only come from the
    // dialog.
    station.unit->ClearModified();
    modul.ClearModified();
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    logic.OnSelectTerminalRow(IDC_DOC_DESCRIPTION, 1, 0);
    logic.OnEditChange(IDC_DOC_EDIT_DESCRIPTION, "Level switch");
    // The description is still pending in its edit field; OnOK has to store it in terminal row 1
    // before it ends the dialog.
    logic.OnOK();
    EXPECT_EQ(logic.GetResult(), IDOK);
    EXPECT_EQ(std::string(station.unit->GetProjectName()), "CU-TAG");
    EXPECT_TRUE(station.unit->IsModified());
    EXPECT_EQ(std::string(modul.GetCableDescription()[1]), "Level switch");
    EXPECT_TRUE(modul.IsModified());
}

// Changing the module row commits the pending edit to the module being left, and Cancel doesn't
// take that back. It drops only what is still pending: JB-2 for the second module and the new
// project name.
TEST(DocumentationDlg, CancelKeepsWhatAModuleSwitchStored) {
    PrintStation station(8105, 8);
    CStandInModul& first = station.Add(1, 1101);
    CStandInModul& second = station.Add(2, 1101);
    Logic logic(station.list, Captions());
    logic.OnInitDialog();
    logic.OnEditChange(IDC_DOC_EDIT_CABLE_FROM, "JB-1");
    logic.OnSelectModuleRow(1);  // stores into the first module
    logic.OnEditChange(IDC_DOC_EDIT_CABLE_FROM, "JB-2");
    logic.OnEditChange(IDC_DOC_PROJECT, "Other");
    logic.OnCancel();
    EXPECT_EQ(logic.GetResult(), IDCANCEL);
    EXPECT_EQ(std::string(first.GetCableFrom()[0]), "JB-1");
    EXPECT_EQ(std::string(second.GetCableFrom()[0]), "");
    EXPECT_EQ(std::string(station.unit->GetProjectName()), "Tank farm");
}

}  // namespace
}  // namespace ui
