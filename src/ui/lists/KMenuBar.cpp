/*
 * Measures and paints a horizontal row of captions and runs the menu or command behind them.
 * ComputeEntrySizes stores the widths that GetEntryRect, EntryAt and Paint read, so it has to run
 * before those places mean anything. Pointer and key events change two pieces of shared state,
 * currentEntry_ and armed_, and SetCurrentEntry turns such a change into closing one menu and
 * opening the next. An opened menu has the bar as its notify target, so its end returns through
 * OnEvent to WindowResult, which disarms the bar. KMenuBar::LoadFromXml builds entries and their
 * menus from a description.
 */
#include "ui/lists/KMenuBar.h"

#include <algorithm>

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KMenu.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint32_t KeyEnter = 13;
constexpr uint32_t KeyLeft = 37;
constexpr uint32_t KeyRight = 39;
// "center,center".
constexpr uint8_t Centred = 0;

// Positions are summed in 64 bits and narrowed here, so a sum beyond the range sticks at the limit
// instead of wrapping to the other side: 2147483000 + 1000 becomes 2147483647.
int32_t Held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---------------------------------------------------------------- entries

template <class M>
KMenuBarT<M>::Item::Item(const KContentDataRef& content, M* menu, bool ownsMenu, bool enabled)
    : content(content.IsNull() ? KContentDataRef::MakeEmpty() : content), menu(menu)
{
    // FlagOwnsMenu may be set without a menu (LoadFromXml does so for command entries); the
    // destructor returns on a null menu before it reads the flag.
    flags = uint8_t((ownsMenu ? FlagOwnsMenu : 0) | (enabled ? FlagEnabled : 0));
    // The tag gives the menu a pointer back to this entry, so the entry's address must not change
    // while the tag is attached. The destructor takes it off again.
    if (menu != nullptr)
        menu->GetTags().Attach(CorrectorTag, new ItemCorrector(this), true);
}

// Detaches from the menu first and deletes it last, and then only when the entry owns it. A
// borrowed menu lives on without this entry's tag; a tag that points to another entry is left
// alone.
template <class M>
KMenuBarT<M>::Item::~Item()
{
    M* own = menu;
    if (own == nullptr)
        return;
    // The corrector must not reach back into this entry any more.
    if (auto* corrector = own->GetTags().template FindAs<ItemCorrector>(CorrectorTag))
        if (corrector->item == this)
        {
            corrector->item = nullptr;
            own->GetTags().Remove(CorrectorTag);
        }
    // Cleared before the delete, so nothing that runs while the menu is destroyed finds it through
    // this entry.
    menu = nullptr;
    if (flags & FlagOwnsMenu)
        delete own;
}

template <class M>
KMenuBarT<M>::KMenuBarT(KControl* parent, const KString& id) : KControl(parent, id)
{
    SetControlTypeField(KControlTypeMenuBar);
    SetInteractiveFlag(true);
    ResetSizeToStyle();
}

template <class M>
KMenuBarT<M>::~KMenuBarT()
{
    // A borrowed menu that is open for this bar forgets it before the bar goes.
    for (const auto& entry : entries_)
        if (entry->menu != nullptr && entry->menu->GetNotifyTarget() == this)
        {
            // The target goes before the close, so the closing menu has no way to report to a bar
            // that is being destroyed.
            entry->menu->SetNotifyTarget(nullptr);
            if (entry->menu->IsMenuOpen())
                entry->menu->CloseMenu();
        }
    // Owned menus are deleted here, while the bar's other members and its KControl part still
    // exist.
    entries_.clear();
}

// The bar owns the entry, and through it the menu when ownsMenu is true. The returned pointer
// stays valid when more entries are added, because entries_ holds pointers and not the items
// themselves.
template <class M>
typename KMenuBarT<M>::Item* KMenuBarT<M>::AddEntry(const KContentDataRef& content, M* menu, bool ownsMenu,
                                                    bool enabled)
{
    auto entry = std::make_unique<Item>(content, menu, ownsMenu, enabled);
    Item* made = entry.get();
    {
        TreeLock guard(this, TreeLockExclusive);
        entries_.push_back(std::move(entry));
    }
    Invalidate();
    return made;
}

