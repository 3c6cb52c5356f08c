#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/headless/KHeadlessSystem.h"

namespace
{

using namespace KWin;

// What the windows' procedure saw, and what it does on the way.
struct Seen
{
    Handle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
// These point into the running fixture, set by its constructor and reset by its destructor. They
// are null between tests, and Procedure checks both before use.
std::vector<Seen>* gSeen = nullptr;
HeadlessSystem* gSystem = nullptr;
bool gPaints = true;                             // WM_PAINT calls BeginPaint
const Rect* gInvalidateWhilePainting = nullptr;  // invalidated once after BeginPaint, before EndPaint

// The message is recorded before it is handled, so whatever the painting below causes to be sent
// is listed after the WM_PAINT that caused it.
intptr_t Procedure(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (gSeen != nullptr)
        gSeen->push_back({window, message, wParam, lParam});
    if (message == WM_PAINT && gPaints && gSystem != nullptr)
    {
        gSystem->BeginPaint(window);
        // The exchange clears the pointer before the rectangle is used, so one request affects one
        // paint. If it stayed set, every WM_PAINT would invalidate again and Pump would never run
        // out of messages.
        if (const Rect* once = std::exchange(gInvalidateWhilePainting, nullptr))
            gSystem->InvalidateRect(window, once);
        gSystem->EndPaint(window);
    }
    // One message has a distinctive answer so tests can tell that SendMessage returned this
    // procedure's result: 21 gives 42. All others return 0.
    return message == WM_USER + 7 ? intptr_t(wParam) * 2 : 0;
}

class Headless : public ::testing::Test
{
protected:
    Headless()
    {
        gSeen = &seen;
        gSystem = &system;
        gPaints = true;
        gInvalidateWhilePainting = nullptr;
        // The clock moves when a test sets or advances it, so timer and double-click checks do not
        // depend on how fast the machine runs.
        system.SetTime(1000);
    }
    // This body runs before the members are destroyed, so anything the system still sends while it
    // is torn down finds null pointers and is not recorded.
    ~Headless() override
    {
        gSeen = nullptr;
        gSystem = nullptr;
    }

    // With a parent the window is a WS_CHILD and x, y count from the parent's origin; without one
    // it is a WS_POPUP in screen coordinates. A window is visible unless the caller says
    // otherwise, so it starts with a paint due.
    Handle Make(int32_t x, int32_t y, int32_t w, int32_t h, Handle parent = 0, bool visible = true)
    {
        CreateParams p;
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        p.parent = parent;
        p.procedure = Procedure;
        p.style = (parent != 0 ? uint32_t(WS_CHILD) : uint32_t(WS_POPUP)) | (visible ? uint32_t(WS_VISIBLE) : 0u);
        return system.CreateWindow(p);
    }
    // Every queued message, dispatched; their kinds.
    std::vector<uint32_t> Pump()
    {
        std::vector<uint32_t> kinds;
        Message m;
        // Passing true removes each message as it is read. The loop also hands out paints and due
        // timers, so it ends once no update area is left and no timer is due at the current time.
        while (system.PeekMessage(m, true))
        {
            kinds.push_back(m.message);
            // WM_QUIT is listed but not dispatched, and anything still waiting behind it stays for
            // a later call.
            if (m.message == WM_QUIT)
                break;
            system.DispatchMessage(m);
        }
        return kinds;
    }
    // Returns copies in order of arrival, so a result stays usable after seen is cleared. It does
    // not pump: queued messages that were not yet dispatched are missing from it.
    std::vector<Seen> Messages(uint32_t kind) const
    {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.message == kind)
                out.push_back(s);
        return out;
    }

