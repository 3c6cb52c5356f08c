/*
 * Builds and runs the analyser's modal settings window. Its controls edit a private copy of the
 * settings, so the analyser's own fields are touched only for short moments under its lock. Each
 * bound control carries a record of its field's place and of the action that follows an edit; the
 * handlers copy that one field into the analyser and then run the action. In the other direction,
 * a preset, a paste or a refresh event copies everything back and makes the controls read it
 * again. The prefilter curve is the exception: its editor works directly on the analyser's points.
 */
#include "presets/KAnalyzerSettingsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KLock.h"
#include "plugin/KEnumValues.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"
#include "presets/KValueToColorEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTabSet.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

constexpr int32_t DialogStyle = 1;
constexpr int32_t DialogCaptionType = 2;
constexpr int32_t ButtonCaptionType = 1;
constexpr int32_t ToggleHeight = 32;
constexpr int32_t EnableHeight = 24;
constexpr int32_t HeaderFont = 4;
constexpr int32_t EnableFont = 1;
// The tag under which a bound control carries its action.
constexpr int32_t ActionTag = KMakeControlTag('K', 'A', 'S', 'A');
// The "EditorMode" that lays value controls out as sliders.
constexpr int32_t EditorModeSliders = 0;
constexpr double LogLowest = 1.3010299956639813;  // log10(20)
constexpr double LogHighest = 4.301029995663981;  // log10(20000)
// These limits serve both the axis made in the constructor and the editor's range in
// BuildPrefilterPage, so grid lines and curve stay on the same scale.
constexpr double PrefilterBottomdB = -90.0;
constexpr double PrefilterTopdB = 20.0;
constexpr int32_t PrefilterStepdB = 10;

// What Tag leaves on a control for OnValueChange and OnButtonClick. The handlers are shared by
// many controls and learn from this record alone which field to commit and which action to run.
struct ActionRecord : KObject
{
    ActionRecord(int32_t action, int32_t offset, int32_t size) : action(action), offset(offset), size(size) {}
    int32_t action;
    // The edited field's place in the settings (offset -1: none).
    int32_t offset;
    // Bytes to copy from offset on; CommitShownField copies nothing when this is zero or less.
    int32_t size;
};

KString Tr(const char* text) { return KTranslate(KString::FromLiteral(text)); }

KContentDataRef Label(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }

// Indexed by the same kind number as the Kinds array, so the order here must follow the order of
// the kinds.
const char* const ProcessorNames[KAnalyzerSettings::KindCount] = {"Average", "Average (infinite)", "Maximum",
                                                                  "Maximum (infinite)"};

KString GainText(KGraphEditor*, double value) { return KFormatterRef(KString("{+0.2} dB")).ArgDouble(value).GetText(); }

}  // namespace

// The steps build on each other: the shown copy is filled first, then the preset owners are made,
// and Build comes last because its controls bind to the copy and its preset bars come from those
// owners.
KAnalyzerSettingsWindow::KAnalyzerSettingsWindow(const KString& id, KSpectralAnalyzerAdvanced& owner, bool fullMode)
    : KWindow(nullptr, id, KString(), DialogStyle),
      analyzer(&owner),
      full(fullMode),
      prefilterAxis(PrefilterBottomdB, PrefilterTopdB, PrefilterStepdB, true),
      frequencyAxis(LogLowest, LogHighest)
{
    // A load from now on posts a refresh; one posted before is delivered here too, or was taken
    // by a window before this one.
    owner.settingsRefreshEvent.AddHandler(this, &KAnalyzerSettingsWindow::OnSettingsRefresh);
    owner.settingsRefreshPending.store(false);
    {
        // Clamping comes before the copy, within one hold of the lock, so the controls start from
        // values already in range and no other holder of the lock can change a field between the
        // two steps.
        KScopedLock hold(owner.analyzerLock);
        // The controls' ranges hold for the analyser too, from the window's opening on.
        owner.ClampSettings();
        CopyShownFromAnalyzer();
    }
    presets = std::make_unique<KAnalyzerSettingsPresets>(owner, owner.analyzerLock, [this] {
        // Runs with the lock released, as Loaded calls it after the owner's scoped lock has ended;
        // RefreshShownSettings takes that lock itself.
        analyzer->Reconfigure(Rate(), true);
        // A settings preset brings its own values and sonogram colours: the controls show them
        // and a later edit starts from them, not from what the window opened with.
        RefreshShownSettings();
    });
    // No refresh of the shown copy is needed here: the prefilter points are not part of it, and
    // the graph reads them from the analyser.
    presets->prefilterReinitialise = [this] { analyzer->Reconfigure(Rate(), false); };
    // Lets Loaded lay this window out again and notify it after a preset load.
    presets->window = this;
    Build();
}

KAnalyzerSettingsWindow::~KAnalyzerSettingsWindow()
{
    // Detached before anything is taken down, since the refresh handler walks through the control
    // pointers and the panels that are destroyed below.
    analyzer->settingsRefreshEvent.DetachTarget(this);
    // The controls borrow the values, the colour map and the graph: they go first.
    if (prefilterEditor != nullptr)
    {
        // The graph is a member and the editor a child control, so the link is cut from both sides
        // while both still exist.
        prefilterEditor->RemoveGraph(&prefilterGraph);
        prefilterGraph.DetachEditor(prefilterEditor);
    }
    RemoveAllChildren();
    ClearCaptionButtons();
    // Change notices still waiting would call back into this window, so they are dropped before
    // its members go.
    prefilterGraph.OnChange.CancelPending();
    prefilterGraph.OnChangeNotify.CancelPending();
    // Released after the controls, because the preset bars among them were created by the managers
    // inside this object.
    presets.reset();
}

