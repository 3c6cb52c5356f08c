/*
 * Applies the output gain and then the soft saturation to the channel buffers in place, so the
 * gain also sets how hard the saturation is driven. The gain reached by one block is kept in
 * appliedGainDb and is where the next block's ramp begins.
 */
#include "equalizer/KEqualizerOutputStage.h"

#include <cmath>

#include "dsp/KSSEKernels.h"

namespace
{

double Finite(double dB) { return std::isfinite(dB) ? dB : 0.0; }

}  // namespace

KEqualizerOutputStage::KEqualizerOutputStage()
{
    saturation.Configure(KSoftSaturation::CurveSine, 0.0);
    saturation.even = EvenWeight;
}

void KEqualizerOutputStage::ResetGain(double gainDb) { appliedGainDb = Finite(gainDb); }

void KEqualizerOutputStage::Process(float* const* outputs, int32_t n, int32_t channelCount, const double* gainDb,
                                    const double* amount)
{
    if (outputs == nullptr || n <= 0 || channelCount <= 0)
        return;
    // Without a gain parameter the remembered gain stays untouched, and a later block that has one
    // ramps from it.
    if (gainDb != nullptr)
    {
        const double current = Finite(*gainDb);
        const double end = std::pow(10.0, current / 20.0);
        if (std::fabs(current - appliedGainDb) >= 1e-50)
        {
            const double start = std::pow(10.0, appliedGainDb / 20.0);
            // Each sample's gain from its index, in double: a gain added up in
            // float drifts off the line over long blocks.
            const double step = (end - start) / n;
            // The ramp is linear in gain, not in dB. From 0 to 20 dB over 4 samples the factors
            // are 1, 3.25, 5.5 and 7.75; the next block continues at 10.
            for (int32_t c = 0; c < channelCount; ++c)
                if (float* out = outputs[c])
                    for (int32_t i = 0; i < n; ++i)
                        out[i] = static_cast<float>(out[i] * (start + step * i));
            // Stored only after the channel loop, since every channel must ramp from the same
            // start.
            appliedGainDb = current;
        }
        else if (std::fabs(end - 1.0) >= 1e-50)
        {
            for (int32_t c = 0; c < channelCount; ++c)
                if (outputs[c] != nullptr)
                    KScaleFloats(outputs[c], n, static_cast<float>(end));
        }
    }
    // A NaN amount fails this comparison and skips the saturation.
    if (amount != nullptr && *amount > 1e-20)
    {
        const double v = *amount < 1.0 ? *amount : 1.0;
        saturation.wet = v;
        saturation.dry = 1.0 - v;
        for (int32_t c = 0; c < channelCount; ++c)
            if (outputs[c] != nullptr)
                saturation.Process(outputs[c], n);
    }
}
