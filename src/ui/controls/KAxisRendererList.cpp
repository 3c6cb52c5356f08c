/*
 * Owns the marks of an axis and works out where their labels fit. Paint runs Place, which may be
 * overridden, and hands the placed marks to PaintMarks. Place writes sizes, positions and label
 * rectangles into the marks themselves, and its result only borrows pointers to them. A placement
 * is therefore valid until the marks are cleared or placed again.
 */
#include "ui/controls/KAxisRendererList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/KDrawer.h"
#include "ui/controls/KContentPainter.h"

namespace
{
// The pixel of a position: rounded, and kept inside the 32-bit range for hostile positions.
int32_t PixelOf(double position)
{
    // Converting a double outside the 32-bit range to int32_t is undefined, so NaN, infinities and
    // large values are dealt with before the cast.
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

// The list owns the new mark; the returned pointer lasts until ClearMarks or the destructor. Marks
// are appended without sorting, so callers must add them in ascending value, which Place relies
// on.
KAxisMark* KAxisRendererList::AddMark(double value, const KContentDataRef& content,
                                      const KContentDataRef& compactContent)
{
    auto* mark = new KAxisMark;
    mark->value = value;
    mark->content = content;
    mark->compactContent = compactContent;
    marks_.Add(mark);
    return mark;
}

void KAxisRendererList::ClearMarks()
{
    for (KAxisMark* mark : marks_)
        delete mark;
    marks_.Clear();
}

void KAxisRendererList::Place(KDrawer* drawer, const KRect& rect, int32_t orientation, KAxisPlacement& result,
                              int32_t minimumGap, double viewFrom, double viewTo)
{
    result.marks.Clear();
    result.gridForHidden = gridForHidden_;
    result.gridLines.clear();
    const int32_t count = marks_.Count();
    if (count == 0)
        return;
    const bool horizontal = orientation == Horizontal;
    const bool defaultView = std::fabs(viewFrom) <= 1e-50 && std::fabs(viewTo - 1.0) <= 1e-50;
    const double viewSpan = viewTo - viewFrom;
    // Maps a value into the view: with a view of 0.25 to 0.75, value 0.5 stays 0.5 and value 1
    // becomes 1.5, beyond the end. An empty view puts everything at 0 instead of dividing by zero.
    auto toT = [&](double value) {
        if (defaultView)
            return value;
        return viewSpan != 0.0 ? (value - viewFrom) / viewSpan : 0.0;
    };
    // Horizontal positions are absolute pixels, vertical ones are distances upwards from the
    // bottom edge. One fitting loop can so serve both directions.
    const double a = horizontal ? double(rect.left) : 0.0;
    const double z = horizontal ? double(rect.right) : double(rect.bottom) - double(rect.top);
    const int64_t gap = minimumGap;

    // A vertical axis too narrow for a full label shows the compact ones.
    bool compact = false;
    if (!horizontal)
    {
        const int64_t across = int64_t(rect.right) - rect.left + 1;
        bool hasCompact = false;
        int32_t widest = 0;
        for (KAxisMark* mark : marks_)
        {
            int32_t w = 0, h = 0;
            KContentPainter::GetMinimalSize(mark->content, drawer, w, h);
            widest = std::max(widest, w);
            hasCompact = hasCompact || !mark->compactContent.IsNull();
        }
        // The choice is made for the whole axis: a single label that is too wide turns all marks
        // to their compact form, and a mark without one keeps its full label.
        compact = hasCompact && widest > across;
    }
    for (KAxisMark* mark : marks_)
    {
        // Must be set before measuring, because Shown picks the label by this flag.
        mark->compact = compact;
        int32_t w = 0, h = 0;
        KContentPainter::GetMinimalSize(mark->Shown(), drawer, w, h);
        mark->size = std::max(0, horizontal ? w : h);
        mark->t = toT(mark->value);
        mark->pixelPosition = a + mark->t * (z - a);
    }
    // Spans along the axis, before a vertical axis is turned to count from the bottom.
    auto pixelOf = [](double position) -> int64_t {
        // Positions are held to about 1e12 either way, which leaves room in 64 bits for the sizes
        // and gaps added later. NaN fails the comparison and goes to the negative end.
        if (!std::isfinite(position))
            return position > 0 ? int64_t(1) << 40 : -(int64_t(1) << 40);
        return int64_t(std::clamp(std::trunc(position), -1e12, 1e12));
    };
    auto clamp32 = [](int64_t v) {
        return int32_t(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    auto put = [&](KAxisMark* mark, int64_t start, int64_t end) {
        if (horizontal)
            mark->labelRect = KRect{clamp32(start), rect.top, clamp32(end), rect.bottom};
        else
            mark->labelRect = KRect{rect.left, clamp32(rect.bottom - end), rect.right, clamp32(rect.bottom - start)};
        result.marks.Add(mark);
    };

    // The still free pixels, both ends included. Each placed label moves one of these limits.
    int64_t lower = std::numeric_limits<int64_t>::min();
    int64_t upper = std::numeric_limits<int64_t>::max();
    int32_t firstOther = 0, lastOther = count - 1;
    KAxisMark* last = marks_[count - 1];
    // An end label is placed without a fit test. At pixel 100 with size 20 and gap 10 it covers 81
    // to 100 and leaves the rest up to 70.
    if (std::fabs(last->value - 1.0) <= 1e-50)
    {
        const int64_t p = pixelOf(last->pixelPosition);
        put(last, p - last->size + 1, p);
        upper = p - last->size - gap;
        lastOther = count - 2;
    }
    KAxisMark* first = nullptr;
    int64_t firstP = 0;
    // Needs two marks, so that a single one is not handled as both the last and the first.
    if (count >= 2 && std::fabs(marks_[0]->value) <= 1e-50)
    {
        first = marks_[0];
        firstP = pixelOf(first->pixelPosition);
        lower = firstP + first->size + gap;
        firstOther = 1;
    }
    std::vector<double> hidden;
    for (int32_t i = lastOther; i >= firstOther; --i)
    {
        KAxisMark* mark = marks_[i];
        const int64_t p = pixelOf(mark->pixelPosition);
        const int64_t start = p - mark->size / 2;
        const int64_t end = start + mark->size - 1;
        if (start >= lower && end <= upper)
        {
            put(mark, start, end);
            // With pixel 50, size 21 and gap 10 the label covers 40 to 60 and the next may end at
            // 29, which leaves ten free pixels.
            upper = start - gap - 1;
        }
        else if (gridForHidden_ && (defaultView || (mark->t >= 0.0 && mark->t < 1.0)))
            hidden.push_back(mark->value);
    }
    // The lowest mark goes in last, because the list is built from the top down and reversed
    // below.
    if (first != nullptr)
        put(first, firstP, firstP + first->size - 1);
    result.marks.Reverse();

    // Turned only now, since the label spans above were computed from distances to the bottom.
    // Marks that were not placed are turned too.
    if (!horizontal)
        for (KAxisMark* mark : marks_)
            mark->pixelPosition = double(rect.bottom) - mark->pixelPosition;
    // Without the flag there are no grid lines at all. With it, hidden marks supply them, and
    // minor positions do so only when no mark was recorded as hidden.
    if (!gridForHidden_)
        return;
    auto line = [&](double value) {
        const double position = a + toT(value) * (z - a);
        result.gridLines.emplace_back(horizontal ? position : double(rect.bottom) - position, value);
    };
    if (!hidden.empty())
    {
        // Hidden marks were collected from the highest down, so walking backwards gives ascending
        // lines.
        for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
            line(*it);
        return;
    }
    for (KAxisMark* mark : result.marks)
        for (double sub : mark->subValues)
            line(sub);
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
    // Left beyond right marks the rectangle as empty; PaintMarks tests for this before filling.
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
        // Both ends count: with bottom 50 and length 2 the tick covers rows 49 and 50.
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
    // Halves the alpha, rounding up, and keeps the colour bits: 255 becomes 128, 1 stays 1 and 0
    // stays 0.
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
        // A reference into the mark, so the changed alignment stays with it and later paints find
        // it already set.
        KContentDataRef& label = mark->Shown();
        if (orientation == Vertical && !settings.ticksOnOtherSide && !label.IsNull() &&
            label->alignment != VerticalLabelAlignment)
            label.Edit().alignment = VerticalLabelAlignment;
        KContentPainter::Paint(label, drawer, mark->labelRect);
    }
}
