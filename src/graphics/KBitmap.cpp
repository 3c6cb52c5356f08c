/*
 * Manages the storage of a raster image, which takes one of several forms: heap pixels, pixels
 * inside a system bitmap, or a palette block with index rows behind it or in a system bitmap.
 * ReleaseStorage tells from the indexed flag and the systemBitmap pointer what has to be freed, so
 * the methods that replace storage must keep these two in step with the pixel pointer. They
 * release the old storage, attach the new one, then set the size and last the clip rectangle,
 * which is computed from the size. The whole-bitmap operations, blit clipping and bilinear
 * sampling work on top of that.
 */
#include "graphics/KBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/KException.h"
#include "platform/window/KSysBitmap.h"
#include "platform/window/KSysIcon.h"

KBaseBitmap::~KBaseBitmap() = default;

KBitmap::KBitmap(int32_t newWidth, int32_t newHeight, bool withSystemBitmap)
{
    Create(newWidth, newHeight, withSystemBitmap);
}

// The base class cannot be copied, so it starts fresh; attachments and pen positions are not taken
// from the other bitmap.
KBitmap::KBitmap(const KBitmap& other) : KBaseBitmap() { CopyFrom(other); }

KBitmap& KBitmap::operator=(const KBitmap& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

KBitmap::~KBitmap() { ReleaseStorage(); }

// Changes the two fields only; the storage attached must already fit the size.
void KBitmap::SetSize(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
}

// ---------------------------------------------------------------- creation

void KBitmap::Create(int32_t newWidth, int32_t newHeight, bool withSystemBitmap)
{
    if (newWidth == width && newHeight == height && !indexed)
        return;
    ReleaseStorage();
    if (newWidth <= 0 || newHeight <= 0)
        return;
    // Counted in 64 bits, as 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    const int64_t count = int64_t(newWidth) * newHeight;
    if (withSystemBitmap)
    {
        KSysBitmap* system = count < MaxPixels ? KSysBitmap::Create32(newWidth, newHeight) : nullptr;
        if (system == nullptr)
            KRaise("Could not create system bitmap with direct access.");
        systemBitmap = system;
        // The surface owns this memory. A set systemBitmap is what keeps ReleaseStorage from
        // passing the pointer to free.
        pixels = static_cast<uint32_t*>(system->GetBits());
    }
    else
    {
        void* block = count < MaxPixels ? std::malloc(static_cast<size_t>(count) * 4) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        pixels = static_cast<uint32_t*>(block);
    }
    // Set only once the storage exists, so a failure above leaves the bitmap empty. The clip
    // rectangle follows because it is derived from the size.
    SetSize(newWidth, newHeight);
    ResetClipRect();
}

void KBitmap::CreateIndexed(int32_t newWidth, int32_t newHeight, const uint32_t* palette)
{
    if (newWidth == width && newHeight == height && indexed)
        return;
    ReleaseStorage();
    if (newWidth <= 0 || newHeight <= 0)
        return;
    KSysBitmap* system =
        int64_t(newWidth) * newHeight < MaxPixels ? KSysBitmap::Create8(newWidth, newHeight, palette) : nullptr;
    if (system == nullptr)
        KRaise("Could not create system bitmap with direct access.");
    // The palette gets a heap block of its own, while the index bytes live in the surface.
    auto* block = static_cast<uint32_t*>(std::malloc(PaletteBytes));
    if (block == nullptr)
    {
        // No member refers to the surface yet, so ReleaseStorage could not free it later.
        delete system;
        throw std::bad_alloc();
    }
    if (palette != nullptr)
        std::memcpy(block, palette, PaletteBytes);
    else
        std::memset(block, 0, PaletteBytes);
    indexed = true;
    pixels = block;
    systemBitmap = system;
    indices = static_cast<uint8_t*>(system->GetBits());
    indexStride = system->GetStride();
    SetSize(newWidth, newHeight);
    ResetClipRect();
}

void KBitmap::StretchFrom(const KBitmap& source, int32_t newWidth, int32_t newHeight)
{
    if (&source == this)
    {
        Resize(newWidth, newHeight);  // through a temporary: Create would free the source first
        return;
    }
    // Unscaled only where the copy has the size asked for: at the source's own size. (Keyed to this
    // bitmap's size, a bitmap already at the size would take the source's size instead.)
    if (newWidth == source.width && newHeight == source.height)
    {
        CopyFrom(source);
        return;
    }
    Create(newWidth, newHeight, true);
    // An indexed source has 256 palette words where the sampler expects width x height pixels, so
    // it must not get there.
    if (IsEmpty() || source.IsEmpty() || source.IsIndexed())
        return;
    StretchBltCopy(0, 0, width - 1, height - 1, source, 0.0f, 0.0f, float(source.width - 1), float(source.height - 1),
                   0xFF000000u);
}

void KBitmap::Resize(int32_t newWidth, int32_t newHeight)
{
    if (newWidth == width && newHeight == height)
        return;
    // The scaled image is built aside and taken over at the end, so an exception while scaling
    // leaves this bitmap as it was.
    KBitmap scaled;
    scaled.StretchFrom(*this, newWidth, newHeight);
    TakeOver(scaled);
}

// ---------------------------------------------------------------- whole-bitmap operations

uint32_t* KBitmap::WholeWords(int64_t& count)
{
    // For an empty bitmap the count is 0, so the callers' loops do nothing. For an indexed one,
    // changing a palette word recolours every pixel that refers to it.
    count = indexed ? (pixels != nullptr ? 256 : 0) : int64_t(width) * height;
    return pixels;
}

void KBitmap::Fill(uint32_t color)
{
    int64_t n;
    uint32_t* p = WholeWords(n);
    std::fill(p, p + n, color);
}

void KBitmap::SetAlpha(uint8_t alpha)
{
    int64_t n;
    uint32_t* p = WholeWords(n);
    const uint32_t a = uint32_t(alpha) << 24;
    for (int64_t i = 0; i < n; ++i)
        p[i] = (p[i] & 0x00FFFFFFu) | a;
}

void KBitmap::InvertColors()
{
    int64_t n;
    uint32_t* p = WholeWords(n);
    // For a byte, XOR with 255 equals 255 minus it: 0x80102030 becomes 0x80EFDFCF, the alpha byte
    // untouched.
    for (int64_t i = 0; i < n; ++i)
        p[i] ^= 0x00FFFFFFu;
}

void KBitmap::FlipVertical()
{
    if (IsEmpty())
        return;
    // Half the height, or each pair would be swapped back again. With 5 rows, 0 and 4 then 1 and 3
    // change places and row 2 stays.
    for (int32_t i = 0; i < height / 2; ++i)
    {
        const int32_t j = height - 1 - i;
        if (indexed)
            std::swap_ranges(indices + int64_t(i) * indexStride, indices + int64_t(i) * indexStride + width,
                             indices + int64_t(j) * indexStride);
        else
            std::swap_ranges(&At(0, i), &At(0, i) + width, &At(0, j));
    }
}

void KBitmap::Soften(float amount)
{
    // The border pixels lack a neighbour on some side and are left alone, so a side of 2 or less
    // has no inner pixel.
    if (height <= 2 || width <= 2 || indexed)
        return;
    const float scaled = amount * 255.0f;
    // The low byte of the truncated weight; amounts outside 0..1 are the caller's slip.
    const uint32_t k = std::isfinite(scaled) && std::fabs(scaled) < 2.0e9f ? uint32_t(int32_t(scaled)) & 255u : 0u;
    for (int32_t y = 1; y < height - 1; ++y)
    {
        for (int32_t x = 1; x < width - 1; ++x)
        {
            // Each byte is divided by 4 before adding, and the mask drops the bits shifted in from
            // the byte above. Four times 63 is 252, so no sum carries into the next channel. The
            // upper and left neighbours are already softened, the lower and right ones are not
            // yet.
            const uint32_t mean = ((At(x, y - 1) >> 2) & 0x3F3F3F3Fu) + ((At(x, y + 1) >> 2) & 0x3F3F3F3Fu) +
                                  ((At(x - 1, y) >> 2) & 0x3F3F3F3Fu) + ((At(x + 1, y) >> 2) & 0x3F3F3F3Fu);
            const uint32_t old = At(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                // All four bytes are blended, alpha included. With amount 0.5, k is 127, and a
                // byte of 200 with a mean of 100 gives (200 * 128 + 100 * 127) >> 8 = 149.
                const uint32_t o = (old >> shift) & 255u, m = (mean >> shift) & 255u;
                out |= (((o * (255u - k) + m * k) >> 8) & 255u) << shift;
            }
            At(x, y) = out;
        }
    }
}

// ---------------------------------------------------------------- storage and clipping

void KBitmap::SetClipRect(const KRect& rect)
{
    // A rectangle wholly outside gives an inverted clip: on a bitmap 100 wide, left 120 and right
    // 150 become 120 and 99. ClipBlitRect then finds nothing to draw.
    clip = {std::max(0, rect.left), std::max(0, rect.top), std::min(width - 1, rect.right),
            std::min(height - 1, rect.bottom)};
    if (systemBitmap != nullptr)
        systemBitmap->SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
}

void KBitmap::ResetClipRect()
{
    clip = {0, 0, width - 1, height - 1};
    if (systemBitmap != nullptr)
        systemBitmap->ResetClipRect();
}

void KBitmap::ResetToEmpty()
{
    // The attachments and pen positions are not storage and keep their values.
    width = height = 0;
    pixels = nullptr;
    indices = nullptr;
    indexStride = 0;
    indexed = false;
    systemBitmap = nullptr;
    alphaSystemBitmap = nullptr;
    clip = {0, 0, -1, -1};
}

void KBitmap::ReleaseStorage()
{
    // Deleting a null pointer does nothing, so this also works on an empty bitmap and may be
    // called repeatedly.
    delete alphaSystemBitmap;
    alphaSystemBitmap = nullptr;
    // A 32-bit bitmap with a system bitmap has its pixels in the surface; the palette block of an
    // indexed bitmap is always its own.
    if (indexed || systemBitmap == nullptr)
        std::free(pixels);
    // Deleted before the reset, since ResetToEmpty only drops the pointers; the decision above
    // also needs the flag and pointer as they were.
    delete systemBitmap;
    ResetToEmpty();
}

void KBitmap::CopyFrom(const KBitmap& other)
{
    if (&other == this)
        return;
    // The old storage goes before the new block is requested, so a failed allocation leaves this
    // bitmap empty rather than unchanged.
    ReleaseStorage();
    if (other.IsEmpty() || other.pixels == nullptr)
        return;
    const int64_t count = int64_t(other.width) * other.height;
    if (!other.indexed)
    {
        auto* block = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 4));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block, other.pixels, static_cast<size_t>(count) * 4);
        pixels = block;
    }
    else
    {
        // One block holds the palette and the rows behind it, so freeing pixels frees both. A 3 x
        // 2 image takes 1024 + 6 bytes, and indices points into the block.
        auto* block = static_cast<uint8_t*>(std::malloc(PaletteBytes + static_cast<size_t>(count)));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block, other.pixels, PaletteBytes);
        uint8_t* rows = block + PaletteBytes;
        // Row by row: the source's rows may be padded (a system bitmap), the copy's are not.
        for (int32_t y = 0; y < other.height; ++y)
            std::memcpy(rows + int64_t(y) * other.width, other.indices + int64_t(y) * other.indexStride,
                        static_cast<size_t>(other.width));
        pixels = reinterpret_cast<uint32_t*>(block);
        indices = rows;
        indexStride = other.width;
        indexed = true;
    }
    SetSize(other.width, other.height);
    ResetClipRect();
}

