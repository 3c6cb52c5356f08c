/*
 * Ties a graph's envelope points to the editor that shows them: owns or borrows the envelope, maps
 * values to pixels, answers what lies under the pointer, and picks cursor, help and menu.
 * Attaching builds the computer from the points and lends the editor a paint lock if it has none;
 * detaching undoes both links. The hit tests read the envelope and the computer last built from
 * it, so both are used under the point lock. That lock must be re-entrant, because GetCursor holds
 * it while calling hit tests that take it again. The point and paint locks are taken one after the
 * other here, not nested.
 */
#include "ui/editors/KEnvelopeGraph.h"

#include <cmath>
#include <limits>

#include "core/KException.h"
#include "dsp/KEnvelopeHandles.h"
#include "dsp/KEnvelopeStore.h"
#include "io/KXMLItem.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KEnvelopeGraphMenu.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// A pixel position as a 32-bit integer, far outside any plot for values that are not finite or too
// large, so that a degenerate mapping never hits anything.
int32_t ToPixel(double v)
{
    // The limit fits in int32_t, and casting a double outside the integer's range would be
    // undefined behaviour.
    constexpr double Far = 1e9;
    // The negated comparison also catches NaN, for which every ordered comparison is false, so NaN
    // becomes -1000000000.
    if (!(v > -Far))
        return -static_cast<int32_t>(Far);
    if (!(v < Far))
        return static_cast<int32_t>(Far);
    // The cast drops the fraction: 10.7 gives 10 and -0.7 gives 0.
    return static_cast<int32_t>(v);
}

// The size must match the number of strings: with fewer, the remaining entries would be null
// pointers that GetHelpText turns into KString objects.
const char* const HelpLines[6] = {
    "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can move "
    "it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can setup tension by "
    "dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a <i>smoothing "
    "controller</i>, you can drag its size. Hold <control>Shift</control> to drag more accurately. Hold "
    "<control>Ctrl</control> to create a new point and remove any points above or below.",
    "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
    "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. If "
    "there is a <i>smoothing controller</i>, zero size will be set.",
    "<control>Right mouse button</control> shows a context menu relevant to object under the cursor or the entire "
    "selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
    "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It is "
    "equal to holding Ctrl and dragging using left mouse button.",
    "<control>Mouse wheel</control> over a point modifies its smoothing controller. If the point is selected, the "
    "entire selection is modified.",
    "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
};

}  // namespace

KEnvelopeGraph::KEnvelopeGraph() { flags = InitialFlags; }

KEnvelopeGraph::~KEnvelopeGraph()
{
    // The editor must not keep painting under the own lock or repainting for this graph.
    if (KGraphEditor* editor = GetEditor())
        DetachEditor(editor);
    // The base deletes an owned envelope and drops queued change records.
    OnChange.CancelPending();
    OnChangeNotify.CancelPending();
}

// ---------------------------------------------------------------- model

void KEnvelopeGraph::NotifyChanged() { PostChange(static_cast<KGraph*>(this)); }

void KEnvelopeGraph::Recompute()
{
    // Computer and attachedEditor are both guarded by this lock, which is held to the end of the
    // method.
    KScopedLock hold(GetPointLock());
    try
    {
        if (envelope != nullptr)
            computer->Build(*envelope);
    }
    catch (const KException&)
    {
        // A point of an unknown type: the computer holds a safe constant; the host thread goes on.
    }
    // Still under the lock, because DetachEditor clears the pointer under the same one; the editor
    // cannot be forgotten between the test and the call.
    if (attachedEditor != nullptr)
        attachedEditor->GetInvalidator().InvalidateAll();
}

void KEnvelopeGraph::CreatePointList()
{
    KEnvelopeGraphBase::CreatePointList();
    flags |= FlagOwnsEnvelope;
}

void KEnvelopeGraph::SetPointList(KEnvelope* newEnvelope, bool owned)
{
    // The base goes first, so that OwnsEnvelope() below answers for the new envelope.
    KEnvelopeGraphBase::SetPointList(newEnvelope, owned);
    if (OwnsEnvelope())
        flags |= FlagOwnsEnvelope;
    else
        flags &= ~FlagOwnsEnvelope;
    // An index or point address taken from the previous envelope means nothing in the new one, so
    // a running drag ends and the remembered point and segment are dropped.
    flags &= ~FlagDragging;
    currentPoint = -1;
    segmentStart = segmentEnd = nullptr;
}

