// Every shape kernel in all sixteen operations against the plain per-pixel references, over
// random bitmaps, clip rectangles, geometry (partly outside too), colours, radii up to half the
// size and stretch scales from 1/16 to 16: the pixels must be identical.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/KRasterShapeReference.h"

namespace
{
namespace R = KRasterReference;
namespace S = KRasterShapeReference;

// The kernel draws into dst and the reference into ref; both start from the same pixels and clip.
struct Scene
{
    KBitmap dst;
    R::Image ref;
};

Scene MakeScene(R::Random& rnd)
{
    Scene s;
    s.dst.Create(rnd.Int(1, 40), rnd.Int(1, 32));
    rnd.Fill(s.dst);
    const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
    // About one scene in four uses the reset clip. The others may reach past the bitmap or come
    // out empty, when right falls below left.
    if (rnd.Int(0, 3) == 0)
        s.dst.ResetClipRect();
    else
        s.dst.SetClipRect({rnd.Int(-3, w), rnd.Int(-3, h), rnd.Int(-1, w + 3), rnd.Int(-1, h + 3)});
    // Taken last, so that it reflects the filled pixels and the clip chosen above.
    s.ref = R::Image::Of(s.dst);
    return s;
}

// Reaches half the extent and three pixels more beyond either side: extent 40 gives -23 to 63.
int Coord(R::Random& rnd, int extent) { return rnd.Int(-extent / 2 - 3, extent + extent / 2 + 3); }

// Sixteen operations share the rounds, which makes 50 for each.
constexpr int kRounds = 800;

// A macro, because ASSERT_EQ returns from the function it stands in. Inside a helper it would
// leave the helper and the test would go on after a mismatch.
#define EXPECT_SAME(s, op, i)                                                                                          \
    ASSERT_EQ(R::FirstDifference((s).dst, (s).ref), "") << KColorOpName(op) << " round " << (i)

TEST(KRasterShapesReference, IntegerLines)
{
    // A fixed seed, so the round number in a failure leads back to the same geometry.
    R::Random rnd(201);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const int x0 = Coord(rnd, w), y0 = Coord(rnd, h), x1 = Coord(rnd, w), y1 = Coord(rnd, h);
        const uint32_t c = rnd.Pixel();
        // The operation is a template argument of the kernels, so the runtime value is turned into
        // one here; the reference takes it as a plain argument.
        KWithColorOp(op, [&]<KColorOp Op>() { s.dst.Line<Op>(x0, y0, x1, y1, c); });
        S::Line(s.ref, op, x0, y0, x1, y1, c);
        EXPECT_SAME(s, op, i);
    }
}

TEST(KRasterShapesReference, CheckerAndBlendLines)
{
    R::Random rnd(202);
    for (int i = 0; i < 300; ++i)
    {
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const int x0 = Coord(rnd, w), y0 = Coord(rnd, h), x1 = Coord(rnd, w), y1 = Coord(rnd, h);
        const uint32_t c0 = rnd.Pixel(), c1 = rnd.Pixel(), alpha = rnd.Word();
        if (i % 2 == 0)
        {
            s.dst.LineChecker(x0, y0, x1, y1, c0, c1);
            // Reuses the reference walk with another pixel rule. The checker ignores coverage, so
            // the faint neighbour pixels are drawn as strongly as the path.
            S::LineWalk(s.ref, x0, y0, x1, y1, [&](int64_t x, int64_t y, int) {
                const uint32_t c = ((x + y) & 1) == 0 ? c0 : c1;
                const R::Px d = R::Split(s.ref.get(int(x), int(y))), p = R::Split(c);
                // Starting from d keeps the destination's fourth channel, as the loop covers
                // three. The shift by 8 is part of the expected rounding: 255 over anything at
                // full alpha gives 65025 >> 8 = 254.
                R::Px n = d;
                for (int ch = 0; ch < 3; ++ch)
                    n.c[ch] = (p.c[ch] * p.c[3] + d.c[ch] * (255 - p.c[3])) >> 8;
                s.ref.at(int(x), int(y)) = R::Join(n);
            });
        }
        else
        {
            s.dst.LineBlend(x0, y0, x1, y1, c0, alpha);
            S::LineWalk(s.ref, x0, y0, x1, y1, [&](int64_t x, int64_t y, int k) {
                // The colour replaces the old one without blending, and coverage goes into the top
                // byte. Only the low byte of alpha counts: 255 keeps k as it is, and 127 with k =
                // 255 gives 128 * 255 >> 8 = 127.
                s.ref.at(int(x), int(y)) = (c0 & 0xFFFFFF) | uint32_t((int(alpha & 255) + 1) * k >> 8) << 24;
            });
        }
        EXPECT_SAME(s, KColorOp::None, i);
    }
}

