// The window operations over the headless layer: placement and the window system's own
// maximising, the message loops and their limits, the modal loop, cursors, timers and what
// happens to a control that has no system window.
#include <gtest/gtest.h>

#include "KWindowTestSupport.h"
#include "common/KTestExceptions.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KBitmap.h"
#include "ui/window/KCursor.h"

using namespace KWindowTest;
using KTestExceptions::MessageOf;

namespace
{

// KRect, used by the window system, includes its right and bottom edges, while KWin::Rect of the
// headless layer excludes them. A window 100 wide at x 10 therefore ends at 109 in a KRect and at
// 110 in a KWin::Rect. The expected numbers below depend on which of the two is compared.
class WindowOperations : public Fixture
{
protected:
    // Reads the rectangle back through the window system, in screen coordinates. A control without
    // a system window yields an empty rectangle, so a missing window shows up as a failed
    // comparison.
    KRect WindowRect(KControl* control)
    {
        KRect r;
        system->GetWindowRect(r, control);
        return r;
    }
};

// Covers creation both through the fixture's helper and by a direct CreateWindow call, then the
// links in both directions: control to handle, handle to control.
TEST_F(WindowOperations, CreatedWindowsAreHiddenTopmostPopupsAndToolWindowsLackTheTaskbar)
{
    TestControl* app = MakeWindow("app", 10, 20, 100, 50, false);
    auto* tool = new TestControl(nullptr, "tool");
    // The control goes into roots and is not deleted by the test itself.
    roots.emplace_back(tool);
    system->CreateWindow(tool, "Tool", false, KPoint{0, 0}, 30, 30, 0);

    const KWindowHandle a = system->GetHandle(app);
    const KWindowHandle t = system->GetHandle(tool);
    ASSERT_NE(a, 0u);
    ASSERT_NE(t, 0u);
    EXPECT_FALSE(system->IsVisible(app));
    EXPECT_EQ(headless->GetStyle(a), KWindowSystemMSWindows::PopupStyle);
    EXPECT_EQ(headless->GetTitle(t), u"Tool");
    // The system window carries its control's pointer as user data.
    EXPECT_EQ(headless->GetUserData(a), app);
    // The edges are inclusive: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
    EXPECT_EQ(WindowRect(app), (KRect{10, 20, 109, 69}));
    EXPECT_EQ(system->GetWindowControl(t), tool);
    app->SetCaption(KString("Equalizer"));
    // SetText takes no string: it reads the caption from the control, so the caption has to be set
    // first.
    system->SetText(app);
    EXPECT_EQ(headless->GetTitle(a), u"Equalizer");
    // The descriptor sits under "W3WD", whose first probe slot is 7 of 16.
    EXPECT_EQ(KControlTagTable::HomeSlot(KMSWindowsWindowDescriptor::Tag), 7);
    EXPECT_EQ(KHashSlotTable8::HomeSlot(KCursor::SystemCursorTag), 3);
}

// A class name must start with a fixed prefix, must not contain the system object's address, and
// must still differ between two systems in one process.
TEST_F(WindowOperations, ClassNamesCarryNoAddress)
{
    const KString name = system->GetClassName();
    ASSERT_EQ(name.Mid(0, 7), KString("KWindow"));
    char own[32];
    // Formats the low 32 bits of the address as eight hex digits, so an address ending in 12AB34C0
    // gives "12AB34C0". The search ignores case, so lower-case digits would be found as well; -1
    // means not found.
    std::snprintf(own, sizeof own, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(system.get())));
    EXPECT_EQ(name.FindNoCase(KString(own, KString::CopyText)), -1);
    KWindowSystemMSWindows other(std::make_unique<KWin::HeadlessSystem>());
    // This system is built by hand, without the fixture, so its class is registered before its
    // name is read.
    other.RegisterWindowClass(nullptr);
    EXPECT_NE(other.GetClassName(), name);
}

