/*
 * Turns mouse input on the equalizer display into changes of the band records and paints those
 * records as points with width handles. Mouse events reach OnEvent, which hit-tests in pixels
 * through the mapping computed by Attach, keeps the drag state between press, move and release,
 * and writes the bands under the data lock. A drag posts begin, then changes, then end, so an
 * owner can treat it as one edit. Painting also sets the radius that the hit tests use. Storing
 * and loading go through the same band routine, with the storage's flag giving the direction.
 */
#include "equalizer/KPullPointGraph.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "dsp/KAudioFilters.h"
#include "graphics/KColorRGB.h"
#include "graphics/KFont.h"
#include "io/KXMLItem.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// Start value for the nearest-point search: an ordinary squared distance is below it, so the first
// candidate wins.
constexpr double NeverReached = 1.7e308;
// Per pixel of a fine drag (of the full range), of a width drag, and per wheel notch.
constexpr double FineStep = 0.0005;
// A width drag of 200 pixels covers the whole 0 to 1 range of q; with the fine step it takes 2000.
constexpr double WidthStep = 0.005;
// 40 notches cover the whole range of q.
constexpr double WheelStep = 0.025;
constexpr int32_t WheelNotch = 120;
// Centred text: horizontally and vertically, on one line.
constexpr int TextCentred = 25;

// Built from HSV triples and stored as packed words with full alpha, because Paint treats an entry
// with alpha 0 as unset.
struct Colours
{
    KColor entries[10];
    Colours()
    {
        static constexpr uint8_t hsv[10][3] = {{0, 100, 120},   {31, 100, 60},  {63, 100, 120},  {95, 100, 60},
                                               {127, 100, 120}, {159, 100, 60}, {191, 100, 120}, {223, 100, 60},
                                               {0, 100, 120},   {31, 100, 60}};
        for (int i = 0; i < 10; ++i)
        {
            KColorRGB c;
            c.FromHSV(hsv[i][0], hsv[i][1], hsv[i][2]);
            entries[i] = c.ToWord(0xFF000000u);
        }
    }
};

// floor rather than std::round, so halves go the same way on both sides of zero: 2.5 gives 3 and
// -2.5 gives -2. Points then don't shift against each other when they cross the origin.
int32_t RoundHalfUp(double v) { return KTruncPixel(std::floor(v + 0.5)); }

bool Has(uint8_t modifiers, uint8_t bit) { return (modifiers & bit) != 0; }

// Locks a synchronizer that may be null.
class MaybeLock
{
public:
    explicit MaybeLock(KSynchronizer* lock) : lock(lock)
    {
        if (lock != nullptr)
            lock->Lock(-1);
    }
    ~MaybeLock()
    {
        if (lock != nullptr)
            lock->Unlock();
    }
    // A copy would unlock the same synchronizer a second time.
    MaybeLock(const MaybeLock&) = delete;
    MaybeLock& operator=(const MaybeLock&) = delete;

private:
    KSynchronizer* lock;
};

}  // namespace

// ---------------------------------------------------------------- list

int32_t KPullPointList::IndexOf(const Point* point) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (points[size_t(i)] == point)
            return i;
    return -1;
}

// Takes no lock itself; the callers in this class already hold the data lock when they call it.
void KPullPointList::ClampPoints()
{
    // std::clamp needs its lower bound first, so a range given in reverse, say 24 to -24, is put
    // in order here.
    const double x0 = std::min(minX, maxX), x1 = std::max(minX, maxX);
    const double y0 = std::min(minY, maxY), y1 = std::max(minY, maxY);
    for (Point* p : points)
    {
        if (p == nullptr)
            continue;
        // A value that is not a number is left to Clamp, which gives the field's default.
        if (!std::isnan(p->logFrequency))
            p->logFrequency = std::clamp(p->logFrequency, x0, x1);
        if (!std::isnan(p->gainDb))
            p->gainDb = std::clamp(p->gainDb, y0, y1);
        // Runs last, so the band's own limits apply on top of the list's range.
        p->Clamp();
    }
}

