// KBitmap storage, creation, clipping, copies, indexed bitmaps, the system bitmap, sampling and
// scaling, and the whole-bitmap operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "common/KAllocationCounter.h"
#include "common/KTestExceptions.h"
#include "graphics/KBitmap.h"
#include "graphics/KColorRGB.h"
#include "graphics/KRasterReference.h"
#include "platform/window/KSysBitmap.h"
#include "platform/window/KSysIcon.h"

namespace
{
namespace R = KRasterReference;

// The arguments are not masked, so a value outside 0 to 255 spills into the neighbouring channels.
// Blue sits in the lowest byte: Word(1, 2, 3, 4) is 0x04030201.
uint32_t Word(int b, int g, int r, int a)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// The values stay distinct while the bitmap is at most 1000 pixels wide; pixel (4, 3) gets 3004.
// The top bit keeps even pixel (0, 0) from reading as 0, the value a fresh system bitmap holds.
void Number(KBitmap& b)
{
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            b.At(x, y) = uint32_t(y * 1000 + x) | 0x80000000u;
}

// Three channels vary with the index, so a palette entry that lands in the wrong slot shows up:
// entry 77 is Word(77, 178, 38, 200).
uint32_t Palette(int i) { return Word(i, 255 - i, i / 2, 200); }

KBitmap Indexed(int w, int h)
{
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = Palette(i);
    KBitmap b;
    b.CreateIndexed(w, h, palette);
    // Index (x, y) is y * 16 + x, distinct up to 16 x 16. Rows are stepped by the index stride and
    // not by w, because a row can be longer than the bitmap is wide; the padding bytes are left
    // unwritten.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.GetIndices()[y * b.GetIndexStride() + x] = uint8_t(y * 16 + x);
    return b;
}

// Clip rectangles include their right and bottom edges, so a bitmap without columns and rows has
// right and bottom at -1.
TEST(KBitmap, EmptyBitmapHasTheEmptyClip)
{
    KBitmap b;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, -1, -1}));
    for (int w : {0, -5})
    {
        // Starting from a filled size makes Create drop existing storage. A width of 0 or less
        // also takes the height to 0, although 10 was asked for.
        KBitmap c(10, 10);
        c.Create(w, 10);
        EXPECT_EQ(c.GetWidth(), 0);
        EXPECT_EQ(c.GetHeight(), 0);
        EXPECT_EQ(c.GetPixels(), nullptr);
        EXPECT_EQ(c.GetClipRect(), (KRect{0, 0, -1, -1}));
    }
}

TEST(KBitmap, CreateAtTheCurrentSizeKeepsThePixelsAndTheSystemBitmapState)
{
    KBitmap b(5, 4);
    Number(b);
    const uint32_t* before = b.GetPixels();
    // The size is unchanged, so Create returns with the old storage and ignores the request for a
    // system bitmap. A caller that needs a cleared bitmap or a surface cannot rely on Create
    // alone.
    b.Create(5, 4, true);
    EXPECT_EQ(b.GetPixels(), before);
    EXPECT_EQ(b.GetSystemBitmap(), nullptr);
    EXPECT_EQ(b.At(4, 3), 3004u | 0x80000000u);
    // One more column forces new storage, and now the system flag counts: the numbered pixels are
    // gone.
    b.Create(6, 4, true);
    ASSERT_NE(b.GetSystemBitmap(), nullptr);
    EXPECT_EQ(b.GetSystemBitmap()->GetBits(), b.GetPixels());
    EXPECT_EQ(b.At(5, 3), 0u);  // a system bitmap starts zeroed
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, 5, 3}));
}

// Either way of failing must leave the bitmap empty with its old 8 x 8 storage gone, not half set
// up with the new size and no pixels.
TEST(KBitmap, FailedOrOversizeCreateLeavesItEmpty)
{
    struct Case
    {
        int w, h;
        bool system;
    };
    // 2^30 pixels and more, also where w x h overflows 32 bits.
    const Case cases[] = {{32768, 32768, false},
                          {65536, 65536, false},
                          {2147483647, 2147483647, false},
                          {32768, 32768, true},
                          {2147483647, 3, true}};
    // 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and look like a tiny request, so the
    // size has to be worked out in a wider type or checked first.
    for (const Case& c : cases)
    {
        KBitmap b(8, 8);
        // The two paths fail differently: a system bitmap raises the program's own exception with
        // this text, plain storage raises std::bad_alloc. Code that catches one does not see the
        // other.
        if (c.system)
            KTestExceptions::ExpectException([&] { b.Create(c.w, c.h, true); },
                                             "Could not create system bitmap with direct access.", 0);
        else
            EXPECT_THROW(b.Create(c.w, c.h, false), std::bad_alloc);
        EXPECT_TRUE(b.IsEmpty()) << c.w;
        EXPECT_EQ(b.GetPixels(), nullptr);
        EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, -1, -1}));
        b.FillRectangle<KColorOp::Copy>(0, 0, 100, 100, 1);  // an empty bitmap takes every kernel
    }
}

