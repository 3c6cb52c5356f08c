// What the file dialog tests share: a small folder tree in the program's private home, the
// message window that a step finds open, and input aimed at controls of any open window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KDirectoryTreeControl.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileListBox.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace KFileDialogTests
{

inline KString K(const std::string& text) { return KFileNameFromSystem(text); }
inline std::string S(const KString& text) { return KFileNameToSystem(text); }

inline KContentDataRef Title(const char* text)
{
    return KContentDataRef(KString(text), KContentData::DefaultTextFormat);
}

inline KFileFilterList Filters(std::initializer_list<std::pair<const char*, const char*>> made)
{
    KFileFilterList list;
    for (const auto& [name, patterns] : made)
        list.Add(new KFileFilter(KString(name), KString(patterns)));
    return list;
}

// The rows the file list shows, in order.
inline std::vector<std::string> Rows(KFileListBox* list)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        rows.push_back(list->GetItem(i)->GetName().ToUTF8());
    return rows;
}

class Fixture : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // Before any window: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        main = Window(200, 100);
        script->SetAnchor(main);
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        dir = std::make_unique<KTestFiles::TestFolder>(home);
        for (const char* folder : {"sub", "empty", ".hidden", "sub/deeper"})
            ASSERT_TRUE(KOS::CreateDirectory(*dir / folder)) << folder;
        for (const char* file : {"b.keqb", "c.keqb", "notes.txt", "sub/d.keqb", "sub/e.txt", ".hidden/x.keqb"})
            KTestFiles::WriteText(*dir / file, "x");
    }
    void TearDown() override
    {
        script.reset();
        dir.reset();
        KTestWidgets::Fixture::TearDown();
    }

    std::string Root() const { return dir->Path(); }
    KString KRoot() const { return K(dir->Path()); }

    static KMessageDialogWindow* OpenMessage()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* dialog = dynamic_cast<KMessageDialogWindow*>(root); dialog != nullptr && dialog->GetShownFlag())
                return dialog;
        return nullptr;
    }
    static std::string MessageText()
    {
        KMessageDialogWindow* dialog = OpenMessage();
        return dialog != nullptr ? dialog->GetInfo()->GetContent().GetText().ToUTF8() : std::string();
    }

    // Screen coordinates of a point of a control (control coordinates) in whatever window shows it.
    KWin::Point ScreenPoint(KControl* control, int32_t x, int32_t y)
    {
        KRect screen{0, 0, -1, -1};
        system->GetWindowRect(screen, control->GetRoot());
        return KWin::Point{screen.left + control->GetWindowPositionX() + x,
                           screen.top + control->GetWindowPositionY() + y};
    }
    // A press and a release of the left button at the point; a second one within the system's
    // time makes a double click.
    void ClickAt(KControl* control, int32_t x, int32_t y)
    {
        headless->MouseMove(ScreenPoint(control, x, y));
        headless->MouseButton(KTestWidgets::Left, true);
        headless->MouseButton(KTestWidgets::Left, false);
    }
    void ClickCentre(KControl* control)
    {
        ClickAt(control, control->GetEffectiveWidth() / 2, control->GetEffectiveHeight() / 2);
    }
    // Clicks the list row of that name (false when there is none).
    bool ClickRow(KFileListBox* list, const char* name)
    {
        const int32_t index = list->FindItem(KString(name));
        if (index < 0)
            return false;
        const KRect rect = list->GetItemRect(index);
        ClickAt(list, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return true;
    }
    // Clicks the tree row of the folder (a path relative to the tree's root).
    bool ClickFolder(KDirectoryTreeControl* tree, const char* relative)
    {
        KDirectoryTreeDynamic* node = tree->FindPath(KString(relative), false);
        if (node == nullptr)
            return false;
        tree->OpenAncestors(node);
        tree->Actualise();
        const KRect rect = tree->GetItemRect(node);
        ClickAt(tree, rect.right - 4, (rect.top + rect.bottom) / 2);
        return true;
    }
    // Typed characters (each a key press with its character).
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
        {
            // Letters by their key; "." and "/" by the US layout's punctuation keys.
            const uint32_t key = c == u'.'   ? 0xBE
                                 : c == u'/' ? 0xBF
                                             : (c >= u'a' && c <= u'z' ? uint32_t(c - u'a' + 'A') : uint32_t(c));
            headless->Key(key, true, std::u16string(1, c));
            headless->Key(key, false);
        }
    }
    void Key(uint32_t key)
    {
        headless->Key(key, true);
        headless->Key(key, false);
    }
    // The next input is no double click of the previous one.
    std::function<void()> Pause()
    {
        return [this] { headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 100); };
    }

    // The next step waits until the condition holds (posted events run meanwhile).
    std::function<void()> Await(std::function<bool()> condition)
    {
        return [this, condition] { awaiting = condition; };
    }
    std::function<void()> AwaitMessage()
    {
        return Await([] { return OpenMessage() != nullptr; });
    }
    std::function<void()> AwaitNoMessage()
    {
        return Await([] { return OpenMessage() == nullptr; });
    }
    // Presses a button of the open message window (nothing when none is open).
    std::function<void()> Answer(int32_t button)
    {
        return [this, button] {
            if (KMessageDialogWindow* message = OpenMessage())
                if (KButton* pressed = message->GetButton(button))
                    ClickCentre(pressed);
        };
    }

    // Runs the dialog modally while the steps run; whatever is open afterwards is closed.
    int32_t Run(KFileDialog& dialog, std::vector<std::function<void()>> steps)
    {
        steps.insert(steps.begin(), Pause());
        awaiting = nullptr;
        script->Start(
            std::move(steps),
            [this, &dialog] {
                if (KMessageDialogWindow* message = OpenMessage())
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                headless->PostMessage(system->GetHandle(&dialog), KWin::WM_CLOSE, 0, 0);
            },
            [this, &dialog] {
                if (!dialog.GetShownFlag() && OpenMessage() == nullptr)
                    return false;
                if (awaiting && !awaiting())
                    return false;
                awaiting = nullptr;
                return true;
            });
        const int32_t result = dialog.ShowModal(main);
        Pump();
        return result;
    }

    // The file dialog a command opened, while it is shown.
    static KFileDialog* OpenDialog()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* dialog = dynamic_cast<KFileDialog*>(root); dialog != nullptr && dialog->GetShownFlag())
                return dialog;
        return nullptr;
    }

    // Runs the command (which opens a file dialog modally) while the steps run; whatever dialog or
    // message is open when they run dry is closed.
    void RunCommand(const std::function<void()>& command, std::vector<std::function<void()>> steps)
    {
        steps.insert(steps.begin(), Pause());
        awaiting = nullptr;
        script->Start(
            std::move(steps),
            [this] {
                if (KMessageDialogWindow* message = OpenMessage())
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                if (KFileDialog* dialog = OpenDialog())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
            },
            [this] {
                if (OpenDialog() == nullptr && OpenMessage() == nullptr)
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
    }

    std::function<bool()> awaiting;
    std::unique_ptr<KTestModal::Script> script;
    KWindow* main = nullptr;
    std::unique_ptr<KTestFiles::TestFolder> dir;
};

}  // namespace KFileDialogTests
