// Blits, alpha-mask drawing and the bilinear stretched copy (the Copy member of the stretched
// blits). Clipping runs once per call through ClipBlitRect (in 64 bits), so the loops read only
// inside the source and write only inside the clip rectangle.
#include <algorithm>

#include "graphics/KAlphaMask.h"
#include "graphics/raster/KPixelOp.h"
#include "platform/signal/KSignalPixels.h"

namespace
{
// The blit walk of every source-pixel operation: row by row, a running source row.
template <KColorOp Op>
void CombineBlit(KBitmap& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx,
                 int32_t sy, uint32_t alpha)
{
    // The loop below reads 32-bit colour words, so an indexed source draws nothing.
    if (source.IsIndexed() || source.GetPixels() == nullptr)
        return;
    KRect r{x1, y1, x2, y2};
    KPoint o{sx, sy};
    // ClipBlitRect cuts r and keeps o as the source pixel of r's top left corner; true means that
    // nothing is left to draw.
    if (dst.ClipBlitRect(r, source, o))
        return;
    const KPixelOp op{alpha};
    for (int32_t y = r.top; y <= r.bottom; ++y)
    {
        uint32_t* row = &dst.At(0, y);
        // row is indexed by the bitmap's x, srcRow by the distance from r.left: with r.left 5 and
        // o.x 2, x = 7 reads source column 4.
        const uint32_t* srcRow = &source.At(o.x, o.y + y - r.top);
        for (int32_t x = r.left; x <= r.right; ++x)
            row[x] = op.PixelWord<Op>(row[x], srcRow[x - r.left]);
    }
}

}  // namespace

// Copy goes to the plain pixel move and ignores alpha; a weighted copy has to be asked for through
// BitBltCopyAlpha. The other operations run pixel by pixel in CombineBlit.
template <KColorOp Op>
void KBitmap::BitBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx, int32_t sy,
                     uint32_t alpha)
{
    if constexpr (Op == KColorOp::Copy)
    {
        (void)alpha;
        BitBltCopy(x1, y1, x2, y2, source, sx, sy);
    }
    else
    {
        CombineBlit<Op>(*this, x1, y1, x2, y2, source, sx, sy, alpha);
    }
}

void KBitmap::BitBltCopy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx, int32_t sy)
{
    if (source.indexed || source.pixels == nullptr)
        return;
    KRect r{x1, y1, x2, y2};
    KPoint o{sx, sy};
    if (ClipBlitRect(r, source, o))
        return;
    // The strides are in bytes, four per pixel, and the + 1 turns inclusive edges into counts.
    KSignal::MovePixels32(&source.At(o.x, o.y), source.width * 4, &At(r.left, r.top), width * 4, r.right - r.left + 1,
                          r.bottom - r.top + 1);
}

void KBitmap::BitBltCopyAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx,
                              int32_t sy, uint32_t alpha)
{
    // The pixel form of Copy: the source's colour with the weight as alpha.
    CombineBlit<KColorOp::Copy>(*this, x1, y1, x2, y2, source, sx, sy, alpha);
}

// The colour is fixed in op for the whole call, and the mask value is the weight handed over with
// each pixel. A mask with runs visits only those; otherwise the whole clipped rectangle is walked.
template <KColorOp Op>
void KBitmap::DrawAlphaMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KAlphaMask& mask, int32_t mx,
                            int32_t my, uint32_t color, bool invert)
{
    KRect r{x1, y1, x2, y2};
    KPoint o{mx, my};
    if (ClipBlitRect(r, mask, o))
        return;
    const KPixelOp op{color};
    // The run path leaves pixels outside the runs untouched. Inverted, a mask value of 0 counts as
    // 255 and has to be drawn, so inversion takes the full walk.
    if (mask.HasRuns() && !invert)
    {
        // Glyphs: only the runs, each cut to the clipped rectangle's part of the mask.
        const std::vector<KAlphaMaskRun>& runs = mask.GetRuns();
        const int32_t v0 = o.y, v1 = o.y + (r.bottom - r.top);
        const int32_t u0 = o.x, u1 = o.x + (r.right - r.left);
        // Both this search and the stop at v1 rely on the runs being sorted by y.
        auto it = std::lower_bound(runs.begin(), runs.end(), v0,
                                   [](const KAlphaMaskRun& run, int32_t v) { return run.y < v; });
        for (; it != runs.end() && it->y <= v1; ++it)
        {
            const int32_t first = std::max(it->first, u0), last = std::min(it->last, u1);
            // This row starts at r.left, so mask column u lands at u - u0: with r.left 20 and u0
            // 3, column 5 is pixel 22. A run outside the columns has first past last and draws
            // nothing.
            uint32_t* row = &At(r.left, r.top + it->y - v0);
            for (int32_t u = first; u <= last; ++u)
                row[u - u0] = op.ColorWord<Op>(row[u - u0], mask.GetValue(u, it->y));
        }
        return;
    }
    for (int32_t y = r.top; y <= r.bottom; ++y)
    {
        uint32_t* row = &At(0, y);
        const int32_t v = o.y + y - r.top;
        for (int32_t x = r.left; x <= r.right; ++x)
        {
            // For AddAndOverflow the mask is not read in this walk: k stays 0 and every pixel of
            // the clipped rectangle is combined.
            uint32_t k = 0;
            if constexpr (Op != KColorOp::AddAndOverflow)
            {
                k = mask.GetValue(o.x + x - r.left, v);
                if (invert)
                    k = 255u - k;
            }
            row[x] = op.ColorWord<Op>(row[x], k);
        }
    }
}

void KBitmap::StretchBltCopy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1,
                             float sy1, float sx2, float sy2, uint32_t alpha)
{
    StretchBlt<KColorOp::Copy>(x1, y1, x2, y2, source, sx1, sy1, sx2, sy2, alpha);
}

// The template bodies stand in this .cpp, so other translation units can link only to the
// operations instantiated here; using one that K_FOR_EACH_DRAWING_COLOR_OP does not list fails at
// link time.
#define K_INSTANTIATE_BLITS(Op)                                                                                        \
    template void KBitmap::BitBlt<Op>(int32_t, int32_t, int32_t, int32_t, const KBitmap&, int32_t, int32_t, uint32_t); \
    template void KBitmap::DrawAlphaMask<Op>(int32_t, int32_t, int32_t, int32_t, const KAlphaMask&, int32_t, int32_t,  \
                                             uint32_t, bool);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_BLITS)
#undef K_INSTANTIATE_BLITS
