/*
 * Turns the points of an envelope into an ordered list of segment items and evaluates that list as
 * a function of x. Building works on a cleaned, sorted copy of the points: it lays down a
 * constant, one item per pair of neighbours and a closing constant, then fills in the smooth
 * segments, then rounds corners from right to left. GetValue, SeekBack and Fill share one cursor,
 * the pair current and lastX, which Build resets. GetValue and the block walk move that cursor
 * forward, so a caller that goes back to a smaller x seeks first.
 */
#include "dsp/KEnvelopeComputer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KNameTables.h"
#include "dsp/KEnvelopeItems.h"
#include "dsp/KSSEKernels.h"

using Item = KEnvelopeComputer::Item;

namespace
{

constexpr double Never = 1.7e308;  // the end of the last segment
constexpr double SameX = 1e-8;     // control points at the same position
constexpr double NoEffect = 1e-20;
constexpr double Zero = 1e-50;
constexpr double MinSmoothing = 0.00001;

// Property bits and menu descriptions; the names are the stored point type names.
struct PointType
{
    uint32_t flags;
    const char* description;
};

constexpr const char* SmoothDescription =
    "Fast, no curvature, provides smooth connection between neighboring segments.";

// Indexed by point type, so the order must match KEnvelopeShapeNames and the cases in MakeSegment.
// The bits are UsesCX (1), UsesC (2) and CurvatureHandle (4).
constexpr PointType PointTypes[KEnvelopeComputer::PointTypeCount] = {
    {2 | 4, "Fastest, minimal curvature freedom."},
    {2 | 4, "Fast, average curvature freedom."},
    {2 | 4, "Very slow, very high curvature freedom."},
    {1 | 2, "Normal speed, curvature adjustable in both axes."},
    {2 | 4, "Double curved shape."},
    {4, SmoothDescription},
    {4, SmoothDescription},
    {2, "Stairs-like image, curvature controls number of stairs."},
    {2, "Pulses, curvature controls number of pulses."},
    {2, "Saw, curvature controls number of saw teeth."},
    {2, "Triangles, curvature controls number of triangles."},
    {2, "Sines, curvature controls number of waves."},
};

constexpr const char* SmoothingTypes[KEnvelopeComputer::SmoothingTypeCount] = {
    "Slower, but usually gives less unnecessary curving.",
    "Faster, but can give unnecessary curving.",
};

double Clamped(double v, double low, double high)
{
    // std::clamp would hand a NaN straight through, because its comparisons with NaN are false.
    // Infinities need no such test and land on a bound.
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, low, high);
}

double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double MiddleOfRange(const KEnvelope& envelope)
{
    const double middle = (envelope.yMin + envelope.yMax) / 2.0;
    if (std::isfinite(middle))
        return middle;
    // The sum can overflow although both limits are finite: 1.7e308 + 1.7e308 is infinite, while
    // the two halves add up to 1.7e308. Limits that are not finite themselves end at 0.
    return FiniteOr(envelope.yMin / 2.0 + envelope.yMax / 2.0, 0.0);
}

// The points the segments are built from: null entries and points without a
// finite position or value left out, in ascending order of x (outside data need
// not be sorted), curvatures within -1..1 and smoothing amounts within 0..1 (wider
// amounts would let neighbouring corners overlap and segment ends decrease).
std::vector<KEnvelopePoint> UsablePoints(const KEnvelope& envelope)
{
    std::vector<KEnvelopePoint> points;
    points.reserve(static_cast<size_t>(envelope.points.Count()));
    for (const KEnvelopePoint* point : envelope.points)
    {
        if (point == nullptr || !std::isfinite(point->x) || !std::isfinite(point->y))
            continue;
        KEnvelopePoint p = *point;
        p.c = Clamped(p.c, -1.0, 1.0);
        p.cx = Clamped(p.cx, -1.0, 1.0);
        p.smoothX1 = Clamped(p.smoothX1, 0.0, 1.0);
        p.smoothX2 = Clamped(p.smoothX2, 0.0, 1.0);
        points.push_back(p);
    }
    // The sort has to be stable: points that share an x keep their list order, and that order
    // decides from which value to which the curve jumps.
    std::stable_sort(points.begin(), points.end(),
                     [](const KEnvelopePoint& a, const KEnvelopePoint& b) { return a.x < b.x; });
    return points;
}

