// Fitting float arrays to another length and onto the range 0 .. 1: the signal
// generator fits its shapes into the wave table and its harmonic magnitudes onto 0 .. 1.
#pragma once

#include <cstdint>

// [any thread] Fills dst[0 .. dstCount - 1] from src[0 .. srcCount - 1] by linear
// interpolation; both end values are kept exactly. A count of 1 on either side repeats
// src[0]. Counts below 1 write nothing. The arrays must not overlap unless the counts
// are equal.
void KResampleLinear(float* dst, int32_t dstCount, const float* src, int32_t srcCount);

// [any thread] dst = (src - min) / (max - min) over count values, so the smallest value
// becomes 0 and the largest 1; dst may be src. When max - min is below 1e-20 (a constant
// array, or count <= 0) nothing is written.
void KNormalizeToUnitRange(float* dst, const float* src, int32_t count);
