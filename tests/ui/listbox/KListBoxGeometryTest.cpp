// The list box's columns, rows, scrolling, hit tests and item operations, in a real window.
#include <gtest/gtest.h>

#include "ui/listbox/KListBoxTestSupport.h"

using namespace KListBoxTest;

class KListBoxGeometry : public Fixture
{
};

TEST_F(KListBoxGeometry, FixedHeightRowsPagesAndScrollRange)
{
    // Whole rows are height / item height, and times the columns they give the fully visible
    // count. A row shown in part adds to the visible count only: 50 / 20 gives 2 whole rows and
    // part of a third, so 6 and 9 items in three columns. The bar's maximum is the last index 9 in
    // one column, but 12 in three, where 10 items take 4 rows.
    const struct
    {
        int count, width, height, itemHeight, columns;
        int rows, fully, visible, maximum, page;
    } cases[] = {
        // One column: two whole rows of 20 in 50 and a part of a third.
        {10, 90, 50, 20, 1, 2, 2, 3, 9, 2},
        // Exactly two rows: nothing partly visible.
        {10, 90, 40, 20, 1, 2, 2, 2, 9, 2},
        // Three columns of two rows: the count rounded up to whole rows.
        {10, 90, 40, 20, 3, 2, 6, 6, 12, 6},
        {10, 90, 50, 20, 3, 2, 6, 9, 12, 6},
        // A client lower than one row: no whole row.
        {10, 90, 15, 20, 1, 0, 0, 1, 9, 0},
        // Fewer items than rows (the bar's page cannot exceed its range).
        {3, 90, 100, 20, 1, 5, 5, 5, 2, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.height << " high, " << c.columns << " columns");
        KListBox* list = MakeList(c.count, c.width, c.height, c.itemHeight);
        list->SetColumnCount(c.columns);
        EXPECT_EQ(list->GetVisibleRows(), c.rows);
        EXPECT_EQ(list->GetFullyVisibleCount(), c.fully);
        EXPECT_EQ(list->GetVisibleCount(), c.visible);
        EXPECT_EQ(list->GetScrollBar()->GetMaximum(), c.maximum);
        EXPECT_EQ(list->GetScrollBar()->GetPageSize(), c.page);
        // Each case has a window of its own; list is not used once that window is dropped.
        windowsMade.clear();
    }
}

TEST_F(KListBoxGeometry, FirstVisibleIndexStopsAtTheLastPageAndAtRowStarts)
{
    // The last start keeps a full page in view: 10 - 2 = 8 in one column. Three columns round 10
    // items up to 12 and show 6 whole, so there it is 12 - 6 = 6. Lower requests drop to the first
    // item of their row, 7 to 6 and 2 to 0, and a negative one becomes 0.
    const struct
    {
        int columns, height, requested, expected;
    } cases[] = {
        {1, 50, 100, 8},                                  // the last possible first index of 10 items with 2 whole rows
        {1, 50, 5, 5},   {1, 50, -3, 0},  {3, 40, 7, 6},  // rounded down to a row start
        {3, 40, 2, 0},   {3, 40, 100, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, first " << c.requested);
        KListBox* list = MakeList(10, 90, c.height, 20);
        list->SetColumnCount(c.columns);
        list->SetFirstVisibleIndex(c.requested);
        EXPECT_EQ(list->GetFirstVisibleIndex(), c.expected);
        EXPECT_EQ(list->GetScrollBar()->GetPosition(), c.expected);
        windowsMade.clear();
    }
}

TEST_F(KListBoxGeometry, ColumnCountOrColumnWidthFollowsTheWidth)
{
    // With a computed count the width stays as set: 95 / 30 = 3 columns, and 5 pixels are left
    // over.
    KListBox* list = MakeList(10, 95, 40, 20);
    list->SetColumnWidth(30);
    list->SetComputeColumnCount(true);
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnWidth(), 30);

    // With a fixed count the width follows instead: 95 / 3 = 31.
    list->SetComputeColumnCount(false);
    list->SetColumnCount(3);
    list->Actualise();
    EXPECT_EQ(list->GetColumnWidth(), 31);
    EXPECT_EQ(list->GetColumnCount(), 3);
}

