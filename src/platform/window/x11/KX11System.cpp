#include "platform/window/x11/KX11System.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/x11/KX11Clipboard.h"
#include "platform/window/x11/KX11Keys.h"

namespace KWin
{

namespace
{

// The systems whose displays are open, for the process-wide error handlers.
std::mutex gRegistryMutex;
std::map<Display*, X11System*> gRegistry;
XErrorHandler gPreviousError = nullptr;
XIOErrorHandler gPreviousIOError = nullptr;

constexpr long EventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                           ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | EnterWindowMask | FocusChangeMask |
                           PropertyChangeMask;

}  // namespace

// ---------------------------------------------------------------- the connection

int X11System::OnXError(_XDisplay* display, void* event)
{
    X11System* self = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find(display);
        if (it != gRegistry.end())
            self = it->second;
    }
    if (self == nullptr)
        return gPreviousError != nullptr ? gPreviousError(display, static_cast<XErrorEvent*>(event)) : 0;
    self->errors.fetch_add(1);
    const XErrorEvent& error = *static_cast<XErrorEvent*>(event);
    self->lastErrorSerial = error.serial;
    if (std::getenv("KORVANTA_X11_ERRORS") != nullptr)
        std::fprintf(stderr, "X11 window system: X error %d, request %d.%d, resource 0x%lx\n", error.error_code,
                     error.request_code, error.minor_code, error.resourceid);
    return 0;
}

int X11System::OnXIOError(_XDisplay* display)
{
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find(display);
        if (it != gRegistry.end())
        {
            it->second->broken.store(true);
            return 0;
        }
    }
    return gPreviousIOError != nullptr ? gPreviousIOError(display) : 0;
}

void X11System::OnXIOErrorExit(_XDisplay*, void* self)
{
    // Returning instead of exiting: the connection is dead, the process lives on without it.
    static_cast<X11System*>(self)->broken.store(true);
    std::fprintf(stderr, "X11 window system: the display connection was lost\n");
}

