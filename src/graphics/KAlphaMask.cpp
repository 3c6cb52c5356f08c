/*
 * Keeps one coverage byte per pixel in tiles that take a 256-byte block only once a pixel in them
 * differs from the tile's constant, and converts that form to and from bitmaps, regions, run lists
 * and the mask file. Create or Load sets the size and the tile grid, SetValue changes pixels, and
 * the conversions out read through GetValue. The run list is a snapshot: BuildRuns takes it from
 * the current coverage and SetValue does not update it, so it is built after the last write.
 */
#include "graphics/KAlphaMask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/KException.h"
#include "graphics/KSpanRegion.h"
#include "io/KMemoryStream.h"
#include "io/KStream.h"

namespace
{
// Rounds up, so a partly filled edge tile counts: 16 gives 1, 17 gives 2.
int32_t TileCount(int32_t side) { return (side + 15) >> 4; }

int32_t ReadInt32(KStream& stream)
{
    // Put together byte by byte, lowest first, so the result does not depend on the host's byte
    // order: 10 01 00 00 (hex) is 272.
    uint8_t b[4];
    stream.ReadExactly(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

[[noreturn]] void RaiseInvalid(const char* detail)
{
    KString message = KTranslate("Invalid file contents. ");
    message += KTranslate(detail);
    KRaiseUntranslated(message, KException::StreamData);
}
}  // namespace

KAlphaMask::~KAlphaMask() { Clear(); }

void KAlphaMask::Clear()
{
    tiles.clear();
    tiles.shrink_to_fit();
    runs.clear();
    runs.shrink_to_fit();
    hasRuns = false;
    tileColumns = tileRows = 0;
    width = height = 0;
    clip = {0, 0, -1, -1};
}

void KAlphaMask::Create(int32_t newWidth, int32_t newHeight)
{
    Clear();
    if (newWidth <= 0 || newHeight <= 0)
        return;
    if (newWidth > MaxSide || newHeight > MaxSide)
        throw std::bad_alloc();
    // The tiles are allocated before any size field is set, so a failed allocation leaves the mask
    // empty.
    tiles.resize(size_t(TileCount(newWidth)) * size_t(TileCount(newHeight)));
    tileColumns = TileCount(newWidth);
    tileRows = TileCount(newHeight);
    width = newWidth;
    height = newHeight;
    clip = {0, 0, width - 1, height - 1};
}

void KAlphaMask::SetValue(int32_t x, int32_t y, uint8_t v)
{
    // With 3 tile columns, (18, 33) lies in tile 2 * 3 + 1 = 7, at byte (1 << 4) | 2 = 18 of it.
    Tile& t = tiles[size_t((y >> 4) * tileColumns + (x >> 4))];
    if (!t.data)
    {
        if (v == t.constant)
            return;
        t.data.reset(new uint8_t[256]);
        // The other 255 pixels must go on reading as the old constant.
        std::memset(t.data.get(), t.constant, 256);
    }
    t.data[((y & 15) << 4) | (x & 15)] = v;
}

int32_t KAlphaMask::CountDataTiles() const
{
    return int32_t(std::count_if(tiles.begin(), tiles.end(), [](const Tile& t) { return bool(t.data); }));
}

void KBitmap::ExtractAlphaMask(KAlphaMask& mask) const
{
    mask.Create(width, height);
    if (IsEmpty() || pixels == nullptr)
        return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // An indexed pixel takes its alpha from its palette word. Tiles that are transparent
            // throughout stay constant, as Create starts them at 0.
            const uint32_t p = indexed ? pixels[indices[int64_t(y) * indexStride + x]] : At(x, y);
            mask.SetValue(x, y, uint8_t(p >> 24));
        }
}

void KAlphaMask::RenderToBitmap(KBitmap& bitmap, uint32_t color) const
{
    bitmap.Create(width, height, true);
    if (bitmap.IsEmpty())
        return;
    // The + 1 lets a colour alpha of 255 keep the coverage exactly; alpha 127 turns coverage 200
    // into (200 * 128) >> 8 = 100.
    const uint32_t a1 = (color >> 24) + 1, rgb = color & 0x00FFFFFFu;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.At(x, y) = rgb | (((uint32_t(GetValue(x, y)) * a1) >> 8) << 24);
}

void KAlphaMask::CreateRegion(KSpanRegion& region, uint8_t threshold) const
{
    region.Clear();
    for (int32_t y = 0; y < height; ++y)
    {
        int32_t x = 0;
        while (x < width)
        {
            // With threshold 0 nothing is skipped and each row becomes one full-width span.
            while (x < width && GetValue(x, y) < threshold)
                ++x;
            if (x == width)
                break;
            const int32_t first = x;
            while (x < width && GetValue(x, y) >= threshold)
                ++x;
            region.Add(y, first, x - 1);
        }
    }
}

void KAlphaMask::BuildRuns()
{
    runs.clear();
    for (int32_t y = 0; y < height; ++y)
    {
        int32_t x = 0;
        while (x < width)
        {
            while (x < width && GetValue(x, y) == 0)
                ++x;
            if (x == width)
                break;
            const int32_t first = x;
            while (x < width && GetValue(x, y) != 0)
                ++x;
            runs.push_back({y, first, x - 1});
        }
    }
    // Set even when no run was found, which tells a wholly transparent mask from one without a run
    // list.
    hasRuns = true;
}

void KAlphaMask::Load(KStream& stream)
{
    Clear();
    const int32_t w = ReadInt32(stream);
    const int32_t h = ReadInt32(stream);
    uint8_t ignored[12];
    stream.ReadExactly(ignored, sizeof(ignored));
    if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide)
        RaiseInvalid("Invalid alpha mask size.");
    const int64_t count = int64_t(TileCount(w)) * TileCount(h);
    // Gathered while read: the vector grows with the records the file really holds, never with
    // what its header claims.
    std::vector<Tile> read;
    read.reserve(size_t(std::min<int64_t>(count, 1024)));
    for (int64_t i = 0; i < count; ++i)
    {
        const int32_t state = ReadInt32(stream);
        Tile tile;
        if (state == 0)
            tile.constant = uint8_t(ReadInt32(stream));
        else if (state == 1)
        {
            // Zeroed first, so a short read below leaves no undefined bytes in the tile.
            tile.data.reset(new uint8_t[256]);
            std::memset(tile.data.get(), 0, 256);
            // A file that ends inside a raw tile fails at the next read.
            stream.Read(tile.data.get(), 256);
        }
        else
            RaiseInvalid("Invalid sector state.");
        read.push_back(std::move(tile));
    }
    char terminator[4];
    stream.ReadExactly(terminator, 4);
    if (std::memcmp(terminator, "MASK", 4) != 0)
        RaiseInvalid("No alpha mask terminator found.");
    // The members change only after the terminator has matched; until then the mask is as Clear
    // left it.
    tiles = std::move(read);
    tileColumns = TileCount(w);
    tileRows = TileCount(h);
    width = w;
    height = h;
    clip = {0, 0, w - 1, h - 1};
}

void KAlphaMask::LoadFromMemory(const void* block, int32_t length)
{
    KMemoryStream stream;
    stream.Attach(block, length);
    try
    {
        Load(stream);
    }
    catch (...)
    {
        // The stream is cleared on the failing path too, then the error goes on unchanged.
        stream.Clear();
        throw;
    }
    stream.Clear();
}
