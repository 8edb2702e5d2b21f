// The Runswap marks of a station made final (in the frame's store and in the list), the
// Runswap delta the frame keeps, and the removal of the multi-channel modules: which modules go,
// the store deletes, and the locks that refuse the removal.
#include <algorithm>
#include <string>
#include <vector>

#include "model/tests/ModulStoreTestSupport.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// A comm unit whose Runswap group write the test sees.
class CRunswapCommUnit : public CStandInCommUnit {
public:
    using CStandInCommUnit::CStandInCommUnit;
    HRESULT DTMWriteRunswapInDatabase(BSTR instanceId, IFbInstanceData* store) override {
        groupWrites.push_back({Utf8(instanceId), store});
        return groupResult;
    }
    struct GroupWrite {
        std::string instanceId;
        IFbInstanceData* store;
    };
    std::vector<GroupWrite> groupWrites;
    HRESULT groupResult = S_OK;
};

// A station in the frame's store: the list, the main window's notifications, and modules whose
// parameters the store holds.
class StoredStationTest : public storetest::StoreFixture {
protected:
    void TearDown() override {
        list.DeleteAll();  // the modules' parameter objects go before the frame
        StoreFixture::TearDown();
    }

    // The module appended in the slot with the marks given; the store holds its parameters.
    template <class T>
    T& AddStored(T* modul, int slot, int marks) {
        modul->SetSlot(slot);
        modul->SetRunswapStatus(marks);
        list.AddTail(modul);
        EXPECT_EQ(modul->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        const std::string prefix = modul->GetParameterPrefix().Str();
        Put(prefix + "CfgData", _variant_t(LONG(0x10)));
        Put(prefix + "ModuleType", _variant_t("1101"));
        return *modul;
    }
    std::vector<int> Slots() const {
        std::vector<int> slots;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) slots.push_back(list.GetNext(pos)->GetSlot());
        return slots;
    }
    // The store calls from here on.
    void StartJournal() { Store().ClearJournal(); }
    // The store calls that empty a module's slot (prefix "M03"), appended to `calls`.
    static std::vector<std::string> WithSlotEmptied(std::vector<std::string> calls, const std::string& prefix) {
        for (const char* name : {"TagNo", "Remark", "Active", "Device", "Runswap Param"})
            calls.push_back("DeleteParameter " + prefix + name);
        calls.push_back("WriteParameter " + prefix + "CfgData");
        calls.push_back("WriteParameter " + prefix + "ModuleType");
        return calls;
    }

    CModulList list;
    MainWindowRecorder window;
};

class RunswapTest : public StoredStationTest {
protected:
    // The comm unit at the head, with the marks given.
    CRunswapCommUnit& AddUnit(int marks) {
        auto* unit = new CRunswapCommUnit(FALSE);
        unit->SetTyp(8105);
        unit->SetRunswapStatus(marks);
        list.AddTail(unit);
        Put("B01Runswap Param", _variant_t(LONG(marks)));
        return *unit;
    }
    CStandInModul& AddModul(int slot, int marks) {
        return AddStored(new CStandInModul(model::ModulClass::SwitchAmp2), slot, marks);
    }
    std::vector<int> Marks() const {
        std::vector<int> marks;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            marks.push_back(list.GetNext(pos)->GetRunswapStatus());
        return marks;
    }
};

