#pragma once
// KPresetWindow: the top-level window in which the user organises an owner's presets: the folder
// tree ("tree") on the left, the presets of the selected folder ("listbox") on the right, each
// with a row of buttons below it, and the Close row at the bottom. One class serves every owner:
// rows, storing and loading go through the owner operations of KPresetManagerBase.
//
// The window works on its own copy of the presets file, read when it opens; every command that
// changes the copy writes the file at once. A presets file that exists but could not be read is
// never written over: SavePresetFile refuses, and the commands show that error.
//
// KPresetWindow.cpp builds the window, KPresetWindowCommands.cpp holds Load, Add and Replace and
// the name prompt, KPresetWindowFolders.cpp the folder commands, export and import. Everything
// runs on the user-interface thread.
#include <cstdint>
#include <vector>

#include "core/KString.h"
#include "io/KXMLItem.h"
#include "presets/windows/KPresetTreeNode.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"

class KButton;
class KLayout;
class KListBox;
class KPresetManagerBase;
class KSplitter;
struct KOnClickParams;
struct KOnNotifyParams;

class KPresetWindow : public KWindow
{
public:
    // Always on top, a top-level window that is not a tool window.
    static constexpr int32_t PresetWindowKind = 1;
    static constexpr int32_t SecondsPerDay = 86400;
    // The close result of Add and Replace after a good save.
    static constexpr int32_t StoredResult = 2;

    // [user-interface] Builds the whole window (window name = manager.name + "presets", caption
    // "Presets"): reads the presets file (compressing it when it held plain presets), runs the
    // online exchange when it is due, builds the folders and selects the manager's current
    // preset. Raises what it does not catch (a "Directory" without "Name").
    KPresetWindow(KPresetManagerBase& manager, KControl* parent);
    ~KPresetWindow() override;
    KPresetWindow(const KPresetWindow&) = delete;
    KPresetWindow& operator=(const KPresetWindow&) = delete;

    // [user-interface] KControl::Layout, then Actualise.
    void Layout() override;
    // [user-interface] Refills the presets list from the selected folder (the root when none is
    // selected), keeps the row index where it still exists and enables the buttons.
    void Actualise() override;
    // [user-interface] The saved state in two passes, so that the list's saved row applies to the
    // restored folder's rows; then the owner's current preset wins over it.
    void LoadState(KXMLItem* element) override;

    // [user-interface] Selects the folder of the element (a preset or a folder) and, for a listed
    // preset, its row.
    void SelectPresetItem(KXMLItem* element);
    // [user-interface] The manager's current preset index becomes the element's index in
    // CollectPresets order, -1 when it is not a preset of the document.
    void SetCurrentPreset(KXMLItem* element);
    // [user-interface] Compresses the document's plain presets and writes it to the presets file
    // (temporary file + rename; the old file kept on failure). Raises, writing nothing, when the
    // presets file existed but could not be read at opening.
    void SavePresetFile();

    // ------------------------------------------------------------ preset commands, each [user-interface]
    // The selected row's preset applied to the owner and made the current preset.
    void OnLoadPreset();
    // A new preset in the selected folder from the owner's state; saved, then the window closes.
    void OnAddPreset();
    // After "Are you sure you want to replace selected preset?": the selected preset's content
    // replaced by the owner's state (name and place kept); saved, then the window closes. A store
    // that fails or stores nothing leaves the preset and the file as they were.
    void OnReplacePreset();

    // ------------------------------------------------------------ folder commands, export, import, each
    // [user-interface]
    void OnAddFolder();
    void OnRenameFolder();
    void OnDeleteFolder();
    void OnDeletePreset();
    void OnExportFolder();
    void OnImportFolder();

    // ------------------------------------------------------------ what the commands use
    KXMLItem& GetDocument() { return document_; }
    const KString& GetPresetsFilePath() const { return presetsFilePath_; }
    KPresetManagerBase& GetManager() const { return manager_; }
    KPresetTreeNode* GetRootNode() const { return rootNode_; }
    KPresetTreeControl* GetTree() const { return tree_; }
    KListBox* GetPresetsList() const { return presetsList_; }
    KSplitter* GetSplitter() const { return splitter_; }
    // The tree's selected node, or null.
    KPresetTreeNode* GetSelectedFolder() const;
    // The preset element of the list's selected row, or null.
    KXMLItem* GetSelectedPreset() const;
    // The preset element a row of the list shows, or null outside the rows.
    KXMLItem* GetRowPreset(int32_t row) const;
    // Whether the presets file existed and did not read at opening.
    bool IsFileDamaged() const { return fileDamaged_; }
    KXMLItem* GetPendingPreset() const { return pendingPreset_; }
    // [user-interface] A command that removes elements drops the pending preset (it may be gone).
    void ForgetPendingPreset() { pendingPreset_ = nullptr; }

