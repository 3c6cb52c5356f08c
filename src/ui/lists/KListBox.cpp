// The list box: items, column and row geometry, scrolling, layout and painting.
#include "ui/lists/KListBox.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyle.h"

namespace
{
constexpr int32_t MetricDefaultListBoxItemHeight = 6;
constexpr int32_t MetricListBoxItemCheckBoxSize = 7;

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

// One placed row of the variable-height layout.
struct KListBoxBase::VariableLayout
{
    struct Row
    {
        int32_t index = 0;
        int32_t column = 0;
        int32_t top = 0;
        int32_t height = 1;
        bool fully = true;
    };
    std::vector<Row> rows;
    int32_t visible = 0;
    int32_t fully = 0;
    // The layout reached the last item (the view is not full).
    bool ranOut = false;
    // The top of the free space below the last row of the last used column.
    int32_t nextTop = 0;
    int32_t lastColumn = 0;
};

// ---------------------------------------------------------------- items

KListBoxItem::KListBoxItem(const KContentDataRef& itemContent, uint8_t itemFlags) : content(itemContent)
{
    flags = itemFlags;
}

KListBoxItem::~KListBoxItem() { attachment.Reset(); }

KString KListBoxItem::GetText() const { return content.GetText(); }

KContentDataRef KListBoxItem::GetContent(KControl*, uint32_t) const { return content; }

KStringListBoxItem::KStringListBoxItem(const KString& itemText, uint8_t itemFlags) : text(itemText)
{
    flags = itemFlags;
}

KStringListBoxItem::~KStringListBoxItem() { attachment.Reset(); }

KContentDataRef KStringListBoxItem::GetContent(KControl*, uint32_t) const
{
    return KContentDataRef(text, KContentDataRef::ValueDisplayWord);
}

template class KListBoxT<KListBoxItemList>;
template class KListBoxT<KStringListBoxItemList>;

KListBox::~KListBox() = default;

// ---------------------------------------------------------------- construction

KListBoxBase::KListBoxBase(KControl* parent, const KString& id) : KControl(parent, id)
{
    itemHeight_ = StyleMetric(this, MetricDefaultListBoxItemHeight);
    SetOwnsItemsFlag(true);
    SetControlTypeField(KControlTypeListBox);
    scrollBar_ = new KScrollBar(this, KString::FromLiteral("VScrollBar"), KScrollBar::Vertical, 0, 100, 0, 10, 1);
    scrollBar_->OnNotify().AddHandler(this, &KListBoxBase::OnScrollBarChange);
    (new KLayoutRight(this))->AddControl(scrollBar_);
    ResetSizeToStyle();
}

KListBoxBase::~KListBoxBase() = default;

void KListBoxBase::DestroyItems()
{
    if (GetOwnsItemsFlag())
        DeleteItemList();
}

bool KListBoxBase::IsWindowOpen() const { return GetRoot() != nullptr && GetRoot()->GetOpenFlag(); }

void KListBoxBase::PostNotifyEvent(KEvent<KOnNotifyParams>& event)
{
    KOnNotifyParams record;
    record.sender = this;
    event.Post(record);
}

// ---------------------------------------------------------------- item operations

void KListBoxBase::RemoveItemAt(int32_t index)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!IsValidIndex(index))
        return;
    DeleteItemAt(index);
    Actualise();
}

void KListBoxBase::RemoveAllItems()
{
    TreeLock tree(this, TreeLockExclusive);
    if (!HasItemList())
        return;
    DeleteAllItems();
    Actualise();
}

int32_t KListBoxBase::GetItemCount() const { return ItemCount(); }

bool KListBoxBase::IsValidIndex(int32_t index) const { return HasItemList() && index >= 0 && index < ItemCount(); }

int32_t KListBoxBase::GetFirstSelectedIndex() const
{
    TreeLock tree(this, TreeLockShared);
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i)
        if (ItemFlags(i) & KListBoxItemBaseWithFeatures::ItemSelected)
            return i;
    return -1;
}

