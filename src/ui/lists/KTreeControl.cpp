// The tree control: root, item operations, walkers, scrolling, layout and painting.
#include "ui/lists/KTreeControl.h"

#include <algorithm>
#include <limits>

#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyle.h"

namespace
{
constexpr int32_t MetricDefaultTreeItemHeight = 8;
constexpr int32_t MetricTreeItemCheckBoxSize = 9;

int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t StyleMetric(const KControl* control, int32_t metric)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->GetMetric(metric) : 0;
}
}  // namespace

template class KTreeControlT<KTreeControlItem>;

KTreeControl::~KTreeControl() = default;

// ---------------------------------------------------------------- construction

KTreeControlBase::KTreeControlBase(KControl* parent, const KString& id) : KControl(parent, id)
{
    rowHeight_ = StyleMetric(this, MetricDefaultTreeItemHeight);
    checkBoxSize_ = StyleMetric(this, MetricTreeItemCheckBoxSize);
    SetShowRootFlag(true);
    SetOwnsRootFlag(true);
    SetControlTypeField(KControlTypeTreeControl);
    scrollBar_ = new KScrollBar(this, KString::FromLiteral("VScrollBar"), KScrollBar::Vertical, 0, 100, 0, 10, 1);
    scrollBar_->OnNotify().AddHandler(this, &KTreeControlBase::OnScrollBar);
    (new KLayoutRight(this))->AddControl(scrollBar_);
    ResetSizeToStyle();
}

KTreeControlBase::~KTreeControlBase()
{
    if (GetOwnsRootFlag())
        delete root_;
    root_ = nullptr;
}

bool KTreeControlBase::IsWindowOpen() const { return GetRoot() != nullptr && GetRoot()->GetOpenFlag(); }

void KTreeControlBase::PostNotifyEvent(KEvent<KOnNotifyParams>& event)
{
    KOnNotifyParams record;
    record.sender = this;
    event.Post(record);
}

bool KTreeControlBase::Owns(const KTreeControlItem* item) const
{
    return item != nullptr && root_ != nullptr && item->IsInside(root_);
}

// ---------------------------------------------------------------- root and items

void KTreeControlBase::SetRootItem(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (item == root_)
        return;
    if (GetOwnsRootFlag())
        delete root_;
    root_ = item;
    // The old pointers lead into a tree that may be gone, window open or not.
    selected_ = nullptr;
    firstVisible_ = nullptr;
    if (root_ != nullptr && !GetShowRootFlag())
        root_->LoadChildren();
    if (IsWindowOpen())
    {
        Actualise();
        Invalidate();
    }
}

void KTreeControlBase::SetSelectedItem(KTreeControlItem* item, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (item == selected_ || (item != nullptr && !Owns(item)))
        return;
    // The hidden root is no row: selecting it would leave nothing marked.
    if (item != nullptr && item == root_ && !GetShowRootFlag())
        return;
    InvalidateItem(selected_);
    selected_ = item;
    InvalidateItem(selected_);
    if (notify)
        PostNotifyEvent(onSelectionChange_);
}

void KTreeControlBase::ToggleOpen(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item) || !item->HasChildren())
        return;
    if (item->IsOpen())
    {
        if (selected_ != nullptr && selected_ != item && selected_->IsInside(item))
            selected_ = item;
        item->SetOpen(false);
    }
    else
    {
        item->LoadChildren();
        item->SetOpen(true);
        EnsureVisible(item->GetLastChild());
        EnsureVisible(item);
    }
    Actualise();
    PostItemOpen(item);
}

void KTreeControlBase::ToggleCheck(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item) || !item->IsEnabled())
        return;
    item->SetCheckState(item->GetCheckState() == KCheckBoxStateOff ? KCheckBoxStateOn : KCheckBoxStateOff);
    InvalidateItem(item);
    PostItemCheck(item);
}

void KTreeControlBase::SetAncestorsOpen(KTreeControlItem* item, bool open)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item))
        return;
    for (KTreeControlItem* a = item->GetParent(); a != nullptr; a = a->GetParent())
    {
        a->SetOpen(open);
        if (a == root_)
            break;
    }
    Invalidate();
}

