// The directory tree: root and paths, opening and closing folders, restored states, and the
// folder commands with their buttons and the drives menu.
#include "ui/lists/KDirectoryTreeControl.h"

#include <vector>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

// Instantiates the whole tree template for this node type here, so members that nothing calls yet
// are compiled as well.
template class KTreeControlT<KDirectoryTreeDynamic>;

namespace
{
// What a place button carries under its tag.
class PlaceKind : public KObject
{
public:
    // Wraps the number in a KObject so that it can be attached to a button's tags and found again
    // by type in OnPlaceButton.
    explicit PlaceKind(int32_t value) : kind(value) {}
    int32_t kind;
};

KContentDataRef PlainText(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

KContentDataRef Caption(const char* text)
{
    return KContentDataRef(KTranslate(KString(text)), KContentDataRef::ValueDisplayWord);
}

KString Format(const char* pattern, const KString& argument)
{
    return KFormatterRef(KTranslate(KString(pattern))).Arg(argument).GetText();
}

[[noreturn]] void RaiseInvalidName(const KString& name)
{
    // Format has already translated the text and put the name in, so it is raised through the
    // untranslated variant. Callers may rely on the name being valid after their check, because
    // this does not return.
    KRaiseUntranslated(Format("The directory name \"{0}\" cannot be used: a name must not be empty, \".\" or "
                              "\"..\" and must not contain \"/\".",
                              KFileNameForDisplay(name)));
}
}  // namespace

// ---------------------------------------------------------------- construction

KDirectoryTreeControl::KDirectoryTreeControl(KControl* parent, const KString& id, const KString& rootPath,
                                             bool listFiles, bool showIcons)
    : KTreeControlT<KDirectoryTreeDynamic>(parent, id)
{
    // The height is only ever raised: a style with taller rows keeps its own.
    if (showIcons && GetRowHeight() < MinimalIconRowHeight)
        SetRowHeight(MinimalIconRowHeight);
    const uint8_t options = uint8_t((listFiles ? Node::OptionFiles : 0) | (showIcons ? Node::OptionIcons : 0));
    InstallRoot(new Node(rootPath, options));
}

KDirectoryTreeControl::~KDirectoryTreeControl()
{
    driveIcons_.clear();
    driveNames_.Clear();
    // Only a menu made by ShowDrivesMenu, which sets the flag together with the pointer, is
    // deleted here.
    if (ownsDrivesMenu_)
        delete drivesMenu_;
    drivesMenu_ = nullptr;
    rootCaption_.Release();
}

KContentDataRef KDirectoryTreeControl::MakeRootCaption()
{
    return Node::MakeCaption(KTranslate(KString("Root")), KStdFontItalic);
}

// The one way a new root enters the tree, used by the constructor and SetRootPath. The root is
// opened and its first level read before the final Actualise. The caption goes back to the
// standard "Root", so a caption set through SetNodeContent has to be set again after a change of
// root.
void KDirectoryTreeControl::InstallRoot(KDirectoryTreeDynamic* root)
{
    TreeLock tree(this, TreeLockExclusive);
    SetOwnsRootFlag(true);
    SetRoot(root);
    root->SetOpen(true);
    root->LoadChildren();
    SetNodeContent(MakeRootCaption());
    Actualise();
}

void KDirectoryTreeControl::SetNodeContent(const KContentDataRef& content)
{
    TreeLock tree(this, TreeLockExclusive);
    rootCaption_ = content;
    if (Node* root = GetRoot())
    {
        root->SetContent(content);
        InvalidateItem(root);
    }
}

void KDirectoryTreeControl::SetRootPath(const KString& path, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    // Taken from the old root before InstallRoot replaces it, so files and icons stay shown as
    // before. With no root, after ClearTree, the new one shows icons and no files.
    const uint8_t options = GetRoot() != nullptr ? GetRoot()->GetOptions() : uint8_t(Node::OptionIcons);
    InstallRoot(new Node(path, options));
    if (notify)
    {
        PostNotify();
        PostNotifyEvent(OnSelectionChange());
    }
}

void KDirectoryTreeControl::ClearTree()
{
    TreeLock tree(this, TreeLockExclusive);
    if (KTreeControlItem* root = GetRootItem())
    {
        // Deleted here whatever the owns-root flag says.
        const bool owns = GetOwnsRootFlag();
        // The flag is off while the root is detached, so that the delete below is the only one;
        // afterwards the flag gets its former value back for the next root.
        SetOwnsRootFlag(false);
        SetRoot(nullptr);
        SetOwnsRootFlag(owns);
        delete root;
    }
    Invalidate();
}

// ---------------------------------------------------------------- opening and closing

void KDirectoryTreeControl::LoadOpenNodes(KDirectoryTreeDynamic* node)
{
    // Reads the contents of the node and of all open folders below it, using a list of pending
    // nodes instead of recursion, so deep trees do not use up the call stack. A closed folder is
    // passed over with everything under it, which keeps the disk reads to what can be seen.
    if (node == nullptr)
        return;
    std::vector<Node*> pending{node};
    while (!pending.empty())
    {
        Node* current = pending.back();
        pending.pop_back();
        // A root that is not shown counts as open, since its children are the top rows whatever
        // its own open flag says.
        const bool hiddenRoot = current == GetRoot() && !GetShowRootFlag();
        if (!current->IsOpen() && !hiddenRoot)
            continue;
        current->LoadChildren();
        for (int32_t i = 0; i < current->GetChildCount(); ++i)
            pending.push_back(current->GetChildNode(i));
    }
}

void KDirectoryTreeControl::ToggleOpen(KTreeControlItem* item)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(item))
        return;
    auto* node = Cast(item);
    // A leaf has nothing to open, so it returns without posting the item-open notification.
    // Closing posts it just as opening does.
    if (node->IsLeaf())
        return;
    if (node->IsOpen())
    {
        // No pointer into the children survives them.
        ForgetItemsBelow(node);
        node->SetOpen(false);
        node->DiscardChildren();
    }
    else
    {
        node->SetOpen(true);
        node->LoadChildren();
        // Asked again because reading the folder can show that it has nothing to list.
        if (!node->IsLeaf())
        {
            // The last child is scrolled to first and the folder second, so when both do not fit,
            // the folder's own row is the one in view.
            ScrollIntoView(node->GetLastChild());
            ScrollIntoView(node);
        }
    }
    Actualise();
    PostItemOpen(node);
}

