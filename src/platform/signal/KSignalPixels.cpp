/*
 * Copies, moves and fills rectangles of 32-bit pixels inside larger images. The rectangle
 * functions walk rows through byte pointers, because the row steps are byte counts, and touch only
 * width pixels per row, leaving the bytes between rows as they were. The overlapping move also
 * chooses its row order from the two start addresses, and the rectangle fill hands its rows to the
 * one-row fill.
 */
#include "platform/signal/KSignalPixels.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KSignal
{

void CopyPixels32(const uint32_t* src, int srcStepBytes, uint32_t* dst, int dstStepBytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    // Widened before the multiplication, so a large width cannot overflow int. A width of 3 gives
    // 12 bytes; with a step of 16 the last 4 bytes of the row stay unchanged.
    const size_t rowBytes = sizeof(uint32_t) * static_cast<size_t>(width);
    for (int y = 0; y < height; ++y)
    {
        std::memcpy(d, s, rowBytes);
        s += srcStepBytes;
        d += dstStepBytes;
    }
}

void MovePixels32(const uint32_t* src, int srcStepBytes, uint32_t* dst, int dstStepBytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    const size_t rowBytes = sizeof(uint32_t) * static_cast<size_t>(width);
    // Rows moving down are copied from the bottom up, so no source row is overwritten first.
    if (reinterpret_cast<uintptr_t>(d) > reinterpret_cast<uintptr_t>(s))
    {
        // Starts both pointers at the last row; the cast keeps step times height out of int
        // arithmetic. Moving three rows down by one copies row 2 to 3, then 1 to 2, then 0 to 1.
        s += static_cast<ptrdiff_t>(srcStepBytes) * (height - 1);
        d += static_cast<ptrdiff_t>(dstStepBytes) * (height - 1);
        for (int y = 0; y < height; ++y)
        {
            // Row order protects only the other rows. Within a single row the two ranges can still
            // overlap, as when shifting right by one pixel, so memcpy would not do here.
            std::memmove(d, s, rowBytes);
            s -= srcStepBytes;
            d -= dstStepBytes;
        }
        return;
    }
    for (int y = 0; y < height; ++y)
    {
        std::memmove(d, s, rowBytes);
        s += srcStepBytes;
        d += dstStepBytes;
    }
}

void FillPixels32(uint32_t value, uint32_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

void FillPixels32(uint32_t value, uint32_t* dst, int dstStepBytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    auto* d = reinterpret_cast<unsigned char*>(dst);
    for (int y = 0; y < height; ++y)
    {
        FillPixels32(value, reinterpret_cast<uint32_t*>(d), width);
        d += dstStepBytes;
    }
}

}  // namespace KSignal
