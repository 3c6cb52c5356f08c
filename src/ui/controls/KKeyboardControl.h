#pragma once
// KKeyboardControl: the on-screen keyboard. Columns of key buttons (caps modes, letters with a
// space bar, digits, editing keys, special characters), chosen by the key groups of the served
// edit's character filter; a key click becomes character or key events for a target edit, so that
// the edit's filter, maximum length and read-only state apply as for typed keys. ShowDialog opens
// it as a free-standing "Keyboard" window over an edit with a copy of the edit's text, which goes
// back into the edit when the window closes; CreateForEdit builds one inside another window.
#include <cstdint>

#include "core/KCharFilter.h"
#include "core/KString.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControl.h"

class KButton;
class KEdit;
class KLayoutBottom;
class KLayoutHorizontal;
class KLayoutTop;

class KKeyboardControl : public KControl
{
public:
    // The key groups used without a filter.
    static constexpr uint8_t DefaultKeyGroups = 0x17;
    // The tag of a key's code in its tag table.
    static constexpr int32_t KeyCodeTag = 0;
    // The least client width of the digits column when no letters stand beside it.
    static constexpr int32_t NumbersOnlyWidth = 150;
    // The key codes of the editing keys (Windows virtual keys).
    static constexpr int32_t CodeBackspace = 8;
    static constexpr int32_t CodeTab = 9;
    static constexpr int32_t CodeEnter = 13;
    static constexpr int32_t CodeSpace = 32;
    static constexpr int32_t CodeDelete = 46;

    // [user-interface] The columns for the filter's key groups (null: every group); multiLine adds
    // the Tab and Enter keys.
    KKeyboardControl(KControl* parent, const KString& id, const KCharFilter::Interface* filter, bool multiLine);
    // The keys go before the pictures they borrow.
    ~KKeyboardControl() override;

    // [user-interface] Opens the "Keyboard" window over the edit with a copy of its text and
    // settings; the edit owns the window (a previous one is deleted) and gets the text back, with
    // its change notification, when the window closes. Returns the window.
    static KKeyboardControl* ShowDialog(KEdit& edit);
    // [user-interface] A keyboard inside the dialog for the edit there; the dialog places it.
    static KKeyboardControl* CreateForEdit(KEdit* edit, KControl* dialog);

    // [user-interface] The handler of the character keys and the space bar: the key's character
    // (the letter's case by the caps mode) as a character event.
    void OnKeyClick(KOnClickParams* params);
    // [user-interface] The handler of the editing keys: key down and key up with the key's code.
    void OnSpecialKeyClick(KOnClickParams* params);

    // The character a letter key types after the text before the position (auto caps on), or by
    // the caps lock (auto caps off or no text to look at).
    static char16_t CaseOfKey(char16_t key, bool autoCaps, bool capsLock, const KString* text, int32_t before);

    // The edit's text and settings into another edit (the window's copy and the way back).
    static void CopyEdit(const KEdit& from, KEdit& to);

    bool GetAutoCaps() const { return autoCaps_ != 0; }
    bool GetCapsLock() const { return capsLock_ != 0; }
    KCheckBoxGroup& GetCapsModeGroup() { return capsMode_; }
    // The control that sees every key event before the target edit (null: none).
    KControl* GetKeyReceiver() const { return keyReceiver_; }
    void SetKeyReceiver(KControl* receiver) { keyReceiver_ = receiver; }
    KEdit* GetTargetEdit() const { return targetEdit_; }
    void SetTargetEdit(KEdit* edit) { targetEdit_ = edit; }
    // The edit a keyboard window serves (null inside a dialog).
    KEdit* GetServedEdit() const { return servedEdit_; }
    uint8_t GetKeyGroups() const { return keyGroups_; }

    // The built-in 32 x 16 masks of the key pictures, as mask files of 544 bytes.
    static const uint8_t* EnterMaskFile();
    static const uint8_t* BackspaceMaskFile();
    static const uint8_t* KeyIconMaskFile();
    static constexpr int32_t MaskFileBytes = 544;

private:
    // A row of keys: a container named after its characters, margins at the sides.
    KControl* AddKeyRow(KControl* column, const char* characters, int32_t leftBorder, int32_t rightBorder);
    // One key button, not a tab stop, with its code under the tag.
    KButton* AddKey(KControl* row, const KString& id, const KContentDataRef& content, int32_t code, bool special);
    KControl* AddColumn(const char* id, int32_t ratio);
    void BuildLetters(KControl* column);
    // The window closed: the copy goes back into the served edit.
    void OnWindowClosed(KOnNotifyParams* params);
    // A key event to the receiver, then to the target edit.
    void Deliver(KSystemEvent& event);

    uint8_t autoCaps_ = 1;
    uint8_t capsLock_ = 0;
    KCheckBoxGroup capsMode_;
    KAlphaMask enterMask_;
    KAlphaMask backspaceMask_;
    KBitmap enterPicture_;
    KBitmap backspacePicture_;
    KLayoutTop* topLayout_ = nullptr;
    KLayoutBottom* bottomLayout_ = nullptr;
    KLayoutHorizontal* columns_ = nullptr;
    KControl* keyReceiver_ = nullptr;
    KEdit* targetEdit_ = nullptr;
    KEdit* servedEdit_ = nullptr;
    const KCharFilter::Interface* filter_ = nullptr;
    uint8_t keyGroups_ = DefaultKeyGroups;
};

// [host set-up] Edits made from now on get the "Key" button that opens the keyboard window, and
// the text prompts a keyboard under their edit.
void KInstallOnScreenKeyboard();
