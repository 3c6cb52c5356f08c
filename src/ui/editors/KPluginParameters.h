// KPluginParameters: a panel that shows every parameter of one plug-in as controls, made from
// its descriptors without a layout file. Groups, labels and value controls sit in grids; the
// parameters marked for the advanced panel go to a separate "Advanced settings" window. User
// edits are written into the descriptors and reported to the plug-in; the plug-in's own changes
// (from any thread) are posted to the user-interface thread and refresh the controls there.
#pragma once

#include <cstdint>
#include <deque>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KString.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"

class KCaptionButton;
class KContainer;
class KLayoutGrid;
class KLayoutSwitch;
class KParameterInfo;
class KPlugin;
class KPluginParameters;
class KScroller;
class KValue;

// The public parameter-changed event: the panel, the control and the parameter index.
struct KOnPluginParameterChangeParams : KEventParams
{
    KPluginParameters* panel = nullptr;
    KControl* control = nullptr;
    int32_t index = -1;
};

// The record of the parameter-refresh event: the index (negative: re-lay out).
struct KOnParameterIndexParams : KOnNotifyParams
{
    int32_t index = -1;
};

class KPluginParameters : public KPanel
{
public:
    // The tag of a parameter control's index ("PPIT") and of an enable button's group ("PAIT").
    static const int32_t ParameterIndexTag;
    static const int32_t GroupTag;

    // What a group whose descriptor carries a preset manager (its attached object) gets in its
    // caption: the presets layer installs it (null: nothing). The group panel and the descriptor.
    using GroupPresetsBuilder = void (*)(KPanel* group, KParameterInfo& info);
    // [host set-up] Returns the previous one.
    static GroupPresetsBuilder SetGroupPresetsBuilder(GroupPresetsBuilder builder);

    // [user-interface] scrollable: the controls sit in a KScroller "container".
    KPluginParameters(KControl* parent, const KString& id, bool scrollable);
    // [user-interface] Clears first.
    ~KPluginParameters() override;

    // [user-interface] Binds (null unbinds); nothing when the plug-in is bound already.
    // advanced: this is the "Advanced settings" panel (no callbacks installed, no operation 5).
    void SetPlugin(KPlugin* plugin, bool advanced);
    KPlugin* GetPlugin() const { return plugin_; }
    bool IsAdvanced() const { return advanced_; }
    // [user-interface] Unbinds everything of the plug-in (operation 6, callbacks cleared, "EdPt"
    // removed, every descriptor's control slots nulled); true when children were removed.
    bool Clear();
    // [user-interface] Actualises the index's control (or repaints for a caption button).
    void ParameterChanged(int32_t index);
    // [user-interface] Called after every change of a parameter the panel sees (user edits,
    // caption switches, group enables, host refreshes). Here: an advanced panel hands it to the
    // panel that owns it (so does the gesture hook); nothing else.
    virtual void ParameterChangedHook(int32_t index);
    // [user-interface] A value control of the index began (begin = true) or ended a user's drag.
    // Empty here. Every change outside a drag comes without it.
    virtual void ParameterGestureHook(int32_t index, bool begin);
    // [user-interface] True while the hook runs for a change the panel received from the plug-in
    // (parameter refresh), false for the user's own edits. The advanced panel answers its
    // owner's flag.
    bool IsRefreshing() const { return ownerPanel_ != nullptr ? ownerPanel_->IsRefreshing() : refreshing_; }
    // The panel that made this advanced panel (its hooks get this panel's calls), or null.
    KPluginParameters* GetOwnerPanel() const { return ownerPanel_; }

    // [user-interface] Slot 8: the inherited layout, then every group takes its enabled state
    // from its enable byte.
    void Layout() override;

    // The control the panel made for the index (control table), or null.
    KControl* GetParameterControl(int32_t index) const;
    // The caption button of a caption-switch boolean, or null.
    KCaptionButton* GetCaptionButton(int32_t index) const;
    KPluginParameters* GetAdvancedPanel() const { return advancedPanel_; }
    KControl* GetUserContainer() const { return userContainer_; }
    KControl* GetRightContainer() const { return rightContainer_; }
    KControl* GetTopContainer() const { return topContainer_; }
    KContainer* GetFillContainer() const { return fillContainer_; }
    KScroller* GetScroller() const { return scroller_; }
    int32_t GetControlCount() const { return controlCount_; }
    int32_t GetCaptionButtonCount() const { return captionButtonCount_; }

    // The public parameter-changed event, posted after each user change.
    KEvent<KOnPluginParameterChangeParams, KHandlerNoAdditionals>& OnParameterChange() { return parameterChange_; }

    // Options, both clear after construction (set them before binding).
    void SetAllGroupsCollapsable(bool on) { allGroupsCollapsable_ = on; }
    void SetOnePlainContainerOnly(bool on) { onePlainContainerOnly_ = on; }

