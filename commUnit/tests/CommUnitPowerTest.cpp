// The comm unit dialog's backplane, extension, power supply and temperature-class rules as a
// person meets them: refusals with their messages, the extensions recomputed, the search for
// the supplies the station's load needs, the boxes P1..P6 per line, backplane and redundancy.

#include "commUnit/tests/CommUnitTestSupport.h"

namespace {

using cutest::Boxes;
using cutest::BuildStation;

// The order matters: BoxState walks this array, so position i in its string is box P(i+1), and the
// string tables in the tests rely on that.
constexpr int kBoxIds[6] = {commUnit::IDC_CU_P1, commUnit::IDC_CU_P2, commUnit::IDC_CU_P3, commUnit::IDC_CU_P4, commUnit::IDC_CU_P5, commUnit::IDC_CU_P6};

// Qel prepares a unit in the shared station and Run opens the dialog on it. Tests that loop over
// several cases build a local CModulList per case instead, so the modules of one case do not add
// to the load or the slots of the next.
class CommUnitPowerTest : public cutest::StandaloneTest {
protected:
    // A Qel station on the backplane with that many slots.
    CModul0* Qel(int backplane, int slotCount, int supply, const std::vector<cutest::ModulSpec>& modules = {}) {
        // Modules are placed before the backplane and slot count are set, so a test can combine
        // any slot with any backplane and leave the judgement to the dialog.
        CModul0* unit = BuildStation(station, 8105, FALSE, modules);
        unit->SetBackplaneType(backplane);
        unit->SetSlotCount(slotCount);
        unit->SetPowerSupplyType(supply);
        // Code 1 stores P1 alone. Any further bit found after OK was therefore added by the
        // dialog, as with 0x09 in the extension test.
        unit->SetPowerCode(1);
        return unit;
    }
    // The handler must be registered before DoModal, which blocks until the handler closes the
    // dialog with OK or Cancel. A test that expects a message box pushes its reply to answers
    // before calling this. The dialog object is gone on return, so tests that need it, for
    // IsChanged say, construct their own.
    INT_PTR Run(CModul0* unit, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        return dlg.DoModal();
    }
    // Per box: "." hidden; "x" checked, "o" unchecked, in capitals when disabled.
    static std::string BoxState(plat::DialogDriver& d) {
        // A Qel station with P1 required and P2 and P3 free gives "Xoo...": P1 checked and
        // disabled, P2 and P3 unchecked and enabled, P4 to P6 hidden.
        std::string out;
        for (int id : kBoxIds) {
            // Visibility is tested first, so a hidden box yields "." whatever check state it still
            // holds.
            if (!d.IsVisible(id)) {
                out += '.';
                continue;
            }
            out += d.Checked(id) == BST_CHECKED ? (d.IsEnabled(id) ? 'x' : 'X') : (d.IsEnabled(id) ? 'o' : 'O');
        }
        return out;
    }
    CModulList station;
};

// The power code packs the boxes that the line and backplane have, without gaps for absent ones.
// On Qel backplane 3, P1 and P4 take bits 0 and 1 and give 0x03, while on Qel backplane 2 all six
// boxes count, so P1, P3 and P6 give 1 + 4 + 32 = 0x25. The same code thus means different boxes
// on different backplanes.
TEST_F(CommUnitPowerTest, PowerCodeAndBoxesMapBothWays) {
    const struct {
        BOOL zun;
        int backplane;
        std::array<int, 6> boxes;
        int code;
    } cases[] = {
        {TRUE, 1, {1, 1, 0, 1, 0, 0}, 0x0B},
        {FALSE, 3, {1, 0, 0, 1, 0, 0}, 0x03},
        {FALSE, 4, {1, 1, 0, 1, 1, 0}, 0x0F},
        {FALSE, 2, {1, 0, 1, 0, 0, 1}, 0x25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCommUnitDlg::PowerCodeFromBoxes(c.zun, c.backplane, c.boxes), c.code) << c.backplane;
        EXPECT_EQ(CCommUnitDlg::BoxesFromPowerCode(c.zun, c.backplane, c.code), c.boxes) << c.backplane;
    }
    // Boxes a backplane does not have are cleared when the code is read.
    EXPECT_EQ(CCommUnitDlg::BoxesFromPowerCode(FALSE, 3, 0x3F), (std::array<int, 6>{1, 0, 0, 1, 0, 0}));
}

// The boxes shown are not a plain copy of the stored code. Zun without extension stores 0x0F but
// shows P2 unchecked, and with an extension code 0x01 still shows P3 checked, because the
// extension's first supply is required. Redundancy checks and locks all boxes the line and
// backplane have.
TEST_F(CommUnitPowerTest, TheBoxesFollowLineBackplaneExtensionAndRedundancy) {
    using namespace commUnit;
    const struct {
        const char* what;
        int typ;
        int backplane;
        int slotCount;
        int supply;
        int code;
        int redundancy;
        const char* boxes;
    } cases[] = {
        {"Zun without extension", 8205, 1, 24, 1, 0x0F, 0, "XO...."},
        {"Zun with extension", 8205, 1, 48, 1, 0x01, 0, "XOXo.."},
        {"Zun redundant with extension", 8205, 1, 48, 1, 0x01, 1, "XXXX.."},
        {"Qel single backplane", 8105, 0, 8, 0, 0x3F, 0, "......"},
        {"Qel galv. iso. without extension", 8105, 2, 24, 1, 0x00, 0, "Xoo..."},
        {"Qel galv. iso. with extension", 8105, 2, 48, 1, 0x00, 0, "XooXoo"},
        {"Qel 16 slotCount with extension", 8105, 4, 32, 1, 0x00, 0, "Xo.Xo."},
        {"Qel 8 slotCount with extension", 8105, 3, 16, 1, 0x00, 0, "X..X.."},
        {"Qel redundant with extension", 8105, 2, 48, 1, 0x00, 1, "XXXXXX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList stationOfCase;
        // Types above 8200 are the Zun rows of the table, so the flag follows from the type.
        CModul0* unit = BuildStation(stationOfCase, c.typ, c.typ > 8200);
        unit->SetBackplaneType(c.backplane);
        unit->SetSlotCount(c.slotCount);
        unit->SetPowerSupplyType(c.supply);
        unit->SetPowerCode(c.code);
        // Setting redundancy on this unit is enough for the boxes; no second comm unit is added
        // here.
        unit->SetRedundant(c.redundancy);
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_FALSE(d.IsVisible(IDC_CU_P1)) << "not on the first page";
            // The supply boxes sit on page 1, so they can be read only after this switch.
            d.Select(IDC_CU_TAB, 1);
            EXPECT_EQ(BoxState(d), c.boxes);
            d.Click(IDCANCEL);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
    }
}

// Stations as a file or the store leaves them, opened and closed with OK: the boxes show what
// the page's rules make of the stored power code (a redundant station stores every supply, see
// CModul0::CheckPowerCode), and the extension is counted by the backplane's own unit size.
TEST_F(CommUnitPowerTest, OkWithNothingChangedChangesNothing) {
    // In the last row 0x3F holds bits for boxes backplane 3 does not have. Packing the two boxes
    // shown would give 0x03, so an untouched OK must keep the stored code rather than write back
    // the repacked one. Sixteen slots on this backplane are two units of 8, hence one extension.
    const struct {
        const char* what;
        int typ;
        BOOL zun;
        int backplane;
        int slotCount;
        int supply;
        int code;
        bool redundant;
    } cases[] = {
        {"redundant Qel pair without extension", 8103, FALSE, 2, 24, 1, 0x3F, true},
        {"redundant Qel pair, supply 7581", 8103, FALSE, 2, 24, 0, 0x3F, true},
        {"redundant Zun pair without extension", 8203, TRUE, 1, 24, 1, 0x0F, true},
        {"Qel backplane 3 with one extension", 8105, FALSE, 3, 16, 1, 0x03, false},
        {"Qel backplane 3, every supply stored", 8105, FALSE, 3, 16, 1, 0x3F, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, c.typ, c.zun, {{5}});
        unit->SetBackplaneType(c.backplane);
        unit->SetSlotCount(c.slotCount);
        unit->SetPowerSupplyType(c.supply);
        unit->SetPowerCode(c.code);
        CModul0* second = nullptr;
        if (c.redundant) {
            POSITION pos = nullptr;
            // The second unit is made after the backplane, slot count, supply and power code of
            // the first are set, and before the first is marked redundant. The two are marked by
            // different calls: SetIsRedundant on the second, SetRedundant on the first.
            second = static_cast<CModul0*>(stationOfCase.AddModulCopy(unit, pos, c.zun));
            second->SetIsRedundant(TRUE);
            second->SetPcBusAddress(0x81);
            stationOfCase.SortBySlot();
            unit->SetRedundant(1);
        }
        // The setup calls above may themselves mark the units as modified. Clearing the flags last
        // makes IsModified after the dialog report the dialog's work alone.
        unit->ClearModified();
        if (second != nullptr) second->ClearModified();
        ui.OnDialog(Answering([](plat::DialogDriver& d) { d.Click(IDOK); }));
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(dlg.IsChanged());
        EXPECT_FALSE(unit->IsModified());
        EXPECT_EQ(unit->GetPowerCode(), c.code);
        EXPECT_EQ(unit->GetSlotCount(), c.slotCount);
        if (second != nullptr) {
            EXPECT_FALSE(second->IsModified());
        }
    }
}

// A refused choice shows one message, puts the selection back to the old backplane and leaves the
// unit as it was, even when the dialog is then closed with OK.
TEST_F(CommUnitPowerTest, BackplaneChoicesThatLeaveModulesOutAreRefused) {
    using namespace commUnit;
    // In the first row 48 slots are one extension of 24, which covers slot 40. Choice 4 offers 16
    // slots per unit, at most 32 with its extension, so the module would be left out.
    const struct {
        const char* what;
        int backplane;
        int slotCount;
        int redundancy;
        int moduleSlot;
        int choice;
        const char* message;
    } cases[] = {
        {"slot 40 beyond 2 x 16 slots", 1, 48, 0, 40, 4,
         "This selection is not possible. You are using slots, which are greater than your selection would offer."},
        {"slot 1 on a backplane for two comm units", 0, 8, 0, 1, 2,
         "This selection is not possible. You have placed modules at slots, which are  not possible to be placed at the "
         "selected backplane."},
        {"a single backplane under redundancy", 2, 24, 1, 5, 0,
         "You could not select a single backplane while having redundant Comm Uints.\nThe first tow slots are needed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, 8105, FALSE, {{c.moduleSlot}});
        unit->SetBackplaneType(c.backplane);
        unit->SetSlotCount(c.slotCount);
        unit->SetRedundant(c.redundancy);
        // The recorded message boxes accumulate over the cases because ui belongs to the fixture,
        // so the test compares against the count before this case.
        const size_t before = Boxes(ui).size();
        ui.OnDialog([&](plat::DialogDriver& d) {
            // The reply has to be queued first, since the message box opens inside the Select
            // call.
            ui.AnswerMessageBox(IDOK);
            d.Select(IDC_CU_BACKPLANE, c.choice);
            EXPECT_EQ(d.Selection(IDC_CU_BACKPLANE), c.backplane);
            d.Click(IDOK);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        // Stops the test before back() is called on a possibly empty list. The exact count also
        // shows that OK raised no second message.
        ASSERT_EQ(Boxes(ui).size(), before + 1);
        EXPECT_EQ(Boxes(ui).back(), c.message);
        EXPECT_EQ(unit->GetBackplaneType(), c.backplane);
    }
}

// The number of extensions is slots divided by unit size, rounded up, less one. With 24 slots that
// is 24 / 8 - 1 = 2 on the single backplane and 24 / 24 - 1 = 0 on backplane 2, so the slot count
// stays 24 while the extension selection changes.
TEST_F(CommUnitPowerTest, ANewBackplaneRecomputesTheExtensionsFromTheSlots) {
    using namespace commUnit;
    CModul0* unit = Qel(0, 24, 0);  // 8 slotCount and 2 extensions
    Run(unit, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_CU_EXTENSIONS), 2);
        d.Select(IDC_CU_BACKPLANE, 2);
        EXPECT_EQ(d.Items(IDC_CU_EXTENSIONS), (std::vector<CString>{"0", "1"}));
        EXPECT_EQ(d.Selection(IDC_CU_EXTENSIONS), 0) << "ceil(24 / 24) - 1";
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetBackplaneType(), 2);
    EXPECT_EQ(unit->GetSlotCount(), 24);
}

TEST_F(CommUnitPowerTest, FewerExtensionsThanTheModulesNeedAreRefused) {
    using namespace commUnit;
    // Slot 30 lies beyond the first 24 slots, so the one extension behind the 48 slots is needed
    // and choosing 0 must spring back to 1.
    CModul0* unit = Qel(2, 48, 0, {{30}});
    answers.push_back(IDOK);
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_EXTENSIONS, 0);
        EXPECT_EQ(d.Selection(IDC_CU_EXTENSIONS), 1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(ui).size(), 1u);
}

// The supply search of a new extension counts that extension: its first supply is required, so
// P4 cannot be unchecked and OK stores it.
TEST_F(CommUnitPowerTest, AChosenExtensionIsCountedBySupplySearch) {
    using namespace commUnit;
    CModul0* unit = Qel(2, 24, 1, {{3, 0.1f, 10.0f}});
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 1);
        EXPECT_EQ(BoxState(d), "Xoo...");
        d.Select(IDC_CU_EXTENSIONS, 1);
        EXPECT_EQ(BoxState(d), "XooXoo");
        // P4 is already disabled here, as the capital X shows; the click confirms that it stays
        // checked all the same.
        d.Click(IDC_CU_P4);
        EXPECT_EQ(d.Checked(IDC_CU_P4), BST_CHECKED);
        d.Click(IDOK);
    });
    // Two units of 24 slots, the base and the chosen extension.
    EXPECT_EQ(unit->GetSlotCount(), 48);
    EXPECT_EQ(unit->GetPowerCode(), 0x09) << "P1 and P4";
}

