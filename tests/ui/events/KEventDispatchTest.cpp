// Event dispatch over the headless window system through posted messages: the order of button
// events and posted clicks, releases outside the control, the pointer owner, the press claim,
// preview and normal shortcuts, F1 help, Escape and the base handling of keys.
#include <gtest/gtest.h>

#include <set>

#include "KEventsTestSupport.h"

using namespace KEventsTest;

namespace
{

// The lines whose event word is not among the ones left out.
Lines Without(const Lines& lines, const std::set<std::string>& words)
{
    Lines kept;
    for (const std::string& line : lines)
    {
        // A journal line is "<id> <word> <details>", so the event word lies between the first two
        // spaces. In "c click 20,20" the rest is "click 20,20" and the word is "click". A line
        // without any space is taken as the word itself.
        const size_t space = line.find(' ');
        const std::string rest = space == std::string::npos ? line : line.substr(space + 1);
        const std::string word = rest.substr(0, rest.find(' '));
        // The word is compared as a whole, so leaving out "key" keeps the "keyup" lines.
        if (words.count(word) == 0)
            kept.push_back(line);
    }
    return kept;
}

// Words for pointer crossings, focus changes and activation. They depend on where the pointer and
// the focus were before, so tests about buttons drop them and compare just what the button
// messages caused.
const std::set<std::string> kCrossings = {"move", "enter", "leave", "gained", "lost", "activate"};

// The second press of a double click reaches the window as its own message instead of a button
// down. Controls that do not claim it still have to see a complete press and release pair, which
// the second case checks.
TEST_F(Events, DoubleClicksArriveAsPressReleaseDoubleRelease)
{
    struct Case
    {
        bool claimsDouble;
        Lines expected;
    };
    const Case cases[] = {
        {true, {"c down", "c up", "c click 20,20", "c dbl", "c dblclick 20,20", "c up", "c click 20,20"}},
        // An unclaimed double click comes again as a press.
        {false,
         // The double click bubbles to the root; its handler runs after the whole message.
         {"c down", "c up", "c click 20,20", "c dbl", "root dbl", "c down", "c dblclick 20,20", "c up",
          "c click 20,20"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.claimsDouble);
        Recorder* root = Root("root", 200, 100);
        Recorder* child = Child(root, "c", 10, 10, 50, 50);
        Listen(child);
        // Listing the kind in claims makes the recorder answer it as handled. The event then
        // neither bubbles to the root nor comes back as "down".
        if (c.claimsDouble)
            child->claims = {KE::LeftDoubleClick};
        // Making and activating the window writes lines of its own. They are thrown away here so
        // that the comparison starts at the first button message.
        Take();
        Mouse(root, KWin::WM_LBUTTONDOWN, 20, 20, KWin::MK_LBUTTON);
        Mouse(root, KWin::WM_LBUTTONUP, 20, 20);
        Mouse(root, KWin::WM_LBUTTONDBLCLK, 20, 20, KWin::MK_LBUTTON);
        Mouse(root, KWin::WM_LBUTTONUP, 20, 20);
        // In the unclaimed case "root dbl" stands before the second "c down": the double click
        // first goes all the way up and is turned into a press afterwards. "c dblclick" follows
        // both since it is posted, not called directly.
        EXPECT_EQ(Without(Take(), kCrossings), c.expected);
        // After the last release nothing of the press may remain: no pressed mark, no owner path
        // below the root and no window capture.
        EXPECT_FALSE(child->GetLeftPressedFlag());
        EXPECT_EQ(root->GetPointerPathChild(), nullptr);
        EXPECT_EQ(headless->GetCapture(), 0u);
    }
}

TEST_F(Events, AReleaseOutsideClearsTheMarkAndTheCaptureAndPostsNoClick)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    Listen(child);
    // The child covers 10 to 59 in both directions, so (20,20) presses it. The press makes it the
    // pointer owner and gives the capture to the root's window, as the child has no window of its
    // own.
    Mouse(root, KWin::WM_LBUTTONDOWN, 20, 20, KWin::MK_LBUTTON);
    EXPECT_TRUE(child->GetLeftPressedFlag());
    EXPECT_TRUE(child->IsPointerOwner());
    EXPECT_EQ(headless->GetCapture(), WindowOf(root));
    Take();
    // Released over the root, away from the child: the owner still gets it.
    Mouse(root, KWin::WM_LBUTTONUP, 150, 80);
    // Listen has registered the click handlers, so a posted click would show up here as "c click".
    // The lone "c up" proves that a release outside the control does not count as one.
    EXPECT_EQ(Without(Take(), kCrossings), (Lines{"c up"}));
    EXPECT_FALSE(child->GetLeftPressedFlag());
    EXPECT_FALSE(child->IsPointerOwner());
    EXPECT_EQ(headless->GetCapture(), 0u);
}

// A press can start in another window and end over this control. Without a pressed mark the
// release is dropped before it is dispatched, so neither the child nor the root journals an "up".
TEST_F(Events, AReleaseReachingAControlThatNeverSawThePressIsNotHandledThere)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    Listen(child);
    Take();
    Mouse(root, KWin::WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(Without(Take(), kCrossings), Lines{});
}

TEST_F(Events, ThePointerOwnerGetsMovesOverASiblingWhichIsEnteredOnlyAfterTheRelease)
{
    Recorder* root = Root("root", 200, 100);
    // Control a covers x 0 to 49 and b covers x 100 to 149, so x 120 is over b while a still owns
    // the pointer.
    Recorder* a = Child(root, "a", 0, 0, 50, 50);
    Recorder* b = Child(root, "b", 100, 0, 50, 50);
    Mouse(root, KWin::WM_MOUSEMOVE, 10, 10);
    Mouse(root, KWin::WM_LBUTTONDOWN, 10, 10, KWin::MK_LBUTTON);
    Take();
    Mouse(root, KWin::WM_MOUSEMOVE, 120, 10, KWin::MK_LBUTTON);
    // The journal is compared without a filter, because the crossings matter here. While a owns
    // the pointer it gets no "leave", b gets no "enter", and the move does not go on to the root.
    EXPECT_EQ(Take(), (Lines{"a move"}));
    EXPECT_FALSE(b->GetHoveredFlag());
    Mouse(root, KWin::WM_LBUTTONUP, 120, 10);
    // The release goes to a and ends the ownership, but does not itself look for a new control
    // under the pointer. The prefix has a space after the id so that it matches b alone.
    EXPECT_EQ(Take("b "), Lines{});
    EXPECT_FALSE(b->GetHoveredFlag());
    // The next move enters it.
    Mouse(root, KWin::WM_MOUSEMOVE, 121, 10);
    EXPECT_EQ(Take("b "), (Lines{"b enter", "b move"}));
    EXPECT_TRUE(b->GetHoveredFlag());
    EXPECT_FALSE(a->GetHoveredFlag());
}

TEST_F(Events, APressIsClaimedByTheInnermostControlUnlessItLetsPressesThrough)
{
    struct Case
    {
        bool letsThrough;
        bool captionDrag;
        // What the window procedure returns for the press: 1 when a control or the root claimed
        // it, 0 when nobody did.
        intptr_t result;
        Lines expected;
    };
    const Case cases[] = {
        {false, true, 1, {"c down"}},
        // The root claims it then.
        {true, true, 1, {"c down", "root down"}},
        // A window draggable by any point leaves unclaimed presses to its parents.
        {false, false, 0, {"c down", "root down"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.letsThrough << c.captionDrag);
        Recorder* root = Root("root", 200, 100);
        Recorder* child = Child(root, "c", 10, 10, 50, 50);
        // With this flag the child sees the press but does not claim it, so it travels on to the
        // root. The caption drag flag on the root then decides whether unclaimed presses end
        // there.
        child->SetEnableWithoutGateFlag(c.letsThrough);
        root->SetCaptionDragFlag(c.captionDrag);
        Take();
        EXPECT_EQ(Mouse(root, KWin::WM_LBUTTONDOWN, 20, 20, KWin::MK_LBUTTON), c.result);
        EXPECT_EQ(Without(Take(), kCrossings), c.expected);
        // Ends the press before the next case builds its window, so that no capture is carried
        // over.
        Mouse(root, KWin::WM_LBUTTONUP, 20, 20);
    }
}

TEST_F(Events, PressReportingControlsPostOnPressAndShowTheLinkCursor)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    child->SetPressReportingFlag(true);
    Listen(child);
    Take();
    Mouse(root, KWin::WM_LBUTTONDOWN, 20, 30, KWin::MK_LBUTTON);
    // The handler gets window coordinates: the child starts at (10,10), yet the press is reported
    // as 20,30 and not as 10,20. It comes on the button down, without waiting for a release.
    EXPECT_EQ(Without(Take(), kCrossings), (Lines{"c down", "c press 20,30"}));
    EXPECT_EQ(child->GetCursor(5, 5, nullptr), 4);
}

TEST_F(Events, ClickHandlersRunAfterTheMessageOutsideTheTreeLock)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    Listen(child);
    Mouse(root, KWin::WM_LBUTTONDOWN, 20, 20, KWin::MK_LBUTTON);
    Take();
    // Posted, not fired: nothing runs until the queue is run.
    KSystemEvent up;
    // The release is built by hand and given to the root directly. Sent through Mouse, the posted
    // click would already have run by the time the journal is read, and the two stages could not
    // be told apart.
    up.kind = KE::LeftButtonUp;
    up.x = 20;
    up.y = 20;
    root->DispatchEvent(up);
    EXPECT_EQ(Take("c "), (Lines{"c up"}));
    KGetEventProcessor()->ProcessEvents();
    // Note adds " locked" to the line when the tree lock is held by a reader or writer. The plain
    // "c click 20,20" therefore also proves that the handler ran outside the lock.
    EXPECT_EQ(Take("c "), (Lines{"c click 20,20"}));
}

