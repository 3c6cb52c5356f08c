// The shape kernels' own cases, bit for bit: coverages are read back as the alpha that Copy in
// opaque white writes (alpha = coverage), untouched pixels keep a marker.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "graphics/KBitmap.h"

namespace
{
// Draws lines, circles, rounded rectangles, polygons and stretched blits into small bitmaps and
// compares the resulting pixels with exact values. Most shape cases start from a marker-filled
// bitmap, draw with Copy, and let Cov turn each pixel into a coverage or -1; ExpectCoverage then
// checks the whole bitmap against a map, while Runs reduces polygon rows to column ranges. Where
// it matters how often a pixel is written, the case uses Add on a zeroed bitmap instead, because a
// second Copy would hide the first. The stretch cases take most of their expected colours from
// SampleBilinear, so the sampler's rounding is on both sides of the comparison.
constexpr uint32_t kMarker = 0x12345678u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

KBitmap Blank(int w, int h)
{
    KBitmap b(w, h);
    b.Fill(kMarker);
    return b;
}

// -1 for an untouched pixel, else the coverage the kernel gave it.
int Cov(const KBitmap& b, int x, int y)
{
    // The whole pixel is compared, not just its alpha. Coverage 0 therefore reads as 0
    // (0x00FFFFFF) and stays distinct from -1, and coverage 18 (0x12FFFFFF) is not taken for the
    // marker, whose alpha is also 0x12.
    const uint32_t p = b.At(x, y);
    return p == kMarker ? -1 : int(p >> 24);
}

using Expected = std::map<std::pair<int, int>, int>;

// Every touched pixel is listed with its coverage and nothing else is touched.
void ExpectCoverage(const KBitmap& b, const Expected& expected)
{
    // Scans the whole bitmap rather than only the listed points, so a stray write fails too. An
    // expected coverage of 0 means "written with zero coverage"; a pixel that must stay untouched
    // has to be left out of the map.
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
        {
            const auto it = expected.find({x, y});
            EXPECT_EQ(Cov(b, x, y), it == expected.end() ? -1 : it->second) << "(" << x << ", " << y << ")";
        }
}

KList<KPoint> Points(std::initializer_list<KPoint> list)
{
    KList<KPoint> l;
    for (const KPoint& p : list)
        l.Add(p);
    return l;
}

// ---------------------------------------------------------------- lines

TEST(KRasterShapes, IntegerLineSharesEachStep)
{
    // Each column between the ends splits 255 between two rows according to how far the line has
    // dropped: at x = 1 it is a quarter down, giving 191 above and 64 below, and at x = 2 the
    // split is 128 and 127. The end pixels get 255 and no neighbour.
    const Expected e{{{0, 0}, 255}, {{1, 0}, 191}, {{1, 1}, 64}, {{2, 1}, 127},
                     {{2, 0}, 128}, {{3, 1}, 191}, {{3, 0}, 64}, {{4, 1}, 255}};
    KBitmap a = Blank(8, 4);
    a.Line<KColorOp::Copy>(0, 0, 4, 1, kWhite);
    ExpectCoverage(a, e);
    KBitmap b = Blank(8, 4);
    // Swapping the end points must give the same pixels, including which row gets 127 and which
    // 128 in the middle column.
    b.Line<KColorOp::Copy>(4, 1, 0, 0, kWhite);
    ExpectCoverage(b, e);
}

TEST(KRasterShapes, HorizontalAndSteepLines)
{
    KBitmap a = Blank(14, 8);
    // Both ends are inclusive, so 11 pixels are written. A line lying exactly on a row must not
    // touch the rows beside it, not even with coverage 0.
    a.Line<KColorOp::Copy>(0, 5, 10, 5, kWhite);
    Expected e;
    for (int x = 0; x <= 10; ++x)
        e[{x, 5}] = 255;
    ExpectCoverage(a, e);
    // The y-major walk mirrors the x-major one.
    KBitmap b = Blank(4, 8);
    b.Line<KColorOp::Copy>(0, 0, 1, 4, kWhite);
    ExpectCoverage(b, {{{0, 0}, 255},
                       {{0, 1}, 191},
                       {{1, 1}, 64},
                       {{1, 2}, 127},
                       {{0, 2}, 128},
                       {{1, 3}, 191},
                       {{0, 3}, 64},
                       {{1, 4}, 255}});
}

TEST(KRasterShapes, ClippedLinesKeepTheirPixelsInside)
{
    KBitmap a = Blank(10, 10);
    // The clip's right and bottom edges are inclusive: columns 2 to 7 remain, six pixels, each at
    // full coverage although the line starts and ends far outside.
    a.SetClipRect({2, 2, 7, 7});
    a.Line<KColorOp::Copy>(-100, 4, 100, 4, kWhite);
    Expected e;
    for (int x = 2; x <= 7; ++x)
        e[{x, 4}] = 255;
    ExpectCoverage(a, e);
    KBitmap b = Blank(10, 10);
    b.SetClipRect({2, 2, 7, 7});
    b.Line<KColorOp::Copy>(0, 0, 1, 9, kWhite);  // wholly left of the clip
    ExpectCoverage(b, {});
}

TEST(KRasterShapes, AddAndOverflowLinesAddTheFullColourToBothPixels)
{
    KBitmap a(6, 3);
    a.Fill(0xFF000000u);
    // Coverage plays no part with this operation. Pixels (1, 0) and (1, 1) would share 191 and 64
    // in a Copy line, but here both receive the whole 0x030201. The colour's alpha is 0, so the
    // destination's 0xFF stays.
    a.Line<KColorOp::AddAndOverflow>(0, 0, 4, 1, 0x00030201u);
    EXPECT_EQ(a.At(1, 0), 0xFF030201u);
    EXPECT_EQ(a.At(1, 1), 0xFF030201u);
    EXPECT_EQ(a.At(0, 1), 0xFF000000u);  // the first step has no neighbour
}

TEST(KRasterShapes, CheckerAndBlendLines)
{
    KBitmap a(6, 2);
    a.Fill(0xFF000000u);
    // The two colours alternate from pixel to pixel, starting with the first one, and each is
    // weighted by its own alpha over the black background.
    a.LineChecker(0, 0, 5, 0, 0xFFFFFFFFu, 0x80FFFFFFu);
    EXPECT_EQ(a.At(0, 0), 0xFFFEFEFEu);  // (255 x 255) >> 8, the destination alpha kept
    EXPECT_EQ(a.At(1, 0), 0xFF7F7F7Fu);  // (255 x 128) >> 8
    KBitmap b = Blank(8, 4);
    // Only the alpha is scaled by opacity and coverage; the colour 0x102030 arrives unchanged and
    // replaces the marker instead of being mixed with it.
    b.LineBlend(0, 0, 4, 1, 0x00102030u, 0x7F);
    EXPECT_EQ(b.At(0, 0), 0x7F102030u);               // ((127 + 1) x 255) >> 8
    EXPECT_EQ(b.At(1, 1), 0x20102030u);               // ((127 + 1) x 64) >> 8 = 32
    EXPECT_EQ(b.At(2, 0) >> 24, (128u * 128u) >> 8);  // 64
}

TEST(KRasterShapes, LineToAndPolyLine)
{
    KBitmap a(8, 8);
    a.Fill(0);
    a.currentPoint = {3, 3};
    // A target equal to the current point draws nothing at all, not even that one pixel.
    a.LineTo<KColorOp::Add>({3, 3}, 0xFF010101u);
    EXPECT_EQ(a.At(3, 3), 0u);
    // With Add on zero every full-coverage write raises the channels by one, so the value counts
    // the writes. Vertex (4, 0) ends one segment and starts the next, hence 2; the repeated point
    // between them forms an empty segment that must add nothing, or the count would be 3.
    a.PolyLine<KColorOp::Add>(Points({{0, 0}, {4, 0}, {4, 0}, {4, 4}}), 0xFF010101u);
    EXPECT_EQ(a.At(2, 0), 0x00010101u);
    EXPECT_EQ(a.At(4, 0), 0x00020202u);  // the inner vertex twice
    EXPECT_EQ(a.At(4, 4), 0x00010101u);
    EXPECT_EQ(a.currentPoint, (KPoint{4, 4}));
    // A single point draws nothing but still moves currentPoint.
    a.PolyLine<KColorOp::Add>(Points({{6, 6}}), 0xFF010101u);
    EXPECT_EQ(a.At(6, 6), 0u);
    EXPECT_EQ(a.currentPoint, (KPoint{6, 6}));
}

TEST(KRasterShapes, RealLinesSplat)
{
    KBitmap a = Blank(10, 8);
    // At y = 3.5 the line lies midway between two rows, so 255 is split into 128 for row 3 and 127
    // for row 4.
    a.LineAA<KColorOp::Copy>(2.0, 3.5, 6.0, 3.5, kWhite);
    Expected e;
    for (int x = 2; x <= 6; ++x)
    {
        e[{x, 3}] = 128;
        e[{x, 4}] = 127;
    }
    ExpectCoverage(a, e);

    KBitmap b = Blank(10, 8);
    // Unlike LineTo to the current point, a LineAA of zero length still writes its one pixel at
    // full coverage.
    b.LineAA<KColorOp::Copy>(5.0, 3.0, 5.0, 3.0, kWhite);
    ExpectCoverage(b, {{{5, 3}, 255}});

    KBitmap c = Blank(10, 8);
    c.currentPointF = {1.0, 1.0};
    // 1e-51 is far below the precision of a double near 1, so the sum is exactly 1.0 and the
    // target equals the current point: nothing is drawn.
    c.LineToAA<KColorOp::Copy>({1.0, 1.0 + 1e-51}, kWhite);
    ExpectCoverage(c, {});
    c.LineToAA<KColorOp::Copy>({1.0, 4.0}, kWhite);
    EXPECT_EQ(Cov(c, 1, 2), 255);
    EXPECT_EQ(c.currentPointF.y, 4.0);

    KBitmap d = Blank(10, 8);
    // The line passes through column 4 at y of about 3.33, yet a clip only one column wide is
    // expected to stay empty.
    d.SetClipRect({4, 0, 4, 7});  // one pixel wide
    d.LineAA<KColorOp::Copy>(0.0, 2.0, 9.0, 5.0, kWhite);
    ExpectCoverage(d, {});
}

// ---------------------------------------------------------------- circles

Expected Mirrored(std::initializer_list<std::pair<std::pair<int, int>, int>> octant, int cx, int cy)
{
    Expected e;
    for (const auto& [p, k] : octant)
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
            {
                // The two assignments mirror a point into all eight octants. Points on an axis or
                // a diagonal hit the same keys more than once, always with the same value, so the
                // map keeps four entries for them: the radius 2 list below expands to 4 + 8 + 4 =
                // 16 pixels.
                e[{cx + sx * p.first, cy + sy * p.second}] = k;
                e[{cx + sx * p.second, cy + sy * p.first}] = k;
            }
    return e;
}

TEST(KRasterShapes, Rings)
{
    KBitmap r0(5, 5);
    r0.Fill(0);
    r0.Circle<KColorOp::Add>({2, 2}, 0, 0xFF010101u);
    EXPECT_EQ(r0.At(2, 2), 0x00040404u);  // the four axis points coincide
    EXPECT_EQ(r0.At(2, 1), 0u);

    KBitmap r1 = Blank(5, 5);
    // The diagonal neighbours are expected as 0, not left out: the ring writes them with zero
    // coverage, which under Copy replaces the marker.
    r1.Circle<KColorOp::Copy>({2, 2}, 1, kWhite);
    ExpectCoverage(r1, Mirrored({{{0, 1}, 255}, {{1, 1}, 0}}, 2, 2));

    KBitmap r2 = Blank(7, 7);
    // In column 1 the true ring lies at sqrt(4 - 1) = 1.732. The outer pixel takes 0.732 x 255 =
    // 186, truncated, and the inner one the remaining 69.
    r2.Circle<KColorOp::Copy>({3, 3}, 2, kWhite);
    ExpectCoverage(r2, Mirrored({{{0, 2}, 255}, {{1, 2}, 186}, {{1, 1}, 69}}, 3, 3));

    KBitmap r5 = Blank(13, 13);
    r5.Circle<KColorOp::Copy>({6, 6}, 5, kWhite);
    // For offset 3 the ring lies at sqrt(25 - 9) = 4 exactly, so (3, 4) takes all of the coverage
    // and the outer pixel (3, 5) is still written, with 0.
    EXPECT_EQ(Cov(r5, 9, 11), 0);    // (3, 5)
    EXPECT_EQ(Cov(r5, 11, 9), 0);    // (5, 3)
    EXPECT_EQ(Cov(r5, 9, 10), 255);  // (3, 4)
    EXPECT_EQ(Cov(r5, 10, 9), 255);  // (4, 3)
    EXPECT_EQ(Cov(r5, 10, 10), 0);   // (4, 4) closes the octant
    EXPECT_EQ(Cov(r5, 2, 2), 0);     // (-4, -4)
    EXPECT_EQ(Cov(r5, 6, 6), -1);
}

TEST(KRasterShapes, RingStraddlingTheClipDrawsItsPointsInside)
{
    KBitmap whole = Blank(21, 21), cut = Blank(21, 21);
    whole.Circle<KColorOp::Copy>({10, 10}, 8, kWhite);
    // The clip ends at column 9, one short of the centre, so the centre and the whole right half
    // are outside. The remaining points must match the unclipped ring exactly.
    cut.SetClipRect({0, 0, 9, 20});
    cut.Circle<KColorOp::Copy>({10, 10}, 8, kWhite);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(Cov(cut, x, y), x <= 9 ? Cov(whole, x, y) : -1) << x << ", " << y;
}

TEST(KRasterShapes, Discs)
{
    KBitmap d0 = Blank(5, 5);
    // Radius 0 fills nothing, whereas the ring of radius 0 does write its centre.
    d0.FillCircle<KColorOp::Copy>({2, 2}, 0, kWhite);
    ExpectCoverage(d0, {});

    KBitmap d1 = Blank(5, 5);
    // The corner value agrees with radius + 1 minus the distance from the centre: 2 - 1.414 =
    // 0.586, times 255 and truncated, is 149. Closer pixels are full.
    d1.FillCircle<KColorOp::Copy>({2, 2}, 1, kWhite);
    Expected e1;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            e1[{x, y}] = (x != 2 && y != 2) ? 149 : 255;
    ExpectCoverage(d1, e1);

    KBitmap d10 = Blank(25, 25);
    d10.FillCircle<KColorOp::Copy>({12, 12}, 10, kWhite);
    // The same relation fits here: offset 3 in the top row is 10.440 from the centre, and 0.560 x
    // 255 gives 142. Offset 4 is expected to stay untouched.
    const int top[7] = {142, 204, 242, 255, 242, 204, 142};
    for (int i = -4; i <= 4; ++i)
        EXPECT_EQ(Cov(d10, 12 + i, 2), i < -3 || i > 3 ? -1 : top[i + 3]) << i;
    for (int i = -6; i <= 6; ++i)
        EXPECT_EQ(Cov(d10, 12 + i, 3), i < -5 || i > 5 ? -1 : (i == -5 || i == 5) ? 179 : 255) << i;
    for (int i = -10; i <= 10; ++i)
        EXPECT_EQ(Cov(d10, 12 + i, 12), 255) << i;
    EXPECT_EQ(Cov(d10, 1, 12), -1);
    EXPECT_EQ(Cov(d10, 23, 12), -1);
    EXPECT_EQ(Cov(d10, 12, 1), -1);
}

// ---------------------------------------------------------------- rounded rectangles

TEST(KRasterShapes, RoundRectangleCorners)
{
    KBitmap a = Blank(20, 20);
    // The corner centre is (4, 5), so the corner pixels carry the values of the radius 2 ring: 186
    // at offset (1, 2) and 69 at (1, 1). The rectangle's right and bottom edges are inclusive.
    a.RoundRectangle<KColorOp::Copy>(2, 3, 15, 16, 2, kWhite);
    EXPECT_EQ(Cov(a, 3, 3), 186);
    EXPECT_EQ(Cov(a, 2, 4), 186);
    EXPECT_EQ(Cov(a, 3, 4), 69);
    EXPECT_EQ(Cov(a, 2, 3), -1);
    EXPECT_EQ(Cov(a, 8, 3), 255);
    EXPECT_EQ(Cov(a, 8, 16), 255);
    EXPECT_EQ(Cov(a, 8, 8), -1);

    KBitmap b = Blank(40, 40);
    b.RoundRectangle<KColorOp::Copy>(3, 4, 35, 36, 5, kWhite);
    // Index d is the distance from the rectangle's left edge, and the corner centre sits at d = 5.
    // Where both rows share a column their values add up to 255, for example 148 + 107 at d = 3.
    // Entry 0 of row1 is only a placeholder, as its loop starts at 1.
    const int row0[] = {-1, -1, 0, 148, 229, 255, 255};
    const int row1[] = {-1, 0, 255, 107, 26};
    for (int d = 0; d < 7; ++d)
    {
        EXPECT_EQ(Cov(b, 3 + d, 4), row0[d]) << d;
        EXPECT_EQ(Cov(b, 3, 4 + d), row0[d]) << d;  // the columns mirror the rows
    }
    for (int d = 1; d < 5; ++d)
    {
        EXPECT_EQ(Cov(b, 3 + d, 5), row1[d]) << d;
        EXPECT_EQ(Cov(b, 4, 4 + d), row1[d]) << d;
    }
    // The outline is symmetric about both centre lines.
    for (int y = 4; y <= 36; ++y)
        for (int x = 3; x <= 35; ++x)
        {
            // A mirrored coordinate is the sum of the two edges minus the original: 3 + 35 = 38
            // across and 4 + 36 = 40 down. Changing the rectangle means changing both sums.
            ASSERT_EQ(Cov(b, x, y), Cov(b, 38 - x, y)) << x << ", " << y;
            ASSERT_EQ(Cov(b, x, y), Cov(b, x, 40 - y)) << x << ", " << y;
        }
}

TEST(KRasterShapes, RoundRectangleRadiusIsCutToHalfTheSmallerSide)
{
    KBitmap big = Blank(40, 40), seven = Blank(40, 40);
    // The sides span 20 and 14, so a radius of 100 is cut to 14 / 2 = 7. The left and right sides
    // then shrink to the single row 10 + 7 = 17.
    big.RoundRectangle<KColorOp::Copy>(10, 10, 30, 24, 100, kWhite);
    seven.RoundRectangle<KColorOp::Copy>(10, 10, 30, 24, 7, kWhite);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(big.At(x, y), seven.At(x, y)) << x << ", " << y;
    EXPECT_EQ(Cov(big, 10, 17), 255);
    EXPECT_EQ(Cov(big, 30, 17), 255);
    EXPECT_EQ(Cov(big, 10, 10), -1);
}

TEST(KRasterShapes, RoundRectangleOfRadiusZeroCombinesTheCornersTwice)
{
    KBitmap a(10, 10);
    a.Fill(0);
    // Without rounding the corner pixels belong to a horizontal and a vertical side at once, and
    // Add shows that both sides write them.
    a.RoundRectangle<KColorOp::Add>(1, 1, 6, 5, 0, 0xFF010101u);
    EXPECT_EQ(a.At(1, 1), 0x00020202u);
    EXPECT_EQ(a.At(6, 5), 0x00020202u);
    EXPECT_EQ(a.At(3, 1), 0x00010101u);
    EXPECT_EQ(a.At(1, 3), 0x00010101u);
    EXPECT_EQ(a.At(3, 3), 0u);
    KBitmap r1 = Blank(10, 10);
    r1.RoundRectangle<KColorOp::Copy>(1, 1, 6, 5, 1, kWhite);
    EXPECT_EQ(Cov(r1, 1, 1), 0);
    EXPECT_EQ(Cov(r1, 6, 5), 0);
    EXPECT_EQ(Cov(r1, 2, 1), 255);
}

TEST(KRasterShapes, FilledRoundRectangles)
{
    KBitmap r1 = Blank(10, 10);
    // The four corners take the 149 of the radius 1 disc; everything else in the inclusive
    // rectangle is full.
    r1.FillRoundRectangle<KColorOp::Copy>(1, 2, 6, 7, 1, kWhite);
    for (int y = 2; y <= 7; ++y)
        for (int x = 1; x <= 6; ++x)
            EXPECT_EQ(Cov(r1, x, y), (x == 1 || x == 6) && (y == 2 || y == 7) ? 149 : 255) << x << ", " << y;
    EXPECT_EQ(Cov(r1, 0, 2), -1);

    KBitmap r2 = Blank(12, 12);
    // The corner centre is (3, 3). Pixel (1, 1) is 2.828 away, and (3 - 2.828) x 255 gives 43;
    // pixel (2, 1) is 2.236 away and gives 194.
    r2.FillRoundRectangle<KColorOp::Copy>(1, 1, 10, 10, 2, kWhite);
    EXPECT_EQ(Cov(r2, 1, 1), 43);
    EXPECT_EQ(Cov(r2, 2, 1), 194);
    EXPECT_EQ(Cov(r2, 1, 2), 194);
    EXPECT_EQ(Cov(r2, 2, 2), 255);
    EXPECT_EQ(Cov(r2, 10, 10), 43);
    EXPECT_EQ(Cov(r2, 5, 5), 255);

    KBitmap r10 = Blank(40, 40);
    r10.FillRoundRectangle<KColorOp::Copy>(2, 2, 37, 37, 10, kWhite);
    // The corner centre is 10 columns in, so d = 7 to 10 repeat the disc's 142, 204, 242 and 255.
    // At d = 6 the rounded rectangle writes 58, where the disc of the same radius leaves the pixel
    // untouched.
    const int first[] = {-1, -1, -1, -1, -1, -1, 58, 142, 204, 242, 255, 255};
    for (int d = 0; d < 12; ++d)
        EXPECT_EQ(Cov(r10, 2 + d, 2), first[d]) << d;
    EXPECT_EQ(Cov(r10, 2, 7), -1);
    EXPECT_EQ(Cov(r10, 3, 7), 179);
    EXPECT_EQ(Cov(r10, 4, 7), 255);

    KBitmap r0(6, 6);
    r0.Fill(0);
    // Add proves that every pixel is written exactly once, so the parts making up the shape must
    // not overlap.
    r0.FillRoundRectangle<KColorOp::Add>(1, 1, 4, 4, 0, 0xFF010101u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(r0.At(x, y), (x >= 1 && x <= 4 && y >= 1 && y <= 4) ? 0x00010101u : 0u) << x << ", " << y;
}

// ---------------------------------------------------------------- polygons

// The filled columns of each row as "a-b" runs.
std::vector<std::vector<std::pair<int, int>>> Runs(const KBitmap& b)
{
    std::vector<std::vector<std::pair<int, int>>> rows(size_t(b.GetHeight()));
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (Cov(b, x, y) != -1)
            {
                // A column directly after the last run extends it and any gap starts a new one.
                // Coverage values are ignored, so a pixel written with 0 counts as filled.
                if (!rows[y].empty() && rows[y].back().second == x - 1)
                    rows[y].back().second = x;
                else
                    rows[y].push_back({x, x});
            }
    return rows;
}

using RunList = std::vector<std::pair<int, int>>;

TEST(KRasterShapes, PolygonTriangle)
{
    KBitmap a = Blank(12, 12);
    // Each side moves half a column per row, so row 2 spans 5 - 1 to 5 + 1. The bottom row is part
    // of the shape.
    a.FillPolygon<KColorOp::Copy>(Points({{5, 0}, {0, 10}, {10, 10}}), kWhite);
    const auto rows = Runs(a);
    EXPECT_EQ(rows[0], (RunList{{5, 5}}));
    EXPECT_EQ(rows[2], (RunList{{4, 6}}));
    EXPECT_EQ(rows[10], (RunList{{0, 10}}));
    EXPECT_EQ(rows[11], RunList{});
    EXPECT_EQ(Cov(a, 5, 5), 255);
}

TEST(KRasterShapes, PolygonStep)
{
    KBitmap a = Blank(8, 8);
    a.FillPolygon<KColorOp::Copy>(Points({{0, 0}, {2, 0}, {2, 3}, {5, 3}, {5, 5}, {0, 5}}), kWhite);
    const auto rows = Runs(a);
    for (int y = 0; y <= 2; ++y)
        EXPECT_EQ(rows[y], (RunList{{0, 2}})) << y;
    // In row 3 the right side jumps from x = 2 to x = 5. The row keeps the run up to 2 plus the
    // lone edge pixel at 5; the gap between them is filled only from row 4 on.
    EXPECT_EQ(rows[3], (RunList{{0, 2}, {5, 5}}));
    EXPECT_EQ(rows[4], (RunList{{0, 5}}));
    EXPECT_EQ(rows[5], (RunList{{0, 5}}));
    EXPECT_EQ(rows[6], RunList{});
}

TEST(KRasterShapes, PolygonNotch)
{
    KBitmap a = Blank(16, 14);
    // The outline has a V-shaped notch ending at (2, 3) and a wide one with its floor at row 10.
    // On the V's right side the offset is truncated, not the position: in row 1 it is -2 / 3,
    // which becomes 0 and leaves the edge at 4, while cutting 3.33 would give 3.
    a.FillPolygon<KColorOp::Copy>(
        Points({{0, 0}, {2, 3}, {4, 0}, {6, 0}, {6, 10}, {12, 10}, {12, 0}, {14, 0}, {14, 12}, {0, 12}}), kWhite);
    const auto rows = Runs(a);
    EXPECT_EQ(rows[3], (RunList{{0, 6}, {12, 14}}));
    // Row 1: the notch's edges cross at 2 / 3 and 4 - 2 / 3, both truncated toward zero.
    EXPECT_EQ(rows[1], (RunList{{0, 0}, {4, 6}, {12, 14}}));
    EXPECT_EQ(rows[11], (RunList{{0, 14}}));
}

TEST(KRasterShapes, PolygonEdgeCases)
{
    KBitmap a = Blank(12, 12);
    // With all points on one row the polygon has no height and draws nothing; an empty list is
    // accepted as well.
    a.FillPolygon<KColorOp::Copy>(Points({{1, 4}, {9, 4}, {5, 4}}), kWhite);  // one row only
    a.FillPolygon<KColorOp::Copy>(KList<KPoint>(), kWhite);
    ExpectCoverage(a, {});
    // Rows above the clip are stepped through; spans are cut at the clip's sides.
    KBitmap whole = Blank(12, 12), cut = Blank(12, 12);
    whole.FillPolygon<KColorOp::Copy>(Points({{5, 0}, {0, 10}, {10, 10}}), kWhite);
    cut.SetClipRect({3, 4, 7, 8});
    cut.FillPolygon<KColorOp::Copy>(Points({{5, 0}, {0, 10}, {10, 10}}), kWhite);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(Cov(cut, x, y), (x >= 3 && x <= 7 && y >= 4 && y <= 8) ? Cov(whole, x, y) : -1);
}

// ---------------------------------------------------------------- stretched blits

KBitmap RowCoded(int w, int h)
{
    // Green holds the row and blue the column, in steps of 40 that keep indices 0 to 6 within a
    // byte, so a wrong source row or column shows up as a different colour.
    KBitmap s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.At(x, y) = 0xFF000000u | uint32_t(y * 40) << 8 | uint32_t(x * 40);
    return s;
}

TEST(KRasterShapes, StretchOneToOneCopyOfWhite)
{
    KBitmap src(4, 3);
    src.Fill(0xFFFFFFFFu);
    KBitmap dst(4, 3);
    dst.Fill(0);
    // Destination and source ends are both inclusive, so 0 to 3 covers four columns one to one.
    // Even then the sampler's rounding turns 255 into 253 (0xFD).
    dst.StretchBlt<KColorOp::Copy>(0, 0, 3, 2, src, 0.0f, 0.0f, 3.0f, 2.0f, 0xFF000000u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.At(x, y), 0xFDFDFDFDu);
    // Alpha 0 still overwrites the colour.
    dst.Fill(0x11223344u);
    dst.StretchBlt<KColorOp::Copy>(0, 0, 3, 2, src, 0.0f, 0.0f, 3.0f, 2.0f, 0);
    EXPECT_EQ(dst.At(1, 1), 0x00FDFDFDu);
}

TEST(KRasterShapes, StretchHorizontalTilesRowsFromTheUnclippedTop)
{
    const KBitmap src = RowCoded(3, 6);
    // Rows 2..4 onto 7 destination rows, no horizontal scaling (3 columns onto 3).
    KBitmap dst(3, 7);
    dst.Fill(0);
    dst.StretchBltH<KColorOp::Copy>(0, 0, 2, 6, src, 0.0f, 2, 2.0f, 4, 0xFF000000u);
    const int expected[7] = {2, 3, 4, 2, 3, 4, 2};
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(dst.At(0, y), KBitmap::SampleBilinear(src, 0.0f, float(expected[y]))) << y;
    KBitmap clipped(3, 7);
    clipped.Fill(0);
    // Tiling counts from the unclipped top: row 2 must still show source row 4, not start again at
    // source row 2.
    clipped.SetClipRect({0, 2, 2, 6});
    clipped.StretchBltH<KColorOp::Copy>(0, 0, 2, 6, src, 0.0f, 2, 2.0f, 4, 0xFF000000u);
    EXPECT_EQ(clipped.At(0, 0), 0u);
    for (int y = 2; y < 7; ++y)
        EXPECT_EQ(clipped.At(0, y), KBitmap::SampleBilinear(src, 0.0f, float(expected[y]))) << y;
}

TEST(KRasterShapes, StretchVerticalTilesColumnsFromTheUnclippedLeft)
{
    const KBitmap src = RowCoded(6, 3);
    KBitmap dst(7, 3);
    dst.Fill(0);
    // The clip hides the first two columns, so column 2 has to continue the pattern with source
    // column 4.
    dst.SetClipRect({2, 0, 6, 2});
    dst.StretchBltV<KColorOp::Copy>(0, 0, 6, 2, src, 2, 0.0f, 4, 2.0f, 0xFF000000u);
    const int expected[7] = {2, 3, 4, 2, 3, 4, 2};
    EXPECT_EQ(dst.At(1, 0), 0u);
    for (int x = 2; x < 7; ++x)
        EXPECT_EQ(dst.At(x, 1), KBitmap::SampleBilinear(src, float(expected[x]), 1.0f)) << x;
}

TEST(KRasterShapes, StretchNegativeSourceStartAndClipStart)
{
    const KBitmap src = RowCoded(8, 2);
    // srcLeft -2 with step 0.5: the first four columns fall left of source column 0.
    KBitmap dst(12, 2);
    dst.Fill(0);
    // The step is (2 - -2) / 8 = 0.5, so column 4 is the first to reach source column 0. The
    // columns before it keep their old value instead of repeating the source's edge.
    dst.StretchBlt<KColorOp::Copy>(0, 0, 8, 1, src, -2.0f, 0.0f, 2.0f, 1.0f, 0xFF000000u);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.At(x, 0), 0u) << x;
    for (int x = 4; x <= 8; ++x)
        EXPECT_EQ(dst.At(x, 0) & 0xFFFFFFu, KBitmap::SampleBilinear(src, 0.5f * float(x - 4), 0.0f) & 0xFFFFFFu) << x;
    // Clipping the start does not shift the image.
    KBitmap whole(12, 2), cut(12, 2);
    whole.Fill(0);
    cut.Fill(0);
    // The step is 7 / 10, so the first visible column, 3, must still sample at 2.1.
    cut.SetClipRect({3, 0, 11, 1});
    whole.StretchBlt<KColorOp::Copy>(0, 0, 10, 1, src, 0.0f, 0.0f, 7.0f, 1.0f, 0xFF000000u);
    cut.StretchBlt<KColorOp::Copy>(0, 0, 10, 1, src, 0.0f, 0.0f, 7.0f, 1.0f, 0xFF000000u);
    for (int x = 3; x <= 10; ++x)
        EXPECT_EQ(cut.At(x, 0), whole.At(x, 0)) << x;
}

TEST(KRasterShapes, StretchAddAndOverflowWraps)
{
    KBitmap src(2, 2);
    src.Fill(0x000000C8u);  // blue 200 (the sample is 198 after the sampler's rounding)
    KBitmap dst(2, 2);
    dst.Fill(0x77000064u);
    // 100 + 198 = 298 wraps to 42 within blue, with no carry into green, and the destination's
    // alpha 0x77 stays.
    dst.StretchBlt<KColorOp::AddAndOverflow>(0, 0, 1, 1, src, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    const uint32_t s = KBitmap::SampleBilinear(src, 0.0f, 0.0f) & 255u;
    EXPECT_EQ(dst.At(0, 0), 0x77000000u | ((100u + s) & 255u));
    // One destination pixel wide: every row samples only at the left edge.
    const KBitmap coded = RowCoded(5, 2);
    KBitmap one(3, 2);
    one.Fill(0);
    // Left and right are the same column, so the width difference is zero and no step can be
    // divided from it.
    one.StretchBlt<KColorOp::Copy>(1, 0, 1, 1, coded, 3.0f, 0.0f, 4.0f, 1.0f, 0xFF000000u);
    EXPECT_EQ(one.At(1, 0) & 0xFFFFFFu, KBitmap::SampleBilinear(coded, 3.0f, 0.0f) & 0xFFFFFFu);
}

TEST(KRasterShapes, StretchTiledRangeOutsideTheSourceDrawsNothing)
{
    const KBitmap src = RowCoded(4, 4);
    KBitmap dst(6, 6);
    dst.Fill(0x01020304u);
    // Source rows 7 to 9 lie beyond the four rows available, and columns -9 to -7 in the next call
    // lie before the first.
    dst.StretchBltH<KColorOp::Copy>(0, 0, 5, 5, src, 0.0f, 7, 3.0f, 9, 0xFF000000u);
    dst.StretchBltV<KColorOp::Copy>(0, 0, 5, 5, src, -9, 0.0f, -7, 3.0f, 0xFF000000u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.At(x, y), 0x01020304u);
}

}  // namespace
