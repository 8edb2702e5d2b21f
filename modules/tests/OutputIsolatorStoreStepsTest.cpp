// The output isolators' store calls in their order and shape: the one-channel module's one list
// and its cable texts first one by one, the four-channel module's list per channel and its list
// of cable texts, channel by channel one by one, the deletion's order, and the test mode's line.

#include "modules/analog/OutputIsolator.h"
#include "modules/tests/OutputIsolatorTestSupport.h"
#include "modules/tests/StoreStepsTestSupport.h"

namespace {

using storesteps::Each;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

// A channel's values in the order of the single writes (A's own names; B's with the number).
std::vector<std::string> SingleNames(const std::string& p, bool oneChannel, int ch) {
    if (oneChannel)
        return {p + "TagNo. K1", p + "Active Ch1", p + "A-Mode Ch1", p + "F-Mode Ch1", p + "Simulation Status Ch1",
                p + "Fail Safe Status Ch1", p + "Simulation Ch1", p + "Fail Safe Ch1", p + "LFD Channel 1",
                p + "Scale Status", p + "Lower Scale Limit", p + "Upper Scale Limit", p + "Lower Value Limit",
                p + "Upper Value Limit", p + "PT1-Filter", p + "HART On Ch1", p + "HART Internal Scan Ch1",
                p + "HART Praeamble", p + "HART Retry", p + "min current"};
    const std::string n = std::to_string(ch);
    return {p + "TagNo. K" + n, p + "A-Mode Ch" + n, p + "F-Mode Ch" + n, p + "Simulation Status Ch" + n,
            p + "Fail Safe Status Ch" + n, p + "Simulation Ch" + n, p + "Fail Safe Ch" + n, p + "LFD Channel " + n,
            p + "Scale Status Ch" + n, p + "Lower Scale Limit Ch" + n, p + "Upper Scale Limit Ch " + n,
            p + "Lower Value Limit Ch " + n, p + "Upper Value Limit Ch " + n, p + "Filter Ch" + n,
            p + "HART On Ch" + n, p + "HART Internal Scan Ch" + n, p + "HART Praeamble Ch" + n,
            p + "HART Retry Ch" + n, p + "min current Ch" + n, p + "Active Ch" + n};
}

// The deletion's order of a channel's values.
std::vector<std::string> DeleteNames(const std::string& p, bool oneChannel, int ch) {
    if (oneChannel)
        return {p + "A-Mode Ch1", p + "F-Mode Ch1", p + "Simulation Status Ch1", p + "Fail Safe Status Ch1",
                p + "Simulation Ch1", p + "Fail Safe Ch1", p + "LFD Channel 1", p + "Scale Status",
                p + "Lower Scale Limit", p + "Upper Scale Limit", p + "Lower Value Limit", p + "Upper Value Limit",
                p + "PT1-Filter", p + "HART On Ch1", p + "HART Internal Scan Ch1", p + "HART Praeamble",
                p + "HART Retry", p + "min current", p + "Active Ch1", p + "TagNo. K1"};
    const std::string n = std::to_string(ch);
    return {p + "A-Mode Ch" + n, p + "F-Mode Ch" + n, p + "Simulation Status Ch" + n, p + "Fail Safe Status Ch" + n,
            p + "Simulation Ch" + n, p + "Fail Safe Ch" + n, p + "LFD Channel " + n, p + "Scale Status Ch" + n,
            p + "Lower Scale Limit Ch" + n, p + "Upper Scale Limit Ch " + n, p + "Lower Value Limit Ch " + n,
            p + "Upper Value Limit Ch " + n, p + "Filter Ch" + n, p + "HART On Ch" + n, p + "HART Internal Scan Ch" + n,
            p + "HART Praeamble Ch" + n, p + "HART Retry Ch" + n, p + "min current Ch" + n, p + "Active Ch" + n,
            p + "TagNo. K" + n};
}

std::vector<std::string> IsolatorCableNames(const std::string& p, bool oneChannel) {
    return storesteps::CableNames(p, oneChannel ? std::vector<int>{2, 5} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8});
}

