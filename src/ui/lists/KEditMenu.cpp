/*
 * Turns an edit's context rows into a menu and sends the chosen command back to the edit. Once
 * KInstallEditMenus has registered the builder with KEdit, a request builds the menu, hands it to
 * the edit and shows it; the command travels back through the close event.
 */
#include "ui/lists/KEditMenu.h"

#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"

namespace
{
// The chosen row reaches the edit when the menu closes.
class EditMenu : public KMenu
{
public:
    explicit EditMenu(KEdit& edit) : KMenu(nullptr, KString()), edit(edit)
    {
        OnClose().AddHandler(this, &EditMenu::OnClosed);
    }
    void OnClosed(KOnNotifyParams*)
    {
        const int32_t command = GetChosenCommand();
        // A negative command is no choice, so the edit hears nothing.
        if (command >= 0)
            edit.OnContextMenuCommand(command);
    }

private:
    // Held by reference: the edit must outlive the menu.
    KEdit& edit;
};
}  // namespace

KMenu* KMakeEditContextMenu(KEdit& edit, const std::vector<KEdit::ContextItem>& items)
{
    auto* menu = new EditMenu(edit);
    for (const KEdit::ContextItem& row : items)
    {
        auto* item = new KMenuItem(KString(row.text), KMenuItem::NoIcon, row.command);
        item->SetEnabled(row.enabled);
        menu->AddItem(item);
    }
    return menu;
}

void KShowEditContextMenu(KEdit& edit, const std::vector<KEdit::ContextItem>& items)
{
    KMenu* menu = KMakeEditContextMenu(edit, items);
    // The new menu replaces (and deletes) the one shown before.
    edit.SetContextMenu(menu);
    menu->Show(&edit);
}

void KInstallEditMenus() { KEdit::SetContextMenuBuilder(&KShowEditContextMenu); }