void KTreeControlBase::SetFirstVisibleItem(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (GetClientRect().Height() <= 0 || item == firstVisible_ || !Owns(item))
        return;
    if (item == root_ && !GetShowRootFlag())
        return;
    firstVisible_ = item;
    SetAncestorsOpen(item, true);
    Actualise();
    PostNotifyEvent(onScroll_);
}

void KTreeControlBase::EnsureVisible(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item))
        return;
    const int32_t index = IndexOfItem(item);
    // Counted afresh: an opening above the top row moves it down the list of shown items.
    const int32_t first = std::max(0, IndexOfItem(FirstVisibleItem()));
    const int64_t n = int64_t(index) - first;
    if (index >= 0 && n >= 0 && n < visibleRows_)
        return;
    if (index >= 0 && n >= visibleRows_)
    {
        // Down by n - visible rows + 1 items, stopping at the last one.
        KTreeControlItem* target = FirstVisibleItem();
        for (int64_t k = 0; k < n - visibleRows_ + 1; ++k)
        {
            KTreeControlItem* next = NextVisibleItem(target);
            if (next == nullptr)
                break;
            target = next;
        }
        SetFirstVisibleItem(target);
        return;
    }
    SetFirstVisibleItem(item);
}

void KTreeControlBase::OnScrollBar(KOnNotifyParams*)
{
    TreeLock tree(this, TreeLockExclusive);
    if (KTreeControlItem* item = ItemAtIndex(scrollBar_->GetPosition()))
        SetFirstVisibleItem(item);
}

void KTreeControlBase::ForgetItemsBelow(KTreeControlItem* item)
{
    if (item == nullptr)
        return;
    KTreeControlItem* keep = item == root_ && !GetShowRootFlag() ? nullptr : item;
    if (selected_ != nullptr && selected_ != item && selected_->IsInside(item))
    {
        InvalidateItem(selected_);
        selected_ = keep;
    }
    if (firstVisible_ != nullptr && firstVisible_ != item && firstVisible_->IsInside(item))
        firstVisible_ = keep;
}

void KTreeControlBase::RemoveItem(KTreeControlItem* item, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item))
        return;
    if (item == root_)
    {
        firstVisible_ = nullptr;
        if (selected_ != nullptr)
        {
            selected_ = nullptr;
            if (notify)
                PostNotifyEvent(onSelectionChange_);
        }
        if (GetOwnsRootFlag())
            delete root_;
        root_ = nullptr;
        Actualise();
        return;
    }
    if (selected_ != nullptr && selected_->IsInside(item))
    {
        // The row shown before it; the first row hands over to the one after it.
        KTreeControlItem* next = PreviousVisibleItem(item);
        if (next == nullptr)
            next = item->GetNextSibling();
        KTreeControlItem* parent = item->GetParent();
        if (next == nullptr && !(parent == root_ && !GetShowRootFlag()))
            next = parent;
        InvalidateItem(selected_);
        selected_ = nullptr;
        SetSelectedItem(next, false);
        if (notify)
            PostNotifyEvent(onSelectionChange_);
    }
    if (firstVisible_ != nullptr && firstVisible_->IsInside(item))
        firstVisible_ = nullptr;
    if (KTreeControlItem* parent = item->GetParent())
        delete parent->TakeChild(item);
    Actualise();
}

// ---------------------------------------------------------------- walkers

KTreeControlItem* KTreeControlBase::FirstShownItem() const
{
    if (root_ == nullptr)
        return nullptr;
    return GetShowRootFlag() ? root_ : root_->GetFirstChild();
}

KTreeControlItem* KTreeControlBase::FirstVisibleItem()
{
    if (firstVisible_ == nullptr)
        firstVisible_ = FirstShownItem();
    return firstVisible_;
}

