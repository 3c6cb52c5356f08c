// What the preset window tests share: the headless widget fixture with a modal step script, a
// private home for the presets and window-state files, an owner whose store and load the tests
// steer, a counting exchange runner with a fake clock, and the steps that answer the name prompt,
// the question and the error window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "common/KTestXML.h"
#include "core/KDateTime.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetsTestSupport.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"

namespace KPresetWindowTest
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;

constexpr uint32_t VkBack = 8, VkEnter = 13, VkEscape = 27, VkPacket = 0xE7;

// An owner of one "value" whose store can ask for a name, store nothing or fail half-way.
class Owner : public KEventTarget
{
public:
    bool LoadPreset(KXMLItem& preset, KObject*)
    {
        loaded.push_back(KTestXML::Attr(preset, "name"));
        loadedValues.push_back(KTestXML::Attr(preset, "value"));
        return true;
    }
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        ++stores;
        counts.push_back(count);
        if (asksName && !KPromptNewPresetName(preset, count, control, keepName))
            return false;
        if (storeNothing)
            return false;
        preset.SetAttribute(KString("value"), KString::FromUTF8(value));
        if (failStore)
            KRaise(KString("The owner could not store its settings."));
        return true;
    }

    // Back to a fresh owner between the cases of a table.
    void Reset()
    {
        value = "stored";
        storeNothing = failStore = false;
        asksName = true;
        stores = 0;
        counts.clear();
        loaded.clear();
        loadedValues.clear();
    }

    std::string value = "stored";
    // Owners such as the colour editor store their presets without a name.
    bool asksName = true;
    bool storeNothing = false;
    bool failStore = false;
    int stores = 0;
    std::vector<int32_t> counts;
    std::vector<std::string> loaded;
    std::vector<std::string> loadedValues;
};

using Manager = KPresetManagerT<Owner>;

// The exchange runner and clock the windows read while a test runs.
struct Exchange
{
    int calls = 0;
    std::string page;
    KControl* parent = nullptr;
    int32_t added = 0;
    std::function<void()> effect;
    bool fail = false;

    static Exchange*& Current()
    {
        static Exchange* current = nullptr;
        return current;
    }
    static int64_t& Now()
    {
        static int64_t now = 0;
        return now;
    }
    static int32_t Run(KPresetManagerBase&, const KString& page, KControl* parent)
    {
        Exchange* self = Current();
        if (self == nullptr)
            return 0;
        ++self->calls;
        self->page = page.ToUTF8();
        self->parent = parent;
        if (self->effect)
            self->effect();
        if (self->fail)
            KRaise(KString("Could not access the preset exchange server."));
        return self->added;
    }
    static int64_t Clock() { return Now(); }
};

// What a step saw of the dialog it answered.
struct Seen
{
    std::string kind;  // "prompt", "error", "question"
    std::string text;  // the prompt's offered text, the message's text
    std::string caption;
};

