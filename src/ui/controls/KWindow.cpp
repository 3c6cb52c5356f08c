#include "ui/controls/KWindow.h"

#include <algorithm>

KWindow::KWindow(KControl* owner, const KString& id, const KString& caption, int32_t kind)
    : KControl(nullptr, id), windowKind_(kind)
{
    SetPosition(0, 0);
    KControl::InitWindow(owner, caption, kind, KPoint{0, 0}, 1, 1, 0);
}

KWindow::~KWindow() = default;

void KWindow::InitWindow()
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t type = GetControlType();
    if (type == KControlTypeEmpty || type == KControlTypeNoBackground || type == KControlTypeControl)
        SetControlTypeField(KControlTypeWindow);
    if (GetCaptionType() == KCaptionTypeNone)
        SetCaptionTypeField(KCaptionTypeLarge);
    // A root is reached by Tab only through its children.
    SetTabStopFlag(false);
}

void KWindow::FitToContent(int32_t minimumWidth)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        ApplyStyleDefaultSizes();
        ComputeMinimalSizeTree();
    }
    const int32_t w = std::max({minimumWidth, GetMinimalWidth(), 1});
    const int32_t h = std::max(GetMinimalHeight(), 1);
    SetSize(w, h);
    SetWindowRect(KRect{0, 0, w - 1, h - 1});
}

int32_t KWindow::ScaleX(int32_t size) { return KGetControlServices().ScaleX(this, size); }

int32_t KWindow::ScaleY(int32_t size) { return KGetControlServices().ScaleY(this, size); }
