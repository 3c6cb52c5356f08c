#pragma once
// Writes a 32-bit picture as a PNG file. Pixels are 0xAARRGGBB words, which is blue, green, red,
// alpha in memory on x86_64: the layout of the window system's back buffers.
#include <cstdint>
#include <string>

namespace KTestHost
{

// strideBytes: distance between rows (at least width x 4). With keepAlpha false the file is RGB
// and the alpha bytes are ignored (window back buffers often leave them 0). Returns false and sets
// `error` when the picture is empty or the file cannot be written.
bool WritePngBGRA(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
                  bool keepAlpha, std::string* error = nullptr);

}  // namespace KTestHost
