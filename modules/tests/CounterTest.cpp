// The counter module (CModulCounter): its operating modes as one table (lengths, identifier
// byte, type text, process items and groups), its variants, the Runswap change test, status,
// data sections and the frame's store (items, groups, values, the structure that follows the mode).

#include <map>

#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "modules/counter/CModulCounter.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using qz::testing::HexBytes;
using qz::testing::StoreCall;
using qz::testing::VariantText;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

class CounterTest : public switchamp::SwitchAmpFixture {
protected:
    std::unique_ptr<CModulCounter> Counter(int code = 1103, int slot = 3) {
        return familytest::Build<CModulCounter>(code, slot);
    }
    static void SetMode(CModulCounter& m, int mode) { m.GetChannel1()->SetMeasurementMethode(mode); }

    // The items the configuration write gives, in order: "name index type size object".
    std::vector<std::string> ItemsWritten(CModulCounter& m, IoLength& offsets) {
        Store().ClearJournal();
        IFbInstanceDataPtr store(&Store());
        EXPECT_EQ(m.DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
        std::vector<std::string> out;
        for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo")) {
            const auto& r = *call.record;
            out.push_back(r.m_name + " " + std::to_string(r.m_index) + " " + std::to_string(r.m_dataType) + " " +
                          std::to_string(r.m_size) + " " + std::to_string(r.m_objectType) + " " +
                          VariantText(r.m_value));
        }
        return out;
    }
    std::vector<std::string> Members(const std::string& group) const {
        const auto g = Store().Group(Id(), group);
        return g ? g->members : std::vector<std::string>{"(no group)"};
    }
    std::string CfgDataOf(const std::string& prefix) const {
        const auto v = Store().Value(Id(), prefix + "CfgData");
        return v && (v->vt & VT_ARRAY) ? HexBytes(qz::testing::Bytes(v->parray)) : "(none)";
    }
};

// ---- the mode table --------------------------------------------------------------------------------

struct ModeCase {
    int mode;
    IoLength io;
    const char* cfg;        // with "Dp-Cfg Impuls32" 0x51
    const char* cfgStrict;  // with 0xD1 (the consistency bit)
    const char* typeText;
    std::vector<std::string> items;  // at input offset 6: name, bit index, data type, size, object type, value
};

const ModeCase kModeCases[] = {
    {0, {2, 0}, "50", "50", "1X03 Frequency Input",
     {"M03_Count_0 48 4 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0"}},
    {1, {2, 0}, "50", "50", "1X03 Frequency Input",
     {"M03_Count_0 48 4 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0"}},
    {2, {4, 0}, "51", "D1", "1X03 Pulse Counter", {"M03_Count_0 48 19 32 43 VT_UI4 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0"}},
    {3, {4, 0}, "51", "D1", "1X03 Pulse Counter", {"M03_Count_0 48 19 32 43 VT_UI4 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0"}},
    {4, {2, 0}, "50", "50", "1X03 Pulse Counter 12",
     {"M03_Count_0 48 23 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0"}},
    {5, {2, 0}, "50", "50", "1X03 Pulse Counter 12",
     {"M03_Count_0 48 23 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0"}},
    // The 28-bit counter: 4 bytes each way, 0x71; no second count, its channel number all the same.
    {6, {4, 4}, "71", "F1", "1X03 Pulse Counter 28",
     {"M03_Count_0 48 19 32 43 VT_UI4 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 73 11 1 1 VT_I2 0",
      "M03Ch_1_NUM 0 23 16 46 VT_UI2 1"}},
    {7, {4, 4}, "71", "F1", "1X03 Pulse Counter 28",
     {"M03_Count_0 48 19 32 43 VT_UI4 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 73 11 1 1 VT_I2 0",
      "M03Ch_1_NUM 0 23 16 46 VT_UI2 1"}},
    {8, {6, 0}, "52", "D2", "1X03 Frequency+Counter",
     {"M03_Count_0 48 4 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0",
      "M03_Count_1 64 19 32 43 VT_UI4 0", "M03Ch_1_NUM 0 23 16 46 VT_UI2 1"}},
    {9, {6, 0}, "52", "D2", "1X03 Frequency+Counter",
     {"M03_Count_0 48 4 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0",
      "M03_Count_1 64 19 32 43 VT_UI4 0", "M03Ch_1_NUM 0 23 16 46 VT_UI2 1"}},
    // Not offered by the dialog: no consistency bit whatever the setting.
    {12, {6, 0}, "52", "52", "1X03 Frequency+Counter",
     {"M03_Count_0 48 4 12 43 VT_UI2 0", "M03Ch_0_NUM 0 23 16 46 VT_UI2 0", "M03Ch_0_INV 57 11 1 1 VT_I2 0",
      "M03_Count_1 64 19 32 43 VT_UI4 0", "M03Ch_1_NUM 0 23 16 46 VT_UI2 1"}},
};

