// The transmitter power supplies: their kind descriptors (variants, sections, store, items, files)
// and the operations the kind tables do not cover (see Transmitter.h).
#include "modules/analog/Transmitter.h"

#include "modules/analog/AnalogHart.h"
#include "modules/analog/AnalogPrint.h"
#include "modules/family/FamilyStringIds.h"
#include "modules/family/LedFace.h"

IMPLEMENT_DYNAMIC(CModulTransmitterBase, CModul)
IMPLEMENT_DYNAMIC(CModulTransmitterA, CModulTransmitterBase)
IMPLEMENT_DYNAMIC(CModulTransmitterB, CModulTransmitterBase)

namespace {

using namespace modules;
using namespace modules::analog;
using Ch = CTransmitterChannel;
using Field = FieldSpec<Ch>;
using Param = ParamSpec<Ch>;
using M = CModulTransmitterBase;

const M& Of(const CModul& m) { return static_cast<const M&>(m); }
M& Of(CModul& m) { return static_cast<M&>(m); }

// ---- variants --------------------------------------------------------------------------------

// Every row sets every flag and both power figures. The one-channel field-line variants keep the
// cabinet-line code and are told apart by their number text.
constexpr VariantRow kVariantsA[] = {
    {3002, 61320, 61318, 61319, 3002, false, false, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3003, 61308, 61306, 61307, 3103, true, false, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3103, 61308, 61306, 61307, 3103, true, false, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3102, 61305, 61303, 61304, 3102, true, false, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3201, 61332, 61330, 61331, 3101, true, true, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3202, 61335, 61333, 61334, 3102, true, true, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3203, 61338, 61336, 61337, 3103, true, true, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {3302, 61353, 61351, 61352, 3102, true, true, 1.16f, 0.0f, nullptr, nullptr, nullptr},
    {kAnyOtherCode, 61302, 61300, 61301, 3101, true, false, 1.16f, 0.0f, nullptr, nullptr, nullptr},
};
constexpr VariantRow kVariantsB[] = {
    {3005, 61329, 61327, 61328, 3005, false, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3105, 61314, 61312, 61313, 3105, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3004, 61311, 61309, 61310, 3104, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3104, 61311, 61309, 61310, 3104, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3204, 61341, 61339, 61340, 3204, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3205, 61344, 61342, 61343, 3205, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {3305, 61362, 61360, 61361, 3305, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {kAnyOtherCode, 61314, 61312, 61313, 3105, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
};

// A's strip: six positions, the first four (supply +, signal, ground, signal with HART) carry
// texts. B: sixteen.
constexpr int kLabelledA[] = {2, 5, 6, 1};
constexpr int kStripA[] = {2, 5, 6, 1, 3, 4};
constexpr int kHiddenA = 0x30;      // terminals 3 and 4
constexpr int kHiddenHartA = 0x08;  // terminal 1, on the variants without HART
constexpr int kTerminalsB[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
int LabelNumberA(int t) { return kLabelledA[t]; }
int LabelNumberB(int t) { return t + 1; }

// ---- data sections -----------------------------------------------------------------------------

// Section 2c + 2: the measurement method (the HART variables, 0 to 4) before the common fields, the
// alarm limits after them.
constexpr MemberDomain kMethodDomain{0, kMaxHartVariables, 1, Rounding::Exact};
const Field kMethodField[] = {
    {2, 2, 0xFFFF, false, 1, 0, kMaxHartVariables, OutOfRange::Keep,
     [](const Ch& c) { return c.GetMeasurementMethode(); }, [](Ch& c, int v) { c.SetMeasurementMethode(v); },
     "measurement method", 0, {}, {}, nullptr, nullptr, &kMethodDomain},
};
const Field kAlarmFields[] = {
    CurrentField<Ch>(22, "lower alarm limit", [](const Ch& c) { return double(c.GetLowerAlarmLimit()); },
                     [](Ch& c, double v) { c.SetLowerAlarmLimit(float(v)); }),
    CurrentField<Ch>(24, "upper alarm limit", [](const Ch& c) { return double(c.GetUpperAlarmLimit()); },
                     [](Ch& c, double v) { c.SetUpperAlarmLimit(float(v)); }),
};

std::span<const SectionSpec<Ch>> Sections() {
    static const std::vector<Field> parameters = ParameterFields<Ch>(kMethodField, kAlarmFields);
    static const SectionSpec<Ch> sections[] = {
        {1, 2, true, ValueFields<Ch>()},
        {2, 2, false, parameters},
    };
    return sections;
}

// A section can bring HART to a variant without it: the variant's rule puts it back.
void AfterDecode(CModul& m, int) { Of(m).KeepHartRule(); }

// ---- process data ------------------------------------------------------------------------------

// One-channel: the identifier 0x50 + 2H with 2 + 4H input bytes (the value word and H floats);
// four-channel: 0x53 with four value words. The mode is H: the items and groups follow it.
ProcessShape ShapeA(const CModul& m) {
    const int h = Of(m).GetHartVariables();
    return ProcessShape{CfgData(BYTE(0x50 + 2 * h)), IoLength{2 + 4 * h, 0}, h};
}
ProcessShape ShapeB(const CModul&) { return ProcessShape{CfgData(0x53), IoLength{8, 0}, 0}; }
int HartVariablesOfModul(CModul& m) { return Of(m).GetHartVariables(); }
int WrittenHartVariables(const CModul& m) { return Of(m).GetWrittenHartVariables(); }

constexpr UINT kAiItem = 65422;      // "_AI_%1"
constexpr UINT kChCatId = 64539;     // "Ch_%1_CAT_ID"
constexpr UINT kHartItem = 65450;    // "_AI_%1_HART_NV%2"
constexpr BYTE kTypeValue = 4;
constexpr BYTE kTypeFlag = 11;
constexpr BYTE kTypeNumber = 23;

// Per channel the value word (bits 16c to 16c + 11, its invalid bit at 16c + 9), the channel's
// running number and its category; per HART variable v of channel 1 a float at bit 16 + 32(v - 1)
// and its running number v.
const ItemSpec kItems[] = {
    {kAiItem, ItemScope::Channel, false, 0, 16, 0, kTypeValue, 12, FDT_INPUT_SIGNAL, true, VT_UI2, 0, 0, 0, 0},
    {ids::kChInv, ItemScope::Channel, false, 9, 16, 0, kTypeFlag, 1, FDT_INVALID_BIT, false, VT_I2, 0, 0, 0, 0},
    {ids::kChNum, ItemScope::Channel, false, -1, 0, 0, kTypeNumber, 16, FDT_CHANNELNUMBER, true, VT_I2, 0, 0, 0, 0},
    {kChCatId, ItemScope::Channel, false, -1, 0, 0, kTypeNumber, 16, FDT_CATEGORY_ID, false, VT_I2, 0, 0, 0, 0},
    {.nameId = kHartItem, .scope = ItemScope::HartVariable, .output = false, .bit = 16, .channelStride = 0,
     .hartStride = 32, .dataType = kTypeValue, .size = 32, .objectType = FDT_INPUT_SIGNAL, .mandatory = true,
     .placeholder = VT_R4, .modes = 0, .frameRowId = 0, .frameTypeId = 0, .frameLength = 0, .numberBase = 1,
     .channelAndNumber = true},
    {.nameId = ids::kChNum, .scope = ItemScope::HartVariable, .output = false, .bit = -1, .channelStride = 0,
     .hartStride = 0, .dataType = kTypeNumber, .size = 16, .objectType = FDT_CHANNELNUMBER, .mandatory = true,
     .placeholder = VT_I2, .modes = 0, .frameRowId = 0, .frameTypeId = 0, .frameLength = 0, .numberBase = 1},
};
constexpr UINT kChannelMembers[] = {kAiItem, ids::kChInv, ids::kChNum, kChCatId};
constexpr int kChannelMemberNumbers[] = {0, 0, 0, 0};
constexpr UINT kHartMembers[] = {kHartItem, ids::kChNum};
const GroupSpec kGroups[] = {
    {kAiItem, kChannelMembers, 0, 0, kChannelMemberNumbers},
    {kHartItem, kHartMembers, 0, 1, {}, ItemScope::HartVariable},
};

// ---- store -------------------------------------------------------------------------------------

constexpr UINT kParamMethod = 63646;
constexpr UINT kLowerLimitA = 61380;  // "Lower Limit"
constexpr UINT kUpperLimitA = 61381;
constexpr UINT kLowerLimitB = 61382;  // "Lower Alarm Limit Ch%1"
constexpr UINT kUpperLimitB = 61383;

// After the common rows: the alarm limits, the active flag (never strict on the one-channel
// module: older stores lack it) and, after the TAG, the measurement method (never strict).
using W = WhenMissing;
// The one-channel module's names of the common rows: the channel's names with 1, its own names for
// the scaling, the filter and the HART counts.
constexpr OneChannelIds kCommonIdsA = {63591, 63592, 63590, 63588, 63589, 63587, 63580, 63581, 63579,
                                       63582, 63583, 63594, 63228, kParamHartOn, kParamHartScan, 63598, 63599};
const ParamRow<Ch> kOwnRows[] = {
    {kLowerLimitA, kLowerLimitB, VT_R4, W::Fail, W::Fail, kCurrentMin, kCurrentMax,
     [](const Ch& c) { return double(c.GetLowerAlarmLimit()); }, [](Ch& c, double v) { c.SetLowerAlarmLimit(float(v)); },
     &kCurrentDomain},
    {kUpperLimitA, kUpperLimitB, VT_R4, W::Fail, W::Fail, kCurrentMin, kCurrentMax,
     [](const Ch& c) { return double(c.GetUpperAlarmLimit()); }, [](Ch& c, double v) { c.SetUpperAlarmLimit(float(v)); },
     &kCurrentDomain},
    ActiveRow<Ch>(),
};
const ParamRow<Ch> kMethodRow[] = {
    {kParamMethod, kParamMethod, VT_I2, W::PassOver, W::PassOver, 0, kMaxHartVariables,
     [](const Ch& c) { return double(c.GetMeasurementMethode()); },
     [](Ch& c, double v) { c.SetMeasurementMethode(int(v)); }, &kMethodDomain},
};

// Indexes into the parameters above (in the value list's order).
enum P : int {
    kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLScale, kUScale, kScaleStatus, kLValue, kUValue, kLfd,
    kFilter, kHartOn, kHartScan, kHartPre, kHartRetry, kLAlarm, kUAlarm, kActive, kTag, kMethod
};
// The single writes: the TAG first, line-fault detection and scale status before the scaling.
constexpr int kSingleWrite[] = {kTag, kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLfd,
                                kScaleStatus, kLScale, kUScale, kLValue, kUValue, kFilter, kHartOn, kHartScan,
                                kHartPre, kHartRetry, kLAlarm, kUAlarm, kActive, kMethod};
// The single reads take the TAG first and F-Mode before A-Mode.
constexpr int kSingleRead[] = {kTag, kFMode, kAMode, kSimStatus, kFsStatus, kSim, kFs, kScaleStatus,
                               kLScale, kUScale, kLValue, kUValue, kLfd, kFilter, kHartOn, kHartScan,
                               kHartPre, kHartRetry, kLAlarm, kUAlarm, kActive, kMethod};

// ---- station file ------------------------------------------------------------------------------

// key, value, parameter, number base, first, last, default, no fallback, digits (0: the shortest
// form that reads back the same single-precision value)
#define QZ_KEY(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, 1, 0, -1, DEF, 0, 0, 0, kFloatRoundTrip}
#define QZ_KEY_FIXED(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, kOneKey, 0, 0, DEF, 0, 0, 0, kFloatRoundTrip}
// The one-channel module's keys after its cable texts: its own names, with 1 where a name has a
// number; no active key.
const FileKeySpec kFileKeysA[] = {
    QZ_KEY(kParamTag, FileValue::Text, kParamTag, 0),
    QZ_KEY(63594, FileValue::Int, 63594, 1),
    QZ_KEY(63591, FileValue::Int, 63591, 0),
    QZ_KEY(63592, FileValue::Int, 63592, 0),
    QZ_KEY_FIXED(63620, FileValue::Hundredths, 63587, 0),  // "Fail Safe Value"
    QZ_KEY_FIXED(63621, FileValue::Hundredths, 63589, 0),  // "Simulation Value"
    QZ_KEY(63588, FileValue::Int, 63588, 258),
    QZ_KEY(63590, FileValue::Int, 63590, 258),
    QZ_KEY_FIXED(63619, FileValue::Int, 63228, 0),  // "Filter (%/sec)"
    QZ_KEY_FIXED(63580, FileValue::Int, 63580, 10000),
    QZ_KEY_FIXED(63581, FileValue::Int, 63581, 50000),
    QZ_KEY_FIXED(63583, FileValue::Int, 63583, 60000),
    QZ_KEY_FIXED(63582, FileValue::Int, 63582, 0),
    QZ_KEY_FIXED(63579, FileValue::Int, 63579, 1),
    QZ_KEY_FIXED(kLowerLimitA, FileValue::FloatText, kLowerLimitA, 1),
    QZ_KEY_FIXED(kUpperLimitA, FileValue::FloatText, kUpperLimitA, 21),
    QZ_KEY(kParamHartOn, FileValue::Int, kParamHartOn, 1),
    QZ_KEY(kParamHartScan, FileValue::Int, kParamHartScan, 1),
    QZ_KEY_FIXED(63598, FileValue::Int, 63598, 15),
    QZ_KEY_FIXED(63599, FileValue::Int, 63599, 3),
    QZ_KEY(kParamMethod, FileValue::Int, kParamMethod, kDefaultIsCurrent),
};
// The four-channel module's keys, channel by channel (%1 from 1), before its cable texts.
const FileKeySpec kFileKeysB[] = {
    QZ_KEY(kParamTag, FileValue::Text, kParamTag, 0),
    QZ_KEY(63594, FileValue::Int, 63594, 1),
    QZ_KEY(kParamActive, FileValue::Int, kParamActive, 1),
    QZ_KEY(63591, FileValue::Int, 63591, 0),
    QZ_KEY(63592, FileValue::Int, 63592, 0),
    QZ_KEY(63587, FileValue::Hundredths, 63587, 0),
    QZ_KEY(63589, FileValue::Hundredths, 63589, 0),
    QZ_KEY(63588, FileValue::Int, 63588, 258),
    QZ_KEY(63590, FileValue::Int, 63590, 258),
    QZ_KEY(63630, FileValue::Int, 63630, 0),
    QZ_KEY(63631, FileValue::Int, 63631, 10000),
    QZ_KEY(63632, FileValue::Int, 63632, 50000),
    QZ_KEY(63633, FileValue::Int, 63633, 0),
    QZ_KEY(63634, FileValue::Int, 63634, 60000),
    QZ_KEY(63635, FileValue::Int, 63635, 1),
    QZ_KEY(kLowerLimitB, FileValue::FloatText, kLowerLimitB, 1),
    QZ_KEY(kUpperLimitB, FileValue::FloatText, kUpperLimitB, 21),
    QZ_KEY(kParamHartOn, FileValue::Int, kParamHartOn, 1),
    QZ_KEY(kParamHartScan, FileValue::Int, kParamHartScan, 1),
    QZ_KEY(63638, FileValue::Int, 63638, 15),
    QZ_KEY(63639, FileValue::Int, 63639, 3),
    QZ_KEY(kParamMethod, FileValue::Int, kParamMethod, kDefaultIsCurrent),
};
#undef QZ_KEY
#undef QZ_KEY_FIXED
constexpr int kBlocksB[] = {int(std::size(kFileKeysB))};

// ---- text record -------------------------------------------------------------------------------

using F = TextField;
// A: line-fault detection, a 0, both alarm limits and the cable texts of the first three
// terminals (2, 5, 6); layout 2 ends the line before the cable texts.
const TextRun kTextA0[] = {
    {0, 0, {F::Lfd, F::Zero, F::Param, F::Param, F::Labels, F::LineEnd}, 6, {0, 0, kLowerLimitA, kUpperLimitA, 3, 0}},
};
const TextRun kTextA2[] = {
    {0, 0, {F::Lfd, F::Zero, F::Param, F::Param, F::LineEnd, F::Labels}, 6, {0, 0, kLowerLimitA, kUpperLimitA, 0, 3}},
    {0, 0, {F::LineEnd}, 1},
};

// B: the twenty fields of a channel.
#define QZ_B_FIELDS(C)                                                                                        \
    ChannelTextRun(C, 0), ChannelTextRun(C, 1), ChannelTextRun(C, 2),                                         \
        TextRun {                                                                                              \
        C, C, {F::Param, F::Param}, 2, { kLowerLimitB, kUpperLimitB }                                         \
    }
// Layout 2: the channels on one line, then the four TAGs and the cable texts.
const TextRun kTextB2[] = {
    QZ_B_FIELDS(0), QZ_B_FIELDS(1), QZ_B_FIELDS(2), QZ_B_FIELDS(3),
    {0, 0, {F::LineEnd}, 1},
    {0, -1, {F::Tag}, 1},
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
// Layout 0: a line per channel, its TAG first, then the cable texts.
#define QZ_B_LINE0(C) TextRun{C, C, {F::Tag}, 1}, QZ_B_FIELDS(C), TextRun{C, C, {F::LineEnd}, 1}
const TextRun kTextB0[] = {
    {0, 0, {F::LineEnd}, 1},
    QZ_B_LINE0(0), QZ_B_LINE0(1), QZ_B_LINE0(2), QZ_B_LINE0(3),
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
#undef QZ_B_LINE0
#undef QZ_B_FIELDS

// ---- face --------------------------------------------------------------------------------------

// Under the green LED: red while a channel reports a line fault (status bit 1); A adds a yellow
// one for its channel's status bit 0.
bool AnyLineFault(const CModul& m) {
    const auto& channels = Of(m).Channels();
    return std::any_of(channels.begin(), channels.end(), [](const Ch& c) { return (c.GetStatus() & 2) != 0; });
}
bool FirstChannelBit0(const CModul& m) { return (Of(m).Channels()[0].GetStatus() & 1) != 0; }
const ModulLedSpec kLedsA[] = {{1, 0, kLedRed, &AnyLineFault}, {1, 1, kLedYellow, &FirstChannelBit0}};
const ModulLedSpec kLedsB[] = {{1, 0, kLedRed, &AnyLineFault}};

// ---- printout ----------------------------------------------------------------------------------

constexpr UINT kTitle = 61952;  // "Transmitter Power Supply"
constexpr UINT kChannelHead = 64653;
constexpr UINT kLfdHead = 64150;
constexpr UINT kTripPoint = 61384;
constexpr UINT kOpenCircuit = 61385;
constexpr UINT kShortCircuit = 61386;
constexpr UINT kInputFilter = 64616;
constexpr UINT kMs = 64617;
constexpr UINT kHartOnHead = 61467;
constexpr UINT kMa = 62115;
constexpr UINT kOn = 64175;
constexpr UINT kOff = 64176;
constexpr UINT kYes = 61468;
constexpr UINT kNo = 61469;

// The mark after the Device text by the stored type code: Ex, HART or both.
const char* DeviceMark(int code) {
    switch (code) {
        case 3101: case 3104: case 3201: case 3204: case 3301: case 3304: return "(X)";
        case 3102: case 3103: case 3105: case 3202: case 3203: case 3205: case 3302: case 3303: case 3305: return "(S,X)";
        case 3002: case 3003: case 3005: return "(S)";
        default: return "";
    }
}

// A trip point with line-fault detection on ("3.6 mA"); empty with it off.
CString TripPoint(const Ch& c, float mA) {
    CString text;
    if (c.GetLfdOn() != 0) text.Format("%3.1f %s", double(mA), LoadText(kMa).GetString());
    return text;
}

// ---- the kinds -----------------------------------------------------------------------------------

KindDescriptor<Ch> MakeKind(const char* className, model::ModulClass cls, std::span<const VariantRow> variants,
                            int channels, std::span<const int> labelled, int (*labelNumber)(int), int width,
                            std::span<const Param> params, std::span<const FileKeySpec> fileKeys,
                            std::span<const TextRun> text0, std::span<const TextRun> text2, bool oneChannel) {
    return KindDescriptor<Ch>{
        .className = className,
        .modulClass = cls,
        .kindTextId = 61370,  // " Transmitter Power Supplies"
        .variants = variants,
        .channels = channels,
        .terminalNumbers = labelled,
        .width = width,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, true},
        .cfg = CfgData(oneChannel ? 0x50 : 0x53),
        .cfgTextId = 0,
        .io = IoLength{oneChannel ? 2 : 8, 0},
        .typeTextId = 61377,
        .typeTextFw6Id = 61377,
        .bits = {},
        .params = params,
        .singleReadOrder = kSingleRead,
        .labels = CableLabels(),
        .labelNumber = labelNumber,
        .tagNumberBase = 1,
        .traceName = nullptr,
        .testModeWriteBack = {},
        .testModeChannels = 0,
        .testModeTraced = false,
        .dataOrder = {},
        .fileKeys = fileKeys,
        .labelsAfter = oneChannel ? 0 : int(fileKeys.size()),
        .textLayout0 = text0,
        .textLayout2 = text2,
        .face = FaceSpec<Ch>{0, {}, oneChannel ? std::span<const ModulLedSpec>(kLedsA) : std::span<const ModulLedSpec>(kLedsB)},
        .print = nullptr,
        .sections = Sections(),
        .moduleFields = {},
        .afterDecode = &AfterDecode,
        .listWriteOrder = {},
        .singleWriteOrder = kSingleWrite,
        .listReadOrder = {},
        .fileKeyBlocks = oneChannel ? std::span<const int>() : std::span<const int>(kBlocksB),
        .shapeOf = oneChannel ? &ShapeA : &ShapeB,
        .items = kItems,
        .groups = kGroups,
        .channelRule = {},
        .defaultDataByClass = true,
        .writtenModeOf = oneChannel ? &WrittenHartVariables : nullptr,
        .sameStructure = nullptr,
        .fileOnlyParams = FileOnlyParams<Ch>(),
        .runswapParams = {},
        .hartVariablesOf = &HartVariablesOfModul,
        .markDeletesLabels = true,
    };
}

}  // namespace

// ---- CModulTransmitterBase ---------------------------------------------------------------------------

CModulTransmitterBase::CModulTransmitterBase(const Kind& kind) : CFamilyModul(kind) {
    m_nBinChannels = 0;
    m_nAnaChannels = kind.channels;
    m_bHart = IsHartVariant() ? TRUE : FALSE;
}

CModulTransmitterBase& CModulTransmitterBase::operator=(const CModulTransmitterBase& src) {
    AssignSettings(src);
    KeepHartRule();
    return *this;
}

bool CModulTransmitterBase::IsHartVariant() const {
    const char last = LastDigit(*this);
    return last != '1' && last != '4';
}

int CModulTransmitterBase::GetHartVariables() const {
    if (m_aChannels.size() != 1) return 0;
    const char last = LastDigit(*this);
    if (last != '2' && last != '3') return 0;
    const int m = m_aChannels[0].GetMeasurementMethode();
    return m >= 0 && m <= kMaxHartVariables ? m : 0;
}

void CModulTransmitterBase::KeepHartRule() { KeepHartOff(m_aChannels, IsHartVariant()); }

void CModulTransmitterBase::SetTyp(WORD typ) {
    CFamilyModul::SetTyp(typ);
    m_bHart = IsHartVariant() ? TRUE : FALSE;
    if (m_bHartHeldBack && IsHartVariant())
        for (Ch& c : m_aChannels) c.GetHartParam()->SetHartOn(1);
    m_bHartHeldBack = false;
    KeepHartRule();
}

CString CModulTransmitterBase::GetChannelStatusText(int status) const {
    static const char* const kTexts[] = {"Clear", "Set", " OK", "Fault"};
    return status >= 0 && status < int(std::size(kTexts)) ? CString(kTexts[status]) : CString(" ");
}

CString CModulTransmitterBase::GetModuleTypeText() const {
    const char last = LastDigit(*this);
    if (m_kind.channels > 1) return LoadText(last == '4' ? 61378 : 61379);
    // The one-channel module's texts by firmware 6 of its own station.
    if (m_nFwMajor < 6) return LoadText(61377);
    if (last != '2' && last != '3') return LoadText(61371);
    const int h = GetHartVariables();
    return LoadText(h >= 1 ? UINT(61372 + h) : 61372);
}

void CModulTransmitterBase::SetLastMode(int mode) {
    if (GetTyp() % 100 == 2) m_nLastMode = mode;
}

int CModulTransmitterBase::GetLastMode() const { return GetTyp() % 100 == 2 ? m_nLastMode : -1; }

HRESULT CModulTransmitterBase::DTMWriteSharedDataAndGroupsInDatabase(CObject* pOwner, BSTR instanceId,
                                                                     IFdtContext* pContext, int flags) {
    const HRESULT hr = CFamilyModul::DTMWriteSharedDataAndGroupsInDatabase(pOwner, instanceId, pContext, flags);
    if (SUCCEEDED(hr)) m_nWrittenHart = GetHartVariables();
    return hr;
}

HRESULT CModulTransmitterBase::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix,
                                                        int strict) {
    const HRESULT hr = CFamilyModul::DTMReadModulFromDatabase(instanceId, pContext, prefix, strict);
    KeepHartRule();
    // The store's items were written for the settings it holds.
    if (SUCCEEDED(hr)) m_nWrittenHart = GetHartVariables();
    return hr;
}

void CModulTransmitterBase::LoadFromStationFile(CString section, int textsOnly) {
    CFamilyModul::LoadFromStationFile(section, textsOnly);
    KeepHartRule();
}

int CModulTransmitterBase::WriteFrameDescription(CModFile* file, int, int layout) {
    return WriteConfigurationRow(*this, file, layout, CfgText());
}

namespace {

std::vector<detail::HeadingCell> TransmitterHeadings() {
    return {
        {70, LoadText(kChannelHead), CString(), CString()},
        {70, LoadText(kLfdHead), CString(), CString()},
        {130, LoadText(kTripPoint), LoadText(kOpenCircuit), CString()},
        {130, LoadText(kTripPoint), LoadText(kShortCircuit), CString()},
        {100, LoadText(kInputFilter), LoadText(kMs), CString()},
        {100, LoadText(kHartOnHead), CString(), CString()},
    };
}

}  // namespace

int CModulTransmitterBase::PrintParameters(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogHeadings(*this, pDC, y, flags, LoadText(kTitle), GetLinePrefix() + "3XXX",
                                       TransmitterHeadings());
}

int CModulTransmitterBase::PrintValues(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogRows(*this, pDC, y, flags, GetDevice() + DeviceMark(GetTyp()), TransmitterHeadings(),
                                   [&](int r) {
                                       const Ch& c = m_aChannels[size_t(r)];
                                       CString channel, filter;
                                       channel.Format("%d", r);
                                       filter.Format("%u", unsigned(c.GetFilter()));
                                       const CString hart =
                                           IsHartCapable() ? LoadText(c.GetHartParam()->GetHartOn() == 1 ? kYes : kNo)
                                                           : CString();
                                       return std::vector<CString>{channel,
                                                                   LoadText(c.GetLfdOn() != 0 ? kOn : kOff),
                                                                   TripPoint(c, c.GetLowerAlarmLimit()),
                                                                   TripPoint(c, c.GetUpperAlarmLimit()),
                                                                   filter,
                                                                   hart};
                                   });
}

// ---- CModulTransmitterA ---------------------------------------------------------------------------

const CModulTransmitterA::Kind& CModulTransmitterA::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, false, kMethodRow);
    static const Kind kind = MakeKind("CModulTransmitterA", model::ModulClass::TransmitterA, kVariantsA, 1, kLabelledA,
                                      &LabelNumberA, 1, params, kFileKeysA, kTextA0, kTextA2, true);
    return kind;
}

CModulTransmitterA::CModulTransmitterA() : CModulTransmitterBase(TheKind()) {
    // The strip has six positions; only the first four entries carry texts.
    for (auto array : kTerminalArrays) (this->*array)().SetSize(int(std::size(kStripA)));
    m_bHartHeldBack = !IsHartVariant();
    KeepHartRule();
}

int CModulTransmitterA::GetTerminalCount() const { return int(std::size(kStripA)); }
const int* CModulTransmitterA::GetTerminalNumbers() const { return kStripA; }
int CModulTransmitterA::GetHiddenTerminalMask() const { return kHiddenA | (GetTyp() % 10 < 2 ? kHiddenHartA : 0); }

// ---- CModulTransmitterB ---------------------------------------------------------------------------

const CModulTransmitterB::Kind& CModulTransmitterB::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, true, kMethodRow);
    static const Kind kind = MakeKind("CModulTransmitterB", model::ModulClass::TransmitterB, kVariantsB, 4, kTerminalsB,
                                      &LabelNumberB, 2, params, kFileKeysB, kTextB0, kTextB2, false);
    return kind;
}

CModulTransmitterB::CModulTransmitterB() : CModulTransmitterBase(TheKind()) {
    m_bHartHeldBack = !IsHartVariant();
    KeepHartRule();
}

int CModulTransmitterB::GetStatusWord2() const {
    return (m_aChannels[2].GetStatus() & 0xF) | (m_aChannels[3].GetStatus() & 0xF) << 4;
}