std::unique_ptr<X11System> X11System::Open(const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
        return nullptr;
    XVisualInfo info;
    if (XMatchVisualInfo(display, DefaultScreen(display), 24, TrueColor, &info) == 0 ||
        info.visual->red_mask != 0xFF0000 || info.visual->green_mask != 0xFF00 || info.visual->blue_mask != 0xFF)
    {
        XCloseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<X11System> system(new X11System(display));
    system->visual = info.visual;
    if (info.visual == DefaultVisual(display, system->screen))
        system->colormap = DefaultColormap(display, system->screen);
    else
    {
        system->colormap = XCreateColormap(display, system->root, info.visual, AllocNone);
        system->ownColormap = true;
    }
    // The screen's own GC when it has our depth: the display owns it, even a dead one.
    if (DefaultDepth(display, system->screen) == 24)
        system->gc = DefaultGC(display, system->screen);
    else
    {
        const Pixmap scratch = XCreatePixmap(display, system->root, 1, 1, 24);
        system->gc = XCreateGC(display, scratch, 0, nullptr);
        system->ownGC = true;
        XFreePixmap(display, scratch);
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // Shared memory only works on the local machine; the first attach tells.
    system->shmAvailable = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    system->inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    // Held keys repeat as presses only (no release in between), as Win32 reports them.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    if (system->wakeFd < 0)
        return nullptr;
    // The clipboard's own connection to this display; it outlives the window system.
    X11Clipboard::StartProcessClipboard(DisplayString(display));
    return system;
}

X11System::X11System(_XDisplay* d) : display(d), uiThread(std::this_thread::get_id())
{
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (gRegistry.empty())
    {
        gPreviousError = XSetErrorHandler(reinterpret_cast<XErrorHandler>(&X11System::OnXError));
        gPreviousIOError = XSetIOErrorHandler(&X11System::OnXIOError);
    }
    gRegistry[display] = this;
    XSetIOErrorExitHandler(display, &X11System::OnXIOErrorExit, this);
}

X11System::~X11System()
{
    if (!broken.load() && OnUIThread())
    {
        std::vector<Handle> tops;
        for (const auto& [h, w] : windows)
            if (Find(w->parent) == nullptr)
                tops.push_back(h);
        for (Handle h : tops)
            DestroyTree(h);
        for (CursorHandle c : cursors)
            XFreeCursor(display, c);
        ReleaseSharedImage();
        if (inputMethod != nullptr)
            XCloseIM(inputMethod);
        if (ownGC)
            XFreeGC(display, gc);
        if (ownColormap)
            XFreeColormap(display, colormap);
        XSync(display, False);
    }
    else if (broken.load())
        ReleaseSharedImage();  // our memory only: nothing goes to the dead connection
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gRegistry.erase(display);
        if (gRegistry.empty())
        {
            // Only when nobody replaced ours since.
            XErrorHandler mine = XSetErrorHandler(gPreviousError);
            if (mine != reinterpret_cast<XErrorHandler>(&X11System::OnXError))
                XSetErrorHandler(mine);
            XIOErrorHandler mineIO = XSetIOErrorHandler(gPreviousIOError);
            if (mineIO != &X11System::OnXIOError)
                XSetIOErrorHandler(mineIO);
        }
    }
    // A dead connection is closed without Xlib's help: it would only fail again.
    if (broken.load())
        close(ConnectionNumber(display));
    else
        XCloseDisplay(display);
    if (wakeFd >= 0)
        close(wakeFd);
}

bool X11System::OnUIThread() const
{
    if (std::this_thread::get_id() == uiThread)
        return true;
    if (violations.fetch_add(1) == 0)
        std::fprintf(stderr, "X11 window system: a window operation off the user-interface thread\n");
    return false;
}

bool X11System::Usable() const { return OnUIThread() && !broken.load(); }

bool X11System::IsConnectionAlive() const
{
    if (broken.load())
        return false;
    const int fd = GetConnectionFd();
    if (fd < 0)
        return false;
    pollfd connection{fd, POLLIN, 0};
    if (poll(&connection, 1, 0) <= 0)
        return true;
    if ((connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return false;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

void X11System::DrainWake()
{
    if (wakeFd < 0)
        return;
    pollfd wake{wakeFd, POLLIN, 0};
    if (poll(&wake, 1, 0) > 0 && (wake.revents & POLLIN) != 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
    }
}

int X11System::GetConnectionFd() const { return ConnectionNumber(display); }

X11System::Window* X11System::Find(Handle window)
{
    auto it = windows.find(window);
    return it != windows.end() ? it->second.get() : nullptr;
}

const X11System::Window* X11System::Find(Handle window) const
{
    auto it = windows.find(window);
    return it != windows.end() ? it->second.get() : nullptr;
}

unsigned long X11System::Intern(const char* name) const { return XInternAtom(display, name, False); }

// Waits for the server's answer; false when an X error came back meanwhile.
bool X11System::Synced()
{
    const int64_t before = errors.load();
    XSync(display, False);
    return errors.load() == before && !broken.load();
}

bool X11System::XidExists(unsigned long xid) const
{
    if (xid == 0)
        return false;
    const int64_t before = errors.load();
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(display, xid, &attributes);
    return ok != 0 && errors.load() == before;
}

unsigned long X11System::ParentXid(Handle parent) const { return parent != 0 ? parent : root; }

// ---------------------------------------------------------------- windows

void X11System::SetUtf8Property(Handle handle, const char* property, const std::string& text)
{
    XChangeProperty(display, handle, Intern(property), Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

void X11System::SetWindowProperties(Handle handle, const Window& w, bool foreignParent)
{
    ::Atom protocols[] = {Intern("WM_DELETE_WINDOW")};
    XSetWMProtocols(display, handle, protocols, 1);
    if (w.parent == 0)
    {
        if ((w.style & WS_POPUP) != 0)
        {
            // Motif hints: flags = decorations, decorations = none.
            const long hints[5] = {2, 0, 0, 0, 0};
            const ::Atom motif = Intern("_MOTIF_WM_HINTS");
            XChangeProperty(display, handle, motif, motif, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(hints), 5);
        }
        std::vector<::Atom> states;
        if ((w.exStyle & WS_EX_TOPMOST) != 0 || (w.style & WS_POPUP) != 0)
            states.push_back(Intern("_NET_WM_STATE_ABOVE"));
        if ((w.exStyle & WS_EX_TOOLWINDOW) != 0)
        {
            states.push_back(Intern("_NET_WM_STATE_SKIP_TASKBAR"));
            if (w.unmanaged)
            {
                const ::Atom type = Intern("_NET_WM_WINDOW_TYPE_UTILITY");
                XChangeProperty(display, handle, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&type), 1);
            }
        }
        if (!w.unmanaged)
            SetOwnerProperties(handle, w);
        XChangeProperty(display, handle, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    }
    if (foreignParent)
    {
        // XEmbed: version 0, mapped when shown.
        const long info[2] = {0, (w.style & WS_VISIBLE) != 0 ? 1 : 0};
        const ::Atom embed = Intern("_XEMBED_INFO");
        XChangeProperty(display, handle, embed, embed, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
    }
    const std::string title = Utf8FromUtf16(w.title);
    XStoreName(display, handle, title.c_str());
    SetUtf8Property(handle, "_NET_WM_NAME", title);
    if (w.parent == 0)
    {
        // The place and size were chosen by the program: a window manager keeps them.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = w.x;
        hints.y = w.y;
        hints.width = int(XSize(w.width));
        hints.height = int(XSize(w.height));
        XSetWMNormalHints(display, handle, &hints);
    }
}

Handle X11System::CreateWindow(const CreateParams& params)
{
    if (!Usable())
        return 0;
    const bool foreignParent = params.parent != 0 && Find(params.parent) == nullptr;
    // A parent that is gone (or never was) is refused here rather than by an asynchronous error.
    if (params.parent != 0 && !XidExists(params.parent))
        return 0;
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.event_mask = EventMask;
    attributes.bit_gravity = NorthWestGravity;
    // Menus and pop-ups go past the window manager, as override-redirect windows.
    attributes.override_redirect = params.unmanaged && params.parent == 0 ? True : False;
    const int64_t before = errors.load();
    const ::Window xid = XCreateWindow(
        display, ParentXid(params.parent), params.x, params.y, XSize(params.width), XSize(params.height), 0, 24,
        InputOutput, static_cast<Visual*>(visual),
        CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask | CWBitGravity | CWOverrideRedirect, &attributes);
    XSync(display, False);
    if (xid == 0 || errors.load() != before || broken.load())
    {
        if (xid != 0 && !broken.load())
        {
            XDestroyWindow(display, xid);
            XSync(display, False);
        }
        return 0;
    }
    auto w = std::make_unique<Window>();
    w->procedure = params.procedure;
    w->parent = params.parent;
    w->unmanaged = attributes.override_redirect == True;
    w->style = params.style;
    w->exStyle = params.exStyle;
    w->title = params.title;
    w->x = params.x;
    w->y = params.y;
    w->width = std::max(params.width, 0);
    w->height = std::max(params.height, 0);
    SetWindowProperties(xid, *w, foreignParent);
    if (inputMethod != nullptr)
        w->inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                    xid, XNFocusWindow, xid, nullptr);
    const Handle handle = xid;
    windows[handle] = std::move(w);
    queue.SetAlive(handle, true);
    DefineCursorOn(handle);
    SendMessage(handle, WM_CREATE, 0, 0);
    // Shown from the start, as the headless one: no WM_SHOWWINDOW; the Expose brings the paint.
    if (Window* again = Find(handle); again != nullptr && (params.style & WS_VISIBLE) != 0)
    {
        again->visible = true;
        XMapRaised(display, handle);
    }
    XFlush(display);
    return handle;
}

void X11System::DestroyTree(Handle window)
{
    std::vector<Handle> children;
    for (const auto& [h, w] : windows)
        if (w->parent == window)
            children.push_back(h);
    for (Handle child : children)
        DestroyTree(child);
    if (Find(window) == nullptr)
        return;
    SendMessage(window, WM_DESTROY, 0, 0);
    queue.SetAlive(window, false);
    timers.KillWindow(window);
    const bool endsCapture = capture == window;
    if (endsCapture)
    {
        capture = 0;
        Ungrab();
    }
    if (focus == window)
        focus = 0;
    if (foreground == window)
        foreground = 0;
    if (tracked == window)
        tracked = 0;
    if (endsCapture)
        LeaveAfterCapture();
    if (lastClickWindow == window)
        lastClickWindow = 0;
    if (drag.target == window)
        drag = DragIn{};
    Window* w = Find(window);
    if (w->inputContext != nullptr && !broken.load())
        XDestroyIC(w->inputContext);
    if (!broken.load() && !w->gone)
        XDestroyWindow(display, window);
    windows.erase(window);
}

void X11System::DestroyWindow(Handle window)
{
    if (!Usable())
        return;
    DestroyTree(window);
    XFlush(display);
}

bool X11System::IsOurWindow(Handle window) const
{
    const Window* w = Find(window);
    return w != nullptr && w->procedure != nullptr;
}

void X11System::SetUserData(Handle window, void* data)
{
    if (!OnUIThread())
        return;
    if (Window* w = Find(window))
        w->userData = data;
}

void* X11System::GetUserData(Handle window) const
{
    if (!OnUIThread())
        return nullptr;
    const Window* w = Find(window);
    return w != nullptr ? w->userData : nullptr;
}

void X11System::SetParent(Handle window, Handle parent)
{
    if (!Usable())
        return;
    Window* w = Find(window);
    if (w == nullptr || parent == window)
        return;
    // A parent may not be one of the window's own descendants.
    for (Handle p = parent; p != 0;)
    {
        const Window* pw = Find(p);
        if (pw == nullptr)
            break;
        if (pw->parent == window)
            return;
        p = pw->parent;
    }
    if (parent != 0 && Find(parent) == nullptr && !XidExists(parent))
        parent = 0;
    const int64_t before = errors.load();
    XReparentWindow(display, window, ParentXid(parent), w->x, w->y);
    XSync(display, False);
    if (errors.load() != before)
        return;
    w->parent = parent;
    if (parent != 0 && Find(parent) == nullptr)
    {
        const long info[2] = {0, w->visible ? 1 : 0};
        const ::Atom embed = Intern("_XEMBED_INFO");
        XChangeProperty(display, window, embed, embed, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
    }
    // Reparenting unmaps a mapped window; it keeps its visibility in our eyes.
    if (w->visible)
        XMapWindow(display, window);
    XFlush(display);
}

Handle X11System::GetParent(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->parent : 0;
}

void X11System::SetOwner(Handle window, Handle owner)
{
    if (!Usable())
        return;
    Window* w = Find(window);
    if (w == nullptr || owner == window)
        return;
    w->owner = owner;
    // A child has no say with the desktop, and a menu must stay exactly as it was made.
    if (w->parent != 0 || w->unmanaged)
        return;
    SetOwnerProperties(window, *w);
    XFlush(display);
}

// The window type and WM_TRANSIENT_FOR of a managed top-level window: a dialog over its owner's
// top-level, else a utility window (tool windows) or a plain one.
void X11System::SetOwnerProperties(Handle handle, const Window& w)
{
    const ::Atom typeProperty = Intern("_NET_WM_WINDOW_TYPE");
    const unsigned long top = w.owner != 0 ? OwnerTopLevel(w.owner) : 0;
    ::Atom type = 0;
    if (top != 0 && top != handle)
    {
        XSetTransientForHint(display, handle, top);
        type = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    }
    else
    {
        XDeleteProperty(display, handle, XA_WM_TRANSIENT_FOR);
        if ((w.exStyle & WS_EX_TOOLWINDOW) != 0)
            type = Intern("_NET_WM_WINDOW_TYPE_UTILITY");
    }
    if (type != 0)
        XChangeProperty(display, handle, typeProperty, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
    else
        XDeleteProperty(display, handle, typeProperty);
}

bool X11System::HasProperty(unsigned long xid, unsigned long property) const
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int64_t before = errors.load();
    const int status =
        XGetWindowProperty(display, xid, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr)
        XFree(data);
    return status == Success && errors.load() == before && type != None;
}

// The X window the desktop manages for the owner: our own top-level window, or for a window inside
// a host's, the nearest ancestor the window manager marked with WM_STATE (its client window),
// else the host's window just below the root.
unsigned long X11System::OwnerTopLevel(Handle owner) const
{
    constexpr int MaxDepth = 64;
    Handle current = owner;
    for (int depth = 0; depth < MaxDepth; ++depth)
    {
        const Window* w = Find(current);
        if (w == nullptr)
            break;
        if (w->parent == 0)
            return current;
        current = w->parent;
    }
    if (Find(current) != nullptr || !XidExists(current))
        return 0;
    const ::Atom wmState = Intern("WM_STATE");
    for (int depth = 0; depth < MaxDepth; ++depth)
    {
        if (HasProperty(current, wmState))
            return current;
        ::Window rootReturn = 0, parentReturn = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        const int64_t before = errors.load();
        const Status ok = XQueryTree(display, current, &rootReturn, &parentReturn, &children, &count);
        if (children != nullptr)
            XFree(children);
        if (ok == 0 || errors.load() != before || parentReturn == 0 || parentReturn == root)
            return current;
        current = parentReturn;
    }
    return current;
}

void X11System::SetStyle(Handle window, uint32_t style)
{
    if (!Usable() || Find(window) == nullptr)
        return;
    SendMessage(window, WM_STYLECHANGING, 0, 0);
    if (Window* w = Find(window))
    {
        w->style = style;
        SetWindowProperties(window, *w, w->parent != 0 && Find(w->parent) == nullptr);
        XFlush(display);
    }
    SendMessage(window, WM_STYLECHANGED, 0, 0);
}

uint32_t X11System::GetStyle(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->style : 0;
}

void X11System::SetTitle(Handle window, const std::u16string& title)
{
    if (!Usable())
        return;
    if (Window* w = Find(window))
    {
        w->title = title;
        const std::string text = Utf8FromUtf16(title);
        XStoreName(display, window, text.c_str());
        SetUtf8Property(window, "_NET_WM_NAME", text);
        XFlush(display);
    }
}

std::u16string X11System::GetTitle(Handle window) const
{
    if (!OnUIThread())
        return {};
    if (const Window* w = Find(window))
        return w->title;
    if (window == 0 || window == root || broken.load())
        return {};
    return ForeignTitle(window);
}

std::u16string X11System::ReadName(unsigned long xid) const
{
    // At most this many bytes of a name: a title is short, a hostile property need not be.
    constexpr long MaxWords = 1024;
    ::Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::u16string name;
    if (XGetWindowProperty(display, xid, Intern("_NET_WM_NAME"), 0, MaxWords, False, Intern("UTF8_STRING"), &type,
                           &format, &items, &after, &data) == Success &&
        data != nullptr)
    {
        if (format == 8 && items > 0)
            name = Utf16FromUtf8(reinterpret_cast<const char*>(data), size_t(items));
        XFree(data);
        data = nullptr;
    }
    if (!name.empty())
        return name;
    if (XGetWindowProperty(display, xid, XA_WM_NAME, 0, MaxWords, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr)
    {
        if (format == 8 && items > 0)
        {
            if (type == XA_STRING)
                for (unsigned long i = 0; i < items; ++i)
                    name.push_back(char16_t(data[i]));  // Latin-1
            else
            {
                XTextProperty text{data, type, format, items};
                char** list = nullptr;
                int count = 0;
                if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr)
                {
                    if (count > 0 && list[0] != nullptr)
                        name = Utf16FromUtf8(list[0], std::strlen(list[0]));
                    XFreeStringList(list);
                }
            }
        }
        XFree(data);
    }
    return name;
}

std::u16string X11System::ForeignTitle(unsigned long xid) const
{
    // The window, then its ancestors up to its top-level.
    unsigned long top = xid;
    for (unsigned long at = xid; at != 0 && at != root;)
    {
        std::u16string name = ReadName(at);
        if (!name.empty())
            return name;
        top = at;
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &rootReturn, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            XFree(children);
        at = parent;
    }
    // A frame names nothing itself: the client inside it does. Breadth first, a bounded number.
    std::deque<unsigned long> next{top};
    for (int visited = 0; !next.empty() && visited < 256; ++visited)
    {
        const unsigned long at = next.front();
        next.pop_front();
        if (at != top)
            if (std::u16string name = ReadName(at); !name.empty())
                return name;
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &rootReturn, &parent, &children, &count) == 0)
            continue;
        for (unsigned i = 0; i < count && next.size() < 256; ++i)
            next.push_back(children[i]);
        if (children != nullptr)
            XFree(children);
    }
    return {};
}

void X11System::SetWindowIcon(Handle window, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!Usable() || Find(window) == nullptr)
        return;
    const ::Atom icon = Intern("_NET_WM_ICON");
    // Desktops show icons small; a larger one would only cost memory and bandwidth.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 512 || height > 512)
    {
        if (pixels == nullptr)
            XDeleteProperty(display, window, icon);
        XFlush(display);
        return;
    }
    // Width, height, then one ARGB cardinal per pixel (Xlib's 32-bit format is a long each).
    const size_t count = size_t(width) * size_t(height);
    std::vector<long> data;
    data.reserve(count + 2);
    data.push_back(width);
    data.push_back(height);
    for (size_t i = 0; i < count; ++i)
        data.push_back(long(pixels[i]));
    XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
}

void X11System::SetWindowPos(Handle window, int32_t x, int32_t y, int32_t width, int32_t height, bool move, bool size)
{
    if (!Usable())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    const bool moved = move && (w->x != x || w->y != y);
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sized = size && (w->width != width || w->height != height);
    if (moved)
    {
        w->x = x;
        w->y = y;
    }
    if (sized)
    {
        w->width = width;
        w->height = height;
        w->update = Rect{0, 0, width, height};
    }
    if (moved || sized)
    {
        XMoveResizeWindow(display, window, w->x, w->y, XSize(w->width), XSize(w->height));
        XFlush(display);
    }
    if (moved)
        SendMessage(window, WM_MOVE, 0, PackPoint(x, y));
    if (sized)
        SendMessage(window, WM_SIZE, SIZE_RESTORED, PackSize(width, height));
}

Point X11System::ScreenOrigin(Handle window) const
{
    int x = 0, y = 0;
    ::Window child = 0;
    if (broken.load() || XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0)
    {
        const Window* w = Find(window);
        return w != nullptr ? Point{w->x, w->y} : Point{};
    }
    return Point{x, y};
}

Rect X11System::GetWindowRect(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return Rect{};
    const Point o = ScreenOrigin(window);
    return Rect{o.x, o.y, o.x + w->width, o.y + w->height};
}

Point X11System::ClientToScreen(Handle window, Point point) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return point;
    const Point o = ScreenOrigin(window);
    return Point{point.x + o.x, point.y + o.y};
}

Point X11System::ScreenToClient(Handle window, Point point) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return point;
    const Point o = ScreenOrigin(window);
    return Point{point.x - o.x, point.y - o.y};
}

void X11System::ShowWindow(Handle window, uint32_t command)
{
    if (!Usable())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    switch (command)
    {
    case SW_HIDE:
        if (!w->visible)
            return;
        w->visible = false;
        XUnmapWindow(display, window);
        XFlush(display);
        SendMessage(window, WM_SHOWWINDOW, 0, 0);
        if (capture == window)
            ReleaseCapture();
        break;
    case SW_MINIMIZE:
        if (w->iconic)
            return;
        w->iconic = true;
        if (w->parent == 0)
            XIconifyWindow(display, window, screen);
        else
            XUnmapWindow(display, window);
        XFlush(display);
        SendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    default:
    {
        const bool wasIconic = w->iconic;
        const bool wasVisible = w->visible;
        w->iconic = false;
        w->visible = true;
        w->update = Rect{0, 0, w->width, w->height};
        XMapRaised(display, window);
        XFlush(display);
        if (!wasVisible)
            SendMessage(window, WM_SHOWWINDOW, 1, 0);
        if (wasIconic)
            if (Window* again = Find(window))
                SendMessage(window, WM_SIZE, SIZE_RESTORED, PackSize(again->width, again->height));
        break;
    }
    }
}

bool X11System::Showing(Handle window) const
{
    for (const Window* w = Find(window); w != nullptr; w = Find(w->parent))
        if (!w->visible || w->iconic)
            return false;
    return Find(window) != nullptr;
}

bool X11System::IsWindowVisible(Handle window) const { return OnUIThread() && Showing(window); }

bool X11System::IsIconic(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr && w->iconic;
}

void X11System::SetWindowRegion(Handle window, const std::vector<Span>& spans)
{
    if (!Usable() || Find(window) == nullptr)
        return;
    if (spans.empty())
    {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
        return;
    }
    std::vector<XRectangle> rects;
    rects.reserve(spans.size());
    for (const Span& s : spans)
    {
        if (s.last < s.first || s.y < -32768 || s.y > 32767 || s.first < -32768 || s.last > 32766)
            continue;
        rects.push_back(XRectangle{short(s.first), short(s.y), static_cast<unsigned short>(s.last - s.first + 1), 1});
    }
    // Every span ill-formed: an empty shape, nothing of the window shows.
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    XFlush(display);
}

Rect X11System::GetWorkArea(const Point* nearest) const
{
    if (!Usable())
        return Rect{0, 0, 1920, 1040};
    std::vector<Rect> areas;
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count))
    {
        for (int i = 0; i < count; ++i)
            areas.push_back(Rect{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                                 monitors[i].y + monitors[i].height});
        // The primary monitor first.
        for (int i = 0; i < count; ++i)
            if (monitors[i].primary && i > 0)
                std::swap(areas[0], areas[size_t(i)]);
        XRRFreeMonitors(monitors);
    }
    if (areas.empty())
        areas.push_back(Rect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    // The window manager's work area (of the first desktop) takes off its panels.
    ::Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, Intern("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr)
    {
        if (format == 32 && items >= 4)
        {
            const long* v = reinterpret_cast<const long*>(data);
            const Rect work{int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3])};
            for (Rect& r : areas)
            {
                const Rect cut = Intersect(r, work);
                if (!cut.IsEmpty())
                    r = cut;
            }
        }
        XFree(data);
    }
    return NearestArea(areas, nearest);
}

