#pragma once
// KEnvelopeGraph: the editable graph of an envelope inside a graph editor. The user selects, drags,
// inserts and deletes points, bends a segment with its curvature handle, widens a point's smoothing
// with its controller, draws freehand, erases by sweeping and opens the envelope menu. Every change
// is posted through OnChange and OnChangeNotify (the graph is the sender), never fired inside the
// point lock. The graph also serves envelope presets.
//
// Points are guarded by GetPointLock() (the owner's lock, else ownLock): every access below holds
// it. Pixel positions are editor coordinates; pointer events arrive in root-window coordinates and
// are made editor-relative first.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/KGeometry.h"
#include "core/KString.h"
#include "dsp/KEnvelopeGraphBase.h"
#include "dsp/KEnvelopePresetBase.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/editors/KGraph.h"

class KContentDataRef;
class KControl;
class KGraphEditor;
class KSystemEvent;
class KXMLItem;

class KEnvelopeGraph : public KGraphWithRanges<KEnvelopeGraphBase>, public KEnvelopePresetBase
{
public:
    // Flag bits of KGraph::flags beside the graph base's own (0x02, 0x04, 0x08).
    static constexpr uint32_t FlagShowPoints = 0x01;     // points, controllers and handles drawn
    static constexpr uint32_t FlagDragging = 0x10;       // a drag (dragMode) is in progress
    static constexpr uint32_t FlagFill = 0x20;           // fill between curve and fillBaseline
    static constexpr uint32_t FlagChangePending = 0x80;  // a change waits for a button release
    static constexpr uint32_t FlagPostAtOnce = 0x400;    // every change is posted at once
    static constexpr uint32_t FlagOwnsEnvelope = 0x800;  // mirrors OwnsEnvelope()
    // Set by the constructor: 0x01, 0x02, 0x20, 0x40, 0x100, 0x200, 0x400 and 0x800.
    static constexpr uint32_t InitialFlags = 0x01 | 0x02 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800;

    // Drag modes (dragMode, meaningful while FlagDragging is set).
    enum DragMode : int32_t
    {
        DragRubberBand = 0,
        DragPoint = 1,
        DragSelection = 2,
        DragCurvature = 3,
        DragSegment = 4,
        DragSmoothingLeft = 5,
        DragSmoothingRight = 6,
    };

    // Standard cursor numbers the graph answers.
    static constexpr int32_t CursorArrow = 0;
    static constexpr int32_t CursorLink = 4;
    static constexpr int32_t CursorPen = 6;
    static constexpr int32_t CursorMove = 9;
    static constexpr int32_t CursorArrowUD = 11;
    static constexpr int32_t CursorArrowLR = 12;

    static constexpr int32_t StepValueCount = 32;
    static constexpr double FineStep = 0.0001;      // Shift drags: part of the range per pixel
    static constexpr double CurvatureStep = 0.005;  // relative curvature per pixel
    static constexpr double WheelStep = 0.05;       // smoothing per wheel step

    struct ValuePoint
    {
        double x = 0.0;
        double y = 0.0;
    };

    // The text of a point while it is dragged; unset: the editor's point formatter.
    using PointLabel = std::function<KString(KEnvelopeGraph* graph, const KEnvelopePoint& point)>;
    // The envelope menu: editor, pointer position (editor coordinates), the points it acts on,
    // whether it was opened off a point itself.
    using MenuRunner = std::function<void(KEnvelopeGraph* graph, KGraphEditor* editor, KPoint position,
                                          const std::vector<KEnvelopePoint*>& points, bool noPointHit)>;

    // [user-interface] An owned empty envelope, InitialFlags, the axes 0..10 step 1.
    KEnvelopeGraph();
    // [user-interface] Deletes the envelope when owned; cancels queued change records.
    ~KEnvelopeGraph() override;

