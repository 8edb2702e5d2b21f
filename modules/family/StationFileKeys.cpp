// The non-template helpers of the station-file engine (see StationFileKeys.h).
#include "modules/family/StationFileKeys.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace modules {

CString FileKeyName(UINT id, int number) {
    const CString text = LoadText(id);
    if (text.Find("%1") >= 0) return FormatText(id, number);
    CString digits;
    digits.Format("%d", number);
    return text.Left(text.GetLength() - 1) + digits;
}

CString FloatText(double value, int digits) {
    if (digits == 0) {
        // The fewest digits whose text reads back as the same single-precision value.
        const float exact = float(value);
        for (int d = 1; d < 9; ++d) {
            double back = 0.0;
            if (ParseFloatText(FloatText(value, d), back) && float(back) == exact) return FloatText(value, d);
        }
        return FloatText(value, 9);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%#.*g", digits < 1 ? 1 : digits, value);
    // "%#g" keeps the point and the trailing zeros: the zeros after the point go, the point stays.
    CString text(buffer);
    const int e = text.FindOneOf("eE");
    CString mantissa = e >= 0 ? text.Left(e) : text;
    const CString exponent = e >= 0 ? text.Mid(e) : CString();
    if (mantissa.Find('.') >= 0) {
        while (mantissa.GetLength() > 0 && mantissa[mantissa.GetLength() - 1] == '0')
            mantissa = mantissa.Left(mantissa.GetLength() - 1);
    }
    return mantissa + exponent;
}

bool ParseFloatText(const CString& text, double& value) {
    const char* begin = text.GetString();
    char* end = nullptr;
    const double parsed = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ') ++end;
    if (*end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

void WriteFileLongLong(CProfileFile& file, const CString& section, const CString& key, long long value) {
    CString text;
    text.Format("%lld", value);
    file.WriteFileString(section, key, text);
}

long long GetFileLongLong(CProfileFile& file, const CString& section, const CString& key, long long def) {
    CString fallback;
    fallback.Format("%lld", def);
    const CString text = file.GetFileString(section, key, fallback);
    // As the 32-bit readers: base 10, no digits give 0, a value beyond the range its bound.
    return std::strtoll(text.GetString(), nullptr, 10);
}

}  // namespace modules