TEST(KBitmap, SetClipRectIsHeldInsideAndTheSystemBitmapGetsItAsGiven)
{
    KBitmap b(100, 50, true);
    // The bitmap cuts the rectangle to its pixels, 0 to 99 by 0 to 49, while the surface keeps the
    // raw -5 and 1000. The two clips may therefore differ after one call.
    b.SetClipRect({-5, -5, 1000, 1000});
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, 99, 49}));
    const KSysBitmap* s = b.GetSystemBitmap();
    EXPECT_EQ(s->ClipLeft(), -5);
    EXPECT_EQ(s->ClipBottom(), 1000);
    // Left 60 lies right of 20. The edges are kept as given and not swapped, since swapping would
    // open a region the caller closed.
    b.SetClipRect({60, 10, 20, 30});
    EXPECT_EQ(b.GetClipRect(), (KRect{60, 10, 20, 30}));  // empty: lets nothing through
    b.ResetClipRect();
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, 99, 49}));
    // Resetting reaches the surface too; otherwise its right edge would still be 20 from the call
    // before.
    EXPECT_EQ(s->ClipRight(), 99);
}

// The target starts with a surface, an alpha surface and a narrowed clip, all tied to the old 40 x
// 40 storage. CopyFrom has to drop all three, as a leftover clip or surface would describe pixels
// that no longer exist.
TEST(KBitmap, CopyFromOntoAFullBitmapReplacesItsStorage)
{
    KBitmap a(7, 3);
    Number(a);
    KBitmap b(40, 40, true);  // a system bitmap that owns its pixels: freed, not leaked (ASan)
    b.CreateAlphaSystemBitmap();
    b.SetClipRect({1, 1, 2, 2});
    b.CopyFrom(a);
    EXPECT_EQ(b.GetWidth(), 7);
    EXPECT_EQ(b.GetSystemBitmap(), nullptr);
    EXPECT_EQ(b.GetAlphaSystemBitmap(), nullptr);
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, 6, 2}));
    EXPECT_NE(b.GetPixels(), a.GetPixels());
    EXPECT_EQ(std::memcmp(b.GetPixels(), a.GetPixels(), 7 * 3 * 4), 0);
    KBitmap c(b);
    EXPECT_EQ(c.At(6, 2), a.At(6, 2));
    // Assignment may change the format as well: a 32-bit bitmap takes over the indexed layout of
    // its source.
    c = Indexed(3, 2);
    EXPECT_TRUE(c.IsIndexed());
}

TEST(KBitmap, CopyFromCopiesPaddedIndexRowsRowByRow)
{
    // Width 5: the system bitmap's index rows are 8 bytes apart, the copy's 5.
    KBitmap a = Indexed(5, 3);
    ASSERT_NE(a.GetSystemBitmap(), nullptr);
    // Rows of the surface are rounded up to a multiple of 4 bytes, so 5 indices take 8. Copying
    // the block in one go would shift each row after the first by 3 more bytes.
    EXPECT_EQ(a.GetIndexStride(), 8);
    KBitmap b(9, 9);
    b.CopyFrom(a);
    ASSERT_TRUE(b.IsIndexed());
    EXPECT_EQ(b.GetSystemBitmap(), nullptr);
    EXPECT_EQ(b.GetIndexStride(), 5);
    // Palette and indices share one block in the copy: 256 entries of 4 bytes come first, hence
    // the offset of 1024.
    EXPECT_EQ(b.GetIndices(), reinterpret_cast<uint8_t*>(b.GetPalette()) + 1024);  // right behind the palette
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.GetIndices()[y * 5 + x], y * 16 + x);
    EXPECT_EQ(b.GetPalette()[77], Palette(77));
    // And back into padded rows.
    ASSERT_NE(b.CreateSystemBitmap(), nullptr);
    EXPECT_EQ(b.GetIndexStride(), 8);
    // The same index has moved from byte 2 * 5 + 4 = 14 to byte 2 * 8 + 4 = 20, so index positions
    // must be worked out from the current stride after such a call.
    EXPECT_EQ(b.GetIndices()[2 * 8 + 4], 2 * 16 + 4);
}

