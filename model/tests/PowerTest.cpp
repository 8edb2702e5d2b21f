// Power budget of a station (loads, derating, limits, the check with its messages) and the slot
// rules of the backplanes.
#include <string>
#include <vector>

#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// Builds small stations in a shared module list and checks their power budget and slot rules. A
// station starts with a comm unit that draws nothing, so the loads a test adds are the exact sums
// to expect. Loads are summed per segment, limits follow from the supplies, and the budget check
// compares the two and reports through the recorded message boxes. Loads have to be computed
// before load-dependent limits are read, and a box needs its answer queued before the check that
// shows it.
class PowerTest : public ListTest {
protected:
    // A comm unit of the line that draws nothing itself.
    CModul0* Station(BOOL zun, int supplyType, int backplaneType) {
        CModul0* unit = AddCommUnit(zun ? 8205 : 8105, zun);
        unit->SetPower5V4(0.0f);
        unit->SetPower12V(0.0f);
        unit->SetPowerSupplyType(supplyType);
        unit->SetBackplaneType(backplaneType);
        return unit;
    }
    // The module is returned by reference so that a test can later pass it as the inserted one or
    // find it for removal.
    CStandInModul& Load(int slot, float p5V4, float p12V) {
        CStandInModul& m = AddModul(slot);
        m.SetPower(p5V4, p12V);
        return m;
    }
    // Gives an empty string when no box was shown, so a text comparison fails cleanly instead of
    // reading a missing entry.
    std::string LastText() const { return boxes.Count() > 0 ? boxes.Last().text.Str() : std::string(); }
};

// Every backplane type of both lines, and types no backplane has (they take the line's "other").
TEST_F(PowerTest, BackplaneTables) {
    struct Row {
        BOOL zun;
        int type;
        int base, rows, boxes, reserved;
    };
    const Row rows[] = {
        {TRUE, 0, 10, 1, 1, 1},
        {TRUE, 1, 24, 2, 2, 1},
        {TRUE, 2, 24, 2, 1, 1},
        {TRUE, 3, 24, 2, 1, 1},
        {TRUE, 4, 24, 2, 1, 1},
        {TRUE, 5, 24, 2, 1, 1},
        {TRUE, 6, 24, 2, 1, 1},
        {TRUE, -1, 24, 2, 1, 1},
        {FALSE, 0, 8, 1, 6, 0},
        {FALSE, 1, 8, 1, 6, 1},
        {FALSE, 2, 24, 1, 2, 1},
        {FALSE, 3, 8, 1, 2, 0},
        {FALSE, 4, 16, 1, 2, 0},
        {FALSE, 5, 14, 1, 1, 1},
        {FALSE, 6, 8, 1, 1, 0},
        {FALSE, 7, 8, 1, 1, 0},
        {FALSE, -1, 8, 1, 1, 0},
        {FALSE, 255, 8, 1, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + (r.zun ? " Zun" : " Qel"));
        EXPECT_EQ(CModulList::GetBaseSlotCount(r.zun, r.type), r.base);
        EXPECT_EQ(CModulList::GetRowCount(r.zun, r.type), r.rows);
        EXPECT_EQ(CModulList::GetExtensionChoiceCount(r.zun, r.type), r.boxes);
        // The Zun types answer 1 here as well, but the slot rule does not apply the reservation on
        // that line: SlotRule below finds slots 1 and 2 free on Zun type 1.
        EXPECT_EQ(CModulList::FirstSlotsReserved(r.zun, r.type), r.reserved);
    }
}

TEST_F(PowerTest, LoadsAreSummedPerSegmentWithoutTheRedundantUnit) {
    CModul0* unit = Station(FALSE, 1, 0);  // Qel type 0: 8 base slots
    unit->SetPower5V4(1.5f);
    POSITION pos = nullptr;
    CModul* second = list.AddModulCopy(unit, pos, FALSE);
    // Marked redundant, the second unit must add nothing. Counting another 1.5 for it would raise
    // the base sum from 2.25 to 3.75.
    second->SetIsRedundant(TRUE);
    Load(1, 0.5f, 1.0f);
    // Slot 8 is the last base slot and slot 9 the first of the extension, so the two loads fall on
    // either side of the segment border. The base gets 1.5 + 0.5 + 0.25 = 2.25 and the extension
    // 1.0.
    Load(8, 0.25f, 2.0f);
    Load(9, 1.0f, 4.0f);
    list.ComputeLoads();
    EXPECT_FLOAT_EQ(list.GetLoad5V4(0), 2.25f);
    EXPECT_FLOAT_EQ(list.GetLoad12V(0), 3.0f);
    EXPECT_FLOAT_EQ(list.GetLoad5V4(1), 1.0f);
    EXPECT_FLOAT_EQ(list.GetLoad12V(1), 4.0f);
}

