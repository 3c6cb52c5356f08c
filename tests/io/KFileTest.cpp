/*
 * Exercises the KFile functions against a real disk and real child processes: path arithmetic,
 * system folders, creating, renaming and deleting, tree walks, starting programs and opening
 * addresses. Tests that only compare texts use plain suites, while those that touch the disk use a
 * fixture that gives each test a fresh private home and builds paths below it. Expected failures
 * run through a helper that turns the raised exception into its message, which is compared whole,
 * system reason included. Process tests put a small recording script in place of the desktop's
 * opener and wait for the file it writes, because the started program runs on its own.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "core/KStringList.h"
#include "core/KTranslationDictionary.h"
#include "io/KFile.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSTime.h"

using KOS::ScopedEnvironmentVariable;
using KTestFiles::ReadText;
using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{

using KTestText::K;
using KTestText::U8;

// The message of the KException that body raises; "(nothing raised)" otherwise.
template <class F>
std::string MessageOf(F&& body)
{
    // Only KException is turned into text; an exception of another type escapes and fails the test
    // that called this helper.
    try
    {
        body();
    }
    catch (const KException& e)
    {
        // Each exception caught here must also carry code 0 and an empty context. Checking it in
        // the helper covers all callers, and since these are EXPECTs the message is still returned
        // for the caller's own comparison.
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetContext().IsEmpty());
        return U8(e.GetMessage());
    }
    // A distinct text rather than an empty one, so a body that unexpectedly succeeds shows up
    // clearly in the failed comparison.
    return "(nothing raised)";
}

// KFile appends the system's reason after one space, so the expectation is built from the error
// number instead of a fixed wording that differs between systems and languages.
std::string WithSystemText(const std::string& message, int error) { return message + " " + KOS::ErrorText(error); }

// Every test runs with a private home and private XDG folders, so nothing of the user's is read or touched.
class KFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to build paths
    // from an empty root.
    void SetUp() override { ASSERT_FALSE(root_.Path().empty()); }

    // Only builds the text of a path below the private root; nothing is created, so tests also use
    // it for names that must be missing.
    std::string Path(const std::string& name) const { return root_ / name; }

    // googletest builds a new fixture object for each test, so every test starts with its own root
    // and leaves nothing to the next one.
    KTestHome::PrivateHome root_;
};

// A program that writes its argument count and arguments, one per line in brackets, to record
// (complete in one rename, so the test can wait for it).
std::string WriteRecorder(const std::string& script, const std::string& record)
{
    // The braces group both printf steps under one redirection into the ".part" file, and the
    // rename then makes the finished record appear in one step. /bin/mv is named in full because
    // some tests replace PATH. The record path sits between single quotes in the script, so it
    // must not contain one itself. Called with the single argument "a b", the script writes "1"
    // and then "[a b]".
    WriteText(script, "#!/bin/sh\n"
                      "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                          record +
                          ".part'\n"
                          "/bin/mv '" +
                          record + ".part' '" + record + "'\n");
    // The script is started as a program, so it needs execute permission.
    EXPECT_TRUE(KOS::SetFileMode(script, 0755));
    return script;
}

bool WaitForFile(const std::string& path)
{
    // Polls 1000 times with 10 ms between tries, so it gives up after roughly ten seconds but
    // returns as soon as the file is there. A slow machine therefore costs time only when
    // something really failed.
    for (int i = 0; i < 1000; ++i)
    {
        if (KOS::FileExists(path))
            return true;
        KOS::SleepMilliseconds(10);
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- path texts

TEST(KFilePath, JoinPathResolvesLeadingClimbsOfTheRelativePart)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* joined;
    };
    // Each leading ".." takes one level off the base before the rest is appended: "/a/b" with
    // "../../c" loses "b", then "a", and gives "/c". Once a relative base has no level left, the
    // remaining climbs stay in the result: "a/b" with "../../../c" uses up two of the three and
    // gives "../c". A base that itself contains ".." is not shortened, since removing its last
    // part would change its meaning.
    const Case cases[] = {
        {"/a/b", "../c", "/a/c"},
        {"/a", "/x", "/a/x"},        // one leading "/" of the relative part goes
        {"../", "../x", "../../x"},  // a base that climbs is kept
        {"..", "../x", "../../x"},
        {"a/..", "../x", "a/../../x"},
        {"", "/x", "/x"},  // an empty base: the relative part unchanged
        {"", "../x", "../x"},
        {"/a", "", "/a"},
        {"/a/", "b", "/a/b"},
        {"/", "b", "/b"},
        {"/a/b", "../../c", "/c"},
        {"/a", "../../x", "/x"},  // the root's parent is the root
        {"/", "../x", "/x"},
        {"a/b", "../../../c", "../c"},  // a relative base runs out of levels
        {"a", "../x", "x"},
        {"/a/b", "./c", "/a/b/c"},
        {"/a/b", "././../c", "/a/c"},
        {"/a/./", "../x", "/x"},  // "." is no level to climb out of
        {"./", "../x", "../x"},
        {"/a//", "../x", "/x"},  // repeated separators are one
        {"/a/b", "..", "/a/"},
        {"/a", "..x", "/a/..x"},            // a name that begins with ".." is no climb
        {"/a/b", "c/../d", "/a/b/c/../d"},  // only leading climbs are resolved
        {"/a", "b\\..\\c", "/a/b\\..\\c"},  // a backslash is part of a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(KFile::JoinPath(c.base, c.relative)), c.joined) << c.base << " + " << c.relative;
}

TEST(KFilePath, NormalizePathGivesOneFormForAbsolutePaths)
{
    struct Case
    {
        const char* path;
        const char* normal;
    };
    // Parts are taken from left to right and ".." removes the part before it. In "/a/b/../../.."
    // the first removes "b", the second "a", and the third finds nothing left, so the result is
    // "/".
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a/b/", "/a/b"},
        {"/a//b///", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../x", "/x"},
        {"/a/..b/.c", "/a/..b/.c"},
        {"/a\\b\\", "/a\\b\\"},  // backslashes are name characters, never separators
        {"/Kelvane/K Orvanta/", "/Kelvane/K Orvanta"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U8(KFile::NormalizePath(c.path)), c.normal) << c.path;
        // Normalizing a second time must change nothing; otherwise two normal forms of the same
        // path could differ and comparing them as text would fail.
        EXPECT_EQ(U8(KFile::NormalizePath(KFile::NormalizePath(c.path))), c.normal) << c.path;
    }
}

TEST(KFilePath, NormalizePathCountsRelativePathsFromTheCurrentFolder)
{
    const std::string current = U8(KFile::GetCurrentDirectory());
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.front(), '/');
    EXPECT_EQ(current, U8(KFile::NormalizePath(K(current))));  // already in normal form
    // Both sides are resolved through links before comparing, because the two functions may spell
    // the same folder differently.
    EXPECT_EQ(KOS::RealPath(current), KOS::RealPath(KOS::CurrentDirectory()));

    // With the root as current folder the prefix must be empty, or the expected text would start
    // with "//sub".
    const std::string prefix = current == "/" ? "" : current;
    EXPECT_EQ(U8(KFile::NormalizePath("sub/file")), prefix + "/sub/file");
    EXPECT_EQ(U8(KFile::NormalizePath("./sub//file/")), prefix + "/sub/file");
    EXPECT_EQ(U8(KFile::NormalizePath(".")), current);
    // Going up from the current folder is expected to equal cutting its last part off as text.
    // JoinPath then supplies the separator, which also works when the parent is "/".
    const std::string parent = U8(KExtractFilePath(K(current)));
    EXPECT_EQ(U8(KFile::NormalizePath("../x")), U8(KFile::JoinPath(K(parent), "x")));
}

TEST(KFilePath, NamesTitlesExtensionsAndFolders)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* title;
        const char* extension;
        const char* withoutExtension;
        const char* folder;
    };
    // The extension starts after the last dot of the name, so "x.tar.gz" splits into "x.tar" and
    // "gz". A name ending in a dot is the odd case: the extension of "/a/b." is empty and its
    // title is "b", yet RemoveExtension leaves the path as it is, dot included. Case is kept, as
    // "WAV" shows.
    const Case cases[] = {
        {"/a.b/c", "c", "c", "", "/a.b/c", "/a.b"},  // a dot in the folder is no extension
        {"x.tar.gz", "x.tar.gz", "x.tar", "gz", "x.tar", ""},
        {"/p/Song.WAV", "Song.WAV", "Song", "WAV", "/p/Song", "/p"},
        {"/a/b.", "b.", "b", "", "/a/b.", "/a"},
        {"/x", "x", "x", "", "/x", "/"},
        {"name", "name", "name", "", "name", ""},
        {"/a\\b/c.d", "c.d", "c", "d", "/a\\b/c", "/a\\b"},
        {"/a/b\\c.d", "b\\c.d", "b\\c", "d", "/a/b\\c", "/a"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U8(KFile::GetFileName(c.path)), c.name) << c.path;
        EXPECT_EQ(U8(KFile::GetFileTitle(c.path)), c.title) << c.path;
        EXPECT_EQ(U8(KFile::GetExtension(c.path)), c.extension) << c.path;
        EXPECT_EQ(U8(KFile::RemoveExtension(c.path)), c.withoutExtension) << c.path;
        EXPECT_EQ(U8(KExtractFilePath(c.path)), c.folder) << c.path;
    }
    EXPECT_EQ(U8(KFile::MakeExtension("wav")), ".wav");
    // The folder part is kept and only the name is exchanged. The next two lines cover its edges:
    // a file directly under the root gives "/c" with one separator, and a bare name gets no folder
    // put in front.
    EXPECT_EQ(U8(KFile::ReplaceFileName("/a/b.txt", "c.xml")), "/a/c.xml");
    EXPECT_EQ(U8(KFile::ReplaceFileName("/b.txt", "c")), "/c");
    EXPECT_EQ(U8(KFile::ReplaceFileName("b.txt", "c")), "c");
}

// ---------------------------------------------------------------- system folders

TEST_F(KFileTest, SystemFoldersFollowTheXDGFoldersAndCreateNothing)
{
    // The folder has to exist before user-dirs.dirs can be written into it. That file is where the
    // desktop's document and desktop folders are configured, and its $HOME must expand to the
    // private home.
    ASSERT_TRUE(KOS::CreateDirectory(Path("config")));
    WriteText(Path("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n");

    const std::string home = Path("home");
    // Shared and per-user kinds lead to the same folder for documents and for the desktop, and
    // both start menu kinds listed share one folder too. The temporary folder comes from the
    // environment of the run, so it is compared with the normalized system value rather than a
    // fixed text.
    const std::pair<int, std::string> expected[] = {
        {KFile::Data, Path("data/Kelvane")},
        {KFile::UserData, Path("config/Kelvane")},
        {KFile::User, home},
        {KFile::Documents, home + "/My Docs"},
        {KFile::UserDocuments, home + "/My Docs"},
        {KFile::Desktop, home + "/Desk"},
        {KFile::UserDesktop, home + "/Desk"},
        {KFile::Fonts, Path("data/fonts")},
        {KFile::UserStartMenu, Path("data/applications")},
        {KFile::UserStartMenuPrograms, Path("data/applications")},
        {KFile::Temp, U8(KFile::NormalizePath(K(KOS::TempDirectory())))},
    };
    for (const auto& [kind, path] : expected)
        EXPECT_EQ(U8(KFile::GetSystemPath(kind)), path) << U8(KFile::GetSystemPathName(kind));
    // Covers the kinds missing from the table above as well: whatever folder they give, it must
    // already be in normal form.
    for (int kind = 0; kind < KFile::SystemPathKindCount; ++kind)
    {
        const KString path = KFile::GetSystemPath(kind);
        EXPECT_EQ(path, KFile::NormalizePath(path)) << kind;
    }
    EXPECT_EQ(U8(KFile::GetConfigurationFile()), Path("config/Kelvane/KPluginConfiguration.xml"));

    // Asking for a folder must not create it. These names were just returned by the queries above,
    // so a query that made its folder on the way would be caught here.
    EXPECT_FALSE(KOS::FileExists(Path("config/Kelvane")));
    EXPECT_FALSE(KOS::FileExists(Path("data")));
    EXPECT_FALSE(KOS::FileExists(home + "/My Docs"));
}

TEST_F(KFileTest, UserDataFallsBackToTheHomeConfigFolder)
{
    {
        // The blocks limit how long each replaced variable lasts, so the unset and the relative
        // case do not overlap.
        ScopedEnvironmentVariable unset("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(U8(KFile::GetSystemPath(KFile::UserData)), Path("home/.config/Kelvane"));
    }
    {
        // The XDG rules tell programs to ignore a relative path in these variables, so the result
        // has to equal that of the unset variable.
        ScopedEnvironmentVariable relative("XDG_CONFIG_HOME", std::string("relative/config"));
        EXPECT_EQ(U8(KFile::GetSystemPath(KFile::UserData)), Path("home/.config/Kelvane"));
    }
    ScopedEnvironmentVariable unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(U8(KFile::GetSystemPath(KFile::Data)), Path("home/.local/share/Kelvane"));
}

TEST(KFileSystemPath, NamesAndUnknownKinds)
{
    // The position in this array is the number of the kind, so the order must follow the KFile
    // enumerators. A kind added there needs its name here at the same place, or the loop below
    // reads past the end.
    const char* names[] = {"data",
                           "userdata",
                           "user",
                           "documents",
                           "userdocuments",
                           "programfiles",
                           "components",
                           "startmenu",
                           "userstartmenu",
                           "startmenuprograms",
                           "userstartmenuprograms",
                           "desktop",
                           "userdesktop",
                           "system",
                           "fonts",
                           "temp"};
    for (int kind = 0; kind < KFile::SystemPathKindCount; ++kind)
    {
        EXPECT_EQ(U8(KFile::GetSystemPathName(kind)), names[kind]);
        EXPECT_EQ(KFile::FindSystemPathKind(names[kind]), kind);
    }
    // Lookup is case-sensitive, and -1 marks a name that is not known, since 0 is the valid kind
    // "data".
    EXPECT_EQ(KFile::FindSystemPathKind("Data"), -1);
    EXPECT_EQ(KFile::FindSystemPathKind(""), -1);
    // The names above run from 0 to 15, so 16 is the first number outside. Asking for its name
    // gives an empty text, whereas asking for its path raises, as the next loop checks.
    EXPECT_TRUE(KFile::GetSystemPathName(16).IsEmpty());
    // One value below the range, one just past its end and one far outside. The message has no
    // system reason attached because no system call failed.
    for (int kind : {-1, 16, 1000})
        EXPECT_EQ(MessageOf([&] { KFile::GetSystemPath(kind); }), "Could not retrieve system path.") << kind;
}

// ---------------------------------------------------------------- tests of the disk

TEST_F(KFileTest, DirectoryExistsAndDriveReadiness)
{
    ASSERT_TRUE(KOS::CreateDirectory(Path("dir")));
    WriteText(Path("file"), "x");
    ASSERT_TRUE(KOS::CreateSymbolicLink(Path("dir"), Path("link")));

    // An empty path counts as an existing folder, as it stands for the current one in relative
    // names.
    EXPECT_TRUE(KFile::DirectoryExists(""));
    EXPECT_TRUE(KFile::DirectoryExists("/"));
    EXPECT_TRUE(KFile::DirectoryExists(K(Path("dir"))));
    // A link to a folder counts as a folder here, unlike in the tree walk, which reports such a
    // link as a plain entry.
    EXPECT_TRUE(KFile::DirectoryExists(K(Path("link"))));
    EXPECT_FALSE(KFile::DirectoryExists(K(Path("file"))));
    EXPECT_FALSE(KFile::DirectoryExists(K(Path("missing"))));

    EXPECT_TRUE(KFile::IsDriveReady(""));
    EXPECT_TRUE(KFile::IsDriveReady(K(Path("dir"))));
    // Existing is not enough to be ready: a plain file is refused just like a missing path.
    EXPECT_FALSE(KFile::IsDriveReady(K(Path("file"))));
    EXPECT_FALSE(KFile::IsDriveReady(K(Path("missing"))));
}

// ---------------------------------------------------------------- changing the disk

TEST_F(KFileTest, CreatePathMakesEveryMissingLevel)
{
    // Three missing levels, one with a space in its name, so a single call has to create each of
    // them in turn.
    const KString deep = K(Path("a/b c/d"));
    KFile::CreatePath(deep);
    EXPECT_TRUE(KOS::IsDirectory(Path("a/b c/d")));
    KFile::CreatePath(deep);             // existing: nothing to do
    KFile::CreatePath(K(Path("a/e/")));  // a trailing "/"
    EXPECT_TRUE(KOS::IsDirectory(Path("a/e")));
    KFile::CreateDirectory(K(Path("a")));  // existing: nothing
    KFile::CreateDirectory(K(Path("f")));
    EXPECT_TRUE(KOS::IsDirectory(Path("f")));
}

TEST_F(KFileTest, CreateFailuresNameTheLevelAndTheSystemReason)
{
    // CreateDirectory makes one level only. With the parent "x" missing the system answers ENOENT,
    // and the check below confirms that the parent was not created as a side effect.
    EXPECT_EQ(MessageOf([&] { KFile::CreateDirectory(K(Path("x/y"))); }),
              WithSystemText("Could not create path \"" + Path("x/y") + "\".", ENOENT));
    EXPECT_FALSE(KOS::FileExists(Path("x")));

    WriteText(Path("file"), "keep");
    // CreatePath names the level at which it got stuck, not the whole path requested: "file"
    // exists but is no folder, so the message speaks of "file" although "file/sub/deeper" was
    // asked for.
    EXPECT_EQ(MessageOf([&] { KFile::CreatePath(K(Path("file/sub/deeper"))); }),
              WithSystemText("Could not create path \"" + Path("file") + "\".", EEXIST));
    EXPECT_EQ(ReadText(Path("file")), "keep");
    EXPECT_EQ(MessageOf([&] { KFile::CreateDirectory(K(Path("file"))); }),
              WithSystemText("Could not create path \"" + Path("file") + "\".", EEXIST));
}

TEST_F(KFileTest, RenameOntoTheSameTextDoesNothingAndNeverReplaces)
{
    // Equal source and target return before the disk is consulted; otherwise the missing source
    // would raise and end the test here.
    KFile::Rename(K(Path("missing")), K(Path("missing")));  // even when nothing is there

    WriteText(Path("a"), "first");
    WriteText(Path("b"), "second");
    // The plain POSIX rename would silently replace "b". Rename must report EEXIST instead and
    // leave both files with their contents.
    EXPECT_EQ(MessageOf([&] { KFile::Rename(K(Path("a")), K(Path("b"))); }),
              WithSystemText("Could not rename file \"" + Path("a") + "\" to \"" + Path("b") + "\".", EEXIST));
    EXPECT_EQ(ReadText(Path("a")), "first");
    EXPECT_EQ(ReadText(Path("b")), "second");

    KFile::Rename(K(Path("a")), K(Path("c")));
    EXPECT_FALSE(KOS::FileExists(Path("a")));
    EXPECT_EQ(ReadText(Path("c")), "first");

    // "a" was moved away just above, so the source is now missing and the reason changes to
    // ENOENT.
    EXPECT_EQ(MessageOf([&] { KFile::Rename(K(Path("a")), K(Path("d"))); }),
              WithSystemText("Could not rename file \"" + Path("a") + "\" to \"" + Path("d") + "\".", ENOENT));

    KFile::ReplaceFile(K(Path("c")), K(Path("b")));  // the one that does replace
    EXPECT_EQ(ReadText(Path("b")), "first");
    EXPECT_FALSE(KOS::FileExists(Path("c")));
}

TEST_F(KFileTest, DeleteFileAndRemoveDirectory)
{
    WriteText(Path("read-only"), "x");
    // On POSIX systems removing a name needs write permission on the folder, not on the file, so a
    // read-only file can be deleted.
    ASSERT_TRUE(KOS::SetFileMode(Path("read-only"), 0444));
    KFile::DeleteFile(K(Path("read-only")));
    EXPECT_FALSE(KOS::FileExists(Path("read-only")));

    ASSERT_TRUE(KOS::CreateDirectory(Path("target")));
    WriteText(Path("target/kept"), "x");
    ASSERT_TRUE(KOS::CreateSymbolicLink(Path("target/kept"), Path("link")));
    KFile::DeleteFile(K(Path("link")));  // the link, not what it points to
    EXPECT_FALSE(KOS::FileExists(Path("link")));
    EXPECT_EQ(ReadText(Path("target/kept")), "x");

    EXPECT_EQ(MessageOf([&] { KFile::DeleteFile(K(Path("missing"))); }),
              WithSystemText("Could not delete file \"" + Path("missing") + "\".", ENOENT));
    // RemoveDirectory takes empty folders only. With "kept" still inside it must fail and leave
    // the contents in place.
    EXPECT_EQ(MessageOf([&] { KFile::RemoveDirectory(K(Path("target"))); }),
              WithSystemText("Could not remove directory \"" + Path("target") + "\".", ENOTEMPTY));
    EXPECT_TRUE(KOS::FileExists(Path("target/kept")));

    ASSERT_TRUE(KOS::CreateDirectory(Path("empty")));
    KFile::RemoveDirectory(K(Path("empty")));
    EXPECT_FALSE(KOS::FileExists(Path("empty")));
}

TEST_F(KFileTest, MessagesAreTranslatedBeforeTheirPlaceholdersAreFilled)
{
    // Knows exactly one text, the message with "{0}" still unfilled. A lookup made after the path
    // was filled in would not match, and the result would stay English.
    class Dictionary : public KTranslationDictionary
    {
    public:
        bool Translate(const KString& text, const KString&, KString& result) const override
        {
            if (text == KString("Could not delete file \"{0}\"."))
            {
                result = KString("Datei \"{0}\" nicht entfernt.");
                return true;
            }
            return false;
        }
    };
    // The dictionary is installed for the whole process, so it stays in force until it is replaced
    // below.
    KInstallTranslationDictionary(new Dictionary);
    // A file named "{1}" shows that a filled-in value is not searched for placeholders again; the
    // name must appear unchanged in the message.
    const std::string message = MessageOf([&] { KFile::DeleteFile(K(Path("{1}"))); });
    // Taken out before the comparison, so nothing after this point, later tests included, gets
    // translated messages.
    KInstallTranslationDictionary(nullptr);
    EXPECT_EQ(message, WithSystemText("Datei \"" + Path("{1}") + "\" nicht entfernt.", ENOENT));
}

// ---------------------------------------------------------------- deleting and walking trees

namespace
{

// A tree with dot-files, a read-only file, and links that lead out of it.
void MakeTree(const TestFolder& root)
{
    // The ASSERT macros return from this helper only, so the calling test carries on after a
    // failure here. The helper has to return void for them to compile.
    ASSERT_TRUE(KOS::CreateDirectory(root / "outside"));
    WriteText(root / "outside/precious", "keep me");
    ASSERT_TRUE(KOS::CreateDirectory(root / "tree"));
    WriteText(root / "tree/.x", "");
    // A name that merely begins with two dots: a walk that skips "." and ".." by their first
    // characters would miss it.
    ASSERT_TRUE(KOS::CreateDirectory(root / "tree/..hidden"));
    WriteText(root / "tree/..hidden/f", "");
    ASSERT_TRUE(KOS::CreateDirectory(root / "tree/b"));
    WriteText(root / "tree/b/c.txt", "");
    // Read-only, so deleting the tree must cope with a file that may not be written to.
    ASSERT_TRUE(KOS::SetFileMode(root / "tree/b/c.txt", 0444));
    // One link leads to a folder and the next to a file, both outside the tree. If either were
    // followed, "outside/precious" would be visited or lost.
    ASSERT_TRUE(KOS::CreateSymbolicLink(root / "outside", root / "tree/link"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(root / "outside/precious", root / "tree/b/file-link"));
}

// One reported entry of a walk. The defaulted comparison lets whole vectors be compared, so order,
// paths and folder flags are checked together.
struct Visit
{
    std::string path;
    bool isFolder;
    bool operator==(const Visit&) const = default;
};

// WalkDirectory passes its context pointer through untyped, so callers using this function must
// hand over the address of a std::vector<Visit>.
void Record(const KString& path, void* context, bool isFolder)
{
    static_cast<std::vector<Visit>*>(context)->push_back({path.ToUTF8(), isFolder});
}

}  // namespace

TEST_F(KFileTest, WalkVisitsChildrenBeforeTheirFolderAndNeverFollowsLinks)
{
    MakeTree(root_);
    const std::string t = Path("tree");
    std::vector<Visit> visits;
    KFile::WalkDirectory(K(t), Record, &visits, false);
    // Siblings come in byte order of their names: "..hidden" precedes ".x" because "." sorts
    // before "x". Each folder follows its contents, which is the order deletion needs, as a folder
    // can be removed only once empty. Both links are reported with false, even the one to a
    // folder.
    const std::vector<Visit> expected = {
        {t + "/..hidden/f", false},  {t + "/..hidden", true}, {t + "/.x", false},   {t + "/b/c.txt", false},
        {t + "/b/file-link", false}, {t + "/b", true},        {t + "/link", false}, {t, true},
    };
    EXPECT_EQ(visits, expected);

    // The last argument leaves the root out of the report, so the final entry becomes the last
    // child, "link".
    visits.clear();
    KFile::WalkDirectory(K(t), Record, &visits, true);
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.back(), (Visit{t + "/link", false}));  // the root itself is not reported

    // A file, a link and a missing path each give a single visit marked as no folder. The walk
    // does not raise for the missing one; noticing that is left to the callback.
    for (const std::string& single : {t + "/.x", t + "/link", Path("missing")})
    {
        visits.clear();
        KFile::WalkDirectory(K(single), Record, &visits, false);
        EXPECT_EQ(visits, (std::vector<Visit>{{single, false}})) << single;
    }
}

TEST_F(KFileTest, DeleteDirectoryRemovesDotFilesAndLeavesLinkTargetsAlone)
{
    MakeTree(root_);
    // With true the folder itself survives and only its contents go, so the listing that follows
    // must be empty, dot-files included.
    KFile::DeleteDirectory(K(Path("tree")), true);
    EXPECT_TRUE(KOS::IsDirectory(Path("tree")));
    std::vector<KOS::DirEntry> left;
    ASSERT_TRUE(KOS::ListDirectory(Path("tree"), left));
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(ReadText(Path("outside/precious")), "keep me");

    // Fills the emptied tree again for the second form, which removes the folder as well.
    MakeTree(root_);
    KFile::DeleteDirectory(K(Path("tree")), false);
    EXPECT_FALSE(KOS::FileExists(Path("tree")));
    EXPECT_EQ(ReadText(Path("outside/precious")), "keep me");
}

TEST_F(KFileTest, DeleteDirectoryOnALinkOrAFileDeletesOnlyThat)
{
    ASSERT_TRUE(KOS::CreateDirectory(Path("outside")));
    WriteText(Path("outside/precious"), "keep me");
    ASSERT_TRUE(KOS::CreateSymbolicLink(Path("outside"), Path("link")));
    // A link given as the starting point is treated like one found inside a tree: the link goes
    // and the folder it points to stays.
    KFile::DeleteDirectory(K(Path("link")), false);
    EXPECT_FALSE(KOS::FileExists(Path("link")));
    EXPECT_EQ(ReadText(Path("outside/precious")), "keep me");

    WriteText(Path("plain"), "x");
    // Keeping the root applies to folders only; a plain file is deleted even though true is
    // passed.
    KFile::DeleteDirectory(K(Path("plain")), true);
    EXPECT_FALSE(KOS::FileExists(Path("plain")));
}

TEST_F(KFileTest, DeleteDirectoryOfNothingRaises)
{
    // An empty path names nothing, and certainly not every drive.
    EXPECT_EQ(MessageOf([&] { KFile::DeleteDirectory("", false); }),
              WithSystemText("Could not delete file \"\".", ENOENT));
    std::vector<Visit> visits;
    // The empty path is reported once as a non-folder, which fits the error above speaking of a
    // file rather than a directory.
    KFile::WalkDirectory("", Record, &visits, false);
    EXPECT_EQ(visits, (std::vector<Visit>{{"", false}}));

    EXPECT_EQ(MessageOf([&] { KFile::DeleteDirectory(K(Path("missing")), false); }),
              WithSystemText("Could not delete file \"" + Path("missing") + "\".", ENOENT));
}

TEST_F(KFileTest, DeleteDirectoryStopsAtWhatItCannotDelete)
{
    ASSERT_TRUE(KOS::CreateDirectory(Path("locked")));
    ASSERT_TRUE(KOS::CreateDirectory(Path("locked/sub")));
    WriteText(Path("locked/sub/f"), "x");
    // Without write permission on "sub" its entries cannot be removed, while listing and entering
    // it still work.
    ASSERT_TRUE(KOS::SetFileMode(Path("locked/sub"), 0555));
    // Tries a real deletion instead of checking the user: if it succeeds, as it does for root,
    // permissions do not bind this process and the failure under test cannot be produced.
    if (KOS::DeleteFile(Path("locked/sub/f")))
    {
        // Running with the right to ignore permissions: nothing can fail here.
        ASSERT_TRUE(KOS::SetFileMode(Path("locked/sub"), 0755));
        GTEST_SKIP() << "permissions are not enforced";
    }
    // The message is kept in a variable so that the permissions can be restored before anything is
    // compared. Without that the private home could not be cleaned up.
    const std::string message = MessageOf([&] { KFile::DeleteDirectory(K(Path("locked")), false); });
    ASSERT_TRUE(KOS::SetFileMode(Path("locked/sub"), 0755));
    // The error names the folder the caller asked to delete, with EACCES as the reason, although
    // the obstacle lies one level deeper.
    EXPECT_EQ(message, WithSystemText("Could not remove directory \"" + Path("locked") + "\".", EACCES));
    EXPECT_TRUE(KOS::FileExists(Path("locked/sub/f")));
}

// ---------------------------------------------------------------- shell actions

TEST_F(KFileTest, ExecuteRunsTheProgramWithItsOwnArgumentsAndWorkingFolder)
{
    ASSERT_TRUE(KOS::CreateDirectory(Path("work")));
    const std::string before = KOS::CurrentDirectory();
    KStringList arguments;
    // After "-c" and the script, "sh" becomes $0 and the remaining four become "$@". The script
    // prints each one followed by "|", so the empty argument shows up as "||" in args.txt. Quotes,
    // ";" and "$HOME" must come through literally, which would not happen if the arguments were
    // joined into one command line.
    for (const char* a : {"-c", "pwd > where.txt; printf '%s|' \"$@\" > args.txt; exit 7", "sh", "a b", "",
                          "'q' \"dq\"; echo no", "$HOME"})
        arguments.Add(K(a));
    // With true as the last argument the call waits for the program and returns its exit status,
    // here the 7 of "exit 7".
    EXPECT_EQ(KFile::Execute("sh", arguments, K(Path("work")), true), 7);
    EXPECT_EQ(ReadText(Path("work/where.txt")), KOS::RealPath(Path("work")) + "\n");
    EXPECT_EQ(ReadText(Path("work/args.txt")), "a b||'q' \"dq\"; echo no|$HOME|");
    EXPECT_EQ(KOS::CurrentDirectory(), before);  // only the program moved

    KStringList touch;
    touch.Add(K(Path("started")));
    // Without waiting, the result is a process id instead of an exit status, and the file may not
    // exist yet when the call returns. Hence the wait on the next line.
    EXPECT_GT(KFile::Execute("/usr/bin/touch", touch, KString(), false), 0);  // the process id
    EXPECT_TRUE(WaitForFile(Path("started")));
}

TEST_F(KFileTest, ExecuteOpensADocumentByItsFullNameAsOneArgument)
{
    const std::string record = Path("args.txt");
    // Documents go to the command named by this variable, so the recording script takes the place
    // of the real desktop opener.
    ScopedEnvironmentVariable opener("KORVANTA_OPEN_COMMAND", WriteRecorder(Path("opener"), record));
    ASSERT_TRUE(KOS::CreateDirectory(Path("docs")));
    // Holds spaces, both kinds of quotes, command substitutions and a pipe, so a shell anywhere on
    // the way would split or change it. It has no "/", which keeps it a single file name.
    const std::string name = "my doc; echo 'q' \"dq\" $(echo x) `echo y` | cat.txt";
    WriteText(Path("docs/" + name), "not a program");

    // The document is passed to the opener rather than run, and the result is 0, not a process id
    // as for a started program.
    EXPECT_EQ(KFile::Execute(K(Path("docs/" + name))), 0);
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadText(record), "1\n[" + Path("docs/" + name) + "]\n");
    // Removed so that the next wait sees the record of the second call and not the one left from
    // the first.
    ASSERT_TRUE(KOS::DeleteFile(record));

    // A name relative to the working folder is opened by its full path.
    EXPECT_EQ(KFile::Execute(K(name), KStringList(), K(Path("docs/")), false), 0);
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadText(record), "1\n[" + Path("docs/" + name) + "]\n");
}

TEST_F(KFileTest, ExecuteOfNothingToRunOrOpenRaises)
{
    ScopedEnvironmentVariable opener("KORVANTA_OPEN_COMMAND", WriteRecorder(Path("opener"), Path("args.txt")));
    // With no program to be found on PATH, the bare name can be neither run nor opened. The opener
    // script is given by its full path and would still work, so an unwanted call to it would leave
    // its record.
    ScopedEnvironmentVariable path("PATH", Path("bin"));  // an empty search path of our own
    EXPECT_EQ(MessageOf([&] { KFile::Execute("no-such-program"); }),
              WithSystemText("Could not execute file \"no-such-program\".", ENOENT));
    EXPECT_EQ(MessageOf([&] { KFile::Execute(K(Path("missing.txt"))); }),
              WithSystemText("Could not execute file \"" + Path("missing.txt") + "\".", ENOENT));
    // An empty name is rejected without a system call, so no system reason follows the message.
    EXPECT_EQ(MessageOf([&] { KFile::Execute(""); }), "Could not execute file \"\".");
    // A short pause, so that an opener started by mistake has time to write its record before its
    // absence is checked.
    KOS::SleepMilliseconds(20);
    EXPECT_FALSE(KOS::FileExists(Path("args.txt")));
}

TEST(KFileShell, WebAddressesAreHttpOnlyAndOneToken)
{
    struct Case
    {
        const char* address;
        const char* opened;  // "" = refused
    };
    const Case cases[] = {
        {"www.example.com/a b", "http://www.example.com/a%20b"},  // no ":" at all: http in front
        {"  https://example.com/x?q=1;2&r  ", "https://example.com/x?q=1;2&r"},
        {"HTTPS://Example.com", "https://Example.com"},
        {"http://x.org/\"q\" 'a' <b> {c|d} \\ ^ `e`",
         "http://x.org/%22q%22%20%27a%27%20%3Cb%3E%20%7Bc%7Cd%7D%20%5C%20%5E%20%60e%60"},
        {"http://x.org/gr\xC3\xBC\xC3\x9F"
         "e",
         "http://x.org/gr%C3%BC%C3%9Fe"},
        {"http://x.org:8080/p", "http://x.org:8080/p"},
        {"sh", "http://sh"},  // a program's name is only ever a host
        {"", ""},
        {"   ", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"mailto:a@b.org", ""},
        {"example.com:8080/x", ""},  // holds ":" but names no web scheme
        {"/usr/bin/xterm", ""},      // http:/// has no host
        {"http://", ""},
        {"http:///x", ""},
        {"http://x.org/a\nb", ""},  // control characters are refused
        {"http://x.org/\x7F", ""},
        {"-http://x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(KFile::MakeWebAddress(K(c.address))), c.opened) << c.address;
}

TEST(KFileShell, MailAddressesArePercentEncoded)
{
    struct Case
    {
        const char* address;
        const char* subject;
        const char* opened;
    };
    // In the address "@" and "+" stay, but "?", "&", "=" and "," are encoded, so an address cannot
    // add fields or recipients of its own. Line breaks in the subject are dropped: "line\r\nBcc:
    // z" becomes "lineBcc%3A%20z" and remains one subject. An empty subject adds no "?subject=" at
    // all.
    const Case cases[] = {
        {"support@example.com", "", "mailto:support@example.com"},
        {"a+b@example.com", "Hi there & more?", "mailto:a+b@example.com?subject=Hi%20there%20%26%20more%3F"},
        {"a@b.org?cc=x@y&body=z", "", "mailto:a@b.org%3Fcc%3Dx@y%26body%3Dz"},
        {"a@b.org, c@d.org", "", "mailto:a@b.org%2C%20c@d.org"},
        {"a@b.org", "x&attach=/etc/passwd", "mailto:a@b.org?subject=x%26attach%3D%2Fetc%2Fpasswd"},
        {"a@b.org", "line\r\nBcc: z", "mailto:a@b.org?subject=lineBcc%3A%20z"},
        {"a@b.org",
         "Gr\xC3\xBC\xC3\x9F"
         "e 100%",
         "mailto:a@b.org?subject=Gr%C3%BC%C3%9Fe%20100%25"},
        {" a@b.org ", "", "mailto:a@b.org"},
        {"", "", "mailto:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(KFile::MakeMailAddress(K(c.address), K(c.subject))), c.opened) << c.address;
}

TEST_F(KFileTest, ExecuteWWWHandsTheAddressToTheOpenerAndRunsNothingElse)
{
    const std::string record = Path("args.txt");
    ScopedEnvironmentVariable opener("KORVANTA_OPEN_COMMAND", WriteRecorder(Path("opener"), record));
    // A program on the search path that must never run although the address names it.
    ASSERT_TRUE(KOS::CreateDirectory(Path("bin")));
    // The probe leaves a file behind when it runs, which makes a wrong start visible.
    WriteText(Path("bin/korvanta-probe"), "#!/bin/sh\ntouch '" + Path("probe-ran") + "'\n");
    ASSERT_TRUE(KOS::SetFileMode(Path("bin/korvanta-probe"), 0755));
    // The system folders stay on the search path so that the probe would find touch; without them
    // it could run and still leave no trace.
    ScopedEnvironmentVariable path("PATH", Path("bin") + ":/usr/bin:/bin");

    EXPECT_TRUE(KFile::ExecuteWWW("korvanta-probe"));
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadText(record), "1\n[http://korvanta-probe]\n");
    // Checked only once the record exists, that is, after the opener has done its work.
    EXPECT_FALSE(KOS::FileExists(Path("probe-ran")));
    ASSERT_TRUE(KOS::DeleteFile(record));

    // The two touch commands would create marker files if the address reached a shell.
    const std::string hostile = "https://example.com/a b;touch " + Path("semi") + " $(touch " + Path("dollar") + ")";
    EXPECT_TRUE(KFile::ExecuteWWW(K(hostile)));
    ASSERT_TRUE(WaitForFile(record));
    // The exact encoding is covered by the table of web addresses, so here it is enough that the
    // opener received that same text as its single argument.
    EXPECT_EQ(ReadText(record), "1\n[" + U8(KFile::MakeWebAddress(K(hostile))) + "]\n");
    EXPECT_FALSE(KOS::FileExists(Path("semi")));
    EXPECT_FALSE(KOS::FileExists(Path("dollar")));
    ASSERT_TRUE(KOS::DeleteFile(record));

    EXPECT_TRUE(KFile::ExecuteMail("a@b.org", "Hello; $(x) world"));
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadText(record), "1\n[mailto:a@b.org?subject=Hello%3B%20%24%28x%29%20world]\n");
    ASSERT_TRUE(KOS::DeleteFile(record));

    // A refused address gives false instead of an exception, and the opener must not be started
    // for it, which the check after the pause confirms.
    EXPECT_FALSE(KFile::ExecuteWWW("file:///etc/passwd"));
    EXPECT_FALSE(KFile::ExecuteWWW(""));
    KOS::SleepMilliseconds(20);
    EXPECT_FALSE(KOS::FileExists(record));
}

TEST_F(KFileTest, ShellActionsNeverRaise)
{
    // The opener itself cannot be started. Both calls must turn that failure into false, as an
    // exception escaping from them would fail the test.
    ScopedEnvironmentVariable opener("KORVANTA_OPEN_COMMAND", Path("no-such-opener"));
    EXPECT_FALSE(KFile::ExecuteWWW("https://example.com/"));
    EXPECT_FALSE(KFile::ExecuteMail("a@b.org", "x"));
}

// ---------------------------------------------------------------- texts for the user

TEST(KFileTexts, LastErrorTextAndWarning)
{
    // The code is set immediately before it is read, since other system calls in between could
    // change it.
    KOS::SetLastErrorCode(ENOENT);
    EXPECT_EQ(U8(KGetLastErrorText()), KOS::ErrorText(ENOENT));
    EXPECT_FALSE(KGetLastErrorText().IsEmpty());

    ::testing::internal::CaptureStderr();
    // The text must reach the standard error stream unchanged, with one line break added. The
    // capture ends when the captured text is fetched below.
    KShowSystemWarning("Could not load required resources. The software hasn't been installed correctly.");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not load required resources. The software hasn't been installed correctly.\n");
}
