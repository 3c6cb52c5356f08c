// The "Advanced settings" window of the signal generator, driven by posted input: its controls are
// bound to the generator's fields, the phase, the transform switch and the added harmonics act on
// the signal at once, Cancel undoes nothing, the harmonic trackers tag their item events, and
// custom samples load from WAV, FLAC and MP3 files or are refused with the reader's message.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dsp/KAudioSample.h"
#include "plugin/KUnitValues.h"
#include "presets/KEnvelopeEditor.h"
#include "presets/KSignalGeneratorEditorAdvanced.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KPanel.h"
#include "ui/signalgeneratorwindows/KSignalGeneratorWindowsTestSupport.h"

using namespace KSignalGeneratorWindowsTests;

namespace
{

// Stores the item number together with the sending control, since the harmonic trackers all report
// through one window event and are told apart by that number.
struct ItemLog : KEventTarget
{
    void On(KOnBarParams* params) { items.push_back({params->item, params->sender}); }
    std::vector<std::pair<int, KControl*>> items;
};

class AdvancedWindow : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        generator = std::make_unique<KSignalGenerator>();
        generator->ComputeWaveTable();
        // The window works on the generator by reference and is logged through two separate
        // events: the change event for the signal as a whole and the item event for the harmonics.
        window = std::make_unique<KSignalGeneratorEditorAdvanced>(*generator, main);
        window->OnNotify().AddHandler(&windowNotes, &NotifyLog::On);
        window->itemEvent.AddHandler(&items, &ItemLog::On);
    }
    void TearDown() override
    {
        // Input and changes are posted, so the queue is run once while the window still exists and
        // again after it is gone. The generator goes last because the window's controls point into
        // its fields.
        Pump();
        window.reset();
        Pump();
        generator.reset();
        Fixture::TearDown();
    }

    KControl* Control(const char* id) { return KTestWidgets::Fixture::Find(window.get(), id); }
    // A missing id and a control of another class both end as null here, so callers check the
    // result before using it.
    KControlValue* ValueControl(const char* id) { return dynamic_cast<KControlValue*>(Control(id)); }
    KValueNumber<double, double, 0, 0>* Number(const char* id)
    {
        KControlValue* control = ValueControl(id);
        return control != nullptr ? dynamic_cast<KValueNumber<double, double, 0, 0>*>(control->GetValue()) : nullptr;
    }

    // Runs the "Load" caption button (which opens the file dialog) while the steps run.
    void RunLoad(std::vector<std::function<void()>> steps)
    {
        // The steps are handed over together with the command because the button does not return
        // until the file dialog closes; they are what operates the dialog meanwhile.
        RunCommand([this] { ASSERT_TRUE(KCaptionButton::Run(window->GetCustomSamplePanel(), KString("Load"))); },
                   std::move(steps));
    }
    // Members are destroyed in reverse order, so keeping the generator declared before the window
    // also lets the window go first when TearDown has not reset them.
    std::unique_ptr<KSignalGenerator> generator;
    std::unique_ptr<KSignalGeneratorEditorAdvanced> window;
    NotifyLog windowNotes;
    ItemLog items;
};

// A signal of sixteen-bit values whose odd frames are far from their even neighbours, so that a
// resampling that takes the wrong frame shows at once.
std::vector<int16_t> Zigzag(int frames)
{
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double wave = 12000.0 * std::sin(2.0 * M_PI * i / frames);
        // Odd frames follow the inverted sine moved down by 7000, even ones the sine raised by 0,
        // 3000 or 6000 in turn. With 8192 frames the first three values are 0, -7009 and 3018. The
        // extremes, about -19000 and 18000, stay within sixteen bits.
        v[size_t(i)] = int16_t((i & 1) ? -wave - 7000.0 : wave + 3000.0 * ((i / 2) % 3));
    }
    return v;
}

// custom[i] = frame (i x frames / 8192) divided by the peak of the frames taken, from the values.
std::vector<float> ExpectedCustom(const std::vector<int16_t>& values)
{
    const int64_t frames = int64_t(values.size());
    std::vector<double> taken(KSignalGenerator::WaveTableSize);
    double peak = 0.0;
    for (int64_t i = 0; i < KSignalGenerator::WaveTableSize; ++i)
    {
        // The division rounds down, so frames are picked and never interpolated. With 10000
        // frames, i = 4 takes frame 4 and i = 5 takes frame 6, leaving frame 5 out. The product is
        // computed in 64 bits.
        taken[size_t(i)] = values[size_t(i * frames / KSignalGenerator::WaveTableSize)] / 32768.0;
        // Only the frames taken count towards the peak. With 16384 zigzag frames just the even
        // ones are used, whose peak is near 18000, not the 19000 of the skipped odd ones. At least
        // one frame taken must be non-zero, or the division below has no meaning.
        peak = std::max(peak, std::fabs(taken[size_t(i)]));
    }
    std::vector<float> expected;
    for (double t : taken)
        expected.push_back(float(t / peak));
    return expected;
}

}  // namespace

