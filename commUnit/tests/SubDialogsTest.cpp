// The comm unit dialog's sub-dialogs as a person works them: the DP parameter dialog on a
// coupler record and the device functions dialog on the function word, alone and from the comm
// unit dialog.

#include "commUnit/DpParameterDlg.h"
#include "commUnit/FirmwareFunctionsDlg.h"
#include "commUnit/tests/CommUnitTestSupport.h"
#include "model/BkParameter.h"

namespace {

using cutest::BuildStation;

// Fixture for the DP parameter dialog. A test fills a record, passes Run a handler that plays the
// user while the dialog is up, and checks the record once Run has returned; the dialog works on
// that record through a pointer.
class DpParameterDlgTest : public cutest::StandaloneTest {
protected:
    INT_PTR Run(CBkParameter& record, std::function<void(plat::DialogDriver&)> handler) {
        // The handler has to be in place before DoModal, which returns only once the dialog has
        // ended. So each handler in these tests finishes with a click on IDOK or IDCANCEL, and
        // what it captures by reference is still alive while it runs.
        ui.OnDialog(std::move(handler));
        CDpParameterDlg dlg(nullptr, &record);
        return dlg.DoModal();
    }
};

// 0xE0 has bits 5, 6 and 7 set, which OK leaves as they are, so the byte comes back equal. The
// extended-diagnosis flag is set because the module diagnosis box is disabled without it.
TEST_F(DpParameterDlgTest, NothingChangedKeepsTheModeByte) {
    using namespace commUnit;
    CBkParameter record;
    record.SetDpMode(0xE0);
    record.SetExtDiag(1);
    EXPECT_EQ(Run(record,
                  [](plat::DialogDriver& d) {
                      EXPECT_EQ(d.Caption(), "DP-Parameter");
                      EXPECT_EQ(d.Text(IDC_DP_IDENT_LABEL), "Profibus-DP ID = 710");
                      EXPECT_FALSE(d.IsVisible(IDC_DP_LOCAL_CONTROL_BUTTON));
                      EXPECT_FALSE(d.IsVisible(IDC_DP_MODE_BIT0 + 6));
                      EXPECT_TRUE(d.IsEnabled(IDC_DP_ADD_MODUL_DIAG));
                      d.Screenshot((cutest::OutputDir() / "DpParameterDlg.png").string());
                      d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(record.GetDpMode(), 0xE0);
}

// OK is clicked without touching a box, so each difference between mode and stored comes from the
// dialog's own rules. 0x17 has bits 0, 1, 2 and 4: outside a frame 0 and 1 stay, 2 and 4 go, 5 and
// 6 are added, giving 0x63. In a frame 0 and 1 go as well, leaving 0x60. Bit 6 is forced just like
// bit 5.
TEST_F(DpParameterDlgTest, BitsTwoAndFourAreClearedBitFiveSetAndInAFrameBitsZeroAndOne) {
    using namespace commUnit;
    const struct {
        BOOL frame;
        BYTE mode;
        BYTE stored;
    } cases[] = {
        {FALSE, 0x17, 0x63},  // 1 + 2 (kept) + 0x20 + 0x40; bits 2 and 4 cleared
        {TRUE, 0x17, 0x60},   // the frame clears bits 0 and 1 too
        {FALSE, 0x88, 0xE8},  // bit 3 and bit 7 kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Has to precede Run, which builds the dialog, and is set on each pass because the cases
        // alternate between standalone and frame.
        state.SetStandalone(!c.frame);
        CBkParameter record;
        record.SetDpMode(c.mode);
        Run(record, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsEnabled(IDC_DP_MODE_BIT0), !c.frame);
            EXPECT_EQ(d.IsEnabled(IDC_DP_MODE_BIT0 + 1), !c.frame);
            // The dialog fixes bits 2, 4 and 5 itself, so their boxes are disabled in both
            // settings; bits 2 and 5 already show the value that OK will store.
            for (int bit : {2, 4, 5}) EXPECT_FALSE(d.IsEnabled(IDC_DP_MODE_BIT0 + bit)) << bit;
            EXPECT_EQ(d.Checked(IDC_DP_MODE_BIT0 + 2), BST_UNCHECKED);
            EXPECT_EQ(d.Checked(IDC_DP_MODE_BIT0 + 5), BST_CHECKED);
            d.Click(IDOK);
        });
        EXPECT_EQ(record.GetDpMode(), c.stored);
    }
}

// Each step types a start value and then spins, so the result has to be limited as well as added:
// 1 + 1 stays 1, 0 - 1 stays 0, and a typed 5 ends at 1 whether spun up or down. The last step
// leaves 1 in the field, which is the offset the record holds after OK.
TEST_F(DpParameterDlgTest, TheOffsetSpinStaysWithinZeroAndOne) {
    using namespace commUnit;
    CBkParameter record;
    record.SetExtDiag(1);
    Run(record, [](plat::DialogDriver& d) {
        const struct {
            const char* value;
            int steps;
            const char* shown;
        } steps[] = {{"0", 1, "1"}, {"1", 1, "1"}, {"1", -1, "0"}, {"0", -1, "0"}, {"5", -1, "1"}, {"5", 1, "1"}};
        for (const auto& s : steps) {
            d.SetText(IDC_DP_DIAG_OFFSET, s.value);
            d.Spin(IDC_DP_DIAG_OFFSET_SPIN, s.steps);
            EXPECT_EQ(d.Text(IDC_DP_DIAG_OFFSET), s.shown) << s.value << " " << s.steps;
        }
        d.Click(IDC_DP_ADD_MODUL_DIAG);
        d.Click(IDOK);
    });
    EXPECT_EQ(record.GetDiagModulOffset(), 1);
    EXPECT_EQ(record.GetAddModulDiag(), 1);
}

// The box shows the opposite of the stored flag. With a stored 0 it opens checked, the click
// clears it and OK stores 1; with a stored 1 it opens unchecked and OK stores 0, hence the
// expected 1 - check.
TEST_F(DpParameterDlgTest, AdvancedBusControlIsTheInverseOfTheAdditionalBusCheck) {
    using namespace commUnit;
    for (int check : {0, 1}) {
        CBkParameter record;
        record.SetAddBusCheck(check);
        Run(record, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Checked(IDC_DP_ADVANCED_BUS_CONTROL), check == 0 ? BST_CHECKED : BST_UNCHECKED);
            d.Click(IDC_DP_ADVANCED_BUS_CONTROL);
            d.Click(IDOK);
        });
        EXPECT_EQ(record.GetAddBusCheck(), 1 - check);
    }
    // Cancel leaves the record as it was; without the extended-diagnosis flag the advanced
    // diagnosis group is disabled.
    CBkParameter record;
    record.SetDpMode(0x01);
    Run(record, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsEnabled(IDC_DP_ADD_MODUL_DIAG));
        // Even an OK without this click would change 0x01, as it sets bits 5 and 6, so an equal
        // byte shows that Cancel wrote nothing.
        d.Click(IDC_DP_MODE_BIT0 + 3);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(record.GetDpMode(), 0x01);
}

