// Steps that run inside a modal loop of the headless window system: each step runs when the loop
// takes the step message posted to the anchor window, and may queue input as the system would
// (to the focus window or the pointer's grab); the next step follows that input. When the steps
// run dry, `whenDry` runs once (it closes whatever is still open), so a broken test cannot hang.
// Steps wait for `ready` (the window they drive being open): the message may be taken before the
// modal loop starts.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace KTestModal
{

// The first shown top-level window of the type (the dialog or window a command opened), or null.
template <class T>
T* ShownRoot()
{
    for (KControl* root : KGetWindows()->GetRootWindows())
        if (auto* found = dynamic_cast<T*>(root); found != nullptr && found->GetShownFlag())
            return found;
    return nullptr;
}

class Script
{
public:
    static constexpr uint32_t StepMessage = KWin::WM_USER + 43;

    // Installs the step procedure on the window system (every other message goes to KWindowProc).
    // Windows keep the procedure they were made with: make the script before the windows it drives.
    Script(KWindowSystemMSWindows* system, KWin::HeadlessSystem* headless, KControl* anchor = nullptr)
        : system(system), headless(headless), anchor(anchor)
    {
        Current() = this;
        system->SetWindowProcedure(&Procedure);
    }
    ~Script()
    {
        system->SetWindowProcedure(&KWindowProc);
        Current() = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The window whose messages carry the steps (made after the script).
    void SetAnchor(KControl* window) { anchor = window; }
    // Arms the steps; the first runs at the next pass of whatever loop runs next.
    void Start(std::vector<std::function<void()>> script, std::function<void()> dry,
               std::function<bool()> readiness = nullptr)
    {
        steps = std::move(script);
        whenDry = std::move(dry);
        ready = std::move(readiness);
        waits = 0;
        next = 0;
        dryDone = false;
        headless->PostMessage(system->GetHandle(anchor), StepMessage, 0, 0);
    }
    // Disarms the steps, the readiness test and `whenDry`: a step message still queued after the
    // loop ended then finds nothing to run, so the windows the script drove may go.
    void Stop()
    {
        steps.clear();
        whenDry = nullptr;
        ready = nullptr;
        dryDone = true;
    }
    // Steps run so far.
    size_t StepsRun() const { return next; }

private:
    static intptr_t Procedure(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        Script* self = Current();
        if (message != StepMessage || self == nullptr)
            return KWindowProc(window, message, wParam, lParam);
        if (self->ready && !self->ready() && !self->dryDone && self->waits < MaxWaits)
        {
            ++self->waits;
            self->headless->PostMessage(window, StepMessage, 0, 0);
            return 0;
        }
        if (self->next < self->steps.size())
        {
            self->steps[self->next++]();
            self->headless->PostMessage(window, StepMessage, 0, 0);
        }
        else if (!self->dryDone)
        {
            self->dryDone = true;
            if (self->whenDry)
                self->whenDry();
        }
        return 0;
    }
    static Script*& Current()
    {
        static Script* current = nullptr;
        return current;
    }

    KWindowSystemMSWindows* system;
    KWin::HeadlessSystem* headless;
    KControl* anchor;
    std::vector<std::function<void()>> steps;
    std::function<void()> whenDry;
    std::function<bool()> ready;
    static constexpr int MaxWaits = 10000;
    int waits = 0;
    size_t next = 0;
    bool dryDone = false;
};

}  // namespace KTestModal
