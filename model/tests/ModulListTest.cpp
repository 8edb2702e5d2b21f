// CModulList as a container: order, traversal, search, deletion with its notifications, flags,
// the firmware mode and the command codes around a download.
#include <string>
#include <vector>

#include "model/ModulListStringIds.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// Adds a builder for redundant stations to the shared list fixture, whose list and helper methods
// the tests below use.
class ModulListTest : public ListTest {
protected:
    // A redundant station: two comm units, then I/O modules in the slots given.
    void BuildRedundantStation(std::initializer_list<int> slots) {
        // Two different flags are involved: SetRedundant(1) on the first unit makes the station
        // redundant, SetIsRedundant(TRUE) marks the second unit itself. The second one is set
        // after copying, because a copy takes that flag over from its source and the first unit
        // must stay unmarked.
        CModul0* first = AddCommUnit(8105);
        first->SetRedundant(1);
        POSITION pos = nullptr;
        // With a null position the copy goes to the end of the list, directly behind the first
        // unit.
        CModul* second = list.AddModulCopy(first, pos, FALSE);
        second->SetIsRedundant(TRUE);
        for (int slot : slots) AddModul(slot);
    }
};

TEST_F(ModulListTest, SortBySlotIsStable) {
    list.SortBySlot();  // empty
    EXPECT_TRUE(list.IsEmpty());
    AddModul(5);
    list.SortBySlot();
    EXPECT_EQ(Slots(), std::vector<int>{5});

    BuildRedundantStation({9, 3, 7, 3, 1});
    // The list now reads 5, 0, 0, 9, 3, 7, 3, 1, so the units are at indexes 1 and 2 and the two
    // modules of slot 3 at 4 and 6. The pointers are taken before sorting to recognise the same
    // objects afterwards.
    CModul* firstUnit = list.GetAt(list.FindIndex(1));
    CModul* secondUnit = list.GetAt(list.FindIndex(2));
    CModul* firstThree = list.GetAt(list.FindIndex(4));
    CModul* secondThree = list.GetAt(list.FindIndex(6));
    list.SortBySlot();
    EXPECT_EQ(Slots(), (std::vector<int>{0, 0, 1, 3, 3, 5, 7, 9}));
    // Both comm units have slot 0, so nothing but a stable sort keeps the first one in front.
    // GetNextSkipRedundant depends on that order, because it passes over the second.
    EXPECT_EQ(list.GetAt(list.FindIndex(0)), firstUnit);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), secondUnit);
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), firstThree);
    EXPECT_EQ(list.GetAt(list.FindIndex(4)), secondThree);
}

TEST_F(ModulListTest, NextSkipRedundantSkipsTheSecondCommUnit) {
    BuildRedundantStation({1, 2});
    POSITION pos = list.GetHeadPosition();
    // The call returns the first unit and already moves the position beyond the second, so the
    // next module is the one in slot 1.
    EXPECT_EQ(list.GetNextSkipRedundant(pos), list.GetHead());
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetAt(pos)->GetSlot(), 1);
    EXPECT_EQ(list.GetNextSkipRedundant(pos)->GetSlot(), 1);
    EXPECT_EQ(list.GetNextSkipRedundant(pos)->GetSlot(), 2);
    EXPECT_EQ(pos, nullptr);

    // With nothing behind the two units, the first step must already end the walk with a null
    // position. The test sets no redundancy flag on these units, and the second is skipped all the
    // same.
    CModulList unitsOnly;
    POSITION p = nullptr;
    CModul* unit = unitsOnly.CreateModul(8105, p, FALSE);
    unitsOnly.AddModulCopy(unit, p, FALSE);
    POSITION walk = unitsOnly.GetHeadPosition();
    EXPECT_EQ(unitsOnly.GetNextSkipRedundant(walk), unit);
    EXPECT_EQ(walk, nullptr);
}

TEST_F(ModulListTest, SlotSearchKnowsDoubleWidthModules) {
    AddCommUnit();
    AddModul(2);
    CStandInModul& wide = AddModul(23, 1108);
    // A module of width 2 in slot 23 also covers slot 24, so both slots find it and the last used
    // slot is 23 + 2 - 1 = 24.
    wide.SetWidth(2);
    EXPECT_EQ(list.GetModulAtSlot(23), &wide);
    EXPECT_EQ(list.GetModulAtSlot(24), &wide);
    EXPECT_EQ(list.GetModulAtSlot(25), nullptr);
    EXPECT_EQ(list.GetLastUsedSlot(), 24);

    CModulList empty;
    // An empty list and a list with just the comm unit in slot 0 both answer 0, so this result
    // can't tell them apart.
    EXPECT_EQ(empty.GetLastUsedSlot(), 0);
    POSITION pos = nullptr;
    empty.CreateModul(8105, pos, FALSE);
    EXPECT_EQ(empty.GetLastUsedSlot(), 0);
}

