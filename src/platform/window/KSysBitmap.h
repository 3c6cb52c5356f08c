#pragma once
// The system bitmap: a surface over pixel memory that the window layer can show, standing in for
// a device-independent section. 32-bit surfaces have rows of exactly width pixels, so a KBitmap
// shares their memory as its own pixels; 8-bit surfaces pad every row to a multiple of 4 bytes
// and carry a 256-entry palette. The window layer builds its device contexts on this.
#include <cstdint>

class KSysBitmap
{
public:
    // A zeroed surface that owns its memory; null when the size is not positive, too large or the
    // memory cannot be had.
    static KSysBitmap* Create32(int32_t width, int32_t height);
    // The same, with a copy of width x height pixels (rows of width pixels) when pixels is set.
    static KSysBitmap* Create32Copy(int32_t width, int32_t height, const uint32_t* pixels);
    // An 8-bit surface with padded rows and the 256 palette words (null palette: all zero).
    static KSysBitmap* Create8(int32_t width, int32_t height, const uint32_t* palette);
    // A descriptor over memory of the caller's (not owned): rows of stride bytes.
    KSysBitmap(void* bits, int32_t width, int32_t height, int32_t stride, int32_t bitsPerPixel) noexcept;
    ~KSysBitmap();
    KSysBitmap(const KSysBitmap&) = delete;
    KSysBitmap& operator=(const KSysBitmap&) = delete;

    void* GetBits() const { return bits_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetStride() const { return stride_; }
    int32_t GetBitsPerPixel() const { return bitsPerPixel_; }
    const uint32_t* GetPalette() const { return palette_; }
    bool OwnsBits() const { return owns_; }

    // The surface's own clip rectangle, inclusive, taken as given (not clamped).
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;
    void ResetClipRect() noexcept { SetClipRect(0, 0, width_ - 1, height_ - 1); }
    int32_t ClipLeft() const { return clip_[0]; }
    int32_t ClipTop() const { return clip_[1]; }
    int32_t ClipRight() const { return clip_[2]; }
    int32_t ClipBottom() const { return clip_[3]; }

    // Row steps of the two depths for a width, or -1 when it does not fit 32 bits.
    static int64_t Stride32(int32_t width) { return int64_t(width) * 4; }
    static int64_t Stride8(int32_t width) { return (int64_t(width) + 3) / 4 * 4; }

private:
    KSysBitmap() = default;
    static KSysBitmap* Allocate(int32_t width, int32_t height, int64_t stride, int32_t bitsPerPixel);

    void* bits_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    int32_t bitsPerPixel_ = 32;
    bool owns_ = false;
    uint32_t palette_[256] = {};
    int32_t clip_[4] = {0, 0, -1, -1};
};
