// Rounded rectangles: the outline (straight sides, axis points, antialiased corner octants) and
// the filled shape (three bands, corner rows measured at their ends). Geometry is worked in 64
// bits and every range is cut to the clip rectangle first, so a rectangle of any size costs no
// more than the clip's extent.
#include <algorithm>
#include <cmath>

#include "graphics/raster/KOctantWalk.h"
#include "graphics/raster/KPixelOp.h"

namespace
{
// The rectangle in 64 bits with its effective radius (cut to half the smaller side, odd
// differences rounding down; a negative one counts as 0) and its corner centres; false when the
// rectangle is inverted or the clip empty.
struct Rounded
{
    int64_t x1, y1, x2, y2, r, xL, xR, yT, yB;

    Rounded(int32_t ax1, int32_t ay1, int32_t ax2, int32_t ay2, int32_t radius)
        : x1(ax1),
          y1(ay1),
          x2(ax2),
          y2(ay2),
          r(std::max<int64_t>(0, std::min<int64_t>(radius, std::min((x2 - x1) / 2, (y2 - y1) / 2)))),
          xL(x1 + r),
          xR(x2 - r),
          yT(y1 + r),
          yB(y2 - r)
    {
    }
    bool Drawable(const KRect& c) const { return x2 >= x1 && y2 >= y1 && c.right >= c.left && c.bottom >= c.top; }
};
}  // namespace

template <KColorOp Op>
void KBitmap::RoundRectangle(int32_t ax1, int32_t ay1, int32_t ax2, int32_t ay2, int32_t radius, uint32_t color)
{
    const Rounded g(ax1, ay1, ax2, ay2, radius);
    const KRect& c = clip;
    if (!g.Drawable(c))
        return;
    const int64_t x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2, r = g.r, xL = g.xL, xR = g.xR, yT = g.yT, yB = g.yB;
    const KPixelOp op{color};
    auto plot = [&](int64_t x, int64_t y, uint32_t k) {
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
            At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), k);
    };
    const int64_t sx0 = std::max<int64_t>(xL, c.left), sx1 = std::min<int64_t>(xR - 1, c.right);
    for (const int64_t y : {y1, y2})
        if (y >= c.top && y <= c.bottom)
            for (int64_t x = sx0; x <= sx1; ++x)
                At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), 255);
    const int64_t sy0 = std::max<int64_t>(yT, c.top), sy1 = std::min<int64_t>(yB - 1, c.bottom);
    for (const int64_t x : {x1, x2})
        if (x >= c.left && x <= c.right)
            for (int64_t y = sy0; y <= sy1; ++y)
                At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), 255);
    plot(xR, y2, 255);
    plot(xR, y1, 255);
    plot(x2, yB, 255);
    plot(x1, yB, 255);
    if (r < 1)
        return;
    auto Q = [&](int64_t a, int64_t b, uint32_t k) {
        plot(xR + a, yB + b, k);
        plot(xR + a, yT - b, k);
        plot(xL - a, yB + b, k);
        plot(xL - a, yT - b, k);
    };
    const int64_t xc[2] = {xR, xL}, yc[2] = {yB, yT};
    KOctantWalk::Walk<false>(
        r, c, xc, yc,
        [&](const KOctantWalk::Step& s) {
            Q(s.r, s.u, s.k);
            Q(s.u, s.r, s.k);
            Q(s.r, s.u - 1, 255 - s.k);
            Q(s.u - 1, s.r, 255 - s.k);
        },
        [&](const KOctantWalk::Step& s) {
            Q(s.r, s.u, s.k);
            if (s.u - 1 >= s.r)
            {
                Q(s.u, s.r, s.k);
                Q(s.r, s.u - 1, 255 - s.k);
            }
        });
}

