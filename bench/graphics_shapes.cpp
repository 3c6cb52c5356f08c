// The shape kernels (lines, real lines, rings, discs, polygons, stretched blits) in Alphablend on a
// 256 x 256 bitmap, each next to a plain loop that draws the same figure one clipped pixel at a
// time with the channel-by-channel blend. The ratio of each pair is read in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "KBenchScene.h"
#include "graphics/KBitmap.h"

namespace
{

// Each pair draws identical geometry, either through one KBitmap shape kernel or through loops
// that send single pixels to PlainBlend, mostly by way of PlainColor. Fan supplies the end points
// for both kinds of line and Star the polygon's vertices, so a change there reaches both sides of
// a pair. The Scene narrows the clip of dst to 8..247, and many figures cross it, so the kernels'
// clipping is timed as well. BM_StretchH has no plain partner.
constexpr int kSide = 256;
constexpr uint32_t kColor = 0xC0406080u;

void Randomise(KBitmap& b, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            b.At(x, y) = uint32_t(rng());
}

// ---- the plain reference pixel: clipped on its own, blended channel by channel

void PlainBlend(KBitmap& b, int64_t x, int64_t y, uint32_t s, uint32_t w)
{
    if (!b.GetClipRect().Contains(int32_t(x), int32_t(y)))
        return;
    uint32_t& d = b.At(int32_t(x), int32_t(y));
    // The old top byte is carried over. The result is gathered in out because d must keep its old
    // channels until the loop has read all three.
    uint32_t out = d & 0xFF000000u;
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t sc = (s >> (8 * i)) & 255, dc = (d >> (8 * i)) & 255;
        out |= ((sc * w + dc * (255 - w)) >> 8) << (8 * i);
    }
    d = out;
}

// Turns a coverage of 0..255 into a blend weight: 255 gives (193 * 255) >> 8 = 192, and 128 gives
// 96.
void PlainColor(KBitmap& b, int64_t x, int64_t y, uint32_t coverage)
{
    PlainBlend(b, x, y, kColor, (((kColor >> 24) + 1) * coverage) >> 8);
}

struct Scene
{
    Scene() : dst(kSide, kSide), src(64, 48)
    {
        Randomise(dst, 1);
        Randomise(src, 2);
        // Set once for the whole scene. It leaves 240 x 240 drawable pixels, and PlainBlend tests
        // against the same rectangle.
        dst.SetClipRect({8, 8, kSide - 9, kSide - 9});
    }
    KBitmap dst, src;
};

template <class F>
void Run(benchmark::State& state, F body)
{
    // No item count is passed, as the figures touch very different numbers of pixels.
    KBench::RunScene<Scene>(state, body);
}

// The end points of a fan of lines through the bitmap, some reaching past the clip.
template <class F>
void Fan(F line)
{
    for (int i = 0; i < 64; ++i)
    {
        const double a = i * 3.14159265358979 / 32;
        line(128, 128, 128 + int(140 * std::cos(a)), 128 + int(140 * std::sin(a)));
    }
}

void BM_Lines(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        Fan([&](int x0, int y0, int x1, int y1) { s.dst.Line<KColorOp::Alphablend>(x0, y0, x1, y1, kColor); });
    });
}
// The walk without clipping first: every step's pixels tested on their own.
void BM_LinesPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        Fan([&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
            // Ordering the ends by x makes the walk, and so its rounding, the same whichever end
            // comes first.
            if (x0 > x1)
            {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            // n is the longer extent, so each step advances one pixel along that axis. For a
            // single point n is 0, and t is set to 0 to avoid dividing by it.
            const int64_t dx = x1 - x0, dy = y1 - y0, n = std::max(std::llabs(dx), std::llabs(dy));
            for (int64_t i = 0; i <= n; ++i)
            {
                const double t = n == 0 ? 0.0 : double(i) / double(n);
                const double x = double(x0) + t * double(dx), y = double(y0) + t * double(dy);
                const int64_t px = int64_t(std::floor(x)), py = int64_t(std::floor(y));
                // The fraction on the shorter axis splits the coverage between two neighbours: y =
                // 10.25 gives f = 63, so row 10 gets 192 and row 11 gets 63. Exact diagonals take
                // the x branch.
                const uint32_t f = uint32_t((std::llabs(dx) > std::llabs(dy) ? y - double(py) : x - double(px)) * 255);
                PlainColor(s.dst, px, py, 255 - f);
                // A call with zero coverage would not be neutral, since the blend would still
                // lower a channel of 200 to 199.
                if (f != 0)
                    PlainColor(s.dst, std::llabs(dx) > std::llabs(dy) ? px : px + 1,
                               std::llabs(dx) > std::llabs(dy) ? py + 1 : py, f);
            }
        });
    });
}

