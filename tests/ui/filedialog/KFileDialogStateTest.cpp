// The file dialog's remembered state: what it writes and in which order, the next opening coming
// back to the folder, file and filter, presets that win over it, and hostile states; the getters
// and the file selector on its own.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "common/KTestXML.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "ui/filedialog/KFileDialogTestSupport.h"
#include "ui/window/KXmlLoader.h"

using namespace KFileDialogTests;

namespace
{

// Dialogs and bare selectors are built over the fixture's folder tree to check what SaveState
// writes, what LoadState accepts and how file names are completed. State travels in two ways: in a
// KXMLItem handed straight to SaveState and LoadState, or through the run of one dialog followed
// by a second dialog with the same id. Expected paths start from Root(), so the place of the
// temporary folder does not matter. The selector tests put a KFileSelector into the fixture's main
// window with no dialog around it and use its getters and events directly.
class FileDialogState : public Fixture
{
};

// The caller only searches the result for names, so the order of the returned vector carries no
// meaning here.
std::vector<std::string> AttributeNames(const KXMLItem& element)
{
    std::vector<std::string> names;
    for (int i = 0; i < element.GetAttributeCount(); ++i)
        names.push_back(element.GetAttributeAt(i).name.ToUTF8());
    return names;
}

// Keeps the element order and repeats duplicate names, so comparing the whole vector catches a
// missing, an extra and a swapped sub-element alike.
std::vector<std::string> SubItemNames(const KXMLItem& element)
{
    std::vector<std::string> names;
    for (int i = 0; i < element.GetSubItemCount(); ++i)
        names.push_back(element.GetSubItemAt(i)->GetName().ToUTF8());
    return names;
}

TEST_F(FileDialogState, TheStateHoldsItsKeysInOrderAndFilterIndexOnlyWithTwoFilters)
{
    for (int count : {0, 1, 2})
    {
        SCOPED_TRACE(count);
        KFileFilterList filters;
        // The two conditions add up: a count of 2 holds Bands and then Text, so Bands is the first
        // filter whenever there is one.
        if (count >= 1)
            filters.Add(new KFileFilter(KString("Bands"), KString("keqb")));
        if (count >= 2)
            filters.Add(new KFileFilter(KString("Text"), KString("txt")));
        // With a count of 0 the dialog gets a null pointer, so that round covers a dialog without
        // a list, not one with an empty list.
        KFileDialog dialog(KString("order"), true, Title("Save"), count > 0 ? &filters : nullptr, KRoot(), 0x76);
        ASSERT_TRUE(dialog.SetPath(KString("sub"), false));
        dialog.GetFileNameEdit()->SetText(KString("take"));
        KXMLItem state(KString("ControlState"));
        EXPECT_TRUE(dialog.SaveState(&state));
        // Sub-elements keep their order; attributes are kept by name.
        EXPECT_EQ(SubItemNames(state), (std::vector<std::string>{"Selector", "Custom"}));
        const std::vector<std::string> names = AttributeNames(state);
        const auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
        EXPECT_EQ(has("filterindex"), count >= 2);
        EXPECT_TRUE(has("Path"));
        EXPECT_TRUE(has("FileName"));
        EXPECT_EQ(S(state.GetAttributeOrDefault(KString("Path"), KString())), Root() + "/sub");
        // With two filters the first one is still current, so its single pattern completes the
        // name just as with one filter: "take" is saved as "take.keqb" for counts 1 and 2 and
        // unchanged for 0.
        EXPECT_EQ(state.GetAttributeOrDefault(KString("FileName"), KString()),
                  KString(count >= 1 ? "take.keqb" : "take"));
    }
}

TEST_F(FileDialogState, TheNextOpeningComesBackToFolderFileAndFilter)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"Text", "txt"}});
    {
        // The block ends the first dialog's life before the next one with the same id is built, so
        // what the second shows must have come through the remembered state and not from a live
        // dialog.
        KFileDialog first(KString("remembered"), false, Title("Open"), &filters, KRoot(), 0x76);
        KFileListBox* list = first.GetSelector()->GetFileList();
        // The filter has to be chosen first: "e.txt" is a row only under Text, and under Bands
        // there would be nothing to click.
        Run(first, {[&] { first.ChooseFilter(1); },
                    [&] { EXPECT_TRUE(ClickFolder(first.GetSelector()->GetTree(), "sub")); }, Pause(),
                    [&] { EXPECT_TRUE(ClickRow(list, "e.txt")); }, Pause(), [&] { ClickCentre(first.GetOkButton()); }});
        EXPECT_EQ(S(first.GetSelectedPath()), Root() + "/sub/e.txt");
    }
    KFileDialog next(KString("remembered"), false, Title("Open"), &filters, KRoot(), 0x76);
    std::string directory, file;
    // Neither -1 nor the empty strings match an expected value, so the checks fail if the step
    // that fills them never runs.
    int32_t filter = -1;
    // The values are copied while the dialog is running, so they show what the opening restored
    // and not what closing left behind.
    Run(next, {Pause(), [&] {
                   directory = S(next.GetDirectory());
                   file = next.GetFileName().ToUTF8();
                   filter = next.GetFilterIndex();
               }});
    EXPECT_EQ(directory, Root() + "/sub");
    EXPECT_EQ(file, "e.txt");
    EXPECT_EQ(filter, 1);
}

