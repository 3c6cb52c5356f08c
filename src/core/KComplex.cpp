#include "core/KComplex.h"

#include <cmath>

#include "core/KException.h"

namespace
{
[[noreturn]] void RaiseDivisionByZero() { KRaise("Complex division by zero.", KException::General); }
}  // namespace

KComplex& KComplex::operator/=(const KComplex& divisor)
{
    const double a = re, b = im;
    const double c = divisor.re, d = divisor.im;
    if (std::fabs(d) < std::fabs(c))
    {
        if (c == 0.0)
            RaiseDivisionByZero();
        const double r = d / c;
        const double den = c + d * r;
        if (den == 0.0)
            RaiseDivisionByZero();
        re = (a + r * b) / den;
        im = (b - r * a) / den;
    }
    else
    {
        if (d == 0.0)
            RaiseDivisionByZero();
        const double r = c / d;
        const double den = d + c * r;
        if (den == 0.0)
            RaiseDivisionByZero();
        re = (r * a + b) / den;
        im = (r * b - a) / den;
    }
    return *this;
}

double KComplex::Abs() const { return std::hypot(re, im); }

KComplex KComplex::Normalized() const
{
    // hypot rather than sqrt(re² + im²): the squares underflow to 0 for tiny
    // values (which would come back unnormalised) and overflow to infinity for
    // huge ones (which would come back as 0).
    const double m = Abs();
    if (!(m > 0.0) || std::isinf(m))
    {
        if (std::isinf(m) && !std::isnan(re) && !std::isnan(im))
        {
            // An infinite part: the direction of the infinite components.
            const double x = std::isinf(re) ? std::copysign(1.0, re) : 0.0;
            const double y = std::isinf(im) ? std::copysign(1.0, im) : 0.0;
            const double k = (x != 0.0 && y != 0.0) ? std::sqrt(0.5) : 1.0;
            return KComplex(x * k, y * k);
        }
        return *this;
    }
    return KComplex(re / m, im / m);
}
