/*
 * Draws from one 32-bit surface to another: plain copies, scaled copies, alpha blends and tiled
 * blends. The public calls turn their arguments into a Blit, and Transfer does the pixel work for
 * all of them; the tiled forms split the area and call AlphaBlend once per tile. A surface has to
 * be selected into both contexts first, and selecting one also loads its clip rectangle. Only the
 * destination's clip limits drawing. Clip and blend rectangles include their right and bottom
 * edges, while BitBlt and StretchBlt take a width and height.
 */
#include "platform/window/KWin32DC.h"

#include <algorithm>

#include "platform/window/KSysBitmap.h"

namespace
{
// Other depths are not converted: an 8-bit surface on either side makes Transfer return false.
bool Drawable(const KSysBitmap* b) { return b != nullptr && b->GetBitsPerPixel() == 32 && b->GetBits() != nullptr; }

uint32_t* Row(const KSysBitmap& b, int32_t y)
{
    // The stride counts bytes, so the step is made on a byte pointer, and in 64 bits so that the
    // product cannot overflow.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.GetBits()) + int64_t(y) * b.GetStride());
}

// x y / 255 rounded to nearest, for bytes.
inline uint32_t Mul255(uint32_t x, uint32_t y)
{
    // Avoids a division. For 255 x 255, t is 65153, t >> 8 is 254, and (65153 + 254) >> 8 gives
    // 255, so full strength leaves a byte unchanged.
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}
}  // namespace

// One transfer: the destination rectangle (origin, size) and the source rectangle it samples.
struct KWin32DC::Blit
{
    // Held in 64 bits so that origin plus size cannot overflow for 32-bit arguments.
    int64_t x, y, w, h;
    const KWin32DC* source;
    int64_t sx, sy, sw, sh;
    int mode;  // 0 copy, 1 blend
    // Scales the source in a blend; 255 is full strength. Copies do not read it.
    uint8_t constantAlpha;
    // When set, the top byte of each source pixel also decides how much of the destination
    // remains.
    bool perPixelAlpha;
};

KSysBitmap* KWin32DC::SelectBitmap(KSysBitmap* bitmap) noexcept
{
    // The caller gets the previous surface back and can select it again later; nothing is freed
    // here.
    KSysBitmap* previous = bitmap_;
    bitmap_ = bitmap;
    if (bitmap != nullptr)
    {
        // The clip is copied, so a later SetClipRect on the bitmap has no effect here until it is
        // selected again.
        clip_[0] = bitmap->ClipLeft();
        clip_[1] = bitmap->ClipTop();
        clip_[2] = bitmap->ClipRight();
        clip_[3] = bitmap->ClipBottom();
    }
    else
    {
        clip_[0] = clip_[1] = 0;
        // Right and bottom below left and top make the clip empty.
        clip_[2] = clip_[3] = -1;
    }
    return previous;
}

bool KWin32DC::SelectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    if (bitmap_ == nullptr)
        return false;
    // Clamped to the surface. A rectangle wholly outside it ends with right < left or bottom <
    // top, which draws nothing.
    clip_[0] = std::max<int32_t>(left, 0);
    clip_[1] = std::max<int32_t>(top, 0);
    clip_[2] = std::min<int32_t>(right, bitmap_->GetWidth() - 1);
    clip_[3] = std::min<int32_t>(bottom, bitmap_->GetHeight() - 1);
    return true;
}

void KWin32DC::GetClipRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const noexcept
{
    left = clip_[0];
    top = clip_[1];
    right = clip_[2];
    bottom = clip_[3];
}

bool KWin32DC::Transfer(const Blit& b) const noexcept
{
    if (!Drawable(bitmap_) || b.source == nullptr || !Drawable(b.source->bitmap_))
        return false;
    // An empty rectangle counts as success with nothing to draw. The test also keeps zero out of
    // the divisions by w and h below.
    if (b.w <= 0 || b.h <= 0 || b.sw <= 0 || b.sh <= 0)
        return true;
    const KSysBitmap& src = *b.source->bitmap_;
    // The destination cut to the clip (and so to the surface); source pixels outside their
    // surface are skipped.
    const int64_t x1 = std::max<int64_t>(b.x, std::max<int32_t>(clip_[0], 0));
    // The clip is limited to the surface again because SelectBitmap takes the bitmap's own clip
    // unclamped.
    const int64_t y1 = std::max<int64_t>(b.y, std::max<int32_t>(clip_[1], 0));
    const int64_t x2 = std::min<int64_t>(b.x + b.w - 1, std::min<int32_t>(clip_[2], bitmap_->GetWidth() - 1));
    const int64_t y2 = std::min<int64_t>(b.y + b.h - 1, std::min<int32_t>(clip_[3], bitmap_->GetHeight() - 1));
    const uint32_t c = b.constantAlpha;
    for (int64_t y = y1; y <= y2; ++y)
    {
        // Measured from b.y, not from the clipped y1, so clipping does not shift the picture.
        // Stretching 2 rows to 4 reads source rows 0, 0, 1, 1.
        const int64_t sy = b.sy + (y - b.y) * b.sh / b.h;
        if (sy < 0 || sy >= src.GetHeight())
            continue;
        const uint32_t* s = Row(src, int32_t(sy));
        uint32_t* d = Row(*bitmap_, int32_t(y));
        for (int64_t x = x1; x <= x2; ++x)
        {
            const int64_t sx = b.sx + (x - b.x) * b.sw / b.w;
            if (sx < 0 || sx >= src.GetWidth())
                continue;
            const uint32_t sp = s[sx];
            if (b.mode == 0)
            {
                // A copy moves all 32 bits, including the top byte.
                d[x] = sp;
                continue;
            }
            const uint32_t dp = d[x];
            // The share of the destination that stays. With constantAlpha 255, a source alpha of
            // 128 keeps 127.
            const uint32_t keep = 255 - (b.perPixelAlpha ? Mul255(sp >> 24, c) : c);
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                // The colour is scaled by constantAlpha but not by its own alpha, so per-pixel
                // sources must be premultiplied. Source 64 with alpha 128 over 200 gives 64 + 100
                // = 164 at constantAlpha 255.
                const uint32_t v = Mul255((sp >> shift) & 255, c) + Mul255((dp >> shift) & 255, keep);
                // A colour byte larger than its alpha can push the sum past 255; without the limit
                // it would spill into the next channel.
                out |= std::min<uint32_t>(v, 255) << shift;
            }
            d[x] = out;
        }
    }
    return true;
}