TEST_F(FileDialogState, FixedPresetsWinOverTheRememberedState)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}});
    // One saved state, folder "sub" and file "d.keqb", is loaded in every case; only the presets
    // made before loading differ.
    KXMLItem state(KString("ControlState"));
    {
        KFileDialog first(KString("presets"), true, Title("Save"), &filters, KRoot(), 0x76);
        ASSERT_TRUE(first.SetPath(KString("sub"), false));
        first.SetFileName(KString("d.keqb"), false);
        first.SaveState(&state);
    }
    // The folder is relative to the root, with an empty string for the root itself. The field is
    // the text shown without the single pattern, so "d" stands for "d.keqb" from the state and "b"
    // for the preset "b.keqb".
    const struct
    {
        const char* name;
        bool presetPath, fixedPath, presetFile, fixedFile;
        const char* folder;
        const char* field;
    } cases[] = {
        {"nothing preset", false, false, false, false, "/sub", "d"},
        {"path not fixed", true, false, false, false, "/sub", "d"},
        {"path fixed", true, true, false, false, "", "d"},
        {"file fixed", false, false, true, true, "/sub", "b"},
        {"both fixed", true, true, true, true, "", "b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KFileDialog dialog(KString("presets"), true, Title("Save"), &filters, KRoot(), 0x76);
        if (c.presetPath)
        {
            // A single slash names the dialog's root, not that of the file system. Fixed, it
            // survives the loading; not fixed, it gives way to "sub" from the state.
            ASSERT_TRUE(dialog.SetPath(KString("/"), c.fixedPath));
        }
        if (c.presetFile)
            dialog.SetFileName(KString("b.keqb"), c.fixedFile);
        // The order matters: the state is loaded over presets already made, and only then does the
        // fixed flag decide whether a loaded value may replace them.
        dialog.LoadState(&state);
        EXPECT_EQ(S(dialog.GetDirectory()), c.folder[0] == 0 ? Root() : Root() + c.folder);
        EXPECT_EQ(dialog.GetFileNameEdit()->GetText().ToUTF8(), c.field);
    }
}

