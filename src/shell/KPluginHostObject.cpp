/*
 * Gives the shell what it needs from a plug-in: the transport values, the tail in host samples,
 * and a loaded host object with its information record. The functions keep no state between calls
 * and answer through reference arguments or the return value. Loading takes the flags from the
 * parameter list, lets the effect replace the record, and clamps the limits last.
 */
#include "shell/KPluginHostObject.h"

#include <limits>

#include "core/KException.h"
#include "plugin/KAudioPlugin.h"

KEffectInformationSource::~KEffectInformationSource() = default;

KProcessStateReceiver::~KProcessStateReceiver() = default;

void KGetTransport(const KAudioPlugin& plugin, KTransportInfo& transport)
{
    transport.tempo = plugin.tempo;
    if (plugin.transportPlaying)
    {
        transport.position = plugin.songPosition;
        transport.barPosition = plugin.barStartPosition;
        transport.numerator = plugin.timeSignatureNumerator;
        transport.denominator = plugin.timeSignatureDenominator;
    }
    else
    {
        // Written out rather than left alone, so a record reused after playback stops does not
        // keep its old position.
        transport.position = -1.0;
        transport.barPosition = -1.0;
        transport.numerator = -1;
        transport.denominator = -1;
    }
}

int32_t KGetTailSamples(int32_t tail, int32_t factor)
{
    // A factor below 1 would divide by zero: such a runtime is not oversampling.
    if (factor < 1)
        factor = 1;
    // At factor 4 a tail of 48000 becomes 12000, then 28384 with the fixed 16384; at factor 1 it
    // stays 48000.
    if (tail > 0)
        tail /= factor;
    if (factor < 2)
        return tail;
    const int64_t sum = static_cast<int64_t>(tail) + 16384;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(sum);
}

int32_t KLoadEffectHost(KPluginSystem& system, KPluginInterfaceFunction function, const KString& name,
                        KAudioEffectPluginHost*& host, KEffectInformation& information)
{
    information = KEffectInformation();
    const int32_t code = system.Load(function, name, host);
    if (code != KPluginSystem::LoadOk || host == nullptr)
    {
        host = nullptr;
        // A load that reports success without a host object still counts as a failure, so callers
        // can rely on the code alone.
        return code == KPluginSystem::LoadOk ? static_cast<int32_t>(KPluginSystem::LoadNoParameters) : code;
    }
    if (host->parameters != nullptr)
        information.flags0 = host->parameters->flags;
    if (auto* source = dynamic_cast<KEffectInformationSource*>(host->GetEffect()))
    {
        // The effect fills a copy that is taken over only once its call has returned: a throw
        // halfway leaves the list's flags and the default limits. The copy starts with those
        // flags, so an effect that does not set them keeps them.
        KGuarded(KHere(), [&] {
            KEffectInformation offered;
            offered.flags0 = information.flags0;
            source->GetEffectInformation(offered);
            information = offered;
        });
    }
    // Limits from an effect are clamped so that no later division or loop can misbehave.
    if (information.maxChannels < 1)
        information.maxChannels = 1;
    if (information.maxBuses < 1)
        information.maxBuses = 1;
    if (information.maxBlockLength < 1)
        information.maxBlockLength = 1;
    return KPluginSystem::LoadOk;
}
