#pragma once
// KButton: the push button. A click (left button released on it, or Enter) posts its click event,
// may close its window with a modal value, may toggle a switch state or select one member of a
// radio group that shares an int, and a default button answers Enter from the whole window.
// KRepeaterButton repeats its click while held; KButtonWithInfo shows an icon, a title and a text.
#include <cstdint>

#include "core/KEvent.h"
#include "ui/controls/KControlContent.h"

// The binding rule of a button's outside state (switch byte, colour): a non-null state becomes
// the bound one; else with set the value goes into the current one; else the own state is bound
// again. True when what the button shows may have changed.
template <class T>
bool KBindButtonState(T*& current, T* own, T* state, T value, bool set)
{
    if (state != nullptr)
    {
        const bool changed = state != current;
        current = state;
        return changed;
    }
    if (set)
    {
        const bool changed = *current != value;
        *current = value;
        return changed;
    }
    const bool changed = current != own;
    current = own;
    return changed;
}

class KButton : public KControlContent
{
public:
    // Flags of the derived controls' bytes of the flag block.
    enum ButtonFlag : int32_t
    {
        FlagSwitchable = 82,
        FlagUnswitchable = 83,
        FlagHasSwitchedContent = 84,
        FlagDefaultButton = 85,
        FlagMousePressed = 86,
        FlagKeyPressed = 87,
        FlagFaintHighlight = 88,
        FlagNoHighlight = 89,
        // The pressed bit of the last highlight painted (buttons without background).
        FlagHighlightPressed = 90,
    };

    // The standard buttons of dialogs (the constructor with a kind).
    enum StandardKind : int32_t
    {
        KindOk = 0,
        KindCancel = 1,
        KindClose = 2,
        KindYes = 3,
        KindNo = 4,
        KindProcess = 5,
    };

    // The key that makes a button of a description the window's default button.
    static constexpr const char* DefaultButtonKey = "defaultbutton";

    // [user-interface] Control type "button", interactive; the content is centred.
    KButton(KControl* parent, const KString& id, const KContentDataRef& content);
    // The same with target->method bound to the click event.
    template <class T, class C, class R>
    KButton(KControl* parent, const KString& id, const KContentDataRef& content, T* target,
            R (C::*method)(KOnClickParams*))
        : KButton(parent, id, content)
    {
        clickEvent_.AddHandler(target, method);
    }
    // [user-interface] A standard button: translated text, standard icon and modal value by kind;
    // any other kind leaves the content empty and the modal value 0.
    KButton(KControl* parent, const KString& id, int32_t kind);
    ~KButton() override;

    // ------------------------------------------------------------ slots
    void LoadFromXml(KXMLItem* element) override;
    uint8_t GetDrawState(uint8_t& state) override;
    void PaintBackground(KDrawer* drawer) override;
    // The shown content (GetContent) into the content rectangle.
    void Paint(KDrawer* drawer) override;
    int32_t OnUnhandledEvent(KSystemEvent& event) override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;
    void ContentChanged(const KContentDataRef& content) override;
    // [any thread] The switched content while it is shown, else the content.
    KContentDataRef GetContent() override;

    // Slot 43: notify (switchable only), post the click, then close with the modal value. The
    // point is in root-window coordinates.
    virtual void Clicked(int32_t x, int32_t y);
    // Slots 44 to 47: the press and the release of the left button and of Enter.
    virtual void Pressed(int32_t x, int32_t y);
    virtual void Released(int32_t x, int32_t y);
    virtual void KeyPressed(int32_t x, int32_t y);
    virtual void KeyReleased(int32_t x, int32_t y);

    // ------------------------------------------------------------ switch state and groups
    // [any thread] With a group value, whether it equals the switched value; else the state byte.
    bool IsSwitched() const;
    // [any thread] Sets the state byte; in a group, selects this button (or, when already selected
    // and unswitchable, writes the unswitched value). Exclusive lock.
    void SetSwitched(bool on);
    // [any thread] A non-null state binds the switch state to that byte; else with set the value
    // is written into the current state byte; else the button goes back to its own state.
    void BindSwitched(uint8_t* state, uint8_t value, bool set);
    // [any thread] The group value that selects this button, and the one written when a selected
    // unswitchable member is clicked again (-1 at first). Exclusive lock.
    void SetSwitchedValue(int32_t value);
    void SetUnswitchedValue(int32_t value);
    int32_t GetSwitchedValue() const { return switchedValue_; }
    int32_t GetUnswitchedValue() const { return unswitchedValue_; }
    // [any thread] The shared int of a radio group (null: none). Nothing else changes.
    void SetGroupValue(int32_t* value);
    int32_t* GetGroupValue() const { return groupValue_; }
    KButton* GetNextInGroup() const { return nextInGroup_; }
    void SetNextInGroup(KButton* next) { nextInGroup_ = next; }
    // Links the buttons (in that order) into one ring sharing the group value with switched
    // values 0, 1, 2, ... unless firstValue is negative (the values then stay as they are).
    static void MakeGroup(KButton* const* buttons, int32_t count, int32_t* groupValue, int32_t firstValue = 0);
    // [any thread] The content shown while switched on. Exclusive lock, then the content lock.
    void SetSwitchedContent(const KContentDataRef& content);
    // [any thread] Shows the content in both states (the switched content stays stored).
    void ClearSwitchedContent();

