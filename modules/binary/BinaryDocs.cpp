// The documents of the binary module kinds as tables for the family engines: station-file keys,
// text records, the LED face and the printed columns (see BinaryTables.h).
#include <array>
#include <climits>
#include <cmath>
#include <type_traits>

#include "model/ModulStringIds.h"
#include "modules/binary/BinaryTables.h"
#include "modules/family/LedFace.h"
#include "modules/family/FamilyStringIds.h"

namespace modules::binary {
namespace {

// ---- station-file keys ---------------------------------------------------------------------------

constexpr UINT kKeyInputLogic = 63318;    // "Input Logic"
constexpr UINT kKeyInputLogicCh = 63314;  // "Input Logic Ch1", also the packed value of old files
constexpr UINT kKeyLfdValve = 63215;      // "LFD Valve"

// key, value, parameter, number base, channels, default, fallback key, when, else, flag
#define QZ_BIN_INT_KEYS                                                                                   \
    FileKeySpec{63550, FileValue::Int, 63585, 1, 0, -1, 0, 0, 0, 0, 0},            /* Delay On Ch1 */     \
        FileKeySpec{63553, FileValue::Int, 63586, 1, 0, -1, 0, 0, 0, 0, 0},        /* Delay Off Ch1 */    \
        FileKeySpec{63570, FileValue::Int, 63591, 1, 0, -1, 0, 0, 0, 0, 0},        /* A-Mode Ch1 */       \
        FileKeySpec{63573, FileValue::Int, 63592, 1, 0, -1, 1, 0, 0, 0, 0},        /* F-Mode Ch1 */       \
        FileKeySpec{63556, FileValue::Hundredths, 63587, 1, 0, -1, 0, 0, 0, 0, 0}, /* Fail Safe Ch1 */    \
        FileKeySpec{63563, FileValue::Hundredths, 63589, 1, 0, -1, 0, 0, 0, 0, 0}, /* Simulation Ch1 */   \
        FileKeySpec{63560, FileValue::Int, 63588, 1, 0, -1, 2, 0, 0, 0, 0},        /* Fail Safe Status */ \
        FileKeySpec { 63567, FileValue::Int, 63590, 1, 0, -1, 2, 0, 0, 0, 0 }      /* Simulation Status */

// The packed "Input Logic" (bit 2k: object channel k); without it "Input Logic Ch1" holds it.
constexpr FileKeySpec kPackedInputLogic{kKeyInputLogic, FileValue::PackedBits, modules::ids::kParamInputLogic, kOneKey, 0, 0, -1,
                                        kKeyInputLogicCh, -1, 0, 0};

// The TAGs, the labels, then "LFD Channel 1" and the other families, then the packed input logic.
const FileKeySpec kSwitchAmpKeys[] = {
    {modules::ids::kParamTag, FileValue::Text, modules::ids::kParamTag, 1, 0, -1, 0, 0, 0, 0, 0},
    {63212, FileValue::Int, modules::ids::kParamLfd, 1, 0, -1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    kPackedInputLogic,
};
// The 8-channel module keeps its input logic channel by channel, then its contact modes.
const FileKeySpec kSwitchAmp8Keys[] = {
    {modules::ids::kParamTag, FileValue::Text, modules::ids::kParamTag, 1, 0, -1, 0, 0, 0, 0, 0},
    {63212, FileValue::Int, modules::ids::kParamLfd, 1, 0, -1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    {kKeyInputLogicCh, FileValue::Int, modules::ids::kParamInputLogic, 1, 0, -1, 0, 0, 0, 0, 0},
    {63593, FileValue::Int, 63593, 1, 0, -1, 0, 0, 0, 0, 0},
};
// The valve driver in data order (inputs 1 and 2, valve output): the TAGs K2 to K4, the labels,
// "LFD Valve" (when it holds 1 or is missing, "LFD Valv" decides), "LFD Channel 2" and 3 of the
// inputs, the other families 1 to 3, the packed input logic.
const FileKeySpec kValveKeys[] = {
    {modules::ids::kParamTag, FileValue::Text, modules::ids::kParamTag, 2, 0, -1, 0, 0, 0, 0, 0},
    {kKeyLfdValve, FileValue::Int, modules::ids::kParamLfd, kOneKey, 2, 2, 1, kFallbackCut, 1, 1, 0},
    {63212, FileValue::Int, modules::ids::kParamLfd, 2, 0, 1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    kPackedInputLogic,
};

// The binary outputs: the TAGs, the labels, "LFD Channel 1" ... (default by the kind), the other
// families, then the input logic (the relay with two channels packed into one key, bit 2k) and,
// with line-fault limits, the two limits in hundredths of a mA.
#define QZ_BINOUT_KEYS(LFD_DEFAULT)                                            \
    FileKeySpec{modules::ids::kParamTag, FileValue::Text, modules::ids::kParamTag, 1, 0, -1, 0, 0, 0, 0, 0}, \
        FileKeySpec{63212, FileValue::Int, modules::ids::kParamLfd, 1, 0, -1, LFD_DEFAULT, 0, 0, 0, 0}, QZ_BIN_INT_KEYS
#define QZ_BINOUT_LIMIT_KEYS(BREAK_DEFAULT, SHORT_DEFAULT)                                                     \
    FileKeySpec{kKeyInputLogicCh, FileValue::Int, modules::ids::kParamInputLogic, 1, 0, -1, 0, 0, 0, 0, 0},                  \
        FileKeySpec{modules::ids::kParamLineBreak, FileValue::Hundredths, modules::ids::kParamLineBreak, 1, 0, -1, BREAK_DEFAULT, 0, 0, 0, 0}, \
        FileKeySpec {                                                                                          \
        modules::ids::kParamShortCircuit, FileValue::Hundredths, modules::ids::kParamShortCircuit, 1, 0, -1, SHORT_DEFAULT, 0, 0, 0, 0         \
    }

const FileKeySpec kRelay2Keys[] = {
    QZ_BINOUT_KEYS(0),
    {kKeyInputLogic, FileValue::PackedBits, modules::ids::kParamInputLogic, kOneKey, 0, 0, 0, 0, 0, 0, 0},
};
const FileKeySpec kRelayKeys[] = {
    QZ_BINOUT_KEYS(0),
    {kKeyInputLogicCh, FileValue::Int, modules::ids::kParamInputLogic, 1, 0, -1, 0, 0, 0, 0, 0},
};
const FileKeySpec kActiveOutputKeys[] = {
    QZ_BINOUT_KEYS(1),
    {kKeyInputLogicCh, FileValue::Int, modules::ids::kParamInputLogic, 1, 0, -1, 0, 0, 0, 0, 0},
};
// Without keys the modules built with line-fault detection off get 1.8 and 70.0 mA; the group
// variants keep the limits of their variant and detection on.
const FileKeySpec kLimitKeysOff[] = {QZ_BINOUT_KEYS(0), QZ_BINOUT_LIMIT_KEYS(180, 7000)};
const FileKeySpec kLimitKeysOn[] = {QZ_BINOUT_KEYS(1), QZ_BINOUT_LIMIT_KEYS(kDefaultIsCurrent, kDefaultIsCurrent)};
#undef QZ_BINOUT_LIMIT_KEYS
#undef QZ_BINOUT_KEYS
#undef QZ_BIN_INT_KEYS

// ---- text records ----------------------------------------------------------------------------

using F = TextField;
constexpr int kLast = -1;

// Up to four channels, one line: LFD of every channel, the labels, FW, the TAGs from channel 2,
// the delays, the TAG of channel 1 last.
const TextRun kSwitchAmpText0[] = {
    {0, kLast, {F::Lfd}, 1},
    {0, 0, {F::Labels}, 1},
    {0, 0, {F::Firmware}, 1},
    {1, kLast, {F::Tag}, 1},
    {0, kLast, {F::DelayOn, F::DelayOff}, 2},
    {0, 0, {F::Tag, F::LineEnd}, 2},
};
const TextRun kSwitchAmpText2[] = {
    {0, kLast, {F::Lfd}, 1},
    {0, 0, {F::Firmware}, 1},
    {0, kLast, {F::DelayOn, F::DelayOff}, 2},
    {0, 0, {F::LineEnd}, 1},
    {1, kLast, {F::Tag}, 1},
    {0, 0, {F::Labels}, 1},
    {0, 0, {F::Tag, F::LineEnd}, 2},
};
// Eight channels: the base line, a line per channel, the label line.
const TextRun kSwitchAmp8Text0[] = {
    {0, 0, {F::LineEnd}, 1},
    {0, kLast, {F::Tag, F::Lfd, F::InputLogic, F::DelayOn, F::DelayOff, F::LineEnd}, 6},
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
const TextRun kSwitchAmp8Text2[] = {
    {0, kLast, {F::Lfd, F::InputLogic, F::DelayOn, F::DelayOff}, 4},
    {0, 0, {F::LineEnd}, 1},
    {0, kLast, {F::Tag}, 1},
    {0, 0, {F::Labels, F::LineEnd}, 2},
};
// The valve driver (data order: F1, F2, V): LFD F1 F2 V, seven 0 fields, ... TAG(V) last; the
// valve output's delays are not in the record.
const TextRun kValveText0[] = {
    {0, kLast, {F::Lfd}, 1},
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Labels, F::Firmware}, 3},
    {0, 1, {F::Tag}, 1},
    {0, 1, {F::DelayOn, F::DelayOff}, 2},
    {2, 2, {F::Zero, F::Tag, F::LineEnd}, 3},
};
const TextRun kValveText2[] = {
    {0, kLast, {F::Lfd}, 1},
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Firmware}, 2},
    {0, 1, {F::DelayOn, F::DelayOff}, 2},
    {0, 0, {F::Version, F::Zero, F::LineEnd}, 3},
    {0, 1, {F::Tag}, 1},
    {0, 0, {F::Labels}, 1},
    {2, 2, {F::Tag, F::LineEnd}, 2},
};

// The two-channel relay: fifteen fields 0, the export version and the cut fail-safe value of each
// channel, TAG 2, the labels, TAG 1 (layout 2 in two lines).
const TextRun kRelay2Text0[] = {
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Labels}, 4},
    {1, 1, {F::Tag}, 1},
    {0, 1, {F::FailSafe}, 1},
    {0, 0, {F::Tag, F::LineEnd}, 2},
};
const TextRun kRelay2Text2[] = {
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Zero, F::Zero, F::Zero, F::Zero, F::Zero}, 6},
    {0, 0, {F::Zero, F::Zero, F::Zero}, 3},
    {0, 1, {F::Version, F::FailSafe}, 2},
    {0, 0, {F::LineEnd}, 1},
    {1, 1, {F::Tag}, 1},
    {0, 0, {F::Labels}, 1},
    {0, 0, {F::Tag, F::LineEnd}, 2},
};

