// Shared pieces of the transmitter supply tests: a module built by the factory, distinct settings
// on every channel and every setting as one text for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "model/ModulFactory.h"
#include "modules/analog/Transmitter.h"

namespace transmittertest {

// A module of the code built by the factory, placed in the slot.
inline std::unique_ptr<CModulTransmitterBase> Build(int code, int slot) {
    CModul* built = model::BuildModul(code);
    auto* transmitter = dynamic_cast<CModulTransmitterBase*>(built);
    if (transmitter == nullptr) {
        delete built;
        ADD_FAILURE() << "no transmitter supply for " << code;
        return nullptr;
    }
    transmitter->SetSlot(slot);
    return std::unique_ptr<CModulTransmitterBase>(transmitter);
}

// Distinct settings on every channel (HART on only where the variant has it, the measurement
// method only where it counts); channel 1 inactive with line-fault detection off, the alarm
// limits on the grid of the data sections.
inline void Fill(CModulTransmitterBase& m) {
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        CTransmitterChannel& c = *m.GetTransmitterChannel(i);
        c.SetTagNo(CString(("PT-" + std::to_string(i + 1)).c_str()));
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
        c.GetHartParam()->SetHartOn(m.IsHartVariant() ? (i + 1) % 2 : 0);
        c.GetHartParam()->SetInternalScan(i % 2);
        c.GetHartParam()->SetPreambles(5 + i);
        c.GetHartParam()->SetRetry(200 + i);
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
        CTransmitterChannel& c = *m.GetTransmitterChannel(i);
        const CHartParam& h = *c.GetHartParam();
        char line[480];
        std::snprintf(line, sizeof line,
                      "[%s a%d f%d sv%.17g ss%d sw%d fv%.17g fs%d fw%d lfd%d act%d sc%d ls%d us%d lv%d uv%d fi%d h%d "
                      "hs%d pre%d ret%d mm%d la%.9g ua%.9g]",
                      c.GetTagNo().GetString(), c.GetAMode(), c.GetFMode(), c.GetSimulationValue(),
                      c.GetSimulationStatus(), c.GetSimulationWithStatus(), c.GetFailSafeValue(), c.GetFailSafeStatus(),
                      c.GetFailSafeWithStatus(), c.GetLfdOn(), c.IsActive(), c.GetScaleStatus(),
                      c.GetLowerScaleLimit(), c.GetUpperScaleLimit(), c.GetLowerValueLimit(), c.GetUpperValueLimit(),
                      c.GetFilter(), h.GetHartOn(), h.GetInternalScan(), h.GetPreambles(), h.GetRetry(),
                      c.GetMeasurementMethode(), double(c.GetLowerAlarmLimit()), double(c.GetUpperAlarmLimit()));
        out += line;
    }
    return out;
}

}  // namespace transmittertest