// The table is built on the first call and shared from then on; the language makes that first
// construction thread-safe.
const KColor* KPullPointColours()
{
    static const Colours colours;
    return colours.entries;
}

void KBitBltCentered(KDrawer& drawer, int32_t x, int32_t y, KBitmap* bitmap, int32_t opacity, KColorOp op)
{
    if (bitmap == nullptr || bitmap->IsEmpty())
        return;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // The right and bottom edges are inclusive. A bitmap 11 wide at x = 100 covers 95 to 105; one
    // 10 wide covers 95 to 104, so the spare pixel falls on the left.
    const int32_t left = x - w / 2, top = y - h / 2;
    drawer.BitBlt(KRect{left, top, left + w - 1, top + h - 1}, bitmap, 0, 0, opacity, op);
}

KString KEqualizerFormatPointQ(const KEqualizerBand& point)
{
    // The record holds q normalized to 0 to 1, so it is converted to the real Q before it is
    // formatted.
    return KString::FromLiteral("Q\n") + KFormatterRef("{0;.2}").ArgDouble(KEqualizerQFromNorm(point.q)).GetText();
}

// ---------------------------------------------------------------- graph

KPullPointGraph::KPullPointGraph() = default;

// Posted records carry this graph as their source, so those still waiting are cancelled before the
// object goes.
KPullPointGraph::~KPullPointGraph()
{
    // The events go with the members; the points are the owner's.
    OnPointClick.CancelPending();
    OnPointChange.CancelPending();
    OnDragBegin.CancelPending();
    OnDragEnd.CancelPending();
}

// One set of bitmaps serves every graph in the process. An index outside the set gives null, which
// Paint takes as a point without an image.
KBitmap* KPullPointGraph::PointImage(int32_t index)
{
    static KBitmap images[ImageCount];
    return index >= 0 && index < ImageCount ? &images[index] : nullptr;
}

bool KPullPointGraph::HasWidth(const Point& point) { return KFilterTypeHasQ(point.type); }

void KPullPointGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    minX = list.minX;
    maxX = list.maxX;
    minY = list.minY;
    maxY = list.maxY;
}

// Has to run before hit tests, drags and painting, since they convert between values and pixels
// through this mapping.
void KPullPointGraph::Attach(KGraphEditor* editor)
{
    mapping.Compute(editor, list.minX, list.maxX, list.minY, list.maxY);
}

void KPullPointGraph::Detach(KGraphEditor* /*editor*/)
{
    // Tested before ClearDrag drops both flags. Without a drag, the shared index is left as it is.
    if (draggingPoint || draggingWidth)
        SetCurrentIndex(-1);
    ClearDrag();
    rightPressPoint = -1;
    // No button release can be relied on any more, so an open gesture is closed here; otherwise
    // its begin would have no end.
    if (gesturePoint >= 0)
    {
        Post(OnDragEnd, gesturePoint);
        gesturePoint = -1;
    }
}

KPoint KPullPointGraph::PixelOf(const Point& point) const
{
    return KPoint{RoundHalfUp(ToPixelX(point.logFrequency)), RoundHalfUp(ToPixelY(point.gainDb))};
}

// ---------------------------------------------------------------- hit tests

int32_t KPullPointGraph::FindPoint(int32_t x, int32_t y) const
{
    // Host automation and state loads write the bands on other threads.
    MaybeLock hold(dataLock);
    // Overwritten by later hits, while an enabled hit returns at once. With points 1 and 5
    // disabled and 3 enabled under the pointer the result is 3; without point 3 it is 5.
    int32_t disabled = -1;
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        const Point* p = list.At(i);
        if (p == nullptr)
            continue;
        const KPoint at = PixelOf(*p);
        // The hit area is a square: radius 5 accepts 11 by 11 pixels. The 64-bit difference cannot
        // overflow, even for a point mapped far outside the view.
        if (std::abs(int64_t(at.x) - x) > hitRadius || std::abs(int64_t(at.y) - y) > hitRadius)
            continue;
        if (p->enabled)
            return i;
        disabled = i;
    }
    return disabled;
}

