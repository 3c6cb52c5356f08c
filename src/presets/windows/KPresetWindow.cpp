// The preset window itself: building it, the read and the exchange at opening, the presets list,
// the saved state, the folder and row selection, the current preset and the file write.
#include "presets/windows/KPresetWindow.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/KDateTime.h"
#include "core/KException.h"
#include "core/KList.h"
#include "core/KStringUtils.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSplitter.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// Every new row: enabled, with a check box (the list shows none).
constexpr uint8_t RowFlags = 0x24;
// One line of text, as for the rows a list reads from a description.
constexpr uint8_t SingleLineFormat = 0x10;
// The presets list is at least this big (client area).
constexpr int32_t ListMinimalWidth = 150;
constexpr int32_t ListMinimalHeight = 300;
// Room beside the widest row.
constexpr int32_t ColumnMargin = 10;
// The text-and-icon placement of the buttons' contents.
constexpr int32_t ButtonPicturePosition = 1;

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

const KString& DirectoryName()
{
    static const KString name = KString::FromLiteral("Directory");
    return name;
}

const KString& PresetName()
{
    static const KString name = KString::FromLiteral("preset");
    return name;
}

bool IsDirectory(const KXMLItem& item) { return KStringUtils::CompareNoCase(item.GetName(), DirectoryName()) == 0; }

KPresetWindow::ExchangeRunner& InstalledRunner()
{
    static KPresetWindow::ExchangeRunner runner = nullptr;
    return runner;
}

int64_t SystemClock() { return KDateTime::Now().ToSeconds(); }

KPresetWindow::Clock& InstalledClock()
{
    static KPresetWindow::Clock clock = &SystemClock;
    return clock;
}

}  // namespace

// ---------------------------------------------------------------- construction

KPresetWindow::KPresetWindow(KPresetManagerBase& manager, KControl* parent)
    : KWindow(parent, manager.GetRootName(), T("Presets"), PresetWindowKind),
      document_(manager.GetRootName()),
      presetsFilePath_(manager.GetPresetsFilePath()),
      manager_(manager)
{
    ReadPresetsFile();
    SetHelp(T("<name>Preset management window</name> provides management for your presets."));
    RunExchangeIfDue(parent);
    BuildControls();
}

KPresetWindow::~KPresetWindow()
{
    // The document goes before the controls: nothing the window part does while it closes and
    // destroys them may reach into it through the rows or the folders.
    TreeLock guard(this, TreeLockExclusive);
    rowPresets_.clear();
    pendingPreset_ = nullptr;
    presetsList_ = nullptr;
    tree_ = nullptr;
    rootNode_ = nullptr;
}

void KPresetWindow::ReadPresetsFile()
{
    // A missing file is an empty collection; one that exists and does not read is damaged and
    // must never be written over by this window.
    const bool existed = KPresetManagerBase::PresetsFileExists(presetsFilePath_);
    bool read = false;
    try
    {
        read = manager_.LoadPresetsFile(document_);
    }
    catch (const KException&)
    {
    }
    fileDamaged_ = existed && !read;
    if (!read)
        return;
    try
    {
        if (KPresetManagerBase::CompressPresets(document_) > 0)
            manager_.SavePresetsFile(document_, false);
    }
    catch (const KException&)
    {
        // The file then stays in its plain form; the next save compresses it.
    }
}

void KPresetWindow::RunExchangeIfDue(KControl* parent)
{
    const ExchangeRunner runner = InstalledRunner();
    // The exchange merges into the file it reads: a damaged file is left for the user to mend.
    if (manager_.exchangeURL.IsEmpty() || runner == nullptr || fileDamaged_)
        return;
    try
    {
        if (!IsExchangeDue(document_, manager_.exchangeInterval, InstalledClock()()))
            return;
        const KString page = manager_.exchangeURL;
        if (runner(manager_, page, parent) > 0)
        {
            KXMLItem again(manager_.GetRootName());
            if (manager_.LoadPresetsFile(again))
                document_.Assign(again);
        }
    }
    catch (const KException&)
    {
        // The window shows what was read before the exchange.
    }
}

