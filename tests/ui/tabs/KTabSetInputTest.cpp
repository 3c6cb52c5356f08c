// The tab set driven by posted input: clicks and arrow keys select tabs and notify once per
// change, the held arrow buttons scroll one tab per repeat, an indicator click toggles its byte
// and posts the item event, the selected page's shortcuts take keys; pages follow the selection.
#include <gtest/gtest.h>

#include "core/KEventProcessor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KMenu.h"
#include "ui/tabs/KTabSetTestSupport.h"

using namespace KTabSetTest;
using namespace KTestWidgets;

namespace
{
class TabInput : public KTabSetTest::Fixture
{
};

// Counts the shortcut events of a page.
class ShortcutProbe : public KEventTarget
{
public:
    void Hit(KOnKeyboardShortcutParams* p) { keys.push_back(p->key); }
    std::vector<uint32_t> keys;
};
}  // namespace

TEST_F(TabInput, ClicksSelectAndNotifyOncePerChange)
{
    KTabSet* tabs = Make(true, {20, 20, 20});
    Recorder recorder(tabs);
    EXPECT_EQ(tabs->GetSelected(), 0);
    ClickTab(tabs, 2);
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2}));
    // The selected tab again: nothing changes and nobody hears of it.
    ClickTab(tabs, 2);
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2}));
    ClickTab(tabs, 1);
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2, 1}));
    // The click gave the tab set the focus.
    EXPECT_TRUE(tabs->HasFocus());
    // Programmatic selection posts nothing.
    tabs->SetSelected(0);
    Pump();
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2, 1}));
}

TEST_F(TabInput, ArrowKeysStopAtTheEnds)
{
    KTabSet* tabs = Make(true, {20, 20, 20});
    Recorder recorder(tabs);
    tabs->SetFocus();
    Pump();
    const struct
    {
        uint32_t key;
        int32_t selected;
    } steps[] = {
        {KWin::VK_LEFT, 0},                                             // nothing left of the first
        {KWin::VK_RIGHT, 1}, {KWin::VK_RIGHT, 2}, {KWin::VK_RIGHT, 2},  // nothing right of the last
        {KWin::VK_LEFT, 1},
    };
    for (const auto& step : steps)
    {
        KeyPress(step.key);
        EXPECT_EQ(tabs->GetSelected(), step.selected);
        EXPECT_TRUE(tabs->HasFocus()) << "the arrows never move the focus away";
    }
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{1, 2, 1}));
}

TEST_F(TabInput, PagesFollowTheSelection)
{
    KWindow* window = Window(240, 120);
    auto* tabs = new KTabSet(window, KString("tabs"), true);
    tabs->SetPosition(0, 0);
    tabs->SetSizeFields(240, 24);
    KControl* pages[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        pages[i] = new KPanel(window, KString::FromUTF8("page" + std::to_string(i)), true);
        pages[i]->SetPosition(0, 30);
        pages[i]->SetSizeFields(240, 80);
        tabs->AddTab(KContentDataRef(KString("Page"), 8), pages[i], 30);
    }
    Relayout();
    // The first tab added is selected and its page shown; the later pages wait hidden.
    EXPECT_TRUE(pages[0]->GetVisibleFlag());
    EXPECT_FALSE(pages[1]->GetVisibleFlag());
    EXPECT_FALSE(pages[2]->GetVisibleFlag());
    ClickTab(tabs, 2);
    EXPECT_FALSE(pages[0]->GetVisibleFlag());
    EXPECT_FALSE(pages[1]->GetVisibleFlag());
    EXPECT_TRUE(pages[2]->GetVisibleFlag());
    // A selection bound to an int of the owner: the int is clamped and decides.
    int32_t owner = 7;
    tabs->SetSelected(&owner);
    EXPECT_EQ(owner, 2);
    owner = 1;
    tabs->Actualise();
    EXPECT_TRUE(pages[1]->GetVisibleFlag());
    EXPECT_FALSE(pages[2]->GetVisibleFlag());
    // An owner's int out of range hides every page.
    owner = 9;
    tabs->Actualise();
    for (KControl* page : pages)
        EXPECT_FALSE(page->GetVisibleFlag());
    // Unbound again: the own index (still 2) decides.
    tabs->SetSelected(static_cast<int32_t*>(nullptr));
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_TRUE(pages[2]->GetVisibleFlag());
}

