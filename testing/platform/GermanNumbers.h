// Test support: the C library's numbers of a given locale for the life of the object, for tests
// that write in one locale and read in another. ./test compiles de_DE.UTF-8 (decimal comma) into
// the build folder and points LOCPATH at it; a machine without the locale skips such a test,
// unless LOCPATH says it should be there.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::testing {

constexpr const char kGermanLocale[] = "de_DE.UTF-8";

class LocaleNumbers {
public:
    explicit LocaleNumbers(const char* locale) : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        m_active = std::setlocale(LC_NUMERIC, locale) != nullptr;
    }
    ~LocaleNumbers() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    LocaleNumbers(const LocaleNumbers&) = delete;
    LocaleNumbers& operator=(const LocaleNumbers&) = delete;

    bool Active() const { return m_active; }
    // The decimal separator printf writes now.
    static char Separator() {
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return text[1];
    }
    // True when a missing German locale is only this machine's lack (no LOCPATH given).
    static bool MayBeMissing() { return std::getenv("LOCPATH") == nullptr; }

private:
    std::string m_saved;
    bool m_active = false;
};

class GermanNumbers : public LocaleNumbers {
public:
    GermanNumbers() : LocaleNumbers(kGermanLocale) {}
    bool Active() const { return LocaleNumbers::Active() && Separator() == ','; }
};

}  // namespace qz::testing

// In a test body: sets the German numbers for the rest of the test, or skips (fails under ./test,
// which provides the locale).
#define QZ_WITH_GERMAN_NUMBERS(name)                                                                     \
    ::qz::testing::GermanNumbers name;                                                                   \
    if (!name.Active()) {                                                                                \
        if (::qz::testing::LocaleNumbers::MayBeMissing()) GTEST_SKIP() << "the de_DE.UTF-8 locale is missing"; \
        FAIL() << "de_DE.UTF-8 is not in LOCPATH=" << std::getenv("LOCPATH");                           \
    }