TEST(KBitmap, IndexedFillSetAlphaAndInvertTouchOnlyThePalette)
{
    KBitmap b = Indexed(4, 4);
    std::vector<uint8_t> before(b.GetIndices(), b.GetIndices() + 4 * b.GetIndexStride());
    // Filling an indexed bitmap sets the palette entries to one colour and leaves the indices
    // alone. The picture turns uniform, but the original colours cannot be had back from it.
    b.Fill(Word(1, 2, 3, 4));
    EXPECT_EQ(b.GetPalette()[255], Word(1, 2, 3, 4));
    b.SetAlpha(99);
    EXPECT_EQ(b.GetPalette()[0], Word(1, 2, 3, 99));
    // Inverting takes 255 minus each colour channel, 1 to 254, and keeps the alpha of 99. Doing it
    // twice gives the first colours again, which the Invert call below relies on.
    b.InvertColors();
    EXPECT_EQ(b.GetPalette()[128], Word(254, 253, 252, 99));
    b.Invert();
    EXPECT_EQ(b.GetPalette()[128], Word(1, 2, 3, 99));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), b.GetIndices()));
    // On 32-bit pixels a factor of 0 would pull the channels to 127, so unchanged entries prove
    // that the call did nothing here.
    b.ChangeContrastBrightness(0, 0);  // indexed: untouched
    EXPECT_EQ(b.GetPalette()[3], Word(1, 2, 3, 99));
}

TEST(KBitmap, WholeBitmapOperationsOn32BitPixels)
{
    KBitmap b(3, 3);
    b.Fill(Word(10, 20, 30, 40));
    b.SetAlpha(7);
    b.InvertColors();
    EXPECT_EQ(b.At(2, 2), Word(245, 235, 225, 7));
}

TEST(KBitmap, FlipVerticalLeavesTheMiddleRowOfAnOddHeight)
{
    KBitmap b(2, 3);
    Number(b);
    // With three rows, rows 0 and 2 trade places and row 1 is its own partner. Pixel (1, 0) then
    // holds 2001, the number it had in row 2.
    b.FlipVertical();
    EXPECT_EQ(b.At(1, 0), 2001u | 0x80000000u);
    EXPECT_EQ(b.At(1, 1), 1001u | 0x80000000u);
    EXPECT_EQ(b.At(0, 2), 0u | 0x80000000u);
    KBitmap i = Indexed(3, 2);
    i.FlipVertical();
    EXPECT_EQ(i.GetIndices()[2], 16 + 2);
    // The second row begins at the index stride, not at 3, and now starts with index 0 from the
    // former first row.
    EXPECT_EQ(i.GetIndices()[i.GetIndexStride()], 0);
}