    // Declared before system so that it is destroyed after it.
    std::vector<Seen> seen;
    HeadlessSystem system;
};

// Positions and sizes travel as two signed 16-bit halves, x low and y high. The cast restores the
// sign: a low half of 0xFFC4 reads as -60, not 65476, which matters for a captured pointer left of
// or above its window.
int32_t X(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
int32_t Y(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

TEST_F(Headless, WindowsAreCreatedAndDestroyedWithTheirChildren)
{
    const Handle top = Make(10, 10, 100, 80);
    const Handle child = Make(5, 5, 20, 20, top);
    ASSERT_NE(top, 0u);
    EXPECT_TRUE(system.IsOurWindow(top));
    EXPECT_EQ(system.GetParent(child), top);
    EXPECT_EQ(seen.front().message, uint32_t(WM_CREATE));
    seen.clear();
    system.DestroyWindow(top);
    // Exactly two messages, one per window: destroying the parent takes the child along without a
    // separate call.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, child);  // children first
    EXPECT_EQ(seen[0].message, uint32_t(WM_DESTROY));
    EXPECT_EQ(seen[1].window, top);
    EXPECT_FALSE(system.IsOurWindow(top));
    // Posting to a handle that no longer exists reports failure rather than queueing a message
    // nobody can receive.
    EXPECT_FALSE(system.PostMessage(child, WM_USER, 0, 0));
    const Handle host = system.CreateForeignWindow({0, 0, 300, 200});
    EXPECT_FALSE(system.IsOurWindow(host));
    // A foreign window does not run Procedure, so the answer is 0 where one of our windows would
    // return 8.
    EXPECT_EQ(system.SendMessage(host, WM_USER + 7, 4, 0), 0);
}

TEST_F(Headless, PostedMessagesComeFirstThenQuitThenPaintingThenTimers)
{
    const Handle w = Make(0, 0, 50, 50);
    Pump();  // the first paint of the shown window
    system.SetTimer(w, 9, 10);
    // The timer falls due and the area is invalidated before anything is posted, so the order
    // checked below comes from the kind of message and not from the order of these calls.
    system.AdvanceTime(10);
    system.InvalidateRect(w, nullptr);
    system.PostMessage(w, WM_USER + 1, 1, 0);
    system.PostThreadMessage(WM_USER + 2, 0, 0);
    system.PostMessage(w, WM_USER + 3, 0, 0);
    Message peeked;
    // Passing false leaves the message in the queue, which is why the same one appears again at
    // the head of the Pump result.
    ASSERT_TRUE(system.PeekMessage(peeked, false));
    EXPECT_EQ(peeked.message, uint32_t(WM_USER + 1));
    EXPECT_EQ(Pump(), (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT, WM_TIMER}));
    system.PostQuitMessage(0);
    system.InvalidateRect(w, nullptr);
    Message m;
    // GetMessage returns false for WM_QUIT but still fills in the message.
    EXPECT_FALSE(system.GetMessage(m));  // WM_QUIT before the pending paint
    EXPECT_EQ(m.message, uint32_t(WM_QUIT));
    // Sending bypasses the queue, so it still works after the quit message has been taken.
    EXPECT_EQ(system.SendMessage(w, WM_USER + 7, 21, 0), 42);
}

TEST_F(Headless, TimersFollowTheClockWithoutMakingUpMissedPeriods)
{
    const Handle w = Make(0, 0, 10, 10);
    Pump();
    system.SetTimer(w, 5, 10);
    // One tick short of the period of 10, so nothing is due; the next step lands exactly on it.
    system.AdvanceTime(9);
    EXPECT_TRUE(Pump().empty());
    system.AdvanceTime(1);
    EXPECT_EQ(Pump(), std::vector<uint32_t>{WM_TIMER});
    EXPECT_EQ(Messages(WM_TIMER).back().wParam, 5u);
    system.AdvanceTime(100);  // ten periods late: one message
    EXPECT_EQ(Pump(), std::vector<uint32_t>{WM_TIMER});
    // Setting an existing id replaces its period and restarts it from now. Had the old period of
    // 10 survived, the next advance would have produced a message.
    system.SetTimer(w, 5, 50);  // a new period for the same timer
    system.AdvanceTime(10);
    EXPECT_TRUE(Pump().empty());
    system.KillTimer(w, 5);
    system.AdvanceTime(1000);
    EXPECT_TRUE(Pump().empty());
    // A timer belongs to its window: destroying the window drops it, even though its period of 1
    // has passed by the time of the Pump.
    system.SetTimer(w, 6, 1);
    system.DestroyWindow(w);
    system.AdvanceTime(10);
    EXPECT_TRUE(Pump().empty());
}

TEST_F(Headless, PaintingCollectsUpdatesAndPutsImagesOnTheScreen)
{
    const Handle w = Make(0, 0, 40, 30, 0, false);
    system.InvalidateRect(w, nullptr);
    EXPECT_TRUE(Pump().empty());  // hidden: nothing to paint
    system.ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(Messages(WM_SHOWWINDOW).size(), 1u);
    EXPECT_EQ(system.GetUpdateRect(w), (Rect{0, 0, 40, 30}));
    Pump();
    EXPECT_TRUE(system.GetUpdateRect(w).IsEmpty());

    const Rect a{2, 3, 5, 6}, b{10, 1, 12, 4}, outside{30, 20, 100, 100};
    system.InvalidateRect(w, &a);
    system.InvalidateRect(w, &b);
    system.InvalidateRect(w, &outside);
    // The update area is one bounding rectangle clipped to the window. Left and top are the
    // smallest given, 2 from a and 1 from b; right and bottom would be 100 but stop at the
    // window's 40 and 30.
    EXPECT_EQ(system.GetUpdateRect(w), (Rect{2, 1, 40, 30}));
    // BeginPaint hands over the collected area and empties it, which also works outside a
    // WM_PAINT.
    EXPECT_EQ(system.BeginPaint(w), (Rect{2, 1, 40, 30}));
    EXPECT_TRUE(system.GetUpdateRect(w).IsEmpty());

    gPaints = false;  // a procedure that never paints is still validated
    system.InvalidateRect(w, nullptr);
    // A single paint and then silence. If the area stayed invalid after an idle procedure, the
    // same WM_PAINT would come back forever and Pump would not return.
    EXPECT_EQ(Pump(), std::vector<uint32_t>{WM_PAINT});
    EXPECT_TRUE(Pump().empty());

    // What a painting procedure invalidates after BeginPaint stays due for the next paint.
    gPaints = true;
    const Rect again{4, 4, 8, 8};
    gInvalidateWhilePainting = &again;
    system.InvalidateRect(w, nullptr);
    // The first paint invalidates the small rectangle after its area was emptied, giving a second
    // paint. By then the request is used up, so there is no third.
    EXPECT_EQ(Pump(), (std::vector<uint32_t>{WM_PAINT, WM_PAINT}))
        << "the area invalidated while painting is painted next";
    EXPECT_TRUE(system.GetUpdateRect(w).IsEmpty());

    std::vector<uint32_t> buffer(40 * 30);
    // Every pixel gets its own index as its value, so a copy that is shifted or uses a wrong row
    // length shows up in the comparisons.
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint32_t(i) | 0xFF000000u;
    // Right and bottom are exclusive: this copies x 1 and 2 of row 1, and the pixels at x 3 and in
    // row 2 stay 0. The last argument is the row length in bytes, 4 per pixel.
    system.PutImage(w, Rect{1, 1, 3, 2}, buffer.data(), 40, 30, 40 * 4);
    // A reference, not a copy: the later comparison with buffer sees the second PutImage through
    // it. After the resize below the image is fetched anew.
    const std::vector<uint32_t>& screen = system.GetScreenImage(w);
    EXPECT_EQ(screen[1 * 40 + 1], buffer[1 * 40 + 1]);
    EXPECT_EQ(screen[1 * 40 + 2], buffer[1 * 40 + 2]);
    EXPECT_EQ(screen[1 * 40 + 3], 0u);
    EXPECT_EQ(screen[2 * 40 + 1], 0u);
    // A rectangle reaching past the window on all sides is cut to it, so the whole buffer arrives
    // and nothing outside is touched.
    system.PutImage(w, Rect{-100, -100, 1000, 1000}, buffer.data(), 40, 30, 40 * 4);
    EXPECT_EQ(screen, buffer);

    seen.clear();
    // The size is the same as before, so there is a WM_MOVE and no WM_SIZE.
    system.SetWindowPos(w, 5, 5, 40, 30, true, true);
    EXPECT_EQ(Messages(WM_MOVE).size(), 1u);
    EXPECT_TRUE(Messages(WM_SIZE).empty());
    // With the first flag false the position 0, 0 is ignored: the window stays at 5, 5 and its far
    // corner becomes 65, 25. The resize marks the whole new area for painting and gives the screen
    // image the new size.
    system.SetWindowPos(w, 0, 0, 60, 20, false, true);
    ASSERT_EQ(Messages(WM_SIZE).size(), 1u);
    EXPECT_EQ(X(Messages(WM_SIZE)[0].lParam), 60);
    EXPECT_EQ(Y(Messages(WM_SIZE)[0].lParam), 20);
    EXPECT_EQ(system.GetWindowRect(w), (Rect{5, 5, 65, 25}));
    EXPECT_EQ(system.GetUpdateRect(w), (Rect{0, 0, 60, 20}));
    EXPECT_EQ(system.GetScreenImage(w).size(), 60u * 20u);
}

TEST_F(Headless, MouseInputGoesToTheWindowUnderThePointerOrTheCapture)
{
    const Handle host = system.CreateForeignWindow({100, 100, 500, 400});
    // The editor is a child of the foreign host, so its screen origin is 100+10, 100+20 = (110,
    // 120), and the pointer at (115, 125) is (5, 5) inside it.
    const Handle editor = Make(10, 20, 200, 100, host);
    const Handle popup = Make(150, 150, 50, 50);
    Pump();
    seen.clear();
    system.MouseMove({115, 125});  // the editor at (5, 5)
    system.MouseButton(0, true);
    system.MouseButton(0, false);
    // This point lies inside the editor as well, so the result depends on stacking and not just on
    // position.
    system.MouseMove({160, 160});  // the pop-up stacks above the editor
    Pump();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].window, editor);
    EXPECT_EQ(X(seen[0].lParam), 5);
    EXPECT_EQ(Y(seen[0].lParam), 5);
    EXPECT_EQ(seen[1].message, uint32_t(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[1].wParam & MK_LBUTTON, uintptr_t(MK_LBUTTON));
    EXPECT_EQ(seen[2].message, uint32_t(WM_LBUTTONUP));
    EXPECT_EQ(seen[3].window, popup);

    // With the capture, the editor gets moves anywhere, in its own coordinates.
    seen.clear();
    system.SetCapture(editor);
    // Measured from the editor's origin this is 50-110 and 60-120, so both coordinates are -60.
    system.MouseMove({50, 60});
    Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, editor);
    EXPECT_EQ(X(seen[0].lParam), -60);
    EXPECT_EQ(Y(seen[0].lParam), -60);

