/*
 * Arranges controls in rows and columns, with spans, ratio columns and plastic controls whose
 * width and height depend on each other. Children enter at a cursor that runs through the cells
 * row by row and appends rows on demand; their spans are kept in the control's layout slot value.
 * Placement and size pass follow the same path: measure the rows, derive the column widths from
 * them, spread spanning controls, and only then give the all-plastic rows their heights from the
 * widths. The row heights and marks are stored in the rows, so each pass overwrites what the
 * previous one left there.
 */
#include "ui/window/layout/KLayoutGrid.h"

#include <algorithm>

#include "core/KList.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"

namespace
{

// The count stays between 1 and MaxColumns, so a column below columnCount is a valid index into
// the cells of a row.
int32_t ClampColumns(int32_t count) { return std::clamp(count, 1, KLayoutGrid::MaxColumns); }

}  // namespace

KLayoutGrid::KLayoutGrid(KControl* owner, int32_t columns, int32_t rowCount)
    : KLayout(owner), columnCount(ClampColumns(columns))
{
    // Starting with no rows is fine, because AttachControl appends the row its cursor needs.
    rows.resize(static_cast<size_t>(std::clamp(rowCount, 0, MaxRows)));
}

KLayoutGrid::~KLayoutGrid() { rows.clear(); }

// ---------------------------------------------------------------- spans

int32_t KLayoutGrid::HorizontalSpanOf(const KControl* control)
{
    // One slot value carries both spans: the low 16 bits across, the high 16 bits down. 0x00020003
    // means 3 columns and 2 rows. The halves are signed, so a negative span survives storage and
    // is raised to 1 by the effective spans.
    return static_cast<int16_t>(static_cast<uint32_t>(control->GetLayoutSlotValue()) & 0xFFFFu);
}

int32_t KLayoutGrid::VerticalSpanOf(const KControl* control)
{
    return static_cast<int16_t>(static_cast<uint32_t>(control->GetLayoutSlotValue()) >> 16);
}

void KLayoutGrid::SetHorizontalSpan(KControl* control, int32_t span, bool advance)
{
    const uint32_t value = static_cast<uint32_t>(control->GetLayoutSlotValue());
    // The clamp to 16 bits and the mask keep an oversized or negative span from spilling into the
    // half that holds the vertical span.
    const uint32_t low = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(span, -32768, 32767)));
    control->SetLayoutSlotValue(static_cast<int32_t>((value & 0xFFFF0000u) | low));
    // The attach has already moved the cursor past the control's own cell, so a span of 3 skips 2
    // more cells.
    if (advance)
        AppendCells(span - 1);
}

void KLayoutGrid::SetVerticalSpan(KControl* control, int32_t span)
{
    const uint32_t value = static_cast<uint32_t>(control->GetLayoutSlotValue());
    const uint32_t high = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(span, -32768, 32767)));
    control->SetLayoutSlotValue(static_cast<int32_t>((value & 0xFFFFu) | (high << 16)));
}

int32_t KLayoutGrid::EffectiveHorizontalSpan(const KControl* control, int32_t column) const
{
    // The stored span is cut to the columns that remain, and is at least 1: a span of 5 in column
    // 2 of 4 counts as 2, a span of 0 as 1. The stored value is untouched, so it can count in full
    // again once there are more columns.
    return std::max(1, std::min(HorizontalSpanOf(control), columnCount - column));
}

int32_t KLayoutGrid::EffectiveVerticalSpan(const KControl* control, int32_t row) const
{
    return std::max(1, std::min(VerticalSpanOf(control), GetRowCount() - row));
}

// ---------------------------------------------------------------- XML

void KLayoutGrid::LoadFromXml(KXMLItem* element)
{
    KLayout::LoadFromXml(element);
    // The setters run only when the attribute is present, since they can drop cells and move the
    // cursor.
    if (element->FindAttribute(KString::FromLiteral("columns")) >= 0)
        SetColumnCount(ReadNumber(element, "columns", columnCount));
    if (element->FindAttribute(KString::FromLiteral("rows")) >= 0)
        SetRowCount(ReadNumber(element, "rows", GetRowCount()));
    // A missing attribute keeps the present setting; any number other than 0 turns the fill on.
    verticalFill = ReadNumber(element, "verticalfill", verticalFill ? 1 : 0) != 0;
    columnPeriod = ReadNumber(element, "columnspancount", columnPeriod);
}

