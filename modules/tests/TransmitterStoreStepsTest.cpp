// The transmitter power supplies' store calls in their order and shape: which lists go, what
// goes one by one, what a refused call in the middle leaves, the deletion's order, the read's
// order, and the trace lines that tell what happened.

#include "modules/analog/Transmitter.h"
#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/TransmitterTestSupport.h"

namespace {

using qz::testing::StoreCall;
using storesteps::Each;
using storesteps::Joined;
using storesteps::ListStep;
using storesteps::Unmarked;

// The names of one channel's values in the order of the single writes: the one-channel module's
// own names, or the four-channel module's with the channel number.
std::vector<std::string> TransmitterSingleNames(const std::string& p, bool oneChannel, int ch) {
    const std::string n = std::to_string(ch);
    if (oneChannel)
        return {p + "TagNo. K1", p + "A-Mode Ch1", p + "F-Mode Ch1", p + "Simulation Status Ch1",
                p + "Fail Safe Status Ch1", p + "Simulation Ch1", p + "Fail Safe Ch1", p + "LFD Channel 1",
                p + "Scale Status", p + "Lower Scale Limit", p + "Upper Scale Limit", p + "Lower Value Limit",
                p + "Upper Value Limit", p + "PT1-Filter", p + "HART On Ch1", p + "HART Internal Scan Ch1",
                p + "HART Praeamble", p + "HART Retry", p + "Lower Limit", p + "Upper Limit", p + "Active Ch1",
                p + "Measurement Methode Ch1"};
    return {p + "TagNo. K" + n, p + "A-Mode Ch" + n, p + "F-Mode Ch" + n, p + "Simulation Status Ch" + n,
            p + "Fail Safe Status Ch" + n, p + "Simulation Ch" + n, p + "Fail Safe Ch" + n, p + "LFD Channel " + n,
            p + "Scale Status Ch" + n, p + "Lower Scale Limit Ch" + n, p + "Upper Scale Limit Ch " + n,
            p + "Lower Value Limit Ch " + n, p + "Upper Value Limit Ch " + n, p + "Filter Ch" + n,
            p + "HART On Ch" + n, p + "HART Internal Scan Ch" + n, p + "HART Praeamble Ch" + n,
            p + "HART Retry Ch" + n, p + "Lower Alarm Limit Ch" + n, p + "Upper Alarm Limit Ch" + n,
            p + "Active Ch" + n, p + "Measurement Methode Ch" + n};
}

// The cable texts: the one-channel module's terminals 2, 5, 6 and 1, or terminals 1 to 16.
std::vector<std::string> TransmitterCableNames(const std::string& p, bool oneChannel) {
    return storesteps::CableNames(
        p, oneChannel ? std::vector<int>{2, 5, 6, 1} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

class TransmitterStoreStepsTest : public storesteps::Journaled<analoghart::Fixture<CModulTransmitterBase>> {
protected:
    std::vector<std::string> FamilyTraces() const { return Traces("CModulTransmitter"); }
    static std::unique_ptr<CModulTransmitterBase> Supply(int code, int slot = 3) {
        auto m = Build(code, slot);
        transmittertest::Fill(*m);
        return m;
    }
};

// A full write: the common parameters, the shared items, process items and groups, then one by
// one A's cable texts before its values, B's values channel by channel before its cable texts.
TEST_F(TransmitterStoreStepsTest, FullWriteOrder) {
    for (const int code : {3102, 3105}) {
        SCOPED_TRACE(code);
        const bool one = code == 3102;
        auto m = Supply(code);
        const auto values = storesteps::ChannelByChannel(m->GetNumOfAnaChannel(),
                                                         [&](int c) { return TransmitterSingleNames("M03", one, c); });
        const auto cables = TransmitterCableNames("M03", one);
        const auto expected = one ? Joined({cables, values}) : Joined({values, cables});
        EXPECT_EQ(FullWriteAfterGroups(*m, "M03Module_GR"), Each("WriteParameterInfo", expected));
        // The shared part comes first, with the process items.
        const auto all = Steps({"WriteParameterInfo"});
        const auto at = [&](const std::string& step) { return std::find(all.begin(), all.end(), step) - all.begin(); };
        EXPECT_LT(at("WriteParameterInfo M03ModuleRef"), at("WriteParameterInfo M03_AI_0"));
        EXPECT_LT(at("WriteParameterInfo M03_AI_0"), at("WriteParameterInfo " + expected.front()));
    }
}

// Value-only lists: A sends its cable texts and then its values as two lists; B a list per
// channel and then its cable texts. A refused list sends the values one by one after the
// shared items and groups (without the process items); the other lists still go.
TEST_F(TransmitterStoreStepsTest, ValueListsAndARefusedListInTheMiddle) {
    const auto cablesA = TransmitterCableNames("M03", true);
    const auto valuesA = TransmitterSingleNames("M03", true, 1);
    // A, written before with its HART variables as they are: only the two lists.
    auto a = Supply(3102);
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    auto lists = Steps({"WriteList", "WriteParameterInfo", "DefineGroup", "DeleteGroup"}, cablesA.front());
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], ListStep("WriteList", cablesA));
    EXPECT_EQ(lists[1].substr(0, 24), "WriteList M03A-Mode Ch1.");
    EXPECT_NE(lists[1].find("(22)"), std::string::npos);

    // A with its cable list refused: the value list still goes, then the groups and both one by
    // one, texts first.
    Store().Answer("WriteList", "M03C:2 Cable from", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    auto steps = Steps({"WriteList", "WriteParameterInfo", "DefineGroup"}, cablesA.front());
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], ListStep("WriteList", cablesA, true));
    EXPECT_NE(steps[1].find("WriteList M03A-Mode Ch1"), std::string::npos);
    EXPECT_EQ(Steps({"WriteParameterInfo"}, "M03Module_GR"), Each("WriteParameterInfo", Joined({cablesA, valuesA})));
    EXPECT_TRUE(Store().Calls().Of("DefineGroup").size() > 0);
    for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) EXPECT_NE(call.names[0], "M03_AI_0");
    Store().ClearAnswers();

    // B with channel 2's list refused: channels 3 and 4 still go as lists, then every channel one
    // by one after the groups, and the cable texts still as a list.
    auto b = Supply(3105);
    ASSERT_EQ(b->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().Answer("WriteList", "M03A-Mode Ch2", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    steps = Steps({"WriteList"});
    ASSERT_EQ(steps.size(), 6u);  // the common parameters', four channels', the cable texts'
    for (int c = 1; c <= 4; ++c) {
        const std::string n = std::to_string(c);
        EXPECT_EQ(steps[size_t(c)], "WriteList M03A-Mode Ch" + n + "..M03Measurement Methode Ch" + n + " (22)" +
                                        (c == 2 ? " !" : ""));
    }
    EXPECT_EQ(steps[5], ListStep("WriteList", TransmitterCableNames("M03", false)));
    const auto values = storesteps::ChannelByChannel(4, [](int c) { return TransmitterSingleNames("M03", false, c); });
    EXPECT_EQ(Steps({"WriteParameterInfo"}, "M03Module_GR"), Each("WriteParameterInfo", values));
    for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) EXPECT_NE(call.names[0], "M03_AI_0");

    // B's cable list refused: its texts one by one, after the lists of the values.
    Store().ClearAnswers();
    Store().Answer("WriteList", "M03C:1 Cable from", 1, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    EXPECT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(Steps({"WriteParameterInfo", "WriteList", "DefineGroup"}, "M03A-Mode Ch4"),
              Joined({{"WriteList M03A-Mode Ch4..M03Measurement Methode Ch4 (22)",
                       ListStep("WriteList", TransmitterCableNames("M03", false), true)},
                      Each("WriteParameterInfo", TransmitterCableNames("M03", false))}));
}

// After a whole-station upload both write their values (what the upload brought must reach the
// store, or the station rebuilt from it loses it) but not their cable texts.
TEST_F(TransmitterStoreStepsTest, UploadFlag) {
    for (const int code : {3102, 3105}) {
        SCOPED_TRACE(code);
        auto m = Supply(code);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        m->SetModified();
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 1), S_OK);
        EXPECT_EQ(Store().Calls().Of("WriteList").size(), code == 3102 ? 2u : 5u);
        EXPECT_EQ(Store().Calls().Of("WriteList").back().names.back(),
                  code == 3102 ? "M03Measurement Methode Ch1" : "M03Measurement Methode Ch4");
        for (const StoreCall& call : Store().Calls().Of("WriteList"))
            for (const std::string& name : call.names) EXPECT_EQ(name.find("Cable"), std::string::npos) << name;
        EXPECT_FALSE(m->IsModified());
    }
}

