#pragma once
// The two decorations a folder carries in the file lists and directory trees, both read from the
// folder itself: the settings file ".dirsettings" (the font of the folder's node) and the picture
// ".directoryicon" (the icon of the folder and of every folder below it that has none of its own).
// Both are outside files: they are read only up to a small size, decoded with bounds, and any
// fault gives the default (no font, no icon), never an error.
//
// Lookups are by path, so that any list or tree can use them; everything runs on the
// user-interface thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/KString.h"

class KBitmap;

class KDirectorySettings
{
public:
    static constexpr const char* SettingsFileName = ".dirsettings";
    static constexpr const char* IconFileName = ".directoryicon";
    // Files larger than these are not read at all.
    static constexpr int64_t MaxSettingsFileSize = 64 * 1024;
    static constexpr int64_t MaxIconFileSize = 1024 * 1024;
    // A compressed settings file is not inflated beyond this.
    static constexpr int64_t MaxInflatedSettingsSize = 256 * 1024;
    // Pictures wider or taller are refused before they are decoded.
    static constexpr int32_t MaxIconSide = 256;
    // Folders whose icon lookup is remembered; the memory starts afresh beyond it.
    static constexpr size_t MaxCachedFolders = 4096;

    // [user-interface] The standard font index (KStdFont) the folder's ".dirsettings" chooses with
    // its root attribute "font" ("normal", "bold", ...; an empty or unknown name gives 0); -1 (the
    // tree's own font) when the folder is not ready, has no such file, or the file is unreadable,
    // too large, malformed or without "font".
    static int32_t LoadFont(const KString& folderPath);

    // [user-interface] The picture that applies to the folder: its own ".directoryicon", else the
    // nearest ancestor's; null when none applies. Each folder's file is read once and remembered
    // (also when it is missing or bad), so walking up costs one look per folder ever asked about.
    static std::shared_ptr<const KBitmap> FindFolderIcon(const KString& folderPath);
    // [user-interface] Forgets what was remembered about folders (after a folder's pictures changed).
    static void ForgetIcons();
    // [user-interface] Folders whose ".directoryicon" was looked for so far (each at most once
    // between two ForgetIcons): the cost of the lookups.
    static uint64_t GetIconFileLookups();

    // [user-interface] Reads and decodes one picture file within the bounds above into a 32-bit
    // bitmap no larger than size x size (a larger picture is scaled down); false for a file that is
    // missing, not a plain file, too large or not a picture the loader reads.
    static bool LoadIconFile(const KString& filePath, KBitmap& bitmap, int32_t size);
};

// [user-interface] Fills the bitmap with the icon of a path at size x size pixels at most: for an
// existing folder, the ".directoryicon" that applies to it (its own or an ancestor's). There is no
// shell that gives icons of other paths: for those, and for folders without a picture, the bitmap
// stays as it was and false is returned; the lists then show the style's standard icons
// (KPathStdIcon). Never raises.
bool KLoadPathIcon(const KString& path, KBitmap& bitmap, int32_t size);

// The style's standard icon (KStdIcon) that stands for a folder or a file without a picture of its own.
int32_t KPathStdIcon(bool folder);
