#pragma once
// Float-array kernels with a portable form and an SSE form, and the polynomial ramp
// kernels of the envelope segments in a portable and an SSE2 form.
//
// Argument order follows the framework's array operations: destination first.
// No array needs any alignment; dst may equal src for Scale and MultiplyAdd; partial
// overlaps are not supported. Portable and SSE forms give the same results, except
// that the SSE sum adds in four lanes (its last bits may differ) and the clamp with
// low > high or NaN input (callers pass low <= high and finite values).
//
// Dispatch: SelectFloatKernels picks a table once from processor flags the caller
// detected; the table's entries are complete operations (they handle n <= 0 and the
// small counts the SSE kernels do not take).

namespace KSignal
{

struct CpuFlags
{
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
};

// Ramp coefficients, highest power first: quadratic (a, b, c), cubic (a, b, c, d),
// quartic (a, b, c, d, e). The Bezier ramp takes the quadratic block of y(t) and a
// mapping block (p, q, g, r): t(x) = sqrt(max(g x + q, 0)) r + p.
// A ramp writes count values at x = start, start + step, ... (x a running double sum),
// each evaluated in double; the float forms round each value to float.
using RampFn = void (*)(const double* coeffs, double* out, const double* start, const double* step, int count);
using RampFloatFn = void (*)(const double* coeffs, float* out, const double* start, const double* step, int count);
using BezierRampFn = void (*)(const double* quadratic, const double* mapping, double* out, const double* start,
                              const double* step, int count);
using BezierRampFloatFn = void (*)(const double* quadratic, const double* mapping, float* out, const double* start,
                                   const double* step, int count);

struct FloatKernels
{
    void (*scaleInPlace)(float* data, int n, float k);                    // data *= k
    void (*scale)(float* dst, const float* src, int n, float k);          // dst = src * k
    void (*multiply)(float* dst, const float* a, const float* b, int n);  // dst = a * b
    void (*multiplyAdd)(float* dst, const float* src, int n, float k);    // dst += src * k
    void (*weightedSum)(float* dst, const float* a, float ka, const float* b, float kb, int n);
    void (*clamp)(float* data, int n, float low, float high);
    float (*sum)(const float* data, int n);     // 0 for n <= 0
    float (*maxAbs)(const float* data, int n);  // 0 for n <= 0
    RampFn rampQuadratic;
    RampFloatFn rampQuadraticFloat;
    RampFn rampCubic;
    RampFloatFn rampCubicFloat;
    RampFn rampQuartic;
    RampFloatFn rampQuarticFloat;
    BezierRampFn rampBezier;
    BezierRampFloatFn rampBezierFloat;
    bool usesSSE;   // the array operations run the SSE kernels
    bool usesSSE2;  // the ramps run the SSE2 kernels
};

// True when this build contains the SSE kernels (x86 with SSE2 code generation).
bool HaveSSEKernels();

// The SSE entries need cpu.sse, the SSE2 ramps cpu.sse2; everything else is portable.
const FloatKernels& SelectFloatKernels(const CpuFlags& cpu);
const FloatKernels& PortableFloatKernels();

namespace Portable
{
void ScaleInPlace(float* data, int n, float k);
void Scale(float* dst, const float* src, int n, float k);
void Multiply(float* dst, const float* a, const float* b, int n);
void MultiplyAdd(float* dst, const float* src, int n, float k);
void WeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n);
// max(min(x, high), low)
void Clamp(float* data, int n, float low, float high);
// Sequential single-precision sum.
float Sum(const float* data, int n);
float MaxAbs(const float* data, int n);
void RampQuadratic(const double* c, double* out, const double* start, const double* step, int count);
void RampQuadratic(const double* c, float* out, const double* start, const double* step, int count);
void RampCubic(const double* c, double* out, const double* start, const double* step, int count);
void RampCubic(const double* c, float* out, const double* start, const double* step, int count);
void RampQuartic(const double* c, double* out, const double* start, const double* step, int count);
void RampQuartic(const double* c, float* out, const double* start, const double* step, int count);
void RampBezier(const double* quadratic, const double* mapping, double* out, const double* start, const double* step,
                int count);
void RampBezier(const double* quadratic, const double* mapping, float* out, const double* start, const double* step,
                int count);
}  // namespace Portable

// The SSE kernels; call them only when HaveSSEKernels() and the processor has SSE
// (SSE2 for the ramps). One-operand kernels align on the data pointer, two-operand
// kernels on the destination, then run 16 elements per pass.
namespace SSE
{
void ScaleInPlace(float* data, int n, float k);
void Scale(float* dst, const float* src, int n, float k);
void Multiply(float* dst, const float* a, const float* b, int n);
void MultiplyAdd(float* dst, const float* src, int n, float k);
void WeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n);
// min(max(x, low), high)
void Clamp(float* data, int n, float low, float high);
float Sum(const float* data, int n);
// Needs n >= 4: the first four elements are read unconditionally.
float MaxAbs(const float* data, int n);
void RampQuadratic(const double* c, double* out, const double* start, const double* step, int count);
void RampQuadratic(const double* c, float* out, const double* start, const double* step, int count);
void RampCubic(const double* c, double* out, const double* start, const double* step, int count);
void RampCubic(const double* c, float* out, const double* start, const double* step, int count);
void RampQuartic(const double* c, double* out, const double* start, const double* step, int count);
void RampQuartic(const double* c, float* out, const double* start, const double* step, int count);
void RampBezier(const double* quadratic, const double* mapping, double* out, const double* start, const double* step,
                int count);
void RampBezier(const double* quadratic, const double* mapping, float* out, const double* start, const double* step,
                int count);
}  // namespace SSE

}  // namespace KSignal