// Preview shortcuts are tried before the focused control sees the key, normal ones after it. In
// both cases the root's handler runs; the difference is whether "c key" appears before it.
TEST_F(Events, ARootPreviewShortcutHidesTheKeyFromTheFocusedControl)
{
    struct Case
    {
        uint8_t pass;
        Lines expected;
    };
    // The handler's line holds the key, the modifiers and the two user words: 83 is 'S', 16 is the
    // Control modifier, 7 and 9 are the words set on the shortcut below.
    const Case cases[] = {
        {KOnKeyboardShortcut::PassPreview, {"root shortcut 83 16 7 9"}},
        // A normal shortcut is tried only after the focused control left the key unclaimed.
        {KOnKeyboardShortcut::PassNormal, {"c key", "root shortcut 83 16 7 9"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.pass));
        Recorder* root = Root("root", 200, 100);
        Recorder* child = Child(root, "c", 10, 10, 50, 50);
        root->BuildTabOrder();
        child->SetFocus();
        KOnKeyboardShortcut::Shortcut s;
        s.key = 'S';
        s.mask = KE::ModifierControl;
        s.pass = c.pass;
        s.userWord1 = 7;
        s.userWord2 = 9;
        root->OnKeyboardShortcut().AddHandler(root, &Recorder::Shortcut, s);
        // Modifiers are read from the key state and not from the key message, so Control has to be
        // held down before the 'S' is sent.
        headless->Key(KWin::VK_CONTROL, true);
        Take();
        EXPECT_EQ(KeyDown(root, 'S'), 1);
        // The key up of a shortcut is claimed too, and posts nothing.
        EXPECT_EQ(KeyUp(root, 'S'), 1);
        headless->Key(KWin::VK_CONTROL, false);
        // Key up lines are left out, since the cases compare who saw the key going down.
        EXPECT_EQ(Without(Take(), {"keyup"}), c.expected);
        // Without Control the shortcut does not match (exact mode).
        EXPECT_EQ(KeyDown(root, 'S'), 0);
        EXPECT_EQ(Take("root shortcut"), Lines{});
    }
}