// The accepted strip runs across the point itself, so callers try FindPoint first. Its reach of
// radius + 50 equals the painted handle distance at q = 1; for a smaller q it extends beyond the
// handle.
int32_t KPullPointGraph::FindWidthHandle(int32_t x, int32_t y, bool rememberSide)
{
    MaybeLock hold(dataLock);
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        const Point* p = list.At(i);
        if (p == nullptr || !p->enabled || !HasWidth(*p))
            continue;
        const KPoint at = PixelOf(*p);
        if (std::abs(int64_t(at.y) - y) > hitRadius || std::abs(int64_t(at.x) - x) > int64_t(hitRadius) + HandleReach)
            continue;
        // DragWidth takes its sign from this. Hovering and right clicks pass false, so they cannot
        // flip the side of a running drag.
        if (rememberSide)
            widthHandleLeft = x < at.x;
        return i;
    }
    return -1;
}

// ---------------------------------------------------------------- notifications

void KPullPointGraph::Post(KEvent<KOnPointParams>& event, int32_t index)
{
    KOnPointParams record;
    record.item = index;
    record.source = this;
    event.Post(record);
}

void KPullPointGraph::NotifyPointChanged(int32_t index) { Post(OnPointChange, index); }

void KPullPointGraph::SetCurrentIndex(int32_t index)
{
    if (currentIndex != nullptr)
        currentIndex->store(index);
}

// Keeps begin and end paired. If a gesture on band 2 is still open when band 4 is grabbed, the end
// for 2 is posted before the begin for 4; grabbing band 2 again posts nothing.
void KPullPointGraph::StartGesture(int32_t index)
{
    if (gesturePoint == index)
        return;
    if (gesturePoint >= 0)
        Post(OnDragEnd, gesturePoint);
    gesturePoint = index;
    Post(OnDragBegin, index);
}

// Leaves gesturePoint alone, so that the caller or the next StartGesture can still post the
// matching end.
void KPullPointGraph::ClearDrag()
{
    draggingPoint = false;
    draggingWidth = false;
    dragPoint = -1;
    widthPoint = -1;
}

// The callback runs with the data lock held and may write frequency or gain beyond the range,
// because the clamp follows before the lock is released. The notice is posted ahead of the clamp,
// but listeners run later and so see the clamped values.
template <class Change>
void KPullPointGraph::ChangePoint(KGraphEditor* editor, int32_t index, Change&& change)
{
    Point* p = list.At(index);
    if (p == nullptr)
        return;
    {
        MaybeLock hold(dataLock);
        change(*p);
        NotifyPointChanged(index);
        list.ClampPoints();
    }
    editor->Invalidate();
}

// ---------------------------------------------------------------- events

