#pragma once
// Files and folders of the operating system. Paths are UTF-8 texts handed to the system as they
// stand. Operations that can fail return false (or an empty text, or -1) and leave the reason in
// LastErrorCode().
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace KOS
{

// Something exists at the path (a dangling symbolic link counts).
bool FileExists(const std::string& path);
// The path names a folder, following symbolic links (a link to a folder counts).
bool IsDirectory(const std::string& path);
// The path itself is a symbolic link.
bool IsSymbolicLink(const std::string& path);
// The size of the file the path names (following links), or -1.
int64_t FileSize(const std::string& path);

struct DirEntry
{
    std::string name;
    bool isDirectory = false;  // the entry itself, never what a link points to
    bool isSymlink = false;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;  // since 1970-01-01 UTC
};

// Facts about one path; followLinks false describes a link itself. The name is the last path segment.
bool GetFileInfo(const std::string& path, DirEntry& info, bool followLinks);

// Every entry of the folder, dot-files included, "." and ".." excluded, sorted by name (byte order).
// False when the folder cannot be read (entries is then empty).
bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries);

// One level, mode 0755 (less the umask). True also when the folder exists already.
bool CreateDirectory(const std::string& path);
// Removes an empty folder.
bool RemoveDirectory(const std::string& path);
// Removes a file or a symbolic link (never what the link points to).
bool DeleteFile(const std::string& path);
// Renames a file or folder; fails (EEXIST) when the target exists, never replaces it.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Renames a file over an existing one in one step (both in one file system).
bool ReplaceFile(const std::string& from, const std::string& to);
// Deletes a folder with everything in it, dot-files included. Symbolic links are removed, never
// followed; folders on another file system (mount points) are not entered, and make it fail (EXDEV).
// A path that is a file or a link is deleted itself. With keepRoot the folder stays, emptied.
// Stops at the first entry it cannot delete.
bool RemoveTree(const std::string& path, bool keepRoot = false);

// Makes linkPath a symbolic link holding target (as it stands; a relative target counts from the link's folder).
bool CreateSymbolicLink(const std::string& target, const std::string& linkPath);
// Sets the permission bits (for example 0755).
bool SetFileMode(const std::string& path, unsigned mode);
// The absolute path with every link, "." and ".." resolved; empty when the path does not exist.
std::string RealPath(const std::string& path);

// The process's current folder, or an empty text when it cannot be read (removed, for instance).
std::string CurrentDirectory();
// $TMPDIR when it is an absolute path, else "/tmp"; no trailing "/".
std::string TempDirectory();
// A new folder, private to the user (0700), named prefix + six random characters in parent.
// An empty text on failure.
std::string CreateTemporaryDirectory(const std::string& parent, const std::string& prefix);

// Opens a file with a C mode text ("rb", "r+b", "w+b", ...); the descriptor is not inherited by
// programs started later. Null on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);
// A new empty file (0600 less the umask) opened "w+b" in folder, named prefix + six random
// characters; its path goes to pathOut. Null on failure. For writing a file next to its target
// before ReplaceFile.
std::FILE* CreateTemporaryFile(const std::string& folder, const std::string& prefix, std::string& pathOut);
// 64-bit seek and position of an open file (whence: SEEK_SET, SEEK_CUR, SEEK_END).
bool SeekFile(std::FILE* file, int64_t offset, int whence);
int64_t TellFile(std::FILE* file);
// Cuts or extends an open file to size bytes (flushes it first).
bool TruncateFile(std::FILE* file, uint64_t size);
// Flushes the stream and asks the system to put the file's data on the disk.
bool SyncFile(std::FILE* file);

// The system's error code of the last failed call on this thread (errno).
int LastErrorCode();
void SetLastErrorCode(int code);
// The system's text for an error code; "No error description available." when it has none.
std::string ErrorText(int code);

namespace detail
{
// RenameNoReplace for file systems that cannot rename without replacing (exposed for tests).
bool RenameNoReplaceWithoutKernelSupport(const std::string& from, const std::string& to);
}  // namespace detail

}  // namespace KOS
