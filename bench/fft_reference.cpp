// The packed real FFT against a plain radix-2 reference at 1k .. 32k points, so that
// the ratio is read in one run. The reference is what one would write without a
// library: an iterative in-place complex FFT of N/2 points with precomputed twiddles
// and bit-reversal table, then the usual split into the packed real spectrum. It is
// checked once against the library transform before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "platform/signal/KSignalFFT.h"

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

class ReferenceRealFFT
{
public:
    explicit ReferenceRealFFT(int n) : n_(n), half_(n / 2), data_(static_cast<size_t>(n / 2))
    {
        int bits = 0;
        while ((1 << bits) < half_)
            ++bits;
        reversed_.resize(static_cast<size_t>(half_));
        for (int i = 0; i < half_; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                if (i & (1 << b))
                    r |= 1 << (bits - 1 - b);
            reversed_[static_cast<size_t>(i)] = r;
        }
        twiddles_.resize(static_cast<size_t>(std::max(half_ / 2, 1)));
        for (int k = 0; k < half_ / 2; ++k)
            twiddles_[static_cast<size_t>(k)] =
                std::polar(1.0f, static_cast<float>(-2.0 * std::numbers::pi * k / half_));
        split_.resize(static_cast<size_t>(half_));
        for (int k = 0; k < half_; ++k)
            split_[static_cast<size_t>(k)] = std::polar(1.0f, static_cast<float>(-2.0 * std::numbers::pi * k / n_));
    }

    // x: n real samples; out: n floats, packed (DC, Nyquist, then re/im pairs).
    void Forward(const float* x, float* out)
    {
        using C = std::complex<float>;
        // Even samples as reals, odd ones as imaginaries, in bit-reversed order.
        for (int i = 0; i < half_; ++i)
        {
            const int r = reversed_[static_cast<size_t>(i)];
            data_[static_cast<size_t>(r)] = C(x[2 * i], x[2 * i + 1]);
        }
        // The butterflies in plain real arithmetic (std::complex's operator* takes the
        // slow library path for infinities without -ffast-math).
        float* d = reinterpret_cast<float*>(data_.data());
        const float* w = reinterpret_cast<const float*>(twiddles_.data());
        for (int len = 2; len <= half_; len <<= 1)
        {
            const int step = half_ / len;
            const int h = len / 2;
            for (int start = 0; start < half_; start += len)
                for (int j = 0; j < h; ++j)
                {
                    const float wr = w[2 * j * step], wi = w[2 * j * step + 1];
                    float* a = d + 2 * (start + j);
                    float* b = d + 2 * (start + j + h);
                    const float tr = wr * b[0] - wi * b[1];
                    const float ti = wr * b[1] + wi * b[0];
                    b[0] = a[0] - tr;
                    b[1] = a[1] - ti;
                    a[0] += tr;
                    a[1] += ti;
                }
        }
        // X[k] = (Z[k] + conj Z[M-k]) / 2 - j W^k (Z[k] - conj Z[M-k]) / 2, M = N/2.
        const C z0 = data_[0];
        out[0] = z0.real() + z0.imag();
        out[1] = z0.real() - z0.imag();
        for (int k = 1; k < half_; ++k)
        {
            const float ar = d[2 * k], ai = d[2 * k + 1];
            const float br = d[2 * (half_ - k)], bi = -d[2 * (half_ - k) + 1];
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
            // odd = -j/2 · (a - b)
            const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
            const float sr = split_[static_cast<size_t>(k)].real(), si = split_[static_cast<size_t>(k)].imag();
            out[2 * k] = er + sr * or_ - si * oi;
            out[2 * k + 1] = ei + sr * oi + si * or_;
        }
    }

private:
    int n_, half_;
    std::vector<std::complex<float>> data_;
    std::vector<int> reversed_;
    std::vector<std::complex<float>> twiddles_;
    std::vector<std::complex<float>> split_;
};

// Aborts the run when the reference is not the same transform: a wrong reference
// would make the ratio meaningless.
void CheckReference(int n)
{
    const std::vector<float> x = Signal(n);
    std::vector<float> a(static_cast<size_t>(n)), b = x;
    ReferenceRealFFT ref(n);
    ref.Forward(x.data(), a.data());
    KSignal::RealFFT fft;
    fft.SetSize(n);
    fft.Forward(b.data());
    double worst = 0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)])));
    if (worst > 1e-5 * n)
    {
        std::fprintf(stderr, "reference FFT of %d points differs by %g\n", n, worst);
        std::abort();
    }
}

void BM_PlainRadix2RealFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CheckReference(n);
    ReferenceRealFFT fft(n);
    const std::vector<float> x = Signal(n);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto _ : state)
    {
        fft.Forward(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same out-of-place forward transform through the library wrapper.
void BM_KSignalRealFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::RealFFT fft;
    fft.SetSize(n);
    const std::vector<float> x = Signal(n);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto _ : state)
    {
        fft.Forward(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_PlainRadix2RealFFT)->RangeMultiplier(2)->Range(1024, 32768);
BENCHMARK(BM_KSignalRealFFT)->RangeMultiplier(2)->Range(1024, 32768);
