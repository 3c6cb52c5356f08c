// Painting laid-out mark-up through the drawer: item borders and soft gradient backgrounds, text
// glyph by glyph on the lines the shared breaker gives, objects placed in their boxes, table cells
// side by side. Inversion lets a text show light on a bar of the text colour without knowing the
// style's colours. Every call blends (Alphablend).
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KColorRGB.h"
#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "ui/window/markup/KSTML.h"

namespace
{

constexpr KColorOp Blend = KColorOp::Alphablend;

// Positions are summed in 64 bits and cut to 32 only here, so adding a height to a coordinate near
// the limit saturates instead of overflowing.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

KRect Rect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

// The rectangle moved inward by k on every side (empty once it is used up).
KRect Inset(const KRect& r, int64_t k) { return Rect(r.left + k, r.top + k, r.right - k, r.bottom - k); }

// Edges are inclusive, so two rectangles that share a single pixel column or row already meet;
// hence <= and not <.
bool Meets(const KRect& a, const KRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Replaces the alpha byte and keeps the colour bytes. An alpha above 255 would wrap through the
// mask, so callers pass values already scaled to 0..255.
uint32_t WithAlpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFFu) | ((alpha & 255u) << 24); }

// ((alpha + 1) x a) >> 8: the colour's own alpha scaled by another.
uint32_t ScaledAlpha(uint32_t color, uint32_t a) { return (((color >> 24) + 1) * (a & 255u)) >> 8; }

}  // namespace

// ---------------------------------------------------------------- colours

uint32_t KInvertRGB(uint32_t color) { return (color & 0xFF000000u) | (~color & 0x00FFFFFFu); }

// Only the HSV value is mirrored, while hue and saturation go back in as they came out. A dark
// grey of 40 becomes 215, but a full red, whose value is 255, ends up black.
uint32_t KInvertValue(uint32_t color)
{
    uint8_t h = 0, s = 0, v = 0;
    KColorRGB rgb = KColorRGB::FromWord(color);
    rgb.ToHSV(h, s, v);
    rgb.FromHSV(h, s, uint8_t(255 - v));
    return rgb.ToWord(color);
}

uint32_t KShadeColor(uint32_t color)
{
    const KColorRGB rgb = KColorRGB::FromWord(color);
    // The brightest channel decides the direction: bright colours get a darker partner and dark
    // ones a lighter one. 200 gives 184 and 100 gives 116, so l stays within 16..239 and no scaled
    // channel can pass 255.
    const uint32_t m = std::max({rgb.r, rgb.g, rgb.b});
    const uint32_t l = m >= 128 ? m - 16 : m + 16;
    // Black has no channel to scale and would divide by zero below, so it gets the plain grey of
    // 16.
    if (m == 0)
        return KColorRGB{uint8_t(l), uint8_t(l), uint8_t(l)}.ToWord(color);
    return KColorRGB{uint8_t(rgb.b * l / m), uint8_t(rgb.g * l / m), uint8_t(rgb.r * l / m)}.ToWord(color);
}

// ---------------------------------------------------------------- backgrounds

