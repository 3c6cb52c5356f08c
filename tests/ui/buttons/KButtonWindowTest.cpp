// Buttons in a real (headless) window: clicks from posted pointer and key input, the default
// button, switch and radio buttons, modal values, the repeater's timing on the manual clock, and
// what the plain style shows in each state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

// Records the click and notify events of the buttons it listens to, in arrival order, with the
// clock at arrival.
class Listener : public KEventTarget
{
public:
    // The clock may be null here, but Clicked reads it without a check, so it has to be set before
    // the first click arrives.
    explicit Listener(KWin::HeadlessSystem* clock) : clock(clock) {}
    void Listen(KButton* button)
    {
        // Both handlers append to the same order string, so one button's notify and click can be
        // compared as text: "nc" means the notify came first.
        button->OnButtonClick().AddHandler(this, &Listener::Clicked);
        button->OnNotify().AddHandler(this, &Listener::Notified);
    }
    void Clicked(KOnClickParams* p)
    {
        clicks.push_back(p->sender);
        times.push_back(clock->GetTickCount());
        order += 'c';
    }
    void Notified(KOnNotifyParams*) { order += 'n'; }
    int CountOf(const KControl* button) const
    {
        // Compares addresses only and never looks into the recorded controls, so a button that was
        // not listened to simply counts 0.
        int n = 0;
        for (const KControl* c : clicks)
            n += c == button ? 1 : 0;
        return n;
    }

    KWin::HeadlessSystem* clock;
    std::vector<KControl*> clicks;
    std::vector<uint32_t> times;
    std::string order;
};

// A focusable control that claims Enter's press, or its press and release, when asked to.
class KeyProbe : public KControl
{
public:
    // PressOnly and PressAndRelease differ in whether KeyUp still goes on to KControl::OnEvent;
    // the default button must stay unclicked in both cases.
    enum Claims
    {
        Nothing,
        PressOnly,
        PressAndRelease
    };
    KeyProbe(KControl* parent, Claims claims) : KControl(parent, KString("probe")), claims(claims)
    {
        SetTabStopFlag(true);
        SetInputFlag(true);
        SetMinimalClientSize(20, 10);
    }
    int32_t OnEvent(KSystemEvent& event) override
    {
        // 13 is Enter's key code. Returning 1 claims the event and keeps it from the base class;
        // all other events, including an unclaimed Enter, take the normal path below.
        if (event.key == 13 && ((event.kind == KSystemEvent::KeyDown && claims != Nothing) ||
                                (event.kind == KSystemEvent::KeyUp && claims == PressAndRelease)))
            return 1;
        return KControl::OnEvent(event);
    }
    Claims claims;
};

// A button that counts how often the window painted it.
class CountingButton : public KButton
{
public:
    CountingButton(KControl* parent, const char* id) : KButton(parent, KString(id), KContentDataRef::MakeEmpty()) {}
    void Paint(KDrawer* drawer) override
    {
        // Counted before the base class paints, so the number goes up by one for each Paint call,
        // whatever the button then draws.
        ++paints;
        KButton::Paint(drawer);
    }
    int paints = 0;
};

// Shared ground for the button tests: builds windows with laid-out buttons, turns a control into a
// point to click, and holds the listener that records what arrives. Tests with other needs build
// their own window and grid in the same way, then call Relayout before they use positions.
class Buttons : public KTestWidgets::Fixture
{
protected:
    // A window with the buttons (ids "b0", "b1", ...) side by side in one grid row.
    std::vector<KButton*> Row(int count, int32_t width = 60 * 3, int32_t height = 24)
    {
        KWindow* window = Window(width, height);
        auto* grid = new KLayoutGrid(window, count, 0);
        std::vector<KButton*> made;
        for (int i = 0; i < count; ++i)
        {
            auto* button =
                new KButton(window, KString(("b" + std::to_string(i)).c_str()), KContentDataRef::MakeEmpty());
            grid->AttachControl(button);
            made.push_back(button);
        }
        // Has to follow the last AttachControl: Centre and the tests read positions and sizes that
        // the layout sets.
        Relayout();
        return made;
    }
    static KPoint Centre(const KControl* c)
    {
        // Window coordinates, with halves rounded down: a control at x 60 with width 25 gives 60 +
        // 12 = 72. The control must have been laid out before.
        return KPoint{c->GetWindowPositionX() + c->GetSizeX() / 2, c->GetWindowPositionY() + c->GetSizeY() / 2};
    }
    void ClickOn(const KControl* c)
    {
        const KPoint p = Centre(c);
        Click(p.x, p.y);
    }