void KEnvelopeGraph::MarkChanged(bool changed)
{
    // InitialFlags contains FlagPostAtOnce, so this branch is the default; it leaves
    // FlagChangePending untouched.
    if (flags & FlagPostAtOnce)
    {
        // Only a real change is announced: a button press that merely resets the pending state
        // must not send every envelope value to the host.
        if (changed)
            NotifyChanged();
        return;
    }
    if (changed)
        flags |= FlagChangePending;
    else
        flags &= ~FlagChangePending;
}

bool KEnvelopeGraph::SaveGraph(KXMLItem* element)
{
    if (element == nullptr || envelope == nullptr)
        return false;
    KScopedLock hold(GetPointLock());
    // The second argument sets the direction: 1 here to write, 0 in LoadGraph to read, with the
    // same Store routine serving both.
    KXMLStorage context(element, 1);
    envelope->Store(context);
    return true;
}

void KEnvelopeGraph::LoadGraph(KXMLItem* element)
{
    // An envelope given by its owner belongs to the owner's state (host state, presets); a view
    // state is only a cache and must not bring back an older envelope over it.
    if (element == nullptr || envelope == nullptr || !OwnsEnvelope())
        return;
    KScopedLock hold(GetPointLock());
    KXMLStorage context(element, 0);
    envelope->Store(context);
    try
    {
        // Rebuilt before the lock is given back, so no hit test sees the loaded points with the
        // curve of the old ones.
        computer->Build(*envelope);
    }
    catch (const KException&)
    {
    }
}

void KEnvelopeGraph::Detach(KGraphEditor* editor) { DetachEditor(editor); }

void KEnvelopeGraph::DetachEditor(KGraphEditor* goingEditor)
{
    if (goingEditor == nullptr)
        return;
    {
        KScopedLock hold(GetPointLock());
        // Another editor may have attached since; only the one that is leaving is forgotten.
        if (attachedEditor == goingEditor)
            attachedEditor = nullptr;
    }
    // The own lock goes with the graph: an editor that stays must not paint under it.
    if (goingEditor->GetPaintLock() == &ownLock)
        goingEditor->SetPaintLock(nullptr);
}

// ---------------------------------------------------------------- attaching

void KEnvelopeGraph::Attach(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    // The base sets up the ranges and mapping before this graph is announced as attached.
    KGraphWithRanges<KEnvelopeGraphBase>::Attach(editor);
    {
        KScopedLock hold(GetPointLock());
        attachedEditor = editor;
        try
        {
            if (envelope != nullptr)
                computer->Build(*envelope);
        }
        catch (const KException&)
        {
        }
    }
    // Called after the point lock is released, since AttachAxes goes on to take the editor's paint
    // lock.
    AttachAxes(editor);
}

void KEnvelopeGraph::AttachAxes(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    // Must precede the paint lock below, which would otherwise be null for an editor without one.
    if (editor->GetPaintLock() == nullptr)
        editor->SetPaintLock(&ownLock);
    int32_t unitsX = 0, unitsY = 0;
    {
        KScopedLock hold(GetPointLock());
        if (envelope != nullptr)
        {
            // Copied out so that the point lock is free again before the paint lock is taken.
            unitsX = envelope->overrideUnitsX;
            unitsY = envelope->overrideUnitsY;
        }
    }
    KAxisRendererList* x = nullptr;
    KAxisRendererList* y = nullptr;
    {
        // The axes are read by a paint in progress; the editor is told after the lock is gone,
        // since its repaint request takes the window's paint lock, which a paint holds first.
        KScopedLock paint(editor->GetPaintLock());
        // An override of 16 gives an axis from 1 to 16 in steps of 1. A value outside 3 to 100,
        // such as 0, leaves the pointer null and the editor gets no axis renderer from this graph.
        if (unitsX >= 3 && unitsX <= 100)
        {
            axisX.SetRange(1, unitsX, 1);
            x = &axisX;
        }
        if (unitsY >= 3 && unitsY <= 100)
        {
            axisY.SetRange(1, unitsY, 1);
            y = &axisY;
        }
    }
    editor->SetGraphAxisRenderers(x, y, nullptr);
}

// ---------------------------------------------------------------- mapping

int32_t KEnvelopeGraph::HitColumn(double x) const { return ToPixel(mapping.ToPixelX(x)); }
int32_t KEnvelopeGraph::HitRow(double y) const { return ToPixel(mapping.ToPixelY(y)); }

