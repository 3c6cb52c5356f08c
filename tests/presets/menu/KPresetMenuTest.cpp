// The preset menu: its rows from the presets file, what each choice does, and the files it cannot
// read; the menu is driven inside its modal loop.
#include <gtest/gtest.h>

#include "presets/menu/KPresetMenuTestSupport.h"

using namespace KPresetMenuTests;

namespace
{

constexpr int32_t Add = KPresetManagerBase::AddCommand;
constexpr int32_t Edit = KPresetManagerBase::EditCommand;
constexpr int32_t Close = KPresetManagerBase::CloseCommand;

}  // namespace

class PresetMenu : public Fixture
{
};

TEST_F(PresetMenu, RowsAreTheTopLevelPresetsInDocumentOrderThenAddEditAndClose)
{
    SeedCollection();
    std::vector<Row> rows;
    EXPECT_FALSE(Menu({Choose(Close, &rows)}));
    ASSERT_EQ(rows.size(), 6u);
    // P3 stands after the folder in the file: it is the third row, A1 (in the folder) is none.
    EXPECT_EQ(rows[0], (Row{"P1", 0}));
    EXPECT_EQ(rows[1], (Row{"P2", 1}));
    EXPECT_EQ(rows[2], (Row{"P3", 2}));
    EXPECT_EQ(rows[3].command, Add);
    EXPECT_EQ(rows[4].command, Edit);
    EXPECT_EQ(rows[5].command, Close);
    // Their captions and help texts are checked by the picture of the menu.
}

TEST_F(PresetMenu, AFileWithPresetsOnlyInFoldersGivesOnlyTheThreeCommands)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(*AddFolder(tree, "A"), "A1");
    AddPreset(*AddFolder(*AddFolder(tree, "B"), "C"), "C1");
    SaveDocument(tree);
    std::vector<Row> rows;
    Menu({Choose(Close, &rows)});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].command, Add);
    EXPECT_EQ(rows[1].command, Edit);
    EXPECT_EQ(rows[2].command, Close);
}

TEST_F(PresetMenu, PresetElementsAreFoundWithoutRegardToCase)
{
    WritePresetsFile("<KTestpresets><PRESET name=\"Upper\" value=\"5\"/><Preset name=\"Mixed\" value=\"6\"/>"
                     "<other name=\"x\"/></KTestpresets>");
    std::vector<Row> rows;
    Menu({Choose(1, &rows)});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (Row{"Upper", 0}));
    EXPECT_EQ(rows[1], (Row{"Mixed", 1}));
    EXPECT_EQ(owner.value, "6");
}

TEST_F(PresetMenu, EachChoiceDoesItsOneThing)
{
    struct Case
    {
        const char* what;
        int32_t command;
        bool cancel;
        bool full;          // what the menu answers
        std::string value;  // the owner's value afterwards
    };
    const Case cases[] = {
        {"a preset row applies that preset", 1, false, false, "2"},
        {"the last preset row", 2, false, false, "3"},
        {"Close does nothing", Close, false, false, "0"},
        {"a dismissed menu does nothing", 0, true, false, "0"},
        {"Edit asks for the full editor", Edit, false, true, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SeedCollection();
        const std::string before = FileText();
        owner.value = "0";
        owner.loaded.clear();
        manager.currentPresetIndex = 3;
        EXPECT_EQ(Menu({Choose(c.command, nullptr, c.cancel)}), c.full);
        EXPECT_EQ(owner.value, c.value);
        EXPECT_EQ(owner.loaded.size(), c.value == "0" ? 0u : 1u);
        // The menu never moves the index the arrows step from, and never writes the file.
        EXPECT_EQ(manager.currentPresetIndex, 3);
        EXPECT_EQ(FileText(), before);
        EXPECT_EQ(CountPresetWindows(), 0) << "the menu opens no window itself";
    }
}

TEST_F(PresetMenu, AddStoresTheOwnersStateAsTheLastTopLevelPresetAfterThePrompt)
{
    SeedCollection();
    owner.value = "42";
    std::string offered;
    EXPECT_FALSE(Menu({Choose(Add), ConfirmPrompt(&offered)}));
    EXPECT_EQ(offered, "Preset 1");
    EXPECT_EQ(TopLevelNames(), (std::vector<std::string>{"P1", "P2", "P3", "Preset 1"}));

    // The next opening lists it as the last preset row, above "Add"; choosing it gives the value.
    owner.value = "0";
    std::vector<Row> rows;
    Menu({Choose(3, &rows)});
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[3], (Row{"Preset 1", 3}));
    EXPECT_EQ(rows[4].command, Add);
    EXPECT_EQ(owner.value, "42");
}

TEST_F(PresetMenu, ACancelledPromptAddsNothing)
{
    SeedCollection();
    const std::string before = FileText();
    EXPECT_FALSE(Menu({Choose(Add), [this] {
                           KEditTextDialog* dialog = Shown<KEditTextDialog>();
                           ASSERT_NE(dialog, nullptr);
                           headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
                       }}));
    EXPECT_EQ(FileText(), before);
}

TEST_F(PresetMenu, RowsOfPresetsWithAnEmptyOrWithoutANameAreListedAndApply)
{
    WritePresetsFile(
        "<KTestpresets><preset name=\"\" value=\"7\"/><preset value=\"8\"/><preset name=\"N\" value=\"9\"/>"
        "</KTestpresets>");
    std::vector<Row> rows;
    Menu({Choose(1, &rows)});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (Row{"Unnamed preset", 0}));
    EXPECT_EQ(rows[1], (Row{"", 1})) << "no name: an empty row, still listed";
    EXPECT_EQ(rows[2], (Row{"N", 2}));
    EXPECT_EQ(owner.value, "8");
}

TEST_F(PresetMenu, AMissingOrUnreadableFileShowsNoMenuAndAsksForTheFullEditor)
{
    struct Case
    {
        const char* what;
        const char* text;  // null: no file
    };
    const Case cases[] = {
        {"no presets file", nullptr},
        {"not XML", "this is no XML at all"},
        {"a damaged compressed file", "\x78\x9c\x01\x02\x03"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.text != nullptr)
            WritePresetsFile(c.text);
        // No step: a menu that opened would stay open until the runner closes it, and fail.
        EXPECT_TRUE(Menu({}));
        EXPECT_TRUE(owner.loaded.empty());
        EXPECT_EQ(CountPresetWindows(), 0);
        if (c.text != nullptr)
        {
            EXPECT_EQ(FileText(), c.text) << "the file is left as it was";
        }
        else
        {
            EXPECT_FALSE(KOS::FileExists(PresetsFile())) << "nothing was written";
        }
    }
}

TEST_F(PresetMenu, ADamagedPresetRaisesToTheCallerAndChangesNothing)
{
    WritePresetsFile("<KTestpresets><preset name=\"Broken\" compressed=\"1\">ZZZZ</preset></KTestpresets>");
    const std::string before = FileText();
    bool raised = false;
    Run(
        [&] {
            try
            {
                manager.CreatePresetMenu(TheWindow(), KString("e"), KString("c"));
            }
            catch (const KException&)
            {
                raised = true;
            }
        },
        {Choose(0)});
    EXPECT_TRUE(raised);
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_EQ(FileText(), before);
}