TEST_F(WindowOperations, MaximizeTwiceThenRestoreGivesTheFirstRectangle)
{
    // Two screens side by side, given with exclusive edges. The right edge 1920 of the first
    // therefore becomes 1919 in the expected KRect, and 3200 of the second becomes 3199.
    headless->SetWorkAreas({{0, 0, 1920, 1040}, {1920, 0, 3200, 1000}});
    struct Case
    {
        const char* what;
        int32_t x, y;
        KRect maximized;
    } cases[] = {
        {"first screen", 100, 50, KRect{0, 0, 1919, 1039}},
        {"second screen", 2000, 100, KRect{1920, 0, 3199, 999}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestControl* w = MakeWindow(c.what, c.x, c.y, 300, 200);
        // For the first case this is 100, 50, 399, 249, the rectangle that Restore has to bring
        // back.
        const KRect before = WindowRect(w);
        system->Maximize(w);
        EXPECT_TRUE(system->IsMaximized(w));
        EXPECT_EQ(WindowRect(w), c.maximized);
        // The second call must not remember the maximised rectangle as the one to restore; if it
        // did, Restore below would leave the window at full size.
        system->Maximize(w);
        EXPECT_EQ(WindowRect(w), c.maximized);
        system->Restore(w);
        EXPECT_FALSE(system->IsMaximized(w));
        EXPECT_EQ(WindowRect(w), before);
        // Restore without Maximize leaves a window that is not iconic alone.
        system->Restore(w);
        EXPECT_EQ(WindowRect(w), before);
    }
}

// The window is maximised before it is minimised, and a single Restore has to undo both states.
TEST_F(WindowOperations, RestoreOfAMinimizedWindowShowsItAgain)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    system->Maximize(w);
    system->Minimize(w);
    EXPECT_TRUE(system->IsIconic(w));
    system->Restore(w);
    EXPECT_FALSE(system->IsIconic(w));
    EXPECT_FALSE(system->IsMaximized(w));
}

// One SetSize call produces two resizes of the control: a direct one while the window still has
// its old rectangle, then one from WM_SIZE once the window has changed. Code that runs during the
// first resize must not expect the window to have its new size.
TEST_F(WindowOperations, SetSizeResizesTheControlFirstAndWmSizeRepeatsIt)
{
    TestControl* w = MakeWindow("w", 5, 5, 100, 80);
    // Resizes recorded while the window was created would shift the indexes used below.
    TheJournal().resizes.clear();
    system->SetSize(w, 320, 240);
    ASSERT_EQ(TheJournal().resizes.size(), 2u);
    const auto& first = TheJournal().resizes[0];
    const auto& second = TheJournal().resizes[1];
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 240);
    EXPECT_EQ(first.windowAtCall, (KWin::Rect{5, 5, 105, 85})) << "the control changes before the window";
    EXPECT_EQ(second.width, 320);
    EXPECT_EQ(second.height, 240);
    // The position stays at 5, 5 and the edges are exclusive: 5 + 320 = 325 and 5 + 240 = 245.
    EXPECT_EQ(second.windowAtCall, (KWin::Rect{5, 5, 325, 245}));
    EXPECT_EQ(w->GetSizeX(), 320);
}

TEST_F(WindowOperations, PositionAndBoundsKeepTheControlsWindowPosition)
{
    TestControl* w = MakeWindow("w", 0, 0, 100, 80);
    // Only the position changes. The size of 100 by 80 is kept, which gives the edges 40 + 99 =
    // 139 and 30 + 79 = 109.
    system->SetPosition(w, KPoint{40, 30});
    EXPECT_EQ(WindowRect(w), (KRect{40, 30, 139, 109}));
    EXPECT_EQ(w->GetWindowPositionX(), 40);
    EXPECT_EQ(w->GetWindowPositionY(), 30);
    // The bounds are inclusive, so the width is 56 - 7 + 1 = 50 and the height 37 - 8 + 1 = 30.
    // The control's own size and position fields have to follow.
    system->SetBounds(w, KRect{7, 8, 56, 37});
    EXPECT_EQ(WindowRect(w), (KRect{7, 8, 56, 37}));
    EXPECT_EQ(w->GetSizeX(), 50);
    EXPECT_EQ(w->GetSizeY(), 30);
    EXPECT_EQ(w->GetWindowPositionX(), 7);
}

