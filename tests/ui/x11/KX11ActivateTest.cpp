// A window shown and activated without a modal loop on a real X server: mapped, raised above a
// window of another program that covers it, and holding the keyboard focus.
#include <gtest/gtest.h>

#include "KX11TestSupport.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowProc.h"

namespace
{

using namespace KX11Test;

class X11Activate : public X11ProcessControls
{
protected:
    void SetUp() override
    {
        X11ProcessControls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        system->SetWindowProcedure(&KWindowProc);
    }

    // Whether the first window is above the second among the root's children (later is higher).
    bool IsStackedAbove(::Window upper, ::Window lower)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(host, DefaultRootWindow(host), &root, &parent, &children, &count))
            return false;
        int upperAt = -1, lowerAt = -1;
        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == upper)
                upperAt = int(i);
            if (children[i] == lower)
                lowerAt = int(i);
        }
        if (children != nullptr)
            XFree(children);
        return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
    }
};

TEST_F(X11Activate, ShowAndActivateMapsRaisesAndFocusesTheWindow)
{
    auto* window = new KWindow(nullptr, "progress", "progress", 0);
    roots.emplace_back(window);
    window->SetSizeFields(200, 100);
    window->SetMoveToScreenCentreFlag(false);
    system->SetBounds(window, KRect{100, 100, 299, 199});
    const ::Window ours = static_cast<::Window>(system->GetHandle(window));
    ASSERT_NE(ours, 0u);
    // The window reaches the server before the host's connection asks about it.
    Pump(50);

    // Another program's window over the place where ours will show, mapped after ours was made.
    const ::Window other = XCreateSimpleWindow(host, DefaultRootWindow(host), 80, 80, 300, 200, 0, 0, 0);
    XMapRaised(host, other);
    XSync(host, False);
    XWindowAttributes before{};
    ASSERT_TRUE(XGetWindowAttributes(host, ours, &before));
    EXPECT_NE(before.map_state, IsViewable);

    window->ShowAndActivate();
    // The requests are on their way; the host's connection sees them once the server has them.
    XWindowAttributes after{};
    EXPECT_TRUE(PumpUntil([&] {
        XSync(host, False);
        return XGetWindowAttributes(host, ours, &after) && after.map_state == IsViewable;
    }));
    EXPECT_TRUE(IsStackedAbove(ours, other));
    EXPECT_TRUE(PumpUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(host, &focus, &revert);
        return focus == ours;
    }));
    EXPECT_EQ(x11->GetForegroundWindow(), system->GetHandle(window));
    XDestroyWindow(host, other);
    XSync(host, False);
}

}  // namespace