int32_t KPullPointGraph::OnEvent(KGraphEditor* editor, KSystemEvent& event)
{
    if (editor == nullptr)
        return 0;
    // Event positions are relative to the window; hit tests and the mapping work in editor
    // coordinates.
    const int32_t x = event.x - editor->GetWindowPositionX();
    const int32_t y = event.y - editor->GetWindowPositionY();
    const bool inside = editor->plotRect.Contains(x, y);

    if (event.kind == KSystemEvent::MouseWheel)
    {
        if (!inside)
            return 0;
        const int32_t index = FindPoint(x, y);
        // FindPoint may return -1, for which At gives null, so the next test covers a miss as
        // well.
        Point* p = list.At(index);
        if (p == nullptr || !HasWidth(*p))
            return 0;
        // Integer division drops part notches: 300 gives 2. A small delta such as 40 from a
        // high-resolution wheel would give 0, so it is counted as one step in its direction.
        int32_t steps = event.wheelDelta / WheelNotch;
        if (steps == 0 && event.wheelDelta != 0)
            steps = event.wheelDelta > 0 ? 1 : -1;
        if (steps == 0)
            return 0;
        const double step = Has(event.modifiers, KSystemEvent::ModifierControl) ? FineStep : WheelStep;
        ChangePoint(editor, index, [&](Point& point) { point.q = std::clamp(point.q + steps * step, 0.0, 1.0); });
        return 1;
    }

    // Exclusive because the cases below change the drag state, which GetCursor reads under the
    // shared lock.
    KControl::TreeLock tree(editor, KControl::TreeLockExclusive);
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        // Comes before the plot test, so a press outside the plot also drops drag state left from
        // an earlier press.
        ClearDrag();
        if (!inside)
            return 0;
        // Points go before handles, as the handle strip also covers the point.
        const int32_t point = FindPoint(x, y);
        if (point >= 0)
        {
            dragPoint = point;
            lastX = x;
            lastY = y;
            SetCurrentIndex(point);
            draggingPoint = true;
            StartGesture(point);
            return 1;
        }
        const int32_t handle = FindWidthHandle(x, y, true);
        if (handle >= 0)
        {
            widthPoint = handle;
            lastX = x;
            lastY = y;
            SetCurrentIndex(handle);
            draggingWidth = true;
            StartGesture(handle);
            return 1;
        }
        return 0;
    }
    case KSystemEvent::RightButtonDown:
    {
        rightPressPoint = -1;
        if (!inside)
            return 0;
        rightPressPoint = FindPoint(x, y);
        if (rightPressPoint < 0)
            rightPressPoint = FindWidthHandle(x, y, false);
        return rightPressPoint >= 0 ? 1 : 0;
    }
    // There is no plot test here: a release outside the plot must still end the drag and its
    // gesture.
    case KSystemEvent::LeftButtonUp:
    {
        bool handled = false;
        // The shared index decides when there is one; otherwise the local drag fields do, which is
        // why this is read before ClearDrag. It holds -1 when nothing is grabbed, and then no
        // change is posted.
        const int32_t current = currentIndex != nullptr ? currentIndex->load()
                                : dragPoint >= 0        ? dragPoint
                                                        : widthPoint;
        if (current >= 0)
        {
            NotifyPointChanged(current);
            SetCurrentIndex(-1);
            handled = true;
        }
        if (draggingPoint || draggingWidth)
        {
            editor->Invalidate();
            handled = true;
        }
        ClearDrag();
        // The end after the last change: both are posted, so the host hears them in this order.
        if (gesturePoint >= 0)
        {
            Post(OnDragEnd, gesturePoint);
            gesturePoint = -1;
        }
        return handled ? 1 : 0;
    }
    case KSystemEvent::RightButtonUp:
    {
        // The click counts on release, and just when it hits the band that was pressed. Point and
        // handle share one remembered index, so a press on a handle released on the same band's
        // point is a point click.
        const int32_t pressed = rightPressPoint;
        rightPressPoint = -1;
        if (pressed < 0 || !inside)
            return 0;
        if (FindPoint(x, y) == pressed)
            Post(OnPointClick, pressed);
        else if (FindWidthHandle(x, y, false) == pressed)
            ResetWidth(editor, pressed);
        return 1;
    }
    // Three outcomes in order: a point is toggled, a handle resets its width, and empty plot area
    // enables the nearest disabled band and starts dragging it.
    case KSystemEvent::LeftDoubleClick:
    {
        ClearDrag();
        if (!inside)
            return 0;
        const int32_t point = FindPoint(x, y);
        if (point >= 0)
        {
            {
                // Released before the notice and the repaint, which need no access to the record.
                MaybeLock hold(dataLock);
                list.At(point)->enabled = !list.At(point)->enabled;
            }
            NotifyPointChanged(point);
            editor->Invalidate();
            return 1;
        }
        const int32_t handle = FindWidthHandle(x, y, false);
        if (handle >= 0)
        {
            ResetWidth(editor, handle);
            return 1;
        }
        return EnableNearestDisabled(editor, x, y) ? 1 : 0;
    }
    case KSystemEvent::MouseMove:
        if (draggingPoint)
        {
            DragPoint(editor, x, y, event.modifiers);
            return 1;
        }
        if (draggingWidth)
        {
            DragWidth(editor, x, y, event.modifiers);
            return 1;
        }
        lastX = x;
        lastY = y;
        return 0;
    default: return 0;
    }
}

