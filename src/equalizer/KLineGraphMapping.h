// KLineGraphMapping: the view mapping a line graph computes when a graph editor
// attaches it (the base of the vertical frequency lines): values in the graph's
// ranges (0 .. 1 on both axes) to pixels of the editor's graph rectangle and
// back, for the visible part of the ranges. Also the two axes the analyser's
// display puts through it: log frequency on x, decibels on y.
#pragma once

#include <cstdint>

#include "core/KGeometry.h"

// One axis: pixel = (value + offset)·scale + origin.
struct KLineGraphAxis
{
    double offset = 0.0;
    double scale = 1.0;
    double inverseScale = 1.0;
    double origin = 0.0;

    double ToPixel(double value) const { return (value + offset) * scale + origin; }
    double FromPixel(double pixel) const { return (pixel - origin) * inverseScale - offset; }
};

class KLineGraphMapping
{
public:
    // log10 20 and log10 20000: the equalizer's frequency range.
    static constexpr double LogFrequencyMin = 1.3010299956639813;
    static constexpr double LogFrequencyMax = 4.3010299956639813;

    // [user-interface] Resets both ranges to 0 .. 1 and maps the visible fractions
    // sx .. ex and sy .. ey of them onto rect (inclusive pixel bounds; y grows
    // downward, so sy sits at the bottom). A rectangle or view of zero extent on
    // an axis maps that axis to its origin and back to its start instead of
    // dividing by zero.
    void Attach(const KRect& rect, double sx, double ex, double sy, double ey);

    // [user-interface] The band graph's mapping: the graph's ranges x0 .. x1 and y0 .. y1, of
    // which the fractions vx0 .. vx1 and vy0 .. vy1 are visible, onto rect. Offsets and scales are
    // in value units (pixel = (value + offset)·scale + origin), so ValueToX and XToValue take the
    // values as they are. An axis without extent (empty range, empty view, or a rectangle side of
    // no pixels) gets scale, inverse scale and inverse span 0: the graph then paints nothing.
    void AttachRanges(const KRect& rect, double x0, double x1, double y0, double y1, double vx0, double vx1, double vy0,
                      double vy1);
    // Whether both axes have a finite, non-zero scale; a graph paints and takes the pointer only then.
    bool CanPaint() const { return x.scale != 0.0 && y.scale != 0.0; }

    // Values of the ranges (through the normalisation factors) to pixels and back.
    double ValueToX(double value) const { return x.ToPixel((value - xMin) * xNormalise); }
    double ValueToY(double value) const { return y.ToPixel((value - yMin) * yNormalise); }
    double XToValue(double pixel) const;
    double YToValue(double pixel) const;

    // A frequency (Hz) at the fraction of the logarithmic axis logMin .. logMax
    // (log10 Hz), and back; a non-positive frequency lies at minus infinity.
    static double FrequencyToUnit(double hz, double logMin = LogFrequencyMin, double logMax = LogFrequencyMax);
    static double UnitToFrequency(double unit, double logMin = LogFrequencyMin, double logMax = LogFrequencyMax);
    // A level in dB at the fraction of bottomDb .. topDb, and back.
    static double DecibelsToUnit(double db, double bottomDb, double topDb = 0.0);
    static double UnitToDecibels(double unit, double bottomDb, double topDb = 0.0);

    double FrequencyToX(double hz) const { return ValueToX(FrequencyToUnit(hz)); }
    double XToFrequency(double pixel) const { return UnitToFrequency(XToValue(pixel)); }
    double DecibelsToY(double db, double bottomDb) const { return ValueToY(DecibelsToUnit(db, bottomDb)); }
    double YToDecibels(double pixel, double bottomDb) const { return UnitToDecibels(YToValue(pixel), bottomDb); }

    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    KLineGraphAxis x;
    KLineGraphAxis y;
    double xNormalise = 1.0;  // 1 / (xMax - xMin)
    double yNormalise = 1.0;  // 1 / (yMax - yMin)
    // AttachRanges: 1 / (x1 - x0) and 1 / (y1 - y0) (0 for an empty range), and the four ranges
    // as they were.
    double xInverseSpan = 1.0;
    double yInverseSpan = 1.0;
    double cachedXFrom = 0.0, cachedXTo = 1.0, cachedYFrom = 0.0, cachedYTo = 1.0;
};
