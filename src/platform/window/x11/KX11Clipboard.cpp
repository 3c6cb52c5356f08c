#include "platform/window/x11/KX11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "platform/window/x11/KX11Keys.h"

// For XESetWireToError: the errors of this connection are counted, never handed to the
// process-wide handler (whose default ends the process).
#include <X11/Xlibint.h>
// Xlibint.h defines these as macros.
#undef min
#undef max

namespace KWin
{

namespace
{
using Clock = std::chrono::steady_clock;
using KOS::ClipboardResult;
using KOS::ClipboardStatus;

// For this long after an owner left a request unanswered, a read of the same window waits only
// briefly: a second format of one read need not wait as long again, while the program (or a new
// one whose window got the same number) that answers now still gets its answer.
constexpr auto UnansweredPause = std::chrono::seconds(5);
constexpr auto UnansweredRecheck = std::chrono::milliseconds(250);
// An outgoing INCR transfer the requestor stopped taking is dropped after this.
constexpr auto TransferIdle = std::chrono::seconds(10);
// At most this many outgoing INCR transfers at once.
constexpr size_t MaxTransfers = 32;

enum class Outcome
{
    Ok,
    Refused,   // the owner has no such target
    Failed,    // no answer in time, or the connection is gone
    TooLarge,  // more than the limit
};

struct Command
{
    bool put = false;
    uint32_t format = 0;
    std::shared_ptr<const std::vector<uint8_t>> in;
    std::vector<uint8_t> out;
    ClipboardResult result;
    bool done = false;
    bool abandoned = false;
};

// What we answer to one target while we own the selection.
struct Offer
{
    Atom target = None;
    Atom type = None;
    std::shared_ptr<const std::vector<uint8_t>> data;
};

// A large answer going out piece by piece, each after the requestor deleted the previous one.
struct Transfer
{
    ::Window requestor = 0;
    Atom property = None;
    Atom type = None;
    std::shared_ptr<const std::vector<uint8_t>> data;
    size_t offset = 0;
    Clock::time_point touched;
};

// Where the errors of our connections go.
struct ErrorSinks
{
    std::atomic<int64_t>* errors;
    std::atomic<bool>* broken;
};
std::mutex gErrorMutex;
std::map<Display*, ErrorSinks> gErrorSinks;
XIOErrorHandler gPreviousIOError = nullptr;
// Set while an I/O error of another connection is handed on: handlers that hand on to each other
// end here instead of going round.
thread_local bool tHandingOn = false;

Bool CountError(Display* display, XErrorEvent*, xError*)
{
    std::lock_guard<std::mutex> lock(gErrorMutex);
    auto found = gErrorSinks.find(display);
    if (found != gErrorSinks.end())
        found->second.errors->fetch_add(1);
    return False;  // dropped: never reaches the process-wide handler
}

// The process-wide I/O error handler, whose default ends the process: for our connections it
// only notes the loss; another connection's error goes to the handler that was there before.
int OnIOError(Display* display)
{
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gErrorMutex);
        auto found = gErrorSinks.find(display);
        if (found != gErrorSinks.end())
        {
            found->second.broken->store(true);
            return 0;
        }
        previous = gPreviousIOError;
    }
    if (previous == nullptr || tHandingOn)
        return 0;
    tHandingOn = true;
    const int result = previous(display);
    tHandingOn = false;
    return result;
}

// The connections whose server went away. Xlib would wait forever closing one, so each is kept:
// listed here without memory of our own (under gErrorMutex), so that nothing of ours leaks when
// the library is unloaded; what Xlib allocated for them stays allocated.
Display* gDeadConnections[64] = {};
size_t gDeadConnectionCount = 0;

void KeepDeadConnection(Display* display)
{
    if (gDeadConnectionCount < std::size(gDeadConnections))
        gDeadConnections[gDeadConnectionCount++] = display;
}

void AddErrorSinks(Display* display, const ErrorSinks& sinks)
{
    std::lock_guard<std::mutex> lock(gErrorMutex);
    if (gErrorSinks.empty())
        gPreviousIOError = XSetIOErrorHandler(&OnIOError);
    gErrorSinks[display] = sinks;
}

