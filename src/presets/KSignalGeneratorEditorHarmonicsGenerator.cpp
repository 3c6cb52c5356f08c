/*
 * Lets the user shape a series of harmonics with ten parameters, a random seed and an analysed
 * audio file. The trackers and the position mark write straight into the generator's harmonics,
 * and every change then runs through Update: analysis under the generator's lock, refresh of log
 * and period graph, new wave table, notifications. The loaded sample and the analysed cycle belong
 * to the generator; the window keeps pointers to them for its two graphs. The value objects and
 * the graphs belong to the window, so the destructor detaches the graphs and removes the child
 * controls before it deletes the values.
 */
#include "presets/KSignalGeneratorEditorHarmonicsGenerator.h"

#include "core/KException.h"
#include "core/KLock.h"
#include "dsp/KAudioSample.h"
#include "dsp/KSignalGenerator.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KStartup.h"
#include "platform/os/KOSRegularFile.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileFilter.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Window kind of the window layer: a tool window over the editor.
constexpr int32_t ToolWindowKind = 1;
constexpr int32_t WindowCaptionType = 2;
constexpr int32_t PanelCaptionType = 2;
constexpr int32_t GraphCaptionType = 1;
constexpr int32_t LogControlType = 3;
constexpr int32_t MarkColourIndex = 5;
// Smallest client size of both graph editors, so the two start out equal.
constexpr int32_t GraphWidth = 250;
constexpr int32_t GraphHeight = 150;

KString Translated(const char* text) { return KTranslate(KString::FromLiteral(text)); }

// Translates and wraps in one step, for labels and button texts given as literals.
KContentDataRef Content(const char* text)
{
    return KContentDataRef(Translated(text), KContentDataRef::ValueDisplayWord);
}

// One parameter of the window: its identifier, label, field, range and default.
struct ValueRow
{
    // Used untranslated as the tracker's identifier and as the key of GetValue, so changing it
    // breaks lookups by the old name.
    const char* id;
    const char* label;
    // A pointer to member lets this constant table name a field before any generator exists; the
    // constructor applies it to the harmonics of its own generator.
    double KSignalGeneratorHarmonics::*field;
    double minimum;
    double maximum;
    // Goes into the value object's defaultValue. The constructor does not write it to the field,
    // so opening the window leaves the settings as they are.
    double defaultValue;
};

using H = KSignalGeneratorHarmonics;
// In the order of the panels: four of the generator, five of the post-processor, the analyser's one.
constexpr ValueRow Rows[KSignalGeneratorEditorHarmonicsGenerator::ValueCount] = {
    {"Harmonicity", "Harmonicity", &H::harmonicity, -1.0, 1.0, 0.5},
    {"Slope", "Slope", &H::slope, -1.0, 1.0, -0.5},
    {"Fullness", "Fullness", &H::fullness, 0.0, 1.0, 0.5},
    {"FundamentalMinimum", "Fundamental minimum", &H::fundamentalMinimum, 0.0, 1.0, 0.75},
    {"Sharpen", "Sharpen", &H::sharpen, -1.0, 1.0, 0.0},
    {"Noise", "Noise", &H::noise, 0.0, 1.0, 0.0},
    {"Clean", "Clean", &H::clean, 0.0, 1.0, 0.0},
    {"Compress", "Compress", &H::compress, 0.0, 1.0, 0.0},
    {"Harmonize", "Harmonize", &H::harmonize, 0.0, 1.0, 0.0},
    {"SampleRatio", "Sample ratio", &H::sampleRatio, 0.0, 1.0, 1.0},
};

const char* const HarmonicityHelp =
    "<name>Harmonicity</name> controls the ratio between natural harmonics and those, which sound disharmonically "
    "(despite the title \"harmonics\"). Assuming 1st harmonic is the fundamental, 2nd harmonic is 1 octave above, 4th "
    "is 2 octaves above, both can be considered very natural. 3rd harmonic is a 1 octave and 5th above the "
    "fundamental, and is still pretty harmonic, but less than octaves. 5th harmonic is 2 octaves and major 3rd above "
    "the fundamental. Such a tone may sound very disharmonic in minor scales for example. Higher harmonics are often "
    "very disharmonic and create a typical ringing timbres. <p>When harmonicity parameter is set to 100%, only "
    "octaves are allowed. By lowering the value more and more disharmonic harmonics are created and with 0% all "
    "frequencies are allowed. For values below 0% disharmonics are preferred, hence you can expect more ringing "
    "timbres.";

