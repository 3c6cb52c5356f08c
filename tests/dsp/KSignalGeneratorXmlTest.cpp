// The signal generator's fields, defaults, copy and stored form: written, read back and equal;
// the older forms; damaged and hostile elements give a clear KException or clamped values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestRandom.h"
#include "common/KTestXML.h"
#include "dsp/KSignalGenerator.h"
#include "io/KXMLItem.h"

namespace
{

// Samples in one period: customSample holds N floats, so its stored block is N * 4 = 32768 bytes.
// The output table is longer by at least one entry, as the copy test reads outputTable[N].
constexpr int N = 8192;
using KTestXML::Attr;

// The tables are arrays inside the generator itself, customSample alone taking 32768 bytes, so
// generators live on the heap and not on a test's stack.
std::unique_ptr<KSignalGenerator> MakeGenerator() { return std::make_unique<KSignalGenerator>(); }

// The names come in the order the element holds its children, so comparing the result with a list
// checks order and count as well as presence.
std::vector<std::string> ChildNames(const KXMLItem& item)
{
    std::vector<std::string> names;
    for (const KXMLItem* child : item.GetSubItems())
        names.push_back(child->GetName().ToUTF8());
    return names;
}

// A generator in the mode "Normal" with every stored field away from its default.
void MakeNormal(KSignalGenerator& g)
{
    // The plain numbers here are sums of a few powers of two. They survive the trip through
    // decimal text exactly, so the comparisons can use EXPECT_EQ without a tolerance.
    g.shape = 7.25;
    g.smoothness = 0.125;
    g.envelopeDepth = 0.375;
    // The envelope starts with four points and now has five; the tests that expect Count() == 5 or
    // five "Point" children rely on this.
    g.envelope.AddPoint(0.5, 0.5, 0.25);
    g.envelope.SortPoints();
    // Only items 0 to 4 are stored. The whole-array comparison after a load still holds because
    // entries 5 to 31 keep the constructor's values in both generators.
    g.stepCount = 5;
    g.stepSequencer = 0.5;
    g.stepBaseLowest = 0;
    // Step values are written with six decimals, as in "0.250000", so a value used here must be
    // exact within six decimals or the round trip would no longer be equal.
    const double values[5] = {0.25, -0.5, 0.75, -1.0, 0.125};
    for (int i = 0; i < 5; ++i)
        g.stepValues[i] = values[i];
    // Two shapes are set and the others stay 0, which lets the tests see both a written Types
    // attribute and one left out.
    g.stepShapes[1] = 3;
    g.stepShapes[3] = 36;
    for (int k = 0; k < N; ++k)
        g.customSample[k] = static_cast<float>(std::sin(k * 0.001) * 0.9);
    g.hasCustomSample = 1;
    g.customMorph = 0.625;
    g.operations.phase = 0.125;
    g.operations.skew = -0.25;
    g.operations.fullSkew = 0.5;
    g.operations.halve = -0.375;
    // Amplitudes use slots 0 and 6, phases slots 0 and 4, so a mix-up of the two arrays or a
    // shifted index shows in the comparison.
    g.operations.harmonicAmplitude[0] = 0.5;
    g.operations.harmonicPhase[0] = 0.25;
    g.operations.harmonicAmplitude[6] = -0.75;
    g.operations.harmonicPhase[4] = 0.5;
    g.operations.transformEnabled = 1;
    g.operations.transform.AddPoint(0.5, 0.25);
    g.operations.transform.SortPoints();
    // This transform gets a point while its enable flag stays 0: the points are stored and read
    // whether or not the transform is switched on.
    g.operations.amplitudeTransform.AddPoint(0.0, 0.5);
    g.operations.amplitudeTransform.SortPoints();
    g.currentPresetIndex = 3;
    // The fields above were set directly, which leaves the output table behind. Without this call
    // it would differ from the table a loaded generator computes, and ExpectSameGenerator would
    // fail.
    g.ComputeWaveTable();
}

// Fills the harmonics for the mode 1. All 256 entries are filled although count is 40, so tests
// can tell the stored entries 0 to 39 from the rest.
void MakeHarmonics(KSignalGenerator& g)
{
    g.mode = 1;
    g.harmonics.count = 40;
    // The range 0 to 1 matters: loading holds magnitudes to it, so a larger value would come back
    // changed.
    const std::vector<float> m = KTestRandom::Random(256, 11, 0.0f, 1.0f);
    const std::vector<float> p = KTestRandom::Random(256, 12, 0.0f, 1.0f);
    std::copy(m.begin(), m.end(), g.harmonics.magnitudes);
    std::copy(p.begin(), p.end(), g.harmonics.phases);
    g.harmonics.harmonicity = -0.25;
    g.harmonics.slope = 0.75;
    g.harmonics.fullness = 0.125;
    g.harmonics.fundamentalMinimum = 0.5;
    g.harmonics.seed = 0xF123456789ABCDEFull;  // beyond the signed range: stored negative
    g.harmonics.sampleRatio = 0.25;
    g.harmonics.samplePosition = 0.625;
    // The path has a letter outside ASCII, so the tests also cover text that takes more than one
    // byte per character in UTF-8.
    g.harmonics.sampleFilePath = KString::FromUTF8("/home/user/samples/piano é.wav");
    g.harmonics.sharpen = -0.5;
    g.harmonics.noise = 0.25;
    g.harmonics.clean = 0.125;
    g.harmonics.compress = 0.375;
    g.harmonics.harmonize = 0.0625;
    g.ComputeWaveTable();
}

void ExpectSameEnvelope(const KEnvelope& a, const KEnvelope& b, const char* what)
{
    // ASSERT_EQ leaves this helper when the counts differ, so the loop does not ask b for points
    // it lacks. The calling test goes on with its next check.
    ASSERT_EQ(a.Count(), b.Count()) << what;
    for (int i = 0; i < a.Count(); ++i)
    {
        EXPECT_EQ(a.Point(i).x, b.Point(i).x) << what << " " << i;
        EXPECT_EQ(a.Point(i).y, b.Point(i).y) << what << " " << i;
        EXPECT_EQ(a.Point(i).c, b.Point(i).c) << what << " " << i;
        EXPECT_EQ(a.Point(i).flags, b.Point(i).flags) << what << " " << i;
        EXPECT_EQ(a.Point(i).type, b.Point(i).type) << what << " " << i;
    }
}

// Compares exactly, without tolerance. It leaves out currentPresetIndex, the rates, the loaded
// sample and the analysis message; a test that cares about one of these checks it itself.
void ExpectSameGenerator(const KSignalGenerator& a, const KSignalGenerator& b)
{
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.smoothness, b.smoothness);
    EXPECT_EQ(a.envelopeDepth, b.envelopeDepth);
    ExpectSameEnvelope(a.envelope, b.envelope, "envelope");
    EXPECT_EQ(a.stepCount, b.stepCount);
    EXPECT_EQ(a.stepSequencer, b.stepSequencer);
    EXPECT_EQ(a.stepBaseLowest, b.stepBaseLowest);
    for (int i = 0; i < KSignalGenerator::StepCount; ++i)
    {
        EXPECT_EQ(a.stepValues[i], b.stepValues[i]) << i;
        EXPECT_EQ(a.stepShapes[i], b.stepShapes[i]) << i;
    }
    EXPECT_EQ(a.hasCustomSample, b.hasCustomSample);
    EXPECT_EQ(a.customMorph, b.customMorph);
    // Compares bytes, not numbers: 0.0 and -0.0 would count as different, and NaNs with equal bits
    // as the same.
    EXPECT_EQ(0, std::memcmp(a.customSample, b.customSample, sizeof(a.customSample)));
    EXPECT_EQ(a.operations.phase, b.operations.phase);
    EXPECT_EQ(a.operations.skew, b.operations.skew);
    EXPECT_EQ(a.operations.fullSkew, b.operations.fullSkew);
    EXPECT_EQ(a.operations.halve, b.operations.halve);
    for (int h = 0; h < 7; ++h)
    {
        EXPECT_EQ(a.operations.harmonicAmplitude[h], b.operations.harmonicAmplitude[h]) << h;
        EXPECT_EQ(a.operations.harmonicPhase[h], b.operations.harmonicPhase[h]) << h;
    }
    EXPECT_EQ(a.operations.transformEnabled, b.operations.transformEnabled);
    EXPECT_EQ(a.operations.amplitudeTransformEnabled, b.operations.amplitudeTransformEnabled);
    ExpectSameEnvelope(a.operations.transform, b.operations.transform, "transform");
    ExpectSameEnvelope(a.operations.amplitudeTransform, b.operations.amplitudeTransform, "amplitude transform");
    const KSignalGeneratorHarmonics& x = a.harmonics;
    const KSignalGeneratorHarmonics& y = b.harmonics;
    EXPECT_EQ(x.count, y.count);
    // Covers the whole array, past count too. The mode "Normal" stores no harmonics, so a test
    // that loads such an element must first make both harmonics equal, or this and the seed
    // comparison fail.
    EXPECT_EQ(0, std::memcmp(x.magnitudes, y.magnitudes, sizeof(x.magnitudes)));
    EXPECT_EQ(0, std::memcmp(x.phases, y.phases, sizeof(x.phases)));
    EXPECT_EQ(x.harmonicity, y.harmonicity);
    EXPECT_EQ(x.slope, y.slope);
    EXPECT_EQ(x.fullness, y.fullness);
    EXPECT_EQ(x.fundamentalMinimum, y.fundamentalMinimum);
    EXPECT_EQ(x.seed, y.seed);
    EXPECT_EQ(x.sampleRatio, y.sampleRatio);
    EXPECT_EQ(x.samplePosition, y.samplePosition);
    EXPECT_EQ(x.sampleFilePath.ToUTF8(), y.sampleFilePath.ToUTF8());
    EXPECT_EQ(x.sharpen, y.sharpen);
    EXPECT_EQ(x.noise, y.noise);
    EXPECT_EQ(x.clean, y.clean);
    EXPECT_EQ(x.compress, y.compress);
    EXPECT_EQ(x.harmonize, y.harmonize);
    // Needs both tables to be up to date: after changing fields by hand, call ComputeWaveTable
    // before comparing.
    EXPECT_EQ(0, std::memcmp(a.outputTable, b.outputTable, sizeof(a.outputTable)));
}

