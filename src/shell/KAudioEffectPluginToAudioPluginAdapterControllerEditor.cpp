// The "MIDI settings" window of the adapter.
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KAutomationAdapter.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"

using Adapter = KAudioEffectPluginToAudioPluginAdapter;
using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

namespace
{

constexpr int32_t WindowStyle = 1;
constexpr int32_t SectionCaptionType = 2;
constexpr int32_t PanelCaptionType = 1;
constexpr int32_t ListMinimalWidth = 150;

// The index is the stored channel number: 0 stands for "All" and 1 to 16 for the channels
// themselves. Learned arrivals are therefore stored as they come, so channel 10 selects entry 10,
// "10". Inserting or reordering entries would change what stored channels mean.
const char* const ChannelNames[Editor::ChannelCount] = {"All", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                        "9",   "10", "11", "12", "13", "14", "15", "16"};

struct StandardName
{
    int32_t number;
    const char* name;
};
// The table has gaps and is searched by number, not by position. A number without an entry, such
// as 3, is shown as the bare number.
const StandardName StandardNames[] = {
    {0, "Bank select"},
    {1, "Modulation wheel"},
    {2, "Breath controller"},
    {4, "Foot controller"},
    {5, "Portamento time"},
    {6, "Data entry MSB"},
    {7, "Main volume"},
    {8, "Balance"},
    {10, "Pan"},
    {12, "Effect control 1"},
    {13, "Effect control 2"},
    {16, "General purpose 1"},
    {17, "General purpose 2"},
    {18, "General purpose 3"},
    {19, "General purpose 4"},
    {64, "Damper pedal"},
    {65, "Portamento"},
    {66, "Sostenuto"},
    {67, "Soft pedal"},
    {68, "Legato footswitch"},
    {69, "Hold 2"},
    {70, "Sound variation"},
    {71, "Timbre/harmonic content"},
    {72, "Release time"},
    {73, "Attack time"},
    {74, "Brightness"},
    {80, "General purpose 5"},
    {81, "General purpose 6"},
    {82, "General purpose 7"},
    {83, "General purpose 8"},
    {84, "Portamento control"},
    {91, "Effects 1 depth"},
    {92, "Effects 2 depth"},
    {93, "Effects 3 depth"},
    {94, "Effects 4 depth"},
    {95, "Effects 5 depth"},
    {96, "Data increment"},
    {97, "Data decrement"},
    {121, "Reset controllers"},
    {122, "Local control"},
    {123, "All notes off"},
    {124, "Omni off"},
    {125, "Omni on"},
    {126, "Mono on"},
    {127, "Poly on"},
};
// ControllerName subtracts 128 to index this array, so the four texts answer to the source numbers
// 128 to 131. ControllerNameCount must not go above 132 unless a text is added here for each new
// number.
const char* const SourceNames[] = {"Aftertouch", "Pitch-bend", "Velocity (on & off)", "Velocity (on)"};

const char* const ParameterHelp = "<name>Parameter button</name> lets you choose the parameter being controlled. The "
                                  "set contains all automatable parameters.";
const char* const LearnHelp = "<name>Learn</name> enables or disables MIDI learn.";
const char* const ChannelHelp = "<name>Channel</name> defines controller MIDI channel.";
const char* const ControllerHelp = "<name>Controller</name> defines source controller.";
const char* const RangeModeHelp =
    "<name>Range mode</name> defines how the parameter range is deduced. <p><value>Up and down</value> mode makes the "
    "values go above and below selected <reference>Value</reference>, which is considered the center. The interval "
    "is compressed if necessary. For example, when value is 10% and range 100%, possible outputs are going from 0% to "
    "20%, thus maximal interval around 10%.<p><value>Full range mode</value> is similar, except the interval is "
    "never compressed, so the selected value may not be the center anymore. For example, when value is 10% and range "
    "50%, possible outputs are going from 0% to 50%. But if value is 50%, then the interval is from 25% to "
    "75%.<p><value>Up/down only modes</value> goes from the selected value up/down only. For example, when value is "
    "10% and range 50%, possible outputs are going from 10% to 60% in up only mode.<p><value>Interval mode</value> "
    "is the most simple and goes between specified value and maximal value.";
const char* const ModeHelp =
    "<name>Mode</name> controls how the controller works. <value>Logarithmic</value> scale is useful for oscillator "
    "frequencies, however may not be useful for general parameters. <value>On/off</value> modes react only to "
    "single notes and can be used for triggers. <value>Switch</value> modes are similar, but only recognize when a "
    "note is pressed. In all octaves mode it doesn't matter which octave is used. So this is useful, when you for "
    "example want use any note C to switch something on and off.";

KString Tr(const char* text) { return KTranslate(KString::FromLiteral(text)); }

KContentDataRef Label(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }

// Parameter names pass through here as the records hold them, untranslated, unlike the fixed texts
// that go through Label.
KContentDataRef RowContent(const KString& text) { return KContentDataRef(text, KContentDataRef::ValueDisplayWord); }

// The check bits of a row come from the shown copy of its record, the others are the row's own.
uint8_t WithCheck(uint8_t own, bool enabled)
{
    return static_cast<uint8_t>((own & ~KListBoxItemBaseWithFeatures::ItemCheckMask) | (enabled ? 1 : 0));
}
// Any bit inside the check mask counts as checked, while WithCheck writes just the lowest one.
bool CheckedIn(uint8_t flags) { return (flags & KListBoxItemBaseWithFeatures::ItemCheckMask) != 0; }

// A row's check box toggled: the shown switch, committed at once.
void CheckRow(Editor& window, uint8_t& shownEnabled, uint8_t flags)
{
    // The flags are reduced to 0 or 1 before the comparison. SetFlags also comes here when other
    // bits of the row change; the early return then spares a commit with its two locks.
    const uint8_t enabled = CheckedIn(flags) ? 1 : 0;
    if (shownEnabled == enabled)
        return;
    shownEnabled = enabled;
    window.CommitShown();
}

// Points an existing value object at another row's field, so that one set of controls can serve
// all rows. The value keeps the address and not a copy, so the field has to stay where it is for
// as long as the value is bound; the window therefore binds to its own shown copy and not to the
// records.
template <class V, class T>
void Bind(V* value, T& field)
{
    if (value == nullptr)
        return;
    value->variable.target = &field;
    value->variable.assigned = true;
}

// Turns any list index into a usable row: -1 becomes row 0, and an index past the end becomes Rows
// - 1. Callers can index the row arrays without a check of their own.
int32_t ClampRow(int32_t row) { return std::clamp(row, 0, Editor::Rows - 1); }

// Looks through the direct children only and returns the first match, or null when there is none.
// UpdateSections relies on the null, as the trigger section has no "MIDI" child.
KControl* FindChild(KControl* parent, const char* id)
{
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i)->GetId() == KString::FromLiteral(id))
            return parent->GetChild(i);
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- rows

