// The counter's store calls in their order: its process items after the deletion of every item a
// mode can have, the value-only list and its fall-back, the rebuild after a change of the mode
// family, the deletion by mode, the read's list with the cable texts after the input filter, and
// the trace lines of a refused item or group.

#include "modules/counter/CModulCounter.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using qz::testing::StoreCall;
using storesteps::Each;
using storesteps::Hex;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

// The values in list order (position 1 first).
const std::vector<std::string> kValues = {
    "A-Mode Ch1",        "F-Mode Ch1",        "Simulation Status Ch1", "Fail Safe Status Ch1", "Simulation Ch1",
    "Fail Safe Ch1",     "Lower Scale Limit", "Upper Scale Limit",     "Scale Status",         "Lower Value Limit",
    "Upper Value Limit", "LFD Channel 1",     "PT1-Filter",            "LFD Delay",            "Pulse",
    "Lower Range",       "Upper Range",       "Pre-Divider",           "Simulation Ch2",       "Fail Safe Ch2",
    "Runswap Last Mode"};

// The values at the list positions given, with the prefix.
std::vector<std::string> Values(std::initializer_list<int> positions) {
    std::vector<std::string> names;
    for (int p : positions) names.push_back("M03" + kValues[size_t(p - 1)]);
    return names;
}
std::vector<std::string> AllValues() {
    return Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
}
// The one-by-one write and the deletion (which takes the last mode after the others).
std::vector<std::string> SingleWriteValues() {
    return Values({1, 2, 3, 4, 5, 19, 6, 20, 12, 14, 9, 7, 8, 10, 11, 13, 15, 21, 16, 17, 18});
}
std::vector<std::string> SingleReadValues() {
    return Values({2, 1, 3, 4, 5, 19, 6, 20, 9, 7, 8, 10, 11, 12, 13, 14, 15, 21, 16, 17, 18});
}
std::vector<std::string> DeletedValues() {
    return Values({1, 2, 3, 4, 5, 19, 6, 20, 12, 14, 9, 7, 8, 10, 11, 13, 15, 16, 17, 18, 21});
}
// The cable texts of terminals 1, 2, 4 and 5.
std::vector<std::string> CounterCables() { return storesteps::CableNames("M03", {1, 2, 4, 5}); }

class CounterStoreStepsTest : public storesteps::Journaled<switchamp::SwitchAmpFixture> {
protected:
    std::unique_ptr<CModulCounter> Counter(int mode) {
        auto m = familytest::Build<CModulCounter>(1103, 3);
        m->GetChannel1()->SetMeasurementMethode(mode);
        m->SetLastMode(mode);
        return m;
    }
    HRESULT WriteItems(CModulCounter& m, IoLength& offsets) {
        Store().ClearJournal();
        IFbInstanceDataPtr store(&Store());
        return m.DTMWriteCfgDataInDatabase(InstanceId(), store, offsets);
    }
};

const std::vector<std::string> kItemDeletes = Each(
    "DeleteParameter", {"M03Ch_0_NUM", "M03Ch_1_NUM", "M03_Count_0", "M03_Count_1", "M03Ch_0_INV"});

// Every item a mode can have is deleted first, then the mode's items are written.
TEST_F(CounterStoreStepsTest, ProcessItemsAfterTheDeletionOfEveryItem) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"M03_Count_0", "M03Ch_0_NUM", "M03Ch_0_INV"}},
        {2, {"M03_Count_0", "M03Ch_0_NUM"}},
        {6, {"M03_Count_0", "M03Ch_0_NUM", "M03Ch_0_INV", "M03Ch_1_NUM"}},
        {8, {"M03_Count_0", "M03Ch_0_NUM", "M03Ch_0_INV", "M03_Count_1", "M03Ch_1_NUM"}},
    };
    for (const auto& [mode, items] : cases) {
        SCOPED_TRACE(mode);
        auto m = Counter(mode);
        IoLength offsets{0, 0};
        EXPECT_EQ(WriteItems(*m, offsets), S_OK);
        EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "WriteParameterInfo"})),
                  Joined({kItemDeletes, Each("WriteParameterInfo", items)}));
    }
}

