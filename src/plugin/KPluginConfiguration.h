// KPluginConfiguration: the user's lasting choices kept outside the host's
// project, in two small XML documents whose root is "Configuration":
//   "GlobalConfiguration.xml"  in the product's own folder (default settings,
//                              default editor size, editor mode);
//   "KPluginConfiguration.xml" in the maker folder, shared by all of the maker's
//                              products (surround, confirmations, tablet mode).
// Nothing is cached: every read loads the file afresh and every change loads,
// changes one entry and writes the whole document back, so other entries (and
// entries other products wrote) survive.
//
// A file that exists but cannot be read (damaged XML, not a file, no access) is
// never replaced: reads then answer the defaults, changes are refused, and the
// failure goes to the system-exception report hook. Writes go through a
// temporary file that is renamed over the old one.
//
// Threads: [host set-up | user-interface], never [audio]: the host's thread while an instance
// is made, or the editor. No lock is taken.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "io/KXMLItem.h"

struct KEditorSize;

class KPluginConfiguration
{
public:
    static constexpr const char* ProductFileName = "GlobalConfiguration.xml";
    static constexpr const char* PluginFileName = "KPluginConfiguration.xml";
    static constexpr const char* RootName = "Configuration";
    // The product folder when no module names one (the library's base name).
    static constexpr const char* DefaultProductFolder = "KOrvanta";

    // Entries of the maker-wide file.
    static constexpr const char* SurroundKey = "Surround";
    static constexpr const char* ConfirmationKey = "ConfirmationEnabled";
    static constexpr const char* TabletModeKey = "TabletMode";
    static constexpr const char* OnlinePresetExchangeKey = "OnlinePresetExchange";
    // Entries of the product file.
    static constexpr const char* DefaultSizeKey = "DefaultSize";  // + the compact product name
    static constexpr const char* EditorModeKey = "EditorMode";
    static constexpr const char* DefaultSettingsKey = "DefaultSettings";
    static constexpr const char* SettingsRootName = "Settings";

    enum class Status
    {
        Loaded,      // the document was read
        Missing,     // there is no file (or an empty one): defaults apply
        Unreadable,  // a file is there but could not be read: defaults apply, it is kept
    };

    KPluginConfiguration() = delete;

    // ------------------------------------------------------------ places (nothing is created)
    // The product's folder in the user's application data: the maker folder joined
    // with the module's data-folder name (DefaultProductFolder without a module).
    static KString GetProductFolder();
    static KString GetProductFile();
    static KString GetPluginFile();

    // ------------------------------------------------------------ documents
    // Parses the file into element. Missing or Unreadable: element keeps its
    // contents and is named "Configuration"; Unreadable is also reported, and
    // error (when given) receives the reason.
    static Status Load(const KString& path, KXMLItem& element, KString* error = nullptr);
    // Names element "Configuration" and writes it indented, uncompressed, in
    // "utf-8", creating the folder when needed. Raises KException, and leaves the
    // file as it is, when it holds something that cannot be read or when writing
    // fails.
    static void Save(const KString& path, KXMLItem& element);
    // Load, change, save. The change is not made and false is answered (after a
    // report) when the file cannot be read or written.
    template <class F>
    static bool Change(const KString& path, F&& change);

    // ------------------------------------------------------------ maker-wide entries
    static bool GetSurround();             // absent: false
    static bool SetSurround(bool on);      // 0 or 1
    static bool GetConfirmationEnabled();  // absent: true
    static bool SetConfirmationEnabled(bool on);
    // True with the stored value when "TabletMode" is present.
    static bool ReadTabletMode(bool& value);
    static bool WriteTabletMode(bool on);
    // Whether the online preset exchange runs by itself when a preset window opens: absent,
    // unreadable or 0 is off.
    static bool GetOnlinePresetExchange();
    // 0 or 1; false (nothing written) when the file cannot be read or written.
    static bool SetOnlinePresetExchange(bool on);

    // ------------------------------------------------------------ product entries
    // The stored default editor size for the compact product name (written as
    // KEditorSize::ToText, read with KEditorSize::FromText); 0 x 0 when absent
    // or unreadable. Negative numbers read as 0.
    static KEditorSize GetDefaultSize(const KString& compactName);
    static bool SetDefaultSize(const KString& compactName, int32_t width, int32_t height);
    // Removes the size entry (when present) and writes the file.
    static bool ResetDefaultSize(const KString& compactName);
    // The stored mode (0 "Sliders", 1 "Knobs", 2 "Buttons"), else current.
    static int32_t GetEditorMode(int32_t current);
    static bool SetEditorMode(int32_t mode);
    // Embeds settings (compressed) as the text of "DefaultSettings".
    static bool SetDefaultSettings(const KXMLItem& settings);
    // Extracts the stored default settings into settings (only when they could be
    // read completely; settings is untouched otherwise). False without them.
    static bool GetDefaultSettings(KXMLItem& settings);

    // ------------------------------------------------------------ texts
    // "Sliders", "Knobs", "Buttons"; empty for another mode.
    static KString EditorModeName(int32_t mode);
    // The mode of a name (case-insensitive), -1 when it is none of them.
    static int32_t FindEditorMode(const KString& name);

private:
    static void Report(const KString& path, const KString& reason) noexcept;
};

template <class F>
bool KPluginConfiguration::Change(const KString& path, F&& change)
{
    KXMLItem document(RootName);
    if (Load(path, document) == Status::Unreadable)
        return false;
    try
    {
        change(document);
        Save(path, document);
        return true;
    }
    catch (const KException& e)
    {
        Report(path, e.GetMessage());
    }
    return false;
}
