// The guard band of the shape kernels: a canary margin around the clip rectangle inside the pixel
// block (and the sanitizer's red zones outside it). Coordinates and radii from INT32_MIN to
// INT32_MAX, negative radii, source ranges outside the source and tiled axes with no rows change
// nothing outside the clip rectangle, allocate nothing (polygons aside: their edge lists) and
// finish at once.
#include <gtest/gtest.h>

#include "graphics/KRasterGuard.h"

namespace
{
namespace R = KRasterReference;

using R::Guarded;

int32_t Pick(R::Random& rnd) { return R::PickGuardCoord(rnd); }

TEST(KRasterShapesGuard, ShapesStayInsideTheClip)
{
    Guarded g(77);
    R::Random rnd(3);
    for (int i = 0; i < 1600; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        const int32_t a = Pick(rnd), b = Pick(rnd), c = Pick(rnd), d = Pick(rnd), r = Pick(rnd);
        const uint32_t color = rnd.Pixel();
        KList<KPoint> points;
        for (int k = rnd.Int(0, 6); k > 0; --k)
            points.Add({Pick(rnd), Pick(rnd)});
        KWithColorOp(op, [&]<KColorOp Op>() {
            g.Run([&](KBitmap& t) { t.Line<Op>(a, b, c, d, color); }, "Line");
            g.Run([&](KBitmap& t) { t.LineAA<Op>(a, b, c, d, color); }, "LineAA");
            g.Run([&](KBitmap& t) { t.LineAA<Op>(a * 1e300, b, c, d * -1e300, color); }, "LineAA huge");
            g.Run([&](KBitmap& t) { t.Circle<Op>({a, b}, r, color); }, "Circle");
            g.Run([&](KBitmap& t) { t.FillCircle<Op>({a, b}, r, color); }, "FillCircle");
            g.Run([&](KBitmap& t) { t.RoundRectangle<Op>(a, b, c, d, r, color); }, "RoundRectangle");
            g.Run([&](KBitmap& t) { t.FillRoundRectangle<Op>(a, b, c, d, r, color); }, "FillRoundRectangle");
            g.Run([&](KBitmap& t) { t.FillPolygon<Op>(points, color); }, "FillPolygon", true);
        });
        g.Run([&](KBitmap& t) { t.LineChecker(a, b, c, d, color, ~color); }, "LineChecker");
        g.Run([&](KBitmap& t) { t.LineBlend(a, b, c, d, color, 200); }, "LineBlend");
    }
}

TEST(KRasterShapesGuard, HugeCirclesNearTheClipFinishAndStayInside)
{
    Guarded g(77);
    // Rings and rounded corners whose arcs pass through the clip: only the reachable columns
    // are stepped, so these finish at once.
    for (const int32_t r : {1000000, 100000000, INT32_MAX - 100})
    {
        g.Run([&](KBitmap& t) { t.Circle<KColorOp::Alphablend>({20, 20 - r}, r, 0xFF00FF00u); }, "ring top");
        g.Run([&](KBitmap& t) { t.Circle<KColorOp::Invert>({20 + r - 3, 20}, r, 0xFF00FF00u); }, "ring side");
        g.Run([&](KBitmap& t) { t.FillCircle<KColorOp::Add>({20, 20 + r - 5}, r, 0xFF010101u); }, "disc");
        g.Run([&](KBitmap& t) { t.RoundRectangle<KColorOp::Copy>(INT32_MIN, INT32_MIN, 30, 25, r, 0xFFFFFFFFu); },
              "round rectangle");
        g.Run([&](KBitmap& t) { t.FillRoundRectangle<KColorOp::Copy>(10, 10, INT32_MAX, INT32_MAX, r, 0xFFFFFFFFu); },
              "filled round rectangle");
    }
    KList<KPoint> tall;
    tall.Add({INT32_MIN, INT32_MIN});
    tall.Add({INT32_MAX, INT32_MAX});
    tall.Add({INT32_MIN, INT32_MAX});
    g.Run([&](KBitmap& t) { t.FillPolygon<KColorOp::Copy>(tall, 0xFF123456u); }, "tall polygon", true);
}

TEST(KRasterShapesGuard, StretchesStayInsideTheClipAndTheSource)
{
    Guarded g(77);
    R::Random rnd(4);
    KBitmap src(9, 7);
    rnd.Fill(src);
    const float reals[] = {-1e30f, -1e6f, -3.5f, -1.0f, 0.0f, 0.5f, 4.0f, 8.0f, 8.75f, 9.0f, 100.0f, 1e30f};
    auto real = [&] { return reals[rnd.Int(0, int(std::size(reals)) - 1)]; };
    for (int i = 0; i < 3000; ++i)
    {
        const KColorOp op = R::kDrawingOps[i % 16];
        const int32_t a = Pick(rnd), b = Pick(rnd), c = Pick(rnd), d = Pick(rnd);
        const float s1 = real(), s2 = real(), s3 = real(), s4 = real();
        const int32_t t1 = rnd.Int(-20, 20), t2 = rnd.Int(-20, 20);
        const uint32_t alpha = rnd.Word();
        KWithColorOp(op, [&]<KColorOp Op>() {
            g.Run([&](KBitmap& t) { t.StretchBlt<Op>(a, b, c, d, src, s1, s2, s3, s4, alpha); }, "StretchBlt");
            g.Run([&](KBitmap& t) { t.StretchBltH<Op>(a, b, c, d, src, s1, t1, s3, t2, alpha); }, "StretchBltH");
            g.Run([&](KBitmap& t) { t.StretchBltV<Op>(a, b, c, d, src, t1, s2, t2, s4, alpha); }, "StretchBltV");
        });
    }
    // Clipped to a small destination so huge ranges stay cheap: the rectangle a few pixels past
    // the clip, the source anywhere.
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t x1 = rnd.Int(0, 47), y1 = rnd.Int(0, 39), x2 = x1 + rnd.Int(-2, 30), y2 = y1 + rnd.Int(-2, 30);
        const float s1 = real(), s2 = real(), s3 = real(), s4 = real();
        const int32_t t1 = Pick(rnd), t2 = Pick(rnd);
        g.Run([&](KBitmap& t) { t.StretchBlt<KColorOp::Copy>(x1, y1, x2, y2, src, s1, s2, s3, s4, ~0u); }, "Stretch");
        g.Run([&](KBitmap& t) { t.StretchBltH<KColorOp::Add>(x1, y1, x2, y2, src, s1, t1, s3, t2, ~0u); }, "H");
        g.Run([&](KBitmap& t) { t.StretchBltV<KColorOp::Add>(x1, y1, x2, y2, src, t1, s2, t2, s4, ~0u); }, "V");
    }
    const KBitmap empty;
    g.Run([&](KBitmap& t) { t.StretchBlt<KColorOp::Copy>(0, 0, 47, 39, empty, 0, 0, 1, 1, ~0u); }, "empty source");
}

}  // namespace
