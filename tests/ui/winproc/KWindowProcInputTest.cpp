// The window procedure's input: clicks, double clicks, the wheel, modifiers and keys from
// scripted input, inactive windows and click-through children, blocked windows, the quiet
// period after Hide, and the guards around every handler.
#include <gtest/gtest.h>

#include <string>

#include "KWindowProcTestSupport.h"
#include "ui/window/KWindows.h"

using namespace KWindowProcTest;
using KE = KSystemEvent;

namespace
{

TEST_F(Procedure, ClickReachesTheControlUnderThePointerAtClientCoordinates)
{
    EventControl* root = MakeRoot("root", 100, 50, 200, 100, true);
    EventControl* child = MakeChild(root, "child", 10, 10, 50, 50);
    PointAt(root, 30, 20);
    Click();
    DrainQueue();
    EXPECT_EQ(child->Kinds({KE::MouseMove, KE::LeftButtonDown, KE::LeftButtonUp}),
              (std::vector<uint32_t>{KE::MouseMove, KE::LeftButtonDown, KE::LeftButtonUp}));
    ASSERT_NE(child->Last(KE::LeftButtonDown), nullptr);
    // Positions are relative to the window's client area, not to the child: the child starts at
    // 10, 10 and still reads 30, 20.
    EXPECT_EQ(child->Last(KE::LeftButtonDown)->x, 30);
    EXPECT_EQ(child->Last(KE::LeftButtonDown)->y, 20);
    EXPECT_EQ(child->Last(KE::LeftButtonDown)->modifiers, KE::ModifierLeftButton);
    // The modifiers describe the state after the change, so the released button no longer shows.
    EXPECT_EQ(child->Last(KE::LeftButtonUp)->modifiers, 0);
    // A press is claimed by the innermost control under the pointer: it does not reach the root.
    EXPECT_EQ(root->Kinds({KE::LeftButtonDown}).size(), 0u);

    // Outside the child only the root sees it.
    PointAt(root, 150, 80);
    Click();
    DrainQueue();
    EXPECT_EQ(child->Kinds({KE::LeftButtonDown}).size(), 1u);
    EXPECT_EQ(root->Last(KE::LeftButtonDown)->x, 150);
}

TEST_F(Procedure, UnhandledDoubleClickArrivesAsASecondPress)
{
    struct Case
    {
        bool claimsDouble;
        std::vector<uint32_t> kinds;
    };
    // A double click that nobody claims is followed by an ordinary press, so a control that knows
    // only presses sees two of them. Once it is claimed that extra press is left out, while the
    // release still arrives.
    const Case cases[] = {
        {false, {KE::LeftButtonDown, KE::LeftButtonUp, KE::LeftDoubleClick, KE::LeftButtonDown, KE::LeftButtonUp}},
        {true, {KE::LeftButtonDown, KE::LeftButtonUp, KE::LeftDoubleClick, KE::LeftButtonUp}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.claimsDouble);
        // The windows start at 10 and 310 and are 200 wide, so the second case does not lie under
        // the first.
        EventControl* root = MakeRoot(KString::FromAscii(std::to_string(n).c_str()), 10 + 300 * n, 10, 200, 100, true);
        ++n;
        if (c.claimsDouble)
            root->claims.insert(KE::LeftDoubleClick);
        PointAt(root, 40, 30);
        DrainQueue();
        Click();
        Click();
        DrainQueue();
        EXPECT_EQ(root->Kinds({KE::LeftButtonDown, KE::LeftButtonUp, KE::LeftDoubleClick}), c.kinds);
        // The second press is made at the pointer.
        EXPECT_EQ(root->Last(KE::LeftButtonDown)->x, 40);
        EXPECT_EQ(root->Last(KE::LeftButtonDown)->y, 30);
        // Moves the clock on so that the next case's first click is not taken as part of this
        // double click.
        headless->AdvanceTime(1000);
    }
}

TEST_F(Procedure, WheelCarriesTheSignedDeltaAndThePointerInClientCoordinates)
{
    EventControl* root = MakeRoot("root", 100, 50, 200, 100, true);
    PointAt(root, 70, 60);
    // Windows sends the wheel with the pointer in screen coordinates, here 170, 110, so the
    // procedure has to subtract the window's origin of 100, 50. The delta is the signed upper half
    // of a parameter: -120 must not come back as 65416.
    for (int32_t delta : {120, -120, 240})
    {
        headless->MouseWheel(delta);
        DrainQueue();
        const KSystemEvent* e = root->Last(KE::MouseWheel);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->wheelDelta, delta);
        EXPECT_EQ(e->x, 70);
        EXPECT_EQ(e->y, 60);
    }
}