void KDirectoryTreeControl::LoadItemState(KTreeControlItem* item, KXMLItem* element)
{
    TreeLock tree(this, TreeLockExclusive);
    // The base restores the open flags first; LoadOpenNodes then reads the folders that are open
    // by them. In the other order the newly opened folders would stay unread.
    KTreeControlT<KDirectoryTreeDynamic>::LoadItemState(item, element);
    if (Owns(item))
        LoadOpenNodes(Cast(item));
}

void KDirectoryTreeControl::LoadState(KXMLItem* element)
{
    TreeLock tree(this, TreeLockExclusive);
    // Without an element the reset is skipped and the tree keeps its open folders; the base call
    // and the reading of open nodes still run.
    if (element != nullptr)
        if (Node* root = GetRoot())
        {
            // The saved folders are looked up in the folder as it is now.
            ForgetItemsBelow(root);
            root->ForgetContents();
            root->SetOpen(false);
            root->SetCheckState(0);
        }
    KTreeControlT<KDirectoryTreeDynamic>::LoadState(element);
    LoadOpenNodes(GetRoot());
    Actualise();
}

// Puts a folder back to closed and unchecked and drops what was known below it. References to
// items below go before the items themselves, as in ToggleOpen. The direct children are then read
// afresh although the folder stays closed.
void KDirectoryTreeControl::ClearItemStates(KDirectoryTreeDynamic* node)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!Owns(node))
        return;
    node->SetCheckState(0);
    node->SetOpen(false);
    ForgetItemsBelow(node);
    node->ForgetContents();
    node->LoadChildren();
    Actualise();
}

