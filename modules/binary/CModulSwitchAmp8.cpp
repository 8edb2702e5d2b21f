// CModulSwitchAmp8: the kind descriptor and the class (see CModulSwitchAmp8.h).
#include "modules/binary/CModulSwitchAmp8.h"

#include "modules/family/FamilyStringIds.h"

IMPLEMENT_DYNAMIC(CModulSwitchAmp8, CModul)

namespace {

using namespace modules;
namespace mids = modules::ids;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kVariants[] = {
    {1008, 61127, 61125, 61126, 1008, false, false, 0.72f, 0.0f},
    {1208, 61142, 61140, 61141, 1108, true, true, 0.72f, 0.0f},
    {1308, 61157, 61155, 61156, 1108, true, true, 0.72f, 0.0f},
    {kAnyOtherCode, 61112, 61110, 61111, 1108, true, false, 0.72f, 0.0f},
};

constexpr int kTerminals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Channel k: its value at bit 8·(1 − k div 4) + 2·(k mod 4), its line fault one bit higher.
constexpr ChannelBits Bits(int k) {
    const int value = 8 * (1 - k / 4) + 2 * (k % 4);
    return ChannelBits{value, value + 1, false, mids::kDi, mids::kDiLf, mids::kRowDi, mids::kRowDiLf, ""};
}
constexpr ChannelBits kBits[] = {Bits(0), Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6), Bits(7)};

int LabelNumber(int t) { return t + 1; }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp8::Kind() {
    static const modules::binary::Kind kind{
        "CModulSwitchAmp8",
        model::ModulClass::SwitchAmp8,
        61173,
        kVariants,
        8,
        kTerminals,
        2,
        0,
        modules::binary::ChannelFields(true),
        StatusRule{2, 4, true, true},
        0x11,
        65405,
        IoLength{2, 0},
        65380,
        65380,
        kBits,
        modules::binary::ChannelParams(false),
        modules::binary::SingleReadOrder(),
        modules::binary::TerminalLabels(),
        &LabelNumber,
        1,
        "CModulSwitchAmp8",
        modules::binary::TestModeWriteBack(),
    };
    return kind;
}

CModulSwitchAmp8::CModulSwitchAmp8() : CBinaryModul(Kind()) {}

CModulSwitchAmp8& CModulSwitchAmp8::operator=(const CModulSwitchAmp8& src) {
    AssignSettings(src);
    return *this;
}

int CModulSwitchAmp8::GetStatusWord2() const {
    int word = 0;
    for (int i = 4; i < 8; ++i) {
        const CBinChannel& c = m_aChannels[size_t(i)];
        word |= ((c.GetStatus() & 3) ^ (c.GetInputLogic() & 1)) << (2 * (i - 4));
    }
    return word;
}