uint8_t Editor::ControllerListBoxItem::GetFlags() const
{
    // The check state is worked out from the shown copy at each query and is not kept in the item.
    // After a refresh or a preset load it is therefore enough to invalidate the list.
    return WithCheck(flags, window->shown.controllers[index].enabled != 0);
}

void Editor::ControllerListBoxItem::SetFlags(uint8_t value)
{
    // The check bits are stripped before the flags are stored, so the item can't hold a second,
    // diverging check state. What the caller asked for goes into the shown copy through CheckRow.
    flags = WithCheck(value, false);
    CheckRow(*window, window->shown.controllers[index].enabled, value);
}

KString Editor::ControllerListBoxItem::GetText() const { return window->shown.controllers[index].ParameterName; }

KContentDataRef Editor::ControllerListBoxItem::GetContent(KControl*, uint32_t) const { return RowContent(GetText()); }

uint8_t Editor::NoteControllerListBoxItem::GetFlags() const
{
    return WithCheck(flags, window->shown.notes[index].enabled != 0);
}

void Editor::NoteControllerListBoxItem::SetFlags(uint8_t value)
{
    // Works as in the controller rows, with the note record's switch as the one place that holds
    // the check state.
    flags = WithCheck(value, false);
    CheckRow(*window, window->shown.notes[index].enabled, value);
}

KString Editor::NoteControllerListBoxItem::GetText() const { return window->shown.notes[index].ParameterName; }

KContentDataRef Editor::NoteControllerListBoxItem::GetContent(KControl*, uint32_t) const
{
    return RowContent(GetText());
}

Editor::ParameterTag::~ParameterTag() = default;

KString Editor::ControllerName(int32_t number)
{
    // Three cases by range: outside the table gives an empty text, above 127 one of the extra
    // sources, and the rest a number with its name if it has one. For example 7 gives "7 - Main
    // volume", 3 gives "3" and 129 gives "Pitch-bend".
    if (number < 0 || number >= ControllerNameCount)
        return KString();
    if (number > 127)
        return KString::FromLiteral(SourceNames[number - 128]);
    KString text = KString::Printf("%d", static_cast<int>(number));
    for (const StandardName& standard : StandardNames)
        if (standard.number == number)
            return text + KString(" - ") + KString::FromLiteral(standard.name);
    return text;
}

// ---------------------------------------------------------------- building

Editor::ControllerEditor(Adapter& owner, KMIDIControllers& midi, int32_t row, bool learn)
    : KWindow(owner.editorContentRoot != nullptr ? owner.editorContentRoot->GetRoot() : nullptr,
              KString("MIDISettings"), Tr("MIDI settings"), WindowStyle),
      adapter(owner),
      tables(midi)
{
    InitWindow();
    SetHelp(Tr("<name>MIDI settings</name> window lets you configure, how the plugin reacts to various MIDI messages. "
               "You can use MIDI controllers, MIDI notes and you can also configure a controller to switch between "
               "presets, which is especially useful for realtime performances."));
    SetSaveWindowPositionFlag(false);
    // The controls show the instance's own records: a state file of the window would put another
    // instance's (or session's) assignments into them when it opens.
    SetAutoSaveStateFlag(false);
    SetMinimalClientSize(MinimalClientWidth, 0);

    tables.onMIDIController.AddHandler(this, &Editor::OnMIDIController);
    tables.onMIDINote.AddHandler(this, &Editor::OnMIDINote);

    presetManager.name = adapter.presetManager.name + KString("Controllers");
    presetManager.owner = this;
    presetManager.CreatePresetBar(this, true, false);

    // Filled in ascending order so that the position in the list equals the controller number.
    // This has to happen before the Build methods run, because their value objects refer to this
    // list.
    for (int32_t n = 0; n < ControllerNameCount; ++n)
        controllerNames.AppendCopy(ControllerName(n));

    {
        // The names are filled into the records themselves and under their lock, before TakeShown
        // copies them; done later, the rows would start out blank. The block ends here so that the
        // lock is given back before TakeShown takes it for itself.
        KScopedLock lock(tables.GetLock());
        // Rows without a name show their parameter's.
        for (KController& c : tables.controllers)
            if (c.ParameterName.IsEmpty())
                c.ParameterName = adapter.GetParameterID(c.parameterIndex);
        for (KNoteController& n : tables.noteControllers)
            if (n.ParameterName.IsEmpty())
                n.ParameterName = adapter.GetParameterID(n.parameterIndex);
    }
    // Both copies are filled before any control exists, since the Build methods bind the controls
    // to the addresses of fields inside shown.
    TakeShown();

    BuildControllers();
    BuildNotes();
    BuildTrigger();
    dialogButtons.CreateOkCancel(this, false);

    // A row outside the range, such as -1, leaves row 0 selected as BuildControllers set it, and
    // the learn request is then dropped as well. For a valid row the Actualise below moves the
    // controls over to it, and its learn switch starts pressed if asked for.
    if (row >= 0 && row < Rows)
    {
        controllerList->SelectItem(row, false);
        if (learn)
            learnFlags[row] = 1;
    }
    UpdateSections();
    Actualise();
    FitToContent(MinimalClientWidth);
}