bool KSTMLItem::PaintBackground(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                bool inverted, int32_t borderWidth, uint8_t borderAlpha)
{
    // Without a drawer nothing can be painted, and the caller's inversion is handed back
    // unchanged.
    KDrawer* drawer = context.drawer;
    if (drawer == nullptr)
        return inverted;
    // Borders and fills made from the text colour flip with the surrounding inversion, so they
    // stay visible against an inverted background.
    const uint32_t text = inverted ? KInvertRGB(context.TextColor()) : context.TextColor();
    uint32_t fill = 0;
    bool filled = true;
    // This becomes the return value: the inversion the caller has to pass on to whatever it paints
    // on top of this background.
    bool contents = inverted;
    const KRect outer{left, top, right, bottom};
    KRect inner = outer;
    if (invert)
    {
        // A bar of the text colour; no border; the contents invert.
        fill = WithAlpha(text, ScaledAlpha(text, 255));
        // An inverted item inside an inverted one flips back to normal.
        contents = !inverted;
    }
    else
    {
        if (borderWidth > 0)
        {
            // The border's strength is the text's own alpha scaled by borderAlpha. Text alpha 255
            // with 128 gives (256 x 128) >> 8 = 128, and a transparent text colour gives 0.
            const uint32_t border = WithAlpha(text, ScaledAlpha(text, borderAlpha));
            // However wide the border, only the outlines that reach the clip are drawn: each next
            // one lies inside the last, and one that encloses the whole clip shows nothing.
            const KRect clip = drawer->GetClipRect();
            // One outline is drawn per pixel of border width, from the outside in. The counter has
            // 64 bits because skip can be far larger than the border itself.
            for (int64_t k = 0; k < borderWidth;)
            {
                const KRect ring = Inset(outer, k);
                // Rings only shrink, so once one is used up or lies outside the clip, no later one
                // can show.
                if (ring.IsEmpty() || !Meets(ring, clip))
                    break;
                // The smallest of the four distances by which the ring lies outside the clip. It
                // is positive only if the ring encloses the clip on every side. With distances of
                // 100, 300, 250 and 400, the next 100 rings are invisible and k jumps straight to
                // the one that touches the clip's edge.
                const int64_t skip = std::min({int64_t(clip.left) - ring.left, int64_t(ring.right) - clip.right,
                                               int64_t(clip.top) - ring.top, int64_t(ring.bottom) - clip.bottom});
                if (skip > 0)
                {
                    k += skip;
                    continue;
                }
                drawer->Rectangle(ring, border, Blend);
                ++k;
            }
            // The fill starts inside the border, so the two translucent layers never blend over
            // each other.
            inner = Inset(outer, borderWidth);
        }
        // A fill derived from the text colour has priority; fillColor counts only while fillAlpha
        // is zero.
        if (fillAlpha > 0)
            fill = WithAlpha(text, ScaledAlpha(text, fillAlpha));
        else if ((fillColor >> 24) != 0)
        {
            // The fill itself shows the inversion; the contents are drawn as they are.
            fill = inverted ? KInvertValue(fillColor) : fillColor;
            // Passing the inversion on as well would flip the contents against a fill that has
            // already been flipped.
            contents = false;
        }
        else
            filled = false;
    }
    // A border that uses up the whole rectangle leaves nothing to fill.
    if (filled && !inner.IsEmpty())
        drawer->FillRectangleGradientMirrored(inner, fill, KShadeColor(fill), 2, Blend);
    return contents;
}

// ---------------------------------------------------------------- containers, cells and rows

void KSTMLContainer::PaintChildren(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, bool inverted)
{
    // Children are stacked by the heights the layout gave them, so this relies on Layout having
    // run. With a top of 10, heights of 20 and 30 occupy rows 10..29 and 30..59, both ends
    // inclusive.
    int64_t y = top;
    for (const auto& child : children)
    {
        child->Paint(context, left, Clamp32(y), right, Clamp32(y + child->height - 1), inverted);
        y += child->height;
    }
}

// A plain container passes a border width of 0, so it shows at most a fill, and its children
// follow the inversion PaintBackground returns.
void KSTMLContainer::Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           bool inverted)
{
    const bool contents = PaintBackground(context, left, top, right, bottom, inverted, 0, 255);
    PaintChildren(context, left, top, right, contents);
}

// The entry point for drawing a whole text: build a context, lay out for the inclusive size of the
// rectangle, then paint. Layout must come first because painting reads the heights it leaves
// behind.
void KSTMLContainer::DrawContent(KDrawer& drawer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 bool inverted, int32_t fontIndex, uint32_t color)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    // A colour with zero alpha means "none given" and leaves the context's own default in place.
    if ((color >> 24) != 0)
        context.defaultColor = color;
    Layout(context, Clamp32(int64_t(right) - left + 1), Clamp32(int64_t(bottom) - top + 1));
    Paint(context, left, top, right, bottom, inverted);
}

