// The valve driver (CModulValveDriver, variants A to M): type variants by code, its two channel
// orders, copies and assignments, data sections, the status word, the frame's store, the cyclic
// data (items, frame rows, Modbus entries) and the class it reports.

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "model/ModFile.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using qz::testing::HexBytes;
using qz::testing::StoreCall;
using qz::testing::VariantText;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

// Builds valve driver modules by type code and compares what they show with tables and literal
// bytes, names and rows. Two channel numberings run through the tests: the object order has the
// output at 0 and the inputs at 1 and 2, the data order has the inputs at 0 and 1 and the output
// at 2. Settings go in through the channels or the module's own setters and come out as section
// bytes, store items, frame rows or Modbus entries. Where recorded calls are examined, the journal
// is cleared first, since it also holds earlier ones.
class ValveDriverTest : public switchamp::SwitchAmpFixture {
protected:
    // Gives the concrete class, so that tests reach the numbered channels and delay setters
    // without a cast. The default slot 5 shows up in expected names as M05, DI_5_1 or DO_5_0.
    std::unique_ptr<CModulValveDriver> Valve(int code, int slot = 5) {
        return familytest::Build<CModulValveDriver>(code, slot);
    }
    std::vector<StoreCall> CallsOf(const std::string& method) const { return Store().Calls().Of(method); }
};

// ---- variants --------------------------------------------------------------------------------

struct ValveCase {
    // Goes to the builder and to SetTyp; the other fields are what the module must show
    // afterwards.
    int code;
    model::ModulClass cls;
    // GetTyp() afterwards: 2001 and 2201 both become 2101, while 2002 stays as it is.
    WORD stored;
    // Device text, which keeps the 22nn code that the stored type loses: 2201 is stored as 2101
    // but shown as "2201".
    const char* number;
    const char* tag;
    // Model name, in the Qel-21nn form for every row, so 2002 and 2202 both read "Qel-2102".
    const char* designation;
    // False in the 2002 row alone, which otherwise has the same power and model name as 2102.
    BOOL ex;
    BOOL zun;
    float power;
};

using C = model::ModulClass;

