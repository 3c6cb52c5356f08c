/*
 * Runs a small HTTP server on a loopback port for tests, with TLS when the options ask for it, and
 * builds the replies and handlers that tests plug into it. An accept thread starts one thread per
 * connection; that thread does the TLS handshake, reads and records the request if so configured,
 * runs the handler and closes the socket. The accept thread, the connections and the test share
 * one state object, whose mutex guards the recorded requests, the thread list and the live
 * connections. Stopping raises a flag, ends the accept loop, shuts down live sockets and then
 * joins the threads.
 */
#include "common/KTestHTTPServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace KTestNet
{

namespace
{

// Limits on what a client can make the server hold: 1 MiB while the end of the header is still
// sought, 64 MiB for the body.
constexpr size_t MaxRequestHeader = size_t(1) << 20;
constexpr size_t MaxRequestBody = size_t(64) << 20;

// Changes ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Cuts spaces and tabs at both ends and also '\r' at the end. Text made of blanks alone gives an
// empty string.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// The value 0 to 15 of a hex digit in either case, or -1 for other characters, which PercentDecode
// uses to tell a real escape from a stray '%'.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A status without its own entry still gets a word, so the status line keeps its three parts.
const char* ReasonOf(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Splits a request header (without its blank line) into the request's fields.
void ParseHeader(Request& request, const std::string& header)
{
    size_t start = 0;
    bool first = true;
    while (start < header.size())
    {
        size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        std::string line = header.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        // The first line is split at its first two spaces. "GET /a?x=1 HTTP/1.0" has them at 3 and
        // 10, which gives the target "/a?x=1", then the path "/a" and the query "x=1". With fewer
        // spaces the missing parts are left unset.
        if (first)
        {
            first = false;
            const size_t a = line.find(' ');
            const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
            request.method = line.substr(0, a);
            if (a != std::string::npos)
                request.target = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            if (b != std::string::npos)
                request.version = line.substr(b + 1);
            const size_t question = request.target.find('?');
            request.path = request.target.substr(0, question);
            if (question != std::string::npos)
                request.query = request.target.substr(question + 1);
            continue;
        }
        // The name ends at the first colon, so "Host: a:80" keeps "a:80" as its value. Lines
        // without a colon are dropped, and repeated names stay as separate entries in the order
        // they arrived.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        request.headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
}

}  // namespace

// The mutex guards requests, threads and live, and also the closing of a connection's socket. The
// stopping flag is atomic because the accept loop and the handlers poll it without the lock. The
// context is set before the acceptor starts and freed after the threads are joined, so they read
// it without locking.
struct HTTPServer::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::vector<Request> requests;
    std::vector<std::thread> threads;
    std::vector<Connection*> live;
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    SSL_CTX* context = nullptr;
    bool stopped = false;
};

// ---------------------------------------------------------------- requests and forms

std::string Request::Header(const std::string& name) const
{
    // The first header of that name wins, whatever its case. A missing header and an empty one
    // both give an empty string.
    for (const auto& [key, value] : headers)
        if (SameNoCase(key, name))
            return value;
    return std::string();
}

// Decodes in one pass, so a decoded character is not decoded again: "a%2Bb+c" becomes "a+b c". A
// '%' without two hex digits after it is kept as it is, as in "100%".
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Splits before decoding, so "%26" and "%3D" inside a name or value do not act as separators. A
// name without '=' gets an empty value. Empty pairs are kept: "a=1&" gives ("a", "1") and ("",
// ""), while an empty text gives no fields.
FieldList DecodeForm(const std::string& text)
{
    FieldList fields;
    size_t start = 0;
    while (start <= text.size() && !text.empty())
    {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(PercentDecode(pair.substr(0, equals)),
                            equals == std::string::npos ? std::string() : PercentDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

// ---------------------------------------------------------------- the connection

Connection::Connection(HTTPServer& server, int socket) : server_(server), socket_(socket)
{
    // Registered so that Stop can find this connection and shut its socket down while the handler
    // is blocked on it.
    std::lock_guard<std::mutex> lock(server_.state_->mutex);
    server_.state_->live.push_back(this);
}

Connection::~Connection()
{
    // Close takes the mutex itself, so it must run before the lock below; the mutex is not
    // recursive. Until the entry is erased, Stop may still see this connection, with its socket at
    // -1.
    Close();
    std::lock_guard<std::mutex> lock(server_.state_->mutex);
    auto& live = server_.state_->live;
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] == this)
        {
            live.erase(live.begin() + static_cast<long>(i));
            break;
        }
}

bool Connection::Stopping() const { return server_.state_->stopping.load(); }

bool Connection::Handshake()
{
    SSL* ssl = SSL_new(server_.state_->context);
    if (ssl == nullptr)
        return false;
    // Stored before the handshake, so that Close frees it even when SSL_accept fails. SSL_set_fd
    // leaves the socket's ownership here, so Close must still close it.
    ssl_ = ssl;
    SSL_set_fd(ssl, socket_);
    return SSL_accept(ssl) == 1;
}

// More than 0 is a byte count; 0 or less means the end of the stream, an error or a timeout, and
// callers stop reading on it. An interrupted plain recv is tried again.
long Connection::ReadSome(char* buffer, size_t size)
{
    if (socket_ < 0)
        return -1;
    if (ssl_ != nullptr)
        return SSL_read(static_cast<SSL*>(ssl_), buffer, static_cast<int>(size));
    for (;;)
    {
        const ssize_t got = recv(socket_, buffer, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

const Request& Connection::ReadRequest()
{
    // The request is read and recorded once; later calls return the same object, so a handler may
    // call this even if Serve already has.
    if (read_)
        return request_;
    read_ = true;
    std::string& raw = request_.raw;
    char buffer[16384];
    size_t bodyStart = std::string::npos;
    size_t headerEnd = 0;
    for (;;)
    {
        // The header may end with "\r\n\r\n" or a bare "\n\n", and the earlier one counts;
        // otherwise a "\n\n" within the body of a CRLF request would be taken for the end of the
        // header. The search covers the whole buffer again after each read, so an end split over
        // two reads is found.
        const size_t crlf = raw.find("\r\n\r\n");
        const size_t lf = raw.find("\n\n");
        if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf))
        {
            headerEnd = crlf;
            bodyStart = crlf + 4;
        }
        else if (lf != std::string::npos)
        {
            headerEnd = lf;
            bodyStart = lf + 2;
        }
        if (bodyStart != std::string::npos || raw.size() > MaxRequestHeader)
            break;
        const long got = ReadSome(buffer, sizeof buffer);
        if (got <= 0)
            break;
        raw.append(buffer, static_cast<size_t>(got));
    }
    // The client stopped sending or the header passed its limit. What did arrive is parsed and
    // recorded all the same, so a test can look at it, with an empty body.
    if (bodyStart == std::string::npos)
    {
        ParseHeader(request_, raw);
        server_.Record(request_);
        return request_;
    }
    ParseHeader(request_, raw.substr(0, headerEnd));
    size_t length = 0;
    const std::string lengthText = request_.Header("Content-Length");
    // No Content-Length means an empty body. Text that is no number counts as 0, and larger values
    // are cut to the body limit.
    if (!lengthText.empty())
        length = std::min<size_t>(std::strtoull(lengthText.c_str(), nullptr, 10), MaxRequestBody);
    while (raw.size() - bodyStart < length)
    {
        const long got = ReadSome(buffer, sizeof buffer);
        if (got <= 0)
            break;
        raw.append(buffer, static_cast<size_t>(got));
    }
    // The first reads may have taken in bytes past the body; they remain in raw but not in body.
    // If the client sent 3 of 5 announced bytes, body holds those 3 and complete is false.
    request_.body = raw.substr(bodyStart, length);
    request_.complete = request_.body.size() == length;
    server_.Record(request_);
    return request_;
}

// Repeats partial writes until the whole text is out, and gives false as soon as the socket is
// closed or a write fails. MSG_NOSIGNAL turns a plain write to a departed client into an error;
// TLS writes rely on the signal mask set in Serve.
bool Connection::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        if (socket_ < 0)
            return false;
        long sent;
        if (ssl_ != nullptr)
            sent = SSL_write(static_cast<SSL*>(ssl_), bytes.data() + done, static_cast<int>(bytes.size() - done));
        else
            sent = static_cast<long>(send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
        if (sent < 0 && ssl_ == nullptr && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

void Connection::WaitUntilClosed()
{
    char scratch[4096];
    while (!Stopping() && socket_ >= 0)
    {
        // Bytes that OpenSSL has already decrypted do not show up in poll, so they are drained
        // first. Otherwise the wait would go on despite data at hand.
        if (ssl_ != nullptr && SSL_pending(static_cast<SSL*>(ssl_)) > 0)
        {
            if (ReadSome(scratch, sizeof scratch) <= 0)
                return;
            continue;
        }
        // Waits at most 50 ms at a time, so the stopping flag is noticed even when the client
        // stays silent.
        pollfd entry{socket_, POLLIN, 0};
        const int ready = poll(&entry, 1, 50);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && ReadSome(scratch, sizeof scratch) <= 0)
            return;
    }
}

void Connection::Close()
{
    // The TLS goodbye needs the open socket, so it goes out before the close.
    if (ssl_ != nullptr && socket_ >= 0)
        SSL_shutdown(static_cast<SSL*>(ssl_));
    {
        // Closing and setting -1 happen under the mutex as one step for Stop. Without it, Stop
        // could shut down a descriptor number that the system has already given to another socket.
        // A second Close finds -1 and a null ssl_ and does nothing.
        std::lock_guard<std::mutex> lock(server_.state_->mutex);
        if (socket_ >= 0)
            close(socket_);
        socket_ = -1;
    }
    SSL_free(static_cast<SSL*>(ssl_));
    ssl_ = nullptr;
}

// ---------------------------------------------------------------- the server

HTTPServer::HTTPServer(Handler handler) : HTTPServer(std::move(handler), Options()) {}

HTTPServer::HTTPServer(Handler handler, Options options)
    : handler_(std::move(handler)), options_(options), state_(std::make_unique<State>())
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("HTTPServer: socket");
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers can run side by side; getsockname then
    // reads back the number. Only loopback is bound, so other machines cannot reach it.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        // The destructor does not run when the constructor throws, so the listener is closed by
        // hand on each failure after it was opened.
        close(listener_);
        throw std::runtime_error("HTTPServer: bind/listen");
    }
    port_ = ntohs(address.sin_port);
    if (options_.tls != nullptr)
    {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr || SSL_CTX_use_certificate(context, options_.tls->ServerCertificate()) != 1 ||
            SSL_CTX_use_PrivateKey(context, options_.tls->ServerKey()) != 1)
        {
            SSL_CTX_free(context);
            close(listener_);
            throw std::runtime_error("HTTPServer: TLS context");
        }
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        state_->context = context;
    }
    // Started last, because the new thread uses the listener and the context at once. The socket
    // already listens, so a client may connect as soon as the constructor returns.
    state_->acceptor = std::thread([this] { AcceptLoop(); });
}

HTTPServer::~HTTPServer() { Stop(); }

void HTTPServer::Stop()
{
    // Makes a repeated call harmless, such as the destructor's after a test's own Stop. The
    // handler threads are joined below, so a handler must not call this.
    if (state_->stopped)
        return;
    state_->stopped = true;
    state_->stopping.store(true);
    // The accept loop must have ended before its listener is closed and before the thread list is
    // taken, or it could poll a closed descriptor or add a thread that is not joined.
    if (state_->acceptor.joinable())
        state_->acceptor.join();
    close(listener_);
    listener_ = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // shutdown wakes a thread blocked in a read or write but leaves the descriptor open; the
        // connection closes it itself.
        for (Connection* connection : state_->live)
            if (connection->socket_ >= 0)
                shutdown(connection->socket_, SHUT_RDWR);
        threads.swap(state_->threads);
    }
    // Joined without the mutex, which the ending threads need in Record and Close; holding it here
    // would deadlock.
    for (std::thread& thread : threads)
        thread.join();
    SSL_CTX_free(state_->context);
    state_->context = nullptr;
}

// The path is appended as given, so it should begin with '/'. The host can be another name that
// leads to the loopback address, for instance to test certificate names.
std::string HTTPServer::URL(const std::string& path, const std::string& host) const
{
    return std::string(options_.tls != nullptr ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

std::vector<Request> HTTPServer::Requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

// The count is of requests since the server started, not since this call. False means that 10
// seconds passed first.
bool HTTPServer::WaitForRequests(size_t count) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->recorded.wait_for(lock, std::chrono::seconds(10), [&] { return state_->requests.size() >= count; });
}

// Called from the connection threads, so the order is that in which requests were read, which may
// differ from the order of connecting.
void HTTPServer::Record(const Request& request)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->requests.push_back(request);
    state_->recorded.notify_all();
}

void HTTPServer::AcceptLoop()
{
    while (!state_->stopping.load())
    {
        // The short poll keeps accept from blocking for good, so that a stop is seen within about
        // 50 ms.
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, 50) <= 0)
            continue;
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Counted on accept, so connections whose handshake fails later or that send no request
        // are included.
        connections_.fetch_add(1);
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->threads.emplace_back([this, socket] { Serve(socket); });
    }
}

