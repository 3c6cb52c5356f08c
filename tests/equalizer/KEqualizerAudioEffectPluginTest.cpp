/*
 * Drives the equalizer effect much as a host would and checks what comes back: descriptors,
 * latency, audio, analyser levels, saved settings and host notifications. A Rig creates the effect
 * through the interface function, hands it a log for its requests and deletes it again at the end
 * of the test. Filters are designed only once SetUp has given a sample rate, so most tests call it
 * first, then change parameters and run blocks of audio. Designs are observed through the active
 * filter set, whose generation number rises with a redesign. Several tests also reach into the
 * effect's members directly, to prepare states or read results that the interface does not answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "common/KAllocationCounter.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KMemoryStream.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KUnitText.h"

namespace
{

using Effect = KEqualizerAudioEffectPlugin;
using Band = KEqualizerBand;

constexpr double Rate = 44100.0;
// In samples, and the same in the three modes. An impulse fed at index 100 is expected at 100 +
// 32768 = 32868.
constexpr int32_t Latency = 32768;
constexpr int32_t Modes[] = {KEqualizerModeNormal, KEqualizerModeLinearPhase, KEqualizerModeLinearPhaseFFT};
// Only its address is used: a non-null pointer stands for an attached display, and nullptr
// detaches it again.
int displayToken = 0;

// Host requests the effect sent, by number.
struct HostLog
{
    // Indexed by request number, so requests from 8 upwards and negative ones are answered but not
    // counted.
    int64_t requests[8] = {};
    // Starts at -1 so that a test can tell "no value received" from a notified 0.
    intptr_t lastNotifyValue = -1;
};

// The callback given to the effect in slot 1 of OpSetHost. hostObject is the HostLog from slot 0,
// so each Rig counts its own requests and tests do not share state.
intptr_t LogHostRequest(void* hostObject, int32_t request, KPluginCallArgs* args)
{
    auto* log = static_cast<HostLog*>(hostObject);
    if (request >= 0 && request < 8)
        ++log->requests[request];
    // The arguments can be null, so the value is read only when they are there; the request has
    // been counted already.
    if (request == KPlugin::RequestNotify3 && args != nullptr)
        log->lastNotifyValue = args->GetValue(0);
    return 0;
}

// The effect made and driven through its interface function, as a host drives it.
struct Rig
{
    // The effect holds the address of this log. As a member it is destroyed after the destructor's
    // body, so requests made during OpDelete still reach a living object.
    HostLog log;
    Effect* effect = nullptr;

    // OpSetHost is called without an effect and answers the new one as an integer. Slot 0 carries
    // the host object, slot 1 the callback. No rate is given here, so a fresh Rig has no filters
    // until SetUp.
    Rig()
    {
        KPluginCallArgs args;
        args.SetPointer(0, &log);
        args.SetValue(1, reinterpret_cast<intptr_t>(&LogHostRequest));
        effect = reinterpret_cast<Effect*>(KEqualizerAudioEffectInterface(nullptr, KPlugin::OpSetHost, &args));
    }
    ~Rig()
    {
        // The effect is released by its own interface operation and not by delete here, which also
        // exercises that path at the end of the tests that use a Rig.
        if (effect != nullptr)
            Call(KPlugin::OpDelete);
    }
    // A copy would delete the same effect a second time, and its log would not be the one whose
    // address the effect was given.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Unused slots are passed as 0. Pointers travel as intptr_t, and the answer is returned raw,
    // so the caller casts it where a pointer is expected.
    intptr_t Call(int32_t operation, intptr_t slot0 = 0, intptr_t slot1 = 0, intptr_t slot2 = 0, intptr_t slot3 = 0)
    {
        KPluginCallArgs args;
        args.SetValue(0, slot0);
        args.SetValue(1, slot1);
        args.SetValue(2, slot2);
        args.SetValue(3, slot3);
        return KEqualizerAudioEffectInterface(effect, operation, &args);
    }

    // Request 100 with two channels.
    intptr_t SetUp(int32_t channels = 2, double rate = Rate)
    {
        // The rate goes by address, in slot 1. The parameter lives until the call returns, and an
        // address of 0 makes the request answer -1.
        return Call(KAudioEffectPlugin::OpSetBlockSizeAndRate, channels, reinterpret_cast<intptr_t>(&rate));
    }

    // A parameter set as a host parameter does: the value, then operation 4.
    void SetMode(int32_t mode)
    {
        // Writing current alone changes only the descriptor. The operation that follows makes the
        // effect take the value over, so the order matters.
        effect->descriptors[KEqualizerParameterMode].enumValue.current = mode;
        Call(KPlugin::OpParameterChanged, KEqualizerParameterMode);
    }
    void SetFloat(int32_t index, double value)
    {
        // The value is in the parameter's own unit, such as dB for the gain, not normalised to
        // 0..1. The index has to name a float parameter, as the mode lives in enumValue.
        effect->descriptors[index].floatValue.current = value;
        Call(KPlugin::OpParameterChanged, index);
    }

    KBandParameters& Bands() { return effect->processorPlugin.bandAdapter; }

    // Every band disabled through the host parameters.
    void Flat()
    {
        // Parameters lie band after band, so a field's index is band * 7 + field. The fresh
        // equalizer's single enabled band is switched off here as well, which leaves no sections
        // at all.
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            Bands().SetValue(b * KBandParameters::FieldCount + KBandParameters::FieldEnable, 0.0, false);
    }

    // Request 101 over two channels in blocks of the given length.
    void Run(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
             std::vector<float>& outRight, int32_t block)
    {
        // The outputs start at 123 so that a sample the effect fails to write stands out instead
        // of passing for silence.
        outLeft.assign(left.size(), 123.0f);
        outRight.assign(right.size(), 123.0f);
        for (size_t pos = 0; pos < left.size();)
        {
            // The last block is shortened to what is left: 65536 samples in blocks of 1000 end
            // with one of 536. The block length must be positive, or pos would not advance.
            const int32_t n = int32_t(std::min<size_t>(size_t(block), left.size() - pos));
            // The pointers start at pos, so the effect sees consecutive pieces of one signal and
            // its delay carries over from block to block.
            float* in[2] = {const_cast<float*>(left.data() + pos), const_cast<float*>(right.data() + pos)};
            float* out[2] = {outLeft.data() + pos, outRight.data() + pos};
            EXPECT_EQ(Call(KAudioEffectPlugin::OpProcess, reinterpret_cast<intptr_t>(in),
                           reinterpret_cast<intptr_t>(out), n, 0),
                      0);
            pos += size_t(n);
        }
    }
};

// The position must lie below the length, as the write is not range checked.
std::vector<float> Impulse(size_t length, size_t at, float value = 1.0f)
{
    std::vector<float> v(length, 0.0f);
    v[at] = value;
    return v;
}

// The phase is computed from the sample index and not accumulated, so long signals gather no
// rounding drift. At 44100 Hz, a 1000 Hz tone has a period of 44.1 samples.
std::vector<float> Sine(size_t length, double hz, double amplitude = 0.5)
{
    std::vector<float> v(length);
    for (size_t i = 0; i < length; ++i)
        v[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / Rate));
    return v;
}

// The range is half-open and cut at the end of the vector; an empty range gives 0.
double MaxAbs(const std::vector<float>& v, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        m = std::max(m, double(std::fabs(v[i])));
    return m;
}

// Band 3 (index 2) as one Peak at 1 kHz with the gain, through the host parameters.
void PeakBand(Rig& rig, double gainDb)
{
    // 2 * 7 = 14, so the third band owns the indexes 14 to 20.
    const int32_t base = 2 * KBandParameters::FieldCount;
    KBandParameters& bands = rig.Bands();
    bands.SetValue(base + KBandParameters::FieldType, 0.0, true);
    // Frequency is normalised on a log scale of three decades from 20 Hz: 1 kHz gives (3 -
    // 1.30103) / 3, about 0.566.
    bands.SetValue(base + KBandParameters::FieldFrequency, (3.0 - std::log10(20.0)) / 3.0, true);
    bands.SetValue(base + KBandParameters::FieldQ, KEqualizerNormFromQ(1.0), true);
    // The range of -24 to +24 dB maps to 0..1, so +6 dB becomes 30 / 48 = 0.625 and 0 dB becomes
    // 0.5.
    bands.SetValue(base + KBandParameters::FieldGain, (gainDb + 24.0) / 48.0, true);
    // Enable comes last and is the one call here that passes false. The tests expect the new
    // design, with all five values in it, as soon as this helper returns.
    bands.SetValue(base + KBandParameters::FieldEnable, 1.0, false);
}

}  // namespace

// ---------------------------------------------------------------- descriptors

TEST(KEqualizerAudioEffectPlugin, GlobalDescriptorsAsTheHostSeesThem)
{
    Rig rig;
    KParameterList* list = reinterpret_cast<KParameterList*>(rig.Call(KPlugin::OpGetParameters));
    // The answer is the effect's own list and not a copy, so host and effect work on the same
    // descriptors.
    ASSERT_EQ(list, &rig.effect->parameters);
    ASSERT_EQ(list->count, 4);

    struct Expect
    {
        const char* name;
        const char* key;
        int32_t type;
        double minimum, maximum, defaultValue;
        bool redesigns;
    };
    // The three numbers are compared for the float parameters only. For Mode, the enum branch
    // below checks the count, default index and names itself.
    const Expect table[] = {
        {"Mode", "mode", KParameterInfo::TypeEnum, 0, 2, 1, true},
        {"Dry/wet", "depth", KParameterInfo::TypeFloat, 0, 1, 1, true},
        {"Gain", "gain", KParameterInfo::TypeFloat, -24, 24, 0, false},
        {"Soft saturation", "SoftSaturation", KParameterInfo::TypeFloat, 0, 1, 0, true},
    };
    for (int32_t i = 0; i < 4; ++i)
    {
        const KParameterInfo& d = list->descriptors[i];
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(d.name, KString(table[i].name));
        EXPECT_EQ(d.key, KString(table[i].key));
        EXPECT_EQ(d.type, table[i].type);
        // The deferred-update flag marks the parameters whose change needs new filters. Gain lacks
        // it because it is applied to the signal without a redesign.
        EXPECT_EQ(d.HasFlag(KParameterInfo::FlagDeferredUpdate), table[i].redesigns);
        if (d.type == KParameterInfo::TypeFloat)
        {
            EXPECT_DOUBLE_EQ(d.floatValue.minimum, table[i].minimum);
            EXPECT_DOUBLE_EQ(d.floatValue.maximum, table[i].maximum);
            EXPECT_DOUBLE_EQ(d.floatValue.defaultValue, table[i].defaultValue);
        }
        else
        {
            EXPECT_EQ(d.enumValue.count, 3);
            EXPECT_EQ(d.enumValue.defaultIndex, 1);
            EXPECT_EQ(d.EnumName(0), KString("Normal"));
            EXPECT_EQ(d.EnumName(1), KString("Linear-phase"));
            EXPECT_EQ(d.EnumName(2), KString("Linear-phase FFT based"));
        }
    }
    EXPECT_EQ(list->descriptors[2].format, KString("{+0.2} dB"));
    // The percent parameters show and parse percent.
    KParameterInfo dryWet = list->descriptors[1];
    // Empty text asks for the current value as text, while "25" is parsed into current as 0.25.
    // dryWet is a copy, so the effect's own depth keeps its value.
    EXPECT_EQ(dryWet.conversion(dryWet, KString()), KFormatPercents(1.0));
    dryWet.conversion(dryWet, KString("25"));
    EXPECT_DOUBLE_EQ(dryWet.floatValue.current, 0.25);
}

TEST(KEqualizerAudioEffectPlugin, BandGroupReportsSevenParametersPerBand)
{
    Rig rig;
    const KParameterList& list = rig.effect->parameters;
    ASSERT_EQ(list.specialCount, 1);
    EXPECT_EQ(list.specials[0].type, KSpecialParameterInfo::ReadyAdapter);
    EXPECT_EQ(list.specials[0].name, KString("Bands"));
    auto* adapter = static_cast<KAutomationAdapter*>(list.specials[0].object);
    ASSERT_EQ(adapter, static_cast<KAutomationAdapter*>(&rig.Bands()));
    // Eight bands of seven fields.
    EXPECT_EQ(adapter->count, 56);

    // The index splits into band and field: 16 is 2 * 7 + 2, the gain of band 3, and 55 is 7 * 7 +
    // 6, the last field of band 8. Shown numbers count from 1.
    EXPECT_EQ(adapter->GetName(0), KString("Equalizer band 1 - Enable 1"));
    EXPECT_EQ(adapter->GetName(8), KString("Equalizer band 2 - Frequency 2"));
    EXPECT_EQ(adapter->GetName(16), KString("Equalizer band 3 - Gain 3"));
    EXPECT_EQ(adapter->GetName(55), KString("Equalizer band 8 - Harmonics semitones 8"));
    // Display texts follow the band; labels are empty.
    EXPECT_EQ(adapter->GetValueNameFrom01(16, 0.75), KString("+12.00 dB"));
    // Index 28 belongs to band 5, the band a fresh equalizer has enabled, while index 0 belongs to
    // band 1, which starts disabled.
    EXPECT_EQ(adapter->GetValueName(4 * 7 + KBandParameters::FieldEnable), KString("On"));
    EXPECT_EQ(adapter->GetValueName(0), KString("Off"));
    EXPECT_EQ(adapter->GetUnitsName(16), KString());
}

// ---------------------------------------------------------------- latency and tail

TEST(KEqualizerAudioEffectPlugin, LatencyIs32768AfterSetUp)
{
    Rig rig;
    EXPECT_EQ(rig.SetUp(), 0);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetLatency), Latency);
    // Since the latency does not depend on the mode, switching modes during playback leaves the
    // host's delay compensation valid.
    for (int32_t mode : Modes)
    {
        rig.SetMode(mode);
        EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetLatency), Latency) << mode;
    }
}

// The expected tail is 1024 * (sections + 1): no section gives 1024, one Peak 2048 and a shelf
// with its two sections 3072.
TEST(KEqualizerAudioEffectPlugin, TailCountsTheDesignedSections)
{
    Rig rig;
    rig.SetUp();
    // A fresh equalizer has one Peak band enabled.
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 2048);
    rig.Flat();
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 1024);
    PeakBand(rig, 6.0);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 2048);
    // A shelf runs as two identical sections in set 1.
    rig.Bands().SetValue(2 * 7 + KBandParameters::FieldType, 1.0 / 8.0, false);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 3 * 1024);
}

// ---------------------------------------------------------------- processing

TEST(KEqualizerAudioEffectPlugin, BeforeSetUpTheOutputIsSilence)
{
    // The host tells the processed channels with the block; whatever its buffers held before
    // the first set-up never reaches the speakers.
    Rig rig;
    // The outputs start with different non-zero values, so silence can only come from the effect
    // writing zeros to both channels.
    std::vector<float> in = Sine(4096, 440.0), left(4096, 123.0f), right(4096, -7.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    // Called directly with a channel count of 2, because no set-up has told the effect how many
    // channels there are.
    rig.effect->Process(inputs, outputs, 4096, 2);
    EXPECT_EQ(MaxAbs(left, 0, left.size()), 0.0);
    EXPECT_EQ(MaxAbs(right, 0, right.size()), 0.0);
}

TEST(KEqualizerAudioEffectPlugin, FlatImpulseComesOutAfterTheLatencyInEveryMode)
{
    for (int32_t mode : Modes)
    {
        // A new effect for each mode, so no samples or filter state of the previous mode remain in
        // the delay.
        Rig rig;
        rig.SetUp();
        rig.Flat();
        rig.SetMode(mode);
        // Twice the latency leaves room for the delayed impulse: 300 + 32768 lies well inside
        // 65536.
        const std::vector<float> left = Impulse(size_t(Latency) * 2, 100);
        // Position, sign and size differ from the left channel, so swapped or mixed channels would
        // fail.
        const std::vector<float> right = Impulse(size_t(Latency) * 2, 300, -0.5f);
        std::vector<float> outLeft, outRight;
        rig.Run(left, right, outLeft, outRight, 1000);
        EXPECT_NEAR(outLeft[100 + Latency], 1.0, 1e-4) << mode;
        EXPECT_NEAR(outRight[300 + Latency], -0.5, 1e-4) << mode;
        // Nothing before it.
        EXPECT_LT(MaxAbs(outLeft, 0, 100 + Latency - 1), 1e-4) << mode;
        // MaxAbs leaves out its upper bound, so the sample directly before the impulse is not
        // checked and a small spread there is tolerated.
        EXPECT_LT(MaxAbs(outRight, 0, 300 + Latency - 1), 1e-4) << mode;
    }
}

TEST(KEqualizerAudioEffectPlugin, OutputGainAppliesWithoutRedesign)
{
    Rig rig;
    rig.SetUp();
    rig.Flat();
    rig.SetMode(KEqualizerModeNormal);
    // Copied as a number before the change. The comparison below then shows whether a new set was
    // designed in between.
    const uint64_t generation = rig.effect->processorPlugin.GetActiveSet().generation;
    const int64_t notifications = rig.log.requests[KPlugin::RequestNotify1];
    // 20 * log10(2) is about 6.02 dB, an exact doubling of the amplitude, so the impulse of 0.25
    // has to come out as 0.5.
    rig.SetFloat(KEqualizerParameterGain, 20.0 * std::log10(2.0));
    EXPECT_EQ(rig.effect->processorPlugin.GetActiveSet().generation, generation);
    EXPECT_EQ(rig.log.requests[KPlugin::RequestNotify1], notifications);

    // 40960 samples make ten blocks of 4096. The impulse leaves at 32818, in the ninth block, long
    // after the gain has settled.
    const std::vector<float> in = Impulse(size_t(Latency) + 8192, 50, 0.25f);
    std::vector<float> left, right;
    // The first block ramps the gain in; the impulse arrives after it.
    rig.Run(in, in, left, right, 4096);
    EXPECT_NEAR(left[50 + Latency], 0.5, 1e-4);
}

TEST(KEqualizerAudioEffectPlugin, GlobalParametersOtherThanGainRedesign)
{
    Rig rig;
    rig.SetUp();
    for (int32_t index : {KEqualizerParameterMode, KEqualizerParameterDryWet, KEqualizerParameterSoftSaturation})
    {
        // Read again on each pass, because the parameter handled before has already raised both
        // counters.
        const uint64_t generation = rig.effect->processorPlugin.GetActiveSet().generation;
        const int64_t notifications = rig.log.requests[KPlugin::RequestNotify1];
        // The value itself is left as it is: the operation alone has to cause one redesign and one
        // host notification.
        rig.Call(KPlugin::OpParameterChanged, index);
        EXPECT_GT(rig.effect->processorPlugin.GetActiveSet().generation, generation) << index;
        EXPECT_EQ(rig.log.requests[KPlugin::RequestNotify1], notifications + 1) << index;
    }
    rig.SetFloat(KEqualizerParameterDryWet, 0.25);
    // The wet share exists twice, as the processor's atomic value and as a copy in the active set,
    // and both must follow the descriptor.
    EXPECT_FLOAT_EQ(rig.effect->processorPlugin.wet.load(), 0.25f);
    EXPECT_FLOAT_EQ(rig.effect->processorPlugin.GetActiveSet().wet, 0.25f);
    rig.SetMode(KEqualizerModeLinearPhaseFFT);
    EXPECT_EQ(rig.effect->processorPlugin.GetActiveSet().mode, KEqualizerModeLinearPhaseFFT);
}

TEST(KEqualizerAudioEffectPlugin, BandChangeTakesEffectInTheNextBlock)
{
    Rig rig;
    rig.SetUp();
    rig.Flat();
    rig.SetMode(KEqualizerModeNormal);
    // A Peak with 0 dB leaves the sine at its level of 0.1, so the later rise comes from the gain
    // change alone.
    PeakBand(rig, 0.0);
    const std::vector<float> sine = Sine(size_t(Latency) + 16384 * 2, 1000.0, 0.1);
    // One sine cut at 49152 samples, so the second part continues the phase and no jump disturbs
    // the measured level.
    std::vector<float> firstHalf(sine.begin(), sine.begin() + Latency + 16384);
    std::vector<float> secondHalf(sine.begin() + Latency + 16384, sine.end());
    std::vector<float> left, right;
    rig.Run(firstHalf, firstHalf, left, right, 16384);
    // Only the last 4096 samples are measured, after the latency has passed and the start of the
    // tone has died away.
    EXPECT_NEAR(MaxAbs(left, left.size() - 4096, left.size()), 0.1, 0.002);

    // +12 dB at the sine's frequency, from the host.
    const uint64_t generation = rig.effect->processorPlugin.GetActiveSet().generation;
    // Normalised, 36 / 48 = 0.75 means +12 dB.
    rig.Bands().SetValue(2 * 7 + KBandParameters::FieldGain, 36.0 / 48.0, false);
    const KEqualizerFilterSet& set = rig.effect->processorPlugin.GetActiveSet();
    EXPECT_GT(set.generation, generation);
    ASSERT_EQ(set.sectionCount, 1);
    EXPECT_NEAR(20.0 * std::log10(set.Magnitude(1000.0)), 12.0, 0.01);

    // The samples leaving in this block were fed 32768 samples earlier, before the band changed.
    // The test therefore needs the new filter to act on signal that is already in the delay.
    rig.Run(secondHalf, secondHalf, left, right, 16384);
    // +12 dB is a factor of about 3.98, so the expected level is about 0.398.
    EXPECT_NEAR(MaxAbs(left, left.size() - 4096, left.size()), 0.1 * std::pow(10.0, 12.0 / 20.0), 0.01);
}

// ---------------------------------------------------------------- analyser

namespace
{

// The level the analyser shows of state A after feeding a sine of 16384 samples.
double AnalysedLevel(bool pre)
{
    Rig rig;
    rig.SetUp();
    rig.Flat();
    Effect& e = *rig.effect;
    e.analyzer.Enabled = 1;
    e.analyzer.Kinds[0].Enabled = 1;
    e.analyzer.Pre = pre ? 1 : 0;
    // Configured after the settings above are written, so that the analyser picks them up, and
    // with the rate the rig was set up with.
    e.analyzer.Reconfigure(Rate, true);
    e.analyzer.SetDisplay(&displayToken);
    // The effect's output stays silent for the latency, its input does not.
    const std::vector<float> sine = Sine(16384, 1000.0, 0.5);
    std::vector<float> left, right;
    rig.Run(sine, sine, left, right, 512);
    // Makes sure that frames were analysed. Otherwise a level of 0 would say nothing about which
    // signal was watched.
    EXPECT_GT(e.analyzer.ChannelState(0).framesAnalysed[0], 0);
    std::vector<float> spectrum(1024);
    e.analyzer.GetChannelSpectrum(0, spectrum.data(), 0);
    double peak = 0.0;
    for (float v : spectrum)
        peak = std::max(peak, double(v));
    e.analyzer.SetDisplay(nullptr);
    return peak;
}

}  // namespace

TEST(KEqualizerAudioEffectPlugin, AnalyserWatchesTheInputWithPreAndTheOutputWithout)
{
    const double input = AnalysedLevel(true);
    const double output = AnalysedLevel(false);
    // The lower bound on the input gives the next check its meaning: the output, still inside the
    // latency, must lie more than 60 dB below a level that is really there.
    EXPECT_GT(input, 0.01);
    EXPECT_LT(output, input * 1e-3);
}

TEST(KEqualizerAudioEffectPlugin, AnalyserStartsSwitchedOffWithItsScaleOnTheRight)
{
    Rig rig;
    EXPECT_EQ(rig.effect->analyzer.Enabled, 0);
    EXPECT_EQ(rig.effect->analyzer.LeftdBScale, 0);
    EXPECT_EQ(rig.effect->analyzer.RightdBScale, 1);
    rig.SetUp();
    // Compared by address: after set-up the analyser uses the effect's own lock, not a separate
    // one.
    EXPECT_EQ(rig.effect->analyzer.analyzerLock, rig.effect->lockPointer);
}

TEST(KEqualizerAudioEffectPlugin, AdvanceFeedsSilenceToTheAnalyser)
{
    Rig rig;
    rig.SetUp();
    Effect& e = *rig.effect;
    e.analyzer.Enabled = 1;
    e.analyzer.Kinds[0].Enabled = 1;
    e.analyzer.Reconfigure(Rate, true);
    e.analyzer.SetDisplay(&displayToken);
    const int64_t before = e.analyzer.ChannelState(0).framesAnalysed[0];
    // No audio block runs here. The operation carries a number of samples, and the analyser has to
    // move on by itself, as the frame count shows.
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpSetOption, 16384), 0);
    EXPECT_GT(e.analyzer.ChannelState(0).framesAnalysed[0], before);
    e.analyzer.SetDisplay(nullptr);
}

// ---------------------------------------------------------------- settings

namespace
{

// The element written to XML text and parsed back.
std::unique_ptr<KXMLItem> ThroughText(const KXMLItem& element)
{
    // The settings go through real XML text, so number formatting and parsing are tested and not
    // just the tree in memory.
    KMemoryStream stream;
    element.Write(stream, false, KString("utf-8"));
    // Writing leaves the position at the end, and parsing has to start at the first byte.
    stream.Seek(0, 0);
    auto parsed = std::make_unique<KXMLItem>();
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(parsed->Parse(stream));
    return parsed;
}

}  // namespace

TEST(KEqualizerAudioEffectPlugin, SettingsStoreAndLoadEqual)
{
    Rig source;
    source.SetUp();
    Effect& s = *source.effect;
    // Written without telling the effect, so saving has to read the descriptors themselves and not
    // the active design.
    s.descriptors[KEqualizerParameterMode].enumValue.current = 2;
    s.descriptors[KEqualizerParameterDryWet].floatValue.current = 0.7;
    s.descriptors[KEqualizerParameterGain].floatValue.current = -3.5;
    s.descriptors[KEqualizerParameterSoftSaturation].floatValue.current = 0.25;
    s.processorPlugin.EditBand(2, [](Band& band) {
        band.enabled = true;
        band.type = KAudioFilters::HighShelf;
        band.gainDb = -7.5;
        band.logFrequency = 3.5;
        band.SetQ(2.5);
        band.harmonicsDepth = 0.5;
    });
    // Index 4 is the band that a fresh equalizer enables. Storing it disabled shows that loading
    // overrides the target's default.
    s.processorPlugin.EditBand(4, [](Band& band) { band.enabled = false; });
    s.processorPlugin.autoListenEnabled = true;
    s.analyzer.Pre = 1;
    s.analyzer.FFTSizePow = 13;

    KXMLItem saved(KString("Effect"));
    // False means success here, as it does for LoadSettings and for the host's Attach.
    EXPECT_FALSE(s.SaveSettings(&saved));
    // The attribute marks band gains stored in full. Without it, loading doubles them.
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("halfgain"), KString()), KString("0"));
    EXPECT_NE(saved.FindSubItem(KString("Graph")), nullptr);
    EXPECT_NE(saved.FindSubItem(KString("Areas")), nullptr);
    EXPECT_NE(saved.FindSubItem(KString("Analyzer")), nullptr);
    const std::unique_ptr<KXMLItem> text = ThroughText(saved);

    Rig target;
    target.SetUp();
    Effect& t = *target.effect;
    EXPECT_FALSE(t.LoadSettings(text.get()));
    EXPECT_EQ(t.descriptors[KEqualizerParameterMode].enumValue.current, 2);
    EXPECT_DOUBLE_EQ(t.descriptors[KEqualizerParameterDryWet].floatValue.current, 0.7);
    EXPECT_DOUBLE_EQ(t.descriptors[KEqualizerParameterGain].floatValue.current, -3.5);
    EXPECT_DOUBLE_EQ(t.descriptors[KEqualizerParameterSoftSaturation].floatValue.current, 0.25);
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        const Band x = s.processorPlugin.GetBand(b), y = t.processorPlugin.GetBand(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(x.enabled, y.enabled);
        EXPECT_EQ(x.type, y.type);
        EXPECT_NEAR(x.gainDb, y.gainDb, 1e-9);
        EXPECT_NEAR(x.logFrequency, y.logFrequency, 1e-9);
        // The tolerance is wider than for the other fields, as Q is converted to and from the
        // normalised value held in the band.
        EXPECT_NEAR(x.GetQ(), y.GetQ(), 1e-5);
        EXPECT_NEAR(x.harmonicsDepth, y.harmonicsDepth, 1e-9);
    }
    EXPECT_TRUE(t.processorPlugin.autoListenEnabled.load());
    EXPECT_EQ(t.analyzer.Pre, 1);
    EXPECT_EQ(t.analyzer.FFTSizePow, 13);
    // The load ran the update: the processing follows the loaded state.
    EXPECT_EQ(t.processorPlugin.GetActiveSet().mode, 2);
    EXPECT_FLOAT_EQ(t.processorPlugin.GetActiveSet().wet, 0.7f);

    // And what it writes again is what it read.
    KXMLItem again(KString("Effect"));
    t.SaveSettings(&again);
    KMemoryStream one, two;
    saved.Write(one, true, KString("utf-8"));
    again.Write(two, true, KString("utf-8"));
    // Fatal on a mismatch, because the comparison below reads the first stream's size from both
    // buffers.
    ASSERT_EQ(one.GetSize(), two.GetSize());
    // The streams stand at their end after writing, so they are rewound for the data pointers to
    // begin at the first byte.
    one.Seek(0, 0);
    two.Seek(0, 0);
    EXPECT_EQ(std::memcmp(one.GetCurrentData(), two.GetCurrentData(), size_t(one.GetSize())), 0);
}

TEST(KEqualizerAudioEffectPlugin, StateWithoutHalfgainDoublesBandGains)
{
    Rig source;
    source.effect->processorPlugin.EditBand(1, [](Band& band) {
        band.enabled = true;
        band.gainDb = 5.0;
    });
    source.effect->processorPlugin.EditBand(3, [](Band& band) {
        band.enabled = true;
        band.gainDb = 20.0;
    });
    KXMLItem saved(KString("Effect"));
    source.effect->SaveSettings(&saved);
    // With the attribute gone, the stored gains count as half: 5 dB loads as 10, and 20 dB would
    // become 40 but is limited to 24.
    saved.RemoveAttribute(KString("halfgain"));

    Rig target;
    // Neither effect has been set up, so saving and loading bands also works without a sample
    // rate.
    target.effect->LoadSettings(&saved);
    EXPECT_DOUBLE_EQ(target.effect->processorPlugin.GetBand(1).gainDb, 10.0);
    // Doubling never leaves the band's range.
    EXPECT_DOUBLE_EQ(target.effect->processorPlugin.GetBand(3).gainDb, 24.0);
}

TEST(KEqualizerAudioEffectPlugin, LegacyThreeBandStateSetsBandsOneFiveAndEight)
{
    KXMLItem legacy(KString("Effect"));
    legacy.SetAttribute(KString("parameterlowshelf"), KString("1"));
    // Frequencies are stored as log10 of Hz: "2" is 100 Hz and "4" is 10 kHz.
    legacy.SetAttribute(KString("parameterlowfreq"), KString("2"));
    legacy.SetAttribute(KString("parameterlowgain"), KString("3"));
    legacy.SetAttribute(KString("parameterlowq"), KString("2"));
    legacy.SetAttribute(KString("parameterhighfreq"), KString("4"));
    legacy.SetAttribute(KString("parameterhighgain"), KString("-6"));
    legacy.SetAttribute(KString("parametermiddlegain"), KString("2"));
    // Present so that the gains are taken as they stand, 3 dB and not 6.
    legacy.SetAttribute(KString("halfgain"), KString("0"));

    Rig rig;
    rig.SetUp();
    rig.effect->LoadSettings(&legacy);
    const Band low = rig.effect->processorPlugin.GetBand(0);
    const Band mid = rig.effect->processorPlugin.GetBand(4);
    const Band high = rig.effect->processorPlugin.GetBand(7);
    EXPECT_TRUE(low.enabled && mid.enabled && high.enabled);
    EXPECT_EQ(low.type, KAudioFilters::LowShelf);
    EXPECT_DOUBLE_EQ(low.logFrequency, 2.0);
    EXPECT_DOUBLE_EQ(low.gainDb, 3.0);
    EXPECT_NEAR(low.GetQ(), 2.0, 1e-9);
    // No shelf attribute was given for the high band, so it loads as a Peak, and its missing Q
    // becomes 1.
    EXPECT_EQ(high.type, KAudioFilters::Peak);
    EXPECT_DOUBLE_EQ(high.logFrequency, 4.0);
    EXPECT_DOUBLE_EQ(high.gainDb, -6.0);
    EXPECT_NEAR(high.GetQ(), 1.0, 1e-9);
    EXPECT_EQ(mid.type, KAudioFilters::Peak);
    // A missing frequency means 1 kHz, never 10^1000 Hz.
    EXPECT_DOUBLE_EQ(mid.logFrequency, 3.0);
    EXPECT_DOUBLE_EQ(mid.gainDb, 2.0);
    // Loading switches off the bands that the three-band state does not describe, among indexes
    // that keep no trace of earlier settings.
    for (int32_t b : {1, 2, 3, 5, 6})
        EXPECT_FALSE(rig.effect->processorPlugin.GetBand(b).enabled) << b;
    // The state designs to finite filters.
    const KEqualizerFilterSet& set = rig.effect->processorPlugin.GetActiveSet();
    EXPECT_GT(set.sectionCount, 0);
    EXPECT_TRUE(std::isfinite(set.Magnitude(1000.0)));
}

TEST(KEqualizerAudioEffectPlugin, OutOfRangeStateIsClampedNotDesigned)
{
    KXMLItem state(KString("Effect"));
    state.SetAttribute(KString("halfgain"), KString("0"));
    KXMLItem* graph = state.AddSubItem(KString("Graph"));
    KXMLItem* point = graph->AddSubItem(KString("point"));
    // Each value lies far outside its range: a frequency as log10, a gain in dB and, below, a Q
    // and an FFT size power. They must be limited before any filter is designed from them.
    point->SetAttribute(KString("x"), KString("1000"));
    point->SetAttribute(KString("y"), KString("500"));
    point->SetAttribute(KString("q"), KString("-40"));
    point->SetAttribute(KString("enabled"), KString("1"));
    KXMLItem* analyzer = state.AddSubItem(KString("Analyzer"));
    analyzer->SetAttribute(KString("FFTSizePow"), KString("30"));

    Rig rig;
    rig.SetUp();
    rig.effect->LoadSettings(&state);
    const Band band = rig.effect->processorPlugin.GetBand(0);
    EXPECT_LE(band.logFrequency, KLogFrequencyMax);
    EXPECT_LE(band.gainDb, 24.0);
    // q is the normalised form, so its limits are 0 and 1; GetQ gives the actual Q.
    EXPECT_GE(band.q, 0.0);
    EXPECT_LE(band.q, 1.0);
    EXPECT_LE(rig.effect->analyzer.FFTSizePow, KAnalyzerSettings::MaxFFTSizePow);
    const KEqualizerFilterSet& set = rig.effect->processorPlugin.GetActiveSet();
    // Low, middle and high points below half the sample rate, because a bad coefficient could show
    // at one frequency and not at another.
    for (double hz : {20.0, 1000.0, 19000.0})
        EXPECT_TRUE(std::isfinite(set.Magnitude(hz))) << hz;
}

TEST(KEqualizerAudioEffectPlugin, StateWithoutGraphLoadsEveryBandDisabled)
{
    Rig rig;
    rig.SetUp();
    KXMLItem state(KString("Effect"));
    state.SetAttribute(KString("halfgain"), KString("0"));
    rig.effect->LoadSettings(&state);
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        Band reference;
        // Reset depends on the band's index, so each band is compared with its own default
        // frequency.
        reference.Reset(b);
        const Band band = rig.effect->processorPlugin.GetBand(b);
        EXPECT_FALSE(band.enabled) << b;
        EXPECT_DOUBLE_EQ(band.logFrequency, reference.logFrequency) << b;
    }
    // 1024 is the tail of no sections, which shows that the fresh equalizer's enabled band has
    // left the active design too.
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 1024);
}

TEST(KEqualizerAudioEffectPlugin, AutoListenOffWritesNoAttribute)
{
    Rig rig;
    KXMLItem saved(KString("Effect"));
    rig.effect->SaveSettings(&saved);
    // -1 is the answer for an attribute that is not there.
    EXPECT_EQ(saved.FindAttribute(KString("AutoListenEnabled")), -1);
    saved.SetAttribute(KString("AutoListenEnabled"), KString("0"));
    // Set to true first, so that the loaded "0" has something to clear.
    rig.effect->processorPlugin.autoListenEnabled = true;
    rig.effect->LoadSettings(&saved);
    EXPECT_FALSE(rig.effect->processorPlugin.autoListenEnabled.load());
}

// ---------------------------------------------------------------- operations

TEST(KEqualizerAudioEffectPlugin, OperationsAnswerAsTheInterfaceGives)
{
    Rig rig;
    // Cast to the base class before becoming an integer, since the address of a base can differ
    // from that of the whole object.
    EXPECT_EQ(rig.Call(KPlugin::OpGetEffect), reinterpret_cast<intptr_t>(static_cast<KPlugin*>(rig.effect)));
    EXPECT_EQ(rig.SetUp(), 0);
    EXPECT_EQ(rig.effect->GetChannelCount(), 2);
    EXPECT_DOUBLE_EQ(rig.effect->GetSampleRate(), Rate);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetProperty), 1);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetLatency), Latency);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpSetOption, 512), 0);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpGetTail), 2048);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpProcessUpdate), 0);
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpHook107), 0);
    // Request 100 without its rate answers a failure and changes nothing.
    EXPECT_EQ(rig.Call(KAudioEffectPlugin::OpSetBlockSizeAndRate, 2, 0), -1);
    EXPECT_DOUBLE_EQ(rig.effect->GetSampleRate(), Rate);
    // An unknown operation answers -1.
    EXPECT_EQ(rig.Call(9999), -1);
}

TEST(KEqualizerAudioEffectPlugin, ChannelCountAboveEightIsClamped)
{
    Rig rig;
    rig.SetUp(12);
    EXPECT_EQ(rig.effect->GetChannelCount(), 8);
    rig.Flat();
    rig.SetMode(KEqualizerModeNormal);
    // Twelve buffers although only eight channels are kept. The outputs start at 5 so that an
    // untouched channel can be told from a silent one.
    std::vector<std::vector<float>> in(12, Impulse(Latency + 1024, 10)),
        out(12, std::vector<float>(Latency + 1024, 5.0f));
    float* inputs[12];
    float* outputs[12];
    for (int c = 0; c < 12; ++c)
    {
        inputs[c] = in[size_t(c)].data();
        outputs[c] = out[size_t(c)].data();
    }
    // The last argument is 0, and the eight channels known from the set-up are expected to be
    // processed all the same.
    rig.effect->Process(inputs, outputs, Latency + 1024, 0);
    for (int c = 0; c < 8; ++c)
        EXPECT_NEAR(out[size_t(c)][10 + Latency], 1.0, 1e-4) << c;
    // The channels beyond the records are not touched.
    for (int c = 8; c < 12; ++c)
        EXPECT_EQ(out[size_t(c)][0], 5.0f) << c;
}

TEST(KEqualizerAudioEffectPlugin, NotificationsReachTheHost)
{
    Rig rig;
    rig.SetUp();
    const int64_t before = rig.log.requests[KPlugin::RequestNotify1];
    // Index 3 is a field of band 1, which is disabled on a fresh equalizer; the host is notified
    // once even so.
    rig.Bands().SetValue(3, 0.4, false);
    EXPECT_EQ(rig.log.requests[KPlugin::RequestNotify1], before + 1);
    // This notification uses request 3 and carries its value in slot 0, where the log picks it up.
    rig.effect->processorPlugin.NotifyHost(7);
    EXPECT_EQ(rig.log.requests[KPlugin::RequestNotify3], 1);
    EXPECT_EQ(rig.log.lastNotifyValue, 7);
}

TEST(KEqualizerAudioEffectPlugin, DeleteThroughThePluginHost)
{
    // Operation 1 deletes the effect; the host releases it in its destructor (a leak or a
    // double delete shows under the sanitizers).
    auto host = std::make_unique<KAudioEffectPluginHost>(&KEqualizerAudioEffectInterface);
    ASSERT_FALSE(host->Attach());
    // The host returns a base pointer, so the dynamic cast shows that the interface function made
    // this very effect type.
    EXPECT_NE(dynamic_cast<KEqualizerAudioEffectPlugin*>(host->GetEffect()), nullptr);
    // No filters before the first set-up: the tail of no sections.
    EXPECT_EQ(host->GetTail(), 1024);
    // Destroyed inside the test body, so the release runs as a step of the test itself.
    host.reset();
}

TEST(KEqualizerAudioEffectPlugin, NoFiltersBeforeTheRateIsKnown)
{
    Rig rig;
    rig.Bands().SetValue(2 * 7 + KBandParameters::FieldEnable, 1.0, false);
    EXPECT_EQ(rig.effect->processorPlugin.GetActiveSet().sectionCount, 0);
    EXPECT_EQ(rig.effect->processorPlugin.GetActiveSet().fftSize, 0);
    // The set-up designs what was waiting: band 3, enabled above, and band 5, enabled from the
    // start, give one section each.
    rig.SetUp();
    const KEqualizerFilterSet& set = rig.effect->processorPlugin.GetActiveSet();
    EXPECT_DOUBLE_EQ(set.sampleRate, Rate);
    EXPECT_EQ(set.sectionCount, 2);
}

TEST(KEqualizerAudioEffectPlugin, RandomizedBandsAreDesigned)
{
    Rig rig;
    rig.SetUp();
    const uint64_t generation = rig.effect->processorPlugin.GetActiveSet().generation;
    // A fixed state makes the random bands the same in each run, so a failure can be repeated.
    KSharedRandom::SetState(12345);
    rig.effect->Randomize(1.0);
    const KEqualizerFilterSet& set = rig.effect->processorPlugin.GetActiveSet();
    EXPECT_GT(set.generation, generation);
    // The active design is the one of the bands as they are now.
    KEqualizerFilterSet expected;
    // Designs a second set from the present band values, independent of the active one. A design
    // made before the last random change would differ from it.
    KEqualizerProcessor<8, 1, 0>::DesignSet(rig.effect->processorPlugin.GatherInputs(), expected);
    // Fatal on a mismatch, as the loop indexes both section arrays with one count.
    ASSERT_EQ(set.sectionCount, expected.sectionCount);
    for (int32_t j = 0; j < set.sectionCount; ++j)
        EXPECT_DOUBLE_EQ(set.sections[j].b0, expected.sections[j].b0) << j;
}

// ---------------------------------------------------------------- allocation

TEST(KEqualizerAudioEffectPlugin, AudioPathAllocatesNothingAfterPreparation)
{
    // Without a working counter the result would be 0 whatever the code does, so the test is
    // skipped and does not pass emptily.
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting unavailable in this build";
    Rig rig;
    rig.SetUp();
    PeakBand(rig, 6.0);
    Effect& e = *rig.effect;
    e.analyzer.Enabled = 1;
    e.analyzer.Kinds[0].Enabled = 1;
    e.analyzer.Reconfigure(Rate, true);
    e.analyzer.SetDisplay(&displayToken);
    // Input and outputs are allocated here, outside the counted scope.
    const std::vector<float> in = Sine(size_t(Latency) * 3, 700.0);
    std::vector<float> left(in.size()), right(in.size());
    // Lengths from a single sample up to 20000, with 4097 just past a power of two, so that block
    // splitting is met in several ways.
    const int32_t blocks[] = {1, 64, 512, 4097, 20000};
    int64_t made = 0;
    size_t pos = 0;
    // Stops while the largest block still fits. The five lengths sum to 24674, so 19 blocks run
    // before pos reaches 78696.
    for (size_t b = 0; pos + 20000 < in.size(); ++b)
    {
        const int32_t n = blocks[b % 5];
        float* inputs[2] = {const_cast<float*>(in.data() + pos), const_cast<float*>(in.data() + pos)};
        float* outputs[2] = {left.data() + pos, right.data() + pos};
        {
            // Counts only within these braces, so allocations made by the test itself between
            // blocks stay out of the sum.
            KTestAllocations::Scope scope;
            // Parameter updates that the product host runs before a block, Pre switched and
            // the gain moved.
            e.descriptors[KEqualizerParameterGain].floatValue.current = double(b % 3);
            e.analyzer.Pre = uint8_t(b % 2);
            if (b % 4 == 3)
            {
                // Reached at b = 3, 7, 11 and 15, which selects the modes 0, 1, 2 and 0, so
                // redesign and switching are counted for each mode.
                e.descriptors[KEqualizerParameterMode].enumValue.current = int32_t(b / 4 % 3);
                // Marked first, then applied: the pending mark is what the apply step acts on.
                e.MarkPendingUpdate();
                e.ApplyPendingUpdate();
            }
            e.Process(inputs, outputs, n, 2);
            e.SetOption(n);
            // Read while the scope is still open and summed up, so one allocation in a single
            // block is enough to fail the check after the loop.
            made += scope.Made();
        }
        pos += size_t(n);
    }
    EXPECT_EQ(made, 0);
    e.analyzer.SetDisplay(nullptr);
}
