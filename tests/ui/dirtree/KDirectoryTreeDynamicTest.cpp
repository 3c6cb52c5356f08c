// The directory tree's nodes over real folders: paths, lazy children read once, the remembered
// subfolder answer, hidden dot-names, link loops, unreadable folders and the folder decorations.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/KTestFiles.h"
#include "graphics/KBitmap.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/lists/KDirectoryTreeDynamic.h"
#include "ui/window/style/KStyleNames.h"

using KTestFiles::TestFolder;
using KTestFiles::WriteText;
using Node = KDirectoryTreeDynamic;

namespace
{
KString K(const std::string& path) { return KFileNameFromSystem(path); }

// As in any such list here, a parent stands before its subfolders.
void MakeFolders(const TestFolder& dir, std::initializer_list<const char*> folders)
{
    for (const char* f : folders)
        ASSERT_TRUE(KOS::CreateDirectory(dir / f)) << f;
}

void WritePicture(const std::string& path, uint32_t color)
{
    // The whole picture has one color, so a single pixel is enough later to tell which file an
    // icon came from.
    KBitmap picture(16, 16);
    picture.Fill(color);
    picture.SavePNGFile(K(path));
}

// The children are read if they are not loaded yet, then joined in their order, as in "one,two". A
// folder without children gives an empty text. A call can therefore raise the read count by one.
std::string Names(Node* node)
{
    node->LoadChildren();
    std::string names;
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        names += (i ? "," : "") + node->GetChildNode(i)->GetName().ToUTF8();
    return names;
}

// The child of that name (the children read first), or null.
Node* Child(Node* parent, const char* name)
{
    // A missing name is reported here but null is still returned. Most callers use the result
    // directly, so they ask only for names they expect to exist.
    parent->LoadChildren();
    const int32_t index = parent->FindChild(K(name));
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? parent->GetChildNode(index) : nullptr;
}

// The nodes need no window, so this fixture has only a folder. Icons are forgotten on both sides
// of a test, because they may be remembered beyond the life of a node.
class DirectoryNodes : public ::testing::Test
{
protected:
    void SetUp() override { KDirectorySettings::ForgetIcons(); }
    void TearDown() override { KDirectorySettings::ForgetIcons(); }
    TestFolder dir;
};
}  // namespace

TEST_F(DirectoryNodes, PathsJoinTheRootPathAndTheNamesBelowTheRoot)
{
    MakeFolders(dir, {"a", "a/b", "a/b/c"});
    Node root(K(dir.Path()), 0);
    EXPECT_EQ(root.GetPath(), K(dir.Path()));
    // A root has no parent to take a path from, so its name starts out as the full path.
    EXPECT_EQ(root.GetName(), K(dir.Path()));
    Node* a = Child(&root, "a");
    ASSERT_EQ(Names(a), "b");
    Node* b = a->GetChildNode(0);
    ASSERT_EQ(Names(b), "c");
    Node* c = b->GetChildNode(0);
    EXPECT_EQ(c->GetPath().ToUTF8(), dir / "a/b/c");
    EXPECT_EQ(c->GetDepth(), 3);
    // The root's name never takes part: renaming it changes no path.
    root.SetName(K("elsewhere"));
    EXPECT_EQ(c->GetPath().ToUTF8(), dir / "a/b/c");
    // A new node: enabled, with a check box, closed, nothing known yet.
    EXPECT_EQ(c->GetFlags(), Node::NodeFlags);
    // The value -1 means that no font has been given by the folder.
    EXPECT_EQ(c->GetFont(), -1);
}

TEST_F(DirectoryNodes, TheWholeFileSystemHoldsTheSingleDriveSlash)
{
    Node root(KString(), 0);
    // The empty path counts as a folder with something in it, so the root can be opened.
    EXPECT_FALSE(root.HasNoSubdirectories());
    ASSERT_EQ(Names(&root), "/");
    Node* drive = root.GetChildNode(0);
    EXPECT_EQ(drive->GetPath(), KString("/"));
    Node* tmp = drive;
    tmp->LoadChildren();
    const int32_t found = tmp->FindChild(K("tmp"));
    ASSERT_GE(found, 0);
    // The drive's name is itself a separator, so joining must not add another one: the result is
    // "/tmp" and not "//tmp".
    EXPECT_EQ(tmp->GetChildNode(found)->GetPath(), KString("/tmp"));
}