// ---------------------------------------------------------------- activation and focus

void X11System::SetForegroundWindow(Handle window)
{
    if (!Usable() || Find(window) == nullptr)
        return;
    foreground = window;
    XRaiseWindow(display, window);
    if (Find(window)->parent == 0)
    {
        // Ask the window manager; without one the raise is all there is.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(display);
}

Handle X11System::GetForegroundWindow() const { return OnUIThread() ? foreground : 0; }

void X11System::SetFocus(Handle window)
{
    if (!Usable() || window == focus || (window != 0 && Find(window) == nullptr))
        return;
    if (window != 0 && Showing(window))
    {
        // The focus may only go to a viewable window: wait for the map to land.
        XSync(display, False);
        const int64_t before = errors.load();
        // Focus events of earlier requests still on their way are stale from here on.
        focusSerial = NextRequest(display);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        if (errors.load() != before)
            return;
    }
    const Handle old = focus;
    focus = window;
    if (old != 0)
        SendMessage(old, WM_KILLFOCUS, static_cast<uintptr_t>(window), 0);
    if (window != 0 && focus == window)
        SendMessage(window, WM_SETFOCUS, static_cast<uintptr_t>(old), 0);
}

Handle X11System::GetFocus() const { return OnUIThread() ? focus : 0; }

// ---------------------------------------------------------------- messages

void X11System::Queue(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.point = lastPointer;
    queue.Post(m, false);
    if (translatingInput)
    {
        // Bounded: states of messages nobody takes (a queue never read) are dropped oldest first.
        if (inputStates.size() >= 4096)
            inputStates.pop_front();
        inputStates.push_back(InputState{m, eventState});
    }
}

void X11System::NoteTaken(const Message& message)
{
    // Input messages come out in the order they went in; a posted one between them matches none.
    const size_t look = std::min<size_t>(inputStates.size(), 64);
    for (size_t i = 0; i < look; ++i)
        if (inputStates[i].Is(message))
        {
            taken = inputStates[i];
            haveTaken = true;
            inputStates.erase(inputStates.begin(), inputStates.begin() + std::ptrdiff_t(i) + 1);
            return;
        }
}

bool X11System::PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    if (!queue.Post(m, true))
        return false;
    Wake();
    return true;
}

