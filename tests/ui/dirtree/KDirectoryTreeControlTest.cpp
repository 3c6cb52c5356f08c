// The directory tree in a window over real folders: what it reads and when, opening and closing,
// paths, saved states, the folder commands through their prompts and questions, the place
// buttons and the drives menu, and how the rows look.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestModalScript.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/lists/KDirectoryTreeControl.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/style/KStyleNames.h"

using KTestFiles::TestFolder;
using KTestFiles::WriteText;
using Node = KDirectoryTreeDynamic;

namespace
{
// Both helpers convert between the tests' plain UTF-8 strings and KString. The expected values are
// built as system paths with dir / "name", so every path the tree returns goes through S before it
// is compared.
KString K(const std::string& path) { return KFileNameFromSystem(path); }
std::string S(const KString& text) { return text.ToUTF8(); }

// Every test works on a temporary folder of its own and on real windows. The usual order is Make
// for the folders, then Tree, then Rows or GetSelectedPath to see the result. Commands that open a
// modal window go through Run, because they do not return until that window is closed.
class DirectoryTree : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the script below is built from its system and headless
        // objects. Icons are forgotten here and again in TearDown, so that no test starts with
        // pictures remembered from another test's folder.
        KTestWidgets::Fixture::SetUp();
        KDirectorySettings::ForgetIcons();
        // Before the window: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        // The window has to exist before it can be given to the script as its anchor.
        Window(240, 200);
        script->SetAnchor(TheWindow());
    }
    void TearDown() override
    {
        // The script goes before the base is torn down, because it was built on the base's system
        // and headless objects.
        script.reset();
        KTestWidgets::Fixture::TearDown();
        KDirectorySettings::ForgetIcons();
    }

    void Make(std::initializer_list<const char*> folders)
    {
        // Callers list a parent before its subfolders, as in "a", "a/x". A failed assertion leaves
        // only this helper: the test is marked as failed but goes on.
        for (const char* f : folders)
            ASSERT_TRUE(KOS::CreateDirectory(dir / f)) << f;
    }
    KDirectoryTreeControl* Tree(const std::string& root, bool icons = false, bool buttons = false)
    {
        // An empty root stands for the whole file system. The tree becomes a child of the test
        // window under the fixed id "tree", so a test that wants a second tree deletes the first
        // one itself.
        auto* tree = new KDirectoryTreeControl(TheWindow(), KString("tree"), K(root), false, icons);
        if (buttons)
            tree->AddButtons(nullptr);
        // The buttons are added before this call, so that one layout pass places them together
        // with the rows.
        Relayout();
        return tree;
    }
    // The shown rows' names in display order ("+" open, "-" closed with an expander).
    static std::string Rows(KDirectoryTreeControl* tree)
    {
        // One text stands for the whole visible tree, rows separated by a space. An open root with
        // a closed folder a that has subfolders and an empty folder b gives "Root+ .a- .b".
        std::string rows;
        for (Node* n = tree->GetFirstVisible(); n != nullptr; n = tree->GetNextVisible(n))
        {
            if (!rows.empty())
                rows += " ";
            // One dot for each level: the root has none and its children have one. With a hidden
            // root the text therefore starts with a dot, as in "./-" for the closed drive "/".
            rows += std::string(size_t(n->GetDepth()), '.');
            // The root is written as Root whatever its path or caption is, which keeps the random
            // name of the temporary folder out of the expected texts.
            rows += n->GetParent() == nullptr ? "Root" : S(n->GetName());
            // Open is asked first, so an open folder gets a plus whether or not it has children.
            // HasChildren may read a folder whose answer is not yet known, so a test that counts
            // reads must have painted or called Rows before it takes its starting count.
            if (n->IsOpen())
                rows += "+";
            else if (n->HasChildren())
                rows += "-";
        }
        return rows;
    }
    static Node* Child(Node* node, const char* name)
    {
        // FindChild searches the loaded children, so they are loaded first. A missing name gives
        // null, which the caller has to check where that can happen.
        node->LoadChildren();
        const int32_t index = node->FindChild(K(name));
        return index >= 0 ? node->GetChildNode(index) : nullptr;
    }

    // ---- the modal windows
    template <class T>
    static T* Open()
    {
        // The dialogs are looked up among the root windows by their type. Hidden ones are skipped,
        // so a window that was closed but still exists is not taken for an open one.
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* window = dynamic_cast<T*>(root); window != nullptr && window->GetShownFlag())
                return window;
        return nullptr;
    }
    static bool AnyDialog() { return Open<KEditTextDialog>() != nullptr || Open<KMessageDialogWindow>() != nullptr; }
    // Runs the steps inside the modal loops that the action opens; whatever is left open closes.
    void Run(std::vector<std::function<void()>> steps, const std::function<void()>& action)
    {
        // The script must be started before the action, because the action blocks inside the modal
        // loop and only the script can act there. It receives the steps, a function that closes
        // what is left, and a test for whether a dialog is open.
        script->Start(
            std::move(steps),
            [this] {
                // Each shown root window except the test's own is asked to close. The message is
                // posted and not sent, so the window handles it in its own loop. Without this a
                // forgotten dialog would keep the action from returning.
                for (KControl* root : KGetWindows()->GetRootWindows())
                    if (root != TheWindow() && root->GetShownFlag())
                        headless->PostMessage(system->GetHandle(root), KWin::WM_CLOSE, 0, 0);
            },
            [] { return AnyDialog(); });
        action();
        // Work that the action left in the message queue is done before the test looks at the
        // tree.
        Pump();
    }
    // The prompt's text (seen) replaced by the typed text and confirmed with Enter.
    std::function<void()> Answer(const std::string& typed, std::string* prompt = nullptr,
                                 std::string* initial = nullptr)
    {
        // The step runs later, inside the modal loop. The typed text is copied into it, but prompt
        // and initial are plain pointers, so the strings they point to must live until Run has
        // returned. Either may be null when the test does not care.
        return [this, typed, prompt, initial] {
            KEditTextDialog* dialog = Open<KEditTextDialog>();
            ASSERT_NE(dialog, nullptr);
            if (prompt != nullptr)
                *prompt = S(dialog->GetInfo()->GetContent().GetText());
            // The initial text has to be fetched before SetText replaces it.
            if (initial != nullptr)
                *initial = S(dialog->GetText());
            dialog->GetEditor()->SetText(K(typed));
            headless->Key(KWin::VK_RETURN, true);
            headless->Key(KWin::VK_RETURN, false);
        };
    }
    // The message window's text, then its first button (Yes, or Close) or its second (No).
    std::function<void()> Message(std::string* text, int button)
    {
        // As with Answer, the text pointer must stay valid until Run returns, and null means that
        // the text is not wanted. Buttons are counted from 0, so 1 is No in a question.
        return [this, text, button] {
            KMessageDialogWindow* dialog = Open<KMessageDialogWindow>();
            ASSERT_NE(dialog, nullptr);
            if (text != nullptr)
                *text = S(dialog->GetInfo()->GetContent().GetText());
            KButton* pressed = dialog->GetButton(button);
            ASSERT_NE(pressed, nullptr);
            // The modal loop is ended with the value the button itself carries, so the waiting
            // command receives the answer that belongs to this button without any mouse input.
            system->EndModal(dialog, pressed->GetModalValue());
        };
    }
    void Press(KDirectoryTreeControl* tree, const char* button)
    {
        // The button must exist in the tree, which also checks AddButtons, but its handler is
        // called directly and no click is simulated.
        auto* control = dynamic_cast<KButton*>(Find(tree, button));
        ASSERT_NE(control, nullptr) << button;
        // Only the sender is filled in. The place buttons "0" to "3" share OnPlaceButton, so the
        // sender is what tells them apart there.
        KOnClickParams click;
        click.sender = control;
        if (std::string(button) == "create")
            tree->OnCreateDirectory(&click);
        else if (std::string(button) == "rename")
            tree->OnRenameDirectory(&click);
        else if (std::string(button) == "delete")
            tree->OnDeleteDirectory(&click);
        else if (std::string(button) == "Drives")
            tree->ShowDrivesMenu(&click);
        else
            tree->OnPlaceButton(&click);
        Pump();
    }

    TestFolder dir;
    std::unique_ptr<KTestModal::Script> script;
};
}  // namespace

