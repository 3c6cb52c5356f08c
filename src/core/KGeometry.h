// Integer and floating-point geometry of the drawing calls (KPoint, KPointF,
// KRect, KDoubleRect) and the cell grid that lays out controls in rows and
// columns (KCellGrid).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

struct KPoint
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr bool operator==(const KPoint&) const = default;
};

struct KPointF
{
    double x = 0.0;
    double y = 0.0;

    constexpr bool operator==(const KPointF&) const = default;
};

// Bounds are inclusive: width = right - left + 1. Nothing keeps right >= left;
// a rectangle with right < left or bottom < top is empty.
struct KRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Widths in 64 bits: the extreme int32 bounds must not overflow.
    constexpr int64_t Width() const { return int64_t(right) - left + 1; }
    constexpr int64_t Height() const { return int64_t(bottom) - top + 1; }
    constexpr bool IsEmpty() const { return right < left || bottom < top; }

    // This rectangle becomes the intersection of a and b (empty when they are
    // disjoint: right < left or bottom < top).
    constexpr void Intersect(const KRect& a, const KRect& b) { *this = Intersection(a, b); }
    static constexpr KRect Intersection(const KRect& a, const KRect& b)
    {
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }

    constexpr bool Contains(int32_t x, int32_t y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    constexpr bool Contains(const KPoint& p) const { return Contains(p.x, p.y); }

    constexpr bool operator==(const KRect&) const = default;
};

struct KDoubleRect
{
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;

    // Inclusive on every side, with the zero tolerance 1e-50.
    constexpr bool Contains(const KPointF& p) const
    {
        return p.x + 1e-50 >= xMin && p.x <= xMax + 1e-50 && p.y + 1e-50 >= yMin && p.y <= yMax + 1e-50;
    }
    constexpr bool Contains(double x, double y) const { return Contains(KPointF{x, y}); }

    constexpr bool operator==(const KDoubleRect&) const = default;
};

// ---------------------------------------------------------------- cell grid

// The default cell: two size words and the object placed in the cell (not owned).
struct KGridCell
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    void* object = nullptr;
};

// A grid of rows x columns cells, stored as an array of row arrays. The grid
// never owns the objects its cells refer to; clearing a cell only forgets its
// object. A cell type names its object either as the member `object` or
// through a member function ClearObject().
template <class Cell = KGridCell>
class KCellGrid
{
    static_assert(std::is_trivially_copyable_v<Cell> && std::is_default_constructible_v<Cell>,
                  "cells are plain records");

public:
    KCellGrid() noexcept = default;
    KCellGrid(const KCellGrid&) = delete;
    KCellGrid& operator=(const KCellGrid&) = delete;
    ~KCellGrid() { Clear(); }

    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rowCount_; }

    // Unchecked: 0 <= column < Columns(), 0 <= row < Rows().
    Cell& At(int column, int row) { return rows_[row][column]; }
    const Cell& At(int column, int row) const { return rows_[row][column]; }
    // Checked: null outside the grid.
    Cell* Find(int column, int row)
    {
        if (column < 0 || row < 0 || column >= columns_ || row >= rowCount_)
            return nullptr;
        return &rows_[row][column];
    }

    // Forgets every cell's object, frees every row and the row array.
    void Clear() noexcept
    {
        for (int r = 0; r < rowCount_; ++r)
        {
            for (int c = 0; c < columns_; ++c)
                ClearCell(rows_[r][c]);
            std::free(rows_[r]);
        }
        std::free(rows_);
        rows_ = nullptr;
        columns_ = 0;
        rowCount_ = 0;
    }

    // Nothing when the size is unchanged. Rows beyond the new count and cells
    // beyond the new column count are dropped (their objects forgotten unless
    // keep); new rows and new cells start zero-filled. Negative sizes count as 0.
    // Raises nothing; allocation failure is fatal.
    void Resize(int columns, int rows, bool keep)
    {
        columns = std::max(columns, 0);
        rows = std::max(rows, 0);
        if (columns == columns_ && rows == rowCount_)
            return;
        if (columns == 0 || rows == 0)
        {
            if (!keep)
                Clear();
            else
                FreeAll();
            columns_ = columns;
            rowCount_ = rows;
            if (rows > 0)
            {
                // Zero columns still has rows (of no cells).
                rows_ = Allocate<Cell*>(rows);
                for (int r = 0; r < rows; ++r)
                    rows_[r] = nullptr;
            }
            return;
        }
        for (int r = rows; r < rowCount_; ++r)
        {
            if (!keep)
                for (int c = 0; c < columns_; ++c)
                    ClearCell(rows_[r][c]);
            std::free(rows_[r]);
        }
        const int kept = std::min(rows, rowCount_);
        Cell** newRows = Allocate<Cell*>(rows);
        for (int r = 0; r < kept; ++r)
        {
            if (!keep)
                for (int c = columns; c < columns_; ++c)
                    ClearCell(rows_[r][c]);
            Cell* row = Allocate<Cell>(columns);
            const int common = std::min(columns, columns_);
            if (common > 0)
                std::memcpy(static_cast<void*>(row), rows_[r], sizeof(Cell) * size_t(common));
            for (int c = common; c < columns; ++c)
                new (row + c) Cell();
            std::free(rows_[r]);
            newRows[r] = row;
        }
        for (int r = kept; r < rows; ++r)
        {
            Cell* row = Allocate<Cell>(columns);
            for (int c = 0; c < columns; ++c)
                new (row + c) Cell();
            newRows[r] = row;
        }
        std::free(rows_);
        rows_ = newRows;
        columns_ = columns;
        rowCount_ = rows;
    }

private:
    static void ClearCell(Cell& cell) noexcept
    {
        if constexpr (requires { cell.ClearObject(); })
            cell.ClearObject();
        else
            cell.object = nullptr;
    }

    template <class T>
    static T* Allocate(int count)
    {
        void* p = std::calloc(size_t(std::max(count, 1)), sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void FreeAll() noexcept
    {
        for (int r = 0; r < rowCount_; ++r)
            std::free(rows_[r]);
        std::free(rows_);
        rows_ = nullptr;
        columns_ = 0;
        rowCount_ = 0;
    }

    Cell** rows_ = nullptr;
    int32_t columns_ = 0;
    int32_t rowCount_ = 0;
};