struct DerateCase {
    BOOL zun;
    int supplyType;
    float load5V4;
    float load12V;
    float limit12V;
    float limit5V4;
};

// On the derated Zun supplies the load of one voltage lowers the limit of the other. With type 1,
// a 12 V load of 7.2 leaves the 5.4 V limit at 4.0, and 10.0 brings it down to 3.8157895. A 5.4 V
// load of 2.5 leaves the 12 V limit at 30.0, and 3.0 cuts it to 22.4.
TEST_F(PowerTest, DeratedLimits) {
    const DerateCase cases[] = {
        {TRUE, 1, 0.0f, 7.2f, 30.0f, 4.0f},
        {TRUE, 1, 0.0f, 10.0f, 30.0f, 3.8157895f},
        {TRUE, 1, 2.5f, 0.0f, 30.0f, 4.0f},
        {TRUE, 1, 3.0f, 0.0f, 22.4f, 4.0f},
        {TRUE, 2, 2.0f, 0.0f, 30.0f, 7.0705476f},
        {TRUE, 3, 3.0f, 10.0f, 19.454844f, 4.4682496f},
        {TRUE, 0, 3.0f, 10.0f, 100.0f, 30.0f},
        {FALSE, 1, 3.0f, 10.0f, 50.4f, 7.5f},
        {FALSE, 2, 3.0f, 10.0f, 100.0f, 30.0f},
    };
    for (const DerateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.supplyType) + (c.zun ? " Zun" : " Qel"));
        // Without this the loads of the previous case would be added to the new ones.
        list.DeleteAll();
        Station(c.zun, c.supplyType, 2);  // Qel: three supplies in the base station
        Load(1, c.load5V4, c.load12V);
        // The derated limits depend on the summed loads, so the sums must be up to date first.
        list.ComputeLoads();
        EXPECT_NEAR(list.GetDerated12VLimit(0, c.supplyType), c.limit12V, 1e-4);
        EXPECT_NEAR(list.GetDerated5V4Limit(0, c.supplyType), c.limit5V4, 1e-5);
    }
}

TEST_F(PowerTest, QelLimitsFollowTheSuppliesFitted) {
    CModul0* unit = Station(FALSE, 1, 2);
    // Each set bit is a fitted supply, the base station's positions in the low bits. Type 2 has
    // three positions per segment, so 0x07 fills the base station: 3 * 16.8 = 50.4 and 3 * 2.5 =
    // 7.5.
    unit->SetPowerCode(0x07);
    list.SetPowerLimits(-1);
    EXPECT_FLOAT_EQ(list.GetLimit12V(1), 50.4f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(1), 7.5f);
    EXPECT_FLOAT_EQ(list.GetLimit12V(2), 0.0f);  // no supply in the extension box
    // Bits 0 and 3 put one supply in the base station and one in the extension box. The limits use
    // index 1 and 2 for these segments, while GetSupplyCount numbers them from 0.
    unit->SetPowerCode(0x09);
    list.SetPowerLimits(-1);
    EXPECT_FLOAT_EQ(list.GetLimit12V(1), 16.8f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(1), 2.5f);
    EXPECT_FLOAT_EQ(list.GetLimit12V(2), 16.8f);
    EXPECT_EQ(list.GetSupplyCount(0), 1);
    EXPECT_EQ(list.GetSupplyCount(1), 1);
    unit->SetBackplaneType(4);  // two positions per segment
    // With two positions per segment, 0x0E splits into binary 10 for the base station and 11 for
    // the extension box, hence one and two supplies.
    unit->SetPowerCode(0x0E);
    EXPECT_EQ(list.GetSupplyCount(0), 1);
    EXPECT_EQ(list.GetSupplyCount(1), 2);

    // With redundancy one supply is held in reserve and does not count: of three fitted, two give
    // 2 * 16.8 = 33.6 and 2 * 2.5 = 5.0.
    unit->SetRedundant(1);
    unit->SetBackplaneType(2);
    unit->SetPowerCode(0x07);
    list.SetPowerLimits(1);
    EXPECT_FLOAT_EQ(list.GetLimit12V(0), 33.6f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(0), 5.0f);
    EXPECT_FLOAT_EQ(list.GetLimit12V(1), 33.6f);

    // Another supply type leaves the limits as they are.
    list.SetPowerLimits(2);
    EXPECT_FLOAT_EQ(list.GetLimit12V(0), 33.6f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(1), 5.0f);
}

