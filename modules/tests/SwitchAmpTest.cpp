// The switch amplifiers: type variants, construction, copies, delays, data sections, status
// words, dialogs and the factory registration.

#include <cstring>

#include "model/ModulList.h"
#include "modules/family/ModulDialogs.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using qz::testing::HexBytes;
using switchamp::CBinaryModul;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

// Tests build modules with Build, the factory or plain constructors, change them through setters
// or byte sections, and compare the results with literal values. The variant table and
// ExpectVariant serve both the type code tests and the factory test, so editing a row changes what
// both demand. Application settings such as the mode and the Runswap switch act on modules from
// outside, so a test sets them before the step they should influence. Encoded and Decode carry
// 64-byte sections, where section 0 describes the module and section n describes channel n. The
// dialog test records its launcher calls in a static log.
class SwitchAmpTest : public switchamp::SwitchAmpFixture {};

// ---- variants --------------------------------------------------------------------------------

struct SwitchAmpCase {
    int code;
    const char* className;
    // What GetTyp returns, which is not always the code that was set: 1201 and 1301 are both
    // stored as 1101, and the number, TAG and IsZun keep them apart from it.
    WORD stored;
    const char* number;
    const char* description;
    // TAG of a module freshly built from this code; after a later type change the module may still
    // carry an older one.
    const char* tag;
    BOOL ex;
    BOOL zun;
    float p12;
    float p5;
};

// Row order matters: the test for codes outside the table picks the 11xx row of the 8-channel
// class by its index, 9. Each class needs its own 11xx row, because that is the variant its
// default TAG belongs to.
const SwitchAmpCase kSwitchAmpVariants[] = {
    {1001, "CModulSwitchAmp2", 1001, "1001", "Switch Amplifier, 2 Ch ", "Qel-1001", FALSE, FALSE, 0.181f, 0.143f},
    {1101, "CModulSwitchAmp2", 1101, "1101", "Switch Amplifier, Ex, 2 Ch ", "Qel-1101", TRUE, FALSE, 0.181f, 0.143f},
    {1201, "CModulSwitchAmp2", 1101, "1201", "Switch Amplifier, Ex(i), Field, 2 Ch", "Zun-1201", TRUE, TRUE, 0.181f, 0.143f},
    {1301, "CModulSwitchAmp2", 1101, "1301", "Switch Amplifier, Ex(e), Field, 2 Ch", "Zun-1301", TRUE, TRUE, 0.181f, 0.143f},
    {1002, "CModulSwitchAmp3", 1002, "1002", "Switch Amplifier, 3 Ch", "Qel-1002", FALSE, FALSE, 0.45f, 0.0f},
    {1102, "CModulSwitchAmp3", 1102, "1102", "Switch Amplifier, Ex, 3 Ch", "Qel-1102", TRUE, FALSE, 0.45f, 0.0f},
    {1202, "CModulSwitchAmp3", 1102, "1202", "Switch Amplifier, Ex(i), Field, 3 Ch", "Zun-1202", TRUE, TRUE, 0.45f, 0.0f},
    {1302, "CModulSwitchAmp3", 1102, "1302", "Switch Amplifier, Ex(e), Field, 3 Ch", "Zun-1302", TRUE, TRUE, 0.45f, 0.0f},
    {1008, "CModulSwitchAmp8", 1008, "1008", "Switch Amplifier, 8 Ch", "Qel-1008", FALSE, FALSE, 0.72f, 0.0f},
    {1108, "CModulSwitchAmp8", 1108, "1108", "Switch Amplifier, Ex, 8 Ch", "Qel-1108", TRUE, FALSE, 0.72f, 0.0f},
    {1208, "CModulSwitchAmp8", 1108, "1208", "Switch Amplifier, Ex(i), Field, 8 Ch", "Zun-1208", TRUE, TRUE, 0.72f, 0.0f},
    {1308, "CModulSwitchAmp8", 1108, "1308", "Switch Amplifier, Ex(e), Field, 8 Ch", "Zun-1308", TRUE, TRUE, 0.72f, 0.0f},
};