// The window lives on the stack and exists just for the length of ShowModal. Without an owner it
// is shown over the analyser's display control.
void KAnalyzerSettingsWindow::Open(KSpectralAnalyzerAdvanced& analyzer, KControl* owner, bool full)
{
    KAnalyzerSettingsWindow window(KString(WindowId), analyzer, full);
    window.ShowModal(owner != nullptr ? owner : analyzer.displayControl);
}

// Hands the analyser class a pointer to Open, through which it can show this window.
void KAnalyzerSettingsWindow::Install() { KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(&Open); }

// The caption type is ignored: the icon goes to the left of the text whatever the caller passes.
KContentDataRef KAnalyzerSettingsWindow::MakeIconCaption(const KString& text, int32_t icon, int32_t /*captionType*/)
{
    return KContentDataRef::FromTextAndIcon(text, icon, KContentData::PictureLeft);
}

// Joins a control to its action and, if it has one, its field. A control without this record can
// still raise the shared handlers, but they return without doing anything.
void KAnalyzerSettingsWindow::Tag(KControl* control, Action action, ShownField field)
{
    if (control == nullptr)
        return;
    control->GetTags().Attach(ActionTag, new ActionRecord(action, field.offset, field.size), true);
    // Kept as plain pointers so that RefreshShownSettings can make each control read its value
    // again. They are good only while the child controls exist, which is why the refresh handler
    // is detached before the children are removed.
    if (field.offset >= 0)
        shownControls.push_back(control);
}

// Common path for the trackers: label, help, tag and change handler in one place. The value must
// be bound to a member of the shown copy and field must describe that same member, or an edit
// would commit a different one. Returns null when no tracker was made; the tag and the handler are
// then skipped.
KControl* KAnalyzerSettingsWindow::AddValue(KControl* owner, int32_t kind, const char* label, const char* id,
                                            KValue* value, Action action, ShownField field, const char* help)
{
    KControl* control = owner->AddLabelledTracker(kind, Label(label), KString::FromLiteral(id), value, true);
    if (control == nullptr)
        return nullptr;
    control->SetHelp(Tr(help));
    Tag(control, action, field);
    control->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
    return control;
}

// ---------------------------------------------------------------- building

void KAnalyzerSettingsWindow::Build()
{
    InitWindow();
    // The saved window state keeps where the window was, never the values: those are the
    // analyser's and come with the effect's state.
    SetSaveSubControlStateFlag(false);
    SetCaption(Tr("Analyzer settings"), DialogCaptionType);
    SetMinimalClientSize(PreferredWidth, 0);
    dialogButtons.CreateOkCancel(this, true);
    // Needs the presets object, which the constructor makes before it calls Build.
    presets->GetSettingsPresets().CreatePresetBar(this, true, false);

    BuildTopRow();

    // The top grid: 6 columns of knobs or buttons in full mode, else 2.
    const int32_t kind = analyzer->editorMode < 0 ? EditorModeSliders : analyzer->editorMode;
    new KLayoutOccupyBorder(this, 0, 6, 0, 6);
    topGrid = new KLayoutGrid(this, full && kind != EditorModeSliders ? 6 : 2, 0);
    // Bound to the shown copy, not to the analyser: moving the control changes the copy at once,
    // and the analyser gets the value when OnValueChange commits the field.
    auto* opacity = new KValuePercents(KValueVariable<double>(shown.Alpha), 0.0, 1.0);
    opacity->defaultValue = 0.5;
    AddValue(this, kind, "Opacity", "Opacity", opacity, ActionDisplay, Field(shown.Alpha),
             "<name>Opacity</name> controls opacity of all analyzer graphs.");
    // The compact window leaves these two out; their values are still copied into the shown
    // settings, but no control there commits them.
    if (full)
    {
        auto* averaging = new KValueTimeMS(KValueVariable<double>(shown.AverageLength), 0.0, 1.0);
        averaging->defaultValue = 0.1;
        averaging->increment = 0.001;
        averaging->largestIncrement = 0.01;
        AddValue(this, kind, "Averaging", "Averaging", averaging, ActionRebuild, Field(shown.AverageLength),
                 "<name>Averaging</name> makes the analyser show mean values over a specified period of time, "
                 "which makes the values \"jump\" less and display more user-friendly value, which is however "
                 "not so accurate in the time-domain.");
        // Has an action of its own because a new smoothness only needs a new fraction length and a
        // repaint, not a rebuild of the analyser.
        auto* smoothness = new KValuePercents(KValueVariable<double>(shown.Smoothness), 0.0, 0.2);
        smoothness->defaultValue = 0.01;
        AddValue(this, kind, "Smoothness", "Smoothness", smoothness, ActionSmoothness, Field(shown.Smoothness),
                 "<name>Smoothness</name> makes the analyser smooth out the curve, so it contains less buming. "
                 "It approximates energy in each frequency and resulting graph should be easier to understand.");
    }
    auto* viewType = new KSelector(this, KString("ViewType"));
    for (const char* item : {"Normal", "1/3 oct", "1 oct"})
        viewType->AddItem(Label(item));
    viewType->BindValue(&shown.ViewType);
    // The display reads the view type when it paints: the edit only goes into the analyser.
    Tag(viewType, ActionNothing, Field(shown.ViewType));
    viewType->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
    viewType->SetHelp(Tr("<name>View type</name> controls the way the spectrum is displayed. By default a smooth "
                         "curve is presented. This view provides the best resolution and detail, but other modes "
                         "(1/3 octave, 1 octave) may be easier to read."));
    AddLabel(Label("View type"), viewType);

    new KLayoutOccupyBorder(this, 0, 6, 0, 0);
    tabs = new KTabSet(this, KString("Header"), true);
    tabs->SetFont(HeaderFont);
    tabs->SetHelp(Tr("<name>Settings tab</name> contains the main analyzers settings - measurement & display "
                     "options. <name>Prefiltering tab</name> contains a weighting filter settings. This basically "
                     "lets you adjust gain to each frequency and can be used to simulate human auditory system for "
                     "example."));
    (new KLayoutTop(this))->AddControl(tabs);
    // Both pages go into one switching layout, so they share the same area and the tabs decide
    // which of them is seen.
    settingsPage = new KContainer(this, KString("Settings"));
    prefilterPage = new KContainer(this, KString("Prefilter"));
    auto* pages = new KLayoutSwitch(this);
    pages->AddControl(settingsPage);
    pages->AddControl(prefilterPage);
    tabs->AddTab(Label("Settings"), settingsPage, 0);
    tabs->AddTab(Label("Prefiltering"), prefilterPage, 0);

    // The first three panels go onto the settings page from top to bottom in this order; the last
    // call fills the other page.
    BuildBasicPanel(settingsPage, kind);
    BuildAppearancePanel(settingsPage);
    BuildSonogramPanel(settingsPage);
    BuildPrefilterPage(prefilterPage);
    // Called when both tabs and their pages are complete, and before the window is measured below.
    tabs->Actualise();
    // The system window keeps the size it was made with (one pixel) until it is given one: the
    // window is measured once here, and a saved window state may still move or enlarge it.
    FitToContent(PreferredWidth);
}

