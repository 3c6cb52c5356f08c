// The file dialog: its window, the filters and their menu, the path and file-name fields,
// confirming, and its persisted state.
#include "ui/lists/KFileDialog.h"

#include <algorithm>

#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KDirectoryTreeControl.h"
#include "ui/lists/KFileListBox.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t DialogWindowKind = 1;

KString Translated(const char* text) { return KTranslate(KString::FromLiteral(text)); }

// For texts with paths or names in them, whose characters must show as they are and not act as
// mark-up.
KContentDataRef PlainText(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

KContentDataRef Caption(const KString& text) { return KContentDataRef(text, KContentDataRef::ValueDisplayWord); }

// An empty path counts as missing without asking the system.
bool PathExists(const KString& path) { return !path.IsEmpty() && KOS::FileExists(KFileNameToSystem(path)); }
}  // namespace

// ---------------------------------------------------------------- construction

KFileDialog::KFileDialog(const KString& id, bool save, const KContentDataRef& title, const KFileFilterList* filters,
                         const KString& rootPath, uint32_t options)
    : KControl(nullptr, id), filters_(filters), dialogFlags_(uint8_t(FlagAskRewrite | (save ? FlagSaveDialog : 0)))
{
    BuildWindow(title, rootPath, options);
}

KFileDialog::~KFileDialog()
{
    activeFilters_.Clear();
    if (ownsFilterMenu_)
        delete filterMenu_;
    filterMenu_ = nullptr;
}

