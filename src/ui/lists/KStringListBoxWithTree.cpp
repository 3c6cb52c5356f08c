#include "ui/lists/KStringListBoxWithTree.h"

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "plugin/KContentData.h"
#include "ui/controls/KSplitter.h"

namespace
{
// The escape of the folder keys: "#" and "\" inside a part are preceded by it.
constexpr char16_t KeyEscape = u'\\';

// Window kind of dialogs over their owner.
constexpr int32_t DialogWindowKind = 1;

// The least client sizes of the parts.
constexpr int32_t TreeMinimalWidth = 200;
constexpr int32_t TreeMinimalHeight = 200;
constexpr int32_t ListMinimalWidth = 200;
constexpr int32_t ListMinimalHeight = 200;
constexpr int32_t SingleListMinimalWidth = 300;
constexpr int32_t SingleListMinimalHeight = 200;

void AppendKeyPart(KString& key, const KString& part)
{
    for (int32_t i = 0; i < part.Length(); ++i)
    {
        const char16_t c = part.CharAt(i);
        if (c == KStringListBoxWithTree::KeySeparator || c == KeyEscape)
            key.AppendChar(KeyEscape);
        key.AppendChar(c);
    }
}

void PrepareList(KStringListBoxWithTree::StringListBox* list, KStringListBoxItemList* items, int32_t width,
                 int32_t height)
{
    list->SetItemList(items);
    list->SetOwnsItemsFlag(false);
    list->SetMinimalClientSize(width, height);
}
}  // namespace

// ---------------------------------------------------------------- construction

KStringListBoxWithTree::KStringListBoxWithTree(KControl* parent, const KString& id, const KString& rootCaption)
    : KContainer(parent, id)
{
    splitter_ = new KSplitter(this, KString::FromLiteral("splitter"), false);
    splitter_->SetDimensions(2, 1);
    SetClientControl(splitter_);

    tree_ = new KTreeControl(splitter_, KString::FromLiteral("tree"));
    KTreeControlItem* root = tree_->CreateRoot();
    root->SetContent(KContentDataRef(rootCaption, KContentDataRef::ValueDisplayWord));
    tree_->SetShowRootFlag(true);
    tree_->SetMinimalClientSize(TreeMinimalWidth, TreeMinimalHeight);
    tree_->OnSelectionChange().AddHandler(this, &KStringListBoxWithTree::OnTreeSelection);

    list_ = new StringListBox(splitter_, KString::FromLiteral("list"));
    singleList_ = new StringListBox(this, KString::FromLiteral("listsingle"));
    PrepareList(list_, &shownItems_, ListMinimalWidth, ListMinimalHeight);
    PrepareList(singleList_, &shownItems_, SingleListMinimalWidth, SingleListMinimalHeight);

    splitter_->SetCell(0, 0, tree_);
    splitter_->SetCell(1, 0, list_);
}

KStringListBoxWithTree::~KStringListBoxWithTree()
{
    folders_.Clear();
    // The lists outlive this part of the control: they must not keep the rows' list.
    list_->SetItemList(nullptr);
    singleList_->SetItemList(nullptr);
    for (Entry* entry : entries_)
        delete entry;
    entries_.Clear();
    DeleteShownItems();
}

void KStringListBoxWithTree::DeleteShownItems()
{
    for (KStringListBoxItem* item : shownItems_)
        delete item;
    shownItems_.Clear();
}

// ---------------------------------------------------------------- slots

void KStringListBoxWithTree::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    const bool folders = HasFolders();
    // Hide first, so that the client never switches to a hidden control.
    (folders ? static_cast<KControl*>(singleList_) : splitter_)->SetVisible(false);
    KControl* shown = folders ? static_cast<KControl*>(splitter_) : singleList_;
    shown->SetVisible(true);
    if (GetClientControl() != shown)
        SetClientControl(shown);
    Actualise();
    KContainer::Layout();
    // As a window: the first layout grows the root to its minimal size, and its system window
    // (made 1 x 1) has to follow, or it would show and take input in one pixel only.
    if (IsRoot())
    {
        KControlServices& services = KGetControlServices();
        if (services.HasSystemWindow(this))
        {
            KRect shownRect{0, 0, -1, -1};
            services.GetWindowRect(this, shownRect);
            const int32_t width = GetEffectiveWidth(), height = GetEffectiveHeight();
            if (shownRect.right - shownRect.left + 1 != width || shownRect.bottom - shownRect.top + 1 != height)
                SetWindowRect(
                    KRect{shownRect.left, shownRect.top, shownRect.left + width - 1, shownRect.top + height - 1});
        }
    }
}

void KStringListBoxWithTree::Actualise()
{
    TreeLock tree(this, TreeLockExclusive);
    DeleteShownItems();
    // Before the tree has laid itself out it has no selection yet; its default is the root.
    const KTreeControlItem* folder = tree_->GetSelectedItem();
    if (folder == nullptr)
        folder = tree_->GetRootItem();
    for (Entry* entry : entries_)
        if (entry->folder == folder)
        {
            auto* item = new KStringListBoxItem(entry->name, ShownItemFlags);
            item->attachment.object = entry;
            item->attachment.mode = KOwnedObjectSlot::NotOwned;
            shownItems_.Add(item);
        }
    list_->Actualise();
    singleList_->Actualise();
}

void KStringListBoxWithTree::OnTreeSelection(KOnNotifyParams*) { Actualise(); }

