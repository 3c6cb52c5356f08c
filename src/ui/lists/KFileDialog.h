#pragma once
// KFileDialog: the modal "File selection window" of the open and save commands: a path field, a
// file selector, in save dialogs a file-name field, a filter button, an empty "custom" container
// for the caller and the "ok" and "cancel" buttons. The caller builds it, may preset the folder
// and the file, shows it with ShowModal (1: a file was confirmed, 2: cancelled) and reads the
// chosen file with GetSelectedPath.
//
// Nothing typed, preset or remembered leads out of the dialog's root folder: a path with ".." or a
// hidden segment is refused as not accessible, and a file name holding "/" or naming "." or ".."
// is no file. The dialog keeps its folder, file and filter in its window state.
//
// Everything runs on the user-interface thread.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"
#include "ui/lists/KFileFilter.h"

class KButton;
class KContainer;
class KEdit;
class KFileSelector;
class KMenu;
class KStatic;

class KFileDialog : public KControl
{
public:
    // The dialog flags.
    enum DialogFlags : uint8_t
    {
        FlagSaveDialog = 0x01,
        // Ask before an existing file is rewritten (always set).
        FlagAskRewrite = 0x02,
    };
    static constexpr int32_t MinimalVisibleRows = 16;

    // [user-interface] The dialog named id (the name of its window state) over no owner, titled
    // with the content's text; filters are the caller's (not owned, may be null); the root path
    // (usually empty: the whole file system) and the selector's options (KFileSelector::Options).
    KFileDialog(const KString& id, bool save, const KContentDataRef& title, const KFileFilterList* filters,
                const KString& rootPath, uint32_t options);
    // [user-interface] The caller's filters are left alone.
    ~KFileDialog() override;

    // ------------------------------------------------------------ KControl slots, each [user-interface]
    // The window's state, "Selector", "Custom", "filterindex" (two or more filters), "Path",
    // "FileName".
    bool SaveState(KXMLItem* element) override;
    // The same keys back; a folder that is gone, leaves the root or is unreadable keeps the
    // dialog's folder, and "filterindex" is kept within the filters.
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ presets, each [user-interface]
    // Enters the folder (relative to the root, or a full path below it). Fixed keeps the remembered
    // folder from replacing it. A folder that is not there, not readable or outside the root gives
    // "Sorry, this directory is not accessible." and changes nothing; false then.
    bool SetPath(const KString& path, bool fixed);
    // Selects the file of that name in the list and, in a save dialog, shows it (without the
    // single pattern's extension) in the file-name field. Fixed keeps the remembered folder and
    // file from replacing it. A name with "/" or naming "." or ".." is ignored; false then.
    bool SetFileName(const KString& name, bool fixed);

    // ------------------------------------------------------------ results, each [user-interface]
    // Save dialog: the typed name, completed with "." and the current filter's single pattern when
    // it does not end with it already (compared without regard to case). Open dialog: the list's
    // current file.
    KString GetFileName() const;
    // The selected folder (empty when none is).
    KString GetDirectory() const;
    KString GetRootDirectory() const;
    // The selected folder (else the root) joined with GetFileName; empty when the name is no
    // usable file name.
    KString GetSelectedPath() const;
    // "{0} ({1})" with the filter's name and patterns, "{0}" without patterns; empty for an index
    // outside the filters.
    KString GetFilterCaption(int32_t index) const;
    KString GetFilterText(int32_t index) const { return GetFilterCaption(index); }
    // A name a file may take: not empty, not "." or "..", without "/" and NUL.
    static bool IsUsableFileName(const KString& name);

    // ------------------------------------------------------------ parts
    KFileSelector* GetSelector() const { return selector_; }
    KEdit* GetPathEdit() const { return pathEdit_; }
    KEdit* GetFileNameEdit() const { return fileNameEdit_; }
    KButton* GetFilterButton() const { return filterButton_; }
    KContainer* GetCustom() const { return custom_; }
    KButton* GetOkButton() const { return ok_; }
    KButton* GetCancelButton() const { return cancel_; }
    KMenu* GetFilterMenu() const { return filterMenu_; }
    const KFileFilterList* GetFilters() const { return filters_; }
    int32_t GetFilterIndex() const { return filterIndex_; }
    const KFileFilterList& GetActiveFilters() const { return activeFilters_; }
    uint8_t GetDialogFlags() const { return dialogFlags_; }
    bool IsSaveDialog() const { return (dialogFlags_ & FlagSaveDialog) != 0; }

    // ------------------------------------------------------------ handlers, each [user-interface]
    // The current filter to the selector and its caption to the filter button.
    void ApplyFilter();
    // The menu of the filters ("FilterMenu") over the dialog, without a modal loop.
    void ShowFilterMenu(KOnClickParams* params);
    void OnFilterChosen(KOnNotifyParams* params);
    // A chosen index (kept within the filters) becomes the current filter.
    void ChooseFilter(int32_t index);
    void OnDirectoryChanged(KOnNotifyParams* params);
    void UpdatePathEdit();
    void OnPathEntered(KOnNotifyParams* params);
    void OnFileClicked(KOnNotifyParams* params);
    void UpdateFileNameEdit();
    void OnFileActivated(KOnNotifyParams* params);
    void OnOk(KOnClickParams* params);
    // Result 1 of a save dialog over an existing file needs a Yes first; then the window closes.
    void EndModal(int32_t result);

private:
    void BuildWindow(const KContentDataRef& title, const KString& rootPath, uint32_t options);
    // The filter in use (null without filters).
    const KFileFilter* CurrentFilter() const;
    // The current filter's single non-empty pattern, else empty.
    KString SinglePattern() const;
    // The name without its extension when that is the single pattern.
    KString NameForField(const KString& name) const;
    void ShowNameInField(const KString& name);
    // The path relative to the root when it stays inside it and names no hidden entry.
    bool ResolvePath(const KString& path, KString& relative, KString& full) const;
    void ShowNotAccessible();

    KEdit* pathEdit_ = nullptr;
    KFileSelector* selector_ = nullptr;
    KEdit* fileNameEdit_ = nullptr;
    KStatic* fileNameLabel_ = nullptr;
    KButton* filterButton_ = nullptr;
    KContainer* custom_ = nullptr;
    KButton* ok_ = nullptr;
    KButton* cancel_ = nullptr;
    KMenu* filterMenu_ = nullptr;
    bool ownsFilterMenu_ = true;
    const KFileFilterList* filters_ = nullptr;
    int32_t filterIndex_ = 0;
    KFileFilterList activeFilters_;
    // The folder a fixed SetPath entered: the restored tree selection must not move away from it.
    KString fixedDirectory_;
    bool hasFixedDirectory_ = false;
    uint8_t dialogFlags_ = 0;
};