void RemoveErrorSinks(Display* display)
{
    std::lock_guard<std::mutex> lock(gErrorMutex);
    gErrorSinks.erase(display);
    if (!gErrorSinks.empty())
        return;
    // Only when nobody replaced ours since; otherwise ours stays in their chain.
    XIOErrorHandler current = XSetIOErrorHandler(gPreviousIOError);
    if (current != &OnIOError)
        XSetIOErrorHandler(current);
}

std::u16string UnitsOf(const std::vector<uint8_t>& bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const auto unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return units;
}

std::vector<uint8_t> BytesOf(const std::u16string& units)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * units.size() + 2);
    for (char16_t unit : units)
    {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string UnitsOfLatin1(const uint8_t* bytes, size_t size)
{
    std::u16string units;
    units.reserve(size);
    for (size_t i = 0; i < size; ++i)
        units.push_back(char16_t(bytes[i]));
    return units;
}

// Up to the first zero, as every 8-bit text.
size_t TextLength(const std::vector<uint8_t>& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return size_t(end - bytes.begin());
}

}  // namespace

struct X11Clipboard::State
{
    Display* display = nullptr;
    std::string name;
    Limits limits;
    ::Window window = 0;
    int wakeFd = -1;
    size_t chunk = 0;  // the largest property written at once
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> broken{false};
    std::atomic<int64_t> errors{0};

    Atom clipboard = None, targets = None, timestamp = None, utf8 = None, mimeUtf8 = None, incr = None, property = None,
         timeProperty = None;

    std::mutex mutex;
    std::condition_variable answered;
    std::deque<std::shared_ptr<Command>> commands;
    bool running = false;

    // ---- the thread's own
    bool owned = false;
    Time ownedSince = CurrentTime;
    uint32_t heldFormat = 0;
    std::shared_ptr<const std::vector<uint8_t>> held;
    std::vector<Offer> offers;
    std::vector<Transfer> transfers;
    ::Window unansweredOwner = 0;
    Clock::time_point unansweredUntil;

    void Run();
    void Wake() const;
    void DrainWake() const;
    void RunCommands();
    template <class Match>
    bool WaitFor(Match match, Clock::time_point deadline, XEvent& found);
    void Pump();
    void Dispatch(XEvent& event);
    void Serve(const XSelectionRequestEvent& request);
    bool Answer(const XSelectionRequestEvent& request, Atom property);
    void Continue(::Window requestor, Atom property);
    void EndTransfer(size_t index);
    void Sweep();
    void Drop();
    Time ServerTime();
    ClipboardResult DoPut(uint32_t format, std::shared_ptr<const std::vector<uint8_t>> bytes);
    ClipboardResult DoGet(uint32_t format, std::vector<uint8_t>& bytes);
    ClipboardResult Local(uint32_t format, std::vector<uint8_t>& bytes) const;
    std::vector<Offer> MakeOffers(uint32_t format, const std::shared_ptr<const std::vector<uint8_t>>& bytes);
    Outcome ReadProperty(size_t room, Atom& type, bool& exists, std::vector<uint8_t>& bytes);
    Outcome Convert(Atom target, ::Window owner, std::vector<uint8_t>& bytes, Atom& type);
    ClipboardResult Submit(const std::shared_ptr<Command>& command);
};

// ---------------------------------------------------------------- the thread

void X11Clipboard::State::Wake() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
}

void X11Clipboard::State::DrainWake() const
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
}

void X11Clipboard::State::Run()
{
    while (!stopping.load())
    {
        Pump();
        RunCommands();
        Sweep();
        if (stopping.load())
            break;
        if (!broken.load() && XEventsQueued(display, QueuedAlready) > 0)
            continue;
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {broken.load() ? -1 : ConnectionNumber(display), POLLIN, 0}};
        poll(fds, 2, transfers.empty() ? -1 : 1000);
        if ((fds[0].revents & POLLIN) != 0)
            DrainWake();
        // A dead server's socket stays readable: the next Pump finds the connection lost.
    }
}

void X11Clipboard::State::Pump()
{
    while (!broken.load() && XPending(display) > 0 && !broken.load())
    {
        XEvent event;
        XNextEvent(display, &event);
        Dispatch(event);
    }
}

