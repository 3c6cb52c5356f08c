/*
 * Builds a window of trackers and curve editors that are bound to the fields of one
 * KSignalGenerator, and reports what the user changes there. A control writes its field first; its
 * handler then calls ComputeWaveTable and announces the change. Shape, depth and curve changes are
 * announced with PostNotify, while harmonic trackers go through itemEvent with a number that tells
 * them apart. Loading a sample takes a longer path: file dialog, LoadCustomSample, then the button
 * state and the notification. The constructor creates both curve controls before it calls
 * UpdateTransformButtons, which brings their switched state in line with the generator's flags.
 */
#include "presets/KSignalGeneratorEditorAdvanced.h"

#include <memory>

#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "dsp/KSignalGenerator.h"
#include "plugin/KUnitValues.h"
#include "presets/KEnvelopeEditor.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KTracker.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileFilter.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Window kind of the window layer: a tool window over the editor.
constexpr int32_t ToolWindowKind = 1;
// Handed to SetCaption by the panels and by both curve editors, so their captions match.
constexpr int32_t PanelCaptionType = 2;
constexpr int32_t EnabledIcon = 31;
// The tag under which each harmonic tracker carries its item number.
constexpr int32_t HarmonicTag = 0;

// Meant for text the user reads. Control identifiers are passed untranslated, because
// KCaptionButton::Find has to match them in any language.
KString Translated(const char* text) { return KTranslate(KString::FromLiteral(text)); }

// Expects text that is ready to show: words are translated by the caller, while the harmonic rows
// pass bare numbers.
KContentDataRef Label(const KString& text) { return KContentDataRef(text, KContentDataRef::ValueDisplayWord); }

// Creates the panel and docks it in a top layout of its own within the parent, so callers only
// have to fill it.
KPanel* MakePanel(KControl* parent, const char* id, const char* caption, const char* help)
{
    auto* panel = new KPanel(parent, KString::FromLiteral(id), true);
    panel->SetCaption(Translated(caption), PanelCaptionType);
    panel->SetHelp(Translated(help));
    (new KLayoutTop(parent))->AddControl(panel);
    return panel;
}

// The field is taken by reference because the value keeps working on it after this call; it must
// therefore outlive the control that uses the value. The default 0.0 lies inside both ranges used
// here, -1.0 to 1.0 and 0.0 to 1.0.
template <class V>
V* MakeValue(double& field, double minimum, double maximum)
{
    auto* value = new V(KValueVariable<double>(field), minimum, maximum);
    value->defaultValue = 0.0;
    return value;
}

// The button gets the address of the generator's flag and updates it itself: the click handlers
// read the flag but do not set it. The button is returned so that the caller can attach its
// handler.
KCaptionButton* MakeEnabledButton(KControl* control, uint8_t* state)
{
    auto* button = new KCaptionButton(KString::FromLiteral("Enabled"), KContentDataRef::FromIcon(EnabledIcon), true,
                                      state, 1, false);
    button->SetHelp(Translated("Enabled"));
    control->AddCaptionButton(button);
    return button;
}
}  // namespace

