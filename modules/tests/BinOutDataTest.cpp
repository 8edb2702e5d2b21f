// The binary output modules' data: their sections (module record, channel fields, the special
// values of the eight-channel active output, the line-fault limits with their margins), the
// frame's store (shared items, process-data items at the bit layout, groups, value lists, reads
// strict and lenient, the limits, deletes) and the frame-description rows.

#include <unistd.h>
#include <filesystem>
#include <map>
#include <memory>

#include "model/ModFile.h"
#include "model/ModulFactory.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/tests/BinOutTestSupport.h"

namespace {

using qz::testing::HexBytes;
using qz::testing::StoreCall;
using qz::testing::VariantText;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

class BinOutDataTest : public binout::BinOutFixture {
protected:
    std::vector<StoreCall> CallsOf(const std::string& method) const { return Store().Calls().Of(method); }
    static _variant_t Single(float value) {
        _variant_t v;
        v.vt = VT_R4;
        v.fltVal = value;
        return v;
    }

    // The process-data items a write at the offsets gives: name -> index, in the order written.
    std::vector<std::pair<std::string, LONG>> Items(CModul& m, IoLength& offsets) {
        Store().ClearJournal();
        IFbInstanceDataPtr store(&Store());
        EXPECT_EQ(m.DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
        std::vector<std::pair<std::string, LONG>> items;
        for (const auto& call : CallsOf("WriteParameterInfo")) items.emplace_back(call.record->m_name, call.record->m_index);
        return items;
    }
};

// ---- sections -----------------------------------------------------------------------------------

// The relay with two channels in slot 5, TAG Y1: slot, index, TAG, the device text 6101 as 0x61
// 0x01, 2 channels and 3 sections, the active word, one slot wide.
TEST_F(BinOutDataTest, GoldenModuleSectionAndItsInactiveWord) {
    auto a = Out(6101, 5);
    a->SetTagNo("Y1");
    EXPECT_EQ(HexBytes(Encoded(*a, 0)),
              HexBytes(SectionBytes({{0, {5, 0, 'Y', '1'}}, {34, {0x61, 0x01, 2, 3}}, {48, {0x40, 0, 0, 1}}})));
    a->SetActive(FALSE);
    EXPECT_EQ(HexBytes(Encoded(*a, 0)),
              HexBytes(SectionBytes({{0, {5, 0, 'Y', '1'}}, {34, {0x61, 0x01, 2, 3, 0, 1}}, {48, {0x40, 0, 0, 1}}})));
    // Taken back, the word makes the module inactive again.
    auto back = Out(6101, 5);
    ASSERT_EQ(Decode(*back, 0, Encoded(*a, 0)), S_OK);
    EXPECT_FALSE(back->IsActive());
    // The index n + 1 and -1 give zeros.
    EXPECT_EQ(HexBytes(Encoded(*a, 3)), HexBytes(SectionBytes({})));
    EXPECT_EQ(HexBytes(Encoded(*a, -1)), HexBytes(SectionBytes({})));
    // A relay built for 6105 sends 6105, and two slots wide.
    auto d = Out(6105, 7);
    const std::vector<uint8_t> section0 = Encoded(*d, 0);
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(section0.begin() + 34, section0.begin() + 52)),
              "61 05 04 05 00 00 00 00 00 00 00 00 00 00 40 00 00 02");
}

// A channel section: modes, the bits of the simulation and fail-safe values and statuses, input
// logic and line-fault detection in byte 39, the delays (clamped to 60000 ms).
TEST_F(BinOutDataTest, GoldenChannelSectionOfARelay) {
    auto e = Out(6106, 3);
    CBinChannel& c = Bin(*e, 7);
    c.SetTagNo("K8");
    c.SetAMode(2);
    c.SetFMode(1);
    c.SetSimulationValue(2.0);  // only bit 0 of the whole number is sent
    c.SetSimulationStatus(2);
    c.SetFailSafeValue(1.0);
    c.SetFailSafeStatus(0);
    c.SetInputLogic(1);
    c.SetLfdOn(1);
    c.SetDelayOn(70000);
    c.SetDelayOff(300);
    EXPECT_EQ(HexBytes(Encoded(*e, 8)),
              HexBytes(SectionBytes({{0, {3, 8, 'K', '8'}}, {34, {2, 1, 2, 1, 0, 3, 0xEA, 0x60, 0x01, 0x2C}}})));
}