    // A caption-less window owned by owner at (10, 10) of the size, not shown yet.
    KWindow* Dialog(KWindow* owner, int32_t width, int32_t height)
    {
        auto* dialog = new KWindow(owner, KString("dialog"), KString(), 0);
        // Entered in the fixture's list of windows like the others, so the tests that use a dialog
        // do not delete it themselves.
        windowsMade.emplace_back(dialog);
        dialog->SetCaptionType(KCaptionTypeNone);
        // Together with the fixed root size, this keeps the dialog at the bounds set below; a test
        // works out its screen point from that place.
        dialog->SetMoveToScreenCentreFlag(false);
        dialog->SetFixedRootSizeFlag(true);
        dialog->SetSizeFields(width, height);
        // The right and bottom edges of a KRect belong to it, hence the - 1: a width of 120 covers
        // x 10 to 129.
        system->SetBounds(dialog, KRect{10, 10, 10 + width - 1, 10 + height - 1});
        return dialog;
    }

    // Built with the fixture, before a headless system can be handed to it; SetUp fills in the
    // clock.
    Listener listener{nullptr};
    void SetUp() override
    {
        // The base SetUp has to run first, since the next line takes the headless system from it.
        KTestWidgets::Fixture::SetUp();
        listener.clock = headless;
    }
};

