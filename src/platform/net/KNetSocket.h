#pragma once
// TCP over IPv4 for the framework's HTTP client. Sockets are non-blocking from their creation on;
// every operation that has to wait (name lookup, connect, send, receive) waits in slices of at most
// SliceMs, checks the caller's cancel flag between them and gives up at its time-out, so a stalled
// peer never holds a thread for longer than the caller allows. Nothing here raises: results are
// plain values, and the errno of a failure travels with them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace KNet
{

// The longest single wait between two looks at the cancel flag.
constexpr int32_t SliceMs = 100;

// How an operation ended.
enum class Status
{
    Done,        // it did what was asked
    PeerClosed,  // the peer closed the connection in order
    TimedOut,    // the time-out passed without the awaited event
    Cancelled,   // the cancel flag became true
    Failed,      // the system refused (error holds the errno)
};

// The bounds of one blocking operation. The time-out counts from the start of each wait for the
// socket (an idle time-out); 0 or less waits without limit. The cancel flag, when given, is read
// before the operation starts and at least every SliceMs while it waits.
struct Wait
{
    int32_t timeoutMs = 30000;
    const std::atomic<bool>* cancel = nullptr;
};

// The result of an operation: its status, the errno of a failure, and the bytes it moved (for a
// transfer that stopped part-way, the bytes moved before it stopped).
struct Outcome
{
    Status status = Status::Done;
    int error = 0;
    size_t bytes = 0;
};

// What WaitFor waits for.
enum class Direction
{
    Readable,
    Writable,
};

// [worker] Waits until the socket is ready in the direction (or has an error or hang-up pending,
// which the next call reports).
Outcome WaitFor(int socket, Direction direction, const Wait& wait);

// [any thread] True and the address (network byte order) when text is a dotted IPv4 address.
bool ParseIPv4(const std::string& text, uint32_t& address);

// [worker] The first IPv4 address of a host name (UTF-8) and its canonical name. Only the name
// servers are asked for names (the lookup never waits without bound: the wait's time-out and cancel
// flag apply). A failure (Failed) puts the resolver's text into errorText.
Outcome ResolveIPv4(const std::string& name, const Wait& wait, uint32_t& address, std::string& canonicalName,
                    std::string& errorText);

// [any thread] A new non-blocking TCP socket (close-on-exec), or -1 with the errno in error.
int OpenTCPSocket(int& error);

// [worker] Connects to the address (network order) and port; the whole connect counts against the
// wait's time-out.
Outcome Connect(int socket, uint32_t address, uint16_t port, const Wait& wait);

// [worker] Sends all count bytes (a closed peer gives PeerClosed or Failed, never a signal).
Outcome Send(int socket, const void* bytes, size_t count, const Wait& wait);

// [worker] Receives at least one and at most count bytes: waits until some arrive. PeerClosed when
// the peer closed before any byte came.
Outcome Receive(int socket, void* buffer, size_t count, const Wait& wait);

// [any thread] Closes the socket; -1 is left alone.
void CloseSocket(int socket);

// [any thread] The system's text of an errno value.
std::string ErrorText(int error);

}  // namespace KNet