// Every code the factory builds: 20nn (not 2002) gives the 21nn variant, 2002 the variant without
// Ex, 22nn the Zun line with the 21nn code kept.
const ValveCase kValveCases[] = {
    {2001, C::ValveDriverA, 2101, "2101", "Qel-2101", "Qel-2101", TRUE, FALSE, 1.05f},
    {2002, C::ValveDriverB, 2002, "2002", "Qel-2002", "Qel-2102", FALSE, FALSE, 1.78f},
    {2003, C::ValveDriverC, 2103, "2103", "Qel-2103", "Qel-2103", TRUE, FALSE, 1.09f},
    {2004, C::ValveDriverD, 2104, "2104", "Qel-2104", "Qel-2104", TRUE, FALSE, 1.45f},
    {2005, C::ValveDriverE, 2105, "2105", "Qel-2105", "Qel-2105", TRUE, FALSE, 1.22f},
    {2006, C::ValveDriverF, 2106, "2106", "Qel-2106", "Qel-2106", TRUE, FALSE, 1.55f},
    {2007, C::ValveDriverG, 2107, "2107", "Qel-2107", "Qel-2107", TRUE, FALSE, 1.09f},
    {2008, C::ValveDriverH, 2108, "2108", "Qel-2108", "Qel-2108", TRUE, FALSE, 1.09f},
    {2009, C::ValveDriverI, 2109, "2109", "Qel-2109", "Qel-2109", TRUE, FALSE, 0.81f},
    {2010, C::ValveDriverJ, 2110, "2110", "Qel-2110", "Qel-2110", TRUE, FALSE, 0.49f},
    {2011, C::ValveDriverK, 2111, "2111", "Qel-2111", "Qel-2111", TRUE, FALSE, 0.43f},
    {2101, C::ValveDriverA, 2101, "2101", "Qel-2101", "Qel-2101", TRUE, FALSE, 1.05f},
    {2102, C::ValveDriverB, 2102, "2102", "Qel-2102", "Qel-2102", TRUE, FALSE, 1.78f},
    {2103, C::ValveDriverC, 2103, "2103", "Qel-2103", "Qel-2103", TRUE, FALSE, 1.09f},
    {2104, C::ValveDriverD, 2104, "2104", "Qel-2104", "Qel-2104", TRUE, FALSE, 1.45f},
    {2105, C::ValveDriverE, 2105, "2105", "Qel-2105", "Qel-2105", TRUE, FALSE, 1.22f},
    {2106, C::ValveDriverF, 2106, "2106", "Qel-2106", "Qel-2106", TRUE, FALSE, 1.55f},
    {2107, C::ValveDriverG, 2107, "2107", "Qel-2107", "Qel-2107", TRUE, FALSE, 1.09f},
    {2108, C::ValveDriverH, 2108, "2108", "Qel-2108", "Qel-2108", TRUE, FALSE, 1.09f},
    {2109, C::ValveDriverI, 2109, "2109", "Qel-2109", "Qel-2109", TRUE, FALSE, 0.81f},
    {2110, C::ValveDriverJ, 2110, "2110", "Qel-2110", "Qel-2110", TRUE, FALSE, 0.49f},
    {2111, C::ValveDriverK, 2111, "2111", "Qel-2111", "Qel-2111", TRUE, FALSE, 0.43f},
    {2112, C::ValveDriverL, 2112, "2112", "Qel-2112", "Qel-2112", TRUE, FALSE, 1.30f},
    {2113, C::ValveDriverM, 2113, "2113", "Qel-2113", "Qel-2113", TRUE, FALSE, 0.97f},
    {2201, C::ValveDriverA, 2101, "2201", "Zun-2201", "Qel-2101", TRUE, TRUE, 1.05f},
    {2202, C::ValveDriverB, 2102, "2202", "Zun-2202", "Qel-2102", TRUE, TRUE, 1.78f},
    {2203, C::ValveDriverC, 2103, "2203", "Zun-2203", "Qel-2103", TRUE, TRUE, 1.09f},
    {2204, C::ValveDriverD, 2104, "2204", "Zun-2204", "Qel-2104", TRUE, TRUE, 1.45f},
    {2205, C::ValveDriverE, 2105, "2205", "Zun-2205", "Qel-2105", TRUE, TRUE, 1.22f},
    {2206, C::ValveDriverF, 2106, "2206", "Zun-2206", "Qel-2106", TRUE, TRUE, 1.55f},
    {2207, C::ValveDriverG, 2107, "2207", "Zun-2207", "Qel-2107", TRUE, TRUE, 1.09f},
    {2208, C::ValveDriverH, 2108, "2208", "Zun-2208", "Qel-2108", TRUE, TRUE, 1.09f},
    {2209, C::ValveDriverI, 2109, "2209", "Zun-2209", "Qel-2109", TRUE, TRUE, 0.81f},
    {2210, C::ValveDriverJ, 2110, "2210", "Zun-2210", "Qel-2110", TRUE, TRUE, 0.49f},
    {2211, C::ValveDriverK, 2111, "2211", "Zun-2211", "Qel-2111", TRUE, TRUE, 0.43f},
    {2212, C::ValveDriverL, 2112, "2212", "Zun-2212", "Qel-2112", TRUE, TRUE, 1.30f},
    {2213, C::ValveDriverM, 2113, "2213", "Zun-2213", "Qel-2113", TRUE, TRUE, 0.97f},
};

// Checks what the code decides and also the values common to all variants. The ASSERT leaves just
// this helper, not the calling test, so the caller goes on after a type that is not found.
void ExpectValve(CModul& m, const ValveCase& c) {
    EXPECT_STREQ(m.GetRuntimeClass()->m_lpszClassName, "CModulValveDriver");
    // The runtime class is the same for A to M, so the variant is found through the stored type:
    // 2201 is looked up as 2101 and gives ValveDriverA.
    const model::ModulTypeInfo* row = model::FindModulType(m.GetTyp());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cls, c.cls);
    EXPECT_EQ(m.GetTyp(), c.stored);
    EXPECT_EQ(m.GetDevice(), c.number);
    EXPECT_EQ(m.GetTagNo(), c.tag);
    EXPECT_EQ(m.GetModelName(), c.designation);
    EXPECT_EQ(m.IsEx(), c.ex);
    EXPECT_EQ(m.IsZun(), c.zun);
    EXPECT_FLOAT_EQ(m.GetPower12V(), c.power);
    EXPECT_FLOAT_EQ(m.GetPower5V4(), 0.0f);
    EXPECT_EQ(m.GetKindText(), "Valve-Driver");
    EXPECT_EQ(m.GetBinChannelCount(), 3);
    // One section for the module itself and one for each of its three channels.
    EXPECT_EQ(m.GetSectionCount(), 4);
    EXPECT_EQ(m.GetModuleTypeText(), "2XXX Digital OUT + 2 Digital IN");
}

