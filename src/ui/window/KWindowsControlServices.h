#pragma once
// What the control base asks of the window layer, answered by the window system: whether a root
// has a system window, its title, placement, host parent and pointer, and the ends of timers and
// windows when controls go; and what it asks of the style, answered by the tree's style (the
// root's own, else the default). The window manager installs it for its lifetime.
#include "ui/controls/KControl.h"

class KWindows;
class KWindowSystem;

class KWindowsControlServices : public KControlServices
{
public:
    // The window system answers; the window manager (may be null) keeps the list of root windows
    // and the default style.
    KWindowsControlServices(KWindowSystem* windowSystem, KWindows* windows);

    KStyle* GetDefaultStyle() override;
    bool HasSystemWindow(KControl* root) override;
    bool IsSystemWindowVisible(KControl* root) override;
    void SetWindowText(KControl* root, const KString& caption) override;
    void SetWindowRect(KControl* root, const KRect& rect) override;
    void SetHostParent(KControl* root, void* hostWindow, intptr_t extra) override;
    void CloseSystemWindow(KControl* root) override;
    void DestroyWindow(KControl* root) override;
    void StartTimer(KControl* control, int32_t periodMs) override;
    void StopTimer(KControl* control) override;
    bool GetPointerPosition(KControl* root, int32_t& x, int32_t& y) override;
    void ActivateWindow(KControl* root) override;
    void EndModal(KControl* root, int32_t result) override;
    void ReleaseCapture(KControl* root) override;
    void InvalidateWindow(KControl* root, const KRect& rect) override;
    void UpdateWindow(KControl* root) override;
    KSynchronizer* GetPaintLock() override;
    KWindowSystem* GetWindowSystem() override { return windowSystem; }
    void GetWorkArea(KControl* root, KRect& area) override;
    void GetWorkAreaAt(const KPoint& point, KRect& area) override;
    void GetWindowRect(KControl* root, KRect& rect) override;
    bool IsWindowMaximized(KControl* root) override;
    void MaximizeWindow(KControl* root) override;

    bool HitTest(KControl* control, int32_t x, int32_t y) override;
    void ReleaseStyleData(KControl* control) override;
    void ApplyDefaultSize(KControl* control, int32_t& width, int32_t& height) override;
    KColor GetStyleColor(KControl* control, int32_t index, int32_t drawState) override;
    void PaintBackground(KControl* control, KDrawer* drawer) override;
    int32_t ScaleX(KControl* control, int32_t size) override;
    int32_t ScaleY(KControl* control, int32_t size) override;
    void GetClientRect(KControl* control, KRect& controlRect, KRect& clientRect) override;

private:
    KWindowSystem* windowSystem;
    KWindows* windows;
};
