/*
 * Drives KHTTPStream against local servers whose handlers play one scripted behaviour, from a
 * normal reply to an endless header or plain silence. A test starts the server, sets limits, the
 * cancel flag or the authority file on the stream, opens it, sends, and then reads status, headers
 * and body. The open call already connects and, for https, shakes hands, so settings that bear on
 * this come first. Failures arrive as KException, caught through Raised and compared by text and
 * code. The server's recorded requests show what really went over the wire.
 */
#include "io/KHTTPStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestText.h"
#include "core/KException.h"

using KTestText::K;
using KTestText::U8;

namespace
{

using KTestExceptions::Raised;

KURL URLOf(const KTestNet::HTTPServer& server, const std::string& path, const std::string& host = "127.0.0.1")
{
    return KParseURL(K(server.URL(path, host)), KString("https"));
}

KHTTPFieldList Fields(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    KHTTPFieldList fields;
    for (const auto& [name, value] : pairs)
        fields.Add(KHTTPField{K(name), K(value)});
    return fields;
}

// The whole rest of the body, read in pieces through Read.
std::string Body(KHTTPStream& http)
{
    // Relies on Read filling the buffer unless the body has ended, so a short count marks the end.
    // A body of 5019 bytes takes five reads of 1000 and one of 19; one of exactly 2000 needs a
    // third read that delivers nothing.
    std::string body;
    char buffer[1000];
    for (;;)
    {
        const int32_t got = http.Read(buffer, sizeof buffer);
        // Read can return -1 once the stream has ended. Cast to size_t that would become a huge
        // length, so only positive counts are appended.
        if (got > 0)
            body.append(buffer, static_cast<size_t>(got));
        if (got < static_cast<int32_t>(sizeof buffer))
            return body;
    }
}

// A text one thread sets and a server's handler reads.
class SharedText
{
public:
    // Setter and getter take the same lock, because the test's thread writes the text while the
    // server may be reading it from another thread.
    void Set(const std::string& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = value;
    }
    // Returns a copy, so the caller holds no reference into the text after the lock is released.
    std::string Get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    // Mutable so that the const Get can lock it.
    mutable std::mutex mutex_;
    std::string text_;
};

// Every line of the raw request header ends with CR LF, and the header ends with an empty line.
void ExpectCRLFHeader(const std::string& raw)
{
    const size_t end = raw.find("\r\n\r\n");
    // A fatal assertion leaves only this helper, not the test that called it; here it keeps the
    // loop below from running with npos as its bound.
    ASSERT_NE(end, std::string::npos) << raw;
    // The bound end + 4 takes in the closing empty line and stops before the body, where a bare
    // line feed would be legitimate data.
    for (size_t i = 0; i < end + 4; ++i)
    {
        if (raw[i] == '\n')
        {
            EXPECT_EQ(raw[i - 1], '\r') << "bare line feed at " << i << " in " << raw;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- requests

TEST(KHTTPStreamTest, GetSendsTheQueryAndReadsTheReply)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, "hello\nworld"));
    // The first value holds a space, an ampersand and an equals sign, which would split or change
    // the query if they were sent unescaped. The last has no text at all and must still be sent as
    // a name.
    const KHTTPFieldList parameters = Fields({{"q", "a b&c=d"}, {"n", "1"}, {"empty", ""}});
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/dir/search.php"), &parameters);
    ASSERT_TRUE(http.SendRequest(1));
    EXPECT_EQ(http.GetStatusCode(), 200);
    EXPECT_EQ(U8(http.GetReason()), "OK");
    // Five letters, one line feed and five letters make 11 bytes.
    EXPECT_EQ(http.GetContentLength(), 11);
    EXPECT_EQ(http.GetSize(), 11);
    EXPECT_EQ(U8(http.ReadLine()), "hello");
    EXPECT_EQ(U8(http.ReadLine()), "world");
    // "world" has no line feed behind it, so the end of the body closed that line. With nothing
    // left, another ReadLine raises instead of returning an empty string, which lets a caller tell
    // an empty line from the end.
    const KException end = Raised([&] { http.ReadLine(); });
    EXPECT_EQ(U8(end.GetMessage()), "Could not load a line from stream.");
    EXPECT_EQ(end.GetCode(), KException::StreamData);

    ASSERT_EQ(server.Requests().size(), 1u);
    const KTestNet::Request request = server.Requests()[0];
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // Comparing the whole raw text pins the protocol version, the order of the header lines and
    // the escaping: a space becomes %20 and not a plus sign, and the empty value keeps its equals
    // sign.
    EXPECT_EQ(request.raw, "GET /dir/search.php?q=a%20b%26c%3Dd&n=1&empty= HTTP/1.0\r\nHost: " + host +
                               "\r\nConnection: Close\r\n\r\n");
    const KTestNet::FieldList decoded = KTestNet::DecodeForm(request.query);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0].second, "a b&c=d");
}

