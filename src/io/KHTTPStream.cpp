/*
 * Speaks HTTP/1.0 over a socket, with TLS for "https", one connection to a request. The calls go
 * in order: an open method checks the target, resets the state, connects and stores the encoded
 * fields as query or body; SendRequest writes the request and parses the reply header; Read then
 * hands out the body within its bounds. A redirect closes the connection, opens a new one and goes
 * through SendRequest again. The reply headers are sorted once complete, and the lookups rely on
 * that order.
 */
#include "io/KHTTPStream.h"

#include <algorithm>
#include <string>

#include "core/KEncoding.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"

namespace
{

const KString HTTPScheme("http");
const KString HTTPSScheme("https");

// "name=value&name=value", both url-encoded.
KString EncodeFields(const KHTTPFieldList* fields)
{
    // A null list and an empty one both give an empty text. The separators are added after
    // encoding, so a "&" within a value can't be taken for the start of a new field.
    KString text;
    if (fields == nullptr)
        return text;
    for (int i = 0; i < fields->Count(); ++i)
    {
        if (i > 0)
            text.AppendChar('&');
        text.Append(KURLEncode((*fields)[i].name));
        text.AppendChar('=');
        text.Append(KURLEncode((*fields)[i].value));
    }
    return text;
}

void AppendUTF8(std::string& out, const KString& text) { out += text.ToUTF8(); }

// A host that could not be a DNS name or an address (a blank, a control, a line end) is refused
// before it reaches the resolver or the request header.
bool IsPlausibleHost(const KString& text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text.CharAt(i);
        if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '@')
            return false;
    }
    return true;
}

// The sort must use the same comparison as the search in FindHeaderIndex, or headers that are
// present would not be found.
int CompareNames(const KHTTPField& a, const KHTTPField& b) { return KStringUtils::CompareNoCase(a.name, b.name); }

// Digits only, at most 18 of them (no overflow); false for anything else.
bool ParseLength(const KString& text, int64_t& value)
{
    // The largest text accepted, 18 nines, is still below the int64_t maximum of about 9.2e18. On
    // false, value is left as it was.
    if (text.IsEmpty() || text.Length() > 18 || !text.IsDigits())
        return false;
    value = KStringUtils::TextToInt64(text);
    return true;
}

[[noreturn]] void RaiseHTTP(const char* message) { KRaise(message, KException::HTTP); }

}  // namespace

KHTTPStream::KHTTPStream() = default;

KHTTPStream::~KHTTPStream() = default;

// ---------------------------------------------------------------- the request

void KHTTPStream::Prepare(Method kind, const KString& schemeName, const KString& hostText, const KString& pathText,
                          uint16_t portNumber)
{
    // Both checks come before the first assignment, so a refused scheme or host leaves the
    // stream's state as it was.
    if (schemeName != HTTPScheme && schemeName != HTTPSScheme)
        KRaiseUntranslated(KFormatterRef(KTranslate("Unsupported URL scheme \"{0}\".")).Arg(schemeName).GetText(),
                           KException::HTTP);
    if (!IsPlausibleHost(hostText))
        KRaiseUntranslated(KFormatterRef(KTranslate("Could not resolve network name \"{0}\".")).Arg(hostText).GetText(),
                           KException::Network);
    // -1 stands for "no reply yet".
    statusCode = -1;
    method = kind;
    scheme = schemeName;
    host = hostText;
    path = pathText.IsEmpty() ? KString("/") : pathText;
    // Port 0 asks for the default of the scheme. The resolved number is stored, as the Host line
    // and the redirect check use it.
    port = portNumber != 0 ? portNumber : KDefaultPort(schemeName);
    // The request headers are not among what is reset: those added earlier go out with the next
    // request too.
    query.Clear();
    body.Clear();
    replyHeaders.Clear();
    reason.Clear();
    contentLength = 0;
    hasContentLength = false;
    bodyRead = 0;
    OpenConnection();
}