// The module, the station's configuration and the store agree on every mode.
TEST_F(CounterTest, ModeTableDecidesLengthsIdentifierTypeTextAndItems) {
    for (const ModeCase& c : kModeCases) {
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(std::to_string(c.mode) + (strict ? " 0xD1" : " 0x51"));
            app.SetDpCfgImpuls32(strict ? 0xD1 : 0x51);
            CModulList list;
            POSITION pos = nullptr;
            auto* unit = static_cast<CModul0*>(list.CreateModul(8105, pos, FALSE));
            ASSERT_NE(unit, nullptr);
            unit->GetBkParameter1()->SetDpMode(0);
            auto* m = dynamic_cast<CModulCounter*>(list.CreateModul(1103, pos, FALSE));
            ASSERT_NE(m, nullptr);
            m->SetSlot(3);
            m->SetRunswapStatus(0);
            SetMode(*m, c.mode);

            EXPECT_EQ(m->GetIoLength(), c.io);
            EXPECT_EQ(m->GetModuleTypeText(), c.typeText);
            // The frame description's text: the combined modes' "0x52" whatever the setting.
            EXPECT_EQ(m->CfgText(), c.mode >= 8 ? CString("0x52") : CString("0x") + (strict ? c.cfgStrict : c.cfg));
            // The station's configuration: the comm unit's bytes (none in DP mode 0), slot 3.
            const int length = list.BuildCfgData();
            int bufferLength = 0;
            const BYTE* buffer = unit->GetBkParameter1()->GetBuffer(bufferLength);
            ASSERT_EQ(length, 3);
            EXPECT_EQ(HexBytes(std::vector<uint8_t>(buffer + 2, buffer + 3)), strict ? c.cfgStrict : c.cfg);
            EXPECT_EQ(unit->GetBkParameter1()->GetInputBytes(), c.io.input);
            EXPECT_EQ(unit->GetBkParameter1()->GetOutputBytes(), c.io.output);

            ASSERT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 1), S_OK);
            EXPECT_EQ(CfgDataOf("M03"), strict ? c.cfgStrict : c.cfg);
            EXPECT_EQ(ValueText("M03ModuleType"), std::string("VT_BSTR \"") + c.typeText + "\"");
            IoLength offsets{6, 1};
            EXPECT_EQ(ItemsWritten(*m, offsets), c.items);
            EXPECT_EQ(offsets, (IoLength{6 + c.io.input, 1 + c.io.output}));
        }
    }
}

