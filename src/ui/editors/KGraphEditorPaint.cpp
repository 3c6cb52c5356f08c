// KGraphEditor painting: the axis lines, the two grids with their labels, the graphs, the hint box
// and the zoom rectangle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "ui/controls/KAxisRendererList.h"
#include "ui/controls/KContentPainter.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
// Single-line labels, centred vertically in their box.
constexpr int LabelFlags = KTextLineLayout::SingleLine | KTextLineLayout::BlockCenter;

// The content alignments of the vertical axes' labels: "right,center" and "left,center".
constexpr uint8_t RightCentre = 2;
constexpr uint8_t LeftCentre = 1;

// The minimum gap between neighbouring renderer labels.
constexpr int32_t RendererGap = 10;

// A view part this wide or narrower uses the plain grid even with a renderer.
constexpr double RendererViewPart = 0.1;

// Keeps the three colour bytes and replaces the top byte; masking keeps an alpha above 255 from
// spilling over. For example, 0xFF102030 with alpha 150 becomes 0x96102030.
KColor WithAlpha(KColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | ((alpha & 255u) << 24); }

// A renderer's pixel position, rounded, inside the 32-bit range.
int32_t PixelOf(double position)
{
    // Converting a double outside the 32-bit range to an integer is undefined, so infinities are
    // mapped first and the rest is clamped. NaN fails the comparison with 0 and takes the lowest
    // value, like minus infinity.
    if (!std::isfinite(position))
        return position > 0 ? 2147483647 : -2147483647 - 1;
    return int32_t(std::clamp(std::round(position), -2147483648.0, 2147483647.0));
}

// A point to the nearest pixel, halves upwards.
int32_t RoundHalfUp(double value)
{
    // A non-finite value would pass through the floor and the clamp into an undefined conversion.
    // Unlike std::round, which rounds halves away from zero, this turns -2.5 into -2 and 2.5 into
    // 3.
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::floor(value + 0.5), -1e9, 1e9));
}

void VerticalLine(KDrawer* drawer, int32_t x, int32_t top, int32_t bottom, KColor colour)
{
    // Rectangles are inclusive, so equal left and right edges give a line exactly one pixel wide.
    drawer->FillRectangle(KRect{x, top, x, bottom}, colour, KColorOp::Alphablend);
}

void HorizontalLine(KDrawer* drawer, int32_t y, int32_t left, int32_t right, KColor colour)
{
    drawer->FillRectangle(KRect{left, y, right, y}, colour, KColorOp::Alphablend);
}

void Label(KDrawer* drawer, KFont* font, const KRect& box, const KString& text, int flags, KColor colour)
{
    // Callers pass the result of GetStdFont and of the formatters unchecked; a missing font or an
    // empty text simply draws no label.
    if (font != nullptr && !text.IsEmpty())
        drawer->AlignedTextOut(font, box, text, flags, colour, KColorOp::Alphablend);
}