TEST_F(Procedure, ModifierKeysGiveTheirBitsInPointerEvents)
{
    struct Case
    {
        uint32_t key;
        uint8_t bit;
    };
    const Case cases[] = {{KWin::VK_CONTROL, 16}, {KWin::VK_MENU, 32}, {KWin::VK_SHIFT, 64}};
    EventControl* root = MakeRoot("root", 0, 0, 200, 100, true);
    PointAt(root, 5, 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        headless->Key(c.key, true);
        // The right button. The queue is drained before the key is let go, because the wheel event
        // reads its modifiers from the key state.
        Click(1);
        headless->MouseWheel(120);
        DrainQueue();
        headless->Key(c.key, false);
        // From the message (right button held) and from the key state (the wheel).
        EXPECT_EQ(root->Last(KE::RightButtonDown)->modifiers, c.bit | KE::ModifierRightButton);
        // The button's own bit is gone on release, while the key's bit stays. With Control held
        // the press carries 16 and the right button's bit, the release and the wheel 16 alone.
        EXPECT_EQ(root->Last(KE::RightButtonUp)->modifiers, c.bit);
        EXPECT_EQ(root->Last(KE::MouseWheel)->modifiers, c.bit);
        headless->AdvanceTime(1000);
    }
}

TEST_F(Procedure, KeysBecomeKeyAndCharacterEventsWhileTheKeyboardIsOn)
{
    EventControl* root = MakeRoot("root", 0, 0, 200, 100, true);
    EventControl* child = MakeChild(root, "child", 0, 0, 50, 50);
    // Keys follow the focus, not the pointer. Both the focused control and the path leading to it
    // are set, while the pointer is placed outside the child.
    root->SetFocusedControl(child);
    root->SetFocusPathChild(child);
    PointAt(root, 120, 40);
    headless->Key(0x41, true, u"a");
    headless->Key(0x41, false);
    DrainQueue();
    // The list given to Kinds only selects; the answer keeps the order of arrival. The character
    // therefore comes between press and release although it is named last.
    EXPECT_EQ(child->Kinds({KE::KeyDown, KE::KeyUp, KE::Character}),
              (std::vector<uint32_t>{KE::KeyDown, KE::Character, KE::KeyUp}));
    EXPECT_EQ(child->Last(KE::KeyDown)->key, 0x41u);
    EXPECT_EQ(child->Last(KE::Character)->character, u'a');
    // A character event carries the character and leaves the key code at 0.
    EXPECT_EQ(child->Last(KE::Character)->key, 0u);
    EXPECT_EQ(child->Last(KE::KeyUp)->x, 120);

    struct Case
    {
        bool keyboard;
        bool claimed;
        intptr_t result;
        size_t delivered;
    };
    // The result is 1 only if the keyboard is on and the control claims the event. An unclaimed
    // event is still delivered, but with the keyboard off nothing arrives, even for a control that
    // would claim it.
    const Case cases[] = {{true, false, 0, 1}, {true, true, 1, 1}, {false, true, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.keyboard << c.claimed);
        child->events.clear();
        child->claims = c.claimed ? std::set<uint32_t>{KE::KeyDown, KE::KeyUp, KE::Character} : std::set<uint32_t>{};
        system->SetFlags(true, c.keyboard);
        for (uint32_t message : {KWin::WM_KEYDOWN, KWin::WM_SYSKEYUP, KWin::WM_CHAR})
            EXPECT_EQ(Send(root, message, 0x42, 1), c.result);
        // Three messages are sent for each case, so the child has either three events or none.
        EXPECT_EQ(child->events.size(), 3 * c.delivered);
    }
}

