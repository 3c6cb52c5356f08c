// The multiparameter editor's clipboard commands: the multiparameter copied out as
// "KelvaneMultiParameter" and pasted back in, all or nothing.
#include <memory>

#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditorSupport.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"

using namespace KMultiParameterEditorSupport;
using Adapter = KAudioEffectPluginToAudioPluginAdapter;

namespace
{
constexpr const char* NotMultiParameterMessage = "The clipboard does not hold a multiparameter.";
constexpr const char* TooLargeMessage = "The clipboard holds more data than a multiparameter can have.";
}  // namespace

bool Editor::CopyToClipboard(KString* failure)
{
    try
    {
        std::unique_ptr<KXMLStorage> document = multiParameter_->CopyToClipboardDocument();
        KClipboardPutXML(KRegisterClipboardFormat(KString(KClipboardMultiParameter)), document->GetRoot());
        return true;
    }
    catch (const KException& e)
    {
        if (failure != nullptr)
            *failure = e.GetMessage();
        return false;
    }
}

bool Editor::PasteFromClipboard(KString* failure)
{
    const auto failed = [&](const KString& reason) {
        if (failure != nullptr)
            *failure = reason;
        return false;
    };
    // Clipboard data comes from any program: read whole and parsed before anything changes.
    KXMLItem pasted;
    try
    {
        KByteBufferRef bytes = KByteBufferRef::Create();
        KClipboardGetData(KRegisterClipboardFormat(KString(KClipboardMultiParameter)), bytes);
        if (bytes.Size() > MaxPastedBytes)
            return failed(Tr(TooLargeMessage));
        int32_t size = bytes.Size();
        while (size > 0 && bytes.Data()[size - 1] == 0)
            --size;
        bytes.Resize(size);
        KMemoryStream stream;
        stream.ShareBuffer(bytes);
        if (!pasted.Parse(stream, true))
            return failed(Tr(NotMultiParameterMessage));
    }
    catch (const KException& e)
    {
        return failed(e.GetMessage());
    }

    KMultiParameter& multi = *multiParameter_;
    bool refused = false;
    KString reason;
    {
        // A load like a state's: blocks and host setters never see the multiparameter half read,
        // and one that fails part-way is put back as it was. The strip is refreshed below, once
        // the locks are released.
        KAdapterMultiParameter::RebuildDeferral deferral;
        KScopedLock settings(adapter_->settingsLock);
        KScopedLock editing(adapter_->editorLock);
        KScopedLock processing(adapter_->processingLock);
        KXMLItem previous(KString("MultiParameter"));
        // Outside Banks mode the stored form leaves the number of banks out.
        const int32_t previousBankCount = multi.bankCount;
        try
        {
            KXMLStorage store(&previous, 1);
            multi.Store(store);
        }
        catch (const KException& e)
        {
            return failed(e.GetMessage());
        }
        try
        {
            multi.PasteFromClipboardElement(pasted);
        }
        catch (const KException& e)
        {
            try
            {
                multi.PasteFromClipboardElement(previous);
            }
            catch (const KException&)
            {
            }
            multi.bankCount = previousBankCount;
            refused = true;
            reason = e.GetMessage();
        }
    }
    // The controls only now, with the plug-in's locks released.
    TakeShownSettings();
    RefreshTargets();
    if (refused)
        return failed(reason);
    nameEdit_->SetText(shownName_);
    groupEdit_->SetText(shownGroup_);
    modeSwitcher_->Actualise();
    valueModeSwitcher_->Actualise();
    switchTimeTracker_->Actualise();
    ApplyMode();
    UpdateLayout();
    RefreshStrip();
    return true;
}

void Editor::OnCopy(KOnItemParams<KCaptionButton*>*)
{
    KString failure;
    if (!CopyToClipboard(&failure))
        ShowMessage(failure);
}

void Editor::OnPaste(KOnItemParams<KCaptionButton*>*)
{
    KString failure;
    if (!PasteFromClipboard(&failure))
        ShowMessage(failure);
}