    // ------------------------------------------------------------ KGraph slots, each [user-interface]
    // Painted in KEnvelopeGraphPaint.cpp: copies the envelope under the point lock, builds a fresh
    // computer from the copy, draws from it and swaps it into `computer` under the lock.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // OnMouse.
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;
    int32_t GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers) override;
    // The six "controlitem" lines of the gestures.
    void GetHelpText(KXMLItem* help) override;
    // The ranges and the view mapping, remembers the editor, then AttachAxes.
    void Attach(KGraphEditor* editor) override;
    // [user-interface] DetachEditor.
    void Detach(KGraphEditor* editor) override;
    // SaveGraph / LoadGraph.
    bool SaveState(KXMLItem* element) override { return SaveGraph(element); }
    void LoadState(KXMLItem* element) override { LoadGraph(element); }

    // ------------------------------------------------------------ KEnvelopePresetBase
    KEnvelope* GetEnvelope() override { return envelope; }
    KSynchronizer* GetLock() override { return GetPointLock(); }
    // [any thread] Posts OnChange, then OnChangeNotify.
    void NotifyChanged() override;
    // [user-interface] The picture of a preset for the preset windows: when the preset's "minx",
    // "maxx", "miny" and "maxy" (absent ones read as the current value written with 6 decimals)
    // equal the current ranges, its curve is drawn into a 48 x 48 bitmap scaled by the window's
    // style and the content shows (and owns) it. False, and nothing changed, otherwise.
    // (Defined in KEnvelopeGraphThumbnail.cpp.)
    bool MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window);

    // ------------------------------------------------------------ model
    // [any thread] Rebuilds the computer under the point lock and has the attached editor repaint
    // through its invalidator.
    void Recompute() override;
    // [user-interface] Like the base's, keeping FlagOwnsEnvelope; SetPointList also clears FlagDragging.
    void CreatePointList();
    void SetPointList(KEnvelope* newEnvelope, bool owned);
    // [user-interface] With FlagPostAtOnce: posts both events (whatever the argument); else
    // FlagChangePending becomes the argument.
    void MarkChanged(bool changed);
    // [user-interface] The envelope into / from the element with the envelope's store routine.
    bool SaveGraph(KXMLItem* element);
    void LoadGraph(KXMLItem* element);
    // [user-interface] The editor that attached last (null when none); cleared by DetachEditor.
    KGraphEditor* GetEditor() const { return attachedEditor; }
    // [user-interface] The graph leaves the editor (or the editor goes away): forgets it when it is
    // the attached one and takes the own lock back when the editor paints under it. Owners call it
    // after KGraphEditor::RemoveGraph, before either of the two is destroyed.
    void DetachEditor(KGraphEditor* goingEditor);

    // ------------------------------------------------------------ mapping (editor pixels)
    // Hit tests truncate towards zero; painting takes the nearest integer, halves going up.
    int32_t HitColumn(double x) const;
    int32_t HitRow(double y) const;
    int32_t PaintColumn(double x) const;
    int32_t PaintRow(double y) const;
    double ValueX(double pixel) const { return mapping.FromPixelX(pixel); }
    double ValueY(double pixel) const { return mapping.FromPixelY(pixel); }

    // ------------------------------------------------------------ hit tests, each holds the point lock
    // The first point with |px - x| <= 5 and |py - y| < 6; -1 for none.
    int32_t FindPointAt(int32_t x, int32_t y);
    // The first segment with a curvature handle within 4 pixels horizontally and less than 5
    // vertically; -1 for none.
    int32_t FindCurvatureHandle(int32_t x, int32_t y);
    // The handle of the segment starting at index, in envelope units; false when it has none.
    bool GetCurvatureHandle(int32_t index, double& x, double& y);
    // The first point (of at least two) at most 5 pixels away vertically whose column is less than
    // 9 pixels away or whose smoothing extent covers x; left tells the side. -1 for none.
    int32_t FindSmoothingController(int32_t x, int32_t y, bool& left);
    // The segment whose curve passes within 2 pixels of y at x (never the last point); -1 for none.
    int32_t FindSegment(int32_t x, int32_t y);
    // The selected points, or all points when none is selected.
    std::vector<KEnvelopePoint*> CollectSelected();
    // The curvature text of the segment that starts at the point ("25%", "10% x 25%", "3 stairs",
    // ...); empty for a type without one. (henvp: defined in KEnvelopeGraphPaint.cpp.)
    static KString GetCurvatureText(const KEnvelopePoint& point);

    // ------------------------------------------------------------ snapping
    // The value of a pixel; with snap normalised to the envelope's range, snapped to the editor's
    // grid and mapped back.
    double SnapValueX(KGraphEditor* editor, int32_t pixel, bool snap);
    double SnapValueY(KGraphEditor* editor, int32_t pixel, bool snap);

    // ------------------------------------------------------------ gestures, each [user-interface]
    // The mouse and key handling; true when the event was handled.
    bool OnMouse(KGraphEditor* editor, KSystemEvent& event);
    // Freehand drawing over the columns swept since previousX.
    void DrawAt(KGraphEditor* editor, int32_t x, int32_t y, int32_t previousX);
    // Deletes the points that are neither fixed nor locked in the swept columns.
    void EraseColumns(KGraphEditor* editor, int32_t x, int32_t y, int32_t previousX);
    // Inserts a point at the pixel; direction = previousX - x while drawing, 0 otherwise.
    void InsertPointAt(KGraphEditor* editor, int32_t x, int32_t y, int32_t direction);
    // Removes the point there unless it is fixed or locked or the envelope has minPoints or fewer.
    bool RemovePointAt(KGraphEditor* editor, int32_t x, int32_t y);
    // The own lock as the editor's paint lock when it has none; the axes for OverrideUnitsX/Y.
    void AttachAxes(KGraphEditor* editor);
    // The envelope menu (KEnvelopeGraphMenu), run on the stack; menuRunner replaces it when set.
    virtual void ShowMenu(KGraphEditor* editor, KPoint position, const std::vector<KEnvelopePoint*>& points,
                          bool noPointHit);

    // ------------------------------------------------------------ state
    int32_t dragMode = DragRubberBand;
    int32_t currentPoint = -1;
    KEnvelopePoint* segmentStart = nullptr;
    KEnvelopePoint* segmentEnd = nullptr;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    ValuePoint selectionStart;  // the rubber band's start corner (where the drag began)
    ValuePoint selectionEnd;    // its end corner (the pointer)
    int32_t minPoints = 0;
    int32_t maxPoints = 2147483647;
    PointLabel pointLabel;
    MenuRunner menuRunner;
    double fillBaseline = 0.0;
    int32_t stepCount = -1;
    float stepValues[StepValueCount] = {};
    KAxisRendererIntegers axisX{0, 10, 1};
    KAxisRendererIntegers axisY{0, 10, 1};

