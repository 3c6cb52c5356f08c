// The memory device context: copies, stretches and the alpha blends with their tiled forms, over
// system bitmaps, within the context's clip.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/KSysBitmap.h"
#include "platform/window/KWin32DC.h"

namespace
{
// The bitmap is declared before the context, so on destruction the context goes first, while its
// selected bitmap still exists.
struct Surface
{
    Surface(int w, int h, uint32_t fill) : bitmap(KSysBitmap::Create32(w, h))
    {
        dc.SelectBitmap(bitmap.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                At(x, y) = fill;
    }
    // The index counts whole 32-bit pixels, with the bitmap's width as the row step; there is no
    // bounds check, so callers must stay within the surface.
    uint32_t& At(int x, int y) { return static_cast<uint32_t*>(bitmap->GetBits())[y * bitmap->GetWidth() + x]; }

    std::unique_ptr<KSysBitmap> bitmap;
    KWin32DC dc;
};

constexpr uint32_t kTile[4] = {0xFF000011u, 0xFF000022u, 0xFF000033u, 0xFF000044u};

// Four columns of distinct blues, the row number in green.
struct TileSource : Surface
{
    TileSource() : Surface(4, 3, 0)
    {
        // Each pixel names its own position: column 2 of row 1 is 0xFF000033 | 0x100 = 0xFF000133,
        // so a wrong column or row shows in the value.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                At(x, y) = kTile[x] | uint32_t(y) << 8;
    }
};

TEST(KWin32DC, TiledBlendOfTenColumnsOverATileOfFourCutsTheLastToTwo)
{
    TileSource src;
    Surface dst(12, 7, 0xFF808080u);
    // Both rectangles are given by inclusive corners: columns 1 to 10 and rows 0 to 6, from source
    // columns 0 to 3 and rows 0 to 2. Ten columns split into 4 + 4 + 2, seven rows into 3 + 3 + 1.
    ASSERT_TRUE(dst.dc.AlphaBlendTile(1, 0, 10, 6, src.dc, 0, 0, 3, 2, 255, false));
    for (int y = 0; y < 7; ++y)
    {
        EXPECT_EQ(dst.At(0, y), 0xFF808080u);
        EXPECT_EQ(dst.At(11, y), 0xFF808080u);
        // The pattern starts at the destination's left edge, not at column 0: x = 10 gives (10 -
        // 1) % 4 = 1, the second tile colour.
        for (int x = 1; x <= 10; ++x)
            EXPECT_EQ(dst.At(x, y), kTile[(x - 1) % 4] | uint32_t(y % 3) << 8) << x << ", " << y;
    }
}

TEST(KWin32DC, OneAxisTilesStretchTheOtherAxis)
{
    TileSource src;
    Surface dst(8, 5, 0);
    // Stretched across (4 source columns onto 8), repeated down every 3 rows.
    ASSERT_TRUE(dst.dc.AlphaBlendTileV(0, 0, 7, 4, src.dc, 0, 0, 3, 2, 255, false));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.At(x, y), kTile[x / 2] | uint32_t(y % 3) << 8) << x << ", " << y;
    // Stretched down (3 rows onto 5: rows 0 0 1 1 2), repeated across every 4 columns.
    Surface across(6, 5, 0);
    ASSERT_TRUE(across.dc.AlphaBlendTileH(0, 0, 5, 4, src.dc, 0, 0, 3, 2, 255, false));
    // Five rows from three follow y * 3 / 5, rounded down: 0, 0.6, 1.2, 1.8 and 2.4.
    const int rows[5] = {0, 0, 1, 1, 2};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(across.At(x, y), kTile[x % 4] | uint32_t(rows[y]) << 8) << x << ", " << y;
}

TEST(KWin32DC, BlendFormulas)
{
    // In the second case the alpha byte comes from 0 x 128 / 255 + 255 x 127 / 255 = 127, the 0x7F
    // of the result. The last two are the ends of the scale: a constant of 0 leaves the
    // destination, and 255 with an opaque source replaces it.
    struct Case
    {
        uint32_t source, destination;
        uint8_t constant;
        bool perPixel;
        uint32_t expected;
    } cases[] = {
        // Premultiplied half-transparent grey over light grey: 128 + 200 x 127 / 255.
        {0x80808080u, 0xC8C8C8C8u, 255, true, 0xE4E4E4E4u},
        // The constant alone, the alpha byte blended like the colours: 100 x 128 / 255 + 200 x 127 / 255.
        {0x00646464u, 0xFFC8C8C8u, 128, false, 0x7F969696u},
        {0xFF102030u, 0x11223344u, 0, true, 0x11223344u},
        {0xFF102030u, 0x11223344u, 255, true, 0xFF102030u},
    };
    for (const Case& c : cases)
    {
        Surface src(1, 1, c.source);
        Surface dst(1, 1, c.destination);
        // With inclusive corners, four zeros are a rectangle of one pixel, not an empty one.
        ASSERT_TRUE(dst.dc.AlphaBlend(0, 0, 0, 0, src.dc, 0, 0, 0, 0, c.constant, c.perPixel));
        EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.source << " over " << c.destination;
    }
}

TEST(KWin32DC, NothingOutsideTheClipOrForReversedRectangles)
{
    Surface src(4, 4, 0xFFFFFFFFu);
    Surface dst(6, 6, 0xFF000000u);
    // The right edge 2 lies before the left edge 3, and in the next call the bottom before the
    // top. Both succeed without drawing; the loop below would find stray white pixels outside the
    // clip.
    EXPECT_TRUE(dst.dc.AlphaBlend(3, 0, 2, 5, src.dc, 0, 0, 3, 3, 255, false));
    EXPECT_TRUE(dst.dc.AlphaBlend(0, 3, 5, 2, src.dc, 0, 0, 3, 3, 255, false));
    // The clip's corners are inclusive too, leaving the four pixels from (2, 2) to (3, 3). BitBlt
    // takes a width and a height instead.
    ASSERT_TRUE(dst.dc.SelectClipRect(2, 2, 3, 3));
    EXPECT_TRUE(dst.dc.BitBlt(0, 0, 6, 6, src.dc, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool inside = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            EXPECT_EQ(dst.At(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << ", " << y;
        }
    // A huge tiled destination visits only what the clip shows.
    EXPECT_TRUE(
        dst.dc.AlphaBlendTile(-2000000000, -2000000000, 2000000000, 2000000000, src.dc, 0, 0, 0, 0, 255, false));
}

TEST(KWin32DC, StretchTakesTheNearestPixelAndSkipsWhatLiesOutsideTheSource)
{
    Surface src(2, 1, 0);
    src.At(0, 0) = 1;
    src.At(1, 0) = 2;
    // The fill of 9 occurs nowhere in the source, so an untouched pixel can be told from a copied
    // one.
    Surface dst(6, 1, 9);
    ASSERT_TRUE(dst.dc.StretchBlt(0, 0, 4, 1, src.dc, 0, 0, 2, 1));
    EXPECT_EQ(dst.At(0, 0), 1u);
    EXPECT_EQ(dst.At(1, 0), 1u);
    EXPECT_EQ(dst.At(2, 0), 2u);
    EXPECT_EQ(dst.At(3, 0), 2u);
    ASSERT_TRUE(dst.dc.BitBlt(4, 0, 2, 1, src.dc, 1, 0));
    EXPECT_EQ(dst.At(4, 0), 2u);
    EXPECT_EQ(dst.At(5, 0), 9u);  // source column 2 does not exist
}

TEST(KWin32DC, OnlyThirtyTwoBitSurfacesDraw)
{
    std::unique_ptr<KSysBitmap> indexed(KSysBitmap::Create8(4, 4, nullptr));
    KWin32DC eight;
    eight.SelectBitmap(indexed.get());
    Surface dst(4, 4, 0);
    EXPECT_FALSE(dst.dc.BitBlt(0, 0, 4, 4, eight, 0, 0));
    // A context with no bitmap selected refuses to draw and to take a clip.
    KWin32DC none;
    EXPECT_FALSE(none.BitBlt(0, 0, 4, 4, dst.dc, 0, 0));
    EXPECT_FALSE(none.SelectClipRect(0, 0, 1, 1));
}
}  // namespace
