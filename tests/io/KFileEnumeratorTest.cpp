#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "core/KStringList.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"

using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{

using KTestText::K;

// "name" for files and "name/" for folders, in the order listed.
std::vector<std::string> List(const std::string& path, bool folders, bool files,
                              const KFileExtensionFilter* filter = nullptr,
                              unsigned options = KFileEnumerator::ForListing)
{
    std::vector<std::string> names;
    KFileEnumerator listing(K(path), folders, files, filter, options);
    KFileEnumerator::Entry entry;
    while (listing.Next(entry))
        names.push_back(entry.name.ToUTF8() + (entry.isFolder ? "/" : ""));
    EXPECT_FALSE(listing.Next(entry));  // stays finished
    return names;
}

std::vector<std::string> Strings(const KStringList& list)
{
    std::vector<std::string> out;
    for (const KString& s : list)
        out.push_back(s.ToUTF8());
    return out;
}

using Names = std::vector<std::string>;

// A folder holding dot-files, files of several extensions, a sub-folder and links.
void MakeFolder(const TestFolder& dir)
{
    WriteText(dir / ".x", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "..hidden"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / ".config"));
    WriteText(dir / "a.txt", "");
    WriteText(dir / "B.WAV", "");
    WriteText(dir / "c.flac", "");
    WriteText(dir / "noext", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "sub", dir / "sublink"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "gone", dir / "dangling"));
}

}  // namespace

TEST(KFileEnumerator, ListingHidesDotNamesAndFollowsLinksToFolders)
{
    TestFolder dir;
    MakeFolder(dir);
    EXPECT_EQ(List(dir.Path(), true, true),
              (Names{"B.WAV", "a.txt", "c.flac", "dangling", "noext", "sub/", "sublink/"}));
    EXPECT_EQ(List(dir.Path(), true, false), (Names{"sub/", "sublink/"}));
    EXPECT_EQ(List(dir.Path(), false, true), (Names{"B.WAV", "a.txt", "c.flac", "dangling", "noext"}));
    EXPECT_EQ(List(dir.Path(), false, false), Names{});
    EXPECT_EQ(List(dir.Path() + "/", true, true).size(), 7u);
}

TEST(KFileEnumerator, AllEntriesShowsEveryNameAndTakesLinksAsFiles)
{
    TestFolder dir;
    MakeFolder(dir);
    EXPECT_EQ(
        List(dir.Path(), true, true, nullptr, KFileEnumerator::AllEntries),
        (Names{"..hidden/", ".config/", ".x", "B.WAV", "a.txt", "c.flac", "dangling", "noext", "sub/", "sublink"}));

    KFileEnumerator listing(K(dir.Path()), true, true, nullptr, KFileEnumerator::AllEntries);
    KFileEnumerator::Entry entry;
    int links = 0;
    while (listing.Next(entry))
    {
        const std::string name = entry.name.ToUTF8();
        EXPECT_EQ(entry.isLink, name == "sublink" || name == "dangling") << name;
        links += entry.isLink ? 1 : 0;
    }
    EXPECT_EQ(links, 2);
}

TEST(KFileEnumerator, TheExtensionFilterPicksFilesButNeverFolders)
{
    TestFolder dir;
    MakeFolder(dir);
    WriteText(dir / "sub.wav", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "folder.txt"));

    KFileExtensionFilter audio;
    audio.AddGroup("wav;flac");
    EXPECT_EQ(List(dir.Path(), false, true, &audio), (Names{"B.WAV", "c.flac", "sub.wav"}));
    EXPECT_EQ(List(dir.Path(), true, true, &audio),
              (Names{"B.WAV", "c.flac", "folder.txt/", "sub/", "sub.wav", "sublink/"}));

    KFileExtensionFilter none;
    none.AddGroup("mp3");
    EXPECT_EQ(List(dir.Path(), false, true, &none), Names{});
    none.AddGroup(KStringList());  // an empty group takes every file
    EXPECT_EQ(List(dir.Path(), false, true, &none).size(), 6u);
}