TEST_F(TabInput, HeldArrowScrollsOneTabPerRepeat)
{
    KTabSet* tabs = Make(false, std::vector<int32_t>(12, 30), 200);
    KRepeaterButton* right = tabs->GetScrollRightButton();
    KRepeaterButton* left = tabs->GetScrollLeftButton();
    ASSERT_TRUE(right->GetVisibleFlag());
    const KRect area = tabs->GetTabArea();
    // The tab under the right edge now; each repeat brings the next one to the edge.
    int32_t atEdge = tabs->TabAt(area.right, area.bottom);
    ASSERT_GE(atEdge, 0);
    const KPoint p{right->GetWindowPositionX() + right->GetSizeX() / 2,
                   right->GetWindowPositionY() + right->GetSizeY() / 2};
    Press(p.x, p.y);
    ++atEdge;
    EXPECT_EQ(tabs->GetTabRect(atEdge).right, area.right) << "the press scrolls at once";
    // The repeater's first interval is 200 ms, then a tenth less each time.
    for (uint32_t interval : {200u, 180u, 162u})
    {
        Advance(interval - 1);
        EXPECT_EQ(tabs->GetTabRect(atEdge).right, area.right) << "not before the interval";
        Advance(1);
        ++atEdge;
        EXPECT_EQ(tabs->GetTabRect(atEdge).right, area.right) << interval;
    }
    Release();
    Advance(400);
    EXPECT_EQ(tabs->GetTabRect(atEdge).right, area.right) << "released: no more scrolling";
    EXPECT_TRUE(left->GetEnabledFlag());
    // The left arrow makes the tab before the one at the left edge visible at the left edge.
    const int32_t atLeft = tabs->TabAt(area.left, area.top);
    ASSERT_GT(atLeft, 0);
    Click(left->GetWindowPositionX() + left->GetSizeX() / 2, left->GetWindowPositionY() + left->GetSizeY() / 2);
    EXPECT_EQ(tabs->GetTabRect(atLeft - 1).left, area.left);
    // Scrolling leaves the selection alone.
    EXPECT_EQ(tabs->GetSelected(), 0);
}

TEST_F(TabInput, HeldArrowStopsAtTheLastTab)
{
    KTabSet* tabs = Make(false, std::vector<int32_t>(6, 30), 200);
    KRepeaterButton* right = tabs->GetScrollRightButton();
    Press(right->GetWindowPositionX() + 2, right->GetWindowPositionY() + 2);
    Advance(3000);
    Release();
    const KRect area = tabs->GetTabArea();
    EXPECT_EQ(tabs->GetTabRect(5).right, area.right) << "the last tab ends at the edge, no further";
    EXPECT_FALSE(right->GetEnabledFlag());
}

TEST_F(TabInput, IndicatorClickTogglesItAndPostsTheItemEvent)
{
    KTabSet* tabs = Make(true, {20, 20, 20});
    uint8_t on = 1, off = 0;
    tabs->GetTab(1)->indicator = &on;
    tabs->GetTab(2)->indicator = &off;
    Recorder recorder(tabs);
    // Where an indicator lies is known once it was drawn.
    Picture();
    const KRect r = tabs->GetTab(1)->indicatorRect;
    ASSERT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.right, tabs->GetTabContentRect(tabs->GetTabRect(1)).right);
    const KPoint p = At(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Click(p.x, p.y);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(recorder.items, (std::vector<int32_t>{1}));
    EXPECT_EQ(tabs->GetSelected(), 0) << "an indicator click selects nothing";
    EXPECT_TRUE(recorder.notified.empty());
    Click(p.x, p.y);
    EXPECT_EQ(on, 1);
    // Beside the indicator the click selects the tab.
    const KRect t2 = tabs->GetTabContentRect(tabs->GetTabRect(2));
    Click(At(tabs, t2.left + 1, (t2.top + t2.bottom) / 2).x, At(tabs, t2.left + 1, (t2.top + t2.bottom) / 2).y);
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(recorder.items, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2}));
}

