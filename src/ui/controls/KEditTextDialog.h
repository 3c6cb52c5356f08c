#pragma once
// KEditTextDialog: the small window that asks the user for one text: an optional explanation, one
// edit (single- or multi-line, optionally masked for passwords), the on-screen keyboard when one
// is installed, an Ok button that Enter presses and an optional Cancel button. AskText runs it
// modally and answers the text; the two prompts open it without a modal loop and hand the text
// to a handler when the window is closed with Ok.
//
// Without a user who can see the windows (the window manager is unattended, or there is none)
// nothing is shown and nobody waits: AskText answers false at once and the prompts open nothing
// and answer null; both say so on standard error (the explanation only, never a text).
#include <cstdint>
#include <memory>

#include "core/KCharFilter.h"
#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"

class KButton;
class KEdit;
class KStatic;

// The record of a text dialog's text event: a code the dialog sets to 0, the dialog and the text.
struct KOnStringParams : KEventParams
{
    int32_t code = 0;
    KControl* sender = nullptr;
    KString text;
};

class KEditTextDialog : public KControl
{
public:
    // The mask character of a password entry (a black circle).
    static constexpr char16_t PasswordMask = 0x25CF;

    // Makes the on-screen keyboard under the dialog (a child of parent named id, linked to the
    // edit, offering the keys of the filter; multiLine for a multi-line edit); null makes none.
    using KeyboardFactory = KControl* (*)(KControl* parent, const KString& id, KEdit* edit,
                                          const KCharFilter::Interface* filter, bool multiLine);
    // [host set-up] Installs the keyboard's maker (null: dialogs have no keyboard); the previous
    // one is returned.
    static KeyboardFactory SetKeyboardFactory(KeyboardFactory factory);

    // [user-interface] "EditDialogMultiLine" or "EditDialog", a root over the owner (may be null)
    // a quarter of its screen's work area wide; no caption bar for an empty caption; "Info" only
    // for a content that shows something; the "Editor" edit with the text wholly selected, the
    // filter (null: every character) and for a password the mask; Ok (result 1, the default
    // button) and, when asked, Cancel (result 2). The edit has the focus. The edit's text never
    // comes back from the window's state: a prompt always starts from the caller's text.
    KEditTextDialog(KControl* owner, const KContentDataRef& info, const KString& text, bool withCancel,
                    const KString& caption, const KCharFilter::Interface* filter, bool password, bool multiLine);
    ~KEditTextDialog() override;

    // Slot 29: [user-interface] the close event, then, when the result is 1, the text event with
    // the edit's text, delivered at once.
    void Closed() override;

    // [user-interface] Runs a single-line dialog modally over the owner; true and the text
    // replaced by the entered one on Ok, false and the text left alone otherwise.
    static bool AskText(const KContentDataRef& info, KString& text, bool withCancel, KControl* owner,
                        const KString& caption, const KCharFilter::Interface* filter, bool password);
    // [user-interface] Opens a single-line (multi-line) dialog over the owner without a modal loop
    // and binds target->method to its text event, which fires once when it is closed with Ok.
    // The caller owns the dialog; null when no user can see it.
    template <class T, class C, class R>
    static KEditTextDialog* ShowTextPrompt(const KContentDataRef& info, const KString& text, T* target,
                                           R (C::*method)(KOnStringParams*), bool withCancel, KControl* owner,
                                           const KString& caption, const KCharFilter::Interface* filter, bool password)
    {
        return Prompt(info, text, target, method, withCancel, owner, caption, filter, password, false);
    }
    template <class T, class C, class R>
    static KEditTextDialog* ShowMultiLineTextPrompt(const KContentDataRef& info, const KString& text, T* target,
                                                    R (C::*method)(KOnStringParams*), bool withCancel, KControl* owner,
                                                    const KString& caption, const KCharFilter::Interface* filter,
                                                    bool password)
    {
        return Prompt(info, text, target, method, withCancel, owner, caption, filter, password, true);
    }

    // [user-interface] The edit's text now.
    KString GetText() const;
    KStatic* GetInfo() const { return info_; }
    KEdit* GetEditor() const { return editor_; }
    KButton* GetOkButton() const { return ok_; }
    KButton* GetCancelButton() const { return cancel_; }
    KControl* GetKeyboard() const { return keyboard_; }
    KEvent<KOnStringParams>& OnText() { return textEvent_; }

    // A content that shows nothing: no picture, mark-up or custom content, and no text.
    static bool IsEmptyContent(const KContentDataRef& content);

private:
    template <class T, class C, class R>
    static KEditTextDialog* Prompt(const KContentDataRef& info, const KString& text, T* target,
                                   R (C::*method)(KOnStringParams*), bool withCancel, KControl* owner,
                                   const KString& caption, const KCharFilter::Interface* filter, bool password,
                                   bool multiLine)
    {
        if (TellUnattended(info, caption))
            return nullptr;
        auto dialog =
            std::make_unique<KEditTextDialog>(owner, info, text, withCancel, caption, filter, password, multiLine);
        dialog->OnText().AddHandler(target, method);
        dialog->OpenModeless();
        return dialog.release();
    }
    // True (and the explanation written to standard error) when no user can see a dialog.
    static bool TellUnattended(const KContentDataRef& info, const KString& caption);
    // Show over the owner inside the pointer-state guard.
    void OpenModeless();

    KStatic* info_ = nullptr;
    KButton* ok_ = nullptr;
    KButton* cancel_ = nullptr;
    KEdit* editor_ = nullptr;
    KControl* keyboard_ = nullptr;
    KEvent<KOnStringParams> textEvent_;
};