// One pump call has two limits: a total of 1024 messages, and a run of eleven timer, paint or wake
// messages. Without them a queue that keeps refilling could hold the caller for ever.
TEST_F(WindowOperations, PumpMessagesStopsAt1024AndAfterElevenPaintTimerOrWakeMessagesInARow)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> queued;
        int expected;
    };
    const uint32_t other = KWin::WM_USER + 20;
    std::vector<Case> cases;
    cases.push_back({"2000 plain messages", std::vector<uint32_t>(2000, other), 1024});
    cases.push_back({"a timer stream", std::vector<uint32_t>(50, KWin::WM_TIMER), 11});
    cases.push_back({"a wake stream", std::vector<uint32_t>(50, KWindowSystemMSWindows::MessageWake), 11});
    std::vector<uint32_t> broken(10, KWin::WM_TIMER);
    broken.push_back(other);
    broken.insert(broken.end(), 20, KWin::WM_TIMER);
    // Ten timers stay below the run limit, the plain message sets the run back to zero, and eleven
    // more timers then reach it. 22 of the 31 messages are handled and nine remain.
    cases.push_back({"another message restarts the count", broken, 10 + 1 + 11});
    cases.push_back({"a short queue", std::vector<uint32_t>(5, KWin::WM_TIMER), 5});

    TestControl* w = MakeWindow("w", 0, 0, 10, 10);
    // Messages left over from creating the window would be counted along with those of the first
    // case.
    DrainQueue();
    const KWindowHandle handle = system->GetHandle(w);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (uint32_t m : c.queued)
            headless->PostMessage(handle, m, 0, 0);
        EXPECT_EQ(system->PumpMessages(0), c.expected);
        // Draining checks the remainder, for example 2000 - 1024 = 976, and also leaves an empty
        // queue for the next case.
        EXPECT_EQ(DrainQueue(), int(c.queued.size()) - c.expected) << "the rest stays queued";
    }
}

// RunModal returns only when its loop ends, so each loop is driven by messages posted beforehand.
// The message openInner, handled in the outer loop, starts the inner loop inside the handler, and
// closeInner, handled there, asks both loops to end.
TEST_F(WindowOperations, NestedModalLoopsEndInnerFirstAndEndModalZeroLeavesTheResultOpen)
{
    TestControl* outer = MakeWindow("outer", 0, 0, 50, 50);
    TestControl* inner = MakeWindow("inner", 60, 0, 50, 50);
    const uint32_t openInner = KWin::WM_USER + 30;
    const uint32_t closeInner = KWin::WM_USER + 31;
    std::vector<std::string> order;
    ExtraHandler() = [&](KWin::Handle window, uint32_t message, uintptr_t, intptr_t) {
        if (message == openInner)
        {
            // Posted before RunModal, which blocks; the inner loop finds the message in the queue
            // and ends through it.
            headless->PostMessage(system->GetHandle(inner), closeInner, 0, 0);
            system->RunModal(inner);
            order.push_back("inner ended");
            return true;
        }
        if (message == closeInner)
        {
            // The outer end is asked for while the inner loop still runs: it must not end it.
            system->EndModal(outer, 0);
            system->EndModal(inner, 3);
            EXPECT_EQ(window, system->GetHandle(inner));
            return true;
        }
        return false;
    };
    headless->PostMessage(system->GetHandle(outer), openInner, 0, 0);
    system->RunModal(outer);
    order.push_back("outer ended");
    EXPECT_EQ(order, (std::vector<std::string>{"inner ended", "outer ended"}));
    EXPECT_EQ(inner->GetModalResult(), 3);
    EXPECT_EQ(outer->GetModalResult(), 0);
    // The end with 0 left the result open: a later end sets it, and then it stays.
    system->EndModal(outer, 2);
    EXPECT_EQ(outer->GetModalResult(), 2);
    // The first result other than 0 is final, so 5 does not replace 2.
    system->EndModal(outer, 5);
    EXPECT_EQ(outer->GetModalResult(), 2);
}

