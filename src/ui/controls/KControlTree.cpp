// The tree operations of KControl, its window-layer queries and its state setters.
#include <vector>

#include "ui/controls/KControl.h"
#include "ui/window/layout/KLayout.h"

// ---------------------------------------------------------------- identity and tree

KString KControl::GetCaption() const
{
    TreeLock guard(this, TreeLockShared);
    return caption_;
}

KString KControl::GetIdPath(int32_t maxLength) const
{
    std::vector<const KControl*> chain;
    for (const KControl* c = this; c != nullptr; c = c->parent_)
        chain.push_back(c);
    KString path;
    bool first = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        KString id = (*it)->id_;
        if (maxLength >= 0 && id.Length() > maxLength)
            id = id.Mid(0, maxLength);
        // An id cut to nothing is left out like an empty one, so no "__" appears.
        if (id.IsEmpty())
            continue;
        if (!first)
            path.AppendChar(u'_');
        path.Append(id);
        first = false;
    }
    return path;
}

KControl* KControl::ChildAt(int32_t x, int32_t y)
{
    TreeLock guard(this, TreeLockShared);
    KControlServices& services = KGetControlServices();
    for (KControl* child : children_)
    {
        if (!child->GetVisibleFlag())
            continue;
        if (services.HitTest(child, x - child->windowPositionX_, y - child->windowPositionY_))
            return child;
    }
    return nullptr;
}

KControl* KControl::ControlAt(int32_t x, int32_t y)
{
    TreeLock guard(this, TreeLockShared);
    KControl* c = this;
    while (KControl* child = c->ChildAt(x, y))
        c = child;
    return c;
}

namespace
{
// Every control of the subtree below top that owns the pointer lets it go, the deepest first;
// answers whether focused is one of the subtree's controls. The focus is only compared, never
// followed: inside a tree that is going, it may still name a control that is gone already.
bool ReleaseSubtree(KControl* top, const KControl* focused)
{
    bool found = top == focused;
    for (int32_t i = 0; i < top->GetChildCount(); ++i)
        found = ReleaseSubtree(top->GetChild(i), focused) || found;
    if (top->IsPointerOwner())
        KGetControlServices().ReleasePointerOwner(top);
    return found;
}
}  // namespace

bool KControl::RemoveChild(KControl* child)
{
    // A descendant of the child may hold the focus as well as the child itself.
    const bool focused = ReleaseSubtree(child, root_->focusedControl_);
    // The child goes as a whole: its own destructor runs while its subtree is still there (it may
    // lay out or reach its children), and only then does its base part delete the children.
    delete child;
    return focused;
}

bool KControl::RemoveAllChildren(int32_t firstIndex)
{
    TreeLock guard(this, TreeLockExclusive);
    // 1. The client control keeps its layout-placed flag; only the slot goes.
    clientControl_ = nullptr;
    DeleteLayouts();
    nextInTabOrder_ = nullptr;
    previousInTabOrder_ = nullptr;
    bool focusedRemoved = false;
    if (firstIndex <= 0)
    {
        ReleaseOwnStyleData();
        while (!children_.IsEmpty())
            focusedRemoved = RemoveChild(children_[0]) || focusedRemoved;
    }
    else
    {
        int32_t i = firstIndex;
        while (i < children_.Count())
        {
            KControl* child = children_[i];
            if (child->GetKeptOnClearFlag())
            {
                ++i;
                continue;
            }
            focusedRemoved = RemoveChild(child) || focusedRemoved;
        }
    }
    if (focusedRemoved)
        root_->focusedControl_ = nullptr;
    scrollOffsetX_ = 0;
    scrollOffsetY_ = 0;
    focusPathChild_ = nullptr;
    pointerPathChild_ = nullptr;
    hoveredChild_ = nullptr;
    focusedControl_ = nullptr;
    windowHandlers_.Clear();
    return focusedRemoved;
}

KControl* KControl::LinkTabOrder(KControl* previous)
{
    previousInTabOrder_ = previous;
    if (previous)
        previous->nextInTabOrder_ = this;
    KControl* last = this;
    for (KControl* child : children_)
        last = child->LinkTabOrder(last);
    return last;
}

