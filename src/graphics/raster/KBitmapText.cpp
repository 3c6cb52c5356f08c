// Aligned text and glyph runs: the text laid out line by line in a rectangle, every glyph's
// cached coverage mask drawn through the alpha-mask kernel of the same colour operation. The
// text rectangle does not clip; the bitmap's clip rectangle does.
#include <limits>

#include "graphics/KAlphaMask.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"

template <KColorOp Op>
void KBitmap::AlignedTextOut(const KRect& rect, const KString& text, KFont& font, int32_t flags, uint32_t color)
{
    // The source holds its own reference to the text for the whole run.
    KTextSource source{text, &font, 0};
    GlyphRun<Op>(KTextLineLayout::Begin(rect.left, rect.top, rect.right, rect.bottom, &source, flags), color);
}

template <KColorOp Op>
void KBitmap::GlyphRun(KTextLineLayout layout, const uint32_t& color)
{
    if (layout.source == nullptr || layout.source->font == nullptr)
        return;
    KTextSource& source = *layout.source;
    KFont& font = *source.font;
    const KString& text = source.text;
    const int32_t length = text.Length();
    const int32_t fontAscent = font.GetAscent(), spacing = font.GetCharacterSpacing();
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    // The pen runs in 64 bits: a long single line must not wrap around.
    int64_t penX = layout.penX, penY = layout.penY;
    while (layout.lineIndex < layout.lineCount)
    {
        while (source.nextIndex < length && layout.charactersLeft > 0)
        {
            --layout.charactersLeft;
            const char16_t c = text.CharAt(source.nextIndex++);
            if (c < 32 && c != 9)
                continue;
            const KGlyph& glyph = font.GetGlyph(c);
            // On the line's base line, whatever the font's own ascent.
            const int64_t gx = penX + glyph.left;
            const int64_t gy = penY + layout.lineAscent + glyph.top - fontAscent;
            int64_t advance = int64_t(glyph.advanceX) + spacing;
            if (c <= 32 && layout.spacesLeft > 0)
            {
                const int32_t share = layout.justificationRemainder / layout.spacesLeft;
                advance += share;
                layout.justificationRemainder -= share;
                --layout.spacesLeft;
            }
            penY += glyph.advanceY;
            penX += advance + layout.justificationExtra;
            if (glyph.mask != nullptr && !glyph.mask->IsEmpty())
            {
                const int64_t gr = gx + glyph.mask->GetWidth() - 1, gb = gy + glyph.mask->GetHeight() - 1;
                if (gx >= lowest && gy >= lowest && gr <= highest && gb <= highest)
                    DrawAlphaMask<Op>(int32_t(gx), int32_t(gy), int32_t(gr), int32_t(gb), *glyph.mask, 0, 0, color,
                                      false);
            }
        }
        // Further lines are drawn only while they start inside the rectangle.
        if (layout.nextLineTop > layout.bottom)
            break;
        source.nextIndex = layout.lineStart;
        if (layout.flags & KTextLineLayout::SingleLine)
        {
            layout.endOfLineByBreak = true;
            layout.endOfText = true;
        }
        else
            layout.MeasureLine();
        if (layout.lineLength > 0)
        {
            layout.PlaceLine();
            penX = layout.penX;
            penY = layout.penY;
        }
        ++layout.lineIndex;
    }
}

#define K_INSTANTIATE_TEXT(Op)                                                                                         \
    template void KBitmap::AlignedTextOut<Op>(const KRect&, const KString&, KFont&, int32_t, uint32_t);                \
    template void KBitmap::GlyphRun<Op>(KTextLineLayout, const uint32_t&);
K_FOR_EACH_DRAWING_COLOR_OP(K_INSTANTIATE_TEXT)
#undef K_INSTANTIATE_TEXT
