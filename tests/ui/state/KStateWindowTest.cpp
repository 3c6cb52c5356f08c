// The state file of a real top-level window over the headless window layer: the rectangle and the
// maximised state go through the window system and come back on the screen they were saved on.
#include <gtest/gtest.h>

#include <memory>

#include "common/KTestHome.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsControlServices.h"

namespace
{

// The parts are chained: the system owns the headless layer, the services work on the system, and
// the controls reach both through the globally installed services.
class KStateWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        // The raw pointer is taken before the layer is moved into the system. It stays valid only
        // as long as the system lives.
        headless = layer.get();
        // Two screens side by side (right and bottom exclusive here).
        headless->SetWorkAreas({KWin::Rect{0, 0, 1920, 1080}, KWin::Rect{1920, 0, 3840, 1080}});
        system = std::make_unique<KWindowSystemMSWindows>(std::move(layer));
        system->RegisterWindowClass(nullptr);
        services = std::make_unique<KWindowsControlServices>(system.get(), nullptr);
        // Installed before a test creates its first window, so that window already works through
        // the headless system.
        KSetControlServices(services.get());
    }
    void TearDown() override
    {
        // The global pointer goes first, so nothing can reach the services while they are
        // destroyed; they go before the system because they were built on a plain pointer to it.
        KSetControlServices(nullptr);
        services.reset();
        system.reset();
    }

    // Asks the window system rather than the control, so the tests see what really arrived at the
    // window layer.
    KRect WindowRect(KControl& window)
    {
        KRect r;
        system->GetWindowRect(r, &window);
        return r;
    }

    // googletest builds a new fixture for each test, so this home is made before SetUp and lives
    // until after TearDown.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    KWin::HeadlessSystem* headless = nullptr;
    std::unique_ptr<KWindowSystemMSWindows> system;
    std::unique_ptr<KWindowsControlServices> services;
};

TEST_F(KStateWindowTest, TheWindowRectangleIsSavedAndRestoredOnTheSameScreen)
{
    {
        // This window is destroyed at the end of the block, so the second one with the same id can
        // get its rectangle only from the file.
        KWindow window(nullptr, "main", "Main", 0);
        // Inclusive edges: 2939 - 2300 + 1 = 640 and 679 - 200 + 1 = 480. The position lies on the
        // second screen, which starts at 1920.
        window.SetWindowRect(KRect{2300, 200, 2939, 679});
        ASSERT_EQ(WindowRect(window).left, 2300);
        KXMLItem state("ControlState");
        window.SaveState(&state);
        EXPECT_EQ(KTestXML::Attr(state, "windowposx"), "2300");
        EXPECT_EQ(KTestXML::Attr(state, "windowposy"), "200");
        EXPECT_EQ(KTestXML::Attr(state, "windowsizex"), "640");
        EXPECT_EQ(KTestXML::Attr(state, "windowsizey"), "480");
        // Zero means success here, as with LoadStateFile below.
        ASSERT_FALSE(window.SaveStateFile());
    }
    KWindow window(nullptr, "main", "Main", 0);
    // A different place and size on the other screen, so the values checked below cannot be left
    // over from before the load.
    window.SetWindowRect(KRect{0, 0, 99, 99});
    ASSERT_EQ(window.LoadStateFile(), 0);
    const KRect r = WindowRect(window);
    EXPECT_EQ(r.left, 2300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.Width(), 640);
    EXPECT_EQ(r.Height(), 480);
    EXPECT_TRUE(window.GetStateRestoredFlag());
}

// The stored rectangle would end at 4299 and 1499. That is still within the margin of the right
// screen, so it is shifted rather than rejected: left becomes 3040 and top 480, with the size
// unchanged.
TEST_F(KStateWindowTest, AWindowHangingOffTheRightScreenIsPulledBackOntoIt)
{
    KWindow window(nullptr, "main", "Main", 0);
    KXMLItem state("ControlState");
    state.SetAttributeInt("windowposx", 3500);
    state.SetAttributeInt("windowposy", 900);
    state.SetAttributeInt("windowsizex", 800);
    state.SetAttributeInt("windowsizey", 600);
    window.LoadState(&state);
    const KRect r = WindowRect(window);
    EXPECT_EQ(r.left, 3840 - 800);
    EXPECT_EQ(r.top, 1080 - 600);
    EXPECT_EQ(r.Width(), 800);
}

