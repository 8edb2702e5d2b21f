#pragma once
// The tables every binary module kind shares: the channel section of CBinChannel, the twelve
// store parameters of a channel, the four terminal texts, the single-read order and the
// parameters the test mode writes back.

#include <span>

#include "model/Channel.h"
#include "modules/family/KindDescriptor.h"

namespace modules::binary {

using Kind = KindDescriptor<CBinChannel>;

// The tables over a binary channel class: CBinChannel, or CAdvBinChannel for the outputs with
// line-fault limits, which add their own fields and parameters to these.
//
// Channel section: TAG 2-33, A-Mode 34, F-Mode 35, simulation 36, fail-safe 37, input logic and
// line-fault detection 38-39, delays 40-43; `withContactMode` adds the contact mode at 44-45.
template <class Ch = CBinChannel>
std::span<const FieldSpec<Ch>> ChannelFields(bool withContactMode);
// The valve driver's channel section: the same fields and the constant 2 at 44-45.
std::span<const FieldSpec<CBinChannel>> ValveChannelFields();
// The twelve per-channel parameters in list order; `recreateMissing` lets a lenient read recreate
// a missing "TagNo. K%1" or "Contact Mode Ch%1".
template <class Ch = CBinChannel>
std::span<const ParamSpec<Ch>> ChannelParams(bool recreateMissing);
std::span<const int> SingleReadOrder();
std::span<const int> TestModeWriteBack();
std::span<const LabelSpec> TerminalLabels();

// The documents' tables: station-file keys (the labels are written after the first, the TAGs),
// text record runs of layout 0 and 2, the LED face and the printed channel columns.
constexpr int kLabelsAfterTags = 1;
std::span<const FileKeySpec> SwitchAmpFileKeys();
std::span<const FileKeySpec> SwitchAmp8FileKeys();
std::span<const FileKeySpec> ValveFileKeys();
std::span<const TextRun> SwitchAmpTextRuns(bool twoLines);
std::span<const TextRun> SwitchAmp8TextRuns(bool twoLines);
std::span<const TextRun> ValveTextRuns(bool twoLines);
FaceSpec<CBinChannel> BinaryFace();

// The binary outputs' documents: station-file keys by kind, the two-channel relay's text record
// (the others keep the 8-channel switch amplifier's), the LED face (a yellow state LED, and a red
// line-fault LED where asked) and the printed columns (compact: the line-fault limits).
enum class BinOutKeys : BYTE {
    Relay2,        // two channels, one "Input Logic" key, line-fault detection off by default
    Relay,         // "Input Logic Ch%1", detection off by default
    ActiveOutput,  // "Input Logic Ch%1", detection on by default
    LimitsOff,     // with the limits, 1.8 / 70.0 mA and detection off by default
    LimitsOn,      // with the limits, the channel's own limits and detection on by default
};
std::span<const FileKeySpec> BinOutFileKeys(BinOutKeys keys);
// The line-fault limit kinds' keys end with these, per channel: input logic, line break, short
// circuit.
constexpr int kBinOutLimitKeys = 3;
std::span<const TextRun> Relay2TextRuns(bool twoLines);
template <class Ch>
FaceSpec<Ch> BinOutFace(bool lineFaultLed);
template <class Ch>
std::span<const PrintColumn<Ch>> BinOutPrintColumns(bool compact);
template <class Ch = CBinChannel>
std::span<const PrintColumn<Ch>> PrintColumns(bool withContactMode);

// Stores a delay from the text import: above kMaxDelayMs it becomes kMaxDelayMs; with the test bit of
// the application mode 200 becomes 1000.
int DelayFromImport(int ms);

}  // namespace modules::binary
