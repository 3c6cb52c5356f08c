/*
 * Holds a position within a range of integers and turns mouse, wheel and keys into moves of it.
 * Steps, pages and drags all end in MoveTo, which keeps the page inside the range and notifies
 * only when the position changes. OnEvent hands mouse buttons and drags to the style; HandleMouse
 * and HitTest then judge a point by the thumb pixels that ComputeThumb stored last. Sums are done
 * in 64 bits or more because the range may span all of int32_t. Methods call each other with the
 * tree lock held, so it has to nest.
 */
#include "ui/controls/KScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyle.h"

namespace
{
// The eight codes follow each other without a gap; OnEvent relies on this when it tests a released
// key by range.
constexpr uint32_t kKeyPageUp = 33;
constexpr uint32_t kKeyPageDown = 34;
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorLink = 4;
constexpr int32_t kCursorMove = 9;

// Rounded half up: floor(v) + 1 when the fraction is at least 0.5.
int64_t RoundHalfUp(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

// Saturates instead of wrapping: 2147483648 becomes 2147483647.
int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

KScrollBar::KScrollBar(KControl* parent, const KString& id, int32_t orientation, int32_t minimum, int32_t maximum,
                       int32_t position, int32_t pageSize, int32_t increase)
    : KControl(parent, id), pageSize_(pageSize), minimum_(minimum), maximum_(maximum), increase_(increase)
{
    SetOrientation(orientation);
    // A valid position first, as MoveTo compares its target with the current one. The wanted
    // position is then clamped: 99 in 0 to 100 with a page of 10 becomes 91.
    position_ = minimum;
    MoveTo(position, false);
}

KScrollBar::~KScrollBar() = default;

// ---------------------------------------------------------------- setters

void KScrollBar::SetParameters(int32_t minimum, int32_t maximum, int32_t position, int32_t pageSize, bool notify)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        minimum_ = minimum;
        maximum_ = maximum;
        // Both ends count, so 0 to 99 is 100 units. With a page of 10 the last position is 90, and
        // a wanted 95 becomes 90. A maximum below the minimum leaves a page of 0 and the position
        // at the minimum.
        const int64_t n = int64_t(maximum) - minimum + 1;
        pageSize_ = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(pageSize, n)));
        const int64_t last = int64_t(maximum) - pageSize_ + 1;
        position_ = static_cast<int32_t>(std::max<int64_t>(minimum, std::min<int64_t>(position, last)));
        // Enabled only if the page can move by at least one unit: in 0 to 99, a page of 99 can and
        // a page of 100 cannot.
        Enable(int64_t(minimum) + pageSize_ <= maximum);
        Invalidate();
    }
    // Sent even if nothing changed, unlike in MoveTo.
    if (notify)
        PostNotify();
}

void KScrollBar::ResetAndDisable(bool notify)
{
    SetParameters(0, 100, 0, 100, notify);
    // Needed after SetParameters: 0 to 100 is 101 units, so a page of 100 could still move by one
    // and the bar was just enabled.
    Enable(false);
}

void KScrollBar::SetPosition(int32_t position, bool notify) { MoveTo(position, notify); }

// Takes 64 bits so that callers can pass a sum beyond int32_t and have it clamped here. In 0 to 99
// with a page of 10, paging on from 85 asks for 95, whose page would end at 104, so the position
// becomes 90.
void KScrollBar::MoveTo(int64_t p, bool notify)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        int64_t next = p;
        if (p < minimum_)
            next = minimum_;
        else if (p + pageSize_ - 1 > maximum_)
            next = int64_t(maximum_) - pageSize_ + 1;
        // Values from a description are not clamped yet: a page larger than the range would put
        // the last page before the minimum.
        if (next < minimum_)
            next = minimum_;
        // No change means no repaint and no notification, so a listener that sets the same
        // position again does not start a loop.
        if (next == position_)
            return;
        position_ = ToInt32(next);
        Invalidate();
    }
    if (notify)
        PostNotify();
}

void KScrollBar::StepBack(bool notify) { MoveTo(int64_t(position_) - increase_, notify); }
void KScrollBar::StepForward(bool notify) { MoveTo(int64_t(position_) + increase_, notify); }
void KScrollBar::PageBack(bool notify) { MoveTo(int64_t(position_) - pageSize_, notify); }
void KScrollBar::PageForward(bool notify) { MoveTo(int64_t(position_) + pageSize_, notify); }
void KScrollBar::ScrollToMinimum(bool notify) { MoveTo(minimum_, notify); }
// Aims at the maximum itself; MoveTo pulls it back to the start of the last page, 90 for 0 to 99
// with a page of 10.
void KScrollBar::ScrollToMaximum(bool notify) { MoveTo(maximum_, notify); }