// Answers null for an index without an entry, such as the -1 that means no current entry. Callers
// pass currentEntry_ and EntryAt results in unchecked and test the pointer instead.
template <class M>
typename KMenuBarT<M>::Item* KMenuBarT<M>::GetEntry(int32_t index) const
{
    return IsValidEntry(index) ? entries_[size_t(index)].get() : nullptr;
}

// Without a style the metrics are 0: entries then stand side by side with no edges and no overlap.
template <class M>
int32_t KMenuBarT<M>::Metric(int32_t index) const
{
    KStyle* style = GetStyle();
    return style != nullptr ? style->GetMetric(index) : 0;
}

// ---------------------------------------------------------------- sizes and geometry

template <class M>
void KMenuBarT<M>::ComputeEntrySizes(int32_t height)
{
    KScopedDrawer drawer(this);
    // Exclusive, since the loop writes the alignment and the sizes that painting and hit testing
    // read under the shared lock.
    TreeLock guard(this, TreeLockExclusive);
    for (const auto& entry : entries_)
    {
        entry->content.Edit().alignment = Centred;
        int32_t w = 0, e = 0;
        KContentPainter::GetMinimalSize(entry->content, drawer.Get(), w, e);
        // Content whose width follows its height is widened to fill the bar: measured at 60 by 16
        // for a height of 24, it takes the larger of 60 and its width for 24, and counts as 24
        // high. Content already as tall as the bar keeps its measured size.
        if (e < height && KContentPainter::DependsOnWidth(entry->content))
        {
            w = std::max(w, KContentPainter::GetWidthForHeight(entry->content, drawer.Get(), height));
            e = height;
        }
        entry->width = w;
        entry->height = e;
    }
}

// The height is also an input: the caller's value is what the captions are measured against before
// it is replaced by the tallest entry.
template <class M>
void KMenuBarT<M>::GetMinimalSize(int32_t& width, int32_t& height)
{
    if (entries_.empty())
    {
        width = 0;
        height = 0;
        return;
    }
    ComputeEntrySizes(height);
    TreeLock guard(this, TreeLockShared);
    const int64_t sides = int64_t(Metric(MetricLeftSize)) + Metric(MetricRightSize);
    int64_t sum = 0;
    int32_t tallest = 0;
    for (const auto& entry : entries_)
    {
        sum += sides + entry->width;
        tallest = std::max(tallest, entry->height);
    }
    // Neighbours share their overlap, so it is subtracted once per gap. With edges of 4 and 4, an
    // overlap of 2 and captions of 40 and 50, the sum is 48 + 58 = 106 and the width 104.
    width = Held(sum - int64_t(Metric(MetricOverlapSize)) * (GetEntryCount() - 1));
    height = tallest;
}

// Measures again with the height the bar really got, which may differ from the one GetMinimalSize
// was asked with.
template <class M>
void KMenuBarT<M>::Layout()
{
    KControl::Layout();
    const KRect client = GetClientRect();
    ComputeEntrySizes(Held(client.Height()));
}

template <class M>
KRect KMenuBarT<M>::GetEntryRect(int32_t index) const
{
    TreeLock guard(this, TreeLockShared);
    const KRect client = GetClientRect();
    if (entries_.empty())
        return client;
    // The right edge lies left of the left one, so the rectangle is empty.
    if (!IsValidEntry(index))
        return KRect{0, 0, -1, -1};
    const int64_t sides = int64_t(Metric(MetricLeftSize)) + Metric(MetricRightSize);
    const int64_t overlap = Metric(MetricOverlapSize);
    int64_t left = client.left;
    for (int32_t i = 0; i < index; ++i)
        left += sides + entries_[size_t(i)]->width - overlap;
    // The right edge is inclusive, hence the - 1. With edges of 4 and 4, an overlap of 2 and
    // captions of 40 and 50 from 0, entry 0 covers 0 to 47 and entry 1 covers 46 to 103.
    return KRect{Held(left), client.top, Held(left + entries_[size_t(index)]->width + sides - 1), client.bottom};
}