// ---- device functions -------------------------------------------------------------------------

class FirmwareFunctionsDlgTest : public cutest::StandaloneTest {
protected:
    INT_PTR Run(std::function<void(plat::DialogDriver&)> handler, BOOL readOnly = FALSE) {
        ui.OnDialog(std::move(handler));
        CFirmwareFunctionsDlg dlg(nullptr, &minor, &bits, "6", readOnly);
        return dlg.DoModal();
    }
    // The dialog gets the addresses of both values, so a test sets them before Run and reads the
    // result from them afterwards. They start at 0 in each test because the framework builds a new
    // fixture object per test.
    int minor = 0;
    int bits = 0;
};

// Checking a function also checks the others up to its firmware level. Boxes 0 and 1 both need
// 6.15 and end up checked, while box 2 needs 6.19 and stays clear. The minor number becomes 15 and
// the word 0x8003: bits 0 and 1 for the two boxes, plus bit 15.
TEST_F(FirmwareFunctionsDlgTest, ShowsTheTableAndCheckingAFunctionChecksItsLevel) {
    using namespace commUnit;
    EXPECT_EQ(Run([](plat::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "firmware depended device functions");
                  EXPECT_EQ(d.Cell(IDC_FW_GRID, 0, 1), "Description of device function");
                  EXPECT_EQ(d.Cell(IDC_FW_GRID, 0, 2), "Firmware");
                  EXPECT_EQ(d.Cell(IDC_FW_GRID, 1, 1), "Disable HART by module");
                  // Row 0 holds the headings, so box i belongs to row i + 1, and row 7 is that of
                  // box 6, the last visible one.
                  EXPECT_EQ(d.Cell(IDC_FW_GRID, 7, 2), "6.23");
                  EXPECT_EQ(d.Text(IDC_FW_FAMILY), "6");
                  for (int i = 0; i < 7; ++i) EXPECT_TRUE(d.IsVisible(IDC_FW_BOX0 + i)) << i;
                  EXPECT_FALSE(d.IsVisible(IDC_FW_BOX0 + 7));
                  d.Click(IDC_FW_BOX0 + 1);  // "Disable HART by channel", 6.15
                  EXPECT_EQ(d.Checked(IDC_FW_BOX0), BST_CHECKED);
                  EXPECT_EQ(d.Checked(IDC_FW_BOX0 + 2), BST_UNCHECKED);
                  EXPECT_EQ(d.Text(IDC_FW_MINOR), "15");
                  d.Screenshot((cutest::OutputDir() / "FirmwareFunctionsDlg.png").string());
                  d.Click(IDOK);
              }),
              IDOK);
    EXPECT_EQ(minor, 15);
    EXPECT_EQ(bits, 0x8003);
}