TEST(KBitmap, SoftenBlendsInRasterOrderAndSkipsSmallBitmaps)
{
    // Softening needs a neighbour on all four sides. A bitmap with fewer than 3 columns or rows
    // has no such pixel and stays as it was; both have 10 pixels, the 40 bytes compared below.
    KBitmap small(2, 5), tall(5, 2);
    Number(small);
    Number(tall);
    KBitmap s0(small), t0(tall);
    small.Soften(0.5f);
    tall.Soften(0.5f);
    EXPECT_EQ(std::memcmp(small.GetPixels(), s0.GetPixels(), 40), 0);
    EXPECT_EQ(std::memcmp(tall.GetPixels(), t0.GetPixels(), 40), 0);

    KBitmap b(4, 3);
    R::Random rnd(3);
    rnd.Fill(b);
    R::Image im = R::Image::Of(b);
    // 0.3 x 255 = 76.5 is cut to 76, so the old pixel gets weight 179 and its neighbours 76.
    const uint32_t k = uint32_t(0.3f * 255.0f) & 255u;
    // Just the two inner pixels of the 4 x 3 bitmap change; the border is read but not written.
    for (int y = 1; y < 2; ++y)
        for (int x = 1; x < 3; ++x)
        {
            const R::Px o = R::Split(im.get(x, y));
            R::Px out{};
            for (int c = 0; c < 4; ++c)
            {
                int m = 0;
                // Each neighbour is quartered before adding, which loses fractions: four
                // neighbours of 255 give 4 x 63 = 252. Adding first and then dividing would give
                // other values.
                for (uint32_t n : {im.get(x, y - 1), im.get(x, y + 1), im.get(x - 1, y), im.get(x + 1, y)})
                    m += R::Split(n).c[c] >> 2;
                // The weights add up to 255 but the shift divides by 256. An old value of 100 with
                // a neighbour sum of 252 gives (100 x 179 + 252 x 76) >> 8 = 144.
                out.c[c] = (o.c[c] * (255 - int(k)) + m * int(k)) >> 8;
            }
            // The result goes back into the image being read, so pixel (2, 1) sees the softened
            // pixel (1, 1) on its left. Writing to a separate image would break the match.
            im.at(x, y) = R::Join(out);
        }
    b.Soften(0.3f);
    EXPECT_EQ(R::FirstDifference(b, im), "");
}

TEST(KBitmap, TakeOverMovesTheStorageToOneOwner)
{
    KBitmap a(6, 2, true);
    Number(a);
    uint32_t* pixels = a.GetPixels();
    KSysBitmap* system = a.GetSystemBitmap();
    KBitmap b(3, 3);
    // The pointers move without a copy, and the 3 x 3 storage of b gives way. The source must end
    // up empty, or both destructors would free the same pixels.
    b.TakeStorage(a);
    EXPECT_EQ(b.GetPixels(), pixels);
    EXPECT_EQ(b.GetSystemBitmap(), system);
    EXPECT_EQ(b.GetClipRect(), (KRect{0, 0, 5, 1}));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetSystemBitmap(), nullptr);
}

// ClipBlitRect narrows the destination r and moves the source origin o along with its left and top
// edges. It returns true when nothing is left to draw.
TEST(KBitmap, ClipBlitRectSteps)
{
    KBitmap b(20, 10);
    b.SetClipRect({2, 1, 15, 8});
    struct Case
    {
        KRect r;
        KPoint o;
        int sw, sh;
        bool empty;
        KRect out;
        KPoint oOut;
    };
    // In the third case a source 4 wide ends the row at 3 + 4 - 1 = 6. In the last, left moves
    // from -100 to 2, so the origin goes from 100 to 202; top moves by 101, from 101 to 202.
    const Case cases[] = {
        {{0, 0, 5, 5}, {0, 0}, 50, 50, false, {2, 1, 5, 5}, {2, 1}},   // left and top onto the clip
        {{5, 2, 9, 3}, {-3, 0}, 50, 50, false, {8, 2, 9, 3}, {0, 0}},  // negative source origin
        {{3, 3, 12, 4}, {0, 0}, 4, 50, false, {3, 3, 6, 4}, {0, 0}},   // cut at the source's width
        {{5, 5, 4, 6}, {0, 0}, 50, 50, true, {}, {}},                  // inverted
        {{16, 0, 30, 3}, {0, 0}, 50, 50, true, {}, {}},                // right of the clip
        {{3, 3, 12, 4}, {60, 0}, 50, 50, true, {}, {}},                // origin beyond the source
        {{-100, -100, 100, 100}, {100, 101}, 250, 250, false, {2, 1, 15, 8}, {202, 202}},
    };
    for (const Case& c : cases)
    {
        KRect r = c.r;
        KPoint o = c.o;
        const bool empty = b.ClipBlitRect(r, c.sw, c.sh, o);
        EXPECT_EQ(empty, c.empty) << c.r.left << "," << c.r.top;
        // After a result of true the rectangle and origin are not compared, so nothing here
        // promises their contents in that case.
        if (!empty && !c.empty)
        {
            EXPECT_EQ(r, c.out) << c.r.left;
            EXPECT_EQ(o, c.oOut) << c.r.left;
        }
    }
}

