#pragma once
// KGraphEditor: shows one or more graphs over a common coordinate system: a plot with a grid,
// axis lines and value labels, two zoomers choosing the visible part of the data range, pointer and
// key zooming and scrolling, a pointer read-out and a hint text a graph sets while it paints. The
// editor owns no data; the graphs are not owned either.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/KControlInvalidator.h"
#include "core/KLock.h"
#include "core/KSortedDoubles.h"
#include "core/KString.h"
#include "ui/controls/KControl.h"
#include "ui/editors/KGraph.h"

class KAxisRendererList;
class KZoomer;

class KGraphEditor : public KControl
{
public:
    // Option bits of the control's flag word (above the bits KControl uses).
    static constexpr uint32_t OptionShowZoomerX = 0x01;
    static constexpr uint32_t OptionShowZoomerY = 0x02;
    static constexpr uint32_t OptionBottomLabels = 0x04;
    static constexpr uint32_t OptionLeftLabels = 0x08;
    static constexpr uint32_t OptionAxisLines = 0x10;
    static constexpr uint32_t OptionPointerReadout = 0x20;
    static constexpr uint32_t StateZoomRectangle = 0x40;
    static constexpr uint32_t StateScrollDrag = 0x80;
    static constexpr uint32_t OptionRightLabels = 0x100;

    // The plot insets: top 5; left 41 with left labels, right 41 with right labels, bottom 17
    // with bottom labels, else 5.
    static constexpr int32_t LabelInset = 41;
    static constexpr int32_t BottomLabelInset = 17;
    static constexpr int32_t PlainInset = 5;

    using ValueFormatter = std::function<KString(KGraphEditor* editor, double value)>;
    using PointFormatter = std::function<KString(KGraphEditor* editor, double x, double y)>;

    // [user-interface] The control with its corner layout, "ZoomerX" (bottom) and "ZoomerY" (right).
    KGraphEditor(KControl* parent, const KString& id);
    ~KGraphEditor() override;

    // ------------------------------------------------------------ slots, each [user-interface]
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    void GetOptimalSize(int32_t& width, int32_t& height) override;
    int32_t GetStretchFlags() override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    void Actualise() override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ operations, each [user-interface]
    // Appends the graph (not owned); with takeRange and as the first graph, the editor's ranges
    // become the graph's; an overlay painter for a graph with FlagOverlay; Attach; repaint.
    void AddGraph(KGraph* graph, bool takeRange);
    // Removes the graph (its overlay painter too); nothing when it is not shown here.
    void RemoveGraph(KGraph* graph);
    // The vertical view from ZoomerY (it runs from the top), re-layout, every graph's Attach.
    void UpdateVisibleRange();
    void UpdateVisibleRange(KOnNotifyParams*) { UpdateVisibleRange(); }
    void SetXFormatter(ValueFormatter formatter);
    void SetYFormatter(ValueFormatter formatter);
    void SetRightYFormatter(ValueFormatter formatter);
    void SetPointFormatter(PointFormatter formatter);
    KString FormatX(double value);
    KString FormatY(double value);
    KString FormatRightY(double value);
    KString FormatPoint(double x, double y);
    // Called by graphs from their Paint: the text replaces the pointer read-out of this paint;
    // colour alpha 0 means the style's colour.
    void SetHint(const KString& text, KColor colour = 0);
    // Fractions of the full range under a pixel (control coordinates).
    double PixelToValueX(int32_t x) const;
    double PixelToValueY(int32_t y) const;
    void ZoomInAt(int32_t x, int32_t y);
    void ZoomOutAt(int32_t x, int32_t y);
    // The nearest grid position of the last paint (0 and 1 always count); the value itself when
    // the last paint recorded no grid lines on that axis.
    double SnapToGridX(double fraction);
    double SnapToGridY(double fraction);
    // Draws a value label (a hint box) next to the pointer inside the plot.
    void DrawHint(KDrawer* drawer, const KString& text, int32_t pointerX, int32_t pointerY, KColor colour);