TEST_F(ModulListTest, SelectionAndChannelSearch) {
    AddCommUnit();
    CStandInModul& a = AddModul(1);
    CStandInModul& b = AddModul(2);
    a.SetChannels(2, 0);
    b.SetChannels(0, 1);
    EXPECT_EQ(list.GetFirstSelected(), nullptr);
    EXPECT_TRUE(list.SelectSlot(2));
    EXPECT_EQ(list.GetFirstSelected(), &b);
    // Selecting a slot takes the selection away from the module that had it, so at most one of the
    // two is selected.
    EXPECT_TRUE(list.SelectSlot(1));
    EXPECT_EQ(list.GetFirstSelected(), &a);
    EXPECT_FALSE(b.IsSelected());
    // A slot without a module gives FALSE but still clears the old selection.
    EXPECT_FALSE(list.SelectSlot(40));
    EXPECT_EQ(list.GetFirstSelected(), nullptr);

    EXPECT_EQ(list.FindModulOfChannel(b.GetChannel(0)), &b);
    EXPECT_EQ(list.GetModulOfChannel(*a.GetChannel(1)), &a);
    CBinChannel stray;
    EXPECT_EQ(list.FindModulOfChannel(&stray), nullptr);
    // The comm unit is in the list but isn't counted.
    EXPECT_EQ(list.GetIoModulCount(), 2);
}

TEST_F(ModulListTest, DeleteIoModulesTellsTheMainWindowAndKeepsTheCommUnits) {
    BuildRedundantStation({1, 2});
    // The addresses are collected before the deletion and later compared as plain values. They
    // must not be dereferenced after DeleteIoModules.
    std::vector<CObject*> io = {list.GetModulAtSlot(1), list.GetModulAtSlot(2)};
    // The recorder has to exist before the deletion, since the notifications are sent while it
    // runs.
    MainWindowRecorder window;
    // The result 1 reports success and is not a count: two modules are deleted here.
    EXPECT_EQ(list.DeleteIoModules(), 1);
    EXPECT_EQ(window.deleting, io);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 0}));
}

TEST_F(ModulListTest, RemoveModulesAtSlotLooksOnlyInFrontOfThePosition) {
    AddCommUnit();
    AddModul(3);
    AddModul(4);
    AddModul(3);
    CStandInModul& newest = AddModul(3);
    // The list reads 0, 3, 4, 3, 3 and the position is the last entry. Both earlier modules of
    // slot 3 go, while the module at the position stays, which leaves 0, 4, 3.
    EXPECT_TRUE(list.RemoveModulesAtSlot(&newest, list.GetTailPosition()));
    EXPECT_EQ(Slots(), (std::vector<int>{0, 4, 3}));
    EXPECT_EQ(list.GetTail(), &newest);
    // Nothing of that slot is left in front of the position, so the second call removes nothing
    // and says so with FALSE.
    EXPECT_FALSE(list.RemoveModulesAtSlot(&newest, list.GetTailPosition()));
}

TEST_F(ModulListTest, CommUnitSettingsAndLine) {
    // Without a comm unit the list can still be asked; it answers FALSE or 0.
    EXPECT_FALSE(list.IsZunByCoupler());
    EXPECT_FALSE(list.IsRedundantStation());
    EXPECT_EQ(list.GetSlotCount(), 0);
    CModul0* unit = AddCommUnit(8205);
    EXPECT_TRUE(list.IsZunByCoupler());
    // The list passes these settings on to its comm unit and reads them back from there, so they
    // need a unit in the list.
    list.SetMinFwRevision(12);
    list.SetFwSpecFunctions(0x8010);
    EXPECT_EQ(unit->GetMinFwRevision(), 12);
    EXPECT_EQ(list.GetFwSpecFunctions(), 0x8010);
    EXPECT_EQ(list.GetBackplaneType(), unit->GetBackplaneType());
    EXPECT_EQ(list.GetSlotCount(), unit->GetSlotCount());
    unit->SetRedundant(1);
    EXPECT_TRUE(list.IsRedundantStation());
}

