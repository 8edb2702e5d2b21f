// The family framework on the test kind: sections of 2n + 1 with fields of 1, 2 and 4 bytes,
// signed and scaled, module accessors, the kind's step after decoding, and refusals.

#include "modules/tests/FamilyTestKind.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using familytest::CModulFamilyTestKind;
using qz::testing::HexBytes;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

// Encodes a two-channel test module into its sections, decodes them into a second module and
// compares bytes or settings. Section 0 holds the module's own fields; channel i, counted from 0,
// has its general fields in section 2i + 1 and its parameters in section 2i + 2, so two channels
// give five sections. Fields of several bytes are stored high byte first. The store tests further
// down derive from this fixture and check values and call orders on the way to the store and back.
class FamilyKindTest : public storetest::StoreFixture {
protected:
    // The slot is byte 0 of a section, so a module that decodes must sit in the slot of the one
    // that encoded.
    std::unique_ptr<CModulFamilyTestKind> Build(int slot = 4) {
        auto m = std::make_unique<CModulFamilyTestKind>();
        m->SetSlot(slot);
        return m;
    }

    // Distinct settings in every field the sections carry.
    static void Fill(CModulFamilyTestKind& m) {
        m.SetTagNo("FAMILY");
        m.SetMode(1);
        m.SetTrim(-12);
        m.SetFrequency(12.345);
        m.SetCountLimit(-1);
        // The channels get different values so that swapped channels or swapped fields show:
        // channel 0 has AMode 1 and FMode 2, channel 1 the reverse.
        for (int i = 0; i < 2; ++i) {
            CAnalogChannel& c = m.Channel(i);
            c.SetTagNo(i == 0 ? "CH-A" : "CH-B");
            c.SetAMode(i + 1);
            c.SetFMode(2 - i);
            c.SetSimulationValue(i == 0 ? -12.5 : 99.99);
            // In doubles -0.29 * 100 is slightly above -29, so coming back as -0.29 needs rounding
            // to hundredths, not truncation.
            c.SetFailSafeValue(i == 0 ? -0.29 : 2.29);
            c.SetFilter(17 + i);
            // On the alarm's scale, raw = (mA - 4) * 1000, these are 500 and 15875: whole numbers,
            // so the round trip loses nothing.
            m.SetAlarm(i, i == 0 ? 4.5 : 19.875);
        }
    }

    // Prints what Fill sets, so one comparison covers it all and a mismatch shows both modules.
    // The six decimals of std::to_string hide the noise of unscaling but not an error of a
    // hundredth or a thousandth.
    static std::string Settings(CModulFamilyTestKind& m) {
        std::string out = m.GetTagNo().Str() + " mode" + std::to_string(m.GetMode()) + " trim" +
                          std::to_string(m.GetTrim()) + " f" + std::to_string(m.GetFrequency()) + " max" +
                          std::to_string(m.GetCountLimit());
        for (int i = 0; i < 2; ++i) {
            const CAnalogChannel& c = m.Channel(i);
            out += " [" + c.GetTagNo().Str() + " a" + std::to_string(c.GetAMode()) + " f" +
                   std::to_string(c.GetFMode()) + " sv" + std::to_string(c.GetSimulationValue()) + " fv" +
                   std::to_string(c.GetFailSafeValue()) + " filter" + std::to_string(c.GetFilter()) + " alarm" +
                   std::to_string(m.GetAlarm(i)) + "]";
        }
        return out;
    }
};

