// The envelope graph's gestures: buttons, moves by drag mode, wheel, keys, freehand drawing,
// erasing, inserting and removing points.
#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp/KEnvelopeComputer.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// FixedX and FixedY each hold one axis of a point still during a drag, and either of them, like
// Locked, makes Removable refuse the point.
constexpr uint32_t FixedX = KEnvelopePoint::FlagEndPoint;
constexpr uint32_t FixedY = KEnvelopePoint::FlagFixedY;
constexpr uint32_t Locked = KEnvelopePoint::FlagLocked;
constexpr uint32_t LockSides = KEnvelopePoint::FlagSymmetricSmoothing;
constexpr uint32_t Proportional = KEnvelopePoint::FlagSymmetricZone;
constexpr uint32_t KeyDelete = 46;
constexpr uint32_t KeyA = 'A';

bool Removable(const KEnvelopePoint& p) { return (p.flags & (FixedX | FixedY | Locked)) == 0; }

// A value that is not finite becomes 0 here, whereas ClampCurvature below falls back on the old
// value.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// A curvature in [-1, 1]; a value that is not finite keeps the old one.
double ClampCurvature(double v, double old) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : old; }

// The swept columns of a drawing or erasing step.
void SweptColumns(int32_t x, int32_t previousX, int32_t stillFrom, int32_t& low, int32_t& high)
{
    // The column of the previous step is left out because that step already covered it, and three
    // columns are added ahead of the pointer. Going from 100 to 110 sweeps 101 to 113, and going
    // from 110 to 100 sweeps 97 to 109. A pointer still at 110 sweeps 107 to 113 for drawing
    // (stillFrom 3) and 110 to 113 for erasing (stillFrom 0).
    if (x > previousX)
        low = previousX + 1, high = x + 3;
    else if (x < previousX)
        low = x - 3, high = previousX - 1;
    else
        low = x - stillFrom, high = x + 3;
}

// Steps of a wheel delta: whole notches, at least one in the delta's direction.
int32_t WheelSteps(int32_t delta)
{
    // The integer division drops the remainder: 240 gives 2, 180 gives 1 and -120 gives -1.
    // Smaller deltas, as fine-resolution wheels send them, still count as one step, so 30 gives 1.
    if (delta >= 120 || delta <= -120)
        return delta / 120;
    return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
}

}  // namespace

void KEnvelopeGraph::Repaint(KGraphEditor* editor)
{
    if (editor != nullptr)
        editor->Invalidate();
}

int32_t KEnvelopeGraph::OnEvent(KGraphEditor* editor, KSystemEvent& event) { return OnMouse(editor, event) ? 1 : 0; }

