#include "ui/window/layout/KLayoutSide.h"

#include <algorithm>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KStyle.h"

// ---------------------------------------------------------------- shared steps

// A column stacks its controls along y (ratio y, collapsed controls fixed); a row lines them up
// along x (ratio x, a collapsed control with a ratio still shares).
namespace
{

int32_t AlongRatio(const KControl* control, bool column)
{
    return column ? KLayout::RatioY(control) : KLayout::RatioX(control);
}

bool IsFixed(const KControl* control, bool column)
{
    return AlongRatio(control, column) == 0 || (column && control->GetCollapsedFlag());
}

int32_t Along(const KLayout::SizeComputer& computer, const KControl* control, bool column)
{
    return column ? computer.GetHeight(control) : computer.GetWidth(control);
}

}  // namespace

void KLayoutSideBase::ReadSpace(KControl* control, KXMLItem* element)
{
    control->SetLayoutSlotValue(ReadNumber(element, "space", control->GetLayoutSlotValue()));
}

bool KLayoutSideBase::Largest(bool heights, const SizeComputer& computer, int32_t& extent) const
{
    bool any = false;
    extent = 0;
    for (KControl* control : controls)
    {
        if (!control->GetVisibleFlag())
            continue;
        const int32_t e = heights ? computer.GetHeight(control) : computer.GetWidth(control);
        extent = any ? std::max(extent, e) : e;
        any = true;
    }
    return any;
}

bool KLayoutSideBase::Widest(const SizeComputer& computer, int32_t& width) const
{
    return Largest(false, computer, width);
}

bool KLayoutSideBase::Tallest(const SizeComputer& computer, int32_t& height) const
{
    return Largest(true, computer, height);
}

KLayoutSideBase::Measure KLayoutSideBase::MeasureLine(bool column, int32_t across, int32_t spacing,
                                                      const SizeComputer& computer)
{
    Measure m;
    for (KControl* control : controls)
    {
        if (!control->GetVisibleFlag())
            continue;
        m.anyVisible = true;
        const int32_t ratio = AlongRatio(control, column);
        if (control->GetPlasticFlag())
        {
            const int64_t border = column ? control->GetLayoutBorderX() : control->GetLayoutBorderY();
            const int32_t extent = ComputePlasticExtent(control, column ? 0 : 1, Clamp32(across - 2 * border));
            if (column)
                control->SetSizeFields(control->GetSizeX(), extent);
            else
                control->SetSizeFields(extent, control->GetSizeY());
            (ratio != 0 ? m.plasticWithRatio : m.plasticWithoutRatio) += extent;
            m.ratioSum += ratio;
        }
        else if (IsFixed(control, column))
            m.fixedSum += Along(computer, control, column);
        else
            m.ratioSum += ratio;
        m.fixedSum += int64_t(spacing) + control->GetLayoutSlotValue();
    }
    return m;
}

KLayoutSideBase::Measure KLayoutSideBase::MeasureColumn(int32_t width, int32_t spacing, const SizeComputer& computer)
{
    return MeasureLine(true, width, spacing, computer);
}

KLayoutSideBase::Measure KLayoutSideBase::MeasureRow(int32_t height, int32_t spacing, const SizeComputer& computer)
{
    return MeasureLine(false, height, spacing, computer);
}

void KLayoutSideBase::PlaceLine(bool column, const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing)
{
    const int64_t start = column ? rect.top : rect.left;
    const int64_t end = column ? rect.bottom : rect.right;
    int64_t spare = std::max<int64_t>(0, end - start + 1 - fixedSum + spacing);
    int64_t at = start;
    for (KControl* control : controls)
    {
        if (!control->GetVisibleFlag())
            continue;
        int64_t extent;
        if (IsFixed(control, column))
            extent = column ? control->GetEffectiveHeight() : control->GetEffectiveWidth();
        else
        {
            // ratioSum holds at least this ratio: every shared control was counted into it.
            const int32_t ratio = AlongRatio(control, column);
            extent = ratioSum > 0 ? MulDiv(spare, ratio, ratioSum) : 0;
            spare -= extent;
            ratioSum -= ratio;
        }
        const int32_t first = Clamp32(at);
        const int32_t last = Clamp32(at + extent - 1);
        PlaceInRect(control,
                    column ? KRect{rect.left, first, rect.right, last} : KRect{first, rect.top, last, rect.bottom});
        at += extent + control->GetLayoutSlotValue() + spacing;
    }
}

