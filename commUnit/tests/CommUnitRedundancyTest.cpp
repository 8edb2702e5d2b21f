// The redundant second comm unit in the comm unit dialog: switching it on and off, the modules
// in slots 1 and 2, the redundancy type and the second unit's addresses, its own dialog, and
// the frame's store.

#include <algorithm>

#include "commUnit/tests/CommUnitTestSupport.h"

namespace {

using cutest::Boxes;
using cutest::BuildStation;
using cutest::Sent;
using cutest::Slots;

// Boxes() returns the text after the "message box " prefix unaltered, so these constants must
// match to the last character, trailing blank and line breaks included.
constexpr const char* kAccept =
    "If you want to install a redundancy Comm Unit, you have to accept all changes till now. You can't CANCEL this "
    "action later.\nWould you like to go on? ";
constexpr const char* kErase =
    "The slots No. 1 and/or 2 are not empty. \nTo install a redundancy Comm Unit it is necessary to erase these "
    "slots. May I go on?";
constexpr const char* kOff =
    "After switching off the redundancy of the Comm Unit it is possible that a redundancy error or an error flag "
    "remains in the device specific diagnostic of PROFIBUS. This error state can be cleared by restarting resp. "
    "resetting the Comm Unit.";

// The index is the position in the list, not the slot: with slots 0, 2 and 5, index 1 is the
// module in slot 2. Past the end the result is null. The module stays in the station, so the
// pointer dies with it there.
CModul* ModulAt(const CModulList& station, int index) {
    POSITION pos = station.FindIndex(index);
    return pos != nullptr ? station.GetAt(pos) : nullptr;
}

// Clicks the Redundancy box on its page.
void SwitchRedundancy(plat::DialogDriver& d) {
    using namespace commUnit;
    d.Select(IDC_CU_TAB, 2);
    // The click toggles, so the same helper switches redundancy on or off, depending on the unit's
    // state. The message boxes open during the click, so their answers must be queued before it.
    d.Click(IDC_CU_REDUNDANCY);
}

class RedundancyTest : public cutest::StandaloneTest {
protected:
    // DoModal returns only when the dialog has closed, so the handler is registered first and does
    // all the clicking. Answering() queues `answers` when the dialog opens and then empties the
    // vector, so a test has to fill it again before each Run that shows boxes.
    INT_PTR Run(CModul0* unit, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        const INT_PTR answer = dlg.DoModal();
        // Read here because the dialog object ends with this function.
        changed = dlg.IsChanged();
        // Delivers messages still in the queue, so that the recorder holds them before the test
        // compares.
        plat::DispatchPending();
        return answer;
    }
    CModulList station;
    BOOL changed = FALSE;
};

// The station starts as slots 0, 2, 5 and ends as 0, 0, 5: the module in slot 2 makes way, the one
// in slot 5 stays, and both comm units report slot 0.
TEST_F(RedundancyTest, QelErasesSlotTwoOnlyAndAddsTheSecondUnit) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE, {{2}, {5}});
    unit->SetBackplaneType(2);
    unit->SetSlotCount(24);
    unit->SetPcBusAddress(7);
    // Taken before the run, because the module no longer exists afterwards. The value is only
    // compared with the recorded message and must not be turned back into a pointer.
    const LPARAM inSlot2 = reinterpret_cast<LPARAM>(ModulAt(station, 1));
    // One Yes for each question, in the order they open: kAccept, then kErase.
    answers = {IDYES, IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        EXPECT_TRUE(d.IsVisible(IDC_CU_RED_UNIT));
        EXPECT_TRUE(d.IsVisible(IDC_CU_LINE_REDUNDANCY));
        EXPECT_EQ(d.Text(IDC_CU_SERVICE_BUS_LABEL), "bus &address  (1...119)");
        d.Screenshot((cutest::OutputDir() / "CommUnitDlg-redundant.png").string());
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kAccept, kErase}));
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 0, 5}));
    // The cast comes before the type is known. The assertion on the next line has to hold before a
    // CModul0 method is called on it.
    auto* second = static_cast<CModul0*>(ModulAt(station, 1));
    ASSERT_TRUE(CModulList::IsCommUnit(second));
    EXPECT_TRUE(second->IsRedundant());
    // The second unit takes the first unit's address with bit 7 set: 0x80 | 7 is 135.
    EXPECT_EQ(second->GetPcBusAddress(), 0x80 | 7);
    EXPECT_EQ(unit->GetRedundancy(), 1);
    const auto deleting = scope.main.Of(WM_USER + 9);
    // More messages may follow, so only a minimum is asked for. The assertion also guards the two
    // indexed reads below.
    ASSERT_GE(deleting.size(), 2u);
    // The order matters: wParam 1 reports the module on its way out, and only then does wParam 0
    // report the new second unit.
    EXPECT_EQ(deleting[0], (Sent{WM_USER + 9, 1, inSlot2}));
    EXPECT_EQ(deleting[1], (Sent{WM_USER + 9, 0, reinterpret_cast<LPARAM>(second)}));
    EXPECT_EQ(scope.host.printRedundancy, (std::vector<BOOL>{TRUE}));
}

