// Lines: the integer walk antialiased across its minor axis (colour operations, the checker and
// the blended write share it), the real-valued line of bilinear splats, and the pen-driven
// LineTo, LineToAA and PolyLine. Clipping products run in 128 bits, so any int32 end is safe.
#include <algorithm>
#include <cmath>

#include "graphics/raster/KPixelOp.h"

namespace
{
using Wide = __int128;

int32_t Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// a x b / c: truncated toward zero for integers (in 128 bits, so any int32 end is safe).
int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return int64_t(Wide(a) * b / c); }
double MulDiv(double a, double b, double c) { return a * b / c; }

// The end points cut to the clip edges L, T, R, B (x0 <= x1 afterwards); false when nothing is
// left. Each cut moves a point along the segment, so both stay inside the clip's bounding range
// and an integer walk is never longer than the clip.
template <class V>
bool ClipEnds(V L, V T, V R, V B, V& x0, V& y0, V& x1, V& y1)
{
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    auto code = [&](V x, V y) { return (x < L ? 1 : 0) | (x > R ? 2 : 0) | (y < T ? 4 : 0) | (y > B ? 8 : 0); };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    if (c0 & c1)
        return false;
    if ((c0 | c1) & 1)
    {
        y0 += MulDiv(y1 - y0, L - x0, x1 - x0);
        x0 = L;
    }
    if ((c0 | c1) & 2)
    {
        y1 -= MulDiv(y1 - y0, x1 - R, x1 - x0);
        x1 = R;
    }
    c0 = code(x0, y0);
    c1 = code(x1, y1);
    if (c0 & c1)
        return false;
    if ((c0 | c1) & 4)
    {
        V& x = y0 < T ? x0 : x1;
        V& y = y0 < T ? y0 : y1;
        x += MulDiv(T - y, x1 - x0, y1 - y0);
        y = T;
    }
    if ((c0 | c1) & 8)
    {
        V& x = y0 > B ? x0 : x1;
        V& y = y0 > B ? y0 : y1;
        x -= MulDiv(x1 - x0, y - B, y1 - y0);
        y = B;
    }
    return true;
}

bool ClipSegment(const KRect& c, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1)
{
    return c.right >= c.left && c.bottom >= c.top &&
           ClipEnds<int64_t>(c.left, c.top, c.right, c.bottom, x0, y0, x1, y1);
}

// The walk over the clipped segment: plot(x, y, coverage) for each pixel inside the clip.
template <class Plot>
void WalkLine(const KBitmap& b, int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, Plot&& plot)
{
    const KRect& c = b.GetClipRect();
    int64_t x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
    if (!ClipSegment(c, x0, y0, x1, y1))
        return;
    auto put = [&](int64_t x, int64_t y, uint32_t k) {
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
            plot(int32_t(x), int32_t(y), k);
    };
    const int64_t dx = x1 - x0, dy = y1 - y0, adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int64_t sx = Sign(dx), sy = Sign(dy);
    int64_t x = x0, y = y0;
    if (adx > ady)
    {
        if (sy == 0)
            sy = 1;
        int64_t err = -adx, acc = 0;
        for (; x != x1; x += sx)
        {
            const int64_t t = acc / (2 * adx), m = t < 0 ? -t : t;
            put(x, y, uint32_t(255 - m));
            if (m > 0)
                put(x, t < 0 ? y - sy : y + sy, uint32_t(m));
            err += 2 * ady;
            acc += 2 * ady * 256;
            if (err >= 0)
            {
                err -= 2 * adx;
                acc -= 2 * adx * 256;
                y += sy;
            }
        }
    }
    else
    {
        if (sx == 0)
            sx = 1;
        int64_t err = -ady, acc = 0;
        for (; y != y1; y += sy)
        {
            const int64_t t = acc / (2 * ady), m = t < 0 ? -t : t;
            put(x, y, uint32_t(255 - m));
            if (m > 0)
                put(t < 0 ? x - sx : x + sx, y, uint32_t(m));
            err += 2 * adx;
            acc += 2 * adx * 256;
            if (err >= 0)
            {
                err -= 2 * ady;
                acc -= 2 * ady * 256;
                x += sx;
            }
        }
    }
    put(x, y, 255);
}

// The real segment cut to the clip rectangle as reals; false when nothing is left (a clip one
// pixel wide or high counts as empty).
bool ClipSegmentF(const KRect& c, double& x0, double& y0, double& x1, double& y1)
{
    const double L = c.left, T = c.top, R = c.right, B = c.bottom;
    if (!(R > L + 1e-50) || !(B > T + 1e-50) || !ClipEnds(L, T, R, B, x0, y0, x1, y1))
        return false;
    // Huge ends can lose the segment to rounding; what is not a point near the clip draws nothing.
    for (const double v : {x0, x1})
        if (!(v >= L - 2.0 && v <= R + 2.0))
            return false;
    for (const double v : {y0, y1})
        if (!(v >= T - 2.0 && v <= B + 2.0))
            return false;
    return true;
}
}  // namespace

