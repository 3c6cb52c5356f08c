/*
 * Turns envelope segments into numbers: constructors reduce the end points and curvature to
 * coefficients, and const methods then evaluate them, so fills and single lookups can come in any
 * order. The virtual float and double fills are thin forwards to shared templates, since a virtual
 * method can't be a template. Curves are evaluated either by scalar loops here or by the ramp
 * kernels, which the SSE variants also use for single values. Step shapes are written as runs of
 * equal values. Positions passed in are absolute; polynomial code subtracts the segment's origin
 * first.
 */
#include "dsp/KEnvelopeItems.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/KSSEKernels.h"

using Item = KEnvelopeComputer::Item;

namespace
{

constexpr double Zero = 1e-50;
// The difference quotients multiply by 1e10, the reciprocal of this step, so the two must change
// together.
constexpr double SlopeStep = 1e-10;

template <class T>
void Constant(T* out, int count, double value)
{
    std::fill(out, out + count, static_cast<T>(value));
}

inline double Horner3(const double* c, double x) { return (c[0] * x + c[1]) * x + c[2]; }

inline double Horner4(const double* c, double x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }

inline double Horner5(const double* c, double x) { return (((c[0] * x + c[1]) * x + c[2]) * x + c[3]) * x + c[4]; }

// The power series at a running X, four values per pass.
template <int N, class T>
void FillSeries(const double* c, double origin, T* out, double x0, double step, int count)
{
    // N is the number of coefficients, not the degree. Whatever is neither 3 nor 4 takes the
    // five-coefficient branch.
    auto value = [c](double x) {
        if constexpr (N == 3)
            return Horner3(c, x);
        else if constexpr (N == 4)
            return Horner4(c, x);
        else
            return Horner5(c, x);
    };
    double x = x0 - origin;
    int i = 0;
    // The four positions are chained by the same additions the tail loop makes, so a value doesn't
    // depend on whether it falls in a group of four or in the remainder. A count of zero or less
    // writes nothing.
    for (; i + 4 <= count; i += 4)
    {
        const double xa = x;
        const double xb = xa + step;
        const double xc = xb + step;
        const double xd = xc + step;
        out[i] = static_cast<T>(value(xa));
        out[i + 1] = static_cast<T>(value(xb));
        out[i + 2] = static_cast<T>(value(xc));
        out[i + 3] = static_cast<T>(value(xd));
        x = xd + step;
    }
    for (; i < count; ++i)
    {
        out[i] = static_cast<T>(value(x));
        x += step;
    }
}

// The item's own value at a running x for every output value.
template <class T, class F>
void FillEach(T* out, double x0, double step, int count, F value)
{
    double x = x0;
    for (int i = 0; i < count; ++i)
    {
        out[i] = static_cast<T>(value(x));
        x += step;
    }
}

// Runs of equal values for the step-shaped items: the run of the step that
// holds x ends before the first position at or beyond the step's right edge,
// so a block that lands exactly on an edge starts the next step there, as a
// single evaluation does.
template <class T, class V>
void FillSteps(T* out, double x0, double step, int count, double start, double width, V valueOf)
{
    // Example with start 0, width 1, step 0.25 and x0 = 0.5: j = 0 and r = ceil(0.5 / 0.25) = 2,
    // so the values at 0.5 and 0.75 share step 0. Then x is 1.0 and the next run begins with j =
    // 1.
    double x = x0;
    int i = 0;
    while (i < count)
    {
        const int remaining = count - i;
        const double j = std::trunc((x - start) / width);
        const double r = std::ceil((start + (j + 1.0) * width - x) / step);
        // r is compared as a double before the cast, because converting an infinite or oversized
        // value to int is undefined. The negated test also sends NaN to the first branch, so a
        // step of 0 fills the rest of the block. The lower limit of 1 makes the outer loop advance
        // even when rounding puts the edge at or before x.
        int run;
        if (!(r < remaining))
            run = remaining;
        else if (r < 1.0)
            run = 1;
        else
            run = static_cast<int>(r);
        // Rounding can put the run's last position on the next step.
        for (int k = 0; k < 4 && run > 1 && std::trunc((x + (run - 1) * step - start) / width) != j; ++k)
            --run;
        Constant(out + i, run, valueOf(j));
        // One multiplication per run, not one addition per value, keeps x from collecting a
        // rounding error for each output.
        x += run * step;
        i += run;
    }
}

// The kernel takes start and step by address and is called for both output types, so one wrapper
// serves the float and double fills. An empty block never reaches it.
template <class T>
void RampQuadratic(const double* c, T* out, double start, double step, int count)
{
    if (count > 0)
        KSSERampQuadratic(c, out, &start, &step, count);
}

template <class T>
void RampCubic(const double* c, T* out, double start, double step, int count)
{
    if (count > 0)
        KSSERampCubic(c, out, &start, &step, count);
}

// The count check matters to ItemDouble, whose second half is empty when a block ends before the
// middle.
template <class T>
void RampQuartic(const double* c, T* out, double start, double step, int count)
{
    if (count > 0)
        KSSERampQuartic(c, out, &start, &step, count);
}

// The ys, ye choice of the repeating shapes: a negative curvature runs them the
// other way.
void Direction(double y0, double y1, double c, double& ys, double& ye)
{
    // The tolerance makes a curvature a hair below zero count as zero. With y0 = 0 and y1 = 1, c =
    // 0.3 runs from 0 to 1 and c = -0.3 from 1 to 0.
    if (c >= -Zero)
    {
        ys = y0;
        ye = y1;
    }
    else
    {
        ys = y1;
        ye = y0;
    }
}

// Writes e·X³ + d·X² + s0·X + sy, where d and e are solved from the value and the slope required
// at the end. From (0, 0) to (2, 4) with both slopes 0, d = 12 / 4 = 3 and e = (4 - 12) / 8 = -1;
// at X = 2 that gives -8 + 12 = 4 with slope -12 + 12 = 0.
void CubicCoefficients(double sx, double sy, double s0, double ex, double ey, double s1, double* c)
{
    if (!std::isfinite(s0))
        s0 = 0.0;
    if (!std::isfinite(s1))
        s1 = 0.0;
    const double length = ex - sx;
    const double rise = ey - sy;
    // The straight line is stored first, so the early return and the fallback below both leave a
    // complete set of coefficients.
    c[0] = 0.0;
    c[1] = 0.0;
    c[2] = s0;
    c[3] = sy;
    // Written as a negated comparison so that a NaN length also stops here, before the divisions.
    if (!(std::fabs(length) >= Zero))
        return;
    const double l2 = length * length;
    const double d = (3.0 * rise - length * (2.0 * s0 + s1)) / l2;
    const double e = (rise - d * l2 - s0 * length) / (l2 * length);
    if (std::isfinite(d) && std::isfinite(e))
    {
        c[0] = e;
        c[1] = d;
    }
    else
    {
        // Slopes far beyond the segment's scale: keep its end points at least.
        c[2] = std::isfinite(rise / length) ? rise / length : 0.0;
    }
}

}  // namespace

