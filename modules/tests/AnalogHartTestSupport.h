// Shared pieces of the analog HART family tests (transmitter supplies, output isolators): a
// module built by the factory, distinct settings on a channel and its settings as one text.
#pragma once

#include <cstdio>
#include <string>

#include "model/AnalogChannel.h"
#include "modules/tests/FamilyTestSupport.h"

namespace analoghart {

// Distinct settings on channel i shared by every analog HART channel (HART on only where the
// variant has it); channel 1 inactive with line-fault detection off. The TAG is the prefix and
// the channel's number.
inline void FillChannel(CAnalogHartChannel& c, int i, const std::string& tagPrefix, bool hartVariant) {
    c.SetTagNo(CString((tagPrefix + std::to_string(i + 1)).c_str()));
    c.SetAMode(i % 3);
    c.SetFMode((i + 2) % 3);
    c.SetSimulationValue(-12.5 + i);
    c.SetSimulationStatus(0x40 + i);
    c.SetSimulationWithStatus(i % 2);
    c.SetFailSafeValue(2.29 + i);
    c.SetFailSafeStatus(3 + i);
    c.SetFailSafeWithStatus((i + 1) % 2);
    c.SetLfdOn(i % 2);
    c.SetActive(i != 0);
    c.SetScaleStatus(1 - i % 2);
    c.SetLowerScaleLimit(1000 + i);
    c.SetUpperScaleLimit(50000 + i);
    c.SetLowerValueLimit(10 + i);
    c.SetUpperValueLimit(65535 - i);
    c.SetFilter(300 + i);
    c.GetHartParam()->SetHartOn(hartVariant ? (i + 1) % 2 : 0);
    c.GetHartParam()->SetInternalScan(i % 2);
    c.GetHartParam()->SetPreambles(5 + i);
    c.GetHartParam()->SetRetry(200 + i);
}

// The settings FillChannel sets, as one text without the closing bracket (the family adds its own).
inline std::string ChannelSettings(const CAnalogHartChannel& c) {
    const CHartParam& h = *c.GetHartParam();
    char line[400];
    std::snprintf(line, sizeof line,
                  "[%s a%d f%d sv%.17g ss%d sw%d fv%.17g fs%d fw%d lfd%d act%d sc%d ls%d us%d lv%d uv%d fi%d h%d "
                  "hs%d pre%d ret%d",
                  c.GetTagNo().GetString(), c.GetAMode(), c.GetFMode(), c.GetSimulationValue(),
                  c.GetSimulationStatus(), c.GetSimulationWithStatus(), c.GetFailSafeValue(), c.GetFailSafeStatus(),
                  c.GetFailSafeWithStatus(), c.GetLfdOn(), c.IsActive(), c.GetScaleStatus(), c.GetLowerScaleLimit(),
                  c.GetUpperScaleLimit(), c.GetLowerValueLimit(), c.GetUpperValueLimit(), c.GetFilter(),
                  h.GetHartOn(), h.GetInternalScan(), h.GetPreambles(), h.GetRetry());
    return line;
}

}  // namespace analoghart
