/*
 * Keeps settings as XML documents below the user-data folder, one inside the product's own folder
 * and one directly in user data. The entry getters go through Load, which parses the file into a
 * separate tree and answers Loaded, Missing or Unreadable; without Loaded they fall back to a
 * default. The entry setters hand Change a function that edits one entry of the document. Entries
 * are not cached here, so each read parses its file again. An unreadable file is reported and
 * kept, and Save raises an exception instead of replacing it. The KAudioPlugin methods apply these
 * entries to the running plug-in.
 */
#include "plugin/KPluginConfiguration.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KAudioPlugin.h"

namespace
{

// The index is the editor mode and the text is what the product file stores. After renaming an
// entry, a file holding the old name no longer matches and the caller's current mode is used.
const char* const EditorModeNames[] = {"Sliders", "Knobs", "Buttons"};
constexpr int32_t EditorModeCount = 3;

// A file that holds nothing can be written over: nothing is lost.
bool HoldsSomething(const KString& path)
{
    const std::string os = path.ToUTF8();
    if (!KOS::FileExists(os))
        return false;
    // A folder counts as content, so Read can refuse it with a reason and Save does not treat the
    // path as free.
    if (KOS::IsDirectory(os))
        return true;
    // A file of zero bytes reads as Missing: Load reports nothing and Save may write over it. Any
    // other size counts as content.
    return KOS::FileSize(os) != 0;
}

// Reads the document into a tree of its own, so that a failure half-way leaves
// the caller's element as it was.
KPluginConfiguration::Status Read(const KString& path, KXMLItem& element, KString& reason)
{
    if (!HoldsSomething(path))
        return KPluginConfiguration::Status::Missing;
    KXMLItem parsed;
    try
    {
        if (KOS::IsDirectory(path.ToUTF8()))
        {
            reason = "It is a folder.";
            return KPluginConfiguration::Status::Unreadable;
        }
        if (!parsed.LoadFromFile(path))
        {
            reason = "It holds no XML element.";
            return KPluginConfiguration::Status::Unreadable;
        }
    }
    catch (const KException& e)
    {
        reason = e.GetMessage();
        return KPluginConfiguration::Status::Unreadable;
    }
    element.Assign(parsed);
    return KPluginConfiguration::Status::Loaded;
}

}  // namespace

// ---------------------------------------------------------------- places

KString KPluginConfiguration::GetProductFolder()
{
    KString folder;
    if (KModule* module = KGetModule())
        folder = module->GetDataFolderName();
    // Reached both without a module and with a module that names no folder, so the path never ends
    // up being the user-data folder itself.
    if (folder.IsEmpty())
        folder = DefaultProductFolder;
    return KFile::JoinPath(KFile::GetSystemPath(KFile::UserData), folder);
}

KString KPluginConfiguration::GetProductFile() { return KFile::JoinPath(GetProductFolder(), ProductFileName); }

KString KPluginConfiguration::GetPluginFile()
{
    return KFile::JoinPath(KFile::GetSystemPath(KFile::UserData), PluginFileName);
}

// ---------------------------------------------------------------- documents

void KPluginConfiguration::Report(const KString& path, const KString& reason) noexcept
{
    // The function is noexcept, so an exception escaping while the text is built or reported would
    // end the process. Swallowing it loses only the report; the status that Load answers stays the
    // same.
    try
    {
        KString text("Configuration file \"");
        text.Append(path);
        text.Append("\" could not be used; it is kept as it is. ");
        text.Append(reason);
        KReportSystemException(text);
    }
    catch (...)
    {
    }
}

// Without Loaded the element gets the root name but keeps whatever attributes and children it had,
// so a caller can pass in defaults and still use them. The error text is written only for
// Unreadable; Missing is an ordinary result that raises no report and leaves the text untouched.
KPluginConfiguration::Status KPluginConfiguration::Load(const KString& path, KXMLItem& element, KString* error)
{
    KString reason;
    const Status status = Read(path, element, reason);
    if (status != Status::Loaded)
        element.SetName(RootName);
    if (status == Status::Unreadable)
    {
        Report(path, reason);
        if (error)
            *error = reason;
    }
    return status;
}

