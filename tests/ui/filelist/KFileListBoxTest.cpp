// The file list: what a reading of a folder shows and in which order, the queries on the current
// entry, renaming and deleting through the prompts (scripted), odd names, and a folder of 100,000
// entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/lists/KFileListBox.h"
#include "ui/lists/KMessageDialogWindow.h"

using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{
KString K(const std::string& path) { return KFileNameFromSystem(path); }
// The way back from K. The test of odd names compares the result with the original bytes,
// including a name that is not valid UTF-8, so the two conversions together must lose nothing.
std::string S(const KString& text) { return KFileNameToSystem(text); }

// The shown texts in order, folders marked with a trailing "/".
std::vector<std::string> Rows(KFileListBox* list)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
    {
        const KFileListBoxItem* item = list->GetItem(i);
        // The display text is used here, not the file name: with a single pattern "b.wav" is shown
        // as "b". Tests that need the real name ask the item's GetName.
        rows.push_back(item->displayText.ToUTF8() + (item->IsFolder() ? "/" : ""));
    }
    return rows;
}

KFileFilterList Filters(std::initializer_list<std::pair<const char*, const char*>> made)
{
    KFileFilterList list;
    for (const auto& [name, patterns] : made)
        list.Add(new KFileFilter(KString(name), KString(patterns)));
    return list;
}

// The rename prompt's stand-in: records the prompt, answers with the text set here.
struct PromptScript
{
    // Ask has no object to work on, so its state is static and outlives a test. SetUp resets
    // `answer` and `calls`; a test that renames sets `typed` itself beforehand.
    static inline bool answer = true;
    static inline std::string typed;
    static inline std::string asked;
    static inline std::string initial;
    static inline int calls = 0;
    // `text` comes in with the suggestion and leaves with the answer. On a cancel it stays
    // untouched and the result is false.
    static bool Ask(KControl*, const KString& prompt, KString& text)
    {
        ++calls;
        asked = prompt.ToUTF8();
        initial = text.ToUTF8();
        if (answer)
            text = K(typed);
        return answer;
    }
};

// Counts the rows painted.
class CountingFileList : public KFileListBox
{
public:
    using KFileListBox::KFileListBox;
    // Counts the call and then paints as usual, so the list behaves like a plain one. A test sets
    // `painted` to 0 before the picture it wants to measure.
    void DrawItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect, uint8_t state,
                         int32_t index) override
    {
        ++painted;
        KFileListBox::DrawItemContent(drawer, content, rect, state, index);
    }
    int painted = 0;
};

