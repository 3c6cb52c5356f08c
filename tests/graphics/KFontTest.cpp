/*
 * Runs KFont against a small folder of known faces, so that names, styles and errors can be
 * checked exactly. The Fonts fixture puts the folder in place and rescans before each test; the
 * tests then load a face by name, file or memory, set a size, and look at metrics, glyphs or line
 * lengths. Glyphs are rendered on demand and kept until the size changes. Bad input is expected to
 * surface as a KException with a fixed message and code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFonts.h"
#include "common/KTestTools.h"
#include "graphics/KFont.h"

namespace
{

std::string U8(const KString& s) { return s.ToUTF8(); }

// A private font folder of one family in four styles and a monospaced face, scanned afresh.
class Fonts : public ::testing::Test
{
protected:
    Fonts()
        : folder({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                  "DejaVuSansMono.ttf"})
    {
        // The folder member is built before this body runs, so the rescan already finds its files.
        KFont::ReScanSystemFonts();
    }
    ~Fonts() override { KFont::ReScanSystemFonts(); }

    // Cuts the folder's path and the seven characters after it, leaving a bare name such as
    // DejaVuSans.ttf. The font's file must lie in that folder: substr throws when the string is
    // shorter than the start position.
    std::string FileOf(const KFont& font) { return U8(font.file).substr(folder.Path().size() + 7); }

    KTestFonts::FontFolder folder;
};

// Monospaced at 13 pixels: every advance the same.
void Mono(KFont& font)
{
    font.LoadByName(KString("DejaVu Sans Mono"), false, false, false);
    font.SetSize(-13, -13);
}

TEST_F(Fonts, InstalledFontsAreNamedByFamilyAndUnusualStyles)
{
    std::vector<std::string> seen;
    for (const KFontDescriptor& d : KFont::GetInstalledFonts())
        seen.push_back(U8(d.GetName()) + (d.IsBold() ? " +b" : "") + (d.IsItalic() ? " +i" : ""));
    // Bold and italic weigh the same in the order: the files' order stays.
    const std::vector<std::string> expected = {"DejaVu Sans", "DejaVu Sans +b", "DejaVu Sans +i",
                                               "DejaVu Sans Bold Oblique +b +i", "DejaVu Sans Mono"};
    EXPECT_EQ(seen, expected);
}

TEST_F(Fonts, LookupsByNameAndStyle)
{
    // xx and xy are the expected transform. 0x10000 is the unchanged width, so 0x14000 is 1.25
    // times as wide, and 0x4000 slants by a quarter of the height. boldBit and italicBit are what
    // the font reports afterwards, which follows the request even when the style is imitated.
    const struct
    {
        const char* name;
        bool bold, italic, any;
        const char* file;
        long xx, xy;
        bool boldBit, italicBit;
    } cases[] = {
        {"DejaVu Sans", false, false, false, "DejaVuSans.ttf", 0x10000, 0, false, false},
        {"dejavu SANS", true, false, false, "DejaVuSans-Bold.ttf", 0x10000, 0, true, false},
        {"DejaVu Sans", false, true, false, "DejaVuSans-Oblique.ttf", 0x10000, 0, false, true},
        // No "DejaVu Sans" has both: the first of the name, widened and slanted.
        {"DejaVu Sans", true, true, true, "DejaVuSans.ttf", 0x14000, 0x4000, true, true},
        {"DejaVu Sans Bold Oblique", true, true, false, "DejaVuSans-BoldOblique.ttf", 0x10000, 0, true, true},
        // A regular face asked for bold with any style: only widened.
        {"DejaVu Sans Mono", true, false, true, "DejaVuSansMono.ttf", 0x14000, 0, true, false},
    };
    for (const auto& c : cases)
    {
        KFont font;
        font.LoadByName(KString::FromUTF8(c.name), c.bold, c.italic, c.any);
        EXPECT_EQ(FileOf(font), c.file) << c.name;
        EXPECT_EQ(font.GetTransform(), std::make_pair(c.xx, c.xy)) << c.name;
        EXPECT_EQ(font.IsBold(), c.boldBit) << c.name;
        EXPECT_EQ(font.IsItalic(), c.italicBit) << c.name;
    }
    KFont font;
    // A known name with no fitting style and an unknown name give different messages. The last
    // request shows that a name must match as a whole: "DejaVu" alone does not find "DejaVu Sans".
    KTestExceptions::ExpectException([&] { font.LoadByName(KString("DejaVu Sans"), true, true, false); },
                                     "Font DejaVu Sans was not found in the system with correct styles.", 0);
    KTestExceptions::ExpectException([&] { font.LoadByName(KString("Nope Sans"), false, false, true); },
                                     "Font Nope Sans was not found in the system.", 0);
    KTestExceptions::ExpectException([&] { font.LoadByName(KString("DejaVu"), false, false, true); },
                                     "Font DejaVu was not found in the system.", 0);
}

TEST_F(Fonts, DescriptorsCompareByNameThenStyle)
{
    KFontDescriptor a, b;
    a.name = KString("Alpha");
    b.name = KString("alpha");
    EXPECT_EQ(a.Compare(b), 0);
    // Names that differ in case alone are equal, so the style decides. Bold counts 1, and bold
    // with italic counts 2, which is why the results are compared with exact numbers here.
    b.style = KFontDescriptor::StyleBold;
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    b.style = KFontDescriptor::StyleBold | KFontDescriptor::StyleItalic;
    EXPECT_EQ(b.Compare(a), 2);
    b.name = KString("Beta");
    EXPECT_LT(a.Compare(b), 0);
}

TEST_F(Fonts, SizesInPointsAndPixels)
{
    KFont points, pixels;
    points.LoadByName(KString("DejaVu Sans"), false, false, false);
    pixels.LoadByName(KString("DejaVu Sans"), false, false, false);
    // Positive sizes are points and negative ones pixels. Height comes first, and a width of 0
    // follows it. One point equals one pixel here, so 12 and -12 must give the same metrics, while
    // the requested values keep their sign.
    points.SetSize(12, 0);
    pixels.SetSize(-12, -12);
    EXPECT_EQ(points.GetAscent(), pixels.GetAscent());
    EXPECT_EQ(points.GetDescent(), pixels.GetDescent());
    EXPECT_EQ(points.GetLineHeight(), pixels.GetLineHeight());
    EXPECT_GT(points.GetAscent(), 8);
    EXPECT_GT(points.GetDescent(), 1);
    EXPECT_GE(points.GetLineHeight(), points.GetAscent() + points.GetDescent());
    EXPECT_EQ(points.GetRequestedHeight(), 12.0);
    EXPECT_EQ(pixels.GetRequestedWidth(), -12.0);

    // Not-a-number and sizes far beyond any integer must be refused with an exception, and so must
    // a size for a font that has not been loaded.
    for (const double bad : {double(NAN), 1e300, -1e300})
        KTestExceptions::ExpectException([&] { points.SetSize(bad, 0); }, "Unable to accept required font size.", 0);
    KFont closed;
    KTestExceptions::ExpectException([&] { closed.SetSize(12, 0); }, "Unable to accept required font size.", 0);
}

TEST_F(Fonts, FilesThatAreNoFontsAreRefused)
{
    KTestFiles::WriteText(folder.Font("notes.ttf"), std::string(3000, 'x'));
    const std::vector<uint8_t> real = KTestTools::ReadFileBytes(KTestFonts::DejaVuFile("DejaVuSansMono.ttf"));
    // The first 100 bytes of a real font start like one but lack nearly all of its data. Which of
    // the two messages comes is left open, so the table below holds nullptr for this file.
    KTestFiles::WriteText(folder.Font("cut.ttf"), std::string(real.begin(), real.begin() + 100));
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {{"notes.ttf", "Invalid file contents. Unknown font file format."},
                 {"cut.ttf", nullptr},
                 {"missing.ttf", "Invalid file contents. Invalid font file format."}};
    const auto either = [](const KException& e) {
        const std::string m = e.GetMessage().ToUTF8();
        return e.GetCode() == 256 && (m == "Invalid file contents. Unknown font file format." ||
                                      m == "Invalid file contents. Invalid font file format.");
    };
    for (const auto& c : cases)
    {
        KFontDescriptor d;
        d.file = KString::FromUTF8(folder.Font(c.file));
        KFont font;
        if (c.message != nullptr)
            KTestExceptions::ExpectException([&] { font.LoadFile(d); }, c.message, 256);
        else
            EXPECT_TRUE(either(KTestExceptions::Raised([&] { font.LoadFile(d); }))) << c.file;
        EXPECT_FALSE(font.IsOpen()) << c.file;
    }
    KFont font;
    // The same font object is used for each length, so a failed load must leave it fit for another
    // try. The real file has to hold at least 20000 bytes, as LoadMemory gets a pointer and a
    // length with nothing to check them against.
    for (const int32_t size : {12, 100, 1000, 20000})
        EXPECT_TRUE(either(KTestExceptions::Raised([&] { font.LoadMemory(real.data(), size); }))) << size;
    KTestExceptions::ExpectException([&] { font.LoadMemory(nullptr, 0); },
                                     "Invalid file contents. Unknown font file format.", 256);
}

TEST_F(Fonts, DamagedFontsGiveTheirErrorsOrLoad)
{
    const std::vector<uint8_t> real = KTestTools::ReadFileBytes(KTestFonts::DejaVuFile("DejaVuSansMono.ttf"));
    std::mt19937 rng(21);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<uint8_t> bytes = real;
        // Odd rounds damage the first 2048 bytes, where the font's header and table directory lie;
        // even rounds hit the file anywhere. The fixed seed makes a failing round repeatable.
        for (int k = 0; k < 30; ++k)
            bytes[rng() % (round % 2 ? 2048 : bytes.size())] = static_cast<uint8_t>(rng());
        KFont font;
        // Loading, sizing and measuring may each succeed or fail, as the damage may sit in a table
        // that is read late. A KException must carry one of the three known messages; any other
        // exception type leaves the test and fails it.
        try
        {
            font.LoadMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
            font.SetSize(-14, -14);
            font.GetTextWidth(KString("Hamburgefonts 0123"));
        }
        catch (const KException& e)
        {
            const std::string m = e.GetMessage().ToUTF8();
            EXPECT_TRUE(m == "Invalid file contents. Unknown font file format." ||
                        m == "Invalid file contents. Invalid font file format." ||
                        m == "Unable to accept required font size.")
                << m;
        }
    }
}

TEST_F(Fonts, FontsFromMemoryKeepTheirOwnCopy)
{
    KFont font;
    {
        std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(KTestFonts::DejaVuFile("DejaVuSans.ttf"));
        font.LoadMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
        // The caller's bytes are wiped and then freed at the end of the block. Reading the name
        // and rendering a glyph afterwards works just if the font holds its own data.
        std::fill(bytes.begin(), bytes.end(), 0);
    }
    EXPECT_EQ(U8(font.GetName()), "DejaVu Sans");
    font.SetSize(16, 0);
    EXPECT_NE(font.GetGlyph(u'g').mask, nullptr);
}

TEST_F(Fonts, GlyphsAreRenderedOnceAndCached)
{
    KFont font;
    font.LoadByName(KString("DejaVu Sans"), false, false, false);
    font.SetSize(-16, -16);
    const KGlyph& a = font.GetGlyph(u'A');
    ASSERT_TRUE(a.valid);
    ASSERT_NE(a.mask, nullptr);
    EXPECT_TRUE(a.mask->HasRuns());
    EXPECT_FALSE(a.mask->GetRuns().empty());
    EXPECT_GT(a.advanceX, 6);
    EXPECT_GE(a.top, 0);
    EXPECT_LT(a.top, font.GetAscent());
    // Equal addresses, not equal contents, show that the second request came from the cache.
    EXPECT_EQ(&font.GetGlyph(u'A'), &a);
    // A blank has no mask, so code that draws must test for null, yet its advance still moves the
    // pen.
    const KGlyph& space = font.GetGlyph(u' ');
    EXPECT_EQ(space.mask, nullptr);
    EXPECT_GT(space.advanceX, 0);
    // 'A' (65) and 0x41 + 64 share a bucket; both stay found.
    font.GetGlyph(char16_t(65 + 64));
    EXPECT_EQ(&font.GetGlyph(u'A'), &a);
    // The three are 'A', the space and character 129; asking for 'A' again added none.
    EXPECT_EQ(font.GetCachedGlyphCount(), 3);
    // A new size empties the cache, so the references a and space must not be used past this
    // point.
    font.SetSize(-20, -20);
    EXPECT_EQ(font.GetCachedGlyphCount(), 0);
    // A surrogate half renders as an empty glyph, not as a failure.
    EXPECT_TRUE(font.GetGlyph(char16_t(0xD800)).valid);
}

TEST_F(Fonts, LineWidthAndWrapLength)
{
    KFont font;
    Mono(font);
    const int32_t w = font.GetGlyph(u'a').advanceX;
    // Limits below are built from the width of one character. With w above 3, a limit of 3 * w + 1
    // is still too narrow for a fourth character, and w / 2 is not zero.
    ASSERT_GT(w, 3);
    int32_t width = -1;
    // "ab cd": four characters fit, five do not: the line is "ab " and its width that of "ab".
    EXPECT_EQ(font.GetWrapLength(KString("ab cd"), 4 * w, &width), 3);
    EXPECT_EQ(width, 2 * w);
    EXPECT_EQ(font.GetWrapLength(KString("ab cd"), 5 * w, &width), 5);
    EXPECT_EQ(width, 5 * w);
    EXPECT_EQ(font.GetWrapLength(KString("abcdefgh"), 3 * w + 1, &width), 3);  // no blank: what fits
    EXPECT_EQ(width, 3 * w);
    // GetWrapLength counts the line feed in the length, so the next line starts behind it, but
    // leaves it out of the width. GetLineWidth below stops in front of it: "abc\ndef" gives 3, not
    // 4.
    EXPECT_EQ(font.GetWrapLength(KString("ab\ncd"), 100 * w, &width), 3);
    EXPECT_EQ(width, 2 * w);

    EXPECT_EQ(font.GetLineWidth(KString("abc\ndef"), 100 * w, &width), 3);
    EXPECT_EQ(width, 3 * w);
    EXPECT_EQ(font.GetLineWidth(KString::FromUTF8("a\rb"), 100 * w, &width), 3);  // CR: no width
    EXPECT_EQ(width, 2 * w);
    // Two and a half characters of room give 2: one that fits in part is not counted.
    EXPECT_EQ(font.GetLineWidth(KString("abcdef"), 2 * w + w / 2, &width), 2);
    EXPECT_EQ(width, 2 * w);
    // A tab adds the advance of its own glyph and does not jump to a tab stop.
    const int32_t tab = font.GetGlyph(u'\t').advanceX;
    EXPECT_EQ(font.GetLineWidth(KString::FromUTF8("a\tb"), 100 * w, &width), 3);
    EXPECT_EQ(width, 2 * w + tab);

    EXPECT_EQ(font.GetTextWidth(KString("abc")), 3 * w);
    // Spacing is added after each character, the last one included: 3 * 2 = 6. It stays set for
    // the checks that follow.
    font.SetCharacterSpacing(2);
    EXPECT_EQ(font.GetTextWidth(KString("abc")), 3 * w + 6);
    // The result is the width of the widest word, here "cde" with three characters of w + 2. Text
    // without a word, blank or empty, gives 0.
    EXPECT_EQ(KMeasureTextWidth(KString("ab cde f"), font), 3 * (w + 2));
    EXPECT_EQ(KMeasureTextWidth(KString("  "), font), 0);
    EXPECT_EQ(KMeasureTextWidth(KString(""), font), 0);
}

}  // namespace