void KControl::SetClientControl(KControl* child)
{
    TreeLock guard(this, TreeLockExclusive);
    if (child != nullptr && child->parent_ != this)
        KRaise("The client control must be a child of its control.", KException::BadArgument);
    if (clientControl_)
        clientControl_->SetLayoutPlacedFlag(true);
    clientControl_ = child;
    if (child)
        child->SetLayoutPlacedFlag(true);
}

void KControl::DeleteLayouts()
{
    // Out of the list before it goes: a layout's destructor lets its controls go.
    while (!layouts_.IsEmpty())
    {
        KLayout* layout = layouts_.Last();
        layouts_.RemoveAt(layouts_.Count() - 1);
        delete layout;
    }
}

void KControl::RemoveLayouts()
{
    TreeLock guard(this, TreeLockExclusive);
    DeleteLayouts();
}

void KControl::ReleaseOwnStyleData()
{
    if (!GetStyleDataAttachedFlag())
        return;
    SetStyleDataAttachedFlag(false);
    KGetControlServices().ReleaseStyleData(this);
}

void KControl::ReleaseStyleData()
{
    TreeLock guard(this, TreeLockExclusive);
    ReleaseOwnStyleData();
    // A child may hold style data while its parent holds none.
    for (KControl* child : children_)
        child->ReleaseStyleData();
}

void KControl::ApplyStyleDefaultSizes()
{
    TreeLock guard(this, TreeLockExclusive);
    if (GetLayoutPlacedFlag() && GetStyleDefaultSizeFlag())
        KGetControlServices().ApplyDefaultSize(this, sizeX_, sizeY_);
    for (KControl* child : children_)
        child->ApplyStyleDefaultSizes();
}

