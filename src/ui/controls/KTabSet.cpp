/*
 * Keeps a row of tab records and one selected index, and turns both into page visibility, tab
 * rectangles, painting and mouse and key handling. A changed selection goes through RunActualise
 * to Actualise, which hides the other pages, shows the selected one, scrolls its tab into view and
 * refreshes the arrows. Painting, hit testing and scrolling all take their rectangles from the
 * same row geometry, so what is drawn and what is clicked agree. The selected index is read
 * through a pointer that may lead to the owner's int, so code here has to allow for a value
 * outside the tabs. Shared state is used under the tree lock, shared for reading and exclusive for
 * changing.
 */
#include "ui/controls/KTabSet.h"

#include <algorithm>

#include "core/KException.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KMenu.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint32_t KeyLeft = 37;
constexpr uint32_t KeyRight = 39;
constexpr uint8_t HotBit = KDrawer::DrawStateHot;
// The standard colour of a tab set drawn as another control type.
constexpr int32_t PlainTabColorIndex = 1;

// Brings a 64-bit result back to 32 bits by saturating. A sum of 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative coordinate.
int32_t Held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void AddHelpItem(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

// Holds the depth counter up for a scope, so that an exception leaves it as it was.
class DepthHold
{
public:
    explicit DepthHold(int32_t& depth) : depth(depth) { ++depth; }
    ~DepthHold() { --depth; }
    // A copy would lower the counter a second time at its own end, and Actualise could then be
    // entered again while it is still running.
    DepthHold(const DepthHold&) = delete;
    DepthHold& operator=(const DepthHold&) = delete;

private:
    int32_t& depth;
};
}  // namespace

KTabSet::KTabSet(KControl* parent, const KString& id, bool fitAllButtons) : KControl(parent, id)
{
    SetControlTypeField(KControlTypeTabSet);
    SetFlag(FlagFitAllButtons, fitAllButtons);
    SetFlag(FlagEqualWidths, true);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    scrollLeft_ = MakeArrow("Down", KStdIconLeft);
    (new KLayoutLeft(this))->AttachControl(scrollLeft_);
    scrollLeft_->OnButtonClick().AddHandler(this, &KTabSet::OnScrollLeftClick);
    scrollRight_ = MakeArrow("Up", KStdIconRight);
    (new KLayoutRight(this))->AttachControl(scrollRight_);
    scrollRight_->OnButtonClick().AddHandler(this, &KTabSet::OnScrollRightClick);
    ResetSizeToStyle();
}

// Frees the tab records and, while it is owned, the last context menu. The pages are only pointed
// at by the tabs and are not deleted here.
KTabSet::~KTabSet()
{
    if (ownsMenu_)
        delete contextMenu_;
    contextMenu_ = nullptr;
}

KRepeaterButton* KTabSet::MakeArrow(const char* id, int32_t icon)
{
    auto* arrow = new KRepeaterButton(this, KString(id), KContentDataRef::FromIcon(icon));
    // Drawn as its arrow alone and as small as the arrow, as on a switcher.
    arrow->SetControlType(KControlTypeNoBackground);
    arrow->SetUseParentHelpFlag(true);
    // The tab set keeps the focus while an arrow is pressed, so its Left and Right keys work on.
    arrow->SetTabStopFlag(false);
    // Shown only while the row scrolls; until the first layout there is nothing to scroll.
    arrow->SetVisibleFlag(false);
    return arrow;
}

// Without a style every metric is 0: tabs then have no side space and no overlap, and the geometry
// still works.
int32_t KTabSet::Metric(int32_t index) const
{
    KStyle* style = GetStyle();
    return style != nullptr ? style->GetMetric(index) : 0;
}

// ---------------------------------------------------------------- tabs and selection

KTabSet::Tab* KTabSet::GetTab(int32_t index) const
{
    // Accepts any index, so the -1 that TabAt gives for a miss can be passed straight in and comes
    // back as null.
    if (index < 0 || index >= GetTabCount())
        return nullptr;
    return tabs_[static_cast<size_t>(index)].get();
}

