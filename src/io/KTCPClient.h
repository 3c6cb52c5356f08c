// KTCPClient: creates a TCP socket, finds the remote host and connects to it.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "io/KNetEntity.h"
#include "io/KSocketStream.h"

class KTCPClient : public KSocketStream
{
public:
    KTCPClient();
    ~KTCPClient() override;

    // [worker] Closes the stream's connection, if any, and makes a new TCP socket (IPv4, never
    // inherited by programs started later). Raises "Could not create TCP socket." (code 512).
    void CreateSocket();
    // [worker] CreateSocket; then the remote host: a dotted numeric address is taken as it stands,
    // any other text (its UTF-8 form) is looked up within the connect time-out
    // (KNetEntity::Resolve); then Connect(port).
    void Open(uint16_t port, const KString& host);
    // [worker] Connects to the remote address; a port of 0 keeps the stored port, any other value
    // replaces it. Raises "Could not connect to a TCP server (host {0}, port {1}, code {2})." (code
    // 512; {0} the dotted address, {1} the port, {2} the system's error number: 110 when the connect
    // time-out passed), and "The network request was cancelled." for the cancel flag. Success clears
    // the end flag.
    void Connect(uint16_t port);

    const KNetEntity& GetRemote() const { return remote; }
    uint16_t GetRemotePort() const { return remotePort; }

protected:
    KNetEntity remote;
    uint16_t remotePort = 0;
};
