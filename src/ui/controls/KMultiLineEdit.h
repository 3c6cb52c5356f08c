#pragma once
// KMultiLineEdit: the edit control preset to hold several lines ("multilineedit"). Everything it
// does differently is the multi-line mode of KEdit; this class switches the mode on and lets the
// control take the spare height of a layout.
#include "ui/controls/KEdit.h"

class KMultiLineEdit : public KEdit
{
public:
    // [user-interface] The arguments of KEdit; the multi-line flag is set after it.
    KMultiLineEdit(KControl* parent, const KString& id, const KString& text, bool keyboardButton);
};