void KSTMLTableCell::Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           bool inverted)
{
    const bool contents = PaintBackground(context, left, top, right, bottom, inverted, borderWidth, borderAlpha);
    // The distance from the cell's edge to its contents, applied on all four sides.
    const int64_t m = Inset();
    int64_t contentTop = top + m;
    // The content's height less one, so it can be subtracted from an inclusive bottom edge. It
    // comes from the laid-out height, while top and bottom describe the possibly taller box the
    // row assigns.
    const int64_t t = int64_t(height) - 2 * m - 1;
    if (verticalAlignment == 1)
    {
        // For a box of rows 0..99, a height of 40 and an inset of 5, t is 29 and the content
        // starts at 49 - 14 = 35. The test below keeps content that fills the box from rising
        // above the inset.
        const int64_t centred = (int64_t(top) + bottom) / 2 - t / 2;
        if (centred > top + m)
            contentTop = centred;
    }
    else if (verticalAlignment == 2)
    {
        // With the same numbers the content starts at 99 - 5 - 29 = 65 and its 30 rows end at 94,
        // exactly the inset above the bottom.
        const int64_t lowered = (bottom - m) - t;
        if (lowered >= top + m)
            contentTop = lowered;
    }
    PaintChildren(context, Clamp32(left + m), Clamp32(contentTop), Clamp32(right - m), contents);
}

void KSTMLTableRow::Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          bool inverted)
{
    const bool contents = PaintBackground(context, left, top, right, bottom, inverted, borderWidth, borderAlpha);
    // Cells start inside both the border and the padding; the same distance is left free on every
    // side.
    const int64_t c = padding + borderWidth;
    const int64_t n = static_cast<int64_t>(cells.size());
    const int32_t fixed = FixedWidth(context);
    // The width offered to the columns excludes both edges and the gaps between cells. A row 200
    // wide with c = 3, three cells and a spacing of 4 has 200 - 6 - 8 = 186 left. The max keeps an
    // empty row from counting a negative gap. This has to precede the loop, which reads
    // columnWidth.
    PercentColumns(Clamp32(int64_t(right) - left + 1 - 2 * c - int64_t(cellSpacing) * std::max<int64_t>(n - 1, 0)),
                   fixed);
    int64_t x = left + c;
    for (const auto& cell : cells)
    {
        // Every cell gets the full inner height of the row whatever its own height is, so
        // backgrounds line up and vertical alignment has room to work in.
        const KRect r = Rect(x, top + c, x + cell->columnWidth - 1, bottom - c);
        cell->Paint(context, r.left, r.top, r.right, r.bottom, contents);
        x += int64_t(cell->columnWidth) + cellSpacing;
    }
}

// ---------------------------------------------------------------- paragraphs

