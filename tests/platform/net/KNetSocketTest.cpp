/*
 * Exercises the KNet socket calls against real servers on the loopback interface, from parsing and
 * resolving addresses to connecting, sending and receiving. Calls that can wait take a time limit
 * and an optional cancel flag, and answer with an Outcome whose status, byte count and error
 * number are compared here. Client holds a connected socket for one scope, ReceiveAll drains it,
 * and LateCancel raises a flag during a call. Servers are declared before their clients, so a
 * client's socket closes before its server is destroyed.
 */
#include "platform/net/KNetSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHTTPServer.h"

namespace
{

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

KNet::Wait Within(int32_t ms, const std::atomic<bool>* cancel = nullptr) { return KNet::Wait{ms, cancel}; }

// A new socket, connected to the port on 127.0.0.1 (the outcome says whether it worked).
struct Client
{
    explicit Client(uint16_t port, KNet::Wait wait = Within(5000))
    {
        int error = 0;
        socket = KNet::OpenTCPSocket(error);
        // EXPECT, because a fatal ASSERT returns from its function and cannot be used in a
        // constructor. Tests that need the connection assert on connected themselves.
        EXPECT_GE(socket, 0) << KNet::ErrorText(error);
        connected = KNet::Connect(socket, Loopback(), port, wait);
    }
    ~Client() { KNet::CloseSocket(socket); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int socket = -1;
    KNet::Outcome connected;
};

// Everything the peer sends until it closes; the last outcome goes to last.
std::string ReceiveAll(int socket, KNet::Outcome& last)
{
    std::string text;
    char buffer[1024];
    for (;;)
    {
        // The 5000 ms limit starts anew with each call, so it bounds a pause and not the whole
        // transfer. A 3000-byte reply takes at least three calls.
        last = KNet::Receive(socket, buffer, sizeof buffer, Within(5000));
        if (last.status != KNet::Status::Done)
            return text;
        text.append(buffer, last.bytes);
    }
}

// Sets the flag from another thread a little later (the operation under test is already waiting
// then, or about to; either way it must end Cancelled).
class LateCancel
{
public:
    // flag is declared before thread_, so it is initialised before the thread that stores to it
    // starts; keep the two members in that order.
    LateCancel()
        : thread_([this] {
              std::this_thread::sleep_for(std::chrono::milliseconds(150));
              flag.store(true);
          })
    {
    }
    // Joining keeps the flag alive until the thread has stored to it; destroying a joinable
    // std::thread would end the program.
    ~LateCancel() { thread_.join(); }
    std::atomic<bool> flag{false};

private:
    std::thread thread_;
};

// A server that accepts and then neither reads nor writes until it is stopped.
KTestNet::HTTPServer::Options Silent() { return KTestNet::HTTPServer::Options{nullptr, false}; }
void Idle(KTestNet::Connection& connection)
{
    while (!connection.Stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

TEST(KNetSocketTest, ParseIPv4AcceptsOnlyDottedAddresses)
{
    struct Case
    {
        const char* text;
        bool numeric;
        uint8_t first;
        uint8_t last;
    };
    // The refused texts cover different mistakes: 256 does not fit an octet, 1.2.3 has only three
    // parts (inet_aton would take it), and the trailing space shows that the whole text must
    // match.
    const Case cases[] = {
        {"127.0.0.1", true, 127, 1}, {"10.1.2.255", true, 10, 255},
        {"0.0.0.0", true, 0, 0},     {"localhost", false, 0, 0},
        {"256.1.1.1", false, 0, 0},  {"1.2.3", false, 0, 0},
        {"1.2.3.4 ", false, 0, 0},   {"", false, 0, 0},
        {"::1", false, 0, 0},        {"example.org", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t address = 0;
        EXPECT_EQ(KNet::ParseIPv4(c.text, address), c.numeric) << c.text;
        if (c.numeric)
        {
            const auto* octets = reinterpret_cast<const uint8_t*>(&address);
            EXPECT_EQ(octets[0], c.first) << c.text;
            EXPECT_EQ(octets[3], c.last) << c.text;
        }
    }
}

TEST(KNetSocketTest, ResolvesLocalhostToTheLoopbackAddress)
{
    uint32_t address = 0;
    std::string canonical;
    std::string error;
    const KNet::Outcome found = KNet::ResolveIPv4("localhost", Within(5000), address, canonical, error);
    ASSERT_EQ(found.status, KNet::Status::Done) << error;
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[0], 127);
    EXPECT_FALSE(canonical.empty());
}

TEST(KNetSocketTest, OperationsDoNothingOnceTheCancelFlagIsSet)
{
    const std::atomic<bool> cancelled{true};
    uint32_t address = 0;
    std::string canonical;
    std::string error;
    EXPECT_EQ(KNet::ResolveIPv4("localhost", Within(5000, &cancelled), address, canonical, error).status,
              KNet::Status::Cancelled);
    KTestNet::HTTPServer server(KTestNet::NeverAnswer());
    Client refused(server.Port(), Within(5000, &cancelled));
    EXPECT_EQ(refused.connected.status, KNet::Status::Cancelled);
    // This client connects without the flag, so that the Cancelled results below come from the
    // flag and not from an unconnected socket.
    Client client(server.Port());
    ASSERT_EQ(client.connected.status, KNet::Status::Done);
    char byte = 0;
    EXPECT_EQ(KNet::Send(client.socket, "x", 1, Within(5000, &cancelled)).status, KNet::Status::Cancelled);
    EXPECT_EQ(KNet::Receive(client.socket, &byte, 1, Within(5000, &cancelled)).status, KNet::Status::Cancelled);
}

TEST(KNetSocketTest, SocketsDoNotBlockAndAreNotInherited)
{
    int error = 0;
    const int socket = KNet::OpenTCPSocket(error);
    ASSERT_GE(socket, 0) << KNet::ErrorText(error);
    // Close-on-exec keeps the descriptor out of programs started with exec. It is a descriptor
    // flag, while O_NONBLOCK is a file status flag, hence two queries.
    EXPECT_NE(fcntl(socket, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
    KNet::CloseSocket(socket);
}

TEST(KNetSocketTest, ExchangesBytesWithAServer)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, "hello there"));
    Client client(server.Port());
    ASSERT_EQ(client.connected.status, KNet::Status::Done);
    const std::string request = "GET /x HTTP/1.0\r\nHost: a\r\n\r\n";
    const KNet::Outcome sent = KNet::Send(client.socket, request.data(), request.size(), Within(5000));
    EXPECT_EQ(sent.status, KNet::Status::Done);
    EXPECT_EQ(sent.bytes, request.size());
    KNet::Outcome last;
    const std::string reply = ReceiveAll(client.socket, last);
    EXPECT_EQ(last.status, KNet::Status::PeerClosed);
    EXPECT_EQ(reply, KTestNet::Reply(200, "hello there"));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.Requests()[0].raw, request);
}

TEST(KNetSocketTest, ConnectToAPortWithoutListenerIsRefused)
{
    Client client(KTestNet::UnusedPort());
    EXPECT_EQ(client.connected.status, KNet::Status::Failed);
    EXPECT_EQ(client.connected.error, ECONNREFUSED);
}

TEST(KNetSocketTest, ConnectToAServerThatNeverAnswersEndsAtTheTimeOut)
{
    KTestNet::SilentListener listener;
    Client client(listener.Port(), Within(300));
    EXPECT_EQ(client.connected.status, KNet::Status::TimedOut);
    EXPECT_EQ(client.connected.error, ETIMEDOUT);
}

TEST(KNetSocketTest, ConnectStopsWhenTheCancelFlagIsSet)
{
    KTestNet::SilentListener listener;
    // Declared before client, whose constructor already waits on the flag. The flag is set after
    // about 150 ms, far below the 20000 ms limit, so a Connect that ignored it would end as
    // TimedOut.
    LateCancel cancel;
    Client client(listener.Port(), Within(20000, &cancel.flag));
    EXPECT_EQ(client.connected.status, KNet::Status::Cancelled);
}

TEST(KNetSocketTest, WaitsForASilentPeerEndAtTheTimeOutOrTheCancelFlag)
{
    // Receive from a peer that sends nothing; send to one that reads nothing until the buffers fill.
    for (const bool receiving : {true, false})
        for (const bool byFlag : {false, true})
        {
            SCOPED_TRACE(std::string(receiving ? "receive" : "send") + (byFlag ? ", cancel flag" : ", time-out"));
            KTestNet::HTTPServer server(Idle, Silent());
            Client client(server.Port());
            ASSERT_EQ(client.connected.status, KNet::Status::Done);
            // Created in all four rounds, but only the byFlag rounds pass the flag on; the others
            // have a null cancel and must run out after 300 ms.
            LateCancel cancel;
            const KNet::Wait wait = byFlag ? Within(20000, &cancel.flag) : Within(300);
            KNet::Outcome outcome;
            if (receiving)
            {
                char byte = 0;
                outcome = KNet::Receive(client.socket, &byte, 1, wait);
            }
            else
            {
                // 64 << 20 is 67,108,864 bytes, meant to exceed what the socket buffers take, so
                // Send places a part and then waits. bytes must report that part only.
                const std::string lot(64 << 20, 'x');
                outcome = KNet::Send(client.socket, lot.data(), lot.size(), wait);
                EXPECT_LT(outcome.bytes, lot.size());
            }
            EXPECT_EQ(outcome.status, byFlag ? KNet::Status::Cancelled : KNet::Status::TimedOut);
        }
}

TEST(KNetSocketTest, ReceiveDeliversWhatCameBeforeThePeerClosed)
{
    KTestNet::HTTPServer server(KTestNet::SendRaw("abc"), Silent());
    Client client(server.Port());
    ASSERT_EQ(client.connected.status, KNet::Status::Done);
    KNet::Outcome last;
    EXPECT_EQ(ReceiveAll(client.socket, last), "abc");
    EXPECT_EQ(last.status, KNet::Status::PeerClosed);
}

TEST(KNetSocketTest, SendingToAPeerThatHasGoneFailsWithoutASignal)
{
    // The server closes at once without reading; a plain send() would raise SIGPIPE and end the
    // test program here.
    KTestNet::HTTPServer server([](KTestNet::Connection&) {}, Silent());
    Client client(server.Port());
    ASSERT_EQ(client.connected.status, KNet::Status::Done);
    const std::string chunk(1 << 20, 'x');
    KNet::Outcome outcome;
    // A send can succeed after the peer has closed, because the data only has to reach the
    // kernel's buffer; the error shows on a later call. Hence up to 256 chunks of 1 MiB, ending at
    // the first status other than Done.
    for (int i = 0; i < 256 && outcome.status == KNet::Status::Done; ++i)
        outcome = KNet::Send(client.socket, chunk.data(), chunk.size(), Within(5000));
    EXPECT_EQ(outcome.status, KNet::Status::Failed);
    // Either error is right: a reset from the peer is reported as ECONNRESET, and a write on a
    // connection already known to be gone as EPIPE.
    EXPECT_TRUE(outcome.error == EPIPE || outcome.error == ECONNRESET) << KNet::ErrorText(outcome.error);
}