TEST(KHTTPStreamTest, GetWithoutParametersSendsThePathAloneAndExtraHeadersLast)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, "x"));
    KHTTPStream http;
    // This overload takes host, path and port separately. The path already carries a query, so its
    // question mark and equals sign must survive while the space in the folder name is escaped.
    http.OpenGet(KString("127.0.0.1"), KString("/a b/c.txt?v=1"), nullptr, server.Port());
    // Extra headers are added between opening and sending. They keep the order of the calls and
    // follow the Connection line.
    http.AddRequestHeader("X-One", "1");
    http.AddRequestHeader("X-Two", "two words");
    ASSERT_TRUE(http.SendRequest(1));
    const std::string raw = server.Requests().at(0).raw;
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET /a%20b/c.txt?v=1 HTTP/1.0");
    EXPECT_NE(raw.find("Connection: Close\r\nX-One: 1\r\nX-Two: two words\r\n\r\n"), std::string::npos) << raw;
    ExpectCRLFHeader(raw);
}

TEST(KHTTPStreamTest, RequestHeadersCannotCarryLineEnds)
{
    KHTTPStream http;
    // Each pair breaks the header in its own way: a line end in the value would start a second
    // header line, and a zero byte, a space or colon in the name, or no name at all is refused
    // too. The explicit length 3 is needed because a plain literal would stop at the zero byte.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"X-A", "1\r\nInjected: yes"}, {"X-A", std::string("a\0b", 3)}, {"X A", "1"}, {"X:A", "1"}, {"", "1"}})
    {
        const KException e = Raised([&] { http.AddRequestHeader(K(name), K(value)); });
        EXPECT_EQ(U8(e.GetMessage()), "Invalid HTTP request header.");
        EXPECT_EQ(e.GetCode(), KException::BadArgument);
    }
}

TEST(KHTTPStreamTest, PostedFieldsArriveExactly)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""));
    // The values cover characters with a meaning in form encoding, both kinds of line end, a tab,
    // and UTF-8 sequences of two, three and four bytes. The subject is split into two literals
    // because the letter e after \x9F would otherwise be read as another hex digit of the escape.
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"email", "someone@example.org"},
        {"text", "Two words & more = much\r\nsecond line\nthird\tline + 100%"},
        {"subject", "Gr\xC3\xBC\xC3\x9F"
                    "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\x9B"},
        {"empty", ""},
    };
    const KHTTPFieldList fields = Fields(sent);
    KHTTPStream http;
    http.OpenPost(URLOf(server, "/submit.php"), &fields);
    ASSERT_TRUE(http.SendRequest(1));
    ASSERT_EQ(server.Requests().size(), 1u);
    const KTestNet::Request request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/submit.php");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Measured against the body as received, so the announced length must count the encoded bytes
    // and not the characters of the original fields.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_TRUE(request.complete);
    ExpectCRLFHeader(request.raw);
    // Decoding must give back the very list that was sent, in order, with line ends unchanged and
    // the empty field present.
    EXPECT_EQ(KTestNet::DecodeForm(request.body), sent);
}

TEST(KHTTPStreamTest, APostWithoutFieldsSendsAnEmptyBody)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""));
    KHTTPStream http;
    // A null field list is allowed. The request still announces a length of 0, so the server knows
    // that no body follows.
    http.OpenPost(URLOf(server, "/p"), nullptr);
    ASSERT_TRUE(http.SendRequest(0));
    EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), "0");
    EXPECT_EQ(server.Requests().at(0).body, "");
}