void KLayoutSideBase::PlaceColumn(const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing)
{
    PlaceLine(true, rect, fixedSum, ratioSum, spacing);
}

void KLayoutSideBase::PlaceRow(const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing)
{
    PlaceLine(false, rect, fixedSum, ratioSum, spacing);
}

int32_t KLayoutSideBase::LineLength(bool column, int64_t base, int64_t ratioSum, int32_t spacing,
                                    const SizeComputer& computer) const
{
    int64_t most = 0;
    if (ratioSum > 0)
    {
        for (KControl* control : controls)
        {
            const int32_t ratio = AlongRatio(control, column);
            if (!control->GetVisibleFlag() || ratio == 0 || control->GetPlasticFlag() ||
                (column && control->GetCollapsedFlag()))
                continue;
            most = std::max(most, MulDiv(ratioSum, Along(computer, control, column), ratio));
        }
    }
    return Clamp32(std::max<int64_t>(0, base + most - spacing));
}

int32_t KLayoutSideBase::ColumnHeight(int64_t base, int64_t ratioSum, int32_t spacing,
                                      const SizeComputer& computer) const
{
    return LineLength(true, base, ratioSum, spacing, computer);
}

int32_t KLayoutSideBase::RowWidth(int64_t base, int64_t ratioSum, int32_t spacing, const SizeComputer& computer) const
{
    return LineLength(false, base, ratioSum, spacing, computer);
}

// ---------------------------------------------------------------- the side layout

KLayoutSide::KLayoutSide(KControl* owner, int32_t sideValue) : KLayoutSideBase(owner), side(sideValue) {}

void KLayoutSide::LoadChildAttributes(KControl* control, KXMLItem* element) { ReadSpace(control, element); }

void KLayoutSide::CheckSide() const
{
    if (side < SideLeft || side > SideBottom)
        KRaise("Invalid side-layout direction.");
}

KControl* KLayoutSide::SinglePlasticControl() const
{
    if (controls.Count() != 1)
        return nullptr;
    KControl* control = controls[0];
    return control->GetPlasticFlag() && control->GetVisibleFlag() ? control : nullptr;
}

KRect KLayoutSide::GetClientArea(KControl* /*owner*/, const KRect& rect)
{
    if (controls.IsEmpty())
        return rect;
    CheckSide();
    const int32_t s = GetSpacing();
    const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (KControl* single = SinglePlasticControl())
    {
        if (side == SideTop || side == SideBottom)
            single->SetMinimalSizeFields(single->GetMinimalWidth(),
                                         ComputePlasticExtent(single, 0, Clamp32(r - l + 1)));
        else
            single->SetMinimalSizeFields(ComputePlasticExtent(single, 1, Clamp32(b - t + 1)),
                                         single->GetMinimalHeight());
    }
    const CurrentSizeComputer current;
    KRect left = rect;
    if (side == SideLeft || side == SideRight)
    {
        int32_t w = 0;
        if (!Widest(current, w))
            return rect;
        const Measure m = MeasureColumn(w, s, current);
        if (w > 0)
        {
            const KRect strip = side == SideLeft ? KRect{rect.left, rect.top, Clamp32(l + w - 1), rect.bottom}
                                                 : KRect{Clamp32(r - w + 1), rect.top, rect.right, rect.bottom};
            PlaceColumn(strip, m.fixedSum + m.plasticWithoutRatio, m.ratioSum, s);
            if (side == SideLeft)
                left.left = Clamp32(l + w + s);
            else
                left.right = Clamp32(r - w - s);
        }
    }
    else
    {
        int32_t h = 0;
        if (!Tallest(current, h))
            return rect;
        const Measure m = MeasureRow(h, s, current);
        if (h > 0)
        {
            const KRect strip = side == SideTop ? KRect{rect.left, rect.top, rect.right, Clamp32(t + h - 1)}
                                                : KRect{rect.left, Clamp32(b - h + 1), rect.right, rect.bottom};
            PlaceRow(strip, m.fixedSum + m.plasticWithoutRatio, m.ratioSum, s);
            if (side == SideTop)
                left.top = Clamp32(t + h + s);
            else
                left.bottom = Clamp32(b - h - s);
        }
    }
    return left;
}

