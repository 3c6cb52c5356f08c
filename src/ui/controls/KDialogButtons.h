#pragma once
// KDialogButtons: the row of standard buttons at the bottom of a dialog window. The holder keeps
// the layout and the buttons it made; the window owns them.
#include <cstdint>

class KButton;
class KControl;
class KLayout;

class KDialogButtons
{
public:
    // [user-interface] A bottom side layout on the window with "okbutton" (closes with 1, the
    // window's default button) and, when asked, "cancelbutton" (closes with 2).
    void CreateOkCancel(KControl* window, bool withCancel);
    // [user-interface] A bottom side layout with "closebutton" (closes with 2, the default button).
    void CreateClose(KControl* window);

    KLayout* GetLayout() const { return layout_; }
    KButton* GetOkButton() const { return ok_; }
    KButton* GetCancelButton() const { return cancel_; }
    KButton* GetCloseButton() const { return close_; }

private:
    KButton* MakeButton(const char* id, int32_t kind, bool isDefault);

    KLayout* layout_ = nullptr;
    KButton* ok_ = nullptr;
    KButton* cancel_ = nullptr;
    KButton* close_ = nullptr;
    KControl* window_ = nullptr;
};
