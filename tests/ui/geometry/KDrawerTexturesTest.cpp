// The drawer's texture, selection and curve operations and the bitmap's blended line, each
// against a plain reference drawn pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"

namespace
{
// A source whose every pixel differs from every other.
KBitmap Numbered(int32_t width, int32_t height)
{
    // The colour holds the row above the low byte and the column in it: pixel (3, 2) is
    // 0xFF000203. Columns stay distinct up to a width of 256; beyond that, x would run into the
    // row's bits.
    KBitmap b(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.At(x, y) = 0xFF000000u | uint32_t(y * 256 + x);
    return b;
}

struct Target
{
    // The drawer keeps working on the bitmap member through the pointer set here, so a Target
    // should stay where it was built. The clip rectangle is inclusive, hence the - 1.
    Target(int32_t width, int32_t height) : bitmap(width, height)
    {
        bitmap.Fill(0xFF000000u);
        drawer.SetTarget(&bitmap);
        drawer.SetClipRect(KRect{0, 0, width - 1, height - 1});
    }
    KBitmap bitmap;
    KDrawerToKBitmap drawer;
};

// Walks the size of the first bitmap only, so the second must be at least as large.
int CountDifferences(const KBitmap& a, const KBitmap& b)
{
    int n = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            n += a.At(x, y) != b.At(x, y);
    return n;
}

// Source coordinate of a patterned piece: the piece's own source span repeated.
int32_t Tiled(int32_t offset, int32_t sourceStart, int32_t sourceLength) { return sourceStart + offset % sourceLength; }

TEST(KDrawerTextures, NinePatchKeepsCornersAndTilesEdgesSidesAndCentre)
{
    KBitmap source = Numbered(32, 32);
    Target t(100, 50);
    t.drawer.DrawBitmapNinePatch(KRect{0, 0, 99, 49}, &source, KRect{0, 0, 31, 31}, 8, 8, 3, 3, 3, 255, KColorOp::Copy);

    // The reference: the 32-pixel source cut 8 | 16 | 8 on both axes, the 100 x 50 destination
    // 8 | 84 | 8 across and 8 | 34 | 8 down; the middle spans repeat their 16 source pixels.
    KBitmap expected(100, 50);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
        {
            // Traced across: x = 30 lies in the middle span, 22 pixels in, and 22 % 16 = 6 gives
            // source column 14. x = 92 starts the right border at source column 24.
            const int32_t sx = x < 8 ? x : (x >= 92 ? x - 92 + 24 : Tiled(x - 8, 8, 16));
            const int32_t sy = y < 8 ? y : (y >= 42 ? y - 42 + 24 : Tiled(y - 8, 8, 16));
            expected.At(x, y) = source.At(sx, sy);
        }
    EXPECT_EQ(CountDifferences(t.bitmap, expected), 0);
}

// Records the blits it is asked for, in order, as "operation dst <- src".
class BlitRecorder : public KDrawer
{
public:
    BlitRecorder() = default;
    void BitBlt(KRect dst, KBitmap*, int srcX, int srcY, int, KColorOp) override
    {
        // A plain copy is given no source rectangle, only its corner, so the source is noted with
        // the destination's size.
        Note("copy", dst, KRect{srcX, srcY, srcX + dst.right - dst.left, srcY + dst.bottom - dst.top});
    }
    void StretchBlt(KRect dst, KBitmap*, KRect src, int, KColorOp) override { Note("stretch", dst, src); }
    // The notes name the repeating direction while the methods name the stretching one: the sides
    // arrive here, the top and bottom edges through StretchBltV.
    void StretchBltH(KRect dst, KBitmap*, KRect src, int, KColorOp) override { Note("vpattern", dst, src); }
    void StretchBltV(KRect dst, KBitmap*, KRect src, int, KColorOp) override { Note("hpattern", dst, src); }
    void PatBlt(KRect dst, KBitmap*, KRect src, int, KColorOp) override { Note("pattern", dst, src); }

    std::vector<std::string> calls;

private:
    static std::string Size(const KRect& r)
    {
        // Rectangles are inclusive, so 0 to 99 is written as 100.
        return std::to_string(r.right - r.left + 1) + "x" + std::to_string(r.bottom - r.top + 1) + "@" +
               std::to_string(r.left) + "," + std::to_string(r.top);
    }
    void Note(const char* what, const KRect& dst, const KRect& src)
    {
        calls.push_back(std::string(what) + " " + Size(dst) + " <- " + Size(src));
    }
};

TEST(KDrawerTextures, NinePatchPiecesHaveTheirSizesAndModes)
{
    KBitmap source(32, 32);
    BlitRecorder drawer;
    // The first of the three modes belongs to the centre: 0 stretches it here, and 3 repeats it in
    // the call without borders below.
    drawer.DrawBitmapNinePatch(KRect{0, 0, 99, 49}, &source, KRect{0, 0, 31, 31}, 8, 8, 0, 1, 2, 255, KColorOp::Copy);
    const std::vector<std::string> expected = {
        "hpattern 84x8@8,0 <- 16x8@8,0",  "hpattern 84x8@8,42 <- 16x8@8,24",  // top and bottom edges
        "copy 8x8@0,0 <- 8x8@0,0",        "copy 8x8@0,42 <- 8x8@0,24",        // corners
        "copy 8x8@92,0 <- 8x8@24,0",      "copy 8x8@92,42 <- 8x8@24,24",      //
        "vpattern 8x34@0,8 <- 8x16@0,8",  "vpattern 8x34@92,8 <- 8x16@24,8",  // sides
        "stretch 84x34@8,8 <- 16x16@8,8",                                     // centre
    };
    // Comparing the whole list also fixes the order of the pieces, so drawing the same pieces in
    // another order fails.
    EXPECT_EQ(drawer.calls, expected);

    BlitRecorder plain;
    plain.DrawBitmapNinePatch(KRect{0, 0, 99, 49}, &source, KRect{0, 0, 31, 31}, 0, 0, 3, 0, 0, 255, KColorOp::Copy);
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"pattern 100x50@0,0 <- 32x32@0,0"}))
        << "without borders only the centre, the whole of both";
}