void X11System::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    queue.Post(m, false);
    Wake();
}

void X11System::PostQuitMessage(int32_t)
{
    queue.PostQuit();
    Wake();
}

void X11System::Wake()
{
    if (wakeFd < 0)
        return;
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the fd readable: the wake is not lost.
    [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
}

intptr_t X11System::SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!OnUIThread())
        return 0;
    const Window* w = Find(window);
    if (w == nullptr || w->procedure == nullptr)
        return 0;
    return w->procedure(window, message, wParam, lParam);
}

void X11System::DrainEvents()
{
    if (broken.load())
        return;
    while (!broken.load() && XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        // The input method may take key events for itself (composition).
        if (XFilterEvent(&event, None) == True)
            continue;
        Translate(&event);
    }
}

bool X11System::NextMessage(Message& message, bool remove)
{
    DrainEvents();
    if (queue.Take(message, remove))
    {
        if (remove && !inputStates.empty())
            NoteTaken(message);
        return true;
    }
    for (const auto& [h, w] : windows)
        if (!w->update.IsEmpty() && w->procedure != nullptr && Showing(h))
        {
            message = Message{};
            message.window = h;
            message.message = WM_PAINT;
            message.time = GetTickCount();
            return true;
        }
    return timers.Due(GetTickCount(), message, remove);
}