// Each test gets a window with one file list and an empty folder on the disk. The rename prompt is
// replaced by PromptScript, which answers at once, while message windows are real ones that Answer
// operates with the mouse through the modal script.
class FileList : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // The script has to exist before the window is made, since a window keeps the procedure it
        // was created with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        window = Window(300, 200);
        script->SetAnchor(window);
        // With both flags true the list shows folders and icons. The list made with both false in
        // the first test shows files alone.
        list = new CountingFileList(window, KString("files"), true, true);
        Relayout();
        // The prompt is shared by all file lists, so the previous one is kept here and put back in
        // TearDown.
        previousPrompt = KFileListBox::SetTextPrompt(&PromptScript::Ask);
        PromptScript::answer = true;
        PromptScript::calls = 0;
        KDirectorySettings::ForgetIcons();
    }
    void TearDown() override
    {
        KFileListBox::SetTextPrompt(previousPrompt);
        // The script works with `system` and `headless` of the base fixture, so it goes before the
        // base is torn down.
        script.reset();
        KTestWidgets::Fixture::TearDown();
    }

    // Root windows are searched because a message window is a window of its own, not a child of
    // `window`. A hidden one does not count, and the result is null when none is shown.
    static KMessageDialogWindow* OpenDialog()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* dialog = dynamic_cast<KMessageDialogWindow*>(root); dialog != nullptr && dialog->GetShownFlag())
                return dialog;
        return nullptr;
    }
    // Runs the command while a script looks at the message window that opens (its text, or ""
    // when none opened) and then presses its button `press` (-1: closes it, which answers no).
    void Answer(const std::function<void()>& command, int press, std::string& text)
    {
        // Cleared first, so that an empty text afterwards means that no message opened, and not
        // that an older text was left over.
        text.clear();
        KWin::Point at{};
        // Start takes the steps, what to do when they have run out, and a condition that must hold
        // before a step runs. With this condition the steps wait until the command has opened its
        // message.
        script->Start(
            {[this] { headless->AdvanceTime(500); },
             [this, press, &text, &at] {
                 KMessageDialogWindow* dialog = OpenDialog();
                 if (dialog == nullptr)
                     return;
                 text = dialog->GetInfo()->GetContent().GetText().ToUTF8();
                 // With a negative `press` just the text is read. The two mouse steps then do
                 // nothing, and the closing action below ends the message.
                 if (press < 0)
                     return;
                 KButton* button = dialog->GetButton(press);
                 KRect screen{0, 0, -1, -1};
                 system->GetWindowRect(screen, dialog);
                 // The centre of the button on the screen: the window's corner, plus the button's
                 // place in the window, plus half its size. With a window at x = 100 and a button
                 // at 20 that is 60 wide, this gives 100 + 20 + 30 = 150.
                 at = KWin::Point{screen.left + button->GetWindowPositionX() + button->GetEffectiveWidth() / 2,
                                  screen.top + button->GetWindowPositionY() + button->GetEffectiveHeight() / 2};
                 headless->MouseMove(at);
             },
             [this, press] {
                 if (press >= 0)
                     headless->MouseButton(KTestWidgets::Left, true);
             },
             [this, press] {
                 if (press >= 0)
                     headless->MouseButton(KTestWidgets::Left, false);
             }},
            [this] {
                // When the steps have run out and a message is still open, it is closed. Without
                // this a modal message would keep the command from returning.
                if (KMessageDialogWindow* dialog = OpenDialog())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
            },
            [] { return OpenDialog() != nullptr; });
        // A command that opens a message returns once the message is closed. The steps run inside
        // this call, which is why the script must be started before it.
        command();
        Pump();
    }
    // Looks for the shown text, so "b" finds "b.wav" while the extension is hidden. FindItem, in
    // contrast, is given file names. If no row matches, the test fails and the selection stays as
    // it was.
    void Select(const char* shown)
    {
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->displayText.ToUTF8() == shown)
            {
                list->SelectItem(i, false);
                return;
            }
        ADD_FAILURE() << "no row " << shown;
    }

    TestFolder dir;
    KWindow* window = nullptr;
    CountingFileList* list = nullptr;
    std::unique_ptr<KTestModal::Script> script;
    KFileListBox::TextPrompt previousPrompt = nullptr;
};

using Names = std::vector<std::string>;

// The names mix upper and lower case, hidden entries, and a folder that looks like a wave file.
// ASSERT_TRUE leaves just this function when it fails, not the test that called it.
void MakeFolder(const TestFolder& dir)
{
    for (const char* name : {"b.wav", "A.aiff", "c.WAV", "d.txt", "a2.wav", ".hidden.wav", ".directoryicon"})
        WriteText(dir / name, "");
    for (const char* name : {"Zed", "alpha", "folder.wav", ".git"})
        ASSERT_TRUE(KOS::CreateDirectory(dir / name));
}

}  // namespace