TEST_F(PowerTest, ZunLimitsFollowSupplyAndTemperatureClass) {
    CModul0* unit = Station(TRUE, 0, 1);
    // -1 takes the supply type set on the comm unit, while another value asks for the limits of
    // that type instead.
    list.SetPowerLimits(-1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(list.GetLimit12V(i), 35.0f);
        EXPECT_FLOAT_EQ(list.GetLimit5V4(i), 7.5f);
    }
    list.SetPowerLimits(2);
    EXPECT_FLOAT_EQ(list.GetLimit12V(0), 30.0f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(0), 5.4f);
    // The lower of the nominal and the derated value is the limit.
    EXPECT_FLOAT_EQ(list.GetLimit5V4(1), 5.4f);  // 7.07 derated is above the nominal value
    unit->SetTClass(1);
    list.SetPowerLimits(1);
    EXPECT_FLOAT_EQ(list.GetLimit12V(0), 24.0f);
    EXPECT_FLOAT_EQ(list.GetLimit5V4(0), 4.0f);
    EXPECT_FLOAT_EQ(list.GetLimit12V(1), 24.0f);
}

TEST_F(PowerTest, LoadEqualToTheLimitFits) {
    CModul0* unit = Station(FALSE, 1, 2);
    unit->SetPowerCode(0x01);  // one supply: 2.5 W and 16.8 W
    // The sums hit the limits exactly, 1.0 + 1.5 = 2.5 and 8.4 + 8.4 = 16.8, so an overload must
    // mean strictly greater.
    Load(3, 1.0f, 8.4f);
    Load(4, 1.5f, 8.4f);
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, -1), 1);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(list.GetStationFaults(), 0);
}

TEST_F(PowerTest, ExplicitSupplyTypeReportsTheSegmentAndChangesNothing) {
    CModul0* unit = Station(FALSE, 1, 0);  // 8 base slots
    unit->SetPowerCode(0x09);              // one supply per segment: 2.5 W
    Load(3, 1.0f, 0.0f);
    Load(9, 2.0f, 0.0f);
    Load(10, 1.0f, 0.0f);
    // Only the extension box is over, with 2.0 + 1.0 = 3.0 against 2.5, and -2 names it. After the
    // next load the base station is over too, and it is the one reported, as -1.
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, 1), -2);
    Load(4, 2.0f, 0.0f);
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, 1), -1);
    EXPECT_EQ(list.GetCount(), 5);
    // Asking about a given supply type is a silent trial: no box, no fault flag, no module
    // removed.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(list.GetStationFaults(), 0);
}

TEST_F(PowerTest, QelStationWithAnotherSupplyIsNotChecked) {
    Station(FALSE, 2, 2);
    Load(3, 50.0f, 100.0f);
    // The 5.4 V load of 50 is above the 30 that DeratedLimits expects for this supply, so the
    // result 1 shows that no comparison took place.
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, -1), 1);
}

TEST_F(PowerTest, OverloadedStationIsReportedButKeepsItsModules) {
    CModul0* unit = Station(FALSE, 1, 2);
    unit->SetPowerCode(0x01);
    Load(3, 1.5f, 0.0f);
    CStandInModul& last = Load(4, 1.5f, 0.0f);
    boxes.Answer(IDOK);
    MainWindowRecorder window;
    // No inserted module is passed, so there is none to refuse. The check can just report the
    // overload and set the fault flag.
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, -1), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(window.deleting.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(LastText(),
              "The 5.4 V load of the Base Station exceeds its limit (3.00 W, limit 2.50 W). \n"
              "The station can't be stored or downloaded until modules are removed.");
    EXPECT_EQ(boxes.Last().caption, std::optional<CString>("! Attention !"));
    EXPECT_EQ(boxes.Last().type, UINT(MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND));
    EXPECT_EQ(list.GetStationFaults(), CModulList::kFaultPower);

    // The user removes a module: the station fits again.
    list.DeleteAt(list.Find(&last));
    // The next check clears the fault flag, since the remaining 1.5 W is within 2.5 W.
    EXPECT_EQ(list.CheckPowerBudget(nullptr, nullptr, -1), 1);
    EXPECT_EQ(list.GetStationFaults(), 0);
}

