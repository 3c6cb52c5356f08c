/*
 * Keeps an envelope's control points in order and answers position queries on them. AddPoint and
 * AddEndPoints append without sorting; Normalize clamps, separates colliding points and calls
 * SortPoints where needed. FindSegment bisects and GetSmoothingZone reads list neighbours, so both
 * depend on ascending x. RemoveDuplicatePoints and AllValuesEqual tolerate null entries, while
 * Normalize, SortPoints and FindSegment dereference the points they visit.
 */
#include "core/KEnvelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// At ordinary magnitudes this means exact equality: doubles near 1 lie about 1e-16 apart, so only
// a difference of 0 passes.
constexpr double Zero = 1e-50;
// How far normalisation puts a point beside the neighbour it collided with.
constexpr double Gap = 1e-10;
constexpr double NoNeighbour = 1.7e308;

// The earlier point a belongs after b. Compared exactly: a tolerance would leave
// values within it (tiny ones near 0) in descending order.
bool GoesAfter(const KEnvelopePoint& a, const KEnvelopePoint& b)
{
    if (a.x > b.x)
        return true;
    return a.x == b.x && b.IsFixed() && !a.IsFixed();
}

// Into lo..hi, written so that a NaN (or any value outside) lands on lo.
double ClampInto(double v, double lo, double hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

bool HasDecrease(const KEnvelope::PointList& points)
{
    for (int i = 1; i < points.Count(); ++i)
        if (points[i]->x < points[i - 1]->x)
            return true;
    return false;
}
}  // namespace

void KEnvelope::Assign(const KEnvelope& other)
{
    // Without this check, Clear would delete the very points that AppendPoints is about to copy.
    if (this == &other)
        return;
    points.Clear();
    AppendPoints(other.points);
    xMin = other.xMin;
    xMax = other.xMax;
    yMin = other.yMin;
    yMax = other.yMax;
    drawingMode = other.drawingMode;
    snapToGridX = other.snapToGridX;
    snapToGridY = other.snapToGridY;
    overrideUnitsX = other.overrideUnitsX;
    overrideUnitsY = other.overrideUnitsY;
    storeRange = other.storeRange;
}

void KEnvelope::RemoveDuplicatePoints()
{
    // The index stays put after a removal, so three identical points in a row shrink to one.
    int i = 1;
    while (i < points.Count())
    {
        const KEnvelopePoint* before = points[i - 1];
        const KEnvelopePoint* point = points[i];
        if (before != nullptr && point != nullptr && std::fabs(point->x - before->x) < Zero &&
            std::fabs(point->y - before->y) < Zero)
            points.RemoveAt(i);
        else
            ++i;
    }
}

bool KEnvelope::AllValuesEqual(double y) const
{
    // The negated test makes a NaN count as different.
    for (const KEnvelopePoint* point : points)
        if (point != nullptr && !(std::fabs(point->y - y) < Zero))
            return false;
    return true;
}

void KEnvelope::AddEndPoints(double yStart, double yEnd)
{
    // The ranges must be set beforehand: the positions are read from xMin and xMax now and do not
    // follow later changes. Without 0x02 as well, IsFixed still answers false for these points.
    AddPoint(xMin, yStart).flags |= KEnvelopePoint::FlagEndPoint;
    AddPoint(xMax, yEnd).flags |= KEnvelopePoint::FlagEndPoint;
}

KEnvelopePoint& KEnvelope::AddPoint(double x, double y, double curvature)
{
    // The list owns the record and holds only its pointer, so the returned reference survives
    // sorting but not the point's removal.
    KEnvelopePoint* point = new KEnvelopePoint(x, y, curvature);
    points.Add(point);
    return *point;
}

void KEnvelope::Normalize()
{
    bool decrease = false;
    double before = xMin;
    for (KEnvelopePoint* point : points)
    {
        point->x = ClampInto(point->x, xMin, xMax);
        point->y = ClampInto(point->y, yMin, yMax);
        if (point->x < before)
            decrease = true;
        before = point->x;
    }

    int i = 0;
    // Collisions are settled before sorting, against neighbours in list order. With free points at
    // 0, 0.5, 0.2 and 1, the second finds 0.2 on its right and moves to 0.2 - 1e-10, which already
    // leaves the list ascending.
    while (i < points.Count())
    {
        KEnvelopePoint& point = *points[i];
        if ((point.flags & (KEnvelopePoint::FlagEndPoint | KEnvelopePoint::FlagLocked)) != 0)
        {
            ++i;
            continue;
        }
        if (i > 0 && point.x <= points[i - 1]->x)
        {
            point.x = points[i - 1]->x + Gap;
            if (point.x > xMax)
            {
                // The reference is dead after this and index i names the following point, so the
                // loop continues without using point or raising i.
                points.RemoveAt(i);
                continue;
            }
        }
        // This can undo the move above: a free point between two locked ones, all at 0.5, goes to
        // 0.5 + 1e-10, then to 0.5 - 1e-10, left of its predecessor. HasDecrease finds that
        // afterwards.
        if (i < points.Count() - 1 && points[i + 1]->x <= point.x)
        {
            point.x = points[i + 1]->x - Gap;
            if (point.x < xMin)
            {
                points.RemoveAt(i);
                continue;
            }
        }
        ++i;
    }

    // Points that stay put can leave a moved neighbour on their wrong side.
    if (decrease || HasDecrease(points))
        SortPoints();
}

