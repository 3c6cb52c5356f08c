/*
 * Turns the ADSR values into an envelope on an absolute time axis and evaluates it for the audio
 * thread. BuildEnvelope fills the times and the points, then has RebuildEvaluator build the
 * evaluator, which is all that Evaluate reads. They share one lock, which Evaluate only tries,
 * falling back on its last value. BuildEnvelope still holds that lock when it calls
 * RebuildEvaluator, so the lock must allow the same thread to enter twice.
 */
#include "dsp/KADSR.h"

#include <cmath>
#include <mutex>

KADSR::KADSR() = default;
KADSR::~KADSR() = default;

void KADSR::RebuildEvaluator()
{
    KScopedLock hold(lock);
    if (evaluator == nullptr)
    {
        // A failed first build still leaves a computer that is safe to evaluate.
        evaluator = std::make_unique<KEnvelopeComputer>(KEnvelope());
    }
    try
    {
        evaluator->Build(envelope);
    }
    catch (...)
    {
        // A custom curve with an unknown point type: Build left one constant
        // behind, and a host's value change must not raise.
    }
}

double KADSR::Evaluate(double x)
{
    std::unique_lock<KLock> hold(lock, std::try_to_lock);
    if (!hold.owns_lock() || evaluator == nullptr)
        return lastValue.load(std::memory_order_relaxed);
    // The evaluator remembers its last x, so a step back, say from 2.0 to 0.0, must be announced
    // before the value is read.
    if (x < evaluator->GetLastX())
        evaluator->SeekBack(x);
    const double value = evaluator->GetValue(x);
    lastValue.store(value, std::memory_order_relaxed);
    return value;
}

bool KADSR::HasEvaluator()
{
    KScopedLock hold(lock);
    return evaluator != nullptr;
}

namespace
{
KEnvelopePoint& AddShaped(KEnvelope& envelope, double x, double y, double curvature, double smoothness)
{
    KEnvelopePoint& point = envelope.AddPoint(x, y, curvature);
    point.smoothX1 = smoothness;
    point.smoothX2 = smoothness;
    return point;
}
}  // namespace

void KADSR::BuildEnvelope()
{
    KScopedLock hold(lock);
    const double g = timeScale;
    const double smoothing = values[Smoothing];
    const double sustain = values[Sustain];
    if (!customCurves)
    {
        // Each time is the end of its stage. With g = 1, delay 0, attack 0.1, hold 0, decay 0.2
        // and release 0.5 they are 0, 0.1, 0.1, 0.3, 0.35 and 0.85; the sustain stage has a fixed
        // length of 0.05 * g.
        times[0] = g * values[Delay];
        times[1] = times[0] + g * values[Attack];
        times[2] = times[1] + g * values[Hold];
        times[3] = times[2] + g * values[Decay];
        times[4] = times[3] + 0.05 * g;
        times[5] = times[4] + g * values[Release];

        envelope.ClearPoints();
        AddShaped(envelope, 0.0, 0.0, -values[AttackShape], 0.0);
        // Without a delay this point would fall on the first one at x = 0.
        if (times[0] > 0.0)
            AddShaped(envelope, times[0], 0.0, -values[AttackShape], smoothing);
        AddShaped(envelope, times[1], 1.0, values[DecayShape], smoothing);
        // Without a hold this point would coincide with the peak.
        if (times[2] - 1e-20 > times[1])
            AddShaped(envelope, times[2], 1.0, values[DecayShape], smoothing);
        // At full sustain there is no decay to draw, and the level stays at 1 until times[4].
        // Otherwise the side facing the flat sustain gets no smoothing.
        if (std::fabs(sustain - 1.0) >= 1e-50)
            AddShaped(envelope, times[3], sustain, 0.0, smoothing).smoothX2 = 0.0;
        AddShaped(envelope, times[4], sustain, values[ReleaseShape], 0.0);
        AddShaped(envelope, times[5], 0.0, 0.0, 0.0);
        envelope.xMin = 0.0;
        envelope.xMax = times[5];
    }
    else
    {
        times[0] = 0.0;
        // Custom curves use only the attack and release times; delay, hold, decay and sustain play
        // no part.
        times[1] = times[2] = times[3] = g * values[Attack];
        times[4] = times[3] + 0.05 * g;
        times[5] = times[4] + g * values[Release];

        envelope.Assign(attackCurve);
        envelope.xMin *= times[1];
        envelope.xMax *= times[1];
        // Stretches the curve in time: with an attack of 0.2 and g = 1, a point at x = 0.5 moves
        // to 0.1.
        for (KEnvelopePoint* point : envelope.points)
            point->x *= times[1];
        envelope.xMin = 0.0;
        envelope.xMax = times[5];

        // Works on a copy, so releaseCurve stays unscaled for the next build.
        KEnvelope release(releaseCurve);
        const double scale = g * values[Release];
        double ratio = 1.0;
        // Makes the release start at the level where the attack ends: an attack ending at 0.8 and
        // a release starting at 1.0 give a ratio of 0.8. A release starting at zero keeps ratio 1,
        // which avoids dividing by zero.
        if (release.Count() > 0 && !(std::fabs(release.Point(0).y) < 1e-50) && attackCurve.Count() > 0)
            ratio = attackCurve.Point(attackCurve.Count() - 1).y / release.Point(0).y;
        for (KEnvelopePoint* point : release.points)
        {
            point->x = point->x * scale + times[4];
            point->y *= ratio;
        }
        envelope.AppendPoints(release.points);
    }
    RebuildEvaluator();
}
