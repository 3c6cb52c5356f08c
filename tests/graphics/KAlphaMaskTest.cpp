// KAlphaMask: tiles, the mask file (edge cases and hostile files), runs, regions and
// the conversions from and to bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestExceptions.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KSpanRegion.h"
#include "io/KMemoryStream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, int32_t v)
{
    // Low byte first. The cast to unsigned keeps the shifts well defined for negative values: -16
    // becomes F0 FF FF FF.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

void Put16(Bytes& b, int16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
}

// Builds the 20 header bytes: width, height, the tile counts as 16-bit values and two zero words.
// Partial tiles count as whole ones, so 17 pixels give (17 + 15) >> 4 = 2 tiles.
Bytes Header(int32_t w, int32_t h)
{
    Bytes b;
    Put32(b, w);
    Put32(b, h);
    Put16(b, int16_t((w + 15) >> 4));
    Put16(b, int16_t((h + 15) >> 4));
    Put32(b, 0);
    Put32(b, 0);
    return b;
}

// A tile of one value in 8 bytes: state 0, then the value. The filler above the low byte shows up
// a reader that uses more of the word, since 200 is written as 0x7F7F7FC8.
void Constant(Bytes& b, uint8_t v)
{
    Put32(b, 0);
    Put32(b, int32_t(0x7F7F7F00u | v));  // only the low byte counts
}

// A tile with its own 16 x 16 values in 260 bytes: state 1, then 256 bytes counting up from the
// seed and wrapping after 255.
void Raw(Bytes& b, uint8_t seed)
{
    Put32(b, 1);
    for (int i = 0; i < 256; ++i)
        b.push_back(uint8_t(seed + i));
}

void Terminate(Bytes& b)
{
    for (char c : std::string("MASK"))
        b.push_back(uint8_t(c));
}

void Load(KAlphaMask& m, const Bytes& b) { m.LoadFromMemory(b.data(), int32_t(b.size())); }

const std::string kReadError = "Could not read required data from stream.";

TEST(KAlphaMask, SeventeenByOneHoldsTwoTiles)
{
    Bytes b = Header(17, 1);
    Constant(b, 0);
    Raw(b, 5);
    Terminate(b);
    KAlphaMask m;
    Load(m, b);
    EXPECT_EQ(m.GetWidth(), 17);
    EXPECT_EQ(m.GetTileColumns(), 2);
    EXPECT_EQ(m.GetTileRows(), 1);
    EXPECT_EQ(m.GetValue(0, 0), 0);
    EXPECT_EQ(m.GetValue(16, 0), 5);  // byte 0 of the second tile
    // Right and bottom are the last pixel and not one past it, so a width of 17 ends at 16.
    EXPECT_EQ(m.GetClipRect(), (KRect{0, 0, 16, 0}));
}

TEST(KAlphaMask, ConstantTilesLoadWithoutBlocks)
{
    Bytes b = Header(40, 20);
    // Tiles are stored row by row, three to a row here, so index 4 is column 1 of row 1 and covers
    // pixel (17, 19).
    for (int i = 0; i < 3 * 2; ++i)
        Constant(b, i == 4 ? 200 : 0);
    Terminate(b);
    KAlphaMask m;
    Load(m, b);
    EXPECT_EQ(m.CountDataTiles(), 0);
    EXPECT_EQ(m.GetValue(17, 19), 200);  // tile (1, 1)
    EXPECT_EQ(m.GetValue(39, 19), 0);
}

TEST(KAlphaMask, FileErrors)
{
    KAlphaMask m;
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    Bytes state2 = Header(16, 16);
    // The state is refused as soon as it is read, so this file needs neither tile data nor a
    // terminator.
    Put32(state2, 2);
    Bytes noTerminator = Header(16, 16);
    Constant(noTerminator, 1);
    Bytes wrongTerminator = noTerminator;
    for (char c : std::string("MASQ"))
        wrongTerminator.push_back(uint8_t(c));
    Bytes rawCut = Header(16, 16);
    Raw(rawCut, 0);
    // Leaves 246 of the tile's 256 bytes, so the read fails inside the tile.
    rawCut.resize(rawCut.size() - 10);
    Bytes zeroWidth = Header(0, 16);
    // With no tiles to follow, this file is complete apart from its width, so the error can only
    // come from the size check.
    Terminate(zeroWidth);
    Bytes negative = Header(-16, 16);
    Bytes huge = Header(KAlphaMask::MaxSide + 1, 1);
    const Case cases[] = {
        {"state 2", state2, "Invalid file contents. Invalid sector state."},
        {"no terminator", noTerminator, kReadError},
        {"other terminator", wrongTerminator, "Invalid file contents. No alpha mask terminator found."},
        {"file ends in a raw tile", rawCut, kReadError},
        {"short header", Bytes(19, 0), kReadError},
        {"width 0", zeroWidth, "Invalid file contents. Invalid alpha mask size."},
        {"negative width", negative, "Invalid file contents. Invalid alpha mask size."},
        {"width above the tile count's range", huge, "Invalid file contents. Invalid alpha mask size."},
    };
    for (const Case& c : cases)
    {
        // Filled before each load, so the empty mask afterwards is the failed load's doing and not
        // the starting state.
        m.Create(3, 3);
        KTestExceptions::ExpectException([&] { Load(m, c.bytes); }, c.message, KException::StreamData);
        EXPECT_TRUE(m.IsEmpty()) << c.what;
        // The empty rectangle follows the same inclusive rule: a width of 0 ends at -1.
        EXPECT_EQ(m.GetClipRect(), (KRect{0, 0, -1, -1})) << c.what;
    }
}

TEST(KAlphaMask, LoadFromMemoryLeavesTheBlockTheCallers)
{
    Bytes b = Header(1, 1);
    Raw(b, 77);
    Terminate(b);
    const Bytes copy = b;
    KAlphaMask m;
    Load(m, b);
    EXPECT_EQ(m.GetValue(0, 0), 77);
    EXPECT_EQ(b, copy);
}

// Hostile files: random bytes, and valid files with a byte changed, cut or grown. Each load must
// raise one of the reader's messages or load a consistent mask, and take no more memory than the
// file's length carries (a header claiming 2^30 tiles must not allocate them).
TEST(KAlphaMask, HostileFilesRaiseClearErrorsAndAllocateByTheirLength)
{
    const std::vector<std::string> messages = {kReadError, "Invalid file contents. Invalid sector state.",
                                               "Invalid file contents. No alpha mask terminator found.",
                                               "Invalid file contents. Invalid alpha mask size."};
    Bytes valid = Header(40, 17);
    // 40 x 17 pixels take 3 x 2 tiles, alternately constant and raw, so the file is 24 + 3 * 8 + 3
    // * 260 = 828 bytes long.
    for (int i = 0; i < 6; ++i)
        i % 2 ? Raw(valid, uint8_t(i)) : Constant(valid, uint8_t(i * 40));
    Terminate(valid);
    // A fixed seed makes each round repeatable, so the round number in a failure is enough to find
    // its file again.
    std::mt19937 rng(26);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b;
        switch (round % 4)
        {
        case 0:
            b.resize(rng() % 600);
            for (uint8_t& x : b)
                x = uint8_t(rng());
            break;
        case 1:
            b = valid;
            b[rng() % b.size()] = uint8_t(rng());
            break;
        case 2:
            b = valid;
            // The remainder is below the old size, so the file always loses at least one byte and
            // may end up empty.
            b.resize(rng() % b.size());
            break;
        default:
        {
            // A header claiming a huge mask over a small body.
            const int32_t side = int32_t(rng() % uint32_t(KAlphaMask::MaxSide)) + 1;
            b = Header(side, KAlphaMask::MaxSide - int32_t(rng() % 1000));
            // At most seven constant tiles and no terminator follow the claim, so the whole file
            // is no longer than 20 + 7 * 8 = 76 bytes.
            for (int i = 0; i < int(rng() % 8); ++i)
                Constant(b, 1);
            break;
        }
        }
        KAlphaMask m;
        KMemoryStream stream;
        stream.Attach(b.data(), int32_t(b.size()));
        // Opened after the file and the stream are ready, so their own memory is not counted
        // against the load.
        KTestAllocations::Scope scope;
        try
        {
            m.Load(stream);
            ASSERT_GT(m.GetWidth(), 0);
            const int64_t tiles = int64_t(m.GetTileColumns()) * m.GetTileRows(), raw = m.CountDataTiles();
            // 24 is the header with the terminator, 8 a constant tile and 260 a raw one. A mask
            // that loaded cannot have more tiles than the file has bytes for; bytes left over are
            // allowed.
            ASSERT_LE(24 + 8 * (tiles - raw) + 260 * raw, int64_t(b.size())) << "one record per tile";
        }
        catch (const KException& e)
        {
            const std::string text = e.GetMessage().ToUTF8();
            ASSERT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << text;
            ASSERT_TRUE(m.IsEmpty());
        }
        if (KTestAllocations::Available())
        {
            // Both limits grow with the file and not with the claimed size: a 76-byte file may
            // make 83 allocations and 66144 bytes, however large its header says the mask is.
            ASSERT_LE(scope.Made(), 64 + int64_t(b.size()) / 4) << "round " << round;
            ASSERT_LE(scope.BytesMade(), 65536 + 8 * int64_t(b.size())) << "round " << round;
        }
        stream.Clear();
    }
}

