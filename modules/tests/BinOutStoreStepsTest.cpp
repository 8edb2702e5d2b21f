// The binary output modules' store calls in their order and shape: the full write (shared items,
// process items pass by pass, the groups, the TAGs, then the other values pass by pass and the
// cable texts terminal by terminal), the one value list, its refusal, the deletion channel by
// channel, the one-by-one read and where a strict read ends, and the trace lines of each (the
// store calls' own lines only).

#include "modules/tests/BinOutTestSupport.h"
#include "modules/tests/StoreStepsTestSupport.h"

namespace {

using qz::testing::StoreCall;
using storesteps::Each;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

const std::vector<std::string>& kValueTexts = storesteps::kBinaryChannelValues;

// The twelve values of channel n (from 1) in table order.
std::vector<std::string> ChannelValues(int n) {
    std::vector<std::string> names;
    for (const std::string& text : kValueTexts) names.push_back("M03" + text + std::to_string(n));
    return names;
}
// Every channel's values, channel by channel.
std::vector<std::string> ValuesByChannel(int channels) { return storesteps::ChannelByChannel(channels, ChannelValues); }
// Value by value, each for every channel.
std::vector<std::string> ValuesByPass(int channels) {
    std::vector<std::string> names;
    for (const std::string& text : kValueTexts)
        for (int n = 1; n <= channels; ++n) names.push_back("M03" + text + std::to_string(n));
    return names;
}
std::vector<std::string> CableNames(int terminals) {
    std::vector<int> numbers;
    for (int t = 1; t <= terminals; ++t) numbers.push_back(t);
    return storesteps::CableNames("M03", numbers);
}

struct Kind {
    int code;
    int channels;
    int terminals;
};
constexpr Kind kKinds[] = {{6101, 2, 6}, {6105, 4, 16}, {6106, 8, 16}, {6108, 8, 16}};

class BinOutStoreStepsTest : public storesteps::Journaled<binout::BinOutFixture> {
protected:
    std::unique_ptr<CModul> Written(int code) {
        auto m = Out(code);
        for (int i = 0; i < m->GetBinChannelCount(); ++i) Bin(*m, i).SetTagNo(CString(("Y" + std::to_string(i + 1)).c_str()));
        EXPECT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        return m;
    }
    // The trace lines up to level 7 (8 and above log every call).
    std::vector<std::string> AllTraces() const {
        std::vector<std::string> out;
        for (const auto& [level, line] : traces.lines)
            if (level <= 7) out.push_back(std::to_string(level) + " " + line);
        return out;
    }
};

// The structure a full write defines, as the steps of its calls: the five shared items (each
// deleted first), the process items pass by pass, then each channel's groups and the module group.
std::vector<std::string> StructureSteps(const Kind& k) {
    std::vector<std::string> steps;
    for (const char* item : {"ModuleID", "CfgData", "ModuleType", "Slot", "ModuleRef"}) {
        steps.push_back(std::string("DeleteParameter M03") + item);
        steps.push_back(std::string("WriteParameterInfo M03") + item);
    }
    auto pass = [&](const std::string& text) {
        for (int i = 0; i < k.channels; ++i) steps.push_back("WriteParameterInfo M03" + text + std::to_string(i) + (text == "Ch_" ? "_INV" : ""));
    };
    auto numbers = [&] {
        for (int i = 0; i < k.channels; ++i) steps.push_back("WriteParameterInfo M03Ch_" + std::to_string(i) + "_NUM");
    };
    const bool relay2 = k.channels == 2;
    if (!relay2) pass("_DI_LFOUT_");
    pass("Ch_");
    pass("_DO_");
    numbers();
    for (int i = 0; i < k.channels; ++i) {
        steps.push_back("DefineGroup M03_DO_" + std::to_string(i) + "_GR");
        if (!relay2) steps.push_back("DefineGroup M03_DI_LFOUT_" + std::to_string(i) + "_GR");
    }
    steps.push_back("DefineGroup M03Module_GR");
    return steps;
}

// A full write of each class: the structure, the TAGs, the other values pass after pass, then
// the cable texts terminal by terminal; TAGs public, the rest private, all module parameters.
TEST_F(BinOutStoreStepsTest, FullWrite) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        auto m = Out(k.code);
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        const auto steps = Unmarked(Steps({"WriteParameterInfo", "DeleteParameter", "DefineGroup", "WriteList"}, "M03ModuleID"));
        const auto expected = Joined({StructureSteps(k), Each("WriteParameterInfo", ValuesByPass(k.channels)),
                                      Each("WriteParameterInfo", CableNames(k.terminals))});
        EXPECT_EQ(steps, expected);
        for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
            const std::string& name = call.record->m_name;
            if (name.find(" Ch") == std::string::npos && name.find("Channel ") == std::string::npos &&
                name.find("TagNo. K") == std::string::npos && name.find("C:") == std::string::npos)
                continue;
            SCOPED_TRACE(name);
            EXPECT_EQ(call.record->m_objectType, 0x10000);
            EXPECT_EQ(call.record->m_private != VARIANT_FALSE, name.find("TagNo. K") == std::string::npos);
        }
    }
}