Editor::~ControllerEditor()
{
    // The arrival handlers go with the window as their target (also when the tables went first,
    // as they do when the window outlives the product host's own members).
    if (adapter.controllerEditor == this)
        adapter.controllerEditor = nullptr;
    // The controls borrow the names and the flags: they go first.
    RemoveAllChildren();
    ClearCaptionButtons();
    // The entries are the controls that have just been removed with the children, so the list must
    // not be walked after this point.
    valueControls.Clear();
}

// Builds one of the stacked sections; the order of the calls gives their order from the top. The
// enabled byte belongs to shown: the caption button switches it in place, and OnEnable then
// commits it and updates the gates.
KPanel* Editor::AddSection(const char* id, const char* caption, const char* help, uint8_t* enabled)
{
    auto* panel = new KPanel(this, KString::FromLiteral(id), true);
    panel->SetCaption(Tr(caption), SectionCaptionType);
    panel->SetHelp(Tr(help));
    (new KLayoutTop(this))->AddControl(panel);
    auto* enable = new KCaptionButton(KString("Enable"), Label("Enable"), true, enabled);
    enable->OnClick().AddHandler(this, &Editor::OnEnable);
    panel->AddCaptionButton(enable);
    return panel;
}

// The flag is null for the two row sections, whose button is bound to the selected row by
// Actualise. The trigger passes its one flag here and needs no binding later.
KCaptionButton* Editor::AddLearnButton(KControl* owner, uint8_t* flag)
{
    auto* learn = new KCaptionButton(KString("Learn"), Label("Learn"), true, flag);
    learn->SetHelp(Tr(LearnHelp));
    learn->OnClick().AddHandler(this, &Editor::OnLearn);
    owner->AddCaptionButton(learn);
    return learn;
}

KPanel* Editor::AddMIDIPanel(KControl* parent, KCaptionButton*& learn)
{
    auto* midi = new KPanel(parent, KString("MIDI"), true);
    midi->SetCaption(Tr("MIDI"), PanelCaptionType);
    (new KLayoutTop(parent))->AddControl(midi);
    // Bound to the selected row's flag by Actualise.
    learn = AddLearnButton(midi, nullptr);
    new KLayoutGrid(midi, 4, 0);
    return midi;
}

// The two steps a new value control must not miss are the OnValueChanged handler, which commits an
// edit, and the entry in valueControls. Without that entry the control would go on showing the
// previous row's value after a change of row, since Actualise refreshes the controls through that
// list.
KTracker* Editor::AddTracker(KControl* owner, const char* label, const char* id, KValuePercents* value,
                             const char* help)
{
    auto* tracker = new KTracker(owner, KString::FromLiteral(id), value, true, nullptr, false);
    tracker->SetHelp(Tr(help));
    tracker->OnNotify().AddHandler(this, &Editor::OnValueChanged);
    owner->AddLabel(Label(label), tracker);
    valueControls.Add(tracker);
    return tracker;
}

KSwitcher* Editor::AddSwitcher(KControl* owner, const char* label, const char* id, KValue* value, const char* help)
{
    auto* switcher = new KSwitcher(owner, KString::FromLiteral(id), value, true);
    switcher->SetHelp(Tr(help));
    switcher->OnNotify().AddHandler(this, &Editor::OnValueChanged);
    owner->AddLabel(Label(label), switcher);
    valueControls.Add(switcher);
    return switcher;
}

void Editor::BuildControllers()
{
    controllersPanel =
        AddSection("Controllers", "Controllers",
                   "<name>Controllers panel</name> contains settings of MIDI controllers.", &shown.controllersEnabled);
    controllerList = new ControllerList(controllersPanel, KString("Controllers"));
    controllerList->SetMinimalClientSize(ListMinimalWidth, 0);
    controllerList->SetOwnsItemsFlag(true);
    controllerList->SetItemChecksFlag(true);
    (new KLayoutLeft(controllersPanel))->AddControl(controllerList);
    // An item carries its row number and asks the window for name and check state, so item i has
    // to stay at position i. The list owns the items through the flag set above.
    for (int32_t i = 0; i < Rows; ++i)
        controllerList->AddItem(new ControllerListBoxItem(*this, i));
    controllerList->SelectItem(0, false);
    controllerList->OnSelectionChange().AddHandler(this, &Editor::OnControllerSelected);

    parameterButton = new KButton(controllersPanel, KString("Parameter"), KContentDataRef());
    parameterButton->SetHelp(Tr(ParameterHelp));
    parameterButton->OnButtonClick().AddHandler(this, &Editor::OnParameterClick);
    (new KLayoutTop(controllersPanel))->AddControl(parameterButton);

    // The values are bound to row 0 only to begin with; Actualise points them at the selected
    // row's fields. The trigger's values, in contrast, stay on the fields they are built with.
    ShownController& first = shown.controllers[0];
    KPanel* midi = AddMIDIPanel(controllersPanel, learnButton);
    channelValue = new KValueNameList(KValueVariable<int>(first.channel), ChannelNames, ChannelCount);
    AddSwitcher(midi, "Channel", "Channel", channelValue, ChannelHelp);
    controllerValue = new KValueStringList(KValueVariable<int>(first.controller), controllerNames, ControllerNameCount);
    AddSwitcher(midi, "Controller", "Controller", controllerValue, ControllerHelp);

    auto* values = new KPanel(controllersPanel, KString("Values"), true);
    values->SetCaption(Tr("Values"), PanelCaptionType);
    (new KLayoutTop(controllersPanel))->AddControl(values);
    valueValue = new KValuePercents(KValueVariable<double>(first.value), 0.0, 1.0);
    valueValue->defaultValue = 0.0;
    // The hook makes the value read and write its text in the units of the target parameter. It
    // finds the window and the side through the tag set below, false meaning the controller rows.
    // Each value gets a tag of its own and owns it, because the tag also remembers the text typed
    // into that one value.
    valueValue->SetTextHook(&Editor::ConvertText);
    valueValue->objectSlot.object = new ParameterTag(adapter, *this, false);
    valueValue->objectSlot.mode = KOwnedObjectSlot::Owned;
    AddTracker(values, "Value", "Value", valueValue,
               "<name>Value</name> defines center value (or minimum in case <reference>interval mode</reference> is "
               "used).");
    maxValueValue = new KValuePercents(KValueVariable<double>(first.maxValue), 0.0, 1.0);
    maxValueValue->defaultValue = 1.0;
    maxValueValue->SetTextHook(&Editor::ConvertText);
    maxValueValue->objectSlot.object = new ParameterTag(adapter, *this, false);
    maxValueValue->objectSlot.mode = KOwnedObjectSlot::Owned;
    AddTracker(values, "Max value", "MaxValue", maxValueValue,
               "<name>Max value</name> defines maximum value in case <reference>interval mode</reference> is used.");
    // Depth has no text hook: it is the size of an interval and not a position of the parameter,
    // so it stays in plain percentages.
    depthValue = new KValuePercents(KValueVariable<double>(first.range), 0.0, 1.0);
    depthValue->defaultValue = 1.0;
    AddTracker(values, "Depth", "Depth", depthValue,
               "<name>Depth</name> defines the value range, size of the interval from which the values are used.");
    rangeModeValue = new KValueEnum<KEnumTag::RangeMode>(KValueVariable<int>(first.rangeMode));
    rangeModeValue->defaultIndex = KRangeInterval;
    AddSwitcher(values, "Range mode", "Range mode", rangeModeValue, RangeModeHelp);
    // The check box binds straight to the byte and has no value object that Bind could move, so
    // Actualise rebinds it with BindState. It is added to valueControls by hand, as it doesn't
    // pass through AddTracker or AddSwitcher.
    invertBox = new KCheckBox(values, KString("Invert"), Label("Invert"), 0, &first.invert, false);
    invertBox->OnNotify().AddHandler(this, &Editor::OnValueChanged);
    invertBox->SetHelp(
        Tr("<name>Invert</name> checkbox inverts the controller shape, so minimum becomes maximum etc."));
    (new KLayoutTop(values))->AddControl(invertBox);
    valueControls.Add(invertBox);
}

