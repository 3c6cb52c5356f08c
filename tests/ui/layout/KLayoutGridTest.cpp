// The grid's cursor, cells, spans and rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KLayoutTestSupport.h"
#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

using namespace KLayoutTest;

// Count new children of the owner, attached to the grid in order.
std::vector<Box*> AttachNew(KLayoutGrid* grid, Box& owner, int count)
{
    // The index in the result is the order of attaching. The tests rely on this to work out which
    // cell each box took.
    std::vector<Box*> boxes;
    for (int i = 0; i < count; ++i)
    {
        boxes.push_back(new Box(&owner));
        grid->AttachControl(boxes.back());
    }
    return boxes;
}

// The text gives the row first and then the column. GetCell and SetCell take the column first, so
// "1,0" here is the cell (0, 1) there.
std::string Cursor(const KLayoutGrid& grid)
{
    return std::to_string(grid.GetCursorRow()) + "," + std::to_string(grid.GetCursorColumn());
}

// The cells fill row by row. After the fourth control the cursor wraps to row 2, but that row is
// created only when the fifth control needs it, which keeps a full grid from ending in an empty
// row.
TEST_F(LayoutFixture, TwoColumnsOfFourEndAtRowTwo)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 2, 0);
    std::vector<Box*> c = AttachNew(grid, owner, 4);
    EXPECT_EQ(grid->GetCell(0, 0), c[0]);
    EXPECT_EQ(grid->GetCell(1, 0), c[1]);
    EXPECT_EQ(grid->GetCell(0, 1), c[2]);
    EXPECT_EQ(grid->GetCell(1, 1), c[3]);
    EXPECT_EQ(Cursor(*grid), "2,0");
    EXPECT_EQ(grid->GetRowCount(), 2) << "the cursor row does not exist yet";
    c.push_back(new Box(&owner));
    grid->AttachControl(c[4]);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetCell(0, 2), c[4]);
    // These controls were attached without any attributes being read, so both spans must count as
    // 1 by default.
    EXPECT_EQ(KLayoutGrid::HorizontalSpanOf(c[4]), 1);
    EXPECT_EQ(KLayoutGrid::VerticalSpanOf(c[4]), 1);
}

// With three columns, a takes columns 0 and 1 and the cursor moves on to column 2. Then b fills
// that cell, the cursor wraps, and c lands in row 1.
TEST_F(LayoutFixture, HorizontalSpanMovesTheCursor)
{
    auto root = Build(R"(<w><grid columns="3"><b id="a" hspan="2"/><b id="b"/><b id="c" vspan="2"/></grid></w>)");
    auto* grid = dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(0, 0), Find(root.get(), "a"));
    // A covered cell stays empty; only the first cell of a span refers to the control.
    EXPECT_EQ(grid->GetCell(1, 0), nullptr);
    EXPECT_EQ(grid->GetCell(2, 0), Find(root.get(), "b"));
    EXPECT_EQ(grid->GetCell(0, 1), Find(root.get(), "c"));
    EXPECT_EQ(KLayoutGrid::HorizontalSpanOf(Find(root.get(), "a")), 2);
    // "vspan" reserves nothing below.
    EXPECT_EQ(KLayoutGrid::VerticalSpanOf(Find(root.get(), "c")), 2);
    EXPECT_EQ(Cursor(*grid), "1,1");
}

TEST_F(LayoutFixture, VerticalSpanCoversTheRowsBelow)
{
    SetSpacing(2);
    // The invisible x is a filler. A vertical span does not move the cursor past the cells it
    // covers, so without x the control b would land in column 0, under the tall one.
    auto root = Build(R"(<w><grid columns="2">
        <b id="tall" sizex="10" sizey="5" layoutratiox="0" vspan="2"/><b id="a" sizex="8" sizey="6" layoutratiox="0" layoutratioy="0"/>
        <b id="x" visible="0"/><b id="b" sizex="8" sizey="4" layoutratiox="0" layoutratioy="0"/></grid></w>)");
    LayOut(root.get(), 40, 40);
    // Rows of 6 and 4 (the spanning control does not count); it covers 6 + 2 + 4.
    EXPECT_EQ(Places(root.get(), "tall a b"), "tall 0,0 10x12  a 12,0 8x6  b 12,8 8x4");
}

// The answer is the column after the step and before wrapping. A result equal to the column count,
// 3 here, tells that the row is full, although the cursor already stands at column 0 of the next
// row.
TEST_F(LayoutFixture, NextCellAnswersTheColumnBeforeWrapping)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 3, 0);
    EXPECT_EQ(grid->NextCell(), 1);
    EXPECT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(grid->NextCell(), 2);
    EXPECT_EQ(grid->NextCell(), 3);
    EXPECT_EQ(Cursor(*grid), "1,0");
    // Counts of zero and below leave the cursor where it is.
    grid->AppendCells(0);
    grid->AppendCells(-4);
    EXPECT_EQ(Cursor(*grid), "1,0");
    // Four steps from 1,0 go through 1,1 and 1,2 and wrap to 2,0 and then 2,1.
    grid->AppendCells(4);
    EXPECT_EQ(Cursor(*grid), "2,1");
    // A new row is added at the end and the cursor goes to its start, so the remaining cells of
    // row 2 are skipped.
    grid->AppendRow();
    EXPECT_EQ(Cursor(*grid), "3,0");
    EXPECT_EQ(grid->GetRowCount(), 4);
}

