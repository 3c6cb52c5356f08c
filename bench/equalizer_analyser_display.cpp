// The equalizer's block with the analyser on, without a display (nothing is analysed) and with
// one attached (every frame analysed, the curves and the sonogram queue fed), and the display's
// own update: the copy of the settings and curves under the analyser's lock that a paint makes,
// then the post-processing outside it. Items are sample frames for the blocks and display updates
// for the copy; the attached/detached ratio and the update's cost in blocks are the figures.
#include <benchmark/benchmark.h>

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
        KAnalyzerSettings& s = effect->analyzer;
        s.Enabled = 1;
        s.Kinds[0].Enabled = 1;
        s.Kinds[1].Enabled = 1;
        s.SonogramEnabled = sonogram ? 1 : 0;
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
    // update runs without one).
    void Attach()
    {
        display = std::make_unique<KAnalyzerDisplay>(effect->analyzer);
        effect->analyzer.SetDisplay(display.get());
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

}  // namespace
