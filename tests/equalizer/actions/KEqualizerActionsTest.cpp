// The small actions of the equalizer's and the analyser's editors: inverting and resetting the
// bands (the filters follow), the analyser's time resolution and cursor text, the band graph's
// value-to-pixel mapping and the listeners of the analyser's channel states.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestWidgetWindow.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "equalizer/KAnalyzerCursorText.h"
#include "equalizer/KAnalyzerEngine.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KLineGraphMapping.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

using Effect = KEqualizerAudioEffectPlugin;

constexpr double Rate = 44100.0;

// The host side of the effect: it answers every request with 0.
intptr_t IgnoreHostRequest(void*, int32_t, KPluginCallArgs*) { return 0; }

// The effect set up for two channels at 44.1 kHz, through its interface function.
struct Rig
{
    // Obtained from the constructor's OpSetHost call and ended by the destructor's OpDelete.
    // Copying is deleted so that two rigs can't send OpDelete for one effect.
    Effect* effect = nullptr;

    Rig()
    {
        // The request goes out with a null instance, and its result is the effect pointer that
        // Call() passes back from then on.
        KPluginCallArgs args;
        args.SetPointer(0, this);
        args.SetValue(1, reinterpret_cast<intptr_t>(&IgnoreHostRequest));
        effect = reinterpret_cast<Effect*>(KEqualizerAudioEffectInterface(nullptr, KPlugin::OpSetHost, &args));
        // The rate travels as the address of this local, which stays valid until the call returns;
        // the 2 in slot 0 is the channel count.
        double rate = Rate;
        Call(KAudioEffectPlugin::OpSetBlockSizeAndRate, 2, reinterpret_cast<intptr_t>(&rate));
    }
    ~Rig() { Call(KPlugin::OpDelete); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    intptr_t Call(int32_t operation, intptr_t slot0 = 0, intptr_t slot1 = 0)
    {
        KPluginCallArgs args;
        args.SetValue(0, slot0);
        args.SetValue(1, slot1);
        return KEqualizerAudioEffectInterface(effect, operation, &args);
    }

    // One enabled peak band at the frequency (Hz), gain and Q 1; the others disabled.
    void Peak(int32_t band, double hz, double gainDb)
    {
        // The edit touches this band alone, so Flat() has to run first where the other bands must
        // be off. The frequency is stored as log10 of Hz and Q in its normalised form.
        effect->processorPlugin.EditBand(band, [&](KEqualizerBand& b) {
            b.enabled = true;
            b.type = 0;
            b.logFrequency = std::log10(hz);
            b.gainDb = gainDb;
            b.q = KEqualizerNormFromQ(1.0);
        });
    }
    // Clears just the enabled flags; gains, frequencies and types stay as they were.
    void Flat()
    {
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            effect->processorPlugin.EditBand(b, [](KEqualizerBand& band) { band.enabled = false; });
    }
    // Reads the designed filters and not the band records, so it shows whether a change has
    // reached the processing. A magnitude of 2 gives about 6.02 dB.
    double ResponseDb(double hz) { return 20.0 * std::log10(effect->processorPlugin.GetActiveSet().Magnitude(hz)); }
    // Returns a copy of the records, so that a state taken before an action can be compared with
    // the one after it.
    std::vector<KEqualizerBand> Bands()
    {
        KEqualizerBand bands[KEqualizerBandCount];
        effect->processorPlugin.GetBands(bands);
        return std::vector<KEqualizerBand>(bands, bands + KEqualizerBandCount);
    }
};

// Every field but the gain, as the band records keep them.
void ExpectSameButGain(const KEqualizerBand& a, const KEqualizerBand& b, int band)
{
    // Exact equality on purpose strict: a field that went through a conversion and back could
    // differ in its last bits and would show here.
    EXPECT_EQ(a.logFrequency, b.logFrequency) << band;
    EXPECT_EQ(a.q, b.q) << band;
    EXPECT_EQ(a.enabled, b.enabled) << band;
    EXPECT_EQ(a.type, b.type) << band;
    EXPECT_EQ(a.order, b.order) << band;
    EXPECT_EQ(a.harmonicsDepth, b.harmonicsDepth) << band;
    EXPECT_EQ(a.harmonicsSemitones, b.harmonicsSemitones) << band;
}

TEST(EqualizerActions, InvertNegatesEveryGainAndTheFiltersFollow)
{
    Rig rig;
    rig.Flat();
    rig.Peak(1, 1000.0, 6.0);
    rig.Peak(4, 8000.0, -3.0);
    // Flat() switched this band off and the edit leaves it off, so it is a disabled band at
    // exactly 0 dB for the sign check below.
    rig.effect->processorPlugin.EditBand(6, [](KEqualizerBand& b) { b.gainDb = 0.0; });
    rig.effect->UpdateProcessing();
    // The skirts of the -3 dB band at 8 kHz reach down to 1 kHz, so the sum is near 6 dB but not
    // exactly 6.
    ASSERT_NEAR(rig.ResponseDb(1000.0), 6.0, 0.3);
    const std::vector<KEqualizerBand> before = rig.Bands();

    rig.effect->OnInvertGains();
    const std::vector<KEqualizerBand> inverted = rig.Bands();
    EXPECT_EQ(inverted[1].gainDb, -6.0);
    EXPECT_EQ(inverted[4].gainDb, 3.0);
    EXPECT_EQ(inverted[6].gainDb, 0.0);
    // -0.0 == 0.0 is true, so the comparison above would also pass for a negated zero; the sign
    // bit tells them apart.
    EXPECT_FALSE(std::signbit(inverted[6].gainDb)) << "0 dB stays 0 dB, not -0";
    for (int b = 0; b < KEqualizerBandCount; ++b)
    {
        EXPECT_EQ(inverted[size_t(b)].gainDb, before[size_t(b)].gainDb == 0.0 ? 0.0 : -before[size_t(b)].gainDb);
        ExpectSameButGain(inverted[size_t(b)], before[size_t(b)], b);
    }
    EXPECT_NEAR(rig.ResponseDb(1000.0), -6.0, 0.3) << "the filters were designed again";
    EXPECT_NEAR(rig.ResponseDb(8000.0), 3.0, 0.3);

    // Negating a double loses no precision, so a second inversion has to restore each gain bit for
    // bit and needs no tolerance.
    rig.effect->OnInvertGains();
    const std::vector<KEqualizerBand> twice = rig.Bands();
    for (int b = 0; b < KEqualizerBandCount; ++b)
    {
        EXPECT_EQ(twice[size_t(b)].gainDb, before[size_t(b)].gainDb) << "exactly restored: " << b;
        ExpectSameButGain(twice[size_t(b)], before[size_t(b)], b);
    }
    EXPECT_NEAR(rig.ResponseDb(1000.0), 6.0, 0.3);
}

TEST(EqualizerActions, ResetGivesTheInitialBandsAndTheFiltersFollow)
{
    // An untouched second effect supplies the expected values, so the test needs no copy of the
    // initial band table that could fall out of step.
    Rig fresh;
    const std::vector<KEqualizerBand> initial = fresh.Bands();
    Rig rig;
    rig.Peak(2, 500.0, 12.0);
    // Type and Q change here as well, so a reset that restored only the gains would fail in
    // ExpectSameButGain().
    rig.effect->processorPlugin.EditBand(7, [](KEqualizerBand& b) {
        b.type = 4;
        b.q = KEqualizerNormFromQ(3.0);
    });
    rig.effect->UpdateProcessing();
    ASSERT_NEAR(rig.ResponseDb(500.0), 12.0, 0.5);

    rig.effect->OnResetBands();
    const std::vector<KEqualizerBand> reset = rig.Bands();
    for (int b = 0; b < KEqualizerBandCount; ++b)
    {
        EXPECT_EQ(reset[size_t(b)].gainDb, initial[size_t(b)].gainDb) << b;
        ExpectSameButGain(reset[size_t(b)], initial[size_t(b)], b);
    }
    EXPECT_NEAR(rig.ResponseDb(500.0), 0.0, 0.01) << "the filters are flat again";
}

// RecordError() receives no test object, so the messages gather in this global; a test has to
// clear it before use.
std::vector<std::string> gErrors;
void RecordError(const KString& message, int32_t, KControl*, const KString&) { gErrors.push_back(message.ToUTF8()); }

// An editor whose band controls cannot be refreshed: the action reports it and returns.
class FailingEditorEffect : public KEqualizerAudioEffectPlugin
{
public:
    // Both OnInvertGains() and OnResetBands() reach this override, so each of them meets the
    // exception in the middle of its work.
    void RefreshBandControls(int32_t) override { KRaise(KString("The band controls are gone.")); }
};

TEST(EqualizerActions, AFailureIsShownInTheErrorDialog)
{
    gErrors.clear();
    // The earlier handler is kept and put back after the two actions, so that later tests don't
    // report into gErrors.
    const KErrorDialogHandler previous = KSetErrorDialogHandler(&RecordError);
    // Built directly, since the interface function knows nothing of this derived class and its
    // effect would lack the throwing override.
    auto effect = std::make_unique<FailingEditorEffect>();
    effect->processorPlugin.EditBand(0, [](KEqualizerBand& b) { b.gainDb = 5.0; });
    EXPECT_NO_THROW(effect->OnInvertGains());
    EXPECT_NO_THROW(effect->OnResetBands());
    KSetErrorDialogHandler(previous);
    // One message for each action, with the exception's text unchanged: the first failure doesn't
    // keep the second from being reported.
    EXPECT_EQ(gErrors, (std::vector<std::string>{"The band controls are gone.", "The band controls are gone."}));
}

// ---------------------------------------------------------------- the analyser

TEST(AnalyzerActions, TheTimeResolutionSetsTheWindowLength)
{
    // Declared before the analyser, which is given its address, so that the lock is destroyed
    // after it.
    KLock lock;
    KSpectralAnalyzerAdvanced analyzer;
    analyzer.analyzerLock = &lock;
    // The size is a power of two: 2^12 = 4096 points.
    analyzer.FFTSizePow = 12;
    analyzer.Reconfigure(Rate, true);
    const int32_t n = analyzer.FFTSize();
    ASSERT_EQ(n, 4096);
    // The shortest window is 20 ms of samples, limited to the transform size. At an analysis rate
    // of 44100 Hz that is int(0.02 * 44100) = 882.
    const int32_t shortest = std::min<int32_t>(n, int32_t(0.02 * analyzer.AnalysisRate()));
    struct Case
    {
        double resolution;
        int32_t length;
    };
    // The length above the shortest window is full at 0, gone at 1 and a quarter at 0.5, so the
    // course isn't linear. With n = 4096 and shortest = 882 the middle case gives 882 + int(3214 *
    // 0.25) = 882 + 803 = 1685.
    for (const Case& c : {Case{0.0, n}, Case{1.0, shortest}, Case{0.5, shortest + int32_t((n - shortest) * 0.25)}})
    {
        analyzer.TimeResolution = c.resolution;
        analyzer.OnTimeResolutionChanged();
        EXPECT_EQ(analyzer.WindowLength(), c.length) << c.resolution;
    }
}

TEST(AnalyzerActions, TheCursorTextIsFrequencyNoteAndLevel)
{
    struct Case
    {
        // The position on the graph's axis, log10 of the frequency in Hz: 3.0 stands for 1000 Hz.
        double x;
        double hz;
    };
    for (const Case& c : {Case{KLineGraphMapping::LogFrequencyMin, 20.0},
                          Case{KLineGraphMapping::LogFrequencyMax, 20000.0}, Case{3.0, 1000.0}})
    {
        // Without an editor there is nothing to format the level, so the text ends after the
        // second line feed and the -12 leaves no trace.
        const std::string text = KFormatAnalyzerCursorText(nullptr, c.x, -12.0).ToUTF8();
        const std::string expected =
            KFormatFrequency(c.hz).ToUTF8() + "\n" + KFormatNoteFromFrequency(c.hz).ToUTF8() + "\n";
        EXPECT_EQ(text, expected) << c.x;
    }
    EXPECT_EQ(KFormatFrequency(20.0).ToUTF8().find("20"), 0u);
}

// As the graph editor's point formatter, the read-out ends with the editor's own y text.
class AnalyzerCursor : public KTestWidgets::Fixture
{
protected:
    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};  // window states
};

