// The "Harmonics generator" window, driven by posted input: the ten values bound to the generator
// with their defaults for each kind of value control, every change and "Random seed" producing the
// harmonics again, the sample analyser with a loaded file, the position mark, and the stored sample
// path opened on its own only when it names an ordinary sample file of a sane size.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "dsp/KAudioSample.h"
#include "io/KStartup.h"
#include "plugin/KUnitValues.h"
#include "presets/KSignalGeneratorEditorHarmonicsGenerator.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KValueButton.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/signalgeneratorwindows/KSignalGeneratorWindowsTestSupport.h"

using namespace KSignalGeneratorWindowsTests;

namespace
{

using Percent = KValueNumber<double, double, 0, 0>;

// Owns one generator and at most one window over it. The window's values point straight into
// `generator->harmonics`, so the generator must exist before the window is made and outlive it.
// The tests act through the controls and then read the generator's fields.
class HarmonicsWindow : public Fixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because it provides what `Make` and the helpers use, such
        // as `main` and `ownerNotes`.
        Fixture::SetUp();
        generator = std::make_unique<KSignalGenerator>();
        generator->mode = 1;
        // The table is computed once up front, so the harmonics a test copies as "before" are
        // already a generated set and a later difference comes from the control it moved.
        generator->ComputeWaveTable();
    }
    void TearDown() override
    {
        // Events are pumped once while the window still exists and once after it is gone. The
        // window goes before the generator, whose fields its values and graphs point to, and the
        // base fixture is torn down last, mirroring `SetUp`.
        Pump();
        window.reset();
        Pump();
        generator.reset();
        Fixture::TearDown();
    }

    // Kind 0 gives trackers, 1 knobs and 2 value buttons. It can be called repeatedly in one test:
    // each call replaces the window but keeps the generator, so settings and a loaded sample carry
    // over.
    void Make(int32_t kind = 0)
    {
        // The old window is destroyed before the next is built; plain assignment would construct
        // the new one first and have two windows on one generator for a moment.
        window.reset();
        window = std::make_unique<KSignalGeneratorEditorHarmonicsGenerator>(*generator, main, kind);
        // Attached only after construction, so `windowNotes` records nothing the constructor may
        // send.
        window->OnNotify().AddHandler(&windowNotes, &NotifyLog::On);
    }
    KControl* Control(const char* id) { return KTestWidgets::Fixture::Find(window.get(), id); }

    // What the generator holds after the same settings ran through the generation on a copy.
    void ExpectTheHarmonicsOfItsSettings()
    {
        // The check needs no stored expected numbers: a second generator takes over the settings
        // and runs the same generation, and both results must agree. It therefore proves that the
        // window regenerated after its last change, not that the harmonics have particular values.
        KSignalGenerator reference;
        reference.Assign(*generator);
        // The pitch analysis comes before the table, since a loaded sample contributes to the
        // harmonics the table is made from.
        reference.AnalyzeSamplePitch();
        reference.ComputeWaveTable();
        const KSignalGeneratorHarmonics& a = generator->harmonics;
        const KSignalGeneratorHarmonics& b = reference.harmonics;
        EXPECT_EQ(a.count, b.count);
        // Compared byte for byte over the whole array, not only the first `count` entries, so
        // stale values left behind the used part fail too.
        EXPECT_EQ(0, std::memcmp(a.magnitudes, b.magnitudes, sizeof a.magnitudes)) << "magnitudes";
        EXPECT_EQ(0, std::memcmp(a.phases, b.phases, sizeof a.phases)) << "phases";
        EXPECT_EQ(Table(*generator), Table(reference)) << "the table is computed again";
        EXPECT_EQ(window->GetLogEdit()->GetText().ToUTF8(), a.analysisMessage.ToUTF8());
    }

    // Presses "Load file" while the steps run; whatever is open when they run dry is closed.
    void RunLoadFile(std::vector<std::function<void()>> steps)
    {
        // Pressed before the steps start: the release opens the dialog, whose loop runs them.
        KControl* file = Control("File");
        // Half the width and height put the pointer at the button's centre; press and release must
        // hit the same spot to count as a click.
        PressOn(file, file->GetEffectiveWidth() / 2, file->GetEffectiveHeight() / 2);
        RunCommand([&] { ReleaseOn(file, file->GetEffectiveWidth() / 2, file->GetEffectiveHeight() / 2); },
                   std::move(steps));
    }
    // Declared before `window` so that, members being destroyed in reverse order, it would still
    // outlive the window without `TearDown`.
    std::unique_ptr<KSignalGenerator> generator;
    std::unique_ptr<KSignalGeneratorEditorHarmonicsGenerator> window;
    // Being declared last it would be destroyed before `window`, which holds a handler pointing to
    // it; resetting the window in `TearDown` keeps that order from mattering.
    NotifyLog windowNotes;
};

