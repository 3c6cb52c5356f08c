#pragma once
// Element-wise vector arithmetic, statistics and conversions on plain arrays.
//
// Argument order: sources first, then the destination, then the count n; "in place"
// forms take the operand(s) and then srcDst. Unlike some signal kits, subtraction and
// division read left to right: Sub(a, b, dst) is a - b, Div(a, b, dst) is a / b.
// A count of 0 or less does nothing (searches then report 0 and index -1).
// Out-of-place forms allow dst to be one of the sources, but no partial overlap
// (Move is the one exception). Nothing allocates; every function is safe on the audio
// thread.
#include <cstdint>

namespace KSignal
{

// ---- copy, move, set
void Copy(const float* src, float* dst, int n);
void Copy(const double* src, double* dst, int n);
void Copy(const int32_t* src, int32_t* dst, int n);
void Copy(const int16_t* src, int16_t* dst, int n);
// Copies between ranges that may overlap.
void Move(const float* src, float* dst, int n);
void Move(const double* src, double* dst, int n);
void Zero(float* dst, int n);
void Zero(double* dst, int n);
void Set(float value, float* dst, int n);
void Set(double value, double* dst, int n);
void Set(int32_t value, int32_t* dst, int n);

// ---- arithmetic
void Add(const float* a, const float* b, float* dst, int n);  // a + b
void Add(const float* src, float* srcDst, int n);             // srcDst += src
void Sub(const float* a, const float* b, float* dst, int n);  // a - b
void Sub(const float* src, float* srcDst, int n);             // srcDst -= src
void Mul(const float* a, const float* b, float* dst, int n);  // a * b
void Mul(const float* src, float* srcDst, int n);             // srcDst *= src
void Div(const float* a, const float* b, float* dst, int n);  // a / b
void Div(const float* src, float* srcDst, int n);             // srcDst /= src
void AddConst(const float* src, float k, float* dst, int n);  // src + k
void AddConst(float k, float* srcDst, int n);
void SubConst(const float* src, float k, float* dst, int n);  // src - k
void SubConst(float k, float* srcDst, int n);
void SubFromConst(float k, const float* src, float* dst, int n);  // k - src
void SubFromConst(float k, float* srcDst, int n);
void MulConst(const float* src, float k, float* dst, int n);  // src * k
void MulConst(float k, float* srcDst, int n);
void DivConst(const float* src, float k, float* dst, int n);  // src / k
void DivConst(float k, float* srcDst, int n);
void AddProduct(const float* a, const float* b, float* srcDst, int n);  // srcDst += a * b
void AddProductConst(const float* src, float k, float* srcDst, int n);  // srcDst += src * k
void Negate(const float* src, float* dst, int n);
void Negate(float* srcDst, int n);
void Abs(const float* src, float* dst, int n);
void Abs(float* srcDst, int n);
void Sqr(const float* src, float* dst, int n);
void Sqr(float* srcDst, int n);

// double twins of the most used forms
void Add(const double* a, const double* b, double* dst, int n);
void Add(const double* src, double* srcDst, int n);
void Mul(const double* a, const double* b, double* dst, int n);
void MulConst(double k, double* srcDst, int n);
void AddConst(double k, double* srcDst, int n);

// ---- reductions (accumulated in double, returned in the element type)
float Sum(const float* src, int n);
double Sum(const double* src, int n);
float DotProduct(const float* a, const float* b, int n);
double DotProduct(const double* a, const double* b, int n);
float Mean(const float* src, int n);

// ---- searches; the first of equal values wins the index
float Min(const float* src, int n);
float Max(const float* src, int n);
void MinMax(const float* src, int n, float* min, float* max);
void MinIndex(const float* src, int n, float* min, int* index);
void MaxIndex(const float* src, int n, float* max, int* index);
float MaxAbs(const float* src, int n);
void MaxAbsIndex(const float* src, int n, float* maxAbs, int* index);
double Min(const double* src, int n);
double Max(const double* src, int n);
void MinMax(const double* src, int n, double* min, double* max);
// srcDst[i] = max(srcDst[i], src[i]) / min(...)
void MaxEvery(const float* src, float* srcDst, int n);
void MinEvery(const float* src, float* srcDst, int n);

// ---- thresholds and clamps
void ThresholdLT(float level, float* srcDst, int n);  // values below level become level
void ThresholdGT(float level, float* srcDst, int n);  // values above level become level
void ThresholdLT(const float* src, float level, float* dst, int n);
void ThresholdGT(const float* src, float level, float* dst, int n);
// values below level become value
void ThresholdLTValue(float level, float value, float* srcDst, int n);
// values above level become value
void ThresholdGTValue(float level, float value, float* srcDst, int n);
// min(max(x, low), high)
void Clamp(const float* src, float low, float high, float* dst, int n);
void Clamp(float low, float high, float* srcDst, int n);

// ---- ramps
// dst[i] = offset + slope * i (computed in double).
void Ramp(float offset, float slope, float* dst, int n);
void Ramp(double offset, double slope, double* dst, int n);
// dst[i] = src[i] * g_i with g_0 = start and g_(i+1) = g_i + step, the gain held in
// float. src and dst may be the same.
void MulRamp(const float* src, float start, float step, float* dst, int n);

// ---- conversions
void Convert(const int16_t* src, float* dst, int n);
void Convert(const int32_t* src, float* dst, int n);
void Convert(const float* src, double* dst, int n);
void Convert(const double* src, float* dst, int n);
// int16 -> float times scale
void ConvertScaled(const int16_t* src, float scale, float* dst, int n);
void ConvertScaled(const int32_t* src, float scale, float* dst, int n);
// float -> integers: rounded to nearest (ties to even), saturated; NaN gives 0.
void ConvertSaturate(const float* src, int16_t* dst, int n);
void ConvertSaturate(const float* src, int32_t* dst, int n);
// float -> int16 of src * scale, rounded and saturated like ConvertSaturate.
void ConvertSaturateScaled(const float* src, float scale, int16_t* dst, int n);

}  // namespace KSignal
