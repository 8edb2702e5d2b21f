// The binary output modules (relays A, D, E, active outputs F, B, C and the group variants):
// variants by code, identifiers, channels in their own class, copies and assignments, status
// words, I/O lengths and the default-data section.

#include <cmath>
#include <memory>

#include "model/ModulFactory.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/tests/BinOutTestSupport.h"

namespace {

class BinOutTest : public binout::BinOutFixture {};

// ---- variants ----------------------------------------------------------------------------------

struct VariantCase {
    int code;
    const char* cls;
    WORD typ;
    const char* device;
    const char* tag;
    const char* description;
    BOOL zun;
    float power;
    int cfg;
    int channels;
    double lineBreak;  // 0: a relay without limits
    double shortCircuit;
    int qelBackplanes;
};

const VariantCase kVariants[] = {
    {6101, "CModulBinOutA", 6101, "6101", "Qel-6101", "Relay, 2 Ch", FALSE, 0.65f, 0x20, 2, 0, 0, 255},
    {6201, "CModulBinOutA", 6101, "6101", "Qel-6101", "Relay, 2 Ch", FALSE, 0.65f, 0x20, 2, 0, 0, 255},
    {6301, "CModulBinOutA", 6101, "6301", "Zun-6301", "Relay, Ex(e), Field, 2 Ch", TRUE, 0.65f, 0x20, 2, 0, 0, 255},
    // Built for 6105 (or 6106) the module names 6105 in its device text: its sections keep the code.
    {6105, "CModulBinOutD", 6105, "6105", "Qel-6005", "Relay, 4 Ch. 230 VAC", FALSE, 1.2f, 0x30, 4, 0, 0, 255},
    {6005, "CModulBinOutD", 6005, "6005", "Qel-6005", "Relay, 4 Ch. 230 VAC", FALSE, 1.2f, 0x30, 4, 0, 0, 255},
    {6205, "CModulBinOutD", 6005, "6005", "Qel-6005", "Relay, 4 Ch. 230 VAC", FALSE, 1.2f, 0x30, 4, 0, 0, 255},
    {6305, "CModulBinOutD", 6305, "6305", "Zun-6305", "Relay, Ex(e), Field, 4 Ch. 230 VAC", TRUE, 1.2f, 0x30, 4, 0, 0,
     255},
    {6106, "CModulBinOutE", 6106, "6106", "Qel-6006", "Relay, 8 Ch. 24 VDC", FALSE, 1.62f, 0x31, 8, 0, 0, 255},
    {6006, "CModulBinOutE", 6006, "6006", "Qel-6006", "Relay, 8 Ch. 24 VDC", FALSE, 1.62f, 0x31, 8, 0, 0, 255},
    {6306, "CModulBinOutE", 6306, "6306", "Zun-6306", "Relay, Ex(e), Field, 8 Ch. 24 VDC", TRUE, 1.62f, 0x31, 8, 0, 0,
     255},
    {6108, "CModulBinOutF", 6108, "6108", "Qel-6108", "Active Output, 8 Ch", FALSE, 2.16f, 0x31, 8, 0, 0, 255},
    {6008, "CModulBinOutF", 6008, "6008", "Qel-6008", "Active Output, 8 Ch", FALSE, 2.16f, 0x31, 8, 0, 0, 255},
    {6208, "CModulBinOutF", 6208, "6208", "Zun-6208", "Active Output, Ex(i), Field, 8 Ch", TRUE, 2.16f, 0x31, 8, 0, 0,
     255},
    {6308, "CModulBinOutF", 6308, "6308", "Zun-6308", "Active Output, Ex(e), Field, 8 Ch", TRUE, 2.16f, 0x31, 8, 0, 0,
     255},
    // B and C have no texts but their code, which their device text carries.
    {6103, "CModulBinOutB", 6103, "6103", "", "", FALSE, 0.72f, 0x30, 4, 1.8, 70.0, 4},
    {6003, "CModulBinOutB", 6103, "6103", "", "", FALSE, 0.72f, 0x30, 4, 1.8, 70.0, 4},
    {6203, "CModulBinOutB", 6203, "6203", "", "", TRUE, 0.72f, 0x30, 4, 1.8, 70.0, 4},
    {6104, "CModulBinOutC", 6104, "6104", "", "", FALSE, 2.0f, 0x30, 4, 1.8, 70.0, 4},
    {6204, "CModulBinOutC", 6204, "6204", "", "", TRUE, 2.0f, 0x30, 4, 1.8, 70.0, 4},
    {6110, "CModulBinOutGroupA", 6110, "6110", "Qel-6110", "Active Output 24.5 VDC/370 Ohm, Ex, 4 Ch", FALSE, 0.6f, 0x30,
     4, 1.8, 55.0, 252},
    {6310, "CModulBinOutGroupA", 6110, "6110", "Qel-6110", "Active Output 24.5 VDC/370 Ohm, Ex, 4 Ch", FALSE, 0.6f, 0x30,
     4, 1.8, 55.0, 252},
    {6211, "CModulBinOutGroupB", 6211, "6211", "Zun-6211", "Active Output 24.5 VDC/320 Ohm, Ex(i), Field, 4 Ch", TRUE,
     0.6f, 0x30, 4, 1.8, 60.0, 252},
    {6012, "CModulBinOutGroupC", 6112, "6112", "Qel-6112", "Active Output 17 VDC/185 Ohm, Ex, 4 Ch", FALSE, 0.6f, 0x30, 4,
     1.8, 70.0, 252},
    {6113, "CModulBinOutGroupD", 6113, "6113", "Qel-6113", "Active Output 23 VDC/290 Ohm, Ex, 4 Ch", FALSE, 0.6f, 0x30, 4,
     1.8, 60.0, 252},
    {6214, "CModulBinOutGroupE", 6214, "6214", "Zun-6214", "Active Output 23 VDC/355 Ohm, Ex(i), Field, 4 Ch", TRUE, 0.6f,
     0x30, 4, 1.8, 55.0, 252},
    {6215, "CModulBinOutGroupF", 6215, "6215", "Zun-6215", "Active Output 16.2 VDC/78 Ohm, Ex(i), Field, 4 Ch", TRUE,
     0.6f, 0x30, 4, 1.75, 80.25, 252},
};

TEST_F(BinOutTest, EveryCodeBuildsItsVariant) {
    for (const VariantCase& v : kVariants) {
        SCOPED_TRACE(v.code);
        auto m = Out(v.code);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->GetRuntimeClass()->m_lpszClassName, v.cls);
        EXPECT_TRUE(m->IsKindOf(RUNTIME_CLASS(CModulBinOutBase)));
        EXPECT_EQ(m->GetTyp(), v.typ);
        EXPECT_EQ(m->GetDevice().Str(), v.device);
        EXPECT_EQ(m->GetTagNo().Str(), v.tag);
        EXPECT_EQ(m->GetDeviceDescription().Str(), v.description);
        EXPECT_EQ(m->IsZun(), v.zun);
        EXPECT_TRUE(m->IsEx()) << "no variant clears the Ex flag of a new module";
        EXPECT_FLOAT_EQ(m->GetPower12V(), v.power);
        EXPECT_FLOAT_EQ(m->GetPower5V4(), 0.0f);
        EXPECT_EQ(m->GetBinChannelCount(), v.channels);
        EXPECT_EQ(m->GetSectionCount(), v.channels + 1);
        EXPECT_EQ(m->IsDoubleWidth(), v.channels > 2);
        EXPECT_EQ(m->IsMultiChannelOutput(), v.channels > 2);
        int value = -1;
        EXPECT_EQ(BinOut(*m).GetCfgIdentifierValue(&value), v.cfg);
        EXPECT_EQ(value, v.cfg);
        EXPECT_EQ(BinOut(*m).HasInputData(), v.cfg != 0x20);
        EXPECT_EQ(BinOut(*m).HasOutputData(), 1);
        EXPECT_EQ(m->GetBackplaneMask(0), v.qelBackplanes);
        EXPECT_EQ(m->GetBackplaneMask(1), 255);
        for (int i = 0; i < v.channels; ++i) {
            CBinChannel* c = BinOut(*m).GetBinChannel(i);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->IsOutput());
            CAdvBinChannel* limits = BinOut(*m).GetAdvBinChannel(i);
            EXPECT_EQ(limits != nullptr, v.lineBreak != 0);
            if (limits == nullptr) continue;
            EXPECT_EQ(limits, c);
            EXPECT_DOUBLE_EQ(limits->GetLineBreakLimit(), v.lineBreak);
            EXPECT_DOUBLE_EQ(limits->GetShortCircuitLimit(), v.shortCircuit);
        }
        EXPECT_EQ(BinOut(*m).GetBinChannel(v.channels), nullptr);
        EXPECT_EQ(BinOut(*m).GetBinChannel(-1), nullptr);
    }
}