// The variant's settings; the TAG `tag` (the variant's own where none is given).
void ExpectVariant(CModul& m, const SwitchAmpCase& c, const char* tag = nullptr) {
    EXPECT_STREQ(m.GetRuntimeClass()->m_lpszClassName, c.className);
    // GetTyp gives the stored code while GetDevice gives the full number, so code 1302 must answer
    // 1102 here and "1302" on the next line.
    EXPECT_EQ(m.GetTyp(), c.stored);
    EXPECT_EQ(m.GetDevice(), c.number);
    EXPECT_EQ(m.GetDeviceDescription(), c.description);
    EXPECT_EQ(m.GetTagNo(), tag != nullptr ? tag : c.tag);
    EXPECT_EQ(m.IsEx(), c.ex);
    EXPECT_EQ(m.IsZun(), c.zun);
    EXPECT_FLOAT_EQ(m.GetPower12V(), c.p12);
    EXPECT_FLOAT_EQ(m.GetPower5V4(), c.p5);
}

// Every row is reached twice over: from a fresh build, and by SetTyp from each of the four
// variants of the same class, itself included. A flag that a variant set and the next one failed
// to reset would show in the second way only.
TEST_F(SwitchAmpTest, VariantRowsSetEveryFlagWhateverCameBefore) {
    for (const SwitchAmpCase& c : kSwitchAmpVariants) {
        // The checks sit in a shared helper, so a failure there would not tell which row was
        // running without this trace.
        SCOPED_TRACE(c.code);
        auto m = Build(c.code);
        ASSERT_TRUE(m);
        ExpectVariant(*m, c);
        // The model designation of the class stays the constructor's.
        EXPECT_EQ(m->GetModelName().Left(5), "Qel-1");
        // Any earlier variant of the class leads to the same result, but for the TAG: only the
        // class's default designation (11xx) follows the variant, one an earlier variant gave
        // stays (1002 then 1102 keeps "Qel-1002").
        for (const SwitchAmpCase& before : kSwitchAmpVariants) {
            // SetTyp moves between variants of one class and cannot change the C++ class, so rows
            // of other classes are skipped. The names are compared by content, since equal
            // literals need not share an address.
            if (std::strcmp(before.className, c.className) != 0) continue;
            auto other = Build(before.code);
            other->SetTyp(WORD(c.code));
            // Takes the hundreds digit of the code: 1102 % 1000 is 102, and 102 / 100 is 1, so the
            // TAG is the default one and follows. 1002 gives 0 and 1202 gives 2, so their TAGs
            // stay.
            const bool defaultTag = before.code % 1000 / 100 == 1;
            ExpectVariant(*other, c, defaultTag ? c.tag : before.tag);
        }
    }
}

TEST_F(SwitchAmpTest, CodesOutsideTheTableGiveTheDefaultVariantAndUserTagsStay) {
    CModulSwitchAmp8 m;
    m.SetTyp(4711);
    // Index 9 is the 1108 row, so an unknown code ends in the Ex variant with 8 channels instead
    // of leaving the type unset.
    ExpectVariant(m, kSwitchAmpVariants[9]);
    CModulSwitchAmp3 user;
    user.SetTagNo("PUMP-7");
    // The class's default variant 1102 comes last, so going back to it must not bring the default
    // TAG back over the user's text either.
    for (int code : {1002, 1202, 1302, 1102}) {
        user.SetTyp(WORD(code));
        EXPECT_EQ(user.GetTagNo(), "PUMP-7");
    }
}

TEST_F(SwitchAmpTest, ConstructionCountsAndTerminals) {
    struct Case {
        // The owning pointer makes Case movable but not copyable, which is why the cases stand in
        // a plain array and are walked by reference.
        std::unique_ptr<CBinaryModul> m;
        // Sections are one more than channels, because section 0 belongs to the module itself.
        int channels, sections, width;
        // Two entries per channel, in index order. The 3-channel module does not count straight
        // up: it goes 1, 4, 2, 5, 3, 6.
        std::vector<std::string> terminals;
        const char* kind;
    };
    Case cases[] = {
        {std::make_unique<CModulSwitchAmp2>(), 2, 3, 1, {"1", "2", "4", "5"}, "switch amplifier 2-channels"},
        {std::make_unique<CModulSwitchAmp3>(), 3, 4, 1, {"1", "4", "2", "5", "3", "6"}, "switch amplifier 3-channels"},
        {std::make_unique<CModulSwitchAmp8>(), 8, 9, 2, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}, "switch amplifier 8-channels"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.m->GetBinChannelCount(), c.channels);
        EXPECT_EQ(c.m->GetSectionCount(), c.sections);
        EXPECT_EQ(c.m->GetWidth(), c.width);
        EXPECT_EQ(c.m->GetTerminalCount(), int(c.terminals.size()));
        EXPECT_EQ(c.m->GetKindText(), c.kind);
        // Set before the terminal texts are initialised, to prove that the initialisation keeps a
        // cable name that is already there.
        c.m->GetCableName()[1] = "W-2";
        c.m->InitTerminalTexts();
        // The second call is deliberate: initialising again must not append entries or alter the
        // texts.
        c.m->InitTerminalTexts();
        for (size_t i = 0; i < c.terminals.size(); ++i) EXPECT_EQ(c.m->GetTerminalTexts()[INT_PTR(i)], c.terminals[i]);
        // The entry the test did not set holds a single space, not an empty string, so code that
        // looks for unnamed cables must expect it.
        EXPECT_EQ(c.m->GetCableName()[0], " ");
        EXPECT_EQ(c.m->GetCableName()[1], "W-2");
        // Channel indexes start at 0, so the channel count is the first invalid index, and it
        // gives null.
        EXPECT_EQ(c.m->GetChannel(c.channels), nullptr);
    }
}