bool KWin32DC::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const KWin32DC& source, int32_t sx,
                      int32_t sy) noexcept
{
    // Equal source and destination sizes make the sampling step exactly one pixel.
    return Transfer({x, y, width, height, &source, sx, sy, width, height, 0, 255, false});
}

bool KWin32DC::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const KWin32DC& source, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh) noexcept
{
    return Transfer({x, y, width, height, &source, sx, sy, sw, sh, 0, 255, false});
}

bool KWin32DC::AlphaBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source, int32_t sl,
                          int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha, bool perPixelAlpha) noexcept
{
    // Reversed edges mean an empty area, answered as success before either surface is checked.
    if (right < left || bottom < top)
        return true;
    // Inclusive edges become sizes by adding 1, in 64 bits so that extreme coordinates do not
    // overflow.
    return Transfer({left, top, int64_t(right) - left + 1, int64_t(bottom) - top + 1, &source, sl, st,
                     int64_t(sr) - sl + 1, int64_t(sb) - st + 1, 1, constantAlpha, perPixelAlpha});
}

bool KWin32DC::AlphaBlendTileV(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source,
                               int32_t sl, int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha,
                               bool perPixelAlpha) noexcept
{
    const int64_t tileHeight = int64_t(sb) - st + 1;
    if (tileHeight <= 0)
        return true;
    bool ok = true;
    // y is 64-bit so that the step past the last tile cannot overflow when bottom is near the
    // 32-bit limit. The first failed blend ends the loop.
    for (int64_t y = top; y <= bottom && ok; y += tileHeight)
    {
        const int64_t tileBottom = std::min<int64_t>(y + tileHeight - 1, bottom);
        // The last tile is cut on the source side too, so it is not squeezed: 10 rows over 0..24
        // end with source rows 0..4 at 20..24. Across, the source is stretched to left..right.
        ok = AlphaBlend(left, int32_t(y), right, int32_t(tileBottom), source, sl, st, sr, int32_t(st + tileBottom - y),
                        constantAlpha, perPixelAlpha);
    }
    return ok;
}

bool KWin32DC::AlphaBlendTileH(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source,
                               int32_t sl, int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha,
                               bool perPixelAlpha) noexcept
{
    const int64_t tileWidth = int64_t(sr) - sl + 1;
    if (tileWidth <= 0)
        return true;
    bool ok = true;
    // The same scheme turned sideways: columns repeat at their own size, and the height is
    // stretched to top..bottom.
    for (int64_t x = left; x <= right && ok; x += tileWidth)
    {
        const int64_t tileRight = std::min<int64_t>(x + tileWidth - 1, right);
        ok = AlphaBlend(int32_t(x), top, int32_t(tileRight), bottom, source, sl, st, int32_t(sl + tileRight - x), sb,
                        constantAlpha, perPixelAlpha);
    }
    return ok;
}

bool KWin32DC::AlphaBlendTile(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source,
                              int32_t sl, int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha,
                              bool perPixelAlpha) noexcept
{
    const int64_t tileWidth = int64_t(sr) - sl + 1;
    const int64_t tileHeight = int64_t(sb) - st + 1;
    if (tileWidth <= 0 || tileHeight <= 0)
        return true;
    // Only the tiles the clip shows: a huge destination with a tiny tile costs what it shows.
    const int64_t firstRow = top + std::max<int64_t>(0, (int64_t(clip_[1]) - top) / tileHeight) * tileHeight;
    const int64_t lastY = std::min<int64_t>(bottom, clip_[3]);
    // Skips whole tiles only, which keeps the pattern aligned with `left`. With left 0, width 10
    // and a clip starting at 25, it begins at 20. The max with 0 prevents a start before `left`.
    const int64_t firstColumn = left + std::max<int64_t>(0, (int64_t(clip_[0]) - left) / tileWidth) * tileWidth;
    const int64_t lastX = std::min<int64_t>(right, clip_[2]);
    bool ok = true;
    for (int64_t y = firstRow; y <= lastY && ok; y += tileHeight)
    {
        // Cut at the destination's edge, not at the clip; Transfer clips the pixels of a partly
        // visible tile.
        const int64_t tileBottom = std::min<int64_t>(y + tileHeight - 1, bottom);
        for (int64_t x = firstColumn; x <= lastX && ok; x += tileWidth)
        {
            const int64_t tileRight = std::min<int64_t>(x + tileWidth - 1, right);
            // Source and destination are shortened by the same amount, so edge tiles keep their
            // scale in both directions.
            ok = AlphaBlend(int32_t(x), int32_t(y), int32_t(tileRight), int32_t(tileBottom), source, sl, st,
                            int32_t(sl + tileRight - x), int32_t(st + tileBottom - y), constantAlpha, perPixelAlpha);
        }
    }
    return ok;
}