KTreeControlItem* KTreeControlBase::NextVisibleItem(const KTreeControlItem* item) const
{
    if (item == nullptr)
        return nullptr;
    // The hidden root's children are shown whatever its open flag says.
    const bool open = item->IsOpen() || (item == root_ && !GetShowRootFlag());
    if (open && item->GetFirstChild() != nullptr)
        return item->GetFirstChild();
    for (const KTreeControlItem* a = item; a != nullptr && a != root_; a = a->GetParent())
        if (a->GetNextSibling() != nullptr)
            return a->GetNextSibling();
    return nullptr;
}

KTreeControlItem* KTreeControlBase::PreviousVisibleItem(const KTreeControlItem* item) const
{
    if (item == nullptr || item == root_)
        return nullptr;
    if (KTreeControlItem* p = item->GetPreviousSibling())
    {
        while (p->IsOpen() && p->GetLastChild() != nullptr)
            p = p->GetLastChild();
        return p;
    }
    KTreeControlItem* parent = item->GetParent();
    if (parent == root_ && !GetShowRootFlag())
        return nullptr;
    return parent;
}

KTreeControlItem* KTreeControlBase::LastShownItem() const
{
    KTreeControlItem* item = FirstShownItem();
    if (item == nullptr)
        return nullptr;
    if (!GetShowRootFlag())
        item = root_->GetLastChild();
    while (item->IsOpen() && item->GetLastChild() != nullptr)
        item = item->GetLastChild();
    return item;
}

KTreeControlItem* KTreeControlBase::ItemAtIndex(int32_t index) const
{
    if (index < 0)
        return nullptr;
    KTreeControlItem* item = FirstShownItem();
    for (int32_t i = 0; i < index && item != nullptr; ++i)
        item = NextVisibleItem(item);
    return item;
}

bool KTreeControlBase::IsShown(const KTreeControlItem* item) const
{
    if (!Owns(item))
        return false;
    if (item == root_)
        return GetShowRootFlag();
    for (const KTreeControlItem* a = item->GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a == root_)
            return !GetShowRootFlag() || a->IsOpen();
        if (!a->IsOpen())
            return false;
    }
    return false;
}

int32_t KTreeControlBase::IndexOfItem(const KTreeControlItem* item) const
{
    if (!IsShown(item))
        return -1;
    int32_t index = 0;
    for (const KTreeControlItem* i = FirstShownItem(); i != nullptr; i = NextVisibleItem(i), ++index)
        if (i == item)
            return index;
    return -1;
}

int32_t KTreeControlBase::GetLevel(const KTreeControlItem* item) const
{
    if (item == nullptr || root_ == nullptr)
        return 0;
    const int64_t depth = int64_t(item->GetDepth()) - root_->GetDepth();
    return Saturate(GetShowRootFlag() ? depth + 1 : depth);
}

