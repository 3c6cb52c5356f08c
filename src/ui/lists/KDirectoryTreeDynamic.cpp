// The directory tree's node: its path, its lazily read children and the subfolder test.
#include "ui/lists/KDirectoryTreeDynamic.h"

#include <atomic>
#include <cerrno>
#include <vector>

#include "core/KException.h"
#include "core/KStringList.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "ui/lists/KDirectorySettings.h"

namespace
{
// The count is read from other threads, hence atomic; relaxed order is enough because no other
// data depends on it.
std::atomic<uint64_t> folderReads{0};

// Joins without doubling the slash: "/" and "etc" give "/etc", "/home" and "a" give "/home/a".
std::string SystemChild(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() != '/')
        return folder + "/" + name;
    return folder + name;
}
}  // namespace

uint64_t KDirectoryTreeDynamic::GetFolderReads() { return folderReads.load(std::memory_order_relaxed); }

KDirectoryTreeDynamic::KDirectoryTreeDynamic(const KString& path, uint8_t nodeOptions)
    : name(path), rootPath(path), options(nodeOptions)
{
    SetFlags(NodeFlags);
}

KDirectoryTreeDynamic::KDirectoryTreeDynamic(const KString& parentPath, const KString& nodeName, bool file,
                                             uint8_t nodeOptions)
    : name(nodeName), isFile(file ? 1 : 0), options(nodeOptions)
{
    SetFlags(NodeFlags);
    // The parent's path comes in as an argument because the node is not attached yet: GetPath()
    // would take it for a root here and return its empty root path.
    if ((options & OptionIcons) != 0)
        LoadDecorations(KFile::JoinPath(parentPath, nodeName));
}

KDirectoryTreeDynamic::~KDirectoryTreeDynamic() = default;

void KDirectoryTreeDynamic::LoadDecorations(const KString& path)
{
    // Both files come from whatever folder is browsed: any fault only costs the decoration.
    KGuarded("Load directory settings", 0, [&] {
        if (isFile == 0)
        {
            // A failed load may leave something in the icon; the empty one makes GetContent fall
            // back to the standard icon.
            if (!KLoadPathIcon(path, icon, IconSize))
                icon = KBitmap();
            font = KDirectorySettings::LoadFont(path);
        }
        return 0;
    });
}

KString KDirectoryTreeDynamic::GetText() const { return name; }

KContentDataRef KDirectoryTreeDynamic::MakeCaption(const KString& text, int32_t stdFont)
{
    KContentDataRef caption(text, KContentData::DefaultTextFormat);
    KContentData& data = caption.Edit();
    PrepareContent(data);
    data.font = stdFont;
    return caption;
}

KContentDataRef KDirectoryTreeDynamic::GetContent() const
{
    // The root has no row text of its own making: its content is set from outside, so neither name
    // nor icon is used here.
    if (parent == nullptr)
        return content;
    KContentDataRef shown = MakeCaption(KFileNameForDisplay(name), font);
    KContentData& data = shown.Edit();
    if (!icon.IsEmpty())
    {
        // The content borrows the picture: the node outlives every paint of its row.
        data.SetBitmap(const_cast<KBitmap*>(&icon));
    }
    else if ((options & OptionIcons) != 0)
        data.SetIcon(KPathStdIcon(isFile == 0));
    return shown;
}

KString KDirectoryTreeDynamic::GetPath() const
{
    const KDirectoryTreeDynamic* root = this;
    while (root->parent != nullptr)
        root = root->GetParentNode();
    if (root == this)
        return rootPath;
    // The path grows from the bottom up. For b in a below the root "/home" it starts as "b",
    // becomes "a/b" and ends as "/home/a/b"; the loop stops before the root, whose root path is
    // joined last.
    KString path = name;
    for (const KDirectoryTreeDynamic* a = GetParentNode(); a != root; a = a->GetParentNode())
        path = KFile::JoinPath(a->name, path);
    return KFile::JoinPath(root->rootPath, path);
}

bool KDirectoryTreeDynamic::IsLeaf() const { return isFile != 0 || HasNoSubdirectories(); }

