/*
 * Fills a host entity from a blocking name lookup or a given number, and turns failed waits into
 * network exceptions.
 */
#include "io/KNetEntity.h"

#include <string>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"

void KNetEntity::Resolve(const KString& hostName, const KNet::Wait& wait)
{
    uint32_t found = 0;
    std::string canonical;
    std::string reason;
    const KNet::Outcome outcome = KNet::ResolveIPv4(hostName.ToUTF8(), wait, found, canonical, reason);
    // Stopped waits are sorted out first; otherwise they would be reported as an unknown name.
    if (outcome.status == KNet::Status::TimedOut || outcome.status == KNet::Status::Cancelled)
        KRaiseNetworkStop(outcome.status);
    if (outcome.status != KNet::Status::Done)
        KRaiseUntranslated(KFormatterRef(KTranslate("Could not resolve network name \"{0}\".")).Arg(hostName).GetText(),
                           KException::Network);
    // Reached only on success, so a failed lookup leaves the earlier address and name unchanged.
    address = found;
    name = KString::FromUTF8(canonical);
    resolved = true;
}

void KNetEntity::SetAddress(uint32_t numeric)
{
    address = numeric;
    name.Clear();
    resolved = true;
}

KString KNetEntity::FormatIPv4() const
{
    const auto* octets = reinterpret_cast<const uint8_t*>(&address);
    return KFormatterRef("{0}.{1}.{2}.{3}")
        .ArgUnsigned(octets[0])
        .ArgUnsigned(octets[1])
        .ArgUnsigned(octets[2])
        .ArgUnsigned(octets[3])
        .GetText();
}

void KRaiseNetworkStop(KNet::Status status)
{
    if (status == KNet::Status::Cancelled)
        KRaise("The network request was cancelled.", KException::Network);
    KRaise("The network operation timed out.", KException::Network);
}