TEST_F(FamilyKindTest, GoldenSections) {
    auto m = Build(4);
    m->SetTagNo("T");
    m->SetRunswapStatus(0);
    m->SetMode(1);
    m->SetTrim(200);          // saturates in its signed byte
    m->SetCountLimit(-1);       // four bytes of two's complement
    // 10000 * 1000 is 10,000,000 or 0x00989680, expected at bytes 52-55 of section 0.
    m->SetFrequency(10000);   // thousandths of a hertz
    m->Channel(0).SetSimulationValue(-12.5);
    m->Channel(0).SetFailSafeValue(400);  // 40000 hundredths saturate at 0x7FFF
    m->Channel(0).SetFilter(9);
    m->SetAlarm(0, 20);

    EXPECT_EQ(m->GetSectionCount(), 5);
    // Bytes 36-37: two channels, five sections.
    EXPECT_EQ(HexBytes(Encoded(*m, 0)),
              HexBytes(SectionBytes({{0, {4, 0, 'T'}},
                                     {34, {0x99, 0x01, 2, 5}},
                                     {40, {1, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
                                     {50, {0, 1, 0x00, 0x98, 0x96, 0x80}}})));
    // -12.5 is -1250 hundredths, 0xFB1E in two's complement, at bytes 36-37. The saturated
    // fail-safe value follows at 38-39 and the filter at byte 40.
    EXPECT_EQ(HexBytes(Encoded(*m, 1)),
              HexBytes(SectionBytes({{0, {4, 1}}, {34, {0, 0, 0xFB, 0x1E, 0x7F, 0xFF, 9}}})));
    // The parameter section has no TAG; 20 mA is 16000 on the affine scale.
    EXPECT_EQ(HexBytes(Encoded(*m, 2)), HexBytes(SectionBytes({{0, {4, 2}}, {34, {0x3E, 0x80}}})));
    EXPECT_EQ(HexBytes(Encoded(*m, 4)), HexBytes(SectionBytes({{0, {4, 4}}, {34, {0x00, 0x00}}})));
    m->SetTrim(-300);
    m->Channel(1).SetSimulationValue(-400);
    // The hex text takes three characters a byte, two digits and a space, so byte 41, the trim,
    // starts at 3 * 41. -300 saturates at -128, which is 0x80.
    EXPECT_EQ(HexBytes(Encoded(*m, 0)).substr(3 * 41, 2), "80");
    // -400 is -40000 hundredths, below what 16 bits hold, so channel 1's general section carries
    // -32768.
    EXPECT_EQ(HexBytes(Encoded(*m, 3)).substr(3 * 36, 5), "80 00");
    // Beyond the sections: 64 zero bytes.
    EXPECT_EQ(HexBytes(Encoded(*m, 5)), HexBytes(std::vector<uint8_t>(64, 0)));
}

TEST_F(FamilyKindTest, SectionsRoundTripWithNegativeAndScaledValues) {
    auto source = Build(6);
    Fill(*source);
    auto target = Build(6);
    for (int i = 0; i < source->GetSectionCount(); ++i) EXPECT_EQ(Decode(*target, i, Encoded(*source, i)), S_OK) << i;
    EXPECT_EQ(Settings(*target), Settings(*source));
    // The kind's step after section 0: the channels follow the mode.
    EXPECT_EQ(target->Channel(0).GetMeasurementMethode(), 1);
    // Fill leaves the measurement method alone and Settings does not print it, so only this check
    // and the one before it see the step.
    EXPECT_EQ(target->Channel(1).GetMeasurementMethode(), 1);
    // The same over the service bus path.
    auto serial = Build(6);
    // TakeUploadedSection gets a pointer and a length, so the bytes are kept in a named vector
    // that outlives the call.
    for (int i = 0; i < source->GetSectionCount(); ++i) {
        const auto bytes = Encoded(*source, i);
        EXPECT_EQ(serial->TakeUploadedSection(i, bytes.data(), int(bytes.size())), S_OK) << i;
    }
    EXPECT_EQ(Settings(*serial), Settings(*source));
}

// Each case goes through both Decode and TakeUploadedSection on the same target. The source is
// filled and the target is not, so a field taken over before the refusal would show in Settings.
TEST_F(FamilyKindTest, ShortOrForeignSectionsAreRefusedWithNothingChanged) {
    auto source = Build(6);
    Fill(*source);
    auto target = Build(6);
    const std::string before = Settings(*target);
    struct Case {
        const char* what;
        int section;
        std::vector<uint8_t> bytes;
    };
    auto section0 = Encoded(*source, 0);
    auto general = Encoded(*source, 1);
    auto otherSlot = general;
    // Byte 0 is the slot. The target sits in slot 6, so the 7 here and the 9 in section 0 below do
    // not match it.
    otherSlot[0] = 7;
    auto otherIndex = general;
    // Byte 1 is the section's index: these are section 1's bytes relabelled as 3 but still handed
    // in as section 1.
    otherIndex[1] = 3;
    auto otherSlot0 = section0;
    otherSlot0[0] = 9;
    // The 63 bytes lack just the last one of section 0; the 40 bytes end right before byte 40, the
    // channel's filter.
    const Case cases[] = {
        {"short section 0", 0, std::vector<uint8_t>(section0.begin(), section0.begin() + 63)},
        {"short channel section", 1, std::vector<uint8_t>(general.begin(), general.begin() + 40)},
        {"section 0 of another slot", 0, otherSlot0},
        {"channel section of another slot", 1, otherSlot},
        {"another section's bytes", 1, otherIndex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(*target, c.section, c.bytes), E_INVALIDARG) << c.what;
        EXPECT_EQ(target->TakeUploadedSection(c.section, c.bytes.data(), int(c.bytes.size())), E_INVALIDARG) << c.what;
        EXPECT_EQ(Settings(*target), before) << c.what;
    }
}

// A value out of range does not refuse the section, and both decodes answer S_OK. What happens
// depends on the field: the mode, a choice, keeps its old value, while the alarm, a scaled real,
// moves to its nearest limit.
TEST_F(FamilyKindTest, ValuesOutsideTheirRangeKeepTheMemberOrClamp) {
    auto m = Build(4);
    Fill(*m);
    auto section0 = Encoded(*m, 0);
    section0[40] = 7;  // no mode 7: the mode stays
    ASSERT_EQ(Decode(*m, 0, section0), S_OK);
    EXPECT_EQ(m->GetMode(), 1);
    // The kept mode is reported in the trace. The lines are joined because the message may stand
    // in any of them.
    std::string trace;
    for (const std::string& line : TraceAt(5)) trace += line;
    EXPECT_NE(trace.find("Slot = 4, mode = 7 outside 0..1, kept 1"), std::string::npos) << trace;
    auto parameters = Encoded(*m, 2);
    parameters[34] = 0xFF;  // 65535 raw: 69.5 mA, clamped to 20
    parameters[35] = 0xFF;
    ASSERT_EQ(Decode(*m, 2, parameters), S_OK);
    EXPECT_DOUBLE_EQ(m->GetAlarm(0), 20.0);
}

}  // namespace

// ---- store: module parameters beside the channels', status words, the kind's orders -------------

namespace {

// Slot 4 gives the prefix "M04" of the parameter names. The store's journal gathers calls until it
// is cleared, so a test clears it right before the call whose order it checks.
class FamilyKindStoreTest : public FamilyKindTest {
protected:
    std::unique_ptr<CModulFamilyTestKind> Filled() {
        auto m = Build(4);
        m->SetMode(1);
        // 123456 does not fit in 16 bits, so a limit stored as a short would not come back.
        m->SetCountLimit(123456);
        for (int i = 0; i < 2; ++i) {
            CAnalogChannel& c = m->Channel(i);
            c.SetTagNo(i == 0 ? "TA" : "TB");
            // Channel 0 gets status 2 with flag 1 and channel 1 status 1 with flag 0, so swapped
            // channels or a lost flag change the stored words.
            c.SetFailSafeStatus(2 - i);
            c.SetFailSafeWithStatus(1 - i);
            c.SetFilter(7 + i);
        }
        return m;
    }
    // Prints what Filled sets. Fields that these tests do not fill are left out.
    static std::string StoreSettings(CModulFamilyTestKind& m) {
        std::string out = "mode" + std::to_string(m.GetMode()) + " limit" + std::to_string(m.GetCountLimit());
        for (int i = 0; i < 2; ++i) {
            const CAnalogChannel& c = m.Channel(i);
            out += " [" + c.GetTagNo().Str() + " fs" + std::to_string(c.GetFailSafeStatus()) + "/" +
                   std::to_string(c.GetFailSafeWithStatus()) + " filter" + std::to_string(c.GetFilter()) + "]";
        }
        return out;
    }
    // The names of the kind's own parameters that the calls of a method name, in call order.
    std::vector<std::string> KindNames(const std::string& method) {
        std::vector<std::string> names;
        // The calls also name parameters of the common part, which are dropped here so that the
        // tests compare the kind's order alone. rfind(prefix, 0) == 0 tests the start of the name,
        // so "TagNo. K" takes both K1 and K2.
        for (const auto& call : Store().Calls().Of(method))
            for (const std::string& name : call.names)
                for (const char* own : {"Mode", "Count Limit", "TagNo. K", "Fail Safe Status", "Filter"})
                    if (name.rfind("M04" + std::string(own), 0) == 0) names.push_back(name);
        return names;
    }
};

TEST_F(FamilyKindStoreTest, ListWriteHoldsModuleAndChannelParametersInTheKindsOrder) {
    auto m = Filled();
    // This first write, with 0 as its fourth argument, puts the parameters into the store one by
    // one. With 1 the next write goes out as lists, and the cleared journal holds only its calls.
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const auto lists = Store().Calls().Of("WriteList");
    ASSERT_EQ(lists.size(), 2u);  // the common part, then the kind's
    // The module's parameters come first, then channel by channel the tag, the filter and the
    // status.
    EXPECT_EQ(lists[1].names,
              (std::vector<std::string>{"M04Mode", "M04Count Limit", "M04TagNo. K1", "M04Filter Ch1",
                                        "M04Fail Safe Status Ch1", "M04TagNo. K2", "M04Filter Ch2",
                                        "M04Fail Safe Status Ch2"}));
    // Types and values stand in step with the names: index 4 is the status word of channel 1 and
    // index 7 that of channel 2.
    EXPECT_EQ(lists[1].Types(), (std::vector<VARTYPE>{VT_I2, VT_I4, VT_BSTR, VT_I2, VT_I4, VT_BSTR, VT_I2, VT_I4}));
    // The status word: status | with status << 8.
    EXPECT_EQ(lists[1].values[4].lVal, 0x0102);
    EXPECT_EQ(lists[1].values[7].lVal, 0x0001);
    EXPECT_EQ(lists[1].values[1].lVal, 123456);
}

// One kind has several orders. Single writes go parameter by parameter across the channels, while
// lists go channel by channel, and the read list puts the count limit before the mode and the
// status before the filter. Each order is pinned separately, so a change to one shows here.
TEST_F(FamilyKindStoreTest, FullWriteAndReadsFollowTheKindsOrdersAndComeBack) {
    auto m = Filled();
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    // Single writes parameter by parameter, the module's once.
    EXPECT_EQ(KindNames("WriteParameterInfo"),
              (std::vector<std::string>{"M04Filter Ch1", "M04Filter Ch2", "M04Count Limit", "M04Fail Safe Status Ch1",
                                        "M04Fail Safe Status Ch2", "M04Mode", "M04TagNo. K1", "M04TagNo. K2"}));
    // The journal tells what was asked for; this reads what the store kept.
    EXPECT_EQ(Store().Value(Id(), "M04Fail Safe Status Ch1")->lVal, 0x0102);

    // A new module in the same slot, so its settings can match only through the store.
    auto back = Build(4);
    Store().ClearJournal();
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), S_OK);
    EXPECT_EQ(StoreSettings(*back), StoreSettings(*m));
    EXPECT_EQ(KindNames("ReadList"),
              (std::vector<std::string>{"M04Count Limit", "M04Mode", "M04TagNo. K1", "M04Fail Safe Status Ch1",
                                        "M04Filter Ch1", "M04TagNo. K2", "M04Fail Safe Status Ch2", "M04Filter Ch2"}));

    // A refused list: single reads in the same order take everything back too.
    Store().FailLists();
    // Again a new module: reading into the one above would pass even if the single reads brought
    // nothing back.
    auto single = Build(4);
    ASSERT_EQ(single->DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), S_OK);
    EXPECT_EQ(StoreSettings(*single), StoreSettings(*m));

    // The delete takes the module's parameters once and the channels'.
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // A sample with both module parameters and one channel of each channel parameter.
    for (const char* gone : {"M04Mode", "M04Count Limit", "M04Filter Ch2", "M04Fail Safe Status Ch1", "M04TagNo. K2"})
        EXPECT_FALSE(Store().Has(Id(), gone)) << gone;
}

}  // namespace
