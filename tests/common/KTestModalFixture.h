// What tests of modal windows share: the widget fixture with a step script installed before any
// window (a window keeps the procedure it was made with), an anchor window that carries the
// steps, the quiet period after a closed window waited out, and the steps a script is made of.
//
//     class MyDialog : public KTestModal::Fixture {};
//     TEST_F(MyDialog, OkKeeps)
//     {
//         MyWindow dialog(...);
//         const int32_t result = Run(dialog, {ClickStep(dialog.GetOkButton())});
//     }
//
// A suite with another anchor size overrides AnchorSize(); one that tears down more overrides
// TearDown() and calls this one last.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindows.h"

namespace KTestModal
{

class Fixture : public KTestWidgets::Fixture
{
protected:
    using StepList = std::vector<std::function<void()>>;

    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        script = std::make_unique<Script>(system, headless);
        const KPoint size = AnchorSize();
        Window(size.x, size.y);
        script->SetAnchor(TheWindow());
        // Closing a window opens a quiet period in which presses are dropped.
        WaitQuiet();
    }
    void TearDown() override
    {
        script.reset();
        KTestWidgets::Fixture::TearDown();
    }
    // The anchor window's size (the one Window() makes in SetUp).
    virtual KPoint AnchorSize() const { return KPoint{200, 200}; }

    // The clock past the quiet period that a closed window opened.
    void WaitQuiet() { Advance(KWindows::QuietMilliseconds + 1); }

    // The screen point of a root-window position of the control's root.
    KWin::Point Screen(KControl* control, int32_t x, int32_t y)
    {
        return headless->ClientToScreen(system->GetHandle(control->GetRoot()), KWin::Point{x, y});
    }
    // The screen point at the centre of the control's visible rectangle.
    KWin::Point Centre(KControl* control)
    {
        return Screen(control, control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                      control->GetWindowPositionY() + control->GetEffectiveHeight() / 2);
    }
    // A press and release of the button at the screen point, queued (not pumped).
    void ClickAt(KWin::Point point, int button = KTestWidgets::Left)
    {
        headless->MouseMove(point);
        headless->MouseButton(button, true);
        headless->MouseButton(button, false);
    }
    // A step that clicks the centre of the control that find gives when the step runs.
    std::function<void()> ClickStep(std::function<KControl*()> find)
    {
        return [this, find] {
            KControl* control = find();
            ASSERT_NE(control, nullptr);
            ClickAt(Centre(control));
        };
    }
    std::function<void()> ClickStep(KControl* control)
    {
        return ClickStep([control] { return control; });
    }

    // Arms the steps, then runs `modal`, which enters the modal loop of the window that `dialog`
    // finds; the steps wait until that window is shown, and whatever is still open when they run
    // dry gets the system's close request. Afterwards the steps are disarmed, the queue pumped and
    // the quiet period waited out. modal's result.
    int32_t RunModal(StepList steps, std::function<KControl*()> dialog, std::function<int32_t()> modal)
    {
        script->Start(
            std::move(steps),
            [this, dialog] {
                KControl* window = dialog();
                if (window != nullptr && window->GetShownFlag())
                    headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            },
            [dialog] {
                KControl* window = dialog();
                return window != nullptr && window->GetShownFlag();
            });
        const int32_t result = modal();
        script->Stop();
        Pump();
        WaitQuiet();
        return result;
    }
    // The window shown modally over the anchor while the steps run.
    int32_t Run(KControl& window, StepList steps)
    {
        return RunModal(
            std::move(steps), [&window] { return &window; }, [this, &window] { return window.ShowModal(TheWindow()); });
    }

    std::unique_ptr<Script> script;
};

}  // namespace KTestModal
