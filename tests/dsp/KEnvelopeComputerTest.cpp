/*
 * Checks how an envelope's points become a list of items and how that list is read, one value at a
 * time or in blocks. Make turns short brace lists into a KEnvelope, a computer is built from it,
 * and the tests look at the item classes, their end positions and the values read. A computer
 * remembers its last position and current item, so tests read at rising x or call SeekBack before
 * going back. The kernel features are shared state outside the computers: UseSSE sets them before
 * a build, and the fixture puts the former ones back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeItems.h"
#include "dsp/KSSEKernels.h"

namespace
{

using C = KEnvelopeComputer;

// Both stand for bad outside data in the later tests: as point positions and values, curvatures,
// read positions and block steps.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// An aggregate filled by position, so the member order is part of every test's data and must not
// change. For example {0.75, 0.0, 0, 0, 0, 0.4, 0.2, 0, 1} means x 0.75, y 0, type 0, c and cx 0,
// smoothing amounts 0.4 and 0.2, flags 0 and smoothing type 1. Trailing members left out keep the
// defaults below.
struct P
{
    double x;
    double y;
    int type = 0;
    double c = 0.0;
    double cx = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    uint32_t flags = KEnvelopePoint::DefaultFlags;
    int smoothing = 0;
};

// The x range is fixed at 0..1, but nothing here keeps the points inside it or sorts them; several
// tests pass points in disorder or with NaN on purpose. The y range matters when a computer has no
// points to go by, since the value is then the middle of that range.
KEnvelope Make(std::initializer_list<P> points, double yMin = 0.0, double yMax = 1.0)
{
    KEnvelope e;
    e.xMin = 0.0;
    e.xMax = 1.0;
    e.yMin = yMin;
    e.yMax = yMax;
    for (const P& p : points)
    {
        // AddPoint takes only x, y and the curvature; the other fields are set through the
        // reference it returns, before the next point is added.
        KEnvelopePoint& q = e.AddPoint(p.x, p.y, p.c);
        q.type = p.type;
        q.cx = p.cx;
        q.smoothX1 = p.s1;
        q.smoothX2 = p.s2;
        q.flags = p.flags;
        q.smoothingType = p.smoothing;
    }
    return e;
}

using KTestText::U8;

// Runs each test with known processor features and restores the detected ones.
class KEnvelopeComputerTest : public ::testing::Test
{
protected:
    // Read before a test can call UseSSE. TearDown also runs when a failed ASSERT has left the
    // test body early, so a changed setting does not leak into the next test.
    void SetUp() override { saved = KKernelFeatures(); }
    void TearDown() override { KSetKernelFeatures(saved); }

    // Call this before building a computer: the item classes are picked during the build, so a
    // change made afterwards does not turn an existing plain item into an SSE one. Asking for SSE
    // is not enough to get it, which is why some tests also ask KHaveSSEKernels.
    static void UseSSE(bool on)
    {
        KOS::CpuFeatures f;
        f.sse = f.sse2 = on;
        KSetKernelFeatures(f);
    }

    KOS::CpuFeatures saved;
};

// Every segment kind, jumps, deferred smooth segments and smoothed corners of
// both kinds; points on a 1/16 grid so block positions (0.3 + k)/1000 keep clear
// of every step edge.
KEnvelope RichEnvelope()
{
    // 1/16 and its multiples are exact in binary, so neighbouring points lie exactly where the
    // expected values assume. The two points at 8 * g share x = 0.5 and form a jump from 0.2 to
    // 0.95.
    const double g = 1.0 / 16;
    return Make({
        {0 * g, 0.2, 0, 0.6, 0, 0.4},
        {1 * g, 0.8, 1, -0.7, 0, 0.3, 0, 12, 1},
        {2 * g, 0.1, 2, 0.9},
        {3 * g, 0.6, 3, -0.5, 0.4, 0.5},
        {4 * g, 0.3, 4, 0.8, 0, 0.2, 0.6, 0},
        {5 * g, 0.9, 5},
        {6 * g, 0.4, 6},
        {7 * g, 0.7, 7, 0.5},
        {8 * g, 0.2, 8, 0.25},
        {8 * g, 0.95, 9, 0.1768},
        {9 * g, 0.5, 10, 0.25},
        {10 * g, 0.1, 11, -0.25},
        {11 * g, 0.9, 5},
        {12 * g, 0.3, 5},
        {13 * g, 0.6, 6},
        {14 * g, 0.0, 0, 1.0, 0, 1.0},
        {15 * g, 1.0, 3, 1.0, -1.0, 0.5, 0, 12, 1},
        {16 * g, 0.5, 1, 0.0, 0, 0.7},
    });
}

// Reading walks from item to item by their end positions, so an end smaller than the one before
// would break the walk. A NaN end fails too, because EXPECT_LE is false for NaN. The last end of
// 1.7e308 keeps the final item in charge of practically every finite position. The list must hold
// at least one item, or the last index would be -1.
void ExpectEndsNeverDecrease(const C& computer)
{
    for (int i = 1; i < computer.GetItemCount(); ++i)
        EXPECT_LE(computer.GetItem(i - 1)->end, computer.GetItem(i)->end) << "item " << i;
    EXPECT_EQ(computer.GetItem(computer.GetItemCount() - 1)->end, 1.7e308);
}

// ---------------------------------------------------------------- point counts

TEST_F(KEnvelopeComputerTest, EmptyListGivesTheMiddleOfTheRange)
{
    // The middle is (-2 + 6) / 2 = 2, and a single constant item gives it at any x.
    KEnvelope e = Make({}, -2.0, 6.0);
    C computer(e);
    ASSERT_EQ(computer.GetItemCount(), 1);
    for (double x : {-100.0, 0.0, 0.5, 1e300})
        EXPECT_EQ(computer.GetValue(x), 2.0);
    double out[5];
    // The loop above left the position at 1e300, so the block that begins at -1 is preceded by a
    // step back.
    computer.SeekBack(-1.0);
    computer.FillBlock(out, -1.0, 0.5, 5);
    for (double v : out)
        EXPECT_EQ(v, 2.0);
}

TEST_F(KEnvelopeComputerTest, OnePointGivesItsValue)
{
    // The point has type 1, a curvature of 0.9 and a smoothing amount of 0.5, but with no second
    // point there is neither a segment nor a corner, so one constant item is the whole list.
    C computer(Make({{0.3, 0.7, 1, 0.9, 0, 0.5}}));
    ASSERT_EQ(computer.GetItemCount(), 1);
    for (double x : {-1.0, 0.3, 0.5, 2.0})
        EXPECT_EQ(computer.GetValue(x), 0.7);
    float out[3];
    computer.FillBlockFloat(out, 5.0, 1.0, 3);
    EXPECT_EQ(out[2], 0.7f);
}

TEST_F(KEnvelopeComputerTest, ManyPointsPiecewiseLinear)
{
    // Zero curvature makes every type 0..4 a straight line.
    C computer(Make({{0.2, 1.0, 0}, {0.4, 3.0, 1}, {0.6, 2.0, 2}, {0.8, 2.5, 3}, {0.9, -1.0, 4}}, -1.0, 3.0));
    // Five points give four segments, plus a constant before the first point and one after the
    // last: 1 + 4 + 1 = 6. Items 1 to 4 are therefore the segments, and the same layout holds in
    // the tests below.
    ASSERT_EQ(computer.GetItemCount(), 6);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(typeid(*computer.GetItem(i)), typeid(C::ItemLinear)) << i;
    struct Case
    {
        double x, y;
    };
    // The positions rise because the loop does not seek back. At 0.3 the value is halfway from 1.0
    // to 3.0, so 2.0; at 0.85 it is halfway from 2.5 to -1.0, so 0.75. Left of 0.2 and right of
    // 0.9 the end values hold.
    for (Case cs : {Case{-5.0, 1.0}, Case{0.0, 1.0}, Case{0.2, 1.0}, Case{0.3, 2.0}, Case{0.4, 3.0}, Case{0.5, 2.5},
                    Case{0.6, 2.0}, Case{0.7, 2.25}, Case{0.8, 2.5}, Case{0.85, 0.75}, Case{0.9, -1.0},
                    Case{0.95, -1.0}, Case{1e6, -1.0}})
        EXPECT_NEAR(computer.GetValue(cs.x), cs.y, 1e-12) << cs.x;
    EXPECT_DOUBLE_EQ(computer.GetLastX(), 1e6);
}

// ---------------------------------------------------------------- segment choice

TEST_F(KEnvelopeComputerTest, SegmentClassFollowsTheType)
{
    // Each row describes one segment from (0, 0) to (1, y1) and the class expected without and
    // with SSE. The classes are kept as references because std::type_info cannot be copied; the
    // objects typeid refers to live until the program ends.
    struct Case
    {
        int type;
        double c, cx, y1;
        const std::type_info& plain;
        const std::type_info& sse;
    };
    // Rows with y1 = 0 show that equal end values make type 0 a constant, while type 10 still
    // builds its triangles. A curvature of 1e-21 counts as zero and gives a line. For type 7 the
    // curvature 0.15 gives round(64 * 0.0225) = round(1.44) = 1 step, which is just a constant.
    const Case cases[] = {
        {0, 0.5, 0, 1, typeid(C::ItemQuadratic), typeid(C::ItemQuadraticSSE)},
        {0, 0.0, 0.7, 1, typeid(C::ItemLinear), typeid(C::ItemLinear)},  // type 0 ignores cx
        {0, 0.5, 0, 0, typeid(C::ItemConstant), typeid(C::ItemConstant)},
        {1, -0.5, 0, 1, typeid(C::ItemFourthOrder), typeid(C::ItemFourthOrderSSE)},
        {2, 0.5, 0, 1, typeid(C::ItemExponencial), typeid(C::ItemExponencial)},
        {3, 0.0, 0.5, 1, typeid(C::ItemBezier), typeid(C::ItemBezierSSE)},
        {3, 0.5, 0.0, 1, typeid(C::ItemBezier), typeid(C::ItemBezierSSE)},
        {3, 0.0, 0.0, 1, typeid(C::ItemLinear), typeid(C::ItemLinear)},
        {4, 0.5, 0, 1, typeid(C::ItemDouble), typeid(C::ItemDouble)},
        {4, 1e-21, 0, 1, typeid(C::ItemLinear), typeid(C::ItemLinear)},
        {5, 0.5, 0, 1, typeid(C::ItemCubic), typeid(C::ItemCubicSSE)},
        {6, 0.5, 0, 1, typeid(C::ItemCubic), typeid(C::ItemCubicSSE)},
        {7, 0.5, 0, 1, typeid(C::ItemStairs), typeid(C::ItemStairs)},
        {7, 0.15, 0, 1, typeid(C::ItemConstant), typeid(C::ItemConstant)},  // one period
        {8, 0.0, 0, 1, typeid(C::ItemPulses), typeid(C::ItemPulses)},
        {9, 0.3, 0, 1, typeid(C::ItemSaw), typeid(C::ItemSaw)},
        {10, 0.3, 0, 0, typeid(C::ItemTriangles), typeid(C::ItemTriangles)},
        {11, 0.3, 0, 1, typeid(C::ItemSines), typeid(C::ItemSines)},
    };
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        // Without usable kernels the computer has no SSE classes to build, so the SSE column would
        // not apply.
        if (sse && !KHaveSSEKernels())
            continue;
        EXPECT_EQ(C::UsesSSEItems(), sse);
        for (const Case& cs : cases)
        {
            C computer(Make({{0.0, 0.0, cs.type, cs.c, cs.cx}, {1.0, cs.y1}}));
            // Checked with ASSERT because item 1, the segment between the two constants, is read
            // next.
            ASSERT_EQ(computer.GetItemCount(), 3);
            const C::Item& item = *computer.GetItem(1);
            EXPECT_EQ(typeid(item), sse ? cs.sse : cs.plain) << "type " << cs.type << " c " << cs.c;
            EXPECT_EQ(item.end, 1.0);
            EXPECT_EQ(computer.GetItem(0)->end, 0.0);
        }
    }
}

TEST_F(KEnvelopeComputerTest, PlainPoints)
{
    // The limit for a curvature that counts lies between 1e-21 and 1e-19 in size, whatever its
    // sign. Type 3 looks at c and cx, so either one makes it not plain, while types 0 and 11
    // ignore cx. Types 5, 12 and -1 are plain even with both set to 0.9, so a plain point is not
    // proof of a valid type.
    struct Case
    {
        int type;
        double c, cx;
        bool plain;
    };
    for (Case cs : {Case{0, 0, 0, true}, Case{0, 1e-21, 0, true}, Case{0, 1e-19, 0, false}, Case{0, 0, 0.5, true},
                    Case{3, 0, 0.5, false}, Case{3, -1e-19, 0, false}, Case{3, 0, 0, true}, Case{5, 0.9, 0.9, true},
                    Case{7, 0.5, 0, false}, Case{11, 0, 0.3, true}, Case{12, 0.9, 0.9, true}, Case{-1, 0.9, 0.9, true}})
    {
        KEnvelopePoint p(0.0, 0.0, cs.c);
        p.type = cs.type;
        p.cx = cs.cx;
        EXPECT_EQ(C::IsPointPlain(p), cs.plain) << cs.type << " " << cs.c << " " << cs.cx;
    }
}

TEST_F(KEnvelopeComputerTest, PointTypeTable)
{
    const char* names[] = {"Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
                           "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines"};
    const uint32_t flags[] = {6, 6, 6, 3, 6, 4, 4, 2, 2, 2, 2, 2};
    // The type is the index into both arrays, so a higher PointTypeCount needs a new entry in
    // each; otherwise the loop reads past their ends.
    for (int t = 0; t < C::PointTypeCount; ++t)
    {
        EXPECT_EQ(U8(C::GetPointTypeName(t)), names[t]);
        EXPECT_EQ(C::GetPointTypeFlags(t), flags[t]);
        EXPECT_FALSE(C::GetPointTypeDescription(t).IsEmpty());
    }
    EXPECT_EQ(U8(C::GetPointTypeDescription(3)), "Normal speed, curvature adjustable in both axes.");
    EXPECT_EQ(U8(C::GetPointTypeDescription(5)), U8(C::GetPointTypeDescription(6)));
    EXPECT_EQ(U8(C::GetPointTypeDescription(9)), "Saw, curvature controls number of saw teeth.");
    // The lookups accept an index outside 0..11 on either side and answer with empty text or 0,
    // unlike a build, which throws for such a type.
    EXPECT_TRUE(C::GetPointTypeName(12).IsEmpty());
    EXPECT_TRUE(C::GetPointTypeDescription(-1).IsEmpty());
    EXPECT_EQ(C::GetPointTypeFlags(12), 0u);
    EXPECT_EQ(U8(C::GetSmoothingTypeDescription(1)), "Faster, but can give unnecessary curving.");
    EXPECT_TRUE(C::GetSmoothingTypeDescription(2).IsEmpty());
}

// ---------------------------------------------------------------- jumps and seeking

TEST_F(KEnvelopeComputerTest, CoincidentPointsJump)
{
    // Two points closer than 1e-8 count as coincident, and 0.99e-8 tests just under that limit.
    // Such a gap must not become a steep segment.
    for (double dx : {0.0, 5e-9, 0.99e-8})
    {
        C computer(Make({{0.0, 0.0}, {0.5, 1.0, 4, 0.9}, {0.5 + dx, 3.0}, {1.0, 3.0}}));
        // The items are the constant before the first point, the rise to 0.5, the jump, the flat
        // part and the constant after the last point. The jump is a constant although its first
        // point asks for type 4 with curvature 0.9.
        ASSERT_EQ(computer.GetItemCount(), 5);
        EXPECT_EQ(typeid(*computer.GetItem(2)), typeid(C::ItemConstant));
        // The rise has slope 2, so 1e-9 before the jump the value is 1 - 2e-9, which the tolerance
        // of 1e-8 allows for.
        EXPECT_NEAR(computer.GetValue(0.5 - 1e-9), 1.0, 1e-8) << dx;
        EXPECT_EQ(computer.GetValue(0.5 + dx), 3.0) << dx;
        EXPECT_EQ(computer.GetValue(0.75), 3.0);
        // A block that starts exactly at a segment end takes the next segment.
        computer.SeekBack(0.0);
        double out[2];
        computer.FillBlock(out, 0.5 + dx, 0.1, 2);
        EXPECT_EQ(out[0], 3.0);
    }
}

TEST_F(KEnvelopeComputerTest, SeekBackForRandomAccess)
{
    // The second segment falls with slope (0 - 0.8) / 0.2 = -4. At 0.9 it gives 0.4, and its line
    // extended back to 0.7 gives 0.8 + 4 * 0.1 = 1.2, whereas the first segment gives 0.7 there.
    // The two answers show which item was used.
    C computer(Make({{0.0, 0.0}, {0.8, 0.8}, {1.0, 0.0}}));
    EXPECT_NEAR(computer.GetValue(0.9), 0.4, 1e-12);
    // Without a seek the later segment answers (its line extended).
    EXPECT_NEAR(computer.GetValue(0.7), 1.2, 1e-12);
    EXPECT_NEAR(computer.GetValue(0.9), 0.4, 1e-12);
    computer.SeekBack(0.7);
    EXPECT_EQ(computer.GetLastX(), 0.7);
    // Index 0 is the constant before the first point, so 1 is the first segment, the one that
    // covers 0.7.
    EXPECT_EQ(computer.GetCurrentIndex(), 1);
    EXPECT_NEAR(computer.GetValue(0.7), 0.7, 1e-12);
    // A seek forward changes nothing.
    computer.SeekBack(0.95);
    // 0.95 lies ahead of the last position 0.7, so the position stays where it was.
    EXPECT_EQ(computer.GetLastX(), 0.7);
    computer.SeekBack(-3.0);
    EXPECT_EQ(computer.GetCurrentIndex(), 0);
    EXPECT_EQ(computer.GetValue(-3.0), 0.0);
}

TEST_F(KEnvelopeComputerTest, FillOfCountZero)
{
    // A count of zero or less writes nothing, yet the position still moves to x0, as the two
    // GetLastX checks show.
    C computer(Make({{0.0, 0.0}, {1.0, 1.0}}));
    double out = 42.0;
    computer.FillBlock(&out, 0.25, 0.1, 0);
    EXPECT_EQ(out, 42.0);
    EXPECT_EQ(computer.GetLastX(), 0.25);
    float f = 42.0f;
    computer.FillBlockFloat(&f, 0.5, 0.1, -3);
    EXPECT_EQ(f, 42.0f);
    EXPECT_EQ(computer.GetLastX(), 0.5);
    // The position after the last value written.
    double block[4];
    // Values are written at 0.5, 0.625, 0.75 and 0.875; the position then stands one step further,
    // at 0.5 + 4 * 0.125 = 1.0, ready for a block that continues there.
    computer.FillBlock(block, 0.5, 0.125, 4);
    EXPECT_DOUBLE_EQ(computer.GetLastX(), 1.0);
    EXPECT_DOUBLE_EQ(block[3], 0.875);
}

TEST_F(KEnvelopeComputerTest, StairsInABlock)
{
    // c = 0.22: three steps; block positions exactly on the step edges.
    C computer(Make({{0.0, 0.0, 7, 0.22}, {3.0, 3.0}}));
    double out[8];
    // The positions run from 0 to 3.5 in steps that are exact in binary. At 1.0 and 2.0 the new
    // step already applies. The stairs themselves stop at 2; the last two values, at 3.0 and 3.5,
    // come from the constant after the last point.
    computer.FillBlock(out, 0.0, 0.5, 8);
    const double expected[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

// ---------------------------------------------------------------- smooth segments

TEST_F(KEnvelopeComputerTest, SmoothOneTakesNeighbourSlopes)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        // The SSE cubic gives its slopes as difference quotients, so they are less exact than the
        // plain cubic's.
        const double tol = sse ? 1e-4 : 1e-9;
        // The neighbours are straight lines with slopes 0.4 / 0.4 = 1 and (1.0 - 0.2) / 0.2 = 4.
        // The cubic between them starts with the first slope and ends with the second, which makes
        // both joins free of a kink.
        C computer(Make({{0.0, 0.0}, {0.4, 0.4, 5}, {0.8, 0.2}, {1.0, 1.0}}));
        const C::Item& smooth = *computer.GetItem(2);
        EXPECT_NEAR(smooth.GetValue(0.4), 0.4, 1e-12);
        EXPECT_NEAR(smooth.GetValue(0.8), 0.2, 1e-12);
        EXPECT_NEAR(smooth.GetRightDerivative(0.4), 1.0, tol);
        EXPECT_NEAR(smooth.GetLeftDerivative(0.8), 4.0, tol);

        // Consecutive Smooth 1 segments: the first sees the next one unbuilt and
        // ends flat; the second starts with that flat slope.
        C chain(Make({{0.0, 0.0, 5}, {0.5, 1.0, 5}, {1.0, 0.0}}));
        EXPECT_NEAR(chain.GetItem(1)->GetRightDerivative(0.0), 0.0, tol);
        EXPECT_NEAR(chain.GetItem(1)->GetLeftDerivative(0.5), 0.0, tol);
        EXPECT_NEAR(chain.GetItem(2)->GetRightDerivative(0.5), 0.0, tol);
        // With flat slopes at both ends the cubic is symmetric about its centre, so halfway along
        // it is halfway in height, both rising and falling.
        EXPECT_NEAR(chain.GetValue(0.25), 0.5, 1e-12);
        EXPECT_NEAR(chain.GetValue(0.75), 0.5, 1e-12);
    }
}

TEST_F(KEnvelopeComputerTest, SmoothTwoTakesPointSlopes)
{
    // The plain cubic has exact slopes, which allows the tight tolerance of 1e-9 used here.
    UseSSE(false);
    // Rising middle point: the mean of the chords; a peak also gets the mean; the
    // first and last points are flat.
    C computer(Make({{0.0, 0.0, 6}, {0.25, 0.5, 6}, {0.5, 1.0, 6}, {1.0, 0.0, 6}}));
    // The chords have slopes 2, 2 and -2. At 0.25 the mean of 2 and 2 is 2; at 0.5 the mean of 2
    // and -2 is 0. Segments on both sides of a point take the same slope from it.
    const C::Item& first = *computer.GetItem(1);
    const C::Item& second = *computer.GetItem(2);
    const C::Item& third = *computer.GetItem(3);
    EXPECT_NEAR(first.GetRightDerivative(0.0), 0.0, 1e-9);
    EXPECT_NEAR(first.GetLeftDerivative(0.25), 2.0, 1e-9);
    EXPECT_NEAR(second.GetRightDerivative(0.25), 2.0, 1e-9);
    EXPECT_NEAR(second.GetLeftDerivative(0.5), 0.0, 1e-9);  // mean of +2 and -2
    EXPECT_NEAR(third.GetLeftDerivative(1.0), 0.0, 1e-9);

    // A valley gets a flat tangent.
    C valley(Make({{0.0, 1.0, 6}, {0.5, 0.0, 6}, {1.0, 3.0, 6}}));
    // The chords here are -2 and 6, whose mean would be 2. The expected 0 shows that a valley is
    // not averaged the way a peak is.
    EXPECT_NEAR(valley.GetItem(1)->GetLeftDerivative(0.5), 0.0, 1e-9);
    EXPECT_NEAR(valley.GetItem(2)->GetRightDerivative(0.5), 0.0, 1e-9);
    // A peak between unequal neighbours: (1 - 3)/0.5 and (3 - 0)/0.5 averaged.
    C peak(Make({{0.0, 0.0, 6}, {0.5, 3.0, 6}, {1.0, 1.0, 6}}));
    EXPECT_NEAR(peak.GetItem(1)->GetLeftDerivative(0.5), 1.0, 1e-9);
}

// ---------------------------------------------------------------- corner smoothing

TEST_F(KEnvelopeComputerTest, SmoothedFirstCornerIsABezierArc)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        // Symmetric zone: h = 0.3, amount 0.5 -> the corner spans [0.05, 0.35].
        C computer(Make({{0.2, 0.0, 0, 0.0, 0, 0.5}, {0.8, 1.0}}));
        // The corner adds one item: the constant, the arc, the rest of the line and the end
        // constant. The arc begins before the first point, so the first item ends at 0.2 - 0.15 =
        // 0.05 and not at 0.2.
        ASSERT_EQ(computer.GetItemCount(), 4);
        EXPECT_DOUBLE_EQ(computer.GetItem(0)->end, 0.05);
        const C::Item& arc = *computer.GetItem(1);
        EXPECT_EQ(typeid(arc), sse ? typeid(C::ItemBezierSSE) : typeid(C::ItemBezier));
        EXPECT_DOUBLE_EQ(arc.end, 0.35);
        EXPECT_NEAR(computer.GetValue(0.05), 0.0, 1e-12);
        // The line after the corner rises by 1 over 0.6. At the arc's end 0.35 it has reached 0.15
        // / 0.6 = 0.25, the height used for the chord and for the end value below.
        const double slope = 1.0 / 0.6;
        for (double x = 0.06; x < 0.35; x += 0.01)
        {
            // A curve that bends one way lies between its tangents and its chord. The tangents are
            // y = 0 on the left and this line on the right, so the larger of the two is the lower
            // bound. The loop goes upwards in x and needs no seek.
            const double line = (x - 0.2) * slope;
            const double y = computer.GetValue(x);
            EXPECT_GE(y, std::max(0.0, line) - 1e-12) << x;        // above both tangents
            EXPECT_LE(y, (x - 0.05) * (0.25 / 0.3) + 1e-12) << x;  // below the chord
        }
        EXPECT_NEAR(computer.GetValue(0.35), 0.25, 1e-9);
        EXPECT_NEAR(computer.GetValue(0.5), 0.5, 1e-12);
        // Tangent at both ends of the arc.
        EXPECT_NEAR(arc.GetRightDerivative(0.05), 0.0, 1e-4);
        EXPECT_NEAR(arc.GetLeftDerivative(0.35), slope, 1e-4);
    }
}

TEST_F(KEnvelopeComputerTest, SmoothedLastCornerWithCubic)
{
    UseSSE(false);
    // No zone flags: left limit = midpoint 0.5, right = its mirror 1.0 (+0.5);
    // amounts 0.4 left and 0.2 right.
    C computer(Make({{0.0, 1.0}, {0.75, 0.0, 0, 0, 0, 0.4, 0.2, 0, 1}}));
    ASSERT_EQ(computer.GetItemCount(), 4);
    // Half the segment is 0.375, so the corner runs from 0.75 - 0.15 = 0.6 to 0.75 + 0.075 =
    // 0.825. The falling line has the value 1 - 0.6 / 0.75 = 0.2 at the start; the cubic takes
    // over that value and the slope -1 / 0.75, and ends flat at 0.
    const double xs = 0.75 - 0.4 * 0.375, xe = 0.75 + 0.2 * 0.375;
    EXPECT_DOUBLE_EQ(computer.GetItem(1)->end, xs);
    const C::Item& cubic = *computer.GetItem(2);
    EXPECT_EQ(typeid(cubic), typeid(C::ItemCubic));
    EXPECT_DOUBLE_EQ(cubic.end, xe);
    EXPECT_NEAR(cubic.GetValue(xs), 1.0 - xs / 0.75, 1e-12);
    EXPECT_NEAR(cubic.GetValue(xe), 0.0, 1e-12);
    EXPECT_NEAR(cubic.GetRightDerivative(xs), -1.0 / 0.75, 1e-9);
    EXPECT_NEAR(cubic.GetLeftDerivative(xe), 0.0, 1e-9);
    EXPECT_EQ(computer.GetValue(2.0), 0.0);
}

TEST_F(KEnvelopeComputerTest, SmoothingSkipsFlatAndCrowdedCorners)
{
    // A flat corner, a point within 1e-8 of its neighbour, an amount below 1e-5 and
    // an unknown smoothing type add nothing.
    C flat(Make({{0.0, 0.5}, {0.5, 0.5, 0, 0, 0, 0.8}, {1.0, 0.5}}));
    // Three points without a corner give 4 items and four points give 5, so any extra item would
    // mean that a corner was added.
    EXPECT_EQ(flat.GetItemCount(), 4);
    C crowded(Make({{0.0, 0.0}, {0.5, 1.0, 0, 0, 0, 0.8}, {0.5 + 1e-9, 0.2}, {1.0, 0.0}}));
    EXPECT_EQ(crowded.GetItemCount(), 5);
    C tiny(Make({{0.0, 0.0}, {0.5, 1.0, 0, 0, 0, 0.000009, 0.000009}, {1.0, 0.0}}));
    EXPECT_EQ(tiny.GetItemCount(), 4);
    C unknown(Make({{0.0, 0.0}, {0.5, 1.0, 0, 0, 0, 0.8, 0, 12, 7}, {1.0, 0.0}}));
    EXPECT_EQ(unknown.GetItemCount(), 4);
    EXPECT_NEAR(unknown.GetValue(0.45), 0.9, 1e-12);
    // The second amount alone counts when the sides are separate.
    C right(Make({{0.0, 0.0}, {0.5, 1.0, 0, 0, 0, 0.0, 0.5, 0}, {1.0, 0.0}}));
    // The fifth item is the corner. Its left amount is 0, so it starts at the point itself, and
    // its right side reaches half of the 0.25 to the middle of the next segment: 0.5 + 0.125 =
    // 0.625.
    EXPECT_EQ(right.GetItemCount(), 5);
    EXPECT_DOUBLE_EQ(right.GetItem(1)->end, 0.5);
    EXPECT_DOUBLE_EQ(right.GetItem(2)->end, 0.625);
}

// ---------------------------------------------------------------- failures

TEST_F(KEnvelopeComputerTest, InvalidTypeRaises)
{
    // 12 is the first number past the last type and -1 the one below the first, so both edges of
    // the accepted range are covered.
    for (int type : {12, -1, 1000})
    {
        try
        {
            C computer(Make({{0.0, 0.0}, {0.5, 1.0, type}, {1.0, 0.0}}));
            // Reached only when the build accepts the type; without it the test would pass
            // although nothing was thrown.
            FAIL() << "no exception for type " << type;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(U8(e.GetMessage()), "Invalid control point type.");
            EXPECT_EQ(e.GetCode(), 0);
            EXPECT_TRUE(e.GetContext().IsEmpty());
        }
    }
    // The last point's type and a type before a coincident point start no segment.
    EXPECT_NO_THROW(C(Make({{0.0, 0.0}, {1.0, 1.0, 99}})));
    // The segment from 0.5 to 0.5 is a jump, so the type 99 of its first point is not looked at.
    EXPECT_NO_THROW(C(Make({{0.0, 0.0}, {0.5, 1.0, 99}, {0.5, 0.0}, {1.0, 0.0}})));
}

TEST_F(KEnvelopeComputerTest, FailedRebuildLeavesASafeComputer)
{
    // Deferred places come before the bad point, so a half-built list would hold
    // empty items.
    C computer(Make({{0.0, 0.0}, {1.0, 1.0}}));
    // Moves the position off zero, so that the state has something to reset later on.
    computer.GetValue(0.5);
    // Types 5 and 6 are filled in only after the other segments, and type 13 throws before that
    // can happen. What is left must be one constant at the middle of the new range, (-1 + 3) / 2 =
    // 1, and not the earlier ramp or a partly filled list.
    EXPECT_THROW(computer.Build(Make({{0.0, 0.0, 5}, {0.3, 1.0, 6}, {0.6, 1.0, 13}, {1.0, 0.0}}, -1.0, 3.0)),
                 KException);
    ASSERT_EQ(computer.GetItemCount(), 1);
    EXPECT_EQ(computer.GetValue(0.7), 1.0);
    double out[4];
    computer.FillBlock(out, 0.0, 0.25, 4);
    EXPECT_EQ(out[3], 1.0);
    // A later build works again.
    computer.Build(Make({{0.0, 0.0}, {1.0, 1.0}}));
    // The fill above left the position at 1.0; a build begins again at the first item and at
    // position 0.
    EXPECT_EQ(computer.GetCurrentIndex(), 0);
    EXPECT_EQ(computer.GetLastX(), 0.0);
    EXPECT_NEAR(computer.GetValue(0.5), 0.5, 1e-12);
}

// ---------------------------------------------------------------- blocks

TEST_F(KEnvelopeComputerTest, BlocksEqualSingleValues)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        const KEnvelope e = RichEnvelope();
        const int N = 1000;
        // These give the positions (0.3 + i) / 1000 that the points of RichEnvelope are laid out
        // for. Each way of reading below gets a computer of its own, because a used one stands at
        // the end of the curve.
        const double x0 = 0.0003, step = 0.001;
        std::vector<double> single(N), ones(N), block(N), chunks(N);
        std::vector<float> blockFloat(N), onesFloat(N);
        {
            C computer(e);
            for (int i = 0; i < N; ++i)
                single[i] = computer.GetValue(x0 + i * step);
        }
        {
            C computer(e);
            for (int i = 0; i < N; ++i)
            {
                computer.FillBlock(&ones[i], x0 + i * step, step, 1);
                computer.FillBlockFloat(&onesFloat[i], x0 + i * step, step, 1);
            }
        }
        {
            C computer(e);
            computer.FillBlock(block.data(), x0, step, N);
        }
        {
            C computer(e);
            computer.FillBlockFloat(blockFloat.data(), x0, step, N);
        }
        {
            C computer(e);
            // The chunk sizes run 1, 4, 13, 40, 60, 59 and so on, always from 1 to 61, so the
            // borders between items fall at many different places within a chunk. Each chunk must
            // carry on from the item where the previous one stopped.
            int i = 0, size = 1;
            while (i < N)
            {
                // Cuts the last chunk so that it does not write past the N values.
                const int n = std::min(size, N - i);
                computer.FillBlock(&chunks[i], x0 + i * step, step, n);
                i += n;
                size = size * 3 % 61 + 1;
            }
        }
        for (int i = 0; i < N; ++i)
        {
            // Checked first because the single values are the reference for the comparisons below.
            ASSERT_TRUE(std::isfinite(single[i])) << i;
            EXPECT_NEAR(ones[i], single[i], 1e-9) << "sse " << sse << " i " << i;
            EXPECT_NEAR(block[i], single[i], 1e-9) << "sse " << sse << " i " << i;
            EXPECT_NEAR(chunks[i], single[i], 1e-9) << "sse " << sse << " i " << i;
            EXPECT_NEAR(blockFloat[i], single[i], 1e-6) << "sse " << sse << " i " << i;
            EXPECT_NEAR(onesFloat[i], single[i], 1e-6) << "sse " << sse << " i " << i;
        }
    }
}

TEST_F(KEnvelopeComputerTest, PlainAndSSEBuildsAgree)
{
    // Asked while the detected features are still set; without kernels both runs would build the
    // same plain items and compare nothing.
    if (!KHaveSSEKernels())
        GTEST_SKIP();
    const KEnvelope e = RichEnvelope();
    std::vector<double> plain(4096), sse(4096);
    UseSSE(false);
    C(e).FillBlock(plain.data(), 0.0001, 1.0 / 4096, 4096);
    UseSSE(true);
    C(e).FillBlock(sse.data(), 0.0001, 1.0 / 4096, 4096);
    for (int i = 0; i < 4096; ++i)
        EXPECT_NEAR(plain[i], sse[i], 1e-6) << i;
}

TEST_F(KEnvelopeComputerTest, RichEnvelopeIsWellFormed)
{
    C computer(RichEnvelope());
    ExpectEndsNeverDecrease(computer);
    // The curve passes through its unsmoothed points.
    computer.SeekBack(-1.0);
    EXPECT_NEAR(computer.GetValue(2.0 / 16), 0.1, 1e-9);
    EXPECT_NEAR(computer.GetValue(6.0 / 16), 0.4, 1e-9);
    EXPECT_NEAR(computer.GetValue(13.0 / 16), 0.6, 1e-9);
    EXPECT_EQ(computer.GetValue(1.5), 0.5);
}

TEST_F(KEnvelopeComputerTest, NothingAllocatesAfterBuilding)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        C computer(RichEnvelope());
        std::vector<double> d(8192);
        std::vector<float> f(8192);
        // The vectors, the computer and the points are made before the scope opens, so their
        // allocations are not counted. What is counted is seeking, filling in both precisions and
        // reading single values.
        KTestAllocations::Scope scope;
        for (int pass = 0; pass < 3; ++pass)
        {
            computer.SeekBack(0.0);
            computer.FillBlockFloat(f.data(), 0.0, 1.0 / 8192, 8192);
            computer.SeekBack(0.0);
            computer.FillBlock(d.data(), 0.0, 1.0 / 8192, 8192);
            computer.SeekBack(0.0);
            for (int i = 0; i < 1000; ++i)
                d[i] = computer.GetValue(i / 1000.0);
            // A negative step takes the value-by-value path instead of whole runs. The results are
            // not looked at; only its allocations matter.
            computer.FillBlock(d.data(), 0.5, -0.001, 100);
        }
        EXPECT_EQ(scope.Made(), 0);
    }
}

// ---------------------------------------------------------------- outside data

TEST_F(KEnvelopeComputerTest, NonFiniteAndUnsortedPoints)
{
    KEnvelope e = Make({{0.8, 1.0}, {NaN, 0.3}, {0.5, NaN}, {Inf, 0.0}, {0.2, 0.0}});
    // The list holds pointers, and a null entry must be skipped as well. Only (0.8, 1) and (0.2,
    // 0) are usable, and once sorted they form one rise with the value 0.5 at 0.5 and 1.0 from 0.8
    // on.
    e.points.Add(nullptr);
    C computer(e);
    ExpectEndsNeverDecrease(computer);
    EXPECT_NEAR(computer.GetValue(0.5), 0.5, 1e-12);
    EXPECT_EQ(computer.GetValue(0.9), 1.0);

    // Curvatures beyond -1..1 or not finite: clamped or straight.
    C stairs(Make({{0.0, 0.0, 7, 1e300}, {1.0, 1.0}}));
    ASSERT_EQ(typeid(*stairs.GetItem(1)), typeid(C::ItemStairs));
    // The curvature 1e300 is clamped to 1, and 64 * 1 * 1 gives 64 steps. The cast relies on the
    // ASSERT on the class just above, which ends the test for any other item.
    EXPECT_EQ(static_cast<const C::ItemStairs*>(stairs.GetItem(1))->periods, 64);
    C straight(Make({{0.0, 0.0, 2, NaN, NaN, NaN, NaN}, {1.0, 1.0}}));
    EXPECT_EQ(typeid(*straight.GetItem(1)), typeid(C::ItemLinear));
    C exponential(Make({{0.0, 0.0, 2, -Inf}, {1.0, 1.0}}));
    EXPECT_EQ(typeid(*exponential.GetItem(1)), typeid(C::ItemExponencial));
    for (double x = 0.0; x <= 1.0; x += 0.01)
        EXPECT_TRUE(std::isfinite(exponential.GetValue(x))) << x;

    // An empty list with an unusable range.
    KEnvelope empty = Make({}, NaN, 1.0);
    empty.xMin = NaN;
    C none(empty);
    EXPECT_EQ(none.GetValue(0.5), 0.0);
    // The width 3.2e308 is beyond the largest double, about 1.8e308, so a middle worked out from
    // yMax - yMin would be infinite. The sum of the bounds is only 0.2e308, and half of that is
    // 0.1e308.
    C wide(Make({}, -1.5e308, 1.7e308));
    EXPECT_DOUBLE_EQ(wide.GetValue(0.5), 0.1e308);
}

TEST_F(KEnvelopeComputerTest, SmoothingAmountsOutsideTheRange)
{
    // The amounts lie below 0 or above 1, and two of the points are only 0.05 apart, so the
    // corners compete for the same room. The ends must still be in order, and blocks must agree
    // with single values.
    KEnvelope e = Make({{0.0, 0.0, 0, 0.5, 0, 5.0, 5.0, 0},
                        {0.1, 1.0, 1, 0.5, 0, -3.0, 9.0, 0},
                        {0.15, 0.0, 0, 0.0, 0, 2.0, 2.0, 0},
                        {0.7, 0.6, 3, 0.9, 0.9, 1.5, 0.0, 0, 1},
                        {1.0, 0.2, 0, 0.0, 0, 7.0, -7.0, 0}});
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        C computer(e);
        ExpectEndsNeverDecrease(computer);
        std::vector<double> block(2048);
        // Covers -0.2 to 1.2, so the corners that reach beyond the first and last points are read
        // too.
        computer.FillBlock(block.data(), -0.2, 1.4 / 2048, 2048);
        computer.SeekBack(-1.0);
        for (int i = 0; i < 2048; ++i)
        {
            ASSERT_TRUE(std::isfinite(block[i])) << i;
            EXPECT_NEAR(block[i], computer.GetValue(-0.2 + i * 1.4 / 2048), 1e-9) << i;
        }
    }
}

TEST_F(KEnvelopeComputerTest, NonFinitePositionsAndSteps)
{
    C computer(Make({{0.2, 0.0, 1, 0.5}, {0.8, 1.0}}));
    EXPECT_EQ(computer.GetValue(Inf), 1.0);
    EXPECT_EQ(computer.GetValue(1e308), 1.0);
    EXPECT_EQ(computer.GetCurrentIndex(), 2);
    // NaN cannot be placed on the x axis, so the read uses the position of the call before it,
    // here 1e308, with the value 1.0.
    EXPECT_EQ(computer.GetValue(NaN), 1.0);  // the last position
    computer.SeekBack(-Inf);
    EXPECT_EQ(computer.GetValue(-Inf), 0.0);
    EXPECT_TRUE(std::isfinite(computer.GetValue(NaN)));

    double out[8];
    for (double x0 : {NaN, Inf, -Inf, 0.5})
        for (double step : {NaN, Inf, 0.0, -0.1, 1e-300, 0.1})
        {
            // Each pair starts from the first item, whatever position the pair before it left
            // behind.
            computer.SeekBack(-Inf);
            computer.FillBlock(out, x0, step, 8);
            for (double v : out)
                EXPECT_TRUE(std::isfinite(v)) << x0 << " " << step;
            float f[8];
            computer.FillBlockFloat(f, x0, step, 8);
            for (float v : f)
                EXPECT_TRUE(std::isfinite(v)) << x0 << " " << step;
        }
    // A falling step is served value by value.
    computer.SeekBack(-Inf);
    computer.FillBlock(out, 0.9, -0.1, 8);
    for (int i = 0; i < 8; ++i)
    {
        // The reference reads also go downwards, so each one needs its own step back; otherwise a
        // later item would answer with its curve extended.
        computer.SeekBack(-Inf);
        EXPECT_NEAR(out[i], computer.GetValue(0.9 - 0.1 * i), 1e-12) << i;
    }
    // A zero step repeats the value at x0.
    computer.SeekBack(-Inf);
    computer.FillBlock(out, 0.5, 0.0, 8);
    EXPECT_EQ(out[7], out[0]);
}

TEST_F(KEnvelopeComputerTest, ExtremeCurvatureStaysFinite)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        // Each kernel setting gets the types times two values each of c, cx and the smoothing
        // type, which for 12 types is 96 envelopes.
        for (int type = 0; type < C::PointTypeCount; ++type)
            for (double c : {-1.0, 1.0})
                for (double cx : {-1.0, 1.0})
                    for (int smoothing : {0, 1})
                    {
                        // The gap of 2e-8 is just above the 1e-8 limit for coincident points, so
                        // it becomes a real segment: a fall from 1 to -1 with a slope of about
                        // -1e8. Divisions by its length are where a non-finite value would be most
                        // likely.
                        C computer(Make({{0.0, 0.0, type, c, cx, 1.0, 1.0, 12, smoothing},
                                         {0.3, 1.0, type, c, cx, 1.0, 1.0, 12, smoothing},
                                         {0.3 + 2e-8, -1.0, type, -c, -cx, 1.0, 1.0, 0, smoothing},
                                         {1.0, 0.5, type, c, cx, 1.0, 1.0, 12, smoothing}},
                                        -1.0, 1.0));
                        ExpectEndsNeverDecrease(computer);
                        std::vector<float> out(3000);
                        // 3000 values at 1/1500 cover -0.5 to 1.5, both constant ends included.
                        computer.FillBlockFloat(out.data(), -0.5, 1.0 / 1500, 3000);
                        for (float v : out)
                            ASSERT_TRUE(std::isfinite(v)) << type << " " << c << " " << cx;
                    }
    }
}

// ---------------------------------------------------------------- one value

TEST_F(KEnvelopeComputerTest, ValueAtEqualsTheCurveAtAnyPositionInAnyOrder)
{
    for (bool sse : {false, true})
    {
        UseSSE(sse);
        const KEnvelope e = RichEnvelope();
        // One computer reads the positions in rising order and supplies the expected values.
        // KEnvelopeValueAt is then called from the highest position down, and the comparison is
        // exact, so it must arrive at the very same number without any remembered position.
        C walk(e);
        std::vector<double> xs, expected;
        for (int k = -20; k <= 1020; ++k)
        {
            const double x = (k + 0.3) / 1000.0;
            xs.push_back(x);
            expected.push_back(walk.GetValue(x));
        }
        // Backwards: each call stands on its own, whatever came before.
        for (size_t i = xs.size(); i-- > 0;)
            ASSERT_EQ(KEnvelopeValueAt(e, xs[i]), expected[i]) << xs[i] << (sse ? " sse" : "");
    }
}

TEST_F(KEnvelopeComputerTest, ValueAtEdgeCases)
{
    // No points: the middle of the y range; one point: its value everywhere.
    EXPECT_EQ(KEnvelopeValueAt(Make({}, -2.0, 6.0), 0.4), 2.0);
    EXPECT_EQ(KEnvelopeValueAt(Make({{0.3, 0.7}}), -5.0), 0.7);
    // Left of the range start and beyond the range end the end values hold.
    KEnvelope ramp = Make({{0.25, 0.2, 1}, {0.75, 0.8, 1}});
    // Moves the range start into the ramp. It must not cut the curve: at 0.0 the first point's 0.2
    // still holds. It also gives the NaN case a value of its own, 0.5 from halfway up the ramp,
    // which differs from both end values.
    ramp.xMin = 0.5;
    EXPECT_EQ(KEnvelopeValueAt(ramp, 0.0), 0.2);
    EXPECT_DOUBLE_EQ(KEnvelopeValueAt(ramp, 0.5), 0.5);
    EXPECT_EQ(KEnvelopeValueAt(ramp, 2.0), 0.8);
    // A NaN position reads at the range start.
    EXPECT_DOUBLE_EQ(KEnvelopeValueAt(ramp, NaN), 0.5);
    // A segment type that does not exist is the computer's error.
    try
    {
        KEnvelopeValueAt(Make({{0.0, 0.0, 12}, {1.0, 1.0}}), 0.5);
        FAIL() << "no exception";
    }
    catch (const KException& error)
    {
        EXPECT_EQ(U8(error.GetMessage()), "Invalid control point type.");
    }
}

// ---------------------------------------------------------------- fitting values

TEST_F(KEnvelopeComputerTest, FitValuesToRange)
{
    // The values 2..6 are mapped onto 0..1, so 4 becomes (4 - 2) / 4 = 0.5.
    KEnvelope e = Make({{0.0, 2.0}, {0.5, 6.0}, {1.0, 4.0}});
    KEnvelopeFitValuesToRange(e);
    EXPECT_DOUBLE_EQ(e.Point(0).y, 0.0);
    EXPECT_DOUBLE_EQ(e.Point(1).y, 1.0);
    EXPECT_DOUBLE_EQ(e.Point(2).y, 0.5);

    // A lower bound that is not 0: onto [yMin, yMax], the first point included.
    KEnvelope shifted = Make({{0.0, 3.0}, {0.5, 1.0}, {1.0, 2.0}}, 10.0, 14.0);
    KEnvelopeFitValuesToRange(shifted);
    EXPECT_DOUBLE_EQ(shifted.Point(0).y, 14.0);
    EXPECT_DOUBLE_EQ(shifted.Point(1).y, 10.0);
    EXPECT_DOUBLE_EQ(shifted.Point(2).y, 12.0);

    // With a single point there is no spread to scale, so its value stays, even though 5 lies
    // outside the range 0..1.
    KEnvelope one = Make({{0.0, 5.0}});
    KEnvelopeFitValuesToRange(one);
    EXPECT_EQ(one.Point(0).y, 5.0);
    // 5.0 + 1e-21 rounds to 5.0 in a double, so the spread is exactly 0 and scaling by it would
    // divide by zero. The values stay as they are.
    KEnvelope equal = Make({{0.0, 5.0}, {1.0, 5.0 + 1e-21}});
    KEnvelopeFitValuesToRange(equal);
    EXPECT_EQ(equal.Point(0).y, 5.0);
}

}  // namespace
