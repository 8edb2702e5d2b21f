// The non-template helpers of the station-file engine (see StationFileKeys.h).
#include "modules/family/StationFileKeys.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include "platform/base/NumberText.h"

namespace modules {

namespace {

CString MakeFileKeyName(UINT id, int number) {
    const CString text = LoadText(id);
    const std::string digits = std::to_string(number);
    if (text.Find("%1") >= 0) {
        // As FormatText(id, number): "%2" is 0.
        const LPCTSTR texts[] = {digits.c_str(), "0"};
        CString name;
        AfxFormatStrings(name, text, texts, 2);
        return name;
    }
    return text.Left(text.GetLength() - 1) + CString(digits);
}

}  // namespace

// Every module asks for the same few names again for each of its channels and terminals, in every
// file it saves or loads; a registered text never changes, so each name is made once.
CString FileKeyName(UINT id, int number) {
    static std::mutex mutex;
    static std::unordered_map<uint64_t, CString> names;
    const uint64_t key = uint64_t(id) << 32 | uint32_t(number);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = names.find(key); it != names.end()) return it->second;
    }
    CString name = MakeFileKeyName(id, number);
    if (!LoadText(id).IsEmpty()) {
        std::lock_guard<std::mutex> lock(mutex);
        names.emplace(key, name);
    }
    return name;
}

namespace {

// The fewest significant digits (from 5 up to 9) whose text reads back as the same float.
int FloatDigits(double value) {
    const plat::ClassicNumbers classic;
    const float f = float(value);
    char buffer[64];
    for (int digits = 5; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(f));
        if (plat::ParseFloat(buffer) == f) return digits;
    }
    return 9;
}

}  // namespace

CString FloatText(double value, int digits) {
    if (digits == int(kFloatRoundTrip)) {
        value = double(float(value));
        digits = std::isfinite(value) ? FloatDigits(value) : 5;
    }
    // "%#g" keeps the point and the trailing zeros: the zeros after the point go, the point stays.
    CString text(plat::FormatDouble("%#.*g", digits < 1 ? 1 : digits, value).c_str());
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
    const double parsed = plat::ParseDouble(begin, &end);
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
