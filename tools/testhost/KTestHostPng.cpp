/*
 * Checks the picture, packs its rows without padding and hands them to libpng's simplified writer.
 * Each failure takes one path that fills the optional error text and returns false.
 */
#include "testhost/KTestHostPng.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace KTestHost
{

bool WritePngBGRA(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
                  bool keepAlpha, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    // The upper bound also keeps the int32_t products below in range: 32768 x 4 is 131072 bytes
    // per row.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return fail("no picture to write");
    // A width of 3 needs at least 12 bytes per row; 16 passes as padded, 14 fails because rows
    // must start on whole pixels.
    if (strideBytes < width * 4 || strideBytes % 4 != 0)
        return fail("row stride too small for the width");

    // Packed copy in the file's component order (B, G, R [, A]); the writer turns it into RGB(A).
    const int components = keepAlpha ? 4 : 3;
    std::vector<uint8_t> packed(static_cast<size_t>(width) * static_cast<size_t>(height) * components);
    for (int32_t y = 0; y < height; ++y)
    {
        // The stride counts bytes, so the row is found through a byte pointer, not by stepping in
        // pixels.
        const uint8_t* row = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * strideBytes;
        uint8_t* out = packed.data() + static_cast<size_t>(y) * width * components;
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t p = 0;
            std::memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
            out[0] = static_cast<uint8_t>(p);        // blue
            out[1] = static_cast<uint8_t>(p >> 8);   // green
            out[2] = static_cast<uint8_t>(p >> 16);  // red
            if (keepAlpha)
                out[3] = static_cast<uint8_t>(p >> 24);
            out += components;
        }
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = keepAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // The row stride is given in components, which are one byte each in these formats; the 0 asks
    // for no conversion to 8 bits.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, packed.data(), width * components, nullptr);
    std::string message = image.message;
    png_image_free(&image);
    if (ok == 0)
        return fail(path + ": " + (message.empty() ? std::string("cannot write the PNG file") : message));
    return true;
}

}  // namespace KTestHost