// Draws the placed marks' labels in the colour, with the alignment when one is given.
void PaintMarkLabels(KDrawer* drawer, const KAxisPlacement& placement, KColor colour, int alignment)
{
    for (KAxisMark* mark : placement.marks)
    {
        // A mark without a shown label still gets its line from PaintPlacementLines; only the text
        // is left out here.
        if (mark == nullptr || mark->Shown().IsNull())
            continue;
        KContentDataRef& label = mark->Shown();
        KContentData& data = label.Edit();
        data.textColorIndex = -1;
        data.textColor = colour;
        // A negative alignment keeps the one the label already has, as the horizontal axis wants;
        // the vertical axes pass their own so that the text sits towards the plot.
        if (alignment >= 0)
            data.alignment = uint8_t(alignment);
        KContentPainter::Paint(label, drawer, mark->labelRect);
    }
}
// The lines of a renderer's placement: major lines at the inner marks, then either the grid lines
// of hidden marks or the subdivisions between marks; every line's fraction goes to the snapping
// list. line(pixel, colour) draws one line across the plot.
template <class Line>
void PaintPlacementLines(const KAxisPlacement& placement, int32_t subdivisions, KColor major, KColor minor,
                         KSortedDoubles& grid, Line line)
{
    const int32_t count = placement.marks.Count();
    // The first and the last mark get a label but no major line, and no entry in the snapping list
    // from this loop. Five marks give lines at marks 1, 2 and 3; two marks or fewer give none.
    for (int32_t i = 1; i + 1 < count; ++i)
    {
        line(PixelOf(placement.marks[i]->pixelPosition), major);
        grid.Add(placement.marks[i]->value);
    }
    // The placement's own grid lines replace the even subdivisions; drawing both would mix two
    // different spacings.
    if (placement.gridForHidden)
    {
        for (const auto& [pixel, value] : placement.gridLines)
        {
            line(PixelOf(pixel), minor);
            grid.Add(value);
        }
        return;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        // PixelOf can return either end of the 32-bit range, so the difference and its product
        // with k need 64 bits. Marks at 100 and 200 with four subdivisions give minor lines at
        // 125, 150 and 175; with one subdivision there are none.
        const int64_t p0 = PixelOf(placement.marks[i]->pixelPosition);
        const int64_t p1 = PixelOf(placement.marks[i + 1]->pixelPosition);
        const double f0 = placement.marks[i]->value, f1 = placement.marks[i + 1]->value;
        for (int32_t k = 1; k < subdivisions; ++k)
        {
            line(int32_t(p0 + k * (p1 - p0) / subdivisions), minor);
            // The fraction is interpolated from the marks' values, not from the rounded pixel, so
            // snapping stays exact at any plot size. Between 0.2 and 0.4 with four subdivisions
            // the first entry is 0.25.
            grid.Add(f0 + (f1 - f0) * k / subdivisions);
        }
    }
}
}  // namespace

void KGraphEditor::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    // The plot rectangle starts out empty and is set by Layout, so nothing is drawn before the
    // first layout or when the insets leave no room.
    if (plotRect.IsEmpty())
        return;
    const KRect client = GetClientRect();
    KColor style = 0;
    GetStyleColor(style, 1);
    const uint32_t a = style >> 24;
    // Flips the colour bytes and keeps the alpha, so the grid contrasts with the label colour but
    // fades with the same style.
    const KColor inverted = style ^ 0x00FFFFFFu;
    GridColours colours;
    // Scales the style's alpha by a factor out of 256. An alpha of 255 gives 150 for the text, 120
    // for major and 50 for minor lines; an alpha of 127 gives 75, 60 and 25.
    colours.text = WithAlpha(style, ((a + 1) * 150) >> 8);
    colours.major = WithAlpha(inverted, ((a + 1) * 120) >> 8);
    colours.minor = WithAlpha(inverted, ((a + 1) * 50) >> 8);

    // 1. The axis lines along the labelled edges.
    if (HasOption(OptionAxisLines))
    {
        if (HasOption(OptionBottomLabels))
            HorizontalLine(drawer, plotRect.bottom, plotRect.left, plotRect.right, colours.text);
        if (HasOption(OptionLeftLabels) || HasOption(OptionRightLabels))
            VerticalLine(drawer, plotRect.left, plotRect.top, plotRect.bottom, colours.text);
    }

    // 2. The snapping data is this paint's; the graphs' data stays still while they paint.
    xGridValues.Clear();
    // Only PaintPlacementLines refills these lists. The plain grid records nothing, so on an axis
    // drawn that way snapping leaves a value as it is.
    yGridValues.Clear();
    // The lock stays held to the end of Paint, so label formatting, the graphs and the hint all
    // run under it. A graph or formatter must not wait for a thread that needs this lock.
    KScopedLock lock(paintLock, -1);

    // 3. to 5. The grids and the labels.
    PaintVerticalGrid(drawer, colours, client);
    // Both grids come before the graphs, which therefore paint over the lines.
    PaintHorizontalGrid(drawer, colours, client);
    if (HasOption(OptionRightLabels))
        PaintRightLabels(drawer, colours, client);

    // 6. The graphs.
    hintText = KString();
    // Graphs set the hint from their own Paint, so it has to be cleared right before they run;
    // otherwise a hint from an earlier paint would stay after the graph stopped giving one.
    hintColour = 0;
    PaintGraphs(drawer);

    // 7. The hint a graph gave, else the pointer read-out.
    int32_t px = 0, py = 0;
    const bool pointer = GetPointerInControl(px, py);
    if (!hintText.IsEmpty())
    {
        // Without a usable pointer the hint goes to the middle of the plot. The sum is formed in
        // 64 bits so that it cannot overflow.
        if (!pointer)
        {
            px = int32_t((int64_t(plotRect.left) + plotRect.right) / 2);
            py = int32_t((int64_t(plotRect.top) + plotRect.bottom) / 2);
        }
        DrawHint(drawer, hintText, px, py, hintColour);
    }
    else if (HasOption(OptionPointerReadout) && pointer && plotRect.Contains(px, py))
    {
        // PixelToValueX yields a fraction of the full range, not a data value, so it is scaled
        // here. With a range of 10 to 20 a fraction of 0.25 reads 12.5.
        const double x = minX + (maxX - minX) * PixelToValueX(px);
        const double y = minY + (maxY - minY) * PixelToValueY(py);
        DrawHint(drawer, FormatPoint(x, y), px, py, style);
    }

    // 8. The zoom rectangle.
    if ((options & StateZoomRectangle) != 0)
    {
        const double spanX = viewXEnd - viewXStart, spanY = viewYEnd - viewYStart;
        // A view of zero width or height would make the mappings below divide by zero.
        if (spanX != 0.0 && spanY != 0.0)
        {
            const double width = double(plotRect.right) - plotRect.left;
            const double height = double(plotRect.bottom) - plotRect.top;
            // The width is right minus left, without the extra pixel, so the start of the view
            // falls on the left edge and its end on the right edge. With edges 41 and 441 and a
            // view of 0.5 to 1, fraction 0.75 lands on 241.
            auto toX = [&](double f) { return RoundHalfUp(plotRect.left + width * (f - viewXStart) / spanX); };
            // Fractions grow upwards while pixels grow downwards, hence the subtraction from the
            // bottom edge.
            auto toY = [&](double f) { return RoundHalfUp(plotRect.bottom - height * (f - viewYStart) / spanY); };
            KColor selectionColour = 0;
            GetStyleColor(selectionColour, 7);
            drawer->DrawTranslucentRectangle(toX(selection[0]), toY(selection[1]), toX(selection[2]), toY(selection[3]),
                                             selectionColour);
        }
    }
}

