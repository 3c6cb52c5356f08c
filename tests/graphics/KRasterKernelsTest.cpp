// Every span, fill, pattern, blit and mask kernel against the plain per-pixel reference over
// random bitmaps, clip rectangles, rectangles (inverted and partly outside too), source
// positions (negative too), colours and all sixteen operations; then the edge cases.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/KAlphaMask.h"
#include "graphics/KRasterReference.h"

namespace
{
namespace R = KRasterReference;

// Two copies of one starting state: the kernel draws on dst, the reference draws on ref, and the
// test then compares them. Anything that changes dst before the draw has to happen before ref is
// taken, or the comparison fails for a reason that has nothing to do with the kernel.
struct Scene
{
    KBitmap dst;
    R::Image ref;
};

// A random bitmap of 1..40 x 1..30 with a random (possibly empty) clip rectangle inside it.
Scene MakeScene(R::Random& rnd)
{
    Scene s;
    s.dst.Create(rnd.Int(1, 40), rnd.Int(1, 30));
    rnd.Fill(s.dst);
    const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
    // Clip edges are inclusive, so a right edge below the left one is an empty clip and nothing
    // may be drawn. The ranges reach past the bitmap on each side.
    s.dst.SetClipRect({rnd.Int(-3, w), rnd.Int(-3, h), rnd.Int(-1, w + 3), rnd.Int(-1, h + 3)});
    // Taken last, after the random pixels and the clip are in place. The clip is read back through
    // GetClipRect() rather than reused from the random numbers, because the reference indexes its
    // pixels by clip coordinates without a bounds check.
    s.ref = R::Image::Of(s.dst);
    return s;
}

// A coordinate from about half an extent before the bitmap to half an extent after it. For extent
// 40 the range is -23 to 63, so shapes fall inside, across an edge or wholly outside.
int Coord(R::Random& rnd, int extent) { return rnd.Int(-extent / 2 - 3, extent + extent / 2 + 3); }

KBitmap RandomSource(R::Random& rnd)
{
    // Sources are at most 25 x 20 while destinations reach 40 x 30, so a draw often runs off the
    // source's end before the destination's.
    KBitmap src(rnd.Int(1, 25), rnd.Int(1, 20));
    rnd.Fill(src);
    return src;
}

// With the operation chosen by i % 16, 600 rounds give each of the sixteen at least 37 turns.
constexpr int kRounds = 600;

TEST(KRasterKernels, SpansMatchTheReference)
{
    // The fixed seed makes a failing round repeatable: the round number in the message leads back
    // to the same scene. An extra draw from rnd anywhere in the loop shifts all the scenes after
    // it.
    R::Random rnd(101);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        // The ends are drawn independently, so a > b is common; the reference swaps such ends, and
        // the kernel has to draw the same pixels.
        const int a = Coord(rnd, w), b = Coord(rnd, w), y = Coord(rnd, h);
        const uint32_t c = rnd.Pixel();
        if (i % 2 == 0)
        {
            // The kernels take the operation as a template argument, while the loop has it as a
            // run-time value. KWithColorOp bridges the two by running the lambda with Op standing
            // for op.
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.HSpan<Op>(a, y, b, c); });
            R::HSpan(s.ref, op, a, y, b, c);
        }
        else
        {
            const int x = Coord(rnd, w), y1 = Coord(rnd, h), y2 = Coord(rnd, h);
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.VSpan<Op>(x, y1, y2, c); });
            R::VSpan(s.ref, op, x, y1, y2, c);
        }
        // The whole bitmap is compared, not just the span, so a stray write outside the span or
        // the clip fails too.
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "") << KColorOpName(op) << " round " << i;
    }
}

TEST(KRasterKernels, OutlinesAndFillsMatchTheReference)
{
    R::Random rnd(102);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        // One rectangle serves both shapes, but they treat inverted corners differently: the
        // outline's rows swap their ends and still draw, while a fill with right < left or bottom
        // < top draws nothing.
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        const uint32_t c = rnd.Pixel();
        if (i % 2 == 0)
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.Rectangle<Op>(r, c); });
            R::Outline(s.ref, op, r, c);
        }
        else
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.FillRectangle<Op>(r.left, r.top, r.right, r.bottom, c); });
            R::Fill(s.ref, op, r.left, r.top, r.right, r.bottom, c);
        }
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "") << KColorOpName(op) << " round " << i;
    }
}

