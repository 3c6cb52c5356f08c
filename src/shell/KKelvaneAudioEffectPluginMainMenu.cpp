// The product's main menu behind the editor's "settings" caption button: the settings, MIDI
// settings and style windows, the default size, style and settings, the parameter panel's editor
// mode, the update check against the maker's server, the maker's pages, the note form, the preset
// submission and mail.
//
// The update check, the note form and the preset submission talk to the maker's server on the network worker while the
// editor keeps handling its messages; whatever the server answers is outside input, so only a
// version-like text of its reply is ever shown.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFormSubmission.h"
#include "io/KHTTPStream.h"
#include "io/KURL.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KContentData.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "shell/KEditorCommandTarget.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KPresetSubmission.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/markup/KMarkupEscape.h"
#include "ui/window/style/KStyleNames.h"
#include "ui/window/style/KStyleSettingsFile.h"

namespace
{

using Product = KKelvaneAudioEffectPlugin;

// Used in two ways by CheckForUpdates: the network job queries it with cmd=check, and the browser
// is sent to it with cmd=redirect once the user agrees.
constexpr const char* UpdateCheckPage = "updatecheck.php";
// Ends in an open query value, so the encoded product name has to be appended directly after it.
constexpr const char* ProductPage = "plugins/product.php?id=";
constexpr const char* TutorialsPage = "audiotutorials/";
// The support address is a setting of the maker-wide configuration, like the server's.
constexpr const char* SupportMailKey = "SupportMail";
// Returned as it stands, without the checks a configured address goes through, so it must itself
// be a plain address.
constexpr const char* DefaultSupportMail = "support@kelvane.example";

constexpr const char* EditorModeHelp =
    "Changes the editor mode for all instances of the plugin, the change may need restart of your host.";
constexpr const char* NoUpdateText = "No new updates have been found.";
// CheckForUpdates fills {0} with the offered version, so a translation has to keep the
// placeholder.
constexpr const char* NewerVersionQuestion =
    "There is a newer version {0} available. Would you like to proceed to the download page?";
constexpr const char* ConnectionFailedText =
    "Couldn't connect to Kelvane server. Please check your internet connection.";
constexpr const char* BrowserFailedText = "Could not open your web browser.";
constexpr const char* MailFailedText =
    "Could not open your mail client. There is probably none configured in your system.";
constexpr const char* NoteInfoText =
    "You can use this form to contact Kelvane directly. You can present your notes, opinions, ideas, bugs or just "
    "anything you want our people to know. This way we would like to improve our software as much as possible!";
constexpr const char* NotePostedText = "Your note has successfully been posted.";
constexpr const char* ResetQuestion = "Are you sure you want to reset the default editor size and style?";

// Guards networkOptions, which every plug-in instance in the process shares. Both the reader and
// the setter below take it.
std::mutex optionsMutex;
KSubmissionOptions networkOptions;

// Hands out a copy, so the lock is held only for the copying and not while a job runs. A job keeps
// the options it started with even if they are replaced meanwhile.
KSubmissionOptions NetworkOptions()
{
    std::lock_guard<std::mutex> guard(optionsMutex);
    return networkOptions;
}

// The text constants above stay untranslated and pass through here at the moment of use, so they
// also serve as the translation keys.
KString Tr(const char* text) { return KTranslate(KString(text)); }

KContentDataRef PlainText(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

// A cancel is recognised by its translated message, not by an exception code. The wording here
// must stay equal to the text the cancelled operation raises, otherwise a cancel would be reported
// to the user as a failure.
bool IsCancel(const KException& failure)
{
    return failure.GetMessage() == KTranslate(KString("Processing has been cancelled."));
}

// The configured support address, or the default when it is absent or no plain address.
KString SupportMailAddress()
{
    // Stays empty when the file can't be loaded or has no such attribute. The loop below then
    // finds no "@" and the default address is returned.
    KString address;
    try
    {
        KXMLItem document(KPluginConfiguration::RootName);
        if (KPluginConfiguration::Load(KPluginConfiguration::GetPluginFile(), document) ==
            KPluginConfiguration::Status::Loaded)
            address = document.GetAttributeOrDefault(KString(SupportMailKey), KString());
    }
    catch (const KException&)
    {
        // No home folder: no settings.
    }
    // Must come before the loop, which rejects blanks: a stray space around the configured address
    // would otherwise discard it.
    address.Trim();
    // One "@" with text on both sides, and nothing that would add to the "mailto:" address.
    int32_t ats = 0, at = -1;
    // Any forbidden character ends the search with the default address. For example "a@b?cc=c" is
    // dropped at the "?", which would start extra mail fields; control characters and everything
    // outside printable ASCII are dropped the same way.
    for (int32_t i = 0; i < address.Length(); ++i)
    {
        const char16_t c = address[i];
        if (c == '@')
        {
            ++ats;
            at = i;
        }
        else if (c <= ' ' || c >= 127 || c == '?' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\\')
            return KString(DefaultSupportMail);
    }
    // "a@b" has one "@" at 1 and 1 + 1 < 3, so it is kept. "@b" fails at > 0, "a@" fails because 2
    // < 2 is false, and "a@b@c" fails the count.
    return ats == 1 && at > 0 && at + 1 < address.Length() ? address : KString(DefaultSupportMail);
}

// The command number given here is what GetChosenCommand yields when the row is picked, and what
// ExecuteMainMenuCommand finally switches on.
void AddRow(KMenu& menu, const KString& caption, const KString& help, int32_t icon, int32_t command)
{
    menu.AddItem(new KMenuItem(caption, help, icon, command));
}

// At most the bytes of the reply body the check reads: the rest of a longer answer is never taken.
std::string ReadBoundedBody(KHTTPStream& http, int32_t limit)
{
    std::string body;
    char chunk[1024];
    // The size is checked before each read and the request is cut to what remains, so the body
    // can't exceed the limit. With a limit of 1500 the first read asks for at most 1024 bytes and,
    // if it is filled, the next for 476.
    while (static_cast<int32_t>(body.size()) < limit)
    {
        const int32_t wanted = std::min<int32_t>(static_cast<int32_t>(sizeof chunk), limit - int32_t(body.size()));
        // Zero and negative results both end the loop, and what has arrived so far is returned.
        // The caller can't tell a complete body from one that broke off.
        const int32_t got = http.Read(chunk, wanted);
        if (got <= 0)
            break;
        body.append(chunk, static_cast<size_t>(got));
    }
    return body;
}

// The line at index of the body (line feeds end lines, carriage returns dropped); empty past the end.
std::string BodyLine(const std::string& body, int index)
{
    size_t start = 0;
    // Each round steps over one line feed. In "OK\r\n2.1" with index 1 the line feed is found at
    // 3, start becomes 4 and the result is "2.1".
    for (int i = 0; i < index; ++i)
    {
        const size_t end = body.find('\n', start);
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
    // A body that ends in a line feed leaves start equal to its size, which substr still accepts,
    // so the line after the last line feed is empty and nothing is thrown.
    const size_t end = body.find('\n', start);
    std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Carriage returns are dropped wherever they stand in the line, not only at its end.
    std::string kept;
    for (char c : line)
        if (c != '\r')
            kept.push_back(c);
    return kept;
}

std::string TrimmedAscii(const std::string& text)
{
    // Everything up to and including the space counts as blank, so tabs and control characters go
    // too. The casts to unsigned char keep bytes from 128 up from comparing as negative and being
    // trimmed along. Text of blanks only gives an empty string.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

// The editor window a network job started from is still the host's open editor: the host may
// close the editor while the job's loop waits, and what the job would show then goes unshown.
bool IsEditorStillShown(const KKelvaneAudioEffectPlugin& plugin, const KControl* window)
{
    // The window pointer is only compared, not dereferenced, because the control may already be
    // destroyed when a job returns. An editor reopened with another window also counts as no
    // longer shown.
    return plugin.editorOpen && plugin.GetEditorWindowControl() == window;
}
}  // namespace

KSubmissionOptions KKelvaneAudioEffectPlugin::SetMainMenuNetworkOptions(const KSubmissionOptions& options)
{
    // The old options are returned so that the caller can put them back later.
    std::lock_guard<std::mutex> guard(optionsMutex);
    KSubmissionOptions previous = networkOptions;
    networkOptions = options;
    // The options stay stored long after this call, while a cancel flag lives only as long as its
    // job. A kept pointer would dangle, so the note job sets its own flag in its own copy.
    networkOptions.cancel = nullptr;
    return previous;
}

// Turns a line of the server's reply into text fit for a dialog, or into an empty string, which
// CheckForUpdates treats as no update. Only ASCII letters, digits and dots pass, and at least one
// digit is needed: " 2.1b " gives "2.1b", while "beta", "2.1-rc" and "<b>2</b>" give nothing.
KString KKelvaneAudioEffectPlugin::ReadableVersion(const std::string& line)
{
    const std::string text = TrimmedAscii(line);
    // The length is measured after trimming, so blanks around the version don't count towards
    // MaxVersionLength.
    if (text.empty() || static_cast<int32_t>(text.size()) > MaxVersionLength)
        return KString();
    bool digit = false;
    for (char c : text)
    {
        const bool isDigit = c >= '0' && c <= '9';
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isDigit && !isLetter && c != '.')
            return KString();
        digit = digit || isDigit;
    }
    return digit ? KString::FromUTF8(text) : KString();
}

// ---------------------------------------------------------------- the menu

void KKelvaneAudioEffectPlugin::BuildMainMenu(KOnItemParams<KCaptionButton*>*)
{
    KGuarded("KKelvaneAudioEffectPlugin::BuildMainMenu", [&] {
        // Without an editor there is nothing to show the menu over, so the call ends here and an
        // earlier menu stays untouched.
        KControl* window = GetEditorWindowControl();
        if (window == nullptr)
            return;
        try
        {
            // The menu is rebuilt at each opening, but the event belongs to the plug-in. The flag
            // keeps the same handler from being added again every time.
            if (!mainMenuCommandBound)
            {
                mainMenuCommandEvent.AddHandler(this, &KKelvaneAudioEffectPlugin::OnMainMenuCommand);
                mainMenuCommandBound = true;
            }
            // Built in a local pointer first: if adding a row throws, the unfinished menu is
            // destroyed and mainMenu keeps what it held.
            auto menu = std::make_unique<KMenu>(nullptr, KString("MixerModeMenu"));
            AddRow(*menu, Tr("Settings"),
                   Tr("Displays plugin processing settings defining mostly audio quality and performance."),
                   KStdIconProcess, MenuSettings);
            AddRow(*menu, Tr("MIDI settings"), Tr("Displays a setup for external MIDI controllers."), KStdIconProcess,
                   MenuMIDISettings);
            AddRow(*menu, Tr("Style"),
                   Tr("Shows a style configuration, which defines appearance and size of the plugin."), KStdIconEye,
                   MenuStyle);
            menu->AddSeparator();
            // The row is left out only if the editor can be resized in neither direction.
            if (window->GetResizableXFlag() || window->GetResizableYFlag())
                AddRow(*menu, Tr("Set default editor size"),
                       Tr("Sets current size of the GUI as default for all new instances of this plugin."),
                       KStdIconProcess, MenuSetDefaultSize);
            AddRow(*menu, Tr("Reset default editor size and style"),
                   Tr("Reverts to original style and default size of the GUI."), KStdIconProcess, MenuResetDefaultSize);
            AddRow(*menu, Tr("Set default settings"),
                   Tr("Sets current settings as defaults which will be used everytime the plugin is open."),
                   KStdIconProcess, MenuSetDefaultSettings);
            menu->AddSeparator();
            // The order of the names is the numbering of the editor modes. "Knobs" at index 1
            // sends MenuEditorModeFirst + 1, and ExecuteMainMenuCommand subtracts
            // MenuEditorModeFirst to get mode 1 back, so reordering the names alone would select
            // the wrong mode.
            const char* const modes[] = {"Sliders", "Knobs", "Buttons"};
            const int32_t current = GetEditorMode();
            for (int32_t mode = 0; mode < 3; ++mode)
                AddRow(*menu, KString(modes[mode]), Tr(EditorModeHelp),
                       mode == current ? KStdIconCheckBoxOn : KStdIconCheckBoxOff, MenuEditorModeFirst + mode);
            menu->AddSeparator();
            AddRow(*menu, Tr("Check for updates"), Tr("Checks Kelvane server for potential updates."), KStdIconProcess,
                   MenuCheckForUpdates);
            KString homeHelp = Tr("Opens ");
            // Escaped because help texts are read as markup; characters with a meaning there have
            // to show as themselves.
            homeHelp.Append(KMarkupEscaped(KMakerServer::GetAddress()));
            AddRow(*menu, Tr("Home"), homeHelp, KStdIconWww, MenuHome);
            AddRow(*menu, Tr("Audio tutorials"), Tr("Opens Kelvane audio processing tutorials page."), KStdIconWww,
                   MenuTutorials);
            AddRow(*menu, Tr("Contact support"), Tr("Lets you write a message to Kelvane."), KStdIconPencil,
                   MenuContactSupport);
            AddRow(*menu, Tr("Submit preset"), Tr("Sends the current settings to Kelvane as a preset for other users."),
                   KStdIconPencil, MenuSubmitPreset);
            KString mailHelp = Tr("Opens ");
            mailHelp.Append(KMarkupEscaped(SupportMailAddress()));
            mailHelp.Append(Tr(" in your mail client."));
            AddRow(*menu, Tr("Mail support"), mailHelp, KStdIconMail, MenuMailSupport);

            menu->OnClose().AddHandler(this, &KKelvaneAudioEffectPlugin::OnMainMenuClosed);
            // The previous menu goes once the new one stands in its place.
            mainMenu = std::move(menu);
            // Has to follow the move into mainMenu: OnMainMenuClosed compares the sender with that
            // pointer and would ignore a menu not yet stored there.
            mainMenu->Show(window);
        }
        catch (const KException& failure)
        {
            KShowErrorDialog(PlainText(failure.GetMessage()), window, KString());
        }
    });
}

// Passes the choice on through an event instead of running it here, so that commands which open
// modal windows or rebuild the editor normally run after the menu's close notification has
// returned.
void KKelvaneAudioEffectPlugin::OnMainMenuClosed(KOnNotifyParams* params)
{
    KGuarded("KKelvaneAudioEffectPlugin::OnMainMenuClosed", [&] {
        // Only the menu shown last answers.
        if (mainMenu == nullptr ||
            (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(mainMenu.get())))
            return;
        // A negative number means that the menu was closed without a choice.
        const int32_t command = mainMenu->GetChosenCommand();
        if (command < 0)
            return;
        // Set before the event is posted because the handler reads it from there. There is one
        // slot: if a second choice comes before the first is handled, the later one wins and the
        // remaining event finds -1 and does nothing.
        pendingMainMenuCommand = command;
        KOnNotifyParams record;
        record.sender = this;
        // Without an event processor there is no later: the command runs now.
        if (!mainMenuCommandEvent.Post(record))
            OnMainMenuCommand(&record);
        else if (KWindows* windows = KGetWindows())
            windows->RequestEventProcessing();
    });
}

void KKelvaneAudioEffectPlugin::OnMainMenuCommand(KOnNotifyParams*)
{
    const int32_t command = pendingMainMenuCommand;
    // Cleared before the command runs, not after. Commands can wait in modal windows, and a late
    // reset would wipe out a choice stored meanwhile, while an uncleared one could run twice.
    pendingMainMenuCommand = -1;
    if (command >= 0)
        ExecuteMainMenuCommand(command);
}

// Failures of the commands end in the catch below as a message, apart from those a command reports
// itself, as CheckForUpdates and ShowNoteForm do for their jobs.
void KKelvaneAudioEffectPlugin::ExecuteMainMenuCommand(int32_t command)
{
    KGuarded("KKelvaneAudioEffectPlugin::ExecuteMainMenuCommand", [&] {
        KControl* window = GetEditorWindowControl();
        try
        {
            switch (command)
            {
            case MenuMIDISettings: OpenControllerEditor(-1, false); break;
            case MenuStyle:
            {
                KEditorCommandTarget target(this);
                target.OnEditStyle();
                break;
            }
            case MenuHome:
            case MenuTutorials:
            {
                KString page(command == MenuHome ? ProductPage : TutorialsPage);
                if (command == MenuHome)
                    page.Append(KURLEncode(productName));
                if (!KFile::ExecuteWWW(KMakerServer::GetPageURL(page)))
                    KShowErrorDialog(PlainText(Tr(BrowserFailedText)), window, KString());
                break;
            }
            case MenuContactSupport: ShowNoteForm(); break;
            case MenuSubmitPreset:
            {
                // The submission shows its own windows and messages over the editor.
                KOnClickParams click;
                // No button was clicked here, so the click record is filled by hand to pass the
                // editor window on as the sender.
                click.sender = window;
                KSubmitPreset(*this, &click, NetworkOptions());
                break;
            }
            case MenuMailSupport: MailSupport(); break;
            case MenuCheckForUpdates: CheckForUpdates(); break;
            case MenuSettings: OpenSettingsWindow(); break;
            case MenuSetDefaultSize:
                SetDefaultSizeToCurrent();
                KShowInformationDialog(PlainText(Tr("Default editor size has successfuly been set.")), window,
                                       KString());
                break;
            case MenuSetDefaultSettings:
                SetDefaultSettingsToCurrent();
                KShowInformationDialog(PlainText(Tr("Default settings have successfuly been set.")), window, KString());
                break;
            case MenuResetDefaultSize:
            {
                if (!KAskQuestion(PlainText(Tr(ResetQuestion)), window, false, KString()))
                    break;
                // The size is reset before the style file is deleted. If the file can't be
                // removed, the user sees the error, but the size has already been reverted.
                ResetDefaultSize();
                const KString style = KStyleSettingsFile::GetDefaultPath();
                try
                {
                    KFile::DeleteFile(style);
                }
                catch (const KException&)
                {
                    // A style file that was never written is no failure; one that stays is.
                    if (KOS::FileExists(style.ToUTF8()))
                        throw;
                }
                KShowInformationDialog(PlainText(Tr("Default editor size and style has successfuly been reverted to "
                                                    "original settings. Please restart your host for the changes "
                                                    "to take effect.")),
                                       window, KString());
                break;
            }
            default:
                // Covers the whole range of mode commands, which have no case labels of their own.
                // A number outside it is ignored.
                if (command >= MenuEditorModeFirst && command <= MenuEditorModeLast)
                {
                    SetEditorMode(command - MenuEditorModeFirst);
                    // The mode was only stored by the call before; rebuilding makes the open
                    // editor take it up.
                    RebuildEditor();
                }
                break;
            }
        }
        catch (const KException& failure)
        {
            // Asks for the window again instead of using the one read at the start, because the
            // command may have closed or rebuilt the editor before it failed.
            KShowErrorDialog(PlainText(failure.GetMessage()), GetEditorWindowControl(), KString());
        }
    });
}

// ---------------------------------------------------------------- the update check

void KKelvaneAudioEffectPlugin::CheckForUpdates()
{
    // Remembered for the whole check: after the job it is compared with the editor's current
    // window before anything is shown.
    KControl* window = GetEditorWindowControl();
    const KSubmissionOptions options = NetworkOptions();
    // Filled on the worker and read only after KRunNetworkJob has returned, so it needs no lock.
    std::string body;
    try
    {
        // Parsed inside the try, so a server address that can't be parsed ends in the same message
        // as a failed connection.
        const KURL target = KParseURL(KMakerServer::GetPageURL(KString(UpdateCheckPage)), KString("https"));
        KHTTPFieldList fields;
        fields.Add(KHTTPField{KString("cmd"), KString("check")});
        fields.Add(KHTTPField{KString("product"), productName});
        // The call returns once the job has ended, so the job may use these locals.
        KRunNetworkJob(
            [&](const std::atomic<bool>& cancel) {
                KHTTPStream http;
                // Connects the stream with the job's cancel flag, so that a cancel by the user can
                // interrupt the request. The flag belongs to the job, which is why Closer detaches
                // it again.
                http.SetCancelFlag(&cancel);
                http.SetTimeouts(options.connectTimeoutMs, options.transferTimeoutMs);
                http.SetTrustedAuthorityFile(options.trustedAuthorityFile);
                // The connection ends on the thread that used it, whatever happens.
                struct Closer
                {
                    // The closer is declared after the stream and therefore destroyed before it,
                    // so Close still works on a living object, also when an exception leaves the
                    // job.
                    KHTTPStream& stream;
                    ~Closer()
                    {
                        stream.Close();
                        stream.SetCancelFlag(nullptr);
                    }
                } closer{http};
                http.OpenGet(target, &fields);
                // A refusal is raised as an exception to leave the job by the same path as a
                // network error. The catch below shows its fixed connection text for both, not
                // this message.
                if (!http.SendRequest(1))
                    KRaise(KString("The server refused the request."), KException::HTTP);
                body = ReadBoundedBody(http, MaxUpdateReplyBytes);
            },
            window, Tr("Checking for updates..."));
    }
    catch (const KException& failure)
    {
        // The user's own cancel needs no message, nor does an editor the host closed meanwhile.
        if (!IsCancel(failure) && IsEditorStillShown(*this, window))
            KShowErrorDialog(PlainText(Tr(ConnectionFailedText)), window, KString());
        return;
    }
    // The host may close the editor while the loop waits for the answer: the answer then goes
    // unshown (the window it would show over is gone).
    if (!IsEditorStillShown(*this, window))
        return;

    // The first line must be "OK" in any letter case, and the second carries the version.
    // "ok\r\n2.1\n" gives "2.1"; any other first line leaves the version empty, so the user is
    // told that there are no updates.
    const bool ok = KStringUtils::CompareNoCase(KString::FromUTF8(TrimmedAscii(BodyLine(body, 0))), KString("OK")) == 0;
    const KString version = ok ? ReadableVersion(BodyLine(body, 1)) : KString();
    // The versions are compared as text for equality, without regard to order: a readable version
    // that differs from KProductVersion leads to the question.
    if (version.IsEmpty() || KStringUtils::CompareNoCase(version, KString(KProductVersion)) == 0)
    {
        KShowInformationDialog(PlainText(Tr(NoUpdateText)), window, KString());
        return;
    }
    KFormatterRef question(Tr(NewerVersionQuestion));
    question.Arg(version);
    if (!KAskQuestion(PlainText(question.GetText()), window, true, KString()))
        return;
    // The address is built from the fixed page and the product's own name. Nothing from the
    // server's reply goes into what the browser opens.
    KString page(UpdateCheckPage);
    page.Append("?cmd=redirect&product=");
    page.Append(KURLEncode(productName));
    if (!KFile::ExecuteWWW(KMakerServer::GetPageURL(page)))
        KShowErrorDialog(PlainText(Tr(BrowserFailedText)), window, KString());
}

// ---------------------------------------------------------------- the note form and mail

void KKelvaneAudioEffectPlugin::ShowNoteForm()
{
    KControl* window = GetEditorWindowControl();
    KString email, note;
    {
        // The inner block destroys the form before the job starts, so its window is gone while the
        // note is being sent. The texts are copied out first for that reason.
        KNoteWindow form(
            window, KString("note"),
            KContentDataRef::FromTextAndBitmap(Tr(NoteInfoText), KStdBitmapNotice, KContentData::PictureLeft));
        // Only the result 1 sends the note; any other way of leaving the form discards it without
        // a message.
        if (form.ShowModal(window) != 1)
            return;
        email = form.GetEmail();
        note = form.GetNote();
    }
    KString subject(productName);
    subject.Append(" (prog)");
    // Applied after the suffix is added, so that is raised too: "Name" becomes "NAME (PROG)".
    subject = subject.ToUpper();
    // The address, token and options are fetched before the job starts, so the worker only uses
    // finished values that outlive it.
    const KString url = KMakerServer::GetPageURL(KString(KMakerServer::SubmissionPage));
    const KString token = KMakerServer::GetFormCheckToken();
    const KSubmissionOptions options = NetworkOptions();
    try
    {
        KRunNetworkJob(
            [&](const std::atomic<bool>& cancel) {
                // The captured options are const and carry no cancel flag, so the job adds its own
                // to a copy. Without it the submission would not notice the user's cancel.
                KSubmissionOptions network = options;
                network.cancel = &cancel;
                KSubmitNote(url, subject, token, note, email, network);
            },
            window, Tr("Submitting note..."));
    }
    catch (const KException& failure)
    {
        // Unlike the update check, this shows the failure's own message. A cancel, or an editor
        // closed or replaced meanwhile, ends without one.
        if (!IsCancel(failure) && IsEditorStillShown(*this, window))
            KShowErrorDialog(PlainText(failure.GetMessage()), window, KString());
        return;
    }
    if (IsEditorStillShown(*this, window))
        KShowInformationDialog(PlainText(Tr(NotePostedText)), window, KString());
}

void KKelvaneAudioEffectPlugin::MailSupport()
{
    // The address has been through the checks of SupportMailAddress and falls back to the default,
    // so it isn't empty even without a configuration.
    if (!KFile::ExecuteMail(SupportMailAddress(), productName))
        KShowInformationDialog(PlainText(Tr(MailFailedText)), GetEditorWindowControl(), KString());
}