void KGraphEditor::PaintVerticalGrid(KDrawer* drawer, const GridColours& colours, const KRect& client)
{
    const int32_t left = plotRect.left, right = plotRect.right, top = plotRect.top, bottom = plotRect.bottom;
    const KRect strip{left, bottom + 1, right, client.bottom};
    // A renderer installed by an attached graph wins over the editor's default; with neither, the
    // plain grid is drawn.
    KAxisRendererList* renderer = graphX != nullptr ? graphX : defaultX;
    // At least 1, because the value is used as a divisor and as a modulus below.
    const int32_t subdivisions = std::max(1, xGridSubdivisions);
    if (renderer != nullptr && viewXEnd - viewXStart > RendererViewPart)
    {
        // The clip reaches down to the client's bottom so that the labels under the plot stay
        // visible. It ends with this block and does not affect the graphs.
        KClipRectGuard clip(*drawer, KRect{left, top, right, client.bottom}, true);
        KAxisPlacement placement;
        renderer->Place(drawer, strip, KAxisRendererList::Horizontal, placement, RendererGap, viewXStart, viewXEnd);
        if (HasOption(OptionBottomLabels))
            PaintMarkLabels(drawer, placement, colours.text, -1);
        PaintPlacementLines(placement, subdivisions, colours.major, colours.minor, xGridValues,
                            [&](int32_t p, KColor c) { VerticalLine(drawer, p, top, bottom, c); });
        return;
    }

    // The plain grid.
    const int64_t width = int64_t(right) - left + 1;
    const int64_t spacing = std::max(1, xLabelSpacing);
    // The number of label intervals. Edges 41 and 440 give 400 pixels, and a spacing of 60 gives n
    // = 6. A plot narrower than the spacing gives 0; then neither loop runs, so nothing is divided
    // by it, and only the two edge labels appear.
    const int64_t n = width / spacing;
    if (HasOption(OptionBottomLabels))
    {
        KFont* font = drawer->GetStdFont(3);
        const double start = minX + (maxX - minX) * viewXStart;
        const double end = minX + (maxX - minX) * viewXEnd;
        // The edge labels are aligned inwards because a centred one would stick out of the strip.
        Label(drawer, font, strip, FormatX(start), LabelFlags | KTextLineLayout::AlignLeft, colours.text);
        Label(drawer, font, strip, FormatX(end), LabelFlags | KTextLineLayout::AlignRight, colours.text);
        for (int64_t i = 1; i < n; ++i)
        {
            const double value = double(i) * (end - start) / double(n) + start;
            const int64_t p = left + i * width / n;
            // One spacing to each side of the label's position, so neighbouring boxes overlap and
            // a long text still has room.
            const KRect box{int32_t(p - spacing), strip.top, int32_t(p + spacing), strip.bottom};
            Label(drawer, font, box, FormatX(value), LabelFlags | KTextLineLayout::AlignCenter, colours.text);
        }
    }
    // Adds major lines between labels when they are spaced wider than those of the other axis,
    // which keeps the cells roughly square. With spacings 60 and 30, k is 2; six intervals and
    // four subdivisions give 48 steps, with a major line at each fourth. Step 8 is at 41 + 8 * 400
    // / 48 = 107, exactly where the first inner label is centred.
    const int64_t k = std::max<int64_t>(1, spacing / std::max(1, yLabelSpacing));
    const int64_t count = n * subdivisions * k;
    for (int64_t j = 1; j < count; ++j)
        VerticalLine(drawer, int32_t(left + j * width / count), top, bottom,
                     j % subdivisions == 0 ? colours.major : colours.minor);
}

