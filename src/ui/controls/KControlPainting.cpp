// The control's side of painting: dirty areas are merged per control into one pending rectangle
// at the style's renderer and reported once to the window layer; before a repaint they are handed
// down the tree so every control under a dirty area renders again over its parent's new picture,
// then the tree paints parent first. Areas are inclusive in the control's own coordinates.
#include "core/KLock.h"
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/style/KStyle.h"

namespace
{
KRect BoundingBox(const KRect& a, const KRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return KRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

KRect Moved(const KRect& r, int32_t dx, int32_t dy)
{
    return KRect{KLayout::Clamp32(int64_t(r.left) + dx), KLayout::Clamp32(int64_t(r.top) + dy),
                 KLayout::Clamp32(int64_t(r.right) + dx), KLayout::Clamp32(int64_t(r.bottom) + dy)};
}

// The child's rectangle in its parent's coordinates, at the position it is painted at.
KRect RectInParent(const KControl* child, int32_t& x, int32_t& y)
{
    child->GetPositionInParent(x, y);
    return KRect{x, y, KLayout::Clamp32(int64_t(x) + child->GetEffectiveWidth() - 1),
                 KLayout::Clamp32(int64_t(y) + child->GetEffectiveHeight() - 1)};
}

KRenderer* RendererOf(KControl* control)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->GetRenderer(control) : nullptr;
}

constexpr KRect NoArea{0, 0, -1, -1};

// The part of the control that may be painted: its visible rectangle once it was laid out; a
// control placed by hand and never laid out counts whole.
KRect ShownRect(const KControl* control)
{
    if (control->GetLaidOutFlag())
        return control->GetVisibleRect();
    return KRect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
}
}  // namespace

bool KControl::MarkDirty(const KRect& rect)
{
    if (rect.IsEmpty() || root_->GetFullRepaintFlag())
        return false;
    KScopedLock paint(KGetControlServices().GetPaintLock());
    if (KRenderer* renderer = RendererOf(this))
        return renderer->AddRepaintArea(this, rect);
    // Without a renderer the area is only kept for the next repaint.
    return KRenderer::AddPendingRect(this, rect);
}

void KControl::MarkWholeDirty()
{
    TreeLock guard(this, TreeLockShared);
    MarkDirty(KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1});
}

void KControl::Invalidate()
{
    KGetControlServices().Invalidate(this, KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1});
    TreeLock guard(this, TreeLockShared);
    InvalidateArea(ShownRect(this));
}

void KControl::InvalidateRect(const KRect& rect)
{
    KGetControlServices().Invalidate(this, rect);
    InvalidateArea(rect);
}

void KControl::InvalidateArea(const KRect& rect)
{
    if (!root_->GetOpenFlag() || root_->GetFullRepaintFlag() || !IsReallyVisible())
        return;
    const KRect area = KRect::Intersection(rect, ShownRect(this));
    if (area.IsEmpty() || !MarkDirty(area))
        return;
    // The window layer takes right and bottom exclusive.
    KGetControlServices().InvalidateWindow(root_, KRect{KLayout::Clamp32(int64_t(windowPositionX_) + area.left),
                                                        KLayout::Clamp32(int64_t(windowPositionY_) + area.top),
                                                        KLayout::Clamp32(int64_t(windowPositionX_) + area.right + 1),
                                                        KLayout::Clamp32(int64_t(windowPositionY_) + area.bottom + 1)});
}

void KControl::UpdateNow()
{
    TreeLock guard(this, TreeLockShared);
    if (root_->GetOpenFlag())
        KGetControlServices().UpdateWindow(root_);
}

void KControl::RepaintNow()
{
    TreeLock guard(this, TreeLockShared);
    if (!root_->GetOpenFlag())
        return;
    Invalidate();
    UpdateNow();
}

void KControl::DistributeDirtyArea(const KRect* handed)
{
    TreeLock guard(this, TreeLockShared);
    KScopedLock paint(KGetControlServices().GetPaintLock());
    paintedInvalidRect_ = pendingFlag_ != 0 ? pendingInvalidRect_ : NoArea;
    snapshotFlag_ = pendingFlag_ != 0 && !paintedInvalidRect_.IsEmpty() ? 1 : 0;
    if (handed != nullptr && !handed->IsEmpty())
    {
        paintedInvalidRect_ = BoundingBox(paintedInvalidRect_, *handed);
        snapshotFlag_ = 1;
    }
    for (KControl* child : children_)
    {
        if (!child->IsReallyVisible())
        {
            // A hidden child's areas are dropped: nothing of it is painted.
            child->pendingInvalidRect_ = NoArea;
            child->paintedInvalidRect_ = NoArea;
            child->pendingFlag_ = 0;
            child->snapshotFlag_ = 0;
            continue;
        }
        int32_t x = 0, y = 0;
        const KRect covered = KRect::Intersection(paintedInvalidRect_, RectInParent(child, x, y));
        if (snapshotFlag_ == 0 || covered.IsEmpty())
            child->DistributeDirtyArea(nullptr);
        else
        {
            const KRect inChild = Moved(covered, -x, -y);
            child->DistributeDirtyArea(&inChild);
        }
    }
    pendingInvalidRect_ = NoArea;
    pendingFlag_ = 0;
}

void KControl::PaintTree()
{
    if (!IsReallyVisible())
        return;
    const KControl* root = root_;
    KRenderer* renderer = RendererOf(this);
    const KRect shown = ShownRect(this);
    if (renderer != nullptr)
    {
        if (root->GetFullRepaintFlag())
        {
            if (!shown.IsEmpty())
                renderer->RenderControl(this, shown);
        }
        else if (snapshotFlag_ != 0)
        {
            const KRect area = KRect::Intersection(paintedInvalidRect_, shown);
            if (!area.IsEmpty())
                renderer->RenderControl(this, area);
        }
    }
    for (int32_t i = 0; i < children_.Count(); ++i)
        children_[i]->PaintTree();
    KOnNotifyParams record;
    record.sender = this;
    onAfterPaint_.Fire(record);
}

KRect KControl::GetWholeArea() const
{
    KWindows* windows = KGetWindows();
    if (windows == nullptr || windows->GetWindowSystem() == nullptr)
        return KRect{0, 0, -1, -1};
    return KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1};
}
