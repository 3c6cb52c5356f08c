#pragma once
// KColorSelectButton: a colour button whose click opens the modal "Select a color" window, a
// colour editor with OK and Cancel. Every change in the window shows at once on the button (and
// in a bound colour); OK keeps the editor's colour, any other end restores the colour the button
// showed before.
#include "ui/controls/KColorButton.h"

class KColorEditor;

// [user-interface] A bottom row on the window, put before its other layouts, with "buttonok"
// (standard icon "ok", modal result 1) and "buttoncancel" (icon "cancel", modal result 2); both
// are default buttons unless noDefault. Answers the row's layout.
KLayout* KAddOkCancelButtons(KControl* window, bool noDefault);

class KColorSelectButton : public KColorButton
{
public:
    // [user-interface] A colour button (own colour, or bound when bound is given).
    KColorSelectButton(KControl* parent, const KString& id, KColor colour = 0xFF000000u, KColor* bound = nullptr);

    // Slot 43: [user-interface] the button's click, then the selection window runs modally over
    // this button's window; the notify event is posted after every change and at the end.
    void Clicked(int32_t x, int32_t y) override;

    // The selection window while it runs (null otherwise), for the code that drives it.
    KColorEditor* GetSelectionWindow() const { return selection_; }

private:
    // The selection window's notify: its colour becomes the shown colour.
    void OnSelectionChanged(KOnNotifyParams* params);

    KColorEditor* selection_ = nullptr;
};