int32_t KTreeControlBase::FindChildByName(KTreeControlItem* item, const KString& name) const
{
    if (item == nullptr)
        return -1;
    item->LoadChildren();
    // The exact name first: of "A" and "a" side by side, each finds itself.
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
        if (item->GetChild(i)->GetText() == name)
            return i;
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
        if (KStringUtils::CompareNoCase(item->GetChild(i)->GetText(), name) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- geometry

int32_t KTreeControlBase::GetScaledRowHeight() const
{
    KStyle* style = GetStyle();
    const int32_t scaled = style != nullptr ? style->ScaleY(rowHeight_) : rowHeight_;
    // A row of no height would divide by zero in every row computation.
    return std::max(1, scaled);
}

int32_t KTreeControlBase::GetRowsPerPage() const
{
    TreeLock tree(this, TreeLockShared);
    return Saturate(std::max<int64_t>(0, GetClientRect().Height()) / GetScaledRowHeight());
}

void KTreeControlBase::SetRowHeight(int32_t height)
{
    TreeLock tree(this, TreeLockExclusive);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    if (IsWindowOpen())
        Actualise();
}

KTreeControlItem* KTreeControlBase::ItemAtY(int32_t y)
{
    TreeLock tree(this, TreeLockShared);
    const int64_t dy = int64_t(y) - GetClientRect().top;
    if (root_ == nullptr || dy < 0)
        return nullptr;
    const int64_t row = dy / GetScaledRowHeight();
    KTreeControlItem* item = FirstVisibleItem();
    for (int64_t i = 0; i < row && item != nullptr; ++i)
        item = NextVisibleItem(item);
    return item;
}

KRect KTreeControlBase::GetItemRect(const KTreeControlItem* item)
{
    constexpr KRect empty{0, 0, -1, -1};
    TreeLock tree(this, TreeLockShared);
    if (item == nullptr || root_ == nullptr)
        return empty;
    const KRect& client = GetClientRect();
    const int64_t h = GetScaledRowHeight();
    KTreeControlItem* row = FirstVisibleItem();
    for (int64_t r = 0; r <= int64_t(visibleRows_) && row != nullptr; ++r, row = NextVisibleItem(row))
        if (row == item)
        {
            const int64_t top = client.top + r * h;
            return KRect{client.left, Saturate(top), client.right, Saturate(top + h - 1)};
        }
    return empty;
}

void KTreeControlBase::InvalidateItem(const KTreeControlItem* item)
{
    if (item == nullptr)
        return;
    const KRect row = GetItemRect(item);
    if (!row.IsEmpty())
        InvalidateRect(row);
}

int32_t KTreeControlBase::ContentLeft(int32_t level) const
{
    return Saturate(int64_t(GetClientRect().left) + leftMargin_ + int64_t(indent_) * level);
}

// ---------------------------------------------------------------- scrolling and layout

void KTreeControlBase::UpdateScroll()
{
    TreeLock tree(this, TreeLockExclusive);
    const int64_t height = GetClientRect().Height();
    if (height <= 0)
        return;
    bool defaultChoice = false;
    if (selected_ == nullptr)
    {
        selected_ = FirstShownItem();
        defaultChoice = selected_ != nullptr;
    }
    visibleRows_ = Saturate(height / GetScaledRowHeight());
    if (visibleRows_ == 0)
        return;
    // A top row inside a branch closed since gives way to the nearest shown ancestor.
    while (firstVisible_ != nullptr && !IsShown(firstVisible_))
        firstVisible_ = firstVisible_ == root_ ? nullptr : firstVisible_->GetParent();
    KTreeControlItem* first = FirstVisibleItem();
    int64_t shown = 0;
    int64_t firstIndex = 0;
    for (KTreeControlItem* i = FirstShownItem(); i != nullptr; i = NextVisibleItem(i), ++shown)
        if (i == first)
            firstIndex = shown;
    // Back-fill: rows below the top row that leave the view part empty pull it up.
    if (shown - firstIndex < visibleRows_ && firstIndex > 0)
    {
        firstIndex = std::max<int64_t>(0, shown - visibleRows_);
        firstVisible_ = ItemAtIndex(Saturate(firstIndex));
    }
    shownRows_ = Saturate(shown);
    firstRowIndex_ = Saturate(firstIndex);
    rowsBelow_ = Saturate(std::min<int64_t>(shown - firstIndex, visibleRows_));
    if (shown == 0)
        scrollBar_->SetParameters(0, 0, 0, 1, false);
    else
        scrollBar_->SetParameters(0, shownRows_ - 1, firstRowIndex_, visibleRows_, false);
    if (defaultChoice || !GetLaidOutFlag())
        EnsureVisible(selected_);
}

void KTreeControlBase::Actualise()
{
    TreeLock tree(this, TreeLockExclusive);
    UpdateScroll();
    Invalidate();
}

void KTreeControlBase::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    KControl::Layout();
    UpdateScroll();
}

void KTreeControlBase::GetMinimalSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = Saturate(std::max<int64_t>(0, int64_t(GetScaledRowHeight()) * minimalVisibleRows_));
}

int32_t KTreeControlBase::GetStretchFlags() { return 3; }

// ---------------------------------------------------------------- painting

