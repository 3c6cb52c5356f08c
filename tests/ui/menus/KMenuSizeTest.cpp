// Menu sizes: rows measured from their contents, columns from the screen's work area, the arrow
// reserve of submenus and the column count a builder asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/menus/KMenuTestSupport.h"

using namespace KMenuTest;

namespace
{

// A content of a fixed size, whatever the fonts: rows of exactly 18 + 2 pixels.
class FixedContent : public KContentObject
{
public:
    explicit FixedContent(int32_t width) : width_(width) {}
    KContentObject* CloneContent() const override { return new FixedContent(width_); }
    // The drawer and the content are ignored: the answer comes from width_ and the constant 18, as
    // in the other four measuring methods. They must agree, or a menu's size would depend on which
    // of them it asks.
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& width, int32_t& height) override
    {
        width = width_;
        height = 18;
    }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override { return width_; }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t* outWidth) override
    {
        if (outWidth != nullptr)
            *outWidth = width_;
        return 18;
    }
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return width_; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return 18; }
    void PaintContent(const KContentDataRef&, KDrawer*, const KRect&, uint32_t) override {}

private:
    int32_t width_;
};

KContentDataRef Fixed(int32_t width)
{
    KContentDataRef content = KContentDataRef::MakeEmpty();
    content.Edit().SetCustomObject(new FixedContent(width), true);
    content.Edit().SetSpacing(0, 0);
    return content;
}

class MenuSizes : public Fixture
{
protected:
    // A menu of rows 18 pixels high and 40 to 49 wide: rows of 20 pixels.
    KMenu* PlainMenu(int32_t rows, int32_t columnCount = 1)
    {
        KMenu* menu = MakeMenu();
        menu->SetItemHeight(20);
        if (columnCount != 1)
            menu->SetColumnCount(columnCount);
        // Widths cycle through 40 to 49 and the command equals the index: row 13 is 43 wide with
        // command 13. Menus built with the same count therefore have the same widest row, 42 for
        // three rows.
        for (int32_t i = 0; i < rows; ++i)
            menu->AddItem(new KMenuItem(Fixed(40 + i % 10), i));
        return menu;
    }
    void WorkArea(int32_t width, int32_t height) { headless->SetWorkAreas({KWin::Rect{0, 0, width, height}}); }
};

}  // namespace

