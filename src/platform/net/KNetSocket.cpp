/*
 * Runs IPv4 lookups and TCP connects, sends and receives that can be cancelled and timed out. The
 * socket calls try the operation first and turn to WaitFor() only when it would block; WaitFor()
 * polls in short slices so that the cancel flag is looked at between them. The lookup follows the
 * same pattern with the resolver's asynchronous interface. Sockets must be non-blocking, as
 * OpenTCPSocket() makes them, or a call could hang where neither flag nor deadline is seen. A
 * failed operation leaves its socket open for the caller to close.
 */
#include "platform/net/KNetSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/os/KOSFiles.h"

namespace KNet
{

namespace
{

using Clock = std::chrono::steady_clock;

bool IsCancelled(const Wait& wait) { return wait.cancel != nullptr && wait.cancel->load(std::memory_order_acquire); }

// The end of a wait that starts now; time_point::max() for a wait without limit.
Clock::time_point DeadlineOf(const Wait& wait)
{
    // A time-out of 0 or less means no limit, not an immediate return.
    if (wait.timeoutMs <= 0)
        return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(wait.timeoutMs);
}

// The next slice in milliseconds, at most SliceMs; 0 when the deadline has passed.
int32_t NextSlice(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max())
        return SliceMs;
    // Rounding up keeps a rest of 0.3 ms at 1; rounded down it would be 0, which callers take as
    // the deadline having passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(left, SliceMs));
}

Outcome Ended(Status status, int error = 0) { return Outcome{status, error, 0}; }

// A lookup handed to the resolver's own threads. It stays alive until the resolver is done with it.
struct Lookup
{
    // The request points into hints and name, so the three must live equally long and stay at one
    // address.
    gaicb request{};
    addrinfo hints{};
    std::string name;
};

// Frees a finished lookup.
void FreeLookup(Lookup* lookup)
{
    if (lookup->request.ar_result != nullptr)
        freeaddrinfo(lookup->request.ar_result);
    delete lookup;
}

// Gives up a lookup the caller no longer waits for. One the resolver is still working on cannot be
// freed: it is left to it (a few hundred bytes; this happens only when a name server stalls past the
// time-out or the caller cancels during the lookup).
void AbandonLookup(Lookup* lookup)
{
    // Only a cancelled or finished request is out of the resolver's hands. In other states its
    // threads may still write to the memory.
    const int state = gai_cancel(&lookup->request);
    if (state == EAI_CANCELED || state == EAI_ALLDONE)
        FreeLookup(lookup);
}

}  // namespace

Outcome WaitFor(int socket, Direction direction, const Wait& wait)
{
    const short events = direction == Direction::Readable ? POLLIN : POLLOUT;
    const Clock::time_point deadline = DeadlineOf(wait);
    for (;;)
    {
        // The flag is checked before the deadline, so a wait that is both cancelled and out of
        // time reports Cancelled.
        if (IsCancelled(wait))
            return Ended(Status::Cancelled);
        const int32_t slice = NextSlice(deadline);
        if (slice == 0)
            return Ended(Status::TimedOut, ETIMEDOUT);
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready > 0)
        {
            // An error or hang-up on the socket also counts as Done: the caller's next socket call
            // then reports the actual cause.
            if ((entry.revents & POLLNVAL) != 0)
                return Ended(Status::Failed, EBADF);
            return Ended(Status::Done);
        }
        // A slice that ran out (0) and an interrupting signal both go round again, against the
        // same deadline.
        if (ready < 0 && errno != EINTR)
            return Ended(Status::Failed, errno);
    }
}

