#pragma once
// The per-pixel colour operations, on whole 32-bit words (bytes blue, green, red, alpha). Every
// raster kernel ends here: the colour form weighs a drawing colour by a coverage byte, the pixel
// form weighs a source pixel by the call's operation alpha. The arithmetic is integer and exact:
// a blend divides by 256 (so it never rounds up: opaque white over anything gives 254), the
// contrast operations divide by 255 truncating toward zero.
#include <algorithm>
#include <cstdint>

#include "graphics/KBitmap.h"
#include "graphics/KColorOp.h"
#include "graphics/KColorRGB.h"

namespace KPixelMath
{

constexpr uint32_t Channel(uint32_t word, int index) { return (word >> (8 * index)) & 255u; }

// B(n, d) = (n w + d (255 - w)) >> 8.
constexpr uint32_t Blend(uint32_t n, uint32_t d, uint32_t w) { return (n * w + d * (255u - w)) >> 8; }

constexpr uint32_t ClampByte(int32_t v) { return uint32_t(std::clamp(v, 0, 255)); }

// The new value of one colour channel for the operations that work channel by channel.
template <KColorOp Op>
constexpr uint32_t ChannelOp(uint32_t s, uint32_t d, uint32_t w)
{
    if constexpr (Op == KColorOp::Alphablend)
        return Blend(s, d, w);
    else if constexpr (Op == KColorOp::Modulate)
        return Blend((s * (d + 1)) >> 8, d, w);
    else if constexpr (Op == KColorOp::Invert)
        return Blend(255u - d, d, w);
    else if constexpr (Op == KColorOp::Add)
        return std::min(255u, d + ((w * (s + 1)) >> 8));
    else if constexpr (Op == KColorOp::Subtract)
        return uint32_t(std::max(0, int32_t(d) - int32_t((w * (s + 1)) >> 8)));
    else if constexpr (Op == KColorOp::Difference)
        return Blend(s > d ? s - d : 0u, d, w);
    else if constexpr (Op == KColorOp::IncContrast)
        return Blend(ClampByte(127 + (int32_t(d) - 127) * (4335 - 16 * int32_t(s)) / 255), d, w);
    else if constexpr (Op == KColorOp::DecContrast)
        return Blend(ClampByte(127 + (int32_t(d) - 127) * int32_t(s) / 255), d, w);
    else if constexpr (Op == KColorOp::LightenByContrast)
    {
        const uint32_t t = (w * (s + 1)) >> 8;
        return t == 255u ? 255u : std::min(255u, d * 255u / (255u - t));
    }
    else if constexpr (Op == KColorOp::DarkenByContrast)
    {
        const uint32_t t = (w * (256u - s)) >> 8;
        return t == 255u ? 0u : ClampByte((int32_t(d) - int32_t(t)) * 255 / (255 - int32_t(t)));
    }
    else
        static_assert(Op == KColorOp::Alphablend, "not a channel operation");
}

// The destination word d after the operation with the source colour or pixel s at weight w
// (0..255). The weight is the form's: ((cA + 1) x coverage) >> 8 or (G x (sA + 1)) >> 8.
template <KColorOp Op>
constexpr uint32_t Combine(uint32_t d, uint32_t s, uint32_t w)
{
    const uint32_t dA = d & 0xFF000000u;
    if constexpr (Op == KColorOp::Copy)
        return (s & 0x00FFFFFFu) | (w << 24);
    else if constexpr (Op == KColorOp::Alphablend)
    {
        // Red and blue in the two 16-bit halves at once: n w + d (255 - w) is at most 255 x 255.
        const uint32_t rb = (((s & 0x00FF00FFu) * w + (d & 0x00FF00FFu) * (255u - w)) >> 8) & 0x00FF00FFu;
        const uint32_t g = ((((s >> 8) & 255u) * w + ((d >> 8) & 255u) * (255u - w)) >> 8) << 8;
        return dA | rb | g;
    }
    else if constexpr (Op == KColorOp::AddAndOverflow)
        return dA | (((d & 0x00FF00FFu) + (s & 0x00FF00FFu)) & 0x00FF00FFu) |
               (((d & 0x0000FF00u) + (s & 0x0000FF00u)) & 0x0000FF00u);
    else if constexpr (Op == KColorOp::Overlay)
    {
        if (dA == 0)
            return (s & 0x00FFFFFFu) | (w << 24);
        const uint32_t a = std::min(255u, (d >> 24) + w);
        return (a << 24) | (Blend(Channel(s, 2), Channel(d, 2), w) << 16) |
               (Blend(Channel(s, 1), Channel(d, 1), w) << 8) | Blend(Channel(s, 0), Channel(d, 0), w);
    }
    else if constexpr (Op == KColorOp::Lighten || Op == KColorOp::Darken)
    {
        const uint32_t ms = std::max({Channel(s, 0), Channel(s, 1), Channel(s, 2)});
        const uint32_t md = std::max({Channel(d, 0), Channel(d, 1), Channel(d, 2)});
        uint32_t m;
        if constexpr (Op == KColorOp::Lighten)
            m = std::min(255u, md + (((ms + 1) * w) >> 8));
        else
            m = uint32_t(std::max(0, int32_t(md) - int32_t(((256u - ms) * w) >> 8)));
        if (md == 0)
            return dA | (m << 16) | (m << 8) | m;
        return dA | ((Channel(d, 2) * m / md) << 16) | ((Channel(d, 1) * m / md) << 8) | (Channel(d, 0) * m / md);
    }
    else if constexpr (Op == KColorOp::Color)
    {
        uint8_t hs = 0, ss = 0, vs = 0, hd = 0, sd = 0, vd = 0;
        KColorRGB::FromWord(s).ToHSV(hs, ss, vs);
        KColorRGB::FromWord(d).ToHSV(hd, sd, vd);
        KColorRGB n;
        n.FromHSV(hs, sd, vd);
        return dA | (Blend(n.r, Channel(d, 2), w) << 16) | (Blend(n.g, Channel(d, 1), w) << 8) |
               Blend(n.b, Channel(d, 0), w);
    }
    else
        return dA | (ChannelOp<Op>(Channel(s, 2), Channel(d, 2), w) << 16) |
               (ChannelOp<Op>(Channel(s, 1), Channel(d, 1), w) << 8) | ChannelOp<Op>(Channel(s, 0), Channel(d, 0), w);
}

constexpr uint32_t ColorWeight(uint32_t color, uint32_t coverage)
{
    return (((color >> 24) + 1) * (coverage & 255u)) >> 8;
}

constexpr uint32_t PixelWeight(uint32_t alpha, uint32_t source) { return ((alpha >> 24) * ((source >> 24) + 1)) >> 8; }

}  // namespace KPixelMath

