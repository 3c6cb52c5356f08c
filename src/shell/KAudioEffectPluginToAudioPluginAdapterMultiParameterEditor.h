// KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor: the window in which the user
// defines one multiparameter: name, group, information text, mode, value mode and switch time; the
// target list with the selected target's range settings and shape; and, in Banks mode, the bank
// columns with their commands. Every control works on the live multiparameter, so a change takes
// effect at once; there is no apply step. Target-list edits, sorting and reversing hold the global
// multiparameter lock. A strip click opens it through the factory Install sets; the
// multiparameter's editor slot owns it, so there is at most one per multiparameter.
//
// Everything here runs on the user-interface thread. The window and its layout are built in
// ...MultiParameterEditor.cpp, the target list in ...Targets.cpp, the Banks page and its commands in
// ...Banks.cpp, the clipboard commands in ...Clipboard.cpp; ...Support.h holds what they share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEnvelope.h"
#include "core/KObject.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/controls/KWindow.h"
#include "ui/lists/KListBox.h"

class KAdapterMultiParameter;
class KButton;
class KCaptionButton;
class KCheckBox;
class KColorBox;
class KContainer;
class KControlValue;
class KEdit;
class KEditTextDialog;
class KEnvelopeEditorControl;
class KLayoutSwitch;
class KMenu;
class KMultiParameterParameter;
class KPanel;
class KScroller;
class KSwitcher;
class KTracker;
class KValueButton;
struct KOnStringParams;

class KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor : public KWindow
{
public:
    static constexpr int32_t MinimalClientWidth = 700;
    static constexpr int32_t BankValueWidth = 50;
    // The "Apch" tag of the Value, MaxValue and Depth trackers (the four characters in memory
    // order): the component of the edit table the tracker edits.
    static constexpr int32_t ComponentTag = KMakeControlTag('A', 'p', 'c', 'h');
    // The most bytes of clipboard data a paste reads.
    static constexpr int32_t MaxPastedBytes = 4 << 20;

    // The owner of one bank value's text converter: the editor, the target and the bank.
    class ValueConvertorPresetTag : public KObject
    {
    public:
        ValueConvertorPresetTag(MultiParameterEditor* editor, int32_t target, int32_t bank)
            : editor(editor), target(target), bank(bank)
        {
        }
        MultiParameterEditor* editor;
        int32_t target;
        int32_t bank;
    };

    // [user-interface] The window "MultiParameterEditor" + (index + 1) over the multiparameter.
    MultiParameterEditor(int32_t index, KAdapterMultiParameter& multiParameter,
                         KAudioEffectPluginToAudioPluginAdapter& adapter);
    ~MultiParameterEditor() override;

    // [host set-up] Makes strip clicks open this window.
    static void Install();
    // The adapter's factory: the editor of multiparameter index, or null when the adapter shows no
    // such multiparameter.
    static KControl* Create(KAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index);

    // Slot 14: the host copies into the targets, then the trackers re-read their values. The
    // adapter calls it when the host changed one of the multiparameters' other host parameters.
    void Actualise() override;
    // The target list, the bank value columns and the selected target's controls from the
    // multiparameter (under the global multiparameter lock), then the enabling rules.
    void RefreshTargets();
    // The switch time's enabling, the page of the mode, the visible bank columns, then a re-layout.
    void ApplyMode();
    // The bank boxes' highlight levels from the value (Banks mode only). A target list that changed
    // behind the window (a load, a reorder) is read again first. The adapter calls it on every
    // change of the value (UpdateMultiParameterControls) and after the targets were loaded.
    void HighlightBanks();

    // ---- the commands behind the controls (each also what its control's handler runs)
    // The multiparameter onto the clipboard as "KelvaneMultiParameter"; false (and the reason)
    // when that failed.
    bool CopyToClipboard(KString* failure = nullptr);
    // The multiparameter from the clipboard. Data that is missing, too large or damaged, and a
    // load that fails part-way, leave the multiparameter as it was: false and the reason.
    bool PasteFromClipboard(KString* failure = nullptr);
    // Appends a target on the parameter after the selected one and selects it.
    void AddTargetAfterSelection(int32_t parameterIndex);
    // Attaches the selected target to the parameter.
    void AttachSelectedTarget(int32_t parameterIndex);
    // Deletes the selected target; false (and nothing changes) when it is the only one.
    bool DeleteSelectedTarget();
    void SelectTarget(int32_t target);
    void LoadBank(int32_t bank);
    void SaveBank(int32_t bank);
    void RandomBank(int32_t bank);
    // Sorts the banks by the selected target's values (descending: largest first).
    void SortBanks(bool descending);
    void ReverseBanks();