private:
    // Moves of drag modes 1 to 6.
    void DragPoints(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers);
    void DragCurvatureTo(KGraphEditor* editor, int32_t x, int32_t y);
    void DragSegmentTo(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers);
    void DragSmoothingTo(int32_t x);
    void EndRubberBand(uint8_t modifiers);
    bool OnWheel(KGraphEditor* editor, int32_t x, int32_t y, int32_t delta);
    bool OnKeyUp(KGraphEditor* editor, const KSystemEvent& event);
    void OnRightButtonUp(KGraphEditor* editor, int32_t x, int32_t y);
    bool OnDoubleClick(KGraphEditor* editor, int32_t x, int32_t y);
    void Repaint(KGraphEditor* editor);
    // The hit tests of a left press under the point lock; true when a rubber band started.
    bool StartDrag(int32_t x, int32_t y, bool shift);
    // The index of the point (by address), -1 when it is gone.
    int32_t IndexOf(const KEnvelopePoint* point) const;
    // Puts the computer a paint built into `computer` under the point lock; the old one is freed
    // after the lock is given back. (henvp: defined in KEnvelopeGraphPaint.cpp.)
    void SwapComputer(std::unique_ptr<KEnvelopeComputer>& fresh);

    KGraphEditor* attachedEditor = nullptr;  // guarded by the point lock (Recompute reads it)
};
