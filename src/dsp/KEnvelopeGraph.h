// The envelope graph model: an envelope and the event fired when the graph's
// editor changes it. Model side only; the graph control draws it.
#pragma once

#include "core/KEnvelope.h"
#include "core/KEvent.h"
#include "core/KObject.h"

class KEnvelopeGraph : public KEventTarget
{
public:
    KEnvelopeGraph();
    ~KEnvelopeGraph() override;

    // Runs after a point's x changed: the graph's mapping follows the points.
    virtual void Recompute();

    KEnvelope envelope;
    KEvent<KOnNotifyParams> changeEvent;
};
