// A small HTTP server inside the test program, for tests of the network classes. It listens on
// 127.0.0.1 at a port the system picks, runs the handler for every connection on a thread of its
// own, records every request as it arrived, and stops (closing every connection and joining every
// thread) when it is destroyed. With a TLS identity every connection is TLS.
//
//   KTestNet::HTTPServer server(KTestNet::Respond(200, "hello"));
//   KHTTPStream http;
//   http.OpenGet(KParseURL(KString::FromUTF8(server.URL("/page?x=1")), "http"), nullptr);
//   ASSERT_TRUE(http.SendRequest(1));
//   EXPECT_EQ(server.Requests().at(0).path, "/page");
//
// A handler decides the whole answer: the canned ones below (a reply with or without a length,
// chunked, cut short, never, an endless header, a redirect, by path) or any lambda that sends bytes
// through the Connection. The connection is closed when the handler returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestCertificates.h"

namespace KTestNet
{

using FieldList = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct Request
{
    std::string raw;        // every byte that came, as it came: request line, header and body
    std::string method;     // "GET", "POST"
    std::string target;     // as sent: "/dir/page.php?x=1"
    std::string path;       // the target up to "?"
    std::string query;      // the target after "?" (empty without one)
    std::string version;    // "HTTP/1.0"
    FieldList headers;      // in the order received, values without the blanks around them
    std::string body;       // the Content-Length bytes after the header
    bool complete = false;  // the header's blank line and the whole body arrived

    // The first header of the name (compared without regard to case); "" when none.
    std::string Header(const std::string& name) const;
};

// "%41" and "+" decoded ("+" is a blank in forms).
std::string PercentDecode(const std::string& text);
// The decoded fields of "a=1&b=x%20y", in order.
FieldList DecodeForm(const std::string& text);

class HTTPServer;

// One accepted connection, handed to the handler.
class Connection
{
public:
    const Request& GetRequest() const { return request_; }
    // Reads the request (header and body) if it was not read yet; the server does it before the
    // handler unless the server was told not to.
    const Request& ReadRequest();
    // Sends the bytes as they stand; false when the peer has gone.
    bool Send(const std::string& bytes);
    // Closes the connection now.
    void Close();
    // Waits, reading and dropping whatever comes, until the peer closes or the server stops.
    void WaitUntilClosed();
    // True once the server is being stopped.
    bool Stopping() const;

private:
    friend class HTTPServer;
    Connection(HTTPServer& server, int socket);
    ~Connection();
    bool Handshake();
    long ReadSome(char* buffer, size_t size);

    HTTPServer& server_;
    int socket_;
    void* ssl_ = nullptr;  // SSL*
    bool read_ = false;
    Request request_;
};

using Handler = std::function<void(Connection&)>;

class HTTPServer
{
public:
    struct Options
    {
        const TLSIdentity* tls = nullptr;  // every connection is TLS with this identity
        bool readRequest = true;           // false: the handler gets the connection before anything is read
    };

    explicit HTTPServer(Handler handler);
    HTTPServer(Handler handler, Options options);
    ~HTTPServer();
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // Closes the listening socket and every connection, and joins every thread. Idempotent.
    void Stop();

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT/path" ("https" for a TLS server); another host text may be given
    // ("localhost" for a TLS server whose certificate names it).
    std::string URL(const std::string& path = "/", const std::string& host = "127.0.0.1") const;
    // The requests received so far, in the order they were read (also incomplete ones).
    std::vector<Request> Requests() const;
    // Connections accepted so far (TLS: also those whose handshake failed).
    int ConnectionCount() const { return connections_.load(); }
    // Waits (at most 10 s) until count requests were recorded; false when they did not come.
    bool WaitForRequests(size_t count) const;

private:
    friend class Connection;
    struct State;
    void AcceptLoop();
    void Serve(int socket);
    void Record(const Request& request);

    Handler handler_;
    Options options_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::unique_ptr<State> state_;
};

// ---- ports without a server

// A port of 127.0.0.1 that nothing listens on (a connect is refused).
uint16_t UnusedPort();

// A port of 127.0.0.1 where connects are never answered: a listener that accepts nothing and whose
// queue is full, so the system drops further connection requests. For connect time-outs.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> queued_;
};

// ---- replies

// "HTTP/1.0 <status> <reason>", a Content-Length (when withLength), the extra header lines
// ("Name: value", no line end), the blank line and the body; every line ends with CR LF.
std::string Reply(int status, const std::string& body, const std::vector<std::string>& headers = {},
                  bool withLength = true);
// The body of a chunked transfer of the pieces, as it goes on the wire.
std::string ChunkedBody(const std::vector<std::string>& pieces);

// ---- handlers

// Answers Reply(status, body, headers, withLength).
Handler Respond(int status, const std::string& body, const std::vector<std::string>& headers = {},
                bool withLength = true);
// Sends the bytes as they stand, then closes (a reply cut short, a broken header, ...).
Handler SendRaw(const std::string& bytes);
// Answers 200 with "Transfer-Encoding: chunked" and ChunkedBody(pieces).
Handler Chunked(const std::vector<std::string>& pieces);
// Never answers: waits until the client gives up.
Handler NeverAnswer();
// Answers a status line, then header lines "X-Filler: aaa..." of lineLength letters without end,
// until the client closes; lineLength 0 sends one header line that never ends.
Handler EndlessHeader(size_t lineLength);
// Answers the status (a 3xx) with "Location: <location>" and an empty body.
Handler Redirect(int status, const std::string& location);
// The handler of the first route whose path equals the request's path, else the fallback (404).
Handler ByPath(std::vector<std::pair<std::string, Handler>> routes, Handler fallback = Respond(404, "not found"));

}  // namespace KTestNet
