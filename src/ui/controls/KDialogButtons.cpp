#include "ui/controls/KDialogButtons.h"

#include "ui/controls/KButton.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Buttons of the row are at least this tall inside their frame.
constexpr int32_t kMinimalClientHeight = 20;
}  // namespace

KButton* KDialogButtons::MakeButton(const char* id, int32_t kind, bool isDefault)
{
    auto* button = new KButton(window_, KString::FromLiteral(id), kind);
    button->SetMinimalClientSize(button->GetMinimalClientWidth(), kMinimalClientHeight);
    if (isDefault)
        button->SetDefault();
    layout_->AddControl(button);
    return button;
}

void KDialogButtons::CreateOkCancel(KControl* window, bool withCancel)
{
    window_ = window;
    layout_ = new KLayoutBottom(window);
    ok_ = MakeButton("okbutton", KButton::KindOk, true);
    if (withCancel)
        cancel_ = MakeButton("cancelbutton", KButton::KindCancel, false);
}

void KDialogButtons::CreateClose(KControl* window)
{
    window_ = window;
    layout_ = new KLayoutBottom(window);
    close_ = MakeButton("closebutton", KButton::KindClose, true);
}
