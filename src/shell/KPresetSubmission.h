#pragma once
// Preset submission: the plug-in's current settings, with a name and the user's details, sent to
// the maker through the submission form of the maker's server, so that good presets can be
// published. The user fills in the note window "SendPreset"; the document
//
//   <TESTINGPRESET>
//     <preset name="TEST <Name field>" ...the plug-in's settings...>...</preset>
//     <AUTHOR Name="..." Email="..." WWW="..." Notes="..."/>   (only the fields not empty)
//   </TESTINGPRESET>
//
// goes as the form's attachment "<product>presets<local date and time>.xml" with the subject
// "<PRODUCT> (PRESET)" to the server's submission page. The request runs on the network worker
// while the editor keeps handling its messages; nothing is sent unless the user confirmed the
// note window with Ok.
#include <cstdint>

#include "core/KString.h"
#include "io/KFormSubmission.h"

class KAudioEffectPluginToAudioPluginAdapter;
class KDateTime;
class KXMLItem;
struct KOnClickParams;

// What a submission ended with. The editor's command ignores it.
enum class KPresetSubmissionResult : int32_t
{
    Cancelled = 0,  // the note window was not confirmed: nothing sent, nothing shown
    Submitted = 1,  // the server took it; the success message was shown
    Failed = 2,     // the error dialog showed why
};

// The texts of the note window that go with the preset.
struct KPresetSubmissionAuthor
{
    KString name;
    KString email;
    KString website;
    KString notes;
};

namespace KPresetSubmission
{
inline constexpr const char* NoteWindowName = "SendPreset";
inline constexpr const char* RootName = "TESTINGPRESET";
inline constexpr const char* PresetName = "preset";
inline constexpr const char* AuthorName = "AUTHOR";
// The preset's "name" is this followed by the Name field (the blank stays when the field is empty).
inline constexpr const char* NamePrefix = "TEST ";
inline constexpr const char* ProgressText = "Submitting preset...";
inline constexpr const char* SuccessText = "Your preset has successfully been submitted.";
}  // namespace KPresetSubmission

// The subject: the product name followed by " (preset)", ASCII letters in upper case.
KString KPresetSubmissionSubject(const KString& productName);
// The attachment's name: the product name, "presets", the time as KDateTime::ToText, ".xml".
KString KPresetSubmissionAttachmentName(const KString& productName, const KDateTime& time);
// The author's details as attributes "Name", "Email", "WWW" and "Notes" of the element, each only
// when its text is not empty.
void KWritePresetSubmissionAuthor(const KPresetSubmissionAuthor& author, KXMLItem& element);
// [user-interface] Replaces document by the submission document of the plug-in's current settings
// (StoreSettings in store mode takes the plug-in's settings lock).
void KBuildPresetSubmissionDocument(KAudioEffectPluginToAudioPluginAdapter& adapter,
                                    const KPresetSubmissionAuthor& author, KXMLItem& document);

// [user-interface] The preset command of the editor: the note window modally over the click's
// control (params may be null), then the submission with the progress window, then the success
// message; a KException on the way is shown in the error dialog over that control.
KPresetSubmissionResult KSubmitPreset(KAudioEffectPluginToAudioPluginAdapter& adapter, KOnClickParams* params);
// [user-interface] The same with the network options of the request (authorities trusted besides
// the system's, time-outs); the cancel flag is the one of the network job.
KPresetSubmissionResult KSubmitPreset(KAudioEffectPluginToAudioPluginAdapter& adapter, KOnClickParams* params,
                                      const KSubmissionOptions& options);
