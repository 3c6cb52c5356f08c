// Whole-bitmap colour adjustments (style images, band-point images) and the two modulate spans
// of the waveform image. Each works on the 256 palette words of an indexed bitmap, else on every
// pixel; every pixel keeps its alpha byte.
#include <algorithm>
#include <cmath>

#include "graphics/raster/KPixelOp.h"

namespace
{
using KPixelMath::Blend;
using KPixelMath::Channel;

template <class F>
void ForEachWord(uint32_t* words, int64_t count, F&& f)
{
    for (int64_t i = 0; i < count; ++i)
        words[i] = f(words[i]);
}

uint32_t BlendColors(uint32_t p, KColorRGB n, uint32_t a)
{
    return (p & 0xFF000000u) | (Blend(n.r, Channel(p, 2), a) << 16) | (Blend(n.g, Channel(p, 1), a) << 8) |
           Blend(n.b, Channel(p, 0), a);
}
}  // namespace

void KBitmap::Colorize(uint32_t color) { Recolor(color, false); }

void KBitmap::ColorizeWithSaturation(uint32_t color) { Recolor(color, true); }

void KBitmap::Recolor(uint32_t color, bool colorSaturation)
{
    uint8_t hc, sc, vc;
    KColorRGB::FromWord(color).ToHSV(hc, sc, vc);
    const uint32_t a = color >> 24;
    int64_t n;
    uint32_t* words = WholeWords(n);
    ForEachWord(words, n, [&](uint32_t p) {
        uint8_t h, s, v;
        KColorRGB::FromWord(p).ToHSV(h, s, v);
        KColorRGB c;
        // The value is max(b, g, r) either way: ToHSV's value.
        c.FromHSV(hc, colorSaturation ? sc : s, v);
        return BlendColors(p, c, a);
    });
}

void KBitmap::AdjustSaturation(int32_t offset, float factor)
{
    int64_t n;
    uint32_t* words = WholeWords(n);
    ForEachWord(words, n, [&](uint32_t p) {
        uint8_t h, s, v;
        KColorRGB::FromWord(p).ToHSV(h, s, v);
        // In doubles and held before the conversion: a huge factor or offset from a style file
        // saturates instead of overflowing.
        const double scaled = std::trunc(double(s) * double(factor));
        const double total = double(offset) + (scaled == scaled ? scaled : 0.0);
        KColorRGB c;
        c.FromHSV(h, uint8_t(std::clamp(total, 0.0, 255.0)), v);
        return c.ToWord(p);
    });
}

void KBitmap::ChangeContrastBrightness(int32_t factor, int32_t offset)
{
    if (indexed || pixels == nullptr)
        return;
    // 64-bit products: any factor and offset a style file holds give the clamped result.
    auto channel = [&](uint32_t c) {
        const int64_t n = int64_t(factor) * (int64_t(c) - 127) / 255 + offset + 127;
        return uint32_t(std::clamp<int64_t>(n, 0, 255));
    };
    for (int32_t y = clip.top; y <= clip.bottom; ++y)
    {
        uint32_t* row = &At(0, y);
        for (int32_t x = clip.left; x <= clip.right; ++x)
        {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | (channel(Channel(p, 2)) << 16) | (channel(Channel(p, 1)) << 8) |
                     channel(Channel(p, 0));
        }
    }
}

void KBitmap::HSpanModulateSetAlpha(int32_t x1, int32_t y, int32_t x2, uint32_t color, uint32_t alpha)
{
    if (!ClipHSpan(x1, y, x2))
        return;
    const KPixelOp op{color};
    const uint32_t a = (alpha & 255u) << 24;
    for (int32_t x = x1; x <= x2; ++x)
        At(x, y) = (op.ColorWord<KColorOp::Modulate>(At(x, y), 255) & 0x00FFFFFFu) | a;
}

void KBitmap::VSpanModulateSetAlpha(int32_t x, int32_t y1, int32_t y2, uint32_t color, uint32_t alpha)
{
    if (!ClipVSpan(x, y1, y2))
        return;
    const KPixelOp op{color};
    const uint32_t a = (alpha & 255u) << 24;
    for (int32_t y = y1; y <= y2; ++y)
        At(x, y) = (op.ColorWord<KColorOp::Modulate>(At(x, y), 255) & 0x00FFFFFFu) | a;
}