TEST_F(FileList, FilesComeBeforeFoldersEachByTheirShownTextIgnoringCase)
{
    MakeFolder(dir);
    EXPECT_TRUE(list->SetDirectory(K(dir.Path()), nullptr));
    // "." sorts before "2".
    EXPECT_EQ(Rows(list), (Names{"A.aiff", "a2.wav", "b.wav", "c.WAV", "d.txt", "alpha/", "folder.wav/", "Zed/"}));
    EXPECT_EQ(list->GetDirectory(), K(dir.Path()));

    const KFileFilterList audio = Filters({{"Audio", "aiff;wav"}});
    // The filter drops "d.txt" but applies to files alone: "alpha" and "Zed" stay although they
    // match no pattern.
    list->SetDirectory(K(dir.Path()), &audio);
    EXPECT_EQ(Rows(list), (Names{"A.aiff", "a2.wav", "b.wav", "c.WAV", "alpha/", "folder.wav/", "Zed/"}));

    // One pattern in all: the extension is hidden, and the order follows what is shown.
    const KFileFilterList wave = Filters({{"All", ""}, {"Wave", "wav"}});
    // "All" adds no pattern, so the list has one in all and extensions are hidden. This goes for
    // every file, not just the wave files: "A.aiff" is shown as "A" and "d.txt" as "d".
    list->SetDirectory(K(dir.Path()), &wave);
    EXPECT_EQ(Rows(list), (Names{"A", "a2", "b", "c", "d", "alpha/", "folder.wav/", "Zed/"}))
        << "the filter without patterns takes every file";
    const KFileFilterList onlyWave = Filters({{"Wave", "wav"}});
    list->SetDirectory(K(dir.Path()), &onlyWave);
    // "c.WAV" passes the filter "wav", since case is ignored. "folder.wav" keeps its ending
    // because a folder's name is not shortened.
    EXPECT_EQ(Rows(list), (Names{"a2", "b", "c", "alpha/", "folder.wav/", "Zed/"}));
    // Hiding the extension changes the shown text alone; the item still knows its full name.
    EXPECT_EQ(list->GetItem(0)->GetName().ToUTF8(), "a2.wav");

    auto* filesOnly = new KFileListBox(window, KString("filesonly"), false, false);
    filesOnly->SetDirectory(K(dir.Path()), &audio);
    EXPECT_EQ(Rows(filesOnly), (Names{"A.aiff", "a2.wav", "b.wav", "c.WAV"}));
}

TEST_F(FileList, TheQueriesAnswerForTheCurrentEntry)
{
    MakeFolder(dir);
    // Before any folder has been read there is no current entry, and the queries answer null or
    // empty.
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    EXPECT_TRUE(list->GetSelectedItemName().IsEmpty());
    const KFileFilterList wave = Filters({{"Wave", "wav"}});
    list->SetDirectory(K(dir.Path()), &wave);
    Select("b");
    EXPECT_EQ(list->GetSelectedFileName().ToUTF8(), "b.wav");
    EXPECT_EQ(list->GetSelectedItemName().ToUTF8(), "b");
    EXPECT_EQ(S(list->GetSelectedItemPath()), dir / "b.wav");
    Select("Zed");
    // On a folder row the two queries for a file, name and path, are empty, while
    // GetSelectedItemName still answers. Code that needs a file can therefore test for an empty
    // result.
    EXPECT_TRUE(list->GetSelectedFileName().IsEmpty()) << "a folder is no file";
    EXPECT_TRUE(list->GetSelectedItemPath().IsEmpty());
    EXPECT_EQ(list->GetSelectedItemName().ToUTF8(), "Zed");

    // The rows are a2, b, c, alpha, folder.wav, Zed, so "Zed" has index 5; the search ignores
    // case.
    EXPECT_EQ(list->FindItem(KString("ZED")), 5);
    EXPECT_EQ(list->FindItem(KString("nothing")), -1);

    // A single-selection list ignores MarkItems.
    list->MarkItems(true, true);
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        EXPECT_EQ(list->GetItemFlags(i) & KListBoxItemBaseWithFeatures::ItemSelected, 0) << i;
    list->SetMultiSelectFlag(true);
    // With multiple selection on, the same command marks all rows, the folders included.
    list->MarkItems(true, false);
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        EXPECT_NE(list->GetItemFlags(i) & KListBoxItemBaseWithFeatures::ItemSelected, 0) << i;
}