// Checks each row built directly, then reached by SetTyp from each row of the same variant, itself
// included. For variant B the starting points are 2002, 2102 and 2202, so an Ex or Zun flag left
// over from the earlier code would show.
TEST_F(ValveDriverTest, EveryCodeGivesItsVariantWhateverCameBefore) {
    for (const ValveCase& c : kValveCases) {
        SCOPED_TRACE(c.code);
        auto m = Valve(c.code);
        ASSERT_TRUE(m);
        ExpectValve(*m, c);
        // SetTyp depends on the code alone: every earlier variant of the class leads to the same.
        for (const ValveCase& before : kValveCases) {
            // Codes are mixed within one variant only, since a code of another variant falls back
            // to a default row, as the end of this test shows.
            if (before.cls != c.cls) continue;
            auto other = Valve(before.code);
            other->SetTyp(WORD(c.code));
            ExpectValve(*other, c);
        }
    }
    // 2102's description without its Ex field; 22nn keeps the 21nn description.
    EXPECT_EQ(Valve(2002)->GetDeviceDescription(), "Sol. Valve Driver, F, Uo=24V, Ra = 210 Ohm");
    EXPECT_EQ(Valve(2213)->GetDeviceDescription(), "Sol. Valve Driver, Ex, F, Uo=26.7V, Ra = 509 Ohm");
    // An upload of a Qel module re-types it with its 21nn code: it stays the 21nn variant.
    auto upload = Valve(2105);
    upload->SetTyp(2105);
    // Row 15 is 2105: the eleven 20nn rows take 0 to 10 and 2101 is 11. A row inserted earlier in
    // the table shifts this index and the one below.
    ExpectValve(*upload, kValveCases[15]);
    // A code outside the class's rows gives the class's default row.
    auto a = Valve(2201);
    a->SetTyp(2202);
    // 2202 belongs to variant B, so the variant A object takes row 11, which is 2101. It ends with
    // the Qel tag and without Zun, although both codes it was given are Zun codes.
    ExpectValve(*a, kValveCases[11]);
}

// SetTyp replaces a tag that is still the default of the earlier code and leaves a user's text
// alone; the device text follows the code in both cases.
TEST_F(ValveDriverTest, AUsersTagSurvivesSetTyp) {
    auto m = Valve(2104);
    m->SetTagNo("V-100");
    m->SetTyp(2204);
    EXPECT_EQ(m->GetTagNo(), "V-100");
    EXPECT_EQ(m->GetDevice(), "2204");
    auto b = Valve(2102);
    b->SetTyp(2002);
    EXPECT_EQ(b->GetTagNo(), "Qel-2002");
    b->SetTyp(2202);
    EXPECT_EQ(b->GetTagNo(), "Zun-2202");
}