void Editor::BuildNotes()
{
    notesPanel = AddSection("Notes", "Notes",
                            "<name>Notes panel</name> contains settings of MIDI note controllers, thus if you want to "
                            "control parameters using MIDI keys.",
                            &shown.noteControllersEnabled);
    noteList = new NoteControllerList(notesPanel, KString("NoteControllers"));
    noteList->SetMinimalClientSize(ListMinimalWidth, 0);
    noteList->SetOwnsItemsFlag(true);
    noteList->SetItemChecksFlag(true);
    (new KLayoutLeft(notesPanel))->AddControl(noteList);
    for (int32_t i = 0; i < Rows; ++i)
        noteList->AddItem(new NoteControllerListBoxItem(*this, i));
    // The row is selected before the handler is attached, so this selection can't reach
    // OnNoteSelected. That handler would run Actualise, which from here on finds both lists but
    // not yet the note controls that are created below.
    noteList->SelectItem(0, false);
    noteList->OnSelectionChange().AddHandler(this, &Editor::OnNoteSelected);

    noteParameterButton = new KButton(notesPanel, KString("Parameter"), KContentDataRef());
    noteParameterButton->SetHelp(Tr(ParameterHelp));
    noteParameterButton->OnButtonClick().AddHandler(this, &Editor::OnNoteParameterClick);
    (new KLayoutTop(notesPanel))->AddControl(noteParameterButton);

    ShownNoteController& first = shown.notes[0];
    KPanel* midi = AddMIDIPanel(notesPanel, noteLearnButton);
    noteChannelValue = new KValueNameList(KValueVariable<int>(first.channel), ChannelNames, ChannelCount);
    AddSwitcher(midi, "Channel", "Channel", noteChannelValue, ChannelHelp);
    // The range 0 to 127 is kept in three places: here, in CommitShown's clamp and in the check of
    // OnMIDINote. They have to change together.
    noteValue = new KValueMIDINote(KValueVariable<int>(first.note), 0, 127);
    noteValue->defaultValue = 48;
    AddSwitcher(midi, "Note", "Note", noteValue,
                "<name>Note</name> defines controller's target MIDI note. It is used only in On/off mode.");

    auto* values = new KPanel(notesPanel, KString("Values"), true);
    values->SetCaption(Tr("Values"), PanelCaptionType);
    (new KLayoutTop(notesPanel))->AddControl(values);
    noteModeValue = new KValueEnum<KEnumTag::NoteControllerMode>(KValueVariable<int>(first.mode));
    noteModeValue->defaultIndex = KNoteLogarithmic;
    AddSwitcher(values, "Mode", "Mode", noteModeValue, ModeHelp);
    minValueValue = new KValuePercents(KValueVariable<double>(first.value), 0.0, 1.0);
    minValueValue->defaultValue = 0.0;
    minValueValue->SetTextHook(&Editor::ConvertText);
    // True marks the note side: ConvertText then takes the selected note row and its parameter
    // instead of the controller row's.
    minValueValue->objectSlot.object = new ParameterTag(adapter, *this, true);
    minValueValue->objectSlot.mode = KOwnedObjectSlot::Owned;
    AddTracker(values, "Min value", "MinValue", minValueValue,
               "<name>Min value</name> defines minimum value for the target parameter.");
    noteMaxValueValue = new KValuePercents(KValueVariable<double>(first.maxValue), 0.0, 1.0);
    noteMaxValueValue->defaultValue = 1.0;
    noteMaxValueValue->SetTextHook(&Editor::ConvertText);
    noteMaxValueValue->objectSlot.object = new ParameterTag(adapter, *this, true);
    noteMaxValueValue->objectSlot.mode = KOwnedObjectSlot::Owned;
    AddTracker(values, "Max value", "MaxValue", noteMaxValueValue,
               "<name>Max value</name> defines maximum value for the target parameter.");
}