TEST(KBitmap, ClipBlitRectWithHugeOriginsStaysEmptyInsteadOfWrapping)
{
    KBitmap b(20, 10);
    KRect r{INT32_MIN, 0, INT32_MAX, 5};
    KPoint o{0, 0};
    EXPECT_TRUE(b.ClipBlitRect(r, 50, 50, o));  // the source would start 2^31 columns in
    r = {0, 0, 5, 5};
    // Reaching source column 0 would mean moving the left edge by 2^31, one more than a 32-bit int
    // holds.
    o = {INT32_MIN, INT32_MIN};
    EXPECT_TRUE(b.ClipBlitRect(r, 50, 50, o));
}

TEST(KBitmap, SampleBilinearOnPixelsAndBetween)
{
    KBitmap b(3, 2);
    b.Fill(Word(255, 128, 0, 255));
    const uint32_t s = KBitmap::SampleBilinear(b, 1.0f, 0.0f);
    // Even a flat colour gets darker. Both passes multiply by weights adding up to 255 and shift
    // by 8: 255 becomes 254, then 253, and 128 becomes 127, then 126. Alpha loses the same, so
    // opaque input does not stay fully opaque.
    EXPECT_EQ(s, Word(253, 126, 0, 253));
    EXPECT_EQ(KBitmap::SampleBilinear(b, 2.0f, 1.0f), Word(253, 126, 0, 253));  // right edge: columns 1 and 2
    b.At(0, 0) = Word(0, 0, 0, 0);
    b.At(1, 0) = Word(200, 0, 0, 0);
    // fx = 127: (200 x 127 + 0 x 128) >> 8 = 99, then (99 x 255) >> 8 = 98 along y (fy 0).
    EXPECT_EQ(KBitmap::SampleBilinear(b, 0.5f, 0.0f) & 255u, 98u);
    KBitmap one(1, 1);
    one.Fill(Word(255, 255, 255, 255));
    // A single pixel loses one step and not two, so the loss differs from that of larger bitmaps.
    EXPECT_EQ(KBitmap::SampleBilinear(one, 0.0f, 0.0f), Word(254, 254, 254, 254));
    // Outside the bitmap and NaN are held to its edges.
    EXPECT_EQ(KBitmap::SampleBilinear(b, 1e30f, -1e30f), KBitmap::SampleBilinear(b, 2.0f, 0.0f));
    // NaN ends up at column 0. Converting it to an integer unchecked would be undefined behaviour.
    EXPECT_EQ(KBitmap::SampleBilinear(b, std::nanf(""), 0.0f), KBitmap::SampleBilinear(b, 0.0f, 0.0f));
}

TEST(KBitmap, StretchFromScalesBilinearlyOntoASystemBitmap)
{
    KBitmap src(2, 2);
    src.At(0, 0) = Word(0, 0, 0, 255);
    src.At(1, 0) = Word(255, 255, 255, 255);
    src.At(0, 1) = Word(0, 0, 0, 255);
    src.At(1, 1) = Word(255, 255, 255, 255);
    KBitmap b;
    b.StretchFrom(src, 3, 1);
    ASSERT_EQ(b.GetWidth(), 3);
    ASSERT_NE(b.GetSystemBitmap(), nullptr);
    // Columns sample x = 0, 0.5, 1.
    EXPECT_EQ(b.At(0, 0), KBitmap::SampleBilinear(src, 0.0f, 0.0f));
    EXPECT_EQ(b.At(1, 0), KBitmap::SampleBilinear(src, 0.5f, 0.0f));
    EXPECT_EQ(b.At(2, 0), KBitmap::SampleBilinear(src, 1.0f, 0.0f));
    // Column 2 falls exactly on a source pixel and is still 253, because the sampler runs even
    // where no blending is needed.
    EXPECT_EQ(b.At(2, 0), Word(253, 253, 253, 253));
    // The source's own size copies unscaled.
    KBitmap same(9, 9);
    // No sampling takes place at equal size, so 255 survives where scaling would give 253.
    same.StretchFrom(src, 2, 2);
    EXPECT_EQ(same.GetWidth(), 2);
    EXPECT_EQ(same.At(1, 1), Word(255, 255, 255, 255));
    // A bitmap already at the size asked for still gets the scaled source at that size.
    KBitmap sized(3, 1);
    sized.StretchFrom(src, 3, 1);
    EXPECT_EQ(sized.GetWidth(), 3);
    EXPECT_EQ(sized.At(1, 0), b.At(1, 0));
}