void KFileDialog::BuildWindow(const KContentDataRef& title, const KString& rootPath, uint32_t options)
{
    const KRect work = GetScreenWorkArea(nullptr);
    // A third of the work area, at least 1. The bounds are inclusive, hence the + 1: from 0 to
    // 1919 is 1920 wide and gives 640.
    const int32_t width = work.IsEmpty() ? 1 : std::max<int32_t>((work.right - work.left + 1) / 3, 1);
    const int32_t height = work.IsEmpty() ? 1 : std::max<int32_t>((work.bottom - work.top + 1) / 3, 1);
    InitWindow(nullptr, title.GetText(), DialogWindowKind, KPoint{0, 0}, width, height, 0);
    {
        TreeLock guard(this, TreeLockExclusive);
        // The dialog stores its parts' states itself.
        SetSaveSubControlStateFlag(false);
        SetShowHelp(uint8_t(GetHelpFlags() & ~HelpButton));
        filterIndex_ = 0;
    }
    SetHelp(Translated(
        "<p><name>File selection window</name> serves to select a file to save data to or load from. You can see a "
        "file selector in the middle of the window. File selector contains a directory tree you use to move across "
        "the file system. In many cases the range is limited to a subtree to maintain better organisation. Next to "
        "the tree you can see list of files present in selected directory. There is a splitter between both of them "
        "you can use to change size of both of the lists.</p>"));

    // The path field and its label take the top edge.
    new KLayoutTop(this);
    pathEdit_ = new KEdit(this, KString::FromLiteral("path"), KString(), false);
    AddLabel(Caption(Translated("Path")), pathEdit_);
    pathEdit_->SetHelp(
        Translated("<name>Path</name> contains current path. Write a different one and press enter to get into it."));
    pathEdit_->OnEnter().AddHandler(this, &KFileDialog::OnPathEntered);
    // The field is hidden, not left out: UpdatePathEdit, SetPath and LoadState use it without a
    // null check.
    if ((options & KFileSelector::OptionNoSplitter) != 0)
        pathEdit_->SetVisible(false);

    selector_ = new KFileSelector(this, KString::FromLiteral("fileselector"), rootPath, filters_, options);
    selector_->SetMinVisibleRows(MinimalVisibleRows);
    selector_->OnDirectoryChanged().AddHandler(this, &KFileDialog::OnDirectoryChanged);
    selector_->OnFileClicked().AddHandler(this, &KFileDialog::OnFileClicked);
    selector_->OnFileActivated().AddHandler(this, &KFileDialog::OnFileActivated);
    {
        TreeLock guard(this, TreeLockExclusive);
        SetClientControl(selector_);
    }

    // An open dialog leaves fileNameEdit_ null, and the other methods take that as the sign that
    // names come from the file list.
    if (IsSaveDialog())
    {
        fileNameLabel_ =
            new KStatic(this, KString::FromLiteral("filenamelabel"), Caption(Translated("Filename")), false);
        fileNameEdit_ = new KEdit(this, KString::FromLiteral("filename"), KString(), false);
        fileNameEdit_->SetHelp(Translated(
            "<name>Filename</name> contains current filename to save data to. It is modified automatically when you "
            "select an existing file or you can modify it manually."));
    }

    const int32_t filterCount = filters_ != nullptr ? filters_->Count() : 0;
    if (filterCount > 0)
    {
        filterButton_ = new KButton(this, KString::FromLiteral("filter"), Caption(Translated("Filter")), this,
                                    &KFileDialog::ShowFilterMenu);
        // A single filter leaves nothing to choose, so the button then just shows its name.
        filterButton_->Enable(filterCount >= 2);
        filterButton_->SetHelp(Translated(
            "<name>Filter button</name> changes current filter, which modifies files shown in the file list. It may "
            "also define resulting file extension."));
        // This has to follow the creation of the button: without one, ApplyFilter switches
        // filtering off.
        ApplyFilter();
    }
    else
        selector_->Refresh(KString());

    custom_ = new KContainer(this, KString::FromLiteral("custom"));

    ok_ =
        new KButton(this, KString::FromLiteral("ok"), KContentDataRef::FromIcon(KStdIconOk), this, &KFileDialog::OnOk);
    // OK has no modal value of its own, because OnOk must check the path before it closes the
    // dialog with 1; cancel carries 2, which keeps the two results apart.
    ok_->SetDefault();
    cancel_ = new KButton(this, KString::FromLiteral("cancel"), KContentDataRef::FromIcon(KStdIconCancel));
    cancel_->SetModalValue(2);

    auto* buttons = new KLayoutBottom(this);
    buttons->AttachControl(ok_);
    buttons->AttachControl(cancel_);
    auto* customRow = new KLayoutBottom(this);
    customRow->AttachControl(custom_);
    if (filterButton_ != nullptr)
    {
        auto* filterRow = new KLayoutBottom(this);
        filterRow->AttachControl(filterButton_);
    }
    if (fileNameEdit_ != nullptr)
    {
        auto* nameRow = new KLayoutBottom(this);
        nameRow->AttachControl(fileNameLabel_);
        nameRow->AttachControl(fileNameEdit_);
        {
            TreeLock guard(this, TreeLockExclusive);
            fileNameEdit_->SetLayoutRatio(100, fileNameEdit_->GetLayoutRatioY());
        }
        fileNameEdit_->SetFocus();
    }
    else if (selector_->SetFocus() == 0)
    {
        // The selector did not take the focus itself, so one of its lists gets it: the file list
        // when there is no splitter, otherwise the tree.
        KControl* inner = (options & KFileSelector::OptionNoSplitter) != 0
                              ? static_cast<KControl*>(selector_->GetFileList())
                              : static_cast<KControl*>(selector_->GetTree());
        inner->SetFocus();
    }
    // The field was created empty; this fills in the starting folder.
    UpdatePathEdit();
}

// ---------------------------------------------------------------- filters

const KFileFilter* KFileDialog::CurrentFilter() const
{
    // A missing list or an index outside it gives null, which the callers treat as no filter, so
    // none of them has to check the index again.
    if (filters_ == nullptr || filterIndex_ < 0 || filterIndex_ >= filters_->Count())
        return nullptr;
    return (*filters_)[filterIndex_];
}