// A value-only write: one list, channel by channel, the cable texts after (not after an upload),
// and nothing written one by one. Refused, it ends as a full write without the process items
// and answers the last cable text's result.
TEST_F(BinOutStoreStepsTest, ValueOnlyWriteAndARefusedList) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        auto m = Written(k.code);
        for (const int upload : {0, 1}) {
            SCOPED_TRACE(upload);
            Store().ClearJournal();
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, upload), S_OK);
            auto lists = Steps({"WriteList", "WriteParameterInfo"}, "M03TagNo. K1");
            const auto names = upload == 0 ? Joined({ValuesByChannel(k.channels), CableNames(k.terminals)})
                                           : ValuesByChannel(k.channels);
            EXPECT_EQ(lists, std::vector<std::string>{ListStep("WriteList", names)});
        }

        Store().Answer("WriteList", "M03TagNo. K1", 1, FDT_E_DATA_FAIL);
        Store().ClearJournal();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        Store().ClearAnswers();
        auto structure = StructureSteps(k);
        structure.erase(std::remove_if(structure.begin(), structure.end(),
                                       [](const std::string& s) {
                                           return s.find("_INV") != std::string::npos || s.find("_NUM") != std::string::npos ||
                                                  s.rfind("WriteParameterInfo M03_D", 0) == 0;
                                       }),
                        structure.end());
        EXPECT_EQ(Unmarked(Steps({"WriteList", "WriteParameterInfo", "DeleteParameter", "DefineGroup"}, "M03TagNo. K1")),
                  Joined({{ListStep("WriteList", Joined({ValuesByChannel(k.channels), CableNames(k.terminals)}))},
                          structure, Each("WriteParameterInfo", ValuesByPass(k.channels)),
                          Each("WriteParameterInfo", CableNames(k.terminals))}));
    }
}

// The deletion: the module group, then channel by channel both groups, both items, the invalid
// bit and the number, and the channel's twelve values; the cable texts last (6 or 16
// terminals). Under the Runswap mark while Runswap is on the values and the texts stay; with
// Runswap off the mark deletes them too.
TEST_F(BinOutStoreStepsTest, Deletion) {
    struct Case {
        BOOL runswap;
        int mark;
    };
    for (const Kind& k : kKinds) {
        for (const auto [runswap, markGiven] : {Case{TRUE, 0}, Case{TRUE, 1}, Case{FALSE, 1}}) {
            SCOPED_TRACE(testing::Message() << k.code << " runswap " << runswap << " mark " << markGiven);
            app.SetRunswapEnabled(runswap);
            const bool keeps = runswap && markGiven == 1;
            auto m = Written(k.code);
            Store().ClearJournal();
            m->DTMDeleteModulFromDatabase(InstanceId(), Context(), markGiven);
            std::vector<std::string> expected = {"DeleteGroup M03Module_GR"};
            for (int i = 0; i < k.channels; ++i) {
                const std::string n = std::to_string(i);
                for (const std::string& s : {"DeleteGroup M03_DO_" + n + "_GR", "DeleteGroup M03_DI_LFOUT_" + n + "_GR",
                                             "DeleteParameter M03_DO_" + n, "DeleteParameter M03_DI_LFOUT_" + n,
                                             "DeleteParameter M03Ch_" + n + "_INV", "DeleteParameter M03Ch_" + n + "_NUM"})
                    expected.push_back(s);
                if (!keeps)
                    for (const std::string& s : Each("DeleteParameter", ChannelValues(i + 1))) expected.push_back(s);
            }
            if (!keeps)
                for (const std::string& s : Each("DeleteParameter", CableNames(k.terminals))) expected.push_back(s);
            EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR")), expected);
        }
    }
}

// The read: one list of every value and the cable texts; refused, channel by channel with F-Mode
// before A-Mode, then the cable texts. A strict read ends at the first required value that fails
// with its code, keeping what it read before and the modified flag; a lenient one goes on.
TEST_F(BinOutStoreStepsTest, ReadAndWhereAStrictReadEnds) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        Store().ClearAnswers();
        Written(k.code);
        Store().ClearJournal();
        ASSERT_EQ(Out(k.code)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_EQ(Steps({"ReadList", "ReadParameterInfo"}, "M03TagNo. K1"),
                  std::vector<std::string>{
                      ListStep("ReadList", Joined({ValuesByChannel(k.channels), CableNames(k.terminals)}))});

        Store().FailLists();
        Store().Answer("ReadParameterInfo", "M03F-Mode Ch2", 0, FDT_E_DATA_FAIL);
        for (const int strict : {1, 0}) {
            SCOPED_TRACE(strict);
            Store().ClearJournal();
            auto back = Out(k.code);
            Bin(*back, 1).SetFMode(2);
            EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict),
                      strict == 1 ? FDT_E_DATA_FAIL : S_OK);
            std::vector<std::string> readOrder;
            for (int n = 1; n <= k.channels; ++n) {
                auto channel = ChannelValues(n);
                std::swap(channel[1], channel[2]);
                readOrder.insert(readOrder.end(), channel.begin(), channel.end());
            }
            auto expected = Each("ReadParameterInfo", Joined({readOrder, CableNames(k.terminals)}));
            expected[13] += " !";
            if (strict == 1) expected.resize(14);
            EXPECT_EQ(Steps({"ReadParameterInfo"}, "M03TagNo. K1"), expected);
            EXPECT_EQ(Bin(*back, 1).GetTagNo(), "Y2");
            EXPECT_EQ(Bin(*back, 1).GetFMode(), 2);
            EXPECT_EQ(back->IsModified() != FALSE, strict == 1);
        }
    }
}