TEST(KDrawerTextures, NinePatchOfTheSourcesSizeIsOneUnscaledCopy)
{
    KBitmap source = Numbered(32, 32);
    Target t(60, 60);
    // Modes that do not exist are not even looked at.
    t.drawer.DrawBitmapNinePatch(KRect{10, 12, 41, 43}, &source, KRect{0, 0, 31, 31}, 8, 8, 9, 9, 9, 255,
                                 KColorOp::Copy);
    // The destination runs from 10 to 41 and from 12 to 43, which is 32 x 32 like the source, so
    // each pixel must arrive unscaled at an offset of 10, 12.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(t.bitmap.At(x + 10, y + 12), source.At(x, y)) << x << ", " << y;
    // The pixel just left of the destination must keep the target's black.
    EXPECT_EQ(t.bitmap.At(9, 12), 0xFF000000u);
}

TEST(KDrawerTextures, FillModesAndTheirFaults)
{
    KBitmap source = Numbered(4, 4);
    Target t(20, 20);
    t.drawer.DrawBitmapFill(KRect{0, 0, 7, 7}, &source, KRect{0, 0, 3, 3}, 3, 255, KColorOp::Copy);
    // The 4 x 4 source repeats, so (5, 6) takes its colour from (5 % 4, 6 % 4) = (1, 2).
    EXPECT_EQ(t.bitmap.At(5, 6), source.At(1, 2)) << "pattern repeats the source";
    KTestExceptions::ExpectException(
        [&] {
            t.drawer.DrawBitmapFill(KRect{0, 0, 7, 7}, &source, KRect{0, 0, 3, 3}, 4, 255, KColorOp::Copy);
        },
        "Invalid bitmap layout flags specified for processing.", 0);
    KBitmap empty;
    Target u(20, 20);
    // Modes 4 and -1 are in the list on purpose: mode 4 raised an exception above with a filled
    // source, and with an empty one it must not.
    for (int mode : {0, 3, 4, -1})
        u.drawer.DrawBitmapFill(KRect{0, 0, 7, 7}, &empty, KRect{0, 0, 3, 3}, mode, 255, KColorOp::Copy);
    u.drawer.DrawBitmapNinePatch(KRect{0, 0, 9, 9}, &empty, KRect{0, 0, 3, 3}, 1, 1, 4, 4, 4, 255, KColorOp::Copy);
    EXPECT_EQ(u.bitmap.At(0, 0), 0xFF000000u) << "an empty bitmap draws nothing and raises nothing";
}