TEST_F(FileList, ALookupByNameTriesTheExactNameFirst)
{
    // Two names that differ in case alone. The count of 2 below makes sure that the file system
    // keeps them apart; otherwise the lookups would prove nothing.
    WriteText(dir / "Take.wav", "");
    WriteText(dir / "take.wav", "");
    list->SetDirectory(K(dir.Path()), nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    for (const char* name : {"Take.wav", "take.wav"})
        EXPECT_EQ(list->GetItem(list->FindItem(KString(name)))->GetName().ToUTF8(), name);
    // No row has exactly this name, so the search that ignores case decides. Which of the two it
    // finds is left open.
    EXPECT_GE(list->FindItem(KString("TAKE.WAV")), 0);
}

TEST_F(FileList, AFolderThatCannotBeReadShowsAnEmptyList)
{
    WriteText(dir / "a.wav", "");
    // The list holds a row before the failing call, so the count of 0 afterwards shows that the
    // old rows are removed and not kept.
    list->SetDirectory(K(dir.Path()), nullptr);
    EXPECT_FALSE(list->SetDirectory(K(dir / "missing"), nullptr));
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    // The link points to itself and so leads nowhere. Unlike the missing folder, it is reported as
    // read, with no entries.
    ASSERT_TRUE(KOS::CreateSymbolicLink("loop", dir / "loop"));
    EXPECT_TRUE(list->SetDirectory(K(dir / "loop"), nullptr));
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(FileList, ABadPictureCostsOnlyItsIcon)
{
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "good"));
    // The file starts like a PNG but has no usable content. The folder must still be listed, just
    // without a picture of its own.
    WriteText(dir / "sub/.directoryicon", "\x89PNG\r\n\x1A\n broken");
    KBitmap picture(16, 16);
    picture.Fill(0xFF00FF00u);
    picture.SavePNGFile(K(dir / "good/.directoryicon"));
    WriteText(dir / "x.wav", "");
    list->SetDirectory(K(dir.Path()), nullptr);
    EXPECT_EQ(Rows(list), (Names{"x.wav", "good/", "sub/"}));
    // Row 0 is the file, row 1 "good" and row 2 "sub", since files come first.
    EXPECT_EQ(list->GetItem(1)->icon.GetWidth(), 16);
    EXPECT_TRUE(list->GetItem(2)->icon.IsEmpty());
    // Rows without a picture show the style's icons.
    EXPECT_EQ(list->GetItem(2)->GetContent(list, 0)->pictureKind, KContentData::PictureStdIcon);
    EXPECT_EQ(list->GetItem(2)->GetContent(list, 0)->pictureNumber, KPathStdIcon(true));
    EXPECT_EQ(list->GetItem(0)->GetContent(list, 0)->pictureNumber, KPathStdIcon(false));
    EXPECT_EQ(list->GetItem(1)->GetContent(list, 0)->pictureKind, KContentData::PictureBitmap);
    EXPECT_EQ(list->GetItem(1)->GetContent(list, 0)->textPictureSpacing, 1);
}

TEST_F(FileList, RenamingWithOnePatternGivesThePatternBack)
{
    WriteText(dir / "take.wav", "one");
    const KFileFilterList wave = Filters({{"Wave", "wav"}});
    list->SetDirectory(K(dir.Path()), &wave);
    const struct
    {
        const char* typed;
        const char* file;
        const char* shown;
    } cases[] = {
        {"x", "x.wav", "x"},
        {"  y z \t", "y z.wav", "y z"},
        {"w.WAV", "w.WAV", "w"},  // typed with the extension: not twice
    };
    // The cases build on each other: each renames the file that the previous one left, take.wav,
    // then x.wav, then "y z.wav".
    std::string current = "take.wav";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The row is found by its full file name, although the list shows it without the
        // extension.
        list->SelectItem(list->FindItem(K(current)), false);
        PromptScript::typed = c.typed;
        list->OnRename(nullptr);
        // With the extension hidden, the question and the suggested text leave it out as well, so
        // the user edits "take" and not "take.wav".
        EXPECT_EQ(PromptScript::asked, "Rename file \"" + KFile::GetFileTitle(K(current)).ToUTF8() + "\" to");
        EXPECT_EQ(PromptScript::initial, KFile::GetFileTitle(K(current)).ToUTF8());
        EXPECT_FALSE(KOS::FileExists(dir / current));
        // For "x" the list adds the pattern and makes "x.wav". Blanks and tabs around the answer
        // are cut off, while the one inside "y z" stays. The content "one" shows that it is still
        // the same file.
        EXPECT_EQ(KTestFiles::ReadText(dir / c.file), "one");
        EXPECT_EQ(Rows(list), Names{c.shown});
        EXPECT_EQ(list->GetSelectedFileName().ToUTF8(), c.file);
        current = c.file;
    }
}