// Runs parallel to Rows: entry i explains row i, so both tables must be reordered together. An
// entry left out at the end would compile and leave a null pointer, which would then be passed to
// Translated.
const char* const RowHelp[KSignalGeneratorEditorHarmonicsGenerator::ValueCount] = {
    HarmonicityHelp,
    "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher harmonics "
    "have the same levels as lower ones. Typically you use values below 0%, which attenuates the higher harmonics "
    "making the resulting sound darker. Similarly values above 0% make the sound brighter.",
    "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting timbers "
    "will contain only a few harmonics making the sound clear. Higher values increase number of harmonics making the "
    "timbre rich.",
    "<name>Fundamental minimum</name> controls the minimum level of the fundamental (1st harmonic). Most sounds have "
    "the fundamental very strong as it carries the pitch.",
    "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% increase the level of silent "
    "harmonics, while values above 0% increase their level.",
    "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing much "
    "richer timbres.",
    "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below this "
    "level making the output cleaner.",
    "<name>Compress</name> smallers dynamic range of the harmonics by increasing levels of the silent ones, but "
    "keeping levels of the loud ones.",
    "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful to "
    "transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres.",
    "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample analyzer. When this "
    "is 0% the sample analyzer is disabled. When this is 100% the harmonics generator is disabled.",
};

// Leaves the placement to the caller, because two of the panels are docked at the top while the
// analyser's panel becomes the window's client control.
KPanel* MakePanel(KControl* parent, const char* id, const char* caption, const char* help)
{
    auto* panel = new KPanel(parent, KString::FromLiteral(id), true);
    panel->SetCaption(Translated(caption), PanelCaptionType);
    panel->SetHelp(Translated(help));
    return panel;
}

// The caller still has to add the graphs, set the range and put the editor into a layout. The axis
// list is passed by pointer and shared by both editors, so it is not a per-editor setting.
KGraphEditor* MakeGraphEditor(KControl* parent, const char* id, const char* caption, const char* help,
                              KAxisRendererList* yAxis)
{
    auto* editor = new KGraphEditor(parent, KString::FromLiteral(id));
    editor->SetCaption(Translated(caption), GraphCaptionType);
    editor->SetHelp(Translated(help));
    editor->SetMinimalClientSize(GraphWidth, GraphHeight);
    editor->SetDefaultAxisRenderers(nullptr, yAxis, nullptr);
    editor->SetOption(KGraphEditor::OptionBottomLabels, false);
    return editor;
}

// Keeps the horizontal limits as they stand and fixes the vertical ones to -1.0 and 1.0, the usual
// full scale of audio samples. It is called after the graphs have been added, so it reads the
// limits valid at that point.
void SetYRange(KGraphEditor* editor) { editor->SetRange(editor->minX, editor->maxX, -1.0, 1.0); }

// Expects the extension without its dot and compares it whole: "WAV" and "Mp3" match, ".wav" and
// "wave" do not, nor does an empty one. The accepted names are the same three as in the file
// dialog's filter, so a new format has to be added in both places.
bool IsSampleExtension(const KString& extension)
{
    const std::string e = extension.ToUTF8();
    std::string lower;
    // Lowers only A to Z, which does not depend on the locale; the bytes of other UTF-8 characters
    // pass through unchanged.
    for (char c : e)
        lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return lower == "wav" || lower == "mp3" || lower == "flac";
}
}  // namespace