TEST_F(DirectoryTree, TheRootRowShowsRootInItalicsAndTheRootIsOpen)
{
    Make({"a", "b"});
    KDirectoryTreeControl* tree = Tree(dir.Path());
    EXPECT_EQ(S(tree->GetRootPath()), dir.Path());
    const KContentDataRef caption = tree->GetRoot()->GetContent();
    EXPECT_EQ(S(caption.GetText()), "Root");
    EXPECT_EQ(caption->font, KStdFontItalic);
    // The root row and the tree hold the same content block, not two equal copies.
    EXPECT_TRUE(caption.SameBlock(tree->GetNodeContent()));
    EXPECT_EQ(Rows(tree), "Root+ .a .b");
    // A reference taken before a new caption keeps the old one.
    const KContentDataRef held = tree->GetNodeContent();
    // A new caption replaces the block instead of writing into it. That is why held still reads
    // "Root" while the root row already shows "Music".
    tree->SetNodeContent(KContentDataRef(KString("Music"), KContentData::DefaultTextFormat));
    EXPECT_EQ(S(held.GetText()), "Root");
    EXPECT_EQ(S(tree->GetRoot()->GetContent().GetText()), "Music");
    EXPECT_TRUE(tree->HasHelp());
}

TEST_F(DirectoryTree, TheDescriptionElementMakesATreeOfTheWholeFileSystemWithIcons)
{
    // The element names neither a path nor icons. The checks below fix what it then gets: an empty
    // root path, which is the whole file system, and rows high enough for icons.
    Load("<w><directorytree id='dt' showroot='0' minvisiblerows='3'/></w>");
    auto* tree = dynamic_cast<KDirectoryTreeControl*>(Find("dt"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GetRootPath().IsEmpty());
    EXPECT_FALSE(tree->GetShowRootFlag());
    EXPECT_GE(tree->GetRowHeight(), KDirectoryTreeControl::MinimalIconRowHeight);
    EXPECT_EQ(tree->GetMinimalVisibleRows(), 3);
    // The hidden root's only child is the drive "/".
    EXPECT_EQ(Rows(tree), "./-");
    // Nothing was selected by the test, so this is the selection a new tree starts with when its
    // root is hidden.
    EXPECT_EQ(S(tree->GetSelectedPath()), "/");
}

TEST_F(DirectoryTree, ClosedFoldersAreReadOnceForTheirExpanderAndPaintingReadsNone)
{
    Make({"a", "a/x", "b", "c", "c/y", "c/y/z"});
    KDirectoryTreeControl* tree = Tree(dir.Path());
    // The first painting asks each closed row for its expander, which costs the one read per
    // folder. The count is taken only after that.
    Picture();
    EXPECT_EQ(Rows(tree), "Root+ .a- .b .c-");
    // The counter is static and goes on through all trees and tests, so only differences from this
    // value mean anything.
    const uint64_t reads = Node::GetFolderReads();
    for (int i = 0; i < 3; ++i)
    {
        TheWindow()->Invalidate();
        Pump();
        Picture();
    }
    // Actualise must get by with the remembered answers too, without going back to the disk.
    tree->Actualise();
    Pump();
    EXPECT_EQ(Node::GetFolderReads(), reads);
    // Opening reads the folder once; the new rows' expanders cost one read each.
    tree->ToggleOpen(Child(tree->GetRoot(), "c"));
    Picture();
    EXPECT_EQ(Rows(tree), "Root+ .a- .b .c+ ..y-");
    // Two reads: one lists c and one finds out whether its new row y needs an expander. The folder
    // z is not read, because y stays closed and z has no row.
    EXPECT_EQ(Node::GetFolderReads(), reads + 2);
}

TEST_F(DirectoryTree, ClosingMovesTheSelectionUpAndReopeningReadsTheFolderAgain)
{
    Make({"a", "a/one", "a/one/deep", "b"});
    KDirectoryTreeControl* tree = Tree(dir.Path());
    // Selecting a path opens the folders above the target but not the target itself.
    tree->SelectPath(K("a/one/deep"), true);
    Pump();
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a/one/deep");
    EXPECT_EQ(Rows(tree), "Root+ .a+ ..one+ ...deep .b");
    Node* a = Child(tree->GetRoot(), "a");
    // Closing throws away the nodes below a, the selected one among them, so the selection has to
    // move to a. The pointer a stays valid, because only its children go.
    tree->ToggleOpen(a);
    EXPECT_EQ(tree->GetSelected(), a);
    EXPECT_EQ(a->GetChildCount(), 0);
    // The expander stays although no child is loaded any more: the answer about subfolders
    // outlives the children.
    EXPECT_EQ(Rows(tree), "Root+ .a- .b");
    // A folder made outside the program shows when the folder opens again.
    Make({"a/two"});
    tree->ToggleOpen(a);
    EXPECT_EQ(Rows(tree), "Root+ .a+ ..one- ..two .b");
    // Enter on the selected folder closes it again.
    tree->SetFocus();
    Pump();
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(Rows(tree), "Root+ .a- .b");
}

TEST_F(DirectoryTree, APathWhoseLastPartsAreMissingSelectsTheDeepestExistingFolder)
{
    Make({"a", "a/b", "c"});
    KDirectoryTreeControl* tree = Tree(dir.Path());
    // All cases run on one tree, each starting from the selection the last one left. "missing"
    // follows "A/B" and still gives the root folder, so paths are resolved from the root and not
    // from the selection. Empty parts are skipped, case is ignored, and ".." is only a name that
    // no child has, so "a/../c" stops at a.
    const struct
    {
        const char* path;
        std::string selected;
    } cases[] = {
        {"a/b", dir / "a/b"},  {"a/b/missing/more", dir / "a/b"}, {"/a//b/", dir / "a/b"},
        {"A/B", dir / "a/b"},  {"missing", dir.Path()},           {"c", dir / "c"},
        {"a/../c", dir / "a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        tree->SelectPath(K(c.path), false);
        EXPECT_EQ(S(tree->GetCurrentPath()), c.selected);
    }
    // FindPath is strict where SelectPath is lenient: a missing part gives null and not the
    // deepest folder found.
    EXPECT_EQ(tree->FindPath(K("a/missing"), false), nullptr);
    // A full path outside the root selects nothing new.
    tree->SelectRelativePath(K(dir / "a"), false);
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a");
    // The last part matches an existing child, but the path does not begin with the root path, so
    // it must not be taken for the folder a and the selection stays.
    tree->SelectRelativePath(K("/elsewhere/a"), false);
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a");
}

TEST_F(DirectoryTree, SavedStateRestoresOpenFoldersSelectionAndTopRow)
{
    Make({"a", "a/one", "a/two", "b", "b/three", "c"});
    // The state is declared outside the block, so that it outlives the first tree and can fill the
    // second one.
    KXMLItem state(KString("state"));
    {
        KDirectoryTreeControl* tree = Tree(dir.Path());
        tree->SelectPath(K("a/two"), true);
        tree->ToggleOpen(Child(tree->GetRoot(), "b"));
        ASSERT_EQ(Rows(tree), "Root+ .a+ ..one ..two .b+ ..three .c");
        EXPECT_TRUE(tree->SaveState(&state));
        // With the first tree gone, the open folders of the next one can come only from the saved
        // state.
        delete tree;
    }
    KDirectoryTreeControl* tree = Tree(dir.Path());
    tree->LoadState(&state);
    Pump();
    EXPECT_EQ(Rows(tree), "Root+ .a+ ..one ..two .b+ ..three .c");
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a/two");
    // The selected folder deleted meanwhile: its nearest existing parent is selected.
    ASSERT_TRUE(KOS::RemoveTree(dir / "a/two"));
    Make({"b/four"});
    // The same state is loaded into a tree that is already open. The row four shows that the
    // folders are read again, and two, which is in the state but no longer on disk, is passed
    // over.
    tree->LoadState(&state);
    Pump();
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a");
    EXPECT_EQ(Rows(tree), "Root+ .a+ ..one .b+ ..four ..three .c");
}

TEST_F(DirectoryTree, CreateMakesTheFolderUnderTheSelectionAndSelectsIt)
{
    Make({"a"});
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SelectPath(K("a"), false);
    std::string prompt;
    // A starting value that the prompt cannot have by chance. If the step never ran, the
    // comparison with the empty text below would fail.
    std::string initial = "not asked";
    // The typed text has blanks in front and a blank and a tab behind. The folder on disk is named
    // "New Folder", so the ends are trimmed and the inner blank is kept.
    Run({Answer("  New Folder \t", &prompt, &initial)}, [&] { Press(tree, "create"); });
    EXPECT_EQ(prompt, "Enter new directory name");
    EXPECT_EQ(initial, "");
    EXPECT_TRUE(KOS::IsDirectory(dir / "a/New Folder"));
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "a/New Folder");
    EXPECT_EQ(Rows(tree), "Root+ .a+ ..New Folder");
}

TEST_F(DirectoryTree, CreateAndRenameRefuseNamesThatAreNoFolderNames)
{
    Make({"a", "a/keep"});
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SelectPath(K("a/keep"), false);
    // The first name is empty once it is trimmed, the next two mean existing folders, and the last
    // two contain a separator and would reach another folder.
    for (const char* typed : {"   ", ".", "..", "x/y", "../escape"})
    {
        SCOPED_TRACE(typed);
        // The selection is set again in each round, because the rename half below leaves it on
        // keep and create works below the selected folder.
        tree->SelectPath(K("a"), false);
        std::string message;
        // Two steps for two windows, one after the other: the prompt takes the name, then a
        // message refuses it.
        Run({Answer(typed), Message(&message, 0)}, [&] { Press(tree, "create"); });
        EXPECT_NE(message.find("cannot be used"), std::string::npos) << message;
        // Still read again.
        EXPECT_EQ(Rows(tree), "Root+ .a+ ..keep");
        // The folder is selected by its path and not by a kept node, because the refused creation
        // has read the children of a again.
        tree->SelectPath(K("a/keep"), false);
        message.clear();
        Run({Answer(typed), Message(&message, 0)}, [&] { Press(tree, "rename"); });
        EXPECT_NE(message.find("cannot be used"), std::string::npos) << message;
        EXPECT_EQ(S(tree->GetSelected()->GetName()), "keep");
    }
    // These are the places the names would have led to: "../escape" from a ends in the test folder
    // itself, and "x/y" would need a folder a/x.
    EXPECT_EQ(KTestFiles::ReadText(dir / "escape"), "");
    EXPECT_FALSE(KOS::FileExists(dir / "escape"));
    EXPECT_FALSE(KOS::FileExists(dir / "a/x"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "a/keep"));
}

TEST_F(DirectoryTree, RenameKeepsTheOpenChildrenWhosePathsFollowTheNewName)
{
    Make({"a", "a/inner", "a/inner/leaf", "b"});
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SelectPath(K("a/inner/leaf"), false);
    // The node is kept across the rename on purpose. It may be used afterwards only because a
    // rename leaves the nodes below the folder in place.
    Node* leaf = tree->GetSelected();
    tree->SelectPath(K("a"), false);
    std::string prompt;
    std::string initial;
    Run({Answer("renamed", &prompt, &initial)}, [&] { Press(tree, "rename"); });
    EXPECT_EQ(prompt, "Rename directory \"a\" to");
    EXPECT_EQ(initial, "a");
    EXPECT_TRUE(KOS::IsDirectory(dir / "renamed/inner/leaf"));
    // The leaf itself was not touched. Its path is put together from the names above it, so the
    // new name shows up in it at once.
    EXPECT_EQ(S(leaf->GetPath()), dir / "renamed/inner/leaf");
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "renamed");
    // Onto an existing folder: refused, shown, nothing lost.
    std::string message;
    Run({Answer("b"), Message(&message, 0)}, [&] { Press(tree, "rename"); });
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(S(tree->GetSelected()->GetName()), "renamed");
    EXPECT_TRUE(KOS::IsDirectory(dir / "renamed/inner/leaf"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "b"));
}