TEST_F(FileList, RenamingKeepsTheOrderAndSelectsTheRenamedEntry)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteText(dir / name, "");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "d"));
    list->SetDirectory(K(dir.Path()), nullptr);
    Select("a.txt");
    PromptScript::typed = "z.txt";
    list->OnRename(nullptr);
    // The renamed row moves from the first place to the last among the files, but stays before the
    // folder "d", and the selection moves with it.
    EXPECT_EQ(Rows(list), (Names{"b.txt", "c.txt", "z.txt", "d/"}));
    EXPECT_EQ(list->GetSelectedItemName().ToUTF8(), "z.txt");

    // Cancel, an empty answer and a name with a separator change nothing on the disk.
    PromptScript::answer = false;
    list->OnRename(nullptr);
    PromptScript::answer = true;
    // Blanks alone are cut down to nothing, which counts as no answer.
    PromptScript::typed = "   ";
    list->OnRename(nullptr);
    EXPECT_TRUE(KOS::FileExists(dir / "z.txt"));
    std::string shown;
    // "d" is an existing folder, so a plain rename on the disk would succeed and move the file
    // there. The list has to refuse the separator itself.
    PromptScript::typed = "d/moved.txt";
    Answer([this] { list->OnRename(nullptr); }, 0, shown);
    EXPECT_NE(shown.find("Could not rename file"), std::string::npos) << shown;
    EXPECT_TRUE(KOS::FileExists(dir / "z.txt"));
    EXPECT_FALSE(KOS::FileExists(dir / "d/moved.txt"));
}

TEST_F(FileList, RenamingOntoAnExistingFileFailsAndLosesNothing)
{
    // The contents differ because a plain POSIX rename replaces an existing target without a word.
    // Reading both files back shows that neither was overwritten.
    WriteText(dir / "a.wav", "first");
    WriteText(dir / "b.wav", "second");
    list->SetDirectory(K(dir.Path()), nullptr);
    Select("a.wav");
    PromptScript::typed = "b.wav";
    std::string shown;
    Answer([this] { list->OnRename(nullptr); }, 0, shown);
    EXPECT_NE(shown.find("Could not rename file"), std::string::npos) << shown;
    EXPECT_EQ(KTestFiles::ReadText(dir / "a.wav"), "first");
    EXPECT_EQ(KTestFiles::ReadText(dir / "b.wav"), "second");
    EXPECT_EQ(Rows(list), (Names{"a.wav", "b.wav"}));
    EXPECT_EQ(list->GetSelectedItemName().ToUTF8(), "a.wav");
}

TEST_F(FileList, AFolderRowAsksInTheFolderWordingAndRenamesNothing)
{
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub"));
    list->SetDirectory(K(dir.Path()), nullptr);
    Select("sub");
    PromptScript::typed = "other";
    std::string shown;
    // The prompt still comes up for a folder, in its own wording. The answer "other" is given, yet
    // the folder keeps its name on the disk.
    Answer([this] { list->OnRename(nullptr); }, 0, shown);
    EXPECT_EQ(PromptScript::asked, "Rename directory \"sub\" to");
    EXPECT_TRUE(KOS::IsDirectory(dir / "sub"));
    EXPECT_FALSE(KOS::FileExists(dir / "other"));
}