void KGraphEditor::PaintHorizontalGrid(KDrawer* drawer, const GridColours& colours, const KRect& client)
{
    const int32_t left = plotRect.left, right = plotRect.right, top = plotRect.top, bottom = plotRect.bottom;
    // Ends four pixels before the plot's left edge, so that the labels do not touch the axis line.
    const KRect strip{client.left, top, left - 4, bottom};
    KAxisRendererList* renderer = graphY != nullptr ? graphY : defaultY;
    const int32_t subdivisions = std::max(1, yGridSubdivisions);
    if (renderer != nullptr && viewYEnd - viewYStart > RendererViewPart)
    {
        KClipRectGuard clip(*drawer, KRect{client.left, top, right, bottom}, true);
        KAxisPlacement placement;
        renderer->Place(drawer, strip, KAxisRendererList::Vertical, placement, RendererGap, viewYStart, viewYEnd);
        // Labels are painted only when the option is on, but the lines and snapping entries below
        // are produced either way.
        if (HasOption(OptionLeftLabels))
            PaintMarkLabels(drawer, placement, colours.text, RightCentre);
        PaintPlacementLines(placement, subdivisions, colours.major, colours.minor, yGridValues,
                            [&](int32_t p, KColor c) { HorizontalLine(drawer, p, left, right, c); });
        return;
    }

    // The plain grid.
    const int64_t height = int64_t(bottom) - top + 1;
    const int64_t spacing = std::max(1, yLabelSpacing);
    // As for the vertical grid, a plot lower than the spacing gives 0 and leaves only the low and
    // high labels.
    const int64_t n = height / spacing;
    if (HasOption(OptionLeftLabels))
    {
        KFont* font = drawer->GetStdFont(3);
        const double low = minY + (maxY - minY) * viewYStart;
        const double high = minY + (maxY - minY) * viewYEnd;
        constexpr int flags = KTextLineLayout::SingleLine | KTextLineLayout::AlignRight;
        Label(drawer, font, strip, FormatY(low), flags | KTextLineLayout::BlockBottom, colours.text);
        Label(drawer, font, strip, FormatY(high), flags, colours.text);
        for (int64_t i = 1; i < n; ++i)
        {
            const double value = double(i) * (high - low) / double(n) + low;
            // Counted upwards from the bottom, since values grow that way. With top 5, bottom 304
            // and n = 10, the first inner label is centred on 274 and shows the low value plus a
            // tenth of the visible range.
            const int64_t p = bottom - i * height / n;
            const KRect box{strip.left, int32_t(p - 10), strip.right, int32_t(p + 10)};
            Label(drawer, font, box, FormatY(value), LabelFlags | KTextLineLayout::AlignRight, colours.text);
        }
    }
    // The counterpart of the factor in PaintVerticalGrid, with the spacings swapped. The defaults
    // give 30 / 60 = 0, raised to 1, so major lines are about 30 pixels apart in both directions.
    const int64_t k = std::max<int64_t>(1, spacing / std::max(1, xLabelSpacing));
    const int64_t count = n * subdivisions * k;
    for (int64_t j = 1; j < count; ++j)
        HorizontalLine(drawer, int32_t(bottom - j * height / count), left, right,
                       j % subdivisions == 0 ? colours.major : colours.minor);
}