// Returns whether the gesture was used. The branches that take the window's tree lock take it
// before the point lock, which the called methods acquire themselves, so keep that order when
// adding a branch. Moves only mark the envelope as changed, and the announcement waits for the
// button's release.
bool KEnvelopeGraph::OnMouse(KGraphEditor* editor, KSystemEvent& event)
{
    if (editor == nullptr || envelope == nullptr)
        return false;
    // Pointer events carry root-window coordinates.
    const int32_t x = event.x - editor->GetWindowPositionX();
    const int32_t y = event.y - editor->GetWindowPositionY();
    const uint8_t m = event.modifiers;
    const bool ctrl = (m & KSystemEvent::ModifierControl) != 0;
    const bool shift = (m & KSystemEvent::ModifierShift) != 0;
    // Only the left press and the double click ask for this. Moves and releases do not, so a drag
    // goes on when the pointer leaves the client area.
    const bool inside = editor->GetClientRect().Contains(x, y);

    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        // Done before the test for the client area, so that even a press outside it ends a drag
        // left over from an earlier gesture.
        MarkChanged(false);
        flags &= ~FlagDragging;
        if (!inside)
            return false;
        // Drawing leaves FlagDragging clear, which is how the later moves reach the DrawAt branch
        // instead of the drag switch.
        if (ctrl || envelope->drawingMode != 0)
        {
            // Passing x as the previous column too makes this a sweep that stands still, three
            // columns to either side of the pointer.
            DrawAt(editor, x, y, x);
            lastMouseX = x, lastMouseY = y;
            return true;
        }
        flags |= FlagDragging;
        // The start position must be stored before the first move arrives, because the relative
        // drags work with the difference from lastMouseX and lastMouseY.
        lastMouseX = x, lastMouseY = y;
        if (StartDrag(x, y, shift))
            Repaint(editor);
        return true;
    }
    case KSystemEvent::LeftButtonUp:
    {
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        const bool ended = (flags & FlagDragging) != 0;
        if (ended)
        {
            flags &= ~FlagDragging;
            if (dragMode == DragRubberBand)
                EndRubberBand(m);
            Repaint(editor);
        }
        // Tested whether or not a drag ended, since a drawing stroke never sets FlagDragging but
        // also has to be announced on release. A whole stroke thus gives one notification here,
        // however many moves it had.
        const bool pending = (flags & FlagChangePending) != 0;
        if (pending)
        {
            flags &= ~FlagChangePending;
            NotifyChanged();
        }
        return ended || pending;
    }
    case KSystemEvent::LeftDoubleClick:
    {
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        if (!inside)
            return false;
        lastMouseX = x, lastMouseY = y;
        return OnDoubleClick(editor, x, y);
    }
    case KSystemEvent::RightButtonDown:
    {
        // Without Ctrl the press is left unused, and the menu opens on the release of the button.
        if (!ctrl)
            return false;
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        EraseColumns(editor, x, y, x);
        lastMouseX = x, lastMouseY = y;
        return true;
    }
    case KSystemEvent::RightButtonUp:
        if (!shift && !ctrl)
        {
            // Called without the tree lock, unlike the other button branches, because the menu
            // runs its own loop until it closes.
            OnRightButtonUp(editor, x, y);
            return true;
        }
        // A right release with Ctrl or Shift held ends an erasing stroke, which is announced in
        // the same way as a stroke drawn with the middle button.
        [[fallthrough]];
    case KSystemEvent::MiddleButtonUp:
        if (flags & FlagChangePending)
        {
            flags &= ~FlagChangePending;
            NotifyChanged();
            return true;
        }
        return false;
    case KSystemEvent::MiddleButtonDown:
    {
        // The middle button draws whatever drawingMode says and needs no modifier key.
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        DrawAt(editor, x, y, x);
        lastMouseX = x, lastMouseY = y;
        return true;
    }
    case KSystemEvent::MouseMove:
    {
        KControl::TreeLock window(editor, KControl::TreeLockExclusive);
        if (flags & FlagDragging)
        {
            switch (dragMode)
            {
            case DragRubberBand: selectionEnd = ValuePoint{ValueX(x), ValueY(y)}; break;
            case DragPoint:
            case DragSelection: DragPoints(editor, x, y, m); break;
            case DragCurvature: DragCurvatureTo(editor, x, y); break;
            case DragSegment: DragSegmentTo(editor, x, y, m); break;
            case DragSmoothingLeft:
            case DragSmoothingRight: DragSmoothingTo(x); break;
            default: break;
            }
            // The rubber band alters only the selection rectangle and not the envelope, so it must
            // not count as a change.
            if (dragMode != DragRubberBand)
                MarkChanged(true);
            Repaint(editor);
        }
        else if ((m & KSystemEvent::ModifierMiddleButton) ||
                 ((m & KSystemEvent::ModifierLeftButton) && (envelope->drawingMode != 0 || ctrl)))
            DrawAt(editor, x, y, lastMouseX);
        else if (ctrl && (m & KSystemEvent::ModifierRightButton))
            EraseColumns(editor, x, y, lastMouseX);
        // Updated only after the handlers have run: the fine and relative drags need the old
        // position for their difference, and drawing and erasing need the old column so that a
        // fast move leaves no gap.
        lastMouseX = x, lastMouseY = y;
        return true;
    }
    case KSystemEvent::MouseWheel: return OnWheel(editor, x, y, event.wheelDelta);
    case KSystemEvent::KeyUp: return OnKeyUp(editor, event);
    default: return false;
    }
}