TEST(KRasterKernels, SolidFillIsTheCopyFill)
{
    R::Random rnd(103);
    for (int i = 0; i < 200; ++i)
    {
        Scene s = MakeScene(rnd);
        KBitmap other(s.dst);
        // Set explicitly so that both bitmaps are clipped alike, whatever the copy constructor
        // carries over.
        other.SetClipRect(s.dst.GetClipRect());
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        const uint32_t c = rnd.Pixel();
        s.dst.FillRectangleSolid(r.left, r.top, r.right, r.bottom, c);
        other.FillRectangle<KColorOp::Copy>(r.left, r.top, r.right, r.bottom, c);
        // Here the expected image is the result of the Copy fill, not of a reference walk. The
        // Copy fill itself is held to the reference by the fills test.
        ASSERT_EQ(R::FirstDifference(s.dst, R::Image::Of(other)), "") << i;
    }
}

TEST(KRasterKernels, PatternFillsMatchTheReference)
{
    R::Random rnd(104);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const KBitmap src = RandomSource(rnd);
        const R::Image srcRef = R::Image::Of(src);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        // Mostly tiles inside the source; some reaching out of it or inverted (drawing nothing).
        const int sx1 = rnd.Int(-1, src.GetWidth() - 1), sy1 = rnd.Int(-1, src.GetHeight() - 1);
        const int sx2 = rnd.Int(sx1 - 1, src.GetWidth()), sy2 = rnd.Int(sy1 - 1, src.GetHeight());
        // Every third round puts the pattern origin on the rectangle's corner, so the tile starts
        // there. In the others the origin lies anywhere within 100 pixels, which gives negative as
        // well as positive phases.
        const int ox = i % 3 == 0 ? r.left : rnd.Int(-100, 100), oy = i % 3 == 0 ? r.top : rnd.Int(-100, 100);
        const int alpha = rnd.Int(0, 255);
        KWithColorOp(op, [&]<KColorOp Op>() {
            // The alpha travels in the top byte of a colour word for the kernel, whereas the
            // reference below takes the plain number 0..255.
            s.dst.PatBlt<Op>(r.left, r.top, r.right, r.bottom, src, sx1, sy1, sx2, sy2, uint32_t(alpha) << 24, ox, oy);
        });
        R::Pattern(s.ref, op, r.left, r.top, r.right, r.bottom, srcRef, sx1, sy1, sx2, sy2, alpha, ox, oy);
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "") << KColorOpName(op) << " round " << i;
    }
}

TEST(KRasterKernels, BlitsMatchTheReference)
{
    R::Random rnd(105);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const KBitmap src = RandomSource(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        // Starts from -8 to two past the source size, so part of the rectangle, or all of it, may
        // have no source pixel. Those destination pixels must stay as they were.
        const int sx = rnd.Int(-8, src.GetWidth() + 2), sy = rnd.Int(-8, src.GetHeight() + 2);
        const int alpha = rnd.Int(0, 255);
        KWithColorOp(op, [&]<KColorOp Op>() {
            s.dst.BitBlt<Op>(r.left, r.top, r.right, r.bottom, src, sx, sy, uint32_t(alpha) << 24);
        });
        R::Blit(s.ref, op, r.left, r.top, r.right, r.bottom, R::Image::Of(src), sx, sy, alpha);
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "") << KColorOpName(op) << " round " << i;
    }
}