// ---------------------------------------------------------------- fields and defaults

TEST(KSignalGeneratorModel, TheConstructorBuildsTheDefaults)
{
    auto g = MakeGenerator();
    EXPECT_EQ(g->mode, 0);
    EXPECT_EQ(g->shape, 5.0);
    EXPECT_EQ(g->firstRate, 1.0);
    EXPECT_EQ(g->secondRate, 1.0);
    EXPECT_EQ(g->periodRatio, 1.0);
    EXPECT_EQ(g->tableIncrement, 8192.0);
    ASSERT_EQ(g->envelope.Count(), 4);
    const struct
    {
        double x, y;
        uint32_t flags;
    } points[4] = {{0, 0, 0x0F}, {0.25, 1, 0x0C}, {0.75, -1, 0x0C}, {1, 0, 0x0F}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g->envelope.Point(i).x, points[i].x) << i;
        EXPECT_EQ(g->envelope.Point(i).y, points[i].y) << i;
        EXPECT_EQ(g->envelope.Point(i).flags, points[i].flags) << i;
    }
    EXPECT_EQ(g->envelope.yMin, -1.0);
    EXPECT_EQ(g->envelope.yMax, 1.0);
    EXPECT_EQ(g->envelope.storeRange, 0);
    EXPECT_EQ(g->stepCount, 8);
    // All 32 steps are filled with 1, -1, 1, ... although only 8 are in use. Later tests count on
    // this, for example on -1.0 in the odd entry 9 staying put.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(g->stepValues[i], i % 2 == 0 ? 1.0 : -1.0) << i;
        EXPECT_EQ(g->stepShapes[i], 0) << i;
    }
    EXPECT_EQ(g->stepBaseLowest, 1);
    EXPECT_EQ(g->smoothingKernel.HalfWidth(), 1);
    EXPECT_EQ(g->harmonics.count, 32);
    EXPECT_EQ(g->harmonics.magnitudes[0], 1.0f);
    EXPECT_EQ(g->harmonics.magnitudes[1], 0.0f);
    EXPECT_EQ(g->GetLockPointer(), &g->lock);
}

