// A menu on a real X server: an override-redirect window that holds the pointer grab while it is
// open, so that a real click outside (XTEST through xdotool) closes it with 2 and frees the grab.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/KTestFonts.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/x11/KX11TestSupport.h"

namespace
{

using namespace KX11Test;

class X11Menu : public X11StepControls
{
protected:
    X11Menu() : X11StepControls(KWin::WM_USER + 42) {}

    static void SetUpTestSuite() { KTestFonts::SuiteFonts::Start(); }
    static void TearDownTestSuite() { KTestFonts::SuiteFonts::Stop(); }

    void SetUp() override
    {
        X11StepControls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        style = std::make_unique<KPlainStyle>();
        style->SetRenderer(new KRenderer_KBitmap());
        style->ReadDefinition(windows.get());
    }
    void TearDown() override
    {
        menu.reset();
        EndSteps();
        // The process's clipboard keeps a connection to this test's server: it goes before the
        // server does, or the program's exit would wait on a dead connection.
        KWin::X11Clipboard::StopProcessClipboard();
        X11Controls::TearDown();
        style.reset();
    }

    // What another client gets when it asks for the pointer now.
    int GrabFromAnotherClient()
    {
        const int result = XGrabPointer(host, DefaultRootWindow(host), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        if (result == GrabSuccess)
            XUngrabPointer(host, CurrentTime);
        XSync(host, False);
        return result;
    }

    std::unique_ptr<KPlainStyle> style;
    std::unique_ptr<KMenu> menu;
};

}  // namespace

TEST_F(X11Menu, AMenuIsAnOverrideRedirectWindowThatAClickOutsideClosesWithTwoReleasingItsGrab)
{
    RecordingControl* editor = MakeRoot("editor", 40, 40, 300, 200);
    editor->SetOwnStyle(style.get());
    menu = std::make_unique<KMenu>(editor, KString("menu"));
    menu->AddItem(new KMenuItem(KString("One"), KMenuItem::NoIcon, 1));
    menu->AddItem(new KMenuItem(KString("Two"), KMenuItem::NoIcon, 2));
    Run("xdotool mousemove --sync 100 100");
    const KWin::Handle window = system->GetHandle(menu.get());
    ASSERT_NE(window, 0u);

    bool overrideRedirect = false;
    bool grabbed = false;
    int otherClientWhileOpen = GrabSuccess;
    PostStep(editor, [&] {
        grabbed = PumpUntil([&] { return x11->IsWindowVisible(window) && x11->GetCapture() == window; });
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(host, ::Window(window), &attributes) != 0)
            overrideRedirect = attributes.override_redirect == True;
        otherClientWhileOpen = GrabFromAnotherClient();
        // Far from the menu and from the editor: the bare root window.
        Run("xdotool mousemove --sync 700 550 click 1");
        if (!PumpUntil([&] { return menu->GetModalResult() != 0; }))
            menu->Close(9);
    });
    const int32_t result = menu->ShowModal(editor);
    EXPECT_TRUE(grabbed) << "the open menu holds the pointer";
    EXPECT_TRUE(overrideRedirect) << "the desktop's window manager leaves the menu alone";
    EXPECT_EQ(otherClientWhileOpen, AlreadyGrabbed);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(menu->GetModalResult(), 2) << "closed by the click, not by the guard";
    EXPECT_EQ(menu->GetChosenCommand(), -1);
    EXPECT_FALSE(x11->IsWindowVisible(window));
    EXPECT_EQ(x11->GetCapture(), 0u);
    Pump(50);
    EXPECT_EQ(GrabFromAnotherClient(), GrabSuccess) << "the grab is released";
}