KString KFileDialog::SinglePattern() const
{
    const KFileFilter* filter = CurrentFilter();
    // A name can be completed without doubt from exactly one pattern. With two or more, the empty
    // result makes NameForField and GetFileName leave names as they are.
    if (filter == nullptr || filter->GetPatternCount() != 1)
        return KString();
    return filter->patterns[0];
}

KString KFileDialog::GetFilterCaption(int32_t index) const
{
    if (filters_ == nullptr || index < 0 || index >= filters_->Count())
        return KString();
    return (*filters_)[index]->GetText();
}

void KFileDialog::ApplyFilter()
{
    // LoadState calls this while it already holds the exclusive lock, so the guard must be able to
    // nest on one thread. The same goes for SetPath and ShowNameInField.
    TreeLock guard(this, TreeLockExclusive);
    const KFileFilter* filter = CurrentFilter();
    if (filter == nullptr || filterButton_ == nullptr)
    {
        activeFilters_.Clear();
        selector_->SetFilters(nullptr);
        if (filterButton_ != nullptr)
            filterButton_->SetVisible(false);
        return;
    }
    // The list keeps looking at the active list itself; it is read again at once.
    activeFilters_.Clear();
    // A copy goes into the active list, which therefore holds one filter at a time, while the
    // caller's list stays untouched.
    activeFilters_.Add(new KFileFilter(*filter));
    selector_->SetFilters(&activeFilters_);
    filterButton_->SetVisible(true);
    filterButton_->SetContent(Caption(filter->GetText()));
}

void KFileDialog::ShowFilterMenu(KOnClickParams*)
{
    if (filters_ == nullptr || filters_->Count() < 2)
        return;
    // The menu stays alive after this method returns. It is deleted when the next one is opened or
    // the dialog is destroyed, in both cases just while ownsFilterMenu_ is set.
    auto* menu = new KMenu(this, KString::FromLiteral("FilterMenu"));
    if (ownsFilterMenu_)
        delete filterMenu_;
    filterMenu_ = menu;
    ownsFilterMenu_ = true;
    for (int32_t i = 0; i < filters_->Count(); ++i)
    {
        // Plain text: a filter's name is no mark-up.
        auto* item = new KMenuItem(PlainText(GetFilterCaption(i)), i);
        // The row's command is its filter index, so the handler can tell the filter from the
        // sender alone.
        item->OnChosen().AddHandler(this, &KFileDialog::OnFilterChosen);
        menu->AddItem(item);
    }
    menu->Show(this);
}

void KFileDialog::OnFilterChosen(KOnNotifyParams* params)
{
    // A missing sender, or one that is no menu item, ends up as null and is ignored.
    const auto* item = params != nullptr ? dynamic_cast<const KMenuItem*>(params->sender) : nullptr;
    if (item != nullptr && item->GetCommand() >= 0)
        ChooseFilter(item->GetCommand());
}

void KFileDialog::ChooseFilter(int32_t index)
{
    if (filters_ == nullptr || filters_->Count() == 0 || index < 0)
        return;
    // An index past the end picks the last filter: with 3 filters, 7 becomes 2. A negative one was
    // turned away above and changes nothing.
    filterIndex_ = std::min(index, filters_->Count() - 1);
    ApplyFilter();
}

// ---------------------------------------------------------------- path and file name

