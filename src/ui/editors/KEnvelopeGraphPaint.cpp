// The envelope graph's painting: the fill under the curve, the curve itself, the smoothing
// controllers, the points, the curvature handles and the drag hint. The envelope is copied under
// the point lock and everything is drawn from the copy, so a host thread that changes the points
// never waits for a paint and never sees one half done.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KLock.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeHandles.h"
#include "graphics/KColorRGB.h"
#include "plugin/KUnitText.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

constexpr KColor SelectedColour = 0xFF00FF00u;  // pure green
constexpr KColor LockedColour = 0xFFFF0000u;    // pure red
constexpr int32_t PointRadius = 2;
constexpr int32_t HandleRadius = 3;
constexpr int32_t ControllerMinimumReach = 8;  // pixels on either side of the point
constexpr int32_t ControllerMarkHalfHeight = 5;
constexpr int RubberBandColourIndex = 6;

KColor WithAlpha(KColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Each colour channel times k / m, m the largest channel of `reference` and k = m - 128 (0 below 128).
KColor Darkened(KColor colour, KColor reference)
{
    const KColorRGB c = KColorRGB::FromWord(reference);
    const uint32_t m = std::max({c.r, c.g, c.b});
    const uint32_t k = m >= 128 ? m - 128 : 0;
    if (m == 0)
        return colour & 0xFF000000u;
    KColorRGB d = KColorRGB::FromWord(colour);
    d.r = uint8_t(d.r * k / m);
    d.g = uint8_t(d.g * k / m);
    d.b = uint8_t(d.b * k / m);
    return d.ToWord(colour);
}

// The colour with its HSV value turned round (255 - value); the alpha stays.
KColor ValueInverted(KColor colour)
{
    uint8_t h = 0, s = 0, v = 0;
    KColorRGB rgb = KColorRGB::FromWord(colour);
    rgb.ToHSV(h, s, v);
    rgb.FromHSV(h, s, uint8_t(255 - v));
    return rgb.ToWord(colour);
}

// A finite pixel coordinate for the line rasteriser; a curve value that is not a number draws at
// the range's bottom instead of poisoning the path.
double FinitePixel(double pixel, double fallback) { return std::isfinite(pixel) ? pixel : fallback; }

// What the hint of a drag needs, taken under the point lock with the copy.
struct DragState
{
    bool dragging = false;
    int32_t mode = 0;
    int32_t current = -1;
    int32_t segmentStart = -1;
    int32_t segmentEnd = -1;
};

}  // namespace

KString KEnvelopeGraph::GetCurvatureText(const KEnvelopePoint& point)
{
    auto percent = [](double v) { return KRoundHalfUp(v * 100.0); };
    const char* one = nullptr;
    const char* many = nullptr;
    switch (point.type)
    {
    case 0:
    case 1:
    case 2:
    case 4: return KFormatterRef("{0}%").ArgInt(percent(point.c)).GetText();
    case 3: return KFormatterRef("{0}% x {1}%").ArgInt(percent(point.cx)).ArgInt(percent(point.c)).GetText();
    case 7: one = "1 stair", many = "{0} stairs"; break;
    case 8: one = "1 pulse", many = "{0} pulses"; break;
    case 9: one = "1 tooth", many = "{0} teeth"; break;
    case 10: one = "1 triangle", many = "{0} triangles"; break;
    case 11: one = "1 wave", many = "{0} waves"; break;
    default: return KString();
    }
    const int count = KEnvelopeComputer::PeriodCount(point.c);
    if (count < 2)
        return KString(one);
    return KFormatterRef(many).ArgInt(count).GetText();
}

