// The PROFIBUS configuration of a station: identifier bytes, the DP limits and the write of the
// configuration into the frame's store.
#include <cstdio>
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/tests/ModulStoreTestSupport.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// One row of a test station as Build places it. The defaults let a table row give slot and code
// alone, as in {1, 1101}.
struct Placed {
    int slot;
    int code;
    // A 0 reaches SetMeasurement only when the module has no channel 0 yet; otherwise Build leaves
    // the channel as AddModul made it.
    int m = 0;  // HART variables or counter mode bits of channel 0
    // Slots the module takes up. In the two-slot row a 1108 of width 2 in slot 1 gives 11 00, the
    // second byte standing for slot 2.
    int width = 1;
};

class CfgTest : public ListTest {
protected:
    // Null until Build runs, and dereferenced unchecked by Bytes and Record. The comm unit is an
    // entry of the list, so after list.DeleteAll only a new Build makes this pointer usable again.
    CStandInCommUnit* unit = nullptr;

    // Creates the comm unit first, then adds the modules in the order given without sorting them,
    // so a test can hand over a list that is out of slot order.
    void Build(bool fw6, BYTE dpMode, const std::vector<Placed>& modules) {
        unit = &AddTestCommUnit();
        unit->GetBkParameter1()->SetDpMode(dpMode);
        // The firmware choice reaches the list as application mode bit 9. With the same modules
        // and both DP mode bits it decides between C0 01 07 and 31 15 at the head of the
        // configuration.
        list.SetAppModeBit9(fw6 ? TRUE : FALSE);
        for (const Placed& p : modules) {
            CStandInModul& m = AddModul(p.slot, p.code);
            m.SetWidth(p.width);
            if (p.m != 0 || m.GetChannel(0) == nullptr) m.SetMeasurement(p.m);
        }
    }
    // Renders the record's buffer as hex pairs parted by single spaces, so a failed comparison
    // shows the whole configuration. It only reads what is there: BuildCfgData or CheckDpLimits
    // must have filled the buffer before.
    std::string Bytes() const {
        int length = 0;
        const BYTE* bytes = unit->GetBkParameter1()->GetBuffer(length);
        std::string text;
        for (int i = 0; i < length; ++i) {
            // Room for a space, two digits and the terminating zero. The first byte goes without
            // the space, so six bytes give 17 characters.
            char hex[4];
            std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
            text += hex;
        }
        return text;
    }
    const CBkParameter& Record() const { return *unit->GetBkParameter1(); }
    // Gives an empty string when no box was shown, so a missing message fails the text comparison
    // instead of asking for the last of no boxes.
    std::string LastText() const { return boxes.Count() > 0 ? boxes.Last().text.Str() : std::string(); }
};

struct CfgCase {
    const char* name;
    bool fw6;
    BYTE dpMode;
    std::vector<Placed> modules;
    // Expected configuration in the form Bytes returns; the length check also relies on the single
    // spaces.
    const char* bytes;
    // Expected sum of input bytes over comm unit and modules; output holds the same for the other
    // direction.
    int input;
    int output;
};

