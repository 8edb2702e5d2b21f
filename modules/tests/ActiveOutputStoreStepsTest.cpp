// The four-channel active outputs keep their line-fault limits apart from the values every binary
// output stores: a list of their own after the others' (channel by channel, break and short limit
// of a channel together), one by one after the others in a full write (the break limits, then the
// short limits), deleted last, read as a list of their own.

#include "modules/tests/BinOutTestSupport.h"
#include "modules/tests/StoreStepsTestSupport.h"

namespace {

using qz::testing::StoreCall;
using storesteps::Each;
using storesteps::ListStep;
using storesteps::Unmarked;

std::string Break(int n) { return "M03Current Break Ch" + std::to_string(n); }
std::string Short(int n) { return "M03Current Short Ch" + std::to_string(n); }

// Channel by channel: the break and the short limit.
std::vector<std::string> LimitPairs() {
    std::vector<std::string> names;
    for (int n = 1; n <= 4; ++n) {
        names.push_back(Break(n));
        names.push_back(Short(n));
    }
    return names;
}
// The four break limits, then the four short limits.
std::vector<std::string> LimitPasses() {
    std::vector<std::string> names;
    for (int n = 1; n <= 4; ++n) names.push_back(Break(n));
    for (int n = 1; n <= 4; ++n) names.push_back(Short(n));
    return names;
}

bool NamesALimit(const StoreCall& call) {
    return std::any_of(call.names.begin(), call.names.end(),
                       [](const std::string& name) { return name.find("Current ") != std::string::npos; });
}

class ActiveOutputStoreStepsTest : public storesteps::Journaled<binout::BinOutFixture> {
protected:
    // A module with limits of its own on every channel, written whole.
    std::unique_ptr<CModul> Written(int code) {
        auto m = Out(code);
        for (int i = 0; i < 4; ++i) {
            Limits(*m, i).SetLineBreakLimit(1.5 + i);
            Limits(*m, i).SetShortCircuitLimit(40.0 + i);
        }
        EXPECT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        return m;
    }
    // The lists of the calls of `method`, without the common parameters' list.
    std::vector<StoreCall> Lists(const char* method) const {
        std::vector<StoreCall> lists = Store().Calls().Of(method);
        if (!lists.empty()) lists.erase(lists.begin());
        return lists;
    }
};

constexpr int kCodes[] = {6103, 6104, 6110};

// A full write: the limits one by one after the cable texts, the break limits first.
TEST_F(ActiveOutputStoreStepsTest, FullWriteTakesTheLimitsLast) {
    for (const int code : kCodes) {
        SCOPED_TRACE(code);
        auto m = Out(code);
        const auto steps = FullWriteAfterGroups(*m, "M03Module_GR");
        ASSERT_GE(steps.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(steps.end() - 8, steps.end()), Each("WriteParameterInfo", LimitPasses()));
        EXPECT_NE(steps[steps.size() - 9].find("Cable Name"), std::string::npos) << steps[steps.size() - 9];
        for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
            if (!NamesALimit(call)) continue;
            EXPECT_EQ(call.record->m_objectType, 0x10000);
            EXPECT_TRUE(call.record->m_private);
        }
    }
}