// Dispatches events until one matches; false at the deadline, when the connection is lost or
// the thread is asked to stop.
template <class Match>
bool X11Clipboard::State::WaitFor(Match match, Clock::time_point deadline, XEvent& found)
{
    bool wakeSeen = false;
    for (;;)
    {
        while (!broken.load() && XPending(display) > 0 && !broken.load())
        {
            XNextEvent(display, &found);
            if (match(found))
                return true;
            Dispatch(found);
        }
        if (broken.load() || stopping.load())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // A command queued meanwhile waits for the main loop; only a stop ends the wait early.
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeSeen ? -1 : wakeFd, POLLIN, 0}};
        poll(fds, 2, int(std::min<long long>(left + 1, 1000)));
        if ((fds[1].revents & POLLIN) != 0)
            wakeSeen = true;
    }
}

void X11Clipboard::State::Dispatch(XEvent& event)
{
    switch (event.type)
    {
    case SelectionRequest: Serve(event.xselectionrequest); break;
    case SelectionClear:
        if (event.xselectionclear.window == window && event.xselectionclear.selection == clipboard)
            Drop();
        break;
    case PropertyNotify:
        if (event.xproperty.window != window && event.xproperty.state == PropertyDelete)
            Continue(event.xproperty.window, event.xproperty.atom);
        break;
    case DestroyNotify:
        for (size_t i = transfers.size(); i-- > 0;)
            if (transfers[i].requestor == event.xdestroywindow.window)
                transfers.erase(transfers.begin() + long(i));
        break;
    default: break;
    }
}

void X11Clipboard::State::RunCommands()
{
    for (;;)
    {
        std::shared_ptr<Command> command;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (commands.empty())
                return;
            command = commands.front();
            commands.pop_front();
            if (command->abandoned)
                continue;
        }
        ClipboardResult result;
        std::vector<uint8_t> out;
        try
        {
            result = command->put ? DoPut(command->format, command->in) : DoGet(command->format, out);
        }
        catch (const std::bad_alloc&)
        {
            result = {ClipboardStatus::MemoryFailed, ENOMEM};
            out.clear();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            command->result = result;
            command->out = std::move(out);
            command->done = true;
        }
        answered.notify_all();
    }
}

ClipboardResult X11Clipboard::State::Submit(const std::shared_ptr<Command>& command)
{
    // Each step of a read is bounded, and so is the whole; this only guards against a thread
    // that stopped answering altogether.
    const auto bound = std::chrono::milliseconds(limits.transferMilliseconds) +
                       4 * std::chrono::milliseconds(limits.answerMilliseconds) + std::chrono::seconds(2);
    std::unique_lock<std::mutex> lock(mutex);
    if (!running)
        return {ClipboardStatus::OpenFailed, 0};
    commands.push_back(command);
    Wake();
    if (!answered.wait_for(lock, bound, [&] { return command->done; }))
    {
        command->abandoned = true;
        return {ClipboardStatus::AccessFailed, ETIMEDOUT};
    }
    return command->result;
}

// ---------------------------------------------------------------- owning the selection

void X11Clipboard::State::Drop()
{
    owned = false;
    held.reset();
    heldFormat = 0;
    offers.clear();
}

// The server's time now, through a change of a property of our own window.
Time X11Clipboard::State::ServerTime()
{
    XChangeProperty(display, window, timeProperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    XEvent event;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.answerMilliseconds);
    if (WaitFor(
            [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == timeProperty;
            },
            deadline, event))
        return event.xproperty.time;
    return CurrentTime;
}

std::vector<Offer> X11Clipboard::State::MakeOffers(uint32_t format,
                                                   const std::shared_ptr<const std::vector<uint8_t>>& bytes)
{
    std::vector<Offer> made;
    if (format == KOS::kClipboardUnicodeText || format == KOS::kClipboardText)
    {
        std::u16string units;
        if (format == KOS::kClipboardUnicodeText)
            units = UnitsOf(*bytes);
        else
            units = UnitsOfLatin1(bytes->data(), TextLength(*bytes));
        const std::string encoded = Utf8FromUtf16(units);
        auto utf8Data = std::make_shared<const std::vector<uint8_t>>(encoded.begin(), encoded.end());
        made.push_back({utf8, utf8, utf8Data});
        made.push_back({mimeUtf8, mimeUtf8, utf8Data});
        // STRING only where every character is Latin-1.
        if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u <= 0xFF; }))
        {
            auto latin1 = std::make_shared<std::vector<uint8_t>>();
            latin1->reserve(units.size());
            for (char16_t u : units)
                latin1->push_back(uint8_t(u));
            made.push_back({XA_STRING, XA_STRING, std::move(latin1)});
        }
        return made;
    }
    const std::string name = KOS::ClipboardFormatName(format);
    if (!name.empty())
    {
        const Atom atom = XInternAtom(display, name.c_str(), False);
        made.push_back({atom, atom, bytes});
    }
    return made;
}

