// The window menu: a pop-up of buttons that closes itself on deactivation or a click outside.
#include "ui/lists/KWindowMenu.h"

#include "ui/controls/KControlNames.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowSystem.h"

KWindowMenu::KWindowMenu(const KString& id) : KWindow(nullptr, id, KString(), 1)
{
    SetMoveToScreenCentreFlag(false);
    SetAutoSaveStateFlag(false);
    SetMouseWhileInactiveFlag(true);
    SetClosesOnDeactivationFlag(true);
    SetShowHelp(HelpClose);
    SetControlType(KControlTypeMenu);
    SetCaptionType(KCaptionTypeNone);
}

KWindowMenu::~KWindowMenu() = default;

int32_t KWindowMenu::PreviewEvent(KControl* child, KSystemEvent& event)
{
    const bool press = event.kind <= KSystemEvent::MiddleButtonDown ||
                       (event.kind >= KSystemEvent::LeftDoubleClick && event.kind <= KSystemEvent::MiddleDoubleClick);
    if (press && GetShownFlag() &&
        (event.x < 0 || event.y < 0 || event.x >= GetEffectiveWidth() || event.y >= GetEffectiveHeight()))
    {
        Close(2);
        return 1;
    }
    return KWindow::PreviewEvent(child, event);
}

int32_t KWindowMenu::OnEvent(KSystemEvent& event)
{
    // While shown, every press reaches this window, so that one outside it closes it.
    if (event.kind == KSystemEvent::Activation && event.activated && GetShownFlag() && GetShownOverOwnerFlag() &&
        IsSystemWindowVisible())
        if (KWindowSystem* system = KGetControlServices().GetWindowSystem())
            system->SetCapture(this, true);
    return KWindow::OnEvent(event);
}
