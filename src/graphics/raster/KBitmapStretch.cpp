// Stretched blits: both axes scaled, or one scaled and the other tiled from the unclipped edge.
// Each axis is clipped once (to the clip rectangle, to a negative source start, to a source
// overrun); the loop then does one bilinear sample, one combination and one write per pixel.
#include <algorithm>
#include <cmath>

#include "graphics/raster/KPixelOp.h"

namespace
{
// A real truncated toward zero, held to +-2^40 (NaN gives 0), so no conversion is undefined.
int64_t Trunc(float v)
{
    if (!(v == v))
        return 0;
    const float limit = 1099511627776.0f;
    return int64_t(std::clamp(v, -limit, limit));
}

// A scaled axis: destination d0..d1 samples the source from s0 in steps of step.
struct ScaledAxis
{
    int64_t d0, d1;
    float s0, step;

    float At(int64_t i) const { return s0 + float(i) * step; }

    // False when nothing of the axis is left.
    bool Clip(float s1, int64_t lo, int64_t hi, int32_t extent)
    {
        step = d1 == d0 ? 0.0f : (s1 - s0) / float(d1 - d0);
        const float inv = step == 0.0f ? 0.0f : 1.0f / step;
        if (d0 < lo)
        {
            s0 += float(lo - d0) * step;
            d0 = lo;
        }
        if (s0 < 0.0f)
        {
            d0 -= Trunc(s0 * inv);
            s0 = 0.0f;
        }
        if (d1 > hi)
        {
            s1 -= float(d1 - hi) * step;
            d1 = hi;
        }
        // An overrun ends the axis where the source ends, never later than the clip does.
        if (s1 >= float(extent))
            d1 = std::min(d1, d0 + Trunc((float(extent - 1) - s0) * inv));
        return d0 <= d1 && d0 <= hi;
    }
};

// A tiled axis: destination d0..d1 repeats the source range s0..s0 + count - 1 from anchor.
struct TiledAxis
{
    int64_t d0, d1, anchor;
    int64_t s0, count;

    float At(int64_t i) const { return float(s0 + (d0 + i - anchor) % count); }

    bool Clip(int64_t s1, int64_t lo, int64_t hi, int32_t extent)
    {
        anchor = d0;
        d0 = std::max(d0, lo);
        s0 = std::max<int64_t>(s0, 0);
        d1 = std::min(d1, hi);
        s1 = std::min<int64_t>(s1, extent - 1);
        // A range wholly outside the source has no rows to repeat: nothing is drawn.
        count = s1 - s0 + 1;
        return count > 0 && d0 <= d1;
    }
};

bool Drawable(const KBitmap& source)
{
    return !source.IsEmpty() && !source.IsIndexed() && source.GetPixels() != nullptr;
}

template <KColorOp Op, class AxisX, class AxisY>
void Walk(KBitmap& dst, const KBitmap& source, const AxisX& ax, const AxisY& ay, uint32_t alpha)
{
    const KPixelOp op{alpha};
    for (int64_t j = 0; j <= ay.d1 - ay.d0; ++j)
    {
        const float sampleY = ay.At(j);
        uint32_t* row = &dst.At(0, int32_t(ay.d0 + j));
        for (int64_t i = 0; i <= ax.d1 - ax.d0; ++i)
        {
            const uint32_t s = KBitmap::SampleBilinear(source, ax.At(i), sampleY);
            uint32_t& d = row[ax.d0 + i];
            d = op.PixelWord<Op>(d, s);
        }
    }
}
}  // namespace

template <KColorOp Op>
void KBitmap::StretchBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1, float sy1,
                         float sx2, float sy2, uint32_t alpha)
{
    if (!Drawable(source) || x1 > x2 || y1 > y2 || !(sx2 >= sx1) || !(sy2 >= sy1))
        return;
    ScaledAxis ax{x1, x2, sx1, 0.0f}, ay{y1, y2, sy1, 0.0f};
    if (!ax.Clip(sx2, clip.left, clip.right, source.width) || !ay.Clip(sy2, clip.top, clip.bottom, source.height))
        return;
    Walk<Op>(*this, source, ax, ay, alpha);
}

template <KColorOp Op>
void KBitmap::StretchBltH(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1, int32_t sy1,
                          float sx2, int32_t sy2, uint32_t alpha)
{
    if (!Drawable(source) || x1 > x2 || y1 > y2 || !(sx2 >= sx1) || sy1 > sy2)
        return;
    ScaledAxis ax{x1, x2, sx1, 0.0f};
    TiledAxis ay{y1, y2, y1, sy1, 0};
    if (!ax.Clip(sx2, clip.left, clip.right, source.width) || !ay.Clip(sy2, clip.top, clip.bottom, source.height))
        return;
    Walk<Op>(*this, source, ax, ay, alpha);
}

template <KColorOp Op>
void KBitmap::StretchBltV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx1, float sy1,
                          int32_t sx2, float sy2, uint32_t alpha)
{
    if (!Drawable(source) || x1 > x2 || y1 > y2 || sx1 > sx2 || !(sy2 >= sy1))
        return;
    TiledAxis ax{x1, x2, x1, sx1, 0};
    ScaledAxis ay{y1, y2, sy1, 0.0f};
    if (!ax.Clip(sx2, clip.left, clip.right, source.width) || !ay.Clip(sy2, clip.top, clip.bottom, source.height))
        return;
    Walk<Op>(*this, source, ax, ay, alpha);
}

#define K_INSTANTIATE_STRETCH(Op)                                                                                      \
    template void KBitmap::StretchBlt<Op>(int32_t, int32_t, int32_t, int32_t, const KBitmap&, float, float, float,     \
                                          float, uint32_t);                                                            \
    template void KBitmap::StretchBltH<Op>(int32_t, int32_t, int32_t, int32_t, const KBitmap&, float, int32_t, float,  \
                                           int32_t, uint32_t);                                                         \
    template void KBitmap::StretchBltV<Op>(int32_t, int32_t, int32_t, int32_t, const KBitmap&, int32_t, float,         \
                                           int32_t, float, uint32_t);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_STRETCH)
#undef K_INSTANTIATE_STRETCH