TEST_F(AdvancedWindow, TheWindowIsNamedAndHoldsItsPanelsAndControls)
{
    EXPECT_EQ(window->GetId().ToUTF8(), "AdvancedShapeEditor");
    EXPECT_EQ(window->GetCaption().ToUTF8(), "Advanced settings");
    EXPECT_NE(Control("okbutton"), nullptr);
    EXPECT_NE(Control("cancelbutton"), nullptr);
    const struct
    {
        const char* id;
        const char* caption;
    } panels[] = {{"CustomSample", "Custom sample"},
                  {"Shape", "Shape"},
                  {"Harmonics", "Harmonics"},
                  {"Transform", "Shape transformation"},
                  {"AmplitudeTransform", "Amplitude transformation"}};
    for (const auto& p : panels)
    {
        SCOPED_TRACE(p.id);
        KControl* panel = Control(p.id);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetCaption().ToUTF8(), p.caption);
        EXPECT_NE(panel->GetHelp().ToUTF8().find("<name>"), std::string::npos) << "every panel explains itself";
    }
    KCaptionButton* load = KCaptionButton::Find(Control("CustomSample"), KString("Load"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->GetContent().GetText().ToUTF8(), "Load sample");
    for (const char* curve : {"Transform", "AmplitudeTransform"})
    {
        // Finding the button is not enough: Switches tells that it keeps an on or off state,
        // unlike the Load button, which only runs a command.
        KCaptionButton* enabled = KCaptionButton::Find(Control(curve), KString("Enabled"));
        ASSERT_NE(enabled, nullptr) << curve;
        EXPECT_TRUE(enabled->Switches()) << curve;
    }
    EXPECT_NE(dynamic_cast<KEnvelopeEditorControl*>(Control("Transform")), nullptr);
}