// The same probe message records the guard count from inside each of the three kinds of loop, in
// the order pump, message loop, modal loop.
TEST_F(WindowOperations, MessageLoopsHoldACountingGuardAndTheModalLoopNone)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    DrainQueue();
    const uint32_t probe = KWin::WM_USER + 40;
    std::vector<int32_t> counts;
    ExtraHandler() = [&](KWin::Handle, uint32_t message, uintptr_t wParam, intptr_t) {
        if (message != probe)
            return false;
        counts.push_back(system->GetMessageLoopCounter().GetCount());
        // Only the third probe carries 1. It ends the modal loop, which would otherwise wait for
        // more messages.
        if (wParam == 1)
            system->EndModal(w, 1);
        return true;
    };
    const KWindowHandle window = system->GetHandle(w);
    headless->PostMessage(window, probe, 0, 0);
    EXPECT_EQ(system->PumpMessages(0), 1);

    headless->PostMessage(window, probe, 0, 0);
    // The quit request follows the probe, so MessageLoop handles the probe first and then returns.
    system->PostQuit();
    system->MessageLoop();

    headless->PostMessage(window, probe, 1, 0);
    system->RunModal(w);
    // Clears the result 1 that the modal loop left on the control.
    w->SetModalResult(0);

    EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(system->GetMessageLoopCounter().GetCount(), 0) << "every guard was closed";
}

// The modal loop takes the quit request off the queue to end itself, so it has to post it again;
// otherwise the loop around it would never learn of it. The result stays open because nobody
// called EndModal.
TEST_F(WindowOperations, AQuitRequestEndsTheModalLoopAndReachesTheOuterLoop)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    system->PostQuit();
    system->RunModal(w);
    EXPECT_EQ(w->GetModalResult(), 0);
    KWin::Message message;
    // GetMessage returns false for a quit request.
    EXPECT_FALSE(headless->GetMessage(message)) << "the quit request was handed on";
}

TEST_F(WindowOperations, OneCursorSetTwiceMakesOneSystemCursor)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    auto* image = new KBitmap(4, 4);
    image->Fill(0xFF102030u);
    auto cursor = std::make_unique<KCursor>(image, 1, 2, 128);
    system->SetCursor(w, cursor.get(), 0);
    const KWin::CursorHandle first = headless->GetCurrentCursor();
    // A different last argument must not lead to a second system cursor: the handle made by the
    // first call is kept with the KCursor and used again.
    system->SetCursor(w, cursor.get(), 3);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(headless->GetCurrentCursor(), first);
    EXPECT_EQ(headless->GetCursorCount(), 1u);
    cursor.reset();
    EXPECT_EQ(headless->GetCursorCount(), 0u) << "the system cursor lives as long as the KCursor";
}

TEST_F(WindowOperations, ACursorWithoutPixelsRaises)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    // Construction without pixels succeeds; the error comes only when SetCursor needs a system
    // cursor.
    KCursor empty(new KBitmap(), 0, 0, 0);
    EXPECT_EQ(MessageOf([&] { system->SetCursor(w, &empty, 0); }), "Could not create system cursor.");
}

TEST_F(WindowOperations, ATimerTicksItsControlUntilTheControlIsDeleted)
{
    TestControl* root = MakeWindow("root", 0, 0, 50, 50);
    // The child gets no window of its own. Its timer works because its root has one, unlike the
    // lone control further down, whose SetTimer has no effect.
    auto* child = new TestControl(root, "child");
    DrainQueue();
    system->SetTimer(child, 10);
    EXPECT_TRUE(child->GetTimerRunningFlag());
    headless->AdvanceTime(10);
    DrainQueue();
    EXPECT_EQ(TheJournal().timerTicks["child"], 1);

    delete child;  // mid-timer: its destructor stops it
    // Two more periods pass, so a timer that outlived the child would have a chance to tick.
    headless->AdvanceTime(10);
    DrainQueue();
    headless->AdvanceTime(10);
    DrainQueue();
    EXPECT_EQ(TheJournal().timerTicks["child"], 1);
}

TEST_F(WindowOperations, AStaleTimerIdentifierFindsNoControl)
{
    TestControl* root = MakeWindow("root", 0, 0, 50, 50);
    DrainQueue();
    system->SetTimer(root, 5);
    headless->AdvanceTime(5);
    KWin::Message tick;
    // Takes the tick off the queue without dispatching it, so that its identifier can be looked up
    // before and after the timer is stopped.
    ASSERT_TRUE(headless->PeekMessage(tick, true));
    ASSERT_EQ(tick.message, uint32_t(KWin::WM_TIMER));
    EXPECT_EQ(system->FindTimerControl(tick.wParam), root);
    system->SetTimer(root, 0);
    EXPECT_FALSE(root->GetTimerRunningFlag());
    // A tick already queued when the timer went reaches nobody.
    EXPECT_EQ(system->FindTimerControl(tick.wParam), nullptr);
    system->SetTimer(root, 0);  // no timer: no effect
    // The new timer gets another identifier. If the old one were used again, a late tick of the
    // stopped timer would count for the new one.
    system->SetTimer(root, 5);
    EXPECT_EQ(system->FindTimerControl(tick.wParam), nullptr) << "identifiers are never reused";
}