TEST_F(DirectoryTree, DeleteAsksThenRemovesTheTreeButNeverWhatALinkPointsTo)
{
    Make({"victim", "victim/sub", "outside"});
    WriteText(dir / "outside/precious", "keep me");
    // The tree does not show this file, yet the folder could not be removed while it is still
    // inside.
    WriteText(dir / "victim/.hidden", "dot files go too");
    // The target comes first and the link second. The link sits two levels down, so the removal
    // meets it while it is working through the subfolders.
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "outside", dir / "victim/sub/link"));
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SelectPath(K("victim"), false);
    // No: nothing happens.
    std::string question;
    Run({Message(&question, 1)}, [&] { Press(tree, "delete"); });
    EXPECT_EQ(question, "Are you sure you want to delete directory \"victim\" and all subdirectories?");
    EXPECT_TRUE(KOS::IsDirectory(dir / "victim/sub"));
    // Yes: the folder and its row go; the selection moves to the row before it.
    Run({Message(nullptr, 0)}, [&] { Press(tree, "delete"); });
    EXPECT_FALSE(KOS::FileExists(dir / "victim"));
    // Had the removal gone through the link, this file would be lost.
    EXPECT_EQ(KTestFiles::ReadText(dir / "outside/precious"), "keep me");
    EXPECT_EQ(Rows(tree), "Root+ .outside");
    // Sorted by name, outside stands directly before victim, so it takes over the selection.
    EXPECT_EQ(S(tree->GetSelectedPath()), dir / "outside");
}

