// The file dialog driven through posted input: saving with one single-pattern filter (clicked and
// typed names, the rewrite question), opening (what counts as no file), folders that are not
// accessible or lead out of the root, the filter button and its menu, double clicks, and the
// dialog's picture.
#include "ui/filedialog/KFileDialogTestSupport.h"

#include "common/KTestPictures.h"
#include "io/KFile.h"

using namespace KFileDialogTests;

namespace
{

// The dialog runs modally while a list of steps clicks, types and answers messages, and the
// results are compared once Run has returned. Steps go in order, and Await holds the next one back
// until its condition is true, because posted input takes effect only when its messages are
// handled. What can be seen only while a window is open, such as a message's text, is copied into
// locals by a step. The steps capture these locals by reference, so they must be declared before
// the run. A run returns 1 for a confirmed file and 2 for Cancel.
class FileDialog : public Fixture
{
};

TEST_F(FileDialog, ClickingAFileShowsItsNameAndOkAsksBeforeRewritingIt)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}});
    KFileDialog dialog(KString("savetest"), true, Title("Save band"), &filters, KRoot(), 0x76);
    KFileListBox* list = dialog.GetSelector()->GetFileList();
    std::string field, firstQuestion, secondQuestion;
    bool openAfterNo = false;
    // The first OK is answered with No and the second with button 0. Whether the dialog is still
    // open is read only after the message has gone, so the answer has taken effect by then; the
    // second OK must ask again, since a No is not remembered.
    const int32_t result =
        Run(dialog, {[&] { EXPECT_TRUE(ClickRow(list, "b.keqb")); },
                     Await([&] { return !dialog.GetFileNameEdit()->GetText().IsEmpty(); }),
                     [&] { field = dialog.GetFileNameEdit()->GetText().ToUTF8(); }, Pause(),
                     [&] { ClickCentre(dialog.GetOkButton()); }, AwaitMessage(), [&] { firstQuestion = MessageText(); },
                     // "No" is the second button.
                     Answer(1), AwaitNoMessage(), [&] { openAfterNo = dialog.GetShownFlag(); }, Pause(),
                     [&] { ClickCentre(dialog.GetOkButton()); }, AwaitMessage(),
                     [&] { secondQuestion = MessageText(); }, Answer(0)});
    // The field drops the filter's single pattern, while the selected path below keeps the full
    // name "b.keqb".
    EXPECT_EQ(field, "b");
    const std::string expected = Root() + "/b.keqb";
    EXPECT_EQ(firstQuestion, "Are you sure you want to rewrite file \"" + expected + "\"?");
    EXPECT_TRUE(openAfterNo) << "No closed the dialog";
    EXPECT_EQ(secondQuestion, firstQuestion);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(S(dialog.GetSelectedPath()), expected);
}

TEST_F(FileDialog, ATypedNameGetsThePatternOnceAndANewFileNeedsNoQuestion)
{
    // The ending decides the completion: "x.wav" does not end in the pattern and becomes
    // "x.wav.keqb". The question then depends on the completed name: "b" asks because "b.keqb"
    // exists. "b.KEQB" counts as complete without regard to case, yet asks nothing, because case
    // does matter when looking for an existing file.
    const struct
    {
        const char16_t* typed;
        const char* result;
        bool asks;
    } cases[] = {
        {u"fresh", "fresh.keqb", false}, {u"fresh.keqb", "fresh.keqb", false}, {u"b", "b.keqb", true},
        {u"b.keqb", "b.keqb", true},     {u"b.KEQB", "b.KEQB", false},         {u"x.wav", "x.wav.keqb", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        const KFileFilterList filters = Filters({{"Bands", "keqb"}});
        KFileDialog dialog(KString("typedtest"), true, Title("Save"), &filters, KRoot(), 0x76);
        std::string question;
        // The wait ends on either outcome, a message or a closed dialog. Waiting for a message
        // alone would never end for the names that need no question; for those the text read next
        // is empty.
        const int32_t result = Run(dialog, {[&] { Type(c.typed); }, [&] { Key(KWin::VK_RETURN); },
                                            Await([&] { return OpenMessage() != nullptr || !dialog.GetShownFlag(); }),
                                            [&] { question = MessageText(); }, Answer(0)});
        EXPECT_EQ(result, 1);
        EXPECT_EQ(!question.empty(), c.asks) << question;
        EXPECT_EQ(S(dialog.GetSelectedPath()), Root() + "/" + c.result);
    }
}

TEST_F(FileDialog, AnOpenDialogOnAFolderOrNothingSaysYouHaveToSelectAFile)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}});
    // There are two ways to have no file: the first round empties the list in the root by hand,
    // the second enters a folder that has no file to offer.
    for (const char* folder : {"", "empty"})
    {
        SCOPED_TRACE(folder);
        KFileDialog dialog(KString("opentest"), false, Title("Open"), &filters, KRoot(), 0x76);
        std::string message;
        bool stillOpen = false;
        if (*folder != 0)
        {
            ASSERT_TRUE(dialog.SetPath(KString(folder), true));
        }
        else
        {
            // Nothing current in the list.
            dialog.GetSelector()->GetFileList()->DeleteItems(false);
        }
        // The refusal must leave the dialog open. That is read once the message has gone, and only
        // the click on Cancel ends the run, which is why the result is 2.
        const int32_t result =
            Run(dialog, {[&] { ClickCentre(dialog.GetOkButton()); }, AwaitMessage(), [&] { message = MessageText(); },
                         Answer(0), AwaitNoMessage(), [&] { stillOpen = dialog.GetShownFlag(); }, Pause(),
                         [&] { ClickCentre(dialog.GetCancelButton()); }});
        EXPECT_EQ(message, "You have to select a file.");
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(result, 2);
    }
}