int32_t KListBoxBase::FindItemByText(const KString& text) const
{
    if (text.Length() == 0 || !HasItemList())
        return -1;
    TreeLock tree(this, TreeLockShared);
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i)
        if (KStringUtils::CompareNoCase(ItemText(i), text) == 0)
            return i;
    return -1;
}

uint8_t KListBoxBase::GetItemFlags(int32_t index) const { return IsValidIndex(index) ? ItemFlags(index) : 0; }

KString KListBoxBase::GetItemText(int32_t index) const { return IsValidIndex(index) ? ItemText(index) : KString(); }

void KListBoxBase::ClearItemMarks()
{
    TreeLock tree(this, TreeLockExclusive);
    const int32_t count = ItemCount();
    constexpr uint8_t marks = KListBoxItemBaseWithFeatures::ItemCheckMask | KListBoxItemBaseWithFeatures::ItemSelected;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t f = ItemFlags(i);
        if (f & marks)
            SetItemFlagsAt(i, uint8_t(f & ~marks));
    }
}

void KListBoxBase::SetItemHeight(int32_t height)
{
    TreeLock tree(this, TreeLockExclusive);
    if (height == itemHeight_)
        return;
    itemHeight_ = height;
    if (IsWindowOpen())
        Actualise();
}

void KListBoxBase::SetColumnCount(int32_t count)
{
    TreeLock tree(this, TreeLockExclusive);
    if (count == columnCount_)
        return;
    columnCount_ = count;
    if (IsWindowOpen())
        Actualise();
}

void KListBoxBase::SetColumnWidth(int32_t width)
{
    TreeLock tree(this, TreeLockExclusive);
    columnWidth_ = width;
}

void KListBoxBase::SetComputeColumnCount(bool compute)
{
    TreeLock tree(this, TreeLockExclusive);
    if (compute == GetComputeColumnCountFlag())
        return;
    SetComputeColumnCountFlag(compute);
    if (IsWindowOpen())
        Actualise();
}

void KListBoxBase::InvalidateItem(int32_t index)
{
    if (!IsValidIndex(index))
        return;
    const KRect row = GetItemRect(index);
    if (!row.IsEmpty())
        InvalidateRect(row);
}

// ---------------------------------------------------------------- geometry

int32_t KListBoxBase::GetEffectiveItemHeight() const
{
    if (GetUnscaledItemHeightFlag())
        return itemHeight_;
    KStyle* style = GetStyle();
    return style != nullptr ? style->ScaleY(itemHeight_) : itemHeight_;
}

int32_t KListBoxBase::Columns() const
{
    // Columns narrower than a pixel cannot show: more columns than the width has pixels count as
    // that many, and fewer than one as one.
    const int64_t width = GetClientRect().Width();
    return static_cast<int32_t>(std::clamp<int64_t>(columnCount_, 1, std::max<int64_t>(1, width)));
}

int32_t KListBoxBase::ColumnWidth() const { return std::max(1, columnWidth_); }

int32_t KListBoxBase::RowHeight() const { return std::max(1, GetEffectiveItemHeight()); }

void KListBoxBase::ComputeColumns()
{
    const int64_t width = GetClientRect().Width();
    if (GetComputeColumnCountFlag())
        columnCount_ = Saturate(width / ColumnWidth());
    else
        columnWidth_ = Saturate(width / Columns());
}

int32_t KListBoxBase::GetItemHeight(int32_t index)
{
    if (!IsValidIndex(index))
        return 0;
    KScopedDrawer drawer(this);
    int64_t width = GetClientRect().Width();
    const uint8_t f = ItemFlags(index);
    if (GetItemChecksFlag() && KListBoxItemBaseWithFeatures::HasCheckBoxOf(f))
        width -= int64_t(StyleMetric(this, MetricListBoxItemCheckBoxSize)) + 2 * int64_t(margin_);
    const KContentDataRef content = ItemContent(index, index == currentIndex_ ? 1u : 0u);
    if (drawer.Get() == nullptr)
        return 0;
    if (width > 0)
        return KContentPainter::GetHeightForWidth(content, drawer.Get(), Saturate(width), nullptr);
    return KContentPainter::GetMinimalHeight(content, drawer.Get());
}