bool KFileDialog::ResolvePath(const KString& path, KString& relative, KString& full) const
{
    // Both results count only when the method returns true: relative is written before the checks
    // and full after the step checks, so a refused path can leave them filled.
    const KString root = selector_->GetRootDirectory();
    relative = path;
    // A full path below the root (what the path field shows) counts from the root.
    if (!root.IsEmpty() && path.Length() > 0 && path.CharAt(0) == '/')
    {
        KString inside;
        // With the root "/data", the path "/data/a/b" becomes "a/b"; when the selector cannot make
        // it relative, the text stays as typed.
        if (selector_->MakeRelative(path, inside))
            relative = inside;
    }
    // No step may climb out of the root or into what the dialog does not show.
    int32_t start = 0;
    const int32_t length = relative.Length();
    // Walks the parts between slashes. For "a/b" the first part is 0 to 1, the second 2 to 3, and
    // start 4 ends the loop. Running up to and including length also covers an empty text and a
    // trailing slash, whose empty parts pass.
    while (start <= length)
    {
        int32_t end = relative.IndexOf('/', start);
        if (end < 0)
            end = length;
        const KString part = relative.Mid(start, end - start);
        // One test on the first character covers ".", ".." and hidden names alike, so "a/../b" and
        // "a/.cache" are both refused.
        if (part.Length() > 0 && part.CharAt(0) == '.')
            return false;
        // System calls take a zero character as the end of a name, so the folder opened would not
        // be the one checked here.
        if (part.IndexOf(char16_t(0)) >= 0)
            return false;
        start = end + 1;
    }
    full = KFile::JoinPath(root, relative);
    // Under the whole file system a relative text has no folder to count from.
    if (root.IsEmpty() && !full.IsEmpty() && full.CharAt(0) != '/')
        return false;
    return KFile::IsDriveReady(full);
}

void KFileDialog::ShowNotAccessible()
{
    KShowErrorDialog(PlainText(Translated("Sorry, this directory is not accessible.")), this, KString());
}

bool KFileDialog::SetPath(const KString& path, bool fixed)
{
    KString relative, full;
    // A refused path leaves the selector, the path field and any fixed folder as they were; the
    // message is all that happens.
    if (!ResolvePath(path, relative, full))
    {
        ShowNotAccessible();
        return false;
    }
    selector_->SetDirectory(relative, KString());
    // Shows the folder the selector really went to, so typed text that differs from it does not
    // stay in the field.
    UpdatePathEdit();
    TreeLock guard(this, TreeLockExclusive);
    // The path field's save flag doubles as the mark of a fixed folder: LoadState takes the stored
    // path just when the flag is on.
    pathEdit_->SetSaveStateEnabledFlag(!fixed);
    // Kept relative to the root, the form SetDirectory takes, so LoadState can return here after
    // the selector's state has moved the tree.
    fixedDirectory_ = relative;
    hasFixedDirectory_ = fixed;
    return true;
}

void KFileDialog::OnDirectoryChanged(KOnNotifyParams*) { UpdatePathEdit(); }

void KFileDialog::UpdatePathEdit() { pathEdit_->SetText(GetDirectory()); }

// A typed path is passed as not fixed, so it also releases a folder that was fixed before.
void KFileDialog::OnPathEntered(KOnNotifyParams*) { SetPath(pathEdit_->GetText(), false); }

void KFileDialog::OnFileClicked(KOnNotifyParams*)
{
    const KFileListBoxItem* item = selector_->GetFileList()->GetSelectedItem();
    // Clicking a folder leaves the name field alone, so a name already typed survives a walk
    // through the folders.
    if (item != nullptr && !item->IsFolder())
        UpdateFileNameEdit();
}

KString KFileDialog::NameForField(const KString& name) const
{
    const KString pattern = SinglePattern();
    // Reverse of GetFileName: when the filter's one pattern matches the extension of "report.txt",
    // the field shows "report" and the extension is added again on reading. Another extension
    // stays visible.
    if (!pattern.IsEmpty() && KStringUtils::CompareNoCase(KFile::GetExtension(name), pattern) == 0)
        return KFile::RemoveExtension(name);
    return name;
}

void KFileDialog::ShowNameInField(const KString& name)
{
    TreeLock guard(this, TreeLockExclusive);
    fileNameEdit_->SetText(NameForField(name));
    fileNameEdit_->SetCursorPos(fileNameEdit_->GetText().Length());
    // The whole name is selected, so the next typed character replaces it.
    fileNameEdit_->SetSelection(0, KEdit::NoLimit);
}

void KFileDialog::UpdateFileNameEdit()
{
    // An open dialog has no name field to update.
    if (fileNameEdit_ == nullptr)
        return;
    ShowNameInField(selector_->GetFileName());
}