    // ------------------------------------------------------------ options and view
    bool HasOption(uint32_t bit) const { return (options & bit) != 0; }
    void SetOption(uint32_t bit, bool on);
    void SetRange(double minimumX, double maximumX, double minimumY, double maximumY);
    void SetRightRange(double minimum, double maximum);
    void SetDefaultAxisRenderers(KAxisRendererList* x, KAxisRendererList* y, KAxisRendererList* y2);
    // Renderers a graph installs when it attaches; used before the defaults.
    void SetGraphAxisRenderers(KAxisRendererList* x, KAxisRendererList* y, KAxisRendererList* y2);
    KZoomer* GetZoomerX() const { return zoomerX; }
    KZoomer* GetZoomerY() const { return zoomerY; }
    const std::vector<KGraph*>& GetGraphs() const { return graphs; }
    // [any thread] The lock held while the graphs paint; a graph may install its own.
    KSynchronizer* GetPaintLock() const { return paintLock; }
    void SetPaintLock(KSynchronizer* lock) { paintLock = lock; }
    // [any thread] Repaint requests from other threads.
    KControlInvalidator& GetInvalidator() { return *invalidator; }

    // Geometry in control coordinates, inclusive; set by Layout.
    KRect plotRect{0, 0, -1, -1};
    KRect frameRect{0, 0, -1, -1};
    KRect overlayRect{0, 0, -1, -1};
    int32_t xLabelSpacing = 60;
    int32_t yLabelSpacing = 30;
    int32_t xGridSubdivisions = 4;
    int32_t yGridSubdivisions = 4;
    double minX = 0.0, maxX = 1.0;
    double minY = 0.0, maxY = 1.0;
    double minY2 = 0.0, maxY2 = 1.0;
    double viewXStart = 0.0, viewXEnd = 1.0;
    double viewYStart = 0.0, viewYEnd = 1.0;

    // [user-interface] The plot insets of the current options (top 5; the others 41, 17 or 5).
    void GetPlotInsets(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // [user-interface] The grid positions the last paint recorded (fractions of the full range).
    const KSortedDoubles& GetXGridValues() const { return xGridValues; }
    const KSortedDoubles& GetYGridValues() const { return yGridValues; }

protected:
    // The plot rectangle from a client area.
    KRect PlotFromClient(const KRect& client) const;

    // The three colours of the grid and the labels, from the style colour 1.
    struct GridColours
    {
        KColor text = 0;
        KColor major = 0;
        KColor minor = 0;
    };
    void PaintVerticalGrid(KDrawer* drawer, const GridColours& colours, const KRect& client);
    void PaintHorizontalGrid(KDrawer* drawer, const GridColours& colours, const KRect& client);
    void PaintRightLabels(KDrawer* drawer, const GridColours& colours, const KRect& client);
    void PaintGraphs(KDrawer* drawer);
    // The pointer in control coordinates, or false when it is unknown or outside the control.
    bool GetPointerInControl(int32_t& x, int32_t& y) const;
    // The zoomers' click events.
    void OnZoomerClick(KOnClickParams* params);
    // Shows or hides the zoomers as the options say.
    void ApplyZoomerVisibility();

    uint32_t options = OptionShowZoomerX | OptionShowZoomerY | OptionBottomLabels | OptionLeftLabels | OptionAxisLines;
    std::vector<KGraph*> graphs;
    ValueFormatter xFormatter, yFormatter, y2Formatter;
    PointFormatter pointFormatter;
    KZoomer* zoomerX = nullptr;
    KZoomer* zoomerY = nullptr;
    KAxisRendererList* defaultX = nullptr;
    KAxisRendererList* defaultY = nullptr;
    KAxisRendererList* defaultY2 = nullptr;
    KAxisRendererList* graphX = nullptr;
    KAxisRendererList* graphY = nullptr;
    KAxisRendererList* graphY2 = nullptr;
    KSortedDoubles xGridValues;
    KSortedDoubles yGridValues;
    double selection[4] = {0.0, 0.0, 0.0, 0.0};  // x0, y0, x1, y1 as fractions
    std::unique_ptr<KControlInvalidator> invalidator;
    KSynchronizer* paintLock = nullptr;
    KString hintText;
    KColor hintColour = 0;
};
