// The image files of KBitmap: PNG through the platform codec, TGA read here.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/KException.h"
#include "graphics/KBitmap.h"
#include "io/KResourcePack.h"
#include "io/KStdFileStream.h"
#include "io/KStream.h"
#include "platform/png/KPngCodec.h"

namespace
{

// The framework's stream as the codec's byte source and sink.
class PngStream : public KPng::Stream
{
public:
    explicit PngStream(KStream& s) : stream(s) {}
    size_t Read(uint8_t* buffer, size_t length) override
    {
        // A stream may hand over less than was asked, so the loop goes on until length is met or a
        // read gives 0 or less. A result below length tells the codec that the data ended early.
        size_t done = 0;
        while (done < length)
        {
            // The stream counts in int32_t while the codec counts in size_t; pieces of at most 1
            // MiB keep the cast in range for any length.
            const int32_t piece = static_cast<int32_t>(std::min<size_t>(length - done, 1 << 20));
            const int32_t got = stream.Read(buffer + done, piece);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        return done;
    }
    void Write(const uint8_t* bytes, size_t length) override
    {
        while (length > 0)
        {
            const int32_t piece = static_cast<int32_t>(std::min<size_t>(length, 1 << 20));
            stream.Write(bytes, piece);
            bytes += piece;
            length -= static_cast<size_t>(piece);
        }
    }
    void Flush() override { stream.Flush(); }

private:
    // Held by reference: the stream must outlive this adapter.
    KStream& stream;
};

[[noreturn]] void RaisePng(KPng::Status status)
{
    // The cases need no break because KRaise does not come back. Statuses without a text of their
    // own share the general message.
    switch (status)
    {
    case KPng::Status::NoReadStruct: KRaise("Could not initialize libpng.");
    case KPng::Status::NoInfoStruct: KRaise("Could not initialize libpng info structure.");
    case KPng::Status::PaletteTooLarge: KRaise("Error loading PNG palette.");
    default: KRaise("Error loading a PNG file.");
    }
}

uint32_t Word(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    // The first argument lands in the lowest byte: Word(1, 2, 3, 4) is 0x04030201. SavePNG takes
    // palette words apart in the same order, so the two must change together.
    return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha) << 24;
}

// One TGA pixel of the given byte depth as a pixel word.
uint32_t TgaPixel(const uint8_t* p, int32_t bytes)
{
    switch (bytes)
    {
    case 4: return Word(p[0], p[1], p[2], p[3]);
    case 3: return Word(p[0], p[1], p[2], 255);
    case 2:
    {
        // Five bits per channel, blue lowest, are moved to the top of each byte, so a full channel
        // becomes 248, not 255. The top bit selects alpha 128 or 0: 0xFC00 has red 31 and the top
        // bit set, which gives 0x80F80000.
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        return Word(uint8_t((v & 31) << 3), uint8_t(((v >> 5) & 31) << 3), uint8_t(((v >> 10) & 31) << 3),
                    (v & 0x8000) != 0 ? 128 : 0);
    }
    // A single byte is a grey level, copied to all three colours and made opaque.
    default: return Word(p[0], p[0], p[0], 255);
    }
}

// Reads count values of the given byte size, run-length encoded, into values (room for count);
// a run or a raw packet that reaches past the last value is cut there.
void ReadRunLength(KStream& stream, uint8_t* values, int64_t count, int32_t size)
{
    int64_t done = 0;
    // Room for the largest value; the callers pass a size of 1 to 4.
    uint8_t value[4];
    while (done < count)
    {
        uint8_t header = 0;
        stream.ReadExactly(&header, 1);
        // The low seven bits hold the length less one, so a packet covers 1 to 128 values. Header
        // 0x85 is a run of 6; with only 4 values left, n is 4 and the write stays inside values.
        const int64_t n = std::min<int64_t>((header & 0x7F) + 1, count - done);
        if ((header & 0x80) != 0)
        {
            stream.ReadExactly(value, size);
            for (int64_t i = 0; i < n; ++i)
                std::memcpy(values + (done + i) * size, value, static_cast<size_t>(size));
            // A run cut at the end still used its whole value.
        }
        else
        {
            stream.ReadExactly(values + done * size, static_cast<int32_t>(n * size));
            // Raw values past the image are read and dropped.
            for (int64_t i = n; i < (header & 0x7F) + 1; ++i)
                stream.ReadExactly(value, size);
        }
        done += n;
    }
}

}  // namespace

