// Two float-array operations of the analyser: negation (the prefilter curve
// becomes its compensation) and the gain ramp (the crossfade between resolution
// levels). Both allocate nothing; a count of 0 or less does nothing.
#pragma once

#include <cstdint>

// values[i] := -values[i].
void KNegateFloats(float* values, int32_t count);

// destination[i] = source[i]·g_i with g_0 = gain, g_(i+1) = g_i + step, each
// gain held in float. With |step| < 1e-20 the block is scaled by gain instead,
// or copied when also |gain - 1| < 1e-20 (nothing to do in place). source may be
// destination.
void KFloatArrayRamp(float* destination, const float* source, int32_t count, float gain, float step);
