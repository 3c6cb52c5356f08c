// KAdapterMultiParameter: a multiparameter as the effect shell's editor uses it. It gives the
// hooks of KMultiParameter their meaning: its editor window (the multiparameter's editor slot,
// owned, and the pointer to it while it is open), the learn menu with learning, "Attach MIDI
// controller" and reordering, and the strip rebuilt after learning started or stopped and after a
// load. The adapter makes its four multiparameters of this kind before their host parameters
// exist (AttachToEffectHost), so each keeps its index and its slot for the adapter's life.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEvent.h"
#include "shell/KMultiParameter.h"

class KAudioEffectPluginToAudioPluginAdapter;
class KControl;
class KMenu;
class KProgressWindow;

class KAdapterMultiParameter : public KMultiParameter, public KEventTarget
{
public:
    // The learn menu's item identifiers.
    enum MenuCommand : int32_t
    {
        CommandLearn = 0,
        CommandClearAndLearn = 1,
        CommandAttachMIDIController = 10,
        CommandReorder = 20,  // + the position 0..3
    };

    KAdapterMultiParameter(KAudioEffectPluginToAudioPluginAdapter& adapter, KMultiParameterHost* host, int32_t index);
    // The editor window and the learn menu go first: both look at this multiparameter.
    ~KAdapterMultiParameter() override;
    KAdapterMultiParameter(const KAdapterMultiParameter&) = delete;
    KAdapterMultiParameter& operator=(const KAdapterMultiParameter&) = delete;

    // [user-interface] The adapter's CloseMultiParameterEditor for this multiparameter.
    void CloseEditor() override;
    // [any thread] The adapter's BuildMultiParameterPanel: at once on the user-interface thread;
    // from any other thread (a state load of the host), and while a RebuildDeferral lives on this
    // thread, it is posted there, so no control is touched off that thread nor under the
    // plug-in's locks.
    void OnTargetsRebuilt() override;

    // [user-interface] For its scope the strip is not rebuilt at once but posted. Declared before
    // the plug-in's locks are taken around a load of multiparameters: the strip's controls take the
    // window's locks, which every paint takes before the plug-in's.
    class RebuildDeferral
    {
    public:
        RebuildDeferral();
        ~RebuildDeferral();
        RebuildDeferral(const RebuildDeferral&) = delete;
        RebuildDeferral& operator=(const RebuildDeferral&) = delete;
        // Whether one lives on this thread.
        static bool IsActive();
    };

    // [user-interface] The items from "Attach MIDI controller" on: the separator and the four
    // "Reorder" items, the one of this multiparameter's own position disabled.
    virtual void AddMenuItems(KMenu& menu);
    // [user-interface] 10 attaches a MIDI controller (a failure is shown in the error window over
    // the editor); 20 + k moves this multiparameter to position k; others do nothing.
    virtual void OnMenuItem(int32_t command);
    // [user-interface] A choice of the learn menu: 0 starts learning, 1 clears and starts
    // learning, everything else goes to OnMenuItem.
    void OnLearnMenuItem(int32_t command);
    // [user-interface] A new learn menu replaces (and deletes) the previous one and pops up below
    // the anchor; its choice reaches OnLearnMenuItem once it closed.
    void ShowLearnMenu(KControl* anchor);
    KMenu* GetLearnMenu() const { return learnMenu_.get(); }
    // [user-interface] The learn menu goes (the plug-in's editor closes).
    void DeleteLearnMenu();

    // ---- the editor slot, [user-interface]
    // The window becomes the slot's (the one there before is deleted) and the open editor; its
    // closing clears the open editor.
    void SetEditorWindow(KControl* window);
    // Clears the open editor, then deletes the slot's window. The window whose "Auto-gain" runs
    // (its handler is on the stack below the message that got here) is closed at once but deleted
    // only once the run returned, and the run stops at its next step.
    void DeleteEditorWindow();
    // [any thread] DeleteEditorWindow, posted to the user-interface thread (a state load of the
    // host reads new targets: the window showing the old ones goes, no control is touched here).
    void PostDeleteEditorWindow();
    KControl* GetEditorWindow() const { return editorWindow_.get(); }
    KControl* GetOpenEditor() const { return openEditor_; }