void KHTTPStream::OpenConnection()
{
    Open(port, host);
    // TLS has to be up before the first byte of the request is written. FollowRedirect comes
    // through here as well, so a repeated request gets the same protection.
    if (scheme == HTTPSScheme)
        StartTLS(host, authorityFile);
}

void KHTTPStream::OpenGet(const KString& hostText, const KString& pathText, const KHTTPFieldList* parameters,
                          uint16_t portNumber)
{
    Prepare(Get, HTTPScheme, hostText, pathText, portNumber);
    // Set after Prepare, which clears the query. Nothing is lost by connecting first, as the
    // request is written only in SendRequest.
    query = EncodeFields(parameters);
}

void KHTTPStream::OpenPost(const KString& hostText, const KString& pathText, const KHTTPFieldList* parameters,
                           uint16_t portNumber)
{
    Prepare(Post, HTTPScheme, hostText, pathText, portNumber);
    const std::string fields = EncodeFields(parameters).ToUTF8();
    // Without fields the body stays empty, and SendRequest announces a length of 0 and copies
    // nothing.
    if (!fields.empty())
        body.Write(fields.data(), static_cast<int32_t>(fields.size()));
}

void KHTTPStream::OpenGet(const KURL& url, const KHTTPFieldList* parameters)
{
    Prepare(Get, url.scheme, url.host, url.path, url.port);
    query = EncodeFields(parameters);
}

void KHTTPStream::OpenPost(const KURL& url, const KHTTPFieldList* parameters)
{
    Prepare(Post, url.scheme, url.host, url.path, url.port);
    const std::string fields = EncodeFields(parameters).ToUTF8();
    if (!fields.empty())
        body.Write(fields.data(), static_cast<int32_t>(fields.size()));
}

void KHTTPStream::AddRequestHeader(const KString& name, const KString& value)
{
    // A line end in a value would begin another header line, and a colon in a name would move the
    // split between name and value. Both loops stop at the first bad character, and nothing is
    // added unless the whole pair passes.
    bool valid = !name.IsEmpty();
    for (int i = 0; valid && i < name.Length(); ++i)
    {
        const char16_t c = name.CharAt(i);
        valid = c > ' ' && c != 127 && c != ':';
    }
    for (int i = 0; valid && i < value.Length(); ++i)
    {
        const char16_t c = value.CharAt(i);
        valid = c != 10 && c != 13 && c != 0;
    }
    if (!valid)
        KRaise("Invalid HTTP request header.", KException::BadArgument);
    requestHeaders.Add(KHTTPField{name, value});
}

// True for a 2xx status only. The parameter is the number of redirects that may still be followed;
// at 0 a 3xx reply gives false like any other refusal.
bool KHTTPStream::SendRequest(int32_t redirects)
{
    // Every line ends with CR LF, as HTTP asks; the whole header goes in one write.
    std::string header;
    const KString target = KEscapeURLPath(path);
    // Asking for HTTP/1.0 keeps the reply free of chunked transfer coding, which Read does not
    // decode.
    if (method == Post)
    {
        header += "POST ";
        AppendUTF8(header, target);
        header += " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: ";
        header += std::to_string(body.Size());
        header += "\r\n";
    }
    else if (method == Get)
    {
        header += "GET ";
        AppendUTF8(header, target);
        if (!query.IsEmpty())
        {
            // The path may bring a query of its own: "/a?x=1" with "y=2" becomes "/a?x=1&y=2",
            // while "/a" becomes "/a?y=2".
            header += target.IndexOf('?') >= 0 ? '&' : '?';
            AppendUTF8(header, query);
        }
        header += " HTTP/1.0\r\n";
    }
    else
        return false;
    header += "Host: ";
    AppendUTF8(header, host);
    header += ':';
    header += std::to_string(port);
    header += "\r\nConnection: Close\r\n";
    for (const KHTTPField& field : requestHeaders)
    {
        AppendUTF8(header, field.name);
        header += ": ";
        AppendUTF8(header, field.value);
        header += "\r\n";
    }
    header += "\r\n";
    KSocketStream::Write(header.data(), static_cast<int32_t>(header.size()));
    if (body.Size() > 0)
    {
        // The body is sent from its start for each request, including the repeat after a redirect.
        body.Seek(0, FromStart);
        body.CopyTo(*this);
    }

    ReadReplyHeader();
    // The integer division leaves the class of the status: 302 gives 3, 204 gives 2.
    if (redirects >= 1 && statusCode / 100 == 3)
        return FollowRedirect(redirects);
    return statusCode / 100 == 2;
}