// Half a second of a 441 Hz tone (100 samples a period), then half a second of a tone an octave
// higher with a strong third harmonic: where the mark sits decides what the analyser finds.
std::vector<int16_t> TwoTones()
{
    // The result has 44100 samples, one second at 44100 Hz. Position 0.25 is frame 11025, inside
    // the first tone, and 0.75 is frame 33075, inside the second.
    std::vector<int16_t> v;
    for (int i = 0; i < 22050; ++i)
        v.push_back(int16_t(20000.0 * std::sin(2.0 * M_PI * i / 100.0)));
    // The second tone repeats every 50 samples, 882 Hz, and its third harmonic lies at 2646 Hz.
    // The amplitudes add up to at most 20000, so the sum fits into 16 bits.
    for (int i = 0; i < 22050; ++i)
        v.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * i / 50.0) + 8000.0 * std::sin(6.0 * M_PI * i / 50.0)));
    return v;
}

// One row per bound value, shared by the binding test and the change test. A new value needs a row
// here to be covered by both.
const struct
{
    const char* id;
    const char* label;
    // A pointer to member names the field without an object, so `generator->harmonics.*r.field`
    // reads it from whichever generator the test currently has.
    double KSignalGeneratorHarmonics::*field;
    // `maximum - minimum` also sets the size of a control step, so a wrong range fails the change
    // test as well.
    double minimum, maximum, defaultValue;
} Rows[] = {
    {"Harmonicity", "Harmonicity", &KSignalGeneratorHarmonics::harmonicity, -1.0, 1.0, 0.5},
    {"Slope", "Slope", &KSignalGeneratorHarmonics::slope, -1.0, 1.0, -0.5},
    {"Fullness", "Fullness", &KSignalGeneratorHarmonics::fullness, 0.0, 1.0, 0.5},
    {"FundamentalMinimum", "Fundamental minimum", &KSignalGeneratorHarmonics::fundamentalMinimum, 0.0, 1.0, 0.75},
    {"Sharpen", "Sharpen", &KSignalGeneratorHarmonics::sharpen, -1.0, 1.0, 0.0},
    {"Noise", "Noise", &KSignalGeneratorHarmonics::noise, 0.0, 1.0, 0.0},
    {"Clean", "Clean", &KSignalGeneratorHarmonics::clean, 0.0, 1.0, 0.0},
    {"Compress", "Compress", &KSignalGeneratorHarmonics::compress, 0.0, 1.0, 0.0},
    {"Harmonize", "Harmonize", &KSignalGeneratorHarmonics::harmonize, 0.0, 1.0, 0.0},
    {"SampleRatio", "Sample ratio", &KSignalGeneratorHarmonics::sampleRatio, 0.0, 1.0, 1.0},
};

}  // namespace

