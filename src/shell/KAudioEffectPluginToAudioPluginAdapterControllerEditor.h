// KAudioEffectPluginToAudioPluginAdapter::ControllerEditor: the "MIDI settings" window. It edits
// the adapter's MIDI assignments (no undo, every edit acts at once): the 32 controller rows, the
// 32 note-controller rows and the preset-switch trigger, learns sources from incoming MIDI and
// keeps presets of its own that hold exactly the "Controllers" and "NoteControllers" elements.
//
// Everything here runs on the user-interface thread. MIDI arrivals reach it only as the events the
// audio thread posts (KMIDIControllers::onMIDIController and onMIDINote), delivered here by the
// event processor; the audio thread never touches the window.
//
// A host thread rewrites the records while the window is open (a state load), so the controls
// never read or write them: they are bound to a shown copy taken under the tables' lock
// (KMIDIControllers::GetLock). Every edit reaches the records through CommitShown, which writes
// under that lock the fields the window changed since its last copy and takes the copy again; a
// host load shows at the editor's next refresh (RefreshFromRecords).
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "core/KStringList.h"
#include "plugin/KEnumValues.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueList.h"
#include "presets/KPresetManager.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KMIDIControllers.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/lists/KListBox.h"

class KButton;
class KCheckBox;
class KPanel;
class KSwitcher;
class KTracker;
struct KOnClickParams;

class KAudioEffectPluginToAudioPluginAdapter::ControllerEditor : public KWindow
{
public:
    static constexpr int32_t Rows = KMIDIControllers::Count;
    static constexpr int32_t ControllerNameCount = KSourceVelocityOn + 1;  // 132
    static constexpr int32_t ChannelCount = 17;                            // "All", "1" .. "16"
    static constexpr int32_t MinimalClientWidth = 600;

    // What the window shows of one controller record, one note-controller record, and of the
    // whole tables with the sections' switches and the preset-switch trigger.
    struct ShownController
    {
        uint8_t enabled = 0;
        int32_t parameterIndex = 0;
        KString ParameterName;
        double value = 0.0;
        double maxValue = 1.0;
        double range = 1.0;
        int32_t rangeMode = KRangeInterval;
        uint8_t invert = 0;
        int32_t channel = 0;
        int32_t controller = 1;
        bool operator==(const ShownController&) const = default;
    };
    struct ShownNoteController
    {
        uint8_t enabled = 0;
        double value = 0.0;
        double maxValue = 1.0;
        int32_t parameterIndex = 0;
        KString ParameterName;
        int32_t mode = KNoteLogarithmic;
        int32_t channel = 0;
        int32_t note = 48;
        bool operator==(const ShownNoteController&) const = default;
    };
    struct Shown
    {
        ShownController controllers[KMIDIControllers::Count];
        ShownNoteController notes[KMIDIControllers::Count];
        uint8_t controllersEnabled = 0;
        uint8_t noteControllersEnabled = 0;
        uint8_t triggerEnabled = 0;
        int32_t triggerChannel = 0;
        int32_t triggerController = 0;
        bool operator==(const Shown&) const = default;
    };

    // A row of either list: the shown record's ParameterName as its text, its Enabled as its
    // check box (read when painted; a toggle commits it).
    struct ControllerListBoxItem : KListBoxItemBaseWithFeatures
    {
        ControllerListBoxItem(ControllerEditor& window, int32_t index) : window(&window), index(index) {}
        uint8_t GetFlags() const;
        void SetFlags(uint8_t value);
        KString GetText() const;
        KContentDataRef GetContent(KControl* list, uint32_t flags) const;

        ControllerEditor* window;
        int32_t index;
    };
    struct NoteControllerListBoxItem : KListBoxItemBaseWithFeatures
    {
        NoteControllerListBoxItem(ControllerEditor& window, int32_t index) : window(&window), index(index) {}
        uint8_t GetFlags() const;
        void SetFlags(uint8_t value);
        KString GetText() const;
        KContentDataRef GetContent(KControl* list, uint32_t flags) const;

        ControllerEditor* window;
        int32_t index;
    };
    using ControllerList = KListBoxT<KList<ControllerListBoxItem*, 2>>;
    using NoteControllerList = KListBoxT<KList<NoteControllerListBoxItem*, 2>>;