// What a left press starts: a point, curvature, smoothing or segment drag, else the rubber band
// (true: the deselection needs a repaint, which the caller asks for once the point lock is gone).
bool KEnvelopeGraph::StartDrag(int32_t x, int32_t y, bool shift)
{
    // The tests run from the smallest target to the largest, and the first one that can be used
    // wins. A fixed or locked hit does not end the search but falls through to the next test, so a
    // press on a locked point can still end in a rubber band.
    KScopedLock hold(GetPointLock());
    bool left = false;
    int32_t i = FindPointAt(x, y);
    if (i >= 0 && !envelope->Point(i).IsFixed() && !envelope->Point(i).IsLocked())
    {
        currentPoint = i;
        // The group moves only if the pressed point belongs to it. Pressing an unselected point
        // while others are selected drags that point alone.
        dragMode = envelope->Point(i).IsSelected() && envelope->CountSelected() >= 2 ? DragSelection : DragPoint;
        return false;
    }
    if ((i = FindCurvatureHandle(x, y)) >= 0 && !envelope->Point(i).IsLocked())
    {
        currentPoint = i;
        dragMode = DragCurvature;
        return false;
    }
    if ((i = FindSmoothingController(x, y, left)) >= 0 && !envelope->Point(i).IsLocked())
    {
        currentPoint = i;
        dragMode = left ? DragSmoothingLeft : DragSmoothingRight;
        return false;
    }
    if ((i = FindSegment(x, y)) >= 0 && !envelope->Point(i).IsLocked() && !envelope->Point(i + 1).IsLocked())
    {
        // The segment is kept as two pointers and not as an index. DragSegmentTo looks both up in
        // the envelope before it uses them, so a point removed in the meantime ends the effect of
        // the drag.
        segmentStart = &envelope->Point(i);
        segmentEnd = &envelope->Point(i + 1);
        dragMode = DragSegment;
        return false;
    }
    // Nothing that can be dragged was hit. Both corners start at the pointer, so a click without a
    // move gives a rectangle of no size. Shift keeps the present selection so that the new one
    // adds to it.
    dragMode = DragRubberBand;
    selectionStart = selectionEnd = ValuePoint{ValueX(x), ValueY(y)};
    if (!shift)
        envelope->DeselectAll();
    return true;
}

// ---------------------------------------------------------------- drags

void KEnvelopeGraph::DragPoints(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers)
{
    KScopedLock hold(GetPointLock());
    // The index dates from an earlier event and the list may have shrunk since. OnKeyUp sets it to
    // -1 after a deletion, which this test also catches.
    if (currentPoint < 0 || currentPoint >= envelope->Count())
        return;
    // The pointer identifies the point through the reordering that a move may need; the index is
    // looked up again at the end.
    KEnvelopePoint* current = &envelope->Point(currentPoint);
    if (current->IsFixed() || current->IsLocked())
        return;
    std::vector<KEnvelopePoint*> moved;
    if (dragMode == DragSelection)
    {
        for (KEnvelopePoint* p : envelope->points)
            if (p->IsSelected() || p == current)
                moved.push_back(p);
    }
    else
        moved.push_back(current);

    const double minX = envelope->xMin, maxX = envelope->xMax;
    const double minY = envelope->yMin, maxY = envelope->yMax;
    // Keeps the current point inside [low, high] after adding d.
    auto reduce = [](double d, double v, double low, double high) {
        // With v = 0.9, d = 0.3 and high = 1.0 the step is cut to 0.1, so the point stops at the
        // border. Other selected points get the same shortened step, which keeps their distances
        // to the current point.
        if (v + d > high)
            d = high - v;
        if (v + d < low)
            d = low - v;
        return d;
    };
    // Shift switches from following the pointer to small relative steps: each pixel counts for
    // FineStep of the axis range, and the grid is not used.
    const bool fine = (modifiers & KSystemEvent::ModifierShift) != 0;
    // The current point decides for the whole group: if it is fixed in x, no selected point moves
    // in x, and likewise for y.
    const bool moveX = (current->flags & FixedX) == 0;
    const bool moveY = (current->flags & FixedY) == 0;
    double dx = 0.0, dy = 0.0, targetX = current->x, targetY = current->y;
    if (moveX)
    {
        if (fine)
            dx = reduce((x - lastMouseX) * FineStep * (maxX - minX), current->x, minX, maxX);
        else
            dx = reduce(SnapValueX(editor, x, envelope->snapToGridX != 0) - current->x, current->x, minX, maxX);
        // The current point lands exactly on the (snapped) pointer value, not on x + (v - x).
        targetX = fine ? current->x + dx : std::clamp(SnapValueX(editor, x, envelope->snapToGridX != 0), minX, maxX);
    }
    if (moveY)
    {
        // Pixel rows grow downwards and values upwards, hence the old position minus the new one,
        // the reverse of the x axis.
        if (fine)
            dy = reduce((lastMouseY - y) * FineStep * (maxY - minY), current->y, minY, maxY);
        else
            dy = reduce(SnapValueY(editor, y, envelope->snapToGridY != 0) - current->y, current->y, minY, maxY);
        targetY = fine ? current->y + dy : std::clamp(SnapValueY(editor, y, envelope->snapToGridY != 0), minY, maxY);
    }
    // Checked before the first point is written, so that a bad value leaves the whole group where
    // it was and not half moved.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(targetX) || !std::isfinite(targetY))
        return;
    for (KEnvelopePoint* p : moved)
    {
        // Each point's own flags count as well, so an end point or a locked point in the selection
        // stays put while the others move.
        if (moveX && (p->flags & (FixedX | Locked)) == 0)
            p->x = p == current ? targetX : p->x + dx;
        if (moveY && (p->flags & (FixedY | Locked)) == 0)
            p->y = p == current ? targetY : p->y + dy;
    }
    // Done under the same lock as the move, so no other holder of the point lock sees the points
    // between the two steps.
    envelope->Normalize();
    currentPoint = IndexOf(current);
}