void KAnalyzerSettingsWindow::BuildTopRow()
{
    struct Toggle
    {
        const char* id;
        const char* caption;
        int32_t icon;
        // Points into the shown copy. The same byte gives the button its state and, through Field,
        // the place to commit.
        uint8_t* flag;
        Action action;
        const char* help;
    };
    // Freeze and Normalize need no action beyond the commit, while Enable also has the analyser
    // set up again.
    const Toggle toggles[] = {
        {"enabled", "Enable", KStdIconEnable, &shown.Enabled, ActionEnable,
         "<name>Enable button</name> enables the analyzer."},
        {"freeze", "Freeze", KStdIconPause, &shown.Freeze, ActionNothing,
         "<name>Freeze button</name> stops processing temporarily."},
        {"normalize", "Normalize", KStdIconProcess, &shown.Normalize, ActionNothing,
         "<name>Normalize button</name> makes the loudest frequency reach 0dB."},
    };
    auto* row = new KContainer(this, KString("toggles"));
    (new KLayoutTop(this))->AddControl(row);
    auto* across = new KLayoutHorizontal(row);
    for (const Toggle& t : toggles)
    {
        // The compact window has no Enable button. The action is used as the mark, which works
        // while Enable is the one row in this table with that action.
        if (!full && t.action == ActionEnable)
            continue;
        auto* button = new KButton(row, KString::FromLiteral(t.id), MakeIconCaption(Tr(t.caption), t.icon, 1));
        button->SetMinimalClientSize(0, ToggleHeight);
        button->SetFont(0);
        button->SetSwitchableFlag(true);
        button->BindSwitched(t.flag, 1, false);
        button->SetHelp(Tr(t.help));
        // Field takes the flag itself, not the pointer, so that the record holds the flag's one
        // byte.
        Tag(button, t.action, Field(*t.flag));
        button->OnButtonClick().AddHandler(this, &KAnalyzerSettingsWindow::OnButtonClick);
        across->AddControl(button);
    }
}