    // ------------------------------------------------------------ the rest
    // [user-interface] Enter from anywhere in the window presses this button; the font is bold.
    void SetDefault();
    int32_t GetModalValue() const { return modalValue_; }
    void SetModalValue(int32_t value) { modalValue_ = value; }
    int32_t GetHighlightColorIndex() const { return highlightColorIndex_; }
    void SetHighlightColorIndex(int32_t index) { highlightColorIndex_ = index; }
    // Posted on every click with the button and the point (root-window coordinates).
    KEvent<KOnClickParams>& OnButtonClick() { return clickEvent_; }

#define KBUTTON_FLAG(Name)                                                                                             \
    bool Get##Name##Flag() const { return GetFlag(Flag##Name); }                                                       \
    void Set##Name##Flag(bool on) { SetFlag(Flag##Name, on); }
    KBUTTON_FLAG(Switchable)
    KBUTTON_FLAG(Unswitchable)
    KBUTTON_FLAG(HasSwitchedContent)
    KBUTTON_FLAG(DefaultButton)
    KBUTTON_FLAG(MousePressed)
    KBUTTON_FLAG(KeyPressed)
    KBUTTON_FLAG(FaintHighlight)
    KBUTTON_FLAG(NoHighlight)
    KBUTTON_FLAG(HighlightPressed)
#undef KBUTTON_FLAG

private:
    // The state byte alone, without the group (GetContent's rule).
    bool StateByteOn() const { return *switchState_ != 0; }

    KContentDataRef switchedContent_;
    int32_t modalValue_ = 0;
    uint8_t ownSwitchState_ = 0;
    uint8_t* switchState_ = &ownSwitchState_;
    int32_t* groupValue_ = nullptr;
    int32_t switchedValue_ = 0;
    int32_t unswitchedValue_ = -1;
    KButton* nextInGroup_ = nullptr;
    int32_t highlightColorIndex_ = 1;
    KEvent<KOnClickParams> clickEvent_;
};

// A button that clicks at once when pressed and then on every tick of its timer, the interval
// shrinking by a tenth each time down to the minimal interval, until it is released.
class KRepeaterButton : public KButton
{
public:
    static constexpr int32_t DefaultInitialInterval = 200;
    static constexpr int32_t DefaultMinimalInterval = 40;

    KRepeaterButton(KControl* parent, const KString& id, const KContentDataRef& content);

    void OnTimer() override;
    void Pressed(int32_t x, int32_t y) override;
    void Released(int32_t x, int32_t y) override;
    void KeyPressed(int32_t x, int32_t y) override { Pressed(x, y); }
    void KeyReleased(int32_t x, int32_t y) override { Released(x, y); }

    int32_t GetCurrentInterval() const { return currentInterval_; }
    // The interval that follows one (a tenth less, never below the minimal interval).
    static int32_t NextInterval(int32_t interval, int32_t minimal);

private:
    int32_t currentInterval_ = DefaultInitialInterval;
    int32_t minimalInterval_ = DefaultMinimalInterval;
    int32_t initialInterval_ = DefaultInitialInterval;
};

// A button whose content is a mark-up row: an icon cell, a bold title and an info text.
class KButtonWithInfo : public KButton
{
public:
    // icon is a standard icon number, or -1 for none.
    KButtonWithInfo(KControl* parent, const KString& id, const KString& title, const KString& info, int32_t icon);
    template <class T, class C, class R>
    KButtonWithInfo(KControl* parent, const KString& id, const KString& title, const KString& info, int32_t icon,
                    T* target, R (C::*method)(KOnClickParams*))
        : KButtonWithInfo(parent, id, title, info, icon)
    {
        OnButtonClick().AddHandler(target, method);
    }

    // The mark-up of the row.
    static KString MakeMarkup(const KString& title, const KString& info, int32_t icon);
};