TEST_F(TabInput, HoverTracksTheTabUnderThePointer)
{
    KTabSet* tabs = Make(true, {20, 20, 20});
    const KRect t1 = tabs->GetTabRect(1);
    Move(At(tabs, (t1.left + t1.right) / 2, 5).x, At(tabs, 0, 5).y);
    EXPECT_EQ(tabs->GetHotTab(), 1);
    Move(0, 0);
    EXPECT_EQ(tabs->GetHotTab(), -1) << "the highlight goes with the pointer";
    // The link cursor over a tab, the base one elsewhere.
    EXPECT_EQ(tabs->GetCursor(t1.left + 3, 5, nullptr), 4);
}

TEST_F(TabInput, TheSelectedPageShortcutsTakeKeys)
{
    KWindow* window = Window(240, 120);
    auto* tabs = new KTabSet(window, KString("tabs"), true);
    tabs->SetSizeFields(240, 24);
    auto* page0 = new KPanel(window, KString("page0"), true);
    auto* page1 = new KPanel(window, KString("page1"), true);
    ShortcutProbe probe0, probe1;
    KOnKeyboardShortcut::Shortcut key{'A', 0, KOnKeyboardShortcut::MatchExactly, KOnKeyboardShortcut::PassNormal, 0, 0};
    page0->OnKeyboardShortcut().AddHandler(&probe0, &ShortcutProbe::Hit, key);
    page1->OnKeyboardShortcut().AddHandler(&probe1, &ShortcutProbe::Hit, key);
    tabs->AddTab(KContentDataRef(KString("A"), 8), page0, 30);
    tabs->AddTab(KContentDataRef(KString("B"), 8), page1, 30);
    Relayout();
    tabs->SetFocus();
    Pump();
    KeyPress('A');
    EXPECT_EQ(probe0.keys, (std::vector<uint32_t>{'A'}));
    EXPECT_TRUE(probe1.keys.empty());
    tabs->SetSelected(1);
    KeyPress('A');
    EXPECT_EQ(probe1.keys, (std::vector<uint32_t>{'A'}));
    EXPECT_EQ(probe0.keys.size(), 1u) << "only the shown page's shortcuts";
    // Keys the page does not know still reach the tab set.
    KeyPress(KWin::VK_LEFT);
    EXPECT_EQ(tabs->GetSelected(), 0);
}

TEST_F(TabInput, RightClickInFitModeShowsNoMenu)
{
    KTabSet* fit = Make(true, {20, 20, 20});
    ClickTab(fit, 1, Right);
    EXPECT_EQ(fit->GetContextMenu(), nullptr) << "fit mode shows every tab already";
    EXPECT_EQ(fit->GetSelected(), 0) << "the right button selects nothing";
}

TEST_F(TabInput, RightClickShowsTheTabMenu)
{
    KTabSet* tabs = Make(false, {20, 20, 20});
    Recorder recorder(tabs);
    ClickTab(tabs, 0, Right);
    KMenu* menu = tabs->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetId(), KString("KTabSetContextMenu"));
    ASSERT_EQ(menu->GetItemCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(menu->GetItem(i)->GetCommand(), i);
        EXPECT_TRUE(menu->GetItem(i)->GetContent().SameBlock(tabs->GetTab(i)->content)) << "the tab's own content";
    }
    EXPECT_TRUE(menu->IsMenuOpen());
    // Down to the third row and Enter: the menu closes and its choice selects the tab.
    for (int i = 0; i < 3; ++i)
        KeyPress(KWin::VK_DOWN);
    KeyPress(KWin::VK_RETURN);
    EXPECT_FALSE(menu->IsMenuOpen());
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2}));
    // A second menu replaces the first; Escape chooses nothing. (The clock moves on first, so
    // that the press is not taken for the second half of a double click.)
    Advance(1000);
    ClickTab(tabs, 0, Right);
    ASSERT_NE(tabs->GetContextMenu(), nullptr);
    EXPECT_TRUE(tabs->GetContextMenu()->IsMenuOpen());
    EXPECT_EQ(tabs->GetContextMenu()->GetItemCount(), 3);
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_FALSE(tabs->GetContextMenu()->IsMenuOpen());
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(recorder.notified, (std::vector<int32_t>{2}));
}