TEST(KDrawerTextures, TranslucentRectangleIsAFaintFillInAnOpaqueFrame)
{
    // The same two corners in both orders: the rectangle must come out alike when right and bottom
    // are given first.
    for (const KRect corners : {KRect{2, 3, 12, 10}, KRect{12, 10, 2, 3}})
    {
        Target t(20, 20);
        t.drawer.DrawTranslucentRectangle(corners.left, corners.top, corners.right, corners.bottom, 0xFFFF0000u);
        // Two opposite corners, one point on the top edge and one on the left edge, which shows
        // that both given corners belong to the frame.
        for (const KPoint p : {KPoint{2, 3}, KPoint{12, 10}, KPoint{7, 3}, KPoint{2, 6}})
        {
            // The margin below 255 leaves room for rounding in the blend; green and blue must stay
            // exactly zero.
            EXPECT_GE((t.bitmap.At(p.x, p.y) >> 16) & 0xFFu, 250u) << "the frame is opaque red";
            EXPECT_EQ(t.bitmap.At(p.x, p.y) & 0x0000FFFFu, 0u);
        }
        // (255 x 50 + 50) / 256 = 50: about a fifth of the red over black.
        const uint32_t red = (t.bitmap.At(7, 6) >> 16) & 0xFFu;
        EXPECT_NEAR(double(red), 50.0, 2.0);
        EXPECT_EQ(t.bitmap.At(7, 6) & 0x0000FFFFu, 0u);
        // One pixel right of the inclusive right edge at 12.
        EXPECT_EQ(t.bitmap.At(13, 10), 0xFF000000u) << "nothing outside";
    }
}

TEST(KDrawerTextures, PolylineNeedsTwoPoints)
{
    Target t(20, 20);
    // A copy taken before drawing, since the target itself is black and not blank.
    KBitmap before(t.bitmap);
    KList<KPointF> points;
    points.Add(KPointF{2.0, 2.0});
    t.drawer.DrawPolylineF(points, 0xFFFFFFFFu, KColorOp::Alphablend);
    EXPECT_EQ(CountDifferences(t.bitmap, before), 0);
    points.Add(KPointF{15.0, 12.0});
    t.drawer.DrawPolylineF(points, 0xFFFFFFFFu, KColorOp::Alphablend);
    // The line spans 13 columns, from 2 to 15, so more than 10 changed pixels shows a whole line
    // without fixing its exact coverage.
    EXPECT_GT(CountDifferences(t.bitmap, before), 10);
}

TEST(KDrawerTextures, LineBlendToStartsAtTheCurrentPoint)
{
    KBitmap a(20, 20), b(20, 20);
    a.Fill(0xFF000000u);
    b.Fill(0xFF000000u);
    a.currentPoint = KPoint{0, 0};
    // The current point remains at 0, 0 after this call, which the comparison with LineBlend from
    // 0, 0 below depends on.
    a.LineBlendTo(KPoint{0, 0}, 0xFFFFFFFFu, 200);
    EXPECT_EQ(CountDifferences(a, b), 0) << "the current point itself draws nothing";
    a.LineBlendTo(KPoint{10, 5}, 0xFFFFFFFFu, 200);
    b.LineBlend(0, 0, 10, 5, 0xFFFFFFFFu, 200);
    EXPECT_EQ(CountDifferences(a, b), 0) << "one line from the current point";
    EXPECT_EQ(a.currentPoint, (KPoint{10, 5}));
    // At x = 5 the line passes y = 2.5, so its ink may fall in row 2 or row 3. Joining both pixels
    // accepts either and still fails when both are black.
    EXPECT_NE(a.At(5, 2) | a.At(5, 3), 0xFF000000u);
}

}  // namespace
