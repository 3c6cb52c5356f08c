// The control's sizes and layout: minimal sizes bottom-up from the layouts, the client control,
// the free children and the content; the arrangement top-down through the layouts; the four
// rectangles, window positions and the re-layout triggers. The arithmetic inside a cell and the
// layouts' own passes live in KLayout; here is only the calling protocol around them.
#include <algorithm>
#include <cmath>

#include "ui/controls/KControl.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/style/KStyle.h"

namespace
{
// What the size pass gathers before it becomes a minimal size.
struct SizeAccumulator
{
    KLayoutSizes layouts;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    bool onlyLayouts = true;
};

int32_t Grow(int32_t value, int32_t by) { return KLayout::Clamp32(int64_t(value) + by); }

// Half up for the positive values of the search; the bounds stay positive.
int32_t RoundHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }

// How far a width-to-height ratio lies from the target ratio, seen from either side.
double Deviation(int32_t width, int32_t height, double target)
{
    if (width <= 0 || height <= 0 || target <= 0.0)
        return 1e300;
    const double ratio = (double(width) / double(height)) / target;
    return std::max(ratio, 1.0 / ratio);
}
}  // namespace

// ---------------------------------------------------------------- positions

void KControl::GetPositionInParent(int32_t& x, int32_t& y) const
{
    int64_t px = positionX_;
    int64_t py = positionY_;
    if (!GetOverlayFlag())
    {
        if (!GetLayoutPlacedFlag() || !GetNoScrollOffsetFlag())
        {
            px += scrollOffsetX_;
            py += scrollOffsetY_;
        }
        if (!GetLayoutPlacedFlag() && parent_ != nullptr)
        {
            px += parent_->clientRect_.left;
            py += parent_->clientRect_.top;
        }
    }
    x = KLayout::Clamp32(px);
    y = KLayout::Clamp32(py);
}

int32_t KControl::GetWindowX() const
{
    int32_t x = 0, y = 0;
    GetPositionInParent(x, y);
    return x;
}

int32_t KControl::GetWindowY() const
{
    int32_t x = 0, y = 0;
    GetPositionInParent(x, y);
    return y;
}

void KControl::UpdateScreenPosition()
{
    TreeLock guard(this, TreeLockExclusive);
    KLayout::UpdateWindowPosition(this);
}

void KControl::PlaceInRect(const KRect& cell) { KLayout::PlaceInRect(this, cell); }

// ---------------------------------------------------------------- the areas and the arrangement

void KControl::ComputeAreas()
{
    TreeLock guard(this, TreeLockExclusive);
    // Without a style the whole control is both areas.
    KRect controlRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1};
    KRect clientRect = controlRect;
    if (KStyle* style = GetStyle())
        style->GetClientRect(this, controlRect, clientRect);
    else
        KGetControlServices().GetClientRect(this, controlRect, clientRect);
    AdjustContentSize(controlRect, clientRect);
    controlRect_ = controlRect;
    clientRect_ = clientRect;
    layoutRect_ = clientRect;
}

void KControl::ArrangeChildren()
{
    TreeLock guard(this, TreeLockExclusive);
    ComputeAreas();
    UpdateScreenPosition();
    // A collapsed child shows its caption alone: the style measures it.
    if (KStyle* style = GetStyle())
        for (int32_t i = 0; i < children_.Count(); ++i)
        {
            KControl* child = children_[i];
            if (!child->GetCollapsedFlag())
                continue;
            int32_t width = 0, height = 0;
            style->GetCaptionExtent(child, width, height);
            // A style without captions leaves the size the owner gave.
            if (width != 0 || height != 0)
                child->SetCollapsedSize(width, height);
        }
    const KRect rest = KLayout::ArrangeLayouts(this, clientRect_);
    clientRect_ = rest;
    controlRect_ = KRect::Intersection(controlRect_, rest);
    if (clientControl_ != nullptr)
        KLayout::PlaceInRect(clientControl_, clientRect_);
}