// The two sample pointers lead into the target's harmonics, so the generator has to outlive this
// window. The kind is stored before any row is built, since AddValueRow hands it to the panel to
// choose the control.
KSignalGeneratorEditorHarmonicsGenerator::KSignalGeneratorEditorHarmonicsGenerator(KSignalGenerator& target,
                                                                                   KControl* owner, int32_t kind)
    : KWindow(owner, KString::FromLiteral("KSignalGeneratorHarmonicsGenerator"), KString(), ToolWindowKind),
      generator(target),
      ownerEditor(owner),
      valueControlKind(kind),
      loadedSample(&target.harmonics.loadedSample),
      analysedCycle(&target.harmonics.analysedCycle)
{
    InitWindow();
    SetCaption(Translated("Harmonics generator"), WindowCaptionType);
    SetHelp(Translated("<name>Harmonics generator</name> is a powerful tool, that can generate various "
                       "harmonics-based timbres and even analyze a sample file and extract harmonics from it."));
    // A control value restored from an earlier session would go straight through into this
    // generator's fields.
    SetSaveSubControlStateFlag(false);
    dialogButtons.CreateClose(this);

    // All values are created before the first panel, because AddValueRow takes them from this
    // array. The window keeps ownership and deletes them in its destructor.
    for (int32_t i = 0; i < ValueCount; ++i)
    {
        // For i = 1 this binds the slope field with the range -1.0 to 1.0, and the next line sets
        // the default -0.5.
        auto* value = new KValuePercents(KValueVariable<double>(generator.harmonics.*Rows[i].field), Rows[i].minimum,
                                         Rows[i].maximum);
        value->defaultValue = Rows[i].defaultValue;
        values[i] = value;
    }

    // The generator's parameters and the new seed.
    KPanel* generatorPanel =
        MakePanel(this, "Generator", "Generator",
                  "<name>Generator panel</name> contains parameters of the harmonics generator. By touching any of "
                  "the parameters, the harmonics are changed, however only <reference>Random seed</reference> button "
                  "changes the structure completely. Other parameters can be used to tweak the results.");
    (new KLayoutTop(this))->AddControl(generatorPanel);
    // Rows 0 to 3, Harmonicity to Fundamental minimum. The loop bounds here and below depend on
    // the order of the table, so inserting a row means adjusting them.
    for (int32_t i = 0; i < 4; ++i)
        AddValueRow(generatorPanel, i, Translated(RowHelp[i]));
    auto* seed = new KButton(generatorPanel, KString::FromLiteral("NewSeed"), Content("Random seed"), this,
                             &KSignalGeneratorEditorHarmonicsGenerator::OnNewSeed);
    seed->SetHelp(Translated("<name>Random seed button</name> generates a new series of harmonics. Pressing this "
                             "button will create a whole new timbre."));
    (new KLayoutTop(generatorPanel))->AddControl(seed);

    // The post-processor.
    KPanel* postPanel = MakePanel(
        this, "PostProcessor", "Post-processor",
        "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The generator and "
        "sample analyzer first create a series of harmonics, the timbre. These harmonics are mixed depending on the "
        "<reference>Sample ratio</reference> parameter. After that the post-processor is engaged, which can further "
        "transform the harmonics in several ways.");
    (new KLayoutTop(this))->AddControl(postPanel);
    // Rows 4 to 8, Sharpen to Harmonize; the remaining row 9 goes to the analyser's panel.
    for (int32_t i = 4; i < 9; ++i)
        AddValueRow(postPanel, i, Translated(RowHelp[i]));

    // The sample analyser takes the rest of the window.
    KPanel* analyzer = MakePanel(
        this, "SampleAnalyzer", "Sample analyzer",
        "<name>Sample analyzer panel</name> contains paramters of the sample analyzer. If there is no sample loaded, "
        "the sample analyzer is turned off. Note that the samples are not stored with the plugin settings, only path "
        "to the target sample file is stored, so it can be used only on the same computer. However generated "
        "harmonics are not destroyed until you modify the settings somehow.");
    SetClientControl(analyzer);
    AddValueRow(analyzer, 9, Translated(RowHelp[9]));
    auto* file = new KButton(analyzer, KString::FromLiteral("File"), Content("Load file"), this,
                             &KSignalGeneratorEditorHarmonicsGenerator::OnAnalyseAudioFile);
    file->SetHelp(Translated("<name>Load file button</name> lets you select a sample file to analyzer."));
    (new KLayoutTop(analyzer))->AddControl(file);

    logEdit = new KMultiLineEdit(analyzer, KString::FromLiteral("Log"), KString(), false);
    logEdit->SetControlType(LogControlType);
    logEdit->SetReadOnly(true);
    logEdit->SetLayoutRatio(logEdit->GetLayoutRatioX(), 0);
    // Shows the message of the last analysis. The constructor does not call Update, so merely
    // opening the window neither repeats the analysis nor recomputes the sound.
    logEdit->SetText(generator.harmonics.analysisMessage);
    (new KLayoutBottom(analyzer))->AddControl(logEdit);

    auto* graphs = new KLayoutHorizontal(analyzer);
    sampleGraphEditor = MakeGraphEditor(
        analyzer, "Sample", "Sample",
        "<name>Sample graph</name> shows the analyzed sample and contains a position mark which shows the position in "
        "the sample which is analyzed and the harmonics are extracted from. You can drag this vertical line to specify "
        "this position.",
        &amplitudeAxis);
    positionMark.colorIndex = MarkColourIndex;
    // The mark works directly on samplePosition, so dragging it has already stored the new
    // position when changeEvent arrives.
    positionMark.SetValue(&generator.harmonics.samplePosition);
    positionMark.changeEvent.AddHandler(this, &KSignalGeneratorEditorHarmonicsGenerator::OnPositionChanged);
    sampleGraphEditor->AddGraph(&positionMark, true);
    sampleGraphEditor->AddGraph(&sampleImage, true);
    SetYRange(sampleGraphEditor);
    graphs->AddControl(sampleGraphEditor);

    // A stored path is outside data: only an ordinary sample file of a sane size is opened unasked,
    // and a file that does not load leaves the analyser off.
    if (loadedSample->GetFrames() <= 0 && !generator.harmonics.sampleFilePath.IsEmpty() &&
        IsAutoLoadable(generator.harmonics.sampleFilePath))
    {
        // Reached only when the generator holds no sample and the stored path has passed
        // IsAutoLoadable. The content can still turn out to be unreadable, hence the handler.
        try
        {
            // A failure here shows no dialog, since the user did not ask for the load. The stored
            // path is kept, so the next opening tries it again.
            loadedSample->LoadFile(generator.harmonics.sampleFilePath);
        }
        catch (const KException&)
        {
            // Clears whatever was read before the failure, so the frame test below does not take a
            // partial sample for a loaded one.
            loadedSample->Release();
        }
    }
    if (loadedSample->GetFrames() > 0)
    {
        // Without a sample both images stay without data and the graphs show no curve. The period
        // comes from the cycle the generator already holds, as no analysis has run here.
        sampleImage.SetData(loadedSample);
        periodImage.SetData(analysedCycle);
    }

    periodGraphEditor = MakeGraphEditor(
        analyzer, "SamplePeriod", "Period",
        "<name>Period graph</name> shows the image of one period of the analyzed signal.", &amplitudeAxis);
    periodGraphEditor->AddGraph(&periodImage, true);
    SetYRange(periodGraphEditor);
    graphs->AddControl(periodGraphEditor);

    FitToContent();
}