int32_t KEnvelopeGraph::PaintColumn(double x) const
{
    const double p = mapping.ToPixelX(x);
    // Rounds to the nearest pixel with halves going up, also below zero: 10.7 gives 11, and -2.5
    // has floor -3 and fraction 0.5, so it gives -2. A value that is not finite skips the
    // arithmetic and goes to ToPixel's far positions.
    return std::isfinite(p) ? ToPixel(std::floor(p) + (p - std::floor(p) >= 0.5 ? 1.0 : 0.0)) : ToPixel(p);
}

int32_t KEnvelopeGraph::PaintRow(double y) const
{
    const double p = mapping.ToPixelY(y);
    return std::isfinite(p) ? ToPixel(std::floor(p) + (p - std::floor(p) >= 0.5 ? 1.0 : 0.0)) : ToPixel(p);
}

// ---------------------------------------------------------------- hit tests

int32_t KEnvelopeGraph::FindPointAt(int32_t x, int32_t y)
{
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr)
        return -1;
    for (int32_t i = 0; i < envelope->Count(); ++i)
    {
        const KEnvelopePoint& p = envelope->Point(i);
        // Widened to 64 bits because a far pixel of one billion minus an extreme coordinate could
        // overflow 32 bits. A point at column 100 is hit from 95 to 105; where points overlap, the
        // lowest index wins.
        if (std::abs(static_cast<int64_t>(HitColumn(p.x)) - x) <= 5 &&
            std::abs(static_cast<int64_t>(HitRow(p.y)) - y) < 6)
            return i;
    }
    return -1;
}

bool KEnvelopeGraph::GetCurvatureHandle(int32_t index, double& x, double& y)
{
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr)
        return false;
    return KGetCurvatureHandle(*envelope, *computer, index, x, y);
}

int32_t KEnvelopeGraph::FindCurvatureHandle(int32_t x, int32_t y)
{
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr)
        return -1;
    // The last point starts no segment, so it is left out; for an empty envelope the bound is -1
    // and the loop does not run.
    for (int32_t i = 0; i < envelope->Count() - 1; ++i)
    {
        double hx = 0.0, hy = 0.0;
        if (!KGetCurvatureHandle(*envelope, *computer, i, hx, hy))
            continue;
        if (std::abs(static_cast<int64_t>(HitColumn(hx)) - x) <= 4 &&
            std::abs(static_cast<int64_t>(HitRow(hy)) - y) < 5)
            return i;
    }
    return -1;
}

int32_t KEnvelopeGraph::FindSmoothingController(int32_t x, int32_t y, bool& left)
{
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr || envelope->Count() < 2)
        return -1;
    for (int32_t i = 0; i < envelope->Count(); ++i)
    {
        const KEnvelopePoint& p = envelope->Point(i);
        if (std::abs(static_cast<int64_t>(HitRow(p.y)) - y) > 5)
            continue;
        const int32_t px = HitColumn(p.x);
        // The column test comes first, so a point without a smoothing extent can still be grabbed:
        // column 100 is hit from 92 to 108.
        bool hit = std::abs(static_cast<int64_t>(px) - x) < 9;
        double l = 0.0, r = 0.0;
        if (!hit && envelope->GetSmoothingHandles(i, l, r))
        {
            const int32_t lc = HitColumn(l), rc = HitColumn(r);
            // Both orders are accepted, so the test holds whichever handle maps to the smaller
            // column.
            hit = (x >= lc && x <= rc) || (x >= rc && x <= lc);
        }
        if (hit)
        {
            // Exactly on the point's column counts as the right side. When nothing is hit, the
            // caller's value stays as it was.
            left = x < px;
            return i;
        }
    }
    return -1;
}

int32_t KEnvelopeGraph::FindSegment(int32_t x, int32_t y)
{
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr || envelope->Count() < 2)
        return -1;
    // A degenerate mapping can yield infinity or NaN, which must not reach the computer.
    const double v = ValueX(x);
    if (!std::isfinite(v))
        return -1;
    // The curve height comes from the shared computer and the segment index from the points, so
    // one lock covers both.
    computer->SeekBack(v);
    const double curve = computer->GetValue(v);
    if (std::abs(static_cast<int64_t>(HitRow(curve)) - y) > 2)
        return -1;
    const int32_t segment = envelope->FindSegment(v);
    // Rejecting the last point guarantees that index + 1 exists, which GetCursor relies on.
    return segment >= 0 && segment < envelope->Count() - 1 ? segment : -1;
}

// With two of five points selected the result holds those two; with none selected it holds all
// five. The pointers are borrowed from the envelope and are only good while their points remain in
// it.
std::vector<KEnvelopePoint*> KEnvelopeGraph::CollectSelected()
{
    KScopedLock hold(GetPointLock());
    std::vector<KEnvelopePoint*> selected, all;
    if (envelope == nullptr)
        return selected;
    for (KEnvelopePoint* p : envelope->points)
    {
        all.push_back(p);
        if (p->IsSelected())
            selected.push_back(p);
    }
    return selected.empty() ? all : selected;
}

