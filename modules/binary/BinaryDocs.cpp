// The documents of the binary module kinds as tables for the family engines: station-file keys,
// text records, the LED face and the printed columns (see BinaryTables.h).
#include <climits>
#include <cmath>

#include "model/ModulStringIds.h"
#include "modules/binary/BinaryTables.h"
#include "modules/family/LedFace.h"

namespace modules::binary {
namespace {

using namespace model::ids;

// ---- station-file keys ---------------------------------------------------------------------------

constexpr UINT kKeyTag = 63595;           // "TagNo. K%1"
constexpr UINT kKeyInputLogic = 63318;    // "Input Logic"
constexpr UINT kKeyInputLogicCh = 63314;  // "Input Logic Ch1", also the packed value of old files
constexpr UINT kKeyLfdValve = 63215;      // "LFD Valve"
constexpr UINT kParamTag = 63595;
constexpr UINT kParamInputLogic = 63596;
constexpr UINT kParamLfd = 63594;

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
constexpr FileKeySpec kPackedInputLogic{kKeyInputLogic, FileValue::PackedBits, kParamInputLogic, kOneKey, 0, 0, -1,
                                        kKeyInputLogicCh, -1, 0, 0};

// The TAGs, the labels, then "LFD Channel 1" and the other families, then the packed input logic.
const FileKeySpec kSwitchAmpKeys[] = {
    {kKeyTag, FileValue::Text, kParamTag, 1, 0, -1, 0, 0, 0, 0, 0},
    {63212, FileValue::Int, kParamLfd, 1, 0, -1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    kPackedInputLogic,
};
// The 8-channel module keeps its input logic channel by channel, then its contact modes.
const FileKeySpec kSwitchAmp8Keys[] = {
    {kKeyTag, FileValue::Text, kParamTag, 1, 0, -1, 0, 0, 0, 0, 0},
    {63212, FileValue::Int, kParamLfd, 1, 0, -1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    {kKeyInputLogicCh, FileValue::Int, kParamInputLogic, 1, 0, -1, 0, 0, 0, 0, 0},
    {63593, FileValue::Int, 63593, 1, 0, -1, 0, 0, 0, 0, 0},
};
// The valve driver in data order (inputs 1 and 2, valve output): the TAGs K2 to K4, the labels,
// "LFD Valve" (when it holds 1 or is missing, "LFD Valv" decides), "LFD Channel 2" and 3 of the
// inputs, the other families 1 to 3, the packed input logic.
const FileKeySpec kValveKeys[] = {
    {kKeyTag, FileValue::Text, kParamTag, 2, 0, -1, 0, 0, 0, 0, 0},
    {kKeyLfdValve, FileValue::Int, kParamLfd, kOneKey, 2, 2, 1, kFallbackCut, 1, 1, 0},
    {63212, FileValue::Int, kParamLfd, 2, 0, 1, 1, 0, 0, 0, 0},
    QZ_BIN_INT_KEYS,
    kPackedInputLogic,
};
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

// ---- the LED face ----------------------------------------------------------------------------

const LedSpec<CBinChannel> kLeds[] = {
    // Open circuit or short circuit.
    {0, kLedRed, [](const CBinChannel& c) { return (c.GetStatus() & 2) != 0; }},
    // The input as it arrives: the status holds it already inverted by the input logic.
    {1, kLedYellow, [](const CBinChannel& c) { return ((c.GetStatus() ^ c.GetInputLogic()) & 1) != 0; }},
};

// ---- printed columns ---------------------------------------------------------------------------

constexpr UINT kLogicClosed = 65200;
constexpr UINT kLogicContact = 65201;
constexpr UINT kLfd = 64150;
constexpr UINT kDelayOn = 64262;
constexpr UINT kDelayInMs = 64263;
constexpr UINT kDelayOff = 64264;
constexpr UINT kOn = 64175;
constexpr UINT kOff = 64176;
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

CString StatusText(int status) { return LoadText(status == 0 ? kStatusOk : kStatusNotOk); }

CString ChannelText(const CBinChannel&, int row) { return Number(row); }
CString OperatingModeText(const CBinChannel& c, int) {
    return ModeText(c.GetAMode(), {kModeNormal, kModeSimulation, kModeManual});
}
CString OperatingAndContactModeText(const CBinChannel& c, int row) {
    return OperatingModeText(c, row) + " / " +
           ModeText(c.GetContactMode(), {kContactModes, kContactModes + 1, kContactModes + 2});
}
CString InputLogicText(const CBinChannel& c, int) { return c.GetInputLogic() != 0 ? "1" : "0"; }
CString LfdText(const CBinChannel& c, int) { return LoadText(c.GetLfdOn() != 0 ? kOn : kOff); }
CString DelayOnText(const CBinChannel& c, int) { return Number(c.GetDelayOn()); }
CString DelayOffText(const CBinChannel& c, int) { return Number(c.GetDelayOff()); }
CString SimulationText(const CBinChannel& c, int) {
    return CutValue(c.GetSimulationValue()) + " / " + StatusText(c.GetSimulationStatus());
}
CString ErrorHandlingText(const CBinChannel& c, int) {
    return ModeText(c.GetFMode(), {kErrorCurrent, kErrorSubstitute, kErrorLast});
}
CString SubstituteText(const CBinChannel& c, int) {
    return CutValue(c.GetFailSafeValue()) + " / " + StatusText(c.GetFailSafeStatus());
}

using Column = PrintColumn<CBinChannel>;

// The columns from x = 700 to the right, in order.
const Column kColumns[] = {
    {70, kChannel, nullptr, 0, &ChannelText},
    {160, kOperatingMode, nullptr, 0, &OperatingModeText},
    {70, kLogicClosed, nullptr, kLogicContact, &InputLogicText},
    {70, kLfd, nullptr, 0, &LfdText},
    {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText},
    {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText},
    {160, kSimulationValue, nullptr, kDataStatus, &SimulationText},
    {160, kErrorHandling, nullptr, 0, &ErrorHandlingText},
    {160, kSubstituteValue, nullptr, kDataStatus, &SubstituteText},
};
// The 8-channel module: a wider mode column with the contact mode, narrower value columns.
const Column kColumnsWithContactMode[] = {
    {70, kChannel, nullptr, 0, &ChannelText},
    {240, kOperatingMode, " /", kContactMode, &OperatingAndContactModeText},
    {70, kLogicClosed, nullptr, kLogicContact, &InputLogicText},
    {70, kLfd, nullptr, 0, &LfdText},
    {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText},
    {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText},
    {130, kSimulationValue, nullptr, kDataStatus, &SimulationText},
    {160, kErrorHandling, nullptr, 0, &ErrorHandlingText},
    {130, kSubstituteValue, nullptr, kDataStatus, &SubstituteText},
};

}  // namespace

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

std::span<const PrintColumn<CBinChannel>> PrintColumns(bool withContactMode) {
    if (withContactMode) return kColumnsWithContactMode;
    return kColumns;
}

}  // namespace modules::binary