void Editor::BuildTrigger()
{
    triggerPanel = AddSection("PresetSwitchTrigger", "Preset switch trigger",
                              "<name>Preset switch trigger panel</name> lets you select a MIDI controller, which will "
                              "switch presets. It provides the same action as clicking the arrows next to the main "
                              "preset button. When the controller value gets below 33%, previous preset is loaded. "
                              "When the controller value gets above 66%, next preset is loaded.",
                              &shown.triggerEnabled);
    // There is one trigger and not a row of them, so its flag and values are bound once and for
    // good. Actualise leaves them alone, and no pointer to the value objects is kept.
    AddLearnButton(triggerPanel, &triggerLearn);
    AddSwitcher(triggerPanel, "Channel", "Channel",
                new KValueNameList(KValueVariable<int>(shown.triggerChannel), ChannelNames, ChannelCount), ChannelHelp);
    AddSwitcher(
        triggerPanel, "Controller", "Controller",
        new KValueStringList(KValueVariable<int>(shown.triggerController), controllerNames, ControllerNameCount),
        ControllerHelp);
}

// ---------------------------------------------------------------- binding

int32_t Editor::GetSelectedRow() const { return ClampRow(controllerList->GetCurrentIndex()); }

int32_t Editor::GetSelectedNoteRow() const { return ClampRow(noteList->GetCurrentIndex()); }

// The selection is set and the handler is then called directly with null parameters, so the
// controls follow in any case. The row may be out of range and is clamped.
void Editor::SelectRow(int32_t row)
{
    controllerList->SelectItem(ClampRow(row), false);
    OnControllerSelected(nullptr);
}

void Editor::SelectNoteRow(int32_t row)
{
    noteList->SelectItem(ClampRow(row), false);
    OnNoteSelected(nullptr);
}

// Moves the one set of controls to the selected rows. All bindings are changed first and the
// controls refreshed afterwards, since each control reads through its binding: with row 3
// selected, channelValue points at shown.controllers[3].channel before its switcher is asked to
// update. Until both lists exist there is no row to bind, and only the window's own part runs.
void Editor::Actualise()
{
    KWindow::Actualise();
    if (controllerList == nullptr || noteList == nullptr)
        return;
    const int32_t r = GetSelectedRow();
    ShownController& c = shown.controllers[r];
    parameterButton->SetContent(RowContent(c.ParameterName));
    Bind(channelValue, c.channel);
    Bind(controllerValue, c.controller);
    Bind(valueValue, c.value);
    Bind(maxValueValue, c.maxValue);
    Bind(depthValue, c.range);
    Bind(rangeModeValue, c.rangeMode);
    invertBox->BindState(0, &c.invert, false);
    // Learn flags are kept per row and not reset when the selection moves. A row left learning
    // goes on taking arrivals while another row is shown, and its button is found pressed on
    // return.
    learnButton->BindSwitched(&learnFlags[r], 1, false);

    const int32_t n = GetSelectedNoteRow();
    ShownNoteController& note = shown.notes[n];
    noteParameterButton->SetContent(RowContent(note.ParameterName));
    Bind(noteChannelValue, note.channel);
    Bind(noteValue, note.note);
    Bind(noteModeValue, note.mode);
    Bind(minValueValue, note.value);
    Bind(noteMaxValueValue, note.maxValue);
    noteLearnButton->BindSwitched(&noteLearnFlags[n], 1, false);

    for (KControl* control : valueControls)
    {
        control->Actualise();
        control->Invalidate();
    }
}

void Editor::Relayout()
{
    // The captions rebuild their buttons from the descriptions when their owners are laid out.
    if (GetOpenFlag())
        UpdateLayout();
    // This follows the layout because rebuilt buttons don't carry the flag set on the earlier
    // ones. It also runs while the window is closed, when the layout step is skipped.
    KeepCaptionButtonsUsable();
    Invalidate();
}

void Editor::KeepCaptionButtonsUsable()
{
    // Every caption button, and what holds it inside the caption's owner, passes the gates, so a
    // switched-off section keeps its "Enable" and "Learn" working.
    std::vector<KControl*> pending{this};
    // Walks every control below the window with a list of its own instead of recursion. Children
    // are queued before the control is examined, so the continue further down skips the marking
    // and not the subtree.
    while (!pending.empty())
    {
        KControl* control = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < control->GetChildCount(); ++i)
            pending.push_back(control->GetChild(i));
        auto* linked = control->GetTags().FindAs<KCaptionButton>(KCaptionButton::LinkTag);
        if (linked == nullptr)
            continue;
        // The mark goes on the button's control and on each parent up to the caption's owner,
        // which is left out: the owner's gate has to go on holding back its other controls. If the
        // owner is not among the parents, the walk ends at the top.
        for (KControl* c = control; c != nullptr && c != linked->GetOwnerControl(); c = c->GetParent())
            c->SetEnableWithoutGateFlag(true);
    }
}

// Puts the three section switches into effect, reading them from shown. The two arrays must keep
// the same order. It ends with Relayout, so callers that change a switch need no layout call of
// their own.
void Editor::UpdateSections()
{
    const bool on[3] = {shown.controllersEnabled != 0, shown.noteControllersEnabled != 0, shown.triggerEnabled != 0};
    KPanel* const sections[3] = {controllersPanel, notesPanel, triggerPanel};
    for (int32_t i = 0; i < 3; ++i)
    {
        sections[i]->SetChildGateFlag(on[i]);
        // A "MIDI" panel carries a caption button of its own: it passes the section's gate and
        // gates its own controls instead.
        if (KControl* midi = FindChild(sections[i], "MIDI"))
        {
            midi->SetEnableWithoutGateFlag(true);
            midi->SetChildGateFlag(on[i]);
        }
    }
    Relayout();
}

// ---------------------------------------------------------------- texts through the target parameter

