// What the equalizer's three modes cost per sample and channel at 48 kHz with
// all eight bands on, next to a plain direct-form FIR of the length the
// linear-phase modes stand for (32768 taps: the transform mode's kernel, taken
// from the same design), so one run shows the ratio directly. Every benchmark
// reports per_sample, the time per sample and channel; the FIR is slow, so it runs
// on few samples per iteration.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "equalizer/KEqualizerKernel.h"
#include "equalizer/KEqualizerProcessing.h"

namespace
{

using Processor = KEqualizerProcessor8;
using Band = KEqualizerBase::Band;

constexpr double Rate = 48000.0;
constexpr int Channels = 2;
constexpr int Taps = KEqualizerFilterSet::FFTSize;

void EightBands(Processor& eq)
{
    for (int b = 0; b < KEqualizerBandCount; ++b)
        eq.EditBand(b, [b](Band& band) {
            band.Reset(b);
            band.enabled = true;
            band.type = b == 0 ? KAudioFilters::LowShelf : b == 7 ? KAudioFilters::HighShelf : KAudioFilters::Peak;
            band.logFrequency = 1.6 + 0.35 * b;  // 40 Hz .. 11 kHz
            band.gainDb = b % 2 ? 6.0 : -4.0;
        });
}

struct Rig
{
    Processor eq;
    Processor::Channel channels[Channels];

    explicit Rig(int mode)
    {
        eq.channelRecords = channels;
        eq.channelRecordCount = Channels;
        eq.sampleRate = Rate;
        for (auto& c : channels)
            eq.ResetChannel(c);
        EightBands(eq);
        eq.wet = 1.0f;
        eq.mode = mode;
        eq.modeChanged = true;
        eq.RecomputeFilters();
        for (auto& c : channels)
            eq.PrepareMode(c);
    }
};

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

void PerSample(benchmark::State& state, int64_t samplesPerIteration)
{
    const int64_t items = state.iterations() * samplesPerIteration;
    state.SetItemsProcessed(items);
    // Seconds per item, shown with its prefix (ns, us).
    state.counters["per_sample"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: mode, host block length.
void BM_EqualizerMode(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const int n = int(state.range(1));
    Rig rig(mode);
    std::vector<float> in[Channels], out[Channels];
    const float* inputs[Channels];
    float* outputs[Channels];
    for (int c = 0; c < Channels; ++c)
    {
        in[c] = Noise(size_t(n), unsigned(c + 1));
        out[c].resize(size_t(n));
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }
    for (auto _ : state)
    {
        rig.eq.Process(inputs, outputs, n, Channels);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    PerSample(state, int64_t(n) * Channels);
    state.SetLabel(mode == 0 ? "Normal" : mode == 1 ? "Linear-phase" : "Linear-phase FFT based");
}

BENCHMARK(BM_EqualizerMode)
    ->ArgNames({"mode", "block"})
    ->ArgsProduct({{0, 1, 2}, {512}})
    ->Unit(benchmark::kMicrosecond);

// The same response as a 32768-tap FIR, one output sample at a time: write the
// input into a history kept twice over (so the window is contiguous), then a
// plain dot product of kernel and history.
void BM_DirectFIR(benchmark::State& state)
{
    const int n = int(state.range(0));
    Processor eq;
    eq.sampleRate = Rate;
    EightBands(eq);
    eq.mode = KEqualizerModeLinearPhaseFFT;
    Processor::DesignInputs inputs = eq.GatherInputs();
    inputs.wet = 1.0f;
    auto set = std::make_unique<KEqualizerFilterSet>();
    Processor::DesignSet(inputs, *set);
    std::vector<float> kernel(Taps);
    KEqualizerKernel::FromGainTable(set->gainTable.get(), Taps, kernel.data());

    std::vector<float> history(2 * size_t(Taps), 0.0f);
    const std::vector<float> in = Noise(size_t(n), 3);
    std::vector<float> out(static_cast<size_t>(n));
    size_t pos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            pos = pos == 0 ? size_t(Taps) - 1 : pos - 1;
            history[pos] = history[pos + size_t(Taps)] = in[size_t(i)];
            const float* h = history.data() + pos;  // h[j] = x[t - j]
            float y = 0.0f;
            for (int j = 0; j < Taps; ++j)
                y += kernel[size_t(j)] * h[j];
            out[size_t(i)] = y;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerSample(state, n);  // one channel
    state.SetLabel("32768 taps");
}

BENCHMARK(BM_DirectFIR)->ArgName("samples")->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