bool KFileDialog::IsUsableFileName(const KString& name)
{
    // A name must be a single step inside the current folder: a slash would lead into another one,
    // and "." and ".." are folders themselves.
    return !name.IsEmpty() && name != KString::FromLiteral(".") && name != KString::FromLiteral("..") &&
           name.IndexOf('/') < 0 && name.IndexOf(char16_t(0)) < 0;
}

bool KFileDialog::SetFileName(const KString& name, bool fixed)
{
    // An empty name is allowed and clears the choice; an unusable one is refused before anything
    // has changed.
    if (!name.IsEmpty() && !IsUsableFileName(name))
        return false;
    selector_->SelectFile(name);
    {
        TreeLock guard(this, TreeLockExclusive);
        // With a fixed name the selector's save flag is off, and LoadState then skips both the
        // selector's stored state and the stored file name.
        selector_->SetSaveStateEnabledFlag(!fixed);
    }
    // The field takes the name as given, not what the list found, so a file that does not exist
    // yet can be proposed.
    if (fileNameEdit_ != nullptr)
        ShowNameInField(name);
    return true;
}

// ---------------------------------------------------------------- results

KString KFileDialog::GetFileName() const
{
    if (fileNameEdit_ == nullptr)
        return selector_->GetFileName();
    const KString typed = fileNameEdit_->GetText();
    const KString pattern = SinglePattern();
    // A name that carries the extension already keeps it once.
    if (pattern.IsEmpty() || typed.IsEmpty() || KStringUtils::CompareNoCase(KFile::GetExtension(typed), pattern) == 0)
        return typed;
    // With the one pattern txt, "report" becomes "report.txt". Empty text was returned above, so a
    // bare extension is not taken for a name.
    return typed + KFile::MakeExtension(pattern);
}

KString KFileDialog::GetDirectory() const { return selector_->GetDirectory(); }

KString KFileDialog::GetRootDirectory() const { return selector_->GetRootDirectory(); }

KString KFileDialog::GetSelectedPath() const
{
    const KString name = GetFileName();
    // What was typed counts too: ".." is no file, whatever the pattern makes of it.
    const KString typed = fileNameEdit_ != nullptr ? fileNameEdit_->GetText() : name;
    // With the pattern txt a typed ".." grows into "...txt", which passes as a name, so the typed
    // text needs its own test. An empty name is let through, and OnOk then refuses a path that is
    // a folder.
    if ((!name.IsEmpty() && !IsUsableFileName(name)) || (!typed.IsEmpty() && !IsUsableFileName(typed)))
        return KString();
    return KFile::JoinPath(selector_->GetCurrentPath(), name);
}

// ---------------------------------------------------------------- confirming

void KFileDialog::OnOk(KOnClickParams*)
{
    const KString path = GetSelectedPath();
    // A missing file is normal when saving, so existence is demanded just for opening; a folder is
    // refused in both cases.
    const bool missing = !IsSaveDialog() && !PathExists(path);
    if (missing || KFile::DirectoryExists(path))
    {
        KShowInformationDialog(PlainText(Translated("You have to select a file.")), this, KString());
        return;
    }
    EndModal(1);
}

void KFileDialog::OnFileActivated(KOnNotifyParams*)
{
    const KFileListBoxItem* item = selector_->GetFileList()->GetSelectedItem();
    if (item == nullptr)
        return;
    if (item->IsFolder())
    {
        // The joined path is a full one, which ResolvePath cuts back to the root. Going through
        // SetPath applies the same checks as for a typed path and releases a fixed folder.
        SetPath(KFile::JoinPath(selector_->GetCurrentPath(), item->GetName()), false);
        return;
    }
    // The clicked name must be in the field before closing, because a save dialog's EndModal
    // builds the path for its question from that field.
    UpdateFileNameEdit();
    EndModal(1);
}

