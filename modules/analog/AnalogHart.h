#pragma once
// What the kinds of the analog modules with HART channels share, whatever their channel class Ch
// (a CAnalogHartChannel: the output isolators' CCurrentOutputChannel, the transmitter supplies'
// CTransmitterChannel): their variant rows, the ranges of their fields, the channel's value
// section 2c + 1, the fields of its parameter section 2c + 2 from byte 4 to byte 21, the store rows
// of the settings every such channel has and their single write and read orders, the text
// record's status fields and the three runs of a channel's text record, the line-fault LED, and
// the descriptor itself but for what tells one kind from another. The module base is
// CAnalogHartModul (AnalogHartModul.h).

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "modules/analog/AnalogHartModul.h"
#include "modules/family/FamilyStringIds.h"

namespace modules::analog {

// ---- variants ----------------------------------------------------------------------------------

// A type variant: the description, the designation and the number text are the three strings
// from `texts` on; nothing on the 5.4 V rail.
constexpr VariantRow HartVariant(int code, UINT texts, WORD stored, bool ex, bool zun, float power12V) {
    return VariantRow{code, texts + 2, texts, texts + 1, stored, ex, zun, power12V, 0.0f, nullptr, nullptr, nullptr};
}

// ---- ranges ------------------------------------------------------------------------------------

constexpr double kMaxMode = 2;
constexpr double kByte = 255;
constexpr double kWord = 0xFFFF;
// A 16-bit store word, taken whole: the status words give their low byte and bit 8, the active
// flag is on for any positive value.
constexpr double kShortMin = -32768;
constexpr double kShortMax = 32767;
// A current of the 4-20 mA loop travels as (mA - 4) x 625 in a signed 16-bit field.
constexpr double kCurrentScale = 625;
constexpr double kCurrentOffset = -4 * kCurrentScale;
constexpr double kCurrentMin = 4 - 32768 / kCurrentScale;
constexpr double kCurrentMax = 4 + 32767 / kCurrentScale;
// Such a current, kept in single precision: the station file, the store and the text record keep
// it as the user gave it; only the section rounds it to its 1/625 mA. The modes 0 to kMaxMode.
inline constexpr MemberDomain kCurrentDomain{kCurrentMin, kCurrentMax, 0, Rounding::Nearest, true};
inline constexpr MemberDomain kModeDomain{0, kMaxMode, 1, Rounding::Exact};

// The channels of a family module over Ch.
template <class Ch>
std::vector<Ch>& ChannelsOf(CModul& m) {
    return static_cast<CFamilyModul<Ch>&>(m).Channels();
}
template <class Ch>
const std::vector<Ch>& ChannelsOf(const CModul& m) {
    return static_cast<const CFamilyModul<Ch>&>(m).Channels();
}

// ---- data sections -----------------------------------------------------------------------------

// A current field of the parameter section, in mA, at `offset`.
template <class Ch>
constexpr FieldSpec<Ch> CurrentField(BYTE offset, const char* name, double (*get)(const Ch&), void (*set)(Ch&, double)) {
    return FieldSpec<Ch>{.offset = offset, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = kCurrentScale,
                         .min = kCurrentMin, .max = kCurrentMax, .outOfRange = OutOfRange::Keep, .get = nullptr,
                         .set = nullptr, .name = name, .offsetOfScale = kCurrentOffset, .getReal = get, .setReal = set,
                         .domain = &kCurrentDomain};
}

// Section 2c + 1: the channel's modes and its simulation and substitute values.
template <class Ch>
std::span<const FieldSpec<Ch>> ValueFields() {
    static const FieldSpec<Ch> fields[] = {
        {34, 1, 0xFF, false, 1, 0, kMaxMode, OutOfRange::Keep, [](const Ch& c) { return c.GetAMode(); },
         [](Ch& c, int v) { c.SetAMode(v); }, "A-Mode", 0, {}, {}, nullptr, nullptr, &kModeDomain},
        {35, 1, 0xFF, false, 1, 0, kMaxMode, OutOfRange::Keep, [](const Ch& c) { return c.GetFMode(); },
         [](Ch& c, int v) { c.SetFMode(v); }, "F-Mode", 0, {}, {}, nullptr, nullptr, &kModeDomain},
        {.offset = 36, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = kSignedWordHundredths.min,
         .max = kSignedWordHundredths.max, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
         .name = "simulation value", .getReal = [](const Ch& c) { return c.GetSimulationValue(); },
         .setReal = [](Ch& c, double v) { c.SetSimulationValue(v); }, .domain = &kSignedWordHundredths},
        {38, 1, 0xFF, false, 1, 0, kByte, OutOfRange::Keep, [](const Ch& c) { return c.GetSimulationStatus(); },
         [](Ch& c, int v) { c.SetSimulationStatus(v); }, "simulation status", 0, {}, {}, nullptr, nullptr, &kByteValue},
        {39, 1, 0xFF, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetSimulationWithStatus(); },
         [](Ch& c, int v) { c.SetSimulationWithStatus(v); }, "simulation with status", 0, {}, {}, nullptr, nullptr, &kFlagValue},
        {.offset = 40, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100, .min = kSignedWordHundredths.min,
         .max = kSignedWordHundredths.max, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
         .name = "substitute value", .getReal = [](const Ch& c) { return c.GetFailSafeValue(); },
         .setReal = [](Ch& c, double v) { c.SetFailSafeValue(v); }, .domain = &kSignedWordHundredths},
        {42, 1, 0xFF, false, 1, 0, kByte, OutOfRange::Keep, [](const Ch& c) { return c.GetFailSafeStatus(); },
         [](Ch& c, int v) { c.SetFailSafeStatus(v); }, "substitute status", 0, {}, {}, nullptr, nullptr, &kByteValue},
        {43, 1, 0xFF, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetFailSafeWithStatus(); },
         [](Ch& c, int v) { c.SetFailSafeWithStatus(v); }, "substitute with status", 0, {}, {}, nullptr, nullptr, &kFlagValue},
    };
    return fields;
}

