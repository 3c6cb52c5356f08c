// The preset window in the headless window system: what it is built of, the read and the single
// rewrite at opening, the rows and the buttons' states, the row kept across folders, the online
// exchange's due test through the installed runner and clock, the saved state in two passes, the
// folder tree's saved paths and the window state file's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KPassThroughEffect.h"
#include "common/KTestPictures.h"
#include "core/KDateTime.h"
#include "core/KEventProcessor.h"
#include "presets/window/KPresetWindowTestSupport.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSplitter.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// An owner whose rows show a preset's "value" instead of its name (as the picture owners show
// their pictures): presets without "value" have no row, presets without "name" do.
struct ValueRowsOwner
{
    bool LoadPreset(KXMLItem&, KObject*) { return true; }
    bool StorePreset(KXMLItem&, int32_t, KObject*, bool) { return false; }
};

}  // namespace

// A specialization has to stand in the namespace of its template and before the first use that
// would instantiate it. That is why the unnamed namespace is closed above and opened again below.
template <>
struct KPresetOwnerTraits<ValueRowsOwner>
{
    static constexpr bool LoadCounts = false;
    static bool Load(ValueRowsOwner& owner, KXMLItem& preset, KObject* control)
    {
        return owner.LoadPreset(preset, control);
    }
    static bool Store(ValueRowsOwner& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        return owner.StorePreset(preset, count, control, keepName);
    }
    // Returning false means that the preset gets no row. With true, the row shows what was put
    // into content.
    static bool Name(ValueRowsOwner&, const KXMLItem& preset, KContentDataRef& content, KObject*)
    {
        // Named presets lie compressed in the document: the owner reads the plain form.
        KXMLItem plain;
        KPresetManagerBase::ExpandPreset(preset, plain);
        // A negative index means that the attribute is missing. It has to be ruled out before
        // GetAttributeAt is called with it.
        const int found = plain.FindAttribute(KString("value"));
        if (found < 0)
            return false;
        // The "#" shows that the text came from this owner and not from the preset's name. The
        // format word is 0 on purpose: the test of the rows expects the window to add the one-line
        // bit itself.
        content = KContentDataRef(KString("#") + plain.GetAttributeAt(found).value, 0);
        return true;
    }
};

namespace
{

using namespace KPresetWindowTest;

// Many tests below count on positions in this document, both row numbers and indices in
// CollectPresets order. Adding, removing or moving an entry shifts the numbers in their tables.
class PresetWindow : public KPresetWindowTest::Fixture
{
protected:
    // Top: "Alpha", "" (unnamed), one without "name", "Beta"; folder "Pads" with "P1", "P2";
    // folder "Nameless" whose presets all lack "name"; "Pads" holds the sub-folder "Soft" with "S1".
    void WriteStandardFile()
    {
        KXMLItem tree(manager.GetRootName());
        AddPreset(tree, "Alpha");
        AddPreset(tree, "");
        // This preset has no row but still counts in CollectPresets. From here on the two
        // numberings differ: "Beta" is preset 3 but row 2 of the root.
        tree.AddSubItem(KString("preset"))->SetAttribute(KString("value"), KString("hidden"));
        AddPreset(tree, "Beta");
        KXMLItem* pads = AddFolder(tree, "Pads");
        AddPreset(*pads, "P1");
        AddPreset(*pads, "P2");
        AddPreset(*AddFolder(*pads, "Soft"), "S1");
        KXMLItem* nameless = AddFolder(tree, "Nameless");
        nameless->AddSubItem(KString("preset"))->SetAttribute(KString("value"), KString("1"));
        // The upper case name checks that preset elements, like folders, are recognised in any
        // case. With this one the document holds nine presets, with the indices 0 to 8.
        nameless->AddSubItem(KString("PRESET"))->SetAttribute(KString("value"), KString("2"));
        WriteCompressed(tree);
    }
};

// ---------------------------------------------------------------- building

TEST_F(PresetWindow, IsBuiltWithItsNamesCaptionsIconsAndHelp)
{
    WriteStandardFile();
    KPresetWindow& w = Open();
    EXPECT_EQ(w.GetId().ToUTF8(), "KTestpresets");
    EXPECT_EQ(w.GetCaption().ToUTF8(), "Presets");
    EXPECT_EQ(w.GetWindowKind(), 1);
    EXPECT_EQ(w.GetHelp().ToUTF8(), "<name>Preset management window</name> provides management for your presets.");
    EXPECT_EQ(&w.GetManager(), &manager);
    EXPECT_EQ(w.GetPresetsFilePath().ToUTF8(), FilePath());

    KSplitter* splitter = w.GetSplitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetId().ToUTF8(), "splitter");
    EXPECT_EQ(w.GetClientControl(), splitter);
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    ASSERT_NE(splitter->GetCell(0, 0), nullptr);
    // The column comes first in GetCell: the tree stands in column 0 and the list in column 1.
    EXPECT_EQ(splitter->GetCell(0, 0)->object, w.GetTree());
    EXPECT_EQ(splitter->GetCell(1, 0)->object, w.GetPresetsList());

