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
using M = CModulOutputIsolatorBase;

M& Of(CModul& m) { return static_cast<M&>(m); }

// ---- variants --------------------------------------------------------------------------------

// Every row sets every flag and both power figures. The one-channel field-line variants keep the
// cabinet-line code and are told apart by their number text.
constexpr VariantRow kVariantsA[] = {
    {4102, 61405, 61403, 61404, 4102, true, false, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4103, 61408, 61406, 61407, 4103, true, false, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4003, 61408, 61406, 61407, 4103, true, false, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4002, 61420, 61418, 61419, 4002, false, false, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4201, 61432, 61430, 61431, 4101, true, true, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4202, 61435, 61433, 61434, 4102, true, true, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {4203, 61438, 61436, 61437, 4103, true, true, 0.56f, 0.0f, nullptr, nullptr, nullptr},
    {4302, 61490, 61488, 61489, 4102, true, true, 0.73f, 0.0f, nullptr, nullptr, nullptr},
    {kAnyOtherCode, 61402, 61400, 61401, 4101, true, false, 0.73f, 0.0f, nullptr, nullptr, nullptr},
};
constexpr VariantRow kVariantsB[] = {
    {4104, 61411, 61409, 61410, 4104, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {4004, 61411, 61409, 61410, 4104, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {4005, 61429, 61427, 61428, 4005, false, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {4204, 61481, 61479, 61480, 4204, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {4205, 61484, 61482, 61483, 4205, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {4305, 61499, 61497, 61498, 4305, true, true, 3.0f, 0.0f, nullptr, nullptr, nullptr},
    {kAnyOtherCode, 61414, 61412, 61413, 4105, true, false, 3.0f, 0.0f, nullptr, nullptr, nullptr},
};

// The terminal positions that carry texts: A's terminals 2 and 5 (its strip has six positions,
// the other four hidden), B's eight.
constexpr int kLabelledA[] = {2, 5};
constexpr int kStripA[] = {2, 5, 1, 3, 4, 6};
constexpr int kHiddenA = 0x3C;
constexpr int kTerminalsB[] = {1, 2, 3, 4, 5, 6, 7, 8};
int LabelNumberA(int t) { return kLabelledA[t]; }
int LabelNumberB(int t) { return t + 1; }

// ---- data sections -----------------------------------------------------------------------------

// Section 2c + 2: the minimum current after the common fields.
const Field kMinCurrentField[] = {
    CurrentField<Ch>(22, "minimum current", [](const Ch& c) { return double(c.GetMinCurrent()); },
                     [](Ch& c, double v) { c.SetMinCurrent(float(v)); }),
};

std::span<const SectionSpec<Ch>> Sections() {
    static const std::vector<Field> parameters = ParameterFields<Ch>({}, kMinCurrentField);
    static const SectionSpec<Ch> sections[] = {
        {1, 2, true, ValueFields<Ch>()},
        {2, 2, false, parameters},
    };
    return sections;
}

// A section can bring HART to a variant without it: the variant's rule puts it back.
void AfterDecode(CModul& m, int) { Of(m).KeepHartRule(); }

// ---- process data ------------------------------------------------------------------------------

// The identifier and lengths of the module's type row: what the station's configuration writes.
ProcessShape ShapeOf(const CModul& m) {
    const model::ModulCfgBytes row = model::CfgBytesOfModul(const_cast<CModul&>(m));
    CfgData cfg = row.count == 3 ? CfgData(row.bytes[0], row.bytes[1], row.bytes[2]) : CfgData(row.bytes[0]);
    return ProcessShape{cfg, IoLength{row.input, row.output}, 0};
}

constexpr UINT kAoItem = 65424;   // "_AO_%1"
constexpr UINT kChCatId = 64539;  // "Ch_%1_CAT_ID"
constexpr BYTE kTypeOutput = 4;
constexpr BYTE kTypeWord = 23;

// Per channel: its output word at 16 x channel bits from the module's first output byte, its
// channel number and its category (HART or none).
const ItemSpec kItems[] = {
    {kAoItem, ItemScope::Channel, true, 0, 16, 0, kTypeOutput, 12, FDT_OUTPUT_SIGNAL, true, VT_UI2, 0, 0, 0, 0},
    {ids::kChNum, ItemScope::Channel, false, -1, 0, 0, kTypeWord, 16, FDT_CHANNELNUMBER, true, VT_I2, 0, 0, 0, 0},
    {kChCatId, ItemScope::Channel, false, -1, 0, 0, kTypeWord, 16, FDT_CATEGORY_ID, false, VT_I2, 0, 0, 0, 0},
};
constexpr UINT kGroupMembers[] = {kAoItem, ids::kChNum, kChCatId};
const GroupSpec kGroups[] = {{kAoItem, kGroupMembers, 0}};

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

// Indexes into the parameters above (the TAG last).
enum P : int {
    kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLScale, kUScale, kScaleStatus, kLValue, kUValue, kLfd,
    kFilter, kHartOn, kHartScan, kHartPre, kHartRetry, kMinCur, kActive, kTag
};
static_assert(kTag == int(kCommonRows + std::size(kOwnRows)));
// The single writes: TAG (and A's active flag) first, line-fault detection before the scaling.
constexpr int kSingleWriteA[] = {kTag,   kActive, kAMode,  kFMode,  kSimStatus, kFsStatus, kSim,
                                 kFs,    kLfd,    kScaleStatus, kLScale, kUScale, kLValue, kUValue,
                                 kFilter, kHartOn, kHartScan, kHartPre, kHartRetry, kMinCur};
constexpr int kSingleWriteB[] = {kTag,   kAMode,  kFMode,  kSimStatus, kFsStatus, kSim,     kFs,
                                 kLfd,   kScaleStatus, kLScale, kUScale, kLValue, kUValue, kFilter,
                                 kHartOn, kHartScan, kHartPre, kHartRetry, kMinCur, kActive};
// The single reads take the TAG first and F-Mode before A-Mode.
constexpr int kSingleRead[] = {kTag,    kFMode,  kAMode,  kSimStatus, kFsStatus, kSim,     kFs,
                               kScaleStatus, kLScale, kUScale, kLValue, kUValue, kLfd,   kFilter,
                               kHartOn, kHartScan, kHartPre, kHartRetry, kMinCur, kActive};
// Test mode writes the one-channel module's substitute value back.
constexpr int kTestModeWriteBack[] = {kFs};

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
    QZ_KEY_A(63560, FileValue::Int, 63560, 258),
    QZ_KEY_A(63567, FileValue::Int, 63567, 258),
    QZ_KEY_A(63619, FileValue::Int, 63228, 0),  // "Filter (%/sec)"
    QZ_KEY_A(63580, FileValue::Int, 63580, 10000),
    QZ_KEY_A(63581, FileValue::Int, 63581, 50000),
    QZ_KEY_A(63583, FileValue::Int, 63583, 60000),
    QZ_KEY_A(63582, FileValue::Int, 63582, 0),
    QZ_KEY_A(63579, FileValue::Int, 63579, 0),
    {kParamHartOn, FileValue::Int, kParamHartOn, 1, 0, 0, 1, 0, 0, 0, 0},
    QZ_KEY_A(63598, FileValue::Int, 63598, 15),
    QZ_KEY_A(63599, FileValue::Int, 63599, 3),
    {kParamActive, FileValue::Int, kParamActive, 1, 0, 0, 1, 0, 0, 0, 0},
    {kParamHartScan, FileValue::Int, kParamHartScan, 1, 0, 0, 1, 0, 0, 0, 0},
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
    QZ_KEY_B(63588, FileValue::Int, 63588, 258),
    QZ_KEY_B(63590, FileValue::Int, 63590, 258),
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

// ---- printout ----------------------------------------------------------------------------------

constexpr UINT kTitle = 61953;  // "Output Isolator"
constexpr UINT kLfdHead = 64150;
constexpr UINT kMinCurrentHead = 61466;
constexpr UINT kInputFilter = 64616;
constexpr UINT kMs = 64617;
constexpr UINT kHartOnHead = 61467;
constexpr UINT kOn = 64175;
constexpr UINT kOff = 64176;
constexpr UINT kYes = 61468;
constexpr UINT kNo = 61469;

// The mark after the Device text by the stored type code: Ex, HART or both.
const char* DeviceMark(int code) {
    switch (code) {
        case 4101: case 4103: case 4104: case 4201: case 4203: case 4204: case 4301: case 4303: case 4304: return "(X)";
        case 4102: case 4105: case 4202: case 4205: case 4302: case 4305: return "(S,X)";
        case 4002: case 4005: return "(S)";
        default: return "";
    }
}

// ---- the kinds -----------------------------------------------------------------------------------

KindDescriptor<Ch> MakeKind(const char* className, model::ModulClass cls, std::span<const VariantRow> variants,
                            int channels, std::span<const int> labelled, int (*labelNumber)(int), int width,
                            std::span<const Param> params, std::span<const int> singleWrite,
                            std::span<const FileKeySpec> fileKeys, std::span<const TextRun> text0,
                            std::span<const TextRun> text2, bool oneChannel) {
    return KindDescriptor<Ch>{
        .className = className,
        .modulClass = cls,
        .kindTextId = 61460,  // "Ausgangstrenner"
        .variants = variants,
        .channels = channels,
        .terminalNumbers = labelled,
        .width = width,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, true},
        .cfg = CfgData(0x60),
        .cfgTextId = 0,
        .io = IoLength{0, 2},
        .typeTextId = 61463,
        .typeTextFw6Id = 61463,
        .bits = {},
        .params = params,
        .singleReadOrder = kSingleRead,
        .labels = CableLabels(),
        .labelNumber = labelNumber,
        .tagNumberBase = 1,
        .traceName = nullptr,
        .testModeWriteBack = oneChannel ? std::span<const int>(kTestModeWriteBack) : std::span<const int>(),
        .testModeChannels = oneChannel ? 1 : 0,
        .testModeTraced = oneChannel,
        .dataOrder = {},
        .fileKeys = fileKeys,
        .labelsAfter = oneChannel ? 0 : int(fileKeys.size()),
        .textLayout0 = text0,
        .textLayout2 = text2,
        .face = FaceSpec<Ch>{0, {}},
        .print = nullptr,
        .sections = Sections(),
        .moduleFields = {},
        .afterDecode = &AfterDecode,
        .listWriteOrder = {},
        .singleWriteOrder = singleWrite,
        .listReadOrder = {},
        .shapeOf = &ShapeOf,
        .items = kItems,
        .groups = kGroups,
        .channelRule = {},
        .defaultDataByClass = true,
        .writtenModeOf = nullptr,
        .sameStructure = nullptr,
        .fileOnlyParams = FileOnlyParams<Ch>(),
        .runswapParams = {},
    };
}

}  // namespace

// ---- CModulOutputIsolatorBase ----------------------------------------------------------------------

CModulOutputIsolatorBase::CModulOutputIsolatorBase(const Kind& kind) : CFamilyModul(kind) {
    m_nBinChannels = 0;
    m_nAnaChannels = kind.channels;
    for (Ch& c : m_aChannels) c.SetOutput();
    m_bHart = IsHartVariant() ? TRUE : FALSE;
}

CModulOutputIsolatorBase& CModulOutputIsolatorBase::operator=(const CModulOutputIsolatorBase& src) {
    AssignSettings(src);
    KeepHartRule();
    return *this;
}

bool CModulOutputIsolatorBase::IsHartVariant() const {
    const char last = LastDigit(*this);
    return last == '2' || last == '5';
}

void CModulOutputIsolatorBase::KeepHartRule() { KeepHartOff(m_aChannels, IsHartVariant()); }

void CModulOutputIsolatorBase::SetTyp(WORD typ) {
    CFamilyModul::SetTyp(typ);
    m_bHart = IsHartVariant() ? TRUE : FALSE;
    KeepHartRule();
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

HRESULT CModulOutputIsolatorBase::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix,
                                                           int strict) {
    const HRESULT hr = CFamilyModul::DTMReadModulFromDatabase(instanceId, pContext, prefix, strict);
    KeepHartRule();
    return hr;
}

void CModulOutputIsolatorBase::LoadFromStationFile(CString section, int textsOnly) {
    CFamilyModul::LoadFromStationFile(section, textsOnly);
    KeepHartRule();
}

int CModulOutputIsolatorBase::WriteFrameDescription(CModFile* file, int, int layout) {
    return WriteConfigurationRow(*this, file, layout, CfgText());
}

void CModulOutputIsolatorBase::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
    if (pDC == nullptr || (flags & kDrawLeds) == 0 || !IsFaceShown(flags)) return;
    const bool lineFault = std::any_of(m_aChannels.begin(), m_aChannels.end(),
                                       [](const Ch& c) { return (c.GetStatus() & 2) != 0; });
    const int saved = pDC->SaveDC();
    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    pDC->SelectObject(&outline);
    DrawChannelLed(pDC, 0, 0, dx, dy, kLedGreen, nullptr);
    DrawChannelLed(pDC, 1, 0, dx, dy, lineFault ? kLedRed : kLedGrey, nullptr);
    pDC->RestoreDC(saved);
}

namespace {

std::vector<detail::HeadingCell> IsolatorHeadings() {
    return {
        {70, LoadText(kLfdHead), CString(), CString()},
        {100, LoadText(kMinCurrentHead), CString(), CString()},
        {100, LoadText(kInputFilter), LoadText(kMs), CString()},
        {100, LoadText(kHartOnHead), CString(), CString()},
    };
}

}  // namespace

int CModulOutputIsolatorBase::PrintParameters(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogHeadings(*this, pDC, y, flags, LoadText(kTitle), GetLinePrefix() + "4XXX",
                                       IsolatorHeadings());
}

int CModulOutputIsolatorBase::PrintValues(CDC* pDC, int y, int flags) {
    return analog::PrintAnalogRows(*this, pDC, y, flags, GetDevice() + DeviceMark(GetTyp()), IsolatorHeadings(),
                                   [&](int r) {
                                       const Ch& c = m_aChannels[size_t(r)];
                                       CString current;
                                       if (c.GetLfdOn() != 0) current.Format("%3.1f", double(c.GetMinCurrent()));
                                       CString filter;
                                       filter.Format("%u", unsigned(c.GetFilter()));
                                       const CString hart =
                                           IsHartCapable() ? LoadText(c.GetHartParam()->GetHartOn() != 0 ? kYes : kNo)
                                                           : CString();
                                       return std::vector<CString>{LoadText(c.GetLfdOn() != 0 ? kOn : kOff), current,
                                                                   filter, hart};
                                   });
}

// ---- CModulOutputIsolatorA ---------------------------------------------------------------------------

const CModulOutputIsolatorA::Kind& CModulOutputIsolatorA::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, false);
    static const Kind kind = MakeKind("CModulOutputIsolatorA", model::ModulClass::OutputIsolatorA, kVariantsA, 1,
                                      kLabelledA, &LabelNumberA, 1, params, kSingleWriteA, kFileKeysA, kTextA0,
                                      kTextA2, true);
    return kind;
}

CModulOutputIsolatorA::CModulOutputIsolatorA() : CModulOutputIsolatorBase(TheKind()) {
    // The strip has six positions; only the first two entries carry texts.
    for (auto array : kTerminalArrays) (this->*array)().SetSize(int(std::size(kStripA)));
    KeepHartRule();
}

int CModulOutputIsolatorA::GetTerminalCount() const { return int(std::size(kStripA)); }
const int* CModulOutputIsolatorA::GetTerminalNumbers() const { return kStripA; }
int CModulOutputIsolatorA::GetHiddenTerminalMask() const { return kHiddenA; }

// ---- CModulOutputIsolatorB ---------------------------------------------------------------------------

const CModulOutputIsolatorB::Kind& CModulOutputIsolatorB::TheKind() {
    static const std::vector<Param> params = MakeParams<Ch>(kCommonIdsA, kOwnRows, true);
    static const Kind kind = MakeKind("CModulOutputIsolatorB", model::ModulClass::OutputIsolatorB, kVariantsB, 4,
                                      kTerminalsB, &LabelNumberB, 2, params, kSingleWriteB, kFileKeysB, kTextB0,
                                      kTextB2, false);
    return kind;
}

CModulOutputIsolatorB::CModulOutputIsolatorB() : CModulOutputIsolatorBase(TheKind()) {
    for (Ch& c : m_aChannels) {
        c.SetFMode(0);
        c.SetMinCurrent(0.0f);
        c.SetLfdOn(0);
    }
    KeepHartRule();
}

int CModulOutputIsolatorB::GetTerminalCount() const { return m_kind.TerminalCount(); }

int CModulOutputIsolatorB::GetStatusWord2() const {
    return (m_aChannels[2].GetStatus() & 0xF) | (m_aChannels[3].GetStatus() & 0xF) << 4;
}

HRESULT CModulOutputIsolatorB::DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) {
    HRESULT hr = CFamilyModul::DTMDeleteModulFromDatabase(instanceId, pContext, mode);
    if (!(model::g_appState.Get().IsRunswapEnabled() && mode == 1)) return hr;
    for (int t = 0; t < m_kind.TerminalCount(); ++t)
        for (const LabelSpec& label : m_kind.labels) {
            const HRESULT hrLabel = DTMDelete(pContext, instanceId, label.nameId, 1, m_kind.labelNumber(t));
            if (FAILED(hrLabel) && !IsMissingName(hrLabel) && SUCCEEDED(hr)) hr = hrLabel;
        }
    return hr;
}