// A refused item is not tried again: it ends the items with its own line (the channel numbers
// have none), the offsets stay; a refused group is traced and the next group still defined.
TEST_F(CounterStoreStepsTest, TraceLines) {
    const std::string hr = Hex(FDT_E_DATA_FAIL);
    const std::string line = "5 CModulCounter::DTMWriteCfgDataInDatabase - Error Write ";
    struct Case {
        int mode;
        const char* refused;
        std::vector<std::string> written;  // the items before the refused one
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, "M03_Count_0", {}, {line + "Count 0 hr = " + hr + "\r\n"}},
        {0, "M03Ch_0_NUM", {"M03_Count_0"}, {}},
        {0, "M03Ch_0_INV", {"M03_Count_0", "M03Ch_0_NUM"}, {line + "Invalid 0 hr = " + hr + "\r\n"}},
        {8, "M03_Count_1", {"M03_Count_0", "M03Ch_0_NUM", "M03Ch_0_INV"}, {line + "Count 1 Kombi hr = " + hr + "\r\n"}},
        {8, "M03Ch_1_NUM", {"M03_Count_0", "M03Ch_0_NUM", "M03Ch_0_INV", "M03_Count_1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        auto m = Counter(c.mode);
        Store().ClearAnswers();
        Store().Answer("WriteParameterInfo", c.refused, 0, FDT_E_DATA_FAIL);
        traces.lines.clear();
        IoLength offsets{2, 1};
        EXPECT_EQ(WriteItems(*m, offsets), FDT_E_DATA_FAIL);
        EXPECT_EQ(offsets, (IoLength{2, 1}));
        std::vector<std::string> steps = Each("WriteParameterInfo", c.written);
        steps.push_back(std::string("WriteParameterInfo ") + c.refused + " !");
        EXPECT_EQ(Steps({"WriteParameterInfo"}), steps);
        EXPECT_EQ(Traces("CModulCounter"), c.lines);
        EXPECT_TRUE(Traces("DTMWriteCfgDataInDatabase").empty());
    }

    Store().ClearAnswers();
    Store().Answer("DefineGroup", "M03_Count_0_GR", 0, FDT_E_DATA_FAIL);
    auto m = Counter(8);
    traces.lines.clear();
    Store().ClearJournal();
    EXPECT_EQ(m->DTMWriteModul(InstanceId(), Context()), FDT_E_DATA_FAIL);
    const auto lines = Traces("CModulCounter:  ");
    EXPECT_EQ(lines, (std::vector<std::string>{"5 CModulCounter:  DefineGroup M03_Count_0_GR mit Errorcode = " + hr +
                                               " fehlgeschlagen!\r\n"}));
    EXPECT_TRUE(Traces("CModulCounter::DTMWriteSharedDataAndGroupsInDatabase").empty()) << "no line of its own";
    EXPECT_EQ(Steps({"DefineGroup"}), (std::vector<std::string>{"DefineGroup M03_Count_0_GR !", "DefineGroup M03_Count_1_GR",
                                                               "DefineGroup M03Module_GR"}));
}

// The full write: the cable texts, then the values one by one. The value-only write: one list of
// the values and the cable texts (the values only after an upload); refused, the shared items and
// groups again without the process items, then the cable texts and the values one by one.
TEST_F(CounterStoreStepsTest, FullWriteAndTheValueList) {
    auto m = Counter(0);
    EXPECT_EQ(FullWriteAfterGroups(*m, "M03Module_GR"), Each("WriteParameterInfo", Joined({CounterCables(), SingleWriteValues()})));

    for (const auto& [omit, names] :
         {std::pair{0, Joined({AllValues(), CounterCables()})}, std::pair{1, AllValues()}}) {
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, omit), S_OK);
        EXPECT_EQ(Steps({"WriteList", "WriteParameterInfo", "DefineGroup"}, "M03A-Mode Ch1"),
                  (std::vector<std::string>{ListStep("WriteList", names)}));
    }

    Store().Answer("WriteList", "M03A-Mode Ch1", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const auto steps = Steps({"WriteList", "DefineGroup"}, "M03A-Mode Ch1");
    ASSERT_GE(steps.size(), 1u);
    EXPECT_EQ(steps.front(), ListStep("WriteList", Joined({AllValues(), CounterCables()}), true));
    EXPECT_EQ(Steps({"WriteParameterInfo"}, "M03Module_GR"),
              Each("WriteParameterInfo", Joined({CounterCables(), SingleWriteValues()})));
    for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) EXPECT_NE(call.names[0], "M03_Count_0");
}

