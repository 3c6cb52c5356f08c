/*
 * Exercises copying, filling and moving rectangles of 32-bit pixels inside larger images. A
 * rectangle is given by a pointer to its first pixel, a stride in bytes (hence the width * 4), and
 * a width and height in pixels. The copy and fill tests inspect the whole image, so a write
 * outside the rectangle fails as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/signal/KSignalPixels.h"

namespace
{

TEST(KSignalPixels, CopiesARectangleBetweenImagesOfOtherWidths)
{
    const int sw = 7, sh = 5, dw = 11, dh = 6;
    std::vector<uint32_t> src(sw * sh), dst(dw * dh, 0xDEADBEEFu);
    // The index is stored in the top and the low byte, so each source pixel is unique and a
    // shifted copy cannot pass: pixel 9 is 0x09000009.
    for (int i = 0; i < sw * sh; ++i)
        src[static_cast<size_t>(i)] = 0x01000000u * static_cast<uint32_t>(i) + static_cast<uint32_t>(i);
    // 4 x 3 pixels from (2, 1) of the source to (5, 2) of the destination.
    KSignal::CopyPixels32(&src[1 * sw + 2], sw * 4, &dst[2 * dw + 5], dw * 4, 4, 3);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            // Maps a destination pixel back to its source: (5, 2) comes from row 1, column 2,
            // which is index 1 * 7 + 2 = 9.
            const uint32_t expected = inside ? src[static_cast<size_t>((y - 2 + 1) * sw + (x - 5 + 2))] : 0xDEADBEEFu;
            ASSERT_EQ(dst[static_cast<size_t>(y * dw + x)], expected) << x << "," << y;
        }
}

TEST(KSignalPixels, FillsOnlyTheRectangle)
{
    const int w = 9, h = 4;
    std::vector<uint32_t> img(w * h, 0u);
    KSignal::FillPixels32(0x80FF0010u, &img[1 * w + 3], w * 4, 5, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool inside = x >= 3 && x < 8 && y >= 1 && y < 3;
            ASSERT_EQ(img[static_cast<size_t>(y * w + x)], inside ? 0x80FF0010u : 0u) << x << "," << y;
        }
    std::vector<uint32_t> row(10, 1u);
    // The single-row form takes a pixel count and no stride; starting at 2 with 5 pixels it sets
    // indices 2 to 6.
    KSignal::FillPixels32(7u, row.data() + 2, 5);
    EXPECT_EQ(row, (std::vector<uint32_t>{1, 1, 7, 7, 7, 7, 7, 1, 1, 1}));
}

TEST(KSignalPixels, MovesOverlappingRectanglesInEveryDirection)
{
    const int w = 10, h = 8;
    std::vector<uint32_t> start(w * h);
    // The multiplier is odd, so the products stay distinct even after wrapping at 32 bits, and a
    // pixel overwritten too early is noticed.
    for (int i = 0; i < w * h; ++i)
        start[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 2654435761u;
    // 5 x 4 pixels from (3, 2) moved by each shift within the same image.
    for (auto [dx, dy] : {std::pair{1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 1}, {0, -2}, {-3, 1}, {3, -1}})
    {
        std::vector<uint32_t> img = start;
        // Source and target overlap, so the order of copying matters. With a shift of (0, 1) the
        // first target row is the second source row, and going top down would destroy it before it
        // is read; (0, -2) needs the opposite order, and (2, 0) has the same conflict within a
        // row.
        KSignal::MovePixels32(&img[2 * w + 3], w * 4, &img[(2 + dy) * w + 3 + dx], w * 4, 5, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(img[static_cast<size_t>((2 + dy + y) * w + 3 + dx + x)],
                          start[static_cast<size_t>((2 + y) * w + 3 + x)])
                    << dx << "," << dy << " at " << x << "," << y;
    }
}

TEST(KSignalPixels, EmptyRectanglesTouchNothing)
{
    std::vector<uint32_t> img(16, 5u), src(16, 9u);
    // Negative sizes must be rejected before they become an unsigned byte count, where -1 would
    // turn into a huge length.
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 3}, {3, -2}})
    {
        KSignal::FillPixels32(1u, img.data(), 16, w, h);
        KSignal::CopyPixels32(src.data(), 16, img.data(), 16, w, h);
        KSignal::MovePixels32(src.data(), 16, img.data(), 16, w, h);
    }
    EXPECT_EQ(img, std::vector<uint32_t>(16, 5u));
}

}  // namespace