void KSTMLParagraph::Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           bool inverted)
{
    KDrawer* drawer = context.drawer;
    if (drawer == nullptr)
        return;
    KSTMLLineLayout layout;
    // Begin leaves the first line ready in the layout, which is why the loop below paints before
    // it asks for the next one.
    layout.Begin(context, *this, left, top, right, bottom, flags);
    const bool g = PaintBackground(context, left, top, right, bottom, inverted, 0, 255);
    // Tested only after the background is painted, so a paragraph without lines still shows its
    // fill.
    if (layout.lineCount == 0)
        return;
    // The bar behind "ci" runs contrasts with what the paragraph shows, so it follows the
    // contents' inversion: on an inverted bar or an inverted fill it stays readable.
    const uint32_t bar = g ? KInvertRGB(context.TextColor()) : context.TextColor();
    // Every run's colour, resolved once: its alpha scaled by the run's.
    std::vector<uint32_t> colors(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const uint32_t c = context.Color(runs[r].color);
        colors[r] = WithAlpha(c, (uint32_t(runs[r].alpha) * ((c >> 24) + 1)) >> 8);
    }
    do
    {
        const KSTMLLineLayout::Line& line = layout.line;
        const int64_t lineBottom = layout.y + line.height - 1;
        // The pen belongs to this line alone. Horizontal steps move it along, and a glyph's
        // advanceY can shift the ones after it vertically.
        int64_t penX = layout.x, penY = layout.y;
        // Local copies, because handing out the spare width consumes both counters.
        int64_t remainder = layout.remainder;
        int64_t spacesLeft = line.spaces;
        for (size_t i = line.start; i < line.start + line.drawn; ++i)
        {
            const KSTMLElement& e = layout.elements[i];
            const KSTMLTextRun& run = runs[size_t(e.run)];
            if (e.object != nullptr)
            {
                // An inline object gets the full height of the line and exactly its advance in
                // width; its own alignment then places it within that box.
                const KRect box = Rect(penX, layout.y, penX + e.advance - 1, lineBottom);
                if (run.inverted)
                    drawer->FillRectangle(box, bar, Blend);
                e.object->Paint(context, box.left, box.top, box.right, box.bottom, g);
                penX += e.advance + layout.extra;
                continue;
            }
            // Control characters other than the tab take part in the line but neither draw nor
            // move the pen.
            if (e.c < 32 && e.c != 9)
                continue;
            if (e.font == nullptr)
                continue;
            const KGlyph& glyph = e.font->GetGlyph(e.c);
            int64_t u = int64_t(glyph.advanceX) + e.font->GetCharacterSpacing();
            if ((e.c == 32 || e.c == 9) && spacesLeft > 0)
            {
                // Spare width is shared among the spaces still to come, so rounding never loses a
                // pixel: 10 over three spaces gives 3, then 7 / 2 = 3, then 4.
                const int64_t share = remainder / spacesLeft;
                u += share;
                remainder -= share;
                --spacesLeft;
            }
            uint32_t color = colors[size_t(e.run)];
            if (run.inverted)
            {
                // The bar covers the widened advance including the share, so it also runs through
                // stretched spaces. It must be drawn before the glyph.
                drawer->FillRectangle(Rect(penX, layout.y, penX + u - 1, lineBottom), bar, Blend);
                // On normal contents the bar has the text colour, so the glyph has to flip to show
                // on it. On inverted contents the bar itself is already flipped and the glyph
                // keeps its colour.
                if (!g)
                    color = KInvertValue(color);
            }
            else if (g)
                color = KInvertValue(color);
            // A colour without alpha draws nothing (a blend at weight 0 would still darken).
            if (glyph.mask != nullptr && (color >> 24) != 0)
            {
                const int64_t gx = penX + glyph.left;
                // Fonts of different sizes share one baseline. In a line with ascent 20, a font
                // with ascent 12 starts 8 pixels lower.
                const int64_t gy = penY + line.ascent - e.font->GetAscent() + glyph.top;
                drawer->DrawAlphaMask(Rect(gx, gy, gx + glyph.mask->GetWidth() - 1, gy + glyph.mask->GetHeight() - 1),
                                      glyph.mask.get(), 0, 0, color, Blend);
            }
            penX += u + layout.extra;
            penY += glyph.advanceY;
        }
    } while (layout.NextLine() && layout.y <= bottom);
}

// ---------------------------------------------------------------- objects

namespace
{

// An object's extent in its box along one axis: the natural one, or the given size (a percentage
// of the box, or pixels or a metric no larger than the box), never below the natural one.
int64_t Extent(const KSTMLSize& size, int64_t natural, int64_t box, int32_t pixels)
{
    // A size that isn't given leaves the natural extent, even where that is larger than the box.
    if (!size.IsGiven())
        return natural;
    // Half of a 200 pixel box is 100, but an object naturally 120 wide stays at 120.
    if (size.kind == KSTMLSize::Percent)
        return std::max<int64_t>(box * size.value / 100, natural);
    return std::max<int64_t>(std::min<int64_t>(pixels, box), natural);
}

// Where an extent starts in a box: 0 start, 2 end, anything else centred.
int64_t Place(int32_t alignment, int64_t first, int64_t last, int64_t extent)
{
    // An extent that fills or exceeds the box starts at its first pixel whatever the alignment, so
    // the excess falls off the far end only.
    if (extent >= last - first + 1)
        return first;
    switch (alignment)
    {
    case 0: return first;
    case 2: return last - extent + 1;
    default: return (first + last - extent) / 2;
    }
}

}  // namespace

void KSTMLObject::Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        bool inverted)
{
    const KSTMLExtent natural = GetSize(context);
    const int64_t boxW = int64_t(right) - left + 1, boxH = int64_t(bottom) - top + 1;
    // The size is settled before the position, since alignment depends on how much of the box is
    // left over.
    const int64_t w = Extent(width, natural.width, boxW, context.SizeX(width));
    const int64_t h = Extent(height, natural.height, boxH, context.SizeY(height));
    const int64_t x = Place(horizontalAlignment, left, right, w);
    const int64_t y = Place(verticalAlignment, top, bottom, h);
    // Clipped to the box, because the natural size can be larger. PaintObject sees only the
    // clipped rectangle and takes it as its full area, so each kind of object fits itself to what
    // is left.
    const KRect r = KRect::Intersection(Rect(x, y, x + w - 1, y + h - 1), KRect{left, top, right, bottom});
    if (!r.IsEmpty())
        PaintObject(context, r.left, r.top, r.right, r.bottom, inverted);
}