    // The text conversion of "Value" and "Max value" (controller side) and "Min value" and "Max
    // value" (note side): the selected row's target parameter shows and parses the text. A row
    // whose parameter is missing (index -1) shows and parses plain percentages.
    class ParameterTag : public KObject
    {
    public:
        ParameterTag(KAudioEffectPluginToAudioPluginAdapter& adapter, ControllerEditor& window, bool noteSide)
            : adapter(adapter), window(window), noteSide(noteSide)
        {
        }
        ~ParameterTag() override;

        KAudioEffectPluginToAudioPluginAdapter& adapter;
        ControllerEditor& window;
        bool noteSide;
        // The text the user typed last and what it gave: it stays the displayed text while the
        // value, the row and its parameter are still the ones it was typed for.
        KString typedText;
        double typedValue = 0.0;
        int32_t typedRow = -1;
        int32_t typedIndex = -1;
    };

    // [user-interface] Builds the window over the adapter's editor (not shown yet). row >= 0
    // selects that controller row (otherwise row 0 stays selected); learn arms its Learn.
    ControllerEditor(KAudioEffectPluginToAudioPluginAdapter& adapter, KMIDIControllers& tables, int32_t row,
                     bool learn);
    // [user-interface] The controls go before the names and values they show.
    ~ControllerEditor() override;

    // [user-interface] Rebinds the controls to the selected rows of the shown copy and refreshes
    // them.
    void Actualise() override;
    // [user-interface] The editor's periodic refresh: when anything the window shows of the records
    // changed since its copy was taken (a host state load, a host parameter, a preset), the copy is
    // taken again, both lists are repainted, the sections follow their switches and the controls
    // show the new values. A load in progress is not waited for: the next turn looks again.
    void RefreshFromRecords();
    // [user-interface] The copy taken from the records again, under the tables' lock.
    void TakeShown();
    // [user-interface] The one entry through which edits reach the records: under the tables' lock
    // (and the processing lock, under which blocks read the switches and the trigger), every field
    // of the shown copy that differs from the copy last taken is written into its record; fields
    // the window did not change keep what another thread wrote meanwhile. Then the copy is taken
    // again.
    void CommitShown();
    const Shown& GetShown() const { return shown; }

    // ---- the owner operations of the window's preset manager
    // [user-interface] The name prompt, then the tables into the element; false when cancelled.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    // [user-interface] The tables from the element (every record it does not name is disabled),
    // then layout and Actualise. True.
    bool LoadPreset(KXMLItem& preset, KObject* control);

    // The item of both "Controller" selectors for a source number 0..131 ("1 - Modulation wheel",
    // "3", "Pitch-bend"); empty outside.
    static KString ControllerName(int32_t number);

    // [user-interface] The rows the lists have selected.
    int32_t GetSelectedRow() const;
    int32_t GetSelectedNoteRow() const;
    // [user-interface] Selects a row as a click does (Actualise and layout follow).
    void SelectRow(int32_t row);
    void SelectNoteRow(int32_t row);
    bool IsLearning(int32_t row) const { return row >= 0 && row < Rows && learnFlags[row] != 0; }
    bool IsNoteLearning(int32_t row) const { return row >= 0 && row < Rows && noteLearnFlags[row] != 0; }
    bool IsTriggerLearning() const { return triggerLearn != 0; }

    KMIDIControllers& GetTables() const { return tables; }
    // The controls' copy (what they show and edit).
    Shown& EditShown() { return shown; }
    KPresetManagerT<ControllerEditor>& GetPresetManager() { return presetManager; }
    ControllerList* GetControllerList() const { return controllerList; }
    NoteControllerList* GetNoteList() const { return noteList; }
    KPanel* GetControllersPanel() const { return controllersPanel; }
    KPanel* GetNotesPanel() const { return notesPanel; }
    KPanel* GetTriggerPanel() const { return triggerPanel; }
    KButton* GetParameterButton() const { return parameterButton; }
    KButton* GetNoteParameterButton() const { return noteParameterButton; }
    KValuePercents* GetValueValue() const { return valueValue; }
    KValuePercents* GetMaxValueValue() const { return maxValueValue; }
    KValuePercents* GetMinValueValue() const { return minValueValue; }
    KValuePercents* GetNoteMaxValueValue() const { return noteMaxValueValue; }
    KButton* GetOkButton() const { return dialogButtons.GetOkButton(); }

