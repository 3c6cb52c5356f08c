/*
 * Shows the entries of one folder as rows and lets the user rename or delete the current file.
 * SetDirectory reads the folder into items that hold both the real name and the shown text, then
 * sorts them; Refresh repeats that and finds the old row again by name. File operations use the
 * real name, while sorting and prompts use the shown text. Both commands change the disk first and
 * the rows afterwards, so a failed operation leaves the rows as they were. Methods that touch the
 * rows take the tree lock, shared for reading and exclusive for changes.
 */
#include "ui/lists/KFileListBox.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KSort.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

// The framework's text prompt, with the edit's default character filter.
bool AskWithTextDialog(KControl* owner, const KString& prompt, KString& text)
{
    return KEditTextDialog::AskText(KContentDataRef(prompt, KContentData::DefaultTextFormat), text, true, owner,
                                    KString(), nullptr, false);
}

// Returns a reference to one variable shared by every list, so SetTextPrompt replaces the prompt
// by assigning through it. The static is set up at the first call.
KFileListBox::TextPrompt& Prompt()
{
    static KFileListBox::TextPrompt prompt = &AskWithTextDialog;
    return prompt;
}

// Files before folders, then the shown texts without regard to case.
int CompareItems(const KFileListBoxItem* a, const KFileListBoxItem* b)
{
    // Kind decides before text: a folder "a" sorts after a file "z". Texts that differ only in
    // case compare as equal, so this function sets no order between them.
    if (a->IsFolder() != b->IsFolder())
        return a->IsFolder() ? 1 : -1;
    return KStringUtils::CompareNoCase(a->displayText, b->displayText);
}

// A new name the user typed, made fit to be one entry of the folder: blanks in front and control
// characters and blanks behind go; empty when nothing (or only "." or "..") is left.
KString CleanTypedName(KString typed)
{
    typed.TrimLeft();
    typed.TrimRight();
    // The check comes after trimming so that a typed " .. " is caught too. Callers treat the empty
    // result as nothing entered.
    if (typed == KString(".") || typed == KString(".."))
        return KString();
    return typed;
}

[[noreturn]] void RaiseRenameFailure(const KString& from, const KString& to)
{
    // The pattern is translated before the names are filled in, so the translation lookup sees the
    // fixed text and not a file name.
    KRaiseUntranslated(
        KFormatterRef(KTranslate(KString("Could not rename file \"{0}\" to \"{1}\"."))).Arg(from).Arg(to).GetText());
}

}  // namespace

// ---------------------------------------------------------------- items

KFileListBoxItem::KFileListBoxItem(const KString& itemName, const KString& itemDisplayText, bool isFolder)
    : name(itemName), displayText(itemDisplayText), kind(isFolder ? FolderBit : 0)
{
}

KFileListBoxItem::~KFileListBoxItem() = default;

// A row's own picture wins and ends the method early. Otherwise folders get a standard icon in
// every case, but files only when the list is a KFileListBox that shows icons; for any other
// control the cast gives null and the file has no icon.
KContentDataRef KFileListBoxItem::GetContent(KControl* list, uint32_t) const
{
    KContentDataRef content(displayText, KContentDataRef::ValueDisplayWord);
    KContentData& data = content.Edit();
    if (!icon.IsEmpty())
    {
        // The content only borrows the picture: the item outlives every paint of its row.
        data.SetBitmap(const_cast<KBitmap*>(&icon));
        data.textPictureSpacing = 1;
        return content;
    }
    const auto* files = dynamic_cast<const KFileListBox*>(list);
    if (IsFolder() || (files != nullptr && files->GetShowIcons()))
        data.SetIcon(KPathStdIcon(IsFolder()));
    return content;
}

// Explicit instantiation: the template's members for this item list are generated in this source
// file.
template class KListBoxT<KFileListBoxItemList>;

// ---------------------------------------------------------------- the list