bool X11System::PeekMessage(Message& message, bool remove)
{
    if (!OnUIThread())
        return false;
    return NextMessage(message, remove);
}

bool X11System::GetMessage(Message& message)
{
    if (!OnUIThread())
        return false;
    for (;;)
    {
        if (NextMessage(message, true))
            return message.message != WM_QUIT;
        if (!broken.load())
            XFlush(display);
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {broken.load() ? -1 : ConnectionNumber(display), POLLIN, 0}};
        const int32_t timeout = timers.UntilNext(GetTickCount());
        {
            // Posted since NextMessage looked: no waiting.
            if (queue.HasWork())
                continue;
        }
        if (!broken.load() && XPending(display) > 0)
            continue;
        poll(fds, 2, timeout);
        if ((fds[0].revents & POLLIN) != 0)
        {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
        }
        if ((fds[1].revents & (POLLHUP | POLLERR)) != 0 && (fds[1].revents & POLLIN) == 0)
            broken.store(true);
    }
}

intptr_t X11System::DispatchMessage(const Message& message)
{
    if (!OnUIThread() || message.window == 0)
        return 0;
    const Window* w = Find(message.window);
    if (w == nullptr || w->procedure == nullptr)
        return 0;
    // The state of the input message's own moment, for its procedure (also when it throws).
    struct HeldState
    {
        X11System& self;
        bool was;
        unsigned wasState;
        ~HeldState()
        {
            self.dispatchingInput = was;
            self.dispatchState = wasState;
        }
    } held{*this, dispatchingInput, dispatchState};
    if (haveTaken && taken.Is(message))
    {
        dispatchingInput = true;
        dispatchState = taken.state;
    }
    if (message.message == WM_PAINT)
        if (Window* painting = Find(message.window))
            painting->paintBegun = false;
    const intptr_t result = w->procedure(message.window, message.message, message.wParam, message.lParam);
    // A procedure that does not paint still validates, as the system's default handling would. One
    // that called BeginPaint has validated already, and what it invalidated since (while painting)
    // stays due.
    if (message.message == WM_PAINT)
        if (Window* again = Find(message.window))
        {
            if (!again->paintBegun)
                again->update = Rect{};
            again->paintBegun = false;
        }
    return result;
}

