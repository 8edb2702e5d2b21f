// The Modbus address dialog on a working copy of a Modbus station: labels, blocks from offsets,
// auto marshalling, drags scripted through the test driver, area switches, OK and Cancel.
#include <gtest/gtest.h>

#include <memory>

#include "testing/platform/DlgTestSupport.h"
#include "commUnit/CommUnitDialogs.h"
#include "commUnit/ModbusAddressDlg.h"
#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "testing/FdtModelFixture.h"
#include "testing/StandInFamily.h"

namespace {

using qz::testing::CStandInModul;
using Step = plat::DialogDriver::DragStep;

std::string Shot(const char* name) { return (qz::testing::TestOutputDir("commUnit") / name).string(); }

// Checks the label and offset helpers without opening a dialog, so a failure here points at the
// arithmetic and not at the grids. A binary row stands for one byte of eight addresses, an analog
// row for one register of two offsets. Row 0 is the header, which is why the first address belongs
// to row 1.
TEST(ModbusAddressLabels, DirectAndModiconByGridAndArea) {
    using namespace commUnit;
    struct Case {
        int row;
        bool outputs, analog, modicon;
        const char* label;
    };
    // A direct binary label starts at (row - 1) * 8, so row 63 begins at 62 * 8 = 496 and ends at
    // 503. The Modicon form counts from 1 and adds 10000 for inputs. Analog rows step by one, from
    // 30001 for inputs and 40001 for outputs, so output row 223 is 40223.
    const Case cases[] = {
        {1, false, false, true, "10001-10008"},
        {1, false, true, true, "30001"},
        {1, true, false, true, "1-8"},
        {1, true, true, true, "40001"},
        {1, false, false, false, "0-7"},
        {1, true, true, false, "0"},
        {63, false, false, false, "496-503"},
        {223, true, true, true, "40223"},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressLabel(c.row, c.outputs, c.analog, c.modicon), c.label) << c.label;
    // The analog area begins at offset 65 with two offsets to a register: (67 - 65) / 2 + 1 = 2.
    // Binary offsets are row numbers already. An offset below 65 gives 0, the header row, where no
    // block can lie.
    EXPECT_EQ(OffsetToRow(65, true), 1);
    EXPECT_EQ(OffsetToRow(67, true), 2);
    EXPECT_EQ(OffsetToRow(5, false), 5);
    EXPECT_EQ(RowToOffset(1, true), 65);
    EXPECT_EQ(RowToOffset(5, false), 5);
    EXPECT_EQ(OffsetToRow(64, true), 0) << "below the analog area";
}

// A Modbus RTU station: the comm unit (inputs and outputs at 65, one register each), two binary
// modules (slot 1: two input bytes at 3, one output byte at 1; slot 2: one input byte at 10) and
// an analog module (slot 3: four input bytes at 67, rows 2 and 3).
class ModbusAddressDlgTest : public qz::testing::FdtModelFixture {
protected:
    void SetUp() override {
        FdtModelFixture::SetUp();
        // The station deletes the unit in DeleteAll, so the fixture's raw pointers to modules are
        // good until TearDown and own nothing.
        unit = new CModul0();
        unit->SetTyp(8107);
        unit->SetMapOffsetIn(65);
        unit->SetMapOffsetOut(65);
        station.AddTail(unit);
        // The two input bytes take rows 3 and 4 of the inputs grid, the output byte row 1 of the
        // outputs grid. The drag scripts press these rows by number, so a change here has to be
        // followed there.
        a = &Add(1, 1101, 2, 0, 2, 1);
        a->SetMapOffsetIn(3);
        a->SetMapOffsetOut(1);
        a->SetTagNo("VALVE-A");
        b = &Add(2, 1101, 2, 0, 1, 0);
        b->SetMapOffsetIn(10);
        b->SetTagNo("VALVE-B");
        c = &Add(3, 3101, 0, 2, 4, 0);
        c->SetMapOffsetIn(67);
        c->SetTagNo("FT-3");
    }
    void TearDown() override {
        station.DeleteAll();
        FdtModelFixture::TearDown();
    }
    CStandInModul& Add(int slot, int code, int bin, int ana, int in, int out) {
        POSITION pos = nullptr;
        auto* m = static_cast<CStandInModul*>(station.CreateModul(code, pos, FALSE));
        m->SetSlot(slot);
        m->SetChannels(bin, ana).SetIo(in, out);
        return *m;
    }
    static CMSFlexGrid& Grid(plat::DialogDriver& d, int id) { return *static_cast<CMSFlexGrid*>(d.Window()->GetDlgItem(id)); }
    // The slot, type, TAG and channel cells of a row, joined by "|".
    static std::string Row(plat::DialogDriver& d, int id, int row) {
        std::string s;
        // Column 0, the address, is left out, so a free row reads "|||" in either numbering.
        for (int col = 1; col <= 4; ++col) s += (col > 1 ? "|" : "") + d.Cell(id, row, col).Str();
        return s;
    }