KString& Editor::ConvertText(KString& result, KValue* value, const KString& text)
{
    // The direction depends on the text: an empty one asks for the value as text, any other is
    // parsed into the value. The cast holds because the hook is set on percent values only. Row
    // and index stay at -1 without a tag, and a negative index means plain percentages in both
    // directions.
    auto* number = static_cast<KValuePercents*>(value);
    auto* tag = dynamic_cast<ParameterTag*>(value->objectSlot.object);
    int32_t index = -1;
    int32_t row = -1;
    if (tag != nullptr)
    {
        row = tag->noteSide ? tag->window.GetSelectedNoteRow() : tag->window.GetSelectedRow();
        index = tag->window.TargetOf(row, tag->noteSide);
    }
    if (text.IsEmpty())
    {
        // What the user typed stays shown until the value moves or the row or its target changes.
        if (index >= 0 && !tag->typedText.IsEmpty() && tag->typedIndex == index && tag->typedRow == row &&
            tag->typedValue == number->GetValue())
            return result = tag->typedText;
        result = index >= 0 ? tag->adapter.GetParameterValueNameFrom01(index, number->GetValue()) : KString();
        // With no target, or when the parameter gives no text for this position, the plain
        // percentage is shown so that the field is not blank.
        if (result.IsEmpty())
            result = number->KValuePercents::FormatValue();
        return result;
    }
    // The remembered text is dropped before parsing, so an entry that can't be read doesn't bring
    // back the one typed before it.
    if (tag != nullptr)
        tag->typedText = KString();
    if (index < 0)
    {
        number->KValuePercents::ParseValue(text);
        if (tag != nullptr)
            tag->window.CommitShown();
        return result;
    }
    const double parsed = tag->adapter.ParseParameterValueName(index, text);
    // A result that is not a finite number leaves value and record as they were. A finite one
    // outside the range is pulled in: 1.2 becomes 1.0.
    if (std::isfinite(parsed))
    {
        number->SetValue(std::clamp(parsed, 0.0, 1.0));
        // As the parse ends (onto the value's grid), so that the value kept is the one shown.
        number->Validate();
        tag->window.CommitShown();
        tag->typedText = text;
        // Read back after the commit, since CommitShown refills the shown copy from the records
        // and may thereby change the number. The test at the top compares exactly, so any other
        // number here would make the typed text vanish at the next paint. Row and index are kept
        // for the same test, as the same number can stand for something else on another target.
        tag->typedValue = number->GetValue();
        tag->typedRow = row;
        tag->typedIndex = index;
    }
    return result;
}

int32_t Editor::TargetOf(int32_t row, bool noteSide)
{
    // The record is preferred to the shown copy because another thread may have changed the target
    // since the last refresh. The result is -1 when there is nothing to convert with.
    row = ClampRow(row);
    int32_t index = noteSide ? shown.notes[row].parameterIndex : shown.controllers[row].parameterIndex;
    // A painting window never waits for a host's load: the copy's target serves meanwhile.
    if (tables.GetLock().try_lock())
    {
        // Adopt takes over the lock that try_lock has already acquired and gives it back at the
        // end of the block, before the adapter is asked about the parameter.
        KScopedLock lock(tables.GetLock(), KScopedLock::Adopt);
        index = noteSide ? tables.noteControllers[row].parameterIndex : tables.controllers[row].parameterIndex;
    }
    // A record whose parameter is gone has no units to show: plain percentages then.
    if (index >= 0 && adapter.FindAutomationAdapter(index) == nullptr)
        index = -1;
    return index;
}

// ---------------------------------------------------------------- the shown copy

void Editor::ReadRecords(Shown& into) const
{
    // The caller must hold the tables' lock, as TakeShown, CommitShown and RefreshFromRecords do.
    // Switches are reduced to 0 or 1, so that comparing two copies reports changes and not
    // different ways of writing "on".
    for (int32_t i = 0; i < Rows; ++i)
    {
        const KController& c = tables.controllers[i];
        ShownController& to = into.controllers[i];
        to.enabled = c.IsEnabled() ? 1 : 0;
        to.parameterIndex = c.parameterIndex;
        to.ParameterName = c.ParameterName;
        to.value = c.Value.floatValue.current;
        to.maxValue = c.MaxValue.floatValue.current;
        to.range = c.Range.floatValue.current;
        to.rangeMode = c.rangeMode;
        to.invert = c.IsInverted() ? 1 : 0;
        to.channel = c.channel;
        to.controller = c.controller;

        const KNoteController& n = tables.noteControllers[i];
        ShownNoteController& note = into.notes[i];
        note.enabled = n.IsEnabled() ? 1 : 0;
        note.value = n.Value.floatValue.current;
        note.maxValue = n.MaxValue.floatValue.current;
        note.parameterIndex = n.parameterIndex;
        note.ParameterName = n.ParameterName;
        note.mode = n.mode;
        note.channel = n.channel;
        note.note = n.note;
    }
    into.controllersEnabled = tables.controllersEnabled ? 1 : 0;
    into.noteControllersEnabled = tables.noteControllersEnabled ? 1 : 0;
    const Adapter::PresetTriggerController& trigger = adapter.presetTrigger;
    into.triggerEnabled = trigger.enabled ? 1 : 0;
    // A state may have brought sources the selectors cannot show: they show the nearest.
    into.triggerChannel = std::clamp(trigger.channel, 0, ChannelCount - 1);
    // The clamped number goes into taken as well as into shown, so CommitShown sees no difference
    // and leaves the trigger's own number alone. It is replaced only once the user or MIDI learn
    // picks another one.
    into.triggerController = std::clamp(trigger.controller, 0, ControllerNameCount - 1);
}

// Replaces both copies, so edits in shown that were not committed are dropped.
void Editor::TakeShown()
{
    KScopedLock lock(tables.GetLock());
    ReadRecords(taken);
    shown = taken;
}