TEST_F(Procedure, MouseInputIsHeldBackWhileTheMouseIsOffOrAWindowBlocks)
{
    EventControl* root = MakeRoot("root", 0, 0, 200, 100, true);
    // Making an active window already gave it an activation event, which would spoil the check for
    // emptiness below.
    root->events.clear();
    // The first flag is for the mouse, the second for the keyboard.
    system->SetFlags(false, true);
    EXPECT_EQ(Send(root, KWin::WM_LBUTTONDOWN, KWin::MK_LBUTTON, KWin::PackPoint(5, 5)), 0);
    EXPECT_EQ(Send(root, KWin::WM_MOUSELEAVE), 0);
    EXPECT_TRUE(root->events.empty());
    system->SetFlags(true, true);

    // A dialog opened over the window blocks it.
    EventControl* dialog = MakeRoot("dialog", 300, 0, 100, 100, false);
    // The relation is kept at both ends, the owner's list and the dialog's pointer to its owner,
    // and the dialog must also be shown over its owner to count as blocking.
    root->GetOwnedWindows().Add(dialog);
    dialog->SetOwnerWindow(root);
    dialog->SetShownFlag(true);
    dialog->SetShownOverOwnerFlag(true);
    EXPECT_FALSE(root->IsNotBlocked());
    EXPECT_EQ(root->GetBlockingWindow(), dialog);
    EXPECT_EQ(Send(root, KWin::WM_LBUTTONDOWN, KWin::MK_LBUTTON, KWin::PackPoint(5, 5)), 0);
    // The press reaches nothing and brings the dialog forward; the window only hears that it
    // lost the focus.
    for (const KSystemEvent& e : root->events)
        EXPECT_TRUE(e.kind == KE::Activation && !e.activated) << e.kind;
    EXPECT_EQ(headless->GetFocus(), WindowOf(dialog));
    // The dialog has the focus from the press above. Taking it away first makes sure that the next
    // check sees the effect of WM_SETFOCUS itself.
    headless->SetFocus(0);
    root->events.clear();
    // Gaining the focus activates the dialog instead and tells the window nothing.
    Send(root, KWin::WM_SETFOCUS);
    EXPECT_EQ(headless->GetFocus(), WindowOf(dialog));
    for (const KSystemEvent& e : root->events)
        EXPECT_FALSE(e.kind == KE::Activation && e.activated);
    EXPECT_FALSE(root->GetWindowActiveFlag());

    // Clearing the shown flag is enough to lift the block, even though the dialog is still in the
    // owner's list.
    dialog->SetShownFlag(false);
    EXPECT_TRUE(root->IsNotBlocked());
    Send(root, KWin::WM_LBUTTONDOWN, KWin::MK_LBUTTON, KWin::PackPoint(5, 5));
    EXPECT_EQ(root->Kinds({KE::LeftButtonDown}).size(), 1u);
    // Both ends are undone before the controls are destroyed, so that neither still refers to the
    // other.
    root->GetOwnedWindows().Clear();
    dialog->SetOwnerWindow(nullptr);
}