TEST_F(ModulListTest, ConnectionText) {
    AddCommUnit();
    const std::pair<int, const char*> online[] = {
        {0x0000, "connected"},
        {0x2100, "no device"},
        {0x2140, "no device"},
        {0x2900, "wrong device"},
        {0x2B00, "connected"},
        {0x8000, "connected"},
    };
    list.SetOnlineState(CModulList::kOnline);
    // 0x2100 and 0x2140 give the same text, so the extra low bit doesn't matter. 0x2900 and 0x2B00
    // differ by the single bit 0x0200, and that turns "wrong device" into "connected".
    for (const auto& [word, text] : online) EXPECT_EQ(list.GetConnectionText(word), CString(text)) << word;
    for (int state : {CModulList::kOffline, CModulList::kStatusReadFailed, CModulList::kConnectFailed}) {
        list.SetOnlineState(state);
        // In every state other than online the status word is ignored, even one that would read
        // "no device".
        for (const auto& [word, text] : online) EXPECT_EQ(list.GetConnectionText(word), CString("disconnected"));
    }
}

TEST_F(ModulListTest, ModifiedFlagsAndStatusWords) {
    AddCommUnit();
    CStandInModul& a = AddModul(1);
    EXPECT_TRUE(list.IsModified());  // a new station is unsaved
    list.ClearUnsavedFlags();
    EXPECT_FALSE(list.IsModified());
    EXPECT_FALSE(a.IsModified());
    a.SetModified();
    EXPECT_TRUE(list.IsModified());
    // Modified and unsaved are separate flags: changing a module sets the first and leaves the
    // second alone.
    EXPECT_FALSE(list.IsUnsaved());

    a.SetStatusWord1(0x8123);
    a.SetStatusWord2(7);
    a.SetChannelStateBits(3);
    list.GetHead()->SetStatusWord1(0x8000);
    list.ClearStatusWords();
    EXPECT_EQ(a.GetStatusWord1(), 0);
    // Kind 0 returns a whole status word, and index 2 selects the second one.
    EXPECT_EQ(a.GetStatusBits(0, 2), 0);
    EXPECT_EQ(a.GetChannelStateBits(), 0);
    EXPECT_EQ(list.GetHead()->GetStatusWord1(), 0x8000);  // the comm unit keeps its status

    // A null module means the whole list, comm unit included; with a module given, as further
    // down, the others keep their state.
    EXPECT_EQ(list.SetStateAll(4, nullptr), 1);
    EXPECT_EQ(a.GetState(), 4);
    EXPECT_EQ(list.GetHead()->GetState(), 4);
    list.SetStateAll(1, &a);
    EXPECT_EQ(a.GetState(), 1);
    EXPECT_EQ(list.GetHead()->GetState(), 4);
}

struct FwCase {
    int major;
    BOOL accepted;
    BOOL fw5;
    BOOL fw6;
    int storedMajor;
};

TEST_F(ModulListTest, FirmwareMajorSetsTheModeFlags) {
    // Each case starts from a station in firmware-5 mode with major 5.
    const FwCase cases[] = {
        {4, TRUE, FALSE, FALSE, 4},
        {5, TRUE, TRUE, FALSE, 5},
        {6, TRUE, TRUE, TRUE, 6},
        {7, TRUE, TRUE, TRUE, 7},
        {9, TRUE, TRUE, TRUE, 9},
        {3, FALSE, TRUE, FALSE, 5},
        {0, FALSE, TRUE, FALSE, 5},
        {-1, FALSE, TRUE, FALSE, 5},
        {16, FALSE, TRUE, FALSE, 5},
    };
    // A refused major changes nothing: after 3 or 16 the station still has major 5 and its flags.
    // Major 4 switches the firmware-5 flag off, and from 6 on both flags are set.
    for (const FwCase& c : cases) {
        SCOPED_TRACE(c.major);
        CModulList station;
        // ASSERT is used because the expectations for refused values make sense only if the
        // station really starts from major 5.
        ASSERT_TRUE(station.SetFwMajor(5));
        EXPECT_EQ(station.SetFwMajor(c.major), c.accepted);
        EXPECT_EQ(station.IsFw5Mode(), c.fw5);
        EXPECT_EQ(station.IsFw6Mode(), c.fw6);
        EXPECT_EQ(station.GetFwMajor(), c.storedMajor);
    }
}