TEST_F(CounterTest, VariantsSetEveryFlag) {
    struct Case {
        int code;
        WORD stored;
        const char* number;
        const char* description;
        const char* tag;
        BOOL ex;
        BOOL zun;
    };
    const Case cases[] = {
        {1003, 1003, "1003", "Cnt / Freq. Converter, 1 Ch", "Qel-1003", FALSE, FALSE},
        {1103, 1103, "1103", "Cnt / Freq. Converter, Ex, 1 Ch", "Qel-1103", TRUE, FALSE},
        {1203, 1103, "1203", "Cnt / Freq. Conv., Ex(i), Field, 1 Ch", "Zun-1203", TRUE, TRUE},
        {1303, 1103, "1303", "Cnt/Freq. Conv., Ex(e), Field, 1 Ch", "Zun-1303", TRUE, TRUE},
        {4711, 1103, "1103", "Cnt / Freq. Converter, Ex, 1 Ch", "Qel-1103", TRUE, FALSE},
    };
    const std::map<int, const char*> earlierTags = {{1003, "Qel-1003"}, {1203, "Zun-1203"}, {1303, "Zun-1303"}};
    for (const Case& c : cases) {
        // Whatever variant came before: 1003 then 1103 gives Ex again. Only the default TAG
        // "Qel-1103" follows the variant; an earlier variant's stays (1203 then 1003: "Zun-1203").
        for (int before : {1003, 1103, 1203, 1303}) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(c.code));
            auto m = Counter(before);
            ASSERT_TRUE(m);
            m->SetTyp(WORD(c.code));
            EXPECT_EQ(m->GetTyp(), c.stored);
            EXPECT_EQ(m->GetDevice(), c.number);
            EXPECT_EQ(m->GetDeviceDescription(), c.description);
            EXPECT_EQ(m->GetTagNo(), before == 1103 ? c.tag : earlierTags.at(before));
            EXPECT_EQ(m->IsEx(), c.ex);
            EXPECT_EQ(m->IsZun(), c.zun);
            EXPECT_FLOAT_EQ(m->GetPower12V(), 0.56f);
            EXPECT_EQ(m->GetModelName(), "Qel-1103");
        }
    }
    auto m = Counter(1103);
    EXPECT_STREQ(m->GetRuntimeClass()->m_lpszClassName, "CModulCounter");
    EXPECT_EQ(m->GetKindText(), "Frequency/puls counter");
    EXPECT_EQ(m->GetSectionCount(), 3);
    EXPECT_EQ(m->GetNumOfAnaChannel(), 1);
    EXPECT_EQ(m->GetBinChannelCount(), 0);
    // The terminal count is the length of the terminal table, as the text arrays are.
    EXPECT_EQ(m->GetTerminalCount(), 4);
    EXPECT_EQ(m->GetCableFrom().GetSize(), 4);
    EXPECT_EQ(m->GetTerminalNumbers()[3], 5);
    m->SetTagNo("FQ-1");
    m->SetTyp(1203);
    EXPECT_EQ(m->GetTagNo(), "FQ-1");
}

// The mode pairs compared: only the frequency and the 12-bit counting pairs (two input bytes
// each) pass for one another; the setting of the consistency bit plays no part.
TEST_F(CounterTest, RunswapChangeTestComparesTheModePairs) {
    struct Case {
        int last;
        int mode;
        BYTE setting;
        BOOL changed;
    };
    const Case cases[] = {
        {0, 5, 0x51, FALSE}, {2, 3, 0x51, FALSE}, {3, 8, 0x51, TRUE},  {9, 8, 0x51, FALSE}, {0, 1, 0x51, FALSE},
        {4, 2, 0x51, TRUE},  {6, 7, 0x51, FALSE}, {8, 12, 0x51, TRUE}, {8, 12, 0xD1, TRUE}, {2, 6, 0x51, TRUE},
        {8, 10, 0x51, TRUE}, {9, 10, 0x51, TRUE}, {10, 12, 0x51, TRUE}, {10, 12, 0xD1, TRUE}, {12, 13, 0xD1, FALSE},
        {5, 0, 0xD1, FALSE}, {-1, 0, 0x51, FALSE}, {-1, 2, 0x51, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.mode));
        app.SetDpCfgImpuls32(c.setting);
        auto m = Counter();
        m->SetLastMode(c.last);
        SetMode(*m, c.mode);
        EXPECT_EQ(m->IsModeChanged(), c.changed);
    }
}