TEST(KBitmap, ResizeKeepsOneOwnerOfThePixels)
{
    KBitmap b(4, 4);
    b.Fill(Word(255, 255, 255, 255));
    b.Resize(8, 2);
    EXPECT_EQ(b.GetWidth(), 8);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_NE(b.GetSystemBitmap(), nullptr);
    EXPECT_EQ(b.At(7, 1), Word(253, 253, 253, 253));
    // Asking for the present size again does not resample. Otherwise the white would drop below
    // 253 here, and the 251 checked further down would not come out.
    b.Resize(8, 2);
    EXPECT_EQ(b.GetWidth(), 8);
    b.StretchFrom(b, 4, 4);  // onto itself: scaled through a temporary
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.At(3, 3), Word(251, 251, 251, 251));  // 253 sampled once more
    b.Resize(0, 2);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(KBitmap, CreateSystemBitmapSharesThePixels)
{
    KBitmap b(5, 3);
    Number(b);
    const KBitmap before(b);
    KSysBitmap* s = b.CreateSystemBitmap();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(b.GetSystemBitmap(), s);
    EXPECT_EQ(s->GetBits(), b.GetPixels());  // drawing into the bitmap draws into the surface
    // 5 pixels of 4 bytes each make 20 bytes; 32-bit rows need no padding.
    EXPECT_EQ(s->GetStride(), 20);
    EXPECT_EQ(std::memcmp(b.GetPixels(), before.GetPixels(), 5 * 3 * 4), 0);
    // The pixel values are carried into the new surface. From here on the test reads through again
    // and b, no longer through s.
    KSysBitmap* again = b.CreateSystemBitmap();  // replaces the first one
    EXPECT_EQ(again->GetBits(), b.GetPixels());
    EXPECT_EQ(b.At(4, 2), before.At(4, 2));
    KBitmap empty;
    EXPECT_EQ(empty.CreateSystemBitmap(), nullptr);
}

TEST(KBitmap, AlphaSystemBitmapIsPremultiplied)
{
    KBitmap b(2, 1);
    b.At(0, 0) = Word(255, 128, 10, 128);
    b.At(1, 0) = Word(255, 255, 255, 0);
    KSysBitmap* s = b.CreateAlphaSystemBitmap();
    ASSERT_NE(s, nullptr);
    const auto* p = static_cast<const uint32_t*>(s->GetBits());
    // Each colour channel is (channel x alpha) >> 8: 255 x 128 gives 127, 128 x 128 gives 64, 10 x
    // 128 gives 5. The alpha itself stays 128.
    EXPECT_EQ(p[0], Word(127, 64, 5, 128));
    EXPECT_EQ(p[1], Word(0, 0, 0, 0));
    b.ReleaseAlphaSystemBitmap();
    EXPECT_EQ(b.GetAlphaSystemBitmap(), nullptr);
}

TEST(KBitmap, ReadFromSystemBitmapMakesAllTransparentPixelsOpaque)
{
    // The third word of each row is padding with a non-zero top byte. Reading it by mistake would
    // put a foreign pixel in the bitmap and also make the surface seem to have alpha.
    uint32_t rows[2][3] = {{Word(1, 2, 3, 0), Word(4, 5, 6, 0), 0xDEADBEEF},
                           {Word(7, 8, 9, 0), Word(1, 1, 1, 0), 0xDEADBEEF}};
    KSysBitmap surface(rows, 2, 2, 12, 32);  // rows of 3 words, two used
    KBitmap b;
    ASSERT_TRUE(b.ReadFromSystemBitmap(surface));
    // When no pixel has any alpha, the channel is taken as unused and set to 255, as the picture
    // would otherwise be invisible.
    EXPECT_EQ(b.At(1, 1), Word(1, 1, 1, 255));
    // One pixel with alpha 9 is enough for the channel to count as real. Its neighbour then keeps
    // alpha 0 and is not made opaque.
    rows[0][0] = Word(1, 2, 3, 9);
    ASSERT_TRUE(b.LoadFromSystemBitmap(surface));
    EXPECT_EQ(b.At(0, 0), Word(1, 2, 3, 9));
    EXPECT_EQ(b.At(1, 0), Word(4, 5, 6, 0));
    uint8_t eight[4] = {};
    KSysBitmap indexed(eight, 2, 2, 2, 8);
    // An 8-bit surface is refused, and the previous picture is dropped too, so a caller that
    // ignores the result is left with an empty bitmap.
    EXPECT_FALSE(b.ReadFromSystemBitmap(indexed));
    EXPECT_TRUE(b.IsEmpty());
}

