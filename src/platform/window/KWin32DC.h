#pragma once
// A memory device context over system bitmaps: the blits the window layer and the bitmap code
// may ask of the system (plain and stretched copies, alpha blending with a constant and a
// per-pixel alpha, and its three tiled forms), clipped to the context's clip rectangle. It
// draws 32-bit surfaces only; anything else draws nothing and answers false. Rectangles of the
// blends are inclusive, those of BitBlt and StretchBlt origin and size, as the system has them.
#include <cstdint>

class KSysBitmap;

class KWin32DC
{
public:
    KWin32DC() = default;
    KWin32DC(const KWin32DC&) = delete;
    KWin32DC& operator=(const KWin32DC&) = delete;

    // Selects the surface the context draws into (and reads from as a source); the clip becomes
    // the surface's own clip rectangle. Returns the surface selected before.
    KSysBitmap* SelectBitmap(KSysBitmap* bitmap) noexcept;
    KSysBitmap* GetBitmap() const { return bitmap_; }
    // Narrows drawing to a rectangle (inclusive) cut to the surface; false without a surface.
    bool SelectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;
    void GetClipRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const noexcept;

    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const KWin32DC& source, int32_t sx,
                int32_t sy) noexcept;
    // Nearest source pixel per destination pixel (the system's colour-on-colour stretch).
    bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const KWin32DC& source, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh) noexcept;
    // Source over destination: with per-pixel alpha the source is premultiplied and each channel
    // becomes s C / 255 + d (255 - sA C / 255) / 255, else s C / 255 + d (255 - C) / 255. A source
    // of another size is stretched. right < left or bottom < top draws nothing and is no error.
    bool AlphaBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source, int32_t sl,
                    int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha, bool perPixelAlpha) noexcept;
    // The source rectangle as one tile: stretched across and repeated down (TileV), stretched
    // down and repeated across (TileH), or repeated both ways (Tile); the last tiles are cut.
    bool AlphaBlendTileV(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source, int32_t sl,
                         int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha, bool perPixelAlpha) noexcept;
    bool AlphaBlendTileH(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source, int32_t sl,
                         int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha, bool perPixelAlpha) noexcept;
    bool AlphaBlendTile(int32_t left, int32_t top, int32_t right, int32_t bottom, const KWin32DC& source, int32_t sl,
                        int32_t st, int32_t sr, int32_t sb, uint8_t constantAlpha, bool perPixelAlpha) noexcept;

private:
    struct Blit;
    bool Transfer(const Blit& blit) const noexcept;

    KSysBitmap* bitmap_ = nullptr;
    int32_t clip_[4] = {0, 0, -1, -1};
};
