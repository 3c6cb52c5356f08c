/*
 * Runs TLS sessions over loopback connections to a local test server, with or without a
 * certificate of its own. Each test connects a plain TCP socket first, then hands it to a
 * TLSSession with the host to check, the path of an authority file and a wait. Handshake decides
 * whether the server is accepted, and Failure() tells why it was refused. The socket belongs to
 * Connected, which closes it only after the session, declared later, is destroyed.
 */
#include "platform/net/KNetTLS.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"

namespace
{

KNet::Wait Within(int32_t ms, const std::atomic<bool>* cancel = nullptr) { return KNet::Wait{ms, cancel}; }

// A socket connected to the port on 127.0.0.1.
struct Connected
{
    explicit Connected(uint16_t port)
    {
        int error = 0;
        socket = KNet::OpenTCPSocket(error);
        EXPECT_EQ(KNet::Connect(socket, htonl(INADDR_LOOPBACK), port, Within(5000)).status, KNet::Status::Done);
    }
    ~Connected() { KNet::CloseSocket(socket); }
    Connected(const Connected&) = delete;
    Connected& operator=(const Connected&) = delete;
    int socket = -1;
};

class KNetTLSTest : public ::testing::Test
{
protected:
    KTestFiles::TestFolder folder;
};

}  // namespace

TEST_F(KNetTLSTest, TalksToAServerOfTheConfiguredAuthority)
{
    KTestNet::TLSIdentity identity({"localhost", "127.0.0.1"});
    const std::string authority = identity.WriteAuthorityFile(folder.Path());
    KTestNet::HTTPServer server(KTestNet::Respond(200, "secret answer"), {&identity});
    for (const char* host : {"localhost", "127.0.0.1"})
    {
        SCOPED_TRACE(host);
        Connected connection(server.Port());
        KNet::TLSSession session;
        const KNet::Outcome handshake = session.Handshake(connection.socket, host, authority, Within(5000));
        ASSERT_EQ(handshake.status, KNet::Status::Done) << session.Detail();
        EXPECT_EQ(session.Failure(), KNet::TLSFailure::None);
        const std::string request = "GET /secure HTTP/1.0\r\n\r\n";
        EXPECT_EQ(session.Send(request.data(), request.size(), Within(5000)).status, KNet::Status::Done);
        std::string reply;
        char buffer[512];
        KNet::Outcome got;
        // The assignment keeps the outcome that ends the loop, so the check below can tell a
        // proper close from a time-out or a failure.
        while ((got = session.Receive(buffer, sizeof buffer, Within(5000))).status == KNet::Status::Done)
            reply.append(buffer, got.bytes);
        EXPECT_EQ(got.status, KNet::Status::PeerClosed);
        EXPECT_EQ(reply, KTestNet::Reply(200, "secret answer"));
        session.Shutdown();
    }
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/secure");
}