TEST_F(Procedure, InactiveWindowsActivateOnPressesAndLetClickThroughChildrenBe)
{
    struct Case
    {
        const char* name;
        bool clickThroughChild;
        bool mouseWhileInactive;
        uint32_t message;
        bool delivered;
        bool activated;
    };
    // For a window without the focus, a press on an ordinary child activates the window and is
    // delivered, while moves and releases are dropped. A child that accepts inactive input gets
    // the event and the window stays inactive. The menu flag on the root lets even a move through,
    // and that move activates it.
    const Case cases[] = {
        {"move", false, false, KWin::WM_MOUSEMOVE, false, false},
        {"button up", false, false, KWin::WM_LBUTTONUP, false, false},
        {"press", false, false, KWin::WM_LBUTTONDOWN, true, true},
        {"move over a click-through child", true, false, KWin::WM_MOUSEMOVE, true, false},
        {"press on a click-through child", true, false, KWin::WM_LBUTTONDOWN, true, false},
        {"move in a menu", false, true, KWin::WM_MOUSEMOVE, true, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made active first, so that the focus lies elsewhere and the root under test starts
        // inactive.
        EventControl* other = MakeRoot("other", 600, 600, 50, 50, true);
        EventControl* root = MakeRoot(KString::FromAscii(c.name), 10 * n++, 0, 200, 100, false);
        EventControl* child = MakeChild(root, "child", 0, 0, 50, 50);
        child->SetInactiveInputFlag(c.clickThroughChild);
        root->SetMouseWhileInactiveFlag(c.mouseWhileInactive);
        ASSERT_FALSE(root->GetWindowActiveFlag());
        // The point 10, 10 lies within the child, which covers 0 to 50 in both directions.
        Send(root, c.message, 0, KWin::PackPoint(10, 10));
        EXPECT_EQ(!child->Kinds({KE::MouseMove, KE::LeftButtonDown, KE::LeftButtonUp}).empty(), c.delivered);
        EXPECT_EQ(root->GetWindowActiveFlag(), c.activated);
        EXPECT_EQ(headless->GetFocus() == WindowOf(root), c.activated);
        // The two windows swap: either the root was activated and this one lost the focus, or
        // nothing changed here.
        EXPECT_EQ(other->GetWindowActiveFlag(), !c.activated);
        roots.clear();
    }
}

TEST_F(Procedure, FocusChangesTellTheWindowWhoTookTheFocus)
{
    EventControl* a = MakeRoot("a", 0, 0, 100, 100, true);
    EXPECT_TRUE(a->GetWindowActiveFlag());
    ASSERT_NE(a->Last(KE::Activation), nullptr);
    EXPECT_TRUE(a->Last(KE::Activation)->activated);

    EventControl* b = MakeRoot("b", 200, 0, 100, 100, true);
    EXPECT_FALSE(a->GetWindowActiveFlag());
    EXPECT_FALSE(a->Last(KE::Activation)->activated);
    // The deactivation names the control that took the focus, found from the window handle in the
    // message.
    EXPECT_EQ(a->Last(KE::Activation)->otherControl, b);

    // A window that is not ours is no control.
    const KWin::Handle foreign = headless->CreateForeignWindow(KWin::Rect{500, 500, 600, 600});
    headless->SetFocus(foreign);
    EXPECT_FALSE(b->Last(KE::Activation)->activated);
    EXPECT_EQ(b->Last(KE::Activation)->otherControl, nullptr);
    // WM_KILLFOCUS passes the handle of the window that gains the focus. This one belongs to no
    // window, so the lookup must end in a null control and not in a failure.
    EXPECT_EQ(Send(b, KWin::WM_KILLFOCUS, 0x7777), 0);  // an unknown window
    EXPECT_EQ(b->Last(KE::Activation)->otherControl, nullptr);
}

TEST_F(Procedure, APopUpStaysOpenWhenTheFocusGoesToAMixer)
{
    struct Case
    {
        const char16_t* title;
        bool staysActive;
    };
    // The title needs to contain "mixer" somewhere, in any mixture of case. "mix er" fails because
    // of the space and "Mixe" because a letter is missing.
    const Case cases[] = {{u"Mixer", true},   {u"my MIXER", true}, {u"Track mixEr 3", true},
                          {u"mix er", false}, {u"", false},        {u"Mixe", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(KString::FromUTF16(c.title).ToUTF8());
        EventControl* popup = MakeRoot("popup", 0, 0, 100, 100, true);
        popup->SetShownFlag(true);
        popup->SetClosesOnDeactivationFlag(true);
        const KWin::Handle host = headless->CreateForeignWindow(KWin::Rect{400, 400, 800, 800});
        headless->SetTitle(host, c.title);
        // The pointer is put inside the host window, whose area runs from 400 to 800: the rule
        // looks at the window under the pointer, not at the one being activated.
        headless->MouseMove(KWin::Point{500, 500});
        popup->events.clear();
        // Made active, so it tries to take the focus from the pop-up. With a matching title the
        // pop-up keeps the focus and hears of no deactivation.
        EventControl* other = MakeRoot("other", 200, 0, 100, 100, true);
        EXPECT_EQ(headless->GetFocus() == WindowOf(popup), c.staysActive);
        bool deactivated = false;
        for (const KSystemEvent& e : popup->events)
            deactivated = deactivated || (e.kind == KE::Activation && !e.activated);
        EXPECT_NE(deactivated, c.staysActive);
        EXPECT_EQ(popup->GetWindowActiveFlag(), c.staysActive);
        (void)other;
        // Removed so that the next case finds its own host under the pointer and not this one's
        // title.
        headless->DestroyWindow(host);
        roots.clear();
    }
    // Without the flag the rule does not apply.
    EventControl* window = MakeRoot("window", 0, 0, 100, 100, true);
    window->SetShownFlag(true);
    const KWin::Handle host = headless->CreateForeignWindow(KWin::Rect{400, 400, 800, 800});
    headless->SetTitle(host, u"Mixer");
    headless->MouseMove(KWin::Point{500, 500});
    MakeRoot("other", 200, 0, 100, 100, true);
    EXPECT_FALSE(window->GetWindowActiveFlag());
}

// A window manager over the headless layer, for the quiet period that Hide starts.
class QuietPeriod : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        headless = layer.get();
        headless->SetTime(5000);
        system = new KWindowSystemMSWindows(std::move(layer));
        windows = std::make_unique<KWindows>(nullptr, nullptr, system);
    }
    void TearDown() override
    {
        // The controls are destroyed while the manager, and with it the window system, still
        // exists.
        roots.clear();
        windows.reset();
    }
    EventControl* MakeRoot(const KString& id, int32_t x)
    {
        auto* root = new EventControl(nullptr, id);
        roots.emplace_back(root);
        root->SetSizeFields(100, 100);
        root->SetSystemWindowFlag(true);
        system->CreateWindow(root, id, true, KPoint{x, 0}, 100, 100, 0);
        system->ShowFromAnyThread(root);
        system->Activate(root);
        return root;
    }
    KWin::HeadlessSystem* headless = nullptr;
    KWindowSystemMSWindows* system = nullptr;  // owned by the manager
    std::unique_ptr<KWindows> windows;
    std::vector<std::unique_ptr<KControl>> roots;
};