    KPresetTreeControl* tree = w.GetTree();
    EXPECT_EQ(tree->GetId().ToUTF8(), "tree");
    EXPECT_EQ(tree->GetParent(), splitter);
    EXPECT_EQ(tree->GetCaption().ToUTF8(), "Folders");
    EXPECT_EQ(tree->GetCaptionType(), KCaptionTypeSmall);
    EXPECT_TRUE(tree->GetShowRootFlag());
    EXPECT_TRUE(tree->GetOwnsRootFlag());
    EXPECT_FALSE(tree->GetItemChecksFlag());
    EXPECT_EQ(tree->GetRoot(), w.GetRootNode());
    EXPECT_EQ(w.GetRootNode()->element, &w.GetDocument());
    EXPECT_EQ(tree->GetHelp().ToUTF8(),
              "<name>Folders tree</name> lets you organize your presets into any number of folders. Use the buttons "
              "in the bottom to create, rename or delete subfolders.");

    KListBox* list = w.GetPresetsList();
    EXPECT_EQ(list->GetId().ToUTF8(), "listbox");
    EXPECT_EQ(list->GetParent(), splitter);
    EXPECT_EQ(list->GetCaption().ToUTF8(), "Presets");
    EXPECT_EQ(list->GetCaptionType(), KCaptionTypeSmall);
    EXPECT_EQ(list->GetItemHeightSetting(), 0);
    EXPECT_EQ(list->GetMinimalClientWidth(), 150);
    EXPECT_EQ(list->GetMinimalClientHeight(), 300);
    EXPECT_TRUE(list->GetComputeColumnCountFlag());
    EXPECT_EQ(list->GetHelp().ToUTF8(),
              "<name>Presets list</name> contains all presets available in selected folder. "
              "<control>Double-click</control> or a preset or use <control>Load</control> button to load a preset. "
              "Use buttons in the bottom of the list to perform additional changes.");

    // The ids "add" and "delete" occur under the tree as well as under the list, so a button is
    // identified by its parent and its id together.
    const struct
    {
        KControl* parent;
        const char* id;
        const char* caption;
        int32_t icon;
        KButton* member;  // null for the two "Add" buttons, which the window does not keep
    } buttons[] = {
        {tree, "add", "Add", KStdIconAdd, nullptr},
        {tree, "rename", "Rename", KStdIconProcess, w.GetRenameButton()},
        {tree, "delete", "Delete", KStdIconDelete, w.GetDeleteFolderButton()},
        {tree, "export", "Export", KStdIconSave, w.GetExportButton()},
        {tree, "import", "Import", KStdIconLoad, w.GetImportButton()},
        {list, "load", "Load", KStdIconLoad, w.GetLoadButton()},
        {list, "add", "Add", KStdIconAdd, nullptr},
        {list, "replace", "Replace", KStdIconProcess, w.GetReplaceButton()},
        {list, "delete", "Delete", KStdIconDelete, w.GetDeletePresetButton()},
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(std::string(b.id) + " of " + b.parent->GetId().ToUTF8());
        auto* button = dynamic_cast<KButton*>(KTestWidgets::Fixture::Find(b.parent, b.id));
        ASSERT_NE(button, nullptr);
        // The direct parent is checked as well, so a button of the same id that sits deeper below
        // the control would not pass.
        EXPECT_EQ(button->GetParent(), b.parent);
        if (b.member != nullptr)
        {
            EXPECT_EQ(button, b.member);
        }
        const KContentDataRef content = button->GetContent();
        EXPECT_EQ(content.GetText().ToUTF8(), b.caption);
        EXPECT_EQ(content->pictureKind, KContentData::PictureStdIcon);
        EXPECT_EQ(content->pictureNumber, b.icon);
        EXPECT_FALSE(button->GetTabStopFlag());
        EXPECT_TRUE(button->GetHelp().IsEmpty());
    }

    KButton* close = w.GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetId().ToUTF8(), "closebutton");
    EXPECT_EQ(close->GetParent(), &w);
}

TEST_F(PresetWindow, TheProductsWindowIsNamedAfterTheProduct)
{
    KAudioEffectPluginToAudioPluginAdapter adapter;
    adapter.Initialize(KString("KOrvanta"), KString("Kelvane"), &KPassThroughEffectInterface, 400, 300);
    KXMLItem tree(adapter.presetManager.GetRootName());
    AddPreset(tree, "Warm");
    AddPreset(tree, "Bright");
    adapter.presetManager.SavePresetsFile(tree, true);

    KPresetWindow& w = Open(&adapter.presetManager);
    // The id is the first name given to Initialize with "presets" appended. The second name does
    // not show up in it.
    EXPECT_EQ(w.GetId().ToUTF8(), "KOrvantapresets");
    EXPECT_EQ(w.GetCaption().ToUTF8(), "Presets");
    EXPECT_EQ(w.GetDocument().GetName().ToUTF8(), "KOrvantapresets");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Warm", "Bright"}));
    // The window works on the adapter's manager, and the adapter is a local of this test. The
    // window therefore has to go first, and the events still waiting are processed while the
    // adapter exists.
    opened.reset();
    KGetEventProcessor()->ProcessEvents();
}