// GetChannel and GetChannel1 to GetChannel3 count in object order, GetDataChannel in data order.
// Data index d is object channel (d + 1) % 3: 0 gives the first input at 1, and 2 gives the output
// at 0.
TEST_F(ValveDriverTest, TwoChannelOrders) {
    auto m = Valve(2101);
    CBinChannel* output = m->GetChannel1();
    EXPECT_EQ(m->GetChannel(0), output);
    EXPECT_EQ(m->GetDataChannel(2), output);
    EXPECT_TRUE(output->IsOutput());
    EXPECT_EQ(m->GetChannel(1), m->GetDataChannel(0));
    EXPECT_EQ(m->GetChannel(1), m->GetChannel2());
    EXPECT_EQ(m->GetChannel(2), m->GetDataChannel(1));
    EXPECT_EQ(m->GetChannel(2), m->GetChannel3());
    EXPECT_FALSE(m->GetChannel2()->IsOutput());
    // Both lookups answer an index outside 0 to 2 with null, so callers can probe without a range
    // check of their own.
    for (int outside : {-1, 3, 100}) {
        EXPECT_EQ(m->GetChannel(outside), nullptr);
        EXPECT_EQ(m->GetDataChannel(outside), nullptr);
    }
    // The delay operations follow the data order: Ch1 and Ch2 the inputs, Ch3 the valve output.
    m->SetDelayOnCh3(70000);
    m->SetDelayOffCh1(250);
    m->SetDelayOnCh2(30);
    // The 70000 set above is cut to 60000, and the module's own getter below returns the cut value
    // too.
    EXPECT_EQ(output->GetDelayOn(), 60000);
    // Ch1 is data channel 0 and so object channel 1, the one GetChannel2 returns. For the inputs
    // the number in a delay method's name is one lower than in the channel getter's.
    EXPECT_EQ(m->GetChannel2()->GetDelayOff(), 250);
    EXPECT_EQ(m->GetChannel3()->GetDelayOn(), 30);
    EXPECT_EQ(m->GetDelayOnCh3(), 60000);
    // IsAnyChannelSimulated looks at every channel.
    EXPECT_FALSE(m->IsAnyChannelSimulated());
    output->SetAMode(1);
    EXPECT_TRUE(m->IsAnyChannelSimulated());
    // The simulated channel leaves no trace in the second status word.
    EXPECT_EQ(m->GetStatusWord2(), 0);
}

TEST_F(ValveDriverTest, CopiesKeepTheDescriptionAndAssignmentGoesAcrossVariants) {
    auto a = Valve(2101, 4);
    a->SetRemark("remark");
    a->GetCableFrom()[3] = "JB-4";
    switchamp::FillChannels(*a, false);
    // CopyModul returns a new object as a raw pointer; the unique_ptr takes over deleting it.
    std::unique_ptr<CModul> copy(model::CopyModul(*a, 2101));
    ASSERT_TRUE(copy);
    // Copying the copy shows that the first copy is complete enough to be a source itself.
    std::unique_ptr<CModul> copyOfCopy(model::CopyModul(*copy, 2101));
    ASSERT_TRUE(copyOfCopy);
    for (CModul* c : {copy.get(), copyOfCopy.get()}) {
        EXPECT_EQ(c->GetDeviceDescription(), "Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm");
        EXPECT_EQ(c->GetRemark(), "remark");
        EXPECT_EQ(c->GetCableFrom()[3], "JB-4");
        EXPECT_EQ(c->GetSectionCount(), 4);
        EXPECT_FLOAT_EQ(c->GetPower12V(), 1.05f);
        EXPECT_EQ(switchamp::ChannelText(*dynamic_cast<CModulValveDriver*>(c)), switchamp::ChannelText(*a));
        EXPECT_TRUE(c->GetChannel(0)->IsOutput());
    }
    // The same-class assignment takes slot, remark and channels across variants A and F; type,
    // texts and power of the target stay.
    auto f = Valve(2106, 9);
    ASSERT_TRUE(model::AssignModul(*f, *a));
    // The target was built for slot 9 and now has the source's 4, so an assignment also moves the
    // module.
    EXPECT_EQ(f->GetSlot(), 4);
    EXPECT_EQ(f->GetRemark(), "remark");
    EXPECT_EQ(switchamp::ChannelText(*f), switchamp::ChannelText(*a));
    EXPECT_EQ(f->GetTyp(), 2106);
    EXPECT_EQ(f->GetDevice(), "2106");
    EXPECT_FLOAT_EQ(f->GetPower12V(), 1.55f);
    // Not across families.
    auto amp = Build(1102);
    EXPECT_FALSE(model::AssignModul(*f, *amp));
}

// ---- data sections and status ----------------------------------------------------------------