ClipboardResult X11Clipboard::State::DoPut(uint32_t format, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    std::vector<Offer> fresh = broken.load() ? std::vector<Offer>() : MakeOffers(format, bytes);
    if (!broken.load())
    {
        const Time time = ServerTime();
        XSetSelectionOwner(display, clipboard, window, time);
        const ::Window owner = XGetSelectionOwner(display, clipboard);
        if (!broken.load() && owner != window)
            return {ClipboardStatus::AccessFailed, 0};
        ownedSince = time;
    }
    // Without a connection the content stays in memory for this process.
    owned = true;
    heldFormat = format;
    held = std::move(bytes);
    offers = std::move(fresh);
    return {};
}

void X11Clipboard::State::Serve(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete requestors name no property: the target's name is used.
    const Atom property = request.property != None ? request.property : request.target;
    const bool current = request.time == CurrentTime || ownedSince == CurrentTime || request.time >= ownedSince;
    if (request.owner == window && request.selection == clipboard && owned && current && Answer(request, property))
        reply.property = property;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

bool X11Clipboard::State::Answer(const XSelectionRequestEvent& request, Atom property)
{
    if (request.target == targets)
    {
        std::vector<long> atoms{long(targets), long(timestamp)};
        for (const Offer& offer : offers)
            atoms.push_back(long(offer.target));
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        return true;
    }
    if (request.target == timestamp)
    {
        const long time = long(ownedSince);
        XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    const auto offer =
        std::find_if(offers.begin(), offers.end(), [&](const Offer& o) { return o.target == request.target; });
    if (offer == offers.end())
        return false;
    const std::vector<uint8_t>& data = *offer->data;
    if (data.size() <= chunk)
    {
        XChangeProperty(display, request.requestor, property, offer->type, 8, PropModeReplace, data.data(),
                        int(data.size()));
        return true;
    }
    if (transfers.size() >= MaxTransfers)
        return false;
    // INCR: the size first; each piece follows when the requestor deleted the one before.
    XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
    const long size = long(std::min<size_t>(data.size(), 0x7FFFFFFF));
    XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers.push_back({request.requestor, property, offer->type, offer->data, 0, Clock::now()});
    return true;
}

void X11Clipboard::State::Continue(::Window requestor, Atom property)
{
    const auto found = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    if (found == transfers.end())
        return;
    const size_t count = std::min(found->data->size() - found->offset, chunk);
    XChangeProperty(display, requestor, property, found->type, 8, PropModeReplace, found->data->data() + found->offset,
                    int(count));
    found->offset += count;
    found->touched = Clock::now();
    // The zero-length piece ends the transfer.
    if (count == 0)
        EndTransfer(size_t(found - transfers.begin()));
    XFlush(display);
}

void X11Clipboard::State::EndTransfer(size_t index)
{
    const ::Window requestor = transfers[index].requestor;
    transfers.erase(transfers.begin() + long(index));
    const bool more =
        std::any_of(transfers.begin(), transfers.end(), [&](const Transfer& t) { return t.requestor == requestor; });
    if (!more && !broken.load())
        XSelectInput(display, requestor, NoEventMask);
}

void X11Clipboard::State::Sweep()
{
    const auto now = Clock::now();
    for (size_t i = transfers.size(); i-- > 0;)
        if (now - transfers[i].touched > TransferIdle)
            EndTransfer(i);
}

// ---------------------------------------------------------------- reading

ClipboardResult X11Clipboard::State::Local(uint32_t format, std::vector<uint8_t>& bytes) const
{
    if (!owned || held == nullptr || heldFormat != format)
        return {ClipboardStatus::NoData, 0};
    bytes = *held;
    return {};
}

// Reads and deletes the property of our window; TooLarge beyond `room` bytes. `exists` is false
// when there is no such property.
Outcome X11Clipboard::State::ReadProperty(size_t room, Atom& type, bool& exists, std::vector<uint8_t>& bytes)
{
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bytes.clear();
    if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success ||
        broken.load())
        return Outcome::Failed;
    if (data != nullptr)
        XFree(data);
    exists = type != None;
    if (!exists)
        return Outcome::Ok;
    if (after > room)
    {
        XDeleteProperty(display, window, property);
        return Outcome::TooLarge;
    }
    data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, long((after + 3) / 4), True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success ||
        broken.load())
        return Outcome::Failed;
    // Items of 16 and 32 bits arrive as shorts and longs; on the wire they are 2 and 4 bytes.
    const size_t width = format == 16 ? 2 : format == 32 ? 4 : 1;
    if (data != nullptr && items * width <= room)
    {
        bytes.reserve(items * width);
        for (unsigned long i = 0; i < items; ++i)
        {
            if (format == 32)
            {
                const auto v = uint32_t(reinterpret_cast<const long*>(data)[i]);
                for (int b = 0; b < 4; ++b)
                    bytes.push_back(uint8_t(v >> (8 * b)));
            }
            else if (format == 16)
            {
                const auto v = uint16_t(reinterpret_cast<const short*>(data)[i]);
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(v >> 8));
            }
            else
                bytes.push_back(data[i]);
        }
    }
    const bool fits = items * width <= room;
    if (data != nullptr)
        XFree(data);
    return fits ? Outcome::Ok : Outcome::TooLarge;
}

