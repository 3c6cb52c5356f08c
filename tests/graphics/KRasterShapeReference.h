/*
 * Builds every shape from pixel positions and a coverage of 0 to 255, then hands both to Plotter,
 * which clips, reads the pixel back, combines it and stores it. Lines are first cut to the clip by
 * ClipEnds; rings and rounded corners share RingStep for their columns; discs, filled corners and
 * polygons work row by row. The image is the one piece of shared state. Because a plot reads what
 * earlier plots wrote, a pixel visited twice gets the operation twice, so the number and order of
 * visits are part of the expected result.
 */
#pragma once
// Plain per-pixel references of the shape kernels (lines, rings, discs, polygons, rounded
// rectangles, stretched blits), each written straight from its steps: every pixel clipped on its
// own, every octant column and every row stepped, no ranges cut in advance and no shared code
// with the kernels. Meant for small geometry only.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/KRasterReference.h"

namespace KRasterShapeReference
{
using KRasterReference::ColorForm;
using KRasterReference::Image;

// A colour-form plot at (x, y) with coverage k when inside the clip.
struct Plotter
{
    Image& im;
    KColorOp op;
    uint32_t color;
    void operator()(int64_t x, int64_t y, int k) const
    {
        if (im.inClip(x, y))
            im.at(int(x), int(y)) = ColorForm(op, im.get(int(x), int(y)), color, k);
    }
};

// ---------------------------------------------------------------- integer lines

// The clipping steps, for integers (divisions truncating) and reals alike.
template <class V>
bool ClipEnds(V L, V T, V R, V B, V& x0, V& y0, V& x1, V& y1)
{
    // Sorting by x means the left bit can belong to the first end and the right bit to the second,
    // so the two x cuts below need no further cases. It also makes a line come out the same
    // whichever end is given first, unless both x are equal.
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    auto code = [&](V x, V y) { return (x < L) | (x > R) << 1 | (y < T) << 2 | (y > B) << 3; };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    // Both ends beyond the same side means nothing is visible. This test also protects the
    // divisions: once it has passed, an end left of L implies x1 > x0, so the divisor cannot be
    // zero.
    if (c0 & c1)
        return false;
    if ((c0 | c1) & 1)
    {
        // y0 has to move before x0, since the slope still needs the old x0. With L = 0 and
        // integers, (-4,0)-(4,3) gives y0 = 3 * 4 / 8 = 1, then x0 = 0.
        y0 = y0 + (y1 - y0) * (L - x0) / (x1 - x0);
        x0 = L;
    }
    if ((c0 | c1) & 2)
    {
        y1 = y1 - (y1 - y0) * (x1 - R) / (x1 - x0);
        x1 = R;
    }
    // The x cuts moved the ends, so their codes are stale. A line passing a corner of the clip is
    // found out here, when both new ends lie above or both below.
    c0 = code(x0, y0);
    c1 = code(x1, y1);
    if (c0 & c1)
        return false;
    if ((c0 | c1) & 4)
    {
        // Just one end can be above T at this point, as two would have been rejected. The bottom
        // test may reuse the same codes because an end moved to T cannot lie below B.
        if (y0 < T)
        {
            x0 += (T - y0) * (x1 - x0) / (y1 - y0);
            y0 = T;
        }
        else
        {
            x1 += (T - y1) * (x1 - x0) / (y1 - y0);
            y1 = T;
        }
    }
    if ((c0 | c1) & 8)
    {
        if (y0 > B)
        {
            x0 -= (x1 - x0) * (y0 - B) / (y1 - y0);
            y0 = B;
        }
        else
        {
            x1 -= (x1 - x0) * (y1 - B) / (y1 - y0);
            y1 = B;
        }
    }
    return true;
}

// Steps one pixel at a time along the longer axis and splits the coverage between the pixel on the
// path and its neighbour across it. The image supplies the clip alone; writing is left to plot, so
// other pixel rules can reuse the same walk.
template <class Plot>
void LineWalk(const Image& im, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot plot)
{
    const int64_t L = im.clip.left, T = im.clip.top, R = im.clip.right, B = im.clip.bottom;
    if (R < L || B < T || !ClipEnds(L, T, R, B, x0, y0, x1, y1))
        return;
    auto put = [&](int64_t x, int64_t y, int k) {
        if (im.inClip(x, y))
            plot(x, y, k);
    };
    const int64_t dx = x1 - x0, dy = y1 - y0;
    int64_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    int64_t x = x0, y = y0;
    // An exact diagonal takes the second branch: err returns to -ay after every step, t stays 0
    // and each pixel gets 255. A single point lands there too, skips the loop and is drawn by the
    // last put.
    if (ax > ay)
    {
        if (sy == 0)
            sy = 1;
        int64_t err = -ax;
        while (x != x1)
        {
            // err stays in [-2 * ax, 0), so t runs from -128 to 127 and its sign tells which side
            // the neighbour is on. For dx = 4, dy = 1 the values of t are 0, 64, -128, -64: the
            // second column gets 191 on the path and 64 one row on, the third gets 127 after the
            // step and 128 on the row before.
            const int64_t t = ((err + ax) * 256) / (2 * ax);
            put(x, y, int(255 - std::llabs(t)));
            if (t != 0)
                put(x, t < 0 ? y - sy : y + sy, int(std::llabs(t)));
            err += 2 * ay;
            if (err >= 0)
            {
                err -= 2 * ax;
                y += sy;
            }
            x += sx;
        }
    }
    else
    {
        if (sx == 0)
            sx = 1;
        int64_t err = -ay;
        while (y != y1)
        {
            const int64_t t = ((err + ay) * 256) / (2 * ay);
            put(x, y, int(255 - std::llabs(t)));
            if (t != 0)
                put(t < 0 ? x - sx : x + sx, y, int(std::llabs(t)));
            err += 2 * ax;
            if (err >= 0)
            {
                err -= 2 * ay;
                x += sx;
            }
            y += sy;
        }
    }
    // The loops stop short of the last pixel, so the end is plotted here at full coverage.
    put(x, y, 255);
}

inline void Line(Image& im, KColorOp op, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t c)
{
    LineWalk(im, x0, y0, x1, y1, Plotter{im, op, c});
}

// ---------------------------------------------------------------- real lines

inline void LineAA(Image& im, KColorOp op, double x0, double y0, double x1, double y1, uint32_t c)
{
    const double L = im.clip.left, T = im.clip.top, R = im.clip.right, B = im.clip.bottom;
    // The comparison is strict, so a clip one pixel wide or high draws no real line, although
    // LineWalk accepts it.
    if (!(R > L + 1e-50) || !(B > T + 1e-50) || !ClipEnds(L, T, R, B, x0, y0, x1, y1))
        return;
    const Plotter plot{im, op, c};
    // Spreads a point over the four pixels around it by its fractions. A whole position gives 255
    // to one pixel and 0 to the rest; x + 0.5 on a whole row gives fx = 127, hence 127 to the
    // right pixel and 128 to the left.
    auto splat = [&](double x, double y) {
        const int X = int(x), Y = int(y), fx = int((x - X) * 255), fy = int((y - Y) * 255);
        const int k[4] = {((fx + 1) * fy) >> 8, ((fx + 1) * (255 - fy)) >> 8, ((256 - fx) * fy) >> 8,
                          ((256 - fx) * (255 - fy)) >> 8};
        const int px[4] = {X + 1, X + 1, X, X}, py[4] = {Y + 1, Y, Y + 1, Y};
        for (int n = 0; n < 4; ++n)
            if (k[n] != 0)
                plot(px[n], py[n], k[n]);
    };
    const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    // A line of no length would divide 0 by 0. The direction (1, 0) instead makes the x loop run
    // once and splat a single point.
    const double ux = len == 0 ? 1.0 : dx / len, uy = len == 0 ? dy : dy / len;
    // Samples lie one unit apart along the line, so neighbouring splats overlap and their order
    // matters. A nearly vertical line is walked by y from its upper end, because a loop on x would
    // hardly advance, or not at all when ux is 0.
    if (std::fabs(ux) < 0.001)
    {
        const bool firstTop = y0 <= y1;
        double x = firstTop ? x0 : x1, y = firstTop ? y0 : y1;
        const double sx = uy < 0 ? -ux : ux, sy = uy < 0 ? -uy : uy, end = std::max(y0, y1) + 1.2e-38;
        for (; y <= end; x += sx, y += sy)
            splat(x, y);
    }
    else
    {
        for (double x = x0, y = y0; x <= x1 + 1.2e-38; x += ux, y += uy)
            splat(x, y);
    }
}

// ---------------------------------------------------------------- rings and discs

// The octant step of a column: s, u and the outer coverage k.
inline void RingStep(int64_t R, int64_t r, bool singleRoot, int64_t& u, int& k)
{
    const float s = singleRoot ? std::sqrt(float(R * R - r * r)) : float(std::sqrt(double(R * R - r * r)));
    u = int64_t(double(s) + 1);
    const float f = std::fabs(float(double(u) - double(s)));
    k = int(255.0 - 255.0 * double(f));
}

inline void Circle(Image& im, KColorOp op, int64_t cx, int64_t cy, int64_t R, uint32_t c)
{
    const KRect& cl = im.clip;
    if (R < 0 || cx - R > cl.right || cx + R < cl.left || cy - R > cl.bottom || cy + R < cl.top)
        return;
    const Plotter p{im, op, c};
    // The four axis points are outside the octant loop, which starts at r = 1. With R = 0 they
    // coincide, and the centre gets the operation four times.
    p(cx, cy + R, 255);
    p(cx, cy - R, 255);
    p(cx + R, cy, 255);
    p(cx - R, cy, 255);
    if (R == 0)
        return;
    int64_t r = 1, u;
    int k;
    RingStep(R, r, true, u, k);
    auto outer = [&] {
        const int64_t pts[8][2] = {{cx + r, cy + u}, {cx + r, cy - u}, {cx - r, cy + u}, {cx - r, cy - u},
                                   {cx + u, cy + r}, {cx + u, cy - r}, {cx - u, cy + r}, {cx - u, cy - r}};
        for (auto& q : pts)
            p(q[0], q[1], k);
    };
    auto inner = [&](int count) {
        const int64_t pts[8][2] = {{cx + r, cy + u - 1}, {cx + r, cy - u + 1}, {cx - r, cy + u - 1},
                                   {cx - r, cy - u + 1}, {cx + u - 1, cy + r}, {cx + u - 1, cy - r},
                                   {cx - u + 1, cy + r}, {cx - u + 1, cy - r}};
        for (int n = 0; n < count; ++n)
            p(pts[n][0], pts[n][1], 255 - k);
    };
    // Columns advance until they meet the diagonal. Every column gives eight outer and eight inner
    // pixels by mirroring and swapping the offsets.
    while (u > r + 1)
    {
        outer();
        inner(8);
        ++r;
        RingStep(R, r, true, u, k);
    }
    // Here u is r + 1, so the inner pixel (r, u - 1) lies on the diagonal and equals its own
    // swapped image. Plotting four instead of eight keeps it from being combined twice: R = 3 ends
    // at r = 2, u = 3 with (2,2) at 195.
    if (u - 1 >= r)
    {
        outer();
        inner(4);
    }
    else
    {
        p(cx + r, cy + u, k);
        p(cx + r, cy - u, k);
        p(cx - r, cy + u, k);
        p(cx - r, cy - u, k);
    }
}

inline void FillCircle(Image& im, KColorOp op, int64_t cx, int64_t cy, int64_t R, uint32_t c)
{
    const KRect& cl = im.clip;
    if (R < 1 || cx - R > cl.right || cx + R < cl.left || cy - R > cl.bottom || cy + R < cl.top)
        return;
    const Plotter p{im, op, c};
    const int64_t j0 = std::max<int64_t>(-R, cl.top - cy), j1 = std::min<int64_t>(R, cl.bottom - cy);
    // Full coverage up to distance R, fading to 0 at R + 1. For R = 5 the offset (2,5) is 5.385
    // away and gets 156.
    auto K = [&](int64_t i, int64_t j) {
        const float d = std::sqrt(float(i * i + j * j));
        const float e = float(double(R) - d);
        return int(255.0 * std::clamp(double(e) + 1.0, 0.0, 1.0));
    };
    for (int64_t j = j0; j <= j1; ++j)
    {
        const double a = double(std::llabs(j)) - 0.5;
        // Half the row's width, measured half a pixel nearer the centre. R = 5 and j = 3 give
        // sqrt(18.75) + 0.5, so w = 4. At j = R the value under the root is R - 0.25, so it stays
        // positive.
        const int64_t w = int64_t(double(std::sqrt(float(double(R * R) - a * a))) + 0.5);
        const int64_t xs = std::max<int64_t>(-w, cl.left - cx), xe = std::min<int64_t>(w, cl.right - cx);
        for (int64_t i = xs; i <= xe; ++i)
        {
            // The ends tested are those left after clipping, so the clip rectangle has a say in
            // which pixels are measured and which are simply filled.
            const bool measured = (j == j0 && j0 < 0) || j == j1 || i == xs || i == xe;
            p(cx + i, cy + j, measured ? K(i, j) : 255);
        }
    }
}

// ---------------------------------------------------------------- rounded rectangles

inline int64_t EffectiveRadius(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t r)
{
    // Half the shorter side limits the radius, so the corner centres cannot cross. A 52 by 50
    // extent with radius 100 gives 25; a negative radius becomes 0.
    const int64_t m = std::min((x2 - x1) / 2, (y2 - y1) / 2);
    return std::max<int64_t>(0, r >= m ? m : r);
}

inline void RoundRectangle(Image& im, KColorOp op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t radius,
                           uint32_t c)
{
    if (x2 < x1 || y2 < y1)
        return;
    const int64_t r = EffectiveRadius(x1, y1, x2, y2, radius);
    const int64_t xL = x1 + r, xR = x2 - r, yT = y1 + r, yB = y2 - r;
    const Plotter p{im, op, c};
    // Edges stop one pixel short, and the four plots after them close the ends. At radius 0, in a
    // rectangle larger than one pixel both ways, two edges share each corner, so corners get the
    // operation twice.
    for (int64_t x = xL; x <= xR - 1; ++x)
        p(x, y1, 255);
    for (int64_t x = xL; x <= xR - 1; ++x)
        p(x, y2, 255);
    for (int64_t y = yT; y <= yB - 1; ++y)
        p(x1, y, 255);
    for (int64_t y = yT; y <= yB - 1; ++y)
        p(x2, y, 255);
    p(xR, y2, 255);
    p(xR, y1, 255);
    p(x2, yB, 255);
    p(x1, yB, 255);
    if (r < 1)
        return;
    // Mirrors one offset around the four corner centres. Swapping a and b gives the other octant,
    // and on the diagonal a single call is enough, as in Circle.
    auto Q = [&](int64_t a, int64_t b, int k) {
        p(xR + a, yB + b, k);
        p(xR + a, yT - b, k);
        p(xL - a, yB + b, k);
        p(xL - a, yT - b, k);
    };
    int64_t i = 1, v;
    int k;
    RingStep(r, i, false, v, k);
    while (v > i + 1)
    {
        Q(i, v, k);
        Q(v, i, k);
        Q(i, v - 1, 255 - k);
        Q(v - 1, i, 255 - k);
        ++i;
        RingStep(r, i, false, v, k);
    }
    if (v - 1 >= i)
    {
        Q(i, v, k);
        Q(v, i, k);
        Q(i, v - 1, 255 - k);
    }
    else
        Q(i, v, k);
}

inline void FillRoundRectangle(Image& im, KColorOp op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t radius,
                               uint32_t c)
{
    if (x2 < x1 || y2 < y1)
        return;
    const int64_t r = EffectiveRadius(x1, y1, x2, y2, radius);
    const int64_t xL = x1 + r, xR = x2 - r, yT = y1 + r, yB = y2 - r;
    const Plotter p{im, op, c};
    auto band = [&](int64_t t, int64_t b, int64_t l, int64_t rr) {
        for (int64_t y = t; y <= b; ++y)
            for (int64_t x = l; x <= rr; ++x)
                p(x, y, 255);
    };
    // The three bands and the corner rows do not overlap, so no pixel is combined twice. The upper
    // and lower bands leave column xR to the right corner loop, which starts at dx = 0, while the
    // left one ends at -1.
    band(y1, yT - 1, xL, xR - 1);
    band(yB, y2, xL, xR - 1);
    band(yT, yB - 1, x1, x2);
    // Without corner rows, just the last pixel of the bottom row is still open.
    if (r == 0)
    {
        p(x2, y2, 255);
        return;
    }
    const float rf = float(r);
    auto D = [&](int64_t j) {
        const float a = float(std::llabs(j)) - 0.5f;
        const float b = rf * rf - a * a;
        // Adds 0.99 where FillCircle adds 0.5, so rows reach further out. For r = 5 and j = 5 the
        // root 2.179 gives a width of 3, and K gives that outer pixel 43.
        return int64_t(double(float(std::sqrt(double(b)))) + double(0.99f));
    };
    auto K = [&](int64_t dx, int64_t j) {
        const float d = float(std::sqrt(double(dx * dx + j * j)));
        const float e = rf - d;
        return int(255.0 * std::clamp(double(e) + 1.0, 0.0, 1.0));
    };
    for (int64_t j = -r; j <= r; ++j)
    {
        const int64_t y = j < 0 ? yT + j : yB + j, d = D(j);
        if (y < im.clip.top || y > im.clip.bottom)
            continue;
        for (int64_t dx = -d; dx <= -1; ++dx)
            p(xL + dx, y, (j == -r || j == r || dx == -d) ? K(dx, j) : 255);
        for (int64_t dx = 0; dx <= d; ++dx)
            p(xR + dx, y, (j == -r || j == r || dx == d) ? K(dx, j) : 255);
    }
}

// ---------------------------------------------------------------- polygons

inline void FillPolygon(Image& im, KColorOp op, const std::vector<KPoint>& pts, uint32_t c)
{
    // An edge with its current point, its top, its bottom and the direction in which the outline
    // runs along it, 1 for down and -1 for up.
    struct E
    {
        int64_t x, y, tx, ty, bx, by, dir;
    };
    std::vector<E> edges;
    for (size_t k = 0; k < pts.size(); ++k)
    {
        // Each vertex pairs with the one before it and the first with the last, which closes the
        // outline. Horizontal edges are dropped, as the edges meeting them already mark their
        // ends.
        const KPoint p = pts[k], q = pts[k == 0 ? pts.size() - 1 : k - 1];
        if (q.y < p.y)
            edges.push_back({q.x, q.y, q.x, q.y, p.x, p.y, 1});
        else if (q.y > p.y)
            edges.push_back({p.x, p.y, p.x, p.y, q.x, q.y, -1});
    }
    if (edges.empty())
        return;
    std::stable_sort(edges.begin(), edges.end(),
                     [](const E& a, const E& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const KRect& cl = im.clip;
    const Plotter plot{im, op, c};
    std::vector<E> act;
    size_t next = 0;
    int64_t y = edges[0].ty;
    while (next < edges.size() && edges[next].ty == y)
        act.push_back(edges[next++]);
    // A closed outline crosses every row between its top and bottom, so an empty active list means
    // the shape is finished.
    while (!act.empty())
    {
        if (y > cl.bottom)
            break;
        if (y >= cl.top)
        {
            const int64_t n = int64_t(act.size());
            int64_t xs = cl.left, i = 0;
            while (i < n)
            {
                // A span opens at edge i and closes at an edge of the other direction. Edges of
                // the same direction are passed over, and so is an opposite pair at one x: 2 down,
                // 10 up, 10 down, 30 up fills 2 to 30 in one piece.
                const int64_t d0 = act[i].dir;
                xs = std::max(xs, act[i].x);
                int64_t j = i + 1;
                bool closed = false;
                while (j < n - 1)
                {
                    if (j < n - 2 && act[j].x == act[j + 1].x && act[j].dir != act[j + 1].dir)
                        j += 2;
                    else if (act[j].dir != d0)
                    {
                        closed = true;
                        break;
                    }
                    else
                        ++j;
                }
                // With no closing edge found, the last one ends the span. A lone last edge thereby
                // closes on itself.
                if (!closed)
                    j = n - 1;
                if (j < n && act[j].x != act[j - 1].x && j < n - 2)
                    while (act[j + 1].dir != d0 && j < n - 2)
                        ++j;
                int64_t xe = act[std::min(j, n - 1)].x;
                i = j + 1;
                if (xs > cl.right || xe < cl.left)
                    continue;
                // xs moves past every filled span, so a row does not fill a pixel twice. A span
                // ending before xs is reduced to the single pixel xs.
                if (xs > std::min<int64_t>(cl.right, xe))
                    xe = xs;
                else if (xe > cl.right)
                    xe = cl.right;
                for (int64_t x = xs; x <= xe; ++x)
                    plot(x, y, 255);
                xs = xe + 1;
            }
        }
        std::vector<E> kept;
        for (E e : act)
        {
            e.y += 1;
            if (e.y > e.by)
                continue;
            // x is worked out from the top each time, so truncation does not build up: from x = 10
            // to 7 over two rows gives 9, then 7. The bottom row still belongs to the edge.
            e.x = e.tx + (e.bx - e.tx) * (e.y - e.ty) / (e.by - e.ty);
            kept.push_back(e);
        }
        act = kept;
        ++y;
        while (next < edges.size() && edges[next].ty == y)
            act.push_back(edges[next++]);
        // New edges are appended at the end and slopes may cross, so the order by x is restored
        // before the next row reads spans from it. Equal x keep their order.
        for (size_t a = 0; a + 1 < act.size(); ++a)  // bubble sort by x, stable
            for (size_t b = 0; b + 1 < act.size() - a; ++b)
                if (act[b].x > act[b + 1].x)
                    std::swap(act[b], act[b + 1]);
    }
}

// ---------------------------------------------------------------- stretched blits

// The pixel combination of a stretched sample.
inline uint32_t Stretched(KColorOp op, uint32_t d, uint32_t s, int alpha)
{
    // AddAndOverflow takes another path and ignores alpha; the remaining operations go through the
    // pixel form with it.
    return op == KColorOp::AddAndOverflow ? KRasterReference::Combine(op, d, s, 0)
                                          : KRasterReference::PixelForm(op, d, s, alpha);
}

}  // namespace KRasterShapeReference
