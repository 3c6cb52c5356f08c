// A modal dialog over the editor embedded in a host, with real X input: while it runs the editor is
// blocked (its controls get no clicks, touching it activates the dialog), and closing it gives the
// keyboard back to the control of the editor that had it.
#include <gtest/gtest.h>

#include "KX11TestSupport.h"
#include "ui/controls/KWindow.h"

namespace
{

using namespace KX11Test;
using KE = KSystemEvent;

class X11Modal : public X11StepControls
{
protected:
    X11Modal() : X11StepControls(KWin::WM_USER + 41) {}

    void SetUp() override
    {
        embedded = true;
        X11StepControls::SetUp();
    }

    RecordingControl* AddChild(KControl* parent, const KString& id, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* child = new RecordingControl(parent, id);
        child->passOn = true;
        child->SetVisibleFlag(true);
        child->SetPosition(x, y);
        child->SetWindowPosition(x, y);
        child->SetSizeFields(width, height);
        child->GetControlRect() = KRect{0, 0, width - 1, height - 1};
        return child;
    }

    // A screen point of a control, for xdotool.
    std::string At(KControl* root, KControl* control, int32_t x, int32_t y)
    {
        const KWin::Rect r = x11->GetWindowRect(system->GetHandle(root));
        return "mousemove --sync " + std::to_string(r.left + control->GetWindowPositionX() + x) + " " +
               std::to_string(r.top + control->GetWindowPositionY() + y) + " ";
    }
    static size_t Count(const std::vector<KSystemEvent>& events, uint32_t kind)
    {
        size_t n = 0;
        for (const KSystemEvent& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
};

TEST_F(X11Modal, ADialogOverTheEmbeddedEditorBlocksItUntilEscapeClosesIt)
{
    RecordingControl* editor = MakeRoot("editor", 20, 20, 300, 200);
    editor->SetVisibleFlag(true);
    editor->SetTabStopFlag(false);
    RecordingControl* knob = AddChild(editor, "knob", 10, 10, 60, 60);
    RecordingControl* slider = AddChild(editor, "slider", 100, 10, 60, 60);
    editor->BuildTabOrder();
    slider->SetFocus();
    ASSERT_EQ(editor->GetFocusedControl(), slider);

    // Unblocked, a click reaches the knob (and would move the focus to it).
    Run("xdotool " + At(editor, knob, 20, 20) + "click 1");
    ASSERT_TRUE(PumpUntil([&] { return Count(knob->events, KE::LeftButtonUp) == 1; }));
    slider->SetFocus();
    knob->events.clear();
    slider->events.clear();

    auto* dialog = new KWindow(editor, "dialog", "dialog", 0);
    roots.emplace_back(dialog);
    dialog->SetSizeFields(200, 150);
    dialog->SetMoveToScreenCentreFlag(false);
    dialog->SetCloseOnEscapeFlag(true);
    system->SetBounds(dialog, KRect{450, 300, 649, 449});
    RecordingControl* ok = AddChild(dialog, "ok", 20, 20, 80, 40);

    bool ran = false;
    auto checks = [&] {
        ran = true;
        const KWin::Handle dialogWindow = system->GetHandle(dialog);
        const KWin::Handle editorWindow = system->GetHandle(editor);
        ASSERT_TRUE(PumpUntil([&] { return x11->IsWindowVisible(dialogWindow) && x11->GetFocus() == dialogWindow; }));
        EXPECT_FALSE(editor->IsNotBlocked());

        // The host hands the keyboard to the editor's window: the dialog takes it back.
        XSetInputFocus(host, editorWindow, RevertToParent, CurrentTime);
        XSync(host, False);
        EXPECT_TRUE(PumpUntil([&] { return x11->GetFocus() == dialogWindow && dialog->GetWindowActiveFlag(); }))
            << "focusing the blocked editor activates the dialog";

        // A click on the blocked editor reaches none of its controls and activates the dialog.
        XSetInputFocus(host, hostWindow, RevertToParent, CurrentTime);
        XSync(host, False);
        ASSERT_TRUE(PumpUntil([&] { return x11->GetFocus() != dialogWindow && !dialog->GetWindowActiveFlag(); }));
        // (Elsewhere than the first click: a synchronous move to where the pointer is waits long.)
        Run("xdotool " + At(editor, knob, 30, 30) + "click 1");
        EXPECT_TRUE(PumpUntil([&] { return x11->GetFocus() == dialogWindow && dialog->GetWindowActiveFlag(); }))
            << "a click on the blocked editor activates the dialog";
        Pump(50);
        EXPECT_EQ(Count(knob->events, KE::LeftButtonDown) + Count(knob->events, KE::LeftButtonUp) +
                      Count(editor->events, KE::LeftButtonDown),
                  0u);
        EXPECT_EQ(editor->GetFocusedControl(), slider) << "a blocked click moves no focus";

        // The dialog's own controls get their clicks.
        Run("xdotool " + At(dialog, ok, 10, 10) + "click 1");
        EXPECT_TRUE(PumpUntil([&] { return Count(ok->events, KE::LeftButtonUp) == 1; }));
        EXPECT_EQ(Count(ok->events, KE::LeftButtonDown), 1u);
    };
    PostStep(dialog, [&] {
        checks();
        if (!HasFatalFailure())
            Run("xdotool key Escape");
        // Whatever went wrong, the modal run ends: a key that went astray must not hang the test.
        if (!PumpUntil([&] { return dialog->GetModalResult() != 0; }))
            dialog->Close(9);
    });
    EXPECT_EQ(dialog->ShowModal(editor), 2);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(x11->IsWindowVisible(system->GetHandle(dialog)));
    EXPECT_TRUE(editor->IsNotBlocked());

    // The keyboard is the editor's again, and it goes to the control that had the focus.
    EXPECT_TRUE(PumpUntil([&] { return x11->GetFocus() == system->GetHandle(editor); }));
    EXPECT_EQ(editor->GetFocusedControl(), slider);
    editor->events.clear();
    Run("xdotool key a");
    EXPECT_TRUE(PumpUntil([&] { return Count(slider->events, KE::KeyUp) >= 1; }));
    EXPECT_EQ(Count(slider->events, KE::KeyDown), 1u);
    EXPECT_EQ(Count(knob->events, KE::KeyDown), 0u);
}

}  // namespace