void KControl::Layout()
{
    // The help marker's check comes with the help. The style prepares the control first: a
    // style that keeps per-control data (a caption bar with its buttons) places it here.
    if (KStyle* style = GetStyle())
    {
        TreeLock guard(this, TreeLockExclusive);
        style->UpdateInversion(this);
    }
    ArrangeChildren();
    if (parent_ == nullptr)
    {
        visibleRect_ = KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1};
        return;
    }
    int32_t x = 0, y = 0;
    GetPositionInParent(x, y);
    const KRect inParent{x, y, Grow(x, GetEffectiveWidth() - 1), Grow(y, GetEffectiveHeight() - 1)};
    KRect visible = KRect::Intersection(inParent, parent_->visibleRect_);
    if (!GetOverlayFlag())
        visible = KRect::Intersection(visible, GetLayoutPlacedFlag() ? parent_->layoutRect_ : parent_->clientRect_);
    visibleRect_ =
        KRect{Grow(visible.left, -x), Grow(visible.top, -y), Grow(visible.right, -x), Grow(visible.bottom, -y)};
}

void KControl::LayoutTree()
{
    TreeLock guard(this, TreeLockExclusive);
    KGetControlServices().LayoutTree(this);
    LayoutSubtree();
}

void KControl::LayoutSubtree()
{
    if (!root_->GetOpenFlag())
        return;
    Layout();
    for (int32_t i = 0; i < children_.Count(); ++i)
        if (children_[i]->GetVisibleFlag())
            children_[i]->LayoutSubtree();
    SetLaidOutFlag(true);
}

void KControl::UpdateLayout()
{
    TreeLock guard(this, TreeLockExclusive);
    if (!root_->GetOpenFlag())
        return;
    KGetControlServices().UpdateLayout(this);
    if (IsRoot())
    {
        RelayoutWindow();
        return;
    }
    if (!IsReallyVisible())
        return;
    Invalidate();
    LayoutTree();
}

// ---------------------------------------------------------------- setting sizes

void KControl::SetSize(int32_t width, int32_t height)
{
    TreeLock guard(this, TreeLockExclusive);
    if (width == sizeX_ && height == sizeY_)
        return;
    sizeX_ = width;
    sizeY_ = height;
    KControlServices& services = KGetControlServices();
    if (IsRoot())
    {
        if (GetOpenFlag())
            UpdateLayout();
        if (services.HasSystemWindow(this))
        {
            services.ResizeWindow(this, width, height);
            WindowSizeChanged(nullptr, width, height);
        }
        return;
    }
    if (!root_->GetOpenFlag())
        return;
    if (GetLayoutPlacedFlag() && parent_ != nullptr)
    {
        parent_->LayoutTree();
        parent_->Invalidate();
    }
    else
        Invalidate();
}

void KControl::ResetSizeToStyle()
{
    TreeLock guard(this, TreeLockExclusive);
    int32_t width = 0, height = 0;
    KGetControlServices().ApplyDefaultSize(this, width, height);
    sizeX_ = width;
    sizeY_ = height;
    minimalWidth_ = 0;
    minimalHeight_ = 0;
}

// ---------------------------------------------------------------- minimal sizes