TEST_F(HarmonicsWindow, TheWindowIsNamedAndHoldsItsPanelsButtonsAndGraphs)
{
    Make();
    EXPECT_EQ(window->GetId().ToUTF8(), "KSignalGeneratorHarmonicsGenerator");
    EXPECT_EQ(window->GetCaption().ToUTF8(), "Harmonics generator");
    EXPECT_FALSE(window->GetSaveSubControlStateFlag()) << "the values are the generator's, never the window state's";
    EXPECT_NE(dynamic_cast<KButton*>(Control("closebutton")), nullptr);
    const struct
    {
        const char* id;
        const char* caption;
    } named[] = {{"Generator", "Generator"},
                 {"PostProcessor", "Post-processor"},
                 {"SampleAnalyzer", "Sample analyzer"},
                 {"NewSeed", "Random seed"},
                 {"File", "Load file"},
                 {"Sample", "Sample"},
                 {"SamplePeriod", "Period"}};
    for (const auto& n : named)
    {
        SCOPED_TRACE(n.id);
        KControl* control = Control(n.id);
        ASSERT_NE(control, nullptr);
        // Buttons carry their text in their content while the panels and the graphs have a
        // caption, so the control's type decides where to look.
        const std::string caption = dynamic_cast<KButton*>(control) != nullptr
                                        ? dynamic_cast<KButton*>(control)->GetContent().GetText().ToUTF8()
                                        : control->GetCaption().ToUTF8();
        EXPECT_EQ(caption, n.caption);
        EXPECT_NE(control->GetHelp().ToUTF8().find("<name>"), std::string::npos);
    }
    auto* log = dynamic_cast<KMultiLineEdit*>(Control("Log"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->IsReadOnly());
    for (KGraphEditor* editor : {window->GetSampleGraphEditor(), window->GetPeriodGraphEditor()})
    {
        EXPECT_FALSE(editor->HasOption(KGraphEditor::OptionBottomLabels));
        EXPECT_EQ(editor->minY, -1.0);
        EXPECT_EQ(editor->maxY, 1.0);
    }
    // The addresses are compared, not the values: the mark must write into the generator itself,
    // otherwise a drag would only move a copy.
    EXPECT_EQ(window->GetPositionMark().GetValue(), &generator->harmonics.samplePosition);
    EXPECT_EQ(window->GetPositionMark().colorIndex, 5);
    const std::vector<KGraph*> graphs = window->GetSampleGraphEditor()->GetGraphs();
    // An assertion rather than an expectation, because the next lines index the list. The order is
    // checked too: the mark comes first, the sample image second.
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(graphs[0], &window->GetPositionMark());
    EXPECT_EQ(graphs[1], &window->GetSampleImage());
    EXPECT_EQ(window->GetSampleImage().GetSource(), nullptr) << "no sample loaded";
}

TEST_F(HarmonicsWindow, TheTenValuesAreBoundToTheGeneratorWithTheirRangesAndDefaultsForEveryKind)
{
    // Values away from the defaults: the controls read the generator's own fields.
    for (int32_t kind : {0, 1, 2})
    {
        SCOPED_TRACE(kind);
        Make(kind);
        for (const auto& r : Rows)
        {
            SCOPED_TRACE(r.id);
            auto* control = dynamic_cast<KControlValue*>(Control(r.id));
            ASSERT_NE(control, nullptr);
            // Each line compares a yes with a yes or a no with a no, so together the three demand
            // that the control is of the requested kind and of neither other.
            EXPECT_EQ(kind == 0, dynamic_cast<KTracker*>(control) != nullptr);
            EXPECT_EQ(kind == 1, dynamic_cast<KKnob*>(control) != nullptr);
            EXPECT_EQ(kind == 2, dynamic_cast<KValueButton*>(control) != nullptr);
            auto* value = dynamic_cast<KValuePercents*>(control->GetValue());
            ASSERT_NE(value, nullptr);
            // Looking the value up by its id must give the very object the control holds, not an
            // equal one.
            EXPECT_EQ(value, window->GetValue(KString(r.id)));
            EXPECT_EQ(value->variable.target, &(generator->harmonics.*r.field));
            EXPECT_EQ(value->minimum, r.minimum);
            EXPECT_EQ(value->maximum, r.maximum);
            EXPECT_EQ(value->defaultValue, r.defaultValue);
            EXPECT_EQ(generator->harmonics.*r.field, r.defaultValue) << "a new generator starts at the defaults";
            // The separate label control is only required for trackers and value buttons; knobs
            // are left out of this check.
            if (kind != 1)
            {
                KControl* label = Control((std::string(r.id) + "Label").c_str());
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(dynamic_cast<KControlContent*>(label)->GetContent().GetText().ToUTF8(), r.label);
            }
            EXPECT_NE(control->GetHelp().ToUTF8().find("<name>"), std::string::npos);
        }
    }
    // An id that names none of the ten values gives null rather than some default value.
    EXPECT_EQ(window->GetValue(KString("Phase")), nullptr);
}

TEST_F(HarmonicsWindow, EveryValueChangeProducesTheHarmonicsAgainAndNotifies)
{
    Make();
    ShowOver(window.get());
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.id);
        // Copied, because the generation overwrites the array in place and a pointer would show
        // the new values on both sides.
        const std::vector<float> before(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256);
        // Both logs are emptied per row, so a notification found afterwards belongs to this row's
        // change and not to putting back the previous one.
        ownerNotes.senders.clear();
        windowNotes.senders.clear();
        // From the default: up where there is room, else down.
        const int steps = r.defaultValue >= r.maximum ? -40 : 40;
        ResetAndStep(Control(r.id), steps);
        // One step is a thousandth of the range. Harmonicity goes from 0.5 to 0.5 + 40 * 2 * 0.001
        // = 0.58, while SampleRatio starts at its maximum and goes down to 1 - 40 * 0.001 = 0.96.
        EXPECT_NEAR(generator->harmonics.*r.field, r.defaultValue + steps * (r.maximum - r.minimum) * 0.001, 1e-9);
        ExpectTheHarmonicsOfItsSettings();
        // Must stop the test when empty, since `back()` on an empty vector is undefined.
        ASSERT_FALSE(ownerNotes.senders.empty()) << "the owner editor is told";
        EXPECT_EQ(ownerNotes.senders.back(), main);
        ASSERT_FALSE(windowNotes.senders.empty()) << "the window's own change is posted";
        EXPECT_EQ(windowNotes.senders.back(), window.get());
        // Without a sample the analyser's share changes nothing.
        if (std::string(r.id) != "SampleRatio")
        {
            EXPECT_NE(std::vector<float>(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256),
                      before);
        }
        // Put back for the next row.
        ResetAndStep(Control(r.id), 0);
        // Exact equality is intended here: resetting stores the default itself, with no step
        // arithmetic to round it.
        EXPECT_EQ(generator->harmonics.*r.field, r.defaultValue);
    }
}