KTabSet::Tab* KTabSet::AddTab(const KContentDataRef& content, KControl* page, int32_t size)
{
    auto tab = std::make_unique<Tab>();
    tab->content = content.IsNull() ? KContentDataRef::MakeEmpty() : content;
    tab->page = page;
    // The content is measured before the exclusive lock is taken; only the append itself runs
    // under that lock.
    if (size <= 0)
    {
        KScopedDrawer drawer(this);
        int32_t width = 0, height = 0;
        KContentPainter::GetMinimalSize(tab->content, drawer.Get(), width, height);
        size = width;
    }
    tab->size = std::clamp(size, 0, MaxTabSize);
    // Taken before the move empties the unique_ptr. The record lives on the heap, so the returned
    // pointer stays valid when the vector grows later.
    Tab* made = tab.get();
    bool first = false;
    {
        TreeLock guard(this, TreeLockExclusive);
        tabs_.push_back(std::move(tab));
        first = tabs_.size() == 1;
    }
    // The first tab is actualised even in a window that is not open, because with the default
    // index 0 it is the selected one and its page has to be shown.
    if (first || GetRoot()->GetOpenFlag())
        Actualise();
    else if (page != nullptr)
        // A later tab is not the selected one: its page waits hidden.
        page->SetVisible(false);
    return made;
}

int32_t KTabSet::GetSelected() const
{
    TreeLock guard(this, TreeLockShared);
    return *selected_;
}

// Writes through selected_, so a bound int of the owner is corrected too; the caller holds the
// exclusive lock. With 3 tabs, 7 becomes 2 and -1 becomes 0; without tabs the result is 0.
bool KTabSet::ClampSelected()
{
    const int32_t last = std::max(0, GetTabCount() - 1);
    const int32_t clamped = std::clamp(*selected_, 0, last);
    if (clamped == *selected_)
        return false;
    *selected_ = clamped;
    return true;
}

void KTabSet::SetSelected(int32_t index, bool notify)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // Compared after clamping: asking for a tab past the end while the last one is selected
        // changes nothing and tells nobody.
        const int32_t clamped = std::clamp(index, 0, std::max(0, GetTabCount() - 1));
        if (clamped == *selected_)
            return;
        *selected_ = clamped;
    }
    // Runs after the index is stored, since Actualise reads it from there. The notification
    // follows last, so it is posted when the pages have already been switched.
    RunActualise();
    if (notify)
        PostNotify();
}

// The value already in the new int becomes the selection after clamping; the old index is not
// copied over. The int is kept by address and must outlive the binding. With notify the event is
// posted whenever the binding changes, even if both ints hold the same index.
void KTabSet::SetSelected(int32_t* bound, bool notify)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        int32_t* target = bound != nullptr ? bound : &ownSelected_;
        if (target == selected_)
            return;
        selected_ = target;
        ClampSelected();
    }
    RunActualise();
    if (notify)
        PostNotify();
}

void KTabSet::RunActualise()
{
    TreeLock guard(this, TreeLockExclusive);
    // The pages change visibility without laying the window out each time; the window is laid
    // out once afterwards.
    KControl* root = GetRoot();
    // The earlier value is put back rather than a plain true, so a selection made before the
    // window opens does not mark it as open.
    const bool open = root->GetOpenFlag();
    root->SetOpenFlag(false);
    Actualise();
    root->SetOpenFlag(open);
    root->UpdateLayout();
}

void KTabSet::SetFitAllButtons(bool fit)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        if (GetFlag(FlagFitAllButtons) == fit)
            return;
        SetFlag(FlagFitAllButtons, fit);
    }
    // While the window is not open, storing the flag is enough: Layout runs Actualise and
    // UpdateScrollButtons itself and picks up the new mode.
    if (!GetRoot()->GetOpenFlag())
        return;
    Actualise();
    // Not redundant after Actualise, which returns before it reaches the arrows when there are no
    // tabs or the selection is out of range.
    UpdateScrollButtons();
    Invalidate();
}