TEST(KRasterShapesReference, RealLines)
{
    R::Random rnd(203);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        // About a third of the coordinates are whole, where a splat falls on a single pixel; the
        // rest carry thousandths.
        auto real = [&](int extent) {
            return Coord(rnd, extent) + (rnd.Int(0, 2) == 0 ? 0.0 : rnd.Int(0, 999) / 1000.0);
        };
        const double x0 = real(w), y0 = real(h);
        // Some vertical, some horizontal, some of no length.
        const int kind = rnd.Int(0, 5);
        const double x1 = kind == 0 ? x0 : real(w), y1 = kind == 1 ? y0 : kind == 2 ? y0 : real(h);
        // Kind 2 already has y1 equal to y0; taking x0 as well makes it a point.
        const double ex1 = kind == 2 ? x0 : x1;
        const uint32_t c = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() { s.dst.LineAA<Op>(x0, y0, ex1, y1, c); });
        S::LineAA(s.ref, op, x0, y0, ex1, y1, c);
        EXPECT_SAME(s, op, i);
    }
}

TEST(KRasterShapesReference, RingsAndDiscs)
{
    R::Random rnd(204);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        // Covers the refused radius -1 and also 0, for which the ring draws its centre and the
        // disc draws nothing.
        const int cx = Coord(rnd, w), cy = Coord(rnd, h), r = rnd.Int(-1, std::max(w, h) / 2 + 2);
        const uint32_t c = rnd.Pixel();
        if (i % 2 == 0)
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.Circle<Op>({cx, cy}, r, c); });
            S::Circle(s.ref, op, cx, cy, r, c);
        }
        else
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.FillCircle<Op>({cx, cy}, r, c); });
            S::FillCircle(s.ref, op, cx, cy, r, c);
        }
        EXPECT_SAME(s, op, i);
    }
}

TEST(KRasterShapesReference, RoundRectangles)
{
    R::Random rnd(205);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        // An offset of -1 puts the far side before the near one, and then neither side may draw.
        const int x1 = Coord(rnd, w), y1 = Coord(rnd, h), x2 = x1 + rnd.Int(-1, w), y2 = y1 + rnd.Int(-1, h);
        // Up to two more than half the longer side, so the limit on the radius is reached too.
        const int r = rnd.Int(-1, std::max(x2 - x1, y2 - y1) / 2 + 2);
        const uint32_t c = rnd.Pixel();
        if (i % 2 == 0)
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.RoundRectangle<Op>(x1, y1, x2, y2, r, c); });
            S::RoundRectangle(s.ref, op, x1, y1, x2, y2, r, c);
        }
        else
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.FillRoundRectangle<Op>(x1, y1, x2, y2, r, c); });
            S::FillRoundRectangle(s.ref, op, x1, y1, x2, y2, r, c);
        }
        EXPECT_SAME(s, op, i);
    }
}

TEST(KRasterShapesReference, Polygons)
{
    R::Random rnd(206);
    for (int i = 0; i < kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        std::vector<KPoint> pts;
        KList<KPoint> list;
        // Small counts matter: a single point has no edges, and two points give the same segment
        // down and up, which fills one pixel per row.
        const int n = rnd.Int(0, 9);
        for (int k = 0; k < n; ++k)
        {
            // Repeated rows and columns now and then, so vertices touch rows and edges share x.
            const KPoint p{k > 0 && rnd.Int(0, 3) == 0 ? pts.back().x : Coord(rnd, w),
                           k > 0 && rnd.Int(0, 3) == 0 ? pts.back().y : Coord(rnd, h)};
            // The kernel takes a KList and the reference a vector, so both must receive the same
            // points in the same order.
            pts.push_back(p);
            list.Add(p);
        }
        const uint32_t c = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() { s.dst.FillPolygon<Op>(list, c); });
        S::FillPolygon(s.ref, op, pts, c);
        EXPECT_SAME(s, op, i);
    }
}

