// The window procedure's window messages: maximising, the size limits of a dragged frame, the
// close request, dropped files, painting (with the tree lock of a writer thread held and while a
// counted operation of another thread refuses the message), timers, the private messages and
// when the queued work runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "KWindowProcTestSupport.h"
#include "core/KEventProcessor.h"

using namespace KWindowProcTest;
using KE = KSystemEvent;

namespace
{

// The same window answers both ways here: with its user data cleared the procedure has no control
// to work for, and with the pointer back it has one. The change in the hit-test answer from 0 to 1
// therefore comes from the stored pointer alone.
TEST_F(Procedure, MessagesBeforeTheControlIsStoredGetTheDefaultHandling)
{
    EventControl* root = MakeRoot("root", 0, 0, 100, 100, true);
    // Puts the window back into the state it has before its control is attached. A procedure that
    // used the pointer without a null check would crash on the next messages.
    headless->SetUserData(WindowOf(root), nullptr);
    EXPECT_EQ(Send(root, KWin::WM_LBUTTONDOWN, 0, KWin::PackPoint(5, 5)), 0);
    EXPECT_EQ(Send(root, KWin::WM_NCHITTEST), 0);
    EXPECT_TRUE(root->Kinds({KE::LeftButtonDown}).empty());
    headless->SetUserData(WindowOf(root), root);
    // The whole window is client area and never erased.
    for (uint32_t message : {KWin::WM_NCHITTEST, KWin::WM_ERASEBKGND})
        EXPECT_EQ(Send(root, message), 1);
}

TEST_F(Procedure, MaximizedFillsTheWorkAreaOfTheWindowsScreen)
{
    // The two areas differ in origin and in size, so a window matched to the wrong screen fails on
    // both counts.
    headless->SetWorkAreas({KWin::Rect{0, 0, 1920, 1040}, KWin::Rect{1920, 0, 3840, 1160}});
    struct Case
    {
        int32_t x;
        KWin::Rect area;
    };
    // The root is 300 wide, so at x = 100 it covers 100 to 400 on the first screen, and at x =
    // 2500 it covers 2500 to 2800 on the second, which begins at 1920.
    const Case cases[] = {{100, {0, 0, 1920, 1040}}, {2500, {1920, 0, 3840, 1160}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // The journal outlives a single case; without clearing it, the last resize read below
        // could be one left by the case before.
        KWindowTest::TheJournal().resizes.clear();
        EventControl* root = MakeRoot("root", c.x, 100, 300, 200, true);
        // The message still carries the old 300 by 200, so the expected rectangle cannot come from
        // its size and has to come from the work area.
        EXPECT_EQ(Send(root, KWin::WM_SIZE, KWin::SIZE_MAXIMIZED, KWin::PackSize(300, 200)), 0);
        EXPECT_EQ(headless->GetWindowRect(WindowOf(root)), c.area);
        EXPECT_TRUE(headless->IsWindowVisible(WindowOf(root)));
        EXPECT_FALSE(headless->IsIconic(WindowOf(root)));
        // The layer's restored size reached the control.
        ASSERT_FALSE(KWindowTest::TheJournal().resizes.empty());
        EXPECT_EQ(KWindowTest::TheJournal().resizes.back().width, c.area.right - c.area.left);
        EXPECT_EQ(KWindowTest::TheJournal().resizes.back().height, c.area.bottom - c.area.top);
        // Drops this case's root before the next one is made under the same id.
        roots.clear();
    }
}

TEST_F(Procedure, RestoredSizeResizesAPlainControlNotBelowItsMinimum)
{
    auto* plain = new KControl(nullptr, "plain");
    roots.emplace_back(plain);
    plain->SetSizeFields(100, 100);
    plain->SetMinimalSizeFields(80, 60);
    system->CreateWindow(plain, "plain", true, KPoint{0, 0}, 100, 100, 0);
    struct Case
    {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // The second case is raised to the minimum on both axes. The third fills both 16-bit halves of
    // the packed size: read as signed they would be -1 and end at 80 by 60 instead of 65535.
    const Case cases[] = {{300, 200, 300, 200}, {50, 40, 80, 60}, {65535, 65535, 65535, 65535}};
    for (const Case& c : cases)
    {
        // All cases run on the same control without a reset, so the last one leaves 65535 behind
        // for the check after the loop.
        headless->SendMessage(system->GetHandle(plain), KWin::WM_SIZE, KWin::SIZE_RESTORED,
                              KWin::PackSize(c.width, c.height));
        EXPECT_EQ(plain->GetSizeX(), c.expectedWidth);
        EXPECT_EQ(plain->GetSizeY(), c.expectedHeight);
    }
    // Other kinds of size change leave the size.
    headless->SendMessage(system->GetHandle(plain), KWin::WM_SIZE, KWin::SIZE_MINIMIZED, 0);
    // The minimised message carries size 0; had it been applied like a restored one, the width
    // would now be the minimum of 80.
    EXPECT_EQ(plain->GetSizeX(), 65535);
}

TEST_F(Procedure, SizingKeepsTheDraggedFrameInsideTheLimits)
{
    EventControl* root = MakeRoot("root", 0, 0, 200, 100, true);
    // The minimum holds for every case; the loop changes the maximum and the resizable flags.
    root->SetMinimalSizeFields(100, 50);
    struct Case
    {
        const char* name;
        bool resizableX, resizableY;
        int32_t maxWidth, maxHeight;
        KWin::Rect asked, expected;
    };
    // Left and top stay put, and right and bottom move to the origin plus the limit plus one: "too
    // small" gives 10 + 100 + 1 = 111 and 20 + 50 + 1 = 71, "too large" gives 10 + 300 + 1 = 311.
    // An axis that is not resizable takes the minimum even when the asked size is within the
    // limits. An inverted frame has a negative size and so counts as too small. The sums must not
    // wrap: near the end of the range the edge stops at INT32_MAX, and an INT32_MAX maximum leaves
    // a frame 10000 wide alone.
    const Case cases[] = {
        {"inside", true, true, 300, 200, {10, 20, 210, 120}, {10, 20, 210, 120}},
        {"too small", true, true, 300, 200, {10, 20, 60, 40}, {10, 20, 111, 71}},
        {"too large", true, true, 300, 200, {10, 20, 900, 900}, {10, 20, 311, 221}},
        {"fixed width", false, true, 300, 200, {10, 20, 210, 120}, {10, 20, 111, 120}},
        {"fixed height", true, false, 300, 200, {10, 20, 210, 120}, {10, 20, 210, 71}},
        {"unlimited", true, true, INT32_MAX, INT32_MAX, {-5000, 0, 5000, 9000}, {-5000, 0, 5000, 9000}},
        {"inverted", true, true, 300, 200, {500, 500, 100, 100}, {500, 500, 601, 551}},
        {"at the end of the range",
         true,
         true,
         INT32_MAX,
         INT32_MAX,
         {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX - 5, INT32_MAX - 5},
         {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->SetResizableXFlag(c.resizableX);
        root->SetResizableYFlag(c.resizableY);
        root->SetMaximalSizeFields(c.maxWidth, c.maxHeight);
        KWin::Rect rect = c.asked;
        // The rectangle travels by address and is corrected in place, so the result is read from
        // the local copy and not from the return value.
        EXPECT_EQ(Send(root, KWin::WM_SIZING, 8, reinterpret_cast<intptr_t>(&rect)), 0);
        EXPECT_EQ(rect, c.expected);
    }
    EXPECT_EQ(Send(root, KWin::WM_SIZING, 8, 0), 0);  // no rectangle: nothing to clamp
}

TEST_F(Procedure, CloseEndsAModalRunAndClosesAModelessOrHiddenWindow)
{
    // Modal: the loop ends through the posted message and the result stays open.
    EventControl* dialog = MakeRoot("dialog", 0, 0, 100, 100, true);
    dialog->SetShownFlag(true);
    // Posted before the loop starts, so that the loop itself takes the message out of the queue.
    headless->PostMessage(WindowOf(dialog), KWin::WM_CLOSE, 0, 0);
    std::atomic<bool> done{false};
    KWindowSystemMSWindows* s = system.get();
    // Waits at most 200 times 10 ms, about two seconds. If the loop still runs then, it is ended
    // with 99, which turns a hang into a failed result check below.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load())
            s->EndModal(dialog, 99);  // the loop did not end by itself
    });
    system->RunModal(dialog);
    // Set before the join, so the watchdog leaves its wait at its next look and does not end a
    // dialog that has already finished.
    done = true;
    watchdog.join();
    EXPECT_EQ(dialog->GetModalResult(), 0);
    EXPECT_EQ(dialog->closes, 0);

    // Shown without a modal loop (a modeless window): it closes as its caption's Close button
    // closes it, and no end message is left for a loop.
    EventControl* shown = MakeRoot("shown", 200, 0, 100, 100, true);
    // This flag separates this part from the last one: MakeRoot shows the system window but does
    // not set the control's shown flag itself.
    shown->SetShownFlag(true);
    Send(shown, KWin::WM_CLOSE);
    DrainQueue();
    EXPECT_EQ(shown->closes, 1);
    EXPECT_EQ(shown->GetModalResult(), 0);

    // Not shown: the tree closes, owned windows first.
    EventControl* hidden = MakeRoot("hidden", 400, 0, 100, 100, true);
    EventControl* owned = MakeRoot("owned", 600, 0, 100, 100, false);
    hidden->GetOwnedWindows().Add(owned);
    owned->SetOwnerWindow(hidden);
    Send(hidden, KWin::WM_CLOSE);
    EXPECT_EQ(hidden->closes, 1);
    EXPECT_EQ(owned->closes, 1);
    EXPECT_FALSE(headless->IsWindowVisible(WindowOf(hidden)));
    EXPECT_FALSE(headless->IsWindowVisible(WindowOf(owned)));
    // Owner and owned window point at each other; both directions are cut before the fixture
    // releases the controls.
    hidden->GetOwnedWindows().Clear();
    owned->SetOwnerWindow(nullptr);
}

TEST_F(Procedure, CloseOfAWindowShownOverItsOwnerEndsItsRunWithResultTwo)
{
    EventControl* owner = MakeRoot("owner", 0, 0, 100, 100, true);
    EventControl* dialog = MakeRoot("dialog", 200, 0, 100, 100, true);
    owner->GetOwnedWindows().Add(dialog);
    dialog->SetOwnerWindow(owner);
    // Unlike the owned window of the previous test, this one is marked as shown over its owner,
    // and that is why a result is expected besides the close.
    dialog->SetShownOverOwnerFlag(true);
    dialog->SetShownFlag(true);
    // The owner's tree closes (its shown flag is clear): the dialog ends its run with result 2,
    // then goes with its owner, keeping that first result.
    Send(owner, KWin::WM_CLOSE);
    EXPECT_EQ(dialog->GetModalResult(), 2);
    EXPECT_EQ(dialog->closes, 1);
    EXPECT_EQ(owner->closes, 1);
    owner->GetOwnedWindows().Clear();
    dialog->SetOwnerWindow(nullptr);
}

TEST_F(Procedure, DroppedFilesArriveWholeAndNormalisedAtTheAcceptingControl)
{
    EventControl* root = MakeRoot("root", 100, 100, 200, 200, true);
    EventControl* taker = MakeChild(root, "taker", 0, 0, 100, 100);
    // The drop at screen (115, 115) is client point (15, 15), inside both inner and taker. Inner
    // never gets the accept flag, so the files must go to taker without inner being asked; it
    // would record them even when declining.
    EventControl* inner = MakeChild(taker, "inner", 10, 10, 20, 20);
    inner->takesDrops = false;
    taker->SetAcceptDropsFlag(true);
    root->SetAcceptDropsFlag(true);
    // 1 + 1995 + 4 = 2000 characters, far beyond the 260 of MAX_PATH, so a fixed buffer of that
    // length would cut the name.
    const std::string longName = "/" + std::string(1995, 'd') + ".txt";
    ASSERT_EQ(longName.size(), 2000u);
    const std::vector<std::string> paths = {"/tmp/a/../b.txt", "/x//y/./z.wav", longName};

    // The window takes drops once a paint has brought its acceptance up to date.
    EXPECT_FALSE(headless->DropFiles(KWin::Point{115, 115}, paths));
    DrainQueue();
    ASSERT_TRUE(headless->DropFiles(KWin::Point{115, 115}, paths));
    DrainQueue();
    EXPECT_EQ(taker->dropped, (std::vector<std::string>{"/tmp/b.txt", "/x/y/z.wav", longName}));
    EXPECT_TRUE(inner->dropped.empty());
    EXPECT_TRUE(root->dropped.empty());

    // Outside the accepting child the root takes them; a control that declines passes them up.
    ASSERT_TRUE(headless->DropFiles(KWin::Point{250, 250}, {"/a"}));
    DrainQueue();
    EXPECT_EQ(root->dropped, (std::vector<std::string>{"/a"}));
    taker->takesDrops = false;
    // Client point (50, 50) lies in taker but outside inner. Taker declines, so the base handler
    // passes the files up to root, and the empty path does not arrive with them.
    ASSERT_TRUE(headless->DropFiles(KWin::Point{150, 150}, {"/b", ""}));
    DrainQueue();
    EXPECT_EQ(root->dropped, (std::vector<std::string>{"/a", "/b"}));

    // Without acceptance a paint withdraws it.
    root->SetAcceptDropsFlag(false);
    // Acceptance follows the flag at a paint, so the whole window is invalidated to have one
    // delivered by the drain.
    headless->InvalidateRect(WindowOf(root), nullptr);
    DrainQueue();
    EXPECT_FALSE(headless->DropFiles(KWin::Point{150, 150}, {"/c"}));
}

// The writer stops halfway, with left green and right still in the old colour, while this thread
// sends a paint. A paint that did not wait for the tree would leave pixel 30 in the old colour.
TEST_F(Procedure, PaintWaitsForAWriterThatHoldsTheTreeAndShowsAllOfItsChange)
{
    EventControl* root = MakeRoot("root", 0, 0, 40, 20, true);
    EventControl* left = MakeChild(root, "left", 0, 0, 20, 20);
    EventControl* right = MakeChild(root, "right", 20, 0, 20, 20);
    left->colour = right->colour = 0xFF0000FFu;
    DrainQueue();
    const KWin::Handle window = WindowOf(root);
    ASSERT_EQ(headless->GetScreenImage(window)[30], 0xFF0000FFu);

    std::atomic<bool> holding{false};
    // Reports a lock order conflict: if the paint kept the paint lock while waiting for the tree,
    // the writer's attempt would give up after 2000 ms and set this, instead of both threads
    // waiting for ever.
    std::atomic<bool> paintLockTimedOut{false};
    KWindowSystemMSWindows* s = system.get();
    // Marks the whole control as needing a repaint; the edges are inclusive, so a width of 20
    // gives 0 to 19.
    auto mark = [](KControl* c) {
        c->GetPendingInvalidRect() = KRect{0, 0, c->GetSizeX() - 1, c->GetSizeY() - 1};
        c->PendingFlag() = 1;
    };
    std::thread writer([&] {
        KControl::TreeLock tree(root, KControl::TreeLockExclusive);
        left->colour = 0xFF00FF00u;
        mark(left);
        // Raised once the tree is locked and the first half changed, so the paint cannot arrive
        // before the writer. The sleep after it gives the paint time to run into the lock.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The writer's own order: the paint lock after the tree lock.
        if (s->GetPaintLock().Lock(2000) != 0)
            paintLockTimedOut = true;
        else
            s->GetPaintLock().Unlock();
        right->colour = 0xFF00FF00u;
        mark(right);
    });
    while (!holding.load())
        std::this_thread::yield();
    headless->InvalidateRect(window, nullptr);
    EXPECT_EQ(headless->SendMessage(window, KWin::WM_PAINT, 0, 0), 0);
    writer.join();
    EXPECT_FALSE(paintLockTimedOut.load());
    const std::vector<uint32_t>& image = headless->GetScreenImage(window);
    // Both pixels are in the first row of the 40 wide image: 5 belongs to left, 30 to right.
    EXPECT_EQ(image[5], 0xFF00FF00u);
    EXPECT_EQ(image[30], 0xFF00FF00u);
}

TEST_F(Procedure, PaintRefusedDuringAnotherThreadsCountedOperationIsPaintedLater)
{
    EventControl* root = MakeRoot("root", 0, 0, 20, 10, true);
    root->colour = 0xFF123456u;
    const KWin::Handle window = WindowOf(root);
    std::atomic<bool> holding{false}, release{false};
    KWindowSystemMSWindows* s = system.get();
    std::thread other([&] {
        // The count is held until the lambda returns, so the refusal below does not depend on
        // timing.
        MessageLoopCounter::Guard counted(s->GetMessageLoopCounter(), false);
        holding = true;
        while (!release.load())
            std::this_thread::yield();
    });
    while (!holding.load())
        std::this_thread::yield();
    // The answer is 1 here, against 0 for a paint that was carried out. The update rectangle must
    // survive the refusal, since it is what brings the later paint.
    EXPECT_EQ(headless->SendMessage(window, KWin::WM_PAINT, 0, 0), 1);
    EXPECT_FALSE(headless->GetUpdateRect(window).IsEmpty());
    EXPECT_EQ(headless->GetScreenImage(window)[0], 0u);
    release = true;
    // Setting release does not yet end the count; after the join the guard is certainly gone and
    // the queue can be drained.
    other.join();
    DrainQueue();
    EXPECT_EQ(headless->GetScreenImage(window)[0], 0xFF123456u);
    EXPECT_TRUE(headless->GetUpdateRect(window).IsEmpty());
}

TEST_F(Procedure, TimerTicksReachOnlyLiveControls)
{
    EventControl* root = MakeRoot("root", 0, 0, 100, 100, true);
    EventControl* child = MakeChild(root, "ticker", 0, 0, 10, 10);
    system->SetTimer(child, 10);
    headless->AdvanceTime(10);
    DrainQueue();
    EXPECT_EQ(KWindowTest::TheJournal().timerTicks["ticker"], 1);
    // The child goes while its timer is still set. The next 50 ms would be five more intervals,
    // yet the count must stay at 1.
    delete child;
    headless->AdvanceTime(50);
    DrainQueue();
    EXPECT_EQ(KWindowTest::TheJournal().timerTicks["ticker"], 1);
    // Identifiers that no timer has are ignored (they are never addresses).
    for (uintptr_t id : {uintptr_t(0), uintptr_t(1), reinterpret_cast<uintptr_t>(root), ~uintptr_t(0)})
        EXPECT_EQ(Send(root, KWin::WM_TIMER, id), 0);
    // The root's own address was among the identifiers sent, so a procedure that took the
    // identifier for a control pointer would have ticked it.
    EXPECT_EQ(KWindowTest::TheJournal().timerTicks["root"], 0);
}

TEST_F(Procedure, PrivateMessagesShowHideAndInvalidateOnlyControlsOfTheWindow)
{
    EventControl* root = MakeRoot("root", 0, 0, 100, 100, true);
    const KWin::Handle window = WindowOf(root);
    headless->PostMessage(window, KWindowSystemMSWindows::MessageHide, 0, 0);
    DrainQueue();
    EXPECT_FALSE(headless->IsWindowVisible(window));
    headless->PostMessage(window, KWindowSystemMSWindows::MessageShow, 0, 0);
    DrainQueue();
    EXPECT_TRUE(headless->IsWindowVisible(window));
    // A control that went before its posted invalidation arrived is not touched.
    auto* gone = new EventControl(root, "gone");
    headless->PostMessage(window, KWindowSystemMSWindows::MessageInvalidate, 0, reinterpret_cast<intptr_t>(gone));
    // The message now holds a dangling pointer, so the procedure has to compare it with the
    // controls of the window before using it. The drain count shows that the message really was
    // handled.
    delete gone;
    EXPECT_GT(DrainQueue(), 0);
    EventControl* child = MakeChild(root, "child", 0, 0, 10, 10);
    headless->PostMessage(window, KWindowSystemMSWindows::MessageInvalidate, 0, reinterpret_cast<intptr_t>(child));
    EXPECT_GT(DrainQueue(), 0);
}

TEST_F(Procedure, QueuedWorkRunsAfterAMessageOutsideCountedOperations)
{
    EventControl* root = MakeRoot("root", 0, 0, 100, 100, true);
    root->OnNotify().AddHandler(root, &EventControl::Notified);
    struct Case
    {
        uint32_t message;
        bool counted;
        int runs;
    };
    // A wake and an ordinary message run the queued notification once, while the hit test and the
    // erase request leave it queued. The last case repeats the wake inside a counted operation,
    // where the work has to wait.
    const Case cases[] = {{KWindowSystemMSWindows::MessageWake, false, 1},
                          {KWin::WM_NCHITTEST, false, 0},
                          {KWin::WM_ERASEBKGND, false, 0},
                          {KWin::WM_USER, false, 1},
                          {KWindowSystemMSWindows::MessageWake, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        root->notifications = 0;
        root->PostNotify();
        {
            // The pointer makes the guard optional, and the inner block ends it before the queue
            // is processed by hand below.
            std::unique_ptr<MessageLoopCounter::Guard> counted;
            if (c.counted)
                counted = std::make_unique<MessageLoopCounter::Guard>(system->GetMessageLoopCounter(), false);
            Send(root, c.message);
        }
        EXPECT_EQ(root->notifications, c.runs);
        KGetEventProcessor()->ProcessEvents();
        // The total is 1 in every case: work held back was not lost, and work already done by the
        // message is not run a second time.
        EXPECT_EQ(root->notifications, 1);
    }
}

}  // namespace