namespace
{
// The client control's share of the content size (steps shared by both passes).
void AddClientControl(KControl* owner, SizeAccumulator& a, bool minimal)
{
    KControl* c = owner->GetClientControl();
    if (c == nullptr || !c->GetVisibleFlag())
        return;
    int32_t& w = a.contentWidth;
    int32_t& h = a.contentHeight;
    if (c->GetPlasticFlag())
    {
        // Width for a height and height for a width; the candidate that grows the content less wins.
        const int32_t heightA = std::max(c->GetMinimalHeight(), h);
        const int32_t widthA = std::max(KLayout::ComputePlasticExtent(c, 1, heightA), w);
        const int32_t widthB = std::max(c->GetMinimalWidth(), w);
        const int32_t heightB = std::max(KLayout::ComputePlasticExtent(c, 0, widthB), h);
        const int64_t growthA = int64_t(widthA) - w + heightA - h;
        const int64_t growthB = int64_t(widthB) - w + heightB - h;
        if (growthA <= growthB)
        {
            w = widthA;
            h = heightA;
        }
        else
        {
            w = widthB;
            h = heightB;
        }
    }
    else if (minimal)
    {
        w = std::max(w, c->GetMinimalWidth());
        h = std::max(h, c->GetMinimalHeight());
    }
    else
    {
        w = std::max(w, c->GetEffectiveWidth());
        h = std::max(h, c->GetEffectiveHeight());
    }
    w = Grow(w, KLayout::Clamp32(2 * int64_t(c->GetLayoutBorderX())));
    h = Grow(h, KLayout::Clamp32(2 * int64_t(c->GetLayoutBorderY())));
    a.onlyLayouts = false;
}

void AddFreeChildren(KControl* owner, SizeAccumulator& a)
{
    if (!owner->GetFreeChildrenExtendSizeFlag())
        return;
    for (KControl* child : owner->GetChildren())
    {
        if (!child->GetVisibleFlag() || child->GetLayoutPlacedFlag() || child->GetOverlayFlag())
            continue;
        a.contentWidth = std::max(a.contentWidth, Grow(child->GetPositionX(), child->GetEffectiveWidth()));
        a.contentHeight = std::max(a.contentHeight, Grow(child->GetPositionY(), child->GetEffectiveHeight()));
        a.onlyLayouts = false;
    }
}
}  // namespace

// Steps shared by slot 5 and the tree pass: the layouts' sums, the minimal client size, the
// client control, the free children and the content give the client size, which the style turns
// into the control's full size.
static void FinishMinimalSize(KControl* control, SizeAccumulator& a, int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    int64_t outerWidth = a.layouts.usedWidth;
    int64_t outerHeight = a.layouts.usedHeight;
    if (a.onlyLayouts)
    {
        outerWidth -= int64_t(a.layouts.trailingLeft) + a.layouts.trailingRight;
        outerHeight -= int64_t(a.layouts.trailingTop) + a.layouts.trailingBottom;
    }
    int32_t w = KLayout::Clamp32(outerWidth + a.contentWidth);
    int32_t h = KLayout::Clamp32(outerHeight + a.contentHeight);
    services.ApplyDefaultSize(control, w, h);
    width = w;
    height = h;
    if (KStyle* style = control->GetStyle())
        style->ClientToControlSize(control, w, h, width, height, 1);
}

static void StartMinimalSize(KControl* control, SizeAccumulator& a, bool minimal)
{
    KControlServices& services = KGetControlServices();
    if (!minimal || control->GetLayoutsGiveMinimalSizeFlag())
        KLayout::ComputeLayoutSizes(control, a.layouts, minimal);
    a.contentWidth = a.layouts.innerWidth;
    a.contentHeight = a.layouts.innerHeight;
    if (control->GetMinimalClientWidth() != 0)
        a.contentWidth = std::max(a.contentWidth, services.ScaleX(control, control->GetMinimalClientWidth()));
    if (control->GetMinimalClientHeight() != 0)
        a.contentHeight = std::max(a.contentHeight, services.ScaleY(control, control->GetMinimalClientHeight()));
    AddClientControl(control, a, minimal);
    AddFreeChildren(control, a);
}

// The whole pass: the layouts, the client control, the free children and the control's own
// content (slot 3, or slot 2 in the tree pass; a plastic-adapting control its adapted size).
static void ComputeMinimalSizeOf(KControl* control, bool minimal, int32_t& width, int32_t& height)
{
    SizeAccumulator a;
    StartMinimalSize(control, a, minimal);
    if (control->GetPlasticAdaptSizeFlag())
        control->PlasticAdaptSize(a.contentWidth, a.contentHeight);
    else
    {
        int32_t w = 0, h = 0;
        if (minimal)
            control->GetMinimalSize(w, h);
        else
            control->GetOptimalSize(w, h);
        a.contentWidth = std::max(a.contentWidth, w);
        a.contentHeight = std::max(a.contentHeight, h);
    }
    FinishMinimalSize(control, a, width, height);
}

