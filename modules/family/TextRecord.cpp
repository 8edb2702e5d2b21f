// The non-template helpers of the station text engine (see TextRecord.h).
#include "modules/family/TextRecord.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "modules/family/StationFileKeys.h"
#include "modules/family/FamilyStringIds.h"

namespace modules {
namespace {

constexpr UINT kFirmwareName = 62994;  // "Firmware Major"
constexpr UINT kDelayOnName = 63585;
constexpr UINT kDelayOffName = 63586;
constexpr UINT kFailSafeName = 63587;
// The firmware major a module carries: 0 while its station has none, else a four-bit number.
constexpr int kMaxFirmwareMajor = 15;

}  // namespace

// Channel d counts from 0 while the names show d + 1, so d = 0 is reported as channel 1.
// ImportTextRecord replaces min and max with the parameter's domain where the kind has paramId.
TextFieldLimits LimitsOfTextField(TextField field, int d) {
    switch (field) {
        case TextField::Lfd: return {0, 1, FormatText(modules::ids::kParamLfd, d + 1), modules::ids::kParamLfd};
        case TextField::InputLogic: return {0, 1, FormatText(modules::ids::kParamInputLogic, d + 1), modules::ids::kParamInputLogic};
        case TextField::DelayOn: return {0, kMaxDelayMs, FormatText(kDelayOnName, d + 1), kDelayOnName};
        case TextField::DelayOff: return {0, kMaxDelayMs, FormatText(kDelayOffName, d + 1), kDelayOffName};
        case TextField::FailSafe: return {0, 1, FormatText(kFailSafeName, d + 1), kFailSafeName};
        // The name takes no channel and paramId stays 0, so the importer looks up no domain and
        // keeps 0 to 15.
        default: return {0, kMaxFirmwareMajor, LoadText(kFirmwareName)};
    }
}

int CutToInt(double value) {
    // NaN would pass through clamp, and casting it to int is undefined.
    if (std::isnan(value)) return 0;
    // Clamping must precede the cast, which is undefined beyond the int range: -2.9 gives -2, 1e12
    // gives INT_MAX.
    return int(std::trunc(std::clamp(value, double(INT_MIN), double(INT_MAX))));
}

namespace detail {

CString ParamFieldText(VARTYPE vt, double number) {
    if (vt == VT_R4 || vt == VT_R8) return FloatText(number, 0);
    CString text;
    // 64 bits keep large unsigned values positive, such as 4000000000.
    text.Format("%lld", static_cast<long long>(number));
    return text;
}

bool ParseParamField(VARTYPE vt, const CString& text, double& number) {
    CString trimmed = text;
    trimmed.Trim();
    if (vt == VT_R4 || vt == VT_R8) return ParseFloatText(trimmed, number);
    const char* begin = trimmed.GetString();
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it; a stale ERANGE would refuse a valid
    // field.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // Empty text leaves end at begin; "12a" and "1.5" stop before the terminator. Both are refused
    // with number untouched.
    if (end == begin || *end != '\0' || errno == ERANGE) return false;
    number = double(value);
    return true;
}

}  // namespace detail

CString TextFieldProblem(const CModul& modul, const CString& field) { return modul.ImportFieldProblem(field); }

}  // namespace modules