TEST(KRasterShapesReference, PolygonsFromFarAboveTheClip)
{
    // The rows above the clip are crossed at once: the visible rows are those of the full walk.
    R::Random rnd(208);
    // One round per operation, as the reference really steps through more than 200000 rows each
    // time.
    for (int i = 0; i < 16; ++i)
    {
        const KColorOp op = R::kDrawingOps[i];
        Scene s = MakeScene(rnd);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const std::vector<KPoint> pts{{w / 2, -200000 - i * 1000}, {-3, h - 2}, {w / 3, h / 2}, {w + 2, h + 1}};
        KList<KPoint> list;
        for (const KPoint& p : pts)
            list.Add(p);
        const uint32_t c = rnd.Pixel();
        KWithColorOp(op, [&]<KColorOp Op>() { s.dst.FillPolygon<Op>(list, c); });
        S::FillPolygon(s.ref, op, pts, c);
        EXPECT_SAME(s, op, i);
    }
}

// ---------------------------------------------------------------- stretched blits, written out

// One scaled axis: the destination range and the source position of its first pixel.
struct Axis
{
    int64_t d0, d1;
    float s0, step;
    bool tiled;
    int64_t anchor, count;
};

// Cuts the destination to the clip and to the part the source can supply, and returns false when
// nothing remains. The step comes from the uncut range, so clipping does not change the scale, and
// the cuts must run in this order because later ones use the moved d0 and s0.
bool ScaledAxis(Axis& a, float s1, int64_t lo, int64_t hi, int extent)
{
    a.tiled = false;
    a.step = a.d1 == a.d0 ? 0.0f : (s1 - a.s0) / float(a.d1 - a.d0);
    const float inv = a.step == 0.0f ? 0.0f : 1.0f / a.step;
    if (a.d0 < lo)
    {
        a.s0 += float(lo - a.d0) * a.step;
        a.d0 = lo;
    }
    // Destination pixels before the source's start are skipped. For 0 to 8 showing -2 to 2 the
    // step is 0.5, so d0 moves to 4 and s0 becomes 0. A step of 0 has inv 0, and then just s0
    // changes.
    if (a.s0 < 0)
    {
        a.d0 -= int64_t(a.s0 * inv);
        a.s0 = 0;
    }
    if (a.d1 > hi)
    {
        s1 -= float(a.d1 - hi) * a.step;
        a.d1 = hi;
    }
    // Ends the range where the last source pixel is reached. Extent 4, s0 = 0 and step 0.5 from d0
    // = 0 give d1 = 6, which samples 3.
    if (s1 >= float(extent))
        a.d1 = std::min(a.d1, a.d0 + int64_t((float(extent - 1) - a.s0) * inv));
    return a.d0 <= a.d1 && a.d0 <= hi;
}

bool TiledAxis(Axis& a, int64_t s0, int64_t s1, int64_t lo, int64_t hi, int extent)
{
    a.tiled = true;
    // The start before clipping is kept, so the pattern stays fixed to the rectangle wherever the
    // clip begins.
    a.anchor = a.d0;
    a.d0 = std::max(a.d0, lo);
    s0 = std::max<int64_t>(s0, 0);
    a.d1 = std::min(a.d1, hi);
    s1 = std::min<int64_t>(s1, extent - 1);
    // The period counts what is left after cutting to the source: 1 to 9 in an extent of 7 repeats
    // 1 to 6. Returning false for an empty range also keeps SampleAt from taking a remainder by 0.
    a.count = s1 - s0 + 1;
    a.s0 = float(s0);
    return a.count > 0 && a.d0 <= a.d1;
}

float SampleAt(const Axis& a, int64_t i)
{
    // The scaled position is multiplied out from the start, so no rounding error is carried along.
    // Tiled, a start at -5 clipped to 0 with count 3 begins at 5 % 3 = 2, the third source line.
    return a.tiled ? a.s0 + float((a.d0 + i - a.anchor) % a.count) : a.s0 + float(i) * a.step;
}

// Expects both axes to have been accepted by their functions, as empty or unclipped ranges are not
// corrected here.
void StretchReference(R::Image& im, KColorOp op, const Axis& ax, const Axis& ay, const KBitmap& src, int alpha)
{
    for (int64_t j = 0; j <= ay.d1 - ay.d0; ++j)
        for (int64_t i = 0; i <= ax.d1 - ax.d0; ++i)
        {
            const int64_t x = ax.d0 + i, y = ay.d0 + j;
            if (!im.inClip(x, y))
                continue;
            // Uses the bitmap's own filter, so this test checks positions and combination rather
            // than the filter's arithmetic.
            const uint32_t s = KBitmap::SampleBilinear(src, SampleAt(ax, i), SampleAt(ay, j));
            uint32_t& d = im.at(int(x), int(y));
            d = S::Stretched(op, d, s, alpha);
        }
}

