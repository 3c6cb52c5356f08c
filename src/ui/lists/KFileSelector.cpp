// The file selector: the tree and the list under a splitter, the list kept in step with the tree,
// the two-pass state restore and the help page.
#include "ui/lists/KFileSelector.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSplitter.h"
#include "ui/lists/KDirectoryTreeControl.h"
#include "ui/lists/KFileListBox.h"

namespace
{
KOnNotifyParams SenderOf(KObject* sender)
{
    KOnNotifyParams record;
    record.sender = sender;
    return record;
}
}  // namespace

KFileSelector::KFileSelector(KControl* parent, const KString& id, const KString& rootPath,
                             const KFileFilterList* filters, uint32_t options)
    : KPanel(parent, id, false), filters_(filters), options_(options)
{
    const bool withSplitter = (options & OptionNoSplitter) == 0;
    KControl* listsParent = this;
    if (withSplitter)
    {
        splitter_ = new KSplitter(this, KString::FromLiteral("splitter"), false);
        splitter_->SetDimensions(2, 1);
        listsParent = splitter_;
    }

    tree_ = new KDirectoryTreeControl(listsParent, KString::FromLiteral("DirectoryTree"), rootPath, false,
                                      (options & OptionTreeIcons) != 0);
    if ((options & OptionCaptions) != 0)
        tree_->SetCaption(KTranslate(KString::FromLiteral("Directory tree")), KCaptionTypeSmall);
    tree_->OnSelectionChange().AddHandler(this, &KFileSelector::OnTreeSelectionChanged);
    tree_->SetMinimalVisibleRows(DefaultMinimalVisibleRows);
    if ((options & OptionTreeButtons) != 0)
        tree_->AddButtons(nullptr);

    bool listIcons = (options & OptionListIcons) != 0;
    if ((options & OptionNoIconsForSinglePattern) != 0 && KFileFilters::HaveSinglePattern(filters))
        listIcons = false;
    list_ = new KFileListBox(listsParent, KString::FromLiteral("FileList"), false, listIcons);
    if ((options & OptionCaptions) != 0)
        list_->SetCaption(KTranslate(KString::FromLiteral("Available files")), KCaptionTypeSmall);
    list_->SetMinimalVisibleRows(DefaultMinimalVisibleRows);
    list_->OnDoubleClick().AddHandler(this, &KFileSelector::OnFileDoubleClick);
    if ((options & OptionListButtons) != 0)
        list_->AddButtons(nullptr);
    list_->OnSelectionChange().AddHandler(this, &KFileSelector::OnListSelectionChanged);
    list_->OnClick().AddHandler(this, &KFileSelector::OnListClicked);

    {
        TreeLock guard(this, TreeLockExclusive);
        if (withSplitter)
        {
            splitter_->SetCell(0, 0, tree_);
            splitter_->SetCell(1, 0, list_);
            SetClientControl(splitter_);
            SetFocusedControl(splitter_);
        }
        else
        {
            tree_->SetVisibleFlag(false);
            SetClientControl(list_);
            SetFocusedControl(list_);
        }
    }

    if (!rootPath.IsEmpty())
    {
        try
        {
            KFile::CreatePath(rootPath);
        }
        catch (const KException&)
        {
            // A root that cannot be made shows as an empty, disabled list.
        }
        catch (...)
        {
            KReportSystemException(
                KFormatterRef(KTranslate(KString::FromLiteral("SYSTEM EXCEPTION! {0}")))
                    .Arg(KString::FromLiteral("KFileSelector::KFileSelector create root path ") + rootPath)
                    .GetText());
        }
    }
    // The list shows the root folder until the tree's selection moves.
    Refresh(KString());
}

KFileSelector::~KFileSelector() = default;

// ---------------------------------------------------------------- slots

void KFileSelector::GetHelpText(KXMLItem* element)
{
    KPanel::GetHelpText(element);
    KAddControlClassHelp(element, "File selector",
                         "File selector contains a directory tree you use to move across the file system. In many "
                         "cases the range is limited to a subtree to maintain better organisation. Next to the tree "
                         "you can see list of files present in selected directory. There is a splitter between both "
                         "of them you can use to change size of both of the lists.",
                         {});
}