TEST_F(KListBoxGeometry, DegenerateColumnsAndHeightsCountAsOne)
{
    // Taken as given, these numbers lead to zero or negative divisors or to huge products: 90 /
    // 1000000 makes a column width of 0, and 50 rows times 2147483647 columns passes the range of
    // a 32-bit int.
    const struct
    {
        int columns, columnWidth, itemHeight;
        bool compute;
    } cases[] = {{0, 10, 20, false}, {-4, 10, 20, false},      {1, 0, 20, true},         {1, -7, 20, true},
                 {1, 10, -5, false}, {1000000, 10, 20, false}, {2147483647, 1, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " columns of " << c.columnWidth << ", height " << c.itemHeight);
        KListBox* list = MakeList(30, 90, 50, 20);
        list->SetItemHeight(c.itemHeight);
        list->SetColumnCount(c.columns);
        list->SetColumnWidth(c.columnWidth);
        list->SetComputeColumnCount(c.compute);
        list->Actualise();
        // The exact counts are left open; they have to be consistent with each other, and a point
        // inside the client has to give an existing item.
        EXPECT_GE(list->GetFullyVisibleCount(), 0);
        EXPECT_GE(list->GetVisibleCount(), list->GetFullyVisibleCount());
        const int index = list->GetItemAt(45, 25);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 30);
        list->SetFirstVisibleIndex(29);
        list->EnsureVisible(0);
        EXPECT_EQ(list->GetFirstVisibleIndex(), 0);
        Picture();  // painting divides by the same numbers
        windowsMade.clear();
    }
}

TEST_F(KListBoxGeometry, RowRectanglesAndHitTests)
{
    KListBox* list = MakeList(10, 90, 50, 20);
    const KRect& client = list->GetClientRect();
    EXPECT_EQ(list->GetItemRect(0), (KRect{client.left, client.top, client.left + 89, client.top + 19}));
    // Row 2 spans 40 to 59 although the client ends at 49: a rectangle is not cut at the client's
    // edge.
    EXPECT_EQ(list->GetItemRect(2), (KRect{client.left, client.top + 40, client.left + 89, client.top + 59}));
    // Outside the visible range, and without items.
    EXPECT_EQ(list->GetItemRect(3), (KRect{0, 0, -1, -1}));
    EXPECT_EQ(list->GetItemRect(-1), (KRect{0, 0, -1, -1}));

    // Points outside go to the nearest item: 1000 / 20 = 50 is past the end and gives the last
    // item 9, while -30 gives 0. With one column x makes no difference.
    const struct
    {
        int x, y, index;
    } points[] = {{5, 5, 0}, {5, 25, 1}, {5, 45, 2}, {5, 1000, 9}, {5, -30, 0}, {-50, 5, 0}, {1000, 25, 1}};
    for (const auto& p : points)
        EXPECT_EQ(list->GetItemAt(client.left + p.x, client.top + p.y), p.index) << p.x << ", " << p.y;

    // Scrolled down by 4: a point above the view gives an earlier item.
    list->SetFirstVisibleIndex(4);
    // The limit is the whole list, not the view: 20 above the top is one row up, 4 - 1 = 3,
    // although item 3 has no rectangle now.
    EXPECT_EQ(list->GetItemAt(client.left + 5, client.top - 20), 3);
    EXPECT_EQ(list->GetItemRect(4).top, client.top);
    EXPECT_EQ(list->GetItemRect(3), (KRect{0, 0, -1, -1}));
}

TEST_F(KListBoxGeometry, ColumnsLayOutLeftToRightThenDown)
{
    KListBox* list = MakeList(10, 90, 40, 20);
    list->SetColumnCount(3);
    const KRect& client = list->GetClientRect();
    // 4 / 3 = 1 and 4 % 3 = 1, so item 4 is in the second row and the second column of 30 pixels.
    const KRect r4 = list->GetItemRect(4);
    EXPECT_EQ(r4, (KRect{client.left + 30, client.top + 20, client.left + 59, client.top + 39}));
    EXPECT_EQ(list->GetItemAt(client.left + 65, client.top + 5), 2);
    EXPECT_EQ(list->GetItemAt(client.left + 65, client.top + 25), 5);
}

TEST_F(KListBoxGeometry, CheckBoxSitsAMarginFromTheLeftCentredVertically)
{
    KListBox* list = MakeList(10, 90, 50, 20);
    const KRect row = list->GetItemRect(1);
    const int size = style->GetMetric(7);
    const KRect box = list->GetCheckBoxRect(1);
    EXPECT_EQ(box.left, row.left + 4);
    EXPECT_EQ(box.right, box.left + size - 1);
    // Both halves round down on their own: a box of 13 would start at 10 - 6 = 4, where (20 - 13)
    // / 2 gives 3.
    EXPECT_EQ(box.top, row.top + 20 / 2 - size / 2);
    EXPECT_EQ(box.bottom, box.top + size - 1);
    EXPECT_EQ(list->GetCheckBoxRect(5), (KRect{0, 0, -1, -1}));
}

