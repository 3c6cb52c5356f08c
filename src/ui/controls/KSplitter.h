#pragma once
// KSplitter: a grid of cells, one control per cell, with draggable separators between the columns
// and between the rows. Each column has a width and each row a height; they start as weights and
// become pixel extents at the first layout, later layouts rescale them in proportion. Dragging a
// separator moves space between its two neighbours, dragging a crossing moves both at once. The
// extents belong to the window's persisted state.
#include <cstdint>
#include <vector>

#include "core/KGeometry.h"
#include "ui/controls/KPanel.h"

class KSplitter : public KPanel
{
public:
    // One cell: the minimum its control asked for when it was put there, and the control (a
    // child of the splitter, not owned by the cell; none for an empty cell). A plain record: the
    // grid zero-fills new cells.
    struct Cell
    {
        int32_t minWidth;
        int32_t minHeight;
        KControl* object;
    };
    // A column or a row: a weight until the first layout, then its extent in pixels.
    struct Track
    {
        double extent = 100.0;
        int32_t minimal = 1;
    };
    using Tracks = std::vector<Track>;

    // What HitSeparators finds: the separator indexes under the point, -1 each for none.
    struct Hit
    {
        int32_t column = -1;
        int32_t row = -1;
    };

    // Descriptions and callers cannot ask for more columns or rows than this (each cell costs
    // memory and every layout visits every cell).
    static constexpr int32_t MaxTracks = 256;
    // Extents read from a saved state are kept within this, so the layout sums stay finite.
    static constexpr double MaxExtent = 1e9;
    // The style metrics of the separators' thickness.
    static constexpr int32_t MetricHorizontalSeparator = 23;
    static constexpr int32_t MetricVerticalSeparator = 24;

    // [user-interface] A panel ("nobackground" when not framed) without cells; the style's size of
    // its type.
    KSplitter(KControl* parent, const KString& id, bool framed);
    ~KSplitter() override;

    // ------------------------------------------------------------ slots
    // "background", "columns", "rows"; then the children fill the cells row by row.
    void LoadFromXml(KXMLItem* element) override;
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // 1 when a visible cell control stretches horizontally, 2 vertically.
    int32_t GetStretchFlags() override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    // "size" on a crossing, "arrowlr" on a column separator, "arrowud" on a row separator.
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // "row0", "row1", ... then "columns0", "columns1", ...
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ the grid, each [user-interface]
    // and under the tree lock (exclusive).
    // Counts are kept within 0..MaxTracks. New cells are empty (1 x 1), new tracks weigh 100.
    void SetDimensions(int32_t columns, int32_t rows);
    // The control (a child of the splitter, or none) into the cell; a cell outside the grid is
    // ignored. The control's minimal size becomes the cell's, its layout ratios the weights of its
    // column and row.
    void SetCell(int32_t column, int32_t row, KControl* control);
    // Every track's minimum from its cells (the largest cell minimum + 1).
    void ComputeMinimalExtents();
    // Scales the extents to the available pixels and, when all minimums fit, raises the tracks
    // below their minimum with space from the first tracks that have room.
    static void DistributeExtents(int32_t available, Tracks& tracks);
    // The separators under the point (control coordinates); remember keeps the grab offsets.
    // Tree lock shared.
    Hit HitSeparators(int32_t x, int32_t y, bool remember);
    // Moves the leading edge of separator index (of thickness size) to position (control
    // coordinates), between its two neighbouring tracks; neither gets below its minimum unless
    // both cannot be met, when the leading one keeps it.
    void MoveSeparator(int32_t position, int32_t index, int32_t size, Tracks& tracks);

    // ------------------------------------------------------------ fields
    int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    int32_t GetRowCount() const { return static_cast<int32_t>(rows_.size()); }
    Tracks& GetColumns() { return columns_; }
    Tracks& GetRows() { return rows_; }
    // Null outside the grid.
    const Cell* GetCell(int32_t column, int32_t row) const;
    int32_t GetDragColumn() const { return dragColumn_; }
    int32_t GetDragRow() const { return dragRow_; }
    // The separators' thickness from the style (0 without one).
    int32_t GetVerticalSeparatorSize() const;
    int32_t GetHorizontalSeparatorSize() const;

private:
    // Where separator index begins along the axis: the client edge, the extents before and after
    // it and the separators before it.
    int32_t SeparatorStart(const Tracks& tracks, int32_t index, int32_t clientStart, int32_t size) const;
    // The first separator along the axis that holds the point, or -1; grab (when given) gets the
    // distance from its start.
    int32_t HitTrack(const Tracks& tracks, int32_t point, int32_t clientStart, int32_t size, int32_t* grab) const;
    // A cell's control that is no longer a child (it was deleted) is forgotten.
    void ForgetLostControls();

    KCellGrid<Cell> cells_;
    Tracks rows_;
    Tracks columns_;
    int32_t dragColumn_ = -1;
    int32_t dragRow_ = -1;
    int32_t grabX_ = 0;
    int32_t grabY_ = 0;
};
