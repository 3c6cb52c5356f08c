#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KRasterReference.h"
#include "KTextFontsForTests.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KTextLineLayout.h"

namespace
{

using KTextFontsForTests::Width;

// One line as the test lays it out by hand: the characters it draws, where its pen starts and
// the justification it gets.
struct HandLine
{
    std::string chars;
    int penX = 0;
    int extra = 0;
    int remainder = 0;
    int spaces = 0;
};

// The plain drawing: every glyph's cached mask through the mask kernel at the hand-made pen
// positions, line k at top + k x line height. Returns where each line's pen ended.
template <KColorOp Op>
std::vector<int> Reference(KBitmap& b, KFont& font, const std::vector<HandLine>& lines, int top, uint32_t color)
{
    std::vector<int> ends;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        const HandLine& line = lines[k];
        int pen = line.penX, remainder = line.remainder, spaces = line.spaces;
        const int y = top + int(k) * font.GetLineHeight();
        for (char ch : line.chars)
        {
            const char16_t c = char16_t(ch);
            if (c < 32 && c != 9)
                continue;
            const KGlyph& g = font.GetGlyph(c);
            int advance = g.advanceX + font.GetCharacterSpacing();
            if (c <= 32 && spaces > 0)
            {
                const int share = remainder / spaces;
                advance += share;
                remainder -= share;
                --spaces;
            }
            if (g.mask)
                b.DrawAlphaMask<Op>(pen + g.left, y + g.top, pen + g.left + g.mask->GetWidth() - 1,
                                    y + g.top + g.mask->GetHeight() - 1, *g.mask, 0, 0, color);
            pen += advance + line.extra;
        }
        ends.push_back(pen);
    }
    return ends;
}

class GlyphRuns : public ::testing::Test
{
protected:
    GlyphRuns() { KTextFontsForTests::Load(font, "DejaVuSans.ttf", 13); }

    // The text with its kernel and by hand on two copies of one background; true when equal.
    template <KColorOp Op>
    ::testing::AssertionResult Same(const KRect& rect, const char* text, int flags, const std::vector<HandLine>& lines,
                                    const KRect& clip = {0, 0, 199, 99})
    {
        KBitmap drawn(200, 100), expected(200, 100);
        KRasterReference::Random(7).Fill(drawn);
        KRasterReference::Random(7).Fill(expected);
        drawn.SetClipRect(clip);
        expected.SetClipRect(clip);
        const uint32_t color = 0xC0408020u;
        drawn.AlignedTextOut<Op>(rect, KString::FromUTF8(text), font, flags, color);
        Reference<Op>(expected, font, lines, rect.top, color);
        // A comparison of two untouched backgrounds would prove nothing.
        KBitmap background(200, 100);
        KRasterReference::Random(7).Fill(background);
        int changed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                changed += expected.At(x, y) != background.At(x, y);
        if ((changed > 0) != (!lines.empty() && !KRect::Intersection(clip, {0, 0, 199, 99}).IsEmpty() &&
                              clip.left < 200 && clip.top < 100))
            return ::testing::AssertionFailure() << "op " << int(Op) << ": the reference drew " << changed << " pixels";
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (drawn.At(x, y) != expected.At(x, y))
                    return ::testing::AssertionFailure()
                           << "op " << int(Op) << " flags " << flags << " differs at (" << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    }

    KFont font;
};

// Three lines: one wrapped at its second space, one ended by a line feed, the last one.
constexpr const char* kText = "ab cd ef\ngh\tij";

TEST_F(GlyphRuns, EveryAlignmentAndOperationMatchesThePlainDrawing)
{
    const int w = Width(font, "ab cd ef") - 1;
    ASSERT_LT(Width(font, "gh\tij"), w);
    const KRect rect{10, 5, 10 + w - 1, 90};
    const int widths[] = {Width(font, "ab cd"), Width(font, "ef"), Width(font, "gh\tij")};
    for (int align = 0; align < 4; ++align)
    {
        std::vector<HandLine> lines = {{"ab cd"}, {"ef"}, {"gh\tij"}};
        for (int k = 0; k < 3; ++k)
        {
            const int slack = w - widths[k];
            lines[size_t(k)].penX = rect.left + (align == 1 ? (slack + 1) >> 1 : align == 2 ? slack : 0);
        }
        if (align == 3)
        {
            // Only the wrapped line is spread: an extra after each of its five characters and the
            // rest on its one space, so its advances fill the width.
            const int slack = w - widths[0];
            lines[0].extra = slack / 5;
            lines[0].remainder = slack - 5 * lines[0].extra;
            lines[0].spaces = 1;
            KBitmap scratch(200, 100);
            EXPECT_EQ(Reference<KColorOp::Copy>(scratch, font, {lines[0]}, 0, 0)[0], rect.left + w);
        }
        for (int op = 1; op <= 16; ++op)
            KWithColorOp(KColorOp(op), [&]<KColorOp Op>() { EXPECT_TRUE(Same<Op>(rect, kText, align, lines)); });
    }
}

