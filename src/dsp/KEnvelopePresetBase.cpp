/*
 * Saves an envelope to an XML element and restores it, both through the envelope's own Store; the
 * context's second argument, 1 or 0, picks the direction. The owner supplies the envelope, the
 * lock and the change notice.
 */
#include "dsp/KEnvelopePresetBase.h"

#include "dsp/KEnvelopeStore.h"
#include "io/KXMLItem.h"

bool KEnvelopePresetBase::SaveToXml(KXMLItem* element)
{
    KEnvelope* envelope = GetEnvelope();
    if (element == nullptr || envelope == nullptr)
        return false;
    KScopedLock hold(GetLock());
    // The preset thumbnails compare these with the current ranges, so they are always written.
    element->SetAttributeDouble("minx", envelope->xMin);
    element->SetAttributeDouble("maxx", envelope->xMax);
    element->SetAttributeDouble("miny", envelope->yMin);
    element->SetAttributeDouble("maxy", envelope->yMax);
    KXMLStorage context(element, 1);
    envelope->Store(context);
    return true;
}

bool KEnvelopePresetBase::LoadFromXml(KXMLItem* element)
{
    KEnvelope* envelope = GetEnvelope();
    if (element == nullptr || envelope == nullptr)
        return false;
    {
        KScopedLock hold(GetLock());
        KXMLStorage context(element, 0);
        envelope->Store(context);
    }
    // Called after the inner block has released its hold on the lock, so the notice does not run
    // inside it.
    NotifyChanged();
    return true;
}