void KLayoutGrid::LoadChildAttributes(KControl* control, KXMLItem* element)
{
    if (element->FindAttribute(KString::FromLiteral("hspan")) >= 0)
    {
        // A span never covers more than a row's 32 columns, so the cursor never skips more than
        // one row's cells: a huge span cannot make the grid append rows without end.
        const int32_t span = std::min(ReadNumber(element, "hspan", 1), MaxColumns);
        SetHorizontalSpan(control, span, span > 1);
    }
    // Spans must be read after the control was attached, because SetCell resets both of them to 1.
    if (element->FindAttribute(KString::FromLiteral("vspan")) >= 0)
        SetVerticalSpan(control, ReadNumber(element, "vspan", 1));
}

// ---------------------------------------------------------------- cursor and cells

void KLayoutGrid::AttachControl(KControl* control)
{
    // The cursor may stand on the row after the last one. AppendRow moves it to column 0 of the
    // new row, which ends the loop.
    while (cursorRow >= GetRowCount())
        AppendRow();
    SetCell(cursorColumn, cursorRow, control);
    // In a grid of 3 columns a control put into column 2 sends the cursor to column 0 of the next
    // row. That row may not exist yet; it is created when it is needed.
    if (++cursorColumn >= columnCount)
    {
        cursorColumn = 0;
        ++cursorRow;
    }
}

bool KLayoutGrid::RowIsEmpty(const Row& row)
{
    for (KControl* cell : row.cells)
        if (cell != nullptr)
            return false;
    return true;
}

void KLayoutGrid::RemoveControl(KControl* control)
{
    // A control that is not in the list raises here, before any cell or row has changed.
    RemoveFromList(control);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        Row& row = rows[i];
        for (int32_t j = 0; j < MaxColumns; ++j)
        {
            if (row.cells[j] != control)
                continue;
            row.cells[j] = nullptr;
            if (RowIsEmpty(row))
            {
                // Erasing shifts the later rows up and invalidates both the row reference and the
                // loop's position, so the method must return without using them again.
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                // Only a row before the cursor moves the cursor up; it never goes below row 0.
                if (static_cast<int32_t>(i) < cursorRow)
                    --cursorRow;
            }
            return;
        }
    }
}

void KLayoutGrid::SetColumnCount(int32_t count)
{
    count = ClampColumns(count);
    if (count < columnCount)
    {
        // The controls are collected first, because RemoveControl can erase a row and would break
        // a running loop over the rows.
        KList<KControl*> leaving;
        for (const Row& row : rows)
            for (int32_t j = count; j < MaxColumns; ++j)
                if (row.cells[j] != nullptr)
                    leaving.Add(row.cells[j]);
        // The check guards against a control that was collected twice: after its first removal the
        // list no longer holds it, and removing it again would raise.
        for (KControl* control : leaving)
            if (controls.IndexOf(control) >= 0)
                RemoveControl(control);
        // Cells beyond the new count must be empty, or raising the count later would bring old
        // pointers back into view.
        for (Row& row : rows)
            for (int32_t j = count; j < MaxColumns; ++j)
                row.cells[j] = nullptr;
    }
    columnCount = count;
    // The cursor stays inside the columns that are left.
    if (cursorColumn >= columnCount)
    {
        cursorColumn = 0;
        ++cursorRow;
    }
    // The removals above may have erased rows, so the cursor is brought back to at most the row
    // after the last one.
    cursorRow = std::min(cursorRow, GetRowCount());
}

void KLayoutGrid::SetRowCount(int32_t count)
{
    rows.resize(static_cast<size_t>(std::clamp(count, 0, MaxRows)));
    // The cursor may point at the row after the last one, never further.
    if (cursorRow > GetRowCount())
    {
        cursorRow = GetRowCount();
        cursorColumn = 0;
    }
}

void KLayoutGrid::AppendRow()
{
    rows.emplace_back();
    cursorRow = GetRowCount() - 1;
    cursorColumn = 0;
}

int32_t KLayoutGrid::NextCell()
{
    while (cursorRow >= GetRowCount())
        AppendRow();
    const int32_t column = ++cursorColumn;
    if (cursorColumn >= columnCount)
    {
        cursorColumn = 0;
        ++cursorRow;
    }
    return column;
}

void KLayoutGrid::AppendCells(int32_t count)
{
    // A count of 0 or less moves nothing, so a span of 1 leaves the cursor alone. Rows the cursor
    // has to pass through are created on the way.
    for (int32_t i = 0; i < count; ++i)
        NextCell();
}