TEST(KRasterKernels, CopyAlphaBlitMatchesTheReference)
{
    R::Random rnd(106);
    for (int i = 0; i < 200; ++i)
    {
        Scene s = MakeScene(rnd);
        const KBitmap src = RandomSource(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        const int sx = rnd.Int(-8, src.GetWidth() + 2), sy = rnd.Int(-8, src.GetHeight() + 2);
        const int alpha = rnd.Int(0, 255);
        s.dst.BitBltCopyAlpha(r.left, r.top, r.right, r.bottom, src, sx, sy, uint32_t(alpha) << 24);
        // Copy with the weight (G x (sA + 1)) >> 8 as alpha: the pixel form of Copy.
        R::Image im = s.ref;
        const R::Image sr = R::Image::Of(src);
        for (int64_t y = std::max<int64_t>(r.top, im.clip.top); y <= std::min<int64_t>(r.bottom, im.clip.bottom); ++y)
            for (int64_t x = std::max<int64_t>(r.left, im.clip.left); x <= std::min<int64_t>(r.right, im.clip.right);
                 ++x)
            {
                // x and y are 64-bit, so the whole sum is worked out in 64 bits; u and v may be
                // negative until the test below drops them.
                const int64_t u = sx + x - r.left, v = sy + y - r.top;
                if (u >= 0 && v >= 0 && u < sr.w && v < sr.h)
                    im.at(int(x), int(y)) = R::PixelForm(KColorOp::Copy, 0, sr.get(int(u), int(v)), alpha);
            }
        ASSERT_EQ(R::FirstDifference(s.dst, im), "") << i;
    }
}

// A random mask with the reference values beside it: zero areas, solid areas and noise.
struct MaskScene
{
    KAlphaMask mask;
    std::vector<uint8_t> values;
    int w = 0, h = 0;
    // No bounds check; the caller tests the position against w and h first.
    uint8_t at(int64_t x, int64_t y) const { return values[size_t(y) * w + size_t(x)]; }
};

void MakeMask(MaskScene& m, R::Random& rnd, bool runs)
{
    // Mask tiles are 16 pixels wide, so sizes up to 40 give masks within one tile as well as masks
    // that cross tile borders and end in a partly used tile.
    m.w = rnd.Int(1, 40);
    m.h = rnd.Int(1, 40);
    m.mask.Create(m.w, m.h);
    m.values.assign(size_t(m.w) * m.h, 0);
    const int kind = rnd.Int(0, 2);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
        {
            // Drawn for each pixel even when kind does not use it. Kind 0 leaves about three
            // quarters of the pixels at zero, kind 1 makes the left half solid (all zero when the
            // width is 1, since 1 / 2 is 0), and kind 2 is noise.
            const int k = rnd.Int(0, 3);
            const uint8_t v = kind == 0   ? uint8_t(k == 0 ? rnd.Int(0, 255) : 0)
                              : kind == 1 ? uint8_t(x < m.w / 2 ? 255 : 0)
                                          : uint8_t(rnd.Int(0, 255));
            m.values[size_t(y) * m.w + x] = v;
            m.mask.SetValue(x, y, v);
        }
    // The runs describe where the mask covers something, so they are built only once the last
    // value is set.
    if (runs)
        m.mask.BuildRuns();
}

TEST(KRasterKernels, AlphaMasksMatchTheReferenceWithAndWithoutRuns)
{
    R::Random rnd(107);
    for (int i = 0; i < kRounds * 2; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        // The flag flips every 16 rounds, one full pass over the operations, so each operation
        // meets masks with and without runs. Tying it to i % 2 instead would give each operation
        // only one of the two.
        const bool runs = (i / 16) % 2 == 1;
        // Inverted draws are kept to masks without runs here; the combination of both is checked
        // by numbers in the last test.
        const bool invert = !runs && i % 5 == 0;
        Scene s = MakeScene(rnd);
        MaskScene m;
        MakeMask(m, rnd, runs);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const KRect r{Coord(rnd, w), Coord(rnd, h), Coord(rnd, w), Coord(rnd, h)};
        const int mx = rnd.Int(-8, m.w + 2), my = rnd.Int(-8, m.h + 2);
        const uint32_t c = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() {
            s.dst.DrawAlphaMask<Op>(r.left, r.top, r.right, r.bottom, m.mask, mx, my, c, invert);
        });
        R::Image& im = s.ref;
        for (int64_t y = std::max<int64_t>(r.top, im.clip.top); y <= std::min<int64_t>(r.bottom, im.clip.bottom); ++y)
            for (int64_t x = std::max<int64_t>(r.left, im.clip.left); x <= std::min<int64_t>(r.right, im.clip.right);
                 ++x)
            {
                const int64_t u = mx + x - r.left, v = my + y - r.top;
                if (u < 0 || v < 0 || u >= m.w || v >= m.h)
                    continue;
                // Whether a zero value is skipped or drawn with coverage 0 shows in the result:
                // Copy would still write the colour with alpha 0, and AddAndOverflow would still
                // add it, because it ignores the weight.
                const int k = m.at(u, v);
                if (runs && k == 0)
                    continue;  // a mask with runs is visited only where it covers something
                im.at(int(x), int(y)) = R::ColorForm(op, im.get(int(x), int(y)), c, invert ? 255 - k : k);
            }
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "")
            << KColorOpName(op) << " round " << i << (runs ? " runs" : "") << (invert ? " inverted" : "");
    }
}