void BM_RealLines(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        Fan([&](int x0, int y0, int x1, int y1) {
            // The fractional offsets keep the ends off whole pixels.
            s.dst.LineAA<KColorOp::Alphablend>(x0 + 0.3, y0 + 0.6, x1 + 0.1, y1 + 0.7, kColor);
        });
    });
}
void BM_RealLinesPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        Fan([&](int x0, int y0, int x1, int y1) {
            const double ax = x0 + 0.3, ay = y0 + 0.6, bx = x1 + 0.1, by = y1 + 0.7;
            const double len = std::hypot(bx - ax, by - ay);
            // Steps one unit of length along the line, not one pixel along an axis. The fan's
            // lines are all about 140 long, so len is never 0.
            for (double t = 0; t <= len; t += 1.0)
            {
                const double x = ax + (bx - ax) * t / len, y = ay + (by - ay) * t / len;
                const int64_t X = int64_t(std::floor(x)), Y = int64_t(std::floor(y));
                // The fractions share the point among four pixels. Halfway in both directions fx =
                // fy = 127, and the weights are 63, 64, 63 and 64. Rounding down keeps their sum
                // at 255 or less.
                const int fx = int((x - double(X)) * 255), fy = int((y - double(Y)) * 255);
                PlainColor(s.dst, X + 1, Y + 1, uint32_t(((fx + 1) * fy) >> 8));
                PlainColor(s.dst, X + 1, Y, uint32_t(((fx + 1) * (255 - fy)) >> 8));
                PlainColor(s.dst, X, Y + 1, uint32_t(((256 - fx) * fy) >> 8));
                PlainColor(s.dst, X, Y, uint32_t(((256 - fx) * (255 - fy)) >> 8));
            }
        });
    });
}

void BM_Rings(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // 44 radii from 4 to 176. From 120 on the rings cross the clip, and those of 172 and 176
        // miss it entirely, as its farthest corner is about 170 from the centre.
        for (int r = 4; r < 180; r += 4)
            s.dst.Circle<KColorOp::Alphablend>({128, 128}, r, kColor);
    });
}
// Every column of the whole octant, eight mirrored points each tested on its own.
void BM_RingsPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        for (int64_t R = 4; R < 180; R += 4)
            for (int64_t r = 0; r <= R; ++r)
            {
                // y is the exact height of the circle over column r, and k is its fraction scaled
                // to 255. For R = 8 and r = 4, y is about 6.93, so row 7 gets 236 and row 6 gets
                // 19.
                const double y = std::sqrt(double(R * R - r * r));
                const int64_t u = int64_t(y + 1);
                const uint32_t k = uint32_t(255.0 - 255.0 * (double(u) - y));
                for (int sx : {-1, 1})
                    for (int sy : {-1, 1})
                    {
                        PlainColor(s.dst, 128 + sx * r, 128 + sy * u, k);
                        PlainColor(s.dst, 128 + sx * r, 128 + sy * (u - 1), 255 - k);
                    }
            }
    });
}

void BM_Discs(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // The first disc lies wholly inside the clip. The last, centred at (220, 205) with radius
        // 75, runs past its right and bottom edges.
        for (int i = 0; i < 16; ++i)
            s.dst.FillCircle<KColorOp::Alphablend>({40 + 12 * i, 40 + 11 * i}, 30 + 3 * i, kColor);
    });
}
// Every pixel of the bounding square measured.
void BM_DiscsPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        for (int i = 0; i < 16; ++i)
        {
            const int64_t cx = 40 + 12 * i, cy = 40 + 11 * i, R = 30 + 3 * i;
            for (int64_t y = -R; y <= R; ++y)
                for (int64_t x = -R; x <= R; ++x)
                {
                    // e is 1 or more up to the radius and falls to 0 one pixel beyond it. With R =
                    // 30, the point (30, 3) is 30.15 away, so e is 0.85 and the coverage 216.
                    const double e = double(R) - std::sqrt(double(x * x + y * y)) + 1.0;
                    // Also keeps negative values out of the unsigned conversion.
                    if (e > 0)
                        PlainColor(s.dst, cx + x, cy + y, uint32_t(255.0 * std::min(e, 1.0)));
                }
        }
    });
}

