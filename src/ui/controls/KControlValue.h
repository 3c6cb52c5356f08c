#pragma once
// KControlValue: the base of the controls that show and edit a value object (knob, rotator,
// tracker, value button, switcher). The control shows the value's text, turns input into changes
// of the value object and posts its notify event once per real change; whoever made the control
// passes the value on. A second value object, the maximum value, makes the control edit a range.
//
// Edit gestures: a user's drag of the value posts OnEditBegin when it starts and OnEditEnd when it
// ends (release, capture loss, the control hidden or disabled), in order with the notify events,
// so an owner can bracket the host's edits. Wheel, keys, resets and menu choices post neither.
#include <cstdint>

#include "core/KEvent.h"
#include "ui/controls/KControlContent.h"

class KDrawer;
class KSystemEvent;
class KValue;
class KXMLItem;
struct KOnStringParams;

// [user-interface] The wheel notches of a MouseWheel event: delta / 120 toward zero from a
// magnitude of 120 on, -1 or +1 for a smaller non-zero delta (high-resolution wheels), 0 for 0.
int32_t KMouseWheelSteps(const KSystemEvent& event);

class KControlValue : public KControlContent
{
public:
    // The family's flags in the derived controls' bytes of the flag block (80 and 81 belong to the
    // content control's hover tracking).
    enum ValueFlag : int32_t
    {
        FlagOwnsValue = 82,
        FlagOwnsMaxValue = 83,
        FlagValueMenuEnabled = 84,
        FlagValueEntryEnabled = 85,
        // A relative drag runs.
        FlagDragging = 86,
        // Tracker: an absolute drag runs. Value button: a left click opens the value menu.
        FlagClassA = 87,
        // Tracker: the value text is shown at the slider's right end. Value button: a left click
        // steps to the next value.
        FlagClassB = 88,
        // OnEditBegin was posted and OnEditEnd not yet.
        FlagEditing = 89,
        // 90 to 95 are left to the controls derived from this one.
        FlagValueDerivedFirst = 90,
    };

    // [user-interface] Builds the content part with an empty content; with a value, Actualise.
    KControlValue(KControl* parent, const KString& id, KValue* value, bool ownsValue, KValue* maxValue,
                  bool ownsMaxValue);
    // Deletes the owned values, menu and entry dialog; posts no edit event.
    ~KControlValue() override;

    // Slot 1: the control's and the content's attributes, then the children "value" and "maxvalue"
    // (made by the user-interface loader and owned), then Actualise.
    void LoadFromXml(KXMLItem* element) override;
    // Slot 8: the base layout, then Actualise, so every re-layout refreshes the text.
    void Layout() override;
    // Slot 13: the value bar (bar alpha above 0), then the content.
    void Paint(KDrawer* drawer) override;
    // Slot 14: [any thread] the shown text from the value objects (a range swaps inverted ends).
    void Actualise() override;
    // Slot 22: ends a running drag when the control is hidden or disabled; the rest to KControl.
    // Derived controls send the events they do not handle here.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slot 25: the pointer was taken away: a running drag ends.
    void CancelHover() override;
    // Slots 38 and 39: the value as an attribute of the element, the maximum value in "MaxValue".
    // Loading calls the state-loaded handlers at once and posts no notify event.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // The keys of the family (Windows virtual-key codes).
    static constexpr uint32_t KeyBackspace = 8;
    static constexpr uint32_t KeyEscape = 27;
    static constexpr uint32_t KeyEnd = 35;
    static constexpr uint32_t KeyHome = 36;
    static constexpr uint32_t KeyLeft = 37;
    static constexpr uint32_t KeyUp = 38;
    static constexpr uint32_t KeyRight = 39;
    static constexpr uint32_t KeyDown = 40;

    // ---- value changes; [any thread], tree lock exclusive, one notify per real change
    // Moves the value (or the maximum value) by count steps; nothing for count 0.
    void Step(int32_t count, bool onMaxValue = false);
    // Sets the value (or the maximum value) from a position clamped to [0, 1].
    void SetNormalized(double position, bool onMaxValue = false);
    // Value and maximum value get their defaults.
    void ResetToDefault();
    // [any thread] Shared lock: a value without a maximum whose step count is above 0.
    bool HasSteps() const;
    // Moves to another step, wrapping around at both ends; always notifies.
    void CycleStep(int32_t delta);
    // The normalized position of the value (or the maximum value); 0 without one.
    double GetNormalized(bool onMaxValue = false) const;

    // [any thread] Replaces the value (an owned old one is deleted) and Actualise.
    void SetValue(KValue* value, bool ownsValue);
    void SetMaxValue(KValue* maxValue, bool ownsMaxValue);
    KValue* GetValue() const { return value_; }
    KValue* GetMaxValue() const { return maxValue_; }

    // [user-interface] The text entry: a prompt without a modal loop showing the value's (or the
    // maximum value's) text, typed through the value's filter; the previous owned prompt goes.
    // Nothing opens without that value object. The menu of all steps (only with steps and the
    // value menu enabled; built by the menus' layer through the installed builder).
    virtual void OpenValueEntry(bool forMaxValue);
    virtual void ShowValueMenu();
    // [user-interface] The prompt's text handlers: the value (the maximum value) parses the text
    // under the exclusive tree lock (a text it cannot read changes nothing), then Actualise and
    // PostNotify in every case.
    void OnValueEntered(KOnStringParams* params);
    void OnMaxValueEntered(KOnStringParams* params);
    // What ShowValueMenu hands the control to (the menus live in a layer above the controls).
    using ValueMenuBuilder = void (*)(KControlValue& control);
    // [host set-up] Installs the builder (null: no value menus); the previous one is returned.
    static ValueMenuBuilder SetValueMenuBuilder(ValueMenuBuilder builder);
    // [user-interface] The new last value menu; the previous one is deleted when it was owned.
    void SetValueMenu(KControl* menu, bool owns);
    // [user-interface] A step chosen in a value menu: the step, one notify, the layout updated.
    // Exclusive tree lock.
    void ChooseStep(int32_t step);

