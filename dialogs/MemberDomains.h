#pragma once
// The member domains the module kinds declare (modules/family/KindDescriptor.h) as the module data
// dialogs' checks take them: a typed value is held as the member keeps it (on its grid, in single
// precision) and compared with the member's bounds, narrowed where the dialog's own rule limits
// the typed value more narrowly (the LFD delay 1 to 250, the percentages -25 to 125 ...).

#include <limits>

#include "modules/family/KindDescriptor.h"
#include "platform/base/Types.h"

class CDataExchange;
class CModul;

namespace dialogs {

// The domain of a value no kind limits.
inline constexpr modules::MemberDomain kAnyNumber{-std::numeric_limits<double>::infinity(),
                                                  std::numeric_limits<double>::infinity()};

// The domain of the store parameter `paramId` of the module's kind: the one the kind declares,
// else the parameter's range; any number when the kind has no such parameter.
modules::MemberDomain MemberDomainOf(const CModul& modul, UINT paramId);

// The bounds a field's check takes: the domain's, as the member keeps them, within [low, high].
struct FieldBounds {
    modules::MemberDomain domain;
    double low;
    double high;
    // The value as the member keeps it, when the bounds (kept the same way) hold it; false (value
    // unchanged) when not, and for NaN.
    bool Take(double& value) const;
};
FieldBounds BoundsWithin(const modules::MemberDomain& domain, double low, double high);

// The LFD delay the dialogs accept within the member's domain, in cycles.
constexpr double kMinLfdDelay = 1;
constexpr double kMaxLfdDelay = 250;

// The data exchange's range check of a real field against the bounds: a value they hold becomes
// the kept value; any other fails the exchange with the class library's range message.
void DDV_Member(CDataExchange* pDX, double& value, const FieldBounds& bounds);

}  // namespace dialogs