void KControl::ShareStyleWith(KControl* other)
{
    if (other == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    if (other->GetStyle() == GetStyle())
        return;
    ReleaseStyleData();
    root_->ownStyle_ = other->root_->ownStyle_;
    // Clearing the layout-pending state comes with the sizes and layout.
}

// ---------------------------------------------------------------- window-layer queries

void KControl::SetHostParent(void* hostWindow, intptr_t extra)
{
    KGetControlServices().SetHostParent(root_, hostWindow, extra);
    // Detaching clears the mark, so a detached window takes its keys as a top-level one again.
    root_->SetHostedFlag(hostWindow != nullptr);
}

bool KControl::IsOpen() const
{
    TreeLock guard(this, TreeLockShared);
    return KGetControlServices().HasSystemWindow(root_);
}

bool KControl::IsSystemWindowVisible() const
{
    TreeLock guard(this, TreeLockShared);
    return KGetControlServices().IsSystemWindowVisible(root_);
}

bool KControl::IsTopLevelUnhosted() const
{
    TreeLock guard(this, TreeLockShared);
    return root_->GetTopLevelFlag() && !root_->GetHostedFlag();
}

void KControl::SetWindowRect(const KRect& rect)
{
    TreeLock guard(this, TreeLockShared);
    KGetControlServices().SetWindowRect(root_, rect);
}

void KControl::GetWindowMousePosition(int32_t& x, int32_t& y) const
{
    TreeLock guard(this, TreeLockShared);
    KGetControlServices().GetPointerPosition(root_, x, y);
}

void KControl::GetMousePosition(int32_t& x, int32_t& y) const
{
    TreeLock guard(this, TreeLockShared);
    GetWindowMousePosition(x, y);
    x -= windowPositionX_;
    y -= windowPositionY_;
}

bool KControl::IsPointerOwner() const
{
    TreeLock guard(this, TreeLockShared);
    return parent_ != nullptr && parent_->pointerPathChild_ == this && pointerPathChild_ == nullptr;
}

bool KControl::HasFocus() const
{
    TreeLock guard(this, TreeLockShared);
    if (root_->focusedControl_ == nullptr)
        return false;
    for (const KControl* c = this; c->parent_ != nullptr; c = c->parent_)
        if (c->parent_->focusPathChild_ != c)
            return false;
    return true;
}

void KControl::StopTimer()
{
    TreeLock guard(this, TreeLockExclusive);
    if (!GetTimerRunningFlag())
        return;
    SetTimerRunningFlag(false);
    KGetControlServices().StopTimer(this);
}

void KControl::StartTimer(int32_t periodMs)
{
    TreeLock guard(this, TreeLockExclusive);
    SetTimerRunningFlag(true);
    KGetControlServices().StartTimer(this, periodMs);
}

void KControl::GetMaximalSize(int32_t& width, int32_t& height) const
{
    width = GetStretchXFlag() ? maximalWidth_ : minimalWidth_;
    height = GetStretchYFlag() ? maximalHeight_ : minimalHeight_;
}

int32_t KControl::GetEffectiveWidth() const
{
    return (GetCollapsedFlag() && collapsedWidth_ != 0) ? collapsedWidth_ : sizeX_;
}

int32_t KControl::GetEffectiveHeight() const
{
    return (GetCollapsedFlag() && collapsedHeight_ != 0) ? collapsedHeight_ : sizeY_;
}

KRect KControl::GetRect() const
{
    // The position in the parent's coordinates is refined by the sizes and layout.
    return KRect{positionX_, positionY_, positionX_ + GetEffectiveWidth() - 1, positionY_ + GetEffectiveHeight() - 1};
}

// ---------------------------------------------------------------- visibility and enabling

namespace
{
// A control that can no longer take the focus (hidden, disabled, or inside such a part) must not
// keep it: the focus moves on along the tab ring.
void MoveFocusOffPart(const KControl& part)
{
    KControl* focused = part.GetRoot()->GetFocusedControl();
    for (const KControl* c = focused; c != nullptr; c = c->GetParent())
        if (c == &part)
        {
            focused->FocusNext();
            return;
        }
}
}  // namespace

bool KControl::IsEffectivelyEnabled() const
{
    TreeLock guard(this, TreeLockShared);
    if (!GetEnabledFlag())
        return false;
    for (const KControl* c = this; c->parent_ != nullptr; c = c->parent_)
    {
        const KControl* parent = c->parent_;
        if (!c->GetEnableWithoutGateFlag() && !parent->GetChildGateFlag())
            return false;
        if (!parent->GetEnabledFlag())
            return false;
    }
    return true;
}

bool KControl::IsReallyVisible() const
{
    for (const KControl* c = this; c != nullptr; c = c->parent_)
        if (!c->GetVisibleFlag())
            return false;
    return GetEffectiveWidth() > 0 && GetEffectiveHeight() > 0;
}

void KControl::Enable(bool enable)
{
    TreeLock guard(this, TreeLockExclusive);
    if (GetEnabledFlag() == enable)
        return;
    SetEnabledFlag(enable);
    Invalidate();
    if (buddyControl_)
        buddyControl_->Enable(enable);
    if (!enable && root_->GetOpenFlag())
        MoveFocusOffPart(*this);
}

// The style forgets the control's looks, then the control and its visible children get Hidden.
void KControl::NotifyHidden() { SendHidden(); }

void KControl::SetVisible(bool visible)
{
    TreeLock guard(this, TreeLockExclusive);
    if (GetVisibleFlag() == visible)
        return;
    const bool wasReallyVisible = IsReallyVisible();
    SetVisibleFlag(visible);
    if (wasReallyVisible && !IsReallyVisible())
        NotifyHidden();
    if (buddyControl_)
        buddyControl_->SetVisible(visible);
    if (!root_->GetOpenFlag())
        return;
    if (!visible)
        MoveFocusOffPart(*this);
    if (parent_)
    {
        if (parent_->IsReallyVisible())
        {
            if (GetLayoutPlacedFlag())
                parent_->UpdateLayout();
            else
                parent_->InvalidateRect(GetRect());
        }
    }
    else
        Invalidate();
}

void KControl::SetCollapsed(bool collapsed)
{
    TreeLock guard(this, TreeLockExclusive);
    if (GetCollapsedFlag() == collapsed)
        return;
    SetCollapsedFlag(collapsed);
    OnCollapsedChanged();
    // A ring that does not lead back here still ends: every member is visited once.
    std::vector<KControl*> seen;
    for (KControl* m = collapseRing_; m != nullptr && m != this; m = m->collapseRing_)
    {
        bool again = false;
        for (KControl* s : seen)
            again = again || s == m;
        if (again)
            break;
        seen.push_back(m);
        m->SetCollapsedFlag(collapsed);
    }
    if (!root_->GetOpenFlag())
        return;
    // The collapsed event comes with the event dispatch.
    if (parent_)
    {
        parent_->LayoutTree();
        parent_->Invalidate();
    }
    else
    {
        UpdateLayout();
        if (GetSystemWindowFlag())
        {
            KGetControlServices().ResizeWindow(this, GetEffectiveWidth(), GetEffectiveHeight());
            WindowSizeChanged(nullptr, GetEffectiveWidth(), GetEffectiveHeight());
        }
    }
}

void KControl::ToggleCollapsed()
{
    TreeLock guard(this, TreeLockExclusive);
    SetCollapsed(!GetCollapsedFlag());
}

// ---------------------------------------------------------------- caption, font and type

void KControl::SetCaption(const KString& caption, int32_t captionType)
{
    TreeLock guard(this, TreeLockExclusive);
    captionContent_ = KContentDataRef();
    if (captionType == captionType_ && caption == caption_)
        return;
    caption_ = caption;
    captionType_ = captionType;
    if (IsRoot() && GetSystemWindowFlag())
        KGetControlServices().SetWindowText(this, caption);
    UpdateLayout();
}

void KControl::SetCaptionType(int32_t captionType)
{
    TreeLock guard(this, TreeLockExclusive);
    captionType_ = captionType;
    UpdateLayout();
}

void KControl::SetFont(int32_t font)
{
    TreeLock guard(this, TreeLockExclusive);
    font_ = font;
    Invalidate();
}

void KControl::SetControlType(int32_t controlType)
{
    TreeLock guard(this, TreeLockExclusive);
    controlType_ = controlType;
    Invalidate();
}

void KControl::SetButtonAppearance(bool button)
{
    controlType_ = button ? KControlTypeButton : KControlTypeNoBackground;
}

void KControl::SetShowHelp(uint8_t helpFlags)
{
    TreeLock guard(this, TreeLockExclusive);
    if (helpFlags_ == helpFlags)
        return;
    helpFlags_ = helpFlags;
    UpdateLayout();
}

void KControl::SetHelp(const KString& help)
{
    TreeLock guard(this, TreeLockExclusive);
    help_ = help;
}

void KControl::SetCaptionContent(const KContentDataRef& content)
{
    TreeLock guard(this, TreeLockExclusive);
    captionContent_ = content;
}

void KControl::ClearCaptionButtons()
{
    TreeLock guard(this, TreeLockExclusive);
    KControlServices& services = KGetControlServices();
    while (!captionButtons_.IsEmpty())
    {
        KCaptionButton* button = captionButtons_.Last();
        captionButtons_.RemoveAt(captionButtons_.Count() - 1);
        services.DeleteCaptionButton(button);
    }
}

// ---------------------------------------------------------------- painting and layout seams

void KControl::Refresh()
{
    Actualise();
    UpdateLayout();
}

void KControl::UpdateClientRect()
{
    TreeLock guard(this, TreeLockExclusive);
    KRect controlRect = controlRect_;
    KRect clientRect = clientRect_;
    KGetControlServices().GetClientRect(this, controlRect, clientRect);
    AdjustContentSize(controlRect, clientRect);
    controlRect_ = controlRect;
    clientRect_ = clientRect;
}

KStyle* KControl::GetStyle() const
{
    if (root_->ownStyle_ != nullptr)
        return root_->ownStyle_;
    return KGetControlServices().GetDefaultStyle();
}