TEST_F(CommUnitPowerTest, TheGalvanicallyIsolatedSupplyGetsTheSuppliesTheLoadNeeds) {
    using namespace commUnit;
    // Capitals mark the supplies the load requires. At 20 the search adds P2 and locks both, while
    // P3 stays free to add. Code 0 marks the refused row and steers both the queued reply and the
    // checks after the dialog.
    const struct {
        float load12V;
        const char* boxes;  // after the choice
        int code;           // after OK; 0: refused
    } cases[] = {
        {10.0f, "Xoo...", 0x01},  // one supply; P1 cannot be unchecked
        {20.0f, "XXo...", 0x03},  // two: P2 added, neither can be unchecked
        {40.0f, "XXX...", 0x07},  // three: P3 and P2 added
        {60.0f, "......", 0},     // more than three carry: refused, the 7581 stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load12V);
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, 8105, FALSE, {{3, 0.1f, c.load12V}});
        unit->SetBackplaneType(2);
        unit->SetSlotCount(24);
        // Starting from supply 0 makes the later choice of 1 a real change, which is what sets off
        // the search.
        unit->SetPowerSupplyType(0);
        unit->SetPowerCode(1);
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Select(IDC_CU_TAB, 1);
            if (c.code == 0) ui.AnswerMessageBox(IDOK);
            d.Select(IDC_CU_SUPPLY, 1);
            EXPECT_EQ(BoxState(d), c.boxes);
            // OK is clicked after a refusal too, which proves that the rejected supply is not
            // stored on the way out.
            d.Click(IDOK);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        if (c.code == 0) {
            EXPECT_EQ(Boxes(ui).back(), "The choosen power supply did not have enough power.");
            EXPECT_EQ(unit->GetPowerSupplyType(), 0);
        } else {
            EXPECT_EQ(unit->GetPowerSupplyType(), 1);
            EXPECT_EQ(unit->GetPowerCode(), c.code);
        }
    }
}

