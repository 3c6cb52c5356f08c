// The FIR kernel that "Linear-phase FFT based" applies: the inverse transform
// of the gain table's real per-bin gains, rotated by half its length. The
// gains are real and even, so the kernel is symmetric about tap N/2: after
// that delay it has zero phase, and its spectrum is the band response
// sampled at the bins and interpolated between them.
#pragma once

#include <cstdint>

class KEqualizerKernel
{
public:
    // [host set-up] n taps (a power of two, 2 .. 32768) from a gain table of
    // n floats in the packed layout ((h, h) pairs, entry 1 the gain at half
    // the rate). Raises "Invalid FFT size." (code 0) for any other n.
    static void FromGainTable(const float* gainTable, int32_t n, float* kernel);

    // The kernel's spectrum at f (Hz) for the rate fs with the delay of n/2
    // taps taken out: a real value, Σ k[n/2 + m]·cos(ω·m) over every tap.
    static double ZeroPhaseResponse(const float* kernel, int32_t n, double frequency, double sampleRate);

    // The largest |k[n/2 + m] - k[n/2 - m]| for m = 1 .. n/2 - 1 (0 for an
    // exactly symmetric kernel).
    static double Asymmetry(const float* kernel, int32_t n);
};
