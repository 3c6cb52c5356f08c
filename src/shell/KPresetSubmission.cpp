/*
 * Sends the plug-in's current settings to the maker as a preset. The command asks for the user's
 * details in a modal window, builds the XML document and the form's texts on the calling thread,
 * then hands the request to a network job and waits for it to end. A KException thrown along the
 * way ends in one error dialog, so the success message is reached only when no step has thrown.
 */
#include "shell/KPresetSubmission.h"

#include <atomic>

#include "core/KDateTime.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "plugin/KMakerServer.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{

KContentDataRef PlainText(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

}  // namespace

KString KPresetSubmissionSubject(const KString& productName)
{
    // Works on a copy, and the upper-casing comes last so that it covers the suffix too: "Foo"
    // gives "FOO (PRESET)".
    KString subject(productName);
    subject.Append(" (preset)");
    return subject.ToUpper();
}

KString KPresetSubmissionAttachmentName(const KString& productName, const KDateTime& time)
{
    KString name(productName);
    // No separator is added between the parts, so product "Foo" gives a name that starts with
    // "Foopresets".
    name.Append("presets");
    name.Append(time.ToText());
    name.Append(".xml");
    return name;
}

void KWritePresetSubmissionAuthor(const KPresetSubmissionAuthor& author, KXMLItem& element)
{
    // The table holds references to the author's texts, not copies; it lives only within this
    // call, while author is still there.
    const struct
    {
        const char* name;
        const KString& value;
    } fields[] = {{"Name", author.name}, {"Email", author.email}, {"WWW", author.website}, {"Notes", author.notes}};
    for (const auto& field : fields)
        if (!field.value.IsEmpty())
            element.SetAttribute(KString(field.name), field.value);
}

void KBuildPresetSubmissionDocument(KAudioEffectPluginToAudioPluginAdapter& adapter,
                                    const KPresetSubmissionAuthor& author, KXMLItem& document)
{
    // Cleared first, so a document used before carries nothing over into the new one.
    document.Clear();
    document.SetName(KString(KPresetSubmission::RootName));
    KXMLItem* preset = document.AddSubItem(KString(KPresetSubmission::PresetName));
    KXMLStorage context(preset, 1);
    adapter.StoreSettings(context);
    KString name(KPresetSubmission::NamePrefix);
    name.Append(author.name);
    // Set after StoreSettings, so this name stands even if the settings bring a "name" of their
    // own.
    preset->SetAttribute(KString("name"), name);
    KWritePresetSubmissionAuthor(author, *document.ObtainSubItem(KString(KPresetSubmission::AuthorName)));
}

KPresetSubmissionResult KSubmitPreset(KAudioEffectPluginToAudioPluginAdapter& adapter, KOnClickParams* params)
{
    return KSubmitPreset(adapter, params, KSubmissionOptions());
}

KPresetSubmissionResult KSubmitPreset(KAudioEffectPluginToAudioPluginAdapter& adapter, KOnClickParams* params,
                                      const KSubmissionOptions& options)
{
    // Without click parameters there is no control to place the windows over, and parent stays
    // null for all of them.
    KControl* parent = params != nullptr ? params->sender : nullptr;
    try
    {
        KPresetSubmissionAuthor author;
        {
            // The inner block closes the note window before the document is built and the progress
            // window appears, so the texts are taken out of it first.
            KNoteWindowWithAttachement window(parent, KString(KPresetSubmission::NoteWindowName));
            // Any result other than 1 counts as not confirmed and leaves before anything is built
            // or requested.
            if (window.ShowModal(parent) != 1)
                return KPresetSubmissionResult::Cancelled;
            author.name = window.GetName();
            author.email = window.GetEmail();
            author.website = window.GetWebsite();
            author.notes = window.GetNotes();
        }
        KXMLItem document;
        KBuildPresetSubmissionDocument(adapter, author, document);
        const KString url = KMakerServer::GetPageURL(KString(KMakerServer::SubmissionPage));
        const KString subject = KPresetSubmissionSubject(adapter.productName);
        const KString token = KMakerServer::GetFormCheckToken();
        const KString attachmentName = KPresetSubmissionAttachmentName(adapter.productName, KDateTime::Now());

        // The call returns once the job has ended, so the job may use these locals.
        KRunNetworkJob(
            [&](const std::atomic<bool>& cancel) {
                // The options are copied because the caller's are const; a cancel flag the caller
                // had set is replaced by the job's own.
                KSubmissionOptions network = options;
                network.cancel = &cancel;
                // This picks the overload that takes the finished document and the form's fields,
                // so the command does not call itself.
                KSubmitPreset(document, url, subject, token, attachmentName, author.name, author.email, author.website,
                              author.notes, network);
            },
            parent, KTranslate(KString(KPresetSubmission::ProgressText)));

        KShowInformationDialog(PlainText(KTranslate(KString(KPresetSubmission::SuccessText))), parent, KString());
        return KPresetSubmissionResult::Submitted;
    }
    catch (const KException& failure)
    {
        // Other exception types are not caught here and pass on to the caller.
        KShowErrorDialog(PlainText(failure.GetMessage()), parent, KString());
        return KPresetSubmissionResult::Failed;
    }
}
