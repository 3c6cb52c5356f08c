// What the tests over a real X server share: the server of the test's own, a plain-Xlib client
// playing the host, the window manager over the X11 back end, and controls that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/KTestXvfb.h"
#include "platform/window/x11/KX11System.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace KX11Test
{

using KE = KSystemEvent;

class RecordingControl : public KControl
{
public:
    using KControl::KControl;
    // Claims the keys, so that no key's default handling (help, focus moves, closing) steps in;
    // the pointer's events stay unhandled, as a double click needs to show its second press.
    // A control that passes on leaves all handling to the base (Escape then closes a dialog).
    int32_t OnEvent(KSystemEvent& event) override
    {
        events.push_back(event);
        if (passOn)
            return KControl::OnEvent(event);
        return KSystemEvent::IsKeyboardKind(event.kind) ? 1 : 0;
    }
    std::vector<KSystemEvent> events;
    bool passOn = false;
};

inline bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// What one event must be; fields left at their "any" values are not compared.
struct Expected
{
    uint32_t kind;
    int32_t x = -1, y = -1;  // pointer kinds only
    int modifiers = -1;      // the Control, Alt and Shift bits
    uint32_t key = 0;
    char16_t character = 0;
    int32_t wheel = 0;
};

inline std::string Describe(const KSystemEvent& e)
{
    return "kind " + std::to_string(e.kind) + " at " + std::to_string(e.x) + "," + std::to_string(e.y) + " modifiers " +
           std::to_string(e.modifiers) + " key " + std::to_string(e.key) + " character " +
           std::to_string(unsigned(e.character)) + " wheel " + std::to_string(e.wheelDelta);
}

inline void ExpectEvents(const std::vector<KSystemEvent>& got, const std::vector<Expected>& want)
{
    std::string all;
    for (const KSystemEvent& e : got)
        all += "\n  " + Describe(e);
    ASSERT_EQ(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE("event " + std::to_string(i) + all);
        const KSystemEvent& e = got[i];
        const Expected& w = want[i];
        EXPECT_EQ(e.kind, w.kind);
        if (w.x >= 0)
        {
            EXPECT_EQ(e.x, w.x);
            EXPECT_EQ(e.y, w.y);
        }
        if (w.modifiers >= 0)
        {
            EXPECT_EQ(e.modifiers & 0x70, w.modifiers);
        }
        if (w.key != 0)
        {
            EXPECT_EQ(e.key, w.key);
        }
        if (w.character != 0)
        {
            EXPECT_EQ(e.character, w.character);
        }
        if (w.kind == KE::MouseWheel)
        {
            EXPECT_EQ(e.wheelDelta, w.wheel);
        }
    }
}

// A server, a plain-Xlib client playing the host (and other programs), and the window manager over
// the X11 back end on a connection of its own.
class X11Controls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available() || !HaveXdotool())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(server.Start());
        host = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(host, nullptr);
        hostWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 50, 40, 500, 400, 0, 0, 0);
        XMapRaised(host, hostWindow);
        XSync(host, False);
        auto layer = KWin::X11System::Open(server.Name().c_str());
        ASSERT_NE(layer, nullptr);
        x11 = layer.get();
        system = new KWindowSystemMSWindows(std::move(layer));
        windows = std::make_unique<KWindows>(nullptr, nullptr, system);
    }

    void TearDown() override
    {
        roots.clear();
        if (x11 != nullptr)
        {
            EXPECT_EQ(x11->GetThreadViolations(), 0);
        }
        windows.reset();
        x11 = nullptr;
        if (host != nullptr)
            XCloseDisplay(host);
        server.Stop();
    }

    // A root control with its window at (x, y): a top-level, or a child of the host's window
    // when the test is embedded. Shown, painted and focused.
    RecordingControl* MakeRoot(const KString& id, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* root = new RecordingControl(nullptr, id);
        roots.emplace_back(root);
        root->CreateTreeLock();
        root->SetSizeFields(width, height);
        root->SetSystemWindowFlag(true);
        system->CreateWindow(root, id, true, KPoint{x, y}, width, height, 0);
        if (embedded)
            system->SetHostParent(root, hostWindow);
        system->ShowFromAnyThread(root);
        const KWin::Handle window = system->GetHandle(root);
        EXPECT_TRUE(PumpUntil([&] { return x11->IsWindowVisible(window) && x11->GetUpdateRect(window).IsEmpty(); }));
        system->Activate(root);
        Pump(50);
        root->events.clear();
        return root;
    }

    // Dispatches through the back end until the predicate holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int ms = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            KWin::Message m;
            while (x11->PeekMessage(m, true))
            {
                if (m.message != KWin::WM_QUIT)
                    x11->DispatchMessage(m);
                if (done())
                    return true;
            }
            if (done())
                return true;
            pollfd fds[2] = {{x11->GetConnectionFd(), POLLIN, 0}, {x11->GetWakeFd(), POLLIN, 0}};
            poll(fds, 2, 5);
            x11->DrainWake();
        }
        return done();
    }
    void Pump(int ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // The events of the kinds asked for that reached the control.
    static std::vector<KSystemEvent> Only(const RecordingControl& control, const std::set<uint32_t>& kinds)
    {
        std::vector<KSystemEvent> out;
        for (const KSystemEvent& e : control.events)
            if (kinds.count(e.kind) != 0)
                out.push_back(e);
        return out;
    }

    // Binds a keycode no key uses to the KeySym, as a keyboard that has the character would.
    bool BindSpareKey(KeySym sym)
    {
        int low = 0, high = 0;
        XDisplayKeycodes(host, &low, &high);
        for (int code = high; code >= low; --code)
            if (XkbKeycodeToKeysym(host, KeyCode(code), 0, 0) == NoSymbol)
            {
                KeySym both[2] = {sym, sym};
                XChangeKeyboardMapping(host, code, 2, both, 1);
                XSync(host, False);
                return true;
            }
        return false;
    }

    bool embedded = false;  // roots are children of the host's window
    KTestXvfb::Server server;
    Display* host = nullptr;
    ::Window hostWindow = 0;
    KWin::X11System* x11 = nullptr;            // owned by the window system
    KWindowSystemMSWindows* system = nullptr;  // owned by the window manager
    std::unique_ptr<KWindows> windows;
    std::vector<std::unique_ptr<KControl>> roots;
};

