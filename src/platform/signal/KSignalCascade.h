#pragma once
// Cascades of double-precision biquads over the two channels of a stereo pair at once.
//
// The sections of both channels share their taps (left[j]'s taps are used; right[j] only holds the
// right channel's state), and both channels run through every section sample by sample. Each
// section's output is rounded to float, gets offset added (in float), and is what the next section
// takes: the same output, to the last bit, as running BiquadD::ProcessThenAdd (or, backwards,
// BiquadD::ProcessReverse) of each section in turn over each channel; the states end where those
// calls leave them.
//
// With AVX the sections run as a wavefront, two sections of both channels per register: at step t
// section j works on sample t - 2j, so the sections no longer wait for one another. Where the
// processor also has FMA the wavefront fuses its multiply-adds: the output then differs from the
// above in the last bits (a fraction of a float's last place, far below any audible level) and
// not at all in anything else. Without AVX (or when the portable kernel is chosen) SSE2 runs both
// channels of one section at a time.
//
// Plain functions: no allocation, no lock; any number of threads may run them on separate data.
#include "platform/signal/KSignalFilters.h"

namespace KSignal
{

// The most sections one call takes.
constexpr int MaxCascadeSections = 32;

// count (0 .. MaxCascadeSections) sections over l and r, n samples each, in place. With no sections
// nothing changes. Sections beyond MaxCascadeSections are not run.
void ProcessCascadePair(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                        float offset);
// From the last sample to the first, no offset.
void ProcessCascadePairReverse(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n);

enum class CascadeKernel
{
    Automatic,  // the fastest the processor has: the fused wavefront, the wavefront, SSE2
    Wavefront,  // the wavefront without fused multiply-adds (bit for bit the portable output)
    Portable    // SSE2 only
};
// [host set-up] Which kernel the cascades use from now on; tests compare them.
void SelectCascadeKernel(CascadeKernel kernel);
// True when a wavefront kernel runs; the second when it is the fused one.
bool UsesWavefrontCascade();
bool UsesFusedCascade();

}  // namespace KSignal