// The active bit of a parameter section counts for a four-channel variant whose station's comm
// unit has file version 6.5 or later; otherwise an uploaded channel is active.
inline bool ActiveBitCounts(const CModul& m) { return m.GetTyp() % 100 >= 4 && m.GetUnitFileVersion() >= 6.5; }

// Section 2c + 2, bytes 4 to 21: the channel's inactive bit, line-fault detection (bit 0 of byte
// 5), scaling, filter, HART on and internal scan, preambles and retries; a family puts its own
// fields before and after them.
template <class Ch>
std::vector<FieldSpec<Ch>> ParameterFields(std::span<const FieldSpec<Ch>> before, std::span<const FieldSpec<Ch>> after) {
    static const FieldSpec<Ch> inactiveAndLfd[] = {
        {.offset = 4, .width = 1, .mask = 0x80, .isSigned = false, .scale = 1, .min = 0, .max = 1,
         .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "inactive",
         .value = {[](const CModul& m, int i) { return ChannelsOf<Ch>(m)[size_t(i)].IsActive() ? 0.0 : 1.0; },
                   [](CModul& m, int i, double v) {
                       ChannelsOf<Ch>(m)[size_t(i)].SetActive(ActiveBitCounts(m) ? int(v == 0) : 1);
                   }}},
        {5, 1, 0x01, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetLfdOn() & 1; },
         [](Ch& c, int v) { c.SetLfdOn(v); }, "line-fault detection", 0, {}, {}, nullptr, nullptr, &kFlagValue},
    };
    static const FieldSpec<Ch> filterAndHart[] = {
        {16, 2, 0xFFFF, false, 1, 0, kWord, OutOfRange::Keep, [](const Ch& c) { return c.GetFilter(); },
         [](Ch& c, int v) { c.SetFilter(v); }, "filter", 0, {}, {}, nullptr, nullptr, &kWordValue},
        {19, 1, 0x01, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetHartParam()->GetHartOn() & 1; },
         [](Ch& c, int v) { c.GetHartParam()->SetHartOn(v); }, "HART on", 0, {}, {}, nullptr, nullptr, &kFlagValue},
        // Bit 1 says the internal scan is off.
        {19, 1, 0x02, false, 1, 0, 1, OutOfRange::Keep,
         [](const Ch& c) { return c.GetHartParam()->GetInternalScan() != 0 ? 0 : 1; },
         [](Ch& c, int v) { c.GetHartParam()->SetInternalScan(v == 0 ? 1 : 0); }, "HART internal scan off"},
        {20, 1, 0xFF, false, 1, 0, kByte, OutOfRange::Keep,
         [](const Ch& c) { return c.GetHartParam()->GetPreambles(); },
         [](Ch& c, int v) { c.GetHartParam()->SetPreambles(v); }, "HART preambles", 0, {}, {}, nullptr, nullptr,
         &kByteValue},
        {21, 1, 0xFF, false, 1, 0, kByte, OutOfRange::Keep, [](const Ch& c) { return c.GetHartParam()->GetRetry(); },
         [](Ch& c, int v) { c.GetHartParam()->SetRetry(v); }, "HART retries", 0, {}, {}, nullptr, nullptr,
         &kByteValue},
    };
    const auto scaling = ScaleAndValueLimitFields<Ch>();
    std::vector<FieldSpec<Ch>> fields(before.begin(), before.end());
    fields.insert(fields.end(), std::begin(inactiveAndLfd), std::end(inactiveAndLfd));
    fields.insert(fields.end(), scaling.begin(), scaling.end());
    fields.insert(fields.end(), std::begin(filterAndHart), std::end(filterAndHart));
    fields.insert(fields.end(), after.begin(), after.end());
    return fields;
}