KFileListBox::KFileListBox(KControl* parent, const KString& id, bool listFolders, bool showIcons)
    : KListBoxT<KFileListBoxItemList>(parent, id), listFolders_(listFolders), showIcons_(showIcons)
{
    SetItemList(new KFileListBoxItemList());
    // The height is only ever raised: a setting already at or above the minimum is kept.
    if (showIcons_ && GetItemHeightSetting() < MinimalIconItemHeight)
        SetItemHeight(MinimalIconItemHeight);
}

KFileListBox::~KFileListBox() = default;

KFileListBox::TextPrompt KFileListBox::SetTextPrompt(TextPrompt prompt)
{
    TextPrompt previous = Prompt();
    Prompt() = prompt;
    return previous;
}

KString KFileListBox::GetDisplayName(const KFileListBoxItem& item) const
{
    if (!item.IsFolder() && KFileFilters::HaveSinglePattern(filters_))
        return KFileNameForDisplay(KFile::GetFileTitle(item.name));
    return KFileNameForDisplay(item.name);
}

// Builds a row from the folder in folder_, so SetDirectory has to store the new folder before
// calling this. The item keeps the full name even when the shown text loses its extension. It is
// allocated here and goes into the list, where DeleteItems frees it.
KFileListBoxItem* KFileListBox::MakeItem(const KString& name, bool isFolder, bool singlePattern)
{
    KString shown = !isFolder && singlePattern ? KFile::GetFileTitle(name) : name;
    auto* item = new KFileListBoxItem(name, KFileNameForDisplay(shown), isFolder);
    // A bad picture only costs the item its icon (the lookup never raises).
    if (isFolder && showIcons_)
        KLoadPathIcon(KFile::JoinPath(folder_, name), item->icon, IconSize);
    return item;
}

void KFileListBox::SortForReading()
{
    KFileListBoxItemList* list = GetItemList();
    // The sort takes the first and last index, both inclusive. The count check keeps an empty list
    // from passing -1 as the last one.
    if (list != nullptr && list->Count() > 1)
        KQuickSort(list->Items(), 0, list->Count() - 1, CompareItems);
}

void KFileListBox::SortItems()
{
    TreeLock tree(this, TreeLockExclusive);
    KFileListBoxItemList* list = GetItemList();
    if (list != nullptr)
        KCocktailSort(list->Items(), list->Count(), CompareItems);
}

// Replaces all rows with the entries of the folder and returns false if reading raised an
// exception. The filter list is kept as a pointer and used again by Refresh, the shown names and
// renaming, so it must outlive its use here.
bool KFileListBox::SetDirectory(const KString& folderPath, const KFileFilterList* filters)
{
    TreeLock tree(this, TreeLockExclusive);
    folder_ = folderPath;
    filters_ = filters;
    if (GetItemList() == nullptr)
        SetItemList(new KFileListBoxItemList());
    DeleteItems(false);
    bool listed = true;
    try
    {
        KFileExtensionFilter extensions;
        KFileFilters::MakeExtensionFilter(filters, extensions);
        // Counted once for the whole listing and handed to each MakeItem call.
        const bool single = KFileFilters::HaveSinglePattern(filters);
        // One reading of the folder gives both kinds of entries.
        KFileEnumerator listing(folderPath, listFolders_, true, extensions.GroupCount() > 0 ? &extensions : nullptr);
        KFileListBoxItemList* list = GetItemList();
        KFileEnumerator::Entry entry;
        while (listing.Next(entry))
            list->Add(MakeItem(entry.name, entry.isFolder != 0, single));
    }
    catch (const KException&)
    {
        // A folder that is gone or is no folder shows as empty; what was read stays.
        listed = false;
    }
    // Stands after the handler so that rows read before a failure are sorted as well.
    SortForReading();
    // Index 0 is set even for an empty folder; GetSelectedItem checks it against the count and
    // returns null then.
    SetCurrentIndexField(0);
    SetAnchorIndexField(0);
    SetFirstVisibleIndex(0);
    Actualise();
    return listed;
}