    dlgtest::WindowScope scope;
    // A script has to be queued before DoModal, which returns once the script has closed the
    // dialog. The lambdas capture by reference, so what they use must live until then.
    plat::ScriptedUi ui{dlgtest::Fail()};
    model::DefaultAppState app;
    // Declared after app and so destroyed before it: the installed pointer never outlasts the
    // state it points to.
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
    qz::testing::ScopedStandInFamilies families;
    CModulList station;
    CModul0* unit = nullptr;
    CStandInModul* a = nullptr;
    CStandInModul* b = nullptr;
    CStandInModul* c = nullptr;
    // Passed by address to each dialog, so dialogs opened one after another in a test share it.
    int mode = 0;
};

TEST_F(ModbusAddressDlgTest, BlocksFromOffsetsInBothAreas) {
    using namespace commUnit;
    CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "MODBUS addresses");
        EXPECT_EQ(d.Checked(IDC_MB_BINARY), BST_CHECKED) << "no module: binary";
        EXPECT_EQ(d.Checked(IDC_MB_DIRECT), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_MB_LABEL_IN), "Input Status:");
        EXPECT_EQ(d.Text(IDC_MB_LABEL_OUT), "Coils:");
        // 63 byte rows and the header row.
        EXPECT_EQ(Grid(d, IDC_MB_GRID_IN).GetRows(), 64);
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 0), "Slot|Type|TAG-No.|channel");
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 0, 0), "Address");
        // 2300 / 15 is 153.3; the width is held in whole pixels of 15 twips, so it reads back as
        // 153 * 15 = 2295.
        EXPECT_EQ(Grid(d, IDC_MB_GRID_IN).GetColWidth(3), 153 * 15) << "2300 twips to the pixel";
        // Only the first row of a block carries the module's cells. The second of its two bytes
        // reads "reserved", and row 5 is free again.
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 3), "1|1101|VALVE-A|2");
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 4, 3), "reserved");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 5), "|||");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 10), "2|1101|VALVE-B|2") << "binary offset 10 is row 10";
        EXPECT_EQ(Row(d, IDC_MB_GRID_OUT, 1), "1|1101|VALVE-A|2");
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 1, 0), "0-7");
        // Renames the rows in both grids: row 1 turns from 0-7 into 10001-10008 for inputs and 1-8
        // for outputs.
        d.Click(IDC_MB_MODICON);
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 1, 0), "10001-10008");
        EXPECT_EQ(d.Cell(IDC_MB_GRID_OUT, 1, 0), "1-8");
        // Both grids are now filled with analog blocks, 223 registers under the header. The comm
        // unit has a block here too, with a fixed text in place of its TAG.
        d.Click(IDC_MB_ANALOG);
        EXPECT_EQ(d.Text(IDC_MB_LABEL_IN), "Input Register:");
        EXPECT_EQ(d.Text(IDC_MB_LABEL_OUT), "Holding Register:");
        EXPECT_EQ(Grid(d, IDC_MB_GRID_IN).GetRows(), 224);
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 1, 0), "30001");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 1), "0|8107|\"global status\"|0") << "offset 65 is row 1";
        EXPECT_EQ(Row(d, IDC_MB_GRID_OUT, 1), "0|8107|\"global command\"|0");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 2), "3|3101|FT-3|2");
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 3, 3), "reserved");
        EXPECT_FALSE(d.IsVisible(IDC_MB_WARNING));
        d.Screenshot(Shot("DlgModbusAdress.png"));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Each script presses a block of the inputs grid at a row and hovers rows; a refused drop leaves
