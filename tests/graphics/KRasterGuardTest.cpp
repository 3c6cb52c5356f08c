// The guard band: bitmaps whose clip rectangle leaves a canary margin inside the pixel block (and
// the sanitizer's red zones outside it). Every kernel, with coordinates anywhere from INT32_MIN
// to INT32_MAX, empty and inverted rectangles, tiles outside the source and huge adjustment
// values, changes nothing outside the clip rectangle and allocates nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/KAlphaMask.h"
#include "graphics/KRasterGuard.h"

namespace
{
namespace R = KRasterReference;

using R::Guarded;

int32_t Pick(R::Random& rnd) { return R::PickGuardCoord(rnd); }

// Every operation gets 250 rounds of coordinates picked independently of each other, so the right
// edge often lies left of the left one and the bottom above the top.
TEST(KRasterGuard, ColourKernelsStayInsideTheClip)
{
    // One bitmap serves all the calls: drawings pile up inside the clip, while Run compares the
    // margin with the picture taken at the start.
    Guarded g(99);
    R::Random rnd(1);
    for (int i = 0; i < 4000; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        // Picked outside the lambdas, so all the kernels of one round get the same coordinates and
        // the seed fixes the whole sequence.
        const int32_t a = Pick(rnd), b = Pick(rnd), c = Pick(rnd), d = Pick(rnd);
        const uint32_t color = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() {
            g.Run([&](KBitmap& t) { t.HSpan<Op>(a, b, c, color); }, "HSpan");
            g.Run([&](KBitmap& t) { t.VSpan<Op>(a, b, c, color); }, "VSpan");
            g.Run([&](KBitmap& t) { t.Rectangle<Op>({a, b, c, d}, color); }, "Rectangle");
            g.Run([&](KBitmap& t) { t.FillRectangle<Op>(a, b, c, d, color); }, "FillRectangle");
        });
        // These take no operation as a template argument, so they stand outside KWithColorOp.
        g.Run([&](KBitmap& t) { t.FillRectangleSolid(a, b, c, d, color); }, "FillRectangleSolid");
        g.Run([&](KBitmap& t) { t.HSpanModulateSetAlpha(a, b, c, color, 9); }, "HSpanModulateSetAlpha");
        g.Run([&](KBitmap& t) { t.VSpanModulateSetAlpha(a, b, c, color, 9); }, "VSpanModulateSetAlpha");
    }
}

TEST(KRasterGuard, SourceKernelsStayInsideTheClipAndTheSource)
{
    Guarded g(99);
    R::Random rnd(2);
    // At 9 x 7 the source is smaller than the 32 x 26 clip, and so are the 21 x 18 masks, so their
    // edges can fall within the drawn area and reads past them are put to the test.
    KBitmap source(9, 7);
    rnd.Fill(source);
    KAlphaMask mask, glyph;
    mask.Create(21, 18);
    glyph.Create(21, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 21; ++x)
        {
            mask.SetValue(x, y, uint8_t(rnd.Int(0, 255)));
            // Every third column is zero, which breaks each row into stretches of at most two
            // covered pixels.
            glyph.SetValue(x, y, uint8_t(x % 3 == 0 ? 0 : rnd.Int(0, 255)));
        }
    // Called once the values are final, and for glyph only, so DrawAlphaMask is tried on a mask
    // with runs and on one without.
    glyph.BuildRuns();
    for (int i = 0; i < 3000; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        const int32_t a = Pick(rnd), b = Pick(rnd), c = Pick(rnd), d = Pick(rnd), sx = Pick(rnd), sy = Pick(rnd);
        // The remainder keeps its sign, INT32_MIN % 12 being -8, so tile edges run from -8 to 11:
        // before the source, inside it, past its end, and often in the wrong order.
        const int32_t t1 = Pick(rnd) % 12, t2 = Pick(rnd) % 12, t3 = Pick(rnd) % 12, t4 = Pick(rnd) % 12;
        const uint32_t color = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() {
            g.Run([&](KBitmap& t) { t.BitBlt<Op>(a, b, c, d, source, sx, sy, color); }, "BitBlt");
            g.Run([&](KBitmap& t) { t.PatBlt<Op>(a, b, c, d, source, t1, t2, t3, t4, color, sx, sy); }, "PatBlt");
            g.Run([&](KBitmap& t) { t.PatBlt<Op>(a, b, c, d, source, 0, 0, 8, 6, color, sx, sy); }, "PatBlt inside");
            g.Run([&](KBitmap& t) { t.DrawAlphaMask<Op>(a, b, c, d, mask, sx, sy, color, i % 3 == 0); }, "Mask");
            g.Run([&](KBitmap& t) { t.DrawAlphaMask<Op>(a, b, c, d, glyph, sx, sy, color); }, "Glyph");
        });
        g.Run([&](KBitmap& t) { t.BitBltCopyAlpha(a, b, c, d, source, sx, sy, color); }, "BitBltCopyAlpha");
        // float(INT32_MAX) rounds up to 2147483648, one more than an int32_t can hold, and 1e30 is
        // far beyond it, so the source coordinates include values no plain cast to int32_t can
        // take.
        const float f[] = {float(a), float(b), float(c), float(d), float(sx), float(sy), -1e30f, 1e30f, 0.5f, 3.0f};
        g.Run(
            [&](KBitmap& t) {
                // The different divisors make the four indices move at different speeds, so
                // ordinary and huge values meet in changing combinations.
                t.StretchBltCopy(a, b, c, d, source, f[i % 10], f[(i / 10) % 10], f[(i / 3) % 10], f[(i / 7) % 10],
                                 color);
            },
            "StretchBltCopy");
    }
    // The target blitted onto itself, anywhere.
    for (int i = 0; i < 500; ++i)
    {
        const int32_t a = Pick(rnd), b = Pick(rnd), c = Pick(rnd), d = Pick(rnd), sx = Pick(rnd), sy = Pick(rnd);
        // Source and target share their pixels here, so a copy may read what it has just written;
        // only the margin and the allocations are checked, not the picture.
        g.Run([&](KBitmap& t) { t.BitBltCopy(a, b, c, d, t, sx, sy); }, "self BitBltCopy");
        g.Run([&](KBitmap& t) { t.BitBlt<KColorOp::Alphablend>(a, b, c, d, t, sx, sy, 0x80000000u); }, "self BitBlt");
    }
}

