/*
 * Gives layouts their shared bookkeeping and arithmetic for placing controls in an owner's
 * rectangle; the base Arrange and GetClientArea place nothing and leave that to derived layouts. A
 * layout lists controls without owning them, and a control points back through its placing layout.
 * ArrangeLayouts hands a rectangle through the owner's layouts, each passing on what it leaves,
 * and PlaceInRect sets a control into its cell. ComputeLayoutSizes asks the same layouts for
 * sizes, with a size computer choosing between current and minimal extents.
 */
#include "ui/window/layout/KLayout.h"

#include <algorithm>

#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KStyle.h"

// ---------------------------------------------------------------- size computers

int32_t KLayout::CurrentSizeComputer::GetWidth(const KControl* control) const
{
    const int64_t width = control->GetPlasticFlag() ? control->GetMinimalWidth() : control->GetEffectiveWidth();
    return Clamp32(WithBordersX(control, width));
}

int32_t KLayout::CurrentSizeComputer::GetHeight(const KControl* control) const
{
    const int64_t height = control->GetPlasticFlag() ? control->GetMinimalHeight() : control->GetEffectiveHeight();
    return Clamp32(WithBordersY(control, height));
}

int32_t KLayout::MinimalSizeComputer::GetWidth(const KControl* control) const
{
    int64_t width = control->GetMinimalWidth();
    // A control without a ratio is not stretched, so it cannot give way below its present width:
    // minimum 40, width 100 and border 3 need 106, but only 46 with a ratio of 1.
    if (RatioX(control) == 0 && !control->GetPlasticFlag())
        width = std::max<int64_t>(width, control->GetEffectiveWidth());
    return Clamp32(WithBordersX(control, width));
}

int32_t KLayout::MinimalSizeComputer::GetHeight(const KControl* control) const
{
    // A collapsed control needs no height at all, not even its borders.
    if (control->GetCollapsedFlag())
        return 0;
    int64_t height = control->GetMinimalHeight();
    if (RatioY(control) == 0 && !control->GetPlasticFlag())
        height = std::max<int64_t>(height, control->GetSizeY());
    return Clamp32(WithBordersY(control, height));
}

// ---------------------------------------------------------------- the base

KLayout::KLayout(KControl* owner)
{
    if (owner != nullptr)
        owner->GetLayouts().Add(this);
}

KLayout::~KLayout()
{
    // The base version is named because the derived part of the layout is gone by now. The
    // controls are released, not deleted.
    while (!controls.IsEmpty())
        KLayout::RemoveControl(controls.Last());
}

void KLayout::LoadFromXml(KXMLItem* element)
{
    // The present values serve as defaults, so an attribute left out changes nothing.
    space = ReadNumber(element, "layoutspace", space);
    defaultBorderX = ReadNumber(element, "deflayoutborderx", defaultBorderX);
    defaultBorderY = ReadNumber(element, "deflayoutbordery", defaultBorderY);
}

void KLayout::LoadChildAttributes(KControl* /*control*/, KXMLItem* /*element*/) {}

void KLayout::AddControl(KControl* control)
{
    control->SetLayoutPlacedFlag(true);
    // A negative default leaves the control's own border; zero is a real border and replaces it.
    if (defaultBorderX >= 0)
        control->SetLayoutBorder(defaultBorderX, control->GetLayoutBorderY());
    if (defaultBorderY >= 0)
        control->SetLayoutBorder(control->GetLayoutBorderX(), defaultBorderY);
    control->SetPlacingLayout(this);
    controls.Add(control);
}

void KLayout::RemoveControl(KControl* control) { RemoveFromList(control); }

void KLayout::RemoveFromList(KControl* control)
{
    // The list raises for a control it does not hold, before any flag changes.
    controls.RemoveAt(controls.IndexOf(control));
    control->SetLayoutPlacedFlag(false);
    // Another layout may have taken the control since; its claim is left alone.
    if (control->GetPlacingLayout() == this)
        control->SetPlacingLayout(nullptr);
}