TEST_F(CounterTest, StatusCopiesAndModbus) {
    auto m = Counter();
    m->SetModulStatus(0x8003, 0);
    EXPECT_EQ(m->GetChannel1()->GetStatus(), 3);
    m->SetModulStatus(0x8005, 1);
    EXPECT_EQ(m->GetChannel1()->GetStatus(), 3);
    EXPECT_EQ(m->GetChannel2()->GetStatus(), 0);

    m->SetMaxCount(123456789);
    m->SetPreDivider(7);
    m->SetCounterCommand(1);
    m->SetCounterParam1(4);
    m->SetLastMode(8);
    m->GetChannel2()->SetFailSafeValue(5000);
    auto copy = std::unique_ptr<CModul>(model::CopyModul(*m, 1103));
    auto* c = dynamic_cast<CModulCounter*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetMaxCount(), 123456789);
    EXPECT_EQ(c->GetPreDivider(), 7);
    EXPECT_EQ(c->GetLastMode(), 8);
    EXPECT_EQ(c->GetChannel2()->GetFailSafeValue(), 5000);
    // The assignment takes the settings but not the last mode.
    auto other = Counter(1103, 9);
    other->SetTyp(1203);
    ASSERT_TRUE(model::AssignModul(*other, *m));
    EXPECT_EQ(other->GetMaxCount(), 123456789);
    EXPECT_EQ(other->GetCounterCommand(), 1);
    EXPECT_EQ(other->GetCounterParam1(), 4);
    EXPECT_EQ(other->GetChannel2()->GetFailSafeValue(), 5000);
    EXPECT_EQ(other->GetLastMode(), 0);
    EXPECT_EQ(other->GetDevice(), "1203");

    // One register entry of kind 1 at the input offset − 65; nothing for the other kinds.
    m->SetMapOffsetIn(100);
    std::vector<CModbusMapEntry> table(model::kModbusMapCapacity);
    int count = 0;
    for (int kind : {2, 3, 4}) m->AddModbusMapping(kind, table.data(), count, 7);
    EXPECT_EQ(count, 0);
    SetMode(*m, 8);
    m->AddModbusMapping(1, table.data(), count, 7);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table[0].m_nBitAddress, 35);
    EXPECT_EQ(table[0].m_nSlot, 3);
    EXPECT_EQ(table[0].m_nChannel, 0);
    EXPECT_EQ(table[0].m_nValue, 7);
}

// ---- data sections ---------------------------------------------------------------------------------

TEST_F(CounterTest, GoldenSectionsOfANewModule) {
    app.SetRunswapEnabled(FALSE);
    auto m = Counter(1103, 3);
    m->SetMapOffsetIn(0x12);
    m->SetMapOffsetOut(0x34);
    const std::vector<uint8_t> s0 = SectionBytes({{0, {3, 0, 'Q', 'e', 'l', '-', '1', '1', '0', '3'}},
                                                  {34, {0x11, 0x03, 0x01, 0x03, 0x00, 0x00}},
                                                  {51, {1}},
                                                  {58, {0, 0x12, 0, 0x34}}});
    EXPECT_EQ(HexBytes(Encoded(*m, 0)), HexBytes(s0));
    EXPECT_EQ(HexBytes(Encoded(*m, 1)), HexBytes(SectionBytes({{0, {3, 1}}, {42, {2, 1}}, {50, {2, 1}}})));
    const std::vector<uint8_t> s2 = SectionBytes({{0, {3, 2, 0, 0, 0, 1, 0x27, 0x10, 0xC3, 0x50, 0, 1, 0, 0, 0xEA, 0x60}},
                                                  {22, {0x00, 0x98, 0x96, 0x80, 1, 3, 0, 10, 0, 1}}});
    EXPECT_EQ(HexBytes(Encoded(*m, 2)), HexBytes(s2));
    EXPECT_EQ(HexBytes(Encoded(*m, 3)), HexBytes(SectionBytes({})));

    // Values of both sets, the ranges in thousandths of a hertz, the pre-divider from 1.
    SetMode(*m, 8);
    m->GetChannel1()->SetTagNo("FQ-3");
    m->GetChannel1()->SetSimulationValue(-12.5);
    m->GetChannel1()->SetFailSafeValue(2.29);
    m->GetChannel2()->SetSimulationValue(123456789);
    m->GetChannel2()->SetFailSafeValue(-5);
    m->GetChannel1()->SetLowerRange(12.5f);
    m->SetPreDivider(299);
    const std::vector<uint8_t> s1 = Encoded(*m, 1);
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(s1.begin() + 36, s1.begin() + 52)),
              "07 5B CD 15 FB 1E 02 01 FF FF FF FB 00 E5 02 01");
    const std::vector<uint8_t> s2b = Encoded(*m, 2);
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(s2b.begin() + 2, s2b.begin() + 4)), "00 08");
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(s2b.begin() + 18, s2b.begin() + 22)), "00 00 30 D4");
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(s2b.begin() + 30, s2b.begin() + 32)), "01 2C");
    EXPECT_EQ(HexBytes(std::vector<uint8_t>(s2b.begin() + 62, s2b.begin() + 64)), "00 08");

    // Into a fresh module and out again: the same bytes.
    auto back = Counter(1103, 3);
    for (int s = 0; s <= 2; ++s) ASSERT_EQ(Decode(*back, s, Encoded(*m, s)), S_OK) << s;
    for (int s = 0; s <= 2; ++s) EXPECT_EQ(HexBytes(Encoded(*back, s)), HexBytes(Encoded(*m, s))) << s;
    EXPECT_DOUBLE_EQ(back->GetChannel1()->GetSimulationValue(), -12.5);
    EXPECT_DOUBLE_EQ(back->GetChannel2()->GetSimulationValue(), 123456789);
    EXPECT_EQ(back->GetPreDivider(), 299);
    EXPECT_EQ(back->GetChannel1()->GetTagNo(), "FQ-3");

    // A device without a last mode (FF FF) gives the mode decoded; in Runswap mode the section
    // carries the module's last mode.
    std::vector<uint8_t> noLast = Encoded(*m, 2);
    noLast[2] = 0, noLast[3] = 2, noLast[62] = 0xFF, noLast[63] = 0xFF;
    back->SetLastMode(9);
    ASSERT_EQ(Decode(*back, 2, noLast), S_OK);
    EXPECT_EQ(back->GetMode(), 2);
    EXPECT_EQ(back->GetLastMode(), 2);
    app.SetRunswapEnabled(TRUE);
    back->SetLastMode(5);
    const std::vector<uint8_t> runswap = Encoded(*back, 2);
    EXPECT_EQ(runswap[63], 5);
}

