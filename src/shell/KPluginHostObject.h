// What the effect shell needs of the plug-in host object beyond the runtime's classes: the
// effect information record (flags, channel and bus limits, block length, MIDI processor),
// the interfaces through which an effect offers it and receives the processing context, the
// loader that answers the load codes, and the runtime defaults the shell relies on (transport
// copy, tail in host samples).
#pragma once

#include <cstdint>
#include <limits>

#include "core/KString.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"

class KAudioPlugin;
class KMIDIProcessor;
class KProcessState;

// The effect information record.
struct KEffectInformation
{
    enum : uint8_t
    {
        WantsTransport = 1u << 6,  // first flag byte
        RebuildsParameters = 1u << 7,
        ReportsGainReduction = 1u << 1,  // second flag byte
    };
    uint8_t flags0 = 0x22;
    uint8_t flags1 = 0;
    int32_t maxChannels = 1;
    int32_t maxBuses = 1;
    int32_t maxBlockLength = std::numeric_limits<int32_t>::max();
    KMIDIProcessor* midiProcessor = nullptr;  // not owned
};

// An effect that states more than its parameter list's flags implements this.
class KEffectInformationSource
{
public:
    virtual ~KEffectInformationSource();
    virtual void GetEffectInformation(KEffectInformation& information) = 0;
};

// An effect that reads the shell's processing context implements this.
class KProcessStateReceiver
{
public:
    virtual ~KProcessStateReceiver();
    virtual void SetProcessState(KProcessState* state) = 0;
};

// Tempo and position of the host transport.
struct KTransportInfo
{
    double tempo = -1.0;
    double position = -1.0;     // quarter notes
    double barPosition = -1.0;  // quarter notes
    int32_t numerator = -1;
    int32_t denominator = -1;
};

// [audio & processing lock held] The tempo always; position, bar position and time signature
// only while the host reports a running transport, else -1.
void KGetTransport(const KAudioPlugin& plugin, KTransportInfo& transport);

// The tail in host samples: tail / factor for a positive tail, plus 16384 while oversampling;
// a negative tail (none known) stays as it is at factor 1.
int32_t KGetTailSamples(int32_t tail, int32_t factor);

// Loads an effect and reads its information record: the list's flag byte and, when the effect
// offers them, the rest. Answers the load code (0, 4, 5 or 6); host is set only on 0.
int32_t KLoadEffectHost(KPluginSystem& system, KPluginInterfaceFunction function, const KString& name,
                        KAudioEffectPluginHost*& host, KEffectInformation& information);
