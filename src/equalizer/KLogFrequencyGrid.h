// KLogFrequencyGrid: the centre frequencies of the analyser's display points,
// spaced evenly on a logarithmic axis.
#pragma once

#include <cstdint>

class KLogFrequencyGrid
{
public:
    static constexpr int32_t MaxPoints = 1024;

    KLogFrequencyGrid();

    // [any thread & analyser lock held] count points between low and high (Hz):
    // point i is at 10^(log10 low + (i + 0.5)·d) with
    // d = (log10 high - log10 low) / count, the exponent summed in double and
    // each frequency stored as float. Nothing happens when low, high (within 1e-50) and count are
    // unchanged. count is limited to 0 .. MaxPoints. A range that is not
    // positive and increasing puts every point at low (or at 0 when low is not
    // positive) and gives 0 points per decade, so no caller ever sees a NaN or
    // a division by zero.
    void SetRange(double low, double high, int32_t count);

    const float* Frequencies() const { return frequencies; }
    float Frequency(int32_t i) const { return frequencies[i]; }
    int32_t PointCount() const { return pointCount; }
    double Low() const { return low; }
    double High() const { return high; }
    double LogLow() const { return logLow; }
    double LogHigh() const { return logHigh; }
    double PointsPerDecade() const { return pointsPerDecade; }

protected:
    float frequencies[MaxPoints];
    int32_t pointCount = 0;
    double low = 0.0;
    double high = 0.0;
    double logLow = 0.0;
    double logHigh = 0.0;
    double pointsPerDecade = 0.0;
};
