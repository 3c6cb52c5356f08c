// What the preset menu and preset bar tests share: a private home with the presets folder, a
// manager "KTest" over the small test owner, the main window of the modal fixture with a captioned
// panel for the bars, readers of the open menu's rows, and a runner that drives a command through
// the menu, the name prompt and the preset window it opens with posted input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetsTestSupport.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KWindows.h"

namespace KPresetMenuTests
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using StepList = std::vector<std::function<void()>>;

inline std::string S(const KString& text) { return text.ToUTF8(); }

// One row of the preset menu as the tests compare it.
struct Row
{
    std::string text;
    int32_t command = 0;
    bool operator==(const Row& other) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{\"" << row.text << "\", " << row.command << "}";
}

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
        KInstallPresetWindows();
        // The bars go into a captioned panel that fills the main window.
        panel = new KPanel(TheWindow(), KString("host"), true);
        panel->SetCaption(KString("Host"), KCaptionTypeNormal);
        Relayout();
    }
    void TearDown() override
    {
        // The manager's window goes while the window system lives.
        DropWindow(manager);
        KTestModal::Fixture::TearDown();
    }
    static void DropWindow(KPresetManagerBase& presets)
    {
        KObject* window = presets.presetWindow;
        presets.presetWindow = nullptr;
        delete window;
    }

    // ------------------------------------------------------------ files
    std::string PresetsFolder() const { return home_.Config() + "/Kelvane"; }
    std::string PresetsFile() const { return PresetsFolder() + "/KTestpresets.xml"; }
    void SaveDocument(KXMLItem& tree) { manager.SavePresetsFile(tree, true); }
    void WritePresetsFile(const std::string& text)
    {
        ASSERT_TRUE(KOS::CreateDirectory(PresetsFolder()));
        KTestFiles::WriteText(PresetsFile(), text);
    }
    std::string FileText() const { return KTestFiles::ReadText(PresetsFile()); }
    // P1, P2 at the top, folder A (A1), P3 after the folder.
    void SeedCollection()
    {
        KXMLItem tree(KString("KTestpresets"));
        AddPreset(tree, "P1", "1");
        AddPreset(tree, "P2", "2");
        AddPreset(*AddFolder(tree, "A"), "A1", "11");
        AddPreset(tree, "P3", "3");
        SaveDocument(tree);
    }
    // The names of the file's top-level presets, in order (the file read anew).
    std::vector<std::string> TopLevelNames() const { return TopLevelNamesOf("KTest"); }
    // The same for the presets file of another manager name.
    std::vector<std::string> TopLevelNamesOf(const char* managerName) const
    {
        KXMLItem tree;
        EXPECT_TRUE(tree.LoadFromFile(KString::FromUTF8(PresetsFolder() + "/" + managerName + "presets.xml")));
        std::vector<std::string> names;
        KXMLItem::Iterator items(&tree, KString("preset"));
        while (KXMLItem* preset = items.Next())
            names.push_back(S(preset->GetAttributeOrDefault(KString("name"), KString())));
        return names;
    }

    // ------------------------------------------------------------ windows
    template <class T>
    static T* Shown()
    {
        return KTestModal::ShownRoot<T>();
    }
    static KMenu* OpenMenu()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* menu = dynamic_cast<KMenu*>(root); menu != nullptr && menu->IsMenuOpen())
                return menu;
        return nullptr;
    }
    // The preset windows that exist (shown or not).
    static int CountPresetWindows()
    {
        int count = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (dynamic_cast<KPresetWindow*>(root) != nullptr)
                ++count;
        return count;
    }
    static std::vector<Row> Rows(KMenu* menu)
    {
        std::vector<Row> rows;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            rows.push_back(Row{S(menu->GetItem(i)->GetContent().GetText()), menu->GetItem(i)->GetCommand()});
        return rows;
    }

    // Runs the command while the steps drive the menu and the prompt it opens; whatever is still
    // open when they run dry is closed, so a broken test cannot hang.
    void Run(const std::function<void()>& command, StepList steps)
    {
        script->Start(
            std::move(steps),
            [this] {
                if (KMenu* menu = OpenMenu())
                {
                    closedByRunner = true;
                    menu->Cancel();
                }
                if (KEditTextDialog* prompt = Shown<KEditTextDialog>())
                    headless->PostMessage(system->GetHandle(prompt), KWin::WM_CLOSE, 0, 0);
            },
            [] { return OpenMenu() != nullptr || Shown<KEditTextDialog>() != nullptr; });
        command();
        Pump();
        script->Stop();
        Pump();
        WaitQuiet();
        EXPECT_EQ(OpenMenu(), nullptr) << "the menu closed";
        EXPECT_FALSE(closedByRunner) << "something was left open for the runner to close";
        closedByRunner = false;
    }
    // A step that notes the rows of the open menu and chooses the row of the command (none: the
    // menu is cancelled).
    std::function<void()> Choose(int32_t command, std::vector<Row>* rows = nullptr, bool cancel = false)
    {
        return [command, rows, cancel] {
            KMenu* menu = OpenMenu();
            ASSERT_NE(menu, nullptr) << "the menu is open";
            if (rows != nullptr)
                *rows = Rows(menu);
            if (cancel)
            {
                menu->Cancel();
                return;
            }
            for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                if (menu->GetItem(i)->GetCommand() == command)
                {
                    menu->SelectItem(i, false);
                    menu->ChooseCurrentItem();
                    return;
                }
            ADD_FAILURE() << "no row of command " << command;
        };
    }
    // A step that confirms the open name prompt with Enter (the offered name kept).
    std::function<void()> ConfirmPrompt(std::string* offered = nullptr)
    {
        return [this, offered] {
            KEditTextDialog* dialog = Shown<KEditTextDialog>();
            ASSERT_NE(dialog, nullptr) << "a prompt is open";
            if (offered != nullptr)
                *offered = S(dialog->GetText());
            headless->Key(KWin::VK_RETURN, true);
            headless->Key(KWin::VK_RETURN, false);
        };
    }
    // The menu as the bar's handler runs it: true asks for the full editor.
    bool Menu(StepList steps)
    {
        bool full = false;
        Run([&] { full = manager.CreatePresetMenu(TheWindow(), KString("editor help"), KString("close help")); },
            std::move(steps));
        return full;
    }

    // ------------------------------------------------------------ caption buttons
    // A click on the control's caption button of that name with the modifier keys held (key
    // messages through the window system): the click event the caption's button fires (the plain
    // style draws no caption bar to click into). Then pumped.
    void ClickCaption(KControl* control, const char* name, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        SetModifiers(modifiers);
        FireCaption(control, name);
        Pump();
        SetModifiers(KTestWidgets::NoModifiers);
    }
    // The click alone, with whatever keys are held: for a command of Run, where nothing may pump
    // before the modal loop it opens.
    static void FireCaption(KControl* control, const char* name)
    {
        EXPECT_TRUE(KCaptionButton::Run(control, KString(name))) << name;
    }
    static std::vector<std::string> CaptionNames(KControl* control)
    {
        std::vector<std::string> names;
        for (KCaptionButton* button : control->GetCaptionButtons())
            names.push_back(S(button->GetName()));
        return names;
    }

    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    KPresetsTest::TestOwner owner;
    KPresetManagerT<KPresetsTest::TestOwner> manager;
    KPanel* panel = nullptr;
    bool closedByRunner = false;
};

}  // namespace KPresetMenuTests