    // ---- what the window shows
    int32_t GetIndex() const { return index_; }
    int32_t GetSelectedTarget() const { return selectedTarget_; }
    int32_t GetHighlightLevel(int32_t bank) const { return highlightLevels_[bank]; }
    KContainer* GetBankColumn(int32_t bank) const { return bankColumns_[bank]; }
    KColorBox* GetBankBox(int32_t bank) const { return bankBoxes_[bank]; }
    KContainer* GetBankValuePanel(int32_t bank) const { return bankValuePanels_[bank]; }
    KMenu* GetProcessMenu() const { return processMenu_.get(); }
    KEditTextDialog* GetInfoDialog() const { return infoDialog_.get(); }
    KListBoxT<KStringListBoxItemList>* GetTargetList() const { return targetList_; }
    KCaptionButton* GetCopyButton() const { return copyButton_; }
    KCaptionButton* GetPasteButton() const { return pasteButton_; }
    KEdit* GetNameEdit() const { return nameEdit_; }
    KEdit* GetGroupEdit() const { return groupEdit_; }
    KControlValue* GetValueTracker() const { return valueTracker_; }
    KControlValue* GetMaxValueTracker() const { return maxValueTracker_; }
    KControlValue* GetDepthTracker() const { return depthTracker_; }
    KSwitcher* GetRangeModeSwitcher() const { return rangeModeSwitcher_; }
    KCheckBox* GetUseFirstRangeCheck() const { return useFirstRangeCheck_; }
    KTracker* GetSwitchTimeTracker() const { return switchTimeTracker_; }
    // The shown text of bank value button bank of target (its converter's text).
    KString GetBankValueText(int32_t target, int32_t bank);
    // A bank value button's text typed in: the converter reads it, the bank takes the value.
    void EnterBankValueText(int32_t target, int32_t bank, const KString& text);

    // The texts the window shows the user.
    static const char* const LastTargetMessage;
    static const char* const InfoCaption;

private:
    class BankValue;
    class TargetValue;
    friend class BankValue;

    void Build();
    void BuildGlobal();
    void BuildParameters(KPanel* panel);
    void BuildNormalPage(KContainer* page);
    void BuildBankPage(KContainer* page);
    void BuildBankColumn(KControl* parent, int32_t bank);
    KMultiParameterParameter* SelectedTargetRecord();
    // The selected target while it is still the record the window shows, else null (a load
    // replaced it); the caller holds the multiparameter lock.
    KMultiParameterParameter* ShownSelectedTarget();
    // The host parameter of component k (0 Value, 1 MaxValue, 2 Range) of the selected target;
    // null beyond the fourth target.
    KParameterInfo* EditDescriptor(int32_t component);
    // After an edit of a bank command: the value buttons re-read, the highlight, the strip.
    void BanksChanged();
    void RefreshStrip();
    // Apply (false) under the processing lock: the targets follow the value.
    void ApplyValue();
    // Runs the command; a KException is shown over the window, nothing else escapes.
    template <class F>
    void Guard(F&& body);
    void ShowMessage(const KString& text);
    // The bank a bank control's tag names; -1 for none.
    static int32_t BankOf(const KObject* sender);