void KLayoutGrid::SetCell(int32_t column, int32_t row, KControl* control)
{
    // Both indices are checked before anything changes, so a failed call leaves the cell and the
    // list as they were.
    if (column < 0 || column >= columnCount || row < 0 || row >= GetRowCount())
        KRaiseIndexOutOfRange();
    KControl*& cell = rows[static_cast<size_t>(row)].cells[column];
    // The replaced control leaves the list only: its row stays, the new control goes into it.
    if (cell != nullptr && controls.IndexOf(cell) >= 0)
        RemoveFromList(cell);
    cell = control;
    AddControl(control);
    // A control starts out covering one cell, 1 by 1, so spans given to it before this call are
    // lost.
    control->SetLayoutSlotValue(0x00010001);
}

KControl* KLayoutGrid::GetCell(int32_t column, int32_t row) const
{
    // Reading answers null outside the grid, where SetCell raises.
    if (column < 0 || column >= MaxColumns || row < 0 || row >= GetRowCount())
        return nullptr;
    return rows[static_cast<size_t>(row)].cells[column];
}

// ---------------------------------------------------------------- shared measuring steps

void KLayoutGrid::Distribute(Columns& columns, int32_t first, int32_t span, int64_t width) const
{
    const int32_t end = first + span;
    int64_t sum = 0;
    bool metRatio = false;
    // The sum stops at the first ratio column, that column included. If the columns up to there
    // are already wide enough, nothing is changed.
    for (int32_t j = first; j < end && !metRatio; ++j)
    {
        sum += columns.width[j];
        metRatio = columns.ratio[j] > 0;
    }
    if (metRatio)
    {
        if (sum >= width)
            return;
        int64_t fixed = 0;
        int64_t ratios = 0;
        for (int32_t j = first; j < end; ++j)
        {
            if (columns.ratio[j] > 0)
                ratios += columns.ratio[j];
            else
                fixed += columns.width[j];
        }
        // Fixed columns keep their width and the ratio columns share the rest. For a width of 300
        // with 100 fixed and ratios 1 and 3, the rest of 200 becomes 50 and 150; a column that is
        // already wider keeps its width.
        const int64_t rest = width - fixed;
        for (int32_t j = first; j < end; ++j)
            if (columns.ratio[j] > 0)
                columns.width[j] = std::max(columns.width[j], MulDiv(rest, columns.ratio[j], ratios));
        return;
    }
    if (sum >= width)
        return;
    // Without a ratio column the missing width is spread evenly and the first column takes the
    // rounding remainder. Three columns of 10 that must hold 100 lack 70: the share is 23, so the
    // last two become 33 and the first 34.
    const int64_t share = (width - sum) / span;
    for (int32_t j = first + 1; j < end; ++j)
        columns.width[j] += share;
    columns.width[first] += width - sum - (span - 1) * share;
}

void KLayoutGrid::ApplyColumnPeriod(Columns& columns) const
{
    // A period of 0 or less turns the step off, and one that reaches the column count would leave
    // no two columns to compare.
    if (columnPeriod <= 0 || columnPeriod >= columnCount)
        return;
    for (int32_t g = 0; g < columnPeriod; ++g)
    {
        int64_t largestRatio = columns.ratio[g];
        int64_t smallestRatio = columns.ratio[g];
        int64_t largestWidth = columns.width[g];
        for (int32_t j = g; j < columnCount; j += columnPeriod)
        {
            largestRatio = std::max(largestRatio, columns.ratio[j]);
            smallestRatio = std::min(smallestRatio, columns.ratio[j]);
            largestWidth = std::max(largestWidth, columns.width[j]);
        }
        // Columns a period apart form a group, and only a group that mixes ratio and fixed columns
        // changes. With period 2, column 0 at ratio 100 and column 2 fixed at 80, column 0 becomes
        // fixed at 80. Fixed columns keep their own width.
        if (largestRatio <= 0 || smallestRatio > 0)
            continue;
        for (int32_t j = g; j < columnCount; j += columnPeriod)
        {
            if (columns.ratio[j] > 0)
            {
                columns.ratio[j] = 0;
                columns.width[j] = largestWidth;
            }
        }
    }
}