void KListBoxBase::LayoutVariable(int32_t first, VariableLayout& layout)
{
    layout = VariableLayout();
    const KRect& client = GetClientRect();
    const int32_t count = ItemCount();
    const int32_t columns = Columns();
    int32_t column = 0;
    int64_t top = client.top;
    int32_t i = std::max(first, 0);
    while (i < count)
    {
        // A row of no height still takes a pixel, so that every row moves the layout on.
        const int32_t height = std::max(1, GetItemHeight(i));
        const int64_t bottom = top + height - 1;
        if (bottom > client.bottom)
        {
            if (column < columns - 1)
            {
                ++column;
                top = client.top;
                continue;
            }
            layout.rows.push_back({i, column, Saturate(top), height, false});
            ++layout.visible;
            layout.nextTop = Saturate(bottom + 1);
            layout.lastColumn = column;
            return;
        }
        layout.rows.push_back({i, column, Saturate(top), height, true});
        ++layout.visible;
        ++layout.fully;
        top = bottom + 1;
        ++i;
    }
    layout.ranOut = true;
    layout.nextTop = Saturate(top);
    layout.lastColumn = column;
}

void KListBoxBase::UpdateScrollingVariable()
{
    const int32_t count = ItemCount();
    firstVisibleIndex_ = std::clamp(firstVisibleIndex_, 0, count - 1);
    VariableLayout layout;
    LayoutVariable(firstVisibleIndex_, layout);
    if (layout.ranOut && firstVisibleIndex_ > 0)
    {
        const KRect& client = GetClientRect();
        if (Columns() < 2)
        {
            // Earlier rows come back in while they fit into the space left below.
            int64_t space = int64_t(client.bottom) - layout.nextTop + 1;
            for (int32_t j = firstVisibleIndex_ - 1; j >= 0; --j)
            {
                const int32_t height = std::max(1, GetItemHeight(j));
                if (height > space)
                    break;
                space -= height;
                firstVisibleIndex_ = j;
                ++layout.visible;
                ++layout.fully;
            }
        }
        else
        {
            for (int32_t candidate = firstVisibleIndex_ - 1; candidate >= 0; --candidate)
            {
                VariableLayout trial;
                LayoutVariable(candidate, trial);
                if (!trial.ranOut || trial.fully != trial.visible)
                    break;
                firstVisibleIndex_ = candidate;
                layout.visible = trial.visible;
                layout.fully = trial.fully;
            }
        }
    }
    fullyVisibleCount_ = std::max(1, layout.fully);
    visibleCount_ = std::max(layout.visible, fullyVisibleCount_);
    scrollBar_->SetParameters(0, count - 1, firstVisibleIndex_, fullyVisibleCount_, false);
    firstVisibleIndex_ = scrollBar_->GetPosition();
}

void KListBoxBase::UpdateScrolling()
{
    TreeLock tree(this, TreeLockExclusive);
    const int32_t count = ItemCount();
    if (!HasItemList() || count == 0)
    {
        visibleCount_ = 0;
        fullyVisibleCount_ = 0;
        scrollBar_->SetParameters(0, 0, 0, 1, false);
        scrollBar_->Enable(false);
        return;
    }
    if (GetEffectiveItemHeight() == 0)
    {
        UpdateScrollingVariable();
        return;
    }
    const KRect& client = GetClientRect();
    const int64_t height = client.Height();
    const int64_t h = RowHeight();
    const int64_t c = Columns();
    const int64_t rows = std::max<int64_t>(0, height / h);
    visibleRows_ = Saturate(rows);
    const int64_t fully = rows * c;
    const int64_t visible = fully + ((height > 0 && height % h != 0) ? c : 0);
    fullyVisibleCount_ = Saturate(fully);
    visibleCount_ = Saturate(visible);
    const int64_t maximum = c < 2 ? int64_t(count) - 1 : c * ((c + count - 1) / c);
    scrollBar_->SetParameters(0, Saturate(maximum), firstVisibleIndex_, fullyVisibleCount_, false);
    firstVisibleIndex_ = scrollBar_->GetPosition();
}