    uint8_t GetBarAlpha() const { return barAlpha_; }
    void SetBarAlpha(uint8_t alpha) { barAlpha_ = alpha; }
    // The last value menu and entry dialog (none until they exist) and whether they are owned.
    KControl* GetValueMenu() const { return valueMenu_; }
    KControl* GetValueEntryDialog() const { return valueEntryDialog_; }

    bool GetOwnsValueFlag() const { return GetFlag(FlagOwnsValue); }
    bool GetOwnsMaxValueFlag() const { return GetFlag(FlagOwnsMaxValue); }
    bool GetValueMenuEnabledFlag() const { return GetFlag(FlagValueMenuEnabled); }
    void SetValueMenuEnabledFlag(bool on) { SetFlag(FlagValueMenuEnabled, on); }
    bool GetValueEntryEnabledFlag() const { return GetFlag(FlagValueEntryEnabled); }
    void SetValueEntryEnabledFlag(bool on) { SetFlag(FlagValueEntryEnabled, on); }
    bool GetDraggingFlag() const { return GetFlag(FlagDragging); }
    void SetDraggingFlag(bool on) { SetFlag(FlagDragging, on); }
    bool GetClassFlagA() const { return GetFlag(FlagClassA); }
    void SetClassFlagA(bool on) { SetFlag(FlagClassA, on); }
    bool GetClassFlagB() const { return GetFlag(FlagClassB); }
    void SetClassFlagB(bool on) { SetFlag(FlagClassB, on); }

    // ---- edit gestures
    // Posted (sender the control) when a user's drag starts and when it ends.
    KEvent<KOnNotifyParams>& OnEditBegin() { return onEditBegin_; }
    KEvent<KOnNotifyParams>& OnEditEnd() { return onEditEnd_; }
    // Between a posted OnEditBegin and its OnEditEnd.
    bool IsEditing() const { return GetFlag(FlagEditing); }

protected:
    // Whether a drag of this control runs; the base answers the dragging flag, the tracker adds
    // its absolute drag.
    virtual bool IsDragRunning() const;
    // Stops every drag of the control without touching the value (capture loss, hidden,
    // disabled); the base clears the dragging flag. Ends the gesture afterwards.
    virtual void StopDrags();
    // Posts OnEditBegin when a drag runs and no gesture is open, OnEditEnd when the gesture is
    // open and no drag runs. Derived controls call it right after they change their drag flags,
    // before the value changes of the same event.
    void SyncEditGesture();
    // Stops the drags and closes the gesture when the control can no longer be dragged.
    void EndDragIfUnusable();

    // The pointer of an event in control coordinates.
    int32_t LocalX(const KSystemEvent& event) const;
    int32_t LocalY(const KSystemEvent& event) const;
    // A relative drag step: puts the pointer back at the reference; when the system cannot, the
    // reference moves to the point instead.
    void ReturnPointer(int32_t& referenceX, int32_t& referenceY, int32_t x, int32_t y);
    // One move of a vertical relative drag (knob, rotator, value button): Step (f x (reference y
    // - y)), f = 1 with Ctrl or the middle button pressed on the control, else 4; then the pointer
    // goes back to the reference.
    void TurnStep(const KSystemEvent& event, int32_t& referenceX, int32_t& referenceY);
    // The keys: End and Home jump to the ends, Left and Down step back, Up and Right forward (the
    // maximum value with onMaxValue), their releases are claimed. While restoreOnDown, Escape and
    // Backspace put the saved position back; while claimRestoreUp their releases are claimed.
    // 1 when the event was one of these, else 0.
    int32_t HandleValueKey(const KSystemEvent& event, bool onMaxValue, bool restoreOnDown, bool claimRestoreUp,
                           double savedPosition);
    // The event table shared by the knob and the rotator; entry tells whether the event is an
    // entry gesture (value entry on and Shift held, or the knob's text hit).
    int32_t TurnEvent(KSystemEvent& event, bool entry, int32_t& referenceX, int32_t& referenceY, double& savedPosition);
    // Escape and Backspace during a drag: the saved position back into the chosen value, then
    // Actualise and PostNotify without a change test (the restore is always reported).
    void RestorePosition(double savedPosition, bool onMaxValue);
    // The chosen value object: the maximum value when asked for and present, else the value.
    KValue* Chosen(bool onMaxValue) const;
    // The change rule's tail: Actualise and PostNotify.
    void Changed();

private:
    // SetValue and SetMaxValue: the slot takes the value with its ownership flag.
    void Replace(KValue*& slot, int32_t ownsFlag, KValue* value, bool owns);

    KValue* value_ = nullptr;
    KValue* maxValue_ = nullptr;
    KControl* valueMenu_ = nullptr;
    uint8_t ownsValueMenu_ = 1;
    uint8_t barAlpha_ = 0;
    KControl* valueEntryDialog_ = nullptr;
    uint8_t ownsValueEntryDialog_ = 1;
    KEvent<KOnNotifyParams> onEditBegin_;
    KEvent<KOnNotifyParams> onEditEnd_;
};
