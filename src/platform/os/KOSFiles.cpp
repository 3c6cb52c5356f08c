/*
 * Wraps POSIX file calls with errno as the channel for failure reasons, so clean-up that could
 * change it runs under ErrnoKeeper or is followed by setting the code again. ListDirectory and
 * RemoveTree both read folders through ReadEntries. For a tree, RemoveContents and RemoveEntry
 * call each other downwards, naming entries relative to an open folder descriptor instead of by
 * full path. ReadEntries and RemoveContents own the descriptor they are given and close it on
 * success and failure alike.
 */
#include "platform/os/KOSFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace KOS
{

namespace
{

// Keeps errno across clean-up calls that may change it.
class ErrnoKeeper
{
public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

// Leaves the name to the caller. isSymlink can only become true when st came from a call that does
// not follow links.
void FillInfo(const struct stat& st, DirEntry& info)
{
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isSymlink = S_ISLNK(st.st_mode);
    info.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    info.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
}

// Trailing slashes are skipped first: "/a/b//" has end 4 and its last slash at 2, which gives "b".
// A path without a slash before end is returned up to end, so "name/" gives "name".
std::string LastSegment(const std::string& path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return path.substr(0, end);
    // Only slashes were given; the loop above stops at one character so that the root keeps its
    // name.
    if (end == 1)
        return "/";
    return path.substr(slash + 1, end - slash - 1);
}

// Reads the entries of an open folder; closes the descriptor. Entries that vanish meanwhile are left out.
bool ReadEntries(int fd, std::vector<DirEntry>& entries)
{
    // On success the stream takes over fd and closedir closes it; on failure fd is still ours to
    // close.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr)
    {
        ErrnoKeeper keep;
        close(fd);
        return false;
    }
    int dirFd = dirfd(dir);
    for (;;)
    {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on every pass because fstatat below may have set it.
        errno = 0;
        dirent* e = readdir(dir);
        if (e == nullptr)
            break;
        const char* n = e->d_name;
        // Skips exactly "." and ".."; names such as ".git" or "..x" pass the test and are listed.
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        DirEntry entry;
        entry.name = n;
        struct stat st;
        if (fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
        {
            FillInfo(st, entry);
        }
        else if (errno == ENOENT)
        {
            continue;
        }
        else
        {
            // The entry exists but cannot be examined, so the type comes from the folder record.
            // Size and time stay 0, and both flags stay false if the file system reports no type
            // there.
            entry.isDirectory = e->d_type == DT_DIR;
            entry.isSymlink = e->d_type == DT_LNK;
        }
        entries.push_back(std::move(entry));
    }
    // Saved before closedir, which may change errno; 0 means the loop ended at the end of the
    // folder.
    int readError = errno;
    closedir(dir);
    if (readError != 0)
    {
        errno = readError;
        return false;
    }
    return true;
}

// Declared ahead because it and RemoveEntry call each other.
bool RemoveContents(int fd, dev_t device);

// Removes one entry of the open folder parentFd.
bool RemoveEntry(int parentFd, const std::string& name, dev_t device)
{
    struct stat st;
    // An entry that is already gone counts as removed, here and in the unlinkat calls that accept
    // ENOENT.
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT;
    if (st.st_dev != device)
    {
        errno = EXDEV;
        return false;
    }
    // O_NOFOLLOW: a folder swapped for a link since the check is refused here, never entered.
    int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // The name no longer stands for a folder, so it is removed like a file or link.
        if (errno == ELOOP || errno == ENOTDIR)
            return unlinkat(parentFd, name.c_str(), 0) == 0;
        return false;
    }
    // Device and inode together identify a folder. Comparing them shows whether the opened folder
    // is the one examined above; if not, nothing in it is touched.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_dev != device || opened.st_ino != st.st_ino)
    {
        close(fd);
        errno = EXDEV;
        return false;
    }
    // RemoveContents has closed fd whatever it returns, so there is no close here. It must run
    // first, since AT_REMOVEDIR removes only an empty folder.
    if (!RemoveContents(fd, device))
        return false;
    return unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Empties the open folder fd; closes fd.
bool RemoveContents(int fd, dev_t device)
{
    // ReadEntries closes what it is given, so it gets a duplicate, while fd stays open as the base
    // for removing the entries. The list is complete before the first removal, so deleting does
    // not disturb the reading.
    int listFd = dup(fd);
    if (listFd < 0)
    {
        ErrnoKeeper keep;
        close(fd);
        return false;
    }
    std::vector<DirEntry> entries;
    if (!ReadEntries(listFd, entries))
    {
        ErrnoKeeper keep;
        close(fd);
        return false;
    }
    for (const DirEntry& e : entries)
    {
        if (!RemoveEntry(fd, e.name, device))
        {
            ErrnoKeeper keep;
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

}  // namespace

bool FileExists(const std::string& path)
{
    // lstat looks at the link itself. RenameNoReplaceWithoutKernelSupport relies on this: a
    // dangling link at the target must count as existing, or rename would replace it.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool GetFileInfo(const std::string& path, DirEntry& info, bool followLinks)
{
    struct stat st;
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return false;
    // Cleared only after the call succeeded, so a failure leaves the caller's info as it was.
    info = DirEntry{};
    info.name = LastSegment(path);
    FillInfo(st, info);
    return true;
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries)
{
    entries.clear();
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!ReadEntries(fd, entries))
    {
        // ReadEntries may have added some entries before it failed; a partial list is not handed
        // out.
        entries.clear();
        return false;
    }
    // readdir gives no particular order.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool CreateDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // The stat in IsDirectory may change errno. The keeper puts EEXIST back, so a file in the way
    // is reported as such.
    ErrnoKeeper keep;
    return IsDirectory(path);
}

bool RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These codes can mean that the kernel or file system does not support the flag, so the
    // fallback is tried. Others, such as EEXIST, are the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    return detail::RenameNoReplaceWithoutKernelSupport(from, to);
}

bool detail::RenameNoReplaceWithoutKernelSupport(const std::string& from, const std::string& to)
{
    // The file system cannot rename without replacing: a hard link fails on an existing target by itself.
    if (link(from.c_str(), to.c_str()) == 0)
    {
        // After link both names refer to the same file, and removing the old one completes the
        // move. If that fails, the new name is withdrawn so that the file stays under from alone,
        // and errno keeps the reason of the first unlink.
        if (unlink(from.c_str()) == 0)
            return true;
        ErrnoKeeper keep;
        unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST)
        return false;
    // No hard links here (folders, some file systems): check, then rename. Not atomic, the best left.
    if (FileExists(to))
    {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool RemoveTree(const std::string& path, bool keepRoot)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
    {
        // With keepRoot, a path that is not a folder is left alone and reported as success.
        if (keepRoot)
            return true;
        return unlink(path.c_str()) == 0;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The same identity check as in RemoveEntry, here for the root. The device found becomes the
    // limit for the whole removal.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
    {
        close(fd);
        errno = EXDEV;
        return false;
    }
    if (!RemoveContents(fd, st.st_dev))
        return false;
    if (keepRoot)
        return true;
    return rmdir(path.c_str()) == 0;
}

bool CreateSymbolicLink(const std::string& target, const std::string& linkPath)
{
    return symlink(target.c_str(), linkPath.c_str()) == 0;
}

bool SetFileMode(const std::string& path, unsigned mode) { return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }

std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result = resolved;
    free(resolved);
    return result;
}

std::string CurrentDirectory()
{
    // The buffer grows from 256 to 512, 1024 and so on while getcwd reports ERANGE. A size of
    // exactly 1 << 24 is still doubled, so 1 << 25 is the largest tried.
    std::string buffer(256, '\0');
    for (;;)
    {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            // Cuts the buffer down to the text before the terminating null.
            buffer.resize(strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 24))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string TempDirectory()
{
    const char* t = getenv("TMPDIR");
    // An unset, empty or relative TMPDIR gives "/tmp". "/var/tmp//" becomes "/var/tmp", while "/"
    // keeps its only character.
    std::string dir = (t != nullptr && t[0] == '/') ? std::string(t) : std::string("/tmp");
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string CreateTemporaryDirectory(const std::string& parent, const std::string& prefix)
{
    std::string templ = parent;
    if (templ.empty() || templ.back() != '/')
        templ += '/';
    templ += prefix;
    templ += "XXXXXX";
    // mkdtemp replaces the six X characters in place, so templ then holds the real name: "/tmp"
    // and "ab" start as "/tmp/abXXXXXX".
    if (mkdtemp(templ.data()) == nullptr)
        return std::string();
    return templ;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    std::string m = mode;
    m += 'e';  // O_CLOEXEC
    return fopen(path.c_str(), m.c_str());
}

std::FILE* CreateTemporaryFile(const std::string& folder, const std::string& prefix, std::string& pathOut)
{
    std::string templ = folder;
    if (templ.empty() || templ.back() != '/')
        templ += '/';
    templ += prefix;
    templ += "XXXXXX";
    // Picks the name and creates the file in one step, writing the name into templ as mkdtemp
    // does.
    int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "w+b");
    if (f == nullptr)
    {
        // No stream owns fd yet, so both the descriptor and the new file are removed here; pathOut
        // is set only on success.
        ErrnoKeeper keep;
        close(fd);
        unlink(templ.c_str());
        return nullptr;
    }
    pathOut = templ;
    return f;
}

bool SeekFile(std::FILE* file, int64_t offset, int whence)
{
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool TruncateFile(std::FILE* file, uint64_t size)
{
    // Bytes still in the stream's buffer would otherwise be written after the cut and could
    // lengthen the file again.
    if (fflush(file) != 0)
        return false;
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool SyncFile(std::FILE* file)
{
    // fsync covers only what the system has received, so the stream's own buffer must be written
    // out first.
    if (fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

int LastErrorCode() { return errno; }

void SetLastErrorCode(int code) { errno = code; }

namespace
{
// strerror_r comes in two forms; both are handled so the choice of feature macros does not matter.
[[maybe_unused]] const char* ErrorResult(int rc, const char* buffer) { return rc == 0 ? buffer : ""; }
// Chosen when strerror_r returns a text pointer. That text need not be in the buffer, so the
// buffer is ignored.
[[maybe_unused]] const char* ErrorResult(const char* text, const char*) { return text != nullptr ? text : ""; }
}  // namespace

std::string ErrorText(int code)
{
    char buffer[256];
    buffer[0] = '\0';
    // The return type of strerror_r selects the ErrorResult overload at compile time.
    std::string text = ErrorResult(strerror_r(code, buffer, sizeof buffer), buffer);
    if (text.empty())
        return "No error description available.";
    return text;
}

}  // namespace KOS
