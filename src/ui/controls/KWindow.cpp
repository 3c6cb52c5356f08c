#include "ui/controls/KWindow.h"

KWindow::KWindow(KControl* owner, const KString& id, const KString& caption, int32_t kind)
    : KControl(nullptr, id), windowKind_(kind)
{
    CreateTreeLock();
    SetPosition(0, 0);
    SetSizeFields(1, 1);
    SetCaption(caption);
    InitWindow();
    SetOwner(owner);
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

void KWindow::SetOwner(KControl* owner)
{
    TreeLock guard(this, TreeLockExclusive);
    KControl* newOwner = owner ? owner->GetRoot() : nullptr;
    if (newOwner == this)
        newOwner = nullptr;
    KControl* old = GetOwnerWindow();
    if (old == newOwner)
        return;
    if (old)
    {
        const int index = old->GetOwnedWindows().IndexOf(static_cast<KControl*>(this));
        if (index >= 0)
            old->GetOwnedWindows().RemoveAt(index);
    }
    SetOwnerWindow(newOwner);
    if (newOwner)
        newOwner->GetOwnedWindows().Add(this);
}

int32_t KWindow::ScaleX(int32_t size) { return KGetControlServices().ScaleX(this, size); }

int32_t KWindow::ScaleY(int32_t size) { return KGetControlServices().ScaleY(this, size); }
