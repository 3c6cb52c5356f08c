// KCubicSegment: the cubic y = a x^3 + b x^2 + c x + d through two points
// with given slopes.
#pragma once

class KCubicSegment
{
public:
    // Through (x0, y0) with slope s0 and (x1, y1) with slope s1. Two x closer
    // than 1e-50 hold no cubic: the segment becomes the constant y0.
    void Fit(double x0, double y0, double s0, double x1, double y1, double s1);
    double GetValue(double x) const { return ((a * x + b) * x + c) * x + d; }

    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};
