// Polygon filling by scan lines: the edges of the closed point list, the active edges of each
// row kept in x order by a stable sort, and spans from each opening edge to its closing edge
// (vertex pairs touching the row passed over, runs of closing edges closing at their last).
#include <algorithm>
#include <vector>

#include "graphics/raster/KPixelOp.h"

namespace
{
struct Edge
{
    int32_t x, y;    // where the edge crosses the row being filled
    int32_t tx, ty;  // top end
    int32_t bx, by;  // bottom end
    int32_t dir;     // +1 downward in list order, -1 upward
};

// Rows above the clip are stepped one by one (the active order of equal x depends on its
// history); only a stretch longer than this is crossed in one jump, which costs nothing visible.
constexpr int64_t kLongestStep = 65536;

void Advance(Edge& e, int64_t y)
{
    e.y = int32_t(y);
    e.x = int32_t(e.tx + int64_t(__int128(int64_t(e.bx) - e.tx) * (y - e.ty) / (int64_t(e.by) - e.ty)));
}

// Stable, as the row's active order is (equal x keep their order).
void SortByX(std::vector<Edge>& active)
{
    for (size_t i = 1; i < active.size(); ++i)
    {
        const Edge e = active[i];
        size_t j = i;
        for (; j > 0 && active[j - 1].x > e.x; --j)
            active[j] = active[j - 1];
        active[j] = e;
    }
}

template <class Draw>
void FillSpans(const std::vector<Edge>& e, const KRect& c, Draw&& draw)
{
    const int64_t n = int64_t(e.size());
    int64_t xs = c.left;
    int64_t i = 0;
    while (i < n)
    {
        const int32_t d0 = e[i].dir;
        xs = std::max<int64_t>(xs, e[i].x);
        int64_t j = i + 1;
        bool found = false;
        while (j < n - 1)
        {
            if (j < n - 2 && e[j].x == e[j + 1].x && e[j].dir != e[j + 1].dir)
            {
                j += 2;
                continue;
            }
            if (e[j].dir != d0)
            {
                found = true;
                break;
            }
            ++j;
        }
        if (!found)
            j = n - 1;
        if (j < n && j >= 1 && e[j].x != e[j - 1].x && j < n - 2)
            while (j < n - 2 && e[j + 1].dir != d0)
                ++j;
        int64_t xe = e[std::min(j, n - 1)].x;
        i = j + 1;
        if (xs > c.right || xe < c.left)
            continue;
        if (xs > std::min<int64_t>(c.right, xe))
            xe = xs;
        else if (xe > c.right)
            xe = c.right;
        draw(xs, xe);
        xs = xe + 1;
    }
}
}  // namespace

template <KColorOp Op>
void KBitmap::FillPolygon(const KList<KPoint>& points, uint32_t color)
{
    const int32_t count = points.Count();
    if (count == 0 || clip.right < clip.left || clip.bottom < clip.top)
        return;
    std::vector<Edge> edges;
    edges.reserve(size_t(count));
    for (int32_t k = 0; k < count; ++k)
    {
        const KPoint& p = points[k];
        const KPoint& prev = points[k == 0 ? count - 1 : k - 1];
        if (prev.y < p.y)
            edges.push_back({prev.x, prev.y, prev.x, prev.y, p.x, p.y, 1});
        else if (prev.y > p.y)
            edges.push_back({p.x, p.y, p.x, p.y, prev.x, prev.y, -1});
    }
    if (edges.empty())
        return;
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const KPixelOp op{color};
    std::vector<Edge> active;
    active.reserve(edges.size());
    size_t next = 0;
    int64_t y = edges[0].ty;
    auto admit = [&] {
        while (next < edges.size() && edges[next].ty == y)
            active.push_back(edges[next++]);
    };
    admit();
    while (!active.empty())
    {
        if (y > clip.bottom)
            break;
        if (y >= clip.top)
        {
            uint32_t* row = &At(0, int32_t(y));
            FillSpans(active, clip, [&](int64_t a, int64_t b) {
                for (int64_t x = a; x <= b; ++x)
                    row[x] = op.ColorWord<Op>(row[x], 255);
            });
        }
        // A long stretch above the clip is crossed at once, up to the next edge to admit.
        int64_t to = y + 1;
        if (int64_t(clip.top) - y > kLongestStep)
            to = std::min<int64_t>(clip.top, next < edges.size() ? edges[next].ty : clip.top);
        to = std::max(to, y + 1);
        size_t kept = 0;
        for (Edge& e : active)
        {
            if (to > e.by)
                continue;
            Advance(e, to);
            active[kept++] = e;
        }
        active.resize(kept);
        y = to;
        admit();
        SortByX(active);
    }
}

#define K_INSTANTIATE_POLYGONS(Op) template void KBitmap::FillPolygon<Op>(const KList<KPoint>&, uint32_t);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_POLYGONS)
#undef K_INSTANTIATE_POLYGONS
