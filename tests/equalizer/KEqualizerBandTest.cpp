/*
 * Checks one equalizer band from its defaults through XML storage to what the editor shows of it.
 * The storage tests build elements with StorePoint or by hand, read them back with LoadPoint or
 * StoreBands, and judge the result field by field, often with ExpectSameBand. A single Store call
 * serves both directions, so the mode given to KXMLStorage decides whether the band or the element
 * is changed. The later tests replay the shared random generator, record the notifications sent by
 * a band edit, and check the pixel and Q text conversions. The generator is state shared beyond
 * one model, so the test that seeds it puts the old state back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerBase.h"
#include "io/KXMLItem.h"

namespace
{

using Band = KEqualizerBase::Band;

// A band stored into a fresh "point" element.
KXMLItem* StorePoint(KXMLItem& parent, Band band)
{
    // The element hangs below parent, so callers keep parent alive for as long as they use the
    // returned pointer, and none of them deletes it.
    KXMLItem* point = parent.AddSubItem("point");
    // The second argument picks the direction: 1 writes the band into the element, while the 0 in
    // LoadPoint fills the band from it.
    KXMLStorage storage(point, 1);
    band.Store(storage);
    return point;
}

// A "point" element loaded into a band that starts from start.
Band LoadPoint(KXMLItem& point, const Band& start)
{
    // Starting from a copy matters because some fields keep their old value when the element lacks
    // them. A test can therefore tell a field that was read from one that was left alone.
    Band band = start;
    KXMLStorage storage(&point, 0);
    band.Store(storage);
    return band;
}

using KTestXML::Attr;

// Tolerances follow the stored text. Width is compared as Q and not as q, because the element
// holds Q with six decimals: rounding shifts it by at most 0.0000005, which 1e-6 covers. Flags,
// type and counts must match exactly.
void ExpectSameBand(const Band& a, const Band& b)
{
    EXPECT_NEAR(a.logFrequency, b.logFrequency, 1e-11);
    EXPECT_NEAR(a.gainDb, b.gainDb, 1e-10);
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_NEAR(a.GetQ(), b.GetQ(), 1e-6);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NEAR(a.harmonicsDepth, b.harmonicsDepth, 1e-11);
    EXPECT_EQ(a.harmonicsMaxCount, b.harmonicsMaxCount);
    EXPECT_NEAR(a.harmonicsSemitones, b.harmonicsSemitones, 1e-10);
    EXPECT_EQ(a.harmonicsLinear, b.harmonicsLinear);
    for (int i = 0; i < KEqualizerHarmonicCount; ++i)
        EXPECT_EQ(a.harmonicEnabled[i], b.harmonicEnabled[i]) << "harmonic " << i;
}

}  // namespace

// The table steps by a factor of 10^(1/3), about 2.1544, so three bands span a decade: 43.09,
// 92.83, 200, and so on up to 9283.18. The tolerance of 0.01 Hz covers the two decimals kept in
// the table.
TEST(KEqualizerBand, FreshModelHasTheDefaultBands)
{
    KEqualizerBase eq;
    const double hz[8] = {43.09, 92.83, 200.0, 430.89, 928.32, 2000.0, 4308.87, 9283.18};
    ASSERT_EQ(eq.GetBandCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const Band b = eq.GetBand(i);
        EXPECT_NEAR(std::pow(10.0, b.logFrequency), hz[i], 0.01) << i;
        // Only band 4 starts switched on. Tests that need silence from the other bands have to
        // switch this one off as well.
        EXPECT_EQ(b.enabled, i == 4) << i;
        EXPECT_EQ(b.gainDb, 0.0);
        EXPECT_NEAR(b.GetQ(), 0.7071, 1e-4);
        EXPECT_EQ(b.type, i == 0 ? KAudioFilters::LowShelf : i == 7 ? KAudioFilters::HighShelf : KAudioFilters::Peak);
        EXPECT_EQ(b.order, 0);
        EXPECT_TRUE(b.left && b.right);
        EXPECT_EQ(b.harmonicsDepth, 0.0);
        EXPECT_EQ(b.harmonicsMaxCount, 16);
        EXPECT_EQ(b.harmonicsSemitones, 12.0);
        EXPECT_FALSE(b.harmonicsLinear);
        for (uint8_t h : b.harmonicEnabled)
            EXPECT_EQ(h, 1);
    }
    EXPECT_EQ(eq.mode.load(), -1);
    EXPECT_EQ(eq.wet.load(), 1.0f);
    EXPECT_EQ(eq.autoListenBand.load(), -1);
    EXPECT_FALSE(eq.autoListenEnabled.load());
}

// ResetBands(false) must leave a model that already has its bands untouched, user edits included.
// Only the forced reset brings the gain of 7 back to 0.
TEST(KEqualizerBand, ResetWithoutForceKeepsExistingBands)
{
    KEqualizerBase eq;
    eq.EditBand(2, [](Band& b) { b.gainDb = 7.0; });
    eq.ResetBands(false);
    EXPECT_EQ(eq.GetBand(2).gainDb, 7.0);
    eq.ResetBands(true);
    EXPECT_EQ(eq.GetBand(2).gainDb, 0.0);
}

// The expected values fit Q = 10 - 9.95 * q^0.25, so q runs against Q: 0 is the narrowest band (Q
// 10) and 1 the widest (Q 0.05). For q 0.7609 the fourth root is 0.934, and 10 - 9.293 gives
// 0.707.
TEST(KEqualizerBand, QMappingBothWaysAndItsRange)
{
    EXPECT_DOUBLE_EQ(KEqualizerQFromNorm(0.0), 10.0);
    EXPECT_NEAR(KEqualizerQFromNorm(1.0), 0.05, 1e-15);
    EXPECT_NEAR(KEqualizerQFromNorm(KEqualizerDefaultQNorm), 0.7071, 1e-4);
    for (double Q : {0.05, 0.1, 0.7071, 1.0, 3.3, 9.99, 10.0})
        EXPECT_NEAR(KEqualizerQFromNorm(KEqualizerNormFromQ(Q)), Q, 1e-12) << Q;
    // Outside 0.05 .. 10 the Q is clamped before it becomes q: the far side of
    // the formula would turn a Q of 20 into the widest band.
    EXPECT_EQ(KEqualizerNormFromQ(20.0), 0.0);
    EXPECT_EQ(KEqualizerNormFromQ(0.0), 1.0);
    EXPECT_EQ(KEqualizerNormFromQ(-3.0), 1.0);
    // NaN passes no comparison, so it needs a defined result of its own; it ends as the widest
    // band, like a Q of 0.
    EXPECT_EQ(KEqualizerNormFromQ(NAN), 1.0);
    EXPECT_NEAR(KEqualizerNormFromQ(0.7071), 0.7609, 1e-4);

    // A stored Q of "0.7071" is the default width up to the stored digits.
    KXMLItem point("point");
    point.SetAttribute("q", "0.7071");
    // The text is about 0.000007 below the default Q of 0.707107. The mapping has a slope of about
    // a third there, so q moves by roughly 0.000002, well within the tolerance.
    EXPECT_NEAR(LoadPoint(point, Band()).q, KEqualizerDefaultQNorm, 2e-5);
}

// The four cases cover an untouched band, a shelf with changed basics, a pass filter with every
// harmonics setting changed, and values at the ends of their ranges, which the clamping on load
// must let through unchanged.
TEST(KEqualizerBand, StoreLoadRoundTripKeepsEveryField)
{
    std::vector<Band> cases(4);
    cases[0].Reset(4);
    cases[1].Reset(0);
    cases[1].gainDb = -13.25;
    cases[1].enabled = false;
    cases[1].SetQ(3.5);
    cases[1].order = 3;
    cases[1].left = false;
    cases[2].Reset(7);
    cases[2].type = KAudioFilters::HighPass6;  // one of the ids a prefix search would miss
    cases[2].harmonicsDepth = -0.37;
    cases[2].harmonicsMaxCount = 5;
    cases[2].harmonicsSemitones = 7.5;
    cases[2].harmonicsLinear = true;
    cases[2].right = false;
    cases[2].harmonicEnabled[0] = 0;
    cases[2].harmonicEnabled[15] = 0;
    cases[3].Reset(3);
    cases[3].type = KAudioFilters::LowPass6;
    cases[3].logFrequency = KLogFrequencyMax;
    cases[3].gainDb = 24.0;
    cases[3].q = 0.0;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        KXMLItem graph("Graph");
        KXMLItem* point = StorePoint(graph, cases[i]);
        // The start band uses index i, while the cases were reset with 4, 0, 7 and 3. Its type
        // differs from the stored one in every round and its frequency too, so a type or x that
        // was not read back shows as a mismatch.
        Band start;
        start.Reset(int32_t(i));
        ExpectSameBand(LoadPoint(*point, start), cases[i]);
    }
}

TEST(KEqualizerBand, DefaultsAreNotWritten)
{
    Band band;
    band.Reset(4);
    KXMLItem graph("Graph");
    KXMLItem* point = StorePoint(graph, band);
    EXPECT_EQ(Attr(*point, "enabled"), "<absent>");
    // Width has to be written even at its default, because a point without it loads as Q 0.05 and
    // not 0.7071.
    EXPECT_EQ(Attr(*point, "q"), "0.707107");  // the Q with six decimals, not q
    EXPECT_EQ(Attr(*point, "type"), "Peak");
    for (const char* name :
         {"Order", "Harmonics.Depth", "Harmonics.MaxCount", "Harmonics.Semitones", "Harmonics.Linear", "L", "R"})
        EXPECT_EQ(Attr(*point, name), "<absent>") << name;
    KXMLItem* harmonics = point->FindSubItem("Harmonics");
    ASSERT_NE(harmonics, nullptr);  // written always
    EXPECT_EQ(harmonics->GetAttributeCount(), 0);

    band.enabled = false;
    band.left = false;
    band.harmonicEnabled[3] = 0;
    // This adds a second element to graph, so nothing written for the default band can show up in
    // the checks that follow.
    point = StorePoint(graph, band);
    EXPECT_EQ(Attr(*point, "enabled"), "0");
    EXPECT_EQ(Attr(*point, "L"), "0");
    // Item names count from 0, so harmonicEnabled[3] is stored as Item3. Only a switched-off
    // harmonic leaves an attribute, as the empty child above shows.
    EXPECT_EQ(Attr(*point->FindSubItem("Harmonics"), "Item3"), "0");

    // Storing over an element that held non-defaults removes them.
    KXMLItem reuse("point");
    reuse.SetAttribute("Order", "4");
    reuse.SetAttribute("L", "0");
    Band plain;
    plain.Reset(1);
    // An attribute left over from an earlier save would be read back as a real setting, so storing
    // a default has to delete it and not merely skip it.
    KXMLStorage storage(&reuse, 1);
    plain.Store(storage);
    EXPECT_EQ(Attr(reuse, "Order"), "<absent>");
    EXPECT_EQ(Attr(reuse, "L"), "<absent>");
}

// Fields fall into two groups when their attribute is missing: x, y and type keep what the band
// had, the others go back to a fixed default. Start is given unusual values so that the two
// outcomes can be told apart.
TEST(KEqualizerBand, MissingAttributesGiveTheDefaults)
{
    Band start;
    start.Reset(2);
    start.type = KAudioFilters::Notch;
    start.order = 5;
    start.harmonicsDepth = 0.5;
    start.harmonicEnabled[2] = 0;
    KXMLItem point("point");
    const Band b = LoadPoint(point, start);
    EXPECT_EQ(b.logFrequency, start.logFrequency);  // x and y unchanged
    EXPECT_EQ(b.gainDb, start.gainDb);
    EXPECT_TRUE(b.enabled);
    EXPECT_NEAR(b.GetQ(), 0.05, 1e-12);       // a point without "q" is the widest band
    EXPECT_EQ(b.type, KAudioFilters::Notch);  // unchanged
    EXPECT_EQ(b.order, 0);
    EXPECT_EQ(b.harmonicsDepth, 0.0);
    EXPECT_EQ(b.harmonicsMaxCount, 16);
    EXPECT_EQ(b.harmonicsSemitones, 12.0);
    EXPECT_TRUE(b.left && b.right);
    EXPECT_EQ(b.harmonicEnabled[2], 0);  // read only when the child exists
}

// A value counts only if its whole text is a finite number. "3x" must not pass as 3, nor "1,5" as
// 1, and "nan" and "inf" are refused although common number parsers accept them. A refused value
// then behaves like a missing one: x and y stay, the others take their default.
TEST(KEqualizerBand, MalformedAttributesGiveTheDefaults)
{
    Band start;
    start.Reset(5);
    KXMLItem point("point");
    point.SetAttribute("x", "abc");
    point.SetAttribute("y", "nan");
    point.SetAttribute("enabled", "yes");
    point.SetAttribute("q", "wide");
    point.SetAttribute("type", "Shelfish");
    point.SetAttribute("Order", "3x");
    point.SetAttribute("Harmonics.Depth", "inf");
    point.SetAttribute("Harmonics.MaxCount", "");
    point.SetAttribute("Harmonics.Semitones", "1,5");
    point.SetAttribute("L", "-");
    KXMLItem* harmonics = point.AddSubItem("Harmonics");
    harmonics->SetAttribute("Item0", "off");
    // A good item beside a bad one shows that each is judged by itself: Item0 keeps its old 1, and
    // Item1 is still switched off.
    harmonics->SetAttribute("Item1", "0");
    const Band b = LoadPoint(point, start);
    EXPECT_EQ(b.logFrequency, start.logFrequency);
    EXPECT_EQ(b.gainDb, start.gainDb);
    EXPECT_TRUE(b.enabled);
    EXPECT_NEAR(b.GetQ(), 0.05, 1e-12);
    EXPECT_EQ(b.type, KAudioFilters::Peak);
    EXPECT_EQ(b.order, 0);
    EXPECT_EQ(b.harmonicsDepth, 0.0);
    EXPECT_EQ(b.harmonicsMaxCount, 16);
    EXPECT_EQ(b.harmonicsSemitones, 12.0);
    EXPECT_TRUE(b.left);
    EXPECT_EQ(b.harmonicEnabled[0], 1);
    EXPECT_EQ(b.harmonicEnabled[1], 0);
}

// Readable numbers outside the range are pulled to the nearest limit, unlike malformed ones, which
// fall back to the default. A Q of 20 must end at Q 10 and must not flip to the widest band.
TEST(KEqualizerBand, OutOfRangeValuesAreClampedOnLoad)
{
    KXMLItem point("point");
    point.SetAttribute("x", "1000");  // 10^1000 Hz
    point.SetAttribute("y", "-96");
    point.SetAttribute("q", "20");
    point.SetAttribute("Order", "50");
    point.SetAttribute("Harmonics.Depth", "-5");
    point.SetAttribute("Harmonics.MaxCount", "0");
    point.SetAttribute("Harmonics.Semitones", "100");
    Band b = LoadPoint(point, Band());
    EXPECT_EQ(b.logFrequency, KLogFrequencyMax);
    EXPECT_EQ(b.gainDb, -24.0);
    EXPECT_NEAR(b.GetQ(), 10.0, 1e-12);
    EXPECT_EQ(b.order, 9);
    EXPECT_EQ(b.harmonicsDepth, -1.0);
    EXPECT_EQ(b.harmonicsMaxCount, 1);
    EXPECT_EQ(b.harmonicsSemitones, 48.0);

    // The second pass overwrites three attributes to reach the opposite limits. Taken as a
    // logarithm, -4 means 0.0001 Hz, far below the lowest frequency.
    point.SetAttribute("x", "-4");
    point.SetAttribute("y", "1e300");
    point.SetAttribute("Harmonics.MaxCount", "99999999999");
    b = LoadPoint(point, Band());
    EXPECT_EQ(b.logFrequency, KLogFrequencyMin);
    EXPECT_EQ(b.gainDb, 24.0);
    EXPECT_EQ(b.harmonicsMaxCount, 16);  // beyond int32: unreadable, the default
}

TEST(KEqualizerBand, EveryBandTypeIdRoundTrips)
{
    for (int t = 0; t < KAudioFilters::BandFilterTypeCount; ++t)
    {
        Band band;
        band.type = t;
        KXMLItem graph("Graph");
        KXMLItem* point = StorePoint(graph, band);
        EXPECT_EQ(LoadPoint(*point, Band()).type, t) << t;
    }
}

// StoreBands in reading mode must start from reset, disabled bands. Otherwise a shorter list would
// leave settings of the previous one behind.
TEST(KEqualizerBand, LoadingTheListResetsAndDisablesFirst)
{
    KEqualizerBase source;
    for (int i = 0; i < 8; ++i)
        source.EditBand(i, [i](Band& b) {
            b.enabled = true;
            b.gainDb = i - 3.5;
            // The index only reaches 7, so the remainder is the index itself and the bands get
            // types 0 to 7.
            b.type = i % 9;
        });
    KXMLItem graph("Graph");
    {
        KXMLStorage storage(&graph, 1);
        source.StoreBands(storage);
    }
    EXPECT_EQ(graph.GetSubItemCount(), 8);

    KEqualizerBase target;
    // Without a reset or a full read this 11 would survive; the source has 6 - 3.5 = 2.5 dB in
    // band 6.
    target.EditBand(6, [](Band& b) { b.gainDb = 11.0; });
    {
        KXMLStorage storage(&graph, 0);
        target.StoreBands(storage);
    }
    for (int i = 0; i < 8; ++i)
        ExpectSameBand(target.GetBand(i), source.GetBand(i));

    // Two points: the first two bands come back, the rest stay at their
    // defaults but disabled.
    KXMLItem two("Graph");
    // This point has no "enabled" attribute, which reads as on, so band 0 is on after loading. The
    // "other" element further down must not be taken for a third point.
    two.AddSubItem("point")->SetAttribute("y", "3");
    two.AddSubItem("point")->SetAttribute("enabled", "0");
    two.AddSubItem("other");
    {
        KXMLStorage storage(&two, 0);
        target.StoreBands(storage);
    }
    EXPECT_TRUE(target.GetBand(0).enabled);
    EXPECT_EQ(target.GetBand(0).gainDb, 3.0);
    EXPECT_FALSE(target.GetBand(1).enabled);
    for (int i = 2; i < 8; ++i)
    {
        Band expected;
        expected.Reset(i);
        // Reset switches band 4 on, so the expected band has to be turned off by hand to match
        // what loading leaves.
        expected.enabled = false;
        ExpectSameBand(target.GetBand(i), expected);
    }

    // More than eight points: the ninth is ignored.
    KXMLItem nine("Graph");
    for (int i = 0; i < 9; ++i)
        nine.AddSubItem("point")->SetAttributeDouble("y", i);
    KXMLStorage storage(&nine, 0);
    target.StoreBands(storage);
    EXPECT_EQ(target.GetBand(7).gainDb, 7.0);
}

// Repeats the random draws outside the model and expects identical bands, so the order and number
// of draws are part of the contract. The old generator state is restored at the end, which is why
// the loop uses EXPECT and never a fatal ASSERT that would leave early.
TEST(KEqualizerBand, RandomizeFollowsTheSharedGenerator)
{
    const uint32_t saved = KSharedRandom::GetState();
    // 0.49 and 0.5 sit on both sides of the threshold at which type and enable are randomized too.
    for (double amount : {0.49, 0.5, 1.0})
    {
        SCOPED_TRACE(amount);
        KEqualizerBase eq;
        Band before[8];
        eq.GetBands(before);
        KSharedRandom::SetState(12345u);
        eq.RandomizeBands(amount);

        // Replay the generator by hand.
        uint32_t x = 12345u;
        const auto next = [&x] {
            x = KSharedRandom::Step(x);
            return x;
        };
        // Takes bits 16 to 30 of the state and scales them to 0 .. 1, so 2 * r() - 1 lies in -1 ..
        // 1.
        const auto r = [&] { return double((next() >> 16) & 0x7FFF) / 32767.0; };
        bool typeOrEnableChanged = false;
        for (int i = 0; i < 8; ++i)
        {
            const Band after = eq.GetBand(i);
            // An amount of 0.5 moves the frequency by up to 1.5 decades, the gain by up to 12 dB
            // and q by up to 0.5. Each draw sits in its own statement because r() advances x, and
            // the order must stay frequency, gain, width.
            const double f =
                std::clamp(before[i].logFrequency + 3 * amount * (2 * r() - 1), KLogFrequencyMin, KLogFrequencyMax);
            const double g = std::clamp(before[i].gainDb + 24 * amount * (2 * r() - 1), -24.0, 24.0);
            const double q = std::clamp(before[i].q + amount * (2 * r() - 1), 0.0, 1.0);
            EXPECT_DOUBLE_EQ(after.logFrequency, f);
            EXPECT_DOUBLE_EQ(after.gainDb, g);
            EXPECT_DOUBLE_EQ(after.q, q);
            int32_t type = before[i].type;
            bool enabled = before[i].enabled;
            if (amount >= 0.5)
            {
                type = int32_t((next() >> 16) % 9);
                enabled = ((next() >> 16) & 1) != 0;
            }
            EXPECT_EQ(after.type, type);
            EXPECT_EQ(after.enabled, enabled);
            typeOrEnableChanged |= after.type != before[i].type || after.enabled != before[i].enabled;
        }
        // Makes sure the seed really changes some type or enable at the larger amounts; otherwise
        // the comparisons above would prove little.
        EXPECT_EQ(typeOrEnableChanged, amount >= 0.5);
        // Equal end states mean that no draw was added or dropped: 3 per band below the threshold,
        // 5 from it on.
        EXPECT_EQ(KSharedRandom::GetState(), x);
    }
    KSharedRandom::SetState(saved);
}

namespace
{

// Replaces the hooks with counters, so a test can see which notifications a band edit causes. In
// Sent, first and last are both included in the reported range.
struct RecordingEqualizer : KEqualizerBase
{
    struct Sent
    {
        int32_t band, first, last;
    };
    std::vector<Sent> sent;
    int updates = 0, repaints = 0, refreshes = 0;

    void SendBandParameters(int32_t band, int32_t first, int32_t last) override { sent.push_back({band, first, last}); }
    void UpdateGlobalFilters() override { ++updates; }
    void RepaintEditor() override { ++repaints; }
    void RefreshBand(int32_t) override { ++refreshes; }
};

}  // namespace

TEST(KEqualizerBand, BandControlTagsChooseTheReportedParameters)
{
    // A number next to a false hasBand or hasField stands for a missing tag and must be ignored.
    struct Case
    {
        bool hasBand;
        int32_t band;
        bool hasField;
        int32_t field;
        bool reports;
        int32_t first, last;
    };
    // The last three cases must report nothing: no band tag, band 8 just past the last one, and
    // band -1.
    const Case cases[] = {
        {true, 2, true, 3, true, 3, 3},   // a Q control: only the Q
        {true, 5, false, 0, true, 0, 6},  // no tag 2: all seven
        {false, 0, true, 1, false, 0, 0}, {true, 8, false, 0, false, 0, 0}, {true, -1, true, 2, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        RecordingEqualizer eq;
        eq.OnBandControlChanged(c.hasBand, c.band, c.hasField, c.field);
        // Fatal on purpose, since the checks below read sent[0].
        ASSERT_EQ(eq.sent.size(), c.reports ? 1u : 0u);
        if (!c.reports)
        {
            EXPECT_EQ(eq.updates, 0);
            continue;
        }
        EXPECT_EQ(eq.sent[0].band, c.band);
        EXPECT_EQ(eq.sent[0].first, c.first);
        EXPECT_EQ(eq.sent[0].last, c.last);
        EXPECT_EQ(eq.updates, 1);
        EXPECT_EQ(eq.repaints, 1);
    }
    RecordingEqualizer eq;
    eq.OnBandChanged(1);
    ASSERT_EQ(eq.sent.size(), 1u);
    EXPECT_EQ(eq.sent[0].first, 0);
    EXPECT_EQ(eq.sent[0].last, 6);
    EXPECT_EQ(eq.updates, 1);
    EXPECT_EQ(eq.refreshes, 1);
}

// The first Attach shows everything: 300 pixels for three decades and 200 pixels for 48 dB. 2000
// Hz lies two decades above the lowest frequency, hence pixel 200, and pixel 60 is 50 above the
// middle, which is 50 / 200 * 48 = 12 dB.
TEST(KEqualizerBand, ViewMappingOfTheWholeRange)
{
    KEqualizerViewMapping m;
    m.Attach(0, 10, 300, 210, 0.0, 1.0, 0.0, 1.0, nullptr);
    EXPECT_NEAR(m.xScale, 100.0, 1e-9);  // three decades over 300 pixels
    EXPECT_NEAR(m.XToPixel(KLogFrequencyMin), 0.0, 1e-9);
    EXPECT_NEAR(m.XToPixel(std::log10(2000.0)), 200.0, 1e-9);
    EXPECT_NEAR(m.YToPixel(0.0), 110.0, 1e-9);  // halfway between top and bottom
    EXPECT_NEAR(m.YToPixel(24.0), 10.0, 1e-9);
    EXPECT_NEAR(m.YToPixel(-24.0), 210.0, 1e-9);
    EXPECT_NEAR(m.PixelToX(150.0), KLogFrequencyMin + 1.5, 1e-12);
    EXPECT_NEAR(m.PixelToY(60.0), 12.0, 1e-12);
    EXPECT_NEAR(m.yNormal, 1.0 / 48.0, 1e-15);

    const double range = 12.0;
    // The range pointer narrows the gain axis to -12 .. 12 dB, and the window 0.25 .. 0.75 leaves
    // its middle half, -6 .. 6. The x window starts halfway through three decades, so the left
    // edge is 1.5 above the minimum.
    m.Attach(0, 0, 100, 100, 0.5, 1.0, 0.25, 0.75, &range);
    EXPECT_NEAR(m.XToPixel(KLogFrequencyMin + 1.5), 0.0, 1e-9);
    EXPECT_NEAR(m.YToPixel(-6.0), 100.0, 1e-9);
    EXPECT_NEAR(m.YToPixel(6.0), 0.0, 1e-9);

    m.Attach(5, 5, 5, 5, 0.3, 0.3, 0.0, 1.0, nullptr);  // an empty view divides by nothing
    EXPECT_TRUE(std::isfinite(m.xScale) && std::isfinite(m.xInverseScale));
}

// The value object works directly on band, so parsing changes band.q and band has to outlive it.
// The returned bool tells whether q moved, not whether the text was readable: "20" is clamped to Q
// 10, where the band already is, and gives false.
TEST(KEqualizerBand, QValueTextAndParsing)
{
    Band band;
    KEqualizerValueQ value(band);
    EXPECT_EQ(value.GetValueName(), KString("0.71"));
    value.ParseValueName("0.7071");
    EXPECT_NEAR(band.q, 0.7609, 1e-4);
    EXPECT_TRUE(value.ParseValueName("10"));
    EXPECT_EQ(band.q, 0.0);
    EXPECT_FALSE(value.ParseValueName("20"));  // clamped to Q 10: no move
    EXPECT_EQ(band.q, 0.0);
    EXPECT_TRUE(value.ParseValueName("0.01"));
    EXPECT_EQ(band.q, 1.0);
    EXPECT_EQ(value.GetValueName(), KString("0.05"));
}