TEST_F(Buttons, OnlyAPressAndAReleaseBothOnTheButtonClickIt)
{
    std::vector<KButton*> b = Row(2);
    listener.Listen(b[0]);
    const KPoint on = Centre(b[0]);
    // The second button serves as the outside point, so the pointer leaves the first button but
    // stays in the window.
    const KPoint off = Centre(b[1]);
    struct Case
    {
        const char* what;
        KPoint press;
        KPoint release;
        int clicks;
    };
    const Case cases[] = {
        {"press and release on it", on, on, 1},
        {"released outside", on, off, 0},
        {"pressed outside, released on it", off, on, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The listener lives through all cases, so clicks left from the case before would spoil
        // the count.
        listener.clicks.clear();
        Press(c.press.x, c.press.y);
        Release(c.release.x, c.release.y);
        EXPECT_EQ(listener.CountOf(b[0]), c.clicks);
        // Checked in each case: a press that ends outside must not leave the button pressed, or a
        // later release could count as its click.
        EXPECT_FALSE(b[0]->GetMousePressedFlag());
    }
}

TEST_F(Buttons, TheClickCarriesTheSenderAndThePointInWindowCoordinates)
{
    std::vector<KButton*> b = Row(3);
    KOnClickParams seen;
    struct Catcher : KEventTarget
    {
        KOnClickParams* into = nullptr;
        // Copies the whole parameter object, so the checks below do not depend on how long the
        // event itself lives.
        void On(KOnClickParams* p) { *into = *p; }
    } catcher;
    catcher.into = &seen;
    b[2]->OnButtonClick().AddHandler(&catcher, &Catcher::On);
    // The offsets 3 and 4 differ, so swapped axes would show, and the last button of the row is
    // used so that coordinates relative to the button would not pass for window coordinates.
    const KPoint p{b[2]->GetWindowPositionX() + 3, b[2]->GetWindowPositionY() + 4};
    Click(p.x, p.y);
    EXPECT_EQ(seen.sender, b[2]);
    EXPECT_EQ(seen.x, p.x);
    EXPECT_EQ(seen.y, p.y);
}

TEST_F(Buttons, EnterOnTheFocusedButtonClicksItOnce)
{
    std::vector<KButton*> b = Row(2);
    listener.Listen(b[0]);
    listener.Listen(b[1]);
    // Focus goes to the second button while both are listened to, so a click that went to the
    // first one would be noticed.
    ASSERT_EQ(b[1]->SetFocus(), 1);
    KeyDown(KWin::VK_RETURN);
    EXPECT_TRUE(listener.clicks.empty()) << "the press alone does not click";
    uint8_t state = 0;
    // Bit 8 of the draw state is the pressed look; it has to be there between KeyDown and KeyUp
    // and be gone after the release.
    EXPECT_NE(b[1]->GetDrawState(state) & 8, 0) << "shown pressed while Enter is down";
    KeyUp(KWin::VK_RETURN);
    ASSERT_EQ(listener.clicks.size(), 1u);
    EXPECT_EQ(listener.clicks[0], b[1]);
    EXPECT_EQ(b[1]->GetDrawState(state) & 8, 0);
}

// Enter pressed while another control has the focus goes to the default button only if the focused
// control leaves it alone. The click needs both halves of the key: with PressOnly the release
// still passes through the probe, yet without the press it clicks nothing.
TEST_F(Buttons, EnterElsewhereClicksTheDefaultButtonUnlessAControlClaimsIt)
{
    struct Case
    {
        const char* what;
        KeyProbe::Claims claims;
        bool enabled;
        int clicks;
    };
    const Case cases[] = {
        {"nobody claims Enter", KeyProbe::Nothing, true, 1},
        {"the focused control claims press and release", KeyProbe::PressAndRelease, true, 0},
        {"the focused control claims the press only", KeyProbe::PressOnly, true, 0},
        {"the default button is disabled", KeyProbe::Nothing, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the window of the case before along with its default button, so that each case has
        // just one window to send keys to.
        windowsMade.clear();
        listener.clicks.clear();
        KWindow* window = Window(120, 24);
        auto* grid = new KLayoutGrid(window, 2, 0);
        auto* probe = new KeyProbe(window, c.claims);
        auto* ok = new KButton(window, KString("ok"), KContentDataRef::MakeEmpty());
        grid->AttachControl(probe);
        grid->AttachControl(ok);
        ok->SetDefault();
        // Disabling comes after SetDefault, and the button has to keep its default flag and bold
        // font; only the click goes away.
        ok->Enable(c.enabled);
        listener.Listen(ok);
        Relayout();
        ASSERT_EQ(probe->SetFocus(), 1);
        KeyPress(KWin::VK_RETURN);
        EXPECT_EQ(listener.CountOf(ok), c.clicks);
        // No case may leave the default button held down by the key, not even the one where only
        // the press was claimed.
        EXPECT_FALSE(ok->GetKeyPressedFlag());
        EXPECT_TRUE(ok->GetDefaultButtonFlag());
        EXPECT_EQ(ok->GetFont(), 1) << "the default button is bold";
    }
}

TEST_F(Buttons, AReleaseOfEnterWithoutItsPressClicksNothing)
{
    std::vector<KButton*> b = Row(2);
    b[1]->SetDefault();
    listener.Listen(b[0]);
    listener.Listen(b[1]);
    ASSERT_EQ(b[0]->SetFocus(), 1);
    // The press went elsewhere (a window that closed on it, say): only the release arrives.
    KeyUp(KWin::VK_RETURN);
    EXPECT_TRUE(listener.clicks.empty());
    // A full press and release after the stray release still gives exactly one click, so the stray
    // one left nothing behind.
    KeyPress(KWin::VK_RETURN);
    ASSERT_EQ(listener.clicks.size(), 1u);
    EXPECT_EQ(listener.clicks[0], b[0]) << "the focused button, not the default one";
}

TEST_F(Buttons, ASwitchableButtonTogglesAndPostsNotifyBeforeTheClick)
{
    std::vector<KButton*> b = Row(1);
    b[0]->SetSwitchableFlag(true);
    // The listener hears both events, so the order string grows by "nc" with each click while the
    // button is switchable and by a lone "c" afterwards.
    listener.Listen(b[0]);
    ClickOn(b[0]);
    EXPECT_TRUE(b[0]->IsSwitched());
    EXPECT_EQ(listener.order, "nc");
    ClickOn(b[0]);
    EXPECT_FALSE(b[0]->IsSwitched());
    EXPECT_EQ(listener.order, "ncnc");

    // A plain button posts no notify event.
    b[0]->SetSwitchableFlag(false);
    ClickOn(b[0]);
    EXPECT_EQ(listener.order, "ncncc");
}

// The group keeps its selection in one shared integer that holds the index of the member that is
// on, or -1 for none. Clicking a member writes its index there, and the member that loses the
// selection has to repaint although it was not clicked itself.
TEST_F(Buttons, AGroupSelectsOneMemberAndRepaintsTheOneThatWasOn)
{
    KWindow* window = Window(180, 24);
    auto* grid = new KLayoutGrid(window, 3, 0);
    CountingButton* b[3];
    for (int i = 0; i < 3; ++i)
    {
        b[i] = new CountingButton(window, ("g" + std::to_string(i)).c_str());
        grid->AttachControl(b[i]);
    }
    int32_t group = 0;
    KButton* members[3] = {b[0], b[1], b[2]};
    // The shared value starts at 0, so the first member is on right after this call without any
    // click.
    KButton::MakeGroup(members, 3, &group);
    Relayout();
    EXPECT_TRUE(b[0]->IsSwitched());

    // Set to zero after Relayout, so that paints from showing the window do not count as a
    // reaction to the click.
    b[0]->paints = 0;
    b[2]->paints = 0;
    ClickOn(b[1]);
    EXPECT_EQ(group, 1);
    EXPECT_FALSE(b[0]->IsSwitched());
    EXPECT_TRUE(b[1]->IsSwitched());
    EXPECT_GT(b[0]->paints, 0) << "the member that was on repaints";
    EXPECT_EQ(b[2]->paints, 0) << "a member that stays off does not";

    ClickOn(b[1]);
    EXPECT_EQ(group, 1) << "clicking the selected member again changes nothing";

    // The same click that changed nothing above now switches the selected member off, which leaves
    // the group without a selection.
    b[1]->SetUnswitchableFlag(true);
    ClickOn(b[1]);
    EXPECT_EQ(group, -1);
    for (CountingButton* member : b)
        EXPECT_FALSE(member->IsSwitched());
}

TEST_F(Buttons, AGroupValueChangedByCodeShowsOnTheNextPaint)
{
    std::vector<KButton*> b = Row(2);
    // Neither 5 nor any other value but 7 turns the button on: it counts as switched while the
    // shared integer equals its own switched value.
    int32_t shared = 5;
    b[1]->SetGroupValue(&shared);
    b[1]->SetSwitchedValue(7);
    uint8_t state = 0;
    EXPECT_EQ(b[1]->GetDrawState(state) & 8, 0);
    const KBitmap off = Picture(b[1]);
    shared = 7;
    // Writing to the integer tells the button nothing, so the test asks for the repaint itself.
    b[1]->Invalidate();
    Pump();
    EXPECT_NE(b[1]->GetDrawState(state) & 8, 0);
    const KBitmap on = Picture(b[1]);
    EXPECT_NE(off.At(1, 1), on.At(1, 1)) << "switched shows as pressed";
}

TEST_F(Buttons, ModalValueClosesTheWindowAfterTheClick)
{
    KWindow* owner = Window(200, 100);
    KWindow* dialog = Dialog(owner, 120, 40);
    auto* grid = new KLayoutGrid(dialog, 1, 0);
    auto* cancel = new KButton(dialog, KString("cancel"), KButton::KindCancel);
    grid->AttachControl(cancel);
    listener.Listen(cancel);
    // The kind alone supplies the modal value 2; the test never sets one.
    ASSERT_EQ(cancel->GetModalValue(), 2);
    dialog->Show(owner);
    Pump();
    ASSERT_TRUE(system->IsVisible(dialog));
    ASSERT_EQ(cancel->GetRoot(), dialog);
    const KPoint p = Centre(cancel);
    // The dialog does not start at the screen's corner, so the button's window point is turned
    // into a screen point, which is what the headless mouse takes.
    const KWin::Point screen = headless->ClientToScreen(system->GetHandle(dialog), KWin::Point{p.x, p.y});
    headless->MouseMove(screen);
    headless->MouseButton(KTestWidgets::Left, true);
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    // The listener gets its click even though the same click closes the dialog: the event is
    // posted first and still delivered by Pump.
    EXPECT_EQ(listener.CountOf(cancel), 1) << "the click is posted before the window closes";
    EXPECT_FALSE(system->IsVisible(dialog));
}

TEST_F(Buttons, OkOfTheDialogButtonsEndsAModalRunWithOne)
{
    KWindow* owner = Window(200, 100);
    KWindow* dialog = Dialog(owner, 160, 60);
    KDialogButtons buttons;
    buttons.CreateOkCancel(dialog, true);
    listener.Listen(buttons.GetOkButton());
    // Enter reaches the dialog once its modal run takes messages; a close request behind it
    // ends the run (with 0) should Enter not do it, so the test cannot hang.
    const KWin::Handle handle = system->GetHandle(dialog);
    // The messages are queued beforehand because ShowModal does not return until the modal run
    // ends.
    headless->PostMessage(handle, KWin::WM_KEYDOWN, KWin::VK_RETURN, 1);
    // In a WM_KEYUP message the two top bits say that the key was down and is now being released;
    // the low part is the repeat count, 1.
    headless->PostMessage(handle, KWin::WM_KEYUP, KWin::VK_RETURN, intptr_t(0xC0000001));
    headless->PostMessage(handle, KWin::WM_CLOSE, 0, 0);
    // The result tells the two ways out apart: 1 comes from the Ok button, 0 from the close
    // request.
    EXPECT_EQ(dialog->ShowModal(owner), 1);
    Pump();
    EXPECT_EQ(listener.CountOf(buttons.GetOkButton()), 1);
}

// The repeater clicks at the press and then from a timer whose interval shrinks after each click.
// Time moves only through the manual clock, so the exact moments can be compared.
TEST_F(Buttons, TheRepeaterClicksFasterAndFasterWhileHeldAndStopsOnRelease)
{
    KWindow* window = Window(60, 24);
    auto* grid = new KLayoutGrid(window, 1, 0);
    auto* repeater = new KRepeaterButton(window, KString("up"), KContentDataRef::MakeEmpty());
    grid->AttachControl(repeater);
    Relayout();
    listener.Listen(repeater);
    const KPoint p = Centre(repeater);
    Press(p.x, p.y);
    // Read after the press, before the clock is advanced, so the click made by the press itself
    // lies at 0.
    const uint32_t pressed = headless->GetTickCount();
    Advance(1700);
    // Each interval is nine tenths of the one before, rounded down, but not below 40: 162 gives
    // 145.8, so 145; 43 gives 38.7, so 40.
    const int intervals[] = {200, 180, 162, 145, 130, 117, 105, 94, 84, 75, 67, 60, 54, 48, 43, 40, 40};
    std::vector<uint32_t> expected{0};
    // Adds the intervals up to moments: 0, 200, 380, 542 and so on up to 1644, which lies within
    // the 1700 ms advanced above.
    for (int interval : intervals)
        expected.push_back(expected.back() + interval);
    std::vector<uint32_t> seen;
    for (uint32_t t : listener.times)
        seen.push_back(t - pressed);
    // The 1700 ms leave room for one more click, at 1684, than the list holds, so the extra is cut
    // off. Taking the smaller size means that missing clicks still fail the comparison instead of
    // being filled up with zeros.
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(repeater->GetCurrentInterval(), 40);

    const size_t before = listener.times.size();
    // Unlike a plain button, the repeater has already clicked at the press, so the release must
    // add nothing.
    Release();
    EXPECT_EQ(listener.times.size(), before) << "no click on release";
    Advance(500);
    EXPECT_EQ(listener.times.size(), before) << "the timer stopped";
    EXPECT_FALSE(repeater->GetTimerRunningFlag());

    // Enter held on the focused repeater repeats the same way.
    listener.times.clear();
    repeater->SetFocus();
    ASSERT_TRUE(repeater->HasFocus());
    KeyDown(KWin::VK_RETURN);
    // 380 is 200 + 180: three clicks in that time show that the interval started again at 200 and
    // did not stay at the 40 reached before.
    Advance(380);
    EXPECT_EQ(listener.times.size(), 3u) << "at 0, 200 and 380 ms";
    KeyUp(KWin::VK_RETURN);
    Advance(500);
    EXPECT_EQ(listener.times.size(), 3u);
}

TEST_F(Buttons, DescriptionsCreateButtonsAndRepeaterButtons)
{
    Window(160, 24);
    // The first element is written "Button" and the last "button", and the modal value is given as
    // the word "ok", which must come out as the number 1.
    Load(R"(<w><grid columns="3"><Button id="ok" modalvalue="ok" defaultbutton="1" text="Ok"/>)"
         R"(<repeaterbutton id="up"/><button id="flat" showbackground="0"/></grid></w>)");
    auto* ok = dynamic_cast<KButton*>(Find("ok"));
    ASSERT_NE(ok, nullptr) << "element names match without regard to case";
    // Guards against the other mix-up: a plain button element must not produce the repeating kind.
    EXPECT_EQ(dynamic_cast<KRepeaterButton*>(ok), nullptr);
    EXPECT_EQ(ok->GetModalValue(), 1);
    EXPECT_TRUE(ok->GetDefaultButtonFlag());
    EXPECT_EQ(ok->GetContent().GetText(), KString("Ok"));
    EXPECT_EQ(ok->GetContent()->alignment, 0) << "the description's content is centred as well";
    EXPECT_NE(dynamic_cast<KRepeaterButton*>(Find("up")), nullptr);
    EXPECT_EQ(Find("flat")->GetControlType(), KControlTypeNoBackground);
    EXPECT_GT(ok->GetSizeX(), 0) << "laid out by the grid";
}

TEST_F(Buttons, AColorButtonShowsItsColourInsideAFrame)
{
    KWindow* window = Window(40, 24);
    auto* grid = new KLayoutGrid(window, 1, 0);
    auto* button = new KColorButton(window, KString("c"), 0xFF10A040u);
    grid->AttachControl(button);
    Relayout();
    KColor frame = 0;
    button->GetStyleColor(frame, 1);
    // The top byte is the alpha. With a see-through frame colour the pixel checks below could not
    // tell frame from filling so sharply.
    ASSERT_EQ(frame >> 24, 0xFFu) << "the plain style's shape colour is opaque";
    KBitmap picture = Picture(button);
    // The rectangle includes its right and bottom edges, so right - 4 is the mirror image of left
    // + 4.
    const KRect r = button->GetContentRect();
    // The frame 4 pixels in, the colour from 5 pixels in on every side.
    EXPECT_NE(picture.At(r.left + 4, r.top + 4), 0xFF10A040u);
    EXPECT_NE(picture.At(r.right - 4, r.bottom - 4), 0xFF10A040u);
    EXPECT_EQ(picture.At(r.left + 5, r.top + 5), 0xFF10A040u);
    EXPECT_EQ(picture.At(r.right - 5, r.bottom - 5), 0xFF10A040u);
    EXPECT_EQ(picture.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0xFF10A040u);

    KColor bound = 0xFF0000FFu;
    button->SetColor(&bound, 0, false);
    Pump();
    picture = Picture(button);
    EXPECT_EQ(picture.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0xFF0000FFu);
}

// ---------------------------------------------------------------- what the plain style shows

class ButtonLooks : public Buttons
{
protected:
    // A new button (text "Ok") alone in the window of its size; the one before is deleted.
    KButton* One(int32_t width = 80, int32_t height = 24)
    {
        // The window and its grid are made on the first call only; later calls keep them, so width
        // and height have no effect then and the pictures of a test have the same size.
        KWindow* window = TheWindow();
        if (window == nullptr)
        {
            window = Window(width, height);
            new KLayoutGrid(window, 1, 0);
        }
        // On the first call this deletes a null pointer, which does nothing. Later it also does
        // away with the old button's state, so a case starts with a fresh one.
        delete current;
        current = new KButton(window, KString("b"), KContentDataRef(KString("Ok"), 8));
        window->GetLayouts()[0]->AttachControl(current);
        Relayout();
        return current;
    }
    KButton* current = nullptr;
    // 20 pixels beyond the window's size in both directions, so no button is hovered.
    void MoveAway() { Move(TheWindow()->GetSizeX() + 20, TheWindow()->GetSizeY() + 20); }

public:
    // Public because the lambdas in the case table call these through a ButtonLooks reference,
    // where the derived test class has no access to protected members.
    void HoverOver(const KButton* b) { Move(Centre(b).x, Centre(b).y); }
    void PressOn(const KButton* b) { Press(Centre(b).x, Centre(b).y); }
};

TEST_F(ButtonLooks, EveryDrawStateHasItsPicture)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything and get the fixture and
        // the button as arguments.
        void (*prepare)(ButtonLooks&, KButton*);
    };
    const Case cases[] = {
        {"normal", [](ButtonLooks&, KButton*) {}},
        {"hovered", [](ButtonLooks& t, KButton* b) { t.HoverOver(b); }},
        {"pressed", [](ButtonLooks& t, KButton* b) { t.PressOn(b); }},
        {"switched",
         [](ButtonLooks&, KButton* b) {
             b->SetSwitchableFlag(true);
             b->SetSwitched(true);
         }},
        {"disabled", [](ButtonLooks&, KButton* b) { b->Enable(false); }},
        {"default", [](ButtonLooks&, KButton* b) { b->SetDefault(); }},
    };
    std::vector<KBitmap> pictures;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KButton* button = One();
        // The pointer may still be where the case before left it; without this, a new button could
        // appear hovered.
        MoveAway();
        c.prepare(*this, button);
        Pump();
        KBitmap picture = Picture(button);
        // The case name becomes part of the picture's name, so renaming a case also changes which
        // picture is checked.
        KTestPictures::Check(picture, "ui/buttons", std::string("button-") + c.name);
        pictures.push_back(picture);
        // Ends the press of the "pressed" case, so the next button is not prepared with the mouse
        // button still down.
        Release();
    }
    // Each state looks different from every other one; pressed and switched are one look.
    const size_t pressed = 2, switched = 3;
    // The two indices above are positions in the case table and must follow it when cases are
    // added or moved. Six pictures make 15 pairs, and only the pair (2, 3) has to be equal.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
        {
            bool differ = false;
            for (int y = 0; y < pictures[i].GetHeight() && !differ; ++y)
                for (int x = 0; x < pictures[i].GetWidth() && !differ; ++x)
                    differ = pictures[i].At(x, y) != pictures[j].At(x, y);
            EXPECT_EQ(differ, !(i == pressed && j == switched)) << cases[i].name << " and " << cases[j].name;
        }
}