// The eight-channel active output puts 0, 2 and the special values 1 to 4 into bytes 44-53 of
// every channel section; a value beyond a word saturates. They are not read back.
TEST_F(BinOutDataTest, ActiveOutputSendsTheSpecialValues) {
    app.SetSpezValue(0, 0x1234);
    app.SetSpezValue(1, 70000);
    app.SetSpezValue(2, -5);
    app.SetSpezValue(3, 65535);
    app.SetSpezValue(4, 99);  // Spez5 is not sent
    auto f = Out(6008, 4);
    for (int s = 1; s <= 8; ++s) {
        const std::vector<uint8_t> bytes = Encoded(*f, s);
        EXPECT_EQ(HexBytes(std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 56)),
                  "00 02 12 34 FF FF 00 00 FF FF 00 00")
            << s;
    }
    EXPECT_FALSE(TraceAt(5).empty());
    // The relays leave the bytes 0.
    auto e = Out(6106, 4);
    const std::vector<uint8_t> relay = Encoded(*e, 1);
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(relay.begin() + 44, relay.begin() + 56)), HexBytes(std::vector<uint8_t>(12)));
}

// Limits 1.8 and 70.0 mA go as 175, 7025, 185, 6975 and come back as 1.8 and 70.0; a pair that
// breaks 0 < break < short or does not fit the words is not taken.
TEST_F(BinOutDataTest, LimitBlockWithItsMargins) {
    auto b = Out(6103, 6);
    const std::vector<uint8_t> channel2 = Encoded(*b, 2);
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(channel2.begin() + 46, channel2.begin() + 54)),
              "00 AF 1B 71 00 B9 1B 3F");
    auto back = Out(6110, 6);
    ASSERT_EQ(Decode(*back, 2, Encoded(*b, 2)), S_OK);
    EXPECT_DOUBLE_EQ(Limits(*back, 1).GetLineBreakLimit(), 1.8);
    EXPECT_DOUBLE_EQ(Limits(*back, 1).GetShortCircuitLimit(), 70.0);
    EXPECT_DOUBLE_EQ(Limits(*back, 0).GetShortCircuitLimit(), 55.0);  // the other channels stay

    struct Bad {
        int breakWord;  // bytes 46-47
        int shortWord;  // bytes 52-53
    };
    for (const Bad& bad : {Bad{7000, 200}, Bad{0xFFFF, 0xFFFF}, Bad{500, 475}}) {
        std::vector<uint8_t> section = Encoded(*b, 3);
        section[46] = uint8_t(bad.breakWord >> 8);
        section[47] = uint8_t(bad.breakWord);
        section[52] = uint8_t(bad.shortWord >> 8);
        section[53] = uint8_t(bad.shortWord);
        section[34] = 1;  // the rest of the section is taken
        auto m = Out(6115, 6);
        ASSERT_EQ(Decode(*m, 3, section), S_OK);
        EXPECT_DOUBLE_EQ(Limits(*m, 2).GetLineBreakLimit(), 1.75) << bad.breakWord;
        EXPECT_DOUBLE_EQ(Limits(*m, 2).GetShortCircuitLimit(), 80.25) << bad.shortWord;
        EXPECT_EQ(Limits(*m, 2).GetAMode(), 1);
    }
    // A pair whose break word is 0 gives 0.05 mA, the least that fits: taken.
    std::vector<uint8_t> least = Encoded(*b, 1);
    least[46] = 0;
    least[47] = 0;
    ASSERT_EQ(Decode(*back, 1, least), S_OK);
    EXPECT_DOUBLE_EQ(Limits(*back, 0).GetLineBreakLimit(), 0.05);
}

// ---- the frame's store ----------------------------------------------------------------------------

