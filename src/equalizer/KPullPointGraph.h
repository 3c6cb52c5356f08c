// KPullPointGraph: the draggable band points of the equalizer display. One point per band with
// two width handles, hosted by a graph editor: hit tests, dragging (Ctrl fine, Shift keeps the
// frequency, Alt the gain), width handles that put the pointer back so they work on relative
// motion, the wheel on the width, double clicks that toggle a band or enable the nearest
// disabled one, cursors, painting and the "point" list form.
//
// The points are the equalizer's own band records (KPullPointList holds pointers to them, never
// owns them): the equalizer always has eight bands, whatever a document holds.
//
// Threads: everything runs on the user-interface thread. Point changes and painting hold the data
// lock (the equalizer's band lock), which the filter design also takes. Notifications are posted
// to the event processor and run after the current window message, in the order posted.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/KEvent.h"
#include "core/KLock.h"
#include "equalizer/KEqualizerBand.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KCaptionButton.h"  // KOnItemParams
#include "ui/editors/KGraph.h"

class KXMLStorage;

using KOnPointParams = KOnItemParams<int32_t>;

// The points and their value range.
class KPullPointList
{
public:
    using Point = KEqualizerBand;

    int32_t Count() const { return int32_t(points.size()); }
    Point* At(int32_t index) const { return index >= 0 && index < Count() ? points[size_t(index)] : nullptr; }
    // The index of the record, or -1.
    int32_t IndexOf(const Point* point) const;
    // Frequency and gain into the list's range, q into 0 .. 1, type into 0 .. 8, and every other
    // band field into its range (KEqualizerBand::Clamp).
    void ClampPoints();

    std::vector<Point*> points;  // not owned
    double minX = 0.0, maxX = 1.0, minY = 0.0, maxY = 1.0;
};

// The ten mark colours of the bands (band i uses entry i), opaque.
const KColor* KPullPointColours();

// "Q" and a line break, then the point's Q with two decimals.
KString KEqualizerFormatPointQ(const KEqualizerBand& point);

// The bitmap's centre at (x, y): left = x - width / 2, top = y - height / 2 (integer halves),
// source origin (0, 0). An empty bitmap draws nothing.
void KBitBltCentered(KDrawer& drawer, int32_t x, int32_t y, KBitmap* bitmap, int32_t opacity, KColorOp op);

class KPullPointGraph : public KGraph
{
public:
    using Point = KPullPointList::Point;

    // The radius of a point without an image.
    static constexpr int32_t DefaultRadius = 5;
    // The standard cursors.
    static constexpr int32_t CursorMove = 9;
    static constexpr int32_t CursorHollow = 13;
    static constexpr int32_t CursorArrowLR = 12;
    // How far beside a point its width handle answers (plus the radius).
    static constexpr int32_t HandleReach = 50;

    KPullPointGraph();
    ~KPullPointGraph() override;

    // ------------------------------------------------------------ slots, each [user-interface]
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;
    int32_t GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers) override;
    void GetHelpText(KXMLItem* help) override;
    void Attach(KGraphEditor* editor) override;
    // The editor goes (or lets the graph go) in the middle of a drag: the drag and its host
    // gesture end, the grabbed index is released.
    void Detach(KGraphEditor* editor) override;

    // [user-interface] Every point as a "point" child (appended) / the points from the "point"
    // children (every band reset and disabled first, at most as many as there are bands).
    void Store(KXMLItem* element);
    void Load(KXMLItem* element);
    // Both directions of Store and Load.
    void SerializePoints(KXMLStorage& storage);
    // Keeps the points: storing replaces every child of the element by one "point" per point;
    // loading reads the i-th "point" into the i-th point, up to the first missing child.
    void SerializePointsInPlace(KXMLStorage& storage);

    // ------------------------------------------------------------ hit tests (editor coordinates)
    // The first enabled point within the hit radius, else the last disabled one, else -1.
    int32_t FindPoint(int32_t x, int32_t y) const;
    Point* PointAt(int32_t x, int32_t y) const { return list.At(FindPoint(x, y)); }
    // The first enabled point with a width whose handle row lies within the radius and whose
    // centre within radius + 50 horizontally; with rememberSide, whether the pointer is left of it.
    int32_t FindWidthHandle(int32_t x, int32_t y, bool rememberSide);
    // [user-interface] Posts OnPointChange with the index.
    void NotifyPointChanged(int32_t index);

    // ------------------------------------------------------------ view mapping
    double ToPixelX(double x) const { return mapping.ToPixelX(x); }
    double ToPixelY(double y) const { return mapping.ToPixelY(y); }
    double FromPixelX(double px) const { return mapping.FromPixelX(px); }
    double FromPixelY(double py) const { return mapping.FromPixelY(py); }
    // The point's pixel position, each coordinate rounded half up.
    KPoint PixelOf(const Point& point) const;

    // The process-wide point images, one per band (empty when not loaded).
    static KBitmap* PointImage(int32_t index);
    // The bands' number of images.
    static constexpr int32_t ImageCount = KEqualizerBandCount;

    // Whether a point's type has a width (a Q).
    static bool HasWidth(const Point& point);

    KPullPointList list;
    // The index of the grabbed point goes here (-1 when released); may be null.
    std::atomic<int32_t>* currentIndex = nullptr;
    // The lock shared with the owner; may be null.
    KSynchronizer* dataLock = nullptr;

    // Right click on a point; a point changed; a drag of a point or a width starts and ends
    // (the host's edit gesture).
    KEvent<KOnPointParams> OnPointClick;
    KEvent<KOnPointParams> OnPointChange;
    KEvent<KOnPointParams> OnDragBegin;
    KEvent<KOnPointParams> OnDragEnd;

    // ---- state, readable by tests
    int32_t hitRadius = DefaultRadius;
    bool draggingPoint = false;
    bool draggingWidth = false;
    bool widthHandleLeft = false;
    int32_t dragPoint = -1;
    int32_t widthPoint = -1;
    int32_t rightPressPoint = -1;
    int32_t lastX = 0, lastY = 0;
    KGraphMapping mapping;

protected:
    // The band-specific help lines after the three general ones.
    virtual void AddHelpLines(KXMLItem* help);

private:
    void ClearDrag();
    void StartGesture(int32_t index);
    void SetCurrentIndex(int32_t index);
    void Post(KEvent<KOnPointParams>& event, int32_t index);
    // Under the data lock: change, notify, clamp; then the repaint.
    template <class Change>
    void ChangePoint(KGraphEditor* editor, int32_t index, Change&& change);
    void DragPoint(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers);
    void DragWidth(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers);
    bool EnableNearestDisabled(KGraphEditor* editor, int32_t x, int32_t y);
    void ResetWidth(KGraphEditor* editor, int32_t index);
    // One "point" child per point, appended (data lock held).
    void AppendPoints(KXMLItem* item, int32_t storing);

    // The band whose gesture is open, -1 for none.
    int32_t gesturePoint = -1;
};
