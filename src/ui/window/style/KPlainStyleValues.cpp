/*
 * Works out where value controls place their track, value text and dial, and paints the part that
 * shows the value. TrackerTrack gives the track's ends both to PaintTracker and to
 * TrackerPosition, so a point on the screen maps back to the value drawn there. The text's share
 * of the width is computed alike in TrackerTrack and TrackerValueRect and must stay equal in both.
 * PaintBody handles progress bars by class, then picks PaintTracker or PaintDial by control type.
 */
#include "ui/window/style/KPlainStyleValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/KList.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KProgressBar.h"
#include "ui/window/style/KStyleNames.h"

namespace KPlainStyleValues
{
namespace
{
const KControlValue* ValueControl(KControl* control) { return dynamic_cast<const KControlValue*>(control); }

// A null control passes through the cast as null and gives false; TrackerTrack and
// TrackerValueRect rely on this.
bool ShowsText(KControl* control)
{
    const KControlValue* value = ValueControl(control);
    return value != nullptr && value->GetClassFlagB();
}

// The track x of a normalized position, rounded half up.
int32_t TrackX(int32_t left, int32_t right, double position)
{
    // With a track from 4 to 103, position 0.5 gives 4 + floor(49.5 + 0.5) = 54.
    position = std::clamp(position, 0.0, 1.0);
    return left + int32_t(std::floor(position * double(right - left) + 0.5));
}

void PaintTracker(KControl* control, const KControlValue& value, KDrawer* drawer)
{
    int32_t left = 0, right = 0;
    TrackerTrack(control, left, right);
    const int32_t height = control->GetEffectiveHeight();
    // The height must leave at least one row between the two margins.
    if (right < left || height < 2 * SliderMargin + 1)
        return;
    const bool pressed = (drawer->GetDrawState() & KDrawer::DrawStatePressed) != 0;
    const KColor fill = drawer->GetControlColor(pressed ? KStdColorDark : KStdColorHighlight);
    const KColor thumb = drawer->GetControlColor(KStdColorText);
    const int32_t top = SliderMargin, bottom = height - 1 - SliderMargin;
    // A tracker fills from its minimum to its value; an interval tracker between its two ends.
    const bool interval = value.GetMaxValue() != nullptr;
    // GetNormalized(false) is an interval's first end, or the single value of a plain tracker;
    // true asks for the interval's second end.
    const int32_t from = interval ? TrackX(left, right, value.GetNormalized(false)) : left;
    const int32_t to = TrackX(left, right, value.GetNormalized(interval));
    // The fill stops one column short of the thumb, so the blended thumb does not lie over it.
    // Equal ends leave only the thumb.
    if (to > from)
        drawer->FillRectangle(KRect{from, top, to - 1, bottom}, fill, KColorOp::Alphablend);
    drawer->FillRectangle(KRect{to, top - 1, to, bottom + 1}, thumb, KColorOp::Alphablend);
    if (interval)
        drawer->FillRectangle(KRect{from, top - 1, from, bottom + 1}, thumb, KColorOp::Alphablend);
}

// A ring, the value's arc from the minimum and a pointer at the value's angle, centred in the
// square (cx, cy, radius); the pointer starts at inner x radius.
void PaintDial(KDrawer* drawer, double cx, double cy, double radius, double position, double inner)
{
    // The pointer ends at radius - 2, which would be negative for a smaller dial.
    if (radius < 2.0)
        return;
    position = std::clamp(position, 0.0, 1.0);
    const KColor ring = drawer->GetControlColor(KStdColorDark);
    const KColor arc = drawer->GetControlColor(KStdColorHighlight);
    const KColor pointer = drawer->GetControlColor(KStdColorText);
    const double start = 225.0 * std::numbers::pi / 180.0;
    const double sweep = SweepDegrees * std::numbers::pi / 180.0;
    // Angles run counter-clockwise from the right and screen y grows downwards, hence the minus.
    // The start at 225 degrees is at the lower left, and subtracting the sweep moves clockwise.
    const auto at = [&](double angle, double r) { return KPointF{cx + r * std::cos(angle), cy - r * std::sin(angle)}; };
    constexpr int Segments = 48;
    KList<KPointF> whole;
    for (int i = 0; i <= Segments; ++i)
        whole.Add(at(start - sweep * i / Segments, radius));
    drawer->DrawPolylineF(whole, ring, KColorOp::Alphablend);
    // The arc gets segments in proportion to its length: position 0.5 takes 24, 0.51 takes 25.
    // They are spread evenly, so the last point lies exactly at the value's angle. Position 0 is
    // skipped, as it would divide by zero.
    const int arcSegments = int(std::ceil(Segments * position));
    if (arcSegments > 0)
    {
        KList<KPointF> done;
        for (int i = 0; i <= arcSegments; ++i)
            done.Add(at(start - sweep * position * i / arcSegments, radius - 1.0));
        drawer->DrawPolylineF(done, arc, KColorOp::Alphablend);
    }
    const double angle = start - sweep * position;
    KList<KPointF> hand;
    hand.Add(at(angle, radius * inner));
    hand.Add(at(angle, radius - 2.0));
    drawer->DrawPolylineF(hand, pointer, KColorOp::Alphablend);
}
}  // namespace

void TrackerTrack(KControl* control, int32_t& left, int32_t& right)
{
    // A null control counts as width 0, which puts right before left; callers must expect such an
    // empty track.
    const int32_t width = control != nullptr ? control->GetEffectiveWidth() : 0;
    const int32_t text = ShowsText(control) ? width * TextFifths / 5 : 0;
    left = SliderMargin;
    right = width - text - 1 - SliderMargin;
}

double TrackerPosition(KControl* control, int32_t x)
{
    int32_t left = 0, right = 0;
    TrackerTrack(control, left, right);
    // A track without length cannot be divided by; only the side of x is told apart.
    if (right <= left)
        return x < left ? -1.0 : 0.0;
    // The result is not clamped: on a track from 10 to 110, x = 60 gives 0.5 and x = 120 gives
    // 1.1.
    return double(x - left) / double(right - left);
}

KRect TrackerValueRect(KControl* control)
{
    if (!ShowsText(control))
        return KRect{0, 0, -1, -1};
    const int32_t width = control->GetEffectiveWidth();
    const int32_t text = width * TextFifths / 5;
    return KRect{width - text, 0, width - 1, control->GetEffectiveHeight() - 1};
}

void AdjustContentRect(KControl* control, KRect& rect)
{
    if (control == nullptr)
        return;
    switch (control->GetControlType())
    {
    case KControlTypeTracker:
        // Intersecting keeps whatever insets the caller's rectangle already had.
        if (ShowsText(control))
            rect = KRect::Intersection(rect, TrackerValueRect(control));
        break;
    // The dial fills a square as wide as the control is high: at height 24 it owns columns 0 to
    // 23, and the content starts at 25 or later.
    case KControlTypeKnob: rect.left = std::max(rect.left, control->GetEffectiveHeight() + 1); break;
    default: break;
    }
}

bool PaintBody(KControl* control, KDrawer* drawer)
{
    if (const auto* bar = dynamic_cast<const KProgressBar*>(control); bar != nullptr && drawer != nullptr)
    {
        // The part done, from the left, in the highlight colour.
        const int32_t width = control->GetEffectiveWidth(), height = control->GetEffectiveHeight();
        // Rounded down: width 120 at 0.5 gives 59, so 60 columns are filled. At position 0 this is
        // still column 0, so the check below is needed to draw nothing.
        const int32_t right = int32_t(double(width - 1) * std::clamp(bar->GetPosition(), 0.0, 1.0));
        if (width > 0 && height > 0 && bar->GetPosition() > 0.0)
            drawer->FillRectangle(KRect{0, 0, right, height - 1}, drawer->GetControlColor(KStdColorHighlight),
                                  KColorOp::Alphablend);
        return true;
    }
    const KControlValue* value = ValueControl(control);
    if (value == nullptr || drawer == nullptr || value->GetValue() == nullptr)
        return false;
    const double width = control->GetEffectiveWidth(), height = control->GetEffectiveHeight();
    switch (control->GetControlType())
    {
    case KControlTypeTracker: PaintTracker(control, *value, drawer); return true;
    case KControlTypeKnob:
    {
        // The knob's square is at its left end, as high as the control.
        const double side = std::min(width, height);
        // A 40 x 40 knob has its centre at 19.5 and radius 18; the pointer runs from 4.5 to 16
        // along the radius.
        PaintDial(drawer, (side - 1.0) / 2.0, (height - 1.0) / 2.0, side / 2.0 - 2.0, value->GetNormalized(), 0.25);
        return true;
    }
    case KControlTypeRotator:
    {
        const double side = std::min(width, height);
        // The value text sits inside the ring: the pointer is a short tick at the ring.
        PaintDial(drawer, (width - 1.0) / 2.0, (height - 1.0) / 2.0, side / 2.0 - 2.0, value->GetNormalized(), 0.7);
        return true;
    }
    default: return false;
    }
}

}  // namespace KPlainStyleValues
