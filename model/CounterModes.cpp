// The counter's mode table (see CounterModes.h).
#include "model/CounterModes.h"

namespace model {
namespace {

constexpr UINT kFrequencyInput = 65486;    // "1X03 Frequency Input"
constexpr UINT kPulseCounter = 65487;      // "1X03 Pulse Counter"
constexpr UINT kPulseCounter12 = 65488;    // "1X03 Pulse Counter 12"
constexpr UINT kPulseCounter28 = 65489;    // "1X03 Pulse Counter 28"
constexpr UINT kFrequencyCounter = 65490;  // "1X03 Frequency+Counter"
constexpr UINT kShort = 65491;             // "Freq", "Freq/Dir", "Cnt32", "Cnt32/Dir", "Cnt12", "Cnt12/R"

using V = CounterValues;

const CounterMode kModes[16] = {
    {{2, 0}, 0x50, false, kFrequencyInput, kShort + 0, V::Frequency},
    {{2, 0}, 0x50, false, kFrequencyInput, kShort + 1, V::Frequency},
    {{4, 0}, 0x51, true, kPulseCounter, kShort + 2, V::Count32},
    {{4, 0}, 0x51, true, kPulseCounter, kShort + 3, V::Count32},
    {{2, 0}, 0x50, false, kPulseCounter12, kShort + 4, V::Count12},
    {{2, 0}, 0x50, false, kPulseCounter12, kShort + 5, V::Count12},
    {{4, 4}, 0x71, true, kPulseCounter28, 0, V::Count28},
    {{4, 4}, 0x71, true, kPulseCounter28, 0, V::Count28},
    {{6, 0}, 0x52, true, kFrequencyCounter, kShort + 0, V::FrequencyAndCount},
    {{6, 0}, 0x52, true, kFrequencyCounter, kShort + 1, V::FrequencyAndCount},
    // Not offered by the dialog: the combined data without the consistency bit; the short text
    // of the code 8 lower.
    {{6, 0}, 0x52, false, kFrequencyCounter, kShort + 2, V::FrequencyAndCount},
    {{6, 0}, 0x52, false, kFrequencyCounter, kShort + 3, V::FrequencyAndCount},
    {{6, 0}, 0x52, false, kFrequencyCounter, kShort + 4, V::FrequencyAndCount},
    {{6, 0}, 0x52, false, kFrequencyCounter, kShort + 5, V::FrequencyAndCount},
    {{6, 0}, 0x52, false, kFrequencyCounter, 0, V::FrequencyAndCount},
    {{6, 0}, 0x52, false, kFrequencyCounter, 0, V::FrequencyAndCount},
};

}  // namespace

const CounterMode& CounterModeOf(int mode) { return kModes[mode & 0x0F]; }

BYTE CounterCfgByte(int mode, BYTE dpCfgImpuls32) {
    const CounterMode& m = CounterModeOf(mode);
    return BYTE(m.cfg | (m.consistency ? (dpCfgImpuls32 & 0x80) : 0));
}

bool SameCounterStructure(int a, int b, BYTE dpCfgImpuls32) {
    const CounterMode& x = CounterModeOf(a);
    const CounterMode& y = CounterModeOf(b);
    return x.values == y.values && x.io == y.io && x.typeTextId == y.typeTextId &&
           CounterCfgByte(a, dpCfgImpuls32) == CounterCfgByte(b, dpCfgImpuls32);
}

bool IsCounterModeChanged(int lastMode, int mode) {
    const int a = mode / 2;
    const int b = lastMode / 2;
    if ((a == 0 || a == 2) && (b == 0 || b == 2)) return false;
    return a != b;
}

}  // namespace model
