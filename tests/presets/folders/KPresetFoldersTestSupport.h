// What the folder command and preset directory tests share: a private home with the presets
// folder, a manager "KTest" over the small test owner, its preset window shown over the main
// window, a runner that drives a command through the modal dialogs it opens (text prompts,
// questions, error boxes, file dialogs) with posted input, and readers of the tree, the list, the
// presets file and the whole home.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestModalScript.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetsTestSupport.h"
#include "presets/windows/KPresetTreeNode.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/filedialog/KFileDialogTestSupport.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace KPresetFoldersTests
{

using KFileDialogTests::K;
using KFileDialogTests::S;
using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using StepList = std::vector<std::function<void()>>;

// The texts the window shows.
constexpr const char* AddPrompt = "Enter name of the new folder";
constexpr const char* RenamePrompt = "Enter new name of the folder";
constexpr const char* DeleteFolderQuestion =
    "Are you sure you want to delete selected folder including all presets and subfolders?";
constexpr const char* DeletePresetQuestion = "Are you sure you want to delete selected preset?";
constexpr const char* ImportQuestion =
    "This function will replace remove all presets in selected directory and replace them with presets loaded "
    "from the file. Are you sure you want to continue?";

// Buttons of the message window: Yes (or Close) first, No second.
constexpr int Yes = 0;
constexpr int No = 1;

// One file of the home as the tests compare it.
struct FileState
{
    std::string bytes;
    int64_t mtime = 0;  // nanoseconds
    bool folder = false;
    bool operator==(const FileState& other) const = default;
};

inline int64_t ModificationTime(const std::string& path)
{
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// While it lives, no file of the process may grow past a few bytes: every write of the presets
// file fails part-way, as on a full disk (permissions would not stop a test run as root).
class FullDisk
{
public:
    FullDisk()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &savedAction_);
        getrlimit(RLIMIT_FSIZE, &savedLimit_);
        rlimit limit = savedLimit_;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &savedLimit_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct sigaction savedAction_ = {};
    rlimit savedLimit_ = {};
};

class Fixture : public KFileDialogTests::Fixture
{
protected:
    Fixture()
    {
        manager.name = KString("KTest");
        manager.owner = &owner;
    }
    void SetUp() override
    {
        KFileDialogTests::Fixture::SetUp();
        KInstallPresetWindows();
    }
    void TearDown() override
    {
        CloseWindow();
        KFileDialogTests::Fixture::TearDown();
    }

    // ------------------------------------------------------------ files
    std::string PresetsFolder() const { return home_.Config() + "/Kelvane"; }
    std::string PresetsFile() const { return PresetsFolder() + "/KTestpresets.xml"; }
    std::string FileText() const { return KTestFiles::ReadText(PresetsFile()); }
    // The presets file as the window leaves it: written by the manager, presets compressed.
    void SaveDocument(KXMLItem& tree) { manager.SavePresetsFile(tree, true); }
    // Writes the text as the presets file.
    void WritePresetsFile(const std::string& text)
    {
        ASSERT_TRUE(KOS::CreateDirectory(PresetsFolder()));
        KTestFiles::WriteText(PresetsFile(), text);
    }
    std::unique_ptr<KXMLItem> ReadPresetsFile() const
    {
        auto tree = std::make_unique<KXMLItem>();
        EXPECT_TRUE(tree->LoadFromFile(K(PresetsFile())));
        return tree;
    }

    // The usual collection:
    //   P1, P2, A (A1, A sub (AS1)), B (B1)
    void SeedCollection()
    {
        KXMLItem tree(KString("KTestpresets"));
        tree.SetAttribute(KString("ExchangeIndex"), KString("7"));
        AddPreset(tree, "P1", "1");
        AddPreset(tree, "P2", "2");
        KXMLItem* a = AddFolder(tree, "A");
        AddPreset(*a, "A1", "11");
        AddPreset(*AddFolder(*a, "A sub"), "AS1", "111");
        AddPreset(*AddFolder(tree, "B"), "B1", "21");
        SaveDocument(tree);
    }

    // Every file and folder below the home (and the home's own temporary folder), with contents.
    std::map<std::string, FileState> HomeState() const
    {
        std::map<std::string, FileState> state;
        std::vector<std::string> pending{home_.Path()};
        while (!pending.empty())
        {
            const std::string folder = pending.back();
            pending.pop_back();
            std::vector<KOS::DirEntry> entries;
            EXPECT_TRUE(KOS::ListDirectory(folder, entries)) << folder;
            for (const KOS::DirEntry& entry : entries)
            {
                const std::string path = folder + "/" + entry.name;
                FileState file;
                file.folder = entry.isDirectory;
                file.mtime = file.folder ? 0 : ModificationTime(path);
                if (file.folder)
                    pending.push_back(path);
                else
                    file.bytes = KTestFiles::ReadText(path);
                state[path] = file;
            }
        }
        return state;
    }

    // ------------------------------------------------------------ the window
    // The window of the manager, shown over the main window. Fresh: without the state an earlier
    // window of the test left (its open folders and selection).
    KPresetWindow* Open(bool fresh = true)
    {
        CloseWindow();
        if (fresh)
        {
            KWindow probe(nullptr, manager.GetRootName(), KString(), 1);
            KOS::DeleteFile(S(probe.GetStateFileName()));
        }
        window = new KPresetWindow(manager, main);
        window->Show(main);
        Pump();
        return window;
    }
    void CloseWindow()
    {
        if (window == nullptr)
            return;
        if (window->GetShownFlag())
        {
            headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            Pump();
        }
        delete window;
        window = nullptr;
        Pump();
    }

    KPresetTreeNode* RootNode() const { return window->GetRootNode(); }
    // The folder at the path of names below the root ("A/A sub"); null when there is none.
    KPresetTreeNode* FolderAt(const std::string& path) const
    {
        KPresetTreeNode* node = RootNode();
        size_t start = 0;
        while (node != nullptr && start < path.size())
        {
            const size_t end = path.find('/', start);
            const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            KPresetTreeNode* found = nullptr;
            for (int32_t i = 0; i < node->GetChildCount() && found == nullptr; ++i)
                if (S(node->GetChildNode(i)->name) == name)
                    found = node->GetChildNode(i);
            node = found;
            start = end == std::string::npos ? path.size() : end + 1;
        }
        return node;
    }
    // Selects the folder as a click would (the window refills its list).
    void SelectFolder(const std::string& path)
    {
        KPresetTreeNode* node = FolderAt(path);
        ASSERT_NE(node, nullptr) << path;
        window->GetTree()->SetSelectedItem(node, true);
        Pump();
        ASSERT_EQ(window->GetSelectedFolder(), node);
    }
    void SelectRow(int32_t row)
    {
        window->GetPresetsList()->SelectItem(row, true);
        Pump();
        ASSERT_EQ(window->GetPresetsList()->GetCurrentIndex(), row);
    }
    // The tree in pre-order, one entry per node: dots for the depth, the name ("Default" for the
    // root), "+" for an open node with children and "-" for a closed one.
    std::string TreeRows() const
    {
        std::string rows;
        std::vector<KPresetTreeNode*> pending{RootNode()};
        while (!pending.empty())
        {
            KPresetTreeNode* node = pending.back();
            pending.pop_back();
            if (!rows.empty())
                rows += " ";
            rows += std::string(size_t(node->GetDepth()), '.');
            rows += node->GetParent() == nullptr ? "Default" : "[" + S(node->name) + "]";
            if (node->GetChildCount() > 0)
                rows += node->IsOpen() ? "+" : "-";
            for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(node->GetChildNode(i));
        }
        return rows;
    }
    std::vector<std::string> ListRows() const
    {
        std::vector<std::string> rows;
        KListBox* list = window->GetPresetsList();
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(S(list->GetItemText(i)));
        return rows;
    }
    std::string SelectedName() const
    {
        KPresetTreeNode* node = window->GetSelectedFolder();
        if (node == nullptr)
            return "<none>";
        return node->GetParent() == nullptr ? "Default" : S(node->name);
    }

    // Tree, document and list agree: every node stands for an element of the document, a node's
    // children are its element's "Directory" children in order with their names, and the list
    // shows the selected folder's named presets.
    void ExpectConsistent() const
    {
        ASSERT_EQ(RootNode()->element, &window->GetDocument());
        std::vector<KPresetTreeNode*> pending{RootNode()};
        while (!pending.empty())
        {
            KPresetTreeNode* node = pending.back();
            pending.pop_back();
            ASSERT_NE(node->element, nullptr);
            std::vector<KXMLItem*> folders;
            KXMLItem::Iterator directories(node->element, KString("Directory"));
            while (KXMLItem* directory = directories.Next())
                folders.push_back(directory);
            ASSERT_EQ(size_t(node->GetChildCount()), folders.size()) << S(node->name);
            for (int32_t i = 0; i < node->GetChildCount(); ++i)
            {
                KPresetTreeNode* child = node->GetChildNode(i);
                EXPECT_EQ(child->element, folders[size_t(i)]);
                EXPECT_EQ(S(child->name), S(folders[size_t(i)]->GetAttributeOrDefault(KString("Name"), KString())));
                pending.push_back(child);
            }
        }
        KPresetTreeNode* folder = window->GetSelectedFolder();
        ASSERT_NE(folder, nullptr);
        std::vector<std::string> presets;
        KXMLItem::Iterator items(folder->element, KString("preset"));
        while (KXMLItem* preset = items.Next())
            if (preset->FindAttribute(KString("name")) >= 0)
                presets.push_back(S(preset->GetAttributeOrDefault(KString("name"), KString())));
        EXPECT_EQ(ListRows(), presets);
    }

    // ------------------------------------------------------------ driving the dialogs
    template <class T>
    static T* Shown()
    {
        return KTestModal::ShownRoot<T>();
    }
    static bool AnyDialog()
    {
        return Shown<KEditTextDialog>() != nullptr || Shown<KMessageDialogWindow>() != nullptr ||
               Shown<KFileDialog>() != nullptr;
    }
    // Runs the command while the steps answer the dialogs it opens; whatever dialog is still open
    // when they run dry is closed (innermost first), so a broken test cannot hang.
    void Run(const std::function<void()>& command, StepList steps)
    {
        steps.insert(steps.begin(), Pause());
        awaiting = nullptr;
        script->Start(
            std::move(steps),
            [this] {
                if (KMessageDialogWindow* message = Shown<KMessageDialogWindow>())
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                if (KEditTextDialog* prompt = Shown<KEditTextDialog>())
                    headless->PostMessage(system->GetHandle(prompt), KWin::WM_CLOSE, 0, 0);
                if (KFileDialog* dialog = Shown<KFileDialog>())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
            },
            [this] {
                if (!AnyDialog())
                    return false;
                if (awaiting && !awaiting())
                    return false;
                awaiting = nullptr;
                return true;
            });
        command();
        Pump();
        script->Stop();
        Pump();
        EXPECT_FALSE(AnyDialog()) << "every dialog closed";
    }
    // The clock past the quiet period in which presses on a window that opened after another one
    // closed are dropped.
    void Quiet() { headless->AdvanceTime(KWindows::QuietMilliseconds + 1); }
    // The prompt's text and initial text noted, the text replaced by the answer (none: kept) and
    // confirmed with Enter.
    std::function<void()> Answer(const char* typed, std::string* prompt = nullptr, std::string* initial = nullptr)
    {
        const bool replace = typed != nullptr;
        const std::string text = replace ? typed : "";
        return [this, replace, text, prompt, initial] {
            KEditTextDialog* dialog = Shown<KEditTextDialog>();
            ASSERT_NE(dialog, nullptr) << "a prompt is open";
            if (prompt != nullptr)
                *prompt = S(dialog->GetInfo()->GetContent().GetText());
            if (initial != nullptr)
                *initial = S(dialog->GetText());
            if (replace)
                dialog->GetEditor()->SetText(KString::FromUTF8(text));
            headless->Key(KWin::VK_RETURN, true);
            headless->Key(KWin::VK_RETURN, false);
        };
    }
    std::function<void()> CancelPrompt()
    {
        return [this] {
            KEditTextDialog* dialog = Shown<KEditTextDialog>();
            ASSERT_NE(dialog, nullptr) << "a prompt is open";
            ASSERT_NE(dialog->GetCancelButton(), nullptr);
            Quiet();
            ClickCentre(dialog->GetCancelButton());
        };
    }
    // The message window's text noted, then its button pressed (Yes or Close first, No second).
    std::function<void()> Reply(int button, std::string* text = nullptr)
    {
        return [this, button, text] {
            KMessageDialogWindow* dialog = Shown<KMessageDialogWindow>();
            ASSERT_NE(dialog, nullptr) << "a message is open";
            if (text != nullptr)
                *text = S(dialog->GetInfo()->GetContent().GetText());
            KButton* pressed = dialog->GetButton(button);
            ASSERT_NE(pressed, nullptr);
            Quiet();
            ClickCentre(pressed);
        };
    }
    std::function<void()> AwaitPrompt()
    {
        return Await([] { return Shown<KEditTextDialog>() != nullptr; });
    }
    std::function<void()> AwaitReply()
    {
        return Await([] { return Shown<KMessageDialogWindow>() != nullptr; });
    }
    std::function<void()> AwaitFileDialog()
    {
        return Await([] { return Shown<KFileDialog>() != nullptr; });
    }
    std::function<void()> AwaitNoDialog()
    {
        return Await([] { return !AnyDialog(); });
    }
    // The steps that type the name into the save dialog in the folder and press its OK.
    StepList SaveAs(const std::string& folder, const std::string& name, std::string* title = nullptr)
    {
        return {AwaitFileDialog(),
                [this, folder, title] {
                    KFileDialog* dialog = Shown<KFileDialog>();
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_TRUE(dialog->IsSaveDialog());
                    if (title != nullptr)
                        *title = S(dialog->GetCaption());
                    ASSERT_TRUE(dialog->SetPath(K(folder), false));
                },
                Pause(),
                [this, name] {
                    KFileDialog* dialog = Shown<KFileDialog>();
                    ASSERT_NE(dialog, nullptr);
                    dialog->GetFileNameEdit()->SetText(KString());
                    ClickCentre(dialog->GetFileNameEdit());
                    Type(std::u16string(name.begin(), name.end()));
                },
                [this] {
                    Quiet();
                    ClickCentre(Shown<KFileDialog>()->GetOkButton());
                }};
    }
    // The steps that choose the file of the folder in the open dialog and press its OK.
    StepList OpenFile(const std::string& folder, const std::string& name, std::string* title = nullptr)
    {
        return {AwaitFileDialog(),
                [this, folder, title] {
                    KFileDialog* dialog = Shown<KFileDialog>();
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_FALSE(dialog->IsSaveDialog());
                    if (title != nullptr)
                        *title = S(dialog->GetCaption());
                    ASSERT_TRUE(dialog->SetPath(K(folder), false));
                },
                Await([] { return Shown<KFileDialog>()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
                [this, name] {
                    KFileListBox* list = Shown<KFileDialog>()->GetSelector()->GetFileList();
                    std::string rows;
                    for (const std::string& row : KFileDialogTests::Rows(list))
                        rows += row + " ";
                    ASSERT_TRUE(ClickRow(list, name.c_str())) << name << " among " << rows;
                },
                Pause(),
                [this] {
                    Quiet();
                    ClickCentre(Shown<KFileDialog>()->GetOkButton());
                }};
    }
    static StepList Then(StepList first, const StepList& more)
    {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    }

    // Made when the fixture is, so HOME names it before the base fixture's SetUp reads it.
    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    KPresetsTest::TestOwner owner;
    KPresetManagerT<KPresetsTest::TestOwner> manager;
    KPresetWindow* window = nullptr;
};

}  // namespace KPresetFoldersTests