void KLayoutGrid::SizeAllPlasticRows(const Columns& columns)
{
    for (Row& row : rows)
    {
        // The height of these rows follows from the column widths, so the widths must be final for
        // the running pass before this method is called.
        if (!row.allPlastic)
            continue;
        int64_t height = 0;
        for (int32_t j = 0; j < columnCount; ++j)
        {
            KControl* control = row.cells[j];
            if (control == nullptr || !control->GetVisibleFlag() || !control->GetPlasticFlag() ||
                VerticalSpanOf(control) > 1)
                continue;
            height = std::max<int64_t>(height, ComputePlasticExtent(control, 0, Clamp32(columns.width[j])));
        }
        row.height = Clamp32(height);
    }
}

bool KLayoutGrid::MeasureRows(const SizeComputer* computer)
{
    bool anyAllPlastic = false;
    for (Row& row : rows)
    {
        // The mark is lost at the first visible control that is not plastic and does not span
        // rows. An empty row therefore keeps it, with height 0.
        row.allPlastic = true;
        int64_t height = 0;
        int32_t ratio = 0;
        for (int32_t j = 0; j < columnCount; ++j)
        {
            KControl* control = row.cells[j];
            // A control that spans rows says nothing about the height of a single row, so it
            // affects neither the height nor the mark.
            if (control == nullptr || !control->GetVisibleFlag() || VerticalSpanOf(control) > 1)
                continue;
            if (!control->GetPlasticFlag())
                row.allPlastic = false;
            // A null computer stands for the arrangement, which takes the effective height and
            // adds the borders itself; a size computer's result already includes them.
            const int64_t h = computer != nullptr ? computer->GetHeight(control)
                                                  : WithBordersY(control, control->GetEffectiveHeight());
            height = std::max(height, h);
            ratio = std::max(ratio, RatioY(control));
        }
        row.height = Clamp32(height);
        // The size pass leaves the row ratios to the arrangement.
        if (computer == nullptr)
            row.ratio = ratio;
        anyAllPlastic = anyAllPlastic || row.allPlastic;
    }
    return anyAllPlastic;
}

// ---------------------------------------------------------------- the arrangement