TEST_F(KListBoxGeometry, VariableHeightsPullEarlierRowsBackIn)
{
    KListBox* list = SizedList({10, 20, 30, 15, 25}, 1, 90, 50);
    // From the top: 10 + 20 fit, 30 passes the bottom.
    EXPECT_EQ(list->GetFullyVisibleCount(), 2);
    EXPECT_EQ(list->GetVisibleCount(), 3);
    EXPECT_EQ(list->GetItemRect(1).top - list->GetClientRect().top, 10);
    // The three heights add up to 60, so the inclusive bottom is 59, past the client's last pixel
    // 49.
    EXPECT_EQ(list->GetItemRect(2).bottom - list->GetClientRect().top, 59);
    EXPECT_EQ(list->GetItemAt(list->GetClientRect().left + 5, list->GetClientRect().top + 15), 1);

    // Scrolled to the end, the last rows 15 + 25 leave 10 pixels: the 30 row stays out.
    list->EnsureVisible(4);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 3);
    EXPECT_EQ(list->GetFullyVisibleCount(), 2);

    // Growing the window pulls rows back in so that the last row stays at the bottom.
    Resize(list, 90, 80);
    // 30 + 15 + 25 = 70 fits into 80; the row of 20 before them would make it 90.
    EXPECT_EQ(list->GetFirstVisibleIndex(), 2);
    EXPECT_EQ(list->GetFullyVisibleCount(), 3);
    Resize(list, 90, 200);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 0);
    EXPECT_EQ(list->GetFullyVisibleCount(), 5);
    EXPECT_EQ(list->GetVisibleCount(), 5);
}

TEST_F(KListBoxGeometry, VariableHeightsInColumnsMoveATooLongRowOn)
{
    KListBox* list = SizedList({30, 30, 30, 30, 30}, 2, 100, 70);
    const KRect& client = list->GetClientRect();
    // Two rows per column; the fifth starts the (missing) third column: partly visible, last.
    EXPECT_EQ(list->GetItemRect(2), (KRect{client.left + 50, client.top, client.left + 99, client.top + 29}));
    EXPECT_EQ(list->GetFullyVisibleCount(), 4);
    EXPECT_EQ(list->GetVisibleCount(), 5);
    // x 60 is in the second column, which starts at 50 with item 2, and y 35 is in its second row.
    EXPECT_EQ(list->GetItemAt(client.left + 60, client.top + 35), 3);

    // Scrolled to the last item, earlier first indices are tried while every row still shows
    // whole: from 1 the rows 1, 2 | 3, 4 fit; from 0 the fifth would only show in part.
    list->SetFirstVisibleIndex(4);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 1);
    EXPECT_EQ(list->GetFullyVisibleCount(), 4);
    EXPECT_EQ(list->GetVisibleCount(), 4);
    // Down from the first item in the last column moves on by one.
    list->SelectItem(4, false);
    EXPECT_EQ(list->GetCurrentIndex(), 4);
    EXPECT_EQ(list->GetItemRect(4).left, client.left + 50);
}

TEST_F(KListBoxGeometry, RemovingAllItemsKeepsTheEmptyList)
{
    KListBox* list = MakeList(10, 90, 50, 20);
    Recorder recorder;
    recorder.Listen(list);
    list->SelectItem(5, false);
    Pump();
    // The notifications of the selection are pumped through and forgotten, so that the counts
    // below come from the removal alone.
    recorder.Clear();
    KListBoxItemList* items = list->GetItemList();
    list->RemoveAllItems();
    Pump();
    // The list object survives and takes the item added below, so a pointer to it stays usable.
    EXPECT_EQ(list->GetItemList(), items);
    EXPECT_EQ(list->GetItemCount(), 0);
    // Without items the current index is 0, not -1, so it does not prove that an item exists.
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_EQ(list->GetVisibleCount(), 0);
    KScrollBar* bar = list->GetScrollBar();
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 0);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetPageSize(), 1);
    EXPECT_FALSE(bar->GetEnabledFlag());
    EXPECT_EQ(recorder.selections + recorder.scrolls, 0);
    list->AddItem(TextItem("again"));
    EXPECT_EQ(list->GetItemList(), items);
    EXPECT_EQ(list->GetItemCount(), 1);
}

