/*
 * Provides element-wise arithmetic, statistics, thresholds, ramps and conversions on plain arrays.
 * Copies, fills, minimum and maximum searches and saturating conversions go through small
 * templates in the unnamed namespace, so their typed overloads share one set of edge-case rules;
 * the remaining functions are direct loops. There is no shared state and no required call order.
 * Element loops read index i before writing it, which is what lets a destination be one of its own
 * sources.
 */
#include "platform/signal/KSignalVector.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <cmath>
#include <cstring>

namespace KSignal
{

namespace
{

// The n > 0 test must come before the cast, since a negative count would become a huge size_t.
// Equal pointers are skipped because memcpy does not allow overlapping ranges, not even identical
// ones.
template <typename T>
void CopyN(const T* src, T* dst, int n)
{
    if (n > 0 && src != dst)
        std::memcpy(dst, src, sizeof(T) * static_cast<size_t>(n));
}

// Differs from CopyN in using memmove, so shifting samples within one buffer works in either
// direction.
template <typename T>
void MoveN(const T* src, T* dst, int n)
{
    if (n > 0 && src != dst)
        std::memmove(dst, src, sizeof(T) * static_cast<size_t>(n));
}

template <typename T>
void SetN(T value, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

// Either output pointer may be null, which lets Min and Max share this search with MinMax. Empty
// input reports 0 for both. A NaN after the first element is passed over because its comparisons
// are false, but a NaN in src[0] stays as both results.
template <typename T>
void MinMaxN(const T* src, int n, T* min, T* max)
{
    if (n <= 0)
    {
        if (min)
            *min = T(0);
        if (max)
            *max = T(0);
        return;
    }
    T lo = src[0], hi = src[0];
    for (int i = 1; i < n; ++i)
    {
        const T v = src[i];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

// Rounds, then limits, then casts. The order matters: casting a floating value that the integer
// type cannot hold is undefined, so the range tests must precede the final cast. Both lo and hi
// must themselves be representable in Out.
template <typename Out>
Out RoundSaturate(double v, double lo, double hi)
{
    // NaN is the one value unequal to itself. It has to be caught here, as it would fail both
    // range tests below and reach the cast.
    if (!(v == v))
        return Out(0);  // NaN
    // Follows the current rounding mode; in the default mode ties go to the even neighbour, so 2.5
    // becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(v);
    if (r <= lo)
        return static_cast<Out>(lo);
    if (r >= hi)
        return static_cast<Out>(hi);
    return static_cast<Out>(r);
}

}  // namespace

void Copy(const float* src, float* dst, int n) { CopyN(src, dst, n); }
void Copy(const double* src, double* dst, int n) { CopyN(src, dst, n); }
void Copy(const int32_t* src, int32_t* dst, int n) { CopyN(src, dst, n); }
void Copy(const int16_t* src, int16_t* dst, int n) { CopyN(src, dst, n); }
void Move(const float* src, float* dst, int n) { MoveN(src, dst, n); }
void Move(const double* src, double* dst, int n) { MoveN(src, dst, n); }
void Zero(float* dst, int n) { SetN(0.0f, dst, n); }
void Zero(double* dst, int n) { SetN(0.0, dst, n); }
void Set(float value, float* dst, int n) { SetN(value, dst, n); }
void Set(double value, double* dst, int n) { SetN(value, dst, n); }
void Set(int32_t value, int32_t* dst, int n) { SetN(value, dst, n); }

void Add(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}
void Add(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += src[i];
}
void Sub(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
}
// The array being updated is the left operand: srcDst 5 with src 2 leaves 3.
void Sub(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] -= src[i];
}
void Mul(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}
void Mul(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= src[i];
}
// There is no test for a zero divisor: 1 / 0 gives infinity and 0 / 0 gives NaN, and the loop
// carries on.
void Div(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] / b[i];
}
void Div(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] /= src[i];
}
void AddConst(const float* src, float k, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] + k;
}
void AddConst(float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += k;
}
void SubConst(const float* src, float k, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] - k;
}
void SubConst(float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] -= k;
}
void SubFromConst(float k, const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = k - src[i];
}
// Here the array is the right operand, the reverse of SubConst. With k = 1 a value of 0.25 becomes
// 0.75, so a second call with the same k undoes the first apart from rounding.
void SubFromConst(float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = k - srcDst[i];
}
void MulConst(const float* src, float k, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * k;
}
void MulConst(float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= k;
}
void DivConst(const float* src, float k, float* dst, int n)
{
    // Divides each element rather than multiplying by 1 / k, which would round twice and could
    // change the last bit.
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] / k;
}
void DivConst(float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] /= k;
}
void AddProduct(const float* a, const float* b, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += a[i] * b[i];
}
void AddProductConst(const float* src, float k, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += src[i] * k;
}
void Negate(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = -src[i];
}
void Negate(float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = -srcDst[i];
}
void Abs(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::fabs(src[i]);
}
void Abs(float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = std::fabs(srcDst[i]);
}
void Sqr(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * src[i];
}
void Sqr(float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= srcDst[i];
}

