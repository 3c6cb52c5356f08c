// The folder commands of the preset window (Add, Rename and Delete under the tree, Delete under
// the list) and the export and import of one folder as a preset directory file (".kpresets").
// Every command changes the presets document and the tree together and writes the file at once;
// when the write fails, the change stays in memory, the tree and the list are brought up to date
// all the same (no node or row may point at a removed element) and the error is shown.
#include "presets/windows/KPresetWindow.h"

#include <cstdint>
#include <memory>

#include "core/KCharFilter.h"
#include "core/KException.h"
#include "core/KList.h"
#include "core/KString.h"
#include "core/KStringUtils.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileFilter.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{

const KString kDirectory("Directory");
const KString kFolderName("Name");
const KString kPreset("preset");
const KString kPresetName("name");
const KString kEncoding("utf-8");
constexpr const char* DialogId = "ExportPresets";
constexpr const char* DirectoryExtension = "kpresets";

// A preset directory comes from outside and is read whole before anything is asked: one far
// beyond any real collection is refused unread (the presets file has the same bound).
constexpr int64_t MaxDirectoryFileSize = int64_t(256) << 20;

KString T(const char* text) { return KTranslate(KString(text)); }

KContentDataRef Text(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

bool IsNamed(const KXMLItem& item, const KString& name)
{
    return KStringUtils::CompareNoCase(item.GetName(), name) == 0;
}

// Asks with the prompt, starting from the text, until the answer is a name a folder may take
// (a refused one is explained and offered again as typed); false when cancelled.
bool AskFolderName(KPresetWindow& window, const char* prompt, KString& name)
{
    KString typed = name;
    for (;;)
    {
        if (!KEditTextDialog::AskText(Text(T(prompt)), typed, true, &window, KString(), KCharFilter::AllFilter, false))
            return false;
        if (KPresetManagerBase::IsAcceptableName(typed))
        {
            name = typed;
            return true;
        }
        window.ShowError(KPresetManagerBase::RefusedNameMessage());
    }
}

bool AskYes(KPresetWindow& window, const char* question)
{
    // No is the default: every question here precedes a change that cannot be undone.
    return KAskQuestion(Text(T(question)), &window, false, KString());
}

// Every folder of the document (the "Directory" elements the tree would make nodes of) must carry
// "Name": the tree of a presets file holding one without it could never be built again. The names
// of its folders and presets must be ones the window lets a user type: a file from elsewhere does
// not bring in what the prompts refuse.
void CheckFolders(const KXMLItem& root)
{
    KList<const KXMLItem*> pending;
    pending.Add(&root);
    while (!pending.IsEmpty())
    {
        const KXMLItem* folder = pending.Take(pending.Count() - 1);
        for (int32_t i = 0; i < folder->GetSubItemCount(); ++i)
        {
            const KXMLItem* child = folder->GetSubItemAt(i);
            if (IsNamed(*child, kPreset))
            {
                if (const int32_t at = child->FindAttribute(kPresetName);
                    at >= 0 && !KPresetManagerBase::IsAcceptableName(child->GetAttributeAt(at).value))
                    KRaise(KPresetManagerBase::RefusedNameMessage(), KException::StreamData);
                continue;
            }
            if (!IsNamed(*child, kDirectory))
                continue;
            if (!KPresetManagerBase::IsAcceptableName(child->GetRequiredAttribute(kFolderName)))
                KRaise(KPresetManagerBase::RefusedNameMessage(), KException::StreamData);
            pending.Add(child);
        }
    }
}

// Reads a preset directory file into the item: whole (a cut file is refused, not taken for a
// smaller folder), within the size bound and the reader's element and nesting bounds, with every
// folder named.
void ReadPresetDirectory(const KString& path, KXMLItem& item)
{
    if (KOS::FileSize(path.ToUTF8()) > MaxDirectoryFileSize)
        KRaise(KString("The preset directory file is too large."), KException::StreamData);
    KStdFileStream file(path, KStdFileStream::ReadOnly);
    if (!item.Parse(file, true))
        KRaise(KString("The XML does not contain any elements."), KException::StreamData);
    CheckFolders(item);
}

void MakeDirectoryFilters(KFileFilterList& filters)
{
    filters.Add(new KFileFilter(T("Preset directories"), KString(DirectoryExtension)));
}

// The file chosen in the preset directory dialog; empty when none was.
KString ChooseDirectoryFile(KPresetWindow& window, bool save)
{
    KFileFilterList filters;
    MakeDirectoryFilters(filters);
    KFileDialog dialog(KString(DialogId), save, Text(T(save ? "Export preset directory" : "Import preset directory")),
                       &filters, KString(), KFileSelector::DefaultOptions);
    if (dialog.ShowModal(&window) != 1)
        return KString();
    return dialog.GetSelectedPath();
}

// Saves the changed document. A failure's message comes back to be shown once the tree and the
// list show the change, so that nothing on screen refers to a removed element.
KString SaveKeepingFailure(KPresetWindow& window)
{
    try
    {
        window.SavePresetFile();
    }
    catch (const KException& e)
    {
        return e.GetMessage();
    }
    return KString();
}

}  // namespace

// ---------------------------------------------------------------- folders

void KPresetWindow::OnAddFolder()
{
    KPresetTreeNode* node = GetSelectedFolder();
    if (node == nullptr || node->element == nullptr)
        return;
    KString failure;
    try
    {
        // Nothing is asked for a change that could not be saved.
        CheckWritable();
        KString name = T("New folder ");
        if (!AskFolderName(*this, "Enter name of the new folder", name))
            return;
        // After every preset and folder of the parent, in the file and in the tree.
        KXMLItem* element = node->element->AddSubItem(kDirectory);
        element->SetAttribute(kFolderName, name);
        auto* child = new KPresetTreeNode();
        child->element = element;
        child->name = name;
        node->AddChild(child);
        failure = SaveKeepingFailure(*this);
        tree_->SetSelectedItem(child, false);
        tree_->Actualise();
        Actualise();
    }
    catch (const KException& e)
    {
        failure = e.GetMessage();
    }
    if (!failure.IsEmpty())
        ShowError(failure);
}

