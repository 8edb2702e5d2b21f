#pragma once
// CModulSwitchAmp3: the switch amplifier with 3 binary input channels (type codes 1x02).
// Everything it does comes from its kind descriptor (see BinaryModul.h).

#include "modules/binary/BinaryModul.h"

class CModulSwitchAmp3 : public modules::binary::CBinaryModul {
    DECLARE_DYNAMIC(CModulSwitchAmp3)

public:
    CModulSwitchAmp3();
    CModulSwitchAmp3(const CModulSwitchAmp3& src) = default;
    // Copies the settings: slot, firmware major, remark and channels. Texts, TAG, type code and
    // terminal texts stay.
    CModulSwitchAmp3& operator=(const CModulSwitchAmp3& src);
    ~CModulSwitchAmp3() override = default;

    static const modules::binary::Kind& Kind();

    CBinChannel* GetChannel1() { return &m_aChannels[0]; }
    CBinChannel* GetChannel2() { return &m_aChannels[1]; }
    CBinChannel* GetChannel3() { return &m_aChannels[2]; }
};