void KFileDialog::EndModal(int32_t result)
{
    // Just result 1 of a save dialog can overwrite something; other results close without a
    // question.
    if (result == 1 && IsSaveDialog() && (dialogFlags_ & FlagAskRewrite) != 0)
    {
        const KString path = GetSelectedPath();
        if (PathExists(path))
        {
            const KString question = KFormatterRef(Translated("Are you sure you want to rewrite file \"{0}\"?"))
                                         .Arg(KFileNameForDisplay(path))
                                         .GetText();
            // Without consent the dialog stays open, so another name can be chosen.
            if (!KAskQuestion(PlainText(question), this, false, KString()))
                return;
        }
    }
    Close(result);
}

// ---------------------------------------------------------------- state

bool KFileDialog::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    KControl::SaveState(element);
    // The parts are saved by hand into elements of their own, since BuildWindow switched off the
    // automatic saving of sub-controls.
    selector_->SaveState(element->ObtainSubItem(KString::FromLiteral("Selector")));
    custom_->SaveState(element->ObtainSubItem(KString::FromLiteral("Custom")));
    // One filter leaves no choice to remember; LoadState reads the index under the same condition.
    if (filters_ != nullptr && filters_->Count() > 1)
        element->SetAttributeInt(KString::FromLiteral("filterindex"), filterIndex_);
    // Folder and name are written even when they are fixed; LoadState decides from the flags
    // whether to take them.
    element->SetAttribute(KString::FromLiteral("Path"), GetDirectory());
    element->SetAttribute(KString::FromLiteral("FileName"), GetFileName());
    return true;
}

// The order matters: the selector's state comes first, then the filter, which reads the list
// again, then the folder, and the file name last, since each step can undo the selection made by
// an earlier one.
void KFileDialog::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    KControl::LoadState(element);
    if (selector_->GetSaveStateEnabledFlag())
        if (KXMLItem* sub = element->FindSubItem(KString::FromLiteral("Selector")))
        {
            selector_->LoadState(sub);
            // The selector's state holds the tree's selection too: a fixed folder stays.
            if (hasFixedDirectory_ && !pathEdit_->GetSaveStateEnabledFlag())
            {
                // The file name the selector has just loaded is passed along, so that returning to
                // the fixed folder does not drop it.
                selector_->SetDirectory(fixedDirectory_, selector_->GetFileName());
                UpdatePathEdit();
            }
        }
    if (KXMLItem* sub = element->FindSubItem(KString::FromLiteral("Custom")))
        custom_->LoadState(sub);
    if (filters_ != nullptr && filters_->Count() > 1 &&
        element->FindAttribute(KString::FromLiteral("filterindex")) >= 0)
    {
        const int32_t index = KReadIntAttribute(element, "filterindex", filterIndex_);
        // The list may be shorter than when the index was saved: with 3 filters a stored 5 becomes
        // 2 and -4 becomes 0. The test for more than one filter keeps the upper bound from falling
        // below 0.
        filterIndex_ = std::clamp<int32_t>(index, 0, filters_->Count() - 1);
        ApplyFilter();
    }
    // Loading the selector or the filter may have changed the selection, so the list is matched to
    // the name field again.
    if (IsSaveDialog())
        selector_->SelectFile(GetFileName());
    if (pathEdit_->GetSaveStateEnabledFlag())
    {
        const int index = element->FindAttribute(KString::FromLiteral("Path"));
        if (index >= 0)
        {
            // A remembered folder that is gone or leads elsewhere keeps the dialog's folder.
            KString relative, full;
            const KString path = element->GetAttributeAt(index).value;
            // Tested before SetPath, which would otherwise greet the user with an error message
            // over a stale stored path.
            if (ResolvePath(path, relative, full))
                SetPath(path, false);
        }
    }
    if (selector_->GetSaveStateEnabledFlag())
    {
        // The name waits until the folder is settled, because SelectFile works on the folder shown
        // at that moment.
        const int index = element->FindAttribute(KString::FromLiteral("FileName"));
        if (index >= 0)
            SetFileName(element->GetAttributeAt(index).value, true);
    }
}