TEST_F(DirectoryTree, DeletingALinkToAFolderRemovesOnlyTheLink)
{
    Make({"target", "target/inside"});
    ASSERT_TRUE(KOS::CreateSymbolicLink(dir / "target", dir / "zlink"));
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SelectPath(K("zlink"), false);
    // The link is listed like a folder and keeps its own path. The delete command must therefore
    // work on this path and not on the one it points to.
    ASSERT_EQ(S(tree->GetSelectedPath()), dir / "zlink");
    Run({Message(nullptr, 0)}, [&] { Press(tree, "delete"); });
    EXPECT_FALSE(KOS::FileExists(dir / "zlink"));
    EXPECT_TRUE(KOS::IsDirectory(dir / "target/inside"));
}

TEST_F(DirectoryTree, RenameAndDeleteDoNothingOnTheRootOrTheDrive)
{
    Make({"a"});
    KDirectoryTreeControl* tree = Tree(dir.Path(), false, true);
    tree->SetSelectedItem(tree->GetRoot(), false);
    for (const char* button : {"rename", "delete"})
    {
        SCOPED_TRACE(button);
        // The step runs only if a modal loop opens, so the flag stays false when the command
        // returns without asking anything.
        bool asked = false;
        Run({[&asked] { asked = AnyDialog(); }}, [&] { Press(tree, button); });
        EXPECT_FALSE(asked);
    }
    EXPECT_TRUE(KOS::IsDirectory(dir.Path()));
    EXPECT_FALSE(tree->IsChangeable(tree->GetRoot()));
    // The drive "/" below the whole file system, and a root of "/" itself.
    tree->SetRootPath(KString(), false);
    // The node is fetched after the new root path is set, since the nodes now describe another
    // root.
    Node* drive = Child(tree->GetRoot(), "/");
    ASSERT_NE(drive, nullptr);
    EXPECT_FALSE(tree->IsChangeable(drive));
    // Changing starts to be allowed one level below the drive. The test relies on the system
    // having a folder /tmp.
    EXPECT_TRUE(tree->IsChangeable(Child(drive, "tmp")));
    tree->SetRootPath(KString("/"), false);
    EXPECT_FALSE(tree->IsChangeable(tree->GetRoot()));
}