// Asks the owner for one target and reads its answer, INCR included.
Outcome X11Clipboard::State::Convert(Atom target, ::Window owner, std::vector<uint8_t>& bytes, Atom& type)
{
    const auto start = Clock::now();
    const auto whole = start + std::chrono::milliseconds(limits.transferMilliseconds);
    const bool recentlySilent = owner == unansweredOwner && start < unansweredUntil;
    const auto full = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(limits.answerMilliseconds));
    const auto step =
        recentlySilent ? std::min(full, std::chrono::duration_cast<Clock::duration>(UnansweredRecheck)) : full;
    const auto unanswered = [&] {
        unansweredOwner = owner;
        unansweredUntil = Clock::now() + UnansweredPause;
        return Outcome::Failed;
    };
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    if (!WaitFor(
            [&](const XEvent& e) {
                // (A late answer to an earlier request of another target is not this one's.)
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == clipboard && e.xselection.target == target;
            },
            std::min(start + step, whole), event))
        return broken.load() || stopping.load() ? Outcome::Failed : unanswered();
    // It answers again.
    if (owner == unansweredOwner)
        unansweredOwner = 0;
    if (event.xselection.property == None)
        return Outcome::Refused;
    bool exists = false;
    Outcome outcome = ReadProperty(limits.maxBytes, type, exists, bytes);
    if (outcome != Outcome::Ok)
        return outcome;
    if (!exists)
        return Outcome::Refused;
    if (type != incr)
        return Outcome::Ok;
    // The INCR value is a lower bound of the size.
    if (bytes.size() >= 4)
    {
        const uint32_t bound =
            uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        if (bound > limits.maxBytes)
            return Outcome::TooLarge;
        bytes.reserve(bound);
    }
    bytes.clear();
    std::vector<uint8_t> piece;
    for (;;)
    {
        if (!WaitFor(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                           e.xproperty.state == PropertyNewValue;
                },
                std::min(Clock::now() + step, whole), event))
        {
            if (!broken.load())
                XDeleteProperty(display, window, property);
            return broken.load() || stopping.load() ? Outcome::Failed : unanswered();
        }
        outcome = ReadProperty(limits.maxBytes - bytes.size(), type, exists, piece);
        if (outcome != Outcome::Ok)
            return outcome;
        if (!exists)
            continue;
        if (piece.empty())
            return Outcome::Ok;
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
}