TEST(KBitmap, LoadFromIconClearsTheAlphaOfMaskedPixels)
{
    uint32_t colors[2][2] = {{Word(1, 2, 3, 0), Word(4, 5, 6, 0)}, {Word(7, 8, 9, 0), Word(10, 11, 12, 0)}};
    KSysBitmap color(colors, 2, 2, 8, 32);
    // Any non-zero mask byte hides its pixel, 1 as well as 0xFF. The 0xEE padding would hide pixel
    // (1, 1) or others if rows were stepped by the width.
    uint8_t maskRows[2][4] = {{0, 1, 0xEE, 0xEE}, {0xFF, 0, 0xEE, 0xEE}};  // rows padded to 4 bytes
    KSysBitmap mask(maskRows, 2, 2, 4, 8);
    KSysIcon icon{&color, &mask};
    KBitmap b(5, 5);
    // The colours carry no alpha, so they are first made opaque and then the mask clears some. In
    // the other order the cleared pixels would come back as 255.
    ASSERT_TRUE(b.LoadFromIcon(&icon));
    ASSERT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.At(0, 0), Word(1, 2, 3, 255));
    EXPECT_EQ(b.At(1, 0), Word(4, 5, 6, 0));
    EXPECT_EQ(b.At(0, 1), Word(7, 8, 9, 0));
    EXPECT_EQ(b.At(1, 1), Word(10, 11, 12, 255));

    KSysBitmap small(maskRows, 1, 1, 4, 8);  // a mask of another size is not applied
    KSysIcon mismatched{&color, &small};
    ASSERT_TRUE(b.LoadFromIcon(&mismatched));
    // The larger mask hid this pixel; without a usable mask it is opaque.
    EXPECT_EQ(b.At(1, 0), Word(4, 5, 6, 255));

    KSysIcon noColor{nullptr, &mask};
    EXPECT_FALSE(b.LoadFromIcon(&noColor));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(b.LoadFromIcon(nullptr));
    KSysIcon unreadable{&mask, &mask};  // an 8-bit surface is no colour surface
    EXPECT_FALSE(b.LoadFromIcon(&unreadable));
    EXPECT_TRUE(b.IsEmpty());
}

// ---------------------------------------------------------------- colour adjustments

TEST(KBitmap, ColorizeBlendsTheRecolouredValue)
{
    KBitmap b(2, 1);
    b.At(0, 0) = Word(10, 200, 30, 77);
    b.At(1, 0) = Word(0, 0, 0, 5);
    // Each adjustment below runs on a fresh copy of b, as the rounding losses would otherwise add
    // up.
    KBitmap c(b);
    c.Colorize(Word(255, 0, 0, 0));  // alpha 0: every non-zero channel one lower
    EXPECT_EQ(c.At(0, 0), Word(9, 199, 29, 77));
    EXPECT_EQ(c.At(1, 0), Word(0, 0, 0, 5));
    c = b;
    c.Colorize(Word(255, 0, 0, 255));  // blue hue at the pixel's saturation and value
    uint8_t h, s, v;
    KColorRGB::FromWord(b.At(0, 0)).ToHSV(h, s, v);
    KColorRGB n;
    // 170 is blue on a hue circle of 0 to 255: 240 / 360 x 255.
    n.FromHSV(170, s, v);
    EXPECT_EQ(c.At(0, 0), Word((n.b * 255) >> 8, (n.g * 255) >> 8, (n.r * 255) >> 8, 77));
    c = b;
    c.ColorizeWithSaturation(Word(0, 0, 255, 255));  // red at full saturation, value max(b, g, r)
    EXPECT_EQ(c.At(0, 0), Word(0, 0, (200 * 255) >> 8, 77));
}

