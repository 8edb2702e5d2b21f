/*
 * Formats and parses numbers while the thread runs under German numbers, and expects a decimal
 * point throughout. A second test uses plain snprintf to show that a ClassicNumbers scope switches
 * the separator and gives the comma back when it ends.
 */
#include "platform/base/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/Format.h"
#include "testing/platform/GermanNumbers.h"

namespace plat {
namespace {

// Under a decimal comma every conversion of ours still writes and reads the decimal point.
TEST(NumberText, ConversionsKeepTheDecimalPointUnderAGermanLocale) {
    QZ_WITH_GERMAN_NUMBERS(german);
    EXPECT_EQ(FormatDouble("%.4f", 1000.25), "1000.2500");
    // The star takes the precision 7 from the arguments, and # keeps trailing zeros: seven
    // significant digits give -200.5000.
    EXPECT_EQ(FormatDouble("%#.*g", 7, -200.5), "-200.5000");
    EXPECT_EQ(FormatDouble("%g", 3.65), "3.65");
    EXPECT_EQ(FormatText("%g;%.2f;%e", 12.5, 2.29, 1.5), "12.5;2.29;1.500000e+00");
    CString text;
    text.Format("Upper Range=%.2f", 1000.25);
    EXPECT_EQ(text.Str(), "Upper Range=1000.25");
    // A double handed to %s comes out as %f would write it, with six decimals.
    EXPECT_EQ(FormatText("%s", 0.5), "0.500000");

    struct Case {
        const char* text;
        double value;
        size_t used;
    };
    // The count includes skipped leading blanks: "  12.5x" uses 2 + 4 = 6 characters. A comma ends
    // the number, so "3,65" gives 3.
    const Case cases[] = {{"-200.5", -200.5, 6}, {"1000.25", 1000.25, 7}, {"3,65", 3.0, 1}, {"  12.5x", 12.5, 6}, {"x", 0.0, 0}};
    for (const Case& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(ParseDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.used) << c.text;
        EXPECT_EQ(ParseFloat(c.text), float(c.value)) << c.text;
        EXPECT_EQ(ParseLongDouble(c.text), static_cast<long double>(c.value)) << c.text;
    }
    EXPECT_EQ(ParseLeadingNumber("01.41"), 1.41);
}

// The scope gives the thread the "C" numbers and takes them back at its end.
TEST(NumberText, TheScopeRestoresTheThreadsLocale) {
    QZ_WITH_GERMAN_NUMBERS(german);
    char text[16];
    {
        const ClassicNumbers classic;
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
    }
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5");
}

}  // namespace
}  // namespace plat