// Writes only the fields in which shown differs from taken, the state last read, so that a change
// made elsewhere to another field survives. If taken has value 0.25, the user moves it to 0.5 and
// a host sets the channel to 3 meanwhile, then 0.5 is written, channel 3 stays, and both are shown
// after the read at the end. If both changed the same field, the window's number wins.
void Editor::CommitShown()
{
    {
        // The order of the plug-in's locks: the tables' (settings) lock, then processing.
        KScopedLock lock(tables.GetLock());
        KScopedLock processing(adapter.processingLock);
        // A field the window changed, into its record within its range.
        const auto put = [](const auto& now, const auto& was, auto& field, auto low, auto high) {
            // A NaN differs from every number and would pass through the clamp unchanged, so it is
            // turned away before the comparison. The read at the end then puts the record's number
            // back into the shown copy.
            if constexpr (std::is_floating_point_v<std::decay_t<decltype(now)>>)
                if (!std::isfinite(now))
                    return;
            if (now != was)
                field = std::clamp(now, low, high);
        };
        const auto putSwitch = [](uint8_t now, uint8_t was, auto& field) {
            if (now != was)
                field = now != 0 ? 1 : 0;
        };
        // Index and name are written as a pair even if only one of them differs, so a record
        // doesn't end up with one parameter's index under another's name.
        const auto putTarget = [](const auto& now, const auto& was, auto& record) {
            if (now.parameterIndex != was.parameterIndex || !(now.ParameterName == was.ParameterName))
            {
                record.parameterIndex = now.parameterIndex;
                record.ParameterName = now.ParameterName;
            }
        };
        for (int32_t i = 0; i < Rows; ++i)
        {
            const ShownController& c = shown.controllers[i];
            const ShownController& was = taken.controllers[i];
            KController& record = tables.controllers[i];
            putSwitch(c.enabled, was.enabled, record.Enabled.boolValue.current);
            putTarget(c, was, record);
            put(c.value, was.value, record.Value.floatValue.current, 0.0, 1.0);
            put(c.maxValue, was.maxValue, record.MaxValue.floatValue.current, 0.0, 1.0);
            put(c.range, was.range, record.Range.floatValue.current, 0.0, 1.0);
            // The limit has to be the highest range mode: a mode numbered above it would be stored
            // as KRangeInterval. The same goes for the note modes and KNoteSwitchAllOctaves below.
            put(c.rangeMode, was.rangeMode, record.rangeMode, 0, int32_t(KRangeInterval));
            putSwitch(c.invert, was.invert, record.Invert.boolValue.current);
            put(c.channel, was.channel, record.channel, 0, ChannelCount - 1);
            put(c.controller, was.controller, record.controller, 0, ControllerNameCount - 1);

            const ShownNoteController& n = shown.notes[i];
            const ShownNoteController& wasNote = taken.notes[i];
            KNoteController& note = tables.noteControllers[i];
            putSwitch(n.enabled, wasNote.enabled, note.Enabled.boolValue.current);
            putTarget(n, wasNote, note);
            put(n.value, wasNote.value, note.Value.floatValue.current, 0.0, 1.0);
            put(n.maxValue, wasNote.maxValue, note.MaxValue.floatValue.current, 0.0, 1.0);
            put(n.mode, wasNote.mode, note.mode, 0, int32_t(KNoteSwitchAllOctaves));
            put(n.channel, wasNote.channel, note.channel, 0, ChannelCount - 1);
            put(n.note, wasNote.note, note.note, 0, 127);
        }
        putSwitch(shown.controllersEnabled, taken.controllersEnabled, tables.controllersEnabled);
        putSwitch(shown.noteControllersEnabled, taken.noteControllersEnabled, tables.noteControllersEnabled);
        Adapter::PresetTriggerController& trigger = adapter.presetTrigger;
        putSwitch(shown.triggerEnabled, taken.triggerEnabled, trigger.enabled);
        put(shown.triggerChannel, taken.triggerChannel, trigger.channel, 0, ChannelCount - 1);
        put(shown.triggerController, taken.triggerController, trigger.controller, 0, ControllerNameCount - 1);
        // Read again while both locks are held, so nothing can come between the writes and the new
        // reference state. Copying it to shown also brings clamped numbers into the bound
        // controls, which read through their pointers.
        ReadRecords(taken);
        shown = taken;
    }
    // What another thread wrote meanwhile shows too.
    if (controllerList == nullptr || noteList == nullptr)
        return;
    controllerList->Invalidate();
    noteList->Invalidate();
    for (KControl* control : valueControls)
        control->Invalidate();
}

void Editor::RefreshFromRecords()
{
    // A state load writes the records under the tables' lock: they are read under it, and a load
    // in progress is not waited for (the next turn looks again). The controls are refreshed with
    // the lock given back.
    if (!tables.GetLock().try_lock())
        return;
    Shown now;
    {
        KScopedLock lock(tables.GetLock(), KScopedLock::Adopt);
        ReadRecords(now);
    }
    // The comparison is with taken and not with shown, so it answers whether the records moved and
    // not whether the user is in the middle of an edit. When they did move, both copies are
    // replaced and an uncommitted edit gives way. Without a change no control is touched, which
    // keeps repeated calls cheap.
    if (now == taken)
        return;
    taken = now;
    shown = now;
    controllerList->Invalidate();
    noteList->Invalidate();
    Actualise();
    UpdateSections();
}

// ---------------------------------------------------------------- handlers

void Editor::OnEnable(KOnItemParams<KCaptionButton*>*)
{
    // The button has already switched the byte in shown. The commit comes first because it refills
    // shown, which UpdateSections then reads.
    CommitShown();
    UpdateSections();
}

// One handler serves all value controls: CommitShown finds the changed field by comparison, so the
// sender doesn't matter.
void Editor::OnValueChanged(KOnNotifyParams*) { CommitShown(); }

// Learn flags belong to the window and have no counterpart in the records, so there is nothing to
// commit.
void Editor::OnLearn(KOnItemParams<KCaptionButton*>*) { Invalidate(); }

void Editor::OnControllerSelected(KOnNotifyParams*)
{
    // The row shows its record as it is now.
    CommitShown();
    // Comes after the commit, which refills shown even when nothing was edited; the controls are
    // then bound to the newly selected row with fresh contents.
    Actualise();
    Relayout();
}

void Editor::OnNoteSelected(KOnNotifyParams*)
{
    CommitShown();
    Actualise();
    Relayout();
}