// Re-entry is cut off by the depth counter, because showing pages and arranging arrows can lead
// back here through Layout. The nested call does nothing and the outer one finishes the work.
void KTabSet::Actualise()
{
    if (actualiseDepth_ > 0)
        return;
    DepthHold hold(actualiseDepth_);
    KGuarded("KTabSet::Actualise", 0, [&] {
        TreeLock guard(this, TreeLockExclusive);
        if (tabs_.empty())
            return 0;
        // Read once and checked, not clamped: the owner may have put any number into a bound int.
        // An index outside the tabs matches none of them, so every page is hidden and none is
        // shown.
        const int32_t selected = *selected_;
        const bool valid = selected >= 0 && selected < GetTabCount();
        // Hiding comes before showing. If two tabs share one page, the reverse order would hide
        // the page that was just shown.
        for (int32_t i = 0; i < GetTabCount(); ++i)
            if (i != selected && tabs_[size_t(i)]->page != nullptr)
                tabs_[size_t(i)]->page->SetVisible(false);
        if (!valid)
            return 0;
        if (KControl* page = tabs_[size_t(selected)]->page)
            page->SetVisible(true);
        EnsureTabVisible(selected);
        UpdateScrollButtons();
        return 0;
    });
    Invalidate();
}

// ---------------------------------------------------------------- geometry

KRect KTabSet::GetTabArea() const
{
    TreeLock guard(this, TreeLockShared);
    return GetControlRect();
}

KRect KTabSet::GetTabContentRect(const KRect& tabRect) const
{
    return KRect{Held(int64_t(tabRect.left) + Metric(MetricLeftSize)), tabRect.top,
                 Held(int64_t(tabRect.right) - Metric(MetricRightSize)), tabRect.bottom};
}

namespace
{
// The rectangles of the first count tabs, one pass over the row.
struct RowGeometry
{
    KRect area;
    int64_t n = 0;
    int64_t left = 0;
    int64_t right = 0;
    int64_t overlap = 0;
    bool fit = false;
    int64_t offset = 0;

    // The distance between the starts of two neighbouring tabs, apart from their content. With
    // sides of 8 and 8 and an overlap of 4 it is 12.
    int64_t Step() const { return left + right - overlap; }
    // Fit mode: every tab from the division of the free width.
    KRect FitRect(int64_t i) const
    {
        // The width left after sides and overlaps is shared out by cumulative division, so
        // rounding never adds up. With 3 tabs, an area of 0 to 299, sides of 8 and an overlap of
        // 4, free is 299 - 40 = 259; the tabs become 0 to 102, 98 to 200 and 196 to 299, the last
        // ending exactly at the area's edge. It divides by n, so n must not be 0.
        const int64_t d = Step();
        const int64_t free = int64_t(area.right) - (d * (n - 1) + area.left + right + left);
        return KRect{Held(i * free / n + i * d + area.left), area.top,
                     Held((i + 1) * free / n + i * d + area.left + left + right), area.bottom};
    }
    // Scrolling mode: the tab that starts at start.
    KRect ScrollRect(int64_t start, int64_t size) const
    {
        // Right edges are inclusive, hence the -1. With sides of 8, an overlap of 4 and a content
        // of 50, a tab starting at 0 ends at 65 and the next starts at 62, so they share 4 pixels.
        return KRect{Held(start), area.top, Held(start + left + size + right - 1), area.bottom};
    }
};

// Gathers the metrics, mode and scroll offset once for a whole pass. The counts and sizes are
// widened to 64 bits, so products such as i * free do not overflow before Held narrows them.
RowGeometry RowOf(const KTabSet& tabs)
{
    KStyle* style = tabs.GetStyle();
    auto metric = [style](int32_t index) { return style != nullptr ? style->GetMetric(index) : 0; };
    return RowGeometry{tabs.GetControlRect(),
                       tabs.GetTabCount(),
                       metric(KTabSet::MetricLeftSize),
                       metric(KTabSet::MetricRightSize),
                       metric(KTabSet::MetricOverlapSize),
                       tabs.IsFitAllButtons(),
                       tabs.GetScrollOffset()};
}
}  // namespace

KRect KTabSet::GetTabRect(int32_t index) const
{
    TreeLock guard(this, TreeLockShared);
    const KRect area = GetControlRect();
    const int32_t n = GetTabCount();
    if (n == 0)
        return area;
    // Edges are inclusive, so a right edge of -1 with a left edge of 0 is an empty rectangle.
    if (index < 0 || index >= n)
        return KRect{0, 0, -1, -1};
    const RowGeometry row = RowOf(*this);
    if (row.fit)
        return row.FitRect(index);
    // Tab widths differ in scrolling mode, so a tab's start is the sum over all tabs before it.
    // The offset is subtracted first: a scrolled row begins left of the area.
    int64_t start = int64_t(area.left) - row.offset;
    for (int32_t i = 0; i < index; ++i)
        start += row.Step() + tabs_[size_t(i)]->size;
    return row.ScrollRect(start, tabs_[size_t(index)]->size);
}