// ---------------------------------------------------------------- timers and time

void X11System::SetTimer(Handle window, uintptr_t id, uint32_t period)
{
    if (!OnUIThread() || Find(window) == nullptr)
        return;
    timers.Set(window, id, period, GetTickCount());
}

void X11System::KillTimer(Handle window, uintptr_t id)
{
    if (OnUIThread())
        timers.Kill(window, id);
}

uint32_t X11System::GetTickCount() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

// ---------------------------------------------------------------- painting

void X11System::InvalidateRect(Handle window, const Rect* rect)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    const Rect all{0, 0, w->width, w->height};
    w->update = Union(w->update, rect != nullptr ? Intersect(*rect, all) : all);
}

Rect X11System::GetUpdateRect(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->update : Rect{};
}

Rect X11System::BeginPaint(Handle window)
{
    Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return Rect{};
    const Rect r = w->update;
    w->update = Rect{};
    w->paintBegun = true;
    return r;
}

void X11System::EndPaint(Handle) {}

void X11System::UpdateWindow(Handle window)
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr || w->update.IsEmpty())
        return;
    Message m;
    m.window = window;
    m.message = WM_PAINT;
    DispatchMessage(m);
}

void X11System::ReleaseSharedImage()
{
    if (shmImage == nullptr)
        return;
    auto* info = static_cast<XShmSegmentInfo*>(shmInfo);
    auto* image = static_cast<XImage*>(shmImage);
    if (!broken.load())
    {
        XShmDetach(display, info);
        XSync(display, False);
    }
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(info->shmaddr);
    delete info;
    shmImage = nullptr;
    shmInfo = nullptr;
    shmWidth = shmHeight = 0;
}

