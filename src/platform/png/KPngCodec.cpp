#include "platform/png/KPngCodec.h"

#include <png.h>

#include <csetjmp>

// libpng reports errors by longjmp. The functions that call setjmp hold only plain data, and
// every callback turns an exception into a failure flag before libpng sees it, so no C++ object
// with a destructor lies between a setjmp and its longjmp.

namespace KPng
{

struct Reader::State
{
    Stream* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool infoRead = false;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;
};

namespace
{

struct WriterState
{
    Stream* stream = nullptr;
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

size_t SafeRead(Stream& stream, uint8_t* data, size_t length)
{
    try
    {
        return stream.Read(data, length);
    }
    catch (...)
    {
        return 0;
    }
}

bool SafeWrite(Stream& stream, const uint8_t* data, size_t length)
{
    try
    {
        stream.Write(data, length);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SafeFlush(Stream& stream)
{
    try
    {
        stream.Flush();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void ReadCallback(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<Reader::State*>(png_get_io_ptr(png));
    if (SafeRead(*state->stream, data, length) < length)
        png_error(png, "read error");
}

void WriteCallback(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<WriterState*>(png_get_io_ptr(png));
    if (!SafeWrite(*state->stream, data, length))
        png_error(png, "write error");
}

void FlushCallback(png_structp png)
{
    auto* state = static_cast<WriterState*>(png_get_io_ptr(png));
    if (!SafeFlush(*state->stream))
        png_error(png, "flush error");
}

// Sets up the transforms that make every row 1 or 4 bytes per pixel; fills the palette.
Status PrepareRead(Reader::State* s, ImageInfo* out)
{
    png_structp png = s->png;
    png_infop info = s->info;
    if (setjmp(png_jmpbuf(png)))
        return Status::Failed;

    png_set_read_fn(png, s, ReadCallback);
    png_set_user_limits(png, MaxSide, MaxSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width > MaxSide || height > MaxSide)
        return Status::TooLarge;

    for (int i = 0; i < 256; ++i)
    {
        out->palette[i][0] = out->palette[i][1] = out->palette[i][2] = 0;
        out->palette[i][3] = 255;
    }
    out->paletteCount = 0;
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    const bool hasTrans = png_get_tRNS(png, info, &transAlpha, &transCount, &transColor) & PNG_INFO_tRNS;

    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY)
    {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        for (int i = 0; i < 256; ++i)
            out->palette[i][0] = out->palette[i][1] = out->palette[i][2] = static_cast<uint8_t>(i);
        out->paletteCount = 256;
        // A transparent grey level becomes a transparent palette entry.
        if (hasTrans && transColor != nullptr)
        {
            unsigned level = transColor->gray;
            if (depth == 16)
                level >>= 8;
            else if (depth < 8)
                level = level * 255u / ((1u << depth) - 1u);
            if (level < 256)
                out->palette[level][3] = 0;
        }
        out->indexed = true;
    }
    else if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        if (depth < 8)
            png_set_packing(png);
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        if (count > 256)
            return Status::PaletteTooLarge;
        for (int i = 0; i < count; ++i)
        {
            out->palette[i][0] = entries[i].blue;
            out->palette[i][1] = entries[i].green;
            out->palette[i][2] = entries[i].red;
        }
        if (hasTrans && transAlpha != nullptr)
            for (int i = 0; i < transCount && i < 256; ++i)
                out->palette[i][3] = transAlpha[i];
        out->paletteCount = count;
        out->indexed = true;
    }
    else
    {
        if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_RGB)
        {
            if (hasTrans)
                png_set_tRNS_to_alpha(png);
            else
                png_set_filler(png, 255, PNG_FILLER_AFTER);
        }
        png_set_bgr(png);
        out->indexed = false;
    }
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);

    s->rowBytes = png_get_rowbytes(png, info);
    if (s->rowBytes != static_cast<size_t>(width) * (out->indexed ? 1u : 4u))
        return Status::Failed;
    out->width = s->width = width;
    out->height = s->height = height;
    s->infoRead = true;
    return Status::Ok;
}

Status ReadImage(Reader::State* s, uint8_t* const* rows)
{
    if (setjmp(png_jmpbuf(s->png)))
        return Status::Failed;
    png_read_image(s->png, const_cast<png_bytepp>(rows));
    return Status::Ok;
}

Status WriteImage(png_structp png, png_infop info, WriterState* s, const ImageInfo* image, const uint8_t* const* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return Status::Failed;
    png_set_write_fn(png, s, WriteCallback, FlushCallback);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image->width, image->height, 8,
                 image->indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    png_byte alphas[256];
    if (image->indexed)
    {
        bool translucent = false;
        for (int i = 0; i < 256; ++i)
        {
            entries[i].red = image->palette[i][2];
            entries[i].green = image->palette[i][1];
            entries[i].blue = image->palette[i][0];
            alphas[i] = image->palette[i][3];
            translucent = translucent || alphas[i] != 255;
        }
        png_set_PLTE(png, info, entries, 256);
        if (translucent)
            png_set_tRNS(png, info, alphas, 256, nullptr);
    }
    else
        png_set_bgr(png);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image->height; ++y)
        png_write_row(png, rows[y]);
    png_write_end(png, nullptr);
    return Status::Ok;
}

}  // namespace

Reader::Reader(Stream& stream) : state(new State)
{
    state->stream = &stream;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (state->png != nullptr)
        state->info = png_create_info_struct(state->png);
}

Reader::~Reader()
{
    if (state->png != nullptr)
        png_destroy_read_struct(&state->png, state->info != nullptr ? &state->info : nullptr, nullptr);
    delete state;
}

Status Reader::ReadInfo(ImageInfo& info)
{
    if (state->png == nullptr)
        return Status::NoReadStruct;
    if (state->info == nullptr)
        return Status::NoInfoStruct;
    if (state->infoRead)
        return Status::Failed;
    return PrepareRead(state, &info);
}

Status Reader::ReadRows(uint8_t* const* rows)
{
    if (state->png == nullptr || state->info == nullptr || !state->infoRead)
        return Status::Failed;
    state->infoRead = false;  // one image per reader
    return ReadImage(state, rows);
}

Status Write(Stream& stream, const ImageInfo& image, const uint8_t* const* rows)
{
    if (image.width < 1 || image.height < 1 || image.width > MaxSide || image.height > MaxSide)
        return Status::TooLarge;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return Status::NoReadStruct;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return Status::NoInfoStruct;
    }
    WriterState state;
    state.stream = &stream;
    const Status status = WriteImage(png, info, &state, &image, rows);
    png_destroy_write_struct(&png, &info);
    return status;
}

}  // namespace KPng