TEST_F(QuietPeriod, ButtonsAndWheelAreDroppedFor100MillisecondsAfterHide)
{
    EventControl* popup = MakeRoot("popup", 300);
    EventControl* root = MakeRoot("root", 0);
    const KWin::Handle window = system->GetHandle(root);
    system->Hide(popup);
    struct Case
    {
        uint32_t message;
        uint32_t kind;
        intptr_t result;
    };
    // A held message answers 1, as if it had been handled, and the control hears nothing. Moves
    // are not held back: they answer 0 and arrive.
    const Case held[] = {{KWin::WM_LBUTTONDOWN, KE::LeftButtonDown, 1},
                         {KWin::WM_RBUTTONUP, KE::RightButtonUp, 1},
                         {KWin::WM_MOUSEWHEEL, KE::MouseWheel, 1},
                         {KWin::WM_MBUTTONDBLCLK, KE::MiddleDoubleClick, 1},
                         {KWin::WM_MOUSEMOVE, KE::MouseMove, 0}};
    // Hide came at 5000, so the period ends at 5100. The messages are sent at 5099, the last
    // millisecond within it.
    headless->AdvanceTime(99);
    for (const Case& c : held)
    {
        SCOPED_TRACE(c.message);
        root->events.clear();
        EXPECT_EQ(headless->SendMessage(window, c.message, 0, KWin::PackPoint(5, 5)), c.result);
        EXPECT_EQ(root->events.empty(), c.result == 1);
    }
    headless->AdvanceTime(1);
    root->events.clear();
    // Delivered again, and claimed as every press is.
    EXPECT_EQ(headless->SendMessage(window, KWin::WM_LBUTTONDOWN, 0, KWin::PackPoint(5, 5)), 1);
    EXPECT_EQ(root->Kinds({KE::LeftButtonDown}), (std::vector<uint32_t>{KE::LeftButtonDown}));
}