TEST(KHTTPStreamTest, OnlyHTTPAndHTTPSAreSpoken)
{
    KHTTPStream http;
    // The scheme is refused while opening, before anything is sent, and carries the HTTP code. The
    // host name with a line end below fails with the Network code instead.
    const KException e =
        Raised([&] { http.OpenGet(KParseURL(KString("ftp://127.0.0.1/x"), KString("https")), nullptr); });
    EXPECT_EQ(U8(e.GetMessage()), "Unsupported URL scheme \"ftp\".");
    EXPECT_EQ(e.GetCode(), KException::HTTP);
    const KException host = Raised([&] { http.OpenGet(KString("a\r\nb"), KString("/"), nullptr, 80); });
    EXPECT_EQ(host.GetCode(), KException::Network);
}

// ---------------------------------------------------------------- replies

TEST(KHTTPStreamTest, BodiesWithAndWithoutLengthAreReadWhole)
{
    // The text is 19 bytes of lines and 5000 letters, 5019 in all, so it needs several reads and
    // mixes both kinds of line end that must come through untouched.
    const std::string body = "line one\r\nline two\n" + std::string(5000, 'z');
    for (const bool withLength : {true, false})
    {
        SCOPED_TRACE(withLength ? "Content-Length" : "until closed");
        KTestNet::HTTPServer server(KTestNet::Respond(200, body, {"X-Kind: test"}, withLength));
        KHTTPStream http;
        http.OpenGet(URLOf(server, "/b"), nullptr);
        ASSERT_TRUE(http.SendRequest(1));
        EXPECT_EQ(http.HasContentLength(), withLength);
        // An unknown length is reported as 0, the same number as for an empty body. Only
        // HasContentLength tells the two apart.
        EXPECT_EQ(http.GetContentLength(), withLength ? static_cast<int64_t>(body.size()) : 0);
        EXPECT_EQ(U8(http.GetHeader("x-KIND")), "test");
        EXPECT_EQ(Body(http), body);
    }
}

TEST(KHTTPStreamTest, TheBodyEndsAtTheContentLength)
{
    // Also a header name in capitals (the length is found whatever its case).
    KTestNet::HTTPServer server(KTestNet::SendRaw("HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 12\r\n\r\n0123456789ABtrailing"));
    // The server sends 20 bytes after the header but announces 12, so the word "trailing" must
    // never reach the caller.
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/"), nullptr);
    ASSERT_TRUE(http.SendRequest(1));
    EXPECT_EQ(http.GetContentLength(), 12);
    EXPECT_EQ(U8(http.ReadText(false)), "0123456789AB");
    char byte = 0;
    // Once the announced bytes are used up, a read returns 0 instead of the surplus bytes.
    EXPECT_EQ(http.Read(&byte, 1), 0);
}

TEST(KHTTPStreamTest, AChunkedReplyIsReadAsItsRawBody)
{
    // The stream does not undo the chunked coding: the caller receives the chunk sizes and
    // separators along with the pieces, and has to look at Transfer-Encoding to know it.
    const std::vector<std::string> pieces = {"hello ", "chunked ", "world"};
    KTestNet::HTTPServer server(KTestNet::Chunked(pieces));
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/c"), nullptr);
    ASSERT_TRUE(http.SendRequest(1));
    EXPECT_EQ(U8(http.GetHeader("Transfer-Encoding")), "chunked");
    EXPECT_EQ(Body(http), KTestNet::ChunkedBody(pieces));
}