TEST(KAlphaMask, TilesExpandOnlyForADifferentValue)
{
    KAlphaMask m;
    m.Create(33, 16);
    EXPECT_EQ(m.GetTileColumns(), 3);
    // Writing the value a constant tile already has must not give it a block; only the 9 below
    // does, and the rest of that tile keeps its 0.
    m.SetValue(5, 5, 0);
    EXPECT_EQ(m.CountDataTiles(), 0);
    m.SetValue(32, 15, 9);
    EXPECT_EQ(m.CountDataTiles(), 1);
    EXPECT_EQ(m.GetValue(32, 15), 9);
    EXPECT_EQ(m.GetValue(32, 14), 0);
    m.Create(-1, 5);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_THROW(m.Create(KAlphaMask::MaxSide + 1, 1), std::bad_alloc);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(KAlphaMask, RunsOfRowThree)
{
    KAlphaMask m;
    m.Create(5, 4);
    const uint8_t row3[] = {0, 5, 9, 0, 7};
    for (int x = 0; x < 5; ++x)
        m.SetValue(x, 3, row3[x]);
    m.SetValue(0, 0, 1);
    m.SetValue(4, 0, 1);
    m.BuildRuns();
    EXPECT_TRUE(m.HasRuns());
    // A run is a row with its first and last column, both included, over neighbouring pixels that
    // are not 0. Differing values share one: 5 and 9 make columns 1 to 2, and the 0 after them
    // starts a new run at 4.
    EXPECT_EQ(m.GetRuns(), (std::vector<KAlphaMaskRun>{{0, 0, 0}, {0, 4, 4}, {3, 1, 2}, {3, 4, 4}}));
    m.SetValue(2, 1, 3);
    m.BuildRuns();  // replaced, not appended
    // The new pixel in row 1 adds a fifth run; appending to the old four would give nine.
    EXPECT_EQ(m.GetRuns().size(), 5u);
}

TEST(KAlphaMask, RegionIsExactlyThePixelsAtOrAboveTheThreshold)
{
    KAlphaMask m;
    m.Create(6, 3);
    const uint8_t v[3][6] = {{0, 99, 100, 255, 100, 0}, {255, 255, 255, 255, 255, 255}, {0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            m.SetValue(x, y, v[y][x]);
    KSpanRegion region;
    m.CreateRegion(region, 100);
    // The threshold itself counts as inside: 99 is left out and 100 kept, so row 0 spans columns 2
    // to 4. The all-zero row gives no span.
    EXPECT_EQ(region.GetSpans(), (std::vector<KRegionSpan>{{0, 2, 4}, {1, 0, 5}}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(region.Contains(x, y), v[y][x] >= 100) << x << "," << y;
    m.CreateRegion(region, 0);  // threshold 0 keeps the whole rectangle, and nothing beyond it
    // The mask's single tile is 16 x 16, and its unused cells would pass a threshold of 0 as well,
    // so the result has to be cut to 6 * 3 = 18 pixels.
    EXPECT_EQ(region.Area(), 18);
    EXPECT_FALSE(region.Contains(6, 0));
}

TEST(KAlphaMask, ExtractFromBitmapsAndRenderBack)
{
    KBitmap clear(20, 20);
    // White with an alpha of 0: only the alpha may reach the mask, so no tile needs a block.
    clear.Fill(0x00FFFFFFu);
    KAlphaMask m;
    clear.ExtractAlphaMask(m);
    EXPECT_EQ(m.CountDataTiles(), 0);
    KBitmap opaque(20, 20);
    opaque.Fill(0xFF000000u);
    opaque.ExtractAlphaMask(m);
    EXPECT_EQ(m.CountDataTiles(), 4);
    // Pixel (19, 19) is cell (3, 3) of tile (1, 1), as 19 = 16 + 3.
    EXPECT_EQ(m.GetTile(1, 1).data[3 * 16 + 3], 255);  // pixel (19, 19)

    uint32_t palette[256] = {};
    // In an indexed bitmap the coverage comes from the alpha of the palette entry, not from the
    // index: index 3 must give 0x7F and not 3.
    palette[3] = 0x7F000000u;
    KBitmap indexed;
    indexed.CreateIndexed(3, 2, palette);
    // Cleared by stride and not by width, since a row may be longer than its 3 pixels; the 2 is
    // the height.
    std::memset(indexed.GetIndices(), 0, size_t(indexed.GetIndexStride()) * 2);
    indexed.GetIndices()[indexed.GetIndexStride() + 2] = 3;
    indexed.ExtractAlphaMask(m);
    EXPECT_EQ(m.GetValue(2, 1), 0x7F);
    EXPECT_EQ(m.GetValue(1, 1), 0);

    m.Create(2, 1);
    m.SetValue(0, 0, 200);
    KBitmap out;
    m.RenderToBitmap(out, 0xFF102030u);
    EXPECT_EQ(out.At(0, 0), 0xC8102030u);  // alpha = coverage
    EXPECT_EQ(out.At(1, 0), 0x00102030u);
    // The colour's own alpha scales the coverage, so an alpha of 0 leaves even the covered pixel
    // transparent.
    m.RenderToBitmap(out, 0x00102030u);
    EXPECT_EQ(out.At(0, 0), 0x00102030u);
}

}  // namespace
