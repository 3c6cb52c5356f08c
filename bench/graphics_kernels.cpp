// The raster kernels (spans, fills, pattern fills, blits, alpha masks) in Alphablend, Copy and
// Color on a 256 x 256 bitmap, each next to the plain loop that computes the same pixels: a
// per-pixel call that clips every pixel and works channel by channel. The ratio of each pair is
// read in one run.
#include <benchmark/benchmark.h>

#include <random>

#include "KBenchScene.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KColorRGB.h"
#include "graphics/raster/KPixelOp.h"

namespace
{

// Each kernel benchmark calls one KBitmap method per pass, and its Plain partner rebuilds the
// result through PlainColorPixel or PlainSourcePixel. Those two clip the pixel, work out a weight
// from 0 to 255 and leave the channel arithmetic to PlainCombine. Both sides of a pair draw on a
// Scene built from the same seeds. The macros at the end register each family for the three
// operations, so a family needs both templates, named alike except for the Plain suffix.
constexpr int kSide = 256;

void Randomise(KBitmap& b, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            b.At(x, y) = uint32_t(rng());
}

// ---- the plain reference: one pixel at a time, clipped, channel by channel

template <KColorOp Op>
uint32_t PlainCombine(uint32_t d, uint32_t s, uint32_t w)
{
    // Index 0 is the low byte: blue, green, red, then the top byte. The weight w must not exceed
    // 255, or 255 - w would wrap around.
    uint32_t ch[4], sc[4];
    for (int i = 0; i < 4; ++i)
    {
        ch[i] = (d >> (8 * i)) & 255;
        sc[i] = (s >> (8 * i)) & 255;
    }
    if constexpr (Op == KColorOp::Copy)
    {
        // Copy does not mix: the weight itself becomes the stored top byte. With kColor at full
        // coverage w is 192, so the pixel becomes 0xC0406080.
        sc[3] = w;
        for (int i = 0; i < 4; ++i)
            ch[i] = sc[i];
    }
    else if constexpr (Op == KColorOp::Alphablend)
    {
        // The weights add up to 255 but the shift divides by 256, so 255 over 255 gives 254. The
        // destination's top byte stays as it was.
        for (int i = 0; i < 3; ++i)
            ch[i] = (sc[i] * w + ch[i] * (255 - w)) >> 8;
    }
    else
    {
        // Takes the hue from the source and the saturation and value from the destination, then
        // mixes that colour in by w. The top byte is kept.
        uint8_t hs, ss, vs, hd, sd, vd;
        KColorRGB::FromWord(s).ToHSV(hs, ss, vs);
        KColorRGB::FromWord(d).ToHSV(hd, sd, vd);
        KColorRGB n;
        n.FromHSV(hs, sd, vd);
        const uint32_t nc[3] = {n.b, n.g, n.r};
        for (int i = 0; i < 3; ++i)
            ch[i] = (nc[i] * w + ch[i] * (255 - w)) >> 8;
    }
    return ch[0] | ch[1] << 8 | ch[2] << 16 | ch[3] << 24;
}

// The + 1 lets an alpha of 255 pass the coverage through unchanged. For kColor at full coverage
// the weight is (193 * 255) >> 8 = 192.
template <KColorOp Op>
void PlainColorPixel(KBitmap& b, int64_t x, int64_t y, uint32_t color, uint32_t coverage)
{
    // The test must come before At, because callers pass coordinates from -5 to 261.
    if (!b.GetClipRect().Contains(int32_t(x), int32_t(y)))
        return;
    b.At(int32_t(x), int32_t(y)) =
        PlainCombine<Op>(b.At(int32_t(x), int32_t(y)), color, (((color >> 24) + 1) * coverage) >> 8);
}

// Here the constant alpha is scaled by the source pixel's own alpha: 176 with an opaque source
// stays 176, and with a source alpha of 0 it gives 0.
template <KColorOp Op>
void PlainSourcePixel(KBitmap& b, int64_t x, int64_t y, uint32_t s, uint32_t alpha)
{
    if (!b.GetClipRect().Contains(int32_t(x), int32_t(y)))
        return;
    b.At(int32_t(x), int32_t(y)) =
        PlainCombine<Op>(b.At(int32_t(x), int32_t(y)), s, ((alpha >> 24) * ((s >> 24) + 1)) >> 8);
}

struct Scene
{
    Scene() : dst(kSide, kSide), src(kSide, kSide)
    {
        Randomise(dst, 1);
        Randomise(src, 2);
        // 7 and 5 do not divide 256, so the last tile is cut to 4 columns on the right and to 1
        // row at the bottom.
        tile.Create(7, 5);
        Randomise(tile, 3);
        // A glyph-like mask: rings of coverage with empty space between them, and its runs.
        mask.Create(kSide, kSide);
        // Every third diagonal of 8 x 8 cells carries coverage. At y = 0, x = 24 is in cell 3 and
        // gets 168, while x = 8 is in cell 1 and gets 0.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                mask.SetValue(x, y, uint8_t(((x / 8 + y / 8) % 3 == 0) ? (x * 7 + y) & 255 : 0));
        glyph.Create(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                glyph.SetValue(x, y, mask.GetValue(x, y));
        // Runs are built after the last SetValue so that they describe the finished values. mask
        // holds the same values without this call, which lets BM_MaskWithoutRuns draw the same
        // figure.
        glyph.BuildRuns();
    }
    KBitmap dst, src, tile;
    KAlphaMask mask, glyph;
};

constexpr uint32_t kColor = 0xC0406080u;
constexpr uint32_t kAlpha = 0xB0000000u;

template <class F>
void Run(benchmark::State& state, F body)
{
    KBench::RunScene<Scene>(state, body, int64_t(kSide) * kSide);
}

// ---- kernels and their references

template <KColorOp Op>
void BM_Span(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // Each span overhangs the bitmap by 5 pixels on the left and 6 on the right, so clipping
        // is part of the measured work.
        for (int y = 0; y < kSide; ++y)
            s.dst.HSpan<Op>(-5, y, kSide + 5, kColor);
    });
}
template <KColorOp Op>
void BM_SpanPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        for (int y = 0; y < kSide; ++y)
            for (int64_t x = -5; x <= kSide + 5; ++x)
                PlainColorPixel<Op>(s.dst, x, y, kColor, 255);
    });
}

