// The output isolators: their kind descriptors (variants, sections, store, items, files) and the
// operations the kind tables do not cover (see OutputIsolator.h).
#include "modules/analog/OutputIsolator.h"

#include <cstdlib>

#include "model/ModulStringIds.h"
#include "model/ModulTypes.h"
#include "modules/analog/AnalogHart.h"
#include "modules/analog/AnalogPrint.h"
#include "modules/family/FamilyStringIds.h"
#include "modules/family/LedFace.h"

IMPLEMENT_DYNAMIC(CModulOutputIsolatorBase, CModul)
IMPLEMENT_DYNAMIC(CModulOutputIsolatorA, CModulOutputIsolatorBase)
IMPLEMENT_DYNAMIC(CModulOutputIsolatorB, CModulOutputIsolatorBase)

namespace {

using namespace modules;
using namespace modules::analog;
using Ch = CCurrentOutputChannel;
using Field = FieldSpec<Ch>;
using Param = ParamSpec<Ch>;

// ---- variants --------------------------------------------------------------------------------

// The variants with HART: the numbers ending in 2 or 5.
constexpr HartDigits kHartDigits{"25", true};

// Every row sets every flag and the power figure. The one-channel field-line variants keep the
// cabinet-line code and are told apart by their number text.
constexpr VariantRow kVariantsA[] = {
    HartVariant(4102, 61403, 4102, true, false, 0.73f),
    HartVariant(4103, 61406, 4103, true, false, 0.73f),
    HartVariant(4003, 61406, 4103, true, false, 0.73f),
    HartVariant(4002, 61418, 4002, false, false, 0.73f),
    HartVariant(4201, 61430, 4101, true, true, 0.73f),
    HartVariant(4202, 61433, 4102, true, true, 0.73f),
    HartVariant(4203, 61436, 4103, true, true, 0.56f),
    HartVariant(4302, 61488, 4102, true, true, 0.73f),
    HartVariant(kAnyOtherCode, 61400, 4101, true, false, 0.73f),
};
constexpr VariantRow kVariantsB[] = {
    HartVariant(4104, 61409, 4104, true, false, 3.0f),
    HartVariant(4004, 61409, 4104, true, false, 3.0f),
    HartVariant(4005, 61427, 4005, false, false, 3.0f),
    HartVariant(4204, 61479, 4204, true, true, 3.0f),
    HartVariant(4205, 61482, 4205, true, true, 3.0f),
    HartVariant(4305, 61497, 4305, true, true, 3.0f),
    HartVariant(kAnyOtherCode, 61412, 4105, true, false, 3.0f),
};

// The terminal positions that carry texts: A's terminals 2 and 5 (its strip has six positions,
// the other four hidden), B's eight.
constexpr int kLabelledA[] = {2, 5};
constexpr int kStripA[] = {2, 5, 1, 3, 4, 6};
constexpr int kHiddenA = 0x3C;
constexpr int kTerminalsB[] = {1, 2, 3, 4, 5, 6, 7, 8};
int LabelNumberA(int t) { return kLabelledA[t]; }

// ---- data sections -----------------------------------------------------------------------------

// Section 2c + 2: the minimum current after the common fields.
const Field kMinCurrentField[] = {
    CurrentField<Ch>(22, "minimum current", [](const Ch& c) { return double(c.GetMinCurrent()); },
                     [](Ch& c, double v) { c.SetMinCurrent(float(v)); }),
};

// ---- process data ------------------------------------------------------------------------------

// The identifier and lengths of the module's type row: what the station's configuration writes.
ProcessShape ShapeOf(const CModul& m) {
    const model::ModulCfgBytes row = model::CfgBytesOfModul(const_cast<CModul&>(m));
    CfgData cfg = row.count == 3 ? CfgData(row.bytes[0], row.bytes[1], row.bytes[2]) : CfgData(row.bytes[0]);
    return ProcessShape{cfg, IoLength{row.input, row.output}, 0};
}

constexpr BYTE kTypeOutput = 4;
constexpr BYTE kTypeWord = 23;

// Per channel: its output word at 16 x channel bits from the module's first output byte, its
// channel number and its category (HART or none).
const ItemSpec kItems[] = {
    {model::ids::kGroupAo, ItemScope::Channel, true, 0, 16, 0, kTypeOutput, 12, FDT_OUTPUT_SIGNAL, true, VT_UI2, 0, 0, 0, 0},
    {model::ids::kFdtChNNum, ItemScope::Channel, false, -1, 0, 0, kTypeWord, 16, FDT_CHANNELNUMBER, true, VT_I2, 0, 0, 0, 0},
    {model::ids::kFdtChNCatId, ItemScope::Channel, false, -1, 0, 0, kTypeWord, 16, FDT_CATEGORY_ID, false, VT_I2, 0, 0, 0, 0},
};
constexpr UINT kGroupMembers[] = {model::ids::kGroupAo, model::ids::kFdtChNNum, model::ids::kFdtChNCatId};
const GroupSpec kGroups[] = {{model::ids::kGroupAo, kGroupMembers, 0}};

// ---- store -------------------------------------------------------------------------------------

using W = WhenMissing;
// The one-channel module's own names of the common rows.
constexpr OneChannelIds kCommonIdsA = {63570, 63573, 63567, 63560, 63563, 63556, 63580, 63581, 63579,
                                       63582, 63583, 63212, 63228, kParamHartOn, kParamHartScan, 63598, 63599};
// After the common rows: the minimum current and the active flag (never strict on the
// one-channel module: older stores lack it).
const ParamRow<Ch> kOwnRows[] = {
    {63296, 63641, VT_R4, W::Fail, W::Fail, kCurrentMin, kCurrentMax,
     [](const Ch& c) { return double(c.GetMinCurrent()); }, [](Ch& c, double v) { c.SetMinCurrent(float(v)); },
     &kCurrentDomain},
    ActiveRow<Ch>(),
};

// Indexes of the own parameters after the common rows (the TAG last).
enum P : int { kMinCur = kCommonRows, kActive, kTag };
static_assert(kTag == int(kCommonRows + std::size(kOwnRows)));
// The single writes take the TAG (and A's active flag) first; the single reads the TAG.
constexpr auto kSingleWriteA = ParamOrder({kTag, kActive}, kCommonWriteOrder, {kMinCur});
constexpr auto kSingleWriteB = ParamOrder({kTag}, kCommonWriteOrder, {kMinCur, kActive});
constexpr auto kSingleRead = ParamOrder({kTag}, kCommonReadOrder, {kMinCur, kActive});
// Test mode writes the one-channel module's substitute value back.
constexpr int kTestModeWriteBack[] = {kFs};

// The deletion's order of a channel's values.
constexpr int kDeleteOrder[] = {kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLfd, kScaleStatus, kLScale, kUScale,
                                kLValue, kUValue, kFilter, kHartOn, kHartScan, kHartPre, kHartRetry, kMinCur, kActive,
                                kTag};
// A channel's group, then its items.
void ChannelStructure(int c, std::vector<TableName>& out) {
    out.push_back({model::ids::kGroupAo, 2, c});
    for (UINT id : {model::ids::kGroupAo, model::ids::kFdtChNNum, model::ids::kFdtChNCatId}) out.push_back({id, 1, c});
}
// A: one list of its values and cable texts, the cable texts first one by one; B: a list per
// channel and a list of the cable texts, one by one channel by channel. Both delete their cable
// texts last.
constexpr StoreSteps StepsOf(bool oneChannel) {
    StoreSteps steps;
    steps.lists = oneChannel ? ListShape::OneList : ListShape::ChannelsThenTexts;
    // A's list read takes its cable texts after the filter, before the HART values.
    if (oneChannel) steps.readTextsAt = kFilter + 1;
    steps.singlesByChannel = true;
    steps.itemsByChannel = true;
    steps.deleteOrder = kDeleteOrder;
    steps.structureNames = &ChannelStructure;
    steps.traces.readTestMode = "CModulOutputIsolatorBase::DTMReadModulFromDatabase: Correct Data in Database \r\n";
    return steps;
}

// ---- station file ------------------------------------------------------------------------------

// key, value, parameter, one key, first, last, default, no fallback, digits (0: the shortest form
// that reads back the same single-precision value)
#define QZ_KEY_A(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, kOneKey, 0, 0, DEF, 0, 0, 0, 0}
// The one-channel module's keys: its own names, with 1 where a name has a number. Without its
// keys a one-channel module has F-Mode 1 and line-fault detection on.
const FileKeySpec kFileKeysA[] = {
    {kParamTag, FileValue::Text, kParamTag, 1, 0, 0, 0, 0, 0, 0, 0},
    QZ_KEY_A(63212, FileValue::Int, 63212, 1),
    QZ_KEY_A(63296, FileValue::FloatText, 63296, 1),
    QZ_KEY_A(63570, FileValue::Int, 63570, 0),
    QZ_KEY_A(63573, FileValue::Int, 63573, 1),
    QZ_KEY_A(63620, FileValue::Hundredths, 63556, 0),  // "Fail Safe Value"
    QZ_KEY_A(63621, FileValue::Hundredths, 63563, 0),  // "Simulation Value"
    QZ_KEY_A(63560, FileValue::Int, kFsStatusWordKey, 258),
    QZ_KEY_A(63567, FileValue::Int, kSimStatusWordKey, 258),
    QZ_KEY_A(63619, FileValue::Int, 63228, 0),  // "Filter (%/sec)"
    QZ_KEY_A(63580, FileValue::Int, 63580, 10000),
    QZ_KEY_A(63581, FileValue::Int, 63581, 50000),
    QZ_KEY_A(63583, FileValue::Int, 63583, 60000),
    QZ_KEY_A(63582, FileValue::Int, 63582, 0),
    QZ_KEY_A(63579, FileValue::Int, 63579, 0),
    {kParamHartOn, FileValue::Int, kParamHartOn, 1, 0, 0, 1, 0, 0, 0, 0},
    QZ_KEY_A(63598, FileValue::Int, 63598, 15),
    QZ_KEY_A(63599, FileValue::Int, 63599, 3),
    // Written so a station file keeps them; a file without them leaves the channel's values.
    {kParamActive, FileValue::Int, kParamActive, 1, 0, 0, kDefaultIsCurrent, 0, 0, 0, 0},
    {kParamHartScan, FileValue::Int, kParamHartScan, 1, 0, 0, kDefaultIsCurrent, 0, 0, 0, 0},
};
#undef QZ_KEY_A

// The four-channel module's keys for every channel (%1 from 1).
#define QZ_KEY_B(KEY, VALUE, PARAM, DEF) FileKeySpec{KEY, VALUE, PARAM, 1, 0, -1, DEF, 0, 0, 0, 0}
const FileKeySpec kFileKeysB[] = {
    QZ_KEY_B(kParamTag, FileValue::Text, kParamTag, 0),
    QZ_KEY_B(63641, FileValue::FloatText, 63641, 1),
    QZ_KEY_B(63594, FileValue::Int, 63594, 0),
    QZ_KEY_B(kParamActive, FileValue::Int, kParamActive, 1),
    QZ_KEY_B(63591, FileValue::Int, 63591, 0),
    QZ_KEY_B(63592, FileValue::Int, 63592, 0),
    QZ_KEY_B(63587, FileValue::Hundredths, 63587, 0),
    QZ_KEY_B(63589, FileValue::Hundredths, 63589, 0),
    QZ_KEY_B(63588, FileValue::Int, kFsStatusWordKey, 258),
    QZ_KEY_B(63590, FileValue::Int, kSimStatusWordKey, 258),
    QZ_KEY_B(63630, FileValue::Int, 63630, 0),
    QZ_KEY_B(63631, FileValue::Int, 63631, 10000),
    QZ_KEY_B(63632, FileValue::Int, 63632, 50000),
    QZ_KEY_B(63634, FileValue::Int, 63634, 60000),
    QZ_KEY_B(63633, FileValue::Int, 63633, 0),
    QZ_KEY_B(63635, FileValue::Int, 63635, 0),
    QZ_KEY_B(kParamHartOn, FileValue::Int, kParamHartOn, 1),
    QZ_KEY_B(kParamHartScan, FileValue::Int, kParamHartScan, 1),
    QZ_KEY_B(63638, FileValue::Int, 63638, 15),
    QZ_KEY_B(63639, FileValue::Int, 63639, 3),
};
#undef QZ_KEY_B

// ---- text record -------------------------------------------------------------------------------

using F = TextField;
// A: line-fault detection, three zeros, the eight cable texts, minimum current and substitute
// value in one line; layout 2 puts F-Mode in and the cable texts on a line of their own.
const TextRun kTextA0[] = {
    {0, 0, {F::Lfd, F::Zero, F::Zero, F::Zero, F::Labels, F::Param}, 6, {0, 0, 0, 0, 0, 63296}},
    {0, 0, {F::Param, F::LineEnd}, 2, {63556, 0}},
};
const TextRun kTextA2[] = {
    {0, 0, {F::Lfd, F::Zero, F::Zero, F::Zero, F::Param, F::Param}, 6, {0, 0, 0, 0, 63296, 63573}},
    {0, 0, {F::Param, F::LineEnd, F::Labels, F::LineEnd}, 4, {63556, 0, 0, 0}},
};

// B: one line for the module, then a line per channel (its TAG first in layout 0), then the
// cable texts (in layout 2 after an empty line and the four TAGs).
#define QZ_B_FIELDS(C)                                                                                          \
    ChannelTextRun(C, 0), ChannelTextRun(C, 1), ChannelTextRun(C, 2),                                           \
        TextRun {                                                                                               \
        C, C, {F::Param, F::LineEnd}, 2, { 63641, 0 }                                                           \
    }
#define QZ_B_LINE0(C) TextRun{C, C, {F::Tag}, 1}, QZ_B_FIELDS(C)
const TextRun kTextB0[] = {
    {0, 0, {F::LineEnd}, 1},
    QZ_B_LINE0(0), QZ_B_LINE0(1), QZ_B_LINE0(2), QZ_B_LINE0(3),
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
const TextRun kTextB2[] = {
    {0, 0, {F::LineEnd}, 1},
    QZ_B_FIELDS(0), QZ_B_FIELDS(1), QZ_B_FIELDS(2), QZ_B_FIELDS(3),
    {0, 0, {F::LineEnd}, 1},
    {0, -1, {F::Tag}, 1},
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
#undef QZ_B_LINE0
#undef QZ_B_FIELDS

// ---- face --------------------------------------------------------------------------------------

// Under the green LED: red while a channel reports a line fault.
const ModulLedSpec kLeds[] = {{1, 0, kLedRed, &AnyLineFault<Ch>}};

// ---- printout ----------------------------------------------------------------------------------

constexpr UINT kTitle = 61953;  // "Output Isolator"
constexpr UINT kMinCurrentHead = 61466;

// ---- the kinds -----------------------------------------------------------------------------------

// The four-channel module's cable texts go under a Runswap mark too (it keeps its values then).
KindDescriptor<Ch> MakeKind(const char* className, model::ModulClass cls, std::span<const VariantRow> variants,
                            int channels, std::span<const int> labelled, int (*labelNumber)(int), int width,
                            std::span<const Param> params, std::span<const int> singleWrite,
                            std::span<const FileKeySpec> fileKeys, std::span<const TextRun> text0,
                            std::span<const TextRun> text2) {
    const bool oneChannel = channels == 1;
    KindDescriptor<Ch> kind = HartKind<Ch>({
        .className = className,
        .modulClass = cls,
        .kindTextId = 61460,  // "Ausgangstrenner"
        .typeTextId = 61463,
        .variants = variants,
        .channels = channels,
        .labelled = labelled,
        .labelNumber = labelNumber,
        .width = width,
        .cfg = CfgData(0x60),
        .io = IoLength{0, 2},
        .params = params,
        .singleRead = kSingleRead,
        .singleWrite = singleWrite,
        .fileKeys = fileKeys,
        .text0 = text0,
        .text2 = text2,
        .sections = HartSections<Ch>({}, kMinCurrentField),
        .shapeOf = &ShapeOf,
        .items = kItems,
        .groups = kGroups,
    });
    kind.face = FaceSpec<Ch>{0, {}, kLeds};
    if (oneChannel) {
        kind.testModeWriteBack = kTestModeWriteBack;
        kind.testModeChannels = 1;
        kind.testModeTraced = true;
    }
    kind.markDeletesLabels = !oneChannel;
    kind.labelsFirstInSingleWrites = oneChannel;
    kind.steps = StepsOf(oneChannel);
    return kind;
}


// ---- CModulOutputIsolatorBase ----------------------------------------------------------------------

// SetTyp switches HART off on the one-channel variants without HART (numbers ending in 1 or 3) and
// on the four-channel field variant 4204; 4104 keeps the channels' HART.
bool SetTypSwitchesHartOff(const CString& device) {
    const char last = device.IsEmpty() ? '\0' : device[device.GetLength() - 1];
    return last == '1' || last == '3' || device == "4204";
}

}  // namespace

CModulOutputIsolatorBase::CModulOutputIsolatorBase(const Kind& kind)
    : CAnalogHartModul(kind, kHartDigits, &SetTypSwitchesHartOff) {
    for (Ch& c : m_aChannels) c.SetOutput();
}

int CModulOutputIsolatorBase::GetCfgIdentifierValue(int* out) const {
    const CString text = GetCfgIdentifier();
    const int value = int(std::strtol(text.GetLength() > 2 ? text.GetString() + 2 : "", nullptr, 16));
    if (out != nullptr) *out = value;
    return value;
}

BOOL CModulOutputIsolatorBase::HasInputData() const {
    const int v = GetCfgIdentifierValue(nullptr);
    return (v & 0x10) != 0 || (v & 0x70) == 0x40 ? TRUE : FALSE;
}

BOOL CModulOutputIsolatorBase::HasOutputData() const {
    const int v = GetCfgIdentifierValue(nullptr);
    return (v & 0x20) != 0 || (v & 0xB0) == 0x80 ? TRUE : FALSE;
}

CString CModulOutputIsolatorBase::GetModuleTypeText() const {
    const char last = LastDigit(*this);
    if (m_kind.channels > 1) return LoadText(last == '4' ? 61464 : 61465);
    // The one-channel module's texts by firmware 6 of its own station.
    if (m_nFwMajor < 6) return LoadText(61463);
    return LoadText(last == '1' || last == '3' ? 61461 : 61462);
}

namespace {

// The minimum current besides the common columns.
std::vector<detail::HeadingCell> IsolatorHeadings() {
    return HartHeadings({}, {{100, LoadText(kMinCurrentHead), CString(), CString()}});
}

}  // namespace

int CModulOutputIsolatorBase::PrintParameters(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogHeadings(*this, pDC, y, flags, LoadText(kTitle), GetLinePrefix() + "4XXX",
                                       IsolatorHeadings());
}

int CModulOutputIsolatorBase::PrintValues(CDC* pDC, int y, int flags) {
    const CString device = GetDevice() + HartDeviceMark(GetTyp(), 4, kHartDigits);
    return analog::PrintAnalogRows(*this, pDC, y, flags, device, IsolatorHeadings(), [&](int r) {
        const Ch& c = m_aChannels[size_t(r)];
        CString current;
        if (c.GetLfdOn() != 0) current.Format("%3.1f", double(c.GetMinCurrent()));
        return HartCells(c, IsHartCapable() != FALSE, c.GetHartParam()->GetHartOn() != 0, {}, {current});
    });
}

// ---- CModulOutputIsolatorA ---------------------------------------------------------------------------

const CModulOutputIsolatorA::Kind& CModulOutputIsolatorA::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, false);
    static const Kind kind = MakeKind("CModulOutputIsolatorA", model::ModulClass::OutputIsolatorA, kVariantsA, 1,
                                      kLabelledA, &LabelNumberA, 1, params, kSingleWriteA, kFileKeysA, kTextA0,
                                      kTextA2);
    return kind;
}

CModulOutputIsolatorA::CModulOutputIsolatorA() : CModulOutputIsolatorBase(TheKind()) { UseStrip(kStripA); }

int CModulOutputIsolatorA::GetHiddenTerminalMask() const { return kHiddenA; }

// ---- CModulOutputIsolatorB ---------------------------------------------------------------------------

const CModulOutputIsolatorB::Kind& CModulOutputIsolatorB::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, true);
    static const Kind kind = MakeKind("CModulOutputIsolatorB", model::ModulClass::OutputIsolatorB, kVariantsB, 4,
                                      kTerminalsB, &LabelNumberFromOne, 2, params, kSingleWriteB, kFileKeysB, kTextB0,
                                      kTextB2);
    return kind;
}

CModulOutputIsolatorB::CModulOutputIsolatorB() : CModulOutputIsolatorBase(TheKind()) {
    for (Ch& c : m_aChannels) {
        c.SetFMode(0);
        c.SetMinCurrent(0.0f);
        c.SetLfdOn(0);
    }
}