TEST_F(HarmonicsWindow, RandomSeedTakesTheNextSharedStateAndMakesNewHarmonics)
{
    Make();
    ShowOver(window.get());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const std::vector<float> before(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256);
        // Read right before the click, because the expected seed is worked out from it. Anything
        // else advancing the shared state in between would break the next two checks.
        const uint64_t state = KGetClockSeedPair().a;
        ownerNotes.senders.clear();
        KControl* seed = Control("NewSeed");
        ClickOn(seed, seed->GetEffectiveWidth() / 2, seed->GetEffectiveHeight() / 2);
        // The arithmetic is unsigned 64 bit and wraps on overflow. A state of 1 would give 214013
        // + 2531011 = 2745024.
        EXPECT_EQ(generator->harmonics.seed, state * 214013u + 2531011u);
        // Together with the line above this shows that the click advances the state exactly once
        // and stores the result, so consecutive rounds get different seeds.
        EXPECT_EQ(KGetClockSeedPair().a, generator->harmonics.seed) << "the seed is the new shared state";
        ExpectTheHarmonicsOfItsSettings();
        EXPECT_NE(std::vector<float>(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256), before);
        EXPECT_FALSE(ownerNotes.senders.empty());
    }
}

TEST_F(HarmonicsWindow, LoadFileAnalysesTheSampleAndShowsItOnePeriodAndTheMessage)
{
    WriteWave16(Root() + "/tones.wav", TwoTones());
    Make();
    ShowOver(window.get());
    // Both graphs are pictured before loading, as a reference for the comparison at the end.
    const KBitmap emptySample = Picture(window->GetSampleGraphEditor());
    const KBitmap emptyPeriod = Picture(window->GetPeriodGraphEditor());
    std::string id, caption, filter;
    // This step only reads the open dialog and runs before those that pick the file, as the dialog
    // is gone afterwards. It writes to the locals by reference, which outlive `RunLoadFile`.
    std::vector<std::function<void()>> steps = {[&] {
        id = OpenDialog()->GetId().ToUTF8();
        caption = OpenDialog()->GetCaption().ToUTF8();
        filter = OpenDialog()->GetFilterCaption(0).ToUTF8();
    }};
    for (auto& s : Open("tones.wav"))
        steps.push_back(s);
    RunLoadFile(steps);
    EXPECT_EQ(id, "AudioFileAnalysis");
    EXPECT_EQ(caption, "Analyse audio file");
    // `rfind` with position 0 can only match at the start, so this is a prefix test; the rest of
    // the caption lists the extensions checked below.
    EXPECT_EQ(filter.rfind("Audio files (", 0), 0u) << filter;
    for (const char* extension : {"wav", "mp3", "flac"})
        EXPECT_NE(filter.find(extension), std::string::npos) << filter;
    EXPECT_EQ(OpenMessage(), nullptr);

    const KSignalGeneratorHarmonics& h = generator->harmonics;
    EXPECT_EQ(h.loadedSample.GetFrames(), 44100);
    EXPECT_EQ(h.sampleFilePath.ToUTF8(), Root() + "/tones.wav");
    // The image shows the generator's own sample by address, so no second copy of the audio is
    // kept for display.
    EXPECT_EQ(window->GetSampleImage().GetSource(), &h.loadedSample);
    EXPECT_EQ(window->GetPeriodImage().GetSource(), &h.analysedCycle);
    EXPECT_GT(h.analysedCycle.GetFrames(), 0);
    EXPECT_EQ(h.analysisMessage.ToUTF8().rfind("Sample analyzed successfuly.", 0), 0u) << h.analysisMessage.ToUTF8();
    ExpectTheHarmonicsOfItsSettings();
    EXPECT_FALSE(ownerNotes.senders.empty());
    // Lets pending events run before the graphs are pictured again.
    Pump();
    EXPECT_FALSE(SamePicture(Picture(window->GetSampleGraphEditor()), emptySample)) << "the sample is drawn";
    EXPECT_FALSE(SamePicture(Picture(window->GetPeriodGraphEditor()), emptyPeriod)) << "the period is drawn";
}