TEST_F(FileDialog, AnOpenDialogReturnsTheClickedFile)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"All", ""}});
    KFileDialog dialog(KString("openclick"), false, Title("Open"), &filters, KRoot(), 0x76);
    KFileListBox* list = dialog.GetSelector()->GetFileList();
    std::string message;
    // An open dialog should close without a question. The wait accepts a message too, so an
    // unwanted one ends up as text in the comparison below instead of holding up the run.
    const int32_t result = Run(dialog, {[&] { EXPECT_TRUE(ClickRow(list, "c.keqb")); },
                                        Await([&] { return !dialog.GetFileName().IsEmpty(); }), Pause(),
                                        [&] { ClickCentre(dialog.GetOkButton()); },
                                        Await([&] { return OpenMessage() != nullptr || !dialog.GetShownFlag(); }),
                                        [&] { message = MessageText(); }});
    EXPECT_EQ(message, "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(S(dialog.GetSelectedPath()), Root() + "/c.keqb");
    EXPECT_EQ(dialog.GetFileName(), KString("c.keqb"));
}

TEST_F(FileDialog, FoldersThatAreMissingOrLeadOutOfTheRootAreNotAccessible)
{
    // A leading slash starts at the dialog's root, so "/sub" is the same folder as "sub". Dot
    // segments are refused and not resolved: "sub/./deeper" fails although "sub/deeper" is
    // entered. "notes.txt" exists but is a file, so it cannot be entered either.
    const struct
    {
        const char* path;
        bool accessible;
        const char* shown;  // the folder entered, relative to the root
    } cases[] = {
        {"sub", true, "/sub"},    {"sub/deeper", true, "/sub/deeper"},
        {"/sub", true, "/sub"},   {"missing", false, ""},
        {"notes.txt", false, ""}, {"..", false, ""},
        {"sub/../..", false, ""}, {"../", false, ""},
        {".hidden", false, ""},   {"sub/./deeper", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        KFileDialog dialog(KString("pathtest"), true, Title("Save"), nullptr, KRoot(), 0x76);
        std::string message;
        bool result = true;
        std::function<void()> call = [&] { result = dialog.SetPath(KString(c.path), false); };
        // The script has to start before SetPath is called: for a refused folder the call shows
        // its message, and the steps must be in place to answer it. The last argument holds them
        // back until that message is open, or lets them go at once when none is expected.
        script->Start(
            {[&] { message = MessageText(); }, Answer(0)},
            [this] {
                // A message that is still open gets a close request, so that SetPath is not left
                // waiting for an answer.
                if (KMessageDialogWindow* open = OpenMessage())
                    headless->PostMessage(system->GetHandle(open), KWin::WM_CLOSE, 0, 0);
            },
            [&] { return !c.accessible || OpenMessage() != nullptr; });
        call();
        // An accessible folder opens no message, so the steps may not have run during the call.
        // They get their turn here, while the locals they refer to still exist.
        Pump();
        EXPECT_EQ(result, c.accessible);
        if (c.accessible)
        {
            EXPECT_EQ(message, "");
            EXPECT_EQ(S(dialog.GetDirectory()), Root() + c.shown);
            EXPECT_EQ(dialog.GetPathEdit()->GetText(), dialog.GetDirectory());
        }
        else
        {
            EXPECT_EQ(message, "Sorry, this directory is not accessible.");
            // The dialog had entered no folder before the call, so an empty directory means that
            // the refused path changed nothing.
            EXPECT_EQ(dialog.GetDirectory(), KString()) << "the dialog moved";
        }
    }
}

TEST_F(FileDialog, APathTypedIntoThePathFieldIsEnteredOrRefused)
{
    KFileDialog dialog(KString("typedpath"), false, Title("Open"), nullptr, KRoot(), 0x76);
    KEdit* path = dialog.GetPathEdit();
    std::string refused, shownAfterRefusal;
    std::vector<std::string> rows;
    // The rows are read only once the directory is set, because the Return key takes effect
    // through messages. The second path begins with the root's own text and then climbs out of it,
    // so a comparison of the beginning alone would let it in.
    const int32_t result =
        Run(dialog,
            {[&] { ClickCentre(path); }, [&] { Type(u"sub"); }, [&] { Key(KWin::VK_RETURN); },
             Await([&] { return !dialog.GetDirectory().IsEmpty(); }),
             [&] { rows = Rows(dialog.GetSelector()->GetFileList()); }, [&] { path->SetText(K(Root() + "/../etc")); },
             [&] { Key(KWin::VK_RETURN); }, AwaitMessage(), [&] { refused = MessageText(); }, Answer(0),
             AwaitNoMessage(), [&] { shownAfterRefusal = S(dialog.GetDirectory()); }});
    // The last step leaves the dialog open and presses no button, so the only demand on the result
    // is that it is not the 1 of a confirmed file.
    EXPECT_NE(result, 1) << "the steps confirm nothing";
    EXPECT_EQ(rows, (std::vector<std::string>{"d.keqb", "e.txt"}));
    EXPECT_EQ(refused, "Sorry, this directory is not accessible.");
    // The refusal keeps the folder entered before it; the dialog does not fall back to the root.
    EXPECT_EQ(shownAfterRefusal, Root() + "/sub");
}

TEST_F(FileDialog, FileNamesThatNameNoFileInTheFolderAreRefused)
{
    // None of these is a plain file name: two contain a slash and the third is the parent folder.
    // They are refused even in a save dialog, where a name need not exist yet.
    for (const char16_t* typed : {u"../b", u"sub/d", u".."})
    {
        SCOPED_TRACE(KString::FromUTF16(typed).ToUTF8());
        const KFileFilterList filters = Filters({{"Text", "txt"}, {"Bands", "keqb"}});
        KFileDialog dialog(KString("badname"), true, Title("Save"), &filters, KRoot(), 0x76);
        std::string message;
        Run(dialog, {[&] { Type(typed); }, [&] { ClickCentre(dialog.GetOkButton()); }, AwaitMessage(),
                     [&] { message = MessageText(); }, Answer(0), AwaitNoMessage(), Pause(),
                     [&] { ClickCentre(dialog.GetCancelButton()); }});
        EXPECT_EQ(message, "You have to select a file.");
        EXPECT_EQ(S(dialog.GetSelectedPath()), "") << S(dialog.GetFileName());
        // The same names are refused when set from code, this time through the return value and
        // without the OK button.
        EXPECT_FALSE(dialog.SetFileName(KString::FromUTF16(typed), true));
    }
}

TEST_F(FileDialog, OneFilterLeavesTheButtonDisabledButCaptioned)
{
    // The first filter is current at the start and decides both the caption and the rows. The
    // caption adds the patterns in brackets, as in "Bands (keqb)"; a filter without patterns shows
    // its name alone and lets every file through. With one filter there is nothing to choose, so
    // the button is there but disabled.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> filters;
        bool button;
        bool enabled;
        const char* caption;
        std::vector<std::string> rows;
    } cases[] = {
        {"none", {}, false, false, "", {"b.keqb", "c.keqb", "notes.txt"}},
        {"one", {{"Bands", "keqb"}}, true, false, "Bands (keqb)", {"b.keqb", "c.keqb"}},
        {"two", {{"Bands", "keqb"}, {"Text", "txt"}}, true, true, "Bands (keqb)", {"b.keqb", "c.keqb"}},
        {"without patterns", {{"All", ""}, {"Text", "txt"}}, true, true, "All", {"b.keqb", "c.keqb", "notes.txt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KFileFilterList filters;
        for (const auto& [name, patterns] : c.filters)
            filters.Add(new KFileFilter(KString(name), KString(patterns)));
        KFileDialog dialog(KString("filters"), true, Title("Save"), c.filters.empty() ? nullptr : &filters, KRoot(),
                           0x76);
        KButton* button = dialog.GetFilterButton();
        // Whether the button exists is settled first, since the case without filters has none to
        // look at.
        ASSERT_EQ(button != nullptr, c.button);
        if (button != nullptr)
        {
            EXPECT_EQ(button->GetId(), KString("filter"));
            EXPECT_EQ(button->GetFlag(KControl::FlagEnabled), c.enabled);
            EXPECT_EQ(button->GetContent().GetText().ToUTF8(), c.caption);
        }
        EXPECT_EQ(Rows(dialog.GetSelector()->GetFileList()), c.rows);
    }
}

TEST_F(FileDialog, TheFilterMenuSwitchesTheFilter)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"Text", "txt"}});
    KFileDialog dialog(KString("filtermenu"), true, Title("Save"), &filters, KRoot(), 0x76);
    std::string menuId;
    std::vector<std::string> menuRows;
    // Both the opening of the menu and the change of filter are awaited, as each comes from a
    // posted click. The name is typed after the change, so it must be completed by the new filter.
    const int32_t result =
        Run(dialog, {[&] { ClickCentre(dialog.GetFilterButton()); },
                     Await([&] { return dialog.GetFilterMenu() != nullptr && dialog.GetFilterMenu()->GetShownFlag(); }),
                     [&] {
                         KMenu* menu = dialog.GetFilterMenu();
                         // A failed assertion inside a lambda leaves only this step, not the test.
                         // The rows then stay empty, and the check of their number after the run
                         // fails.
                         ASSERT_NE(menu, nullptr);
                         menuId = menu->GetId().ToUTF8();
                         for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                             menuRows.push_back(menu->GetItemText(i).ToUTF8());
                     },
                     Pause(),
                     [&] {
                         KMenu* menu = dialog.GetFilterMenu();
                         // Items count from 0, so 1 is the Text filter. The click goes to the
                         // middle of its rectangle: edges at 2 and 101 would give 51.
                         const KRect rect = menu->GetItemRect(1);
                         ClickAt(menu, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
                     },
                     Await([&] { return dialog.GetFilterIndex() == 1; }), Pause(),
                     [&] { ClickCentre(dialog.GetFileNameEdit()); }, [&] { Type(u"memo"); }, Pause(),
                     [&] { ClickCentre(dialog.GetCancelButton()); }});
    // Cancel ends the run but undoes nothing in the dialog object, so the chosen filter, its rows
    // and the typed name can still be read: "memo" comes back as "memo.txt".
    EXPECT_EQ(result, 2);
    EXPECT_EQ(menuId, "FilterMenu");
    ASSERT_EQ(menuRows.size(), 2u);
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
    EXPECT_EQ(dialog.GetFilterButton()->GetContent().GetText(), KString("Text (txt)"));
    EXPECT_EQ(Rows(dialog.GetSelector()->GetFileList()), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(dialog.GetFileName(), KString("memo.txt"));
}

TEST_F(FileDialog, ADoubleClickOnAFileConfirmsIt)
{
    for (bool save : {false, true})
    {
        SCOPED_TRACE(save ? "save" : "open");
        const KFileFilterList filters = Filters({{"Bands", "keqb"}});
        KFileDialog dialog(KString("double"), save, Title("File"), &filters, KRoot(), 0x76);
        KFileListBox* list = dialog.GetSelector()->GetFileList();
        std::string question;
        // Both clicks belong to one step with no pause between them, so they count as a double
        // click. An open dialog then closes at once and a save dialog asks first, so the wait
        // accepts either.
        const int32_t result = Run(dialog, {[&] {
                                                EXPECT_TRUE(ClickRow(list, "c.keqb"));
                                                EXPECT_TRUE(ClickRow(list, "c.keqb"));
                                            },
                                            Await([&] { return OpenMessage() != nullptr || !dialog.GetShownFlag(); }),
                                            [&] { question = MessageText(); }, Answer(0)});
        EXPECT_EQ(result, 1);
        EXPECT_EQ(S(dialog.GetSelectedPath()), Root() + "/c.keqb");
        EXPECT_EQ(!question.empty(), save) << "only a save dialog asks before rewriting";
    }
}

TEST_F(FileDialog, ADoubleClickOnAFolderEntersIt)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}});
    KFileDialog dialog(KString("enter"), false, Title("Open"), &filters, KRoot(), 0x76);
    KDirectoryTreeControl* tree = dialog.GetSelector()->GetTree();
    std::string path;
    std::vector<std::string> rows;
    bool open = false;
    const int32_t result = Run(dialog, {[&] {
                                            EXPECT_TRUE(ClickFolder(tree, "sub"));
                                            EXPECT_TRUE(ClickFolder(tree, "sub"));
                                        },
                                        Await([&] { return !dialog.GetPathEdit()->GetText().IsEmpty(); }),
                                        [&] {
                                            path = S(dialog.GetPathEdit()->GetText());
                                            rows = Rows(dialog.GetSelector()->GetFileList());
                                            // If the folder is not found the result is null; the
                                            // flag then stays false and the check after the run
                                            // fails without a null pointer being followed.
                                            KDirectoryTreeDynamic* node = tree->FindPath(KString("sub"), false);
                                            open = node != nullptr && node->IsOpen();
                                        }});
    EXPECT_NE(result, 1) << "entering a folder confirms nothing";
    EXPECT_EQ(path, Root() + "/sub");
    // The folder also holds "e.txt", but the Bands filter goes on applying in a folder that has
    // just been entered.
    EXPECT_EQ(rows, (std::vector<std::string>{"d.keqb"}));
    EXPECT_TRUE(open);
}