// The two ways of copying differ. The copy constructor takes over the cable entries, while
// assignment leaves the target's TAG and cable entries alone and takes slot, firmware, remark and
// channel data.
TEST_F(SwitchAmpTest, CopyAndAssignment) {
    CModulSwitchAmp3 source;
    source.SetSlot(4);
    source.SetFwMajor(6);
    source.SetRemark("a");
    // Appends with no separator, so "a" and "b" become "ab".
    source.AddRemark("b");
    source.GetCableFrom()[5] = "X9";
    switchamp::FillChannels(source, false);
    CModulSwitchAmp3 copy(source);
    EXPECT_EQ(copy.GetRemark(), "ab");
    EXPECT_EQ(copy.GetCableFrom()[5], "X9");
    EXPECT_EQ(copy.GetSectionCount(), 4);
    EXPECT_EQ(switchamp::ChannelText(copy), switchamp::ChannelText(source));

    CModulSwitchAmp3 target;
    target.SetTagNo("OWN");
    // Has to be a separate statement: written as an initialiser in the declaration, it would run
    // the copy constructor and test the wrong path.
    target = source;
    EXPECT_EQ(target.GetSlot(), 4);
    EXPECT_EQ(target.GetFwMajor(), 6);
    EXPECT_EQ(target.GetRemark(), "ab");
    EXPECT_EQ(target.GetTagNo(), "OWN");
    EXPECT_EQ(target.GetCableFrom()[5], "");
    EXPECT_EQ(switchamp::ChannelText(target), switchamp::ChannelText(source));
}