// ---------------------------------------------------------------- paths

KString KDirectoryTreeControl::GetRootPath() const
{
    TreeLock tree(this, TreeLockShared);
    return GetRoot() != nullptr ? GetRoot()->GetRootPath() : KString();
}

KString KDirectoryTreeControl::GetSelectedPath() const
{
    TreeLock tree(this, TreeLockShared);
    return GetSelected() != nullptr ? GetSelected()->GetPath() : KString();
}

KString KDirectoryTreeControl::GetPathOf(const KDirectoryTreeDynamic* node) const
{
    TreeLock tree(this, TreeLockShared);
    return node != nullptr ? node->GetPath() : GetRootPath();
}

// Walks down one name at a time, reading each folder on the way but opening none; SelectPath does
// the opening. An empty path gives the root. When a name is missing, takeDeepest gives the last
// folder reached, otherwise the result is null: with "a/b/c" and no "c", that is "b" or null.
KDirectoryTreeDynamic* KDirectoryTreeControl::FindPath(const KString& relativePath, bool takeDeepest)
{
    TreeLock tree(this, TreeLockExclusive);
    Node* node = GetRoot();
    if (node == nullptr)
        return nullptr;
    int32_t start = 0;
    const int32_t length = relativePath.Length();
    // Below the whole file system the first step is the drive.
    if (node->GetRootPath().IsEmpty() && length > 0 && relativePath.CharAt(0) == '/')
    {
        // With an empty root path, "/home/x" first steps to the child named "/", then start = 1
        // leaves "home" and "x" for the loop.
        node->LoadChildren();
        const int32_t drive = node->FindChild(KString("/"));
        if (drive < 0)
            return takeDeepest ? node : nullptr;
        node = node->GetChildNode(drive);
        start = 1;
    }
    while (start < length)
    {
        // For "a/b" the first round takes "a" and sets start to 2; the second finds no slash,
        // takes "b" up to length 3 and sets start to 4, which ends the loop. Empty parts are
        // skipped, so "a//b/" leads to the same node.
        int32_t end = relativePath.IndexOf('/', start);
        if (end < 0)
            end = length;
        const KString part = relativePath.Mid(start, end - start);
        start = end + 1;
        if (part.IsEmpty())
            continue;
        node->LoadChildren();
        const int32_t found = node->FindChild(part);
        if (found < 0)
            return takeDeepest ? node : nullptr;
        node = node->GetChildNode(found);
    }
    return node;
}

// Compares the paths as text, without normalising them. On false, relative is left as it was.
bool KDirectoryTreeControl::MakeRelativeToRoot(const KString& fullPath, KString& relative) const
{
    const KString root = GetRootPath();
    if (root.IsEmpty())
    {
        // The leading slash is kept on purpose: FindPath needs it to recognise the drive step.
        relative = fullPath;
        return true;
    }
    if (fullPath == root)
    {
        relative = KString();
        return true;
    }
    const int32_t n = root.Length();
    const bool slashEnded = root.CharAt(n - 1) == '/';
    // The character after the root must be a slash, or a sibling with the same beginning would
    // match: under "/home/a", "/home/ab" is refused and "/home/a/x" gives "x". A root ending in a
    // slash, such as "/", has that check built in, and "/x" gives "x".
    if (fullPath.Length() <= n || fullPath.Mid(0, n) != root || (!slashEnded && fullPath.CharAt(n) != '/'))
        return false;
    relative = fullPath.Mid(slashEnded ? n : n + 1);
    return true;
}

