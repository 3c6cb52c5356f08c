#include "platform/net/KNetTLS.h"

#include <errno.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace KNet
{

namespace
{

// ---------------------------------------------------------------- the socket BIO
// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when the peer has gone and so
// ends the host. This one sends with MSG_NOSIGNAL; otherwise it does what the socket BIO does.

int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int BioWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    ssize_t sent;
    do
        sent = send(SocketOf(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int BioRead(BIO* bio, char* buffer, int length)
{
    BIO_clear_retry_flags(bio);
    ssize_t got;
    do
        got = recv(SocketOf(bio), buffer, static_cast<size_t>(length), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

int BioPuts(BIO* bio, const char* text) { return BioWrite(bio, text, static_cast<int>(std::strlen(text))); }

long BioControl(BIO*, int command, long, void*)
{
    // Writes go straight to the socket: there is never anything to flush.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketMethod()
{
    // Freed when the library unloads: a plug-in is loaded and unloaded many times in one process,
    // and OpenSSL (which stays) would keep every copy.
    struct Method
    {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "KNet socket");
        Method()
        {
            if (m != nullptr)
            {
                BIO_meth_set_write(m, BioWrite);
                BIO_meth_set_read(m, BioRead);
                BIO_meth_set_puts(m, BioPuts);
                BIO_meth_set_ctrl(m, BioControl);
                BIO_meth_set_create(m, BioCreate);
            }
        }
        ~Method() { BIO_meth_free(m); }
    };
    static const Method method;
    return method.m;
}

// The reason of the first error on OpenSSL's queue of this thread, and empties the queue.
std::string QueuedErrorText()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return std::string();
    const char* reason = ERR_reason_error_string(code);
    if (reason != nullptr)
        return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool IsCancelled(const Wait& wait) { return wait.cancel != nullptr && wait.cancel->load(std::memory_order_acquire); }

// The largest piece handed to OpenSSL at once.
constexpr size_t MaxPiece = 1u << 20;

}  // namespace

struct TLSSession::State
{
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    int socket = -1;  // borrowed
    TLSFailure failure = TLSFailure::None;
    std::string detail;
    // After a fatal error OpenSSL must not be asked to shut the session down.
    bool broken = false;

    void Free()
    {
        SSL_free(ssl);  // frees the BIO with it
        SSL_CTX_free(context);
        ssl = nullptr;
        context = nullptr;
        socket = -1;
    }

    // Waits for what OpenSSL asked for after a call that answered error; Done to retry the call,
    // anything else ends the operation. Other errors are marked as failures (with their text).
    Outcome AfterError(int error, const Wait& wait)
    {
        switch (error)
        {
        case SSL_ERROR_WANT_READ: return WaitFor(socket, Direction::Readable, wait);
        case SSL_ERROR_WANT_WRITE: return WaitFor(socket, Direction::Writable, wait);
        case SSL_ERROR_ZERO_RETURN: return Outcome{Status::PeerClosed, 0, 0};
        case SSL_ERROR_SYSCALL:
        {
            const int system = errno;
            broken = true;
            detail = QueuedErrorText();
            if (system == 0)
            {
                // The connection ended under OpenSSL without an error of the system.
                if (detail.empty())
                    detail = "connection closed by the peer";
                return Outcome{Status::PeerClosed, 0, 0};
            }
            if (detail.empty())
                detail = ErrorText(system);
            return Outcome{Status::Failed, system, 0};
        }
        default:
            broken = true;
            detail = QueuedErrorText();
            if (detail.empty())
                detail = "TLS protocol error";
            return Outcome{Status::Failed, EPROTO, 0};
        }
    }
};

TLSSession::TLSSession() : state_(std::make_unique<State>()) {}

TLSSession::~TLSSession() { state_->Free(); }

TLSFailure TLSSession::Failure() const { return state_->failure; }

const std::string& TLSSession::Detail() const { return state_->detail; }

Outcome TLSSession::Handshake(int socket, const std::string& host, const std::string& extraAuthorityFile,
                              const Wait& wait)
{
    State& s = *state_;
    s.Free();
    s.failure = TLSFailure::None;
    s.detail.clear();
    s.broken = false;
    if (IsCancelled(wait))
        return Outcome{Status::Cancelled, 0, 0};
    auto refuse = [&](TLSFailure why, std::string detail) {
        s.failure = why;
        s.detail = std::move(detail);
        s.broken = true;
        return Outcome{Status::Failed, EPROTO, 0};
    };
    ERR_clear_error();
    s.context = SSL_CTX_new(TLS_client_method());
    if (s.context == nullptr || SocketMethod() == nullptr)
        return refuse(TLSFailure::Handshake, QueuedErrorText());
    SSL_CTX_set_min_proto_version(s.context, TLS1_2_VERSION);
    SSL_CTX_set_verify(s.context, SSL_VERIFY_PEER, nullptr);
    // HTTP/1.0 ends a body by closing the connection; many servers close without TLS's closing
    // message, which is then read as the end of the data.
    SSL_CTX_set_options(s.context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without a readable system store only the extra authority is trusted; a missing store refuses
    // every server rather than accepting any.
    SSL_CTX_set_default_verify_paths(s.context);
    ERR_clear_error();
    if (!extraAuthorityFile.empty() &&
        SSL_CTX_load_verify_locations(s.context, extraAuthorityFile.c_str(), nullptr) != 1)
        return refuse(TLSFailure::AuthorityFile, QueuedErrorText());

    s.ssl = SSL_new(s.context);
    BIO* bio = s.ssl != nullptr ? BIO_new(SocketMethod()) : nullptr;
    if (bio == nullptr)
        return refuse(TLSFailure::Handshake, QueuedErrorText());
    s.socket = socket;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(socket)));
    SSL_set_bio(s.ssl, bio, bio);
    SSL_set_hostflags(s.ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    uint32_t numeric = 0;
    const bool byAddress = ParseIPv4(host, numeric);
    // A numeric host is checked against the certificate's addresses and is never sent as a server name.
    const int named =
        byAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s.ssl), host.c_str())
                  : SSL_set_tlsext_host_name(s.ssl, host.c_str()) == 1 && SSL_set1_host(s.ssl, host.c_str()) == 1;
    if (host.empty() || named != 1)
        return refuse(TLSFailure::HostMismatch, "the host name cannot be checked");

    for (;;)
    {
        ERR_clear_error();
        const int result = SSL_connect(s.ssl);
        if (result == 1)
            return Outcome{Status::Done, 0, 0};
        const int error = SSL_get_error(s.ssl, result);
        const long verify = SSL_get_verify_result(s.ssl);
        if (verify != X509_V_OK)
        {
            const bool mismatch = verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH;
            return refuse(mismatch ? TLSFailure::HostMismatch : TLSFailure::NotTrusted,
                          X509_verify_cert_error_string(verify));
        }
        const Outcome next = s.AfterError(error, wait);
        if (next.status == Status::Done)
            continue;
        if (next.status == Status::Failed || next.status == Status::PeerClosed)
        {
            s.failure = TLSFailure::Handshake;
            s.broken = true;
            return Outcome{Status::Failed, next.error, 0};
        }
        return next;
    }
}

Outcome TLSSession::Send(const void* bytes, size_t count, const Wait& wait)
{
    State& s = *state_;
    Outcome result;
    if (IsCancelled(wait))
        return Outcome{Status::Cancelled, 0, 0};
    if (s.ssl == nullptr || s.broken)
        return Outcome{Status::Failed, ENOTCONN, 0};
    const auto* data = static_cast<const uint8_t*>(bytes);
    while (result.bytes < count)
    {
        // A retried write must repeat the same arguments: the piece is the same until it went.
        const size_t piece = std::min(count - result.bytes, MaxPiece);
        size_t written = 0;
        ERR_clear_error();
        if (SSL_write_ex(s.ssl, data + result.bytes, piece, &written) == 1)
        {
            result.bytes += written;
            continue;
        }
        const Outcome next = s.AfterError(SSL_get_error(s.ssl, 0), wait);
        if (next.status != Status::Done)
        {
            result.status = next.status;
            result.error = next.error;
            return result;
        }
    }
    return result;
}

Outcome TLSSession::Receive(void* buffer, size_t count, const Wait& wait)
{
    State& s = *state_;
    if (IsCancelled(wait))
        return Outcome{Status::Cancelled, 0, 0};
    if (s.ssl == nullptr || s.broken)
        return Outcome{Status::Failed, ENOTCONN, 0};
    if (count == 0)
        return Outcome{Status::Done, 0, 0};
    const size_t piece = std::min<size_t>(count, INT_MAX);
    for (;;)
    {
        size_t got = 0;
        ERR_clear_error();
        if (SSL_read_ex(s.ssl, buffer, piece, &got) == 1)
            return Outcome{Status::Done, 0, got};
        const Outcome next = s.AfterError(SSL_get_error(s.ssl, 0), wait);
        if (next.status != Status::Done)
            return next;
    }
}

void TLSSession::Shutdown()
{
    State& s = *state_;
    if (s.ssl != nullptr && !s.broken)
    {
        ERR_clear_error();
        SSL_shutdown(s.ssl);  // one try: the closing message goes if the socket takes it now
        ERR_clear_error();
    }
    s.broken = true;
}

void ReleaseThreadTLSState() { OPENSSL_thread_stop(); }

}  // namespace KNet
