// KAudioEffectPluginToAudioPluginAdapter::ControllerEditor: the "MIDI settings" window. It edits
// the adapter's MIDI assignments in place (no copy, no undo): the 32 controller rows, the 32
// note-controller rows and the preset-switch trigger, learns sources from incoming MIDI and keeps
// presets of its own that hold exactly the "Controllers" and "NoteControllers" elements.
//
// Everything here runs on the user-interface thread. MIDI arrivals reach it only as the events the
// audio thread posts (KMIDIControllers::onMIDIController and onMIDINote), delivered here by the
// event processor; the audio thread never touches the window.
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

    // A row of either list: the record's ParameterName as its text, the record's Enabled as its
    // check box (read when painted, written when toggled).
    struct ControllerListBoxItem : KListBoxItemBaseWithFeatures
    {
        ControllerListBoxItem(KMIDIControllers& tables, int32_t index) : tables(&tables), index(index) {}
        uint8_t GetFlags() const;
        void SetFlags(uint8_t value);
        KString GetText() const;
        KContentDataRef GetContent(KControl* list, uint32_t flags) const;

        KMIDIControllers* tables;
        int32_t index;
    };
    struct NoteControllerListBoxItem : KListBoxItemBaseWithFeatures
    {
        NoteControllerListBoxItem(KMIDIControllers& tables, int32_t index) : tables(&tables), index(index) {}
        uint8_t GetFlags() const;
        void SetFlags(uint8_t value);
        KString GetText() const;
        KContentDataRef GetContent(KControl* list, uint32_t flags) const;

        KMIDIControllers* tables;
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

    // [user-interface] Rebinds the controls to the selected rows and refreshes them.
    void Actualise() override;
    // [user-interface] The editor's periodic refresh: when anything the lists or the controls
    // show of the records changed since the last look (a host state load, a host parameter, a
    // preset), both lists are repainted, the sections follow their switches and the controls
    // show the new values.
    void RefreshFromRecords();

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

private:
    void BuildControllers();
    void BuildNotes();
    void BuildTrigger();
    // A framed section docked at the top with a check-type "Enable" caption button over the flag.
    KPanel* AddSection(const char* id, const char* caption, const char* help, bool& enabled);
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
    // A digest of everything the window shows of the records, the sections' switches and the
    // trigger.
    uint64_t RecordsDigest() const;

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
    uint64_t shownDigest = 0;
};