TEST(KFileEnumerator, ExtensionGroupsAreSearchedInOrderWithoutRegardToCase)
{
    KFileExtensionFilter filter;
    KStringList unsorted;
    for (const char* e : {"zip", "aif", "WAV", "mp3", "Flac", "kaf", "aiff", "ogg2"})
        unsorted.Add(e);
    filter.AddGroup(unsorted);
    filter.AddGroup(" *.TXT ; .xml;;");
    filter.AddGroup(KStringList());
    filter.AddGroup("pdf");  // behind the empty group: never reached

    struct Case
    {
        const char* extension;
        int group;
    };
    const Case cases[] = {{"zip", 0},  {"AIF", 0}, {"wav", 0}, {"MP3", 0}, {"flac", 0}, {"kaf", 0}, {"aiff", 0},
                          {"ogg2", 0}, {"txt", 1}, {"XML", 1}, {"ogg", 2}, {"", 2},     {"pdf", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(filter.FindGroup(c.extension), c.group) << c.extension;
    ASSERT_EQ(filter.GroupCount(), 4);
    EXPECT_EQ(Strings(filter.GetGroup(1)), (Names{"TXT", "xml"}));

    KFileExtensionFilter strict;
    strict.AddGroup("wav");
    EXPECT_FALSE(strict.AcceptsExtension(""));
    EXPECT_FALSE(strict.AcceptsExtension("wave"));
    EXPECT_TRUE(strict.AcceptsExtension("Wav"));
}

TEST(KFileEnumerator, AnEmptyPathListsTheRootAsTheOnlyDrive)
{
    EXPECT_EQ(List("", true, true), (Names{"//"}));  // the name "/", a folder
    EXPECT_EQ(List("", true, false), (Names{"//"}));
    EXPECT_EQ(List("", false, true), Names{});
}

TEST(KFileEnumerator, APathThatIsNoFolderRaises)
{
    TestFolder dir;
    WriteText(dir / "file", "");
    struct Case
    {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir / "missing",
         "Could not access path \"" + (dir / "missing") + "\" to get file list. " + KOS::ErrorText(ENOENT)},
        {dir / "file", "Could not access path \"" + (dir / "file") + "\" to get file list."},
    };
    for (const Case& c : cases)
    {
        try
        {
            KFileEnumerator listing(K(c.path), true, true);
            ADD_FAILURE() << "nothing raised for " << c.path;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), c.message);
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

TEST(KFileEnumerator, AFolderThatCannotBeReadListsNothing)
{
    TestFolder dir;
    ASSERT_TRUE(KOS::CreateDirectory(dir / "closed"));
    WriteText(dir / "closed/f", "");
    ASSERT_TRUE(KOS::SetFileMode(dir / "closed", 0));
    std::vector<KOS::DirEntry> probe;
    const bool readable = KOS::ListDirectory(dir / "closed", probe);
    Names names;
    if (!readable)
        names = List(dir / "closed", true, true);
    ASSERT_TRUE(KOS::SetFileMode(dir / "closed", 0755));
    if (readable)
        GTEST_SKIP() << "permissions are not enforced";
    EXPECT_EQ(names, Names{});
}

// ---------------------------------------------------------------- FindFilesRecursive

namespace
{

void MakeTree(const TestFolder& dir)
{
    WriteText(dir / "a.wav", "");
    WriteText(dir / "b.txt", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub"));
    WriteText(dir / "sub/c.WAV", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub/deep"));
    WriteText(dir / "sub/deep/d.wav", "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / ".hidden"));
    WriteText(dir / ".hidden/e.wav", "");
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "sub", dir / "link"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir.Path(), dir / "sub/deep/up"));  // a loop
}

class Progress : public KFile::FindProgress
{
public:
    explicit Progress(std::string refuse) : refuse_(std::move(refuse)) {}
    bool OnFolder(const KString& path) override
    {
        seen.push_back(path.ToUTF8());
        return seen.back() != refuse_;
    }
    Names seen;

private:
    std::string refuse_;
};

}  // namespace

TEST(KFileFind, RecursesDepthFirstWithRelativeNamesAndNeverEntersLinks)
{
    TestFolder dir;
    MakeTree(dir);
    KFileExtensionFilter wav;
    wav.AddGroup("wav");

    KStringList files;
    KFile::FindFilesRecursive(false, true, K(dir.Path()), KString(), true, files, &wav);
    EXPECT_EQ(Strings(files), (Names{"a.wav", "sub/c.WAV", "sub/deep/d.wav"}));

    KStringList all;
    KFile::FindFilesRecursive(true, true, K(dir.Path()), "pre", true, all);
    EXPECT_EQ(Strings(all), (Names{"pre/a.wav", "pre/b.txt", "pre/link", "pre/sub", "pre/sub/c.WAV", "pre/sub/deep",
                                   "pre/sub/deep/d.wav", "pre/sub/deep/up"}));

    KStringList flat;
    KFile::FindFilesRecursive(false, true, K(dir.Path()), KString(), false, flat);
    EXPECT_EQ(Strings(flat), (Names{"a.wav", "b.txt"}));

    KStringList folders;
    KFile::FindFilesRecursive(true, false, K(dir.Path()), KString(), false, folders);
    EXPECT_EQ(Strings(folders), (Names{"link", "sub"}));
}

TEST(KFileFind, ProgressSeesEachFolderFirstAndCanSkipIt)
{
    TestFolder dir;
    MakeTree(dir);
    Progress progress(dir / "sub/deep");
    KStringList found;
    KFile::FindFilesRecursive(true, true, K(dir.Path()), KString(), true, found, nullptr, &progress);
    EXPECT_EQ(progress.seen, (Names{dir.Path(), dir / "sub", dir / "sub/deep"}));
    EXPECT_EQ(Strings(found), (Names{"a.wav", "b.txt", "link", "sub", "sub/c.WAV", "sub/deep"}));

    Progress refuseAll(dir.Path());
    KStringList none;
    KFile::FindFilesRecursive(true, true, K(dir.Path()), KString(), true, none, nullptr, &refuseAll);
    EXPECT_EQ(none.Count(), 0);
}

TEST(KFileFind, AMissingFolderRaises)
{
    TestFolder dir;
    KStringList found;
    EXPECT_THROW(KFile::FindFilesRecursive(false, true, K(dir / "missing"), KString(), true, found), KException);
    EXPECT_EQ(found.Count(), 0);
}

// ---------------------------------------------------------------- names that are not UTF-8

TEST(KFileNames, BytesThatAreNoUTF8TravelAsLoneSurrogatesAndComeBackUnchanged)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        std::u16string text;  // what the controls get
        std::u16string shown;
    };
    const Case cases[] = {
        {"plain", "a b;c", u"a b;c", u"a b;c"},
        {"valid two-byte", "caf\xC3\xA9", u"caf\u00E9", u"caf\u00E9"},
        {"valid four-byte", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", u"\U0001F3B5"},
        {"latin-1 byte", "caf\xE9", u"caf\xDCE9", u"caf\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", u"\uFFFD\uFFFD\uFFFD"},
        {"cut sequence", "x\xE2\x82", u"x\xDCE2\xDC82", u"x\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"byte 0xFF then text", "\xFFz", u"\xDCFFz", u"\uFFFDz"},
        {"line feed", "a\nb", u"a\nb", u"a\nb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const KString text = KFileNameFromSystem(c.bytes);
        EXPECT_EQ(text.ToU16String(), c.text);
        EXPECT_EQ(KFileNameToSystem(text), c.bytes);
        EXPECT_EQ(KFileNameForDisplay(text).ToU16String(), c.shown);
    }
    // A lone surrogate that no byte stands for cannot reach the system as itself.
    EXPECT_EQ(KFileNameToSystem(KString::FromUTF16(u"a\xD800"
                                                   u"b")),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(KFileNames, AListedNameThatIsNoUTF8IsRenamedAndDeletedAsItIs)
{
    TestFolder dir;
    const std::string odd = "caf\xE9 \xFF;\n.wav";
    WriteText(dir / odd, "data");
    KFileEnumerator listing(K(dir.Path()), true, true);
    KFileEnumerator::Entry entry;
    ASSERT_TRUE(listing.Next(entry));
    EXPECT_EQ(KFileNameToSystem(entry.name), odd);
    EXPECT_TRUE(KFile::GetExtension(entry.name) == KString("wav"));

    const KString from = KFile::JoinPath(K(dir.Path()), entry.name);
    const KString to = KFile::JoinPath(K(dir.Path()), KFileNameFromSystem(std::string("\xFE.wav")));
    KFile::Rename(from, to);
    EXPECT_FALSE(KOS::FileExists(dir / odd));
    EXPECT_EQ(KTestFiles::ReadText(dir / "\xFE.wav"), "data");
    KFile::DeleteFile(to);
    EXPECT_FALSE(KOS::FileExists(dir / "\xFE.wav"));
}

TEST(KFileEnumerator, ALinkLoopListsAsAnEmptyFolder)
{
    TestFolder dir;
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "b", dir / "a"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "a", dir / "b"));
    EXPECT_EQ(List(dir / "a", true, true), Names{});
    // A link back to its own folder is a folder to the listing; entering it again and again ends
    // where the system stops resolving the chain.
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d"));
    ASSERT_TRUE(KOS::CreateSymbolicLink(".", dir / "d/self"));
    EXPECT_EQ(List(dir / "d", true, true), (Names{"self/"}));
    std::string deep = dir / "d";
    for (int i = 0; i < 60; ++i)
        deep += "/self";
    EXPECT_EQ(List(deep, true, true), Names{});
    EXPECT_THROW(KFileEnumerator(K(dir / "missing"), true, true), KException) << "only a loop lists as empty";
}

TEST(KFileEnumerator, EachEnumeratorReadsItsFolderOnce)
{
    TestFolder dir;
    MakeFolder(dir);
    const uint64_t before = KFileEnumerator::GetListingCount();
    EXPECT_EQ(List(dir.Path(), true, true).size(), 7u);
    EXPECT_EQ(KFileEnumerator::GetListingCount(), before + 1);
    List("", true, true);  // the drive list reads nothing
    EXPECT_EQ(KFileEnumerator::GetListingCount(), before + 1);
}
