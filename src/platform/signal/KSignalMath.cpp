/*
 * Applies C library float functions, and the magnitude and phase of complex values, to arrays one
 * element at a time. The loops keep no state between elements or calls, so calls may come in any
 * order and a count of 0 or less leaves the destination untouched. In-place overloads pass one
 * pointer as both source and destination to the longer form, which works because element i is read
 * before it is written. Complex input comes either as interleaved pairs or as two separate arrays.
 */
#include "platform/signal/KSignalMath.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <cmath>

namespace KSignal
{

void Ln(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::log(src[i]);
}
void Ln(float* srcDst, int n) { Ln(srcDst, srcDst, n); }
void Log10(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::log10(src[i]);
}
void Log10(float* srcDst, int n) { Log10(srcDst, srcDst, n); }
void Exp(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::exp(src[i]);
}
void Exp(float* srcDst, int n) { Exp(srcDst, srcDst, n); }
void Sqrt(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sqrt(src[i]);
}
void Sqrt(float* srcDst, int n) { Sqrt(srcDst, srcDst, n); }
void Sin(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sin(src[i]);
}
void Cos(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::cos(src[i]);
}
void SinCos(const float* src, float* sinDst, float* cosDst, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float x = src[i];  // src may be one of the outputs
        sinDst[i] = std::sin(x);
        cosDst[i] = std::cos(x);
    }
}
void PowConst(const float* src, float exponent, float* dst, int n)
{
    // A negative base with a fractional exponent gives NaN, while an exponent of 0 gives 1 for any
    // base.
    for (int i = 0; i < n; ++i)
        dst[i] = std::pow(src[i], exponent);
}
void PowConst(float exponent, float* srcDst, int n) { PowConst(srcDst, exponent, srcDst, n); }
void Pow(const float* base, const float* exponent, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::pow(base[i], exponent[i]);
}

// Pair i is read from floats 2i and 2i + 1 and written to float i, so dst needs room for only
// count floats, half the length of pairs.
void Magnitude(const float* pairs, float* dst, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float re = pairs[2 * i], im = pairs[2 * i + 1];
        // The pair (3, 4) gives 5. The squares are formed in float, so a component above about
        // 1.8e19 makes the result infinite even though the true magnitude would still fit.
        dst[i] = std::sqrt(re * re + im * im);
    }
}
void Phase(const float* pairs, float* dst, int count)
{
    // The imaginary part goes first, as atan2 takes y before x: the pair (0, 1) gives pi / 2.
    // Using both signs keeps the quadrant, which a plain im / re would lose.
    for (int i = 0; i < count; ++i)
        dst[i] = std::atan2(pairs[2 * i + 1], pairs[2 * i]);
}
void Magnitude(const float* re, const float* im, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}
void Phase(const float* re, const float* im, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::atan2(im[i], re[i]);
}
void PowerOfPairs(const float* pairs, float* dst, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float re = pairs[2 * i], im = pairs[2 * i + 1];
        // Leaves out the square root that Magnitude takes, so the pair (3, 4) gives 25.
        dst[i] = re * re + im * im;
    }
}

}  // namespace KSignal