KRect KListBoxBase::GetItemRect(int32_t index)
{
    constexpr KRect empty{0, 0, -1, -1};
    TreeLock tree(this, TreeLockShared);
    const int32_t count = ItemCount();
    if (count == 0 || index < firstVisibleIndex_ || int64_t(index) > int64_t(firstVisibleIndex_) + visibleCount_ - 1)
        return empty;
    const KRect& client = GetClientRect();
    const int32_t width = ColumnWidth();
    if (GetEffectiveItemHeight() != 0)
    {
        if (visibleRows_ <= 0)
            return empty;
        const int64_t k = int64_t(index) - firstVisibleIndex_;
        const int64_t c = Columns();
        const int64_t h = RowHeight();
        const int64_t left = client.left + (k % c) * width;
        const int64_t top = client.top + h * (k / c);
        return KRect{Saturate(left), Saturate(top), Saturate(left + width - 1), Saturate(top + h - 1)};
    }
    VariableLayout layout;
    LayoutVariable(firstVisibleIndex_, layout);
    for (const VariableLayout::Row& row : layout.rows)
        if (row.index == index)
        {
            const int64_t left = client.left + int64_t(row.column) * width;
            return KRect{Saturate(left), row.top, Saturate(left + width - 1),
                         Saturate(int64_t(row.top) + row.height - 1)};
        }
    return empty;
}

KRect KListBoxBase::GetCheckBoxRect(int32_t index)
{
    const KRect row = GetItemRect(index);
    if (row.IsEmpty())
        return row;
    const int32_t size = StyleMetric(this, MetricListBoxItemCheckBoxSize);
    const int32_t height = Saturate(row.Height());
    const int32_t left = row.left + margin_;
    const int32_t top = row.top + height / 2 - size / 2;
    return KRect{left, top, left + size - 1, top + size - 1};
}

int32_t KListBoxBase::GetItemAt(int32_t x, int32_t y)
{
    TreeLock tree(this, TreeLockShared);
    const int32_t count = ItemCount();
    if (count == 0)
        return -1;
    const KRect& client = GetClientRect();
    const int64_t dx = int64_t(x) - client.left;
    const int64_t dy = int64_t(y) - client.top;
    const int32_t columns = Columns();
    const int32_t column = static_cast<int32_t>(std::clamp<int64_t>(dx / ColumnWidth(), 0, columns - 1));
    int64_t index = 0;
    if (GetEffectiveItemHeight() != 0)
        index = int64_t(firstVisibleIndex_) + (dy / RowHeight()) * columns + column;
    else
    {
        const int64_t d = int64_t(client.bottom) - client.top;
        const int32_t first = std::clamp(firstVisibleIndex_, 0, count - 1);
        if (dy < 0)
            index = first + dy / std::max(1, GetItemHeight(first));
        else if (dy > d)
            index = int64_t(first) + visibleCount_ + (dy - d) / std::max(1, GetItemHeight(first));
        else
        {
            int32_t i = first;
            index = -1;
            for (int32_t k = 0; k <= column && index < 0; ++k)
            {
                int64_t sum = 0;
                while (i < count)
                {
                    const int32_t height = std::max(1, GetItemHeight(i));
                    if (sum + height - 1 > d)
                        break;
                    if (k == column && sum + height > dy)
                    {
                        index = i;
                        break;
                    }
                    sum += height;
                    ++i;
                }
            }
            if (index < 0)
                index = int64_t(i) + (column == columns - 1 ? 1 : 0);
        }
    }
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
}