template <class M>
KRect KMenuBarT<M>::GetEntryContentRect(const KRect& entryRect) const
{
    return KRect{Held(int64_t(entryRect.left) + Metric(MetricLeftSize)), entryRect.top,
                 Held(int64_t(entryRect.right) - Metric(MetricRightSize)), entryRect.bottom};
}

// Walks the same positions as GetEntryRect, and the two must stay in step or clicks miss the
// painted entries. Where neighbours overlap the lower index wins. Answers -1 when no entry is hit.
template <class M>
int32_t KMenuBarT<M>::EntryAt(int32_t x, int32_t y) const
{
    TreeLock guard(this, TreeLockShared);
    const KRect client = GetClientRect();
    const int64_t sides = int64_t(Metric(MetricLeftSize)) + Metric(MetricRightSize);
    const int64_t overlap = Metric(MetricOverlapSize);
    int64_t left = client.left;
    for (int32_t i = 0; i < GetEntryCount(); ++i)
    {
        const int64_t width = entries_[size_t(i)]->width;
        const KRect rect{Held(left), client.top, Held(left + width + sides - 1), client.bottom};
        if (rect.Contains(x, y))
            return i;
        left += sides + width - overlap;
    }
    return -1;
}

// ---------------------------------------------------------------- painting

template <class M>
void KMenuBarT<M>::Paint(KDrawer* drawer)
{
    TreeLock guard(this, TreeLockShared);
    if (entries_.empty() || drawer == nullptr)
        return;
    uint8_t state = 0;
    GetDrawState(state);
    const KRect client = GetClientRect();
    const KRect clip = drawer->GetClipRect();
    const int32_t bottom = GetEffectiveHeight() - 1;
    KStyle* style = GetStyle();
    auto paintOne = [&](int32_t i) {
        const KRect rect = GetEntryRect(i);
        // Sideways the client area limits the painting, but vertically the whole bar height does,
        // because the style draws the entry's frame from 0 to the bottom, beyond the client's top
        // and bottom.
        const KRect visible{std::max({rect.left, client.left, clip.left}), std::max(clip.top, 0),
                            std::min({rect.right, client.right, clip.right}), std::min(clip.bottom, bottom)};
        if (visible.IsEmpty())
            return;
        KClipRectGuard hold(*drawer, visible, false);
        const bool enabled = entries_[size_t(i)]->IsEnabled();
        if (style != nullptr)
            style->DrawMenuBarItem(this, drawer, KRect{rect.left, 0, rect.right, bottom}, i == currentEntry_, enabled);
        // A disabled entry's caption is drawn greyed like any disabled content.
        DrawItemContent(drawer, i, GetEntryContentRect(rect),
                        enabled ? state : uint8_t(state & ~KDrawer::DrawStateEnabled));
    };
    // The current entry last, over its neighbours' overlapping edges.
    for (int32_t i = 0; i < GetEntryCount(); ++i)
        if (i != currentEntry_)
            paintOne(i);
    if (IsValidEntry(currentEntry_))
        paintOne(currentEntry_);
}

template <class M>
void KMenuBarT<M>::DrawItemContent(KDrawer* drawer, int32_t index, const KRect& rect, uint8_t drawState)
{
    Item* entry = GetEntry(index);
    if (entry == nullptr || drawer == nullptr)
        return;
    // The drawer goes on to paint other entries, so a disabled caption's state must not stay
    // behind in it.
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(drawState);
    KContentPainter::Paint(entry->content, drawer, rect);
    drawer->SetDrawState(saved);
}

// ---------------------------------------------------------------- the current entry and its menu