void Editor::ChooseParameter(bool noteSide)
{
    KGuarded(KHere(), [&] {
        // The row is fixed before the selector opens, so the choice goes to the row it was asked
        // for even if the selection has moved by then. The two references lead into that row of
        // shown.
        const int32_t row = noteSide ? GetSelectedNoteRow() : GetSelectedRow();
        int32_t& index = noteSide ? shown.notes[row].parameterIndex : shown.controllers[row].parameterIndex;
        KString& name = noteSide ? shown.notes[row].ParameterName : shown.controllers[row].ParameterName;
        // A missing parameter offers the first one.
        const int32_t current = index >= 0 && adapter.FindAutomationAdapter(index) != nullptr ? index : 0;
        int32_t chosen = -1;
        try
        {
            chosen = adapter.ShowParameterSelector(this, current);
        }
        catch (const KException& e)
        {
            KShowErrorDialog(e.GetMessage(), 0, this, KString());
            return;
        }
        // A negative result means that nothing was chosen, and the row keeps its target.
        if (chosen < 0)
            return;
        index = chosen;
        name = adapter.GetParameterID(chosen);
        // Copied before the commit, because name refers into shown and the commit refills that.
        const KString shownName = name;
        CommitShown();
        (noteSide ? noteParameterButton : parameterButton)->SetContent(RowContent(shownName));
        (noteSide ? static_cast<KControl*>(noteList) : controllerList)->Invalidate();
        Actualise();
        Relayout();
    });
}

void Editor::OnParameterClick(KOnClickParams*) { ChooseParameter(false); }

void Editor::OnNoteParameterClick(KOnClickParams*) { ChooseParameter(true); }

void Editor::OnMIDIController(KMIDIArrivalParams* params)
{
    // Here x is the channel, 1 to 16, and y the source number. Channel 0, which is "All" in the
    // selector, is refused, so learning yields a definite channel. Arrivals outside the ranges are
    // ignored.
    if (params == nullptr || params->x < 1 || params->x > 16 || params->y < 0 || params->y >= ControllerNameCount)
        return;
    bool changed = false;
    // Every row that is learning takes the arrival, whether it is selected or not. With rows 0 and
    // 3 learning, x = 2 and y = 7 give both of them channel 2 and "7 - Main volume". The flags
    // stay set, so a later arrival replaces this one until learning is switched off.
    for (int32_t i = 0; i < Rows; ++i)
        if (learnFlags[i] != 0)
        {
            shown.controllers[i].channel = params->x;
            shown.controllers[i].controller = params->y;
            changed = true;
        }
    if (triggerLearn != 0)
    {
        shown.triggerChannel = params->x;
        shown.triggerController = params->y;
        changed = true;
    }
    // Without a learning row or trigger the arrival ends here, so ordinary controller traffic
    // takes no lock and causes no layout.
    if (changed)
    {
        CommitShown();
        Actualise();
        Relayout();
    }
}

void Editor::OnMIDINote(KMIDIArrivalParams* params)
{
    // Same scheme as for controllers, but y is a note from 0 to 127. The trigger takes no part, as
    // it listens to controllers only.
    if (params == nullptr || params->x < 1 || params->x > 16 || params->y < 0 || params->y > 127)
        return;
    bool changed = false;
    for (int32_t i = 0; i < Rows; ++i)
        if (noteLearnFlags[i] != 0)
        {
            shown.notes[i].channel = params->x;
            shown.notes[i].note = params->y;
            changed = true;
        }
    if (changed)
    {
        CommitShown();
        Actualise();
        Relayout();
    }
}

void Editor::OnClosed(KOnNotifyParams* params)
{
    // A notification that names another object as its sender is ignored. This only clears the
    // adapter's pointer to the window; the object itself stays with ownedWindow until its Reset.
    if (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(this))
        return;
    if (adapter.controllerEditor == this)
        adapter.controllerEditor = nullptr;
}

// ---------------------------------------------------------------- presets

bool Editor::StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
{
    // The name is asked for before the lock is taken, so a host thread is not held up for as long
    // as the prompt is open. If the prompt is declined, nothing is stored.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    KXMLStorage context(&preset, 1);
    KScopedLock lock(tables.GetLock());
    // The same call stores or loads depending on the context's mode: 1 here to write the preset, 0
    // in LoadPreset to read it.
    tables.StoreControllers(context);
    return true;
}

bool Editor::LoadPreset(KXMLItem& preset, KObject*)
{
    KXMLStorage context(&preset, 0);
    {
        // A host thread may be loading a state into the same records.
        KScopedLock lock(tables.GetLock());
        tables.StoreControllers(context);
    }
    // TakeShown and not CommitShown: the latter would first write pending differences over the
    // records just loaded. It takes the tables' lock itself, which the block above has given back.
    TakeShown();
    UpdateLayout();
    Actualise();
    controllerList->Invalidate();
    noteList->Invalidate();
    return true;
}

// ---------------------------------------------------------------- the adapter's side

void Adapter::OpenControllerEditor(int32_t row, bool learn)
{
    KMIDIControllers* midi = GetMIDIControllers();
    if (midi == nullptr)
        return;
    // A failure while building reaches the caller.
    auto made = std::make_unique<ControllerEditor>(*this, *midi, row, learn);
    ControllerEditor* window = made.get();
    // The new window is complete before the old one goes, so a constructor that throws leaves the
    // old window and both pointers as they were. The slot must be emptied first, since assigning
    // to it deletes nothing.
    ownedWindow.Reset();
    ownedWindow.window = made.release();
    controllerEditor = window;
    // The slot already owns the window at this point, so if opening fails the object is still
    // there to be deleted by the next Reset.
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OpenControllerEditor", [&] {
        window->OnClose().AddHandler(window, &ControllerEditor::OnClosed);
        window->OpenWindow();
        // Needed again after opening: the constructor's pass ran on a closed window, before the
        // layout that builds the caption buttons.
        window->KeepCaptionButtonsUsable();
    });
}

void Adapter::CloseControllerEditor()
{
    // Cleared before the window is deleted, so nothing can reach it through this pointer while it
    // is being taken down.
    controllerEditor = nullptr;
    ownedWindow.Reset();
}

void Adapter::ControllerEditorSlot::Reset()
{
    // The slot is emptied before the delete, so a Reset called from within the window's
    // destruction finds null and does nothing. On an empty slot this has no effect, and it may be
    // called repeatedly.
    ControllerEditor* going = window;
    window = nullptr;
    delete going;
}

Adapter::ControllerEditorSlot::~ControllerEditorSlot() { Reset(); }
