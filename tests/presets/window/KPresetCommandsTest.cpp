// The preset commands of the preset window with their dialogs answered by posted input: Load from
// the button, a double click and Enter; Add with the name prompt (the offered name, an empty
// answer, Cancel, refused names), Replace with its question; and nothing lost: an owner that
// stores nothing or fails, a write that fails, and a presets file that did not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "presets/window/KPresetWindowTestSupport.h"

namespace
{

using namespace KPresetWindowTest;

const char* const DamagedMessage = "The presets file could not be read, so it is kept as it is and nothing was saved.";

class PresetCommands : public KPresetWindowTest::Fixture
{
protected:
    // Top: "A", "B", "C"; folder "Empty"; folder "Sub" with "S" and the sub-folder "Deep" with "D".
    void WriteStandardFile()
    {
        KXMLItem tree(manager.GetRootName());
        for (const char* name : {"A", "B", "C"})
            AddPreset(tree, name, std::string("old ") + name);
        AddFolder(tree, "Empty");
        KXMLItem* sub = AddFolder(tree, "Sub");
        AddPreset(*AddFolder(*sub, "Deep"), "D");
        AddPreset(*sub, "S");
        WriteCompressed(tree);
    }
    // The names of the presets of the file in CollectPresets order.
    std::vector<std::string> FilePresets()
    {
        std::unique_ptr<KXMLItem> tree = ReadDocument();
        KList<KXMLItem*> presets;
        KPresetManagerBase::CollectPresets(*tree, presets);
        std::vector<std::string> names;
        for (KXMLItem* preset : presets)
            names.push_back(KTestXML::Attr(*preset, "name"));
        return names;
    }
    bool IsOpen() const { return opened && opened->GetShownFlag(); }
};

// ---------------------------------------------------------------- Add

TEST_F(PresetCommands, AddOffersTheNextNumberStoresCompressedAndCloses)
{
    const struct
    {
        const char* name;
        std::vector<std::string> folder;
        const char* offered;
        int32_t index;
        std::vector<std::string> presets;
    } cases[] = {
        {"the root with three rows", {}, "Preset 4", 3, {"A", "B", "C", "Mine", "S", "D"}},
        {"an empty folder", {"Empty"}, "Preset 1", 3, {"A", "B", "C", "Mine", "S", "D"}},
        // The presets lying in a folder come before those of its sub-folders.
        {"a folder with a sub-folder", {"Sub"}, "Preset 2", 4, {"A", "B", "C", "S", "Mine", "D"}},
        {"the sub-folder", {"Sub", "Deep"}, "Preset 2", 5, {"A", "B", "C", "S", "D", "Mine"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteStandardFile();
        owner.Reset();
        owner.value = "mine";
        manager.currentPresetIndex = 0;
        Open();
        SelectFolder(Node(c.folder));
        const std::vector<Seen> seen = WithDialogs({Answer(u"Mine")}, [this] { opened->OnAddPreset(); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, "prompt");
        EXPECT_EQ(seen[0].text, c.offered);
        EXPECT_EQ(seen[0].caption, "Enter name of the new preset");
        EXPECT_EQ(FilePresets(), c.presets);
        EXPECT_EQ(manager.currentPresetIndex, c.index);
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(opened->GetModalResult(), 2);

        std::unique_ptr<KXMLItem> tree = ReadDocument();
        KList<KXMLItem*> presets;
        KPresetManagerBase::CollectPresets(*tree, presets);
        const KXMLItem& added = *presets[c.index];
        EXPECT_EQ(KTestXML::Attr(added, "compressed"), "1");
        EXPECT_EQ(added.GetSubItemCount(), 0);
        EXPECT_EQ(KTestXML::Attr(*Plain(added), "value"), "mine");
        EXPECT_EQ(KTestXML::Attr(*Plain(added), "name"), "Mine");
        opened.reset();
    }
}

TEST_F(PresetCommands, AnEmptyAnswerAsksAgainWithAnEmptyField)
{
    WriteStandardFile();
    Open();
    const std::vector<Seen> seen =
        WithDialogs({Answer(u""), Answer(u""), Answer(u"Third time")}, [this] { opened->OnAddPreset(); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "Preset 4");
    EXPECT_EQ(seen[1].text, "");
    EXPECT_EQ(seen[2].text, "");
    EXPECT_EQ(FilePresets(), (std::vector<std::string>{"A", "B", "C", "Third time", "S", "D"}));
}

TEST_F(PresetCommands, RefusedNamesAreExplainedAndOfferedAgainForMending)
{
    for (const std::u16string name : {u"a/b", u"x..y", u"back\\slash", u".."})
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        WriteStandardFile();
        manager.currentPresetIndex = 0;
        Open();
        const std::vector<Seen> seen =
            WithDialogs({Answer(name), Acknowledge(), Answer(u"Mended")}, [this] { opened->OnAddPreset(); });
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1].kind, "error");
        EXPECT_EQ(seen[1].text, KPresetManagerBase::RefusedNameMessage().ToUTF8());
        EXPECT_EQ(seen[2].kind, "prompt");
        EXPECT_EQ(seen[2].text, std::string(name.begin(), name.end()));
        EXPECT_EQ(FilePresets(), (std::vector<std::string>{"A", "B", "C", "Mended", "S", "D"}));
        opened.reset();
    }
}

TEST_F(PresetCommands, TheNamePromptRefusesControlCharacters)
{
    // Typing cannot enter them: the prompt's check is the manager's, which the prompt calls.
    for (const char* name : {"tab\there", "line\nbreak", "bell\x07", "del\x7F"})
        EXPECT_FALSE(KPresetManagerBase::IsAcceptableName(KString(name))) << name;
    EXPECT_TRUE(KPresetManagerBase::IsAcceptableName(KString("Warm pad 2 (soft)")));
}

TEST_F(PresetCommands, NothingIsAddedOrWrittenWhenTheOwnerStoresNothing)
{
    const struct
    {
        const char* name;
        bool cancel;
        bool storeNothing;
        bool failStore;
        std::vector<std::string> kinds;
    } cases[] = {
        {"the prompt is cancelled", true, false, false, {"prompt"}},
        {"the owner has nothing to store", false, true, false, {"prompt"}},
        {"the owner fails half-way", false, false, true, {"prompt", "error"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteStandardFile();
        const std::string before = FileBytes();
        const auto time = ModifiedAt(FilePath());
        owner.Reset();
        owner.storeNothing = c.storeNothing;
        owner.failStore = c.failStore;
        manager.currentPresetIndex = 0;
        Open();
        const int32_t children = opened->GetDocument().GetSubItemCount();
        std::vector<std::function<void()>> steps{c.cancel ? Cancel() : Answer(u"Never saved")};
        if (c.failStore)
            steps.push_back(Acknowledge());
        const std::vector<Seen> seen = WithDialogs(steps, [this] { opened->OnAddPreset(); });
        std::vector<std::string> kinds;
        for (const Seen& s : seen)
            kinds.push_back(s.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (c.failStore)
        {
            EXPECT_EQ(seen[1].text, "The owner could not store its settings.");
        }
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(ModifiedAt(FilePath()), time);
        EXPECT_TRUE(IsOpen());
        EXPECT_EQ(opened->GetDocument().GetSubItemCount(), children) << "the new item is gone again";
        EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C"}));
        // A later good save does not bring it back either.
        owner.storeNothing = owner.failStore = false;
        WithDialogs({Answer(u"Later")}, [this] { opened->OnAddPreset(); });
        EXPECT_EQ(FilePresets(), (std::vector<std::string>{"A", "B", "C", "Later", "S", "D"}));
        opened.reset();
    }
}

TEST_F(PresetCommands, AnOwnerThatAsksNoNameAddsAPlainPresetWithoutName)
{
    WriteStandardFile();
    owner.asksName = false;
    owner.value = "unnamed";
    manager.currentPresetIndex = 0;
    Open();
    const std::vector<Seen> seen = WithDialogs({Answer(u"never asked")}, [this] { opened->OnAddPreset(); });
    EXPECT_TRUE(seen.empty());
    std::unique_ptr<KXMLItem> tree = ReadDocument();
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(*tree, presets);
    ASSERT_EQ(presets.Count(), 6);
    const KXMLItem& added = *presets[3];
    EXPECT_EQ(KTestXML::Attr(added, "name"), "<absent>");
    EXPECT_EQ(KTestXML::Attr(added, "compressed"), "<absent>");
    EXPECT_EQ(KTestXML::Attr(added, "value"), "unnamed");
    EXPECT_EQ(manager.currentPresetIndex, 3);
    EXPECT_FALSE(IsOpen());
}

TEST_F(PresetCommands, WithoutASelectedFolderAddDoesNothing)
{
    WriteStandardFile();
    const std::string before = FileBytes();
    Open();
    opened->GetTree()->SetSelectedItem(nullptr, false);
    const std::vector<Seen> seen = WithDialogs({Answer(u"x")}, [this] { opened->OnAddPreset(); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(owner.stores, 0);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(PresetCommands, AFailedWriteShowsTheErrorKeepsTheFileAndTheNewPresetForTheNextSave)
{
    WriteStandardFile();
    const std::string before = FileBytes();
    Open();
    // The presets folder is replaced by one in which no file can be made.
    const std::string real = Folder() + ".real";
    std::filesystem::rename(Folder(), real);
    std::filesystem::create_directory_symlink("/proc/self", Folder());
    const std::vector<Seen> seen = WithDialogs({Answer(u"Kept"), Acknowledge()}, [this] { opened->OnAddPreset(); });
    std::filesystem::remove(Folder());
    std::filesystem::rename(real, Folder());

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "error");
    EXPECT_EQ(seen[1].caption, "Error");
    EXPECT_NE(seen[1].text.find("could not be created"), std::string::npos) << seen[1].text;
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C", "Kept"}));

    WithDialogs({Answer(u"Next")}, [this] { opened->OnAddPreset(); });
    EXPECT_EQ(FilePresets(), (std::vector<std::string>{"A", "B", "C", "Kept", "Next", "S", "D"}));
    EXPECT_FALSE(IsOpen());
}

// ---------------------------------------------------------------- Replace

TEST_F(PresetCommands, ReplaceKeepsNameAndPlaceAndCompressesTheOwnersState)
{
    WriteStandardFile();
    owner.value = "replaced";
    Open();
    SelectRow(1);
    const std::vector<Seen> seen = WithDialogs({Reply(true)}, [this] { opened->OnReplacePreset(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "question");
    EXPECT_EQ(seen[0].text, "Are you sure you want to replace selected preset?");
    EXPECT_EQ(owner.stores, 1);
    EXPECT_EQ(owner.counts, (std::vector<int32_t>{3}));
    EXPECT_EQ(FilePresets(), (std::vector<std::string>{"A", "B", "C", "S", "D"}));
    std::unique_ptr<KXMLItem> tree = ReadDocument();
    const KXMLItem& b = *tree->GetSubItemAt(1);
    EXPECT_EQ(KTestXML::Attr(b, "compressed"), "1");
    EXPECT_EQ(b.GetAttributeCount(), 2);
    EXPECT_EQ(KTestXML::Attr(*Plain(b), "value"), "replaced");
    EXPECT_EQ(KTestXML::Attr(*Plain(*tree->GetSubItemAt(0)), "value"), "old A");
    EXPECT_EQ(manager.currentPresetIndex, 1);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(opened->GetModalResult(), 2);
}

TEST_F(PresetCommands, ReplaceAnsweredNoOrWithoutRowChangesNothing)
{
    WriteStandardFile();
    const std::string before = FileBytes();
    Open();
    SelectRow(2);
    std::vector<Seen> seen = WithDialogs({Reply(false)}, [this] { opened->OnReplacePreset(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(owner.stores, 0);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(IsOpen());

    // An empty folder has no row: no question is asked.
    SelectFolder(Node({"Empty"}));
    seen = WithDialogs({Reply(true)}, [this] { opened->OnReplacePreset(); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(owner.stores, 0);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(PresetCommands, AFailedReplaceLeavesThePresetAsItWas)
{
    WriteStandardFile();
    const std::string before = FileBytes();
    owner.failStore = true;
    Open();
    SelectRow(0);
    const std::string previous = KTestXML::Dump(*opened->GetSelectedPreset());
    const std::vector<Seen> seen = WithDialogs({Reply(true), Acknowledge()}, [this] { opened->OnReplacePreset(); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "The owner could not store its settings.");
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(IsOpen());
    ASSERT_NE(opened->GetSelectedPreset(), nullptr);
    EXPECT_EQ(KTestXML::Dump(*opened->GetSelectedPreset()), previous);
}

TEST_F(PresetCommands, AReplaceWhoseOwnerStoresNothingKeepsThePresetAndTheFile)
{
    WriteStandardFile();
    const std::string before = FileBytes();
    owner.storeNothing = true;
    Open();
    SelectRow(2);
    const std::string previous = KTestXML::Dump(*opened->GetSelectedPreset());
    const std::vector<Seen> seen = WithDialogs({Reply(true)}, [this] { opened->OnReplacePreset(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "question");
    EXPECT_EQ(owner.stores, 1);
    EXPECT_EQ(FileBytes(), before) << "an emptied preset is never written";
    EXPECT_TRUE(IsOpen());
    ASSERT_NE(opened->GetSelectedPreset(), nullptr);
    EXPECT_EQ(KTestXML::Dump(*opened->GetSelectedPreset()), previous);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C"}));
}

// ---------------------------------------------------------------- Load

TEST_F(PresetCommands, LoadAppliesTheSelectedRowAndMakesItCurrent)
{
    WriteStandardFile();
    Open();
    SelectFolder(Node({"Sub"}));
    SelectRow(0);
    const std::vector<Seen> seen = WithDialogs({}, [this] { opened->OnLoadPreset(); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(owner.loaded, (std::vector<std::string>{"S"}));
    EXPECT_EQ(owner.loadedValues, (std::vector<std::string>{"1"}));
    EXPECT_EQ(manager.currentPresetIndex, 3);
    EXPECT_TRUE(IsOpen()) << "Load leaves the window open";

    // An empty folder: nothing to load.
    SelectFolder(Node({"Empty"}));
    opened->OnLoadPreset();
    EXPECT_EQ(owner.loaded.size(), 1u);
}

TEST_F(PresetCommands, TheLoadButtonADoubleClickAndEnterLoadAlike)
{
    WriteStandardFile();
    Open();
    system->Activate(opened.get());
    Pump();
    KListBox* list = opened->GetPresetsList();
    const auto rowPoint = [&](int32_t row) {
        const KRect r = list->GetItemRect(row);
        return Screen(list, list->GetWindowPositionX() + (r.left + r.right) / 2,
                      list->GetWindowPositionY() + (r.top + r.bottom) / 2);
    };
    const struct
    {
        const char* name;
        int32_t row;
        std::function<void()> input;
    } cases[] = {
        {"the Load button", 0, [&] { ClickAt(Centre(opened->GetLoadButton())); }},
        {"a double click on the row", 1,
         [&] {
             ClickAt(rowPoint(1));
             ClickAt(rowPoint(1));
         }},
        {"Enter in the list", 2,
         [&] {
             SelectRow(2);
             headless->Key(VkEnter, true);
             headless->Key(VkEnter, false);
         }},
    };
    int expected = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectRow(c.row);
        WaitQuiet();
        Advance(500);
        c.input();
        Pump();
        ++expected;
        ASSERT_EQ(static_cast<int>(owner.loaded.size()), expected);
        EXPECT_EQ(owner.loaded.back(), std::string(1, char('A' + c.row)));
        EXPECT_EQ(manager.currentPresetIndex, c.row);
        Advance(1000);
    }
}

TEST_F(PresetCommands, ADamagedCompressedPresetShowsTheErrorAndStaysUnapplied)
{
    KXMLItem tree(manager.GetRootName());
    KXMLItem* broken = tree.AddSubItem(KString("preset"));
    broken->SetAttribute(KString("name"), KString("Broken"));
    broken->SetAttribute(KString("compressed"), KString("1"));
    broken->SetText(KString("0011223344"));
    WriteDocument(tree);
    manager.currentPresetIndex = 7;
    Open();
    const std::vector<Seen> seen = WithDialogs({Acknowledge()}, [this] { opened->OnLoadPreset(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "error");
    EXPECT_FALSE(seen[0].text.empty());
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_EQ(manager.currentPresetIndex, 7);
    EXPECT_TRUE(IsOpen());
}

// ---------------------------------------------------------------- a file that did not read

TEST_F(PresetCommands, AFileThatDidNotReadIsNeverWrittenOver)
{
    std::string whole;
    {
        KXMLItem tree(manager.GetRootName());
        for (int i = 0; i < 20; ++i)
            AddPreset(tree, "Mine " + std::to_string(i), std::string(40, 'v'));
        WriteDocument(tree);
        whole = FileBytes();
    }
    const struct
    {
        const char* name;
        std::string bytes;
        bool folder;
    } cases[] = {
        {"not XML", "these are the user's presets, but not as XML", false},
        {"truncated", whole.substr(0, whole.size() / 2), false},
        {"empty", "", false},
        {"a folder in place of the file", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(FilePath());
        if (c.folder)
            ASSERT_TRUE(std::filesystem::create_directories(FilePath() + "/inside"));
        else
            WriteRaw(c.bytes);
        owner.Reset();
        Open();
        EXPECT_TRUE(opened->IsFileDamaged());
        EXPECT_TRUE(Rows().empty());

        std::vector<Seen> seen = WithDialogs({Acknowledge()}, [this] { opened->OnAddPreset(); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, "error") << "nothing is asked for a file that cannot be saved";
        EXPECT_EQ(seen[0].text, DamagedMessage);
        EXPECT_EQ(owner.stores, 0);
        EXPECT_TRUE(IsOpen());

        seen = WithDialogs({Reply(true)}, [this] { opened->OnReplacePreset(); });
        EXPECT_TRUE(seen.empty());
        try
        {
            opened->SavePresetFile();
            ADD_FAILURE() << "SavePresetFile wrote a damaged file";
        }
        catch (const KException& failure)
        {
            EXPECT_EQ(failure.GetMessage().ToUTF8(), DamagedMessage);
        }
        // The manager's own add and re-store refuse the file as well.
        EXPECT_THROW(manager.AddPreset(), KException);
        EXPECT_FALSE(manager.StoreCurrentPreset(nullptr));
        opened.reset();

        if (c.folder)
        {
            EXPECT_TRUE(std::filesystem::is_directory(FilePath() + "/inside"));
        }
        else
        {
            EXPECT_EQ(FileBytes(), c.bytes);
        }
    }
}

// ---------------------------------------------------------------- the installer

TEST_F(PresetCommands, TheInstallerInstallsTheModalPrompt)
{
    KSetPresetNamePrompt(nullptr);
    KInstallPresetWindows();
    EXPECT_EQ(KSetPresetNamePrompt(nullptr), &KAskNewPresetName);
    KInstallPresetWindows();

    // The manager's own add (the preset bar's) asks through it too, with "Preset 1".
    Open();
    const std::vector<Seen> seen = WithDialogs({Answer(u"Bar's")}, [this] { manager.AddPreset(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Preset 1");
    EXPECT_EQ(FilePresets(), (std::vector<std::string>{"Bar's"}));
}

}  // namespace