// ---------------------------------------------------------------- Item

Item::~Item() = default;

// The base has no shape to copy. Concrete items override this with their own type and return a new
// object that the caller has to delete.
Item* Item::Clone() const { return nullptr; }

// The base fills leave the buffer untouched, so an item that overrides neither produces no output.
void Item::FillFloat(float*, double, double, int) const {}

void Item::FillDouble(double*, double, double, int) const {}

double Item::GetValue(double) const { return 0.0; }

// GetValue is virtual, so the quotient follows the concrete shape. Taking it on one side only lets
// the left and right slopes differ at a corner, such as the peak of a triangle. Items with a
// closed-form slope override both methods.
double Item::GetLeftDerivative(double x) const { return (GetValue(x) - GetValue(x - SlopeStep)) * 1e10; }

double Item::GetRightDerivative(double x) const { return (GetValue(x + SlopeStep) - GetValue(x)) * 1e10; }

// ---------------------------------------------------------------- Constant

Item* KEnvelopeComputer::ItemConstant::Clone() const { return new ItemConstant(*this); }

void KEnvelopeComputer::ItemConstant::FillFloat(float* out, double, double, int count) const
{
    // Position and step don't matter for a level. The check keeps a negative count from giving
    // std::fill a reversed range.
    if (count > 0)
        Constant(out, count, value);
}

void KEnvelopeComputer::ItemConstant::FillDouble(double* out, double, double, int count) const
{
    if (count > 0)
        Constant(out, count, value);
}

double KEnvelopeComputer::ItemConstant::GetValue(double) const { return value; }

