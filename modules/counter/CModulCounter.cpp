// CModulCounter: its kind descriptor (variants, sections, store, items, documents) and the
// operations the kind tables do not cover (see CModulCounter.h).
#include "modules/counter/CModulCounter.h"

#include <climits>
#include <vector>

#include "model/AppState.h"
#include "model/CounterModes.h"
#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"

IMPLEMENT_DYNAMIC(CModulCounter, CModul)

namespace {

using namespace modules;
using CounterCh = CAdvAnalogChannel;
using CounterField = FieldSpec<CounterCh>;
using CounterParam = ParamSpec<CounterCh>;
using CounterM = CModulCounter;

const CounterM& CounterOf(const CModul& m) { return static_cast<const CounterM&>(m); }
CounterM& CounterOf(CModul& m) { return static_cast<CounterM&>(m); }

// ---- variants --------------------------------------------------------------------------------

// Every row sets every flag: 1003 is the one without Ex; the field-line variants keep the code
// 1103 and are told apart by their number text.
constexpr VariantRow kCounterVariants[] = {
    {1003, 61124, 61122, 61123, 1003, false, false, 0.56f, 0.0f, nullptr, nullptr, nullptr},
    {1203, 61139, 61137, 61138, 1103, true, true, 0.56f, 0.0f, nullptr, nullptr, nullptr},
    {1303, 61154, 61152, 61153, 1103, true, true, 0.56f, 0.0f, nullptr, nullptr, nullptr},
    {kAnyOtherCode, 61109, 61107, 61108, 1103, true, false, 0.56f, 0.0f, nullptr, nullptr, nullptr},
};
constexpr int kCounterTerminals[] = {1, 2, 4, 5};
int CounterLabelNumber(int t) { return kCounterTerminals[t]; }

// ---- ranges ------------------------------------------------------------------------------------

constexpr double kMaxMode = 15;
constexpr double kWord = 0xFFFF;
// Thousandths of a hertz in a signed 32-bit field, kept in single precision: 0x7FFFFFFF mHz is
// the float 2147483.75.
constexpr double kHzMin = -2147483.648;
constexpr double kHzMax = 2147483.647;
constexpr MemberDomain kRangeDomain{kHzMin, kHzMax, 1000, Rounding::Nearest, true};
// The LFD delay: a 16-bit word of the section.
constexpr MemberDomain kLfdDelayDomain{0, 0xFFFF, 1, Rounding::Exact};
// The pre-divider code, the divider minus 1: the section's 16-bit word holds the divider 1..65535.
constexpr MemberDomain kPreDividerDomain{0, 0xFFFF - 1, 1, Rounding::Exact};
// Whole counter values in a signed 32-bit field; a fraction is no count.
constexpr double kCountMin = INT_MIN;
constexpr double kCountMax = INT_MAX;
constexpr MemberDomain kCountDomain{kCountMin, kCountMax, 1, Rounding::Exact};
constexpr double kMaxCountLimit = 1000000000;
constexpr MemberDomain kMaxCountDomain{0, kMaxCountLimit, 1, Rounding::Exact};
// The other members, as the sections carry them (flags, the scale and value limits and the filter
// take the family's one bit and word): A-Mode 0 or 1, F-Mode 0 to 2, the operating and the last
// mode 0 to 15. A status word in the store is a 16-bit word taken whole: its low byte gives the
// status, bit 8 the "with status" flag.
constexpr MemberDomain kAModeDomain{0, 1, 1, Rounding::Exact};
constexpr MemberDomain kFModeDomain{0, 2, 1, Rounding::Exact};
constexpr MemberDomain kModeDomain{0, kMaxMode, 1, Rounding::Exact};

// The last mode a device reports when it keeps none.
constexpr int kNoLastMode = 0xFFFF;

// ---- data sections -----------------------------------------------------------------------------

ModulAccess<double> Channel2Simulation() {
    return {[](const CModul& m, int) { return CounterOf(m).Channel2().GetSimulationValue(); },
            [](CModul& m, int, double v) { CounterOf(m).GetChannel2()->SetSimulationValue(v); }};
}
ModulAccess<double> Channel2FailSafe() {
    return {[](const CModul& m, int) { return CounterOf(m).Channel2().GetFailSafeValue(); },
            [](CModul& m, int, double v) { CounterOf(m).GetChannel2()->SetFailSafeValue(v); }};
}

// Section 1: channel 1's modes and both value sets (channel 2's as whole counts).
const CounterField kValueFields[] = {
    {34, 1, 0xFF, false, 1, 0, 1, OutOfRange::Keep, [](const CounterCh& c) { return c.GetAMode(); },
     [](CounterCh& c, int v) { c.SetAMode(v); }, "A-Mode", 0, {}, {}, nullptr, nullptr, &kAModeDomain},
    {35, 1, 0xFF, false, 1, 0, 2, OutOfRange::Keep, [](const CounterCh& c) { return c.GetFMode(); },
     [](CounterCh& c, int v) { c.SetFMode(v); }, "F-Mode", 0, {}, {}, nullptr, nullptr, &kFModeDomain},
    {.offset = 36, .width = 4, .mask = 0, .isSigned = true, .scale = 1, .min = kCountMin, .max = kCountMax,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "second simulation value",
     .value = Channel2Simulation(), .domain = &kCountDomain},
    {.offset = 40, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = kSignedWordHundredths.min,
     .max = kSignedWordHundredths.max, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "simulation value",
     .value = {[](const CModul& m, int) { return CounterOf(m).Channel1().GetSimulationValue(); },
               [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetSimulationValue(v); }},
     .domain = &kSignedWordHundredths},
    {42, 1, 0xFF, false, 1, 0, 255, OutOfRange::Keep, [](const CounterCh& c) { return c.GetSimulationStatus(); },
     [](CounterCh& c, int v) { c.SetSimulationStatus(v); }, "simulation status", 0, {}, {}, nullptr, nullptr, &kByteValue},
    {43, 1, 0xFF, false, 1, 0, 1, OutOfRange::Keep, [](const CounterCh& c) { return c.GetSimulationWithStatus(); },
     [](CounterCh& c, int v) { c.SetSimulationWithStatus(v); }, "simulation with status", 0, {}, {}, nullptr, nullptr, &kFlagValue},
    {.offset = 44, .width = 4, .mask = 0, .isSigned = true, .scale = 1, .min = kCountMin, .max = kCountMax,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "second substitute value",
     .value = Channel2FailSafe(), .domain = &kCountDomain},
    {.offset = 48, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = kSignedWordHundredths.min,
     .max = kSignedWordHundredths.max, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "substitute value",
     .value = {[](const CModul& m, int) { return CounterOf(m).Channel1().GetFailSafeValue(); },
               [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetFailSafeValue(v); }},
     .domain = &kSignedWordHundredths},
    {50, 1, 0xFF, false, 1, 0, 255, OutOfRange::Keep, [](const CounterCh& c) { return c.GetFailSafeStatus(); },
     [](CounterCh& c, int v) { c.SetFailSafeStatus(v); }, "substitute status", 0, {}, {}, nullptr, nullptr, &kByteValue},
    {51, 1, 0xFF, false, 1, 0, 1, OutOfRange::Keep, [](const CounterCh& c) { return c.GetFailSafeWithStatus(); },
     [](CounterCh& c, int v) { c.SetFailSafeWithStatus(v); }, "substitute with status", 0, {}, {}, nullptr, nullptr, &kFlagValue},
};

// The last mode the section carries: in Runswap mode the module's, else the present mode. A
// device without one reports 0xFFFF, which gives the mode just decoded; a value that is no mode
// is not taken.
double SectionLastMode(const CModul& m, int) {
    return model::g_appState.Get().IsRunswapEnabled() ? CounterOf(m).GetLastMode() : CounterOf(m).GetMode();
}
void TakeSectionLastMode(CModul& m, int, double v) {
    const int mode = int(v);
    if (mode == kNoLastMode) {
        CounterOf(m).SetLastMode(CounterOf(m).GetMode());
    } else if (mode >= 0 && mode <= kMaxMode) {
        CounterOf(m).SetLastMode(mode);
    } else {
        TraceMessage(5, nullptr, 0, "CModulCounter::DecodeDataSection: Slot = %u, last mode %d is no mode, kept %d\r\n",
                     unsigned(m.GetSlot()), mode, CounterOf(m).GetLastMode());
    }
}

ModulAccess<double> RangeAccess(bool upper) {
    if (upper)
        return {[](const CModul& m, int) { return double(CounterOf(m).Channel1().GetUpperRange()); },
                [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetUpperRange(float(v)); }};
    return {[](const CModul& m, int) { return double(CounterOf(m).Channel1().GetLowerRange()); },
            [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetLowerRange(float(v)); }};
}

// Section 2: the counter settings; the mode before the last mode, which may follow it.
const CounterField kModeAndLfdFields[] = {
    {2, 2, 0xFFFF, false, 1, 0, kMaxMode, OutOfRange::Keep, [](const CounterCh& c) { return c.GetMeasurementMethode(); },
     [](CounterCh& c, int v) { c.SetMeasurementMethode(v); }, "operating mode", 0, {}, {}, nullptr, nullptr, &kModeDomain},
    {4, 2, 0x00FF, false, 1, 0, 1, OutOfRange::Keep, [](const CounterCh& c) { return c.GetLfdOn() & 1; },
     [](CounterCh& c, int v) { c.SetLfdOn(v); }, "line-fault detection", 0, {}, {}, nullptr, nullptr, &kFlagValue},
};
const CounterField kFilterAndRangeFields[] = {
    {16, 2, 0xFFFF, false, 1, 0, kWord, OutOfRange::Keep, [](const CounterCh& c) { return c.GetFilter(); },
     [](CounterCh& c, int v) { c.SetFilter(v); }, "input filter", 0, {}, {}, nullptr, nullptr, &kWordValue},
    {.offset = 18, .width = 4, .mask = 0, .isSigned = true, .scale = 1000, .min = kHzMin, .max = kHzMax,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "lower range", .value = RangeAccess(false),
     .domain = &kRangeDomain},
    {.offset = 22, .width = 4, .mask = 0, .isSigned = true, .scale = 1000, .min = kHzMin, .max = kHzMax,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "upper range", .value = RangeAccess(true),
     .domain = &kRangeDomain},
    {26, 1, 0xFF, false, 1, 0, 255, OutOfRange::Keep, [](const CounterCh&) { return 1; }, nullptr, "constant 1"},
    {27, 1, 0xFF, false, 1, 0, 255, OutOfRange::Keep, [](const CounterCh&) { return 3; }, nullptr, "constant 3"},
    {.offset = 28, .width = 2, .mask = 0xFFFF, .isSigned = false, .scale = 1, .min = 0, .max = kWord,
     .outOfRange = OutOfRange::Keep, .get = [](const CounterCh& c) { return c.GetLfdDelay(); },
     .set = [](CounterCh& c, int v) { c.SetLfdDelay(v); }, .name = "LFD delay", .domain = &kLfdDelayDomain},
    // The device counts the pre-divider from 1: a field of 0 is no pre-divider.
    {.offset = 30, .width = 2, .mask = 0xFFFF, .isSigned = false, .scale = 1, .min = 0, .max = kWord - 1,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "pre-divider", .offsetOfScale = 1,
     .value = {[](const CModul& m, int) { return double(CounterOf(m).GetPreDivider()); },
               [](CModul& m, int, double v) { CounterOf(m).SetPreDivider(int(v)); }},
     .domain = &kPreDividerDomain},
    {.offset = 62, .width = 2, .mask = 0xFFFF, .isSigned = false, .scale = 1, .min = 0, .max = kWord,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "last mode",
     .value = {&SectionLastMode, &TakeSectionLastMode}},
};

// Section 1, and section 2 with bytes 6 to 15 (scaling) as the analog channels have them.
std::span<const SectionSpec<CounterCh>> Sections() {
    static const std::vector<CounterField> counterFields = [] {
        const auto scaling = ScaleAndValueLimitFields<CounterCh>();
        std::vector<CounterField> fields(std::begin(kModeAndLfdFields), std::end(kModeAndLfdFields));
        fields.insert(fields.end(), scaling.begin(), scaling.end());
        fields.insert(fields.end(), std::begin(kFilterAndRangeFields), std::end(kFilterAndRangeFields));
        return fields;
    }();
    static const SectionSpec<CounterCh> sections[] = {
        {1, 1, true, kValueFields},
        {2, 1, false, counterFields},
    };
    return sections;
}

// ---- process data ------------------------------------------------------------------------------

using V = model::CounterValues;

// The modes (bit per code) whose values are one of those given.
unsigned ModesWith(std::initializer_list<V> values) {
    unsigned modes = 0;
    for (int code = 0; code < 16; ++code)
        for (V v : values)
            if (model::CounterModeOf(code).values == v) modes |= 1u << code;
    return modes;
}

ProcessShape CounterShapeOf(const CModul& m) {
    const int mode = CounterOf(m).GetMode() & 0x0F;
    const model::CounterMode& row = model::CounterModeOf(mode);
    BYTE cfg = model::CounterCfgByte(mode, model::g_appState.Get().GetDpCfgImpuls32());
    // A module marked for Runswap deletion declares no input data.
    if (IsRunswapDeleted(m)) cfg = BYTE(cfg - row.io.input / 2);
    return ProcessShape{CfgData(cfg), row.io, mode};
}

// The configuration list's text of the mode: "0x50" for the 12-bit values, "0x52" for the
// combined modes, and for the 32-bit count "0x51" only when the setting "Dp-Cfg Impuls32" is
// 0x51 itself, else "0xD1"; modes 6 and 7 write their identifier byte.
CString CfgTextOf(const CModul& m) {
    const int mode = CounterOf(m).GetMode() & 0x0F;
    const BYTE setting = model::g_appState.Get().GetDpCfgImpuls32();
    switch (model::CounterModeOf(mode).values) {
        case V::Count32: return setting == 0x51 ? "0x51" : "0xD1";
        case V::FrequencyAndCount: return "0x52";
        case V::Count28: {
            CString text;
            text.Format("0x%02X", unsigned(CounterShapeOf(m).cfg.bytes[0]));
            return text;
        }
        default: return "0x50";
    }
}

int WrittenModeOf(const CModul& m) { return CounterOf(m).GetLastMode() & 0x0F; }
// The store's structure follows the mode family: modes that differ in bit 0 (the direction
// signal) alone share it; any other change rebuilds it, also where identifier and values agree
// (8 and 10 do, but the second count's group belongs to 6 to 9 only).
bool SameStructure(int a, int b) { return (a & ~1) == (b & ~1); }

constexpr UINT kRowCount = 65484;  // """Count_%1_%2"""
constexpr UINT kReadAdv = 65481;   // "READADV"
constexpr UINT kReadIdv = 65482;   // "READIDV"
constexpr UINT kReadI16 = 65483;   // "READ-I16"
constexpr BYTE kTypeFrequency = 4;
constexpr BYTE kTypeCount = 19;
constexpr BYTE kCounterTypeWord = 23;
constexpr BYTE kTypeBit = 11;

// A refused item write ends the items with its line (the channel numbers have none).
constexpr const char* kCount0Failed = "CModulCounter::DTMWriteCfgDataInDatabase - Error Write Count 0 hr = %X\r\n";
constexpr const char* kInvalid0Failed =
    "CModulCounter::DTMWriteCfgDataInDatabase - Error Write Invalid 0 hr = %X\r\n";
constexpr const char* kCount1Failed =
    "CModulCounter::DTMWriteCfgDataInDatabase - Error Write Count 1 Kombi hr = %X\r\n";

// In write order: the first value (_Count_0, by the mode's values), its channel number, its
// invalid bit, the second value of the combined modes (_Count_1) and its channel number. Every
// value's frame row says where its invalid bit lies.
const ItemSpec kCounterItems[] = {
    {model::ids::kGroupCount, ItemScope::Channel, false, 0, 0, 0, kTypeFrequency, 12, FDT_INPUT_SIGNAL, true, VT_UI2,
     ModesWith({V::Frequency, V::FrequencyAndCount}), kRowCount, kReadAdv, 12, 0, 9, false, kCount0Failed},
    {model::ids::kGroupCount, ItemScope::Channel, false, 0, 0, 0, kCounterTypeWord, 12, FDT_INPUT_SIGNAL, true, VT_UI2, ModesWith({V::Count12}),
     kRowCount, kReadIdv, 12, 0, 9, false, kCount0Failed},
    {model::ids::kGroupCount, ItemScope::Channel, false, 0, 0, 0, kTypeCount, 32, FDT_INPUT_SIGNAL, true, VT_UI4, ModesWith({V::Count32}),
     kRowCount, kReadI16, 32, 0, -1, false, kCount0Failed},
    {model::ids::kGroupCount, ItemScope::Channel, false, 0, 0, 0, kTypeCount, 32, FDT_INPUT_SIGNAL, true, VT_UI4, ModesWith({V::Count28}),
     kRowCount, kReadI16, 32, 0, 25, false, kCount0Failed},
    {model::ids::kFdtChNNum, ItemScope::Channel, false, -1, 0, 0, kCounterTypeWord, 16, FDT_CHANNELNUMBER, true, VT_UI2, 0, 0, 0, 0},
    {model::ids::kFdtChNInv, ItemScope::Channel, false, 9, 0, 0, kTypeBit, 1, FDT_INVALID_BIT, false, VT_I2,
     ModesWith({V::Frequency, V::Count12, V::FrequencyAndCount}), 0, 0, 0, 0, -1, false, kInvalid0Failed},
    {model::ids::kFdtChNInv, ItemScope::Channel, false, 25, 0, 0, kTypeBit, 1, FDT_INVALID_BIT, false, VT_I2,
     ModesWith({V::Count28}), 0, 0, 0, 0, -1, false, kInvalid0Failed},
    {model::ids::kGroupCount, ItemScope::Channel, false, 16, 0, 0, kTypeCount, 32, FDT_INPUT_SIGNAL, true, VT_UI4,
     ModesWith({V::FrequencyAndCount}), kRowCount, kReadI16, 32, 1, -1, false, kCount1Failed},
    {model::ids::kFdtChNNum, ItemScope::Channel, false, -1, 0, 0, kCounterTypeWord, 16, FDT_CHANNELNUMBER, true, VT_UI2,
     ModesWith({V::Count28, V::FrequencyAndCount}), 0, 0, 0, 1},
};
constexpr UINT kCounterGroupMembers[] = {model::ids::kGroupCount, model::ids::kFdtChNInv, model::ids::kFdtChNNum};
constexpr int kFirstNumbers[] = {0, 0, 0};
constexpr int kSecondNumbers[] = {1, 0, 1};
// _Count_0_GR in every mode, listing the items its mode writes; _Count_1_GR in modes 6 to 9 with
// all three members (modes 6 and 7 write no _Count_1, the group lists it all the same).
constexpr unsigned kCount1GroupModes = 0x3C0;
const GroupSpec kCounterGroups[] = {
    {model::ids::kGroupCount, kCounterGroupMembers, 0, 0, kFirstNumbers},
    {model::ids::kGroupCount, kCounterGroupMembers, kCount1GroupModes, 1, kSecondNumbers, ItemScope::Channel, true},
};

// The item write deletes every item a mode can have first.
constexpr int kCounterItemName = 1;
constexpr int kCounterGroupName = 2;
const TableName kItemDeletes[] = {
    {model::ids::kFdtChNNum, kCounterItemName, 0}, {model::ids::kFdtChNNum, kCounterItemName, 1}, {model::ids::kGroupCount, kCounterItemName, 0},
    {model::ids::kGroupCount, kCounterItemName, 1},      {model::ids::kFdtChNInv, kCounterItemName, 0},
};
bool HasCount1Group(int mode) { return mode >= 6 && mode <= 9; }
bool HasInvalidBit(int mode) { return mode != 2 && mode != 3; }
// A value-only write after a change of the mode family: the groups of the mode written and the
// items the item write does not delete itself (_Count_1 only with its group).
void RebuildNames(int mode, std::vector<TableName>& out) {
    out.push_back({model::ids::kFdtModule, kCounterGroupName, 0});
    out.push_back({model::ids::kGroupCount, kCounterGroupName, 0});
    if (HasCount1Group(mode)) {
        out.push_back({model::ids::kGroupCount, kCounterGroupName, 1});
        out.push_back({model::ids::kGroupCount, kCounterItemName, 1});
    }
    if (HasInvalidBit(mode)) out.push_back({model::ids::kFdtChNInv, kCounterItemName, 0});
}
// The deletion after the module group: the groups and items of the present mode (the second
// count's items for the modes from 10 too, which write them without a group).
void DeleteNames(int mode, std::vector<TableName>& out) {
    out.push_back({model::ids::kGroupCount, kCounterGroupName, 0});
    if (HasCount1Group(mode)) out.push_back({model::ids::kGroupCount, kCounterGroupName, 1});
    if (mode >= 6) {
        out.push_back({model::ids::kGroupCount, kCounterItemName, 1});
        out.push_back({model::ids::kFdtChNNum, kCounterItemName, 1});
    }
    if (HasInvalidBit(mode)) out.push_back({model::ids::kFdtChNInv, kCounterItemName, 0});
    out.push_back({model::ids::kGroupCount, kCounterItemName, 0});
    out.push_back({model::ids::kFdtChNNum, kCounterItemName, 0});
}

// ---- store ----------------------------------------------------------------------------------

constexpr UINT kParamLfd = 63212;  // "LFD Channel 1"
constexpr UINT kParamAMode = 63570;
constexpr UINT kParamFMode = 63573;
constexpr UINT kParamSimulationStatus = 63567;
constexpr UINT kParamFailSafeStatus = 63560;
constexpr UINT kFileSimulationStatus = 0x100000 + kParamSimulationStatus;
constexpr UINT kFileFailSafeStatus = 0x100000 + kParamFailSafeStatus;
constexpr UINT kParamSimulation = 63563;
constexpr UINT kParamFailSafe = 63556;
constexpr UINT kParamSimulation2 = 63625;
constexpr UINT kParamFailSafe2 = 63624;
constexpr UINT kParamLowerScale = 63580;
constexpr UINT kParamUpperScale = 63581;
constexpr UINT kParamScaleStatus = 63579;
constexpr UINT kParamLowerValue = 63582;
constexpr UINT kParamUpperValue = 63583;
constexpr UINT kParamFilter = 63228;
constexpr UINT kParamLfdDelay = 63612;
constexpr UINT kParamPulse = 63613;
constexpr UINT kParamLowerRange = 63614;
constexpr UINT kParamUpperRange = 63615;
constexpr UINT kParamPreDivider = 63616;
constexpr UINT kParamLastMode = 63617;
constexpr UINT kParamMaxCount = 63618;

// A module parameter of channel 1 through int accessors.
#define QZ_CH1_INT(ID, VT, DOMAIN, GET, SET)                                                                    \
    CounterParam {                                                                                              \
        .nameId = ID, .vt = VT, .number = NameNumber::Channel, .missing = WhenMissing::Fail,                    \
        .privateInFullWrite = true, .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = OutOfRange::Keep,   \
        .get = nullptr, .set = nullptr, .getText = nullptr, .setText = nullptr, .scope = ParamScope::Module,     \
        .value = {[](const CModul& m, int) { return double(CounterOf(m).Channel1().GET()); },                   \
                  [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SET(int(v)); }},                   \
        .domain = &(DOMAIN)                                                                                     \
    }
// A parameter of the module through double accessors, with the member's domain.
#define QZ_MODUL_DOMAIN(ID, VT, DOMAIN, ACCESS, WIDENS)                                                         \
    CounterParam {                                                                                              \
        .nameId = ID, .vt = VT, .number = NameNumber::Channel, .missing = WhenMissing::Fail,                    \
        .privateInFullWrite = true, .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = OutOfRange::Keep,   \
        .get = nullptr, .set = nullptr, .getText = nullptr, .setText = nullptr, .scope = ParamScope::Module,     \
        .value = ACCESS, .widens = WIDENS, .domain = &(DOMAIN)                                                  \
    }

// A status word: the "with status" flag × 256 + the status byte.
ModulAccess<double> StatusWordAccess(bool simulation) {
    if (simulation)
        return {[](const CModul& m, int) {
                    const CounterCh& c = CounterOf(m).Channel1();
                    return double(StatusWord(c.GetSimulationStatus(), c.GetSimulationWithStatus()));
                },
                [](CModul& m, int, double v) {
                    CounterCh& c = *CounterOf(m).GetChannel1();
                    c.SetSimulationStatus(StatusOfWord(int(v)));
                    c.SetSimulationWithStatus(WithStatusOfWord(int(v)) & 1);
                }};
    return {[](const CModul& m, int) {
                const CounterCh& c = CounterOf(m).Channel1();
                return double(StatusWord(c.GetFailSafeStatus(), c.GetFailSafeWithStatus()));
            },
            [](CModul& m, int, double v) {
                CounterCh& c = *CounterOf(m).GetChannel1();
                c.SetFailSafeStatus(StatusOfWord(int(v)));
                c.SetFailSafeWithStatus(WithStatusOfWord(int(v)) & 1);
            }};
}

// In the order of the value-only list (and of the list read).
const CounterParam kParams[] = {
    QZ_CH1_INT(kParamAMode, VT_I2, kAModeDomain, GetAMode, SetAMode),
    QZ_CH1_INT(kParamFMode, VT_I2, kFModeDomain, GetFMode, SetFMode),
    QZ_MODUL_DOMAIN(kParamSimulationStatus, VT_I2, kStoreWord, StatusWordAccess(true), false),
    QZ_MODUL_DOMAIN(kParamFailSafeStatus, VT_I2, kStoreWord, StatusWordAccess(false), false),
    QZ_MODUL_DOMAIN(kParamSimulation, VT_R4, kSignedWordHundredths,
                   (ModulAccess<double>{[](const CModul& m, int) { return CounterOf(m).Channel1().GetSimulationValue(); },
                                        [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetSimulationValue(v); }}),
                   false),
    QZ_MODUL_DOMAIN(kParamFailSafe, VT_R4, kSignedWordHundredths,
                   (ModulAccess<double>{[](const CModul& m, int) { return CounterOf(m).Channel1().GetFailSafeValue(); },
                                        [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetFailSafeValue(v); }}),
                   false),
    QZ_CH1_INT(kParamLowerScale, VT_I4, kWordValue, GetLowerScaleLimit, SetLowerScaleLimit),
    QZ_CH1_INT(kParamUpperScale, VT_I4, kWordValue, GetUpperScaleLimit, SetUpperScaleLimit),
    QZ_CH1_INT(kParamScaleStatus, VT_I2, kFlagValue, GetScaleStatus, SetScaleStatus),
    QZ_CH1_INT(kParamLowerValue, VT_I4, kWordValue, GetLowerValueLimit, SetLowerValueLimit),
    QZ_CH1_INT(kParamUpperValue, VT_I4, kWordValue, GetUpperValueLimit, SetUpperValueLimit),
    QZ_CH1_INT(kParamLfd, VT_I2, kFlagValue, GetLfdOn, SetLfdOn),
    QZ_CH1_INT(kParamFilter, VT_I4, kWordValue, GetFilter, SetFilter),
    // Beyond 16 bits stored as VT_I4.
    QZ_MODUL_DOMAIN(kParamLfdDelay, VT_I2, kLfdDelayDomain,
                    (ModulAccess<double>{[](const CModul& m, int) { return double(CounterOf(m).Channel1().GetLfdDelay()); },
                                         [](CModul& m, int, double v) { CounterOf(m).GetChannel1()->SetLfdDelay(int(v)); }}),
                    true),
    QZ_CH1_INT(kParamPulse, VT_I2, kModeDomain, GetMeasurementMethode, SetMeasurementMethode),
    QZ_MODUL_DOMAIN(kParamLowerRange, VT_R4, kRangeDomain, RangeAccess(false), false),
    QZ_MODUL_DOMAIN(kParamUpperRange, VT_R4, kRangeDomain, RangeAccess(true), false),
    // Beyond 16 bits stored as VT_I4.
    QZ_MODUL_DOMAIN(kParamPreDivider, VT_I2, kPreDividerDomain,
                    (ModulAccess<double>{[](const CModul& m, int) { return double(CounterOf(m).GetPreDivider()); },
                                         [](CModul& m, int, double v) { CounterOf(m).SetPreDivider(int(v)); }}),
                    true),
    // The counter values are whole numbers that single precision may not hold.
    QZ_MODUL_DOMAIN(kParamSimulation2, VT_R4, kCountDomain, Channel2Simulation(), true),
    QZ_MODUL_DOMAIN(kParamFailSafe2, VT_R4, kCountDomain, Channel2FailSafe(), true),
    QZ_MODUL_DOMAIN(kParamLastMode, VT_I2, kModeDomain,
                   (ModulAccess<double>{[](const CModul& m, int) { return double(CounterOf(m).GetLastMode()); },
                                        [](CModul& m, int, double v) { CounterOf(m).SetLastMode(int(v)); }}),
                   false),
};
constexpr int kLastModeParam = 20;
constexpr int kRunswapParams[] = {kLastModeParam};
// The full write: modes, status words, the value sets, line-fault detection, scaling, filter,
// mode, last mode, ranges, pre-divider.
constexpr int kSingleWriteOrder[] = {0, 1, 2, 3, 4, 18, 5, 19, 11, 13, 8, 6, 7, 9, 10, 12, 14, 20, 15, 16, 17};
// The single reads take F-Mode before A-Mode and the mode before the last mode.
constexpr int kSingleReadOrder[] = {1, 0, 2, 3, 4, 18, 5, 19, 8, 6, 7, 9, 10, 11, 12, 13, 14, 20, 15, 16, 17};
// The deletion: the values in the full write's order without the last mode, which goes after
// them, so a removed module leaves nothing of its own in the store.
constexpr int kCounterDeleteOrder[] = {0, 1, 2, 3, 4, 18, 5, 19, 11, 13, 8, 6, 7, 9, 10, 12, 14, 15, 16, 17, 20};
// The list read takes the cable texts after the input filter.
constexpr int kReadTextsAt = 13;

// What the station file and the text record keep beyond the store: channel 1's TAG and the
// preset counter limit.
const CounterParam kFileOnlyParams[] = {
    {.nameId = modules::ids::kParamTag, .vt = VT_BSTR, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
     .privateInFullWrite = false, .min = 0, .max = 0, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
     .getText = nullptr, .setText = nullptr, .scope = ParamScope::Module, .value = {},
     .text = {[](const CModul& m, int) { return CounterOf(m).Channel1().GetTagNo(); },
              [](CModul& m, int, CString t) { CounterOf(m).GetChannel1()->SetTagNo(t); }}},
    // The station file's status words hold the status byte and the "with status" bit alone.
    QZ_MODUL_DOMAIN(kFileFailSafeStatus, VT_I2, kStatusWordValue, StatusWordAccess(false), false),
    QZ_MODUL_DOMAIN(kFileSimulationStatus, VT_I2, kStatusWordValue, StatusWordAccess(true), false),
    QZ_MODUL_DOMAIN(kParamMaxCount, VT_I4, kMaxCountDomain,
                   (ModulAccess<double>{[](const CModul& m, int) { return double(CounterOf(m).GetMaxCount()); },
                                        [](CModul& m, int, double v) { CounterOf(m).SetMaxCount(int(v)); }}),
                   false),
};
#undef QZ_CH1_INT
#undef QZ_MODUL_DOMAIN

// ---- station file ------------------------------------------------------------------------------

// key, value, parameter, one key, first, last, default, no fallback, flag/digits, default from
#define QZ_KEY(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, kOneKey, 0, 0, DEF, 0, 0, 0, 0}
const FileKeySpec kFileKeys[] = {
    {modules::ids::kParamTag, FileValue::Text, modules::ids::kParamTag, 1, 0, 0, 0, 0, 0, 0, 0},
    QZ_KEY(kParamLfd, FileValue::Int, kParamLfd, 1),
    QZ_KEY(kParamAMode, FileValue::Int, kParamAMode, 0),
    QZ_KEY(kParamFMode, FileValue::Int, kParamFMode, 0),
    QZ_KEY(63620, FileValue::Hundredths64, kParamFailSafe, 0),     // "Fail Safe Value"
    QZ_KEY(63621, FileValue::Hundredths64, kParamSimulation, 0),   // "Simulation Value"
    QZ_KEY(63622, FileValue::Hundredths64, kParamFailSafe2, 0),    // "Fail Safe Value 2"
    QZ_KEY(63623, FileValue::Hundredths64, kParamSimulation2, 0),  // "Simulation Value 2"
    QZ_KEY(kParamFailSafeStatus, FileValue::Int, kFileFailSafeStatus, 258),
    QZ_KEY(kParamSimulationStatus, FileValue::Int, kFileSimulationStatus, 258),
    QZ_KEY(63619, FileValue::Int, kParamFilter, 0),  // "Filter (%/sec)"
    QZ_KEY(kParamLowerScale, FileValue::Int, kParamLowerScale, 10000),
    QZ_KEY(kParamUpperScale, FileValue::Int, kParamUpperScale, 50000),
    QZ_KEY(kParamUpperValue, FileValue::Int, kParamUpperValue, 60000),
    QZ_KEY(kParamLowerValue, FileValue::Int, kParamLowerValue, 0),
    QZ_KEY(kParamScaleStatus, FileValue::Int, kParamScaleStatus, 1),
    QZ_KEY(kParamLfdDelay, FileValue::Int, kParamLfdDelay, 10),
    QZ_KEY(kParamPulse, FileValue::Int, kParamPulse, 0),
    // Without the key the last mode is the mode just read: the module counts as unchanged.
    {kParamLastMode, FileValue::Int, kParamLastMode, kOneKey, 0, 0, 0, 0, 0, 0, 0, kParamPulse},
    // The ranges with the digits that give them back unchanged ("10000."); a missing upper range
    // keeps the present one.
    QZ_KEY(kParamLowerRange, FileValue::FloatText, kParamLowerRange, 0),
    {kParamUpperRange, FileValue::FloatText, kParamUpperRange, kOneKey, 0, 0, 0, 0, 0, 0, 0, kParamUpperRange},
    QZ_KEY(kParamPreDivider, FileValue::Int, kParamPreDivider, 0),
    QZ_KEY(kParamMaxCount, FileValue::Int, kParamMaxCount, 1000000000),
};
#undef QZ_KEY

// ---- text record -------------------------------------------------------------------------------

using F = TextField;
// LFD, 0, LFD delay, mode, 0, 0, lower and upper range, pre-divider, preset counter limit, 0; the
// four texts of every terminal.
#define QZ_COUNTER_FIELDS                                                                                        \
    TextRun{0, 0, {F::Param, F::Zero, F::Param, F::Param, F::Zero, F::Zero}, 6,                                 \
            {kParamLfd, 0, kParamLfdDelay, kParamPulse, 0, 0}},                                                 \
        TextRun {                                                                                                \
        0, 0, {F::Param, F::Param, F::Param, F::Param, F::Zero}, 5,                                             \
            {kParamLowerRange, kParamUpperRange, kParamPreDivider, kParamMaxCount, 0, 0}                        \
    }
const TextRun kText0[] = {QZ_COUNTER_FIELDS, {0, 0, {F::Labels, F::LineEnd}, 2}};
const TextRun kText2[] = {QZ_COUNTER_FIELDS, {0, 0, {F::LineEnd, F::Labels, F::LineEnd}, 3}};
#undef QZ_COUNTER_FIELDS

// ---- face and printout ---------------------------------------------------------------------------

// A line fault of channel 1 (bit 1 of its status nibble) lights the red LED.
const LedSpec<CounterCh> kCounterLeds[] = {
    {0, kLedRed, [](const CounterCh& c) { return (c.GetStatus() & 2) != 0; }},
};

constexpr UINT kCounterTitle = 61950;  // "Binary Input"
constexpr UINT kFrequencyCounter = 64612;
constexpr UINT kPresetLimit = 64613;
constexpr UINT kPresetLimitMax = 64614;
constexpr UINT kInSeconds = 64615;

CString CounterModelLine(bool zun) { return zun ? JoinedModelLine(61138, 61154) : JoinedModelLine(61123, 61109); }

// The frequency modes (k = mode & 7 of 0 or 1) print ranges, the counting modes the preset limit
// and the pre-divider.
bool IsFrequencyMode(const CModul& m) { return (CounterOf(m).GetMode() & 7) <= 1; }

CString Number(long long value) {
    CString text;
    text.Format("%lld", value);
    return text;
}

// "0.0 Hz", "12.5 Hz", "10000.0 Hz": at most 8 significant digits (9 for the upper range with
// the direction of rotation).
CString FrequencyText(double hz, int digits) {
    CString text = FloatText(hz, digits);
    if (text.Right(1) == ".") text += "0";
    return text + " Hz";
}

CString ModeText(const CModul& m, const CounterCh&, int) {
    const UINT id = model::CounterModeOf(CounterOf(m).GetMode()).shortTextId;
    return id != 0 ? LoadText(id) : CString();
}
CString LowerRangeText(const CModul& m, const CounterCh& c, int) {
    return IsFrequencyMode(m) ? FrequencyText(c.GetLowerRange(), 8) : CString();
}
CString UpperRangeText(const CModul& m, const CounterCh& c, int) {
    return IsFrequencyMode(m) ? FrequencyText(c.GetUpperRange(), (CounterOf(m).GetMode() & 7) == 1 ? 9 : 8) : CString();
}
CString PresetLimitText(const CModul& m, const CounterCh&, int) {
    return IsFrequencyMode(m) ? CString() : Number(CounterOf(m).GetMaxCount());
}
CString PreDividerText(const CModul& m, const CounterCh&, int) {
    return IsFrequencyMode(m) ? CString() : Number(CounterOf(m).GetPreDivider() + 1LL);
}
CString LfdText(const CounterCh& c, int) { return LoadText(c.GetLfdOn() != 0 ? modules::ids::kPrintOn : modules::ids::kPrintOff); }
CString LfdDelayText(const CounterCh& c, int) { return c.GetLfdOn() != 0 ? Number(c.GetLfdDelay()) : CString(); }
CString FilterText(const CounterCh& c, int) {
    CString text;
    text.Format("%u", unsigned(c.GetFilter()));
    return text;
}

const PrintColumn<CounterCh> kColumns[] = {
    {100, model::ids::kOperatingMode, nullptr, kFrequencyCounter, nullptr, &ModeText},
    {160, kParamLowerRange, nullptr, 0, nullptr, &LowerRangeText},
    {160, kParamUpperRange, nullptr, 0, nullptr, &UpperRangeText},
    {180, kPresetLimit, nullptr, kPresetLimitMax, nullptr, &PresetLimitText},
    {100, kParamPreDivider, nullptr, 0, nullptr, &PreDividerText},
    {70, modules::ids::kPrintLfd, nullptr, 0, &LfdText},
    {100, kParamLfdDelay, nullptr, kInSeconds, &LfdDelayText},
    {100, modules::ids::kPrintInputFilter, nullptr, modules::ids::kPrintMs, &FilterText},
};
// " (X)" after the number of the variants that keep the code 1103 (1103, 1203, 1303).
const PrintSpec<CounterCh> kPrint{kCounterTitle, &CounterModelLine, 1103, 1303, 1, nullptr, kColumns, {}, nullptr, true};

// The print option that selects the counter's own columns over the common analog table.
constexpr int kCompactColumns = 0x20;

}  // namespace