// Each state is loaded into a fresh dialog, which must end with a valid filter index, a folder
// inside the root and a path free of "..", whatever the state asked for.
TEST_F(FileDialogState, HostileStatesAreClampedOrRefused)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"Text", "txt"}, {"All", ""}});
    const struct
    {
        // The selected items are folder names followed downwards from the root: with "sub" and
        // "gone" the walk stays at "sub", the last one found. A refused file name does not cost a
        // good folder either, so the case with "passwd" still enters "sub".
        const char* xml;
        // Three filters make 2 the last valid index. 99 and the twenty-digit number, too large
        // even for 64 bits, end at 2, while -5 and the text "abc" end at 0.
        int32_t filter;
        const char* folder;  // relative to the root; "-" when nothing is selected
    } cases[] = {
        {"<s filterindex='99'/>", 2, "-"},
        {"<s filterindex='-5'/>", 0, "-"},
        {"<s filterindex='abc'/>", 0, "-"},
        {"<s filterindex='99999999999999999999'/>", 2, "-"},
        {"<s Path='../..'/>", 0, "-"},
        {"<s Path='/etc'/>", 0, "-"},
        {"<s Path='sub/../../..'/>", 0, "-"},
        {"<s Path='gone/away'/>", 0, "-"},
        {"<s Path='.hidden'/>", 0, "-"},
        {"<s Path='sub' FileName='../../etc/passwd'/>", 0, "/sub"},
        {"<s FileName='a/b'/>", 0, "-"},
        {"<s><Selector><splitter><DirectoryTree><selected><item id='..'/><item id='..'/></selected></DirectoryTree>"
         "</splitter></Selector></s>",
         0, "-"},
        {"<s><Selector><splitter><DirectoryTree><selected><item id='sub'/><item id='gone'/></selected>"
         "</DirectoryTree><FileList selected='999999'/></splitter></Selector></s>",
         0, "/sub"},
        {"<s><Selector/><Custom/><Selector><splitter rows0='-1e308' columns0='nan'/></Selector></s>", 0, "-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        KFileDialog dialog(KString("hostile"), true, Title("Save"), &filters, KRoot(), 0x76);
        std::unique_ptr<KXMLItem> state = KTestXML::ParseXml(c.xml);
        dialog.LoadState(state.get());
        EXPECT_EQ(dialog.GetFilterIndex(), c.filter);
        const std::string shown = S(dialog.GetDirectory());
        // No directory and the root itself are both accepted here, since either way the state has
        // led the dialog nowhere.
        if (std::string(c.folder) == "-")
            EXPECT_TRUE(shown.empty() || shown == Root()) << shown;
        else
            EXPECT_EQ(shown, Root() + c.folder);
        const std::string path = S(dialog.GetSelectedPath());
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the path begins with the root.
        EXPECT_TRUE(path.empty() || path.rfind(Root(), 0) == 0) << path;
        // The check for the beginning is not enough: the root followed by "/../x" begins with the
        // root and still leaves it.
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
    }
}

TEST_F(FileDialogState, RandomStatesNeverLeadOutOfTheRoot)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"Text", "txt"}});
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // comes back on every run. Adding or moving a draw changes all the states after it.
    std::mt19937 random(20240611);
    const char* pieces[] = {"..", ".", "sub", "/", "gone", ".hidden", "deeper", "e.txt", "%", "\\", "b.keqb", ""};
    for (int round = 0; round < 200; ++round)
    {
        // Joins zero to four pieces, each followed by a slash about half the time: "sub" with a
        // slash and ".." without one give "sub/..", while "sub" and "gone" without slashes run
        // together as "subgone".
        auto text = [&] {
            std::string t;
            const int n = int(random() % 5);
            for (int i = 0; i < n; ++i)
            {
                t += pieces[random() % std::size(pieces)];
                if (random() % 2)
                    t += "/";
            }
            return t;
        };
        KXMLItem state(KString("s"));
        state.SetAttribute(KString("Path"), K(text()));
        state.SetAttribute(KString("FileName"), K(text()));
        // The conversion to int comes before the subtraction, as 3 - 5 in unsigned arithmetic
        // would wrap round to a huge number. The result runs from -5 to 5, and only 0 and 1 name a
        // filter.
        state.SetAttribute(KString("filterindex"), KString::FromUTF8(std::to_string(int(random() % 11) - 5)));
        // The nesting is the one the hand-written states above use for the tree's selection.
        // AddSubItem returns the new child, which lets the chain go one level down with each call.
        KXMLItem* selected = state.AddSubItem(KString("Selector"))
                                 ->AddSubItem(KString("splitter"))
                                 ->AddSubItem(KString("DirectoryTree"))
                                 ->AddSubItem(KString("selected"));
        // The number of items is drawn once, before the loop; drawn in the condition it would
        // change on each pass. Zero leaves an empty "selected" element, which is a case of its
        // own.
        for (int i = int(random() % 4); i > 0; --i)
            selected->AddSubItem(KString("item"))->SetAttribute(KString("id"), K(pieces[random() % std::size(pieces)]));
        KFileDialog dialog(KString("random"), random() % 2 == 0, Title("File"), &filters, KRoot(), 0x76);
        dialog.LoadState(&state);
        // Assertions end the test at the first bad state, so the message shown belongs to the
        // round that broke the rule.
        ASSERT_GE(dialog.GetFilterIndex(), 0);
        ASSERT_LT(dialog.GetFilterIndex(), 2);
        const std::string path = S(dialog.GetSelectedPath());
        ASSERT_TRUE(path.empty() || path.rfind(Root(), 0) == 0) << path;
        // The slashes make this match a whole path segment, so a file name that merely has two
        // dots in it does not fail.
        ASSERT_EQ(path.find("/../"), std::string::npos) << path;
        ASSERT_EQ(path.find("/.hidden/"), std::string::npos) << path;
    }
}