void KFileListBox::Refresh()
{
    TreeLock tree(this, TreeLockExclusive);
    const KFileListBoxItem* current = GetSelectedItem();
    // The name is copied because SetDirectory deletes the item that current points to.
    const KString name = current != nullptr ? current->name : KString();
    const KString folder = folder_;
    SetDirectory(folder, filters_);
    const int32_t index = name.IsEmpty() ? -1 : FindItem(name);
    // If the entry has gone, the first row set by SetDirectory stays current.
    if (index >= 0)
        SelectOnly(index, false);
}

// This is the row at the current index, whatever the ItemSelected flags say in a multi-select
// list. The list keeps ownership, so the pointer is dead once the rows are reloaded.
KFileListBoxItem* KFileListBox::GetSelectedItem() const
{
    TreeLock tree(this, TreeLockShared);
    const KFileListBoxItemList* list = GetItemList();
    const int32_t index = GetCurrentIndex();
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    return (*list)[index];
}

KString KFileListBox::GetSelectedFileName() const
{
    TreeLock tree(this, TreeLockShared);
    const KFileListBoxItem* item = GetSelectedItem();
    return item != nullptr && !item->IsFolder() ? item->name : KString();
}

KString KFileListBox::GetSelectedItemName() const
{
    TreeLock tree(this, TreeLockShared);
    const KFileListBoxItem* item = GetSelectedItem();
    return item != nullptr ? item->displayText : KString();
}

// Empty for a folder row as well as for no row, since GetSelectedFileName answers only for files.
// OnRename and OnDelete rely on that to act on files alone.
KString KFileListBox::GetSelectedItemPath() const
{
    TreeLock tree(this, TreeLockShared);
    const KString name = GetSelectedFileName();
    return name.IsEmpty() ? KString() : KFile::JoinPath(folder_, name);
}

int32_t KFileListBox::FindItem(const KString& name) const
{
    TreeLock tree(this, TreeLockShared);
    const KFileListBoxItemList* list = GetItemList();
    if (list == nullptr)
        return -1;
    // The exact name first: two entries may differ only in letter case.
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i]->name == name)
            return i;
    return KListFindByName(*list, name);
}

// Sets or clears the flag on all rows and leaves their other flags alone; a single-select list is
// not touched. At most one event is posted for the whole list, even if no flag changed.
void KFileListBox::MarkItems(bool selected, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!GetMultiSelectFlag())
        return;
    if (KFileListBoxItemList* list = GetItemList())
        for (KFileListBoxItem* item : *list)
            item->flags = selected ? uint8_t(item->flags | KListBoxItemBaseWithFeatures::ItemSelected)
                                   : uint8_t(item->flags & ~KListBoxItemBaseWithFeatures::ItemSelected);
    if (notify)
        PostNotifyEvent(OnSelectionChange());
    Invalidate();
}

// With keep set the item objects are not deleted here, only taken off the list, so someone else
// must hold and free them.
void KFileListBox::DeleteItems(bool keep)
{
    TreeLock tree(this, TreeLockExclusive);
    KFileListBoxItemList* list = GetItemList();
    if (list == nullptr)
        return;
    if (!keep)
        for (KFileListBoxItem* item : *list)
            delete item;
    list->Clear();
}

// An invalid index is ignored, so callers can pass a FindItem result of -1 directly. In a
// multi-select list the flags are cleared first, then current row, anchor and flag all move to the
// one row.
void KFileListBox::SelectOnly(int32_t index, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!IsValidIndex(index))
        return;
    if (!GetMultiSelectFlag())
    {
        SelectItem(index, notify);
        return;
    }
    for (KFileListBoxItem* item : *GetItemList())
        item->flags = uint8_t(item->flags & ~KListBoxItemBaseWithFeatures::ItemSelected);
    SetCurrentIndexField(index);
    SetAnchorIndexField(index);
    GetItem(index)->flags |= KListBoxItemBaseWithFeatures::ItemSelected;
    EnsureVisible(index);
    Invalidate();
    if (notify)
        PostNotifyEvent(OnSelectionChange());
}