bool KPresetWindow::IsExchangeDue(const KXMLItem& root, int32_t intervalDays, int64_t now)
{
    const int found = root.FindAttribute(KString::FromLiteral("LastOnlineExchange"));
    if (found < 0)
        return true;
    int64_t last = 0;
    try
    {
        last = KDateTime::Parse(root.GetAttributeAt(found).value).ToSeconds();
    }
    catch (const KException&)
    {
        // A damaged date must not lock the user out of the window: the exchange records a new one.
        return true;
    }
    // The interval in seconds as a 32-bit product (wrapping as the stored interval would).
    const auto limit = static_cast<int32_t>(static_cast<uint32_t>(intervalDays) * uint32_t(SecondsPerDay));
    return now - last > static_cast<int64_t>(limit);
}

KButton* KPresetWindow::MakeButton(KControl* parent, KLayout* row, const char* id, const char* caption, int32_t icon,
                                   void (KPresetWindow::*handler)(KOnClickParams*))
{
    auto* button = new KButton(parent, KString::FromUTF8(id),
                               KContentDataRef::FromTextAndIcon(T(caption), icon, ButtonPicturePosition));
    button->OnButtonClick().AddHandler(this, handler);
    button->SetTabStopFlag(false);
    row->AttachControl(button);
    return button;
}

void KPresetWindow::BuildControls()
{
    // The folders first: a "Directory" without "Name" ends the construction before any control.
    auto root = std::make_unique<KPresetTreeNode>();
    root->LoadFolder(&document_);

    splitter_ = new KSplitter(this, KString::FromLiteral("splitter"), false);
    splitter_->SetDimensions(2, 1);
    SetClientControl(splitter_);

    tree_ = new KPresetTreeControl(splitter_, KString::FromLiteral("tree"));
    tree_->SetCaption(T("Folders"), KCaptionTypeSmall);
    tree_->OnSelectionChange().AddHandler(this, &KPresetWindow::TreeSelectionChanged);
    tree_->SetItemChecksFlag(false);
    tree_->SetOwnsRootFlag(true);
    rootNode_ = root.release();
    tree_->SetRoot(rootNode_);
    tree_->SetShowRootFlag(true);
    tree_->SetHelp(T("<name>Folders tree</name> lets you organize your presets into any number of folders. Use the "
                     "buttons in the bottom to create, rename or delete subfolders."));

    auto* treeRow = new KLayoutBottom(tree_);
    MakeButton(tree_, treeRow, "add", "Add", KStdIconAdd, &KPresetWindow::ClickAddFolder);
    renameButton_ = MakeButton(tree_, treeRow, "rename", "Rename", KStdIconProcess, &KPresetWindow::ClickRenameFolder);
    deleteFolderButton_ =
        MakeButton(tree_, treeRow, "delete", "Delete", KStdIconDelete, &KPresetWindow::ClickDeleteFolder);
    exportButton_ = MakeButton(tree_, treeRow, "export", "Export", KStdIconSave, &KPresetWindow::ClickExportFolder);
    importButton_ = MakeButton(tree_, treeRow, "import", "Import", KStdIconLoad, &KPresetWindow::ClickImportFolder);

    presetsList_ = new KListBox(splitter_, KString::FromLiteral("listbox"));
    presetsList_->SetCaption(T("Presets"), KCaptionTypeSmall);
    // Every row as tall as its own content: owners' pictures differ in height.
    presetsList_->SetItemHeight(0);
    presetsList_->SetItemList(new KListBoxItemList());
    presetsList_->SetMinimalClientSize(ListMinimalWidth, ListMinimalHeight);
    presetsList_->OnDoubleClick().AddHandler(this, &KPresetWindow::ClickLoadPreset);
    presetsList_->OnEnter().AddHandler(this, &KPresetWindow::ListLoadPreset);
    presetsList_->SetFocus();
    presetsList_->SetHelp(T("<name>Presets list</name> contains all presets available in selected folder. "
                            "<control>Double-click</control> or a preset or use <control>Load</control> button to "
                            "load a preset. Use buttons in the bottom of the list to perform additional changes."));

    auto* listRow = new KLayoutBottom(presetsList_);
    loadButton_ = MakeButton(presetsList_, listRow, "load", "Load", KStdIconLoad, &KPresetWindow::ClickLoadPreset);
    MakeButton(presetsList_, listRow, "add", "Add", KStdIconAdd, &KPresetWindow::ClickAddPreset);
    replaceButton_ =
        MakeButton(presetsList_, listRow, "replace", "Replace", KStdIconProcess, &KPresetWindow::ClickReplacePreset);
    deletePresetButton_ =
        MakeButton(presetsList_, listRow, "delete", "Delete", KStdIconDelete, &KPresetWindow::ClickDeletePreset);

    splitter_->SetCell(0, 0, tree_);
    splitter_->SetCell(1, 0, presetsList_);

    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(document_, presets);
    const int32_t current = manager_.currentPresetIndex;
    if (current >= 0 && current < presets.Count())
    {
        pendingPreset_ = presets[current];
        SelectPresetItem(pendingPreset_);
    }
    else
    {
        Actualise();
    }

    closeRow_.CreateClose(this);
    // The system window starts at 1 x 1: it gets the size the content needs.
    FitToContent();
}

