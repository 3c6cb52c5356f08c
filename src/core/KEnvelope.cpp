#include "core/KEnvelope.h"

#include <cmath>

namespace
{
constexpr double Zero = 1e-50;
}

void KEnvelope::Assign(const KEnvelope& other)
{
    if (this == &other)
        return;
    points.Clear();
    AppendPoints(other.points);
    xMin = other.xMin;
    xMax = other.xMax;
    yMin = other.yMin;
    yMax = other.yMax;
    drawingMode = other.drawingMode;
    snapToGridX = other.snapToGridX;
    snapToGridY = other.snapToGridY;
    overrideUnitsX = other.overrideUnitsX;
    overrideUnitsY = other.overrideUnitsY;
    storeRange = other.storeRange;
}

void KEnvelope::RemoveDuplicatePoints()
{
    int i = 1;
    while (i < points.Count())
    {
        const KEnvelopePoint* before = points[i - 1];
        const KEnvelopePoint* point = points[i];
        if (before != nullptr && point != nullptr && std::fabs(point->x - before->x) < Zero &&
            std::fabs(point->y - before->y) < Zero)
            points.RemoveAt(i);
        else
            ++i;
    }
}

bool KEnvelope::AllValuesEqual(double y) const
{
    for (const KEnvelopePoint* point : points)
        if (point != nullptr && !(std::fabs(point->y - y) < Zero))
            return false;
    return true;
}

void KEnvelope::AddEndPoints(double yStart, double yEnd)
{
    AddPoint(xMin, yStart).flags |= KEnvelopePoint::FlagEndPoint;
    AddPoint(xMax, yEnd).flags |= KEnvelopePoint::FlagEndPoint;
}

KEnvelopePoint& KEnvelope::AddPoint(double x, double y, double curvature)
{
    KEnvelopePoint* point = new KEnvelopePoint(x, y, curvature);
    points.Add(point);
    return *point;
}

KEnvelopePair::KEnvelopePair()
{
    transform.xMin = 0.0;
    transform.xMax = 1.0;
    transform.yMin = 0.0;
    transform.yMax = 1.0;
    transform.AddEndPoints(0.0, 1.0);
    amplitudeTransform.xMin = -1.0;
    amplitudeTransform.xMax = 1.0;
    amplitudeTransform.yMin = -1.0;
    amplitudeTransform.yMax = 1.0;
    amplitudeTransform.AddEndPoints(-1.0, 1.0);
}

void KEnvelopePair::Clear()
{
    transform.ClearPoints();
    amplitudeTransform.ClearPoints();
}
