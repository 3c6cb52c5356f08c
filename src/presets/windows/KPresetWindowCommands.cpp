// The preset commands of the preset window (Load, Add, Replace) and the modal name prompt of new
// presets.
#include <utility>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "presets/KPresetExchange.h"
#include "presets/KPresetManager.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

KContentDataRef Text(const KString& text) { return KContentDataRef(text, KContentDataRef::ValueDisplayWord); }

const KString& PresetName()
{
    static const KString name = KString::FromLiteral("preset");
    return name;
}

}  // namespace

int32_t KPresetWindow::CompressOne(KXMLItem& preset)
{
    // The compression walks below an element: a holder lets it reach exactly this preset.
    KXMLItem holder;
    holder.AddSubItem(PresetName())->Assign(preset);
    const int32_t compressed = KPresetManagerBase::CompressPresets(holder);
    if (compressed > 0)
        preset.Assign(*holder.GetSubItemAt(0));
    return compressed;
}

void KPresetWindow::DropNewPreset(KXMLItem* preset)
{
    if (KXMLItem* folder = preset->GetParent())
        folder->DeleteSubItem(preset);
    // A row may have been made for it meanwhile (a layout while the owner asked something).
    Actualise();
}

void KPresetWindow::OnLoadPreset()
{
    try
    {
        KXMLItem* preset = GetSelectedPreset();
        if (preset == nullptr)
            return;
        // A preset that the owner refuses still becomes the current one.
        manager_.ApplyPreset(*preset, this);
        SetCurrentPreset(preset);
    }
    catch (const KException& failure)
    {
        ShowError(failure.GetMessage());
    }
}

void KPresetWindow::OnAddPreset()
{
    try
    {
        KPresetTreeNode* node = GetSelectedFolder();
        if (node == nullptr || node->element == nullptr)
            return;
        // Nothing is asked of the user for a file that could not be saved anyway.
        CheckWritable();
        const int32_t rows = presetsList_->GetItemCount();
        KXMLItem* preset = node->element->AddSubItem(PresetName());
        bool stored = false;
        try
        {
            stored = manager_.StoreOwnerPreset(*preset, rows, this, false);
            if (stored)
                CompressOne(*preset);
        }
        catch (...)
        {
            // A half-stored preset is never kept for a later save.
            DropNewPreset(preset);
            throw;
        }
        if (!stored)
        {
            DropNewPreset(preset);
            return;
        }
        try
        {
            SavePresetFile();
        }
        catch (...)
        {
            // The preset is complete: it stays in the folder and goes with the next good save.
            Actualise();
            throw;
        }
        SetCurrentPreset(preset);
        Close(StoredResult);
    }
    catch (const KException& failure)
    {
        ShowError(failure.GetMessage());
    }
}

void KPresetWindow::OnReplacePreset()
{
    try
    {
        KXMLItem* preset = GetSelectedPreset();
        if (preset == nullptr)
            return;
        if (!KAskQuestion(Text(T("Are you sure you want to replace selected preset?")), this, false, KString()))
            return;
        CheckWritable();
        // The document keeps the old preset unless the new one is on disk.
        KXMLItem previous;
        previous.Assign(*preset);
        bool stored = false;
        try
        {
            preset->RemoveAllSubItems();
            preset->SetText(KString());
            preset->RemoveAttribute(KString::FromLiteral("compressed"));
            // An owner with nothing to store would leave an emptied preset: that is never saved.
            stored = manager_.StoreOwnerPreset(*preset, presetsList_->GetItemCount(), this, true);
            if (stored)
            {
                CompressOne(*preset);
                SavePresetFile();
            }
        }
        catch (...)
        {
            preset->Assign(previous);
            Actualise();
            throw;
        }
        if (!stored)
        {
            preset->Assign(previous);
            Actualise();
            return;
        }
        SetCurrentPreset(preset);
        Close(StoredResult);
    }
    catch (const KException& failure)
    {
        ShowError(failure.GetMessage());
    }
}

// ---------------------------------------------------------------- the name prompt

bool KAskNewPresetName(KXMLItem& preset, int32_t count, KObject* control)
{
    auto* owner = dynamic_cast<KControl*>(control);
    const int64_t number = static_cast<int64_t>(count) + 1;
    KString text = T("Preset ") + KStringUtils::IntToText(number);
    const KContentDataRef prompt = Text(T("Enter name of the new preset"));
    for (;;)
    {
        if (!KEditTextDialog::AskText(prompt, text, true, owner, KString(), nullptr, false))
            return false;
        // An empty answer asks again, with the field left empty.
        if (text.IsEmpty())
            continue;
        if (KPresetManagerBase::IsAcceptableName(text))
            break;
        // The typed text comes back for mending.
        KShowErrorDialog(Text(KTranslate(KPresetManagerBase::RefusedNameMessage())), owner, KString());
    }
    preset.SetAttribute(KString::FromLiteral("name"), text);
    return true;
}

void KInstallPresetWindows()
{
    KSetPresetNamePrompt(&KAskNewPresetName);
    // The window runs the online exchange as it opens when the manager has an exchange URL.
    KPresetExchange::Install();
}