KRect KLayoutGrid::GetClientArea(KControl* /*owner*/, const KRect& rect)
{
    const int64_t s = GetSpacing();
    const int32_t count = GetRowCount();
    // 1. Rows.
    const bool anyAllPlastic = MeasureRows(nullptr);
    // 2. Vertical fill.
    if (verticalFill)
    {
        // Rows without a ratio take their measured height off first, and the ratio rows divide
        // what remains, whatever height was measured for them.
        int64_t spare = int64_t(rect.bottom) - rect.top + 1;
        int64_t ratios = 0;
        int64_t n = 0;
        for (const Row& row : rows)
        {
            if (row.ratio > 0)
            {
                ratios += row.ratio;
                ++n;
            }
            else if (row.height > 0)
            {
                spare -= row.height;
                ++n;
            }
        }
        // Only rows that take room are counted, so 3 such rows with a spacing of 4 give up 8. Rows
        // of height 0 get no gap in the placement either.
        spare -= (n - 1) * s;
        for (Row& row : rows)
        {
            if (row.ratio <= 0)
                continue;
            // Dividing what is left by the ratios that are left leaves no rounding gap: 100 over
            // three rows of ratio 1 gives 33, then 67 / 2 = 33, then 34.
            const int64_t height = MulDiv(spare, row.ratio, ratios);
            row.height = Clamp32(height);
            spare -= height;
            ratios -= row.ratio;
        }
    }
    // 3. Columns.
    Columns columns;
    for (int32_t j = 0; j < columnCount; ++j)
    {
        int64_t width = 0;
        int64_t ratio = 0;
        bool spanned = false;
        for (int32_t i = 0; i < count; ++i)
        {
            const Row& row = rows[static_cast<size_t>(i)];
            KControl* control = row.cells[j];
            // An all-plastic row cannot set column widths, because its own height is only derived
            // from them later.
            if (row.allPlastic || control == nullptr || !control->GetVisibleFlag())
                continue;
            // A spanning control is only noted here and spread in step 4. Of the others, a plastic
            // one turns the known row height into a width, a fixed one counts with its borders,
            // and one with a ratio raises only the ratio.
            if (EffectiveHorizontalSpan(control, j) > 1)
                spanned = true;
            else if (control->GetPlasticFlag())
                width = std::max<int64_t>(width, ComputePlasticExtent(control, 1, row.height));
            else if (RatioX(control) == 0)
                width = std::max(width, WithBordersX(control, control->GetEffectiveWidth()));
            else
                ratio = std::max<int64_t>(ratio, RatioX(control));
        }
        // A column that got neither width nor ratio takes ratio 100 if a span starts in it or its
        // left neighbour has a width; it then shares in the spare room. Otherwise it is left as it
        // is.
        if (width != 0 || ratio != 0)
        {
            columns.width[j] = width;
            columns.ratio[j] = ratio;
        }
        else if (spanned || (j > 0 && columns.width[j - 1] > 0))
            columns.ratio[j] = 100;
    }
    // 4. Spanning controls.
    for (int32_t j = 0; j < columnCount; ++j)
    {
        for (const Row& row : rows)
        {
            KControl* control = row.cells[j];
            // Only a spanning control without a horizontal ratio demands width; one with a ratio
            // takes whatever its columns end up with.
            if (control == nullptr || !control->GetVisibleFlag() || RatioX(control) != 0)
                continue;
            const int32_t span = EffectiveHorizontalSpan(control, j);
            if (span <= 1)
                continue;
            const int64_t width = control->GetPlasticFlag() ? ComputePlasticExtent(control, 1, row.height)
                                                            : WithBordersX(control, control->GetEffectiveWidth());
            Distribute(columns, j, span, width);
        }
    }
    // 5. The column period.
    ApplyColumnPeriod(columns);
    // 6. Widths.
    {
        // The gaps come off first: a rectangle from 0 to 99 with 3 columns and a spacing of 5
        // leaves 90 for the columns.
        int64_t spare = int64_t(rect.right) - (columnCount - 1) * s - rect.left + 1;
        int64_t ratios = 0;
        for (int32_t j = 0; j < columnCount; ++j)
        {
            if (columns.ratio[j] > 0)
                ratios += columns.ratio[j];
            else
                spare -= columns.width[j];
        }
        for (int32_t j = 0; j < columnCount; ++j)
        {
            if (columns.ratio[j] <= 0)
                continue;
            // A ratio column never falls below the width a spanning control gave it, and the width
            // really taken is subtracted. With 90 spare and two columns of ratio 1, one already at
            // 60 keeps 60 and the other gets 30 instead of 45.
            columns.width[j] = std::max(columns.width[j], MulDiv(spare, columns.ratio[j], ratios));
            spare -= columns.width[j];
            ratios -= columns.ratio[j];
        }
    }
    // 7. All-plastic rows.
    if (anyAllPlastic)
        SizeAllPlasticRows(columns);
    // 8. Placement.
    int64_t y = rect.top;
    for (int32_t i = 0; i < count; ++i)
    {
        const Row& row = rows[static_cast<size_t>(i)];
        // A row without height is passed over: its controls are not placed and it adds no gap.
        if (row.height <= 0)
            continue;
        int64_t x = rect.left;
        for (int32_t j = 0; j < columnCount; ++j)
        {
            KControl* control = row.cells[j];
            if (control != nullptr)
            {
                const int32_t hs = EffectiveHorizontalSpan(control, j);
                const int32_t vs = EffectiveVerticalSpan(control, i);
                // A spanning cell also covers the gaps inside it: two columns of 40 with a spacing
                // of 5 make 85.
                int64_t width = (hs - 1) * s;
                for (int32_t k = j; k < j + hs; ++k)
                    width += columns.width[k];
                int64_t height = (vs - 1) * s;
                for (int32_t k = i; k < i + vs; ++k)
                    height += rows[static_cast<size_t>(k)].height;
                PlaceInRect(control, KRect{Clamp32(x), Clamp32(y), Clamp32(x + width - 1), Clamp32(y + height - 1)});
            }
            x += columns.width[j] + s;
        }
        // The gap is added after the last row as well, so the rectangle answered starts one
        // spacing below the grid. If no row has a height, it equals the one passed in.
        y += row.height + s;
    }
    // 9. What is below the rows.
    return KRect{rect.left, Clamp32(y), rect.right, rect.bottom};
}

