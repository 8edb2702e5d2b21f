#pragma once
// Spreads a module status word from the comm unit over the module's channels. Bit 15 and bit 14
// give the module state (CModul::SetModulStatus); the channels follow at 2 or 4 bits each from
// bit 0. A module wider than one word's channels takes the word of its own slot as part 0 and the
// following slot's word as part 1; only part 0 sets the module state then.
//
// 2-bit channels: 0 off, 1 on, 2 open circuit, 3 short circuit; with line-fault detection off only
// the low bit counts (unless the kind takes both bits always); the input logic inverts bit 0.
// 4-bit channels take their nibble as it is.

#include <algorithm>
#include <span>

#include "modules/family/KindDescriptor.h"

namespace modules {

template <class Ch>
void DistributeStatus(CModul& modul, std::span<Ch> channels, const StatusRule& rule, int word, int part) {
    if (rule.partsByWidth) {
        modul.CModul::SetModulStatus(word, part);
        if (part != 0 && part != 1) return;
    } else {
        modul.CModul::SetModulStatus(word, 0);
        part = 0;
    }
    const int first = rule.channelsPerWord * part;
    const int last = std::min(first + rule.channelsPerWord, int(channels.size()));
    const int valueMask = (1 << rule.bitsPerChannel) - 1;
    for (int i = first; i < last; ++i) {
        Ch& channel = channels[size_t(i)];
        int value = (word >> (rule.bitsPerChannel * (i - first))) & valueMask;
        if (rule.bitsPerChannel == 2) {
            if (!rule.bothBitsAlways && !channel.GetLfdOn()) value &= 1;
            if constexpr (requires { channel.GetInputLogic(); })
                if (!rule.rawBits) value ^= channel.GetInputLogic() & 1;
        }
        channel.SetStatus(value);
    }
}

}  // namespace modules
