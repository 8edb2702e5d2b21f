#pragma once
// CModulSwitchAmp2: the switch amplifier with 2 binary input channels (type codes 1x01).
// Everything it does comes from its kind descriptor (see BinaryModul.h).

#include "modules/binary/BinaryModul.h"

class CModulSwitchAmp2 : public modules::binary::CBinaryModul {
    DECLARE_DYNAMIC(CModulSwitchAmp2)

public:
    CModulSwitchAmp2();
    CModulSwitchAmp2(const CModulSwitchAmp2& src) = default;
    // Copies the settings: slot, firmware major, remark and channels. Texts, TAG, type code and
    // terminal texts stay.
    CModulSwitchAmp2& operator=(const CModulSwitchAmp2& src);
    ~CModulSwitchAmp2() override = default;

    static const modules::binary::Kind& Kind();

    CBinChannel* GetChannel1() { return &m_aChannels[0]; }
    CBinChannel* GetChannel2() { return &m_aChannels[1]; }
};