KSignalGeneratorEditorAdvanced::KSignalGeneratorEditorAdvanced(KSignalGenerator& target, KControl* owner)
    : KWindow(owner, KString::FromLiteral("AdvancedShapeEditor"), Translated("Advanced settings"), ToolWindowKind),
      generator(target),
      ownerEditor(owner)
{
    InitWindow();
    // The controls show the generator: a value saved with the window's state from an earlier
    // session must never be written back into another generator when the window opens.
    SetSaveSubControlStateFlag(false);
    // The buttons' row first: it takes the bottom edge before the container fills the rest.
    KDialogButtons buttons;
    buttons.CreateOkCancel(this, true);

    auto* container = new KContainer(this, KString::FromLiteral("Container"));
    SetClientControl(container);

    // The custom sample.
    customSamplePanel =
        MakePanel(container, "CustomSample", "Custom sample",
                  "<name>Custom sample panel</name> contains paramters of the custom sample you can load and mix "
                  "with the other sources.");
    {
        // Edits customMorph in place from 0.0 to 1.0, with 0.0 as the default; unlike the shape
        // values, it has no negative half.
        auto* depth = new KValuePercents(KValueVariable<double>(generator.customMorph), 0.0, 1.0);
        depth->defaultValue = 0.0;
        KControl* tracker =
            customSamplePanel->AddLabelledTracker(0, Label(Translated("Depth")), KString("Depth"), depth, true);
        tracker->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnChanged);
        // Created without a state pointer, unlike the Enabled buttons, so OnLoadCustomSample has
        // to switch it by hand after a successful load.
        auto* load =
            new KCaptionButton(KString::FromLiteral("Load"),
                               KContentDataRef(Translated("Load sample"), KContentData::DefaultTextFormat), false);
        customSamplePanel->AddCaptionButton(load);
        load->OnClick().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnLoadCustomSample);
    }

    // The shape operations.
    KPanel* shape = MakePanel(container, "Shape", "Shape",
                              "<name>Shape panel</name> contains paramters modifying shape of the signal.");
    // Has to be a reference: the controls below keep addresses of its fields, and a local copy
    // would be gone once the constructor returns.
    KEnvelopePair& operations = generator.operations;
    AddShapeTracker(shape, KString("Phase"), Translated("Phase"),
                    MakeValue<KValueDegreesFrom01>(operations.phase, -1.0, 1.0));
    AddShapeTracker(shape, KString("Skew"), Translated("Skew"), MakeValue<KValuePercents>(operations.skew, -1.0, 1.0));
    AddShapeTracker(shape, KString("FullSkew"), Translated("Full skew"),
                    MakeValue<KValuePercents>(operations.fullSkew, -1.0, 1.0));
    AddShapeTracker(shape, KString("Halve"), Translated("Halve"),
                    MakeValue<KValuePercents>(operations.halve, -1.0, 1.0));

    // The added harmonics 2 .. 8: amplitude and phase per row.
    KPanel* harmonics =
        MakePanel(container, "Harmonics", "Harmonics",
                  "<name>Harmonics panel</name> lets you add separate harmonics of the original signal.");
    {
        // Three columns match what one pass of the loop adds: label, amplitude, phase. The label
        // and amplitude are added before the phase, so that order matters.
        auto* grid = new KLayoutGrid(harmonics, 3, 0);  // joins the panel's layouts, which own it
        // Index k stands for harmonic k + 2. For k = 3 the row is labelled 5, edits element 3 of
        // both arrays, names its trackers "5" and "5phase", and tags them 6 and 7.
        for (int32_t k = 0; k < HarmonicCount; ++k)
        {
            const KString name = KString::FromUTF8(std::to_string(k + 2));
            auto* amplitude =
                new KTracker(harmonics, name, MakeValue<KValuePercents>(operations.harmonicAmplitude[k], -1.0, 1.0),
                             true, nullptr, false);
            // The suffix keeps the two identifiers of a row distinct, since both trackers are
            // children of the same panel. The phase runs from 0.0 to 1.0, while the amplitude may
            // also be negative.
            auto* phase = new KTracker(harmonics, name + KString("phase"),
                                       MakeValue<KValueDegreesFrom01>(operations.harmonicPhase[k], 0.0, 1.0), true,
                                       nullptr, false);
            harmonics->AddLabel(Label(name), amplitude);
            grid->AttachControl(phase);
            // Even numbers mark amplitudes and odd ones phases. To decode, halve the number and
            // add 2: 9 gives k = 4 and a remainder of 1, the phase of harmonic 6.
            amplitude->GetTags().Attach(HarmonicTag, new KControlTagNumber(2 * k), true);
            phase->GetTags().Attach(HarmonicTag, new KControlTagNumber(2 * k + 1), true);
            // These two do not use OnChanged, because a listener must learn which of the fourteen
            // trackers moved.
            amplitude->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnHarmonicChanged);
            phase->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnHarmonicChanged);
        }
    }

    // The two transfer curves side by side, taking what is left.
    auto* curves = new KLayoutHorizontal(container);
    transformControl = new KEnvelopeEditorControl(container, KString::FromLiteral("Transform"), &operations.transform);
    transformControl->SetCaption(Translated("Shape transformation"), PanelCaptionType);
    transformControl->SetHelp(
        Translated("<name>Shape transformation graph</name> lets you perform arbitrary modification on the graph "
                   "shape. Y axis represents position in the source signal attached to position in the target "
                   "signal."));
    transformControl->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnChanged);
    MakeEnabledButton(transformControl, &operations.transformEnabled)
        ->OnClick()
        .AddHandler(this, &KSignalGeneratorEditorAdvanced::OnTransformEnabled);
    curves->AddControl(transformControl);

    amplitudeTransformControl = new KEnvelopeEditorControl(container, KString::FromLiteral("AmplitudeTransform"),
                                                           &operations.amplitudeTransform);
    amplitudeTransformControl->SetCaption(Translated("Amplitude transformation"), PanelCaptionType);
    amplitudeTransformControl->SetHelp(
        Translated("<name>Amplitude transformation graph</name> lets you perform arbitrary modification on the graph "
                   "amplitude. X axis represents original values, Y axis defines resulting values."));
    amplitudeTransformControl->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnChanged);
    MakeEnabledButton(amplitudeTransformControl, &operations.amplitudeTransformEnabled)
        ->OnClick()
        .AddHandler(this, &KSignalGeneratorEditorAdvanced::OnAmplitudeTransformEnabled);
    curves->AddControl(amplitudeTransformControl);

    // Called once all the controls exist, since the size is taken from them.
    FitToContent();

    // Shows the flags already stored in the generator; without this call the curves would reflect
    // them only after a first click.
    UpdateTransformButtons();
}

// Drops deliveries of itemEvent that are still waiting; their records point to a tracker that goes
// away with this window.
KSignalGeneratorEditorAdvanced::~KSignalGeneratorEditorAdvanced() { itemEvent.CancelPending(); }