// the grid and the offsets as they were.
TEST_F(ModbusAddressDlgTest, DragScripts) {
    using namespace commUnit;
    struct Case {
        const char* name;
        int press;
        std::vector<Step> steps;
        int offsetA;  // after OK
    };
    // Block a covers rows 3 and 4, and the row it was grabbed at stays under the mouse. The first
    // two cases both ask for rows 4 and 5: hovering row 4 is refused because a itself lies there,
    // while a grab at row 4 hovering the free row 5 succeeds. Row 9 would reach b at 10, and row
    // 63 would need a row 64. With several steps the last one counts, so 20 and then 7 ends at 7.
    const Case cases[] = {
        {"grabbed at the first row, down by one: its own row is in the way", 3, {{IDC_MB_GRID_IN, 4}}, 3},
        {"grabbed at the last row, down by one", 4, {{IDC_MB_GRID_IN, 5}}, 4},
        {"onto the next block", 3, {{IDC_MB_GRID_IN, 9}}, 3},
        {"far down into free rows", 3, {{IDC_MB_GRID_IN, 20}, {IDC_MB_GRID_IN, 7}}, 7},
        {"down to the last two rows", 3, {{IDC_MB_GRID_IN, 62}}, 62},
        {"past the last row", 3, {{IDC_MB_GRID_IN, 63}}, 3},
        {"onto the other grid", 3, {{IDC_MB_GRID_OUT, 20}}, 3},
        {"up by one, grabbed at the first row", 3, {{IDC_MB_GRID_IN, 2}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The OK of the pass before has written its result into the module. Without this reset the
        // press at row 3 could miss the block.
        a->SetMapOffsetIn(3);
        CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.DragRows(IDC_MB_GRID_IN, k.press, k.steps);
            const int first = k.offsetA;
            EXPECT_EQ(Row(d, IDC_MB_GRID_IN, first), "1|1101|VALVE-A|2");
            EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, first + 1, 3), "reserved");
            // Rows 2 to 5 hold the old place and its neighbours. Those outside the new block must
            // be empty, so a move to 2 checks rows 4 and 5 and finds a stale "reserved" left
            // behind.
            for (int r : {2, 3, 4, 5}) {
                if (r != first && r != first + 1) {
                    EXPECT_EQ(Row(d, IDC_MB_GRID_IN, r), "|||") << r;
                }
            }
            EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 10), "2|1101|VALVE-B|2") << "the other block stays";
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(a->GetMapOffsetIn(), k.offsetA);
        EXPECT_EQ(b->GetMapOffsetIn(), 10);
        EXPECT_EQ(a->GetModbusAdressOut(), 1);
    }
}