template <class M>
void KMenuBarT<M>::SetCurrentEntry(int32_t index)
{
    // OpenEntryMenu and GetEntryRect take the lock again below this one, so the code relies on
    // nested locking by the same thread.
    TreeLock guard(this, TreeLockExclusive);
    bool closed = false;
    // The current menu closes when the bar moves to another entry or has been disarmed. An armed
    // bar that stays on its entry keeps its menu open. This must come before currentEntry_
    // changes, which still names the menu to close.
    if (index != currentEntry_ || !armed_)
        if (Item* current = GetEntry(currentEntry_))
            if (current->IsEnabled() && current->menu != nullptr)
            {
                if (current->menu->IsMenuOpen() || current->menu->IsSystemWindowVisible())
                {
                    current->menu->CloseMenu();
                    closed = true;
                }
                // Reset before OpenEntryMenu, which sets it again when it opens a menu. The last
                // test of this method reads it to learn whether a new menu took the old one's
                // place.
                SetInactiveInputFlag(false);
            }
    if (index != currentEntry_)
    {
        currentEntry_ = index;
        Invalidate();
        PostNotify();
    }
    OpenEntryMenu(index);
    // A menu closed with none opened in its place (an armed bar over a command entry): the bar's
    // window takes the keyboard and the pointer back, so the bar stays usable.
    if (closed && !GetInactiveInputFlag())
        ActivateWindow();
}

// Does nothing unless the bar is armed and the entry is enabled and has a menu, so callers need
// not check.
template <class M>
void KMenuBarT<M>::OpenEntryMenu(int32_t index)
{
    TreeLock guard(this, TreeLockExclusive);
    Item* entry = GetEntry(index);
    if (!armed_ || entry == nullptr || !entry->IsEnabled() || entry->menu == nullptr)
        return;
    const KRect rect = GetEntryRect(index);
    const KPoint origin = GetScreenOrigin();
    // The menu opens at the entry's left edge, just below the bar: with the bar at 100,200 on the
    // screen, 24 high, and the entry at 46, that is 146,224. The bar is both owner and notify
    // target, so the result comes back to WindowResult.
    entry->menu->PopUpAt(Held(int64_t(origin.x) + rect.left), Held(int64_t(origin.y) + GetEffectiveHeight()), this,
                         this);
    // The menu's window is the active one now; the bar still follows the pointer.
    SetInactiveInputFlag(true);
}

// ---------------------------------------------------------------- events

template <class M>
int32_t KMenuBarT<M>::PointerEvent(KSystemEvent& event)
{
    const int32_t x = event.x - GetWindowPositionX();
    const KRect client = GetClientRect();
    // Only the horizontal position decides.
    const int32_t y = client.top + (client.bottom - client.top) / 2;
    const bool press = event.kind == KSystemEvent::LeftButtonDown;
    TreeLock guard(this, TreeLockExclusive);
    // A press toggles: the first on a menu entry opens its menu, the next on the same entry
    // disarms the bar, and SetCurrentEntry then closes it. Plain moves leave armed_ alone, so an
    // armed bar switches menus as the pointer passes over the entries.
    if (press)
        armed_ = !armed_;
    const int32_t index = EntryAt(x, y);
    Item* entry = GetEntry(index);
    if (entry != nullptr && entry->menu == nullptr && press)
    {
        // A disabled command runs nothing: it posts neither of its events.
        if (entry->IsEnabled())
        {
            // Two events go out for one command: the entry's own, sent by the entry, and the
            // bar's, which names the entry as its item.
            KOnNotifyParams notify;
            notify.sender = entry;
            entry->notifyEvent.Post(notify);
            KOnMenuParams record;
            record.sender = this;
            record.item = entry;
            menuEvent_.Post(record);
        }
        armed_ = false;
        SetCurrentEntry(-1);
        return 1;
    }
    SetCurrentEntry(index);
    return 1;
}

template <class M>
int32_t KMenuBarT<M>::WindowResult(KSystemEvent& event)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // Disarmed first, so that the SetCurrentEntry calls below close the menu and OpenEntryMenu
        // opens none.
        armed_ = false;
        if (KWindowResultCode(event) == KMenuCore::ResultCancelled)
            // The menu closes and its entry stays highlighted.
            SetCurrentEntry(currentEntry_);
        else
        {
            // Null when the sender is not an M; the record is then still posted, with neither menu
            // nor item.
            auto* menu = dynamic_cast<M*>(KWindowResultSender(event));
            KOnMenuParams record;
            record.sender = this;
            record.menu = menu;
            record.item = menu != nullptr ? menu->GetChosenMenuItem() : nullptr;
            // The reporting menu closes with the current entry.
            if (menu != nullptr && menu->IsMenuOpen())
                menu->CloseMenu();
            menuEvent_.Post(record);
            SetCurrentEntry(-1);
        }
    }
    ActivateWindow();
    return 1;
}

