#pragma once
// KFileSelector: a directory tree and the list of the selected folder's files side by side under a
// splitter (or the list alone), the middle of the file dialog and the "fileselector" element of
// descriptions. The list follows the folder selected in the tree; the selector reports folder
// changes, left clicks on the list and double clicks on files.
//
// Everything runs on the user-interface thread under the root window's tree lock.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KFileFilter.h"

class KDirectoryTreeControl;
class KFileListBox;
class KSplitter;

class KFileSelector : public KPanel
{
public:
    // What the selector shows (the file dialog passes its options on unchanged).
    enum Options : uint32_t
    {
        // "Directory tree" and "Available files" as captions.
        OptionCaptions = 0x01,
        // The tree's folder buttons.
        OptionTreeButtons = 0x02,
        // The list's "Rename" and "Delete".
        OptionListButtons = 0x04,
        OptionTreeIcons = 0x10,
        OptionListIcons = 0x20,
        // No list icons when the filters of the construction hold one pattern in all.
        OptionNoIconsForSinglePattern = 0x40,
        // The list alone: the tree is made hidden and there is no splitter.
        OptionNoSplitter = 0x80,
    };
    // What the "fileselector" element and the system's file dialogs use.
    static constexpr uint32_t DefaultOptions = 0x76;
    static constexpr int32_t DefaultMinimalVisibleRows = 4;

    // [user-interface] The tree over the root path (empty: the whole file system), the list of its
    // selected folder's files that the filters take (not owned, may be null: every file). A
    // missing root folder is created; a failure there leaves the selector without it.
    KFileSelector(KControl* parent, const KString& id, const KString& rootPath, const KFileFilterList* filters,
                  uint32_t options);
    ~KFileSelector() override;

    // ------------------------------------------------------------ KControl slots, each [user-interface]
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override { return true; }
    // Two passes, so that the list's restored selection refers to the restored folder.
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ operations, each [user-interface]
    // Selects the folder (relative to the tree's root) without notification, then Refresh.
    void SetDirectory(const KString& relativePath, const KString& fileName);
    // The list is read again with these filters (not owned), keeping the current file.
    void SetFilters(const KFileFilterList* filters);
    // Reads the current folder into the list and selects the file of that name (none: the first
    // entry). A folder that is not there leaves the list empty and disabled.
    void Refresh(const KString& fileName);
    // The file of that name becomes the list's only selected item, without an event.
    void SelectFile(const KString& name);
    // The minimal visible rows of the tree and the list.
    void SetMinVisibleRows(int32_t rows);

    // ------------------------------------------------------------ queries, each [user-interface]
    // The selected folder; empty when none is selected.
    KString GetDirectory() const;
    // The selected folder, else the root folder.
    KString GetCurrentPath() const;
    KString GetCurrentDirectory() const { return GetCurrentPath(); }
    KString GetRootDirectory() const;
    // The list's current file; empty for a folder or an empty list.
    KString GetFileName() const;
    // The full path made relative to the tree's root; false when it lies outside.
    bool MakeRelative(const KString& fullPath, KString& relative) const;

    KDirectoryTreeControl* GetTree() const { return tree_; }
    KFileListBox* GetFileList() const { return list_; }
    KSplitter* GetSplitter() const { return splitter_; }
    const KFileFilterList* GetFilters() const { return filters_; }
    uint32_t GetOptions() const { return options_; }

    // Posted when the tree's selection changed, after the list was read again.
    KEvent<KOnNotifyParams>& OnDirectoryChanged() { return directoryChanged_; }
    // Posted when the list was clicked with the left button.
    KEvent<KOnNotifyParams>& OnFileClicked() { return fileClicked_; }
    // Posted when a file (not a folder) was double-clicked.
    KEvent<KOnNotifyParams>& OnFileActivated() { return fileActivated_; }

    // ------------------------------------------------------------ handlers, each [user-interface]
    void OnTreeSelectionChanged(KOnNotifyParams* params);
    void OnListSelectionChanged(KOnNotifyParams* params);
    void OnListClicked(KOnClickParams* params);
    void OnFileDoubleClick(KOnClickParams* params);

private:
    void PostOwnEvent(KEvent<KOnNotifyParams>& event);

    const KFileFilterList* filters_ = nullptr;
    KSplitter* splitter_ = nullptr;
    KDirectoryTreeControl* tree_ = nullptr;
    KFileListBox* list_ = nullptr;
    uint32_t options_ = 0;
    KEvent<KOnNotifyParams> directoryChanged_;
    KEvent<KOnNotifyParams> fileClicked_;
    KEvent<KOnNotifyParams> fileActivated_;
};
