// The ADSR model: ten values (times in seconds, levels and shapes), a time
// scale, the times derived from them and the envelope built from them, with an
// optional pair of custom attack and release curves. Model side only; the ADSR
// editor draws and edits it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KEnvelope.h"
#include "core/KLock.h"
#include "core/KObject.h"
#include "dsp/KEnvelopeComputer.h"

class KADSR : public KObject
{
public:
    enum Value : int32_t
    {
        Delay = 0,
        Attack,
        Hold,
        Decay,
        Release,  // 0-4: seconds
        Sustain,
        Smoothing,  // 5-6: 0..1
        AttackShape,
        DecayShape,
        ReleaseShape,  // 7-9: -1..1
        ValueCount,
    };

    KADSR();
    ~KADSR() override;

    // Rebuilds the envelope from the values (under the ADSR's own lock), then
    // the evaluator.
    void BuildEnvelope();
    // [any thread] Rebuilds the evaluator from the envelope, under the ADSR's
    // lock; it allocates, so it runs where the values change, never in audio.
    virtual void RebuildEvaluator();
    // [audio] The envelope's value at time x (seconds): never allocates and
    // never waits. While a rebuild holds the lock it answers the last value it
    // gave; 0 before the first build.
    double Evaluate(double x);
    // [any thread] True once the evaluator has been built.
    bool HasEvaluator();

    double values[ValueCount] = {};
    double timeScale = 1.0;  // g
    double times[6] = {};    // t0..t5
    KEnvelope envelope;
    bool customCurves = false;
    KEnvelope attackCurve;
    KEnvelope releaseCurve;
    KLock lock;

private:
    // Built from the envelope; read by Evaluate under the lock.
    std::unique_ptr<KEnvelopeComputer> evaluator;
    // Answered while a rebuild holds the lock; written under it.
    std::atomic<double> lastValue{0.0};
};
