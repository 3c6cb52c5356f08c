/*
 * Runs a channel at a multiple of the host rate. Upsample spreads the input samples out,
 * low-passes them and clears the output buffer; the effect fills that buffer, and Downsample
 * filters it in place and picks one sample per group. Configure selects one of two FFT filters or
 * the IIR cascade, and has to follow a change of factor, rate or quality because the filter
 * choice, the phase and the stored history depend on them. One KFFTFilter design serves both
 * directions, while each direction keeps its history in its own KSampleBlockQueue or cascade
 * state.
 */
#include "plugin/KAudioChannelProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/signal/KSignalFFT.h"
#include "platform/signal/KSignalVector.h"

namespace
{

// A bias near -300 dB relative to full scale. It keeps silence from decaying into denormal floats,
// which many processors handle slowly.
constexpr float Offset = 1e-15f;

// Lengthens the list but does not shorten it, so a block no longer than an earlier one adds
// nothing here.
void GrowList(KList<float>& list, int32_t n)
{
    if (list.Count() < n)
        list.AddRepeated(n - list.Count(), 0.0f);
}

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
    // Each term is the previous one times q / k². For x = 2, q is 1 and the terms 1, 1, 0.25,
    // 0.0278 and so on add up to about 2.2796.
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 500; ++k)
    {
        term *= q / (double(k) * double(k));
        sum += term;
        // All terms are positive, so once one falls below double precision relative to the sum,
        // the rest cannot matter.
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

}  // namespace

// ---------------------------------------------------------------- KSampleBlockQueue

KSampleBlockQueue::KSampleBlockQueue(int32_t b) : blockSize(b)
{
    overlap.AddRepeated(blockSize, 0.0f);
    Reset();
}

void KSampleBlockQueue::Reset()
{
    KSignal::Zero(overlap.Items(), overlap.Count());
    input.Reset();
    output.Reset();
    // These zeros let Process hand out n samples even when no full block has arrived yet.
    output.WriteRepeated(0.0f, blockSize);
}

void KSampleBlockQueue::Reserve(int32_t n)
{
    if (n <= 0)
        return;
    // The input holds less than a block besides the new samples; the output a block
    // besides them.
    input.Reserve(blockSize + n - input.Length());
    output.Reserve(2 * blockSize + n - output.Length());
}

// ---------------------------------------------------------------- KFFTFilter

KFFTFilter::KFFTFilter(int32_t b) : blockSize(b)
{
    kernel.AddRepeated(blockSize + 1, 0.0f);
    spectrum.AddRepeated(2 * blockSize, 0.0f);
    frame.AddRepeated(2 * blockSize, 0.0f);
    fft.divideInverse = true;
    fft.gain = 1.0f;
}

// The 170 dB of Attenuation give 0.1102 * 161.3, a beta of about 17.8.
double KFFTFilter::KaiserBeta(double a) { return a >= 20.0 ? 0.1102 * (a - 8.7) : 0.0; }

void KFFTFilter::KaiserWindow(float* w, int32_t n, double beta)
{
    const int32_t m = n / 2;
    const double norm = BesselI0(beta);
    const double nn = double(n) * double(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const double d = double(i - m);
        // For odd n this stays just above 0 at the edges (about 0.0039 for 513 points); the clamp
        // below keeps a rounding error from reaching the square root as a negative number.
        const double r = 1.0 - 4.0 * d * d / nn;
        w[i] = static_cast<float>(BesselI0(beta * std::sqrt(r > 0.0 ? r : 0.0)) / norm);
    }
}