class Fixture : public KTestModal::Fixture
{
protected:
    Fixture()
    {
        manager.name = KString("KTest");
        manager.owner = &owner;
    }
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        previousPrompt = KSetPresetNamePrompt(&KAskNewPresetName);
        previousRunner = KPresetWindow::SetExchangeRunner(&Exchange::Run);
        previousClock = KPresetWindow::SetClock(&Exchange::Clock);
        Exchange::Current() = &exchange;
        Exchange::Now() = KDateTime(2026, 6, 15, 12, 0, 0).ToSeconds();
    }
    void TearDown() override
    {
        opened.reset();
        Pump();
        Exchange::Current() = nullptr;
        KPresetWindow::SetClock(previousClock);
        KPresetWindow::SetExchangeRunner(previousRunner);
        KSetPresetNamePrompt(previousPrompt);
        KTestModal::Fixture::TearDown();
    }

    // ---- files
    std::string Folder() const { return home_.Config() + "/Kelvane"; }
    std::string FilePath() const { return Folder() + "/" + manager.GetPresetsFileName().ToUTF8(); }
    void WriteDocument(const KXMLItem& tree)
    {
        ASSERT_TRUE(KOS::CreateDirectory(Folder()));
        tree.SaveToFile(KString::FromUTF8(FilePath()), false, KString("utf-8"));
    }
    // The document as the windows write it (presets compressed).
    void WriteCompressed(KXMLItem& tree)
    {
        ASSERT_TRUE(KOS::CreateDirectory(Folder()));
        manager.SavePresetsFile(tree, true);
    }
    void WriteRaw(const std::string& bytes)
    {
        ASSERT_TRUE(KOS::CreateDirectory(Folder()));
        KTestFiles::WriteText(FilePath(), bytes);
    }
    std::string FileBytes() const { return KTestFiles::ReadText(FilePath()); }
    std::unique_ptr<KXMLItem> ReadDocument() const
    {
        auto tree = std::make_unique<KXMLItem>();
        EXPECT_TRUE(tree->LoadFromFile(KString::FromUTF8(FilePath())));
        return tree;
    }
    // The plain form of a preset of the file.
    static std::unique_ptr<KXMLItem> Plain(const KXMLItem& preset)
    {
        auto plain = std::make_unique<KXMLItem>();
        KPresetManagerBase::ExpandPreset(preset, *plain);
        return plain;
    }

    // ---- the window
    // A preset window of the manager over the anchor window, shown without a modal loop.
    KPresetWindow& Open(KPresetManagerBase* over = nullptr)
    {
        opened.reset();
        Pump();
        opened = std::make_unique<KPresetWindow>(over != nullptr ? *over : manager, TheWindow());
        opened->Show(TheWindow());
        Pump();
        return *opened;
    }
    // Closes the open window as its Close button does (its state is written), then deletes it.
    void CloseWindow()
    {
        ASSERT_TRUE(opened);
        opened->Close(2);
        Pump();
        opened.reset();
        Pump();
        WaitQuiet();
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        KListBox* list = opened->GetPresetsList();
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i).ToUTF8());
        return rows;
    }
    int32_t SelectedRow() const { return opened->GetPresetsList()->GetCurrentIndex(); }
    // The folder node of the path of names below the root ("" for the root).
    KPresetTreeNode* Node(const std::vector<std::string>& path) const
    {
        KPresetTreeNode* node = opened->GetRootNode();
        for (const std::string& name : path)
        {
            KPresetTreeNode* next = nullptr;
            for (int32_t i = 0; i < node->GetChildCount() && next == nullptr; ++i)
                if (node->GetChildNode(i)->name.ToUTF8() == name)
                    next = node->GetChildNode(i);
            EXPECT_NE(next, nullptr) << name;
            if (next == nullptr)
                return node;
            node = next;
        }
        return node;
    }
    // A click on the folder's row, as the user selects it.
    void SelectFolder(KPresetTreeNode* node)
    {
        opened->GetTree()->SetSelectedItem(node, true);
        Pump();
    }
    void SelectRow(int32_t row)
    {
        opened->GetPresetsList()->SelectItem(row, true);
        Pump();
    }

    // ---- dialogs
    static KEditTextDialog* OpenPrompt() { return KTestModal::ShownRoot<KEditTextDialog>(); }
    static KMessageDialogWindow* OpenMessage() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }
    // Runs the action (a command of the window) with the steps answering the dialogs it opens, one
    // step per dialog; whatever is still open when they run dry is closed. What the steps saw.
    std::vector<Seen> WithDialogs(std::vector<std::function<void()>> steps, const std::function<void()>& action)
    {
        seen.clear();
        Pump();
        script->Start(
            std::move(steps),
            [this] {
                if (KEditTextDialog* prompt = OpenPrompt())
                    headless->PostMessage(system->GetHandle(prompt), KWin::WM_CLOSE, 0, 0);
                else if (KMessageDialogWindow* message = OpenMessage())
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
            },
            [] { return OpenPrompt() != nullptr || OpenMessage() != nullptr; });
        action();
        script->Stop();
        Pump();
        WaitQuiet();
        return seen;
    }
    // Types the answer into the name prompt (an empty one clears the field) and presses Enter.
    std::function<void()> Answer(const std::u16string& text)
    {
        return [this, text] {
            Look();
            if (text.empty())
                Keys(VkBack);
            else
                Typed(text);
            Keys(VkEnter);
        };
    }
    // Cancels the name prompt (Escape).
    std::function<void()> Cancel()
    {
        return [this] {
            Look();
            Keys(VkEscape);
        };
    }
    // Closes the error window with its default button (Enter).
    std::function<void()> Acknowledge()
    {
        return [this] {
            Look();
            Keys(VkEnter);
        };
    }
    // Answers the question with a click on "Yes" (yes) or "No".
    std::function<void()> Reply(bool yes)
    {
        return [this, yes] {
            Look();
            KMessageDialogWindow* dialog = OpenMessage();
            ASSERT_NE(dialog, nullptr);
            KButton* button = dialog->GetButton(yes ? 0 : 1);
            ASSERT_NE(button, nullptr);
            // The pointer pause after a window opens goes by first.
            headless->AdvanceTime(500);
            KRect screen{0, 0, -1, -1};
            system->GetWindowRect(screen, dialog);
            const KWin::Point centre{screen.left + button->GetWindowPositionX() + button->GetEffectiveWidth() / 2,
                                     screen.top + button->GetWindowPositionY() + button->GetEffectiveHeight() / 2};
            headless->MouseMove(centre);
            headless->MouseButton(KTestWidgets::Left, true);
            headless->MouseButton(KTestWidgets::Left, false);
        };
    }
    void Look()
    {
        Seen s;
        if (KEditTextDialog* prompt = OpenPrompt())
        {
            s.kind = "prompt";
            s.text = prompt->GetText().ToUTF8();
            if (prompt->GetInfo() != nullptr)
                s.caption = prompt->GetInfo()->GetContent().GetText().ToUTF8();
        }
        else if (KMessageDialogWindow* message = OpenMessage())
        {
            s.caption = message->GetCaption().ToUTF8();
            s.kind = s.caption == "Question" ? "question" : "error";
            s.text = message->GetInfo()->GetContent().GetText().ToUTF8();
        }
        seen.push_back(s);
    }
    void Keys(uint32_t key)
    {
        headless->Key(key, true);
        headless->Key(key, false);
    }
    void Typed(const std::u16string& text)
    {
        headless->Key(VkPacket, true, text);
        headless->Key(VkPacket, false);
    }

    static std::filesystem::file_time_type ModifiedAt(const std::string& path)
    {
        return std::filesystem::last_write_time(path);
    }

    // Constructed before the windows and removed after them.
    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    Owner owner;
    Manager manager;
    Exchange exchange;
    std::unique_ptr<KPresetWindow> opened;
    std::vector<Seen> seen;

private:
    KPresetNamePrompt previousPrompt = nullptr;
    KPresetWindow::ExchangeRunner previousRunner = nullptr;
    KPresetWindow::Clock previousClock = nullptr;
};

}  // namespace KPresetWindowTest
