// The tab set's geometry: tab rectangles in fit mode and in scrolling mode, hit testing where
// neighbours overlap, the arrows' room and state, scrolling a tab into view and the minimal size.
#include <gtest/gtest.h>

#include <numeric>

#include "ui/controls/KButton.h"
#include "ui/tabs/KTabSetTestSupport.h"

using namespace KTabSetTest;

namespace
{
class TabGeometry : public Fixture
{
};

// Offsets and metrics of the plain style: left 4, right 4, overlap 2.
constexpr int32_t L = 4, R = 4, O = 2, D = L + R - O;
}  // namespace

TEST_F(TabGeometry, PlainStyleMetrics)
{
    KTabSet* tabs = Make(true, {10});
    EXPECT_EQ(Metric(tabs, KTabSet::MetricLeftSize), L);
    EXPECT_EQ(Metric(tabs, KTabSet::MetricRightSize), R);
    EXPECT_EQ(Metric(tabs, KTabSet::MetricOverlapSize), O);
}

TEST_F(TabGeometry, FitModeDividesTheWholeAreaWithOverlaps)
{
    const struct
    {
        int32_t width;
        int32_t count;
    } cases[] = {{200, 1}, {200, 2}, {200, 3}, {201, 4}, {97, 5}, {300, 7}, {30, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.count << " tabs");
        KTabSet* tabs = Make(true, std::vector<int32_t>(size_t(c.count), 20), c.width);
        const KRect area = tabs->GetTabArea();
        ASSERT_FALSE(area.IsEmpty());
        // The free width is shared by integer division; tab i spans its share plus both sides.
        const int32_t n = c.count;
        const int32_t free = area.right - (D * (n - 1) + area.left + R + L);
        for (int32_t i = 0; i < n; ++i)
        {
            const KRect r = tabs->GetTabRect(i);
            EXPECT_EQ(r.left, i * free / n + i * D + area.left) << i;
            EXPECT_EQ(r.right, (i + 1) * free / n + i * D + area.left + L + R) << i;
            EXPECT_EQ(r.top, area.top);
            EXPECT_EQ(r.bottom, area.bottom);
            if (i > 0)
            {
                EXPECT_EQ(r.left, tabs->GetTabRect(i - 1).right - O) << "neighbours overlap by the overlap size";
            }
        }
        EXPECT_EQ(tabs->GetTabRect(0).left, area.left);
        EXPECT_EQ(tabs->GetTabRect(n - 1).right, area.right) << "the last tab ends at the right edge";
        // Fit mode scrolls nothing and shows no arrows.
        EXPECT_FALSE(tabs->GetScrollLeftButton()->GetVisibleFlag());
        EXPECT_FALSE(tabs->GetScrollRightButton()->GetVisibleFlag());
        EXPECT_EQ(tabs->GetScrollOffset(), 0);
        windowsMade.clear();
    }
}

TEST_F(TabGeometry, FitModeRectanglesOfThreeTabsInTwoHundredPixels)
{
    KTabSet* tabs = Make(true, {5, 50, 500}, 200);
    const KRect area = tabs->GetTabArea();
    ASSERT_EQ(area.left, 0);
    ASSERT_EQ(area.right, 199);
    // Equal widths whatever the content sizes: F = 199 - (6 * 2 + 8) = 179.
    const KRect expected[] = {
        {0, area.top, 67, area.bottom}, {65, area.top, 133, area.bottom}, {131, area.top, 199, area.bottom}};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->GetTabRect(i), expected[i]) << i;
}

TEST_F(TabGeometry, ScrollingModeKeepsNaturalWidths)
{
    const std::vector<int32_t> sizes = {30, 50, 40, 12};
    KTabSet* tabs = Make(false, sizes, 400);
    const KRect area = tabs->GetTabArea();
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    int32_t start = area.left;
    for (int32_t i = 0; i < int32_t(sizes.size()); ++i)
    {
        const KRect r = tabs->GetTabRect(i);
        EXPECT_EQ(r.left, start) << i;
        EXPECT_EQ(r.right, start + L + sizes[size_t(i)] + R - 1) << i;
        EXPECT_EQ(r.top, area.top);
        EXPECT_EQ(r.bottom, area.bottom);
        start += D + sizes[size_t(i)];
    }
    // Neighbours overlap by O pixels here too.
    EXPECT_EQ(tabs->GetTabRect(1).left, tabs->GetTabRect(0).right + 1 - O);
    // Outside the list: an empty rectangle; without tabs: the area itself.
    EXPECT_TRUE(tabs->GetTabRect(-1).IsEmpty());
    EXPECT_TRUE(tabs->GetTabRect(4).IsEmpty());
}

