// CModulSwitchAmp8: the kind descriptor and the class (see CModulSwitchAmp8.h).
#include "modules/binary/CModulSwitchAmp8.h"

#include "modules/binary/SwitchAmpKind.h"
#include "modules/family/PrintBlocks.h"

// Supplies the tables of the eight-channel switch amplifier and packs the status of its upper four
// channels. Having more than four channels, it gets two slots, two input bytes and no delay
// operations from MakeSwitchAmpKind. Channels 1 to 4 lie in the second byte, so channel 1's value
// is at bit 8 and channel 5's at bit 0.
IMPLEMENT_DYNAMIC(CModulSwitchAmp8, CModul)

namespace {

using namespace modules;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kSwitchAmp8Variants[] = {
    {1008, 61127, 61125, 61126, 1008, false, false, 0.72f, 0.0f},
    {1208, 61142, 61140, 61141, 1108, true, true, 0.72f, 0.0f},
    {1308, 61157, 61155, 61156, 1108, true, true, 0.72f, 0.0f},
    {kAnyOtherCode, 61112, 61110, 61111, 1108, true, false, 0.72f, 0.0f},
};

constexpr int kSwitchAmp8Terminals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int SwitchAmp8LabelNumber(int t) { return t + 1; }

CString SwitchAmp8ModelLine(bool zun) { return zun ? JoinedModelLine(61141, 61157) : JoinedModelLine(61126, 61112); }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp8::Kind() {
    using namespace modules::binary;
    static const PrintSpec<CBinChannel> print{61950, &SwitchAmp8ModelLine, 1108, 1108, 0, nullptr, PrintColumns(true)};
    // The three numbers after the terminals fill kindTextId, typeTextId and typeTextFw6Id in that
    // order; all are UINT, so a swapped pair would still compile.
    static const modules::binary::Kind kind = MakeSwitchAmpKind(
        {"CModulSwitchAmp8", model::ModulClass::SwitchAmp8, 8, kSwitchAmp8Variants, kSwitchAmp8Terminals, 61173, 65380, 65380, &SwitchAmp8LabelNumber, SwitchAmp8FileKeys(), SwitchAmp8TextRuns(false), SwitchAmp8TextRuns(true), &print});
    return kind;
}

CModulSwitchAmp8::CModulSwitchAmp8() : modules::binary::CBinaryModul(Kind()) {}

CModulSwitchAmp8& CModulSwitchAmp8::operator=(const CModulSwitchAmp8& src) {
    AssignSettings(src);
    return *this;
}

int CModulSwitchAmp8::GetStatusWord2() const {
    int word = 0;
    for (int i = 4; i < 8; ++i) {
        const CBinChannel& c = m_aChannels[size_t(i)];
        // Channel 6 (i = 5) with status 3 and input logic 1 gives 3 ^ 1 = 2, shifted by 2 to 8.
        word |= ((c.GetStatus() & 3) ^ (c.GetInputLogic() & 1)) << (2 * (i - 4));
    }
    return word;
}