// Fills the panel from two tables and a run of trackers. For a new setting the main choice is the
// action: rebuild for what needs new channel states, reconfigure for what only changes derived
// tables, nothing where the commit is enough. The setting also needs a line in
// CopyShownFromAnalyzer, or its control would not show the analyser's value.
void KAnalyzerSettingsWindow::BuildBasicPanel(KControl* page, int32_t kind)
{
    auto* basic = new KPanel(page, KString("Basic"), true);
    basic->SetCaption(Tr("Basic settings"), DialogCaptionType);
    (new KLayoutTop(page))->AddControl(basic);

    struct Box
    {
        const char* id;
        const char* caption;
        uint8_t* flag;
        Action action;
        const char* help;
    };
    // Only super-resolution asks for a rebuild; the other two flags take effect by being
    // committed.
    const Box boxes[] = {
        {"SuperResolution", "Super-resolution mode", &shown.SuperResolution, ActionRebuild,
         "<name>Super-resolution mode</name> activates a special processing algorithm, which provides high "
         "resolution even in low frequency spectrum. Using standard FFT algorithms you can increase FFT size to get "
         "better bass resolution, but this also slows down the response. Super-resolution mode performs "
         "complicated processing, which keeps quick response in high frequencies as they are naturally quicker, "
         "but also highly enhances bass spectrum resolution. It requires additional CPU power."},
        {"MaximizedSmoothing", "Analytical smoothing", &shown.MaximizedSmoothing, ActionNothing,
         "<name>Analytical smoothing mode</name> activates a more complicated smoothing algorithm, which provides "
         "more accurate results, however it may require much more CPU power. Unlike normal smoothing this method "
         "doesn't change proportions of frequencies with higher magnitudes. It is useful mostly for technical "
         "analysis and for most musical signals it is often better to use the default smoothing method."},
        {"EnableWhenHidden", "Enable when hidden", &shown.EnableWhenHidden, ActionNothing,
         "<name>Enable when hidden</name> causes the engine to process even when GUI is hidden. Otherwise the "
         "sonogram is stopped, therefore will not be immediately available when the GUI is shown again."},
    };
    for (const Box& b : boxes)
    {
        auto* box = new KCheckBox(basic, KString::FromLiteral(b.id), Label(b.caption), 0, b.flag, false);
        box->SetHelp(Tr(b.help));
        Tag(box, b.action, Field(*b.flag));
        box->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
        (new KLayoutTop(basic))->AddControl(box);
    }

    new KLayoutGrid(basic, 4, 0);
    // A short name for the shown copy, not for the analyser: a value bound through it stays
    // private until it is committed.
    KAnalyzerSettings& a = shown;
    // The gain is per octave: at the default of 3 dB, a tone three octaves above another is raised
    // 9 dB more.
    auto* slope = new KValueGain(KValueVariable<double>(a.Slope), -9.0, 9.0);
    slope->defaultValue = 3.0;
    AddValue(basic, kind, "Slope", "Slope", slope, ActionReconfigure, Field(a.Slope),
             "<name>Slope</name> makes the analyser increase magnitude of higher frequencies, since they are "
             "typically lower in energy. 3dB per octave is a typical value, which makes pink noise horizontal as "
             "pink noise contains equal energy in each octave. Therefore if you set slope to 3dB, the response "
             "would be the same for the FFT and 1/3 octave graphs.");
    auto* deharmonize = new KValuePercents(KValueVariable<double>(a.Deharmonize), 0.0, 1.0);
    deharmonize->defaultValue = 0.0;
    AddValue(basic, kind, "Deharmonize", "Deharmonize", deharmonize, ActionReconfigure, Field(a.Deharmonize),
             "<name>Deharmonize</name> tries to remove harmonics in the content and leave only fundamentals. This "
             "may help you find the dominant frequencies in the signal.");
    auto* decay = new KValuePercents(KValueVariable<double>(a.Decay), 0.0, 1.0);
    decay->defaultValue = 0.0;
    AddValue(basic, kind, "Decay", "Decay", decay, ActionReconfigure, Field(a.Decay),
             "<name>Decay</name> controls the speed the magnitudes return to the minimum value, the silence. It is "
             "an alternative to averaging, which affects both the speed the frequencies gain and lose their "
             "magnitudes. With 0% the magnitude goes to minimum immediately. With 100% it stays the same forever, "
             "so it makes it basically computes the maximum.");
    auto* gain = new KValueGain(KValueVariable<double>(a.Gain), -48.0, 48.0);
    gain->defaultValue = 0.0;
    AddValue(basic, kind, "Gain", "Gain", gain, ActionReconfigure, Field(a.Gain),
             "<name>Gain</name> makes all frequencies change magnitude by specified amount. This has no meaning "
             "when normalization is enabled.");
    // The field is an integer, so it is bound through an int variable and Field records an int's
    // size. Binding it as a double would write past the field.
    auto* resolution = new KValueInt(KValueVariable<int>(a.ResolutiondB), KAnalyzerSettings::MinResolutiondB,
                                     KAnalyzerSettings::MaxResolutiondB);
    // The format adds the sign and the unit; the steps are whole decibels because the field cannot
    // hold fractions.
    resolution->format = KString("{+0.2} dB");
    resolution->increment = 1;
    resolution->largestIncrement = 10;
    resolution->defaultValue = -60;
    AddValue(basic, kind, "Resolution", "Resolution", resolution, ActionDisplay, Field(a.ResolutiondB),
             "<name>Resolution</name> defines vertical range on the display. Human auditory system has a resolution "
             "of about 90dB and the relevant range is usually less than 60dB. However you may want to use a higher "
             "resolution to check for technical problems - aliasing, distortion etc.");
    // Goes through the analyser's own handler for this setting instead of one of the Reconfigure
    // actions.
    auto* timeResolution = new KValuePercents(KValueVariable<double>(a.TimeResolution), 0.0, 1.0);
    timeResolution->defaultValue = 0.0;
    AddValue(basic, kind, "Time resolution", "TimeResolution", timeResolution, ActionTimeResolution,
             Field(a.TimeResolution),
             "<name>Time resolution</name> improves time resolution, but lowers spectral resolution. This is "
             "typically useful for more scientific analyses, where the signal is moving quickly and you need to "
             "follow its movements quickly. This is often advantageous for sonograms with very high FFT sizes.");
    // The amount only has to be committed, while the threshold that follows is reconfigured after
    // each edit.
    auto* peakDetection = new KValuePercents(KValueVariable<double>(a.PeakDetection), 0.0, 1.0);
    peakDetection->defaultValue = 0.0;
    AddValue(basic, kind, "Peak detection", "PeakDetection", peakDetection, ActionNothing, Field(a.PeakDetection),
             "<name>Peak detection</name> tries to remove skirts of separate sinusoids letting you view the "
             "frequencies contained in your audio material. This may be handy when performing more scientific "
             "analyses.");
    // Relative to the maximum, so the range ends at 0: at the default of -40 dB and a maximum of
    // -10 dB, the limit lies at -50 dB.
    auto* threshold = new KValueGain(KValueVariable<double>(a.PeakDetectionThreshold), -100.0, 0.0);
    threshold->defaultValue = -40.0;
    AddValue(basic, kind, "Peak threshold", "PeakDetectionThreshold", threshold, ActionReconfigure,
             Field(a.PeakDetectionThreshold),
             "<name>Peak threshold</name> defines the level of a peak below the maximum used for peak detection. "
             "You can use this to control which peaks get through and get rid of small insignificant ones.");

    struct Switch
    {
        const char* id;
        const char* label;
        // Made by the time the table is complete; overlap and FFT size are created ahead of it
        // because their format or default is set first.
        KValue* value;
        Action action;
        ShownField field;
        const char* help;
    };
    // The field keeps the exponent of a power of two, so the default of 2 stands for a factor of 4
    // and reads as "4x".
    auto* overlap = new KValue2Pow(KValueVariable<int>(a.OverlapPow), 0, KAnalyzerSettings::MaxOverlapPow);
    overlap->format = KString("{0}x");
    overlap->defaultValue = 2;
    auto* fftSize = new KValue2Pow(KValueVariable<int>(a.FFTSizePow), KAnalyzerSettings::MinFFTSizePow,
                                   KAnalyzerSettings::MaxFFTSizePow);
    // An exponent as well: 12 stands for 4096 samples.
    fftSize->defaultValue = 12;
    // Channel mode, overlap and FFT size change what the channel states have to hold, so they
    // rebuild; the window type is served by a reconfigure without new states.
    const Switch switches[] = {
        {"ChannelMode", "Channel mode",
         new KValueEnum<KSpectralAnalyzerChannelMode>(KValueVariable<int>(a.AnalyzerChannelMode)), ActionRebuild,
         Field(a.AnalyzerChannelMode),
         "<name>Channel mode</name> defines which channels should be analyzed. By default all channels are merged "
         "into a mono sum, which is then analyzed. However you may want to analyze separate channels or display "
         "left and right channel at once."},
        {"Overlap", "Overlap", overlap, ActionRebuild, Field(a.OverlapPow),
         "<name>Overlapping</name> makes the analyser perform multiple FFT processing on the same data which "
         "results in better precision at the cost of higher CPU impact. With higher overlapping the response also "
         "speeds up."},
        {"FFTSize", "FFT size", fftSize, ActionRebuild, Field(a.FFTSizePow),
         "<name>FFT size</name> defines FFT processing block size. It basically controls the resolution. However "
         "for higher resolution in bass content it is recommended to use super-resolution mode instead as it keeps "
         "the quick response in higher frequencies."},
        {"WindowType", "Window type", new KValueEnum<KSignalWindowType>(KValueVariable<int>(a.WindowType)),
         ActionReconfigure, Field(a.WindowType),
         "<name>Window type</name> defines type of the window used to preprocess source samples. This has several "
         "consequences in the frequency response, but it is a little scientific parameter. If you do not have "
         "specific requirements you can just leave this default."},
    };
    for (const Switch& s : switches)
    {
        auto* switcher = new KSwitcher(basic, KString::FromLiteral(s.id), s.value, true);
        switcher->SetHelp(Tr(s.help));
        Tag(switcher, s.action, s.field);
        switcher->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
        basic->AddLabel(Label(s.label), switcher);
    }
}

