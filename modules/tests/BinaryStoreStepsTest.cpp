// The store calls of the binary input modules and the valve driver in their order: the full write
// (common parameters, shared items, process items, groups, then the values row by row and the
// cable texts), the value list and its one-by-one fall-back, the deletion, the list read and the
// single reads in both modes, each with a call refused in the middle; and the trace lines of a
// write, a refused group or list and a read in test mode.

#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using storesteps::Each;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

// The twelve values of a channel in list order, %1 left off.
const std::vector<std::string>& kRows = storesteps::kBinaryChannelValues;

// A member of the family as the store sees it.
struct Member {
    int code;
    const char* className;
    int channels;
    int tagBase;                     // %1 of "TagNo. K%1" for the first channel
    std::vector<int> labels;         // %1 of the cable texts, terminal by terminal
    std::vector<std::string> items;  // the process items in their order
    const char* firstValue;          // the first channel's value and fault items
    const char* firstFault;
    bool testModeTraced;  // the read's write-back in test mode writes its line
};

std::vector<std::string> SwitchItems(int n) {
    std::vector<std::string> items;
    for (const char* text : {"_DI_", "_DI_LF"})
        for (int k = 0; k < n; ++k) items.push_back(text + std::to_string(k));
    for (const char* text : {"_INV", "_NUM"})
        for (int k = 0; k < n; ++k) items.push_back("Ch_" + std::to_string(k) + text);
    return items;
}

const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {1101, "CModulSwitchAmp2", 2, 1, {1, 2, 4, 5}, SwitchItems(2), "_DI_", "_DI_LF", false},
        {1102, "CModulSwitchAmp3", 3, 1, {1, 2, 3, 4, 5, 6}, SwitchItems(3), "_DI_", "_DI_LF", true},
        {1108, "CModulSwitchAmp8", 8, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, SwitchItems(8), "_DI_", "_DI_LF", true},
        {2101, "CModulValveDriver", 3, 2, {1, 2, 3, 4, 5, 6}, {"_DI_1", "_DI_2", "_DI_LFOUT_0", "_DI_LF1", "_DI_LF2", "Ch_0_INV", "Ch_1_INV", "Ch_2_INV", "_DO_0", "Ch_0_NUM", "Ch_1_NUM", "Ch_2_NUM"}, "_DO_", "_DI_LFOUT_", false},
    };
    return members;
}

const std::string kPrefix = "M03";

// Row r of channel c (from 1) with the prefix.
std::string Value(const Member& m, size_t row, int c) {
    return kPrefix + kRows[row] + std::to_string(row == 0 ? c - 1 + m.tagBase : c);
}
// The values channel by channel, each channel's rows in the order given.
std::vector<std::string> ByChannel(const Member& m, const std::vector<size_t>& rows) {
    return storesteps::ChannelByChannel(m.channels, [&](int c) {
        std::vector<std::string> names;
        for (size_t row : rows) names.push_back(Value(m, row, c));
        return names;
    });
}
std::vector<std::string> ListOrder(const Member& m) { return ByChannel(m, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); }
// The single reads take F-Mode before A-Mode.
std::vector<std::string> SingleReadOrder(const Member& m) {
    return ByChannel(m, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}
// The one-by-one writes go row by row, each row for every channel.
std::vector<std::string> RowByRow(const Member& m) {
    std::vector<std::string> names;
    for (size_t row = 0; row < kRows.size(); ++row)
        for (int c = 1; c <= m.channels; ++c) names.push_back(Value(m, row, c));
    return names;
}
std::vector<std::string> Cables(const Member& m) { return storesteps::CableNames(kPrefix, m.labels); }
std::vector<std::string> Prefixed(const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& text : texts) names.push_back(kPrefix + text);
    return names;
}
// The channel group and the line-fault group of channel i.
std::vector<std::string> Groups(const Member& m, int i) {
    const std::string n = std::to_string(i);
    return {kPrefix + (i == 0 ? m.firstValue : "_DI_") + n + "_GR", kPrefix + (i == 0 ? m.firstFault : "_DI_LF") + n + "_GR"};
}

// Every channel's channel group and line-fault group, then the module group.
std::vector<std::string> AllGroups(const Member& m) {
    std::vector<std::string> groups;
    for (int i = 0; i < m.channels; ++i) groups = Joined({groups, Groups(m, i)});
    groups.push_back(kPrefix + "Module_GR");
    return groups;
}