TEST_F(RedundancyTest, NoToEitherQuestionLeavesTheStation) {
    using namespace commUnit;
    // The first case refuses kAccept, so the question about the slots never opens. The second
    // accepts it and refuses kErase.
    for (const std::vector<int>& replies : {std::vector<int>{IDNO}, std::vector<int>{IDYES, IDNO}}) {
        // Each case gets its own station, so nothing the first one did can reach the second.
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, 8105, FALSE, {{2}});
        unit->SetBackplaneType(2);
        unit->SetSlotCount(24);
        // This handler queues its replies itself instead of going through Answering(). Capturing
        // by reference works because DoModal returns before the loop variables go out of scope.
        ui.OnDialog([&](plat::DialogDriver& d) {
            for (int reply : replies) ui.AnswerMessageBox(reply);
            SwitchRedundancy(d);
            EXPECT_EQ(d.Checked(IDC_CU_REDUNDANCY), BST_UNCHECKED);
            d.Click(IDCANCEL);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        EXPECT_EQ(Slots(stationOfCase), (std::vector<int>{0, 2}));
        EXPECT_EQ(unit->GetRedundancy(), 0);
    }
}

// The switch applies the changes so far, and with them the user's module data text: the type
// code the switch brings does not put its variant's text back.
TEST_F(RedundancyTest, TheSwitchKeepsTheUsersModuleDataText) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    unit->SetBackplaneType(2);
    unit->SetSlotCount(24);
    // One answer is enough: with slots 1 and 2 empty, kErase is not asked.
    answers = {IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_MODULE_DATA, "Hall 2 coupler");
        SwitchRedundancy(d);
        // Cancel cannot take back what was accepted with kAccept, so the text and the redundancy
        // checked below must have been applied by the switch itself.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(unit->GetRedundancy(), 1);
    // The switch moved the type code from 8105 to 8103, which is the moment at which the text
    // could have been replaced.
    EXPECT_EQ(unit->GetTyp(), 8103);
    EXPECT_EQ(unit->GetDeviceDescription(), "Hall 2 coupler");
}

// With the zun flag TRUE the module in slot 1 is no obstacle: kErase does not open, and the
// station goes from 0, 1 to 0, 0, 1.
TEST_F(RedundancyTest, ZunAddsTheSecondUnitWithoutAskingForSlots) {
    CModul0* unit = BuildStation(station, 8205, TRUE, {{1}});
    answers = {IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kAccept}));
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 0, 1}));
}

TEST_F(RedundancyTest, AnAddressFrom128IsLoweredThenTheRangeCheckRefusesIt) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8205, TRUE);
    // Yes to kAccept, then one OK for each of the two notices checked below. The switch gives up
    // after the second.
    answers = {IDYES, IDOK, IDOK};
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_SERVICE_BUS, "128");
        SwitchRedundancy(d);
        // 127 passes the limit of "< 128" but is still above 119, so the range check stops the
        // switch and the box ends unchecked.
        EXPECT_EQ(d.Text(IDC_CU_SERVICE_BUS), "127");
        EXPECT_EQ(d.Checked(IDC_CU_REDUNDANCY), BST_UNCHECKED);
        d.Click(IDCANCEL);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1],
              "The SERVICE-BUS bus address of the primary Comm Unit in redundant Qel/Zun-systems has to be < 128. \nThe "
              "address will be changed to a new value from the old address minus 128. ");
    EXPECT_EQ(boxes[2], "Please enter an integer between 1 and 119.");
    EXPECT_EQ(Slots(station), (std::vector<int>{0}));
}