TEST_F(ModbusAddressDlgTest, HoveringTheTopRowScrollsUpEveryTenthEvent) {
    using namespace commUnit;
    c->SetMapOffsetIn(65 + 2 * 150);  // row 151
    // Naming a module opens the dialog in that module's area with its block selected. Offset 365
    // gives (365 - 65) / 2 + 1 = 151, and four input bytes make two rows.
    CDlgModbusAdress dlg(nullptr, &station, c, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        CMSFlexGrid& grid = Grid(d, IDC_MB_GRID_IN);
        EXPECT_EQ(d.Checked(IDC_MB_ANALOG), BST_CHECKED) << "an analog module";
        EXPECT_EQ(grid.GetRow(), 151) << "its block selected";
        EXPECT_EQ(grid.GetRowSel(), 152);
        const long top = grid.GetTopRow();
        // The view must not start at row 1, or the scroll checked below would have no row to go
        // to.
        EXPECT_GT(top, 1);
        EXPECT_LE(top, 151) << "scrolled into view";
        EXPECT_LT(152, top + 40);
        // The steps all hover the row that is on top when the drag begins. Nine of them leave the
        // view alone and ten move it by exactly one row. The cast is needed because top is a long
        // and braces refuse to narrow it.
        std::vector<Step> nine(9, Step{IDC_MB_GRID_IN, int(top)});
        d.DragRows(IDC_MB_GRID_IN, 151, nine, false);
        EXPECT_EQ(grid.GetTopRow(), top) << "nine events";
        std::vector<Step> ten(10, Step{IDC_MB_GRID_IN, int(top)});
        d.DragRows(IDC_MB_GRID_IN, 151, ten, false);
        EXPECT_EQ(grid.GetTopRow(), top - 1) << "the tenth";
        d.Click(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(c->GetMapOffsetIn(), 365) << "Cancel changes nothing";
}

TEST_F(ModbusAddressDlgTest, AreaSwitchesKeepOrDropMoves) {
    using namespace commUnit;
    CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.DragRows(IDC_MB_GRID_IN, 3, {{IDC_MB_GRID_IN, 20}});
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 20, 1), "1");
        // Leaving the binary area stores the move to row 20 inside the dialog; coming back fills
        // the grid from what was stored.
        d.Click(IDC_MB_ANALOG);
        d.Click(IDC_MB_BINARY);
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 20, 1), "1") << "stored on leaving the area";
        d.DragRows(IDC_MB_GRID_IN, 20, {{IDC_MB_GRID_IN, 40}});
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 40, 1), "1");
        // Binary is already on, so this click leaves no area and stores nothing: the grid is
        // filled again from the stored row 20, and OK writes 20, not 40.
        d.Click(IDC_MB_BINARY);
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 40, 1), "") << "the area shown again: the move since is dropped";
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 20, 1), "1");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(a->GetMapOffsetIn(), 20);
}

// Blocks moved in both grids and kept over an area switch are the dialog's own until OK: Cancel
// leaves every module's addresses as they were, and the dialog opened again shows them there.
TEST_F(ModbusAddressDlgTest, CancelAfterBlockMovesKeepsEveryAddress) {
    using namespace commUnit;
    {
        // The inner block destroys this dialog before the second one is opened, so the second can
        // take its rows from the modules alone.
        CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.DragRows(IDC_MB_GRID_IN, 3, {{IDC_MB_GRID_IN, 20}});
            d.DragRows(IDC_MB_GRID_OUT, 1, {{IDC_MB_GRID_OUT, 30}});
            EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 20, 1), "1");
            EXPECT_EQ(d.Cell(IDC_MB_GRID_OUT, 30, 1), "1");
            d.Click(IDC_MB_ANALOG);  // the moves are kept on leaving the area
            // A move in the other area as well, stored by the next switch. Cancel then has stored
            // moves of both areas to discard, not just what the grids show.
            d.DragRows(IDC_MB_GRID_IN, 2, {{IDC_MB_GRID_IN, 50}});
            EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 50, 1), "3");
            d.Click(IDC_MB_BINARY);
            EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 20, 1), "1");
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(a->GetMapOffsetIn(), 3);
    EXPECT_EQ(a->GetModbusAdressOut(), 1);
    EXPECT_EQ(b->GetMapOffsetIn(), 10);
    EXPECT_EQ(c->GetMapOffsetIn(), 67);
    EXPECT_EQ(unit->GetMapOffsetIn(), 65);
    CDlgModbusAdress again(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 3), "1|1101|VALVE-A|2");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 20), "|||");
        EXPECT_EQ(Row(d, IDC_MB_GRID_OUT, 1), "1|1101|VALVE-A|2");
        d.Click(IDC_MB_ANALOG);
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 2), "3|3101|FT-3|2");
        d.Click(IDCANCEL);
    });
    again.DoModal();
}

TEST_F(ModbusAddressDlgTest, AutoMarshallingGivesTheLowestFreeRanges) {
    using namespace commUnit;
    // The offsets are scattered on purpose, with b below a. Afterwards a comes first, so the
    // ranges follow the order of the modules and not their old offsets.
    a->SetMapOffsetIn(30);
    b->SetMapOffsetIn(12);
    c->SetMapOffsetIn(101);
    CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        // Pressed in the binary area, yet c in the analog area moves as well. The input bytes are
        // packed: a takes 1 and 2, b takes 3, the comm unit keeps 65 and 66, and c follows at 67.
        d.Click(IDC_MB_AUTO);
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 1), "1|1101|VALVE-A|2");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 3), "2|1101|VALVE-B|2");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(a->GetMapOffsetIn(), 1);
    EXPECT_EQ(b->GetMapOffsetIn(), 3);
    EXPECT_EQ(unit->GetMapOffsetIn(), 65);
    EXPECT_EQ(c->GetMapOffsetIn(), 67) << "behind the comm unit's register";
}