TEST_F(FileList, DeletingAsksFirstAndRemovesTheRowAfterwards)
{
    WriteText(dir / "keep.wav", "");
    WriteText(dir / "gone.wav", "");
    const KFileFilterList wave = Filters({{"Wave", "wav"}});
    list->SetDirectory(K(dir.Path()), &wave);
    Select("gone");
    std::string asked;
    Answer([this] { list->OnDelete(nullptr); }, 1, asked);  // "No"
    // The question names the file as the list shows it, without the hidden extension.
    EXPECT_EQ(asked, "Are you sure you want to delete file \"gone\"?");
    EXPECT_TRUE(KOS::FileExists(dir / "gone.wav"));
    EXPECT_EQ(list->GetItemCount(), 2);

    Answer([this] { list->OnDelete(nullptr); }, 0, asked);  // "Yes"
    EXPECT_FALSE(KOS::FileExists(dir / "gone.wav"));
    // Just the deleted row is gone; the other file stays in the list.
    EXPECT_EQ(Rows(list), Names{"keep"});
}

TEST_F(FileList, DeleteOnAFolderRowDeletesNothing)
{
    ASSERT_TRUE(KOS::CreateDirectory(dir / "sub"));
    WriteText(dir / "sub/inside.wav", "");
    list->SetDirectory(K(dir.Path()), nullptr);
    Select("sub");
    std::string asked, reported;
    // Button 0 is "Yes", as for files. Even so, the folder, its content and its row all stay.
    Answer([this] { list->OnDelete(nullptr); }, 0, asked);
    EXPECT_EQ(asked, "Are you sure you want to delete directory \"sub\" and all subdirectories?");
    EXPECT_TRUE(KOS::FileExists(dir / "sub/inside.wav"));
    EXPECT_EQ(Rows(list), Names{"sub/"});
}

TEST_F(FileList, OddNamesAreRenamedAndDeletedAsTheyAre)
{
    // Bytes that are not UTF-8, a blank before the dot, the ";" that separates patterns, a line
    // feed, and text that looks like markup: each must reach the disk unchanged and must not be
    // taken for syntax.
    const std::vector<std::string> names = {"caf\xE9 \xFF.wav", "with spaces .wav", "semi;colon.wav", "line\nfeed.wav",
                                            "<b>markup<\\b>.wav"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        WriteText(dir / name, name);
        list->SetDirectory(K(dir.Path()), nullptr);
        ASSERT_EQ(list->GetItemCount(), 1);
        // Nothing is selected by hand here: reading a folder makes its first row the current one.
        // The path keeps the raw bytes of the name, while GetSelectedItemName below gives the form
        // meant for display.
        EXPECT_EQ(S(list->GetSelectedItemPath()), dir / name);
        EXPECT_EQ(list->GetSelectedItemName(), KFileNameForDisplay(K(name)));

        PromptScript::typed = "renamed.wav";
        list->OnRename(nullptr);
        EXPECT_FALSE(KOS::FileExists(dir / name));
        EXPECT_EQ(KTestFiles::ReadText(dir / "renamed.wav"), name);

        // The odd name is restored behind the list's back, so that deleting is tested with it too.
        // The folder must be read again, because the list still holds "renamed.wav".
        KFile::Rename(K(dir / "renamed.wav"), K(dir / name));
        list->SetDirectory(K(dir.Path()), nullptr);
        std::string asked;
        Answer([this] { list->OnDelete(nullptr); }, 0, asked);
        EXPECT_EQ(asked, "Are you sure you want to delete file \"" + KFileNameForDisplay(K(name)).ToUTF8() + "\"?");
        EXPECT_FALSE(KOS::FileExists(dir / name));
        EXPECT_EQ(list->GetItemCount(), 0);
    }
}