TEST_F(HarmonicsWindow, AFileThatDoesNotLoadShowsTheReadersMessageAndLeavesTheAnalyserOff)
{
    KTestFiles::WriteText(Root() + "/broken.wav", "RIFF and nothing a reader could use");
    std::string readerMessage;
    try
    {
        // The reader is run directly first, so the test learns its message instead of repeating
        // the wording here.
        KAudioSample sample;
        sample.LoadFile(K(Root() + "/broken.wav"));
    }
    catch (const KException& e)
    {
        readerMessage = e.GetMessage().ToUTF8();
    }
    // Needed for the later search: an empty string is found in any text, so without this the check
    // on the shown message would pass even if the reader had not thrown.
    ASSERT_FALSE(readerMessage.empty());
    Make();
    ShowOver(window.get());
    std::string shown;
    // The steps run in order: choose the file, wait for the message, read its text, then answer
    // it. The text has to be taken before the answer closes the message.
    std::vector<std::function<void()>> steps = Open("broken.wav");
    steps.push_back(AwaitMessage());
    steps.push_back([&] { shown = MessageText(); });
    steps.push_back(Answer(0));
    RunLoadFile(steps);
    EXPECT_NE(shown.find(readerMessage), std::string::npos) << shown;
    EXPECT_EQ(generator->harmonics.loadedSample.GetFrames(), 0);
    EXPECT_TRUE(generator->harmonics.sampleFilePath.IsEmpty()) << "the path of a file that failed is not taken";
    EXPECT_EQ(window->GetSampleImage().GetSource(), nullptr);
}

TEST_F(HarmonicsWindow, DraggingThePositionMarkMovesTheAnalysedPlaceAndMakesNewHarmonics)
{
    WriteWave16(Root() + "/tones.wav", TwoTones());
    // Path and position are set before `Make`, because the window opens a stored path while it is
    // being constructed.
    generator->harmonics.sampleFilePath = K(Root() + "/tones.wav");
    generator->harmonics.samplePosition = 0.25;
    Make();
    ShowOver(window.get());
    ASSERT_EQ(generator->harmonics.loadedSample.GetFrames(), 44100) << "the stored path was opened";
    // The plot rectangle and the mark's pixel position are read below, so the window is updated
    // and its events are run first.
    window->Update();
    Pump();
    const std::vector<float> first(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256);
    KGraphEditor* editor = window->GetSampleGraphEditor();
    const KRect plot = editor->plotRect;
    // Guards the pixel arithmetic: the tolerance further down divides by this width, and a narrow
    // plot could not tell the two positions apart.
    ASSERT_GT(plot.right - plot.left, 20);
    const int32_t y = (plot.top + plot.bottom) / 2;
    // Positions from 0 to 1 are turned into pixels by the graph's own conversion, so the press
    // lands on the mark whatever the plot's margins are.
    const int32_t from = KLineGraphVertical::XFromPosition(editor, 0.25);
    const int32_t to = KLineGraphVertical::XFromPosition(editor, 0.75);
    ownerNotes.senders.clear();
    PressOn(editor, from, y);
    MoveOn(editor, (from + to) / 2, y);
    MoveOn(editor, to, y);
    ReleaseOn(editor, to, y);
    // The pointer moves in whole pixels, so the position may be off by up to one pixel's share:
    // 0.005 for a plot 200 pixels wide. The next line then demands the exact value for that pixel.
    EXPECT_NEAR(generator->harmonics.samplePosition, 0.75, 1.0 / (plot.right - plot.left));
    EXPECT_EQ(generator->harmonics.samplePosition, KLineGraphVertical::PositionFromX(editor, to));
    ExpectTheHarmonicsOfItsSettings();
    EXPECT_NE(std::vector<float>(generator->harmonics.magnitudes, generator->harmonics.magnitudes + 256), first)
        << "the other tone is analysed";
    EXPECT_FALSE(ownerNotes.senders.empty());
    // Dragged beyond the plot the mark stops at the ends.
    PressOn(editor, to, y);
    MoveOn(editor, plot.right + 40, y);
    ReleaseOn(editor, plot.right + 40, y);
    EXPECT_EQ(generator->harmonics.samplePosition, 1.0);
}