// The checks fall in two groups: what SetDefaults keeps, then what it resets. The sample data
// stays in customSample, but hasCustomSample goes to 0, so the flag and not the data says whether
// there is a sample.
TEST(KSignalGeneratorModel, SetDefaultsKeepsShapeEnvelopesStepsAndSample)
{
    auto g = MakeGenerator();
    MakeNormal(*g);
    g->harmonics.count = 7;
    g->harmonics.noise = 0.5;
    // Taken before the reset, because SetDefaults does not return the seed to a fixed value but
    // replaces it.
    const uint64_t seed = g->harmonics.seed;
    g->SetDefaults();
    EXPECT_EQ(g->shape, 7.25);
    EXPECT_EQ(g->envelope.Count(), 5);
    EXPECT_EQ(g->operations.transform.Count(), 3);
    EXPECT_EQ(g->operations.amplitudeTransform.Count(), 3);
    EXPECT_EQ(g->stepCount, 5);
    EXPECT_EQ(g->stepValues[2], 0.75);
    EXPECT_EQ(g->stepShapes[3], 36);
    // Entry 1000 was filled with sin(1000 * 0.001) * 0.9, that is sin(1.0) * 0.9. EXPECT_FLOAT_EQ
    // leaves room for rounding in the product.
    EXPECT_FLOAT_EQ(g->customSample[1000], static_cast<float>(std::sin(1.0) * 0.9));

    EXPECT_EQ(g->envelopeDepth, 0.0);
    EXPECT_EQ(g->stepSequencer, 0.0);
    EXPECT_EQ(g->customMorph, 0.0);
    EXPECT_EQ(g->smoothness, 0.0);
    EXPECT_EQ(g->hasCustomSample, 0);
    EXPECT_EQ(g->stepBaseLowest, 1);
    EXPECT_EQ(g->operations.phase, 0.0);
    EXPECT_EQ(g->operations.halve, 0.0);
    EXPECT_EQ(g->operations.harmonicAmplitude[6], 0.0);
    EXPECT_EQ(g->operations.transformEnabled, 0);
    EXPECT_EQ(g->harmonics.count, 32);
    EXPECT_EQ(g->harmonics.noise, 0.0);
    EXPECT_NE(g->harmonics.seed, seed);
}

TEST(KSignalGeneratorModel, AssignCopiesEverythingButTheLock)
{
    auto source = MakeGenerator();
    MakeNormal(*source);
    // MakeNormal leaves the loaded sample, the message and the rates alone, so they are set here
    // and checked one by one after the copy.
    source->harmonics.loadedSample.Resize(1, 44100.0, 100, true);
    source->harmonics.loadedSample.GetChannelData(0)[5] = 0.5f;
    source->harmonics.analysisMessage = KString("analysed");
    source->firstRate = 4.0;
    source->ComputeWaveTable();

    auto copy = MakeGenerator();
    // Differs from both the default and the source's 3, so the check for 9 below proves that
    // Assign left it alone.
    copy->currentPresetIndex = 9;
    copy->Assign(*source);
    ExpectSameGenerator(*source, *copy);
    EXPECT_EQ(copy->firstRate, 4.0);
    EXPECT_EQ(copy->tableIncrement, source->tableIncrement);
    EXPECT_EQ(copy->harmonics.loadedSample.GetFrames(), 100);
    EXPECT_EQ(copy->harmonics.loadedSample.GetChannelData(0)[5], 0.5f);
    EXPECT_EQ(copy->harmonics.analysisMessage.ToUTF8(), "analysed");
    EXPECT_EQ(copy->currentPresetIndex, 9) << "the preset index belongs to the copy's own manager";

    // Each guards its tables with its own lock, and the points are copies.
    EXPECT_EQ(copy->GetLockPointer(), &copy->lock);
    // Point 0 had y = 0. If the envelopes shared their points, this change would show in the copy.
    source->envelope.Point(0).y = 0.5;
    EXPECT_EQ(copy->envelope.Point(0).y, 0.0);
    source.reset();
    copy->ComputeWaveTable();  // the source is gone: nothing of it is used
    // The entry at index 8192, one past the period, repeats entry 0.
    EXPECT_EQ(copy->outputTable[N], copy->outputTable[0]);

    // An empty sample copies as empty.
    auto other = MakeGenerator();
    // The copy holds 100 frames at this point, so Assign has to drop them and not merely skip an
    // empty source.
    copy->Assign(*other);
    EXPECT_EQ(copy->harmonics.loadedSample.GetFrames(), 0);
}

// ---------------------------------------------------------------- round trips

TEST(KSignalGeneratorXml, TheModeNormalIsReadBackEqual)
{
    auto a = MakeGenerator();
    MakeNormal(*a);
    KXMLItem stored("value");
    a->Store(stored);

    auto b = MakeGenerator();
    b->harmonics.Assign(a->harmonics);  // not stored in this mode; it must stay as it is
    b->LoadFromXml(stored);
    ExpectSameGenerator(*a, *b);
    EXPECT_EQ(b->currentPresetIndex, 3);

    // Storing the loaded generator must give the same tree again. This also catches data that is
    // stored but not compared in ExpectSameGenerator.
    KXMLItem again("value");
    b->Store(again);
    EXPECT_TRUE(KTestXML::SameTree(stored, again));
}

// A default generator (window states and presets of untouched generators) keeps its custom shape:
// its envelope's four points survive a save and a load into a generator of another shape.
TEST(KSignalGeneratorXml, ADefaultGeneratorIsReadBackEqual)
{
    auto a = MakeGenerator();
    KXMLItem stored("value");
    a->Store(stored);

    auto b = MakeGenerator();
    b->harmonics.Assign(a->harmonics);  // not stored in this mode
    // The target gets a single point at another place. Four points after the load mean the stored
    // ones replaced it; adding to it would give five, and leaving the envelope alone would give
    // one.
    b->envelope.ClearPoints();
    b->envelope.AddPoint(0.5, 0.5);
    b->LoadFromXml(stored);
    // Stops the test here when the envelope was not replaced, before the long field comparison
    // adds its own failures.
    ASSERT_EQ(b->envelope.Count(), 4);
    ExpectSameGenerator(*a, *b);
}

TEST(KSignalGeneratorXml, TheModeHarmonicsIsReadBackEqual)
{
    auto a = MakeGenerator();
    MakeHarmonics(*a);
    // The element is called "preset" here and "value" in most other tests: storing and loading
    // work on the element they are given, whatever its name.
    KXMLItem stored("preset");
    a->Store(stored);

    auto b = MakeGenerator();
    // Neither the default 32 nor the stored 40, so the count checked below can only come from the
    // element.
    b->harmonics.count = 3;
    b->LoadFromXml(stored);
    EXPECT_EQ(b->mode, 1);
    EXPECT_EQ(b->harmonics.count, 40);
    // Compares the first 40 entries only. Entries 40 to 255 are not stored, so b keeps its own
    // there, and ExpectSameGenerator would not fit.
    for (int k = 0; k < 40; ++k)
    {
        EXPECT_EQ(b->harmonics.magnitudes[k], a->harmonics.magnitudes[k]) << k;
        EXPECT_EQ(b->harmonics.phases[k], a->harmonics.phases[k]) << k;
    }
    EXPECT_EQ(b->harmonics.seed, a->harmonics.seed);
    EXPECT_EQ(b->harmonics.sampleFilePath.ToUTF8(), "/home/user/samples/piano é.wav");
    EXPECT_EQ(b->harmonics.harmonize, 0.0625);
    EXPECT_EQ(b->harmonics.sharpen, -0.5);
    // The tables match although a has random values past entry 39 that b never received, so
    // entries beyond count do not reach the table.
    EXPECT_EQ(0, std::memcmp(a->outputTable, b->outputTable, sizeof(a->outputTable)));

    KXMLItem again("preset");
    b->Store(again);
    EXPECT_TRUE(KTestXML::SameTree(stored, again));
}