TEST_F(GlyphRuns, JustifiedRemainderIsSharedOverTheSpaces)
{
    // A wrapped line of eight characters with two spaces: each slack gives an extra after every
    // character, and the remainder goes to the spaces, the last one taking what is left.
    const int base = Width(font, "ab cd ef");
    const int most = Width(font, " g") - 1;
    ASSERT_GE(most, 9);
    for (int slack = 1; slack <= most; ++slack)
    {
        const int w = base + slack;
        HandLine first{"ab cd ef", 10, slack / 8, slack - 8 * (slack / 8), 2};
        EXPECT_TRUE((Same<KColorOp::Alphablend>({10, 5, 10 + w - 1, 90}, "ab cd ef gh", 3, {first, {"gh", 10}})))
            << slack;
    }
}

TEST_F(GlyphRuns, LinesStartingBelowTheRectangleAreNotDrawn)
{
    const int w = Width(font, "ab cd ef") - 1, lh = font.GetLineHeight();
    // Room for one line: the second starts below the bottom.
    EXPECT_TRUE((Same<KColorOp::Alphablend>({10, 5, 10 + w - 1, 5 + lh - 1}, kText, 0, {{"ab cd", 10}})));
    // The second starts on the bottom row: drawn in full, though it reaches below.
    EXPECT_TRUE((Same<KColorOp::Alphablend>({10, 5, 10 + w - 1, 5 + lh}, kText, 0, {{"ab cd", 10}, {"ef", 10}})));
    // The first line is drawn wherever the layout put it, even in a rectangle too low for it.
    EXPECT_TRUE((Same<KColorOp::Add>({10, 5, 10 + w - 1, 6}, kText, 0, {{"ab cd", 10}})));
}

TEST_F(GlyphRuns, CentredOddSlackPutsThePixelLeft)
{
    const int w = Width(font, "ab");
    EXPECT_TRUE((Same<KColorOp::Copy>({20, 10, 20 + w, 60}, "ab", 1, {{"ab", 21}})));
    EXPECT_TRUE((Same<KColorOp::Copy>({20, 10, 20 + w + 2, 60}, "ab", 1, {{"ab", 22}})));
}

TEST_F(GlyphRuns, SingleLineFlagDrawsOnlyTheFirstLineUncut)
{
    EXPECT_TRUE((Same<KColorOp::Alphablend>({10, 5, 30, 90}, kText, 0x10, {{"ab cd ef", 10}})));
    const int w = Width(font, "ab cd ef");
    EXPECT_TRUE((Same<KColorOp::Alphablend>({50, 5, 59, 90}, kText, 0x12, {{"ab cd ef", 60 - w}})));
}

TEST_F(GlyphRuns, ControlCharactersNeitherDrawNorMove)
{
    EXPECT_TRUE((Same<KColorOp::Alphablend>({10, 5, 190, 90},
                                            "a\x01\x02"
                                            "b",
                                            0, {{"ab", 10}})));
}

TEST_F(GlyphRuns, GlyphsBeyondTheRectangleStopAtTheClip)
{
    // Right-aligned text wider than its rectangle runs out to the left; the clip cuts it.
    const int w = Width(font, "ab cd ef");
    EXPECT_TRUE(
        (Same<KColorOp::Darken>({100, 20, 109, 40}, "ab cd ef", 0x12, {{"ab cd ef", 110 - w}}, {95, 22, 150, 30})));
    // A clip that shows nothing leaves every pixel.
    EXPECT_TRUE((Same<KColorOp::Copy>({10, 5, 190, 90}, kText, 0, {}, {300, 300, 400, 400})));
}

TEST_F(GlyphRuns, EmptyTextAndNarrowRectangleDrawNothing)
{
    EXPECT_TRUE((Same<KColorOp::Copy>({10, 5, 190, 90}, "", 3, {})));
    EXPECT_TRUE((Same<KColorOp::Copy>({10, 5, 11, 90}, "W", 0, {})));
}

}  // namespace