// The operation object of one drawing call: the drawing colour (colour form) or a word whose top
// byte is the operation alpha (pixel form). The routines take the pixel position from a kernel
// that has clipped already; none checks it.
struct KPixelOp
{
    uint32_t color = 0;

    // The colour form on one word.
    template <KColorOp Op>
    uint32_t ColorWord(uint32_t d, uint32_t coverage) const
    {
        return KPixelMath::Combine<Op>(d, color, KPixelMath::ColorWeight(color, coverage));
    }
    // The pixel form on one word. Copy is (sB, sG, sR, w); AddAndOverflow ignores every alpha.
    template <KColorOp Op>
    uint32_t PixelWord(uint32_t d, uint32_t s) const
    {
        return KPixelMath::Combine<Op>(d, s, KPixelMath::PixelWeight(color, s));
    }

    // The routines by their arguments: colour form (bitmap, x, y, coverage, reserved) and pixel
    // form (bitmap, x, y, source pixel, source bitmap, source x, source y); the reserved word, the
    // source bitmap and the source position are not read.
    template <KColorOp Op>
    void ApplyColor(KBitmap& b, int32_t x, int32_t y, uint32_t coverage, uint32_t /*reserved*/) const
    {
        b.At(x, y) = ColorWord<Op>(b.At(x, y), coverage);
    }
    template <KColorOp Op>
    void ApplyPixel(KBitmap& b, int32_t x, int32_t y, uint32_t s, const KBitmap* /*source*/, float /*sx*/,
                    float /*sy*/) const
    {
        b.At(x, y) = PixelWord<Op>(b.At(x, y), s);
    }

#define K_PIXEL_OP_NAMED(name)                                                                                         \
    void name##Color(KBitmap& b, int32_t x, int32_t y, uint32_t coverage, uint32_t reserved) const                     \
    {                                                                                                                  \
        ApplyColor<KColorOp::name>(b, x, y, coverage, reserved);                                                       \
    }                                                                                                                  \
    void name##Pixel(KBitmap& b, int32_t x, int32_t y, uint32_t s, const KBitmap* source, float sx, float sy) const    \
    {                                                                                                                  \
        ApplyPixel<KColorOp::name>(b, x, y, s, source, sx, sy);                                                        \
    }
    K_PIXEL_OP_NAMED(Alphablend)
    K_PIXEL_OP_NAMED(Modulate)
    K_PIXEL_OP_NAMED(Overlay)
    K_PIXEL_OP_NAMED(Color)
    K_PIXEL_OP_NAMED(Invert)
    K_PIXEL_OP_NAMED(Add)
    K_PIXEL_OP_NAMED(Subtract)
    K_PIXEL_OP_NAMED(Lighten)
    K_PIXEL_OP_NAMED(Darken)
    K_PIXEL_OP_NAMED(Difference)
    K_PIXEL_OP_NAMED(IncContrast)
    K_PIXEL_OP_NAMED(DecContrast)
    K_PIXEL_OP_NAMED(LightenByContrast)
    K_PIXEL_OP_NAMED(DarkenByContrast)
#undef K_PIXEL_OP_NAMED
    void CopyColor(KBitmap& b, int32_t x, int32_t y, uint32_t coverage, uint32_t reserved) const
    {
        ApplyColor<KColorOp::Copy>(b, x, y, coverage, reserved);
    }
    void AddAndOverflowColor(KBitmap& b, int32_t x, int32_t y, uint32_t coverage, uint32_t reserved) const
    {
        ApplyColor<KColorOp::AddAndOverflow>(b, x, y, coverage, reserved);
    }
};

// The two-colour checker of dotted lines: c0 where x + y is even, c1 where odd, each weighted by
// its own alpha (no +1, no coverage); the destination alpha stays.
struct KPixelOpChecker
{
    uint32_t c0 = 0;
    uint32_t c1 = 0;

    uint32_t Word(uint32_t d, int32_t x, int32_t y) const
    {
        const uint32_t c = ((uint32_t(x) + uint32_t(y)) & 1u) == 0 ? c0 : c1;
        const uint32_t a = c >> 24;
        using KPixelMath::Channel;
        return (d & 0xFF000000u) | (KPixelMath::Blend(Channel(c, 2), Channel(d, 2), a) << 16) |
               (KPixelMath::Blend(Channel(c, 1), Channel(d, 1), a) << 8) |
               KPixelMath::Blend(Channel(c, 0), Channel(d, 0), a);
    }
    void CheckerColor(KBitmap& b, int32_t x, int32_t y, uint32_t /*coverage*/, uint32_t /*reserved*/) const
    {
        b.At(x, y) = Word(b.At(x, y), x, y);
    }
};
