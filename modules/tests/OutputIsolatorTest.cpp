// The analog output isolators (CModulOutputIsolatorA and B): variants and the HART rule,
// identifier and lengths from the type row, status, copies, data sections and the frame's store.

#include <map>

#include "model/Modul0.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/tests/OutputIsolatorTestSupport.h"

namespace {

using qz::testing::HexBytes;
using qz::testing::StoreCall;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

class OutputIsolatorTest : public analoghart::Fixture<CModulOutputIsolatorBase> {
protected:
    static std::unique_ptr<CModulOutputIsolatorBase> Isolator(int code, int slot = 3) { return Build(code, slot); }
};

// ---- variants, identifier, status ------------------------------------------------------------------

TEST_F(OutputIsolatorTest, VariantsSetEveryFlagAndSwitchHartOffWhereTheirRowSays) {
    // 4104 keeps the channels' HART; 4204 and the one-channel variants without HART switch it off.
    const analoghart::VariantCase cases[] = {
        {4101, 4201, 4101, "4201", "Zun-4201", TRUE, TRUE, FALSE, 0.73f, 0},
        {4101, 4203, 4103, "4203", "Zun-4203", TRUE, TRUE, FALSE, 0.56f, 0},
        {4101, 4002, 4002, "4002", "Qel-4002", FALSE, FALSE, TRUE, 0.73f, 1},
        {4101, 4003, 4103, "4103", "Qel-4103", TRUE, FALSE, FALSE, 0.73f, 0},
        {4101, 4302, 4102, "4302", "Zun-4302", TRUE, TRUE, TRUE, 0.73f, 1},
        {4101, 9999, 4101, "4101", "Qel-4101", TRUE, FALSE, FALSE, 0.73f, 0},
        {4105, 4004, 4104, "4104", "Qel-4104", TRUE, FALSE, FALSE, 3.0f, 1},
        {4105, 4104, 4104, "4104", "Qel-4104", TRUE, FALSE, FALSE, 3.0f, 1},
        {4105, 4204, 4204, "4204", "Zun-4204", TRUE, TRUE, FALSE, 3.0f, 0},
        {4105, 4005, 4005, "4005", "Qel-4005", FALSE, FALSE, TRUE, 3.0f, 1},
        {4105, 4304, 4105, "4105", "Qel-4105", TRUE, FALSE, TRUE, 3.0f, 1},
        {4105, 9999, 4105, "4105", "Qel-4105", TRUE, FALSE, TRUE, 3.0f, 1},
    };
    ExpectVariants(cases);
    // A TAG the user gave stays.
    auto m = Isolator(4101);
    m->SetTagNo("FV-101");
    m->SetTyp(4201);
    EXPECT_EQ(m->GetTagNo(), "FV-101");
    EXPECT_EQ(m->GetKindText(), "Ausgangstrenner");
    // Both classes share that kind text: their default data go under their class names.
    EXPECT_EQ(m->GetDefaultDataSection(), "CModulOutputIsolatorA");
    EXPECT_EQ(Isolator(4105)->GetDefaultDataSection(), "CModulOutputIsolatorB");
}

// New channels have HART on; of the factory's variants only those whose row switches it off
// (4101, 4103, 4201, 4203 and 4204; 4104 keeps it) have it off.
TEST_F(OutputIsolatorTest, NewModulesHaveHartOnUnlessTheirVariantSwitchesItOff) {
    const std::pair<int, int> cases[] = {
        {4101, 0}, {4001, 0}, {4102, 1}, {4002, 1}, {4103, 0}, {4003, 0}, {4201, 0}, {4202, 1},
        {4203, 0}, {4302, 1}, {4104, 1}, {4004, 1}, {4105, 1}, {4005, 1}, {4204, 0}, {4205, 1},
        {4304, 1}, {4305, 1},
    };
    ExpectNewModulesHartOn(cases);
}

TEST_F(OutputIsolatorTest, ConstructionTerminalsAndSections) {
    auto a = Isolator(4101);
    EXPECT_STREQ(a->GetRuntimeClass()->m_lpszClassName, "CModulOutputIsolatorA");
    EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(CModulOutputIsolatorBase)));
    EXPECT_EQ(a->GetSectionCount(), 3);
    EXPECT_EQ(a->GetWidth(), 1);
    // Six positions, every text array as long, the four that carry no texts hidden.
    EXPECT_EQ(a->GetTerminalCount(), 6);
    for (CStringArray* texts : {&a->GetTerminalTexts(), &a->GetCableFrom(), &a->GetCableName(),
                                &a->GetCableDescription(), &a->GetWireNo()})
        EXPECT_EQ(texts->GetSize(), 6);
    EXPECT_EQ(std::vector<int>(a->GetTerminalNumbers(), a->GetTerminalNumbers() + 6),
              (std::vector<int>{2, 5, 1, 3, 4, 6}));
    EXPECT_EQ(a->GetHiddenTerminalMask(), 0x3C);
    EXPECT_EQ(a->GetTerminalTexts()[1], "5");
    EXPECT_EQ(a->GetCableFrom()[1], " ");
    EXPECT_EQ(a->GetCableFrom()[2], "");
    EXPECT_EQ(a->GetOutputChannel(0)->GetLfdOn(), 1);
    EXPECT_FLOAT_EQ(a->GetOutputChannel(0)->GetMinCurrent(), 1.0f);

    auto b = Isolator(4105);
    EXPECT_EQ(b->GetSectionCount(), 9);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetTerminalCount(), 8);
    EXPECT_EQ(b->GetHiddenTerminalMask(), 0);
    EXPECT_TRUE(b->IsMultiChannelAnalog());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b->GetOutputChannel(i)->GetLfdOn(), 0);
        EXPECT_EQ(b->GetOutputChannel(i)->GetFMode(), 0);
        EXPECT_FLOAT_EQ(b->GetOutputChannel(i)->GetMinCurrent(), 0.0f);
        EXPECT_TRUE(b->GetOutputChannel(i)->IsOutput());
    }
}

