// The plain style's scroll bars and check-box marks.
#include <algorithm>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{

// The style colour for the control being drawn, in its draw state.
KColor StyleColorOf(KDrawer* drawer, int32_t index) { return drawer->GetControlColor(index); }

// A rectangle given along and across the bar, in the control's coordinates.
KRect BarRect(bool vertical, int32_t alongFirst, int32_t alongLast, int32_t acrossFirst, int32_t acrossLast)
{
    return vertical ? KRect{acrossFirst, alongFirst, acrossLast, alongLast}
                    : KRect{alongFirst, acrossFirst, alongLast, acrossLast};
}

// A filled arrow head pointing back (towards 0) or forward, centred in the zone [first, last]
// along the bar and across its thickness: one line per step, widening by two pixels.
void DrawArrow(KDrawer* drawer, bool vertical, bool back, int32_t first, int32_t last, int32_t thickness, KColor color)
{
    const int32_t zone = last - first + 1;
    const int32_t height = std::min(zone, thickness) / 4;
    if (height <= 0)
        return;
    const int32_t centreAcross = (thickness - 1) / 2;
    const int32_t tip = first + (zone - height) / 2 + (back ? 0 : height - 1);
    for (int32_t i = 0; i < height; ++i)
    {
        const int32_t along = back ? tip + i : tip - i;
        drawer->FillRectangle(BarRect(vertical, along, along, centreAcross - i, centreAcross + i), color,
                              KColorOp::Alphablend);
    }
}

}  // namespace

int32_t KPlainStyle::GetScrollBarEndZone(KScrollBar* scrollBar)
{
    return scrollBar != nullptr && scrollBar->IsVertical() ? ScaleY(ScrollBarEndZone) : ScaleX(ScrollBarEndZone);
}

int32_t KPlainStyle::GetScrollBarMinimalThumb(KScrollBar* scrollBar)
{
    return scrollBar != nullptr && scrollBar->IsVertical() ? ScaleY(ScrollBarMinimalThumb)
                                                           : ScaleX(ScrollBarMinimalThumb);
}

int32_t KPlainStyle::HandleScrollBarMouse(KScrollBar* scrollBar, const KSystemEvent& event)
{
    if (scrollBar == nullptr)
        return 0;
    // The thumb as the bar would paint it now: the position may have moved since the last paint.
    scrollBar->ComputeThumb(GetScrollBarEndZone(scrollBar), GetScrollBarMinimalThumb(scrollBar));
    scrollBar->HandleMouse(GetScrollBarEndZone(scrollBar), event);
    return 1;
}

int32_t KPlainStyle::GetScrollBarCursor(KScrollBar* scrollBar, int32_t x, int32_t y)
{
    if (scrollBar == nullptr)
        return KStdCursorArrow;
    scrollBar->ComputeThumb(GetScrollBarEndZone(scrollBar), GetScrollBarMinimalThumb(scrollBar));
    return scrollBar->HitTest(GetScrollBarEndZone(scrollBar), x, y);
}

void KPlainStyle::PaintScrollBar(KScrollBar* scrollBar, KDrawer* drawer)
{
    if (scrollBar == nullptr || drawer == nullptr)
        return;
    const bool vertical = scrollBar->IsVertical();
    const int32_t length = scrollBar->GetLength();
    const int32_t thickness = vertical ? scrollBar->GetEffectiveWidth() : scrollBar->GetEffectiveHeight();
    if (length <= 0 || thickness <= 0)
        return;
    // The track.
    drawer->FillRectangle(BarRect(vertical, 0, length - 1, 0, thickness - 1), StyleColorOf(drawer, KStdColorShape),
                          KColorOp::Alphablend);
    // The end zones with their arrows; on a bar shorter than both they share it.
    const int32_t zone = std::min(GetScrollBarEndZone(scrollBar), length / 2);
    const KColor zoneColor = StyleColorOf(drawer, KStdColorLight);
    const KColor arrowColor = StyleColorOf(drawer, KStdColorText);
    if (zone > 0)
    {
        drawer->FillRectangle(BarRect(vertical, 0, zone - 1, 0, thickness - 1), zoneColor, KColorOp::Alphablend);
        drawer->FillRectangle(BarRect(vertical, length - zone, length - 1, 0, thickness - 1), zoneColor,
                              KColorOp::Alphablend);
        DrawArrow(drawer, vertical, true, 0, zone - 1, thickness, arrowColor);
        DrawArrow(drawer, vertical, false, length - zone, length - 1, thickness, arrowColor);
    }
    // The thumb, kept off the far end zone (its last pixel may touch the zone's first).
    scrollBar->ComputeThumb(GetScrollBarEndZone(scrollBar), GetScrollBarMinimalThumb(scrollBar));
    const int32_t first = std::max(scrollBar->GetThumbStart(), zone);
    const int32_t last = std::min(scrollBar->GetThumbEnd(), length - zone - 1);
    if (first > last || thickness <= 4)
        return;
    const KColor thumbColor = StyleColorOf(drawer, scrollBar->IsDragging() ? KStdColorHighlight : KStdColorDark);
    drawer->FillRectangle(BarRect(vertical, first, last, 2, thickness - 3), thumbColor, KColorOp::Alphablend);
}

void KPlainStyle::PaintCheckMarkOf(KControl* control, KDrawer* drawer)
{
    auto* box = dynamic_cast<KCheckBox*>(control);
    if (box == nullptr || drawer == nullptr)
        return;
    // The mark is a square centred in the area before the content.
    const int32_t area = GetMetric(MetricCheckBoxIconSize);
    const int32_t height = box->GetEffectiveHeight();
    const int32_t side = std::max(4, std::min(area, height) - 4);
    const int32_t left = (area - side) / 2;
    const int32_t top = (height - side) / 2;
    const KRect mark{left, top, left + side - 1, top + side - 1};
    const int32_t state = box->GetState();
    if (state >= 0 && state <= 2)
    {
        uint8_t alpha = 255;
        if (KBitmap* image = box->GetStateImage(state, alpha); image != nullptr && !image->IsEmpty())
        {
            drawer->DrawBitmapFitted(mark, image, KRect{0, 0, image->GetWidth() - 1, image->GetHeight() - 1}, 0, alpha,
                                     KColorOp::Alphablend);
            return;
        }
    }
    if (box->GetGroup() == nullptr)
    {
        // An owner's byte outside the three states draws as on, as the mark bits read it.
        DrawCheckMark(drawer, mark, state);
        return;
    }
    // A member of a radio group is round.
    const int32_t radius = (side - 1) / 2;
    const int32_t cx = left + radius, cy = top + radius;
    drawer->Circle(cx, cy, radius, StyleColorOf(drawer, KStdColorText), KColorOp::Alphablend);
    if ((state & 3) != 0 && radius > 3)
        drawer->FillCircle(cx, cy, radius - 3, StyleColorOf(drawer, (state & 3) == 2 ? KStdColorShape : KStdColorText),
                           KColorOp::Alphablend);
}
