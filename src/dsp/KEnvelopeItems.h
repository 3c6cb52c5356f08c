// The segment items of KEnvelopeComputer.
//
// Segments built from two control points take the left point (x0, y0), the right
// point (x1, y1) and the left point's curvature c; their end is x1. The computer
// builds them only between points more than 1e-8 apart. Polynomial
// curves are stored as power series in X = x - origin with the origin at the
// segment's start: a value costs a few multiplications, and short or distant
// segments keep their precision (a series in the absolute x cancels badly when
// the segment is much shorter than its distance from 0). Coefficient arrays are
// highest power first, the layout of the ramp kernels.
#pragma once

#include "dsp/KEnvelopeComputer.h"

class KEnvelopeComputer::ItemConstant : public KEnvelopeComputer::Item
{
public:
    ItemConstant(double endX, double v) : Item(endX), value(v) {}
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double value;
};

// y = slope·x + intercept; fills run a sum that adds slope·step per value.
class KEnvelopeComputer::ItemLinear : public KEnvelopeComputer::Item
{
public:
    ItemLinear(double x0, double y0, double x1, double y1);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double slope;
    double intercept;
};

// y0 + dy·(1 - max(1 - u^k, 0)^(1/k)), u = (x - x0)/L, k = e^(3c): c = 0 is the
// line, c > 0 bends towards the end, c < 0 towards the start. Left of the start
// the curve stays at y0 (u^k has no value for u < 0).
class KEnvelopeComputer::ItemExponencial : public KEnvelopeComputer::Item
{
public:
    ItemExponencial(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double start;
    double y0;
    double dy;
    double invLength;
    double k;
    double invK;
};

// n = PeriodCount(c) steps of width L/n from y0 up to y0 + (n-1)·dy/n.
class KEnvelopeComputer::ItemStairs : public KEnvelopeComputer::Item
{
public:
    ItemStairs(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double start;
    double y0;
    double width;
    double stepValue;  // dy / n
    int periods;
};

// 2n half periods of width L/(2n) alternating between level[0] and level[1];
// level = (y1, y0) for c > 1e-20, else (y0, y1).
class KEnvelopeComputer::ItemPulses : public KEnvelopeComputer::Item
{
public:
    ItemPulses(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double start;
    double width;
    double level[2];
    int periods;
};

// n teeth rising from ys towards ye: ys + (ye - ys)·frac((x - x0)·n/L).
// (ys, ye) = (y0, y1) for c >= -1e-50, else (y1, y0); the same for the
// triangles and the sines.
class KEnvelopeComputer::ItemSaw : public KEnvelopeComputer::Item
{
public:
    ItemSaw(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double start;
    double offset;     // ys
    double amplitude;  // ye - ys
    double frequency;  // n / L
    int periods;
};

// 2n - 1 half periods: from ys to ye and back, ending at ye.
class KEnvelopeComputer::ItemTriangles : public KEnvelopeComputer::Item
{
public:
    ItemTriangles(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double start;
    double offset;
    double amplitude;
    double frequency;  // (2n - 1) / L
    int periods;
};

// n - 1/2 cosine-shaped waves from ys to ye:
// mid + amp·sin((x - x0)·(2πn - π)/L - π/2).
class KEnvelopeComputer::ItemSines : public KEnvelopeComputer::Item
{
public:
    ItemSines(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double start;
    double offset;     // mid
    double amplitude;  // amp
    double omega;
    int periods;
};

// y0 + s0·X + A·X² with s0 = (dy/L)·(1 - c), A = (dy - s0·L)/L²: c = 1 starts
// flat, c = -1 ends flat; the end value is exact.
class KEnvelopeComputer::ItemQuadratic : public KEnvelopeComputer::Item
{
public:
    ItemQuadratic(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double origin;
    double coefficients[3];
};

class KEnvelopeComputer::ItemQuadraticSSE : public KEnvelopeComputer::ItemQuadratic
{
public:
    using ItemQuadratic::ItemQuadratic;
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
};

// y0 + dy·q_c(X/L) with q_c(u) = c·u⁴ + (1 - c)·u for c > 0 and its mirror
// about the segment's centre, c·u⁴ - 4c·u³ + 6c·u² + (1 - 3c)·u, for c <= 0.
class KEnvelopeComputer::ItemFourthOrder : public KEnvelopeComputer::Item
{
public:
    ItemFourthOrder(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double origin;
    double coefficients[5];
};

class KEnvelopeComputer::ItemFourthOrderSSE : public KEnvelopeComputer::ItemFourthOrder
{
public:
    using ItemFourthOrder::ItemFourthOrder;
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
};

// An S curve through the segment's midpoint M: the quartic with c from the left
// point to M and the quartic with -c from M to the right point. Single values
// below M.x use the first; fills give M.x itself to the first (both equal M.y).
// Fills always run the SSE2 quartic ramps.
class KEnvelopeComputer::ItemDouble : public KEnvelopeComputer::Item
{
public:
    ItemDouble(double x0, double y0, double x1, double y1, double c);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double middle;  // M.x
    ItemFourthOrder first;
    ItemFourthOrder second;

private:
    template <class T>
    void Fill(T* out, double x0, double step, int count) const;
};

// A quadratic Bezier arc from S through the control point C to E. When the
// parameter is linear in x (|sx - 2·cx + ex| < 1e-10) y is a quadratic series
// in X = x - sx; otherwise t(X) = p + sqrt(max(g·X + q, 0))·r and y(t).
class KEnvelopeComputer::ItemBezier : public KEnvelopeComputer::Item
{
public:
    ItemBezier(double sx, double sy, double cx, double cy, double ex, double ey);
    // The control point of a segment from (x0, y0) to (x1, y1) with horizontal
    // curvature cx and curvature c: (x0 + L·(cx + 1)/2, y0 + dy·(c + 1)/2).
    static void SegmentControlPoint(double x0, double y0, double x1, double y1, double cx, double c, double& px,
                                    double& py);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double origin;      // sx
    bool linear;        // the parameter is linear in x
    double series[3];   // linear: y as a quadratic in X
    double curve[3];    // y(t) = a·t² + b·t + sy
    double mapping[4];  // p, q, g, r = 1/g

protected:
    template <class T>
    void Fill(T* out, double x0, double step, int count) const;
};

class KEnvelopeComputer::ItemBezierSSE : public KEnvelopeComputer::ItemBezier
{
public:
    using ItemBezier::ItemBezier;
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
};

// The Hermite cubic from (sx, sy) with slope s0 to (ex, ey) with slope s1. A
// segment without length (|ex - sx| < 1e-50) is the line through the start with
// slope s0; non-finite slopes count as 0.
class KEnvelopeComputer::ItemCubic : public KEnvelopeComputer::Item
{
public:
    ItemCubic(double sx, double sy, double s0, double ex, double ey, double s1);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;
    double GetLeftDerivative(double x) const override;
    double GetRightDerivative(double x) const override;

    double origin;
    double coefficients[4];
};

// The same cubic filled by the SSE2 ramp; its slopes are the base's quotients.
class KEnvelopeComputer::ItemCubicSSE : public KEnvelopeComputer::Item
{
public:
    ItemCubicSSE(double sx, double sy, double s0, double ex, double ey, double s1);
    Item* Clone() const override;
    void FillFloat(float* out, double x0, double step, int count) const override;
    void FillDouble(double* out, double x0, double step, int count) const override;
    double GetValue(double x) const override;

    double origin;
    double coefficients[4];
};
