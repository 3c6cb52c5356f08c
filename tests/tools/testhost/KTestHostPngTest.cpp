/*
 * Writes tiny pictures with WritePngBGRA and reads them back through libpng's simplified API.
 * ReadPng reduces a file to its size, an alpha flag and RGBA bytes, which the tests compare with
 * the source words. The last test covers calls that must fail and the error text they leave.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "TestHostSupport.h"
#include "testhost/KTestHostPng.h"

using namespace KTestHost;

namespace
{

struct Picture
{
    bool hasAlpha = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes per pixel, as read
};

// ADD_FAILURE does not end the test, so an unreadable file returns an empty Picture; callers
// assert the size before they index the bytes.
Picture ReadPng(const std::string& path)
{
    Picture p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return p;
    }
    // The file's own format must be read before it is replaced by RGBA below, or the alpha flag
    // would be set for every picture.
    p.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    p.width = image.width;
    p.height = image.height;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so this has to follow the switch to RGBA.
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr) == 0)
        ADD_FAILURE() << image.message;
    png_image_free(&image);
    return p;
}

}  // namespace

TEST(KTestHostPng, WritesEveryPixelInItsPlaceFromAPaddedBuffer)
{
    KTestHostTest::ScratchFolder folder;
    // 3 x 2 picture in rows of 5 words: the last two words of each row must not show.
    const uint32_t rows[10] = {0x80102030, 0xFF405060, 0x00708090, 0xDEADBEEF, 0xDEADBEEF,
                               0x11223344, 0x55667788, 0x99AABBCC, 0xDEADBEEF, 0xDEADBEEF};
    // The stride is in bytes: 5 words of 4 make 20.
    ASSERT_TRUE(WritePngBGRA(folder / "a.png", rows, 3, 2, 20, true));
    const Picture p = ReadPng(folder / "a.png");
    EXPECT_TRUE(p.hasAlpha);
    ASSERT_EQ(p.width, 3u);
    ASSERT_EQ(p.height, 2u);
    // The second row starts at word 5; words 3, 4, 8 and 9 are padding.
    const size_t order[6] = {0, 1, 2, 5, 6, 7};
    for (size_t i = 0; i < 6; ++i)
    {
        // The first word, 0x80102030, is alpha 0x80, red 0x10, green 0x20 and blue 0x30.
        const uint32_t w = rows[order[i]];
        EXPECT_EQ(p.rgba[i * 4 + 0], (w >> 16) & 0xFF) << "red of pixel " << i;
        EXPECT_EQ(p.rgba[i * 4 + 1], (w >> 8) & 0xFF) << "green of pixel " << i;
        EXPECT_EQ(p.rgba[i * 4 + 2], w & 0xFF) << "blue of pixel " << i;
        EXPECT_EQ(p.rgba[i * 4 + 3], w >> 24) << "alpha of pixel " << i;
    }
}

TEST(KTestHostPng, OpaquePicturesIgnoreTheAlphaBytes)
{
    KTestHostTest::ScratchFolder folder;
    const uint32_t pixels[2] = {0x00FF0000, 0x000000FF};  // back buffers often leave alpha at 0
    ASSERT_TRUE(WritePngBGRA(folder / "b.png", pixels, 2, 1, 8, false));
    const Picture p = ReadPng(folder / "b.png");
    EXPECT_FALSE(p.hasAlpha);
    ASSERT_EQ(p.rgba.size(), 8u);
    // Both source words have alpha 0, yet 255 is read back: the file has no alpha channel, and
    // libpng fills in opaque.
    EXPECT_EQ(p.rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(KTestHostPng, RefusesWhatItCannotWrite)
{
    KTestHostTest::ScratchFolder folder;
    const uint32_t pixels[4] = {};
    std::string error;
    EXPECT_FALSE(WritePngBGRA(folder / "c.png", nullptr, 2, 2, 8, false, &error));
    EXPECT_FALSE(WritePngBGRA(folder / "c.png", pixels, 0, 2, 8, false, &error));
    EXPECT_FALSE(WritePngBGRA(folder / "c.png", pixels, 2, 2, 4, false, &error));  // stride below the width
    EXPECT_FALSE(error.empty());
    // Cleared so that the search below cannot match a message from an earlier call.
    error.clear();
    EXPECT_FALSE(WritePngBGRA(folder / "missing/c.png", pixels, 2, 2, 8, false, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}