// Each operation must cope with a control that was never given to CreateWindow: no exception, no
// tag left on the control, no message posted.
TEST_F(WindowOperations, OperationsOnAControlWithoutASystemWindowDoNothing)
{
    TestControl lonely(nullptr, "lonely");
    // A size other than zero, so the calls cannot return early merely because the control is
    // empty.
    lonely.SetSizeFields(20, 20);
    auto* image = new KBitmap(2, 2);
    image->Fill(0xFFFFFFFFu);
    KCursor cursor(image, 0, 0, 0);
    KAlphaMask mask;
    KBitmap copy;
    KRect rect;
    // A recognisable value: GetClientCursorPos has to leave it untouched when there is no window.
    KPoint point{7, 7};
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"DestroyWindow", [&] { system->DestroyWindow(&lonely); }},
        {"SetParent", [&] { system->SetParent(&lonely, nullptr, true); }},
        {"SetHostParent", [&] { system->SetHostParent(&lonely, 0x1234); }},
        {"IsVisible", [&] { EXPECT_FALSE(system->IsVisible(&lonely)); }},
        {"SetText", [&] { system->SetText(&lonely); }},
        {"SetPosition",
         [&] {
             system->SetPosition(&lonely, KPoint{1, 1});
         }},
        {"SetSize", [&] { system->SetSize(&lonely, 5, 5); }},
        {"SetBounds",
         [&] {
             system->SetBounds(&lonely, KRect{0, 0, 4, 4});
         }},
        {"SetRegion", [&] { system->SetRegion(&lonely, mask); }},
        {"GetWindowRect",
         [&] {
             system->GetWindowRect(rect, &lonely);
             EXPECT_TRUE(rect.IsEmpty());
         }},
        {"Maximize",
         [&] {
             system->Maximize(&lonely);
             EXPECT_FALSE(system->IsMaximized(&lonely));
         }},
        {"Restore", [&] { system->Restore(&lonely); }},
        {"Minimize",
         [&] {
             system->Minimize(&lonely);
             EXPECT_FALSE(system->IsIconic(&lonely));
         }},
        {"ShowFromAnyThread", [&] { system->ShowFromAnyThread(&lonely); }},
        {"Hide", [&] { system->Hide(&lonely); }},
        {"Activate", [&] { system->Activate(&lonely); }},
        {"EndModal", [&] { system->EndModal(&lonely, 4); }},
        {"Invalidate", [&] { system->Invalidate(&lonely, 0, 0, 5, 5, true); }},
        {"Invalidate posted", [&] { system->Invalidate(&lonely, 0, 0, 5, 5, false); }},
        {"Update", [&] { system->Update(&lonely); }},
        {"GetWindowDrawer", [&] { EXPECT_EQ(system->GetWindowDrawer(&lonely), nullptr); }},
        {"CopyWindowBitmap", [&] { EXPECT_FALSE(system->CopyWindowBitmap(&lonely, copy)); }},
        {"SetCapture", [&] { system->SetCapture(&lonely, true); }},
        {"GetClientCursorPos", [&] { system->GetClientCursorPos(&lonely, point); }},
        {"SetCursorPos", [&] { EXPECT_FALSE(system->SetCursorPos(&lonely, 3, 3)); }},
        {"TrackMouseLeave", [&] { system->TrackMouseLeave(&lonely, true); }},
        {"SetTimer",
         [&] {
             system->SetTimer(&lonely, 10);
             EXPECT_FALSE(lonely.GetTimerRunningFlag());
         }},
        {"GetHandle", [&] { EXPECT_EQ(system->GetHandle(&lonely), 0u); }},
    };
    for (const auto& [name, operation] : operations)
    {
        SCOPED_TRACE(name);
        operation();
        // Checked after every operation, so the trace names the one that attached something to the
        // control.
        EXPECT_EQ(lonely.GetTags().UsedCount(), 0);
        EXPECT_EQ(DrainQueue(), 0) << "nothing was posted";
    }
    EXPECT_EQ(point, (KPoint{7, 7}));
    EXPECT_EQ(headless->GetCapture(), 0u);
    // SetCursorPos with 3, 3 has not moved the pointer either.
    EXPECT_EQ(headless->GetCursorPos(), (KWin::Point{0, 0}));
}

