// CModulSwitchAmp2: the kind descriptor and the class (see CModulSwitchAmp2.h).
#include "modules/binary/CModulSwitchAmp2.h"

#include "modules/binary/SwitchAmpKind.h"
#include "modules/family/PrintBlocks.h"

// Describes the two-channel switch amplifier as data: variant rows, a terminal strip and text
// numbers go into one table, and MakeSwitchAmpKind derives the rest from the channel count. The
// constructor hands the resulting descriptor to the binary family base, and assignment goes
// through AssignSettings.
IMPLEMENT_DYNAMIC(CModulSwitchAmp2, CModul)

namespace {

using namespace modules;

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V
constexpr VariantRow kVariants[] = {
    {1001, 61118, 61116, 61117, 1001, false, false, 0.181f, 0.143f},
    {1201, 61133, 61131, 61132, 1101, true, true, 0.181f, 0.143f},
    {1301, 61148, 61146, 61147, 1101, true, true, 0.181f, 0.143f},
    {kAnyOtherCode, 61103, 61101, 61102, 1101, true, false, 0.181f, 0.143f},
};

constexpr int kTerminals[] = {1, 2, 4, 5};

// Skips terminal 3: t = 0, 1, 2, 3 gives 1, 2, 4, 5, the same numbers as kTerminals[t].
int SwitchAmpLabelNumber(int t) { return t + t / 2 + 1; }

CString SwitchAmpModelLine(bool zun) { return zun ? JoinedModelLine(61132, 61148) : JoinedModelLine(61117, 61103); }

}  // namespace

const modules::binary::Kind& CModulSwitchAmp2::Kind() {
    using namespace modules::binary;
    // Static, and ahead of the kind, because the table below passes on its address.
    static const PrintSpec<CBinChannel> print{61950, &SwitchAmpModelLine, 1101, 1101, 2, nullptr, PrintColumns(false)};
    static const modules::binary::Kind kind = MakeSwitchAmpKind(
        {"CModulSwitchAmp2", model::ModulClass::SwitchAmp2, 2, kVariants, kTerminals, 61170, 65373, 65430, &SwitchAmpLabelNumber, SwitchAmpFileKeys(), SwitchAmpTextRuns(false), SwitchAmpTextRuns(true), &print});
    return kind;
}

CModulSwitchAmp2::CModulSwitchAmp2() : modules::binary::CBinaryModul(Kind()) {}

CModulSwitchAmp2& CModulSwitchAmp2::operator=(const CModulSwitchAmp2& src) {
    AssignSettings(src);
    return *this;
}