// ---- the LED face ----------------------------------------------------------------------------

// The red LED: open circuit or short circuit.
template <class Ch>
bool LineFaultLit(const Ch& c) {
    return (c.GetStatus() & 2) != 0;
}
// The yellow LED: the status bit inverted by the input logic. An input as it arrives (the status
// holds it already inverted), an output as the module drives it.
template <class Ch>
bool StateLit(const Ch& c) {
    return ((c.GetStatus() ^ c.GetInputLogic()) & 1) != 0;
}

const LedSpec<CBinChannel> kLeds[] = {
    {0, kLedRed, &LineFaultLit<CBinChannel>},
    {1, kLedYellow, &StateLit<CBinChannel>},
};

// ---- printed columns ---------------------------------------------------------------------------

constexpr UINT kLogicClosed = 65200;
constexpr UINT kLogicContact = 65201;
constexpr UINT kDelayOn = 64262;
constexpr UINT kDelayInMs = 64263;
constexpr UINT kDelayOff = 64264;
constexpr UINT kContactModes = 64283;  // + mode: "Initiator", "24 V", "5 V"
constexpr UINT kContactMode = 64286;

CString Number(long long value) {
    CString s;
    s.Format("%lld", value);
    return s;
}

// A percent value cut toward zero; no number gives 0, a value beyond the int range its bound.
CString CutValue(double value) {
    if (std::isnan(value)) return "0";
    return Number(static_cast<long long>(std::trunc(std::fmax(double(INT_MIN), std::fmin(double(INT_MAX), value)))));
}