double KEnvelopeComputer::ItemConstant::GetLeftDerivative(double) const { return 0.0; }

double KEnvelopeComputer::ItemConstant::GetRightDerivative(double) const { return 0.0; }

// ---------------------------------------------------------------- Linear

KEnvelopeComputer::ItemLinear::ItemLinear(double x0, double y0, double x1, double y1)
    : Item(x1), slope((y1 - y0) / (x1 - x0)), intercept(y0 - slope * x0)
{
}

Item* KEnvelopeComputer::ItemLinear::Clone() const { return new ItemLinear(*this); }

namespace
{
// The running sum stays in double and is narrowed only when stored, so float rounding isn't
// carried to the next value. Slope 2, intercept 1, x0 = 3 and step 0.5 give 7, 8, 9.
template <class T>
void FillLinear(T* out, double x0, double step, int count, double slope, double intercept)
{
    double y = slope * x0 + intercept;
    const double dy = slope * step;
    for (int i = 0; i < count; ++i)
    {
        out[i] = static_cast<T>(y);
        y += dy;
    }
}
}  // namespace

void KEnvelopeComputer::ItemLinear::FillFloat(float* out, double x0, double step, int count) const
{
    FillLinear(out, x0, step, count, slope, intercept);
}

void KEnvelopeComputer::ItemLinear::FillDouble(double* out, double x0, double step, int count) const
{
    FillLinear(out, x0, step, count, slope, intercept);
}

double KEnvelopeComputer::ItemLinear::GetValue(double x) const { return slope * x + intercept; }

double KEnvelopeComputer::ItemLinear::GetLeftDerivative(double) const { return slope; }

double KEnvelopeComputer::ItemLinear::GetRightDerivative(double) const { return slope; }

// ---------------------------------------------------------------- Exponencial

KEnvelopeComputer::ItemExponencial::ItemExponencial(double x0, double y0_, double x1, double y1, double c)
    : Item(x1), start(x0), y0(y0_), dy(y1 - y0_), invLength(1.0 / (x1 - x0)), k(std::exp(3.0 * c)), invK(1.0 / k)
{
}

Item* KEnvelopeComputer::ItemExponencial::Clone() const { return new ItemExponencial(*this); }

// With k = 2 and u = 0.6 the inner term is 1 - 0.36 = 0.64, its root is 0.8, and the curve has
// covered 0.2 of dy where the line would have covered 0.6. With k = 1 the two powers cancel and
// leave u.
double KEnvelopeComputer::ItemExponencial::GetValue(double x) const
{
    double u = (x - start) * invLength;
    if (u < 0.0)
        u = 0.0;
    // Past the end u^k exceeds 1 and inner turns negative. Clamping it to 0 holds the curve at y0
    // + dy and avoids a fractional power of a negative number.
    const double inner = 1.0 - std::pow(u, k);
    return y0 + dy * (1.0 - std::pow(inner > 0.0 ? inner : 0.0, invK));
}

void KEnvelopeComputer::ItemExponencial::FillFloat(float* out, double x0, double step, int count) const
{
    // The qualified name bypasses virtual dispatch for each value. It also means that a subclass
    // overriding only GetValue would not change what this fill writes.
    FillEach(out, x0, step, count, [this](double x) { return ItemExponencial::GetValue(x); });
}

void KEnvelopeComputer::ItemExponencial::FillDouble(double* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemExponencial::GetValue(x); });
}

// ---------------------------------------------------------------- Stairs

KEnvelopeComputer::ItemStairs::ItemStairs(double x0, double y0_, double x1, double y1, double c)
    : Item(x1), start(x0), y0(y0_), periods(PeriodCount(c))
{
    // Set in the body because periods is declared after width and stepValue and so is initialised
    // after them. Four steps from (0, 0) to (1, 1) give width 0.25 and stepValue 0.25, so the last
    // step lies at 0.75.
    width = (x1 - x0) / periods;
    stepValue = (y1 - y0_) / periods;
}

Item* KEnvelopeComputer::ItemStairs::Clone() const { return new ItemStairs(*this); }

double KEnvelopeComputer::ItemStairs::GetValue(double x) const
{
    return y0 + std::trunc((x - start) / width) * stepValue;
}

void KEnvelopeComputer::ItemStairs::FillFloat(float* out, double x0, double step, int count) const
{
    // The lambda repeats the formula of GetValue for a given step number, and the two must stay in
    // agreement or blocks and single lookups would differ.
    FillSteps(out, x0, step, count, start, width, [this](double j) { return y0 + j * stepValue; });
}