// Calls Matches directly, with no window or message, so that each rule about modifiers is seen
// alone.
TEST_F(Events, ShortcutModifiersMatchExactlyOrByContainment)
{
    struct Case
    {
        uint8_t mode;
        uint8_t mask;
        uint8_t held;
        bool matches;
    };
    // The shortcut's mask comes before the modifiers held. Held 0x50 contains mask 0x10 but is not
    // equal to it, so it matches by containment alone. The other way round, held 0x10 lacks the
    // 0x40 of mask 0x50. The low three bits are removed before comparing: 0x11 counts as 0x10, and
    // 0x07 as nothing held.
    const Case cases[] = {
        {KOnKeyboardShortcut::MatchExactly, 0x10, 0x10, true},
        {KOnKeyboardShortcut::MatchExactly, 0x10, 0x50, false},
        {KOnKeyboardShortcut::MatchContains, 0x10, 0x50, true},
        {KOnKeyboardShortcut::MatchContains, 0x50, 0x10, false},
        // The button bits never count.
        {KOnKeyboardShortcut::MatchExactly, 0x10, 0x11, true},
        {KOnKeyboardShortcut::MatchExactly, 0x00, 0x07, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << int(c.mask) << " " << int(c.held));
        KOnKeyboardShortcut::Shortcut s;
        s.key = 'K';
        s.mask = c.mask;
        s.matchMode = c.mode;
        EXPECT_EQ(s.Matches('K', c.held, KOnKeyboardShortcut::PassNormal), c.matches);
        // The shortcut keeps its default pass, which is the normal one. It must not match in the
        // preview pass or for another key, whatever the modifiers are.
        EXPECT_FALSE(s.Matches('K', c.held, KOnKeyboardShortcut::PassPreview));
        EXPECT_FALSE(s.Matches('L', c.held, KOnKeyboardShortcut::PassNormal));
    }
}