// The "rows" attribute creates the rows in advance with the cursor still at the start. Three
// children therefore use rows 0 and 1, and the count stays at 3 instead of growing.
TEST_F(LayoutFixture, RowsFillExistingRowsFirst)
{
    auto root = Build(R"(<w><grid columns="2" rows="3"><b id="a"/><b id="b"/><b id="c"/></grid></w>)");
    auto* grid = dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetCell(0, 1), Find(root.get(), "c"));
    EXPECT_EQ(Cursor(*grid), "1,1");
}

TEST_F(LayoutFixture, RemovingTheLastControlOfARowDeletesTheRow)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 2, 0);
    const std::vector<Box*> c = AttachNew(grid, owner, 5);
    // Rows {c0, c1}, {c2, c3}, {c4}; cursor at row 2, column 1.
    grid->RemoveControl(c[2]);
    EXPECT_EQ(grid->GetRowCount(), 3) << "c3 keeps its row";
    // With c3 gone, row 1 is empty and is deleted. The row of c4 moves up from 2 to 1, and the
    // cursor has to follow it, or the next control would skip a cell.
    grid->RemoveControl(c[3]);
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(Cursor(*grid), "1,1") << "a row before the cursor moves it up";
    EXPECT_EQ(grid->GetCell(0, 1), c[4]);
    // A row at the cursor: the cursor stays.
    grid->RemoveControl(c[4]);
    EXPECT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(Cursor(*grid), "1,1");
    grid->RemoveControl(c[0]);
    // Row 0 goes with its last control. The cursor moves up from row 1 to row 0 and keeps its
    // column 1, though no row exists any more.
    grid->RemoveControl(c[1]);
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(Cursor(*grid), "0,1") << "never above row 0";
    // Attaching appends the missing row, and a new row puts the cursor at its column 0.
    Box* d = new Box(&owner);
    grid->AttachControl(d);
    EXPECT_EQ(grid->GetCell(0, 0), d);
}

TEST_F(LayoutFixture, RowCountKeepsTheCursorInRange)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 2, 0);
    // This control is attached last of six, so it sits in row 2, which the smaller row count
    // deletes.
    Box* kept = new Box(&owner);
    for (int i = 0; i < 6; ++i)
        grid->AttachControl(i == 5 ? kept : new Box(&owner));
    EXPECT_EQ(Cursor(*grid), "3,0");
    grid->SetRowCount(1);
    EXPECT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(Cursor(*grid), "1,0");
    // Controls of deleted rows stay in the list but are no longer placed.
    EXPECT_EQ(grid->GetControlCount(), 6);
    // The position -7 is a marker that no placement in the rectangle below would give, so finding
    // it unchanged proves the control was skipped.
    kept->SetPosition(-7, -7);
    grid->GetClientArea(&owner, KRect{0, 0, 99, 99});
    EXPECT_EQ(kept->GetPositionX(), -7);
    Box* next = new Box(&owner);
    // The cursor was pulled back to row 1, just past the last row, so attaching appends that row
    // and fills its first cell.
    grid->AttachControl(next);
    EXPECT_EQ(grid->GetCell(0, 1), next);
}

// Unlike deleted rows, deleted columns take their controls out of the list: c1 and c2 leave, c0
// and c3 remain. The cursor stood at row 1, column 1, which no longer exists, so it moves on to
// the start of row 2.
TEST_F(LayoutFixture, FewerColumnsRemoveTheirControls)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 3, 0);
    const std::vector<Box*> c = AttachNew(grid, owner, 4);
    // Rows {c0, c1, c2}, {c3}; cursor at row 1, column 1.
    grid->SetColumnCount(1);
    EXPECT_EQ(grid->GetColumnCount(), 1);
    EXPECT_EQ(grid->GetControlCount(), 2);
    EXPECT_FALSE(c[1]->GetLayoutPlacedFlag());
    EXPECT_FALSE(c[2]->GetLayoutPlacedFlag());
    // Reading a cell outside the grid gives null, whereas SetCell raises an error for one.
    EXPECT_EQ(grid->GetCell(1, 0), nullptr);
    // The cursor stays inside the columns that are left.
    EXPECT_EQ(Cursor(*grid), "2,0");
    Box* d = new Box(&owner);
    grid->AttachControl(d);
    EXPECT_EQ(grid->GetCell(0, 2), d);
}

