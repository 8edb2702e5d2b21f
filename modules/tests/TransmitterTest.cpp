// The transmitter power supplies (CModulTransmitterA and B): variants and the HART rule, the
// HART variables of the cyclic data, status, copies and data sections.

#include <map>

#include "model/MirexFileKinds.h"
#include "model/Modul0.h"
#include "modules/analog/Transmitter.h"
#include "modules/tests/TransmitterTestSupport.h"

namespace {

using qz::testing::HexBytes;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;
using transmittertest::Fill;
using transmittertest::Settings;

class TransmitterTest : public analoghart::Fixture<CModulTransmitterBase> {
protected:
    static std::unique_ptr<CModulTransmitterBase> Supply(int code, int slot = 3) { return Build(code, slot); }
};

// ---- variants, terminals, cyclic data --------------------------------------------------------------

// New channels have HART on; of the factory's variants those without HART (numbers ending in 1
// or 4) switch it off.
TEST_F(TransmitterTest, NewModulesHaveHartOnUnlessTheirVariantSwitchesItOff) {
    const std::pair<int, int> cases[] = {
        {3101, 0}, {3001, 0}, {3102, 1}, {3002, 1}, {3103, 1}, {3003, 1}, {3201, 0}, {3202, 1}, {3203, 1},
        {3302, 1}, {3104, 0}, {3004, 0}, {3105, 1}, {3005, 1}, {3204, 0}, {3205, 1}, {3304, 1}, {3305, 1},
    };
    ExpectNewModulesHartOn(cases);
}

TEST_F(TransmitterTest, VariantsSetEveryFlagAndKeepHartOffWithoutHart) {
    const analoghart::VariantCase cases[] = {
        {3101, 3001, 3101, "3101", "Qel-3101", TRUE, FALSE, FALSE, 1.16f, 0},
        {3101, 3003, 3103, "3103", "Qel-3103", TRUE, FALSE, TRUE, 1.16f, 1},
        {3101, 3002, 3002, "3002", "Qel-3002", FALSE, FALSE, TRUE, 1.16f, 1},
        {3101, 3102, 3102, "3102", "Qel-3102", TRUE, FALSE, TRUE, 1.16f, 1},
        {3101, 3201, 3101, "3201", "Zun-3201", TRUE, TRUE, FALSE, 1.16f, 0},
        {3101, 3202, 3102, "3202", "Zun-3202", TRUE, TRUE, TRUE, 1.16f, 1},
        {3101, 3302, 3102, "3302", "Zun-3302", TRUE, TRUE, TRUE, 1.16f, 1},
        {3101, 9999, 3101, "3101", "Qel-3101", TRUE, FALSE, FALSE, 1.16f, 0},
        {3105, 3304, 3105, "3105", "Qel-3105", TRUE, FALSE, TRUE, 3.0f, 1},
        {3105, 3204, 3204, "3204", "Zun-3204", TRUE, TRUE, FALSE, 3.0f, 0},
        {3105, 3004, 3104, "3104", "Qel-3104", TRUE, FALSE, FALSE, 3.0f, 0},
        {3105, 3005, 3005, "3005", "Qel-3005", FALSE, FALSE, TRUE, 3.0f, 1},
        {3105, 3305, 3305, "3305", "Zun-3305", TRUE, TRUE, TRUE, 3.0f, 1},
    };
    ExpectVariants(cases);
    // The factory's codes: 3001 builds a 3101, which saves and loads the 3101's module files;
    // 3304 builds a 3105 of the cabinet line.
    EXPECT_EQ(Supply(3001)->GetDevice(), "3101");
    EXPECT_EQ(model::GetModulFileInfo(Supply(3001)->GetTyp()).m_strDefExt, "m31");
    EXPECT_STREQ(Supply(3304)->GetRuntimeClass()->m_lpszClassName, "CModulTransmitterB");
    EXPECT_EQ(Supply(3304)->GetTyp(), 3105);
    // A TAG the user gave stays.
    auto m = Supply(3101);
    m->SetTagNo("PT-101");
    m->SetTyp(3102);
    EXPECT_EQ(m->GetTagNo(), "PT-101");
    EXPECT_EQ(m->GetKindText(), " Transmitter Power Supplies");
    // Both classes share that kind text: their default data go under their class names.
    EXPECT_EQ(m->GetDefaultDataSection(), "CModulTransmitterA");
    EXPECT_EQ(Supply(3105)->GetDefaultDataSection(), "CModulTransmitterB");
}

TEST_F(TransmitterTest, ConstructionTerminalsAndMasks) {
    auto a = Supply(3101);
    EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(CModulTransmitterBase)));
    EXPECT_EQ(a->GetSectionCount(), 3);
    EXPECT_EQ(a->GetWidth(), 1);
    // Six positions, every text array as long; the last two never carry texts.
    EXPECT_EQ(a->GetTerminalCount(), 6);
    for (CStringArray* texts : {&a->GetTerminalTexts(), &a->GetCableFrom(), &a->GetCableName(),
                                &a->GetCableDescription(), &a->GetWireNo()})
        EXPECT_EQ(texts->GetSize(), 6);
    EXPECT_EQ(std::vector<int>(a->GetTerminalNumbers(), a->GetTerminalNumbers() + 6),
              (std::vector<int>{2, 5, 6, 1, 3, 4}));
    EXPECT_EQ(a->GetTerminalTexts()[3], "1");
    EXPECT_EQ(a->GetCableFrom()[3], " ");
    EXPECT_EQ(a->GetCableFrom()[4], "");
    EXPECT_FLOAT_EQ(a->GetTransmitterChannel(0)->GetLowerAlarmLimit(), 1.0f);
    EXPECT_FLOAT_EQ(a->GetTransmitterChannel(0)->GetUpperAlarmLimit(), 21.0f);
    // The signal-with-HART terminal is hidden too on the variants without HART.
    const std::pair<int, int> masks[] = {{3101, 0x38}, {3201, 0x38}, {3102, 0x30}, {3103, 0x30}, {3002, 0x30}};
    for (auto [code, mask] : masks) {
        a->SetTyp(WORD(code));
        EXPECT_EQ(a->GetHiddenTerminalMask(), mask) << code;
    }

    auto b = Supply(3105);
    EXPECT_EQ(b->GetSectionCount(), 9);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetTerminalCount(), 16);
    EXPECT_EQ(b->GetTerminalNumbers()[15], 16);
    EXPECT_EQ(b->GetHiddenTerminalMask(), 0);
    EXPECT_TRUE(b->IsMultiChannelAnalog());
    EXPECT_EQ(b->GetCableName().GetSize(), 16);
}

