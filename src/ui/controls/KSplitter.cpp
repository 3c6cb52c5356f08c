/*
 * Keeps the extents of columns and rows as doubles and derives control rectangles, separator
 * positions and saved attributes from them. LoadFromXml sizes the grid and puts the children into
 * cells, whose minimums and layout ratios feed the tracks. Layout recomputes the track minimums,
 * scales the extents to the client area and places the controls. A mouse drag shifts space between
 * two neighbouring tracks in MoveSeparator and then has the layout run again. Cells and tracks are
 * indexed alike, so the grid and both track vectors must change size together, as SetDimensions
 * does.
 */
#include "ui/controls/KSplitter.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyle.h"

namespace
{
constexpr int32_t OrientationHorizontal = 1;
constexpr int32_t OrientationVertical = 2;

int32_t Truncate(double value)
{
    // Saturates instead of the undefined conversion of values beyond int32 (and NaN gives 0).
    if (!(value > -2147483648.0))
        return value < 0 ? INT32_MIN : 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

KString TrackKey(const char* prefix, int32_t index) { return KString(prefix) + KStringUtils::IntToText(index); }

// A saved extent: a missing key keeps the current one as six decimals give it back; a value that
// is no number keeps it as it is; the rest is kept within what the layout sums can carry.
double ReadExtent(const KXMLItem* element, const KString& key, double current)
{
    // The current extent takes the same trip through text as a saved one, so a missing key and a
    // key saved from this extent are handled alike. Out-of-range values are clamped: -5 becomes 0
    // and 2e9 becomes 1e9.
    const int index = element->FindAttribute(key);
    const double value = index >= 0 ? KStringUtils::TextToDouble(element->GetAttributeAt(index).value)
                                    : KStringUtils::TextToDouble(KDoubleToString(current, 6));
    // This test must precede the clamp, which would let NaN through and spoil every later sum of
    // extents.
    if (std::isnan(value))
        return current;
    return std::clamp(value, 0.0, KSplitter::MaxExtent);
}
}  // namespace

KSplitter::KSplitter(KControl* parent, const KString& id, bool framed) : KPanel(parent, id, framed)
{
    if (!framed)
        SetControlTypeField(KControlTypeNoBackground);
    // The cells' controls are free children placed by the splitter's own layout; the minimal
    // size is the tracks' (GetMinimalSize), not where the last layout put them.
    SetFreeChildrenExtendSizeFlag(false);
    ResetSizeToStyle();
}

KSplitter::~KSplitter()
{
    cells_.Clear();
    rows_.clear();
    columns_.clear();
}

// ---------------------------------------------------------------- the grid

void KSplitter::SetDimensions(int32_t columns, int32_t rows)
{
    TreeLock tree(this, TreeLockExclusive);
    columns = std::clamp(columns, 0, MaxTracks);
    rows = std::clamp(rows, 0, MaxTracks);
    // The old counts are read before the resize because the loop below needs them to tell new
    // cells from kept ones.
    const int32_t oldColumns = cells_.Columns(), oldRows = cells_.Rows();
    cells_.Resize(columns, rows, true);
    // Growing from 2 x 1 to 3 x 2 touches column 2 and row 1 only. New cells need the explicit 1 x
    // 1 because the grid fills them with zeros.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (r >= oldRows || c >= oldColumns)
            {
                cells_.At(c, r).minWidth = 1;
                cells_.At(c, r).minHeight = 1;
            }
    columns_.resize(size_t(columns));
    rows_.resize(size_t(rows));
    // The last separator has index columns - 2, so a drag on a separator that the smaller grid
    // lacks is cancelled. With 3 columns, separators 0 and 1 stay valid and a drag index of 2 is
    // reset.
    if (dragColumn_ >= columns - 1)
        dragColumn_ = -1;
    if (dragRow_ >= rows - 1)
        dragRow_ = -1;
    if (IsOpen())
        UpdateLayout();
}

void KSplitter::SetCell(int32_t column, int32_t row, KControl* control)
{
    TreeLock tree(this, TreeLockExclusive);
    Cell* cell = cells_.Find(column, row);
    if (cell == nullptr)
        return;
    // The cell only refers to the control. An emptied cell falls back to 1 x 1, while its column
    // and row keep their extents.
    cell->object = control;
    if (control == nullptr)
    {
        cell->minWidth = 1;
        cell->minHeight = 1;
        return;
    }
    // The minimal sizes of the control's tree have to be computed before they are read here; the
    // cell keeps this copy until SetCell is called for it again.
    control->ComputeMinimalSizeTree();
    cell->minWidth = control->GetMinimalWidth();
    cell->minHeight = control->GetMinimalHeight();
    // The weights belong to the whole column and row, so the control set last decides them. A
    // ratio of 0 is stored as it is, and DistributeExtents counts it as 1 when it sums. No layout
    // is started here.
    columns_[size_t(column)].extent = control->GetLayoutRatioX();
    rows_[size_t(row)].extent = control->GetLayoutRatioY();
}

const KSplitter::Cell* KSplitter::GetCell(int32_t column, int32_t row) const
{
    // Find is reached through a non-const grid, but the result is handed out as const so that
    // callers change cells through SetCell.
    return const_cast<KCellGrid<Cell>&>(cells_).Find(column, row);
}

void KSplitter::ForgetLostControls()
{
    for (int32_t r = 0; r < cells_.Rows(); ++r)
        for (int32_t c = 0; c < cells_.Columns(); ++c)
        {
            Cell& cell = cells_.At(c, r);
            // The pointer may refer to a deleted control, so it is looked up among the children
            // before any use of the control itself.
            if (cell.object != nullptr && IndexOfChild(cell.object) < 0)
            {
                cell.object = nullptr;
                cell.minWidth = 1;
                cell.minHeight = 1;
            }
        }
}

void KSplitter::ComputeMinimalExtents()
{
    // Lost controls go first, otherwise their old minimums would still hold their tracks open.
    ForgetLostControls();
    for (Track& column : columns_)
        column.minimal = 0;
    for (Track& row : rows_)
        row.minimal = 0;
    for (int32_t r = 0; r < cells_.Rows(); ++r)
        for (int32_t c = 0; c < cells_.Columns(); ++c)
        {
            const Cell& cell = cells_.At(c, r);
            columns_[size_t(c)].minimal = std::max(columns_[size_t(c)].minimal, cell.minWidth);
            rows_[size_t(r)].minimal = std::max(rows_[size_t(r)].minimal, cell.minHeight);
        }
    // Cell minimums come from controls and are bounded by int32; the + 1 must not wrap.
    for (Track& column : columns_)
        column.minimal = column.minimal < INT32_MAX ? column.minimal + 1 : INT32_MAX;
    for (Track& row : rows_)
        row.minimal = row.minimal < INT32_MAX ? row.minimal + 1 : INT32_MAX;
}

void KSplitter::DistributeExtents(int32_t available, Tracks& tracks)
{
    // Extents below 1 count as 1, so a track with weight 0 still takes part and the sum is
    // positive whenever there are tracks.
    double sum = 0.0;
    for (const Track& track : tracks)
        sum += std::max(track.extent, 1.0);
    const double target = std::max(available, 0);
    // Extents of 100 and 300 in 200 available pixels become 50 and 150. When the sum already
    // matches, the extents are left untouched, so repeated layouts of the same size do not disturb
    // them.
    if (target != sum && sum > 0.0)
    {
        // The upper bound is at least 1 because std::clamp needs its low bound not to exceed the
        // high one. With no room at all, every track ends at 1.
        const double high = std::max(target, 1.0);
        for (Track& track : tracks)
            track.extent = std::clamp(track.extent * target / sum, 1.0, high);
    }
    // The sums are 64-bit, since the differences of many tracks can exceed int32. Each difference
    // is cut to whole pixels, so a track short by less than one pixel counts as fitting.
    int64_t deficit = 0, surplus = 0;
    for (const Track& track : tracks)
    {
        const int64_t d = Truncate(track.extent - track.minimal);
        if (d < 0)
            deficit -= d;
        else
            surplus += d;
    }
    // When the minimums cannot all be met, the proportional split stands and tracks may stay below
    // their minimum.
    if (deficit == 0 || surplus < deficit)
        return;
    // Continuing with 50 and 150 and minimums of 80 and 60: the deficit is 30 and the surplus 90,
    // so the tracks end at 80 and 120. Each track is changed only on its own turn, so the
    // differences equal those of the first pass, and the surplus is enough to bring open down to
    // 0.
    int64_t open = deficit;
    for (Track& track : tracks)
    {
        const int64_t d = Truncate(track.extent - track.minimal);
        if (d < 0)
            track.extent = track.minimal;
        else
        {
            const int64_t give = std::min(d, open);
            track.extent -= double(give);
            open -= give;
        }
    }
}

int32_t KSplitter::GetVerticalSeparatorSize() const
{
    KStyle* style = GetStyle();
    // A negative metric counts as 0, as a negative thickness would make neighbouring tracks
    // overlap.
    return style != nullptr ? std::max(0, style->GetMetric(MetricVerticalSeparator)) : 0;
}

int32_t KSplitter::GetHorizontalSeparatorSize() const
{
    KStyle* style = GetStyle();
    return style != nullptr ? std::max(0, style->GetMetric(MetricHorizontalSeparator)) : 0;
}

int32_t KSplitter::SeparatorStart(const Tracks& tracks, int32_t index, int32_t clientStart, int32_t size) const
{
    // With the client edge at 0, extents of 100 and 50 and a thickness of 4, separator 1 starts at
    // 0 + 4 + 150 = 154. The index must be that of an existing track.
    double start = clientStart + double(index) * size;
    for (int32_t k = 0; k <= index; ++k)
        start += tracks[size_t(k)].extent;
    return Truncate(start);
}

int32_t KSplitter::HitTrack(const Tracks& tracks, int32_t point, int32_t clientStart, int32_t size, int32_t* grab) const
{
    // The last track has no separator behind it, so the loop stops one short; writing the bound as
    // i + 1 keeps it right for an empty vector too.
    for (int32_t i = 0; size_t(i) + 1 < tracks.size(); ++i)
    {
        const int32_t start = SeparatorStart(tracks, i, clientStart, size);
        // A separator starting at 154 with thickness 4 holds 154 to 157. With thickness 0 the
        // range is empty and nothing is hit. The end is computed in 64 bits because start can be
        // as large as INT32_MAX.
        if (point >= start && int64_t(point) <= int64_t(start) + size - 1)
        {
            if (grab != nullptr)
                *grab = point - start;
            return i;
        }
    }
    return -1;
}

KSplitter::Hit KSplitter::HitSeparators(int32_t x, int32_t y, bool remember)
{
    TreeLock tree(this, TreeLockShared);
    Hit hit;
    const KRect& client = GetClientRect();
    if (x < client.left || x > client.right || y < client.top || y > client.bottom)
        return hit;
    // The axes are tested independently, so a point on a crossing yields both indexes. A grab
    // offset is written only on a hit; the other axis keeps its old one.
    hit.column = HitTrack(columns_, x, client.left, GetVerticalSeparatorSize(), remember ? &grabX_ : nullptr);
    hit.row = HitTrack(rows_, y, client.top, GetHorizontalSeparatorSize(), remember ? &grabY_ : nullptr);
    return hit;
}

void KSplitter::MoveSeparator(int32_t position, int32_t index, int32_t size, Tracks& tracks)
{
    TreeLock tree(this, TreeLockExclusive);
    if (index < 0 || size_t(index) + 1 >= tracks.size())
        return;
    const KRect& client = GetClientRect();
    // The axis is recognised by the address of the vector, so callers must pass rows_ or columns_
    // itself; a copy would be measured from the left edge.
    const int32_t leading = &tracks == &rows_ ? client.top : client.left;
    // This becomes the wanted extent of the leading track, which is the position less the client
    // edge and all earlier tracks and separators. With the edge at 0, a first track of 100,
    // thickness 4 and index 1, position 170 gives 66.
    double a = Truncate(double(position) - leading);
    for (int32_t k = 0; k < index; ++k)
        a = Truncate(a - (tracks[size_t(k)].extent + size));
    Track& first = tracks[size_t(index)];
    Track& second = tracks[size_t(index) + 1];
    // The two tracks only trade space, so tracks further on keep their place. A pair of 200 with a
    // wanted 66 splits into 66 and 134, provided both minimums allow it.
    const double pair = Truncate(first.extent + second.extent);
    // The leading minimum is applied last and therefore wins. A pair of 40 with minimums of 30
    // each gives 30 and 10.
    first.extent = std::max(std::min(a, pair - second.minimal), double(first.minimal));
    second.extent = pair - first.extent;
}

// ---------------------------------------------------------------- sizes and layout

void KSplitter::GetMinimalSize(int32_t& width, int32_t& height)
{
    // The lock is exclusive although this is a query, because the track minimums are rewritten and
    // lost controls dropped.
    TreeLock tree(this, TreeLockExclusive);
    ComputeMinimalExtents();
    // Separators lie only between tracks: column minimums of 51, 31 and 21 with thickness 4 need
    // 103 + 8 = 111. The sums are 64-bit and capped at INT32_MAX when returned.
    int64_t w = int64_t(std::max(0, GetColumnCount() - 1)) * GetVerticalSeparatorSize();
    int64_t h = int64_t(std::max(0, GetRowCount() - 1)) * GetHorizontalSeparatorSize();
    for (const Track& column : columns_)
        w += column.minimal;
    for (const Track& row : rows_)
        h += row.minimal;
    width = int32_t(std::min<int64_t>(w, INT32_MAX));
    height = int32_t(std::min<int64_t>(h, INT32_MAX));
}

int32_t KSplitter::GetStretchFlags()
{
    TreeLock tree(this, TreeLockShared);
    int32_t flags = 0;
    for (int32_t r = 0; r < cells_.Rows(); ++r)
        for (int32_t c = 0; c < cells_.Columns(); ++c)
        {
            const KControl* control = cells_.At(c, r).object;
            // Under the shared lock a lost control is skipped and not cleared from its cell. The
            // child test comes first so that a deleted control is not asked for its visibility.
            if (control == nullptr || IndexOfChild(control) < 0 || !control->GetVisibleFlag())
                continue;
            if (control->GetLayoutRatioX() > 0)
                flags |= 1;
            if (control->GetLayoutRatioY() > 0)
                flags |= 2;
        }
    return flags;
}

void KSplitter::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    KPanel::Layout();
    // Minimums must be current before the extents are distributed, and this call also clears the
    // pointers that the placing loop would otherwise follow to deleted controls.
    ComputeMinimalExtents();
    const KRect client = GetClientRect();
    const int32_t v = GetVerticalSeparatorSize(), h = GetHorizontalSeparatorSize();
    // This can be negative when the separators alone are wider than the client area;
    // DistributeExtents then treats it as 0.
    const int64_t width = client.Width() - int64_t(std::max(0, GetColumnCount() - 1)) * v;
    const int64_t height = client.Height() - int64_t(std::max(0, GetRowCount() - 1)) * h;
    DistributeExtents(int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)), columns_);
    DistributeExtents(int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX)), rows_);
    int64_t x = 0;
    for (int32_t c = 0; c < GetColumnCount(); ++c)
    {
        // The right edge is inclusive. A column of 100 at x = 0 ends at 99, a separator of 4 takes
        // 100 to 103, and the next column starts at 104.
        const int64_t right = Truncate(double(x) + columns_[size_t(c)].extent - 1.0);
        int64_t y = 0;
        for (int32_t r = 0; r < GetRowCount(); ++r)
        {
            const int64_t bottom = Truncate(double(y) + rows_[size_t(r)].extent - 1.0);
            if (KControl* control = cells_.At(c, r).object)
                control->PlaceInRect(KRect{int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                                           int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), int32_t(right),
                                           int32_t(bottom)});
            // Capping the next start at INT32_MAX keeps huge extents from pushing later cells out
            // of the int32 range.
            y = std::min<int64_t>(bottom + h + 1, INT32_MAX);
        }
        x = std::min<int64_t>(right + v + 1, INT32_MAX);
    }
}

