#include "core/KCubicSegment.h"

#include <cmath>

void KCubicSegment::Fit(double x0, double y0, double s0, double x1, double y1, double s1)
{
    const double D = x1 - x0;
    if (!(std::fabs(D) >= 1e-50))
    {
        a = b = c = 0.0;
        d = y0;
        return;
    }
    const double E = y1 - y0;
    // In t = x - x0: y0 + s0 t + q t^2 + e t^3, then expanded in x.
    const double q = (3 * E - D * (2 * s0 + s1)) / (D * D);
    const double e = (E - D * D * q - D * s0) / (D * D * D);
    a = e;
    b = q - 3 * e * x0;
    c = s0 - 2 * q * x0 + 3 * e * x0 * x0;
    d = y0 - s0 * x0 + q * x0 * x0 - e * x0 * x0 * x0;
}