TEST_F(FileDialogState, GetFileNameCompletesOnlyASinglePattern)
{
    // A name is completed only if the filter has exactly one pattern and the name does not end in
    // it yet. Case is ignored, so "band.Keqb" keeps its spelling; "keqb;txt" offers two patterns
    // and none is picked; an empty name stays empty.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> filters;
        const char* typed;
        const char* result;
    } cases[] = {
        {{{"Bands", "keqb"}}, "band", "band.keqb"},
        {{{"Bands", "keqb"}}, "band.keqb", "band.keqb"},
        {{{"Bands", "keqb"}}, "band.Keqb", "band.Keqb"},
        {{{"Bands", "keqb"}}, "band.keqb.keqb", "band.keqb.keqb"},
        {{{"Bands", "keqb"}}, "", ""},
        {{{"Two", "keqb;txt"}}, "band", "band"},
        {{{"All", ""}}, "band", "band"},
        {{}, "band", "band"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The dialog gets this list's address. Declared first, the list is destroyed last and
        // stays valid for the dialog's whole life.
        KFileFilterList filters;
        for (const auto& [name, patterns] : c.filters)
            filters.Add(new KFileFilter(KString(name), KString(patterns)));
        KFileDialog dialog(KString("names"), true, Title("Save"), c.filters.empty() ? nullptr : &filters, KRoot(),
                           0x76);
        dialog.GetFileNameEdit()->SetText(KString(c.typed));
        EXPECT_EQ(dialog.GetFileName().ToUTF8(), c.result);
        // An empty name selects the folder itself, so the path is then the root with no slash
        // after it.
        EXPECT_EQ(S(dialog.GetSelectedPath()), std::string(c.result).empty() ? Root() : Root() + "/" + c.result);
    }
}

TEST_F(FileDialogState, SetFileNameShowsTheNameWithoutTheSinglePattern)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}});
    KFileDialog dialog(KString("setname"), true, Title("Save"), &filters, KRoot(), 0x76);
    EXPECT_TRUE(dialog.SetFileName(KString("c.KEQB"), false));
    KEdit* field = dialog.GetFileNameEdit();
    EXPECT_EQ(field->GetText(), KString("c"));
    int32_t first = -1, last = -1;
    EXPECT_TRUE(field->GetSelectionRange(first, last));
    // The range 0 to 0 is empty and lies at the start: setting a name leaves none of its text
    // selected. Both variables began at -1, so the zeros were written by the call.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(dialog.GetSelector()->GetFileName(), KString("c.keqb")) << "selected without regard to case";
    EXPECT_TRUE(dialog.GetSelector()->GetSaveStateEnabledFlag());
    // A name that does not end in the single pattern is shown whole. Passing true also turns off
    // the selector's saving of its state, which the call with false above left on.
    EXPECT_TRUE(dialog.SetFileName(KString("notes.txt"), true));
    EXPECT_EQ(field->GetText(), KString("notes.txt"));
    EXPECT_FALSE(dialog.GetSelector()->GetSaveStateEnabledFlag());
}

