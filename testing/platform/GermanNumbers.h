// Test support: the C library's numbers as a German desktop has them (decimal comma) for the life
// of the object. ./test compiles de_DE.UTF-8 into the build folder and points LOCPATH at it; a
// machine without the locale skips the test, unless LOCPATH says it should be there.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::testing {

class GermanNumbers {
public:
    GermanNumbers() : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (m_active) {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            m_active = std::string(text) == "1,5";
        }
    }
    ~GermanNumbers() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    bool Active() const { return m_active; }
    // Why a test that needs the locale cannot run: empty when it can; a failure when LOCPATH names
    // a folder that should hold it.
    static bool Missing() { return std::getenv("LOCPATH") == nullptr; }

private:
    std::string m_saved;
    bool m_active = false;
};

}  // namespace qz::testing

// In a test body: sets the German numbers for the rest of the test, or skips (fails under ./test,
// which provides the locale).
#define QZ_WITH_GERMAN_NUMBERS(name)                                                               \
    ::qz::testing::GermanNumbers name;                                                             \
    if (!name.Active()) {                                                                          \
        if (::qz::testing::GermanNumbers::Missing()) GTEST_SKIP() << "the de_DE.UTF-8 locale is missing"; \
        FAIL() << "de_DE.UTF-8 is not in LOCPATH=" << std::getenv("LOCPATH");                     \
    }