TEST_F(AdvancedWindow, EveryTrackerIsBoundToItsGeneratorFieldWithItsRangeAndDefaultZero)
{
    // Values away from the defaults show that the controls read the generator, not copies.
    KEnvelopePair& o = generator->operations;
    // Harmonic h is stored at index h - 2, so the ids 2, 5 and 8 cover the first, a middle and the
    // last entry of the arrays.
    const struct
    {
        const char* id;
        double* field;
        double minimum, maximum;
        bool degrees;
    } rows[] = {
        {"Depth", &generator->customMorph, 0.0, 1.0, false},
        {"Phase", &o.phase, -1.0, 1.0, true},
        {"Skew", &o.skew, -1.0, 1.0, false},
        {"FullSkew", &o.fullSkew, -1.0, 1.0, false},
        {"Halve", &o.halve, -1.0, 1.0, false},
        {"2", &o.harmonicAmplitude[0], -1.0, 1.0, false},
        {"5", &o.harmonicAmplitude[3], -1.0, 1.0, false},
        {"8", &o.harmonicAmplitude[6], -1.0, 1.0, false},
        {"2phase", &o.harmonicPhase[0], 0.0, 1.0, true},
        {"8phase", &o.harmonicPhase[6], 0.0, 1.0, true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        auto* value = Number(r.id);
        ASSERT_NE(value, nullptr);
        // Comparing addresses proves the binding itself; equal values would also pass for a
        // control that holds a copy.
        EXPECT_EQ(value->variable.target, r.field);
        EXPECT_EQ(value->minimum, r.minimum);
        EXPECT_EQ(value->maximum, r.maximum);
        EXPECT_EQ(value->defaultValue, 0.0);
        // Each row must be of exactly one kind: the phases show degrees and everything else shows
        // percents.
        EXPECT_EQ(dynamic_cast<KValueDegreesFrom01*>(value) != nullptr, r.degrees);
        EXPECT_EQ(dynamic_cast<KValuePercents*>(value) != nullptr, !r.degrees);
    }
    // The table above only samples the harmonics, so this loop checks that all seven have an
    // amplitude tracker, a phase tracker and a label.
    for (int h = 2; h <= 8; ++h)
    {
        EXPECT_NE(Control(std::to_string(h).c_str()), nullptr) << h;
        EXPECT_NE(Control((std::to_string(h) + "phase").c_str()), nullptr) << h;
        EXPECT_NE(Control((std::to_string(h) + "Label").c_str()), nullptr) << "the row's label " << h;
    }
}

TEST_F(AdvancedWindow, PhaseOneHalfRotatesTheSignalByHalfACycleAndShows180Degrees)
{
    ShowOver(window.get());
    const std::vector<float> before = Table(*generator);
    KControlValue* phase = ValueControl("Phase");
    ASSERT_NE(phase, nullptr);
    // 250 steps of 0.002 from the default.
    ResetAndStep(phase, 250);
    EXPECT_NEAR(generator->operations.phase, 0.5, 1e-9);
    // A find result of 0 means the text starts with 180, whatever unit follows.
    EXPECT_EQ(phase->GetContent().GetText().ToUTF8().find("180"), 0u) << phase->GetContent().GetText().ToUTF8();
    const std::vector<float> after = Table(*generator);
    std::vector<float> rotated(before.size());
    // For a table of 8192 entries the shift is 4096 places: entry 0 now holds the old entry 4096,
    // and entry 4096 the old entry 0. Half a cycle is a whole number of entries, so the floats can
    // be compared exactly.
    for (size_t j = 0; j < before.size(); ++j)
        rotated[j] = before[(j + before.size() / 2) % before.size()];
    EXPECT_EQ(after, rotated) << "the table is computed again at once, rotated exactly";
    EXPECT_FALSE(windowNotes.senders.empty()) << "the window's change event runs";
    // The main phase reports through the window's change event; the item event belongs to the
    // harmonics.
    EXPECT_TRUE(items.items.empty());
}

TEST_F(AdvancedWindow, ShapeAndDepthTrackersPostTheWindowsChangeAndRecomputeTheTable)
{
    ShowOver(window.get());
    // Each step is a thousandth of the range.
    const struct
    {
        const char* id;
        double* field;
        double step;
    } rows[] = {{"Skew", &generator->operations.skew, 0.002},
                {"FullSkew", &generator->operations.fullSkew, 0.002},
                {"Halve", &generator->operations.halve, 0.002},
                {"Depth", &generator->customMorph, 0.001}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        // The log is emptied for each row, so the events checked below come from this tracker and
        // not from an earlier one.
        windowNotes.senders.clear();
        ResetAndStep(Control(r.id), 100);
        EXPECT_NEAR(*r.field, 100 * r.step, 1e-9);
        // The reference copies all settings, including those left by earlier rows, and computes
        // its table afresh. Equality therefore means the window recomputed after the last step and
        // not at some point before it.
        KSignalGenerator reference;
        reference.Assign(*generator);
        reference.ComputeWaveTable();
        EXPECT_EQ(Table(*generator), Table(reference)) << "the table follows the new value";
        ASSERT_FALSE(windowNotes.senders.empty());
        EXPECT_EQ(windowNotes.senders.back(), window.get());
    }
}

TEST_F(AdvancedWindow, CancelAndOkKeepTheChangesMadeInTheWindow)
{
    int steps = 150;
    for (const char* button : {"cancelbutton", "okbutton"})
    {
        SCOPED_TRACE(button);
        // Assigning a new window directly would construct it while the old one still lives on the
        // same generator, so the old one is destroyed first.
        window.reset();
        window = std::make_unique<KSignalGeneratorEditorAdvanced>(*generator, main);
        ShowOver(window.get());
        ResetAndStep(Control("Skew"), steps);
        const std::vector<float> changed = Table(*generator);
        KControl* pressed = Control(button);
        ClickOn(pressed, pressed->GetEffectiveWidth() / 2, pressed->GetEffectiveHeight() / 2);
        EXPECT_FALSE(window->GetShownFlag()) << "the button closes the window";
        EXPECT_NEAR(generator->operations.skew, steps * 0.002, 1e-9);
        EXPECT_EQ(Table(*generator), changed);
        // The second round ends at 200 * 0.002 = 0.4 instead of 0.3, so the skew left over from
        // the first round cannot pass for a new change.
        steps += 50;
    }
}

TEST_F(AdvancedWindow, EnablingTheTransformWithTheIdentityCurveLeavesTheSignal)
{
    const std::vector<float> before = Table(*generator);
    ASSERT_EQ(generator->operations.transformEnabled, 0);
    ASSERT_TRUE(KCaptionButton::Run(Control("Transform"), KString("Enabled")));
    Pump();
    EXPECT_EQ(generator->operations.transformEnabled, 1);
    EXPECT_TRUE(KCaptionButton::Find(Control("Transform"), KString("Enabled"))->IsSwitched());
    // The identity is sampled at k / 8191 and read at 8192 times that: less than one sample off.
    EXPECT_LT(MaxDifference(Table(*generator), before), 2.0 * M_PI / 8192 + 1e-6);
    EXPECT_FALSE(windowNotes.senders.empty());

    // A curve that is not the identity does change it, and switching off brings the signal back.
    KEnvelope& curve = generator->operations.transform;
    ASSERT_GE(curve.points.Count(), 2);
    // The point is written straight into the curve, which tells nobody, so the table has to be
    // computed by hand before it is compared.
    curve.points[curve.points.Count() - 1]->y = 0.5;
    generator->ComputeWaveTable();
    EXPECT_GT(MaxDifference(Table(*generator), before), 0.1);
    ASSERT_TRUE(KCaptionButton::Run(Control("Transform"), KString("Enabled")));
    Pump();
    EXPECT_EQ(generator->operations.transformEnabled, 0);
    // Exact equality is right here although the last point is still at 0.5: with the switch off,
    // the curve has no part in the table.
    EXPECT_EQ(Table(*generator), before);
}

TEST_F(AdvancedWindow, TheEnabledButtonsFollowTheGeneratorSwitches)
{
    generator->operations.amplitudeTransformEnabled = 1;
    // The first switch state is read while the window is built, so the field is set before that.
    // The fixture's own window stays open on the same generator.
    KSignalGeneratorEditorAdvanced second(*generator, main);
    EXPECT_FALSE(KCaptionButton::Find(second.GetTransformControl(), KString("Enabled"))->IsSwitched());
    EXPECT_TRUE(KCaptionButton::Find(second.GetAmplitudeTransformControl(), KString("Enabled"))->IsSwitched());
    generator->operations.transformEnabled = 1;
    generator->operations.amplitudeTransformEnabled = 0;
    // Fields written from outside do not reach the buttons by themselves; this call carries them
    // over. The two values are swapped against the start, so a button tied to the wrong field
    // would show.
    second.UpdateTransformButtons();
    EXPECT_TRUE(KCaptionButton::Find(second.GetTransformControl(), KString("Enabled"))->IsSwitched());
    EXPECT_FALSE(KCaptionButton::Find(second.GetAmplitudeTransformControl(), KString("Enabled"))->IsSwitched());
    ASSERT_TRUE(KCaptionButton::Run(second.GetAmplitudeTransformControl(), KString("Enabled")));
    EXPECT_EQ(generator->operations.amplitudeTransformEnabled, 1);
    EXPECT_EQ(generator->operations.transformEnabled, 1) << "each button has its own switch";
}

TEST_F(AdvancedWindow, HarmonicTwoAtFullAmplitudeAddsTheWaveReadAtTwiceTheSpeed)
{
    ShowOver(window.get());
    const std::vector<float> before = Table(*generator);
    // 500 steps of 0.002: amplitude 1.
    ResetAndStep(Control("2"), 500);
    ASSERT_NEAR(generator->operations.harmonicAmplitude[0], 1.0, 1e-9);
    std::vector<double> sum(before.size());
    double peak = 0.0;
    for (size_t k = 0; k < before.size(); ++k)
    {
        // Reading at twice the speed wraps round the table: entry 5000 adds entry 10000 % 8192 =
        // 1808. The sum is then divided by its largest magnitude, which brings the result back to
        // a peak of 1.
        sum[k] = double(before[k]) + double(before[(2 * k) % before.size()]);
        peak = std::max(peak, std::fabs(sum[k]));
    }
    std::vector<float> expected;
    for (double s : sum)
        expected.push_back(float(s / peak));
    EXPECT_LT(MaxDifference(Table(*generator), expected), 1e-5);

    // Back to 0 adds nothing.
    ResetAndStep(Control("2"), 0);
    // Zero steps leaves just the reset to the default, so the amplitude is exactly 0 and the table
    // returns bit for bit.
    EXPECT_EQ(generator->operations.harmonicAmplitude[0], 0.0);
    EXPECT_EQ(Table(*generator), before);
}

TEST_F(AdvancedWindow, HarmonicTrackersTagTheirItemEventsTwoKAndTwoKPlusOne)
{
    ShowOver(window.get());
    for (int h = 2; h <= 8; ++h)
    {
        for (bool phase : {false, true})
        {
            const std::string id = std::to_string(h) + (phase ? "phase" : "");
            SCOPED_TRACE(id);
            KControl* tracker = Control(id.c_str());
            ASSERT_NE(tracker, nullptr);
            // Starts at -1, which is no valid tag, so a lookup that reports success without
            // writing the number fails the next check.
            int32_t tag = -1;
            ASSERT_TRUE(KControlTagNumber::Find(tracker, 0, tag)) << "the relay reads tag 0";
            // Amplitudes get the even numbers and phases the odd ones, running from 0 to 13. The
            // phase of harmonic 5 is 2 * 3 + 1 = 7.
            EXPECT_EQ(tag, 2 * (h - 2) + (phase ? 1 : 0));
            items.items.clear();
            windowNotes.senders.clear();
            ResetAndStep(tracker, 10);
            ASSERT_FALSE(items.items.empty());
            for (const auto& [item, sender] : items.items)
            {
                EXPECT_EQ(item, 2 * (h - 2) + (phase ? 1 : 0));
                EXPECT_EQ(sender, tracker);
            }
            const double field =
                phase ? generator->operations.harmonicPhase[h - 2] : generator->operations.harmonicAmplitude[h - 2];
            // The same ten steps give different values because the ranges differ: an amplitude
            // spans 2 and moves by 0.002, a phase spans 1 and moves by 0.001.
            EXPECT_NEAR(field, phase ? 0.01 : 0.02, 1e-9) << "ten steps of a thousandth of the range";
            EXPECT_TRUE(windowNotes.senders.empty()) << "harmonics go through the item event only";
        }
    }
}

// ---------------------------------------------------------------- custom samples

TEST_F(AdvancedWindow, WaveAndFlacFilesFillTheCustomSampleExactly)
{
    // FLAC files are made only when the tool is present; the WAV half of each case runs either
    // way.
    const bool haveSox = KTestTools::HaveTool("sox");
    const struct
    {
        const char* what;
        int frames;
    } cases[] = {{"16384 frames keep every second frame", 16384},
                 {"4096 frames repeat every frame twice", 4096},
                 {"8192 frames are taken as they are", 8192},
                 {"a length that does not divide", 10000}};
    int index = 0;
    for (const auto& c : cases)
    {
        const std::vector<int16_t> values = Zigzag(c.frames);
        const std::vector<float> expected = ExpectedCustom(values);
        // The names follow the order of the cases, s0.wav to s3.wav. The checks after the loop
        // open s0.wav and s1.wav by name and rely on the cases with 16384 and 4096 frames coming
        // first and second.
        const std::string wave = Root() + "/s" + std::to_string(index++) + ".wav";
        WriteWave16(wave, values);
        std::vector<std::string> files = {wave};
        if (haveSox)
        {
            const std::string flac = wave.substr(0, wave.size() - 4) + ".flac";
            // FLAC is lossless, so the converted file must give the same expected values as the
            // WAV file it came from.
            ASSERT_EQ(RunQuietly("sox '" + wave + "' '" + flac + "'"), 0);
            files.push_back(flac);
        }
        for (const std::string& file : files)
        {
            SCOPED_TRACE(std::string(c.what) + " " + file);
            KSignalGenerator target;
            // The load is a static function over a generator and needs no window, so a fresh
            // target is used for each file.
            KSignalGeneratorEditorAdvanced::LoadCustomSample(target, K(file));
            EXPECT_EQ(target.hasCustomSample, 1);
            EXPECT_LT(MaxDifference(Custom(target), expected), 1e-6);
            if (c.frames == 16384)
            {
                for (int i : {0, 1, 2, 3, 4095, 8191})
                    EXPECT_NEAR(target.customSample[i], expected[size_t(i)], 1e-6) << i;
            }
        }
    }
    // Every second frame, said directly: custom[i] is frame 2i.
    const std::vector<int16_t> values = Zigzag(16384);
    KSignalGenerator target;
    KSignalGeneratorEditorAdvanced::LoadCustomSample(target, K(Root() + "/s0.wav"));
    double peak = 0.0;
    // Multiplying the stored value by this peak undoes the scaling, which lets the loop below
    // compare with the file's own frames without going through ExpectedCustom.
    for (int i = 0; i < 8192; ++i)
        peak = std::max(peak, std::fabs(values[size_t(2 * i)] / 32768.0));
    for (int i : {1, 2, 100, 8191})
        EXPECT_NEAR(target.customSample[i] * peak, values[size_t(2 * i)] / 32768.0, 1e-6) << i;
    // 4096 frames: each frame twice.
    KSignalGeneratorEditorAdvanced::LoadCustomSample(target, K(Root() + "/s1.wav"));
    // Here entry i takes frame i * 4096 / 8192, which is i / 2 rounded down, so each even entry
    // equals the one after it. The second load has replaced the first in the same target.
    for (int i = 0; i < 8192; i += 2)
        ASSERT_EQ(target.customSample[i], target.customSample[i + 1]) << i;
}

TEST_F(AdvancedWindow, OneFrameFillsTheCustomSampleWithPlusOrMinusOne)
{
    // With one frame, every entry takes frame 0 and the peak is that frame's own magnitude, so
    // even the quiet 123 comes out as 1. The list covers both signs and both ends of the
    // sixteen-bit range.
    for (int16_t v : {int16_t(-8000), int16_t(123), int16_t(32767), int16_t(-32768)})
    {
        SCOPED_TRACE(v);
        const std::string file = Root() + "/one.wav";
        WriteWave16(file, {v});
        KSignalGenerator target;
        KSignalGeneratorEditorAdvanced::LoadCustomSample(target, K(file));
        // Within a float step of the sign: the peak is divided out by its reciprocal.
        const float expected = v < 0 ? -1.0f : 1.0f;
        for (float c : Custom(target))
            ASSERT_NEAR(c, expected, 1e-7);
    }
}

TEST_F(AdvancedWindow, AnMp3FileFillsTheCustomSampleFromItsDecodedFrames)
{
    if (!KTestTools::HaveTool("lame"))
        GTEST_SKIP() << "the lame program is not installed, so no MP3 file is made by a real tool";
    const std::vector<int16_t> values = Zigzag(16384);
    const std::string wave = Root() + "/m.wav", mp3 = Root() + "/m.mp3";
    WriteWave16(wave, values);
    ASSERT_EQ(RunQuietly("lame --quiet -b 128 '" + wave + "' '" + mp3 + "'"), 0);
    KAudioSample decoded;
    // MP3 is lossy and the decoder may return another number of frames than was written, so the
    // expected values come from a second decoding of the same file and not from the zigzag itself.
    decoded.LoadFile(K(mp3));
    ASSERT_GT(decoded.GetFrames(), 0);
    std::vector<int16_t> unused;
    KSignalGenerator target;
    KSignalGeneratorEditorAdvanced::LoadCustomSample(target, K(mp3));
    EXPECT_EQ(target.hasCustomSample, 1);
    // The same rule over the decoder's frames.
    const int64_t frames = decoded.GetFrames();
    const float* channel = decoded.GetChannelData(0);
    double peak = 0.0;
    for (int64_t i = 0; i < 8192; ++i)
        peak = std::max(peak, double(std::fabs(channel[i * frames / 8192])));
    // Guards the division below: a nearly silent decoding would make the comparison meaningless.
    ASSERT_GT(peak, 0.1);
    // The odd stride of 97 visits even and odd entries alike without checking all 8192.
    for (int64_t i = 0; i < 8192; i += 97)
        ASSERT_NEAR(target.customSample[i], channel[i * frames / 8192] / peak, 1e-5) << i;
}

TEST_F(AdvancedWindow, LoadingThroughTheDialogSetsTheSampleRecomputesAndNotifies)
{
    ShowOver(window.get());
    const std::vector<int16_t> values = Zigzag(4096);
    WriteWave16(Root() + "/take.wav", values);
    // At depth 1 the custom sample makes up the signal. The depth is set and the table computed
    // before the picture of the old state is taken, so any later difference comes from the load
    // alone.
    generator->customMorph = 1.0;
    generator->ComputeWaveTable();
    const std::vector<float> before = Table(*generator);
    std::string id, caption, filter;
    // The first step runs while the dialog is open and copies its texts into locals, because the
    // dialog is gone by the time they are checked. The steps that pick the file are added behind
    // it.
    std::vector<std::function<void()>> steps = {[&] {
        KFileDialog* dialog = OpenDialog();
        id = dialog->GetId().ToUTF8();
        caption = dialog->GetCaption().ToUTF8();
        filter = dialog->GetFilterCaption(0).ToUTF8();
    }};
    for (auto& step : Open("take.wav"))
        steps.push_back(step);
    RunLoad(steps);
    EXPECT_EQ(id, "AudioFileAnalysis");
    EXPECT_EQ(caption, "Load custom sample");
    // A reverse search limited to position 0 succeeds only when the text begins with these words.
    EXPECT_EQ(filter.rfind("Audio files (", 0), 0u) << filter;
    for (const char* extension : {"wav", "mp3", "flac"})
        EXPECT_NE(filter.find(extension), std::string::npos) << filter;
    EXPECT_EQ(OpenMessage(), nullptr);
    EXPECT_EQ(generator->hasCustomSample, 1);
    EXPECT_LT(MaxDifference(Custom(*generator), ExpectedCustom(values)), 1e-6);
    EXPECT_TRUE(window->IsCustomSampleLoaded());
    KSignalGenerator reference;
    reference.Assign(*generator);
    reference.ComputeWaveTable();
    EXPECT_EQ(Table(*generator), Table(reference));
    EXPECT_NE(Table(*generator), before) << "the custom sample at full depth is the signal";
    ASSERT_FALSE(windowNotes.senders.empty());
    EXPECT_EQ(windowNotes.senders.back(), window.get());
}

TEST_F(AdvancedWindow, CancellingTheDialogLoadsNothing)
{
    ShowOver(window.get());
    WriteWave16(Root() + "/take.wav", Zigzag(4096));
    const std::vector<float> custom = Custom(*generator);
    // The file is selected before Cancel is pressed, so the test shows that a selection alone
    // loads nothing.
    RunLoad({[this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); },
             [this] { ClickRow(OpenDialog()->GetSelector()->GetFileList(), "take.wav"); }, Pause(),
             [this] { ClickCentre(OpenDialog()->GetCancelButton()); }});
    EXPECT_EQ(generator->hasCustomSample, 0);
    EXPECT_EQ(Custom(*generator), custom);
    EXPECT_FALSE(window->IsCustomSampleLoaded());
    EXPECT_TRUE(windowNotes.senders.empty());
}