TEST_F(Events, OnlyTheMatchingHandlersGetTheRecordEachWithItsOwnWords)
{
    Recorder* root = Root("root", 200, 100);
    KOnKeyboardShortcut::Shortcut first;
    first.key = 'A';
    first.userWord1 = 1;
    // A copy with the same key, so that two handlers match one key press and differ just in their
    // user word.
    KOnKeyboardShortcut::Shortcut second = first;
    second.userWord1 = 2;
    KOnKeyboardShortcut::Shortcut other = first;
    other.key = 'B';
    other.userWord1 = 3;
    for (const auto& s : {first, second, other})
        root->OnKeyboardShortcut().AddHandler(root, &Recorder::Shortcut, s);
    Take();
    KeyDown(root, 'A');
    // Both handlers for 'A' (65) run in the order they were added, each with its own first word, 1
    // and 2. The one for 'B' stays silent. No modifier is held, hence the 0 after the key.
    EXPECT_EQ(Take("root shortcut"), (Lines{"root shortcut 65 0 1 0", "root shortcut 65 0 2 0"}));
}

// Help is shown while the message is handled, but a shortcut is posted. That is why the help line
// comes first even when a preview shortcut has taken the key.
TEST_F(Events, F1ShowsTheHelpOfTheControlUnderThePointerEvenWhenAShortcutTookIt)
{
    struct Case
    {
        bool shortcut;
        bool helpFlag;
        Lines expected;
    };
    const Case cases[] = {
        {false, true, {"root help c"}},
        // Help is shown at once; the shortcut runs after the message.
        {true, true, {"root help c", "root shortcut 112 0 0 0"}},
        {true, false, {"root shortcut 112 0 0 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.shortcut << c.helpFlag);
        Recorder* root = Root("root", 200, 100);
        Child(root, "c", 10, 10, 50, 50);
        root->SetF1HelpFlag(c.helpFlag);
        if (c.shortcut)
        {
            KOnKeyboardShortcut::Shortcut s;
            s.key = 0x70;
            s.pass = KOnKeyboardShortcut::PassPreview;
            root->OnKeyboardShortcut().AddHandler(root, &Recorder::Shortcut, s);
        }
        // Nothing has been given the focus here. The help goes to c because the pointer is over
        // it, and the request climbs from c to the root, which journals it.
        PointAt(root, 20, 20);
        Take();
        KeyDown(root, 0x70);
        EXPECT_EQ(Without(Take(), {"key"}), c.expected);
    }
}

TEST_F(Events, EscapeClosesOnlyWindowsThatCloseOnEscape)
{
    struct Case
    {
        bool closeOnEscape;
        bool canClose;
        intptr_t result;
        // How often the window was closed. A window that refuses to close still claims Escape, so
        // the result can be 1 with 0 closes.
        int closes;
    };
    const Case cases[] = {{true, true, 1, 1}, {true, false, 1, 0}, {false, true, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.closeOnEscape << c.canClose);
        Recorder* root = Root("root", 200, 100);
        // Escape is handled by KControl itself. Without this flag the recorder would answer 0 for
        // what it does not claim and never reach that code.
        root->baseHandling = true;
        root->closable = c.canClose;
        root->SetCloseOnEscapeFlag(c.closeOnEscape);
        EXPECT_EQ(KeyDown(root, 0x1B), c.result);
        EXPECT_EQ(KeyUp(root, 0x1B), c.result);
        EXPECT_EQ(root->closes, c.closes);
    }
}

TEST_F(Events, APopUpThatClosesOnDeactivationClosesUnlessAWindowIsOpenOverIt)
{
    struct Case
    {
        bool closesOnDeactivation;
        bool ownedOpen;
        int closes;
    };
    // The pop-up closes in the first case alone. The second lacks the flag, and in the third the
    // open window owned by the pop-up keeps it open.
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.closesOnDeactivation << c.ownedOpen);
        Recorder* popup = Root("popup", 100, 100);
        // Made before the pop-up is flagged: its activation deactivates the pop-up.
        Recorder* owned = Root("owned", 50, 50);
        popup->baseHandling = true;
        popup->SetShownFlag(true);
        popup->SetShownOverOwnerFlag(true);
        popup->SetModelessFlag(true);
        popup->SetClosesOnDeactivationFlag(c.closesOnDeactivation);
        owned->SetOwner(popup);
        owned->SetShownFlag(c.ownedOpen);
        owned->SetShownOverOwnerFlag(c.ownedOpen);
        // The deactivation is dispatched by hand, so the result depends on the flags set above and
        // not on which window the headless system holds active.
        KSystemEvent deactivated;
        deactivated.kind = KE::Activation;
        deactivated.activated = false;
        popup->DispatchEvent(deactivated);
        EXPECT_EQ(popup->closes, c.closes);
        // Closing this way leaves the modal result 2, while a pop-up that stays open keeps 0.
        EXPECT_EQ(popup->GetModalResult(), c.closes != 0 ? 2 : 0);
        // Undoes the ownership, so that the two windows no longer refer to each other when the
        // case is over.
        owned->SetOwner(nullptr);
    }
}