// Posts a change but opens no gesture, since the reset is a single step.
void KPullPointGraph::ResetWidth(KGraphEditor* editor, int32_t index)
{
    if (list.At(index) == nullptr)
        return;
    {
        MaybeLock hold(dataLock);
        list.At(index)->q = KEqualizerDefaultQNorm;
    }
    NotifyPointChanged(index);
    editor->Invalidate();
}

// Normally the point jumps to the pointer's value. With Ctrl it moves by the pointer's travel
// instead: over a range of 10 units, 20 pixels add 20 * 0.0005 * 10 = 0.1.
void KPullPointGraph::DragPoint(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers)
{
    const bool fine = Has(modifiers, KSystemEvent::ModifierControl);
    const bool keepX = Has(modifiers, KSystemEvent::ModifierShift);
    const bool keepY = Has(modifiers, KSystemEvent::ModifierAlt);
    ChangePoint(editor, dragPoint, [&](Point& p) {
        if (fine)
        {
            if (!keepX)
                p.logFrequency += double(int64_t(x) - lastX) * FineStep * (list.maxX - list.minX);
            // The operands are swapped against the X case because pixel rows count downwards while
            // gain grows upwards.
            if (!keepY)
                p.gainDb += double(int64_t(lastY) - y) * FineStep * (list.maxY - list.minY);
            return;
        }
        if (!keepX)
            p.logFrequency = FromPixelX(double(x));
        if (!keepY)
            p.gainDb = FromPixelY(double(y));
    });
    // Updated in the normal mode too, so pressing Ctrl in the middle of a drag measures from the
    // latest position and the point does not jump.
    lastX = x;
    lastY = y;
}

void KPullPointGraph::DragWidth(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers)
{
    // Pulling a handle away from its point raises q on either side. On the right, 20 pixels
    // outwards give v = -20 and q grows by 20 * 0.005 = 0.1; on the left v starts as 20 and is
    // negated to the same result.
    double v = double(int64_t(lastX) - x);
    if (widthHandleLeft)
        v = -v;
    const double step = Has(modifiers, KSystemEvent::ModifierControl) ? FineStep : WidthStep;
    ChangePoint(editor, widthPoint, [&](Point& p) { p.q = std::clamp(p.q - v * step, 0.0, 1.0); });
    // Relative motion: the pointer goes back to where the drag measures from.
    if ((x != lastX || y != lastY) && !editor->SetMousePosition(lastX, lastY))
    {
        lastX = x;
        lastY = y;
    }
}

bool KPullPointGraph::EnableNearestDisabled(KGraphEditor* editor, int32_t x, int32_t y)
{
    const double X = FromPixelX(double(x)), Y = FromPixelY(double(y));
    int32_t chosen = -1;
    {
        MaybeLock hold(dataLock);
        double best = NeverReached;
        for (int32_t i = 0; i < list.Count(); ++i)
        {
            const Point* p = list.At(i);
            if (p == nullptr || p->enabled)
                continue;
            // Squared distance in value units, not pixels: 3 dB and 0.5 on the frequency axis give
            // 9.25.
            const double d = (p->gainDb - Y) * (p->gainDb - Y) + (p->logFrequency - X) * (p->logFrequency - X);
            // The strict comparison keeps the lowest index on a tie. A distance that is not a
            // number never passes, so such a band is not chosen.
            if (d < best)
            {
                best = d;
                chosen = i;
            }
        }
        if (chosen < 0)
            return false;
        Point& p = *list.At(chosen);
        // The band defaults, but not the band's own place: the pointer gives it.
        p.Reset(-1);
        p.enabled = true;
        p.logFrequency = X;
        p.gainDb = Y;
        list.ClampPoints();
    }
    // Called after the lock scope because FindPoint takes the data lock itself. Clamping may have
    // moved the point away from the pointer; if nothing is found there, the chosen band is
    // dragged.
    const int32_t found = FindPoint(x, y);
    dragPoint = found >= 0 ? found : chosen;
    lastX = x;
    lastY = y;
    SetCurrentIndex(dragPoint);
    // The button is still down after the double click, so the moves that follow drag the new point
    // until the release.
    draggingPoint = true;
    StartGesture(dragPoint);
    NotifyPointChanged(chosen);
    editor->Invalidate();
    return true;
}