void KBitmap::TakeOver(KBitmap& other)
{
    if (&other == this)
        return;
    // Must come before the fields are overwritten, as it frees what they point to.
    ReleaseStorage();
    width = other.width;
    height = other.height;
    indexed = other.indexed;
    pixels = other.pixels;
    indices = other.indices;
    indexStride = other.indexStride;
    systemBitmap = other.systemBitmap;
    alphaSystemBitmap = other.alphaSystemBitmap;
    // Without this both bitmaps would free the same storage.
    other.ResetToEmpty();
    // The other's clip rectangle is not taken along; it becomes the whole bitmap here and on the
    // surface.
    ResetClipRect();
}

KSysBitmap* KBitmap::CreateSystemBitmap()
{
    if (IsEmpty() || pixels == nullptr)
        return nullptr;
    if (!indexed)
    {
        // The new surface is filled from the current pixels before these are freed, and a failure
        // returns with everything still in place.
        KSysBitmap* system = KSysBitmap::Create32Copy(width, height, pixels);
        if (system == nullptr)
            return nullptr;
        // Heap pixels are freed here; pixels inside an older surface go with that surface in the
        // delete below.
        if (systemBitmap == nullptr)
            std::free(pixels);
        delete systemBitmap;
        systemBitmap = system;
        // The pixels have moved, so pointers obtained from GetPixels before this call are no
        // longer valid.
        pixels = static_cast<uint32_t*>(system->GetBits());
    }
    else
    {
        KSysBitmap* system = KSysBitmap::Create8(width, height, pixels);
        if (system == nullptr)
            return nullptr;
        // The palette block stays where it is; only the index rows move into the surface, copied
        // row by row because the two strides may differ.
        auto* rows = static_cast<uint8_t*>(system->GetBits());
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(rows + int64_t(y) * system->GetStride(), indices + int64_t(y) * indexStride,
                        static_cast<size_t>(width));
        delete systemBitmap;  // a heap copy's rows stay unused behind the palette
        systemBitmap = system;
        indices = rows;
        indexStride = system->GetStride();
    }
    systemBitmap->SetClipRect(0, 0, width - 1, height - 1);
    return systemBitmap;
}