TEST_F(DirectoryTree, PlaceButtonsAndDrivesComeOnlyWithTheWholeFileSystem)
{
    KDirectoryTreeControl* folderTree = Tree(dir.Path(), false, true);
    for (const char* id : {"create", "rename", "delete"})
        EXPECT_NE(Find(folderTree, id), nullptr) << id;
    // These buttons are left out for a tree that starts in a folder. The choice is made when the
    // buttons are added: further down the root becomes a folder and the place buttons are still
    // found.
    for (const char* id : {"0", "1", "2", "3", "Drives"})
        EXPECT_EQ(Find(folderTree, id), nullptr) << id;
    // The next tree gets the same id, so this one is removed first.
    delete folderTree;

    KDirectoryTreeControl* tree = Tree("", false, true);
    const struct
    {
        const char* id;
        const char* caption;
    } buttons[] = {{"create", "Create"}, {"rename", "Rename"}, {"delete", "Delete"}, {"0", "Root"},
                   {"1", "Documents"},   {"2", "Home"},        {"3", "Desktop"},     {"Drives", "Drives"}};
    for (const auto& b : buttons)
    {
        auto* button = dynamic_cast<KButton*>(Find(tree, b.id));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(S(button->GetContent().GetText()), b.caption);
    }
    const std::string home = KOS::GetEnvironmentVariable("HOME").value_or("");
    ASSERT_FALSE(home.empty());
    Make({});
    // The places are pressed one after the other on the same tree. "0" comes last and leaves the
    // whole file system as the root for the drives menu below.
    const struct
    {
        const char* id;
        std::string root;
    } places[] = {
        {"2", S(KFile::GetSystemPath(KFile::User))},
        {"1", S(KFile::GetSystemPath(KFile::UserDocuments))},
        {"3", S(KFile::GetSystemPath(KFile::UserDesktop))},
        {"0", ""},
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.id);
        Press(tree, p.id);
        EXPECT_EQ(S(tree->GetRootPath()), p.root);
    }
    // The expected roots above come from GetSystemPath itself. This line ties one of them to a
    // value from outside, the HOME variable.
    EXPECT_EQ(S(KFile::GetSystemPath(KFile::User)), home);
    // The drives menu holds the single drive; choosing it makes "/" the root.
    Press(tree, "Drives");
    KMenu* menu = tree->GetDrivesMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(tree->GetDriveNames().Count(), 1);
    EXPECT_EQ(S(tree->GetDriveNames()[0]), "/");
    ASSERT_EQ(menu->GetItemCount(), 1);
    // The item is first made current and then chosen, as a user would do it in the open menu.
    menu->SelectItem(0, false);
    menu->ChooseCurrentItem();
    Pump();
    EXPECT_EQ(S(tree->GetRootPath()), "/");
}

TEST_F(DirectoryTree, RowsShowIconsFontsAndTheItalicRootCaption)
{
    Make({"docs", "docs/inner", "music", "plain"});
    // All decorations are written before the tree is made, so its first reading of the folders
    // already finds them.
    WriteText(dir / "docs/.dirsettings", "<s font=\"bold\"/>");
    KBitmap icon(16, 16);
    icon.Fill(0xFF3060C0u);
    // The white diagonal gives the plain square a pattern, so a shifted or cut icon shows in the
    // picture.
    for (int32_t i = 0; i < 16; ++i)
        icon.At(i, i) = 0xFFFFFFFFu;
    icon.SavePNGFile(K(dir / "music/.directoryicon"));
    KDirectoryTreeControl* tree = Tree(dir.Path(), true);
    // A row without decorations is selected, so the picture also covers the look of the selection
    // without hiding the bold font or the icon.
    tree->SetSelectedItem(Child(tree->GetRoot(), "plain"), false);
    Pump();
    KBitmap shown = Picture(tree);
    KTestPictures::Check(shown, "dirtree", "icons-fonts-root");
}
