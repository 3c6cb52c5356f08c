/*
 * Combine holds the formula of each operation; ColorForm and PixelForm work out the weight and
 * pass it on. The walks over an Image choose the pixels inside its inclusive clip and write them
 * through these functions. Image::Of takes pixels and clip from a KBitmap, so it has to be called
 * before the kernel draws. After the same draw has been made on both sides, FirstDifference
 * compares them, with Random supplying repeatable inputs.
 */
#pragma once
// The plain per-pixel reference of the raster kernels, written straight from the formulas (one
// channel at a time, ints everywhere, no shared code with the kernels), and reference walks of
// the kernels over a plain pixel vector. The kernels must match it bit for bit.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KColorOp.h"

namespace KRasterReference
{

// Channels are ints so that differences may go negative and products may pass 255 before they are
// shifted or clamped.
struct Px
{
    int c[4];  // blue, green, red, alpha
};

inline Px Split(uint32_t w) { return {{int(w & 255), int((w >> 8) & 255), int((w >> 16) & 255), int(w >> 24)}}; }

inline uint32_t Join(const Px& p)
{
    // Does not mask, so each channel must already be in 0..255.
    return uint32_t(p.c[0]) | uint32_t(p.c[1]) << 8 | uint32_t(p.c[2]) << 16 | uint32_t(p.c[3]) << 24;
}

inline int T(int a, int b)  // truncating signed division
{
    // Rounds toward zero, unlike a shift: -7 / 2 is -3, while -7 >> 1 is -4. This matters for the
    // hue and contrast formulas, whose numerators can be negative. b must not be 0.
    return a / b;
}

inline int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

inline void ToHSV(const Px& p, int& h, int& s, int& v)
{
    const int B = p.c[0], G = p.c[1], R = p.c[2];
    const int mx = std::max(R, std::max(G, B)), mn = std::min(R, std::min(G, B)), dl = mx - mn;
    v = mx;
    if (dl == 0)
    {
        h = s = 0;
        return;
    }
    // dl > 0 here, so mx > 0 and neither division can be by zero.
    s = T(dl * 255, mx);
    if (R == mx)
        h = T((G - B) * 255, 6 * dl);
    else if (G == mx)
        h = 85 + T((B - R) * 255, 6 * dl);
    else
        h = 170 + T((R - G) * 255, 6 * dl);
    // Hues just below red come out negative and are wrapped into 0..255. Magenta (R = B = 255, G =
    // 0) gives -65025 / 1530 = -42, which becomes 214.
    h = ((h % 256) + 256) % 256;
}

inline void FromHSV(int h, int s, int v, int& R, int& G, int& B)
{
    if (s == 0)
    {
        R = G = B = v;
        return;
    }
    // h must be in 0..255: then H is at most 1530 and sector at most 5, the table's last row. Pure
    // green has h = 85, so H = 510, sector 1 and f = 254; with s = v = 255 that gives q = 1 and
    // the colour (1, 255, 0), so the round trip is not exact.
    const int H = 6 * h, sector = H >> 8, f = H & 255;
    const int p = ((255 - s) * (v + 1)) >> 8;
    const int q = ((255 - (((s + 1) * f) >> 8)) * (v + 1)) >> 8;
    const int t = ((255 - (((255 - f) * (s + 1)) >> 8)) * (v + 1)) >> 8;
    const int table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    R = table[sector][0];
    G = table[sector][1];
    B = table[sector][2];
}

// The destination word after op with source colour / pixel s at weight w.
inline uint32_t Combine(KColorOp op, uint32_t dw, uint32_t sw, int w)
{
    const Px d = Split(dw), s = Split(sw);
    // Starts from the destination, so its alpha survives unless an operation sets c[3].
    Px n = d;
    // The weights add up to 255 but the shift divides by 256, so results round down: with w = 0 a
    // destination value of 100 becomes 99.
    auto B = [&](int nv, int dv) { return (nv * w + dv * (255 - w)) >> 8; };
    switch (op)
    {
    case KColorOp::Copy:
        n = s;
        n.c[3] = w;
        return Join(n);
    case KColorOp::AddAndOverflow:
        for (int i = 0; i < 3; ++i)
            n.c[i] = (d.c[i] + s.c[i]) % 256;
        return Join(n);
    case KColorOp::Overlay:
        // A fully transparent destination has no colour to mix with, so it takes the source as it
        // is, with w as alpha. Otherwise the alphas add up and stop at 255.
        if (d.c[3] == 0)
        {
            n = s;
            n.c[3] = w;
            return Join(n);
        }
        for (int i = 0; i < 3; ++i)
            n.c[i] = B(s.c[i], d.c[i]);
        n.c[3] = std::min(255, d.c[3] + w);
        return Join(n);
    case KColorOp::Lighten:
    case KColorOp::Darken:
    {
        const int Ms = std::max(s.c[0], std::max(s.c[1], s.c[2]));
        const int Md = std::max(d.c[0], std::max(d.c[1], d.c[2]));
        const int M = op == KColorOp::Lighten ? std::min(255, Md + (((Ms + 1) * w) >> 8))
                                              : std::max(0, Md - (((256 - Ms) * w) >> 8));
        // Scales the channels by M / Md, which keeps their ratios: (100, 50, 0) raised to M = 150
        // becomes (150, 75, 0). Black has no ratio and would divide by zero, so it becomes the
        // grey M.
        for (int i = 0; i < 3; ++i)
            n.c[i] = Md == 0 ? M : T(d.c[i] * M, Md);
        return Join(n);
    }
    case KColorOp::Color:
    {
        int hs, ss, vs, hd, sd, vd, R, G, Bl;
        ToHSV(s, hs, ss, vs);
        ToHSV(d, hd, sd, vd);
        // Hue from the source, saturation and value from the destination. A grey destination has
        // sd = 0 and so stays grey before the blend.
        FromHSV(hs, sd, vd, R, G, Bl);
        n.c[0] = B(Bl, d.c[0]);
        n.c[1] = B(G, d.c[1]);
        n.c[2] = B(R, d.c[2]);
        return Join(n);
    }
    default: break;
    }
    for (int i = 0; i < 3; ++i)
    {
        const int sc = s.c[i], dc = d.c[i];
        int r = dc;
        switch (op)
        {
        case KColorOp::Alphablend: r = B(sc, dc); break;
        case KColorOp::Modulate: r = B((sc * (dc + 1)) >> 8, dc); break;
        case KColorOp::Invert: r = B(255 - dc, dc); break;
        case KColorOp::Add: r = std::min(255, dc + ((w * (sc + 1)) >> 8)); break;
        case KColorOp::Subtract: r = std::max(0, dc - ((w * (sc + 1)) >> 8)); break;
        case KColorOp::Difference: r = B(std::max(0, sc - dc), dc); break;
        // The factor runs from 17 at sc = 0 down to 1 at sc = 255, around the midpoint 127: dc =
        // 130 with sc = 0 gives 127 + 3 * 17 = 178.
        case KColorOp::IncContrast: r = B(Clamp(127 + T((dc - 127) * (4335 - 16 * sc), 255)), dc); break;
        case KColorOp::DecContrast: r = B(Clamp(127 + T((dc - 127) * sc, 255)), dc); break;
        case KColorOp::LightenByContrast:
        {
            const int t = (w * (sc + 1)) >> 8;
            // t is 255 only when w and sc are both 255; the check avoids dividing by zero.
            r = t == 255 ? 255 : std::min(255, T(dc * 255, 255 - t));
            break;
        }
        case KColorOp::DarkenByContrast:
        {
            const int t = (w * (256 - sc)) >> 8;
            r = t == 255 ? 0 : Clamp(T((dc - t) * 255, 255 - t));
            break;
        }
        default: break;
        }
        n.c[i] = r;
    }
    return Join(n);
}

inline uint32_t ColorForm(KColorOp op, uint32_t d, uint32_t color, int coverage)
{
    // Full coverage gives back the colour's own alpha: for 128, (129 * 255) >> 8 = 128.
    return Combine(op, d, color, ((int(color >> 24) + 1) * coverage) >> 8);
}

inline uint32_t PixelForm(KColorOp op, uint32_t d, uint32_t source, int alpha)
{
    // For alpha 128 and a source alpha of 200 the weight is (128 * 201) >> 8 = 100.
    return Combine(op, d, source, (alpha * (int(source >> 24) + 1)) >> 8);
}

// ---------------------------------------------------------------- a plain image and its walks

struct Image
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Right below left: a default image has an empty clip, so the clipped walks draw nothing.
    KRect clip{0, 0, -1, -1};

