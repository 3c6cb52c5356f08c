/*
 * Checks the conversion between values on a graph and pixels in a rectangle, for plain 0..1
 * values, frequencies and decibels. The tests build their mapping through one helper that attaches
 * a rectangle and the visible part of each axis, then compare the stored factors or convert in
 * both directions. Pixel y grows downwards, so expected y values fall as the value rises.
 */
#include "equalizer/KLineGraphMapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

KLineGraphMapping Attached(KRect rect, double sx = 0, double ex = 1, double sy = 0, double ey = 1)
{
    KLineGraphMapping m;
    m.xMin = 5;  // Attach resets the ranges
    m.yMax = 9;
    m.Attach(rect, sx, ex, sy, ey);
    return m;
}

}  // namespace

TEST(KLineGraphMapping, AttachComputesBothAxes)
{
    const KLineGraphMapping m = Attached({10, 20, 110, 220}, 0.25, 0.75, 0.1, 0.6);
    EXPECT_EQ(m.xMin, 0.0);
    EXPECT_EQ(m.xMax, 1.0);
    EXPECT_EQ(m.yMin, 0.0);
    EXPECT_EQ(m.yMax, 1.0);
    EXPECT_DOUBLE_EQ(m.x.offset, -0.25);
    EXPECT_DOUBLE_EQ(m.x.origin, 10);
    // Half of the range fills 100 pixels, giving 200 pixels per unit.
    EXPECT_DOUBLE_EQ(m.x.scale, 100 / 0.5);
    EXPECT_DOUBLE_EQ(m.x.inverseScale, 0.5 / 100);
    EXPECT_DOUBLE_EQ(m.y.offset, -0.1);
    EXPECT_DOUBLE_EQ(m.y.origin, 220);
    // Negative because the y origin is the bottom edge: -400 pixels per unit.
    EXPECT_DOUBLE_EQ(m.y.scale, (20 - 220) / 0.5);
    EXPECT_DOUBLE_EQ(m.y.inverseScale, -0.5 / (220 - 20));
    EXPECT_EQ(m.xNormalise, 1.0);
    EXPECT_EQ(m.yNormalise, 1.0);
}

TEST(KLineGraphMapping, ValuesToPixelsAndBack)
{
    struct Case
    {
        KRect rect;
        double sx, ex, sy, ey;
        double value;
        double x, y;
    } cases[] = {
        {{0, 0, 100, 50}, 0, 1, 0, 1, 0.5, 50, 25},  // the middle of the whole view
        {{0, 0, 100, 50}, 0, 1, 0, 1, 0.0, 0, 50},   // bottom left
        {{0, 0, 100, 50}, 0, 1, 0, 1, 1.0, 100, 0},  // top right
        {{10, 20, 110, 220}, 0.25, 0.75, 0.1, 0.6, 0.5, 60, 220 - 0.4 * 400},
        {{10, 20, 110, 220}, 0.25, 0.75, 0.1, 0.6, 0.25, 10, 220 - 0.15 * 400},
        {{-50, -10, 49, 89}, 0.5, 1, 0.5, 1, 0.0, -50 - 99, 89 + 99},  // outside the view
    };
    // In the fourth case x = 10 + (0.5 - 0.25) * 200 = 60. The last case lands left of and below
    // its rectangle, so clamping would fail here.
    for (const Case& c : cases)
    {
        const KLineGraphMapping m = Attached(c.rect, c.sx, c.ex, c.sy, c.ey);
        EXPECT_NEAR(m.ValueToX(c.value), c.x, 1e-9) << c.value;
        EXPECT_NEAR(m.ValueToY(c.value), c.y, 1e-9) << c.value;
        EXPECT_NEAR(m.XToValue(c.x), c.value, 1e-12) << c.x;
        EXPECT_NEAR(m.YToValue(c.y), c.value, 1e-12) << c.y;
    }
}

TEST(KLineGraphMapping, FrequencyAndDecibelAxes)
{
    const KLineGraphMapping m = Attached({0, 0, 1000, 300});
    EXPECT_DOUBLE_EQ(KLineGraphMapping::LogFrequencyMin, std::log10(20.0));
    EXPECT_DOUBLE_EQ(KLineGraphMapping::LogFrequencyMax, std::log10(20000.0));
    struct Frequency
    {
        double hz, x;
    } frequencies[] = {{20, 0},       {200, 1000 / 3.0}, {632.455532, 500}, {2000, 2000 / 3.0},
                       {20000, 1000}, {2, -1000 / 3.0}};
    // Three decades span 1000 pixels, so 200 Hz sits at a third and the geometric mean, 632.455532
    // Hz, in the middle. The way back is exponential, hence a tolerance relative to the frequency.
    for (const Frequency& f : frequencies)
    {
        EXPECT_NEAR(m.FrequencyToX(f.hz), f.x, 1e-6) << f.hz;
        EXPECT_NEAR(m.XToFrequency(f.x), f.hz, f.hz * 1e-9) << f.x;
    }
    struct Level
    {
        double db, bottom, y;
    } levels[] = {{0, -60, 0}, {-60, -60, 300}, {-30, -60, 150}, {-120, -120, 300}, {-12, -120, 30}, {6, -60, -30}};
    // 0 dB is the top edge and the second argument the bottom: -12 over -120 gives 12 / 120 * 300
    // = 30. Levels above 0 dB get a negative y.
    for (const Level& l : levels)
    {
        EXPECT_NEAR(m.DecibelsToY(l.db, l.bottom), l.y, 1e-9) << l.db << " over " << l.bottom;
        EXPECT_NEAR(m.YToDecibels(l.y, l.bottom), l.db, 1e-9) << l.y;
    }
    EXPECT_TRUE(std::isinf(KLineGraphMapping::FrequencyToUnit(0)));
    EXPECT_EQ(KLineGraphMapping::DecibelsToUnit(-5, 0, 0), 0.0) << "an empty dB range";
}

TEST(KLineGraphMapping, ZeroExtentCollapsesInsteadOfDividingByZero)
{
    // One pixel wide, and a view of zero height.
    const KLineGraphMapping m = Attached({40, 0, 40, 100}, 0.2, 0.8, 0.5, 0.5);
    EXPECT_EQ(m.x.scale, 0.0);
    EXPECT_EQ(m.x.inverseScale, 0.0);
    EXPECT_EQ(m.y.scale, 0.0);
    // With both factors zero, every input maps to the origin pixel or to the start of the view.
    EXPECT_DOUBLE_EQ(m.ValueToX(0.7), 40);
    EXPECT_DOUBLE_EQ(m.XToValue(123), 0.2);
    EXPECT_DOUBLE_EQ(m.ValueToY(0.9), 100);
    EXPECT_DOUBLE_EQ(m.YToValue(7), 0.5);
    EXPECT_TRUE(std::isfinite(m.XToFrequency(3)));
}