// ---------------------------------------------------------------- the stored sample path

TEST_F(HarmonicsWindow, AStoredPathThatIsNoOrdinarySampleFileIsSkippedSilently)
{
    const std::vector<int16_t> tones = TwoTones();
    WriteWave16(Root() + "/good.wav", tones);
    // The same bytes as good.wav, so only the file's name can be the reason for skipping it.
    WriteWave16(Root() + "/good.txt", tones);
    ASSERT_TRUE(KOS::CreateDirectory(Root() + "/folder.wav"));
    // Opening a pipe for reading normally blocks until someone writes to it, so a window that
    // tried would hang instead of failing.
    ASSERT_EQ(::mkfifo((Root() + "/pipe.wav").c_str(), 0600), 0);
    // A file above the limit: a proper header claiming all of a sparse file, which would load.
    {
        // 4096 bytes above the limit, which leaves size as the reason to refuse the file.
        const int64_t size = KSignalGeneratorEditorHarmonicsGenerator::AutoLoadSizeLimit + 4096;
        // A wave without samples, so the header ends with the data size. That field and the RIFF
        // size at offset 4 are overwritten to claim the full length; the RIFF size leaves out the
        // first 8 bytes of the file.
        KTestSampleFiles::Bytes header = KTestSampleFiles::Wave(1, 1, 44100, 16, {});
        const uint32_t data = uint32_t(size - int64_t(header.size()));
        std::memcpy(&header[header.size() - 4], &data, 4);
        const uint32_t riff = uint32_t(size - 8);
        std::memcpy(&header[4], &riff, 4);
        WriteBytes(Root() + "/huge.wav", header);
        // Extends the file to the claimed size. The added part reads as zeros and usually takes no
        // disk space.
        ASSERT_EQ(::truncate((Root() + "/huge.wav").c_str(), size), 0);
    }
    const char* paths[] = {"missing.wav", "folder.wav", "pipe.wav", "good.txt", "huge.wav", "", "good.wav.missing"};
    for (const char* name : paths)
    {
        SCOPED_TRACE(name);
        // A loaded sample would keep the window from trying the path at all, so each round starts
        // without one.
        generator->harmonics.loadedSample.Release();
        // The empty entry becomes an empty path; joined to the root it would name the folder
        // instead.
        generator->harmonics.sampleFilePath = *name ? K(Root() + "/" + name) : KString();
        Make();
        ShowOver(window.get());
        EXPECT_EQ(OpenMessage(), nullptr) << "no error is shown";
        EXPECT_EQ(generator->harmonics.loadedSample.GetFrames(), 0);
        EXPECT_EQ(window->GetSampleImage().GetSource(), nullptr);
        EXPECT_EQ(window->GetPeriodImage().GetSource(), nullptr);
        EXPECT_TRUE(window->GetShownFlag()) << "the window opens";
    }
}