// ---------------------------------------------------------------- the written form

TEST(KSignalGeneratorXml, TheModeNormalWritesItsAttributesAndChildrenInOrder)
{
    auto g = MakeGenerator();
    MakeNormal(*g);
    KXMLItem e("value");
    g->Store(e);
    EXPECT_EQ(Attr(e, "Mode"), "Normal");
    EXPECT_EQ(Attr(e, "value"), "7.25");
    EXPECT_EQ(Attr(e, "Smoothness"), "0.125");
    EXPECT_EQ(Attr(e, "EnvelopeDepth"), "0.375");
    EXPECT_EQ(Attr(e, "CurrentPresetIndex"), "3");
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Envelope", "Step", "CustomSample", "Operations"}));
    // Parentheses, not braces: this builds five strings "Point", for the four default points and
    // the one MakeNormal added.
    EXPECT_EQ(ChildNames(*e.FindSubItem("Envelope")), std::vector<std::string>(5, "Point"));

    const KXMLItem& step = *e.FindSubItem("Step");
    EXPECT_EQ(Attr(step, "StepItemCount"), "5");
    EXPECT_EQ(Attr(step, "StepDepth"), "0.5");
    EXPECT_EQ(Attr(step, "StepBaseLowest"), "0");
    // Step items have a fixed six decimals, while the other numbers are written in their short
    // form, such as "7.25".
    EXPECT_EQ(Attr(step, "Item0"), "0.250000");
    EXPECT_EQ(Attr(step, "Item3"), "-1.000000");
    // With a count of 5 the last item is Item4. Attr gives "<absent>" for an attribute that does
    // not exist, which keeps it apart from an empty one.
    EXPECT_EQ(Attr(step, "Item5"), "<absent>");
    // A shape of 0 is not written; its absence means 0 on loading.
    EXPECT_EQ(Attr(step, "Types0"), "<absent>");
    EXPECT_EQ(Attr(step, "Types1"), "3");
    EXPECT_EQ(Attr(step, "Types3"), "36");

    const KXMLItem& custom = *e.FindSubItem("CustomSample");
    EXPECT_EQ(Attr(custom, "Depth"), "0.625");
    std::vector<float> block(N);
    // Reads all 32768 bytes back, so the block is checked by its content and not by its text.
    custom.ReadBinaryInto(block.data(), N * 4, true);
    EXPECT_EQ(0, std::memcmp(block.data(), g->customSample, N * 4));
    const std::string hex = custom.GetText().ToUTF8();
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    const KXMLItem& ops = *e.FindSubItem("Operations");
    EXPECT_EQ(Attr(ops, "Phase"), "0.125");
    EXPECT_EQ(Attr(ops, "Skew"), "-0.25");
    EXPECT_EQ(Attr(ops, "FullSkew"), "0.5");
    EXPECT_EQ(Attr(ops, "Halve"), "-0.375");
    // The number in the name is the array index plus 2: slot 0 is Harmonic2, slot 6 is Harmonic8
    // and phase slot 4 is HarmonicPhase6. Slot 1 is 0, so Harmonic3 is left out.
    EXPECT_EQ(Attr(ops, "Harmonic2"), "0.5");
    EXPECT_EQ(Attr(ops, "HarmonicPhase2"), "0.25");
    EXPECT_EQ(Attr(ops, "Harmonic8"), "-0.75");
    EXPECT_EQ(Attr(ops, "HarmonicPhase6"), "0.5");
    EXPECT_EQ(Attr(ops, "Harmonic3"), "<absent>");
    EXPECT_EQ(Attr(ops, "TransformEnable"), "1");
    EXPECT_EQ(Attr(ops, "AmplitudeTransformEnable"), "<absent>");
    EXPECT_EQ(ChildNames(ops), (std::vector<std::string>{"Transform", "AmplitudeTransform"}));
}

TEST(KSignalGeneratorXml, StoringAgainRemovesWhatBecameZero)
{
    auto g = MakeGenerator();
    MakeNormal(*g);
    KXMLItem e("value");
    // Puts a Step with an Item0 child in place before storing. Store reuses that Step but must
    // remove the child, or the element would hold the same item in two forms.
    e.AddSubItem("Step")->AddSubItem("Item0")->SetAttribute("value", "0.5");  // an older child goes
    g->Store(e);
    EXPECT_TRUE(e.FindSubItem("Step")->FindSubItem("Item0") == nullptr);

    g->stepShapes[1] = 0;
    // This is written only when it is 0: an absent attribute means 1, and leaving an old "0"
    // behind would bring the wrong value back.
    g->stepBaseLowest = 1;
    // Not exactly zero, yet so small that it counts as zero and its attribute is removed.
    g->operations.phase = 1e-60;
    g->operations.harmonicAmplitude[0] = 0.0;
    g->operations.transformEnabled = 0;
    // customMorph is still 0.625, but without a sample the whole CustomSample element goes, its
    // Depth included.
    g->hasCustomSample = 0;
    g->envelope.ClearPoints();
    g->envelope.AddPoint(0.5, 0.5);
    g->Store(e);
    const KXMLItem& step = *e.FindSubItem("Step");
    EXPECT_EQ(Attr(step, "Types1"), "<absent>");
    EXPECT_EQ(Attr(step, "StepBaseLowest"), "<absent>");
    const KXMLItem& ops = *e.FindSubItem("Operations");
    EXPECT_EQ(Attr(ops, "Phase"), "<absent>");
    EXPECT_EQ(Attr(ops, "Harmonic2"), "<absent>");
    EXPECT_EQ(Attr(ops, "TransformEnable"), "<absent>");
    // Step comes first because it was in the element before the first Store; the elements created
    // later follow it.
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Step", "Envelope", "Operations"}))
        << "no sample is stored, and none is left to load";
    // The five points of the first Store are replaced by one and not added to.
    EXPECT_EQ(e.FindSubItem("Envelope")->GetSubItemCount(), 1);

    auto back = MakeGenerator();
    back->LoadFromXml(e);
    EXPECT_EQ(back->hasCustomSample, 0);
    EXPECT_EQ(back->stepBaseLowest, 1);
}

