/*
 * Checks how an envelope keeps its points in order along x and how it answers questions about
 * them. Normalize clamps points into the range, moves colliding ones 1e-10 apart and deletes those
 * pushed out of the range, while locked and fixed points keep their x. SortPoints is measured
 * against a plain neighbour-swap sort with the same rule, down to the order of equal points. Make
 * builds an envelope from x values and flags, and Xs reads the positions back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/KEnvelope.h"
#include "core/KSort.h"

namespace
{

struct P
{
    double x;
    // A case such as {0.5} leaves the flags out and gets an ordinary free point.
    uint32_t flags = KEnvelopePoint::DefaultFlags;
};

// The flags are assigned and not added to those of the new point, so passing 0 clears the default
// bits as well.
KEnvelope Make(const std::vector<P>& points)
{
    KEnvelope e;
    for (const P& p : points)
        e.AddPoint(p.x, 0.5).flags = p.flags;
    return e;
}

std::vector<double> Xs(const KEnvelope& e)
{
    std::vector<double> v;
    for (int i = 0; i < e.Count(); ++i)
        v.push_back(e.Point(i).x);
    return v;
}

// The default bits are part of all three constants, so the flags read back from a point can be
// compared with a constant as a whole.
constexpr uint32_t Fixed = 0x03 | KEnvelopePoint::DefaultFlags;
constexpr uint32_t Locked = 0x40 | KEnvelopePoint::DefaultFlags;
constexpr uint32_t FixedX = 0x01 | KEnvelopePoint::DefaultFlags;

TEST(KEnvelopeNormalize, CollisionsMoveBesideTheNeighbour)
{
    struct Case
    {
        std::vector<P> in;
        // A point at or beyond its next neighbour is set 1e-10 to the left of it and not swapped
        // with it: 0.3 before 0.1 becomes 0.1 - 1e-10. Where that leaves the range, as with two
        // points at 0.0, the point is deleted, so this list can be shorter than the input.
        std::vector<double> expect;
    } cases[] = {
        // The next point is looked at after the previous one: the middle point goes left of 0.4.
        {{{0.2}, {0.5}, {0.4}}, {0.2, 0.4 - 1e-10, 0.4}},
        {{{0.2}, {0.2}}, {0.2 - 1e-10, 0.2}},
        {{{0.0}, {0.0}}, {0.0}},  // the first is pulled below the minimum: deleted
        {{{1.0}, {1.0}}, {1.0 - 1e-10, 1.0}},
        {{{0.3}, {0.1}}, {0.1 - 1e-10, 0.1}},
        {{{-5.0}, {0.5}, {7.0}}, {0.0, 0.5, 1.0}},  // clamped into the range
        {{}, {}},
        {{{0.5}}, {0.5}},
    };
    for (const Case& c : cases)
    {
        KEnvelope e = Make(c.in);
        e.Normalize();
        const std::vector<double> got = Xs(e);
        // Stops here on a wrong count, since the loop indexes both lists by the size of one.
        ASSERT_EQ(got.size(), c.expect.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i], c.expect[i]) << i;
    }
}

TEST(KEnvelopeNormalize, PointPushedBeyondTheMaximumIsDeleted)
{
    // The locked point cannot give way, so the free one is pushed to the right of 1.0, out of the
    // range. The flags tell which of the two was kept.
    KEnvelope e = Make({{1.0, Locked}, {1.0}});
    e.Normalize();
    ASSERT_EQ(e.Count(), 1);
    EXPECT_EQ(e.Point(0).flags, Locked);

    KEnvelope f = Make({{0.0}, {0.0, Locked}});
    f.Normalize();  // pulled left of the locked point at the minimum
    ASSERT_EQ(f.Count(), 1);
    EXPECT_EQ(f.Point(0).flags, Locked);
}

TEST(KEnvelopeNormalize, FixedAndLockedPointsStayAndSortFirst)
{
    KEnvelope e = Make({{0.6, FixedX}, {0.4, Locked}, {0.4, Fixed}});
    e.Normalize();
    // Neither point at 0.4 may move, so they keep the same x. The Fixed one comes first although
    // it was added last.
    EXPECT_EQ(Xs(e), (std::vector<double>{0.4, 0.4, 0.6}));
    EXPECT_EQ(e.Point(0).flags, Fixed);
    EXPECT_EQ(e.Point(1).flags, Locked);
    EXPECT_EQ(e.Point(2).flags, FixedX);
}

TEST(KEnvelopeNormalize, MovesBetweenLockedPointsLeaveTheListSorted)
{
    // The free point is pushed right of the first locked one, then left of the second.
    KEnvelope e = Make({{0.5, Locked}, {0.5}, {0.5, Locked}});
    e.Normalize();
    const std::vector<double> x = Xs(e);
    // Equal neighbours are allowed, because both locked points stay at 0.5. What becomes of the
    // free point is left open here; only the order counts.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_LE(x[i - 1], x[i]);
}

TEST(KEnvelopeNormalize, ValuesThatAreNotNumbersGoToTheMinimum)
{
    KEnvelope e;
    // Minimums other than 0 tell a move to the minimum from a plain reset to zero.
    e.xMin = -1;
    e.yMin = -2;
    e.AddPoint(std::nan(""), std::nan(""));
    e.AddPoint(0.5, INFINITY);
    e.Normalize();
    ASSERT_EQ(e.Count(), 2);
    EXPECT_EQ(e.Point(0).x, -1);
    EXPECT_EQ(e.Point(0).y, -2);
    // Infinity is not a NaN: it is clamped to the maximum, 1 here, and does not go to the minimum.
    EXPECT_EQ(e.Point(1).y, 1);
}

// The neighbour-swap sort every ordering must agree with.
int SwapRule(const KEnvelopePoint* a, const KEnvelopePoint* b)
{
    // The answer is 1 when a has to come after b: its x is larger, or both are at the same x and
    // only b is fixed. Equal points give 0 and are left as they are, which keeps the sort stable.
    const double d = a->x - b->x;
    if (d > 1e-50)
        return 1;
    if (std::fabs(d) <= 1e-50 && b->IsFixed() && !a->IsFixed())
        return 1;
    return 0;
}

TEST(KEnvelopeSortPoints, AgreesWithNeighbourSwapsAndIsStable)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round)
    {
        const int n = static_cast<int>(rng() % 40);
        KEnvelope e;
        for (int i = 0; i < n; ++i)
        {
            // Six possible x values for up to 39 points make ties frequent, and the ties are what
            // the flags and the stability rule are about.
            KEnvelopePoint& p = e.AddPoint(static_cast<double>(rng() % 6) / 5.0, i);
            p.flags = (rng() % 3 == 0) ? Fixed : ((rng() % 2) ? FixedX : KEnvelopePoint::DefaultFlags);
        }
        // Copies the pointers, not the points. Both sorts then arrange the same records, and
        // comparing addresses shows even two equal points that have changed places.
        std::vector<KEnvelopePoint*> expect(e.points.begin(), e.points.end());
        KCocktailSort(expect.data(), n, SwapRule);
        e.SortPoints();
        std::vector<KEnvelopePoint*> got(e.points.begin(), e.points.end());
        ASSERT_EQ(got, expect) << "round " << round;
    }
}

TEST(KEnvelopeSortPoints, LongReversedListsAreSorted)
{
    // Falling order is the worst case for neighbour swaps: 200000 points would need about 2e10 of
    // them, so SortPoints has to work faster than that.
    KEnvelope e;
    for (int i = 0; i < 200000; ++i)
        e.AddPoint(1.0 - i / 200000.0, 0);
    e.SortPoints();
    for (int i = 1; i < e.Count(); ++i)
        ASSERT_LT(e.Point(i - 1).x, e.Point(i).x);
}

TEST(KEnvelopeQueries, FindSegment)
{
    // A segment is named by the index of its left point, and a point belongs to the segment it
    // starts, so 0.5 gives 1. Left of the first point the answer is -1. From the last point on it
    // is the number of points, 3 and not 2, and NaN ends up there as well.
    EXPECT_EQ(KEnvelope().FindSegment(0.5), 0);
    KEnvelope e = Make({{0.2}, {0.5}, {0.8}});
    struct Case
    {
        double x;
        int expect;
    } cases[] = {{-1, -1}, {0.1, -1}, {0.2, 0}, {0.3, 0}, {0.5, 1}, {0.79, 1}, {0.8, 3}, {5, 3}, {std::nan(""), 3}};
    for (const Case& c : cases)
        EXPECT_EQ(e.FindSegment(c.x), c.expect) << c.x;
}

TEST(KEnvelopeQueries, SmoothingZonesAndHandles)
{
    KEnvelope e = Make({{0.2, 0}, {0.4, 0}, {0.8, 0}});
    struct Case
    {
        int index;
        uint32_t flags;
        // Borders lie halfway to the neighbours: 0.3 between 0.2 and 0.4, 0.6 between 0.4 and 0.8.
        // The first point mirrors its right half, 0.2 - 0.1 = 0.1. A symmetric zone takes the
        // shorter side for both, so the middle point with 0.1 and 0.2 gets 0.3 to 0.5.
        double left, right;
    } cases[] = {
        {0, 0, 0.1, 0.3},  // first: mirrored from the right midpoint
        {1, 0, 0.3, 0.6},
        {2, 0, 0.6, 1.0},  // last: mirrored from the left midpoint
        {1, KEnvelopePoint::FlagSymmetricZone, 0.3, 0.5},
        {0, KEnvelopePoint::FlagSymmetricZone, 0.1, 0.3},
        {2, KEnvelopePoint::FlagSymmetricZone, 0.6, 1.0},
    };
    for (const Case& c : cases)
    {
        e.Point(c.index).flags = c.flags;
        double left = -9, right = -9;
        ASSERT_TRUE(e.GetSmoothingZone(c.index, left, right));
        EXPECT_DOUBLE_EQ(left, c.left) << c.index << " " << c.flags;
        EXPECT_DOUBLE_EQ(right, c.right) << c.index << " " << c.flags;
    }
    // The indexes just outside the list are refused, and the outputs keep the values they had
    // before the call.
    double left = -9, right = -9;
    EXPECT_FALSE(e.GetSmoothingZone(3, left, right));
    EXPECT_FALSE(e.GetSmoothingZone(-1, left, right));
    EXPECT_EQ(left, -9);

    KEnvelopePoint& p = e.Point(1);
    p.flags = 0;
    // The amounts are shares of the way from the point to its zone border: half of 0.1 to the left
    // of 0.4 is 0.35, all of 0.2 to the right is 0.6.
    p.smoothX1 = 0.5;
    p.smoothX2 = 1.0;
    ASSERT_TRUE(e.GetSmoothingHandles(1, left, right));
    EXPECT_DOUBLE_EQ(left, 0.35);
    EXPECT_DOUBLE_EQ(right, 0.6);
    p.flags = KEnvelopePoint::FlagSymmetricSmoothing;  // one amount for both sides
    ASSERT_TRUE(e.GetSmoothingHandles(1, left, right));
    // The zone itself stays uneven. The amount 0.5 now applies to the 0.2 on the right as well,
    // which gives 0.5, and smoothX2 has no effect.
    EXPECT_DOUBLE_EQ(left, 0.35);
    EXPECT_DOUBLE_EQ(right, 0.5);

    // Without neighbours there are no midpoints, so the zone shrinks to the point itself.
    KEnvelope lone = Make({{0.5, 0}});
    ASSERT_TRUE(lone.GetSmoothingZone(0, left, right));
    EXPECT_EQ(left, 0.5);
    EXPECT_EQ(right, 0.5);
}

TEST(KEnvelopeQueries, Selection)
{
    KEnvelope e = Make({{0.1}, {0.2}, {0.3, Locked}});
    EXPECT_EQ(e.CountSelected(), 0);
    e.Point(1).flags |= KEnvelopePoint::FlagSelected;
    EXPECT_EQ(e.CountSelected(), 1);
    // A locked point can be selected like the others. Only the selection bit may change, so its
    // flags are back at Locked after DeselectAll.
    e.SelectAll();
    EXPECT_EQ(e.CountSelected(), 3);
    EXPECT_EQ(e.Point(2).flags, Locked | KEnvelopePoint::FlagSelected);
    e.DeselectAll();
    EXPECT_EQ(e.CountSelected(), 0);
    EXPECT_EQ(e.Point(2).flags, Locked);
}

}  // namespace
