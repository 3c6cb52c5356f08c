/*
 * Lays out one line of controls, a column or a row by the direction, over the whole rectangle it
 * is given. GetClientArea measures with the current sizes and then places; Arrange feeds the same
 * kind of measurement into a size pass and places nothing. Both rely on the line helpers of the
 * base class.
 */
#include "ui/window/layout/KLayoutClient.h"

#include <algorithm>

#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"

KLayoutClient::KLayoutClient(KControl* owner, int32_t directionValue)
    : KLayoutSideBase(owner), direction(directionValue)
{
}

void KLayoutClient::LoadChildAttributes(KControl* control, KXMLItem* element) { ReadSpace(control, element); }

KRect KLayoutClient::GetClientArea(KControl* /*owner*/, const KRect& rect)
{
    if (controls.IsEmpty())
        return EmptyRect;
    const int32_t s = GetSpacing();
    const CurrentSizeComputer current;
    if (direction == DirectionVertical)
    {
        // The rectangle is inclusive, so left 0 and right 99 give a width of 100. Plastic controls
        // that have a ratio stay out of the fixed sum handed to the placement, while Arrange does
        // count them.
        const Measure m = MeasureColumn(Clamp32(int64_t(rect.right) - rect.left + 1), s, current);
        if (m.anyVisible)
            PlaceColumn(rect, m.fixedSum + m.plasticWithoutRatio, m.ratioSum, s);
    }
    else
    {
        const Measure m = MeasureRow(Clamp32(int64_t(rect.bottom) - rect.top + 1), s, current);
        if (m.anyVisible)
            PlaceRow(rect, m.fixedSum + m.plasticWithoutRatio, m.ratioSum, s);
    }
    return EmptyRect;
}

void KLayoutClient::Arrange(KControl* /*owner*/, KLayoutSizes& sizes, const SizeComputer& computer)
{
    if (controls.IsEmpty())
        return;
    // A vertical layout measures as a column across the width, a horizontal one as a row.
    const bool column = direction == DirectionVertical;
    const int64_t s = GetSpacing();
    int32_t thickness = 0;
    if (Largest(!column, computer, thickness))
    {
        const Measure m = MeasureLine(column, thickness, int32_t(s), computer);
        const int32_t length = LineLength(column, m.fixedSum + m.plasticWithRatio + m.plasticWithoutRatio, m.ratioSum,
                                          int32_t(s), computer);
        int32_t& used = column ? sizes.usedWidth : sizes.usedHeight;
        int32_t& inner = column ? sizes.innerWidth : sizes.innerHeight;
        int32_t& innerAlong = column ? sizes.innerHeight : sizes.innerWidth;
        used = Clamp32(used + thickness + s);
        // What the line takes is subtracted from the inner need so that it is not counted twice:
        // with thickness 100, spacing 4 and inner 150, used grows by 104 and inner drops to 46.
        inner = Clamp32(std::max<int64_t>(0, int64_t(inner) - thickness - s));
        innerAlong = std::max(innerAlong, length);
    }
    sizes.ClearTrailing();
}

int32_t KLayoutClient::GetStretchFlags()
{
    int32_t flags = 0;
    for (KControl* control : controls)
    {
        if (!control->GetVisibleFlag())
            continue;
        const int32_t own = control->GetStretchFlags();
        // A control that wants more room counts only on an axis where it has a ratio.
        if (RatioX(control) > 0 && (own & 1) != 0)
            flags |= 1;
        if (RatioY(control) > 0 && (own & 2) != 0)
            flags |= 2;
    }
    return flags;
}