TEST(KSignalGeneratorXml, TheModeHarmonicsWritesOnlyItsOwnData)
{
    auto g = MakeGenerator();
    MakeHarmonics(*g);
    KXMLItem e("value");
    g->Store(e);
    EXPECT_EQ(Attr(e, "Mode"), "Harmonics");
    EXPECT_EQ(Attr(e, "value"), "<absent>");
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Harmonics"}));
    const KXMLItem& h = *e.FindSubItem("Harmonics");
    EXPECT_EQ(ChildNames(h), (std::vector<std::string>{"Magnitudes", "Phases"}));
    EXPECT_EQ(Attr(h, "Count"), "40");
    EXPECT_EQ(Attr(h, "Harmonicity"), "-0.25");
    // The seed is unsigned but written as a signed number: 0xF123456789ABCDEF becomes
    // -1070935975390360081. Loading has to turn it back into the same 64 bits.
    EXPECT_EQ(Attr(h, "Seed"), std::to_string(static_cast<int64_t>(0xF123456789ABCDEFull)));
    EXPECT_EQ(Attr(h, "SampleRatio"), "0.25");
    EXPECT_EQ(Attr(h, "SamplePosition"), "0.625");
    EXPECT_EQ(Attr(h, "PostProcess.Noise"), "0.25");
    std::vector<float> block(40);
    // 40 floats of 4 bytes make 160 bytes.
    h.FindSubItem("Magnitudes")->ReadBinaryInto(block.data(), 160, true);
    EXPECT_EQ(0, std::memcmp(block.data(), g->harmonics.magnitudes, 160));
    // Asking for one float more, 164 bytes, must fail. This proves the block ends at count and
    // does not carry all 256 entries.
    std::vector<float> longer(41);
    KTestExceptions::ExpectException([&] { h.FindSubItem("Phases")->ReadBinaryInto(longer.data(), 164, true); },
                                     "Value doesn't have correct format.", 0);

    g->harmonics.noise = 0.0;
    g->Store(e);
    EXPECT_EQ(Attr(*e.FindSubItem("Harmonics"), "PostProcess.Noise"), "<absent>");
}

// ---------------------------------------------------------------- loading

TEST(KSignalGeneratorXml, AnEmptyElementLoadsAsTheDefaultsOfTheForm)
{
    auto g = MakeGenerator();
    MakeNormal(*g);
    // MakeNormal leaves this flag at 0, so it is set here; otherwise the check that loading clears
    // it would prove nothing.
    g->operations.amplitudeTransformEnabled = 1;
    g->harmonics.count = 17;
    KXMLItem e("value");
    // An absent value is treated in one of two ways. The depth, the sample flag, the morph and the
    // operations go back to 0; shape, smoothness, steps, envelope points, harmonics and preset
    // index keep what the generator had.
    g->LoadFromXml(e);
    EXPECT_EQ(g->mode, 0);
    EXPECT_EQ(g->envelopeDepth, 0.0);
    EXPECT_EQ(g->hasCustomSample, 0);
    EXPECT_EQ(g->customMorph, 0.0);
    EXPECT_EQ(g->operations.phase, 0.0);
    EXPECT_EQ(g->operations.skew, 0.0);
    EXPECT_EQ(g->operations.fullSkew, 0.0);
    EXPECT_EQ(g->operations.halve, 0.0);
    EXPECT_EQ(g->operations.harmonicAmplitude[0], 0.0);
    EXPECT_EQ(g->operations.harmonicPhase[4], 0.0);
    EXPECT_EQ(g->operations.transformEnabled, 0);
    EXPECT_EQ(g->operations.amplitudeTransformEnabled, 0);
    // Unchanged:
    EXPECT_EQ(g->shape, 7.25);
    EXPECT_EQ(g->smoothness, 0.125);
    EXPECT_EQ(g->envelope.Count(), 5);
    EXPECT_EQ(g->stepCount, 5);
    EXPECT_EQ(g->stepSequencer, 0.5);
    EXPECT_EQ(g->stepBaseLowest, 0);
    EXPECT_EQ(g->operations.transform.Count(), 3);
    EXPECT_EQ(g->harmonics.count, 17);
    EXPECT_EQ(g->currentPresetIndex, 3);
    // Loading changes the element it is given: a missing Operations child is created, empty and
    // without attributes. A caller cannot count on the tree staying as it was.
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Operations"}));
    EXPECT_EQ(e.FindSubItem("Operations")->GetAttributeCount(), 0);
}

TEST(KSignalGeneratorXml, ModesAndNamesAreReadWithoutRegardToCase)
{
    struct Case
    {
        const char* text;
        int mode;
    };
    // The whole word has to match, in any case. A part of it such as "Harmonic", an empty text or
    // an unknown word gives the mode 0.
    const Case cases[] = {{"Normal", 0}, {"Harmonics", 1}, {"harmonics", 1}, {"HARMONICS", 1},
                          {"", 0},       {"Bogus", 0},     {"Harmonic", 0}};
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        auto e = KTestXML::ParseXml(std::string("<value mode=\"") + c.text + "\" SMOOTHNESS=\"0.5\"/>");
        g->LoadFromXml(*e);
        EXPECT_EQ(g->mode, c.mode) << c.text;
        // In the mode 1 smoothness is not read, so it keeps the constructor's 0.0 although the
        // element says 0.5.
        EXPECT_EQ(g->smoothness, c.mode == 0 ? 0.5 : 0.0) << c.text;
    }
}

TEST(KSignalGeneratorXml, SmoothnessIsClampedAndThePositionOnlyByTheComputation)
{
    struct Case
    {
        const char* smoothness;
        double expected;
    };
    // Three outcomes: a finite number is clamped (1.5 to 1, -2 to 0), "nan" and "inf" are ignored
    // and leave the old value, and text that is no number reads as 0.
    const Case cases[] = {{"1.5", 1.0}, {"-2", 0.0}, {"0.25", 0.25}, {"nan", 0.125}, {"inf", 0.125}, {"abc", 0.0}};
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        // Neither 0 nor 1, so the result shows whether a value was ignored, read as 0 or clamped.
        g->smoothness = 0.125;
        auto e = KTestXML::ParseXml(std::string("<value Smoothness=\"") + c.smoothness + "\" value=\"20\"/>");
        g->LoadFromXml(*e);
        EXPECT_EQ(g->smoothness, c.expected) << c.smoothness;
        EXPECT_EQ(g->shape, 15.0) << "read as 20, then the computation holds it to 15";
    }
}

