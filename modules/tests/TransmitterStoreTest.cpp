// The transmitter power supplies in the frame's store: shared items, the process items of the
// value words and HART variables, groups, the 22 values of each channel, reads in both modes and
// the deletion.

#include "modules/analog/Transmitter.h"
#include "modules/tests/TransmitterTestSupport.h"

namespace {

using qz::testing::StoreCall;
using transmittertest::Fill;
using transmittertest::Settings;

class TransmitterStoreTest : public analoghart::Fixture<CModulTransmitterBase> {
protected:
    static std::unique_ptr<CModulTransmitterBase> Supply(int code, int slot = 3) { return Build(code, slot); }
    // Every item written with its description: name, index, data type, size, object type,
    // mandatory flag and value.
    std::vector<std::string> WrittenItems() const {
        std::vector<std::string> written;
        for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
            const auto& r = *call.record;
            if (r.m_objectType == CModul::kModulObjectType) continue;
            written.push_back(r.m_name + " " + std::to_string(r.m_index) + " " + std::to_string(r.m_dataType) + " " +
                              std::to_string(r.m_size) + " " + std::to_string(r.m_objectType) + " " +
                              std::to_string(int(r.m_mandatory != 0)) + " " + qz::testing::VariantText(r.m_value));
        }
        return written;
    }
    static bool Holds(const std::vector<std::string>& all, const std::string& one) {
        return std::find(all.begin(), all.end(), one) != all.end();
    }
};