    // Unchecked; callers stay inside the clip, which has to lie within the image.
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t get(int x, int y) const { return px[size_t(y) * w + x]; }
    bool inClip(int64_t x, int64_t y) const
    {
        return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
    }

    static Image Of(const KBitmap& b)
    {
        Image i;
        i.w = b.GetWidth();
        i.h = b.GetHeight();
        i.px.assign(b.GetPixels(), b.GetPixels() + size_t(i.w) * i.h);
        i.clip = b.GetClipRect();
        return i;
    }
};

inline void HSpan(Image& im, KColorOp op, int64_t x1, int64_t y, int64_t x2, uint32_t c)
{
    if (x1 > x2)
        std::swap(x1, x2);
    for (int64_t x = std::max<int64_t>(x1, im.clip.left); x <= std::min<int64_t>(x2, im.clip.right); ++x)
        if (im.inClip(x, y))
            im.at(int(x), int(y)) = ColorForm(op, im.get(int(x), int(y)), c, 255);
}

inline void VSpan(Image& im, KColorOp op, int64_t x, int64_t y1, int64_t y2, uint32_t c)
{
    if (y1 > y2)
        std::swap(y1, y2);
    for (int64_t y = std::max<int64_t>(y1, im.clip.top); y <= std::min<int64_t>(y2, im.clip.bottom); ++y)
        if (im.inClip(x, y))
            im.at(int(x), int(y)) = ColorForm(op, im.get(int(x), int(y)), c, 255);
}