// A redundant pair: the first unit at 10 on the fieldbus, the second at 20.
class RedundantPairTest : public RedundancyTest {
protected:
    // The base class comes first, since the modules need the model it registers. The first unit is
    // set up completely before it is copied, and the copy then gets a fieldbus address of its own.
    void SetUp() override {
        RedundancyTest::SetUp();
        unit = BuildStation(station, 8105, FALSE, {{5}});
        unit->SetBackplaneType(2);
        unit->SetSlotCount(24);
        unit->GetBkParameter1()->SetBusAddress(10);
        POSITION pos = nullptr;
        second = static_cast<CModul0*>(station.AddModulCopy(unit, pos, FALSE));
        // The two flags differ: SetIsRedundant marks the copy as the second unit, while
        // SetRedundant further down tells the first unit that it has a partner. The pair needs
        // both.
        second->SetIsRedundant(TRUE);
        second->GetBkParameter1()->SetBusAddress(20);
        // Puts the list in slot order, 0, 0, 5, which the tests rely on when they read it by
        // position.
        station.SortBySlot();
        unit->SetRedundant(1);
    }
    CModul0* unit = nullptr;
    // Points into the station. Once redundancy has been switched off, the unit is gone and this
    // must not be dereferenced.
    CModul0* second = nullptr;
};

TEST_F(RedundantPairTest, ApplicationRedundancyKeepsTheSecondAddressLineRedundancyTakesTheFirst) {
    using namespace commUnit;
    Run(unit, [](plat::DialogDriver& d) {
        // A change in a shared field gives OK something to carry over: the project name reaches
        // the second unit while its address stays 20.
        d.SetText(IDC_CU_PROJECT, "pair");
        d.Click(IDOK);
    });
    EXPECT_EQ(second->GetBkParameter1()->GetBusAddress(), 20);
    EXPECT_EQ(second->GetProjectName(), "pair");
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 2);
        // Moves the pair to line redundancy, where both units share one fieldbus address, so the
        // second changes from 20 to 10.
        d.Click(IDC_CU_LINE_REDUNDANCY);
        d.Click(IDOK);
    });
    EXPECT_EQ(second->GetBkParameter1()->GetBusAddress(), 10);
    // Bit 0 of the bus mode stands for line redundancy here. The other bits are masked out and not
    // checked.
    EXPECT_EQ(unit->GetBkParameter1()->GetBusMode() & 1, 1);
}