// Raises a KException when the existing file is unreadable, before anything on disk or in the
// element has changed. A missing or empty file passes straight to the write.
void KPluginConfiguration::Save(const KString& path, KXMLItem& element)
{
    // Whatever the caller loaded, a file that cannot be read is the user's data
    // (perhaps written by a newer product) and must not be replaced by defaults.
    if (HoldsSomething(path))
    {
        // Parsed only to learn whether the file is readable; its content is dropped and not merged
        // into the element.
        KXMLItem existing;
        KString reason;
        if (Read(path, existing, reason) == Status::Unreadable)
        {
            KString message("Configuration file \"");
            message.Append(path);
            message.Append("\" could not be read and is kept unchanged. ");
            message.Append(reason);
            KRaiseUntranslated(message, KException::StreamOpen);
        }
    }
    // Changes the caller's element: whatever name it had, the document is written under the root
    // name.
    element.SetName(RootName);
    // The path getters only build names, so the first save may find no product folder yet. A path
    // without a folder part skips this step.
    const KString folder = KExtractFilePath(path);
    if (!folder.IsEmpty() && !KFile::DirectoryExists(folder))
        KFile::CreatePath(folder);
    element.SaveToFile(path, false, "utf-8");
}

// ---------------------------------------------------------------- maker-wide entries

namespace
{

// Answers the absent value for a missing file, an unreadable file and a document without the key
// alike. Callers that must tell a stored 0 from no entry need FindAttribute, as in ReadTabletMode.
int64_t ReadInteger(const KString& path, const char* key, int64_t absent)
{
    KXMLItem document(KPluginConfiguration::RootName);
    if (KPluginConfiguration::Load(path, document) != KPluginConfiguration::Status::Loaded)
        return absent;
    return document.GetAttributeInt64OrDefault(key, absent);
}

bool WriteInteger(const KString& path, const char* key, int32_t value)
{
    return KPluginConfiguration::Change(path, [&](KXMLItem& document) { document.SetAttributeInt(key, value); });
}

// The compact name is part of the key, so several plug-ins can keep their sizes side by side in
// one document.
KString SizeKey(const KString& compactName)
{
    KString key(KPluginConfiguration::DefaultSizeKey);
    key.Append(compactName);
    return key;
}

}  // namespace

bool KPluginConfiguration::GetSurround() { return ReadInteger(GetPluginFile(), SurroundKey, 0) != 0; }

bool KPluginConfiguration::SetSurround(bool on) { return WriteInteger(GetPluginFile(), SurroundKey, on ? 1 : 0); }

// The default is 1, unlike the other switches: confirmation stays on until a 0 has been stored,
// also when the file cannot be read.
bool KPluginConfiguration::GetConfirmationEnabled() { return ReadInteger(GetPluginFile(), ConfirmationKey, 1) != 0; }

bool KPluginConfiguration::SetConfirmationEnabled(bool on)
{
    return WriteInteger(GetPluginFile(), ConfirmationKey, on ? 1 : 0);
}

// False means that nothing is stored, and value is then left untouched. This lets GetTabletMode
// keep the running mode instead of forcing it off.
bool KPluginConfiguration::ReadTabletMode(bool& value)
{
    KXMLItem document(RootName);
    if (Load(GetPluginFile(), document) != Status::Loaded || document.FindAttribute(TabletModeKey) < 0)
        return false;
    value = document.GetAttributeInt64OrDefault(TabletModeKey, 0) != 0;
    return true;
}

bool KPluginConfiguration::WriteTabletMode(bool on) { return WriteInteger(GetPluginFile(), TabletModeKey, on ? 1 : 0); }

bool KPluginConfiguration::GetOnlinePresetExchange()
{
    return ReadInteger(GetPluginFile(), OnlinePresetExchangeKey, 0) != 0;
}

bool KPluginConfiguration::SetOnlinePresetExchange(bool on)
{
    return WriteInteger(GetPluginFile(), OnlinePresetExchangeKey, on ? 1 : 0);
}

// ---------------------------------------------------------------- product entries

KEditorSize KPluginConfiguration::GetDefaultSize(const KString& compactName)
{
    // This untouched default is the answer for no file, no entry or text that does not parse.
    // Parsing goes into a separate object so that a failed attempt cannot leave half a size in it.
    KEditorSize size;
    KXMLItem document(RootName);
    if (Load(GetProductFile(), document) != Status::Loaded)
        return size;
    const KString key = SizeKey(compactName);
    if (document.FindAttribute(key) < 0)
        return size;
    KEditorSize stored;
    if (KEditorSize::FromText(document.GetAttributeOrDefault(key, KString()), stored))
    {
        // Each side is clamped on its own: a stored -5 by 300 becomes 0 by 300.
        size.width = stored.width > 0 ? stored.width : 0;
        size.height = stored.height > 0 ? stored.height : 0;
    }
    return size;
}

bool KPluginConfiguration::SetDefaultSize(const KString& compactName, int32_t width, int32_t height)
{
    const KString key = SizeKey(compactName);
    const KString text = KEditorSize{width, height}.ToText();
    return Change(GetProductFile(), [&](KXMLItem& document) { document.SetAttribute(key, text); });
}