template <KColorOp Op>
void KBitmap::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color)
{
    const KPixelOp op{color};
    WalkLine(*this, x0, y0, x1, y1,
             [&](int32_t x, int32_t y, uint32_t k) { At(x, y) = op.ColorWord<Op>(At(x, y), k); });
}

void KBitmap::LineChecker(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c0, uint32_t c1)
{
    const KPixelOpChecker op{c0, c1};
    WalkLine(*this, x0, y0, x1, y1, [&](int32_t x, int32_t y, uint32_t) { At(x, y) = op.Word(At(x, y), x, y); });
}

void KBitmap::LineBlend(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color, uint32_t alpha)
{
    const uint32_t a = (alpha & 255u) + 1;
    WalkLine(*this, x0, y0, x1, y1,
             [&](int32_t x, int32_t y, uint32_t k) { At(x, y) = (color & 0x00FFFFFFu) | (((a * k) >> 8) << 24); });
}

template <KColorOp Op>
void KBitmap::LineAA(double x0, double y0, double x1, double y1, uint32_t color)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const KRect& c = clip;
    if (!ClipSegmentF(c, x0, y0, x1, y1))
        return;
    const KPixelOp op{color};
    auto put = [&](int64_t x, int64_t y, int32_t k) {
        if (k > 0 && x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
            At(int32_t(x), int32_t(y)) = op.ColorWord<Op>(At(int32_t(x), int32_t(y)), uint32_t(std::min(k, 255)));
    };
    auto splat = [&](double x, double y) {
        const int64_t X = int64_t(x), Y = int64_t(y);
        const int32_t fx = int32_t((x - double(X)) * 255.0), fy = int32_t((y - double(Y)) * 255.0);
        put(X + 1, Y + 1, ((fx + 1) * fy) >> 8);
        put(X + 1, Y, ((fx + 1) * (255 - fy)) >> 8);
        put(X, Y + 1, ((256 - fx) * fy) >> 8);
        put(X, Y, ((256 - fx) * (255 - fy)) >> 8);
    };
    const double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    double ux = 1.0, uy = dy;
    if (length != 0.0)
    {
        ux = dx / length;
        uy = dy / length;
    }
    // The clipped segment is at most the clip's diagonal long; the bound only guards rounding.
    const int64_t maxSteps = int64_t(c.right - c.left) + int64_t(c.bottom - c.top) + 8;
    if (std::fabs(ux) < 0.001)
    {
        double x = y0 <= y1 ? x0 : x1, y = y0 <= y1 ? y0 : y1;
        const double end = std::max(y0, y1) + 1.2e-38;
        if (uy < 0.0)
        {
            ux = -ux;
            uy = -uy;
        }
        for (int64_t n = 0; y <= end && n < maxSteps; ++n, x += ux, y += uy)
            splat(x, y);
    }
    else
    {
        double x = x0, y = y0;
        const double end = x1 + 1.2e-38;
        for (int64_t n = 0; x <= end && n < maxSteps; ++n, x += ux, y += uy)
            splat(x, y);
    }
}

template <KColorOp Op>
void KBitmap::LineToAA(const KPointF& point, uint32_t color)
{
    if (std::fabs(currentPointF.x - point.x) < 1e-50 && std::fabs(currentPointF.y - point.y) < 1e-50)
        return;
    LineAA<Op>(currentPointF.x, currentPointF.y, point.x, point.y, color);
    currentPointF = point;
}

template <KColorOp Op>
void KBitmap::LineTo(const KPoint& point, uint32_t color)
{
    if (point == currentPoint)
        return;
    Line<Op>(currentPoint.x, currentPoint.y, point.x, point.y, color);
    currentPoint = point;
}

template <KColorOp Op>
void KBitmap::PolyLine(const KList<KPoint>& points, uint32_t color)
{
    if (points.IsEmpty())
        return;
    currentPoint = points[0];
    for (int32_t i = 1; i < points.Count(); ++i)
        LineTo<Op>(points[i], color);
}

#define K_INSTANTIATE_LINES(Op)                                                                                        \
    template void KBitmap::Line<Op>(int32_t, int32_t, int32_t, int32_t, uint32_t);                                     \
    template void KBitmap::LineAA<Op>(double, double, double, double, uint32_t);                                       \
    template void KBitmap::LineToAA<Op>(const KPointF&, uint32_t);                                                     \
    template void KBitmap::LineTo<Op>(const KPoint&, uint32_t);                                                        \
    template void KBitmap::PolyLine<Op>(const KList<KPoint>&, uint32_t);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_LINES)
#undef K_INSTANTIATE_LINES
