#pragma once
// TLS client sessions (OpenSSL) over a connected socket of KNetSocket.h. A session accepts TLS 1.2
// or later only, and only a server whose certificate chain leads to a trusted authority (the
// system's store, plus one extra authority file the caller may name) and names the host asked for.
// Every wait is one of KNet::WaitFor's: in slices, with the caller's time-out and cancel flag.
#include <memory>
#include <string>

#include "platform/net/KNetSocket.h"

namespace KNet
{

// Why a handshake was refused.
enum class TLSFailure
{
    None,
    AuthorityFile,  // the extra authority file could not be read
    NotTrusted,     // the certificate chain leads to no trusted authority (or is invalid)
    HostMismatch,   // the certificate does not name the host
    Handshake,      // any other refusal (protocol version, alert, broken connection)
};

class TLSSession
{
public:
    TLSSession();
    ~TLSSession();
    TLSSession(const TLSSession&) = delete;
    TLSSession& operator=(const TLSSession&) = delete;

    // [worker] Runs the client handshake on a connected, non-blocking socket that the session
    // borrows (it never closes it). host (UTF-8) is the name the certificate must carry and, unless
    // it is a numeric address, the server name sent to the server; extraAuthorityFile (a PEM file,
    // may be empty) is trusted besides the system's store. Done on success; a refusal is Failed with
    // Failure() and Detail() saying why; TimedOut and Cancelled as the wait ended.
    Outcome Handshake(int socket, const std::string& host, const std::string& extraAuthorityFile, const Wait& wait);

    // [worker] After the handshake: sends all count bytes (as KNet::Send).
    Outcome Send(const void* bytes, size_t count, const Wait& wait);
    // [worker] After the handshake: receives at least one and at most count bytes (as KNet::Receive).
    // A peer that closes without the TLS closing message counts as closed.
    Outcome Receive(void* buffer, size_t count, const Wait& wait);
    // [worker] Sends the closing message if it can go at once; never waits. The session is done.
    void Shutdown();

    TLSFailure Failure() const;
    // OpenSSL's words for the last refusal or failure ("certificate has expired", ...).
    const std::string& Detail() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// [worker] Frees what the TLS library keeps for the calling thread (its error queue and the
// like); the library makes it again when the thread next needs it. A long-lived thread calls it
// after each piece of work: at process end the library's own clean-up may run before such a
// thread is joined, and what the thread still held would then never be freed.
void ReleaseThreadTLSState();

}  // namespace KNet
