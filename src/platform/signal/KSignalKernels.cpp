/*
 * Provides elementwise float operations, reductions and polynomial ramps in a portable and an SSE
 * form, and hands them out as tables of function pointers. The ramp formulas are small functors
 * shared by both forms: RampScalar evaluates them one point at a time, RampSSE2 two at a time. The
 * SSE float loops first step to a 16-byte boundary, then work on whole vectors, then finish the
 * remainder. MakeTable fills a table with portable entries and replaces groups of them according
 * to two flags; SelectFloatKernels picks one of the finished tables from the CPU flags. The tables
 * are function-local statics, so the returned references stay valid for later calls.
 */
#include "platform/signal/KSignalKernels.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
// One compile-time test covers both vector groups, the float kernels and the double ramps, so they
// are built together or not at all. The choice between the groups is made at run time in
// SelectFloatKernels.
#define KSIGNAL_HAVE_SSE 1
#else
#define KSIGNAL_HAVE_SSE 0
#endif

namespace KSignal
{

// ---------------------------------------------------------------- ramp evaluation
// One scalar definition per ramp; the SSE2 lanes do the same operations in the same
// order, so both forms give identical values.
namespace
{

// Second-degree polynomial in Horner form, with the coefficient of the highest power first: c = 2,
// 3, 1 at x = 2 gives (2*2 + 3)*2 + 1 = 15. The functor only borrows c, so the array must outlive
// the ramp call.
struct Quadratic
{
    const double* c;
    double operator()(double x) const { return (c[0] * x + c[1]) * x + c[2]; }
#if KSIGNAL_HAVE_SSE
    __m128d operator()(__m128d x) const
    {
        __m128d r = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), x), _mm_set1_pd(c[1]));
        return _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[2]));
    }
#endif
};

// Third-degree form of Quadratic, reading four coefficients: c = 1, 2, 3, 4 at x = 2 gives ((1*2 +
// 2)*2 + 3)*2 + 4 = 26.
struct Cubic
{
    const double* c;
    double operator()(double x) const { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }
#if KSIGNAL_HAVE_SSE
    __m128d operator()(__m128d x) const
    {
        __m128d r = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), x), _mm_set1_pd(c[1]));
        r = _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[2]));
        return _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[3]));
    }
#endif
};

// Fourth-degree form, reading five coefficients, c[4] being the constant term. A change to the
// order of operations in one operator has to be made in the other too, or the rounding of the two
// forms drifts apart.
struct Quartic
{
    const double* c;
    double operator()(double x) const { return (((c[0] * x + c[1]) * x + c[2]) * x + c[3]) * x + c[4]; }
#if KSIGNAL_HAVE_SSE
    __m128d operator()(__m128d x) const
    {
        __m128d r = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), x), _mm_set1_pd(c[1]));
        r = _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[2]));
        r = _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[3]));
        return _mm_add_pd(_mm_mul_pd(r, x), _mm_set1_pd(c[4]));
    }
#endif
};

// Evaluates a curve given by a parameter t: first t = p + r * sqrt(g*x + q), then y as a quadratic
// in t. With m = 0, 1, 4, 0.5 and c = 1, 0, 0, x = 2 gives sqrt(9) * 0.5 = 1.5 for t and 2.25 for
// y.
struct Bezier
{
    const double* c;  // a, b, c of y(t)
    const double* m;  // p, q, g, r of t(x)
    double operator()(double x) const
    {
        double u = m[2] * x + m[1];
        // Rounding can push the radicand slightly below zero at the end of a curve, and sqrt would
        // then return NaN. The comparison also turns a NaN radicand into 0.
        u = u > 0.0 ? u : 0.0;
        const double t = std::sqrt(u) * m[3] + m[0];
        return (c[0] * t + c[1]) * t + c[2];
    }
#if KSIGNAL_HAVE_SSE
    __m128d operator()(__m128d x) const
    {
        __m128d u = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(m[2]), x), _mm_set1_pd(m[1]));
        // The operand order matters: max_pd returns its second operand when the values are
        // unordered or both zero, which matches the scalar test u > 0 ? u : 0.
        u = _mm_max_pd(u, _mm_setzero_pd());
        const __m128d t = _mm_add_pd(_mm_mul_pd(_mm_sqrt_pd(u), _mm_set1_pd(m[3])), _mm_set1_pd(m[0]));
        __m128d r = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), t), _mm_set1_pd(c[1]));
        return _mm_add_pd(_mm_mul_pd(r, t), _mm_set1_pd(c[2]));
    }