void KSTMLLine::PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            bool inverted)
{
    if (context.drawer == nullptr)
        return;
    uint32_t color = context.Color(colorIndex);
    // Scaled from the original colour before any inversion; a result of zero ends the call without
    // a blend.
    const uint32_t a = ScaledAlpha(color, alpha);
    if (a == 0)
        return;
    color = WithAlpha(inverted ? KInvertRGB(color) : color, a);
    // Centres the thickness in the box: for rows 0..20 and a thickness of 2 the line covers rows 9
    // and 10.
    const int64_t y = (int64_t(top) + bottom - thickness) / 2;
    context.drawer->FillRectangle(
        Rect(int64_t(left) + horizontalSpace, y, int64_t(right) - horizontalSpace, y + thickness - 1), color, Blend);
}

void KSTMLRectangle::PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 bool)
{
    if (context.drawer == nullptr)
        return;
    KRect r{left, top, right, bottom};
    if ((borderColor >> 24) != 0)
    {
        context.drawer->Rectangle(r, borderColor, Blend);
        // Moves the fill off the outline so that a translucent fill doesn't tint it.
        r = Inset(r, 1);
    }
    if ((color >> 24) != 0)
        context.drawer->FillRectangle(r, color, Blend);
}

void KSTMLIndicator::PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 bool)
{
    KDrawer* drawer = context.drawer;
    if (drawer == nullptr)
        return;
    // Computed in doubles, as the difference of two 32-bit edges may not fit in 32 bits.
    const double d = double(right) - left;
    // No range (max not above min, or not a number) gives no bar and the mark at the left.
    const bool ranged = maximum > minimum && std::isfinite(maximum - minimum);
    const auto at = [&](double v) {
        // Maps a value linearly to a column. For columns 10..110 and a range of 0..50, the value
        // 20 lands on 10 + 100 x 20 / 50 = 50. A result that isn't finite falls back to the left
        // edge, because converting it to an integer would be undefined.
        const double x = std::trunc(left + d * (v - minimum) / (maximum - minimum));
        return std::isfinite(x) ? int64_t(std::clamp(x, double(INT32_MIN), double(INT32_MAX))) : int64_t(left);
    };
    const int64_t xm = ranged ? at(middle) : left;
    if ((color >> 24) != 0 && ranged)
    {
        // A value that is not a number would pass through clamp unchanged, so it is treated as the
        // minimum.
        const double v = std::isnan(value) ? minimum : std::clamp(value, minimum, maximum);
        // The bar runs between the mark and the value in either direction, hence the min and max
        // below. With the mark at column 60 and the value at 50 it covers 50..60.
        const int64_t xv = at(v);
        drawer->FillRectangleGradientMirrored(
            Rect(std::min(xm, xv), int64_t(top) + 1, std::max(xm, xv), int64_t(bottom) - 1), color, KShadeColor(color),
            2, Blend);
    }
    if ((borderColor >> 24) != 0)
    {
        const KRect outline = Inset(KRect{left, top, right, bottom}, 1);
        if (!outline.IsEmpty())
            drawer->Rectangle(outline, borderColor, Blend);
        // The mark is three pixels wide around the middle value. It is drawn last so that the bar
        // can't cover it.
        drawer->FillRectangle(Rect(xm - 1, int64_t(top) + 2, xm + 1, int64_t(bottom) - 2), borderColor, Blend);
    }
}

void KSTMLImage::PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom, bool)
{
    // The whole bitmap is stretched to the rectangle received, so an image larger than its box is
    // scaled down to it, not cropped.
    KBitmap* bitmap = GetBitmap(context);
    if (bitmap == nullptr || bitmap->IsEmpty() || context.drawer == nullptr)
        return;
    // The image alpha: the drawer's state value, the style's alpha for an enabled or a disabled
    // control.
    context.drawer->StretchBlt(KRect{left, top, right, bottom}, bitmap,
                               KRect{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1},
                               int(context.drawer->GetStateColor()), Blend);
}