TEST_F(PresetWindow, AFolderWithoutNameEndsTheConstruction)
{
    KXMLItem tree(manager.GetRootName());
    AddPreset(tree, "Alpha");
    // This directory element has no "Name", so building the folder nodes raises, and the exception
    // leaves the window's constructor.
    tree.AddSubItem(KString("Directory"));
    WriteCompressed(tree);
    // The window is built directly and not through Open, so the exception reaches the macro and
    // the fixture is left without a window.
    EXPECT_THROW(KPresetWindow(manager, TheWindow()), KException);
}

// ---------------------------------------------------------------- reading at opening

TEST_F(PresetWindow, TheFileIsRewrittenAtOpeningOnlyWhenPlainPresetsWereCompressed)
{
    // Already compressed: bytes and time stay.
    WriteStandardFile();
    // Bytes and time are both noted, because a rewrite with the same content would show in the
    // time alone.
    const std::string before = FileBytes();
    const auto time = ModifiedAt(FilePath());
    Open();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(ModifiedAt(FilePath()), time);
    EXPECT_FALSE(opened->IsFileDamaged());
    opened.reset();

    // Plain presets (as another program may write them): compressed and written once, in "utf-8".
    KXMLItem plain(manager.GetRootName());
    AddPreset(plain, "One", "11");
    AddPreset(*AddFolder(plain, "F"), "Two", "22");
    WriteDocument(plain);
    Open();
    std::unique_ptr<KXMLItem> written = ReadDocument();
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(*written, presets);
    // The count must hold before presets[1] is read below, so a wrong count ends the test here.
    ASSERT_EQ(presets.Count(), 2);
    for (KXMLItem* preset : presets)
        EXPECT_EQ(KTestXML::Attr(*preset, "compressed"), "1");
    // The second preset is "Two" inside the folder "F". Its value must come back after expansion,
    // which shows that compressing reached into folders and lost nothing.
    EXPECT_EQ(KTestXML::Attr(*Plain(*presets[1]), "value"), "22");
    EXPECT_NE(FileBytes().find("utf-8"), std::string::npos);
    const std::string rewritten = FileBytes();
    opened.reset();
    Open();
    EXPECT_EQ(FileBytes(), rewritten) << "a second opening finds nothing to compress";
}

TEST_F(PresetWindow, AMissingFileOpensEmptyAndIsNotDamaged)
{
    KPresetWindow& w = Open();
    EXPECT_FALSE(w.IsFileDamaged());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(w.GetRootNode()->GetChildCount(), 0);
    // Without folders the root node is still there and selected, so the window has a folder to
    // list even when nothing was read.
    EXPECT_EQ(w.GetTree()->GetSelected(), w.GetRootNode());
    // Opening alone must not create the file.
    EXPECT_FALSE(KOS::FileExists(FilePath()));
}

// ---------------------------------------------------------------- rows and buttons

