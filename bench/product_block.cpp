// The whole product on the audio thread: one stereo block through the VST 2.4 record, the shell,
// the runtime and the equalizer (default settings, linear-phase mode), at the block sizes hosts
// use. Items are sample frames, so items per second compare with the sample rate directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{

using namespace KVst2;

VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void BM_ProductBlock(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto adapter = std::make_unique<KAudioPluginVSTAdapter>(&QuietHost, KCreateProductHost());
    AEffect* e = adapter->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e->dispatcher(e, effSetBlockSize, 0, n, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> in[2], out[2];
    float* ins[2];
    float* outs[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].resize(n);
        out[c].resize(n);
        for (int i = 0; i < n; ++i)
            in[c][i] = static_cast<float>(0.5 * std::sin(0.03 * i * (c + 1)));
        ins[c] = in[c].data();
        outs[c] = out[c].data();
    }
    for (auto _ : state)
    {
        e->processReplacing(e, ins, outs, n);
        benchmark::DoNotOptimize(outs[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ProductBlock)->Arg(64)->Arg(256)->Arg(512)->Arg(2048);

}  // namespace