TEST_F(WindowOperations, HostParentEmbedsAndReleasesTheWindow)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    // A window that belongs to no control of this system, standing in for the host's.
    const KWin::Handle host = headless->CreateForeignWindow(KWin::Rect{100, 100, 400, 400});
    system->SetHostParent(w, host);
    const KWindowHandle window = system->GetHandle(w);
    EXPECT_EQ(headless->GetParent(window), host);
    EXPECT_EQ(headless->GetStyle(window), KWindowSystemMSWindows::EmbeddedStyle);
    // The two roles are split: the host comes to the foreground while the keyboard focus goes to
    // the embedded window.
    system->Activate(w);
    EXPECT_EQ(headless->GetForegroundWindow(), host) << "an embedded window activates its host";
    EXPECT_EQ(headless->GetFocus(), window);
    EXPECT_EQ(system->GetForegroundControl(), nullptr) << "the host's window is no window of ours";
    system->SetHostParent(w, 0);
    EXPECT_EQ(headless->GetParent(window), 0u);
    EXPECT_EQ(headless->GetStyle(window), KWindowSystemMSWindows::PopupStyle);
}

TEST_F(WindowOperations, SetParentUsesTheParentsWindowOnlyWhenItHasOne)
{
    TestControl* owner = MakeWindow("owner", 0, 0, 100, 100);
    TestControl* popup = MakeWindow("popup", 10, 10, 20, 20);
    TestControl flagless(nullptr, "flagless");
    const KWindowHandle window = system->GetHandle(popup);
    system->SetParent(popup, owner, false);
    EXPECT_EQ(headless->GetParent(window), 0u) << "not applied";
    system->SetParent(popup, owner, true);
    EXPECT_EQ(headless->GetParent(window), system->GetHandle(owner));
    // A parent without a window clears the earlier one; the popup does not stay attached to owner.
    system->SetParent(popup, &flagless, true);
    EXPECT_EQ(headless->GetParent(window), 0u);
    // Attaches the popup again, so that the null case below has a parent to remove.
    system->SetParent(popup, owner, true);
    system->SetParent(popup, nullptr, true);
    EXPECT_EQ(headless->GetParent(window), 0u);
}

// An alpha of 100 or more belongs to the window's shape; anything lower is cut away, for drawing
// and pointer alike.
TEST_F(WindowOperations, RegionsKeepThePixelsAtOrAboveTheThreshold)
{
    TestControl* w = MakeWindow("w", 0, 0, 4, 2);
    DrainQueue();
    KBitmap shape(4, 2);
    shape.Fill(0);
    shape.At(1, 0) = 0x64000000u;  // alpha 100: kept
    shape.At(2, 0) = 0x63000000u;  // alpha 99: cut
    shape.At(0, 1) = 0xFF000000u;
    KAlphaMask mask;
    shape.ExtractAlphaMask(mask);
    system->SetRegion(w, mask);

    // The pointer finds the window only where the shape keeps it.
    auto reaches = [&](int32_t x, int32_t y) {
        const int before = TheJournal().dispatched[KWin::WM_MOUSEMOVE];
        headless->MouseMove(KWin::Point{x, y});
        DrainQueue();
        return TheJournal().dispatched[KWin::WM_MOUSEMOVE] > before;
    };
    EXPECT_TRUE(reaches(1, 0));
    EXPECT_FALSE(reaches(2, 0));
    EXPECT_TRUE(reaches(0, 1));
    EXPECT_FALSE(reaches(3, 1));

    // A mask without a visible pixel keeps the shape rather than opening the whole window.
    KBitmap clear(4, 2);
    clear.Fill(0);
    KAlphaMask none;
    clear.ExtractAlphaMask(none);
    system->SetRegion(w, none);
    // Both results match the first mask: 2, 0 is still cut and 1, 0 is still kept.
    EXPECT_FALSE(reaches(2, 0));
    EXPECT_TRUE(reaches(1, 0));
}