// ---------------------------------------------------------------- scrolling

void KListBoxBase::SetFirstVisibleIndex(int32_t index)
{
    TreeLock tree(this, TreeLockExclusive);
    const int64_t count = ItemCount();
    if (count == 0)
        return;
    const int64_t c = Columns();
    const int64_t fully = fullyVisibleCount_;
    int64_t target = index;
    if (GetEffectiveItemHeight() != 0 && c > 1)
    {
        target = c * (target / c);
        if (count + c < fully + target)
            target = c * ((c + count - fully) / c);
    }
    else if (count < target + fully)
        target = count - fully;
    target = std::clamp<int64_t>(target, 0, count - 1);
    if (target == firstVisibleIndex_)
        return;
    firstVisibleIndex_ = static_cast<int32_t>(target);
    Invalidate();
    UpdateScrolling();
    PostNotifyEvent(onScroll_);
}

void KListBoxBase::OnScrollBarChange(KOnNotifyParams*)
{
    TreeLock tree(this, TreeLockExclusive);
    SetFirstVisibleIndex(scrollBar_->GetPosition());
}

void KListBoxBase::EnsureVisible(int32_t index)
{
    TreeLock tree(this, TreeLockShared);
    const int32_t count = ItemCount();
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    if (fullyVisibleCount_ == 0)
    {
        SetFirstVisibleIndex(index);
        return;
    }
    if (index < firstVisibleIndex_)
    {
        SetFirstVisibleIndex(index);
        Invalidate();
        return;
    }
    if (int64_t(index) < int64_t(firstVisibleIndex_) + fullyVisibleCount_)
        return;
    TreeLock exclusive(this, TreeLockExclusive);
    SetFirstVisibleIndex(Saturate(int64_t(index) - fullyVisibleCount_ + 1));
    // Variable heights change the fully visible count as the view moves: step on until it shows.
    const int32_t step = GetEffectiveItemHeight() != 0 ? Columns() : 1;
    while (int64_t(index) >= int64_t(firstVisibleIndex_) + fullyVisibleCount_ && fullyVisibleCount_ > 0)
    {
        const int32_t before = firstVisibleIndex_;
        SetFirstVisibleIndex(Saturate(int64_t(firstVisibleIndex_) + step));
        if (firstVisibleIndex_ <= before)
            break;
    }
    Invalidate();
}

// ---------------------------------------------------------------- layout

void KListBoxBase::Actualise()
{
    TreeLock tree(this, TreeLockExclusive);
    if (HasItemList())
    {
        const int32_t count = ItemCount();
        currentIndex_ = count > 0 ? std::clamp(currentIndex_, 0, count - 1) : 0;
        if (GetSkipDisabledFlag())
            while (currentIndex_ < count - 1 && !KListBoxItemBaseWithFeatures::EnabledOf(ItemFlags(currentIndex_)))
                ++currentIndex_;
    }
    ComputeColumns();
    UpdateScrolling();
    // The current item being selected already answers the question without a walk of the list.
    if (GetMultiSelectFlag() && IsValidIndex(currentIndex_) &&
        !KListBoxItemBaseWithFeatures::SelectedOf(ItemFlags(currentIndex_)) && GetFirstSelectedIndex() < 0)
    {
        SetItemFlagsAt(currentIndex_, uint8_t(ItemFlags(currentIndex_) | KListBoxItemBaseWithFeatures::ItemSelected));
        InvalidateItem(currentIndex_);
    }
    Invalidate();
}

void KListBoxBase::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    KControl::Layout();
    Actualise();
}