TEST_F(SwitchAmpTest, DelaySetters) {
    struct Case {
        int value;
        int appMode;
        int stored;
    };
    // The range is 0 to 60000, and a value outside it ends at the upper limit on either side, so
    // -1 becomes 60000 and not 0. In application mode 2 the value 200 is stored as 1000 while 300
    // stays 300, so that rule is not a plain minimum of 1000.
    const Case cases[] = {{60000, 0, 60000}, {60001, 0, 60000}, {0, 0, 0}, {-1, 0, 60000}, {200, 0, 200}, {200, 2, 1000}, {300, 2, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Set before the delay setters run, because the stored value depends on the mode at that
        // moment.
        app.SetApplicationMode(c.appMode);
        CModulSwitchAmp3 m;
        // One ON and one OFF delay on different channels, so that both kinds of setter are held to
        // the same limits.
        m.SetDelayOnCh3(c.value);
        m.SetDelayOffCh1(c.value);
        EXPECT_EQ(m.GetChannel3()->GetDelayOn(), c.stored);
        EXPECT_EQ(m.GetDelayOffCh1(), c.stored);
    }
    // Back to mode 0, so that the remaining checks do not run under the mode of the last case.
    app.SetApplicationMode(0);
    // Channels without delay operations: the call changes nothing, the getter answers 0.
    CModulSwitchAmp8 eight;
    // Set on the channel directly, which does work here; the 7 shows that the later call through
    // the module left it untouched.
    eight.GetChannel1()->SetDelayOn(7);
    eight.SetDelayOnCh1(100);
    EXPECT_EQ(eight.GetChannel1()->GetDelayOn(), 7);
    EXPECT_EQ(eight.GetDelayOnCh1(), 0);
    CModulSwitchAmp2 two;
    two.SetDelayOnCh3(100);
    EXPECT_EQ(two.GetDelayOnCh3(), 0);
}

TEST_F(SwitchAmpTest, SimulationStatusWord2AndTypeTexts) {
    CModulSwitchAmp8 m;
    // A-Mode 2 on all channels does not count as simulation, and a single channel in mode 1 is
    // enough to turn the answer.
    for (int i = 0; i < 8; ++i) static_cast<CBinChannel*>(m.GetChannel(i))->SetAMode(2);
    EXPECT_FALSE(m.IsAnyChannelSimulated());
    m.GetChannel8()->SetAMode(1);
    EXPECT_TRUE(m.IsAnyChannelSimulated());

    m.GetChannel5()->SetStatus(1);
    m.GetChannel6()->SetStatus(2);
    m.GetChannel6()->SetInputLogic(1);
    // The word covers channels 5 to 8 with two bits each, channel 5 lowest. Channel 5 gives 01.
    // Channel 6 has status 2 (10), and its input logic flips the low bit to 11. That makes 1 + (3
    // << 2) = 13, or 0x000D.
    EXPECT_EQ(m.GetStatusWord2(), 0x000D);

    EXPECT_EQ(m.GetModuleTypeText(), "1X08 Digital Input 8-channel");
    CModulSwitchAmp2 two;
    EXPECT_EQ(two.GetModuleTypeText(), "1X01 Digital Input 2-channel");
    // For this class firmware 6 gives the same text, so a difference has to be made artificially
    // in the station test.
    two.SetFwMajor(6);
    EXPECT_EQ(two.GetModuleTypeText(), "1X01 Digital Input 2-channel");
    EXPECT_EQ(CModulSwitchAmp3().GetModuleTypeText(), "1X02 Digital Input 3-channel");
}

// A module takes the firmware major of the station it is in, and follows it when the station's
// changes; its firmware-dependent type text follows. The kind here has a firmware-6 text that
// differs, so that the choice shows.
TEST_F(SwitchAmpTest, FirmwareMajorAndTypeTextFollowTheStation) {
    modules::binary::Kind kind = CModulSwitchAmp2::Kind();
    // Changes a local copy, so the real 2-channel kind keeps its texts. Borrowing the 8-channel
    // text makes it plain which of the two ids was used.
    kind.typeTextFw6Id = CModulSwitchAmp8::Kind().typeTextId;
    CModulList station;
    // Set before any module exists, so both ways of joining the station, AddTail and CreateModul,
    // must hand the major over to the newcomer.
    ASSERT_TRUE(station.SetFwMajor(6));
    auto* own = new CBinaryModul(kind);
    station.AddTail(own);
    POSITION pos = nullptr;
    CModul* built = station.CreateModul(1102, pos, FALSE);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(own->GetFwMajor(), 6);
    EXPECT_EQ(built->GetFwMajor(), 6);
    EXPECT_EQ(own->GetModuleTypeText(), "1X08 Digital Input 8-channel");

    ASSERT_TRUE(station.SetFwMajor(5));
    EXPECT_EQ(own->GetFwMajor(), 5);
    EXPECT_EQ(built->GetFwMajor(), 5);
    EXPECT_EQ(own->GetModuleTypeText(), "1X01 Digital Input 2-channel");
    // The bit alone makes the modules report major 6, although the station was last set to 5, and
    // the type text switches with it.
    station.SetAppModeBit9(TRUE);
    EXPECT_EQ(built->GetFwMajor(), 6);
    EXPECT_EQ(own->GetModuleTypeText(), "1X08 Digital Input 8-channel");
}

// ---- data sections ---------------------------------------------------------------------------

TEST_F(SwitchAmpTest, GoldenSections) {
    // Has to be on before section 0 is encoded, or the marks set below would not appear in it.
    app.SetRunswapEnabled(TRUE);
    auto three = Build(1202, 3);
    three->SetTagNo("TT-3");
    three->SetActive(FALSE);
    three->SetRunswapDeleteBit(1, 0);
    // The offsets use four different byte values, so a swapped byte order or swapped fields would
    // show. They are stored high byte first at 58 and 60.
    three->SetMapOffsetIn(0x0102);
    three->SetMapOffsetOut(0x0304);
    switchamp::FillChannels(*three, false);
    // Each pair gives an offset and the bytes from there on. Byte 0 is the slot, byte 1 the
    // section index, and the TAG starts at 2. The type bytes at 34 spell the full number, 0x12
    // 0x02 for 1202, although GetTyp would give 1102. They are followed by the channel and section
    // counts, 3 and 4.
    EXPECT_EQ(HexBytes(Encoded(*three, 0)),
              HexBytes(SectionBytes({{0, {3, 0, 'T', 'T', '-', '3'}},
                                     {34, {0x12, 0x02, 3, 4, 0, 1}},
                                     {48, {0xC0, 0x00, 0x00, 0x01}},  // delete and insert marks
                                     {58, {0x01, 0x02, 0x03, 0x04}}})));
    // Channel 2: A-Mode 1, F-Mode 2, simulation 1 with status 2, fail-safe 0 with status 0,
    // input logic 1, LFD 0, delays 200 / 59999; no contact mode in a 3-channel section.
    EXPECT_EQ(HexBytes(Encoded(*three, 2)),
              HexBytes(SectionBytes({{0, {3, 2, 'T', 'A', 'G', '-', '2'}},
                                     {34, {1, 2, 0x03, 0x00, 0x00, 0x01, 0x00, 0xC8, 0xEA, 0x5F}}})));
    // Sections 0 to 3 exist here, so index 4 yields a section with nothing filled in instead of an
    // error.
    EXPECT_EQ(HexBytes(Encoded(*three, 4)), HexBytes(SectionBytes({})));

    // With the Runswap mode off the marks go out as 0.
    app.SetRunswapEnabled(FALSE);
    auto eight = Build(1108, 12);
    switchamp::FillChannels(*eight, true);
    // With an empty TAG the expected section lists only slot and index before offset 34, which
    // would reveal leftover text.
    eight->GetChannel(7)->SetTagNo("");
    static_cast<CBinChannel*>(eight->GetChannel(7))->SetContactMode(5);
    // Set on the channel itself, which accepts a delay even though the 8-channel module's own
    // delay setters do nothing.
    static_cast<CBinChannel*>(eight->GetChannel(7))->SetDelayOn(70000);
    EXPECT_EQ(HexBytes(Encoded(*eight, 0)),
              HexBytes(SectionBytes({{0, {12, 0, 'Q', 'e', 'l', '-', '1', '1', '0', '8'}},
                                     {34, {0x11, 0x08, 8, 9}},
                                     {50, {0x00, 0x02}}})));
    // Channel 8: the ON delay saturates at 60000, the contact mode 5 goes out as it is.
    EXPECT_EQ(HexBytes(Encoded(*eight, 8)),
              HexBytes(SectionBytes({{0, {12, 8}}, {34, {1, 2, 0x03, 0x00, 0x00, 0x01, 0xEA, 0x60, 0xEA, 0x59, 0x00, 0x05}}})));
    auto two = Build(1001, 9);
    // The 2-channel section has the same layout: 0x10 0x01 for 1001, then 2 channels and 3
    // sections.
    EXPECT_EQ(HexBytes(Encoded(*two, 0)),
              HexBytes(SectionBytes({{0, {9, 0, 'Q', 'e', 'l', '-', '1', '0', '0', '1'}}, {34, {0x10, 0x01, 2, 3}}, {50, {0, 1}}})));
}

TEST_F(SwitchAmpTest, SectionsRoundTripIntoAFreshModule) {
    for (int code : {1101, 1102, 1108}) {
        SCOPED_TRACE(code);
        auto source = Build(code, 7);
        // The longest TAG that fits: 32 characters from byte 2 end at byte 33, right before the
        // type bytes at 34.
        source->SetTagNo(CString(std::string(32, 'M').c_str()));
        source->SetMapOffsetIn(11);
        source->SetMapOffsetOut(12);
        switchamp::FillChannels(*source, code == 1108);
        // Same slot as the source, because a section for another slot is refused.
        auto target = Build(code, 7);
        for (int i = 0; i < source->GetSectionCount(); ++i) EXPECT_EQ(Decode(*target, i, Encoded(*source, i)), S_OK);
        EXPECT_EQ(target->GetTagNo(), source->GetTagNo());
        EXPECT_EQ(target->GetMapOffsetIn(), 11);
        // The output offset set as 12 is read back through a different getter, so the two names
        // must refer to the same value.
        EXPECT_EQ(target->GetModbusAdressOut(), 12);
        EXPECT_EQ(switchamp::ChannelText(*target), switchamp::ChannelText(*source));
    }
}

TEST_F(SwitchAmpTest, SectionDecodingEdges) {
    auto m = Build(1102, 5);
    // A TAG of 33 characters goes out as its first 32.
    m->SetTagNo(CString((std::string(32, 'A') + "B").c_str()));
    auto section0 = Encoded(*m, 0);
    auto fresh = Build(1102, 5);
    ASSERT_EQ(Decode(*fresh, 0, section0), S_OK);
    EXPECT_EQ(fresh->GetTagNo(), CString(std::string(32, 'A').c_str()));

    // Short sections, other slots and arrays of another type are refused and change nothing.
    const CString tagBefore = fresh->GetTagNo();
    // 63 bytes is one short of a full section and already too little.
    EXPECT_EQ(Decode(*fresh, 0, std::vector<uint8_t>(section0.begin(), section0.begin() + 63)), E_INVALIDARG);
    auto otherSlot = section0;
    otherSlot[0] = 6;
    // A marker: if the section were partly taken before the slot was checked, the Z would appear
    // in the TAG.
    otherSlot[2] = 'Z';
    EXPECT_EQ(Decode(*fresh, 0, otherSlot), E_INVALIDARG);
    EXPECT_EQ(fresh->GetSlot(), 5);
    EXPECT_EQ(fresh->GetTagNo(), tagBefore);
    auto channel = Encoded(*m, 1);
    channel[34] = 2;
    // 40 bytes do include the changed A-Mode at 34, so the unchanged 0 below proves that the
    // length is checked before anything is stored.
    EXPECT_EQ(Decode(*fresh, 1, std::vector<uint8_t>(channel.begin(), channel.begin() + 40)), E_INVALIDARG);
    EXPECT_EQ(fresh->GetChannel(0)->GetAMode(), 0);
    // The element count is right and only the element type is wrong, so the refusal must come from
    // the type. The test created the array and has to destroy it itself.
    SAFEARRAY* words = SafeArrayCreateVector(VT_I2, 0, 64);
    EXPECT_EQ(fresh->DecodeDataSection(1, words), E_INVALIDARG);
    SafeArrayDestroy(words);

    // Values outside their documented range keep the old value; delays clamp at 60000.
    channel[34] = 7;     // A-Mode
    channel[35] = 1;     // F-Mode
    channel[40] = 0xFF;  // ON delay 65535
    channel[41] = 0xFF;
    // One bad value does not reject the section: the call succeeds, A-Mode stays 0, and F-Mode and
    // the clamped delay are taken.
    EXPECT_EQ(Decode(*fresh, 1, channel), S_OK);
    const auto* c = static_cast<const CBinChannel*>(fresh->GetChannel(0));
    EXPECT_EQ(c->GetAMode(), 0);
    EXPECT_EQ(c->GetFMode(), 1);
    EXPECT_EQ(c->GetDelayOn(), 60000);
    EXPECT_FALSE(TraceAt(5).empty());

    // Runswap byte 48: 0xFF clears every mark, 0x80 sets delete bit 0 and leaves the others.
    fresh->SetRunswapStatus(0x0302);
    section0[48] = 0x80;
    ASSERT_EQ(Decode(*fresh, 0, section0), S_OK);
    // From 0x0302, byte 0x80 turns bit 0 on and bit 8 off, while bits 1 and 9 stay, which gives
    // 0x0203.
    EXPECT_EQ(fresh->GetRunswapStatus(), 0x0203);
    section0[48] = 0xFF;
    ASSERT_EQ(Decode(*fresh, 0, section0), S_OK);
    EXPECT_EQ(fresh->GetRunswapStatus(), 0);
    // Byte 1 of section 0 is not looked at: over DPV1 and over the service bus alike.
    auto anyIndex = Encoded(*m, 0);
    anyIndex[1] = 7;
    anyIndex[2] = 'X';
    ASSERT_EQ(Decode(*fresh, 0, anyIndex), S_OK);
    EXPECT_EQ(fresh->GetTagNo().Left(1), "X");
    anyIndex[2] = 'Y';
    EXPECT_EQ(fresh->TakeUploadedSection(0, anyIndex.data(), int(anyIndex.size())), S_OK);
    EXPECT_EQ(fresh->GetTagNo().Left(1), "Y");
    // Indexes beyond the channels change nothing.
    EXPECT_EQ(Decode(*fresh, 4, channel), S_OK);
}

TEST_F(SwitchAmpTest, UploadedSectionsTakeTheTypeAndClearTheModifiedFlag) {
    struct Case {
        // Selects the module to build and labels the trace, but is not itself the code built: 1201
        // stands for a 1202 module and 1001 for a 1101 module.
        int code;
        std::vector<uint8_t> typeBytes;
        WORD stored;
        const char* number;
    };
    // The serial take-over fits the product line to the module's own (Zun: 0->3, 1->2).
    const Case cases[] = {{1201, {0x11, 0x02}, 1102, "1202"}, {1001, {0x13, 0x01}, 1001, "1001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = c.code == 1201 ? Build(1202, 2) : Build(1101, 2);
        // Starts from the module's own section, so slot and length are valid and the type bytes
        // are all that differs.
        auto bytes = Encoded(*m, 0);
        bytes[34] = c.typeBytes[0];
        bytes[35] = c.typeBytes[1];
        // Set first, so that the cleared flag afterwards can come only from the upload.
        m->SetModified();
        m->TakeUploadedSection(0, bytes.data(), int(bytes.size()));
        EXPECT_FALSE(m->IsModified());
        EXPECT_EQ(m->GetTyp(), c.stored);
        EXPECT_EQ(m->GetDevice(), c.number);
    }
    // The last section gives an empty module TAG the TAG of channel 1; a short one is refused.
    auto m = Build(1101, 2);
    m->SetTagNo("");
    static_cast<CBinChannel*>(m->GetChannel(0))->SetTagNo("FIRST");
    // Section 2 is the last one of a 2-channel module, and taking it is what triggers filling the
    // empty TAG.
    auto last = Encoded(*m, 2);
    m->SetModified();
    EXPECT_EQ(m->TakeUploadedSection(2, last.data(), 30), E_INVALIDARG);
    // A refused section must leave the modified flag set, as nothing was taken over.
    EXPECT_TRUE(m->IsModified());
    EXPECT_EQ(m->TakeUploadedSection(2, last.data(), 64), S_OK);
    EXPECT_EQ(m->GetTagNo(), "FIRST");
    EXPECT_FALSE(m->IsModified());

    // The 0xAA filling works as a guard: the section starts at 70 and ends before 134, so bytes 69
    // and 134 must keep it.
    std::vector<BYTE> buffer(200, 0xAA);
    int running = 3;
    m->FillDownloadSection(buffer.data(), 70, running, 1);
    // The running value grows by the section size, 3 + 64 = 67, and is independent of the buffer
    // offset 70.
    EXPECT_EQ(running, 67);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 70, buffer.begin() + 134), Encoded(*m, 1));
    EXPECT_EQ(buffer[69], 0xAA);
    EXPECT_EQ(buffer[134], 0xAA);
}