void KLayoutSide::ComputeMinimalSize(KControl* owner, KLayoutSizes& sizes)
{
    if (KControl* single = SinglePlasticControl())
    {
        KStyle* style = StyleOf(owner);
        if (side == SideTop || side == SideBottom)
        {
            const int32_t width =
                style != nullptr ? style->ScaleX(owner->GetMinimalClientWidth()) : owner->GetMinimalClientWidth();
            single->SetMinimalSizeFields(single->GetMinimalWidth(), ComputePlasticExtent(single, 0, width));
        }
        else
        {
            const int32_t height =
                style != nullptr ? style->ScaleY(owner->GetMinimalClientHeight()) : owner->GetMinimalClientHeight();
            single->SetMinimalSizeFields(ComputePlasticExtent(single, 1, height), single->GetMinimalHeight());
        }
    }
    Arrange(owner, sizes, MinimalSizeComputer());
}

void KLayoutSide::Arrange(KControl* /*owner*/, KLayoutSizes& sizes, const SizeComputer& computer)
{
    if (controls.IsEmpty())
        return;
    CheckSide();
    const bool column = side == SideLeft || side == SideRight;
    const int64_t s = GetSpacing();
    int32_t thickness = 0;
    if (!Largest(!column, computer, thickness) || thickness <= 0)
        return;
    const Measure m = MeasureLine(column, thickness, int32_t(s), computer);
    const int32_t length = LineLength(column, m.fixedSum + m.plasticWithoutRatio, m.ratioSum, int32_t(s), computer);
    int32_t& used = column ? sizes.usedWidth : sizes.usedHeight;
    int32_t& inner = column ? sizes.innerWidth : sizes.innerHeight;
    int32_t& innerAlong = column ? sizes.innerHeight : sizes.innerWidth;
    const int64_t strip = thickness + s;
    const int64_t before = inner;
    used = Clamp32(used + strip);
    // Only the part of the spacing that the inner area does not already cover trails the strip.
    const int32_t trailing = Clamp32(std::max<int64_t>(0, std::min<int64_t>(strip - before, s)));
    if (column)
    {
        (side == SideLeft ? sizes.trailingLeft : sizes.trailingRight) = trailing;
        sizes.trailingTop = 0;
        sizes.trailingBottom = 0;
    }
    else
    {
        (side == SideTop ? sizes.trailingTop : sizes.trailingBottom) = trailing;
        sizes.trailingLeft = 0;
        sizes.trailingRight = 0;
    }
    inner = Clamp32(std::max<int64_t>(0, before - strip));
    innerAlong = std::max(innerAlong, length);
}

int32_t KLayoutSide::GetStretchFlags()
{
    const bool row = side == SideTop || side == SideBottom;
    for (KControl* control : controls)
    {
        if (!control->GetVisibleFlag())
            continue;
        if (row && RatioX(control) > 0 && (control->GetStretchFlags() & 1) != 0)
            return 1;
        if (!row && RatioY(control) > 0 && (control->GetStretchFlags() & 2) != 0)
            return 2;
    }
    return 0;
}