TEST_F(WindowOperations, ModifierKeysAndPointer)
{
    TestControl* w = MakeWindow("w", 100, 50, 200, 100);
    headless->Key(KWin::VK_SHIFT, true);
    headless->Key(KWin::VK_CONTROL, true);
    headless->MouseMove(KWin::Point{150, 70});
    headless->MouseButton(0, true);
    uint32_t bits = 0;
    system->GetModifierKeys(bits);
    EXPECT_EQ(bits, KModifierLeftButton | KModifierControl | KModifierShift);
    headless->MouseButton(0, false);
    headless->Key(KWin::VK_SHIFT, false);
    headless->Key(KWin::VK_CONTROL, false);
    // The variable still holds the three earlier bits, so this also shows that the call overwrites
    // it rather than adding to it.
    system->GetModifierKeys(bits);
    EXPECT_EQ(bits, 0u);

    system->Activate(w);
    EXPECT_EQ(system->GetForegroundControl(), w);

    KPoint client;
    system->GetClientCursorPos(w, client);
    // Client coordinates are the pointer less the window's origin: 150 - 100 = 50 and 70 - 50 =
    // 20. SetCursorPos goes the other way, from 5, 6 to 105, 56.
    EXPECT_EQ(client, (KPoint{50, 20}));
    EXPECT_TRUE(system->SetCursorPos(w, 5, 6));
    KPoint screen;
    system->GetCursorPos(screen);
    EXPECT_EQ(screen, (KPoint{105, 56}));
    DrainQueue();
}

TEST_F(WindowOperations, DestroyingAWindowForgetsItsDescriptorAndTimers)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    // The handle is kept because the control no longer leads to it once the window is destroyed.
    const KWindowHandle window = system->GetHandle(w);
    system->SetTimer(w, 10);
    system->DestroyWindow(w);
    EXPECT_EQ(w->GetTags().UsedCount(), 0);
    EXPECT_FALSE(headless->IsOurWindow(window));
    EXPECT_EQ(system->GetWindowControl(window), nullptr);
    // Twice the timer's period, so a timer that survived would have ticked.
    headless->AdvanceTime(20);
    DrainQueue();
    EXPECT_EQ(TheJournal().timerTicks["w"], 0);
}

TEST_F(WindowOperations, AControlDeletedWithItsWindowOpenTakesTheWindowAlong)
{
    // Not added to roots, because the test deletes the control itself.
    auto* root = new TestControl(nullptr, "plain");
    system->CreateWindow(root, "plain", true, KPoint{0, 0}, 20, 20, 0);
    const KWindowHandle window = system->GetHandle(root);
    ASSERT_TRUE(headless->IsOurWindow(window));
    delete root;  // no system-window flag: the window layer hears nothing from the control
    EXPECT_FALSE(headless->IsOurWindow(window));
    EXPECT_EQ(system->GetWindowControl(window), nullptr);
}

TEST_F(WindowOperations, DescriptionCapabilitiesAndFlags)
{
    uint32_t bits = 0;
    system->GetCapabilities(bits);
    EXPECT_EQ(bits, 3u);
    KWindowSystemDescription description;
    system->GetDescription(description);
    EXPECT_EQ(description.kind, 0);
    EXPECT_EQ(description.name, KString("Win32 native window-system"));
    EXPECT_EQ(system->GetInputFlags(), 3);
    // The first argument controls bit 1 and the second bit 2, and each call sets both: false, true
    // gives 2, and true, false gives 1.
    system->SetFlags(false, true);
    EXPECT_EQ(system->GetInputFlags(), 2);
    system->SetFlags(true, false);
    EXPECT_EQ(system->GetInputFlags(), 1);
    KRect area;
    // Without a control the first screen's work area is returned, here 1920 by 1040 with inclusive
    // edges.
    system->GetWorkArea(area, nullptr);
    EXPECT_EQ(area, (KRect{0, 0, 1919, 1039}));
}

}  // namespace