int32_t KTabSet::TabAt(int32_t x, int32_t y) const
{
    TreeLock guard(this, TreeLockShared);
    const KRect area = GetControlRect();
    const int32_t n = GetTabCount();
    const RowGeometry row = RowOf(*this);
    // Carries the start along instead of calling GetTabRect for each tab, which would add up the
    // row again every time. Where two tabs overlap, the lower index is found.
    int64_t start = int64_t(area.left) - row.offset;
    for (int32_t i = 0; i < n; ++i)
    {
        const int64_t size = tabs_[size_t(i)]->size;
        const KRect rect = row.fit ? row.FitRect(i) : row.ScrollRect(start, size);
        if (rect.Contains(x, y))
            return i;
        start += row.Step() + size;
    }
    return -1;
}

// Works in two steps: it takes back a gap after the last tab, then moves the row as far as the
// given tab needs. An index outside the tabs gets the first step only. In fit mode with several
// tabs the offset is left as it is, since fit rectangles do not use it.
void KTabSet::EnsureTabVisible(int32_t index)
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t n = GetTabCount();
    const int32_t old = scrollOffset_;
    int64_t offset = scrollOffset_;
    if (n <= 1)
        offset = 0;
    else if (GetFlag(FlagFitAllButtons))
        return;
    else
    {
        const KRect area = GetControlRect();
        const KRect last = GetTabRect(n - 1);
        // No gap after the last tab: a row that was scrolled and then widened comes back.
        if (last.right < area.right)
        {
            // The corrected offset is stored at once because GetTabRect below reads scrollOffset_.
            // With an area ending at 199, a last tab ending at 169 and an offset of 100, the row
            // goes back by 30 to an offset of 70.
            offset -= int64_t(area.right) - last.right;
            scrollOffset_ = Held(std::max<int64_t>(offset, 0));
        }
        if (index >= 0 && index < n)
        {
            // Example for an area of 0 to 199: a tab at 180 to 245 raises the offset by 46 and
            // then ends at 199, while a tab at -30 to 35 lowers it by 30 and then starts at 0.
            const KRect tab = GetTabRect(index);
            if (tab.left < area.left || tab.right > area.right)
            {
                // A tab that fits and lies to the right ends at the right edge; one that lies to
                // the left, or is wider than the area, starts at the left edge.
                if (tab.Width() < area.Width() && tab.left > area.left)
                    offset += int64_t(tab.right) - area.right;
                else
                    offset += int64_t(tab.left) - area.left;
            }
        }
    }
    scrollOffset_ = Held(std::max<int64_t>(offset, 0));
    // Without a change there is no repaint and no arrow update. This also helps to end the mutual
    // calls between this method and UpdateScrollButtons.
    if (scrollOffset_ == old)
        return;
    Invalidate();
    UpdateScrollButtons();
}