void KEnvelopeComputer::ItemStairs::FillDouble(double* out, double x0, double step, int count) const
{
    FillSteps(out, x0, step, count, start, width, [this](double j) { return y0 + j * stepValue; });
}

// Treads are flat. The base quotient taken across an edge would instead report the jump times
// 1e10, for example 2.5e9 for a jump of 0.25.
double KEnvelopeComputer::ItemStairs::GetLeftDerivative(double) const { return 0.0; }

double KEnvelopeComputer::ItemStairs::GetRightDerivative(double) const { return 0.0; }

// ---------------------------------------------------------------- Pulses

KEnvelopeComputer::ItemPulses::ItemPulses(double x0, double y0, double x1, double y1, double c)
    : Item(x1), start(x0), periods(PeriodCount(c))
{
    // Each period has two levels, hence the factor 2: two periods over a length of 8 give widths
    // of 2 and the levels 0, 1, 0, 1.
    width = (x1 - x0) / (2.0 * periods);
    // The sign works opposite to Direction: here a positive curvature starts at y1, while zero and
    // negative ones start at y0.
    if (c > 1e-20)
    {
        level[0] = y1;
        level[1] = y0;
    }
    else
    {
        level[0] = y0;
        level[1] = y1;
    }
}

Item* KEnvelopeComputer::ItemPulses::Clone() const { return new ItemPulses(*this); }

namespace
{
// level[j & 1] for a whole number j held in a double (of any size or sign).
inline double PulseLevel(const double* level, double j) { return std::fmod(j, 2.0) != 0.0 ? level[1] : level[0]; }
}  // namespace

double KEnvelopeComputer::ItemPulses::GetValue(double x) const
{
    return PulseLevel(level, std::trunc((x - start) / width));
}

void KEnvelopeComputer::ItemPulses::FillFloat(float* out, double x0, double step, int count) const
{
    FillSteps(out, x0, step, count, start, width, [this](double j) { return PulseLevel(level, j); });
}

void KEnvelopeComputer::ItemPulses::FillDouble(double* out, double x0, double step, int count) const
{
    FillSteps(out, x0, step, count, start, width, [this](double j) { return PulseLevel(level, j); });
}

// As with the stairs, the slope is that of the flat parts, and the jumps between levels are not
// reported.
double KEnvelopeComputer::ItemPulses::GetLeftDerivative(double) const { return 0.0; }

double KEnvelopeComputer::ItemPulses::GetRightDerivative(double) const { return 0.0; }

// ---------------------------------------------------------------- Saw

KEnvelopeComputer::ItemSaw::ItemSaw(double x0, double y0, double x1, double y1, double c)
    : Item(x1), start(x0), periods(PeriodCount(c))
{
    double ys, ye;
    Direction(y0, y1, c, ys, ye);
    offset = ys;
    amplitude = ye - ys;
    frequency = periods / (x1 - x0);
}

Item* KEnvelopeComputer::ItemSaw::Clone() const { return new ItemSaw(*this); }

// Two teeth over a length of 4 give frequency 0.5. Three units after the start the phase is 1.5,
// its fraction 0.5, and the value halfway between ys and ye. At 2 units the phase is whole and the
// value drops back to ys.
double KEnvelopeComputer::ItemSaw::GetValue(double x) const
{
    return std::fmod((x - start) * frequency, 1.0) * amplitude + offset;
}

void KEnvelopeComputer::ItemSaw::FillFloat(float* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemSaw::GetValue(x); });
}

void KEnvelopeComputer::ItemSaw::FillDouble(double* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemSaw::GetValue(x); });
}

// ---------------------------------------------------------------- Triangles

KEnvelopeComputer::ItemTriangles::ItemTriangles(double x0, double y0, double x1, double y1, double c)
    : Item(x1), start(x0), periods(PeriodCount(c))
{
    double ys, ye;
    Direction(y0, y1, c, ys, ye);
    offset = ys;
    amplitude = ye - ys;
    // An odd number of half periods makes the shape finish at ye. With a full 2n it would return
    // to ys at the segment's end.
    frequency = (2.0 * periods - 1.0) / (x1 - x0);
}

Item* KEnvelopeComputer::ItemTriangles::Clone() const { return new ItemTriangles(*this); }

