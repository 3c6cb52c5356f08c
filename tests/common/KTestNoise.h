// White noise played through a plug-in as its host would: stereo blocks through
// ProcessHostBlock, for a given time at the plug-in's host rate (44.1 kHz before one is set).
// A level of 0 plays digital silence.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/KAudioPlugin.h"

namespace KTestNoise
{
class Player
{
public:
    static constexpr int32_t Block = 512;

    void SetLevel(float level) { level_ = level; }

    // Whole blocks covering at least that many seconds.
    void Play(KAudioPlugin& plugin, double seconds)
    {
        float* inputs[128] = {};
        float* outputs[128] = {};
        for (int c = 0; c < 2; ++c)
        {
            in_[c].resize(Block);
            out_[c].resize(Block);
            inputs[c] = in_[c].data();
            outputs[c] = out_[c].data();
        }
        const double rate = plugin.hostSampleRate > 0.0 ? plugin.hostSampleRate : 44100.0;
        const int64_t total = int64_t(seconds * rate);
        for (int64_t done = 0; done < total; done += Block)
        {
            for (auto& channel : in_)
                for (float& v : channel)
                {
                    seed_ = seed_ * 1664525u + 1013904223u;
                    v = level_ * (float(seed_ >> 8) / float(1u << 24) * 2.0f - 1.0f);
                }
            plugin.ProcessHostBlock(inputs, outputs, Block, true);
        }
    }

private:
    float level_ = 0.1f;
    uint32_t seed_ = 12345u;
    std::vector<float> in_[2], out_[2];
};
}  // namespace KTestNoise