// 0x803F is bits 0 to 5 plus bit 15. Unchecking box 3 of level 6.19 also clears box 2 of the same
// level and boxes 4 and 5 after it. The two boxes of 6.15 are left, so the minor number drops from
// 22 to 15 and the word to 0x8003.
TEST_F(FirmwareFunctionsDlgTest, UncheckingAFunctionKeepsOnlyTheLevelsBelowIt) {
    using namespace commUnit;
    minor = 22;
    bits = 0x803F;
    Run([](plat::DialogDriver& d) {
        d.Click(IDC_FW_BOX0 + 3);  // "Additional 12 byte module related diagnosis", 6.19
        EXPECT_EQ(d.Text(IDC_FW_MINOR), "15");
        for (int i = 0; i < 7; ++i) EXPECT_EQ(d.Checked(IDC_FW_BOX0 + i), i < 2 ? BST_CHECKED : BST_UNCHECKED) << i;
        d.Click(IDOK);
    });
    EXPECT_EQ(minor, 15);
    EXPECT_EQ(bits, 0x8003);
}

TEST_F(FirmwareFunctionsDlgTest, ReadOnlyBoxesAndCancelStoreNothing) {
    using namespace commUnit;
    minor = 19;
    bits = 0x800F;
    EXPECT_EQ(Run(
                  [](plat::DialogDriver& d) {
                      // A read-only box still shows its state: bit 3 is set in 0x800F, so box 3 is
                      // checked although it is disabled.
                      EXPECT_EQ(d.Checked(IDC_FW_BOX0 + 3), BST_CHECKED);
                      EXPECT_FALSE(d.IsEnabled(IDC_FW_BOX0 + 3));
                      d.Click(IDCANCEL);
                  },
                  TRUE),
              IDCANCEL);
    EXPECT_EQ(minor, 19);
    EXPECT_EQ(bits, 0x800F);
}

// The grid's three columns share its whole client width 1 : 17 : 2 (in twips of the screen), and
// each function's box, 13 by 13 pixels, stands over the middle of its row's first cell, 2 pixels
// above the cell's top.
TEST_F(FirmwareFunctionsDlgTest, TheColumnsShareTheGridsWidthAndEachBoxSitsOnItsRow) {
    using namespace commUnit;
    Run([](plat::DialogDriver& d) {
        auto& grid = *static_cast<CMSFlexGrid*>(d.Window()->GetDlgItem(IDC_FW_GRID));
        CRect client;
        grid.GetClientRect(&client);
        CClientDC screen(d.Window());
        // There are 1440 twips to the inch, so a pixel is 15 twips at 96 dpi. A client area 400
        // pixels wide is then 6000 twips, and the shares are 300, 5100 and 600.
        const long w = long(1440 / screen.GetDeviceCaps(LOGPIXELSX)) * client.Width();
        const long twips = 1440 / screen.GetDeviceCaps(LOGPIXELSX);
        // The grid keeps whole pixels: each width within a pixel of its share.
        const long shares[] = {w / 20, 17 * w / 20, 2 * w / 20};
        // Rounding to a whole pixel moves a width by at most half a pixel, and the extra 1 covers
        // the integer divisions: 7 + 1 = 8 twips at 96 dpi.
        for (long col = 0; col < 3; ++col) EXPECT_NEAR(grid.GetColWidth(col), shares[col], twips / 2 + 1) << col;
        CRect gridClient;
        grid.GetClientRect(&gridClient);
        grid.ClientToScreen(&gridClient);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            // The GetCell calls below describe the current cell, so row and column must be set
            // before they are read.
            grid.SetRow(i + 1);
            grid.SetCol(0);
            CRect box;
            d.Window()->GetDlgItem(IDC_FW_BOX0 + i)->GetWindowRect(&box);
            // At 96 dpi, dividing twips by 15 gives pixels and dividing by 30 gives half as many,
            // so the sum is the middle of the cell. A 13-pixel box centred there starts 7 pixels
            // further left.
            EXPECT_EQ(box.left - gridClient.left, grid.GetCellLeft() / 15 + grid.GetCellWidth() / 30 - 7);
            EXPECT_EQ(box.top - gridClient.top, grid.GetCellTop() / 15 - 2);
            EXPECT_EQ(box.Width(), 13);
            EXPECT_EQ(box.Height(), 13);
        }
        d.Click(IDCANCEL);
    });
}