TEST_F(LayoutFixture, SetCellReplacesTheControlInPlace)
{
    Box owner(nullptr);
    KLayoutGrid* grid = new KLayoutGrid(&owner, 2, 1);
    Box* a = new Box(&owner);
    Box* b = new Box(&owner);
    grid->SetCell(0, 0, a);
    // a is the row's only control: replacing it must not delete the row under the new control.
    grid->SetCell(0, 0, b);
    EXPECT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(grid->GetCell(0, 0), b);
    EXPECT_FALSE(a->GetLayoutPlacedFlag());
    EXPECT_EQ(grid->GetControlCount(), 1);
    // The grid has two columns and one row, so column 2 and row 1 are both just past the end.
    // SetCell does not append rows the way attaching does.
    KTestExceptions::ExpectException([&] { grid->SetCell(2, 0, a); }, "Index out of range.", 0);
    KTestExceptions::ExpectException([&] { grid->SetCell(0, 1, a); }, "Index out of range.", 0);
    // The control a left the list when b replaced it, and the two failed calls must not have put
    // it back.
    KTestExceptions::ExpectException([&] { grid->RemoveControl(a); }, "Index out of range.", 0);
}

TEST_F(LayoutFixture, DeletingAGridControlEmptiesItsCell)
{
    auto root =
        Build(R"(<w><grid columns="2"><b id="a" sizex="5" sizey="5"/><b id="b" sizex="5" sizey="5"/></grid></w>)");
    auto* grid = dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]);
    delete Find(root.get(), "a");
    EXPECT_EQ(grid->GetCell(0, 0), nullptr);
    EXPECT_EQ(grid->GetCell(1, 0), Find(root.get(), "b"));
    LayOut(root.get(), 30, 10);
    // The row stays at the height of its control although 10 are available, since the grid has no
    // "verticalfill".
    EXPECT_EQ(Find(root.get(), "b")->GetSizeY(), 5);
}

TEST_F(LayoutFixture, GridWithOnlyInvisibleControlsAddsNothing)
{
    auto root = Build(R"(<w><grid columns="2"><b visible="0" sizex="50" sizey="9"/></grid></w>)");
    KLayoutSizes sizes;
    // The inner height of 3 stands for a need gathered before this grid. With nothing visible to
    // place, the grid must pass it on unchanged.
    sizes.innerHeight = 3;
    KLayout::ComputeLayoutSizes(root.get(), sizes, true);
    EXPECT_EQ(sizes.usedHeight, 0);
    EXPECT_EQ(sizes.innerHeight, 3);
    EXPECT_EQ(sizes.innerWidth, 0);
}

TEST_F(LayoutFixture, GridSizePassSharesRatioColumnsByProportion)
{
    SetSpacing(3);
    // Ratios 1 and 3 needing 20 and 30: T = max(20 x 4 / 1, 30 x 4 / 3) = 80, widths 20 and 60.
    auto root = Build(R"(<w><grid columns="2">
        <b sizex="20" sizey="10" layoutratiox="1" minx="20"/><b sizex="30" sizey="12" layoutratiox="3" minx="30"/>
        </grid></w>)");
    // The layout's size pass reads the minimal sizes stored in the children, so these have to be
    // computed first.
    for (KControl* child : root->GetChildren())
        ComputeMinimalSizes(child);
    KLayoutSizes sizes;
    sizes.innerHeight = 10;
    KLayout::ComputeLayoutSizes(root.get(), sizes, true);
    // The total of 80 is the smallest that satisfies both columns: shared 1 to 3 it gives 20 and
    // 60, where the second needs only 30. One spacing between the columns adds the 3.
    EXPECT_EQ(sizes.innerWidth, 20 + 60 + 3);
    // One row of 12 and the spacing: 15 used, 10 of it already needed inside, so 3 trailing.
    EXPECT_EQ(sizes.usedHeight, 15);
    EXPECT_EQ(sizes.innerHeight, 0);
    EXPECT_EQ(sizes.trailingTop, 3);
}

TEST_F(LayoutFixture, AllPlasticRowTakesItsHeightFromTheColumns)
{
    // A label column 30 wide fixes the width; the plastic text in row 1 gets ceil(120 / 30) = 4.
    auto root = Build(R"(<w><grid>
        <b id="label" sizex="30" sizey="6" layoutratiox="0" layoutratioy="0"/>
        <b id="text" plastic="1" area="120"/></grid><b id="c" clientlayout="1"/></w>)");
    // The width has to be settled before the height of the text can be computed. The rows then
    // take 6 + 4 = 10, which leaves 40 - 10 = 30 for the client.
    LayOut(root.get(), 30, 40);
    EXPECT_EQ(Places(root.get(), "label text c"), "label 0,0 30x6  text 0,6 30x4  c 0,10 30x30");
}

}  // namespace
