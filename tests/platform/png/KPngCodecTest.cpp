/*
 * Checks the PNG reader and writer with images held in memory. For reading, Encode lets libpng
 * turn a Source into file bytes, and Decode passes them through the reader, calling ReadInfo
 * before ReadRows because the row buffers are sized from the header. For writing, the codec's own
 * output goes back through Decode and is compared with the pixels that went in. The last tests
 * damage a small good image by cutting it, changing its header, throwing from the stream and
 * altering random bytes. The random generators have fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/png/KPngCodec.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Serves as both source and sink: Read advances position through data, while Write appends to data
// and leaves position alone. The read counter lets a derived stream fail after a chosen amount.
class MemoryStream : public KPng::Stream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(Bytes bytes) : data(std::move(bytes)) {}
    size_t Read(uint8_t* buffer, size_t length) override
    {
        // Near the end this gives fewer bytes than asked for, down to 0, so a cut file shows up as
        // a short read. Since position moves by n at most, it never passes data.size() and the
        // unsigned subtraction cannot wrap.
        const size_t n = std::min(length, data.size() - position);
        if (n > 0)
            std::memcpy(buffer, data.data() + position, n);
        position += n;
        read += n;
        return n;
    }
    void Write(const uint8_t* bytes, size_t length) override { data.insert(data.end(), bytes, bytes + length); }
    void Flush() override { ++flushes; }
    Bytes data;
    size_t position = 0;
    size_t read = 0;
    int flushes = 0;
};

// An image made by libpng itself, from rows of raw bytes in the file's own layout.
struct Source
{
    uint32_t width = 0, height = 0;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    bool interlaced = false;
    // One packed row per image line, top first. Each must hold at least (width * channels * depth
    // + 7) / 8 bytes, because libpng reads that many through a bare pointer.
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    // Alpha values for the palette entries from 0 upwards, possibly fewer than the palette has.
    // When not empty, it takes precedence over transGray in Encode.
    Bytes transAlpha;
    bool transGray = false;
    uint16_t grayLevel = 0;
};

// The write callback that libpng calls with each piece of output; the io pointer is the vector
// that Encode registers with png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes Encode(const Source& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callback was given, so libpng reports an error by jumping back here, which records
    // a test failure and returns an empty file.
    if (setjmp(png_jmpbuf(png)))
    {
        ADD_FAILURE() << "libpng could not write the test image";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    png_color_16 gray{};
    gray.gray = s.grayLevel;
    if (!s.transAlpha.empty())
        png_set_tRNS(png, info, s.transAlpha.data(), static_cast<int>(s.transAlpha.size()), nullptr);
    else if (s.transGray)
        png_set_tRNS(png, info, nullptr, 0, &gray);
    // The palette and transparency must be set before this call, as it writes the chunks that
    // precede the image data.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& r : s.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    // Takes the full-size rows once, even for an interlaced image, as libpng splits them into the
    // passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Decoded
{
    KPng::Status status = KPng::Status::Failed;
    KPng::ImageInfo info;
    Bytes pixels;  // rows top first, 1 or 4 bytes per pixel
    // Rows are packed without padding, so in a colour image 13 pixels wide Pixel(2, 1) starts at
    // byte (1 * 13 + 2) * 4 = 60. There is no bounds check, and pixels must have been filled.
    const uint8_t* Pixel(uint32_t x, uint32_t y) const
    {
        const size_t bytes = info.indexed ? 1 : 4;
        return pixels.data() + (static_cast<size_t>(y) * info.width + x) * bytes;
    }
};

// maxPixels: larger images are only checked as far as their header.
Decoded Decode(const Bytes& file, uint64_t maxPixels = UINT64_MAX)
{
    Decoded d;
    MemoryStream stream(file);
    KPng::Reader reader(stream);
    d.status = reader.ReadInfo(d.info);
    // Returns before allocating, since a damaged header may claim enormous sides. In that case
    // status stays Ok and pixels stays empty. Widening to 64 bits before multiplying keeps a
    // 32-bit overflow from slipping under the limit.
    if (d.status != KPng::Status::Ok || uint64_t(d.info.width) * d.info.height > maxPixels)
        return d;
    const size_t rowBytes = d.info.width * (d.info.indexed ? 1u : 4u);
    // The non-zero filling makes bytes that the reader leaves unwritten likely to show up in the
    // comparisons. The buffer has no slack after its last row.
    d.pixels.assign(rowBytes * d.info.height, 0xEE);
    std::vector<uint8_t*> rows(d.info.height);
    for (uint32_t y = 0; y < d.info.height; ++y)
        rows[y] = d.pixels.data() + y * rowBytes;
    d.status = reader.ReadRows(rows.data());
    return d;
}

// The standard fixes the sequence of mt19937 for a given seed, so the test data are the same on
// every platform.
uint8_t Random8(std::mt19937& rng) { return static_cast<uint8_t>(rng() & 0xFF); }

// ---------------------------------------------------------------- reading

TEST(KPngCodec, TrueColourImagesBecomeBlueGreenRedAlpha)
{
    std::mt19937 rng(1);
    const struct
    {
        const char* name;
        int colorType;
        int depth;
        bool interlaced;
        int channels;
    } cases[] = {
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 4},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, 3},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 4},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, 3},
        {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 2},
        {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 2},
        {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 4},
        {"RGB 16 interlaced", PNG_COLOR_TYPE_RGB, 16, true, 3},
    };
    for (const auto& c : cases)
    {
        Source s;
        s.width = 13;
        s.height = 9;
        s.colorType = c.colorType;
        s.depth = c.depth;
        s.interlaced = c.interlaced;
        const int bytesPerSample = c.depth / 8;
        for (uint32_t y = 0; y < s.height; ++y)
        {
            // The row is in the file's layout, where a 16-bit sample takes two bytes: 13 pixels of
            // RGB 16 need 13 * 3 * 2 = 78 bytes.
            Bytes row(s.width * c.channels * bytesPerSample);
            for (uint8_t& b : row)
                b = Random8(rng);
            s.rows.push_back(row);
        }
        const Decoded d = Decode(Encode(s));
        ASSERT_EQ(d.status, KPng::Status::Ok) << c.name;
        EXPECT_FALSE(d.info.indexed) << c.name;
        ASSERT_EQ(d.info.width, 13u);
        ASSERT_EQ(d.info.height, 9u);
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
            {
                // The high byte of each sample (big-endian in the file) is kept.
                const auto sample = [&](int k) { return s.rows[y][(x * c.channels + k) * bytesPerSample]; };
                uint8_t r, g, b, a;
                // Grey is spread over all three colours, and formats without an alpha channel must
                // read as opaque.
                if (c.channels >= 3)
                {
                    r = sample(0), g = sample(1), b = sample(2);
                    a = c.channels == 4 ? sample(3) : 255;
                }
                else
                    r = g = b = sample(0), a = sample(1);
                const uint8_t* p = d.Pixel(x, y);
                ASSERT_EQ(p[0], b) << c.name << " " << x << "," << y;
                ASSERT_EQ(p[1], g) << c.name;
                ASSERT_EQ(p[2], r) << c.name;
                ASSERT_EQ(p[3], a) << c.name;
            }
    }
}

TEST(KPngCodec, GreyImagesOfEveryDepthBecomeIndexesOverTheGreyRamp)
{
    for (const int depth : {1, 2, 4, 8, 16})
    {
        Source s;
        s.width = 11;
        s.height = 3;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.depth = depth;
        const uint32_t levels = depth == 16 ? 65536u : 1u << depth;
        std::vector<std::vector<uint32_t>> values(s.height, std::vector<uint32_t>(s.width));
        for (uint32_t y = 0; y < s.height; ++y)
        {
            // Rounded up to whole bytes: 11 pixels of 4 bits are 44 bits, and (44 + 7) / 8 = 6.
            // The zero filling matters because narrow samples are ORed in.
            Bytes row((s.width * depth + 7) / 8, 0);
            for (uint32_t x = 0; x < s.width; ++x)
            {
                // x + 3 * y takes every value from 0 to 16 here, and an odd factor maps values one
                // to one modulo a power of two. At depths 1, 2 and 4 every grey level therefore
                // occurs in the image.
                const uint32_t v = ((x + 3 * y) * 2654435761u) % levels;
                values[y][x] = v;
                if (depth == 16)
                {
                    row[2 * x] = static_cast<uint8_t>(v >> 8);
                    row[2 * x + 1] = static_cast<uint8_t>(v);
                }
                else
                {
                    const uint32_t bit = x * depth;
                    // Samples fill each byte from its high bits down. At depth 2, x = 5 gives bit
                    // 10, so it goes into byte 1 with a shift of 8 - 2 - 2 = 4; at depth 8 the
                    // shift is 0.
                    row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
                }
            }
            s.rows.push_back(row);
        }
        const Decoded d = Decode(Encode(s));
        ASSERT_EQ(d.status, KPng::Status::Ok) << depth;
        ASSERT_TRUE(d.info.indexed);
        // The ramp is the same for every depth, because pixels come back as 8-bit grey levels and
        // not as raw samples.
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ(d.info.palette[i][0], i);
            ASSERT_EQ(d.info.palette[i][2], i);
            ASSERT_EQ(d.info.palette[i][3], 255);
        }
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
            {
                const uint32_t v = values[y][x];
                // 16-bit samples keep their high byte, while narrower ones are stretched so that
                // the top level becomes 255: at depth 4 a 7 gives 7 * 255 / 15 = 119. The division
                // leaves no remainder, as 1, 3, 15 and 255 all divide 255.
                const uint32_t expected = depth == 16 ? v >> 8 : v * 255u / (levels - 1u);
                ASSERT_EQ(*d.Pixel(x, y), expected) << depth << " " << x;
            }
    }
}

TEST(KPngCodec, PalettesOfSmallDepthsAndTheirTransparency)
{
    for (const int depth : {2, 4, 8})
    {
        Source s;
        s.width = 7;
        s.height = 5;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.depth = depth;
        // Interlacing one of the narrow depths also tests the unpacking of samples across the
        // Adam7 passes.
        s.interlaced = depth == 4;
        // Each colour follows its own formula, so swapped channels show. At depth 8 the products
        // wrap modulo 256: entry 100 has red 300 - 256 = 44.
        for (int i = 0; i < (1 << depth); ++i)
            s.palette.push_back(
                png_color{static_cast<png_byte>(i * 3), static_cast<png_byte>(i * 5), static_cast<png_byte>(255 - i)});
        // Shorter than even the smallest palette, which has 4 entries; those beyond the third must
        // come out with alpha 255.
        s.transAlpha = {0, 77, 200};
        for (uint32_t y = 0; y < s.height; ++y)
        {
            Bytes row((s.width * depth + 7) / 8, 0);
            for (uint32_t x = 0; x < s.width; ++x)
            {
                const uint32_t v = (x + y) % (1u << depth);
                const uint32_t bit = x * depth;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
            }
            s.rows.push_back(row);
        }
        const Decoded d = Decode(Encode(s));
        ASSERT_EQ(d.status, KPng::Status::Ok) << depth;
        ASSERT_TRUE(d.info.indexed);
        EXPECT_EQ(d.info.paletteCount, 1 << depth);
        for (int i = 0; i < (1 << depth); ++i)
        {
            EXPECT_EQ(d.info.palette[i][0], 255 - i);
            EXPECT_EQ(d.info.palette[i][1], static_cast<uint8_t>(i * 5));
            EXPECT_EQ(d.info.palette[i][2], static_cast<uint8_t>(i * 3));
            EXPECT_EQ(d.info.palette[i][3], i == 0 ? 0 : i == 1 ? 77 : i == 2 ? 200 : 255) << i;
        }
        // Unlike grey samples, palette indexes must come back unscaled, whatever depth they were
        // packed in.
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
                ASSERT_EQ(*d.Pixel(x, y), (x + y) % (1u << depth)) << depth;
    }
}

TEST(KPngCodec, TransparentColoursBecomeAlpha)
{
    Source grey;
    grey.width = 2;
    grey.height = 1;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.transGray = true;
    grey.grayLevel = 40;
    grey.rows = {{40, 41}};
    const Decoded g = Decode(Encode(grey));
    ASSERT_EQ(g.status, KPng::Status::Ok);
    // The transparent grey level appears as alpha 0 in its own ramp entry, while the neighbouring
    // level stays opaque.
    EXPECT_EQ(g.info.palette[40][3], 0);
    EXPECT_EQ(g.info.palette[41][3], 255);

    Source rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {{1, 2, 3, 4, 5, 6}};
    rgb.transGray = false;
    const Decoded opaque = Decode(Encode(rgb));
    ASSERT_EQ(opaque.status, KPng::Status::Ok);
    EXPECT_EQ(opaque.Pixel(0, 0)[3], 255);
    // The second pixel is 4, 5, 6 in red, green, blue order, so its first output byte is the blue
    // 6.
    EXPECT_EQ(opaque.Pixel(1, 0)[0], 6);
}

// ---------------------------------------------------------------- writing

TEST(KPngCodec, WrittenImagesReadBackEqual)
{
    std::mt19937 rng(7);
    for (const bool indexed : {false, true})
        for (const bool translucent : {false, true})
        {
            KPng::ImageInfo image;
            image.width = 17;
            image.height = 6;
            image.indexed = indexed;
            for (int i = 0; i < 256; ++i)
            {
                image.palette[i][0] = Random8(rng);
                image.palette[i][1] = Random8(rng);
                image.palette[i][2] = Random8(rng);
                image.palette[i][3] = translucent && i == 200 ? 10 : 255;
            }
            const size_t rowBytes = image.width * (indexed ? 1 : 4);
            Bytes pixels(rowBytes * image.height);
            for (uint8_t& b : pixels)
                b = Random8(rng);
            // Every fourth byte of a colour pixel is its alpha; setting these to 255 gives a fully
            // opaque image, which must still read back with four channels.
            if (!translucent && !indexed)
                for (size_t i = 3; i < pixels.size(); i += 4)
                    pixels[i] = 255;
            std::vector<const uint8_t*> rows;
            for (uint32_t y = 0; y < image.height; ++y)
                rows.push_back(pixels.data() + y * rowBytes);
            MemoryStream out;
            ASSERT_EQ(KPng::Write(out, image, rows.data()), KPng::Status::Ok);
            const bool hasTRNS = std::search(out.data.begin(), out.data.end(), "tRNS", "tRNS" + 4) != out.data.end();
            // A tRNS chunk is expected just for a palette with an alpha below 255; colour images
            // carry alpha in their pixels.
            EXPECT_EQ(hasTRNS, indexed && translucent);

            const Decoded d = Decode(out.data);
            ASSERT_EQ(d.status, KPng::Status::Ok);
            EXPECT_EQ(d.info.indexed, indexed);
            EXPECT_EQ(d.pixels, pixels);
            if (indexed)
            {
                EXPECT_EQ(d.info.paletteCount, 256);
                EXPECT_EQ(std::memcmp(d.info.palette, image.palette, sizeof image.palette), 0);
            }
        }
}

TEST(KPngCodec, AWriterThatThrowsFailsCleanly)
{
    struct Failing : MemoryStream
    {
        void Write(const uint8_t*, size_t) override { throw std::runtime_error("disk full"); }
    } out;
    KPng::ImageInfo image;
    image.width = image.height = 4;
    Bytes pixels(64, 1);
    const uint8_t* rows[4] = {pixels.data(), pixels.data() + 16, pixels.data() + 32, pixels.data() + 48};
    EXPECT_EQ(KPng::Write(out, image, rows), KPng::Status::Failed);
    // The stream still throws on writing, so getting TooLarge instead of Failed shows that a zero
    // side is refused before any output.
    image.width = 0;
    EXPECT_EQ(KPng::Write(out, image, rows), KPng::Status::TooLarge);
}

// ---------------------------------------------------------------- damaged files

Bytes SmallImage()
{
    // With 9 pixels of 4 bytes a row takes 36 bytes. The throwing-stream check further down sizes
    // its buffers by these numbers, so they must change together.
    Source s;
    s.width = 9;
    s.height = 8;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (uint32_t y = 0; y < s.height; ++y)
    {
        Bytes row(s.width * 4);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(i * 7 + y);
        s.rows.push_back(row);
    }
    return Encode(s);
}

// Stores v with its high byte first, as PNG does: 1000000 is 0x000F4240 and becomes 00 0F 42 40.
// The caller must make sure that four bytes exist from at onwards.
void PutBE32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

TEST(KPngCodec, TruncatedDamagedAndHugeFilesFail)
{
    const Bytes good = SmallImage();
    ASSERT_EQ(Decode(good).status, KPng::Status::Ok);
    // The longest prefix tried has size - 13 bytes, so it lacks just the last checksum byte before
    // the end chunk.
    for (size_t n = 0; n + 12 < good.size(); ++n)  // the last 12 bytes are the end chunk, not read
        ASSERT_NE(Decode(Bytes(good.begin(), good.begin() + n)).status, KPng::Status::Ok) << n;

    Bytes badCRC = good;
    // The signature takes 8 bytes, the chunk length 4, its type 4 and the header data 13, which
    // puts the checksum at byte 29.
    badCRC[29] ^= 1;  // the IHDR's CRC
    EXPECT_EQ(Decode(badCRC).status, KPng::Status::Failed);
    EXPECT_EQ(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'}).status, KPng::Status::Failed);

    // A header that claims 1,000,000 x 1,000,000 pixels, with a right CRC.
    Bytes huge = good;
    PutBE32(huge, 16, 1000000);
    PutBE32(huge, 20, 1000000);
    // A chunk's checksum covers its type and data but not its length, hence 4 + 13 = 17 bytes from
    // offset 12. With a stale checksum the file could be refused for that instead of for its size.
    PutBE32(huge, 29, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), huge.data() + 12, 17)));
    MemoryStream stream(huge);
    KPng::Reader reader(stream);
    KPng::ImageInfo info;
    EXPECT_NE(reader.ReadInfo(info), KPng::Status::Ok);

    struct Throwing : MemoryStream
    {
        using MemoryStream::MemoryStream;
        size_t Read(uint8_t* b, size_t n) override
        {
            // The signature and header chunk end at byte 33, so the exception comes after them.
            // Whether it strikes in ReadInfo or in ReadRows depends on how the reader fetches its
            // data, and the branch below accepts both.
            if (read > 40)
                throw std::runtime_error("gone");
            return MemoryStream::Read(b, n);
        }
    };
    Throwing throwing(good);
    KPng::Reader second(throwing);
    KPng::ImageInfo secondInfo;
    Bytes pixels(9 * 8 * 4);
    std::vector<uint8_t*> rows(8);
    for (int y = 0; y < 8; ++y)
        rows[y] = pixels.data() + y * 36;
    const KPng::Status head = second.ReadInfo(secondInfo);
    if (head == KPng::Status::Ok)
        EXPECT_EQ(second.ReadRows(rows.data()), KPng::Status::Failed);
    else
        EXPECT_EQ(head, KPng::Status::Failed);
    // Whichever step failed, ReadRows must keep returning Failed instead of resuming a broken
    // decode.
    EXPECT_EQ(second.ReadRows(rows.data()), KPng::Status::Failed);  // once only
}

// Makes every chunk's CRC right again, so that damage reaches the decoder behind the checks.
void FixCRCs(Bytes& b)
{
    // Chunks start after the 8-byte signature, and each takes 12 bytes for length, type and
    // checksum besides its data.
    size_t at = 8;
    while (at + 12 <= b.size())
    {
        const uint32_t length =
            (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
        // The loop condition keeps this subtraction from wrapping. A damaged length that reaches
        // past the end stops the walk, as the next chunk can no longer be found.
        if (length > b.size() - at - 12)
            return;
        PutBE32(b, at + 8 + length, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), b.data() + at + 4, length + 4)));
        at += 12 + length;
    }
}

TEST(KPngCodec, FuzzedFilesNeverReadOrWritePastTheirRows)
{
    const Bytes good = SmallImage();
    std::mt19937 rng(2024);
    int decoded = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b = good;
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < changes; ++k)
            b[rng() % b.size()] = Random8(rng);
        // About half the rounds get matching checksums, so the damage reaches the code behind
        // them; the others meet the checksum tests too.
        if (rng() % 2 == 0)
            FixCRCs(b);
        if (rng() % 4 == 0)
            b.resize(rng() % b.size());
        // Caps an image at 1048576 pixels, so that a damaged header cannot make the test allocate
        // gigabytes over 3000 rounds.
        const Decoded d = Decode(b, 1u << 20);
        if (d.status == KPng::Status::Ok)
        {
            ++decoded;
            ASSERT_LE(d.info.width, KPng::MaxSide);
            ASSERT_LE(d.info.height, KPng::MaxSide);
        }
    }
    EXPECT_GT(decoded, 0);  // damage to ancillary bytes can still decode
}

}  // namespace