TEST_F(CounterTest, BadSectionsChangeNothing) {
    auto m = Counter(1103, 3);
    SetMode(*m, 2);
    m->SetPreDivider(4);
    m->SetLastMode(2);
    const std::vector<uint8_t> good = Encoded(*m, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HRESULT hr;
    };
    std::vector<uint8_t> shortSection = good;
    shortSection.resize(40);
    std::vector<uint8_t> foreign = good;
    foreign[0] = 9;
    std::vector<uint8_t> badMode = good;
    badMode[3] = 16;
    badMode[63] = 20;
    std::vector<uint8_t> noDivider = good;
    noDivider[30] = 0, noDivider[31] = 0;
    const Case cases[] = {
        {"short", shortSection, E_INVALIDARG},
        {"foreign slot", foreign, E_INVALIDARG},
        {"mode 16 and last mode 20", badMode, S_OK},
        {"pre-divider field 0", noDivider, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(*m, 2, c.bytes), c.hr);
        EXPECT_EQ(m->GetMode(), 2);
        EXPECT_EQ(m->GetLastMode(), 2);
        EXPECT_EQ(m->GetPreDivider(), 4);
    }
}

// ---- the frame's store -----------------------------------------------------------------------------

TEST_F(CounterTest, FullWriteGroupsAndTheValueLists) {
    struct Case {
        int mode;
        std::vector<std::string> count0;
        std::vector<std::string> count1;  // empty: no group
        size_t moduleMembers;
    };
    const Case cases[] = {
        {0, {"M03_Count_0", "M03Ch_0_INV", "M03Ch_0_NUM"}, {}, 6},
        {2, {"M03_Count_0", "M03Ch_0_NUM"}, {}, 6},
        // Mode 6 writes no _Count_1, yet its group lists it.
        {6, {"M03_Count_0", "M03Ch_0_INV", "M03Ch_0_NUM"}, {"M03_Count_1", "M03Ch_0_INV", "M03Ch_1_NUM"}, 7},
        {8, {"M03_Count_0", "M03Ch_0_INV", "M03Ch_0_NUM"}, {"M03_Count_1", "M03Ch_0_INV", "M03Ch_1_NUM"}, 7},
        // The modes from 10 write _Count_1 and Ch_1_NUM but define no group for them.
        {10, {"M03_Count_0", "M03Ch_0_INV", "M03Ch_0_NUM"}, {}, 6},
        {15, {"M03_Count_0", "M03Ch_0_INV", "M03Ch_0_NUM"}, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto m = Counter(1103, 3);
        SetMode(*m, c.mode);
        m->SetLastMode(c.mode);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        EXPECT_EQ(Members("M03_Count_0_GR"), c.count0);
        if (c.count1.empty()) {
            EXPECT_FALSE(Store().Group(Id(), "M03_Count_1_GR"));
        } else {
            EXPECT_EQ(Members("M03_Count_1_GR"), c.count1);
        }
        for (const std::vector<std::string>* group : {&c.count0, &c.count1})
            for (const std::string& member : *group)
                EXPECT_EQ(Store().Has(Id(), member), c.mode != 6 || member != "M03_Count_1") << member;
        if (c.mode >= 10) {
            EXPECT_TRUE(Store().Has(Id(), "M03_Count_1"));
            EXPECT_TRUE(Store().Has(Id(), "M03Ch_1_NUM"));
        }
        const std::vector<std::string> module = Members("M03Module_GR");
        ASSERT_EQ(module.size(), c.moduleMembers);
        EXPECT_EQ(module[5], "M03_Count_0_GR");
        // "Slot" keeps the one type every module writes.
        EXPECT_EQ(ValueText("M03Slot"), "VT_I4 3");
        EXPECT_EQ(ValueText("M03Pulse"), "VT_I2 " + std::to_string(c.mode));
        EXPECT_EQ(ValueText("M03C:5 Cable Name"), "VT_BSTR \" \"");
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
        for (const char* name : {"M03_Count_0", "M03_Count_1", "M03Ch_0_INV", "M03Ch_1_NUM", "M03Pulse",
                                 "M03Runswap Last Mode", "M03C:5 Cable Name"})
            EXPECT_FALSE(Store().Has(Id(), name)) << name;
        EXPECT_FALSE(Store().Group(Id(), "M03_Count_0_GR"));
    }

    // The value-only list: 37 names, or 21 without the cable texts (upload).
    auto m = Counter(1103, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    for (const auto& [omit, size] : {std::pair{0, 37u}, std::pair{1, 21u}}) {
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, omit), S_OK);
        const auto lists = Store().Calls().Of("WriteList");
        ASSERT_EQ(lists.size(), 2u);
        const StoreCall& list = lists.back();
        ASSERT_EQ(list.names.size(), size);
        EXPECT_EQ(list.names[0], "M03A-Mode Ch1");
        EXPECT_EQ(list.names[14], "M03Pulse");
        EXPECT_EQ(list.names[20], "M03Runswap Last Mode");
        if (size == 37u) {
            EXPECT_EQ(list.names[21], "M03C:1 Cable from");
            EXPECT_EQ(list.names[36], "M03C:5 Cable Name");
        }
        // No structure rewritten while the mode is the last mode.
        EXPECT_TRUE(Store().Calls().Of("DefineGroup").empty());
    }
}

