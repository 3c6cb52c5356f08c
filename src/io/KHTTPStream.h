// KHTTPStream: one HTTP/1.0 request and its reply. Open a GET or a POST (url-encoded fields),
// send it with SendRequest, then read the reply's header and its body from the stream.
//
//   KHTTPStream http;
//   http.SetCancelFlag(&stop);                         // another thread may stop the request
//   http.OpenPost(KParseURL(address, "https"), &fields);
//   if (http.SendRequest(1))
//       answer = http.ReadText(false);
//
// The URL's scheme decides the transport: "https" runs the same exchange inside TLS with the
// server's certificate checked, "http" goes in clear text. Everything the server answers is
// bounded: the header's lines, their number and its whole size, and the body (SetMaxBodySize);
// every wait is bounded by the time-outs of KSocketStream. HTTP/1.0 knows no chunked transfer: a
// server that answers chunked anyway is read as it sends, framing included.
//
// A KHTTPStream serves one request (and the redirect it may follow) on the one thread that uses
// it; it blocks, so that thread must be a worker, never the audio or the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/KList.h"
#include "core/KString.h"
#include "io/KMemoryStream.h"
#include "io/KTCPClient.h"
#include "io/KURL.h"

// A (name, value) pair: a request parameter, a request header or a reply header.
struct KHTTPField
{
    KString name;
    KString value;
};
using KHTTPFieldList = KList<KHTTPField>;

class KHTTPStream : public KTCPClient
{
public:
    enum Method : int32_t
    {
        Get = 0,
        Post = 1,
    };
    // The bounds of a reply header, in bytes as received (line ends included in the total).
    enum : int32_t
    {
        MaxHeaderLineBytes = 8192,
        MaxHeaderLines = 100,
        MaxHeaderBytes = 65536,
    };
    static constexpr int64_t DefaultMaxBodySize = int64_t(16) << 20;

    KHTTPStream();
    ~KHTTPStream() override;

    // ---- settings (before opening)
    // A PEM file of certificate authorities trusted for "https" besides the system's store; empty
    // for none.
    void SetTrustedAuthorityFile(const KString& path) { authorityFile = path; }
    const KString& GetTrustedAuthorityFile() const { return authorityFile; }
    // The most body bytes Read delivers; reading past them raises "HTTP reply body too long." (code
    // 513). At least 0.
    void SetMaxBodySize(int64_t bytes) { maxBodySize = bytes > 0 ? bytes : 0; }
    int64_t GetMaxBodySize() const { return maxBodySize; }

    // ---- the request
    // [worker] Prepares a GET and connects in clear text (HTTP): the status becomes -1, host, path
    // and port are stored, the query becomes the parameters (may be null), each "name=value" with
    // both url-encoded (KURLEncode), joined by "&".
    void OpenGet(const KString& host, const KString& path, const KHTTPFieldList* parameters, uint16_t port);
    // [worker] Prepares a POST the same way; the parameters become the body, url-encoded as above.
    void OpenPost(const KString& host, const KString& path, const KHTTPFieldList* parameters, uint16_t port);
    // [worker] The same for a URL whose scheme decides the transport: "https" connects and then
    // makes the connection secure (KSocketStream::StartTLS, with the trusted authority file),
    // "http" stays in clear text; any other scheme raises "Unsupported URL scheme \"{0}\"." (code
    // 513). A query in the URL's path is kept; GET parameters are added to it.
    void OpenGet(const KURL& url, const KHTTPFieldList* parameters);
    void OpenPost(const KURL& url, const KHTTPFieldList* parameters);
    // A header sent after the system's own, in the order added. A name that is empty or holds a
    // blank, a control or ":", or a value that holds a line end or a zero, raises "Invalid HTTP
    // request header." (code 2).
    void AddRequestHeader(const KString& name, const KString& value);

    // [worker] Sends the request and reads the reply's header; true when the final status is 2xx.
    // With redirects of at least 1, a 3xx reply whose "Location" stays on the same scheme, host and
    // port (a relative location always does) is followed with the same request on a new connection,
    // with redirects - 1. A redirect elsewhere is not followed: the answer is false, and the 3xx
    // status and its headers stay readable. A status that is not 2xx is no exception. Raises (code
    // 513) "Invalid HTTP reply header." (no status line), "Invalid HTTP reply header line." (a status
    // line without a blank and three digits), "KHTTPStream invalid HTTP reply header line." (a header
    // line without ":", or a bad Content-Length), "KHTTPStream reading HTTP reply header." (the
    // reply ended inside its header), "HTTP reply header line too long.", "Too many HTTP reply header
    // lines." and "HTTP reply header too long." (the bounds above), plus the connection's failures.
    bool SendRequest(int32_t redirects);

    // ---- the reply
    int32_t GetStatusCode() const { return statusCode; }
    const KString& GetReason() const { return reason; }
    // The value of a reply header (names compared without regard to case); raises "Requested HTTP
    // header not found." (code 513). With several of one name, which one is found is not defined.
    KString GetHeader(const KString& name) const;
    // The same without raising: false when there is no such header.
    bool FindHeader(const KString& name, KString& value) const;
    // The reply headers, sorted by name (case-insensitive) once the header was read.
    const KHTTPFieldList& GetReplyHeaders() const { return replyHeaders; }
    // The reply's Content-Length; 0 when it had none.
    int64_t GetContentLength() const { return contentLength; }
    bool HasContentLength() const { return hasContentLength; }
    // Appends one pair to the reply header list.
    virtual void AddReplyHeader(const KString& name, const KString& value);

    // ---- reading the body
    // [worker] Body bytes from the connection, as KSocketStream::Read; a reply with a Content-Length
    // ends there (0 after it). Raises "HTTP reply body too long." past the maximum body size.
    int32_t Read(void* buffer, int32_t size) override;
    // The content length.
    int64_t GetSize() override;
    using KStream::ReadLine;
    // [worker] The next body line (KStream::ReadTextLine: ends at a line feed or a zero byte,
    // carriage returns dropped, bytes widened as 8-bit text). Raises "Could not load a line from
    // stream." (code 256) when the body had ended and nothing was read.
    KString ReadLine();

private:
    void Prepare(Method kind, const KString& scheme, const KString& hostText, const KString& pathText,
                 uint16_t portNumber);
    void OpenConnection();
    void ReadReplyHeader();
    // One header line's bytes without its end; false when the reply ended before any byte.
    bool ReadHeaderLine(std::string& line, int32_t& headerBytes);
    bool FollowRedirect(int32_t redirects);
    int FindHeaderIndex(const KString& name) const;

    // request
    KString scheme;
    KString host;
    KString path;
    KString query;
    uint16_t port = 80;
    Method method = Get;
    KMemoryStream body;
    KHTTPFieldList requestHeaders;
    KString authorityFile;
    // reply
    int32_t statusCode = -1;
    KString reason;
    int64_t contentLength = 0;
    bool hasContentLength = false;
    KHTTPFieldList replyHeaders;
    int64_t maxBodySize = DefaultMaxBodySize;
    int64_t bodyRead = 0;
};