const modules::MemberDomain& CModulCounter::PreDividerDomain() { return kPreDividerDomain; }

const CModulCounter::Kind& CModulCounter::TheKind() {
    static const Kind kind{
        .className = "CModulCounter",
        .modulClass = model::ModulClass::Counter,
        .kindTextId = 61172,  // "Frequency/puls counter"
        .variants = kCounterVariants,
        .channels = 1,
        .terminalNumbers = kCounterTerminals,
        .width = 1,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, true},
        .cfg = CfgData(0x50),
        .cfgTextId = 0,
        .io = IoLength{2, 0},
        .typeTextId = 65486,
        .typeTextFw6Id = 65486,
        .bits = {},
        .params = kParams,
        .singleReadOrder = kSingleReadOrder,
        .labels = CableLabels(),
        .labelNumber = &CounterLabelNumber,
        .tagNumberBase = 1,
        .traceName = "CModulCounter",
        .testModeWriteBack = {},
        .testModeChannels = 0,
        .testModeTraced = false,
        .dataOrder = {},
        .fileKeys = kFileKeys,
        .labelsAfter = 0,
        .textLayout0 = kText0,
        .textLayout2 = kText2,
        .face = FaceSpec<CounterCh>{1, kCounterLeds},
        .print = &kPrint,
        .sections = Sections(),
        .moduleFields = {},
        .afterDecode = nullptr,
        .listWriteOrder = {},
        .singleWriteOrder = kSingleWriteOrder,
        .listReadOrder = {},
        .shapeOf = &CounterShapeOf,
        .items = kCounterItems,
        .groups = kCounterGroups,
        .writtenModeOf = &WrittenModeOf,
        .sameStructure = &SameStructure,
        .cfgTextOf = &CfgTextOf,
        .fileOnlyParams = kFileOnlyParams,
        .runswapParams = kRunswapParams,
        .labelsFirstInSingleWrites = true,
        .steps = {.deleteOrder = kCounterDeleteOrder,
                  .deleteNamesOf = &DeleteNames,
                  .rebuildNamesOf = &RebuildNames,
                  .itemDeletes = kItemDeletes,
                  .readTextsAt = kReadTextsAt,
                  // The counter's shared write traces its refused groups only.
                  .traces = {.sharedStart = ""}},
    };
    return kind;
}