// Calls EnsureTabVisible, which may call back here. The arrows' flags are already set by then, so
// the inner call finds no change in visibility and only enables or disables them.
void KTabSet::UpdateScrollButtons()
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t n = GetTabCount();
    // Visibility follows the mode and not whether the tabs overflow. A scrolling row whose tabs
    // all fit still shows its arrows, and the room they take stays the same.
    const bool show = n > 0 && !GetFlag(FlagFitAllButtons);
    bool changed = false;
    for (KRepeaterButton* arrow : {scrollLeft_, scrollRight_})
    {
        if (arrow->GetVisibleFlag() == show)
            continue;
        changed = true;
        // The flag alone: the row is arranged here, not by a layout of the whole window.
        arrow->SetVisibleFlag(show);
        if (!show)
        {
            // Setting the flag alone does not end a press in progress, so the repeat timer is
            // stopped and the arrow is told that it is hidden.
            arrow->StopTimer();
            arrow->NotifyHidden();
        }
    }
    if (changed)
    {
        // The arrows' layouts take their room (or give it back): the area is measured again.
        ArrangeChildren();
        if (show)
        {
            scrollLeft_->LayoutTree();
            scrollRight_->LayoutTree();
            // The arrows have just narrowed the area, which may have cut off the selected tab. The
            // index is clamped because a bound int can be out of range.
            EnsureTabVisible(std::clamp(*selected_, 0, n - 1));
        }
        Invalidate();
    }
    if (!show)
        return;
    const KRect area = GetControlRect();
    const bool leftEnabled = TabAt(Held(int64_t(area.left) + Metric(MetricRightSize)), area.top) > 0;
    const int32_t atRight = TabAt(Held(int64_t(area.right) - Metric(MetricLeftSize)), area.bottom);
    // TabAt gives -1 when no tab lies at the point, and that disables the arrow. With 5 tabs,
    // indices 0 to 3 enable it, and 4, the last tab, disables it.
    const bool rightEnabled = atRight >= 0 && atRight <= n - 2;
    for (auto [arrow, enabled] : {std::pair{scrollLeft_, leftEnabled}, std::pair{scrollRight_, rightEnabled}})
    {
        // A held arrow that reached the end stops repeating.
        if (!enabled)
            arrow->StopTimer();
        arrow->Enable(enabled);
    }
}

void KTabSet::OnScrollLeftClick(KOnClickParams*)
{
    TreeLock guard(this, TreeLockExclusive);
    // At offset 0 the row is already at its start, so a repeated click from a held arrow ends
    // here.
    if (scrollOffset_ <= 0)
        return;
    const KRect area = GetControlRect();
    EnsureTabVisible(std::max(0, TabAt(area.left, area.top) - 1));
}

void KTabSet::OnScrollRightClick(KOnClickParams*)
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t n = GetTabCount();
    if (n == 0)
        return;
    const KRect area = GetControlRect();
    EnsureTabVisible(std::clamp(TabAt(area.right, area.bottom) + 1, 0, n - 1));
}

// ---------------------------------------------------------------- sizes and layout

void KTabSet::GetMinimalSize(int32_t& width, int32_t& height)
{
    const int32_t n = GetTabCount();
    if (n == 0)
    {
        width = 0;
        height = 0;
        return;
    }
    // height carries the asked height in and the least height out, so the input is kept before it
    // is overwritten.
    const int32_t asked = height;
    KScopedDrawer drawer(this);
    TreeLock guard(this, TreeLockShared);
    int64_t widest = 0;
    int64_t tallest = asked;
    for (const auto& tab : tabs_)
    {
        int32_t w = 0, h = 0;
        KContentPainter::GetMinimalSize(tab->content, drawer.Get(), w, h);
        // Content shorter than the asked height whose size depends on its width may get by with
        // less width at that height. The smaller of the two is taken, so this never makes a tab
        // wider.
        if (h < asked && KContentPainter::DependsOnWidth(tab->content))
            w = std::min(w, KContentPainter::GetWidthForHeight(tab->content, drawer.Get(), asked));
        widest = std::max<int64_t>(widest, w);
        tallest = std::max<int64_t>(tallest, h);
    }
    const int64_t sides = int64_t(Metric(MetricLeftSize)) + Metric(MetricRightSize);
    // Fit mode needs room for all tabs at the widest one's size, less the overlaps; scrolling
    // needs room for one. With 3 tabs, a widest content of 50, sides of 16 in total and an overlap
    // of 4, that is 3 * 66 - 8 = 190 against 66.
    if (GetFlag(FlagFitAllButtons))
        width = Held(int64_t(n) * (widest + sides) - int64_t(Metric(MetricOverlapSize)) * (n - 1));
    else
        width = Held(widest + sides);
    height = Held(tallest);
}

int32_t KTabSet::GetStretchFlags() { return GetFlag(FlagFitAllButtons) ? 0 : 3; }

void KTabSet::Layout()
{
    KControl::Layout();
    Actualise();
    // Actualise skips the arrows when there are no tabs or the selection is invalid, so they are
    // brought up to date here in any case.
    UpdateScrollButtons();
}

// ---------------------------------------------------------------- painting