TEST_F(FileDialogState, TheWindowIsAThirdOfTheWorkAreaAndCarriesItsHelp)
{
    KFileDialog dialog(KString("window"), false, Title("Open here"), nullptr, KString(), 0x76);
    const KRect work = KControl::GetScreenWorkArea(nullptr);
    // With an empty work area a third of it would be about zero, and the width check below would
    // pass for any window.
    ASSERT_FALSE(work.IsEmpty());
    EXPECT_EQ(dialog.GetCaption(), KString("Open here"));
    // The edges of a KRect are inclusive, hence the + 1: a work area from 0 to 1919 is 1920 wide
    // and asks for at least 640.
    EXPECT_GE(dialog.GetSizeX(), (work.right - work.left + 1) / 3);
    EXPECT_EQ(dialog.GetHelpFlags() & KControl::HelpButton, 0);
    EXPECT_FALSE(dialog.GetSaveSubControlStateFlag());
    EXPECT_EQ(dialog.GetDialogFlags(), KFileDialog::FlagAskRewrite);
    EXPECT_NE(dialog.GetHelp().ToUTF8().find("File selection window"), std::string::npos);
    EXPECT_EQ(dialog.GetRootDirectory(), KString());
    EXPECT_EQ(dialog.GetFilterButton(), nullptr);
    EXPECT_EQ(dialog.GetOkButton()->GetContent()->pictureNumber, 29);
    // A modal value is what the run returns, so a click on Cancel gives 2. The OK button carries 0
    // because its click may first have to ask a question or refuse.
    EXPECT_EQ(dialog.GetCancelButton()->GetModalValue(), 2);
    EXPECT_EQ(dialog.GetOkButton()->GetModalValue(), 0) << "ok decides itself whether the dialog closes";
}

// ---------------------------------------------------------------- the selector on its own

class FileSelector : public Fixture
{
};

TEST_F(FileSelector, TheListFollowsTheTreeAndAMissingFolderDisablesIt)
{
    auto* selector = new KFileSelector(main, KString("sel"), KRoot(), nullptr, 0x76);
    Relayout();
    EXPECT_EQ(selector->GetRootDirectory(), KRoot());
    selector->Refresh(KString("notes.txt"));
    EXPECT_EQ(selector->GetFileName(), KString("notes.txt"));
    selector->SetDirectory(KString("sub"), KString("e.txt"));
    EXPECT_EQ(S(selector->GetDirectory()), Root() + "/sub");
    EXPECT_EQ(selector->GetFileName(), KString("e.txt"));
    EXPECT_TRUE(selector->GetFileList()->GetFlag(KControl::FlagEnabled));
    // The current folder disappears without the selector being told. The refresh must notice this,
    // disable the list and drop both the rows and the name "e.txt" instead of showing what is
    // gone.
    ASSERT_TRUE(KOS::RemoveTree(Root() + "/sub"));
    selector->Refresh(KString());
    EXPECT_FALSE(selector->GetFileList()->GetFlag(KControl::FlagEnabled));
    EXPECT_EQ(selector->GetFileList()->GetItemCount(), 0);
    EXPECT_EQ(selector->GetFileName(), KString());
}

