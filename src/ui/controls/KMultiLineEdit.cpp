#include "ui/controls/KMultiLineEdit.h"

KMultiLineEdit::KMultiLineEdit(KControl* parent, const KString& id, const KString& text, bool keyboardButton)
    : KEdit(parent, id, text, keyboardButton)
{
    TreeLock guard(this, TreeLockExclusive);
    // Rewraps at once while the window is shown; before, the first layout does.
    SetMultiLine(true);
    UpdateScrollBars();
    // A layout gives the block of lines the spare height.
    SetLayoutRatio(GetLayoutRatioX(), 100);
}
