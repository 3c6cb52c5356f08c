/*
 * Converts FFT bins to display points in two stages. SetupMapper caches a fractional bin position
 * for each point, and MapToDisplay, which relies on that set-up, reads the positions and switches
 * at most once from interpolating between bins to collapsing runs of bins.
 */
#include "equalizer/KAnalyzerFrequencyMapper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "equalizer/KAnalyzerBlockProcessor.h"
#include "platform/signal/KSignalVector.h"

KAnalyzerFrequencyMapper::KAnalyzerFrequencyMapper()
{
    std::fill(std::begin(binPositions), std::end(binPositions), 0.0f);
}

void KAnalyzerFrequencyMapper::SetupMapper(int32_t n, double newRate, double newLow, double newHigh, int32_t count)
{
    // Must come first: the comparison and the loop below read the grid it sets.
    SetRange(newLow, newHigh, count);
    // The positions follow the grid too: a range changed without the rate would
    // otherwise keep positions of the old points.
    const bool sameGrid = positionsCount == pointCount && positionsLow == low && positionsHigh == high;
    if (n != fftSize || std::fabs(newRate - rate) >= 1e-50 || !sameGrid)
    {
        fftSize = n;
        rate = newRate;
        positionsLow = low;
        positionsHigh = high;
        positionsCount = pointCount;
        const bool usable = n > 0 && newRate > 0.0 && std::isfinite(newRate);
        const double top = (newRate - 2.0) / 2.0;
        for (int32_t i = 0; i < pointCount; ++i)
        {
            // With n = 2048 and a rate of 48000, 1000 Hz lands at 42.67, and everything above
            // 23999 Hz stays at 1023.96.
            const double position = usable ? std::min(double(frequencies[i]), top) * n / newRate : 0.0;
            binPositions[i] = float(std::max(position, 0.0));
        }
    }
    KAnalyzerSizeRow(scratch, n > 0 ? n / 2 : 0);
}

void KAnalyzerFrequencyMapper::MapToDisplay(const float* bins, float* out, bool useMaximum) const
{
    const int32_t count = pointCount;
    const int32_t binCount = fftSize / 2;
    if (count <= 0)
        return;
    if (binCount <= 0)
    {
        KSignal::Zero(out, count);
        return;
    }
    const int32_t lastBin = binCount - 1;
    int32_t i = 0;
    for (; i < count; ++i)
    {
        const float previous = binPositions[i == 0 ? 0 : i - 1];
        // Point 0 is compared with itself and passes, so i - 1 is valid in the second loop.
        if (!(binPositions[i] - 1.0f <= previous))
            break;
        // Positions stay below N/2 - N/rate; near N/2 the upper neighbour is
        // kept inside the bins all the same.
        const int32_t j = std::min(int32_t(binPositions[i]), lastBin);
        const float d = binPositions[i] - float(j);
        const int32_t next = std::min(j + 1, lastBin);
        // Bins 1 and 16 with d = 0.25 give 2, where a linear blend would give 4.75.
        out[i] = std::pow(bins[j], 1.0f - d) * std::pow(bins[next], d);
    }
    for (; i < count; ++i)
    {
        const int32_t lo = std::min(int32_t(binPositions[i - 1]), binCount);
        const int32_t hi = std::min(int32_t(binPositions[i]), binCount);
        if (hi == lo)
        {
            KSignal::Zero(out + i, count - i);
            return;
        }
        if (hi < lo)
        {
            out[i] = 0.0f;
            continue;
        }
        // hi is exclusive, so neighbouring points share no bin: positions 10.4 and 13.9 cover bins
        // 10 to 12, and the next point starts at 13.
        out[i] = useMaximum ? KSignal::Max(bins + lo, hi - lo) : KSignal::Mean(bins + lo, hi - lo);
    }
}
