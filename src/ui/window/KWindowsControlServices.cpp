/*
 * Turns what controls ask for into calls on two other objects. Questions about a root's system
 * window, timers, capture and screen areas go to the window system given at construction.
 * Questions about looks and measures go to the style found through the control at the moment of
 * the call, and a control without a style gets a neutral answer. The window manager is used just
 * for the default style and the list of root windows. No state is kept here beyond the two
 * pointers.
 */
#include "ui/window/KWindowsControlServices.h"

#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyle.h"

// Both pointers are borrowed and must outlive this object. The manager may be null and is checked
// before use; the window system must not be null.
KWindowsControlServices::KWindowsControlServices(KWindowSystem* system, KWindows* manager)
    : windowSystem(system), windows(manager)
{
}

KStyle* KWindowsControlServices::GetDefaultStyle() { return windows != nullptr ? windows->GetDefaultStyle() : nullptr; }

bool KWindowsControlServices::HasSystemWindow(KControl* root) { return windowSystem->GetHandle(root) != 0; }

bool KWindowsControlServices::IsSystemWindowVisible(KControl* root) { return windowSystem->IsVisible(root); }

// The new text is not passed on; the window system is given just the root.
void KWindowsControlServices::SetWindowText(KControl* root, const KString&) { windowSystem->SetText(root); }

void KWindowsControlServices::SetWindowRect(KControl* root, const KRect& rect) { windowSystem->SetBounds(root, rect); }

void KWindowsControlServices::SetHostParent(KControl* root, void* hostWindow, intptr_t)
{
    // The integer argument is ignored. A null host window becomes handle 0.
    windowSystem->SetHostParent(root, static_cast<KWindowHandle>(reinterpret_cast<uintptr_t>(hostWindow)));
}

void KWindowsControlServices::CloseSystemWindow(KControl* root) { windowSystem->Hide(root); }

void KWindowsControlServices::DestroyWindow(KControl* root)
{
    // The root leaves the manager's list before its system window goes, so a walk of the list does
    // not meet a root already destroyed. The control itself is not deleted here.
    if (windows != nullptr)
        windows->RemoveRootWindow(root);
    windowSystem->DestroyWindow(root);
}

void KWindowsControlServices::StartTimer(KControl* control, int32_t periodMs)
{
    // A period of 0 is how StopTimer ends a timer, so a start with 0 or less is raised to 1 ms.
    windowSystem->SetTimer(control, periodMs > 0 ? periodMs : 1);
}

void KWindowsControlServices::StopTimer(KControl* control) { windowSystem->SetTimer(control, 0); }

bool KWindowsControlServices::GetPointerPosition(KControl* root, int32_t& x, int32_t& y)
{
    // Without a system window the caller still gets defined values: 0, 0 and the result false.
    KPoint point{0, 0};
    const bool known = windowSystem->GetHandle(root) != 0;
    if (known)
        windowSystem->GetClientCursorPos(root, point);
    x = point.x;
    y = point.y;
    return known;
}

void KWindowsControlServices::ActivateWindow(KControl* root) { windowSystem->Activate(root); }

void KWindowsControlServices::EndModal(KControl* root, int32_t result) { windowSystem->EndModal(root, result); }

void KWindowsControlServices::ReleaseCapture(KControl* root) { windowSystem->SetCapture(root, false); }

// ---------------------------------------------------------------- the style's part

bool KWindowsControlServices::HitTest(KControl* control, int32_t x, int32_t y)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->HitTest(control, x, y) : KControlServices::HitTest(control, x, y);
}

void KWindowsControlServices::ReleaseStyleData(KControl* control)
{
    if (KStyle* style = control->GetStyle())
        style->ReleaseControl(control);
}

void KWindowsControlServices::ApplyDefaultSize(KControl* control, int32_t& width, int32_t& height)
{
    if (KStyle* style = control->GetStyle())
        style->ApplyDefaultSize(control, width, height);
}

KColor KWindowsControlServices::GetStyleColor(KControl* control, int32_t index, int32_t drawState)
{
    // Stays 0 when there is no style. The draw state is cut to its low 8 bits, so 0x101 would
    // reach the style as 1.
    KColor colour = 0;
    if (KStyle* style = control->GetStyle())
        style->GetControlColor(colour, index, control, uint8_t(drawState));
    return colour;
}

void KWindowsControlServices::PaintBackground(KControl* control, KDrawer* drawer)
{
    if (KStyle* style = control->GetStyle())
        style->PaintBackground(control, drawer);
}

int32_t KWindowsControlServices::ScaleX(KControl* control, int32_t size)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->ScaleX(size) : size;
}

int32_t KWindowsControlServices::ScaleY(KControl* control, int32_t size)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->ScaleY(size) : size;
}

void KWindowsControlServices::GetClientRect(KControl* control, KRect& controlRect, KRect& clientRect)
{
    // Without a style both rectangles stay as the caller passed them.
    if (KStyle* style = control->GetStyle())
        style->GetClientRect(control, controlRect, clientRect);
}

void KWindowsControlServices::InvalidateWindow(KControl* root, const KRect& rect)
{
    windowSystem->Invalidate(root, rect.left, rect.top, rect.right, rect.bottom, true);
}

void KWindowsControlServices::UpdateWindow(KControl* root) { windowSystem->Update(root); }

KSynchronizer* KWindowsControlServices::GetPaintLock()
{
    // Null for another kind of window system, so callers must allow for there being no lock.
    auto* system = dynamic_cast<KWindowSystemMSWindows*>(windowSystem);
    return system != nullptr ? &system->GetPaintLock() : nullptr;
}

void KWindowsControlServices::GetWorkArea(KControl* root, KRect& area)
{
    // The work area of the screen under the window's centre, the primary one without a window.
    KRect window{0, 0, -1, -1};
    // The rectangle starts out empty, its edges being inclusive; if the call leaves it untouched,
    // the primary screen is chosen below.
    windowSystem->GetWindowRect(window, root);
    if (window.IsEmpty())
    {
        windowSystem->GetWorkArea(area, nullptr);
        return;
    }
    // Half the extent is added to the near edge, which also works left of the primary screen:
    // edges -1920 and -1 give -1920 + 959 = -961.
    const KPoint centre{window.left + (window.right - window.left) / 2, window.top + (window.bottom - window.top) / 2};
    windowSystem->GetWorkArea(area, &centre);
}

void KWindowsControlServices::GetWorkAreaAt(const KPoint& point, KRect& area)
{
    windowSystem->GetWorkArea(area, &point);
}

void KWindowsControlServices::GetWindowRect(KControl* root, KRect& rect) { windowSystem->GetWindowRect(rect, root); }

bool KWindowsControlServices::IsWindowMaximized(KControl* root) { return windowSystem->IsMaximized(root); }

void KWindowsControlServices::MaximizeWindow(KControl* root) { windowSystem->Maximize(root); }