// The text of a mode from consecutive ids; empty for a mode outside them.
CString ModeText(int mode, std::initializer_list<UINT> ids) {
    return mode >= 0 && mode < int(ids.size()) ? LoadText(ids.begin()[mode]) : CString();
}

CString StatusText(int status) { using namespace model::ids; return LoadText(status == 0 ? kStatusOk : kStatusNotOk); }

template <class Ch>
CString ChannelText(const Ch&, int row) { return Number(row); }
template <class Ch>
CString OperatingModeText(const Ch& c, int) {
    using namespace model::ids;
    return ModeText(c.GetAMode(), {kModeNormal, kModeSimulation, kModeManual});
}
template <class Ch>
CString OperatingAndContactModeText(const Ch& c, int row) {
    return OperatingModeText(c, row) + " / " +
           ModeText(c.GetContactMode(), {kContactModes, kContactModes + 1, kContactModes + 2});
}
template <class Ch>
CString InputLogicText(const Ch& c, int) { return c.GetInputLogic() != 0 ? "1" : "0"; }
template <class Ch>
CString LfdText(const Ch& c, int) { return LoadText(c.GetLfdOn() != 0 ? modules::ids::kPrintOn : modules::ids::kPrintOff); }
template <class Ch>
CString DelayOnText(const Ch& c, int) { return Number(c.GetDelayOn()); }
template <class Ch>
CString DelayOffText(const Ch& c, int) { return Number(c.GetDelayOff()); }
template <class Ch>
CString SimulationText(const Ch& c, int) {
    return CutValue(c.GetSimulationValue()) + " / " + StatusText(c.GetSimulationStatus());
}
template <class Ch>
CString ErrorHandlingText(const Ch& c, int) {
    using namespace model::ids;
    return ModeText(c.GetFMode(), {kErrorCurrent, kErrorSubstitute, kErrorLast});
}
template <class Ch>
CString SubstituteText(const Ch& c, int) {
    return CutValue(c.GetFailSafeValue()) + " / " + StatusText(c.GetFailSafeStatus());
}

