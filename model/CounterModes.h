#pragma once
// The counter module's operating modes (codes 0 to 15, the measurement method of its channel 1)
// as one table: what each mode puts into the cyclic data (lengths, the PROFIBUS identifier byte,
// the values), its module type text and its short text. The module, the station's configuration
// builder and the documents all read it, so they cannot disagree.

#include "model/Modul.h"

namespace model {

// The values a mode puts into the cyclic input data.
enum class CounterValues : BYTE {
    Frequency,          // a 12-bit frequency word, its invalid bit at bit 9
    Count12,            // a 12-bit count word, its invalid bit at bit 9
    Count32,            // a 32-bit count, no invalid bit
    Count28,            // a 28-bit count in 4 bytes, its invalid bit at bit 25 (and 4 output bytes)
    FrequencyAndCount,  // the frequency word, then a 32-bit count from bit 16
};

struct CounterMode {
    IoLength io;
    BYTE cfg;          // the identifier byte without the consistency bit
    bool consistency;  // bit 7 of "Dp-Cfg Impuls32" is added
    UINT typeTextId;   // the module type text
    UINT shortTextId;  // the printout's short text; 0: none
    CounterValues values;
};

// The row of a mode code (its low four bits).
const CounterMode& CounterModeOf(int mode);
// The identifier byte of the mode with the setting "Dp-Cfg Impuls32" (its bit 7 is the
// consistency bit).
BYTE CounterCfgByte(int mode, BYTE dpCfgImpuls32);
// True when two modes have the same cyclic data and the same texts for them.
bool SameCounterStructure(int a, int b, BYTE dpCfgImpuls32);
// True when the station's configuration changes with the mode: the mode pairs (2k, 2k + 1)
// differ, except between the frequency and the counting pairs 0/1 and 4/5, which both have two
// input bytes (a change of the direction signal alone never counts).
bool IsCounterModeChanged(int lastMode, int mode);

}  // namespace model