// The data sections of a channel c: 2c + 1 (TAG and values) and 2c + 2 (the parameters, with the
// family's own fields before and after the common ones).
template <class Ch>
std::span<const SectionSpec<Ch>> HartSections(std::span<const FieldSpec<Ch>> before,
                                              std::span<const FieldSpec<Ch>> after) {
    static const std::vector<FieldSpec<Ch>> parameters = ParameterFields<Ch>(before, after);
    static const SectionSpec<Ch> sections[] = {
        {1, 2, true, ValueFields<Ch>()},
        {2, 2, false, parameters},
    };
    return sections;
}

// A section can bring HART on to a module whose stored type code ends in 1: it stays off there.
template <class Ch>
void KeepHartAfterDecode(CModul& m, int) {
    static_cast<CAnalogHartModul<Ch>&>(m).KeepUploadedHartRule();
}

// ---- store -------------------------------------------------------------------------------------

// A store parameter of a channel: the one-channel module's name and the four-channel module's
// (%1 the channel from 1), type, strictness of a single read for each, range and accessors.
template <class Ch>
struct ParamRow {
    UINT idA;
    UINT idB;
    VARTYPE vt;
    WhenMissing missingA;
    WhenMissing missingB;
    double min;
    double max;
    double (*get)(const Ch&);
    void (*set)(Ch&, double);
    const MemberDomain* domain = nullptr;  // the member's declared domain, when it has one
};

using modules::ids::kParamTag;  // "TagNo. K%1"
constexpr UINT kParamActive = 63640;
constexpr UINT kParamHartOn = 63653;

// The channel's active flag: never strict on the one-channel module (older stores lack it); any
// positive value makes the channel active, any other inactive.
template <class Ch>
constexpr ParamRow<Ch> ActiveRow() {
    return {kParamActive, kParamActive, VT_I2, WhenMissing::PassOver, WhenMissing::Fail, kShortMin, kShortMax,
            [](const Ch& c) { return double(c.IsActive()); }, [](Ch& c, double v) { c.SetActive(v > 0 ? 1 : 0); },
            &kStoreWord};
}
constexpr UINT kParamHartScan = 63654;