void KEnvelopeGraph::DragCurvatureTo(KGraphEditor* /*editor*/, int32_t x, int32_t y)
{
    KScopedLock hold(GetPointLock());
    // The curvature belongs to the point at the start of the segment, so a following point must
    // exist.
    if (currentPoint < 0 || currentPoint + 1 >= envelope->Count())
        return;
    KEnvelopePoint& p0 = envelope->Point(currentPoint);
    const KEnvelopePoint& p1 = envelope->Point(currentPoint + 1);
    const uint32_t handle = KEnvelopeComputer::GetPointTypeFlags(p0.type);
    if (handle & KEnvelopeComputer::CurvatureHandle)
    {
        // Relative: the handle sits on the curve, so it follows the pointer's movement.
        if (handle & KEnvelopeComputer::UsesCX)
            p0.cx = ClampCurvature(p0.cx + (lastMouseX - x) * CurvatureStep, p0.cx);
        if (handle & KEnvelopeComputer::UsesC)
        {
            // The sign depends on whether the segment rises. On a rising segment 10 pixels down
            // raise c by 10 steps of CurvatureStep, and on a falling one 10 pixels up do so.
            const int32_t dy = p1.y > p0.y ? y - lastMouseY : lastMouseY - y;
            p0.c = ClampCurvature(p0.c + dy * CurvatureStep, p0.c);
        }
        return;
    }
    // For the other types the pointer's place within the segment is the setting itself: start -1,
    // middle 0, end 1. From 0.2 to 0.6 a pointer at 0.5 gives 0.3 * 2 / 0.4 - 1 = 0.5. A segment
    // without width would divide by zero and is left out.
    if ((handle & KEnvelopeComputer::UsesCX) && p1.x != p0.x)
        p0.cx = ClampCurvature((ValueX(x) - p0.x) * 2 / (p1.x - p0.x) - 1, p0.cx);
    // The same mapping in y also works for falling segments, as both differences change sign: from
    // 0.8 to 0.2 a pointer at 0.35 gives -0.45 * 2 / -0.6 - 1 = 0.5.
    if ((handle & KEnvelopeComputer::UsesC) && p1.y != p0.y)
        p0.c = ClampCurvature((ValueY(y) - p0.y) * 2 / (p1.y - p0.y) - 1, p0.c);
}