// The 12V load of 26 fits the 30 allowed under T4 but not the 24 of T6. The click on T6 therefore
// falls back to T4, and class and limit stay as they were.
TEST_F(CommUnitPowerTest, T6IsRefusedWhileTheLoadExceedsItsLimits) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8205, TRUE, {{3, 0.5f, 26.0f}});
    unit->SetBackplaneType(1);
    unit->SetSlotCount(24);
    unit->SetPowerSupplyType(1);
    answers.push_back(IDOK);
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 5);
        EXPECT_TRUE(d.IsVisible(IDC_CU_T6));
        EXPECT_FALSE(d.IsVisible(IDC_CU_FORMAT1));
        d.Click(IDC_CU_T6);
        EXPECT_EQ(d.Checked(IDC_CU_T4), BST_CHECKED);
        d.Click(IDOK);
    });
    // Guards the access to element 0 below, which would be undefined on an empty list.
    ASSERT_FALSE(Boxes(ui).empty());
    EXPECT_EQ(Boxes(ui)[0],
              "You have installed too much power for T6. Switching over will be possibleConfiguration will be accepted "
              "if you delete some modules.\n(12V: <24W ;5.4V: <4W)");
    EXPECT_EQ(unit->GetTClass(), 0);
    EXPECT_FLOAT_EQ(station.GetLimit12V(0), 30.0f);
}