void KScrollBar::SetOrientation(int32_t orientation)
{
    TreeLock tree(this, TreeLockExclusive);
    const bool horizontal = orientation == Horizontal;
    // The type is set before the style is asked for the minimal size, so the answer fits the new
    // orientation. Any value other than Horizontal means vertical.
    SetControlTypeField(horizontal ? KControlTypeHScrollBar : KControlTypeVScrollBar);
    SetLayoutRatio(horizontal ? 100 : 0, horizontal ? 0 : 100);
    if (KStyle* style = GetStyle())
    {
        int32_t width = 0, height = 0;
        style->GetMinimalSize(this, width, height);
        SetSizeFields(width, height);
    }
}

// ---------------------------------------------------------------- geometry and mouse

void KScrollBar::ComputeThumb(int32_t endZone, int32_t minimalThumb)
{
    const double a = endZone;
    const double m = minimalThumb;
    const double n = double(maximum_) - double(minimum_) + 1.0;
    double s = 0.0, e = 1.0;
    if (n > 0.0)
    {
        // The thumb's start and end as shares of the range. Position 50 with a page of 10 in 0 to
        // 99 gives 0.5 and 0.6; on a bar of 200 pixels with end zones of 20, the track is 160 and
        // the thumb runs from 80 to 96 within it.
        s = std::clamp((double(position_) - minimum_) / n, 0.0, 1.0);
        e = std::clamp((double(position_) + pageSize_ - minimum_) / n, 0.0, 1.0);
    }
    const double trackLength = double(GetLength()) - 2.0 * a;
    double start = s * trackLength;
    double end = e * trackLength;
    const double thumb = end - start + 1.0;
    // A thumb that is too short grows equally on both sides, then is pushed back into the track.
    // With a minimum of 27, the 17 pixels from 80 to 96 become 75 to 101.
    if (m > thumb)
    {
        const double half = (m - thumb) / 2.0;
        start -= half;
        end += half;
        if (start < 0.0)
        {
            end -= start;
            start = 0.0;
        }
        if (end > trackLength)
        {
            start -= end - trackLength;
            end = trackLength;
        }
        // Reached when the minimal thumb is longer than the track: its start is cut to the track's
        // start.
        if (start < 0.0)
            start = 0.0;
    }
    // Stored as pixels from the start of the bar, end zone included: 80 in the track becomes 100.
    thumbStart_ = ToInt32(RoundHalfUp(a + start));
    thumbEnd_ = ToInt32(RoundHalfUp(a + end));
}

void KScrollBar::HandleMouse(int32_t endZone, const KSystemEvent& event)
{
    TreeLock tree(this, TreeLockExclusive);
    const int32_t length = GetLength();
    const int64_t a = endZone;
    const int64_t raw =
        IsVertical() ? int64_t(event.y) - GetWindowPositionY() : int64_t(event.x) - GetWindowPositionX();
    // A pointer dragged past either end counts as being on the last pixel there.
    const int64_t p = std::max<int64_t>(0, std::min<int64_t>(raw, int64_t(length) - 1));
    bool pageZone = false;
    // During a drag the zones are not tested, so a pointer passing over an end zone or beside the
    // thumb keeps dragging.
    if (dragging_ == 0)
    {
        if (p < a)
        {
            StepBack(true);
            return;
        }
        if (p > length - a)
        {
            StepForward(true);
            return;
        }
        pageZone = p < thumbStart_ || p > thumbEnd_;
    }
    if (!pageZone)
    {
        switch (event.kind)
        {
        case KSystemEvent::LeftButtonDown:
            // Where the thumb was gripped. Subtracting it during the drag keeps the thumb from
            // jumping to the pointer.
            dragOffset_ = ToInt32(p - thumbStart_);
            dragging_ = 1;
            return;
        case KSystemEvent::LeftButtonUp:
            dragOffset_ = -1;
            dragging_ = 0;
            return;
        case KSystemEvent::MouseMove:
        {
            // The button is held but the thumb was not gripped, so the bar pages as it does for a
            // press beside the thumb.
            if (dragOffset_ < 0)
            {
                pageZone = true;
                break;
            }
            // A track without room between the end zones has no position to follow.
            const int64_t track = int64_t(length) - 2 * a;
            if (track <= 0)
                return;
            // 128 bits: a range of 2^32 units times a pointer offset of 2^31 pixels must not wrap.
            const __int128 n = int64_t(maximum_) - minimum_ + 1;
            // Multiplied before dividing, so no fraction is lost early. With 100 units, a track of
            // 160, an end zone of 20 and a grip of 5, the pointer at 105 gives 100 * 80 / 160 =
            // 50. A pointer before the track gives a negative number, which MoveTo clamps.
            const __int128 units = n * (p - dragOffset_ - a) / track;
            MoveTo(minimum_ + static_cast<int64_t>(units), true);
            return;
        }
        default: return;
        }
    }
    dragOffset_ = -1;
    if (p < thumbStart_)
        PageBack(true);
    else
        PageForward(true);
}

