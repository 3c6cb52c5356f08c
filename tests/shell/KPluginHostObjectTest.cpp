/*
 * Loads small test effects into a plug-in host and checks what the host reports, then checks the
 * tail, transport and note helpers on their own. An effect comes in as an interface function;
 * KLoadEffectHost takes it and gives back either an error code and a null host, or code 0 with a
 * host and the effect's limits. The interface functions below differ in how far they let loading
 * get. The host keeps a pointer to its KPluginSystem, so the system has to outlive it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "common/KPassThroughEffect.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KPluginSystem.h"
#include "shell/KPluginHostObject.h"

namespace
{

// Offers limits of its own through KEffectInformationSource; plain KPassThroughEffect leaves the
// host's defaults in place.
class InformedEffect : public KPassThroughEffect, public KEffectInformationSource
{
public:
    void GetEffectInformation(KEffectInformation& information) override
    {
        information.maxChannels = 8;
        information.maxBuses = 0;  // nonsense from an effect is clamped
        information.maxBlockLength = -5;
        information.flags1 = KEffectInformation::ReportsGainReduction;
    }
};

intptr_t InformedInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<InformedEffect>(effect, operation, args);
}

intptr_t PlainInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<KPassThroughEffect>(effect, operation, args);
}

// Answers 0 to each operation, so no effect is ever created and loading ends with code 5.
intptr_t RefusingInterface(KPlugin*, int32_t, KPluginCallArgs*) { return 0; }

// Creates an effect but has no parameter list to give.
intptr_t SilentInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    // Creation still passes through to the dispatcher below, so loading gets further than with
    // RefusingInterface and ends with code 6.
    if (operation == KPlugin::OpGetParameters)
        return 0;
    return KPluginInterfaceDispatch<KPassThroughEffect>(effect, operation, args);
}

}  // namespace

TEST(PluginHostObject, LoadCodes)
{
    struct Case
    {
        KPluginInterfaceFunction function;
        int32_t code;
    };
    for (const Case& c : {Case{nullptr, 4}, Case{&RefusingInterface, 5}, Case{&SilentInterface, 6}})
    {
        KPluginSystem system;
        // The non-null start value shows that a failed load writes null itself; the pointer is
        // never dereferenced.
        KAudioEffectPluginHost* host = reinterpret_cast<KAudioEffectPluginHost*>(1);
        KEffectInformation information;
        EXPECT_EQ(KLoadEffectHost(system, c.function, KString("X"), host, information), c.code);
        EXPECT_EQ(host, nullptr);
    }
}

TEST(PluginHostObject, InformationDefaultsAndEffectOffers)
{
    KPluginSystem system;
    KAudioEffectPluginHost* host = nullptr;
    KEffectInformation information;
    ASSERT_EQ(KLoadEffectHost(system, &PlainInterface, KString("P"), host, information), 0);
    // The caller owns the loaded host. Declared after system, it is destroyed first, while the
    // system it points to still exists.
    std::unique_ptr<KAudioEffectPluginHost> owned(host);
    EXPECT_EQ(information.maxChannels, 1);
    EXPECT_EQ(information.maxBuses, 1);
    EXPECT_EQ(information.maxBlockLength, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(host->system, &system);
    EXPECT_EQ(host->pluginName.ToUTF8(), "P");

    KAudioEffectPluginHost* informed = nullptr;
    ASSERT_EQ(KLoadEffectHost(system, &InformedInterface, KString("I"), informed, information), 0);
    std::unique_ptr<KAudioEffectPluginHost> owned2(informed);
    EXPECT_EQ(information.maxChannels, 8);
    EXPECT_EQ(information.maxBuses, 1);
    // -5 is raised to 1, as is the bus count of 0. The previous load left the largest int32_t in
    // this field, so the value must have been written again.
    EXPECT_EQ(information.maxBlockLength, 1);
    EXPECT_TRUE(information.flags1 & KEffectInformation::ReportsGainReduction);
    // The host's tail and idle operations reach the effect.
    EXPECT_EQ(informed->GetTail(), 0);
}

TEST(PluginHostObject, TailSamples)
{
    struct Case
    {
        int32_t tail;
        int32_t factor;
        int32_t expected;
    };
    // From factor 2 up the tail is divided by the factor and 16384 samples are added: 4096 / 2 +
    // 16384 = 18432, 4096 / 4 + 16384 = 17408, and an empty tail still gives 16384. Factors 1 and
    // 0 leave the tail as it is, so -1 comes through unchanged.
    for (const Case& c : {Case{4096, 1, 4096}, Case{4096, 2, 18432}, Case{4096, 4, 17408}, Case{0, 2, 16384},
                          Case{-1, 1, -1}, Case{4096, 0, 4096}})
        EXPECT_EQ(KGetTailSamples(c.tail, c.factor), c.expected) << c.tail << " x" << c.factor;
}

TEST(PluginHostObject, TransportCopiesPositionsOnlyWhileRunning)
{
    KAudioPlugin plugin;
    plugin.tempo = 98.0;
    plugin.songPosition = 12.5;
    plugin.barStartPosition = 12.0;
    plugin.timeSignatureNumerator = 3;
    plugin.timeSignatureDenominator = 8;
    KTransportInfo transport;
    plugin.transportPlaying = false;
    KGetTransport(plugin, transport);
    EXPECT_EQ(transport.tempo, 98.0);
    // While stopped, positions and time signature read -1; the tempo is passed on regardless.
    EXPECT_EQ(transport.position, -1.0);
    EXPECT_EQ(transport.barPosition, -1.0);
    EXPECT_EQ(transport.numerator, -1);
    EXPECT_EQ(transport.denominator, -1);
    plugin.transportPlaying = true;
    KGetTransport(plugin, transport);
    EXPECT_EQ(transport.position, 12.5);
    EXPECT_EQ(transport.barPosition, 12.0);
    EXPECT_EQ(transport.numerator, 3);
    EXPECT_EQ(transport.denominator, 8);
}

TEST(PluginHostObject, GeneratedNoteVelocityIsTruncated)
{
    struct Capture : KMIDIProcessor
    {
        // GenerateNoteEvent ends in this override, which copies the four bytes because the array
        // parameter is just a pointer to the caller's data.
        void GenerateMIDIEvent(int32_t, const uint8_t bytes[4]) override
        {
            for (int i = 0; i < 4; ++i)
                last[i] = bytes[i];
        }
        uint8_t last[4] = {};
    } capture;
    capture.GenerateNoteEvent(0, 2, 60, 1.0, true);
    EXPECT_EQ(capture.last[0], 0x92);
    EXPECT_EQ(capture.last[1], 60);
    EXPECT_EQ(capture.last[2], 127);
    EXPECT_EQ(capture.last[3], 1);
    // 0.999 * 127 = 126.87, cut to 126 where rounding would give 127. The note-off has status 0x80
    // and still carries its velocity; the note-on above is 0x90 plus channel 2.
    capture.GenerateNoteEvent(0, 0, 61, 0.999, false);
    EXPECT_EQ(capture.last[0], 0x80);
    EXPECT_EQ(capture.last[2], 126);
}
