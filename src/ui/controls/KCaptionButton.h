#pragma once
// KCaptionButton: the description of an extra button in a control's caption bar. The style's
// caption builds a real KButton for each one and links it back under the tag "CCBI"; a click on
// that button copies its switch state here and fires this description's click event.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KContentData.h"

class KButton;
class KControl;
class KXMLItem;
struct KOnClickParams;

// The record of the item events: the item the event is about.
template <class T>
struct KOnItemParams : KEventParams
{
    T item{};
    KControl* sender = nullptr;  // the control that raised the event (lists set it)
    KObject* source = nullptr;   // the model that raised it when that is no control (a graph)
};

class KCaptionButton : public KEventTarget
{
public:
    enum Flags : uint16_t
    {
        FlagShown = 1,
        FlagSwitchable = 2,
        FlagUnswitchable = 4,
        FlagSecondContent = 8,
        // The last of a group of buttons (an owner's use).
        FlagLast = 16,
        FlagEnabled = 32,
        // Drawn with the style's alternative caption-button look (a style without one draws the
        // standard look).
        FlagAlternativeLook = 64,
    };

    // The tag under which a caption's KButton records its description.
    static constexpr int32_t LinkTag = static_cast<int32_t>(0x49424343);  // "CCBI"

    // switchable becomes flag 2; state, value and set bind the switch state as
    // KButton::BindSwitched does (null state: the own state).
    KCaptionButton(const KString& name, const KContentDataRef& content, bool switchable, uint8_t* state = nullptr,
                   uint8_t value = 0, bool set = false);
    ~KCaptionButton() override;

    const KString& GetName() const { return name_; }
    KString GetHelp() const { return help_; }
    void SetHelp(const KString& help) { help_ = help; }
    const KContentDataRef& GetContent() const { return content_; }
    // [user-interface] Replaces the content; the owner's caption is laid out again, so its button
    // shows the new content (and takes its width) at once.
    void SetContent(const KContentDataRef& content);
    // A new reference to the second content, shown while switched on (with flag 8).
    KContentDataRef GetSecondContent() const { return secondContent_; }
    void SetSecondContent(const KContentDataRef& content) { secondContent_ = content; }

    bool GetFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    uint16_t GetFlags() const { return flags_; }
    // The button's size inside its frame: the caption gives its button at least this client size
    // (0 on an axis: the content's size alone). A width the content never exceeds keeps the button
    // from changing width when the content changes.
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // [user-interface] As SetContent, the owner's caption is laid out again.
    void SetSize(int32_t width, int32_t height);

    // A switching button: flag 2; 4 and 8 count only with it.
    bool Switches() const { return GetFlag(FlagSwitchable); }

    bool IsSwitched() const { return *switchState_ != 0; }
    // The same rule as KButton::BindSwitched.
    void BindSwitched(uint8_t* state, uint8_t value, bool set);
    // Writes the state and marks it as set.
    void SetSwitched(bool on);
    bool IsSet() const { return set_ != 0; }

    // Fired at once with this description on every click of its button; the record's sender is
    // the control whose caption holds the button.
    KEvent<KOnItemParams<KCaptionButton*>>& OnClick() { return clickEvent_; }
    // The control whose caption list holds the description (KControl::AddCaptionButton sets it).
    KControl* GetOwnerControl() const { return ownerControl_; }
    void SetOwnerControl(KControl* control) { ownerControl_ = control; }

    // [user-interface] The handler bound to the caption's KButton: the description linked to the
    // sender takes the button's switch state and fires its click event.
    void OnButtonClicked(KOnClickParams* params);

    // [user-interface] What the style's caption does for one description: a KButton under the
    // parent, shown, enabled and switching as the flags say, linked under "CCBI" and bound to
    // OnButtonClicked.
    KButton* CreateButton(KControl* parent);

    // The caption button of the control with that name, or null.
    static KCaptionButton* Find(KControl* control, const KString& name);
    // [user-interface] A caption button of the control by name: a switching one toggles; each
    // fires its click event. False when the control has none of that name.
    static bool Run(KControl* control, const KString& name);
    // The keys of the switching caption buttons in the control state (base SaveState/LoadState).
    static void SaveStates(KControl* control, KXMLItem* element);
    static void LoadStates(KControl* control, KXMLItem* element);

    // Records of the style's caption (three ints each).
    struct CaptionRecord
    {
        int32_t a = -1;
        int32_t b = 0;
        int32_t c = 0;
    };
    CaptionRecord* GetCaptionRecords() { return records_; }

private:
    void FireClick();
    void RelayoutOwner();

    KContentDataRef content_;
    KContentDataRef secondContent_;
    uint8_t ownSwitchState_ = 0;
    uint8_t* switchState_ = &ownSwitchState_;
    uint8_t set_ = 0;
    KString name_;
    KString help_;
    KControl* ownerControl_ = nullptr;  // not owned
    int32_t width_ = 0;
    int32_t height_ = 0;
    CaptionRecord records_[8];
    uint16_t flags_ = FlagShown | FlagUnswitchable | FlagEnabled;
    KEvent<KOnItemParams<KCaptionButton*>> clickEvent_;
};