TEST_F(MenuSizes, RowsThatDoNotFitTheScreenWrapIntoColumnsThatDo)
{
    struct Case
    {
        const char* what;
        int32_t rows, columnCount, workWidth;
        int32_t columns;  // expected; 0: as many as fit the width
    };
    const Case cases[] = {
        {"100 rows of 20 on 1000 pixels make two columns", 100, 1, 1900, 2},
        {"a screen narrower than two columns keeps one", 100, 1, 0, 1},
        {"the builder's column count is a lower bound", 10, 3, 1900, 3},
        {"which the screen's width still caps", 10, 3, -2, 0},
        {"a short menu has one column", 7, 1, 1900, 1},
        {"an empty menu has one column", 0, 1, 1900, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KMenu* menu = PlainMenu(c.rows, c.columnCount);
        // The first measuring runs on a wide work area to learn the width of one column. The
        // narrow cases derive their work area from it, so the table needs no pixel width for them.
        WorkArea(1900, 1000);
        int32_t w = 0, h = 0;
        menu->GetMinimalSize(w, h);
        ASSERT_EQ(menu->GetItemHeightSetting(), 20) << "rows of 20 pixels";
        EXPECT_TRUE(menu->GetUnscaledItemHeightFlag());
        // The column count is read after the measuring, which may have raised it: 100 rows take 2
        // columns here, so w is halved. An empty menu uses w as it is.
        const int32_t columnWidth = c.rows > 0 ? w / std::max(1, menu->GetColumnCount()) : w;
        // Narrow screens: 0 fits one column and a little, -2 two columns and a little.
        int32_t workWidth = c.workWidth;
        // With a column of 60 pixels, 0 would become 90 and -2 would become 150: room for one and
        // two columns, but not for the next.
        if (workWidth == 0)
            workWidth = columnWidth + columnWidth / 2;
        if (workWidth == -2)
            workWidth = 2 * columnWidth + columnWidth / 2;
        WorkArea(workWidth, 1000);
        w = h = 0;
        menu->GetMinimalSize(w, h);
        const int32_t expected = c.columns != 0 ? c.columns : 2;
        EXPECT_EQ(menu->GetColumnCount(), expected);
        // Rounded up, because the last column may be short: 10 rows in 3 columns give (10 + 2) / 3
        // = 4 rows, so 80 pixels. 100 rows kept in one column give 2000, so the minimal height is
        // not cut to the work area's 1000.
        const int32_t rows = (c.rows + expected - 1) / expected;
        // The list's own minimum (two rows) still holds for an empty menu.
        EXPECT_EQ(h, std::max(20 * rows, 40));
        EXPECT_EQ(w, columnWidth * expected);
    }
}

TEST_F(MenuSizes, AColumnCountTheSizingSetItselfIsNoLowerBoundLater)
{
    KMenu* menu = PlainMenu(100);
    WorkArea(1900, 1000);
    int32_t w = 0, h = 0;
    menu->GetMinimalSize(w, h);
    ASSERT_EQ(menu->GetColumnCount(), 2);
    // Rows go from the end, so the ten left are still 40 to 49 wide and need 10 * 20 = 200 of the
    // 1000 pixels.
    while (menu->GetItemCount() > 10)
        menu->RemoveItemAt(menu->GetItemCount() - 1);
    w = h = 0;
    menu->GetMinimalSize(w, h);
    EXPECT_EQ(menu->GetColumnCount(), 1) << "ten rows fit one column";
    EXPECT_EQ(h, 200);
}

TEST_F(MenuSizes, ARowWithASubmenuReservesTheArrowAndTheSpacing)
{
    KMenu* plain = PlainMenu(3);
    int32_t plainWidth = 0, h = 0;
    plain->GetMinimalSize(plainWidth, h);
    EXPECT_FALSE(plain->HasSubmenus());

    KMenu* cascading = PlainMenu(3);
    cascading->GetItem(1)->SetSubmenu(new KMenu(nullptr, KString("sub")), true);
    int32_t cascadingWidth = 0;
    h = 0;
    cascading->GetMinimalSize(cascadingWidth, h);
    EXPECT_TRUE(cascading->HasSubmenus());
    KBitmap* arrow = style->GetStdIcon(KStdIconRight, cascading, 1);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(cascadingWidth - plainWidth, arrow->GetWidth() + 12);
}

TEST_F(MenuSizes, ItemChecksReserveTheCheckBoxAndItsMargins)
{
    KMenu* plain = PlainMenu(2);
    int32_t plainWidth = 0, h = 0;
    plain->GetMinimalSize(plainWidth, h);
    KMenu* checked = PlainMenu(2);
    checked->SetItemChecksFlag(true);
    int32_t checkedWidth = 0;
    h = 0;
    checked->GetMinimalSize(checkedWidth, h);
    // The margin counts on both sides: a metric of 13 and a margin of 2 would widen the menu by
    // 17.
    EXPECT_EQ(checkedWidth - plainWidth, style->GetMetric(7) + 2 * checked->GetMargin());
}

TEST_F(MenuSizes, TheOpenedWindowTakesTheSizeAndStaysInsideTheWorkArea)
{
    KMenu* menu = PlainMenu(4);
    WorkArea(800, 600);
    // The pointer near the bottom right corner: the menu is pushed up and left.
    const KWin::Point origin = headless->ClientToScreen(system->GetHandle(main), KWin::Point{0, 0});
    KRect rect{0, 0, -1, -1};
    // The step reads the rectangle while the menu is open, since it is closed once RunModal
    // returns. The point is relative to the main window, so taking off its origin puts the pointer
    // at 795, 595 on the screen.
    RunModal(menu, {[&] { rect = ScreenRect(menu); }}, KPoint{795 - origin.x, 595 - origin.y});
    EXPECT_EQ(rect.Height(), 80);
    EXPECT_EQ(rect.Width(), menu->GetSizeX());
    EXPECT_LE(rect.right, 799);
    EXPECT_LE(rect.bottom, 599);
    // Edges are inclusive, so 599 is the last line of a screen 600 high. Four rows opened
    // downwards from 595 would pass it; the equality shows the menu is moved no further up than
    // needed.
    EXPECT_EQ(rect.bottom, 599);
}
