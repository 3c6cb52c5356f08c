/*
 * Runs a connection attempt in a fixed order: a fresh socket, then the remote address, then the
 * connect itself. The end flag is set as soon as the socket exists and cleared by a successful
 * connect, so a failed attempt leaves the stream marked as ended.
 */
#include "io/KTCPClient.h"

#include <string>

#include "core/KException.h"
#include "core/KFormatter.h"

KTCPClient::KTCPClient() = default;

KTCPClient::~KTCPClient() = default;

void KTCPClient::CreateSocket()
{
    // Must come before handle is overwritten below, or the old socket could no longer be closed.
    Close();
    ended = true;
    int error = 0;
    handle = KNet::OpenTCPSocket(error);
    if (handle < 0)
        KRaise("Could not create TCP socket.", KException::Network);
}

void KTCPClient::Open(uint16_t port, const KString& host)
{
    CreateSocket();
    uint32_t numeric = 0;
    if (KNet::ParseIPv4(host.ToUTF8(), numeric))
        remote.SetAddress(numeric);
    else
        remote.Resolve(host, ConnectWait());
    Connect(port);
}

void KTCPClient::Connect(uint16_t port)
{
    if (port != 0)
        remotePort = port;
    const KNet::Outcome connected = KNet::Connect(handle, remote.GetAddress(), remotePort, ConnectWait());
    if (connected.status == KNet::Status::Done)
    {
        ended = false;
        return;
    }
    // A cancel has its own message; whatever else failed, a time-out included, falls through to
    // the general error.
    if (connected.status == KNet::Status::Cancelled)
        KRaiseNetworkStop(connected.status);
    KRaiseUntranslated(KFormatterRef(KTranslate("Could not connect to a TCP server (host {0}, port {1}, code {2})."))
                           .Arg(remote.FormatIPv4())
                           .ArgUnsigned(remotePort)
                           .ArgInt(connected.error)
                           .GetText(),
                       KException::Network);
}
