// Cost of a full redesign of the equalizer's filters (what every band drag or
// automation step costs the thread that made it), per mode, for a typical
// setting (the eight default bands enabled) and the largest one (eight
// shelves with sixteen harmonics each: 272 sections). The FFT mode's gain
// table evaluates 16384 bins over every section.
#include <benchmark/benchmark.h>

#include <memory>

#include "equalizer/KEqualizerProcessor.h"

namespace
{

using P = KEqualizerProcessor8;

P::DesignInputs Inputs(int mode, bool largest)
{
    P::DesignInputs in;
    for (int i = 0; i < 8; ++i)
    {
        in.bands[i].Reset(i);
        in.bands[i].enabled = true;
        in.bands[i].gainDb = (i % 2 ? 6.0 : -4.0);
        if (largest)
        {
            in.bands[i].type = 1;  // low shelf
            in.bands[i].logFrequency = 1.31;
            in.bands[i].harmonicsDepth = 1.0;
        }
    }
    in.sampleRate = largest ? 1e7 : 48000.0;
    in.mode = mode;
    in.wet = 0.8f;
    return in;
}

// Arguments: mode, largest setting.
void BM_DesignSet(benchmark::State& state)
{
    const P::DesignInputs in = Inputs(static_cast<int>(state.range(0)), state.range(1) != 0);
    auto set = std::make_unique<KEqualizerFilterSet>();
    for (auto _ : state)
    {
        P::DesignSet(in, *set);
        benchmark::DoNotOptimize(set->gainTable[2]);
    }
    state.counters["sections"] = set->sectionCount;
}
BENCHMARK(BM_DesignSet)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The whole path of a band edit: gather the inputs, design, swap under the lock.
void BM_RecomputeFilters(benchmark::State& state)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = static_cast<int>(state.range(0));
    for (int i = 0; i < 8; ++i)
        p.EditBand(i, [](KEqualizerBase::Band& b) { b.enabled = true; });
    for (auto _ : state)
        p.RecomputeFilters();
}
BENCHMARK(BM_RecomputeFilters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