double KEnvelopeComputer::ItemTriangles::GetValue(double x) const
{
    // r runs from 0 up to 2 over one rise and fall, and 1 - |r - 1| folds it: 0 gives 0, 1 gives
    // the peak 1, 1.5 gives 0.5.
    const double r = std::fmod((x - start) * frequency, 2.0);
    return offset + amplitude * (1.0 - std::fabs(r - 1.0));
}

void KEnvelopeComputer::ItemTriangles::FillFloat(float* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemTriangles::GetValue(x); });
}

void KEnvelopeComputer::ItemTriangles::FillDouble(double* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemTriangles::GetValue(x); });
}

// ---------------------------------------------------------------- Sines

KEnvelopeComputer::ItemSines::ItemSines(double x0, double y0, double x1, double y1, double c)
    : Item(x1), start(x0), periods(PeriodCount(c))
{
    double ys, ye;
    Direction(y0, y1, c, ys, ye);
    // The sine swings both ways around its centre, so amplitude is half the distance and offset
    // the midpoint. offset needs amplitude, so it comes second.
    amplitude = (ye - ys) / 2.0;
    offset = ys + amplitude;
    omega = (2.0 * std::numbers::pi * periods - std::numbers::pi) / (x1 - x0);
}

Item* KEnvelopeComputer::ItemSines::Clone() const { return new ItemSines(*this); }

double KEnvelopeComputer::ItemSines::GetValue(double x) const
{
    // The quarter-turn shift starts the wave at sin = -1, which is ys. At the segment's end the
    // angle is 2πn - 3π/2, where the sine is 1 and the value is ye.
    return std::sin((x - start) * omega - std::numbers::pi / 2.0) * amplitude + offset;
}

void KEnvelopeComputer::ItemSines::FillFloat(float* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemSines::GetValue(x); });
}

void KEnvelopeComputer::ItemSines::FillDouble(double* out, double x0, double step, int count) const
{
    FillEach(out, x0, step, count, [this](double x) { return ItemSines::GetValue(x); });
}

// ---------------------------------------------------------------- Quadratic

KEnvelopeComputer::ItemQuadratic::ItemQuadratic(double x0, double y0, double x1, double y1, double c)
    : Item(x1), origin(x0)
{
    const double length = x1 - x0;
    const double rise = y1 - y0;
    // The curvature tilts the starting slope away from the chord, and the square term makes up
    // what is left of the rise. From (0, 0) to (2, 4) with c = 0.5, s0 = 1 and the square
    // coefficient is (4 - 2) / 4 = 0.5, so X = 1 gives 1.5 and X = 2 gives 4.
    const double s0 = (rise / length) * (1.0 - c);
    coefficients[0] = (rise - s0 * length) / (length * length);
    coefficients[1] = s0;
    coefficients[2] = y0;
}

Item* KEnvelopeComputer::ItemQuadratic::Clone() const { return new ItemQuadratic(*this); }

void KEnvelopeComputer::ItemQuadratic::FillFloat(float* out, double x0, double step, int count) const
{
    FillSeries<3>(coefficients, origin, out, x0, step, count);
}

void KEnvelopeComputer::ItemQuadratic::FillDouble(double* out, double x0, double step, int count) const
{
    FillSeries<3>(coefficients, origin, out, x0, step, count);
}

double KEnvelopeComputer::ItemQuadratic::GetValue(double x) const { return Horner3(coefficients, x - origin); }

// The polynomial has no corners, so the exact derivative serves for both sides.
double KEnvelopeComputer::ItemQuadratic::GetLeftDerivative(double x) const
{
    return 2.0 * coefficients[0] * (x - origin) + coefficients[1];
}

double KEnvelopeComputer::ItemQuadratic::GetRightDerivative(double x) const
{
    return 2.0 * coefficients[0] * (x - origin) + coefficients[1];
}

// Needed although the data is the same as the base's: the inherited Clone would return a plain
// ItemQuadratic, and the copy would lose the kernel fills.
Item* KEnvelopeComputer::ItemQuadraticSSE::Clone() const { return new ItemQuadraticSSE(*this); }

void KEnvelopeComputer::ItemQuadraticSSE::FillFloat(float* out, double x0, double step, int count) const
{
    RampQuadratic(coefficients, out, x0 - origin, step, count);
}