TEST(KSignalGeneratorXml, StepsReadEveryFormAndClampTheirCount)
{
    auto g = MakeGenerator();
    // Mixes the attribute form (Item0, Types0) with the older child form (Item1, Types2) in one
    // element. Item3 is missing within the count of 4, and Item9 lies beyond it.
    auto e = KTestXML::ParseXml(
        "<value Mode=\"Normal\"><Step StepItemCount=\"4\" StepDepth=\"0.75\" Item0=\"0.5\" Item2=\"-0.25\""
        " Types0=\"2\" Types3=\"99\" Item9=\"0.9\"><Item1 value=\"0.125\"/><Types2 value=\"-3\"/>"
        "</Step></value>");
    g->LoadFromXml(*e);
    EXPECT_EQ(g->stepCount, 4);
    EXPECT_EQ(g->stepSequencer, 0.75);
    EXPECT_EQ(g->stepBaseLowest, 1) << "true when absent";
    EXPECT_EQ(g->stepValues[0], 0.5);
    EXPECT_EQ(g->stepValues[1], 0.125) << "from the older child form";
    EXPECT_EQ(g->stepValues[2], -0.25);
    // A missing item within the count is set to 0, not left alone: the constructor had put -1.0
    // here.
    EXPECT_EQ(g->stepValues[3], 0.0) << "neither child nor attribute";
    EXPECT_EQ(g->stepValues[9], -1.0) << "beyond the count: unchanged";
    EXPECT_EQ(g->stepShapes[0], 2);
    // The child form gave -3, which is held to the lower end, 0.
    EXPECT_EQ(g->stepShapes[2], 0);
    EXPECT_EQ(g->stepShapes[3], KSignalGenerator::StepShapeMaximum);

    struct Case
    {
        const char* count;
        int expected;
    };
    // Counts end up in 1 to 32. "abc" reads as 0 and so becomes 1; "99999999999" does not fit in
    // 32 bits and must still give 32, not some wrapped number.
    const Case counts[] = {{"1000", 32}, {"33", 32}, {"32", 32}, {"-4", 1}, {"0", 1}, {"abc", 1}, {"99999999999", 32}};
    for (const Case& c : counts)
    {
        auto h = MakeGenerator();
        auto f = KTestXML::ParseXml(std::string("<value><Step StepItemCount=\"") + c.count +
                                    "\" StepBaseLowest=\"0\" Item31=\"2.5\"/></value>");
        h->LoadFromXml(*f);
        EXPECT_EQ(h->stepCount, c.expected) << c.count;
        EXPECT_EQ(h->stepBaseLowest, 0) << c.count;
        // Item31 is only within reach when the count is 32. Entry 31 starts at -1.0, so finding
        // 1.0 shows that 2.5 was read and clamped.
        if (c.expected == 32)
        {
            EXPECT_EQ(h->stepValues[31], 1.0) << "held to -1..1";
        }
    }
}

TEST(KSignalGeneratorXml, AnOlderItemChildWithoutValueFails)
{
    auto g = MakeGenerator();
    // Item1 lies within the count of 2, so it is looked up. A child that exists without its value
    // is an error, whereas a missing child simply reads as 0.
    auto e = KTestXML::ParseXml("<value><Step StepItemCount=\"2\"><Item1 other=\"1\"/></Step></value>");
    KTestExceptions::ExpectException([&] { g->LoadFromXml(*e); }, "Could not find required attribute (value).", 0);

    auto h = MakeGenerator();
    // The same rule for the older harmonics: Y2 is entry 2, the last one within the Count of 3.
    auto f = KTestXML::ParseXml("<value Mode=\"Harmonics\"><Harmonics Count=\"3\"><Y2/></Harmonics></value>");
    KTestExceptions::ExpectException([&] { h->LoadFromXml(*f); }, "Could not find required attribute (value).", 0);
}

TEST(KSignalGeneratorXml, TheOlderHarmonicsFormReadsItsAttributes)
{
    auto g = MakeGenerator();
    // Without data blocks the values come from attributes, X for magnitudes and Y for phases, each
    // of which may also be a child, like Y1 here. Entry 2 has neither and reads as 0.
    auto e = KTestXML::ParseXml(
        "<value Mode=\"Harmonics\"><Harmonics Count=\"4\" X0=\"0.5\" Y0=\"0.25\" X1=\"1\" X3=\"7\" Y3=\"nan\""
        " Harmonicity=\"0.125\"><Y1 value=\"0.75\"/></Harmonics></value>");
    g->LoadFromXml(*e);
    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->harmonics.count, 4);
    EXPECT_EQ(g->harmonics.magnitudes[0], 0.5f);
    EXPECT_EQ(g->harmonics.phases[0], 0.25f);
    EXPECT_EQ(g->harmonics.magnitudes[1], 1.0f);
    EXPECT_EQ(g->harmonics.phases[1], 0.75f);
    EXPECT_EQ(g->harmonics.magnitudes[2], 0.0f);
    EXPECT_EQ(g->harmonics.magnitudes[3], 1.0f) << "held to 0..1";
    EXPECT_EQ(g->harmonics.phases[3], 0.0f) << "not a number reads as 0";
    EXPECT_EQ(g->harmonics.harmonicity, 0.125);
    EXPECT_EQ(g->harmonics.slope, -0.5) << "absent: unchanged";
}

TEST(KSignalGeneratorXml, MagnitudesWithoutPhasesFailAndLeaveTheTable)
{
    auto a = MakeGenerator();
    MakeHarmonics(*a);
    KXMLItem e("value");
    a->Store(e);
    KXMLItem* h = e.FindSubItem("Harmonics");
    // With Magnitudes still there, loading takes the block form and does not fall back to the X
    // and Y attributes.
    h->DeleteSubItem(h->FindSubItem("Phases"));

    auto g = MakeGenerator();
    const float before = g->outputTable[1000];
    KTestExceptions::ExpectException([&] { g->LoadFromXml(e); }, "Value doesn't have correct format.", 0);
    // The missing child is created first, and then its empty text fails as a block, so the failed
    // load still leaves a new child in the element.
    EXPECT_TRUE(h->FindSubItem("Phases") != nullptr) << "created empty";
    // A failed load is not undone: the new magnitudes are in place while the output table still
    // belongs to the old state. Code that catches the exception and goes on using the generator
    // has to call ComputeWaveTable.
    EXPECT_EQ(g->harmonics.magnitudes[5], a->harmonics.magnitudes[5]) << "read before the failure";
    EXPECT_EQ(g->outputTable[1000], before) << "not recomputed";
}

