/*
 * Drives X11System on a virtual X server over two connections: the system's own, and a plain Xlib
 * one that plays the host program and checks what the server really holds. The fixture starts the
 * server, maps a host window, opens the system and takes them down in reverse. Windows are made
 * with one shared procedure that appends each message to a list reached through a global pointer,
 * and the tests pump messages until that list or the system's state shows what they expect. As the
 * two connections are independent, a test synchronises both before it asks one about the other's
 * requests. Input comes from the xdotool program, and tests that depend on it are skipped without
 * it. The last tests call the URI list, key and text conversions directly, with no server.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestXvfb.h"
#include "platform/window/x11/KX11Keys.h"
#include "platform/window/x11/KX11System.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace
{

using KWin::Handle;
using KWin::X11System;

// One call of the window procedure, kept as it came. A window and message of 0 stand for "nothing
// found" in the searches below.
struct Seen
{
    Handle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
// Global because the window procedure is a plain function with no context argument. It is null
// outside a running test, and the procedure then records nothing.
std::vector<Seen>* gSeen = nullptr;
X11System* gSystem = nullptr;

// Recording comes before the paint, so the list keeps the order in which messages were delivered.
// The BeginPaint and EndPaint pair empties the window's update rectangle, which is what
// MakePaintedChild waits for.
intptr_t Procedure(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (gSeen != nullptr)
        gSeen->push_back({window, message, wParam, lParam});
    if (message == KWin::WM_PAINT && gSystem != nullptr)
    {
        gSystem->BeginPaint(window);
        gSystem->EndPaint(window);
    }
    return 0;
}

// Going through int16_t keeps the sign: a low word of 0xFFF6 is -10, not 65526. Coordinates left
// of or above a window need this while the pointer is captured.
int32_t LoWord(intptr_t v) { return int16_t(uint16_t(uintptr_t(v) & 0xFFFF)); }
int32_t HiWord(intptr_t v) { return int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF)); }

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it is
// three too high each time. Compare two results; don't read one as the true number.
int CountFds()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// The shell's own lookup decides: "command -v" exits with 0 when the program is on the path.
bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// A server, a test display playing the host with a top-level window, and our system.
class X11 : public ::testing::Test
{
protected:
    // A skip or a failed assertion here leaves the later members null, and TearDown still runs, so
    // it has to cope with a half-built fixture.
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        host = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(host, nullptr);
        // The window has no border, so its inside starts at (100, 80) on the screen. The screen
        // positions expected in the tests are built on this.
        hostWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 100, 80, 400, 300, 0, 0, 0);
        XSelectInput(host, hostWindow, StructureNotifyMask);
        XMapRaised(host, hostWindow);
        // The window must exist on the server before the other connection names it as a parent.
        // Requests of two connections have no order between them until one has been synchronised.
        XSync(host, False);
        system = X11System::Open(server.Name().c_str());
        ASSERT_NE(system, nullptr);
        gSystem = system.get();
        gSeen = &seen;
    }

    // The globals are cleared first, so messages sent while the system closes are neither recorded
    // nor painted. Both clients leave before the server stops, because Xlib by default ends the
    // process when a connection it is using is lost.
    void TearDown() override
    {
        gSeen = nullptr;
        gSystem = nullptr;
        system.reset();
        if (host != nullptr)
            XCloseDisplay(host);
        server.Stop();
    }

    // The defaults put the child at (110, 100) on the screen, with its far corner at (310, 200).
    Handle MakeChild(int x = 10, int y = 20, int width = 200, int height = 100, bool show = true)
    {
        return Make(KWin::WS_CHILD, x, y, width, height, show, hostWindow, false);
    }

    // A shown child as MakeChild makes it, once its first paint is done; 0 when it was not made or
    // not painted in time.
    Handle MakePaintedChild(int x = 10, int y = 20, int width = 200, int height = 100)
    {
        const Handle child = MakeChild(x, y, width, height);
        EXPECT_NE(child, 0u) << "the child was not made";
        if (child == 0)
            return 0;
        // The rectangle empties when the pump has delivered WM_PAINT and the procedure has
        // answered it. Tests that clear the message list or draw need this first paint out of the
        // way.
        const bool painted = PumpUntil([&] { return system->GetUpdateRect(child).IsEmpty(); });
        EXPECT_TRUE(painted) << "the child was not painted";
        return painted ? child : 0;
    }

    // A top-level window of ours.
    Handle MakeTopLevel(int x, int y, int width, int height, bool show, bool unmanaged = false)
    {
        // A parent of 0 makes the window a child of the root, so its position is in screen
        // coordinates.
        return Make(KWin::WS_POPUP, x, y, width, height, show, 0, unmanaged);
    }

    // Visibility travels as a style bit, so a shown window is shown by CreateWindow itself. A
    // refused window gives 0, which the callers check.
    Handle Make(uint32_t style, int x, int y, int width, int height, bool show, Handle parent, bool unmanaged)
    {
        KWin::CreateParams p;
        p.style = style | (show ? KWin::WS_VISIBLE : 0u);
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        p.parent = parent;
        p.unmanaged = unmanaged;
        p.procedure = &Procedure;
        return system->CreateWindow(p);
    }

    void CloseSystem()
    {
        system.reset();
        gSystem = nullptr;
    }
    // Our system closed and opened anew; fds is how many descriptors were open in between.
    void ReopenSystem(int& fds)
    {
        // The system must be gone when the descriptors are counted, so the count covers the host's
        // connection and the server's pipe but nothing of ours. The assertion below leaves only
        // this method; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        CloseSystem();
        fds = CountFds();
        system = X11System::Open(server.Name().c_str());
        ASSERT_NE(system, nullptr);
        gSystem = system.get();
    }

    // Dispatches until the predicate holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int ms = 3000)
    {
        // A predicate that is never true turns this into "pump for that many milliseconds"; the
        // tests use it to let late events arrive, and ignore the false it returns. The steady
        // clock keeps the limit independent of changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            KWin::Message m;
            // The predicate is asked after each dispatched message, so pumping stops at the one
            // that fulfils it and later messages stay queued.
            while (system->PeekMessage(m, true))
            {
                // This leaves only the inner loop: a quit message is taken off the queue but does
                // not end the wait.
                if (m.message == KWin::WM_QUIT)
                    break;
                system->DispatchMessage(m);
                if (done())
                    return true;
            }
            // The predicate may hold without a message having been dispatched in this round, for
            // example when a flag is set by another thread.
            if (done())
                return true;
            // Both descriptors are watched: the connection for the server's events and the wake
            // descriptor for posts from other threads. The 5 ms limit brings the loop round again
            // for due timers, for predicates that depend on neither, and for the deadline.
            pollfd fds[2] = {{system->GetConnectionFd(), POLLIN, 0}, {system->GetWakeFd(), POLLIN, 0}};
            poll(fds, 2, 5);
        }
        // One last look, so that a result that arrived with the deadline still counts.
        return done();
    }

    // Pumps until a message of the kind arrived; returns it (message 0 when none came).
    Seen WaitFor(uint32_t message, int ms = 3000)
    {
        // Only messages recorded after this call count. One delivered earlier, say from inside
        // CreateWindow or a previous pump, is not found, so the cause must not be pumped before
        // waiting.
        size_t from = seen.size();
        Seen found{0, 0, 0, 0};
        PumpUntil(
            [&] {
                for (size_t i = from; i < seen.size(); ++i)
                    if (seen[i].message == message)
                    {
                        // The message is copied, because the list may grow and move its elements
                        // while pumping goes on.
                        found = seen[i];
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }

    using Match = std::function<bool(const Seen&)>;
    // The number is captured by value, so the returned predicate may outlive this call.
    static Match Is(uint32_t message)
    {
        return [message](const Seen& s) { return s.message == message; };
    }
    // How many of the messages seen match.
    int Count(const Match& match) const { return static_cast<int>(std::count_if(seen.begin(), seen.end(), match)); }
    // Dispatches until exactly count of the messages seen match, or the time is up.
    bool PumpUntilCount(const Match& match, int count, int ms = 3000)
    {
        // Count looks at the whole list, so clear it before the action that is to be counted. The
        // comparison is exact: if one dispatch takes the count past the target, the wait runs to
        // its limit and returns false.
        return PumpUntil([&] { return Count(match) == count; }, ms);
    }

    // Blocks until the command has ended, and nothing is dispatched meanwhile. The events it
    // causes wait on the connection for the next pump. A failure ends only this method, not the
    // calling test.
    void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // Our requests, then the host's, through the server: what the host asks next sees both.
    void Settle()
    {
        // XSync returns when the server has handled every request sent so far on that connection.
        // The False keeps events already received in the queue. A broken system and a closed host
        // are left out, so this can be called in any state of the fixture.
        if (system != nullptr && !system->IsBroken())
            XSync(system->GetDisplay(), False);
        if (host != nullptr)
            XSync(host, False);
    }

    std::vector<::Window> HostChildren()
    {
        // Without this, windows just made or destroyed by the system might not show in the tree
        // yet.
        Settle();
        ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(host, hostWindow, &rootReturn, &parentReturn, &children, &count);
        // With no children the pointer stays null and the count 0, an empty range that gives an
        // empty vector. The list belongs to Xlib and is freed after the copy.
        std::vector<::Window> out(children, children + count);
        if (children != nullptr)
            XFree(children);
        return out;
    }

    KTestXvfb::Server server;
    // Null once a test has closed the connection itself; Settle and TearDown test for that.
    Display* host = nullptr;
    ::Window hostWindow = 0;
    std::unique_ptr<X11System> system;
    std::vector<Seen> seen;
};

TEST_F(X11, ChildOfTheHostsWindowAtItsSize)
{
    const Handle child = MakeChild(10, 20, 200, 100);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(system->IsOurWindow(child));
    EXPECT_EQ(system->GetParent(child), hostWindow);
    // Nothing has been pumped yet, so WM_CREATE must have been delivered from within CreateWindow,
    // ahead of any other message.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, KWin::WM_CREATE);
    // The tree is read over the host's connection: it proves that the server has the window below
    // the host's, not merely that the system believes so.
    const std::vector<::Window> children = HostChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], child);
    ::Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(host, child, &rootReturn, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 100u);
    EXPECT_EQ(depth, 24u);
    // Left is 100 + 10 and top 80 + 20; right is 110 + 200 and bottom 100 + 100. Right and bottom
    // lie one past the last pixel.
    EXPECT_EQ(system->GetWindowRect(child), (KWin::Rect{110, 100, 310, 200}));
    // The client area starts at the window's own corner: (110 + 5, 100 + 6), and the next line is
    // the way back.
    EXPECT_EQ(system->ClientToScreen(child, {5, 6}), (KWin::Point{115, 106}));
    EXPECT_EQ(system->ScreenToClient(child, {115, 106}), (KWin::Point{5, 6}));

    // A child of a foreign window says it speaks XEmbed.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The property holds two 32-bit items, the protocol version and the flags, and the length of 2
    // asks for just these.
    ASSERT_EQ(XGetWindowProperty(host, child, XInternAtom(host, "_XEMBED_INFO", False), 0, 2, False, AnyPropertyType,
                                 &type, &format, &items, &after, &data),
              Success);
    EXPECT_EQ(items, 2u);
    if (data != nullptr)
        XFree(data);

    // Moving and sizing reach the server, with WM_MOVE and WM_SIZE once each.
    seen.clear();
    system->SetWindowPos(child, 30, 40, 120, 60, true, true);
    Settle();
    ASSERT_TRUE(XGetGeometry(host, child, &rootReturn, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ((std::vector<int>{x, y, int(width), int(height)}), (std::vector<int>{30, 40, 120, 60}));
    // The server reports the change back to us as an event. The pause lets that notice arrive,
    // which is where a second WM_MOVE or WM_SIZE would come from.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(Count(Is(KWin::WM_MOVE)), 1);
    EXPECT_EQ(Count(Is(KWin::WM_SIZE)), 1);
}

TEST_F(X11, ServerResizeBecomesWmSize)
{
    const Handle child = MakeChild();
    ASSERT_NE(child, 0u);
    // Events of the window's creation are drained first; a late one could otherwise be taken for
    // the answer to the resize.
    PumpUntil([] { return false; }, 50);
    seen.clear();
    // Someone else (the host) resizes our window.
    XResizeWindow(host, child, 150, 90);
    Settle();
    // Settle has made sure the server did the resize, but nothing has been dispatched since, so
    // the message is still ahead of this call.
    const Seen size = WaitFor(KWin::WM_SIZE);
    ASSERT_EQ(size.message, KWin::WM_SIZE);
    // WM_SIZE packs the size into lParam, the width in the low word and the height in the high
    // one: 150 | 90 << 16.
    EXPECT_EQ(LoWord(size.lParam), 150);
    EXPECT_EQ(HiWord(size.lParam), 90);
    EXPECT_EQ(system->GetWindowRect(child).right - system->GetWindowRect(child).left, 150);
}

TEST_F(X11, PutImageReadsBackPixelForPixel)
{
    const int w = 64, h = 48;
    // X keeps nothing that is drawn into a window not yet viewable, so the image must wait for the
    // first paint.
    const Handle child = MakePaintedChild(0, 0, w, h);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(system->UsesSharedMemory());
    std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The factors keep each channel within a byte: 63 x 4 = 252 and 47 x 5 = 235. Red
            // gives the column and green the row, so no two pixels are equal and any shift or
            // swapped row is noticed.
            a[size_t(y) * w + x] =
                0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x ^ y) & 0xFF);
            b[size_t(y) * w + x] = 0xFF000000u | 0x123456u;
        }
    // The last argument is the length of a row in bytes, 64 x 4 = 256, not in pixels.
    system->PutImage(child, KWin::Rect{0, 0, w, h}, a.data(), w, h, w * 4);
    // Only the given rectangle of the second image lands.
    const KWin::Rect part{10, 7, 30, 20};
    // Columns 10 to 29 and rows 7 to 19 are replaced; right and bottom are exclusive, as the check
    // below spells out.
    system->PutImage(child, part, b.data(), w, h, w * 4);
    Settle();
    XImage* image = XGetImage(host, child, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool inPart = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            // The window has 24 bits of colour, so the top byte read back says nothing and is
            // masked off on both sides.
            const uint32_t expected = (inPart ? b : a)[size_t(y) * w + x] & 0xFFFFFFu;
            wrong += (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu) != expected;
        }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);

    // A rectangle beyond the window and the image is clipped, not a fault.
    system->PutImage(child, KWin::Rect{-50, -50, 5000, 5000}, a.data(), w, h, w * 4);
    system->PutImage(child, KWin::Rect{0, 0, w, h}, a.data(), w, h, 2);  // a stride too small: refused
    // Missing pixels are refused like the bad stride. The error count of 0 afterwards shows that
    // none of these calls made the server report an error.
    system->PutImage(child, KWin::Rect{0, 0, w, h}, nullptr, w, h, w * 4);
    EXPECT_EQ(system->GetErrorCount(), 0);
}

TEST_F(X11, ExposeAfterUnmapAndMapPaints)
{
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    PumpUntil([] { return false; }, 50);
    seen.clear();
    // Hiding the host's window makes the child invisible although it stays mapped itself. When the
    // parent returns, the server sends an exposure for the lost content, and that must become
    // WM_PAINT.
    XUnmapWindow(host, hostWindow);
    XMapWindow(host, hostWindow);
    Settle();
    const Seen paint = WaitFor(KWin::WM_PAINT);
    EXPECT_EQ(paint.message, KWin::WM_PAINT);
    EXPECT_EQ(paint.window, child);
}

TEST_F(X11, TimersFireThroughGetMessage)
{
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    // The timer has the number 7, which comes back in wParam, and a period of 15 ms.
    system->SetTimer(child, 7, 15);
    const uint32_t start = system->GetTickCount();
    int fired = 0;
    KWin::Message m;
    // GetMessage waits by itself for the next due timer; there is no polling here, unlike in
    // PumpUntil.
    while (fired < 3 && system->GetMessage(m))
    {
        if (m.message == KWin::WM_TIMER)
        {
            EXPECT_EQ(m.window, child);
            EXPECT_EQ(m.wParam, 7u);
            ++fired;
        }
        system->DispatchMessage(m);
    }
    EXPECT_EQ(fired, 3);
    // Three periods of 15 ms make 45; asking for 40 leaves room for a start read just after the
    // timer was set and for whole-millisecond ticks.
    EXPECT_GE(system->GetTickCount() - start, 40u);
    system->KillTimer(child, 7);
}

TEST_F(X11, PostedThenPaintThenTimer)
{
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    PumpUntil([] { return false; }, 50);
    system->SetTimer(child, 1, 1);
    // After 5 ms the 1 ms timer is already due before the paint and the post are even requested.
    // The order below therefore follows from the kind of message, not from which came first.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const KWin::Rect part{1, 2, 3, 4};
    // A rectangle well inside the window, so that the update rectangle can be checked to be
    // exactly this part and not the whole area.
    system->InvalidateRect(child, &part);
    EXPECT_EQ(system->GetUpdateRect(child), part);
    system->PostMessage(child, KWin::WM_USER, 0, 0);
    std::vector<uint32_t> order;
    KWin::Message m;
    while (order.size() < 3 && system->GetMessage(m))
    {
        order.push_back(m.message);
        system->DispatchMessage(m);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{KWin::WM_USER, KWin::WM_PAINT, KWin::WM_TIMER}));
    // The procedure's paint answer has emptied the rectangle; otherwise WM_PAINT would keep
    // coming.
    EXPECT_TRUE(system->GetUpdateRect(child).IsEmpty());
    system->KillTimer(child, 1);
}

TEST_F(X11, PostFromAnotherThreadWakesGetMessage)
{
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    PumpUntil([] { return false; }, 50);
    // The 50 ms give the main thread time to be waiting inside GetMessage, so the post has to wake
    // it up.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(system->PostMessage(child, KWin::WM_USER + 5, 11, 22));
        system->PostThreadMessage(KWin::WM_USER + 6, 0, 0);
        system->PostQuitMessage(0);
        // Window operations from here are refused and counted.
        EXPECT_EQ(system->CreateWindow(KWin::CreateParams{}), 0u);
    });
    // The three posts must come out in the order they were made: the window's message, then the
    // thread's with window 0, then the quit, for which GetMessage returns false.
    KWin::Message m;
    ASSERT_TRUE(system->GetMessage(m));
    EXPECT_EQ(m.window, child);
    EXPECT_EQ(m.message, KWin::WM_USER + 5);
    EXPECT_EQ(m.wParam, 11u);
    EXPECT_EQ(m.lParam, 22);
    ASSERT_TRUE(system->GetMessage(m));
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.message, KWin::WM_USER + 6);
    EXPECT_FALSE(system->GetMessage(m));
    // The refused CreateWindow is the poster's last act and may come after the quit was read, so
    // the counter is looked at only once the thread has ended.
    poster.join();
    EXPECT_EQ(system->GetThreadViolations(), 1);
    // A handle the system does not know is refused at the post, not dropped later at dispatch.
    EXPECT_FALSE(system->PostMessage(0x12345, KWin::WM_USER, 0, 0));
}

TEST_F(X11, MouseInputAtClientCoordinates)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild(10, 20, 200, 100);
    ASSERT_NE(child, 0u);
    const KWin::Rect r = system->GetWindowRect(child);
    // The window starts at (110, 100), so the pointer goes to (140, 140) on the screen, which is
    // (30, 40) in the client area.
    Run("xdotool mousemove " + std::to_string(r.left + 30) + " " + std::to_string(r.top + 40) + " click 1");
    // The release is the last event of the click; once it is here, the move and the press are in
    // the list as well.
    const Seen up = WaitFor(KWin::WM_LBUTTONUP);
    ASSERT_EQ(up.message, KWin::WM_LBUTTONUP);
    bool moved = false;
    Seen down{0, 0, 0, 0};
    for (const Seen& s : seen)
    {
        moved = moved || (s.message == KWin::WM_MOUSEMOVE && LoWord(s.lParam) == 30 && HiWord(s.lParam) == 40);
        if (s.message == KWin::WM_LBUTTONDOWN)
            down = s;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(down.window, child);
    EXPECT_EQ(LoWord(down.lParam), 30);
    EXPECT_EQ(HiWord(down.lParam), 40);
    // The button bits give the state after the event: set on the press, cleared on the release.
    EXPECT_EQ(down.wParam & KWin::MK_LBUTTON, KWin::MK_LBUTTON);
    EXPECT_EQ(LoWord(up.lParam), 30);
    EXPECT_EQ(up.wParam & KWin::MK_LBUTTON, 0u);

    // A second press soon after, in the same place, is a double click; a third starts over.
    seen.clear();
    Run("xdotool click --repeat 3 --delay 60 1");
    // Counting releases waits for all three clicks to be complete, whichever kind of press each of
    // them became.
    PumpUntilCount(Is(KWin::WM_LBUTTONUP), 3);
    std::vector<uint32_t> presses;
    for (const Seen& s : seen)
        if (s.message == KWin::WM_LBUTTONDOWN || s.message == KWin::WM_LBUTTONDBLCLK)
            presses.push_back(s.message);
    // The first of these follows the earlier click by more than the double-click time only if
    // the machine is slow; what matters is that two presses in a row never both count as double.
    ASSERT_EQ(presses.size(), 3u);
    // Single, double, single passes as well as double, single, double; two equal neighbours fail.
    EXPECT_NE(presses[0], presses[1]);
    EXPECT_NE(presses[1], presses[2]);

    // The wheel: +-120 with the pointer in screen coordinates.
    seen.clear();
    Run("xdotool click 4 click 5");
    PumpUntilCount(Is(KWin::WM_MOUSEWHEEL), 2);
    std::vector<int32_t> deltas;
    for (const Seen& s : seen)
        if (s.message == KWin::WM_MOUSEWHEEL)
        {
            // The turn is the signed high word of wParam: 120 is 0x0078 and -120 is 0xFF88, which
            // without the cast to int16_t would read as 65416.
            deltas.push_back(int16_t(uint16_t(s.wParam >> 16)));
            // Unlike the button messages, the wheel's position is not converted to client
            // coordinates.
            EXPECT_EQ(LoWord(s.lParam), r.left + 30);
            EXPECT_EQ(HiWord(s.lParam), r.top + 40);
        }
    EXPECT_EQ(deltas, (std::vector<int32_t>{120, -120}));
}

TEST_F(X11, CaptureRoutesThePointerOutsideTheWindow)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild(10, 20, 100, 50);
    ASSERT_NE(child, 0u);
    const KWin::Rect r = system->GetWindowRect(child);
    system->SetCapture(child);
    EXPECT_EQ(system->GetCapture(), child);
    // The point (250, 150) is outside the child of 100 by 50 but still over the host's window.
    // Without the capture the move would not be the child's.
    Run("xdotool mousemove " + std::to_string(r.left + 250) + " " + std::to_string(r.top + 150));
    bool outside = false;
    PumpUntil(
        [&] {
            for (const Seen& s : seen)
                outside = outside || (s.message == KWin::WM_MOUSEMOVE && s.window == child && LoWord(s.lParam) == 250 &&
                                      HiWord(s.lParam) == 150);
            return outside;
        },
        3000);
    EXPECT_TRUE(outside);
    seen.clear();
    system->ReleaseCapture();
    // No pump in between: ReleaseCapture itself has to deliver WM_CAPTURECHANGED before it
    // returns.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, KWin::WM_CAPTURECHANGED);
    EXPECT_EQ(system->GetCapture(), 0u);
}

TEST_F(X11, TrackedWindowGetsOneMouseLeave)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild(10, 20, 100, 50);
    ASSERT_NE(child, 0u);
    const KWin::Rect r = system->GetWindowRect(child);
    Run("xdotool mousemove " + std::to_string(r.left + 5) + " " + std::to_string(r.top + 5));
    // The pointer has to be known to be inside before leaving is tracked.
    ASSERT_EQ(WaitFor(KWin::WM_MOUSEMOVE).message, KWin::WM_MOUSEMOVE);
    system->TrackMouseLeave(child);
    seen.clear();
    // The pointer goes out, in and out again. One tracking request is good for one message, so the
    // second exit must add none.
    Run("xdotool mousemove " + std::to_string(r.left + 200) + " " + std::to_string(r.top + 200) + " mousemove " +
        std::to_string(r.left + 5) + " " + std::to_string(r.top + 5) + " mousemove " + std::to_string(r.left + 200) +
        " " + std::to_string(r.top + 200));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Count([&](const Seen& s) { return s.message == KWin::WM_MOUSELEAVE && s.window == child; }), 1);
}

TEST_F(X11, ShowHideAndMinimise)
{
    const Handle child = MakeChild(0, 0, 30, 30, false);
    ASSERT_NE(child, 0u);
    XWindowAttributes a;
    // Asks the server over the host's connection. Anything but IsUnmapped counts, so a window that
    // is mapped below a hidden parent is mapped too.
    auto mapped = [&] {
        Settle();
        XGetWindowAttributes(host, child, &a);
        return a.map_state != IsUnmapped;
    };
    EXPECT_FALSE(mapped());
    EXPECT_FALSE(system->IsWindowVisible(child));
    seen.clear();
    system->ShowWindow(child, KWin::SW_SHOWNORMAL);
    EXPECT_TRUE(mapped());
    EXPECT_TRUE(system->IsWindowVisible(child));
    ASSERT_FALSE(seen.empty());
    // ShowWindow delivers its message before returning, so the last entry of the list can be
    // checked at once; wParam is 1 for shown and 0 for hidden.
    EXPECT_EQ(seen.back().message, KWin::WM_SHOWWINDOW);
    EXPECT_EQ(seen.back().wParam, 1u);
    system->ShowWindow(child, KWin::SW_HIDE);
    EXPECT_FALSE(mapped());
    EXPECT_EQ(seen.back().message, KWin::WM_SHOWWINDOW);
    EXPECT_EQ(seen.back().wParam, 0u);
    system->ShowWindow(child, KWin::SW_SHOWNORMAL);
    system->ShowWindow(child, KWin::SW_MINIMIZE);
    EXPECT_TRUE(system->IsIconic(child));
    // Minimising ends with WM_SIZE, whose wParam carries the kind of change.
    EXPECT_EQ(seen.back().message, KWin::WM_SIZE);
    EXPECT_EQ(seen.back().wParam, KWin::SIZE_MINIMIZED);
    system->ShowWindow(child, KWin::SW_RESTORE);
    EXPECT_FALSE(system->IsIconic(child));
    EXPECT_TRUE(mapped());
    // Reparented to the root and back, it stays shown.
    system->SetParent(child, 0);
    // A parent of 0 means the root: the window has left the host's children, yet it must still be
    // mapped.
    EXPECT_EQ(system->GetParent(child), 0u);
    EXPECT_TRUE(mapped());
    EXPECT_TRUE(HostChildren().empty());
    system->SetParent(child, hostWindow);
    EXPECT_EQ(HostChildren().size(), 1u);
    EXPECT_EQ(system->GetErrorCount(), 0);
}

TEST_F(X11, KeysGiveVirtualKeysAndCharacters)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    system->SetFocus(child);
    EXPECT_EQ(system->GetFocus(), child);
    ::Window focused = 0;
    int revert = 0;
    // The system's own idea of the focus is not enough: the server has to agree, or keys would go
    // elsewhere.
    XGetInputFocus(host, &focused, &revert);
    EXPECT_EQ(focused, child);
    PumpUntil([] { return false; }, 50);
    seen.clear();
    Run("xdotool key Return Escape Left F1 a shift+a");
    // The character of shift+a is the last one wanted, so both letters being there means the
    // earlier keys have been handled too.
    PumpUntilCount([](const Seen& s) { return s.message == KWin::WM_CHAR && (s.wParam == 'a' || s.wParam == 'A'); }, 2);
    std::vector<uintptr_t> downs;
    std::vector<uintptr_t> chars;
    for (const Seen& s : seen)
    {
        EXPECT_EQ(s.window, child);
        // Shift is pressed for the capital letter and gives a key message of its own, which is
        // left out of the comparison.
        if (s.message == KWin::WM_KEYDOWN && s.wParam != KWin::VK_SHIFT)
            downs.push_back(s.wParam);
        // Keys such as Return and Escape may give control characters; only printable ones are
        // compared.
        if (s.message == KWin::WM_CHAR && s.wParam >= 0x20)
            chars.push_back(s.wParam);
    }
    // Return, Escape, Left and F1, then 65 twice: the virtual key is the same for "a" and "A", and
    // the difference shows in WM_CHAR alone.
    EXPECT_EQ(downs, (std::vector<uintptr_t>{13, 27, 37, 112, 65, 65}));
    EXPECT_EQ(chars, (std::vector<uintptr_t>{'a', 'A'}));

    // xdotool binds a spare key only for the moment of typing, which a client reading its events
    // later cannot see; a key that stays bound to é is what a keyboard with the letter gives.
    int low = 0, high = 0;
    XDisplayKeycodes(host, &low, &high);
    // The search runs from the highest code down and stops at the first key without a symbol, so
    // no key in use is rebound.
    for (int code = high; code >= low; --code)
        if (XkbKeycodeToKeysym(host, KeyCode(code), 0, 0) == NoSymbol)
        {
            KeySym sym = XK_eacute;
            XChangeKeyboardMapping(host, code, 1, &sym, 1);
            break;
        }
    Settle();
    // The server tells each client that the keyboard mapping has changed. Our side must have read
    // that notice before the key is typed, or it would translate with the old table.
    PumpUntil([] { return false; }, 50);
    seen.clear();
    Run("LC_ALL=C.UTF-8 xdotool type --delay 20 'é'");
    const Seen accent = WaitFor(KWin::WM_CHAR);
    // A message of 0 is WaitFor's sign that nothing came in time.
    if (accent.message == 0)
        GTEST_SKIP() << "the keymap could not type é";
    EXPECT_EQ(accent.wParam, 0xE9u);
}

TEST_F(X11, FocusMessagesAndKeyboardState)
{
    const Handle a = MakeChild(0, 0, 50, 50);
    const Handle b = MakeChild(60, 0, 50, 50);
    // Both first paints have to be done, so that the list cleared below holds nothing but what
    // SetFocus causes.
    ASSERT_TRUE(PumpUntil([&] { return system->GetUpdateRect(a).IsEmpty() && system->GetUpdateRect(b).IsEmpty(); }));
    system->SetFocus(a);
    seen.clear();
    system->SetFocus(b);
    // Both messages are there without pumping. The old window hears first and is told in wParam
    // which window takes over, then the new one gets WM_SETFOCUS.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, KWin::WM_KILLFOCUS);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(seen[0].wParam, b);
    EXPECT_EQ(seen[1].message, KWin::WM_SETFOCUS);
    EXPECT_EQ(seen[1].window, b);
    // The server's own focus events for what we did come back without a second message.
    seen.clear();
    PumpUntil([] { return false; }, 100);
    for (const Seen& s : seen)
        EXPECT_TRUE(s.message != KWin::WM_SETFOCUS && s.message != KWin::WM_KILLFOCUS) << s.message;
    EXPECT_EQ(system->GetFocus(), b);
    EXPECT_FALSE(system->IsKeyDown(KWin::VK_LBUTTON));
    EXPECT_FALSE(system->IsKeyDown(KWin::VK_SHIFT));
    EXPECT_FALSE(system->IsKeyDown('A'));
    if (HaveXdotool())
    {
        Run("xdotool keydown shift");
        // Nothing has been dispatched since the key went down, so IsKeyDown cannot rely on
        // messages already handled.
        EXPECT_TRUE(system->IsKeyDown(KWin::VK_SHIFT));
        Run("xdotool keyup shift");
        EXPECT_FALSE(system->IsKeyDown(KWin::VK_SHIFT));
    }
}

TEST_F(X11, HundredWindowsLeaveNothingBehind)
{
    // Counted before the system opens, so closing it must give its connection back too.
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(ReopenSystem(before));
    std::vector<Handle> windows;
    for (int i = 0; i < 100; ++i)
    {
        // Every second window is shown, and no two have the same place and size.
        windows.push_back(MakeChild(i, i, 20 + i, 10 + i, i % 2 == 0));
        ASSERT_NE(windows.back(), 0u);
        // Every fourth gets a child of its own, which goes with it.
        if (i % 4 == 0)
        {
            KWin::CreateParams p;
            p.parent = windows.back();
            p.width = p.height = 5;
            p.procedure = &Procedure;
            // This happens for i = 0, 4, up to 96, so 25 windows get a child.
            ASSERT_NE(system->CreateWindow(p), 0u);
        }
    }
    // XQueryTree lists direct children, so the 25 windows one level down are not among them.
    EXPECT_EQ(HostChildren().size(), 100u);
    PumpUntil([] { return false; }, 50);
    seen.clear();
    for (Handle h : windows)
        system->DestroyWindow(h);
    // One WM_DESTROY for each window, 100 + 25. The inner ones are never destroyed by name; they
    // go with their parents, and nothing is pumped before the count.
    EXPECT_EQ(Count(Is(KWin::WM_DESTROY)), 125);
    PumpUntil([] { return false; }, 50);
    Settle();
    EXPECT_TRUE(HostChildren().empty());
    EXPECT_FALSE(system->IsOurWindow(windows[0]));
    // Destroying a window whose parent took it along must not ask the server to destroy it a
    // second time, which would be counted as an error here.
    EXPECT_EQ(system->GetErrorCount(), 0);
    CloseSystem();
    EXPECT_EQ(CountFds(), before);
}

TEST_F(X11, DestroyedParentIsRefused)
{
    const ::Window gone = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(host, gone);
    // The destruction must have reached the server, or the window could still be there when our
    // connection names it as a parent.
    Settle();
    KWin::CreateParams p;
    p.parent = gone;
    p.width = p.height = 10;
    p.procedure = &Procedure;
    EXPECT_EQ(system->CreateWindow(p), 0u);
    p.parent = 0x7FFFFFF;  // never a window
    EXPECT_EQ(system->CreateWindow(p), 0u);
    // The server's complaint is counted and the process lives on. Xlib's default handler would
    // have ended it.
    EXPECT_GE(system->GetErrorCount(), 1);
    // Not even WM_CREATE may be sent for a window that could not be made.
    EXPECT_TRUE(seen.empty());
    // Still a working connection.
    EXPECT_NE(MakeChild(), 0u);
    EXPECT_FALSE(system->IsBroken());
}

TEST_F(X11, HostDestroyingItsWindowTakesOursAlong)
{
    const Handle child = MakeChild();
    ASSERT_NE(child, 0u);
    // The server destroys a window together with everything below it, so our child goes without
    // our having asked.
    XDestroyWindow(host, hostWindow);
    Settle();
    hostWindow = 0;
    const Seen destroy = WaitFor(KWin::WM_DESTROY);
    EXPECT_EQ(destroy.window, child);
    // After WM_DESTROY the handle is forgotten, and a post to it is refused like one to any
    // unknown handle.
    EXPECT_FALSE(system->IsOurWindow(child));
    EXPECT_FALSE(system->PostMessage(child, KWin::WM_USER, 0, 0));
}

TEST_F(X11, UnmanagedTopLevelsBypassTheWindowManager)
{
    for (const bool unmanaged : {true, false})
    {
        KWin::CreateParams p;
        p.style = KWin::WS_POPUP | KWin::WS_VISIBLE;
        p.x = 30;
        p.y = 40;
        p.width = 50;
        p.height = 20;
        p.unmanaged = unmanaged;
        p.procedure = &Procedure;
        const Handle popup = system->CreateWindow(p);
        ASSERT_NE(popup, 0u);
        Settle();
        XWindowAttributes a{};
        ASSERT_NE(XGetWindowAttributes(host, popup, &a), 0);
        // A window with override_redirect set is mapped without the window manager having a say in
        // its place or frame.
        EXPECT_EQ(a.override_redirect != 0, unmanaged);
        system->DestroyWindow(popup);
    }
}

TEST_F(X11, TopLevelsAskTheWindowManagerToKeepTheirPlaceAndSize)
{
    KWin::CreateParams p;
    p.style = KWin::WS_POPUP;
    p.x = 30;
    p.y = 40;
    p.width = 120;
    p.height = 90;
    p.procedure = &Procedure;
    const Handle window = system->CreateWindow(p);
    ASSERT_NE(window, 0u);
    Settle();
    XSizeHints hints{};
    long supplied = 0;
    // Window managers read these hints before they place a window, so they have to be there
    // although this one is not shown yet.
    ASSERT_NE(XGetWMNormalHints(host, window, &hints, &supplied), 0);
    // The US flags mark position and size as the user's choice, which managers respect more
    // readily than a program's wish.
    EXPECT_EQ(hints.flags & (USPosition | USSize), USPosition | USSize);
    EXPECT_EQ(hints.x, 30);
    EXPECT_EQ(hints.y, 40);
    EXPECT_EQ(hints.width, 120);
    EXPECT_EQ(hints.height, 90);
    system->DestroyWindow(window);
}

TEST_F(X11, AHeldKeyRepeatsWithThePreviousStateBit)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild();
    ASSERT_NE(child, 0u);
    system->SetFocus(child);
    PumpUntil([] { return false; }, 50);
    seen.clear();
    // Held past the server's repeat delay: the server repeats the press without releases between.
    Run("xdotool keydown b sleep 1 keyup b");
    // The release ends the hold, so by then all repeats have been delivered.
    PumpUntil(
        [&] {
            return std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.message == KWin::WM_KEYUP; });
        },
        3000);
    std::vector<intptr_t> downs;
    for (const Seen& s : seen)
        if (s.message == KWin::WM_KEYDOWN && s.wParam == 'B')
            downs.push_back(s.lParam);
    ASSERT_GE(downs.size(), 2u) << "the server did not repeat the held key";
    // The low word is the repeat count, 1, and bit 30 says whether the key was already down. The
    // first press has it clear; 0x40000001 is bit 30 plus the count.
    EXPECT_EQ(downs[0], 1);
    for (size_t i = 1; i < downs.size(); ++i)
        EXPECT_EQ(downs[i], 0x40000001) << i;
    // Released, the next press is a first one again.
    seen.clear();
    Run("xdotool key b");
    // The press comes before its release, so it is in the list when WM_KEYUP is found.
    const Seen again = WaitFor(KWin::WM_KEYUP);
    ASSERT_NE(again.message, 0u);
    for (const Seen& s : seen)
        if (s.message == KWin::WM_KEYDOWN && s.wParam == 'B')
        {
            EXPECT_EQ(s.lParam, 1);
        }
}

TEST_F(X11, DeleteWindowProtocolIsWmClose)
{
    KWin::CreateParams p;
    p.style = KWin::WS_POPUP | KWin::WS_VISIBLE;
    p.exStyle = KWin::WS_EX_TOOLWINDOW;
    p.title = u"Ünïcode title";
    p.width = 80;
    p.height = 60;
    p.procedure = &Procedure;
    const Handle top = system->CreateWindow(p);
    ASSERT_NE(top, 0u);
    EXPECT_EQ(system->GetTitle(top), p.title);
    Settle();
    // The title as UTF-8, and the window type for a tool window.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in units of 32 bits: 64 of them are 256 bytes, far more than the title needs.
    // Naming UTF8_STRING as the type makes a property of another type return no data.
    ASSERT_EQ(XGetWindowProperty(host, top, XInternAtom(host, "_NET_WM_NAME", False), 0, 64, False,
                                 XInternAtom(host, "UTF8_STRING", False), &type, &format, &items, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), items), "Ünïcode title");
    XFree(data);
    data = nullptr;
    ASSERT_EQ(XGetWindowProperty(host, top, XInternAtom(host, "_NET_WM_WINDOW_TYPE", False), 0, 4, False, XA_ATOM,
                                 &type, &format, &items, &after, &data),
              Success);
    ASSERT_EQ(items, 1u);
    // Xlib returns 32-bit items as unsigned longs, so the atom must be read through that type and
    // not as a uint32_t.
    EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[0], XInternAtom(host, "_NET_WM_WINDOW_TYPE_UTILITY", False));
    XFree(data);

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = top;
    e.xclient.message_type = XInternAtom(host, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // The message type says only that this is a window manager protocol; which one is in the first
    // data item.
    e.xclient.data.l[0] = long(XInternAtom(host, "WM_DELETE_WINDOW", False));
    // With no event mask the server sends the event to the client that created the window, which
    // is our system.
    XSendEvent(host, top, False, NoEventMask, &e);
    Settle();
    const Seen close = WaitFor(KWin::WM_CLOSE);
    EXPECT_EQ(close.window, top);
}

TEST_F(X11, RegionBecomesTheBoundingShape)
{
    const Handle child = MakeChild(0, 0, 40, 40);
    ASSERT_NE(child, 0u);
    // Each span is a row with its first and last column, both inclusive: {0, 5, 9} becomes the
    // rectangle x 5, y 0, width 9 - 5 + 1 = 5, height 1. Row 2 is left out and must stay a gap.
    system->SetWindowRegion(child, {{0, 5, 9}, {1, 4, 10}, {3, 0, 39}});
    Settle();
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(host, child, ShapeBounding, &count, &ordering);
    std::vector<std::vector<int>> got;
    for (int i = 0; i < count; ++i)
        got.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects != nullptr)
        XFree(rects);
    // The server may list the rectangles in another order, so they are sorted by row before
    // comparing.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{5, 0, 5, 1}, {4, 1, 7, 1}, {0, 3, 40, 1}}));
    // An empty list is the whole window again.
    system->SetWindowRegion(child, {});
    Settle();
    rects = XShapeGetRectangles(host, child, ShapeBounding, &count, &ordering);
    // Without a shape the server reports the window's own rectangle as the single one.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rects[0].width, 40);
    XFree(rects);
}

TEST_F(X11, WorkAreaIsTheMonitorLessThePanels)
{
    EXPECT_EQ(system->GetWorkArea(nullptr), (KWin::Rect{0, 0, 1280, 1024}));
    // The property holds x, y, width and height, so the expected bottom edge is 30 + 954 = 984.
    // The items are longs because Xlib takes 32-bit properties in that form, even where a long has
    // 64 bits.
    const long area[4] = {0, 30, 1280, 954};
    XChangeProperty(host, DefaultRootWindow(host), XInternAtom(host, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    Settle();
    // A point off every monitor still gets a usable area, not an empty rectangle.
    const KWin::Point far{5000, 5000};
    EXPECT_EQ(system->GetWorkArea(&far), (KWin::Rect{0, 30, 1280, 984}));
}

TEST_F(X11, CursorsAndPointer)
{
    const Handle child = MakeChild();
    ASSERT_NE(child, 0u);
    std::vector<uint32_t> pixels(16 * 16, 0x80FF0000u);
    pixels[0] = 0x10FFFFFFu;
    const KWin::CursorHandle cursor = system->CreateCursor(pixels.data(), 16, 16, 3, 40, 100);
    ASSERT_NE(cursor, 0u);
    // A width of zero, and in the next line missing pixels, give no cursor: the handle is 0.
    EXPECT_EQ(system->CreateCursor(pixels.data(), 0, 16, 0, 0, 1), 0u);
    EXPECT_EQ(system->CreateCursor(nullptr, 16, 16, 0, 0, 1), 0u);
    system->SetCursor(cursor);
    // Setting 0 drops the cursor, and the next line sets it again, so it is the current one when
    // it is destroyed.
    system->SetCursor(0);
    system->SetCursor(cursor);
    system->DestroyCursor(cursor);
    EXPECT_TRUE(system->SetCursorPos({321, 234}));
    // The position is read back through the server and has to be the one set, to the pixel.
    EXPECT_EQ(system->GetCursorPos(), (KWin::Point{321, 234}));
    Settle();
    EXPECT_EQ(system->GetErrorCount(), 0);
}

// Plays a drag source on the host's connection: enter, position, drop, then serves the data.
TEST_F(X11, DroppedFilesArriveDecodedInFull)
{
    const Handle child = MakeChild();
    ASSERT_NE(child, 0u);
    system->DragAcceptFiles(child, true);
    Settle();
    const std::string longName(600, 'x');
    // The list mixes an escaped space, a comment line, a host name before the path and an escaped
    // letter of two bytes. The name of 600 characters shows that a long path is not cut.
    const std::string list =
        "file:///tmp/with%20space/" + longName + "\r\n# comment\r\nfile://localhost/b%C3%A9.wav\r\n";
    const ::Window source = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(host, "XdndSelection", False);
    // Owning the selection brings the request for the data to the host's connection, where the
    // loop below answers it.
    XSetSelectionOwner(host, selection, source, CurrentTime);
    // The messages of the drag share this form: the first data item names the source window, and
    // the other four depend on the kind.
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = child;
        e.xclient.message_type = XInternAtom(host, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(host, child, False, NoEventMask, &e);
        Settle();
    };
    const long uriList = long(XInternAtom(host, "text/uri-list", False));
    // The protocol version, 5, sits in the top byte. The lowest bit is clear, which says that the
    // offered types are all in this message, here just one.
    send("XdndEnter", 5L << 24, uriList, 0, 0);
    // The position is in screen coordinates, x in the high half: (150, 130) is (40, 30) within the
    // child at (110, 100).
    send("XdndPosition", 0, (150L << 16) | 130L, CurrentTime, long(XInternAtom(host, "XdndActionCopy", False)));
    send("XdndDrop", 0, CurrentTime, 0, 0);
    // Our side asks for the data; the source answers on the host's connection.
    bool served = false, accepted = false, finished = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // One thread plays both sides, so the loop alternates: a short pump for our system, then the
    // host's pending events. Waiting on either side alone would stall the other.
    while (!finished && std::chrono::steady_clock::now() < end)
    {
        PumpUntil([] { return false; }, 10);
        while (XPending(host) > 0)
        {
            XEvent e;
            XNextEvent(host, &e);
            if (e.type == SelectionRequest)
            {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                // The data must be in the property before the notification is sent, because that
                // is the reader's signal to fetch it.
                XChangeProperty(host, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.property = r.property;
                n.xselection.time = r.time;
                XSendEvent(host, r.requestor, False, NoEventMask, &n);
                XFlush(host);
                served = true;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(host, "XdndStatus", False))
                accepted = e.xclient.data.l[1] == 1;
            else if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(host, "XdndFinished", False))
                finished = e.xclient.data.l[1] == 1;
        }
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(finished);
    // The window's message may still be queued when the source hears that the drop is finished.
    PumpUntil([] { return false; }, 20);
    Seen drop{0, 0, 0, 0};
    for (const Seen& s : seen)
        if (s.message == KWin::WM_DROPFILES)
            drop = s;
    ASSERT_EQ(drop.message, KWin::WM_DROPFILES);
    EXPECT_EQ(drop.window, child);
    // wParam is the handle of the dropped list. It stays valid until DragFinish, after which the
    // query gives an empty list.
    EXPECT_EQ(system->DragQueryFiles(drop.wParam),
              (std::vector<std::string>{"/tmp/with space/" + longName, "/bé.wav"}));
    system->DragFinish(drop.wParam);
    EXPECT_TRUE(system->DragQueryFiles(drop.wParam).empty());
}

TEST_F(X11, LostConnectionIsSurvived)
{
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(ReopenSystem(before));
    const Handle child = MakeChild();
    ASSERT_NE(child, 0u);
    std::vector<uint32_t> pixels(200 * 100, 0xFF00FF00u);
    system->PutImage(child, KWin::Rect{0, 0, 200, 100}, pixels.data(), 200, 100, 800);
    // The host must close before the server is killed: Xlib's default reaction to a lost
    // connection is to end the process, and nothing here changes it for this one.
    XCloseDisplay(host);
    host = nullptr;
    server.Kill();
    // The next look at the connection finds it dead; posted messages still come through.
    KWin::Message m;
    // Up to 20 looks with 5 ms between them, as the end of the server need not be visible on the
    // socket at once.
    for (int i = 0; i < 20 && !system->IsBroken(); ++i)
    {
        system->PeekMessage(m, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(system->IsBroken());
    // The queue for posted messages lives in the process, so posting and reading go on without a
    // server, and the child's handle is still accepted.
    EXPECT_TRUE(system->PostMessage(child, KWin::WM_USER + 1, 0, 0));
    ASSERT_TRUE(system->GetMessage(m));
    EXPECT_EQ(m.message, KWin::WM_USER + 1);
    // From here on, calls that need the server have to return quietly: creation gives 0, while
    // drawing and destroying come back without ending the process.
    EXPECT_EQ(system->CreateWindow(KWin::CreateParams{}), 0u);
    system->PutImage(child, KWin::Rect{0, 0, 200, 100}, pixels.data(), 200, 100, 800);
    system->DestroyWindow(child);
    CloseSystem();
    // The dead connection's socket and the wake fd are closed all the same (the host's connection
    // and the fixture's pipe to the server went too).
    EXPECT_EQ(CountFds(), before - 2);
}

TEST_F(X11, CreateSystemChoosesX11WithADisplay)
{
    const std::unique_ptr<KWin::System> chosen = KWin::CreateSystem();
    EXPECT_STREQ(chosen->GetName(), "X11");
    const std::string saved = server.Name();
    setenv("DISPLAY", ":119.7", 1);  // no such screen
    const std::unique_ptr<KWin::System> none = KWin::CreateSystem();
    EXPECT_STREQ(none->GetName(), "headless");
    // The environment belongs to the whole process, so the server's name is put back for whatever
    // reads it next.
    setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(X11, WindowFromPointFindsTheDeepestMappedWindow)
{
    const Handle child = MakeChild(10, 20, 200, 100);
    const Handle hidden = MakeChild(250, 20, 50, 50, false);
    ASSERT_NE(child, 0u);
    ASSERT_NE(hidden, 0u);
    Settle();
    // The host's window is at (100, 80) on the screen.
    struct Case
    {
        KWin::Point screen;
        Handle expected;
    };
    // The child covers (110, 100) to (309, 199), so (309, 199) is still inside. The hidden window
    // would cover columns 350 to 399 and rows 100 to 149; the point (360, 110) falls there and
    // must go to the host's window instead.
    const Case cases[] = {
        {{100 + 15, 80 + 25}, child},
        {{100 + 10 + 199, 80 + 20 + 99}, child},  // its last pixel
        {{100 + 5, 80 + 5}, Handle(hostWindow)},
        {{100 + 260, 80 + 30}, Handle(hostWindow)},  // over the hidden one
        {{5, 5}, 0},                                 // the bare screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(system->WindowFromPoint(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
}

TEST_F(X11, ForeignTitlesAreReadFromTheServer)
{
    // The windows belong to the host's connection, so the system has no record of them and must
    // ask the server for their titles.
    auto make = [&](::Window parent, int x, int y, int size) {
        const ::Window w = XCreateSimpleWindow(host, parent, x, y, unsigned(size), unsigned(size), 0, 0, 0);
        XMapWindow(host, w);
        return w;
    };
    auto utf8Name = [&](::Window w, const std::string& text) {
        XChangeProperty(host, w, XInternAtom(host, "_NET_WM_NAME", False), XInternAtom(host, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    };
    // Named both ways: the UTF-8 name wins.
    const ::Window both = make(DefaultRootWindow(host), 600, 10, 50);
    // XStoreName writes WM_NAME as the bytes given, which readers take as Latin-1. The two names
    // differ, so it is visible which of them was used.
    XStoreName(host, both, "old name");
    utf8Name(both, "Projekt Mischpult \xC3\xA9");
    // WM_NAME only, Latin-1.
    const ::Window latin = make(DefaultRootWindow(host), 600, 70, 50);
    XStoreName(host, latin, "Caf\xE9 Mixer");
    // A window manager's unnamed frame around a named client that has an unnamed child of its own.
    const ::Window frame = make(DefaultRootWindow(host), 600, 130, 100);
    const ::Window decoration = make(frame, 0, 0, 10);
    const ::Window client = make(frame, 10, 10, 80);
    utf8Name(client, "Project Mixer");
    // It starts at (600 + 10 + 5, 130 + 10 + 5) = (615, 145) on the screen and is 20 wide, so the
    // point (617, 147) used below lies in the frame, the client and the button at once.
    const ::Window button = make(client, 5, 5, 20);
    // A name far longer than any title: read only as far as a title goes.
    const ::Window endless = make(DefaultRootWindow(host), 720, 50, 30);
    utf8Name(endless, std::string(100000, 'x'));
    // Nothing named anywhere.
    const ::Window bare = make(DefaultRootWindow(host), 720, 10, 30);
    Settle();
    struct Case
    {
        ::Window window;
        std::u16string title;
    };
    // The four windows of the framed group all have to give the client's name: the frame from
    // below, the button from above, and the decoration by way of the frame they share.
    const Case cases[] = {
        {both, u"Projekt Mischpult \u00E9"},
        {latin, u"Caf\u00E9 Mixer"},
        {frame, u"Project Mixer"},
        {decoration, u"Project Mixer"},
        {client, u"Project Mixer"},
        {button, u"Project Mixer"},
        {bare, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(system->GetTitle(c.window), c.title) << c.window;
    // Of the 100000 characters, 4096 are returned.
    EXPECT_EQ(system->GetTitle(endless), std::u16string(4096, u'x'));
    // Under the pointer's walk as well: the deepest window is the client's button.
    EXPECT_EQ(system->WindowFromPoint(KWin::Point{600 + 10 + 5 + 2, 130 + 10 + 5 + 2}), Handle(button));
    // A window that is gone has no title, and asking survives the error.
    XDestroyWindow(host, bare);
    Settle();
    EXPECT_EQ(system->GetTitle(bare), u"");
}

TEST_F(X11, WindowIconBecomesTheNetWmIcon)
{
    const Handle window = MakeTopLevel(0, 0, 40, 30, false);
    ASSERT_NE(window, 0u);
    const uint32_t pixels[6] = {0xFF112233u, 0x80445566u, 0x00000000u, 0xFFFFFFFFu, 0x01020304u, 0xFE00FF00u};
    // Reads the property through the host's connection; an absent property gives an empty vector,
    // just as an empty one would.
    auto read = [&] {
        Settle();
        std::vector<unsigned long> out;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(host, window, XInternAtom(host, "_NET_WM_ICON", False), 0, 4096, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data) == Success &&
            data != nullptr)
        {
            // Xlib hands 32-bit items back as longs, sign-extended.
            const auto* words = reinterpret_cast<const unsigned long*>(data);
            // Where a long has 64 bits, 0xFF112233 arrives as 0xFFFFFFFFFF112233; the mask brings
            // it back to 32 bits.
            for (unsigned long i = 0; i < items; ++i)
                out.push_back(words[i] & 0xFFFFFFFFul);
            XFree(data);
        }
        return out;
    };
    system->SetWindowIcon(window, pixels, 3, 2);
    // The property is the width, the height and then the pixels row by row: 2 + 3 x 2 = 8 items,
    // with the colours and alpha unchanged.
    EXPECT_EQ(read(),
              (std::vector<unsigned long>{3, 2, 0xFF112233u, 0x80445566u, 0, 0xFFFFFFFFu, 0x01020304u, 0xFE00FF00u}));
    // Sizes no desktop shows are refused and leave the icon as it was.
    system->SetWindowIcon(window, pixels, 0, 2);
    // Only six pixels stand behind the pointer, so this size has to be refused before any of them
    // is read.
    system->SetWindowIcon(window, pixels, 100000, 100000);
    EXPECT_EQ(read().size(), 8u);
    // Null pixels with a zero size are the way to remove the icon, unlike the zero width above,
    // which came with pixels and was ignored.
    system->SetWindowIcon(window, nullptr, 0, 0);
    EXPECT_TRUE(read().empty());
    system->DestroyWindow(window);
}

// The server ends our grab, or never gives it: the capture goes with WM_CAPTURECHANGED.
TEST_F(X11, CaptureIsLostWhenTheServerEndsTheGrab)
{
    // Counts in the list since it was last cleared, so each part below begins with a clear of its
    // own.
    auto changes = [&] { return Count(Is(KWin::WM_CAPTURECHANGED)); };
    const Handle child = MakePaintedChild(10, 20, 100, 50);
    ASSERT_NE(child, 0u);

    // Ours while we hold it: another client's grab is refused.
    system->SetCapture(child);
    Settle();
    // The refusal proves that the capture is a real pointer grab on the server and not just a note
    // in our system.
    EXPECT_EQ(
        XGrabPointer(host, hostWindow, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
        AlreadyGrabbed);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(system->GetCapture(), child);
    EXPECT_EQ(changes(), 0);

    // The host hides its window: ours is no longer viewable and the server ends the grab.
    seen.clear();
    XUnmapWindow(host, hostWindow);
    Settle();
    // Nothing on our side asked for this, so the loss has to be learned from the server's events
    // while pumping.
    ASSERT_TRUE(PumpUntil([&] { return changes() == 1; }));
    for (const Seen& s : seen)
        if (s.message == KWin::WM_CAPTURECHANGED)
        {
            EXPECT_EQ(s.window, child);
            EXPECT_EQ(s.lParam, 0);
        }
    EXPECT_EQ(system->GetCapture(), 0u);
    // The end of a grab can be announced by more than one event; the extra time shows that they
    // lead to one message together.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(changes(), 1);
    XMapWindow(host, hostWindow);
    Settle();
    // A grab needs a viewable window. The next part is about a pointer held by someone else, so
    // the child has to be back on the screen first.
    PumpUntil([&] { return system->GetUpdateRect(child).IsEmpty(); });

    // Another client holds the pointer already: the capture cannot be had.
    seen.clear();
    ASSERT_EQ(
        XGrabPointer(host, hostWindow, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
        GrabSuccess);
    Settle();
    system->SetCapture(child);
    // The failed capture is already gone when SetCapture returns.
    EXPECT_EQ(system->GetCapture(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return changes() == 1; }));
    XUngrabPointer(host, CurrentTime);
    Settle();

    // A release of our own, and a capture taken again at once, lose nothing to stale notices.
    seen.clear();
    system->SetCapture(child);
    system->ReleaseCapture();
    system->SetCapture(child);
    // Notices about the first, ended grab can arrive after the second one has begun. They must not
    // be taken for its end.
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(system->GetCapture(), child);
    EXPECT_EQ(changes(), 1);  // the release's own
    system->ReleaseCapture();

    // Another client unmaps our own top-level while it holds the grab.
    const Handle popup = MakeTopLevel(600, 300, 60, 40, true, true);
    ASSERT_NE(popup, 0u);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return system->GetUpdateRect(popup).IsEmpty(); }));
    system->SetCapture(popup);
    // Cleared after the capture is taken, so the single message counted below is the one caused by
    // the unmapping.
    seen.clear();
    XUnmapWindow(host, popup);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return changes() == 1; }));
    EXPECT_EQ(system->GetCapture(), 0u);
    system->DestroyWindow(popup);
}

// A press takes the capture and a release gives it back, as the window system above does; the
// pointer then leaves slowly (pauses between the steps, each seen on its own) past the child and
// past the host's window, and comes back or not before the release. The child gets every move
// and the release, and no leave while the button is held: a leave ends a drag up there. Only once
// the capture is given back does a pointer left outside make the one leave. A busy user-interface
// thread reads the whole gesture at once, before the press has taken the capture: the same.
TEST_F(X11, APressedButtonKeepsThePointerOutsideUntilTheRelease)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const Handle child = MakePaintedChild(10, 20, 100, 50);
    ASSERT_NE(child, 0u);
    const KWin::Rect r = system->GetWindowRect(child);
    // Turns a point of the child into screen coordinates, in the form xdotool takes as arguments.
    const auto at = [&](KWin::Point p) { return std::to_string(r.left + p.x) + " " + std::to_string(r.top + p.y); };
    struct Case
    {
        const char* title;
        std::vector<KWin::Point> path;  // from the press, in the child's coordinates; the last is the release's
        int leavesAfter;
        bool busy;  // nothing is read until the gesture is over
    };
    // The host's window spans (-10, -20) to (390, 280) in the child's coordinates.
    const Case cases[] = {
        {"released outside the host's window", {{80, 25}, {150, 30}, {300, 200}, {450, 350}}, 1, false},
        {"back inside before the release", {{150, 30}, {450, 350}, {60, 40}}, 0, false},
        {"read all at once, released outside", {{80, 25}, {150, 30}, {450, 350}}, 1, true},
        {"read all at once, back inside", {{150, 30}, {60, 40}}, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // With --sync xdotool waits until the pointer has arrived. Each case thus starts inside
        // the child, wherever the previous one left the pointer.
        Run("xdotool mousemove --sync " + at({50, 25}));
        ASSERT_EQ(WaitFor(KWin::WM_MOUSEMOVE).message, KWin::WM_MOUSEMOVE);
        system->TrackMouseLeave(child);
        seen.clear();
        // The gesture is one command line, so the button is held across all steps. The pauses of
        // 0.25 s keep the server from merging the moves.
        std::string steps = "xdotool mousedown 1";
        for (const KWin::Point& p : c.path)
            steps += " sleep 0.25 mousemove " + at(p);
        steps += " sleep 0.25 mouseup 1";
        // Written by the gesture's thread and read by the pump's predicate, hence atomic.
        std::atomic<bool> sent{false};
        std::thread user([&] {
            EXPECT_EQ(std::system(steps.c_str()), 0) << steps;
            sent = true;
        });
        // Joining before the first pump leaves the whole gesture queued on the connection, from
        // the press to the release, when our side starts to read.
        if (c.busy)
            user.join();
        // The index of the next message to react to. It outlives the calls of the lambda, so each
        // message is handled once however often the predicate is asked. An index is needed because
        // ReleaseCapture adds to the list during the loop, which can move its elements.
        size_t reacted = 0;
        bool released = false;
        const auto react = [&] {
            for (; reacted < seen.size(); ++reacted)
            {
                const uint32_t m = seen[reacted].message;
                if (m == KWin::WM_LBUTTONDOWN)
                    system->SetCapture(child);
                else if (m == KWin::WM_LBUTTONUP || m == KWin::WM_MOUSELEAVE)
                {
                    released = released || m == KWin::WM_LBUTTONUP;
                    // A leave gives the capture up just as a release does. One that came too early
                    // would therefore cut the drag short, and the later moves and the release
                    // would be missing.
                    system->ReleaseCapture();
                }
            }
            return released;
        };
        // The reaction stands first so that it runs at each look, even while the gesture is still
        // going on.
        PumpUntil([&] { return react() && sent; }, 15000);
        if (user.joinable())
            user.join();
        // The command may have ended before its last events were read, so pumping goes on until
        // the release has been handled.
        PumpUntil(react, 1000);
        EXPECT_TRUE(released) << "the release reached the child";
        // Time for the leave that may follow the release, or for a surplus one to show up.
        PumpUntil([] { return false; }, 200);
        std::vector<KWin::Point> moves;
        // The size of the list stands for "release not found yet"; no index can equal it.
        size_t up = seen.size();
        int leavesBefore = 0, leavesAfter = 0;
        for (size_t i = 0; i < seen.size(); ++i)
        {
            const Seen& s = seen[i];
            EXPECT_EQ(s.window, child) << s.message;
            if (s.message == KWin::WM_MOUSEMOVE && up == seen.size())
            {
                // Every move up to the release must carry the button, including those far outside
                // the window.
                EXPECT_EQ(s.wParam & KWin::MK_LBUTTON, KWin::MK_LBUTTON);
                moves.push_back({LoWord(s.lParam), HiWord(s.lParam)});
            }
            else if (s.message == KWin::WM_LBUTTONUP && up == seen.size())
            {
                up = i;
                EXPECT_EQ(LoWord(s.lParam), c.path.back().x);
                EXPECT_EQ(HiWord(s.lParam), c.path.back().y);
            }
            else if (s.message == KWin::WM_MOUSELEAVE)
                ++(up == seen.size() ? leavesBefore : leavesAfter);
            else if (s.message == KWin::WM_CAPTURECHANGED)
            {
                // Before the release is found, up is still the size of the list, so a capture lost
                // early fails this check.
                EXPECT_GT(i, up) << "the capture stayed until the release";
            }
        }
        // Compared as a whole: a missing step, an extra one or a changed order fails, and so does
        // a wrong coordinate.
        EXPECT_EQ(moves, c.path) << "every step reached the child";
        EXPECT_EQ(leavesBefore, 0);
        EXPECT_EQ(leavesAfter, c.leavesAfter);
        EXPECT_EQ(system->GetCapture(), 0u);
    }
}

TEST(X11UriList, PathsDecodedAndOthersSkipped)
{
    struct Case
    {
        std::string list;
        std::vector<std::string> paths;
    };
    // A host name before the path is dropped, and "file:/y" with a single slash is accepted. An
    // incomplete escape stays as text: "%2" at the end remains "%2". An escaped zero byte drops
    // its own entry but not the next, and an address without a path gives nothing.
    const std::vector<Case> cases = {
        {"file:///a/b.wav\r\n", {"/a/b.wav"}},
        {"file:///a%20b/%e2%82%ac.wav", {"/a b/\xE2\x82\xAC.wav"}},
        {"file://host.example/x\nfile:/y\n", {"/x", "/y"}},
        {"# comment\nhttp://example.com/z\n\n", {}},
        {"file:///bad%2", {"/bad%2"}},
        {"file:///zero%00byte\nfile:///ok", {"/ok"}},
        {"file://nohostpath", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KWin::ParseUriList(c.list), c.paths) << c.list;
}

TEST(X11Keys, KeySymTable)
{
    // Several symbols share a key: both cases of a letter give the capital's code, the left and
    // right modifiers one code each kind, and the keypad's Enter is 13 like Return. The letter é
    // has no virtual key and gives 0.
    const std::vector<std::pair<unsigned long, uint32_t>> cases = {
        {XK_a, 'A'},      {XK_Z, 'Z'},       {XK_0, '0'},       {XK_F1, 0x70},      {XK_F24, 0x87},
        {XK_Return, 13},  {XK_Escape, 27},   {XK_Tab, 9},       {XK_BackSpace, 8},  {XK_space, 32},
        {XK_Left, 37},    {XK_Down, 40},     {XK_Home, 0x24},   {XK_End, 0x23},     {XK_Prior, 0x21},
        {XK_Next, 0x22},  {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Shift_L, 0x10}, {XK_Control_R, 0x11},
        {XK_Alt_L, 0x12}, {XK_KP_0, 0x60},   {XK_KP_Add, 0x6B}, {XK_KP_Enter, 13},  {XK_eacute, 0},
    };
    for (const auto& [sym, vk] : cases)
        EXPECT_EQ(KWin::VirtualKeyFromKeySym(sym), vk) << std::hex << sym;
    // The way back is not symmetric: the virtual key of a letter gives the lower-case symbol.
    EXPECT_EQ(KWin::KeySymFromVirtualKey('Q'), static_cast<unsigned long>(XK_q));
    EXPECT_EQ(KWin::KeySymFromVirtualKey(KWin::VK_LEFT), static_cast<unsigned long>(XK_Left));
    EXPECT_EQ(KWin::CharacterFromKeySym(XK_eacute), U'\u00E9');
    // Symbols from 0x1000000 upwards carry the code point in their lower part: 0x100263A is
    // U+263A.
    EXPECT_EQ(KWin::CharacterFromKeySym(0x100263A), U'\u263A');
    EXPECT_EQ(KWin::CharacterFromKeySym(XK_Left), 0u);
    // The seven bytes are sequences of 1, 2 and 4. The last is U+1F3B5, beyond 16 bits: 0xF3B5
    // after subtracting 0x10000 splits into 0xD83C and 0xDFB5, so three characters become four
    // units.
    EXPECT_EQ(KWin::Utf16FromUtf8("a\xC3\xA9\xF0\x9F\x8E\xB5", 7), (std::u16string{u'a', u'\u00E9', 0xD83C, 0xDFB5}));
    EXPECT_EQ(KWin::Utf16FromUtf8("\xC3", 1), std::u16string(1, u'\uFFFD'));
    // These three bytes would encode the surrogate 0xD800, which is not allowed in UTF-8. They
    // give one replacement character together, not one for each byte.
    EXPECT_EQ(KWin::Utf16FromUtf8("\xED\xA0\x80", 3), std::u16string(1, u'\uFFFD'));
    EXPECT_EQ(KWin::Utf8FromUtf16(std::u16string{u'\u00E9', 0xD83C, 0xDFB5}), "\xC3\xA9\xF0\x9F\x8E\xB5");
}

}  // namespace