// CfgData of each kind, and the process-data items at the module's bits.
TEST_F(BinOutDataTest, SharedItemsAndTheBitLayout) {
    for (auto [code, cfg, names] : {std::tuple{6101, "20", 7u}, {6105, "30", 13u}, {6106, "31", 21u}, {6108, "31", 21u}, {6104, "30", 13u}, {6111, "30", 13u}}) {
        Store().Restore(Id(), qz::testing::InstanceData{});
        auto m = Out(code, 5);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK) << code;
        EXPECT_EQ(HexBytes(qz::testing::Bytes(Store().Value(Id(), "M05CfgData")->parray)), cfg) << code;
        EXPECT_EQ(Store().Group(Id(), "M05Module_GR")->members.size(), names) << code;
        EXPECT_EQ(ValueText("M05ModuleID"), "VT_BSTR \"5\"");
    }
    EXPECT_EQ(ValueText("M05ModuleType"), "VT_BSTR \"6X1Y Digital Output 4-chn. Power\"");
    EXPECT_EQ(Store().Group(Id(), "M05_DI_LFOUT_3_GR")->members,
              (std::vector<std::string>{"M05_DI_LFOUT_3", "M05Ch_3_NUM"}));

    // D at {3, 2}: line fault of channel 0 at 25, output of channel 3 at 22; the offsets move on.
    auto d = Out(6105, 12);
    IoLength offsets{3, 2};
    auto items = Items(*d, offsets);
    EXPECT_EQ(offsets, (IoLength{4, 3}));
    std::map<std::string, LONG> index(items.begin(), items.end());
    EXPECT_EQ(index["M12_DI_LFOUT_0"], 25);
    EXPECT_EQ(index["M12Ch_0_INV"], 25);
    EXPECT_EQ(index["M12_DO_3"], 22);
    EXPECT_EQ(items.front().first, "M12_DI_LFOUT_0");
    EXPECT_EQ(items.back().first, "M12Ch_3_NUM");

    // E at {0, 0}: channels 0 to 3 in the second byte.
    auto e = Out(6106, 2);
    offsets = {};
    index.clear();
    for (auto& [name, i] : Items(*e, offsets)) index[name] = i;
    EXPECT_EQ(index["M02_DO_0"], 8);
    EXPECT_EQ(index["M02_DO_7"], 6);
    EXPECT_EQ(index["M02Ch_0_INV"], 9);
    EXPECT_EQ(index["M02Ch_7_INV"], 7);

    // A four-channel active output at {5, 2}: channel 2's line fault at 45, its output at 20.
    auto g = Out(6112, 3);
    offsets = {5, 2};
    index.clear();
    for (auto& [name, i] : Items(*g, offsets)) index[name] = i;
    EXPECT_EQ(index["M03_DI_LFOUT_2"], 45);
    EXPECT_EQ(index["M03Ch_2_INV"], 45);
    EXPECT_EQ(index["M03_DO_2"], 20);
    EXPECT_EQ(offsets, (IoLength{6, 3}));

    // The relay with two channels: its invalid bits of its own at 4 and 5 of its output byte, no
    // line-fault item and no line-fault group.
    auto a = Out(6101, 7);
    offsets = {0, 1};
    items = Items(*a, offsets);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, LONG>>{
                         {"M07Ch_0_INV", 12}, {"M07Ch_1_INV", 13}, {"M07_DO_0", 8}, {"M07_DO_1", 9}, {"M07Ch_0_NUM", 0}, {"M07Ch_1_NUM", 0}}));
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_FALSE(Store().Group(Id(), "M07_DI_LFOUT_0_GR"));
    EXPECT_EQ(Store().Group(Id(), "M07Module_GR")->members,
              (std::vector<std::string>{"M07ModuleID", "M07CfgData", "M07ModuleType", "M07Slot", "M07ModuleRef",
                                        "M07_DO_0_GR", "M07_DO_1_GR"}));
}

// A value-only write sends one list after the common parameters': twelve values per channel and
// the terminal texts unless the module was just uploaded (the active outputs' limits go as a list
// of their own after it).
TEST_F(BinOutDataTest, ValueListsByKind) {
    Store().SetCreateOnValueWrite(true);
    for (auto [code, full, uploaded] : {std::tuple{6101, 48u, 24u}, {6105, 112u, 48u}, {6106, 160u, 96u}, {6108, 160u, 96u}, {6103, 80u, 48u}}) {
        auto m = Out(code, 5);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        for (auto [omit, size] : {std::pair{0, full}, {1, uploaded}}) {
            Store().ClearJournal();
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, omit), S_OK) << code;
            const auto lists = CallsOf("WriteList");
            ASSERT_GE(lists.size(), 2u);
            EXPECT_EQ(lists[1].names.size(), size) << code << " " << omit;
        }
    }
}

// A refused value list turns into a full write of every parameter with the shared items and the
// groups; the process-data items stay.
TEST_F(BinOutDataTest, RefusedListFallsBackToSingleWrites) {
    auto m = Out(6105, 5);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Bin(*m, 2).SetDelayOn(450);
    Store().Answer("WriteList", "", 2, E_FAIL);  // the common part's list goes first
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(ValueText("M05Delay On Ch3"), "VT_I4 450");
    EXPECT_EQ(StructureWritten("M05", "M05_DO_0"), "shared items, module group");
}