void KEnvelopeGraph::DragSegmentTo(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers)
{
    KScopedLock hold(GetPointLock());
    if (IndexOf(segmentStart) < 0 || IndexOf(segmentEnd) < 0)
        return;
    double dy = 0.0;
    if (modifiers & KSystemEvent::ModifierShift)
        dy = (envelope->yMax - envelope->yMin) * (lastMouseY - y) * FineStep;
    else
    {
        double curve = 0.0;
        try
        {
            // The curve is evaluated at the pointer's column to learn how far it is from the
            // pointer. With a curve value of 0.40 and a pointer value of 0.55 both ends rise by
            // 0.15. It is built anew for each move because the last one changed the points.
            KEnvelopeComputer temporary(*envelope);
            const double vx = SnapValueX(editor, x, envelope->snapToGridX != 0);
            temporary.SeekBack(vx);
            curve = temporary.GetValue(vx);
        }
        catch (const KException&)
        {
            // If the curve cannot be computed this move is skipped and the points stay as they
            // are.
            return;
        }
        dy = SnapValueY(editor, y, envelope->snapToGridY != 0) - curve;
    }
    if (!std::isfinite(dy))
        return;
    // A segment moves only vertically. An end with a fixed y keeps its place, so the segment then
    // tilts about it.
    for (KEnvelopePoint* p : {segmentStart, segmentEnd})
        if ((p->flags & (FixedY | Locked)) == 0)
            p->y += dy;
    envelope->Normalize();
}

void KEnvelopeGraph::DragSmoothingTo(int32_t x)
{
    KScopedLock hold(GetPointLock());
    if (currentPoint < 0 || currentPoint >= envelope->Count())
        return;
    KEnvelopePoint& p = envelope->Point(currentPoint);
    double left = 0.0, right = 0.0;
    if (!envelope->GetSmoothingZone(currentPoint, left, right))
        return;
    // The width is signed, negative towards the left, and dividing by it makes both sides count
    // from 0 at the point to 1 at the edge of the zone. With the point at 0.5, a left edge at 0.3
    // and the pointer at 0.4, -0.1 / -0.2 gives 0.5. Beyond the point on the wrong side the
    // quotient is negative and becomes 0.
    const double limit = (dragMode == DragSmoothingLeft ? left : right) - p.x;
    if (!(limit != 0.0) || !std::isfinite(limit))
        return;
    const double v = Clamp01((ValueX(x) - p.x) / limit);
    if (p.flags & LockSides)
        p.smoothX1 = p.smoothX2 = v;
    else if (dragMode == DragSmoothingLeft)
        p.smoothX1 = v;
    else
        p.smoothX2 = v;
}

void KEnvelopeGraph::EndRubberBand(uint8_t modifiers)
{
    KScopedLock hold(GetPointLock());
    // These are the modifiers at the release, not those of the press, so Shift has to be held at
    // both ends of the gesture to keep the old selection.
    if ((modifiers & KSystemEvent::ModifierShift) == 0)
        envelope->DeselectAll();
    // The band may be pulled in any direction, so its corners are sorted first. Points exactly on
    // an edge count as inside.
    const double x0 = std::min(selectionStart.x, selectionEnd.x), x1 = std::max(selectionStart.x, selectionEnd.x);
    const double y0 = std::min(selectionStart.y, selectionEnd.y), y1 = std::max(selectionStart.y, selectionEnd.y);
    selectionStart = ValuePoint{x0, y0};
    selectionEnd = ValuePoint{x1, y1};
    constexpr double Tolerance = 1e-50;
    for (KEnvelopePoint* p : envelope->points)
        if (p->x >= x0 - Tolerance && p->x <= x1 + Tolerance && p->y >= y0 - Tolerance && p->y <= y1 + Tolerance)
            p->flags |= KEnvelopePoint::FlagSelected;
}

// ---------------------------------------------------------------- buttons, wheel, keys