void HTTPServer::Serve(int socket)
{
    // A TLS write to a client that has gone raises SIGPIPE in the writing thread; it is held back
    // here, so that only a client's own SIGPIPE (which must never happen) would end the test.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // A stuck client cannot hold a handler for ever.
    const timeval limit{10, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Its destructor closes the socket on each way out of this function. That also marks the end
    // of a reply sent without a length.
    Connection connection(*this, socket);
    if (options_.tls != nullptr && !connection.Handshake())
        return;
    if (options_.readRequest)
        connection.ReadRequest();
    try
    {
        // Connection threads share this one handler and may run it at the same time, so state it
        // captures by reference needs its own locking.
        handler_(connection);
    }
    catch (...)
    {
    }
}

// ---------------------------------------------------------------- ports without a server

namespace
{
// A socket bound to 127.0.0.1 at a port the system picks; the port goes to port.
int BoundLoopback(uint16_t& port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("bind");
    port = ntohs(address.sin_port);
    return s;
}
}  // namespace

// The port was bound but did not listen, so a connect to it is refused. Nothing holds it after the
// return, so it is best used right away.
uint16_t UnusedPort()
{
    uint16_t port = 0;
    close(BoundLoopback(port));
    return port;
}

SilentListener::SilentListener()
{
    listener_ = BoundLoopback(port_);
    // The smallest backlog, so that very few connects fill the queue.
    if (listen(listener_, 0) != 0)
        throw std::runtime_error("listen");
    // Connects the system completes without anyone accepting them, until one is left unanswered.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    for (int i = 0; i < 8; ++i)
    {
        // Non-blocking, so connect returns at once and the poll measures whether it is answered. A
        // timeout of 300 ms means the queue is full and later clients will hang too. If two
        // connects succeed and the third times out, three sockets are kept; they must stay open to
        // keep the queue full.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        queued_.push_back(s);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd entry{s, POLLOUT, 0};
        if (poll(&entry, 1, 300) == 0)
            return;
    }
    throw std::runtime_error("SilentListener: every connect was answered");
}

SilentListener::~SilentListener()
{
    for (const int s : queued_)
        close(s);
    close(listener_);
}

// ---------------------------------------------------------------- replies and handlers

std::string Reply(int status, const std::string& body, const std::vector<std::string>& headers, bool withLength)
{
    // Headers are given without line ends. Reply(404, "no", {}, true) gives "HTTP/1.0 404 Not
    // Found\r\nContent-Length: 2\r\n\r\nno". Without the length, the client finds the end of the
    // body by the closing of the connection.
    std::string reply = "HTTP/1.0 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    if (withLength)
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const std::string& header : headers)
        reply += header + "\r\n";
    return reply + "\r\n" + body;
}

