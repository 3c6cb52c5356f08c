/*
 * Computes a table of logarithmically spaced frequencies, rebuilt by SetRange when its arguments
 * change. Entries from the point count onwards keep whatever they held before.
 */
#include "equalizer/KLogFrequencyGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

KLogFrequencyGrid::KLogFrequencyGrid() { std::fill(std::begin(frequencies), std::end(frequencies), 0.0f); }

void KLogFrequencyGrid::SetRange(double newLow, double newHigh, int32_t count)
{
    count = std::clamp(count, 0, MaxPoints);
    if (std::fabs(newLow - low) < 1e-50 && std::fabs(newHigh - high) < 1e-50 && count == pointCount)
        return;
    pointCount = count;
    low = newLow;
    high = newHigh;
    const bool usable = std::isfinite(newLow) && std::isfinite(newHigh) && newLow > 0.0 && newHigh > newLow;
    if (!usable)
    {
        // Logarithms of a non-positive or reversed range would be NaN or infinite.
        logLow = newLow > 0.0 && std::isfinite(newLow) ? std::log10(newLow) : 0.0;
        logHigh = logLow;
        pointsPerDecade = 0.0;
        const float flat = newLow > 0.0 && std::isfinite(newLow) ? float(newLow) : 0.0f;
        std::fill(frequencies, frequencies + count, flat);
        return;
    }
    logLow = std::log10(newLow);
    logHigh = std::log10(newHigh);
    // Points per unit of log10: 300 points over 20 to 20000 Hz give 100.
    pointsPerDecade = count / (logHigh - logLow);
    if (count == 0)
        return;
    const double d = (logHigh - logLow) / count;
    // Starting half a step in puts each point at the centre of its band. Three points over 20 to
    // 20000 Hz have d = 1 and fall near 63, 632 and 6325 Hz.
    double exponent = logLow + 0.5 * d;
    for (int32_t i = 0; i < count; ++i)
    {
        frequencies[i] = float(std::pow(10.0, exponent));
        exponent += d;
    }
}