// Selects the deepest existing folder on the path, so a path that is partly gone still lands on
// its nearest remaining ancestor.
void KDirectoryTreeControl::SelectPath(const KString& relativePath, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    Node* node = FindPath(relativePath, true);
    if (node == nullptr)
        return;
    OpenAncestors(node);
    // The opened ancestors are applied before scrolling, because the node may have had no visible
    // row until now; the second call applies the selection.
    Actualise();
    ScrollIntoView(node);
    SetSelectedItem(node, notify);
    Actualise();
}

// A path outside the root leaves the selection alone.
void KDirectoryTreeControl::SelectRelativePath(const KString& fullPath, bool notify)
{
    KString relative;
    if (MakeRelativeToRoot(fullPath, relative))
        SelectPath(relative, notify);
}

// Guards renaming and deleting. Null is refused here, so the commands can pass the selection
// without testing it. The root node, the drives and anything whose path is empty or "/" are
// refused too.
bool KDirectoryTreeControl::IsChangeable(const KDirectoryTreeDynamic* node) const
{
    if (node == nullptr || node->GetParentNode() == nullptr)
        return false;
    // A drive is the root of a whole file system.
    if (node->GetParentNode()->GetParentNode() == nullptr && node->GetParentNode()->GetRootPath().IsEmpty())
        return false;
    const KString path = node->GetPath();
    return !path.IsEmpty() && path != KString("/");
}

bool KDirectoryTreeControl::IsValidFolderName(const KString& name)
{
    // A slash would make the name a path that leads elsewhere, and a zero character would end it
    // early in system calls that take zero-terminated strings.
    return !name.IsEmpty() && name != KString(".") && name != KString("..") && name.IndexOf('/') < 0 &&
           name.IndexOf(char16_t(0)) < 0;
}

// Cuts blanks and control characters from both ends and keeps those inside: " my dir " gives "my
// dir". A name of blanks alone becomes empty, which IsValidFolderName then refuses.
KString KDirectoryTreeControl::TrimName(const KString& typed)
{
    KString name = typed;
    int32_t first = 0;
    while (first < name.Length() && (name.CharAt(first) <= ' '))
        ++first;
    int32_t last = name.Length();
    while (last > first && name.CharAt(last - 1) <= ' ')
        --last;
    return name.Mid(first, last - first);
}

void KDirectoryTreeControl::GetLogicalDrives(KStringList& drives)
{
    // An empty path lists the drives. Names are added to what the list already holds, so a caller
    // reusing a list clears it first, as ShowDrivesMenu does.
    KFileEnumerator listing(KString(), true, false);
    KFileEnumerator::Entry entry;
    while (listing.Next(entry))
        drives.Add(entry.name);
}

// ---------------------------------------------------------------- commands

void KDirectoryTreeControl::ShowError(const KString& message) { KShowErrorDialog(PlainText(message), this, KString()); }

void KDirectoryTreeControl::AddButtons(KLayout* layout)
{
    TreeLock tree(this, TreeLockExclusive);
    if (layout == nullptr)
        layout = new KLayoutBottom(this);
    layout->AddControl(
        new KButton(this, KString("create"), Caption("Create"), this, &KDirectoryTreeControl::OnCreateDirectory));
    layout->AddControl(
        new KButton(this, KString("rename"), Caption("Rename"), this, &KDirectoryTreeControl::OnRenameDirectory));
    layout->AddControl(
        new KButton(this, KString("delete"), Caption("Delete"), this, &KDirectoryTreeControl::OnDeleteDirectory));
    // The places and drives replace the root path, so they are offered only when the tree starts
    // at the whole file system. This is decided once, at this call; a later change of root neither
    // adds nor removes the row.
    if (!GetRootPath().IsEmpty())
        return;
    static constexpr struct
    {
        const char* id;
        const char* caption;
        int32_t kind;
    } places[] = {
        {"0", "Root", PlaceWholeFileSystem},
        {"1", "Documents", KFile::UserDocuments},
        {"2", "Home", KFile::User},
        {"3", "Desktop", KFile::UserDesktop},
    };
    auto* row = new KLayoutBottom(this);
    for (const auto& place : places)
    {
        auto* button =
            new KButton(this, KString(place.id), Caption(place.caption), this, &KDirectoryTreeControl::OnPlaceButton);
        // All four buttons share one handler, which tells them apart by this tag.
        button->GetTags().Attach(PlaceKindTag, new PlaceKind(place.kind), true);
        row->AddControl(button);
    }
    row->AddControl(
        new KButton(this, KString("Drives"), Caption("Drives"), this, &KDirectoryTreeControl::ShowDrivesMenu));
}

