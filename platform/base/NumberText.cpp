/*
 * Parses and prints floating-point numbers with a decimal point whatever locale is set. Parsing
 * passes the "C" locale object to the `_l` functions; printing has no such argument here, so it
 * switches the thread's locale for the duration of the call through `ClassicNumbers`.
 */
#include "platform/base/NumberText.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace plat {
namespace {

// One "C" locale object for the whole process, made on first use and never freed.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return classic;
}

}  // namespace

ClassicNumbers::ClassicNumbers() : m_previous(uselocale(ClassicLocale())) {}

// Must run on the thread that ran the constructor, as `uselocale` acts on the calling thread.
ClassicNumbers::~ClassicNumbers() { uselocale(static_cast<locale_t>(m_previous)); }

double ParseDouble(const char* text, char** end) { return strtod_l(text, end, ClassicLocale()); }

float ParseFloat(const char* text, char** end) { return strtof_l(text, end, ClassicLocale()); }

long double ParseLongDouble(const char* text, char** end) { return strtold_l(text, end, ClassicLocale()); }

namespace {

template <class... A>
std::string ClassicPrintf(const char* conversion, A... args) {
    // Covers both `snprintf` calls, so the measured and the written length agree.
    const ClassicNumbers classic;
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, conversion, args...);
    if (n < 0) return {};
    if (size_t(n) < sizeof buffer) return std::string(buffer, size_t(n));
    // 1e308 with "%.100f" needs 410 characters: the string gets 411 for the NUL and is then cut
    // back to 410.
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion, args...);
    big.resize(size_t(n));
    return big;
}

}  // namespace

std::string FormatDouble(const char* conversion, double value) { return ClassicPrintf(conversion, value); }

std::string FormatDouble(const char* conversion, int precision, double value) {
    return ClassicPrintf(conversion, precision, value);
}

void KeepNumbersClassic() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace plat