void KBitmap::LoadPNG(KStream& stream)
{
    // The old image goes before anything is read, so a load that fails at the header does not
    // leave it behind.
    ReleaseStorage();
    PngStream source(stream);
    KPng::Reader reader(source);
    KPng::ImageInfo info;
    const KPng::Status head = reader.ReadInfo(info);
    if (head != KPng::Status::Ok)
        RaisePng(head);
    const int32_t w = static_cast<int32_t>(info.width);
    const int32_t h = static_cast<int32_t>(info.height);
    try
    {
        // ReadInfo has to come first: the size, the kind of image and the palette it fills in
        // decide which storage is created, and ReadRows later decodes into that storage.
        if (info.indexed)
        {
            uint32_t palette[256];
            for (int i = 0; i < 256; ++i)
                palette[i] = Word(info.palette[i][0], info.palette[i][1], info.palette[i][2], info.palette[i][3]);
            CreateIndexed(w, h, palette);
        }
        else
            Create(w, h, true);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory is reported as an ordinary load error, with no half-made storage
        // kept.
        ReleaseStorage();
        KRaise("Error loading a PNG file.");
    }
    // The codec writes straight into the bitmap through one pointer per row. Index rows are
    // GetIndexStride() bytes apart, while pixel rows follow each other at exactly w words.
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = info.indexed ? GetIndices() + int64_t(y) * GetIndexStride()
                                                    : reinterpret_cast<uint8_t*>(GetPixels() + int64_t(y) * w);
    const KPng::Status body = reader.ReadRows(rows.data());
    if (body != KPng::Status::Ok)
    {
        // Some rows may already be decoded; they are dropped so that a broken file does not leave
        // a partial picture.
        ReleaseStorage();
        RaisePng(body);
    }
    ResetClipRect();
}

void KBitmap::LoadPNGFile(const KString& path)
{
    KStdFileStream file(path, KStdFileStream::FlagRead);
    LoadPNG(file);
}