#endif
};

// Evaluates f at count points, computing in double and narrowing only the stored result. start and
// step are read even when count is 0, so both pointers must be valid; the advanced x is not
// written back, so a caller continuing a ramp has to advance its own start.
template <typename F, typename Out>
void RampScalar(const F& f, Out* out, const double* start, const double* step, int count)
{
    double x = *start;
    const double s = *step;
    for (int i = 0; i < count; ++i)
    {
        out[i] = static_cast<Out>(f(x));
        // x is accumulated rather than computed as start + i * step. RampSSE2 accumulates in the
        // same way, and the two forms agree to the last bit only while both do.
        x += s;
    }
}

#if KSIGNAL_HAVE_SSE
inline void Store2(double* out, __m128d v) { _mm_storeu_pd(out, v); }
// cvtpd_ps puts the two converted values in the low half of the register, and storel_pi writes
// just those 8 bytes, so nothing past out[1] is touched.
inline void Store2(float* out, __m128d v) { _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_cvtpd_ps(v)); }

// Two-lane counterpart of RampScalar. A count of 5 makes two vector passes for points 0 to 3 and
// one scalar step for point 4.
template <typename F, typename Out>
void RampSSE2(const F& f, Out* out, const double* start, const double* step, int count)
{
    double x = *start;
    const double s = *step;
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const double x0 = x;
        const double x1 = x0 + s;
        // Two separate additions repeat the rounding of the scalar loop; adding 2 * s once could
        // give a different x.
        x = x1 + s;
        // _mm_set_pd takes the high lane first, so x0 lands in the low lane and is stored at
        // out[i].
        Store2(out + i, f(_mm_set_pd(x1, x0)));
    }
    for (; i < count; ++i)
    {
        out[i] = static_cast<Out>(f(x));
        x += s;
    }
}
#endif

}  // namespace

// ---------------------------------------------------------------- portable forms
namespace Portable
{

void ScaleInPlace(float* data, int n, float k)
{
    for (int i = 0; i < n; ++i)
        data[i] *= k;
}
void Scale(float* dst, const float* src, int n, float k)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * k;
}
void Multiply(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}
void MultiplyAdd(float* dst, const float* src, int n, float k)
{
    for (int i = 0; i < n; ++i)
        dst[i] = dst[i] + src[i] * k;
}
void WeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * ka + b[i] * kb;
}
// The result lies within the limits only if low <= high. With limits -1 and 1, 1.5 becomes 1 in
// the first step and -3 becomes -1 in the second.
void Clamp(float* data, int n, float low, float high)
{
    for (int i = 0; i < n; ++i)
    {
        const float v = data[i] < high ? data[i] : high;
        data[i] = v > low ? v : low;
    }
}
float Sum(const float* data, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += data[i];
    return s;
}
float MaxAbs(const float* data, int n)
{
    // The guard has to come before the read of data[0], which seeds the maximum.
    if (n <= 0)
        return 0.0f;
    float m = std::fabs(data[0]);
    for (int i = 1; i < n; ++i)
    {
        const float v = std::fabs(data[i]);
        if (v > m)
            m = v;
    }
    return m;
}