// ---------------------------------------------------------------- commands

void KFileListBox::AddButtons(KLayout* layout)
{
    TreeLock tree(this, TreeLockExclusive);
    // Without a layout from the caller, a bottom layout is created on the list itself.
    if (layout == nullptr)
        layout = new KLayoutBottom(this);
    layout->AddControl(new KButton(this, KString("rename"),
                                   KContentDataRef(KTranslate(KString("Rename")), KContentDataRef::ValueDisplayWord),
                                   this, &KFileListBox::OnRename));
    layout->AddControl(new KButton(this, KString("delete"),
                                   KContentDataRef(KTranslate(KString("Delete")), KContentDataRef::ValueDisplayWord),
                                   this, &KFileListBox::OnDelete));
}

// The path and shown text are read before the prompt opens. With the single pattern "wav",
// renaming "song.wav" to a typed "tune" gives "tune.wav" in the same folder. Cancelling, or a name
// that is empty after cleaning, changes nothing.
void KFileListBox::OnRename(KOnClickParams*)
{
    const KString oldPath = GetSelectedItemPath();
    const KString shown = GetSelectedItemName();
    const bool folder = KFile::DirectoryExists(oldPath);
    const KString prompt =
        KFormatterRef(KTranslate(KString(folder ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to")))
            .Arg(shown)
            .GetText();
    KString typed = shown;
    if (Prompt() == nullptr || !Prompt()(this, prompt, typed))
        return;
    try
    {
        KString name = CleanTypedName(typed);
        if (name.IsEmpty())
            return;
        // Completion comes after cleaning, as blanks left at the end would otherwise sit between
        // the name and its extension.
        name = KFileFilters::CompleteName(name, filters_);
        // One entry of this folder: a separator would move the entry elsewhere.
        if (oldPath.IsEmpty() || name.IndexOf('/') >= 0)
            RaiseRenameFailure(oldPath, name);
        KFile::Rename(oldPath, KFile::JoinPath(KExtractFilePath(oldPath), name));
        {
            // Taken only now, so this method does not hold the exclusive lock while the prompt is
            // open or the file is being renamed.
            TreeLock tree(this, TreeLockExclusive);
            if (KFileListBoxItem* item = GetSelectedItem())
            {
                // The name must be set first because GetDisplayName derives the shown text from
                // it.
                item->name = name;
                item->displayText = GetDisplayName(*item);
            }
            SortItems();
            // Sorting may have moved the row, so it is looked up again by its new name.
            SelectOnly(FindItem(name), false);
        }
    }
    catch (const KException& e)
    {
        KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), this, KString());
    }
    Actualise();
}

void KFileListBox::OnDelete(KOnClickParams*)
{
    const KString path = GetSelectedItemPath();
    const KString shown = GetSelectedItemName();
    const bool folder = KFile::DirectoryExists(path);
    const KString question =
        KFormatterRef(KTranslate(KString(folder ? "Are you sure you want to delete directory \"{0}\" and all "
                                                  "subdirectories?"
                                                : "Are you sure you want to delete file \"{0}\"?")))
            .Arg(shown)
            .GetText();
    // Plain text: a name is never read as mark-up.
    if (KAskQuestion(KContentDataRef(question, KContentData::DefaultTextFormat), this, false, KString()))
    {
        try
        {
            // The list deletes files only: a folder row (whose path is empty) is refused by the
            // file service and reported.
            KFile::DeleteFile(path);
            // Reached only when the deletion raised nothing; otherwise the row stays in the list.
            RemoveItemAt(GetCurrentIndex());
        }
        catch (const KException& e)
        {
            KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), this, KString());
        }
    }
    Actualise();
}
