// The temperature converters' store calls in their order and shape: the one-channel classes'
// terminal list and channel list (and the values once more one by one), the four-channel classes'
// list per channel and terminal list, the process items channel by channel, the deletion's order,
// and what a list read makes of a text element that is no text.

#include "modules/temperature/TempModul.h"
#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/TemperatureTestSupport.h"

namespace {

using qz::testing::StoreCall;
using storesteps::Each;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

std::vector<std::string> TerminalNames(const std::string& p, bool four) {
    return storesteps::CableNames(
        p, four ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16} : std::vector<int>{1, 2, 5, 6});
}

class TemperatureStoreStepsTest : public storesteps::Journaled<temptest::TempFixture> {
protected:
    std::unique_ptr<CModul> Converter(int code) {
        auto m = Make(code);
        for (int i = 0; i < m->GetNumOfAnaChannel(); ++i) Ch(*m, i).SetTagNo(CString(("TT-" + std::to_string(i)).c_str()));
        return m;
    }
    // The names of the calls of a method from the first naming `from` on.
    std::vector<std::string> NamesOf(const char* method, const std::string& from) const {
        std::vector<std::string> names;
        for (const std::string& step : Steps({method}, from)) names.push_back(step.substr(std::string(method).size() + 1));
        return names;
    }
};

// One channel: the terminal list, then the channel list, then (both accepted) every channel value
// once more one by one as a value; the terminal list refused: the channel list still goes, then
// the groups and everything one by one, the terminal texts first.
TEST_F(TemperatureStoreStepsTest, OneChannelValueLists) {
    for (const int code : {5001, 5002, 5006}) {
        SCOPED_TRACE(code);
        auto m = Converter(code);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        // The full write's channel values in their order, after the terminal texts.
        const auto full = NamesOf("WriteParameterInfo", "M03Module_GR");
        const auto terminals = TerminalNames("M03", false);
        ASSERT_GT(full.size(), terminals.size());
        EXPECT_EQ(std::vector<std::string>(full.begin(), full.begin() + long(terminals.size())), terminals);
        const std::vector<std::string> values(full.begin() + long(terminals.size()), full.end());

        Store().ClearJournal();
        m->SetModified();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        const auto lists = Steps({"WriteList"}, terminals.front());
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0], ListStep("WriteList", terminals));
        EXPECT_EQ(lists[1].substr(0, 22), "WriteList M03TagNo. K1");
        EXPECT_EQ(NamesOf("WriteParameter", terminals.front()), values);
        EXPECT_TRUE(Store().Calls().Of("WriteParameterInfo").empty());
        EXPECT_FALSE(m->IsModified());

        Store().Answer("WriteList", terminals.front(), 1, FDT_E_DATA_FAIL);
        Store().ClearJournal();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        const auto refused = Steps({"WriteList"}, terminals.front());
        ASSERT_EQ(refused.size(), 2u);
        EXPECT_EQ(refused[0], ListStep("WriteList", terminals, true));
        EXPECT_EQ(refused[1].substr(0, 22), "WriteList M03TagNo. K1");
        EXPECT_EQ(NamesOf("WriteParameterInfo", "M03Module_GR"), Joined({terminals, values}));
        EXPECT_TRUE(Store().Calls().Of("WriteParameter").empty());
        Store().ClearAnswers();

        // After a whole-station upload: the values, no terminal text.
        m->SetModified();
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 1), S_OK);
        EXPECT_EQ(Store().Calls().Of("WriteList").size(), 2u);
        for (const StoreCall& call : Store().Calls().Of("WriteList"))
            for (const std::string& name : call.names) EXPECT_EQ(name.find("Cable"), std::string::npos) << name;
        EXPECT_FALSE(m->IsModified());
    }
}