template <KColorOp Op>
void BM_Fill(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.FillRectangle<Op>(-5, -5, kSide + 5, kSide + 5, kColor); });
}
template <KColorOp Op>
void BM_FillPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // Visits 267 x 267 = 71,289 positions, of which 65,536 lie on the bitmap.
        for (int64_t y = -5; y <= kSide + 5; ++y)
            for (int64_t x = -5; x <= kSide + 5; ++x)
                PlainColorPixel<Op>(s.dst, x, y, kColor, 255);
    });
}

template <KColorOp Op>
void BM_Pattern(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.PatBlt<Op>(0, 0, kSide - 1, kSide - 1, s.tile, 0, 0, 6, 4, kAlpha, 0, 0); });
}
template <KColorOp Op>
void BM_PatternPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        // The remainders repeat the tile from the origin (0, 0), matching the inclusive tile
        // rectangle 0..6 by 0..4 given to PatBlt.
        for (int64_t y = 0; y < kSide; ++y)
            for (int64_t x = 0; x < kSide; ++x)
                PlainSourcePixel<Op>(s.dst, x, y, s.tile.At(int32_t(x % 7), int32_t(y % 5)), kAlpha);
    });
}

template <KColorOp Op>
void BM_Blit(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.BitBlt<Op>(0, 0, kSide - 1, kSide - 1, s.src, 0, 0, kAlpha); });
}
template <KColorOp Op>
void BM_BlitPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        for (int64_t y = 0; y < kSide; ++y)
            for (int64_t x = 0; x < kSide; ++x)
            {
                // A Copy blit moves the whole source word and ignores kAlpha. PlainSourcePixel
                // would replace the top byte by the weight: 0x80112233 would become 0x58112233.
                // This branch bypasses that function, so it does its own clipping.
                if constexpr (Op == KColorOp::Copy)
                {
                    if (s.dst.GetClipRect().Contains(int32_t(x), int32_t(y)))
                        s.dst.At(int32_t(x), int32_t(y)) = s.src.At(int32_t(x), int32_t(y));
                }
                else
                    PlainSourcePixel<Op>(s.dst, x, y, s.src.At(int32_t(x), int32_t(y)), kAlpha);
            }
    });
}

// Mask kernels on the glyph-like mask with its runs; the plain loop visits every pixel.
template <KColorOp Op>
void BM_Mask(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.DrawAlphaMask<Op>(0, 0, kSide - 1, kSide - 1, s.glyph, 0, 0, kColor); });
}
template <KColorOp Op>
void BM_MaskWithoutRuns(benchmark::State& state)
{
    Run(state, [](Scene& s) { s.dst.DrawAlphaMask<Op>(0, 0, kSide - 1, kSide - 1, s.mask, 0, 0, kColor); });
}
template <KColorOp Op>
void BM_MaskPlain(benchmark::State& state)
{
    Run(state, [](Scene& s) {
        for (int64_t y = 0; y < kSide; ++y)
            for (int64_t x = 0; x < kSide; ++x)
            {
                const uint32_t k = s.mask.GetValue(int32_t(x), int32_t(y));
                // Skipping zero coverage affects the result, not just the time. Copy would still
                // store the colour with a zero top byte, and a blend of weight 0 would turn a
                // channel of 200 into 199.
                if (k != 0)
                    PlainColorPixel<Op>(s.dst, x, y, kColor, k);
            }
    });
}

// The first line registers the kernel, the second its Plain partner. Both names end in the
// operation, as in BM_Span/Copy and BM_SpanPlain/Copy.
#define K_GRAPHICS_PAIR(family, op)                                                                                    \
    BENCHMARK(BM_##family<KColorOp::op>)->Name("BM_" #family "/" #op);                                                 \
    BENCHMARK(BM_##family##Plain<KColorOp::op>)->Name("BM_" #family "Plain/" #op);
#define K_GRAPHICS_FAMILY(family)                                                                                      \
    K_GRAPHICS_PAIR(family, Alphablend) K_GRAPHICS_PAIR(family, Copy) K_GRAPHICS_PAIR(family, Color)

// Five families with two sides and three operations make 30 benchmarks. The mask without runs is
// added for Alphablend alone.
K_GRAPHICS_FAMILY(Span)
K_GRAPHICS_FAMILY(Fill)
K_GRAPHICS_FAMILY(Pattern)
K_GRAPHICS_FAMILY(Blit)
K_GRAPHICS_FAMILY(Mask)
BENCHMARK(BM_MaskWithoutRuns<KColorOp::Alphablend>)->Name("BM_MaskWithoutRuns/Alphablend");

}  // namespace