class OutputIsolatorStoreStepsTest : public storesteps::Journaled<analoghart::Fixture<CModulOutputIsolatorBase>> {
protected:
    static std::unique_ptr<CModulOutputIsolatorBase> Isolator(int code) {
        auto m = Build(code, 3);
        isolatortest::Fill(*m);
        return m;
    }
};

// A full write after the groups: A's cable texts, then its values; B channel by channel, then
// its cable texts.
TEST_F(OutputIsolatorStoreStepsTest, FullWriteOrder) {
    for (const int code : {4102, 4105}) {
        SCOPED_TRACE(code);
        const bool one = code == 4102;
        auto m = Isolator(code);
        const auto values = storesteps::ChannelByChannel(m->GetNumOfAnaChannel(),
                                                         [&](int c) { return SingleNames("M03", one, c); });
        const auto cables = IsolatorCableNames("M03", one);
        EXPECT_EQ(FullWriteAfterGroups(*m, "M03Module_GR"),
                  Each("WriteParameterInfo", one ? Joined({cables, values}) : Joined({values, cables})));
        // The process items channel by channel.
        if (!one) {
            auto items = Steps({"WriteParameterInfo"}, "M03_AO_0");
            items.resize(std::min<size_t>(items.size(), 6));
            EXPECT_EQ(items, Each("WriteParameterInfo", {"M03_AO_0", "M03Ch_0_NUM", "M03Ch_0_CAT_ID", "M03_AO_1",
                                                         "M03Ch_1_NUM", "M03Ch_1_CAT_ID"}));
        }
    }
}

// B's value-only write: a list per channel, then the cable texts as a list; a refused channel
// list leaves the later lists going, then every value goes one by one, channel by channel, and
// the cable texts still as a list. A: one list; refused, its cable texts first one by one.
TEST_F(OutputIsolatorStoreStepsTest, ValueListsAndARefusedListInTheMiddle) {
    auto b = Isolator(4105);
    ASSERT_EQ(b->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    std::vector<std::string> lists = {Steps({"WriteList"})[0]};
    for (int c = 1; c <= 4; ++c) {
        const std::string n = std::to_string(c);
        lists.push_back("WriteList M03A-Mode Ch" + n + "..M03TagNo. K" + n + " (20)");
    }
    lists.push_back(ListStep("WriteList", IsolatorCableNames("M03", false)));
    EXPECT_EQ(Steps({"WriteList", "WriteParameterInfo"}), lists);

    Store().Answer("WriteList", "M03A-Mode Ch2", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    lists[2] += " !";
    EXPECT_EQ(Steps({"WriteList"}), lists);
    const auto values = storesteps::ChannelByChannel(4, [](int c) { return SingleNames("M03", false, c); });
    EXPECT_EQ(Steps({"WriteParameterInfo", "WriteList"}, "M03Module_GR"),
              Joined({Each("WriteParameterInfo", values), {lists.back()}}));
    Store().ClearAnswers();

    auto a = Isolator(4102);
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().Answer("WriteList", "M03A-Mode Ch1", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const auto steps = Steps({"WriteList"});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].substr(0, 22), "WriteList M03A-Mode Ch");
    EXPECT_NE(steps[1].find("M03C:5 Cable Name (28) !"), std::string::npos);
    EXPECT_EQ(Steps({"WriteParameterInfo"}, "M03Module_GR"),
              Each("WriteParameterInfo", Joined({IsolatorCableNames("M03", true), SingleNames("M03", true, 1)})));
}

// The deletion: the module group, channel by channel its group, its items and (not under a
// Runswap mark) its values, then the cable texts: A's only with its values, B's always.
TEST_F(OutputIsolatorStoreStepsTest, DeletionOrder) {
    struct Case {
        int code;
        int mark;
    };
    for (const Case c : {Case{4102, 0}, Case{4102, 1}, Case{4105, 0}, Case{4105, 1}}) {
        SCOPED_TRACE(testing::Message() << c.code << " mark " << c.mark);
        app.SetRunswapEnabled(TRUE);
        const bool one = c.code == 4102;
        auto m = Isolator(c.code);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), c.mark);
        std::vector<std::string> expected = {"DeleteGroup M03Module_GR"};
        for (int ch = 0; ch < m->GetNumOfAnaChannel(); ++ch) {
            const std::string n = std::to_string(ch);
            for (const std::string& step : {"DeleteGroup M03_AO_" + n + "_GR", "DeleteParameter M03_AO_" + n,
                                            "DeleteParameter M03Ch_" + n + "_NUM", "DeleteParameter M03Ch_" + n + "_CAT_ID"})
                expected.push_back(step);
            if (c.mark == 0)
                for (const std::string& step : Each("DeleteParameter", DeleteNames("M03", one, ch + 1)))
                    expected.push_back(step);
        }
        if (!one || c.mark == 0)
            for (const std::string& step : Each("DeleteParameter", IsolatorCableNames("M03", one))) expected.push_back(step);
        EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR")), expected);
    }
}

