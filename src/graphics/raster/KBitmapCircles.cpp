// Antialiased rings (the octant step mirrored eight ways) and discs (row extents, coverage from the
// distance to the centre). Positions are worked in 64 bits, so any centre and radius is safe.
#include <algorithm>
#include <cmath>

#include "graphics/raster/KOctantWalk.h"
#include "graphics/raster/KPixelOp.h"

namespace
{
// Tests the circle's bounding square against the inclusive clip, so a circle touching just the
// clip's edge column or row is kept. It expects radius >= 0; both callers check that first through
// short-circuiting.
bool Rejected(const KRect& c, int64_t cx, int64_t cy, int64_t radius)
{
    return cx - radius > c.right || cx + radius < c.left || cy - radius > c.bottom || cy + radius < c.top;
}
}  // namespace

template <KColorOp Op>
void KBitmap::Circle(const KPoint& centre, int32_t radius, uint32_t color)
{
    const int64_t cx = centre.x, cy = centre.y, R = radius;
    if (R < 0 || Rejected(clip, cx, cy, R))
        return;
    const KPixelOp op{color};
    const KRect& c = clip;
    // The bounds test comes before narrowing: a mirrored coordinate may not fit int32_t until it
    // is known to lie inside the clip.
    auto plot = [&](int64_t x, int64_t y, uint32_t k) {
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
            At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), k);
    };
    plot(cx, cy + R, 255);
    plot(cx, cy - R, 255);
    plot(cx + R, cy, 255);
    plot(cx - R, cy, 255);
    if (R == 0)
        return;
    auto outer = [&](int64_t r, int64_t u, uint32_t k) {
        plot(cx + r, cy + u, k);
        plot(cx + r, cy - u, k);
        plot(cx - r, cy + u, k);
        plot(cx - r, cy - u, k);
        plot(cx + u, cy + r, k);
        plot(cx + u, cy - r, k);
        plot(cx - u, cy + r, k);
        plot(cx - u, cy - r, k);
    };
    // The pixel one step nearer the centre along u takes the remaining 255 - k, so each pair
    // shares one full coverage: 200 outside leaves 55 inside.
    auto innerColumns = [&](int64_t r, int64_t u, uint32_t k) {
        plot(cx + r, cy + u - 1, k);
        plot(cx + r, cy - u + 1, k);
        plot(cx - r, cy + u - 1, k);
        plot(cx - r, cy - u + 1, k);
    };
    auto innerRows = [&](int64_t r, int64_t u, uint32_t k) {
        plot(cx + u - 1, cy + r, k);
        plot(cx + u - 1, cy - r, k);
        plot(cx - u + 1, cy + r, k);
        plot(cx - u + 1, cy - r, k);
    };
    const int64_t xc[2] = {cx, cx}, yc[2] = {cy, cy};
    KOctantWalk::Walk<true>(
        R, c, xc, yc,
        [&](const KOctantWalk::Step& s) {
            outer(s.r, s.u, s.k);
            innerColumns(s.r, s.u, 255 - s.k);
            innerRows(s.r, s.u, 255 - s.k);
        },
        [&](const KOctantWalk::Step& s) {
            // Near the diagonal the mirror images meet, and blending a pixel twice would show.
            // With r = 7, u = 8 the inner column and inner row pixels are both (7, 7), so
            // innerRows is left out; once u - 1 < r, just the four unswapped points are drawn.
            if (s.u - 1 >= s.r)
            {
                outer(s.r, s.u, s.k);
                innerColumns(s.r, s.u, 255 - s.k);
            }
            else
            {
                plot(cx + s.r, cy + s.u, s.k);
                plot(cx + s.r, cy - s.u, s.k);
                plot(cx - s.r, cy + s.u, s.k);
                plot(cx - s.r, cy - s.u, s.k);
            }
        });
}

template <KColorOp Op>
void KBitmap::FillCircle(const KPoint& centre, int32_t radius, uint32_t color)
{
    const int64_t cx = centre.x, cy = centre.y, R = radius;
    // Radius 0 has no row extent (the root of a negative value); it draws nothing.
    if (R < 1 || Rejected(clip, cx, cy, R))
        return;
    const KPixelOp op{color};
    // Rows are offsets from the centre, cut to the clip here so a huge radius loops over visible
    // rows only.
    const int64_t jStart = std::max(-R, int64_t(clip.top) - cy), jEnd = std::min(R, int64_t(clip.bottom) - cy);
    const double R2 = double(R) * double(R);
    // Full up to distance R, then falling linearly to 0 at R + 1. For R = 5 the pixel (4, 4) lies
    // at 5.657, giving 0.343 * 255, cut to 87.
    auto coverage = [&](int64_t i, int64_t j) {
        const float d = std::sqrt(float(double(i) * double(i) + double(j) * double(j)));
        const float e = float(double(R) - double(d));
        return uint32_t(int64_t(255.0 * std::clamp(double(e) + 1.0, 0.0, 1.0))) & 255u;
    };
    for (int64_t j = jStart; j <= jEnd; ++j)
    {
        // The extent is taken half a pixel nearer the centre, which also keeps the root's argument
        // positive at |j| = R: for R = 5, j = 5 it is 25 - 20.25, so w = 2.
        const double a = double(j < 0 ? -j : j) - 0.5;
        const float s = std::sqrt(float(R2 - a * a));
        const int64_t w = int64_t(double(s) + 0.5);
        const int64_t xs = std::max(-w, int64_t(clip.left) - cx), xe = std::min(w, int64_t(clip.right) - cx);
        if (xs > xe)
            continue;
        uint32_t* row = &At(0, int32_t(cy + j));
        auto put = [&](int64_t i, uint32_t k) {
            uint32_t& p = row[cx + i];
            p = op.ColorWord<Op>(p, k);
        };
        // The outermost rows are shallow, so pixels between their ends can be partly covered too,
        // and each one is measured.
        if ((j == jStart && jStart < 0) || j == jEnd)
        {
            for (int64_t i = xs; i <= xe; ++i)
                put(i, Op == KColorOp::AddAndOverflow ? 255u : coverage(i, j));
            continue;
        }
        // Measured even where the clip cut the row: a cut end inside the circle comes out as 255.
        // AddAndOverflow skips the measuring and gets full weight at the edge.
        put(xs, Op == KColorOp::AddAndOverflow ? 255u : coverage(xs, j));
        for (int64_t i = xs + 1; i < xe; ++i)
            put(i, 255);
        // A row one pixel wide was already drawn by the first put.
        if (xe > xs)
            put(xe, Op == KColorOp::AddAndOverflow ? 255u : coverage(xe, j));
    }
}

#define K_INSTANTIATE_CIRCLES(Op)                                                                                      \
    template void KBitmap::Circle<Op>(const KPoint&, int32_t, uint32_t);                                               \
    template void KBitmap::FillCircle<Op>(const KPoint&, int32_t, uint32_t);
// The template bodies live in this source file, so other files can link only to the operations
// instantiated here.
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_CIRCLES)
#undef K_INSTANTIATE_CIRCLES