TEST_F(CfgTest, IdentifierBytesOfStations) {
    // The rows with a lone 1101 show what each DP mode bit adds. Without a bit the station has 1
    // input and 0 output bytes; bit 1 puts 31 in front and makes it 3 and 2, bit 0 puts 15 in
    // front and makes it 7 and 0. With no bit set, firmware 6 still writes a leading 00 for the
    // comm unit, while firmware 4 writes nothing for it.
    const CfgCase cases[] = {
        {"firmware 6, both DP mode bits", true, 0x03, {{1, 1101}, {3, 2101}}, "C0 01 07 10 00 30", 10, 3},
        {"firmware 4, both DP mode bits", false, 0xE3, {{1, 1101}, {3, 2101}}, "31 15 10 00 30", 10, 3},
        {"firmware 6, no DP mode bit", true, 0xE0, {{1, 1101}}, "00 10", 1, 0},
        {"firmware 6, bit 1", true, 0x02, {{1, 1101}}, "31 10", 3, 2},
        {"firmware 6, bit 0", true, 0x01, {{1, 1101}}, "15 10", 7, 0},
        {"firmware 4, no DP mode bit", false, 0xE0, {{1, 1101}}, "10", 1, 0},
        {"HART output shifts the later modules", false, 0, {{1, 4101, 2}, {2, 1101}}, "C0 40 43 10", 9, 2},
        {"output isolator without HART variables", false, 0, {{1, 4101, 0}}, "60", 0, 2},
        {"4302 as its siblings", false, 0, {{1, 4302, 1}, {2, 4002, 0}}, "C0 40 41 60", 4, 4},
        // Only a one-channel supply numbered x2 or x3 carries HART variables: a 3101 keeps 0x50.
        {"HART inputs", false, 0, {{1, 3102, 1}, {2, 3101, 1}}, "52 50", 8, 0},
        {"counter modes", false, 0, {{1, 1103, 8}, {2, 1203, 2}, {3, 1103, 0}}, "52 51 50", 12, 0},
        {"four-channel analog modules", false, 0, {{1, 4105}, {2, 5104}, {3, 3304}}, "C0 43 40 53 53", 18, 8},
        {"two-slot module", false, 0, {{1, 1108, 0, 2}, {3, 1101}}, "11 00 10", 3, 0},
        {"empty slots and outputs", false, 0, {{2, 6101}, {5, 6106}, {6, 6110}}, "00 20 00 00 31 30", 3, 4},
        {"unsorted list", true, 0x03, {{3, 2101}, {1, 1101}}, "C0 01 07 10 00 30", 10, 3},
    };
    for (const CfgCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one list, so the previous station has to go before the next is built.
        list.DeleteAll();
        Build(c.fw6, c.dpMode, c.modules);
        const int length = list.BuildCfgData();
        EXPECT_EQ(Bytes(), c.bytes);
        // Each byte takes three characters except the last, which lacks its space: for six bytes
        // (17 + 1) / 3 = 6.
        EXPECT_EQ(length, int(std::string(c.bytes).size() + 1) / 3);
        EXPECT_EQ(Record().GetInputBytes(), c.input);
        EXPECT_EQ(Record().GetOutputBytes(), c.output);
    }
}

// Slots 0 and 60 lie outside the station. Their modules stay in the list but give no identifier
// byte and do not move the last slot.
TEST_F(CfgTest, ModulesOutsideTheSlotsHaveNoPlace) {
    Build(false, 0, {{1, 1101}, {0, 1101}, {60, 1101}});
    EXPECT_EQ(list.BuildCfgData(), 1);
    EXPECT_EQ(Bytes(), "10");
    EXPECT_EQ(Record().GetLastSlot(), 1);

    // Far more three-byte modules than a station holds: the buffer is never overrun.
    for (int i = 0; i < 150; ++i) AddModul(48, 4101).SetMeasurement(1);
    const int length = list.BuildCfgData();
    // BuildCfgData does not cut the result at the 96 bytes a slave accepts. Holding to that limit
    // is the work of CheckDpLimits, which reports the excess.
    EXPECT_GT(length, 96);
    EXPECT_LE(length, 256);
}

TEST_F(CfgTest, ModulMarkedForDeletionDoesNotCount) {
    app.SetRunswapEnabled(TRUE);
    Build(false, 0, {{1, 1101}, {2, 1101}, {4, 1101}});
    list.GetModulAtSlot(4)->SetRunswapDeleteBit(1, 0);
    // Without slot 4 the empty slot 3 is no longer followed by a module, so its 00 disappears too
    // and only the bytes of slots 1 and 2 remain.
    EXPECT_EQ(list.BuildCfgData(), 2);
    EXPECT_EQ(Bytes(), "10 10");
    // The last slot still counts the marked module, although the bytes end at slot 2.
    EXPECT_EQ(Record().GetLastSlot(), 4);
    app.SetRunswapEnabled(FALSE);  // marks count only in the Runswap mode
    // Now the station gives 10 10 00 10: slot 4 counts again and brings back the filler for slot
    // 3.
    EXPECT_EQ(list.BuildCfgData(), 4);
}

