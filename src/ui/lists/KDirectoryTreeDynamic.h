#pragma once
// KDirectoryTreeDynamic: one node of a directory tree: a folder (or, when the tree lists files, a
// file) whose children are read from the disk the first time they are needed and dropped again
// when the node closes, so that the next opening shows the folder as it is then. Whether a folder
// that was never opened has subfolders is asked once and remembered, so painting its expander
// never lists the folder again.
//
// The root node names the folder the tree starts from (its name and root path are that path); an
// empty root path stands for the whole file system, whose only drive is "/". Names are kept as
// the system gives them (see KFileNameFromSystem); names that begin with "." are not listed.
//
// Nodes run on the user-interface thread, under the tree lock of the tree that shows them.
#include <cstdint>

#include "core/KString.h"
#include "graphics/KBitmap.h"
#include "ui/lists/KTreeControlItem.h"

class KDirectoryTreeDynamic : public KTreeControlItem
{
public:
    // What a node shows: files as well as folders; its icon and its folder settings (the font of
    // ".dirsettings" and the picture of ".directoryicon"). Children inherit their parent's options.
    enum Option : uint8_t
    {
        OptionFiles = 0x01,
        OptionIcons = 0x02,
    };
    // What is known of the node's folder.
    enum LoadFlag : uint8_t
    {
        LoadedChildren = 0x01,
        LeafAnswered = 0x02,
        LeafNoSubfolders = 0x04,
    };
    // The item flags of a new node: enabled, with a check box, closed.
    static constexpr uint8_t NodeFlags = ItemEnabled | ItemHasCheckBox;
    static constexpr int32_t IconSize = 16;

    // [user-interface] A root node: name and root path are the path; it reads nothing yet.
    KDirectoryTreeDynamic(const KString& rootPath, uint8_t options);
    // [user-interface] A node below a folder: with icons on, the folder's icon and ".dirsettings"
    // font are read now (a fault there leaves no icon and the tree's font).
    KDirectoryTreeDynamic(const KString& parentPath, const KString& name, bool isFile, uint8_t options);
    ~KDirectoryTreeDynamic() override;

    // ------------------------------------------------------------ KTreeControlItem hooks
    // The name.
    KString GetText() const override;
    // The root: its own content (the tree's root caption). Others: the name with the icon (the
    // style's folder or file icon when the folder has no picture of its own) and the font.
    KContentDataRef GetContent() const override;
    // Not a leaf.
    bool HasChildren() const override { return !IsLeaf(); }
    // Reads the folder's subfolders (and files) when that has not been done since the last drop.
    void LoadChildren() override;
    bool AreChildrenLoaded() const override { return (loadFlags & LoadedChildren) != 0; }
    // Drops the children; the next access reads the folder again. Whether there are subfolders
    // stays known from the children just dropped.
    void DiscardChildren() override;

    // ------------------------------------------------------------ the folder
    // The root: the root path; others: the root path joined with the names from the root's child
    // down to this node (the root's name takes no part).
    KString GetPath() const;
    // A file, or a folder without subfolders (without entries at all when files are listed).
    bool IsLeaf() const;
    // See the .cpp: answered from the children when read, else from one listing, remembered.
    bool HasNoSubdirectories() const;
    // Drops the children and forgets whether there are subfolders (a folder changed on disk).
    void ForgetContents();
    // The index of the child with the name: the exact name first, else the first that equals it
    // without regard to case; -1 when none (the children are not read here).
    int32_t FindChild(const KString& childName) const;
    // Deletes every child (keep: only forgets them, the caller owns them then).
    void DeleteChildren(bool keep);
    using KTreeControlItem::DeleteChildren;
    // The cleanup of an unwound construction: every child deleted.
    void ReleaseChildren() { DeleteChildren(false); }

    const KString& GetName() const { return name; }
    void SetName(const KString& value) { name = value; }
    bool IsFile() const { return isFile != 0; }
    const KString& GetRootPath() const { return rootPath; }
    uint8_t GetOptions() const { return options; }
    uint8_t GetLoadFlags() const { return loadFlags; }
    int32_t GetFont() const { return font; }
    const KBitmap& GetIcon() const { return icon; }
    KDirectoryTreeDynamic* GetParentNode() const { return static_cast<KDirectoryTreeDynamic*>(parent); }
    KDirectoryTreeDynamic* GetChildNode(int32_t index) const
    {
        return static_cast<KDirectoryTreeDynamic*>(children[index]);
    }

    // A row content of the tree's kind (single line, beside its picture, centred vertically) with
    // the text in the standard font (-1: the tree's font).
    static KContentDataRef MakeCaption(const KString& text, int32_t stdFont);

    // [any thread] Folders read so far by any node (listings for children and subfolder tests):
    // the cost of the tree's laziness.
    static uint64_t GetFolderReads();

private:
    void LoadDecorations(const KString& path);

    KString name;
    uint8_t isFile = 0;
    mutable uint8_t loadFlags = 0;
    KString rootPath;
    uint8_t options = 0;
    KBitmap icon;
    int32_t font = -1;
};
