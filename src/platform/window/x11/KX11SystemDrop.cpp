// The X11 back end's dropped files: the receiving side of XDND for text/uri-list.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "platform/window/x11/KX11System.h"

namespace KWin
{

namespace
{

constexpr unsigned long XdndVersion = 5;

// A file:// URI to a path: percent escapes decoded, any length; other schemes give nothing.
std::string PathFromUri(const std::string& uri)
{
    std::string rest;
    if (uri.rfind("file://", 0) == 0)
    {
        rest = uri.substr(7);
        // file://host/path: the path starts at the first slash after the host.
        const size_t slash = rest.find('/');
        if (slash == std::string::npos)
            return std::string();
        rest = rest.substr(slash);
    }
    else if (uri.rfind("file:/", 0) == 0)
        rest = uri.substr(5);
    else
        return std::string();
    std::string path;
    path.reserve(rest.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0)
        {
            const char c = char(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
            if (c == '\0')
                return std::string();  // a path cannot hold a zero byte
            path.push_back(c);
            i += 2;
        }
        else
            path.push_back(rest[i]);
    }
    return path;
}

}  // namespace

// One path per file:// line of a text/uri-list ('#' lines are comments).
std::vector<std::string> ParseUriList(const std::string& list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string path = PathFromUri(line);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}
// ---------------------------------------------------------------- dropped files (XDND)

void X11System::DragAcceptFiles(Handle window, bool accept)
{
    if (!Usable())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    w->acceptsFiles = accept;
    if (accept)
    {
        const unsigned long version = XdndVersion;
        XChangeProperty(display, window, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    }
    else
        XDeleteProperty(display, window, Intern("XdndAware"));
    XFlush(display);
}

std::vector<std::string> X11System::DragQueryFiles(uintptr_t drop) const
{
    auto it = drops.find(drop);
    return it != drops.end() ? it->second : std::vector<std::string>();
}

void X11System::DragFinish(uintptr_t drop)
{
    if (OnUIThread())
        drops.erase(drop);
}

void X11System::ReplyDnd(unsigned long source, Handle target, bool accept)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = source;
    e.xclient.message_type = Intern("XdndStatus");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(target);
    e.xclient.data.l[1] = accept ? 1 : 0;
    e.xclient.data.l[4] = accept ? long(Intern("XdndActionCopy")) : 0;
    XSendEvent(display, source, False, NoEventMask, &e);
    XFlush(display);
}

void X11System::FinishDnd(bool accepted)
{
    if (drag.source == 0)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = drag.source;
    e.xclient.message_type = Intern("XdndFinished");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(drag.target);
    e.xclient.data.l[1] = accepted ? 1 : 0;
    e.xclient.data.l[2] = accepted ? long(Intern("XdndActionCopy")) : 0;
    XSendEvent(display, drag.source, False, NoEventMask, &e);
    XFlush(display);
    drag = DragIn{};
}

void X11System::TranslateClientMessage(void* raw)
{
    const XClientMessageEvent& c = static_cast<XEvent*>(raw)->xclient;
    Window* w = Find(c.window);
    if (w == nullptr || c.format != 32)
        return;
    if (c.message_type == Intern("WM_PROTOCOLS"))
    {
        if (static_cast<unsigned long>(c.data.l[0]) == Intern("WM_DELETE_WINDOW"))
            Queue(c.window, WM_CLOSE, 0, 0);
        return;
    }
    if (c.message_type == Intern("XdndEnter"))
    {
        drag = DragIn{};
        if (!w->acceptsFiles)
            return;
        drag.source = static_cast<unsigned long>(c.data.l[0]);
        drag.target = c.window;
        const ::Atom uriList = Intern("text/uri-list");
        if ((c.data.l[1] & 1) != 0)
        {
            // More than three types: the source lists them in XdndTypeList.
            ::Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, drag.source, Intern("XdndTypeList"), 0, 1024, False, XA_ATOM, &type,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr)
            {
                const auto* atoms = reinterpret_cast<const unsigned long*>(data);
                for (unsigned long i = 0; i < items && format == 32; ++i)
                    drag.hasUriList = drag.hasUriList || atoms[i] == uriList;
                XFree(data);
            }
        }
        else
            for (int i = 2; i < 5; ++i)
                drag.hasUriList = drag.hasUriList || static_cast<unsigned long>(c.data.l[i]) == uriList;
        return;
    }
    if (c.message_type == Intern("XdndPosition"))
    {
        const unsigned long source = static_cast<unsigned long>(c.data.l[0]);
        const bool accept = w->acceptsFiles && drag.source == source && drag.hasUriList && drag.target == c.window;
        drag.screen = Point{int32_t((c.data.l[2] >> 16) & 0xFFFF), int32_t(c.data.l[2] & 0xFFFF)};
        ReplyDnd(source, c.window, accept);
        return;
    }
    if (c.message_type == Intern("XdndLeave"))
    {
        drag = DragIn{};
        return;
    }
    if (c.message_type == Intern("XdndDrop"))
    {
        const unsigned long source = static_cast<unsigned long>(c.data.l[0]);
        if (drag.source != source || !drag.hasUriList || !w->acceptsFiles)
        {
            drag.source = source;
            drag.target = c.window;
            FinishDnd(false);
            return;
        }
        const Time time = static_cast<Time>(c.data.l[2]);
        XConvertSelection(display, Intern("XdndSelection"), Intern("text/uri-list"), Intern("KWIN_XDND_DATA"), c.window,
                          time != 0 ? time : CurrentTime);
        XFlush(display);
    }
}

void X11System::TranslateSelection(void* raw)
{
    const XSelectionEvent& s = static_cast<XEvent*>(raw)->xselection;
    if (drag.source == 0 || s.requestor != drag.target || s.selection != Intern("XdndSelection"))
        return;
    if (s.property == None)
    {
        FinishDnd(false);
        return;
    }
    // The whole list however long it is, read in pieces.
    std::string list;
    long offset = 0;
    for (;;)
    {
        ::Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, s.requestor, s.property, offset, 65536, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) != Success ||
            data == nullptr)
            break;
        if (format == 8)
            list.append(reinterpret_cast<const char*>(data), items);
        XFree(data);
        offset += long(items / 4);
        if (after == 0 || format != 8 || list.size() > (size_t(64) << 20))
            break;
    }
    XDeleteProperty(display, s.requestor, s.property);
    std::vector<std::string> paths = ParseUriList(list);
    const Handle target = drag.target;
    if (paths.empty())
    {
        FinishDnd(false);
        return;
    }
    const uintptr_t drop = nextDrop++;
    drops[drop] = std::move(paths);
    lastPointer = drag.screen;
    FinishDnd(true);
    Queue(target, WM_DROPFILES, drop, 0);
}

}  // namespace KWin