TEST_F(ButtonLooks, TheSwitchedContentIsWhatASwitchedButtonPaints)
{
    KButton* button = One();
    button->SetSwitchableFlag(true);
    button->SetSwitched(true);
    MoveAway();
    // The button stays switched for all three pictures, so a difference between them can come only
    // from the content.
    const KBitmap plain = Picture(button);
    button->SetSwitchedContent(KContentDataRef(KString("On"), 8));
    Pump();
    const KBitmap switched = Picture(button);
    button->ClearSwitchedContent();
    Pump();
    const KBitmap cleared = Picture(button);
    // One differing pixel is enough for differ, while same needs all pixels to agree; hence the
    // opposite starting values.
    bool differ = false, same = true;
    for (int y = 0; y < plain.GetHeight(); ++y)
        for (int x = 0; x < plain.GetWidth(); ++x)
        {
            differ = differ || plain.At(x, y) != switched.At(x, y);
            same = same && plain.At(x, y) == cleared.At(x, y);
        }
    EXPECT_TRUE(differ) << "the switched content is painted";
    EXPECT_TRUE(same) << "cleared: the content again";
}

TEST_F(ButtonLooks, ANoBackgroundButtonsHighlightFollowsTheFormula)
{
    KWindow* window = Window(40, 20);
    auto* grid = new KLayoutGrid(window, 1, 0);
    auto* button = new KButton(window, KString("b"), KContentDataRef::MakeEmpty());
    button->SetControlType(KControlTypeNoBackground);
    grid->AttachControl(button);
    Relayout();
    MoveAway();
    // Taken without hover or press, this is the ground on which expect paints its highlight and
    // the picture that "no highlight" must match.
    const KBitmap plain = Picture(button);

    // The style's colour and opacity the button sees in the state, and the alpha by the formula.
    auto expect = [&](uint32_t factor, bool inverse) {
        KColor c = 0;
        button->GetStyleColor(c, button->GetHighlightColorIndex());
        const uint32_t opacity = style->GetMetric(10) & 0xFF;
        uint32_t a = (((c >> 24) + 1) * factor) >> 8;
        a = (opacity * (a + 1)) >> 8;
        // Flips red, green and blue and leaves the top byte alone; the alpha has already been
        // worked out from it.
        if (inverse)
            c ^= 0x00FFFFFFu;
        // Blends over a copy, so plain stays untouched for the later calls.
        KBitmap reference(plain);
        KDrawerToKBitmap drawer(&reference);
        drawer.FillRectangle(KRect{0, 0, reference.GetWidth() - 1, reference.GetHeight() - 1},
                             (c & 0x00FFFFFFu) | (a << 24), KColorOp::Alphablend);
        return reference;
    };
    auto same = [](const KBitmap& a, const KBitmap& b) {
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
    };

    const KPoint p = Centre(button);
    // The hover has to come before the press: the press below is made at the same point and the
    // pointer stays there.
    Move(p.x, p.y);
    KBitmap hovered = Picture(button);
    EXPECT_TRUE(same(hovered, expect(30, false))) << "hovered: about 12 percent";
    KTestPictures::Check(hovered, "ui/buttons", "nobackground-hovered");

    Press(p.x, p.y);
    KBitmap pressed = Picture(button);
    EXPECT_TRUE(same(pressed, expect(230, true))) << "pressed: the inverse at about 90 percent";
    EXPECT_TRUE(button->GetHighlightPressedFlag());
    KTestPictures::Check(pressed, "ui/buttons", "nobackground-pressed");
    Release();

    MoveAway();
    // The pointer is away from the button here, so the highlight comes from the flag alone; factor
    // 10 makes it about 4 percent.
    button->SetFaintHighlightFlag(true);
    button->Invalidate();
    Pump();
    EXPECT_TRUE(same(Picture(button), expect(10, false))) << "faint";
    EXPECT_FALSE(button->GetHighlightPressedFlag());

    // The faint flag is still set and the pointer is over the button again, so this flag has to
    // win over both.
    button->SetNoHighlightFlag(true);
    Move(p.x, p.y);
    EXPECT_TRUE(same(Picture(button), plain)) << "no highlight at all";
}

}  // namespace
