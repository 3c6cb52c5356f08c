// What the prompt tests share: a main window in memory, a script for the modal loops (made before
// the windows it drives), the open prompt found among the root windows, and input steps (keys,
// typed characters, clicks on a control of another window) as the system would queue them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KEditTextDialog.h"

namespace KPromptsTest
{

// A key that only carries the characters typed with it.
constexpr uint32_t VkPacket = 0xE7;
constexpr uint32_t VkTab = 9, VkEnter = 13, VkEscape = 27;

class Fixture : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // Before the window: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        main = Window(600, 400);
        script->SetAnchor(main);
    }
    void TearDown() override
    {
        script.reset();
        KEditTextDialog::SetKeyboardFactory(nullptr);
        windows->SetUnattended(false);
        KTestWidgets::Fixture::TearDown();
    }

    // The prompt that is open now, or null.
    static KEditTextDialog* OpenPrompt()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* dialog = dynamic_cast<KEditTextDialog*>(root); dialog != nullptr && dialog->GetShownFlag())
                return dialog;
        return nullptr;
    }
    // Prompts that exist, open or not.
    static int CountPrompts()
    {
        int count = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            count += dynamic_cast<KEditTextDialog*>(root) != nullptr ? 1 : 0;
        return count;
    }

    // The steps run inside the next modal loop; when they run dry every open prompt gets the
    // system's close request. By default each step waits for a prompt to be open.
    void Arm(std::vector<std::function<void()>> steps, std::function<bool()> ready = nullptr)
    {
        // A step message of the previous run may still be queued (its loop ended on the result):
        // it runs dry first, so the new steps follow one message.
        Pump();
        if (!ready)
            ready = [] { return OpenPrompt() != nullptr; };
        script->Start(
            std::move(steps),
            [this] {
                if (KEditTextDialog* dialog = OpenPrompt())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
            },
            std::move(ready));
    }

    // ---- steps for a modal loop
    std::function<void()> Type(const std::u16string& text)
    {
        return [this, text] {
            headless->Key(VkPacket, true, text);
            headless->Key(VkPacket, false);
        };
    }
    std::function<void()> Key(uint32_t key)
    {
        return [this, key] {
            headless->Key(key, true);
            headless->Key(key, false);
        };
    }
    // A left click in the middle of the control that `which` names when the step runs: the
    // window's pointer pause after opening goes by first (three steps).
    std::vector<std::function<void()>> ClickSteps(std::function<KControl*()> which)
    {
        return {[this] { headless->AdvanceTime(500); },
                [this, which] {
                    KControl* control = which();
                    ASSERT_NE(control, nullptr);
                    headless->MouseMove(ScreenCentre(control));
                    headless->MouseButton(KTestWidgets::Left, true);
                },
                [this] { headless->MouseButton(KTestWidgets::Left, false); }};
    }
    // Joins lists of steps.
    static std::vector<std::function<void()>> Steps(std::initializer_list<std::vector<std::function<void()>>> parts)
    {
        std::vector<std::function<void()>> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // ---- the same outside a modal loop (each ends with Pump)
    void ClickNow(KControl* control)
    {
        Advance(500);
        headless->MouseMove(ScreenCentre(control));
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }
    void TypeNow(const std::u16string& text) { KeyPress(VkPacket, KTestWidgets::NoModifiers, text); }

    // The screen point in the middle of a control of any window.
    KWin::Point ScreenCentre(KControl* control)
    {
        KRect screen{0, 0, -1, -1};
        system->GetWindowRect(screen, control->GetRoot());
        return KWin::Point{screen.left + control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                           screen.top + control->GetWindowPositionY() + control->GetEffectiveHeight() / 2};
    }
    // What a root window shows.
    KBitmap Shown(KControl* root)
    {
        KBitmap picture;
        EXPECT_TRUE(system->CopyWindowBitmap(root, picture));
        return picture;
    }

    KWindow* main = nullptr;
    std::unique_ptr<KTestModal::Script> script;
};

inline std::u16string U16(const KString& text) { return text.ToU16String(); }

}  // namespace KPromptsTest