// ---------------------------------------------------------------- painting, help, input

void KSplitter::Paint(KDrawer* drawer)
{
    KStyle* style = GetStyle();
    if (drawer == nullptr || style == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& client = GetClientRect();
    const int32_t v = GetVerticalSeparatorSize(), h = GetHorizontalSeparatorSize();
    for (int32_t i = 0; i + 1 < GetColumnCount(); ++i)
    {
        // The same function serves hit testing, so a separator is grabbed exactly where it is
        // drawn. Without a drag the index is -1 and no separator is drawn as dragged.
        const int32_t start = SeparatorStart(columns_, i, client.left, v);
        style->DrawSplitter(this, drawer, KRect{start, client.top, start + v - 1, client.bottom}, OrientationVertical,
                            i == dragColumn_);
    }
    for (int32_t i = 0; i + 1 < GetRowCount(); ++i)
    {
        const int32_t start = SeparatorStart(rows_, i, client.top, h);
        style->DrawSplitter(this, drawer, KRect{client.left, start, client.right, start + h - 1}, OrientationHorizontal,
                            i == dragRow_);
    }
}

void KSplitter::GetHelpText(KXMLItem* element)
{
    KPanel::GetHelpText(element);
    KAddControlClassHelp(
        element, "Splitter", "Splitter is typically used to subdivide an area between multiple editors. ",
        {"<control>Drag a separator</control> to resize a row or column.",
         "<control>Drag a crossing of two separators</control> to resize all affected rows and columns."});
}

bool KSplitter::HasHelp() { return true; }

int32_t KSplitter::OnEvent(KSystemEvent& event)
{
    // Events carry window coordinates, whereas the hit test and MoveSeparator work in control
    // coordinates.
    const int32_t x = event.x - GetWindowPositionX();
    const int32_t y = event.y - GetWindowPositionY();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        // Remembering the grab offset keeps the separator from jumping to the pointer. A press at
        // 102 on a separator starting at 100 stores 2, so a move to 130 asks for position 128.
        const Hit hit = HitSeparators(x, y, true);
        if (hit.column >= 0 || hit.row >= 0)
        {
            TreeLock tree(this, TreeLockExclusive);
            dragColumn_ = hit.column;
            dragRow_ = hit.row;
            Invalidate();
        }
        return 1;
    }
    case KSystemEvent::LeftButtonUp:
    {
        TreeLock tree(this, TreeLockExclusive);
        dragColumn_ = -1;
        dragRow_ = -1;
        Invalidate();
        return 1;
    }
    case KSystemEvent::MouseMove:
    {
        TreeLock tree(this, TreeLockExclusive);
        // Moves without the left button held are consumed but change nothing, even if a drag index
        // is still set.
        if (!GetLeftPressedFlag())
            return 1;
        bool dragged = false;
        if (dragColumn_ >= 0)
        {
            MoveSeparator(x - grabX_, dragColumn_, GetVerticalSeparatorSize(), columns_);
            dragged = true;
        }
        if (dragRow_ >= 0)
        {
            MoveSeparator(y - grabY_, dragRow_, GetHorizontalSeparatorSize(), rows_);
            dragged = true;
        }
        // At a crossing both axes have moved by now, so one layout covers both.
        if (dragged)
            UpdateLayout();
        return 1;
    }
    default: break;
    }
    return KPanel::OnEvent(event);
}

