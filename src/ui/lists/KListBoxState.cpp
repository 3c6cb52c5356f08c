// The list box's description attributes, persisted state and help page.
#include <memory>
#include <string>
#include <unordered_map>

#include "core/KChar.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/lists/KListBox.h"

namespace
{
using Item = KListBoxItemBaseWithFeatures;

// FindAttribute gives a negative index for a missing attribute, which lets callers tell "absent"
// from "present with value 0".
bool HasAttribute(const KXMLItem* element, const char* name)
{
    return element->FindAttribute(KString::FromLiteral(name)) >= 0;
}

// A flag attribute: absent keeps the option, 0 clears it, any other number sets it.
void ReadOption(KListBoxBase* list, const KXMLItem* element, const char* name, int32_t flag)
{
    if (HasAttribute(element, name))
        list->SetFlag(flag, KReadIntAttribute(element, name, 0) != 0);
}

void AddUsageLine(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

// The key FindItemByText compares by: ASCII letters folded, up to the first NUL.
std::u16string FoldedKey(const KString& text)
{
    // The full length is reserved as an upper bound; the copy may stop earlier, at a NUL.
    std::u16string key;
    key.reserve(static_cast<size_t>(text.Length()));
    for (int32_t i = 0; i < text.Length() && text[i] != 0; ++i)
        key.push_back(KChar::ToAsciiLower(text[i]));
    return key;
}

// Items found by text for a whole saved state at once: a hashed index instead of a walk of the
// list for every saved "item" (saved states are outside input and may be large).
class TextIndex
{
public:
    // One pass stores the row number of each distinct text. The numbers hold only while rows are
    // neither added nor moved, so LoadState keeps its exclusive lock for as long as it uses the
    // index.
    explicit TextIndex(const KListBoxBase& list) : list(list)
    {
        const int32_t count = list.GetItemCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const KString text = list.GetItemText(i);
            if (text.Length() > 0)
                first.emplace(FoldedKey(text), i);  // keeps the first of equal texts
        }
    }
    int32_t Find(const KString& text) const
    {
        // Rows without text are not in the index, so an empty text has no match.
        if (text.Length() == 0)
            return -1;
        // With rows "Pear", "APPLE" and "apple", a search for "Apple" folds to "apple" and finds
        // row 1, the first of the two. The hit is then confirmed with the full comparison.
        const auto found = first.find(FoldedKey(text));
        if (found != first.end() && KStringUtils::CompareNoCase(list.GetItemText(found->second), text) == 0)
            return found->second;
        // Texts the folding does not tell apart the same way: the exact search decides.
        return found == first.end() ? -1 : list.FindItemByText(text);
    }

private:
    // Held by reference, so the index must not outlive the list.
    const KListBoxBase& list;
    std::unordered_map<std::u16string, int32_t> first;
};
}  // namespace

// ---------------------------------------------------------------- descriptions

void KListBoxBase::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    // The base class has already seen the null element; only the list's own part is skipped.
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    ReadOption(this, element, "multiselect", FlagMultiSelect);
    ReadOption(this, element, "selectonmove", FlagSelectOnMove);
    ReadOption(this, element, "itemchecks", FlagItemChecks);
    ReadOption(this, element, "itemmovable", FlagItemsMovable);
    // The present value is passed as the default, so a missing attribute leaves the setting as it
    // is. The other numeric settings here work the same way.
    itemHeight_ = KReadIntAttribute(element, "itemheight", itemHeight_);
    columnCount_ = KReadIntAttribute(element, "columncount", columnCount_);
    columnWidth_ = KReadIntAttribute(element, "columnwidth", columnWidth_);
    if (HasAttribute(element, "computecolumncount"))
        SetComputeColumnCount(KReadIntAttribute(element, "computecolumncount", 0) != 0);
    minimalVisibleRows_ = KReadIntAttribute(element, "minvisiblerows", minimalVisibleRows_);
    // SelectItem ignores an index that has no row yet. KListBox therefore applies this attribute a
    // second time once its items are loaded.
    if (HasAttribute(element, "selected"))
        SelectItem(KReadIntAttribute(element, "selected", 0), false);
}

void KListBoxItem::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KContentData& data = content.Edit();
    // Set before the content is read, so that the description is applied on top of these defaults.
    data.textFormat = uint8_t(data.textFormat | 0x10);  // single line
    data.textPictureSpacing = 1;
    content.LoadFromXml(element);
    const auto bit = [&](const char* name, uint8_t mask) {
        // A missing attribute keeps the flag the item already has.
        if (!HasAttribute(element, name))
            return;
        // Only the low byte counts: 256 masks to 0 and clears the flag.
        const bool on = (KReadIntAttribute(element, name, 0) & 0xFF) != 0;
        flags = on ? uint8_t(flags | mask) : uint8_t(flags & ~mask);
    };
    // The old check bits are cleared first and the new value is masked, so "check" cannot spill
    // into the other flags.
    if (HasAttribute(element, "check"))
        flags = uint8_t((flags & ~ItemCheckMask) | (KReadIntAttribute(element, "check", 0) & ItemCheckMask));
    bit("hascheckbox", ItemHasCheckBox);
    bit("enabled", ItemEnabled);
    bit("selected", ItemSelected);
}