TEST(KHTTPStreamTest, AReplyCutShortEndsTheBodyEarly)
{
    KTestNet::HTTPServer server(KTestNet::SendRaw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten.."));
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/"), nullptr);
    ASSERT_TRUE(http.SendRequest(1));
    char buffer[100];
    // The server closes after 10 of the 100 announced bytes. This is no exception: the read comes
    // back short, HasEnded turns true, and the next read gives -1. A caller who needs the whole
    // body has to compare the count with the content length.
    EXPECT_EQ(http.Read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "only ten..");
    EXPECT_TRUE(http.HasEnded());
    EXPECT_EQ(http.Read(buffer, 100), -1);
}

TEST(KHTTPStreamTest, ErrorStatusesAnswerFalseWithTheirBodyReadable)
{
    for (const int status : {404, 500})
    {
        KTestNet::HTTPServer server(KTestNet::Respond(status, "went wrong"));
        KHTTPStream http;
        http.OpenGet(URLOf(server, "/missing"), nullptr);
        // False means that an answer came but was not a success; it is not a failure of the
        // connection, which raises. Status, reason and body therefore stay available.
        EXPECT_FALSE(http.SendRequest(1));
        EXPECT_EQ(http.GetStatusCode(), status);
        EXPECT_EQ(U8(http.GetReason()), status == 404 ? "Not Found" : "Internal Server Error");
        EXPECT_EQ(Body(http), "went wrong");
    }
}

TEST(KHTTPStreamTest, BrokenReplyHeadersRaise)
{
    // The cases go from no reply at all, through a bad status line and bad field lines, to a
    // connection closed before the empty line. The 20-digit length is more than a signed 64-bit
    // number can hold (about 9.2 * 10^18) and must raise rather than wrap around.
    const struct
    {
        const char* reply;
        const char* message;
    } cases[] = {
        {"", "Invalid HTTP reply header."},
        {"HTTP/1.0200OK\r\n\r\n", "Invalid HTTP reply header line."},
        {"HTTP/1.0 2x0 OK\r\n\r\n", "Invalid HTTP reply header line."},
        {"HTTP/1.0 200 OK\r\nno colon here\r\n\r\n", "KHTTPStream invalid HTTP reply header line."},
        {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", "KHTTPStream invalid HTTP reply header line."},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
         "KHTTPStream invalid HTTP reply header line."},
        {"HTTP/1.0 200 OK\r\nX-A: 1\r\n", "KHTTPStream reading HTTP reply header."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        KTestNet::HTTPServer server(KTestNet::SendRaw(c.reply));
        KHTTPStream http;
        http.OpenGet(URLOf(server, "/"), nullptr);
        // The reply header is read inside SendRequest, so a malformed one surfaces here and not at
        // the first read of the body.
        const KException e = Raised([&] { http.SendRequest(1); });
        EXPECT_EQ(U8(e.GetMessage()), c.message);
        EXPECT_EQ(e.GetCode(), KException::HTTP);
    }
}

TEST(KHTTPStreamTest, AMissingHeaderRaisesOrIsReportedAbsent)
{
    // "C:3" has no space after the colon, which is allowed; its value is still "3".
    KTestNet::HTTPServer server(KTestNet::Respond(200, "", {"B: 2", "a: 1", "C:3"}));
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/"), nullptr);
    ASSERT_TRUE(http.SendRequest(1));
    EXPECT_EQ(U8(http.GetHeader("A")), "1");
    EXPECT_EQ(U8(http.GetHeader("c")), "3");
    const KHTTPFieldList& headers = http.GetReplyHeaders();
    // Three headers from the test and the Content-Length that the server adds. The list is ordered
    // by name regardless of case: "a" comes first although it was sent second, and a plain byte
    // order would have put "B" before it.
    ASSERT_EQ(headers.Count(), 4);
    EXPECT_EQ(U8(headers[0].name), "a");
    EXPECT_EQ(U8(headers[3].name), "Content-Length");
    KString value;
    // FindHeader is the way to ask for an optional header; GetHeader treats its absence as an
    // error.
    EXPECT_FALSE(http.FindHeader("Location", value));
    const KException e = Raised([&] { http.GetHeader("Location"); });
    EXPECT_EQ(U8(e.GetMessage()), "Requested HTTP header not found.");
    EXPECT_EQ(e.GetCode(), KException::HTTP);
}

TEST(KHTTPStreamTest, EndlessHeadersAreCutOffAtTheirBounds)
{
    const struct
    {
        // The length decides which bound is hit first. Lines of 10 run into the limit on their
        // number while the total is still small; lines of 2000 are each acceptable but exhaust the
        // total before their number becomes too large.
        size_t lineLength;  // 0: one line that never ends
        const char* message;
    } cases[] = {
        {0, "HTTP reply header line too long."},
        {10, "Too many HTTP reply header lines."},
        {2000, "HTTP reply header too long."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The data keeps coming, so a time-out for silence would not end this request; only the
        // bounds on the header do.
        KTestNet::HTTPServer server(KTestNet::EndlessHeader(c.lineLength));
        KHTTPStream http;
        http.OpenGet(URLOf(server, "/"), nullptr);
        const KException e = Raised([&] { http.SendRequest(1); });
        EXPECT_EQ(U8(e.GetMessage()), c.message);
        EXPECT_EQ(e.GetCode(), KException::HTTP);
    }
}

TEST(KHTTPStreamTest, TheBodyIsBoundedByTheMaximumSize)
{
    // Sizes 10 and 11 lie on both sides of the limit of 10: a body of exactly the maximum passes,
    // one byte more raises.
    for (const bool withLength : {true, false})
        for (const size_t size : {size_t(10), size_t(11)})
        {
            SCOPED_TRACE(std::to_string(size) + (withLength ? " with length" : " without"));
            KTestNet::HTTPServer server(KTestNet::Respond(200, std::string(size, 'b'), {}, withLength));
            KHTTPStream http;
            http.SetMaxBodySize(10);
            http.OpenGet(URLOf(server, "/"), nullptr);
            ASSERT_TRUE(http.SendRequest(1));
            if (size <= 10)
            {
                EXPECT_EQ(Body(http), std::string(size, 'b'));
                continue;
            }
            // SendRequest succeeded even where the announced length of 11 was already over the
            // limit. The bound takes effect while the body is read, so callers must expect the
            // exception there.
            const KException e = Raised([&] { Body(http); });
            EXPECT_EQ(U8(e.GetMessage()), "HTTP reply body too long.");
            EXPECT_EQ(e.GetCode(), KException::HTTP);
        }
}

// ---------------------------------------------------------------- redirects

TEST(KHTTPStreamTest, ARedirectOnTheSameHostIsFollowedOnce)
{
    struct Case
    {
        const char* location;  // "@" stands for the server's own "http://127.0.0.1:port"
        const char* followed;  // the path asked for the second time
    };
    const Case cases[] = {
        {"other.php", "/dir/other.php"},
        {"/other.php?x=1", "/dir/other.php?x=1"},  // an absolute path joins the folder, as a relative one
        {"@/elsewhere/page", "/elsewhere/page"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        // The server chooses its handler by path without the query. For "/dir/other.php?x=1" the
        // key is "/dir/other.php"; without a question mark find gives npos and substr keeps the
        // whole text.
        const std::string followed = c.followed;
        // Declared before the server, whose handler holds a reference to it, so it is destroyed
        // after the server. The text is filled in later because the port is known only once the
        // server exists.
        SharedText location;
        KTestNet::HTTPServer server(KTestNet::ByPath(
            {{followed.substr(0, followed.find('?')), KTestNet::Respond(200, "arrived")}},
            [&location](KTestNet::Connection& connection) { KTestNet::Redirect(302, location.Get())(connection); }));
        const std::string own = "http://127.0.0.1:" + std::to_string(server.Port());
        location.Set(c.location[0] == '@' ? own + (c.location + 1) : std::string(c.location));
        const KHTTPFieldList fields = Fields({{"text", "sent twice"}});
        KHTTPStream http;
        http.OpenPost(URLOf(server, "/dir/page.php"), &fields);
        ASSERT_TRUE(http.SendRequest(1));
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(Body(http), "arrived");
        const std::vector<KTestNet::Request> requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].target, "/dir/page.php");
        EXPECT_EQ(requests[1].target, c.followed);
        // The redirect repeats the request as it was: a 302 after a POST is followed by another
        // POST with the same body, not by a GET.
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].body, requests[0].body);
    }
}