TEST_F(PresetWindow, RowsFollowTheOwnersNamesAndTheButtonsTheRowsAndFolder)
{
    WriteStandardFile();
    KPresetWindow& w = Open();
    // An empty path stands for the root, which can be neither renamed nor deleted. The preset
    // buttons follow the rows and not the elements: "Nameless" holds two presets but has no row,
    // so they are disabled there.
    const struct
    {
        const char* name;
        std::vector<std::string> path;
        std::vector<std::string> rows;
        bool folderButtons;
        bool presetButtons;
    } cases[] = {
        {"the root: no row for the preset without name", {}, {"Alpha", "Unnamed preset", "Beta"}, false, true},
        {"a folder lists its own presets only", {"Pads"}, {"P1", "P2"}, true, true},
        {"a sub-folder", {"Pads", "Soft"}, {"S1"}, true, true},
        {"a folder whose presets all lack a name", {"Nameless"}, {}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The node is looked up by its path of names, starting at the root, so a case does not
        // depend on the folder chosen by the one before.
        SelectFolder(Node(c.path));
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(w.GetRenameButton()->GetEnabledFlag(), c.folderButtons);
        EXPECT_EQ(w.GetDeleteFolderButton()->GetEnabledFlag(), c.folderButtons);
        EXPECT_EQ(w.GetLoadButton()->GetEnabledFlag(), c.presetButtons);
        EXPECT_EQ(w.GetReplaceButton()->GetEnabledFlag(), c.presetButtons);
        EXPECT_EQ(w.GetDeletePresetButton()->GetEnabledFlag(), c.presetButtons);
        // Export and import work on a folder as a whole, so they stay enabled at the root and in a
        // folder without rows.
        EXPECT_TRUE(w.GetExportButton()->GetEnabledFlag());
        EXPECT_TRUE(w.GetImportButton()->GetEnabledFlag());
        // Every row shows the element it stands for.
        for (int32_t i = 0; i < static_cast<int32_t>(c.rows.size()); ++i)
        {
            // A row number is no index into the folder's elements, as presets without a row are
            // skipped. In the root, row 2 leads to "Beta", the fourth preset there.
            KXMLItem* preset = w.GetRowPreset(i);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(preset->GetParent(), Node(c.path)->element);
            EXPECT_EQ(w.GetPresetsList()->GetItemFlags(i), 0x24);
        }
        // One row past the end gives null, so a caller can ask for a row that does not exist and
        // test the result.
        EXPECT_EQ(w.GetRowPreset(static_cast<int32_t>(c.rows.size())), nullptr);
    }
}

TEST_F(PresetWindow, TheOwnerDecidesWhatARowShows)
{
    KXMLItem tree(manager.GetRootName());
    AddPreset(tree, "named", "one");
    // With the usual owner this preset would have no row and the next one would. Here it is the
    // other way round, because the owner looks at "value" and ignores "name".
    tree.AddSubItem(KString("preset"))->SetAttribute(KString("value"), KString("two"));
    tree.AddSubItem(KString("preset"))->SetAttribute(KString("name"), KString("no value"));
    WriteCompressed(tree);
    ValueRowsOwner pictures;
    KPresetManagerT<ValueRowsOwner> other;
    // The name has to match the fixture's manager, whose root is "KTestpresets", so that this
    // manager opens the file written just above.
    other.name = KString("KTest");
    other.owner = &pictures;
    KPresetWindow& w = Open(&other);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#one", "#two"}));
    // Every row is one line, whatever the owner made.
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ(w.GetPresetsList()->GetItem(row)->content->textFormat & 0x10, 0x10);
    EXPECT_TRUE(w.GetLoadButton()->GetEnabledFlag());
}

TEST_F(PresetWindow, TheColumnIsTheWidestRowPlusTen)
{
    KXMLItem tree(manager.GetRootName());
    AddPreset(tree, "x");
    AddPreset(tree, "A considerably longer preset name");
    AddPreset(tree, "mid length");
    WriteCompressed(tree);
    KPresetWindow& w = Open();
    int32_t widest = 0;
    {
        KScopedDrawer drawer(&w);
        ASSERT_NE(drawer.Get(), nullptr);
        for (const char* name : {"x", "A considerably longer preset name", "mid length"})
        {
            int32_t width = 0, height = 0;
            // The names are measured with a drawer of the same window and with 24, the display
            // word that one-line rows use. Another font or format could give another width.
            KContentPainter::GetMinimalSize(KContentDataRef(KString(name), 24), drawer.Get(), width, height);
            widest = std::max(widest, width);
        }
    }
    // If measuring failed and gave zero widths, the check below would compare with a bare 10 and
    // say little, so this is ruled out first.
    EXPECT_GT(widest, 0);
    EXPECT_EQ(w.GetPresetsList()->GetColumnWidth(), widest + 10);
}

TEST_F(PresetWindow, TheRowIndexStaysWhereTheNewFolderHasItElseTheFirstRow)
{
    KXMLItem tree(manager.GetRootName());
    for (const char* name : {"R0", "R1", "R2", "R3", "R4"})
        AddPreset(tree, name);
    KXMLItem* two = AddFolder(tree, "Two");
    AddPreset(*two, "T0");
    AddPreset(*two, "T1");
    WriteCompressed(tree);
    KPresetWindow& w = Open();

    // "Two" has the rows 0 and 1. Row 3 does not exist there and gives way to row 0, while rows 1
    // and 0 exist and stay selected.
    const struct
    {
        int32_t selected;
        int32_t after;
    } cases[] = {{3, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selected);
        // The pass before ended in "Two". Going back to the root first brings back its five rows,
        // without which row 3 could not be selected.
        SelectFolder(w.GetRootNode());
        SelectRow(c.selected);
        ASSERT_EQ(SelectedRow(), c.selected);
        SelectFolder(Node({"Two"}));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"T0", "T1"}));
        EXPECT_EQ(SelectedRow(), c.after);
        // The selected preset must be the new folder's element at that row and not one remembered
        // from the folder left behind.
        EXPECT_EQ(w.GetSelectedPreset(), w.GetRowPreset(c.after));
    }
}

TEST_F(PresetWindow, TheCurrentPresetIsSelectedAtOpening)
{
    WriteStandardFile();
    // CollectPresets order: Alpha, "", (no name), Beta, P1, P2, S1, and the two nameless ones.
    const struct
    {
        int32_t index;
        std::vector<std::string> folder;
        int32_t row;
    } cases[] = {{0, {}, 0}, {3, {}, 2}, {5, {"Pads"}, 1}, {6, {"Pads", "Soft"}, 0}};
    // The index counts through the whole document, the row only within its folder. Index 3 is
    // "Beta" in row 2, since the preset before it has no row, and index 5 is "P2", the second row
    // of "Pads".
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        manager.currentPresetIndex = c.index;
        KPresetWindow& w = Open();
        EXPECT_EQ(w.GetSelectedFolder(), Node(c.folder));
        EXPECT_EQ(SelectedRow(), c.row);
        // No saved state has been loaded in this test, so the preset is still pending. Loading a
        // state uses it up, as the test of the saved row shows.
        EXPECT_NE(w.GetPendingPreset(), nullptr);
        opened.reset();
    }
    // -1 stands for no current preset, 9 is one past the last of the nine and 1000 lies far
    // beyond. All three open at the root with nothing pending.
    for (const int32_t index : {-1, 9, 1000})
    {
        SCOPED_TRACE(index);
        manager.currentPresetIndex = index;
        KPresetWindow& w = Open();
        EXPECT_EQ(w.GetSelectedFolder(), w.GetRootNode());
        EXPECT_EQ(w.GetPendingPreset(), nullptr);
        opened.reset();
    }
}