// The binary outputs' column "Set output with": 0 for an inverted channel, else 1.
template <class Ch>
CString SetOutputWithText(const Ch& c, int) {
    return c.GetInputLogic() != 0 ? "0" : "1";
}
// A line-fault limit, "%4.1f mA"; nothing for a channel without limits.
template <class Ch, bool Short>
CString LimitText(const Ch& c, int) {
    if constexpr (std::is_base_of_v<CAdvBinChannel, Ch>) {
        CString s;
        s.Format("%4.1f mA", Short ? c.GetShortCircuitLimit() : c.GetLineBreakLimit());
        return s;
    } else {
        return CString();
    }
}

// The columns from x = 700 to the right, in order, with the kind's column of the input logic.
template <class Ch>
std::array<PrintColumn<Ch>, 9> StandardColumns(const PrintColumn<Ch>& inputLogic) {
    using namespace model::ids;
    return {{
        {70, kChannel, nullptr, 0, &ChannelText<Ch>},
        {160, kOperatingMode, nullptr, 0, &OperatingModeText<Ch>},
        inputLogic,
        {70, modules::ids::kPrintLfd, nullptr, 0, &LfdText<Ch>},
        {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText<Ch>},
        {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText<Ch>},
        {160, kSimulationValue, nullptr, kDataStatus, &SimulationText<Ch>},
        {160, kErrorHandling, nullptr, 0, &ErrorHandlingText<Ch>},
        {160, kSubstituteValue, nullptr, kDataStatus, &SubstituteText<Ch>},
    }};
}

constexpr UINT kSetOutputWith = 61512;
constexpr UINT kLimitFor = 61515;
constexpr UINT kLineBreakLower = 61516;
constexpr UINT kShortCircuitUpper = 61517;

}  // namespace

std::span<const FileKeySpec> BinOutFileKeys(BinOutKeys keys) {
    switch (keys) {
        case BinOutKeys::Relay2: return kRelay2Keys;
        case BinOutKeys::Relay: return kRelayKeys;
        case BinOutKeys::ActiveOutput: return kActiveOutputKeys;
        case BinOutKeys::LimitsOff: return kLimitKeysOff;
        case BinOutKeys::LimitsOn: break;
    }
    return kLimitKeysOn;
}