// The settings every analog HART channel keeps in the store, in the value list's order: modes,
// status words, percentages, scaling, line-fault detection, filter and HART, with the
// four-channel names (the one-channel names are the family's, kCommonRows of them). HART on and
// the internal scan are never strict: stores of modules without them still load.
constexpr size_t kCommonRows = 17;
using OneChannelIds = std::array<UINT, kCommonRows>;
// Indexes of the common rows among a kind's parameters (the family's own rows follow from
// kCommonRows on).
enum CommonParam : int {
    kAMode, kFMode, kSimStatus, kFsStatus, kSim, kFs, kLScale, kUScale, kScaleStatus, kLValue, kUValue, kLfd,
    kFilter, kHartOn, kHartScan, kHartPre, kHartRetry
};
// The common rows in the order of the single writes (line-fault detection and scale status before
// the scaling) and of the single reads (F-Mode before A-Mode).
using CommonOrder = std::array<int, kCommonRows>;
constexpr CommonOrder kCommonWriteOrder = {kAMode,  kFMode,  kSimStatus, kFsStatus, kSim,   kFs,
                                           kLfd,    kScaleStatus, kLScale, kUScale, kLValue, kUValue,
                                           kFilter, kHartOn, kHartScan, kHartPre, kHartRetry};
constexpr CommonOrder kCommonReadOrder = {kFMode, kAMode,  kSimStatus, kFsStatus, kSim,    kFs,
                                          kScaleStatus, kLScale, kUScale, kLValue, kUValue, kLfd,
                                          kFilter, kHartOn, kHartScan, kHartPre, kHartRetry};
