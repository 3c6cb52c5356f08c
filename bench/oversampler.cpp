// Cost of the per-channel oversampler (one channel up and down, the effect left out)
// and of the output gain compensation, per host sample and per channel.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/KGainCompensation.h"
#include "plugin/KAudioChannelProcessor.h"

namespace
{

std::vector<float> Signal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Arguments: factor, high quality (0/1), host block size. The host rate is 48 kHz,
// so factor 8 runs the large filter.
void BM_OversamplerRoundTrip(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const bool hq = state.range(1) != 0;
    const int n = static_cast<int>(state.range(2));
    KAudioChannelProcessor p;
    p.Update(factor, hq, 48000.0);
    p.Reserve(n);
    const std::vector<float> x = Signal(n, 1);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        p.Upsample(x.data(), n);
        p.Downsample(y.data(), n, false);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    // Items are host samples of one channel.
    state.SetItemsProcessed(state.iterations() * n);
}

// Arguments: channels, host block size; 48 kHz, weighting on, latency 1000.
void BM_GainCompensation(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    KGainCompensation s;
    s.latency = 1000;
    s.Init(48000.0, channels);
    s.Reserve(n);
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (int c = 0; c < channels; ++c)
    {
        in.push_back(Signal(n, 10 + c));
        out.push_back(Signal(n, 20 + c));
    }
    for (int c = 0; c < channels; ++c)
    {
        ip.push_back(in[size_t(c)].data());
        op.push_back(out[size_t(c)].data());
    }
    for (auto _ : state)
    {
        s.MeasureInput(ip.data(), n, channels);
        s.ApplyOutput(op.data(), n, channels);
        benchmark::DoNotOptimize(op.data());
        benchmark::ClobberMemory();
    }
    // Items are samples of all channels: divide by the channel count for one.
    state.SetItemsProcessed(state.iterations() * n * channels);
}

}  // namespace

BENCHMARK(BM_OversamplerRoundTrip)
    ->ArgsProduct({{2, 4, 8}, {0, 1}, {64, 512, 4096}})
    ->ArgNames({"factor", "hq", "block"});
BENCHMARK(BM_GainCompensation)->ArgsProduct({{1, 2, 8}, {64, 512}})->ArgNames({"channels", "block"});