void KLayoutGrid::Arrange(KControl* /*owner*/, KLayoutSizes& sizes, const SizeComputer& computer)
{
    const int64_t s = GetSpacing();
    const int32_t count = GetRowCount();
    // 1. Rows.
    const bool anyAllPlastic = MeasureRows(&computer);
    // 2. Columns.
    Columns columns;
    bool counted = false;
    for (int32_t j = 0; j < columnCount; ++j)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const Row& row = rows[static_cast<size_t>(i)];
            KControl* control = row.cells[j];
            if (row.allPlastic || control == nullptr || !control->GetVisibleFlag())
                continue;
            counted = true;
            if (EffectiveHorizontalSpan(control, j) > 1)
                continue;
            if (control->GetPlasticFlag())
                columns.width[j] = std::max<int64_t>(columns.width[j], ComputePlasticExtent(control, 1, row.height));
            else
            {
                // Here a ratio control counts with a width too, unlike in the arrangement, since
                // the pass asks how much room the column needs.
                columns.width[j] = std::max<int64_t>(columns.width[j], computer.GetWidth(control));
                columns.ratio[j] = std::max<int64_t>(columns.ratio[j], RatioX(control));
            }
        }
    }
    // With no visible control outside the all-plastic rows the running sizes stay as they are, the
    // trailing values included.
    if (!counted)
        return;
    // 3. Spanning controls.
    for (int32_t j = 0; j < columnCount; ++j)
    {
        for (const Row& row : rows)
        {
            KControl* control = row.cells[j];
            if (row.allPlastic || control == nullptr || !control->GetVisibleFlag())
                continue;
            const int32_t span = EffectiveHorizontalSpan(control, j);
            if (span > 1)
                Distribute(columns, j, span, computer.GetWidth(control));
        }
    }
    // 4. Ratio columns keep their proportions, each at least as wide as it needs.
    {
        int64_t ratios = 0;
        for (int32_t j = 0; j < columnCount; ++j)
            ratios += std::max<int64_t>(columns.ratio[j], 0);
        int64_t most = 0;
        // Finds the smallest common total that gives each ratio column its need. Widths 50 and 90
        // with ratios 1 and 3 ask for 50 * 4 / 1 = 200 and 90 * 4 / 3 = 120; the larger, 200,
        // makes the columns 50 and 150.
        for (int32_t j = 0; j < columnCount; ++j)
            if (columns.ratio[j] > 0)
                most = std::max(most, MulDiv(columns.width[j], ratios, columns.ratio[j]));
        for (int32_t j = 0; j < columnCount; ++j)
            if (columns.ratio[j] > 0)
                columns.width[j] = MulDiv(columns.ratio[j], most, ratios);
    }
    // 5. All-plastic rows.
    if (anyAllPlastic)
        SizeAllPlasticRows(columns);
    // 6. The column period.
    ApplyColumnPeriod(columns);
    // 7. Totals.
    int64_t width = (columnCount - 1) * s;
    for (int32_t j = 0; j < columnCount; ++j)
        width += columns.width[j];
    int64_t height = 0;
    for (const Row& row : rows)
        if (row.height > 0)
            height += row.height + s;
    // The loop adds a gap per row, so the last one is taken off; the lower bound of 0 covers a
    // grid in which no row has a height.
    height = std::max<int64_t>(0, height - s);
    const int64_t strip = height + s;
    const int64_t before = sizes.innerHeight;
    sizes.usedHeight = Clamp32(sizes.usedHeight + strip);
    sizes.trailingLeft = 0;
    sizes.trailingRight = 0;
    // Trailing is the part of the final gap that no earlier inner need covers. With height 54 and
    // spacing 4 the strip is 58: an inner height of 0 gives trailing 4, 56 gives 2, and 100 gives
    // 0 and leaves 42 as the inner need.
    sizes.trailingTop = Clamp32(std::max<int64_t>(0, std::min(strip - before, s)));
    sizes.innerHeight = Clamp32(std::max<int64_t>(0, before - strip));
    // The rows lie across the full width, so the grid's width is a lower bound for the inner area
    // and not an addition to the used width.
    sizes.innerWidth = std::max(sizes.innerWidth, Clamp32(width));
}

int32_t KLayoutGrid::GetStretchFlags()
{
    int32_t flags = 0;
    for (const Row& row : rows)
    {
        for (int32_t j = 0; j < columnCount; ++j)
        {
            KControl* control = row.cells[j];
            if (control == nullptr || !control->GetVisibleFlag())
                continue;
            const int32_t own = control->GetStretchFlags();
            if (RatioX(control) > 0 && (own & 1) != 0)
                flags |= 1;
            // Row ratios change heights only under vertical fill, so without it a control's wish
            // for more height has no effect.
            if (verticalFill && RatioY(control) > 0 && (own & 2) != 0)
                flags |= 2;
        }
    }
    return flags;
}