// Draws labels only: the horizontal lines and the snapping entries belong to the left axis, and
// adding them here would record a second set of positions in the same list.
void KGraphEditor::PaintRightLabels(KDrawer* drawer, const GridColours& colours, const KRect& client)
{
    const int32_t top = plotRect.top, bottom = plotRect.bottom;
    const KRect strip{plotRect.right + 4, top, client.right, bottom};
    // There may be no room right of the plot, for instance when the layout has not yet made space
    // for the labels.
    if (strip.IsEmpty())
        return;
    KAxisRendererList* renderer = graphY2 != nullptr ? graphY2 : defaultY2;
    if (renderer != nullptr && viewYEnd - viewYStart > RendererViewPart)
    {
        KClipRectGuard clip(*drawer, strip, true);
        KAxisPlacement placement;
        renderer->Place(drawer, strip, KAxisRendererList::Vertical, placement, RendererGap, viewYStart, viewYEnd);
        PaintMarkLabels(drawer, placement, colours.text, LeftCentre);
        return;
    }
    KFont* font = drawer->GetStdFont(3);
    const int64_t height = int64_t(bottom) - top + 1;
    const int64_t n = height / std::max(1, yLabelSpacing);
    // The right axis shares the vertical view with the left one and differs only in its data
    // range. With a range of 0 to 10 and a view of 0.5 to 1, the labels run from 5 to 10.
    const double low = minY2 + (maxY2 - minY2) * viewYStart;
    const double high = minY2 + (maxY2 - minY2) * viewYEnd;
    constexpr int flags = KTextLineLayout::SingleLine | KTextLineLayout::AlignLeft;
    Label(drawer, font, strip, FormatRightY(low), flags | KTextLineLayout::BlockBottom, colours.text);
    Label(drawer, font, strip, FormatRightY(high), flags, colours.text);
    for (int64_t i = 1; i < n; ++i)
    {
        const double value = double(i) * (high - low) / double(n) + low;
        // The same formula as in PaintHorizontalGrid, so left and right labels stand at equal
        // heights when both axes are drawn plainly.
        const int64_t p = bottom - i * height / n;
        const KRect box{strip.left, int32_t(p - 10), strip.right, int32_t(p + 10)};
        Label(drawer, font, box, FormatRightY(value), LabelFlags | KTextLineLayout::AlignLeft, colours.text);
    }
}

void KGraphEditor::PaintGraphs(KDrawer* drawer)
{
    // A copy: a graph that paints may not change the list under the loop.
    const std::vector<KGraph*> shown = graphs;
    auto paints = [](const KGraph* graph) {
        // Overlay graphs are left out here because AddGraph gives them an overlay painter of their
        // own.
        return graph->HasFlags(KGraph::FlagVisible) && !graph->HasFlags(KGraph::FlagOverlay);
    };
    bool anyLast = false;
    // The first added is painted last, on top of the others.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    {
        if ((*it)->HasFlags(KGraph::FlagPaintLast))
        {
            // Set even for a graph that is hidden or an overlay; the second pass checks that
            // again, so at worst it runs without painting anything.
            anyLast = true;
            continue;
        }
        if (paints(*it))
            (*it)->Paint(this, drawer);
    }
    if (!anyLast)
        return;
    // The second pass also runs backwards. With A, B, C and D added in this order and B and D
    // marked to paint last, the order is C, A, D, B, which leaves B on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->HasFlags(KGraph::FlagPaintLast) && paints(*it))
            (*it)->Paint(this, drawer);
}