void Add(const double* a, const double* b, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}
void Add(const double* src, double* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += src[i];
}
void Mul(const double* a, const double* b, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}
void MulConst(double k, double* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= k;
}
void AddConst(double k, double* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += k;
}

// Accumulating in double keeps small terms that a float total would drop: 16777216 + 1 is still
// 16777216 in float. Only the final total is rounded to float, and an empty array gives 0.
float Sum(const float* src, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += src[i];
    return static_cast<float>(s);
}
double Sum(const double* src, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += src[i];
    return s;
}
float DotProduct(const float* a, const float* b, int n)
{
    double s = 0.0;
    // The cast widens before multiplying, so the product of two floats is exact in double. Without
    // it the product would be rounded to float, or overflow there, before being added.
    for (int i = 0; i < n; ++i)
        s += static_cast<double>(a[i]) * b[i];
    return static_cast<float>(s);
}
double DotProduct(const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}
float Mean(const float* src, int n)
{
    // Avoids 0 / 0, which would return NaN for an empty array.
    if (n <= 0)
        return 0.0f;
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += src[i];
    return static_cast<float>(s / n);
}

float Min(const float* src, int n)
{
    float v;
    // v needs no initial value, as MinMaxN writes through a non-null output on both its empty and
    // normal paths. The null pointer needs its cast because T cannot be deduced from a bare
    // nullptr.
    MinMaxN(src, n, &v, static_cast<float*>(nullptr));
    return v;
}
float Max(const float* src, int n)
{
    float v;
    MinMaxN(src, n, static_cast<float*>(nullptr), &v);
    return v;
}
void MinMax(const float* src, int n, float* min, float* max) { MinMaxN(src, n, min, max); }
double Min(const double* src, int n)
{
    double v;
    MinMaxN(src, n, &v, static_cast<double*>(nullptr));
    return v;
}
double Max(const double* src, int n)
{
    double v;
    MinMaxN(src, n, static_cast<double*>(nullptr), &v);
    return v;
}
void MinMax(const double* src, int n, double* min, double* max) { MinMaxN(src, n, min, max); }

// Index -1 marks empty input, where the reported value 0 is only a filler. Either output may be
// null.
void MinIndex(const float* src, int n, float* min, int* index)
{
    float best = 0.0f;
    int at = -1;
    if (n > 0)
    {
        best = src[0];
        at = 0;
        // The strict comparison keeps the earliest of equal values: 3, 1, 1 reports value 1 at
        // index 1. Using <= would report index 2.
        for (int i = 1; i < n; ++i)
            if (src[i] < best)
            {
                best = src[i];
                at = i;
            }
    }
    if (min)
        *min = best;
    if (index)
        *index = at;
}

// Mirrors MinIndex, with the same first-match rule, empty result and optional outputs.
void MaxIndex(const float* src, int n, float* max, int* index)
{
    float best = 0.0f;
    int at = -1;
    if (n > 0)
    {
        best = src[0];
        at = 0;
        for (int i = 1; i < n; ++i)
            if (src[i] > best)
            {
                best = src[i];
                at = i;
            }
    }
    if (max)
        *max = best;
    if (index)
        *index = at;
}

// Starting from 0 is enough because absolute values are never negative, and it also supplies the
// result for empty input. NaN elements are skipped, since v > best is false for them.
float MaxAbs(const float* src, int n)
{
    float best = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float v = std::fabs(src[i]);
        best = v > best ? v : best;
    }
    return best;
}

