/*
 * Scales audio by one factor that combines the gain and invert parameters. A parameter change
 * reaches UpdateProcessing, which turns the descriptors' current values into the factor and stores
 * it atomically. Process loads it once per call, so a whole block gets the same gain.
 */
#include "common/KPassThroughEffect.h"

#include <cmath>

#include "plugin/KPluginSystem.h"

KPassThroughEffect::KPassThroughEffect()
{
    descriptors[DescriptorGain].InitFloat(KString("Output Gain"), KString("OutputGain"), KString(), -24.0, 24.0, 0.0);
    descriptors[DescriptorGain].flags |= KParameterInfo::FlagMainOutputGain;
    descriptors[DescriptorInvert].InitBool(KString("Invert"), KString("Invert"), KString(), false);
    parameters.descriptors = descriptors;
    parameters.count = DescriptorCount;
    // Needs both descriptors initialised, since it reads their current values.
    UpdateProcessing();
}

KPassThroughEffect::~KPassThroughEffect() = default;

int32_t KPassThroughEffect::SetBlockSizeAndRate(int32_t, double sampleRate)
{
    // A zero or negative rate keeps the previous one.
    if (sampleRate > 0.0)
        sampleRate_ = sampleRate;
    return 0;
}

void KPassThroughEffect::UpdateProcessing()
{
    // For example, -20 dB gives 0.1, and with the invert switch on, -0.1.
    const double db = descriptors[DescriptorGain].floatValue.current;
    // 0 dB is exactly 1, so the default setting passes the signal through unchanged.
    float factor = db == 0.0 ? 1.0f : static_cast<float>(std::pow(10.0, db / 20.0));
    if (descriptors[DescriptorInvert].boolValue.current != 0)
        factor = -factor;
    factor_.store(factor, std::memory_order_relaxed);
}

void KPassThroughEffect::ParameterChanged(int32_t) { UpdateProcessing(); }

void KPassThroughEffect::Process(float** inputs, float** outputs, int32_t sampleCount, intptr_t channelsPerGroup)
{
    if (inputs == nullptr || outputs == nullptr || sampleCount <= 0)
        return;
    // Clamped to 0 .. 8, so a group never reads into the next one's pointers.
    const int32_t width = channelsPerGroup < 0 ? 0 : channelsPerGroup > 8 ? 8 : static_cast<int32_t>(channelsPerGroup);
    const float factor = factor_.load(std::memory_order_relaxed);
    for (int32_t g = 0; g < 16; ++g)
        for (int32_t c = 0; c < width; ++c)
        {
            // Pointers lie flat, eight per group: group 2, channel 1 is entry 17.
            const float* in = inputs[8 * g + c];
            float* out = outputs[8 * g + c];
            // A missing pointer skips this channel alone, leaving its output unwritten.
            if (in == nullptr || out == nullptr)
                continue;
            for (int32_t i = 0; i < sampleCount; ++i)
                out[i] = in[i] * factor;
        }
}

intptr_t KPassThroughEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<KPassThroughEffect>(effect, operation, args);
}