TEST_F(KListBoxGeometry, ItemOperations)
{
    KListBox* list = MakeList(5, 90, 50, 20);
    KListBoxItem* third = list->GetItem(2);
    list->RemoveItem(third);
    EXPECT_EQ(Texts(*list), Numbers({0, 1, 3, 4}));
    // An item the list does not hold is ignored; this one lives on the stack, so the list must not
    // delete it.
    KListBoxItem stranger;
    list->RemoveItem(&stranger);
    list->RemoveItemAt(7);
    list->RemoveItemAt(-1);
    EXPECT_EQ(list->GetItemCount(), 4);
    list->SelectItem(3, false);
    list->RemoveItemAt(3);
    EXPECT_EQ(list->GetCurrentIndex(), 2);  // brought back into range
    EXPECT_FALSE(list->IsValidIndex(3));
    EXPECT_TRUE(list->IsValidIndex(0));
    // The current index moves to the new last item, but the selection does not move with it.
    EXPECT_EQ(list->GetFirstSelectedIndex(), -1);
    EXPECT_EQ(list->FindItemByText(KString("3")), 2);
    EXPECT_EQ(list->FindItemByText(KString()), -1);
    EXPECT_EQ(list->FindItemByText(KString("30")), -1);
    EXPECT_THROW(list->GetItem(9), KException);
}

TEST_F(KListBoxGeometry, EmptyListHasNoRowsAndADisabledBar)
{
    KWindow* window = Window(200, 100);
    auto* list = new KListBox(window, KString("list"));
    Relayout();
    // A list box that never had an item has no item list, unlike an emptied one, which keeps its
    // list.
    EXPECT_EQ(list->GetItemList(), nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetItemAt(5, 5), -1);
    EXPECT_EQ(list->GetItemRect(0), (KRect{0, 0, -1, -1}));
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 0);
    EXPECT_EQ(list->GetScrollBar()->GetPageSize(), 1);
    EXPECT_FALSE(list->GetScrollBar()->GetEnabledFlag());
    list->RemoveAllItems();  // nothing to empty
    EXPECT_EQ(list->GetItemList(), nullptr);
    // No results are checked here; the calls and the painting have to get through without an item
    // list.
    list->SelectItem(0, true);
    list->SetFirstVisibleIndex(3);
    list->EnsureVisible(3);
    Picture();
}

TEST_F(KListBoxGeometry, MinimalSize)
{
    KListBox* list = MakeList(3, 90, 50, 20);
    int32_t width = 0, height = 0;
    list->SetColumnCount(2);
    list->GetMinimalSize(width, height);
    // Each column needs its check box and 8 pixels, twice the margin of 4 that the box has on the
    // left.
    EXPECT_EQ(width, (style->GetMetric(7) + 8) * 2);
    EXPECT_EQ(height, 40);
    list->SetItemHeight(0);
    list->GetMinimalSize(width, height);
    EXPECT_EQ(height, 0);
}

TEST_F(KListBoxGeometry, StringItemsShareTheTemplate)
{
    KWindow* window = Window(200, 100);
    auto* list = new KListBoxT<KStringListBoxItemList>(window, KString("strings"));
    list->AddItem(new KStringListBoxItem(KString("Alpha")));
    list->AddItem(new KStringListBoxItem(KString("beta")));
    list->AddItem(new KStringListBoxItem(KString()));
    Relayout();
    EXPECT_EQ(list->FindItemByText(KString("BETA")), 1);
    EXPECT_EQ(KListFindByName(*list->GetItemList(), KString("ALPHA")), 0);
    // An empty name finds the item with the empty text; it does not count as no match.
    EXPECT_EQ(KListFindByName(*list->GetItemList(), KString()), 2);
    EXPECT_EQ(KListFindByName(*list->GetItemList(), KString("gamma")), -1);
    EXPECT_EQ(list->GetItem(0)->GetContent(list, 0).GetText().ToUTF8(), "Alpha");
    EXPECT_EQ(list->GetItem(0)->GetContent(list, 0).GetDisplayWord(), 24);
}

TEST_F(KListBoxGeometry, HandedInListStaysTheCallersWithoutOwnership)
{
    // Declared outside the block, so that it outlives the list box that uses it.
    KStringListBoxItemList shared;
    shared.Add(new KStringListBoxItem(KString("one")));
    {
        KWindow* window = Window(200, 100);
        auto* list = new KListBoxT<KStringListBoxItemList>(window, KString("strings"));
        // Cleared before the list is handed over, so that the list box at no time owns the
        // caller's items.
        list->SetOwnsItemsFlag(false);
        list->SetItemList(&shared);
        Relayout();
        EXPECT_EQ(list->GetItemCount(), 1);
        windowsMade.clear();
    }
    ASSERT_EQ(shared.Count(), 1);
    EXPECT_EQ(shared[0]->text.ToUTF8(), "one");
    // The item is still the test's after the window has gone, so the test deletes it.
    delete shared[0];
}