    // ---- the bank commands of the editor window (KMultiParameterBankCommands.cpp)
    // "Auto-gain" counts 40 steps of this many milliseconds per bank.
    static constexpr int32_t AutoGainStepsPerBank = 40;
    static constexpr int32_t AutoGainStepMilliseconds = 100;
    // Identifiers of the bank process menu from this on (and negative ones) are not banks.
    static constexpr int32_t MoveToBankCommandEnd = 100;
    // The pause between two "Auto-gain" steps while the AGC settles on the audio the host plays;
    // progress is the open progress window.
    using BankGainWait = void (*)(KAudioEffectPluginToAudioPluginAdapter& adapter, KProgressWindow* progress,
                                  int32_t milliseconds);
    // [any thread] Installs the pause (null: KSleep); the previous one is returned.
    static BankGainWait SetBankGainWait(BankGainWait wait);
    // [user-interface] "Auto-gain": with the AGC on, each bank in turn drives the targets for 40
    // steps under a cancellable progress window over owner, then the output gain takes the AGC's
    // factor (only a finite factor above 0) and the bank records every target's value. The AGC
    // flag is put back, the strip refreshed and the window closed also when the user cancels;
    // then "Processing has been cancelled." goes on to the caller as a KException. A click that
    // reaches it again while it runs (or "Move to bank") does nothing.
    void AutoGain(KControl* owner);
    // [user-interface] "Auto-gain" runs (its progress window is open).
    bool IsAutoGainRunning() const { return autoGainRunning_; }
    // [user-interface] "Move to bank": bank's values of every target move to target, the banks
    // between shift by one towards bank; the value goes to target's position. A target of 100 or
    // more, or a negative one, does nothing.
    void MoveToBank(int32_t bank, int32_t target);
    // [user-interface] "Set current value as defaut": the default of the value := the value; the
    // strip follows.
    void SetCurrentValueAsDefault();

    // The learn menu's texts.
    static const char* const LearnText;
    static const char* const LearnHelp;
    static const char* const ClearAndLearnText;
    static const char* const ClearAndLearnHelp;
    static const char* const AttachMIDIControllerText;
    static const char* const AttachMIDIControllerHelp;
    // "Reorder -> Multiparameter " + (position + 1).
    static KString ReorderText(int32_t position);

private:
    void OnEditorClosed(KOnNotifyParams* params);
    void OnLearnMenuClosed(KOnNotifyParams* params);
    void OnRebuildPosted(KOnNotifyParams* params);
    void OnDeletePosted(KOnNotifyParams* params);
    void OnRetiredPosted(KOnNotifyParams* params);
    // The end of "Auto-gain": the windows closed meanwhile are deleted once the handler returned.
    void FinishAutoGain();
    // [user-interface] The bank count (2..32), read under the processing lock.
    int32_t TakeBankCount() const;

    KAudioEffectPluginToAudioPluginAdapter& adapter_;
    std::unique_ptr<KControl> editorWindow_;
    KControl* openEditor_ = nullptr;
    std::unique_ptr<KMenu> learnMenu_;
    KEvent<KOnNotifyParams> rebuildEvent_;
    bool autoGainRunning_ = false;       // the progress window pumps messages while it runs
    KControl* autoGainOwner_ = nullptr;  // the window "Auto-gain" runs for
    bool autoGainStop_ = false;          // the progress window's cancel flag
    // Editor windows closed while "Auto-gain" ran for them, deleted by a posted event.
    std::vector<std::unique_ptr<KControl>> retiredWindows_;
    KEvent<KOnNotifyParams> deleteEvent_;
    KEvent<KOnNotifyParams> retiredEvent_;
};