TEST_F(TransmitterStoreTest, OneChannelItemsAndGroupsFollowTheHartVariables) {
    // No HART variables: 0x50, the value word and its channel group, six names in the module's.
    auto a = Supply(3102, 4);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M04"), "50");
    EXPECT_EQ(ValueText("M04ModuleType"), "VT_BSTR \"3XXX Analog Input + Supply\"");
    EXPECT_EQ(Members("M04_AI_0_GR"),
              (std::vector<std::string>{"M04_AI_0", "M04Ch_0_INV", "M04Ch_0_NUM", "M04Ch_0_CAT_ID"}));
    EXPECT_EQ(Members("M04Module_GR").size(), 6u);
    EXPECT_EQ(ValueText("M04Ch_0_CAT_ID"), "VT_I2 3");
    EXPECT_FALSE(Store().Has(Id(), "M04_AI_0_HART_NV1"));

    // Four HART variables: 0x58, floats at bits 16, 48, 80 and 112 numbered 1 to 4, a group each.
    auto h = Supply(3103, 5);
    h->GetTransmitterChannel(0)->SetMeasurementMethode(4);
    h->SetFwMajor(6);
    Store().ClearJournal();
    ASSERT_EQ(h->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M05"), "58");
    EXPECT_EQ(ValueText("M05ModuleType"), "VT_BSTR \"3X02/3 Input +4 HART variables\"");
    const std::vector<std::string> items = WrittenItems();
    for (const char* item :
         {"M05_AI_0 0 4 12 43 1 VT_UI2 0", "M05Ch_0_INV 9 11 1 1 0 VT_I2 0", "M05Ch_0_NUM 0 23 16 46 1 VT_I2 0",
          "M05Ch_0_CAT_ID 0 23 16 51 0 VT_I2 3", "M05_AI_0_HART_NV1 16 4 32 43 1 VT_R4 0",
          "M05_AI_0_HART_NV2 48 4 32 43 1 VT_R4 0", "M05_AI_0_HART_NV3 80 4 32 43 1 VT_R4 0",
          "M05_AI_0_HART_NV4 112 4 32 43 1 VT_R4 0", "M05Ch_1_NUM 0 23 16 46 1 VT_I2 1",
          "M05Ch_4_NUM 0 23 16 46 1 VT_I2 4"})
        EXPECT_TRUE(Holds(items, item)) << item;
    EXPECT_EQ(Members("M05_AI_0_HART_NV3_GR"), (std::vector<std::string>{"M05_AI_0_HART_NV3", "M05Ch_3_NUM"}));
    EXPECT_EQ(Members("M05Module_GR"),
              (std::vector<std::string>{"M05ModuleID", "M05CfgData", "M05ModuleType", "M05Slot", "M05ModuleRef",
                                        "M05_AI_0_GR", "M05_AI_0_HART_NV1_GR", "M05_AI_0_HART_NV2_GR",
                                        "M05_AI_0_HART_NV3_GR", "M05_AI_0_HART_NV4_GR"}));
    EXPECT_EQ(Members("M05_AI_0_GR"),
              (std::vector<std::string>{"M05_AI_0", "M05Ch_0_INV", "M05Ch_0_NUM", "M05Ch_0_CAT_ID"}));

    // In the station's run the module's inputs begin at byte 3: the value at bit 24, the first
    // HART variable at bit 40; the offsets move on by 18 input bytes.
    Store().ClearJournal();
    IFbInstanceDataPtr store(&Store());
    IoLength offsets{3, 6};
    ASSERT_EQ(h->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
    const std::vector<std::string> run = WrittenItems();
    EXPECT_TRUE(Holds(run, "M05_AI_0 24 4 12 43 1 VT_UI2 0"));
    EXPECT_TRUE(Holds(run, "M05_AI_0_HART_NV1 40 4 32 43 1 VT_R4 0"));
    EXPECT_EQ(offsets, (IoLength{21, 6}));

    // A 3101 keeps its method but carries no HART variable: no item, no group, HART off.
    auto plain = Supply(3101, 6);
    plain->GetTransmitterChannel(0)->SetMeasurementMethode(4);
    ASSERT_EQ(plain->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M06"), "50");
    EXPECT_EQ(ValueText("M06Ch_0_CAT_ID"), "VT_I2 0");
    EXPECT_FALSE(Store().Has(Id(), "M06_AI_0_HART_NV1"));
    EXPECT_EQ(Members("M06Module_GR").size(), 6u);
    EXPECT_EQ(ValueText("M06Measurement Methode Ch1"), "VT_I2 4");
}

TEST_F(TransmitterStoreTest, FourChannelItemsAndGroups) {
    auto b = Supply(3105, 4);
    b->GetHartParam(1)->SetHartOn(0);
    // Channel 1's method carries nothing on a four-channel module.
    b->GetTransmitterChannel(0)->SetMeasurementMethode(2);
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M04"), "53");
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        const auto ai = Store().Record(Id(), "M04_AI_" + n);
        ASSERT_TRUE(ai) << i;
        EXPECT_EQ(ai->m_index, 16 * i);
        EXPECT_EQ(Store().Record(Id(), "M04Ch_" + n + "_INV")->m_index, 16 * i + 9);
        EXPECT_EQ(ValueText("M04Ch_" + n + "_NUM"), "VT_I2 " + n);
        EXPECT_EQ(ValueText("M04Ch_" + n + "_CAT_ID"), i == 1 ? "VT_I2 0" : "VT_I2 3");
    }
    EXPECT_FALSE(Store().Has(Id(), "M04_AI_0_HART_NV1"));
    EXPECT_EQ(Members("M04Module_GR"),
              (std::vector<std::string>{"M04ModuleID", "M04CfgData", "M04ModuleType", "M04Slot", "M04ModuleRef",
                                        "M04_AI_0_GR", "M04_AI_1_GR", "M04_AI_2_GR", "M04_AI_3_GR"}));
    ExpectMarkedAndStandAloneWriteNothing(*b, *b);
}

TEST_F(TransmitterStoreTest, ValueListsAndTheUploadFlag) {
    const analoghart::ValueListCase cases[] = {
        // The last list: A's 22 values (after its cable texts); B's cable texts (after a list per
        // channel), or channel 4's values when the station was just uploaded.
        {3102, 0, 22u, "M03A-Mode Ch1", "M03Measurement Methode Ch1"},
        {3105, 0, 64u, "M03C:1 Cable from", "M03C:16 Cable Name"},
        {3105, 1, 22u, "M03A-Mode Ch4", "M03Measurement Methode Ch4"},
    };
    const auto lists = ExpectValueLists(cases);
    ASSERT_EQ(lists.size(), 3u);
    // The one-channel names of the one-channel module.
    for (const char* name : {"M03Lower Scale Limit", "M03PT1-Filter", "M03HART Praeamble", "M03Lower Limit",
                             "M03Upper Limit", "M03Active Ch1", "M03TagNo. K1"})
        EXPECT_NE(std::find(lists[0].begin(), lists[0].end(), name), lists[0].end()) << name;
    // The full write: the one-channel names, private, and the cable texts.
    auto a = Supply(3102, 5);
    a->GetCableFrom()[0] = "X1";
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(ValueText("M05Upper Limit"), "VT_R4 21");
    EXPECT_EQ(ValueText("M05HART Praeamble"), "VT_I2 15");
    EXPECT_TRUE(Store().Record(Id(), "M05Lower Limit")->m_private);
    EXPECT_EQ(ValueText("M05C:2 Cable from"), "VT_BSTR \"X1\"");
    EXPECT_EQ(ValueText("M05C:1 Wire-No."), "VT_BSTR \" \"");

    // A refused list: every value one by one.
    ExpectRefusedListWritesEveryValue(3105, Fill, 88u, 64u,
                                      {{"M06Upper Scale Limit Ch 3", "VT_I4 50002"},
                                       {"M06Simulation Status Ch2", "VT_I2 321"},
                                       {"M06Lower Alarm Limit Ch2", "VT_R4 2.8"},
                                       {"M06HART Praeamble Ch4", "VT_I2 8"}});
}

// A value-only write rebuilds the items and groups when the HART variables differ from those the
// store holds, once; a module without HART variables never rebuilds.
TEST_F(TransmitterStoreTest, ValueOnlyWriteRebuildsTheStructureOnceWhenTheHartVariablesChange) {
    auto a = Supply(3102, 3);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    auto defines = [&] { return Store().Calls().Of("DefineGroup").size(); };
    Store().ClearJournal();
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(defines(), 0u);

    a->GetTransmitterChannel(0)->SetMeasurementMethode(2);
    Store().ClearJournal();
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(defines(), 4u);  // the channel group, two HART groups, the module group
    EXPECT_EQ(CfgDataOf("M03"), "54");
    EXPECT_TRUE(Store().Has(Id(), "M03_AI_0_HART_NV2"));
    Store().ClearJournal();
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(defines(), 0u);

    // Back to none: the HART items and groups go.
    a->GetTransmitterChannel(0)->SetMeasurementMethode(0);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_FALSE(Store().Has(Id(), "M03_AI_0_HART_NV1"));
    EXPECT_FALSE(Store().Group(Id(), "M03_AI_0_HART_NV1_GR"));
    EXPECT_EQ(Members("M03Module_GR").size(), 6u);

    // 3101 (no last mode): a method changes no structure, on no write.
    auto plain = Supply(3101, 4);
    ASSERT_EQ(plain->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    plain->GetTransmitterChannel(0)->SetMeasurementMethode(3);
    Store().ClearJournal();
    ASSERT_EQ(plain->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    ASSERT_EQ(plain->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(defines(), 0u);
}

TEST_F(TransmitterStoreTest, ReadBackKeepsEverySetting) {
    auto fill = [](CModulTransmitterBase& m) {
        Fill(m);
        m.GetTransmitterChannel(0)->SetMeasurementMethode(2);
    };
    // What was read is what the store's items were written for: no rebuild follows.
    ExpectReadBackKeepsEverySetting({3102, 3105}, fill, Settings, [](CModulTransmitterBase& back) {
        EXPECT_EQ(back.GetWrittenHartVariables(), back.GetHartVariables());
    });
}

TEST_F(TransmitterStoreTest, ReadTakesValuesOfTheirTypeAndRangeOnly) {
    const std::pair<const char*, _variant_t> cases[] = {
        {"M03Upper Scale Limit", _variant_t(SHORT(7))},          // VT_I2 where VT_I4 is expected
        {"M03A-Mode Ch1", _variant_t(SHORT(3))},                 // no mode
        {"M03Measurement Methode Ch1", _variant_t(SHORT(5))},    // more HART variables than there are
        {"M03HART Retry", _variant_t(SHORT(256))},               // beyond a byte
        {"M03Lower Limit", _variant_t(float(-48.5f))},           // beyond the section's word
        {"M03Upper Limit", _variant_t(float(56.5f))},
        {"M03Simulation Status Ch1", _variant_t(SHORT(0x302))},  // a with-status flag of 3
    };
    ExpectReadTakesValuesOfTheirTypeAndRangeOnly(3102, 3104, cases, Settings);
    // Status words: the low byte and bit 8.
    auto m = Supply(3102, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Put("M03Simulation Status Ch1", _variant_t(SHORT(0x0102)));
    Put("M03Fail Safe Status Ch1", _variant_t(SHORT(0x0003)));
    auto words = Supply(3102, 3);
    ASSERT_EQ(words->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_EQ(words->GetTransmitterChannel(0)->GetSimulationStatus(), 2);
    EXPECT_EQ(words->GetTransmitterChannel(0)->GetSimulationWithStatus(), 1);
    EXPECT_EQ(words->GetTransmitterChannel(0)->GetFailSafeStatus(), 3);
    EXPECT_EQ(words->GetTransmitterChannel(0)->GetFailSafeWithStatus(), 0);
}

// Single reads: the TAG passes over a missing name only; HART on, the internal scan, the method
// and the one-channel module's active flag are never strict; every other value is.
TEST_F(TransmitterStoreTest, StrictAndLenientSingleReads) {
    // Without the optional values a strict read still succeeds.
    auto a = Supply(3102, 3);
    a->GetTransmitterChannel(0)->SetFilter(77);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().FailLists();
    for (UINT id : {63595u, 63653u, 63654u, 63646u, 63640u}) ASSERT_EQ(a->DTMDelete(Context(), InstanceId(), id, 1, 1), S_OK);
    auto back = Supply(3102, 3);
    back->GetTransmitterChannel(0)->SetTagNo("KEPT");
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    EXPECT_EQ(back->GetTransmitterChannel(0)->GetTagNo(), "KEPT");
    EXPECT_EQ(back->GetTransmitterChannel(0)->GetFilter(), 77);
    EXPECT_FALSE(back->IsModified());

    // The TAG refused otherwise than as missing ends a strict read.
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().Answer("ReadParameterInfo", "M03TagNo. K1", 0, FDT_E_DATA_FAIL);
    auto refused = Supply(3102, 3);
    EXPECT_EQ(refused->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
    EXPECT_EQ(refused->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    Store().ClearAnswers();
    Store().FailLists();

    // B without channel 3's active flag: a strict read stops there with the store's answer;
    // channel 4 and the cable texts keep their values. Lenient: everything else comes back.
    auto b = Supply(3105, 3);
    Fill(*b);
    b->GetCableName()[15] = "K16";
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_EQ(b->DTMDelete(Context(), InstanceId(), 63640, 1, 3), S_OK);
    auto strict = Supply(3105, 3);
    strict->SetModified();
    EXPECT_TRUE(FAILED(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1)));
    EXPECT_FLOAT_EQ(strict->GetTransmitterChannel(2)->GetUpperAlarmLimit(), 23.0f);
    EXPECT_EQ(strict->GetTransmitterChannel(2)->GetHartParam()->GetRetry(), 202);
    EXPECT_EQ(strict->GetTransmitterChannel(3)->GetFilter(), 0);
    EXPECT_EQ(strict->GetCableName()[15], " ");
    EXPECT_TRUE(strict->IsModified());
    auto lenient = Supply(3105, 3);
    EXPECT_EQ(lenient->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_EQ(lenient->GetTransmitterChannel(3)->GetFilter(), 303);
    EXPECT_EQ(lenient->GetCableName()[15], "K16");
    // A without its active flag loads in strict mode.
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_EQ(a->DTMDelete(Context(), InstanceId(), 63640, 1, 1), S_OK);
    EXPECT_EQ(Supply(3102, 3)->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
}

TEST_F(TransmitterStoreTest, RunswapMarkKeepsTheValuesOnly) {
    // The one-channel module keeps its cable texts with its values; the four-channel module's go.
    ExpectRunswapMarkKeepsTheValues(
        {3102, 3202, 3105}, [](CModulTransmitterBase& m) { m.GetTransmitterChannel(0)->SetMeasurementMethode(1); },
        {"M03A-Mode Ch1", "M03TagNo. K1", "M03HART On Ch1", "M03Measurement Methode Ch1"},
        {"M03_AI_0", "M03Ch_0_NUM", "M03Ch_0_CAT_ID", "M03Ch_0_INV", "M03_AI_0_HART_NV1", "M03Ch_1_NUM"},
        {"M03_AI_0_GR", "M03_AI_0_HART_NV1_GR"}, [](int code) { return code == 3105; });
}

}  // namespace