ClipboardResult X11Clipboard::State::DoGet(uint32_t format, std::vector<uint8_t>& bytes)
{
    if (broken.load())
        return Local(format, bytes);
    const ::Window owner = XGetSelectionOwner(display, clipboard);
    if (broken.load())
        return Local(format, bytes);
    if (owner == window)
        return Local(format, bytes);
    // Another program took it; its SelectionClear may still be on the way.
    if (owned)
        Drop();
    if (owner == None)
        return {ClipboardStatus::NoData, 0};
    std::vector<uint8_t> data;
    Atom type = None;
    Outcome outcome = Outcome::Refused;
    const bool unicode = format == KOS::kClipboardUnicodeText;
    if (unicode || format == KOS::kClipboardText)
    {
        // Each text format is made from whichever of UTF8_STRING and STRING the owner offers.
        outcome = Convert(unicode ? utf8 : XA_STRING, owner, data, type);
        if (outcome == Outcome::Refused)
            outcome = Convert(unicode ? XA_STRING : utf8, owner, data, type);
        if (outcome == Outcome::Ok)
        {
            const std::u16string units = type == XA_STRING
                                             ? UnitsOfLatin1(data.data(), data.size())
                                             : Utf16FromUtf8(reinterpret_cast<const char*>(data.data()), data.size());
            if (unicode)
                bytes = BytesOf(units);
            else
            {
                bytes.clear();
                bytes.reserve(units.size() + 1);
                for (char16_t u : units)
                    bytes.push_back(u <= 0xFF ? uint8_t(u) : uint8_t('?'));
                bytes.push_back(0);
            }
        }
    }
    else
    {
        const std::string name = KOS::ClipboardFormatName(format);
        if (name.empty())
            return {ClipboardStatus::NoData, 0};
        outcome = Convert(XInternAtom(display, name.c_str(), False), owner, data, type);
        if (outcome == Outcome::Ok)
            bytes = std::move(data);
    }
    switch (outcome)
    {
    case Outcome::Ok: return {};
    case Outcome::Refused: return {ClipboardStatus::NoData, 0};
    // Another program's oversized offer is refused as an access failure, not a memory failure.
    case Outcome::TooLarge: return {ClipboardStatus::AccessFailed, EFBIG};
    case Outcome::Failed: break;
    }
    return {ClipboardStatus::AccessFailed, broken.load() ? EIO : ETIMEDOUT};
}

// ---------------------------------------------------------------- the back end

namespace
{
void OnConnectionLost(Display*, void* state)
{
    // Returning instead of exiting: the process goes on without the connection.
    static_cast<std::atomic<bool>*>(state)->store(true);
}

}  // namespace

X11Clipboard::X11Clipboard(std::unique_ptr<State> s) : state(std::move(s)) {}

std::unique_ptr<X11Clipboard> X11Clipboard::Open(const char* displayName, const Limits& limits)
{
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
        return nullptr;
    auto s = std::make_unique<State>();
    s->display = display;
    s->name = DisplayString(display);
    s->limits = limits;
    s->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wakeFd < 0)
    {
        XCloseDisplay(display);
        return nullptr;
    }
    AddErrorSinks(display, {&s->errors, &s->broken});
    for (int code = 1; code < 128; ++code)
        XESetWireToError(display, code, &CountError);
    XSetIOErrorExitHandler(display, &OnConnectionLost, &s->broken);
    // The largest request that every server takes, less room for the request's own fields.
    const long maxRequest = XMaxRequestSize(display);
    s->chunk = size_t(std::clamp<long>(maxRequest * 4 - 100, 4096, 256 * 1024));
    s->window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, s->window, PropertyChangeMask);
    s->clipboard = XInternAtom(display, "CLIPBOARD", False);
    s->targets = XInternAtom(display, "TARGETS", False);
    s->timestamp = XInternAtom(display, "TIMESTAMP", False);
    s->utf8 = XInternAtom(display, "UTF8_STRING", False);
    s->mimeUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    s->incr = XInternAtom(display, "INCR", False);
    s->property = XInternAtom(display, "KORVANTA_CLIPBOARD", False);
    s->timeProperty = XInternAtom(display, "KORVANTA_CLIPBOARD_TIME", False);
    XSync(display, False);
    s->running = true;
    State* raw = s.get();
    s->thread = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(s)));
}