TEST_F(Procedure, FailingHandlersAreReportedUnderTheirLabels)
{
    // Static because the sink is a lambda without captures and could not reach a local vector. It
    // outlives the test, hence the clearing at the start.
    static std::vector<std::string> reports;
    reports.clear();
    auto previous = KSetSystemExceptionSink([](const KString& text) { reports.push_back(text.ToUTF8()); });
    EventControl* root = MakeRoot("root", 0, 0, 100, 100, true);
    // Without a focused control the keyboard messages would have no handler to fail in.
    root->SetFocusedControl(root);
    struct Case
    {
        uint32_t message;
        const char* label;
    };
    // Mouse and keyboard handlers have guards with labels of their own, the keyboard ones naming
    // the kind of event. A failure while handling the focus message is caught by the guard around
    // the whole procedure.
    const Case cases[] = {
        {KWin::WM_LBUTTONDOWN, "WndProcMouse"},
        {KWin::WM_MOUSEMOVE, "WndProcMouse"},
        {KWin::WM_KEYDOWN, "Processing keyboard event KSystemEvent::KeyDown"},
        {KWin::WM_KEYUP, "Processing keyboard event KSystemEvent::KeyUp"},
        {KWin::WM_CHAR, "Processing keyboard event KSystemEvent::Character"},
        {KWin::WM_SETFOCUS, "KWindowProc (messages)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        reports.clear();
        root->throwsOther = true;
        // The exception must not leave the procedure: the message simply counts as not handled,
        // and exactly one report is made.
        EXPECT_EQ(Send(root, c.message, 0x41, KWin::PackPoint(5, 5)), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::string("SYSTEM EXCEPTION! ") + c.label);
        root->throwsOther = false;
        // A KException is swallowed without a report.
        reports.clear();
        root->throwsKException = true;
        EXPECT_EQ(Send(root, c.message, 0x41, KWin::PackPoint(5, 5)), 0);
        EXPECT_TRUE(reports.empty());
        // Both flags are off before the capture is released, so that events caused by the release
        // do not throw.
        root->throwsKException = false;
        // A press holds the pointer until its release.
        headless->ReleaseCapture();
    }
    KSetSystemExceptionSink(previous);
}

TEST_F(Procedure, CaptureLossAndPointerLeavingEndTheCapture)
{
    EventControl* root = MakeRoot("root", 0, 0, 200, 100, true);
    EventControl* child = MakeChild(root, "child", 0, 0, 50, 50);
    // The path is set by hand, as if the pointer had moved over the child, so that no move event
    // is recorded.
    root->SetPointerPathChild(child);
    headless->SetCapture(WindowOf(root));
    Send(root, KWin::WM_CAPTURECHANGED);
    EXPECT_EQ(root->GetPointerPathChild(), nullptr);
    // Without a filter Kinds lists everything the child has received, so the leave event is the
    // only one it got.
    EXPECT_EQ(child->Kinds(), (std::vector<uint32_t>{KE::MouseLeave}));

    headless->SetCapture(WindowOf(root));
    root->SetPointerPathChild(child);
    Send(root, KWin::WM_MOUSELEAVE);
    // When the pointer leaves, the procedure gives up the capture itself; in the case above the
    // system had already announced the change.
    EXPECT_EQ(headless->GetCapture(), 0u);
    EXPECT_EQ(root->GetPointerPathChild(), nullptr);
    // Counted over the whole test, so the loss of capture sent the root no leave event of its own.
    EXPECT_EQ(root->Kinds({KE::MouseLeave}).size(), 1u);
}

}  // namespace