void KListBoxBase::GetMinimalSize(int32_t& width, int32_t& height)
{
    const int64_t box = int64_t(StyleMetric(this, MetricListBoxItemCheckBoxSize)) + 2 * int64_t(margin_);
    width = Saturate(std::max<int64_t>(0, box * std::max(1, columnCount_)));
    const int64_t h = GetEffectiveItemHeight();
    height = h == 0 ? 0 : Saturate(std::max<int64_t>(0, std::max<int64_t>(1, h) * minimalVisibleRows_));
}

// ---------------------------------------------------------------- painting

void KListBoxBase::Paint(KDrawer* drawer)
{
    if (drawer == nullptr || !HasItemList())
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& client = GetClientRect();
    const KRect clip = drawer->GetClipRect();
    const KRect area = KRect::Intersection(clip, client);
    const int32_t count = ItemCount();
    const auto paintRow = [&](const KRect& row, int32_t index) {
        const KRect part = KRect::Intersection(row, area);
        if (part.IsEmpty())
            return;
        drawer->SetClipRect(part);
        PaintItem(drawer, row, index);
    };
    if (GetEffectiveItemHeight() != 0)
    {
        for (int32_t i = 0; i < visibleCount_; ++i)
        {
            const int64_t index = int64_t(firstVisibleIndex_) + i;
            if (index < 0 || index >= count)
                break;
            const KRect row = GetItemRect(static_cast<int32_t>(index));
            if (row.top > client.bottom)
                break;
            paintRow(row, static_cast<int32_t>(index));
        }
    }
    else
    {
        // One layout for the whole page instead of one per row.
        VariableLayout layout;
        LayoutVariable(firstVisibleIndex_, layout);
        const int32_t width = ColumnWidth();
        for (const VariableLayout::Row& r : layout.rows)
        {
            const int64_t left = client.left + int64_t(r.column) * width;
            const KRect row{Saturate(left), r.top, Saturate(left + width - 1), Saturate(int64_t(r.top) + r.height - 1)};
            if (row.top > client.bottom)
                break;
            paintRow(row, r.index);
        }
    }
    drawer->SetClipRect(clip);
}

void KListBoxBase::PaintItem(KDrawer* drawer, const KRect& rect, int32_t index)
{
    if (drawer == nullptr || !IsValidIndex(index))
        return;
    uint8_t flags = 0;
    {
        TreeLock tree(this, TreeLockShared);
        flags = ItemFlags(index);
    }
    const bool current = index == currentIndex_;
    uint8_t painted = flags;
    if (!GetMultiSelectFlag() && current)
        painted |= KListBoxItemBaseWithFeatures::ItemSelected;
    uint8_t state = 0;
    GetDrawState(state);
    if (!KListBoxItemBaseWithFeatures::EnabledOf(flags))
        state &= uint8_t(~KDrawer::DrawStateEnabled);
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(state);
    KStyle* style = GetStyle();
    int32_t contentLeft = rect.left;
    if (style != nullptr)
    {
        style->DrawItemBackground(this, drawer, rect, painted, current);
        if (GetItemChecksFlag() && KListBoxItemBaseWithFeatures::HasCheckBoxOf(flags))
        {
            const int32_t size = style->GetMetric(MetricListBoxItemCheckBoxSize);
            const int32_t height = Saturate(rect.Height());
            const int32_t left = rect.left + margin_;
            const int32_t top = rect.top + height / 2 - size / 2;
            style->DrawCheckMark(drawer, KRect{left, top, left + size - 1, top + size - 1}, painted & 3);
            contentLeft = left + size - 1 + margin_;
        }
    }
    const KContentDataRef content = ItemContent(index, painted);
    DrawItemContent(drawer, content, KRect{contentLeft, rect.top, rect.right, rect.bottom}, state, index);
    drawer->SetDrawState(saved);
}

void KListBoxBase::DrawItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect,
                                   uint8_t drawState, int32_t)
{
    if (drawer == nullptr)
        return;
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(drawState);
    KContentPainter::Paint(content, drawer, KRect{rect.left + 2, rect.top, rect.right - 2, rect.bottom});
    drawer->SetDrawState(saved);
}