    // [user-interface] The control of one descriptor: a value object over its value field and
    // the control editing it (see KPluginParametersControls.cpp). value receives the value
    // object (may be null), needsLabel whether the caller places a label. Null when the type or
    // the mode gives none.
    KControl* CreateParameterControl(KParameterInfo* info, KControl* parent, int32_t mode, KValue*& value,
                                     bool& needsLabel);

    // Reorders the list by the position shifts of the mode (the visited marks are cleared first).
    static void ReorderByShifts(KList<KParameterInfo*>& list, int32_t mode);
    // Whether a descriptor is visible in the main (advanced false) or advanced panel.
    static bool IsVisibleIn(const KParameterInfo& info, bool advanced);
    // The range text of a number (current value set to it for the call, then restored).
    static KString NumberText(KParameterInfo& info, double number);

private:
    struct ControlEntry
    {
        int32_t index = 0;
        KControl* control = nullptr;
    };
    struct CaptionEntry
    {
        int32_t index = 0;
        KCaptionButton* button = nullptr;
    };
    struct GroupEnable
    {
        KControl* group = nullptr;
        uint8_t* enable = nullptr;  // the panel's copy of the group's enable byte
        KCaptionButton* button = nullptr;
        int32_t index = -1;
    };
    // The panel's copy of a byte the host writes (a boolean's value, a group's enable byte): the
    // check boxes and buttons paint from the copy, which follows the source under the parameter
    // lock on every refresh and is written back under it on a user's change.
    struct BoolMirror
    {
        int32_t index = -1;
        uint8_t* source = nullptr;
        uint8_t shown = 0;
    };

    void Build(KList<KParameterInfo*>& descriptors, int32_t mode, bool advanced);
    void BuildContainers(KControl* content);
    KControl* GetContent() const;
    bool ScrollsContent() const;
    void EmptyTables();
    void AddControlEntry(int32_t index, KControl* control);
    void AddCaptionEntry(int32_t index, KCaptionButton* button);
    KParameterInfo* DescriptorOf(int32_t index) const;
    int32_t IndexOfDescriptor(const KParameterInfo* info) const;
    // The copy of the source byte for the index (made on first use), filled from the source.
    uint8_t* MirrorFor(int32_t index, uint8_t* source);
    // Copies the sources of the index (all for -1) into the panel's copies, under the lock.
    void ReadMirrors(int32_t index);
    // Writes the index's copies back into their sources, under the lock.
    void WriteMirrors(int32_t index);
    void RefreshEnables();
    void ApplyGroupEnables();
    void RefreshParameter(int32_t index);
    // Operation 4, the hook and the public event of a user change.
    void ReportUserChange(KControl* control, int32_t index);

    // Handlers (user-interface thread).
    void OnControlChanged(KOnNotifyParams* params);
    void OnCaptionSwitchClicked(KOnItemParams<KCaptionButton*>* params);
    void OnGroupEnableClicked(KOnItemParams<KCaptionButton*>* params);
    void OnCommandClicked(KOnClickParams* params);
    void OnAdvancedClicked(KOnClickParams* params);
    void OnParameterRefresh(KOnParameterIndexParams* params);
    void OnEnableRefresh(KOnNotifyParams* params);
    void OnEditBegin(KOnNotifyParams* params);
    void OnEditEnd(KOnNotifyParams* params);

    // The plug-in's change callbacks: [any thread], they only post.
    static void StatesChangedCallback(KPlugin* plugin);
    static void ValueChangedCallback(KPlugin* plugin, int32_t index);

    KPlugin* plugin_ = nullptr;
    KScroller* scroller_ = nullptr;
    KContainer* fillContainer_ = nullptr;
    KControl* topContainer_ = nullptr;
    KLayoutSwitch* switchLayout_ = nullptr;
    KPluginParameters* advancedPanel_ = nullptr;
    KPluginParameters* ownerPanel_ = nullptr;
    bool refreshing_ = false;
    bool focusWasInside_ = false;  // the last Clear removed the focused control
    KControl* userContainer_ = nullptr;
    KControl* rightContainer_ = nullptr;
    bool scrollable_ = false;
    bool advanced_ = false;
    bool ownsAdvanced_ = true;
    bool allGroupsCollapsable_ = false;
    bool onePlainContainerOnly_ = false;
    KList<ControlEntry> controls_[32];
    int32_t controlCount_ = 0;
    KList<CaptionEntry> captionButtons_[8];
    int32_t captionButtonCount_ = 0;
    KList<GroupEnable> groupEnables_;
    std::deque<BoolMirror> mirrors_;
    // The descriptors in array order (a descriptor's index is its position here).
    KList<KParameterInfo*> descriptors_;
    KEvent<KOnParameterIndexParams, KHandlerNoAdditionals> parameterRefresh_;
    KEvent<KOnNotifyParams, KHandlerNoAdditionals> enableRefresh_;
    KEvent<KOnPluginParameterChangeParams, KHandlerNoAdditionals> parameterChange_;
};
