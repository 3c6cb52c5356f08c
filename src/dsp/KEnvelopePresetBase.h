// What the preset manager needs of an envelope's owner to store envelope presets: the envelope, the
// lock that guards it and a way to announce a loaded preset.
#pragma once

#include "core/KEnvelope.h"
#include "core/KLock.h"

class KXMLItem;

// The common base of every preset owner (no data, no virtual operations).
class KPresetBase
{
};

class KEnvelopePresetBase : public KPresetBase
{
public:
    virtual ~KEnvelopePresetBase() = default;

    virtual KEnvelope* GetEnvelope() = 0;
    virtual KSynchronizer* GetLock() = 0;
    // [user-interface] Posts the owner's change events.
    virtual void NotifyChanged() = 0;

    // [user-interface] Under GetLock: "minx", "maxx", "miny", "maxy" (always), then the envelope
    // in store mode into the same element. True; false without an element or envelope.
    bool SaveToXml(KXMLItem* element);
    // [user-interface] Under GetLock: the envelope from the element in load mode (the lowercase
    // ranges are not read back), then NotifyChanged. True; false without an element or envelope.
    bool LoadFromXml(KXMLItem* element);
};