void KTabSet::Paint(KDrawer* drawer)
{
    TreeLock guard(this, TreeLockShared);
    const int32_t n = GetTabCount();
    if (n == 0 || drawer == nullptr)
        return;
    uint8_t state = 0;
    GetDrawState(state);
    // The control's own hot state would light up the whole row. It is removed here and given back
    // only to the tab under the pointer.
    state = uint8_t(state & ~HotBit);
    const KRect area = GetControlRect();
    const KRect clip = drawer->GetClipRect();
    const int32_t selected = *selected_;
    const bool styled = GetControlType() == KControlTypeTabSet;
    KStyle* style = GetStyle();
    KColor colour = 0;
    if (!styled)
    {
        GetStyleColor(colour, PlainTabColorIndex);
        // Scales the colour's opacity down to a faint background: 255 gives (7650 + 30) / 256 =
        // 30, and 0 stays 0.
        const uint32_t alpha = ((colour >> 24) * 30 + 30) / 256;
        drawer->FillRectangle(clip, (colour & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
    }
    const int32_t bottom = GetEffectiveHeight() - 1;
    auto paintOne = [&](int32_t i) {
        const KRect rect = GetTabRect(i);
        // Tabs scrolled out of the area or outside the region being repainted are skipped. The
        // intersection also serves as the clip, so a partly scrolled tab does not draw over the
        // arrows.
        const KRect visible = KRect::Intersection(KRect::Intersection(rect, area), clip);
        if (visible.IsEmpty())
            return;
        KClipRectGuard hold(*drawer, visible, false);
        if (styled)
        {
            // The style gets the tab's full horizontal extent and the control's full height, not
            // the visible part, so a cut-off tab keeps its shape and the clip does the cutting.
            if (style != nullptr)
                style->DrawTabItem(this, drawer, KRect{rect.left, 0, rect.right, bottom}, i == selected);
        }
        else if (i == selected)
            drawer->FillRectangle(rect, colour, KColorOp::Alphablend);
        PaintTab(drawer, i, GetTabContentRect(rect), i == hotTab_ ? uint8_t(state | HotBit) : state);
    };
    // The selected tab last, over the edges of its neighbours.
    for (int32_t i = 0; i < n; ++i)
        if (i != selected)
            paintOne(i);
    if (selected >= 0 && selected < n)
        paintOne(selected);
}

void KTabSet::PaintTab(KDrawer* drawer, int32_t index, const KRect& rect, uint8_t drawState)
{
    Tab* tab = GetTab(index);
    if (tab == nullptr || drawer == nullptr)
        return;
    // The drawer is shared by all tabs, so the state is put back afterwards and a hot tab does not
    // affect the next one.
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(drawState);
    KContentPainter::Paint(tab->content, drawer, rect);
    if (tab->indicator != nullptr)
    {
        KBitmap* icon = drawer->GetStdIcon(KStdIconEnable);
        const int32_t iconWidth = icon != nullptr ? icon->GetWidth() : 0;
        // Remembered for the hit test in OnEvent, so the indicator can be clicked where it was
        // last drawn. It takes at most the right half: with a content from 10 to 50, an icon 16
        // wide starts at 34, and one 40 wide starts at the middle, 30.
        tab->indicatorRect =
            KRect{std::max(Held((int64_t(rect.left) + rect.right) / 2), Held(int64_t(rect.right) - iconWidth)),
                  rect.top, rect.right, rect.bottom};
        if (icon != nullptr && iconWidth > 0 && icon->GetHeight() > 0)
            drawer->DrawBitmapFitted(tab->indicatorRect, icon, KRect{0, 0, iconWidth - 1, icon->GetHeight() - 1}, 0,
                                     *tab->indicator != 0 ? IndicatorOnAlpha : IndicatorOffAlpha, KColorOp::Alphablend);
    }
    drawer->SetDrawState(saved);
}

// ---------------------------------------------------------------- events

void KTabSet::UpdateHotTab(int32_t x, int32_t y)
{
    int32_t hot = -1;
    {
        TreeLock guard(this, TreeLockShared);
        if (GetControlRect().Contains(x, y))
            hot = TabAt(x, y);
    }
    // The pointer moves far more often than it changes tabs, so only a different tab causes a
    // repaint.
    if (hot == hotTab_)
        return;
    {
        TreeLock guard(this, TreeLockExclusive);
        hotTab_ = hot;
    }
    Invalidate();
}

int32_t KTabSet::OnEvent(KSystemEvent& event)
{
    // Events carry positions relative to the root window, while the tab rectangles are in control
    // coordinates.
    const int32_t x = event.x - GetWindowPositionX();
    const int32_t y = event.y - GetWindowPositionY();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        int32_t index = -1;
        {
            TreeLock guard(this, TreeLockShared);
            if (GetControlRect().Contains(x, y))
                index = TabAt(x, y);
        }
        if (Tab* tab = GetTab(index))
        {
            // A press on the indicator toggles the owner's byte and posts the tab's index; it does
            // not select the tab. Elsewhere on the tab the press selects it.
            if (tab->indicator != nullptr && tab->indicatorRect.Contains(x, y))
            {
                {
                    TreeLock guard(this, TreeLockExclusive);
                    *tab->indicator = *tab->indicator != 0 ? 0 : 1;
                }
                Invalidate();
                KOnItemParams<int> record;
                record.item = index;
                record.sender = this;
                itemEvent_.Post(record);
            }
            else
                SetSelected(index, true);
        }
        // Selecting may have scrolled the row under a resting pointer, so the hot tab is worked
        // out again.
        UpdateHotTab(x, y);
        return 1;
    }
    // The press is taken so that the base class does not act on it; the menu opens on release, and
    // only in scrolling mode.
    case KSystemEvent::RightButtonDown: return 1;
    case KSystemEvent::RightButtonUp:
        if (!IsFitAllButtons())
            ShowContextMenu();
        return 1;
    case KSystemEvent::MouseMove: UpdateHotTab(x, y); return 1;
    case KSystemEvent::MouseLeave:
        // The highlight goes with the pointer.
        UpdateHotTab(INT32_MIN, INT32_MIN);
        break;
    case KSystemEvent::KeyDown:
        if (event.key == KeyLeft || event.key == KeyRight)
        {
            // Taken at the ends too: the arrows never move the focus out of the row.
            const int32_t selected = GetSelected();
            if (event.key == KeyLeft && selected > 0)
                SetSelected(selected - 1, true);
            else if (event.key == KeyRight && selected < GetTabCount() - 1)
                SetSelected(selected + 1, true);
            return 1;
        }
        break;
    case KSystemEvent::KeyUp:
        // The release is taken like the press, so the base class does not see half of a key
        // stroke.
        if (event.key == KeyLeft || event.key == KeyRight)
            return 1;
        break;
    default: break;
    }
    return KControl::OnEvent(event);
}