TEST_F(ValveDriverTest, GoldenSections) {
    auto m = Valve(2113, 5);
    m->SetTagNo("VALVE-5");
    // Both offsets are two-byte numbers in section 0, input first and high byte first: 3 and 2
    // become 00 03 00 02 at 58 to 61.
    m->SetMapOffsetIn(3);
    m->SetMapOffsetOut(2);
    m->GetChannel1()->SetTagNo("OUT");
    m->GetChannel1()->SetLfdOn(1);
    // Delays take two bytes, high byte first: 0x1234 stands as 12 34 at 40-41, and the switch-off
    // delay of 500 set below as 01 F4 at 42-43.
    m->GetChannel1()->SetDelayOn(0x1234);
    m->GetChannel2()->SetTagNo("IN1");
    m->GetChannel2()->SetAMode(1);
    m->GetChannel2()->SetInputLogic(1);
    m->GetChannel3()->SetTagNo("IN2");
    m->GetChannel3()->SetFMode(2);
    m->GetChannel3()->SetDelayOff(500);
    // Section 0: the type code 2113 as 0x21 0x0D, 3 channels, 4 sections, the new module's Runswap
    // insert mark, one slot wide, the Modbus offsets.
    EXPECT_EQ(HexBytes(Encoded(*m, 0)),
              HexBytes(SectionBytes({{0, {5, 0, 'V', 'A', 'L', 'V', 'E', '-', '5'}},
                                     {34, {0x21, 0x0D, 3, 4}},
                                     {48, {0x40, 0, 0, 1}},
                                     {58, {0, 3, 0, 2}}})));
    // Section 1 the valve output, 2 and 3 the inputs (statuses 2 at 36-37 by default); 00 02 at
    // 44-45 in each.
    EXPECT_EQ(HexBytes(Encoded(*m, 1)),
              HexBytes(SectionBytes({{0, {5, 1, 'O', 'U', 'T'}}, {34, {0, 0, 2, 2, 0, 2, 0x12, 0x34, 0, 0, 0, 2}}})));
    // The A mode 1 stands at 34, and the input logic makes byte 39 a 3 where the other two
    // channels have 2. The F mode has byte 35, as the 2 in the next section shows.
    EXPECT_EQ(HexBytes(Encoded(*m, 2)),
              HexBytes(SectionBytes({{0, {5, 2, 'I', 'N', '1'}}, {34, {1, 0, 2, 2, 0, 3, 0, 0, 0, 0, 0, 2}}})));
    EXPECT_EQ(HexBytes(Encoded(*m, 3)),
              HexBytes(SectionBytes({{0, {5, 3, 'I', 'N', '2'}}, {34, {0, 2, 2, 2, 0, 2, 0, 0, 0x01, 0xF4, 0, 2}}})));
    // The sections run from 0 to 3, so 4 is the first index past the end; it encodes as a section
    // with nothing filled in.
    EXPECT_EQ(HexBytes(Encoded(*m, 4)), HexBytes(SectionBytes({})));

    // Decoded into a fresh module, every section gives the same bytes again.
    auto back = Valve(2113, 5);
    // All four sections are decoded before any is compared, so a later one that disturbed an
    // earlier one's settings would show.
    for (int s = 0; s <= 3; ++s) ASSERT_EQ(Decode(*back, s, Encoded(*m, s)), S_OK);
    for (int s = 0; s <= 3; ++s) EXPECT_EQ(HexBytes(Encoded(*back, s)), HexBytes(Encoded(*m, s))) << s;
    // A short or foreign section is refused and changes nothing.
    std::vector<uint8_t> shortSection = Encoded(*m, 2);
    shortSection.resize(40);
    // Changes the A mode inside the 40 bytes that remain. A decoder that took what it could before
    // noticing the length would leave 2 in the channel, where the last check wants 1.
    shortSection[34] = 2;
    EXPECT_EQ(Decode(*back, 2, shortSection), E_INVALIDARG);
    std::vector<uint8_t> foreign = Encoded(*m, 0);
    // Byte 0 holds the slot, and 9 does not match the module in slot 5.
    foreign[0] = 9;
    EXPECT_EQ(Decode(*back, 0, foreign), E_INVALIDARG);
    EXPECT_EQ(back->GetSlot(), 5);
    EXPECT_EQ(back->GetChannel2()->GetAMode(), 1);
}