TEST(KHTTPStreamTest, ARedirectToAnotherPlaceIsNotFollowed)
{
    KTestNet::HTTPServer other(KTestNet::Respond(200, "must not be reached"));
    const std::string port = std::to_string(other.Port());
    // The targets differ from the server in port alone, in host name and port, and in scheme and
    // port. Each counts as another place, so the posted fields must not go there.
    for (const std::string& location : {"http://127.0.0.1:" + port + "/steal", "http://localhost:" + port + "/steal",
                                        "https://127.0.0.1:" + port + "/steal"})
    {
        SCOPED_TRACE(location);
        KTestNet::HTTPServer server(KTestNet::Redirect(307, location));
        const KHTTPFieldList fields = Fields({{"email", "private@example.org"}});
        KHTTPStream http;
        http.OpenPost(URLOf(server, "/form"), &fields);
        EXPECT_FALSE(http.SendRequest(1));
        EXPECT_EQ(http.GetStatusCode(), 307);
        // The caller still sees the redirect's status and its Location and can decide what to do.
        EXPECT_EQ(U8(http.GetHeader("Location")), location);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    // Stopped before counting, so that the number is final.
    other.Stop();
    EXPECT_EQ(other.ConnectionCount(), 0);
}

TEST(KHTTPStreamTest, ASecondRedirectAnswersFalse)
{
    // "/a" has no entry and gets the fallback to "b". With one redirect allowed the stream asks
    // for "/b", receives the 301 to "c" and stops there. "/c" would answer 200, so following it by
    // mistake would show.
    KTestNet::HTTPServer server(KTestNet::ByPath(
        {{"/b", KTestNet::Redirect(301, "c")}, {"/c", KTestNet::Respond(200, "c")}}, KTestNet::Redirect(302, "b")));
    KHTTPStream http;
    http.OpenGet(URLOf(server, "/a"), nullptr);
    EXPECT_FALSE(http.SendRequest(1));
    EXPECT_EQ(http.GetStatusCode(), 301);
    // Checked before the second stream runs, since that one adds a request of its own to the same
    // server.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/b");

    // Without redirects allowed the first answer stands.
    KHTTPStream direct;
    direct.OpenGet(URLOf(server, "/a"), nullptr);
    EXPECT_FALSE(direct.SendRequest(0));
    EXPECT_EQ(direct.GetStatusCode(), 302);
}

// ---------------------------------------------------------------- time-outs and cancellation

TEST(KHTTPStreamTest, AServerThatNeverAnswersTimesOut)
{
    KTestNet::HTTPServer server(KTestNet::NeverAnswer());
    KHTTPStream http;
    // Set before opening. The small second value keeps the test short, as it finishes only when
    // the wait runs out.
    http.SetTimeouts(5000, 300);
    http.OpenGet(URLOf(server, "/"), nullptr);
    const KException e = Raised([&] { http.SendRequest(1); });
    EXPECT_EQ(U8(e.GetMessage()), "The network operation timed out.");
    EXPECT_EQ(e.GetCode(), KException::Network);
}

// The flag is raised from another thread while the stream is blocked, and must end the wait in the
// middle of a handshake as well as during the wait for a reply.
TEST(KHTTPStreamTest, TheCancelFlagStopsARequestThatWaits)
{
    KTestFiles::TestFolder folder;
    KTestNet::TLSIdentity identity;
    const KString authority = K(identity.WriteAuthorityFile(folder.Path()));
    // Plain and TLS: waiting for the answer; and a TLS server that never shakes hands.
    const struct
    {
        const char* what;
        const KTestNet::TLSIdentity* tls;
        bool handshake;
    } cases[] = {{"http", nullptr, true}, {"https", &identity, true}, {"https, no handshake", nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTestNet::HTTPServer server(KTestNet::NeverAnswer(), {c.tls, c.handshake});
        // Lives longer than the stream, which keeps a pointer to it.
        std::atomic<bool> stop{false};
        KHTTPStream http;
        // Far longer than the canceller's pause of 100 ms, so a time-out cannot be mistaken for
        // the cancellation.
        http.SetTimeouts(20000, 20000);
        http.SetCancelFlag(&stop);
        http.SetTrustedAuthorityFile(authority);
        const std::string scheme = c.handshake && c.tls == nullptr ? "http" : "https";
        std::thread canceller([&] {
            // Without a handshake no request ever arrives, and waiting for one would block this
            // thread; the pause alone has to do.
            if (c.handshake)
                server.WaitForRequests(1);  // the request is out: the stream waits for the answer
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.store(true);
        });
        // Opening is inside the lambda as well: the server that never shakes hands holds up
        // OpenGet, the other two hold up SendRequest.
        const KException e = Raised([&] {
            http.OpenGet(KParseURL(K(scheme + "://localhost:" + std::to_string(server.Port()) + "/"), KString()),
                         nullptr);
            http.SendRequest(1);
        });
        // Raised has caught the exception, so this line is reached. A thread destroyed while still
        // joinable would terminate the program.
        canceller.join();
        EXPECT_EQ(U8(e.GetMessage()), "The network request was cancelled.");
        EXPECT_EQ(e.GetCode(), KException::Network);
    }
}

TEST(KHTTPStreamTest, ACancelledStreamDoesNotConnect)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""));
    // Already set before opening. It can be const because the stream only needs to read the flag.
    const std::atomic<bool> stop{true};
    KHTTPStream http;
    http.SetCancelFlag(&stop);
    const KException e = Raised([&] { http.OpenGet(URLOf(server, "/"), nullptr); });
    EXPECT_EQ(U8(e.GetMessage()), "The network request was cancelled.");
    server.Stop();
    EXPECT_EQ(server.ConnectionCount(), 0);
}