// The click on line redundancy writes 10 into the second unit while the dialog is still open.
// Cancel therefore has to restore the 20 in the model, not merely drop an edit.
TEST_F(RedundantPairTest, CancelPutsTheTwinAddressBack) {
    using namespace commUnit;
    Run(unit, [&](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 2);
        d.Click(IDC_CU_LINE_REDUNDANCY);
        EXPECT_EQ(second->GetBkParameter1()->GetBusAddress(), 10) << "the type is taken at once";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(second->GetBkParameter1()->GetBusAddress(), 20);
}

TEST_F(RedundantPairTest, TheSecondUnitsDialogCoversTheFirstAndMarksItChanged) {
    using namespace commUnit;
    Run(unit, [&](plat::DialogDriver& d) {
        auto* outer = dynamic_cast<CCommUnitDlg*>(d.Window());
        // A failed assertion leaves only this lambda, not the test.
        ASSERT_NE(outer, nullptr);
        CRect first;
        d.Window()->GetWindowRect(&first);
        // Has to be registered before the click on IDC_CU_RED_UNIT: that click opens the nested
        // dialog and returns only after it has closed. `first` and `outer` are therefore still
        // alive while the nested handler uses them.
        ui.OnDialog([&](plat::DialogDriver& nested) {
            CRect inner;
            nested.Window()->GetWindowRect(&inner);
            EXPECT_EQ(inner.Width(), first.Width());
            EXPECT_EQ(inner.Height(), first.Height());
            EXPECT_EQ(inner.TopLeft(), first.TopLeft()) << inner.left << "," << inner.top << " " << first.left << "," << first.top;
            EXPECT_FALSE(nested.IsVisible(IDC_CU_RED_UNIT));
            EXPECT_FALSE(nested.IsEnabled(IDC_CU_BACKPLANE));
            nested.Select(IDC_CU_TAB, 3);
            // The first unit's range moved up by bit 7: 128 + 1 to 128 + 119.
            EXPECT_EQ(nested.Text(IDC_CU_SERVICE_BUS_LABEL), "bus &address  (129...247)");
            nested.Screenshot((cutest::OutputDir() / "CommUnitDlg-second.png").string());
            nested.SetText(IDC_CU_TAG, "STANDBY");
            // Nothing of the first unit was changed before the second unit's OK.
            EXPECT_FALSE(outer->IsChanged());
            nested.Click(IDOK);
        });
        d.Click(IDC_CU_RED_UNIT);
        EXPECT_TRUE(second->GetTagNo() == "STANDBY");
        EXPECT_TRUE(outer->IsChanged()) << "the second unit's OK marks the first unit's dialog changed";
        // The outer dialog is cancelled, yet `changed` must be TRUE afterwards, because the second
        // unit was already altered by its own OK.
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(changed);
    std::vector<Sent> selection;
    // Keeps only the selection messages (wParam 2). The selection goes to the second unit and back
    // twice, and must end on the first, as the two IsSelected checks confirm.
    for (const Sent& s : scope.main.Of(WM_USER + 9)) {
        if (s.wParam == 2) selection.push_back(s);
    }
    EXPECT_EQ(selection, (std::vector<Sent>{{WM_USER + 9, 2, reinterpret_cast<LPARAM>(second)},
                                            {WM_USER + 9, 2, reinterpret_cast<LPARAM>(unit)},
                                            {WM_USER + 9, 2, reinterpret_cast<LPARAM>(second)},
                                            {WM_USER + 9, 2, reinterpret_cast<LPARAM>(unit)}}));
    EXPECT_TRUE(unit->IsSelected());
    EXPECT_FALSE(second->IsSelected());
}

// The second unit's dialog shows its address with bit 7 and keeps it so: OK without a change
// changes nothing, and a change elsewhere leaves the address as it was.
TEST_F(RedundantPairTest, TheSecondUnitsOwnDialogKeepsItsAddressWithBit7) {
    using namespace commUnit;
    // Opens the dialog directly on the second unit and returns whether it counts as changed.
    auto runSecond = [&](std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, second, IDOK, TRUE);
        dlg.DoModal();
        return dlg.IsChanged();
    };
    // The first unit's address 5, and 125 from a file (its dialog takes 1 to 119 only).
    for (int address : {0x80 | 5, 0x80 | 125}) {
        SCOPED_TRACE(address);
        second->SetPcBusAddress(address);
        // Setting the address above may mark the unit modified. Clearing that leaves IsModified to
        // report the dialog's doing alone.
        second->ClearModified();
        EXPECT_FALSE(runSecond([&](plat::DialogDriver& d) {
            d.Select(IDC_CU_TAB, 3);
            EXPECT_EQ(d.Text(IDC_CU_SERVICE_BUS), std::to_string(address).c_str());
            d.Click(IDOK);
            // If the range check had refused the address, OK would have left the dialog open.
            EXPECT_FALSE(d.IsOpen());
        }));
        EXPECT_FALSE(second->IsModified());
        EXPECT_EQ(second->GetPcBusAddress(), address);
    }

    // The address is still 253 from the last pass of the loop, so this covers a real change made
    // beside an address outside the range.
    EXPECT_TRUE(runSecond([](plat::DialogDriver& d) {
        d.SetText(IDC_CU_TAG, "STANDBY");
        d.Click(IDOK);
    }));
    EXPECT_EQ(second->GetTagNo(), "STANDBY");
    EXPECT_EQ(second->GetPcBusAddress(), 0x80 | 125);
}

TEST_F(RedundantPairTest, SwitchingOffRemovesTheSecondUnit) {
    using namespace commUnit;
    // Yes to kAccept, then OK to the kOff notice.
    answers = {IDYES, IDOK};
    // Kept as a number, because the switch deletes the unit and the message can only be compared
    // by address.
    const LPARAM removed = reinterpret_cast<LPARAM>(second);
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        EXPECT_FALSE(d.IsVisible(IDC_CU_RED_UNIT));
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kAccept, kOff}));
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 5}));
    EXPECT_EQ(unit->GetRedundancy(), 0);
    const auto sent = scope.main.Of(WM_USER + 9);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (Sent{WM_USER + 9, 1, removed}));
    EXPECT_EQ(scope.host.printRedundancy, (std::vector<BOOL>{FALSE}));
}