void KEnvelopeComputer::ItemQuadraticSSE::FillDouble(double* out, double x0, double step, int count) const
{
    RampQuadratic(coefficients, out, x0 - origin, step, count);
}

double KEnvelopeComputer::ItemQuadraticSSE::GetValue(double x) const
{
    double y;
    // A ramp of one value sends a single lookup through the same kernel as the fills. The step of
    // 0 plays no part, as no second position follows.
    RampQuadratic(coefficients, &y, x - origin, 0.0, 1);
    return y;
}

// ---------------------------------------------------------------- Fourth order

KEnvelopeComputer::ItemFourthOrder::ItemFourthOrder(double x0, double y0, double x1, double y1, double c)
    : Item(x1), origin(x0)
{
    // Normalised quartic q(u) = a4·u⁴ + a3·u³ + a2·u² + a1·u, scaled to the segment.
    double a4, a3, a2, a1;
    // In both branches the four factors add up to 1, so the curve reaches y1 at u = 1. At u = 0.5,
    // c = 0.5 gives 0.03125 + 0.25 = 0.28125 and c = -0.5 gives the mirrored 0.71875. c = 0 takes
    // the second branch and leaves just the line.
    if (c > 0.0)
    {
        a4 = c;
        a3 = 0.0;
        a2 = 0.0;
        a1 = 1.0 - c;
    }
    else
    {
        a4 = c;
        a3 = -4.0 * c;
        a2 = 6.0 * c;
        a1 = 1.0 - 3.0 * c;
    }
    const double rise = y1 - y0;
    // Replacing u by X·h moves the scale into the coefficients, one factor of h per power, so
    // evaluation needs no division.
    const double h = 1.0 / (x1 - x0);
    coefficients[0] = rise * a4 * h * h * h * h;
    coefficients[1] = rise * a3 * h * h * h;
    coefficients[2] = rise * a2 * h * h;
    coefficients[3] = rise * a1 * h;
    coefficients[4] = y0;
}

Item* KEnvelopeComputer::ItemFourthOrder::Clone() const { return new ItemFourthOrder(*this); }

void KEnvelopeComputer::ItemFourthOrder::FillFloat(float* out, double x0, double step, int count) const
{
    FillSeries<5>(coefficients, origin, out, x0, step, count);
}

void KEnvelopeComputer::ItemFourthOrder::FillDouble(double* out, double x0, double step, int count) const
{
    FillSeries<5>(coefficients, origin, out, x0, step, count);
}

double KEnvelopeComputer::ItemFourthOrder::GetValue(double x) const { return Horner5(coefficients, x - origin); }

double KEnvelopeComputer::ItemFourthOrder::GetLeftDerivative(double x) const
{
    const double* c = coefficients;
    const double u = x - origin;
    return ((4.0 * c[0] * u + 3.0 * c[1]) * u + 2.0 * c[2]) * u + c[3];
}

double KEnvelopeComputer::ItemFourthOrder::GetRightDerivative(double x) const
{
    return ItemFourthOrder::GetLeftDerivative(x);
}

Item* KEnvelopeComputer::ItemFourthOrderSSE::Clone() const { return new ItemFourthOrderSSE(*this); }

void KEnvelopeComputer::ItemFourthOrderSSE::FillFloat(float* out, double x0, double step, int count) const
{
    RampQuartic(coefficients, out, x0 - origin, step, count);
}

void KEnvelopeComputer::ItemFourthOrderSSE::FillDouble(double* out, double x0, double step, int count) const
{
    RampQuartic(coefficients, out, x0 - origin, step, count);
}

double KEnvelopeComputer::ItemFourthOrderSSE::GetValue(double x) const
{
    double y;
    RampQuartic(coefficients, &y, x - origin, 0.0, 1);
    return y;
}

// ---------------------------------------------------------------- Double

KEnvelopeComputer::ItemDouble::ItemDouble(double x0, double y0, double x1, double y1, double c)
    : Item(x1),
      middle((x0 + x1) / 2.0),
      first(x0, y0, middle, (y0 + y1) / 2.0, c),
      second(middle, (y0 + y1) / 2.0, x1, y1, -c)
{
}

Item* KEnvelopeComputer::ItemDouble::Clone() const { return new ItemDouble(*this); }

double KEnvelopeComputer::ItemDouble::GetValue(double x) const
{
    return x < middle ? first.ItemFourthOrder::GetValue(x) : second.ItemFourthOrder::GetValue(x);
}

