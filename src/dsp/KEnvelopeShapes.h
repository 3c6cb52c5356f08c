// The stock shape library of the signal generator and its step sequencer: 16
// periodic waveforms of 8192 samples per period, between which the generator
// morphs by a shape position 0..15, and 37 one-shot curves of 1024 samples over
// 0..1, one per step type. Computed once per process, then read-only.
#pragma once

#include "core/KString.h"

class KEnvelopeShapes
{
public:
    static constexpr int WaveformCount = 16;
    static constexpr int WaveformLength = 8192;
    static constexpr int CurveCount = 37;
    static constexpr int CurveLength = 1024;
    // The shape position of "Sine", the generator's default.
    static constexpr double SinePosition = 5.0;

    // [any thread] Fills every table on the first call; later calls (also
    // concurrent ones) return once the tables are complete.
    static void Build();
    // [any thread] True once every table is complete.
    static bool IsBuilt();

    // [any thread] 8192 floats of waveform index (0..15) and 1024 floats of curve index
    // (0..36); an index outside the range reads the nearest table. All zero
    // before Build.
    static const float* GetWaveform(int index);
    static const float* GetCurve(int index);
    // The display names; empty before Build and outside the ranges.
    static KString GetWaveformName(int index);
    static KString GetCurveName(int index);

    // The curves' names, which are also the step types' names: readable from load on, without
    // Build, by the signal generator's step sequencer.
    static const char* const CurveNames[CurveCount];
};

// Splits a shape position into the lower of the two blended waveforms and the
// blend fraction: x < 0 (and NaN) gives (0, 0), 0 <= x < 15 (floor x, x - floor x),
// x >= 15 (14, 1). A morph takes (1 - fraction) of waveform index and fraction
// of waveform index + 1.
double KSplitIndexFraction(double x, int& index);