void KDirectoryTreeControl::OnPlaceButton(KOnClickParams* params)
{
    const PlaceKind* place = params != nullptr && params->sender != nullptr
                                 ? params->sender->GetTags().FindAs<PlaceKind>(PlaceKindTag)
                                 : nullptr;
    if (place == nullptr)
        return;
    try
    {
        // A kind below 0 means the whole file system, which is the empty path; the others are
        // looked up as system folders. A failure in the lookup is shown as a message.
        SetRootPath(place->kind < 0 ? KString() : KFile::GetSystemPath(place->kind), true);
    }
    catch (const KException& e)
    {
        ShowError(e.GetMessage());
    }
}

void KDirectoryTreeControl::ShowDrivesMenu(KOnClickParams*)
{
    driveNames_.Clear();
    GetLogicalDrives(driveNames_);
    auto* menu = new KMenu(this, KString());
    // The old menu goes before driveIcons_ is cleared, because its items were given plain pointers
    // to those bitmaps.
    if (ownsDrivesMenu_)
        delete drivesMenu_;
    drivesMenu_ = menu;
    ownsDrivesMenu_ = true;
    driveIcons_.clear();
    for (int32_t i = 0; i < driveNames_.Count(); ++i)
    {
        auto icon = std::make_unique<KBitmap>();
        KMenuItem* item = nullptr;
        if (KLoadPathIcon(driveNames_[i], *icon, Node::IconSize) && !icon->IsEmpty())
            item = new KMenuItem(driveNames_[i], icon.get(), i);
        else
            item = new KMenuItem(driveNames_[i], KPathStdIcon(true), i);
        // The list holds pointers, so a bitmap keeps its address when the list grows and the
        // pointer given to the item stays good. The item's command is its index in driveNames_, so
        // that list must stay unchanged until a drive is chosen.
        driveIcons_.push_back(std::move(icon));
        item->OnChosen().AddHandler(this, &KDirectoryTreeControl::OnDriveChosen);
        menu->AddItem(item);
    }
    menu->Show(this);
}

void KDirectoryTreeControl::OnDriveChosen(KOnNotifyParams* params)
{
    const auto* item = params != nullptr ? dynamic_cast<const KMenuItem*>(params->sender) : nullptr;
    if (item == nullptr)
        return;
    const int32_t index = item->GetCommand();
    if (index >= 0 && index < driveNames_.Count())
        SetRootPath(driveNames_[index], true);
}

