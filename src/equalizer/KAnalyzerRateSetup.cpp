/*
 * Prepares the spectrum analysis for one sample rate and turns single frames into magnitudes.
 * SetupAnalysis must run first: it picks a decimation factor, designs the filters, sizes the FFT
 * and its buffers, and lays out the frequency mappers. The time resolution and window type can
 * then change on their own, each renewing the window and its gain. Decimate and HalfBandDecimate
 * keep their running state in the caller's variables, while AnalyzeFrame writes to the shared work
 * and magnitude buffers.
 */
#include "equalizer/KAnalyzerRateSetup.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/KException.h"
#include "equalizer/KAnalyzerBlockProcessor.h"
#include "platform/signal/KSignalMath.h"
#include "platform/signal/KSignalVector.h"

KAnalyzerRateSetup::KAnalyzerRateSetup() = default;

KAnalyzerRateSetup::~KAnalyzerRateSetup() = default;

int32_t KAnalyzerRateSetup::DecimationFactorFor(double rate)
{
    // Rates up to the threshold, NaN and infinity are analysed undecimated.
    if (!(rate > DecimationThreshold) || !std::isfinite(rate))
        return 1;
    // Rates far beyond any host's stay within int32 factors.
    const int64_t whole = int64_t(std::min(rate, 1e15));
    int64_t f = whole / int64_t(DecimationTarget);
    // Makes the factor a power of two. A rate of 3.5 times the target gives 3, rounded up to 4; as
    // that would fall below the target, it is halved to 2.
    if (f > 2)
        f = int64_t(std::bit_ceil(uint64_t(f)));
    if (rate / double(f) < DecimationTarget)
        f /= 2;
    return int32_t(std::clamp<int64_t>(f, 1, int64_t(1) << 30));
}

void KAnalyzerRateSetup::SetupAnalysis(double rate, int32_t n, int32_t highestFrequency, double resolution)
{
    // The negated range test also refuses NaN. Both checks come before the first change to the
    // setup.
    if (!(rate >= 1.0 && rate <= MaxSampleRate))
        KRaise("Invalid sample rate.");
    if (n < MinFFTSize || n > MaxFFTSize || !std::has_single_bit(uint32_t(n)))
        KRaise("Invalid FFT size.");
    fft.SetSize(n);

    inputRate = rate;
    decimationFactor = DecimationFactorFor(rate);
    // Designed for the input rate, because the filter runs before samples are dropped. With a
    // factor of 1, Decimate does not use it.
    if (decimationFactor > 1)
        decimationFilter.DesignButterworth(KAudioFilters::LowPass, DecimationCutoff, float(rate), SectionCount);
    analysisRate = rate / decimationFactor;

    fftSize = n;
    // Needs fftSize and analysisRate, which are set just above.
    SetTimeResolution(resolution);
    KAnalyzerSizeRow(work, n);
    KAnalyzerSizeRow(magnitudes, n / 2);

    const double nyquist = double(int64_t(analysisRate) / 2);
    mainMapper.SetupMapper(n, analysisRate, LowestFrequency, std::min(double(highestFrequency), nyquist), PointCount);

    // A cut-off at a quarter of each level's rate: the next level takes every
    // second sample.
    halfBandFilter.DesignButterworth(KAudioFilters::LowPass, 1.0f, 4.0f, SectionCount);
    // Each level halves the rate at the same FFT size, so its bins are half as wide as those of
    // the level before. The segment limits come from the main mapper, which must therefore be set
    // up first.
    double levelRate = analysisRate;
    for (int32_t k = 0; k < LevelCount; ++k)
    {
        const int32_t start = SegmentStarts[k], end = SegmentEnds[k];
        levelMappers[k].SetupMapper(n, levelRate, mainMapper.Frequency(start), mainMapper.Frequency(end),
                                    end - start + 1);
        levelRate /= 2.0;
    }
}