// A kind's order of its parameters: `head`, the common rows in `common`'s order, then `tail`.
template <size_t H, size_t T>
constexpr std::array<int, H + kCommonRows + T> ParamOrder(const int (&head)[H], const CommonOrder& common,
                                                          const int (&tail)[T]) {
    std::array<int, H + kCommonRows + T> order{};
    size_t at = 0;
    for (const int p : head) order[at++] = p;
    for (const int p : common) order[at++] = p;
    for (const int p : tail) order[at++] = p;
    return order;
}
template <class Ch>
std::span<const ParamRow<Ch>> CommonParamRows() {
    using W = WhenMissing;
    static const ParamRow<Ch> rows[kCommonRows] = {
        {63591, 63591, VT_I2, W::Fail, W::Fail, 0, kMaxMode, [](const Ch& c) { return double(c.GetAMode()); },
         [](Ch& c, double v) { c.SetAMode(int(v)); }, &kModeDomain},
        {63592, 63592, VT_I2, W::Fail, W::Fail, 0, kMaxMode, [](const Ch& c) { return double(c.GetFMode()); },
         [](Ch& c, double v) { c.SetFMode(int(v)); }, &kModeDomain},
        {63590, 63590, VT_I2, W::Fail, W::Fail, kShortMin, kShortMax,
         [](const Ch& c) { return double(StatusWord(c.GetSimulationStatus(), c.GetSimulationWithStatus())); },
         [](Ch& c, double v) {
             c.SetSimulationStatus(StatusOfWord(int(v)));
             c.SetSimulationWithStatus(WithStatusOfWord(int(v)) & 1);
         }, &kStoreWord},
        {63588, 63588, VT_I2, W::Fail, W::Fail, kShortMin, kShortMax,
         [](const Ch& c) { return double(StatusWord(c.GetFailSafeStatus(), c.GetFailSafeWithStatus())); },
         [](Ch& c, double v) {
             c.SetFailSafeStatus(StatusOfWord(int(v)));
             c.SetFailSafeWithStatus(WithStatusOfWord(int(v)) & 1);
         }, &kStoreWord},
        {63589, 63589, VT_R4, W::Fail, W::Fail, kSignedWordHundredths.min, kSignedWordHundredths.max,
         [](const Ch& c) { return c.GetSimulationValue(); }, [](Ch& c, double v) { c.SetSimulationValue(v); },
         &kSignedWordHundredths},
        {63587, 63587, VT_R4, W::Fail, W::Fail, kSignedWordHundredths.min, kSignedWordHundredths.max,
         [](const Ch& c) { return c.GetFailSafeValue(); }, [](Ch& c, double v) { c.SetFailSafeValue(v); },
         &kSignedWordHundredths},
        {63580, 63631, VT_I4, W::Fail, W::Fail, 0, kWord, [](const Ch& c) { return double(c.GetLowerScaleLimit()); },
         [](Ch& c, double v) { c.SetLowerScaleLimit(int(v)); }, &kWordValue},
        {63581, 63632, VT_I4, W::Fail, W::Fail, 0, kWord, [](const Ch& c) { return double(c.GetUpperScaleLimit()); },
         [](Ch& c, double v) { c.SetUpperScaleLimit(int(v)); }, &kWordValue},
        {63579, 63635, VT_I2, W::Fail, W::Fail, 0, 1, [](const Ch& c) { return double(c.GetScaleStatus()); },
         [](Ch& c, double v) { c.SetScaleStatus(int(v)); }, &kFlagValue},
        {63582, 63633, VT_I4, W::Fail, W::Fail, 0, kWord, [](const Ch& c) { return double(c.GetLowerValueLimit()); },
         [](Ch& c, double v) { c.SetLowerValueLimit(int(v)); }, &kWordValue},
        {63583, 63634, VT_I4, W::Fail, W::Fail, 0, kWord, [](const Ch& c) { return double(c.GetUpperValueLimit()); },
         [](Ch& c, double v) { c.SetUpperValueLimit(int(v)); }, &kWordValue},
        {63594, 63594, VT_I2, W::Fail, W::Fail, 0, 1, [](const Ch& c) { return double(c.GetLfdOn()); },
         [](Ch& c, double v) { c.SetLfdOn(int(v)); }, &kFlagValue},
        {63228, 63630, VT_I4, W::Fail, W::Fail, 0, kWord, [](const Ch& c) { return double(c.GetFilter()); },
         [](Ch& c, double v) { c.SetFilter(int(v)); }, &kWordValue},
        {kParamHartOn, kParamHartOn, VT_I2, W::PassOver, W::PassOver, 0, 1,
         [](const Ch& c) { return double(c.GetHartParam()->GetHartOn()); },
         [](Ch& c, double v) { c.GetHartParam()->SetHartOn(int(v)); }, &kFlagValue},
        {kParamHartScan, kParamHartScan, VT_I2, W::PassOver, W::PassOver, 0, 1,
         [](const Ch& c) { return double(c.GetHartParam()->GetInternalScan()); },
         [](Ch& c, double v) { c.GetHartParam()->SetInternalScan(int(v)); }, &kFlagValue},
        {63598, 63638, VT_I2, W::Fail, W::Fail, 0, kByte,
         [](const Ch& c) { return double(c.GetHartParam()->GetPreambles()); },
         [](Ch& c, double v) { c.GetHartParam()->SetPreambles(int(v)); }, &kByteValue},
        {63599, 63639, VT_I2, W::Fail, W::Fail, 0, kByte, [](const Ch& c) { return double(c.GetHartParam()->GetRetry()); },
         [](Ch& c, double v) { c.GetHartParam()->SetRetry(int(v)); }, &kByteValue},
    };
    return rows;
}

// The parameters of a kind: the common rows, then the family's own, then the TAG (a TAG that the
// store does not hold is passed over: the module keeps its own), then the family's rows after the
// TAG; the names of the one- or the four-channel module.
template <class Ch>
std::vector<ParamSpec<Ch>> MakeParams(const OneChannelIds& commonIdsA, std::span<const ParamRow<Ch>> own, bool four,
                                      std::span<const ParamRow<Ch>> afterTag = {}) {
    std::vector<ParamSpec<Ch>> params;
    auto add = [&](std::span<const ParamRow<Ch>> rows, const UINT* idsA) {
        for (size_t k = 0; k < rows.size(); ++k) {
            const ParamRow<Ch>& row = rows[k];
            const UINT idA = idsA != nullptr ? idsA[k] : row.idA;
            params.push_back(ParamSpec<Ch>{.nameId = four ? row.idB : idA, .vt = row.vt,
                                           .number = NameNumber::Channel,
                                           .missing = four ? row.missingB : row.missingA, .privateInFullWrite = true,
                                           .min = row.min, .max = row.max, .outOfRange = OutOfRange::Keep,
                                           .get = row.get, .set = row.set, .getText = nullptr, .setText = nullptr,
                                           .domain = row.domain});
        }
    };
    add(CommonParamRows<Ch>(), commonIdsA.data());
    add(own, nullptr);
    params.push_back(ParamSpec<Ch>{.nameId = kParamTag, .vt = VT_BSTR, .number = NameNumber::Channel,
                                   .missing = WhenMissing::PassOverMissing, .privateInFullWrite = true, .min = 0,
                                   .max = 0, .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
                                   .getText = [](const Ch& c) { return c.GetTagNo(); },
                                   .setText = [](Ch& c, const CString& t) { c.SetTagNo(t); }});
    add(afterTag, nullptr);
    return params;
}

