#pragma once
// Vector maths on float arrays, and the magnitude and phase of complex values.
// Same conventions as KSignalVector.h: sources, destination, count; in-place forms
// end with srcDst. Results follow the C library functions of float precision
// (log of 0 is -inf, of a negative value NaN). Nothing allocates.

namespace KSignal
{

void Ln(const float* src, float* dst, int n);
void Ln(float* srcDst, int n);
void Log10(const float* src, float* dst, int n);
void Log10(float* srcDst, int n);
void Exp(const float* src, float* dst, int n);
void Exp(float* srcDst, int n);
void Sqrt(const float* src, float* dst, int n);
void Sqrt(float* srcDst, int n);
void Sin(const float* src, float* dst, int n);
void Cos(const float* src, float* dst, int n);
void SinCos(const float* src, float* sinDst, float* cosDst, int n);
// dst[i] = src[i] ^ exponent
void PowConst(const float* src, float exponent, float* dst, int n);
void PowConst(float exponent, float* srcDst, int n);
// dst[i] = base[i] ^ exponent[i]
void Pow(const float* base, const float* exponent, float* dst, int n);

// Complex values stored as interleaved (re, im) pairs; count is the number of pairs.
// |z| = sqrt(re^2 + im^2) (computed in float); phase = atan2(im, re) in -pi .. pi.
void Magnitude(const float* pairs, float* dst, int count);
void Phase(const float* pairs, float* dst, int count);
// The same from separate real and imaginary arrays.
void Magnitude(const float* re, const float* im, float* dst, int n);
void Phase(const float* re, const float* im, float* dst, int n);
// re^2 + im^2 of interleaved pairs.
void PowerOfPairs(const float* pairs, float* dst, int count);

}  // namespace KSignal