void KEnvelope::SortPoints()
{
    // A stable merge sort: the order of neighbour swaps, without their quadratic
    // cost on long lists that came from outside.
    const int count = points.Count();
    if (count < 2)
        return;
    KEnvelopePoint** items = points.Items();
    std::vector<KEnvelopePoint*> buffer(static_cast<size_t>(count));
    for (int width = 1; width < count; width *= 2)
    {
        // A run without a right-hand partner stays in place for a later pass. With 5 points, the
        // fifth is merged only at width 4.
        for (int lo = 0; lo < count - width; lo += 2 * width)
        {
            const int mid = lo + width;
            const int hi = std::min(lo + 2 * width, count);
            int a = lo;
            int b = mid;
            int out = 0;
            // On a tie the left run's item is taken first, which keeps the sort stable.
            while (a < mid && b < hi)
                buffer[static_cast<size_t>(out++)] = GoesAfter(*items[a], *items[b]) ? items[b++] : items[a++];
            while (a < mid)
                buffer[static_cast<size_t>(out++)] = items[a++];
            while (b < hi)
                buffer[static_cast<size_t>(out++)] = items[b++];
            std::copy(buffer.begin(), buffer.begin() + out, items + lo);
        }
    }
}

int KEnvelope::FindSegment(double x) const
{
    const int count = points.Count();
    if (count == 0)
        return 0;
    // The first point right of x, by bisection over the ascending list.
    int lo = 0;
    int hi = count;
    while (lo < hi)
    {
        const int m = lo + (hi - lo) / 2;
        if (x < points[m]->x)
            hi = m;
        else
            lo = m + 1;
    }
    // Here lo counts the points at or left of x. For points at 0, 0.5 and 1, x = 0.7 gives lo = 2
    // and segment 1, while x = 1 gives 3, which is no valid index. A NaN also ends at the count.
    return lo == count ? count : lo - 1;
}

bool KEnvelope::GetSmoothingZone(int index, double& left, double& right) const
{
    const int count = points.Count();
    if (index < 0 || index >= count)
        return false;
    const KEnvelopePoint& point = *points[index];
    const KEnvelopePoint* previous = index > 0 ? points[index - 1] : nullptr;
    const KEnvelopePoint* next = index < count - 1 ? points[index + 1] : nullptr;
    // The nearer neighbour limits both sides: for points at 0, 0.2 and 1 the middle one gets
    // 0.1..0.3, where the branch below would give 0.1..0.6.
    if ((point.flags & KEnvelopePoint::FlagSymmetricZone) != 0)
    {
        const double toPrevious = previous != nullptr ? (point.x - previous->x) / 2 : NoNeighbour;
        const double toNext = next != nullptr ? (next->x - point.x) / 2 : NoNeighbour;
        const double h = std::min(toPrevious, toNext);
        left = point.x - h;
        right = point.x + h;
        return true;
    }
    if (previous == nullptr && next == nullptr)
    {
        left = right = point.x;
        return true;
    }
    if (previous != nullptr)
        left = (previous->x + point.x) / 2;
    if (next != nullptr)
        right = (point.x + next->x) / 2;
    // An end point mirrors its only known side, so this must follow both midpoints. A first point
    // at 0 with the next at 0.4 gets -0.2..0.2, which may reach outside the x range.
    if (previous == nullptr)
        left = point.x - (right - point.x);
    if (next == nullptr)
        right = point.x + (point.x - left);
    return true;
}

bool KEnvelope::GetSmoothingHandles(int index, double& left, double& right) const
{
    double zoneLeft = 0.0;
    double zoneRight = 0.0;
    if (!GetSmoothingZone(index, zoneLeft, zoneRight))
        return false;
    const KEnvelopePoint& point = *points[index];
    const double s1 = point.smoothX1;
    const double s2 = (point.flags & KEnvelopePoint::FlagSymmetricSmoothing) != 0 ? s1 : point.smoothX2;
    // An amount of 0 leaves the handle on the point and 1 puts it on the zone's end.
    left = (1 - s1) * point.x + s1 * zoneLeft;
    right = (1 - s2) * point.x + s2 * zoneRight;
    return true;
}

int KEnvelope::CountSelected() const
{
    int n = 0;
    for (const KEnvelopePoint* point : points)
        if (point->IsSelected())
            ++n;
    return n;
}

void KEnvelope::SelectAll()
{
    for (KEnvelopePoint* point : points)
        point->flags |= KEnvelopePoint::FlagSelected;
}

void KEnvelope::DeselectAll()
{
    for (KEnvelopePoint* point : points)
        point->flags &= ~KEnvelopePoint::FlagSelected;
}

KEnvelopePair::KEnvelopePair()
{
    transform.xMin = 0.0;
    transform.xMax = 1.0;
    transform.yMin = 0.0;
    transform.yMax = 1.0;
    transform.AddEndPoints(0.0, 1.0);
    // The range comes before AddEndPoints; with the default xMin the first end point would land at
    // x = 0 instead of -1.
    amplitudeTransform.xMin = -1.0;
    amplitudeTransform.xMax = 1.0;
    amplitudeTransform.yMin = -1.0;
    amplitudeTransform.yMax = 1.0;
    amplitudeTransform.AddEndPoints(-1.0, 1.0);
}

void KEnvelopePair::Clear()
{
    transform.ClearPoints();
    amplitudeTransform.ClearPoints();
}
