#pragma once
// KMessageDialogWindow: the one modal window through which the framework tells the user that
// something failed or finished, or asks a yes/no question, and the three functions that show it
// (information, error, question). The window lives only inside its function: built, shown
// modally over its owner, destroyed on return.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KWindow.h"

class KButton;
class KLayoutBottom;
class KStatic;

class KMessageDialogWindow : public KWindow
{
public:
    static constexpr int32_t MaxButtons = 8;

    // [user-interface] A quarter of the work area wide, kind 1 over the owner (may be null), not
    // resizable, saving no state and staying open when another window is activated; the picture
    // at the left, the text filling the rest (a text format of 24 becomes 8), and `count`
    // buttons (1 .. 8) along the bottom, each with result 1; the default button (when
    // 0 <= defaultButton < count) answers Enter and has the focus.
    KMessageDialogWindow(KControl* owner, const KString& caption, const KContentDataRef& text,
                         const KContentDataRef& picture, int32_t count, int32_t defaultButton);
    ~KMessageDialogWindow() override;

    KStatic* GetInfo() const { return info; }
    KStatic* GetImage() const { return image; }
    int32_t GetButtonCount() const { return count; }
    // Null outside 0 .. count - 1.
    KButton* GetButton(int32_t index) const;

private:
    KStatic* info = nullptr;
    KStatic* image = nullptr;
    KButton* buttons[MaxButtons] = {};
    int32_t count = 0;
    KLayoutBottom* extraBottom = nullptr;
};

// [user-interface] Shows an information message and waits until it is closed. An empty caption
// gives "Information".
void KShowInformationDialog(const KContentDataRef& text, KControl* owner, const KString& caption);
// [user-interface] The same for an error ("Error", a "Close" button).
void KShowErrorDialog(const KContentDataRef& text, KControl* owner, const KString& caption);
// [user-interface] Asks a yes/no question ("Question"); true exactly when "Yes" was pressed. Escape
// does not close it; any other way of closing it answers no.
bool KAskQuestion(const KContentDataRef& text, KControl* owner, bool yesIsDefault, const KString& caption);

// [user-interface] While the window manager is unattended (no user sees its windows), the three
// functions write the text to standard error instead, and the question answers no.

// [host set-up] Routes the controls' own questions and error reports (close questions, screenshot
// failures) to these windows. The product calls it before its first editor opens.
void KInstallMessageDialogs();