// The process items: a channel's items, then each HART variable's item right before its channel
// number; an item refused twice ends the items there.
TEST_F(TransmitterStoreStepsTest, ProcessItemsGoChannelByChannel) {
    auto a = Supply(3103);
    a->GetTransmitterChannel(0)->SetMeasurementMethode(2);
    a->SetFwMajor(6);
    Store().ClearJournal();
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    const std::vector<std::string> items = {"M03_AI_0", "M03Ch_0_INV", "M03Ch_0_NUM", "M03Ch_0_CAT_ID",
                                            "M03_AI_0_HART_NV1", "M03Ch_1_NUM", "M03_AI_0_HART_NV2", "M03Ch_2_NUM"};
    auto written = Steps({"WriteParameterInfo"}, "M03_AI_0");
    written.resize(std::min(written.size(), items.size()));
    EXPECT_EQ(written, Each("WriteParameterInfo", items));

    // NV2 refused twice: Ch_1_NUM is there, Ch_2_NUM is not written.
    Store().Answer("WriteParameterInfo", "M03_AI_0_HART_NV2", 0, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    IFbInstanceDataPtr store(&Store());
    IoLength offsets{0, 0};
    EXPECT_EQ(a->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), FDT_E_DATA_FAIL);
    EXPECT_EQ(Steps({"WriteParameterInfo"}, "M03_AI_0_HART_NV1"),
              (std::vector<std::string>{"WriteParameterInfo M03_AI_0_HART_NV1", "WriteParameterInfo M03Ch_1_NUM",
                                        "WriteParameterInfo M03_AI_0_HART_NV2 !",
                                        "WriteParameterInfo M03_AI_0_HART_NV2 !"}));
    EXPECT_EQ(offsets, (IoLength{0, 0}));
}

