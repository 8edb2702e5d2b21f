// The transmitter power supplies: their kind descriptors (variants, sections, store, items, files)
// and the operations the kind tables do not cover (see Transmitter.h).
#include "modules/analog/Transmitter.h"

#include "model/ModulStringIds.h"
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
using TransmitterCh = CTransmitterChannel;
using TransmitterField = FieldSpec<TransmitterCh>;
using TransmitterParam = ParamSpec<TransmitterCh>;
using M = CModulTransmitterBase;

const M& Of(const CModul& m) { return static_cast<const M&>(m); }
M& Of(CModul& m) { return static_cast<M&>(m); }

// ---- variants --------------------------------------------------------------------------------

// The variants with HART: every number but those ending in 1 or 4.
constexpr HartDigits kTransmitterHartDigits{"14", false};

// Every row sets every flag and the power figure. The one-channel field-line variants keep the
// cabinet-line code and are told apart by their number text.
constexpr VariantRow kTransmitterVariantsA[] = {
    HartVariant(3002, 61318, 3002, false, false, 1.16f),
    HartVariant(3003, 61306, 3103, true, false, 1.16f),
    HartVariant(3103, 61306, 3103, true, false, 1.16f),
    HartVariant(3102, 61303, 3102, true, false, 1.16f),
    HartVariant(3201, 61330, 3101, true, true, 1.16f),
    HartVariant(3202, 61333, 3102, true, true, 1.16f),
    HartVariant(3203, 61336, 3103, true, true, 1.16f),
    HartVariant(3302, 61351, 3102, true, true, 1.16f),
    HartVariant(kAnyOtherCode, 61300, 3101, true, false, 1.16f),
};
constexpr VariantRow kTransmitterVariantsB[] = {
    HartVariant(3005, 61327, 3005, false, false, 3.0f),
    HartVariant(3105, 61312, 3105, true, false, 3.0f),
    HartVariant(3004, 61309, 3104, true, false, 3.0f),
    HartVariant(3104, 61309, 3104, true, false, 3.0f),
    HartVariant(3204, 61339, 3204, true, true, 3.0f),
    HartVariant(3205, 61342, 3205, true, true, 3.0f),
    HartVariant(3305, 61360, 3305, true, true, 3.0f),
    HartVariant(kAnyOtherCode, 61312, 3105, true, false, 3.0f),
};