// Four channels: a list per channel, then the terminal list; channel 2's list refused: the later
// channels still go as lists, then every channel one by one, channel by channel, and the terminal
// texts still as a list; only that list refused too sends them one by one.
TEST_F(TemperatureStoreStepsTest, FourChannelValueLists) {
    auto m = Converter(5004);
    ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
    const auto full = NamesOf("WriteParameterInfo", "M03Module_GR");
    const auto terminals = TerminalNames("M03", true);
    ASSERT_GT(full.size(), terminals.size());
    const std::vector<std::string> values(full.begin(), full.end() - long(terminals.size()));
    EXPECT_EQ(std::vector<std::string>(full.end() - long(terminals.size()), full.end()), terminals);
    // Channel by channel: the first channel's values, then the second's.
    const size_t perChannel = values.size() / 4;
    EXPECT_EQ(values[0], "M03TagNo. K1");
    EXPECT_EQ(values[perChannel], "M03TagNo. K2");

    Store().Answer("WriteList", "M03A-Mode Ch2", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const auto lists = Steps({"WriteList"}, "M03TagNo. K1");
    ASSERT_EQ(lists.size(), 5u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(lists[size_t(c)].substr(0, 24), "WriteList M03TagNo. K" + std::to_string(c + 1) + "..");
        EXPECT_EQ(lists[size_t(c)].substr(lists[size_t(c)].size() - 1) == "!", c == 1) << lists[size_t(c)];
    }
    EXPECT_EQ(lists[4], ListStep("WriteList", terminals));
    EXPECT_EQ(NamesOf("WriteParameterInfo", "M03Module_GR"), values);

    // Both refused: the values, then the terminal texts one by one.
    Store().Answer("WriteList", "M03A-Mode Ch2", 1, FDT_E_DATA_FAIL);
    Store().Answer("WriteList", terminals.front(), 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(NamesOf("WriteParameterInfo", "M03Module_GR"), Joined({values, terminals}));
}

// The process items: the value, the invalid bit and the number of each channel in turn.
TEST_F(TemperatureStoreStepsTest, ProcessItemsGoChannelByChannel) {
    auto m = Converter(5004);
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
    auto items = NamesOf("WriteParameterInfo", "M03_AI_0");
    items.resize(std::min<size_t>(items.size(), 12));
    std::vector<std::string> expected;
    for (int c = 0; c < 4; ++c)
        for (const std::string& name : {"M03_AI_" + std::to_string(c), "M03Ch_" + std::to_string(c) + "_INV",
                                        "M03Ch_" + std::to_string(c) + "_NUM"})
            expected.push_back(name);
    EXPECT_EQ(items, expected);
}

// The deletion: the module group, then per channel its group, its items and its values, then the
// terminal texts (under a Runswap mark the values and the texts stay).
TEST_F(TemperatureStoreStepsTest, DeletionOrder) {
    app.SetRunswapEnabled(TRUE);
    for (const int mark : {0, 1}) {
        SCOPED_TRACE(mark);
        auto m = Converter(5004);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), mark);
        std::vector<std::string> expected = {"DeleteGroup M03Module_GR"};
        for (int c = 0; c < 4; ++c) {
            const std::string n = std::to_string(c);
            const std::string k = std::to_string(c + 1);
            for (const std::string& step :
                 {"DeleteGroup M03_AI_" + n + "_GR", "DeleteParameter M03Ch_" + n + "_INV",
                  "DeleteParameter M03Ch_" + n + "_NUM", "DeleteParameter M03Ch_" + n + "_CAT_ID",
                  "DeleteParameter M03_AI_" + n})
                expected.push_back(step);
            if (mark == 1) continue;
            for (const std::string& name :
                 {"A-Mode Ch" + k, "F-Mode Ch" + k, "Simulation Status Ch" + k, "Fail Safe Status Ch" + k,
                  "Simulation Ch" + k, "Fail Safe Ch" + k, "LFD Channel " + k, "Scale Status Ch" + k,
                  "Lower Scale Limit Ch" + k, "Upper Scale Limit Ch " + k, "Lower Value Limit Ch " + k,
                  "Upper Value Limit Ch " + k, "Filter Ch" + k, "Active Ch" + k, "TagNo. K" + k, "LFD Delay Ch" + k,
                  "Module Options Ch" + k, "Measurement Methode Ch" + k, "Sensor Ch" + k, "Lower Range Ch" + k,
                  "Upper Range Ch" + k, "Reference Value Ch" + k, "Cycle Time Ch" + k})
                expected.push_back("DeleteParameter M03" + name);
        }
        // Under the mark the terminal texts stay with the values, so the module comes back whole.
        if (mark == 0)
            for (const std::string& step : Each("DeleteParameter", TerminalNames("M03", true))) expected.push_back(step);
        EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR")), expected);
    }
}

// A list read's text element that is no text: the one-channel classes take an empty element as
// an empty text and keep a terminal text for another; the four-channel classes take any as empty.
TEST_F(TemperatureStoreStepsTest, ListTextsThatAreNoText) {
    struct Case {
        int code;
        _variant_t element;
        bool emptied;
    };
    const Case cases[] = {
        {5001, _variant_t(), true},
        {5001, _variant_t(SHORT(7)), false},
        {5004, _variant_t(), true},
        {5004, _variant_t(SHORT(7)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " vt " << c.element.vt);
        auto m = Converter(c.code);
        m->GetCableFrom()[0] = "X1";
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        Put("M03C:1 Cable from", c.element);
        Put("M03TagNo. K1", c.element);
        auto back = Converter(c.code);
        back->GetCableFrom()[0] = "OLD";
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        EXPECT_EQ(std::string(back->GetCableFrom()[0].GetString()), c.emptied ? "" : "OLD");
        if (c.emptied) {
            EXPECT_EQ(std::string(Ch(*back, 0).GetTagNo().GetString()), "");
        }
    }
}

}  // namespace
