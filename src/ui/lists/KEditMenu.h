#pragma once
// The context menu of edit controls: a plain menu of the edit's rows at the pointer, whose chosen
// command goes back to the edit when the menu closes.
#include <vector>

#include "ui/controls/KEdit.h"

class KMenu;

// [user-interface] Opens the menu of the rows over the edit; the edit owns it from then on.
void KShowEditContextMenu(KEdit& edit, const std::vector<KEdit::ContextItem>& items);
// [user-interface] The menu of the rows, not shown yet (KShowEditContextMenu's first half).
KMenu* KMakeEditContextMenu(KEdit& edit, const std::vector<KEdit::ContextItem>& items);
// [host set-up] Makes the right button of every edit open this menu.
void KInstallEditMenus();