// A state saved before the window's content grew (another window of the same id, an older
// version) gives the window at least its minimal size.
TEST_F(KStateWindowTest, ARestoredSizeNeverCutsOffTheContent)
{
    // The stored width of 120 is raised to the minimum of 300, while the height of 400 already
    // exceeds its minimum of 200 and stays.
    KWindow window(nullptr, "main", "Main", 0);
    window.SetMinimalSizeFields(300, 200);
    KXMLItem state("ControlState");
    state.SetAttributeInt("windowposx", 100);
    state.SetAttributeInt("windowposy", 100);
    state.SetAttributeInt("windowsizex", 120);
    state.SetAttributeInt("windowsizey", 400);
    window.LoadState(&state);
    const KRect r = WindowRect(window);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.Width(), 300);
    EXPECT_EQ(r.Height(), 400);
}

TEST_F(KStateWindowTest, AMaximisedWindowIsStoredAsSuchAndMaximisedAgain)
{
    {
        KWindow window(nullptr, "main", "Main", 0);
        window.SetResizableXFlag(true);
        window.SetResizableYFlag(true);
        window.SetWindowRect(KRect{100, 100, 739, 579});
        system->Maximize(&window);
        KXMLItem state("ControlState");
        window.SaveState(&state);
        EXPECT_EQ(KTestXML::Attr(state, "maximized"), "1");
        // A maximised window stores the flag without a size, so the size of the full screen cannot
        // come back as the normal one.
        EXPECT_EQ(KTestXML::Attr(state, "windowsizex"), "<absent>");
        ASSERT_FALSE(window.SaveStateFile());
    }
    KWindow window(nullptr, "main", "Main", 0);
    // Both flags are set before the load, matching the window that was saved.
    window.SetResizableXFlag(true);
    window.SetResizableYFlag(true);
    ASSERT_EQ(window.LoadStateFile(), 0);
    EXPECT_TRUE(system->IsMaximized(&window));
    EXPECT_TRUE(window.GetStateRestoredFlag());
}

TEST_F(KStateWindowTest, TheHelpWindowOpensOverItsRootAndGoesWithIt)
{
    auto root = std::make_unique<KWindow>(nullptr, "main", "Main", 0);
    root->SetHelp("The main window.");
    root->ShowHelp(1, root.get());
    KControl* help = nullptr;
    // ShowHelp returns nothing the test uses, so the help window is found by its id among the
    // windows the root owns.
    for (KControl* owned : root->GetOwnedWindows())
        if (owned->GetId() == KString(KControlHelpWindowId))
            help = owned;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(system->IsVisible(help));
    EXPECT_GE(help->GetSizeX(), 360);
    EXPECT_GE(help->GetSizeY(), 240);
    root->ShowHelp(0, root.get());
    // The second call with other arguments must not leave a further owned window behind.
    EXPECT_EQ(root->GetOwnedWindows().Count(), 1);
    // Destroyed here while the window system is still up; TearDown would be too late for that.
    root.reset();  // the help window goes with its root
}

TEST_F(KStateWindowTest, AHelpTextWhoseMarkupDoesNotParseIsShownAsText)
{
    KWindow root(nullptr, "main", "Main", 0);
    // None of these is well-formed: two break off inside a tag, one has a character reference
    // beyond the Unicode range and a stray bracket, and one never closes its attribute value. They
    // go through the same root in turn, so each text must also follow a failed one without
    // trouble.
    for (const char* help : {"<b unclosed", "<table><tr><td", "&#xFFFFFFFF; <", "<p a=\"1></p>"})
    {
        root.SetHelp(help);
        EXPECT_NO_THROW(root.ShowHelp(0, &root)) << help;
    }
}

}  // namespace