// Line-fault detection after construction: off on the relays and on B and C, on for F and the
// group variants.
TEST_F(BinOutTest, LineFaultDetectionAfterConstruction) {
    for (auto [code, lfd] : {std::pair{6101, 0}, {6105, 0}, {6106, 0}, {6108, 1}, {6103, 0}, {6104, 0}, {6113, 1}}) {
        auto m = Out(code);
        for (int i = 0; i < m->GetBinChannelCount(); ++i) EXPECT_EQ(m->GetChannel(i)->GetLfdOn(), lfd) << code << " " << i;
    }
}

// The variant follows the code; a TAG the user gave stays.
TEST_F(BinOutTest, SetTypKeepsAUsersTag) {
    auto group = Out(6110);
    group->SetTyp(6215);  // another class's code: the class's default row
    EXPECT_EQ(group->GetTyp(), 6110);
    group->SetTyp(6210);
    EXPECT_EQ(group->GetTagNo().Str(), "Zun-6210");
    group->SetTagNo("PUMP-7");
    group->SetTyp(6110);
    EXPECT_EQ(group->GetTagNo().Str(), "PUMP-7");
    EXPECT_EQ(group->GetDevice().Str(), "6110");
    EXPECT_FALSE(group->IsZun());
    // Only the TAG the constructor preset follows: a Zun designation an earlier call left stays.
    auto relay = Out(6101);
    relay->SetTyp(6301);
    EXPECT_EQ(relay->GetTagNo().Str(), "Zun-6301");
    relay->SetTyp(6101);
    EXPECT_EQ(relay->GetTagNo().Str(), "Zun-6301");
    EXPECT_FALSE(relay->IsZun());
}