TEST_F(AdvancedWindow, FilesThatDoNotLoadRaiseTheReadersMessageAndLeaveTheGenerator)
{
    // A generator with a custom sample already: it must survive every failure whole.
    WriteWave16(Root() + "/good.wav", Zigzag(8192));
    KSignalGeneratorEditorAdvanced::LoadCustomSample(*generator, K(Root() + "/good.wav"));
    generator->customMorph = 0.5;
    // The static load fills only the custom sample here; the table is brought up to date by hand,
    // so that custom and table describe one consistent state to compare with after each failure.
    generator->ComputeWaveTable();
    const std::vector<float> custom = Custom(*generator), table = Table(*generator);

    KTestFiles::WriteText(Root() + "/empty.wav", "");
    KTestFiles::WriteText(Root() + "/text.wav", "this is no sample file at all, just words");
    KTestFiles::WriteText(Root() + "/text.xyz", "this is no sample file at all, just words");
    KTestFiles::WriteText(Root() + "/noise.flac", std::string(300, '\x5a'));
    KTestFiles::WriteText(Root() + "/noise.mp3", std::string(300, '\0'));
    // Despite its name this file holds no frames at all, not frames of silence.
    WriteWave16(Root() + "/silent.wav", {});
    const char* files[] = {"missing.wav", "empty.wav", "text.wav", "text.xyz", "noise.flac", "noise.mp3", "silent.wav"};
    for (const char* name : files)
    {
        SCOPED_TRACE(name);
        const KString path = K(Root() + "/" + name);
        std::string readerMessage;
        try
        {
            // The reader is asked directly first, and its message is the yardstick for the load
            // that follows: the load has to pass the reader's error on unchanged.
            KAudioSample sample;
            sample.LoadFile(path);
            ADD_FAILURE() << "the reader took it";
        }
        catch (const KException& e)
        {
            readerMessage = e.GetMessage().ToUTF8();
        }
        std::string message;
        try
        {
            KSignalGeneratorEditorAdvanced::LoadCustomSample(*generator, path);
            ADD_FAILURE() << "the load took it";
        }
        catch (const KException& e)
        {
            message = e.GetMessage().ToUTF8();
        }
        // Two empty texts would also be equal, so the message is checked to say something before
        // it is compared.
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message, readerMessage);
        EXPECT_EQ(generator->hasCustomSample, 1);
        EXPECT_EQ(Custom(*generator), custom);
        EXPECT_EQ(Table(*generator), table);
    }
    // The readers' own messages for the plain cases.
    auto messageOf = [&](const char* name) {
        // Returns the message of a refused load and an empty string when the load succeeds, so a
        // non-empty result means the file was refused.
        try
        {
            KSignalGeneratorEditorAdvanced::LoadCustomSample(*generator, K(Root() + "/" + name));
        }
        catch (const KException& e)
        {
            return e.GetMessage().ToUTF8();
        }
        return std::string();
    };
    EXPECT_NE(messageOf("text.xyz").find("Unknown audio format"), std::string::npos) << messageOf("text.xyz");
    // A well-formed file without a single frame.
    if (KTestTools::HaveTool("sox"))
    {
        // Trimming to a length of zero leaves a valid FLAC header with no audio behind it, a case
        // that random bytes do not reach.
        ASSERT_EQ(RunQuietly("sox -n -r 44100 -c 1 -b 16 '" + Root() + "/nothing.flac' trim 0 0"), 0);
        EXPECT_FALSE(messageOf("nothing.flac").empty());
        EXPECT_EQ(Custom(*generator), custom);
        EXPECT_EQ(Table(*generator), table);
    }
}