// The read's edge cases: a list answer of another type under "A-Mode Ch1" keeps channel 1's
// A-Mode and takes the rest; "C:3 Wire-No." goes to the third terminal by either pass; a TAG and
// a contact mode the store does not know are written right after their failed read in a lenient
// read (reset attributes, the channel's values), passed over in a strict one.
TEST_F(BinOutStoreStepsTest, ReadEdgeCases) {
    auto m = Out(6105);
    m->GetWireNo()[2] = "W3";
    Bin(*m, 1).SetTagNo("Y2");
    Bin(*m, 1).SetContactMode(2);
    Bin(*m, 2).SetAMode(2);
    ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
    const auto stored = Store().Snapshot(Id());

    Store().PutValue(Id(), "M03A-Mode Ch1", _variant_t(LONG(1)));
    auto listed = Out(6105);
    ASSERT_EQ(listed->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    EXPECT_EQ(Bin(*listed, 0).GetAMode(), 0);
    EXPECT_EQ(Bin(*listed, 2).GetAMode(), 2);
    EXPECT_EQ(listed->GetWireNo()[2], "W3");

    for (const int strict : {0, 1}) {
        SCOPED_TRACE(strict);
        auto data = stored;
        data.parameters.erase("M03TagNo. K2");
        data.parameters.erase("M03Contact Mode Ch2");
        Store().Restore(Id(), data);
        Store().SetMissingNameCode(FDT_E_INVALID_NAME);
        Store().FailLists();
        Store().ClearJournal();
        auto back = Out(6105);
        Bin(*back, 1).SetTagNo("NEW");
        Bin(*back, 1).SetContactMode(1);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict), S_OK);
        EXPECT_EQ(back->GetWireNo()[2], "W3");
        EXPECT_FALSE(back->IsModified());
        const auto steps = Steps({"ReadParameterInfo", "WriteParameterInfo"});
        // The step after a failed read.
        auto after = [&](const std::string& name) {
            const auto at = std::find(steps.begin(), steps.end(), "ReadParameterInfo " + name + " !");
            return at == steps.end() || at + 1 == steps.end() ? std::string("(none)") : *(at + 1);
        };
        EXPECT_EQ(after("M03TagNo. K2"), strict == 0 ? "WriteParameterInfo M03TagNo. K2" : "ReadParameterInfo M03F-Mode Ch2");
        EXPECT_EQ(after("M03Contact Mode Ch2"),
                  strict == 0 ? "WriteParameterInfo M03Contact Mode Ch2" : "ReadParameterInfo M03TagNo. K3");
        EXPECT_EQ(Store().Calls().Of("WriteParameterInfo").size(), strict == 0 ? 2u : 0u);
        if (strict == 0) {
            EXPECT_EQ(ValueText("M03TagNo. K2"), "VT_BSTR \"NEW\"");
            EXPECT_EQ(ValueText("M03Contact Mode Ch2"), "VT_I4 1");
            for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
                EXPECT_EQ(call.record->m_objectType, 0x10000);
                EXPECT_FALSE(call.record->m_private);
            }
        }
        Store().ClearAnswers();
    }
}

// The family writes no trace line of its own: a full write, a refused value list and a strict
// read that ends show the store calls' lines only (up to level 7).
TEST_F(BinOutStoreStepsTest, TraceLinesAreTheStoreCallsOwn) {
    auto m = Written(6105);
    traces.lines.clear();
    ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
    EXPECT_EQ(AllTraces(), std::vector<std::string>{});

    Store().Answer("WriteList", "M03TagNo. K1", 1, FDT_E_DATA_FAIL);
    traces.lines.clear();
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(AllTraces(), std::vector<std::string>{"5 !!DTMRead raw_WriteList: Slot = 3, HRESULT hr = 80043001\r\n"});
    Store().ClearAnswers();

    Store().FailLists();
    Store().Answer("ReadParameterInfo", "M03Delay On Ch1", 0, FDT_E_DATA_FAIL);
    traces.lines.clear();
    EXPECT_EQ(Out(6105)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
    // Each read that succeeds says whether it was protected: the common part's six, channel 1's
    // nine before its ON delay.
    std::vector<std::string> expected(15, "5 CModul::DTMRead: Slot = 3 ,Protected = 0\r\n");
    expected.push_back("5 !!DTMRead raw_ReadParameterInfo: Slot = 3 ,Parametername = M03Delay On Ch1\r\n");
    EXPECT_EQ(AllTraces(), expected);
}

}  // namespace
