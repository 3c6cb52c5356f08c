/*
 * Drives socket streams and TCP clients against local test servers and compares the text, the code
 * and the client state that each failure leaves. A network test starts its server or listener
 * first, because the client needs the port it reports, then opens a KTCPClient on it and exchanges
 * bytes. Expected failures run inside Raised, which hands back the KException for inspection.
 * HasEnded is the state most tests come back to: it tells whether the connection can still deliver
 * anything.
 */
#include "io/KSocketStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/KTestCertificates.h"
#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KNetEntity.h"
#include "io/KTCPClient.h"

using KTestText::K;
using KTestText::U8;

namespace
{

using KTestExceptions::Raised;

// Searching backwards from position 0 can match only at index 0, so the rest of the text is never
// scanned. An empty prefix matches any text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Clients of these servers receive their bytes, or silence, without having sent a request first.
KTestNet::HTTPServer::Options Raw(const KTestNet::TLSIdentity* tls = nullptr)
{
    return KTestNet::HTTPServer::Options{tls, false};
}

}  // namespace

TEST(KNetEntityTest, NumericAddressesAreNeverLookedUp)
{
    KNetEntity entity;
    EXPECT_FALSE(entity.IsResolved());
    uint32_t address = 0;
    // inet_pton stores the four bytes in network order, so the number has 192 first in memory
    // whatever the machine's byte order. FormatIPv4 has to read it the same way.
    inet_pton(AF_INET, "192.168.1.20", &address);
    entity.SetAddress(address);
    EXPECT_TRUE(entity.IsResolved());
    EXPECT_EQ(entity.GetAddress(), address);
    EXPECT_EQ(U8(entity.FormatIPv4()), "192.168.1.20");
    EXPECT_TRUE(entity.GetName().IsEmpty());
}

TEST(KNetEntityTest, ResolveFindsLocalhostAndNamesWhatItCannotFind)
{
    KNetEntity entity;
    entity.Resolve("localhost");
    EXPECT_TRUE(entity.IsResolved());
    // Only the first octet is compared, since a system may map localhost to any address of the 127
    // block.
    EXPECT_TRUE(StartsWith(U8(entity.FormatIPv4()), "127."));
    const KException e = Raised([] { KNetEntity().Resolve(KString()); });
    EXPECT_EQ(U8(e.GetMessage()), "Could not resolve network name \"\".");
    EXPECT_EQ(e.GetCode(), KException::Network);
}

TEST(KSocketStreamTest, AStreamWithoutSocketRaises)
{
    KSocketStream stream;
    EXPECT_TRUE(stream.HasEnded());
    // IsOpen and HasEnded are both true here, so IsOpen says nothing about a usable connection.
    EXPECT_TRUE(stream.IsOpen());
    char byte = 0;
    const KException read = Raised([&] { stream.Read(&byte, 1); });
    EXPECT_EQ(U8(read.GetMessage()), "The network socket stream has not been initialized.");
    EXPECT_EQ(read.GetCode(), KException::Network);
    const KException written = Raised([&] { stream.Write("x", 1); });
    EXPECT_EQ(U8(written.GetMessage()), "Could not write to socket stream.");
    EXPECT_EQ(written.GetCode(), KException::Network);
}

TEST(KTCPClientTest, ReadsUntilTheSizeOrThePeersEnd)
{
    // One server serves both rounds of the loop, so it must accept a second connection after
    // closing the first.
    KTestNet::HTTPServer server(KTestNet::SendRaw("0123456789"), Raw());
    for (const char* host : {"127.0.0.1", "localhost"})
    {
        SCOPED_TRACE(host);
        KTCPClient client;
        client.Open(server.Port(), KString(host));
        EXPECT_FALSE(client.HasEnded());
        EXPECT_EQ(client.GetRemotePort(), server.Port());
        char buffer[64] = {};
        // Read waits for the full count: 4 of the 10 bytes arrive now and 6 stay for the next
        // call, which asks for 64 and returns only because the peer closes.
        EXPECT_EQ(client.Read(buffer, 4), 4);
        EXPECT_EQ(std::string(buffer, 4), "0123");
        EXPECT_EQ(client.Read(buffer, 64), 6);  // the peer closed after 10 bytes
        EXPECT_EQ(std::string(buffer, 6), "456789");
        EXPECT_TRUE(client.HasEnded());
        // Once the end has been seen, a further Read gives -1 and not 0.
        EXPECT_EQ(client.Read(buffer, 64), -1);
    }
}

TEST(KTCPClientTest, AFailedConnectNamesAddressPortAndReason)
{
    KTestNet::SilentListener silent;
    const struct
    {
        const char* what;
        uint16_t port;
        // Linux errno values: 111 is ECONNREFUSED, 110 is ETIMEDOUT. Other systems number them
        // differently.
        int code;
    } cases[] = {{"refused", KTestNet::UnusedPort(), 111}, {"timed out", silent.Port(), 110}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTCPClient client;
        // The short limits spare the timed-out row the system's own, much longer connect time-out.
        client.SetTimeouts(300, 300);
        const KException e = Raised([&] { client.Open(c.port, "127.0.0.1"); });
        EXPECT_EQ(U8(e.GetMessage()), "Could not connect to a TCP server (host 127.0.0.1, port " +
                                          std::to_string(c.port) + ", code " + std::to_string(c.code) + ").");
        EXPECT_EQ(e.GetCode(), KException::Network);
        EXPECT_TRUE(client.HasEnded());
    }
}

