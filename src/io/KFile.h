// KFile: the static operations through which the framework handles paths,
// folders, files and shell actions.
//
// The normal form of a path is absolute (it begins with "/"), uses "/" as its
// only separator, has no empty, "." or ".." segments and no trailing "/"; the
// root is "/". A backslash is an ordinary character of a file name here.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "core/KStringList.h"

class KFileExtensionFilter;

class KFile
{
public:
    KFile() = delete;

    // ------------------------------------------------------------ path texts
    // (none of them touches the disk, but NormalizePath of a relative path)

    // The two parts with one "/" between them. Leading "./" and "../" of the
    // relative part are resolved against the base, as far as the base has
    // segments to climb out of; "../" at the root stays at the root. An empty
    // base gives the relative part unchanged, an empty relative part the base.
    static KString JoinPath(const KString& base, const KString& relative);
    // The normal form. A relative path counts from the current folder. An
    // empty path stays empty.
    static KString NormalizePath(const KString& path);
    // The process's current folder in normal form; empty when it cannot be
    // read (removed, for instance).
    static KString GetCurrentDirectory();

    // The text after the last "/"; the whole text when there is none.
    static KString GetFileName(const KString& path);
    // The file name up to its last "."; the whole name when it has none.
    static KString GetFileTitle(const KString& path);
    // The file name's text after its last "." (without the dot); empty when it has none.
    static KString GetExtension(const KString& path);
    // The path without its extension and the dot; unchanged when the extension is empty.
    static KString RemoveExtension(const KString& path);
    // "." followed by the extension.
    static KString MakeExtension(const KString& extension);
    // The folder part of the path (KExtractFilePath) joined with the name.
    static KString ReplaceFileName(const KString& path, const KString& name);

    // ------------------------------------------------------------ system folders
    enum SystemPathKind : int
    {
        Data = 0,      // shared application data + maker folder
        UserData = 1,  // the user's application data + maker folder
        User = 2,      // the user's home folder
        Documents = 3,
        UserDocuments = 4,
        ProgramFiles = 5,
        Components = 6,
        StartMenu = 7,
        UserStartMenu = 8,
        StartMenuPrograms = 9,
        UserStartMenuPrograms = 10,
        Desktop = 11,
        UserDesktop = 12,
        System = 13,
        Fonts = 14,
        Temp = 15,
        SystemPathKindCount = 16,
    };
    // The maker folder below the application-data folders.
    static constexpr const char* MakerFolder = "Kelvane";

    // The folder of a kind, in normal form; raises "Could not retrieve system
    // path." when it cannot be known (no home folder) or for an unknown kind.
    // Nothing is created.
    static KString GetSystemPath(int kind);
    // "data", "userdata", ... "temp"; empty for an unknown kind.
    static KString GetSystemPathName(int kind);
    // The kind of a name (exact), -1 when there is none.
    static int FindSystemPathKind(const KString& name);
    // The maker-wide configuration file in the user's application data
    // ("KPluginConfiguration.xml"); nothing is created.
    static KString GetConfigurationFile();

    // ------------------------------------------------------------ tests
    // True for an empty path and for a folder (a link to a folder counts);
    // false for a plain file or nothing.
    static bool DirectoryExists(const KString& path);
    // True for an empty path; otherwise the path must be a folder.
    static bool IsDriveReady(const KString& path);

    // ------------------------------------------------------------ listing and walking
    // Told each folder's path before the folder is listed; false skips that folder.
    class FindProgress
    {
    public:
        virtual ~FindProgress();
        virtual bool OnFolder(const KString& path) = 0;
    };
    // Appends to result the paths of the entries found, each the prefix joined
    // with the entry's path below the starting folder. Folders are listed when
    // includeFolders is set; with recurse, sub-folders are searched depth first
    // (a symbolic link to a folder is listed but never entered). The filter
    // (optional, not owned) selects files by extension. Raises
    // "Could not access path ..." when a folder to list is not one.
    static void FindFilesRecursive(bool includeFolders, bool includeFiles, const KString& path,
                                   const KString& relativePrefix, bool recurse, KStringList& result,
                                   const KFileExtensionFilter* filter = nullptr, FindProgress* progress = nullptr);

    using WalkCallback = void (*)(const KString& path, void* context, bool isFolder);
    // Calls callback for every file and folder below path, each folder after
    // its content; the folder itself last unless keepRoot is set. Every entry
    // is visited, dot-files included. A symbolic link is reported as a file and
    // never followed; a path that is not a folder (or is a link) is reported
    // once as a file.
    static void WalkDirectory(const KString& path, WalkCallback callback, void* context, bool keepRoot);
    // Deletes everything below path and, unless keepRoot is set, the folder
    // itself. Links are removed, never followed; other file systems mounted
    // below are not entered (and make it fail). A path that is not a folder is
    // deleted as a file. Raises on the first failure.
    static void DeleteDirectory(const KString& path, bool keepRoot);

    // ------------------------------------------------------------ changing the disk
    // (each raises a KException on failure)

    // One level; nothing when the folder exists.
    static void CreateDirectory(const KString& path);
    // Every missing level of the path.
    static void CreatePath(const KString& path);
    // Nothing when the texts are equal (exact comparison); never replaces an
    // existing target.
    static void Rename(const KString& from, const KString& to);
    // Renames a file over an existing one in one step (both in one file system):
    // the last step of writing a file through a temporary one next to it.
    static void ReplaceFile(const KString& from, const KString& to);
    // A file or a symbolic link (never what the link points to); read-only files too.
    static void DeleteFile(const KString& path);
    // An empty folder.
    static void RemoveDirectory(const KString& path);

    // ------------------------------------------------------------ shell actions
    // Starts the program with the arguments as its argument vector (never
    // through a shell); a program name without "/" is looked up in the
    // absolute folders of PATH. A non-empty working folder is the program's
    // current folder (ours does not change). Returns the exit code when
    // waiting, otherwise the process id. When the file cannot be started as a
    // program but is an existing file (absolute, or relative to the working
    // folder), it is handed to the desktop to open and 0 is returned at once.
    // Raises "Could not execute file ..." otherwise.
    static int Execute(const KString& file, const KStringList& arguments = KStringList(),
                       const KString& workingFolder = KString(), bool wait = false);
    // Opens a web address in the user's browser. An address without any ":"
    // gets "http://" in front; only http and https addresses with a host are
    // opened, handed to the desktop as one argument. Never raises; true when
    // the address was handed on.
    static bool ExecuteWWW(const KString& address);
    // Opens the user's mail composer with a "mailto:" address whose address
    // and subject are percent-encoded. Never raises; true when handed on.
    static bool ExecuteMail(const KString& address, const KString& subject = KString());

    // The texts that ExecuteWWW and ExecuteMail hand on; empty when refused.
    static KString MakeWebAddress(const KString& address);
    static KString MakeMailAddress(const KString& address, const KString& subject);
};

// The folder part of a path: the text before the last "/" ("/" itself when
// that is the only one at the start); empty when there is none.
KString KExtractFilePath(const KString& path);
// The system's text for the last error of this thread; "No error description
// available." when it has none.
KString KGetLastErrorText();
// Tells the user something when no window can show it (standard error).
void KShowSystemWarning(const KString& text);
