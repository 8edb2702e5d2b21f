#pragma once
// A module with real channel objects for the online dialogs' tests: the module families do not
// exist yet, so this stand-in carries the channels, type code and slot the dialogs read, and
// records what the dialogs hand back to the module.

#include <memory>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"

namespace onlinetest {

class CProbeModul : public CModul {
public:
    CProbeModul(WORD typ, int slot) {
        m_wTyp = typ;
        m_strTagNo.Format("M%02d-TAG", slot);
        m_strDevice.Format("%u", unsigned(typ));
        m_strDeviceDescription = "Probe module";
        SetSlot(slot);
    }
    // Adds a channel; analog channels count as analog, the others as binary.
    template <class C>
    C* Add() {
        auto channel = std::make_unique<C>();
        C* raw = channel.get();
        channels.push_back(std::move(channel));
        if (dynamic_cast<CAnalogChannel*>(raw) != nullptr) {
            ++m_nAnaChannels;
        } else {
            ++m_nBinChannels;
        }
        raw->SetTagNo(m_strTagNo + "-" + CString(char('1' + channels.size() - 1)));
        return raw;
    }
    CChannel* GetChannel(int index) override {
        return index >= 0 && size_t(index) < channels.size() ? channels[size_t(index)].get() : nullptr;
    }
    SAFEARRAY* EncodeDataSection(int) override { return nullptr; }
    // As the families with a second status word answer it.
    int GetStatusWord2() const override { return m_nStatusWord2; }
    void SetCounterParam1(int value) override { counterParam1 = value; }
    void SetCounterCommand(int command) override { counterCommand = command; }

    std::vector<std::unique_ptr<CChannel>> channels;
    int counterParam1 = -1;
    int counterCommand = 0;
};

// A transmitter, temperature or output channel on the full scale 10000 to 50000.
template <class C>
C* AddScaled(CProbeModul& m, float bottom = 0.0f, float top = 100.0f) {
    C* c = m.Add<C>();
    c->SetLowerScaleLimit(10000);
    c->SetUpperScaleLimit(50000);
    if constexpr (std::is_base_of_v<CAdvAnalogChannel, C>) {
        c->SetLowerRange(bottom);
        c->SetUpperRange(top);
    }
    c->SetLfdOn(1);
    return c;
}

}  // namespace onlinetest
