/*
 * Checks the snap grid and the cubic segment against values worked out by hand. A grid collects
 * positions through Add; the next Snap sorts them with 0 and 1 put in, and IsPrepared tells
 * whether this has happened. The sort itself is tried on the bare value list, beside std::sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/KCubicSegment.h"
#include "core/KSortedDoubles.h"

namespace
{

TEST(KSortedDoubles, SnapGoesToTheNearestPositionAndUpOnATie)
{
    KSortedDoubles grid;
    EXPECT_EQ(grid.Snap(0.3), 0.3);  // an empty list snaps nothing
    EXPECT_FALSE(grid.IsPrepared());

    grid.Add(0.5);  // 0 and 1 join at the first use
    struct Case
    {
        // 0.25 lies halfway between 0 and 0.5 and goes up to 0.5; 3.0 and -2.0 lie outside and go
        // to the ends.
        double v, expect;
    } cases[] = {{0.2, 0.0},  {0.25, 0.5}, {0.26, 0.5}, {0.5, 0.5},  {0.74, 0.5},
                 {0.75, 1.0}, {1.0, 1.0},  {3.0, 1.0},  {-2.0, 0.0}, {0.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(grid.Snap(c.v), c.expect) << c.v;
    EXPECT_TRUE(grid.IsPrepared());
    EXPECT_EQ(grid.Count(), 3);
    EXPECT_TRUE(std::isnan(grid.Snap(std::nan(""))));
}

TEST(KSortedDoubles, GridOfTheEndsOnly)
{
    KSortedDoubles grid;
    grid.Add(1.0);
    grid.Add(0.0);
    EXPECT_EQ(grid.Snap(0.5), 1.0);
    EXPECT_EQ(grid.Snap(0.3), 0.0);
    EXPECT_EQ(grid.Count(), 2);  // 0 and 1 were there already
    grid.Add(std::nan(""));      // never a position
    grid.Add(INFINITY);
    EXPECT_EQ(grid.Count(), 2);
}

TEST(KSortedDoubles, AddingAfterUseSortsAgain)
{
    KSortedDoubles grid;
    grid.Add(0.8);
    EXPECT_EQ(grid.Snap(0.7), 0.8);
    grid.Add(0.2);
    EXPECT_FALSE(grid.IsPrepared());
    EXPECT_EQ(grid.Snap(0.15), 0.2);
    // Strictly ascending also rules out a second 0 or 1 from the repeated preparation.
    for (int i = 1; i < grid.Count(); ++i)
        EXPECT_LT(grid[i - 1], grid[i]);
    grid.Clear();
    // Clearing takes 0 and 1 out too, so the value comes back unchanged.
    EXPECT_EQ(grid.Snap(0.15), 0.15);
}

TEST(KSortedDoubles, QuickSortOrdersShortAndLongRuns)
{
    std::mt19937 rng(77);
    for (int n : {0, 1, 2, 5, 7, 8, 9, 31, 200, 1000})
    {
        KSortedDoubles list;
        std::vector<double> expect;
        for (int i = 0; i < n; ++i)
        {
            const double v = static_cast<double>(rng() % 50) / 7.0;  // with repeats
            // Goes past Add straight into the values, so the list holds just the test data,
            // without 0 and 1 joining.
            list.values.Add(v);
            expect.push_back(v);
        }
        list.QuickSort(0, n - 1);
        std::sort(expect.begin(), expect.end());
        ASSERT_EQ(std::vector<double>(list.values.begin(), list.values.end()), expect) << n;
    }
    // A part of the list only; bounds beyond the list are kept inside it.
    KSortedDoubles list;
    for (double v : {9.0, 3.0, 2.0, 1.0, 0.0})
        list.values.Add(v);
    list.QuickSort(1, 3);
    EXPECT_EQ(std::vector<double>(list.values.begin(), list.values.end()),
              (std::vector<double>{9.0, 1.0, 2.0, 3.0, 0.0}));
    // -4 and 99 are taken as 0 and 4, so now the whole list is sorted.
    list.QuickSort(-4, 99);
    EXPECT_EQ(list[0], 0.0);
    EXPECT_EQ(list[4], 9.0);
}

TEST(KCubicSegment, FitMeetsBothPointsWithTheirSlopes)
{
    struct Case
    {
        double x0, y0, s0, x1, y1, s1;
    } cases[] = {
        {0, 0, 0, 1, 1, 0},   {0.25, 0.5, 2, 0.75, -1, -3}, {-2, 3, 0.5, 4, 1, 1},
        {10, 1, 0, 11, 1, 0}, {1, 1, 1, 2, 2, 1},
    };
    for (const Case& c : cases)
    {
        KCubicSegment s;
        s.Fit(c.x0, c.y0, c.s0, c.x1, c.y1, c.s1);
        // The derivative of ax^3 + bx^2 + cx + d, since the fit must meet the slopes as well.
        const auto slope = [&](double x) { return (3 * s.a * x + 2 * s.b) * x + s.c; };
        EXPECT_NEAR(s.GetValue(c.x0), c.y0, 1e-9);
        EXPECT_NEAR(s.GetValue(c.x1), c.y1, 1e-9);
        EXPECT_NEAR(slope(c.x0), c.s0, 1e-9);
        EXPECT_NEAR(slope(c.x1), c.s1, 1e-9);
    }
    KCubicSegment smooth;
    smooth.Fit(0, 0, 0, 1, 1, 0);  // the smoothstep 3x^2 - 2x^3
    EXPECT_DOUBLE_EQ(smooth.a, -2);
    EXPECT_DOUBLE_EQ(smooth.b, 3);
    EXPECT_DOUBLE_EQ(smooth.c, 0);
    EXPECT_DOUBLE_EQ(smooth.d, 0);

    KCubicSegment flat;
    // Both points lie at x = 0.5, so the first one's value, 0.25, becomes the constant; 0.9 and
    // both slopes have no effect.
    flat.Fit(0.5, 0.25, 4, 0.5, 0.9, -4);  // no width: a constant, never a division by zero
    EXPECT_EQ(flat.a, 0);
    EXPECT_EQ(flat.b, 0);
    EXPECT_EQ(flat.c, 0);
    EXPECT_EQ(flat.d, 0.25);
}

}  // namespace