// Builds two rows, enable buttons above and option panels below, with one column for each kind and
// a last one for the comparison.
void KAnalyzerSettingsWindow::BuildAppearancePanel(KControl* page)
{
    appearance = new KPanel(page, KString("Appearance"), true);
    appearance->SetCaption(Tr("Appearance"), DialogCaptionType);
    (new KLayoutTop(page))->AddControl(appearance);
    auto* buttons = new KContainer(appearance, KString("EnableButtons"));
    auto* processors = new KContainer(appearance, KString("Processors"));
    (new KLayoutTop(appearance))->AddControl(buttons);
    (new KLayoutTop(appearance))->AddControl(processors);
    // The rows and their owners are members because AddProcessorPanel adds to them; they must be
    // set before its first call.
    enableRow = new KLayoutHorizontal(buttons);
    panelRow = new KLayoutHorizontal(processors);
    enableRowOwner = buttons;
    panelRowOwner = processors;

    // The kinds must be added in rising order and before the comparison: AddProcessorPanel gives
    // out slots in the order of its calls, and UpdateProcessorPanels expects slot and kind to be
    // the same number.
    for (int32_t kind = 0; kind < KAnalyzerSettings::KindCount; ++kind)
    {
        KAnalyzerCurveSettings& curve = shown.Kinds[kind];
        // A kind's enable flag lies inside its curve settings, but is passed separately because
        // the comparison keeps its flag elsewhere.
        KControl* panel = AddProcessorPanel(Tr(ProcessorNames[kind]), kind == 0, curve, curve.Enabled);
        auto* copy = new KButton(panel, KString("comparecopy"), KContentDataRef::FromIcon(KStdIconClipboardCopy));
        // The click handler belongs to the analyser and is the same for all the copy buttons, so
        // the button itself carries the number of its kind.
        copy->GetTags().Attach(0, new KAnalyzerKindTag(kind), true);
        copy->SetHelp(Tr("<name><img icon=clipboardcopy> button</name> copies current state into a clipboard so you "
                         "can paste into another analyzer for comparison."));
        copy->OnButtonClick().AddHandler(analyzer, &KSpectralAnalyzerAdvanced::OnCompareCopy);
        (new KLayoutTop(panel))->AddControl(copy);
    }
    // Added last so that it gets slot KindCount, the one after the kinds, where
    // UpdateProcessorPanels looks for it.
    KControl* comparison = AddProcessorPanel(Tr("Comparison"), false, shown.Comparison, shown.ComparisonEnable);
    auto* paste = new KButton(comparison, KString("comparepaste"), KContentDataRef::FromIcon(KStdIconClipboardPaste));
    paste->SetHelp(Tr("<name><img icon=clipboardpaste> button</name> pastes a comparison from system clipboard."));
    // Handled by the window, unlike the copy buttons, because a paste changes settings that the
    // shown copy then has to pick up.
    paste->OnButtonClick().AddHandler(this, &KAnalyzerSettingsWindow::OnPasteClick);
    (new KLayoutTop(comparison))->AddControl(paste);
    // Brings the panels in line with the enable flags from the start, before any edit has run an
    // action.
    UpdateProcessorPanels();
}