// ---------------------------------------------------------------- the reply header

bool KHTTPStream::ReadHeaderLine(std::string& line, int32_t& headerBytes)
{
    // Byte by byte, so that no byte of the body is taken from the connection.
    line.clear();
    bool any = false;
    for (;;)
    {
        uint8_t byte = 0;
        // False means the connection ended before a single byte. A line cut off by the end is
        // still returned; the next call then reports the end.
        if (KSocketStream::Read(&byte, 1) < 1)
            return any;
        any = true;
        // The count runs over all lines of one reply, line ends included, so many short lines are
        // bounded as well as one long one.
        if (++headerBytes > MaxHeaderBytes)
            RaiseHTTP("HTTP reply header too long.");
        if (byte == 10 || byte == 0)
            return true;
        // Dropping CR makes CR LF and a bare LF equal, and the blank line that ends the header
        // arrives as an empty string.
        if (byte == 13)
            continue;
        if (line.size() >= static_cast<size_t>(MaxHeaderLineBytes))
            RaiseHTTP("HTTP reply header line too long.");
        line += static_cast<char>(byte);
    }
}

void KHTTPStream::ReadReplyHeader()
{
    // The status stays -1 until the whole header has been accepted; it is set last, so an
    // exception on the way never leaves a status that looks valid.
    statusCode = -1;
    reason.Clear();
    replyHeaders.Clear();
    contentLength = 0;
    hasContentLength = false;
    bodyRead = 0;
    const KEncoding::Codec& utf8 = KEncoding::UTF8();
    int32_t headerBytes = 0;
    std::string bytes;
    if (!ReadHeaderLine(bytes, headerBytes))
        RaiseHTTP("Invalid HTTP reply header.");
    const KString status =
        utf8.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    // In "HTTP/1.1 404 Not Found" the blank is at 8, the code is the three characters from 9, and
    // the reason is what follows from 12, trimmed. A line without a blank gives an empty code and
    // is refused.
    const int blank = status.IndexOf(' ');
    const KString code = blank < 0 ? KString() : status.Mid(blank + 1, 3);
    if (code.Length() != 3 || !code.IsDigits())
        RaiseHTTP("Invalid HTTP reply header line.");
    reason = status.Mid(blank + 4);
    reason.Trim();
    for (int32_t lines = 0;; ++lines)
    {
        if (!ReadHeaderLine(bytes, headerBytes))
            RaiseHTTP("KHTTPStream reading HTTP reply header.");
        if (bytes.empty())
            break;
        if (lines >= MaxHeaderLines)
            RaiseHTTP("Too many HTTP reply header lines.");
        const KString text =
            utf8.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        // Only the first colon splits the line, so a value such as a URL keeps its own.
        const int colon = text.IndexOf(':');
        if (colon < 0)
            RaiseHTTP("KHTTPStream invalid HTTP reply header line.");
        KString name = text.Mid(0, colon);
        KString value = text.Mid(colon + 1);
        name.Trim();
        value.Trim();
        AddReplyHeader(name, value);
        if (KStringUtils::CompareNoCase(name, KString("Content-length")) == 0)
        {
            if (!ParseLength(value, contentLength))
                RaiseHTTP("KHTTPStream invalid HTTP reply header line.");
            // Tells a stated length of 0 from a missing one: with the first, Read ends at once;
            // with the second, it goes on until the connection ends.
            hasContentLength = true;
        }
    }
    replyHeaders.Sort(CompareNames);
    statusCode = static_cast<int32_t>(KStringUtils::TextToInt64(code));
}

