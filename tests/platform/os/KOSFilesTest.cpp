/*
 * Runs the file calls against real files, each test in a temporary folder of its own. Most tests
 * build a small tree, make one call and then read the disk back, so a refused call must also prove
 * that it changed nothing. Error codes are read straight after the failing call, before another
 * call can overwrite them. Links get special attention, since some calls act on the link and
 * others on its target.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"

using KTestFiles::ReadText;
using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{
// Keeps the order of the entries, so comparing the result also checks the sorting.
std::vector<std::string> Names(const std::vector<KOS::DirEntry>& entries)
{
    std::vector<std::string> names;
    for (const KOS::DirEntry& e : entries)
        names.push_back(e.name);
    return names;
}
}  // namespace

TEST(KOSFiles, RenameNoReplaceRefusesAnExistingTarget)
{
    TestFolder dir;
    WriteText(dir / "a", "first");
    WriteText(dir / "b", "second");
    EXPECT_FALSE(KOS::RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(KOS::LastErrorCode(), EEXIST);
    EXPECT_EQ(ReadText(dir / "a"), "first");
    EXPECT_EQ(ReadText(dir / "b"), "second");

    EXPECT_TRUE(KOS::RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_FALSE(KOS::FileExists(dir / "a"));
    EXPECT_EQ(ReadText(dir / "c"), "first");

    // Folders too, even an empty target folder.
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d1"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d2"));
    // A plain POSIX rename would replace an empty target folder, so this case shows that the
    // refusal covers folders too.
    EXPECT_FALSE(KOS::RenameNoReplace(dir / "d1", dir / "d2"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "d1"));
    EXPECT_FALSE(KOS::RenameNoReplace(dir / "missing", dir / "x"));
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
}

TEST(KOSFiles, RenameFallbackWithoutKernelSupportNeverReplaces)
{
    TestFolder dir;
    WriteText(dir / "a", "first");
    WriteText(dir / "b", "second");
    // Called directly, so this path is tested whatever the running kernel supports.
    EXPECT_FALSE(KOS::detail::RenameNoReplaceWithoutKernelSupport(dir / "a", dir / "b"));
    EXPECT_EQ(KOS::LastErrorCode(), EEXIST);
    EXPECT_EQ(ReadText(dir / "b"), "second");
    EXPECT_TRUE(KOS::detail::RenameNoReplaceWithoutKernelSupport(dir / "a", dir / "c"));
    // The old name must be gone: a hard link made without removing the source would leave both.
    EXPECT_FALSE(KOS::FileExists(dir / "a"));
    EXPECT_EQ(ReadText(dir / "c"), "first");
    // A folder cannot be hard-linked: the checked rename serves.
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d1"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d2"));
    EXPECT_FALSE(KOS::detail::RenameNoReplaceWithoutKernelSupport(dir / "d1", dir / "d2"));
    EXPECT_TRUE(KOS::detail::RenameNoReplaceWithoutKernelSupport(dir / "d1", dir / "d3"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "d3"));
}

TEST(KOSFiles, ReplaceFileReplacesTheTarget)
{
    TestFolder dir;
    WriteText(dir / "new", "new");
    WriteText(dir / "old", "old");
    EXPECT_TRUE(KOS::ReplaceFile(dir / "new", dir / "old"));
    EXPECT_EQ(ReadText(dir / "old"), "new");
    EXPECT_FALSE(KOS::FileExists(dir / "new"));
}

TEST(KOSFiles, RemoveTreeRemovesDotFilesAndNeverFollowsLinks)
{
    TestFolder dir;
    // Lies beside the tree and not in it, so only following a link could reach keep.txt.
    const std::string outside = dir / "outside";
    ASSERT_TRUE(KOS::CreateDirectory(outside));
    WriteText(outside + "/keep.txt", "precious");
    WriteText(dir / "outside-file", "precious too");

    const std::string root = dir / "tree";
    ASSERT_TRUE(KOS::CreateDirectory(root));
    // Only the exact names "." and ".." may be skipped. A test for a leading dot or two would
    // leave "..hidden" or "..." behind, and the folder could not be removed.
    for (const char* name : {".x", "..hidden", "...", ".a", "plain"})
        WriteText(root + "/" + name, name);
    ASSERT_TRUE(KOS::CreateDirectory(root + "/.config"));
    ASSERT_TRUE(KOS::CreateDirectory(root + "/.config/..sub"));
    WriteText(root + "/.config/..sub/.deep", "deep");
    // The links cover a folder at the top, a folder one level down, a file and a target that does
    // not exist.
    ASSERT_TRUE(KOS::CreateSymbolicLink(outside, root + "/link-to-folder"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(outside, root + "/.config/.hidden-link"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "outside-file", root + "/link-to-file"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "nowhere", root + "/dangling"));
    // Deleting a name needs write permission on its folder, not on the file, so mode 0400 is no
    // obstacle.
    ASSERT_TRUE(KOS::SetFileMode(root + "/plain", 0400));  // read-only files go too

    EXPECT_TRUE(KOS::RemoveTree(root)) << KOS::ErrorText(KOS::LastErrorCode());
    EXPECT_FALSE(KOS::FileExists(root));
    EXPECT_EQ(ReadText(outside + "/keep.txt"), "precious");
    EXPECT_EQ(ReadText(dir / "outside-file"), "precious too");
}

TEST(KOSFiles, RemoveTreeKeepRootEmptiesTheFolder)
{
    TestFolder dir;
    const std::string root = dir / "tree";
    ASSERT_TRUE(KOS::CreateDirectory(root));
    ASSERT_TRUE(KOS::CreateDirectory(root + "/sub"));
    WriteText(root + "/sub/.f", "x");
    WriteText(root + "/.g", "y");
    // With true as second argument the contents go and the root stays, which the listing below
    // confirms.
    EXPECT_TRUE(KOS::RemoveTree(root, true));
    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(root, entries));
    EXPECT_TRUE(entries.empty());
}

TEST(KOSFiles, RemoveTreeOfALinkRemovesOnlyTheLink)
{
    TestFolder dir;
    ASSERT_TRUE(KOS::CreateDirectory(dir / "target"));
    WriteText(dir / "target/f", "x");
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "target", dir / "link"));
    EXPECT_TRUE(KOS::RemoveTree(dir / "link"));
    EXPECT_FALSE(KOS::FileExists(dir / "link"));
    EXPECT_EQ(ReadText(dir / "target/f"), "x");

    WriteText(dir / "file", "x");
    EXPECT_TRUE(KOS::RemoveTree(dir / "file"));  // a plain file is deleted itself
    EXPECT_FALSE(KOS::FileExists(dir / "file"));
    EXPECT_FALSE(KOS::RemoveTree(dir / "missing"));
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
}

TEST(KOSFiles, ListDirectoryShowsEveryEntryButDotAndDotDot)
{
    TestFolder dir;
    WriteText(dir / "b.txt", "12345");
    WriteText(dir / ".x", "");
    WriteText(dir / "..hidden", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a-folder"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "a-folder", dir / "c-link"));

    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(dir.Path(), entries));
    // Sorted by byte value: '.' comes before the letters, and "..hidden" before ".x" because '.'
    // is below 'x'. The indexes below rely on this order.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"..hidden", ".x", "a-folder", "b.txt", "c-link"}));
    // Stops the test on a wrong count, so the indexes below stay in range.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_FALSE(entries[2].isSymlink);
    EXPECT_FALSE(entries[3].isDirectory);
    EXPECT_EQ(entries[3].size, 5u);
    // A rough lower bound that catches a time left at zero.
    EXPECT_GT(entries[3].modifiedSeconds, 1500000000);
    EXPECT_FALSE(entries[4].isDirectory);  // a link to a folder is not a folder of this one
    EXPECT_TRUE(entries[4].isSymlink);

    EXPECT_FALSE(KOS::ListDirectory(dir / "missing", entries));
    // The vector still held five entries from the call before, so a failed listing has to clear
    // it.
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(KOS::ListDirectory(dir / "b.txt", entries));
}

TEST(KOSFiles, TestsOfPaths)
{
    TestFolder dir;
    WriteText(dir / "f", "abc");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "d", dir / "ld"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "none", dir / "dangling"));

    EXPECT_TRUE(KOS::FileExists(dir / "f"));
    EXPECT_FALSE(KOS::IsDirectory(dir / "f"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "d"));
    // IsDirectory follows links, unlike the isDirectory field of a listed entry.
    EXPECT_TRUE(KOS::IsDirectory(dir / "ld"));
    EXPECT_TRUE(KOS::IsSymbolicLink(dir / "ld"));
    EXPECT_FALSE(KOS::IsSymbolicLink(dir / "d"));
    // FileExists asks about the name itself, so a link without a target still exists.
    EXPECT_TRUE(KOS::FileExists(dir / "dangling"));
    EXPECT_FALSE(KOS::IsDirectory(dir / "dangling"));
    EXPECT_FALSE(KOS::FileExists(dir / "none"));
    EXPECT_EQ(KOS::FileSize(dir / "f"), 3);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(KOS::FileSize(dir / "none"), -1);

    KOS::DirEntry info;
    // The last argument decides whether a link is followed: false describes the link, true its
    // target.
    ASSERT_TRUE(KOS::GetFileInfo(dir / "ld", info, false));
    EXPECT_EQ(info.name, "ld");
    EXPECT_TRUE(info.isSymlink);
    // The trailing slash is not part of the name, so the result is "ld" and not an empty string.
    ASSERT_TRUE(KOS::GetFileInfo(dir / "ld/", info, true));
    EXPECT_EQ(info.name, "ld");
    EXPECT_TRUE(info.isDirectory);
    // Both sides are resolved because the temporary folder may itself lie behind a link.
    EXPECT_EQ(KOS::RealPath(dir / "ld"), KOS::RealPath(dir / "d"));
    EXPECT_EQ(KOS::RealPath(dir / "none"), "");
}

TEST(KOSFiles, CreateAndRemoveFolders)
{
    TestFolder dir;
    EXPECT_TRUE(KOS::CreateDirectory(dir / "n"));
    EXPECT_TRUE(KOS::CreateDirectory(dir / "n"));  // exists already
    WriteText(dir / "file", "");
    // An existing folder counts as success, but a file of that name does not.
    EXPECT_FALSE(KOS::CreateDirectory(dir / "file"));
    EXPECT_EQ(KOS::LastErrorCode(), EEXIST);
    EXPECT_FALSE(KOS::CreateDirectory(dir / "no/such"));
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);

    WriteText(dir / "n/inner", "");
    EXPECT_FALSE(KOS::RemoveDirectory(dir / "n"));  // not empty
    EXPECT_TRUE(KOS::DeleteFile(dir / "n/inner"));
    EXPECT_TRUE(KOS::RemoveDirectory(dir / "n"));
    // The folder was removed just above, so this deletes a missing name.
    EXPECT_FALSE(KOS::DeleteFile(dir / "n"));

    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "file", dir / "l"));
    EXPECT_TRUE(KOS::DeleteFile(dir / "l"));
    EXPECT_TRUE(KOS::FileExists(dir / "file"));
}

TEST(KOSFiles, CurrentAndTemporaryFolders)
{
    std::string cwd = KOS::CurrentDirectory();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd[0], '/');
    EXPECT_TRUE(KOS::IsDirectory(cwd));

    {
        // Each block ends the override before the next begins. The trailing slashes are dropped
        // from the result.
        KOS::ScopedEnvironmentVariable tmp("TMPDIR", std::string("/var/tmp//"));
        EXPECT_EQ(KOS::TempDirectory(), "/var/tmp");
    }
    {
        // A relative value would depend on the current folder, so /tmp is used as if the variable
        // were unset.
        KOS::ScopedEnvironmentVariable tmp("TMPDIR", std::string("relative/tmp"));
        EXPECT_EQ(KOS::TempDirectory(), "/tmp");
    }
    {
        KOS::ScopedEnvironmentVariable tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(KOS::TempDirectory(), "/tmp");
    }
}

TEST(KOSFiles, TemporaryFileSeekTruncateAndReplace)
{
    TestFolder dir;
    std::string path;
    std::FILE* f = KOS::CreateTemporaryFile(dir.Path(), ".save-", path);
    ASSERT_NE(f, nullptr);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(path.rfind(dir / ".save-", 0), 0u);
    ASSERT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
    EXPECT_EQ(KOS::TellFile(f), 10);
    // Widened before the shift, since 5 << 30 is 5368709120 and overflows a 32-bit int.
    const int64_t far = int64_t(5) << 30;  // beyond 32 bits
    // Seeking past the end does not lengthen a file until something is written there.
    EXPECT_TRUE(KOS::SeekFile(f, far, SEEK_SET));
    EXPECT_EQ(KOS::TellFile(f), far);
    EXPECT_TRUE(KOS::SeekFile(f, 0, SEEK_SET));
    // Cuts the ten digits to "0123", the text that later arrives in the target.
    EXPECT_TRUE(KOS::TruncateFile(f, 4));
    EXPECT_TRUE(KOS::SyncFile(f));
    // Closed before the size is read by path, so no data is left in the stream's buffer.
    std::fclose(f);
    EXPECT_EQ(KOS::FileSize(path), 4);
    WriteText(dir / "target", "old");
    // The temporary file was made in the target's folder, which keeps the rename within one file
    // system.
    EXPECT_TRUE(KOS::ReplaceFile(path, dir / "target"));
    EXPECT_EQ(ReadText(dir / "target"), "0123");

    std::FILE* r = KOS::OpenFile(dir / "target", "rb");
    ASSERT_NE(r, nullptr);
    std::fclose(r);
    EXPECT_EQ(KOS::OpenFile(dir / "missing", "rb"), nullptr);
    EXPECT_EQ(KOS::LastErrorCode(), ENOENT);
}

TEST(KOSFiles, ErrorTexts)
{
    EXPECT_EQ(KOS::ErrorText(ENOENT), "No such file or directory");
    // An unknown number must still give some text.
    EXPECT_FALSE(KOS::ErrorText(123456).empty());
    KOS::SetLastErrorCode(EACCES);
    EXPECT_EQ(KOS::LastErrorCode(), EACCES);
}