// Expects editor coordinates already, unlike OnEvent. A hit on a point is tested before the width
// drag, so the move cursor wins there.
int32_t KPullPointGraph::GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t /*modifiers*/)
{
    if (editor == nullptr)
        return -1;
    KControl::TreeLock tree(editor, KControl::TreeLockShared);
    if (draggingPoint || FindPoint(x, y) >= 0)
        return CursorMove;
    if (draggingWidth)
        return CursorHollow;
    if (FindWidthHandle(x, y, false) >= 0)
        return CursorArrowLR;
    return -1;
}

// ---------------------------------------------------------------- help

void KPullPointGraph::GetHelpText(KXMLItem* help)
{
    if (help == nullptr)
        return;
    static const char* const lines[] = {
        "<control>Left mouse button</control> can be used to drag a <i>point</i> or <i>point width</i>. Hold "
        "<control>Ctrl</control> for more accuracy. Hold <control>Shift</control> to keep X coordinate and move just "
        "with Y. Hold <control>Alt</control> to keep Y coordinate and move just with X.",
        "<control>Left mouse button double-click</control> enables or disables the point.",
        "<control>Mouse wheel</control> modifies a <i>point width</i>. Hold <control>Ctrl</control> for more "
        "accuracy.",
    };
    for (const char* line : lines)
        help->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(line)));
    AddHelpLines(help);
}

// Empty by default; a derived graph adds its own lines here.
void KPullPointGraph::AddHelpLines(KXMLItem* /*help*/) {}

// ---------------------------------------------------------------- painting

void KPullPointGraph::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr || list.Count() == 0)
        return;
    KClipRectGuard clip(*drawer, editor->plotRect, true);
    KColor own = 0;
    GetDrawColor(own, editor, drawer);
    // Inverts red, green and blue and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF. It marks bands
    // that have no colour of their own.
    const KColor complement = (own & 0xFF000000u) | (~own & 0x00FFFFFFu);
    const int32_t A = int32_t(drawer->GetStateColor() & 0xFFu);
    // About a fifth of the full opacity: 255 gives 50.
    const int32_t disabledA = A * 51 / 256;
    const KColor* colours = KPullPointColours();
    {
        MaybeLock hold(dataLock);
        KFont* font = drawer->GetStdFont(3);
        // Painted from last to first, so lower indices end up on top, in line with FindPoint
        // preferring the lowest enabled index.
        for (int32_t i = list.Count() - 1; i >= 0; --i)
        {
            const Point* p = list.At(i);
            if (p == nullptr)
                continue;
            KBitmap* image = PointImage(i);
            const bool hasImage = image != nullptr && !image->IsEmpty();
            const int32_t R = hasImage ? image->GetWidth() / 2 : DefaultRadius;
            // The hit tests use the value written last, which comes from the lowest-numbered point
            // present. Before the first paint it is DefaultRadius.
            hitRadius = R;
            const KPoint at = PixelOf(*p);
            const int32_t px = at.x, py = at.y;
            // Distance from the centre to the handle. With R = 5 it runs from 15 at q = 0 to 55 at
            // q = 1.
            const int32_t w = RoundHalfUp(R + 10 + p->q * 40.0);
            KColor base = i < 10 ? colours[i] : complement;
            if ((base >> 24) == 0)
                base = complement;
            // The + 1 makes a full colour alpha of 255 an exact factor of one: with A = 255 the
            // result is 220.
            const uint32_t alpha = uint32_t(A * 221 / 256) * ((base >> 24) + 1) / 256;
            const KColor mark = (base & 0x00FFFFFFu) | (alpha << 24);
            const int32_t opacity = p->enabled ? A : disabledA;
            if (p->enabled && HasWidth(*p))
            {
                drawer->FillRectangle(KRect{px - w + 1, py - 1, px - R, py + 1}, mark, KColorOp::Alphablend);
                drawer->FillRectangle(KRect{px + R, py - 1, px + w - 1, py + 1}, mark, KColorOp::Alphablend);
                // End caps: 3 pixels wide and 7 high, against the 3-pixel bars that join them to
                // the point.
                drawer->FillRectangle(KRect{px - w - 1, py - 3, px - w + 1, py + 3}, mark, KColorOp::Alphablend);
                drawer->FillRectangle(KRect{px + w - 1, py - 3, px + w + 1, py + 3}, mark, KColorOp::Alphablend);
            }
            if (hasImage)
            {
                KBitBltCentered(*drawer, px, py, image, opacity, KColorOp::Alphablend);
                continue;
            }
            drawer->FillCircle(px, py, R, mark, KColorOp::Alphablend);
            // Numbers are shown from 1, while indices count from 0.
            if (font != nullptr)
                drawer->AlignedTextOut(font, KRect{px - R, py - R, px + R, py + R}, KInt32ToString(i + 1), TextCentred,
                                       KColor(0x00FFFFFFu) | (uint32_t(opacity & 0xFF) << 24), KColorOp::Alphablend);
        }
        // Still under the data lock, as the hint reads the dragged record.
        if (draggingPoint && list.At(dragPoint) != nullptr)
        {
            const Point* p = list.At(dragPoint);
            editor->SetHint(editor->FormatPoint(p->logFrequency, p->gainDb));
        }
        else if (draggingWidth && list.At(widthPoint) != nullptr)
            editor->SetHint(KEqualizerFormatPointQ(*list.At(widthPoint)));
    }
}

