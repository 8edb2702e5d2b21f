// CModulSwitchAmp2: the kind descriptor and the class (see CModulSwitchAmp2.h).
#include "modules/binary/CModulSwitchAmp2.h"

#include "modules/family/FamilyStringIds.h"

IMPLEMENT_DYNAMIC(CModulSwitchAmp2, CModul)

namespace {

using namespace modules;
namespace mids = modules::ids;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kVariants[] = {
    {1001, 61118, 61116, 61117, 1001, false, false, 0.181f, 0.143f},
    {1201, 61133, 61131, 61132, 1101, true, true, 0.181f, 0.143f},
    {1301, 61148, 61146, 61147, 1101, true, true, 0.181f, 0.143f},
    {kAnyOtherCode, 61103, 61101, 61102, 1101, true, false, 0.181f, 0.143f},
};

constexpr int kTerminals[] = {1, 2, 4, 5};

// Channel k: its value at bit 2k, its line fault one bit higher.
constexpr ChannelBits Bits(int k) {
    const int value = 2 * k;
    return ChannelBits{value, value + 1, false, mids::kDi, mids::kDiLf, mids::kRowDi, mids::kRowDiLf, ""};
}
constexpr ChannelBits kBits[] = {Bits(0), Bits(1)};

int LabelNumber(int t) { return t + t / 2 + 1; }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp2::Kind() {
    static const modules::binary::Kind kind{
        "CModulSwitchAmp2",
        model::ModulClass::SwitchAmp2,
        61170,
        kVariants,
        2,
        kTerminals,
        1,
        2,
        modules::binary::ChannelFields(false),
        StatusRule{2, 4, false, false},
        0x10,
        65397,
        IoLength{1, 0},
        65373,
        65430,
        kBits,
        modules::binary::ChannelParams(true),
        modules::binary::SingleReadOrder(),
        modules::binary::TerminalLabels(),
        &LabelNumber,
        1,
        nullptr,
        modules::binary::TestModeWriteBack(),
    };
    return kind;
}

CModulSwitchAmp2::CModulSwitchAmp2() : CBinaryModul(Kind()) {}

CModulSwitchAmp2& CModulSwitchAmp2::operator=(const CModulSwitchAmp2& src) {
    AssignSettings(src);
    return *this;
}