TEST_F(HarmonicsWindow, AStoredPathOfASampleFileLoadsWhenTheWindowOpens)
{
    const std::vector<int16_t> tones = TwoTones();
    // The upper-case name checks that the extension is matched regardless of case.
    std::vector<std::string> names = {"good.wav", "UPPER.WAV"};
    for (const std::string& n : names)
        WriteWave16(Root() + "/" + n, tones);
    // The flac and mp3 files are made by external tools and are simply left out where a tool is
    // not installed; the wave files are covered either way.
    if (KTestTools::HaveTool("sox"))
    {
        ASSERT_EQ(RunQuietly("sox '" + Root() + "/good.wav' '" + Root() + "/good.flac'"), 0);
        names.push_back("good.flac");
    }
    if (KTestTools::HaveTool("lame"))
    {
        ASSERT_EQ(RunQuietly("lame --quiet '" + Root() + "/good.wav' '" + Root() + "/good.mp3'"), 0);
        names.push_back("good.mp3");
    }
    for (const std::string& n : names)
    {
        SCOPED_TRACE(n);
        // Both are released so that a sample and cycle found after `Make` come from the current
        // file and not from the round before.
        generator->harmonics.loadedSample.Release();
        generator->harmonics.analysedCycle.Release();
        generator->harmonics.sampleFilePath = K(Root() + "/" + n);
        Make();
        // At least, not exactly: mp3 encoding pads the audio, so the decoded file can be longer
        // than the 44100 frames written.
        EXPECT_GE(generator->harmonics.loadedSample.GetFrames(), 44100);
        EXPECT_EQ(window->GetSampleImage().GetSource(), &generator->harmonics.loadedSample);
        EXPECT_EQ(window->GetPeriodImage().GetSource(), &generator->harmonics.analysedCycle);
    }
    // A sample already loaded is not loaded again from the path.
    generator->harmonics.sampleFilePath = K(Root() + "/missing.wav");
    Make();
    // The path now names a missing file, so the frames can only be those of the sample kept from
    // the last round.
    EXPECT_GE(generator->harmonics.loadedSample.GetFrames(), 44100);
}

TEST(HarmonicsWindowAutoLoad, OnlyOrdinarySampleFilesBelowTheLimitAreOpenedUnasked)
{
    KTestFiles::TestFolder dir;
    WriteWave16(dir / "a.wav", {1, 2, 3});
    // None of these hold real audio, yet some are expected to pass: the decision rests on the
    // name, the kind of file and its size, never on the content.
    for (const char* name : {"b.WAV", "c.Mp3", "d.flac", "e.txt", "f.wav.bak", "wav", "g.aiff"})
        KTestFiles::WriteText(dir / name, "some bytes");
    KTestFiles::WriteText(dir / "empty.wav", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "h.flac"));
    ASSERT_EQ(::mkfifo((dir / "i.mp3").c_str(), 0600), 0);
    // Links are judged by their target: this one leads to an ordinary file and passes, the one
    // below leads to a pipe and does not, although its own name ends in .wav.
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "a.wav", dir / "link.wav"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "i.mp3", dir / "pipelink.wav"));
    // The limit is inclusive, as the two d.flac rows at 10 and 9 show. The a.wav row with limit 10
    // fails because its header alone is longer than that.
    const struct
    {
        const char* name;
        int64_t limit;
        bool expected;
    } cases[] = {
        {"a.wav", KSignalGeneratorEditorHarmonicsGenerator::AutoLoadSizeLimit, true},
        {"b.WAV", 1000, true},
        {"c.Mp3", 1000, true},
        {"d.flac", 1000, true},
        {"e.txt", 1000, false},
        {"f.wav.bak", 1000, false},
        {"wav", 1000, false},
        {"g.aiff", 1000, false},
        {"empty.wav", 1000, false},
        {"h.flac", 1000, false},
        {"i.mp3", 1000, false},
        {"link.wav", 1000, true},
        {"pipelink.wav", 1000, false},
        {"missing.wav", 1000, false},
        {"a.wav", 10, false},
        {"d.flac", 10, true},  // "some bytes" is exactly ten
        {"d.flac", 9, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KSignalGeneratorEditorHarmonicsGenerator::IsAutoLoadable(K(dir / c.name), c.limit), c.expected)
            << c.name << " limit " << c.limit;
    // An empty path is refused; the limit is left to its default here.
    EXPECT_FALSE(KSignalGeneratorEditorHarmonicsGenerator::IsAutoLoadable(KString()));
}