// The eight limits go as single floats: 1.8 mA reads back as the float nearest to it.
TEST_F(BinOutDataTest, LimitsInTheStore) {
    auto g = Out(6115, 5);
    Limits(*g, 3).SetLineBreakLimit(1.8);
    ASSERT_EQ(g->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(Rec("M05Current Break Ch4")->m_value.vt, VT_R4);
    EXPECT_EQ(ValueText("M05Current Short Ch1"), "VT_R4 80.25");
    int count = 0;
    for (const auto& call : CallsOf("WriteParameterInfo"))
        if (call.record->m_name.find("Current ") != std::string::npos) ++count;
    EXPECT_EQ(count, 8);

    for (int strict : {0, 1}) {
        auto back = Out(6115, 5);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", strict), S_OK);
        // Taken in hundredths, as every other form keeps it: 1.8, not the float 1.79999995.
        EXPECT_EQ(Limits(*back, 3).GetLineBreakLimit(), 1.8);
        EXPECT_DOUBLE_EQ(Limits(*back, 3).GetShortCircuitLimit(), 80.25);
    }
    // A stored pair that breaks the rule is not taken; the others are.
    Put("M05Current Break Ch2", Single(90.0f));
    Put("M05Current Short Ch3", Single(-1.0f));
    Put("M05Current Short Ch4", Single(3.0e7f));  // beyond the hundredths an int holds
    auto back = Out(6110, 5);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    EXPECT_DOUBLE_EQ(Limits(*back, 1).GetLineBreakLimit(), 1.8);
    EXPECT_DOUBLE_EQ(Limits(*back, 1).GetShortCircuitLimit(), 55.0);
    EXPECT_DOUBLE_EQ(Limits(*back, 2).GetShortCircuitLimit(), 55.0);
    EXPECT_DOUBLE_EQ(Limits(*back, 3).GetShortCircuitLimit(), 55.0);
    EXPECT_DOUBLE_EQ(Limits(*back, 0).GetShortCircuitLimit(), 80.25);
}

// The rule holds for the limits as they are kept, in hundredths: 10.001 and 10.004 mA are both
// 10.00 and break it, so neither is taken and the station file keeps what the channel had.
TEST_F(BinOutDataTest, LimitsThatRoundToOneValueBreakTheRule) {
    auto g = Out(6115, 5);
    ASSERT_EQ(g->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Put("M05Current Break Ch1", Single(10.001f));
    Put("M05Current Short Ch1", Single(10.004f));
    Put("M05Current Break Ch2", Single(10.004f));
    Put("M05Current Short Ch2", Single(10.016f));
    auto back = Out(6115, 5);
    const double lineBreak = Limits(*back, 0).GetLineBreakLimit();
    const double shortCircuit = Limits(*back, 0).GetShortCircuitLimit();
    traces.lines.clear();
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    EXPECT_EQ(Limits(*back, 0).GetLineBreakLimit(), lineBreak);
    EXPECT_EQ(Limits(*back, 0).GetShortCircuitLimit(), shortCircuit);
    const std::vector<std::string> lines = TraceAt(5);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("channel 1 breaks the rule") != std::string::npos; }));
    // 10.00 < 10.02 holds: taken as the hundredths every form keeps.
    EXPECT_EQ(Limits(*back, 1).GetLineBreakLimit(), 10.0);
    EXPECT_EQ(Limits(*back, 1).GetShortCircuitLimit(), 10.02);
}

// A store without "Contact Mode Ch%1": lenient, the single reads write them from the channels;
// strict, they are passed over. Both take every other value.
TEST_F(BinOutDataTest, MissingContactModeRecreatedOnlyWhenLenient) {
    auto m = Out(6105, 5);
    Bin(*m, 1).SetDelayOff(777);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    for (int strict : {1, 0}) {
        qz::testing::InstanceData data = Store().Snapshot(Id());
        for (int k = 1; k <= 4; ++k) data.parameters.erase("M05Contact Mode Ch" + std::to_string(k));
        Store().Restore(Id(), data);
        auto back = Out(6105, 5);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", strict), S_OK);
        EXPECT_EQ(Bin(*back, 1).GetDelayOff(), 777);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Store().Has(Id(), "M05Contact Mode Ch" + std::to_string(k)), strict == 0) << strict;
    }
}

// In test mode a read ends by writing the delays of channels 1 and 2 back, the values the read
// gave them.
TEST_F(BinOutDataTest, TestModeWritesBackTheFirstTwoChannelsDelays) {
    auto m = Out(6106, 5);
    Bin(*m, 0).SetDelayOn(111);
    Bin(*m, 1).SetDelayOff(222);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    app.SetApplicationMode(0x02);
    auto back = Out(6106, 5);
    Store().ClearJournal();
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    const auto lists = CallsOf("WriteList");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].names, (std::vector<std::string>{"M05Delay On Ch1", "M05Delay On Ch2", "M05Delay Off Ch1",
                                                        "M05Delay Off Ch2"}));
    EXPECT_EQ(VariantText(lists[0].values[0]), "VT_I4 111");
    EXPECT_EQ(VariantText(lists[0].values[3]), "VT_I4 222");
}

