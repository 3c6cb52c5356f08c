/*
 * Draws a draggable vertical line and writes the dragged position back into a double owned
 * elsewhere. Painting and hit testing both go from the bound value through ValueToPosition and the
 * mapping to a pixel, and a drag runs the same path backwards through PositionToValue. The derived
 * class replaces just that pair of conversions, which therefore have to stay inverses of each
 * other, or the line would not follow the pointer. The dragging flag links the events: a press
 * sets it, moves need it and a release clears it.
 */
#include "equalizer/KLineGraphVerticalLogFrequency.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"

KLineGraphBase::KLineGraphBase()
{
    flags = FlagTakesEvents | FlagVisible;
    colorIndex = 1;
    color = 0;
    opacity = 1.0f;
}

KLineGraphBase::~KLineGraphBase() { changeEvent.CancelPending(); }

double KLineGraphBase::ValueToPosition(double v) const { return v; }

double KLineGraphBase::PositionToValue(double p) const { return p; }

void KLineGraphBase::Attach(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    mapping.Attach(editor->plotRect, editor->viewXStart, editor->viewXEnd, editor->viewYStart, editor->viewYEnd);
}

// Dereferences the bound value, so callers check it for null first.
double KLineGraphBase::LinePixel() const { return mapping.x.ToPixel(ValueToPosition(*value)); }

bool KLineGraphBase::Hits(int32_t x) const
{
    if (value == nullptr)
        return false;
    // Widening to 64 bits keeps the difference from overflowing for far-off pixels. A line at
    // 100.7 counts as column 100 and takes presses from 97 to 103.
    return std::abs(int64_t(KTruncPixel(LinePixel())) - int64_t(x)) < GrabDistance;
}

void KLineGraphBase::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr || value == nullptr)
        return;
    KColor colour = 0;
    GetDrawColor(colour, editor, drawer);
    // Full alpha 255 becomes 30720 >> 8 = 120, and alpha 0 stays 0.
    uint32_t alpha = ((colour >> 24) * 120 + 120) >> 8;
    const double pixel = LinePixel();
    if (!std::isfinite(pixel))
        return;
    const double x = std::floor(pixel + 0.5);
    const KRect& plot = editor->plotRect;
    const auto line = [&](double at) {
        drawer->MoveToF(KPointF{at, double(plot.top)});
        drawer->LineToF(KPointF{at, double(plot.bottom)}, (colour & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
    };
    line(x);
    if (HasFlags(FlagHighlighted))
    {
        // The lambda captures alpha by reference, so halving it here (120 to 60) affects just the
        // two side lines drawn next.
        alpha = (alpha + 1) >> 1;
        line(x - 1.0);
        line(x + 1.0);
    }
    if (HasFlags(FlagDragging))
        editor->SetHint(editor->FormatX(*value));
}

int32_t KLineGraphBase::OnEvent(KGraphEditor* editor, KSystemEvent& event)
{
    if (editor == nullptr || value == nullptr)
        return 0;
    // Pointer events carry root-window coordinates.
    const int32_t x = event.x - editor->GetWindowPositionX();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
        if (!Hits(x))
            return 0;
        flags |= FlagDragging;
        return 1;
    case KSystemEvent::LeftButtonUp:
        if (!IsDragging())
            return 0;
        flags &= ~FlagDragging;
        return 1;
    case KSystemEvent::MouseMove:
    {
        if (!IsDragging())
            return 0;
        double p = mapping.x.FromPixel(double(x));
        // A pointer beyond the plot pins the value to the nearer end of the range.
        p = std::isfinite(p) ? std::clamp(p, mapping.xMin, mapping.xMax) : mapping.xMin;
        *value = PositionToValue(p);
        editor->Invalidate();
        KOnNotifyParams record;
        record.sender = editor;
        changeEvent.Post(record);
        return 1;
    }
    default: return 0;
    }
}

int32_t KLineGraphBase::GetCursor(KGraphEditor* /*editor*/, int32_t x, int32_t /*y*/, uint8_t /*modifiers*/)
{
    if (value == nullptr)
        return -1;
    return IsDragging() || Hits(x) ? CursorArrowLR : -1;
}

// ---------------------------------------------------------------- log frequency

double KLineGraphVerticalLogFrequency::ValueToPosition(double v) const
{
    // The factor is one over the three decades of the axis: 1000 Hz, v = 3, lands at about 0.566.
    const double p = (v - 1.3010299956639813) * 0.3333333333333333;
    return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

double KLineGraphVerticalLogFrequency::PositionToValue(double p) const
{
    // Halfway, p = 0.5, gives 2.801, about 632 Hz.
    const double v = p * 3.0 + 1.3010299956639813;
    return std::isnan(v) ? 1.3010299956639813 : std::clamp(v, 1.3010299956639813, 4.301029995663981);
}
