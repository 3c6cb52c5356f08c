// What the top-level window tests share: a window manager over a headless layer with the real
// window procedure, the test thread as the user-interface thread, work areas the test sets, and
// scripted steps that run inside a modal loop (posted to a window and run when they arrive).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/KTestHome.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace KTopLevelTest
{

// A window that counts its close events and can be given a fixed stretch.
class TestWindow : public KWindow
{
public:
    TestWindow(KControl* owner, const KString& id, int32_t width, int32_t height) : KWindow(owner, id, id, 0)
    {
        SetSizeFields(width, height);
        OnClose().AddHandler(this, &TestWindow::Closing);
    }
    void Closing(KOnNotifyParams*) { ++closes; }
    int32_t GetStretchFlags() override { return stretch; }

    int closes = 0;
    int32_t stretch = 3;
};

class Fixture : public ::testing::Test
{
protected:
    // The step message: a window's procedure never sees it; the fixture runs the next step.
    static constexpr uint32_t StepMessage = KWin::WM_USER + 40;

    void SetUp() override
    {
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        headless = layer.get();
        headless->SetTime(1000);
        headless->SetWorkAreas({KWin::Rect{0, 0, 1024, 768}, KWin::Rect{1024, 0, 2048, 768}});
        system = new KWindowSystemMSWindows(std::move(layer));
        system->SetWindowProcedure(&StepProcedure);
        Current() = this;
        windows = std::make_unique<KWindows>(nullptr, nullptr, system);
        KSetWindows(windows.get());
    }
    void TearDown() override
    {
        roots.clear();
        KSetWindows(nullptr);
        EXPECT_EQ(headless->GetThreadViolations(), 0);
        windows.reset();
        Current() = nullptr;
    }

    TestWindow* MakeWindow(KControl* owner, const KString& id, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* window = new TestWindow(owner, id, width, height);
        roots.emplace_back(window);
        // Centred only where a test asks for it, so the other tests know where their windows are.
        window->SetMoveToScreenCentreFlag(false);
        system->SetBounds(window, KRect{x, y, x + width - 1, y + height - 1});
        return window;
    }
    // Runs the step when the window's message loop takes the next posted message; a step list
    // that runs dry ends every loop (the quit request), so a broken test cannot hang.
    void PostStep(KControl* window, std::function<void()> step)
    {
        steps.push_back(std::move(step));
        headless->PostMessage(system->GetHandle(window), StepMessage, 0, 0);
    }
    KRect WindowRect(KControl* window)
    {
        KRect rect;
        system->GetWindowRect(rect, window);
        return rect;
    }

    static intptr_t StepProcedure(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        Fixture* self = Current();
        if (message == StepMessage && self != nullptr)
        {
            if (self->nextStep < self->steps.size())
                self->steps[self->nextStep++]();
            if (self->nextStep >= self->steps.size())
                self->headless->PostQuitMessage(0);
            return 0;
        }
        return KWindowProc(window, message, wParam, lParam);
    }
    static Fixture*& Current()
    {
        static Fixture* current = nullptr;
        return current;
    }

    // Window states and screenshots go to a private home, never the user's.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    KWin::HeadlessSystem* headless = nullptr;
    KWindowSystemMSWindows* system = nullptr;  // owned by the window manager
    std::unique_ptr<KWindows> windows;
    std::vector<std::unique_ptr<KControl>> roots;
    std::vector<std::function<void()>> steps;
    size_t nextStep = 0;
};

}  // namespace KTopLevelTest