// Answers 1 for what the bar uses up; cases that break may still move the highlight but go on to
// KControl as well.
template <class M>
int32_t KMenuBarT<M>::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::MouseMove: return PointerEvent(event);
    case KSystemEvent::MouseLeave:
        // The highlight follows the pointer out, unless the keyboard is on the bar or a menu may
        // be open.
        if (GetRoot()->GetFocusedControl() != this && !armed_)
            SetCurrentEntry(-1);
        break;
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case KeyEnter:
        {
            TreeLock guard(this, TreeLockExclusive);
            // Enter arms the bar without a press, so the arrow keys then open the neighbouring
            // menus too.
            armed_ = true;
            OpenEntryMenu(currentEntry_);
            return 1;
        }
        case KeyLeft:
        case KeyRight:
        {
            // No wrap-around: the ends stay where they are.
            const int32_t step = event.key == KeyLeft ? -1 : 1;
            // From no current entry (-1) both keys lead to entry 0: Right gives 0, Left gives -2,
            // which is raised to 0. An empty bar also stores 0, so currentEntry_ has to be checked
            // before it is used as an index.
            const int32_t target = std::min(GetEntryCount() - 1, currentEntry_ + step);
            SetCurrentEntry(target < 0 ? 0 : target);
            return 1;
        }
        default:
            if (currentEntry_ == -1)
                SetCurrentEntry(0);
            break;
        }
        break;
    case KSystemEvent::KeyUp:
        // The releases of the keys handled above are taken too, so KControl does not see half of a
        // key stroke.
        if (event.key == KeyEnter || event.key == KeyLeft || event.key == KeyRight)
            return 1;
        if (currentEntry_ == -1)
            SetCurrentEntry(0);
        break;
    case KSystemEvent::FocusGained:
        if (currentEntry_ == -1)
            SetCurrentEntry(0);
        break;
    case KSystemEvent::FocusLost: SetCurrentEntry(-1); break;
    case KSystemEvent::WindowResult: return WindowResult(event);
    default: break;
    }
    return KControl::OnEvent(event);
}

// Unlike PointerEvent this uses the real y, so the link cursor appears only within the rectangle
// of an enabled entry.
template <class M>
int32_t KMenuBarT<M>::GetCursor(int32_t x, int32_t y, void** handle)
{
    bool onEntry = false;
    {
        TreeLock guard(this, TreeLockShared);
        const Item* entry = GetEntry(EntryAt(x, y));
        onEntry = entry != nullptr && entry->IsEnabled();
    }
    if (!onEntry)
        return KControl::GetCursor(x, y, handle);
    if (handle != nullptr)
        *handle = nullptr;
    return KStdCursorLink;
}

// The template bodies live in this source file, so a bar over another menu type needs its own
// instantiation here.
template class KMenuBarT<KMenu>;

// ---------------------------------------------------------------- descriptions

void KMenuBar::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::LoadFromXml(element);
    const KString itemName = KString::FromLiteral("item");
    for (KXMLItem* child : element->GetSubItems())
    {
        if (child->GetName() != itemName)
            continue;
        // Entries the bar already had count towards the limit, and the remaining children are
        // dropped.
        if (GetEntryCount() >= MaxDescribedEntries)
            break;
        std::unique_ptr<KMenu> menu;
        // One child element serves twice: its nested items become the rows of the menu, its own
        // content the caption. Without nested items the entry gets no menu and acts as a command.
        if (child->FindSubItem(itemName) != nullptr)
        {
            menu = std::make_unique<KMenu>(nullptr, KString());
            menu->LoadFromXml(child);
        }
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.LoadFromXml(child);
        AddEntry(content, menu.get(), true, true);
        // The entry owns the menu from here on.
        menu.release();
    }
}