TEST_F(RunswapTest, CommitDeletesMarkedModulesFromStoreAndListAndKeepsTheCommUnit) {
    CRunswapCommUnit& unit = AddUnit(0x0303);  // both insertion and deletion marks
    CStandInModul& inserted = AddModul(1, 0x0100);
    CStandInModul& deleted = AddModul(3, 0x0001);
    AddModul(5, 0x0000);
    StartJournal();

    EXPECT_EQ(list.CommitRunswapMarks(), S_OK);

    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(list.GetHead(), &unit);
    EXPECT_EQ(StoreCalls(),
              WithSlotEmptied({"WriteParameter B01Runswap Param", "WriteParameter M01Runswap Param"}, "M03"));
    EXPECT_EQ(ValueText("M01Runswap Param"), "VT_I4 0");
    EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");
    EXPECT_FALSE(Store().Has(Id(), "M03TagNo"));
    // The views drop the deleted module and redraw the others that changed, then the comm unit,
    // whose picture tells whether marks are left.
    EXPECT_EQ(window.deleting, (std::vector<CObject*>{&deleted}));
    EXPECT_EQ(window.changed, (std::vector<CModul*>{&unit, &inserted, &unit}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RunswapTest, CommitStandAloneTouchesNoStore) {
    app.SetStandalone(TRUE);
    AddUnit(0x0001);
    AddModul(2, 0x0001);
    AddModul(4, 0x0100);
    StartJournal();
    EXPECT_EQ(list.CommitRunswapMarks(), S_OK);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 4}));
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(StoreCalls().empty());
}

// A store that refuses a delete stops the commit at that module: it stays in the list with its
// marks, the modules after it are not touched, and the user is told.
TEST_F(RunswapTest, AFailedDeleteStopsTheCommit) {
    AddUnit(0);
    AddModul(3, 0x0001);
    CStandInModul& refused = AddModul(5, 0x0001);
    AddModul(7, 0x0100);
    Store().SetProtected(Id(), "M05ModuleType", true);
    StartJournal();
    boxes.Answer(IDOK);

    EXPECT_EQ(list.CommitRunswapMarks(), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0x0001, 0x0100}));
    EXPECT_EQ(window.deleting.size(), 1u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.Str(),
              "The Runswap changes could not be completed: the database refused the change of the module at slot 5 "
              "(error 0x80043003). \nThe module keeps its Runswap marks.");
    EXPECT_EQ(boxes.Last().type, MB_ICONERROR);
    EXPECT_EQ(boxes.Last().caption.value_or(CString()).Str(), "! Attention !");
    // The refused module's parameters, deleted before the refusal, are written back with its marks.
    const std::vector<std::string> calls = StoreCalls();
    const auto refusedAt = std::find(calls.begin(), calls.end(), "WriteParameter M05ModuleType");
    ASSERT_NE(refusedAt, calls.end());
    EXPECT_EQ(std::vector<std::string>(refusedAt + 1, calls.end()),
              (std::vector<std::string>{"WriteParameterInfo M05TagNo", "WriteParameterInfo M05Device",
                                        "WriteParameterInfo M05Slot", "WriteParameterInfo M05Active",
                                        "WriteParameterInfo M05Remark", "WriteParameterInfo M05Runswap Param"}));
    EXPECT_EQ(ValueText("M05Runswap Param"), "VT_I4 1");

    // Once the store takes it, the commit completes.
    Store().SetProtected(Id(), "M05ModuleType", false);
    EXPECT_EQ(list.CommitRunswapMarks(), S_OK);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 7}));
    EXPECT_EQ(window.deleting.back(), static_cast<CObject*>(&refused));
}

TEST_F(RunswapTest, AFailedRunswapParameterWriteKeepsTheMarks) {
    AddUnit(0);
    AddModul(1, 0x0100);
    AddModul(2, 0x0100);
    Store().Answer("WriteParameter", "M01Runswap Param", 0, FDT_E_DATA_FAIL);
    boxes.Answer(IDOK);
    EXPECT_EQ(list.CommitRunswapMarks(), FDT_E_DATA_FAIL);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0x0100, 0x0100}));
    EXPECT_TRUE(window.changed.empty());
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(RunswapTest, AChangedModeIsMadeFinal) {
    CRunswapCommUnit& unit = AddUnit(0);
    CStandInModul& modul = AddModul(2, 0);
    modul.SetMeasurement(3);
    modul.SetLastMode(1);
    CStandInModul& same = AddModul(4, 0);
    same.SetMeasurement(2);
    same.SetLastMode(2);
    StartJournal();
    EXPECT_EQ(list.CommitRunswapMarks(), S_OK);
    EXPECT_EQ(modul.GetLastMode(), 3);
    EXPECT_EQ(same.GetLastMode(), 2);
    EXPECT_EQ(StoreCalls(), std::vector<std::string>{"WriteParameter M02Runswap Param"});
    EXPECT_EQ(window.changed, (std::vector<CModul*>{&modul, &unit}));
}

