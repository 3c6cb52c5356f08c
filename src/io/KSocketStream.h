// KSocketStream: a KStream over a connected TCP socket, plain or inside a TLS session. Every
// blocking transfer is bounded by the stream's time-outs and stops when the caller's cancel flag
// becomes true, so a stream may be used on a worker thread that another thread wants to stop.
// A socket stream belongs to the one thread that uses it; only the cancel flag is shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KString.h"
#include "io/KNetEntity.h"
#include "io/KStream.h"
#include "platform/net/KNetSocket.h"
#include "platform/net/KNetTLS.h"

// The KNetEntity base stands for the local machine; it is never looked up.
class KSocketStream : public KStream, public KNetEntity
{
public:
    enum : int32_t
    {
        DefaultConnectTimeoutMs = 10000,   // name lookup, connect, TLS handshake
        DefaultTransferTimeoutMs = 30000,  // the longest wait for the peer during a transfer
    };

    KSocketStream();
    // Closes the socket.
    ~KSocketStream() override;
    KSocketStream(const KSocketStream&) = delete;
    KSocketStream& operator=(const KSocketStream&) = delete;

    // ---- services
    // [worker] Reads until size bytes came: the count; when the peer closes or the connection
    // fails first, the end flag is set and the count read so far is returned, or -1 when nothing
    // came in this call. Raises "The network socket stream has not been initialized." (code 512)
    // without a socket, and as KRaiseNetworkStop when the time-out passes or the cancel flag is set.
    int32_t Read(void* buffer, int32_t size) override;
    // [worker] Sends all count bytes. Raises (code 512) "Could not write to socket stream." without a
    // socket, "All data were not sent before target disconnected." when the connection ended before
    // any byte went, "Not all data have been sent." when it ended part-way (both set the end flag),
    // and as KRaiseNetworkStop.
    void Write(const void* bytes, int32_t count) override;

    // ---- own operations
    // [worker] Ends a TLS session (its closing message goes if it can at once) and closes the socket;
    // nothing without one.
    void Close();
    // [worker] Makes the connected stream secure: a TLS handshake (TLS 1.2 or later) that accepts only
    // a certificate chain leading to an authority of the system's store or of authorityFile (a PEM
    // file; empty for none), for a certificate that names host. On a refusal the socket is closed and
    // (code 512) "Could not read the trusted certificate file \"{0}\".", "The server's certificate is
    // not trusted ({0}).", "The server's certificate does not name the host \"{0}\"." or "Could not
    // establish a secure connection to \"{0}\" ({1})." is raised ({0} the file, the reason or the
    // host; {1} the reason); time-out and cancel as KRaiseNetworkStop.
    void StartTLS(const KString& host, const KString& authorityFile);
    bool IsSecure() const { return tls != nullptr; }

    // The time-outs in milliseconds (0 or less: none). For the next operations.
    void SetTimeouts(int32_t connectMs, int32_t transferMs);
    int32_t GetConnectTimeout() const { return connectTimeoutMs; }
    int32_t GetTransferTimeout() const { return transferTimeoutMs; }
    // The flag (not owned; null for none) that stops every blocking operation of the stream within
    // 100 ms once another thread sets it. It must outlive the stream's operations.
    void SetCancelFlag(const std::atomic<bool>* flag) { cancelFlag = flag; }
    const std::atomic<bool>* GetCancelFlag() const { return cancelFlag; }

    // Set at construction and whenever a transfer ended because the peer closed or the connection
    // failed; cleared by a successful connect.
    bool HasEnded() const { return ended; }
    int GetHandle() const { return handle; }

protected:
    KNet::Wait ConnectWait() const { return KNet::Wait{connectTimeoutMs, cancelFlag}; }
    KNet::Wait TransferWait() const { return KNet::Wait{transferTimeoutMs, cancelFlag}; }

    int handle = -1;
    bool ended = true;
    std::unique_ptr<KNet::TLSSession> tls;
    int32_t connectTimeoutMs = DefaultConnectTimeoutMs;
    int32_t transferTimeoutMs = DefaultTransferTimeoutMs;
    const std::atomic<bool>* cancelFlag = nullptr;
};