void KFFTFilter::Design(float cutoff, double rate, int32_t taps, double width, bool window)
{
    requestedTaps = taps;
    const int32_t most = blockSize + 1;
    // An odd count gives the kernel a centre tap with equal sides, hence a delay of whole samples.
    // The block size is even, so the upper limit is odd too.
    int32_t n = std::clamp(taps | 1, 1, most);
    if (width > 0.0 && rate > 0.0)
    {
        // A wider transition needs fewer taps: 1000 Hz at 96 kHz gives about 1203.6, so 1203 taps
        // if the block permits. The limit is compared before the cast, so a huge value from a tiny
        // width is not converted to an integer.
        const double limit = 180.0 / (width / rate * 14.357078426905355);
        if (limit < most)
            n = std::min(n, std::max(1, static_cast<int32_t>(limit) | 1));
    }
    actualTaps = n;
    const int32_t m = n / 2;

    float* h = kernel.Items();
    KSignal::Zero(h, kernel.Count());
    const double fc = cutoff;
    // The comparisons are negated so that a NaN rate or cutoff also ends up here.
    if (!(rate > 0.0) || !std::isfinite(rate) || !std::isfinite(fc) || !(fc > 0.0))
    {
        // Nothing sensible to design: keep the delay, pass the signal.
        h[m] = 1.0f;
    }
    else
    {
        // With a 23520 Hz cutoff at 96 kHz w is 0.49, which is also the centre tap before
        // windowing. The cutoff is held at half the rate, where w is 1 and the side taps vanish.
        const double w = 2.0 * std::min(fc, rate / 2.0) / rate;  // 2 fc / rate
        h[m] = static_cast<float>(w);
        for (int32_t t = 1; t <= m; ++t)
        {
            const double v = std::sin(t * std::numbers::pi * w) / (t * std::numbers::pi);
            h[m - t] = static_cast<float>(v);
            h[m + t] = static_cast<float>(v);
        }
        if (window)
        {
            // The window depends on the tap count alone, as beta is fixed, so a redesign for
            // another rate reuses it.
            if (windowTaps != n)
            {
                GrowList(windowCache, n);
                KaiserWindow(windowCache.Items(), n, KaiserBeta(Attenuation));
                windowTaps = n;
                double s = 0.0;
                for (int32_t i = 0; i < n; ++i)
                    s += windowCache[i];
                windowSum = static_cast<float>(s);
            }
            KSignal::Mul(windowCache.Items(), h, n);
        }
    }

    // A block of B samples convolved with at most B + 1 taps is at most 2B long, so a zero-padded
    // frame of this size does not wrap around.
    const int32_t size = 2 * blockSize;
    // Process relies on this size being set, so a filter has to be designed before it runs.
    fft.SetSize(size);
    float* s = spectrum.Items();
    KSignal::Copy(h, s, n);
    KSignal::Zero(s + n, size - n);
    fft.Forward(s);
    KSignal::AddConst(Offset, s, size);
}

// Overlap-add in blocks of B. Between calls the two queues together hold exactly B samples, so the
// final read has enough data for any n. With B = 512 and calls of 100, five calls drain the
// initial zeros to 12; the sixth has 600 queued, filters one block and leaves 88 in and 424 out.
// The input is copied to the queue before y is written, which is why x and y may be one buffer.
void KFFTFilter::Process(KSampleBlockQueue& q, const float* x, float* y, int32_t n)
{
    if (n <= 0)
        return;
    const int32_t b = blockSize;
    const int32_t size = 2 * b;
    q.input.Compact();
    q.input.Write(x, n);
    float* f = frame.Items();
    const float* in = q.input.Data();
    const int32_t queued = q.input.Length();
    int32_t used = 0;
    while (queued - used >= b)
    {
        KSignal::Copy(in + used, f, b);
        KSignal::Zero(f + b, b);
        fft.Forward(f);
        KSignal::AddConst(Offset, f, size);
        KSignal::MulPerm(spectrum.Items(), f, size);
        fft.Inverse(f);  // divides by 2B, then the scale factor when it is not 1
        // The first half is complete once the previous frame's tail is added; the second half
        // becomes the next tail, so the old one must be used before it is overwritten.
        KSignal::Add(q.overlap.Items(), f, b);
        q.output.Write(f, b);
        KSignal::Copy(f + b, q.overlap.Items(), b);
        used += b;
    }
    // Consumed samples leave the queue once per call, not once per frame.
    q.input.Discard(used);
    q.output.Read(y, n);
}

// ---------------------------------------------------------------- KAudioChannelProcessor

KAudioChannelProcessor::KAudioChannelProcessor()
    : smallFilter(SmallBlock),
      smallUp(SmallBlock),
      smallDown(SmallBlock),
      largeFilterBank(LargeBlock),
      largeUp(LargeBlock),
      largeDown(LargeBlock)
{
    Configure();
}

KAudioChannelProcessor::~KAudioChannelProcessor() = default;

int32_t KAudioChannelProcessor::LatencyFor(int32_t f, bool hq, double rate)
{
    f = std::clamp(f, 1, MaxFactor);
    if (f <= 1 || !hq)
        return 0;
    const bool large = f * rate > LargeFilterAbove;
    // Each direction delays by one block plus half a block, the kernel's centre, so both make
    // three blocks at the high rate. At 48 kHz, factor 2 uses the small filter: 1536 / 2 = 768
    // host samples.
    return (large ? 3 * LargeBlock : 3 * SmallBlock) / f;
}

bool KAudioChannelProcessor::Update(int32_t newFactor, bool newHighQuality, double newRate)
{
    newFactor = std::clamp(newFactor, 1, MaxFactor);
    if (newFactor == factor && newHighQuality == highQuality && newRate == hostSampleRate)
        return false;
    factor = newFactor;
    highQuality = newHighQuality;
    hostSampleRate = newRate;
    Configure();
    return true;
}

bool KAudioChannelProcessor::SetNormalResampling(bool on)
{
    if (on == normalResampling)
        return false;
    normalResampling = on;
    Configure();
    return true;
}

