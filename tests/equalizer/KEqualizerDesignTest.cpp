/*
 * Designs equalizer filters from plain inputs and compares the sections, gain tables and kernels
 * with values worked out separately. Most tests switch bands on with Use on top of the all-off
 * bands from Inputs, and pass the result to Design. Plain sections appear in every mode, while the
 * linear-phase mode adds sections that run forward and backward and the FFT mode adds a gain table
 * that can be turned into a kernel. The remaining tests go through the processor, where a band
 * edit is followed by RecomputeFilters before the active set is copied out. They also cover its
 * lock, its window and the serial numbers of its sections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerKernel.h"
#include "equalizer/KEqualizerProcessor.h"

namespace
{

using namespace KAudioFilters;
using P = KEqualizerProcessor8;
using Band = KEqualizerBase::Band;
using Section = Filter<double>;

constexpr int32_t N = KEqualizerFilterSet::FFTSize;

// Reset leaves band 4 switched on, so each band is turned off here and a test hears only what it
// adds with Use.
P::DesignInputs Inputs(int32_t mode, double fs = 48000.0)
{
    P::DesignInputs in;
    for (int i = 0; i < 8; ++i)
    {
        in.bands[i].Reset(i);
        in.bands[i].enabled = false;
    }
    in.sampleRate = fs;
    in.mode = mode;
    return in;
}

// Returns the band inside in, so callers can go on to set order or harmonics on it. The reference
// goes stale in meaning once in is assigned a new set of inputs.
Band& Use(P::DesignInputs& in, int index, int32_t type, double hz, double gainDb, double Q)
{
    Band& b = in.bands[index];
    b.enabled = true;
    b.type = type;
    b.logFrequency = std::log10(hz);
    b.gainDb = gainDb;
    b.SetQ(Q);
    return b;
}

// Magnitude of a single section set up directly. It shares the section arithmetic with the design,
// so comparing against it checks how sections are chosen, split and combined, not the filter
// formulas themselves.
double Reference(int32_t type, double gainDb, double f0, double fs, double Q, double f)
{
    Section s;
    s.SetParameters(type, gainDb, f0, fs, Q);
    return s.Magnitude(f);
}

// Spaces the frequencies evenly on a logarithmic scale, both ends included. The count must be at
// least 2, since count - 1 is the divisor.
std::vector<double> LogFrequencies(int count, double from = 20.0, double to = 20000.0)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back(from * std::pow(to / from, double(i) / (count - 1)));
    return f;
}

// Needs a positive ratio: 0 gives minus infinity and a negative value NaN.
double Db(double x) { return 20.0 * std::log10(x); }

// Every call fills a new set, so nothing from an earlier design can leak into the next check.
std::unique_ptr<KEqualizerFilterSet> Design(const P::DesignInputs& in)
{
    auto set = std::make_unique<KEqualizerFilterSet>();
    P::DesignSet(in, *set);
    return set;
}

}  // namespace

// The same 6 dB peak is realized in three ways: one section at full gain, one at 3 dB that runs
// twice, and a table of gains per bin.
TEST(KEqualizerDesign, PeakInEachMode)
{
    P::DesignInputs in = Inputs(KEqualizerModeNormal);
    Use(in, 4, Peak, 1000.0, 6.0, 1.0);
    auto set = Design(in);
    ASSERT_EQ(set->sectionCount, 1);
    EXPECT_EQ(set->zeroPhaseCount, 0);
    EXPECT_EQ(set->sections[0].type, Peak);
    EXPECT_NEAR(set->sections[0].gainDb, 6.0, 1e-12);
    EXPECT_NEAR(set->sections[0].frequency, 1000.0, 1e-9);
    EXPECT_NEAR(set->sections[0].q, 1.0, 1e-12);
    EXPECT_EQ(set->wet, 1.0f);
    EXPECT_EQ(set->fftSize, 32768);
    EXPECT_EQ(set->blockPrefix, 16384);
    EXPECT_EQ(set->crossfade, 8192);

    in.mode = KEqualizerModeLinearPhase;
    set = Design(in);
    ASSERT_EQ(set->zeroPhaseCount, 1);
    EXPECT_NEAR(set->zeroPhaseSections[0].gainDb, 3.0, 1e-12);  // applied forward and backward
    ASSERT_EQ(set->sectionCount, 1);
    // The full-gain section is kept beside the halved one in this mode, so the two arrays are not
    // interchangeable.
    EXPECT_NEAR(set->sections[0].gainDb, 6.0, 1e-12);

    in.mode = KEqualizerModeLinearPhaseFFT;
    set = Design(in);
    ASSERT_TRUE(set->hasGainTable);
    // 1000 Hz falls at bin 682.67 and is rounded to 683, which is 1000.49 Hz. The wider tolerance
    // below allows for that small offset from the peak.
    const int bin = int(std::lround(1000.0 * N / 48000.0));
    EXPECT_NEAR(set->gainTable[2 * bin], std::pow(10.0, 6.0 / 20.0), 2e-3);
}

// Types other than Peak are built from two identical sections in the normal mode, and shelves
// split their gain between them: 9 dB becomes 4.5 + 4.5. In linear phase one section does the work
// of both because it runs in each direction, which is why ZeroPhaseMagnitude is squared.
TEST(KEqualizerDesign, EveryTypeInTheSetHasTheBandDesignsResponse)
{
    const double fs = 48000.0, f0 = 700.0, Q = 2.0, gain = 9.0;
    const std::vector<double> freqs = LogFrequencies(41);
    for (int32_t type = 0; type < BandFilterTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        const bool shelf = type == LowShelf || type == HighShelf;
        const double sectionGain = shelf ? gain / 2 : gain;
        // The magnitude the band is meant to have.
        const auto expected = [&](double f, bool linearPhase) {
            // Only the peak depends on the mode. One section at full gain and a half-gain section
            // applied twice agree at the centre, but need not agree on the flanks.
            if (type == Peak)
                return linearPhase ? std::pow(Reference(type, gain / 2, f0, fs, Q, f), 2.0)
                                   : Reference(type, gain, f0, fs, Q, f);
            return std::pow(Reference(type, sectionGain, f0, fs, Q, f), 2.0);
        };

        P::DesignInputs in = Inputs(KEqualizerModeNormal, fs);
        Use(in, 3, type, f0, gain, Q);
        auto set = Design(in);
        EXPECT_EQ(set->sectionCount, type == Peak ? 1 : 2);
        for (double f : freqs)
            EXPECT_NEAR(set->Magnitude(f) / expected(f, false), 1.0, 1e-9) << f;

        in.mode = KEqualizerModeLinearPhase;
        set = Design(in);
        EXPECT_EQ(set->zeroPhaseCount, 1);
        for (double f : freqs)
            EXPECT_NEAR(std::pow(set->ZeroPhaseMagnitude(f), 2.0) / expected(f, true), 1.0, 1e-9) << f;

        in.mode = KEqualizerModeLinearPhaseFFT;
        in.wet = 0.6f;
        set = Design(in);
        // Starts at bin 1 because the first two table entries do not form a pair like the others.
        for (int i = 1; i < N / 2; i += 97)
        {
            const double f = i * fs / N;
            // The table already contains the dry part, so at a wet ratio of 0.6 even a band that
            // blocks a frequency completely leaves 0.4 there.
            const double h = 0.4 + 0.6 * expected(f, false);
            EXPECT_NEAR(set->gainTable[2 * i] / h, 1.0, 2e-6) << f;
            EXPECT_EQ(set->gainTable[2 * i], set->gainTable[2 * i + 1]);
        }
    }
}

// Each order step adds two sections, worth 24 dB per octave together, or 12 for the types ending
// in 6. LowPass at order 3 thus has 8 sections and 96 dB per octave, and the limits accept 93.1 to
// 100.8.
TEST(KEqualizerDesign, PassFilterSlopesFollowTheOrder)
{
    struct Case
    {
        int32_t type;
        double f0, lo;  // attenuation measured between lo and 2·lo
        double perOrder;
    };
    // The measured octave lies at least 20 times away from the corner on the low-pass side and
    // starts 40 times below it or more on the high-pass side, where the slope has settled.
    const Case cases[] = {
        {LowPass, 100.0, 2000.0, 24.0},
        {HighPass, 10000.0, 250.0, 24.0},
        {LowPass6, 50.0, 1000.0, 12.0},
        {HighPass6, 20000.0, 250.0, 12.0},
    };
    for (const Case& c : cases)
        for (int32_t order : {0, 1, 3})
        {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " order " << order);
            P::DesignInputs in = Inputs(KEqualizerModeNormal);
            Use(in, 0, c.type, c.f0, 0.0, 0.7071).order = order;
            auto set = Design(in);
            EXPECT_EQ(set->sectionCount, 2 * (order + 1));
            const double slope = std::fabs(Db(set->Magnitude(c.lo)) - Db(set->Magnitude(2 * c.lo)));
            EXPECT_GT(slope, 0.97 * c.perOrder * (order + 1));
            EXPECT_LT(slope, 1.05 * c.perOrder * (order + 1));
            for (int j = 1; j < set->sectionCount; ++j)
                EXPECT_EQ(set->sections[j].b0, set->sections[0].b0);  // identical sections

            // Half as many sections are enough here, since each is applied forward and backward.
            in.mode = KEqualizerModeLinearPhase;
            set = Design(in);
            EXPECT_EQ(set->zeroPhaseCount, order + 1);
        }
}

// In the normal mode the dry share is worked into each section's gain. The 12 dB shelf has 6 dB
// per section, a factor of 1.995; half of that plus a dry half is 1.498, or 3.51 dB.
TEST(KEqualizerDesign, DryWetIsFoldedIntoTheNormalBands)
{
    P::DesignInputs in = Inputs(KEqualizerModeNormal);
    in.wet = 0.5f;
    Use(in, 0, LowShelf, 100.0, 12.0, 0.7071);
    auto set = Design(in);
    ASSERT_EQ(set->sectionCount, 2);
    const double folded = 20.0 * std::log10(std::pow(10.0, 6.0 / 20.0) * 0.5 + 0.5);
    EXPECT_NEAR(folded, 3.51, 0.005);
    EXPECT_NEAR(set->sections[0].gainDb, folded, 1e-12);
    EXPECT_NEAR(set->sections[1].gainDb, folded, 1e-12);
    // The set reports a ratio of 1 because the mix is already in the gains; passing on 0.5 would
    // apply it twice.
    EXPECT_EQ(set->wet, 1.0f);

    // At wet 0 a peak is flat, a pass filter stays fully applied.
    in = Inputs(KEqualizerModeNormal);
    in.wet = 0.0f;
    Use(in, 1, Peak, 1000.0, 6.0, 1.0);
    Use(in, 2, LowPass, 2000.0, 0.0, 0.7071);
    set = Design(in);
    // One section for the peak and two for the low-pass, in band order, so sections[0] is the
    // peak. Its factor is 1.995 * 0 + 1, which is 0 dB.
    ASSERT_EQ(set->sectionCount, 3);
    EXPECT_EQ(set->sections[0].gainDb, 0.0);
    EXPECT_LT(set->Magnitude(15000.0), 0.01);

    // The other modes apply the ratio at run time: the bands keep their gain.
    in.mode = KEqualizerModeLinearPhaseFFT;
    in.wet = 0.5f;
    set = Design(in);
    EXPECT_EQ(set->wet, 0.5f);
    EXPECT_NEAR(set->sections[0].gainDb, 6.0, 1e-12);
}

// Guards against a recompute after a plain band edit picking up the ratio 1 stored in the active
// set in place of the parameter's 0.5. That would bring the shelf back to its full 6 dB per
// section.
TEST(KEqualizerDesign, BandEditsKeepFoldingWithTheDryWetParameter)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = KEqualizerModeNormal;
    p.wet = 0.5f;
    p.EditBand(0, [](Band& b) {
        b.enabled = true;
        b.gainDb = 12.0;
    });
    p.RecomputeFilters();
    // A band edit alone: the recompute still folds with the parameter.
    p.EditBand(0, [](Band& b) { b.logFrequency = 2.0; });
    p.RecomputeFilters();
    KEqualizerFilterSet set;
    p.CopyActiveSet(set);
    EXPECT_EQ(set.wet, 1.0f);
    bool found = false;
    // Band 4 is on by default and adds a peak of its own, so shelf sections are picked by type,
    // and found makes sure there was at least one.
    for (int j = 0; j < set.sectionCount; ++j)
        if (set.sections[j].type == LowShelf)
        {
            found = true;
            EXPECT_NEAR(set.sections[j].gainDb, 20.0 * std::log10(std::pow(10.0, 0.3) * 0.5 + 0.5), 1e-12);
        }
    EXPECT_TRUE(found);
}

// Harmonic n gets the band's gain times depth to the power n, so depth 0.5 turns 6 dB into 3, 1.5,
// 0.75 and 0.375, and a negative depth alternates the sign. A harmonic stops at Nyquist, at the
// count limit, or when its gain becomes negligible.
TEST(KEqualizerDesign, HarmonicsFrequenciesGainsAndWidths)
{
    struct Case
    {
        const char* name;
        int32_t type;
        double f0, depth, semitones;
        int32_t maxCount;
        bool linear;
        int offHarmonic;  // 1-based, 0 none
        std::vector<double> hz;
        std::vector<double> gains;
    };
    // The count excludes the fundamental, so a limit of 3 gives four sections. In "fifths" the
    // next step would be 5000 * 2^(28/12), about 25198 Hz, above the 24 kHz limit. In "linear two
    // octaves" the multiples are cubes: 8, 27 and 64. In "harmonic 2 off" only 4000 Hz disappears
    // and the later ones keep their places.
    const std::vector<Case> cases = {
        {"octaves to Nyquist", Peak, 1000, 1.0, 12, 20, false, 0, {1000, 2000, 4000, 8000, 16000}, {6, 6, 6, 6, 6}},
        {"count limit", Peak, 1000, 1.0, 12, 3, false, 0, {1000, 2000, 4000, 8000}, {6, 6, 6, 6}},
        {"harmonic 2 off", Peak, 1000, 1.0, 12, 16, false, 2, {1000, 2000, 8000, 16000}, {6, 6, 6, 6}},
        {"depth 0", Peak, 1000, 0.0, 12, 16, false, 0, {1000}, {6}},
        {"halving", Peak, 1000, 0.5, 12, 16, false, 0, {1000, 2000, 4000, 8000, 16000}, {6, 3, 1.5, 0.75, 0.375}},
        {"alternating", Peak, 1000, -1.0, 12, 16, false, 0, {1000, 2000, 4000, 8000, 16000}, {6, -6, 6, -6, 6}},
        {"fifths",
         Peak,
         5000,
         1.0,
         7,
         16,
         false,
         0,
         {5000, 5000 * std::pow(2, 7 / 12.), 5000 * std::pow(2, 14 / 12.), 5000 * std::pow(2, 21 / 12.)},
         {6, 6, 6, 6}},
        {"linear", Peak, 100, 1.0, 12, 3, true, 0, {100, 200, 300, 400}, {6, 6, 6, 6}},
        {"linear two octaves", Peak, 100, 1.0, 24, 3, true, 0, {100, 800, 2700, 6400}, {6, 6, 6, 6}},
        {"tiny depth", Peak, 1000, 0.0001, 12, 16, false, 0, {1000}, {6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        P::DesignInputs in = Inputs(KEqualizerModeNormal);
        Band& b = Use(in, 4, c.type, c.f0, 6.0, 1.0);
        b.harmonicsDepth = c.depth;
        b.harmonicsSemitones = c.semitones;
        b.harmonicsMaxCount = c.maxCount;
        b.harmonicsLinear = c.linear;
        if (c.offHarmonic)
            b.harmonicEnabled[c.offHarmonic - 1] = 0;
        auto set = Design(in);
        ASSERT_EQ(set->sectionCount, int(c.hz.size()));
        // Expected width in the linear cases; each step closes a tenth of the gap to 20, giving 1,
        // 2.9, 4.61 and 6.149.
        double Q = 1.0;
        for (size_t i = 0; i < c.hz.size(); ++i)
        {
            EXPECT_NEAR(set->sections[i].frequency, c.hz[i], 1e-6 * c.hz[i]) << i;
            EXPECT_NEAR(set->sections[i].gainDb, c.gains[i], 1e-12) << i;
            if (c.linear)
            {
                EXPECT_NEAR(set->sections[i].q, Q, 1e-9) << i;  // widths narrow toward Q 20
                Q += (20.0 - Q) * 0.1;
            }
            else
                EXPECT_NEAR(set->sections[i].q, 1.0, 1e-12);
        }
    }

    // Shelves: every harmonic is a duplicated half-gain pair in "Normal".
    P::DesignInputs in = Inputs(KEqualizerModeNormal);
    // The next harmonic would be 24 kHz, exactly half the sample rate, and is dropped too, which
    // leaves three pairs. Each pair shares one frequency, hence i / 2 in the check below.
    Band& shelf = Use(in, 0, LowShelf, 3000.0, 10.0, 0.7071);
    shelf.harmonicsDepth = 1.0;
    auto set = Design(in);
    ASSERT_EQ(set->sectionCount, 6);  // 3, 6 and 12 kHz
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(set->sections[i].gainDb, 5.0, 1e-12);
        EXPECT_NEAR(set->sections[i].frequency, 3000.0 * (1 << (i / 2)), 1e-6);
    }
}

// While the pointer is held, one band-pass stands in for all bands in every mode, so the two
// enabled bands must leave no trace. Its width uses the q mapping of the bands: 0.3^0.25 is 0.740,
// and 10 - 9.95 * 0.740 gives a Q of about 2.64.
TEST(KEqualizerDesign, HeldAutoListenPointerReplacesEveryBand)
{
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        P::DesignInputs in = Inputs(mode);
        Use(in, 1, Peak, 500.0, 10.0, 1.0);
        Use(in, 6, HighPass, 100.0, 0.0, 0.7);
        in.autoListenActive = true;
        in.autoListenFrequency = 3000.0;
        in.autoListenWidth = 0.3;
        auto set = Design(in);
        const double Q = 10.0 - 9.95 * std::pow(0.3, 0.25);
        ASSERT_EQ(set->sectionCount, 1);
        EXPECT_EQ(set->sections[0].type, BandPass);
        EXPECT_NEAR(set->sections[0].frequency, 3000.0, 1e-9);
        EXPECT_NEAR(set->sections[0].q, Q, 1e-12);
        EXPECT_NEAR(set->Magnitude(3000.0), 1.0, 1e-9);
        if (mode == KEqualizerModeLinearPhase)
        {
            ASSERT_EQ(set->zeroPhaseCount, 1);
            EXPECT_EQ(set->zeroPhaseSections[0].type, BandPass);
        }
        if (mode == KEqualizerModeLinearPhaseFFT)
        {
            for (int i = 1; i < N / 2; i += 501)
                EXPECT_NEAR(set->gainTable[2 * i], Reference(BandPass, 0, 3000.0, 48000.0, Q, i * 48000.0 / N), 1e-6);
        }
    }
}

// Soloing a peak plays the difference H - 1, which fades to nothing away from the centre. 6 dB is
// a factor of 1.995, so the section is designed for 1 + 1.995 = 2.995, or 9.53 dB, and subtracting
// 1 leaves 1.995 at the centre.
TEST(KEqualizerDesign, SoloAuditioningPlaysOnlyWhatTheBandChanges)
{
    P::DesignInputs in = Inputs(KEqualizerModeNormal);
    Use(in, 1, Peak, 300.0, 6.0, 2.0);
    Use(in, 2, Peak, 2000.0, 6.0, 2.0);
    Use(in, 3, LowPass, 5000.0, -4.0, 0.7071).order = 2;
    in.autoListenEnabled = true;
    in.autoListenBand = 2;
    auto set = Design(in);
    ASSERT_EQ(set->sectionCount, 1);
    EXPECT_NEAR(set->sections[0].gainDb, 20.0 * std::log10(1.0 + std::pow(10.0, 0.3)), 1e-12);
    EXPECT_NEAR(set->Magnitude(2000.0), std::pow(10.0, 0.3), 1e-6);  // H - 1 at the centre
    EXPECT_LT(set->Magnitude(20.0), 0.01);
    EXPECT_LT(set->Magnitude(20000.0), 0.05);

    // A pass band: order + 1 plain sections with |g|, not doubled.
    in.autoListenBand = 3;
    set = Design(in);
    ASSERT_EQ(set->sectionCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->sections[i].type, LowPass);
        EXPECT_NEAR(set->sections[i].gainDb, 4.0, 1e-12);
    }

    // An index past the last band auditions the last band.
    in.autoListenBand = 12;
    Use(in, 7, Notch, 8000.0, 0.0, 3.0);
    set = Design(in);
    // A single section shows that the solo design is in use, since a notch takes two in ordinary
    // playback.
    ASSERT_EQ(set->sectionCount, 1);
    EXPECT_NEAR(set->sections[0].frequency, 8000.0, 1e-9);

    // Switched off, every enabled band plays again.
    in.autoListenEnabled = false;
    set = Design(in);
    // Two peaks with one section each, the low-pass of order 2 with 2 * 3, and the notch with 2.
    EXPECT_EQ(set->sectionCount, 1 + 1 + 6 + 2);
}

// 176400 Hz at 4 times upsampling means a base rate of 44100 Hz, so content above 22050 Hz has to
// be gone before the rate is reduced. The low-pass at 20 kHz comes after the band sections, hence
// index 1, and appears only when upsampling is above 1 in the linear-phase mode.
TEST(KEqualizerDesign, UpsampledLinearPhaseAddsTheAntiAliasLowPass)
{
    P::DesignInputs in = Inputs(KEqualizerModeLinearPhase, 176400.0);
    Use(in, 4, Peak, 1000.0, 3.0, 1.0);
    in.upsampling = 4;
    auto set = Design(in);
    ASSERT_EQ(set->zeroPhaseCount, 2);
    const Section& lp = set->zeroPhaseSections[1];
    EXPECT_EQ(lp.type, LowPass);
    EXPECT_NEAR(lp.frequency, 20000.0, 1e-6);
    EXPECT_NEAR(lp.q, 0.73, 1e-15);
    EXPECT_EQ(set->sectionCount, 1);  // only the zero-phase set gets it

    in.upsampling = 1;
    EXPECT_EQ(Design(in)->zeroPhaseCount, 1);
    in.mode = KEqualizerModeNormal;
    in.upsampling = 4;
    EXPECT_EQ(Design(in)->sectionCount, 1);
}

// Entries 2i and 2i + 1 scale the real and imaginary part of bin i. They must be equal, or the
// phase would change along with the level. Entries 0 and 1 are the exception: they belong to DC
// and to N/2, which have only a real part each.
TEST(KEqualizerDesign, GainTableLayout)
{
    P::DesignInputs in = Inputs(KEqualizerModeLinearPhaseFFT);
    Use(in, 5, HighPass, 1000.0, 0.0, 0.7071);
    in.wet = 0.7f;
    auto set = Design(in);
    // Points into the current set and is dead once set is replaced further down, so the flat-table
    // check reads through set again.
    const float* t = set->gainTable.get();
    EXPECT_NEAR(t[0], 0.3, 1e-6);  // DC: only the dry part passes
    EXPECT_NEAR(t[1], 1.0, 1e-6);  // the real value at N/2 gets the gain at fs/2, not the DC gain
    for (int i = 1; i < N / 2; ++i)
    {
        ASSERT_EQ(t[2 * i], t[2 * i + 1]) << i;
        if (i % 211 == 0)
        {
            EXPECT_NEAR(t[2 * i], 0.3 + 0.7 * set->Magnitude(i * 48000.0 / N), 1e-6) << i;
        }
    }

    // No bands: a flat table.
    in = Inputs(KEqualizerModeLinearPhaseFFT);
    set = Design(in);
    for (int i = 0; i < N; i += 1001)
        EXPECT_EQ(set->gainTable[i], 1.0f);
}

// Turns the table into filter taps and measures them at frequencies between the bins. Of the three
// rates, 96 kHz has the widest bin spacing, 2.93 Hz, which is hardest on the 30 Hz and 100 Hz
// bands. The result is compared with Response, which has to include the dry share just as the
// table does.
TEST(KEqualizerDesign, FirKernelReproducesTheDesignedMagnitude)
{
    for (double fs : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(fs);
        P::DesignInputs in = Inputs(KEqualizerModeLinearPhaseFFT, fs);
        Use(in, 0, LowShelf, 100.0, 6.0, 0.7071);
        Use(in, 1, HighPass, 30.0, 0.0, 0.7071);
        Use(in, 3, Peak, 1000.0, -8.0, 2.0);
        Use(in, 5, Peak, 5000.0, 4.0, 1.0).harmonicsDepth = 0.5;
        Use(in, 7, HighShelf, 10000.0, -3.0, 0.7071);
        in.wet = 0.9f;
        auto set = Design(in);
        std::vector<float> kernel(N);
        KEqualizerKernel::FromGainTable(set->gainTable.get(), N, kernel.data());

        double peak = 0.0;
        for (float k : kernel)
            peak = std::max(peak, double(std::fabs(k)));
        // Symmetry is what makes the phase linear. The limit scales with the largest tap, so it
        // does not depend on the overall level.
        EXPECT_LE(KEqualizerKernel::Asymmetry(kernel.data(), N), 1e-6 * peak);

        double worst = 0.0;
        for (double f : LogFrequencies(150))
        {
            const double r = KEqualizerKernel::ZeroPhaseResponse(kernel.data(), N, f, fs);
            // Stops before the decibel conversion, where a zero or negative response would yield
            // infinity or NaN.
            ASSERT_GT(r, 0.0) << f;
            worst = std::max(worst, std::fabs(Db(r) - Db(set->Response(f))));
        }
        EXPECT_LT(worst, 0.1);
    }
}

// Equal gain in every bin means an unchanged signal, delayed by half the length. That fixes the
// centre at tap 512 of 1024, the convention other kernel code has to share.
TEST(KEqualizerDesign, KernelOfAnImpulseTable)
{
    // A flat table is a unit impulse at the centre tap.
    std::vector<float> table(1024, 1.0f), kernel(1024);
    KEqualizerKernel::FromGainTable(table.data(), 1024, kernel.data());
    EXPECT_NEAR(kernel[512], 1.0f, 1e-6);
    for (int i = 0; i < 1024; ++i)
    {
        if (i != 512)
        {
            EXPECT_NEAR(kernel[i], 0.0f, 1e-6) << i;
        }
    }
    // A length of 1000 is not a power of two and must be refused by an exception. It is smaller
    // than both buffers, so only the length itself can be the cause.
    EXPECT_THROW(KEqualizerKernel::FromGainTable(table.data(), 1000, kernel.data()), KException);
}

// The very high sample rate keeps all harmonics below Nyquist: the sixteenth octave above 20 Hz is
// 1310720 Hz, against a limit of 5 MHz. Each band then yields 17 frequencies, and doubled shelves
// bring the total to 272.
TEST(KEqualizerDesign, FullSetsStayWithinCapacityAndFinite)
{
    P::DesignInputs in = Inputs(KEqualizerModeNormal, 1e7);
    for (int i = 0; i < 8; ++i)
    {
        Band& b = Use(in, i, LowShelf, 20.0, 24.0, 0.7071);
        b.harmonicsDepth = 1.0;
        b.harmonicsMaxCount = 16;
    }
    auto set = Design(in);
    EXPECT_EQ(set->sectionCount, 8 * 17 * 2);

    in.mode = KEqualizerModeLinearPhase;
    in.upsampling = 2;
    set = Design(in);
    // Shelves need no doubling here, so 8 * 17 = 136 sections remain, plus the one low-pass added
    // for upsampling.
    EXPECT_EQ(set->zeroPhaseCount, 8 * 17 + 1);

    in.mode = KEqualizerModeLinearPhaseFFT;
    set = Design(in);
    for (int i = 0; i < N; ++i)
    {
        ASSERT_TRUE(std::isfinite(set->gainTable[i])) << i;
    }

    // Appending to a full array adds nothing.
    Section sections[KEqualizerSectionCapacity];
    // Leaves room for one section while the shelf asks for 34. The design must fill that place and
    // stop without writing past the array.
    int32_t count = KEqualizerSectionCapacity - 1;
    P::DesignBand(in, 0, in.bands[0], sections, count, false);
    EXPECT_EQ(count, KEqualizerSectionCapacity);
}

// Bad inputs have to end as silence in the section list or as a flat response, never as NaN or a
// read outside the type table. The second Design call repeats the check on the solo path, which
// chooses its sections separately.
TEST(KEqualizerDesign, UnusableInputsDesignNothingHarmful)
{
    // A type outside the table designs nothing, in the solo path and outside it.
    P::DesignInputs in = Inputs(KEqualizerModeLinearPhase);
    Use(in, 2, 12, 1000.0, 6.0, 1.0);
    EXPECT_EQ(Design(in)->sectionCount, 0);
    in.autoListenEnabled = true;
    in.autoListenBand = 2;
    EXPECT_EQ(Design(in)->sectionCount, 0);

    // Before the sample rate is known every section passes its input through.
    in = Inputs(KEqualizerModeLinearPhaseFFT, 0.0);
    Use(in, 4, Peak, 1000.0, 6.0, 1.0);
    Use(in, 5, HighPass, 100.0, 0.0, 0.7071);
    auto set = Design(in);
    for (int i = 0; i < N; i += 127)
        EXPECT_NEAR(set->gainTable[i], 1.0f, 1e-5) << i;

    // A ratio outside 0 .. 1 from the processor's inputs is clamped.
    P p;
    p.wet = 7.0f;
    EXPECT_EQ(p.GatherInputs().wet, 1.0f);
    // NaN needs its own handling because std::clamp would hand it back unchanged. It counts as
    // fully wet, the same result as a ratio that is too large.
    p.wet = NAN;
    EXPECT_EQ(p.GatherInputs().wet, 1.0f);
    p.wet = -1.0f;
    EXPECT_EQ(p.GatherInputs().wet, 0.0f);
}

// Serials tell a running channel that its taps are out of date. If a number came up twice, a
// channel could keep old coefficients, so every design must hand out new ones even when, as here,
// no band changed between the rounds.
TEST(KEqualizerDesign, RedesignedSectionsAlwaysCarryNewSerials)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = KEqualizerModeLinearPhase;
    p.EditBand(2, [](Band& b) {
        b.enabled = true;
        b.type = LowShelf;
        b.gainDb = 5.0;
    });
    // Kept outside the loop so that numbers from all three rounds and both section arrays are
    // compared; insert reports false for one that was already there.
    std::set<int32_t> seen;
    uint64_t generation = 0;
    for (int round = 0; round < 3; ++round)
    {
        p.RecomputeFilters();
        KEqualizerFilterSet set;
        p.CopyActiveSet(set);
        EXPECT_GT(set.generation, generation);
        generation = set.generation;
        ASSERT_GT(set.sectionCount, 0);
        ASSERT_GT(set.zeroPhaseCount, 0);
        // Unique across both sets and every design, so a channel state that
        // moves from one set to the other always takes the new taps.
        for (int j = 0; j < set.sectionCount; ++j)
            EXPECT_TRUE(seen.insert(set.sections[j].serial).second);
        for (int j = 0; j < set.zeroPhaseCount; ++j)
            EXPECT_TRUE(seen.insert(set.zeroPhaseSections[j].serial).second);
    }
    EXPECT_TRUE(p.changed.load());
}

// Before the first RecomputeFilters the active set is empty, with an FFT size of 0, while the
// crossfade window already exists.
TEST(KEqualizerDesign, ProcessorStartsEmptyWithItsWindow)
{
    P p;
    {
        // GetActiveSet gives access to the live set, so it is read under the lock. The block
        // releases the guard before the lock is exchanged below.
        KScopedLock guard(p.GetLock());
        EXPECT_EQ(p.GetActiveSet().sectionCount, 0);
        EXPECT_EQ(p.GetActiveSet().fftSize, 0);
        EXPECT_EQ(p.GetActiveSet().blockPrefix, 0);
    }
    const KSignalWindow& w = p.GetCrossfadeWindow();
    // The window is twice the crossfade length of 8192. Its rising and falling halves must add up
    // to exactly 1, so that fading between two equal signals leaves the level unchanged.
    ASSERT_TRUE(w.Is(16384, KSignalWindowHann));
    for (int i = 0; i < 8192; i += 37)
        EXPECT_EQ(w[i] + w[i + 8192], 1.0f);

    // The plug-in's lock replaces the own one.
    KLock pluginLock;
    p.SetLock(&pluginLock);
    EXPECT_EQ(&p.GetLock(), &pluginLock);
    // pluginLock is declared after p and destroyed before it, so p goes back to its own lock while
    // the other still exists.
    p.SetLock(nullptr);
    EXPECT_NE(&p.GetLock(), &pluginLock);
}