template <KColorOp Op>
void KBitmap::FillRoundRectangle(int32_t ax1, int32_t ay1, int32_t ax2, int32_t ay2, int32_t radius, uint32_t color)
{
    const Rounded g(ax1, ay1, ax2, ay2, radius);
    const KRect& c = clip;
    if (!g.Drawable(c))
        return;
    const int64_t x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2, r = g.r, xL = g.xL, xR = g.xR, yT = g.yT, yB = g.yB;
    const KPixelOp op{color};
    auto run = [&](int64_t y, int64_t a, int64_t b, uint32_t k) {
        a = std::max<int64_t>(a, c.left);
        b = std::min<int64_t>(b, c.right);
        uint32_t* row = &At(0, int32_t(y));
        for (int64_t x = a; x <= b; ++x)
            row[x] = op.ColorWord<Op>(row[x], k);
    };
    auto band = [&](int64_t top, int64_t bottom, int64_t left, int64_t right) {
        for (int64_t y = std::max<int64_t>(top, c.top); y <= std::min<int64_t>(bottom, c.bottom); ++y)
            run(y, left, right, 255);
    };
    band(y1, yT - 1, xL, xR - 1);
    band(yB, y2, xL, xR - 1);
    band(yT, yB - 1, x1, x2);
    if (r < 1)
    {
        if (x2 >= c.left && x2 <= c.right && y2 >= c.top && y2 <= c.bottom)
            At(int32_t(x2), int32_t(y2)) = op.ColorWord<Op>(At(int32_t(x2), int32_t(y2)), 255);
        return;
    }
    const float rf = float(r);
    auto halfWidth = [&](int64_t j) {
        const float a = float(j < 0 ? -j : j) - 0.5f;
        const float b = float(rf * rf) - float(a * a);
        const float s = float(std::sqrt(double(b)));
        return int64_t(double(s) + double(0.99f));
    };
    auto measure = [&](int64_t dx, int64_t j) {
        if constexpr (Op == KColorOp::AddAndOverflow)
            return 255u;
        const float d = float(std::sqrt(double(dx) * double(dx) + double(j) * double(j)));
        const float e = float(rf - d);
        return uint32_t(int64_t(255.0 * std::clamp(double(e) + 1.0, 0.0, 1.0))) & 255u;
    };
    auto plot = [&](int64_t x, int64_t y, uint32_t k) {
        if (x >= c.left && x <= c.right)
            At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), k);
    };
    // Every pixel of a measured row, cut to the clip first.
    auto measuredRun = [&](int64_t y, int64_t j, int64_t centre, int64_t from, int64_t to) {
        for (int64_t x = std::max<int64_t>(centre + from, c.left); x <= std::min<int64_t>(centre + to, c.right); ++x)
            plot(x, y, measure(x - centre, j));
    };
    // Corner rows: j = -r..-1 on the top corners (row yT + j), 0..r on the bottom ones (yB + j).
    auto cornerRow = [&](int64_t j) {
        const int64_t y = j < 0 ? yT + j : yB + j;
        if (y < c.top || y > c.bottom)
            return;
        const int64_t D = halfWidth(j);
        if (j == -r || j == r)
        {
            measuredRun(y, j, xL, -D, -1);
            measuredRun(y, j, xR, 0, D);
            return;
        }
        plot(xL - D, y, measure(D, j));
        run(y, xL - D + 1, xL - 1, 255);
        run(y, xR, xR + D - 1, 255);
        plot(xR + D, y, measure(D, j));
    };
    // Only the rows inside the clip: j ranges cut to the clip's rows.
    const int64_t topFrom = std::max(-r, int64_t(c.top) - yT), topTo = std::min<int64_t>(-1, int64_t(c.bottom) - yT);
    for (int64_t j = topFrom; j <= topTo; ++j)
        cornerRow(j);
    const int64_t botFrom = std::max<int64_t>(0, int64_t(c.top) - yB), botTo = std::min(r, int64_t(c.bottom) - yB);
    for (int64_t j = botFrom; j <= botTo; ++j)
        cornerRow(j);
}

#define K_INSTANTIATE_ROUND_RECTS(Op)                                                                                  \
    template void KBitmap::RoundRectangle<Op>(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t);                  \
    template void KBitmap::FillRoundRectangle<Op>(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_ROUND_RECTS)
#undef K_INSTANTIATE_ROUND_RECTS