TEST_F(Events, UnclaimedEventsGoToTheWindowHandlersInTheirOrder)
{
    struct Handler : Recorder
    {
        using Recorder::Recorder;
        // The return value decides whether the search goes on: 0 passes the event to the next
        // registered handler, 1 claims it and ends the search.
        int32_t OnUnhandledEvent(KSystemEvent& event) override
        {
            Journal().push_back(GetId().ToUTF8() + " unhandled " + KindName(event.kind));
            return claimsUnhandled ? 1 : 0;
        }
        bool claimsUnhandled = false;
    };
    Recorder* root = Root("root", 200, 100);
    auto* first = new Handler(root, "first");
    auto* second = new Handler(root, "second");
    auto* third = new Handler(root, "third");
    second->claimsUnhandled = true;
    for (Handler* h : {first, second, third})
        h->RegisterWindowKeyHandler();
    Take();
    EXPECT_EQ(KeyDown(root, 'Q'), 1);
    // The key goes through the tree first, then to the handlers in registration order. The second
    // one claims it, so the third is never asked, and that claim is the 1 returned for the key.
    EXPECT_EQ(Take(), (Lines{"root key", "first unhandled key", "second unhandled key"}));
    // Emptying the root's children drops the registrations.
    root->RemoveAllChildren();
    // With the registrations gone nobody claims the key, so the result falls back to 0. The
    // handler pointers must not be used after the children were removed.
    EXPECT_EQ(KeyDown(root, 'Q'), 0);
    EXPECT_EQ(Take(), (Lines{"root key"}));
}

TEST_F(Events, DroppedFilesGoToTheNearestAcceptingControl)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* outer = Child(root, "outer", 0, 0, 100, 100);
    Recorder* inner = Child(outer, "inner", 10, 10, 20, 20);
    outer->SetAcceptDropsFlag(true);
    // DeliverDroppedFiles takes no position, so the pointer is placed first. (15,15) lies in
    // inner, which does not accept drops, and the search goes up to outer.
    PointAt(root, 15, 15);
    KStringList files;
    files.AppendCopy(KString("/tmp/a.wav"));
    EXPECT_TRUE(root->DeliverDroppedFiles(files));
    EXPECT_EQ(inner->dropped.size(), 0u);
    EXPECT_EQ(outer->dropped, (std::vector<std::string>{"/tmp/a.wav"}));
    outer->SetAcceptDropsFlag(false);
    // With no accepting control from inner up to the root the drop is refused.
    EXPECT_FALSE(root->DeliverDroppedFiles(files));
}

TEST_F(Events, HidingAControlSendsHiddenToItAndItsVisibleChildrenDepthFirst)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* panel = Child(root, "panel", 0, 0, 100, 100);
    Recorder* a = Child(panel, "a", 0, 0, 10, 10);
    Child(a, "a1", 0, 0, 5, 5);
    Recorder* b = Child(panel, "b", 20, 0, 10, 10);
    // b is hidden already when its panel goes, so it must not be told again and is missing from
    // the expected lines.
    b->SetVisibleFlag(false);
    Child(panel, "c", 40, 0, 10, 10);
    Take();
    panel->SetVisible(false);
    // The panel comes first, then each visible child with its own children before the next
    // sibling: a, a1, then c.
    EXPECT_EQ(Take(), (Lines{"panel hidden", "a hidden", "a1 hidden", "c hidden"}));
}

}  // namespace