KSysBitmap* KBitmap::CreateAlphaSystemBitmap()
{
    // Released before the checks, so a null result also means that no older surface remains.
    ReleaseAlphaSystemBitmap();
    if (IsEmpty() || indexed)
        return nullptr;
    const int64_t count = int64_t(width) * height;
    auto* buffer = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 4));
    if (buffer == nullptr)
        return nullptr;
    for (int64_t i = 0; i < count; ++i)
    {
        const uint32_t p = pixels[i], a = p >> 24;
        // Colour byte 200 with alpha 128 becomes (200 * 128) >> 8 = 100; alpha itself is kept. The
        // surface is a snapshot that later changes to the pixels do not reach.
        buffer[i] = (p & 0xFF000000u) | ((((p >> 16) & 255u) * a >> 8) << 16) | ((((p >> 8) & 255u) * a >> 8) << 8) |
                    ((p & 255u) * a >> 8);
    }
    KSysBitmap* system = KSysBitmap::Create32Copy(width, height, buffer);
    // Freed before the result is tested, so the raise below does not leak it.
    std::free(buffer);
    if (system == nullptr)
        KRaise("Could not create system bitmap with alpha.");
    alphaSystemBitmap = system;
    return system;
}

void KBitmap::ReleaseAlphaSystemBitmap()
{
    delete alphaSystemBitmap;
    alphaSystemBitmap = nullptr;
}