// ---------------------------------------------------------------- the list

KPresetTreeNode* KPresetWindow::GetSelectedFolder() const { return tree_ != nullptr ? tree_->GetSelected() : nullptr; }

KXMLItem* KPresetWindow::GetRowPreset(int32_t row) const
{
    if (presetsList_ == nullptr || row < 0 || row >= static_cast<int32_t>(rowPresets_.size()) ||
        !presetsList_->IsValidIndex(row))
        return nullptr;
    return rowPresets_[static_cast<size_t>(row)];
}

KXMLItem* KPresetWindow::GetSelectedPreset() const
{
    return presetsList_ != nullptr ? GetRowPreset(presetsList_->GetCurrentIndex()) : nullptr;
}

void KPresetWindow::Actualise()
{
    if (tree_ == nullptr || presetsList_ == nullptr || rootNode_ == nullptr)
    {
        KWindow::Actualise();
        return;
    }
    Invalidate();
    const int32_t previousRow = presetsList_->GetCurrentIndex();
    presetsList_->RemoveAllItems();
    rowPresets_.clear();
    KListBoxItemList* rows = presetsList_->GetItemList();
    if (rows == nullptr)
    {
        presetsList_->SetItemList(new KListBoxItemList());
        rows = presetsList_->GetItemList();
    }

    KPresetTreeNode* folder = tree_->GetSelected();
    if (folder == nullptr)
    {
        folder = rootNode_;
        tree_->SetSelectedItem(folder, false);
    }

    int32_t width = 0;
    if (folder->element != nullptr)
    {
        KScopedDrawer drawer(this);
        KXMLItem::Iterator presets(folder->element, PresetName());
        while (KXMLItem* preset = presets.Next())
        {
            KContentDataRef content = KContentDataRef::MakeEmpty();
            if (!manager_.GetOwnerPresetName(*preset, content, this))
                continue;
            if (content.IsNull())
                content = KContentDataRef::MakeEmpty();
            KContentData& data = content.Edit();
            data.textFormat = uint8_t(data.textFormat | SingleLineFormat);
            if (drawer.Get() != nullptr)
            {
                int32_t rowWidth = 0;
                int32_t rowHeight = 0;
                KContentPainter::GetMinimalSize(content, drawer.Get(), rowWidth, rowHeight);
                width = std::max(width, rowWidth);
            }
            rows->Add(new KListBoxItem(content, RowFlags));
            rowPresets_.push_back(preset);
        }
    }

    presetsList_->SetColumnWidth(width + ColumnMargin);
    presetsList_->SetComputeColumnCount(true);
    // An index beyond the new rows leaves the list at its first row.
    presetsList_->SelectItem(previousRow, false);
    presetsList_->Actualise();

    const bool isFolder = folder != rootNode_;
    renameButton_->Enable(isFolder);
    deleteFolderButton_->Enable(isFolder);
    const bool hasRows = presetsList_->GetItemCount() > 0;
    loadButton_->Enable(hasRows);
    replaceButton_->Enable(hasRows);
    deletePresetButton_->Enable(hasRows);
}

void KPresetWindow::Layout()
{
    KWindow::Layout();
    Actualise();
}