void KListBox::LoadFromXml(KXMLItem* element)
{
    KListBoxT<KListBoxItemList>::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    // A list set earlier is kept and the described items are added to it.
    if (GetItemList() == nullptr)
        SetItemList(new KListBoxItemList());
    // The items below are created here with new, so the list is marked as their owner.
    SetOwnsItemsFlag(true);
    const KString itemName = KString::FromLiteral("item");
    for (int32_t i = 0; i < element->GetSubItemCount(); ++i)
    {
        KXMLItem* child = element->GetSubItemAt(i);
        if (child->GetName() != itemName)
            continue;
        // The pointer owns the item while its description is read, so an exception there does not
        // leak it; release then hands it to AddItem.
        auto item = std::make_unique<KListBoxItem>(KContentDataRef::MakeEmpty());
        item->LoadFromXml(child);
        AddItem(item.release());
    }
    // Repeated after the base class because the index could not be valid before the items existed.
    if (HasAttribute(element, "selected"))
        SelectItem(KReadIntAttribute(element, "selected", 0), false);
}

// ---------------------------------------------------------------- persisted state

bool KListBoxBase::SaveState(KXMLItem* element)
{
    // The result says whether anything was written, so it starts from the base class's answer and
    // is only ever raised to true.
    bool wrote = KControl::SaveState(element);
    if (element == nullptr)
        return wrote;
    TreeLock tree(this, TreeLockShared);
    if (IsValidIndex(currentIndex_))
    {
        // Rows are saved by text and not by index, so a state still fits after rows are added or
        // reordered. A row without text could not be found again and is not saved.
        const KString text = ItemText(currentIndex_);
        if (text.Length() > 0)
        {
            element->SetAttribute(KString::FromLiteral("selected"), text);
            wrote = true;
        }
    }
    const bool checks = GetItemChecksFlag(), multi = GetMultiSelectFlag();
    if (!checks && !multi)
        return wrote;
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t f = ItemFlags(i);
        const int32_t check = checks ? (f & Item::ItemCheckMask) : 0;
        const bool selected = multi && Item::SelectedOf(f);
        // Rows with neither mark are left out. That works because LoadState clears the marks
        // first, so a missing entry means unchecked and unselected.
        if (check == 0 && !selected)
            continue;
        const KString text = ItemText(i);
        if (text.Length() == 0)
            continue;
        KXMLItem* saved = element->AddSubItem(KString::FromLiteral("item"));
        saved->SetAttribute(KString::FromLiteral("id"), text);
        // Zero is not written, as LoadState reads a missing "check" as 0: a row "Red" that is
        // checked but not selected gets an id and a check and no "selected".
        if (check != 0)
            saved->SetAttributeInt(KString::FromLiteral("check"), check);
        if (selected)
            saved->SetAttribute(KString::FromLiteral("selected"), KString::FromLiteral("1"));
        wrote = true;
    }
    return wrote;
}

void KListBoxBase::LoadState(KXMLItem* element)
{
    KControl::LoadState(element);
    TreeLock tree(this, TreeLockExclusive);
    // Done before the null test, so loading an empty state still resets the marks.
    ClearItemMarks();
    if (element == nullptr || !HasItemList())
        return;
    // The text is looked up first; when no row has it, SelectItem refuses the index and the
    // current row stays.
    if (HasAttribute(element, "selected"))
        SelectItem(FindItemByText(element->GetAttributeOrDefault(KString::FromLiteral("selected"), KString())), true);
    if (!GetItemChecksFlag() && !GetMultiSelectFlag())
        return;
    const KString itemName = KString::FromLiteral("item");
    const KString idName = KString::FromLiteral("id");
    std::unique_ptr<TextIndex> index;
    for (int32_t i = 0; i < element->GetSubItemCount(); ++i)
    {
        KXMLItem* saved = element->GetSubItemAt(i);
        if (saved->GetName() != itemName)
            continue;
        // Built at the first saved item, so a state without items does not pay for the walk over
        // the list.
        if (index == nullptr)
            index = std::make_unique<TextIndex>(*this);
        const int32_t found = index->Find(saved->GetAttributeOrDefault(idName, KString()));
        // Entries for rows that no longer exist are skipped.
        if (found < 0)
            continue;
        // Rows without a check box do not take a saved check. If one id occurs twice, both entries
        // lead to the same row and the later one wins.
        if (GetItemChecksFlag() && Item::HasCheckBoxOf(ItemFlags(found)))
            SetItemCheck(found, KReadIntAttribute(saved, "check", 0), true);
        SetItemSelected(found, KReadIntAttribute(saved, "selected", 0) != 0, true);
    }
}

// ---------------------------------------------------------------- help

void KListBoxBase::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    if (element == nullptr)
        return;
    // The help depends on the options set at the time of the call: multi-select changes the
    // control's name and adds the Ctrl and Shift lines, and movable items add the drag line.
    const bool multi = GetMultiSelectFlag();
    element->SetAttribute(KString::FromLiteral("controlname"),
                          KTranslate(KString(multi ? "Multi-selection listbox" : "Listbox")));
    AddUsageLine(element, "<control>Left mouse button</control> selects an item. If you click on a check-box, the "
                          "item will be checked/unchecked.");
    if (GetItemsMovableFlag())
        AddUsageLine(
            element,
            "<control>Left mouse button drag</control> changes the order of items by moving selected item(s).");
    AddUsageLine(element, "<control>Mouse-wheel</control> scrolls the view.");
    AddUsageLine(element, "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> "
                          "move the selection.");
    AddUsageLine(element, "<control>Space</control> checks or unchecks selected item(s).");
    AddUsageLine(element, "<control>Home</control> key selects the first item, <control>End</control> selects the "
                          "last one.");
    if (multi)
    {
        AddUsageLine(element, "<control>Click with Ctrl</control> switches items selection state.");
        AddUsageLine(element,
                     "<control>Click with Shift</control> selects all items from the clicked one to the selected one.");
    }
}
