// KPassThroughEffect: a small effect for the host-side tests. It passes the audio through with an
// output gain (0 dB by default, so the default output equals the input) and an optional polarity
// inversion: enough to load, automate, store and process end to end without the equalizer's
// latency.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"

class KPassThroughEffect : public KAudioEffectPlugin
{
public:
    enum Descriptor : int32_t
    {
        DescriptorGain = 0,    // "Output Gain", -24 .. 24 dB
        DescriptorInvert = 1,  // "Invert", a switch
        DescriptorCount = 2,
    };

    KPassThroughEffect();
    ~KPassThroughEffect() override;

    int32_t SetBlockSizeAndRate(int32_t blockSize, double sampleRate) override;
    // [audio-thread] channelsPerGroup: how many channels of each group of 8 to run; every group
    // whose pointers are present is run.
    void Process(float** inputs, float** outputs, int32_t sampleCount, intptr_t channelsPerGroup) override;
    // Takes the descriptors' current values for the audio thread.
    void UpdateProcessing() override;
    void ParameterChanged(int32_t index) override;

    // The factor Process applies (gain and sign).
    float GetFactor() const { return factor_.load(std::memory_order_relaxed); }

    KParameterInfo descriptors[DescriptorCount];

private:
    std::atomic<float> factor_{1.0f};
    double sampleRate_ = 44100.0;
};

// Its interface function.
intptr_t KPassThroughEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args);