void KControl::ComputeMinimalSize()
{
    int32_t width = 0, height = 0;
    ComputeMinimalSizeOf(this, false, width, height);
    SetSize(std::max(width, sizeX_), std::max(height, sizeY_));
    minimalWidth_ = width;
    minimalHeight_ = height;
}

void KControl::ComputeMinimalSizeTree()
{
    for (int32_t i = 0; i < children_.Count(); ++i)
        children_[i]->ComputeMinimalSizeTree();
    int32_t width = 0, height = 0;
    ComputeMinimalSizeOf(this, true, width, height);
    if (GetKeepMinimalSizeFlag())
    {
        width = minimalWidth_;
        height = minimalHeight_;
    }
    else if (GetDetectMinimalSizeFlag())
    {
        minimalWidth_ = width;
        minimalHeight_ = height;
    }
    if (GetRatioFromMinimalSizeFlag())
        SetLayoutRatio(width, height);
    if (!GetStyleDefaultSizeFlag() || GetOverlayFlag())
        return;
    int32_t targetWidth = GetSizeIsMinimalSizeFlag() ? width : std::max(width, sizeX_);
    int32_t targetHeight = GetSizeIsMinimalSizeFlag() ? height : std::max(height, sizeY_);
    if (IsRoot() && !GetFixedRootSizeFlag())
    {
        const int32_t stretch = GetStretchFlags();
        if ((stretch & 1) == 0)
            targetWidth = width;
        if ((stretch & 2) == 0)
            targetHeight = height;
    }
    SetSize(targetWidth, targetHeight);
}

void KControl::RecomputeAdaptiveSizes()
{
    for (int32_t i = 0; i < children_.Count(); ++i)
        children_[i]->RecomputeAdaptiveSizes();
    if (GetAdaptSizeFlag())
        ComputeMinimalSize();
}

void KControl::PlasticAdaptSize(int32_t& width, int32_t& height)
{
    TreeLock guard(this, TreeLockExclusive);
    const bool wasPlastic = GetPlasticFlag();
    SetPlasticFlag(true);
    struct Restore
    {
        KControl* c;
        bool on;
        ~Restore() { c->SetPlasticFlag(on); }
    } restore{this, wasPlastic};

    int32_t startWidth = width, startHeight = 0;
    GetMinimalSize(startWidth, startHeight);
    startWidth = std::max(startWidth, 1);
    int32_t lowWidth = startWidth;
    int32_t lowHeight = ComputePlasticSize(0, lowWidth);

    const KRect area = GetScreenWorkArea(this);
    int32_t foundWidth = lowWidth, foundHeight = lowHeight;
    if (!area.IsEmpty())
    {
        const double target =
            double(area.right - area.left + 1) / double(area.bottom - area.top + 1) * double(plasticAspectFactor_);
        // The widest the content may become: the work area less the control's frame.
        KStyle* style = GetStyle();
        const int32_t areaWidth = area.right - area.left + 1;
        int32_t highWidth = style != nullptr ? style->ControlToClient1D(this, false, areaWidth) : areaWidth;
        highWidth = std::max(highWidth, lowWidth);
        int32_t highHeight = ComputePlasticSize(0, highWidth);
        // Four halvings of the width interval; the half that holds the target aspect stays.
        for (int step = 0; step < 4 && highWidth - lowWidth > 1; ++step)
        {
            const int32_t candidate = RoundHalfUp((double(lowWidth) + double(highWidth)) / 2.0);
            const int32_t candidateHeight = ComputePlasticSize(0, candidate);
            const bool tooNarrow = candidateHeight > 0 && double(candidate) / double(candidateHeight) < target;
            if (tooNarrow)
            {
                lowWidth = candidate;
                lowHeight = candidateHeight;
            }
            else
            {
                highWidth = candidate;
                highHeight = candidateHeight;
            }
        }
        if (Deviation(lowWidth, lowHeight, target) <= Deviation(highWidth, highHeight, target))
        {
            foundWidth = lowWidth;
            foundHeight = lowHeight;
        }
        else
        {
            foundWidth = highWidth;
            foundHeight = highHeight;
        }
    }
    width = std::max(width, foundWidth);
    height = std::max(height, foundHeight);
}