// The highest level among the set bits decides the minor number: 0x0044 has bit 2 (6.19) and bit 6
// (6.23) and gives 23. Bit 15 alone stands for no level and gives 0. The family does not follow
// the order of the type numbers: 8101 and 8105 give 6, but 8103 between them gives 4.
TEST(FirmwareFunctionsTable, MinorNumbersAndFamilies) {
    EXPECT_EQ(CFirmwareFunctionsDlg::MinorFromFunctions(0x8000), 0u);
    EXPECT_EQ(CFirmwareFunctionsDlg::MinorFromFunctions(0x0044), 23u);
    EXPECT_EQ(CFirmwareFunctionsDlg::MinorFromFunctions(0x0003), 15u);
    const std::pair<int, const char*> families[] = {{8103, "4"}, {8105, "6"}, {8207, "7"}, {8111, "1"}, {8101, "6"}};
    for (const auto& [typ, family] : families) EXPECT_EQ(CFirmwareFunctionsDlg::FamilyText(typ), family) << typ;
}

// ---- from the comm unit dialog -------------------------------------------------------------------

TEST_F(FirmwareFunctionsDlgTest, TheCommUnitDialogOpensThemOnItsWorkingCopies) {
    using namespace commUnit;
    CModulList station;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // The flag starts cleared, so that the enabled module diagnosis box further down can only be
    // due to the functions dialog.
    unit->GetBkParameter1()->SetExtDiag(0);
    ui.OnDialog([&](plat::DialogDriver& d) {
        // An inner dialog's handler is registered before the click that opens it, because a modal
        // dialog holds up that click until it has closed. The functions dialog comes first, since
        // the DP dialog has to see the flag it sets.
        ui.OnDialog([](plat::DialogDriver& functions) {
            functions.Click(IDC_FW_BOX0 + 2);  // 6.19: diagnosis offset
            functions.Click(IDOK);
        });
        d.Click(IDC_CU_EXTENDED);
        d.Select(IDC_CU_TAB, 4);
        ui.OnDialog([](plat::DialogDriver& dp) {
            EXPECT_TRUE(dp.IsEnabled(IDC_DP_ADD_MODUL_DIAG)) << "the functions set the extended-diagnosis flag";
            dp.Click(IDC_DP_MODE_BIT0);
            dp.Click(IDOK);
        });
        d.Click(IDC_CU_DP_PARAMETER);
        d.Click(IDOK);
    });
    CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(station.GetMinFwRevision(), 19);
    EXPECT_EQ(station.GetFwSpecFunctions(), 0x800F) << "both functions of 6.19 and those below";
    EXPECT_EQ(unit->GetBkParameter1()->GetDpMode() & 1, 1);
}

TEST_F(FirmwareFunctionsDlgTest, AnOnlineStationShowsTheFunctionsReadOnly) {
    using namespace commUnit;
    CModulList station;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // Set before the comm unit dialog opens, so that the functions dialog started from it comes up
    // read-only.
    station.SetOnlineState(CModulList::kOnline);
    ui.OnDialog([&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& functions) {
            EXPECT_FALSE(functions.IsEnabled(IDC_FW_BOX0));
            functions.Click(IDCANCEL);
        });
        d.Click(IDC_CU_EXTENDED);
        d.Click(IDCANCEL);
    });
    CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
    dlg.DoModal();
}

}  // namespace