KControl* KAnalyzerSettingsWindow::AddProcessorPanel(const KString& name, bool first, KAnalyzerCurveSettings& curve,
                                                     uint8_t& enabled)
{
    // Takes the first empty slot, so the array must start out null. With four kinds the calls get
    // 0, 1, 2 and 3, and the comparison gets 4. The loop runs up to and including KindCount
    // because of that extra slot.
    const int32_t index = [&] {
        for (int32_t i = 0; i <= KAnalyzerSettings::KindCount; ++i)
            if (panels[i] == nullptr)
                return i;
        return KAnalyzerSettings::KindCount;
    }();
    auto* enable =
        new KButton(enableRowOwner, KString("Enable"), MakeIconCaption(name, KStdIconEnable, ButtonCaptionType));
    enable->SetFont(EnableFont);
    enable->SetMinimalClientSize(0, EnableHeight);
    enable->SetSwitchableFlag(true);
    enable->BindSwitched(&enabled, 1, false);
    // An enable button does more than the check boxes below it: its action applies the display
    // settings, rebuilds the analyser and opens or closes the panel.
    Tag(enable, ActionEnable, Field(enabled));
    enable->OnButtonClick().AddHandler(this, &KAnalyzerSettingsWindow::OnButtonClick);
    enableRow->AddControl(enable);
    enableButtons[index] = enable;

    auto* panel = new KContainer(panelRowOwner, name);
    panelRow->AddControl(panel);
    panels[index] = panel;
    struct Box
    {
        const char* id;
        const char* caption;
        uint8_t* flag;
        const char* help;
    };
    const Box boxes[] = {
        {"ShowPeaks", "Show peaks", &curve.Peaks,
         "<name>Show peaks</name> enables detection of frequencies with highest magnitudes. Displayed are those "
         "frequencies, which are at most 20dB lower than the maximum, and there may be at most 8 of them. Note that "
         "this feature requires additional CPU power. "},
        {"ShowColorValues", "Show sonogram", &curve.ShowColorValues,
         "<name>Show sonogram</name> displays a small single-state sonogram in the bottom of the graph. This may "
         "help you compare relevant frequencies, because it is usually easier to compare colors than graph values."},
        {"ShowColorValuesFill", "Full sonogram", &curve.ShowColorValuesFill,
         "<name>Full sonogram</name> makes the sonogram enabled by <reference>Show sonogram</reference> fill the "
         "whole area."},
        {"FillInterior", "Fill interior", &curve.Fill,
         "<name>Fill interior</name> makes the resulting graph filled. Note that this takes additional CPU power."},
        {"OverrideColor", "Override color", &curve.OverrideColor,
         "<name>Override color</name> changes color of the graph to the one editable below."},
    };
    for (const Box& b : boxes)
    {
        auto* box = new KCheckBox(panel, KString::FromLiteral(b.id), Label(b.caption), 0, b.flag, false);
        // The boxes are the same in every panel, so their help is attached in the first one only.
        if (first)
            box->SetHelp(Tr(b.help));
        // These flags affect how the curve is drawn, so the display settings are applied again
        // without a reconfigure.
        Tag(box, ActionDisplay, Field(*b.flag));
        box->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
        (new KLayoutTop(panel))->AddControl(box);
    }
    // Gets the current colour as its start value and the address in the shown copy for edits;
    // Field covers the whole colour, which is committed in one piece.
    auto* color = new KColorSelectButton(panel, KString("Color"), curve.Color, &curve.Color);
    Tag(color, ActionDisplay, Field(curve.Color));
    color->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnValueChange);
    (new KLayoutTop(panel))->AddControl(color);
    return panel;
}

// Sets up the colour scale and the opacity of the sonogram. The opacity follows the usual path
// through the shown copy, but the colours have an array and a handler of their own.
void KAnalyzerSettingsWindow::BuildSonogramPanel(KControl* page)
{
    auto* sonogram = new KPanel(page, KString("Sonogram"), true);
    sonogram->SetCaption(Tr("Sonogram settings"), DialogCaptionType);
    (new KLayoutTop(page))->AddControl(sonogram);
    auto* colors = new KValueToColor<5>::Editor(sonogram, KString("Colors"), &sonogramColors);
    // Kept because the editor has no action record and so is not among the shown controls;
    // RefreshShownSettings has to repaint it separately.
    colorsEditor = colors;
    colors->OnNotify().AddHandler(this, &KAnalyzerSettingsWindow::OnColorsChange);
    (new KLayoutTop(sonogram))->AddControl(colors);
    colors->GetPresets().CreatePresetBar(sonogram, true, true);
    new KLayoutGrid(sonogram, 2, 0);
    auto* opacity = new KValuePercents(KValueVariable<double>(shown.SonogramAlpha), 0.0, 1.0);
    opacity->defaultValue = 1.0;
    // Laid out as a slider whatever editor mode the analyser has, as is the depth on the prefilter
    // page.
    AddValue(sonogram, EditorModeSliders, "Opacity", "Opacity", opacity, ActionDisplay, Field(shown.SonogramAlpha),
             "<name>Opacity</name> controls opacity of the sonogram.");
}

