// The timing loop the graphics benchmarks share: a scene made once per benchmark, the body run
// per iteration, the scene's target bitmap kept alive for the optimiser.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace KBench
{

// Scene must have a KBitmap member `dst`; items (when not 0) counts the work per iteration.
template <class Scene, class F>
void RunScene(benchmark::State& state, F body, int64_t items = 0)
{
    Scene s;
    for (auto _ : state)
    {
        body(s);
        benchmark::DoNotOptimize(s.dst.GetPixels());
        benchmark::ClobberMemory();
    }
    if (items != 0)
        state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace KBench
