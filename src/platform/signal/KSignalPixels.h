#pragma once
// 32-bit pixel rectangles: whole-pixel copy and fill. Row steps are in bytes, so a
// rectangle inside a larger image passes the image's row length. Callers clip; a
// width or height of 0 or less does nothing.
#include <cstdint>

namespace KSignal
{

// Copies width x height pixels, all four bytes of each; the rectangles must not overlap.
void CopyPixels32(const uint32_t* src, int srcStepBytes, uint32_t* dst, int dstStepBytes, int width, int height);
// The same for rectangles that may overlap (a bitmap blitted onto itself): every pixel ends as
// the source held it before the call.
void MovePixels32(const uint32_t* src, int srcStepBytes, uint32_t* dst, int dstStepBytes, int width, int height);
// Sets width x height pixels to value.
void FillPixels32(uint32_t value, uint32_t* dst, int dstStepBytes, int width, int height);
// One row of n pixels.
void FillPixels32(uint32_t value, uint32_t* dst, int n);

}  // namespace KSignal
