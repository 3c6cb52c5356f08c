// Cost of the short-time FFT block processor per sample and channel, at the settings
// of the equalizer's FFT mode (32768 points, overlap 16) and the smaller defaults.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/KAudioFFTProcessor.h"

namespace
{

std::vector<float> Signal(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// A spectral hook like the equalizer's: a real gain per bin.
class GainTable : public KAudioFFTProcessor
{
public:
    explicit GainTable(int n) : gains(static_cast<size_t>(n / 2), 0.5f) {}
    void ProcessSpectrum(int32_t n, float* s) override
    {
        s[0] *= gains[0];
        s[1] *= gains[0];
        for (int k = 1; k < n / 2; ++k)
        {
            s[2 * k] *= gains[static_cast<size_t>(k)];
            s[2 * k + 1] *= gains[static_cast<size_t>(k)];
        }
    }
    std::vector<float> gains;
};

// Arguments: frame size, overlap, host block size.
void BM_FFTProcessor(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int overlap = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    auto p = std::make_unique<GainTable>(n);
    p->SetFrameSize(n);
    p->SetOverlap(overlap);
    p->Prepare();
    const std::vector<float> in = Signal(block);
    std::vector<float> out(static_cast<size_t>(block));
    for (auto _ : state)
    {
        p->Process(out.data(), in.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

}  // namespace

BENCHMARK(BM_FFTProcessor)
    ->Args({32768, 16, 512})
    ->Args({32768, 16, 4096})
    ->Args({4096, 8, 512})
    ->Args({1024, 8, 512})
    ->Unit(benchmark::kMicrosecond);