TEST_F(CounterTest, ValueOnlyWriteRebuildsTheStructureWhenTheItemsChange) {
    Store().SetCreateOnValueWrite(true);
    auto m = Counter(1103, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);

    // 0 to 1: only the direction; the same items.
    SetMode(*m, 1);
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_TRUE(Store().Calls().Of("DefineGroup").empty());
    EXPECT_TRUE(Store().Calls().Of("DeleteParameter").empty());
    EXPECT_EQ(ValueText("M03Pulse"), "VT_I2 1");

    // 0 to 2: the invalid bit and the old groups go, the 32-bit structure comes.
    SetMode(*m, 2);
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_FALSE(Store().Has(Id(), "M03Ch_0_INV"));
    EXPECT_EQ(Members("M03_Count_0_GR"), (std::vector<std::string>{"M03_Count_0", "M03Ch_0_NUM"}));
    EXPECT_EQ(Store().Record(Id(), "M03_Count_0")->m_size, 32);
    EXPECT_EQ(CfgDataOf("M03"), "51");
    EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"1X03 Pulse Counter\"");
    EXPECT_FALSE(m->IsModified());

    // A rebuild the store refuses part-way is answered and the module stays modified; the next
    // value-only write rebuilds again, even after the last mode moved on.
    SetMode(*m, 8);
    m->SetModified();
    Store().Answer("DefineGroup", "M03_Count_1_GR", 0, FDT_E_DATA_FAIL);
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), FDT_E_DATA_FAIL);
    EXPECT_TRUE(m->IsModified());
    Store().ClearAnswers();
    m->SetLastMode(8);
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(Members("M03_Count_1_GR"), (std::vector<std::string>{"M03_Count_1", "M03Ch_0_INV", "M03Ch_1_NUM"}));
    EXPECT_FALSE(m->IsModified());
    // Done once, the structure is not written again.
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_TRUE(Store().Calls().Of("DefineGroup").empty());
}