// All 50 pairs of factor and offset run on the same bitmap. INT32_MAX times a channel of 2 or more
// already leaves the 32-bit range, so the pairs also try the arithmetic at its limits.
TEST(KRasterGuard, AdjustmentsStayInsideTheClipWithHugeValues)
{
    Guarded g(99);
    for (int32_t factor : {INT32_MIN, -65026, -255, 0, 128, 255, 510, 65025, 16777216, INT32_MAX})
        for (int32_t offset : {INT32_MIN, -300, 0, 200, INT32_MAX})
            g.Run([&](KBitmap& t) { t.ChangeContrastBrightness(factor, offset); }, "ChangeContrastBrightness");
}

TEST(KRasterGuard, EmptyAndIndexedTargetsAndSourcesDrawNothing)
{
    KBitmap empty;
    KBitmap source(4, 4);
    source.Fill(0xFFFFFFFFu);
    uint32_t palette[256] = {};
    KBitmap indexed;
    indexed.CreateIndexed(4, 4, palette);
    KAlphaMask mask;
    mask.Create(4, 4);
    // Opened only after the bitmaps, the palette and the mask are set up, so that their own
    // allocations are not counted.
    KTestAllocations::Scope scope;
    for (KColorOp op : R::kDrawingOps)
        KWithColorOp(op, [&]<KColorOp Op>() {
            empty.HSpan<Op>(INT32_MIN, 0, INT32_MAX, 1);
            empty.FillRectangle<Op>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);
            empty.BitBlt<Op>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, source, 0, 0, ~0u);
            empty.PatBlt<Op>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, source, 0, 0, 3, 3, ~0u, 0, 0);
            empty.DrawAlphaMask<Op>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, mask, 0, 0, ~0u);
            // Here source is the target: neither an indexed bitmap nor an empty one may be drawn
            // from, and the loop at the end looks for any trace.
            source.BitBlt<Op>(0, 0, 3, 3, indexed, 0, 0, ~0u);
            source.PatBlt<Op>(0, 0, 3, 3, indexed, 0, 0, 3, 3, ~0u, 0, 0);
            source.BitBlt<Op>(0, 0, 3, 3, empty, 0, 0, ~0u);
        });
    empty.ChangeContrastBrightness(0, 0);
    empty.Colorize(~0u);
    empty.AdjustSaturation(5, 2.0f);
    empty.StretchBltCopy(0, 0, 3, 3, source, 0, 0, 3, 3, ~0u);
    source.StretchBltCopy(0, 0, 3, 3, empty, 0, 0, 3, 3, ~0u);
    if (KTestAllocations::Available())
    {
        EXPECT_EQ(scope.Made(), 0);
    }
    // White shows a stray write well: even Alphablend at weight 0 would lower 255 to 254.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(source.At(x, y), 0xFFFFFFFFu);
}

}  // namespace
