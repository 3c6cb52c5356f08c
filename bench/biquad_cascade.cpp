// Ten biquad sections over a block of float samples (a 20th-order Butterworth
// low-pass, the largest cascade the runtime designs): the equalizer's
// KAudioFilters::FilterCascade, the KSignal cascade it runs on, and a plain
// transposed-direct-form loop as the reference, at the block sizes hosts use.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/KAudioFilters.h"
#include "platform/signal/KSignalCascade.h"
#include "platform/signal/KSignalFilters.h"

namespace
{

constexpr int kSections = KAudioFilters::FilterCascade::Capacity;

std::vector<float> Signal(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

KAudioFilters::FilterCascade Design()
{
    KAudioFilters::FilterCascade c;
    c.SetLowPass(5000.0, 48000.0, kSections);
    return c;
}

// The plain reference: double taps and state, float samples, one section after the
// other over the block, y = b0·x + s1; s1 = b1·x + negA1·y + s2; s2 = b2·x + negA2·y.
struct PlainSection
{
    double b0, b1, b2, negA1, negA2;
    double s1 = 0, s2 = 0;
};

void PlainCascade(PlainSection* sections, int count, const float* src, float* dst, int n)
{
    for (int k = 0; k < count; ++k)
    {
        PlainSection& s = sections[k];
        const float* in = k == 0 ? src : dst;
        double s1 = s.s1, s2 = s.s2;
        for (int i = 0; i < n; ++i)
        {
            const double x = in[i];
            const double y = s.b0 * x + s1;
            s1 = s.b1 * x + s.negA1 * y + s2;
            s2 = s.b2 * x + s.negA2 * y;
            dst[i] = static_cast<float>(y);
        }
        s.s1 = s1;
        s.s2 = s2;
    }
}

void BM_PlainTransposedDirectFormCascade(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const KAudioFilters::FilterCascade design = Design();
    PlainSection sections[kSections];
    for (int k = 0; k < kSections; ++k)
    {
        const auto& d = design.sections[k];
        sections[k] = {d.b0, d.b1, d.b2, d.negA1, d.negA2};
    }
    const std::vector<float> x = Signal(n);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        PlainCascade(sections, kSections, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The equalizer's cascade: state preparation per section and call, the 1e-15 offset
// after each section.
void BM_FilterCascade(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const KAudioFilters::FilterCascade cascade = Design();
    KAudioFilters::FilterState states[kSections];
    const std::vector<float> x = Signal(n);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        cascade.Process(states, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The KSignal double-tap biquads run as one cascade.
void BM_KSignalBiquadDCascade(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const KAudioFilters::FilterCascade design = Design();
    KSignal::BiquadD sections[kSections];
    for (int k = 0; k < kSections; ++k)
    {
        const auto& d = design.sections[k];
        const double taps[6] = {d.b0, d.b1, d.b2, 1.0, -d.negA1, -d.negA2};
        sections[k].Init(taps);
    }
    const std::vector<float> x = Signal(n);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        KSignal::ProcessCascade(sections, kSections, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The single-precision biquads (the analyser's sections), for the cost of double taps.
void BM_KSignalBiquadFCascade(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const KAudioFilters::FilterCascade design = Design();
    KSignal::BiquadF sections[kSections];
    for (int k = 0; k < kSections; ++k)
    {
        const auto& d = design.sections[k];
        const float taps[6] = {float(d.b0), float(d.b1), float(d.b2), 1.0f, float(-d.negA1), float(-d.negA2)};
        sections[k].Init(taps);
    }
    const std::vector<float> x = Signal(n);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        KSignal::ProcessCascade(sections, kSections, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Both channels of a stereo pair through the sections at once; items are sample frames (two
// samples each). range(1): 1 for the wavefront kernel, 0 for the portable one.
void BM_KSignalBiquadDCascadePair(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    KSignal::SelectCascadeKernel(state.range(1) != 0 ? KSignal::CascadeKernel::Automatic
                                                     : KSignal::CascadeKernel::Portable);
    const KAudioFilters::FilterCascade design = Design();
    KSignal::BiquadD left[kSections], right[kSections];
    KSignal::BiquadD* l[kSections];
    KSignal::BiquadD* r[kSections];
    for (int k = 0; k < kSections; ++k)
    {
        const auto& d = design.sections[k];
        const double taps[6] = {d.b0, d.b1, d.b2, 1.0, -d.negA1, -d.negA2};
        left[k].Init(taps);
        right[k].Init(taps);
        l[k] = &left[k];
        r[k] = &right[k];
    }
    std::vector<float> x = Signal(n), y = Signal(n);
    for (auto _ : state)
    {
        KSignal::ProcessCascadePair(l, r, kSections, x.data(), y.data(), n, 1e-15f);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(KSignal::UsesWavefrontCascade() ? "wavefront" : "portable");
    KSignal::SelectCascadeKernel(KSignal::CascadeKernel::Automatic);
}

}  // namespace

BENCHMARK(BM_KSignalBiquadDCascadePair)->ArgsProduct({{64, 512, 4096}, {0, 1}});
BENCHMARK(BM_PlainTransposedDirectFormCascade)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FilterCascade)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_KSignalBiquadDCascade)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_KSignalBiquadFCascade)->Arg(64)->Arg(512)->Arg(4096);
