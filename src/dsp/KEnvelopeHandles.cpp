/*
 * Locates a segment's curvature handle, either on the curve itself or at a control point weighted
 * by the left point's cx and c.
 */
#include "dsp/KEnvelopeHandles.h"

#include <cmath>

#include "dsp/KEnvelopeComputer.h"

bool KGetCurvatureHandle(const KEnvelope& envelope, KEnvelopeComputer& computer, int index, double& x, double& y)
{
    if (index < 0 || index >= envelope.Count() - 1)
        return false;
    const KEnvelopePoint& p0 = envelope.Point(index);
    const KEnvelopePoint& p1 = envelope.Point(index + 1);
    const uint32_t flags = KEnvelopeComputer::GetPointTypeFlags(p0.type);
    if ((flags & (KEnvelopeComputer::UsesCX | KEnvelopeComputer::UsesC)) == 0)
        return false;
    if ((flags & KEnvelopeComputer::CurvatureHandle) != 0)
    {
        // A nearly vertical segment has no useful curve value at its middle x, so the mean height
        // is taken.
        if (std::fabs(p0.x - p1.x) < 0.00001)
        {
            x = p0.x;
            y = (p0.y + p1.y) / 2;
            return true;
        }
        x = (p0.x + p1.x) / 2;
        computer.SeekBack(x);
        y = computer.GetValue(x);
        return true;
    }
    // With cx = 0.5 between x = 0 and 4 this gives (0.5·0 + 1.5·4) / 2 = 3.
    x = ((1 - p0.cx) * p0.x + (1 + p0.cx) * p1.x) / 2;
    y = ((1 + p0.c) * p1.y + (1 - p0.c) * p0.y) / 2;
    return true;
}
