// PNG reading and writing over Debian's libpng, behind byte-stream callbacks. Images come out
// and go in as 8-bit palette indexes (palette and grey images) or as blue, green, red, alpha
// bytes (every other colour type: 16-bit channels are stripped, grey with alpha becomes grey
// RGB, interlaced images are assembled). No libpng type shows here, and no exception crosses
// libpng: a callback that throws stops the work, which then reports Failed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KPng
{

enum class Status
{
    Ok,
    NoReadStruct,     // libpng could not make its read or write structure
    NoInfoStruct,     // libpng could not make its info structure
    Failed,           // a libpng error, a short read or a callback that threw
    PaletteTooLarge,  // a palette of more than 256 entries
    TooLarge,         // wider or taller than MaxSide
};

// The largest side an image may have; larger ones are refused before any row is allocated.
constexpr uint32_t MaxSide = 32768;

// The bytes of an image file. Read answers how many bytes it gave (fewer than asked only at the
// end); Write and Flush serve the writer.
class Stream
{
public:
    virtual ~Stream() = default;
    virtual size_t Read(uint8_t*, size_t) { return 0; }
    virtual void Write(const uint8_t*, size_t) {}
    virtual void Flush() {}
};

struct ImageInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;  // rows of one index byte per pixel; otherwise four bytes B, G, R, A
    // Blue, green, red, alpha of each entry; the grey ramp for grey images. Entries past
    // paletteCount are opaque black.
    uint8_t palette[256][4] = {};
    int32_t paletteCount = 0;
};

// One PNG image read from a stream: ReadInfo, then ReadRows once.
class Reader
{
public:
    explicit Reader(Stream& stream);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // [any thread] The header and palette, with the transforms set up.
    Status ReadInfo(ImageInfo& info);
    // [any thread] Every row, top first: rows[y] has room for width bytes (indexed) or
    // width x 4 bytes.
    Status ReadRows(uint8_t* const* rows);

    struct State;  // libpng's structures and the stream, opaque here

private:
    State* state;
};

// [any thread] Writes an image at compression level 9: an indexed one as a palette image of
// 256 entries (with their alphas only when one is not 255), any other one from rows of
// B, G, R, A bytes as RGB with alpha.
Status Write(Stream& stream, const ImageInfo& info, const uint8_t* const* rows);

}  // namespace KPng