// ---- in the test frame ---------------------------------------------------------------------

class RedundancyFrameTest : public cutest::FrameTest {
protected:
    INT_PTR Run(CModul0* unit, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        const INT_PTR answer = dlg.DoModal();
        plat::DispatchPending();
        return answer;
    }
    // Writes the comm unit alone to the store. A test that needs an I/O module's data there has to
    // write that module itself.
    CModul0* Build(std::vector<cutest::ModulSpec> modules) {
        CModul0* unit = BuildStation(station, 8105, FALSE, modules);
        unit->SetBackplaneType(2);
        unit->SetSlotCount(24);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
        EXPECT_EQ(unit->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        unit->ClearModified();
        // Drops the calls made by the setup, so the journal shows only what the dialog does.
        Store().ClearJournal();
        return unit;
    }
    // Clicks the Redundancy box, expects it to end in `state`, and cancels the dialog.
    void SwitchAndCancel(CModul0* unit, UINT state) {
        using namespace commUnit;
        Run(unit, [state](plat::DialogDriver& d) {
            SwitchRedundancy(d);
            EXPECT_EQ(d.Checked(IDC_CU_REDUNDANCY), state);
            d.Click(IDCANCEL);
        });
    }
    CModulList station;
};

TEST_F(RedundancyFrameTest, SwitchingOnWritesTheSecondUnitSwitchingOffDeletesIt) {
    using namespace commUnit;
    CModul0* unit = Build({{5}});
    answers = {IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        EXPECT_FALSE(d.IsEnabled(IDC_CU_APP_REDUNDANCY));
        EXPECT_EQ(d.Checked(IDC_CU_LINE_REDUNDANCY), BST_CHECKED) << "PROFIBUS in a frame: line redundancy";
        d.Click(IDOK);
    });
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 0, 5}));
    // The second unit's parameters carry the prefix B02, the first unit's B01.
    EXPECT_TRUE(Store().Value(Id(), "B02PC-Bus Address").has_value());

    // The unit is now redundant, so the same click goes the other way. The first run emptied
    // `answers`.
    answers = {IDYES, IDOK};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        d.Click(IDOK);
    });
    // Boxes() still holds the texts of the first run too, hence only the last one is compared.
    EXPECT_EQ(Boxes(ui).back(), kOff);
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 5}));
    // Either kind of deletion call is enough; the test does not fix which one is used.
    EXPECT_FALSE(Store().JournalLines("DeleteParameter").empty() && Store().JournalLines("DeleteList").empty())
        << "the second unit's parameters are deleted";
}

TEST_F(RedundancyFrameTest, AWriteProtectedModuleInSlotTwoStaysAndIsReported) {
    CModul0* unit = Build({{2}});
    ModulAt(station, 1)->AddDataLocked(1);
    // The third answer closes the notice about write protection, which opens after both questions
    // were answered Yes.
    answers = {IDYES, IDYES, IDOK};
    SwitchAndCancel(unit, BST_UNCHECKED);
    EXPECT_EQ(Boxes(ui).back(), "The module cannot be deleted. It is WRITE protected.");
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 2}));
}

