// The float array operations of the toolkit with their SSE kernels, the SSE2 ramp
// kernels of the envelope segments, and the processor features that pick between
// the portable loops and the kernels.
//
// Arrays are plain pointers with an int count and need no alignment. dst may equal
// src for the scale and the multiply-add; partial overlaps are not supported.
// Every array operation tests the SSE flag on each call (a byte load; no function
// pointer is kept), so the choice follows the features set at start-up.
#pragma once

#include "platform/os/KOSCpu.h"

// ---------------------------------------------------------------- processor features

// The features the kernels choose from: read from processor identification leaf 1 on
// the first call (the bits the module's own feature flags hold) unless the module
// start-up or a test set them before.
const KOS::CpuFeatures& KKernelFeatures();
// [host set-up] At library load. Stores the features; later calls of the array operations follow them.
// Tests use it to force the portable loops.
void KSetKernelFeatures(const KOS::CpuFeatures& features);
// True when this build holds the SSE kernels (x86 with SSE2 code generation).
bool KHaveSSEKernels();
// The array operations run the SSE kernels: the build holds them and the SSE flag is set.
bool KUsesSSEKernels();

// ---------------------------------------------------------------- array operations

void KScaleFloats(float* data, int n, float k);                               // data[i] *= k
void KFloatArrayScale(float* dst, const float* src, int n, float k);          // dst[i] = src[i]·k
void KFloatArrayMultiply(float* dst, const float* a, const float* b, int n);  // dst[i] = a[i]·b[i]
void KFloatArrayMultiplyAdd(float* dst, const float* src, int n, float k);    // dst[i] += src[i]·k
// dst[i] = a[i]·ka + b[i]·kb
void KFloatArrayWeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n);
// The same operation under the name the toolkit's callers use.
inline void KWeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n)
{
    KFloatArrayWeightedSum(dst, a, ka, b, kb, n);
}
// data[i] limited to [low, high]; callers pass low <= high and finite values.
void KFloatArrayClamp(float* data, int n, float low, float high);
// Sum of data[0 .. n-1]; 0 for n <= 0. The SSE form adds in four lanes, so its last
// bits can differ from the sequential sum.
float KFloatArraySum(const float* data, int n);
// Largest absolute value; 0 for n <= 0 (the kernel is used from four elements on).
float KMaxAbsFloats(const float* data, int n);

// ---------------------------------------------------------------- SSE kernels
// Call these only when KUsesSSEKernels() (SSE2 for the ramps); in a build without
// the kernels they run the portable loops.

void KSSEFloatScaleInPlace(float* data, int n, float k);
void KSSEFloatScale(float* dst, const float* src, int n, float k);
void KSSEFloatMultiply(float* dst, const float* a, const float* b, int n);
void KSSEFloatMultiplyAdd(float* dst, const float* src, int n, float k);
void KSSEFloatWeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n);
void KSSEFloatClamp(float* data, int n, float low, float high);  // min(max(x, low), high)
void KSSEFloatSum(const float* data, int n, float* result);
// The kernel reads the first four elements unconditionally; below four elements
// (and 0 for n <= 0) the portable loop answers.
void KFloatMaxAbs(const float* data, int n, float* result);

// Ramps: count values at x = start, start + step, ... (x a running double sum), each
// computed in double; the float forms round each value. start and step are read only;
// count 0 writes nothing. Coefficients highest power first.
void KSSERampQuadratic(const double* abc, double* out, const double* start, const double* step, int count);
void KSSERampQuadratic(const double* abc, float* out, const double* start, const double* step, int count);
void KSSERampCubic(const double* abcd, double* out, const double* start, const double* step, int count);
void KSSERampCubic(const double* abcd, float* out, const double* start, const double* step, int count);
void KSSERampQuartic(const double* abcde, double* out, const double* start, const double* step, int count);
void KSSERampQuartic(const double* abcde, float* out, const double* start, const double* step, int count);
// y = a·t² + b·t + c with t = sqrt(max(g·x + q, 0))·r + p; mapping = (p, q, g, r).
void KSSERampBezier(const double* abc, const double* mapping, double* out, const double* start, const double* step,
                    int count);
void KSSERampBezier(const double* abc, const double* mapping, float* out, const double* start, const double* step,
                    int count);