const std::vector<std::string> kCommon = Prefixed({"TagNo", "Device", "Slot", "Active", "Remark", "Runswap Param"});
const std::vector<std::string> kShared = Prefixed({"ModuleID", "CfgData", "ModuleType", "Slot", "ModuleRef"});

class BinaryStoreStepsTest : public storesteps::Journaled<switchamp::SwitchAmpFixture> {
protected:
    // A module with a cable text and a delay of its own, written in full.
    std::unique_ptr<switchamp::CBinaryModul> Written(const Member& m) {
        auto modul = Build(m.code, 3);
        modul->GetCableFrom()[0] = "X1";
        modul->GetChannel(1)->SetTagNo("TI-2");
        EXPECT_EQ(modul->DTMWriteModul(InstanceId(), Context()), S_OK);
        return modul;
    }
    void Reset() {
        Store().ClearAnswers();
        Store().ClearJournal();
        traces.lines.clear();
    }
    // An empty store for the next member.
    void Fresh() {
        Store().Restore(Id(), {});
        Reset();
    }
};

// The full write: the common parameters, the shared items (each deleted first), the process items,
// the channel and line-fault groups channel by channel, the module group, then the values row by
// row (all TAGs first) and the cable texts terminal by terminal.
TEST_F(BinaryStoreStepsTest, FullWrite) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Reset();
        auto modul = Build(m.code, 3);
        ASSERT_EQ(modul->DTMWriteModul(InstanceId(), Context()), S_OK);
        std::vector<std::string> shared;
        for (const std::string& name : kShared) {
            shared.push_back("DeleteParameter " + name);
            shared.push_back("WriteParameterInfo " + name);
        }
        std::vector<std::string> groups = AllGroups(m);
        EXPECT_EQ(Unmarked(Steps()),
                  Joined({Each("WriteParameterInfo", kCommon), shared, Each("WriteParameterInfo", Prefixed(m.items)),
                          Each("DefineGroup", groups), Each("WriteParameterInfo", Joined({RowByRow(m), Cables(m)}))}));
        const auto group = Store().Group(Id(), kPrefix + "Module_GR");
        ASSERT_TRUE(group.has_value());
        std::vector<std::string> members = kShared;
        groups.pop_back();
        EXPECT_EQ(group->members, Joined({members, groups}));
    }
}

// Refused in the middle of a full write: a process item refused twice ends the process items (the
// groups are still defined); a refused value is answered, and every later value is still written.
TEST_F(BinaryStoreStepsTest, FullWriteWithARefusedItemAndValue) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Fresh();
        const std::string item = kPrefix + "_DI_LF1";
        const std::string value = Value(m, 5, 2);  // "Simulation Ch2"
        Store().Answer("WriteParameterInfo", item, 0, FDT_E_DATA_FAIL);
        Store().Answer("WriteParameterInfo", value, 0, FDT_E_DATA_FAIL);
        auto modul = Build(m.code, 3);
        modul->SetModified();
        EXPECT_EQ(modul->DTMWriteModul(InstanceId(), Context()), FDT_E_DATA_FAIL);
        EXPECT_TRUE(modul->IsModified());
        const auto at = std::find(m.items.begin(), m.items.end(), "_DI_LF1") - m.items.begin();
        const std::vector<std::string> before(m.items.begin(), m.items.begin() + at);
        // The retry deletes the item first (the store does not hold it here).
        auto written = Each("WriteParameterInfo", Joined({RowByRow(m), Cables(m)}));
        *std::find(written.begin(), written.end(), "WriteParameterInfo " + value) += " !";
        EXPECT_EQ(Steps({"WriteParameterInfo", "DeleteParameter"}, kPrefix + m.items.front()),
                  Joined({Each("WriteParameterInfo", Prefixed(before)),
                          {"WriteParameterInfo " + item + " !", "DeleteParameter " + item + " !",
                           "WriteParameterInfo " + item + " !"},
                          written}));
        EXPECT_EQ(Steps({"DefineGroup"}), Each("DefineGroup", AllGroups(m)));
        for (const std::string& name : m.items)
            EXPECT_EQ(Store().Has(Id(), kPrefix + name), std::find(before.begin(), before.end(), name) != before.end())
                << name;
        EXPECT_TRUE(Store().Group(Id(), kPrefix + "Module_GR").has_value());
        EXPECT_FALSE(Store().Has(Id(), value));
        for (const std::string& name : {Value(m, 6, 2), Value(m, 11, m.channels), Cables(m).back()})
            EXPECT_TRUE(Store().Has(Id(), name)) << name;
    }
}