TEST_F(RunswapTest, RunswapDeltaZeroCommitsTheMarks) {
    AddUnit(0);
    AddModul(3, 0x0001);
    Put("FDT_RUNSWAP_DELTA", _variant_t(SHORT(0)));
    list.SetRunswapDelta(-1);
    EXPECT_EQ(list.DTMReadRunswapDelta(InstanceId()), S_OK);
    EXPECT_EQ(list.GetRunswapDelta(), 0);
    EXPECT_EQ(Slots(), std::vector<int>{0});
}

TEST_F(RunswapTest, RunswapDeltaPendingKeepsTheMarks) {
    struct Case {
        const char* name;
        _variant_t stored;
    };
    const std::vector<Case> cases = {
        {"pending", _variant_t(SHORT(-1))},
        {"a value no frame writes", _variant_t(SHORT(5))},
        {"no number", _variant_t("x")},
    };
    AddUnit(0);
    AddModul(3, 0x0001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("FDT_RUNSWAP_DELTA", c.stored);
        list.SetRunswapDelta(0);
        EXPECT_EQ(list.DTMReadRunswapDelta(InstanceId()), S_OK);
        EXPECT_EQ(list.GetRunswapDelta(), -1);
        EXPECT_EQ(Slots(), (std::vector<int>{0, 3}));
    }
}

TEST_F(RunswapTest, WithoutARunswapDeltaTheCommUnitWritesItsRunswapGroup) {
    CRunswapCommUnit& unit = AddUnit(0);
    AddModul(3, 0x0001);
    unit.groupResult = FDT_E_DATA_FAIL;
    EXPECT_EQ(list.DTMReadRunswapDelta(InstanceId()), FDT_E_DATA_FAIL);
    ASSERT_EQ(unit.groupWrites.size(), 1u);
    EXPECT_EQ(unit.groupWrites[0].instanceId, Id());
    EXPECT_EQ(unit.groupWrites[0].store, static_cast<IFbInstanceData*>(&Store()));
    EXPECT_EQ(Slots(), (std::vector<int>{0, 3}));
}

TEST_F(RunswapTest, RunswapDeltaWithTheOptionOffReadsNothing) {
    AddUnit(0);
    app.SetRunswapEnabled(FALSE);
    StartJournal();
    EXPECT_EQ(list.DTMReadRunswapDelta(InstanceId()), S_FALSE);
    EXPECT_TRUE(StoreCalls().empty());
}

// A module that is a multi-channel output module, a multi-channel analog module, or neither.
class CMultiChannelModul : public CStandInModul {
public:
    CMultiChannelModul(bool output, bool analog) : m_output(output), m_analog(analog) {}
    BOOL IsMultiChannelOutput() const override { return m_output; }
    BOOL IsMultiChannelAnalog() const override { return m_analog; }

private:
    bool m_output;
    bool m_analog;
};

class MultiChannelTest : public StoredStationTest {
protected:
    void SetUp() override {
        StoredStationTest::SetUp();
        if (HasFatalFailure()) return;
        auto* unit = new CStandInCommUnit(FALSE);
        unit->SetTyp(8105);
        list.AddTail(unit);
        AddModules();
        StartJournal();
    }
    // Slot 1 a plain module, 2 a multi-channel output, 3 a multi-channel analog module.
    void AddModules() {
        plain = &AddStored(new CMultiChannelModul(false, false), 1, 0);
        output = &AddStored(new CMultiChannelModul(true, false), 2, 0);
        analog = &AddStored(new CMultiChannelModul(false, true), 3, 0);
    }
    // The store calls that name parameters of a prefix, as "Method name".
    std::vector<std::string> CallsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : StoreCalls())
            if (call.find(" " + prefix) != std::string::npos) out.push_back(call);
        return out;
    }

    CMultiChannelModul* plain = nullptr;
    CMultiChannelModul* output = nullptr;
    CMultiChannelModul* analog = nullptr;
};