bool KPluginConfiguration::ResetDefaultSize(const KString& compactName)
{
    const KString key = SizeKey(compactName);
    return Change(GetProductFile(), [&](KXMLItem& document) {
        if (document.FindAttribute(key) >= 0)
            document.RemoveAttribute(key);
    });
}

// Answers current unless the file holds a known name. The comparison ignores case, so "knobs"
// gives 1, while an unknown word gives -1 and therefore current.
int32_t KPluginConfiguration::GetEditorMode(int32_t current)
{
    KXMLItem document(RootName);
    if (Load(GetProductFile(), document) != Status::Loaded || document.FindAttribute(EditorModeKey) < 0)
        return current;
    const int32_t mode = FindEditorMode(document.GetAttributeOrDefault(EditorModeKey, KString()));
    return mode >= 0 ? mode : current;
}

bool KPluginConfiguration::SetEditorMode(int32_t mode)
{
    // An out-of-range mode such as 3 has an empty name; it is refused here, before the file is
    // touched.
    const KString name = EditorModeName(mode);
    if (name.IsEmpty())
        return false;
    return Change(GetProductFile(), [&](KXMLItem& document) { document.SetAttribute(EditorModeKey, name); });
}

bool KPluginConfiguration::SetDefaultSettings(const KXMLItem& settings)
{
    // GetDefaultSettings extracts from the same sub-item with the same second argument; the two
    // calls have to stay in step.
    return Change(GetProductFile(),
                  [&](KXMLItem& document) { document.ObtainSubItem(DefaultSettingsKey)->EmbedItem(settings, true); });
}

bool KPluginConfiguration::GetDefaultSettings(KXMLItem& settings)
{
    KXMLItem document(RootName);
    if (Load(GetProductFile(), document) != Status::Loaded)
        return false;
    const KXMLItem* stored = document.FindSubItem(DefaultSettingsKey);
    if (!stored)
        return false;
    // Extraction can fail by answer or by exception, so it fills a separate item and settings
    // changes only after full success.
    KXMLItem extracted;
    try
    {
        if (!stored->ExtractItem(extracted, true))
            return false;
    }
    catch (const KException& e)
    {
        Report(GetProductFile(), e.GetMessage());
        return false;
    }
    settings.Assign(extracted);
    return true;
}

// ---------------------------------------------------------------- texts

KString KPluginConfiguration::EditorModeName(int32_t mode)
{
    if (mode < 0 || mode >= EditorModeCount)
        return KString();
    return KString(EditorModeNames[mode]);
}

int32_t KPluginConfiguration::FindEditorMode(const KString& name)
{
    for (int32_t mode = 0; mode < EditorModeCount; ++mode)
        if (KStringUtils::CompareNoCase(name, KString(EditorModeNames[mode])) == 0)
            return mode;
    return -1;
}

// ---------------------------------------------------------------- the plug-in's operations

void KAudioPlugin::LoadProductConfiguration(KXMLItem& element)
{
    KPluginConfiguration::Load(KPluginConfiguration::GetProductFile(), element);
}

// Save refuses by exception; here that becomes a report, so the caller gets no sign of failure and
// the file on disk stays as it was.
void KAudioPlugin::SaveProductConfiguration(KXMLItem& element)
{
    const KString path = KPluginConfiguration::GetProductFile();
    try
    {
        KPluginConfiguration::Save(path, element);
    }
    catch (const KException& e)
    {
        KReportSystemException(e.GetMessage());
    }
}

void KAudioPlugin::LoadPluginConfiguration(KXMLItem& element)
{
    KPluginConfiguration::Load(KPluginConfiguration::GetPluginFile(), element);
}

void KAudioPlugin::SavePluginConfiguration(KXMLItem& element)
{
    const KString path = KPluginConfiguration::GetPluginFile();
    try
    {
        KPluginConfiguration::Save(path, element);
    }
    catch (const KException& e)
    {
        KReportSystemException(e.GetMessage());
    }
}

bool KAudioPlugin::GetSurround() { return KPluginConfiguration::GetSurround(); }

void KAudioPlugin::SetSurround(bool on) { KPluginConfiguration::SetSurround(on); }

bool KAudioPlugin::GetConfirmationEnabled() { return KPluginConfiguration::GetConfirmationEnabled(); }

void KAudioPlugin::SetConfirmationEnabled(bool on) { KPluginConfiguration::SetConfirmationEnabled(on); }

void KAudioPlugin::GetTabletMode()
{
    // Reported under the editor-mode label, as the settings window has always done.
    KGuarded("KAudioPlugin::GetEditorMode", [] {
        bool on = false;
        if (KPluginConfiguration::ReadTabletMode(on))
            KSetTabletMode(on);
    });
}