// Controls whose window manager is the process's (the one KGetWindows answers) while the test runs.
class X11ProcessControls : public X11Controls
{
protected:
    void SetUp() override
    {
        X11Controls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KSetWindows(windows.get());
    }
    void TearDown() override
    {
        EndProcessWindows();
        X11Controls::TearDown();
    }
    // The roots go, and the process has no window manager any more.
    void EndProcessWindows()
    {
        roots.clear();
        if (windows != nullptr)
            KSetWindows(nullptr);
    }
};

// Such controls whose tests run steps inside the loops the window manager runs (a modal dialog's,
// a menu's): a step posted to a window runs when the loop dispatches it, and the window's
// procedure never sees the message.
class X11StepControls : public X11ProcessControls
{
protected:
    explicit X11StepControls(uint32_t stepMessage) : stepMessage_(stepMessage) {}

    void SetUp() override
    {
        X11ProcessControls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        system->SetWindowProcedure(&StepProcedure);
        Current() = this;
    }
    void TearDown() override
    {
        EndSteps();
        X11Controls::TearDown();
    }
    // The process's windows end, and no fixture runs steps any more.
    void EndSteps()
    {
        EndProcessWindows();
        Current() = nullptr;
    }

    void PostStep(KControl* window, std::function<void()> run)
    {
        step_ = std::move(run);
        ASSERT_TRUE(x11->PostMessage(system->GetHandle(window), stepMessage_, 0, 0));
    }

private:
    static intptr_t StepProcedure(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        X11StepControls* self = Current();
        if (self != nullptr && message == self->stepMessage_)
        {
            if (auto run = std::move(self->step_))
                run();
            return 0;
        }
        return KWindowProc(window, message, wParam, lParam);
    }
    static X11StepControls*& Current()
    {
        static X11StepControls* current = nullptr;
        return current;
    }

    uint32_t stepMessage_;
    std::function<void()> step_;
};

}  // namespace KX11Test