// Splits the block at the middle and runs one quartic ramp on each side, reading the halves'
// coefficients directly and not through their own scalar fills.
template <class T>
void KEnvelopeComputer::ItemDouble::Fill(T* out, double x0, double step, int count) const
{
    if (count <= 0)
        return;
    int part = 0;
    if (x0 < middle)
    {
        // Counts the positions up to and including the middle: x0 = 0, middle = 1 and step 0.25
        // give trunc(4) + 1 = 5. The negated test gives the whole block to the first half when r
        // is too large for an int or is NaN.
        const double r = std::trunc((middle - x0) / step) + 1.0;
        if (!(r < count))
            part = count;
        else if (r > 0.0)
            part = static_cast<int>(r);
        RampQuartic(first.coefficients, out, x0 - first.origin, step, part);
    }
    // Continues at the first position not yet written, now relative to the second half's origin.
    // If the block started at or beyond the middle, part is 0 and this call writes all of it.
    RampQuartic(second.coefficients, out + part, x0 + part * step - second.origin, step, count - part);
}

void KEnvelopeComputer::ItemDouble::FillFloat(float* out, double x0, double step, int count) const
{
    Fill(out, x0, step, count);
}

void KEnvelopeComputer::ItemDouble::FillDouble(double* out, double x0, double step, int count) const
{
    Fill(out, x0, step, count);
}

// ---------------------------------------------------------------- Bezier

KEnvelopeComputer::ItemBezier::ItemBezier(double sx, double sy, double cx, double cy, double ex, double ey)
    : Item(ex), origin(sx)
{
    const double a = sy - 2.0 * cy + ey;
    const double b = 2.0 * (cy - sy);
    curve[0] = a;
    curve[1] = b;
    curve[2] = sy;
    const double g = sx - 2.0 * cx + ex;
    // g is the square term of x(t). Dividing by one close to zero would blow up the mapping, so
    // such arcs use the direct series. A NaN g also lands here.
    linear = !(std::fabs(g) >= 1e-10);
    if (linear)
    {
        const double length = ex - sx;
        // With g near 0, t is X / length, and h moves that scale into the series. Without a length
        // h is 0 and the curve stays at sy.
        const double h = std::fabs(length) >= Zero ? 1.0 / length : 0.0;
        series[0] = a * h * h;
        series[1] = b * h;
        series[2] = sy;
        mapping[0] = mapping[1] = mapping[2] = mapping[3] = 0.0;
    }
    else
    {
        // x(t) - sx = 2·(cx - sx)·t + g·t², solved for t in X = x - sx.
        series[0] = series[1] = 0.0;
        series[2] = sy;
        // The positive root is the one that runs t from 0 to 1 while the control point lies
        // between the ends. For sx = 0, cx = 1 and ex = 4, g = 2 and the mapping is -0.5, 1, 2,
        // 0.5; X = 4 gives -0.5 + sqrt(9)·0.5 = 1.
        mapping[0] = (sx - cx) / g;
        mapping[1] = (cx - sx) * (cx - sx);
        mapping[2] = g;
        mapping[3] = 1.0 / g;
    }
}

void KEnvelopeComputer::ItemBezier::SegmentControlPoint(double x0, double y0, double x1, double y1, double cx, double c,
                                                        double& px, double& py)
{
    // Curvatures from -1 to 1 span the segment's box, with 0 at its centre: x0 = 2, x1 = 6 and cx
    // = 0.5 give 5. KGetCurvatureHandle uses the same weighting, so a change here must be made
    // there too.
    px = x0 + (x1 - x0) * (cx + 1.0) / 2.0;
    py = y0 + (y1 - y0) * (c + 1.0) / 2.0;
}

Item* KEnvelopeComputer::ItemBezier::Clone() const { return new ItemBezier(*this); }

double KEnvelopeComputer::ItemBezier::GetValue(double x) const
{
    const double u = x - origin;
    if (linear)
        return Horner3(series, u);
    const double d = mapping[2] * u + mapping[1];
    // Rounding, or an x beyond the arc's turning point, can make d negative, and the square root
    // would then be NaN. The clamp holds t at the turning point.
    const double t = mapping[0] + std::sqrt(d > 0.0 ? d : 0.0) * mapping[3];
    return Horner3(curve, t);
}