// What the text record keeps beyond the store: the status bytes and their with-status flags.
constexpr UINT kFsWith = 61470;
constexpr UINT kSimWith = 61471;
constexpr UINT kFsStatusByte = 61472;
constexpr UINT kSimStatusByte = 61473;
// The station file's status words: the status byte with the "with status" bit above it, nothing
// more (the store's words are taken whole and cut to these).
constexpr UINT kFsStatusWordKey = 0x100000 + 63588;
constexpr UINT kSimStatusWordKey = 0x100000 + 63590;
template <class Ch>
std::span<const ParamSpec<Ch>> FileOnlyParams() {
    static const ParamSpec<Ch> params[] = {
        {kFsStatusWordKey, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, kStatusWordValue.min,
         kStatusWordValue.max, OutOfRange::Keep,
         [](const Ch& c) { return double(StatusWord(c.GetFailSafeStatus(), c.GetFailSafeWithStatus())); },
         [](Ch& c, double v) {
             c.SetFailSafeStatus(StatusOfWord(int(v)));
             c.SetFailSafeWithStatus(WithStatusOfWord(int(v)));
         }, nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kStatusWordValue},
        {kSimStatusWordKey, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, kStatusWordValue.min,
         kStatusWordValue.max, OutOfRange::Keep,
         [](const Ch& c) { return double(StatusWord(c.GetSimulationStatus(), c.GetSimulationWithStatus())); },
         [](Ch& c, double v) {
             c.SetSimulationStatus(StatusOfWord(int(v)));
             c.SetSimulationWithStatus(WithStatusOfWord(int(v)));
         }, nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kStatusWordValue},
        {kFsWith, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,
         [](const Ch& c) { return double(c.GetFailSafeWithStatus()); },
         [](Ch& c, double v) { c.SetFailSafeWithStatus(int(v)); }, nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kFlagValue},
        {kSimWith, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,
         [](const Ch& c) { return double(c.GetSimulationWithStatus()); },
         [](Ch& c, double v) { c.SetSimulationWithStatus(int(v)); }, nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kFlagValue},
        {kFsStatusByte, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, kByte, OutOfRange::Keep,
         [](const Ch& c) { return double(c.GetFailSafeStatus()); }, [](Ch& c, double v) { c.SetFailSafeStatus(int(v)); },
         nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kByteValue},
        {kSimStatusByte, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, kByte, OutOfRange::Keep,
         [](const Ch& c) { return double(c.GetSimulationStatus()); },
         [](Ch& c, double v) { c.SetSimulationStatus(int(v)); }, nullptr, nullptr, ParamScope::Channel, {}, {}, false, false, &kByteValue},
    };
    return params;
}

// ---- terminals and face ------------------------------------------------------------------------

// The four-channel modules number their terminals from 1.
inline int LabelNumberFromOne(int t) { return t + 1; }

// Red under the green LED while a channel reports a line fault (status bit 1).
template <class Ch>
bool AnyLineFault(const CModul& m) {
    const auto& channels = ChannelsOf<Ch>(m);
    return std::any_of(channels.begin(), channels.end(), [](const Ch& c) { return (c.GetStatus() & 2) != 0; });
}

// ---- text record -------------------------------------------------------------------------------

