// A window shown and activated without a modal loop is on the screen, painted, in front and
// focused before the caller runs the message loop again.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/KTestWidgetWindow.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KSelector.h"

namespace
{

class ShowAndActivate : public KTestWidgets::Fixture
{
protected:
    // A caption-less window of the size at (x, y), not yet shown, whose client is a selector with
    // the background option (it paints without the focus).
    KWindow* Unshown(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* window = new KWindow(nullptr, KString("progress"), KString(), 0);
        windowsMade.emplace_back(window);
        window->SetCaptionType(KCaptionTypeNone);
        window->SetMoveToScreenCentreFlag(false);
        window->SetFixedRootSizeFlag(true);
        window->SetSizeFields(width, height);
        system->SetBounds(window, KRect{x, y, x + width - 1, y + height - 1});
        auto* selector = new KSelector(window, KString("sel"));
        selector->AddItem(KContentDataRef::FromText("One"));
        selector->AddItem(KContentDataRef::FromText("Two"));
        selector->SetBackground(true);
        window->SetClientControl(selector);
        return window;
    }
};

TEST_F(ShowAndActivate, ThePictureIsOnTheScreenBeforeTheLoopRunsAgain)
{
    KWindow* owner = Window(200, 100);
    KWindow* window = Unshown(20, 20, 120, 30);
    window->SetOwner(owner);
    const KWin::Handle handle = system->GetHandle(window);
    ASSERT_NE(handle, 0u);
    ASSERT_FALSE(headless->IsWindowVisible(handle));

    window->ShowAndActivate();
    // No Pump(): whatever shows now was painted by the call itself.
    EXPECT_TRUE(headless->IsWindowVisible(handle));
    EXPECT_EQ(headless->GetForegroundWindow(), handle);
    EXPECT_EQ(headless->GetFocus(), handle);
    // A copy: reading the picture below may put a fresh one on the screen.
    const std::vector<uint32_t> screen = headless->GetScreenImage(handle);
    ASSERT_EQ(screen.size(), size_t(120 * 30));
    KBitmap painted = Picture(window);
    ASSERT_EQ(painted.GetWidth(), 120);
    int differing = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 120; ++x)
            differing += (screen[size_t(y * 120 + x)] & 0x00FFFFFFu) != (painted.At(x, y) & 0x00FFFFFFu) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the screen shows the window's picture";
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [](uint32_t p) { return p != 0; }));

    // Opened over its owner, modeless: the owner stays, nothing waits for a result.
    EXPECT_EQ(window->GetOwnerWindow(), owner);
    EXPECT_TRUE(window->GetShownOverOwnerFlag());
    EXPECT_TRUE(window->GetModelessFlag());
    Pump();
    EXPECT_TRUE(headless->IsWindowVisible(handle));
}

TEST_F(ShowAndActivate, FromAChildItShowsTheChildsWindow)
{
    KWindow* window = Unshown(10, 10, 80, 20);
    KControl* child = window->GetClientControl();
    ASSERT_NE(child, nullptr);
    child->ShowAndActivate();
    const KWin::Handle handle = system->GetHandle(window);
    EXPECT_TRUE(headless->IsWindowVisible(handle));
    EXPECT_EQ(headless->GetForegroundWindow(), handle);
    EXPECT_FALSE(window->GetChild(0)->IsRoot());
}

}  // namespace
