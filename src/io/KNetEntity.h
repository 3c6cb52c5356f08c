// KNetEntity: a network host, its name and its IPv4 address; and the raise helper that turns a wait
// of the network layer that did not end in success into the framework's exception.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "platform/net/KNetSocket.h"

class KNetEntity
{
public:
    KNetEntity() = default;

    // [worker] Looks the name up (its UTF-8 form) within the wait's time-out: the address is the
    // first IPv4 address of the answer, the name becomes the answer's canonical name, the entity is
    // resolved. Raises "Could not resolve network name \"{0}\"." (code 512) when there is none,
    // and as KRaiseNetworkStop when the wait ends first.
    void Resolve(const KString& name, const KNet::Wait& wait = KNet::Wait());
    // [any thread] Stores a numeric address (network order) and marks the entity resolved. The name
    // becomes empty: numeric addresses are never looked up backwards.
    void SetAddress(uint32_t address);
    // [any thread] The address as "{0}.{1}.{2}.{3}", the first octet first.
    KString FormatIPv4() const;

    bool IsResolved() const { return resolved; }
    const KString& GetName() const { return name; }
    // Network order: the first octet in the lowest byte in memory.
    uint32_t GetAddress() const { return address; }

protected:
    bool resolved = false;
    KString name;
    uint32_t address = 0;
};

// Raises for a network wait that ended without success (code 512): "The network operation timed
// out." for a time-out, "The network request was cancelled." for the cancel flag. Other statuses
// are the caller's to report; this raises the time-out text for them.
[[noreturn]] void KRaiseNetworkStop(KNet::Status status);