bool X11System::EnsureSharedImage(int32_t width, int32_t height)
{
    if (shmImage != nullptr && width <= shmWidth && height <= shmHeight)
        return true;
    const int32_t w = std::max(width, shmWidth), h = std::max(height, shmHeight);
    ReleaseSharedImage();
    auto* info = new XShmSegmentInfo{};
    XImage* image =
        XShmCreateImage(display, static_cast<Visual*>(visual), 24, ZPixmap, nullptr, info, unsigned(w), unsigned(h));
    if (image == nullptr || image->bits_per_pixel != 32)
    {
        if (image != nullptr)
            XDestroyImage(image);
        delete info;
        shmAvailable = false;
        return false;
    }
    info->shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    void* address = info->shmid >= 0 ? shmat(info->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1))
    {
        if (info->shmid >= 0)
            shmctl(info->shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        delete info;
        shmAvailable = false;
        return false;
    }
    info->shmaddr = image->data = static_cast<char*>(address);
    info->readOnly = False;
    const int64_t before = errors.load();
    XShmAttach(display, info);
    XSync(display, False);
    // Marked for removal now: it goes when both sides detach, even if we die.
    shmctl(info->shmid, IPC_RMID, nullptr);
    if (errors.load() != before)
    {
        // A remote server: plain images from now on.
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(address);
        delete info;
        shmAvailable = false;
        return false;
    }
    shmImage = image;
    shmInfo = info;
    shmWidth = w;
    shmHeight = h;
    return true;
}