// A value-only write: the values' list without the limits, then the limits' list; either list
// refused goes one by one and the other still goes as a list; after an upload no limit goes.
TEST_F(ActiveOutputStoreStepsTest, ValueOnlyListsAndARefusedListInTheMiddle) {
    for (const int code : kCodes) {
        SCOPED_TRACE(code);
        auto m = Written(code);
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        auto lists = Lists("WriteList");
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_FALSE(NamesALimit(lists[0]));
        EXPECT_EQ(storesteps::StepOf(lists[1]), ListStep("WriteList", LimitPairs()));
        EXPECT_TRUE(Store().Calls().Of("WriteParameterInfo").empty());

        // The values' list refused: its values one by one, then the limits' list.
        Store().Answer("WriteList", "M03TagNo. K1", 1, FDT_E_DATA_FAIL);
        Store().ClearJournal();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        const auto all = Steps();
        const auto at = [&](const std::string& s) { return std::find(all.begin(), all.end(), s) - all.begin(); };
        EXPECT_LT(at("WriteParameterInfo M03TagNo. K4"), at(ListStep("WriteList", LimitPairs())));
        EXPECT_LT(at(ListStep("WriteList", LimitPairs())), std::ptrdiff_t(all.size()));
        for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) EXPECT_FALSE(NamesALimit(call));
        Store().ClearAnswers();

        // The limits' list refused: the limits one by one, the break limits first.
        Store().Answer("WriteList", Break(1), 1, FDT_E_DATA_FAIL);
        Store().ClearJournal();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        EXPECT_EQ(Steps({"WriteList", "WriteParameterInfo"}, Break(1)),
                  storesteps::Joined({{ListStep("WriteList", LimitPairs(), true)},
                                      Each("WriteParameterInfo", LimitPasses())}));
        Store().ClearAnswers();

        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 1), S_OK);
        for (const char* method : {"WriteList", "WriteParameterInfo"})
            for (const StoreCall& call : Store().Calls().Of(method)) EXPECT_FALSE(NamesALimit(call)) << method;
    }
}

// The deletion takes the limits after everything else, channel by channel; a module that only
// gets the Runswap mark keeps them with its other values.
TEST_F(ActiveOutputStoreStepsTest, DeletionTakesTheLimitsLast) {
    for (const int code : kCodes) {
        SCOPED_TRACE(code);
        auto m = Written(code);
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
        const auto steps = Unmarked(Steps({"DeleteParameter", "DeleteGroup"}));
        ASSERT_GE(steps.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(steps.end() - 8, steps.end()), Each("DeleteParameter", LimitPairs()));
        EXPECT_NE(steps[steps.size() - 9].find("Cable Name"), std::string::npos) << steps[steps.size() - 9];

        app.SetRunswapEnabled(TRUE);
        m = Written(code);
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 1);
        for (const StoreCall& call : Store().Calls().Of("DeleteParameter")) EXPECT_FALSE(NamesALimit(call));
        EXPECT_TRUE(Store().Has(Id(), Short(4)));
    }
}

// The read: the values' list without the limits, then the limits' list; refused, the limits
// one by one channel by channel, and a strict read ends at the first that fails, keeping those
// read before it.
TEST_F(ActiveOutputStoreStepsTest, ReadTakesTheLimitsAsAListOfTheirOwn) {
    for (const int code : kCodes) {
        SCOPED_TRACE(code);
        Store().ClearAnswers();
        Written(code);
        Store().ClearJournal();
        auto back = Out(code);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        const auto lists = Lists("ReadList");
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_FALSE(NamesALimit(lists[0]));
        EXPECT_EQ(storesteps::StepOf(lists[1]), ListStep("ReadList", LimitPairs()));
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(Limits(*back, i).GetLineBreakLimit(), 1.5 + i);
            EXPECT_DOUBLE_EQ(Limits(*back, i).GetShortCircuitLimit(), 40.0 + i);
        }

        Store().FailLists();
        Store().Answer("ReadParameterInfo", Short(2), 0, FDT_E_DATA_FAIL);
        for (const int strict : {1, 0}) {
            SCOPED_TRACE(strict);
            Store().ClearJournal();
            auto singles = Out(code);
            const double kept = Limits(*singles, 1).GetShortCircuitLimit();
            EXPECT_EQ(singles->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict),
                      strict == 1 ? FDT_E_DATA_FAIL : S_OK);
            std::vector<std::string> expected = Each("ReadParameterInfo", LimitPairs());
            expected[3] += " !";
            if (strict == 1) expected.resize(4);
            EXPECT_EQ(Steps({"ReadParameterInfo"}, Break(1)), expected);
            EXPECT_DOUBLE_EQ(Limits(*singles, 1).GetLineBreakLimit(), 2.5);
            EXPECT_DOUBLE_EQ(Limits(*singles, 1).GetShortCircuitLimit(), kept);
            if (strict == 0) {
                EXPECT_DOUBLE_EQ(Limits(*singles, 3).GetShortCircuitLimit(), 43.0);
            }
        }
    }
}

}  // namespace
