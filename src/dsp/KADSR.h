// The ADSR model: ten values (times in seconds, levels and shapes), a time
// scale, the times derived from them and the envelope built from them, with an
// optional pair of custom attack and release curves. Model side only; the ADSR
// editor draws and edits it.
#pragma once

#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KLock.h"
#include "core/KObject.h"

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
    // The evaluator of the envelope belongs to the editors' curve code; this
    // is where it is rebuilt.
    virtual void RebuildEvaluator();

    double values[ValueCount] = {};
    double timeScale = 1.0;  // g
    double times[6] = {};    // t0..t5
    KEnvelope envelope;
    bool customCurves = false;
    KEnvelope attackCurve;
    KEnvelope releaseCurve;
    KLock lock;
};