int32_t KTabSet::PreviewEvent(KControl* child, KSystemEvent& event)
{
    if (event.kind == KSystemEvent::KeyDown || event.kind == KSystemEvent::KeyUp)
    {
        KControl* page = nullptr;
        {
            // Only the page pointer is fetched under the lock. It is released before the shortcuts
            // run, so their handlers are not called while this method holds it.
            TreeLock guard(this, TreeLockShared);
            if (Tab* tab = GetTab(*selected_))
                page = tab->page;
        }
        if (page != nullptr)
        {
            // The page stands in for the focus path: its preview shortcuts, then its normal ones.
            KOnKeyboardShortcut& shortcuts = page->OnKeyboardShortcut();
            bool taken = false;
            for (uint8_t pass : {KOnKeyboardShortcut::PassPreview, KOnKeyboardShortcut::PassNormal})
            {
                if (taken)
                    break;
                // A press is offered to the shortcuts, a release is only compared with them. A
                // match on release is taken too, so the key that triggered a shortcut goes no
                // further.
                taken = event.kind == KSystemEvent::KeyDown
                            ? shortcuts.Offer(page, event.key, event.modifiers, event.x, event.y, pass)
                            : shortcuts.Matches(event.key, event.modifiers, pass);
            }
            if (taken)
                return 1;
        }
    }
    return KControl::PreviewEvent(child, event);
}

int32_t KTabSet::GetCursor(int32_t x, int32_t y, void** handle)
{
    bool onTab = false;
    {
        TreeLock guard(this, TreeLockShared);
        onTab = GetControlRect().Contains(x, y) && TabAt(x, y) >= 0;
    }
    if (!onTab)
        return KControl::GetCursor(x, y, handle);
    if (handle != nullptr)
        *handle = nullptr;
    return KStdCursorLink;
}