// The first three runs of a channel's fields in the four-channel record: modes, active flag, LFD,
// scaling, the substitute and simulation values with their status bytes and flags, filter, value
// limits, preambles and retries; the family's own fields follow.
constexpr TextRun ChannelTextRun(int c, int part) {
    using F = TextField;
    switch (part) {
        case 0: return TextRun{c, c, {F::Param, F::Param, F::Param, F::Lfd, F::Param, F::Param}, 6,
                               {63591, 63592, kParamActive, 0, 63631, 63632}};
        case 1: return TextRun{c, c, {F::Param, F::Param, F::Param, F::Param, F::Param, F::Param}, 6,
                               {63635, 63587, kFsStatusByte, kFsWith, 63589, kSimStatusByte}};
        default: return TextRun{c, c, {F::Param, F::Param, F::Param, F::Param, F::Param, F::Param}, 6,
                                {kSimWith, 63630, 63634, 63633, 63638, 63639}};
    }
}

// ---- the kinds ---------------------------------------------------------------------------------

// What tells one analog HART kind from another; the rest of the descriptor is the same for all:
// analog status nibbles, cable labels (before the keys of a one-channel module, after those of a
// four-channel one), the HART rule after every section, default data by class name and the text
// record's status fields. A family sets its face, test mode and store extras on the result.
template <class Ch>
struct HartKindParts {
    const char* className;
    model::ModulClass modulClass;
    UINT kindTextId;
    UINT typeTextId;  // with and without firmware 6 alike
    std::span<const VariantRow> variants;
    int channels;
    std::span<const int> labelled;
    int (*labelNumber)(int terminal);
    int width;
    CfgData cfg;
    IoLength io;
    std::span<const ParamSpec<Ch>> params;
    std::span<const int> singleRead;
    std::span<const int> singleWrite;
    std::span<const FileKeySpec> fileKeys;
    std::span<const TextRun> text0;
    std::span<const TextRun> text2;
    std::span<const SectionSpec<Ch>> sections;
    ProcessShape (*shapeOf)(const CModul& modul);
    std::span<const ItemSpec> items;
    std::span<const GroupSpec> groups;
};

template <class Ch>
KindDescriptor<Ch> HartKind(const HartKindParts<Ch>& p) {
    return KindDescriptor<Ch>{
        .className = p.className,
        .modulClass = p.modulClass,
        .kindTextId = p.kindTextId,
        .variants = p.variants,
        .channels = p.channels,
        .terminalNumbers = p.labelled,
        .width = p.width,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, true},
        .cfg = p.cfg,
        .cfgTextId = 0,
        .io = p.io,
        .typeTextId = p.typeTextId,
        .typeTextFw6Id = p.typeTextId,
        .bits = {},
        .params = p.params,
        .singleReadOrder = p.singleRead,
        .labels = CableLabels(),
        .labelNumber = p.labelNumber,
        .tagNumberBase = 1,
        .traceName = nullptr,
        .testModeWriteBack = {},
        .testModeChannels = 0,
        .testModeTraced = false,
        .dataOrder = {},
        .fileKeys = p.fileKeys,
        .labelsAfter = p.channels == 1 ? 0 : int(p.fileKeys.size()),
        .textLayout0 = p.text0,
        .textLayout2 = p.text2,
        .face = FaceSpec<Ch>{0, {}},
        .print = nullptr,
        .sections = p.sections,
        .moduleFields = {},
        .afterDecode = &KeepHartAfterDecode<Ch>,
        .listWriteOrder = {},
        .singleWriteOrder = p.singleWrite,
        .listReadOrder = {},
        // A multi-channel module writes its keys channel by channel: every key of channel 1,
        // then of channel 2 ...; its cable texts after them.
        .fileKeysByChannelAtEnd = p.channels == 1 ? 0 : int(p.fileKeys.size()),
        .shapeOf = p.shapeOf,
        .items = p.items,
        .groups = p.groups,
        .channelRule = {},
        .defaultDataByClass = true,
        .writtenModeOf = nullptr,
        .sameStructure = nullptr,
        .fileOnlyParams = FileOnlyParams<Ch>(),
        .runswapParams = {},
    };
}

}  // namespace modules::analog