void KLayout::AttachControl(KControl* control)
{
    AddControl(control);
    control->SetLayoutSlotValue(0);
}

void KLayout::DetachControl(KControl* control) { RemoveControl(control); }

KRect KLayout::GetClientArea(KControl* /*owner*/, const KRect& rect) { return rect; }

void KLayout::Arrange(KControl* /*owner*/, KLayoutSizes& /*sizes*/, const SizeComputer& /*computer*/) {}

// Both size passes run through the one Arrange and differ only in the size computer, so one
// algorithm can serve the two.
void KLayout::ComputeMinimalSize(KControl* owner, KLayoutSizes& sizes) { Arrange(owner, sizes, MinimalSizeComputer()); }

void KLayout::ArrangeCurrent(KControl* owner, KLayoutSizes& sizes) { Arrange(owner, sizes, CurrentSizeComputer()); }

int32_t KLayout::GetStretchFlags() { return 0; }

int32_t KLayout::GetSpacing() const
{
    if (controls.IsEmpty())
        return 0;
    KStyle* style = StyleOf(controls[0]);
    const int64_t metric = style != nullptr ? style->GetMetric(0) : 0;
    return Clamp32(metric + space);
}

// ---------------------------------------------------------------- helpers

int32_t KLayout::RatioX(const KControl* control) { return std::max(control->GetLayoutRatioX(), 0); }

int32_t KLayout::RatioY(const KControl* control) { return std::max(control->GetLayoutRatioY(), 0); }

int32_t KLayout::Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t KLayout::MulDiv(int64_t a, int64_t b, int64_t c)
{
    // The product of two 64-bit values fits in 128 bits, so only the quotient has to be clamped.
    // It truncates towards zero (7 * 3 / 2 gives 10), and c must not be 0.
    const __int128 value = static_cast<__int128>(a) * b / c;
    return static_cast<int64_t>(std::clamp<__int128>(value, INT64_MIN, INT64_MAX));
}

int64_t KLayout::WithBordersX(const KControl* control, int64_t extent)
{
    return extent + 2 * int64_t(control->GetLayoutBorderX());
}

int64_t KLayout::WithBordersY(const KControl* control, int64_t extent)
{
    return extent + 2 * int64_t(control->GetLayoutBorderY());
}

// Works on one axis with inclusive ends; extent goes in as the control's size and is changed only
// when the control is stretched. For a cell from 10 to 109 with border 5, stretching gives
// position 15 and extent 90; an extent of 20 starts at 15 aligned to the start, at 85 aligned to
// the end and at 50 when centred.
int32_t KLayout::AlignInCell(int32_t ratio, int32_t border, int32_t start, int32_t end, bool alignStart, bool alignEnd,
                             bool plastic, int32_t& extent)
{
    const int64_t a = start;
    const int64_t b = end;
    const int64_t d = border;
    if (ratio != 0 || plastic)
    {
        extent = Clamp32(b - 2 * d - a + 1);
        return Clamp32(a + d);
    }
    if (alignStart)
        return Clamp32(a + d);
    if (alignEnd)
        return Clamp32(b - d - extent + 1);
    // Centred: the border does not count, and a cell narrower than the control moves it before the
    // cell start (the division truncates towards zero).
    return Clamp32(a + (b - a + 1 - extent) / 2);
}

void KLayout::PlaceInRect(KControl* control, const KRect& cell)
{
    const uint8_t placement = control->GetPlacement();
    const bool plastic = control->GetPlasticFlag();
    int32_t width = control->GetEffectiveWidth();
    const int32_t x =
        AlignInCell(RatioX(control), control->GetLayoutBorderX(), cell.left, cell.right,
                    (placement & KControl::PlaceLeft) != 0, (placement & KControl::PlaceRight) != 0, plastic, width);
    int32_t height = control->GetEffectiveHeight();
    const int32_t y =
        AlignInCell(RatioY(control), control->GetLayoutBorderY(), cell.top, cell.bottom,
                    (placement & KControl::PlaceTop) != 0, (placement & KControl::PlaceBottom) != 0, plastic, height);
    control->SetPosition(x, y);
    // The width is stored also while collapsed; a collapsed control keeps its stored height.
    control->SetSizeFields(width, control->GetCollapsedFlag() ? control->GetSizeY() : height);
    UpdateWindowPosition(control);
}

