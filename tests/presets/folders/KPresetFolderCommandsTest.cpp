// The folder commands of the preset window (Add, Rename, Delete under the tree; Delete under the
// list): the prompts and questions, the document, the tree, the list and the presets file
// together, refused names, negative answers, failed writes and damaged presets files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presets/folders/KPresetFoldersTestSupport.h"

namespace
{

using namespace KPresetFoldersTests;

class FolderCommands : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SeedCollection();
    }
};

TEST_F(FolderCommands, AddAtTheRootWithThePrefilledNameAppendsTheLastFolder)
{
    Open();
    ASSERT_EQ(SelectedName(), "Default");
    std::string prompt, initial;
    Run([&] { window->OnAddFolder(); }, {Answer(nullptr, &prompt, &initial)});
    EXPECT_EQ(prompt, AddPrompt);
    EXPECT_EQ(initial, "New folder ");

    // In the file: after every preset and folder of the root, with the trailing blank.
    std::unique_ptr<KXMLItem> file = ReadPresetsFile();
    ASSERT_EQ(file->GetSubItemCount(), 5);
    KXMLItem* last = file->GetSubItemAt(4);
    EXPECT_EQ(S(last->GetName()), "Directory");
    EXPECT_EQ(S(last->GetAttributeOrDefault(KString("Name"), KString())), "New folder ");
    EXPECT_EQ(last->GetSubItemCount(), 0);
    // In the tree: the last child of the root, selected, its empty list shown.
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub] .[B] .[New folder ]");
    EXPECT_EQ(window->GetSelectedFolder(), RootNode()->GetChildNode(2));
    EXPECT_TRUE(ListRows().empty());
    ExpectConsistent();
}

TEST_F(FolderCommands, AddTwiceWithOneNameMakesTwoFoldersInCreationOrder)
{
    Open();
    SelectFolder("A");
    Run([&] { window->OnAddFolder(); }, {Answer("Same")});
    SelectFolder("A");
    Run([&] { window->OnAddFolder(); }, {Answer("Same")});

    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub] ..[Same] ..[Same] .[B]");
    EXPECT_EQ(window->GetSelectedFolder(), FolderAt("A")->GetChildNode(2)) << "the second one";
    std::unique_ptr<KXMLItem> file = ReadPresetsFile();
    KXMLItem* a = file->GetSubItemAt(2);
    ASSERT_EQ(a->GetSubItemCount(), 4);
    // The preset first, then the old folder, then the two new ones.
    EXPECT_EQ(S(a->GetSubItemAt(0)->GetName()), "preset");
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(S(a->GetSubItemAt(i)->GetAttributeOrDefault(KString("Name"), KString())), i == 1 ? "A sub" : "Same");
    ExpectConsistent();
}

// The parent's open state is the user's: a folder added under a closed one is selected, and its
// parent stays closed.
TEST_F(FolderCommands, AddUnderAClosedFolderLeavesItClosed)
{
    Open();
    SelectFolder("A");
    FolderAt("A")->SetOpen(false);
    window->GetTree()->Actualise();
    Run([&] { window->OnAddFolder(); }, {Answer("Inside")});
    EXPECT_EQ(TreeRows(), "Default+ .[A]- ..[A sub] ..[Inside] .[B]");
    EXPECT_EQ(window->GetSelectedFolder(), FolderAt("A/Inside"));
    ExpectConsistent();
}

TEST_F(FolderCommands, RenameChangesNodeAndElementAndKeepsTheFolder)
{
    Open();
    SelectFolder("A");
    std::string prompt, initial;
    Run([&] { window->OnRenameFolder(); }, {Answer("Renamed", &prompt, &initial)});
    EXPECT_EQ(prompt, RenamePrompt);
    EXPECT_EQ(initial, "A");

    EXPECT_EQ(TreeRows(), "Default+ .[Renamed]+ ..[A sub] .[B]");
    EXPECT_EQ(SelectedName(), "Renamed");
    EXPECT_EQ(ListRows(), std::vector<std::string>{"A1"});
    std::unique_ptr<KXMLItem> file = ReadPresetsFile();
    KXMLItem* renamed = file->GetSubItemAt(2);
    EXPECT_EQ(S(renamed->GetAttributeOrDefault(KString("Name"), KString())), "Renamed");
    EXPECT_EQ(renamed->GetSubItemCount(), 2) << "its preset and folder stay";
    ExpectConsistent();
}

TEST_F(FolderCommands, RenameToAnEmptyNameIsTakenAsTyped)
{
    Open();
    SelectFolder("B");
    Run([&] { window->OnRenameFolder(); }, {Answer("")});
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub] .[]");
    EXPECT_EQ(S(ReadPresetsFile()->GetSubItemAt(3)->GetAttributeOrDefault(KString("Name"), KString("<none>"))), "");
    ExpectConsistent();
}

