#pragma once
// KComboEdit: a single-line edit with a drop-down of predefined values. The "Menu" button on its
// right, or the Up and Down keys, open a menu of the values at the pointer; choosing one puts its
// text into the edit, which stays freely editable.
#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"
#include "core/KStringList.h"
#include "plugin/KContentData.h"
#include "ui/controls/KEdit.h"
#include "ui/lists/KMenu.h"

class KButton;
class KSystemEvent;
class KXMLItem;

class KComboEdit : public KEdit
{
public:
    // One value text, shown as the row's single-line caption; chosen with command 0.
    class MenuItem : public KMenuItem
    {
    public:
        // [user-interface]
        explicit MenuItem(const KString& text);
        // [user-interface] A row with its own content (separators).
        MenuItem(const KContentDataRef& content, int32_t command);
        ~MenuItem() override;

        KString GetText() const { return text_; }

    private:
        KString text_;
    };

    using MenuItemList = KList<MenuItem*, 2>;
    using Menu = KMenuT<MenuItemList>;

    // The button's id.
    static constexpr const char* MenuButtonId = "Menu";

    // [user-interface] A single-line edit with the keyboard button, the drop-down and its button.
    KComboEdit(KControl* parent, const KString& id, const KString& text);
    // The drop-down (with its rows) goes first, then the edit.
    ~KComboEdit() override;

    // ------------------------------------------------------------ slots
    // The edit's attributes, then the rows from "items"/"item" ("text" required). The rows replace
    // the drop-down's; a description without "items" empties it. A row without "text" raises
    // before anything of the description is applied.
    void LoadFromXml(KXMLItem* element) override;
    // The edit's page under the title "Combo-edit", with the line on opening the menu.
    void GetHelpText(KXMLItem* element) override;
    // Up and Down open the drop-down instead of moving the cursor; the rest is the edit's.
    int32_t OnEvent(KSystemEvent& event) override;

    // ------------------------------------------------------------ the drop-down, [user-interface]
    // The rows become one per text, in order; the old ones are deleted.
    void SetItems(const KStringList& texts);
    // The drop-down's current rows' texts.
    KStringList GetItems() const;
    // Opens the drop-down at the pointer over this edit.
    void ShowMenu();
    Menu& GetMenu() { return menu_; }
    KButton* GetMenuButton() const { return menuButton_; }

private:
    // The construction's last step: the button, bound to open the menu, docked on the right; the
    // menu's closing bound to the choice.
    void AddMenuButton();
    void OnMenuButtonClick(KOnClickParams* params);
    // A row chosen (a command of 0 or more): its text becomes the edit's, without a notification.
    void OnMenuClosed(KOnNotifyParams* params);

    Menu menu_;
    KButton* menuButton_ = nullptr;
};