    // [user-interface] The caption buttons pass the sections' gates (after a layout made them).
    void KeepCaptionButtonsUsable();

    // ---- handlers, each [user-interface]
    void OnEnable(KOnItemParams<KCaptionButton*>* params);
    void OnLearn(KOnItemParams<KCaptionButton*>* params);
    void OnControllerSelected(KOnNotifyParams* params);
    void OnNoteSelected(KOnNotifyParams* params);
    void OnParameterClick(KOnClickParams* params);
    void OnNoteParameterClick(KOnClickParams* params);
    // A controller (x = channel 1..16, y = number 0..131) or a note (y = note) arrived.
    void OnMIDIController(KMIDIArrivalParams* params);
    void OnMIDINote(KMIDIArrivalParams* params);
    void OnClosed(KOnNotifyParams* params);
    // A value control of the window changed its field of the shown copy.
    void OnValueChanged(KOnNotifyParams* params);

private:
    void BuildControllers();
    void BuildNotes();
    void BuildTrigger();
    // A framed section docked at the top with a check-type "Enable" caption button over the flag.
    KPanel* AddSection(const char* id, const char* caption, const char* help, uint8_t* enabled);
    // A framed "MIDI" panel with its "Learn" caption button, docked at the top of parent.
    KPanel* AddMIDIPanel(KControl* parent, KCaptionButton*& learn);
    KCaptionButton* AddLearnButton(KControl* owner, uint8_t* flag);
    KTracker* AddTracker(KControl* owner, const char* label, const char* id, KValuePercents* value, const char* help);
    KSwitcher* AddSwitcher(KControl* owner, const char* label, const char* id, KValue* value, const char* help);
    // Each section's children follow its switch; then the window is laid out again.
    void UpdateSections();
    // The window laid out again, so the sections' captions show their buttons' new states.
    void Relayout();
    void ChooseParameter(bool noteSide);
    // The text hook of the four converted values.
    static KString& ConvertText(KString& result, KValue* value, const KString& text);
    // [user-interface & tables' lock held] What the window shows, read from the records.
    void ReadRecords(Shown& into) const;
    // The selected row's target parameter as the value texts use it: the record's own when the
    // tables' lock is free at once, else the shown copy's; -1 for a missing parameter.
    int32_t TargetOf(int32_t row, bool noteSide);

    KAudioEffectPluginToAudioPluginAdapter& adapter;
    KMIDIControllers& tables;
    KDialogButtons dialogButtons;
    ControllerList* controllerList = nullptr;
    KButton* parameterButton = nullptr;
    KValueNameList* channelValue = nullptr;
    KValueStringList* controllerValue = nullptr;
    KCaptionButton* learnButton = nullptr;
    KValuePercents* valueValue = nullptr;
    KValuePercents* maxValueValue = nullptr;
    KValuePercents* depthValue = nullptr;
    KValueEnum<KEnumTag::RangeMode>* rangeModeValue = nullptr;
    KCheckBox* invertBox = nullptr;
    NoteControllerList* noteList = nullptr;
    KButton* noteParameterButton = nullptr;
    KValueNameList* noteChannelValue = nullptr;
    KValueMIDINote* noteValue = nullptr;
    KCaptionButton* noteLearnButton = nullptr;
    KValueEnum<KEnumTag::NoteControllerMode>* noteModeValue = nullptr;
    KValuePercents* minValueValue = nullptr;
    KValuePercents* noteMaxValueValue = nullptr;
    uint8_t learnFlags[Rows] = {};
    uint8_t noteLearnFlags[Rows] = {};
    KPresetManagerT<ControllerEditor> presetManager;
    KStringList controllerNames;
    KList<KControl*> valueControls;
    KPanel* triggerPanel = nullptr;
    KPanel* controllersPanel = nullptr;
    KPanel* notesPanel = nullptr;
    uint8_t triggerLearn = 0;
    // The controls' copy, and the copy as it was last taken (what CommitShown compares with).
    Shown shown;
    Shown taken;
};
