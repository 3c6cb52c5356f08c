// Small block routines of the toolkit: mid/side conversion, a vector sum and a
// 32-value fill. All of them are audio-safe: no allocation, no locks.
#pragma once

#include <cstdint>

// [audio] mid = (left + right) / 2, side = (left - right) / 2 over n samples. Works in
// place when mid or side is one of the inputs (the usual call is mid = left, side = right).
void KMidSideEncode(float* mid, float* side, const float* left, const float* right, int32_t n);
// [audio] left = mid + side, right = mid - side; in place as KMidSideEncode.
void KMidSideDecode(float* left, float* right, const float* mid, const float* side, int32_t n);

// [audio] dst = a + b over n values; dst may be a or b.
void KFloatArrayAdd(float* dst, const float* a, const float* b, int32_t n);

// [audio] Sets the 32 floats from dst on to value.
void KFill32(float* dst, float value);
