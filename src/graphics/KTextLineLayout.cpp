/*
 * Wraps a text greedily into lines and turns each measured line into a pen position. Begin first
 * measures from each line start in turn to total the height and find the widest line, then
 * measures the first line again, because that pass ends on a line that consumed nothing and
 * overwrote the line fields. PlaceLine works on the fields the last measurement left and moves
 * lineStart and nextLineTop on. The read index in the shared KTextSource ties the steps together:
 * it must equal lineStart when MeasureLine is called for a further line.
 */
#include "graphics/KTextLineLayout.h"

#include <algorithm>
#include <limits>

#include "graphics/KFont.h"

namespace
{
// Sums of widths, heights and positions run in 64 bits and are held to int32 when stored, so
// neither a huge rectangle nor a long text makes them undefined.
int32_t Held(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

// Adds characters until one would pass rectWidth, remembering the last character up to code 32 as
// the place to fall back to. With advances of 10, no spacing and rectWidth 50, "abc defg" stops at
// "e" (60): lineLength is 4, charactersLeft 3 and lineWidth 30, the width before the blank. A
// lineLength of 0 means that the text has ended or that the first character does not fit.
void KTextLineLayout::MeasureLine()
{
    KFont& font = *source->font;
    const KString& text = source->text;
    const int32_t length = text.Length();
    const int32_t fontAscent = font.GetAscent(), fontHeight = font.GetLineHeight();
    const int32_t spacing = font.GetCharacterSpacing();
    int32_t count = 0, lastBreak = 0, runAscent = 0, runHeight = 0;
    int64_t width = 0;
    spacesLeft = 0;
    justificationExtra = 0;
    endOfLineByBreak = endOfText = false;
    for (;;)
    {
        if (source->nextIndex >= length)
        {
            endOfLineByBreak = endOfText = true;
            lineLength = charactersLeft = count;
            lineWidth = Held(width);
            lineAscent = runAscent;
            lineHeight = runHeight;
            break;
        }
        const char16_t c = text.CharAt(source->nextIndex++);
        runHeight = std::max(runHeight, fontHeight);
        runAscent = std::max(runAscent, fontAscent);
        if (c <= 32)
        {
            // The line as it would be if it broke here, before this character.
            lineAscent = runAscent;
            lineWidth = Held(width);
            lineHeight = runHeight;
            lastBreak = count + 1;
            if (c == 10)
            {
                endOfLineByBreak = true;
                lineLength = count + 1;
                charactersLeft = count;
                --spacesLeft;
                break;
            }
            if (c != 32 && c != 9)
            {
                // The other control characters allow a break and count as characters, but add no
                // width.
                ++count;
                continue;
            }
            ++spacesLeft;
        }
        // A blank that itself overflows is already recorded as the break, so it is consumed with
        // this line instead of starting the next.
        const int64_t newWidth = width + font.GetGlyph(c).advanceX + spacing;
        if (rectWidth < newWidth)
        {
            if (lastBreak > 0)
            {
                // The break character is consumed and not drawn.
                lineLength = lastBreak;
                charactersLeft = lastBreak - 1;
                --spacesLeft;
            }
            else
            {
                // Inside a word: the character that does not fit starts the next line.
                lineLength = charactersLeft = count;
                lineWidth = Held(width);
                lineAscent = runAscent;
                lineHeight = runHeight;
            }
            break;
        }
        width = newWidth;
        ++count;
    }
    if (lineHeight == 0)
        lineAscent = lineHeight - 1;
}

void KTextLineLayout::MeasureSingleLine()
{
    KFont& font = *source->font;
    const KString& text = source->text;
    const int32_t length = text.Length();
    const int32_t fontAscent = font.GetAscent(), fontHeight = font.GetLineHeight();
    const int32_t spacing = font.GetCharacterSpacing();
    int32_t count = 0, spaces = 0, runAscent = 0, runHeight = 0;
    int64_t width = 0;
    bool ended = true;
    source->nextIndex = 0;
    while (source->nextIndex < length)
    {
        const char16_t c = text.CharAt(source->nextIndex++);
        runHeight = std::max(runHeight, fontHeight);
        runAscent = std::max(runAscent, fontAscent);
        if (c == 10)
        {
            ended = false;
            break;
        }
        ++count;
        if (c < 32 && c != 9)
            continue;
        if (c == 32 || c == 9)
            ++spaces;
        width += font.GetGlyph(c).advanceX + spacing;
    }
    charactersLeft = count;
    // A trailing blank of the whole text is measured but not drawn.
    if (ended && count > 0 && text.CharAt(count - 1) <= 32)
        --charactersLeft;
    // The dropped blank is not in lineLength either, so a text of one blank gives 0 and PlaceLine
    // leaves the pen alone.
    lineLength = charactersLeft;
    endOfLineByBreak = true;
    endOfText = ended;
    spacesLeft = spaces;
    justificationExtra = 0;
    lineWidth = Held(width);
    lineAscent = runAscent;
    lineHeight = runHeight;
    if (lineHeight == 0)
        lineAscent = -1;
}

void KTextLineLayout::PlaceLine()
{
    if (lineLength == 0)
        return;
    const int32_t first = lineStart;
    lineStart = Held(int64_t(lineStart) + lineLength);
    // Negative when a single line is wider than the rectangle: centred it then overhangs both
    // sides, right-aligned it starts left of the rectangle.
    const int64_t slack = int64_t(rectWidth) - lineWidth;
    if ((flags & AlignMask) == AlignJustify)
    {
        penX = left;
        justificationExtra = 0;
        justificationRemainder = 0;
        // Only a line that wrapped is spread over the width; the last line and those ended by
        // a line feed stay left-aligned.
        if (!endOfLineByBreak && !endOfText)
        {
            if (lineLength > 1)
            {
                // A slack of 20 over a lineLength of 4 gives 6 per character and a remainder of 2.
                // When a break character was consumed, lineLength - 1 is the number of characters
                // drawn.
                justificationExtra = Held(slack / (lineLength - 1));
                justificationRemainder = Held(slack - int64_t(justificationExtra) * (lineLength - 1));
            }
            else
                justificationRemainder = Held(slack);
        }
    }
    else
    {
        int64_t offset = 0;
        // An odd slack leaves the spare pixel on the left: 5 gives an offset of 3.
        if ((flags & AlignMask) == AlignCenter)
            offset = (slack + 1) >> 1;
        else if ((flags & AlignMask) == AlignRight)
            offset = slack;
        penX = Held(left + offset);
        justificationExtra = 0;
        justificationRemainder = 0;
    }
    penY = nextLineTop;
    nextLineTop = Held(int64_t(nextLineTop) + lineHeight);
    source->nextIndex = first;
}

KTextLineLayout KTextLineLayout::Begin(int32_t left, int32_t top, int32_t right, int32_t bottom, KTextSource* source,
                                       int flags)
{
    KTextLineLayout l;
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.rectWidth = Held(int64_t(right) - left + 1);
    l.rectHeight = Held(int64_t(bottom) - top + 1);
    l.flags = uint8_t(flags);
    l.source = source;
    // Without a source or font the totals stay 0, and the measuring calls, which dereference both,
    // are not reached.
    if (source == nullptr || source->font == nullptr)
        return l;
    int64_t height = 0;
    if (l.flags & SingleLine)
    {
        l.MeasureSingleLine();
        l.lineCount = 1;
        height = l.lineHeight;
        l.widestLine = l.lineWidth;
    }
    else
    {
        // Every line up to the first that consumes nothing (the end, or a first character wider
        // than the rectangle).
        int32_t start = 0;
        for (;;)
        {
            // MeasureLine may have read past the break, so each pass restarts from the sum of the
            // consumed lengths, not from where reading stopped.
            source->nextIndex = start;
            l.MeasureLine();
            if (l.lineLength == 0)
                break;
            height += l.lineHeight;
            ++l.lineCount;
            l.widestLine = std::max(l.widestLine, l.lineWidth);
            start += l.lineLength;
        }
    }
    l.textHeight = Held(height);
    int64_t offset = 0;
    if (l.flags & BlockCenter)
        offset = (int64_t(l.rectHeight) - height) / 2;
    else if (l.flags & BlockBottom)
        offset = int64_t(l.rectHeight) - height;
    // A block taller than the rectangle starts at its top, not above it. With rectHeight 100 and
    // height 40, centring moves it down by 30 and BlockBottom by 60.
    l.nextLineTop = Held(int64_t(top) + std::max<int64_t>(offset, 0));
    l.lineStart = 0;
    l.lineIndex = 0;
    source->nextIndex = 0;
    if (!(l.flags & SingleLine))
    {
        l.MeasureLine();
        // PlaceLine rewinds the index itself except for a line of length 0, which needs this
        // reset.
        source->nextIndex = 0;
    }
    l.PlaceLine();
    return l;
}
