// What the menu tests share: the widget window in memory, menus built in code, and scripts that
// run inside a menu's modal loop. A script step runs when the loop takes its step message; it
// queues input as the system would (to the focus window or the pointer's grab), and the next step
// follows that input. A script that runs dry closes the menu, so a broken test cannot hang.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KWindowProc.h"

namespace KMenuTest
{

// Counts the chosen events of rows and remembers their senders.
class ChosenListener : public KEventTarget
{
public:
    void Listen(KMenuItem* item) { item->OnChosen().AddHandler(this, &ChosenListener::OnChosen); }
    void OnChosen(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

class Fixture : public KTestWidgets::Fixture
{
protected:
    static constexpr uint32_t StepMessage = KWin::WM_USER + 41;

    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        Current() = this;
        system->SetWindowProcedure(&StepProcedure);
        main = Window(600, 400);
    }
    void TearDown() override
    {
        menus.clear();
        KTestWidgets::Fixture::TearDown();
        Current() = nullptr;
    }

    // A menu owned by the fixture (its rows added by the test).
    KMenu* MakeMenu(const char* id = "menu")
    {
        menus.push_back(std::make_unique<KMenu>(main, KString(id)));
        return menus.back().get();
    }
    static KMenuItem* Row(KMenu* menu, const char* caption, int32_t command, int32_t icon = KMenuItem::NoIcon)
    {
        auto* item = new KMenuItem(KString(caption), icon, command);
        menu->AddItem(item);
        return item;
    }
    // A row with a submenu the row owns.
    static KMenu* Cascade(KMenu* menu, const char* caption, KMenuItem** row = nullptr)
    {
        auto* item = new KMenuItem(KString(caption), KMenuItem::NoIcon, 0);
        auto* submenu = new KMenu(nullptr, KString(caption));
        item->SetSubmenu(submenu, true);
        menu->AddItem(item);
        if (row != nullptr)
            *row = item;
        return submenu;
    }

    // ShowModal over the main window with the pointer at the point (main-window coordinates), the
    // script running inside the loop.
    template <class M>
    int32_t RunModal(M* menu, std::vector<std::function<void()>> script, KPoint at = KPoint{20, 20})
    {
        return RunScript(
            menu, [menu] { return menu->IsMenuOpen(); }, std::move(script), at);
    }
    // The same for any window: open is what says that the script still has something to do.
    int32_t RunScript(KControl* window, std::function<bool()> open, std::vector<std::function<void()>> script,
                      KPoint at = KPoint{20, 20})
    {
        Move(at.x, at.y);
        steps = std::move(script);
        nextStep = 0;
        running = window;
        runningOpen = std::move(open);
        headless->PostMessage(system->GetHandle(main), StepMessage, 0, 0);
        const int32_t result = window->ShowModal(main);
        running = nullptr;
        runningOpen = nullptr;
        Pump();
        return result;
    }

    // The screen point of a row's centre (or of a point inside it).
    KWin::Point RowPoint(KMenuCore* menu, int32_t row, int32_t dx = -1, int32_t dy = -1)
    {
        KListBoxBase& list = menu->MenuList();
        const KRect r = list.GetItemRect(row);
        EXPECT_FALSE(r.IsEmpty()) << "row " << row << " is not shown";
        const int32_t x = dx >= 0 ? r.left + dx : (r.left + r.right) / 2;
        const int32_t y = dy >= 0 ? r.top + dy : (r.top + r.bottom) / 2;
        return ScreenOf(&list, x, y);
    }
    KWin::Point ScreenOf(KControl* control, int32_t x, int32_t y)
    {
        KControl* root = control->GetRoot();
        return headless->ClientToScreen(system->GetHandle(root),
                                        KWin::Point{x + control->GetWindowX() - root->GetWindowX(), y});
    }
    KRect ScreenRect(KControl* window)
    {
        KRect rect{0, 0, -1, -1};
        system->GetWindowRect(rect, window);
        return rect;
    }
    bool Shown(KControl* window) { return system->IsVisible(window); }
    bool Active(KControl* window) { return headless->GetForegroundWindow() == system->GetHandle(window); }

    // ---- input inside a script (queued, not pumped: the loop dispatches it)
    void QueueKey(uint32_t key)
    {
        headless->Key(key, true);
        headless->Key(key, false);
    }
    void QueueMove(KWin::Point screen) { headless->MouseMove(screen); }
    void QueueClick(KWin::Point screen, int button = KTestWidgets::Left)
    {
        headless->MouseMove(screen);
        headless->MouseButton(button, true);
        headless->MouseButton(button, false);
    }

    KWindow* main = nullptr;
    std::vector<std::unique_ptr<KMenu>> menus;
    std::vector<std::function<void()>> steps;
    size_t nextStep = 0;
    KControl* running = nullptr;
    std::function<bool()> runningOpen;
    // A script that ran dry closes the menu unless this is off (the loop then waits for input).
    bool closeWhenDry = true;

private:
    static intptr_t StepProcedure(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        Fixture* self = Current();
        if (message == StepMessage && self != nullptr)
        {
            KControl* menu = self->running;
            // A step that closed the menu ends the script: the steps behind it had nothing to do.
            if (menu == nullptr || !self->runningOpen())
                return 0;
            if (self->nextStep < self->steps.size())
            {
                self->steps[self->nextStep++]();
                self->headless->PostMessage(window, StepMessage, 0, 0);
            }
            else if (self->closeWhenDry)
                self->headless->PostMessage(self->system->GetHandle(menu), KWin::WM_CLOSE, 0, 0);
            return 0;
        }
        return KWindowProc(window, message, wParam, lParam);
    }
    static Fixture*& Current()
    {
        static Fixture* current = nullptr;
        return current;
    }
};

}  // namespace KMenuTest