// The order matters throughout: pending events first, then the graphs, the child controls and
// finally the values those controls were using.
KSignalGeneratorEditorHarmonicsGenerator::~KSignalGeneratorEditorHarmonicsGenerator()
{
    // A position change still waiting would otherwise call Update on a window that is being taken
    // apart.
    positionMark.changeEvent.CancelPending();
    // The graphs are members: they leave their editors before the editors go with the children.
    if (sampleGraphEditor != nullptr)
    {
        sampleGraphEditor->RemoveGraph(&positionMark);
        sampleGraphEditor->RemoveGraph(&sampleImage);
    }
    if (periodGraphEditor != nullptr)
        periodGraphEditor->RemoveGraph(&periodImage);
    sampleImage.SetData(nullptr);
    periodImage.SetData(nullptr);
    // The value controls borrow the values: they go first.
    RemoveAllChildren();
    // The loop variable is a reference to the array element, so the assignment clears the stored
    // pointer itself and not a copy.
    for (KValue*& value : values)
    {
        delete value;
        value = nullptr;
    }
}

// Joins Rows[index] and values[index] into one labelled control. The index must lie between 0 and
// ValueCount - 1, and the value must exist by then. The help comes in already translated, because
// it is kept in a separate table.
KControl* KSignalGeneratorEditorHarmonicsGenerator::AddValueRow(KControl* panel, int32_t index, const KString& help)
{
    // The final false leaves the value with the window; the control merely uses it.
    KControl* control = panel->AddLabelledTracker(valueControlKind, Content(Rows[index].label),
                                                  KString::FromLiteral(Rows[index].id), values[index], false);
    if (control == nullptr)
        return nullptr;
    control->SetHelp(help);
    // One handler serves all ten parameters: Update works through everything anyway, so it need
    // not know which one moved.
    control->OnNotify().AddHandler(this, &KSignalGeneratorEditorHarmonicsGenerator::OnValueChanged);
    return control;
}

// Compares with the untranslated identifiers, so "Noise" returns values[5] in any language. An
// unknown identifier gives nullptr. The object stays with the window, so callers must not delete
// it or keep it longer than the window lives.
KValue* KSignalGeneratorEditorHarmonicsGenerator::GetValue(const KString& id) const
{
    for (int32_t i = 0; i < ValueCount; ++i)
        if (id == KString::FromLiteral(Rows[i].id))
            return values[i];
    return nullptr;
}

