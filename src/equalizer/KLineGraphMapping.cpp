#include "equalizer/KLineGraphMapping.h"

#include <cmath>
#include <limits>

namespace
{

// scale = pixels / span and its inverse; a zero extent on either side gives 0 for
// both, so the axis collapses onto its origin instead of producing infinities.
void SetScale(KLineGraphAxis& axis, double pixels, double span)
{
    if (pixels == 0.0 || span == 0.0 || !std::isfinite(pixels / span) || !std::isfinite(span / pixels))
    {
        axis.scale = 0.0;
        axis.inverseScale = 0.0;
        return;
    }
    axis.scale = pixels / span;
    axis.inverseScale = span / pixels;
}

double InverseSpan(double span)
{
    const double inverse = 1.0 / span;
    return span != 0.0 && std::isfinite(inverse) ? inverse : 0.0;
}

// One axis of AttachRanges: offset, origin and scale in value units.
void AttachAxis(KLineGraphAxis& axis, double from, double to, double viewStart, double viewEnd, double origin,
                double pixels)
{
    const double start = from + (to - from) * viewStart;
    const double end = from + (to - from) * viewEnd;
    axis.origin = origin;
    if (!std::isfinite(start) || !std::isfinite(end))
    {
        axis.offset = 0.0;
        axis.scale = 0.0;
        axis.inverseScale = 0.0;
        return;
    }
    axis.offset = -start;
    SetScale(axis, pixels, end - start);
}

}  // namespace

void KLineGraphMapping::AttachRanges(const KRect& rect, double x0, double x1, double y0, double y1, double vx0,
                                     double vx1, double vy0, double vy1)
{
    cachedXFrom = x0;
    cachedXTo = x1;
    cachedYFrom = y0;
    cachedYTo = y1;
    AttachAxis(x, x0, x1, vx0, vx1, rect.left, double(rect.right) - rect.left);
    // Values grow upwards, pixels downwards: the y scale is negative.
    AttachAxis(y, y0, y1, vy0, vy1, rect.bottom, double(rect.top) - rect.bottom);
    xInverseSpan = InverseSpan(x1 - x0);
    yInverseSpan = InverseSpan(y1 - y0);
    // The axes map values as they are.
    xMin = 0.0;
    xMax = 1.0;
    yMin = 0.0;
    yMax = 1.0;
    xNormalise = 1.0;
    yNormalise = 1.0;
    // An empty range gives no picture even when the view fractions differ.
    if (xInverseSpan == 0.0)
        x.scale = x.inverseScale = 0.0;
    if (yInverseSpan == 0.0)
        y.scale = y.inverseScale = 0.0;
}

void KLineGraphMapping::Attach(const KRect& rect, double sx, double ex, double sy, double ey)
{
    xMin = 0.0;
    xMax = 1.0;
    yMin = 0.0;
    yMax = 1.0;
    x.offset = -sx;
    x.origin = rect.left;
    SetScale(x, double(rect.right) - rect.left, ex - sx);
    y.offset = -sy;
    y.origin = rect.bottom;
    // Pixels grow downward: the y scale is negative.
    SetScale(y, double(rect.top) - rect.bottom, ey - sy);
    xNormalise = 1.0;
    yNormalise = 1.0;
}

double KLineGraphMapping::XToValue(double pixel) const
{
    return xNormalise != 0.0 ? x.FromPixel(pixel) / xNormalise + xMin : xMin;
}

double KLineGraphMapping::YToValue(double pixel) const
{
    return yNormalise != 0.0 ? y.FromPixel(pixel) / yNormalise + yMin : yMin;
}

double KLineGraphMapping::FrequencyToUnit(double hz, double logMin, double logMax)
{
    if (logMax == logMin)
        return 0.0;
    if (!(hz > 0.0))
        return -std::numeric_limits<double>::infinity();
    return (std::log10(hz) - logMin) / (logMax - logMin);
}

double KLineGraphMapping::UnitToFrequency(double unit, double logMin, double logMax)
{
    return std::pow(10.0, logMin + unit * (logMax - logMin));
}

double KLineGraphMapping::DecibelsToUnit(double db, double bottomDb, double topDb)
{
    if (topDb == bottomDb)
        return 0.0;
    return (db - bottomDb) / (topDb - bottomDb);
}

double KLineGraphMapping::UnitToDecibels(double unit, double bottomDb, double topDb)
{
    return bottomDb + unit * (topDb - bottomDb);
}
