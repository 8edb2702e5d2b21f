// Shared pieces of the analog HART family tests (transmitter supplies, output isolators): a
// module built by the factory, distinct settings on a channel and its settings as one text, and
// the fixture of the checks both families run with their own data.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace analoghart {

// Distinct settings on channel i shared by every analog HART channel (HART on only where the
// variant has it); channel 1 inactive with line-fault detection off. The TAG is the prefix and
// the channel's number.
inline void FillChannel(CAnalogHartChannel& c, int i, const std::string& tagPrefix, bool hartVariant) {
    c.SetTagNo(CString((tagPrefix + std::to_string(i + 1)).c_str()));
    c.SetAMode(i % 3);
    c.SetFMode((i + 2) % 3);
    c.SetSimulationValue(-12.5 + i);
    c.SetSimulationStatus(0x40 + i);
    c.SetSimulationWithStatus(i % 2);
    c.SetFailSafeValue(2.29 + i);
    c.SetFailSafeStatus(3 + i);
    c.SetFailSafeWithStatus((i + 1) % 2);
    c.SetLfdOn(i % 2);
    c.SetActive(i != 0);
    c.SetScaleStatus(1 - i % 2);
    c.SetLowerScaleLimit(1000 + i);
    c.SetUpperScaleLimit(50000 + i);
    c.SetLowerValueLimit(10 + i);
    c.SetUpperValueLimit(65535 - i);
    c.SetFilter(300 + i);
    c.GetHartParam()->SetHartOn(hartVariant ? (i + 1) % 2 : 0);
    c.GetHartParam()->SetInternalScan(i % 2);
    c.GetHartParam()->SetPreambles(5 + i);
    c.GetHartParam()->SetRetry(200 + i);
}

// The settings FillChannel sets, as one text without the closing bracket (the family adds its own).
inline std::string ChannelSettings(const CAnalogHartChannel& c) {
    const CHartParam& h = *c.GetHartParam();
    char line[400];
    std::snprintf(line, sizeof line,
                  "[%s a%d f%d sv%.17g ss%d sw%d fv%.17g fs%d fw%d lfd%d act%d sc%d ls%d us%d lv%d uv%d fi%d h%d "
                  "hs%d pre%d ret%d",
                  c.GetTagNo().GetString(), c.GetAMode(), c.GetFMode(), c.GetSimulationValue(),
                  c.GetSimulationStatus(), c.GetSimulationWithStatus(), c.GetFailSafeValue(), c.GetFailSafeStatus(),
                  c.GetFailSafeWithStatus(), c.GetLfdOn(), c.IsActive(), c.GetScaleStatus(), c.GetLowerScaleLimit(),
                  c.GetUpperScaleLimit(), c.GetLowerValueLimit(), c.GetUpperValueLimit(), c.GetFilter(),
                  h.GetHartOn(), h.GetInternalScan(), h.GetPreambles(), h.GetRetry());
    return line;
}

// One variant a module of the factory's class gets from SetTyp: what it keeps and every flag.
struct VariantCase {
    int factoryCode;  // the class the factory builds
    int code;         // given to SetTyp
    WORD stored;
    const char* number;
    const char* tag;
    BOOL ex;
    BOOL zun;
    BOOL hart;
    float power12V;
    int hartOn;  // the channels' HART on after SetTyp on channels that had it on
};

// A parameter section of `code` with the bytes set (slot and index added) taken into a module of
// the comm unit's file version: the active flag, line-fault detection, HART on and the internal
// scan of its channel after.
struct UploadCase {
    const char* what;
    int code;
    double unitVersion;
    int section;
    std::map<int, std::vector<uint8_t>> bytes;
    int active;
    int lfd;
    int hartOn;
    int scan;
};

// A value list written in value-only mode (omit: the station was just uploaded): its length and
// its first and last names.
struct ValueListCase {
    int code;
    int omit;
    size_t names;
    const char* first;
    const char* last;
};