// Compares addresses and takes no lock, so the caller must hold the point lock.
int32_t KEnvelopeGraph::IndexOf(const KEnvelopePoint* point) const
{
    if (envelope == nullptr || point == nullptr)
        return -1;
    return envelope->points.IndexOf(point);
}

// ---------------------------------------------------------------- snapping

double KEnvelopeGraph::SnapValueX(KGraphEditor* editor, int32_t pixel, bool snap)
{
    double v = ValueX(pixel);
    if (!snap || editor == nullptr || envelope == nullptr)
        return v;
    const double span = envelope->xMax - envelope->xMin;
    // Written as a negation so that NaN fails too; an empty, reversed or infinite range would
    // break the division below, and the unsnapped value is used instead.
    if (!(span > 0.0) || !std::isfinite(span))
        return v;
    // The editor's grid works on the 0 to 1 range. With xMin 0 and xMax 4, a value of 1.1 is
    // passed on as 0.275; if the editor answers 0.25, the result is 1.0.
    return envelope->xMin + editor->SnapToGridX((v - envelope->xMin) / span) * span;
}

double KEnvelopeGraph::SnapValueY(KGraphEditor* editor, int32_t pixel, bool snap)
{
    double v = ValueY(pixel);
    if (!snap || editor == nullptr || envelope == nullptr)
        return v;
    const double span = envelope->yMax - envelope->yMin;
    if (!(span > 0.0) || !std::isfinite(span))
        return v;
    return envelope->yMin + editor->SnapToGridY((v - envelope->yMin) / span) * span;
}

// ---------------------------------------------------------------- cursor and help

int32_t KEnvelopeGraph::GetCursor(KGraphEditor* /*editor*/, int32_t x, int32_t y, uint8_t modifiers)
{
    // While dragging, the cursor follows the drag mode and no hit test is made, so it stays the
    // same when the pointer leaves the object.
    if (flags & FlagDragging)
    {
        switch (dragMode)
        {
        case DragPoint:
        case DragSelection: return CursorMove;
        case DragCurvature: return CursorLink;
        case DragSegment: return CursorArrowUD;
        case DragSmoothingLeft:
        case DragSmoothingRight: return CursorArrowLR;
        default: return CursorArrow;
        }
    }
    // Tested after the drag, so Alt does not alter the cursor of a drag in progress.
    if (modifiers & KSystemEvent::ModifierAlt)
        return -1;
    KScopedLock hold(GetPointLock());
    if (envelope == nullptr)
        return CursorArrow;
    if (envelope->drawingMode != 0)
        return CursorPen;
    // Tested from the smallest target to the widest: a point also lies on the curve, so testing
    // segments first would hide it. A fixed or locked point does not end the search; the later
    // tests still get their turn.
    int32_t i = FindPointAt(x, y);
    if (i >= 0 && !envelope->Point(i).IsFixed() && !envelope->Point(i).IsLocked())
        return CursorMove;
    i = FindCurvatureHandle(x, y);
    if (i >= 0 && !envelope->Point(i).IsLocked())
        return CursorLink;
    bool left = false;
    i = FindSmoothingController(x, y, left);
    if (i >= 0 && !envelope->Point(i).IsLocked())
        return CursorArrowLR;
    i = FindSegment(x, y);
    // Dragging a line moves both its edge points, so neither may be locked.
    if (i >= 0 && !envelope->Point(i).IsLocked() && !envelope->Point(i + 1).IsLocked())
        return CursorArrowUD;
    return (modifiers & KSystemEvent::ModifierControl) ? CursorPen : CursorArrow;
}

void KEnvelopeGraph::GetHelpText(KXMLItem* help)
{
    if (help == nullptr)
        return;
    for (const char* line : HelpLines)
        help->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(line)));
}

void KEnvelopeGraph::ShowMenu(KGraphEditor* editor, KPoint position, const std::vector<KEnvelopePoint*>& points,
                              bool noPointHit)
{
    if (menuRunner)
    {
        menuRunner(this, editor, position, points, noPointHit);
        return;
    }
    // The menu lives on the stack and ExecuteMenu returns only after it has closed, so the
    // references passed in need to last no longer than this call.
    KEnvelopeGraphMenu menu(editor, this, position, points, noPointHit);
    menu.ExecuteMenu();
}
