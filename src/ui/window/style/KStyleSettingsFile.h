#pragma once
// KStyleSettingsFile: the user's style settings ("Style.cfg", root "StyleConfiguration") in the
// product's data folder. A file that cannot be read is the user's and is never replaced: loading
// falls back on the defaults, saving refuses. Saving replaces the file only once the new one is
// complete on the disk.
#include "core/KString.h"

class KXMLItem;

class KStyleSettingsFile
{
public:
    static constexpr const char* FileName = "Style.cfg";
    static constexpr const char* RootName = "StyleConfiguration";

    // "Style.cfg" in the user's application-data maker folder, below the module's data folder.
    static KString GetDefaultPath();
    // The settings a missing or damaged file gives: the default style and its four main colours.
    static void SetDefaults(KXMLItem& settings);
    // The file's element into settings; true when it was read. Otherwise settings get the
    // defaults, and a file that exists but cannot be read is reported (reason, when given) and
    // left as it is.
    static bool Load(const KString& path, KXMLItem& settings, KString* reason = nullptr);
    // Writes settings as the file's element, "utf-8", through a temporary file beside it. Raises
    // KException when the existing file cannot be read (it is kept) or the writing fails.
    static void Save(const KString& path, KXMLItem& settings);
    // A resize factor that is zero, negative or no number would size every control to nothing or
    // worse: it is removed (reported), and the style's factor becomes 1.
    static void DropUnusableFactors(KXMLItem& settings);
};
