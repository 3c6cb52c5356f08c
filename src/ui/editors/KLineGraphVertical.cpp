/*
 * Lets the user place a vertical line in a graph editor and drag it. A left press on the plot, or
 * a move during a drag, goes through OnEvent, which turns the pointer's x into a position, writes
 * it through the owner's pointer, asks for a repaint and fires the change event. Paint and
 * GetCursor go the other way, from the stored position to a pixel. While no owner's double is set,
 * all three do nothing.
 */
#include "ui/editors/KLineGraphVertical.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
// The standard cursor of a horizontal drag.
constexpr int32_t CursorArrowLR = 12;
// How near (in pixels) the pointer must be to the line for the drag cursor.
constexpr int32_t GrabDistance = 3;
}  // namespace

KLineGraphVertical::KLineGraphVertical() = default;

KLineGraphVertical::~KLineGraphVertical() { changeEvent.CancelPending(); }

double KLineGraphVertical::PositionFromX(KGraphEditor* editor, int32_t x)
{
    if (editor == nullptr)
        return 0.0;
    const double span = editor->maxX - editor->minX;
    double position = editor->PixelToValueX(x);
    // PixelToValueX is used as a fraction of the editor's range and scaled here; XFromPosition
    // divides by the same span. With an empty or non-finite range both take the number itself as
    // the position.
    if (std::isfinite(span) && span > 0.0)
        position = editor->minX + position * span;
    if (!std::isfinite(position))
        return 0.0;
    return std::clamp(position, 0.0, 1.0);
}

int32_t KLineGraphVertical::XFromPosition(KGraphEditor* editor, double position)
{
    if (editor == nullptr)
        return 0;
    const double span = editor->maxX - editor->minX;
    const double fraction = std::isfinite(span) && span > 0.0 ? (position - editor->minX) / span : position;
    const double view = editor->viewXEnd - editor->viewXStart;
    const KRect plot = editor->plotRect;
    if (!(view > 0.0) || !std::isfinite(fraction))
        return plot.left;
    // Maps the visible part of the range onto the plot. With range 0..1, view 0.25..0.75 and plot
    // 100..300, position 0.5 gives 100 + 0.25 / 0.5 * 200 = 200. The widening to 64 bits keeps the
    // subtraction from overflowing.
    const double x = plot.left + (fraction - editor->viewXStart) / view * double(int64_t(plot.right) - plot.left);
    // Limited before the cast, because converting a double outside the int32_t range is undefined.
    return int32_t(std::clamp(std::floor(x + 0.5), -1e9, 1e9));
}

void KLineGraphVertical::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr || value == nullptr)
        return;
    const KRect plot = editor->plotRect;
    const int32_t x = XFromPosition(editor, *value);
    if (plot.right < plot.left || plot.bottom < plot.top || x < plot.left || x > plot.right)
        return;
    KColor colour = 0;
    GetDrawColor(colour, editor, drawer);
    drawer->FillRectangle(KRect{x, plot.top, x, plot.bottom}, colour, KColorOp::Alphablend);
}

int32_t KLineGraphVertical::OnEvent(KGraphEditor* editor, KSystemEvent& event)
{
    if (editor == nullptr || value == nullptr)
        return 0;
    // Pointer events carry root-window coordinates.
    const int32_t x = event.x - editor->GetWindowPositionX();
    const int32_t y = event.y - editor->GetWindowPositionY();
    const KRect plot = editor->plotRect;
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
        if (x < plot.left || x > plot.right || y < plot.top || y > plot.bottom)
            return 0;
        dragging = true;
        break;
    case KSystemEvent::MouseMove:
        if (!dragging)
            return 0;
        // A move without the left button held means that the release did not arrive here, so the
        // drag ends and the line stays put.
        if ((event.modifiers & KSystemEvent::ModifierLeftButton) == 0)
        {
            dragging = false;
            return 0;
        }
        break;
    case KSystemEvent::LeftButtonUp:
        if (!dragging)
            return 0;
        // The release does not move the line; the last press or move has already placed it.
        dragging = false;
        return 1;
    default: return 0;
    }
    *value = PositionFromX(editor, x);
    editor->Invalidate();
    KOnNotifyParams record;
    record.sender = editor;
    changeEvent.Fire(record);
    return 1;
}

int32_t KLineGraphVertical::GetCursor(KGraphEditor* editor, int32_t x, int32_t /*y*/, uint8_t /*modifiers*/)
{
    if (editor == nullptr || value == nullptr)
        return -1;
    if (dragging || std::abs(x - XFromPosition(editor, *value)) <= GrabDistance)
        return CursorArrowLR;
    return -1;
}
