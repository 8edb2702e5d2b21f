// Shared pieces of the output isolator tests: distinct settings on every channel and every
// setting as one text for comparisons.
#pragma once

#include <cstdio>
#include <string>

#include "modules/analog/OutputIsolator.h"
#include "modules/tests/AnalogHartTestSupport.h"

namespace isolatortest {

// Distinct settings on every channel (HART on only where the variant has it); channel 1 inactive
// with line-fault detection off, the minimum currents on the grid of the data sections.
inline void Fill(CModulOutputIsolatorBase& m) {
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        CCurrentOutputChannel& c = *m.GetOutputChannel(i);
        analoghart::FillChannel(c, i, "AO-", m.IsHartVariant());
        c.SetMinCurrent(3.6f + float(i));
    }
}

// Every setting of every channel.
inline std::string Settings(CModulOutputIsolatorBase& m) {
    std::string out;
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        const CCurrentOutputChannel& c = *m.GetOutputChannel(i);
        char own[40];
        std::snprintf(own, sizeof own, " mc%.9g]", double(c.GetMinCurrent()));
        out += analoghart::ChannelSettings(c) + own;
    }
    return out;
}

}  // namespace isolatortest