// The identifier and both lengths are those of the type row, which the station's configuration
// writes as well.
TEST_F(OutputIsolatorTest, IdentifierAndLengthsFollowTheTypeRow) {
    struct Case {
        int code;
        const char* text;
        int value;
        BOOL input;
        BOOL output;
        IoLength io;
        const char* stationBytes;
    };
    const Case cases[] = {
        {4201, "0x60", 0x60, FALSE, TRUE, {0, 2}, "60"},
        {4104, "0xC0 0x43 0x40", 0xC0, TRUE, TRUE, {2, 8}, "C0 43 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Station station = StationWith(c.code);
        CModulOutputIsolatorBase* m = station.module;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetCfgIdentifier(), c.text);
        int value = 0;
        EXPECT_EQ(m->GetCfgIdentifierValue(&value), c.value);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(m->HasInputData(), c.input);
        EXPECT_EQ(m->HasOutputData(), c.output);
        EXPECT_EQ(m->GetIoLength(), c.io);
        EXPECT_EQ(station.ConfigurationBytes(), c.stationBytes);
        EXPECT_EQ(station.ConfigurationLengths(), c.io);
        ExpectNoCyclicDataUnderTheMark(*m);
    }
}

TEST_F(OutputIsolatorTest, TypeTextsFollowTheModulesOwnFirmware) {
    struct Case {
        int code;
        int fwMajor;
        const char* text;
    };
    const Case cases[] = {
        {4203, 6, "4X01/3 Analog Output"}, {4203, 5, "4XXX Analog Output"},
        {4202, 6, "4X02 Analog Output HART"}, {4101, 4, "4XXX Analog Output"},
        {4305, 4, "4X05 Analog Output 4Ch HART"}, {4104, 6, "4X04 Analog Output 4Ch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " fw " + std::to_string(c.fwMajor));
        auto m = Isolator(c.code < 4104 || c.code == 4202 || c.code == 4203 ? 4101 : 4105);
        m->SetTyp(WORD(c.code));
        m->SetFwMajor(c.fwMajor);
        EXPECT_EQ(m->GetModuleTypeText(), c.text);
    }
}

TEST_F(OutputIsolatorTest, StatusWordsCarryTwoChannelsAndOnlyTheFirstSetsTheState) {
    auto b = Isolator(4105);
    b->SetModulStatus(0xC0A5, 0);
    EXPECT_EQ(b->GetOutputChannel(0)->GetStatus(), 5);
    EXPECT_EQ(b->GetOutputChannel(1)->GetStatus(), 0xA);
    EXPECT_EQ(b->GetOutputChannel(2)->GetStatus(), 0);
    EXPECT_EQ(b->GetState(), 6);
    // The second word holds channels 3 and 4; its high bits are no module state.
    b->SetModulStatus(0x0000, 0);
    EXPECT_EQ(b->GetState(), -1);
    b->SetModulStatus(0xC0A5, 1);
    EXPECT_EQ(b->GetOutputChannel(2)->GetStatus(), 5);
    EXPECT_EQ(b->GetOutputChannel(3)->GetStatus(), 0xA);
    EXPECT_EQ(b->GetOutputChannel(0)->GetStatus(), 0);
    EXPECT_EQ(b->GetState(), -1);
    EXPECT_EQ(b->GetStatusWord2(), 0xA5);

    auto a = Isolator(4101);
    a->SetModulStatus(0xC0A5, 0);
    EXPECT_EQ(a->GetOutputChannel(0)->GetStatus(), 5);
    EXPECT_EQ(a->GetState(), 6);
    EXPECT_EQ(a->GetStatusWord2(), 0);
}

TEST_F(OutputIsolatorTest, CopiesAssignmentsAndModbus) {
    // Holding registers: "Map Offset Out" − 65, kind 2. A copy keeps line-fault detection too.
    ExpectCopiesAssignmentsAndModbus(4105, 4104, "Qel-4104", isolatortest::Fill, isolatortest::Settings, 2,
                                     [](CModul& m, int offset) { m.SetMapOffsetOut(offset); });
}

// ---- data sections ---------------------------------------------------------------------------------

TEST_F(OutputIsolatorTest, GoldenSections) {
    app.SetRunswapEnabled(FALSE);
    auto a = Isolator(4101, 5);
    a->SetTyp(4201);
    a->SetTagNo("FV-4711");
    a->SetMapOffsetOut(12);
    // The output offset at byte 60; the minimum current 1.0 mA as -1875.
    ExpectNewOneChannelSections(*a, "FV-4711", 0x42, 60, {0xF8, 0xAD});

    auto b = Isolator(4105, 8);
    const std::vector<uint8_t> b0 = Encoded(*b, 0);
    EXPECT_EQ(Bytes(b0, 34, 38), "41 05 04 09");
    EXPECT_EQ(Bytes(b0, 50, 52), "00 02");

    // Values: -12.5 % as -1250, a 40-character TAG sent as its first 32, 3.6 mA as -250, an
    // inactive channel, HART off with the internal scan off.
    CCurrentOutputChannel& c = *b->GetOutputChannel(3);
    c.SetTagNo("0123456789012345678901234567890123456789");
    c.SetSimulationValue(-12.5);
    c.SetFailSafeValue(2.29);
    c.SetMinCurrent(3.6f);
    c.SetActive(0);
    c.SetLfdOn(1);
    c.GetHartParam()->SetHartOn(0);
    c.GetHartParam()->SetInternalScan(0);
    const std::vector<uint8_t> s7 = Encoded(*b, 7);
    EXPECT_EQ(Bytes(s7, 0, 2), "08 07");
    EXPECT_EQ(std::string(s7.begin() + 2, s7.begin() + 34), "01234567890123456789012345678901");
    EXPECT_EQ(Bytes(s7, 36, 38), "FB 1E");
    EXPECT_EQ(Bytes(s7, 40, 42), "00 E5");
    const std::vector<uint8_t> s8 = Encoded(*b, 8);
    EXPECT_EQ(Bytes(s8, 4, 6), "80 01");
    EXPECT_EQ(Bytes(s8, 19, 24), "02 0F 03 FF 06");

    // Into a fresh module and out again: the same bytes (the active bit counts: file version 6.8).
    isolatortest::Fill(*b);
    b->SetUnitFileVersion(6.8);
    auto back = Isolator(4105, 8);
    back->SetUnitFileVersion(6.8);
    ExpectSectionsComeBack(*b, *back);
    EXPECT_EQ(isolatortest::Settings(*back), isolatortest::Settings(*b));
    EXPECT_FLOAT_EQ(back->GetOutputChannel(0)->GetMinCurrent(), 3.6f);
}

TEST_F(OutputIsolatorTest, UploadedParameterSections) {
    // 3.6 mA comes back as 3.6; 1.0 mA as 1.0.
    for (const float mA : {3.6f, 1.0f, 20.0f, 0.0f}) {
        auto from = Isolator(4102, 4);
        from->GetOutputChannel(0)->SetMinCurrent(mA);
        auto to = Isolator(4102, 4);
        ASSERT_EQ(Decode(*to, 2, Encoded(*from, 2)), S_OK);
        EXPECT_FLOAT_EQ(to->GetOutputChannel(0)->GetMinCurrent(), mA);
    }

    const analoghart::UploadCase cases[] = {
        // The active bit counts for a four-channel module from comm unit file version 6.5 on.
        {"B, 6.5, inactive", 4105, 6.5, 8, {{4, {0x80}}}, 0, 0, 0, 1},
        {"B, 6.4, inactive", 4105, 6.4, 8, {{4, {0x80}}}, 1, 0, 0, 1},
        {"A, 6.8, inactive", 4102, 6.8, 2, {{4, {0x80}}}, 1, 0, 0, 1},
        // Line-fault detection is bit 0 of byte 5, not the whole byte.
        {"LFD byte FE", 4102, 6.8, 2, {{5, {0xFE}}}, 1, 0, 0, 1},
        {"LFD byte 01", 4102, 6.8, 2, {{5, {0x01}}}, 1, 1, 0, 1},
        // HART on stays off only where the stored type code ends in 1; bit 1 switches the
        // internal scan off.
        {"HART on, 4101", 4101, 6.8, 2, {{19, {0x01}}}, 1, 0, 0, 1},
        {"HART on, 4201", 4201, 6.8, 2, {{19, {0x01}}}, 1, 0, 0, 1},
        {"HART on, 4103", 4103, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on, 4203", 4203, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on, 4102", 4102, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on and scan off, 4105", 4105, 6.8, 2, {{19, {0x03}}}, 1, 0, 1, 0},
        {"HART on, 4204", 4204, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART off, 4102", 4102, 6.8, 2, {{19, {0x00}}}, 1, 0, 0, 1},
    };
    ExpectUploadedParameters(cases, 4101, 4105);
}

TEST_F(OutputIsolatorTest, BadSectionsChangeNothing) {
    auto m = Isolator(4105, 4);
    isolatortest::Fill(*m);
    ExpectBadSectionsChangeNothing(*m, isolatortest::Settings);
}

// ---- the frame's store -----------------------------------------------------------------------------

TEST_F(OutputIsolatorTest, SharedItemsProcessItemsAndGroups) {
    auto b = Isolator(4105, 4);
    b->GetHartParam(1)->SetHartOn(0);
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M04"), "C0 43 40");
    EXPECT_EQ(ValueText("M04ModuleType"), "VT_BSTR \"4X05 Analog Output 4Ch HART\"");
    // From the shared write the output words count from the module's own first byte.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        const auto ao = Store().Record(Id(), "M04_AO_" + n);
        ASSERT_TRUE(ao) << i;
        EXPECT_EQ(ao->m_index, 16 * i);
        EXPECT_EQ(Members("M04_AO_" + n + "_GR"),
                  (std::vector<std::string>{"M04_AO_" + n, "M04Ch_" + n + "_NUM", "M04Ch_" + n + "_CAT_ID"}));
        EXPECT_EQ(ValueText("M04Ch_" + n + "_NUM"), "VT_I2 " + n);
        // Category HART (3) only where HART is on.
        EXPECT_EQ(ValueText("M04Ch_" + n + "_CAT_ID"), i == 1 ? "VT_I2 0" : "VT_I2 3");
    }
    EXPECT_EQ(Members("M04Module_GR"),
              (std::vector<std::string>{"M04ModuleID", "M04CfgData", "M04ModuleType", "M04Slot", "M04ModuleRef",
                                        "M04_AO_0_GR", "M04_AO_1_GR", "M04_AO_2_GR", "M04_AO_3_GR"}));

    // In the station's run the module's outputs begin at output byte 6: bits 48, 64, 80, 96.
    Store().ClearJournal();
    IFbInstanceDataPtr store(&Store());
    IoLength offsets{3, 6};
    ASSERT_EQ(b->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
    std::vector<std::string> written;
    for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
        const auto& r = *call.record;
        written.push_back(r.m_name + " " + std::to_string(r.m_index) + " " + std::to_string(r.m_dataType) + " " +
                          std::to_string(r.m_size) + " " + std::to_string(r.m_objectType) + " " +
                          std::to_string(int(r.m_mandatory != 0)) + " " + qz::testing::VariantText(r.m_value));
    }
    ASSERT_EQ(written.size(), 12u);
    for (const char* item : {"M04_AO_0 48 4 12 44 1 VT_UI2 0", "M04_AO_1 64 4 12 44 1 VT_UI2 0",
                             "M04_AO_2 80 4 12 44 1 VT_UI2 0", "M04_AO_3 96 4 12 44 1 VT_UI2 0",
                             "M04Ch_3_NUM 0 23 16 46 1 VT_I2 3", "M04Ch_0_CAT_ID 0 23 16 51 0 VT_I2 3",
                             "M04Ch_1_CAT_ID 0 23 16 51 0 VT_I2 0"})
        EXPECT_NE(std::find(written.begin(), written.end(), item), written.end()) << item;
    EXPECT_EQ(offsets, (IoLength{5, 14}));

    // The one-channel module: 0x60, one output word.
    auto a = Isolator(4101, 5);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(CfgDataOf("M05"), "60");
    EXPECT_EQ(ValueText("M05Ch_0_CAT_ID"), "VT_I2 0");
    EXPECT_EQ(Members("M05Module_GR").size(), 6u);
    ExpectMarkedAndStandAloneWriteNothing(*a, *b);
}

TEST_F(OutputIsolatorTest, ValueListsAndTheUploadFlag) {
    const analoghart::ValueListCase cases[] = {
        // A: its 20 values (the active flag and the internal scan among them), the cable texts of
        // terminals 2 and 5 unless the station was just uploaded.
        {4101, 0, 28u, "M03A-Mode Ch1", "M03C:5 Cable Name"},
        {4101, 1, 20u, "M03A-Mode Ch1", "M03TagNo. K1"},
        // B: a list of 20 per channel, then the cable texts as a list of their own.
        {4105, 0, 32u, "M03C:1 Cable from", "M03C:8 Cable Name"},
        {4105, 1, 20u, "M03A-Mode Ch4", "M03TagNo. K4"},
    };
    ExpectValueLists(cases);
    // The full write after an upload has the values but leaves the cable texts to the store; the
    // plain full write has them.
    auto a = Isolator(4101, 5);
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 1), S_OK);
    for (const char* name : {"M05Lower Scale Limit", "M05PT1-Filter", "M05HART Praeamble", "M05min current",
                             "M05Active Ch1", "M05HART Internal Scan Ch1"})
        EXPECT_TRUE(Store().Has(Id(), name)) << name;
    EXPECT_EQ(ValueText("M05min current"), "VT_R4 1");
    EXPECT_FALSE(Store().Has(Id(), "M05C:2 Cable from"));
    ASSERT_EQ(a->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    for (const char* name : {"M05C:2 Cable from", "M05C:5 Wire-No."}) EXPECT_TRUE(Store().Has(Id(), name)) << name;
    EXPECT_FALSE(Store().Has(Id(), "M05C:1 Cable from"));

    // A refused list: every value one by one, the minimum current private as every value.
    ExpectRefusedListWritesEveryValue(4105, isolatortest::Fill, 80u, 32u,
                                      {{"M06Upper Scale Limit Ch 3", "VT_I4 50002"},
                                       {"M06Simulation Status Ch2", "VT_I2 321"},
                                       {"M06Active Ch1", "VT_I2 0"}});
    EXPECT_TRUE(Store().Record(Id(), "M06min current Ch4")->m_private);
}

TEST_F(OutputIsolatorTest, ReadBackKeepsEverySetting) {
    // Channel 1 inactive with the internal scan off: A's active flag and internal scan go through
    // the store as well.
    ExpectReadBackKeepsEverySetting({4102, 4105}, isolatortest::Fill, isolatortest::Settings, [](CModulOutputIsolatorBase&) {});
}

// The read converts: a status word gives its low byte as the status and bit 8 as the flag, an
// active flag is on for any positive value, and a single read takes a 32-bit value's low 16 bits
// where 16 bits are expected (the list read passes that value over).
TEST_F(OutputIsolatorTest, ReadConvertsStatusWordsActiveFlagsAndWideSingleValues) {
    struct Case {
        const char* name;
        _variant_t value;
        bool lists;
        const char* expected;  // status/with status, active, A-Mode of channel 1
    };
    const Case cases[] = {
        {"M03Simulation Status Ch1", _variant_t(SHORT(0x305)), true, "5/1 1 0"},
        {"M03Simulation Status Ch1", _variant_t(SHORT(0x201)), false, "1/0 1 0"},
        {"M03Active Ch1", _variant_t(SHORT(5)), true, "2/1 1 0"},
        {"M03Active Ch1", _variant_t(SHORT(-1)), false, "2/1 0 0"},
        {"M03A-Mode Ch1", _variant_t(LONG(0x10001)), false, "2/1 1 1"},
        {"M03A-Mode Ch1", _variant_t(LONG(0x10001)), true, "2/1 1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.lists ? " list read" : " single reads"));
        auto m = Isolator(4105, 3);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Put(c.name, c.value);
        if (!c.lists) Store().FailLists();
        auto back = Isolator(4105, 3);
        back->GetOutputChannel(0)->SetActive(1);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        const CCurrentOutputChannel& ch = *back->GetOutputChannel(0);
        EXPECT_EQ(std::to_string(ch.GetSimulationStatus()) + "/" + std::to_string(ch.GetSimulationWithStatus()) + " " +
                      std::to_string(ch.IsActive()) + " " + std::to_string(ch.GetAMode()),
                  c.expected);
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
        Store().ClearAnswers();
    }
}

TEST_F(OutputIsolatorTest, ReadTakesValuesOfTheirTypeAndRangeOnly) {
    const std::pair<const char*, _variant_t> cases[] = {
        {"M03A-Mode Ch1", _variant_t(LONG(1))},         // VT_I4 where VT_I2 is expected
        {"M03A-Mode Ch1", _variant_t(SHORT(7))},        // no mode
        {"M03HART Praeamble", _variant_t(SHORT(300))},  // beyond a byte
        {"M03min current", _variant_t(float(60.0f))},   // beyond the section's word
    };
    ExpectReadTakesValuesOfTheirTypeAndRangeOnly(4102, 4104, cases, isolatortest::Settings);
}

TEST_F(OutputIsolatorTest, StrictSingleReadsPassOverTheOptionalItems) {
    auto m = Isolator(4102, 3);
    m->GetOutputChannel(0)->SetFilter(77);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().FailLists();
    // Stores of older modules lack the TAG, HART on, the active flag and the internal scan.
    for (UINT id : {63595u, 63653u, 63640u, 63654u}) ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), id, 1, 1), S_OK);
    auto back = Isolator(4102, 3);
    back->GetOutputChannel(0)->SetTagNo("KEPT");
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    EXPECT_EQ(back->GetOutputChannel(0)->GetTagNo(), "KEPT");
    EXPECT_EQ(back->GetOutputChannel(0)->GetFilter(), 77);
    // A required value missing ends a strict read with the store's answer.
    ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63228, 1), S_OK);  // "PT1-Filter"
    auto strict = Isolator(4102, 3);
    EXPECT_TRUE(FAILED(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1)));
    EXPECT_EQ(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
}

