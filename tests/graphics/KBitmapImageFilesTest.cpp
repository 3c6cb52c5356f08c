/*
 * Checks bitmaps against image files held mostly in memory: PNG by saving and loading back, TGA by
 * loading files built byte by byte. Word gives the expected pixels, Saved and Load carry the bytes
 * through a stream, and the Tga struct turns a few fields and a body into a complete file. The
 * failure tests start from a good file, or a header with one fault, and expect the reader's
 * exception. Where they look at the bitmap afterwards, it must be empty and not keep its old
 * pixels.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "graphics/KBitmap.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Packs a pixel in the bitmap's layout with blue in the lowest byte and alpha in the highest:
// Word(1, 2, 3, 4) is 0x04030201.
uint32_t Word(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

Bytes Saved(KBitmap& bitmap)
{
    KMemoryStream stream;
    bitmap.SavePNG(stream);
    // The bytes are copied out because the stream and its data end with this function.
    return Bytes(stream.GetData(), stream.GetData() + stream.Size());
}

void Load(KBitmap& bitmap, const Bytes& bytes, bool tga = false, bool system = false)
{
    KMemoryStream stream;
    // The stream reads the caller's bytes in place, so they must outlive the call; the temporaries
    // passed by the tests do.
    stream.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (tga)
        bitmap.LoadTGA(stream, system);
    else
        bitmap.LoadPNG(stream);
}

// Rows lie a stride apart, which may be more than the width.
uint8_t IndexAt(const KBitmap& b, int x, int y) { return b.GetIndices()[y * b.GetIndexStride() + x]; }

// ---------------------------------------------------------------- PNG

TEST(KBitmapPNG, ThirtyTwoBitImagesRoundTripWithAlpha)
{
    KBitmap bitmap(13, 7);
    std::mt19937 rng(5);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            bitmap.At(x, y) = rng();
    KBitmap back;
    Load(back, Saved(bitmap));
    ASSERT_EQ(back.GetWidth(), 13);
    ASSERT_EQ(back.GetHeight(), 7);
    ASSERT_FALSE(back.IsIndexed());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(back.At(x, y), bitmap.At(x, y)) << x << "," << y;
    EXPECT_EQ(back.GetClipRect(), KRect(0, 0, 12, 6));
}

TEST(KBitmapPNG, IndexedImagesKeepTheirPaletteAndWriteAlphaOnlyWhenNeeded)
{
    for (const bool translucent : {false, true})
    {
        uint32_t palette[256];
        // Values wrap to a byte, so the entries differ in every channel but alpha. Only entry 3 is
        // ever translucent, and that single entry must be enough to have the alpha chunk written.
        for (int i = 0; i < 256; ++i)
            palette[i] = Word(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), translucent && i == 3 ? 40 : 255);
        KBitmap bitmap;
        bitmap.CreateIndexed(9, 5, palette);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                bitmap.GetIndices()[y * bitmap.GetIndexStride() + x] = uint8_t(x * 31 + y);
        const Bytes file = Saved(bitmap);
        const std::string text(file.begin(), file.end());
        // The chunk's name is searched for in the raw file: a palette that is opaque throughout
        // must be saved without it.
        EXPECT_EQ(text.find("tRNS") != std::string::npos, translucent);
        KBitmap back;
        Load(back, file);
        ASSERT_TRUE(back.IsIndexed());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(back.GetPalette()[i], palette[i]) << i;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(IndexAt(back, x, y), uint8_t(x * 31 + y));
    }
}

TEST(KBitmapPNG, FilesAndFailures)
{
    KTestFiles::TestFolder folder;
    KBitmap bitmap(3, 2);
    bitmap.Fill(Word(1, 2, 3, 4));
    bitmap.SavePNGFile(KString::FromUTF8(folder / "a.png"));
    KBitmap back;
    back.LoadPNGFile(KString::FromUTF8(folder / "a.png"));
    EXPECT_EQ(back.At(2, 1), Word(1, 2, 3, 4));

    KBitmap empty;
    KTestExceptions::ExpectException([&] { Saved(empty); }, "Empty image cannot be saved to PNG.", 0);
    const Bytes good = Saved(bitmap);
    // Cuts at nothing at all, right after the 8-byte signature, inside the first chunk, which ends
    // at byte 33, and 20 bytes before the end, which removes the 12-byte end chunk and the 8 bytes
    // ahead of it.
    for (size_t n : {size_t(0), size_t(8), size_t(30), good.size() - 20})
    {
        // Starts with pixels, so the check below shows that a failed load clears the bitmap.
        KBitmap cut(4, 4);
        KTestExceptions::ExpectException([&] { Load(cut, Bytes(good.begin(), good.begin() + n)); },
                                         "Error loading a PNG file.", 0);
        EXPECT_TRUE(cut.IsEmpty()) << n;
    }
}

// ---------------------------------------------------------------- TGA

struct Tga
{
    // The defaults describe an uncompressed 32-bit image with the top row first, so a test sets
    // only what it is about.
    uint8_t idLength = 0, mapType = 0, imageType = 2;
    int16_t mapLength = 0;
    uint8_t mapBits = 0;
    int16_t width = 0, height = 0;
    uint8_t depth = 32, descriptor = 0x20;
    Bytes body;
    // Lays out the 18-byte header, 16-bit fields low byte first, and appends the body, which holds
    // the identifier, the colour map and the pixels in that order. The bytes not set, the map's
    // first entry and the image origin, stay 0.
    Bytes Bytes18() const
    {
        Bytes h(18, 0);
        h[0] = idLength;
        h[1] = mapType;
        h[2] = imageType;
        h[5] = uint8_t(mapLength);
        h[6] = uint8_t(uint16_t(mapLength) >> 8);
        h[7] = mapBits;
        h[12] = uint8_t(width);
        h[13] = uint8_t(uint16_t(width) >> 8);
        h[14] = uint8_t(height);
        h[15] = uint8_t(uint16_t(height) >> 8);
        h[16] = depth;
        h[17] = descriptor;
        h.insert(h.end(), body.begin(), body.end());
        return h;
    }
};

TEST(KBitmapTGA, PixelDepthsAndRowOrder)
{
    struct Case
    {
        const char* name;
        uint8_t depth;
        Bytes pixel;
        uint32_t expected;
    };
    // Five-bit channels are shifted up by 3, so a full 31 becomes 248. The bytes 1F 80 are 0x801F:
    // blue 31, and bit 15 gives alpha 128. With that bit clear the alpha is 0, while formats
    // without any alpha load as 255.
    const Case cases[] = {
        {"32", 32, {10, 20, 30, 40}, Word(10, 20, 30, 40)},
        {"24", 24, {10, 20, 30}, Word(10, 20, 30, 255)},
        {"16 with bit 15", 16, {0x1F, 0x80}, Word(248, 0, 0, 128)},
        {"16 green", 16, {0xE0, 0x03}, Word(0, 248, 0, 0)},
        {"8 grey", 8, {77}, Word(77, 77, 77, 255)},
    };
    for (const Case& c : cases)
    {
        Tga t;
        t.width = 2;
        t.height = 2;
        t.depth = c.depth;
        t.descriptor = 0;  // bottom-up: the first stored row is the bottom one
        const Bytes zero(c.pixel.size(), 0);
        // Only the first stored pixel has a value, so finding it at (0, 1) proves the rows were
        // turned over.
        for (const Bytes* p : {&c.pixel, &zero, &zero, &zero})
            t.body.insert(t.body.end(), p->begin(), p->end());
        KBitmap b;
        Load(b, t.Bytes18(), true);
        ASSERT_EQ(b.GetWidth(), 2) << c.name;
        EXPECT_EQ(b.At(0, 1), c.expected) << c.name;
        EXPECT_EQ(b.GetClipRect(), KRect(0, 0, 1, 1));
    }
    // 16 bits: red from bits 10..14.
    Tga red;
    red.width = red.height = 1;
    red.depth = 16;
    red.body = {0x00, 0x7C};
    KBitmap b;
    Load(b, red.Bytes18(), true);
    EXPECT_EQ(b.At(0, 0), Word(0, 0, 248, 0));
}

TEST(KBitmapTGA, RunLengthPacketsColourMapsAndIdentifiers)
{
    // 0x85: the next value six times; 0x05: six raw values.
    Tga t;
    t.imageType = 10;
    t.width = 4;
    t.height = 3;
    t.depth = 24;
    t.idLength = 3;
    // The three identifier bytes must be skipped before the first packet. Six and six pixels fill
    // the 4 x 3 image, and the first packet ends in the middle of row 1, so packets have to run on
    // across rows.
    t.body = {'a', 'b', 'c', 0x85, 1, 2, 3, 0x05};
    for (uint8_t i = 0; i < 6; ++i)
        t.body.insert(t.body.end(), {i, uint8_t(i + 10), uint8_t(i + 20)});
    KBitmap b;
    Load(b, t.Bytes18(), true);
    for (int k = 0; k < 12; ++k)
    {
        const uint32_t expected =
            k < 6 ? Word(1, 2, 3, 255) : Word(uint8_t(k - 6), uint8_t(k + 4), uint8_t(k + 14), 255);
        ASSERT_EQ(b.At(k % 4, k / 4), expected) << k;
    }

    // A colour-mapped image: entries of 24 and 32 bits, indices raw and run-length encoded.
    for (const uint8_t bits : {uint8_t(24), uint8_t(32)})
        for (const bool rle : {false, true})
        {
            Tga m;
            m.mapType = 1;
            m.imageType = rle ? 9 : 1;
            m.mapLength = 3;
            m.mapBits = bits;
            m.width = 3;
            m.height = 1;
            m.depth = 8;
            for (uint8_t e = 0; e < 3; ++e)
            {
                m.body.insert(m.body.end(), {uint8_t(e * 10), uint8_t(e * 20), uint8_t(e * 30)});
                if (bits == 32)
                    m.body.push_back(uint8_t(100 + e));
            }
            if (rle)
                m.body.insert(m.body.end(), {0x81, 2, 0x00, 1});
            else
                m.body.insert(m.body.end(), {2, 2, 1});
            KBitmap mb;
            Load(mb, m.Bytes18(), true);
            ASSERT_TRUE(mb.IsIndexed());
            // Entry 2 holds 20, 40, 60, and its alpha is 102 when the map stores one; 24-bit
            // entries become opaque.
            EXPECT_EQ(mb.GetPalette()[2], Word(20, 40, 60, bits == 32 ? 102 : 255));
            EXPECT_EQ(IndexAt(mb, 0, 0), 2);
            EXPECT_EQ(IndexAt(mb, 1, 0), 2);
            EXPECT_EQ(IndexAt(mb, 2, 0), 1);
        }
}

TEST(KBitmapTGA, BadHeadersAndEmptyImages)
{
    KBitmap b(5, 5);
    // One byte short of the 18-byte header.
    KTestExceptions::ExpectException([&] { Load(b, Bytes(17, 0), true); },
                                     "Invalid file contents. No TGA header present.", 256);
    EXPECT_TRUE(b.IsEmpty());
    const struct
    {
        int16_t length;
        // Entries of 16 or 15 bits are refused, and so is a length above the palette's 256 entries
        // or below 0.
        uint8_t bits;
    } maps[] = {{3, 16}, {3, 15}, {257, 24}, {-1, 24}};
    for (const auto& m : maps)
    {
        Tga t;
        t.mapType = 1;
        t.mapLength = m.length;
        t.mapBits = m.bits;
        t.width = t.height = 1;
        // Long enough for 257 entries of 3 bytes and one 4-byte pixel, 775 bytes in all, so that
        // case has to fail for its header and not for missing data.
        t.body = Bytes(1000, 0);
        KTestExceptions::ExpectException([&] { Load(b, t.Bytes18(), true); },
                                         "Invalid file contents. Invalid TGA header.", 256);
    }
    Tga empty;
    empty.width = 0;
    empty.height = 20;
    // A width of 0 is no error: the load returns normally and leaves an empty bitmap.
    Load(b, empty.Bytes18(), true);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetClipRect(), KRect(0, 0, -1, -1));
}

TEST(KBitmapTGA, DamagedAndHostileFilesFailCleanly)
{
    // A run that reaches past the last pixel is cut there.
    Tga run;
    run.imageType = 10;
    run.width = 2;
    run.height = 1;
    // 0xFF asks for 128 equal pixels while the image has 2.
    run.body = {0xFF, 1, 2, 3, 4};
    KBitmap b;
    Load(b, run.Bytes18(), true);
    EXPECT_EQ(b.At(1, 0), Word(1, 2, 3, 4));

    // A header that claims far more than the file holds is refused before anything is made.
    Tga huge;
    // Claims 32767 * 32767 * 4 bytes, about 4.29 billion, which is also more than 32 bits signed
    // can hold.
    huge.width = huge.height = 32767;
    huge.body = Bytes(100, 1);
    KTestExceptions::ExpectException([&] { Load(b, huge.Bytes18(), true); },
                                     "Could not read required data from stream.", 256);
    // Run-length data may be shorter than the image, but 5 bytes give at most 128 pixels, so 100
    // bytes can never fill more than 2560.
    huge.imageType = 10;
    KTestExceptions::ExpectException([&] { Load(b, huge.Bytes18(), true); },
                                     "Could not read required data from stream.", 256);
    Tga idPastEnd;
    idPastEnd.idLength = 255;
    idPastEnd.width = idPastEnd.height = 2;
    idPastEnd.body = Bytes(16, 0);
    // Only the code is compared here, as the identifier alone is longer than the 16 bytes that
    // follow the header.
    EXPECT_EQ(KTestExceptions::Raised([&] { Load(b, idPastEnd.Bytes18(), true); }).GetCode(), 256);

    // Seeded damage of a good run-length file: only the reader's exceptions, never a crash.
    Tga good;
    good.imageType = 10;
    good.width = 20;
    good.height = 9;
    for (int k = 0; k < 40; ++k)
        good.body.insert(good.body.end(), {uint8_t(k % 2 ? 0x83 : 0x02), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const Bytes file = good.Bytes18();
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; ++round)
    {
        Bytes bytes = file;
        // The four places may fall in the header as well as in the packets, so sizes, types and
        // depths get damaged too.
        for (int k = 0; k < 4; ++k)
            bytes[rng() % bytes.size()] = uint8_t(rng());
        if (round % 3 == 0)
            bytes.resize(rng() % bytes.size());
        // A damaged file may still load. What must not happen is a crash or another kind of
        // exception, which would leave this block and fail the test.
        try
        {
            KBitmap target;
            Load(target, bytes, true);
        }
        catch (const KException& e)
        {
            ASSERT_TRUE(e.GetCode() == 256 || e.GetCode() == 0) << e.GetMessage().ToUTF8();
        }
    }
}

TEST(KBitmapTGA, ImagesFromPlainAndCompressedPackEntriesTwice)
{
    Tga t;
    t.width = 3;
    t.height = 2;
    t.depth = 24;
    for (uint8_t k = 0; k < 6; ++k)
        t.body.insert(t.body.end(), {k, uint8_t(k * 2), uint8_t(k * 3)});
    const Bytes image = t.Bytes18();
    KResourcePackWriter writer;
    writer.Add(KString("plain"), image.data(), static_cast<int32_t>(image.size()), false);
    writer.Add(KString("packed"), image.data(), static_cast<int32_t>(image.size()), true);
    KResourcePack pack;
    writer.Build(pack);
    // Each entry is loaded twice, so reading one, compressed or not, must leave it fit to be read
    // again.
    for (const char* name : {"plain", "packed", "plain", "packed"})
    {
        // Starts at 1 x 1, so the size check shows the load replaced the bitmap.
        KBitmap b(1, 1);
        b.LoadFromResource(*pack.GetResource(KString::FromUTF8(name)), false);
        ASSERT_EQ(b.GetWidth(), 3) << name;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(b.At(k % 3, k / 3), Word(uint8_t(k), uint8_t(k * 2), uint8_t(k * 3), 255)) << name << k;
    }
}

}  // namespace