void KPresetWindow::LoadState(KXMLItem* element)
{
    TreeLock guard(this, TreeLockExclusive);
    if (tree_ == nullptr || presetsList_ == nullptr)
    {
        KWindow::LoadState(element);
        return;
    }
    // First everything but the list (the tree's folder among it), so that the list is filled for
    // that folder; then everything but the tree, so that the list's saved row meets its rows.
    presetsList_->SetSaveStateEnabledFlag(false);
    KWindow::LoadState(element);
    presetsList_->SetSaveStateEnabledFlag(true);
    Actualise();
    tree_->SetSaveStateEnabledFlag(false);
    KWindow::LoadState(element);
    tree_->SetSaveStateEnabledFlag(true);
    if (KXMLItem* pending = std::exchange(pendingPreset_, nullptr))
    {
        // Only a preset still in the document: a command may have removed it since.
        KList<KXMLItem*> presets;
        KPresetManagerBase::CollectPresets(document_, presets);
        if (presets.IndexOf(pending) >= 0)
            SelectPresetItem(pending);
    }
}

void KPresetWindow::SelectPresetItem(KXMLItem* element)
{
    KXMLItem* folder = element;
    while (folder != nullptr && folder->GetParent() != nullptr && !IsDirectory(*folder))
        folder = folder->GetParent();
    KPresetTreeNode* node = (folder != nullptr && rootNode_ != nullptr) ? rootNode_->FindByElement(folder) : nullptr;
    if (node != nullptr && tree_ != nullptr)
    {
        tree_->SetSelectedItem(node, false);
        // A folder inside a closed folder is brought into view.
        if (!tree_->IsShown(node))
            tree_->SetAncestorsOpen(node, true);
        tree_->EnsureVisible(node);
    }
    Actualise();
    if (presetsList_ == nullptr)
        return;
    const auto found = std::find(rowPresets_.begin(), rowPresets_.end(), element);
    if (found != rowPresets_.end())
        presetsList_->SelectItem(static_cast<int32_t>(found - rowPresets_.begin()), false);
}

void KPresetWindow::SetCurrentPreset(KXMLItem* element)
{
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(document_, presets);
    manager_.currentPresetIndex = presets.IndexOf(element);
}

// ---------------------------------------------------------------- the file

void KPresetWindow::CheckWritable() const
{
    if (fileDamaged_)
        KRaise(KString("The presets file could not be read, so it is kept as it is and nothing was saved."));
}

void KPresetWindow::SavePresetFile()
{
    CheckWritable();
    manager_.SavePresetsFile(document_, true);
}

void KPresetWindow::ShowError(const KString& message)
{
    KShowErrorDialog(KContentDataRef(message, KContentDataRef::ValueDisplayWord), this, KString());
}

// ---------------------------------------------------------------- installable seams

KPresetWindow::ExchangeRunner KPresetWindow::SetExchangeRunner(ExchangeRunner runner)
{
    return std::exchange(InstalledRunner(), runner);
}

KPresetWindow::Clock KPresetWindow::SetClock(Clock clock)
{
    return std::exchange(InstalledClock(), clock != nullptr ? clock : &SystemClock);
}

// ---------------------------------------------------------------- event handlers

void KPresetWindow::TreeSelectionChanged(KOnNotifyParams*) { Actualise(); }
void KPresetWindow::ListLoadPreset(KOnNotifyParams*) { OnLoadPreset(); }
void KPresetWindow::ClickLoadPreset(KOnClickParams*) { OnLoadPreset(); }
void KPresetWindow::ClickAddPreset(KOnClickParams*) { OnAddPreset(); }
void KPresetWindow::ClickReplacePreset(KOnClickParams*) { OnReplacePreset(); }
void KPresetWindow::ClickDeletePreset(KOnClickParams*) { OnDeletePreset(); }
void KPresetWindow::ClickAddFolder(KOnClickParams*) { OnAddFolder(); }
void KPresetWindow::ClickRenameFolder(KOnClickParams*) { OnRenameFolder(); }
void KPresetWindow::ClickDeleteFolder(KOnClickParams*) { OnDeleteFolder(); }
void KPresetWindow::ClickExportFolder(KOnClickParams*) { OnExportFolder(); }
void KPresetWindow::ClickImportFolder(KOnClickParams*) { OnImportFolder(); }