void RampQuadratic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampScalar(Quadratic{c}, out, start, step, count);
}
void RampQuadratic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampScalar(Quadratic{c}, out, start, step, count);
}
void RampCubic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampScalar(Cubic{c}, out, start, step, count);
}
void RampCubic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampScalar(Cubic{c}, out, start, step, count);
}
void RampQuartic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampScalar(Quartic{c}, out, start, step, count);
}
void RampQuartic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampScalar(Quartic{c}, out, start, step, count);
}
void RampBezier(const double* quadratic, const double* mapping, double* out, const double* start, const double* step,
                int count)
{
    RampScalar(Bezier{quadratic, mapping}, out, start, step, count);
}
void RampBezier(const double* quadratic, const double* mapping, float* out, const double* start, const double* step,
                int count)
{
    RampScalar(Bezier{quadratic, mapping}, out, start, step, count);
}

}  // namespace Portable

// ---------------------------------------------------------------- SSE forms
#if KSIGNAL_HAVE_SSE
namespace SSE
{

namespace
{

// The aligned load and store instructions fault on an address that is not a multiple of 16, so the
// loops below test the low four address bits before using them.
inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Clears the sign bit of the four lanes and leaves the other bits alone, which is the absolute
// value of a float, with -0 becoming +0.
inline __m128 AbsPs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

// Two-operand loop: scalar steps until dst is aligned, 16 per pass with aligned stores
// (aligned or unaligned source loads, chosen once), then the rest one by one.
template <typename Scalar, typename Vector>
void TwoOperand(float* dst, const float* a, const float* b, int n, Scalar scalar, Vector vector)
{
    int i = 0;
    while (i < n && !Aligned16(dst + i))
    {
        dst[i] = scalar(i);
        ++i;
    }
    // Tested only after the head loop, because that loop moves the sources along with dst. From
    // here i grows by multiples of 4 floats, so the answer holds for the whole vector loop.
    const bool sourcesAligned = Aligned16(a + i) && (b == nullptr || Aligned16(b + i));
    if (sourcesAligned)
    {
        for (; i + 16 <= n; i += 16)
            for (int j = 0; j < 16; j += 4)
                _mm_store_ps(dst + i + j, vector(i + j, true));
    }
    else
    {
        for (; i + 16 <= n; i += 16)
            for (int j = 0; j < 16; j += 4)
                _mm_store_ps(dst + i + j, vector(i + j, false));
    }
    for (; i < n; ++i)
        dst[i] = scalar(i);
}

inline __m128 Load(const float* p, bool aligned) { return aligned ? _mm_load_ps(p) : _mm_loadu_ps(p); }

// Adds lanes 0+2 and 1+3, then the two results.
inline float HorizontalSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

// Folds lanes 2 and 3 onto 0 and 1, then lane 1 onto lane 0: 1, 5, 3, 2 becomes 3, 5 and then 5.
inline float HorizontalMax(__m128 v)
{
    const __m128 pairs = _mm_max_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_max_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

}  // namespace

// Has one array to align, so the loops use aligned loads as well as aligned stores. From an
// aligned start, n = 39 takes two passes of 16, one of 4 and three single steps.
void ScaleInPlace(float* data, int n, float k)
{
    const __m128 vk = _mm_set1_ps(k);
    int i = 0;
    for (; i < n && !Aligned16(data + i); ++i)
        _mm_store_ss(data + i, _mm_mul_ss(_mm_load_ss(data + i), vk));
    for (; i + 16 <= n; i += 16)
    {
        const __m128 v0 = _mm_mul_ps(_mm_load_ps(data + i), vk);
        const __m128 v1 = _mm_mul_ps(_mm_load_ps(data + i + 4), vk);
        const __m128 v2 = _mm_mul_ps(_mm_load_ps(data + i + 8), vk);
        const __m128 v3 = _mm_mul_ps(_mm_load_ps(data + i + 12), vk);
        _mm_store_ps(data + i, v0);
        _mm_store_ps(data + i + 4, v1);
        _mm_store_ps(data + i + 8, v2);
        _mm_store_ps(data + i + 12, v3);
    }
    for (; i + 4 <= n; i += 4)
        _mm_store_ps(data + i, _mm_mul_ps(_mm_load_ps(data + i), vk));
    for (; i < n; ++i)
        _mm_store_ss(data + i, _mm_mul_ss(_mm_load_ss(data + i), vk));
}

void Scale(float* dst, const float* src, int n, float k)
{
    // With a single array the aligned loads are certain once the head loop is done, and
    // ScaleInPlace also handles leftovers four at a time.
    if (dst == src)
    {
        ScaleInPlace(dst, n, k);
        return;
    }
    const __m128 vk = _mm_set1_ps(k);
    TwoOperand(
        dst, src, nullptr, n, [&](int i) { return src[i] * k; },
        [&](int i, bool aligned) { return _mm_mul_ps(Load(src + i, aligned), vk); });
}

void Multiply(float* dst, const float* a, const float* b, int n)
{
    TwoOperand(
        dst, a, b, n, [&](int i) { return a[i] * b[i]; },
        [&](int i, bool aligned) { return _mm_mul_ps(Load(a + i, aligned), Load(b + i, aligned)); });
}

// src may have a different alignment from dst: the flag passed to the vector lambda describes src
// alone, while the load of dst relies on the head loop of TwoOperand having aligned it.
void MultiplyAdd(float* dst, const float* src, int n, float k)
{
    const __m128 vk = _mm_set1_ps(k);
    // dst is read at the same aligned positions it is written.
    TwoOperand(
        dst, src, nullptr, n, [&](int i) { return dst[i] + src[i] * k; },
        [&](int i, bool aligned) { return _mm_add_ps(_mm_load_ps(dst + i), _mm_mul_ps(Load(src + i, aligned), vk)); });
}

void WeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n)
{
    const __m128 vka = _mm_set1_ps(ka), vkb = _mm_set1_ps(kb);
    TwoOperand(
        dst, a, b, n, [&](int i) { return a[i] * ka + b[i] * kb; },
        [&](int i, bool aligned) {
            return _mm_add_ps(_mm_mul_ps(Load(a + i, aligned), vka), _mm_mul_ps(Load(b + i, aligned), vkb));
        });
}

void Clamp(float* data, int n, float low, float high)
{
    const __m128 lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    // Handles one element with the same max-then-min order as the vector loops, so a value is
    // treated alike wherever it falls in the array. As in the portable form, low must not exceed
    // high.
    auto one = [&](int i) { _mm_store_ss(data + i, _mm_min_ss(_mm_max_ss(_mm_load_ss(data + i), lo), hi)); };
    int i = 0;
    for (; i < n && !Aligned16(data + i); ++i)
        one(i);
    for (; i + 16 <= n; i += 16)
        for (int j = 0; j < 16; j += 4)
            _mm_store_ps(data + i + j, _mm_min_ps(_mm_max_ps(_mm_load_ps(data + i + j), lo), hi));
    for (; i + 4 <= n; i += 4)
        _mm_store_ps(data + i, _mm_min_ps(_mm_max_ps(_mm_load_ps(data + i), lo), hi));
    for (; i < n; ++i)
        one(i);
}

// Keeps four partial sums and joins them at the end. The additions happen in another order than in
// Portable::Sum, so the rounding of the last bits may differ.
float Sum(const float* data, int n)
{
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    // add_ss changes lane 0 only, so single elements join that partial sum and the other three
    // lanes pass through. The tail loop depends on this, as those lanes hold real sums by then.
    for (; i < n && !Aligned16(data + i); ++i)
        acc = _mm_add_ss(acc, _mm_load_ss(data + i));
    for (; i + 16 <= n; i += 16)
    {
        acc = _mm_add_ps(acc, _mm_load_ps(data + i));
        acc = _mm_add_ps(acc, _mm_load_ps(data + i + 4));
        acc = _mm_add_ps(acc, _mm_load_ps(data + i + 8));
        acc = _mm_add_ps(acc, _mm_load_ps(data + i + 12));
    }
    for (; i + 4 <= n; i += 4)
        acc = _mm_add_ps(acc, _mm_load_ps(data + i));
    for (; i < n; ++i)
        acc = _mm_add_ss(acc, _mm_load_ss(data + i));
    return HorizontalSum(acc);
}

float MaxAbs(const float* data, int n)
{
    // Seeds the four lanes with the first four elements, so n must be at least 4; the table entry
    // sends shorter arrays to the portable form. The load is unaligned because data may start
    // anywhere, and scanning goes on from element 4.
    __m128 acc = AbsPs(_mm_loadu_ps(data));
    int i = 4;
    // max_ss replaces lane 0 and keeps lanes 1 to 3, so the maxima already gathered there survive
    // the single steps.
    for (; i < n && !Aligned16(data + i); ++i)
        acc = _mm_max_ss(acc, AbsPs(_mm_load_ss(data + i)));
    for (; i + 16 <= n; i += 16)
    {
        acc = _mm_max_ps(acc, AbsPs(_mm_load_ps(data + i)));
        acc = _mm_max_ps(acc, AbsPs(_mm_load_ps(data + i + 4)));
        acc = _mm_max_ps(acc, AbsPs(_mm_load_ps(data + i + 8)));
        acc = _mm_max_ps(acc, AbsPs(_mm_load_ps(data + i + 12)));
    }
    for (; i + 4 <= n; i += 4)
        acc = _mm_max_ps(acc, AbsPs(_mm_load_ps(data + i)));
    for (; i < n; ++i)
        acc = _mm_max_ss(acc, AbsPs(_mm_load_ss(data + i)));
    return HorizontalMax(acc);
}

void RampQuadratic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampSSE2(Quadratic{c}, out, start, step, count);
}
void RampQuadratic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampSSE2(Quadratic{c}, out, start, step, count);
}
void RampCubic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampSSE2(Cubic{c}, out, start, step, count);
}
void RampCubic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampSSE2(Cubic{c}, out, start, step, count);
}
void RampQuartic(const double* c, double* out, const double* start, const double* step, int count)
{
    RampSSE2(Quartic{c}, out, start, step, count);
}
void RampQuartic(const double* c, float* out, const double* start, const double* step, int count)
{
    RampSSE2(Quartic{c}, out, start, step, count);
}
void RampBezier(const double* quadratic, const double* mapping, double* out, const double* start, const double* step,
                int count)
{
    RampSSE2(Bezier{quadratic, mapping}, out, start, step, count);
}
void RampBezier(const double* quadratic, const double* mapping, float* out, const double* start, const double* step,
                int count)
{
    RampSSE2(Bezier{quadratic, mapping}, out, start, step, count);
}

}  // namespace SSE
#endif  // KSIGNAL_HAVE_SSE