// Mixes two ways of editing: the depth is a normal shown value, while the curve is edited in place
// in the analyser under its lock.
void KAnalyzerSettingsWindow::BuildPrefilterPage(KControl* page)
{
    new KLayoutGrid(page, 2, 0);
    auto* depth = new KValuePercents(KValueVariable<double>(shown.Depth), 0.0, 1.0);
    depth->defaultValue = 1.0;
    AddValue(page, EditorModeSliders, "Depth", "Depth", depth, ActionReconfigure, Field(shown.Depth),
             "<name>Depth</name> controls the amount of prefiltering. 100% makes the analyzer follow the "
             "prefiltering graph precisely, 0% essentially disables this feature.");

    prefilterEditor = new KGraphEditor(page, KString("Prefiltering"));
    prefilterEditor->SetCaption(Tr("Prefiltering"), DialogCaptionType);
    prefilterEditor->SetMinimalClientSize(PrefilterWidth, PrefilterHeight);
    (new KLayoutTop(page))->AddControl(prefilterEditor);
    // The curve stays the analyser's, guarded by its lock.
    prefilterGraph.lock = analyzer->analyzerLock;
    // The lock is set before the list is handed over, so the graph has it from the moment it can
    // reach the analyser's points.
    prefilterGraph.SetPointList(&analyzer->Prefilter, false);
    // The points have already changed in the analyser when this is raised, so the handler
    // reconfigures without any commit.
    prefilterGraph.OnChange.AddHandler(this, &KAnalyzerSettingsWindow::OnPrefilterChange);
    prefilterEditor->AddGraph(&prefilterGraph, true);
    // The horizontal axis is the base-10 logarithm of the frequency. 1000 Hz lies at 3, which is
    // (3 - 1.301) / 3, or about 57 percent of the width, and each factor of ten takes a third of
    // it.
    prefilterEditor->SetRange(LogLowest, LogHighest, PrefilterBottomdB, PrefilterTopdB);
    // Turns the logarithm back into a frequency for display; the points themselves stay
    // logarithmic.
    prefilterEditor->SetXFormatter([](KGraphEditor*, double value) { return KFormatFrequencyFromLog(value); });
    prefilterEditor->SetYFormatter(&GainText);
    // The axes are members of this window that the editor borrows, which is one reason why the
    // destructor removes the children itself.
    prefilterEditor->SetDefaultAxisRenderers(&frequencyAxis, &prefilterAxis, nullptr);
    presets->GetPrefilterPresets().CreatePresetBar(prefilterEditor, true, false);
}

// ---------------------------------------------------------------- changes

void KAnalyzerSettingsWindow::UpdateProcessorPanels()
{
    // Works from the shown flags alone and needs no lock, so it must run after an edit or a
    // refresh has updated them. A panel whose curve is off has its child gate closed.
    for (int32_t kind = 0; kind < KAnalyzerSettings::KindCount; ++kind)
        if (panels[kind] != nullptr)
            panels[kind]->SetChildGateFlag(shown.Kinds[kind].Enabled != 0);
    // The comparison's flag is not part of a curve, so its panel is handled outside the loop.
    if (KControl* comparison = panels[KAnalyzerSettings::KindCount])
        comparison->SetChildGateFlag(shown.ComparisonEnable != 0);
    // The qualified name calls the version in KControl directly, whatever override a derived class
    // has.
    KControl::UpdateLayout();
    Invalidate();
}

// Makes an edit take effect. The field must have been committed before, because apart from the
// smoothness these cases work from the analyser's own settings. The lock must not be held by the
// caller: some cases take it themselves.
void KAnalyzerSettingsWindow::Run(Action action)
{
    switch (action)
    {
    case ActionNothing: break;
    // The second argument asks for new channel states as well; with false, as in the next case,
    // only what is derived from the settings is made again.
    case ActionRebuild: analyzer->Reconfigure(Rate(), true); break;
    case ActionReconfigure: analyzer->Reconfigure(Rate(), false); break;
    case ActionDisplay:
    {
        {
            KScopedLock hold(analyzer->analyzerLock);
            analyzer->ApplyDisplaySettings();
        }
        // Outside the lock, as it touches controls and the shown copy but nothing of the analyser.
        UpdateProcessorPanels();
        break;
    }
    case ActionSmoothness:
        // Passes the shown value, which equals the analyser's after the commit that comes before.
        analyzer->SetFractionLength(shown.Smoothness);
        if (analyzer->displayControl != nullptr)
            analyzer->displayControl->Invalidate();
        break;
    case ActionTimeResolution: analyzer->OnTimeResolutionChanged(); break;
    case ActionEnable:
    {
        {
            // The display settings are applied before the rebuild, and the inner scope ends the
            // lock before Reconfigure is called without it.
            KScopedLock hold(analyzer->analyzerLock);
            analyzer->ApplyDisplaySettings();
        }
        analyzer->Reconfigure(Rate(), true);
        UpdateProcessorPanels();
        break;
    }
    }
}

void KAnalyzerSettingsWindow::OnValueChange(KOnNotifyParams* params)
{
    KGuarded("OnValueChange", [&] {
        // The sender of a notification is not known to be a control, hence the checked cast; a
        // missing sender, another type or an untagged control all end at the null record.
        auto* control = params != nullptr ? dynamic_cast<KControl*>(params->sender) : nullptr;
        const auto* record = control != nullptr ? control->GetTags().FindAs<ActionRecord>(ActionTag) : nullptr;
        if (record == nullptr)
            return;
        // Commit first, then act: in the other order the action would still work with the old
        // value of the field.
        CommitShownField({record->offset, record->size});
        Run(Action(record->action));
    });
}

void KAnalyzerSettingsWindow::OnButtonClick(KOnClickParams* params)
{
    KGuarded("OnButtonClick", [&] {
        // A click names its sender as something with tags already, so no cast is needed; otherwise
        // this follows the same path as OnValueChange.
        const auto* record = params != nullptr && params->sender != nullptr
                                 ? params->sender->GetTags().FindAs<ActionRecord>(ActionTag)
                                 : nullptr;
        if (record == nullptr)
            return;
        CommitShownField({record->offset, record->size});
        Run(Action(record->action));
    });
}