// A's list read: its values up to the filter, its cable texts, then the HART values, the minimum
// current, the active flag and the TAG; each cable text read lands at its terminal.
TEST_F(OutputIsolatorStoreStepsTest, OneChannelListReadTakesTheCableTextsAfterTheFilter) {
    auto a = Isolator(4102);
    for (int t = 0; t < 2; ++t) {
        const CString n = t == 0 ? "2" : "5";
        a->GetCableFrom()[t] = "from " + n;
        a->GetCableDescription()[t] = "description " + n;
        a->GetWireNo()[t] = "wire " + n;
        a->GetCableName()[t] = "cable " + n;
    }
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    auto read = Build(4102, 3);
    ASSERT_EQ(read->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    std::vector<std::string> names;
    const auto journal = Store().Calls();
    for (const qz::testing::StoreCall& call : journal.All())
        if (call.method == "ReadList") names = call.names;
    const std::string p = "M03";
    EXPECT_EQ(names, Joined({{p + "A-Mode Ch1", p + "F-Mode Ch1", p + "Simulation Status Ch1", p + "Fail Safe Status Ch1",
                               p + "Simulation Ch1", p + "Fail Safe Ch1", p + "Lower Scale Limit", p + "Upper Scale Limit",
                               p + "Scale Status", p + "Lower Value Limit", p + "Upper Value Limit", p + "LFD Channel 1",
                               p + "PT1-Filter"},
                              IsolatorCableNames(p, true),
                              {p + "HART On Ch1", p + "HART Internal Scan Ch1", p + "HART Praeamble", p + "HART Retry",
                               p + "min current", p + "Active Ch1", p + "TagNo. K1"}}));
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(read->GetCableFrom()[t], a->GetCableFrom()[t]) << t;
        EXPECT_EQ(read->GetCableDescription()[t], a->GetCableDescription()[t]) << t;
        EXPECT_EQ(read->GetWireNo()[t], a->GetWireNo()[t]) << t;
        EXPECT_EQ(read->GetCableName()[t], a->GetCableName()[t]) << t;
    }
}

// In test mode the one-channel module's read writes its fail-safe value back under the base
// class's line.
TEST_F(OutputIsolatorStoreStepsTest, TestModeLine) {
    auto a = Isolator(4102);
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    app.SetApplicationMode(2);
    traces.lines.clear();
    ASSERT_EQ(Build(4102, 3)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_EQ(Traces("CModulOutputIsolator"),
              std::vector<std::string>{"5 CModulOutputIsolatorBase::DTMReadModulFromDatabase: Correct Data in Database \r\n"});
}

}  // namespace