// The outline: each pixel of the rectangle's border once (corners with the rows).
inline void Outline(Image& im, KColorOp op, const KRect& r, uint32_t c)
{
    HSpan(im, op, r.left, r.top, r.right, c);
    if (r.bottom != r.top)
        HSpan(im, op, r.left, r.bottom, r.right, c);
    // Side columns leave out both corner rows, so they need at least one row between them. With
    // bottom above top the two rows are drawn and the sides are not.
    if (int64_t(r.bottom) - r.top >= 2)
    {
        VSpan(im, op, r.left, int64_t(r.top) + 1, int64_t(r.bottom) - 1, c);
        if (r.right != r.left)
            VSpan(im, op, r.right, int64_t(r.top) + 1, int64_t(r.bottom) - 1, c);
    }
}

inline void Fill(Image& im, KColorOp op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t c)
{
    // Inverted corners are not swapped, so the loops simply do not run. Each pixel of the
    // rectangle is visited and tested, even far outside the clip.
    for (int64_t y = y1; y <= y2; ++y)
        for (int64_t x = x1; x <= x2; ++x)
            if (im.inClip(x, y))
                im.at(int(x), int(y)) = ColorForm(op, im.get(int(x), int(y)), c, 255);
}

// Every destination pixel in the clip takes tile pixel ((x - ox) mod tw, (y - oy) mod th).
inline void Pattern(Image& im, KColorOp op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Image& src, int sx1,
                    int sy1, int sx2, int sy2, int alpha, int64_t ox, int64_t oy)
{
    const int tw = sx2 - sx1 + 1, th = sy2 - sy1 + 1;
    if (tw <= 0 || th <= 0 || sx1 < 0 || sy1 < 0 || sx2 >= src.w || sy2 >= src.h)
        return;
    for (int64_t y = std::max<int64_t>(y1, im.clip.top); y <= std::min<int64_t>(y2, im.clip.bottom); ++y)
        for (int64_t x = std::max<int64_t>(x1, im.clip.left); x <= std::min<int64_t>(x2, im.clip.right); ++x)
        {
            // % keeps the sign of the dividend, so tw is added and the remainder taken again: x =
            // 0, ox = 2, tw = 3 gives -2, then column 1.
            const int u = sx1 + int((((x - ox) % tw) + tw) % tw), v = sy1 + int((((y - oy) % th) + th) % th);
            uint32_t& d = im.at(int(x), int(y));
            d = op == KColorOp::AddAndOverflow ? Combine(op, d, src.get(u, v), 0)
                                               : PixelForm(op, d, src.get(u, v), alpha);
        }
}