bool KBitmap::ReadFromSystemBitmap(const KSysBitmap& system)
{
    // This comes before the surface is read, so the argument must not be a surface that this
    // bitmap owns.
    ReleaseStorage();
    // The stride is compared in 64 bits and must cover a full row; a negative one is refused here
    // as well.
    if (system.GetBitsPerPixel() != 32 || system.GetBits() == nullptr || system.GetWidth() <= 0 ||
        system.GetHeight() <= 0 || system.GetStride() < int64_t(system.GetWidth()) * 4)
        return false;
    Create(system.GetWidth(), system.GetHeight(), false);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(system.GetBits()) +
                                                            int64_t(y) * system.GetStride());
        // Copied by rows, since the surface's stride may be larger than width * 4 while the heap
        // rows are packed.
        std::memcpy(&At(0, y), row, static_cast<size_t>(width) * 4);
        for (int32_t x = 0; x < width && !anyAlpha; ++x)
            anyAlpha = (row[x] >> 24) != 0;
    }
    // A surface that carries no alpha would otherwise come out wholly transparent. A single
    // non-zero alpha byte is enough to keep all of them as they are.
    if (!anyAlpha)
        SetAlpha(255);
    return true;
}

bool KBitmap::LoadFromIcon(const KSysIcon* icon)
{
    ReleaseStorage();
    if (icon == nullptr || icon->color == nullptr || !ReadFromSystemBitmap(*icon->color))
        return false;
    const KSysBitmap* mask = icon->mask;
    // The mask is compared with the size just loaded from the colour surface, so the loops below
    // stay inside both.
    if (mask == nullptr || mask->GetBitsPerPixel() != 8 || mask->GetBits() == nullptr || mask->GetWidth() != width ||
        mask->GetHeight() != height || mask->GetStride() < width)
        return true;
    for (int32_t y = 0; y < height; ++y)
    {
        const auto* row = static_cast<const uint8_t*>(mask->GetBits()) + int64_t(y) * mask->GetStride();
        // Clears the alpha byte only; the colour bytes remain.
        for (int32_t x = 0; x < width; ++x)
            if (row[x] != 0)
                At(x, y) &= 0x00FFFFFFu;
    }
    return true;
}