void X11System::PutImage(Handle window, const Rect& rect, const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t stride)
{
    if (!Usable())
        return;
    const Window* w = Find(window);
    if (w == nullptr || pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4)
        return;
    const Rect r = Intersect(Intersect(rect, Rect{0, 0, w->width, w->height}), Rect{0, 0, width, height});
    if (r.IsEmpty())
        return;
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    const auto* base = reinterpret_cast<const uint8_t*>(pixels);
    if (shmAvailable && ImageByteOrder(display) == LSBFirst && EnsureSharedImage(rw, rh))
    {
        auto* image = static_cast<XImage*>(shmImage);
        for (int32_t y = 0; y < rh; ++y)
            std::memcpy(image->data + int64_t(y) * image->bytes_per_line,
                        base + int64_t(r.top + y) * stride + int64_t(r.left) * 4, size_t(rw) * 4);
        XShmPutImage(display, window, gc, image, 0, 0, r.left, r.top, unsigned(rw), unsigned(rh), False);
        // The segment is used again at once: wait until the server has read it.
        XSync(display, False);
        return;
    }
    // Our own memory as a little-endian image; Xlib swaps for a big-endian server.
    XImage* image = XCreateImage(display, static_cast<Visual*>(visual), 24, ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(base + int64_t(r.top) * stride)),
                                 unsigned(r.right), unsigned(rh), 32, stride);
    if (image == nullptr)
        return;
    image->byte_order = LSBFirst;
    XPutImage(display, window, gc, image, r.left, 0, r.left, r.top, unsigned(rw), unsigned(rh));
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(display);
}

}  // namespace KWin