// Yes to the question about slots 1 and 2 in a frame: the modules there leave the store and the
// station, the views are told, the station's configuration is written once after the deletions
// and the second unit goes into the store.
TEST_F(RedundancyFrameTest, YesToErasingSlotsOneAndTwoDeletesTheirModulesFromTheStore) {
    using namespace commUnit;
    CModul0* unit = Build({{1}, {2}, {5}});
    // Positions 1, 2 and 3 are slots 1, 2 and 5. Build() stored only the comm unit, and without
    // these writes the Has() checks below would say nothing about a deletion.
    for (int index : {1, 2, 3}) ASSERT_EQ(ModulAt(station, index)->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().SetCreateOnValueWrite(true);
    // Both modules are deleted by the switch, so from then on these serve as addresses to compare
    // and nothing more.
    const CModul* first = ModulAt(station, 1);
    const CModul* second = ModulAt(station, 2);
    Store().ClearJournal();
    answers = {IDYES, IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        EXPECT_EQ(d.Checked(IDC_CU_REDUNDANCY), BST_CHECKED);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kAccept, kErase}));
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 0, 5}));
    EXPECT_FALSE(Store().Has(Id(), "M01Device"));
    EXPECT_FALSE(Store().Has(Id(), "M02Device"));
    EXPECT_TRUE(Store().Has(Id(), "M05Device"));
    const auto pcAddress = Store().Value(Id(), "B02PC-Bus Address");
    ASSERT_TRUE(pcAddress.has_value());
    // 129 is 0x80 | 1, bit 7 again marking the second unit.
    EXPECT_EQ(int(pcAddress->bVal), 129);
    // The configuration: written once, after the deletions and before the comm units.
    const std::vector<std::string> journal = Store().JournalLines();
    // Index of the first journal line containing the text, or journal.size() when no line does.
    auto firstWith = [&](const std::string& text) {
        return std::find_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) - journal.begin();
    };
    // Index of the last such line, or -1 if there is none. Example: with 10 lines and the last
    // match at 7, the reverse search stops 2 steps in, rend() minus that is 8, and less 1 gives 7.
    auto lastWith = [&](const std::string& text) {
        return journal.rend() - std::find_if(journal.rbegin(), journal.rend(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) - 1;
    };
    const auto configuration = std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.find("FDT_BUS_MASTER_CONFIGURATION_PART") != std::string::npos; });
    EXPECT_EQ(configuration, 1);
    EXPECT_GT(firstWith("FDT_BUS_MASTER_CONFIGURATION_PART"), lastWith("DeleteParameter Instance1 M02"));
    EXPECT_LT(firstWith("FDT_BUS_MASTER_CONFIGURATION_PART"), firstWith("B01TagNo"));
    // The views heard of both removals.
    const auto told = scope.main.Of(WM_MAIN_OBJECT_CHANGED);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0], (Sent{WM_MAIN_OBJECT_CHANGED, kObjectDeleting, reinterpret_cast<LPARAM>(first)}));
    EXPECT_EQ(told[1], (Sent{WM_MAIN_OBJECT_CHANGED, kObjectDeleting, reinterpret_cast<LPARAM>(second)}));
}