bool KGraphEditor::GetPointerInControl(int32_t& x, int32_t& y) const
{
    x = y = 0;
    if (!KGetControlServices().GetPointerPosition(GetRoot(), x, y))
        return false;
    // The position arrives relative to the root and is made relative to this control. When the
    // pointer is outside, the converted coordinates are still left in x and y, so callers must go
    // by the result.
    x -= GetWindowPositionX();
    y -= GetWindowPositionY();
    return x >= 0 && y >= 0 && x < GetEffectiveWidth() && y < GetEffectiveHeight();
}

void KGraphEditor::DrawHint(KDrawer* drawer, const KString& text, int32_t pointerX, int32_t pointerY, KColor colour)
{
    if (drawer == nullptr || text.IsEmpty() || plotRect.IsEmpty())
        return;
    KFont* font = drawer->GetStdFont(3);
    if (font == nullptr)
        return;
    int32_t widest = 0;
    const int32_t textHeight = KContentPainter::TextHeightForWidth(font, text, 0, KContentPainter::Unlimited, &widest);
    // Two pixels on each side: one for the frame and one between frame and text.
    const int32_t w = widest + 4, h = textHeight + 4;
    const KRect& area = plotRect;
    // Beside the pointer, vertically centred on it, inside the plot.
    int32_t top = std::max(pointerY - h / 2, area.top + 1);
    int32_t bottom = top + h - 1;
    if (bottom >= area.bottom)
    {
        bottom = area.bottom - 1;
        // A box too tall for the plot starts just below the top edge and is cut to the plot's
        // height rather than drawn over the labels.
        top = std::max(area.bottom - h - 2, area.top + 1);
    }
    int32_t left = std::max(area.left, pointerX) + 20;
    int32_t right = left + w - 1;
    if (right >= area.right)
    {
        // Not enough room on the right, so the box moves to the left of the pointer. With a right
        // edge of 440, a width of 104 and the pointer at 400, the box would end at 523 and so ends
        // at 380 instead. Limiting the anchor keeps it inside the right edge even for a pointer
        // beyond it.
        const int32_t anchor = std::min(pointerX, area.right);
        right = anchor - 20;
        left = anchor - w - 21;
    }
    KColor textColour = colour;
    // Alpha 0 stands for no colour given, the default of SetHint; the inverted style colour is
    // used then.
    if ((textColour >> 24) == 0)
    {
        KColor style = 0;
        GetStyleColor(style, 1);
        textColour = style ^ 0x00FFFFFFu;
    }
    const uint32_t r = (textColour >> 16) & 255u, g = (textColour >> 8) & 255u, b = textColour & 255u;
    // The brightness of the inverted text colour, as a grey for frame and background that
    // contrasts with the text: white text gives 0, black text 254. The weights add up to 65535, so
    // the result fits into one byte and can be shifted into each channel.
    const uint32_t level = ((255u - r) * 19595u + (255u - g) * 38469u + (255u - b) * 7471u) >> 16;
    const uint32_t alpha = textColour >> 24;
    const KColor frame = (alpha << 24) | (level << 16) | (level << 8) | level;
    const KRect box{left, top, right, bottom};
    drawer->Rectangle(box, frame, KColorOp::Alphablend);
    // The background takes about 100/256 of the text's alpha, 100 for an opaque text, so that the
    // graph stays visible behind the hint.
    drawer->FillRectangle(KRect{left + 1, top + 1, right - 1, bottom - 1}, WithAlpha(frame, ((alpha + 1) * 100) >> 8),
                          KColorOp::Alphablend);
    drawer->AlignedTextOut(font, KRect{left + 2, top + 2, right - 2, bottom - 2}, text, 0, textColour,
                           KColorOp::Alphablend);
}