// Reports the magnitude, not the signed value: for 2, -3 it gives 3 and index 1, and the caller
// reads src[1] to get the sign.
void MaxAbsIndex(const float* src, int n, float* maxAbs, int* index)
{
    float best = 0.0f;
    int at = -1;
    if (n > 0)
    {
        // Seeding from the first element, rather than from 0 as MaxAbs does, gives an array of
        // zeros index 0 instead of the -1 kept for empty input.
        best = std::fabs(src[0]);
        at = 0;
        for (int i = 1; i < n; ++i)
        {
            const float v = std::fabs(src[i]);
            if (v > best)
            {
                best = v;
                at = i;
            }
        }
    }
    if (maxAbs)
        *maxAbs = best;
    if (index)
        *index = at;
}

// When either operand is NaN the comparison is false and srcDst keeps its value. So a NaN in src
// is ignored, while one already in srcDst stays. MinEvery behaves the same way.
void MaxEvery(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i];
}
void MinEvery(const float* src, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i];
}

// A value equal to level is left alone, and NaN passes through unchanged because it compares
// false.
void ThresholdLT(float level, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = srcDst[i] < level ? level : srcDst[i];
}
void ThresholdGT(float level, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = srcDst[i] > level ? level : srcDst[i];
}
void ThresholdLT(const float* src, float level, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] < level ? level : src[i];
}
void ThresholdGT(const float* src, float level, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] > level ? level : src[i];
}
// The replacement is separate from the limit, so small values can be flushed: level 0.01 and value
// 0 turn 0.005 into 0 but keep 0.01. The test is signed, so -5 is replaced as well.
void ThresholdLTValue(float level, float value, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = srcDst[i] < level ? value : srcDst[i];
}
void ThresholdGTValue(float level, float value, float* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = srcDst[i] > level ? value : srcDst[i];
}
// The upper limit is applied last and therefore wins if the limits are crossed: low 2 and high 1
// give 1 for any number. NaN passes both tests and is kept.
void Clamp(const float* src, float low, float high, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float v = src[i] < low ? low : src[i];
        dst[i] = v > high ? high : v;
    }
}
void Clamp(float low, float high, float* srcDst, int n) { Clamp(srcDst, low, high, srcDst, n); }

// Computes each value from its index instead of adding slope repeatedly, so rounding errors do not
// build up along the array.
void Ramp(float offset, float slope, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(static_cast<double>(offset) + static_cast<double>(slope) * i);
}
void Ramp(double offset, double slope, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = offset + slope * i;
}
// The gain is a running sum, unlike in Ramp, so its rounding error can grow with n. Start 1 and
// step -0.25 over four samples apply 1, 0.75, 0.5 and 0.25; the gain reached afterwards, 0, is not
// returned, so a caller continuing the ramp must work it out.
void MulRamp(const float* src, float start, float step, float* dst, int n)
{
    float g = start;
    for (int i = 0; i < n; ++i)
    {
        dst[i] = src[i] * g;
        g += step;
    }
}

void Convert(const int16_t* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
}
// A float holds 24 significant bits, so larger integers may be rounded: 16777217 becomes 16777216.
// The int16 form is exact.
void Convert(const int32_t* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
}
void Convert(const float* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}
void Convert(const double* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
}
// With a scale of 1 / 32768, a sample of 16384 becomes 0.5 and -32768 becomes -1.
void ConvertScaled(const int16_t* src, float scale, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]) * scale;
}
void ConvertScaled(const int32_t* src, float scale, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]) * scale;
}
void ConvertSaturate(const float* src, int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = RoundSaturate<int16_t>(src[i], -32768.0, 32767.0);
}
void ConvertSaturate(const float* src, int32_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = RoundSaturate<int32_t>(src[i], -2147483648.0, 2147483647.0);
}
// The product is formed in float and only then widened for rounding. With scale 32767, an input of
// 0.5 gives 16383.5, which rounds to the even 16384, and 1.5 gives 49150.5, which saturates to
// 32767.
void ConvertSaturateScaled(const float* src, float scale, int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = RoundSaturate<int16_t>(src[i] * scale, -32768.0, 32767.0);
}

}  // namespace KSignal