// ---------------------------------------------------------------- dispatch tables
namespace
{

float SumOrZero(const float* data, int n) { return n > 0 ? Portable::Sum(data, n) : 0.0f; }

#if KSIGNAL_HAVE_SSE
float SSESumOrZero(const float* data, int n) { return n > 0 ? SSE::Sum(data, n) : 0.0f; }
// The SSE kernel reads four elements unconditionally.
float SSEMaxAbsAnyCount(const float* data, int n) { return n >= 4 ? SSE::MaxAbs(data, n) : Portable::MaxAbs(data, n); }
#endif

// The ramp functions are overloaded on the output type. Casting to these pointer types in
// MakeTable names the double or the float overload explicitly.
template <typename Out>
using Ramp = void (*)(const double*, Out*, const double*, const double*, int);
template <typename Out>
using BezierRamp = void (*)(const double*, const double*, Out*, const double*, const double*, int);

// Starts from the portable entries and overwrites a group only when its flag is set, so an entry
// without a vector replacement stays callable. The flags are independent: sse covers the float
// array operations, sse2 the ramps. usesSSE and usesSSE2 record what was installed, and remain
// false in a build without the SSE code.
FloatKernels MakeTable(bool sse, bool sse2)
{
    FloatKernels t{};
    t.scaleInPlace = Portable::ScaleInPlace;
    t.scale = Portable::Scale;
    t.multiply = Portable::Multiply;
    t.multiplyAdd = Portable::MultiplyAdd;
    t.weightedSum = Portable::WeightedSum;
    t.clamp = Portable::Clamp;
    t.sum = SumOrZero;
    t.maxAbs = Portable::MaxAbs;
    t.rampQuadratic = static_cast<Ramp<double>>(Portable::RampQuadratic);
    t.rampQuadraticFloat = static_cast<Ramp<float>>(Portable::RampQuadratic);
    t.rampCubic = static_cast<Ramp<double>>(Portable::RampCubic);
    t.rampCubicFloat = static_cast<Ramp<float>>(Portable::RampCubic);
    t.rampQuartic = static_cast<Ramp<double>>(Portable::RampQuartic);
    t.rampQuarticFloat = static_cast<Ramp<float>>(Portable::RampQuartic);
    t.rampBezier = static_cast<BezierRamp<double>>(Portable::RampBezier);
    t.rampBezierFloat = static_cast<BezierRamp<float>>(Portable::RampBezier);
    t.usesSSE = false;
    t.usesSSE2 = false;
#if KSIGNAL_HAVE_SSE
    if (sse)
    {
        t.scaleInPlace = SSE::ScaleInPlace;
        t.scale = SSE::Scale;
        t.multiply = SSE::Multiply;
        t.multiplyAdd = SSE::MultiplyAdd;
        t.weightedSum = SSE::WeightedSum;
        t.clamp = SSE::Clamp;
        t.sum = SSESumOrZero;
        t.maxAbs = SSEMaxAbsAnyCount;
        t.usesSSE = true;
    }
    if (sse2)
    {
        t.rampQuadratic = static_cast<Ramp<double>>(SSE::RampQuadratic);
        t.rampQuadraticFloat = static_cast<Ramp<float>>(SSE::RampQuadratic);
        t.rampCubic = static_cast<Ramp<double>>(SSE::RampCubic);
        t.rampCubicFloat = static_cast<Ramp<float>>(SSE::RampCubic);
        t.rampQuartic = static_cast<Ramp<double>>(SSE::RampQuartic);
        t.rampQuarticFloat = static_cast<Ramp<float>>(SSE::RampQuartic);
        t.rampBezier = static_cast<BezierRamp<double>>(SSE::RampBezier);
        t.rampBezierFloat = static_cast<BezierRamp<float>>(SSE::RampBezier);
        t.usesSSE2 = true;
    }
#else
    (void)sse;
    (void)sse2;
#endif
    return t;
}

}  // namespace

bool HaveSSEKernels() { return KSIGNAL_HAVE_SSE != 0; }

// The table is built on the first call; C++ guarantees that concurrent first calls initialise a
// local static once.
const FloatKernels& PortableFloatKernels()
{
    static const FloatKernels table = MakeTable(false, false);
    return table;
}

const FloatKernels& SelectFloatKernels(const CpuFlags& cpu)
{
    // The three tables are built on the first call, before the CPU flags are looked at. That only
    // stores function addresses and runs none of the kernels, so the choice below still decides
    // what gets executed.
    static const FloatKernels sseOnly = MakeTable(true, false);
    static const FloatKernels sseAndSse2 = MakeTable(true, true);
    static const FloatKernels sse2Only = MakeTable(false, true);
    if (!HaveSSEKernels())
        return PortableFloatKernels();
    // The combined case has to be tested first, since the cpu.sse test alone would also match it
    // and leave the ramps in portable form.
    if (cpu.sse && cpu.sse2)
        return sseAndSse2;
    if (cpu.sse)
        return sseOnly;
    if (cpu.sse2)
        return sse2Only;
    return PortableFloatKernels();
}

}  // namespace KSignal