// The identifier, the input length, the type text and the station's configuration agree: only a
// one-channel module numbered x2 or x3 carries HART variables.
TEST_F(TransmitterTest, HartVariablesDecideIdentifierLengthAndTypeText) {
    struct Case {
        int code;
        int method;
        int fwMajor;
        const char* cfg;
        IoLength io;
        const char* typeText;
    };
    const Case cases[] = {
        {3101, 2, 6, "0x50", {2, 0}, "3X01 Analog Input + Supply"},
        {3201, 4, 6, "0x50", {2, 0}, "3X01 Analog Input + Supply"},
        {3102, 0, 6, "0x50", {2, 0}, "3X02/3 Analog In + Supply HART"},
        {3102, 2, 6, "0x54", {10, 0}, "3X02/3 Input +2 HART variables"},
        {3103, 3, 6, "0x56", {14, 0}, "3X02/3 Input +3 HART variables"},
        {3302, 4, 6, "0x58", {18, 0}, "3X02/3 Input +4 HART variables"},
        {3002, 1, 6, "0x52", {6, 0}, "3X02/3 Input +1 HART variable"},
        {3102, 2, 5, "0x54", {10, 0}, "3XXX Analog Input + Supply"},
        {3105, 2, 6, "0x53", {8, 0}, "3X05 Ana.In + Supply 4Ch HART"},
        {3204, 0, 4, "0x53", {8, 0}, "3X04 Analog Input + Supply 4Ch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " m" + std::to_string(c.method));
        const Station station = StationWith(c.code);
        CModulTransmitterBase* m = station.module;
        ASSERT_NE(m, nullptr);
        m->SetFwMajor(c.fwMajor);
        m->GetTransmitterChannel(0)->SetMeasurementMethode(c.method);
        EXPECT_EQ(m->CfgText(), c.cfg);
        EXPECT_EQ(m->GetIoLength(), c.io);
        EXPECT_EQ(m->GetModuleTypeText(), c.typeText);
        // The station's configuration writes the same byte and lengths.
        EXPECT_EQ("0x" + station.ConfigurationBytes(), c.cfg);
        EXPECT_EQ(station.ConfigurationLengths(), c.io);
        ExpectNoCyclicDataUnderTheMark(*m);
    }
}

TEST_F(TransmitterTest, LastModeOnlyOnTheVariantsNumberedX02) {
    for (const int code : {3102, 3002, 3202, 3302}) {
        auto m = Supply(3101);
        m->SetTyp(WORD(code));
        EXPECT_EQ(m->GetLastMode(), 0) << code;
        m->SetLastMode(3);
        EXPECT_EQ(m->GetLastMode(), 3) << code;
    }
    for (const int code : {3101, 3103, 3105, 3104}) {
        auto m = Supply(code);
        m->SetLastMode(3);
        EXPECT_EQ(m->GetLastMode(), -1) << code;
    }
}

TEST_F(TransmitterTest, StatusWordsCarryTwoChannelsAndOnlyTheFirstSetsTheState) {
    auto b = Supply(3105);
    b->SetModulStatus(0x0021, 0);
    EXPECT_EQ(b->GetTransmitterChannel(0)->GetStatus(), 1);
    EXPECT_EQ(b->GetTransmitterChannel(1)->GetStatus(), 2);
    EXPECT_EQ(b->GetTransmitterChannel(2)->GetStatus(), 0);
    b->SetModulStatus(0xC021, 0);
    EXPECT_EQ(b->GetState(), 6);
    // The second word holds channels 3 (bits 0-3) and 4 (bits 4-7). Its bit 15 without bit 14
    // would read as "OK" if it set the state: the state stays as the first word set it.
    b->SetModulStatus(0x8021, 1);
    EXPECT_EQ(b->GetTransmitterChannel(2)->GetStatus(), 1);
    EXPECT_EQ(b->GetTransmitterChannel(3)->GetStatus(), 2);
    EXPECT_EQ(b->GetTransmitterChannel(0)->GetStatus(), 1);
    EXPECT_EQ(b->GetState(), 6);
    EXPECT_EQ(b->GetStatusWord2(), 0x21);

    auto a = Supply(3102);
    a->SetModulStatus(0x0021, 0);
    EXPECT_EQ(a->GetTransmitterChannel(0)->GetStatus(), 1);
    EXPECT_EQ(a->GetStatusWord2(), 0);
}

// The supplies name their channel states themselves.
TEST_F(TransmitterTest, ChannelStatusTexts) {
    for (const int code : {3102, 3105}) {
        auto m = Supply(code);
        std::string texts;
        for (int status = -1; status <= 5; ++status) texts += std::string(m->GetChannelStatusText(status).GetString()) + "|";
        EXPECT_EQ(texts, " |Clear|Set| OK|Fault| | |") << code;
    }
}

TEST_F(TransmitterTest, CopiesAssignmentsAndModbus) {
    // Input registers: "Map Offset In" − 65, kind 1.
    ExpectCopiesAssignmentsAndModbus(3105, 3104, "Qel-3104", Fill, Settings, 1,
                                     [](CModul& m, int offset) { m.SetMapOffsetIn(offset); });
}

// ---- data sections ---------------------------------------------------------------------------------

TEST_F(TransmitterTest, GoldenSections) {
    app.SetRunswapEnabled(FALSE);
    auto a = Supply(3101, 5);
    a->SetTyp(3201);
    a->SetTagNo("PT-4711");
    a->SetMapOffsetIn(12);
    // The input offset at byte 58; the alarm limits 1.0 mA as -1875 and 21.0 mA as 10625.
    ExpectNewOneChannelSections(*a, "PT-4711", 0x32, 58, {0xF8, 0xAD, 0x29, 0x81});

    // 3102 with two HART variables: 00 02 in bytes 2-3, HART on; 50.5 % as 5050, -5.5 % as -550,
    // 4.0 mA as 0 and 20.0 mA as 10000.
    auto h = Supply(3102, 5);
    CTransmitterChannel& hc = *h->GetTransmitterChannel(0);
    hc.SetMeasurementMethode(2);
    hc.SetSimulationValue(50.5);
    hc.SetFailSafeValue(-5.5);
    hc.SetLowerAlarmLimit(4.0f);
    hc.SetUpperAlarmLimit(20.0f);
    const std::vector<uint8_t> h1 = Encoded(*h, 1);
    EXPECT_EQ(Bytes(h1, 36, 38), "13 BA");
    EXPECT_EQ(Bytes(h1, 40, 42), "FD DA");
    const std::vector<uint8_t> h2 = Encoded(*h, 2);
    EXPECT_EQ(Bytes(h2, 2, 4), "00 02");
    EXPECT_EQ(Bytes(h2, 19, 26), "01 0F 03 00 00 27 10");

    auto b = Supply(3105, 8);
    const std::vector<uint8_t> b0 = Encoded(*b, 0);
    EXPECT_EQ(Bytes(b0, 34, 38), "31 05 04 09");
    EXPECT_EQ(Bytes(b0, 50, 52), "00 02");
    // An inactive channel, HART off with the internal scan off, 3.6 mA as -250.
    CTransmitterChannel& c = *b->GetTransmitterChannel(3);
    c.SetActive(0);
    c.SetLowerAlarmLimit(3.6f);
    c.GetHartParam()->SetHartOn(0);
    c.GetHartParam()->SetInternalScan(0);
    const std::vector<uint8_t> s8 = Encoded(*b, 8);
    EXPECT_EQ(Bytes(s8, 0, 6), "08 08 00 00 80 01");
    EXPECT_EQ(Bytes(s8, 19, 24), "02 0F 03 FF 06");

    // Into a fresh module and out again: the same bytes and settings (file version 6.8).
    Fill(*b);
    b->SetUnitFileVersion(6.8);
    auto back = Supply(3105, 8);
    back->SetUnitFileVersion(6.8);
    ExpectSectionsComeBack(*b, *back);
    EXPECT_EQ(Settings(*back), Settings(*b));
}

TEST_F(TransmitterTest, UploadedParameterSections) {
    // The alarm limits come back as the single-precision values they were.
    for (const float mA : {1.0f, 21.0f, 3.6f, 4.0f, 20.0f, 0.0f}) {
        auto from = Supply(3102, 4);
        from->GetTransmitterChannel(0)->SetLowerAlarmLimit(mA);
        auto to = Supply(3102, 4);
        ASSERT_EQ(Decode(*to, 2, Encoded(*from, 2)), S_OK);
        EXPECT_FLOAT_EQ(to->GetTransmitterChannel(0)->GetLowerAlarmLimit(), mA);
    }
    // -1875 and -250 read as 1.0 and 3.6 mA.
    auto raw = Supply(3102, 4);
    ASSERT_EQ(Decode(*raw, 2, SectionBytes({{0, {4, 2}}, {22, {0xF8, 0xAD, 0xFF, 0x06}}})), S_OK);
    EXPECT_EQ(raw->GetTransmitterChannel(0)->GetLowerAlarmLimit(), 1.0f);
    EXPECT_EQ(raw->GetTransmitterChannel(0)->GetUpperAlarmLimit(), 3.6f);

    const analoghart::UploadCase cases[] = {
        // The active bit counts for a four-channel module from comm unit file version 6.5 on.
        {"B, 6.5, inactive", 3105, 6.5, 8, {{4, {0x80}}}, 0, 0, 0, 1},
        {"B, 6.8, active", 3105, 6.8, 8, {{4, {0x00}}}, 1, 0, 0, 1},
        {"B, 6.4, inactive", 3105, 6.4, 8, {{4, {0x80}}}, 1, 0, 0, 1},
        {"A, 6.8, inactive", 3102, 6.8, 2, {{4, {0x80}}}, 1, 0, 0, 1},
        // Line-fault detection is bit 0 of byte 5, not the whole byte.
        {"LFD byte FE", 3102, 6.8, 2, {{5, {0xFE}}}, 1, 0, 0, 1},
        {"LFD byte 01", 3102, 6.8, 2, {{5, {0x01}}}, 1, 1, 0, 1},
        // HART on stays off only on the one-channel modules stored as 3101; bit 1 switches the
        // internal scan off.
        {"HART on, 3101", 3101, 6.8, 2, {{19, {0x01}}}, 1, 0, 0, 1},
        {"HART on, 3201", 3201, 6.8, 2, {{19, {0x01}}}, 1, 0, 0, 1},
        {"HART on, 3104", 3104, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on, 3204", 3204, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on, 3102", 3102, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on, 3103", 3103, 6.8, 2, {{19, {0x01}}}, 1, 0, 1, 1},
        {"HART on and scan off, 3105", 3105, 6.8, 2, {{19, {0x03}}}, 1, 0, 1, 0},
    };
    ExpectUploadedParameters(cases, 3101, 3105);
}

TEST_F(TransmitterTest, BadSectionsChangeNothing) {
    auto m = Supply(3105, 4);
    Fill(*m);
    m->SetUnitFileVersion(6.8);
    ExpectBadSectionsChangeNothing(*m, Settings);
    // A measurement method of five HART variables is not taken.
    const std::string before = Settings(*m);
    std::vector<uint8_t> badMethod = Encoded(*m, 4);
    badMethod[3] = 5;
    EXPECT_EQ(Decode(*m, 4, badMethod), S_OK);
    EXPECT_EQ(Settings(*m), before);
}

}  // namespace
