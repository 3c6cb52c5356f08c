// KAnalyzerFrequencyMapper: maps the N/2 FFT bins of one analysis rate onto the
// logarithmic display points of its grid.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "equalizer/KLogFrequencyGrid.h"

class KAnalyzerFrequencyMapper : public KLogFrequencyGrid
{
public:
    KAnalyzerFrequencyMapper();

    // [any thread & analyser lock held] The grid (low .. high Hz, n points;
    // rebuilt only when one of them changed), the FFT bin position of every
    // point (min(f, (rate - 2)/2)·N / rate, recomputed when N, the rate or the
    // grid changed), and a scratch row of N/2 floats. Allocates only when N
    // grows.
    void SetupMapper(int32_t n, double rate, double low, double high, int32_t count);

    // [any thread & channel state's lock held] Writes PointCount() values to
    // out from the N/2 bins: the low points, at most one bin apart, interpolate
    // their two neighbouring bins geometrically; from the first point more than
    // one bin beyond its predecessor on, each point takes the maximum
    // (useMaximum) or the mean of the bins since the previous point, and a
    // point on the same bin as its predecessor ends the mapping: it and every
    // later point are 0. Allocates nothing.
    void MapToDisplay(const float* bins, float* out, bool useMaximum) const;

    const float* BinPositions() const { return binPositions; }
    float BinPosition(int32_t i) const { return binPositions[i]; }
    int32_t FFTSize() const { return fftSize; }
    double Rate() const { return rate; }
    KList<float>& Scratch() { return scratch; }

private:
    KList<float> scratch;
    float binPositions[MaxPoints];
    int32_t fftSize = 0;
    double rate = 0.0;
    // The grid the positions were computed for.
    double positionsLow = 0.0;
    double positionsHigh = 0.0;
    int32_t positionsCount = -1;
};