// Each channel has two bits of the word, object channel 0 the lowest pair. The low bit is the
// value, which logic 1 flips; the high bit counts only where lfd is 1. In 0x802E the pairs from
// the bottom are 10, 11 and 10: the middle channel has lfd 0 and loses its high bit, so the
// statuses are 2, 1 and 2.
TEST_F(ValveDriverTest, StatusWordInObjectOrder) {
    struct Case {
        int word;
        int lfd[3];  // valve output, input 1, input 2
        int logic[3];
        // Goes with the top two bits in these cases: 10 gives 1, 11 gives 6 and 00 gives -1.
        int state;
        int status[3];
    };
    // The first two rows differ in one logic flag: 0x8005 holds the pairs 01, 01 and 00, so the
    // statuses 1, 1, 0 become 0, 1, 0 when channel 0 is flipped. In the last row the flipped pair
    // 11 turns into 10, which is status 2.
    const Case cases[] = {
        {0x8005, {1, 1, 1}, {0, 0, 0}, 1, {1, 1, 0}},
        {0x8005, {1, 1, 1}, {1, 0, 0}, 1, {0, 1, 0}},
        {0x802E, {1, 0, 1}, {0, 0, 0}, 1, {2, 1, 2}},
        {0xC03F, {0, 0, 0}, {0, 0, 1}, 6, {1, 1, 0}},
        {0x003F, {1, 1, 1}, {0, 1, 0}, -1, {3, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto m = Valve(2102);
        for (int k = 0; k < 3; ++k) {
            auto* ch = static_cast<CBinChannel*>(m->GetChannel(k));
            // Both settings shape the status, so they are in place before the word arrives.
            ch->SetLfdOn(c.lfd[k]);
            ch->SetInputLogic(c.logic[k]);
        }
        m->SetModulStatus(c.word, 0);
        EXPECT_EQ(m->GetState(), c.state);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m->GetChannel(k)->GetStatus(), c.status[k]) << k;
    }
}

// ---- the frame's store -----------------------------------------------------------------------

TEST_F(ValveDriverTest, FullWriteAndValueListInDataOrder) {
    auto m = Valve(2105, 5);
    switchamp::FillChannels(*m, false);
    m->GetChannel1()->SetTagNo("VALVE");
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    // TAGs K2 to K4: the inputs, then the valve output; the other names count 1 to 3.
    EXPECT_EQ(ValueText("M05TagNo. K2"), "VT_BSTR \"TAG-2\"");
    // The K number is the data index plus 2, so the second input, data channel 1, has K3, and K1
    // stays unused.
    EXPECT_EQ(ValueText("M05TagNo. K3"), "VT_BSTR \"TAG-3\"");
    EXPECT_EQ(ValueText("M05TagNo. K4"), "VT_BSTR \"VALVE\"");
    EXPECT_FALSE(Store().Has(Id(), "M05TagNo. K1"));
    EXPECT_EQ(ValueText("M05A-Mode Ch3"), "VT_I2 0");  // the valve output's (object channel 0)
    EXPECT_EQ(ValueText("M05A-Mode Ch1"), "VT_I2 1");
    EXPECT_EQ(ValueText("M05Delay On Ch3"), "VT_I4 100");
    EXPECT_EQ(ValueText("M05ModuleType"), "VT_BSTR \"2XXX Digital OUT + 2 Digital IN\"");
    // One byte configures the whole module, the same 0x30 that closes the frame description in the
    // cyclic data test.
    EXPECT_EQ(qz::testing::HexBytes(qz::testing::Bytes(Store().Value(Id(), "M05CfgData")->parray)), "30");
    EXPECT_EQ(Store().Group(Id(), "M05_DO_0_GR")->members,
              (std::vector<std::string>{"M05_DO_0", "M05Ch_0_INV", "M05Ch_0_NUM"}));
    // The fault group has the channel's NUM item but no INV item; that one is listed with the
    // value group above.
    EXPECT_EQ(Store().Group(Id(), "M05_DI_LFOUT_0_GR")->members,
              (std::vector<std::string>{"M05_DI_LFOUT_0", "M05Ch_0_NUM"}));
    EXPECT_EQ(Store().Group(Id(), "M05_DI_1_GR")->members,
              (std::vector<std::string>{"M05_DI_1", "M05Ch_1_INV", "M05Ch_1_NUM"}));
    EXPECT_EQ(Store().Group(Id(), "M05Module_GR")->members.size(), 11u);

    // A value-only write: one list of 60, or 36 without the terminal texts.
    Store().SetCreateOnValueWrite(true);
    // With omit at 1 the list loses 60 - 36 = 24 entries. The names checked at 24 and 25 keep
    // their places in both lists, so the entries left out come after them.
    for (const auto& [omit, size] : {std::pair{0, 60u}, std::pair{1, 36u}}) {
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, omit), S_OK);
        const auto lists = CallsOf("WriteList");
        // Each write makes two list calls and the values are in the second. Clearing the journal
        // in each pass keeps this count at 2.
        ASSERT_EQ(lists.size(), 2u);
        const StoreCall& list = lists.back();
        ASSERT_EQ(list.names.size(), size);
        EXPECT_EQ(list.names[0], "M05TagNo. K2");
        EXPECT_EQ(list.names[24], "M05TagNo. K4");
        EXPECT_EQ(VariantText(list.values[24]), "VT_BSTR \"VALVE\"");
        EXPECT_EQ(list.names[25], "M05A-Mode Ch3");
        if (size == 60u) {
            EXPECT_EQ(list.names[59], "M05C:6 Cable Name");
        }
    }

    // Read back into a fresh module of another variant: every setting in its place.
    auto back = Valve(2101, 5);
    // The items were written by a 2105 and are read by a 2101, found by the prefix M05. The
    // channels are what is compared here, not the type.
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 1), S_OK);
    EXPECT_EQ(switchamp::ChannelText(*back), switchamp::ChannelText(*m));

    // The delete removes TagNo. K2 to K4 and leaves the slot empty.
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // A sample of the sorts of names a write leaves: tags, value and fault items, an INV item, a
    // channel setting and the last terminal text.
    for (const char* name : {"M05TagNo. K2", "M05TagNo. K3", "M05TagNo. K4", "M05_DO_0", "M05_DI_LFOUT_0",
                             "M05Ch_0_INV", "M05A-Mode Ch3", "M05C:6 Cable Name"})
        EXPECT_FALSE(Store().Has(Id(), name)) << name;
    EXPECT_FALSE(Store().Group(Id(), "M05_DO_0_GR"));
}