TEST_F(TabGeometry, TabAtGivesTheLeftNeighbourWhereTabsOverlap)
{
    KTabSet* tabs = Make(false, {30, 50, 40}, 400);
    const KRect t0 = tabs->GetTabRect(0), t1 = tabs->GetTabRect(1), t2 = tabs->GetTabRect(2);
    const int32_t y = (t0.top + t0.bottom) / 2;
    const struct
    {
        int32_t x;
        int32_t y;
        int32_t tab;
    } cases[] = {
        {t0.left, y, 0},
        {t0.right, y, 0},
        {t1.left, y, 0},  // the overlap belongs to the left tab
        {t0.right + 1, y, 1},
        {t1.right - O, y, 1},
        {t1.right, y, 1},
        {t2.left + O, y, 2},
        {t2.right, y, 2},
        {t2.right + 1, y, -1},
        {t0.left - 1, y, -1},
        {t1.left + 5, t1.top, 1},
        {t1.left + 5, t1.bottom, 1},
        {t1.left + 5, t1.top - 1, -1},
        {t1.left + 5, t1.bottom + 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabs->TabAt(c.x, c.y), c.tab) << c.x << ", " << c.y;
}

TEST_F(TabGeometry, ArrowsAppearOutsideFitModeAndTakeTheirRoom)
{
    KTabSet* tabs = Make(false, {30, 30, 30, 30, 30, 30, 30, 30}, 200);
    KRepeaterButton* left = tabs->GetScrollLeftButton();
    KRepeaterButton* right = tabs->GetScrollRightButton();
    ASSERT_TRUE(left->GetVisibleFlag());
    ASSERT_TRUE(right->GetVisibleFlag());
    EXPECT_EQ(left->GetId(), KString("Down"));
    EXPECT_EQ(right->GetId(), KString("Up"));
    const KRect area = tabs->GetTabArea();
    // The area lies between the arrows: the left arrow ends before it, the right one starts after it.
    EXPECT_GT(area.left, 0);
    EXPECT_LT(area.right, 199);
    EXPECT_LE(left->GetPositionX() + left->GetSizeX() - 1, area.left);
    EXPECT_GE(right->GetPositionX(), area.right);
    // At the start only the right arrow has somewhere to go.
    EXPECT_FALSE(left->GetEnabledFlag());
    EXPECT_TRUE(right->GetEnabledFlag());
    // At the end only the left one.
    tabs->SetSelected(7);
    EXPECT_TRUE(left->GetEnabledFlag());
    EXPECT_FALSE(right->GetEnabledFlag());
    // Switching to fit mode hides both and gives the room back.
    tabs->SetFitAllButtons(true);
    Relayout();
    EXPECT_FALSE(left->GetVisibleFlag());
    EXPECT_FALSE(right->GetVisibleFlag());
    // (Fit mode's minimal size may widen the row: every tab as wide as the widest.)
    EXPECT_EQ(tabs->GetTabArea().left, 0);
    EXPECT_EQ(tabs->GetTabArea().right, tabs->GetEffectiveWidth() - 1);
    EXPECT_EQ(tabs->GetTabRect(7).right, tabs->GetTabArea().right);
}

TEST_F(TabGeometry, EnsureTabVisibleScrollsAFarTabToTheRightEdge)
{
    KTabSet* tabs = Make(false, std::vector<int32_t>(10, 40), 200);
    const KRect area = tabs->GetTabArea();
    ASSERT_GT(tabs->GetTabRect(9).left, area.right) << "the last tab starts out of view";
    for (int32_t target : {5, 9, 7})
    {
        SCOPED_TRACE(target);
        tabs->SetSelected(target);
        const KRect r = tabs->GetTabRect(target);
        if (target == 7)
        {
            // Already in view after 9: nothing moves.
            EXPECT_GE(r.left, area.left);
            EXPECT_LE(r.right, area.right);
            continue;
        }
        EXPECT_EQ(r.right, area.right);
    }
    // Back to a tab left of the area: it starts at the left edge.
    tabs->SetSelected(2);
    EXPECT_EQ(tabs->GetTabRect(2).left, area.left);
    tabs->SetSelected(0);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
}

TEST_F(TabGeometry, ATabWiderThanTheAreaIsAlignedLeft)
{
    KTabSet* tabs = Make(false, {40, 40, 400, 40}, 200);
    const KRect area = tabs->GetTabArea();
    tabs->SetSelected(2);
    EXPECT_EQ(tabs->GetTabRect(2).left, area.left);
    EXPECT_GT(tabs->GetTabRect(2).right, area.right);
    // The one after it still ends at the right edge.
    tabs->SetSelected(3);
    EXPECT_EQ(tabs->GetTabRect(3).right, area.right);
}

TEST_F(TabGeometry, WideningLeavesNoGapAfterTheLastTab)
{
    KTabSet* tabs = Make(false, std::vector<int32_t>(8, 40), 200, 24, 600);
    tabs->SetSelected(7);
    ASSERT_GT(tabs->GetScrollOffset(), 0);
    // Wider, but still too narrow for all: the last tab stays at the right edge.
    tabs->SetSizeFields(300, 24);
    Relayout();
    EXPECT_GT(tabs->GetScrollOffset(), 0);
    EXPECT_EQ(tabs->GetTabRect(7).right, tabs->GetTabArea().right);
    // Wide enough for every tab: back to the start.
    tabs->SetSizeFields(560, 24);
    Relayout();
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    EXPECT_EQ(tabs->GetTabRect(0).left, tabs->GetTabArea().left);
}

TEST_F(TabGeometry, OneTabNeverScrolls)
{
    KTabSet* tabs = Make(false, {900}, 200);
    tabs->EnsureTabVisible(0);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    tabs->EnsureTabVisible(5);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
}

TEST_F(TabGeometry, ContentRectangleCutsBothSides)
{
    KTabSet* tabs = Make(false, {30}, 200);
    const KRect r{10, 2, 50, 20};
    EXPECT_EQ(tabs->GetTabContentRect(r), (KRect{10 + L, 2, 50 - R, 20}));
}

TEST_F(TabGeometry, MinimalSizeOfBothModes)
{
    KWindow* window = Window(300, 60);
    auto* tabs = new KTabSet(window, KString("tabs"), false);
    int32_t w = 5, h = 7;
    tabs->GetMinimalSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0) << "no tabs, no size";
    // One-line texts of different widths; the widest decides.
    for (const char* text : {"a", "a much longer caption", "mid text"})
        tabs->AddTab(KContentDataRef(KString(text), 8 | 0x10), nullptr, 0);
    // Each tab's size is its content's measured width; a one-line text is as wide as it measures.
    int32_t widest = 0, tallest = 0;
    for (int32_t i = 0; i < 3; ++i)
        widest = std::max(widest, tabs->GetTab(i)->size);
    EXPECT_EQ(widest, tabs->GetTab(1)->size);
    ASSERT_GT(tabs->GetTab(1)->size, tabs->GetTab(2)->size);
    ASSERT_GT(tabs->GetTab(2)->size, tabs->GetTab(0)->size);
    w = 0;
    h = 3;
    tabs->GetMinimalSize(w, h);
    EXPECT_EQ(w, widest + L + R);
    EXPECT_GT(h, 3);
    tallest = h;
    // Fit mode: every tab as wide as the widest, overlapping.
    tabs->SetFitAllButtons(true);
    w = 0;
    h = 3;
    tabs->GetMinimalSize(w, h);
    EXPECT_EQ(w, 3 * (widest + L + R) - O * 2);
    EXPECT_EQ(h, tallest);
    // A taller height asked for is kept.
    h = 100;
    tabs->GetMinimalSize(w, h);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(tabs->GetStretchFlags(), 0);
    tabs->SetFitAllButtons(false);
    EXPECT_EQ(tabs->GetStretchFlags(), 3);
}