TEST_F(AdvancedWindow, AFailedLoadThroughTheDialogShowsTheErrorAndKeepsTheGenerator)
{
    ShowOver(window.get());
    KTestFiles::WriteText(Root() + "/broken.wav", "RIFF but nothing after it");
    WriteWave16(Root() + "/silent.wav", {});
    // This file is valid, so the only thing that can make its load fail is the deletion between
    // picking it and pressing OK.
    WriteWave16(Root() + "/gone.wav", Zigzag(100));
    auto readerMessage = [this](const char* name) {
        try
        {
            KAudioSample sample;
            sample.LoadFile(K(Root() + "/" + name));
        }
        catch (const KException& e)
        {
            return e.GetMessage().ToUTF8();
        }
        return std::string();
    };
    // The table calls readerMessage while it is built, so the files have to be written before this
    // point. The third case has no text to compare, and for it any message that is not empty will
    // do.
    const struct
    {
        const char* file;
        bool removeBeforeOk;
        std::string message;
    } cases[] = {{"broken.wav", false, readerMessage("broken.wav")},
                 {"silent.wav", false, readerMessage("silent.wav")},
                 {"gone.wav", true, std::string()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<float> custom = Custom(*generator), table = Table(*generator);
        windowNotes.senders.clear();
        std::string shown;
        // The order matters: the folder is set, the list is awaited until it has rows, and only
        // then is one clicked. After OK the message box is awaited, read and answered, since the
        // command cannot return while it is open.
        RunLoad({[this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); },
                 Await([this] { return OpenDialog()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
                 [&] { EXPECT_TRUE(ClickRow(OpenDialog()->GetSelector()->GetFileList(), c.file)); }, Pause(),
                 [&] {
                     if (c.removeBeforeOk)
                     {
                         // Deleted only after the row was picked, so the dialog still lists the
                         // file when OK is pressed.
                         ASSERT_TRUE(KOS::DeleteFile(Root() + "/" + c.file));
                     }
                     ClickCentre(OpenDialog()->GetOkButton());
                 },
                 AwaitMessage(), [&] { shown = MessageText(); }, Answer(0)});
        EXPECT_FALSE(shown.empty()) << "the error dialog shows";
        if (!c.message.empty())
        {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        }
        // This generator never had a custom sample, so the flag must stay 0; the test above covers
        // a generator that already holds one.
        EXPECT_EQ(generator->hasCustomSample, 0);
        EXPECT_EQ(Custom(*generator), custom);
        EXPECT_EQ(Table(*generator), table);
        EXPECT_FALSE(window->IsCustomSampleLoaded());
        EXPECT_TRUE(windowNotes.senders.empty());
    }
}

TEST_F(AdvancedWindow, ReopeningOnAnotherGeneratorNeverWritesTheLastWindowsValuesIntoIt)
{
    ShowOver(window.get());
    // Leaves the skew at 200 * 0.002 = 0.4 and the depth at 300 * 0.001 = 0.3, both away from the
    // 0 that a fresh generator has, so a value carried over would show.
    ResetAndStep(Control("Skew"), 200);
    ResetAndStep(Control("Depth"), 300);
    KControl* ok = Control("okbutton");
    ClickOn(ok, ok->GetEffectiveWidth() / 2, ok->GetEffectiveHeight() / 2);
    ASSERT_FALSE(window->GetShownFlag());
    window.reset();

    // The window's state was saved when it closed; a fresh generator must keep its own values.
    KSignalGenerator other;
    other.ComputeWaveTable();
    const std::vector<float> table = Table(other);
    window = std::make_unique<KSignalGeneratorEditorAdvanced>(other, main);
    ShowOver(window.get());
    EXPECT_EQ(other.operations.skew, 0.0);
    EXPECT_EQ(other.customMorph, 0.0);
    EXPECT_EQ(Table(other), table);
    EXPECT_NE(ValueControl("Skew")->GetContent().GetText().ToUTF8().find('0'), std::string::npos);
    // The other generator is a local that ends with this body, earlier than TearDown, so the
    // window that refers to it is destroyed here.
    window.reset();
}

TEST_F(AdvancedWindow, AnEditOfEitherCurvePostsTheWindowsChangeWithTheTableRecomputed)
{
    // Both switches are on from the start, because a curve that is switched off has no effect and
    // its edit would leave the table as it was.
    generator->operations.transformEnabled = 1;
    generator->operations.amplitudeTransformEnabled = 1;
    generator->ComputeWaveTable();
    for (KEnvelopeEditorControl* control : {window->GetTransformControl(), window->GetAmplitudeTransformControl()})
    {
        SCOPED_TRACE(control->GetId().ToUTF8());
        windowNotes.senders.clear();
        // Taken anew for each curve, so the second round compares with a table that already
        // contains the first edit.
        const std::vector<float> before = Table(*generator);
        // What the graph does for a drag: the caller's points change, then its change event fires.
        KEnvelope& curve = control == window->GetTransformControl() ? generator->operations.transform
                                                                    : generator->operations.amplitudeTransform;
        ASSERT_EQ(&curve, control->GetGraph().GetEnvelope()) << "the control edits the generator's curve";
        curve.points[curve.points.Count() - 1]->y = 0.25;
        control->GetGraph().NotifyChanged();
        // The window's change is posted, not sent at once, so the queue has to run before the log
        // is read.
        Pump();
        ASSERT_FALSE(windowNotes.senders.empty());
        EXPECT_EQ(windowNotes.senders.back(), window.get());
        KSignalGenerator reference;
        reference.Assign(*generator);
        reference.ComputeWaveTable();
        // The test never recomputes the generator's table after the edit, so a match with the
        // fresh reference shows that the window did.
        EXPECT_EQ(Table(*generator), Table(reference));
        EXPECT_NE(Table(*generator), before);
    }
}