// Every value comes back; the last mode is the mode read, whatever the store kept for it.
TEST_F(CounterTest, ReadBackKeepsEveryValueAndTakesTheModeReadAsLastMode) {
    auto m = Counter(1103, 3);
    SetMode(*m, 8);
    m->SetLastMode(2);
    m->SetPreDivider(12);
    m->GetChannel1()->SetLowerRange(0.1f);
    m->GetChannel1()->SetUpperRange(12345.0f);
    m->GetChannel1()->SetSimulationStatus(3);
    m->GetChannel1()->SetSimulationWithStatus(0);
    m->GetChannel1()->SetLfdDelay(250);
    // Not exact in single precision: stored as VT_R8 and read back unchanged.
    m->GetChannel2()->SetSimulationValue(123456789);
    m->GetChannel2()->SetFailSafeValue(16777216);
    m->GetCableName()[2] = "N4";
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    const auto simulation2 = Store().Value(Id(), "M03Simulation Ch2");
    ASSERT_TRUE(simulation2);
    EXPECT_EQ(simulation2->vt, VT_R8);
    EXPECT_EQ(simulation2->dblVal, 123456789.0);
    const auto failSafe2 = Store().Value(Id(), "M03Fail Safe Ch2");
    ASSERT_TRUE(failSafe2);
    EXPECT_EQ(failSafe2->vt, VT_R4);
    EXPECT_EQ(failSafe2->fltVal, 16777216.0f);
    EXPECT_EQ(ValueText("M03Simulation Status Ch1"), "VT_I2 3");

    for (const bool lists : {true, false}) {
        SCOPED_TRACE(lists ? "list read" : "single reads");
        if (!lists) Store().FailLists();
        auto back = Counter(1003, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_EQ(back->GetMode(), 8);
        EXPECT_EQ(back->GetLastMode(), 8);
        EXPECT_EQ(back->GetPreDivider(), 12);
        EXPECT_FLOAT_EQ(back->GetChannel1()->GetLowerRange(), 0.1f);
        EXPECT_FLOAT_EQ(back->GetChannel1()->GetUpperRange(), 12345.0f);
        EXPECT_EQ(back->GetChannel1()->GetSimulationStatus(), 3);
        EXPECT_EQ(back->GetChannel1()->GetSimulationWithStatus(), 0);
        EXPECT_EQ(back->GetChannel1()->GetLfdDelay(), 250);
        EXPECT_EQ(back->GetChannel2()->GetSimulationValue(), 123456789.0);
        EXPECT_EQ(back->GetChannel2()->GetFailSafeValue(), 16777216.0);
        EXPECT_EQ(back->GetCableName()[2], "N4");
        EXPECT_FALSE(back->IsModified());
    }
}

TEST_F(CounterTest, ReadTakesOnlyValuesOfTheirTypeAndRange) {
    auto m = Counter(1103, 3);
    SetMode(*m, 2);
    m->SetLastMode(3);
    struct Case {
        const char* name;
        _variant_t value;
        int mode;
        int lastMode;
    };
    const Case cases[] = {
        {"M03Pulse", _variant_t(LONG(5)), 4, 4},                // VT_I4: not the table's type
        {"M03Pulse", _variant_t(SHORT(16)), 4, 4},              // no mode
        {"M03Pulse", _variant_t(SHORT(9)), 9, 9},               // the mode read is the last mode
        {"M03Runswap Last Mode", _variant_t(SHORT(3)), 2, 2},   // the stored one is not taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Put(c.name, c.value);
        auto back = Counter(1103, 3);
        SetMode(*back, 4);
        back->SetLastMode(7);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        EXPECT_EQ(back->GetMode(), c.mode);
        EXPECT_EQ(back->GetLastMode(), c.lastMode);
    }
    // Without a stored last mode the read gives the mode read.
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63617, 1), S_OK);
    ASSERT_FALSE(Store().Has(Id(), "M03Runswap Last Mode"));
    auto back = Counter(1103, 3);
    back->SetLastMode(7);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_EQ(back->GetLastMode(), 2);
}

