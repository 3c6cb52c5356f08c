#pragma once
// KGraph: a drawable, editable model that a graph editor hosts. The editor owns the view (zoomers,
// grid, plot rectangle); a graph brings its data, paints itself into the editor's plot, handles the
// pointer there, picks the cursor, adds help lines and keeps a view state. A graph that asks for an
// overlay painter is painted only through that transparent child control, so it can be repainted
// without the grid and the other graphs.
#include <cstdint>
#include <memory>

#include "core/KObject.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"

class KGraphEditor;
class KSystemEvent;
class KXMLItem;

class KGraph : public KObject
{
public:
    // Flag bits; bits 0x10 and above 16 belong to the subclasses.
    static constexpr uint32_t FlagTakesEvents = 0x01;  // bar graphs: also outlines every bar
    static constexpr uint32_t FlagVisible = 0x02;
    static constexpr uint32_t FlagOverlay = 0x04;    // painted only through its overlay painter
    static constexpr uint32_t FlagPaintLast = 0x08;  // painted after the other graphs
    static constexpr uint32_t FlagSubclass = 0x10;

    class KOverlayPainter;

    KGraph();
    ~KGraph() override;
    KGraph(const KGraph&) = delete;
    KGraph& operator=(const KGraph&) = delete;

    // ------------------------------------------------------------ slots, each [user-interface]
    // The own colour when its alpha is not 0, else the drawer's style colour of the colour index;
    // the alpha times the opacity, clamped to 0..255, truncated, at least 1.
    virtual void GetDrawColor(KColor& colour, KGraphEditor* editor, KDrawer* drawer);
    // The graph's extent in its own units; 0, 1, 0, 1 here.
    virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY);
    virtual void Paint(KGraphEditor* editor, KDrawer* drawer);
    // Non-zero when the graph used the event (pointer coordinates are the root window's).
    virtual int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event);
    // A standard cursor index for the pointer (editor coordinates), or -1 to leave it to the editor.
    virtual int32_t GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers);
    // Adds the graph's own help lines to the editor's help page.
    virtual void GetHelpText(KXMLItem* help);
    // Bound to an editor, or the editor's view or layout changed.
    virtual void Attach(KGraphEditor* editor);
    // The editor lets the graph go (removed, or the editor is destroyed): forget what points at it.
    virtual void Detach(KGraphEditor* editor);
    // The graph's view state into the element; true when something was written.
    virtual bool SaveState(KXMLItem* element);
    virtual void LoadState(KXMLItem* element);

    bool HasFlags(uint32_t bits) const { return (flags & bits) == bits; }

    uint32_t flags = FlagTakesEvents | FlagVisible;
    KOverlayPainter* overlayPainter = nullptr;  // a child control of the editor; not owned here
    // The editor that shows the graph (set by AddGraph): a graph destroyed first leaves it.
    KGraphEditor* hostEditor = nullptr;
    int32_t colorIndex = 1;
    KColor color = 0;  // alpha 0: the style colour of the colour index
    float opacity = 1.0f;
};

// The transparent child of a graph editor that paints one graph on its own (type "nobackground",
// an overlay control, transparent for the pointer, never takes input).
class KGraph::KOverlayPainter : public KControl
{
public:
    // [user-interface]
    KOverlayPainter(KGraphEditor* editor, KGraph* graph);
    ~KOverlayPainter() override;
    // [user-interface] The graph painted through a drawer moved by minus the editor's overlay
    // origin and limited to the overlay's size, so the graph paints in editor coordinates.
    void Paint(KDrawer* drawer) override;

    // [any thread] Repaint requests for this overlay alone.
    KControlInvalidator& GetInvalidator() { return *invalidator; }

    KGraph* graph;
    KGraphEditor* editor;

private:
    std::unique_ptr<KControlInvalidator> invalidator;
};

// The view mapping of a graph over a data object with ranges: Attach copies the object's ranges
// and maps them onto the editor's visible fractions and plot rectangle.
//   pixel x = (x + offsetX) * scaleX + originX,  x = (pixel - originX) * inverseScaleX - offsetX
// and the same for y with the origin at the plot's bottom. A zero span maps with scale 0 and the
// graph paints nothing.
// Toward zero, held to the int32 range (a NaN gives 0), so that extreme zooms or values can
// never overflow a pixel position.
int32_t KTruncPixel(double value);

struct KGraphMapping
{
    double offsetX = 0.0, scaleX = 0.0, inverseScaleX = 0.0, originX = 0.0;
    double offsetY = 0.0, scaleY = 0.0, inverseScaleY = 0.0, originY = 0.0;
    double rangeScaleX = 0.0, rangeScaleY = 0.0;  // 1 / (max - min); 0 for an empty range
    double minX = 0.0, maxX = 1.0, minY = 0.0, maxY = 1.0;

    // [user-interface] From the ranges, the editor's view fractions and plot rectangle.
    void Compute(KGraphEditor* editor, double minimumX, double maximumX, double minimumY, double maximumY);
    bool IsEmpty() const { return scaleX == 0.0 || scaleY == 0.0; }
    double ToPixelX(double x) const { return (x + offsetX) * scaleX + originX; }
    double ToPixelY(double y) const { return (y + offsetY) * scaleY + originY; }
    double FromPixelX(double p) const { return (p - originX) * inverseScaleX - offsetX; }
    double FromPixelY(double p) const { return (p - originY) * inverseScaleY - offsetY; }
};

// A graph over a data base B that answers GetRange (minimum x, maximum x, minimum y, maximum y).
template <class B>
class KGraphWithRanges : public B, public KGraph
{
public:
    using B::B;
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override
    {
        B::GetDataRange(minX, maxX, minY, maxY);
    }
    // [user-interface] Copies the data's ranges and computes the mapping.
    void Attach(KGraphEditor* editor) override
    {
        double a = 0.0, b = 1.0, c = 0.0, d = 1.0;
        B::GetDataRange(a, b, c, d);
        mapping.Compute(editor, a, b, c, d);
    }

    KGraphMapping mapping;
};