// Deleting a folder removes everything below it from the file and selects its parent.
TEST_F(FolderCommands, DeleteFolderRemovesItsPresetsAndSubfoldersAndSelectsTheParent)
{
    const struct
    {
        const char* folder;
        const char* rows;
        const char* selected;
        std::vector<std::string> list;
        const char* gone;  // a preset name no longer in the file
    } cases[] = {
        {"A", "Default+ .[B]", "Default", {"P1", "P2"}, "AS1"},
        {"A/A sub", "Default+ .[A] .[B]", "A", {"A1"}, "AS1"},
        {"B", "Default+ .[A]+ ..[A sub]", "Default", {"P1", "P2"}, "B1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        SeedCollection();
        Open();
        SelectFolder(c.folder);
        std::string question;
        Run([&] { window->OnDeleteFolder(); }, {Reply(Yes, &question)});
        EXPECT_EQ(question, DeleteFolderQuestion);
        EXPECT_EQ(TreeRows(), c.rows);
        EXPECT_EQ(SelectedName(), c.selected);
        EXPECT_EQ(ListRows(), c.list);
        ExpectConsistent();
        const std::string text = FileText();
        EXPECT_EQ(text.find(std::string("name=\"") + c.gone + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("name=\"P1\""), std::string::npos);
    }
}

TEST_F(FolderCommands, DeletePresetRemovesTheRowsPreset)
{
    const struct
    {
        const char* folder;
        int32_t fileIndex;  // the folder among the root's children in the file; -1: the root
        int32_t row;
        std::vector<std::string> left;
    } cases[] = {{"", -1, 1, {"P1"}}, {"", -1, 0, {"P2"}}, {"B", 3, 0, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + " row " + std::to_string(c.row));
        SeedCollection();
        Open();
        SelectFolder(c.folder);
        SelectRow(c.row);
        std::string question;
        Run([&] { window->OnDeletePreset(); }, {Reply(Yes, &question)});
        EXPECT_EQ(question, DeletePresetQuestion);
        EXPECT_EQ(ListRows(), c.left);
        ExpectConsistent();
        // The file holds the same presets as the window.
        KXMLItem tree;
        ASSERT_TRUE(manager.LoadPresetsFile(tree));
        KXMLItem* folder = c.fileIndex < 0 ? &tree : tree.GetSubItemAt(c.fileIndex);
        std::vector<std::string> inFile;
        KXMLItem::Iterator presets(folder, KString("preset"));
        while (KXMLItem* preset = presets.Next())
            inFile.push_back(S(preset->GetAttributeOrDefault(KString("name"), KString())));
        EXPECT_EQ(inFile, c.left);
    }
}

TEST_F(FolderCommands, DeletePresetWithoutARowAsksNothing)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(tree, "P1");
    AddFolder(tree, "Empty");
    SaveDocument(tree);
    Open();
    SelectFolder("Empty");
    ASSERT_TRUE(ListRows().empty());
    const std::string before = FileText();
    bool asked = false;
    Run([&] { window->OnDeletePreset(); }, {[&] { asked = AnyDialog(); }});
    EXPECT_FALSE(asked);
    EXPECT_EQ(FileText(), before);
}

// A cancelled prompt and a No leave the document, the tree and the file (bytes and time) alone.
TEST_F(FolderCommands, NoAndCancelChangeNothing)
{
    const struct
    {
        const char* what;
        const char* folder;
        std::function<void(KPresetWindow*)> command;
        bool prompt;  // a prompt (cancelled) rather than a question (No)
    } cases[] = {
        {"add", "A", [](KPresetWindow* w) { w->OnAddFolder(); }, true},
        {"rename", "A", [](KPresetWindow* w) { w->OnRenameFolder(); }, true},
        {"delete folder", "A", [](KPresetWindow* w) { w->OnDeleteFolder(); }, false},
        {"delete preset", "", [](KPresetWindow* w) { w->OnDeletePreset(); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SeedCollection();
        Open();
        SelectFolder(c.folder);
        if (std::string(c.what) == "delete preset")
            SelectRow(0);
        const std::string rows = TreeRows();
        const std::vector<std::string> list = ListRows();
        const std::string bytes = FileText();
        const int64_t mtime = ModificationTime(PresetsFile());
        const std::string document = KPresetsTest::Bytes(window->GetDocument());
        Run([&] { c.command(window); }, {c.prompt ? CancelPrompt() : Reply(No)});
        EXPECT_EQ(TreeRows(), rows);
        EXPECT_EQ(ListRows(), list);
        EXPECT_EQ(KPresetsTest::Bytes(window->GetDocument()), document);
        EXPECT_EQ(FileText(), bytes);
        EXPECT_EQ(ModificationTime(PresetsFile()), mtime);
    }
}

// A name that could be taken for a path or does not fit one line is explained and asked for
// again with the typed text; the next good answer is taken.
TEST_F(FolderCommands, RefusedNamesAreExplainedAndAskedAgain)
{
    const char* refused[] = {"..", "up/../down", "a/b", "a\\b", "tab\there", "bell\x07", "del\x7f"};
    for (const char* name : refused)
    {
        SCOPED_TRACE(name);
        SeedCollection();
        Open();
        SelectFolder("B");
        std::string error, again;
        const bool rename = name[0] == 'a';
        Run([&] { rename ? window->OnRenameFolder() : window->OnAddFolder(); },
            {Answer(name), AwaitReply(), Reply(Yes, &error), AwaitPrompt(), Answer("Good", nullptr, &again)});
        EXPECT_EQ(error, S(KPresetManagerBase::RefusedNameMessage()));
        EXPECT_EQ(again, name) << "asked again with the typed text";
        const std::string text = FileText();
        EXPECT_NE(text.find("Name=\"Good\""), std::string::npos) << text;
        EXPECT_EQ(TreeRows(), rename ? "Default+ .[A]+ ..[A sub] .[Good]" : "Default+ .[A]+ ..[A sub] .[B]+ ..[Good]");
        ExpectConsistent();
    }
}

// A write that fails leaves the old file byte for byte and shows the error; the document and the
// tree keep the change and the list shows the folder the command left selected.
TEST_F(FolderCommands, AFailedWriteKeepsTheFileAndShowsTheError)
{
    const struct
    {
        const char* what;
        const char* folder;
        int32_t row;
        std::function<void(KPresetWindow*)> command;
        StepList answers;
        const char* rows;
        const char* selected;
    } cases[] = {
        {"add",
         "A",
         -1,
         [](KPresetWindow* w) { w->OnAddFolder(); },
         {Answer("New")},
         "Default+ .[A]+ ..[A sub] ..[New] .[B]",
         "New"},
        {"rename",
         "B",
         -1,
         [](KPresetWindow* w) { w->OnRenameFolder(); },
         {Answer("C")},
         "Default+ .[A]+ ..[A sub] .[C]",
         "C"},
        {"delete folder",
         "A/A sub",
         -1,
         [](KPresetWindow* w) { w->OnDeleteFolder(); },
         {Reply(Yes)},
         "Default+ .[A] .[B]",
         "A"},
        {"delete preset",
         "",
         0,
         [](KPresetWindow* w) { w->OnDeletePreset(); },
         {Reply(Yes)},
         "Default+ .[A]+ ..[A sub] .[B]",
         "Default"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SeedCollection();
        Open();
        SelectFolder(c.folder);
        if (c.row >= 0)
            SelectRow(c.row);
        const std::string bytes = FileText();
        std::string error;
        {
            FullDisk full;
            Run([&] { c.command(window); }, Then(c.answers, {AwaitReply(), Reply(Yes, &error)}));
        }
        EXPECT_FALSE(error.empty()) << "the error is shown";
        EXPECT_EQ(FileText(), bytes) << "the file stays as it was";
        EXPECT_EQ(TreeRows(), c.rows);
        EXPECT_EQ(SelectedName(), c.selected);
        ExpectConsistent();
        if (std::string(c.what) == "delete preset")
        {
            EXPECT_EQ(ListRows(), std::vector<std::string>{"P2"});
        }
        // The next good write saves what the window shows.
        Run([&] { window->OnAddFolder(); }, {Answer("Later")});
        KXMLItem saved;
        ASSERT_TRUE(manager.LoadPresetsFile(saved));
        EXPECT_EQ(KPresetsTest::Bytes(saved), KPresetsTest::Bytes(window->GetDocument()));
    }
}

// A presets file that exists but does not read is never written over: the commands say so before
// they ask anything, and change nothing.
TEST_F(FolderCommands, ADamagedPresetsFileSurvivesEveryCommand)
{
    SeedCollection();
    const std::string whole = FileText();
    const std::string damaged[] = {"this is no XML at all", whole.substr(0, whole.size() / 2)};
    for (const std::string& text : damaged)
    {
        SCOPED_TRACE(text.substr(0, 30));
        WritePresetsFile(text);
        Open();
        ASSERT_TRUE(window->IsFileDamaged());
        const std::string document = KPresetsTest::Bytes(window->GetDocument());
        const std::function<void()> commands[] = {[&] { window->OnAddFolder(); }, [&] { window->OnImportFolder(); }};
        for (const auto& command : commands)
        {
            std::string error;
            bool asked = true;
            Run(command,
                {AwaitReply(), [&] { asked = Shown<KEditTextDialog>() != nullptr || Shown<KFileDialog>() != nullptr; },
                 Reply(Yes, &error)});
            EXPECT_FALSE(asked) << "nothing is asked first";
            EXPECT_FALSE(error.empty());
        }
        EXPECT_EQ(TreeRows(), "Default");
        EXPECT_EQ(KPresetsTest::Bytes(window->GetDocument()), document);
        ExpectConsistent();
        EXPECT_EQ(FileText(), text);
    }
}

}  // namespace