// A load of 10 is below 24, so T6 is stored as class 1 and the station's 12V limit drops from 30
// to 24.
TEST_F(CommUnitPowerTest, T6WithinTheLimitsIsTakenAndQelStationsHaveNoTemperatureClass) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8205, TRUE, {{3, 0.5f, 10.0f}});
    unit->SetBackplaneType(1);
    unit->SetSlotCount(24);
    unit->SetPowerSupplyType(1);
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 5);
        d.Click(IDC_CU_T6);
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetTClass(), 1);
    EXPECT_FLOAT_EQ(station.GetLimit12V(0), 24.0f);

    // A separate list keeps the Qel unit apart from the Zun unit already in station. On a Qel
    // station page 5 shows neither the class choice nor the format controls.
    CModulList qel;
    CModul0* qelUnit = BuildStation(qel, 8105, FALSE);
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 5);
        EXPECT_FALSE(d.IsVisible(IDC_CU_T4));
        EXPECT_FALSE(d.IsVisible(IDC_CU_FORMAT1));
        d.Click(IDCANCEL);
    });
    CCommUnitDlg dlg(nullptr, &qel, qelUnit, IDOK, TRUE);
    dlg.DoModal();
}

// The supply choice is written to the unit and the station's limits while the dialog is still
// open, so Cancel has to undo both: type 2 back to 1, and the 5.4V limit from 5.4 back to 4.0.
TEST_F(CommUnitPowerTest, CancelPutsBackTheZunSupplyTypeAndItsLimits) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8205, TRUE, {{3, 0.5f, 5.0f}});
    unit->SetBackplaneType(1);
    unit->SetSlotCount(24);
    unit->SetPowerSupplyType(1);
    station.SetPowerLimits(-1);
    // The handler reads unit and station by reference in the middle of the dialog. That works
    // because Run does not return before the dialog has closed.
    Run(unit, [&](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 1);
        d.Select(IDC_CU_SUPPLY, 2);
        EXPECT_EQ(unit->GetPowerSupplyType(), 2) << "a Zun supply that carries the load is taken at once";
        EXPECT_FLOAT_EQ(station.GetLimit5V4(0), 5.4f);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(unit->GetPowerSupplyType(), 1);
    EXPECT_FLOAT_EQ(station.GetLimit5V4(0), 4.0f);
}

}  // namespace