    // ---- handlers
    void OnTextsChanged(KOnNotifyParams* params);
    void OnModeChanged(KOnNotifyParams* params);
    void OnSwitchTimeChanged(KOnNotifyParams* params);
    // The shown copies of the global settings from the multiparameter, under the processing lock.
    void TakeShownSettings();
    // What the window reads of the multiparameter without showing a copy of it in a control, taken
    // under the processing lock (never while the multiparameter lock is held): the mode, the number
    // of banks (clamped to the counts a multiparameter can have) and the value.
    struct LiveSettings
    {
        int32_t mode;
        int32_t bankCount;
        double value;
    };
    LiveSettings Live() const;
    void OnSetDefault(KOnClickParams* params);
    void OnInfo(KOnClickParams* params);
    void OnInfoText(KOnStringParams* params);
    void OnCopy(KOnItemParams<KCaptionButton*>* params);
    void OnPaste(KOnItemParams<KCaptionButton*>* params);
    void OnListSelection(KOnNotifyParams* params);
    void OnListCheck(KOnItemParams<KStringListBoxItem*>* params);
    void OnListActivated(KOnClickParams* params);
    void OnParameterButton(KOnClickParams* params);
    void OnAdd(KOnClickParams* params);
    void OnDelete(KOnClickParams* params);
    // "RangeMode", "Invert", "UseFirstRange" or "Interpolate": the field of the selected target.
    void OnTargetFieldChanged(KOnNotifyParams* params);
    void OnShapeEnabled(KOnItemParams<KCaptionButton*>* params);
    void OnTrackerChanged(KOnNotifyParams* params);
    void OnTrackerEditBegin(KOnNotifyParams* params);
    void OnTrackerEditEnd(KOnNotifyParams* params);
    void OnShapeEdited(KOnNotifyParams* params);
    void OnBanksChanged(KOnNotifyParams* params);
    void OnSort(KOnClickParams* params);
    void OnReverse(KOnClickParams* params);
    void OnAutoGain(KOnClickParams* params);
    void OnLoad(KOnClickParams* params);
    void OnSave(KOnClickParams* params);
    void OnRandom(KOnClickParams* params);
    void OnProcess(KOnClickParams* params);
    void OnProcessMenuClosed(KOnNotifyParams* params);
    void OnBankValueChanged(KOnNotifyParams* params);

    int32_t index_;
    KAdapterMultiParameter* multiParameter_;
    KAudioEffectPluginToAudioPluginAdapter* adapter_;
    KEdit* nameEdit_ = nullptr;
    KEdit* groupEdit_ = nullptr;
    KSwitcher* modeSwitcher_ = nullptr;
    KSwitcher* valueModeSwitcher_ = nullptr;
    KSwitcher* rangeModeSwitcher_ = nullptr;
    KTracker* switchTimeTracker_ = nullptr;
    // The global settings as the controls show and edit them. The blocks and host threads read and
    // load the multiparameter's own under the processing lock; a control's edit goes there under
    // that lock in its handler.
    KString shownName_;
    KString shownGroup_;
    int shownMode_ = 0;
    int shownValueMode_ = 0;
    double shownSwitchTime_ = 1.0;
    int shownBankCount_ = 4;
    KListBoxT<KStringListBoxItemList>* targetList_ = nullptr;
    KButton* parameterButton_ = nullptr;
    KPanel* parametersPanel_ = nullptr;
    int32_t selectedTarget_ = 0;
    KContainer* normalPage_ = nullptr;
    KContainer* bankPage_ = nullptr;
    KLayoutSwitch* pageSwitch_ = nullptr;
    // Trackers, or knobs in an effect's own editor mode.
    KControlValue* valueTracker_ = nullptr;
    KControlValue* maxValueTracker_ = nullptr;
    KControlValue* depthTracker_ = nullptr;
    KCheckBox* invertCheck_ = nullptr;
    KCheckBox* useFirstRangeCheck_ = nullptr;
    KCheckBox* interpolateCheck_ = nullptr;
    KEnvelopeEditorControl* shapeEditor_ = nullptr;
    // The selected target's shape as the graph edits it; each edit is copied into the target.
    KEnvelope shape_;
    KCaptionButton* shapeEnabledButton_ = nullptr;
    KCaptionButton* copyButton_ = nullptr;
    KCaptionButton* pasteButton_ = nullptr;
    KScroller* bankScroller_ = nullptr;
    std::array<KContainer*, 32> bankColumns_{};
    std::array<KColorBox*, 32> bankBoxes_{};
    std::array<KContainer*, 32> bankValuePanels_{};
    std::array<int32_t, 32> highlightLevels_{};
    // The targets the value columns were made for: a list that differs was changed behind the
    // window, and its records may be gone.
    std::vector<const KMultiParameterParameter*> shownTargets_;
    // The host parameters whose gesture a tracker drag opened.
    std::vector<int32_t> openGestures_;
    int32_t processBank_ = 0;
    std::unique_ptr<KMenu> processMenu_;
    std::unique_ptr<KEditTextDialog> infoDialog_;
};
