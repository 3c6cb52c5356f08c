/*
 * Moves bytes over a connected socket, through the TLS session when there is one and directly
 * otherwise. Each operation checks the handle first, then sorts the outcome into done, stopped by
 * time-out or cancel, or connection ended. Only the last of these sets the end flag in a transfer.
 * StartTLS switches later transfers to the session, and Close undoes both layers.
 */
#include "io/KSocketStream.h"

#include "core/KException.h"
#include "core/KFormatter.h"

namespace
{
// Messages with only {0} leave second empty.
[[noreturn]] void RaiseTLS(const char* message, const KString& first, const KString& second = KString())
{
    KRaiseUntranslated(KFormatterRef(KTranslate(message)).Arg(first).Arg(second).GetText(), KException::Network);
}
}  // namespace

KSocketStream::KSocketStream() = default;

KSocketStream::~KSocketStream() { Close(); }

int32_t KSocketStream::Read(void* buffer, int32_t size)
{
    if (handle < 0)
        KRaise("The network socket stream has not been initialized.", KException::Network);
    if (size <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    // Each pass builds a new wait, so the time-out bounds one receive, not the whole call. If 60
    // of 100 bytes arrive and the peer then closes, the result is 60; if a time-out strikes
    // instead, the exception replaces that count.
    while (total < size)
    {
        const auto missing = static_cast<size_t>(size - total);
        const KNet::Outcome got = tls ? tls->Receive(bytes + total, missing, TransferWait())
                                      : KNet::Receive(handle, bytes + total, missing, TransferWait());
        if (got.status == KNet::Status::Done)
        {
            total += static_cast<int32_t>(got.bytes);
            continue;
        }
        if (got.status == KNet::Status::TimedOut || got.status == KNet::Status::Cancelled)
            KRaiseNetworkStop(got.status);
        ended = true;
        return total > 0 ? total : -1;
    }
    return total;
}

void KSocketStream::Write(const void* bytes, int32_t count)
{
    if (handle < 0)
        KRaise("Could not write to socket stream.", KException::Network);
    if (count <= 0)
        return;
    const auto length = static_cast<size_t>(count);
    const KNet::Outcome sent =
        tls ? tls->Send(bytes, length, TransferWait()) : KNet::Send(handle, bytes, length, TransferWait());
    if (sent.status == KNet::Status::Done)
        return;
    if (sent.status == KNet::Status::TimedOut || sent.status == KNet::Status::Cancelled)
        KRaiseNetworkStop(sent.status);
    // The socket stays open here; only the flag changes, and releasing the handle is left to
    // Close.
    ended = true;
    if (sent.bytes == 0)
        KRaise("All data were not sent before target disconnected.", KException::Network);
    KRaise("Not all data have been sent.", KException::Network);
}

void KSocketStream::Close()
{
    // The session ends before the socket closes because its closing message travels over that
    // socket. Resetting both members makes a second call, such as the destructor's, do nothing.
    if (tls)
    {
        tls->Shutdown();
        tls.reset();
    }
    if (handle >= 0)
    {
        KNet::CloseSocket(handle);
        handle = -1;
    }
}

void KSocketStream::StartTLS(const KString& host, const KString& authorityFile)
{
    if (handle < 0)
        KRaise("The network socket stream has not been initialized.", KException::Network);
    // Kept local until the handshake succeeds, so a failed session never becomes the one that Read
    // and Write use.
    auto session = std::make_unique<KNet::TLSSession>();
    const KNet::Outcome done = session->Handshake(handle, host.ToUTF8(), authorityFile.ToUTF8(), ConnectWait());
    if (done.status == KNet::Status::Done)
    {
        tls = std::move(session);
        return;
    }
    // A refused server is never talked to again.
    const KNet::TLSFailure failure = session->Failure();
    // Failure and detail are taken now because the session is destroyed before the message is
    // raised.
    const KString reason = KString::FromUTF8(session->Detail());
    session.reset();
    Close();
    ended = true;
    // Checked after the cleanup, so a time-out or cancel also leaves the socket closed, and ahead
    // of the switch, so it is not reported as a TLS failure.
    if (done.status == KNet::Status::TimedOut || done.status == KNet::Status::Cancelled)
        KRaiseNetworkStop(done.status);
    // No case needs a break, since RaiseTLS does not return.
    switch (failure)
    {
    case KNet::TLSFailure::AuthorityFile:
        RaiseTLS("Could not read the trusted certificate file \"{0}\".", authorityFile);
    case KNet::TLSFailure::NotTrusted: RaiseTLS("The server's certificate is not trusted ({0}).", reason);
    case KNet::TLSFailure::HostMismatch: RaiseTLS("The server's certificate does not name the host \"{0}\".", host);
    default: RaiseTLS("Could not establish a secure connection to \"{0}\" ({1}).", host, reason);
    }
}

// Stored only; a wait picks the values up when it is built, so one already under way keeps its old
// limit.
void KSocketStream::SetTimeouts(int32_t connectMs, int32_t transferMs)
{
    connectTimeoutMs = connectMs;
    transferTimeoutMs = transferMs;
}
