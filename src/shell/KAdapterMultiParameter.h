// KAdapterMultiParameter: a multiparameter as the effect shell's editor uses it. It gives the
// hooks of KMultiParameter their meaning: its editor window (the multiparameter's editor slot,
// owned, and the pointer to it while it is open), the learn menu with learning, "Attach MIDI
// controller" and reordering, and the strip rebuilt after learning started or stopped and after a
// load. The adapter makes its four multiparameters of this kind before their host parameters
// exist (AttachToEffectHost), so each keeps its index and its slot for the adapter's life.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KEvent.h"
#include "shell/KMultiParameter.h"

class KAudioEffectPluginToAudioPluginAdapter;
class KControl;
class KMenu;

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
    // from any other thread (a state load of the host) it is posted there, so no control is
    // touched off that thread.
    void OnTargetsRebuilt() override;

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
    // Clears the open editor, then deletes the slot's window.
    void DeleteEditorWindow();
    KControl* GetEditorWindow() const { return editorWindow_.get(); }
    KControl* GetOpenEditor() const { return openEditor_; }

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

    KAudioEffectPluginToAudioPluginAdapter& adapter_;
    std::unique_ptr<KControl> editorWindow_;
    KControl* openEditor_ = nullptr;
    std::unique_ptr<KMenu> learnMenu_;
    KEvent<KOnNotifyParams> rebuildEvent_;
};
