// The combo edit's drop-down rows, and the drop-down's menu instance.
#include "ui/lists/KComboEditMenu.h"

KComboEdit::MenuItem::MenuItem(const KString& text)
    : KMenuItem(KContentDataRef(text, KContentDataRef::ValueDisplayWord), 0), text_(text)
{
}

KComboEdit::MenuItem::MenuItem(const KContentDataRef& content, int32_t command) : KMenuItem(content, command) {}

KComboEdit::MenuItem::~MenuItem() = default;

// The drop-down is the second instance of the menu template: made here, so that it is checked
// with every build even before the combo edit uses it.
template class KMenuT<KComboEdit::MenuItemList>;