void KAnalyzerSettingsWindow::OnPasteClick(KOnClickParams* params)
{
    // Must come before the refresh, which copies what the paste has left in the analyser. Without
    // that refresh the comparison panel would stay closed and its button would show the old state.
    analyzer->OnComparePaste(params);
    // The paste switched the comparison on in the analyser.
    RefreshShownSettings();
    // The pasting button is laid out again on top of the window's own update; the analyser gets
    // the parameters even when they are null.
    if (params != nullptr && params->sender != nullptr)
        params->sender->UpdateLayout();
}

void KAnalyzerSettingsWindow::OnColorsChange(KOnNotifyParams*)
{
    {
        // The editor does not say which colour changed, so the whole table is copied in one hold
        // of the lock. The scope ends before Run, whose display case takes the lock again.
        KScopedLock hold(analyzer->analyzerLock);
        for (int32_t i = 0; i < KAnalyzerSettings::SonogramColorCount; ++i)
            analyzer->SonogramColors[i] = sonogramColors[i];
    }
    Run(ActionDisplay);
}

void KAnalyzerSettingsWindow::OnPrefilterChange(KOnNotifyParams*)
{
    // New points change the tables derived from them but not the channel states, so false is
    // enough here, as it is after a prefilter preset.
    KGuarded("OnPrefilterChange", [&] { analyzer->Reconfigure(Rate(), false); });
}

void KAnalyzerSettingsWindow::OnSettingsRefresh(KOnNotifyParams*)
{
    // Cleared before the copy is taken: a load after it posts again.
    analyzer->settingsRefreshPending.store(false);
    // The refresh replaces the shown copy as a whole, so every bound control follows the loaded
    // settings.
    KGuarded("OnSettingsRefresh", [&] { RefreshShownSettings(); });
}

// ---------------------------------------------------------------- shown copy

void KAnalyzerSettingsWindow::CopyShownFromAnalyzer()
{
    // The caller must hold the analyser's lock, as both callers do. The fields are listed one by
    // one: a newly shown setting that is missing here would keep its old value in the window, and
    // an edit would start from that. The prefilter points are left out because the editor reads
    // them in the analyser.
    const KAnalyzerSettings& from = *analyzer;
    shown.Enabled = from.Enabled;
    shown.Freeze = from.Freeze;
    shown.Normalize = from.Normalize;
    shown.Alpha = from.Alpha;
    shown.AverageLength = from.AverageLength;
    shown.Smoothness = from.Smoothness;
    shown.ViewType = from.ViewType;
    shown.SuperResolution = from.SuperResolution;
    shown.MaximizedSmoothing = from.MaximizedSmoothing;
    shown.EnableWhenHidden = from.EnableWhenHidden;
    shown.Slope = from.Slope;
    shown.Deharmonize = from.Deharmonize;
    shown.Decay = from.Decay;
    shown.Gain = from.Gain;
    shown.ResolutiondB = from.ResolutiondB;
    shown.TimeResolution = from.TimeResolution;
    shown.PeakDetection = from.PeakDetection;
    shown.PeakDetectionThreshold = from.PeakDetectionThreshold;
    shown.AnalyzerChannelMode = from.AnalyzerChannelMode;
    shown.OverlapPow = from.OverlapPow;
    shown.FFTSizePow = from.FFTSizePow;
    shown.WindowType = from.WindowType;
    // Copies each curve's settings whole, including its enable flag, which UpdateProcessorPanels
    // reads afterwards.
    for (int32_t kind = 0; kind < KAnalyzerSettings::KindCount; ++kind)
        shown.Kinds[kind] = from.Kinds[kind];
    shown.ComparisonEnable = from.ComparisonEnable;
    shown.Comparison = from.Comparison;
    shown.SonogramAlpha = from.SonogramAlpha;
    shown.Depth = from.Depth;
    // The colours go to the array that the colour editor is bound to, not into the shown settings.
    for (int32_t i = 0; i < KAnalyzerSettings::SonogramColorCount; ++i)
        sonogramColors[i] = from.SonogramColors[i];
}

// Copies one field from the shown copy into the analyser and leaves the others alone. Writing the
// whole copy back would undo changes that a state load had made to other settings since the last
// refresh.
void KAnalyzerSettingsWindow::CommitShownField(ShownField field)
{
    // Turns away controls without a field (offset -1) and places beyond the settings. The sum is
    // made in size_t so that it cannot overflow as an int32_t; a field that ends exactly at the
    // last byte still passes.
    if (field.offset < 0 || field.size <= 0 ||
        static_cast<size_t>(field.offset) + static_cast<size_t>(field.size) > sizeof(KAnalyzerSettings))
        return;
    // The conversion to the settings type has to come before the cast to bytes: offsets count from
    // the start of the settings, which need not be where the analyser object begins.
    KAnalyzerSettings& target = *analyzer;
    KScopedLock hold(analyzer->analyzerLock);
    // Both sides have the same type and so the same layout. With offset 40 and size 8, for
    // example, bytes 40 to 47 are copied. This suits plain fields such as flags, numbers and
    // colours; a member that owns memory must not be given to it.
    std::memcpy(reinterpret_cast<char*>(&target) + field.offset, reinterpret_cast<const char*>(&shown) + field.offset,
                static_cast<size_t>(field.size));
}

void KAnalyzerSettingsWindow::RefreshShownSettings()
{
    {
        // Held for the copy only. The controls are updated after it from the private copy, so
        // painting and layout do not keep the lock from others.
        KScopedLock hold(analyzer->analyzerLock);
        CopyShownFromAnalyzer();
    }
    // The controls are bound to the shown copy but do not notice that it was overwritten, so each
    // one is told to read its value again.
    for (KControl* control : shownControls)
        control->Actualise();
    if (colorsEditor != nullptr)
        colorsEditor->Invalidate();
    // The enable flags may have changed with the copy, so the panels are opened or closed to
    // match.
    UpdateProcessorPanels();
}