int32_t KSplitter::GetCursor(int32_t x, int32_t y, void** handle)
{
    TreeLock tree(this, TreeLockShared);
    // A running drag decides the cursor before the pointer's position does, because the pointer
    // can leave the separator once a minimum stops it.
    Hit hit{dragColumn_, dragRow_};
    // Mere hovering must not overwrite the grab offsets, hence false.
    if (hit.column < 0 && hit.row < 0)
        hit = HitSeparators(x, y, false);
    if (hit.column >= 0 && hit.row >= 0)
        return KStdCursorSize;
    if (hit.column >= 0)
        return KStdCursorArrowLeftRight;
    if (hit.row >= 0)
        return KStdCursorArrowUpDown;
    return KPanel::GetCursor(x, y, handle);
}

// ---------------------------------------------------------------- description and state

void KSplitter::LoadFromXml(KXMLItem* element)
{
    KPanel::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    // Without the attribute, the type chosen by the constructor stays.
    if (element->FindAttribute(KString::FromLiteral("background")) >= 0)
        SetControlTypeField(KReadIntAttribute(element, "background", 0) != 0 ? KControlTypeControl
                                                                             : KControlTypeNoBackground);
    // A description gets at least one cell, while SetDimensions itself also accepts 0.
    const int32_t columns = std::clamp(KReadIntAttribute(element, "columns", 1), 1, MaxTracks);
    const int32_t rows = std::clamp(KReadIntAttribute(element, "rows", 1), 1, MaxTracks);
    SetDimensions(columns, rows);
    // Three children in a 2 x 2 grid fill the upper row and the lower left cell, and the last cell
    // is emptied. Children beyond the number of cells get none. Since later cells overwrite the
    // weights, the lowest control in a column sets its width weight and the rightmost in a row its
    // height weight.
    int32_t next = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            SetCell(c, r, next < GetChildCount() ? GetChild(next++) : nullptr);
}

bool KSplitter::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockExclusive);
    KPanel::SaveState(element);
    for (int32_t i = 0; i < GetRowCount(); ++i)
        element->SetAttributeDouble(TrackKey("row", i), rows_[size_t(i)].extent);
    // The prefix is plural here but not for rows. LoadState builds the same keys, so changing
    // either one would lose extents already saved.
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        element->SetAttributeDouble(TrackKey("columns", i), columns_[size_t(i)].extent);
    return true;
}

void KSplitter::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KPanel::LoadState(element);
    // Only tracks of the present grid are read, so the grid must be set up first. The values act
    // as weights for the next layout: a saved 200 and 600 in 400 pixels become 100 and 300, if the
    // minimums allow.
    for (int32_t i = 0; i < GetRowCount(); ++i)
        rows_[size_t(i)].extent = ReadExtent(element, TrackKey("row", i), rows_[size_t(i)].extent);
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        columns_[size_t(i)].extent = ReadExtent(element, TrackKey("columns", i), columns_[size_t(i)].extent);
}