// ---------------------------------------------------------------- shared routines

bool KBitmap::ClipBlitRect(KRect& rect, int32_t sourceWidth, int32_t sourceHeight, KPoint& origin) const
{
    if (rect.right < rect.left || rect.bottom < rect.top)
        return true;
    // In 64 bits: every int32 rectangle and origin must clip without overflow.
    int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    int64_t sx = origin.x, sy = origin.y;
    // What is cut off on the left must be skipped in the source too: left -5 with clip left 0 and
    // sx 0 gives left 0 and sx 5.
    if (left < clip.left)
    {
        sx += clip.left - left;
        left = clip.left;
    }
    if (top < clip.top)
    {
        sy += clip.top - top;
        top = clip.top;
    }
    // An origin still negative after the clip cut lies before the source's first column, so the
    // rectangle starts later: sx -3 moves left by 3 and becomes 0.
    if (sx < 0)
    {
        left -= sx;
        sx = 0;
    }
    if (sy < 0)
    {
        top -= sy;
        sy = 0;
    }
    right = std::min<int64_t>(right, clip.right);
    bottom = std::min<int64_t>(bottom, clip.bottom);
    // right - left + sx is the last source column needed. With a source 8 wide, sx 5, left 0 and
    // right 10 that is 15, so right becomes 8 + 0 - 5 - 1 = 2 and columns 5 to 7 are used.
    if (right - left + sx >= sourceWidth)
        right = sourceWidth + left - sx - 1;
    if (bottom - top + sy >= sourceHeight)
        bottom = sourceHeight + top - sy - 1;
    // Also catches an origin at or past the source's end, which the cut above turns into right <
    // left. The caller's rectangle and origin are then left unchanged.
    if (right < left || bottom < top)
        return true;
    rect = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    origin = {int32_t(sx), int32_t(sy)};
    return false;
}

uint32_t KBitmap::SampleBilinear(const KBitmap& source, float x, float y)
{
    // The source must not be empty: there has to be at least one pixel to read.
    const int32_t w = source.width, h = source.height;
    // Held inside the bitmap (also NaN), so the truncations below stay defined.
    x = x >= 0.0f ? std::min(x, float(w - 1)) : 0.0f;
    y = y >= 0.0f ? std::min(y, float(h - 1)) : 0.0f;
    int32_t ix = int32_t(x), iy = int32_t(y);
    // Keeps ix + 1 inside the row. At the last column of a bitmap 4 wide, x = 3 gives ix 2 and a
    // fraction of 1, so the weight 255 falls wholly on column 3.
    if (w > 1 && ix >= w - 1)
        ix = w - 2;
    if (h > 1 && iy >= h - 1)
        iy = h - 2;
    const uint32_t fx = uint32_t(int32_t((x - float(ix)) * 255.0f)) & 255u;
    const uint32_t fy = uint32_t(int32_t((y - float(iy)) * 255.0f)) & 255u;
    // f is the weight of b and 255 - f that of a: 100 and 200 with f 127 give (200 * 127 + 100 *
    // 128) >> 8 = 149.
    auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((b >> shift) & 255u) * f + ((a >> shift) & 255u) * (255u - f)) >> 8) << shift;
        return out;
    };
    // A bitmap one pixel wide has no right neighbour, so its pixel is used directly.
    auto row = [&](int32_t r) { return w < 2 ? source.At(ix, r) : lerp(source.At(ix, r), source.At(ix + 1, r), fx); };
    const uint32_t upper = row(iy);
    // With a single row y was held to 0, so fy is 0 and this value has no weight; it only avoids
    // reading a second row.
    const uint32_t lower = h < 2 ? source.At(ix, iy) : row(iy + 1);
    return lerp(upper, lower, fy);
}