TEST_F(DirectoryNodes, ChildrenAreSortedFoldersThenFilesWithoutDotNames)
{
    MakeFolders(dir, {"beta", "Alpha", ".hidden", "gamma"});
    WriteText(dir / "zfile.txt", "x");
    WriteText(dir / "afile.txt", "x");
    WriteText(dir / ".dotfile", "x");
    Node folders(K(dir.Path()), 0);
    EXPECT_EQ(Names(&folders), "Alpha,beta,gamma");
    // The same folder with files listed. The file afile.txt comes after gamma, so files are sorted
    // as a group of their own behind the folders.
    Node all(K(dir.Path()), Node::OptionFiles);
    EXPECT_EQ(Names(&all), "Alpha,beta,gamma,afile.txt,zfile.txt");
    // Indexes 0 to 2 are the three folders, so 3 is the first file.
    EXPECT_TRUE(all.GetChildNode(3)->IsFile());
    EXPECT_TRUE(all.GetChildNode(3)->IsLeaf());
    EXPECT_FALSE(all.GetChildNode(0)->IsFile());
}

TEST_F(DirectoryNodes, TheSubfolderAnswerIsReadOnceAndRemembered)
{
    MakeFolders(dir, {"full", "full/sub", "empty", "dotonly", "dotonly/.git", "filesonly"});
    WriteText(dir / "filesonly/readme", "x");
    Node root(K(dir.Path()), 0);
    // The root is read before the counting starts. Child then finds it loaded and adds no read of
    // its own.
    root.LoadChildren();
    // Neither dot-names nor files count as subfolders here, so dotonly and filesonly answer like
    // the empty folder.
    const struct
    {
        const char* name;
        bool noSubfolders;
    } cases[] = {{"dotonly", true}, {"empty", true}, {"filesonly", true}, {"full", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* node = Child(&root, c.name);
        const uint64_t before = Node::GetFolderReads();
        EXPECT_EQ(node->HasNoSubdirectories(), c.noSubfolders);
        EXPECT_EQ(Node::GetFolderReads(), before + 1);
        // Asked again (as every paint of the expander does): not read again.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(node->HasChildren(), !c.noSubfolders);
        EXPECT_EQ(Node::GetFolderReads(), before + 1);
        // The question is answered by looking into the folder without building any child nodes.
        EXPECT_FALSE(node->AreChildrenLoaded());
    }
    // A folder on disk that gains a subfolder keeps its answer until it is read again.
    Node* empty = Child(&root, "empty");
    MakeFolders(dir, {"empty/new"});
    EXPECT_TRUE(empty->HasNoSubdirectories());
    // Forgetting the contents also drops the remembered answer, which is what lets the new
    // subfolder be seen.
    empty->ForgetContents();
    EXPECT_FALSE(empty->HasNoSubdirectories());
    // With files listed, a folder holding only files opens.
    Node withFiles(K(dir.Path()), Node::OptionFiles);
    withFiles.LoadChildren();
    EXPECT_TRUE(Child(&withFiles, "filesonly")->HasChildren());
    // Listing files does not bring back the dot-names, so a folder holding only .git stays without
    // an expander.
    EXPECT_FALSE(Child(&withFiles, "dotonly")->HasChildren());
}

TEST_F(DirectoryNodes, DroppedChildrenAreReadAgainAndKeepTheSubfolderAnswer)
{
    MakeFolders(dir, {"a", "a/one"});
    Node root(K(dir.Path()), 0);
    Node* a = Child(&root, "a");
    EXPECT_EQ(Names(a), "one");
    const uint64_t before = Node::GetFolderReads();
    // Unlike ForgetContents, this drops only the nodes. The expander can still be drawn without
    // another read.
    a->DiscardChildren();
    EXPECT_FALSE(a->AreChildrenLoaded());
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_TRUE(a->HasChildren());
    EXPECT_EQ(Node::GetFolderReads(), before);
    MakeFolders(dir, {"a/two"});
    EXPECT_EQ(Names(a), "one,two");
    // One read lists a again, and it finds both the old and the new subfolder.
    EXPECT_EQ(Node::GetFolderReads(), before + 1);
}

TEST_F(DirectoryNodes, FindChildPrefersTheExactNameOverOneInAnotherCase)
{
    // Two names that differ only in case need a file system that tells them apart.
    MakeFolders(dir, {"Music", "music", "Other"});
    Node root(K(dir.Path()), 0);
    root.LoadChildren();
    EXPECT_EQ(Child(&root, "music")->GetName(), K("music"));
    EXPECT_EQ(Child(&root, "Music")->GetName(), K("Music"));
    // No child is spelled this way, so the search falls back to a match that ignores case.
    EXPECT_EQ(Child(&root, "OTHER")->GetName(), K("Other"));
    // FindChild is called directly, because Child would report the missing name as a failure. Both
    // an unknown and an empty name give -1.
    EXPECT_EQ(root.FindChild(K("none")), -1);
    EXPECT_EQ(root.FindChild(KString()), -1);
}

TEST_F(DirectoryNodes, ALinkLoopEndsWhereTheSystemRefusesItAsAnEmptyFolder)
{
    MakeFolders(dir, {"a"});
    // The target is relative to the folder the link is in, so a/loop leads back to the test folder
    // and the path can grow as a/loop/a/loop without end.
    ASSERT_TRUE(KOS::CreateSymbolicLink("..", dir / "a/loop"));
    Node root(K(dir.Path()), 0);
    Node* node = Child(&root, "a");
    // Each step through the link lists "a" again, until the system stops resolving the path.
    int32_t steps = 0;
    bool lastExpander = true;
    // The limit only keeps a failing test from running forever. Every second step adds a link to
    // the path. Linux follows at most 40 links in one path, so there the walk ends after about 80
    // steps.
    while (steps < 200)
    {
        // Asked before the folder is read, as the row's expander does.
        lastExpander = node->HasChildren();
        node->LoadChildren();
        // Two folders alternate: a holds only loop, and what loop leads to holds a.
        const int32_t next = node->FindChild(K(node->GetName() == K("a") ? "loop" : "a"));
        if (next < 0)
            break;
        // Each folder that could be entered must have shown an expander before it was read.
        EXPECT_TRUE(lastExpander) << steps;
        node = node->GetChildNode(next);
        ++steps;
    }
    EXPECT_LT(steps, 200);
    // More than two steps means that the link was really followed at least once and the loop
    // entered again.
    EXPECT_GT(steps, 2);
    EXPECT_EQ(node->GetChildCount(), 0);
    EXPECT_FALSE(lastExpander);
    EXPECT_TRUE(node->HasNoSubdirectories());
}

// An unreadable folder shows an expander and opens empty, without an error. The superuser reads
// every folder, so the case runs in a child process that drops to an ordinary user first.
TEST_F(DirectoryNodes, AnUnreadableFolderShowsAnExpanderAndOpensEmpty)
{
    MakeFolders(dir, {"locked", "locked/inside"});
    // The other user has to get into the test folder, so that locked alone is what stops it.
    ASSERT_TRUE(KOS::SetFileMode(dir.Path(), 0755));
    ASSERT_TRUE(KOS::SetFileMode(dir / "locked", 0000));
    const std::string path = dir.Path();
    // This runs in the forked process, where a failed expectation would not reach the test's
    // result. Each failure therefore has an exit code of its own. _Exit also skips destructors and
    // exit handlers, so the child does not remove the test folder that the parent still uses.
    const auto check = [&path] {
        // The group is dropped before the user: once the process is no longer the superuser it may
        // not change its group. Code 3 means that this step failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::_Exit(3);
        // The test folder's parents must let the ordinary user through.
        Node root(K(path), 0);
        root.LoadChildren();
        // Not finding locked means that the test folder could not be listed by this user. The
        // parent turns code 4 into a skipped test.
        const int32_t index = root.FindChild(K("locked"));
        if (index < 0)
            std::_Exit(4);
        Node* locked = root.GetChildNode(index);
        // A folder that cannot be read must not be taken for an empty one, so it keeps its
        // expander. Code 5 means that the expander was missing.
        if (!locked->HasChildren())
            std::_Exit(5);
        locked->LoadChildren();
        if (locked->GetChildCount() != 0)
            std::_Exit(6);
        std::_Exit(0);
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never gets past this call, since each way through the function ends in _Exit.
    if (child == 0)
        check();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The rights are given back before the next assertion can leave the test, so that the folder
    // can be cleaned up in any case.
    KOS::SetFileMode(dir / "locked", 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "the temporary folder is not reachable for an ordinary user";
    // Codes 3, 5 and 6 fail here, as would any other value but 0.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DirectoryNodes, DirSettingsGiveTheFontAndIconsComeFromTheNearestDirectoryIcon)
{
    MakeFolders(dir, {"styled", "plain", "icons", "icons/inherit", "icons/inherit/deeper", "icons/own", "hostile"});
    WriteText(dir / "styled/.dirsettings", "<s font=\"bold\"/>");
    // An unknown font name still counts as a setting: it gives the normal font and not -1.
    WriteText(dir / "plain/.dirsettings", "<s font=\"heavy\"/>");
    WritePicture(dir / "icons/.directoryicon", 0xFFFF0000u);
    WritePicture(dir / "icons/own/.directoryicon", 0xFF0000FFu);
    // The file begins like a PNG and goes on with garbage. It must end up as no picture, without
    // disturbing the rest of the list.
    WriteText(dir / "hostile/.directoryicon", std::string("\x89PNG\r\n\x1a\n\xff\xff\xff\xff garbage", 20));
    Node root(K(dir.Path()), Node::OptionIcons);
    root.LoadChildren();
    const auto child = Child;
    EXPECT_EQ(child(&root, "styled")->GetFont(), KStdFontBold);
    EXPECT_EQ(child(&root, "plain")->GetFont(), KStdFontNormal);
    EXPECT_EQ(child(&root, "hostile")->GetFont(), -1);
    Node* icons = child(&root, "icons");
    // Neither inherit nor deeper has an icon file. Both have to get the picture of icons from
    // above, while own uses the one in its own folder.
    Node* inherit = child(icons, "inherit");
    const struct
    {
        Node* node;
        uint32_t color;  // 0: no picture
    } cases[] = {
        {icons, 0xFFFF0000u},
        {inherit, 0xFFFF0000u},
        {child(inherit, "deeper"), 0xFFFF0000u},
        {child(icons, "own"), 0xFF0000FFu},
        {child(&root, "hostile"), 0},
        {child(&root, "plain"), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node->GetName().ToUTF8());
        if (c.color == 0)
        {
            EXPECT_TRUE(c.node->GetIcon().IsEmpty());
            // The row then shows the style's folder icon.
            EXPECT_EQ(c.node->GetContent()->pictureKind, KContentData::PictureStdIcon);
            continue;
        }
        ASSERT_FALSE(c.node->GetIcon().IsEmpty());
        // WritePicture fills with one color, so this pixel shows whether the icon is the red or
        // the blue one.
        EXPECT_EQ(c.node->GetIcon().At(0, 0), c.color);
        // The content points to the bitmap inside the node and holds no copy of it.
        EXPECT_EQ(c.node->GetContent()->bitmap, &c.node->GetIcon());
    }
    // The row shows the name in the folder's font.
    EXPECT_EQ(child(&root, "styled")->GetContent()->font, KStdFontBold);
    EXPECT_EQ(child(&root, "styled")->GetContent().GetText(), K("styled"));
    // Without icons nothing of the folder is read.
    Node bare(K(dir.Path()), 0);
    EXPECT_EQ(child(&bare, "styled")->GetFont(), -1);
    EXPECT_TRUE(child(&bare, "icons")->GetIcon().IsEmpty());
    EXPECT_EQ(child(&bare, "icons")->GetContent()->pictureKind, KContentData::PictureBitmap);
    // A bitmap kind with a null bitmap means that the row has no picture at all, unlike the style
    // icon used above when icons are on.
    EXPECT_EQ(child(&bare, "icons")->GetContent()->bitmap, nullptr);
}

TEST_F(DirectoryNodes, AFolderThatVanishedHasNoChildren)
{
    MakeFolders(dir, {"gone", "gone/sub"});
    Node root(K(dir.Path()), 0);
    Node* gone = Child(&root, "gone");
    // The folder goes after its node was made but before its children are read.
    ASSERT_TRUE(KOS::RemoveTree(dir / "gone"));
    EXPECT_EQ(Names(gone), "");
    // The failed reading counts as done, so the node is not tried again at each request.
    EXPECT_TRUE(gone->AreChildrenLoaded());
}
