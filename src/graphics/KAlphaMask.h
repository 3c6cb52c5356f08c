#pragma once
// KAlphaMask: an 8-bit coverage image (glyphs, icon shapes, window outlines) in 16 x 16 tiles; a
// tile that holds one value everywhere keeps only that value. Glyph masks also carry the list of
// their non-zero runs, so drawing skips the transparent parts. The mask file format: width,
// height (int32), tile columns and rows (int16, ignored), two reserved int32, one record per tile
// (int32 state: 0 and an int32 whose low byte is the constant, or 1 and 256 raw bytes), "MASK".
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/KBitmap.h"

class KStream;
class KSpanRegion;

// A horizontal run of non-zero coverage, inclusive.
struct KAlphaMaskRun
{
    int32_t y = 0;
    int32_t first = 0;
    int32_t last = 0;

    bool operator==(const KAlphaMaskRun&) const = default;
};

class KAlphaMask : public KBaseBitmap
{
public:
    // Widths and heights up to 32767 tiles of 16 (the tile counts are 16-bit).
    static constexpr int32_t MaxSide = 32767 * 16;

    struct Tile
    {
        uint8_t constant = 0;
        std::unique_ptr<uint8_t[]> data;  // 256 bytes, row-major, or none
    };

    KAlphaMask() = default;
    ~KAlphaMask() override;

    // Clears, then every tile constant 0. A non-positive side leaves the mask empty; a side above
    // MaxSide fails as an allocation (std::bad_alloc).
    void Create(int32_t newWidth, int32_t newHeight);
    // Frees the tiles and the runs; the mask is empty.
    void Clear();

    // Unchecked: 0 <= x < width, 0 <= y < height.
    uint8_t GetValue(int32_t x, int32_t y) const
    {
        const Tile& t = tiles[size_t((y >> 4) * tileColumns + (x >> 4))];
        return t.data ? t.data[((y & 15) << 4) | (x & 15)] : t.constant;
    }
    // Expands a constant tile to 256 bytes only when v differs from its constant.
    void SetValue(int32_t x, int32_t y, uint8_t v);

    int32_t GetTileColumns() const { return tileColumns; }
    int32_t GetTileRows() const { return tileRows; }
    const Tile& GetTile(int32_t tx, int32_t ty) const { return tiles[size_t(ty * tileColumns + tx)]; }
    // Tiles holding a 256-byte block.
    int32_t CountDataTiles() const;

    // The bitmap (with a system bitmap) of the mask's size in the colour, alpha (m x (cA + 1)) >> 8.
    void RenderToBitmap(KBitmap& bitmap, uint32_t color) const;
    // Exactly the pixels whose coverage is at or above the threshold, as spans.
    void CreateRegion(KSpanRegion& region, uint8_t threshold) const;

    // Reads the mask file. Errors (code 256): "Could not read required data from stream." for a
    // short read, "Invalid file contents. " with "Invalid alpha mask size." for a side outside
    // 1..MaxSide, "Invalid sector state." or "No alpha mask terminator found.". The tiles are
    // gathered as they are read, so a file can make no more memory be taken than its own length
    // carries; a failed load leaves the mask empty.
    void Load(KStream& stream);
    // The same over the caller's block (not copied, not kept).
    void LoadFromMemory(const void* block, int32_t length);

    // Replaces the run list by the runs of the current coverage.
    void BuildRuns();
    bool HasRuns() const { return hasRuns; }
    const std::vector<KAlphaMaskRun>& GetRuns() const { return runs; }

private:
    std::vector<Tile> tiles;
    int32_t tileColumns = 0;
    int32_t tileRows = 0;
    std::vector<KAlphaMaskRun> runs;
    bool hasRuns = false;
};