// Marked for deletion in run the module keeps its values and texts in the store; removed, it
// takes them along.
TEST_F(BinOutDataTest, DeleteUnderTheRunswapMark) {
    auto m = Out(6104, 5);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    app.SetRunswapEnabled(TRUE);
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
    for (const char* gone : {"M05_DO_0", "M05_DI_LFOUT_3", "M05Ch_2_INV"}) EXPECT_FALSE(Store().Has(Id(), gone)) << gone;
    EXPECT_FALSE(Store().Group(Id(), "M05_DO_0_GR"));
    for (const char* kept : {"M05TagNo. K1", "M05Contact Mode Ch4", "M05Current Break Ch1", "M05C:8 Cable Name"})
        EXPECT_TRUE(Store().Has(Id(), kept)) << kept;
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    for (const char* gone : {"M05TagNo. K1", "M05Contact Mode Ch4", "M05Current Short Ch4", "M05C:8 Cable Name"})
        EXPECT_FALSE(Store().Has(Id(), gone)) << gone;
}

// ---- frame description --------------------------------------------------------------------------

std::string Rows(CModul& m, int position, int layout, int* used = nullptr) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qz-binout-rows-" + std::to_string(getpid()));
    std::string text;
    {
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        const int bytes = m.WriteFrameDescription(&file, position, layout);
        if (used != nullptr) *used = bytes;
        CString all;
        file.ReadAll(all);
        text = all.Str();
    }
    std::filesystem::remove(path);
    return text;
}

// D in slot 12 at input byte 3 and output byte 5: its rows name the bits its items have.
TEST_F(BinOutDataTest, FrameRowsAtTheItemsBits) {
    auto d = Out(6105, 12);
    const std::string q = "\"\"\"";
    const std::string head = "Module:;" + q + "12" + q + ";" + q + "EP12" + q + ";6X05 Relay Output 4-channel;;;;;;;\r\n";
    const std::string in = Rows(*d, 3, 0);
    EXPECT_EQ(in.substr(0, head.size()), head);
    EXPECT_NE(in.find(q + "DI_12_LFOUT0" + q + ";READ-B;3;1;1;255;0;255;0;1;\r\n"), std::string::npos) << in;
    EXPECT_NE(in.find(q + "DI_12_LFOUT3" + q + ";READ-B;3;7;1;255;0;255;0;1;\r\n"), std::string::npos) << in;
    const std::string out = Rows(*d, 5, 1);
    EXPECT_NE(out.find(q + "DO_12_0" + q + ";WRITE-B;5;0;1;3;1;255;0;0;\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(q + "DO_12_3" + q + ";WRITE-B;5;6;1;3;7;255;0;0;\r\n"), std::string::npos) << out;
    EXPECT_EQ(Rows(*d, 0, 2), "6X05 Relay Output 4-channel;0x30;\r\n");
    // A copy keeps the input byte the source's input pass recorded.
    std::unique_ptr<CModul> copy(model::CopyModul(*d, 6105));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(Rows(*copy, 5, 1).find(q + "DO_12_3" + q + ";WRITE-B;5;6;1;3;7;255;0;0;\r\n"), std::string::npos);

    // An eight-channel module takes two bytes each way (the modules after it keep their places):
    // its channel 0 in the second byte.
    auto e = Out(6106, 7);
    int used = 0;
    const std::string eIn = Rows(*e, 0, 0, &used);
    EXPECT_EQ(used, 2);
    EXPECT_NE(eIn.find(q + "DI_7_LFOUT0" + q + ";READ-B;1;1;1;"), std::string::npos) << eIn;
    Rows(*e, 0, 1, &used);
    EXPECT_EQ(used, 2);

    // The relay with two channels has no input rows; its output rows name no input byte, and
    // their INV bit is the channel's index.
    auto a = Out(6101, 7);
    EXPECT_EQ(Rows(*a, 4, 0), "");
    const std::string aOut = Rows(*a, 4, 1);
    EXPECT_NE(aOut.find(q + "DO_7_0" + q + ";WRITE-B;4;0;1;255;0;255;0;0;\r\n"), std::string::npos) << aOut;
    EXPECT_NE(aOut.find(q + "DO_7_1" + q + ";WRITE-B;4;1;1;255;1;255;0;0;\r\n"), std::string::npos) << aOut;
}

}  // namespace
