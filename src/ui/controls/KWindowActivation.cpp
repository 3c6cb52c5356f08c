// Showing a window in front and painted before the caller goes on with blocking work.
#include "ui/controls/KControl.h"

void KControl::ShowAndActivate()
{
    KControl* root = GetRoot();
    TreeLock guard(root, TreeLockExclusive);
    root->Show(KeepOwner);
    root->ActivateWindow();
    // The first paint would otherwise wait for the message loop, which the caller is not running.
    root->UpdateNow();
}