KList<KPoint> Star()
{
    KList<KPoint> points;
    for (int i = 0; i < 22; ++i)
    {
        // Even vertices lie at radius 135 and odd ones at 60, which makes 11 tips. The first tip
        // is (263, 128), outside the bitmap.
        const double a = i * 3.14159265358979 / 11, r = i % 2 ? 60 : 135;
        points.Add({128 + int(r * std::cos(a)), 128 + int(r * std::sin(a))});
    }
    return points;
}

void BM_Polygons(benchmark::State& state)
{
    // Built before Run and captured by reference, so making the list is not timed.
    const KList<KPoint> star = Star();
    Run(state, [&](Scene& s) { s.dst.FillPolygon<KColorOp::Alphablend>(star, kColor); });
}
// Every pixel of the bounding box tested against every edge (crossing count).
void BM_PolygonsPlain(benchmark::State& state)
{
    const KList<KPoint> star = Star();
    Run(state, [&](Scene& s) {
        // The star's rows and columns stay within -7..263, so a margin of 10 covers it all.
        for (int64_t y = -10; y < kSide + 10; ++y)
            for (int64_t x = -10; x < kSide + 10; ++x)
            {
                bool inside = false;
                // j trails i and starts at the last vertex, which includes the closing edge.
                for (int i = 0, j = star.Count() - 1; i < star.Count(); j = i++)
                {
                    const KPoint a = star[i], b = star[j];
                    // The comparison is half open: an edge from y = 10 to y = 20 counts for rows
                    // 10 to 19, so a shared vertex is not counted twice. It also rejects
                    // horizontal edges before the division by b.y - a.y.
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / double(b.y - a.y) + a.x)
                        inside = !inside;
                }
                if (inside)
                    PlainColor(s.dst, x, y, 255);
            }
    });
}

void BM_Stretch(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        s.dst.StretchBlt<KColorOp::Alphablend>(0, 0, kSide - 1, kSide - 1, s.src, 0.0f, 0.0f, 63.0f, 47.0f,
                                               0xB0000000u);
    });
}
void BM_StretchPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // Dividing by kSide - 1 maps the first and last destination pixels onto the first and last
        // source pixels. Column 100 samples at about 24.7.
        const float stepX = 63.0f / float(kSide - 1), stepY = 47.0f / float(kSide - 1);
        for (int64_t y = 0; y < kSide; ++y)
            for (int64_t x = 0; x < kSide; ++x)
            {
                // Sampling goes through the bitmap's own SampleBilinear. The weight scales 0xB0 by
                // the sample's alpha: 255 gives 176, 127 gives 88.
                const uint32_t p = KBitmap::SampleBilinear(s.src, float(x) * stepX, float(y) * stepY);
                PlainBlend(s.dst, x, y, p, (0xB0u * ((p >> 24) + 1)) >> 8);
            }
    });
}

void BM_StretchH(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // Fills the same destination rectangle as BM_Stretch, but the vertical source arguments
        // are the integers 4 and 20.
        s.dst.StretchBltH<KColorOp::Alphablend>(0, 0, kSide - 1, kSide - 1, s.src, 0.0f, 4, 63.0f, 20, 0xB0000000u);
    });
}

// Google Benchmark runs these in the order of registration, which puts each plain loop right after
// its kernel.
BENCHMARK(BM_Lines);
BENCHMARK(BM_LinesPlain);
BENCHMARK(BM_RealLines);
BENCHMARK(BM_RealLinesPlain);
BENCHMARK(BM_Rings);
BENCHMARK(BM_RingsPlain);
BENCHMARK(BM_Discs);
BENCHMARK(BM_DiscsPlain);
BENCHMARK(BM_Polygons);
BENCHMARK(BM_PolygonsPlain);
BENCHMARK(BM_Stretch);
BENCHMARK(BM_StretchPlain);
BENCHMARK(BM_StretchH);

}  // namespace