void KFileSelector::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    // First the tree (and the splitter), so that the folder is the restored one...
    const bool listEnabled = list_->GetSaveStateEnabledFlag();
    list_->SetSaveStateEnabledFlag(false);
    KPanel::LoadState(element);
    list_->SetSaveStateEnabledFlag(listEnabled);
    Refresh(KString());
    // ...then the list's selection within the folder just read.
    const bool treeEnabled = tree_->GetSaveStateEnabledFlag();
    tree_->SetSaveStateEnabledFlag(false);
    KPanel::LoadState(element);
    tree_->SetSaveStateEnabledFlag(treeEnabled);
}

// ---------------------------------------------------------------- operations

void KFileSelector::SetDirectory(const KString& relativePath, const KString& fileName)
{
    TreeLock guard(this, TreeLockExclusive);
    tree_->SelectPath(relativePath, false);
    Refresh(fileName);
}

void KFileSelector::SetFilters(const KFileFilterList* filters)
{
    TreeLock guard(this, TreeLockExclusive);
    const KString current = GetFileName();
    filters_ = filters;
    Refresh(current);
}

void KFileSelector::Refresh(const KString& fileName)
{
    TreeLock guard(this, TreeLockExclusive);
    const KString path = tree_->GetCurrentPath();
    if (KFile::IsDriveReady(path))
    {
        list_->Enable(true);
        list_->Fill(path, filters_);
        if (!fileName.IsEmpty())
            SelectFile(fileName);
    }
    else
    {
        list_->Enable(false);
        list_->DeleteItems(false);
        list_->Actualise();
    }
}

void KFileSelector::SelectFile(const KString& name)
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t index = list_->FindItem(name);
    if (index >= 0)
        list_->SelectOnly(index, false);
}

void KFileSelector::SetMinVisibleRows(int32_t rows)
{
    TreeLock guard(this, TreeLockExclusive);
    tree_->SetMinimalVisibleRows(rows);
    list_->SetMinimalVisibleRows(rows);
}

// ---------------------------------------------------------------- queries

KString KFileSelector::GetDirectory() const
{
    TreeLock guard(this, TreeLockShared);
    return tree_->GetSelectedPath();
}

KString KFileSelector::GetCurrentPath() const
{
    TreeLock guard(this, TreeLockShared);
    return tree_->GetCurrentPath();
}

KString KFileSelector::GetRootDirectory() const
{
    TreeLock guard(this, TreeLockShared);
    return tree_->GetRootPath();
}

KString KFileSelector::GetFileName() const
{
    TreeLock guard(this, TreeLockShared);
    return list_->GetSelectedFileName();
}

bool KFileSelector::MakeRelative(const KString& fullPath, KString& relative) const
{
    TreeLock guard(this, TreeLockShared);
    return tree_->MakeRelativeToRoot(fullPath, relative);
}

// ---------------------------------------------------------------- handlers

void KFileSelector::PostOwnEvent(KEvent<KOnNotifyParams>& event) { event.Post(SenderOf(this)); }

void KFileSelector::OnTreeSelectionChanged(KOnNotifyParams*)
{
    Refresh(KString());
    PostOwnEvent(directoryChanged_);
    PostNotify();
}

void KFileSelector::OnListSelectionChanged(KOnNotifyParams*) { PostNotify(); }

void KFileSelector::OnListClicked(KOnClickParams*) { PostOwnEvent(fileClicked_); }

void KFileSelector::OnFileDoubleClick(KOnClickParams*)
{
    const KFileListBoxItem* item = list_->GetSelectedItem();
    if (item == nullptr)
        return;
    if (!item->IsFolder())
    {
        PostOwnEvent(fileActivated_);
        return;
    }
    KString relative;
    if (MakeRelative(KFile::JoinPath(GetCurrentPath(), item->GetName()), relative))
        SetDirectory(relative, KString());
}
