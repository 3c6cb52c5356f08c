// The equalizer's block processing per sample and channel in each mode ("Normal",
// "Linear-phase", "Linear-phase FFT based"), stereo, at the block sizes hosts use,
// with four enabled bands, followed by the output stage (gain and saturation).
// Items are samples times channels, so items per second compare across modes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "equalizer/KEqualizerOutputStage.h"
#include "equalizer/KEqualizerProcessing.h"

namespace
{

using Processor = KEqualizerProcessor<8, 1, 0>;
using Band = KEqualizerBase::Band;

// Holds the equalizer, its channel records and the output stage together. The equalizer keeps a
// pointer to the array in the same object, so a Rig has to stay where it was built.
struct Rig
{
    Processor eq;
    Processor::Channel channels[2];
    KEqualizerOutputStage stage;

    Rig(int mode, float wet)
    {
        eq.channelRecords = channels;
        eq.channelRecordCount = 2;
        eq.sampleRate = 48000.0;
        for (auto& c : channels)
            eq.ResetChannel(c);
        const double frequencies[4] = {2.0, 2.6, 3.3, 4.0};
        // Visits every band so that the ones from index 4 up are switched off explicitly; the
        // inner test also keeps the index inside the four-entry frequency table.
        for (int b = 0; b < KEqualizerBandCount; ++b)
            eq.EditBand(b, [&](Band& band) {
                band.enabled = b < 4;
                if (b < 4)
                {
                    band.type = b == 0 ? KAudioFilters::LowShelf : KAudioFilters::Peak;
                    // Base-10 logarithm of the frequency in Hz: 2.0 is 100 Hz, 2.6 about 400 Hz,
                    // 3.3 about 2 kHz and 4.0 is 10 kHz.
                    band.logFrequency = frequencies[b];
                    band.gainDb = b % 2 ? 6.0 : -4.0;
                }
            });
        eq.wet = wet;
        eq.mode = mode;
        eq.modeChanged = true;
        // Designs from the bands, rate, wet share and mode, so all of them are set before this
        // call; the channels are prepared for the mode only afterwards.
        eq.RecomputeFilters();
        for (auto& c : channels)
            eq.PrepareMode(c);
    }
};

void BM_EqualizerProcess(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    // The third argument is a switch, not an amount: 0 runs fully wet, anything else an even
    // dry/wet mix.
    const float wet = state.range(2) ? 0.5f : 1.0f;
    Rig rig(mode, wet);
    // One fixed-seed generator runs on through both channels, so they carry different noise that
    // repeats from run to run.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].resize(static_cast<size_t>(n));
        out[c].resize(static_cast<size_t>(n));
        for (float& x : in[c])
            x = dist(rng);
    }
    const float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    const double gain = 1.5, saturation = 0.3;
    for (auto _ : state)
    {
        rig.eq.Process(inputs, outputs, n, 2);
        // Works in place on the equalizer's output, which the call before refills from the
        // unchanged inputs, so the 1.5 gain does not build up over iterations.
        rig.stage.Process(outputs, n, 2, &gain, &saturation);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * 2);
    state.SetLabel(mode == 0 ? "Normal" : mode == 1 ? "Linear-phase" : "Linear-phase FFT based");
}

// Nine fully wet runs (three modes by three block sizes) plus a single mixed one, mode 1 at 256
// samples.
BENCHMARK(BM_EqualizerProcess)
    ->ArgNames({"mode", "block", "drywet"})
    ->ArgsProduct({{0, 1, 2}, {32, 256, 2048}, {0}})
    ->Args({1, 256, 1})
    ->Unit(benchmark::kMicrosecond);

// The soft saturation alone, per sample.
void BM_SoftSaturation(benchmark::State& state)
{
    KSoftSaturation s;
    s.Configure(KSoftSaturation::CurveSine, 0.0);
    s.even = 0.8;
    s.wet = 0.7;
    s.dry = 0.3;
    std::vector<float> block(1024);
    // The range reaches past ±1, so the curve also sees samples beyond full scale.
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> dist(-1.2f, 1.2f);
    for (float& x : block)
        x = dist(rng);
    for (auto _ : state)
    {
        s.Process(block.data(), 1024);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

BENCHMARK(BM_SoftSaturation);

}  // namespace