// Every destination pixel in the clip whose source pixel exists: (sx + x - x1, sy + y - y1).
inline void Blit(Image& im, KColorOp op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Image& src, int64_t sx,
                 int64_t sy, int alpha)
{
    for (int64_t y = std::max<int64_t>(y1, im.clip.top); y <= std::min<int64_t>(y2, im.clip.bottom); ++y)
        for (int64_t x = std::max<int64_t>(x1, im.clip.left); x <= std::min<int64_t>(x2, im.clip.right); ++x)
        {
            const int64_t u = sx + x - x1, v = sy + y - y1;
            if (u < 0 || v < 0 || u >= src.w || v >= src.h)
                continue;
            uint32_t& d = im.at(int(x), int(y));
            // Copy takes the whole source word, its alpha included, and ignores the alpha
            // argument.
            d = op == KColorOp::Copy ? src.get(int(u), int(v)) : PixelForm(op, d, src.get(int(u), int(v)), alpha);
        }
}

// ---------------------------------------------------------------- random inputs

struct Random
{
    std::mt19937 rng;
    explicit Random(uint32_t seed) : rng(seed) {}
    // lo must not exceed hi. The distribution's algorithm is up to the standard library, so one
    // seed can give different scenes on different platforms.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    uint32_t Word() { return uint32_t(rng()); }
    // Words that favour the edge values 0 and 255 in each byte.
    uint32_t Pixel()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int k = Int(0, 5);
            const uint32_t b = k == 0 ? 0u : k == 1 ? 255u : uint32_t(Int(0, 255));
            w |= b << (8 * i);
        }
        return w;
    }
    void Fill(KBitmap& b)
    {
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x)
                b.At(x, y) = Pixel();
    }
};

// Tests pick an entry by round number, so reordering the list changes which operation meets which
// random scene.
inline const KColorOp kDrawingOps[16] = {
    KColorOp::Alphablend,
    KColorOp::Modulate,
    KColorOp::Copy,
    KColorOp::Overlay,
    KColorOp::Color,
    KColorOp::Invert,
    KColorOp::Add,
    KColorOp::Subtract,
    KColorOp::Lighten,
    KColorOp::Darken,
    KColorOp::Difference,
    KColorOp::IncContrast,
    KColorOp::DecContrast,
    KColorOp::LightenByContrast,
    KColorOp::DarkenByContrast,
    KColorOp::AddAndOverflow,
};

// The first pixel where the bitmap and the image differ, as text; "" when they agree.
inline std::string FirstDifference(const KBitmap& b, const Image& im)
{
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x)
            if (b.At(x, y) != im.get(x, y))
            {
                char text[96];
                // Printed as hex words, the channels read alpha, red, green, blue from left to
                // right.
                std::snprintf(text, sizeof(text), "(%d, %d): %08X, expected %08X", x, y, b.At(x, y), im.get(x, y));
                return text;
            }
    return "";
}

}  // namespace KRasterReference
