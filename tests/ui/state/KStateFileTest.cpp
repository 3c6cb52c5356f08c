// The root's state file: where it lies, what it holds, and that failures and damaged files change
// nothing but the window's defaults.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KControl.h"
#include "ui/state/KStateTestSupport.h"

using namespace KStateTest;
using KTestFiles::ReadText;
using KTestFiles::WriteText;

namespace
{

class KStateFileTest : public ServicesFixture
{
protected:
    // The expected path is put together here from the private home, so the tests compare the
    // control's answer with an independent one.
    std::string Folder() const { return home.Config() + "/Kelvane"; }
    std::string FileOf(const std::string& id) const { return Folder() + "/" + id + ".winstate"; }
    // Needed by tests that write a file before anything was saved, since only SaveStateFile makes
    // the folder by itself. A failed ASSERT leaves just this helper, and the test body goes on.
    void MakeFolder() { ASSERT_TRUE(KOS::CreateDirectory(Folder())); }

    // GoogleTest builds a new fixture for each test, so every test starts with its own home and
    // finds no state file of another one.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
};

// A window with a collapsable panel and a knob in it.
struct Tree
{
    // Parents are declared before their children: each constructor takes the address of a finished
    // parent, and destruction runs from the knob back to the root. The knob starts at 11, the
    // value the saved text is checked for.
    explicit Tree(const KString& id) : root(nullptr, id), panel(&root, "panel"), knob(&panel, "knob", 11)
    {
        panel.SetCollapsableFlag(true);
    }
    KControl root;
    KControl panel;
    ValueControl knob;
};

TEST_F(KStateFileTest, TheFileIsNamedAfterTheRootInTheModulesDataFolder)
{
    Tree tree("PresetWindow");
    // The question goes to the knob, two levels down, and must give the root's file: a tree has
    // one state file, whichever control is asked.
    EXPECT_EQ(Text(tree.knob.GetStateFileName()), FileOf("PresetWindow"));
    EXPECT_EQ(Text(tree.root.GetStateFileName()), FileOf("PresetWindow"));
}

TEST_F(KStateFileTest, SavedStateIsOneCompactUtf8DocumentWithTheRootControlState)
{
    Tree tree("main");
    tree.panel.SetCollapsed(true);
    // SaveStateFile answers true for a failure, so false means that the file was written.
    EXPECT_FALSE(tree.root.SaveStateFile());  // the folder is made when missing
    const std::string text = ReadText(FileOf("main"));
    // With position 0, rfind can match only at the very start, so the declaration must be the
    // first thing in the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<ControlState "), std::string::npos) << text;
    EXPECT_NE(text.find("<panel collapsed=\"1\"><knob value=\"11\""), std::string::npos) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos) << text;
    // Nothing but the file itself is left in the folder (no temporary file).
    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(Folder(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "main.winstate");
}

TEST_F(KStateFileTest, ALoadedFileRestoresTheTreeAndAnswersZero)
{
    {
        Tree tree("main");
        tree.panel.SetCollapsed(true);
        tree.knob.value = 23;
        // The edges are inclusive: 699 - 200 + 1 gives a width of 500 and 499 - 100 + 1 a height
        // of 400, the size expected after loading.
        services.window = KRect{200, 100, 699, 499};
        ASSERT_FALSE(tree.root.SaveStateFile());
    }
    // The reported window is changed before loading, so the rectangle that gets placed can come
    // only from the file.
    services.window = KRect{0, 0, 99, 99};
    Tree tree("main");
    EXPECT_EQ(tree.root.LoadStateFile(), 0);
    EXPECT_TRUE(tree.root.GetStateLoadedFlag());
    EXPECT_TRUE(tree.panel.GetCollapsedFlag());
    EXPECT_EQ(tree.knob.value, 23);
    ASSERT_EQ(services.placed.size(), 1u);
    EXPECT_EQ(services.placed[0].left, 200);
    EXPECT_EQ(services.placed[0].top, 100);
    EXPECT_EQ(services.placed[0].Width(), 500);
    EXPECT_EQ(services.placed[0].Height(), 400);
}

TEST_F(KStateFileTest, AMissingFileAnswersOneAndChangesNothing)
{
    Tree tree("nothing");
    tree.knob.value = 5;
    EXPECT_EQ(tree.root.LoadStateFile(), 1);
    // The counter shows that the knob's LoadState was not called at all, which an unchanged value
    // alone would not prove.
    EXPECT_EQ(tree.knob.loads, 0);
    EXPECT_TRUE(services.placed.empty());
    EXPECT_FALSE(KOS::FileExists(FileOf("nothing")));
}

TEST_F(KStateFileTest, AnUnsafeIdWritesOneFileInsideTheDataFolder)
{
    Tree tree("../../escape");
    const std::string name = Text(tree.root.GetStateFileName());
    // In each "../" the first dot stays, while the second dot and the slash become underscores.
    // The id thus turns into ".__.__escape", a single file name with no separator left in it.
    EXPECT_EQ(name, Folder() + "/.__.__escape.winstate");
    EXPECT_FALSE(tree.root.SaveStateFile());
    EXPECT_TRUE(KOS::FileExists(name));
    EXPECT_FALSE(KOS::FileExists(home.Path() + "/escape.winstate"));
    EXPECT_EQ(tree.root.LoadStateFile(), 0);
}

TEST_F(KStateFileTest, AFailingWriteAnswersTrueAndKeepsWhatWasThere)
{
    MakeFolder();
    // The target is a folder: the new file cannot replace it, and the folder keeps its content.
    ASSERT_TRUE(KOS::CreateDirectory(FileOf("blocked")));
    WriteText(FileOf("blocked") + "/inside", "kept");
    Tree blocked("blocked");
    EXPECT_TRUE(blocked.root.SaveStateFile());
    EXPECT_TRUE(KOS::IsDirectory(FileOf("blocked")));
    EXPECT_EQ(ReadText(FileOf("blocked") + "/inside"), "kept");
    EXPECT_EQ(blocked.root.LoadStateFile(), 1);

    // The folder is read-only: the old file stays as it was (the super-user writes anyway).
    const std::string old = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ControlState windowposx=\"5\"/>";
    WriteText(FileOf("main"), old);
    // Mode 0500 lets the owner list and enter the folder but not create, rename or remove entries
    // in it, so no new file can take the old one's place.
    ASSERT_EQ(chmod(Folder().c_str(), 0500), 0);
    Tree tree("main");
    tree.knob.value = 99;
    const bool failed = tree.root.SaveStateFile();
    // Write permission comes back right after the save and before the checks, because files in a
    // folder without it cannot be removed. The result is kept in a variable for that reason.
    chmod(Folder().c_str(), 0700);
    if (geteuid() != 0)
    {
        EXPECT_TRUE(failed);
        EXPECT_EQ(ReadText(FileOf("main")), old);
    }
}

TEST_F(KStateFileTest, AFolderThatCannotBeMadeAnswersTrue)
{
    // The maker folder's place is taken by a plain file.
    WriteText(Folder(), "not a folder");
    Tree tree("main");
    EXPECT_TRUE(tree.root.SaveStateFile());
    EXPECT_EQ(tree.root.LoadStateFile(), 1);
    EXPECT_EQ(ReadText(Folder()), "not a folder");
}

// What a damaged or foreign file must give: the defaults, 1, and the file left exactly as it was.
void ExpectIgnored(KStateFileTest& test, const std::string& path, const std::string& content, WindowServices& services,
                   const std::string& what)
{
    WriteText(path, content);
    // The services object is shared by all cases of a test, so its records are cleared here.
    // Otherwise a call made by an earlier case would be counted against this one.
    services.placed.clear();
    services.maximizeCalls = 0;
    Tree tree("main");
    // Differs from the 11 a new Tree starts with, so a load that reset the knob would show up too.
    tree.knob.value = 5;
    tree.panel.SetCollapsed(false);
    EXPECT_EQ(tree.root.LoadStateFile(), 1) << what;
    EXPECT_EQ(tree.knob.loads, 0) << what;
    EXPECT_EQ(tree.knob.value, 5) << what;
    EXPECT_FALSE(tree.panel.GetCollapsedFlag()) << what;
    EXPECT_TRUE(services.placed.empty()) << what;
    EXPECT_EQ(services.maximizeCalls, 0) << what;
    EXPECT_EQ(ReadText(path), content) << what << ": the file stays untouched";
    (void)test;
}

TEST_F(KStateFileTest, DamagedAndForeignFilesGiveTheDefaultsAndStayUntouched)
{
    MakeFolder();
    std::string whole;
    {
        Tree tree("main");
        tree.panel.SetCollapsed(true);
        ASSERT_FALSE(tree.root.SaveStateFile());
        whole = ReadText(FileOf("main"));
    }
    struct Case
    {
        const char* what;
        std::string content;
    };
    // Five thousand elements are opened and none is closed. The loader has to get through the
    // depth and still answer 1 like for any other broken document.
    std::string deep = "<?xml version=\"1.0\"?><ControlState>";
    for (int i = 0; i < 5000; ++i)
        deep += "<panel>";
    // The cuts are taken from a really saved document. The first ends three characters before the
    // panel's tag, inside the root's start tag; the second drops the last 20 characters and with
    // them the root's end tag.
    const Case cases[] = {
        {"empty", ""},
        {"truncated in the root's tag", whole.substr(0, whole.find("<panel") - 3)},
        {"truncated in a child", whole.substr(0, whole.size() - 20)},
        {"not XML", "\x00\x01\x02 binary \xff\xfe"},
        {"another root", "<?xml version=\"1.0\"?><Preset windowposx=\"10\"/>"},
        {"content after the root", whole + "<ControlState/>"},
        {"deep nesting", deep},
        {"unclosed attribute", "<ControlState windowposx=\"10/>"},
    };
    for (const Case& c : cases)
        ExpectIgnored(*this, FileOf("main"), c.content, services, c.what);
}

TEST_F(KStateFileTest, OutOfRangeValuesGiveDefaultsAndNoCrash)
{
    MakeFolder();
    struct Case
    {
        const char* what;
        const char* content;
        // Says whether the window is placed. The answer of LoadStateFile is 0 in every case,
        // because the documents are well formed: an unusable number discards the rectangle, not
        // the file.
        bool placed;
    };
    const Case cases[] = {
        {"huge position", "<ControlState windowposx=\"99999999999999999999\" windowposy=\"-99999999999999999999\"/>",
         false},
        {"huge size",
         "<ControlState windowposx=\"0\" windowposy=\"0\" windowsizex=\"9223372036854775807\" windowsizey=\"1e300\"/>",
         false},
        // Words read as 0, as every number of the framework: the window goes to the corner.
        {"words for numbers", "<ControlState windowposx=\"left\" windowposy=\"top\" maximized=\"yes\"/>", true},
        {"negative size", "<ControlState windowposx=\"10\" windowposy=\"10\" windowsizex=\"-400\" windowsizey=\"-1\"/>",
         false},
        {"the no-position marker", "<ControlState windowposx=\"2147483647\" windowposy=\"3\"/>", false},
        {"fine", "<ControlState windowposx=\"10\" windowposy=\"10\" windowsizex=\"400\" windowsizey=\"300\"/>", true},
    };
    for (const Case& c : cases)
    {
        WriteText(FileOf("main"), c.content);
        services.placed.clear();
        Tree tree("main");
        EXPECT_EQ(tree.root.LoadStateFile(), 0) << c.what;
        EXPECT_EQ(services.placed.size(), c.placed ? 1u : 0u) << c.what;
        for (const KRect& r : services.placed)
        {
            EXPECT_GE(r.left, 0) << c.what;
            // Right edges are inclusive, so 1919 is the last column of a screen 1920 wide. The
            // "fine" case ends at 10 + 400 - 1 = 409.
            EXPECT_LE(r.right, 1919) << c.what;
        }
        EXPECT_EQ(ReadText(FileOf("main")), c.content) << c.what;
    }
}

TEST_F(KStateFileTest, FuzzedFilesNeverCrashAndStayUntouched)
{
    MakeFolder();
    std::string whole;
    {
        Tree tree("main");
        tree.panel.SetCollapsed(true);
        // A maximised window stores no size, so this keeps the size keys in the text that is
        // damaged below.
        services.maximized = false;
        ASSERT_FALSE(tree.root.SaveStateFile());
        whole = ReadText(FileOf("main"));
    }
    // Seeded: a failing round can be replayed.
    std::mt19937 rng(20261229);
    // Gives 0 to n - 1. n must not be 0, which is why the loop below refills the content as soon
    // as a change has emptied it.
    const auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 300; ++round)
    {
        std::string content = whole;
        const int changes = 1 + static_cast<int>(below(6));
        for (int k = 0; k < changes; ++k)
        {
            const size_t at = below(static_cast<uint32_t>(content.size()));
            // Overwrites one byte, erases 1 to 8 bytes, or inserts 1 to 4 copies of one character.
            // An erase that reaches past the end is shortened by std::string, and the literal
            // holds exactly eight characters, so below(8) does not pick its terminator.
            switch (below(3))
            {
            case 0: content[at] = static_cast<char>(below(256)); break;
            case 1: content.erase(at, 1 + below(8)); break;
            default: content.insert(at, std::string(1 + below(4), "<>\"/=&9-"[below(8)])); break;
            }
            if (content.empty())
                content = "<";
        }
        WriteText(FileOf("main"), content);
        Tree tree("main");
        const int32_t result = tree.root.LoadStateFile();
        // Both answers are allowed, since a change may hit only a digit and leave the document
        // readable. The round checks that loading survives and does not write to the file.
        EXPECT_TRUE(result == 0 || result == 1);
        EXPECT_EQ(ReadText(FileOf("main")), content) << "round " << round;
    }
}

TEST_F(KStateFileTest, SavingOverADamagedFileKeepsItAsideAndWritesAFreshOne)
{
    MakeFolder();
    WriteText(FileOf("main"), "<ControlState windowposx=");
    Tree tree("main");
    EXPECT_EQ(tree.root.LoadStateFile(), 1);
    // The save succeeds although the file in its place was unreadable. The old content moves to
    // the name with ".damaged" added, and the next load finds a valid document and answers 0.
    EXPECT_FALSE(tree.root.SaveStateFile());
    EXPECT_EQ(ReadText(FileOf("main") + ".damaged"), "<ControlState windowposx=");
    Tree again("main");
    EXPECT_EQ(again.root.LoadStateFile(), 0);

    // A readable file is simply replaced; the kept damaged one stays as it was.
    EXPECT_FALSE(again.root.SaveStateFile());
    EXPECT_EQ(ReadText(FileOf("main") + ".damaged"), "<ControlState windowposx=");
}

}  // namespace