TEST_F(PresetWindow, SelectPresetItemOpensClosedFoldersAndSelectsTheRow)
{
    WriteStandardFile();
    KPresetWindow& w = Open();
    KPresetTreeNode* pads = Node({"Pads"});
    KPresetTreeNode* soft = Node({"Pads", "Soft"});
    // "Soft" lies inside "Pads", so closing "Pads" hides it. Selecting its preset then has to open
    // the parent again before the folder can be shown.
    pads->SetOpen(false);
    w.GetTree()->Actualise();
    ASSERT_FALSE(w.GetTree()->IsShown(soft));

    // "S1" is the first and sole element in "Soft", so the selection has to change both the folder
    // and the row.
    KXMLItem* s1 = soft->element->GetSubItemAt(0);
    w.SelectPresetItem(s1);
    EXPECT_TRUE(w.GetTree()->IsShown(soft));
    EXPECT_EQ(w.GetSelectedFolder(), soft);
    EXPECT_EQ(w.GetSelectedPreset(), s1);

    // The document root selects the root and leaves the row to the list.
    SelectRow(0);
    w.SelectPresetItem(&w.GetDocument());
    EXPECT_EQ(w.GetSelectedFolder(), w.GetRootNode());
    EXPECT_EQ(Rows().size(), 3u);

    // A folder element selects that folder.
    w.SelectPresetItem(pads->element);
    EXPECT_EQ(w.GetSelectedFolder(), pads);

    // An element outside the document selects no folder: the list falls back to the root.
    KXMLItem stranger(KString("preset"));
    // The selection is cleared first. Otherwise "Pads" would still be selected from the step
    // above, and the fallback to the root would not come into play.
    w.GetTree()->SetSelectedItem(nullptr, false);
    w.SelectPresetItem(&stranger);
    EXPECT_EQ(w.GetSelectedFolder(), w.GetRootNode());
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(PresetWindow, SetCurrentPresetCountsInCollectOrder)
{
    WriteStandardFile();
    KPresetWindow& w = Open();
    // The list is collected from the window's own document, because SetCurrentPreset finds the
    // preset by its element. A copy read from the file would have other pointers.
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(w.GetDocument(), presets);
    // Presets without a row are included. They have an index like the others, so the position in
    // this list and the stored number must agree for all nine.
    for (int32_t i = 0; i < presets.Count(); ++i)
    {
        w.SetCurrentPreset(presets[i]);
        EXPECT_EQ(manager.currentPresetIndex, i);
    }
    // A folder element is in the document but is no preset, so it is not found among the collected
    // ones and the index becomes -1.
    w.SetCurrentPreset(Node({"Pads"})->element);
    EXPECT_EQ(manager.currentPresetIndex, -1);
}

// ---------------------------------------------------------------- the exchange at opening

TEST_F(PresetWindow, TheExchangeRunsWhenItsIntervalHasPassed)
{
    // The times below are all reckoned from the clock that the fixture installs, so the limits can
    // be tested to the second.
    const int64_t now = Exchange::Now();
    const int64_t week = 7 * int64_t(86400);
    const auto at = [](int64_t seconds) { return KDateTime::FromSeconds(seconds).ToText().ToUTF8(); };
    // The interval must be exceeded and not just reached: a difference of 604800 seconds makes no
    // call and 604801 makes one. A missing or unreadable date counts as due, a date in the future
    // does not, and an empty page rules the call out in any case.
    const struct
    {
        const char* name;
        const char* page;
        bool withFile;
        bool withAttribute;
        std::string last;
        int calls;
    } cases[] = {
        {"exactly seven days", "https://exchange.test/page", true, true, at(now - week), 0},
        {"one second more", "https://exchange.test/page", true, true, at(now - week - 1), 1},
        {"one second less", "https://exchange.test/page", true, true, at(now - week + 1), 0},
        {"a later date (the clock was set back)", "https://exchange.test/page", true, true, at(now + 3600), 0},
        {"no attribute", "https://exchange.test/page", true, false, "", 1},
        {"no file at all", "https://exchange.test/page", false, false, "", 1},
        {"a value that does not parse", "https://exchange.test/page", true, true, "yesterday", 1},
        {"an empty page never exchanges", "", true, false, "", 0},
        {"an empty page, even when long overdue", "", true, true, at(now - 100 * week), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file of the case before is removed, or the case without a file would find it and
        // read its date.
        std::filesystem::remove(FilePath());
        if (c.withFile)
        {
            KXMLItem tree(manager.GetRootName());
            if (c.withAttribute)
                tree.SetAttribute(KString("LastOnlineExchange"), KString::FromUTF8(c.last));
            AddPreset(tree, "Mine");
            WriteCompressed(tree);
        }
        manager.exchangeURL = KString::FromUTF8(c.page);
        // A fresh object sets the number of calls back to zero, so each case counts for itself.
        exchange = Exchange();
        KPresetWindow& w = Open();
        EXPECT_EQ(exchange.calls, c.calls);
        if (c.calls > 0)
        {
            EXPECT_EQ(exchange.page, c.page);
            // The exchange is given the parent that was passed to the window and not the preset
            // window itself.
            EXPECT_EQ(exchange.parent, TheWindow());
        }
        // Whether or not the exchange is called, it adds nothing in these cases, so the rows are
        // those of the file.
        EXPECT_EQ(Rows(), c.withFile ? std::vector<std::string>{"Mine"} : std::vector<std::string>{});
        EXPECT_EQ(&w.GetManager(), &manager);
        opened.reset();
    }
}

TEST_F(PresetWindow, TheFileIsReadAgainOnlyWhenTheExchangeAddedPresets)
{
    manager.exchangeURL = KString("https://exchange.test/page");
    // This writes the whole file anew. It serves for the starting state and, further down, for
    // what the exchange does to the file while the window is being opened.
    const auto writeWith = [this](const std::vector<std::string>& names) {
        // The root gets no "LastOnlineExchange", which makes the exchange due in each case of the
        // table.
        KXMLItem tree(manager.GetRootName());
        for (const std::string& name : names)
            AddPreset(tree, name);
        WriteCompressed(tree);
    };
    const struct
    {
        const char* name;
        int32_t added;
        bool fail;
        std::vector<std::string> rows;
    } cases[] = {
        {"presets added", 1, false, {"Mine", "From the exchange"}},
        {"nothing added", 0, false, {"Mine"}},
        {"the server cannot be reached", 1, true, {"Mine"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeWith({"Mine"});
        exchange = Exchange();
        exchange.added = c.added;
        exchange.fail = c.fail;
        // The effect is set in all three cases, also where the rows must stay as they were.
        // Wherever it runs, "From the exchange" in the rows would then give away a needless second
        // read. It refers to locals of this test and must not run after them.
        exchange.effect = [&] { writeWith({"Mine", "From the exchange"}); };
        Open();
        EXPECT_EQ(exchange.calls, 1);
        EXPECT_EQ(Rows(), c.rows);
        opened.reset();
    }
}

TEST_F(PresetWindow, ADamagedFileIsNotHandedToTheExchange)
{
    manager.exchangeURL = KString("https://exchange.test/page");
    // The text breaks off inside an attribute value. It carries no exchange date either, so the
    // exchange would be due, and it is the damage alone that keeps it from being called.
    WriteRaw("<KTestpresets><preset name=\"cut");
    Open();
    EXPECT_EQ(exchange.calls, 0);
    EXPECT_TRUE(opened->IsFileDamaged());
}

TEST(KPresetWindowExchange, DueTestOfTheRootElement)
{
    // The time is passed in as a number, so this test needs neither the fixture's clock nor a
    // window.
    const int64_t now = KDateTime(2026, 1, 10, 8, 0, 0).ToSeconds();
    // With 7 days the limit is 8:00:00 on 3 January: that very second is not yet due, one second
    // earlier is. With 0 days the same rule makes an exchange one second ago due, but not one at
    // this moment or in the future.
    const struct
    {
        const char* last;  // null: no attribute
        int32_t days;
        bool due;
    } cases[] = {
        {nullptr, 7, true},
        {"2026-01-03 08:00:00", 7, false},
        {"2026-01-03 07:59:59", 7, true},
        {"2026-01-09 08:00:00", 1, false},
        {"2026-01-09 07:59:59", 1, true},
        {"2026-01-10 08:00:01", 0, false},
        {"2026-01-10 08:00:00", 0, false},
        {"2026-01-10 07:59:59", 0, true},
        {"not a date", 7, true},
        {"", 7, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.last != nullptr ? c.last : "(none)");
        KXMLItem root(KString("KTestpresets"));
        // Null leaves the attribute out, while the empty text sets it with an empty value. These
        // are two different inputs, and both count as due.
        if (c.last != nullptr)
            root.SetAttribute(KString("LastOnlineExchange"), KString(c.last));
        EXPECT_EQ(KPresetWindow::IsExchangeDue(root, c.days, now), c.due);
    }
}

// ---------------------------------------------------------------- the saved state

TEST_F(PresetWindow, TheSavedRowSurvivesAndTheCurrentPresetWinsOverIt)
{
    WriteStandardFile();
    // A current preset would win over the saved folder and row, so there must be none while the
    // state is saved and read back.
    manager.currentPresetIndex = -1;
    Open();
    SelectFolder(Node({"Pads"}));
    SelectRow(1);
    ASSERT_EQ(SelectedRow(), 1);
    // Closing the window is what writes the state file. The check below makes sure that it exists
    // before the reopened window is judged by it.
    CloseWindow();
    ASSERT_TRUE(KOS::FileExists(Folder() + "/KTestpresets.winstate"));

    // Without a current preset the saved folder and row come back.
    Open();
    EXPECT_EQ(opened->GetSelectedFolder(), Node({"Pads"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"P1", "P2"}));
    // The row depends on the folder: row 1 means "P2" only once the list shows the rows of "Pads".
    // Folder, rows and selected row are therefore checked together.
    EXPECT_EQ(SelectedRow(), 1);
    opened.reset();

    // The owner's current preset ("Beta", row 2 of the root) wins over the saved state.
    manager.currentPresetIndex = 3;
    Open();
    EXPECT_EQ(opened->GetSelectedFolder(), opened->GetRootNode());
    // Index 3 is "Beta", and the unnamed element before it has no row. Had the saved state won,
    // the folder would be "Pads" and the row 1.
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(opened->GetPendingPreset(), nullptr) << "the first state load uses the pending preset up";
}

// The first element of the name below the item, depth first.
const KXMLItem* FindElement(const KXMLItem& item, const std::string& name)
{
    // A child's whole subtree is searched before the next child, so the first match in document
    // order is returned. The item passed in is not compared itself.
    for (const KXMLItem* child : item.GetSubItems())
    {
        if (child->GetName().ToUTF8() == name)
            return child;
        if (const KXMLItem* found = FindElement(*child, name))
            return found;
    }
    return nullptr;
}

TEST_F(PresetWindow, TheTreeSavesTheSelectedPathAndTheOpenFolders)
{
    WriteStandardFile();
    manager.currentPresetIndex = -1;
    Open();
    SelectFolder(Node({"Pads", "Soft"}));
    // One folder is closed so that the saved state holds both kinds. "Pads" and "Soft" stay open,
    // as folders start out.
    Node({"Nameless"})->SetOpen(false);
    CloseWindow();

    KXMLItem state;
    ASSERT_TRUE(state.LoadFromFile(KString::FromUTF8(Folder() + "/KTestpresets.winstate")));
    // The element is searched by name at any depth, so the test does not depend on how the window
    // nests the states of its controls.
    const KXMLItem* tree = FindElement(state, "tree");
    ASSERT_NE(tree, nullptr);
    // The root has no item of its own; its open state stands on the tree element.
    EXPECT_EQ(KTestXML::Attr(*tree, "open"), "1");
    const KXMLItem* selected = tree->FindSubItem(KString("selected"));
    ASSERT_NE(selected, nullptr);
    std::vector<std::string> path;
    // The path holds one step per folder from the top down and leaves the root out, so "Soft"
    // takes two steps.
    for (const KXMLItem* step : selected->GetSubItems())
        path.push_back(step->GetName().ToUTF8() + "=" + KTestXML::Attr(*step, "id"));
    EXPECT_EQ(path, (std::vector<std::string>{"item=Pads", "item=Soft"}));
    // Open folders only, nested as the folders are; the closed one is left out.
    std::vector<std::string> open;
    for (const KXMLItem* item : tree->GetSubItems())
    {
        // The "selected" element lies beside the folder items and is skipped here, as it describes
        // the path and not an open folder.
        if (item->GetName().ToUTF8() != "item")
            continue;
        open.push_back(KTestXML::Attr(*item, "id") + ":" + KTestXML::Attr(*item, "open"));
        // Two levels are enough for this document, because "Soft" has no folders below it.
        for (const KXMLItem* inner : item->GetSubItems())
            open.push_back(KTestXML::Attr(*item, "id") + "/" + KTestXML::Attr(*inner, "id") + ":" +
                           KTestXML::Attr(*inner, "open"));
    }
    EXPECT_EQ(open, (std::vector<std::string>{"Pads:1", "Pads/Soft:1"}));

    // Reopened: the same folder, Nameless closed, the others open.
    Open();
    EXPECT_EQ(opened->GetSelectedFolder(), Node({"Pads", "Soft"}));
    // "Nameless" had no item in the state, and a missing item is read back as closed, although a
    // newly loaded folder starts open.
    EXPECT_FALSE(Node({"Nameless"})->IsOpen());
    EXPECT_TRUE(Node({"Pads"})->IsOpen());
}

TEST_F(PresetWindow, TheSavedPathPicksTheFirstOfTwoFoldersOfOneName)
{
    KXMLItem tree(manager.GetRootName());
    AddPreset(*AddFolder(tree, "Same"), "first");
    AddPreset(*AddFolder(tree, "Same"), "second");
    WriteCompressed(tree);
    manager.currentPresetIndex = -1;
    Open();
    // The second folder is taken by its position, as a path of names cannot tell the two apart.
    SelectFolder(opened->GetRootNode()->GetChildNode(1));
    ASSERT_EQ(Rows(), (std::vector<std::string>{"second"}));
    CloseWindow();
    Open();
    // The state stores names only, so both folders give the path "Same". Reading it back stops at
    // the first match, and the choice of the second folder is lost.
    EXPECT_EQ(opened->GetSelectedFolder(), opened->GetRootNode()->GetChildNode(0));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"first"}));
}

TEST_F(PresetWindow, ARenamedFolderGivesWayToItsParent)
{
    KXMLItem tree(manager.GetRootName());
    KXMLItem* outer = AddFolder(tree, "Outer");
    AddPreset(*AddFolder(*outer, "Inner"), "deep");
    WriteCompressed(tree);
    manager.currentPresetIndex = -1;
    Open();
    SelectFolder(Node({"Outer", "Inner"}));
    CloseWindow();

    // The file is changed between closing and reopening, so the saved path "Outer", "Inner" meets
    // a document in which the second name no longer exists.
    std::unique_ptr<KXMLItem> changed = ReadDocument();
    // The first element of the root is "Outer" and its first element is "Inner". The indices hold
    // because neither has another element before it.
    changed->GetSubItemAt(0)->GetSubItemAt(0)->SetAttribute(KString("Name"), KString("Renamed"));
    WriteDocument(*changed);
    Open();
    // The path is followed as far as its names are found. "Outer" still matches and "Inner" does
    // not, so the selection ends at "Outer" and not at the root.
    EXPECT_EQ(opened->GetSelectedFolder(), Node({"Outer"}));
}

TEST_F(PresetWindow, TheStateFileStaysInTheStateFolderWhateverTheManagerIsCalled)
{
    // The first three names hold separators or parent steps that would lead to another folder if
    // they were used as a path unchanged. The last is an ordinary name, which must keep working as
    // well.
    for (const char* name : {"../../escape", "a/b", "..", "KTest"})
    {
        SCOPED_TRACE(name);
        Manager other;
        other.name = KString(name);
        other.owner = &owner;
        // The window is a local declared after its manager, so it is destroyed first in each pass
        // and does not outlive the manager it refers to.
        KPresetWindow w(other, TheWindow());
        const std::filesystem::path state(w.GetStateFileName().ToUTF8());
        // The parent folder is compared as a whole, so a file in a subfolder of the state folder
        // would fail just like one outside it.
        EXPECT_EQ(state.parent_path().string(), Folder());
        EXPECT_EQ(state.filename().string().find(".."), std::string::npos);
        EXPECT_EQ(state.extension().string(), ".winstate");
    }
}

// ---------------------------------------------------------------- a deep folder tree

TEST_F(PresetWindow, ATreeTenThousandFoldersDeepPaintsAndSavesItsState)
{
    constexpr int Levels = 10000;
    KXMLItem document(KString("KTestpresets"));
    KXMLItem* folder = &document;
    // The folders all have the same name, but each has a single child folder, so a saved path of
    // names still leads to one place.
    for (int i = 0; i < Levels; ++i)
        folder = AddFolder(*folder, "F");
    auto* tree = new KPresetTreeControl(TheWindow(), KString("deep"));
    // With this flag the tree owns its root node, which is why the node created below is not
    // deleted in this test.
    tree->SetOwnsRootFlag(true);
    auto* root = new KPresetTreeNode();
    root->LoadFolder(&document);
    tree->SetRoot(root);
    tree->SetShowRootFlag(true);
    TheWindow()->SetClientControl(tree);
    Relayout();
    KPresetTreeNode* deepest = root->FindByElement(folder);
    ASSERT_NE(deepest, nullptr);
    tree->SetSelectedItem(deepest, false);
    // Showing the deepest node makes the picture below deal with a row at the far end of the tree
    // and not just with the first few.
    tree->EnsureVisible(deepest);
    Pump();
    KBitmap shown = Picture(tree);
    // The content of the picture is not compared; what counts is that painting a tree of this
    // depth comes to an end and gives a picture.
    EXPECT_GT(shown.GetWidth(), 0);
    KXMLItem state(KString("tree"));
    EXPECT_TRUE(tree->SaveState(&state));
    ASSERT_NE(state.FindSubItem(KString("selected")), nullptr);
    // The path has one step for each folder below the root, which makes 10000, and the root itself
    // is not counted.
    EXPECT_EQ(state.FindSubItem(KString("selected"))->GetSubItemCount(), Levels);
    tree->LoadState(&state);
    // Loading has to follow all 10000 steps to end at the same node. Stopping early would select a
    // folder further up.
    EXPECT_EQ(tree->GetSelected(), deepest);
}

TEST_F(PresetWindow, AFileNestedBeyondTheReadersDepthOpensAsDamagedAndIsKept)
{
    std::string text = "<KTestpresets>";
    // The tags are put together as text, since the point is what happens when the reader meets
    // this depth in a file. Each opening tag gets its closing one, so the nesting is the one thing
    // wrong with it.
    for (int i = 0; i < 300; ++i)
        text += "<Directory Name=\"d\">";
    for (int i = 0; i < 300; ++i)
        text += "</Directory>";
    text += "</KTestpresets>";
    WriteRaw(text);
    KPresetWindow& w = Open();
    EXPECT_TRUE(w.IsFileDamaged());
    // A document that could not be read to its end must not show up in part, so the root has no
    // folders at all.
    EXPECT_EQ(w.GetRootNode()->GetChildCount(), 0);
    // The file must keep its bytes. Opening would otherwise replace the presets in it with the
    // empty document that the window shows.
    EXPECT_EQ(FileBytes(), text);
}

}  // namespace

namespace
{

// ---------------------------------------------------------------- a reviewed picture

TEST_F(PresetWindow, Picture)
{
    WriteStandardFile();
    // "P1" in "Pads": the folder and its row selected, the sub-folder "Soft" shown below it.
    manager.currentPresetIndex = 4;
    // Index 4 is "P1", after the four presets of the root, one of which has no row. The current
    // preset thus selects both the folder and the row for the picture.
    Open();
    KBitmap whole;
    ASSERT_TRUE(system->CopyWindowBitmap(opened.get(), whole));
    // The folders and the presets down to the button rows (the buttons' built-in icons of the
    // plain style are placeholders).
    const int32_t height = opened->GetLoadButton()->GetWindowPositionY();
    // The height comes from the position of the load button. Zero would mean that the window was
    // not laid out, and the comparison would have nothing to look at.
    ASSERT_GT(height, 0);
    KBitmap shown(whole.GetWidth(), height);
    // The rows above the buttons are copied pixel by pixel over the full width, so a change to the
    // button icons does not affect the comparison.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < whole.GetWidth(); ++x)
            shown.At(x, y) = whole.At(x, y);
    KTestPictures::Check(shown, "presets/window", "window");
}

}  // namespace
