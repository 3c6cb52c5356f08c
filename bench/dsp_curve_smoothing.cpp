// The smoothing of a 1024-point display curve with a 201-tap kernel (h = 100), through the
// FFT and directly, so that the ratio of the pair is read in one run. Both report
// per_point, the time per curve point; the curve and the kernel are the same for both.
// Further half lengths show where the transform starts to pay.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/KGaussianKernel.h"
#include "dsp/KFFTBuffer.h"

namespace
{

constexpr int kPoints = 1024;

std::vector<float> Curve()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    std::vector<float> c(kPoints);
    float level = -40.0f;
    for (float& v : c)
    {
        level = std::fmin(0.0f, std::fmax(-120.0f, level + step(rng)));
        v = level;
    }
    return c;
}

void Smooth(benchmark::State& state, bool fft)
{
    const int h = int(state.range(0));
    KGaussianKernel gaussian;
    gaussian.SetRadius(h);
    KFFTBuffer buffer;
    buffer.SetKernel(gaussian);
    const std::vector<float> in = Curve();
    std::vector<float> out(kPoints);
    buffer.Smooth(out.data(), in.data(), kPoints, fft);  // the first call sizes everything
    for (auto _ : state)
    {
        buffer.Smooth(out.data(), in.data(), kPoints, fft);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const int64_t items = state.iterations() * kPoints;
    state.SetItemsProcessed(items);
    state.counters["per_point"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(fft && buffer.fftSize != 0 ? "FFT" : "direct");
}

void BM_SmoothFFT(benchmark::State& state) { Smooth(state, true); }
void BM_SmoothDirect(benchmark::State& state) { Smooth(state, false); }

BENCHMARK(BM_SmoothFFT)->ArgName("h")->Arg(100)->Arg(31)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothDirect)->ArgName("h")->Arg(100)->Arg(31)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