void KDirectoryTreeControl::OnCreateDirectory(KOnClickParams*)
{
    KString typed;
    if (!KEditTextDialog::AskText(PlainText(KTranslate(KString("Enter new directory name"))), typed, true, this,
                                  KString(), nullptr, false))
        return;
    const KString name = TrimName(typed);
    KString newPath;
    try
    {
        KString base;
        {
            TreeLock tree(this, TreeLockShared);
            // Read after the prompt, since the selection may have changed while it was open. The
            // lock covers only this read, not the work on the disk.
            base = GetCurrentPath();
        }
        if (!IsValidFolderName(name))
            RaiseInvalidName(name);
        // The list of drives is no folder: a new folder there would land wherever the process is.
        if (base.IsEmpty())
            KRaise(KString("A new directory can only be created inside a directory."));
        newPath = KFile::JoinPath(base, name);
        KFile::CreatePath(newPath);
    }
    catch (const KException& e)
    {
        // Emptied so that the selection step below is skipped after a failure; the folder is still
        // read again.
        newPath = KString();
        ShowError(e.GetMessage());
    }
    TreeLock tree(this, TreeLockExclusive);
    // With nothing selected, the root is the folder read again.
    Node* node = GetSelected() != nullptr ? GetSelected() : GetRoot();
    if (node == nullptr)
        return;
    // Read again whether or not the folder was made: it shows what is on the disk now.
    ForgetItemsBelow(node);
    node->ForgetContents();
    LoadOpenNodes(node);
    KString relative;
    // The new folder can be found because its parent was just read again; selecting it also
    // notifies.
    if (!newPath.IsEmpty() && MakeRelativeToRoot(newPath, relative))
        SelectPath(relative, true);
    Actualise();
}

void KDirectoryTreeControl::OnRenameDirectory(KOnClickParams*)
{
    // The path and name are copied under the lock, which is released before the prompt. Afterwards
    // they serve to check that the tree still shows the same folder.
    Node* node = nullptr;
    KString oldPath;
    KString oldName;
    {
        TreeLock tree(this, TreeLockShared);
        node = GetSelected();
        if (!IsChangeable(node))
            return;
        oldPath = node->GetPath();
        oldName = node->GetName();
    }
    KString typed = oldName;
    if (!KEditTextDialog::AskText(PlainText(Format("Rename directory \"{0}\" to", KFileNameForDisplay(oldName))), typed,
                                  true, this, KString(), nullptr, false))
        return;
    const KString name = TrimName(typed);
    try
    {
        if (!IsValidFolderName(name))
            RaiseInvalidName(name);
        TreeLock tree(this, TreeLockExclusive);
        // The prompt ran a message loop: the node must still be the one asked about.
        if (GetSelected() != node || node->GetPath() != oldPath)
            return;
        // The new name is joined to the old parent: "/a/b" renamed to "c" becomes "/a/c". The disk
        // comes first, so if the rename raises, the row keeps its old name. The lock lies inside
        // the try block and is released before the error dialog opens.
        KFile::Rename(oldPath, KFile::JoinPath(KExtractFilePath(oldPath), name));
        node->SetName(name);
        InvalidateItem(node);
    }
    catch (const KException& e)
    {
        ShowError(e.GetMessage());
    }
}

void KDirectoryTreeControl::OnDeleteDirectory(KOnClickParams*)
{
    Node* node = nullptr;
    KString path;
    KString name;
    {
        TreeLock tree(this, TreeLockShared);
        node = GetSelected();
        if (!IsChangeable(node))
            return;
        path = node->GetPath();
        name = node->GetName();
    }
    const KString question =
        Format("Are you sure you want to delete directory \"{0}\" and all subdirectories?", KFileNameForDisplay(name));
    if (!KAskQuestion(PlainText(question), this, false, KString()))
        return;
    try
    {
        TreeLock tree(this, TreeLockExclusive);
        if (GetSelected() != node || node->GetPath() != path)
            return;
        // The folder is deleted on disk before its row is removed, so a failure leaves the row in
        // place for the catch block to read again.
        KFile::DeleteDirectory(path, false);
        RemoveItem(node, false);
        Actualise();
        PostNotifyEvent(OnSelectionChange());
    }
    catch (const KException& e)
    {
        {
            // Part of the tree may be gone: the folder is read again.
            TreeLock tree(this, TreeLockExclusive);
            // The node is touched only if it is still selected; otherwise just the message is
            // shown. The inner block ends the lock before the dialog.
            if (GetSelected() == node)
            {
                ForgetItemsBelow(node);
                node->ForgetContents();
                LoadOpenNodes(node);
                Actualise();
            }
        }
        ShowError(e.GetMessage());
    }
}