// ---- cyclic data -----------------------------------------------------------------------------

TEST_F(ValveDriverTest, ItemsFrameRowsAndModbusEntriesAgree) {
    auto m = Valve(2101, 5);
    EXPECT_EQ(m->GetIoLength().input, 1);
    EXPECT_EQ(m->GetIoLength().output, 1);
    // Start bytes of the module's data, input 2 and output 1. They differ, so a mix-up of the two
    // areas would change the indexes below. The call moves each on by the one byte the module
    // takes, to 3 and 2.
    IoLength offsets{2, 1};
    Store().ClearJournal();
    IFbInstanceDataPtr store(&Store());
    ASSERT_EQ(m->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
    EXPECT_EQ(offsets.input, 3);
    EXPECT_EQ(offsets.output, 2);
    std::vector<std::string> order;
    std::map<std::string, LONG> items;
    std::map<std::string, LONG> types;
    for (const auto& call : Store().Calls().Of("WriteParameterInfo")) {
        order.push_back(call.record->m_name);
        items[call.record->m_name] = call.record->m_index;
        types[call.record->m_name] = call.record->m_objectType;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"M05_DI_1", "M05_DI_2", "M05_DI_LFOUT_0", "M05_DI_LF1", "M05_DI_LF2",
                                               "M05Ch_0_INV", "M05Ch_1_INV", "M05Ch_2_INV", "M05_DO_0", "M05Ch_0_NUM",
                                               "M05Ch_1_NUM", "M05Ch_2_NUM"}));
    // The output's fault item and its INV item share one bit of the input area, byte 2 bit 1, so
    // the output's validity is read back from the inputs.
    EXPECT_EQ(items["M05_DI_LFOUT_0"], 17);
    EXPECT_EQ(items["M05Ch_0_INV"], 17);
    // An input's value bit is followed by its fault bit: channel 1 has 18 and 19, channel 2 has 20
    // and 21.
    EXPECT_EQ(items["M05_DI_1"], 18);
    EXPECT_EQ(items["M05_DI_2"], 20);
    EXPECT_EQ(items["M05_DO_0"], 8);
    EXPECT_EQ(types["M05_DO_0"], FDT_OUTPUT_SIGNAL);
    EXPECT_EQ(types["M05_DI_LFOUT_0"], FDT_INPUT_SIGNAL);

    // The frame description's rows at the same bytes: inputs at 2, the output at 1.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz-valve-rows-" + std::to_string(getpid()));
    std::string text;
    {
        // The inner block ends the file object's life before the path is removed.
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        // The last argument picks the part: 0 the input rows, 1 the output rows, 2 the closing
        // configuration line. The result is the number of bytes taken, 0 for the closing line,
        // which takes none.
        EXPECT_EQ(m->WriteFrameDescription(&file, 2, 0), 1);
        // The input part leaves its address in the module. The output part is handed only its own
        // offset 1, yet its row names the fault bit at byte 2, bit 1, so the inputs have to be
        // written first.
        EXPECT_EQ(m->GetFrameInputAddress(), 2);
        EXPECT_EQ(m->WriteFrameDescription(&file, 1, 1), 1);
        EXPECT_EQ(m->WriteFrameDescription(&file, 0, 2), 0);
        CString all;
        file.ReadAll(all);
        text = all.Str();
    }
    std::filesystem::remove(path);
    const std::string q = "\"\"\"";
    // After the READ-B or WRITE-B field come byte, bit and size, then byte and bit of the invalid
    // signal, with 255 as the byte where there is none. DI_5_2 lies at byte 2, bit 4 and has its
    // invalid bit at byte 2, bit 5.
    const std::string expected =
        "Module:;" + q + "5" + q + ";" + q + "EP05" + q + ";2XXX Digital OUT + 2 Digital IN;;;;;;;\r\n" +  //
        q + "DI_5_LFOUT0" + q + ";READ-B;2;1;1;255;0;255;0;1;\r\n" +                                       //
        q + "DI_5_1" + q + ";READ-B;2;2;1;2;3;255;0;0;\r\n" +                                              //
        q + "DI_5_LF1" + q + ";READ-B;2;3;1;255;0;255;0;1;\r\n" +                                          //
        q + "DI_5_2" + q + ";READ-B;2;4;1;2;5;255;0;0;\r\n" +                                              //
        q + "DI_5_LF2" + q + ";READ-B;2;5;1;255;0;255;0;1;\r\n" +                                          //
        "Module:;" + q + "5" + q + ";" + q + "EP05" + q + ";2XXX Digital OUT + 2 Digital IN;;;;;;;\r\n" +  //
        q + "DO_5_0" + q + ";WRITE-B;1;0;1;2;1;255;0;0;\r\n" +                                             //
        "2XXX Digital OUT + 2 Digital IN;0x30;\r\n";
    EXPECT_EQ(text, expected);
    // Item bits and row positions agree: byte × 8 + bit (the output row in the output area).
    EXPECT_EQ(items["M05_DI_LFOUT_0"], 2 * 8 + 1);
    EXPECT_EQ(items["M05_DI_2"], 2 * 8 + 4);
    EXPECT_EQ(items["M05_DO_0"], 1 * 8 + 0);

    // Modbus: the inputs for kind 3 at the input offset, the valve output for kind 4.
    m->SetMapOffsetIn(3);
    m->SetMapOffsetOut(2);
    // AddModbusMapping gets a bare pointer and no length, so the table has the full capacity.
    std::vector<CModbusMapEntry> table(model::kModbusMapCapacity);
    int count = 0;
    // The module's signals are single bits, which belong to kinds 3 and 4, so these two kinds add
    // nothing.
    for (int kind : {1, 2}) m->AddModbusMapping(kind, table.data(), count, 7);
    EXPECT_EQ(count, 0);
    m->AddModbusMapping(3, table.data(), count, 7);
    ASSERT_EQ(count, 2);
    // The input offset counts bytes and the address bits: 3 × 8 = 24. The first input opens the
    // area, with no gap left for the output; the output below gets 2 × 8 = 16 in the same way.
    EXPECT_EQ(table[0].m_nBitAddress, 24);
    EXPECT_EQ(table[0].m_nChannel, 1);
    // Channels are named by their object number, so the two inputs are 1 and 2 and the output is
    // 0.
    EXPECT_EQ(table[1].m_nChannel, 2);
    EXPECT_EQ(table[1].m_nValue, 7);
    // The call reports through count how many entries there are, so it goes back to 0 and the
    // output's entry is looked for in table[0].
    count = 0;
    m->AddModbusMapping(4, table.data(), count, 7);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table[0].m_nBitAddress, 16);
    EXPECT_EQ(table[0].m_nChannel, 0);
    EXPECT_EQ(table[0].m_nSlot, 5);
}

}  // namespace