int32_t KScrollBar::HitTest(int32_t endZone, int32_t x, int32_t y) const
{
    // The move cursor stays for the whole drag, wherever the pointer is.
    if (dragging_ != 0)
        return kCursorMove;
    const int32_t p = IsVertical() ? y : x;
    // The same borders as in HandleMouse: with a length of 200 and end zones of 20, pixels 19 and
    // 181 are end zones, 20 and 180 are not.
    if (p < endZone || p > GetLength() - endZone)
        return kCursorLink;
    if (p < thumbStart_ || p > thumbEnd_)
        return kCursorArrow;
    return kCursorMove;
}

// ---------------------------------------------------------------- events, cursor, description, state

int32_t KScrollBar::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::LeftButtonUp:
        if (KStyle* style = GetStyle())
            style->HandleScrollBarMouse(this, event);
        return 1;
    case KSystemEvent::MouseMove:
        // A move without the button held is left to the base class.
        if (!GetLeftPressedFlag())
            break;
        if (KStyle* style = GetStyle())
            style->HandleScrollBarMouse(this, event);
        return 1;
    case KSystemEvent::MouseWheel:
    {
        const int32_t d = event.wheelDelta;
        // A small delta counts as one full notch: 30 gives 1, 240 gives 2. With an increase of 3
        // the latter moves by 6. A positive delta moves a vertical bar towards its minimum and a
        // horizontal one towards its maximum.
        const double c = std::abs(d) >= 120 ? d / 120.0 : (d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0));
        const int64_t k = RoundHalfUp(c * increase_);
        MoveTo(IsVertical() ? int64_t(position_) - k : int64_t(position_) + k, true);
        return 1;
    }
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case kKeyPageUp: PageBack(true); return 1;
        case kKeyPageDown: PageForward(true); return 1;
        case kKeyEnd: ScrollToMaximum(true); return 1;
        case kKeyHome: ScrollToMinimum(true); return 1;
        case kKeyLeft:
        case kKeyDown: StepForward(true); return 1;
        case kKeyUp:
        case kKeyRight: StepBack(true); return 1;
        default: break;
        }
        break;
    case KSystemEvent::KeyUp:
        // The release of a key handled on press is consumed too, so the base class does not see
        // half of the pair.
        if (event.key >= kKeyPageUp && event.key <= kKeyDown)
            return 1;
        break;
    default: break;
    }
    return KControl::OnEvent(event);
}

int32_t KScrollBar::GetCursor(int32_t x, int32_t y, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    TreeLock tree(this, TreeLockShared);
    KStyle* style = GetStyle();
    return style != nullptr ? style->GetScrollBarCursor(this, x, y) : kCursorArrow;
}

void KScrollBar::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    // Without the attribute the bar becomes vertical, even if it was built horizontal.
    const bool vertical = KReadIntAttribute(element, "vertical", 1) != 0;
    if (vertical != IsVertical())
    {
        // The new orientation takes the style's size and the stretch of its type; what the
        // element itself says of them stays.
        const int32_t width = GetSizeX(), height = GetSizeY();
        // Read before SetOrientation overwrites size and ratio. If only "sizex" is given, the
        // width is put back and the height comes from the style.
        const int32_t ratioX = GetLayoutRatioX(), ratioY = GetLayoutRatioY();
        SetOrientation(vertical ? Vertical : Horizontal);
        const auto given = [element](const char* name) { return element->FindAttribute(KString(name)) >= 0; };
        SetSizeFields(given("sizex") ? width : GetSizeX(), given("sizey") ? height : GetSizeY());
        SetLayoutRatio(given("layoutratiox") ? ratioX : GetLayoutRatioX(),
                       given("layoutratioy") ? ratioY : GetLayoutRatioY());
    }
    // Stored as read, without the clamping of SetParameters and without a notification.
    minimum_ = KReadIntAttribute(element, "mmin", minimum_);
    maximum_ = KReadIntAttribute(element, "mmax", maximum_);
    pageSize_ = KReadIntAttribute(element, "pagesize", pageSize_);
    increase_ = KReadIntAttribute(element, "increase", increase_);
    position_ = KReadIntAttribute(element, "position", position_);
}

bool KScrollBar::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KControl::SaveState(element);
    element->SetAttributeInt(KString::FromLiteral("mmin"), minimum_);
    element->SetAttributeInt(KString::FromLiteral("mmax"), maximum_);
    // The state uses "pos" where the description read by LoadFromXml uses "position". Step width
    // and orientation are not part of the state.
    element->SetAttributeInt(KString::FromLiteral("pos"), position_);
    element->SetAttributeInt(KString::FromLiteral("pagesize"), pageSize_);
    return true;
}

void KScrollBar::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KControl::LoadState(element);
    // All four are read before any is applied, as SetParameters clamps them against each other: a
    // saved position of 90 with a page of 10 and a range of 0 to 49 becomes 40. A missing
    // attribute keeps the current value.
    const int32_t page = KReadIntAttribute(element, "pagesize", pageSize_);
    const int32_t position = KReadIntAttribute(element, "pos", position_);
    const int32_t maximum = KReadIntAttribute(element, "mmax", maximum_);
    const int32_t minimum = KReadIntAttribute(element, "mmin", minimum_);
    SetParameters(minimum, maximum, position, page, false);
}