bool KEnvelopeGraph::OnDoubleClick(KGraphEditor* editor, int32_t x, int32_t y)
{
    // Tried first, and it takes the point lock itself, so it stands outside the block below. It
    // also fails on a point that may not be removed, and the search then goes on with the handles.
    if (RemovePointAt(editor, x, y))
        return true;
    bool zeroed = false;
    {
        KScopedLock hold(GetPointLock());
        bool left = false;
        int32_t i = FindCurvatureHandle(x, y);
        if (i >= 0 && !envelope->Point(i).IsLocked())
        {
            // Both values are reset whichever of them the segment type uses, so no hidden
            // curvature comes back when the type changes.
            envelope->Point(i).cx = 0.0;
            envelope->Point(i).c = 0.0;
            zeroed = true;
        }
        else if ((i = FindSmoothingController(x, y, left)) >= 0 && !envelope->Point(i).IsLocked())
        {
            envelope->Point(i).smoothX1 = 0.0;
            envelope->Point(i).smoothX2 = 0.0;
            zeroed = true;
        }
        else
            envelope->DeselectAll();
    }
    if (zeroed)
    {
        Repaint(editor);
        NotifyChanged();
        return true;
    }
    // Set before the insertion, not after it, because InsertPointAt clears FlagDragging when it
    // cannot add a point. On success the new point follows the pointer while the button stays
    // down.
    dragMode = DragPoint;
    flags |= FlagDragging;
    InsertPointAt(editor, x, y, 0);
    return true;
}

void KEnvelopeGraph::OnRightButtonUp(KGraphEditor* editor, int32_t x, int32_t y)
{
    // The menu keeps a reference to this list and not a copy, so it must live on this frame until
    // ShowMenu returns.
    std::vector<KEnvelopePoint*> points;
    bool noPointHit = true;
    // In drawing mode nothing under the pointer is looked up, and the menu acts on the selection
    // alone.
    if (envelope->drawingMode != 0)
        points = CollectSelected();
    else
    {
        KScopedLock hold(GetPointLock());
        bool left = false;
        int32_t i = -1;
        if ((i = FindPointAt(x, y)) >= 0)
        {
            KEnvelopePoint* p = &envelope->Point(i);
            // As with dragging, a point within a larger selection stands for all of it, and any
            // other point only for itself.
            if (p->IsSelected() && envelope->CountSelected() > 1)
            {
                for (KEnvelopePoint* q : envelope->points)
                    if (q->IsSelected())
                        points.push_back(q);
            }
            else
                points.push_back(p);
            noPointHit = false;
        }
        else if ((i = FindCurvatureHandle(x, y)) >= 0)
            points.push_back(&envelope->Point(i));
        else if ((i = FindSmoothingController(x, y, left)) >= 0)
            points.push_back(&envelope->Point(i));
        else if ((i = FindSegment(x, y)) >= 0)
        {
            points.push_back(&envelope->Point(i));
            points.push_back(&envelope->Point(i + 1));
        }
        else
            points = CollectSelected();
    }
    // The menu runs its own loop: no lock is held meanwhile.
    ShowMenu(editor, KPoint{x, y}, points, noPointHit);
}

bool KEnvelopeGraph::OnWheel(KGraphEditor* editor, int32_t x, int32_t y, int32_t delta)
{
    if (envelope->drawingMode != 0)
        return false;
    bool left = false;
    const int32_t hit = FindSmoothingController(x, y, left);
    if (hit < 0)
        return false;
    {
        KScopedLock hold(GetPointLock());
        // The hit test ran before the lock was taken, so the index is compared with the count
        // again.
        if (hit >= envelope->Count())
            return false;
        // A selected hit turns the wheel for all selected points, an unselected one for itself
        // alone.
        const bool all = envelope->Point(hit).IsSelected();
        const double step = WheelSteps(delta) * WheelStep;
        for (int32_t i = 0; i < envelope->Count(); ++i)
        {
            KEnvelopePoint& p = envelope->Point(i);
            if (all ? !p.IsSelected() : i != hit)
                continue;
            p.smoothX1 = Clamp01(p.smoothX1 + step);
            // With locked sides the right value takes over the left one and is not stepped by
            // itself: with a step of 0.05, values of 0.3 and 0.7 both become 0.35.
            p.smoothX2 = (p.flags & LockSides) ? p.smoothX1 : Clamp01(p.smoothX2 + step);
        }
    }
    NotifyChanged();
    Repaint(editor);
    return true;
}