// A status word in the store is taken whole, as the list read and the single reads find it: its
// low byte gives the status and bit 8 the "with status" flag (a single read's VT_I4 gives its
// low 16 bits first).
TEST_F(CounterTest, ReadSplitsStatusWordsIntoStatusAndFlag) {
    struct Case {
        const char* name;
        _variant_t value;
        bool lists;
        const char* expected;  // simulation status/flag, fail-safe status/flag
    };
    const Case cases[] = {
        {"M03Simulation Status Ch1", _variant_t(SHORT(0x305)), true, "5/1 2/1"},
        {"M03Simulation Status Ch1", _variant_t(SHORT(0x201)), false, "1/0 2/1"},
        {"M03Fail Safe Status Ch1", _variant_t(SHORT(-1)), true, "2/1 255/1"},
        {"M03Fail Safe Status Ch1", _variant_t(LONG(0x10304)), false, "2/1 4/1"},
    };
    auto m = Counter(1103, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.lists ? " list read" : " single reads"));
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Put(c.name, c.value);
        if (!c.lists) Store().FailLists();
        auto back = Counter(1103, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        const CAdvAnalogChannel& ch = back->Channel1();
        EXPECT_EQ(std::to_string(ch.GetSimulationStatus()) + "/" + std::to_string(ch.GetSimulationWithStatus()) + " " +
                      std::to_string(ch.GetFailSafeStatus()) + "/" + std::to_string(ch.GetFailSafeWithStatus()),
                  c.expected);
        Store().ClearAnswers();
    }
}

// A strict single read of a store without "Runswap Last Mode" ends there only in Runswap mode.
TEST_F(CounterTest, AMissingLastModeEndsAStrictReadOnlyInRunswapMode) {
    auto m = Counter(1103, 3);
    SetMode(*m, 2);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63617, 1), S_OK);
    Store().FailLists();
    for (const BOOL runswap : {FALSE, TRUE}) {
        SCOPED_TRACE(runswap);
        app.SetRunswapEnabled(runswap);
        auto back = Counter(1103, 3);
        back->SetModified();
        const HRESULT hr = back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1);
        EXPECT_EQ(SUCCEEDED(hr), !runswap);
        // Only a read that ran to its end leaves the module unmodified.
        EXPECT_EQ(back->IsModified(), runswap);
    }
}

// A refused value list: the shared items and the groups again, then the cable texts and after
// them the values, one by one.
TEST_F(CounterTest, ARefusedListWritesTheCableTextsFirst) {
    auto m = Counter(1103, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().FailLists();
    Store().ClearJournal();
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_EQ(StructureWritten("M03", "M03_Count_0"), "shared items, module group");
    std::vector<std::string> values;
    for (const StoreCall& call : Store().Calls().Of("WriteParameterInfo"))
        if (call.record->m_objectType == 0x10000) values.push_back(call.record->m_name);
    ASSERT_EQ(values.size(), 16u + 21u);
    EXPECT_EQ(values.front(), "M03C:1 Cable from");
    EXPECT_EQ(values[15], "M03C:5 Cable Name");
    EXPECT_EQ(values[16], "M03A-Mode Ch1");
}

TEST_F(CounterTest, RunswapMarkKeepsTheValues) {
    app.SetRunswapEnabled(TRUE);
    auto m = Counter(1103, 3);
    SetMode(*m, 8);
    m->SetLastMode(8);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_EQ(m->DTMWriteRunswapParamInDatabase(InstanceId(), Context(), 1), S_OK);
    EXPECT_EQ(ValueText("M03Runswap Last Mode"), "VT_I2 8");
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
    for (const char* kept : {"M03Pulse", "M03Simulation Ch2", "M03C:1 Cable from", "M03Runswap Last Mode"})
        EXPECT_TRUE(Store().Has(Id(), kept)) << kept;
    for (const char* gone : {"M03_Count_0", "M03_Count_1", "M03Ch_1_NUM"}) EXPECT_FALSE(Store().Has(Id(), gone)) << gone;
    EXPECT_FALSE(Store().Group(Id(), "M03Module_GR"));
}

}  // namespace
