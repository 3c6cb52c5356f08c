/*
 * Checks that a table of logarithmically spaced frequencies holds the centre of each step instead
 * of its edges, and that the points per decade follow from range and count. Each test builds its
 * own grid, calls SetRange and reads the values back, so no state passes between tests. Later
 * cases cover repeated calls, counts outside the table and ranges without usable extent.
 */
#include "equalizer/KLogFrequencyGrid.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KLogFrequencyGrid, DisplayRangeCentresAndDensity)
{
    KLogFrequencyGrid grid;
    grid.SetRange(20, 20000, 1024);
    ASSERT_EQ(grid.PointCount(), 1024);
    // The range spans log10(20000 / 20) = 3 decades, so a step is 3/1024 decade and point 0 lies
    // half a step above 20 Hz.
    EXPECT_NEAR(grid.Frequency(0), std::pow(10.0, std::log10(20.0) + 0.5 * 3.0 / 1024), 1e-3);
    EXPECT_NEAR(grid.Frequency(0), 20.07, 0.005);
    EXPECT_NEAR(grid.PointsPerDecade(), 341.3333, 1e-3);
    EXPECT_DOUBLE_EQ(grid.LogLow(), std::log10(20.0));
    EXPECT_DOUBLE_EQ(grid.LogHigh(), std::log10(20000.0));
    // The last centre lies half a step below the top; neighbours keep one ratio.
    EXPECT_NEAR(grid.Frequency(1023), 20000 * std::pow(10.0, -0.5 * 3.0 / 1024), 0.05);
    const double ratio = std::pow(10.0, 3.0 / 1024);
    for (int i : {1, 100, 511, 1023})
        EXPECT_NEAR(grid.Frequency(i) / grid.Frequency(i - 1), ratio, 2e-6) << i;
}

TEST(KLogFrequencyGrid, FrequenciesAreFloatRoundedFromADoubleExponentSum)
{
    KLogFrequencyGrid grid;
    grid.SetRange(30, 16000, 700);
    const double d = (std::log10(16000.0) - std::log10(30.0)) / 700;
    double e = std::log10(30.0) + 0.5 * d;
    for (int i = 0; i < 700; ++i)
    {
        // The match is exact, so the exponent has to be summed in double as here; start + i * d
        // may round differently.
        EXPECT_EQ(grid.Frequency(i), float(std::pow(10.0, e))) << i;
        e += d;
    }
}

TEST(KLogFrequencyGrid, TheSameRangeAgainChangesNothing)
{
    KLogFrequencyGrid grid;
    grid.SetRange(20, 20000, 1024);
    const float first = grid.Frequency(0);
    grid.SetRange(20, 20000, 1024);
    EXPECT_EQ(grid.Frequency(0), first);
    grid.SetRange(20, 20000, 512);  // a new count rebuilds
    EXPECT_NEAR(grid.Frequency(0), std::pow(10.0, std::log10(20.0) + 0.5 * 3.0 / 512), 1e-3);
    EXPECT_NEAR(grid.PointsPerDecade(), 512 / 3.0, 1e-9);
}

TEST(KLogFrequencyGrid, CountIsLimitedToTheFixedTable)
{
    KLogFrequencyGrid grid;
    grid.SetRange(20, 20000, 5000);
    EXPECT_EQ(grid.PointCount(), KLogFrequencyGrid::MaxPoints);
    EXPECT_NEAR(grid.Frequency(1023), 20000 * std::pow(10.0, -0.5 * 3.0 / 1024), 0.05);
    grid.SetRange(20, 20000, -3);
    EXPECT_EQ(grid.PointCount(), 0);
    EXPECT_EQ(grid.PointsPerDecade(), 0.0);
}

TEST(KLogFrequencyGrid, AnEmptyOrReversedRangeGivesFiniteFlatPoints)
{
    struct Case
    {
        // The value of each point: the low bound if it is positive, otherwise 0, also for NaN.
        double low, high;
        float expected;
    } cases[] = {{20, 20, 20}, {20000, 20, 20000}, {0, 20000, 0}, {-5, 100, 0}, {NAN, 100, 0}};
    for (const Case& c : cases)
    {
        KLogFrequencyGrid grid;
        grid.SetRange(c.low, c.high, 16);
        EXPECT_EQ(grid.PointsPerDecade(), 0.0) << c.low << ".." << c.high;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(grid.Frequency(i), c.expected) << c.low << ".." << c.high;
    }
}