CModulCounter::CModulCounter() : CFamilyModul(TheKind()) {
    m_nBinChannels = 0;
    m_nAnaChannels = 1;
    m_aChannels[0].SetLowerRange(0.0f);
    m_aChannels[0].SetUpperRange(10000.0f);
    m_aChannels[0].SetFMode(0);
    m_Channel2.SetFMode(0);
    m_nLastMode = GetMode();
}

CModulCounter::~CModulCounter() = default;

CModulCounter& CModulCounter::operator=(const CModulCounter& src) {
    AssignSettings(src);
    m_nLineFaultState = src.m_nLineFaultState;
    AssignChannel(m_Channel2, src.m_Channel2);
    m_nMaxCount = src.m_nMaxCount;
    m_nCounterCommand = src.m_nCounterCommand;
    m_nPreDivider = src.m_nPreDivider;
    return *this;
}

int CModulCounter::GetTerminalCount() const { return m_kind.TerminalCount(); }

BOOL CModulCounter::IsModeChanged() const {
    return model::IsCounterModeChanged(m_nLastMode, GetMode());
}

CString CModulCounter::GetModuleTypeText() const { return LoadText(model::CounterModeOf(GetMode()).typeTextId); }

HRESULT CModulCounter::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) {
    // The store holds the items and groups of the mode read: that mode is the last one, whatever
    // the store kept as "Runswap Last Mode".
    const HRESULT hr = CFamilyModul::DTMReadModulFromDatabase(instanceId, pContext, prefix, strict);
    m_nLastMode = GetMode();
    return hr;
}

int CModulCounter::PrintParameters(CDC* pDC, int y, int flags) {
    if ((flags & kCompactColumns) != 0 || pDC == nullptr) return PrintParameterBlock(*this, kPrint, pDC, y);
    return detail::PrintAnalogParameterFrame(*this, pDC, y, LoadText(kPrint.titleId), kPrint.modelLine(IsZun() != FALSE));
}

int CModulCounter::PrintValues(CDC* pDC, int y, int flags) {
    const std::span<const CounterCh> channels(m_aChannels);
    if ((flags & kCompactColumns) != 0 || pDC == nullptr) return PrintValueBlock(*this, channels, kPrint, pDC, y);
    return detail::PrintValueFrame(
        *this, pDC, y, 1, PrintedDevice(*this, kPrint), [&](int) { return GetTagNo(); },
        [&](int, int top, int bottom) {
            CRect cursor(700, top, 700, bottom);
            PrintAnalogTableRows(pDC, cursor, &m_aChannels[0]);
        });
}
