#pragma once
// KDirectoryTreeControl: the folders of the file system, or of the subtree below a root folder, as
// a tree whose nodes read the disk only when they are opened, walked into or looked up by path
// (KDirectoryTreeDynamic). Closing a folder drops its children, so reopening it shows the folder
// as it is now. On request it carries buttons that create, rename and delete folders and, when it
// shows the whole file system, buttons that jump to the whole file system, the documents, home
// and desktop folders, and a "Drives" menu (the only drive is "/").
//
// The root row shows the root caption ("Root" in italics); a node's row its name, icon and font.
// Renaming and deleting never touch the root node or a drive; deleting a folder removes its whole
// tree without following symbolic links.
//
// The tree runs on the user-interface thread under its root window's tree lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KString.h"
#include "core/KStringList.h"
#include "graphics/KBitmap.h"
#include "ui/lists/KDirectoryTreeDynamic.h"
#include "ui/lists/KTreeControl.h"

class KLayout;
class KMenu;

extern template class KTreeControlT<KDirectoryTreeDynamic>;

class KDirectoryTreeControl : public KTreeControlT<KDirectoryTreeDynamic>
{
public:
    using Node = KDirectoryTreeDynamic;
    // Rows with icons are at least this high.
    static constexpr int32_t MinimalIconRowHeight = 18;
    // The place buttons' system folder kinds (KFile::GetSystemPath); negative: the whole file system.
    static constexpr int32_t PlaceWholeFileSystem = -1;
    // The tag under which a place button carries its kind.
    static constexpr int32_t PlaceKindTag = KMakeControlTag('D', 'T', 'P', 'K');

    // [user-interface] A tree from the root path (empty: the whole file system) with the root open;
    // files as well as folders on request; with icons the rows are at least 18 high.
    KDirectoryTreeControl(KControl* parent, const KString& id, const KString& rootPath, bool listFiles, bool showIcons);
    ~KDirectoryTreeControl() override;

    // ------------------------------------------------------------ KControl and tree slots, each [user-interface]
    // The root is read afresh and closed, then the saved open folders, selection and top row come back.
    void LoadState(KXMLItem* element) override;
    // Open folders keep their children read.
    void LoadItemState(KTreeControlItem* item, KXMLItem* element) override;
    // Closing drops the children (a selection inside moves to the folder); opening reads them.
    void ToggleOpen(KTreeControlItem* item) override;
    bool HasHelp() override { return true; }

    // ------------------------------------------------------------ root and paths, each [user-interface]
    // A new root for the path with the same options; the old tree goes. notify posts the notify and
    // the selection-changed events.
    void SetRootPath(const KString& path, bool notify);
    KString GetRootPath() const;
    // The selected node's path; empty when none is selected.
    KString GetSelectedPath() const;
    // The node's path, or the root path for none.
    KString GetPathOf(const KDirectoryTreeDynamic* node) const;
    KString GetNodePath(const KDirectoryTreeDynamic* node) const { return GetPathOf(node); }
    // The selected folder, else the root folder.
    KString GetCurrentPath() const { return GetPathOf(GetSelected()); }
    // The node of a path relative to the root ("/"-separated; under the whole file system a path
    // that begins with "/" starts at the drive "/"), reading children on the way. A name not found
    // ends the walk: the deepest node reached when takeDeepest is set, else null.
    KDirectoryTreeDynamic* FindPath(const KString& relativePath, bool takeDeepest);
    KDirectoryTreeDynamic* FindNode(const KString& relativePath, bool closest)
    {
        return FindPath(relativePath, closest);
    }
    // The deepest node of the relative path is opened to, scrolled into view and selected.
    void SelectPath(const KString& relativePath, bool notify);
    // The same for a full path below the root; a path outside the root selects nothing.
    void SelectRelativePath(const KString& fullPath, bool notify);
    // The full path relative to the root path; false when the path does not lie below it.
    bool MakeRelativeToRoot(const KString& fullPath, KString& relative) const;
    // Every ancestor of the node opened.
    void OpenAncestors(KDirectoryTreeDynamic* node) { SetAncestorsOpen(node, true); }
    // Check and open flags cleared; the children read again.
    void ClearItemStates(KDirectoryTreeDynamic* node);
    // The whole tree deleted (whatever the owns-root flag says); nothing selected or shown.
    void ClearTree();
    // The content of the root row; the tree and its root share it.
    void SetNodeContent(const KContentDataRef& content);
    KContentDataRef GetNodeContent() const { return rootCaption_; }
    // Whether renaming and deleting may act on the node: not the root node, not a drive, not "/".
    bool IsChangeable(const KDirectoryTreeDynamic* node) const;
    // A name a new or renamed folder may take: not empty, ".", ".." and without "/".
    static bool IsValidFolderName(const KString& name);
    // Leading white space and trailing characters up to code 32 removed.
    static KString TrimName(const KString& typed);

    // ------------------------------------------------------------ buttons and commands, each [user-interface]
    // "Create", "Rename" and "Delete" in the layout (a new bottom layout when null); with the
    // whole file system as root also a bottom row of the place buttons and "Drives".
    void AddButtons(KLayout* layout);
    void OnCreateDirectory(KOnClickParams* params);
    void OnRenameDirectory(KOnClickParams* params);
    void OnDeleteDirectory(KOnClickParams* params);
    void OnPlaceButton(KOnClickParams* params);
    // The menu of the drives over the tree, without a modal loop.
    void ShowDrivesMenu(KOnClickParams* params);
    void OnDriveChosen(KOnNotifyParams* params);
    KMenu* GetDrivesMenu() const { return drivesMenu_; }
    const KStringList& GetDriveNames() const { return driveNames_; }

    // The drives of the system: "/".
    static void GetLogicalDrives(KStringList& drives);

private:
    // The root caption: "Root" in the italic standard font.
    static KContentDataRef MakeRootCaption();
    void InstallRoot(KDirectoryTreeDynamic* root);
    // Every open node below the node has its children read (the walkers go into open nodes only).
    void LoadOpenNodes(KDirectoryTreeDynamic* node);
    void ShowError(const KString& message);

    KContentDataRef rootCaption_;
    KMenu* drivesMenu_ = nullptr;
    bool ownsDrivesMenu_ = true;
    KStringList driveNames_;
    std::vector<std::unique_ptr<KBitmap>> driveIcons_;
};
