#include "equalizer/KColor5.h"

#include <gtest/gtest.h>

TEST(KColor5, InitHuesRunsFromPurpleToRedAtHalfValue)
{
    KColor5 c;
    c.InitHues();
    struct Expected
    {
        int red, green, blue;
    } expected[] = {
        {102, 0, 128},  // hue 0.8
        {0, 51, 128},   // hue 0.6
        {0, 128, 51},   // hue 0.4
        {102, 128, 0},  // hue 0.2
        {128, 0, 0},    // hue 0: red at value 0.5
    };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(KColor5::Red(c[i]), expected[i].red) << i;
        EXPECT_EQ(KColor5::Green(c[i]), expected[i].green) << i;
        EXPECT_EQ(KColor5::Blue(c[i]), expected[i].blue) << i;
        EXPECT_EQ(KColor5::Alpha(c[i]), 255) << i;
    }
    // The pixel word: blue in the lowest byte.
    EXPECT_EQ(c[4], 0xFF800000u);
}

TEST(KColor5, FromHSVCases)
{
    struct Case
    {
        double h, s, v;
        uint32_t expected;
    } cases[] = {
        {0.0, 1.0, 1.0, 0xFFFF0000u},      // red
        {1.0 / 3, 1.0, 1.0, 0xFF00FF00u},  // green
        {2.0 / 3, 1.0, 1.0, 0xFF0000FFu},  // blue
        {1.0, 1.0, 1.0, 0xFFFF0000u},      // hue 1 is red again
        {0.5, 0.0, 0.5, 0xFF7F7F7Fu},      // grey: the value truncated
        {0.5, 1.0, 0.0, 0xFF000000u},      // black
        {0.0, 2.0, -1.0, 0xFF000000u},     // out of range: limited
    };
    for (const Case& c : cases)
        EXPECT_EQ(KColor5::FromHSV(c.h, c.s, c.v), c.expected) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(KColor5::FromHSV(0, 1, 1, 0x40), 0x40FF0000u);
}