void KTreeControlBase::Paint(KDrawer* drawer)
{
    if (drawer == nullptr || root_ == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& client = GetClientRect();
    const KRect clip = drawer->GetClipRect();
    const KRect area = KRect::Intersection(clip, client);
    if (area.IsEmpty())
        return;
    const int64_t h = GetScaledRowHeight();
    const int64_t firstRow = (int64_t(area.top) - client.top) / h;
    const int64_t lastRow = (int64_t(area.bottom) - client.top) / h;
    KTreeControlItem* item = FirstVisibleItem();
    for (int64_t r = 0; r < firstRow && item != nullptr; ++r)
        item = NextVisibleItem(item);
    for (int64_t r = firstRow; r <= lastRow && item != nullptr; ++r, item = NextVisibleItem(item))
    {
        const int64_t top = client.top + r * h;
        const KRect row{client.left, Saturate(top), client.right, Saturate(top + h - 1)};
        const KRect part = KRect::Intersection(row, area);
        if (part.IsEmpty())
            continue;
        drawer->SetClipRect(part);
        PaintItem(drawer, KRect{row.left + 2, row.top, row.right - 2, row.bottom}, item);
    }
    drawer->SetClipRect(clip);
}

void KTreeControlBase::PaintItem(KDrawer* drawer, const KRect& rect, KTreeControlItem* item)
{
    if (drawer == nullptr || item == nullptr)
        return;
    const bool selected = item == selected_;
    uint8_t itemState = item->GetFlags();
    if (selected && item->IsEnabled())
        itemState |= KTreeControlItem::ItemSelected;
    uint8_t state = 0;
    GetDrawState(state);
    if (!item->IsEnabled())
        state &= uint8_t(~KDrawer::DrawStateEnabled);
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(state);
    KStyle* style = GetStyle();
    const int32_t level = GetLevel(item);
    const int32_t x0 = Saturate(int64_t(GetClientRect().left) + leftMargin_);
    int32_t contentLeft = ContentLeft(level);
    KRect box{0, 0, -1, -1};
    const bool checkBox = GetItemChecksFlag() && item->HasCheckBox();
    if (checkBox)
    {
        const int32_t top = rect.top + GetScaledRowHeight() / 2 - checkBoxSize_ / 2;
        box = KRect{contentLeft, top, contentLeft + checkBoxSize_ - 1, top + checkBoxSize_ - 1};
        contentLeft = box.right + checkGap_;
    }
    if (style != nullptr)
    {
        style->DrawItemBackground(this, drawer, rect, itemState, selected);
        if (lines_ != 0)
        {
            int32_t u = Saturate(int64_t(x0) + int64_t(level - 1) * indent_ + lineOffset_);
            const int32_t ym = Saturate((int64_t(rect.top) + rect.bottom) / 2);
            style->DrawTreeLine(this, drawer, u, rect.top, u, item->GetNextSibling() != nullptr ? rect.bottom : ym);
            style->DrawTreeLine(this, drawer, u, ym, contentLeft - connectorGap_, ym);
            if (item->HasChildren())
            {
                const int32_t left = u - expanderSize_ / 2, top = ym - expanderSize_ / 2;
                style->DrawTreeExpander(
                    this, drawer, KRect{left, top, left + expanderSize_ - 1, top + expanderSize_ - 1}, item->IsOpen());
            }
            for (KTreeControlItem* a = item->GetParent(); a != nullptr && item != root_; a = a->GetParent())
            {
                if (a == root_ && !GetShowRootFlag())
                    break;
                u -= indent_;
                if (a->GetNextSibling() != nullptr && a != root_)
                    style->DrawTreeLine(this, drawer, u, rect.top, u, rect.bottom);
                if (a == root_)
                    break;
            }
        }
    }
    KContentPainter::Paint(item->GetContent(), drawer, KRect{contentLeft, rect.top, rect.right, rect.bottom});
    if (checkBox && style != nullptr)
        style->DrawCheckMark(drawer, box, itemState & KTreeControlItem::ItemCheckMask);
    drawer->SetDrawState(saved);
}