TEST_F(AnalyzerCursor, TheThirdLineIsTheGraphEditorsYText)
{
    KWindow* window = Window(300, 200);
    auto* graph = new KGraphEditor(window, KString("Graph"));
    window->SetClientControl(graph);
    Relayout();
    graph->SetRange(KLineGraphMapping::LogFrequencyMin, KLineGraphMapping::LogFrequencyMax, -120.0, 0.0);
    graph->SetYFormatter([](KGraphEditor*, double value) { return KString::Printf("%.1f dB", value); });
    // The formatter is handed the graph itself and can ask it for the y text, so -6.5 comes out
    // through the lambda above as "-6.5 dB".
    graph->SetPointFormatter(&KFormatAnalyzerCursorText);
    for (const double hz : {20.0, 20000.0})
    {
        const std::string expected =
            KFormatFrequency(hz).ToUTF8() + "\n" + KFormatNoteFromFrequency(hz).ToUTF8() + "\n-6.5 dB";
        EXPECT_EQ(graph->FormatPoint(std::log10(hz), -6.5).ToUTF8(), expected) << hz;
    }
}

// The least a listener needs: it ignores frames, and the registration count that the tests read
// comes from the base class.
struct Listener : KAnalyzerListener
{
    void OnFrame(KAnalyzerChannelState&) override {}
};

