// The one rounding of scaled values that every module family uses for its files, sections and
// store values.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "modules/family/Scaling.h"

namespace {

using modules::FromHundredths;
using modules::RoundHundredths;
using modules::RoundScaled;

TEST(FamilyScalingTest, HundredthsRoundToNearest) {
    struct Case {
        double value;
        int hundredths;
    };
    // 2.29 × 100 and 0.29 × 100 lie just below 229 and 29 as doubles: truncation lost one.
    const Case cases[] = {{2.29, 229},  {0.29, 29},       {12.34, 1234},     {-12.34, -1234}, {0.0, 0},
                          {99.999, 10000}, {-0.004, 0},   {1e12, INT_MAX},   {-1e12, INT_MIN},
                          {std::numeric_limits<double>::infinity(), INT_MAX},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundHundredths(c.value), c.hundredths) << c.value;
}

TEST(FamilyScalingTest, ValuesSurviveAnyNumberOfRounds) {
    for (double start : {2.29, 0.29, 12.34, -7.13, 55.55, 0.01}) {
        double value = start;
        for (int round = 0; round < 100; ++round) value = FromHundredths(RoundHundredths(value));
        EXPECT_EQ(RoundHundredths(value), RoundHundredths(start)) << start;
        EXPECT_NEAR(value, start, 1e-9) << start;
    }
}

TEST(FamilyScalingTest, ScaledFieldsSaturateInTheirRange) {
    EXPECT_EQ(RoundScaled(-12.5, 100, 0, -32768, 32767), -1250);
    EXPECT_EQ(RoundScaled(10000, 1000, 0, INT_MIN, INT_MAX), 10000000);
    EXPECT_EQ(RoundScaled(400, 100, 0, -128, 127), 127);
    EXPECT_EQ(RoundScaled(-400, 100, 0, -128, 127), -128);
    // Affine: 4 mA → 0, 20 mA → 16000 on a raw scale of 1000 per mA less 4000.
    EXPECT_EQ(RoundScaled(20.0, 1000, -4000, 0, 65535), 16000);
    EXPECT_EQ(RoundScaled(3.0, 1000, -4000, 0, 65535), 0);
    EXPECT_DOUBLE_EQ(modules::Unscaled(16000, 1000, -4000), 20.0);
    EXPECT_EQ(RoundScaled(std::nan(""), 1, 0, 5, 10), 5);
}

}  // namespace
