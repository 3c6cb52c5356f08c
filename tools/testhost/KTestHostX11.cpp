/*
 * Runs a plug-in editor inside a real X11 window and records what it drew and which windows it
 * left behind. RunX11Editor drives the flow: it opens the host window, hands its id to the
 * caller's open step, alternates the host's event pump with the editor's own round, takes the
 * picture, closes the editor and counts the children again. The host window owns its own display
 * connection, and its stored size decides how much a capture reads. Waiting goes through
 * PollReadable, which also serves as a plain delay.
 */
#include "testhost/KTestHostX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace KTestHost
{

std::unique_ptr<X11HostWindow> X11HostWindow::Open(int32_t width, int32_t height, std::string& error)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        error = "the editor's size cannot be a window's";
        return nullptr;
    }
    // XOpenDisplay(nullptr) reads the same variable, so testing it first separates a missing
    // setting from a server that does not answer.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        error = "no display: DISPLAY is not set";
        return nullptr;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = std::string("cannot open display ") + name;
        return nullptr;
    }
    std::unique_ptr<X11HostWindow> host(new X11HostWindow);
    // The header's Display is a type declared inside KTestHost, distinct from Xlib's ::Display, so
    // each use casts between the two.
    host->display = reinterpret_cast<struct Display*>(display);
    host->w = width;
    host->h = height;
    const int screen = DefaultScreen(display);
    host->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                       BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, host->window, "testhost");
    // Must come before XMapWindow: without StructureNotifyMask in place no MapNotify is delivered,
    // and the loop below would run into its five-second limit.
    XSelectInput(display, host->window, StructureNotifyMask | ExposureMask);
    XMapWindow(display, host->window);
    // Wait (bounded) until the server shows the window, so embedded windows are visible at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        XEvent e;
        // The check also flushes queued requests, so the map request reaches the server. Other
        // events stay queued for pump().
        if (XCheckTypedWindowEvent(display, host->window, MapNotify, &e))
            break;
        if (std::chrono::steady_clock::now() > until)
        {
            error = "the host window was never mapped";
            // Returning null here destroys `host`, whose destructor releases the window and the
            // connection.
            return nullptr;
        }
        std::vector<bool> ready;
        PollReadable({ConnectionNumber(display)}, 20, ready);
    }
    return host;
}

X11HostWindow::~X11HostWindow()
{
    auto* d = reinterpret_cast<::Display*>(display);
    // A host that never got its connection has nothing to release; the window has to go before the
    // connection it belongs to.
    if (d == nullptr)
        return;
    if (window != 0)
        XDestroyWindow(d, window);
    XCloseDisplay(d);
}

int X11HostWindow::connectionFd() const { return ConnectionNumber(reinterpret_cast<::Display*>(display)); }

void X11HostWindow::resize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // capture() reads exactly w by h pixels, so the stored size has to follow the window; XSync
    // then makes the server process the request before this returns.
    w = width;
    h = height;
    XResizeWindow(reinterpret_cast<::Display*>(display), window, unsigned(width), unsigned(height));
    XSync(reinterpret_cast<::Display*>(display), False);
}

void X11HostWindow::pump()
{
    auto* d = reinterpret_cast<::Display*>(display);
    while (XPending(d) > 0)
    {
        XEvent e;
        XNextEvent(d, &e);
    }
}

int X11HostWindow::childCount()
{
    auto* d = reinterpret_cast<::Display*>(display);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // Lists direct children only. A failed query gives -1, which keeps it apart from 0 for an
    // empty window.
    if (!XQueryTree(d, window, &root, &parent, &children, &count))
        return -1;
    if (children != nullptr)
        XFree(children);
    return int(count);
}

unsigned long X11HostWindow::firstChild()
{
    auto* d = reinterpret_cast<::Display*>(display);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count))
        return 0;
    const unsigned long first = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    return first;
}

void X11HostWindow::resizeChild(int32_t width, int32_t height)
{
    const unsigned long child = firstChild();
    if (child == 0 || width <= 0 || height <= 0)
        return;
    XResizeWindow(reinterpret_cast<::Display*>(display), child, unsigned(width), unsigned(height));
    XSync(reinterpret_cast<::Display*>(display), False);
}