// Common path of the four shape trackers. The handler is attached only if the panel really
// returned a control.
void KSignalGeneratorEditorAdvanced::AddShapeTracker(KControl* panel, const KString& name, const KString& label,
                                                     KValue* value)
{
    KControl* tracker = panel->AddLabelledTracker(0, Label(label), name, value, true);
    if (tracker != nullptr)
        tracker->OnNotify().AddHandler(this, &KSignalGeneratorEditorAdvanced::OnChanged);
}

// Reads the flags and writes none, so it can be called at any time to catch up with a generator
// changed elsewhere.
void KSignalGeneratorEditorAdvanced::UpdateTransformButtons()
{
    // The flags are copied on every call, so the table holds the current state and not that of the
    // window's opening.
    const struct
    {
        KEnvelopeEditorControl* control;
        uint8_t on;
    } curves[] = {{transformControl, generator.operations.transformEnabled},
                  {amplitudeTransformControl, generator.operations.amplitudeTransformEnabled}};
    for (const auto& curve : curves)
    {
        if (curve.control == nullptr)
            continue;
        // Both buttons share the identifier "Enabled"; the search starts at the curve's own
        // control, so it finds the right one.
        if (KCaptionButton* enabled = KCaptionButton::Find(curve.control, KString::FromLiteral("Enabled")))
            enabled->SetSwitched(curve.on != 0);
        // Follows SetSwitched so that the layout is worked out with the new state.
        curve.control->UpdateLayout();
    }
}

void KSignalGeneratorEditorAdvanced::LoadCustomSample(KSignalGenerator& target, const KString& path)
{
    // The file is read completely before the generator is touched: a failing read leaves it as it was.
    auto sample = std::make_unique<KAudioSample>();
    // An exception here skips both calls below, and the unique_ptr frees the partly read sample.
    sample->LoadFile(path);
    target.SetCustomSample(*sample);
    // Has to follow SetCustomSample, or the table would still be built from the previous sample.
    target.ComputeWaveTable();
}

void KSignalGeneratorEditorAdvanced::OnLoadCustomSample(KOnItemParams<KCaptionButton*>*)
{
    KString path;
    {
        // The list is declared before the dialog that receives its address, so it is destroyed
        // after it. The enclosing braces end both before the file is read; only the path survives.
        KFileFilterList filters;
        filters.Add(new KFileFilter(Translated("Audio files"), KString::FromLiteral("wav;mp3;flac")));
        KFileDialog dialog(KString::FromLiteral("AudioFileAnalysis"), false,
                           KContentDataRef(Translated("Load custom sample"), KContentData::DefaultTextFormat), &filters,
                           KString(), KFileSelector::DefaultOptions);
        // A result other than 1 counts as cancelled: nothing is loaded and no notification goes
        // out.
        if (dialog.ShowModal(this) != 1)
            return;
        path = dialog.GetSelectedPath();
    }
    try
    {
        // When this throws, the button, the flag and the notification are skipped. A flag set by
        // an earlier load stays true, since the generator still holds that sample.
        LoadCustomSample(generator, path);
        if (KCaptionButton* load = KCaptionButton::Find(customSamplePanel, KString::FromLiteral("Load")))
            load->SetSwitched(true);
        customSampleLoaded = true;
        UpdateLayout();
        PostNotify();
    }
    catch (const KException& e)
    {
        KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), this, KString());
    }
}

// The controls have written their fields already; the signal follows at once, whatever the owner does.
void KSignalGeneratorEditorAdvanced::OnChanged(KOnNotifyParams*)
{
    generator.ComputeWaveTable();
    PostNotify();
}

// Moving the phase of harmonic 3 arrives here with tag number 3 (k = 1), and that number becomes
// record.item.
void KSignalGeneratorEditorAdvanced::OnHarmonicChanged(KOnNotifyParams* params)
{
    auto* sender = params != nullptr ? dynamic_cast<KControl*>(params->sender) : nullptr;
    int32_t number = 0;
    // A sender without the tag cannot be attributed to a harmonic, so it causes neither a
    // recompute nor an event.
    if (sender == nullptr || !KControlTagNumber::Find(sender, HarmonicTag, number))
        return;
    generator.ComputeWaveTable();
    KOnBarParams record;
    record.item = number;
    record.sender = sender;
    record.source = &generator;
    itemEvent.Fire(record);
}

// By now the button has changed transformEnabled, so the table is computed with the new setting.
// The last call then refreshes the curve's look.
void KSignalGeneratorEditorAdvanced::OnTransformEnabled(KOnItemParams<KCaptionButton*>*)
{
    generator.ComputeWaveTable();
    PostNotify();
    UpdateTransformButtons();
}

// Same sequence for the amplitude curve; UpdateTransformButtons covers both curves, whichever
// handler calls it.
void KSignalGeneratorEditorAdvanced::OnAmplitudeTransformEnabled(KOnItemParams<KCaptionButton*>*)
{
    generator.ComputeWaveTable();
    PostNotify();
    UpdateTransformButtons();
}