TEST_F(KNetTLSTest, RefusesServersItCannotTrust)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;  // on the server's certificate
        const char* host;                // asked for
        bool trustAuthority;
        KNet::TLSFailure failure;
    };
    const Case cases[] = {
        {"unknown authority", {"localhost"}, "localhost", false, KNet::TLSFailure::NotTrusted},
        {"other name", {"wrong.example"}, "localhost", true, KNet::TLSFailure::HostMismatch},
        {"name, not address", {"localhost"}, "127.0.0.1", true, KNet::TLSFailure::HostMismatch},
        {"address, not name", {"127.0.0.1"}, "localhost", true, KNet::TLSFailure::HostMismatch},
        {"wildcard for a sub-domain only", {"*.localhost"}, "localhost", true, KNet::TLSFailure::HostMismatch},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTestNet::TLSIdentity identity(c.names);
        const std::string authority = c.trustAuthority ? identity.WriteAuthorityFile(folder.Path()) : std::string();
        KTestNet::HTTPServer server(KTestNet::Respond(200, "must not be read"), {&identity});
        Connected connection(server.Port());
        KNet::TLSSession session;
        const KNet::Outcome handshake = session.Handshake(connection.socket, c.host, authority, Within(5000));
        EXPECT_EQ(handshake.status, KNet::Status::Failed);
        EXPECT_EQ(session.Failure(), c.failure) << session.Detail();
        EXPECT_FALSE(session.Detail().empty());
        const char byte = 'x';
        // A session whose handshake failed must not send either, or a caller that missed the
        // refusal would pass data to an unverified server.
        EXPECT_NE(session.Send(&byte, 1, Within(1000)).status, KNet::Status::Done);
        // Stopped first, so that the list of requests is final when it is checked.
        server.Stop();
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST_F(KNetTLSTest, AnUnreadableAuthorityFileIsARefusal)
{
    KTestNet::TLSIdentity identity;
    KTestNet::HTTPServer server(KTestNet::Respond(200, "x"), {&identity});
    Connected connection(server.Port());
    KNet::TLSSession session;
    const std::string missing = folder / "missing.pem";
    EXPECT_EQ(session.Handshake(connection.socket, "localhost", missing, Within(5000)).status, KNet::Status::Failed);
    // A bad path has its own failure value, so it can be told from a server whose authority is
    // unknown (NotTrusted).
    EXPECT_EQ(session.Failure(), KNet::TLSFailure::AuthorityFile);
}

TEST_F(KNetTLSTest, AServerThatDoesNotSpeakTLSIsRefused)
{
    KTestNet::HTTPServer server(KTestNet::SendRaw("HTTP/1.0 200 OK\r\n\r\nplain"), {nullptr, false});
    Connected connection(server.Port());
    KNet::TLSSession session;
    EXPECT_EQ(session.Handshake(connection.socket, "localhost", std::string(), Within(5000)).status,
              KNet::Status::Failed);
    // Handshake and not NotTrusted: the plain text is no TLS record, so there was no certificate
    // to judge.
    EXPECT_EQ(session.Failure(), KNet::TLSFailure::Handshake);
}

TEST_F(KNetTLSTest, AHandshakeWithoutAnswerEndsAtTheTimeOutOrTheCancelFlag)
{
    for (const bool byFlag : {false, true})
    {
        SCOPED_TRACE(byFlag ? "cancel flag" : "time-out");
        KTestNet::HTTPServer server(KTestNet::NeverAnswer(), {nullptr, false});
        Connected connection(server.Port());
        std::atomic<bool> flag{false};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            flag.store(true);
        });
        KNet::TLSSession session;
        // In the time-out round the flag is set as well, after about 150 ms, but the wait does not
        // carry it, so the handshake must last until its 300 ms are over.
        const KNet::Outcome handshake = session.Handshake(connection.socket, "localhost", std::string(),
                                                          byFlag ? Within(20000, &flag) : Within(300));
        // Joined before the check: the thread writes to flag by reference, and destroying a
        // joinable std::thread ends the program. An ASSERT between the thread's start and this
        // line could return early and cause just that.
        canceller.join();
        EXPECT_EQ(handshake.status, byFlag ? KNet::Status::Cancelled : KNet::Status::TimedOut);
    }
}

TEST_F(KNetTLSTest, SendingToAServerThatHasGoneFailsWithoutASignal)
{
    // The server ends the connection right after the handshake. OpenSSL's own socket writes would
    // raise SIGPIPE here and end the test program.
    KTestNet::TLSIdentity identity;
    const std::string authority = identity.WriteAuthorityFile(folder.Path());
    KTestNet::HTTPServer server([](KTestNet::Connection&) {}, {&identity, false});
    Connected connection(server.Port());
    KNet::TLSSession session;
    ASSERT_EQ(session.Handshake(connection.socket, "localhost", authority, Within(5000)).status, KNet::Status::Done)
        << session.Detail();
    const std::string chunk(1 << 20, 'x');
    KNet::Outcome outcome;
    // Early chunks may still be accepted into buffers, so up to 256 MiB is offered until a call
    // reports something other than Done.
    for (int i = 0; i < 256 && outcome.status == KNet::Status::Done; ++i)
        outcome = session.Send(chunk.data(), chunk.size(), Within(5000));
    // The lost connection may surface as a write error or as the peer's close, so both pass;
    // TimedOut, or Done after all 256 chunks, does not.
    EXPECT_TRUE(outcome.status == KNet::Status::Failed || outcome.status == KNet::Status::PeerClosed);
}