// The deletion: A its cable texts second, then its groups and items, then its values in its
// order; B channel by channel its group, items and values, then its cable texts.
TEST_F(TransmitterStoreStepsTest, DeletionOrder) {
    const std::vector<std::string> orderA = {"A-Mode Ch1", "F-Mode Ch1", "Simulation Status Ch1", "Fail Safe Status Ch1",
                                             "Simulation Ch1", "Fail Safe Ch1", "LFD Channel 1", "Scale Status",
                                             "Lower Scale Limit", "Upper Scale Limit", "Lower Value Limit",
                                             "Upper Value Limit", "PT1-Filter", "Lower Limit", "Upper Limit",
                                             "HART On Ch1", "HART Internal Scan Ch1", "HART Praeamble", "HART Retry",
                                             "TagNo. K1", "Active Ch1", "Measurement Methode Ch1"};
    auto a = Supply(3102);
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    a->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
    std::vector<std::string> expected = Each("DeleteParameter", TransmitterCableNames("M03", true));
    for (const char* step : {"DeleteGroup M03Module_GR", "DeleteGroup M03_AI_0_GR", "DeleteParameter M03Ch_0_INV",
                             "DeleteParameter M03Ch_0_NUM", "DeleteParameter M03Ch_0_CAT_ID", "DeleteParameter M03_AI_0"})
        expected.push_back(step);
    for (int v = 1; v <= 4; ++v) {
        const std::string nv = "M03_AI_0_HART_NV" + std::to_string(v);
        expected.push_back("DeleteGroup " + nv + "_GR");
        expected.push_back("DeleteParameter " + nv);
        expected.push_back("DeleteParameter M03Ch_" + std::to_string(v) + "_NUM");
    }
    for (const std::string& name : orderA) expected.push_back("DeleteParameter M03" + name);
    EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03C:2 Cable from")), expected);

    auto b = Supply(3105);
    ASSERT_EQ(b->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    b->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
    expected = {"DeleteGroup M03Module_GR"};
    for (int c = 0; c < 4; ++c) {
        const std::string n = std::to_string(c);
        const std::string k = std::to_string(c + 1);
        for (const std::string& step :
             {"DeleteGroup M03_AI_" + n + "_GR", "DeleteParameter M03Ch_" + n + "_INV", "DeleteParameter M03Ch_" + n + "_NUM",
              "DeleteParameter M03Ch_" + n + "_CAT_ID", "DeleteParameter M03_AI_" + n})
            expected.push_back(step);
        for (int v = 1; v <= 4; ++v) expected.push_back("DeleteParameter M03_AI_" + n + "_HART_NV" + std::to_string(v));
        for (const std::string& name :
             {"A-Mode Ch" + k, "F-Mode Ch" + k, "Simulation Status Ch" + k, "Fail Safe Status Ch" + k, "Simulation Ch" + k,
              "Fail Safe Ch" + k, "LFD Channel " + k, "Scale Status Ch" + k, "Lower Scale Limit Ch" + k,
              "Upper Scale Limit Ch " + k, "Lower Value Limit Ch " + k, "Upper Value Limit Ch " + k, "Filter Ch" + k,
              "Lower Alarm Limit Ch" + k, "Upper Alarm Limit Ch" + k, "HART On Ch" + k, "HART Internal Scan Ch" + k,
              "HART Praeamble Ch" + k, "HART Retry Ch" + k, "Active Ch" + k, "TagNo. K" + k, "Measurement Methode Ch" + k})
            expected.push_back("DeleteParameter M03" + name);
    }
    for (const std::string& step : Each("DeleteParameter", TransmitterCableNames("M03", false))) expected.push_back(step);
    EXPECT_EQ(Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR")), expected);
}

// The read: A's cable list, then its value list; refused, A reads its cable texts one by one
// before its values, so a strict read that ends at "Lower Limit" has its cable texts. B reads
// its values as one list and its cable texts as a second.
TEST_F(TransmitterStoreStepsTest, ReadOrder) {
    auto a = Supply(3102);
    a->GetCableName()[3] = "K1";
    ASSERT_EQ(a->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    auto back = Build(3102);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    auto lists = Steps({"ReadList"});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1], ListStep("ReadList", TransmitterCableNames("M03", true)));
    EXPECT_EQ(lists[2].substr(0, 23), "ReadList M03A-Mode Ch1.");

    Store().FailLists();
    Store().Answer("ReadParameterInfo", "M03Lower Limit", 0, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    auto strict = Build(3102);
    EXPECT_EQ(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
    EXPECT_EQ(strict->GetCableName()[3], "K1");
    const auto names = TransmitterSingleNames("M03", true, 1);
    const std::vector<std::string> readOrder = {"M03TagNo. K1", "M03F-Mode Ch1", "M03A-Mode Ch1"};
    auto reads = Steps({"ReadParameterInfo"}, "M03C:2 Cable from");
    ASSERT_GE(reads.size(), 19u);
    reads.resize(19);
    EXPECT_EQ(reads, Joined({Each("ReadParameterInfo", TransmitterCableNames("M03", true)), Each("ReadParameterInfo", readOrder)}));
    Store().ClearAnswers();

    auto b = Supply(3105);
    ASSERT_EQ(b->DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    ASSERT_EQ(Build(3105)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    lists = Steps({"ReadList"});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1], "ReadList M03A-Mode Ch1..M03Measurement Methode Ch4 (88)");
    EXPECT_EQ(lists[2], ListStep("ReadList", TransmitterCableNames("M03", false)));
}

// A strict single read passes over a TAG that is missing (E_INVALIDARG, FDT_E_INVALID_NAME) and
// ends with any other answer, FDT_E_DATA_NO_PARAMETER too.
TEST_F(TransmitterStoreStepsTest, StrictReadOfTheTag) {
    const std::pair<HRESULT, HRESULT> cases[] = {
        {FDT_E_INVALID_NAME, S_OK},
        {E_INVALIDARG, S_OK},
        {FDT_E_DATA_NO_PARAMETER, FDT_E_DATA_NO_PARAMETER},
        {FDT_E_DATA_FAIL, FDT_E_DATA_FAIL},
    };
    for (const int code : {3102, 3105}) {
        auto m = Supply(code);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        for (const auto& [answer, result] : cases) {
            SCOPED_TRACE(testing::Message() << code << " " << std::hex << answer);
            Store().ClearAnswers();
            Store().FailLists();
            Store().Answer("ReadParameterInfo", "M03TagNo. K1", 0, answer);
            auto back = Build(code);
            back->GetTransmitterChannel(0)->SetTagNo("KEPT");
            EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), result);
            EXPECT_EQ(back->GetTransmitterChannel(0)->GetTagNo(), "KEPT");
            EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        }
    }
}

// The trace lines of a full write, a value-only write with a refused list and a failed group,
// and a strict read (which writes none of its own).
TEST_F(TransmitterStoreStepsTest, TraceLines) {
    const std::string write = "CModulTransmitterBase::DTMWriteModulInDatabase: ";
    const std::string shared = "CModulTransmitterBase::DTMWriteSharedDataAndGroupsInDatabase: ";
    struct Case {
        int code;
        int valueOnly;
        const char* refusedList;   // a list naming it is refused once
        const char* refusedGroup;  // its definition is refused
        int measurement;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {3105, 0, nullptr, nullptr, 0,
         {"7 " + write + "Start ValueOnly=0 \r\n", "7 " + write + "Write each Parameter!\r\n", "7 " + shared + "Start\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n"}},
        {3105, 1, "M03A-Mode Ch3", "M03_AI_1_GR", 0,
         {"7 " + write + "Start ValueOnly=1 \r\n", "7 " + write + "WriteList OK!\r\n", "7 " + write + "WriteList OK!\r\n",
          "5 " + write + "Error in WriteList hr=80043001\r\n", "7 " + write + "WriteList OK!\r\n",
          "7 " + write + "Write each Parameter!\r\n", "7 " + shared + "Start\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n",
          "5 CModulTransmitterBase: Element=1; DefineGroup M03_AI_1_GR mit Errorcode = 80043001 fehlgeschlagen!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n",
          "7 " + shared + "Gruppendefinition Basis\r\n", "7 " + shared + "Gruppendefinition Basis OK!\r\n"}},
        {3102, 0, nullptr, "M03Module_GR", 2,
         {"7 CModulTransmitterA:DTMWriteModulInDatabase: Calling DTMWriteSharedDataAndGroupsInDatabase\r\n",
          "7 " + shared + "Start\r\n", "7 " + shared + "Gruppendefinition Basis\r\n",
          "7 " + shared + "Gruppendefinition Basis OK!\r\n", "5 " + shared + "Gruppendefinition HART Kanal 0 Variable 0:\r\n",
          "7 " + shared + "Gruppendefinition HART Kanal 0 Variable 0: OK!\r\n",
          "5 " + shared + "Gruppendefinition HART Kanal 0 Variable 1:\r\n",
          "7 " + shared + "Gruppendefinition HART Kanal 0 Variable 1: OK!\r\n",
          "5 CModulTransmitterBase: DefineGroup M03Module_GR mit Errorcode = 80043001 fehlgeschlagen!\r\n"}},
        {3102, 1, "M03A-Mode Ch1", nullptr, 0,
         {"7 CModulTransmitterA:DTMWriteModulInDatabase: Calling DTMWriteSharedDataAndGroupsInDatabase\r\n",
          "7 " + shared + "Start\r\n", "7 " + shared + "Gruppendefinition Basis\r\n",
          "7 " + shared + "Gruppendefinition Basis OK!\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " value only " << c.valueOnly);
        auto m = Supply(c.code);
        m->GetTransmitterChannel(0)->SetMeasurementMethode(c.measurement);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        Store().ClearAnswers();
        if (c.refusedList != nullptr) Store().Answer("WriteList", c.refusedList, 1, FDT_E_DATA_FAIL);
        if (c.refusedGroup != nullptr) Store().Answer("DefineGroup", c.refusedGroup, 0, FDT_E_DATA_FAIL);
        traces.lines.clear();
        m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), c.valueOnly, 0);
        EXPECT_EQ(FamilyTraces(), c.lines);
        Store().ClearAnswers();
        // A strict read writes no line of the family's own, refused lists or not.
        Store().FailLists();
        traces.lines.clear();
        Build(c.code)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1);
        EXPECT_EQ(FamilyTraces(), std::vector<std::string>{});
        Store().ClearAnswers();
    }
}

}  // namespace
