#include "ui/controls/KAxisRendererList.h"

#include <cmath>
#include <limits>

#include "graphics/KDrawer.h"
#include "ui/controls/KContentPainter.h"

namespace
{
// The pixel of a position: rounded, and kept inside the 32-bit range for hostile positions.
int32_t PixelOf(double position)
{
    if (!std::isfinite(position))
        return std::numeric_limits<int32_t>::min();
    const double rounded = std::round(position);
    if (rounded <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}
}  // namespace

KAxisRendererList::~KAxisRendererList() { ClearMarks(); }

KAxisMark* KAxisRendererList::AddMark(double value, const KContentDataRef& content)
{
    auto* mark = new KAxisMark;
    mark->value = value;
    mark->content = content;
    marks_.Add(mark);
    return mark;
}

void KAxisRendererList::ClearMarks()
{
    for (KAxisMark* mark : marks_)
        delete mark;
    marks_.Clear();
}

void KAxisRendererList::Place(KDrawer*, const KRect&, int32_t, KAxisPlacement& result, int32_t, double, double)
{
    result.marks.Clear();
    result.gridForHidden = gridForHidden_;
    result.gridLines.clear();
}

void KAxisRendererList::Paint(KDrawer* drawer, const KRect& rect, int32_t orientation, const KAxisSettings& settings,
                              double viewFrom, double viewTo)
{
    KAxisPlacement placement;
    Place(drawer, rect, orientation, placement, settings.minimumGap, viewFrom, viewTo);
    PaintMarks(drawer, rect, orientation, settings, placement.marks);
}

KRect KAxisRendererList::TickRect(const KRect& rect, int32_t orientation, bool otherSide, int32_t length, int32_t p)
{
    if (length < 1)
        return KRect{0, 0, -1, -1};
    // 64-bit ends: a length beyond the rectangle reaches past its other side, never wraps.
    auto clamp = [](int64_t v) {
        return int32_t(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                         std::min<int64_t>(std::numeric_limits<int32_t>::max(), v)));
    };
    if (orientation == Horizontal)
    {
        if (otherSide)
            return KRect{p, rect.top, p, clamp(int64_t(rect.top) + length - 1)};
        return KRect{p, clamp(int64_t(rect.bottom) - length + 1), p, rect.bottom};
    }
    if (otherSide)
        return KRect{rect.left, p, clamp(int64_t(rect.left) + length - 1), p};
    return KRect{clamp(int64_t(rect.right) - length + 1), p, rect.right, p};
}

void KAxisRendererList::PaintMarks(KDrawer* drawer, const KRect& rect, int32_t orientation,
                                   const KAxisSettings& settings, const KList<KAxisMark*>& marks)
{
    if (drawer == nullptr)
        return;
    const KColor shape = drawer->GetControlColor(1);
    const KColor tickColour = (shape & 0x00FFFFFFu) | ((((shape >> 24) + 1) / 2) << 24);
    for (KAxisMark* mark : marks)
    {
        if (mark == nullptr)
            continue;
        const int32_t p = PixelOf(mark->pixelPosition);
        if (settings.drawTicks)
        {
            const KRect tick = TickRect(rect, orientation, settings.ticksOnOtherSide, settings.tickLength, p);
            if (tick.left <= tick.right && tick.top <= tick.bottom)
                drawer->FillRectangle(tick, tickColour, KColorOp::Alphablend);
        }
        if (orientation == Vertical && !settings.ticksOnOtherSide && !mark->content.IsNull() &&
            mark->content->alignment != VerticalLabelAlignment)
            mark->content.Edit().alignment = VerticalLabelAlignment;
        KContentPainter::Paint(mark->content, drawer, mark->labelRect);
    }
}
