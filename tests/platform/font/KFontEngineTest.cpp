/*
 * Tests the font engine on the DejaVu fonts: names and styles, size metrics, rendered glyphs,
 * transforms, refusal of bad data and the listing of installed fonts. A Face is opened from a file
 * or from memory, given a size, and then asked for glyph images. Metrics and advances are in 1/64
 * pixel, hence the factors of 64, while bitmap widths and rows are whole pixels. Most checks are
 * bounds instead of exact values, so small rendering differences pass.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/KTestFonts.h"
#include "common/KTestTools.h"
#include "platform/font/KFontEngine.h"

namespace
{

using KFontEngine::Face;
using KFontEngine::OpenResult;

// result starts as a failure, so Ok proves that OpenFile set it. A failed open is recorded under
// the file's name, and the pointer is returned as it came.
std::unique_ptr<Face> Open(const std::string& name)
{
    OpenResult result = OpenResult::InvalidFormat;
    auto face = Face::OpenFile(KTestFonts::DejaVuFile(name), result);
    EXPECT_EQ(result, OpenResult::Ok) << name;
    return face;
}

// Sums the grey values of a glyph. Rows are stepped by pitch, which may exceed the width, and
// padding is left out. It also touches every pixel, so the damage test uses it to exercise the
// whole bitmap.
int Coverage(const KFontEngine::GlyphImage& g)
{
    int sum = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            sum += g.buffer[y * g.pitch + x];
    return sum;
}

TEST(KFontEngine, FacesGiveTheirNamesAndStyles)
{
    const struct
    {
        const char* file;
        const char* family;
        const char* style;
        bool italic, bold;
    } cases[] = {
        {"DejaVuSans.ttf", "DejaVu Sans", "Book", false, false},
        {"DejaVuSans-Bold.ttf", "DejaVu Sans", "Bold", false, true},
        {"DejaVuSans-Oblique.ttf", "DejaVu Sans", "Oblique", true, false},
        {"DejaVuSans-BoldOblique.ttf", "DejaVu Sans", "Bold Oblique", true, true},
        {"DejaVuSansMono.ttf", "DejaVu Sans Mono", "Book", false, false},
    };
    for (const auto& c : cases)
    {
        auto face = Open(c.file);
        ASSERT_NE(face, nullptr);
        const KFontEngine::FaceNames names = face->GetNames();
        EXPECT_EQ(names.family, c.family) << c.file;
        EXPECT_EQ(names.style, c.style) << c.file;
        EXPECT_EQ(names.italic, c.italic) << c.file;
        EXPECT_EQ(names.bold, c.bold) << c.file;
    }
}

TEST(KFontEngine, SizesInPointsAndPixelsAgreeAt72Dpi)
{
    auto face = Open("DejaVuSans.ttf");
    // Sizes in points are in 1/64 too, so 12 * 64 asks for 12 points; at 72 dpi a point is one
    // pixel.
    ASSERT_TRUE(face->SetCharSize(0, 12 * 64));
    const KFontEngine::SizeMetrics points = face->GetSizeMetrics();
    ASSERT_TRUE(face->SetPixelSizes(12, 12));
    const KFontEngine::SizeMetrics pixels = face->GetSizeMetrics();
    EXPECT_EQ(points.ascender, pixels.ascender);
    EXPECT_EQ(points.descender, pixels.descender);
    EXPECT_EQ(points.height, pixels.height);
    EXPECT_GT(points.ascender, 8 * 64);
    EXPECT_LT(points.descender, 0);
    // The descender is negative, so subtracting it adds its depth. The 64 allows one pixel of
    // rounding.
    EXPECT_GE(points.height, points.ascender - points.descender - 64);
    ASSERT_TRUE(face->SetCharSize(0, 24 * 64));
    // Twice the size should give twice the ascender, within two pixels because both values may be
    // rounded.
    EXPECT_NEAR(face->GetSizeMetrics().ascender, 2 * points.ascender, 128);
}

TEST(KFontEngine, GlyphsComeWithCoverageAdvancesAndBearings)
{
    auto face = Open("DejaVuSans.ttf");
    ASSERT_TRUE(face->SetPixelSizes(0, 16));
    KFontEngine::GlyphImage a;
    ASSERT_TRUE(face->LoadChar('A', a));
    EXPECT_GT(a.width, 5);
    EXPECT_GT(a.rows, 8);
    EXPECT_GE(a.pitch, a.width);
    // At least ten fully covered pixels' worth, so an empty or nearly blank bitmap fails.
    EXPECT_GT(Coverage(a), 255 * 10);
    EXPECT_GT(a.advanceX, 6 * 64);
    EXPECT_EQ(a.advanceX % 64, 0);  // autohinted advances are whole pixels
    EXPECT_GT(a.top, 8);
    EXPECT_EQ(a.advanceY, 0);

    KFontEngine::GlyphImage space;
    ASSERT_TRUE(face->LoadChar(' ', space));
    // A blank glyph may have no width, no rows or neither; the product covers all three.
    EXPECT_EQ(space.width * space.rows, 0);
    EXPECT_GT(space.advanceX, 0);

    // A character the face lacks renders as its missing-glyph box or not at all; either way
    // nothing is read past the slot.
    KFontEngine::GlyphImage missing;
    if (face->LoadChar(0x10FFFD, missing))
    {
        EXPECT_GE(Coverage(missing), 0);
    }
}

// The matrix entries are 16.16 fixed point, where 0x10000 is 1: 0x14000 / 0x10000 = 1.25 and
// 0x4000 / 0x10000 = 0.25.
TEST(KFontEngine, TransformsWidenAndSlant)
{
    auto face = Open("DejaVuSans.ttf");
    ASSERT_TRUE(face->SetPixelSizes(0, 32));
    KFontEngine::GlyphImage plain, wide, slanted;
    ASSERT_TRUE(face->LoadChar('M', plain));
    face->SetTransform(0x14000, 0, 0, 0x10000);  // xx 1.25
    ASSERT_TRUE(face->LoadChar('M', wide));
    EXPECT_NEAR(double(wide.advanceX) / plain.advanceX, 1.25, 0.05);
    EXPECT_GT(wide.width, plain.width);
    face->SetTransform(0x10000, 0x4000, 0, 0x10000);  // xy 0.25
    ASSERT_TRUE(face->LoadChar('M', slanted));
    // The slant moves a pixel sideways by a quarter of its height, so a glyph 20 rows tall gains
    // about 5 columns. Heights are untouched, so the row count stays.
    EXPECT_GE(slanted.width, plain.width + 4);
    EXPECT_EQ(slanted.rows, plain.rows);
}

TEST(KFontEngine, MonospacedAdvancesAreEqual)
{
    auto face = Open("DejaVuSansMono.ttf");
    ASSERT_TRUE(face->SetPixelSizes(0, 13));
    KFontEngine::GlyphImage g;
    ASSERT_TRUE(face->LoadChar('i', g));
    // The narrow i sets the advance that the wide M and W must share.
    const long advance = g.advanceX;
    for (const char c : std::string("MW .@"))
    {
        ASSERT_TRUE(face->LoadChar(static_cast<uint8_t>(c), g));
        EXPECT_EQ(g.advanceX, advance) << c;
    }
}

TEST(KFontEngine, FilesAndBytesThatAreNoFontsAreRefused)
{
    // Starts as Ok, so the check below proves that a failed open overwrites it.
    OpenResult result = OpenResult::Ok;
    EXPECT_EQ(Face::OpenFile("/nonexistent/font.ttf", result), nullptr);
    EXPECT_EQ(result, OpenResult::InvalidFormat);

    const std::vector<uint8_t> font = KTestTools::ReadFileBytes(KTestFonts::DejaVuFile("DejaVuSans.ttf"));
    ASSERT_GT(font.size(), 1000u);
    // font outlives the face, so the test does not depend on whether the engine copies the bytes.
    auto face = Face::OpenMemory(font.data(), font.size(), result);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetNames().family, "DejaVu Sans");

    const std::vector<uint8_t> text(4000, 'x');
    EXPECT_EQ(Face::OpenMemory(text.data(), text.size(), result), nullptr);
    EXPECT_EQ(result, OpenResult::UnknownFormat);
    EXPECT_EQ(Face::OpenMemory(nullptr, 0, result), nullptr);
    EXPECT_EQ(result, OpenResult::UnknownFormat);
    // The first 64 bytes still look like a font, so the answer is InvalidFormat, whereas text and
    // empty input are an UnknownFormat.
    const std::vector<uint8_t> cut(font.begin(), font.begin() + 64);
    EXPECT_EQ(Face::OpenMemory(cut.data(), cut.size(), result), nullptr);
    EXPECT_EQ(result, OpenResult::InvalidFormat);
}

TEST(KFontEngine, DamagedFontsNeverCrash)
{
    const std::vector<uint8_t> font = KTestTools::ReadFileBytes(KTestFonts::DejaVuFile("DejaVuSansMono.ttf"));
    ASSERT_FALSE(font.empty());
    std::mt19937 rng(11);
    int opened = 0;
    for (int round = 0; round < 60; ++round)
    {
        // Odd rounds damage just the first 4096 bytes, where the font's directory lies; even
        // rounds spread the 40 writes over the whole file.
        std::vector<uint8_t> bytes = font;
        for (int k = 0; k < 40; ++k)
            bytes[rng() % std::min<size_t>(bytes.size(), round % 2 ? 4096 : bytes.size())] =
                static_cast<uint8_t>(rng());
        if (round % 3 == 0)
            bytes.resize(rng() % bytes.size());
        OpenResult result;
        auto face = Face::OpenMemory(bytes.data(), bytes.size(), result);
        if (face == nullptr)
        {
            EXPECT_NE(result, OpenResult::Ok);
            continue;
        }
        // Counted so that the last check proves some damaged fonts got past opening and reached
        // the glyph code.
        ++opened;
        if (!face->SetPixelSizes(0, 12))
            continue;
        KFontEngine::GlyphImage g;
        for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t('0'), uint32_t(0xE9)})
            if (face->LoadChar(c, g))
                Coverage(g);
    }
    EXPECT_GT(opened, 0);
}

TEST(KFontEngine, InstalledFontsAreFontconfigsFiles)
{
    KTestFonts::FontFolder fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"});
    KTestFiles::WriteText(fonts.Font("notes.txt"), "not a font");
    // Has a font's extension but no font data, so the name alone must not get it listed.
    KTestFiles::WriteText(fonts.Font("broken.ttf"), std::string(100, '\0'));
    const std::vector<std::string> files = KFontEngine::ListInstalledFontFiles();
    // The order matters in this comparison: '-' sorts before '.', and '.' before 'M'.
    const std::vector<std::string> expected = {fonts.Font("DejaVuSans-Bold.ttf"), fonts.Font("DejaVuSans.ttf"),
                                               fonts.Font("DejaVuSansMono.ttf")};
    EXPECT_EQ(files, expected);
}

}  // namespace
