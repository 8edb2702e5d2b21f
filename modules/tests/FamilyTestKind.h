// A module kind that exists only for the tests: it proves the family framework on what the
// analog families need and the binary ones do not have. Two CAnalogChannel channels, 2n + 1
// sections (a general and a parameter section per channel), module members in section 0 (a mode,
// a trim, a frequency in thousandths of a hertz, a maximum count kept in channel 2 as the counter
// keeps it), fields of 1, 2 and 4 bytes, signed, scaled ×100, ×1000 and affine (mA), and a
// process shape by mode: mode 0 one identifier byte 0x51 with 4 input bytes, mode 1 the three
// bytes 0xC0 0x43 0x40 with 2 input and 8 output bytes.
#pragma once

#include "model/AnalogChannel.h"
#include "modules/family/FamilyModul.h"

namespace familytest {

class CModulFamilyTestKind : public modules::CFamilyModul<CAnalogChannel> {
public:
    CModulFamilyTestKind();
    CModulFamilyTestKind(const CModulFamilyTestKind& src) = default;

    static const Kind& TheKind();

    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    int GetTrim() const { return m_nTrim; }
    void SetTrim(int trim) { m_nTrim = trim; }
    double GetFrequency() const { return m_dFrequency; }  // Hz
    void SetFrequency(double hz) { m_dFrequency = hz; }
    // Kept in channel 2's upper value limit.
    long long GetCountLimit() const { return m_aChannels[1].GetUpperValueLimit(); }
    void SetCountLimit(long long count) { m_aChannels[1].SetUpperValueLimit(int(count)); }
    double GetAlarm(int channel) const { return m_adAlarm[channel]; }  // mA
    void SetAlarm(int channel, double mA) { m_adAlarm[channel] = mA; }

    CAnalogChannel& Channel(int index) { return m_aChannels[size_t(index)]; }
    const CAnalogChannel& Channel(int index) const { return m_aChannels[size_t(index)]; }

private:
    int m_nMode = 0;
    int m_nTrim = 0;
    double m_dFrequency = 0.0;
    double m_adAlarm[2] = {4.0, 4.0};
};

}  // namespace familytest
