// CModulSwitchAmp3: the kind descriptor and the class (see CModulSwitchAmp3.h).
#include "modules/binary/CModulSwitchAmp3.h"

#include "modules/family/FamilyStringIds.h"

IMPLEMENT_DYNAMIC(CModulSwitchAmp3, CModul)

namespace {

using namespace modules;
namespace mids = modules::ids;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kVariants[] = {
    {1002, 61121, 61119, 61120, 1002, false, false, 0.45f, 0.0f},
    {1202, 61136, 61134, 61135, 1102, true, true, 0.45f, 0.0f},
    {1302, 61151, 61149, 61150, 1102, true, true, 0.45f, 0.0f},
    {kAnyOtherCode, 61106, 61104, 61105, 1102, true, false, 0.45f, 0.0f},
};

constexpr int kTerminals[] = {1, 4, 2, 5, 3, 6};

// Channel k: its value at bit 2k, its line fault one bit higher.
constexpr ChannelBits Bits(int k) {
    const int value = 2 * k;
    return ChannelBits{value, value + 1, false, mids::kDi, mids::kDiLf, mids::kRowDi, mids::kRowDiLf, ""};
}
constexpr ChannelBits kBits[] = {Bits(0), Bits(1), Bits(2)};

int LabelNumber(int t) { return t + 1; }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp3::Kind() {
    static const modules::binary::Kind kind{
        "CModulSwitchAmp3",
        model::ModulClass::SwitchAmp3,
        61171,
        kVariants,
        3,
        kTerminals,
        1,
        3,
        modules::binary::ChannelFields(false),
        StatusRule{2, 4, false, false},
        0x10,
        65397,
        IoLength{1, 0},
        65374,
        65431,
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

CModulSwitchAmp3::CModulSwitchAmp3() : CBinaryModul(Kind()) {}

CModulSwitchAmp3& CModulSwitchAmp3::operator=(const CModulSwitchAmp3& src) {
    AssignSettings(src);
    return *this;
}
