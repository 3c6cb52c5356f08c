#pragma once
// KLayoutGrid: controls in rows and columns, filled row by row through a cursor. Controls may span
// several columns and rows; columns share spare width by ratio, rows spare height when vertical
// fill is on. Like a top strip, the grid takes its rows from the top of the rectangle that is left
// and hands the rest below them on.
#include <vector>

#include "ui/window/layout/KLayout.h"

class KLayoutGrid : public KLayout
{
public:
    static constexpr int32_t MaxColumns = 32;
    // Rows that "rows" may ask for at once; a description cannot make the grid allocate without end.
    static constexpr int32_t MaxRows = 4096;

    struct Row
    {
        KControl* cells[MaxColumns] = {};
        int32_t height = 0;
        int32_t ratio = 0;
        bool allPlastic = false;
    };

    // [user-interface] columns is kept within 1 to 32 (below 1 counts as 1); rows empty rows are
    // made, the cursor starts at row 0, column 0.
    KLayoutGrid(KControl* owner, int32_t columns, int32_t rows);
    ~KLayoutGrid() override;

    // "columns", "rows", "verticalfill", "columnspancount", each when present.
    void LoadFromXml(KXMLItem* element) override;
    // "hspan" (moving the cursor over the spanned cells) and "vspan".
    void LoadChildAttributes(KControl* control, KXMLItem* element) override;
    // Fills the cell under the cursor and moves the cursor on.
    void AttachControl(KControl* control) override;
    // Empties the control's cell; a row left without any control goes.
    void RemoveControl(KControl* control) override;
    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetStretchFlags() override;

    // Fewer columns remove the controls of the columns that go.
    void SetColumnCount(int32_t count);
    // Appends empty rows or deletes the last ones; controls of deleted rows stay in the list.
    void SetRowCount(int32_t count);
    // An empty row at the end; the cursor goes to its column 0.
    void AppendRow();
    // Moves the cursor one cell on; answers the column after the step, before wrapping.
    int32_t NextCell();
    void AppendCells(int32_t count);
    // The control replaces (and removes) the cell's control; both its spans become 1. A cell outside
    // the grid raises "Index out of range.".
    void SetCell(int32_t column, int32_t row, KControl* control);
    void SetHorizontalSpan(KControl* control, int32_t span, bool advance);
    void SetVerticalSpan(KControl* control, int32_t span);

    int32_t GetColumnCount() const { return columnCount; }
    int32_t GetRowCount() const { return static_cast<int32_t>(rows.size()); }
    int32_t GetCursorRow() const { return cursorRow; }
    int32_t GetCursorColumn() const { return cursorColumn; }
    KControl* GetCell(int32_t column, int32_t row) const;
    const Row& GetRow(int32_t row) const { return rows[static_cast<size_t>(row)]; }
    int32_t GetColumnPeriod() const { return columnPeriod; }
    void SetColumnPeriod(int32_t period) { columnPeriod = period; }
    bool GetVerticalFill() const { return verticalFill; }
    void SetVerticalFill(bool on) { verticalFill = on; }

    // The spans kept in the control's layout space: horizontal in the low half, vertical in the
    // high half, each a signed 16-bit value.
    static int32_t HorizontalSpanOf(const KControl* control);
    static int32_t VerticalSpanOf(const KControl* control);

private:
    struct Columns
    {
        int64_t width[MaxColumns] = {};
        int64_t ratio[MaxColumns] = {};
    };

    // The spans as the measuring steps use them: at least 1, at most to the last column or row.
    int32_t EffectiveHorizontalSpan(const KControl* control, int32_t column) const;
    int32_t EffectiveVerticalSpan(const KControl* control, int32_t row) const;
    // Step one of both passes: every row's height (its visible single-row controls, through the
    // size computer, or as placed when there is none), its ratio (arrangement only) and whether it
    // is all plastic; answers whether any row is.
    bool MeasureRows(const SizeComputer* computer);
    void Distribute(Columns& columns, int32_t first, int32_t span, int64_t width) const;
    void ApplyColumnPeriod(Columns& columns) const;
    void SizeAllPlasticRows(const Columns& columns);
    static bool RowIsEmpty(const Row& row);

    int32_t columnCount = 1;
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    int32_t columnPeriod = 0;
    bool verticalFill = false;
    std::vector<Row> rows;
};