void KPresetWindow::OnRenameFolder()
{
    KPresetTreeNode* node = GetSelectedFolder();
    // The root stands for the document itself and has no name to change.
    if (node == nullptr || node->GetParent() == nullptr || node->element == nullptr)
        return;
    KString failure;
    try
    {
        CheckWritable();
        KString name = node->name;
        if (!AskFolderName(*this, "Enter new name of the folder", name))
            return;
        node->element->SetAttribute(kFolderName, name);
        node->name = name;
        failure = SaveKeepingFailure(*this);
        tree_->Actualise();
        Actualise();
    }
    catch (const KException& e)
    {
        failure = e.GetMessage();
    }
    if (!failure.IsEmpty())
        ShowError(failure);
}

void KPresetWindow::OnDeleteFolder()
{
    KPresetTreeNode* node = GetSelectedFolder();
    if (node == nullptr || node->GetParent() == nullptr)
        return;
    KString failure;
    try
    {
        CheckWritable();
        if (!AskYes(*this, "Are you sure you want to delete selected folder including all presets and subfolders?"))
            return;
        auto* parent = node->GetParentNode();
        if (parent->element == nullptr)
            KRaiseIndexOutOfRange();
        ForgetPendingPreset();
        if (!parent->element->DeleteSubItem(node->element))
            KRaiseIndexOutOfRange();
        // The tree forgets its selection and top row inside the branch before deleting it.
        tree_->RemoveItem(node, false);
        failure = SaveKeepingFailure(*this);
        tree_->SetSelectedItem(parent, false);
        tree_->Actualise();
        Actualise();
    }
    catch (const KException& e)
    {
        failure = e.GetMessage();
    }
    if (!failure.IsEmpty())
        ShowError(failure);
}

void KPresetWindow::OnDeletePreset()
{
    KPresetTreeNode* folder = GetSelectedFolder();
    if (folder == nullptr || presetsList_ == nullptr)
        return;
    const int32_t row = presetsList_->GetCurrentIndex();
    KXMLItem* preset = GetSelectedPreset();
    if (!presetsList_->IsValidIndex(row) || preset == nullptr)
        return;
    KString failure;
    try
    {
        CheckWritable();
        if (!AskYes(*this, "Are you sure you want to delete selected preset?"))
            return;
        if (folder->element == nullptr)
            KRaiseIndexOutOfRange();
        ForgetPendingPreset();
        // A row of another folder's preset: nothing is removed.
        if (!folder->element->DeleteSubItem(preset))
            KRaiseIndexOutOfRange();
        failure = SaveKeepingFailure(*this);
        presetsList_->RemoveItemAt(row);
        Actualise();
    }
    catch (const KException& e)
    {
        failure = e.GetMessage();
    }
    if (!failure.IsEmpty())
        ShowError(failure);
}

// ---------------------------------------------------------------- export and import

void KPresetWindow::OnExportFolder()
{
    KPresetTreeNode* node = GetSelectedFolder();
    if (node == nullptr || node->element == nullptr)
        return;
    try
    {
        const KString path = ChooseDirectoryFile(*this, true);
        if (path.IsEmpty())
            return;
        // Written to a temporary file renamed over the target: a failure keeps an older export.
        node->element->SaveToFile(path, false, kEncoding);
    }
    catch (const KException& e)
    {
        ShowError(e.GetMessage());
    }
}

void KPresetWindow::OnImportFolder()
{
    KPresetTreeNode* node = GetSelectedFolder();
    if (node == nullptr || node->element == nullptr)
        return;
    KString failure;
    try
    {
        CheckWritable();
        const KString path = ChooseDirectoryFile(*this, false);
        if (path.IsEmpty())
            return;
        // Read and checked whole before the question: a bad file changes nothing.
        auto read = std::make_unique<KXMLItem>();
        ReadPresetDirectory(path, *read);
        if (!AskYes(*this,
                    "This function will replace remove all presets in selected directory and replace them with presets "
                    "loaded from the file. Are you sure you want to continue?"))
            return;
        // The folder keeps its own name, attributes and place; only what is inside it changes.
        KXMLItem& target = *node->element;
        ForgetPendingPreset();
        target.RemoveAllSubItems();
        for (int32_t i = 0; i < read->GetSubItemCount(); ++i)
        {
            const KXMLItem& source = *read->GetSubItemAt(i);
            target.AddSubItem(source.GetName())->Assign(source);
        }
        read.reset();
        failure = SaveKeepingFailure(*this);
        // The tree is built anew from the document: the root selected, every folder open.
        KPresetTreeNode* root = GetRootNode();
        tree_->SetSelectedItem(root, false);
        while (root->GetChildCount() > 0)
            tree_->RemoveItem(root->GetChild(root->GetChildCount() - 1), false);
        root->SetOpen(true);
        try
        {
            root->LoadFolder(&GetDocument());
        }
        catch (const KException& e)
        {
            // The nodes built so far stay; the tree and the list still show them.
            if (failure.IsEmpty())
                failure = e.GetMessage();
        }
        tree_->Actualise();
        Actualise();
    }
    catch (const KException& e)
    {
        if (failure.IsEmpty())
            failure = e.GetMessage();
    }
    if (!failure.IsEmpty())
        ShowError(failure);
}