// The smoothing limits of point m: the midpoints towards its neighbours (the
// missing side mirrored), or with the symmetric-zone flag the nearer half
// distance on both sides.
void GetTangents(const std::vector<KEnvelopePoint>& p, int m, double& left, double& right)
{
    const int n = static_cast<int>(p.size());
    const double x = p[m].x;
    // With neighbours at 0 and 10 and the point at 4, the half distances are 2 and 3, so the flag
    // gives the limits 2 and 6. Without it they are 2 and 7.
    if (p[m].flags & KEnvelopePoint::FlagSymmetricZone)
    {
        double h = Never;
        if (m > 0)
            h = std::min(h, (x - p[m - 1].x) / 2.0);
        if (m < n - 1)
            h = std::min(h, (p[m + 1].x - x) / 2.0);
        left = x - h;
        right = x + h;
        return;
    }
    left = right = x;
    if (m > 0)
        left = (p[m - 1].x + x) / 2.0;
    if (m < n - 1)
        right = (x + p[m + 1].x) / 2.0;
    if (m == 0)
        left = x - (right - x);
    if (m == n - 1)
        right = x + (x - left);
}

// The tangent of a Smooth 2 segment at M between L and R: flat at or below the
// lower neighbour, else the mean of the two chord slopes.
double NeighbourSlope(double lx, double ly, double mx, double my, double rx, double ry)
{
    // Guards the divisions below. It also makes the curve's outer ends flat, since BuildItems
    // passes the end point itself as its missing neighbour.
    if (std::fabs(lx - mx) < Zero || std::fabs(mx - rx) < Zero)
        return 0.0;
    if (my - NoEffect <= std::min(ly, ry))
        return 0.0;
    // For L (0, 0), M (1, 1) and R (3, 2) the chords rise by 1 and 0.5, which gives 0.75.
    return 0.5 * ((ry - my) / (rx - mx) + (my - ly) / (mx - lx));
}

// A smooth segment from P to O whose place in the list is held by a null entry at index. A and B
// are the points before P and after O, or P and O themselves at the ends of the curve.
struct Deferred
{
    int index;
    int type;
    double ax, ay, px, py, ox, oy, bx, by;
};

Item* MakeCubic(bool sse, double sx, double sy, double s0, double ex, double ey, double s1)
{
    if (sse)
        return new KEnvelopeComputer::ItemCubicSSE(sx, sy, s0, ex, ey, s1);
    return new KEnvelopeComputer::ItemCubic(sx, sy, s0, ex, ey, s1);
}

Item* MakeBezier(bool sse, double sx, double sy, double cx, double cy, double ex, double ey)
{
    if (sse)
        return new KEnvelopeComputer::ItemBezierSSE(sx, sy, cx, cy, ex, ey);
    return new KEnvelopeComputer::ItemBezier(sx, sy, cx, cy, ex, ey);
}

