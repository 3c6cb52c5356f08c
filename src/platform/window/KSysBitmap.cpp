/*
 * Creates and describes pixel surfaces that either own zeroed memory or refer to the caller's. The
 * Create functions choose a row step for their depth and go through Allocate, which sets owns_;
 * the public constructor leaves it false, and the destructor frees only owned memory.
 */
#include "platform/window/KSysBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Surfaces are limited like bitmaps: fewer than 2^30 pixels, so every byte offset fits 32 bits.
constexpr int64_t kMaxPixels = int64_t(1) << 30;
}  // namespace

KSysBitmap::KSysBitmap(void* bits, int32_t width, int32_t height, int32_t stride, int32_t bitsPerPixel) noexcept
    : bits_(bits), width_(width), height_(height), stride_(stride), bitsPerPixel_(bitsPerPixel)
{
    ResetClipRect();
}

KSysBitmap::~KSysBitmap()
{
    if (owns_)
        std::free(bits_);
}

KSysBitmap* KSysBitmap::Allocate(int32_t width, int32_t height, int64_t stride, int32_t bitsPerPixel)
{
    // The product is formed in 64 bits so that it cannot wrap and slip under the limit: 40000 x
    // 40000 is refused.
    if (width <= 0 || height <= 0 || int64_t(width) * height >= kMaxPixels)
        return nullptr;
    void* bits = std::calloc(static_cast<size_t>(height), static_cast<size_t>(stride));
    if (bits == nullptr)
        return nullptr;
    // With nothrow a failure comes back as null, so the pixel memory can be freed before
    // returning.
    auto* s = new (std::nothrow) KSysBitmap();
    if (s == nullptr)
    {
        std::free(bits);
        return nullptr;
    }
    s->bits_ = bits;
    s->width_ = width;
    s->height_ = height;
    s->stride_ = static_cast<int32_t>(stride);
    s->bitsPerPixel_ = bitsPerPixel;
    s->owns_ = true;
    // Must follow the width and height, from which the clip is computed: 64 x 32 gives 0, 0, 63,
    // 31.
    s->ResetClipRect();
    return s;
}

KSysBitmap* KSysBitmap::Create32(int32_t width, int32_t height) { return Allocate(width, height, Stride32(width), 32); }

KSysBitmap* KSysBitmap::Create32Copy(int32_t width, int32_t height, const uint32_t* pixels)
{
    KSysBitmap* s = Create32(width, height);
    // One copy covers the surface because 32-bit rows have no padding.
    if (s != nullptr && pixels != nullptr)
        std::memcpy(s->bits_, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return s;
}

KSysBitmap* KSysBitmap::Create8(int32_t width, int32_t height, const uint32_t* palette)
{
    // A width of 5 gives rows of (5 + 3) / 4 * 4 = 8 bytes.
    KSysBitmap* s = Allocate(width, height, Stride8(width), 8);
    if (s != nullptr && palette != nullptr)
        std::memcpy(s->palette_, palette, sizeof(s->palette_));
    return s;
}

void KSysBitmap::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    clip_[0] = left;
    clip_[1] = top;
    clip_[2] = right;
    clip_[3] = bottom;
}