// A's strip: six positions, the first four (supply +, signal, ground, signal with HART) carry
// texts. B: sixteen.
constexpr int kTransmitterLabelledA[] = {2, 5, 6, 1};
constexpr int kTransmitterStripA[] = {2, 5, 6, 1, 3, 4};
constexpr int kTransmitterHiddenA = 0x30;      // terminals 3 and 4
constexpr int kHiddenHartA = 0x08;  // terminal 1, on the variants without HART
constexpr int kTransmitterTerminalsB[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
int TransmitterLabelNumberA(int t) { return kTransmitterLabelledA[t]; }

// ---- data sections -----------------------------------------------------------------------------

// Section 2c + 2: the measurement method (the HART variables, 0 to 4) before the common fields, the
// alarm limits after them.
constexpr MemberDomain kMethodDomain{0, kMaxHartVariables, 1, Rounding::Exact};
const TransmitterField kMethodField[] = {
    {2, 2, 0xFFFF, false, 1, 0, kMaxHartVariables, OutOfRange::Keep,
     [](const TransmitterCh& c) { return c.GetMeasurementMethode(); }, [](TransmitterCh& c, int v) { c.SetMeasurementMethode(v); },
     "measurement method", 0, {}, {}, nullptr, nullptr, &kMethodDomain},
};
const TransmitterField kAlarmFields[] = {
    CurrentField<TransmitterCh>(22, "lower alarm limit", [](const TransmitterCh& c) { return double(c.GetLowerAlarmLimit()); },
                     [](TransmitterCh& c, double v) { c.SetLowerAlarmLimit(float(v)); }),
    CurrentField<TransmitterCh>(24, "upper alarm limit", [](const TransmitterCh& c) { return double(c.GetUpperAlarmLimit()); },
                     [](TransmitterCh& c, double v) { c.SetUpperAlarmLimit(float(v)); }),
};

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

constexpr BYTE kTypeValue = 4;
constexpr BYTE kTypeFlag = 11;
constexpr BYTE kTypeNumber = 23;

// Per channel the value word (bits 16c to 16c + 11, its invalid bit at 16c + 9), the channel's
// running number and its category; per HART variable v of channel 1 a float at bit 16 + 32(v - 1)
// and its running number v.
const ItemSpec kTransmitterItems[] = {
    {model::ids::kGroupAi, ItemScope::Channel, false, 0, 16, 0, kTypeValue, 12, FDT_INPUT_SIGNAL, true, VT_UI2, 0, 0, 0, 0},
    {model::ids::kFdtChNInv, ItemScope::Channel, false, 9, 16, 0, kTypeFlag, 1, FDT_INVALID_BIT, false, VT_I2, 0, 0, 0, 0},
    {model::ids::kFdtChNNum, ItemScope::Channel, false, -1, 0, 0, kTypeNumber, 16, FDT_CHANNELNUMBER, true, VT_I2, 0, 0, 0, 0},
    {model::ids::kFdtChNCatId, ItemScope::Channel, false, -1, 0, 0, kTypeNumber, 16, FDT_CATEGORY_ID, false, VT_I2, 0, 0, 0, 0},
    {.nameId = model::ids::kGroupAiHartNv, .scope = ItemScope::HartVariable, .output = false, .bit = 16, .channelStride = 0,
     .hartStride = 32, .dataType = kTypeValue, .size = 32, .objectType = FDT_INPUT_SIGNAL, .mandatory = true,
     .placeholder = VT_R4, .modes = 0, .frameRowId = 0, .frameTypeId = 0, .frameLength = 0, .numberBase = 1,
     .channelAndNumber = true},
    {.nameId = model::ids::kFdtChNNum, .scope = ItemScope::HartVariable, .output = false, .bit = -1, .channelStride = 0,
     .hartStride = 0, .dataType = kTypeNumber, .size = 16, .objectType = FDT_CHANNELNUMBER, .mandatory = true,
     .placeholder = VT_I2, .modes = 0, .frameRowId = 0, .frameTypeId = 0, .frameLength = 0, .numberBase = 1},
};
constexpr UINT kChannelMembers[] = {model::ids::kGroupAi, model::ids::kFdtChNInv, model::ids::kFdtChNNum, model::ids::kFdtChNCatId};
constexpr int kChannelMemberNumbers[] = {0, 0, 0, 0};
constexpr UINT kHartMembers[] = {model::ids::kGroupAiHartNv, model::ids::kFdtChNNum};
const GroupSpec kTransmitterGroups[] = {
    {model::ids::kGroupAi, kChannelMembers, 0, 0, kChannelMemberNumbers},
    {model::ids::kGroupAiHartNv, kHartMembers, 0, 1, {}, ItemScope::HartVariable},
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
constexpr OneChannelIds kTransmitterCommonIdsA = {63591, 63592, 63590, 63588, 63589, 63587, 63580, 63581, 63579,
                                       63582, 63583, 63594, 63228, kParamHartOn, kParamHartScan, 63598, 63599};
const ParamRow<TransmitterCh> kTransmitterOwnRows[] = {
    {kLowerLimitA, kLowerLimitB, VT_R4, W::Fail, W::Fail, kCurrentMin, kCurrentMax,
     [](const TransmitterCh& c) { return double(c.GetLowerAlarmLimit()); }, [](TransmitterCh& c, double v) { c.SetLowerAlarmLimit(float(v)); },
     &kCurrentDomain},
    {kUpperLimitA, kUpperLimitB, VT_R4, W::Fail, W::Fail, kCurrentMin, kCurrentMax,
     [](const TransmitterCh& c) { return double(c.GetUpperAlarmLimit()); }, [](TransmitterCh& c, double v) { c.SetUpperAlarmLimit(float(v)); },
     &kCurrentDomain},
    ActiveRow<TransmitterCh>(),
};
const ParamRow<TransmitterCh> kMethodRow[] = {
    {kParamMethod, kParamMethod, VT_I2, W::PassOver, W::PassOver, 0, kMaxHartVariables,
     [](const TransmitterCh& c) { return double(c.GetMeasurementMethode()); },
     [](TransmitterCh& c, double v) { c.SetMeasurementMethode(int(v)); }, &kMethodDomain},
};

// Indexes of the own parameters after the common rows (in the value list's order).
enum TransmitterP : int { kLAlarm = kCommonRows, kUAlarm, kTransmitterActive, kTransmitterTag, kMethod };
static_assert(kTransmitterTag == int(kCommonRows + std::size(kTransmitterOwnRows)));
// The single writes and reads take the TAG first, the own parameters last.
constexpr auto kSingleWrite = ParamOrder({kTransmitterTag}, kCommonWriteOrder, {kLAlarm, kUAlarm, kTransmitterActive, kMethod});
constexpr auto kTransmitterSingleRead = ParamOrder({kTransmitterTag}, kCommonReadOrder, {kLAlarm, kUAlarm, kTransmitterActive, kMethod});

// The deletion's order of a channel's values: the one-channel module takes its TAG before the
// active flag, the four-channel module after it.
constexpr int kDeleteOrderA[] = {kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLfd, kScaleStatus, kLScale, kUScale,
                                 kLValue, kUValue, kFilter, kLAlarm, kUAlarm, kHartOn, kHartScan, kHartPre, kHartRetry,
                                 kTransmitterTag, kTransmitterActive, kMethod};
constexpr int kDeleteOrderB[] = {kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLfd, kScaleStatus, kLScale, kUScale,
                                 kLValue, kUValue, kFilter, kLAlarm, kUAlarm, kHartOn, kHartScan, kHartPre, kHartRetry,
                                 kTransmitterActive, kTransmitterTag, kMethod};

constexpr int kGroupName = 2;
constexpr int kItemName = 1;
// A channel's group, then its items.
void TransmitterChannelStructure(int c, std::vector<TableName>& out) {
    out.push_back({model::ids::kGroupAi, kGroupName, c});
    for (UINT id : {model::ids::kFdtChNInv, model::ids::kFdtChNNum, model::ids::kFdtChNCatId, model::ids::kGroupAi}) out.push_back({id, kItemName, c});
}
// B: the channel, then its HART variables' items.
void StructureB(int c, std::vector<TableName>& out) {
    TransmitterChannelStructure(c, out);
    for (int v = 1; v <= kMaxHartVariables; ++v) out.push_back({model::ids::kGroupAiHartNv, kItemName, c, v});
}
// A: the channel, then for every HART variable its group (none must outlive its items), its item
// and its channel number.
void StructureA(int c, std::vector<TableName>& out) {
    TransmitterChannelStructure(c, out);
    for (int v = 1; v <= kMaxHartVariables; ++v) {
        out.push_back({model::ids::kGroupAiHartNv, kGroupName, c, v});
        out.push_back({model::ids::kGroupAiHartNv, kItemName, c, v});
        out.push_back({model::ids::kFdtChNNum, kItemName, v});
    }
}
// What a value-only write of A deletes before it writes its structure for other HART variables.
constexpr TableName kRebuildDeletesA[] = {
    {model::ids::kFdtModule, kGroupName, CModul::kNoNumber},
    {model::ids::kGroupAi, kGroupName, 0},
    {model::ids::kFdtChNNum, kItemName, 0},
    {model::ids::kGroupAiHartNv, kGroupName, 0, 1}, {model::ids::kGroupAiHartNv, kItemName, 0, 1}, {model::ids::kFdtChNNum, kItemName, 1},
    {model::ids::kGroupAiHartNv, kGroupName, 0, 2}, {model::ids::kGroupAiHartNv, kItemName, 0, 2}, {model::ids::kFdtChNNum, kItemName, 2},
    {model::ids::kGroupAiHartNv, kGroupName, 0, 3}, {model::ids::kGroupAiHartNv, kItemName, 0, 3}, {model::ids::kFdtChNNum, kItemName, 3},
    {model::ids::kGroupAiHartNv, kGroupName, 0, 4}, {model::ids::kGroupAiHartNv, kItemName, 0, 4}, {model::ids::kFdtChNNum, kItemName, 4},
};

// The trace lines of the store operations.
#define QZ_WRITE "CModulTransmitterBase::DTMWriteModulInDatabase: "
#define QZ_SHARED "CModulTransmitterBase::DTMWriteSharedDataAndGroupsInDatabase: "
constexpr StoreTraces kSharedTraces = {
    .sharedStart = QZ_SHARED "Start\r\n",
    .groupBase = QZ_SHARED "Gruppendefinition Basis\r\n",
    .groupBaseOk = QZ_SHARED "Gruppendefinition Basis OK!\r\n",
    .groupHart = QZ_SHARED "Gruppendefinition HART Kanal %u Variable %u:\r\n",
    .groupHartOk = QZ_SHARED "Gruppendefinition HART Kanal %u Variable %u: OK!\r\n",
    .groupFailed = "CModulTransmitterBase: Element=%u; DefineGroup %s mit Errorcode = %X fehlgeschlagen!\r\n",
    .moduleGroupFailed = "CModulTransmitterBase: DefineGroup %s mit Errorcode = %X fehlgeschlagen!\r\n",
};
constexpr StoreTraces WithWriteTraces(StoreTraces t, bool oneChannel) {
    if (oneChannel) {
        t.callingShared = "CModulTransmitterA:DTMWriteModulInDatabase: Calling DTMWriteSharedDataAndGroupsInDatabase\r\n";
    } else {
        t.writeStart = QZ_WRITE "Start ValueOnly=%u \r\n";
        t.listOk = QZ_WRITE "WriteList OK!\r\n";
        t.listError = QZ_WRITE "Error in WriteList hr=%X\r\n";
        t.writeEach = QZ_WRITE "Write each Parameter!\r\n";
    }
    return t;
}
#undef QZ_WRITE
#undef QZ_SHARED

// A: the cable texts as one list and the values as a second, texts first everywhere; B: a list
// per channel, then the cable texts as a list of their own.
constexpr StoreSteps TransmitterStepsOf(bool oneChannel) {
    StoreSteps steps;
    steps.lists = oneChannel ? ListShape::TextsThenValues : ListShape::ChannelsThenTexts;
    steps.singlesByChannel = true;
    steps.itemsByChannel = true;
    steps.deleteOrder = oneChannel ? std::span<const int>(kDeleteOrderA) : std::span<const int>(kDeleteOrderB);
    steps.structureNames = oneChannel ? &StructureA : &StructureB;
    steps.textsDeletedFirst = oneChannel;
    steps.rebuildDeletes = oneChannel ? std::span<const TableName>(kRebuildDeletesA) : std::span<const TableName>();
    steps.traces = WithWriteTraces(kSharedTraces, oneChannel);
    return steps;
}

// ---- station file ------------------------------------------------------------------------------

// key, value, parameter, number base, first, last, default, no fallback, digits (0: the shortest
// form that reads back the same single-precision value)
#define QZ_KEY(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, 1, 0, -1, DEF, 0, 0, 0, kFloatRoundTrip}
#define QZ_KEY_FIXED(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, kOneKey, 0, 0, DEF, 0, 0, 0, kFloatRoundTrip}
// The one-channel module's keys after its cable texts: its own names, with 1 where a name has a
// number; no active key.
const FileKeySpec kTransmitterFileKeysA[] = {
    QZ_KEY(kParamTag, FileValue::Text, kParamTag, 0),
    QZ_KEY(63594, FileValue::Int, 63594, 1),
    QZ_KEY(63591, FileValue::Int, 63591, 0),
    QZ_KEY(63592, FileValue::Int, 63592, 0),
    QZ_KEY_FIXED(63620, FileValue::Hundredths, 63587, 0),  // "Fail Safe Value"
    QZ_KEY_FIXED(63621, FileValue::Hundredths, 63589, 0),  // "Simulation Value"
    QZ_KEY(63588, FileValue::Int, kFsStatusWordKey, 258),
    QZ_KEY(63590, FileValue::Int, kSimStatusWordKey, 258),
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
const FileKeySpec kTransmitterFileKeysB[] = {
    QZ_KEY(kParamTag, FileValue::Text, kParamTag, 0),
    QZ_KEY(63594, FileValue::Int, 63594, 1),
    QZ_KEY(kParamActive, FileValue::Int, kParamActive, 1),
    QZ_KEY(63591, FileValue::Int, 63591, 0),
    QZ_KEY(63592, FileValue::Int, 63592, 0),
    QZ_KEY(63587, FileValue::Hundredths, 63587, 0),
    QZ_KEY(63589, FileValue::Hundredths, 63589, 0),
    QZ_KEY(63588, FileValue::Int, kFsStatusWordKey, 258),
    QZ_KEY(63590, FileValue::Int, kSimStatusWordKey, 258),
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

// ---- text record -------------------------------------------------------------------------------

using F = TextField;
// A: line-fault detection, a 0, both alarm limits and the cable texts of the first three
// terminals (2, 5, 6); layout 2 ends the line before the cable texts.
const TextRun kTransmitterTextA0[] = {
    {0, 0, {F::Lfd, F::Zero, F::Param, F::Param, F::Labels, F::LineEnd}, 6, {0, 0, kLowerLimitA, kUpperLimitA, 3, 0}},
};
const TextRun kTransmitterTextA2[] = {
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
const TextRun kTransmitterTextB2[] = {
    QZ_B_FIELDS(0), QZ_B_FIELDS(1), QZ_B_FIELDS(2), QZ_B_FIELDS(3),
    {0, 0, {F::LineEnd}, 1},
    {0, -1, {F::Tag}, 1},
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
// Layout 0: a line per channel, its TAG first, then the cable texts.
#define QZ_B_LINE0(C) TextRun{C, C, {F::Tag}, 1}, QZ_B_FIELDS(C), TextRun{C, C, {F::LineEnd}, 1}
const TextRun kTransmitterTextB0[] = {
    {0, 0, {F::LineEnd}, 1},
    QZ_B_LINE0(0), QZ_B_LINE0(1), QZ_B_LINE0(2), QZ_B_LINE0(3),
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
#undef QZ_B_LINE0
#undef QZ_B_FIELDS

// ---- face --------------------------------------------------------------------------------------

// Under the green LED: red while a channel reports a line fault (status bit 1); A adds a yellow
// one for its channel's status bit 0.
bool FirstChannelBit0(const CModul& m) { return (Of(m).Channels()[0].GetStatus() & 1) != 0; }
const ModulLedSpec kLedsA[] = {{1, 0, kLedRed, &AnyLineFault<TransmitterCh>}, {1, 1, kLedYellow, &FirstChannelBit0}};
const ModulLedSpec kLedsB[] = {{1, 0, kLedRed, &AnyLineFault<TransmitterCh>}};

// ---- printout ----------------------------------------------------------------------------------

constexpr UINT kTransmitterTitle = 61952;  // "Transmitter Power Supply"
constexpr UINT kChannelHead = 64653;
constexpr UINT kTripPoint = 61384;
constexpr UINT kOpenCircuit = 61385;
constexpr UINT kShortCircuit = 61386;
constexpr UINT kMa = 62115;

// A trip point with line-fault detection on ("3.6 mA"); empty with it off.
CString TripPoint(const TransmitterCh& c, float mA) {
    CString text;
    if (c.GetLfdOn() != 0) text.Format("%3.1f %s", double(mA), LoadText(kMa).GetString());
    return text;
}

// ---- the kinds -----------------------------------------------------------------------------------

KindDescriptor<TransmitterCh> TransmitterMakeKind(const char* className, model::ModulClass cls, std::span<const VariantRow> variants,
                            int channels, std::span<const int> labelled, int (*labelNumber)(int), int width,
                            std::span<const TransmitterParam> params, std::span<const FileKeySpec> fileKeys,
                            std::span<const TextRun> text0, std::span<const TextRun> text2) {
    const bool oneChannel = channels == 1;
    KindDescriptor<TransmitterCh> kind = HartKind<TransmitterCh>({
        .className = className,
        .modulClass = cls,
        .kindTextId = 61370,  // " Transmitter Power Supplies"
        .typeTextId = 61377,
        .variants = variants,
        .channels = channels,
        .labelled = labelled,
        .labelNumber = labelNumber,
        .width = width,
        .cfg = CfgData(oneChannel ? 0x50 : 0x53),
        .io = IoLength{oneChannel ? 2 : 8, 0},
        .params = params,
        .singleRead = kTransmitterSingleRead,
        .singleWrite = kSingleWrite,
        .fileKeys = fileKeys,
        .text0 = text0,
        .text2 = text2,
        .sections = HartSections<TransmitterCh>(kMethodField, kAlarmFields),
        .shapeOf = oneChannel ? &ShapeA : &ShapeB,
        .items = kTransmitterItems,
        .groups = kTransmitterGroups,
    });
    kind.face = FaceSpec<TransmitterCh>{0, {}, oneChannel ? std::span<const ModulLedSpec>(kLedsA) : std::span<const ModulLedSpec>(kLedsB)};
    kind.writtenModeOf = oneChannel ? &WrittenHartVariables : nullptr;
    kind.hartVariablesOf = &HartVariablesOfModul;
    // Under a Runswap mark the one-channel modules keep their cable texts with their values.
    kind.markDeletesLabels = !oneChannel;
    kind.steps = TransmitterStepsOf(oneChannel);
    return kind;
}


// ---- CModulTransmitterBase ---------------------------------------------------------------------------

// SetTyp switches HART off on the variants without HART (numbers ending in 1 or 4).
bool TransmitterSetTypSwitchesHartOff(const CString& device) {
    return !kTransmitterHartDigits.HaveHart(device.IsEmpty() ? '\0' : device[device.GetLength() - 1]);
}

}  // namespace

CModulTransmitterBase::CModulTransmitterBase(const Kind& kind)
    : CAnalogHartModul(kind, kTransmitterHartDigits, &TransmitterSetTypSwitchesHartOff) {}

int CModulTransmitterBase::GetHartVariables() const {
    if (m_aChannels.size() != 1) return 0;
    const char last = LastDigit(*this);
    if (last != '2' && last != '3') return 0;
    const int m = m_aChannels[0].GetMeasurementMethode();
    return m >= 0 && m <= kMaxHartVariables ? m : 0;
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
    const HRESULT hr = CAnalogHartModul::DTMReadModulFromDatabase(instanceId, pContext, prefix, strict);
    // The store's items were written for the settings it holds.
    if (SUCCEEDED(hr)) m_nWrittenHart = GetHartVariables();
    return hr;
}

namespace {

// The channel from 0 and the two trip points besides the common columns.
std::vector<detail::HeadingCell> TransmitterHeadings() {
    return HartHeadings({{70, LoadText(kChannelHead), CString(), CString()}},
                        {{130, LoadText(kTripPoint), LoadText(kOpenCircuit), CString()},
                         {130, LoadText(kTripPoint), LoadText(kShortCircuit), CString()}});
}

}  // namespace

int CModulTransmitterBase::PrintParameters(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogHeadings(*this, pDC, y, flags, LoadText(kTransmitterTitle), GetLinePrefix() + "3XXX",
                                       TransmitterHeadings());
}

int CModulTransmitterBase::PrintValues(CDC* pDC, int y, int flags) {
    const CString device = GetDevice() + HartDeviceMark(GetTyp(), 3, kTransmitterHartDigits);
    return analog::PrintAnalogRows(*this, pDC, y, flags, device, TransmitterHeadings(), [&](int r) {
        const TransmitterCh& c = m_aChannels[size_t(r)];
        CString channel;
        channel.Format("%d", r);
        return HartCells(c, IsHartCapable() != FALSE, c.GetHartParam()->GetHartOn() == 1, {channel},
                         {TripPoint(c, c.GetLowerAlarmLimit()), TripPoint(c, c.GetUpperAlarmLimit())});
    });
}

// ---- CModulTransmitterA ---------------------------------------------------------------------------

const CModulTransmitterA::Kind& CModulTransmitterA::TheKind() {
    static const std::vector<TransmitterParam> params = MakeParams<TransmitterCh>(kTransmitterCommonIdsA, kTransmitterOwnRows, false, kMethodRow);
    static const Kind kind = TransmitterMakeKind("CModulTransmitterA", model::ModulClass::TransmitterA, kTransmitterVariantsA, 1, kTransmitterLabelledA,
                                      &TransmitterLabelNumberA, 1, params, kTransmitterFileKeysA, kTransmitterTextA0, kTransmitterTextA2);
    return kind;
}

CModulTransmitterA::CModulTransmitterA() : CModulTransmitterBase(TheKind()) { UseStrip(kTransmitterStripA); }

int CModulTransmitterA::GetHiddenTerminalMask() const { return kTransmitterHiddenA | (GetTyp() % 10 < 2 ? kHiddenHartA : 0); }

// ---- CModulTransmitterB ---------------------------------------------------------------------------

const CModulTransmitterB::Kind& CModulTransmitterB::TheKind() {
    static const std::vector<TransmitterParam> params = MakeParams<TransmitterCh>(kTransmitterCommonIdsA, kTransmitterOwnRows, true, kMethodRow);
    static const Kind kind = TransmitterMakeKind("CModulTransmitterB", model::ModulClass::TransmitterB, kTransmitterVariantsB, 4, kTransmitterTerminalsB,
                                      &LabelNumberFromOne, 2, params, kTransmitterFileKeysB, kTransmitterTextB0, kTransmitterTextB2);
    return kind;
}

CModulTransmitterB::CModulTransmitterB() : CModulTransmitterBase(TheKind()) {}