// ---------------------------------------------------------------- the context menu

void KTabSet::ShowContextMenu()
{
    auto* menu = new KMenu(nullptr, KString::FromLiteral("KTabSetContextMenu"));
    // The new menu is stored before the old one is deleted, so a close event from the old one no
    // longer matches contextMenu_ in OnContextMenuChoice.
    KMenu* previous = contextMenu_;
    contextMenu_ = menu;
    if (ownsMenu_)
        delete previous;
    {
        TreeLock guard(this, TreeLockShared);
        // Each item's command number is its tab's index, which lets OnContextMenuChoice pass the
        // chosen command on as the selection.
        for (int32_t i = 0; i < GetTabCount(); ++i)
            menu->AddItem(new KMenuItem(tabs_[size_t(i)]->content, i));
    }
    menu->OnClose().AddHandler(this, &KTabSet::OnContextMenuChoice);
    menu->Show(this);
}

void KTabSet::OnContextMenuChoice(KOnNotifyParams* params)
{
    // Only the menu shown last reports here; an older one's late close selects nothing.
    if (contextMenu_ == nullptr || (params != nullptr && params->sender != nullptr && params->sender != contextMenu_))
        return;
    const int32_t chosen = contextMenu_->GetChosenCommand();
    // A negative command means that no tab was chosen, and the selection stays.
    if (chosen >= 0)
        SetSelected(chosen, true);
}

// ---------------------------------------------------------------- descriptions, state and help

void KTabSet::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::LoadFromXml(element);
    const KString fitKey = KString::FromLiteral("fitallbuttons");
    // The mode changes only if the attribute is present; otherwise the one given to the
    // constructor stays.
    if (element->FindAttribute(fitKey) >= 0)
        SetFitAllButtons(element->GetAttributeInt64OrDefault(fitKey, 0) != 0);
    KXMLItem* items = element->FindSubItem(KString::FromLiteral("items"));
    if (items == nullptr)
        return;
    const KString itemName = KString::FromLiteral("item");
    const KString sizeKey = KString::FromLiteral("size");
    for (KXMLItem* item : items->GetSubItems())
    {
        if (item->GetName() != itemName)
            continue;
        // Counts all tabs, including those added before the description was read, since the
        // described ones are appended to them.
        if (GetTabCount() >= MaxDescribedTabs)
            break;
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.LoadFromXml(item);
        const int64_t size = item->GetAttributeInt64OrDefault(sizeKey, 0);
        // Described tabs have no page. The size is clamped before the cast, so a huge number
        // cannot wrap, and a missing or negative one becomes 0, which makes AddTab measure the
        // content.
        AddTab(content, nullptr, static_cast<int32_t>(std::clamp<int64_t>(size, 0, MaxTabSize)));
    }
}

bool KTabSet::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    KControl::SaveState(element);
    element->SetAttributeInt(KString::FromLiteral("selected"), *selected_);
    return true;
}

void KTabSet::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::LoadState(element);
    // Without a stored value the present selection is kept.
    const int64_t stored = element->GetAttributeInt64OrDefault(KString::FromLiteral("selected"), GetSelected());
    const int64_t last = std::max(0, GetTabCount() - 1);
    // The tabs have to exist before the state is loaded: a stored 5 becomes 2 with 3 tabs and 0
    // with none. Restoring posts no notification.
    SetSelected(static_cast<int32_t>(std::clamp<int64_t>(stored, 0, last)), false);
}

void KTabSet::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString("Tab-set")));
    element->SetAttribute(KString::FromLiteral("control"),
                          KTranslate(KString("Tab-set is typically used whereever there is too much to edit, but not "
                                             "enough space to fit. It can be also used to switch between possible "
                                             "alternatives.")));
    AddHelpItem(element, "<control>Left mouse button</control> selects a tab.");
    AddHelpItem(element, "<control>Right mouse button</control> shows a menu containing all of the tabs. This can be "
                         "useful when there are too many of them and cannot fit in the control.");
    AddHelpItem(element, "<control>Left and right arrows</control> select neighboring tab.");
    AddHelpItem(element, "Click on one of the buttons on the border to scroll in the control and show currently "
                         "invisible tabs.");
}

bool KTabSet::HasHelp() { return true; }