// ---------------------------------------------------------------- HTTPS

class KHTTPStreamTLSTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test, so authority files of one test are not
    // seen by another.
    KTestFiles::TestFolder folder;
};

TEST_F(KHTTPStreamTLSTest, AServerOfTheTrustedAuthorityIsAccepted)
{
    KTestNet::TLSIdentity identity({"localhost", "127.0.0.1"});
    KTestNet::HTTPServer server(KTestNet::Respond(200, "secure body"), {&identity});
    const KHTTPFieldList fields = Fields({{"text", "private & secret"}});
    for (const char* host : {"localhost", "127.0.0.1"})
    {
        SCOPED_TRACE(host);
        KHTTPStream http;
        // Has to precede OpenPost, which checks the certificate during the handshake.
        http.SetTrustedAuthorityFile(K(identity.WriteAuthorityFile(folder.Path())));
        const KURL url = URLOf(server, "/submit", host);
        ASSERT_TRUE(url.IsSecure());
        http.OpenPost(url, &fields);
        EXPECT_TRUE(http.IsSecure());
        ASSERT_TRUE(http.SendRequest(1));
        EXPECT_EQ(Body(http), "secure body");
    }
    ASSERT_EQ(server.Requests().size(), 2u);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(KTestNet::DecodeForm(server.Requests()[0].body), (KTestNet::FieldList{{"text", "private & secret"}}));
    EXPECT_EQ(server.Requests()[0].Header("Host"), "localhost:" + std::to_string(server.Port()));
}

