/*
 * Feeds impulses, noise and constant blocks through the equalizer's channel path and its output
 * stage, and checks the samples against closed formulas, the delayed input or a second run set up
 * differently. Most tests build a Rig, which joins one processor to two channel records and
 * repeats the set-up order: records and rate, channel reset, band edits, design, then PrepareMode
 * for each channel. Run then streams a signal in host blocks, and the measuring helpers read peaks
 * or a magnitude at one frequency out of the result. Channel state carries over from one Run to
 * the next, so tests that need a clean start build another Rig or reset the channels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"
#include "equalizer/KEqualizerOutputStage.h"
#include "equalizer/KEqualizerProcessing.h"
#include "platform/signal/KSignalCascade.h"

namespace
{

using Processor = KEqualizerProcessor<8, 1, 0>;
using Band = KEqualizerBase::Band;

constexpr double pi = std::numbers::pi;
constexpr double Rate = 44100.0;
// Kept as a literal so that the tests state the expected delay on their own;
// LatencyConstantMatchesTheTransformSize ties it to the processor's values.
constexpr int32_t Latency = 32768;
constexpr int32_t Modes[] = {KEqualizerModeNormal, KEqualizerModeLinearPhase, KEqualizerModeLinearPhaseFFT};

// A processor with two channel records, set up as the effect does it: rate,
// channel reset, then a parameter update (mode, wet, redesign, PrepareMode).
struct Rig
{
    Processor eq;
    // The processor holds a pointer to this array, so a Rig has to stay where it was built;
    // helpers take it by reference or pointer.
    Processor::Channel channels[2];

    explicit Rig(int32_t mode, float wet = 1.0f)
    {
        eq.channelRecords = channels;
        eq.channelRecordCount = 2;
        eq.sampleRate = Rate;
        // The reset comes before the first PrepareMode, which SetMode calls at the end of this
        // constructor.
        for (auto& c : channels)
            eq.ResetChannel(c);
        // The bands are switched off before SetMode because SetMode designs from them; the first
        // set is therefore flat, and a test that wants a band edits it and calls Redesign.
        Flat();
        SetMode(mode, wet);
    }

    // Every band disabled.
    void Flat()
    {
        // This only edits the bands. The set the audio path uses follows with the next
        // RecomputeFilters, through Redesign or SetMode.
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            eq.EditBand(b, [](Band& band) { band.enabled = false; });
    }

    // One Peak band at 1 kHz, Q 2, gain dB; the others off.
    void PeakBand(double gainDb, double logFrequency = 3.0)
    {
        // Clears bands left on by an earlier call, so that the expected response is that of one
        // band. The frequency is a base-10 exponent: 3.0 is 1000 Hz, 2.0 is 100 Hz, 3.5 is about
        // 3162 Hz.
        Flat();
        eq.EditBand(2, [&](Band& band) {
            band.enabled = true;
            band.type = KAudioFilters::Peak;
            band.logFrequency = logFrequency;
            band.gainDb = gainDb;
            band.SetQ(2.0);
        });
    }

    // The effect's parameter update.
    void SetMode(int32_t mode, float wet = 1.0f)
    {
        // Read before the new mode is stored, since modeChanged is the comparison of the two.
        // Calling SetMode with the same mode and another ratio leaves modeChanged false, so the
        // queued signal survives.
        const int32_t old = eq.mode.load();
        eq.wet = wet;
        eq.mode = mode;
        eq.modeChanged = mode != old;
        // The design is installed before the channels are prepared, so PrepareMode runs with the
        // set of the new mode in place.
        eq.RecomputeFilters();
        for (auto& c : channels)
            eq.PrepareMode(c);
    }

    // A band edit: redesign only.
    void Redesign() { eq.RecomputeFilters(); }

    // Runs one channel over the input in host blocks of the given lengths (cycled).
    std::vector<float> Run(const std::vector<float>& input, const std::vector<int32_t>& blocks, int32_t channel = 0)
    {
        // The fill value is far outside the test signals, so a sample that ProcessChannel leaves
        // unwritten stands out in the comparisons.
        std::vector<float> output(input.size(), 123.0f);
        size_t pos = 0;
        for (size_t b = 0; pos < input.size(); ++b)
        {
            // The last block is cut to what is left: 98304 samples in blocks of 1000 give 98 full
            // blocks and one of 304. The list must not be empty, and its lengths must be positive
            // for pos to advance.
            const int32_t n = std::min<int32_t>(blocks[b % blocks.size()], int32_t(input.size() - pos));
            eq.ProcessChannel(channels[channel], input.data() + pos, output.data() + pos, n);
            pos += size_t(n);
        }
        return output;
    }
    std::vector<float> Run(const std::vector<float>& input, int32_t block = 4096)
    {
        return Run(input, std::vector<int32_t>{block});
    }
};

// The position must lie inside the length, as the element access is unchecked.
std::vector<float> Impulse(size_t length, size_t at, float value = 1.0f)
{
    std::vector<float> v(length, 0.0f);
    v[at] = value;
    return v;
}

using KTestRandom::Noise;

// The range is half open and clipped to the vector. An empty range yields 0, which would satisfy
// an upper limit without testing anything, so callers choose ranges inside the output.
double MaxAbs(const std::vector<float>& v, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        m = std::max(m, double(std::fabs(v[i])));
    return m;
}

// |Σ h[i]·e^(-jωi)| over h[from .. to).
double MeasuredMagnitude(const std::vector<float>& h, size_t from, size_t to, double frequency)
{
    // Evaluates a single frequency of the transform with a rotating phasor instead of a sine and
    // cosine per sample. The phasor starts at 1 for the sample at from, which shifts only the
    // phase of the sum, and the phase is dropped by the final abs. The window has to hold
    // practically the whole response, otherwise the cut tail changes the magnitude.
    const double w = 2.0 * pi * frequency / Rate;
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> rotor = 1.0;
    for (size_t i = from; i < to; ++i)
    {
        sum += double(h[i]) * rotor;
        rotor *= step;
        // Repeated multiplication lets the phasor's length drift by rounding; every 1024 samples
        // it is scaled back to 1, which is 32 times over a window of 32768.
        if ((i & 1023) == 0)
            rotor /= std::abs(rotor);
    }
    return std::abs(sum);
}

std::vector<double> TestFrequencies()
{
    // Three decades in steps of 3/40 give 41 points, each about 1.19 times the one before. The
    // small margin in the loop condition keeps the 20 kHz point when the summed steps land
    // slightly above the limit.
    std::vector<double> f;
    for (double x = std::log10(20.0); x <= std::log10(20000.0) + 1e-9; x += 3.0 / 40.0)
        f.push_back(std::pow(10.0, x));
    return f;
}

// Takes an amplitude, not a power, and needs it above zero for a finite result.
double Db(double v) { return 20.0 * std::log10(v); }

// ---------------------------------------------------------------- latency

TEST(KEqualizerProcessing, ImpulseComesOutAfterTheLatencyInEveryMode)
{
    for (int32_t mode : Modes)
        for (size_t at : {size_t(0), size_t(5000), size_t(16383), size_t(20000)})
        {
            // With flat bands the whole chain is a pure delay, so an impulse at 5000 must return
            // as a single 1 at 37768. The input runs on for 65535 samples after that peak, which
            // also exposes late echoes.
            Rig rig(mode);
            const std::vector<float> out = rig.Run(Impulse(size_t(at) + 3 * Latency, at), 1000);
            const size_t peak = at + size_t(Latency);
            EXPECT_NEAR(out[peak], 1.0f, 1e-5) << "mode " << mode << " at " << at;
            double rest = std::max(MaxAbs(out, 0, peak), MaxAbs(out, peak + 1, out.size()));
            EXPECT_LT(rest, 1e-5) << "mode " << mode << " at " << at;
        }
}

// The other tests index with the local constant, so if the transform size changes, this failure
// explains the rest.
TEST(KEqualizerProcessing, LatencyConstantMatchesTheTransformSize)
{
    Processor::Channel channel;
    EXPECT_EQ(channel.spectral->GetFrameSize(), Latency);
    EXPECT_EQ(KEqualizerLatency, Latency);
}

// ---------------------------------------------------------------- mode switching

TEST(KEqualizerProcessing, SwitchingModesSilencesTheLatencyInModesZeroAndOne)
{
    for (int32_t from : Modes)
        for (int32_t to : {KEqualizerModeNormal, KEqualizerModeLinearPhase})
        {
            if (from == to)
                continue;
            for (bool band : {false, true})
            {
                // Each case starts from its own Rig, so nothing queued by the previous pair of
                // modes can reach this one.
                Rig rig(from);
                if (band)
                {
                    rig.PeakBand(9.0);
                    rig.Redesign();
                }
                const std::vector<float> noise = Noise(3 * size_t(Latency), 11, 0.5f);
                // 40000 samples are more than the latency, so the queues are full of noise when
                // the mode changes and anything kept would be heard afterwards.
                const std::vector<float> before(noise.begin(), noise.begin() + 40000);
                const std::vector<float> after(noise.begin() + 40000, noise.end());
                rig.Run(before, 777);
                rig.SetMode(to);
                const std::vector<float> out = rig.Run(after, 777);
                // The zero-phase response reaches up to 8192 samples in front of the
                // delayed signal; with the equalizer flat nothing does.
                const size_t silent =
                    (band && to == KEqualizerModeLinearPhase) ? size_t(Latency - 8192) : size_t(Latency);
                // With a band on and "Linear-phase" as the target, the checked stretch is 32768 -
                // 8192 = 24576 samples; in the other cases it is the full 32768.
                EXPECT_LT(MaxAbs(out, 0, silent), 1e-9) << from << " -> " << to << " band " << band;
                // Shows that the signal fed after the switch does arrive, so the silence above is
                // not simply a dead channel.
                EXPECT_GT(MaxAbs(out, size_t(Latency), out.size()), 0.1) << from << " -> " << to;
            }
        }
}

TEST(KEqualizerProcessing, ReturningToTheTransformModeReplaysNothingStale)
{
    Rig rig(KEqualizerModeLinearPhaseFFT);
    rig.Run(Noise(50000, 3, 0.5f), 1024);
    rig.SetMode(KEqualizerModeNormal);
    // These 10000 zeros are fewer than the latency, so they could not have flushed the old noise
    // by themselves. Only zeros have been fed since the noise, hence whatever sounds after the
    // return is left over from the first stretch.
    rig.Run(std::vector<float>(10000, 0.0f), 1024);
    rig.SetMode(KEqualizerModeLinearPhaseFFT);
    const std::vector<float> out = rig.Run(std::vector<float>(size_t(Latency) + 1000, 0.0f), 1024);
    EXPECT_LT(MaxAbs(out, 0, out.size()), 1e-9);
}

TEST(KEqualizerProcessing, ChannelAddedWithoutModeChangeIsPrimed)
{
    // The first update primed only channel 0; channel 1 comes with a later set-up
    // whose update leaves the mode as it was.
    for (int32_t mode : Modes)
    {
        // Written out without Rig, because Rig resets and prepares both channels together and
        // would hide the case.
        Processor eq;
        Processor::Channel channels[2];
        eq.channelRecords = channels;
        eq.channelRecordCount = 2;
        eq.sampleRate = Rate;
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            eq.EditBand(b, [](Band& band) { band.enabled = false; });
        eq.ResetChannel(channels[0]);
        eq.mode = mode;
        eq.modeChanged = true;
        eq.RecomputeFilters();
        eq.PrepareMode(channels[0]);

        eq.ResetChannel(channels[1]);
        // With the flag false, PrepareMode has to recognise from the freshly reset channel itself
        // that it still needs priming.
        eq.modeChanged = false;
        eq.RecomputeFilters();
        eq.PrepareMode(channels[1]);

        const std::vector<float> in = Impulse(size_t(Latency) * 2, 10);
        std::vector<float> out(in.size());
        // 65536 samples divide into 128 blocks of 512, so the loop needs no shorter last block.
        for (size_t pos = 0; pos < in.size(); pos += 512)
            eq.ProcessChannel(channels[1], in.data() + pos, out.data() + pos, 512);
        EXPECT_NEAR(out[10 + size_t(Latency)], 1.0f, 1e-5) << mode;
    }
}

// ---------------------------------------------------------------- responses

TEST(KEqualizerProcessing, PeakBandResponseMatchesTheDesignInEveryMode)
{
    for (int32_t mode : Modes)
    {
        Rig rig(mode);
        rig.PeakBand(6.0);
        rig.Redesign();
        const size_t at = 3000;
        const std::vector<float> out = rig.Run(Impulse(at + 3 * size_t(Latency), at), 4096);
        // Read without the processor's lock because this test has a single thread; it is fetched
        // after Redesign so that it is the set that shaped the output.
        const KEqualizerFilterSet& set = rig.eq.GetActiveSet();
        ASSERT_EQ(set.mode, mode);
        const size_t centre = at + size_t(Latency);
        // Mode 0 is causal from the delayed impulse on; modes 1 and 2 are centred on it.
        const size_t from = mode == KEqualizerModeNormal ? centre : centre - size_t(Latency) / 2;
        // For the impulse at 3000 the centre is 35768. "Normal" is measured over 35768 to 68536,
        // the symmetric modes over 19384 to 52152, both 32768 samples long.
        const size_t to = from + size_t(Latency);
        // The band's own sections, designed here: the full gain once in "Normal" and
        // through the gain table, half the gain forward and backward in "Linear-phase".
        KAudioFilters::Filter<double> full, half;
        full.SetParameters(KAudioFilters::Peak, 6.0, 1000.0, Rate, 2.0);
        half.SetParameters(KAudioFilters::Peak, 3.0, 1000.0, Rate, 2.0);
        for (double f : TestFrequencies())
        {
            // Two passes multiply their magnitudes, so the 3 dB section is squared: 3 + 3 = 6 dB
            // at 1 kHz. Away from the centre this differs slightly from one 6 dB section, which is
            // why the two cases have separate references.
            const double expected =
                mode == KEqualizerModeLinearPhase ? std::pow(half.Magnitude(f), 2.0) : full.Magnitude(f);
            // First the installed set is held to the independent design within 1e-9, then the
            // streamed output to the same value within 0.1 dB. A failure of only the second check
            // points at the streaming and not at the design.
            EXPECT_NEAR(expected,
                        mode == KEqualizerModeLinearPhase ? std::pow(set.ZeroPhaseMagnitude(f), 2.0) : set.Response(f),
                        1e-9);
            EXPECT_NEAR(Db(MeasuredMagnitude(out, from, to, f)), Db(expected), 0.1) << "mode " << mode << " f " << f;
        }
        // The band does something: about +6 dB at its centre.
        EXPECT_NEAR(Db(MeasuredMagnitude(out, from, to, 1000.0)), 6.0, 0.2) << mode;
    }
}

TEST(KEqualizerProcessing, LinearPhaseResponseDoesNotDependOnTheBlockPosition)
{
    // Impulses in the flat part of a block and in the crossfades of its edges.
    Rig rig(KEqualizerModeLinearPhase);
    // A cut at 100 Hz with Q 2 has a long response, which reaches further across block edges than
    // one at 1 kHz would.
    rig.PeakBand(-9.0, 2.0);
    rig.Redesign();
    // This Rig only supplies the expected magnitudes. The impulses go through a fresh Rig each, so
    // no tail of an earlier position adds to the next.
    const KEqualizerFilterSet& set = rig.eq.GetActiveSet();
    for (size_t at : {size_t(16384 + 100), size_t(16384 + 8000), size_t(16384 + 12000), size_t(32767)})
    {
        Rig fresh(KEqualizerModeLinearPhase);
        fresh.PeakBand(-9.0, 2.0);
        fresh.Redesign();
        // The block length of 1111 does not divide 16384, so host block borders fall at changing
        // places relative to the internal ones.
        const std::vector<float> out = fresh.Run(Impulse(at + 3 * size_t(Latency), at), 1111);
        const size_t centre = at + size_t(Latency);
        for (double f : {20.0, 50.0, 100.0, 200.0, 1000.0, 10000.0})
            EXPECT_NEAR(Db(MeasuredMagnitude(out, centre - 16384, centre + 16384, f)),
                        Db(std::pow(set.ZeroPhaseMagnitude(f), 2.0)), 0.1)
                << "at " << at << " f " << f;
    }
}

TEST(KEqualizerProcessing, LinearPhaseModesAreSymmetricAroundTheDelayedImpulse)
{
    for (int32_t mode : Modes)
    {
        Rig rig(mode);
        rig.PeakBand(9.0);
        rig.Redesign();
        const size_t at = 4321;
        const std::vector<float> out = rig.Run(Impulse(at + 3 * size_t(Latency), at), 2048);
        const size_t centre = at + size_t(Latency);
        // Both values are largest absolute samples, not sums: energy is the peak of the side after
        // the centre, asymmetry the largest difference between mirrored samples.
        double asymmetry = 0.0, energy = 0.0;
        for (size_t m = 1; m < 4096; ++m)
        {
            asymmetry = std::max(asymmetry, double(std::fabs(out[centre + m] - out[centre - m])));
            energy = std::max(energy, double(std::fabs(out[centre + m])));
        }
        // A causal response has practically nothing before the centre, so the mirrored difference
        // is about as large as the response itself. This also proves that the measure can tell the
        // two kinds apart.
        if (mode == KEqualizerModeNormal)
            EXPECT_GT(asymmetry, 0.5 * energy) << "a minimum-phase response is one-sided";
        else
        {
            // Without this check a response that vanished on both sides would pass as symmetric.
            EXPECT_GT(energy, 1e-3) << mode;
            EXPECT_LT(asymmetry, 1e-5) << mode;
        }
    }
}

TEST(KEqualizerProcessing, LinearPhaseDryWetMixesAlignedPaths)
{
    // Flat: both paths carry the delayed input, so any ratio gives the delayed input.
    for (float wet : {0.0f, 0.3f, 0.75f})
    {
        // For a flat set the mix is (1 - wet)·x + wet·x = x, but only if both paths are delayed
        // equally; an offset of one sample would leave a large error on noise.
        Rig rig(KEqualizerModeLinearPhase, wet);
        ASSERT_EQ(rig.eq.GetActiveSet().wet, wet);
        const std::vector<float> in = Noise(3 * size_t(Latency), 5, 0.5f);
        const std::vector<float> out = rig.Run(in, 3000);
        double err = 0.0;
        for (size_t i = size_t(Latency); i < in.size(); ++i)
            err = std::max(err, double(std::fabs(out[i] - in[i - size_t(Latency)])));
        EXPECT_LT(err, 1e-5) << wet;
        EXPECT_LT(MaxAbs(out, 0, size_t(Latency)), 1e-9);
    }
    // With a band: (1 - wet) + wet·|H|², a real sum because both paths have zero phase.
    Rig rig(KEqualizerModeLinearPhase, 0.5f);
    rig.PeakBand(12.0);
    rig.Redesign();
    const size_t at = 1000;
    const std::vector<float> out = rig.Run(Impulse(at + 3 * size_t(Latency), at), 3000);
    const size_t centre = at + size_t(Latency);
    const KEqualizerFilterSet& set = rig.eq.GetActiveSet();
    // At 1000 Hz the squared magnitude is 10^(12/20) = 3.98, so the mix is 0.5 + 0.5·3.98 = 2.49,
    // or about 7.9 dB.
    for (double f : {30.0, 300.0, 1000.0, 3000.0, 15000.0})
        EXPECT_NEAR(Db(MeasuredMagnitude(out, centre - 16384, centre + 16384, f)),
                    Db(0.5 + 0.5 * std::pow(set.ZeroPhaseMagnitude(f), 2.0)), 0.1)
            << f;
}

TEST(KEqualizerProcessing, DryWetWorksInPlace)
{
    // The host hands the same block as input and output; the dry path must still
    // get the input, also while the ratio is 1 (it is kept aligned for later).
    for (int32_t mode : Modes)
    {
        // One Rig writes to a separate buffer and the other over its own input; apart from that
        // they get identical calls.
        Rig a(mode, 1.0f), b(mode, 1.0f);
        for (Rig* r : {&a, &b})
        {
            r->PeakBand(6.0);
            r->Redesign();
        }
        const std::vector<float> in = Noise(3 * size_t(Latency), 9, 0.5f);
        const size_t change = 2 * size_t(Latency);
        std::vector<float> expected(in.size()), buffer = in;
        for (size_t pos = 0; pos < in.size(); pos += 1500)
        {
            // Rounds the change down to a block start: 65536 / 1500 is 43 in integers, so it
            // happens at 64500. The raw value is no multiple of 1500 and would never be met. The
            // 33804 samples that follow outlast the latency, so dry signal stored both before and
            // after the change is compared.
            if (pos == change / 1500 * 1500)
            {
                a.SetMode(mode, 0.4f);
                b.SetMode(mode, 0.4f);
            }
            const int32_t n = int32_t(std::min<size_t>(1500, in.size() - pos));
            a.eq.ProcessChannel(a.channels[0], in.data() + pos, expected.data() + pos, n);
            b.eq.ProcessChannel(b.channels[0], buffer.data() + pos, buffer.data() + pos, n);
        }
        EXPECT_EQ(buffer, expected) << mode;
    }
}

// ---------------------------------------------------------------- block sizes

TEST(KEqualizerProcessing, HostBlockLengthDoesNotChangeTheStream)
{
    const std::vector<float> in = Noise(size_t(Latency) + 7000, 21, 0.5f);
    for (int32_t mode : Modes)
        for (float wet : {1.0f, 0.6f})
        {
            // The three Rigs differ only in how the same input is cut into calls, so a difference
            // in output comes from block handling.
            Rig one(mode, wet), big(mode, wet), mixed(mode, wet);
            for (Rig* r : {&one, &big, &mixed})
            {
                r->PeakBand(-7.0, 3.5);
                r->Redesign();
            }
            const std::vector<float> a = one.Run(in, 1);
            const std::vector<float> b = big.Run(in, 20000);
            const std::vector<float> c = mixed.Run(in, std::vector<int32_t>{70000, 3, 16385, 999});
            double ab = 0.0, ac = 0.0;
            for (size_t i = 0; i < in.size(); ++i)
            {
                ab = std::max(ab, double(std::fabs(a[i] - b[i])));
                ac = std::max(ac, double(std::fabs(a[i] - c[i])));
            }
            EXPECT_LE(ab, 1e-6) << "mode " << mode << " wet " << wet;
            EXPECT_LE(ac, 1e-6) << "mode " << mode << " wet " << wet;
            // Equal silence in the three runs would pass the comparisons, so signal after the
            // latency is required as well.
            EXPECT_GT(MaxAbs(a, size_t(Latency), a.size()), 0.1);
        }
}

TEST(KEqualizerProcessing, HostBlocksLongerThanTheLatencyWork)
{
    for (int32_t mode : Modes)
    {
        Rig rig(mode);
        const std::vector<float> in = Impulse(size_t(Latency) * 4, 100);
        // A single call of 131072 samples: the impulse at 100 has to enter the delay and come out
        // at 32868 within the same call.
        const std::vector<float> out = rig.Run(in, Latency * 4);
        EXPECT_NEAR(out[100 + size_t(Latency)], 1.0f, 1e-5) << mode;
    }
}

// ---------------------------------------------------------------- allocation

TEST(KEqualizerProcessing, NothingAllocatesPerBlockAfterPreparation)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting unavailable in this build";
    for (int32_t mode : Modes)
        for (float wet : {1.0f, 0.5f})
        {
            // The design, the buffers and the stage are set up before a counting scope opens, so
            // only the work done per block is counted.
            Rig rig(mode, wet);
            rig.PeakBand(6.0);
            rig.Redesign();
            KEqualizerOutputStage stage;
            const std::vector<float> in = Noise(200000, 1, 0.5f);
            std::vector<float> left(in.size()), right(in.size());
            const double gain[] = {0.0, 3.0, 3.0, -2.0};
            const double amount = 0.5;
            const int32_t blocks[] = {1, 64, 512, 4097, 20000, 70000};
            size_t pos = 0;
            int64_t made = 0;
            // Keeps room for the longest block whatever comes next. With 200000 samples the loop
            // makes 12 calls, so each of the six lengths occurs twice.
            for (size_t b = 0; pos + 70000 < in.size(); ++b)
            {
                const int32_t n = blocks[b % 6];
                const float* inputs[2] = {in.data() + pos, in.data() + pos};
                float* outputs[2] = {left.data() + pos, right.data() + pos};
                KTestAllocations::Scope scope;
                rig.eq.Process(inputs, outputs, n, 2);
                // The gain sequence 0, 3, 3, -2 makes the stage pass through blocks with a
                // constant gain as well as blocks with a ramp.
                stage.Process(outputs, n, 2, &gain[b % 4], &amount);
                made += scope.Made();
                pos += size_t(n);
            }
            EXPECT_EQ(made, 0) << "mode " << mode << " wet " << wet;
        }
}

TEST(KEqualizerProcessing, ModeSwitchAllocatesNothingOnTheAudioSide)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting unavailable in this build";
    Rig rig(KEqualizerModeNormal);
    std::vector<float> block(512, 0.25f), out(512);
    // Every mode once, so that each has prepared its parts.
    for (int32_t mode : Modes)
    {
        rig.SetMode(mode);
        rig.eq.ProcessChannel(rig.channels[0], block.data(), out.data(), 512);
    }
    int64_t made = 0;
    // The warm-up ended in mode 2, so this order takes each of the six possible changes once: 2-0,
    // 0-2, 2-1, 1-0, 0-1, 1-2.
    for (int32_t mode : {0, 2, 1, 0, 1, 2})
    {
        const int32_t old = rig.eq.mode.load();
        rig.eq.mode = mode;
        rig.eq.modeChanged = mode != old;
        // The steps of SetMode are written out here so that the redesign stays outside the
        // counting scope; what is counted is the preparation of the channels and the first block
        // after it.
        rig.eq.RecomputeFilters();
        KTestAllocations::Scope scope;
        for (auto& c : rig.channels)
            rig.eq.PrepareMode(c);
        rig.eq.ProcessChannel(rig.channels[0], block.data(), out.data(), 512);
        made += scope.Made();
    }
    EXPECT_EQ(made, 0);
}

// ---------------------------------------------------------------- channels and set-up

TEST(KEqualizerProcessing, BeforeTheFirstDesignTheOutputIsSilent)
{
    // A bare processor without RecomputeFilters, since Rig would design a set at once. The 7.0 in
    // the output must be overwritten with exact zeros, not left standing.
    Processor eq;
    Processor::Channel channel;
    eq.channelRecords = &channel;
    eq.channelRecordCount = 1;
    std::vector<float> in(256, 0.5f), out(256, 7.0f);
    const float* inputs[1] = {in.data()};
    float* outputs[1] = {out.data()};
    eq.Process(inputs, outputs, 256, 1);
    EXPECT_EQ(MaxAbs(out, 0, out.size()), 0.0);
}

TEST(KEqualizerProcessing, ChannelsBeyondTheRecordsAreSilenced)
{
    Rig rig(KEqualizerModeNormal);
    std::vector<float> in(128, 0.5f);
    // The fill of 9.0 makes the third channel fail if Process merely skips it; silence has to be
    // written.
    std::vector<std::vector<float>> out(3, std::vector<float>(128, 9.0f));
    const float* inputs[3] = {in.data(), in.data(), in.data()};
    float* outputs[3] = {out[0].data(), out[1].data(), out[2].data()};
    // Runs 257 blocks, 32896 samples in total. The last one holds output samples 32768 to 32895,
    // the first to carry the input, and the buffers are reused, so afterwards they contain exactly
    // that block.
    for (int32_t block = 0; block * 128 <= Latency; ++block)
        rig.eq.Process(inputs, outputs, 128, 3);
    // The two records carry the signal past the latency; the third channel has none.
    EXPECT_NEAR(out[0][127], 0.5f, 1e-6);
    EXPECT_NEAR(out[1][127], 0.5f, 1e-6);
    EXPECT_EQ(MaxAbs(out[2], 0, 128), 0.0);
}

TEST(KEqualizerProcessing, ChannelsAreIndependent)
{
    Rig rig(KEqualizerModeLinearPhase);
    rig.PeakBand(6.0);
    rig.Redesign();
    const std::vector<float> a = Noise(size_t(Latency) + 5000, 1, 0.5f), b = Noise(size_t(Latency) + 5000, 2, 0.5f);
    std::vector<float> oa(a.size()), ob(b.size());
    for (size_t pos = 0; pos < a.size(); pos += 1000)
    {
        const int32_t n = int32_t(std::min<size_t>(1000, a.size() - pos));
        const float* inputs[2] = {a.data() + pos, b.data() + pos};
        float* outputs[2] = {oa.data() + pos, ob.data() + pos};
        rig.eq.Process(inputs, outputs, n, 2);
    }
    // Here only the second channel is fed, with the same block length, so the result must equal
    // the paired run exactly; a trace of the first channel's signal would break the equality.
    Rig solo(KEqualizerModeLinearPhase);
    solo.PeakBand(6.0);
    solo.Redesign();
    EXPECT_EQ(solo.Run(b, std::vector<int32_t>{1000}, 1), ob);
}

TEST(KEqualizerProcessing, ResetChannelTurnsTheQueuedLatencyIntoSilence)
{
    for (int32_t mode : Modes)
    {
        Rig rig(mode);
        rig.Run(Noise(50000, 4, 0.5f), 512);
        for (auto& c : rig.channels)
            rig.eq.ResetChannel(c);
        // The zeros are exactly as long as the latency, so noise still queued would have come out
        // within this run. No redesign or PrepareMode is needed between the reset and the next
        // block.
        const std::vector<float> out = rig.Run(std::vector<float>(size_t(Latency), 0.0f), 512);
        EXPECT_LT(MaxAbs(out, 0, out.size()), 1e-9) << mode;
    }
}

// ---------------------------------------------------------------- output stage

TEST(KEqualizerOutputStage, GainStepRampsOverTheNextBlock)
{
    KEqualizerOutputStage stage;
    std::vector<float> block(100, 1.0f);
    float* outputs[1] = {block.data()};
    const double zero = 0.0, six = 6.0;
    stage.Process(outputs, 100, 1, &zero, nullptr);
    EXPECT_EQ(block, std::vector<float>(100, 1.0f));

    // The ramp starts at the gain of the previous block and stops one step short of the target:
    // sample 50 has 1 + 0.9953·0.5 = 1.498, sample 99 about 1.985, and the full 1.995 belongs to
    // the next block.
    stage.Process(outputs, 100, 1, &six, nullptr);
    const double end = std::pow(10.0, 6.0 / 20.0);
    EXPECT_FLOAT_EQ(block[0], 1.0f);
    for (int i = 1; i < 100; ++i)
    {
        EXPECT_NEAR(block[size_t(i)], 1.0 + (end - 1.0) * i / 100.0, 1e-5) << i;
        EXPECT_GT(block[size_t(i)], block[size_t(i - 1)]);
    }
    // The reported value is in decibels and is already the target, although the last sample of the
    // ramp was still just below it.
    EXPECT_EQ(stage.GetAppliedGain(), 6.0);

    // Unchanged: the constant gain.
    std::fill(block.begin(), block.end(), 1.0f);
    stage.Process(outputs, 100, 1, &six, nullptr);
    for (float v : block)
        EXPECT_FLOAT_EQ(v, float(end));
}

TEST(KEqualizerOutputStage, ZeroDecibelsAndZeroSaturationLeaveTheSignalAlone)
{
    KEqualizerOutputStage stage;
    std::vector<float> block = Noise(1000, 8, 1.5f);
    const std::vector<float> in = block;
    float* outputs[1] = {block.data()};
    const double zero = 0.0;
    stage.Process(outputs, 1000, 1, &zero, &zero);
    // Null pointers for gain and amount must act like zeros and leave the samples unchanged.
    stage.Process(outputs, 1000, 1, nullptr, nullptr);
    EXPECT_EQ(block, in);
}

TEST(KEqualizerOutputStage, SaturationRunsAfterTheGain)
{
    KEqualizerOutputStage stage;
    std::vector<float> block = {0.1f, 0.25f, -0.4f};
    float* outputs[1] = {block.data()};
    const double gain = 20.0 * std::log10(2.0), amount = 1.0;
    // Without this the stage would ramp up from 0 dB, and the three samples would not have the
    // doubled gain that the formula assumes.
    stage.ResetGain(gain);
    stage.Process(outputs, 3, 1, &gain, &amount);
    for (size_t i = 0; i < 3; ++i)
    {
        // The order matters because the curve is not linear. For 0.1 the doubled input 0.2 gives
        // about 0.3185, while shaping first and doubling afterwards would give about 0.3180, well
        // outside the tolerance.
        const double x = 2.0 * std::vector<double>{0.1, 0.25, -0.4}[i];
        const double y = std::sin(pi / 2 * x);
        EXPECT_NEAR(block[i], y + 0.8 * (y - x) * (y - x), 1e-5) << i;
    }
}

TEST(KEqualizerOutputStage, NonFiniteGainCountsAsZeroDecibels)
{
    KEqualizerOutputStage stage;
    std::vector<float> block(10, 0.5f);
    float* outputs[1] = {block.data()};
    const double bad = std::nan("");
    // A new stage stands at 0 dB, so NaN read as 0 dB means neither a ramp nor a gain, and the
    // samples can be compared exactly.
    stage.Process(outputs, 10, 1, &bad, nullptr);
    EXPECT_EQ(block, std::vector<float>(10, 0.5f));
}

}  // namespace

namespace
{

// Five bands of different kinds on.
void SeveralBands(Rig& rig)
{
    rig.Flat();
    const int32_t types[] = {KAudioFilters::LowShelf, KAudioFilters::Peak, KAudioFilters::Notch, KAudioFilters::Peak,
                             KAudioFilters::HighShelf};
    for (int32_t b = 0; b < 5; ++b)
        rig.eq.EditBand(b + 1, [&](Band& band) {
            band.enabled = true;
            band.type = types[b];
            // Gives about 100, 282, 794, 2239 and 6310 Hz, with gains alternating between 6 and
            // -4.5 dB, so the sections differ from one another and a mix-up in their order or
            // channel changes the output.
            band.logFrequency = 2.0 + 0.45 * b;
            band.gainDb = b % 2 == 0 ? 6.0 : -4.5;
            band.SetQ(0.7 + 0.4 * b);
        });
    rig.Redesign();
}

}  // namespace

// The two channels of a stereo pair run their sections together ("Normal", both passes of
// "Linear-phase"): the same stream, bit for bit, as each channel on its own, with either kernel
// that keeps the portable rounding, with and without a dry share, over host blocks from one sample
// to longer than a processing block.
TEST(KEqualizerProcessing, StereoPairsGiveWhatTheChannelsGiveOneByOne)
{
    for (const KSignal::CascadeKernel kernel : {KSignal::CascadeKernel::Portable, KSignal::CascadeKernel::Wavefront})
        for (const int32_t mode : {KEqualizerModeNormal, KEqualizerModeLinearPhase})
            for (const float wet : {1.0f, 0.6f})
            {
                SCOPED_TRACE("mode " + std::to_string(mode) + " wet " + std::to_string(wet) +
                             (kernel == KSignal::CascadeKernel::Portable ? " portable" : " wavefront"));
                // The kernel choice is not part of a Rig, so one call covers both of them, and it
                // is made before they are built.
                KSignal::SelectCascadeKernel(kernel);
                Rig pair(mode, wet), single(mode, wet);
                SeveralBands(pair);
                SeveralBands(single);
                const size_t length = 2 * Latency + 30000;
                const std::vector<float> left = Noise(length, 31, 0.5f), right = Noise(length, 32, 0.5f);
                std::vector<float> pairLeft(length), pairRight(length);
                const std::vector<int32_t> blocks = {1, 511, 20000, 4096, 3};
                size_t pos = 0;
                for (size_t b = 0; pos < length; ++b)
                {
                    // With 95536 samples the list is cycled until 1191 are left where 4096 would
                    // be due, and the last block is cut to that.
                    const int32_t n = std::min<int32_t>(blocks[b % blocks.size()], int32_t(length - pos));
                    const float* ins[2] = {left.data() + pos, right.data() + pos};
                    float* outs[2] = {pairLeft.data() + pos, pairRight.data() + pos};
                    pair.eq.Process(ins, outs, n, 2);
                    pos += size_t(n);
                }
                // Both single runs use the same block list as the pair, so only the pairing
                // differs. The left channel is run to its end before the right one starts, which
                // works because each keeps its own record.
                const std::vector<float> aloneLeft = single.Run(left, blocks, 0);
                const std::vector<float> aloneRight = single.Run(right, blocks, 1);
                for (size_t i = 0; i < length; ++i)
                {
                    ASSERT_EQ(pairLeft[i], aloneLeft[i]) << "left sample " << i;
                    ASSERT_EQ(pairRight[i], aloneRight[i]) << "right sample " << i;
                }
                ASSERT_GT(MaxAbs(pairLeft, Latency, length), 0.1);
            }
    // Returns the selection to Automatic, so that tests running afterwards do not inherit the last
    // kernel of the loop.
    KSignal::SelectCascadeKernel(KSignal::CascadeKernel::Automatic);
}