// Every refusal of the switch (No to the question about slots 1 and 2, a write-protected module,
// a deletion the store refuses, in either direction) leaves the comm unit's stored redundancy as
// the comm unit has it; the switch writes the comm unit only after everything was agreed.
TEST_F(RedundancyFrameTest, AfterARefusalStoreAndCommUnitAgree) {
    // Returns -1 when the store holds no value, which keeps a missing parameter apart from a
    // stored 0.
    auto storedRedundancy = [&] {
        const auto value = Store().Value(Id(), "B01Redundancy");
        return value.has_value() ? int(value->iVal) : -1;
    };
    // The writes since the journal was cleared that name the parameter.
    auto writesOf = [&](const std::string& name) {
        size_t count = 0;
        const auto calls = Store().Calls();
        for (const auto& call : calls.All()) {
            // rfind with position 0 can match only at the start, so this keeps the methods whose
            // name begins with "Write".
            if (call.method.rfind("Write", 0) != 0) continue;
            // Counts names, not calls: one call that writes several parameters adds one for each
            // time the name occurs in it.
            count += size_t(std::count(call.names.begin(), call.names.end(), name));
        }
        return count;
    };
    {
        SCOPED_TRACE("no to the question about the slots");
        CModul0* unit = Build({{2}});
        answers = {IDYES, IDNO};
        SwitchAndCancel(unit, BST_UNCHECKED);
        EXPECT_EQ(Boxes(ui).back(), kErase);
        EXPECT_EQ(writesOf("B01Redundancy"), 0u);
        EXPECT_EQ(unit->GetRedundancy(), 0);
        EXPECT_EQ(storedRedundancy(), 0);
    }
    {
        SCOPED_TRACE("a write-protected module");
        // Empties the station left by the block before, so Build() starts with a single comm unit
        // again. Earlier unit pointers are void from here on.
        station.DeleteAll();
        CModul0* unit = Build({{1}, {2}});
        // The module in slot 1 is in the store, so its deletion goes through.
        ASSERT_EQ(ModulAt(station, 1)->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Store().SetCreateOnValueWrite(true);
        Store().ClearJournal();
        // Only slot 2 is locked. Slot 1 is handled first and goes, then the switch stops, and the
        // module already deleted is not brought back.
        ModulAt(station, 2)->AddDataLocked(1);
        answers = {IDYES, IDYES, IDOK};
        SwitchAndCancel(unit, BST_UNCHECKED);
        EXPECT_EQ(Boxes(ui).back(), "The module cannot be deleted. It is WRITE protected.");
        EXPECT_EQ(Slots(station), (std::vector<int>{0, 2})) << "the module in slot 1 went before";
        EXPECT_EQ(writesOf("B01Redundancy"), 0u);
        EXPECT_EQ(unit->GetRedundancy(), 0);
        EXPECT_EQ(storedRedundancy(), 0);
        // Although the switch was refused, the station did lose a module, so the configuration has
        // to be written once while B01Redundancy stays untouched.
        EXPECT_EQ(writesOf("FDT_BUS_MASTER_CONFIGURATION_PART"), 1u) << "the configuration without the module in slot 1";
    }
    {
        SCOPED_TRACE("the store refuses to delete the second unit");
        station.DeleteAll();
        CModul0* unit = Build({});
        answers = {IDYES};
        Run(unit, [](plat::DialogDriver& d) {
            SwitchRedundancy(d);
            d.Click(IDOK);
        });
        // The rest of the block needs a pair that is really stored; otherwise the refusal below
        // would prove nothing.
        ASSERT_EQ(storedRedundancy(), 1);
        Store().ClearJournal();
        // Scripts the store to answer both deletion methods with a lock error until
        // ClearAnswers().
        Store().Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);
        Store().Answer("DeleteGroup", "", 0, FDT_E_DATA_LOCKED);
        answers = {IDYES, IDOK};
        // The click tries to switch off, so a refusal shows as the box being checked again.
        SwitchAndCancel(unit, BST_CHECKED);
        EXPECT_EQ(writesOf("B01Redundancy"), 0u);
        EXPECT_EQ(unit->GetRedundancy(), 1);
        EXPECT_EQ(storedRedundancy(), 1);
        Store().ClearAnswers();
    }
}

// The frame's store refuses the deletions: the module in slot 2 stays (Redundancy stays off), and
// a second unit the store keeps stays too (the pair stays redundant), each with its data.
TEST_F(RedundancyFrameTest, ModulesTheStoreRefusesToDeleteStayWithTheirData) {
    constexpr const char* kRefused = "The module cannot be deleted: the frame refused to delete its data.";
    CModul0* unit = Build({{2}});
    Store().Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);
    answers = {IDYES, IDYES, IDOK};
    SwitchAndCancel(unit, BST_UNCHECKED);
    EXPECT_EQ(Boxes(ui).back(), kRefused);
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 2}));
    EXPECT_EQ(unit->GetRedundancy(), 0);
    EXPECT_TRUE(Store().Value(Id(), "M02TagNo").has_value()) << "the module's data are still in the store";

    // Redundant, then the second unit's deletion is refused when Redundancy goes off.
    Store().ClearAnswers();
    // Takes the module out by hand, so slot 2 is empty and the next switch does not ask kErase.
    // RemoveAt only unlinks the entry, which is why the delete follows.
    CModul* inSlotTwo = ModulAt(station, 1);
    station.RemoveAt(station.Find(inSlotTwo));
    delete inSlotTwo;
    answers = {IDYES};
    Run(unit, [](plat::DialogDriver& d) {
        SwitchRedundancy(d);
        d.Click(IDOK);
    });
    ASSERT_EQ(Slots(station), (std::vector<int>{0, 0}));
    Store().Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);
    Store().Answer("DeleteGroup", "", 0, FDT_E_DATA_LOCKED);
    // Yes to kAccept, then OK to the refusal. The kOff notice does not come last, as the pair
    // stays.
    answers = {IDYES, IDOK};
    SwitchAndCancel(unit, BST_CHECKED);
    EXPECT_EQ(Boxes(ui).back(), kRefused);
    EXPECT_EQ(Slots(station), (std::vector<int>{0, 0}));
    EXPECT_EQ(unit->GetRedundancy(), 1);
    EXPECT_TRUE(Store().Value(Id(), "B02PC-Bus Address").has_value());
}

}  // namespace