TEST(KBitmap, AdjustSaturationTable)
{
    KBitmap b(1, 1);
    b.At(0, 0) = Word(56, 80, 200, 9);  // saturation 183
    uint8_t h, s, v;
    KColorRGB::FromWord(b.At(0, 0)).ToHSV(h, s, v);
    ASSERT_EQ(s, 183);
    struct Case
    {
        int offset;
        float factor;
        int saturation;
    };
    // The factor comes before the offset: 183 x 0.5 + 10 = 101.5, cut to 101, whereas adding first
    // would give 96. The huge values must be limited to 0 to 255 before they become integers.
    const Case cases[] = {{-300, 1.0f, 0}, {0, 2.0f, 255}, {10, 0.5f, 101}, {2000000000, 1e30f, 255}, {-5, -1e30f, 0}};
    for (const Case& c : cases)
    {
        KBitmap t(b);
        t.AdjustSaturation(c.offset, c.factor);
        KColorRGB n;
        n.FromHSV(h, uint8_t(c.saturation), v);
        EXPECT_EQ(t.At(0, 0), n.ToWord(b.At(0, 0))) << c.offset;
    }
    KBitmap sat200(1, 1);
    sat200.At(0, 0) = Word(0, 0, 255, 0);
    sat200.AdjustSaturation(-55, 1.0f);  // 255 - 55 = 200, then factor 2 in a second pass
    sat200.AdjustSaturation(0, 2.0f);
    KColorRGB::FromWord(sat200.At(0, 0)).ToHSV(h, s, v);
    EXPECT_EQ(s, 255);
}

TEST(KBitmap, ContrastAndBrightnessTable)
{
    struct Case
    {
        int factor, offset, in, out;
    };
    // A factor of 255 leaves the contrast as it is, and 127 is the fixed centre: out = (in - 127)
    // x factor / 255 + 127 + offset, limited to 0 to 255. For factor 128 and input 0, -63.7 is cut
    // towards zero to -63, giving 64. The last rows overflow 32 bits unless the sum is wider.
    const Case cases[] = {
        {255, 0, 77, 77},
        {0, 0, 3, 127},
        {0, 200, 3, 255},
        {510, 0, 0, 0},
        {510, 0, 127, 127},
        {510, 0, 128, 129},
        {510, 0, 255, 255},
        {128, 0, 0, 64},
        {128, 0, 255, 191},
        {-255, 0, 0, 254},
        {-255, 0, 255, 0},
        {255, -300, 200, 0},
        {INT32_MAX, 0, 128, 255},
        {INT32_MIN, 0, 128, 0},
        {INT32_MAX, INT32_MIN, 127, 0},
        {INT32_MIN, INT32_MAX, 127, 255},
    };
    for (const Case& c : cases)
    {
        KBitmap b(3, 2);
        b.Fill(Word(c.in, c.in, c.in, 42));
        // The clip leaves one pixel open, so its neighbours to the left and below show whether the
        // operation respects it. Alpha 42 must survive in all cases.
        b.SetClipRect({1, 0, 1, 0});
        b.ChangeContrastBrightness(c.factor, c.offset);
        EXPECT_EQ(b.At(1, 0), Word(c.out, c.out, c.out, 42)) << c.factor << " " << c.offset << " " << c.in;
        EXPECT_EQ(b.At(0, 0), Word(c.in, c.in, c.in, 42));
        EXPECT_EQ(b.At(1, 1), Word(c.in, c.in, c.in, 42));
    }
}

TEST(KBitmap, ModulateSpansSetTheAlpha)
{
    KBitmap b(4, 4);
    b.Fill(Word(100, 200, 50, 9));
    // The ends come in reverse, 3 before 1, and still cover pixel (2, 1). Of the alpha 0x1F7 just
    // the low byte 0xF7 is stored, so the extra bit must not run into another pixel value.
    b.HSpanModulateSetAlpha(3, 1, 1, Word(255, 128, 0, 255), 0x1F7);
    // The colour is the plain modulate result at full weight; its alpha is masked off below
    // because the span writes its own.
    const uint32_t m =
        KRasterReference::ColorForm(KColorOp::Modulate, Word(100, 200, 50, 9), Word(255, 128, 0, 255), 255);
    EXPECT_EQ(b.At(2, 1), (m & 0x00FFFFFFu) | 0xF7000000u);
    EXPECT_EQ(b.At(0, 1), Word(100, 200, 50, 9));
    // The span runs from row 3 up past the top edge; the clip stops it at row 0.
    b.VSpanModulateSetAlpha(0, 3, -100, Word(255, 128, 0, 255), 3);
    EXPECT_EQ(b.At(0, 0), (m & 0x00FFFFFFu) | 0x03000000u);
    EXPECT_EQ(b.At(0, 3), (m & 0x00FFFFFFu) | 0x03000000u);
}

}  // namespace