TEST_F(ModulListTest, FirmwareSixFlagRaisesTheMajor) {
    EXPECT_EQ(list.GetFwMajor(), 4);
    list.SetAppModeBit9(TRUE);
    EXPECT_TRUE(list.IsFw6Mode());
    EXPECT_EQ(list.GetFwMajor(), 6);
    list.SetFwMajor(7);
    // The flag raises the major to at least 6: 4 becomes 6, but 7 stays 7. Switching it off later
    // clears the mode and doesn't bring the old major back.
    list.SetAppModeBit9(TRUE);
    EXPECT_EQ(list.GetFwMajor(), 7);
    list.SetAppModeBit9(FALSE);
    EXPECT_FALSE(list.IsFw6Mode());
    EXPECT_EQ(list.GetFwMajor(), 7);
}

struct CommandCase {
    BOOL runswap;
    BOOL standalone;
    int commUnit;
    int fdtApplication;
    int prepare;
    int coldStart;
};

TEST_F(ModulListTest, DownloadCommandCodes) {
    const CommandCase cases[] = {
        {TRUE, TRUE, 8105, 0, 33, 34},
        {TRUE, TRUE, 8107, 0, 17, 18},
        {TRUE, TRUE, 8211, 0, 17, 18},
        {TRUE, FALSE, 8105, 0, 33, 34},
        {TRUE, FALSE, 8107, 0, 33, 34},
        {TRUE, FALSE, 8105, 0x20, 17, 18},
        {FALSE, TRUE, 8105, 0, 17, 18},
        {FALSE, FALSE, 8105, 0, 17, 18},
    };
    // Without Runswap the codes are 17 and 18. With it they are 33 and 34, except for units 8107
    // and 8211 in stand-alone mode and for the FDT application value 0x20. In each row the cold
    // start code is the prepare code plus 1.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.commUnit) + (c.runswap ? " runswap" : "") + (c.standalone ? " stand-alone" : ""));
        // All three settings belong to the shared application object, so each round sets them all
        // and nothing carries over from the row before.
        app.SetRunswapEnabled(c.runswap);
        app.SetStandalone(c.standalone);
        app.SetFdtApplication(c.fdtApplication);
        CModulList station;
        POSITION pos = nullptr;
        station.CreateModul(c.commUnit, pos, FALSE);
        EXPECT_EQ(station.GetPrepareDownloadCmd(), c.prepare);
        EXPECT_EQ(station.GetColdStartCmd(), c.coldStart);
    }
}

TEST_F(ModulListTest, RunswapMarksCountOutsideFirmwareSixMode) {
    app.SetRunswapEnabled(TRUE);
    CModul0* unit = AddCommUnit();
    // With the mode on, construction itself sets an insertion mark, so both modules are cleared
    // before the first check.
    unit->SetRunswapStatus(0);
    CStandInModul& a = AddModul(1);
    a.SetRunswapStatus(0);
    EXPECT_FALSE(list.HasRunswapMarks());
    a.SetRunswapDeleteBit(1, 0);
    EXPECT_TRUE(list.HasRunswapMarks());
    list.SetAppModeBit9(TRUE);
    EXPECT_FALSE(list.HasRunswapMarks());
    // Firmware-6 mode is switched off again first, so that the last check depends on the Runswap
    // mode alone; the delete mark is still in the module.
    list.SetAppModeBit9(FALSE);
    app.SetRunswapEnabled(FALSE);
    EXPECT_FALSE(list.HasRunswapMarks());
}

TEST_F(ModulListTest, AddressesKeepTheirLowByteAndLimitsTheirIndex) {
    // 0x185 needs nine bits; keeping the low eight gives 0x85.
    list.SetServiceBusAddress(0x185);
    list.SetUnitAddress(0x185);
    EXPECT_EQ(list.GetServiceBusAddress(), 0x85);
    EXPECT_EQ(list.GetUnitAddress(), 0x85);
    list.SetLimit5V4(4.5f, 2);
    list.SetLimit12V(20.0f, 3);  // no such index
    EXPECT_FLOAT_EQ(list.GetLimit5V4(2), 4.5f);
    // Writing to index 3 is ignored and reading it gives 0. The limit at index 0 still has its
    // default 35, so the refused write did not land there.
    EXPECT_FLOAT_EQ(list.GetLimit12V(3), 0.0f);
    EXPECT_FLOAT_EQ(list.GetLimit12V(0), 35.0f);
    EXPECT_FLOAT_EQ(list.GetLoad5V4(2), 0.0f);
}

}  // namespace
}  // namespace listtest
