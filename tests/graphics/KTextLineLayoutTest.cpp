/*
 * Checks how text is broken into lines, measured and aligned inside a rectangle, without drawing
 * anything. The fixture starts a layout, which already holds its first measured and placed line,
 * and Next steps to the following one. Expected widths and heights are computed from the loaded
 * fonts' own advances and line height, so the cases state relations between numbers rather than
 * fixed glyph sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "KTextFontsForTests.h"
#include "graphics/KTextLineLayout.h"

namespace
{

using KTextFontsForTests::Advance;
using KTextFontsForTests::Width;

// Begin receives the address of the one source member, and every Lay overwrites it, so a layout
// has to be finished with before the next Lay. The rectangle's edges are inclusive: its width is
// right - left + 1.
class TextLayout : public ::testing::Test
{
protected:
    TextLayout()
    {
        KTextFontsForTests::Load(mono, "DejaVuSansMono.ttf", 13);
        KTextFontsForTests::Load(sans, "DejaVuSans.ttf", 13);
    }

    KTextLineLayout Lay(KFont& font, const KRect& r, const char* text, int flags)
    {
        source = KTextSource{KString::FromUTF8(text), &font, 0};
        return KTextLineLayout::Begin(r.left, r.top, r.right, r.bottom, &source, flags);
    }
    // The next line, measured and placed as the glyph run does after drawing a line.
    void Next(KTextLineLayout& l)
    {
        // lineStart already points past the line measured last (6 after "hello "), so it is copied
        // before measuring. nextIndex then marks the first character of the line now being placed.
        source.nextIndex = l.lineStart;
        l.MeasureLine();
        l.PlaceLine();
        ++l.lineIndex;
    }

    KFont mono, sans;
    KTextSource source;
};

TEST_F(TextLayout, TwoWordsOnePixelTooWideMakeTwoLines)
{
    for (KFont* font : {&mono, &sans})
        for (int spacing : {0, 2})
        {
            font->SetCharacterSpacing(spacing);
            // One pixel less than the whole text needs, character spacing included, which forces
            // the break at the blank. That blank counts in lineLength (6) but not in
            // charactersLeft (5) or lineWidth.
            const int w = Width(*font, "hello world") - 1;
            KTextLineLayout l = Lay(*font, {5, 7, 5 + w - 1, 200}, "hello world", 0);
            EXPECT_EQ(l.lineCount, 2);
            EXPECT_EQ(l.textHeight, 2 * font->GetLineHeight());
            EXPECT_EQ(l.widestLine, std::max(Width(*font, "hello"), Width(*font, "world")));
            EXPECT_EQ(l.lineLength, 6);
            EXPECT_EQ(l.charactersLeft, 5);
            EXPECT_EQ(l.lineWidth, Width(*font, "hello"));
            EXPECT_EQ(l.lineAscent, font->GetAscent());
            EXPECT_EQ(l.spacesLeft, 0);
            EXPECT_FALSE(l.endOfLineByBreak);
            EXPECT_EQ(l.penX, 5);
            EXPECT_EQ(l.penY, 7);
            EXPECT_EQ(l.lineStart, 6);
            EXPECT_EQ(source.nextIndex, 0);
            Next(l);
            EXPECT_EQ(l.lineLength, 5);
            EXPECT_EQ(l.charactersLeft, 5);
            EXPECT_EQ(l.lineWidth, Width(*font, "world"));
            EXPECT_TRUE(l.endOfText);
            EXPECT_EQ(l.penY, 7 + font->GetLineHeight());
            EXPECT_EQ(source.nextIndex, 6);
            font->SetCharacterSpacing(0);
        }
}

TEST_F(TextLayout, LeadingLineFeedIsAnEmptyLineOfFullHeight)
{
    // The line feed itself makes up the line's length of 1, while nothing is left to draw.
    KTextLineLayout l = Lay(sans, {0, 0, 199, 199}, "\nab", 0);
    EXPECT_EQ(l.lineCount, 2);
    EXPECT_EQ(l.lineLength, 1);
    EXPECT_EQ(l.charactersLeft, 0);
    EXPECT_EQ(l.lineHeight, sans.GetLineHeight());
    EXPECT_EQ(l.lineWidth, 0);
    EXPECT_TRUE(l.endOfLineByBreak);
    EXPECT_FALSE(l.endOfText);
    EXPECT_EQ(l.widestLine, Width(sans, "ab"));
}

TEST_F(TextLayout, EmptyTextPlacesNothing)
{
    // With no line to place, the pen stays at 0, 0 instead of moving to the rectangle's corner at
    // 10, 20, and the ascent stays at -1.
    KTextLineLayout l = Lay(sans, {10, 20, 199, 199}, "", 0x0B);
    EXPECT_EQ(l.lineCount, 0);
    EXPECT_EQ(l.textHeight, 0);
    EXPECT_EQ(l.widestLine, 0);
    EXPECT_EQ(l.lineLength, 0);
    EXPECT_EQ(l.lineStart, 0);
    EXPECT_EQ(l.lineAscent, -1);
    EXPECT_EQ(l.penX, 0);
    EXPECT_EQ(l.penY, 0);
}

TEST_F(TextLayout, BlockPlacedVertically)
{
    const int lh = sans.GetLineHeight();
    // The offset is the free height: none of it for 0, all of it for 0x04, half of it for 0x08,
    // truncated when odd. With both bits set the result is that of 0x08 alone. A block taller than
    // the rectangle never moves above its top.
    const struct
    {
        const char* text;
        int height, flags, expectOffset;
    } cases[] = {
        {"ab", 100, 0, 0},
        {"ab", 100, 0x04, 100 - lh},
        {"ab", 100, 0x08, (100 - lh) / 2},
        {"ab", 100, 0x0C, (100 - lh) / 2},
        {"ab\ncd", 101, 0x08, (101 - 2 * lh) / 2},
        // Taller than the rectangle: from its top.
        {"a\nb\nc", lh, 0x08, 0},
        {"a\nb\nc", lh, 0x04, 0},
    };
    for (const auto& c : cases)
    {
        KTextLineLayout l = Lay(sans, {0, 10, 199, 10 + c.height - 1}, c.text, c.flags);
        EXPECT_EQ(l.penY, 10 + c.expectOffset) << c.text << " " << c.flags;
        EXPECT_EQ(l.nextLineTop, 10 + c.expectOffset + lh);
    }
}

TEST_F(TextLayout, CharacterWiderThanTheRectangleEndsTheLayout)
{
    const int wide = Advance(sans, 'W'), narrow = Advance(sans, 'i');
    // The rectangle is wide - 1 pixels, one too few for the W. This precondition makes sure that
    // "ii" fits, so that it is the W which ends the first line.
    ASSERT_LT(2 * narrow, wide - 1);
    KTextLineLayout alone = Lay(sans, {0, 0, wide - 2, 99}, "W", 0);
    EXPECT_EQ(alone.lineCount, 0);
    EXPECT_EQ(alone.textHeight, 0);
    // In the middle of a line it moves to the next one, and there ends the layout.
    KTextLineLayout later = Lay(sans, {0, 0, wide - 2, 99}, "iiWii", 0);
    EXPECT_EQ(later.lineCount, 1);
    EXPECT_EQ(later.lineLength, 2);
    EXPECT_EQ(later.charactersLeft, 2);
    EXPECT_EQ(later.lineWidth, 2 * narrow);
    Next(later);
    EXPECT_EQ(later.lineLength, 0);
}

TEST_F(TextLayout, SingleLineStopsAtTheLineFeedAndIsNeverCut)
{
    // The text is wider than the ten pixels available but stays whole. Here lineLength leaves the
    // line feed out, unlike in wrapped text, and endOfText is false because "world" was never
    // reached.
    KTextLineLayout l = Lay(sans, {0, 0, 9, 9}, "hello\nworld", 0x10);
    EXPECT_EQ(l.lineCount, 1);
    EXPECT_EQ(l.charactersLeft, 5);
    EXPECT_EQ(l.lineLength, 5);
    EXPECT_EQ(l.lineWidth, Width(sans, "hello"));
    EXPECT_EQ(l.widestLine, l.lineWidth);
    EXPECT_EQ(l.textHeight, sans.GetLineHeight());
    EXPECT_TRUE(l.endOfLineByBreak);
    EXPECT_FALSE(l.endOfText);
}

TEST_F(TextLayout, SingleLineTrailingBlankCountsButIsNotDrawn)
{
    // The trailing blank still counts in lineWidth, so the right-aligned pen starts further left
    // by its advance, though only two characters are drawn.
    KTextLineLayout l = Lay(sans, {0, 0, 99, 99}, "ab ", 0x12);
    EXPECT_EQ(l.charactersLeft, 2);
    EXPECT_EQ(l.lineLength, 2);
    EXPECT_EQ(l.lineWidth, Width(sans, "ab "));
    EXPECT_EQ(l.penX, 100 - Width(sans, "ab "));
    EXPECT_TRUE(l.endOfText);
    EXPECT_EQ(l.spacesLeft, 1);
    KTextLineLayout blank = Lay(sans, {0, 0, 99, 99}, " ", 0x10);
    EXPECT_EQ(blank.charactersLeft, 0);
    EXPECT_EQ(blank.lineCount, 1);
}

TEST_F(TextLayout, JustifiedLineSpreadsItsSlack)
{
    const int a = Advance(mono, 'a');
    const struct
    {
        // The slack is divided over the line's nine characters, as the line contains no inner
        // blank: 9 / 9 gives 1 with 0 over, and 20 / 9 gives 2 with 2 over.
        int slack, extra, remainder;
    } cases[] = {{9, 1, 0}, {20, 2, 2}};
    for (const auto& c : cases)
    {
        const int w = 9 * a + c.slack;
        // The space fits and the next word does not: line length 10 (nine letters and the space).
        ASSERT_LE(10 * a, w);
        ASSERT_GT(12 * a, w);
        KTextLineLayout l = Lay(mono, {3, 0, 3 + w - 1, 99}, "abcdefghi jklm", 0x03);
        EXPECT_EQ(l.lineLength, 10);
        EXPECT_EQ(l.charactersLeft, 9);
        EXPECT_EQ(l.lineWidth, 9 * a);
        EXPECT_EQ(l.justificationExtra, c.extra);
        EXPECT_EQ(l.justificationRemainder, c.remainder);
        EXPECT_EQ(l.penX, 3);
        // The last line stays as it is.
        Next(l);
        EXPECT_TRUE(l.endOfText);
        EXPECT_EQ(l.justificationExtra, 0);
        EXPECT_EQ(l.justificationRemainder, 0);
        EXPECT_EQ(l.penX, 3);
    }
}

TEST_F(TextLayout, HorizontalAlignmentOffsets)
{
    const int w = Width(sans, "ab");
    // Centring rounds half of the slack up, unlike the vertical case: (7 + 1) / 2 = 4 and (6 + 1)
    // / 2 = 3. For a line three pixels too wide, (-3 + 1) / 2 gives -1. Right alignment moves by
    // the entire slack, negative or not.
    const struct
    {
        int rectWidth, flags, expectOffset;
    } cases[] = {
        {w + 7, 0x00, 0},
        {w + 7, 0x01, 4},
        {w + 6, 0x01, 3},
        {w + 7, 0x02, 7},
        // A single line wider than the rectangle starts left of it.
        {w - 3, 0x11, -1},
        {w - 3, 0x12, -3},
        // A justified last line is left-aligned.
        {w + 7, 0x03, 0},
    };
    for (const auto& c : cases)
    {
        KTextLineLayout l = Lay(sans, {20, 0, 20 + c.rectWidth - 1, 99}, "ab", c.flags);
        EXPECT_EQ(l.penX, 20 + c.expectOffset) << c.rectWidth << " " << c.flags;
    }
}

// The literal is split after \x01 because a hex escape takes every hex digit that follows, so
// "\x01b" would be the single character 0x1B.
TEST_F(TextLayout, ControlCharactersAndTabs)
{
    // A control character other than TAB takes no width but is counted; TAB is a space.
    KTextLineLayout l = Lay(sans, {0, 0, 999, 99},
                            "a\x01"
                            "b\tc",
                            0);
    EXPECT_EQ(l.lineLength, 5);
    EXPECT_EQ(l.charactersLeft, 5);
    EXPECT_EQ(l.lineWidth, Width(sans, "ab\tc"));
    EXPECT_EQ(l.spacesLeft, 1);
}

TEST_F(TextLayout, MeasuringRectanglesFarAway)
{
    const char* text = "Hello\nsecond line here";
    // These edges lie close to the 32-bit limit: the inclusive width is 2147483646, and the height
    // in the next layout is exactly 2147483647.
    KTextLineLayout extent = Lay(sans, {0, 0, 2147483645, 2147483645}, text, 0);
    EXPECT_EQ(extent.lineCount, 2);
    EXPECT_EQ(extent.widestLine, Width(sans, "second line here"));
    EXPECT_EQ(extent.textHeight, 2 * sans.GetLineHeight());
    // Just wide enough for "second line", so "here" wraps and the two given lines become three.
    const int w = Width(sans, "second line");
    KTextLineLayout forWidth = Lay(sans, {0, 0, w - 1, 2147483646}, text, 0);
    EXPECT_EQ(forWidth.lineCount, 3);
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    KTextLineLayout whole = Lay(sans, {lo, lo, hi, hi}, text, 0x0B);
    EXPECT_EQ(whole.lineCount, 2);
    // From the lowest to the highest 32-bit value the width would be 2 to the power of 32, which
    // does not fit, so it is held at the maximum.
    EXPECT_EQ(whole.rectWidth, hi);
}

}  // namespace
