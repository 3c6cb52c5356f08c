// The equalizer's block with the analyser on, without a display (nothing is analysed) and with
// one attached (every frame analysed, the curves and the sonogram queue fed), and the display's
// own update: the copy of the settings and curves under the analyser's lock that a paint makes,
// then the post-processing outside it. Items are sample frames for the blocks and display updates
// for the copy; the attached/detached ratio and the update's cost in blocks are the figures.
// BM_AttachedAgainstDetached measures both kinds of block in turn within one run (FFT 4096, the
// sonogram on, its rows taken as a paint takes them) and reports the ratio itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "equalizer/KAnalyzerDisplay.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{
constexpr int32_t Block = 512;
constexpr double Rate = 48000.0;
constexpr int32_t SonogramRows = 200;

struct Rig
{
    explicit Rig(bool sonogram)
    {
        plugin.reset(KCreateProductHost());
        effect = dynamic_cast<KEqualizerAudioEffectPlugin*>(
            static_cast<KKelvaneAudioEffectPlugin*>(plugin.get())->GetEffect());
        effect->SetBlockSizeAndRate(2, Rate);
        // Four bands at work, so that the ratio is against a block that equalizes.
        const double frequencies[4] = {2.0, 2.6, 3.3, 4.0};
        for (int32_t b = 0; b < 4; ++b)
            effect->processorPlugin.EditBand(b, [&](KEqualizerBand& band) {
                band.enabled = true;
                band.logFrequency = frequencies[b];
                band.gainDb = b % 2 ? 6.0 : -4.0;
            });
        // The set-up that request 100 completes: the filters designed, so the blocks equalize.
        effect->UpdateProcessing();
        KAnalyzerSettings& s = effect->analyzer;
        s.Enabled = 1;
        s.Kinds[0].Enabled = 1;
        s.Kinds[1].Enabled = 1;
        s.SonogramEnabled = sonogram ? 1 : 0;
        s.FFTSizePow = 12;  // 4096 points
        effect->analyzer.Reconfigure(Rate, true);
        for (int c = 0; c < 2; ++c)
        {
            in[c].resize(Block);
            out[c].resize(Block);
            for (int i = 0; i < Block; ++i)
                in[c][size_t(i)] = float(0.5 * std::sin(0.03 * i * (c + 1)));
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
    }
    ~Rig()
    {
        Detach();
        plugin.reset();
    }
    // The display made and known to the analyser, as an editor's would be (no window needed: the
    // update runs without one); the sonogram listens to channel state A with a ring of SonogramRows
    // pixel rows, as a display of that height has after its first paint.
    void Attach()
    {
        display = std::make_unique<KAnalyzerDisplay>(effect->analyzer);
        effect->analyzer.SetDisplay(display.get());
        effect->analyzer.ChannelState(0).AddListener(&display->Sonogram());
        display->Sonogram().Resize(SonogramRows);
        display->ComputeMaxLevel();
    }
    void Detach()
    {
        if (display)
            effect->analyzer.SetDisplay(nullptr);
        display.reset();
    }
    void Process() { effect->Process(ins, outs, Block, 2); }

    std::unique_ptr<KAudioPlugin> plugin;
    KEqualizerAudioEffectPlugin* effect = nullptr;
    std::unique_ptr<KAnalyzerDisplay> display;
    std::vector<float> in[2], out[2];
    float* ins[2] = {};
    float* outs[2] = {};
};

void BM_BlockWithoutDisplay(benchmark::State& state)
{
    Rig rig(false);
    for (auto _ : state)
    {
        rig.Process();
        benchmark::DoNotOptimize(rig.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
}
BENCHMARK(BM_BlockWithoutDisplay);

void BM_BlockWithDisplay(benchmark::State& state)
{
    Rig rig(state.range(0) != 0);
    rig.Attach();
    for (auto _ : state)
    {
        rig.Process();
        benchmark::DoNotOptimize(rig.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
}
BENCHMARK(BM_BlockWithDisplay)->Arg(0)->Arg(1)->ArgName("sonogram");

// One display update after every block: the blocks' cost with the copies and post-processing
// a display at the block rate would add (the editor updates far less often).
void BM_DisplayUpdate(benchmark::State& state)
{
    Rig rig(false);
    rig.Attach();
    for (int i = 0; i < 64; ++i)
        rig.Process();
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.display->ComputeMaxLevel());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayUpdate);

// The audio path's cost per sample with the display attached (FFT 4096, the sonogram on) against
// the same effect with no display, in one run: rounds of blocks of each rig in turn, so that both
// see the same machine. Between rounds the attached display takes its sonogram rows as its paint
// does (on the editor's side: not counted), so its queue never stands full. The counters are
// nanoseconds per sample of each and their ratio.
void BM_AttachedAgainstDetached(benchmark::State& state)
{
    Rig detached(true);
    Rig attached(true);
    attached.Attach();
    // Every level's first frames and the queue's first rows before counting.
    for (int32_t i = 0; i < 64; ++i)
    {
        detached.Process();
        attached.Process();
    }
    attached.display->Sonogram().TakePending();
    constexpr int32_t BlocksPerRound = 5;  // about one editor tick (50 ms) of 512-sample blocks
    using Clock = std::chrono::steady_clock;
    double detachedSeconds = 0.0, attachedSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int32_t i = 0; i < BlocksPerRound; ++i)
            detached.Process();
        const Clock::time_point middle = Clock::now();
        for (int32_t i = 0; i < BlocksPerRound; ++i)
            attached.Process();
        const Clock::time_point end = Clock::now();
        benchmark::DoNotOptimize(detached.out[0].data());
        benchmark::DoNotOptimize(attached.out[0].data());
        detachedSeconds += std::chrono::duration<double>(middle - start).count();
        attachedSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        attached.display->Sonogram().TakePending();
    }
    const double samples = double(state.iterations()) * BlocksPerRound * Block;
    if (samples > 0.0 && detachedSeconds > 0.0)
    {
        state.counters["detached_ns"] = detachedSeconds * 1e9 / samples;
        state.counters["attached_ns"] = attachedSeconds * 1e9 / samples;
        state.counters["ratio"] = attachedSeconds / detachedSeconds;
    }
    state.counters["dropped"] = double(attached.display->Sonogram().framesDropped.load());
    state.SetItemsProcessed(int64_t(samples) * 2);
}
BENCHMARK(BM_AttachedAgainstDetached)->UseManualTime();

}  // namespace
