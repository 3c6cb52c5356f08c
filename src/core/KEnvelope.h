// The envelope model: control points over an x and a y range (KEnvelope), and
// the pair of transfer envelopes of a signal generator's operations
// (KEnvelopePair). The evaluator that turns the points into a curve and the
// editors that change them live with the DSP and editor code.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KXMLStorage;

// One control point. Flag bits (low byte of flags): 0x01 end point appended by
// AddEndPoints (with 0x02: a fixed point), 0x02 fixed in y, 0x04 one smoothing
// amount for both sides, 0x08 symmetric smoothing zone, 0x10 selected,
// 0x40 locked.
struct KEnvelopePoint
{
    static constexpr uint32_t FlagEndPoint = 0x01;
    static constexpr uint32_t FlagFixedY = 0x02;
    static constexpr uint32_t FlagSymmetricSmoothing = 0x04;
    static constexpr uint32_t FlagSymmetricZone = 0x08;
    static constexpr uint32_t FlagSelected = 0x10;
    static constexpr uint32_t FlagLocked = 0x40;
    static constexpr uint32_t DefaultFlags = FlagSymmetricSmoothing | FlagSymmetricZone;  // 12

    double x = 0.0;
    double y = 0.0;
    uint32_t flags = DefaultFlags;
    double cx = 0.0;        // first shape parameter (tension), -1..1
    double c = 0.0;         // second shape parameter (curvature), -1..1
    double smoothX1 = 0.0;  // smoothing amounts
    double smoothX2 = 0.0;
    int32_t type = 1;  // segment shape 0..11
    int32_t smoothingType = 0;

    KEnvelopePoint() = default;
    KEnvelopePoint(double px, double py, double curvature = 0.0) : x(px), y(py), c(curvature) {}

    // Fixed in both axes: never offered for moving, and first among points of equal x.
    bool IsFixed() const { return (flags & (FlagEndPoint | FlagFixedY)) == (FlagEndPoint | FlagFixedY); }
    bool IsLocked() const { return (flags & FlagLocked) != 0; }
    bool IsSelected() const { return (flags & FlagSelected) != 0; }
};

class KEnvelope
{
public:
    using PointList = KOwnedList<KEnvelopePoint>;

    KEnvelope() = default;
    KEnvelope(const KEnvelope& other) { Assign(other); }
    KEnvelope& operator=(const KEnvelope& other)
    {
        Assign(other);
        return *this;
    }
    ~KEnvelope() = default;

    // Copies the points (each into a new record), the ranges and the settings.
    void Assign(const KEnvelope& other);
    // Appends copies of the given points (null entries are skipped).
    template <bool Owns>
    void AppendPoints(const KList<KEnvelopePoint*, 2, Owns>& list)
    {
        const int count = list.Count();  // the list may be this envelope's own
        for (int i = 0; i < count; ++i)
            if (list[i] != nullptr)
                points.Add(new KEnvelopePoint(*list[i]));
    }
    // Removes every point whose x and y both lie within 1e-50 of the point
    // before it.
    void RemoveDuplicatePoints();
    // True when every point's y lies within 1e-50 of y (true with no points).
    bool AllValuesEqual(double y) const;
    // Appends (xMin, yStart) and (xMax, yEnd), both marked as end points.
    void AddEndPoints(double yStart, double yEnd);
    // Deletes every point.
    void ClearPoints() { points.Clear(); }

    int Count() const { return points.Count(); }
    KEnvelopePoint& Point(int index) { return *points[index]; }
    const KEnvelopePoint& Point(int index) const { return *points[index]; }
    // Appends a new point and returns it.
    KEnvelopePoint& AddPoint(double x, double y, double curvature = 0.0);

    // Puts the points back into the ranges and into ascending x after a load or an
    // edit: values are clamped (a NaN goes to the minimum), a point that collides
    // with a neighbour moves 1e-10 beside it (points with 0x01 or 0x40 stay where
    // they are) and is deleted when that leaves the x range; the list is sorted
    // when clamping found a decrease or the moves left one.
    void Normalize();
    // Stable ascending order by x; among points of equal x a fixed point goes first.
    void SortPoints();
    // [any thread] Both directions of the stored form: the settings as attributes
    // (only when they differ from the defaults), the ranges when storeRange is set,
    // then one "Point" child per point. Loading normalises; a range value that is not
    // finite, or an axis whose minimum is not below its maximum, takes the defaults.
    void Store(KXMLStorage& context);

    // -1 left of the first point, the count at or beyond the last one, else the
    // index of the point that starts the segment holding x (0 with no points).
    int FindSegment(double x) const;
    // The area around point index that its smoothing may cover; false (and
    // nothing written) for an index outside the list. A lone point has no area.
    bool GetSmoothingZone(int index, double& left, double& right) const;
    // The two smoothing handles: the point's x moved towards the zone's ends by
    // its smoothing amounts (one amount for both with 0x04).
    bool GetSmoothingHandles(int index, double& left, double& right) const;
    int CountSelected() const;
    void SelectAll();
    void DeselectAll();

    PointList points;
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    uint8_t drawingMode = 0;
    uint8_t snapToGridX = 0;
    uint8_t snapToGridY = 0;
    int32_t overrideUnitsX = 0;
    int32_t overrideUnitsY = 0;
    int32_t storeRange = 0;
};

// The operations of a signal generator's "Normal" mode: scalar settings, two
// switches and the two transfer envelopes.
class KEnvelopePair
{
public:
    // transform: x 0..1, y 0..1, end points (0, 0) and (1, 1); amplitude
    // transform: x -1..1, y -1..1, end points (-1, -1) and (1, 1); every
    // scalar and switch 0.
    KEnvelopePair();
    KEnvelopePair(const KEnvelopePair&) = default;
    KEnvelopePair& operator=(const KEnvelopePair&) = default;

    // Empties the point lists of both envelopes.
    void Clear();

    double phase = 0.0;
    double skew = 0.0;
    double fullSkew = 0.0;
    double halve = 0.0;
    double harmonicAmplitude[7] = {};
    double harmonicPhase[7] = {};
    uint8_t transformEnabled = 0;
    uint8_t amplitudeTransformEnabled = 0;
    KEnvelope transform;
    KEnvelope amplitudeTransform;
};