TEST(AnalyzerActions, ADestroyedListenerLeavesEveryListItWasIn)
{
    KAnalyzerChannelState a, b, other;
    Listener kept;
    a.AddListener(&kept);
    {
        // This scope ends the listener while both states still exist. Its destructor has to take
        // it out of each list, or the states would keep a dangling pointer.
        auto graph = std::make_unique<Listener>();
        a.AddListener(graph.get());
        b.AddListener(graph.get());
        b.AddListener(&kept);
        EXPECT_EQ(graph->GetRegistrationCount(), 2);
        ASSERT_EQ(a.listeners.Count(), 2);
        ASSERT_EQ(b.listeners.Count(), 2);
    }
    ASSERT_EQ(a.listeners.Count(), 1);
    EXPECT_EQ(a.listeners[0], &kept);
    ASSERT_EQ(b.listeners.Count(), 1);
    // kept was added to b after graph, so it has moved up from index 1 to index 0.
    EXPECT_EQ(b.listeners[0], &kept);
    EXPECT_EQ(other.listeners.Count(), 0);
    b.RemoveListener(&kept);
    // The listener's own count follows an explicit removal as well: from two registrations, a and
    // b, down to one.
    EXPECT_EQ(kept.GetRegistrationCount(), 1);
}

TEST(AnalyzerActions, AStateThatGoesFirstIsForgottenByItsListeners)
{
    Listener listener;
    // On the heap so that it can end before its listener, the reverse of the order in the test
    // above.
    auto state = std::make_unique<KAnalyzerChannelState>();
    KAnalyzerChannelState stays;
    state->AddListener(&listener);
    stays.AddListener(&listener);
    state.reset();
    EXPECT_EQ(listener.GetRegistrationCount(), 1);
    // The listener's own end then touches only the state that is left.
}