bool KEnvelopeGraph::OnKeyUp(KGraphEditor* editor, const KSystemEvent& event)
{
    if (event.key == KeyDelete)
    {
        {
            KScopedLock hold(GetPointLock());
            if (envelope->CountSelected() < 1)
                return false;
            // Runs backwards so that a removal shifts only points already visited.
            for (int32_t i = envelope->Count() - 1; i >= 0; --i)
            {
                const KEnvelopePoint& p = envelope->Point(i);
                if (p.IsSelected() && (p.flags & (FixedX | FixedY)) == 0)
                    envelope->points.RemoveAt(i);
            }
            // A drag in progress would go on with a point that is gone.
            flags &= ~FlagDragging;
            // The drag methods that work by index return at once on -1.
            currentPoint = -1;
        }
        NotifyChanged();
        Repaint(editor);
        return true;
    }
    if (event.key == KeyA && (event.modifiers & KSystemEvent::ModifierControl))
    {
        {
            KScopedLock hold(GetPointLock());
            // Selecting changes no values, so this is followed by a repaint but by no change
            // notification.
            envelope->SelectAll();
        }
        Repaint(editor);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- drawing, erasing, inserting

void KEnvelopeGraph::DrawAt(KGraphEditor* editor, int32_t x, int32_t y, int32_t previousX)
{
    // Records that a point within the sweep survived and took the new value, in which case no
    // further point is needed there.
    bool stayed = false;
    int32_t count = 0;
    {
        KScopedLock hold(GetPointLock());
        int32_t low = 0, high = 0;
        SweptColumns(x, previousX, 3, low, high);
        const bool snapX = envelope->snapToGridX != 0;
        if (snapX)
        {
            // With snapping, the sweep is stretched to the grid positions nearest its ends, plus
            // one column on each side so that points sitting on those positions are included.
            low = PaintColumn(SnapValueX(editor, low, true)) - 1;
            high = PaintColumn(SnapValueX(editor, high, true)) + 1;
        }
        int32_t first = PaintColumn(envelope->xMin), last = PaintColumn(envelope->xMax);
        // std::clamp needs its lower bound to be no greater than the upper one.
        if (first > last)
            std::swap(first, last);
        // A sweep beyond the plot shrinks to its border column: with a last column of 200, columns
        // 205 to 211 become 200 to 200. Drawing past the end can thus still reach the end point.
        low = std::clamp(low, first, last);
        high = std::clamp(high, first, last);
        const double value = SnapValueY(editor, y, envelope->snapToGridY != 0);
        for (int32_t i = 0; i < envelope->Count();)
        {
            KEnvelopePoint& p = envelope->Point(i);
            const int32_t column = HitColumn(p.x);
            if (column >= low && column <= high)
            {
                // Freehand drawing replaces the points it passes over. With x snapping they stay
                // on the grid and only take the new height. After a removal the index stays, since
                // the next point has moved into its place.
                if (!snapX && Removable(p))
                {
                    envelope->points.RemoveAt(i);
                    continue;
                }
                stayed = true;
                if ((p.flags & FixedY) == 0 && std::isfinite(value))
                    p.y = value;
            }
            ++i;
        }
        envelope->Normalize();
        envelope->SortPoints();
        // Read under the lock for the test below. InsertPointAt compares the count with the limit
        // again under its own lock.
        count = envelope->Count();
    }
    MarkChanged(true);
    Repaint(editor);
    // The last argument is negative when drawing rightwards: from 100 to 110 it is -10, which
    // makes InsertPointAt examine the point before the new one.
    if (!stayed && count < maxPoints)
        InsertPointAt(editor, x, y, previousX - x);
}

void KEnvelopeGraph::EraseColumns(KGraphEditor* editor, int32_t x, int32_t /*y*/, int32_t previousX)
{
    {
        KScopedLock hold(GetPointLock());
        int32_t low = 0, high = 0;
        SweptColumns(x, previousX, 0, low, high);
        for (int32_t i = 0; i < envelope->Count();)
        {
            const KEnvelopePoint& p = envelope->Point(i);
            const int32_t column = HitColumn(p.x);
            if (column >= low && column <= high && Removable(p))
            {
                envelope->points.RemoveAt(i);
                // Marked only on a real removal, so a stroke over empty columns is not reported as
                // a change by this method.
                MarkChanged(true);
                continue;
            }
            ++i;
        }
        envelope->Normalize();
    }
    Repaint(editor);
}

void KEnvelopeGraph::InsertPointAt(KGraphEditor* editor, int32_t x, int32_t y, int32_t direction)
{
    {
        KScopedLock hold(GetPointLock());
        if (envelope->Count() >= maxPoints)
        {
            // A double click has already started a drag for the point that will not exist, so the
            // drag has to be called off.
            flags &= ~FlagDragging;
            return;
        }
        const double newX = SnapValueX(editor, x, envelope->snapToGridX != 0);
        const double newY = SnapValueY(editor, y, envelope->snapToGridY != 0);
        if (!std::isfinite(newX) || !std::isfinite(newY))
        {
            flags &= ~FlagDragging;
            return;
        }
        // The new point goes before the first one with a greater x and so after points of equal x:
        // among 0, 0.5, 0.5 and 1 a new 0.5 gets index 3.
        int32_t index = envelope->Count();
        for (int32_t i = 0; i < envelope->Count(); ++i)
            if (envelope->Point(i).x > newX)
            {
                index = i;
                break;
            }
        auto point = std::make_unique<KEnvelopePoint>(newX, newY);
        point->type = 1;
        point->smoothingType = 0;
        point->flags = KEnvelopePoint::DefaultFlags;
        if (envelope->Count() > 0)
        {
            // A segment takes its type from its starting point, so copying from the point before
            // keeps the type on both halves of the split segment. The values c and cx are not
            // copied. Before the first point, the old first point is the model.
            const KEnvelopePoint& model = envelope->Point(index > 0 ? index - 1 : 0);
            point->type = model.type;
            point->smoothingType = model.smoothingType;
            point->flags = (point->flags & ~(LockSides | Proportional)) | (model.flags & (LockSides | Proportional));
        }
        KEnvelopePoint* inserted = point.get();
        // From release() on the list holds the point, and the plain pointer only serves to find
        // its index after Normalize.
        envelope->points.Insert(index, point.release());
        envelope->Normalize();
        currentPoint = IndexOf(inserted);

        // A drawn point that continues a straight line makes the one before it (or after it, when
        // drawing leftwards) superfluous.
        auto onLine = [&](const KEnvelopePoint& middle, const KEnvelopePoint& far) {
            const double c0 = mapping.ToPixelX(far.x), r0 = mapping.ToPixelY(far.y);
            const double c = mapping.ToPixelX(middle.x), r = mapping.ToPixelY(middle.y);
            // Equal columns would make the division below divide by zero.
            if (static_cast<double>(x) == c0)
                return false;
            // The test is made in pixels, so it depends on the zoom. With the far point at (100,
            // 200) and the pointer at (120, 180) the line passes row 190 at column 110. A middle
            // point at row 190.3 is within half a pixel and can go.
            const double line = r0 + (y - r0) * (c - c0) / (x - c0);
            return std::fabs(r - line) < 0.5;
        };
        if (currentPoint >= 0 && direction < 0 && currentPoint >= 2)
        {
            const KEnvelopePoint& middle = envelope->Point(currentPoint - 1);
            if (Removable(middle) && onLine(middle, envelope->Point(currentPoint - 2)))
            {
                envelope->points.RemoveAt(currentPoint - 1);
                // The removal in front of the new point shifts it down by one. The branch for
                // leftward drawing removes behind it and needs no correction.
                --currentPoint;
            }
        }
        else if (currentPoint >= 0 && direction > 0 && currentPoint + 2 < envelope->Count())
        {
            const KEnvelopePoint& middle = envelope->Point(currentPoint + 1);
            if (Removable(middle) && onLine(middle, envelope->Point(currentPoint + 2)))
                envelope->points.RemoveAt(currentPoint + 1);
        }
    }
    Repaint(editor);
    MarkChanged(true);
}

bool KEnvelopeGraph::RemovePointAt(KGraphEditor* editor, int32_t x, int32_t y)
{
    {
        KScopedLock hold(GetPointLock());
        // The envelope never drops below minPoints by this route, and the double click then goes
        // on to its other meanings.
        if (envelope->Count() <= minPoints)
            return false;
        const int32_t i = FindPointAt(x, y);
        if (i < 0 || !Removable(envelope->Point(i)))
            return false;
        envelope->points.RemoveAt(i);
        MarkChanged(true);
        envelope->Normalize();
    }
    Repaint(editor);
    return true;
}