TEST_F(PowerTest, ModulThatDoesNotFitIsRefused) {
    CModul0* unit = Station(FALSE, 1, 0);  // 8 base slots
    unit->SetPowerCode(0x09);
    CStandInModul& older = Load(3, 0.0f, 10.0f);
    Load(9, 0.0f, 10.0f);
    // Brings the base station to 10 + 10 = 20 W against 16.8 W. The extension box with its 10 W
    // stays within its own limit.
    CStandInModul& inserted = Load(3, 0.0f, 10.0f);  // placed in the slot of an older one
    boxes.Answer(IDOK);
    MainWindowRecorder window;
    BOOL removed = FALSE;
    EXPECT_FALSE(list.CheckStation(nullptr, &inserted, &removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(window.deleting, std::vector<CObject*>{&inserted});
    // Two modules share slot 3 at this point, so the refusal has to go by the module passed in and
    // not by its slot number.
    EXPECT_EQ(list.GetModulAtSlot(3), &older);  // the configured module stays
    EXPECT_EQ(Slots(), (std::vector<int>{0, 3, 9}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(LastText(), "No space for another 12 V module. \nYou can't insert this module in the selected box.");
    // Without the refused module the station fits again, so no fault remains.
    EXPECT_EQ(list.GetStationFaults(), 0);
}

TEST_F(PowerTest, NewModulOutsideTheOverloadedSegmentStays) {
    CModul0* unit = Station(FALSE, 1, 0);
    unit->SetPowerCode(0x09);
    Load(9, 3.0f, 0.0f);                            // the extension box is overloaded already
    CStandInModul& inserted = Load(2, 1.0f, 0.0f);  // the new module goes into the base station
    boxes.Answer(IDOK);
    // Starts as TRUE so that the check has to write FALSE itself. The test above starts from FALSE
    // for the same reason.
    BOOL removed = TRUE;
    // Removing the new module would not help, because the 3.0 W over the limit of 2.5 W sit in the
    // other segment. The overload is reported and the module stays.
    EXPECT_EQ(list.CheckPowerBudget(nullptr, &inserted, -1, &removed), 0);
    EXPECT_FALSE(removed);
    EXPECT_EQ(list.GetModulAtSlot(2), &inserted);
    EXPECT_NE(LastText().find("Extension Box"), std::string::npos);
    EXPECT_EQ(list.GetStationFaults(), CModulList::kFaultPower);
}

// A double-width module may not start in the last slot of a row: on Qel type 0 it fits at 7 but
// not at 8 or 16. Slot 2 is refused on Qel type 2, where the first slots are reserved, and
// accepted on type 0.
TEST_F(PowerTest, FitsBackplane) {
    struct Case {
        BOOL zun;
        int type;
        int slot;
        int width;
        BOOL fits;
    };
    const Case cases[] = {
        {FALSE, 0, 8, 2, FALSE},
        {FALSE, 0, 7, 2, TRUE},
        {FALSE, 0, 16, 2, FALSE},
        {FALSE, 0, 8, 1, TRUE},
        {FALSE, 2, 2, 1, FALSE},
        {FALSE, 0, 2, 1, TRUE},
        {FALSE, 2, 24, 2, FALSE},
        {FALSE, 2, 48, 2, FALSE},
        {TRUE, 1, 24, 2, FALSE},
        {TRUE, 1, 23, 2, TRUE},
        {TRUE, 1, 2, 1, TRUE},
        {TRUE, 0, 10, 2, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " on " + std::to_string(c.type) + (c.zun ? " Zun" : " Qel"));
        list.DeleteAll();
        AddCommUnit(c.zun ? 8205 : 8105, c.zun);
        AddModul(c.slot).SetWidth(c.width);
        // The type is an argument and is not set on the comm unit, so a change of backplane can be
        // tried before it is made.
        EXPECT_EQ(list.FitsBackplane(c.type), c.fits);
    }
    CModulList empty;
    // A list without a comm unit and modules fits no backplane, not even one with free first
    // slots.
    EXPECT_FALSE(empty.FitsBackplane(0));
}

// The one slot rule of insert, paste, drop and the system configuration dialog.
TEST_F(PowerTest, SlotRule) {
    struct Case {
        const char* what;
        BOOL zun;
        int type;
        int slots;
        std::vector<int> occupied;
        int width;
        std::vector<int> free;
    };
    // For a double width both slots must be free and in the same row. With 3 and 6 occupied on Qel
    // type 0, a start at 2 or 5 runs into them and 8 is the row end, which leaves 1, 4 and 7.
    const Case cases[] = {
        {"Qel 4: first slots free, 16 per row", FALSE, 4, 16, {}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"Qel 4: double width not at 16, slot 8 is inside the row", FALSE, 4, 16, {}, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"Qel 3: slots 1 and 2 are not reserved", FALSE, 3, 8, {}, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Qel 1: slots 1 and 2 reserved", FALSE, 1, 8, {}, 1, {3, 4, 5, 6, 7, 8}},
        {"Qel 2: reserved, double width not at the row end 24", FALSE, 2, 24, {5}, 2, {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"Qel 0 with extension: row ends 8 and 16", FALSE, 0, 16, {}, 2, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
        {"double width needs the next slot free", FALSE, 0, 8, {3, 6}, 2, {1, 4, 7}},
        {"Zun 1: two rows of 12", TRUE, 1, 24, {}, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"Zun 0: one row of 10, the first slots are not reserved on Zun", TRUE, 0, 10, {1}, 2, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"occupied slots", TRUE, 0, 10, {1, 4, 10}, 1, {2, 3, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.DeleteAll();
        CModul0* unit = Station(c.zun, 1, c.type);
        unit->SetSlotCount(c.slots);
        // Stops here if the count did not take effect, as the free slots below would then be
        // measured against another station size.
        ASSERT_EQ(list.GetSlotCount(), c.slots);
        list.SetZun(c.zun);
        for (int slot : c.occupied) AddModul(slot);
        EXPECT_EQ(list.GetFreeSlots(c.width), c.free);
        // Slot 0 belongs to the comm unit and is never free for a module. The line after it tests
        // the first slot past the end.
        EXPECT_FALSE(list.CanPlaceModul(0, 1));
        EXPECT_FALSE(list.CanPlaceModul(c.slots + 1, 1));
    }
    // A double-width module covers its second slot.
    list.DeleteAll();
    Station(FALSE, 1, 0)->SetSlotCount(8);
    AddModul(3).SetWidth(2);
    EXPECT_EQ(list.GetFreeSlots(1), (std::vector<int>{1, 2, 5, 6, 7, 8}));
    // The module covers 3 and 4, so a start at 2 would collide with it, and 8 is the end of the
    // row.
    EXPECT_EQ(list.GetFreeSlots(2), (std::vector<int>{1, 5, 6, 7}));
}

TEST_F(PowerTest, ShowMessageFillsTextsAndNumbers) {
    boxes.Answer(IDCANCEL);
    // The flag makes the first argument a text number, so 62073 is replaced by its text "12 V".
    // Caption number 0 selects the standard caption, and the user's answer is returned.
    EXPECT_EQ(CModulList::ShowMessage(nullptr, 62071, MB_OKCANCEL, MB_ICONERROR, 0, CModulList::kArg1IsText, 62073, 5),
              IDCANCEL);
    EXPECT_EQ(LastText(), "No space for another 12 V module. \nYou can't insert this module in the selected box.");
    EXPECT_EQ(boxes.Last().caption, std::optional<CString>("! Attention !"));
    EXPECT_EQ(boxes.Last().type, UINT(MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND));
    boxes.Answer(IDOK);
    // Without the flag the argument is printed as the number 7, and a caption number other than 0
    // replaces the standard caption.
    CModulList::ShowMessage(nullptr, 62071, MB_OK, 0, 62072, 0, 7, 0);
    EXPECT_EQ(LastText(), "No space for another 7 module. \nYou can't insert this module in the selected box.");
    EXPECT_EQ(boxes.Last().caption, std::optional<CString>("5.4 V"));
}

}  // namespace
}  // namespace listtest