// ---------------------------------------------------------------- the band graph's mapping

TEST(BandGraphMapping, TheWholeViewMapsTheRangesToTheEdges)
{
    const KRect rect{10, 20, 410, 220};
    KLineGraphMapping m;
    // The last four arguments give the visible part of each axis as fractions of its range; 0 to 1
    // shows the whole.
    m.AttachRanges(rect, 1.3, 4.3, -24.0, 24.0, 0.0, 1.0, 0.0, 1.0);
    EXPECT_TRUE(m.CanPaint());
    EXPECT_DOUBLE_EQ(m.ValueToX(1.3), 10.0);
    EXPECT_DOUBLE_EQ(m.ValueToX(4.3), 410.0);
    EXPECT_DOUBLE_EQ(m.ValueToY(-24.0), 220.0);
    EXPECT_DOUBLE_EQ(m.ValueToY(24.0), 20.0);
    // Pixel 210 is halfway between 10 and 410, so it maps to the middle of the range, (1.3 + 4.3)
    // / 2 = 2.8.
    EXPECT_DOUBLE_EQ(m.XToValue(210.0), 2.8);
    EXPECT_DOUBLE_EQ(m.YToValue(120.0), 0.0);
    EXPECT_LT(m.y.scale, 0.0) << "values grow upwards";
    EXPECT_DOUBLE_EQ(m.xInverseSpan, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(m.yInverseSpan, 1.0 / 48.0);
    EXPECT_EQ(m.cachedXFrom, 1.3);
    EXPECT_EQ(m.cachedYTo, 24.0);
    // The formulas as written: pixel = (value + offset) * scale + origin.
    const double value = 2.2;
    // Compared exactly, so the order of the operations counts too. The value comes to (2.2 - 1.3)
    // * 400 / 3 + 10 = 130, within rounding.
    EXPECT_EQ(m.ValueToX(value), (value + -(1.3 + (4.3 - 1.3) * 0.0)) * (400.0 / 3.0) + 10.0);
}

TEST(BandGraphMapping, AZoomedViewPutsItsStartOnTheLeftEdge)
{
    const KRect rect{0, 0, 300, 100};
    KLineGraphMapping m;
    // The view from 0.25 to 0.5 of the range 0 to 8 shows the values 2 to 4. So 300 pixels cover 2
    // units, the scale is 150, and pixel 150 maps to 2 + 150 / 150 = 3.
    m.AttachRanges(rect, 0.0, 8.0, 0.0, 1.0, 0.25, 0.5, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(m.ValueToX(2.0), 0.0) << "a quarter of the range";
    EXPECT_DOUBLE_EQ(m.ValueToX(4.0), 300.0);
    EXPECT_DOUBLE_EQ(m.XToValue(150.0), 3.0);
    EXPECT_DOUBLE_EQ(m.x.inverseScale * m.x.scale, 1.0);
}

TEST(BandGraphMapping, AnAxisWithoutExtentGivesNoPictureAndNoInfinity)
{
    struct Case
    {
        const char* what;
        KRect rect;
        double x0, x1, vx0, vx1;
    };
    // Each case spoils the x axis in its own way. Plain division would make the scale or its
    // inverse infinite: 100 / 0 for an empty range or view, 1 / 0 for a width of zero, and the
    // inverse of 100 / infinity for the last.
    const Case cases[] = {
        {"empty range", {0, 0, 100, 100}, 2.0, 2.0, 0.0, 1.0},
        {"empty view", {0, 0, 100, 100}, 0.0, 1.0, 0.5, 0.5},
        {"no width", {50, 0, 50, 100}, 0.0, 1.0, 0.0, 1.0},
        {"infinite range", {0, 0, 100, 100}, 0.0, HUGE_VAL, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        KLineGraphMapping m;
        m.AttachRanges(c.rect, c.x0, c.x1, 0.0, 1.0, c.vx0, c.vx1, 0.0, 1.0);
        EXPECT_FALSE(m.CanPaint()) << c.what;
        // With a scale of 0 the product in the mapping vanishes and a value falls on the axis
        // origin, which keeps the result finite.
        EXPECT_EQ(m.x.scale, 0.0) << c.what;
        EXPECT_EQ(m.x.inverseScale, 0.0) << c.what;
        EXPECT_TRUE(std::isfinite(m.ValueToX(0.7))) << c.what;
        EXPECT_TRUE(std::isfinite(m.XToValue(30.0))) << c.what;
        EXPECT_TRUE(std::isfinite(m.xInverseSpan)) << c.what;
        EXPECT_TRUE(m.y.scale < 0.0) << "the other axis still maps: " << c.what;
    }
    // Here y is the axis without extent while x is usable; one such axis is enough for CanPaint()
    // to refuse.
    KLineGraphMapping flat;
    flat.AttachRanges({0, 40, 100, 40}, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    EXPECT_FALSE(flat.CanPaint()) << "no height";
    EXPECT_EQ(flat.y.scale, 0.0);
}

}  // namespace