void KEnvelopeGraph::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr || mapping.IsEmpty())
        return;

    // The points are copied under the lock; the lock is never held while drawing.
    KEnvelope copy;
    DragState drag;
    {
        KScopedLock hold(GetPointLock());
        if (envelope == nullptr || envelope->Count() == 0)
            return;
        copy.Assign(*envelope);
        drag.dragging = (flags & FlagDragging) != 0;
        drag.mode = dragMode;
        drag.current = currentPoint;
        drag.segmentStart = IndexOf(segmentStart);
        drag.segmentEnd = IndexOf(segmentEnd);
    }
    const int32_t count = copy.Count();

    std::unique_ptr<KEnvelopeComputer> fresh;
    try
    {
        fresh = std::make_unique<KEnvelopeComputer>(copy);
    }
    catch (const KException&)
    {
        // A segment type the computer does not know: its fallback constant keeps the curve defined.
        fresh = std::make_unique<KEnvelopeComputer>(KEnvelope());
        try
        {
            fresh->Build(copy);
        }
        catch (const KException&)
        {
        }
    }

    // Colours derived from the graph's drawing colour C.
    KColor base = 0;
    GetDrawColor(base, editor, drawer);
    const uint32_t alpha = base >> 24;
    const KColor curveColour = WithAlpha(base, ((alpha + 1) * 200) / 256);
    const KColor lightFill = WithAlpha(base, ((alpha + 1) * 100) / 256);
    const KColor darkFill = Darkened(lightFill, base);

    const KRect plot = editor->plotRect;
    const KRect clip = drawer->GetClipRect();
    const int32_t left = std::max(plot.left, clip.left);
    const int32_t right = std::min(plot.right, clip.right);
    const double bottomRow = mapping.ToPixelY(copy.yMin);

    if (left <= right && !plot.IsEmpty())
    {
        // One block fill samples the curve at every painted column.
        const int n = right - left + 1;
        std::vector<double> values(static_cast<size_t>(n));
        const double x0 = ValueX(left);
        const double x1 = ValueX(right);
        fresh->FillBlock(values.data(), x0, (x1 - x0) / n, n);

        if ((flags & FlagFill) != 0)
        {
            const int32_t baseRow = PaintRow(fillBaseline);
            for (int i = 0; i < n; ++i)
            {
                const double v = std::isfinite(values[i]) ? std::clamp(values[i], copy.yMin, copy.yMax) : copy.yMin;
                const int32_t row = PaintRow(v);
                drawer->FillRectangleGradient(KRect{left + i, std::min(row, baseRow), left + i, std::max(row, baseRow)},
                                              lightFill, darkFill, 2, KColorOp::Alphablend);
            }
        }

        // The curve runs only between the first and the last point, one path per segment.
        const bool showPoints = (flags & FlagShowPoints) != 0;
        auto sampleRow = [&](int32_t column) {
            return FinitePixel(mapping.ToPixelY(values[static_cast<size_t>(column - left)]), bottomRow);
        };
        for (int32_t i = 0; i + 1 < count; ++i)
        {
            const KEnvelopePoint& p0 = copy.Point(i);
            const KEnvelopePoint& p1 = copy.Point(i + 1);
            const int32_t c0 = PaintColumn(p0.x);
            const int32_t c1 = PaintColumn(p1.x);
            if (c1 < left || c0 > right)
                continue;
            const int32_t start = std::clamp(c0, left, right);
            const int32_t end = std::clamp(c1, left, right);
            // The path starts at the point itself and ends on the next one exactly, but only where
            // that point lies in the painted columns: a point scrolled out of view would pull the
            // curve's visible end towards it.
            int32_t column = start;
            if (showPoints && start == c0)
                drawer->MoveToF(KPointF{double(start), FinitePixel(mapping.ToPixelY(p0.y), bottomRow)});
            else
                drawer->MoveToF(KPointF{double(start), sampleRow(column++)});
            for (; column <= end; ++column)
                drawer->LineToF(KPointF{double(column), sampleRow(column)}, curveColour, KColorOp::Alphablend);
            if (showPoints && end == c1)
                drawer->LineToF(KPointF{FinitePixel(mapping.ToPixelX(p1.x), double(end)),
                                        FinitePixel(mapping.ToPixelY(p1.y), bottomRow)},
                                curveColour, KColorOp::Alphablend);
        }
    }

    if ((flags & FlagShowPoints) == 0 || copy.drawingMode != 0)
    {
        SwapComputer(fresh);
        return;
    }

    {
        // Smoothing controllers and points, inside the overlay rectangle.
        KClipRectGuard overlay(*drawer, editor->overlayRect, true);
        const bool rubberBand = drag.dragging && drag.mode == DragRubberBand;
        const KDoubleRect band{std::min(selectionStart.x, selectionEnd.x), std::min(selectionStart.y, selectionEnd.y),
                               std::max(selectionStart.x, selectionEnd.x), std::max(selectionStart.y, selectionEnd.y)};
        for (int32_t i = 0; i < count; ++i)
        {
            const KEnvelopePoint& point = copy.Point(i);
            const int32_t column = PaintColumn(point.x);
            const int32_t row = PaintRow(point.y);
            double from = point.x, to = point.x;
            if (count >= 2 && copy.GetSmoothingHandles(i, from, to))
            {
                const int32_t l = std::min(PaintColumn(from), column - ControllerMinimumReach);
                const int32_t r = std::max(PaintColumn(to), column + ControllerMinimumReach);
                // The end marks and the bar between them never overlap, so no pixel is blended twice.
                const int32_t h = ControllerMarkHalfHeight;
                drawer->FillRectangle(KRect{l - 1, row - h, l + 1, row + h}, curveColour, KColorOp::Alphablend);
                drawer->FillRectangle(KRect{r - 1, row - h, r + 1, row + h}, curveColour, KColorOp::Alphablend);
                if (l + 2 <= r - 2)
                    drawer->FillRectangle(KRect{l + 2, row - 1, r - 2, row + 1}, curveColour, KColorOp::Alphablend);
            }
            KColor colour = curveColour;
            if (point.IsSelected() || (rubberBand && band.Contains(point.x, point.y)))
                colour = SelectedColour;
            else if (point.IsLocked())
                colour = LockedColour;
            drawer->FillCircle(column, row, PointRadius, colour, KColorOp::Alphablend);
        }
    }

    // Curvature handles and the drag's rubber band, inside the frame rectangle.
    KClipRectGuard frame(*drawer, editor->frameRect, true);
    const KColor handleFill = ValueInverted(curveColour);
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        double hx = 0.0, hy = 0.0;
        if (!KGetCurvatureHandle(copy, *fresh, i, hx, hy))
            continue;
        const int32_t column = PaintColumn(hx);
        const int32_t row = PaintRow(hy);
        drawer->FillCircle(column, row, HandleRadius, handleFill, KColorOp::Alphablend);
        drawer->Circle(column, row, HandleRadius, curveColour, KColorOp::Alphablend);
    }

    if (drag.dragging)
    {
        auto pointText = [&](int32_t index) {
            const KEnvelopePoint& p = copy.Point(index);
            return pointLabel ? pointLabel(this, p) : editor->FormatPoint(p.x, p.y);
        };
        auto valid = [&](int32_t index) { return index >= 0 && index < count; };
        KString hint;
        switch (drag.mode)
        {
        case DragRubberBand:
            drawer->DrawTranslucentRectangle(PaintColumn(selectionStart.x), PaintRow(selectionStart.y),
                                             PaintColumn(selectionEnd.x), PaintRow(selectionEnd.y),
                                             drawer->GetControlColor(RubberBandColourIndex));
            hint = KFormatterRef("{0}, {1}\n{2}, {3}")
                       .Arg(editor->FormatX(selectionStart.x))
                       .Arg(editor->FormatY(selectionStart.y))
                       .Arg(editor->FormatX(selectionEnd.x))
                       .Arg(editor->FormatY(selectionEnd.y))
                       .GetText();
            break;
        case DragPoint:
        case DragSelection:
            if (valid(drag.current))
                hint = pointText(drag.current);
            break;
        case DragCurvature:
            if (valid(drag.current))
                hint = GetCurvatureText(copy.Point(drag.current));
            break;
        case DragSegment:
            if (valid(drag.segmentStart) && valid(drag.segmentEnd))
                hint = KFormatterRef("A = {0}\nB = {1}")
                           .Arg(pointText(drag.segmentStart))
                           .Arg(pointText(drag.segmentEnd))
                           .GetText();
            break;
        case DragSmoothingLeft:
            if (valid(drag.current))
                hint = KFormatPercents(copy.Point(drag.current).smoothX1);
            break;
        case DragSmoothingRight:
            if (valid(drag.current))
                hint = KFormatPercents(copy.Point(drag.current).smoothX2);
            break;
        default: break;
        }
        if (!hint.IsEmpty())
            editor->SetHint(hint);
    }
    SwapComputer(fresh);
}

void KEnvelopeGraph::SwapComputer(std::unique_ptr<KEnvelopeComputer>& fresh)
{
    {
        KScopedLock hold(GetPointLock());
        computer.swap(fresh);
    }
    // The previous computer is freed here, outside the lock.
    fresh.reset();
}