TEST_F(FileList, TheButtonsRunTheCommands)
{
    WriteText(dir / "a.wav", "");
    list->AddButtons(nullptr);
    // The new buttons need a layout before the click below, which aims at their position in the
    // window.
    Relayout();
    list->SetDirectory(K(dir.Path()), nullptr);
    auto* rename = dynamic_cast<KButton*>(Find("rename"));
    auto* remove = dynamic_cast<KButton*>(Find("delete"));
    ASSERT_NE(rename, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(rename->GetContent().GetText().ToUTF8(), "Rename");
    EXPECT_EQ(remove->GetContent().GetText().ToUTF8(), "Delete");
    PromptScript::typed = "b.wav";
    // The click lands 3 pixels inside the button's corner. It acts on "a.wav", the row that the
    // reading selected. Without a filter no extension is added, so the full name "b.wav" is typed.
    const KPoint at = WindowOrigin(rename);
    Click(at.x + 3, at.y + 3);
    EXPECT_EQ(PromptScript::calls, 1);
    EXPECT_TRUE(KOS::FileExists(dir / "b.wav"));
}

TEST_F(FileList, TheElementOfDescriptionsMakesAListWithIconsAndWithoutFolders)
{
    // The description names neither icons nor folders, so the checks below show the element's
    // defaults. Showing icons also brings a least row height, so that a picture fits.
    Load("<w><filelistbox id='described' minvisiblerows='4'/></w>");
    auto* described = dynamic_cast<KFileListBox*>(Find("described"));
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(described->GetShowIcons());
    EXPECT_FALSE(described->GetListFolders());
    EXPECT_GE(described->GetItemHeightSetting(), KFileListBox::MinimalIconItemHeight);
    EXPECT_EQ(described->GetMinimalVisibleRows(), 4);
}

TEST_F(FileList, AHundredThousandEntriesAreReadOnceAndOnlyTheVisibleRowsPainted)
{
    constexpr int Count = 100000;
    for (int i = 0; i < Count; ++i)
    {
        char name[32];
        // The number is padded with zeros to six digits, so that sorting by text gives the same
        // order as counting: f000000.wav comes first and f099999.wav last among the files.
        std::snprintf(name, sizeof name, "f%06d.wav", i);
        std::FILE* file = KOS::OpenFile(dir / name, "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    ASSERT_TRUE(KOS::CreateDirectory(dir / "zfolder"));
    // The counter covers all listings of the program, so the difference is taken. A second reading
    // of the folder, for example one per row, would show up here.
    const uint64_t before = KFileEnumerator::GetListingCount();
    list->SetDirectory(K(dir.Path()), nullptr);
    EXPECT_EQ(KFileEnumerator::GetListingCount() - before, 1u);
    ASSERT_EQ(list->GetItemCount(), Count + 1);
    EXPECT_EQ(list->GetItem(0)->GetName().ToUTF8(), "f000000.wav");
    // The folder comes after all the files, at index 100,000, the last of 100,001 rows.
    EXPECT_EQ(list->GetItem(Count)->GetName().ToUTF8(), "zfolder");

    list->painted = 0;
    Picture();
    EXPECT_GT(list->painted, 0);
    // The number of rows painted is bound by what fits into the window, 200 high, and not by the
    // number of entries.
    EXPECT_LE(list->painted, list->GetVisibleCount());
    EXPECT_LT(list->GetVisibleCount(), 20);

    // The End key goes to the control with the focus, so the list needs it first.
    list->SetFocus();
    KeyPress(KWin::VK_END);
    EXPECT_EQ(list->GetCurrentIndex(), Count);
    EXPECT_EQ(list->GetSelectedItemName().ToUTF8(), "zfolder");
    // First visible index plus visible rows minus 1 is the last row in view. With 10 visible rows
    // the first would have to be at least 99,991.
    EXPECT_GE(list->GetFirstVisibleIndex() + list->GetVisibleCount() - 1, Count);
    list->painted = 0;
    // Painting after the jump to the end has the same bound, so the rows that were skipped over
    // are not painted.
    Picture();
    EXPECT_LE(list->painted, list->GetVisibleCount());
}