TEST(KSignalGeneratorXml, ShortOrDamagedBlocksFailWithoutTouchingTheirTables)
{
    auto a = MakeGenerator();
    MakeNormal(*a);
    std::vector<float> half(N / 2, 0.5f);

    struct Case
    {
        const char* name;
        std::function<void(KXMLItem&)> damage;
    };
    // Each case must end in the same exception. The half block holds 4096 floats, 16384 bytes
    // where 32768 are needed.
    const Case cases[] = {
        {"half a sample", [&](KXMLItem& c) { c.WriteBinary(half.data(), N * 2, true); }},
        {"no text", [](KXMLItem& c) { c.SetText(KString()); }},
        {"not hexadecimal", [](KXMLItem& c) { c.SetText(KString("XYZ-not a block")); }},
        {"cut short", [](KXMLItem& c) { c.SetText(c.GetText().Mid(0, c.GetText().Length() / 2)); }},
        {"plain bytes", [&](KXMLItem& c) { c.WriteBinary(half.data(), N * 2, false); }},
    };
    for (const Case& c : cases)
    {
        KXMLItem e("value");
        a->Store(e);
        c.damage(*e.FindSubItem("CustomSample"));
        auto g = MakeGenerator();
        // Differs from the 0.5 in the half block and from the stored sine, so even a partly copied
        // block would be noticed.
        for (int k = 0; k < N; ++k)
            g->customSample[k] = 0.25f;
        KTestExceptions::ExpectException([&] { g->LoadFromXml(e); }, "Value doesn't have correct format.", 0);
        EXPECT_EQ(g->hasCustomSample, 0) << c.name;
        for (int k = 0; k < N; ++k)
            ASSERT_EQ(g->customSample[k], 0.25f) << c.name << " " << k;
    }
}

TEST(KSignalGeneratorXml, HarmonicCountsAreHeldToTheTablesBeforeAnyBlockIsRead)
{
    struct Case
    {
        const char* count;
        int expected;
    };
    // Counts are clamped to 1 to 256. The last case is the smallest 64-bit number, which must give
    // 1 as well.
    const Case cases[] = {{"100000", 256}, {"257", 256}, {"0", 1}, {"-1", 1}, {"x", 1}, {"-9223372036854775808", 1}};
    std::vector<float> full(256, 0.5f);
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        KXMLItem e("value");
        e.SetAttribute("Mode", "Harmonics");
        KXMLItem* h = e.AddSubItem("Harmonics");
        h->SetAttribute("Count", c.count);
        // The block holds all 256 entries, 1024 bytes. With a count of 1 only the first 4 bytes
        // are used: a block longer than the count is accepted, a shorter one is not.
        h->AddSubItem("Magnitudes")->WriteBinary(full.data(), 1024, true);
        h->AddSubItem("Phases")->WriteBinary(full.data(), 1024, true);
        g->LoadFromXml(e);
        EXPECT_EQ(g->harmonics.count, c.expected) << c.count;
        // Checks the last entry within the clamped count. For a count of 1 that is entry 0, whose
        // default is 1.0, so 0.5 proves it was read.
        EXPECT_EQ(g->harmonics.magnitudes[c.expected - 1], 0.5f) << c.count;
    }
    // A count past the block fails as short.
    auto g = MakeGenerator();
    KXMLItem e("value");
    e.SetAttribute("Mode", "Harmonics");
    KXMLItem* h = e.AddSubItem("Harmonics");
    // 200 entries need 800 bytes, but the blocks hold 400. The count is valid by itself, so it is
    // the block read that fails.
    h->SetAttribute("Count", "200");
    h->AddSubItem("Magnitudes")->WriteBinary(full.data(), 400, true);
    h->AddSubItem("Phases")->WriteBinary(full.data(), 400, true);
    KTestExceptions::ExpectException([&] { g->LoadFromXml(e); }, "Value doesn't have correct format.", 0);
    // Still the constructor's value: the short block was turned down before a single entry was
    // copied.
    EXPECT_EQ(g->harmonics.magnitudes[0], 1.0f);
}

TEST(KSignalGeneratorXml, NumbersThatAreNotFiniteReadAsAbsentAndBlocksAsZero)
{
    auto g = MakeGenerator();
    std::vector<float> sample(N, 0.5f);
    sample[10] = std::nanf("");
    sample[11] = HUGE_VALF;
    // The entries become 0.5, NaN, 5 and NaN. Loading should give 0.5, 0, 1 and 0: NaN turns into
    // 0, while the finite 5 is clamped.
    std::vector<float> harmonics(4, std::nanf(""));
    harmonics[0] = 0.5f;
    harmonics[2] = 5.0f;
    // 1e999 is too large for a double, so it is not finite either and is treated like the written
    // "nan" and "-inf".
    auto e = KTestXML::ParseXml(
        "<value value=\"nan\" EnvelopeDepth=\"inf\"><CustomSample Depth=\"nan\"/>"
        "<Operations Phase=\"nan\" Skew=\"-inf\" Harmonic2=\"nan\" HarmonicPhase3=\"1e999\"/></value>");
    e->FindSubItem("CustomSample")->WriteBinary(sample.data(), N * 4, true);
    g->LoadFromXml(*e);
    EXPECT_EQ(g->envelopeDepth, 0.0);
    EXPECT_EQ(g->customMorph, 0.0);
    // Single bad samples do not reject the block: they become 0 and the rest is kept.
    EXPECT_EQ(g->hasCustomSample, 1);
    EXPECT_EQ(g->customSample[10], 0.0f);
    EXPECT_EQ(g->customSample[11], 0.0f);
    EXPECT_EQ(g->customSample[12], 0.5f);
    EXPECT_EQ(g->operations.phase, 0.0);
    EXPECT_EQ(g->operations.skew, 0.0);
    EXPECT_EQ(g->operations.harmonicAmplitude[0], 0.0);
    EXPECT_EQ(g->operations.harmonicPhase[1], 0.0);
    EXPECT_EQ(g->shape, 5.0);

    KXMLItem h("value");
    h.SetAttribute("Mode", "Harmonics");
    KXMLItem* item = h.AddSubItem("Harmonics");
    item->SetAttribute("Count", "4");
    // 1e300 is huge but finite, so it is clamped to 1, whereas the "nan" slope is ignored and
    // stays at -0.5.
    item->SetAttribute("Fullness", "1e300");
    item->SetAttribute("Slope", "nan");
    item->AddSubItem("Magnitudes")->WriteBinary(harmonics.data(), 16, true);
    item->AddSubItem("Phases")->WriteBinary(harmonics.data(), 16, true);
    g->LoadFromXml(h);
    EXPECT_EQ(g->harmonics.magnitudes[0], 0.5f);
    EXPECT_EQ(g->harmonics.magnitudes[1], 0.0f);
    EXPECT_EQ(g->harmonics.magnitudes[2], 1.0f);
    EXPECT_EQ(g->harmonics.phases[1], 0.0f);
    EXPECT_EQ(g->harmonics.fullness, 1.0);
    EXPECT_EQ(g->harmonics.slope, -0.5);
    // A single NaN let through into a field could spread over the table, so each entry is checked.
    for (float v : g->outputTable)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(KSignalGeneratorXml, TheModeHarmonicsLeavesTheNormalFieldsAlone)
{
    auto g = MakeGenerator();
    MakeNormal(*g);
    // EnvelopeDepth is present on purpose: in this mode it must be ignored, and the 0.375 from
    // MakeNormal must stay.
    auto e = KTestXML::ParseXml("<value Mode=\"Harmonics\" EnvelopeDepth=\"0.9\"/>");
    g->LoadFromXml(*e);
    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->envelopeDepth, 0.375);
    EXPECT_EQ(g->hasCustomSample, 1);
    EXPECT_EQ(g->operations.phase, 0.125);
    EXPECT_EQ(g->stepCount, 5);
    EXPECT_EQ(ChildNames(*e), (std::vector<std::string>{"Harmonics"})) << "created empty";
}