// Offsets from a file that put a block outside its grid or onto another block: the block is
// left out, named in the warning line, and keeps its offsets.
TEST_F(ModbusAddressDlgTest, BlocksOutsideOrOverlappingAreLeftOut) {
    using namespace commUnit;
    a->SetMapOffsetIn(63);  // two rows from the last row on: past the end
    b->SetMapOffsetIn(3);
    c->SetMapOffsetIn(40);                       // analog below 65
    // Of two blocks on the same row the one met first keeps it, so b is shown and slot 4 is named
    // in the warning.
    Add(4, 1101, 2, 0, 1, 0).SetMapOffsetIn(3);  // on b
    CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(IDC_MB_WARNING));
        EXPECT_NE(d.Text(IDC_MB_WARNING).Find("1 in"), -1) << d.Text(IDC_MB_WARNING).Str();
        EXPECT_NE(d.Text(IDC_MB_WARNING).Find("4 in"), -1);
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 63), "|||");
        EXPECT_EQ(Row(d, IDC_MB_GRID_IN, 3), "2|1101|VALVE-B|2");
        // The warning belongs to the area shown: slot 3 is looked for after the switch, as its
        // block is analog.
        d.Click(IDC_MB_ANALOG);
        EXPECT_NE(d.Text(IDC_MB_WARNING).Find("3 in"), -1);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // OK must not write a row for blocks that were never placed: 63, 40 and 3 stay as they were
    // set.
    EXPECT_EQ(a->GetMapOffsetIn(), 63);
    EXPECT_EQ(c->GetMapOffsetIn(), 40);
    EXPECT_EQ(station.GetModulAtSlot(4)->GetMapOffsetIn(), 3);
}

TEST_F(ModbusAddressDlgTest, BothGridsReduceAMouseSelectionToOneRow) {
    using namespace commUnit;
    CDlgModbusAdress dlg(nullptr, &station, nullptr, &mode);
    ui.OnDialog([&](plat::DialogDriver& d) {
        for (int id : {IDC_MB_GRID_IN, IDC_MB_GRID_OUT}) {
            // A selection pulled from row 30 to row 33 over two columns ends as row 33 alone,
            // stretched to the last column.
            d.SelectCells(id, 30, 1, 33, 2);
            EXPECT_EQ(Grid(d, id).GetRow(), 33) << id;
            EXPECT_EQ(Grid(d, id).GetRowSel(), 33);
            EXPECT_EQ(Grid(d, id).GetColSel(), 4);
        }
        d.Click(IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(ModbusAddressDlgTest, InsertedModuleOpensTheDialogThroughTheStation) {
    using namespace commUnit;
    // Puts the dialogs behind the model's global hooks, through which EditModbusAddresses opens
    // this one.
    commUnit::InstallCommUnitDialogs();
    CStandInModul& added = Add(5, 1101, 2, 0, 1, 1);
    ui.OnDialog([&](plat::DialogDriver& d) {
        // Inputs 3, 4 and 10 are taken, so the lowest free input byte is 1. Output 1 belongs to a,
        // which is why the new module's output is expected at 2 below.
        EXPECT_EQ(d.Cell(IDC_MB_GRID_IN, 1, 1), "5") << "mapped to the first free byte";
        EXPECT_EQ(Grid(d, IDC_MB_GRID_IN).GetRow(), 1) << "its block selected";
        d.DragRows(IDC_MB_GRID_IN, 1, {{IDC_MB_GRID_IN, 50}});
        d.Click(IDOK);
    });
    station.EditModbusAddresses(nullptr, &added);
    // The hooks are global and would stay set for the tests that follow.
    model::g_modbusAddressDialog.Install(nullptr);
    model::g_commUnitDialogs.Install(nullptr);
    EXPECT_EQ(added.GetMapOffsetIn(), 50);
    EXPECT_EQ(added.GetModbusAdressOut(), 2);
}

}  // namespace
