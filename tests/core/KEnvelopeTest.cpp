/*
 * Checks that an envelope owns its points: assigning, copying and appending make new records, so a
 * change to the copy does not show in the source. The other tests pin the starting values of a
 * point and of a KEnvelopePair, and the comparisons that take values within 1e-50 as equal.
 * PointsOf reduces an envelope to its x and y pairs, so flags, types and settings have to be
 * checked one by one beside it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KEnvelope.h"

namespace
{

std::vector<std::pair<double, double>> PointsOf(const KEnvelope& e)
{
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < e.Count(); ++i)
        v.emplace_back(e.Point(i).x, e.Point(i).y);
    return v;
}

TEST(KEnvelopeTest, NewPointDefaults)
{
    const KEnvelopePoint p(0.25, 0.5, 0.1);
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.y, 0.5);
    EXPECT_EQ(p.c, 0.1);
    EXPECT_EQ(p.cx, 0.0);
    // 12 is 0x0C, so a new point starts with two flag bits set and not with empty flags.
    EXPECT_EQ(p.flags, 12u);
    EXPECT_EQ(p.smoothX1, 0.0);
    EXPECT_EQ(p.smoothX2, 0.0);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.smoothingType, 0);
}

TEST(KEnvelopeTest, RemoveDuplicatePoints)
{
    struct Case
    {
        // A point goes when both x and y match the point before it. A run shrinks to one point in
        // a single call, so after a removal the next point has to be compared with the one that
        // was kept.
        std::vector<std::pair<double, double>> in, expect;
    } cases[] = {
        {{{0, 0}, {0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {{{0, 0}, {0, 1}, {0, 1}}, {{0, 0}, {0, 1}}},                // same x, other y stays
        {{{0, 0}, {1e-60, 1e-60}, {1e-9, 0}}, {{0, 0}, {1e-9, 0}}},  // within 1e-50 only
        {{{0, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 1}, {0, 0}}},        // only neighbours count
        {{}, {}},
        {{{2, 2}}, {{2, 2}}},
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, {{1, 1}}},
    };
    for (const Case& c : cases)
    {
        KEnvelope e;
        for (auto [x, y] : c.in)
            e.AddPoint(x, y);
        e.RemoveDuplicatePoints();
        // The comparison is exact, so it also shows that the first point of a run stays: 0 is
        // expected, not 1e-60.
        EXPECT_EQ(PointsOf(e), c.expect);
    }
}

TEST(KEnvelopeTest, AllValuesEqual)
{
    KEnvelope e;
    EXPECT_TRUE(e.AllValuesEqual(5.0));  // no points
    e.AddPoint(0, 0.5);
    // Near 0.5 a double cannot hold a step of 1e-60, so the sum is 0.5 again. The 1e-12 used below
    // is large enough to count as a difference.
    e.AddPoint(1, 0.5 + 1e-60);
    EXPECT_TRUE(e.AllValuesEqual(0.5));
    EXPECT_FALSE(e.AllValuesEqual(0.5 + 1e-12));
    e.AddPoint(2, 0.6);
    EXPECT_FALSE(e.AllValuesEqual(0.5));
}

TEST(KEnvelopeTest, AddEndPointsUsesTheXRange)
{
    KEnvelope e;
    e.xMin = -2;
    e.xMax = 3;
    e.AddPoint(0.5, 0.5);
    // The arguments are the two y values; the x values come from xMin and xMax, so the range has
    // to be set before this call.
    e.AddEndPoints(0.0, 1.0);
    ASSERT_EQ(e.Count(), 3);
    // The end points are appended behind the existing point, so the list is not in x order after
    // the call.
    EXPECT_EQ(e.Point(1).x, -2);
    EXPECT_EQ(e.Point(1).y, 0.0);
    EXPECT_EQ(e.Point(2).x, 3);
    EXPECT_EQ(e.Point(2).y, 1.0);
    EXPECT_TRUE(e.Point(1).flags & KEnvelopePoint::FlagEndPoint);
    EXPECT_TRUE(e.Point(2).flags & KEnvelopePoint::FlagEndPoint);
    EXPECT_FALSE(e.Point(0).flags & KEnvelopePoint::FlagEndPoint);
}

TEST(KEnvelopeTest, AssignCopiesPointsRangeAndSettings)
{
    KEnvelope a;
    a.xMin = -1;
    a.xMax = 4;
    a.yMin = -2;
    a.yMax = 8;
    a.drawingMode = 1;
    a.snapToGridX = 1;
    a.snapToGridY = 2;
    a.overrideUnitsX = 7;
    a.overrideUnitsY = 9;
    a.storeRange = 1;
    a.AddPoint(0, 1).type = 5;
    a.AddPoint(2, 3).flags = 0x41;

    KEnvelope b;
    // This point must be gone after Assign, which replaces the list and does not add to it.
    b.AddPoint(9, 9);
    b.Assign(a);
    EXPECT_EQ(PointsOf(b), PointsOf(a));
    EXPECT_EQ(b.Point(0).type, 5);
    EXPECT_EQ(b.Point(1).flags, 0x41u);
    EXPECT_EQ(b.xMin, -1);
    EXPECT_EQ(b.xMax, 4);
    EXPECT_EQ(b.yMin, -2);
    EXPECT_EQ(b.yMax, 8);
    EXPECT_EQ(b.drawingMode, 1);
    EXPECT_EQ(b.snapToGridX, 1);
    EXPECT_EQ(b.snapToGridY, 2);
    EXPECT_EQ(b.overrideUnitsX, 7);
    EXPECT_EQ(b.overrideUnitsY, 9);
    EXPECT_EQ(b.storeRange, 1);
    // New records, not shared ones.
    EXPECT_NE(&b.Point(0), &a.Point(0));
    // Besides testing the source, the value 42 marks b, so that the assignment to c further down
    // can be told from the earlier copy of a.
    b.Point(0).y = 42;
    EXPECT_EQ(a.Point(0).y, 1);

    // Emptying the target before copying would lose the points here, because source and target are
    // the same list.
    b.Assign(b);  // self-assignment keeps everything
    EXPECT_EQ(b.Count(), 2);
    KEnvelope c(a);
    EXPECT_EQ(PointsOf(c), PointsOf(a));
    c = b;
    EXPECT_EQ(c.Point(0).y, 42);
}

TEST(KEnvelopeTest, AppendPointsCopiesAndMayAppendItself)
{
    KEnvelope a;
    a.AddPoint(0, 0);
    a.AddPoint(1, 1);
    KEnvelope b;
    b.AddPoint(-1, -1);
    b.AppendPoints(a.points);
    EXPECT_EQ(PointsOf(b), (std::vector<std::pair<double, double>>{{-1, -1}, {0, 0}, {1, 1}}));
    EXPECT_NE(&b.Point(1), &a.Point(0));

    // From a list that does not own its points, with a null entry.
    KList<KEnvelopePoint*> borrowed;
    borrowed.Add(&a.Point(1));
    borrowed.Add(nullptr);
    // The null entry is passed over, so the count grows from 3 to 4 and not to 5.
    b.AppendPoints(borrowed);
    EXPECT_EQ(b.Count(), 4);

    // The list grows while it is being read. The number of points to copy has to be fixed
    // beforehand, or the loop would keep finding the points it has just added.
    a.AppendPoints(a.points);
    EXPECT_EQ(PointsOf(a), (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {0, 0}, {1, 1}}));
}

TEST(KEnvelopeTest, PairDefaultsAndClear)
{
    KEnvelopePair pair;
    EXPECT_EQ(pair.phase, 0);
    EXPECT_EQ(pair.skew, 0);
    EXPECT_EQ(pair.fullSkew, 0);
    EXPECT_EQ(pair.halve, 0);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(pair.harmonicAmplitude[i], 0);
        EXPECT_EQ(pair.harmonicPhase[i], 0);
    }
    EXPECT_EQ(pair.transformEnabled, 0);
    EXPECT_EQ(pair.amplitudeTransformEnabled, 0);

    // Both curves start as a straight line from corner to corner on which y equals x, but over
    // different ranges: 0 to 1 here, -1 to 1 for the amplitude.
    const KEnvelope& t = pair.transform;
    EXPECT_EQ(t.xMin, 0);
    EXPECT_EQ(t.xMax, 1);
    EXPECT_EQ(t.yMin, 0);
    EXPECT_EQ(t.yMax, 1);
    EXPECT_EQ(PointsOf(t), (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}}));
    const KEnvelope& a = pair.amplitudeTransform;
    EXPECT_EQ(a.xMin, -1);
    EXPECT_EQ(a.xMax, 1);
    EXPECT_EQ(a.yMin, -1);
    EXPECT_EQ(a.yMax, 1);
    EXPECT_EQ(PointsOf(a), (std::vector<std::pair<double, double>>{{-1, -1}, {1, 1}}));
    EXPECT_TRUE(a.Point(0).flags & KEnvelopePoint::FlagEndPoint);

    // Taken before Clear on purpose: the count of 2 at the end shows that emptying the original
    // does not reach the copy.
    KEnvelopePair copy = pair;
    copy.transform.Point(0).y = 0.5;
    EXPECT_EQ(pair.transform.Point(0).y, 0);  // a deep copy

    pair.Clear();
    // Clear removes the two starting points as well and does not put them back, so a cleared pair
    // differs from a new one.
    EXPECT_EQ(pair.transform.Count(), 0);
    EXPECT_EQ(pair.amplitudeTransform.Count(), 0);
    EXPECT_EQ(pair.amplitudeTransform.xMin, -1);  // the ranges stay
    EXPECT_EQ(copy.transform.Count(), 2);
}

}  // namespace