// Builds on the parent's window position, so a parent has to be updated before its children. With
// the parent at 100, position 10, scroll offset -20 and client left 4, x is 94 for a free control,
// 90 for one placed by a layout, and 110 for an overlay or a placed control that ignores
// scrolling.
void KLayout::UpdateWindowPosition(KControl* control)
{
    KControl* parent = control->GetParent();
    if (parent == nullptr)
    {
        control->SetWindowPosition(0, 0);
        return;
    }
    int64_t x = control->GetPositionX();
    int64_t y = control->GetPositionY();
    if (!control->GetOverlayFlag())
    {
        if (!control->GetLayoutPlacedFlag() || !control->GetNoScrollOffsetFlag())
        {
            x += control->GetScrollOffsetX();
            y += control->GetScrollOffsetY();
        }
        if (!control->GetLayoutPlacedFlag())
        {
            x += parent->GetClientRect().left;
            y += parent->GetClientRect().top;
        }
    }
    control->SetWindowPosition(Clamp32(parent->GetWindowPositionX() + x), Clamp32(parent->GetWindowPositionY() + y));
}

// Finds the height a control needs at a given width, or the reverse: the style takes its frame off
// the given extent, the control measures its content, and the frame is added back on the other
// axis.
int32_t KLayout::ComputePlasticExtent(KControl* control, int32_t axis, int32_t extent)
{
    KStyle* style = StyleOf(control);
    // Axis 0 is given along x and answers along y; axis 1 the other way round.
    const bool givenVertical = axis != 0;
    int32_t inner = style != nullptr ? style->ControlToClient1D(control, givenVertical, extent) : extent;
    const int32_t content = control->ComputePlasticSize(axis, inner);
    return style != nullptr ? style->ClientToControl1D(control, !givenVertical, content) : content;
}

KRect KLayout::ArrangeLayouts(KControl* owner, const KRect& rect)
{
    KRect left = rect;
    // The order of the list counts: a layout cuts only from what the ones before it left.
    for (KLayout* layout : owner->GetLayouts())
        left = layout->GetClientArea(owner, left);
    return left;
}

void KLayout::ComputeLayoutSizes(KControl* owner, KLayoutSizes& sizes, bool minimal)
{
    for (KLayout* layout : owner->GetLayouts())
    {
        if (minimal)
            layout->ComputeMinimalSize(owner, sizes);
        else
            layout->ArrangeCurrent(owner, sizes);
    }
}

// Combines the bits of a visible client with those of the layouts, so client 1 and layout 2 give
// 3. When the client alone gives 3, the layouts are not asked; a hidden client adds nothing.
int32_t KLayout::GetOwnerStretchFlags(KControl* owner)
{
    int32_t flags = 0;
    KControl* client = owner->GetClientControl();
    if (client != nullptr && client->GetVisibleFlag())
    {
        flags = client->GetStretchFlags() & 3;
        if (flags == 3)
            return 3;
    }
    for (KLayout* layout : owner->GetLayouts())
        flags |= layout->GetStretchFlags();
    return flags;
}

KStyle* KLayout::StyleOf(const KControl* control) { return control->GetStyle(); }

int32_t KLayout::ReadNumber(KXMLItem* element, const char* name, int32_t defaultValue)
{
    const KString key = KString::FromLiteral(name);
    const int index = element->FindAttribute(key);
    if (index < 0)
        return defaultValue;
    // Clamped before narrowing, so a huge number in the description becomes MaxNumber instead of
    // wrapping. Negative numbers pass, which lets a description switch a default border off.
    const int64_t value = KStringUtils::TextToInt64(element->GetAttributeAt(index).value);
    return static_cast<int32_t>(std::clamp<int64_t>(value, -MaxNumber, MaxNumber));
}