std::string ChunkedBody(const std::vector<std::string>& pieces)
{
    std::string body;
    char size[32];
    for (const std::string& piece : pieces)
    {
        // Chunk sizes are hexadecimal: a piece of 26 bytes starts with "1a". An empty piece writes
        // a size of 0, which a client takes for the end of the body.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        body += size + piece + "\r\n";
    }
    return body + "0\r\n\r\n";
}

Handler Respond(int status, const std::string& body, const std::vector<std::string>& headers, bool withLength)
{
    // Captures copies, so the handler stays valid after the caller's arguments are gone; the other
    // handler makers here do the same.
    return [=](Connection& connection) { connection.Send(Reply(status, body, headers, withLength)); };
}

// Nothing is added or checked, so a test can send a broken or cut-off reply.
Handler SendRaw(const std::string& bytes)
{
    return [=](Connection& connection) { connection.Send(bytes); };
}

Handler Chunked(const std::vector<std::string>& pieces)
{
    return [=](Connection& connection) {
        connection.Send("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkedBody(pieces));
    };
}

Handler NeverAnswer()
{
    return [](Connection& connection) { connection.WaitUntilClosed(); };
}

Handler EndlessHeader(size_t lineLength)
{
    return [=](Connection& connection) {
        if (!connection.Send("HTTP/1.0 200 OK\r\n"))
            return;
        std::string batch;
        // With 0, one header line that never ends; otherwise whole lines without the blank line
        // that would end the header. A length of 100 makes lines of 112 bytes, so a batch is 37
        // lines or 4144 bytes.
        if (lineLength == 0)
        {
            if (!connection.Send("X-Endless: "))
                return;
            batch.assign(4096, 'a');
        }
        else
        {
            const std::string line = "X-Filler: " + std::string(lineLength, 'a') + "\r\n";
            while (batch.size() < 4096)
                batch += line;
        }
        // Ends when the client hangs up, a write times out or the server stops.
        while (!connection.Stopping() && connection.Send(batch))
        {
        }
    };
}

Handler Redirect(int status, const std::string& location)
{
    return Respond(status, std::string(), {"Location: " + location});
}

Handler ByPath(std::vector<std::pair<std::string, Handler>> routes, Handler fallback)
{
    return [routes = std::move(routes), fallback = std::move(fallback)](Connection& connection) {
        // Compared without the query, so "/a?x=1" matches the route "/a". The match is exact and
        // the first one wins.
        const std::string& path = connection.GetRequest().path;
        for (const auto& [route, handler] : routes)
            if (route == path)
                return handler(connection);
        fallback(connection);
    };
}

}  // namespace KTestNet
