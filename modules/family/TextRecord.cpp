// The non-template helpers of the station text engine (see TextRecord.h).
#include "modules/family/TextRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace modules {
namespace {

constexpr UINT kInvalidField = 62993;  // "The module in slot %1 holds an invalid value in the field ..."
constexpr UINT kFirmwareName = 62994;  // "Firmware Major"
constexpr UINT kLfdName = 63594;       // "LFD Channel %1"
constexpr UINT kInputLogicName = 63596;
constexpr UINT kDelayOnName = 63585;
constexpr UINT kDelayOffName = 63586;
constexpr UINT kFailSafeName = 63587;
// The firmware major a module carries: 0 while its station has none, else a four-bit number.
constexpr int kMaxFirmwareMajor = 15;
// The longest delay a channel keeps, in ms.
constexpr int kMaxDelayMs = 60000;

}  // namespace

TextFieldLimits LimitsOfTextField(TextField field, int d) {
    switch (field) {
        case TextField::Lfd: return {0, 1, FormatText(kLfdName, d + 1)};
        case TextField::InputLogic: return {0, 1, FormatText(kInputLogicName, d + 1)};
        case TextField::DelayOn: return {0, kMaxDelayMs, FormatText(kDelayOnName, d + 1)};
        case TextField::DelayOff: return {0, kMaxDelayMs, FormatText(kDelayOffName, d + 1)};
        case TextField::FailSafe: return {0, 1, FormatText(kFailSafeName, d + 1)};
        default: return {0, kMaxFirmwareMajor, LoadText(kFirmwareName)};
    }
}

int CutToInt(double value) {
    if (std::isnan(value)) return 0;
    return int(std::trunc(std::clamp(value, double(INT_MIN), double(INT_MAX))));
}

CString TextFieldProblem(const CModul& modul, const CString& field) {
    CString slot;
    slot.Format("%u", unsigned(modul.GetSlot()));
    return FormatText(kInvalidField, slot, field);
}

}  // namespace modules
