#pragma once
// CModulSwitchAmp8: the switch amplifier with 8 binary input channels (type codes 1x08).
// Everything it does comes from its kind descriptor (see BinaryModul.h).

#include "modules/binary/BinaryModul.h"

class CModulSwitchAmp8 : public modules::binary::CBinaryModul {
    DECLARE_DYNAMIC(CModulSwitchAmp8)

public:
    CModulSwitchAmp8();
    CModulSwitchAmp8(const CModulSwitchAmp8& src) = default;
    // Copies the settings: slot, firmware major, remark and channels. Texts, TAG, type code and
    // terminal texts stay.
    CModulSwitchAmp8& operator=(const CModulSwitchAmp8& src);
    ~CModulSwitchAmp8() override = default;

    static const modules::binary::Kind& Kind();

    CBinChannel* GetChannel1() { return &m_aChannels[0]; }
    CBinChannel* GetChannel2() { return &m_aChannels[1]; }
    CBinChannel* GetChannel3() { return &m_aChannels[2]; }
    CBinChannel* GetChannel4() { return &m_aChannels[3]; }
    CBinChannel* GetChannel5() { return &m_aChannels[4]; }
    CBinChannel* GetChannel6() { return &m_aChannels[5]; }
    CBinChannel* GetChannel7() { return &m_aChannels[6]; }
    CBinChannel* GetChannel8() { return &m_aChannels[7]; }
    // The packed status of channels 5 to 8: two bits each from bit 0, bit 0 of a pair inverted
    // by the channel's input logic.
    int GetStatusWord2() const override;
};