TEST_F(MultiChannelTest, KindsChooseTheModules) {
    struct Case {
        int kind;
        HRESULT result;
        std::vector<int> slots;  // left in the list
    };
    const std::vector<Case> cases = {
        {4, E_INVALIDARG, {0, 1, 2, 3}},
        {8, E_INVALIDARG, {0, 1, 2, 3}},
        {CModulList::kRemoveMultiChannelOutput, S_OK, {0, 1, 3}},
        {CModulList::kRemoveMultiChannelAnalog, S_OK, {0, 1, 2}},
        {CModulList::kRemoveMultiChannelAll, S_OK, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case starts from the full station.
        while (list.GetCount() > 1) list.DeleteAt(list.GetTailPosition());
        AddModules();
        StartJournal();
        window.deleting.clear();

        EXPECT_EQ(list.RemoveMultiChannelModules(c.kind), c.result);
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_EQ(window.deleting.size(), 4 - c.slots.size());
        if (FAILED(c.result)) {
            EXPECT_TRUE(StoreCalls().empty());
        }
    }
}

TEST_F(MultiChannelTest, RemovedModulesLeaveTheStore) {
    EXPECT_TRUE(list.HasBinMultiChannelModul());
    EXPECT_TRUE(list.HasAnaMultiChannelModul());
    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelAll), S_OK);
    EXPECT_EQ(StoreCalls(), WithSlotEmptied(WithSlotEmptied({}, "M02"), "M03"));
    EXPECT_TRUE(Store().Has(Id(), "M01TagNo"));
    EXPECT_FALSE(Store().Has(Id(), "M02TagNo"));
    EXPECT_EQ(window.deleting, (std::vector<CObject*>{output, analog}));
    EXPECT_FALSE(list.HasBinMultiChannelModul());
    EXPECT_FALSE(list.HasAnaMultiChannelModul());
}

// In a frame, locked data of the station or of a module to be removed refuse the removal before
// anything is removed; a lock on a module that stays does not matter.
TEST_F(MultiChannelTest, LocksAreCheckedBeforeAnythingIsRemoved) {
    analog->AddDataLocked(CModul::kDataProtected);
    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelAll), E_FAIL);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(StoreCalls().empty());
    EXPECT_TRUE(window.deleting.empty());

    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelOutput), S_OK);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 3}));
}

TEST_F(MultiChannelTest, AStationLockRefusesTheRemoval) {
    plain->AddDataLocked(CModul::kDataProtected);
    list.AddDataLocked(1);
    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelOutput), E_FAIL);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MultiChannelTest, StandAloneLocksAndStoreDoNotApply) {
    app.SetStandalone(TRUE);
    list.AddDataLocked(1);
    analog->AddDataLocked(CModul::kDataProtected);
    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelAll), S_OK);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(StoreCalls().empty());
}

// A store failure stops the removal at that module, which stays; those before it stay removed.
TEST_F(MultiChannelTest, AFailedStoreDeleteKeepsTheModule) {
    Store().SetProtected(Id(), "M03ModuleType", true);
    EXPECT_EQ(list.RemoveMultiChannelModules(CModulList::kRemoveMultiChannelAll), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(window.deleting, std::vector<CObject*>{output});
    const std::vector<std::string> calls = CallsOf("M03");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "WriteParameter M03ModuleType"), calls.end());
    EXPECT_EQ(calls.back(), "WriteParameterInfo M03Runswap Param") << "the module is written back";
    EXPECT_TRUE(Store().Has(Id(), "M03TagNo"));
}

}  // namespace
}  // namespace listtest
