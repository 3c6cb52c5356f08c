// Cost of the packed real FFT at the sizes the audio path uses.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/signal/KSignalFFT.h"

namespace
{

// The fixed seed gives each benchmark the same samples for a given size on every run, so timings
// don't vary with the input. Values lie in [-1, 1).
std::vector<float> Signal(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

void BM_RealFFTForward(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::RealFFT fft;
    fft.SetSize(n);
    std::vector<float> x = Signal(n);
    for (auto _ : state)
    {
        fft.Forward(x.data());
        // The transform works in place. Handing over the pointer and then clobbering memory makes
        // the compiler treat the buffer as read, so it can't drop the stores.
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RealFFTInverse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::RealFFT fft;
    fft.SetSize(n, KSignal::RealFFT::kDivideInverse);
    std::vector<float> x = Signal(n);
    for (auto _ : state)
    {
        fft.Inverse(x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// One frame of fast convolution: forward, spectrum product, inverse.
void BM_RealFFTConvolutionFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::RealFFT fft;
    fft.SetSize(n, KSignal::RealFFT::kDivideInverse);
    std::vector<float> kernel = Signal(n), x = Signal(n);
    // The kernel is transformed once, before timing starts, so an iteration costs one forward
    // transform, one product and one inverse.
    fft.Forward(kernel.data());
    for (auto _ : state)
    {
        fft.Forward(x.data());
        // The inverse that follows reads x, so the product has to land there, while the kernel
        // spectrum has to survive for the next iteration.
        KSignal::MulPerm(kernel.data(), x.data(), n);
        fft.Inverse(x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// An unaligned buffer takes the copying path.
void BM_RealFFTForwardUnaligned(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::RealFFT fft;
    fft.SetSize(n);
    // One spare element lets the buffer start one float in and still hold n samples: for n = 1024,
    // x covers storage[1] to storage[1024]. The 4-byte shift takes it off the vector's own
    // alignment.
    std::vector<float> storage = Signal(n + 1);
    float* x = storage.data() + 1;
    for (auto _ : state)
    {
        fft.Forward(x);
        benchmark::DoNotOptimize(x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_RealFFTForward)->Arg(1024)->Arg(4096)->Arg(32768);
BENCHMARK(BM_RealFFTInverse)->Arg(1024)->Arg(4096)->Arg(32768);
BENCHMARK(BM_RealFFTConvolutionFrame)->Arg(1024)->Arg(4096)->Arg(32768);
BENCHMARK(BM_RealFFTForwardUnaligned)->Arg(1024)->Arg(4096)->Arg(32768);