TEST_F(FileDialog, WithoutTheSplitterNeitherTreeNorPathFieldShow)
{
    // The usual options with 0x80 added: the splitter goes and the file list alone becomes the
    // selector's client control. The tree and the path field are hidden but still exist, so their
    // getters can be used.
    KFileDialog dialog(KString("nosplit"), false, Title("Open"), nullptr, KRoot(), 0x80 | 0x76);
    KFileSelector* selector = dialog.GetSelector();
    EXPECT_EQ(selector->GetSplitter(), nullptr);
    EXPECT_FALSE(selector->GetTree()->GetVisibleFlag());
    EXPECT_FALSE(dialog.GetPathEdit()->GetVisibleFlag());
    EXPECT_EQ(selector->GetClientControl(), selector->GetFileList());
    // There is no name field in this dialog, so code that handles such a dialog must check the
    // pointer before using it.
    EXPECT_EQ(dialog.GetFileNameEdit(), nullptr);
}

// The dialog over the fixture tree as the plain style paints it. The path field shows a fixed text
// in place of the temporary folder's name.
TEST_F(FileDialog, LooksAsReviewed)
{
    const KFileFilterList filters = Filters({{"Bands", "keqb"}, {"Text", "txt"}});
    KFileDialog dialog(KString("picture"), true, Title("Save band"), &filters, KRoot(), 0x76);
    KBitmap picture;
    // Repainting and copying are separate steps, so the paint request can be handled in between
    // and the copy shows the replaced text.
    Run(dialog, {[&] { EXPECT_TRUE(ClickRow(dialog.GetSelector()->GetFileList(), "c.keqb")); },
                 Await([&] { return !dialog.GetFileNameEdit()->GetText().IsEmpty(); }),
                 [&] {
                     // The text is replaced only after the click has filled the name field, so
                     // handling that click cannot bring the real folder back into the picture.
                     dialog.GetPathEdit()->SetText(KString("/home/user/bands"));
                     dialog.Invalidate();
                 },
                 [&] { EXPECT_TRUE(system->CopyWindowBitmap(&dialog, picture)); }});
    // An empty picture means that the copying step failed or never ran, and there would be nothing
    // to compare.
    ASSERT_FALSE(picture.IsEmpty());
    KTestPictures::Check(picture, "filedialog", "save-dialog");
}

}  // namespace