// The segment from P to O for the types that are not deferred; null for an
// unknown type.
Item* MakeSegment(bool sse, const KEnvelopePoint& P, const KEnvelopePoint& O)
{
    using C = KEnvelopeComputer;
    const double x0 = P.x, y0 = P.y, x1 = O.x, y1 = O.y, c = P.c;
    switch (P.type)
    {
    case 7:
        // A single period would not leave the starting value. With c = 0.1, 64 * 0.01 = 0.64
        // rounds to 1 period, so the segment holds y0 up to x1.
        if (C::PeriodCount(c) <= 1)
            return new C::ItemConstant(x1, y0);
        return new C::ItemStairs(x0, y0, x1, y1, c);
    case 8: return new C::ItemPulses(x0, y0, x1, y1, c);
    case 9: return new C::ItemSaw(x0, y0, x1, y1, c);
    case 10: return new C::ItemTriangles(x0, y0, x1, y1, c);
    case 11: return new C::ItemSines(x0, y0, x1, y1, c);
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        // Equal end values are tested before the shape, so a curvature has no influence on a flat
        // segment of these five types.
        if (std::fabs(y0 - y1) < NoEffect)
            return new C::ItemConstant(x1, y0);
        if (C::IsPointPlain(P))
            return new C::ItemLinear(x0, y0, x1, y1);
        switch (P.type)
        {
        case 0:
            if (sse)
                return new C::ItemQuadraticSSE(x0, y0, x1, y1, c);
            return new C::ItemQuadratic(x0, y0, x1, y1, c);
        case 1:
            if (sse)
                return new C::ItemFourthOrderSSE(x0, y0, x1, y1, c);
            return new C::ItemFourthOrder(x0, y0, x1, y1, c);
        case 2: return new C::ItemExponencial(x0, y0, x1, y1, c);
        case 3:
        {
            double px, py;
            C::ItemBezier::SegmentControlPoint(x0, y0, x1, y1, P.cx, c, px, py);
            return MakeBezier(sse, x0, y0, px, py, x1, y1);
        }
        default: return new C::ItemDouble(x0, y0, x1, y1, c);
        }
    default: return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- point types

uint32_t KEnvelopeComputer::GetPointTypeFlags(int type)
{
    return type >= 0 && type < PointTypeCount ? PointTypes[type].flags : 0;
}

KString KEnvelopeComputer::GetPointTypeName(int type)
{
    return type >= 0 && type < PointTypeCount ? KString(KEnvelopeShapeNames[type]) : KString();
}

KString KEnvelopeComputer::GetPointTypeDescription(int type)
{
    return type >= 0 && type < PointTypeCount ? KString(PointTypes[type].description) : KString();
}

KString KEnvelopeComputer::GetSmoothingTypeDescription(int smoothingType)
{
    return smoothingType >= 0 && smoothingType < SmoothingTypeCount ? KString(SmoothingTypes[smoothingType])
                                                                    : KString();
}

bool KEnvelopeComputer::IsPointPlain(const KEnvelopePoint& point)
{
    const uint32_t flags = GetPointTypeFlags(point.type);
    // The negated comparison makes a NaN parameter count as not plain. Parameters the type does
    // not use are ignored: type 0 with cx = 0.5 and c = 0 is still plain.
    if ((flags & UsesCX) && !(std::fabs(point.cx) < NoEffect))
        return false;
    if ((flags & UsesC) && !(std::fabs(point.c) < NoEffect))
        return false;
    return true;
}

int KEnvelopeComputer::PeriodCount(double c)
{
    constexpr double Most = 16777216.0;
    const double v = 64.0 * c * c;
    // Catches NaN as well as values too large for the conversion to int, which would be undefined.
    // In the normal case c = 0.5 gives 64 * 0.25 = 16 periods.
    if (!(v < Most))
        return std::isnan(v) ? 1 : static_cast<int>(Most);
    const int n = static_cast<int>(std::floor(v + 0.5));
    return n < 1 ? 1 : n;
}

bool KEnvelopeComputer::UsesSSEItems() { return KHaveSSEKernels() && KKernelFeatures().sse2; }

// ---------------------------------------------------------------- building

KEnvelopeComputer::KEnvelopeComputer(const KEnvelope& points) { Build(points); }

KEnvelopeComputer::~KEnvelopeComputer() = default;

void KEnvelopeComputer::Build(const KEnvelope& points)
{
    items.Clear();
    current = 0;
    lastX = FiniteOr(points.xMin, 0.0);
    try
    {
        BuildItems(points);
    }
    catch (...)
    {
        // Never leave a half-built list (with empty deferred places) behind.
        items.Clear();
        current = 0;
        items.Add(new ItemConstant(Never, MiddleOfRange(points)));
        throw;
    }
}

// For n usable points, n of at least 2, the first pass yields n + 1 items: item 0 ends at point 0,
// item i runs from point i - 1 to point i, and item n has no practical end. Points at 0, 1 and 3
// give the ends 0, 1, 3 and Never. Both later passes find their items through this numbering.
void KEnvelopeComputer::BuildItems(const KEnvelope& envelope)
{
    const std::vector<KEnvelopePoint> p = UsablePoints(envelope);
    const int n = static_cast<int>(p.size());
    if (n == 0)
    {
        items.Add(new ItemConstant(Never, MiddleOfRange(envelope)));
        return;
    }
    if (n == 1)
    {
        items.Add(new ItemConstant(Never, p[0].y));
        return;
    }
    const bool sse = UsesSSEItems();
    // The item stays owned here until the list has accepted it, so an exception from Add does not
    // leak it.
    auto append = [this](Item* item) {
        std::unique_ptr<Item> owned(item);
        items.Add(owned.get());
        owned.release();
    };

    append(new ItemConstant(p[0].x, p[0].y));
    std::vector<Deferred> deferred;
    for (int i = 1; i < n; ++i)
    {
        const KEnvelopePoint& P = p[i - 1];
        const KEnvelopePoint& O = p[i];
        // A jump still gets an item, which keeps the numbering intact. When both positions are
        // equal the item has no width, and the forward walk steps over it.
        if (std::fabs(O.x - P.x) <= SameX)
        {
            append(new ItemConstant(O.x, P.y));
            continue;
        }
        // The slopes depend on the items on both sides, and the right one does not exist yet. The
        // null entry reserves the index until all other segments are built.
        if (P.type == 5 || P.type == 6)
        {
            const KEnvelopePoint& A = p[std::max(i - 2, 0)];
            const KEnvelopePoint& B = p[std::min(i + 1, n - 1)];
            deferred.push_back({items.Count(), P.type, A.x, A.y, P.x, P.y, O.x, O.y, B.x, B.y});
            items.Add(nullptr);
            continue;
        }
        // The type and shape come from the left point, so the last point's type is not used.
        Item* segment = MakeSegment(sse, P, O);
        if (segment == nullptr)
            KRaise("Invalid control point type.");
        append(segment);
    }
    append(new ItemConstant(Never, p[n - 1].y));

    // Smooth segments take their slopes from finished neighbours, left to right.
    for (const Deferred& d : deferred)
    {
        double s0, s1;
        if (d.type == 5)
        {
            // The left item is present in every case: item 0 is a constant, and an earlier
            // deferred segment has already been filled in by this loop.
            s0 = items[d.index - 1]->GetLeftDerivative(d.px);
            const Item* next = items[d.index + 1];
            // The right item is still null when it is a deferred segment too. The first of two
            // adjacent type 5 segments therefore ends flat, and the second starts with the slope
            // the first one ended with.
            s1 = next != nullptr ? next->GetRightDerivative(d.ox) : 0.0;
        }
        else
        {
            // Type 6 uses the point coordinates alone, so two such segments meeting at a point
            // compute the same slope there.
            s0 = NeighbourSlope(d.ax, d.ay, d.px, d.py, d.ox, d.oy);
            s1 = NeighbourSlope(d.px, d.py, d.ox, d.oy, d.bx, d.by);
        }
        items[d.index] = MakeCubic(sse, d.px, d.py, s0, d.ox, d.oy, s1);
    }

    // Corner smoothing from the last point down, so that item m stays the segment
    // ending at point m and item m + 1 the one starting there.
    for (int m = n - 1; m >= 0; --m)
    {
        const KEnvelopePoint& point = p[m];
        // Points that coincide with a neighbour form a jump, and a jump is not rounded.
        if (m < n - 1 && std::fabs(p[m + 1].x - point.x) <= SameX)
            continue;
        if (m > 0 && std::fabs(point.x - p[m - 1].x) <= SameX)
            continue;
        if (!(std::fabs(point.smoothX1) >= MinSmoothing || std::fabs(point.smoothX2) >= MinSmoothing))
            continue;
        // An unknown smoothing type leaves the corner as it is.
        if (point.smoothingType != 0 && point.smoothingType != 1)
            continue;
        double left, right;
        GetTangents(p, m, left, right);
        const double a = point.smoothX1;
        const double b = (point.flags & KEnvelopePoint::FlagSymmetricSmoothing) ? point.smoothX1 : point.smoothX2;
        // An amount of 0 stays at the point and 1 reaches the limit. For a point at 4 with limits
        // 2 and 7, amounts of 0.5 give a corner from 3 to 5.5.
        const double xs = (1.0 - a) * point.x + a * left;
        const double xe = (1.0 - b) * point.x + b * right;
        // A corner without width changes nothing.
        if (!(xe > xs))
            continue;
        Item* before = items[m];
        const Item* after = items[m + 1];
        const double fs = before->GetValue(xs);
        const double fe = after->GetValue(xe);
        if (std::fabs(fs - fe) < Zero && std::fabs(fs - point.y) < Zero)
            continue;
        const double ks = before->GetLeftDerivative(xs);
        const double ke = after->GetRightDerivative(xe);
        std::unique_ptr<Item> transition;
        if (point.smoothingType == 0 && !(std::fabs(ks - ke) < Zero))
        {
            // The distance from xs to where the two tangents cross, which becomes the Bezier
            // control point. With xs = 0, xe = 2, fs = fe = 0, ks = 1 and ke = -1, t is -2 / -2 =
            // 1 and the control point is (1, 1).
            const double t = (fs - fe - ke * (xs - xe)) / (ke - ks);
            // The crossing must lie inside the corner, or the control point would fall outside the
            // range from xs to xe. Such corners take the cubic below, as do parallel tangents and
            // smoothing type 1.
            if (t >= 1e-10 && t <= xe - xs - 1e-10)
                transition.reset(MakeBezier(sse, xs, fs, xs + t, fs + ks * t, xe, fe));
        }
        if (!transition)
            transition.reset(MakeCubic(sse, xs, fs, ks, xe, fe, ke));
        // Inserting behind item m leaves the indices 0 to m alone, which the corners still to come
        // rely on. The following item needs no change, because its start is simply the end of the
        // item before it.
        items.Insert(m + 1, transition.get());
        transition.release();
        before->end = xs;
    }
}

// ---------------------------------------------------------------- evaluation

double KEnvelopeComputer::GetValue(double x)
{
    const int last = items.Count() - 1;
    if (last < 0)
        return 0.0;
    // A NaN stored in lastX would defeat the comparison in SeekBack, so the last position replaces
    // it.
    if (std::isnan(x))
        x = lastX;
    // Ends are exclusive: an x exactly on an end belongs to the next item. The last item is not
    // left, whatever x is.
    while (current < last && items[current]->end <= x)
        ++current;
    lastX = x;
    return items[current]->GetValue(x);
}

void KEnvelopeComputer::SeekBack(double x)
{
    // Also returns for a NaN x, which leaves the cursor where it was.
    if (!(lastX > x))
        return;
    // With the ends 0, 1 and 3 and current at 2, x = 0.5 steps back to item 1, because its end 1
    // lies above x, and stops there, because the end 0 of item 0 does not.
    while (current > 0 && items[current - 1]->end > x)
        --current;
    lastX = x;
}

template <class T>
void KEnvelopeComputer::Fill(T* out, double x0, double step, int count)
{
    if (count < 0)
        count = 0;
    const int last = items.Count() - 1;
    if (last < 0)
    {
        std::fill(out, out + count, T(0));
        return;
    }
    if (!std::isfinite(x0) || !std::isfinite(step) || !(step > 0.0))
    {
        // Not a forward walk: every value on its own.
        for (int i = 0; i < count; ++i)
        {
            const double x = x0 + i * step;
            SeekBack(x);
            out[i] = static_cast<T>(GetValue(x));
        }
        if (count == 0 && std::isfinite(x0))
            lastX = x0;
        return;
    }
    // This path does not seek back. If x0 lies left of the current item, that item's formula is
    // extended to it, so such callers use SeekBack(x0) first.
    while (current < last && x0 >= items[current]->end)
        ++current;
    const double inv = 1.0 / step;
    double x = x0;
    while (count > 0)
    {
        const Item* item = items[current];
        int run = count;
        bool finished = false;
        if (current < last)
        {
            const double distance = item->end - x;
            // Counts the positions before the exclusive end: from x = 0 to an end at 1, a step of
            // 0.3 gives ceil(3.33) = 4 values, at 0, 0.3, 0.6 and 0.9. An item already passed
            // gives 0 and is skipped.
            const double r = distance > 0.0 ? std::ceil(distance * inv) : 0.0;
            // Compared as double before the conversion, so a very distant end cannot overflow the
            // int.
            if (r < count)
            {
                run = static_cast<int>(r);
                finished = true;
            }
        }
        if constexpr (sizeof(T) == sizeof(float))
            item->FillFloat(out, x, step, run);
        else
            item->FillDouble(out, x, step, run);
        x = x + run * step;
        if (finished)
        {
            // Rounding may leave x a hair below the boundary.
            if constexpr (sizeof(T) == sizeof(float))
            {
                if (item->end >= x)
                    x = item->end;
            }
            ++current;
        }
        out += run;
        count -= run;
    }
    // The position just after the last value, where an adjoining block starts: 4 values from 0
    // with step 0.25 leave lastX at 1.
    lastX = x;
}

void KEnvelopeComputer::FillBlock(double* out, double x0, double step, int count) { Fill(out, x0, step, count); }

void KEnvelopeComputer::FillBlockFloat(float* out, double x0, double step, int count) { Fill(out, x0, step, count); }

// ---------------------------------------------------------------- one value

double KEnvelopeValueAt(const KEnvelope& envelope, double x)
{
    KEnvelopeComputer computer(envelope);
    computer.SeekBack(x);  // the computer starts at xMin; x may lie left of it
    return computer.GetValue(x);
}

// ---------------------------------------------------------------- fitting values

void KEnvelopeFitValuesToRange(KEnvelope& envelope)
{
    int count = 0;
    double low = 0.0, high = 0.0;
    for (const KEnvelopePoint* point : envelope.points)
    {
        if (point == nullptr || !std::isfinite(point->y))
            continue;
        // Starting from the first finite value keeps the initial zeros out of the minimum and
        // maximum.
        if (count == 0)
            low = high = point->y;
        low = std::min(low, point->y);
        high = std::max(high, point->y);
        ++count;
    }
    // A nearly flat curve would make the division below meaningless. Otherwise the values 2, 4 and
    // 6 on a range of 0 to 1 get the scale 0.25 and become 0, 0.5 and 1.
    if (count < 2 || !(high - low > NoEffect))
        return;
    const double scale = (envelope.yMax - envelope.yMin) / (high - low);
    for (KEnvelopePoint* point : envelope.points)
        if (point != nullptr && std::isfinite(point->y))
            point->y = envelope.yMin + (point->y - low) * scale;
}
