// Another program on a virtual X server, written with plain Xlib: it reads the CLIPBOARD selection
// as any requestor does (INCR included), or owns it and answers from a thread of its own (or
// never answers), so that the clipboard is tested between two clients; and our own clipboard
// opened on the same server (OpenTestClipboard).
#pragma once

// Before Xlib, whose macros would rename its names.
#include "platform/window/x11/KX11Clipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace KTestX11
{

// A text of about `size` bytes of UTF-8 with one- to four-byte characters.
inline std::string LongText(size_t size)
{
    static const char* const pieces[] = {"plain words ", "Grüße ", "€uro ", "\xF0\x9F\x8E\xB5 ", "line\n"};
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += pieces[(i * 7 + i / 3) % 5];
    return text;
}

// Waits short enough for tests: an owner answers within 2 s, a transfer ends within 8 s.
inline KWin::X11Clipboard::Limits TestLimits()
{
    KWin::X11Clipboard::Limits limits;
    limits.answerMilliseconds = 2000;
    limits.transferMilliseconds = 8000;
    return limits;
}

// Our clipboard on the display (its own connection and owner window), with the limits (by default
// the test waits); null when the display does not open. Install it with KOS::SetClipboardBackend.
inline std::unique_ptr<KWin::X11Clipboard> OpenTestClipboard(const std::string& display,
                                                             const KWin::X11Clipboard::Limits& limits = TestLimits())
{
    return KWin::X11Clipboard::Open(display.c_str(), limits);
}

// Another program on the display: its own connection and window, reading the selection or owning
// it and answering (or not) from a thread of its own.
class OtherClient
{
public:
    struct Answer
    {
        std::string type;
        std::string bytes;
        bool incr = false;
    };
    // What the owner does: answers each target with its bytes under the target's type, in INCR
    // pieces above `incrAbove` bytes announcing `announced` (when set); or answers nothing.
    struct Offer
    {
        std::map<std::string, std::string> targets;
        size_t incrAbove = 256 * 1024;
        std::optional<long> announced;
        bool silent = false;
    };
    static Offer With(std::map<std::string, std::string> targets, size_t incrAbove = 256 * 1024)
    {
        Offer offer;
        offer.targets = std::move(targets);
        offer.incrAbove = incrAbove;
        return offer;
    }

    explicit OtherClient(const std::string& name)
    {
        display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        clipboard = Atom("CLIPBOARD");
        property = Atom("OTHER_CLIENT_DATA");
        XSync(display, False);
    }
    ~OtherClient()
    {
        StopServing();
        if (display != nullptr)
            XCloseDisplay(display);
    }
    bool Ok() const { return display != nullptr; }

    ::Atom Atom(const char* name) { return XInternAtom(display, name, False); }
    std::string Name(::Atom atom)
    {
        char* text = XGetAtomName(display, atom);
        std::string name = text != nullptr ? text : "";
        if (text != nullptr)
            XFree(text);
        return name;
    }

    // The owner's answer for the target; nullopt when refused or unanswered within 5 s.
    std::optional<Answer> Read(const char* target)
    {
        XDeleteProperty(display, window, property);
        XConvertSelection(display, clipboard, Atom(target), property, window, CurrentTime);
        XFlush(display);
        XEvent e;
        if (!Next([&](const XEvent& x) { return x.type == SelectionNotify && x.xselection.requestor == window; }, e) ||
            e.xselection.property == None)
            return std::nullopt;
        Answer answer;
        ::Atom type = None;
        std::string bytes = Take(type);
        if (Name(type) != "INCR")
        {
            answer.type = Name(type);
            answer.bytes = bytes;
            return answer;
        }
        answer.incr = true;
        for (;;)
        {
            if (!Next(
                    [&](const XEvent& x) {
                        return x.type == PropertyNotify && x.xproperty.atom == property &&
                               x.xproperty.state == PropertyNewValue;
                    },
                    e))
                return std::nullopt;
            std::string piece = Take(type);
            if (piece.empty())
                break;
            answer.bytes += piece;
        }
        answer.type = Name(type);
        return answer;
    }

    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        const std::optional<Answer> answer = Read("TARGETS");
        if (!answer)
            return names;
        const auto* atoms = reinterpret_cast<const uint32_t*>(answer->bytes.data());
        for (size_t i = 0; i < answer->bytes.size() / 4; ++i)
            names.push_back(Name(atoms[i]));
        return names;
    }

    // Takes the selection and answers from a thread until StopServing.
    void Own(const Offer& what)
    {
        StopServing();
        offer = what;
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        stopFd = eventfd(0, EFD_CLOEXEC);
        server = std::thread([this] { Serve(); });
    }

    void StopServing()
    {
        if (!server.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(stopFd, &one, sizeof one);
        server.join();
        close(stopFd);
    }

    Display* display = nullptr;
    ::Window window = 0;

private:
    // Waits up to 5 s for a matching event, the others are dropped.
    template <class Match>
    bool Next(Match match, XEvent& e)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
        {
            while (XPending(display) > 0)
            {
                XNextEvent(display, &e);
                if (match(e))
                    return true;
            }
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return false;
    }

    // The whole property, deleted; format 32 items as 4 bytes each.
    std::string Take(::Atom& type)
    {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                           &after, &data);
        std::string bytes;
        if (format == 32)
            for (unsigned long i = 0; i < items; ++i)
            {
                const auto v = uint32_t(reinterpret_cast<const long*>(data)[i]);
                bytes.append(reinterpret_cast<const char*>(&v), 4);
            }
        else if (data != nullptr)
            bytes.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr)
            XFree(data);
        return bytes;
    }

    struct Outgoing
    {
        ::Window requestor;
        ::Atom property;
        ::Atom type;
        std::string bytes;
        size_t offset;
    };

    void Serve()
    {
        std::vector<Outgoing> outgoing;
        for (;;)
        {
            while (XPending(display) > 0)
            {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == SelectionRequest && !offer.silent)
                    Reply(e.xselectionrequest, outgoing);
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete)
                    for (size_t i = 0; i < outgoing.size(); ++i)
                    {
                        Outgoing& o = outgoing[i];
                        if (o.requestor != e.xproperty.window || o.property != e.xproperty.atom)
                            continue;
                        const size_t count = std::min<size_t>(o.bytes.size() - o.offset, 64 * 1024);
                        XChangeProperty(display, o.requestor, o.property, o.type, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(o.bytes.data() + o.offset), int(count));
                        o.offset += count;
                        if (count == 0)
                            outgoing.erase(outgoing.begin() + long(i));
                        XFlush(display);
                        break;
                    }
            }
            pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {stopFd, POLLIN, 0}};
            poll(p, 2, 100);
            if ((p[1].revents & POLLIN) != 0)
                return;
        }
    }

    void Reply(const XSelectionRequestEvent& r, std::vector<Outgoing>& outgoing)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        const auto found = offer.targets.find(Name(r.target));
        if (found != offer.targets.end())
        {
            const std::string& bytes = found->second;
            if (bytes.size() > offer.incrAbove)
            {
                XSelectInput(display, r.requestor, PropertyChangeMask);
                const long size = offer.announced ? *offer.announced : long(bytes.size());
                XChangeProperty(display, r.requestor, r.property, Atom("INCR"), 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                outgoing.push_back({r.requestor, r.property, r.target, bytes, 0});
            }
            else
                XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
            reply.property = r.property;
        }
        XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    ::Atom clipboard = None;
    ::Atom property = None;
    Offer offer;
    std::thread server;
    int stopFd = -1;
};

}  // namespace KTestX11