// Takes the full dotted form only, so "10.1" is refused. The address is in network byte order, as
// Connect() expects it, and stays unchanged on failure.
bool ParseIPv4(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

Outcome ResolveIPv4(const std::string& name, const Wait& wait, uint32_t& address, std::string& canonicalName,
                    std::string& errorText)
{
    if (IsCancelled(wait))
        return Ended(Status::Cancelled);
    // On the heap because the resolver's threads may go on using it after this function has
    // returned on a time-out or cancel.
    auto* lookup = new Lookup;
    lookup->name = name;
    lookup->hints.ai_family = AF_INET;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_CANONNAME;
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (started != 0)
    {
        errorText = gai_strerror(started);
        delete lookup;
        return Ended(Status::Failed);
    }
    const Clock::time_point deadline = DeadlineOf(wait);
    int state = gai_error(&lookup->request);
    while (state == EAI_INPROGRESS)
    {
        const int32_t slice = NextSlice(deadline);
        // A lookup that is given up must not be touched again, as AbandonLookup() may have freed
        // it; hence the return right after.
        if (IsCancelled(wait) || slice == 0)
        {
            AbandonLookup(lookup);
            return IsCancelled(wait) ? Ended(Status::Cancelled) : Ended(Status::TimedOut, ETIMEDOUT);
        }
        // The nanoseconds must stay below one second, so slices have to be shorter than 1000 ms. A
        // slice of 50 gives 50000000.
        const timespec pause{0, static_cast<long>(slice) * 1000000L};
        gai_suspend(list, 1, &pause);  // returns when the lookup ends, at the slice's end or on a signal
        state = gai_error(&lookup->request);
    }
    if (state != 0)
    {
        errorText = gai_strerror(state);
        FreeLookup(lookup);
        // The error number stays 0, because resolver codes are not errno values; the reason is in
        // errorText.
        return Ended(Status::Failed);
    }
    for (const addrinfo* entry = lookup->request.ar_result; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        // The resolver puts the canonical name in the first entry only, so it is read from the
        // list's head and not from entry. It is copied before FreeLookup() releases the list.
        const char* canonical = lookup->request.ar_result->ai_canonname;
        canonicalName = canonical != nullptr ? canonical : name;
        FreeLookup(lookup);
        return Ended(Status::Done);
    }
    errorText = gai_strerror(EAI_NODATA);
    FreeLookup(lookup);
    return Ended(Status::Failed);
}

int OpenTCPSocket(int& error)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    error = socket < 0 ? errno : 0;
    return socket;
}

// The address is already in network byte order and goes in as it is, while the port comes in host
// order and is converted.
Outcome Connect(int socket, uint32_t address, uint16_t port, const Wait& wait)
{
    if (IsCancelled(wait))
        return Ended(Status::Cancelled);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return Ended(Status::Done);
    // An interrupted non-blocking connect goes on in the background, as one in progress does.
    if (errno != EINPROGRESS && errno != EINTR)
        return Ended(Status::Failed, errno);
    const Outcome ready = WaitFor(socket, Direction::Writable, wait);
    if (ready.status != Status::Done)
        return ready;
    // A failed connect makes the socket writable too, so only SO_ERROR tells whether the
    // connection stands.
    int failure = 0;
    socklen_t length = sizeof failure;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
        return Ended(Status::Failed, errno);
    if (failure != 0)
        return Ended(Status::Failed, failure);
    return Ended(Status::Done);
}

// The byte count is kept on failure: if 6000 of 10000 bytes went out before a time-out, the result
// says TimedOut with 6000. Each wait starts its own deadline, so the time-out limits a single
// stall, not the whole call.
Outcome Send(int socket, const void* bytes, size_t count, const Wait& wait)
{
    Outcome result;
    if (IsCancelled(wait))
        return Ended(Status::Cancelled);
    const auto* data = static_cast<const uint8_t*>(bytes);
    while (result.bytes < count)
    {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here instead of a SIGPIPE that ends the host.
        const ssize_t sent = send(socket, data + result.bytes, count - result.bytes, MSG_NOSIGNAL);
        if (sent > 0)
        {
            result.bytes += static_cast<size_t>(sent);
            continue;
        }
        if (sent == 0)
        {
            result.status = Status::PeerClosed;
            return result;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            result.status = Status::Failed;
            result.error = errno;
            return result;
        }
        const Outcome ready = WaitFor(socket, Direction::Writable, wait);
        if (ready.status != Status::Done)
        {
            result.status = ready.status;
            result.error = ready.error;
            return result;
        }
    }
    return result;
}

// Gives whatever has arrived, up to count bytes, without waiting for the buffer to fill. A caller
// that needs an exact amount has to loop.
Outcome Receive(int socket, void* buffer, size_t count, const Wait& wait)
{
    if (IsCancelled(wait))
        return Ended(Status::Cancelled);
    // A recv() of no bytes returns 0, which would be mistaken below for the peer closing.
    if (count == 0)
        return Ended(Status::Done);
    for (;;)
    {
        const ssize_t got = recv(socket, buffer, count, 0);
        if (got > 0)
            return Outcome{Status::Done, 0, static_cast<size_t>(got)};
        if (got == 0)
            return Ended(Status::PeerClosed);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Ended(Status::Failed, errno);
        // Readiness is only a hint, so recv() is tried again and may lead to another wait with a
        // new deadline.
        const Outcome ready = WaitFor(socket, Direction::Readable, wait);
        if (ready.status != Status::Done)
            return ready;
    }
}

void CloseSocket(int socket)
{
    // Negative values are ignored, so the result of a failed OpenTCPSocket() may be passed in.
    if (socket >= 0)
        close(socket);
}

std::string ErrorText(int error) { return KOS::ErrorText(error); }

}  // namespace KNet