// The value-only write: one list of the values channel by channel and the cable texts (without them
// after an upload). Refused, no shared item or group is written again: the values go one by one
// with their descriptions, row by row, then the cable texts; a refused single write is passed.
TEST_F(BinaryStoreStepsTest, ValueOnlyWrite) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Fresh();
        auto modul = Written(m);
        for (const auto& [omit, names] :
             {std::pair{0, Joined({ListOrder(m), Cables(m)})}, std::pair{1, ListOrder(m)}}) {
            Reset();
            ASSERT_EQ(modul->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, omit), S_OK);
            EXPECT_EQ(Steps({}, names.front()), std::vector<std::string>{ListStep("WriteList", names)}) << omit;
        }

        Reset();
        Store().FailLists();
        const std::string refused = Value(m, 5, 2);
        Store().Answer("WriteParameterInfo", refused, 0, FDT_E_DATA_FAIL);
        modul->GetCableFrom()[0] = "X2";
        modul->SetModified();
        EXPECT_EQ(modul->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), FDT_E_DATA_FAIL);
        EXPECT_TRUE(modul->IsModified());
        const auto list = Joined({ListOrder(m), Cables(m)});
        auto singles = Each("WriteParameterInfo", Joined({RowByRow(m), Cables(m)}));
        *std::find(singles.begin(), singles.end(), "WriteParameterInfo " + refused) += " !";
        EXPECT_EQ(Steps({}, list.front()), Joined({{ListStep("WriteList", list, true)}, singles}));
        // The values after the refused one are in the store.
        EXPECT_EQ(ValueText(kPrefix + "C:1 Cable from"), "VT_BSTR \"X2\"");
    }
}

// The deletion: the common items, the module group, then channel by channel its groups and items
// (the valve output's items before their groups) and its twelve values, then the cable texts. A
// refused deletion is passed: everything else goes, the refused item stays.
TEST_F(BinaryStoreStepsTest, Delete) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Fresh();
        auto modul = Written(m);
        Reset();
        const std::string refused = Value(m, 1, 2);  // "A-Mode Ch2"
        Store().Answer("DeleteParameter", refused, 0, FDT_E_DATA_FAIL);
        EXPECT_EQ(modul->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), FDT_E_DATA_FAIL);
        std::vector<std::string> expected = Joined({Each("DeleteParameter", Prefixed({"TagNo", "Remark", "Active", "Device", "Runswap Param"})),
                                                    Each("WriteParameter", Prefixed({"CfgData", "ModuleType"})),
                                                    {"DeleteGroup " + kPrefix + "Module_GR"}});
        for (int i = 0; i < m.channels; ++i) {
            const std::string n = std::to_string(i);
            const std::vector<std::string> items = {kPrefix + (i == 0 ? m.firstValue : "_DI_") + n,
                                                    kPrefix + (i == 0 ? m.firstFault : "_DI_LF") + n};
            const auto groups = Each("DeleteGroup", Groups(m, i));
            const bool itemsFirst = i == 0 && std::string(m.firstValue) == "_DO_";
            expected = itemsFirst ? Joined({expected, Each("DeleteParameter", items), groups})
                                  : Joined({expected, groups, Each("DeleteParameter", items)});
            std::vector<std::string> values = Prefixed({"Ch_" + n + "_INV", "Ch_" + n + "_NUM"});
            for (size_t row = 0; row < kRows.size(); ++row) values.push_back(Value(m, row, i + 1));
            expected = Joined({expected, Each("DeleteParameter", values)});
        }
        expected = Joined({expected, Each("DeleteParameter", Cables(m))});
        EXPECT_EQ(Unmarked(Steps()), expected);
        EXPECT_EQ(ValueText(kPrefix + "ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");
        EXPECT_TRUE(Store().Has(Id(), refused));
        for (const std::string& name : {Value(m, 2, 2), Value(m, 0, m.channels), Cables(m).back()})
            EXPECT_FALSE(Store().Has(Id(), name)) << name;
    }
}