std::span<const TextRun> Relay2TextRuns(bool twoLines) {
    if (twoLines) return kRelay2Text2;
    return kRelay2Text0;
}

template <class Ch>
FaceSpec<Ch> BinOutFace(bool lineFaultLed) {
    static const LedSpec<Ch> kState[] = {
        {1, kLedYellow, &StateLit<Ch>},
    };
    static const LedSpec<Ch> kStateAndFault[] = {
        {0, kLedRed, &LineFaultLit<Ch>},
        {1, kLedYellow, &StateLit<Ch>},
    };
    if (lineFaultLed) return FaceSpec<Ch>{4, kStateAndFault};
    return FaceSpec<Ch>{4, kState};
}
template FaceSpec<CBinChannel> BinOutFace<CBinChannel>(bool);
template FaceSpec<CAdvBinChannel> BinOutFace<CAdvBinChannel>(bool);

template <class Ch>
std::span<const PrintColumn<Ch>> BinOutPrintColumns(bool compact) {
    using Column = PrintColumn<Ch>;
    static const auto kColumns = StandardColumns<Ch>({70, kSetOutputWith, nullptr, 0, &SetOutputWithText<Ch>});
    static const Column kLimitColumns[] = {
        {160, kLimitFor, nullptr, kLineBreakLower, &LimitText<Ch, false>},
        {160, kLimitFor, nullptr, kShortCircuitUpper, &LimitText<Ch, true>},
    };
    if (compact) return kLimitColumns;
    return kColumns;
}
template std::span<const PrintColumn<CBinChannel>> BinOutPrintColumns<CBinChannel>(bool);
template std::span<const PrintColumn<CAdvBinChannel>> BinOutPrintColumns<CAdvBinChannel>(bool);

std::span<const FileKeySpec> SwitchAmpFileKeys() { return kSwitchAmpKeys; }
std::span<const FileKeySpec> SwitchAmp8FileKeys() { return kSwitchAmp8Keys; }
std::span<const FileKeySpec> ValveFileKeys() { return kValveKeys; }

std::span<const TextRun> SwitchAmpTextRuns(bool twoLines) {
    if (twoLines) return kSwitchAmpText2;
    return kSwitchAmpText0;
}
std::span<const TextRun> SwitchAmp8TextRuns(bool twoLines) {
    if (twoLines) return kSwitchAmp8Text2;
    return kSwitchAmp8Text0;
}
std::span<const TextRun> ValveTextRuns(bool twoLines) {
    if (twoLines) return kValveText2;
    return kValveText0;
}

FaceSpec<CBinChannel> BinaryFace() { return FaceSpec<CBinChannel>{4, kLeds}; }

template <class Ch>
std::span<const PrintColumn<Ch>> PrintColumns(bool withContactMode) {
    using namespace model::ids;
    using Column = PrintColumn<Ch>;
    static const auto kColumns = StandardColumns<Ch>({70, kLogicClosed, nullptr, kLogicContact, &InputLogicText<Ch>});
    // The 8-channel module: a wider mode column with the contact mode, narrower value columns.
    static const Column kColumnsWithContactMode[] = {
        {70, kChannel, nullptr, 0, &ChannelText<Ch>},
        {240, kOperatingMode, " /", kContactMode, &OperatingAndContactModeText<Ch>},
        {70, kLogicClosed, nullptr, kLogicContact, &InputLogicText<Ch>},
        {70, modules::ids::kPrintLfd, nullptr, 0, &LfdText<Ch>},
        {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText<Ch>},
        {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText<Ch>},
        {130, kSimulationValue, nullptr, kDataStatus, &SimulationText<Ch>},
        {160, kErrorHandling, nullptr, 0, &ErrorHandlingText<Ch>},
        {130, kSubstituteValue, nullptr, kDataStatus, &SubstituteText<Ch>},
    };
    if (withContactMode) return kColumnsWithContactMode;
    return kColumns;
}
template std::span<const PrintColumn<CBinChannel>> PrintColumns<CBinChannel>(bool);
template std::span<const PrintColumn<CAdvBinChannel>> PrintColumns<CAdvBinChannel>(bool);

}  // namespace modules::binary