// "0x" and then hexadecimal digits up to the first other character.
TEST_F(BinOutTest, IdentifierValueOfItsText) {
    struct Ident : CModulBinOutBase {
        CString text;
        CModul& Modul() override { std::abort(); }
        CString GetCfgIdentifier() const override { return text; }
        CBinChannel* GetBinChannel(int) override { return nullptr; }
        CAdvBinChannel* GetAdvBinChannel(int) override { return nullptr; }
    } ident;
    for (auto [text, value] : {std::pair{"0x31", 0x31}, {"0x2F", 0x2F}, {"0x3g", 3}, {"0x", 0}, {"", 0}, {"0xzz", 0}}) {
        ident.text = text;
        int out = -1;
        EXPECT_EQ(ident.GetCfgIdentifierValue(&out), value) << text;
        EXPECT_EQ(out, value) << text;
    }
}

// ---- channels as what they are ------------------------------------------------------------------

void FillLimits(CModul& m, double base) {
    for (int i = 0; i < 4; ++i) {
        auto* c = CModulBinOutBase::Of(&m)->GetAdvBinChannel(i);
        c->SetLineBreakLimit(base + i);
        c->SetShortCircuitLimit(50.0 + base + i);
        c->SetDelayOn(100 + i);
        c->SetInputLogic(i % 2);
        c->SetLfdOn(0);
        c->SetTagNo(CString(("Y" + std::to_string(i)).c_str()));
    }
}

// A copy and the same-class assignment carry every channel's limits, delays, input logic and
// line-fault detection; the assignment leaves texts and type code as they were.
TEST_F(BinOutTest, CopyAndAssignmentCarryTheLimits) {
    auto source = Out(6113, 4);
    FillLimits(*source, 2.5);
    source->SetRemark("kept");

    std::unique_ptr<CModul> copy(model::CopyModul(*source, 6113));
    ASSERT_NE(copy, nullptr);
    auto target = Out(6113, 9);
    target->SetTagNo("MINE");
    ASSERT_TRUE(model::AssignModul(*target, *source));
    for (CModul* m : {copy.get(), target.get()}) {
        EXPECT_EQ(m->GetRemark().Str(), "kept");
        for (int i = 0; i < 4; ++i) {
            const CAdvBinChannel* c = BinOut(*m).GetAdvBinChannel(i);
            EXPECT_DOUBLE_EQ(c->GetLineBreakLimit(), 2.5 + i);
            EXPECT_DOUBLE_EQ(c->GetShortCircuitLimit(), 52.5 + i);
            EXPECT_EQ(c->GetDelayOn(), 100 + i);
            EXPECT_EQ(c->GetInputLogic(), i % 2);
            EXPECT_EQ(c->GetLfdOn(), 0);
        }
    }
    EXPECT_EQ(target->GetTagNo().Str(), "MINE");
    EXPECT_EQ(target->GetSlot(), 4);  // the assignment takes the slot too
    EXPECT_EQ(target->GetDevice().Str(), "6113");
}

// The group variants are assigned across their common base only when the class is the same.
TEST_F(BinOutTest, AssignmentStaysWithinTheClass) {
    auto groupA = Out(6110);
    auto groupB = Out(6111);
    auto b = Out(6103);
    EXPECT_FALSE(model::AssignModul(*groupA, *groupB));
    EXPECT_FALSE(model::AssignModul(*b, *groupA));
    auto relay = Out(6105);
    auto other = Out(6105);
    other->GetChannel(3)->SetAMode(2);
    ASSERT_TRUE(model::AssignModul(*relay, *other));
    EXPECT_EQ(relay->GetChannel(3)->GetAMode(), 2);
}