TEST_F(OutputIsolatorTest, RunswapMarkKeepsTheValues) {
    // The one-channel module keeps its cable texts with its values; the four-channel module's go.
    ExpectRunswapMarkKeepsTheValues(
        {4101, 4105}, [](CModulOutputIsolatorBase&) {}, {"M03A-Mode Ch1", "M03TagNo. K1", "M03HART On Ch1"},
        {"M03_AO_0", "M03Ch_0_NUM", "M03Ch_0_CAT_ID"}, {"M03_AO_0_GR"}, [](int code) { return code == 4105; });
}

// A store of a one-channel module without "HART Internal Scan Ch1" and "Active Ch1" (as a
// writer keeps it that stores neither value): strict reads, as a list and one by one, take every
// value it holds and leave those two as the module has them.
TEST_F(OutputIsolatorTest, AOneChannelStoreWithoutScanAndActiveReads) {
    for (bool lists : {true, false}) {
        SCOPED_TRACE(lists ? "list read" : "single reads");
        Store().ClearAnswers();
        auto m = Isolator(4102, 3);
        isolatortest::Fill(*m);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63654, 1, 1), S_OK);  // "HART Internal Scan Ch1"
        ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63640, 1, 1), S_OK);  // "Active Ch1"
        ASSERT_FALSE(Store().Has(Id(), "M03HART Internal Scan Ch1"));
        ASSERT_FALSE(Store().Has(Id(), "M03Active Ch1"));
        if (!lists) Store().FailLists();
        auto back = Isolator(4102, 3);
        back->GetOutputChannel(0)->SetActive(m->GetOutputChannel(0)->IsActive());
        back->GetOutputChannel(0)->GetHartParam()->SetInternalScan(m->GetOutputChannel(0)->GetHartParam()->GetInternalScan());
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_EQ(isolatortest::Settings(*back), isolatortest::Settings(*m));
    }
}

}  // namespace