// Random damage to stored generators: every load ends in a clean result or a KException, with the
// counts in their tables and a finite table (the sanitizer build watches every read).
TEST(KSignalGeneratorXml, DamagedElementsNeverReadPastATable)
{
    // A fixed seed, so a build repeats the same 400 rounds on each run and the round number
    // printed with a failure is enough to find the case again.
    std::mt19937 rng(20261229);
    const char* const wild[] = {"nan",    "-inf", "1e308", "-1e308", "99999999999999999999", "-7",  "0", "", "0x1F",
                                "1e-400", "abc",  "257",   "33",     "-2147483649",          "2.5", "1"};
    // Names from both modes and from envelope points. They are set on any element, so many land
    // where they mean nothing and must then be ignored.
    const char* const names[] = {"Mode",
                                 "value",
                                 "Smoothness",
                                 "EnvelopeDepth",
                                 "StepItemCount",
                                 "StepDepth",
                                 "Item3",
                                 "Types0",
                                 "Types31",
                                 "Depth",
                                 "Phase",
                                 "Skew",
                                 "FullSkew",
                                 "Halve",
                                 "Harmonic5",
                                 "HarmonicPhase8",
                                 "Count",
                                 "Harmonicity",
                                 "Slope",
                                 "Seed",
                                 "SamplePosition",
                                 "TransformEnable",
                                 "X0",
                                 "Y255",
                                 "x",
                                 "y",
                                 "Type",
                                 "Flags"};
    auto normal = MakeGenerator();
    MakeNormal(*normal);
    auto harmonic = MakeGenerator();
    MakeHarmonics(*harmonic);
    int failures = 0;
    for (int round = 0; round < 400; ++round)
    {
        KXMLItem e("value");
        (round % 2 == 0 ? normal : harmonic)->Store(e);
        // Collect every element of the tree, then damage a few of them.
        std::vector<KXMLItem*> items = {&e};
        // Goes by index because push_back may move the vector's storage, which would break
        // iterators. The list grows while it is walked, until the children of each element are in
        // it.
        for (size_t i = 0; i < items.size(); ++i)
            for (KXMLItem* child : items[i]->GetSubItems())
                items.push_back(child);
        const int damages = 1 + static_cast<int>(rng() % 6);
        for (int d = 0; d < damages; ++d)
        {
            KXMLItem* target = items[rng() % items.size()];
            switch (rng() % 4)
            {
            case 0: target->SetAttribute(names[rng() % std::size(names)], wild[rng() % std::size(wild)]); break;
            case 1:
            {
                const KString text = target->GetText();
                // Keeps between none and all of the text. The + 1 makes the full length possible
                // and avoids a division by zero when the text is empty.
                target->SetText(text.Mid(0, static_cast<int32_t>(rng() % (text.Length() + 1))));
                break;
            }
            case 2:
                // The root is never deleted: e owns the tree and is loaded below.
                if (target != &e && target->GetParent() != nullptr)
                {
                    KXMLItem* parent = target->GetParent();
                    parent->DeleteSubItem(target);
                    // Deleting an element takes its children with it, so pointers in the list may
                    // be dangling. It is built anew from the root before the next damage picks
                    // from it.
                    items.assign(1, &e);
                    for (size_t i = 0; i < items.size(); ++i)
                        for (KXMLItem* child : items[i]->GetSubItems())
                            items.push_back(child);
                }
                break;
            default:
                // Adds a child in the older form. With "other" in place of "value" it can bring
                // about the missing-attribute exception.
                target->AddSubItem(names[rng() % std::size(names)])
                    ->SetAttribute(rng() % 2 ? "value" : "other", wild[rng() % std::size(wild)]);
                break;
            }
        }
        auto g = MakeGenerator();
        try
        {
            g->LoadFromXml(e);
        }
        catch (const KException&)
        {
            ++failures;
            // The failed load left the constructor's table in place. Computing it again makes the
            // checks below test the fields that were read before the failure.
            g->ComputeWaveTable();  // whatever was read must still compute safely
        }
        // These limits must hold after a failed load too, because the counts decide how far the
        // step and harmonics arrays are read.
        ASSERT_GE(g->stepCount, 1) << round;
        ASSERT_LE(g->stepCount, 32) << round;
        ASSERT_GE(g->harmonics.count, 1) << round;
        ASSERT_LE(g->harmonics.count, 256) << round;
        ASSERT_TRUE(g->mode == 0 || g->mode == 1) << round;
        for (float v : g->outputTable)
            ASSERT_TRUE(std::isfinite(v)) << round;
        // Covers the start, the middle, the last stretch before the wrap and a negative phase.
        for (double phase : {0.0, 0.3, 0.999, -0.4})
            ASSERT_TRUE(std::isfinite(g->GetValue(phase))) << round;
    }
    // Without a failure among the 400 rounds the catch branch would go untested, and the checks
    // above would say nothing about partly read generators.
    EXPECT_GT(failures, 0) << "the damage reached the data blocks";
}

}  // namespace