TEST_F(KHTTPStreamTLSTest, AServerThatCannotBeTrustedHearsNothing)
{
    KTestNet::TLSIdentity trusted({"localhost"});
    KTestNet::TLSIdentity elsewhere({"wrong.example"});
    const KString authority = K(trusted.WriteAuthorityFile(folder.Path()));
    // Each case breaks one condition only. In the first the certificate names the right host but
    // no authority is configured; in the second the authority is accepted but the certificate
    // names "wrong.example" and not "localhost".
    const struct
    {
        const char* what;
        const KTestNet::TLSIdentity* identity;
        KString authorityFile;
        std::string message;  // the start of the message
    } cases[] = {
        {"no authority configured", &trusted, KString(), "The server's certificate is not trusted ("},
        {"host name mismatch", &elsewhere, K(elsewhere.WriteAuthorityFile(folder.Path())),
         "The server's certificate does not name the host \"localhost\"."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTestNet::HTTPServer server(KTestNet::Respond(200, "must not be read"), {c.identity});
        const KHTTPFieldList fields = Fields({{"email", "private@example.org"}});
        KHTTPStream http;
        http.SetTrustedAuthorityFile(c.authorityFile);
        const KException e = Raised([&] { http.OpenPost(URLOf(server, "/", "localhost"), &fields); });
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the beginning of the message and leaves the rest open.
        EXPECT_EQ(U8(e.GetMessage()).rfind(c.message, 0), 0u) << U8(e.GetMessage());
        EXPECT_EQ(e.GetCode(), KException::Network);
        // After the failed open there is no usable connection, so sending fails too instead of
        // passing the fields on unprotected.
        const KException unsent = Raised([&] { http.SendRequest(1); });
        EXPECT_EQ(U8(unsent.GetMessage()), "Could not write to socket stream.");
        server.Stop();
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST_F(KHTTPStreamTLSTest, ARedirectFromHTTPSToHTTPIsNotFollowed)
{
    KTestNet::TLSIdentity identity({"localhost"});
    KTestNet::HTTPServer plain(KTestNet::Respond(200, "clear text"));
    // The target has the same host name as the secure server, so the refusal cannot come from a
    // different name. The plain server is created first because its URL is needed here.
    KTestNet::HTTPServer server(KTestNet::Redirect(302, plain.URL("/x", "localhost")), {&identity});
    KHTTPStream http;
    http.SetTrustedAuthorityFile(K(identity.WriteAuthorityFile(folder.Path())));
    http.OpenGet(URLOf(server, "/", "localhost"), nullptr);
    EXPECT_FALSE(http.SendRequest(1));
    EXPECT_EQ(http.GetStatusCode(), 302);
    plain.Stop();
    EXPECT_EQ(plain.ConnectionCount(), 0);
}
