// Spans, rectangle outlines, filled rectangles and pattern fills: one walk per family, the
// colour operation a template parameter. Clipping happens once per call, in 64 bits where a
// caller's coordinates could overflow, so the inner loops need no bounds tests.
#include <algorithm>

#include "graphics/raster/KPixelOp.h"
#include "platform/signal/KSignalPixels.h"

namespace
{
// x mod m in 0..m - 1 for any x (m > 0): the pattern phase of any origin.
int64_t PositiveModulo(int64_t x, int64_t m)
{
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}
}  // namespace

bool KBitmap::ClipHSpan(int32_t& x1, int32_t y, int32_t& x2) const
{
    if (y < clip.top || y > clip.bottom)
        return false;
    if (x1 > x2)
        std::swap(x1, x2);
    x1 = std::max(x1, clip.left);
    x2 = std::min(x2, clip.right);
    return x1 <= x2;
}

bool KBitmap::ClipVSpan(int32_t x, int32_t& y1, int32_t& y2) const
{
    if (x < clip.left || x > clip.right)
        return false;
    if (y1 > y2)
        std::swap(y1, y2);
    y1 = std::max(y1, clip.top);
    y2 = std::min(y2, clip.bottom);
    return y1 <= y2;
}

bool KBitmap::ClipFillRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const
{
    x1 = std::max(x1, clip.left);
    y1 = std::max(y1, clip.top);
    x2 = std::min(x2, clip.right);
    y2 = std::min(y2, clip.bottom);
    return x1 <= x2 && y1 <= y2;
}

template <KColorOp Op>
void KBitmap::HSpan(int32_t x1, int32_t y, int32_t x2, uint32_t color)
{
    if (!ClipHSpan(x1, y, x2))
        return;
    const KPixelOp op{color};
    uint32_t* row = &At(0, y);
    for (int32_t x = x1; x <= x2; ++x)
        row[x] = op.ColorWord<Op>(row[x], 255);
}

template <KColorOp Op>
void KBitmap::VSpan(int32_t x, int32_t y1, int32_t y2, uint32_t color)
{
    if (!ClipVSpan(x, y1, y2))
        return;
    const KPixelOp op{color};
    for (int32_t y = y1; y <= y2; ++y)
        At(x, y) = op.ColorWord<Op>(At(x, y), 255);
}

template <KColorOp Op>
void KBitmap::Rectangle(const KRect& rect, uint32_t color)
{
    HSpan<Op>(rect.left, rect.top, rect.right, color);
    if (rect.bottom != rect.top)
        HSpan<Op>(rect.left, rect.bottom, rect.right, color);
    // The sides only between the two edges, so no pixel is drawn twice (nor outside the rectangle).
    if (int64_t(rect.bottom) - rect.top >= 2)
    {
        VSpan<Op>(rect.left, rect.top + 1, rect.bottom - 1, color);
        if (rect.right != rect.left)
            VSpan<Op>(rect.right, rect.top + 1, rect.bottom - 1, color);
    }
}

template <KColorOp Op>
void KBitmap::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    if (!ClipFillRect(x1, y1, x2, y2))
        return;
    const KPixelOp op{color};
    for (int32_t y = y1; y <= y2; ++y)
    {
        uint32_t* row = &At(0, y);
        for (int32_t x = x1; x <= x2; ++x)
            row[x] = op.ColorWord<Op>(row[x], 255);
    }
}

void KBitmap::FillRectangleSolid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    if (!ClipFillRect(x1, y1, x2, y2))
        return;
    KSignal::FillPixels32(color, &At(x1, y1), width * 4, x2 - x1 + 1, y2 - y1 + 1);
}

template <KColorOp Op>
void KBitmap::PatBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx1, int32_t sy1,
                     int32_t sx2, int32_t sy2, uint32_t alpha, int32_t ox, int32_t oy)
{
    if (!ClipFillRect(x1, y1, x2, y2))
        return;
    // A tile that is empty or reaches outside the source (style files name the corners) draws
    // nothing rather than reading outside the source.
    if (source.indexed || source.pixels == nullptr || sx1 < 0 || sy1 < 0 || sx2 < sx1 || sy2 < sy1 ||
        sx2 >= source.width || sy2 >= source.height)
        return;
    const int32_t tw = sx2 - sx1 + 1, th = sy2 - sy1 + 1;
    int32_t sy = sy1 + int32_t(PositiveModulo(int64_t(y1) - oy, th));
    const int32_t sx0 = sx1 + int32_t(PositiveModulo(int64_t(x1) - ox, tw));
    const KPixelOp op{alpha};
    for (int32_t y = y1; y <= y2; ++y)
    {
        if (sy > sy2)
            sy = sy1;
        uint32_t* row = &At(0, y);
        const uint32_t* srcRow = &source.At(0, sy);
        int32_t sx = sx0;
        for (int32_t x = x1; x <= x2; ++x)
        {
            row[x] = op.PixelWord<Op>(row[x], srcRow[sx]);
            if (++sx > sx2)
                sx = sx1;
        }
        ++sy;
    }
}

#define K_INSTANTIATE_SPANS(Op)                                                                                        \
    template void KBitmap::HSpan<Op>(int32_t, int32_t, int32_t, uint32_t);                                             \
    template void KBitmap::VSpan<Op>(int32_t, int32_t, int32_t, uint32_t);                                             \
    template void KBitmap::Rectangle<Op>(const KRect&, uint32_t);                                                      \
    template void KBitmap::FillRectangle<Op>(int32_t, int32_t, int32_t, int32_t, uint32_t);                            \
    template void KBitmap::PatBlt<Op>(int32_t, int32_t, int32_t, int32_t, const KBitmap&, int32_t, int32_t, int32_t,   \
                                      int32_t, uint32_t, int32_t, int32_t);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_SPANS)
#undef K_INSTANTIATE_SPANS