    // Losing the capture is told.
    seen.clear();
    // Taking the capture tells the previous holder, and releasing it tells the last one. Both
    // messages are sent directly, so no Pump is needed before the check.
    system.SetCapture(popup);
    system.ReleaseCapture();
    ASSERT_EQ(Messages(WM_CAPTURECHANGED).size(), 2u);
    EXPECT_EQ(Messages(WM_CAPTURECHANGED)[0].window, editor);
    EXPECT_EQ(Messages(WM_CAPTURECHANGED)[1].window, popup);
    EXPECT_EQ(system.GetCapture(), 0u);

    // A shaped pop-up lets the pointer through where it has no pixels.
    system.SetWindowRegion(popup, {{10, 0, 49}});
    seen.clear();
    system.MouseMove({160, 152});  // row 2 of the pop-up: not in its shape
    Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, editor);
}

TEST_F(Headless, DoubleClicksWheelsAndMouseLeave)
{
    const Handle w = Make(0, 0, 100, 100);
    const Handle other = Make(200, 0, 100, 100);
    Pump();
    // The rows form one sequence: each press is judged against the one before it by time, distance
    // and button. The third row is quick and close but follows a double click, so it starts a new
    // pair. The fifth is 8 pixels from the fourth, while the second was 2 pixels from the first
    // and still counted.
    const struct
    {
        uint32_t wait;
        int32_t x;
        int button;
        uint32_t expected;
    } presses[] = {
        {0, 10, 0, WM_LBUTTONDOWN},     {200, 12, 0, WM_LBUTTONDBLCLK},
        {100, 12, 0, WM_LBUTTONDOWN},   {600, 12, 0, WM_LBUTTONDOWN},  // too late
        {100, 20, 0, WM_LBUTTONDOWN},                                  // too far
        {100, 20, 1, WM_RBUTTONDOWN},                                  // another button
        {100, 20, 1, WM_RBUTTONDBLCLK},
    };
    for (const auto& p : presses)
    {
        seen.clear();
        system.AdvanceTime(p.wait);
        system.MouseMove({p.x, 10});
        system.MouseButton(p.button, true);
        system.MouseButton(p.button, false);
        Pump();
        // One move, one press and one release, even in rows where the pointer does not change
        // place.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1].message, p.expected) << p.wait << " " << p.x;
    }
    seen.clear();
    system.MouseWheel(-120);
    system.MouseWheel(120);
    Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(static_cast<int16_t>(seen[0].wParam >> 16), -120);
    EXPECT_EQ(static_cast<int16_t>(seen[1].wParam >> 16), 120);
    EXPECT_EQ(X(seen[0].lParam), 20);  // screen coordinates, as Win32 gives them

    seen.clear();
    // One request yields one leave: the pointer goes out twice below, but w hears of the first
    // time only.
    system.TrackMouseLeave(w);
    system.MouseMove({50, 50});
    system.MouseMove({250, 50});
    system.MouseMove({50, 50});
    system.MouseMove({250, 50});
    Pump();
    EXPECT_EQ(Messages(WM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(Messages(WM_MOUSELEAVE)[0].window, w);
    EXPECT_EQ(Messages(WM_MOUSEMOVE).back().window, other);
}

// The leave of a tracked window waits while the capture is held or a button is down (a drag goes
// on outside), and comes once both are over, only when the pointer is then outside.
TEST_F(Headless, MouseLeaveWaitsForTheCaptureAndTheButtons)
{
    const Handle w = Make(0, 0, 100, 100);
    const Handle other = Make(200, 0, 100, 100);
    // leaves counts the WM_MOUSELEAVE expected once button and capture are both gone. It is 0
    // where the pointer ended up back inside w.
    const struct
    {
        const char* name;
        bool capture;
        bool button;
        Point release;
        size_t leaves;  // after the release
    } cases[] = {
        {"capture, released over another window", true, false, {250, 50}, 1},
        {"capture, released over no window", true, false, {150, 50}, 1},
        {"capture, released back inside", true, false, {50, 50}, 0},
        {"button, released outside", false, true, {250, 50}, 1},
        {"button, released back inside", false, true, {50, 50}, 0},
        {"button and capture, released outside", true, true, {250, 50}, 1},
        {"button and capture, released back inside", true, true, {50, 50}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        system.MouseMove({50, 50});
        Pump();
        system.TrackMouseLeave(w);
        if (c.button)
            system.MouseButton(0, true);
        if (c.capture)
            system.SetCapture(w);
        system.MouseMove({250, 50});
        system.MouseMove({150, 60});
        Pump();
        // A leave sent too early would be wiped here but not forgotten: since a request is used up
        // by one leave, the message expected later would then be missing.
        seen.clear();
        system.MouseMove(c.release);
        // The release of the button first, then of the capture, as a drag ends.
        if (c.button)
            system.MouseButton(0, false);
        Pump();
        // While the capture is held, letting go of the button is not enough, so the combined cases
        // must still show no leave here.
        EXPECT_EQ(Messages(WM_MOUSELEAVE).size(), c.capture ? 0u : c.leaves);
        if (c.capture)
            system.ReleaseCapture();
        Pump();
        const std::vector<Seen> leaves = Messages(WM_MOUSELEAVE);
        ASSERT_EQ(leaves.size(), c.leaves);
        if (!leaves.empty())
        {
            EXPECT_EQ(leaves[0].window, w);
            EXPECT_EQ(seen.back().message, uint32_t(WM_MOUSELEAVE));  // after the release
            continue;
        }
        // Released inside: the window still tracks the pointer and hears of the next leave.
        seen.clear();
        system.MouseMove({250, 50});
        Pump();
        ASSERT_EQ(Messages(WM_MOUSELEAVE).size(), 1u);
        EXPECT_EQ(Messages(WM_MOUSELEAVE)[0].window, w);
        EXPECT_EQ(Messages(WM_MOUSEMOVE).back().window, other);
    }

    // A captured window that goes away ends the capture: the pointer outside leaves the other one.
    const Handle grab = Make(0, 200, 10, 10);
    system.MouseMove({50, 50});
    system.TrackMouseLeave(w);
    system.SetCapture(grab);
    system.MouseMove({150, 50});
    Pump();
    seen.clear();
    // No ReleaseCapture is called. The pointer rests at (150, 50), outside w, so the end of the
    // capture alone must bring the leave that w was waiting for.
    system.DestroyWindow(grab);
    Pump();
    ASSERT_EQ(Messages(WM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(Messages(WM_MOUSELEAVE)[0].window, w);
}

// Activating a top-level window brings the windows it owns (and theirs) along above it, as the
// desktop keeps dialogs over their owner; child windows and menus stack on their own.
TEST_F(Headless, ActivationKeepsOwnedWindowsAboveTheirOwner)
{
    // All eight windows contain the point (60, 60), so asking what lies there and hiding the
    // answer step by step reveals the full stacking order.
    const Handle host = system.CreateForeignWindow({0, 0, 400, 300});
    const Handle editor = Make(0, 0, 200, 200, host);
    const Handle owner = Make(40, 40, 100, 100);
    const Handle dialog = Make(45, 45, 100, 100);
    const Handle nested = Make(48, 48, 100, 100);
    const Handle editorDialog = Make(30, 30, 100, 100);
    const Handle other = Make(20, 20, 100, 100);
    CreateParams menuParams;
    menuParams.x = menuParams.y = 10;
    menuParams.width = menuParams.height = 100;
    menuParams.style = WS_POPUP | WS_VISIBLE;
    menuParams.procedure = Procedure;
    // Make cannot set this flag, so the menu is built by hand. It has an owner like the dialogs,
    // yet activating that owner does not bring it along.
    menuParams.unmanaged = true;
    const Handle menu = system.CreateWindow(menuParams);
    system.SetOwner(dialog, owner);
    system.SetOwner(nested, dialog);
    system.SetOwner(editorDialog, editor);  // a dialog of the editor inside the host's window
    system.SetOwner(menu, owner);

    // The windows at the point, the highest first.
    const auto stack = [&] {
        // Each window found is hidden so the next lookup reaches the one below, and all are shown
        // again at the end. This relies on hiding and showing leaving the stacking order alone.
        std::vector<Handle> found;
        for (Handle h = system.WindowFromPoint({60, 60}); h != 0; h = system.WindowFromPoint({60, 60}))
        {
            found.push_back(h);
            system.ShowWindow(h, SW_HIDE);
        }
        for (Handle h : found)
            system.ShowWindow(h, SW_SHOWNORMAL);
        return found;
    };
    // Newer windows start on top, and setting an owner does not restack anything by itself.
    ASSERT_EQ(stack(), (std::vector<Handle>{menu, other, editorDialog, nested, dialog, owner, editor, host}));

    // The cases run in order on the same windows, so each expected list starts from the one
    // before. Activating the dialog, for example, lifts nested and dialog to the top and leaves
    // their owner where it was, below other. Activating the host also lifts editorDialog, because
    // its owner is a child of the host.
    const struct
    {
        const char* name;
        Handle activated;
        std::vector<Handle> expected;
    } cases[] = {
        {"the owner", owner, {nested, dialog, owner, menu, other, editorDialog, editor, host}},
        {"an unrelated window", other, {other, nested, dialog, owner, menu, editorDialog, editor, host}},
        {"the host holding the owner", host, {editorDialog, editor, host, other, nested, dialog, owner, menu}},
        {"an owned window", dialog, {nested, dialog, editorDialog, editor, host, other, owner, menu}},
        {"the owner again", owner, {nested, dialog, owner, editorDialog, editor, host, other, menu}},
        {"the innermost owned window", nested, {nested, dialog, owner, editorDialog, editor, host, other, menu}},
        {"the menu", menu, {menu, nested, dialog, owner, editorDialog, editor, host, other}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        system.SetForegroundWindow(c.activated);
        EXPECT_EQ(system.GetForegroundWindow(), c.activated);
        EXPECT_EQ(stack(), c.expected);
    }

    // Owners that own each other in a ring stack once each; an owner gone frees its windows.
    system.SetOwner(owner, nested);
    system.SetForegroundWindow(owner);
    EXPECT_EQ(stack().size(), 8u);
    system.DestroyWindow(dialog);
    system.SetForegroundWindow(other);
    system.SetForegroundWindow(owner);
    // With dialog gone, nothing links nested to owner from below, so nested stays under other when
    // owner is raised. That nested still owns owner does not lift it: activation carries owned
    // windows, not owners.
    EXPECT_EQ(stack(), (std::vector<Handle>{owner, other, nested, menu, editorDialog, editor, host}));
}

TEST_F(Headless, KeysGoToTheFocusWindowWithTheirCharacters)
{
    const Handle a = Make(0, 0, 10, 10);
    const Handle b = Make(20, 0, 10, 10);
    Pump();
    seen.clear();
    system.SetFocus(a);
    system.SetFocus(b);
    // The first SetFocus has no window to take the focus from, so it gives one message. The second
    // gives two, each naming the other window in wParam.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, uint32_t(WM_SETFOCUS));
    EXPECT_EQ(seen[1].message, uint32_t(WM_KILLFOCUS));
    EXPECT_EQ(seen[1].window, a);
    EXPECT_EQ(seen[1].wParam, b);
    EXPECT_EQ(seen[2].wParam, a);
    seen.clear();
    system.Key(VK_SHIFT, true);
    system.Key('A', true, u"A");
    system.Key('A', false);
    system.Key(VK_SHIFT, false);
    // The character does not fit in 16 bits, so it arrives as two WM_CHAR messages, 0xD83D and
    // then 0xDE00. The key is not released, which the IsKeyDown check at the end uses.
    system.Key('X', true, u"\U0001F600");  // one character of two units
    // While this key is held, presses, releases and characters come in their WM_SYS forms,
    // including its own press and release.
    system.Key(VK_MENU, true);
    system.Key('F', true, u"f");
    system.Key('F', false);
    system.Key(VK_MENU, false);
    Pump();
    std::vector<std::pair<uint32_t, uintptr_t>> got;
    for (const Seen& s : seen)
    {
        EXPECT_EQ(s.window, b);
        got.emplace_back(s.message, s.wParam);
    }
    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {WM_KEYDOWN, VK_SHIFT},   {WM_KEYDOWN, 'A'},    {WM_CHAR, 'A'},    {WM_KEYUP, 'A'},
        {WM_KEYUP, VK_SHIFT},     {WM_KEYDOWN, 'X'},    {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00},
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}, {WM_SYSKEYUP, 'F'},
        {WM_SYSKEYUP, VK_MENU}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(system.IsKeyDown('X'));
    EXPECT_FALSE(system.IsKeyDown(VK_SHIFT));
}

TEST_F(Headless, DroppedFilesReachTheFirstWindowThatTakesThem)
{
    const Handle top = Make(0, 0, 100, 100);
    const Handle child = Make(10, 10, 30, 30, top);
    Pump();
    // The point is over the child, but neither it nor its parent accepts files yet, so the drop is
    // refused.
    EXPECT_FALSE(system.DropFiles({15, 15}, {"/a"}));
    system.DragAcceptFiles(top, true);
    // Far longer than MAX_PATH, so a name cut to a fixed buffer would fail the comparison.
    const std::string longPath = "/" + std::string(2000, 'p');
    ASSERT_TRUE(system.DropFiles({15, 15}, {"/a", "/b c", longPath}));
    seen.clear();
    Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, top);  // the child does not take files; its parent does
    EXPECT_EQ(seen[0].message, uint32_t(WM_DROPFILES));
    const std::vector<std::string> files = system.DragQueryFiles(seen[0].wParam);
    EXPECT_EQ(files, (std::vector<std::string>{"/a", "/b c", longPath}));
    // The handle in wParam stays valid until this call; afterwards a query with it finds no files.
    system.DragFinish(seen[0].wParam);
    EXPECT_TRUE(system.DragQueryFiles(seen[0].wParam).empty());
    (void)child;
}

TEST_F(Headless, CursorsWorkAreasAndCoordinates)
{
    const uint32_t pixels[4] = {0x10FFFFFF, 0x80FFFFFF, 0xFF000000, 0x7F0000FF};
    const CursorHandle c = system.CreateCursor(pixels, 2, 2, 5, -1, 0x80);
    ASSERT_NE(c, 0u);
    system.SetCursor(c);
    EXPECT_EQ(system.GetCurrentCursor(), c);
    // Destroying the cursor in use also clears it as the current one, so no stale handle is
    // reported.
    system.DestroyCursor(c);
    EXPECT_EQ(system.GetCurrentCursor(), 0u);
    EXPECT_EQ(system.CreateCursor(pixels, 0, 2, 0, 0, 0), 0u);

    system.SetWorkAreas({{0, 0, 1920, 1040}, {1920, 0, 3840, 1080}});
    const Point right{3000, 500}, beyond{5000, -40};
    EXPECT_EQ(system.GetWorkArea(&right), (Rect{1920, 0, 3840, 1080}));
    // This point lies in neither area, so the nearer one is used: x 5000 is beyond the right edge
    // of the second. Without a point the first area is returned.
    EXPECT_EQ(system.GetWorkArea(&beyond), (Rect{1920, 0, 3840, 1080}));
    EXPECT_EQ(system.GetWorkArea(nullptr), (Rect{0, 0, 1920, 1040}));

    const Handle top = Make(100, 50, 300, 300);
    const Handle child = Make(10, 20, 50, 50, top);
    // The offsets of all ancestors add up: 100+10+1 = 111 and 50+20+2 = 72.
    EXPECT_EQ(system.ClientToScreen(child, {1, 2}), (Point{111, 72}));
    EXPECT_EQ(system.ScreenToClient(child, {111, 72}), (Point{1, 2}));
    EXPECT_EQ(system.GetWindowRect(child), (Rect{110, 70, 160, 120}));
    // Accepting this would make the parent chain a loop, so the call leaves top without a parent.
    system.SetParent(top, child);  // a window cannot go under its own child
    EXPECT_EQ(system.GetParent(top), 0u);
}

TEST_F(Headless, OtherThreadsOnlyPostAndWake)
{
    const Handle w = Make(0, 0, 10, 10);
    Pump();
    seen.clear();
    constexpr int Threads = 8, Each = 500;
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run. The rest is captured
    // by reference, which holds because every thread is joined before those variables go away.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Each; ++i)
                system.PostMessage(w, WM_USER + 1, uintptr_t(t), i);
            // Window operations are refused off the user-interface thread.
            system.ShowWindow(w, SW_HIDE);
            system.SetTimer(w, 1, 1);
            system.Wake();
        });
    for (std::thread& t : threads)
        t.join();
    // ShowWindow and SetTimer are each refused and counted once per thread, 16 in all. Posting and
    // waking are allowed and do not add to the count.
    EXPECT_EQ(system.GetThreadViolations(), 2 * Threads);
    EXPECT_TRUE(system.IsWindowVisible(w));
    Pump();
    ASSERT_EQ(seen.size(), size_t(Threads * Each));
    // Holds the next number expected from each thread, found by its index in wParam. Threads may
    // interleave freely, but the messages of one must arrive as 0, 1, 2 and so on.
    std::vector<intptr_t> next(Threads, 0);
    for (const Seen& s : seen)
        ASSERT_EQ(s.lParam, next[s.wParam]++);  // each thread's messages in its order
    EXPECT_EQ(system.GetWakeCount(), uint64_t(Threads));

    // A waiting GetMessage wakes for a message posted from elsewhere.
    std::thread later([&] {
        // The pause lets the main thread reach GetMessage and block there first. If it does not,
        // the message is already queued and the test passes just the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        system.PostMessage(w, WM_USER + 5, 0, 0);
    });
    Message m;
    ASSERT_TRUE(system.GetMessage(m));
    EXPECT_EQ(m.message, uint32_t(WM_USER + 5));
    later.join();
}

TEST_F(Headless, HidingMinimisingAndRestoring)
{
    const Handle w = Make(0, 0, 30, 20);
    // The capture is taken up front so that the check after SW_HIDE can show it was lost without a
    // ReleaseCapture.
    system.SetCapture(w);
    seen.clear();
    system.ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(system.IsIconic(w));
    EXPECT_FALSE(system.IsWindowVisible(w));
    EXPECT_EQ(Messages(WM_SIZE).at(0).wParam, uintptr_t(SIZE_MINIMIZED));
    system.ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(system.IsIconic(w));
    EXPECT_EQ(Messages(WM_SIZE).at(1).wParam, uintptr_t(SIZE_RESTORED));
    system.ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(system.IsWindowVisible(w));
    EXPECT_EQ(system.GetCapture(), 0u);  // a hidden window keeps no capture
    const Handle child = Make(0, 0, 5, 5, w);
    // The child has its own visible style, so the answer must come from walking up its parents.
    EXPECT_FALSE(system.IsWindowVisible(child));  // under a hidden parent
}

}  // namespace