TEST(KRasterKernels, StretchedCopyMatchesTheSampler)
{
    R::Random rnd(108);
    for (int i = 0; i < 300; ++i)
    {
        Scene s = MakeScene(rnd);
        const KBitmap src = RandomSource(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const int alpha = rnd.Int(0, 255);
        // The whole source onto the whole destination, as StretchFrom maps it.
        s.dst.StretchBltCopy(0, 0, w - 1, h - 1, src, 0.0f, 0.0f, float(src.GetWidth() - 1), float(src.GetHeight() - 1),
                             uint32_t(alpha) << 24);
        // First pixel maps to first pixel and last to last: a source 25 wide on a destination 9
        // wide steps by 24 / 8 = 3. A destination one pixel wide has no step, and the check avoids
        // dividing by zero.
        const float stepX = w == 1 ? 0.0f : float(src.GetWidth() - 1) / float(w - 1);
        const float stepY = h == 1 ? 0.0f : float(src.GetHeight() - 1) / float(h - 1);
        const KRect c = s.ref.clip;
        for (int y = std::max(0, c.top); y <= std::min(h - 1, c.bottom); ++y)
            for (int x = std::max(0, c.left); x <= std::min(w - 1, c.right); ++x)
            {
                // The clipped start advances by whole steps: the same float sums as the kernel's.
                const float sampleX = float(std::max(0, c.left)) * stepX + float(x - std::max(0, c.left)) * stepX;
                const float sampleY = float(std::max(0, c.top)) * stepY + float(y - std::max(0, c.top)) * stepY;
                // The sample comes from KBitmap's own sampler, so this test compares the sampling
                // positions, the clipping and the blend.
                s.ref.at(x, y) = R::PixelForm(KColorOp::Copy, 0, KBitmap::SampleBilinear(src, sampleX, sampleY), alpha);
            }
        ASSERT_EQ(R::FirstDifference(s.dst, s.ref), "") << i;
    }
}

// ---------------------------------------------------------------- edge cases

uint32_t Word(int b, int g, int r, int a)
{
    // Blue is the lowest byte and alpha the highest, the same order as the reference's Split. Each
    // argument must be in 0..255, since a larger one would spill into the next channel.
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

std::vector<int> Touched(const KBitmap& b, int y, uint32_t background)
{
    // Compares the whole word, so a pixel whose alpha alone changed counts as touched. The columns
    // come out in ascending order.
    std::vector<int> xs;
    for (int x = 0; x < b.GetWidth(); ++x)
        if (b.At(x, y) != background)
            xs.push_back(x);
    return xs;
}

TEST(KRasterKernels, SpanEndsInAnyOrderAndRowsOutsideTheClip)
{
    KBitmap b(16, 4);
    b.Fill(0);
    b.SetClipRect({0, 1, 15, 3});
    // The arguments are x1, y, x2: row 2, from column 10 back to column 3. Both ends are included,
    // which makes eight pixels.
    b.HSpan<KColorOp::Copy>(10, 2, 3, Word(1, 1, 1, 255));
    EXPECT_EQ(Touched(b, 2, 0), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    b.HSpan<KColorOp::Copy>(0, 0, 15, Word(1, 1, 1, 255));  // above the clip
    EXPECT_TRUE(Touched(b, 0, 0).empty());
    b.FillRectangle<KColorOp::Copy>(10, 3, 3, 3, Word(1, 1, 1, 255));  // the fill does not reorder
    EXPECT_TRUE(Touched(b, 3, 0).empty());
}

TEST(KRasterKernels, OutlineTouchesEachPixelOnce)
{
    // Add of 1 per touch: a pixel touched twice would read 2.
    const uint32_t one = Word(0, 0, 0, 255) | 0;
    struct Case
    {
        KRect r;
        int pixels;
    };
    // In order: a single row; two rows with no side columns between them; a single column, with
    // one pixel for the top, one for the bottom and four between; and a full frame with two rows
    // of 6 and two sides of 3, the corners counted with the rows.
    const Case cases[] = {{{2, 2, 8, 2}, 7}, {{2, 2, 8, 3}, 14}, {{4, 1, 4, 6}, 6}, {{1, 1, 6, 5}, 2 * 6 + 2 * 3}};
    for (const Case& c : cases)
    {
        KBitmap b(10, 8);
        b.Fill(0);
        // AddAndOverflow keeps the destination alpha, here 0, although the colour's alpha is 255.
        // The whole word therefore reads 0 or 1, and summing the words counts the pixels.
        b.Rectangle<KColorOp::AddAndOverflow>(c.r, one | 1u);
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const uint32_t p = b.At(x, y);
                EXPECT_LE(p, 1u) << x << "," << y;
                EXPECT_TRUE(p == 0 || c.r.Contains(x, y)) << x << "," << y;  // nothing outside the rectangle
                n += int(p);
            }
        EXPECT_EQ(n, c.pixels) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

// Source columns 0, 1, 2 hold blue 10, 11, 12.
KBitmap Tile3()
{
    KBitmap t(3, 1);
    for (int x = 0; x < 3; ++x)
        t.At(x, 0) = Word(10 + x, 0, 0, 255);
    return t;
}

std::vector<int> BlueRow(const KBitmap& b, int y)
{
    std::vector<int> v;
    for (int x = 0; x < b.GetWidth(); ++x)
        v.push_back(int(b.At(x, y) & 255));
    return v;
}

TEST(KRasterKernels, PatternTilesFromTheDestinationCorner)
{
    const KBitmap tile = Tile3();
    KBitmap b(7, 1);
    b.Fill(0);
    // Destination columns 0 to 6 and tile columns 0 to 2 are inclusive: two whole tiles and one
    // column of a third.
    b.PatBlt<KColorOp::Copy>(0, 0, 6, 0, tile, 0, 0, 2, 0, 0xFF000000u, 0, 0);
    EXPECT_EQ(BlueRow(b, 0), (std::vector<int>{10, 11, 12, 10, 11, 12, 10}));
    // A destination starting left of the clip keeps the pattern in place.
    KBitmap c(7, 1);
    c.Fill(0);
    c.SetClipRect({2, 0, 6, 0});
    c.PatBlt<KColorOp::Copy>(-2, 0, 6, 0, tile, 0, 0, 2, 0, 0xFF000000u, -2, 0);
    // Columns 0 and 1 are clipped and stay 0. Column 2 takes tile column (2 + 2) mod 3 = 1, value
    // 11, column 3 takes 12, and column 4 starts the tile again with 10.
    EXPECT_EQ(BlueRow(c, 0), (std::vector<int>{0, 0, 10 + (2 + 2) % 3, 10 + (3 + 2) % 3, 10, 11, 12}));
    // The first visible column is tile column (clip left - x1) mod tw.
    EXPECT_EQ(int(c.At(2, 0) & 255), 10 + (2 - (-2)) % 3);
}

TEST(KRasterKernels, PatternCopyScalesTheAlphaAndAddAndOverflowKeepsIt)
{
    KBitmap src(1, 1);
    src.At(0, 0) = Word(1, 2, 3, 255);
    KBitmap b(2, 1);
    b.Fill(Word(100, 100, 100, 7));
    // The stored alpha is (128 * (255 + 1)) >> 8 = 128, and the colours are taken over unscaled.
    b.PatBlt<KColorOp::Copy>(0, 0, 0, 0, src, 0, 0, 0, 0, 128u << 24, 0, 0);
    EXPECT_EQ(b.At(0, 0), Word(1, 2, 3, 128));
    // The alpha word is 0 and the source is still added in full: 100 + 1, 100 + 2, 100 + 3, with
    // the destination alpha 7 untouched.
    b.PatBlt<KColorOp::AddAndOverflow>(1, 0, 1, 0, src, 0, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(b.At(1, 0), Word(101, 102, 103, 7));
}

TEST(KRasterKernels, TilesOutsideTheSourceDrawNothing)
{
    const KBitmap tile = Tile3();
    KBitmap b(7, 3);
    b.Fill(0);
    // The source is 3 x 1, so these reach one column or row too far, start at -1, are inverted, or
    // have extreme corners. For the extreme ones a tile width such as INT32_MAX - 0 + 1 does not
    // fit an int.
    const int tiles[][4] = {{0, 0, 3, 0}, {-1, 0, 2, 0},        {0, 0, 2, 1},
                            {2, 0, 1, 0}, {0, 0, INT32_MAX, 0}, {INT32_MIN, 0, 2, 0}};
    for (const auto& t : tiles)
        KWithColorOp(KColorOp::Alphablend, [&]<KColorOp Op>() {
            b.PatBlt<Op>(0, 0, 6, 2, tile, t[0], t[1], t[2], t[3], 0xFF000000u, INT32_MIN, INT32_MAX);
        });
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(Touched(b, y, 0).empty());
    // An origin far away still gives the phase (x - ox) mod tw.
    b.PatBlt<KColorOp::Copy>(0, 0, 6, 0, tile, 0, 0, 2, 0, 0xFF000000u, INT32_MIN, 0);
    // The distance is 2^31, which needs 64 bits; 2^31 mod 3 is 2, so column 0 takes the value 12.
    EXPECT_EQ(int(b.At(0, 0) & 255), 10 + int((0 - int64_t(INT32_MIN)) % 3));
}

TEST(KRasterKernels, BlitFromANegativeSourcePosition)
{
    KBitmap src(4, 1);
    for (int x = 0; x < 4; ++x)
        src.At(x, 0) = Word(20 + x, 0, 0, 255);
    KBitmap b(10, 1);
    b.Fill(0);
    // Column x reads source column x - 4. Columns 1 to 3 would read -3 to -1 and stay 0, columns 4
    // to 7 take 20 to 23, and columns 8 and 9 are past the source. The alpha word 0 has no effect
    // on Copy.
    b.BitBlt<KColorOp::Copy>(1, 0, 9, 0, src, -3, 0, 0);
    EXPECT_EQ(BlueRow(b, 0), (std::vector<int>{0, 0, 0, 0, 20, 21, 22, 23, 0, 0}));
    // Starting 5 pixels left of the clip reads the source 5 further right.
    KBitmap c(10, 1);
    c.Fill(0);
    c.SetClipRect({5, 0, 9, 0});
    KBitmap wide(12, 1);
    for (int x = 0; x < 12; ++x)
        wide.At(x, 0) = Word(30 + x, 0, 0, 255);
    c.BitBlt<KColorOp::Copy>(0, 0, 9, 0, wide, 0, 0, 0);
    EXPECT_EQ(int(c.At(5, 0) & 255), 35);
}

TEST(KRasterKernels, BitBltCopyKeepsTheAlphaPatBltCopyScalesIt)
{
    KBitmap src(1, 1);
    src.At(0, 0) = Word(9, 8, 7, 200);
    KBitmap b(3, 1);
    b.Fill(0);
    // One source pixel with alpha 200 goes through three copies. This one ignores the alpha word
    // and keeps 200, the pattern copy stores (128 * 201) >> 8 = 100, and the alpha copy stores
    // (255 * 201) >> 8 = 200.
    b.BitBlt<KColorOp::Copy>(0, 0, 0, 0, src, 0, 0, 128u << 24);
    b.PatBlt<KColorOp::Copy>(1, 0, 1, 0, src, 0, 0, 0, 0, 128u << 24, 1, 0);
    b.BitBltCopyAlpha(2, 0, 2, 0, src, 0, 0, 255u << 24);
    EXPECT_EQ(b.At(0, 0), Word(9, 8, 7, 200));
    EXPECT_EQ(b.At(1, 0), Word(9, 8, 7, (128 * 201) >> 8));
    EXPECT_EQ(b.At(2, 0), Word(9, 8, 7, 200));
}

TEST(KRasterKernels, BitBltCopyOntoItselfMoves)
{
    // The 7 x 5 source overlaps its destination for each shift, so the copy order matters. With a
    // shift of (2, 0), a left-to-right copy would write column 4 before reading it. The largest
    // shift ends at column 11, row 8, exactly the bitmap's corner.
    for (const KPoint& shift : {KPoint{3, 2}, KPoint{-2, -2}, KPoint{2, 0}, KPoint{-2, 0}, KPoint{0, 1}})
    {
        KBitmap b(12, 9);
        R::Random rnd(7);
        rnd.Fill(b);
        // The expected pixels must come from a copy, because the blit overwrites part of its own
        // source.
        const KBitmap before(b);
        b.BitBltCopy(2 + shift.x, 2 + shift.y, 8 + shift.x, 6 + shift.y, b, 2, 2);
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 8; ++x)
                ASSERT_EQ(b.At(x + shift.x, y + shift.y), before.At(x, y))
                    << shift.x << "," << shift.y << " at " << x << "," << y;
    }
}

TEST(KRasterKernels, MaskValueAtSeventeenThreeIsInTheSecondTile)
{
    KAlphaMask m;
    m.Create(20, 20);
    EXPECT_EQ(m.GetTileColumns(), 2);
    m.SetValue(17, 3, 99);
    // A tile in which no value was set has no storage, so code that reads tiles has to allow for a
    // null data pointer.
    EXPECT_EQ(m.GetTile(0, 0).data, nullptr);
    ASSERT_NE(m.GetTile(1, 0).data, nullptr);
    // Within its tile, x = 17 is column 17 - 16 = 1, and rows are 16 bytes apart, so the value
    // sits at index 49.
    EXPECT_EQ(m.GetTile(1, 0).data[3 * 16 + 1], 99);
    KBitmap b(20, 20);
    b.Fill(0);
    b.DrawAlphaMask<KColorOp::Copy>(0, 0, 19, 19, m, 0, 0, Word(255, 255, 255, 255));
    // With an opaque colour the weight equals the mask value, (256 * 99) >> 8 = 99, and Copy
    // stores it as alpha.
    EXPECT_EQ(b.At(17, 3), Word(255, 255, 255, 99));
    EXPECT_EQ(b.At(16, 3), Word(255, 255, 255, 0));  // every pixel visited without runs
}

TEST(KRasterKernels, AddAndOverflowThroughAMaskChangesTheWholeRectangleUnlessItHasRuns)
{
    KAlphaMask m;
    m.Create(4, 1);
    m.SetValue(1, 0, 200);
    KBitmap b(4, 1);
    b.Fill(Word(100, 0, 0, 0));
    b.DrawAlphaMask<KColorOp::AddAndOverflow>(0, 0, 3, 0, m, 0, 0, Word(200, 0, 0, 0));
    // (100 + 200) mod 256 = 44 in each column, also where the mask is 0, since the operation
    // ignores the weight.
    EXPECT_EQ(BlueRow(b, 0), (std::vector<int>{44, 44, 44, 44}));
    m.BuildRuns();
    b.Fill(Word(100, 0, 0, 0));
    b.DrawAlphaMask<KColorOp::AddAndOverflow>(0, 0, 3, 0, m, 0, 0, Word(200, 0, 0, 0));
    EXPECT_EQ(BlueRow(b, 0), (std::vector<int>{100, 44, 100, 100}));
    // Inverted, the runs do not apply: coverage 255 - m everywhere.
    b.Fill(Word(100, 0, 0, 0));
    b.DrawAlphaMask<KColorOp::Alphablend>(0, 0, 3, 0, m, 0, 0, Word(200, 0, 0, 255), true);
    // Where the mask is 0 the coverage is 255, giving 51000 >> 8 = 199 rather than 200, because
    // the shift divides by 256. Column 1 has coverage 255 - 200 = 55 and gives 31000 >> 8 = 121.
    EXPECT_EQ(BlueRow(b, 0), (std::vector<int>{(200 * 255) >> 8, (200 * 55 + 100 * 200) >> 8, 199, 199}));
}

}  // namespace