    KButton* GetRenameButton() const { return renameButton_; }
    KButton* GetDeleteFolderButton() const { return deleteFolderButton_; }
    KButton* GetExportButton() const { return exportButton_; }
    KButton* GetImportButton() const { return importButton_; }
    KButton* GetLoadButton() const { return loadButton_; }
    KButton* GetReplaceButton() const { return replaceButton_; }
    KButton* GetDeletePresetButton() const { return deletePresetButton_; }
    KButton* GetCloseButton() const { return closeRow_.GetCloseButton(); }

    // Raises before any change when the presets file must not be written (it did not read at
    // opening): every command checks this before it asks the user anything.
    void CheckWritable() const;
    // [user-interface] Shows the exception's message in the error dialog over the window.
    void ShowError(const KString& message);

    // The exchange on opening (the online exchange installs it; null: never exchanges): the number
    // of presets added; the window reads the file again when it is > 0.
    using ExchangeRunner = int32_t (*)(KPresetManagerBase& manager, const KString& page, KControl* parent);
    // [host set-up] Returns the previous one.
    static ExchangeRunner SetExchangeRunner(ExchangeRunner runner);
    // The clock the exchange's due test reads (seconds of KDateTime::ToSeconds(Now)); tests fake it.
    using Clock = int64_t (*)();
    // [host set-up] Null: the system clock. Returns the previous one.
    static Clock SetClock(Clock clock);
    // Whether the exchange is due at now for a root element's "LastOnlineExchange" (an absent or
    // unparsable value is due) with the interval in days.
    static bool IsExchangeDue(const KXMLItem& root, int32_t intervalDays, int64_t now);

private:
    // Reading at opening: the file, then the one rewrite when plain presets were compressed.
    void ReadPresetsFile();
    void RunExchangeIfDue(KControl* parent);
    void BuildControls();
    KButton* MakeButton(KControl* parent, KLayout* row, const char* id, const char* caption, int32_t icon,
                        void (KPresetWindow::*handler)(KOnClickParams*));

    // Click and list handlers, forwarding to the commands.
    void ClickAddFolder(KOnClickParams* params);
    void ClickRenameFolder(KOnClickParams* params);
    void ClickDeleteFolder(KOnClickParams* params);
    void ClickExportFolder(KOnClickParams* params);
    void ClickImportFolder(KOnClickParams* params);
    void ClickLoadPreset(KOnClickParams* params);
    void ClickAddPreset(KOnClickParams* params);
    void ClickReplacePreset(KOnClickParams* params);
    void ClickDeletePreset(KOnClickParams* params);
    void ListLoadPreset(KOnNotifyParams* params);
    void TreeSelectionChanged(KOnNotifyParams* params);

    // Removes a new preset again (Add's cancel and failed store) and refreshes the list.
    void DropNewPreset(KXMLItem* preset);
    // Compresses the one preset in place (a plain named one); the number compressed.
    static int32_t CompressOne(KXMLItem& preset);

    KXMLItem document_;
    KString presetsFilePath_;
    KPresetTreeNode* rootNode_ = nullptr;  // owned by the tree
    KSplitter* splitter_ = nullptr;
    KPresetTreeControl* tree_ = nullptr;
    KButton* renameButton_ = nullptr;
    KButton* deleteFolderButton_ = nullptr;
    KButton* exportButton_ = nullptr;
    KButton* importButton_ = nullptr;
    KButton* loadButton_ = nullptr;
    KButton* replaceButton_ = nullptr;
    KButton* deletePresetButton_ = nullptr;
    KPresetManagerBase& manager_;
    KXMLItem* pendingPreset_ = nullptr;  // not owned
    KListBox* presetsList_ = nullptr;
    KDialogButtons closeRow_;
    // The preset element of each list row, in row order (rows hold no typed tag of their own).
    std::vector<KXMLItem*> rowPresets_;
    bool fileDamaged_ = false;
};

// [user-interface] The modal name prompt of new presets: "Enter name of the new preset", offering
// "Preset " + (count + 1); an empty answer asks again with an empty field, a refused name shows
// why and asks again with the typed text. False when cancelled.
bool KAskNewPresetName(KXMLItem& preset, int32_t count, KObject* control);

// [host set-up] Installs the preset windows' modal name prompt (KSetPresetNamePrompt) and the
// online exchange as their exchange runner (KPresetExchange::Install).
void KInstallPresetWindows();
