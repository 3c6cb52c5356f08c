/*
 * Checks integer rectangles with inclusive edges, a floating-point rectangle with a tiny
 * tolerance, and a resizable grid of cells. The rectangle tests run tables of inputs and expected
 * results. The grid tests call Resize several times on one grid, so each step starts from the
 * cells the previous one left behind.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/KGeometry.h"

namespace
{

TEST(KGeometryTest, RectIntersect)
{
    // The result takes the larger left and top and the smaller right and bottom. Rectangles that
    // miss each other are left inverted, not reset to zero: {0, 0, 1, 1} and {5, 5, 6, 6} give {5,
    // 5, 1, 1}, which IsEmpty reports.
    struct Case
    {
        KRect a, b, expect;
        bool empty;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, false},
        {{0, 0, 1, 1}, {5, 5, 6, 6}, {5, 5, 1, 1}, true},
        {{0, 0, 10, 10}, {10, 10, 12, 12}, {10, 10, 10, 10}, false},  // inclusive edges share a pixel
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, true},
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, {-5, 0, 0, 5}, false},
        {{3, 3, 7, 7}, {0, 0, 100, 100}, {3, 3, 7, 7}, false},
    };
    for (const Case& c : cases)
    {
        KRect r;
        r.Intersect(c.a, c.b);
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(KRect::Intersection(c.b, c.a), c.expect);
        EXPECT_EQ(r.IsEmpty(), c.empty);
    }
}

TEST(KGeometryTest, RectContainsIsInclusive)
{
    const KRect r{0, 0, 10, 10};
    struct Case
    {
        KPoint p;
        bool in;
    } cases[] = {
        {{10, 10}, true}, {{0, 0}, true},   {{5, 3}, true},   {{11, 0}, false},
        {{-1, 5}, false}, {{5, 11}, false}, {{0, -1}, false}, {{10, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
    // An empty rectangle contains nothing.
    EXPECT_FALSE((KRect{5, 5, 4, 4}).Contains(KPoint{5, 5}));
}

TEST(KGeometryTest, RectSizes)
{
    // Both edges count, so the width is 9 - 0 + 1 = 10, and a rectangle with equal edges is one
    // pixel wide.
    EXPECT_EQ((KRect{0, 0, 9, 4}).Width(), 10);
    EXPECT_EQ((KRect{0, 0, 9, 4}).Height(), 5);
    EXPECT_EQ((KRect{3, 3, 3, 3}).Width(), 1);
    EXPECT_TRUE((KRect{3, 0, 2, 5}).IsEmpty());
    EXPECT_FALSE((KRect{3, 3, 3, 3}).IsEmpty());
    // The full int32 span does not overflow.
    EXPECT_EQ((KRect{INT32_MIN, 0, INT32_MAX, 0}).Width(), int64_t(1) << 32);
}

TEST(KGeometryTest, DoubleRectContainsWithZeroTolerance)
{
    const KDoubleRect r{0.0, -1.0, 1.0, 1.0};
    EXPECT_TRUE(r.Contains(0.0, -1.0));
    EXPECT_TRUE(r.Contains(1.0, 1.0));
    EXPECT_TRUE(r.Contains(KPointF{0.5, 0.0}));
    EXPECT_TRUE(r.Contains(-1e-51, 0.0));  // within the tolerance
    EXPECT_FALSE(r.Contains(-1e-9, 0.0));
    EXPECT_FALSE(r.Contains(1.0 + 1e-9, 0.0));
    EXPECT_FALSE(r.Contains(0.5, 1.5));
    EXPECT_FALSE(r.Contains(0.5, -1.5));
}

// A cell type whose pointer has another name than the default cell's object; its ClearObject drops
// the pointer and deletes nothing.
struct ControlCell
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    void* control = nullptr;
    void ClearObject() { control = nullptr; }
};

TEST(KGeometryTest, CellGridResizeKeepsCellsAndZeroFillsNewOnes)
{
    KCellGrid<> grid;
    EXPECT_EQ(grid.Columns(), 0);
    EXPECT_EQ(grid.Rows(), 0);
    grid.Resize(2, 2, false);
    // The cells point at this local variable, so the grid must not delete what they hold.
    int object = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(grid.At(c, r).object, nullptr);
            // Encodes the position, so a cell that moved shows up: column 1, row 1 holds 11.
            grid.At(c, r).minWidth = 10 * r + c;
            grid.At(c, r).object = &object;
        }
    grid.Resize(3, 4, false);
    EXPECT_EQ(grid.Columns(), 3);
    EXPECT_EQ(grid.Rows(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Cells must be kept by column and row, not by running index: with two columns the
            // third cell is (0, 1), with three it is (2, 0).
            const bool old = r < 2 && c < 2;
            EXPECT_EQ(grid.At(c, r).minWidth, old ? 10 * r + c : 0) << c << "," << r;
            EXPECT_EQ(grid.At(c, r).object, old ? &object : nullptr);
        }
    grid.Resize(1, 1, false);
    EXPECT_EQ(grid.At(0, 0).minWidth, 0);
    EXPECT_EQ(grid.At(0, 0).object, &object);
    EXPECT_EQ(grid.Find(1, 0), nullptr);
    EXPECT_EQ(grid.Find(0, 1), nullptr);
    EXPECT_EQ(grid.Find(-1, 0), nullptr);
    EXPECT_NE(grid.Find(0, 0), nullptr);
}

TEST(KGeometryTest, CellGridEdgeSizes)
{
    KCellGrid<ControlCell> grid;
    grid.Resize(3, 3, false);
    grid.Resize(3, 3, true);  // unchanged: nothing happens
    EXPECT_EQ(grid.Columns(), 3);
    // A grid without columns holds no cells but still reports its five rows.
    grid.Resize(0, 5, false);
    EXPECT_EQ(grid.Columns(), 0);
    EXPECT_EQ(grid.Rows(), 5);
    grid.Resize(2, 2, true);
    EXPECT_EQ(grid.At(1, 1).control, nullptr);
    // Negative sizes count as zero.
    grid.Resize(-4, -1, false);
    EXPECT_EQ(grid.Columns(), 0);
    EXPECT_EQ(grid.Rows(), 0);
    grid.Resize(2, 1, false);
    grid.Clear();
    EXPECT_EQ(grid.Columns(), 0);
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.Find(0, 0), nullptr);
}

}  // namespace
