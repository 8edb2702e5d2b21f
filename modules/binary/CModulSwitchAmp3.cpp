// CModulSwitchAmp3: the kind descriptor and the class (see CModulSwitchAmp3.h).
#include "modules/binary/CModulSwitchAmp3.h"

#include "modules/binary/SwitchAmpKind.h"
#include "modules/family/PrintBlocks.h"

// Supplies the tables of the three-channel switch amplifier; its descriptor is built once, on the
// first call of Kind(). With three channels the shared builder chooses one slot and one input
// byte, with the values at bits 0, 2 and 4 and each line fault one bit higher.
IMPLEMENT_DYNAMIC(CModulSwitchAmp3, CModul)

namespace {

using namespace modules;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kSwitchAmp3Variants[] = {
    {1002, 61121, 61119, 61120, 1002, false, false, 0.45f, 0.0f},
    {1202, 61136, 61134, 61135, 1102, true, true, 0.45f, 0.0f},
    {1302, 61151, 61149, 61150, 1102, true, true, 0.45f, 0.0f},
    {kAnyOtherCode, 61106, 61104, 61105, 1102, true, false, 0.45f, 0.0f},
};

constexpr int kSwitchAmp3Terminals[] = {1, 4, 2, 5, 3, 6};

// Not the order of the terminal table: position 1 is labelled 2, while kSwitchAmp3Terminals[1] is
// 4.
int SwitchAmp3LabelNumber(int t) { return t + 1; }

// Joins one row's model designation with another row's number text: for Zun, 61135 from row 1202
// and 61151 from row 1302.
CString SwitchAmp3ModelLine(bool zun) { return zun ? JoinedModelLine(61135, 61151) : JoinedModelLine(61120, 61106); }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp3::Kind() {
    using namespace modules::binary;
    static const PrintSpec<CBinChannel> print{61950, &SwitchAmp3ModelLine, 1102, 1102, 0, nullptr, PrintColumns(false)};
    static const modules::binary::Kind kind = MakeSwitchAmpKind(
        {"CModulSwitchAmp3", model::ModulClass::SwitchAmp3, 3, kSwitchAmp3Variants, kSwitchAmp3Terminals, 61171, 65374, 65431, &SwitchAmp3LabelNumber, SwitchAmpFileKeys(), SwitchAmpTextRuns(false), SwitchAmpTextRuns(true), &print});
    return kind;
}

CModulSwitchAmp3::CModulSwitchAmp3() : modules::binary::CBinaryModul(Kind()) {}

CModulSwitchAmp3& CModulSwitchAmp3::operator=(const CModulSwitchAmp3& src) {
    AssignSettings(src);
    return *this;
}
