// The test kind's tables (see FamilyTestKind.h).
#include "modules/tests/FamilyTestKind.h"

#include <climits>

namespace familytest {
namespace {

using namespace modules;
using Field = FieldSpec<CAnalogChannel>;
using M = CModulFamilyTestKind;

// The table callbacks receive the base class CModul, and this pair of overloads takes them back to
// the test kind to reach its own members. The cast is unchecked: the module must really be a
// CModulFamilyTestKind, since with another class the behaviour is undefined. The result refers to
// the same object, so a setter called through it changes the caller's module.
const M& Of(const CModul& m) { return static_cast<const M&>(m); }
M& Of(CModul& m) { return static_cast<M&>(m); }

// A single row under kAnyOtherCode, with no type code of its own. Its values are positional and
// must follow the member order of VariantRow.
constexpr VariantRow kVariants[] = {
    {kAnyOtherCode, 59901, 59902, 59903, 9901, true, false, 0.5f, 0.0f},
};
constexpr int kTerminals[] = {1, 2, 3, 4};

// Section 0 after the common part: mode, trim (saturating), maximum count from channel 2 (64-bit
// accessor), frequency in thousandths of a hertz.
const Field kModuleFields[] = {
    {.offset = 40, .width = 1, .mask = 0xFF, .isSigned = false, .scale = 1, .min = 0, .max = 1,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "mode",
     .value = {[](const CModul& m, int) { return double(Of(m).GetMode()); },
               [](CModul& m, int, double v) { Of(m).SetMode(int(v)); }}},
    {.offset = 41, .width = 1, .mask = 0xFF, .isSigned = true, .scale = 1, .min = -1000, .max = 1000,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "trim",
     .value = {[](const CModul& m, int) { return double(Of(m).GetTrim()); },
               [](CModul& m, int, double v) { Of(m).SetTrim(int(v)); }}},
    {.offset = 42, .width = 4, .mask = 0, .isSigned = true, .scale = 1, .min = INT_MIN, .max = INT_MAX,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "max count",
     .count = {[](const CModul& m, int) { return Of(m).GetCountLimit(); },
               [](CModul& m, int, long long v) { Of(m).SetCountLimit(v); }}},
    {.offset = 52, .width = 4, .mask = 0, .isSigned = false, .scale = 1000, .min = 0, .max = 1e6,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "frequency",
     .value = {[](const CModul& m, int) { return Of(m).GetFrequency(); },
               [](CModul& m, int, double v) { Of(m).SetFrequency(v); }}},
};

// The general section of a channel: modes, simulation and fail-safe value in hundredths of a
// percent (signed), filter.
const Field kGeneralFields[] = {
    {34, 1, 0xFF, false, 1, 0, 2, OutOfRange::Keep, [](const CAnalogChannel& c) { return c.GetAMode(); },
     [](CAnalogChannel& c, int v) { c.SetAMode(v); }, "A-Mode"},
    {35, 1, 0xFF, false, 1, 0, 2, OutOfRange::Keep, [](const CAnalogChannel& c) { return c.GetFMode(); },
     [](CAnalogChannel& c, int v) { c.SetFMode(v); }, "F-Mode"},
    {.offset = 36, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = -25, .max = 125,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "simulation value",
     .value = {[](const CModul& m, int i) { return Of(m).Channel(i).GetSimulationValue(); },
               [](CModul& m, int i, double v) { Of(m).Channel(i).SetSimulationValue(v); }}},
    {.offset = 38, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = -400, .max = 400,
     .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "fail-safe value",
     .value = {[](const CModul& m, int i) { return Of(m).Channel(i).GetFailSafeValue(); },
               [](CModul& m, int i, double v) { Of(m).Channel(i).SetFailSafeValue(v); }}},
    {40, 1, 0xFF, false, 1, 0, 255, OutOfRange::Keep, [](const CAnalogChannel& c) { return c.GetFilter(); },
     [](CAnalogChannel& c, int v) { c.SetFilter(v); }, "filter"},
};

// The parameter section of a channel: its alarm in mA on the affine scale raw = 1000 · mA − 4000
// (4 to 20 mA, clamped).
const Field kParameterFields[] = {
    {.offset = 34, .width = 2, .mask = 0xFFFF, .isSigned = false, .scale = 1000, .min = 4, .max = 20,
     .outOfRange = OutOfRange::Clamp, .get = nullptr, .set = nullptr, .name = "alarm", .offsetOfScale = -4000,
     .value = {[](const CModul& m, int i) { return Of(m).GetAlarm(i); },
               [](CModul& m, int i, double v) { Of(m).SetAlarm(i, v); }}},
};

// The rows start at sections 1 and 2 and both step by 2 from channel to channel. The general
// sections are therefore 1 and 3, the parameter sections 2 and 4, which with section 0 makes the
// five of 2n + 1 for two channels.
const SectionSpec<CAnalogChannel> kSections[] = {
    {1, 2, true, kGeneralFields},
    {2, 2, false, kParameterFields},
};

// After section 0 the channels' measurement follows the mode.
void AfterDecode(CModul& m, int section) {
    // The mode arrives at byte 40 of section 0; the channel sections bring nothing the measurement
    // depends on.
    if (section != 0) return;
    // SetMode stores just the number in the module, so without this loop the channels would keep
    // the measurement of the mode before the decode. The bound 2 has to agree with the kind's
    // number of channels.
    for (int i = 0; i < 2; ++i) Of(m).Channel(i).SetMeasurementMethode(Of(m).GetMode());
}

// The shape is worked out from the module's present mode at the time of the call and nothing is
// cached, so a changed mode shows in the next call.
ProcessShape ShapeOf(const CModul& m) {
    // The lengths follow from the items of mode 1: two channels of one 32-bit float make 8 output
    // bytes, and one 16-bit word makes 2 input bytes.
    if (Of(m).GetMode() == 1) return ProcessShape{CfgData(0xC0, 0x43, 0x40), IoLength{2, 8}, 1};
    // Any mode but 1 ends here, including the 0 a new module starts with. Two channels of one
    // 16-bit word make 4 input bytes. The values repeat .cfg and .io in TheKind, so a change here
    // belongs there too.
    return ProcessShape{CfgData(0x51), IoLength{4, 0}, 0};
}

// Turns a count from 0 into one from 1: 0 gives 1 and 3 gives 4, the same numbers kTerminals
// lists.
int LabelNumber(int t) { return t + 1; }

// The store: the mode and the count limit (kept in channel 2) are the module's; per channel the
// TAG, the fail-safe status word (status | with status << 8) and the filter.
using Param = ParamSpec<CAnalogChannel>;
// The position of a row is its number in the order lists below: 0 TAG, 1 mode, 2 status word, 3
// count limit, 4 filter. Inserting or moving a row shifts those numbers. Numbers pass through
// double, which holds each 32-bit integer exactly, so the full range of the count limit survives.
const Param kParams[] = {
    {.nameId = 59932, .vt = VT_BSTR, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
     .privateInFullWrite = false, .min = 0, .max = 0, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
     .getText = [](const CAnalogChannel& c) { return c.GetTagNo(); },
     .setText = [](CAnalogChannel& c, const CString& t) { c.SetTagNo(t); }},
    {.nameId = 59930, .vt = VT_I2, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
     .privateInFullWrite = true, .min = 0, .max = 1, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
     .getText = nullptr, .setText = nullptr, .scope = ParamScope::Module,
     .value = {[](const CModul& m, int) { return double(Of(m).GetMode()); },
               [](CModul& m, int, double v) { Of(m).SetMode(int(v)); }}},
    {.nameId = 59933, .vt = VT_I4, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
     .privateInFullWrite = true, .min = 0, .max = 0xFFFF, .outOfRange = OutOfRange::Keep, .get = nullptr,
     .set = nullptr, .getText = nullptr, .setText = nullptr, .scope = ParamScope::Channel,
     .value = {[](const CModul& m, int i) {
                   const CAnalogChannel& c = Of(m).Channel(i);
                   // Two members share one stored number: status 255 with the flag set gives 255 +
                   // 256 = 511.
                   return double(StatusWord(c.GetFailSafeStatus(), c.GetFailSafeWithStatus()));
               },
               [](CModul& m, int i, double v) {
                   CAnalogChannel& c = Of(m).Channel(i);
                   // Both halves come from the same word and are written together; setting one
                   // alone would pair a new status with the flag of the old one.
                   c.SetFailSafeStatus(StatusOfWord(int(v)));
                   c.SetFailSafeWithStatus(WithStatusOfWord(int(v)));
               }}},
    {.nameId = 59931, .vt = VT_I4, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
     .privateInFullWrite = true, .min = INT_MIN, .max = INT_MAX, .outOfRange = OutOfRange::Keep, .get = nullptr,
     .set = nullptr, .getText = nullptr, .setText = nullptr, .scope = ParamScope::Module,
     .value = {[](const CModul& m, int) { return double(Of(m).GetCountLimit()); },
               [](CModul& m, int, double v) { Of(m).SetCountLimit((long long)(v)); }}},
    {59934, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 255, OutOfRange::Keep,
     [](const CAnalogChannel& c) { return double(c.GetFilter()); },
     [](CAnalogChannel& c, double v) { c.SetFilter(int(v)); }, nullptr, nullptr},
};
// The kind's own orders: the list write puts the filter before the status word, the single
// writes go backwards, the list read and the single reads take the module's count limit first.
constexpr int kListWriteOrder[] = {1, 3, 0, 4, 2};
// The entries are row numbers of kParams. All three lists name each of the five rows once, so a
// new row needs a place in each list.
constexpr int kSingleWriteOrder[] = {4, 3, 2, 1, 0};
// TheKind uses this list for .singleReadOrder as well as .listReadOrder, so a change here moves
// both kinds of read.
constexpr int kListReadOrder[] = {3, 1, 0, 2, 4};

// Mode 0: a word per channel in; mode 1: a float per channel out and a word per HART variable in.
constexpr unsigned kMode0 = 1;
// These are mask bits, not mode numbers: mode 0 is bit 0 (1) and mode 1 is bit 1 (2).
constexpr unsigned kMode1 = 2;
constexpr UINT kAi = 59910, kAo = 59911, kHv = 59912, kNum = 64538, kCat = 59914;
constexpr UINT kReadWord = 59923, kWriteFloat = 59924;
// Places and steps are in bits: the second channel's kAi word starts at bit 16 and its kAo float
// at bit 32, while kHv steps by 16 per HART variable. The items starting at -1 have no place in
// the process data. Ends of the last items must agree with the lengths ShapeOf gives: 32 bits are
// 4 bytes, 64 bits are 8.
const ItemSpec kItems[] = {
    {kAi, ItemScope::Channel, false, 0, 16, 0, VT_UI2, 16, FDT_INPUT_SIGNAL, true, VT_I2, kMode0, 59920, kReadWord, 2},
    {kAo, ItemScope::Channel, true, 0, 32, 0, VT_R4, 32, FDT_OUTPUT_SIGNAL, true, VT_R4, kMode1, 59921, kWriteFloat, 4},
    {kHv, ItemScope::HartVariable, false, 0, 0, 16, VT_UI2, 16, FDT_INPUT_SIGNAL, false, VT_I2, kMode1, 59922, kReadWord,
     2},
    {kNum, ItemScope::Channel, false, -1, 0, 0, VT_UINT, 16, FDT_CHANNELNUMBER, false, VT_UI2, 0, 0, 0, 0},
    {kCat, ItemScope::Channel, false, -1, 0, 0, VT_UI1, 8, FDT_CATEGORY_ID, false, VT_UI1, kMode0, 0, 0, 0},
};
// The members must suit the group's mode: kCat carries kMode0 and so stands here alone, while kNum
// has the mask 0 and stands in both groups.
constexpr UINT kAiGroup[] = {kAi, kNum, kCat};
constexpr UINT kAoGroup[] = {kAo, kHv, kNum};
// The two masks do not overlap, so a mode selects one group.
const GroupSpec kGroups[] = {
    {kAi, kAiGroup, kMode0},
    {kAo, kAoGroup, kMode1},
};

}  // namespace

// The kind is built once, on the first call, and lives until the program ends. All modules of this
// class share it, and it refers to the tables above instead of owning them, which works because
// they have static storage too.
const CModulFamilyTestKind::Kind& CModulFamilyTestKind::TheKind() {
    static const Kind kind{
        .className = "CModulFamilyTestKind",
        .modulClass = model::ModulClass::Count,
        .kindTextId = 59904,
        .variants = kVariants,
        .channels = 2,
        .terminalNumbers = kTerminals,
        .width = 1,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, false},
        .cfg = CfgData(0x51),
        .cfgTextId = 59906,
        .io = IoLength{4, 0},
        .typeTextId = 59905,
        .typeTextFw6Id = 59905,
        .bits = {},
        .params = kParams,
        .singleReadOrder = kListReadOrder,
        .labels = {},
        .labelNumber = &LabelNumber,
        .tagNumberBase = 1,
        .traceName = nullptr,
        .testModeWriteBack = {},
        .testModeChannels = 0,
        .testModeTraced = false,
        .sections = kSections,
        .moduleFields = kModuleFields,
        .afterDecode = &AfterDecode,
        .listWriteOrder = kListWriteOrder,
        .singleWriteOrder = kSingleWriteOrder,
        .listReadOrder = kListReadOrder,
        .shapeOf = &ShapeOf,
        .items = kItems,
        .groups = kGroups,
    };
    return kind;
}

// TheKind is static, so it can be called here before any part of the module exists.
CModulFamilyTestKind::CModulFamilyTestKind() : CFamilyModul(TheKind()) {
    // The count repeats .channels of the kind. Other code relies on it: the count limit lives in
    // m_aChannels[1], and m_adAlarm has room for two channels and checks no index.
    m_nAnaChannels = 2;
    m_nBinChannels = 0;
}

}  // namespace familytest
