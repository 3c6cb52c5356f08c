// The model side of an envelope graph: the envelope it edits (its own or an owner's), the lock
// that guards the points, the computer built from them and the two change events. The plug-in
// layer's parameter adapters work on this part; the editor graph derives from it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KEnvelope.h"
#include "core/KEvent.h"
#include "core/KLock.h"
#include "dsp/KEnvelopeComputer.h"

class KEnvelopeGraphBase
{
public:
    // An owned empty envelope with the default ranges, and its computer.
    KEnvelopeGraphBase();
    // Deletes the envelope only when owned.
    virtual ~KEnvelopeGraphBase();
    KEnvelopeGraphBase(const KEnvelopeGraphBase&) = delete;
    KEnvelopeGraphBase& operator=(const KEnvelopeGraphBase&) = delete;

    // [user-interface] Replaces the envelope by a new owned empty one.
    void CreatePointList();
    // [user-interface] Deletes an owned envelope and takes the given one (null gives a new owned
    // empty envelope); with owned false it stays the caller's. Rebuilds the computer.
    void SetPointList(KEnvelope* newEnvelope, bool owned);
    KEnvelope* GetEnvelope() const { return envelope; }
    bool OwnsEnvelope() const { return ownsEnvelope; }
    // [any thread] MinX, MaxX, MinY, MaxY of the envelope (0, 1, 0, 1 without one).
    void GetDataRange(double& minX, double& maxX, double& minY, double& maxY) const;
    // [any thread] The lock that guards the points: the owner's when it gave one, else ownLock,
    // so readers and writers on different threads always agree on one lock.
    KSynchronizer* GetPointLock() { return lock != nullptr ? lock : &ownLock; }

    // [any thread] The points changed from outside the graph (a host parameter): rebuilds the
    // computer under the point lock. The editor graph also asks its editor for a repaint.
    virtual void Recompute();

    // [any thread] Posts OnChange, then OnChangeNotify, with the sender given, through the global
    // event processor; never fires them in the caller's thread.
    void PostChange(KObject* sender);

    KEnvelope* envelope = nullptr;
    // The owner's (not owned), none by default; re-entrant (KLock, KMutex): gestures nest holds.
    KSynchronizer* lock = nullptr;
    KLock ownLock;
    // Built from the envelope; used only under the point lock (hit tests, Recompute). A painter
    // builds its own from a copy and swaps it in under the lock.
    std::unique_ptr<KEnvelopeComputer> computer;
    KEvent<KOnNotifyParams> OnChange;
    KEvent<KOnNotifyParams> OnChangeNotify;

protected:
    bool ownsEnvelope = false;
};
