/*
 * Checks the single curve pieces that an envelope is made of, each built directly from its end
 * points and shape values, without a computer around it. The first tests compare values and slopes
 * with worked-out numbers or with the curve's formula written out again. The later ones treat the
 * classes alike through the Item base: AllItems makes one of each, and block fills and clones must
 * agree with GetValue, while separate pairs compare the plain and SSE forms. The items are only
 * read after they are made, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "dsp/KEnvelopeItems.h"
#include "dsp/KSSEKernels.h"

namespace
{

using C = KEnvelopeComputer;
using ItemPtr = std::unique_ptr<C::Item>;

struct Sample
{
    double x;
    double y;
};

// A tolerance of 0 asks for exact equality, which the constant and stepped shapes can meet. The
// text in what tells which of several items in a test has failed.
void ExpectValues(const C::Item& item, const std::vector<Sample>& samples, double tolerance, const char* what)
{
    for (const Sample& s : samples)
        EXPECT_NEAR(item.GetValue(s.x), s.y, tolerance) << what << " at x = " << s.x;
}

// ---------------------------------------------------------------- values at points and between

TEST(KEnvelopeItems, ConstantAndLinear)
{
    // The first argument is the end position and the second the value. An item does not know where
    // it starts, so it answers at -1e9 as well.
    C::ItemConstant constant(2.0, -3.5);
    EXPECT_EQ(constant.end, 2.0);
    ExpectValues(constant, {{-1e9, -3.5}, {0.0, -3.5}, {2.0, -3.5}}, 0.0, "constant");
    EXPECT_EQ(constant.GetLeftDerivative(1.0), 0.0);
    EXPECT_EQ(constant.GetRightDerivative(1.0), 0.0);

    // The line through (1, 2) and (3, 6) has slope 4 / 2 = 2 and meets x = 0 at 2 - 2 * 1 = 0.
    C::ItemLinear linear(1.0, 2.0, 3.0, 6.0);
    EXPECT_EQ(linear.end, 3.0);
    EXPECT_DOUBLE_EQ(linear.slope, 2.0);
    EXPECT_DOUBLE_EQ(linear.intercept, 0.0);
    ExpectValues(linear, {{1.0, 2.0}, {1.5, 3.0}, {2.0, 4.0}, {3.0, 6.0}}, 1e-12, "linear");
    EXPECT_DOUBLE_EQ(linear.GetLeftDerivative(2.0), 2.0);
    EXPECT_DOUBLE_EQ(linear.GetRightDerivative(2.0), 2.0);
}

TEST(KEnvelopeItems, ExponencialBendsWithCurvature)
{
    // c = 0 is the straight line.
    C::ItemExponencial line(0.0, 1.0, 2.0, 3.0, 0.0);
    ExpectValues(line, {{0.0, 1.0}, {0.5, 1.5}, {1.0, 2.0}, {2.0, 3.0}}, 1e-12, "c = 0");

    struct Case
    {
        double c;
        double u;
    };
    for (Case cs : {Case{1.0 / 3.0, 0.5}, Case{-1.0 / 3.0, 0.5}, Case{1.0, 0.25}, Case{-1.0, 0.9}})
    {
        C::ItemExponencial item(0.0, 0.0, 1.0, 1.0, cs.c);
        // The curvature acts through the exponent k = exp(3c), so c = 0 gives k = 1 and the
        // straight line. For c = 1/3 and u = 0.5, k is about 2.718, u^k about 0.152, and the
        // result about 0.059, well below the line. A negative c gives k below 1 and a curve above
        // the line.
        const double k = std::exp(3.0 * cs.c);
        const double expected = 1.0 - std::pow(1.0 - std::pow(cs.u, k), 1.0 / k);
        EXPECT_NEAR(item.GetValue(cs.u), expected, 1e-12) << "c = " << cs.c;
        EXPECT_NEAR(item.GetValue(0.0), 0.0, 1e-12);
        EXPECT_NEAR(item.GetValue(1.0), 1.0, 1e-12);
        // Positive curvature stays below the line (bends towards the end).
        if (cs.c > 0)
            EXPECT_LT(item.GetValue(cs.u), cs.u);
        else
            EXPECT_GT(item.GetValue(cs.u), cs.u);
    }
    // The slopes look 1e-10 to the left of the start: they must stay finite.
    C::ItemExponencial steep(0.25, 0.0, 0.5, 1.0, 0.7);
    EXPECT_TRUE(std::isfinite(steep.GetLeftDerivative(0.25)));
    // At x = 0 the relative position is (0 - 0.25) / 0.25 = -1, and std::pow of a negative number
    // with a fractional exponent is NaN. The item has to hold its start value here instead.
    EXPECT_TRUE(std::isfinite(steep.GetValue(0.0)));
    EXPECT_EQ(steep.GetValue(0.0), 0.0);
}

TEST(KEnvelopeItems, StairsSteps)
{
    // c = 0.22 gives round(64·0.0484) = 3 steps.
    C::ItemStairs item(0.0, 0.0, 3.0, 3.0, 0.22);
    EXPECT_EQ(item.periods, 3);
    // Each step is 1 wide and 1 high. The last one stays at 2 up to the end, so the end value 3 is
    // not reached inside the item.
    ExpectValues(item, {{0.0, 0.0}, {0.999, 0.0}, {1.0, 1.0}, {1.5, 1.0}, {2.0, 2.0}, {2.999, 2.0}}, 0.0, "stairs");
    EXPECT_EQ(item.GetLeftDerivative(1.5), 0.0);
    EXPECT_EQ(item.GetRightDerivative(1.5), 0.0);

    // A block whose positions land exactly on the step edges starts each new
    // step there, as the single evaluation does.
    double out[6];
    // The steps of 0.5 add up without rounding, so the third position is exactly 1.0 and the fifth
    // exactly 2.0.
    item.FillDouble(out, 0.0, 0.5, 6);
    const double expected[6] = {0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(KEnvelopeItems, PulsesAlternate)
{
    // c = 0.2: n = round(2.56) = 3, half period 1/6.
    C::ItemPulses up(0.0, 0.0, 1.0, 1.0, 0.2);
    C::ItemPulses down(0.0, 0.0, 1.0, 1.0, -0.2);
    EXPECT_EQ(up.periods, 3);
    // Reads the middle of each of the six half periods, away from the edges. A positive curvature
    // starts at the end value, a negative one at the start value, and the levels then alternate.
    for (int k = 0; k < 6; ++k)
    {
        const double x = (k + 0.5) / 6.0;
        EXPECT_EQ(up.GetValue(x), k % 2 == 0 ? 1.0 : 0.0) << k;
        EXPECT_EQ(down.GetValue(x), k % 2 == 0 ? 0.0 : 1.0) << k;
    }
    // Zero curvature counts as "not positive": the levels start at y0.
    C::ItemPulses flat(0.0, 2.0, 1.0, 5.0, 0.0);
    // One period gives two halves of 0.5 each: 0.25 lies in the first, at y0, and 0.75 in the
    // second, at y1.
    EXPECT_EQ(flat.GetValue(0.25), 2.0);
    EXPECT_EQ(flat.GetValue(0.75), 5.0);
}

TEST(KEnvelopeItems, SawTeeth)
{
    // c = 0.18: n = round(2.07) = 2.
    C::ItemSaw up(0.0, 0.0, 1.0, 1.0, 0.18);
    EXPECT_EQ(up.periods, 2);
    // Each of the two teeth is 0.5 wide and climbs the full height, so 0.25 is halfway up the
    // first. At exactly 0.5 the second tooth has begun, and the value is back at 0.
    ExpectValues(up, {{0.0, 0.0}, {0.25, 0.5}, {0.49, 0.98}, {0.5, 0.0}, {0.75, 0.5}, {0.99, 0.98}}, 1e-12,
                 "rising saw");
    C::ItemSaw down(0.0, 0.0, 1.0, 1.0, -0.18);
    ExpectValues(down, {{0.0, 1.0}, {0.25, 0.5}, {0.49, 0.02}, {0.5, 1.0}, {0.75, 0.5}}, 1e-12, "falling saw");
    // Slopes are difference quotients: the teeth rise with 2·(ye - ys)/L.
    EXPECT_NEAR(up.GetRightDerivative(0.1), 2.0, 1e-4);
}

TEST(KEnvelopeItems, TrianglesAndSines)
{
    // n = 1: one straight rise.
    C::ItemTriangles single(0.0, 1.0, 2.0, 3.0, 0.0);
    ExpectValues(single, {{0.0, 1.0}, {0.5, 1.5}, {1.0, 2.0}, {1.5, 2.5}}, 1e-12, "one triangle");

    // n = 2: three half periods, up, down, up, ending at ye.
    C::ItemTriangles two(0.0, 0.0, 1.0, 1.0, 0.18);
    // The half periods are 1/3 wide, so the slope is 3 in size. The last sample lies 1e-12 before
    // the end, still on the final rise and only about 3e-12 below the top, well within the
    // tolerance.
    ExpectValues(two, {{0.0, 0.0}, {1.0 / 6, 0.5}, {1.0 / 3, 1.0}, {0.5, 0.5}, {2.0 / 3, 0.0}, {1.0 - 1e-12, 1.0}},
                 1e-9, "two triangles");
    C::ItemTriangles reversed(0.0, 0.0, 1.0, 1.0, -0.18);
    ExpectValues(reversed, {{0.0, 1.0}, {1.0 / 3, 0.0}, {2.0 / 3, 1.0}}, 1e-9, "reversed triangles");

    // n = 1: half a wave from ys to ye.
    C::ItemSines half(0.0, 0.0, 1.0, 2.0, 0.0);
    ExpectValues(half, {{0.0, 0.0}, {0.25, 1.0 - std::sin(std::numbers::pi / 4)}, {0.5, 1.0}, {1.0, 2.0}}, 1e-12,
                 "half wave");
    // n = 2: one and a half waves: top at 1/3, bottom at 2/3, top at 1.
    C::ItemSines waves(0.0, 0.0, 1.0, 1.0, 0.18);
    ExpectValues(waves, {{0.0, 0.0}, {1.0 / 3, 1.0}, {2.0 / 3, 0.0}, {1.0, 1.0}}, 1e-12, "1.5 waves");
    C::ItemSines falling(0.0, 0.0, 1.0, 1.0, -0.18);
    ExpectValues(falling, {{0.0, 1.0}, {1.0 / 3, 0.0}, {1.0, 0.0}}, 1e-12, "reversed waves");
}

TEST(KEnvelopeItems, QuadraticSlopes)
{
    // The expected slopes are 1 - c at the start and 1 + c at the end, times the chord's slope.
    // For c = 0.5 and a chord slope of 2 they are 1 and 3.
    struct Case
    {
        double c;
        double startSlope;  // relative to the chord's slope
        double endSlope;
    };
    for (Case cs : {Case{0.0, 1.0, 1.0}, Case{1.0, 0.0, 2.0}, Case{-1.0, 2.0, 0.0}, Case{0.5, 0.5, 1.5}})
    {
        // Chord slope 2 over [1, 3].
        C::ItemQuadratic item(1.0, 1.0, 3.0, 5.0, cs.c);
        EXPECT_NEAR(item.GetValue(1.0), 1.0, 1e-12) << cs.c;
        EXPECT_NEAR(item.GetValue(3.0), 5.0, 1e-12) << cs.c;
        EXPECT_NEAR(item.GetRightDerivative(1.0), 2.0 * cs.startSlope, 1e-12) << cs.c;
        EXPECT_NEAR(item.GetLeftDerivative(3.0), 2.0 * cs.endSlope, 1e-12) << cs.c;
        const double u = 0.3;
        // Writes the parabola out again. With length 2 and height 4, the start slope s0 leaves 4 -
        // 2 * s0 to the square term, hence the division by 4. For c = 0.5, s0 is 1 and a is 0.5,
        // and the end slope is 1 + 2 * 0.5 * 2 = 3, as in the table.
        const double s0 = 2.0 * (1.0 - cs.c);
        const double a = (4.0 - s0 * 2.0) / 4.0;
        EXPECT_NEAR(item.GetValue(1.0 + 2 * u), 1.0 + s0 * 2 * u + a * 4 * u * u, 1e-12) << cs.c;
    }
}

double Quartic(double c, double u)
{
    if (c > 0)
        return c * u * u * u * u + (1 - c) * u;
    return c * u * u * u * u - 4 * c * u * u * u + 6 * c * u * u + (1 - 3 * c) * u;
}

TEST(KEnvelopeItems, FourthOrderAndDouble)
{
    for (double c : {-1.0, -0.5, 0.0, 0.3, 1.0})
    {
        C::ItemFourthOrder item(2.0, -1.0, 4.0, 3.0, c);
        EXPECT_NEAR(item.GetValue(2.0), -1.0, 1e-12) << c;
        EXPECT_NEAR(item.GetValue(4.0), 3.0, 1e-12) << c;
        for (double u : {0.1, 0.5, 0.8})
        {
            EXPECT_NEAR(item.GetValue(2.0 + 2 * u), -1.0 + 4.0 * Quartic(c, u), 1e-12) << c << " " << u;
            // A central difference over 2e-6 checks the slope formula without writing it out here,
            // so the slope must belong to the curve that GetValue draws.
            const double numeric = (item.GetValue(2.0 + 2 * u + 1e-6) - item.GetValue(2.0 + 2 * u - 1e-6)) / 2e-6;
            EXPECT_NEAR(item.GetLeftDerivative(2.0 + 2 * u), numeric, 1e-6);
        }
    }
    // The negative form mirrors the positive one about the centre.
    EXPECT_NEAR(Quartic(-0.5, 0.5), 1.0 - Quartic(0.5, 0.5), 1e-15);

    C::ItemDouble twice(0.0, 0.0, 2.0, 4.0, 0.8);
    // The item is two quartics joined at the middle, each 1 wide and 2 high, the second with the
    // opposite curvature. At 0.5 the first gives 2 * (0.05 + 0.1) = 0.3, and at 1.5 the second
    // gives 2 + 2 * 0.85 = 3.7.
    EXPECT_DOUBLE_EQ(twice.middle, 1.0);
    ExpectValues(twice, {{0.0, 0.0}, {1.0, 2.0}, {2.0, 4.0}}, 1e-12, "double ends and middle");
    ExpectValues(twice, {{0.5, 2.0 * Quartic(0.8, 0.5)}, {1.5, 2.0 + 2.0 * Quartic(-0.8, 0.5)}}, 1e-12,
                 "double halves");
    // A value at exactly the middle: the second quartic in a single value, the
    // first in a fill; both are the midpoint.
    double out[3];
    twice.FillDouble(out, 0.0, 1.0, 3);
    EXPECT_NEAR(out[1], 2.0, 1e-12);
}

TEST(KEnvelopeItems, BezierCurves)
{
    // cx = 0: the parameter is linear in x and the curve a parabola in x.
    double px, py;
    // With cx = 0 the control point lies at the middle x, 2. The curvature 0.6 moves its y from
    // the middle 1 by 0.6 of half the height, giving 1.6.
    C::ItemBezier::SegmentControlPoint(1.0, 0.0, 3.0, 2.0, 0.0, 0.6, px, py);
    EXPECT_DOUBLE_EQ(px, 2.0);
    EXPECT_DOUBLE_EQ(py, 1.6);
    C::ItemBezier parabola(1.0, 0.0, px, py, 3.0, 2.0);
    EXPECT_TRUE(parabola.linear);
    for (double t : {0.0, 0.25, 0.5, 1.0})
    {
        // The Bezier formula with start value 0, control value py and end value 2. As x is 1 + 2t
        // here, t follows from x by a division, and no square root is needed.
        const double y = (1 - t) * (1 - t) * 0.0 + 2 * t * (1 - t) * py + t * t * 2.0;
        EXPECT_NEAR(parabola.GetValue(1.0 + 2.0 * t), y, 1e-12) << t;
    }

    // A control point off the middle: points of the parametric curve lie on the item.
    struct Case
    {
        double cx, c;
    };
    for (Case cs : {Case{0.5, 0.5}, Case{-0.7, 0.9}, Case{1.0, -1.0}, Case{-1.0, 1.0}})
    {
        C::ItemBezier::SegmentControlPoint(0.0, 1.0, 2.0, 3.0, cs.cx, cs.c, px, py);
        C::ItemBezier item(0.0, 1.0, px, py, 2.0, 3.0);
        EXPECT_FALSE(item.linear);
        for (double t : {0.0, 0.1, 0.5, 0.9, 1.0})
        {
            // GetValue is given x and has to find t from it through a square root. The test goes
            // the other way, from t to a point of the curve, so the expected value does not depend
            // on that root. The start x is 0, so its term is left out.
            const double x = 2 * t * (1 - t) * px + t * t * 2.0;
            const double y = (1 - t) * (1 - t) * 1.0 + 2 * t * (1 - t) * py + t * t * 3.0;
            EXPECT_NEAR(item.GetValue(x), y, 1e-7) << cs.cx << " t = " << t;
        }
        // Outside its range the clamped square root keeps values finite.
        EXPECT_TRUE(std::isfinite(item.GetValue(-5.0)));
        EXPECT_TRUE(std::isfinite(item.GetValue(7.0)));
        EXPECT_TRUE(std::isfinite(item.GetLeftDerivative(0.0)));
    }
}

TEST(KEnvelopeItems, CubicHermite)
{
    // The start point with its slope, then the end point with its slope, in the order the
    // constructors take them. The cases cover flat ends, a steep fall with opposed slopes, and
    // equal end values away from x = 0.
    struct Case
    {
        double sx, sy, s0, ex, ey, s1;
    };
    for (Case cs : {Case{0, 0, 0, 1, 1, 0}, Case{0.2, 1, -3, 0.6, -1, 5}, Case{10, 2, 1, 10.5, 2, -1}})
    {
        C::ItemCubic plain(cs.sx, cs.sy, cs.s0, cs.ex, cs.ey, cs.s1);
        C::ItemCubicSSE sse(cs.sx, cs.sy, cs.s0, cs.ex, cs.ey, cs.s1);
        EXPECT_EQ(plain.end, cs.ex);
        // The casts give the list one element type, so both forms go through the same checks by
        // way of the base class.
        for (const C::Item* item : {static_cast<const C::Item*>(&plain), static_cast<const C::Item*>(&sse)})
        {
            EXPECT_NEAR(item->GetValue(cs.sx), cs.sy, 1e-12);
            EXPECT_NEAR(item->GetValue(cs.ex), cs.ey, 1e-11);
        }
        // Exact slopes for the plain cubic, difference quotients for the SSE one.
        EXPECT_NEAR(plain.GetRightDerivative(cs.sx), cs.s0, 1e-12);
        EXPECT_NEAR(plain.GetLeftDerivative(cs.ex), cs.s1, 1e-10);
        EXPECT_NEAR(sse.GetRightDerivative(cs.sx), cs.s0, 1e-4);
        EXPECT_NEAR(sse.GetLeftDerivative(cs.ex), cs.s1, 1e-4);
    }
}

TEST(KEnvelopeItems, ShortSegmentsKeepTheirPrecision)
{
    // A 1e-7 wide transition far from x = 0 (a corner smoothed by a small amount).
    const double sx = 0.5, ex = 0.5 + 1e-7;
    // Flat at both ends, so the middle of the width is at half the height. A polynomial in plain x
    // would need a cubic coefficient of about 2 * 1e-7 / 1e-21 = 2e14 in size, and its large terms
    // would cancel with errors far beyond the 1e-15 allowed here.
    C::ItemCubic cubic(sx, 0.0, 0.0, ex, 1e-7, 0.0);
    C::ItemCubicSSE cubicSSE(sx, 0.0, 0.0, ex, 1e-7, 0.0);
    EXPECT_NEAR(cubic.GetValue(sx + 0.5e-7), 0.5e-7, 1e-15);
    EXPECT_NEAR(cubicSSE.GetValue(sx + 0.5e-7), 0.5e-7, 1e-15);
    EXPECT_NEAR(cubic.GetValue(ex), 1e-7, 1e-15);

    // The same concern far from zero: the segment is 0.001 wide at x = 1000. Its middle must give
    // Quartic(0.5, 0.5) = 0.28125.
    C::ItemFourthOrder quartic(1000.0, 0.0, 1000.001, 1.0, 0.5);
    EXPECT_NEAR(quartic.GetValue(1000.0005), Quartic(0.5, 0.5), 1e-6);
    EXPECT_NEAR(quartic.GetValue(1000.001), 1.0, 1e-6);
}

TEST(KEnvelopeItems, DegenerateCubicsStayFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three ways to reach a division by zero or a non-finite coefficient: a cubic without length,
    // a cubic with infinite and NaN slopes, and a Bezier whose three x values are equal.
    C::ItemCubic zeroLength(0.5, 1.0, 2.0, 0.5, 3.0, -1.0);
    C::ItemCubic badSlopes(0.0, 0.0, inf, 1.0, 1.0, nan);
    C::ItemBezier zeroBezier(0.5, 1.0, 0.5, 2.0, 0.5, 3.0);
    for (const C::Item* item : {static_cast<const C::Item*>(&zeroLength), static_cast<const C::Item*>(&badSlopes),
                                static_cast<const C::Item*>(&zeroBezier)})
        for (double x : {-1.0, 0.0, 0.5, 1.0})
        {
            EXPECT_TRUE(std::isfinite(item->GetValue(x))) << x;
            EXPECT_TRUE(std::isfinite(item->GetLeftDerivative(x))) << x;
        }
    // Bad slopes must not spoil the end points: the curve still arrives at its end value 1.
    EXPECT_NEAR(badSlopes.GetValue(1.0), 1.0, 1e-12);
}

TEST(KEnvelopeItems, BaseItem)
{
    // The base answers with neutral results: no clone, value and slope 0, and fills that leave the
    // buffer as it was. A derived class that fails to override one of these compiles and silently
    // behaves like this.
    C::Item base(4.0);
    EXPECT_EQ(base.Clone(), nullptr);
    EXPECT_EQ(base.GetValue(1.0), 0.0);
    EXPECT_EQ(base.GetLeftDerivative(1.0), 0.0);
    double d[2] = {7, 7};
    float f[2] = {7, 7};
    base.FillDouble(d, 0.0, 1.0, 2);
    base.FillFloat(f, 0.0, 1.0, 2);
    EXPECT_EQ(d[0], 7.0);
    EXPECT_EQ(f[1], 7.0f);
}

TEST(KEnvelopeItems, PeriodCount)
{
    struct Case
    {
        double c;
        int n;
    };
    // The count is 64 * c * c rounded, and at least 1. The step from 1 to 2 lies between 0.153,
    // giving 1.498, and 0.1531, giving 1.5001; 0.05 gives 0.16, which is raised to 1. The sign
    // does not matter.
    for (Case cs :
         {Case{0.0, 1}, Case{0.05, 1}, Case{0.125, 1}, Case{0.153, 1}, Case{0.1531, 2}, Case{-0.1531, 2}, Case{0.2, 3},
          Case{0.25, 4}, Case{0.3125, 6}, Case{0.5, 16}, Case{-0.5, 16}, Case{1.0, 64}, Case{-1.0, 64}})
        EXPECT_EQ(C::PeriodCount(cs.c), cs.n) << cs.c;
    // NaN falls back to one period, and huge curvatures stop at 16777216. The square of 1e300 is
    // infinite, and turning an infinite value into an int would be undefined behaviour.
    EXPECT_EQ(C::PeriodCount(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(C::PeriodCount(1e300), 16777216);
    EXPECT_EQ(C::PeriodCount(std::numeric_limits<double>::infinity()), 16777216);
}

// Counts the teeth, pulses, stairs, triangles and waves of the repeating shapes.
TEST(KEnvelopeItems, RepetitionsFollowThePeriodCount)
{
    // At the largest count of 64 periods this leaves 200 samples for each, or 100 for half a pulse
    // period, so no edge is lost between two samples.
    const int N = 64 * 200;
    std::vector<double> v(N);
    // Overwrites v with samples of the given item, and the counters below read v. Each count
    // therefore has to follow its own sample call. The offset of 0.5 keeps the samples off the
    // edges of the steps, pulses and teeth.
    auto sample = [&](const C::Item& item) {
        for (int i = 0; i < N; ++i)
            v[i] = item.GetValue((i + 0.5) / N);
    };
    // The limit of 0.25 tells the fall at the end of a tooth, nearly 1, from the small change
    // between two samples, at most 64 / 12800 = 0.005. A falling saw therefore counts 0, since its
    // jumps go up.
    auto countDrops = [&] {
        int drops = 0;
        for (int i = 1; i < N; ++i)
            drops += v[i] < v[i - 1] - 0.25;
        return drops;
    };
    auto countChanges = [&] {
        int changes = 0;
        for (int i = 1; i < N; ++i)
            changes += v[i] != v[i - 1];
        return changes;
    };
    // Strictly above the left neighbour but only not below the right one, so a top shared by two
    // equal samples counts once. The first and last samples are left out, as they have only one
    // neighbour.
    auto countMaxima = [&] {
        int maxima = 0;
        for (int i = 1; i + 1 < N; ++i)
            maxima += v[i] > v[i - 1] && v[i] >= v[i + 1];
        return maxima;
    };
    for (double c : {0.25, 0.5, -0.75, 1.0})
    {
        // The counts are 4, 16, 36 and 64. The end of the last tooth, step or pulse lies at the
        // end of the item and shows no change, which is where the - 1 comes from.
        const int n = C::PeriodCount(c);
        sample(C::ItemSaw(0.0, 0.0, 1.0, 1.0, c));
        EXPECT_EQ(countDrops(), c > 0 ? n - 1 : 0) << "saw " << c;
        sample(C::ItemPulses(0.0, 0.0, 1.0, 1.0, c));
        EXPECT_EQ(countChanges(), 2 * n - 1) << "pulses " << c;
        sample(C::ItemStairs(0.0, 0.0, 1.0, 1.0, c));
        EXPECT_EQ(countChanges(), n - 1) << "stairs " << c;
        // Uses the size of c, because a negative curvature turns the shape round so that it starts
        // at a top, and the number of inner tops would differ.
        sample(C::ItemTriangles(0.0, 0.0, 1.0, 1.0, std::fabs(c)));
        EXPECT_EQ(countMaxima(), n - 1) << "triangles " << c;  // the last top is the end
        sample(C::ItemSines(0.0, 0.0, 1.0, 1.0, std::fabs(c)));
        EXPECT_EQ(countMaxima(), n - 1) << "sines " << c;
    }
}

// ---------------------------------------------------------------- fills

struct Factory
{
    // Names the item in failure messages, since tests that loop over the factories would not
    // otherwise show which one failed.
    const char* name;
    // Makes a new item with each call and hands its ownership to the caller, which puts it in an
    // ItemPtr.
    std::function<C::Item*()> make;
};

// The list behind the fill and clone tests, so a new item class gets those checks by being added
// here. The "bezier linear" entries have their control point at 0.5, midway between 0.1 and 0.9,
// to reach the path without a square root; the other Bezier entries use 0.7.
std::vector<Factory> AllItems()
{
    return {
        {"constant", [] { return new C::ItemConstant(1.0, 0.25); }},
        {"linear", [] { return new C::ItemLinear(0.1, -1.0, 0.9, 2.0); }},
        {"exponencial", [] { return new C::ItemExponencial(0.1, -1.0, 0.9, 2.0, 0.6); }},
        {"stairs", [] { return new C::ItemStairs(0.1, -1.0, 0.9, 2.0, 0.5); }},
        {"pulses", [] { return new C::ItemPulses(0.1, -1.0, 0.9, 2.0, -0.4); }},
        {"saw", [] { return new C::ItemSaw(0.1, -1.0, 0.9, 2.0, 0.4); }},
        {"triangles", [] { return new C::ItemTriangles(0.1, -1.0, 0.9, 2.0, 0.4); }},
        {"sines", [] { return new C::ItemSines(0.1, -1.0, 0.9, 2.0, -0.4); }},
        {"quadratic", [] { return new C::ItemQuadratic(0.1, -1.0, 0.9, 2.0, 0.7); }},
        {"quadratic sse", [] { return new C::ItemQuadraticSSE(0.1, -1.0, 0.9, 2.0, 0.7); }},
        {"fourth order", [] { return new C::ItemFourthOrder(0.1, -1.0, 0.9, 2.0, -0.7); }},
        {"fourth order sse", [] { return new C::ItemFourthOrderSSE(0.1, -1.0, 0.9, 2.0, -0.7); }},
        {"double", [] { return new C::ItemDouble(0.1, -1.0, 0.9, 2.0, 0.9); }},
        {"bezier", [] { return new C::ItemBezier(0.1, -1.0, 0.7, 1.5, 0.9, 2.0); }},
        {"bezier sse", [] { return new C::ItemBezierSSE(0.1, -1.0, 0.7, 1.5, 0.9, 2.0); }},
        {"bezier linear", [] { return new C::ItemBezier(0.1, -1.0, 0.5, 1.5, 0.9, 2.0); }},
        {"bezier linear sse", [] { return new C::ItemBezierSSE(0.1, -1.0, 0.5, 1.5, 0.9, 2.0); }},
        {"cubic", [] { return new C::ItemCubic(0.1, -1.0, 3.0, 0.9, 2.0, -2.0); }},
        {"cubic sse", [] { return new C::ItemCubicSSE(0.1, -1.0, 3.0, 0.9, 2.0, -2.0); }},
    };
}

// Values of a fill at the same positions as single values, for blocks of one and
// of many values, in both precisions, writing exactly count values.
TEST(KEnvelopeItems, FillsMatchSingleValues)
{
    // The buffers are this much longer than the count and start out as 99, a value these curves do
    // not reach here, so a write past the end shows up.
    const int Guard = 3;
    for (const Factory& f : AllItems())
    {
        ItemPtr item(f.make());
        // An SSE register holds two doubles or four floats. Counts such as 1, 3, 5 and 17 leave
        // values over after whole registers, and 0 must not touch the buffer.
        for (int count : {0, 1, 2, 3, 4, 5, 8, 17, 1000})
        {
            // Positions that avoid the step edges of the repeating shapes.
            const double x0 = 0.1 + 0.3e-4, step = 0.8 / 1000.0;
            std::vector<double> d(count + Guard, 99.0);
            std::vector<float> fl(count + Guard, 99.0f);
            item->FillDouble(d.data(), x0, step, count);
            item->FillFloat(fl.data(), x0, step, count);
            double x = x0;
            for (int i = 0; i < count; ++i)
            {
                const double expected = item->GetValue(x);
                EXPECT_NEAR(d[i], expected, 1e-9) << f.name << " count " << count << " i " << i;
                EXPECT_NEAR(fl[i], expected, 1e-6) << f.name << " count " << count << " i " << i;
                x += step;
            }
            for (int i = count; i < count + Guard; ++i)
            {
                EXPECT_EQ(d[i], 99.0) << f.name << " wrote past count " << count;
                EXPECT_EQ(fl[i], 99.0f) << f.name << " wrote past count " << count;
            }
        }
        // A negative count writes nothing either.
        double d = 5.0;
        item->FillDouble(&d, 0.0, 0.1, -4);
        EXPECT_EQ(d, 5.0) << f.name;
    }
}

TEST(KEnvelopeItems, PlainAndSSEFormsAgree)
{
    // The same curve in both forms. The members are unique pointers, so a pair can be moved into
    // the vector but not copied.
    struct Pair
    {
        ItemPtr plain, sse;
    };
    std::vector<Pair> pairs;
    pairs.push_back({ItemPtr(new C::ItemQuadratic(0.2, 1.0, 0.7, -1.0, -0.8)),
                     ItemPtr(new C::ItemQuadraticSSE(0.2, 1.0, 0.7, -1.0, -0.8))});
    pairs.push_back({ItemPtr(new C::ItemFourthOrder(0.2, 1.0, 0.7, -1.0, 0.4)),
                     ItemPtr(new C::ItemFourthOrderSSE(0.2, 1.0, 0.7, -1.0, 0.4))});
    pairs.push_back({ItemPtr(new C::ItemBezier(0.2, 1.0, 0.3, 0.0, 0.7, -1.0)),
                     ItemPtr(new C::ItemBezierSSE(0.2, 1.0, 0.3, 0.0, 0.7, -1.0))});
    pairs.push_back({ItemPtr(new C::ItemCubic(0.2, 1.0, 0.0, 0.7, -1.0, 4.0)),
                     ItemPtr(new C::ItemCubicSSE(0.2, 1.0, 0.0, 0.7, -1.0, 4.0))});
    for (const Pair& p : pairs)
    {
        // 37 values span 0.15 to 0.75 while the items run from 0.2 to 0.7, so both forms must also
        // agree a little outside their range. The odd count leaves a value over after whole
        // registers.
        double a[37], b[37];
        p.plain->FillDouble(a, 0.15, 0.6 / 36, 37);
        p.sse->FillDouble(b, 0.15, 0.6 / 36, 37);
        for (int i = 0; i < 37; ++i)
        {
            const double x = 0.15 + i * 0.6 / 36;
            EXPECT_NEAR(a[i], b[i], 1e-12) << typeid(*p.sse).name() << " " << i;
            EXPECT_NEAR(p.plain->GetValue(x), p.sse->GetValue(x), 1e-12) << typeid(*p.sse).name();
        }
    }
}

TEST(KEnvelopeItems, CloneCopiesClassAndFields)
{
    for (const Factory& f : AllItems())
    {
        ItemPtr item(f.make());
        // The clone is a new object owned by the caller, and both are destroyed at the end of the
        // loop body.
        ItemPtr copy(item->Clone());
        // A class without a Clone of its own would return the base's null here. One that inherited
        // it from another concrete class would fail the comparison of types that follows.
        ASSERT_NE(copy, nullptr) << f.name;
        EXPECT_EQ(typeid(*copy), typeid(*item)) << f.name;
        EXPECT_EQ(copy->end, item->end) << f.name;
        for (double x : {0.0, 0.13, 0.5, 0.77, 0.9})
            EXPECT_EQ(copy->GetValue(x), item->GetValue(x)) << f.name;
    }
}

TEST(KEnvelopeItems, StepRunsAtRandomPositions)
{
    // Blocks over many step edges, with steps that hit and miss them.
    C::ItemStairs stairs(0.0, 0.0, 1.0, 1.0, 1.0);  // 64 steps of 1/64
    C::ItemPulses pulses(0.0, 0.0, 1.0, 1.0, 1.0);  // 128 half periods of 1/128
    // 1/128, 1/256 and 1/64 are exact in binary and land exactly on edges; 1/999 and 0.3 do not
    // divide the steps evenly, and 0.3 jumps over many of them at once.
    for (double step : {1.0 / 128, 1.0 / 256, 1.0 / 999, 1.0 / 64, 0.3})
        for (const C::Item* item : {static_cast<const C::Item*>(&stairs), static_cast<const C::Item*>(&pulses)})
        {
            const int count = static_cast<int>(1.0 / step);
            std::vector<double> out(count);
            item->FillDouble(out.data(), 0.0, step, count);
            double x = 0.0;
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ(out[i], item->GetValue(x)) << "step " << step << " i " << i;
                // Adds the step again and again rather than using i * step. With 1/999 the two
                // differ by rounding, and right at an edge that could choose another level, while
                // the comparison above is exact.
                x += step;
            }
        }
}

}  // namespace