void KBitmap::SavePNG(KStream& stream)
{
    if (IsEmpty() || GetPixels() == nullptr)
        KRaise("Empty image cannot be saved to PNG.");
    KPng::ImageInfo info;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.indexed = IsIndexed();
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    if (info.indexed)
    {
        // The reverse of Word: the lowest byte goes first, as LoadPNG expects when it builds the
        // palette. All 256 entries are written, whether or not a pixel uses them.
        const uint32_t* palette = GetPalette();
        for (int i = 0; i < 256; ++i)
        {
            info.palette[i][0] = uint8_t(palette[i]);
            info.palette[i][1] = uint8_t(palette[i] >> 8);
            info.palette[i][2] = uint8_t(palette[i] >> 16);
            info.palette[i][3] = uint8_t(palette[i] >> 24);
        }
        info.paletteCount = 256;
        for (int32_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = GetIndices() + int64_t(y) * GetIndexStride();
    }
    else
        for (int32_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = reinterpret_cast<const uint8_t*>(GetPixels() + int64_t(y) * width);
    PngStream sink(stream);
    const KPng::Status status = KPng::Write(sink, info, rows.data());
    if (status != KPng::Status::Ok)
        RaisePng(status);
}

void KBitmap::SavePNGFile(const KString& path)
{
    // A new file replaces the old one only once it is whole.
    KSafeFileStream file(path);
    SavePNG(file);
    // Must stay after SavePNG: when that raises, this line is not reached.
    file.Commit();
}

// Reads in file order: header, skipped identification field, colour map, then pixels, with the row
// order put right at the end. A width or height below 1 is no error; it returns with the old image
// already released.
void KBitmap::LoadTGA(KStream& stream, bool withSystemBitmap)
{
    ReleaseStorage();
    uint8_t header[18];
    int32_t got = 0;
    while (got < 18)
    {
        const int32_t n = stream.Read(header + got, 18 - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < 18)
        KStream::RaiseInvalidContents("No TGA header present.");
    // Header numbers are stored low byte first. s16 reads them as signed, so bytes 0xFF 0xFF give
    // -1, and a usable width or height lies in 1 to 32767.
    const auto u16 = [&](int at) { return int32_t(header[at]) | int32_t(header[at + 1]) << 8; };
    const auto s16 = [&](int at) { return static_cast<int32_t>(static_cast<int16_t>(u16(at))); };
    // Byte 0 is the length of the identification field, which sits between the header and the
    // colour map.
    stream.Seek(header[0], KStream::FromCurrent);
    const bool mapped = header[1] != 0;
    // Bit 3 of the image type marks the run-length forms: 9, 10 and 11 against the raw 1, 2 and 3.
    const bool runLength = (header[2] & 8) != 0;
    const int32_t mapLength = s16(5);
    const int32_t mapBits = header[7];
    // Only 24- and 32-bit map entries have a reader; a negative length is no length.
    if (mapped && (mapLength < 0 || mapLength > 256 || (mapBits != 24 && mapBits != 32)))
        KStream::RaiseInvalidContents("Invalid TGA header.");
    const int32_t w = s16(12);
    const int32_t h = s16(14);
    if (w < 1 || h < 1)
        return;
    // 32767 x 32767 pixels still fit in 32 bits, but their bytes do not, hence the 64-bit count.
    const int64_t count = int64_t(w) * h;
    // The image must fit in what the stream still holds (a run packet of 1 + value bytes gives at
    // most 128 values), so a header cannot make a huge bitmap out of a small file.
    const int32_t depth = header[16];
    const bool known = mapped || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    const int64_t valueBytes = !known ? 0 : mapped ? 1 : depth / 8;
    const int64_t mapBytes = mapped ? int64_t(mapLength) * (mapBits / 8) : 0;
    // The smallest number of bytes the image can take. For 300 run-length pixels of 24 bits that
    // is 3 packets of 1 + 3 bytes, 12 in all; raw they need 900. An unknown depth needs none, as
    // no pixels are read for it.
    const int64_t least = mapBytes + (!known      ? 0
                                      : runLength ? (count + 127) / 128 * (1 + valueBytes)
                                                  : count * valueBytes);
    const int64_t left = KStream::BytesLeft(stream);
    // A negative left skips the check.
    if (left >= 0 && least > left)
        KStream::RaiseReadError();

    if (mapped)
    {
        uint32_t palette[256];
        // Entries past mapLength stay opaque black, so an index beyond the map still finds a
        // defined colour.
        std::fill(std::begin(palette), std::end(palette), Word(0, 0, 0, 255));
        const int32_t entry = mapBits / 8;
        for (int32_t i = 0; i < mapLength; ++i)
        {
            uint8_t p[4];
            stream.ReadExactly(p, entry);
            palette[i] = TgaPixel(p, entry);
        }
        CreateIndexed(w, h, palette);
        // Gathered without gaps first, because run-length packets may cross row ends and the
        // bitmap's index stride may differ from w; the rows are then copied one by one.
        std::vector<uint8_t> indices(static_cast<size_t>(count), 0);
        if (runLength)
            ReadRunLength(stream, indices.data(), count, 1);
        else
        {
            // One bulk read; indices it did not deliver stay 0.
            int64_t done = 0;
            while (done < count)
            {
                const int32_t n =
                    stream.Read(indices.data() + done, static_cast<int32_t>(std::min<int64_t>(count - done, 1 << 20)));
                if (n <= 0)
                    break;
                done += n;
            }
        }
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(GetIndices() + int64_t(y) * GetIndexStride(), indices.data() + int64_t(y) * w,
                        static_cast<size_t>(w));
    }
    else
    {
        Create(w, h, withSystemBitmap);
        uint32_t* pixels = GetPixels();
        // An unknown depth still gives a bitmap of the stated size, with every pixel word 0.
        if (!known)
            std::fill_n(pixels, count, 0u);
        else
        {
            const int32_t bytes = depth / 8;
            std::vector<uint8_t> data;
            if (runLength)
            {
                // The whole image is unpacked before conversion, since a packet may run on into
                // the next row.
                data.resize(static_cast<size_t>(count * bytes));
                ReadRunLength(stream, data.data(), count, bytes);
                for (int64_t i = 0; i < count; ++i)
                    pixels[i] = TgaPixel(data.data() + i * bytes, bytes);
            }
            else
            {
                // Raw data needs only one row in memory, at most 32767 x 4 bytes, which keeps w *
                // bytes well inside int32_t.
                data.resize(static_cast<size_t>(w) * bytes);
                for (int32_t y = 0; y < h; ++y)
                {
                    stream.ReadExactly(data.data(), w * bytes);
                    for (int32_t x = 0; x < w; ++x)
                        pixels[int64_t(y) * w + x] = TgaPixel(data.data() + int64_t(x) * bytes, bytes);
                }
            }
        }
    }
    // Bit 5 of the descriptor says that the top row comes first. When it is clear, the rows were
    // stored from the bottom up and have to be turned over.
    if ((header[17] & 0x20) == 0)
        FlipVertical();
    ResetClipRect();
}

void KBitmap::LoadFromResource(KResource& resource, bool withSystemBitmap)
{
    // From the entry's start every time: the rewound memory stream, or inflating over it.
    LoadTGA(resource.OpenStream(100), withSystemBitmap);
}