// Decides whether a path from the stored settings may be opened without asking. The name is
// checked first, so an unsuitable extension costs no file access. A file the user picks in the
// dialog does not pass through here and has no size limit.
bool KSignalGeneratorEditorHarmonicsGenerator::IsAutoLoadable(const KString& path, int64_t sizeLimit)
{
    if (path.IsEmpty() || !IsSampleExtension(KFile::GetExtension(path)))
        return false;
    // Starts below zero so that a size left unset fails the final test.
    int64_t size = -1;
    // Turns away directories, devices and pipes, which may block when opened or have no end.
    if (!KOS::IsRegularFile(KFileNameToSystem(path), size))
        return false;
    // Empty files are refused and the limit itself is allowed: with a limit of 1000, sizes 1 to
    // 1000 pass, while 0 and 1001 do not.
    return size > 0 && size <= sizeLimit;
}

// Common end of every change made in this window. The fields must already hold their new values,
// because nothing is passed in.
void KSignalGeneratorEditorHarmonicsGenerator::Update()
{
    {
        // Held for the analysis alone; the inner braces release it before the controls are touched
        // and the table is computed.
        KScopedLock hold(*generator.GetLockPointer());
        generator.AnalyzeSamplePitch();
    }
    if (logEdit != nullptr)
        logEdit->SetText(generator.harmonics.analysisMessage);
    // An empty cycle is passed on as null, which takes the old curve off the graph when the
    // analysis has produced nothing.
    periodImage.SetData(analysedCycle->GetFrames() > 0 ? analysedCycle : nullptr);
    // The pointer is the same from one analysis to the next and only the samples behind it change,
    // so the repaint has to be requested.
    if (periodGraphEditor != nullptr)
        periodGraphEditor->Invalidate();
    // Comes after the analysis, so the table is built from the new harmonics and listeners told
    // below find it ready.
    generator.ComputeWaveTable();
    // The owner is repainted and also posts its own notification, so those listening to it learn
    // of the change without knowing this window.
    if (ownerEditor != nullptr)
    {
        ownerEditor->Invalidate();
        ownerEditor->PostNotify();
    }
    PostNotify();
}

// Replaces the seed alone; the ten parameters keep their values and are applied to the new series
// by Update.
void KSignalGeneratorEditorHarmonicsGenerator::OnNewSeed(KOnClickParams*)
{
    generator.harmonics.seed = KNextClockSeed();
    Update();
}

// Lets a KException from the reader pass to the caller. The steps after the load are then skipped,
// so the stored path still names the previous file.
void KSignalGeneratorEditorHarmonicsGenerator::AnalyseAudioFile(const KString& path)
{
    loadedSample->LoadFile(path);
    generator.harmonics.sampleFilePath = path;
    // Needed even though the pointer does not change: the image has no data if the window opened
    // without a sample.
    sampleImage.SetData(loadedSample);
    // Update repaints the period graph but not this one, so the new waveform needs its own
    // request.
    if (sampleGraphEditor != nullptr)
        sampleGraphEditor->Invalidate();
    Update();
}

void KSignalGeneratorEditorHarmonicsGenerator::OnAnalyseAudioFile(KOnClickParams*)
{
    // Declared outside the braces so that it outlives the dialog, which is closed and destroyed
    // before the possibly long analysis starts.
    KString path;
    {
        KFileFilterList filters;
        filters.Add(new KFileFilter(Translated("Audio files"), KString::FromLiteral("wav;mp3;flac")));
        KFileDialog dialog(KString::FromLiteral("AudioFileAnalysis"), false,
                           KContentDataRef(Translated("Analyse audio file"), KContentData::DefaultTextFormat), &filters,
                           KString(), KFileSelector::DefaultOptions);
        // Any result but 1 leaves the current sample and its analysis untouched.
        if (dialog.ShowModal(this) != 1)
            return;
        path = dialog.GetSelectedPath();
    }
    try
    {
        AnalyseAudioFile(path);
    }
    catch (const KException& e)
    {
        // The reader released the sample: the analyser is off until a file loads.
        sampleImage.SetData(loadedSample->GetFrames() > 0 ? loadedSample : nullptr);
        // The exception ended AnalyseAudioFile before its own repaint, so it is requested here,
        // ahead of the error dialog.
        if (sampleGraphEditor != nullptr)
            sampleGraphEditor->Invalidate();
        KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), this, KString());
    }
}

// The tracker has stored the new number through its KValueVariable by now, so neither the sender
// nor the parameters are needed.
void KSignalGeneratorEditorHarmonicsGenerator::OnValueChanged(KOnNotifyParams*) { Update(); }

// A moved mark selects another place in the sample, so the full pass is needed: the extracted
// cycle and the resulting harmonics may differ there.
void KSignalGeneratorEditorHarmonicsGenerator::OnPositionChanged(KOnNotifyParams*) { Update(); }
