// The combo edit: its drop-down rows, the menu button, keys, descriptions and help.
#include "ui/lists/KComboEdit.h"

#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "platform/window/KWinSystem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

// ---------------------------------------------------------------- the rows

KComboEdit::MenuItem::MenuItem(const KString& text)
    : KMenuItem(KContentDataRef(text, KContentDataRef::ValueDisplayWord), 0), text_(text)
{
}

KComboEdit::MenuItem::MenuItem(const KContentDataRef& content, int32_t command) : KMenuItem(content, command) {}

KComboEdit::MenuItem::~MenuItem() = default;

// The drop-down is the second instance of the menu template.
template class KMenuT<KComboEdit::MenuItemList>;

// ---------------------------------------------------------------- the edit

KComboEdit::KComboEdit(KControl* parent, const KString& id, const KString& text)
    : KEdit(parent, id, text, true), menu_(nullptr, KString())
{
    AddMenuButton();
}

// The member menu is destroyed before the edit part by the language's order.
KComboEdit::~KComboEdit() = default;

void KComboEdit::AddMenuButton()
{
    menuButton_ = new KButton(this, KString(MenuButtonId), KContentDataRef::FromIcon(KStdIconDown), this,
                              &KComboEdit::OnMenuButtonClick);
    menuButton_->SetUseParentHelpFlag(true);
    // As wide as its arrow needs, not a dialog button's width.
    menuButton_->SetPlasticFlag(true);
    menu_.OnClose().AddHandler(this, &KComboEdit::OnMenuClosed);
    (new KLayoutRight(this))->AddControl(menuButton_);
}

void KComboEdit::OnMenuButtonClick(KOnClickParams* /*params*/) { ShowMenu(); }

void KComboEdit::ShowMenu() { menu_.Show(this); }

void KComboEdit::OnMenuClosed(KOnNotifyParams* /*params*/)
{
    if (menu_.GetChosenCommand() < 0)
        return;
    MenuItem* chosen = menu_.GetChosenItem();
    // Only a row that is still one of the drop-down's (the rows may have been replaced since).
    const MenuItemList* rows = menu_.GetItemList();
    if (chosen == nullptr || rows == nullptr || rows->IndexOf(chosen) < 0)
        return;
    SetText(chosen->GetText());
}

void KComboEdit::SetItems(const KStringList& texts)
{
    menu_.RemoveAllItems();
    for (const KString& text : texts)
        menu_.AddItem(new MenuItem(text));
    // An open drop-down takes the size of its new rows, so that every one of them can be chosen.
    if (menu_.IsMenuOpen())
        menu_.ComputeMinimalSize();
}

KStringList KComboEdit::GetItems() const
{
    KStringList texts;
    if (const MenuItemList* rows = menu_.GetItemList())
        for (const MenuItem* row : *rows)
            texts.Add(row->GetText());
    return texts;
}

int32_t KComboEdit::OnEvent(KSystemEvent& event)
{
    const bool arrow = event.key == KWin::VK_UP || event.key == KWin::VK_DOWN;
    if (arrow && event.kind == KSystemEvent::KeyDown)
    {
        ShowMenu();
        return 1;
    }
    if (arrow && event.kind == KSystemEvent::KeyUp)
        return 1;
    return KEdit::OnEvent(event);
}

void KComboEdit::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
    {
        KEdit::LoadFromXml(element);
        return;
    }
    // The rows are read first, so that a description with a bad row changes nothing.
    KStringList texts;
    const KString itemsName = KString::FromLiteral("items");
    const KString itemName = KString::FromLiteral("item");
    const KString textName = KString::FromLiteral("text");
    if (const KXMLItem* items = element->FindSubItem(itemsName))
        for (int32_t i = 0; i < items->GetSubItemCount(); ++i)
        {
            const KXMLItem* child = items->GetSubItemAt(i);
            if (KStringUtils::CompareNoCase(child->GetName(), itemName) == 0)
                texts.Add(child->GetRequiredAttribute(textName));
        }
    KEdit::LoadFromXml(element);
    SetItems(texts);
}

void KComboEdit::GetHelpText(KXMLItem* element)
{
    KEdit::GetHelpText(element);
    KAddControlClassHelp(element, "Combo-edit",
                         "Combo-edit control is editable like normal editor, however you can use button located on "
                         "the right side to show a menu containing predefined values ",
                         {"<control>Up, Down or Space key</control> or a click on the button shows the menu."});
}