// A value-only write after a change of the mode family deletes the groups (and the items the
// process-item write does not delete itself) of the mode written, after the list and before the
// shared items; a refused list writes the values one by one after the new structure. Mode 0 to 1
// keeps the structure.
TEST_F(CounterStoreStepsTest, ModeFamilyChange) {
    struct Case {
        int from;
        int to;
        bool listRefused;
        std::vector<std::string> deletes;
    };
    const Case cases[] = {
        {0, 1, false, {}},
        {0, 2, false, {"DeleteGroup M03Module_GR", "DeleteGroup M03_Count_0_GR", "DeleteParameter M03Ch_0_INV"}},
        {2, 0, false, {"DeleteGroup M03Module_GR", "DeleteGroup M03_Count_0_GR"}},
        {8, 0, true,
         {"DeleteGroup M03Module_GR", "DeleteGroup M03_Count_0_GR", "DeleteGroup M03_Count_1_GR",
          "DeleteParameter M03_Count_1", "DeleteParameter M03Ch_0_INV"}},
        // Same identifier and values, but the second count's group goes with modes 6 to 9.
        {8, 10, false,
         {"DeleteGroup M03Module_GR", "DeleteGroup M03_Count_0_GR", "DeleteGroup M03_Count_1_GR",
          "DeleteParameter M03_Count_1", "DeleteParameter M03Ch_0_INV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Store().ClearAnswers();
        auto m = Counter(c.from);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        m->GetChannel1()->SetMeasurementMethode(c.to);
        if (c.listRefused) Store().Answer("WriteList", "M03A-Mode Ch1", 1, FDT_E_DATA_FAIL);
        Store().ClearJournal();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        const auto steps = Unmarked(Steps({"WriteList", "DeleteGroup", "DeleteParameter", "DefineGroup"}, "M03A-Mode Ch1"));
        ASSERT_GE(steps.size(), 1u + c.deletes.size());
        EXPECT_EQ(std::vector<std::string>(steps.begin() + 1, steps.begin() + 1 + std::ptrdiff_t(c.deletes.size())),
                  c.deletes);
        if (c.deletes.empty()) {
            EXPECT_EQ(steps.size(), 1u);
            continue;
        }
        // Then the shared items, the process items and the groups of the new mode.
        EXPECT_EQ(steps[1 + c.deletes.size()], "DeleteParameter M03ModuleID");
        EXPECT_EQ(steps.back(), "DefineGroup M03Module_GR");
        if (c.listRefused) {
            const auto all = Steps();
            const auto at = [&](const std::string& s) { return std::find(all.begin(), all.end(), s) - all.begin(); };
            EXPECT_LT(at("DefineGroup M03Module_GR"), at("WriteParameterInfo M03C:1 Cable from"));
            const auto singles = std::vector<std::string>(all.begin() + at("WriteParameterInfo M03C:1 Cable from"), all.end());
            EXPECT_EQ(singles, Each("WriteParameterInfo", Joined({CounterCables(), SingleWriteValues()})));
        }
    }
}

// The deletion: the module group, the present mode's groups and items, the values (the last mode
// after the others), the cable texts.
TEST_F(CounterStoreStepsTest, DeletionByMode) {
    for (const int mode : {0, 2, 6, 8, 12}) {
        SCOPED_TRACE(mode);
        auto m = Counter(mode);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
        std::vector<std::string> expected = {"DeleteGroup M03Module_GR", "DeleteGroup M03_Count_0_GR"};
        // The modes from 10 write the second count and its channel number without their group.
        if (mode <= 9 && mode >= 6) expected.push_back("DeleteGroup M03_Count_1_GR");
        if (mode >= 6)
            for (const char* step : {"DeleteParameter M03_Count_1", "DeleteParameter M03Ch_1_NUM"}) expected.push_back(step);
        if (mode != 2) expected.push_back("DeleteParameter M03Ch_0_INV");
        expected.push_back("DeleteParameter M03_Count_0");
        expected.push_back("DeleteParameter M03Ch_0_NUM");
        expected = Joined({expected, Each("DeleteParameter", DeletedValues()), Each("DeleteParameter", CounterCables())});
        EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR")), expected);
    }
}

// The read: one list of the first 13 values, the cable texts and the other 8 values; refused, the
// values one by one in the single order, and a strict read ends at the first failure.
TEST_F(CounterStoreStepsTest, ReadOrder) {
    auto m = Counter(8);
    m->GetCableName()[2] = "K4";
    m->GetChannel1()->SetLowerRange(12.5f);
    ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
    const auto values = AllValues();
    const auto names = Joined({std::vector<std::string>(values.begin(), values.begin() + 13), CounterCables(),
                               std::vector<std::string>(values.begin() + 13, values.end())});
    Store().ClearJournal();
    auto back = Counter(0);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    EXPECT_EQ(Steps({"ReadList"}, "M03A-Mode Ch1"), (std::vector<std::string>{ListStep("ReadList", names)}));
    EXPECT_EQ(back->GetCableName()[2], "K4");
    EXPECT_EQ(back->GetMode(), 8);
    EXPECT_FLOAT_EQ(float(back->GetChannel1()->GetLowerRange()), 12.5f);

    Store().FailLists();
    Store().Answer("ReadParameterInfo", "M03Scale Status", 0, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    auto strict = Counter(0);
    EXPECT_EQ(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
    auto reads = SingleReadValues();
    reads.resize(9);
    reads.back() += " !";
    EXPECT_EQ(Steps({"ReadParameterInfo"}, "M03F-Mode Ch1"), Each("ReadParameterInfo", reads));

    Store().ClearJournal();
    auto lenient = Counter(0);
    EXPECT_EQ(lenient->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_EQ(Unmarked(Steps({"ReadParameterInfo"}, "M03F-Mode Ch1")),
              Each("ReadParameterInfo", Joined({SingleReadValues(), CounterCables()})));
    EXPECT_EQ(lenient->GetMode(), 8);
}

}  // namespace