// The read: one list of the values channel by channel and the cable texts. Refused, the values one
// by one channel by channel (F-Mode before A-Mode), then the cable texts; a strict read ends at
// its first failure (no cable text read, the module still modified), a lenient one passes it.
TEST_F(BinaryStoreStepsTest, Read) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Fresh();
        Written(m);
        Reset();
        auto back = Build(m.code, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        const auto names = Joined({ListOrder(m), Cables(m)});
        EXPECT_EQ(Steps({}, names.front()), std::vector<std::string>{ListStep("ReadList", names)});
        EXPECT_EQ(back->GetCableFrom()[0], "X1");

        const std::string refused = Value(m, 5, 2);  // "Simulation Ch2"
        for (const int strict : {1, 0}) {
            SCOPED_TRACE(strict);
            Reset();
            Store().FailLists();
            Store().Answer("ReadParameterInfo", refused, 0, FDT_E_DATA_FAIL);
            auto single = Build(m.code, 3);
            single->SetModified();
            EXPECT_EQ(single->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict),
                      strict ? FDT_E_DATA_FAIL : S_OK);
            auto reads = Joined({SingleReadOrder(m), Cables(m)});
            const auto at = std::find(reads.begin(), reads.end(), refused);
            if (strict) reads.erase(at + 1, reads.end());
            *std::find(reads.begin(), reads.end(), refused) += " !";
            EXPECT_EQ(Steps({"ReadParameterInfo"}, names.front()), Each("ReadParameterInfo", reads));
            // The values before the failure are taken either way; the cable texts only when the
            // read went on.
            EXPECT_EQ(single->GetChannel(1)->GetTagNo(), "TI-2");
            const std::string fresh(Build(m.code, 3)->GetCableFrom()[0].GetString());
            EXPECT_EQ(std::string(single->GetCableFrom()[0].GetString()), strict ? fresh : "X1");
            EXPECT_EQ(single->IsModified(), strict == 1);
        }
    }
}

// The trace lines: the eight-channel module alone traces its shared write (the start even
// stand-alone, a line per channel, a refused channel or line-fault group; a module group the store
// refuses is answered, not traced); a refused list leaves no line of the family's own; the read's
// write-back in test mode is traced by the three- and eight-channel modules only.
TEST_F(BinaryStoreStepsTest, TraceLines) {
    const std::string hr = storesteps::Hex(FDT_E_DATA_FAIL);
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.className);
        Fresh();
        const std::string name = m.className;
        const bool eight = m.channels == 8;
        const std::string shared = "7 " + name + "::DTMWriteSharedDataAndGroupsInDatabase: ";

        auto modul = Build(m.code, 3);
        app.SetStandalone(true);
        Reset();
        EXPECT_EQ(modul->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_FALSE);
        EXPECT_TRUE(Store().Calls().All().empty());
        EXPECT_EQ(Traces(name), eight ? std::vector<std::string>{shared + "Start\r\n"} : std::vector<std::string>{});
        app.SetStandalone(false);

        Reset();
        const std::string group = Groups(m, 1)[1];
        Store().Answer("DefineGroup", group, 0, FDT_E_DATA_FAIL);
        Store().Answer("DefineGroup", kPrefix + "Module_GR", 0, E_FAIL);
        EXPECT_EQ(modul->DTMWriteModul(InstanceId(), Context()), FDT_E_DATA_FAIL);
        std::vector<std::string> lines;
        if (eight) {
            lines.push_back(shared + "Start\r\n");
            for (int i = 0; i < m.channels; ++i) {
                lines.push_back(shared + "Gruppendefinition Basis Kanal " + std::to_string(i) + "\r\n");
                if (i == 1) lines.push_back("5 " + name + ":  DefineGroup " + group + " mit Errorcode = " + hr + " fehlgeschlagen!\r\n");
            }
        }
        EXPECT_EQ(Traces(name), lines);

        Reset();
        Store().FailLists();
        EXPECT_EQ(modul->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        EXPECT_EQ(Traces(name), std::vector<std::string>{});

        Reset();
        app.SetApplicationMode(2);
        Store().Answer("ReadParameterInfo", Value(m, 5, 2), 0, FDT_E_DATA_FAIL);
        auto back = Build(m.code, 3);
        EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_EQ(Traces(name), m.testModeTraced ? std::vector<std::string>{"5 " + name + "::DTMReadModulFromDatabase: Correct Data in Database \r\n"}
                                                 : std::vector<std::string>{});
        // A strict read that ends at a refused value writes no line and no value back.
        traces.lines.clear();
        Store().FailLists();
        EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
        EXPECT_EQ(Traces(name), std::vector<std::string>{});
        app.SetApplicationMode(0);
    }
}

}  // namespace