void KAnalyzerRateSetup::SetTimeResolution(double resolution)
{
    // std::clamp would let NaN through.
    if (std::isnan(resolution))
        resolution = 0.0;
    resolution = std::clamp(resolution, 0.0, 1.0);
    timeResolution = resolution;
    if (fftSize <= 0)
        return;
    const int64_t n = fftSize;
    const int64_t shortest = std::min<int64_t>(n, int64_t(analysisRate * ShortestWindow));
    // The window shrinks quadratically: with n = 4096 and a shortest window of 512, resolution 0.5
    // gives 512 + 3584 / 4 = 1408 samples.
    const double shrink = (1.0 - resolution) * (1.0 - resolution);
    int64_t length = shortest + int64_t(double(n - shortest) * shrink);
    length = std::clamp<int64_t>(length, shortest, n);
    length = std::max<int64_t>(length, 2);  // the shortest window there is
    if (!window.Is(int32_t(length), windowType))
        GenerateWindow(int32_t(length));
    const float sum = window.GetSum();
    // Dividing by the window's sum keeps levels comparable when its length or type changes.
    windowGain = sum > 1e-20f ? 1.0f / sum : 1.0f;
}

void KAnalyzerRateSetup::SetWindowType(int32_t type)
{
    type = std::clamp(type, 0, KSignalWindowTypeCount - 1);
    if (type == windowType)
        return;
    windowType = type;
    // Before the first setup there is no window to renew; the type is just stored, and
    // SetTimeResolution uses it later.
    if (window.GetSize() >= 2)
    {
        GenerateWindow(window.GetSize());
        const float sum = window.GetSum();
        windowGain = sum > 1e-20f ? 1.0f / sum : 1.0f;
    }
}

void KAnalyzerRateSetup::GenerateWindow(int32_t length) { window.Generate(length, windowType, false); }

void KAnalyzerRateSetup::AnalyzeFrame(const float* frame)
{
    const int32_t n = fftSize;
    // Without a completed setup the call does nothing.
    if (n <= 0 || work.Count() < n || magnitudes.Count() < n / 2)
        return;
    float* w = work.Items();
    const int32_t length = std::min(window.GetSize(), n);
    KSignal::Mul(frame, window.Data(), w, length);
    // A window shorter than the FFT is padded with zeros, so the bins keep their spacing at every
    // time resolution and the mappers stay valid.
    KSignal::Zero(w + length, n - length);
    fft.Forward(w);
    KSignal::AddConst(1e-15f, w, n);
    w[1] = 0.0f;  // the first pair becomes (DC, 0)
    KSignal::Magnitude(w, magnitudes.Items(), n / 2);
    KSignal::MulConst(windowGain, magnitudes.Items(), n / 2);
}

int32_t KAnalyzerRateSetup::Decimate(KAudioFilters::FilterState* states, int32_t& phase, const float* src,
                                     int32_t count, float* scratch, float* dst) const
{
    if (count <= 0)
        return 0;
    const int32_t f = decimationFactor;
    if (f <= 1)
    {
        // In-place calls are allowed; the samples are then already where they belong.
        if (dst != src)
            KSignal::Move(src, dst, count);
        return count;
    }
    // Every sample passes through the filter, including those dropped afterwards, because its
    // state depends on them all.
    decimationFilter.Process(states, src, scratch, count);
    // A phase left over from a larger factor could lie outside the new one.
    if (phase < 0 || phase >= f)
        phase = 0;
    int32_t kept = 0;
    int32_t i = phase;
    for (; i < count; i += f)
        dst[kept++] = scratch[i];
    // Carries the spacing into the next block: with factor 4 and 10 samples, 0, 4 and 8 are kept,
    // i ends at 12 and the next block starts at its sample 2.
    phase = i - count;
    return kept;
}

int32_t KAnalyzerRateSetup::HalfBandDecimate(KAudioFilters::FilterState* states, const float* src, int32_t count,
                                             float* scratch, float* dst) const
{
    if (count <= 0)
        return 0;
    halfBandFilter.Process(states, src, scratch, count);
    int32_t kept = 0;
    // No phase is carried over, and each call starts with its first sample, so even counts keep
    // the spacing of two across calls.
    for (int32_t i = 0; i < count; i += 2)
        dst[kept++] = scratch[i];
    return kept;
}