// ---- status words ----------------------------------------------------------------------------

TEST_F(SwitchAmpTest, StatusWords) {
    struct Case {
        const char* what;
        int code;
        int startState;
        // One entry per channel. On the 2- and 3-channel modules a channel with 0 here reports
        // just the low bit of its pair, so 3 becomes 1; the 8-channel module keeps the full pair.
        std::vector<int> lfd;
        std::vector<int> logic;
        int word;
        // Chooses the channels on the 8-channel module: 0 addresses channels 1 to 4 and 1
        // addresses 5 to 8. Part 2 matches no channels and leaves both the statuses and the state
        // as they were.
        int part;
        // With part 0, bit 15 set gives state 1, bit 15 clear gives -1, and bit 14 as well gives
        // 6. A module already in state 5 keeps it while its channels are still updated. Part 1
        // leaves the state alone.
        int state;
        std::vector<int> statuses;
    };
    // Each channel takes two bits, the lowest channel first. In 0x800E the pairs are 10, 11 and
    // 00; channel 2 has LFD off, so the result is 2, 1, 0. In 0x00E4 for part 1 the pairs are 00,
    // 01, 10 and 11; channel 5 is inverted, so its 0 becomes 1.
    const Case cases[] = {
        {"0x8005", 1102, 0, {1, 1, 1}, {0, 0, 0}, 0x8005, 0, 1, {1, 1, 0}},
        {"0x8005 inverted", 1102, 0, {1, 1, 1}, {1, 0, 0}, 0x8005, 0, 1, {0, 1, 0}},
        {"0x800E lfd on/off", 1102, 0, {1, 0, 1}, {0, 0, 0}, 0x800E, 0, 1, {2, 1, 0}},
        {"off", 1101, 0, {1, 1}, {0, 0}, 0x0003, 0, -1, {3, 0}},
        {"frozen", 1101, 0, {1, 1}, {0, 0}, 0xC001, 0, 6, {1, 0}},
        {"state 5 stays", 1101, 5, {1, 1}, {0, 0}, 0x8002, 0, 5, {2, 0}},
        {"8ch part 0", 1108, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0x80E4, 0, 1, {0, 1, 2, 3, 0, 0, 0, 0}},
        {"8ch part 1", 1108, 3, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, 0x00E4, 1, 3, {0, 0, 0, 0, 1, 1, 2, 3}},
        {"8ch part 2", 1108, 3, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, 0x80FF, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Build(c.code);
        m->SetState(c.startState);
        // The LFD list sets the number of channels to prepare and also indexes the logic list, so
        // both must have the same length.
        for (size_t i = 0; i < c.lfd.size(); ++i) {
            auto* ch = static_cast<CBinChannel*>(m->GetChannel(int(i)));
            ch->SetLfdOn(c.lfd[i]);
            ch->SetInputLogic(c.logic[i]);
        }
        // Comes after the channel settings, because LFD and input logic are applied while the word
        // is split up.
        m->SetModulStatus(c.word, c.part);
        EXPECT_EQ(m->GetState(), c.state);
        for (size_t i = 0; i < c.statuses.size(); ++i) EXPECT_EQ(m->GetChannel(int(i))->GetStatus(), c.statuses[i]) << i;
    }
}

// ---- dialogs and registration ------------------------------------------------------------------

struct LaunchLog {
    // Static because the launchers are plain functions with no object to write to. It outlives a
    // single test, so a user must clear it first.
    static inline std::vector<std::string> calls;
};

void EditLogged(CWnd*, CWnd*, CModulList*, CModul& modul, CChannel*, int focus) {
    // Records the open flag while the launcher is running, the one moment at which it can be seen
    // as 1.
    LaunchLog::calls.push_back(std::string("edit ") + modul.GetRuntimeClass()->m_lpszClassName + " open=" +
                               std::to_string(modul.IsDialogOpen()) + " focus=" + std::to_string(focus));
}

void StatusLogged(CWnd*, BYTE*, CModul& modul, CChannel* channel) {
    LaunchLog::calls.push_back(std::string("status ") + modul.GetRuntimeClass()->m_lpszClassName +
                               (channel == modul.GetChannel(1) ? " ch2" : ""));
}

TEST_F(SwitchAmpTest, DialogsGoThroughTheLaunchersOfTheClass) {
    LaunchLog::calls.clear();
    CModulSwitchAmp3 three;
    three.SetSlot(4);
    {
        // The launchers are registered for this class as long as the scope object lives; the inner
        // block ends that before the fallback check below.
        modules::ScopedModulDialogs scope(RUNTIME_CLASS(CModulSwitchAmp3), {&EditLogged, &StatusLogged});
        three.EditModulData(nullptr, nullptr, nullptr, nullptr, nullptr, 7);
        three.ShowSignalStatus(nullptr, nullptr, three.GetChannel(1));
        // The flag has to drop again once the launcher returns, or the module would go on counting
        // as being edited.
        EXPECT_FALSE(three.IsDialogOpen());
        // Another class has nothing installed: no data dialog.
        CModulSwitchAmp2 two;
        // Must leave no entry: the log compared below holds just the two calls of the 3-channel
        // module.
        two.EditModulData(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    EXPECT_EQ(LaunchLog::calls, (std::vector<std::string>{"edit CModulSwitchAmp3 open=1 focus=7", "status CModulSwitchAmp3 ch2"}));
    // Without launchers the status request falls back to the base: a message box.
    boxes.Answer(IDOK);
    three.ShowSignalStatus(nullptr, nullptr, nullptr);
    // Still two entries, so the launchers really were gone after the scope and the box came from
    // the base behaviour.
    EXPECT_EQ(LaunchLog::calls.size(), 2u);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(SwitchAmpTest, FactoryBuildsCopiesAndAssignsTheClasses) {
    for (const SwitchAmpCase& c : kSwitchAmpVariants) {
        SCOPED_TRACE(c.code);
        // Starts with a failure value, so Built can come only from the factory call.
        model::FactoryResult result = model::FactoryResult::UnknownCode;
        // The factory returns a plain pointer that the caller has to own, hence the immediate
        // wrapping.
        std::unique_ptr<CModul> built(model::BuildModul(c.code, &result));
        ASSERT_EQ(result, model::FactoryResult::Built);
        ExpectVariant(*built, c);
        std::unique_ptr<CModul> copy(model::CopyModul(*built, c.code, &result));
        ASSERT_EQ(result, model::FactoryResult::Built);
        ExpectVariant(*copy, c);
    }
    auto source = Build(1102, 6);
    source->SetRemark("defaults");
    std::unique_ptr<CModul> target(model::BuildDefaultModul(model::ModulClass::SwitchAmp3));
    // Works through base class references and succeeds because both modules are of the 3-channel
    // class. With the 8-channel target below, the same source is turned down with FALSE.
    EXPECT_TRUE(model::AssignModul(*target, *source));
    EXPECT_EQ(target->GetRemark(), "defaults");
    std::unique_ptr<CModul> eight(model::BuildDefaultModul(model::ModulClass::SwitchAmp8));
    EXPECT_FALSE(model::AssignModul(*eight, *source));
}

}  // namespace