bool KDirectoryTreeDynamic::HasNoSubdirectories() const
{
    // Children that were read come before the remembered answer, which may date from an earlier
    // listing.
    if ((loadFlags & LoadedChildren) != 0)
        return children.IsEmpty();
    if ((loadFlags & LeafAnswered) != 0)
        return (loadFlags & LeafNoSubfolders) != 0;
    if (isFile != 0)
        return false;
    // The answer is first stored as "has subfolders", so each early return of false below is
    // already remembered; just the paths that find nothing set LeafNoSubfolders.
    loadFlags |= LeafAnswered;
    loadFlags &= uint8_t(~LeafNoSubfolders);
    const KString path = GetPath();
    // The whole file system always holds its drive.
    if (path.IsEmpty())
        return false;
    folderReads.fetch_add(1, std::memory_order_relaxed);
    const std::string folder = KFileNameToSystem(path);
    std::vector<KOS::DirEntry> entries;
    // Cleared first, so that an ELOOP seen after a failure belongs to this listing and not to an
    // earlier call.
    KOS::SetLastErrorCode(0);
    if (!KOS::ListDirectory(folder, entries))
    {
        // A folder that cannot be read counts as one with subfolders; a chain of links that the
        // system refuses to follow any further is an empty folder.
        if (KOS::LastErrorCode() == ELOOP)
            loadFlags |= LeafNoSubfolders;
        return (loadFlags & LeafNoSubfolders) != 0;
    }
    const bool files = (options & OptionFiles) != 0;
    for (const KOS::DirEntry& e : entries)
    {
        if (e.name.empty() || e.name[0] == '.')
            continue;
        // When files are listed too, the first entry without a leading dot settles the answer,
        // whatever its type.
        if (files)
            return false;
        // A link to a folder counts as a subfolder. The extra system query is made just for links,
        // so plain entries cost nothing beyond the listing.
        if (e.isDirectory || (e.isSymlink && KOS::IsDirectory(SystemChild(folder, e.name))))
            return false;
    }
    loadFlags |= LeafNoSubfolders;
    return true;
}

void KDirectoryTreeDynamic::LoadChildren()
{
    if ((loadFlags & LoadedChildren) != 0)
        return;
    // Set before the read, so a folder that fails to list is not tried again on each access; it
    // stays empty until DiscardChildren or ForgetContents clears the flag.
    loadFlags |= LoadedChildren;
    if (isFile != 0)
        return;
    const KString path = GetPath();
    KStringList folders;
    KStringList files;
    const bool withFiles = (options & OptionFiles) != 0;
    try
    {
        // Counted before the listing starts, so failed reads are included.
        folderReads.fetch_add(1, std::memory_order_relaxed);
        KFileEnumerator listing(path, true, withFiles);
        KFileEnumerator::Entry entry;
        while (listing.Next(entry))
            (entry.isFolder != 0 ? folders : files).Add(entry.name);
    }
    catch (const KException&)
    {
        // The folder went away or is no folder any more: it has nothing to show.
        folders.Clear();
        // Names gathered before the fault are dropped as well, so a listing that broke off halfway
        // shows nothing rather than a part.
        files.Clear();
    }
    // The two lists are sorted apart and added one after the other, which puts the folders above
    // the files.
    folders.Sort();
    files.Sort();
    for (const KString& folder : folders)
        AddChild(new KDirectoryTreeDynamic(path, folder, false, options));
    for (const KString& file : files)
        AddChild(new KDirectoryTreeDynamic(path, file, true, options));
}

void KDirectoryTreeDynamic::DiscardChildren()
{
    if ((loadFlags & LoadedChildren) != 0)
    {
        // What the children showed answers the subfolder test until the folder is read again.
        loadFlags = uint8_t(loadFlags | LeafAnswered);
        if (children.IsEmpty())
            loadFlags |= LeafNoSubfolders;
        else
            loadFlags &= uint8_t(~LeafNoSubfolders);
    }
    // The children go after the lines above have looked at them, and the flag is cleared so that
    // the next LoadChildren lists the folder again.
    DeleteChildren(false);
    loadFlags &= uint8_t(~LoadedChildren);
}

void KDirectoryTreeDynamic::ForgetContents()
{
    DeleteChildren(false);
    // Unlike DiscardChildren this drops the subfolder answer too, so the next leaf test has to
    // list the folder again.
    loadFlags = 0;
}

void KDirectoryTreeDynamic::DeleteChildren(bool keep)
{
    if (!keep)
    {
        KTreeControlItem::DeleteChildren();
        return;
    }
    // Children are detached from the end, none deleted. No pointer is handed back, so a caller
    // that keeps them must hold the pointers beforehand.
    while (!children.IsEmpty())
        TakeChild(children.Last());
}

int32_t KDirectoryTreeDynamic::FindChild(const KString& childName) const
{
    if (childName.IsEmpty())
        return -1;
    // Exact names get a full pass first: with "Docs" at 0 and "docs" at 1, looking up "docs" gives
    // 1, although "Docs" would match without regard to case.
    for (int32_t i = 0; i < children.Count(); ++i)
        if (GetChildNode(i)->name == childName)
            return i;
    for (int32_t i = 0; i < children.Count(); ++i)
        if (KStringUtils::CompareNoCase(GetChildNode(i)->name, childName) == 0)
            return i;
    return -1;
}