// The checks both families run, over the family's module base `Module` (one- and four-channel
// classes), its channel accessor `channelOf` and its settings text `settingsOf`.
template <class Module>
class Fixture : public switchamp::SwitchAmpFixture {
protected:
    static std::unique_ptr<Module> Build(int code, int slot = 3) { return familytest::Build<Module>(code, slot); }
    static std::vector<int> HartOn(Module& m) {
        std::vector<int> out;
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) out.push_back(m.GetHartParam(i)->GetHartOn());
        return out;
    }
    static std::string Bytes(const std::vector<uint8_t>& s, size_t from, size_t to) {
        return qz::testing::HexBytes(std::vector<uint8_t>(s.begin() + long(from), s.begin() + long(to)));
    }
    std::vector<std::string> Members(const std::string& group) const {
        const auto g = Store().Group(Id(), group);
        return g ? g->members : std::vector<std::string>{"(no group)"};
    }
    std::string CfgDataOf(const std::string& prefix) const {
        const auto v = Store().Value(Id(), prefix + "CfgData");
        return v && (v->vt & VT_ARRAY) ? qz::testing::HexBytes(qz::testing::Bytes(v->parray)) : "(none)";
    }

    // A station of a comm unit (DP mode 0, Runswap mode off) and a module of `code` in slot 1.
    struct Station {
        std::unique_ptr<CModulList> list = std::make_unique<CModulList>();
        CModul0* unit = nullptr;
        Module* module = nullptr;

        // The bytes of the station's configuration after the comm unit's, and its lengths.
        std::string ConfigurationBytes() const {
            list->BuildCfgData();
            int length = 0;
            const BYTE* buffer = unit->GetBkParameter1()->GetBuffer(length);
            return qz::testing::HexBytes(std::vector<uint8_t>(buffer, buffer + length));
        }
        IoLength ConfigurationLengths() const {
            return IoLength{unit->GetBkParameter1()->GetInputBytes(), unit->GetBkParameter1()->GetOutputBytes()};
        }
    };
    Station StationWith(int code) {
        app.SetRunswapEnabled(FALSE);
        Station s;
        POSITION pos = nullptr;
        s.unit = static_cast<CModul0*>(s.list->CreateModul(8105, pos, FALSE));
        EXPECT_NE(s.unit, nullptr);
        if (s.unit != nullptr) s.unit->GetBkParameter1()->SetDpMode(0);
        s.module = dynamic_cast<Module*>(s.list->CreateModul(code, pos, FALSE));
        EXPECT_NE(s.module, nullptr) << code;
        if (s.module != nullptr) s.module->SetSlot(1);
        return s;
    }
    // Marked for deletion while the Runswap mode is on, a module has no cyclic data.
    void ExpectNoCyclicDataUnderTheMark(Module& m) {
        app.SetRunswapEnabled(TRUE);
        m.SetRunswapDeleteBit(1, 0);
        EXPECT_EQ(m.GetIoLength(), (IoLength{0, 0}));
    }
    // Marked for deletion in run, `marked` writes nothing and leaves the offsets; stand-alone,
    // `alone` does not touch the store.
    void ExpectMarkedAndStandAloneWriteNothing(Module& marked, Module& alone) {
        app.SetRunswapEnabled(TRUE);
        marked.SetRunswapDeleteBit(1, 0);
        IFbInstanceDataPtr store(&Store());
        IoLength kept{1, 2};
        EXPECT_EQ(marked.DTMWriteCfgDataInDatabase(InstanceId(), store, kept), S_FALSE);
        EXPECT_EQ(kept, (IoLength{1, 2}));
        app.SetStandalone(TRUE);
        Store().ClearJournal();
        EXPECT_EQ(alone.DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_FALSE);
        EXPECT_TRUE(Store().Calls().All().empty());
    }

    // The sections of a new one-channel module of TAG `tag` with map offset 12: section 0 with
    // the TAG, the module's `kind` byte, its width and the offset at byte `offsetAt`; a new channel
    // (statuses 2 with status, scaling 10000..50000, limits 0..60000, LFD on, HART off,
    // preambles 15, retries 3) with the family's own parameters `own` from byte 22; no section 3.
    static void ExpectNewOneChannelSections(Module& a, const std::string& tag, uint8_t kind, int offsetAt,
                                            const std::vector<uint8_t>& own) {
        using switchamp::Encoded;
        using switchamp::SectionBytes;
        using qz::testing::HexBytes;
        std::vector<uint8_t> head = {uint8_t(a.GetSlot()), 0};
        head.insert(head.end(), tag.begin(), tag.end());
        EXPECT_EQ(HexBytes(Encoded(a, 0)), HexBytes(SectionBytes({{0, head},
                                                                  {34, {kind, 0x01, 0x01, 0x03, 0x00, 0x00}},
                                                                  {50, {0x00, 0x01}},
                                                                  {offsetAt, {0x00, 0x0C}}})));
        const uint8_t slot = uint8_t(a.GetSlot());
        EXPECT_EQ(HexBytes(Encoded(a, 1)), HexBytes(SectionBytes({{0, {slot, 1}}, {38, {2, 1}}, {42, {2, 1}}})));
        std::vector<uint8_t> tail = {0, 0, 15, 3};
        tail.insert(tail.end(), own.begin(), own.end());
        EXPECT_EQ(HexBytes(Encoded(a, 2)),
                  HexBytes(SectionBytes({{0, {slot, 2, 0, 0, 0, 1, 0x27, 0x10, 0xC3, 0x50, 0, 1, 0, 0, 0xEA, 0x60}},
                                         {18, tail}})));
        EXPECT_EQ(HexBytes(Encoded(a, 3)), HexBytes(SectionBytes({})));
    }

    // From the class's default variant with HART on everywhere, each case's variant: only the
    // variants whose row says so switch it off.
    static void ExpectVariants(std::span<const VariantCase> cases) {
        for (const VariantCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.factoryCode) + " set to " + std::to_string(c.code));
            auto m = Build(c.factoryCode);
            ASSERT_TRUE(m);
            for (int i = 0; i < m->GetNumOfAnaChannel(); ++i) m->GetHartParam(i)->SetHartOn(1);
            m->SetTyp(WORD(c.code));
            EXPECT_EQ(m->GetTyp(), c.stored);
            EXPECT_EQ(m->GetDevice(), c.number);
            EXPECT_EQ(m->GetTagNo(), c.tag);
            EXPECT_EQ(m->IsEx(), c.ex);
            EXPECT_EQ(m->IsZun(), c.zun);
            EXPECT_EQ(m->IsHartCapable(), c.hart);
            EXPECT_FLOAT_EQ(m->GetPower12V(), c.power12V);
            EXPECT_FLOAT_EQ(m->GetPower5V4(), 0.0f);
            EXPECT_EQ(HartOn(*m), std::vector<int>(size_t(m->GetNumOfAnaChannel()), c.hartOn));
        }
    }

    // The four-channel module `four` (slot 7, filled by `fill`) copied, and assigned to a module
    // of the same class set to the variant `plain` without HART; then its Modbus entries, one per
    // channel at the map offset − 65 of `modbusKind` only, the offset set by `setOffset`.
    template <class Fill, class SettingsOf, class SetOffset>
    static void ExpectCopiesAssignmentsAndModbus(int four, int plain, const char* plainTag, Fill fill,
                                                 SettingsOf settingsOf, int modbusKind, SetOffset setOffset) {
        auto b = Build(four, 7);
        fill(*b);
        b->SetRemark("R");
        const int last = b->GetTerminalCount() - 1;
        b->GetCableName()[last] = "K";
        // A copy is a copy: its class, every setting, width, remark and cable texts.
        auto copy = std::unique_ptr<CModul>(model::CopyModul(*b, four));
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->GetRuntimeClass()->m_lpszClassName, b->GetRuntimeClass()->m_lpszClassName);
        auto& c = dynamic_cast<Module&>(*copy);
        EXPECT_EQ(settingsOf(c), settingsOf(*b));
        EXPECT_EQ(c.GetWidth(), 2);
        EXPECT_EQ(c.GetRemark(), "R");
        EXPECT_EQ(c.GetCableName()[last], "K");

        // The assignment takes slot, remark and every channel, HART on included; TAG, type code
        // and cable texts stay.
        auto target = Build(four, 9);
        target->SetTyp(WORD(plain));
        ASSERT_TRUE(model::AssignModul(*target, *b));
        EXPECT_EQ(target->GetSlot(), 7);
        EXPECT_EQ(target->GetRemark(), "R");
        EXPECT_EQ(target->GetTagNo(), plainTag);
        EXPECT_EQ(target->GetTyp(), plain);
        EXPECT_EQ(target->GetCableName()[last], " ");
        EXPECT_EQ(settingsOf(*target), settingsOf(*b));

        setOffset(*b, 100);
        std::vector<CModbusMapEntry> table(model::kModbusMapCapacity);
        int count = 0;
        for (int kind = 1; kind <= 4; ++kind)
            if (kind != modbusKind) b->AddModbusMapping(kind, table.data(), count, 4);
        EXPECT_EQ(count, 0);
        b->AddModbusMapping(modbusKind, table.data(), count, 4);
        ASSERT_EQ(count, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(table[size_t(i)].m_nBitAddress, 35);
            EXPECT_EQ(table[size_t(i)].m_nChannel, i);
            EXPECT_EQ(table[size_t(i)].m_nSlot, 7);
            EXPECT_EQ(table[size_t(i)].m_nValue, 4);
        }
    }

    // Every section of `from` into a fresh module `back` and out again: the same bytes.
    static void ExpectSectionsComeBack(Module& from, Module& back) {
        for (int s = 0; s < from.GetSectionCount(); ++s)
            ASSERT_EQ(switchamp::Decode(back, s, switchamp::Encoded(from, s)), S_OK) << s;
        for (int s = 0; s < from.GetSectionCount(); ++s)
            EXPECT_EQ(qz::testing::HexBytes(switchamp::Encoded(back, s)), qz::testing::HexBytes(switchamp::Encoded(from, s)))
                << s;
    }

    // Each case's section taken by a module of the one- or four-channel class (`one`, `four`).
    static void ExpectUploadedParameters(std::span<const UploadCase> cases, int one, int four) {
        for (const UploadCase& c : cases) {
            SCOPED_TRACE(c.what);
            auto m = Build(c.code % 100 >= 4 ? four : one, 4);
            m->SetTyp(WORD(c.code));
            m->SetUnitFileVersion(c.unitVersion);
            std::map<int, std::vector<uint8_t>> bytes = c.bytes;
            bytes[0] = {4, uint8_t(c.section)};
            ASSERT_EQ(switchamp::Decode(*m, c.section, switchamp::SectionBytes(bytes)), S_OK);
            const CAnalogHartChannel& ch = dynamic_cast<const CAnalogHartChannel&>(*m->GetChannel((c.section - 1) / 2));
            EXPECT_EQ(ch.IsActive(), c.active);
            EXPECT_EQ(ch.GetLfdOn(), c.lfd);
            EXPECT_EQ(ch.GetHartParam()->GetHartOn(), c.hartOn);
            EXPECT_EQ(ch.GetHartParam()->GetInternalScan(), c.scan);
        }
    }

    // Modules of the station's factory, as a user gets them, with HART on in every channel or
    // not; the parameter section of channel 1 sends it (byte 19, bit 0) with the download.
    static void ExpectNewModulesHartOn(std::span<const std::pair<int, int>> cases) {
        CModulList list;
        POSITION pos = nullptr;
        for (const auto& [code, on] : cases) {
            SCOPED_TRACE(code);
            auto* m = dynamic_cast<Module*>(list.CreateModul(code, pos, FALSE));
            ASSERT_NE(m, nullptr);
            m->SetSlot(3);
            EXPECT_EQ(HartOn(*m), std::vector<int>(size_t(m->GetNumOfAnaChannel()), on));
            EXPECT_EQ(switchamp::Encoded(*m, 2)[19] & 1, on);
        }
    }

    // A short section, one of another slot and one of another index are refused; a value
    // section with modes and flags out of range is taken but changes nothing; a short upload is
    // refused, never padded. The settings (`settingsOf`) stay as they were.
    template <class SettingsOf>
    static void ExpectBadSectionsChangeNothing(Module& m, SettingsOf settingsOf) {
        const std::string before = settingsOf(m);
        for (const int section : {3, 4}) {
            const std::vector<uint8_t> good = switchamp::Encoded(m, section);
            std::vector<uint8_t> shortSection = good;
            shortSection.resize(40);
            std::vector<uint8_t> foreign = good;
            foreign[0] = 9;
            std::vector<uint8_t> otherIndex = good;
            otherIndex[1] = uint8_t(section + 2);
            const struct {
                const char* what;
                std::vector<uint8_t> bytes;
                HRESULT hr;
            } cases[] = {
                {"short", shortSection, E_INVALIDARG},
                {"other slot", foreign, E_INVALIDARG},
                {"other index", otherIndex, E_INVALIDARG},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.what) + " " + std::to_string(section));
                EXPECT_EQ(switchamp::Decode(m, section, c.bytes), c.hr);
                EXPECT_EQ(settingsOf(m), before);
            }
            EXPECT_EQ(m.TakeUploadedSection(section, shortSection.data(), int(shortSection.size())), E_INVALIDARG);
            EXPECT_EQ(settingsOf(m), before);
        }
        std::vector<uint8_t> badModes = switchamp::Encoded(m, 3);
        badModes[34] = 3, badModes[35] = 7, badModes[39] = 2, badModes[43] = 9;
        EXPECT_EQ(switchamp::Decode(m, 3, badModes), S_OK);
        EXPECT_EQ(settingsOf(m), before);
    }

    // Each case's value-only write in slot 3 after a full write: the list's length and ends.
    // Answers each case's names.
    std::vector<std::vector<std::string>> ExpectValueLists(std::span<const ValueListCase> cases) {
        std::vector<std::vector<std::string>> all;
        for (const ValueListCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.code) + " omit " + std::to_string(c.omit));
            auto m = Build(c.code, 3);
            EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
            Store().ClearJournal();
            m->SetModified();
            EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, c.omit), S_OK);
            EXPECT_FALSE(m->IsModified());
            const auto lists = Store().Calls().Of("WriteList");
            all.push_back(lists.empty() ? std::vector<std::string>{} : lists.back().names);
            const std::vector<std::string>& names = all.back();
            EXPECT_EQ(names.size(), c.names);
            if (names.empty()) continue;
            EXPECT_EQ(names.front(), c.first);
            EXPECT_EQ(names.back(), c.last);
        }
        return all;
    }

    // A refused list (the four-channel module `four` in slot 6, filled by `fill`): the shared
    // items and the groups again (not the process items `firstItem`), then every value one by
    // one with its description (`values` of them, `labels` cable texts), among them `expected`.
    template <class Fill>
    void ExpectRefusedListWritesEveryValue(int four, Fill fill, size_t values, size_t labels,
                                           const std::map<std::string, std::string>& expected) {
        auto b = Build(four, 6);
        ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        fill(*b);
        Store().FailLists();
        b->SetModified();
        Store().ClearJournal();
        EXPECT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        EXPECT_FALSE(b->IsModified());
        EXPECT_EQ(Store().Calls().Of("WriteParameterInfo").size(), 5u + values + labels);
        const std::string item = std::string("M06") + (b->GetIoLength().output > 0 ? "_AO_0" : "_AI_0");
        EXPECT_EQ(StructureWritten("M06", item), "shared items, module group");
        for (const auto& [name, value] : expected) EXPECT_EQ(ValueText(name), value) << name;
    }

    // Each code's module, filled by `fill`, written with a cable text and read back by list and
    // by single reads: every setting (`settingsOf`), the text, not modified, and `alsoExpect`;
    // deleted, only the shared module items stay.
    template <class Fill, class SettingsOf, class Also>
    void ExpectReadBackKeepsEverySetting(std::initializer_list<int> codes, Fill fill, SettingsOf settingsOf,
                                         Also alsoExpect) {
        for (const int code : codes) {
            auto m = Build(code, 3);
            fill(*m);
            m->GetCableDescription()[1] = "D5";
            // The store keeps the percentages in single precision; read back they are the
            // hundredths every other form keeps.
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
            for (const bool lists : {true, false}) {
                SCOPED_TRACE(std::to_string(code) + (lists ? " list read" : " single reads"));
                if (!lists) Store().FailLists();
                auto back = Build(code, 3);
                ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
                EXPECT_EQ(settingsOf(*back), settingsOf(*m));
                EXPECT_EQ(back->GetCableDescription()[1], "D5");
                EXPECT_FALSE(back->IsModified());
                alsoExpect(*back);
                Store().ClearAnswers();
            }
            ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
            // Only the shared module items stay (the module list removes them with the slot).
            std::string left;
            for (const std::string& name : Store().Names(Id())) left += name + ";";
            EXPECT_EQ(left, "M03CfgData;M03ModuleID;M03ModuleRef;M03ModuleType;M03Slot;");
        }
    }

    // The one-channel HART module `code` in slot 3 reads each stored value that is not of its
    // type or range as if it were not there: its settings (`settingsOf`) stay the defaults. A
    // variant without HART (`plain`) takes HART on as the store holds it.
    template <class SettingsOf>
    void ExpectReadTakesValuesOfTheirTypeAndRangeOnly(int code, int plain,
                                                      std::span<const std::pair<const char*, _variant_t>> cases,
                                                      SettingsOf settingsOf) {
        auto m = Build(code, 3);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        const std::string defaults = settingsOf(*m);
        for (const auto& [name, value] : cases) {
            SCOPED_TRACE(name);
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
            Put(name, value);
            auto back = Build(code, 3);
            ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
            EXPECT_EQ(settingsOf(*back), defaults);
        }
        auto without = Build(plain, 3);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Put("M03HART On Ch1", _variant_t(SHORT(1)));
        ASSERT_EQ(without->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        EXPECT_EQ(HartOn(*without).front(), 1);
    }

    // Under a Runswap mark each code's module (`prepare`d) keeps its values (`kept` among them),
    // loses its items (`gone` among them) and groups (the module group and `goneGroups`) and is an
    // empty slot in the store; its cable texts go where `labelsGo` says. A module rebuilt from the
    // store (as Reactivate after a reload does) has its cable text where it stayed.
    template <class Prepare>
    void ExpectRunswapMarkKeepsTheValues(std::initializer_list<int> codes, Prepare prepare,
                                         std::initializer_list<const char*> kept,
                                         std::initializer_list<const char*> gone,
                                         std::initializer_list<const char*> goneGroups, bool (*labelsGo)(int code)) {
        app.SetRunswapEnabled(TRUE);
        for (const int code : codes) {
            SCOPED_TRACE(code);
            auto m = Build(code, 3);
            prepare(*m);
            m->GetCableFrom()[1] = "X2";
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
            ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
            for (const char* name : kept) EXPECT_TRUE(Store().Has(Id(), name)) << name;
            for (const char* name : gone) EXPECT_FALSE(Store().Has(Id(), name)) << name;
            EXPECT_FALSE(Store().Group(Id(), "M03Module_GR"));
            for (const char* group : goneGroups) EXPECT_FALSE(Store().Group(Id(), group)) << group;
            EXPECT_EQ(Store().Has(Id(), "M03C:2 Cable from"), !labelsGo(code));
            EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");
            auto back = Build(code, 3);
            EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
            EXPECT_EQ(back->GetCableFrom()[1], labelsGo(code) ? " " : "X2");
            ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
        }
    }
};

}  // namespace analoghart