void KAudioChannelProcessor::Configure()
{
    phase = 0;
    if (factor < 2)
        return;
    const double high = factor * hostSampleRate;
    if (highQuality)
    {
        largeFilter = high > LargeFilterAbove;
        const float cutoff = static_cast<float>(0.49 * hostSampleRate);
        // ActiveFilter reads largeFilter, so the choice has to be made first.
        KFFTFilter& filter = ActiveFilter();
        if (largeFilter)
        {
            largeFilterBank.Design(cutoff, high, LargeTaps, -1.0, true);
            largeUp.Reset();
            largeDown.Reset();
        }
        else
        {
            smallFilter.Design(cutoff, high, SmallTaps, -1.0, true);
            smallUp.Reset();
            smallDown.Reset();
        }
        // At factor 5 the delay of 1536 leaves remainder 1. Taking samples 1, 6, 11 and so on
        // makes it 1535, exactly 307 host samples.
        phase = (2 * filter.Delay()) % factor;
        ReserveActive();
        return;
    }
    // The way up always runs the cascade, so it is designed whether or not the way
    // down uses it; an undesigned cascade would silence the channel.
    upStates.FreeStates();
    downStates.FreeStates();
    // At a host rate of 44100 Hz the cutoff comes to 20000 Hz.
    cascade.SetButterworth(KAudioFilters::LowPass, IIRCutoff * hostSampleRate, high, IIRSections);
    ReserveActive();
}

void KAudioChannelProcessor::Reserve(int32_t n)
{
    if (n <= 0)
        return;
    reservedFrames = std::max(reservedFrames, n);
    ReserveActive();
}

void KAudioChannelProcessor::ReserveActive()
{
    if (reservedFrames <= 0 || factor < 2)
        return;
    // The product is formed in 64 bits so that it can be tested before narrowing. Upsample and
    // Downsample apply the same bound; at factor 32 it is 8388608 host samples.
    const int64_t total = int64_t(reservedFrames) * factor;
    if (total > (int64_t(1) << 28))
        return;
    const int32_t t = static_cast<int32_t>(total);
    Grow(t);
    // Only the queues of the filter in use: the others wait for a configuration
    // that selects them.
    if (!highQuality)
        return;
    if (largeFilter)
    {
        largeUp.Reserve(t);
        largeDown.Reserve(t);
    }
    else
    {
        smallUp.Reserve(t);
        smallDown.Reserve(t);
    }
}

void KAudioChannelProcessor::Grow(int32_t n)
{
    GrowList(upsampled, n);
    GrowList(output, n);
}

void KAudioChannelProcessor::Upsample(const float* x, int32_t n)
{
    if (n <= 0)
        return;
    const int32_t f = std::max(factor, 1);
    if (int64_t(n) * f > (int64_t(1) << 28))
        return;
    const int32_t total = n * f;
    Grow(total);
    float* u = upsampled.Items();
    // One sample in f carries signal, so the low-pass would return it at 1 / f of its level; this
    // gain makes up for it.
    const float gain = static_cast<float>(f);
    switch (f)
    {
    case 1:
        for (int32_t k = 0; k < n; ++k)
            u[k] = x[k] + Offset;
        break;
    case 2:
        for (int32_t k = 0; k < n; ++k)
        {
            u[2 * k] = gain * (x[k] + Offset);
            u[2 * k + 1] = Offset;
        }
        break;
    case 4:
        for (int32_t k = 0; k < n; ++k)
        {
            float* g = u + 4 * k;
            g[0] = gain * (x[k] + Offset);
            g[1] = Offset;
            g[2] = Offset;
            g[3] = Offset;
        }
        break;
    default:
        for (int32_t k = 0; k < n; ++k)
        {
            float* g = u + f * k;
            g[0] = gain * (x[k] + Offset);
            for (int32_t j = 1; j < f; ++j)
                g[j] = Offset;
        }
        break;
    }
    if (f >= 2)
    {
        if (!highQuality)
            cascade.Process(upStates.states, u, u, total);
        else if (largeFilter)
            largeFilterBank.Process(largeUp, u, u, total);
        else
            smallFilter.Process(smallUp, u, u, total);
    }
    KSignal::Zero(output.Items(), total);
}

void KAudioChannelProcessor::Downsample(float* y, int32_t n, bool accumulate)
{
    if (n <= 0)
        return;
    const int32_t f = std::max(factor, 1);
    if (int64_t(n) * f > (int64_t(1) << 28))
        return;
    const int32_t total = n * f;
    Grow(total);
    float* p = output.Items();
    if (f >= 2)
    {
        // With high quality and normalResampling both off, no filter runs here, and content above
        // half the host rate folds back when samples are picked.
        if (highQuality)
        {
            if (largeFilter)
                largeFilterBank.Process(largeDown, p, p, total);
            else
                smallFilter.Process(smallDown, p, p, total);
        }
        else if (normalResampling)
            cascade.Process(downStates.states, p, p, total);
    }
    // phase is below f, so the last sample taken, phase + (n - 1) * f, lies inside the buffer.
    const float* s = p + phase;
    if (accumulate)
        for (int32_t k = 0; k < n; ++k)
            y[k] += s[k * f];
    else
        for (int32_t k = 0; k < n; ++k)
            y[k] = s[k * f];
}