TEST(KTCPClientTest, WritingToAPeerThatHasGoneRaisesAndEnds)
{
    KTestNet::HTTPServer server([](KTestNet::Connection&) {}, Raw());
    KTCPClient client;
    client.Open(server.Port(), "127.0.0.1");
    // The first writes may succeed by filling socket buffers even though nobody reads. 256 chunks
    // of 1 MiB are 256 MiB, more than the buffers take, so one write has to fail.
    const std::string chunk(1 << 20, 'x');
    const KException e = Raised([&] {
        for (int i = 0; i < 256; ++i)
            client.Write(chunk.data(), static_cast<int32_t>(chunk.size()));
    });
    const std::string message = U8(e.GetMessage());
    // Either text is accepted, because the moment at which the peer's close reaches the client
    // varies between runs.
    EXPECT_TRUE(message == "All data were not sent before target disconnected." ||
                message == "Not all data have been sent.")
        << message;
    EXPECT_EQ(e.GetCode(), KException::Network);
    EXPECT_TRUE(client.HasEnded());
}

TEST(KTCPClientTest, ASilentPeerEndsAReadAtTheTimeOutOrTheCancelFlag)
{
    KTestNet::HTTPServer server(KTestNet::NeverAnswer(), Raw());
    for (const bool byFlag : {false, true})
    {
        SCOPED_TRACE(byFlag ? "cancel flag" : "time-out");
        // Declared before the client and so destroyed after it, which keeps the pointer given to
        // SetCancelFlag valid for the client's whole life.
        std::atomic<bool> stop{false};
        KTCPClient client;
        // With the flag, the read limit of 20 s lies far beyond the 150 ms after which the flag is
        // set, so only the flag can end the read in time. Without it the limit is 300 ms, and the
        // thread sets a flag the client was never given.
        client.SetTimeouts(5000, byFlag ? 20000 : 300);
        client.SetCancelFlag(byFlag ? &stop : nullptr);
        client.Open(server.Port(), "127.0.0.1");
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            stop.store(true);
        });
        char byte = 0;
        const KException e = Raised([&] { client.Read(&byte, 1); });
        // Joined before the scope ends, since destroying a joinable std::thread terminates the
        // program.
        canceller.join();
        EXPECT_EQ(U8(e.GetMessage()),
                  byFlag ? "The network request was cancelled." : "The network operation timed out.");
        EXPECT_EQ(e.GetCode(), KException::Network);
    }
}

TEST(KTCPClientTest, StartTLSRefusesWithTheReasonAndClosesTheConnection)
{
    KTestFiles::TestFolder folder;
    KTestNet::TLSIdentity trusted({"localhost"});
    KTestNet::TLSIdentity elsewhere({"wrong.example"});
    const KString authority = K(trusted.WriteAuthorityFile(folder.Path()));
    const std::string missing = folder / "none.pem";
    struct Case
    {
        const char* what;
        const KTestNet::TLSIdentity* identity;  // null: a server without TLS
        KString authorityFile;
        std::string message;  // the whole message, or its start when it ends with "("
    };
    // Each row breaks one condition only. In the "other name" row the authority file belongs to
    // that same identity, so trust is established and the host name alone is wrong.
    const Case cases[] = {
        {"no authority", &trusted, KString(), "The server's certificate is not trusted ("},
        {"other name", &elsewhere, K(elsewhere.WriteAuthorityFile(folder.Path())),
         "The server's certificate does not name the host \"localhost\"."},
        {"missing authority file", &trusted, K(missing),
         "Could not read the trusted certificate file \"" + missing + "\"."},
        {"no TLS", nullptr, authority, "Could not establish a secure connection to \"localhost\" ("},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTestNet::HTTPServer server(KTestNet::SendRaw("HTTP/1.0 200 OK\r\n\r\nplain text"), Raw(c.identity));
        KTCPClient client;
        client.Open(server.Port(), "127.0.0.1");
        const KException e = Raised([&] { client.StartTLS("localhost", c.authorityFile); });
        const std::string message = U8(e.GetMessage());
        // The reason in parentheses varies, so only the start is fixed. The closing ")." takes 2
        // characters; requiring more than 2 extra ones rejects an empty reason.
        if (c.message.back() == '(')
            EXPECT_TRUE(StartsWith(message, c.message) && message.size() > c.message.size() + 2) << message;
        else
            EXPECT_EQ(message, c.message);
        EXPECT_EQ(e.GetCode(), KException::Network);
        EXPECT_FALSE(client.IsSecure());
        // The handle is gone after a refusal, so a caller cannot carry on in plain text over the
        // same connection.
        EXPECT_EQ(client.GetHandle(), -1);
        EXPECT_TRUE(client.HasEnded());
    }
}

TEST(KTCPClientTest, StartTLSCarriesTheStreamThroughTheSession)
{
    KTestFiles::TestFolder folder;
    KTestNet::TLSIdentity identity({"localhost"});
    KTestNet::HTTPServer server(KTestNet::Respond(200, "over TLS"), {&identity});
    KTCPClient client;
    client.Open(server.Port(), "localhost");
    client.StartTLS("localhost", K(identity.WriteAuthorityFile(folder.Path())));
    EXPECT_TRUE(client.IsSecure());
    const std::string request = "GET /t HTTP/1.0\r\n\r\n";
    client.Write(request.data(), static_cast<int32_t>(request.size()));
    char buffer[256] = {};
    const int32_t got = client.Read(buffer, sizeof buffer);
    // A result of -1 turned into size_t would be a huge length, hence the lower bound of 0.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max(got, 0))), KTestNet::Reply(200, "over TLS"));
    // Must be fatal: without a recorded request, the index 0 below would reach into an empty list.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.Requests()[0].raw, request);
}