// ---------------------------------------------------------------- entries

KString KStringListBoxWithTree::MakeFolderKey(const KStringList& parts, int32_t count)
{
    KString key;
    for (int32_t i = 0; i < count && i < parts.Count(); ++i)
    {
        if (i > 0)
            key.AppendChar(KeySeparator);
        AppendKeyPart(key, parts[i]);
    }
    return key;
}

KTreeControlItem* KStringListBoxWithTree::FindFolder(const KString& key) const
{
    KTreeControlItem* folder = nullptr;
    return folders_.Lookup(key, folder) ? folder : nullptr;
}

bool KStringListBoxWithTree::HasFolders() const
{
    const KTreeControlItem* root = tree_->GetRootItem();
    return root != nullptr && root->HasChildren();
}

void KStringListBoxWithTree::AddEntry(const KStringList& nameParts, int32_t value)
{
    if (nameParts.IsEmpty())
        return;
    TreeLock tree(this, TreeLockExclusive);
    const KString name = nameParts.Last();
    // A folder without a name could be neither told apart nor found again in a saved state.
    KStringList path;
    for (int32_t i = 0; i + 1 < nameParts.Count(); ++i)
        if (!nameParts[i].IsEmpty())
            path.Add(nameParts[i]);

    KTreeControlItem* folder = tree_->GetRootItem();
    if (!path.IsEmpty())
    {
        if (KTreeControlItem* known = FindFolder(MakeFolderKey(path, path.Count())))
            folder = known;
        else
            for (int32_t depth = 1; depth <= path.Count(); ++depth)
            {
                const KString prefix = MakeFolderKey(path, depth);
                KTreeControlItem* next = FindFolder(prefix);
                if (next == nullptr)
                {
                    next = new KTreeControlItem();
                    next->SetContent(KContentDataRef(path[depth - 1], KContentDataRef::ValueDisplayWord));
                    next->SetFlags(FolderFlags);
                    folder->AddChild(next);
                    folders_.Insert(prefix, next);
                }
                folder = next;
            }
    }
    entries_.Add(new Entry(folder, name, value));
}

// ---------------------------------------------------------------- selection

const KStringListBoxWithTree::Entry* KStringListBoxWithTree::EntryOf(const KStringListBoxItem* item)
{
    return item != nullptr ? dynamic_cast<const Entry*>(item->attachment.object) : nullptr;
}

int32_t KStringListBoxWithTree::RowOfEntry(const Entry* entry) const
{
    for (int32_t i = 0; i < shownItems_.Count(); ++i)
        if (EntryOf(shownItems_[i]) == entry)
            return i;
    return -1;
}

int32_t KStringListBoxWithTree::SelectValue(int32_t value)
{
    TreeLock tree(this, TreeLockExclusive);
    const Entry* found = nullptr;
    for (const Entry* entry : entries_)
        if (entry->value == value)
        {
            found = entry;
            break;
        }
    if (found == nullptr)
        KRaise(KString::FromLiteral("Unknown item to set."));
    tree_->SetSelectedItem(found->folder, false);
    Actualise();
    // The row of this very entry: two entries of one name in one folder are told apart by value.
    const int32_t row = RowOfEntry(found);
    list_->SelectItem(row, false);
    singleList_->SelectItem(row, false);
    return row;
}

KStringListBoxWithTree::StringListBox* KStringListBoxWithTree::GetShownList() const
{
    return HasFolders() ? list_ : singleList_;
}

int32_t KStringListBoxWithTree::GetSelectedValue() const
{
    TreeLock tree(this, TreeLockShared);
    const StringListBox* list = GetShownList();
    const int32_t row = list->GetCurrentIndex();
    if (!list->IsValidIndex(row))
        return 0;
    const Entry* entry = EntryOf(list->GetItem(row));
    return entry != nullptr ? entry->value : 0;
}

// ---------------------------------------------------------------- the window

KStringListBoxWithTreeWindow::KStringListBoxWithTreeWindow(const KString& id, const KString& caption,
                                                           const KString& rootCaption)
    : KStringListBoxWithTree(nullptr, id, rootCaption)
{
    InitWindow(nullptr, caption, DialogWindowKind, KPoint{0, 0}, 1, 1, 0);
    {
        TreeLock tree(this, TreeLockExclusive);
        SetSaveSubControlStateFlag(false);
        SetShowHelp(uint8_t(GetHelpFlags() & ~HelpButton));
    }
    GetList()->OnDoubleClick().AddHandler(this, &KStringListBoxWithTreeWindow::OnListDoubleClick);
    GetSingleList()->OnDoubleClick().AddHandler(this, &KStringListBoxWithTreeWindow::OnListDoubleClick);
    buttons_.CreateOkCancel(this, true);
}

KStringListBoxWithTreeWindow::~KStringListBoxWithTreeWindow() = default;

void KStringListBoxWithTreeWindow::OnListDoubleClick(KOnClickParams* params)
{
    StringListBox* list = GetShownList();
    if (params == nullptr || params->sender != list)
        return;
    // The click is in window coordinates; a double click below the last row accepts nothing.
    const int32_t row = list->GetItemAt(params->x - list->GetWindowPositionX(), params->y - list->GetWindowPositionY());
    if (!list->IsValidIndex(row) || row != list->GetCurrentIndex())
        return;
    Close(1);
}