bool X11HostWindow::remap()
{
    auto* d = reinterpret_cast<::Display*>(display);
    XUnmapWindow(d, window);
    // The unmap is processed by the server before the window is mapped again.
    XSync(d, False);
    XMapWindow(d, window);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        XEvent e;
        if (XCheckTypedWindowEvent(d, window, MapNotify, &e))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::vector<bool> ready;
        PollReadable({ConnectionNumber(d)}, 20, ready);
    }
}

namespace
{
// Counts all descendants of w, without w itself: a window with two children, one of which has
// three of its own, gives 2 + 3 = 5. A failed query counts as 0.
int CountBelow(::Display* d, ::Window w)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return 0;
    int total = int(count);
    for (unsigned int i = 0; i < count; ++i)
        total += CountBelow(d, children[i]);
    if (children != nullptr)
        XFree(children);
    return total;
}
}  // namespace

int X11HostWindow::displayWindowCount()
{
    auto* d = reinterpret_cast<::Display*>(display);
    XSync(d, False);
    return CountBelow(d, DefaultRootWindow(d));
}

bool X11HostWindow::capture(std::vector<uint32_t>& pixels)
{
    auto* d = reinterpret_cast<::Display*>(display);
    XSync(d, False);
    // Pending drawing requests on this connection were completed by the XSync above. The area read
    // is the stored size.
    XImage* image = XGetImage(d, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // Rows are packed without padding: at w = 4, the pixel x = 1, y = 2 lands at index 9. The
    // server's upper byte is replaced, so 0x00123456 is stored as 0xFF123456.
    pixels.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return true;
}

EditorCapture RunX11Editor(int32_t width, int32_t height, int idleRounds, const X11WhileOpen& whileOpen,
                           const X11EditorSteps& steps)
{
    EditorCapture result;
    result.width = width;
    result.height = height;
    std::unique_ptr<X11HostWindow> window = X11HostWindow::Open(width, height, result.error);
    if (!window)
    {
        result.outcome = EditorOutcome::NoDisplay;
        return result;
    }
    if (!steps.open(window->windowId()))
    {
        result.outcome = EditorOutcome::NotOpened;
        return result;
    }
    // One round, also passed to whileOpen so that it can keep the editor running. Host events are
    // drained on both sides of the editor's turn.
    auto pump = [&] {
        window->pump();
        steps.round();
        std::vector<bool> ready;
        // With no descriptors, poll simply sleeps for the 10 ms; 50 idle rounds therefore take at
        // least about half a second.
        PollReadable({}, 10, ready);
        window->pump();
    };
    for (int i = 0; i < idleRounds; ++i)
        pump();
    if (whileOpen)
        whileOpen(*window, pump);
    result.embeddedWhileOpen = window->childCount();
    // The picture has to be taken before close, while the editor's window still exists. Failure is
    // only acted on after the close, so the editor is closed and its leftovers counted either way.
    const bool captured = window->capture(result.pixels);
    steps.close();
    window->pump();
    result.embeddedAfterClose = window->childCount();
    if (!captured)
    {
        result.outcome = EditorOutcome::NothingDrawn;
        result.pixels.clear();
        return result;
    }
    result.outcome = EditorOutcome::Captured;
    // Taken from the window rather than the arguments, because whileOpen may have resized it.
    result.pictureWidth = window->width();
    result.pictureHeight = window->height();
    return result;
}

int PollReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready)
{
    std::vector<pollfd> polled;
    for (int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    // Sized and cleared before polling, so after a timeout or an error the caller sees all false
    // along with the 0 returned.
    ready.assign(fds.size(), false);
    const int n = poll(polled.data(), polled.size(), timeoutMs);
    if (n <= 0)
        return 0;
    int count = 0;
    for (size_t i = 0; i < polled.size(); ++i)
        if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        {
            ready[i] = true;
            ++count;
        }
    return count;
}

}  // namespace KTestHost