void KAudioPlugin::SetTabletMode() { KPluginConfiguration::WriteTabletMode(KGetTabletMode()); }

KEditorSize KAudioPlugin::GetDefaultSize()
{
    KEditorSize size = KPluginConfiguration::GetDefaultSize(GetCompactName());
    if (IsWindowSystemAvailable())
        if (KAudioPluginEditorHost* host = GetEditorHost())
        {
            const int32_t desktop = host->GetDesktopWidth();
            // Keeps 32 of the desktop width free: on a desktop of 1920 a stored 2000 becomes 1888,
            // while 800 stays 800. With a desktop of 32 or less the result is 0, which
            // PrepareEditorWindow treats as no stored size. The height is not limited.
            if (desktop > 0)
                size.width = std::max(0, std::min(size.width, desktop - 32));
        }
    return size;
}

void KAudioPlugin::SetDefaultSize(int32_t width, int32_t height)
{
    KPluginConfiguration::SetDefaultSize(GetCompactName(), width, height);
}

void KAudioPlugin::SetDefaultSizeToCurrent()
{
    if (editor != nullptr)
        SetDefaultSize(editor->GetWidth(), editor->GetHeight());
}

void KAudioPlugin::ResetDefaultSize() { KPluginConfiguration::ResetDefaultSize(GetCompactName()); }

int32_t KAudioPlugin::GetEditorMode()
{
    // The running mode is the fallback, so a missing or unknown entry changes nothing for the
    // caller.
    const int32_t current = editorMode;
    return KGuarded("KAudioPlugin::GetEditorMode", current,
                    [current] { return KPluginConfiguration::GetEditorMode(current); });
}

void KAudioPlugin::SetEditorMode(int32_t mode) { KPluginConfiguration::SetEditorMode(mode); }

void KAudioPlugin::SetDefaultSettingsToCurrent()
{
    KGuarded("KAudioPlugin::SetDefaultSettingsToCurrent", [this] {
        KXMLStorage storage(KString(KPluginConfiguration::SettingsRootName));
        Store(storage);
        KPluginConfiguration::SetDefaultSettings(storage.GetRoot());
    });
}

// True only when stored settings were found, extracted and handed to LoadStateFrom; with nothing
// stored the plug-in's state is not touched.
bool KAudioPlugin::LoadDefaultSettings()
{
    return KGuarded("KAudioPlugin::LoadDefaultSettings", false, [this] {
        KXMLItem settings;
        if (!KPluginConfiguration::GetDefaultSettings(settings))
            return false;
        LoadStateFrom(settings);
        return true;
    });
}

void KAudioPlugin::PrepareEditorWindow()
{
    // Held to the end of the function, so the null test and all later uses of editor fall under
    // one lock.
    KScopedLock hold(editorLock);
    if (editor == nullptr)
        return;
    editorReady = true;
    editor->stateFlags = 0;
    editor->helpMarker = true;
    editor->SetPosition(editorX, editorY);
    const KEditorSize size = GetDefaultSize();
    // The width alone decides. A stored 0 by 700 is ignored as a whole, and the editor is given no
    // size here.
    if (size.width > 0)
    {
        editor->ComputeMinimalSizeTree();
        editor->sized = true;
        // Never below what hosts are told it is at least (the product's own size included).
        const KEditorSize minimal = GetMinimalEditorSize();
        // The minimum is applied last and so wins over the desktop limit. With a stored 500 by 0
        // and a minimum of 640 by 400, the editor becomes 640 by 400; a height of 0 thus simply
        // means the minimal height.
        editor->SetSize(std::max(size.width, minimal.width), std::max(size.height, minimal.height));
    }
    editor->FindInitialFocus();
    editor->UpdateLayout();
}

void KAudioPlugin::LoadPresetList(const KString& path)
{
    KGuarded(KHere(), [&] {
        if (path.IsEmpty() || !KOS::FileExists(path.ToUTF8()) || KOS::IsDirectory(path.ToUTF8()))
            return;
        // Read apart first: a file that cannot be read keeps the list as it was.
        KXMLItem parsed;
        if (!parsed.LoadFromFile(path))
            return;
        // The list was filled with children of presetDocument, so it is emptied before that tree
        // is replaced.
        presetList.Clear();
        presetDocument.Assign(parsed);
        // Walks the member's tree and not parsed, which is destroyed when this function ends. A
        // readable file without "preset" children leaves the list empty.
        KXMLItem::Iterator children(&presetDocument, KString("preset"));
        while (KXMLItem* child = children.Next())
            presetList.Add(child);
    });
}
