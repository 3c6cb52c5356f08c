// The drawer's calls next to the kernels they end in: a fill, a blended blit, aligned text and an
// antialiased polyline through the bitmap drawer and through a sub-drawer over it, each beside
// the direct kernel call that draws the same pixels. The ratios of each group are read in one run.
#include <benchmark/benchmark.h>

#include <random>

#include "KBenchScene.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"

namespace
{

// Each benchmark gives Run a lambda that makes one drawing call on a Scene. The Scene owns the
// bitmaps, the font and both drawers. The drawer is built over dst and the sub-drawer over the
// drawer, so all three routes of a group end in the same bitmap. Within a group the area or
// points, the text and the colour stay the same. The kernels take the operation as a template
// argument, the drawers as a run-time one.
constexpr int kSide = 256;
constexpr uint32_t kColor = 0xC0406080u;

struct Scene
{
    Scene() : dst(kSide, kSide), src(kSide, kSide), drawer(&dst), sub(&drawer, 3, 2)
    {
        // The fixed seed gives the same pixels and points in every run, so timings stay
        // comparable.
        std::mt19937 rng(7);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                dst.At(x, y) = uint32_t(rng());
                src.At(x, y) = uint32_t(rng());
            }
        KFontDescriptor d;
        d.file = KString::FromUTF8("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        font.LoadFile(d);
        font.SetSize(-12, -12);
        text = KString::FromUTF8("Low shelf +3.5 dB, peak -6 dB at 1.2 kHz, Q 0.71; the quick brown fox jumps over "
                                 "the lazy dog and keeps its shape across every band of the equalizer.");
        // Warm the glyph cache and the source's blending form before timing.
        drawer.AlignedTextOut(&font, {0, 0, kSide - 1, kSide - 1}, text, 0, kColor, KColorOp::Alphablend);
        // Edges are inclusive, so this rectangle is one pixel. It must follow the loop that fills
        // src, since a form prepared earlier would hold older pixels.
        drawer.BitBlt({0, 0, 0, 0}, &src, 0, 0, 200, KColorOp::Alphablend);
        // The remainder keeps both coordinates in 0..255, so every vertex lies on the bitmap.
        for (int i = 0; i < 64; ++i)
            points.Add(KPoint{int32_t(rng() % kSide), int32_t(rng() % kSide)});
    }
    // Members are constructed in this order: drawer takes &dst and sub takes &drawer, so dst must
    // precede drawer and drawer must precede sub.
    KBitmap dst;
    KBitmap src;
    KDrawerToKBitmap drawer;
    KDrawer sub;
    KFont font;
    KString text;
    KList<KPoint> points;
};

template <class F>
void Run(benchmark::State& state, F body)
{
    KBench::RunScene<Scene>(state, body, int64_t(kSide) * kSide);
}

// Inclusive edges 8..247, which makes 240 x 240 pixels with a margin of 8 on each side.
constexpr KRect kArea{8, 8, kSide - 9, kSide - 9};

void BM_FillKernel(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        s.dst.FillRectangle<KColorOp::Alphablend>(kArea.left, kArea.top, kArea.right, kArea.bottom, kColor);
    });
}
void BM_FillDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.drawer.FillRectangle(kArea, kColor, KColorOp::Alphablend); });
}
void BM_FillSubDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.sub.FillRectangle(kArea, kColor, KColorOp::Alphablend); });
}

void BM_BlitKernel(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // The kernel reads its alpha from the top byte, so the 200 given to the drawers becomes
        // 200u << 24 here.
        s.dst.BitBlt<KColorOp::Alphablend>(kArea.left, kArea.top, kArea.right, kArea.bottom, s.src, 0, 0, 200u << 24);
    });
}
void BM_BlitDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.drawer.BitBlt(kArea, &s.src, 0, 0, 200, KColorOp::Alphablend); });
}
void BM_BlitSubDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.sub.BitBlt(kArea, &s.src, 0, 0, 200, KColorOp::Alphablend); });
}

void BM_TextKernel(benchmark::State& state)
{
    // Alignment 3 justifies the text, so layout is part of the time on all three routes.
    Run(state, [](Scene& s) { s.dst.AlignedTextOut<KColorOp::Alphablend>(kArea, s.text, s.font, 3, kColor); });
}
void BM_TextDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.drawer.AlignedTextOut(&s.font, kArea, s.text, 3, kColor, KColorOp::Alphablend); });
}
void BM_TextSubDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.sub.AlignedTextOut(&s.font, kArea, s.text, 3, kColor, KColorOp::Alphablend); });
}

void BM_PolyLineKernel(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.PolyLine<KColorOp::Alphablend>(s.points, kColor); });
}
void BM_PolyLineDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.drawer.PolyLine(s.points, kColor, KColorOp::Alphablend); });
}
void BM_PolyLineSubDrawer(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.sub.PolyLine(s.points, kColor, KColorOp::Alphablend); });
}

BENCHMARK(BM_FillKernel);
BENCHMARK(BM_FillDrawer);
BENCHMARK(BM_FillSubDrawer);
BENCHMARK(BM_BlitKernel);
BENCHMARK(BM_BlitDrawer);
BENCHMARK(BM_BlitSubDrawer);
BENCHMARK(BM_TextKernel);
BENCHMARK(BM_TextDrawer);
BENCHMARK(BM_TextSubDrawer);
BENCHMARK(BM_PolyLineKernel);
BENCHMARK(BM_PolyLineDrawer);
BENCHMARK(BM_PolyLineSubDrawer);

}  // namespace