TEST_F(FileSelector, ItsOptionsShapeItsParts)
{
    const KFileFilterList one = Filters({{"Bands", "keqb"}});
    const KFileFilterList two = Filters({{"Bands", "keqb;txt"}});
    // The first and third rows differ only in 0x40: with it a filter of one pattern turns the
    // list's icons off, without it they stay. The second row shows that two patterns keep them
    // even with 0x40.
    const struct
    {
        uint32_t options;
        const KFileFilterList* filters;
        bool splitter, listIcons, treeIcons, captions;
    } cases[] = {
        {0x76, &one, true, false, true, false},
        {0x76, &two, true, true, true, false},
        {0x36, &one, true, true, true, false},
        {0x01, nullptr, true, false, false, true},
        {0x80 | 0x20, nullptr, false, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        auto* selector = new KFileSelector(main, KString("opt"), KRoot(), c.filters, c.options);
        EXPECT_EQ(selector->GetSplitter() != nullptr, c.splitter);
        // Without the splitter the tree still exists and is only hidden, so GetTree() can be used
        // in every row of the table.
        EXPECT_EQ(selector->GetTree()->GetVisibleFlag(), c.splitter);
        EXPECT_EQ(selector->GetFileList()->GetShowIcons(), c.listIcons);
        EXPECT_EQ(selector->GetTree()->GetId(), KString("DirectoryTree"));
        EXPECT_EQ(selector->GetFileList()->GetId(), KString("FileList"));
        // Two booleans are compared, so a caption that appears where none is wanted fails as well
        // as a missing one.
        EXPECT_EQ(selector->GetTree()->GetCaption() == KString("Directory tree"), c.captions);
        EXPECT_EQ(selector->GetFileList()->GetCaption() == KString("Available files"), c.captions);
        EXPECT_EQ(selector->GetTree()->GetMinimalVisibleRows(), 4);
        // The selector passes the number on to both the tree and the list, replacing the 4 the
        // tree starts with.
        selector->SetMinVisibleRows(9);
        EXPECT_EQ(selector->GetTree()->GetMinimalVisibleRows(), 9);
        EXPECT_EQ(selector->GetFileList()->GetMinimalVisibleRows(), 9);
        EXPECT_TRUE(selector->HasHelp());
        KXMLItem help(KString("help"));
        selector->GetHelpText(&help);
        EXPECT_EQ(help.GetAttributeOrDefault(KString("controlname"), KString()), KString("File selector"));
        // Deleted within the round, so the next selector with the same id and parent does not meet
        // this one.
        delete selector;
    }
}

TEST_F(FileSelector, AMissingRootIsCreated)
{
    // Two levels are missing, so the folder in between has to be created too.
    const std::string root = Root() + "/new/root";
    auto* selector = new KFileSelector(main, KString("made"), K(root), nullptr, 0x76);
    EXPECT_TRUE(KOS::IsDirectory(root));
    EXPECT_TRUE(selector->GetFileList()->GetFlag(KControl::FlagEnabled));
    delete selector;
}

TEST_F(FileSelector, TheElementMakesOneWithTheDefaultOptions)
{
    Load("<w><fileselector id='fromxml'/></w>");
    // The cast gives null both when no control has this id and when the one found is of another
    // type, so a single assertion covers both.
    auto* selector = dynamic_cast<KFileSelector*>(Find("fromxml"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetOptions(), 0x76u);
    EXPECT_EQ(selector->GetRootDirectory(), KString());
    EXPECT_NE(selector->GetSplitter(), nullptr);
}

TEST_F(FileSelector, ClicksAndDoubleClicksAreReported)
{
    auto* selector = new KFileSelector(main, KString("events"), KRoot(), nullptr, 0x76);
    // The size and the window's rectangle have to agree: with inclusive edges a width of 600 runs
    // from 0 to 599 and a height of 300 from 0 to 299.
    main->SetSizeFields(600, 300);
    system->SetBounds(main, KRect{0, 0, 599, 299});
    Relayout();
    // Each event has its own counter, so a notification sent through the wrong event shows up as a
    // wrong number.
    struct Counter : KEventTarget
    {
        int clicked = 0, activated = 0, changed = 0;
        void Clicked(KOnNotifyParams*) { ++clicked; }
        void Activated(KOnNotifyParams*) { ++activated; }
        void Changed(KOnNotifyParams*) { ++changed; }
    } counter;
    selector->OnFileClicked().AddHandler(&counter, &Counter::Clicked);
    selector->OnFileActivated().AddHandler(&counter, &Counter::Activated);
    selector->OnDirectoryChanged().AddHandler(&counter, &Counter::Changed);
    KFileListBox* list = selector->GetFileList();
    ASSERT_TRUE(ClickRow(list, "notes.txt"));
    Pump();
    EXPECT_EQ(counter.clicked, 1);
    EXPECT_EQ(counter.activated, 0);
    // The clock is not advanced between this click and the one before on the same row, and the
    // pair counts as a double click: activated goes from 0 to 1.
    ASSERT_TRUE(ClickRow(list, "notes.txt"));
    Pump();
    EXPECT_EQ(counter.activated, 1);
    // Moves the headless clock on, so that the click on the folder stands apart from the two
    // clicks before it.
    headless->AdvanceTime(1000);
    ASSERT_TRUE(ClickFolder(selector->GetTree(), "sub"));
    Pump();
    EXPECT_EQ(counter.changed, 1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"d.keqb", "e.txt"}));
}

}  // namespace