// ---------------------------------------------------------------- persistence

void KPullPointGraph::Store(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KXMLStorage storage(element, 1);
    SerializePoints(storage);
}

void KPullPointGraph::Load(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KXMLStorage storage(element, 0);
    SerializePoints(storage);
}

// Appends without removing anything, so storing twice into the same element leaves two sets of
// points.
void KPullPointGraph::AppendPoints(KXMLItem* item, int32_t storing)
{
    for (Point* p : list.points)
    {
        KXMLStorage child(item->AddSubItem(KString::FromLiteral("point")), storing);
        p->Store(child);
    }
}

// With eight bands and three "point" children, bands 0 to 2 are read and 3 to 7 end up at their
// defaults and off; children beyond the last band are ignored. Loading posts no change notice.
void KPullPointGraph::SerializePoints(KXMLStorage& storage)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (item == nullptr)
        return;
    MaybeLock hold(dataLock);
    if (storage.IsStoring())
    {
        AppendPoints(item, storage.storing);
        return;
    }
    // Always every band: the document's points fill them from the first, the rest stay off.
    KXMLItem::Iterator children(item, "point");
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        Point loaded;
        loaded.Reset(i);
        // Switched off before the child is read, so a band without a child stays off.
        loaded.enabled = false;
        if (KXMLItem* point = children.Next())
        {
            KXMLStorage child(point, 0);
            loaded.Store(child);
        }
        *list.At(i) = loaded;
    }
    // Values from a document may lie outside the range, so they are limited before the lock is
    // released.
    list.ClampPoints();
}

// Differs from SerializePoints in loading: with three children and eight bands, bands 3 to 7 keep
// their present values instead of being reset.
void KPullPointGraph::SerializePointsInPlace(KXMLStorage& storage)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (item == nullptr)
        return;
    MaybeLock hold(dataLock);
    if (storage.IsStoring())
    {
        // Removes every child, not just the points, so repeated stores into one element do not
        // pile up.
        item->RemoveAllSubItems();
        AppendPoints(item, storage.storing);
        return;
    }
    KXMLItem::Iterator children(item, "point");
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        KXMLItem* point = children.Next();
        if (point == nullptr)
            break;
        // Read into a copy: the design never sees a band half read.
        Point loaded = *list.At(i);
        // The copy starts from the band's present values rather than from the defaults.
        KXMLStorage child(point, 0);
        loaded.Store(child);
        *list.At(i) = loaded;
    }
    list.ClampPoints();
}
