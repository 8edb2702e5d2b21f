#pragma once
// CAnalogHartModul<Ch>: the module base of the analog families with HART channels (the output
// isolators over CCurrentOutputChannel, the transmitter supplies over CTransmitterChannel). A
// variant has HART by the last digit of its number. New channels have HART on; the variants the
// family names switch it off when SetTyp selects them, and an uploaded channel section switches it
// off on a module whose stored type code ends in 1. The base also
// writes the configuration-list row, gives the status nibbles of channels 3 and 4, and keeps the
// one-channel modules' terminal strips that are longer than their labelled terminals.

#include <span>
#include <string_view>

#include "model/AnalogChannel.h"
#include "model/ModFile.h"
#include "modules/family/FamilyModul.h"

namespace modules::analog {

// The last digit of the module's number text ('\0' for none).
inline char LastDigit(const CModul& m) {
    const CString device = m.GetDevice();
    return device.IsEmpty() ? '\0' : device[device.GetLength() - 1];
}

// HART off on every channel of a variant without HART.
template <class Ch>
void KeepHartOff(std::vector<Ch>& channels, bool hartVariant) {
    if (hartVariant) return;
    for (Ch& c : channels) c.GetHartParam()->SetHartOn(0);
}

// The frame description of a module without signal rows: the configuration-list row (layout 2);
// the input and output passes write nothing but answer the module's bytes there, so the later
// modules keep their places.
inline int WriteConfigurationRow(CModul& m, CModFile* file, int layout, const CString& cfgText) {
    if (file == nullptr) return 0;
    if (layout == 2) {
        file->WriteString(m.GetModuleTypeText(), TRUE);
        file->WriteString(cfgText, TRUE);
        file->WriteRaw("\r\n", 2);
        return 0;
    }
    const IoLength io = m.GetIoLength();
    return (layout & 1) != 0 ? io.output : io.input;
}

// The variants with HART communication by the last digit of their number: the digits listed in
// `digits` (listed true) or every digit but those (listed false).
struct HartDigits {
    std::string_view digits;
    bool listed;

    bool HaveHart(char last) const { return (digits.find(last) != std::string_view::npos) == listed; }
};

template <class Ch>
class CAnalogHartModul : public CFamilyModul<Ch> {
    using Base = CFamilyModul<Ch>;

public:
    using typename Base::Kind;

    CAnalogHartModul(const CAnalogHartModul& src) = default;
    // Slot, firmware major, remark and every channel; texts, TAG, type code, flags and terminal
    // texts stay.
    CAnalogHartModul& operator=(const CAnalogHartModul& src) {
        this->AssignSettings(src);
        return *this;
    }
    ~CAnalogHartModul() override = default;

    // Channel i; nullptr outside the module's channels.
    Ch* GetHartChannel(int i) {
        return i >= 0 && size_t(i) < this->m_aChannels.size() ? &this->m_aChannels[size_t(i)] : nullptr;
    }
    CHartParam* GetHartParam(int i) {
        Ch* c = GetHartChannel(i);
        return c != nullptr ? c->GetHartParam() : nullptr;
    }

    // A variant with HART communication.
    bool IsHartVariant() const { return m_hart.HaveHart(LastDigit(*this)); }
    // An uploaded channel section: HART off on a module whose stored type code ends in 1, else as
    // the section brings it.
    void KeepUploadedHartRule() { KeepHartOff(this->m_aChannels, this->GetTyp() % 10 != 1); }

    // ---- CModul ----
    // The variant row; the variants the family names switch HART off on every channel, the
    // others leave the channels' HART as it is.
    void SetTyp(WORD typ) override {
        Base::SetTyp(typ);
        this->m_bHart = IsHartVariant() ? TRUE : FALSE;
        KeepHartOff(this->m_aChannels, !m_setTypHartOff(this->GetDevice()));
    }
    // The configuration-list row; the input and output passes write no rows but answer the
    // module's bytes there, so the later modules keep their places.
    int WriteFrameDescription(CModFile* file, int, int layout) override {
        return WriteConfigurationRow(*this, file, layout, this->CfgText());
    }
    // A four-channel module: the status nibbles of channels 3 and 4.
    int GetStatusWord2() const override {
        if (this->m_aChannels.size() < 4) return CModul::GetStatusWord2();
        return (this->m_aChannels[2].GetStatus() & 0xF) | (this->m_aChannels[3].GetStatus() & 0xF) << 4;
    }
    BOOL IsMultiChannelAnalog() const override {
        return this->m_aChannels.size() > 1 ? TRUE : CModul::IsMultiChannelAnalog();
    }
    // The strip's positions where the module has one (its first entries carry the texts), else
    // the kind's terminals.
    int GetTerminalCount() const override {
        return m_strip.empty() ? this->m_kind.TerminalCount() : int(m_strip.size());
    }
    const int* GetTerminalNumbers() const override {
        return m_strip.empty() ? Base::GetTerminalNumbers() : m_strip.data();
    }

protected:
    // `setTypHartOff` names, by the number text SetTyp gives, the variants that switch HART off.
    CAnalogHartModul(const Kind& kind, HartDigits hart, bool (*setTypHartOff)(const CString& device))
        : Base(kind), m_hart(hart), m_setTypHartOff(setTypHartOff) {
        this->m_nBinChannels = 0;
        this->m_nAnaChannels = kind.channels;
        this->m_bHart = IsHartVariant() ? TRUE : FALSE;
    }

    // A terminal strip longer than the kind's labelled terminals: every text array as long.
    void UseStrip(std::span<const int> strip) {
        m_strip = strip;
        for (auto array : Base::kTerminalArrays) (this->*array)().SetSize(int(strip.size()));
    }

    HartDigits m_hart;
    bool (*m_setTypHartOff)(const CString& device);
    std::span<const int> m_strip;
};

}  // namespace modules::analog