void KHTTPStream::AddReplyHeader(const KString& name, const KString& value)
{
    replyHeaders.Add(KHTTPField{name, value});
}

// Binary search, valid only after ReadReplyHeader has sorted the list. With an empty list high
// starts at -1 and the result is -1. Among headers of the same name it returns the one the halving
// meets first, which need not be the first one received.
int KHTTPStream::FindHeaderIndex(const KString& name) const
{
    int low = 0;
    int high = replyHeaders.Count() - 1;
    while (low <= high)
    {
        const int middle = low + (high - low) / 2;
        const int order = KStringUtils::CompareNoCase(replyHeaders[middle].name, name);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

KString KHTTPStream::GetHeader(const KString& name) const
{
    const int index = FindHeaderIndex(name);
    if (index < 0)
        RaiseHTTP("Requested HTTP header not found.");
    return replyHeaders[index].value;
}

// For headers that may be absent: a miss leaves value untouched, where GetHeader raises.
bool KHTTPStream::FindHeader(const KString& name, KString& value) const
{
    const int index = FindHeaderIndex(name);
    if (index < 0)
        return false;
    value = replyHeaders[index].value;
    return true;
}

bool KHTTPStream::FollowRedirect(int32_t redirects)
{
    const KString location = GetHeader(KString("Location"));
    // The empty default scheme lets the next test tell a full URL from a relative location.
    const KURL target = KParseURL(location, KString());
    KString nextPath;
    if (!target.scheme.IsEmpty())
    {
        // The request (a POST with the user's texts) goes nowhere but where the caller sent it.
        if (target.scheme != scheme || KStringUtils::CompareNoCase(target.host, host) != 0 || target.port != port)
            return false;
        nextPath = target.path;
    }
    else
    {
        // The location replaces the file name of the current path (its query left aside).
        KString current = path;
        // The query goes first because it may hold a "/" that would be taken for a folder:
        // "/a/b?u=c/d" must be cut to "/a/b" before its file name is replaced.
        const int question = current.IndexOf('?');
        if (question >= 0)
            current = current.Mid(0, question);
        nextPath = KFile::ReplaceFileName(current, location);
    }
    path = nextPath;
    // The fields of a GET are not repeated at the new location. Method and body are kept, so a
    // POST is sent again as a POST.
    query.Clear();
    Close();
    OpenConnection();
    // Counting down ends the recursion: a first call with 2 sends three requests at most.
    return SendRequest(redirects - 1);
}

// ---------------------------------------------------------------- the body

int32_t KHTTPStream::Read(void* buffer, int32_t size)
{
    if (size <= 0)
        return KSocketStream::Read(buffer, size);
    int64_t wanted = size;
    if (hasContentLength)
    {
        // A stated length over the bound is refused before any of the body is read.
        if (contentLength > maxBodySize)
            RaiseHTTP("HTTP reply body too long.");
        const int64_t left = contentLength - bodyRead;
        // Returns without touching the socket, so the caller need not wait for the server to close
        // the connection.
        if (left <= 0)
            return 0;
        wanted = std::min(wanted, left);
    }
    // With a bound of 65536 and 65530 bytes read, 6 are allowed and at most 7 asked for. If 7
    // arrive the body is too long; if the connection ends after 6, it fitted exactly.
    const int64_t allowed = maxBodySize - bodyRead;
    // Past the bound only one byte more is asked for: enough to tell whether the body goes on.
    const int64_t asked = std::min(wanted, allowed + 1);
    const int32_t got = KSocketStream::Read(buffer, static_cast<int32_t>(asked));
    if (got > allowed)
        RaiseHTTP("HTTP reply body too long.");
    if (got > 0)
        bodyRead += got;
    return got;
}

int64_t KHTTPStream::GetSize() { return GetContentLength(); }

KString KHTTPStream::ReadLine()
{
    KString line;
    // Failure raises instead of giving an empty text, so an empty result can only be an empty
    // line.
    if (!KStream::ReadTextLine(*this, line))
        KRaise("Could not load a line from stream.", KException::StreamData);
    return line;
}
