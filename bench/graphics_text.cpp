// Glyph runs (aligned text: layout, glyph lookup and the run-walking mask kernel) in Alphablend,
// Copy and Color on a paragraph of DejaVu Sans, each next to the plain loop that draws the same
// cached masks at the same pens pixel by pixel, clipped per pixel. The ratio of each pair is read
// in one run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "KBenchScene.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KFont.h"
#include "graphics/raster/KPixelOp.h"

namespace
{

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kColor = 0xC0406080u;
// Lines ended by line feeds and laid out left-aligned, so the plain loop finds the pens with a
// running sum.
constexpr const char* kText = "The quick brown fox jumps over the lazy dog.\n"
                              "Pack my box with five dozen liquor jugs!\n"
                              "How vexingly quick daft zebras jump; 0123456789\n"
                              "Sphinx of black quartz, judge my vow. (40 Hz - 20 kHz)\n"
                              "Low shelf +3.5 dB, peak -6 dB at 1.2 kHz, Q 0.71\n"
                              "Jackdaws love my big sphinx of quartz.\n"
                              "The five boxing wizards jump quickly.\n"
                              "Bright vixens jump; dozy fowl quack.";

struct Placed
{
    const KAlphaMask* mask;
    int32_t x, y;
};

struct Scene
{
    Scene() : dst(kWidth, kHeight)
    {
        std::mt19937 rng(5);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                dst.At(x, y) = uint32_t(rng());
        KFontDescriptor d;
        d.file = KString::FromUTF8("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        font.LoadFile(d);
        font.SetSize(-13, -13);
        text = KString::FromUTF8(kText);
        int32_t pen = 4, top = 4;
        for (int i = 0; i < text.Length(); ++i)
        {
            const char16_t c = text[i];
            if (c == 10)
            {
                pen = 4;
                top += font.GetLineHeight();
                continue;
            }
            const KGlyph& g = font.GetGlyph(c);
            if (g.mask)
                glyphs.push_back({g.mask.get(), pen + g.left, top + g.top});
            pen += g.advanceX + font.GetCharacterSpacing();
        }
    }
    KBitmap dst;
    KFont font;
    KString text;
    std::vector<Placed> glyphs;
};

template <class F>
void Run(benchmark::State& state, F body)
{
    static const Scene counted;
    KBench::RunScene<Scene>(state, body, int64_t(counted.glyphs.size()));
}

template <KColorOp Op>
void BM_GlyphRun(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.AlignedTextOut<Op>({4, 4, kWidth - 5, kHeight - 5}, s.text, s.font, 0, kColor); });
}

template <KColorOp Op>
void BM_GlyphRunPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        const KPixelOp op{kColor};
        const KRect& clip = s.dst.GetClipRect();
        for (const Placed& g : s.glyphs)
            for (int32_t v = 0; v < g.mask->GetHeight(); ++v)
                for (int32_t u = 0; u < g.mask->GetWidth(); ++u)
                {
                    const int32_t x = g.x + u, y = g.y + v;
                    const uint32_t k = g.mask->GetValue(u, v);
                    if (k != 0 && clip.Contains(x, y))
                        s.dst.At(x, y) = op.ColorWord<Op>(s.dst.At(x, y), k);
                }
    });
}

// Justified wrapping of the same text into a narrower column: the layout's share of the cost.
void BM_GlyphRunJustified(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        s.dst.AlignedTextOut<KColorOp::Alphablend>({4, 4, 200, kHeight - 5}, s.text, s.font, 3, kColor);
    });
}

#define K_TEXT_PAIR(op)                                                                                                \
    BENCHMARK(BM_GlyphRun<KColorOp::op>)->Name("BM_GlyphRun/" #op);                                                    \
    BENCHMARK(BM_GlyphRunPlain<KColorOp::op>)->Name("BM_GlyphRunPlain/" #op);

K_TEXT_PAIR(Alphablend)
K_TEXT_PAIR(Copy)
K_TEXT_PAIR(Color)
BENCHMARK(BM_GlyphRunJustified);

}  // namespace
