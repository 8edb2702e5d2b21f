// Shared pieces of the transmitter supply tests: distinct settings on every channel and every
// setting as one text for comparisons.
#pragma once

#include <cstdio>
#include <string>

#include "modules/analog/Transmitter.h"
#include "modules/tests/AnalogHartTestSupport.h"

namespace transmittertest {

// Distinct settings on every channel (HART on only where the variant has it, the measurement
// method only where it counts); channel 1 inactive with line-fault detection off, the alarm
// limits on the grid of the data sections.
inline void Fill(CModulTransmitterBase& m) {
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        CTransmitterChannel& c = *m.GetTransmitterChannel(i);
        analoghart::FillChannel(c, i, "PT-", m.IsHartVariant());
        // On the sections' grid of 1/625 mA.
        const float lower[] = {3.6f, 2.8f, 2.0f, 1.2f};
        c.SetLowerAlarmLimit(lower[i % 4]);
        c.SetUpperAlarmLimit(21.0f + float(i));
    }
}

// Every setting of every channel.
inline std::string Settings(CModulTransmitterBase& m) {
    std::string out;
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        const CTransmitterChannel& c = *m.GetTransmitterChannel(i);
        char own[80];
        std::snprintf(own, sizeof own, " mm%d la%.9g ua%.9g]", c.GetMeasurementMethode(),
                      double(c.GetLowerAlarmLimit()), double(c.GetUpperAlarmLimit()));
        out += analoghart::ChannelSettings(c) + own;
    }
    return out;
}

}  // namespace transmittertest
