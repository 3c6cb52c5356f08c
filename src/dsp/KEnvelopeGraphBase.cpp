/*
 * Keeps an envelope and the computer built from it in step. SetPointList exchanges both under the
 * point lock, Recompute rebuilds the computer under the same lock, and PostChange queues the two
 * change events.
 */
#include "dsp/KEnvelopeGraphBase.h"

KEnvelopeGraphBase::KEnvelopeGraphBase() { CreatePointList(); }

KEnvelopeGraphBase::~KEnvelopeGraphBase()
{
    // Records still queued would name a graph that is gone.
    OnChange.CancelPending();
    OnChangeNotify.CancelPending();
    if (ownsEnvelope)
        delete envelope;
    envelope = nullptr;
}

void KEnvelopeGraphBase::CreatePointList() { SetPointList(nullptr, true); }

void KEnvelopeGraphBase::SetPointList(KEnvelope* newEnvelope, bool owned)
{
    std::unique_ptr<KEnvelope> fresh;
    if (newEnvelope == nullptr)
    {
        fresh = std::make_unique<KEnvelope>();
        newEnvelope = fresh.get();
        owned = true;
    }
    // Built before anything is replaced: if the build throws, the old envelope and computer stay
    // in place and fresh still frees a newly made envelope.
    auto built = std::make_unique<KEnvelopeComputer>(*newEnvelope);
    KScopedLock hold(GetPointLock());
    // Passing the current envelope again must not delete it; such a call just updates the
    // ownership and the computer.
    if (ownsEnvelope && envelope != newEnvelope)
        delete envelope;
    envelope = newEnvelope;
    ownsEnvelope = owned;
    fresh.release();
    computer = std::move(built);
}

void KEnvelopeGraphBase::GetDataRange(double& minX, double& maxX, double& minY, double& maxY) const
{
    if (envelope == nullptr)
    {
        minX = 0.0, maxX = 1.0, minY = 0.0, maxY = 1.0;
        return;
    }
    minX = envelope->xMin;
    maxX = envelope->xMax;
    minY = envelope->yMin;
    maxY = envelope->yMax;
}

void KEnvelopeGraphBase::Recompute()
{
    KScopedLock hold(GetPointLock());
    if (envelope != nullptr)
        computer->Build(*envelope);
}

void KEnvelopeGraphBase::PostChange(KObject* sender)
{
    KOnNotifyParams record;
    record.sender = sender;
    OnChange.Post(record);
    OnChangeNotify.Post(record);
}