template <class T>
void KEnvelopeComputer::ItemBezier::Fill(T* out, double x0, double step, int count) const
{
    if (linear)
        FillSeries<3>(series, origin, out, x0, step, count);
    else
        FillEach(out, x0, step, count, [this](double x) { return ItemBezier::GetValue(x); });
}

void KEnvelopeComputer::ItemBezier::FillFloat(float* out, double x0, double step, int count) const
{
    Fill(out, x0, step, count);
}

void KEnvelopeComputer::ItemBezier::FillDouble(double* out, double x0, double step, int count) const
{
    Fill(out, x0, step, count);
}

Item* KEnvelopeComputer::ItemBezierSSE::Clone() const { return new ItemBezierSSE(*this); }

namespace
{
// Chooses the kernel by the same linear flag as the scalar fill, since only the matching set of
// coefficients holds the curve.
template <class T>
void RampBezier(const KEnvelopeComputer::ItemBezier& item, T* out, double x0, double step, int count)
{
    if (count <= 0)
        return;
    double start = x0 - item.origin;
    if (item.linear)
        KSSERampQuadratic(item.series, out, &start, &step, count);
    else
        KSSERampBezier(item.curve, item.mapping, out, &start, &step, count);
}
}  // namespace

void KEnvelopeComputer::ItemBezierSSE::FillFloat(float* out, double x0, double step, int count) const
{
    RampBezier(*this, out, x0, step, count);
}

void KEnvelopeComputer::ItemBezierSSE::FillDouble(double* out, double x0, double step, int count) const
{
    RampBezier(*this, out, x0, step, count);
}

double KEnvelopeComputer::ItemBezierSSE::GetValue(double x) const
{
    double y;
    // x goes in absolute here, because RampBezier subtracts the origin itself, unlike the
    // polynomial ramps.
    RampBezier(*this, &y, x, 0.0, 1);
    return y;
}

// ---------------------------------------------------------------- Cubic

KEnvelopeComputer::ItemCubic::ItemCubic(double sx, double sy, double s0, double ex, double ey, double s1)
    : Item(ex), origin(sx)
{
    // Both cubic classes get their coefficients from this one helper, so they describe the same
    // curve and differ only in how it is evaluated.
    CubicCoefficients(sx, sy, s0, ex, ey, s1, coefficients);
}

Item* KEnvelopeComputer::ItemCubic::Clone() const { return new ItemCubic(*this); }

void KEnvelopeComputer::ItemCubic::FillFloat(float* out, double x0, double step, int count) const
{
    FillSeries<4>(coefficients, origin, out, x0, step, count);
}

void KEnvelopeComputer::ItemCubic::FillDouble(double* out, double x0, double step, int count) const
{
    FillSeries<4>(coefficients, origin, out, x0, step, count);
}

double KEnvelopeComputer::ItemCubic::GetValue(double x) const { return Horner4(coefficients, x - origin); }

double KEnvelopeComputer::ItemCubic::GetLeftDerivative(double x) const
{
    const double* c = coefficients;
    const double u = x - origin;
    // Differentiates the series term by term. At X = 0 just s0 is left, the slope asked for at the
    // start.
    return (3.0 * c[0] * u + 2.0 * c[1]) * u + c[2];
}

double KEnvelopeComputer::ItemCubic::GetRightDerivative(double x) const { return ItemCubic::GetLeftDerivative(x); }

KEnvelopeComputer::ItemCubicSSE::ItemCubicSSE(double sx, double sy, double s0, double ex, double ey, double s1)
    : Item(ex), origin(sx)
{
    CubicCoefficients(sx, sy, s0, ex, ey, s1, coefficients);
}

Item* KEnvelopeComputer::ItemCubicSSE::Clone() const { return new ItemCubicSSE(*this); }

void KEnvelopeComputer::ItemCubicSSE::FillFloat(float* out, double x0, double step, int count) const
{
    RampCubic(coefficients, out, x0 - origin, step, count);
}

void KEnvelopeComputer::ItemCubicSSE::FillDouble(double* out, double x0, double step, int count) const
{
    RampCubic(coefficients, out, x0 - origin, step, count);
}

// The inherited slope quotients call this method, so each of them costs two one-value ramps.
double KEnvelopeComputer::ItemCubicSSE::GetValue(double x) const
{
    double y;
    RampCubic(coefficients, &y, x - origin, 0.0, 1);
    return y;
}