TEST(KRasterShapesReference, StretchedBlits)
{
    R::Random rnd(207);
    const float scales[] = {1.0f / 16, 0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 16.0f};
    for (int i = 0; i < 3 * kRounds; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        // The form changes every 16 rounds, so 48 rounds pair each operation with each form, and
        // the 2400 rounds do so 50 times.
        const int form = (i / 16) % 3;
        Scene s = MakeScene(rnd);
        KBitmap src(rnd.Int(1, 20), rnd.Int(1, 16));
        rnd.Fill(src);
        const int w = s.dst.GetWidth(), h = s.dst.GetHeight();
        const int x1 = Coord(rnd, w), y1 = Coord(rnd, h), x2 = x1 + rnd.Int(-1, w), y2 = y1 + rnd.Int(-1, h);
        // Source ranges from the destination's size and a scale, starting anywhere near the source.
        const float scx = scales[rnd.Int(0, 6)], scy = scales[rnd.Int(0, 6)];
        const float sx1 = float(rnd.Int(-4, src.GetWidth() + 1)) + (rnd.Int(0, 1) ? 0.0f : 0.25f);
        const float sy1 = float(rnd.Int(-4, src.GetHeight() + 1)) + (rnd.Int(0, 1) ? 0.0f : 0.5f);
        // A scale is destination pixels per source pixel: 16 enlarges and 1/16 shrinks.
        const float sx2 = sx1 + float(x2 - x1) / scx, sy2 = sy1 + float(y2 - y1) / scy;
        const int isx1 = rnd.Int(-3, src.GetWidth() + 1), isy1 = rnd.Int(-3, src.GetHeight() + 1);
        const int isx2 = isx1 + rnd.Int(-1, 8), isy2 = isy1 + rnd.Int(-1, 8);
        const int alpha = rnd.Int(0, 255);
        // The kernels take alpha in the top byte, the reference as 0 to 255.
        const uint32_t a = uint32_t(alpha) << 24;
        const KRect& c = s.dst.GetClipRect();
        Axis ax{x1, x2, 0, 0, false, 0, 0}, ay{y1, y2, 0, 0, false, 0, 0};
        // Where this or an axis check turns false, ref stays as it was, so the kernel must have
        // left its pixels alone too.
        bool draw = !src.IsEmpty() && x1 <= x2 && y1 <= y2;
        if (form == 0)
        {
            KWithColorOp(op, [&]<KColorOp Op>() { s.dst.StretchBlt<Op>(x1, y1, x2, y2, src, sx1, sy1, sx2, sy2, a); });
            ax.s0 = sx1;
            ay.s0 = sy1;
            // The axis functions change their argument, so s0 has to be set before this line. A
            // source range running backwards draws nothing.
            draw = draw && sx2 >= sx1 && sy2 >= sy1 && ScaledAxis(ax, sx2, c.left, c.right, src.GetWidth()) &&
                   ScaledAxis(ay, sy2, c.top, c.bottom, src.GetHeight());
        }
        else if (form == 1)
        {
            KWithColorOp(op,
                         [&]<KColorOp Op>() { s.dst.StretchBltH<Op>(x1, y1, x2, y2, src, sx1, isy1, sx2, isy2, a); });
            ax.s0 = sx1;
            // Columns are scaled and rows tiled, so ay needs no s0 beforehand; TiledAxis sets it.
            draw = draw && sx2 >= sx1 && isy1 <= isy2 && ScaledAxis(ax, sx2, c.left, c.right, src.GetWidth()) &&
                   TiledAxis(ay, isy1, isy2, c.top, c.bottom, src.GetHeight());
        }
        else
        {
            KWithColorOp(op,
                         [&]<KColorOp Op>() { s.dst.StretchBltV<Op>(x1, y1, x2, y2, src, isx1, sy1, isx2, sy2, a); });
            ay.s0 = sy1;
            draw = draw && isx1 <= isx2 && sy2 >= sy1 && TiledAxis(ax, isx1, isx2, c.left, c.right, src.GetWidth()) &&
                   ScaledAxis(ay, sy2, c.top, c.bottom, src.GetHeight());
        }
        if (draw)
            StretchReference(s.ref, op, ax, ay, src, alpha);
        EXPECT_SAME(s, op, i);
    }
}

}  // namespace