TEST_F(CfgTest, ConfigurationOf96BytesPassesAndOneMoreIsReported) {
    // 31 output isolators with HART variables behind a firmware-6 comm unit: 3 + 31 x 3 bytes.
    std::vector<Placed> modules;
    for (int slot = 1; slot <= 31; ++slot) modules.push_back({slot, 4101, 1});
    Build(true, 0x03, modules);
    EXPECT_TRUE(list.CheckDpLimits(nullptr, nullptr));
    EXPECT_EQ(list.BuildCfgData(), 96);

    // A 1101 takes one byte, which brings the configuration to 97, the smallest excess.
    CStandInModul& extra = AddModul(32, 1101);
    boxes.Answer(IDOK);
    // Created before the check, so that its deleting list covers the whole call.
    MainWindowRecorder window;
    // With no module named in the second argument the check only reports: the list stays as it is
    // and the fault is kept in the station faults.
    EXPECT_FALSE(list.CheckDpLimits(nullptr, nullptr));
    EXPECT_EQ(LastText(), "Your configuration exceeds the maximum PROFIBUS Cfg-Data-Length of slave " +
                              unit->GetTagNo().Str() +
                              " (96 Bytes) by 1 Bytes. \nThe station can't be stored or downloaded until modules "
                              "are removed.");
    EXPECT_EQ(boxes.Last().caption, std::optional<CString>("! Attention !"));
    EXPECT_EQ(boxes.Last().type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(list.GetModulAtSlot(32), &extra);  // nothing removed
    EXPECT_TRUE(window.deleting.empty());
    EXPECT_EQ(list.GetStationFaults(), CModulList::kFaultDpLimits);

    // Such a station is not written into the store.
    StandInJournal journal;
    unit->journal = &journal;
    // The write refuses a station over the limit before the comm unit or a module gets its turn,
    // hence the empty journal.
    EXPECT_EQ(list.DTMWriteCfgData(), E_FAIL);
    EXPECT_TRUE(journal.cfgWrites.empty());

    // Inserting the module is refused instead.
    boxes.Answer(IDOK);
    BOOL removed = FALSE;
    // Naming the module as second argument changes the outcome: it is taken out of the list,
    // removed is set and the fault is cleared. The test does not use extra after this call.
    EXPECT_FALSE(list.CheckDpLimits(nullptr, &extra, &removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(LastText(), "Your configuration exceeds the maximum PROFIBUS Cfg-Data-Length of slave " +
                              unit->GetTagNo().Str() + " (96 Bytes) by 1 Bytes. The last module will be removed.");
    EXPECT_EQ(list.GetModulAtSlot(32), nullptr);
    EXPECT_EQ(list.GetStationFaults(), 0);
    int length = 0;
    // Read without another BuildCfgData, so CheckDpLimits itself has to leave the record rebuilt
    // after taking the module out.
    Record().GetBuffer(length);
    EXPECT_EQ(length, 96);  // the configuration is that of the station without the refused module
    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
}

TEST_F(CfgTest, IoBytesOf240PassAndOneMoreIsReported) {
    Build(false, 0, {{1, 3104}, {2, 3104}});
    // The byte counts are set by hand to hit the limit exactly: 20 for the comm unit, 100 for slot
    // 1 and 100 + 20 for slot 2 make 240. Inputs and outputs count together.
    unit->io = IoLength{20, 0};
    static_cast<CStandInModul*>(list.GetModulAtSlot(1))->SetIo(100, 0);
    CStandInModul& second = *static_cast<CStandInModul*>(list.GetModulAtSlot(2));
    second.SetIo(100, 20);
    EXPECT_TRUE(list.CheckDpLimits(nullptr, nullptr));

    second.SetIo(100, 21);
    boxes.Answer(IDOK);
    EXPECT_FALSE(list.CheckDpLimits(nullptr, nullptr));
    EXPECT_EQ(LastText(), "Your I/O configuration of slave " + unit->GetTagNo().Str() +
                              " exceeds the limit of 240 Bytes of DP Input- and Output-Bytes by 1 Bytes (Bytes 241). "
                              "\nThe station can't be stored or downloaded until modules are removed.");
    // The comm unit and both modules are still there.
    EXPECT_EQ(list.GetCount(), 3);

    boxes.Answer(IDOK);
    BOOL removed = FALSE;
    // CheckStation applies the same limit, and with a named module it removes that one. What is
    // left needs 20 + 100 = 120 bytes, so no fault remains.
    EXPECT_FALSE(list.CheckStation(nullptr, &second, &removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(LastText(), "Your I/O configuration of slave " + unit->GetTagNo().Str() +
                              " strikes the limit of 240 Bytes of DP Input- and Output-Bytes (Bytes 241). The last "
                              "module will be removed.");
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetStationFaults(), 0);
}

TEST_F(CfgTest, RedundantCommUnitIsNotCounted) {
    Build(false, 0, {{1, 1101}});
    // The first unit alone reaches 240 bytes, so the 100 of the redundant one would fail the check
    // if they were counted.
    unit->io = IoLength{200, 40};
    auto* second = new CStandInCommUnit(FALSE);
    second->SetIsRedundant(TRUE);
    second->io = IoLength{100, 0};
    list.InsertAfter(list.GetHeadPosition(), second);
    EXPECT_TRUE(list.CheckDpLimits(nullptr, nullptr));
}

class CfgWriteTest : public CfgTest {
protected:
    // Comm unit and modules keep a pointer to this journal and share it, so the entries show the
    // order of the writes across the whole station.
    StandInJournal journal;

    // Comm unit (2 in, 2 out) and modules 1101, 2101, 3101, 1101 in slots 1 to 4.
    void BuildWriteStation() {
        Build(false, 0x02, {{1, 1101}, {2, 2101}, {3, 3101}, {4, 1101}});
        unit->io = IoLength{2, 2};
        unit->journal = &journal;
        // Input and output bytes by slot, with slot 1 at index 0. They are set explicitly so that
        // the offsets expected in the tests follow from this table alone.
        const IoLength io[] = {{1, 0}, {1, 1}, {6, 0}, {1, 0}};
        for (int slot = 1; slot <= 4; ++slot) {
            auto* m = static_cast<CStandInModul*>(list.GetModulAtSlot(slot));
            m->SetIo(io[slot - 1].input, io[slot - 1].output);
            m->journal = &journal;
        }
    }
    // Turns each write into slot@input/output, the offsets being those at which the module's own
    // bytes begin. Thus 3@4/3 is slot 3 starting at input byte 4 and output byte 3.
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const StandInJournal::CfgWrite& w : journal.cfgWrites) {
            writes.push_back(std::to_string(w.slot) + "@" + std::to_string(w.offsets.input) + "/" +
                             std::to_string(w.offsets.output));
        }
        return writes;
    }
};

TEST_F(CfgWriteTest, EveryModulWritesWhenNoneIsSelected) {
    BuildWriteStation();
    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
    // Each offset is the sum of what came before: the comm unit's 2/2 puts slot 1 at 2/2, its 1/0
    // puts slot 2 at 3/2, then 1/1 leads to 4/3 and 6/0 to 10/3.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0@0/0", "1@2/2", "2@3/2", "3@4/3", "4@10/3"}));
}

TEST_F(CfgWriteTest, ModulesBeforeTheSelectedOneOnlyAdvanceTheOffsets) {
    BuildWriteStation();
    list.GetModulAtSlot(3)->SetSelected(TRUE);
    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
    // The comm unit writes in spite of the selection, and so does slot 4 behind the selected
    // module. Slots 1 and 2 are skipped but counted, which keeps slot 3 at 4/3.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0@0/0", "3@4/3", "4@10/3"}));
}

TEST_F(CfgWriteTest, ListIsSortedAndTheRedundantUnitWritesNothing) {
    BuildWriteStation();
    auto* second = new CStandInCommUnit(FALSE);
    second->SetIsRedundant(TRUE);
    second->journal = &journal;
    second->io = IoLength{50, 50};
    list.AddTail(second);
    // Changes the slot number but not the place in the list, so the expected order 1, 3, 4, 5
    // appears only if the write sorts first.
    list.GetModulAtSlot(2)->SetSlot(5);
    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
    // Slot 3 follows slot 1 directly at 3/2, and its six input bytes put slot 4 at 9/2. The 50/50
    // of the redundant unit appear in no offset.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0@0/0", "1@2/2", "3@3/2", "4@9/2", "5@10/2"}));
}

TEST_F(CfgWriteTest, FailedWriteIsReportedAndEndsTheWalk) {
    BuildWriteStation();
    // E_NOTIMPL does not stop the walk, and the module's bytes still count: slot 2 is written at
    // 3/2, one input byte after slot 1.
    static_cast<CStandInModul*>(list.GetModulAtSlot(1))->cfgResult = E_NOTIMPL;  // no process data
    static_cast<CStandInModul*>(list.GetModulAtSlot(2))->cfgResult = E_ACCESSDENIED;
    modultest::TraceLines trace;
    boxes.Answer(IDOK);
    EXPECT_EQ(list.DTMWriteCfgData(), E_ACCESSDENIED);
    // The refused attempt at slot 2 is itself in the journal; slots 3 and 4 are not reached.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0@0/0", "1@2/2", "2@3/2"}));
    // A single box shows that the E_NOTIMPL of slot 1 was not reported to the user.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(LastText(),
              "An error occures during writing channel data for the module at slot 2!\nAttention: You have to solve "
              "the problem with your database and reforce writing the channel data by using the menu item "
              "\"Services\\Recalculate channel data and store in database\".");
    EXPECT_EQ(boxes.Last().type, UINT(MB_ICONERROR));
    bool traced = false;
    for (const auto& [level, line] : trace.lines) {
        // Other trace lines are allowed; one line of level 5 with this exact text is enough.
        // 80070005 is E_ACCESSDENIED in hexadecimal.
        traced |= level == 5 && line == "CModulList::DTMWriteCfgData: hr = 80070005; Slot = 2\r\n";
    }
    EXPECT_TRUE(traced);
}

// Once the configuration is written, every module with a last mode takes its mode as the last
// mode, selected or not and before the selected one or after it; a module without one keeps -1,
// and a pass that failed leaves the change pending.
TEST_F(CfgWriteTest, EveryModulWithALastModeTakesItsMeasurementMethod) {
    BuildWriteStation();
    auto* before = static_cast<CStandInModul*>(list.GetModulAtSlot(2));
    auto* selected = static_cast<CStandInModul*>(list.GetModulAtSlot(3));
    auto* after = static_cast<CStandInModul*>(list.GetModulAtSlot(4));
    auto* without = static_cast<CStandInModul*>(list.GetModulAtSlot(1));
    before->SetMeasurement(1);
    selected->SetMeasurement(2);
    after->SetMeasurement(3);
    without->SetMeasurement(4);
    // 0 differs from the modes 1 to 3 set above, so a takeover is visible in each of the three.
    for (CStandInModul* m : {before, selected, after}) m->SetLastMode(0);
    without->SetLastMode(-1);

    selected->cfgResult = E_ACCESSDENIED;
    selected->SetSelected(TRUE);
    boxes.Answer(IDOK);
    modultest::TraceLines trace;
    EXPECT_EQ(list.DTMWriteCfgData(), E_ACCESSDENIED);
    // Neither the module before the failing one nor the one behind it has taken its mode.
    EXPECT_EQ(before->GetLastMode(), 0);
    EXPECT_EQ(after->GetLastMode(), 0);

    selected->cfgResult = S_OK;
    // Slot 3 is still selected, so slot 2 does not write its configuration in this pass and yet
    // takes its mode.
    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
    EXPECT_EQ(before->GetLastMode(), 1);
    EXPECT_EQ(selected->GetLastMode(), 2);
    EXPECT_EQ(after->GetLastMode(), 3);
    EXPECT_EQ(without->GetLastMode(), -1);
}

TEST_F(CfgWriteTest, RunswapDeltaFollowsTheMarks) {
    app.SetRunswapEnabled(TRUE);
    BuildWriteStation();
    // Clears the marks of every entry, the comm unit included, so the delta starts from a known
    // state. GetNext returns the current entry and moves pos on.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) list.GetNext(pos)->SetRunswapStatus(0);
    modultest::TraceLines trace;  // the store write fails without a frame
    list.DTMWriteCfgData();
    EXPECT_EQ(list.GetRunswapDelta(), 0);
    list.GetModulAtSlot(4)->SetRunswapInsertBit(1, 0);
    list.DTMWriteCfgData();
    // One insertion mark is enough for -1; clearing it brings the delta back to 0 at the next
    // write.
    EXPECT_EQ(list.GetRunswapDelta(), -1);
    list.GetModulAtSlot(4)->SetRunswapStatus(0);
    list.DTMWriteCfgData();
    EXPECT_EQ(list.GetRunswapDelta(), 0);
}

// In a frame: the modules write into the frame's store of the application's instance, and the
// comm unit keeps the station's Runswap delta there.
class CfgStoreTest : public storetest::StoreFixture {
protected:
    void TearDown() override {
        list.DeleteAll();  // the modules' parameter objects go before the frame
        StoreFixture::TearDown();
    }
    CModulList list;
    StandInJournal journal;
};

TEST_F(CfgStoreTest, ModulesWriteIntoTheFramesStoreAndTheRunswapDeltaFollowsTheMarks) {
    auto* unit = new CStandInCommUnit(FALSE);
    unit->SetTyp(8105);
    unit->journal = &journal;
    list.AddTail(unit);
    auto* modul = new CStandInModul(model::ModulClass::SwitchAmp2);
    modul->SetSlot(1);
    modul->journal = &journal;
    list.AddTail(modul);
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) list.GetNext(pos)->SetRunswapStatus(0);
    // Seeds the stored delta with 0, so the later values can be told from a parameter that was not
    // there.
    Put("FDT_RUNSWAP_DELTA", _variant_t(SHORT(0)));

    EXPECT_EQ(list.DTMWriteCfgData(), S_OK);
    ASSERT_EQ(journal.cfgWrites.size(), 2u);
    for (const StandInJournal::CfgWrite& write : journal.cfgWrites) {
        EXPECT_EQ(write.store, static_cast<IFbInstanceData*>(&Store()));
        EXPECT_EQ(write.instanceId, Id());
    }
    EXPECT_EQ(ValueText("FDT_RUNSWAP_DELTA"), "VT_I2 0");

    modul->SetRunswapDeleteBit(1, 0);
    list.DTMWriteCfgData();
    // A deletion mark gives the same -1 as the insertion mark in the test without a frame.
    EXPECT_EQ(list.GetRunswapDelta(), -1);
    EXPECT_EQ(ValueText("FDT_RUNSWAP_DELTA"), "VT_I2 -1");

    modul->SetRunswapStatus(0);
    // Empties the store's own journal, not the module journal above, so that only the writes of
    // the next two calls are counted below.
    Store().ClearJournal();
    list.DTMWriteCfgData();
    EXPECT_EQ(ValueText("FDT_RUNSWAP_DELTA"), "VT_I2 0");
    list.DTMWriteCfgData();  // unchanged: not written again
    // The one write is the change from -1 to 0 in the first of the two calls.
    EXPECT_EQ(Store().JournalLines("WriteParameter").size(), 1u);
}

}  // namespace
}  // namespace listtest