// ---- status -------------------------------------------------------------------------------------

// The status words give each output both bits as sent, whatever its line-fault detection and input
// logic; the second word, the LEDs' source, applies the input logic to the on/off bit.
TEST_F(BinOutTest, StatusBitsAsSentAndTheSecondWordInverted) {
    auto e = Out(6106);
    for (int i = 0; i < 8; ++i) static_cast<CBinChannel*>(e->GetChannel(i))->SetInputLogic(i == 4 || i == 5 ? 1 : 0);
    e->SetModulStatus(0x8000 | 0x00E4, 0);  // channels 0..3: 0, 1, 2, 3
    e->SetModulStatus(0x0000 | 0x00E1, 1);  // channels 4..7: 1, 0, 2, 3
    const int expected[] = {0, 1, 2, 3, 1, 0, 2, 3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e->GetChannel(i)->GetStatus(), expected[i]) << i;
    // Channel 4 inverted and on gives 0, channel 5 inverted and off 1, the faults stay.
    EXPECT_EQ(e->GetStatusWord2(), 0 | 1 << 2 | 2 << 4 | 3 << 6);

    auto d = Out(6105);
    d->SetModulStatus(0x00FF, 1);  // no second word for four channels
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->GetChannel(i)->GetStatus(), 0);
    EXPECT_EQ(d->GetStatusWord2(), 0);
}

// The I/O lengths by kind; none while the module is marked for deletion in run.
TEST_F(BinOutTest, IoLengthsAndTheRunswapMark) {
    for (auto [code, in, out] : {std::tuple{6101, 0, 1}, {6105, 1, 1}, {6106, 2, 2}, {6108, 2, 2}, {6104, 1, 1}}) {
        auto m = Out(code);
        EXPECT_EQ(m->GetIoLength(), (IoLength{in, out})) << code;
        m->SetRunswapDeleteBit(1, 0);
        app.SetRunswapEnabled(TRUE);
        EXPECT_EQ(m->GetIoLength(), (IoLength{0, 0})) << code;
        app.SetRunswapEnabled(FALSE);
        EXPECT_EQ(m->GetIoLength(), (IoLength{in, out})) << code;
        app.SetRunswapEnabled(TRUE);
    }
}

// The default-data section: the kind text where it is the class's own (C, D), else the class name
// (empty for B and the group variants, "Relay card" shared by A, E and F).
TEST_F(BinOutTest, DefaultDataSectionOfEachClass) {
    const std::pair<int, const char*> cases[] = {
        {6101, "CModulBinOutA"},
        {6105, "Relay card 4-ch, 230VAC"},
        {6106, "CModulBinOutE"},
        {6108, "CModulBinOutF"},
        {6103, "CModulBinOutB"},
        {6104, "Relay card 4-ch, 24 VDC"},
        {6112, "CModulBinOutGroupC"},
        {6115, "CModulBinOutGroupF"},
    };
    for (auto [code, section] : cases) EXPECT_EQ(Out(code)->GetDefaultDataSection().Str(), section) << code;
}

// ---- the read modes' strictness -----------------------------------------------------------------

// What a single read does with a refusal, by the parameter's rule, the kind of refusal and the
// mode: the one table the store engine follows.
TEST(ReadStrictness, TableOfTheReadModes) {
    using modules::ReadFailure;
    using modules::WhenMissing;
    struct Case {
        WhenMissing rule;
        bool missingName;
        ReadFailure strict;
        ReadFailure lenient;
    };
    const Case cases[] = {
        {WhenMissing::Fail, true, ReadFailure::EndRead, ReadFailure::PassOver},
        {WhenMissing::Fail, false, ReadFailure::EndRead, ReadFailure::PassOver},
        {WhenMissing::Recreate, true, ReadFailure::PassOver, ReadFailure::Recreate},
        {WhenMissing::Recreate, false, ReadFailure::EndRead, ReadFailure::PassOver},
        {WhenMissing::PassOver, true, ReadFailure::PassOver, ReadFailure::PassOver},
        {WhenMissing::PassOver, false, ReadFailure::PassOver, ReadFailure::PassOver},
        {WhenMissing::PassOverMissing, true, ReadFailure::PassOver, ReadFailure::PassOver},
        {WhenMissing::PassOverMissing, false, ReadFailure::EndRead, ReadFailure::PassOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.rule)) + (c.missingName ? " missing" : " other"));
        EXPECT_EQ(modules::ReadFailureOf(c.rule, c.missingName, true), c.strict);
        EXPECT_EQ(modules::ReadFailureOf(c.rule, c.missingName, false), c.lenient);
    }
}

}  // namespace