X11Clipboard::~X11Clipboard()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
    }
    state->stopping.store(true);
    state->Wake();
    if (state->thread.joinable())
        state->thread.join();
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        for (const auto& command : state->commands)
        {
            command->result = {ClipboardStatus::OpenFailed, 0};
            command->done = true;
        }
        state->commands.clear();
    }
    state->answered.notify_all();
    if (state->broken.load())
    {
        // Xlib would wait forever closing a dead connection: its socket is closed and its memory
        // kept (listed, so it stays reachable).
        close(ConnectionNumber(state->display));
        std::lock_guard<std::mutex> lock(gErrorMutex);
        KeepDeadConnection(state->display);
    }
    else
    {
        XDestroyWindow(state->display, state->window);
        XCloseDisplay(state->display);
    }
    RemoveErrorSinks(state->display);
    close(state->wakeFd);
}

ClipboardResult X11Clipboard::Put(uint32_t format, const void* bytes, size_t size)
{
    if (format == 0 || (bytes == nullptr && size > 0))
        return {ClipboardStatus::AccessFailed, EINVAL};
    if (size > state->limits.maxBytes)
        return {ClipboardStatus::MemoryFailed, ENOMEM};
    auto command = std::make_shared<Command>();
    try
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        command->put = true;
        command->format = format;
        command->in = std::make_shared<const std::vector<uint8_t>>(first, first + size);
    }
    catch (const std::bad_alloc&)
    {
        return {ClipboardStatus::MemoryFailed, ENOMEM};
    }
    return state->Submit(command);
}

ClipboardResult X11Clipboard::Get(uint32_t format, std::vector<uint8_t>& bytes)
{
    auto command = std::make_shared<Command>();
    command->format = format;
    const ClipboardResult result = state->Submit(command);
    if (result.Ok())
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        bytes.swap(command->out);
    }
    return result;
}

bool X11Clipboard::IsBroken() const
{
    if (state->broken.load())
        return true;
    // A server that went away shows as a readable socket with nothing to read.
    pollfd connection{ConnectionNumber(state->display), POLLIN, 0};
    if (poll(&connection, 1, 0) <= 0)
        return false;
    if ((connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    char byte = 0;
    return recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

const std::string& X11Clipboard::GetDisplayName() const { return state->name; }

unsigned long X11Clipboard::GetWindow() const { return state->window; }

int64_t X11Clipboard::GetErrorCount() const { return state->errors.load(); }

// ---------------------------------------------------------------- the process's clipboard

namespace
{
// Built with the first clipboard; its destructor stops the thread when the library unloads.
struct ProcessClipboard
{
    std::mutex mutex;
    std::unique_ptr<X11Clipboard> clipboard;

    ~ProcessClipboard() { Stop(); }

    void Stop()
    {
        std::unique_ptr<X11Clipboard> going;
        {
            std::lock_guard<std::mutex> lock(mutex);
            going = std::move(clipboard);
        }
        if (going == nullptr)
            return;
        // Only our own is taken out; another installed back end stays.
        KOS::ClipboardBackend* before = KOS::SetClipboardBackend(nullptr);
        if (before != going.get())
            KOS::SetClipboardBackend(before);
    }
};

ProcessClipboard& Process()
{
    static ProcessClipboard process;
    return process;
}
}  // namespace

void X11Clipboard::StartProcessClipboard(const char* displayName)
{
    ProcessClipboard& process = Process();
    const char* wanted = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    std::unique_ptr<X11Clipboard> going;
    {
        std::lock_guard<std::mutex> lock(process.mutex);
        if (process.clipboard != nullptr && !process.clipboard->IsBroken() &&
            (wanted == nullptr || process.clipboard->GetDisplayName() == wanted))
            return;
        std::unique_ptr<X11Clipboard> fresh = Open(wanted);
        if (fresh == nullptr)
            return;
        KOS::ClipboardBackend* before = KOS::SetClipboardBackend(fresh.get());
        // A back end that someone else installed is left in place.
        if (before != nullptr && before != process.clipboard.get())
        {
            KOS::SetClipboardBackend(before);
            return;
        }
        going = std::move(process.clipboard);
        process.clipboard = std::move(fresh);
    }
}

void X11Clipboard::StopProcessClipboard() { Process().Stop(); }

X11Clipboard* X11Clipboard::GetProcessClipboard()
{
    ProcessClipboard& process = Process();
    std::lock_guard<std::mutex> lock(process.mutex);
    return process.clipboard.get();
}

}  // namespace KWin
