#include "dialogs/MemberDomains.h"

#include <algorithm>
#include <limits>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "modules/family/FamilyModul.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
namespace {

using modules::MemberDomain;

// The parameter's domain when the module is of a kind over channel class Ch.
template <class Ch>
bool FindDomain(const CModul& modul, UINT paramId, MemberDomain& domain) {
    const auto* family = dynamic_cast<const modules::CFamilyModul<Ch>*>(&modul);
    if (family == nullptr) return false;
    if (const modules::ParamSpec<Ch>* param = modules::FindParam(family->GetKind(), paramId)) domain = param->Domain();
    return true;
}

template <class... Ch>
MemberDomain DomainAmong(const CModul& modul, UINT paramId) {
    MemberDomain domain = kAnyNumber;
    (void)(FindDomain<Ch>(modul, paramId, domain) || ...);
    return domain;
}

}  // namespace

MemberDomain MemberDomainOf(const CModul& modul, UINT paramId) {
    return DomainAmong<CAdvAnalogChannel, CThermoChannel, CThermoSpgChannel, CCurrentOutputChannel,
                       CTransmitterChannel, CBinChannel, CAdvBinChannel>(modul, paramId);
}

FieldBounds BoundsWithin(const MemberDomain& domain, double low, double high) {
    return {domain, std::max(domain.Kept(domain.min), low), std::min(domain.Kept(domain.max), high)};
}

bool FieldBounds::Take(double& value) const {
    double kept = value;
    if (!domain.Take(kept) || !(kept >= domain.Kept(low) && kept <= domain.Kept(high))) return false;
    value = kept;
    return true;
}

void DDV_Member(CDataExchange* pDX, double& value, const FieldBounds& bounds) {
    if (!pDX->m_bSaveAndValidate) return;
    // A value the bounds do not hold (off an exact grid, or no number) fails as one outside them.
    if (!bounds.Take(value)) DDV_MinMaxDouble(pDX, std::numeric_limits<double>::quiet_NaN(), bounds.low, bounds.high);
}

}  // namespace dialogs
