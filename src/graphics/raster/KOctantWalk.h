#pragma once
// The octant step shared by antialiased rings and rounded-rectangle corners: for each column
// offset r from 1 the exact row offset y of the circle, the first whole offset u beyond it and
// the outer pixel's coverage k (the inner one gets 255 - k), until u <= r + 1 closes the octant.
// Only the columns whose mirrored points can reach the clip rectangle are stepped, so a radius
// of any size costs no more than the clip's extent.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/KGeometry.h"

namespace KOctantWalk
{

struct Step
{
    int64_t r = 0;
    int64_t u = 0;
    uint32_t k = 0;
};

// singleRoot: the root of the value rounded to single precision (rings); otherwise of the exact
// value in double precision (rounded-rectangle corners). Either result is a 32-bit float.
template <bool singleRoot>
inline Step At(int64_t radius, int64_t r)
{
    const int64_t q = radius * radius - r * r;
    const float y = singleRoot ? std::sqrt(float(q)) : float(std::sqrt(double(q)));
    Step s;
    s.r = r;
    s.u = int64_t(double(y) + 1.0);
    const float f = std::fabs(float(double(s.u) - double(y)));
    s.k = uint32_t(int64_t(255.0 - 255.0 * double(f))) & 255u;
    return s;
}

// Calls body(step) for every stepped column before the octant closes, in increasing r, skipping
// columns none of whose points lies in the clip, then close(step) with the closing column.
// Every point is (xc + r or xc - r, ...) for an x centre or (..., yc + r or yc - r) for a y centre.
template <bool singleRoot, class Body, class Close>
void Walk(int64_t radius, const KRect& clip, const int64_t (&xc)[2], const int64_t (&yc)[2], Body&& body, Close&& close)
{
    // The closing column: the first r with u <= r + 1 (the condition only grows with r).
    int64_t lo = 1, hi = std::max<int64_t>(radius, 1);
    while (lo < hi)
    {
        const int64_t mid = lo + (hi - lo) / 2;
        if (At<singleRoot>(radius, mid).u <= mid + 1)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t last = lo - 1;  // columns 1..last are stepped
    struct Span
    {
        int64_t from, to;
    };
    Span spans[8];
    int n = 0;
    auto add = [&](int64_t a, int64_t b) {
        a = std::max<int64_t>(a, 1);
        b = std::min(b, last);
        if (a <= b)
            spans[n++] = {a, b};
    };
    for (const int64_t c : xc)
    {
        add(int64_t(clip.left) - c, int64_t(clip.right) - c);
        add(c - clip.right, c - clip.left);
    }
    for (const int64_t c : yc)
    {
        add(int64_t(clip.top) - c, int64_t(clip.bottom) - c);
        add(c - clip.bottom, c - clip.top);
    }
    for (int i = 1; i < n; ++i)  // at most eight spans: an insertion sort by start
        for (int j = i; j > 0 && spans[j - 1].from > spans[j].from; --j)
            std::swap(spans[j - 1], spans[j]);
    int64_t next = 1;  // the first column not yet stepped
    for (int i = 0; i < n; ++i)
        for (int64_t r = std::max(next, spans[i].from); r <= spans[i].to; ++r, next = r)
            body(At<singleRoot>(radius, r));
    close(At<singleRoot>(radius, lo));
}

}  // namespace KOctantWalk
