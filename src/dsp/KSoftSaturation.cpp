/*
 * Sends each sample through a linear part, a knee or a hard limit, chosen by its magnitude.
 * Configure stores the knee as a function pointer along with drive, scale and norm; Shape calls
 * through that pointer, Transfer mixes the result with the input, and Process runs Transfer over a
 * buffer. The knee functions read drive and scale from the object passed to them, so both must be
 * set before a curve is evaluated.
 */
#include "dsp/KSoftSaturation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double pi = std::numbers::pi;
// Where 1 - 0.3·a - 0.45·a² (the slope of the polynomial knee) reaches 0, and its
// reciprocal.
constexpr double PolynomialDrive = 1.1941918983186133;
constexpr double PolynomialScale = 0.837386354243376;

double KneeSine(const KSoftSaturation& s, double u) { return std::sin(s.drive * u) * s.scale; }

double KneePolynomial(const KSoftSaturation& s, double u)
{
    const double a = s.drive * u;
    return (a - 0.15 * a * a - 0.15 * a * a * a) * s.scale;
}

double KneeParabola(const KSoftSaturation& s, double u)
{
    const double a = s.drive * u - 1.0;
    return (1.0 - a * a) * s.scale;
}

double KneeRational(const KSoftSaturation& s, double u)
{
    // Needs no scale: the slope at u = 0 is already 1, and the peak lies at a = 1, where drive
    // puts the end of the knee.
    const double a = s.drive * u;
    return u / (a * a + 1.0);
}

double KneeTanh(const KSoftSaturation& s, double u) { return std::tanh(s.drive * u) * s.scale; }

double KneeTanhApproximation(const KSoftSaturation& s, double u)
{
    const double a = s.drive * u;
    const double a2 = a * a;
    // At a = 3 this gives 3·36 / 108 = 1 exactly, hence the factor 3 in Configure.
    return a * (a2 + 27.0) / (9.0 * a2 + 27.0) * s.scale;
}

double KneeArcTangent(const KSoftSaturation& s, double u) { return std::atan(s.drive * u) * s.scale; }

double KneeIdentity(const KSoftSaturation&, double u) { return u; }

}  // namespace

KSoftSaturation::KSoftSaturation() { Configure(CurveSine, 0.0); }

void KSoftSaturation::Configure(uint32_t newType, double t)
{
    // Not a number is tested first because std::clamp would hand it back unchanged.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    type = newType;
    threshold = t;
    // At t = 1 the knee has no width; a drive of 1 avoids the division by zero, and norm becomes
    // 1.
    double p = t == 1.0 ? 1.0 : 1.0 / (1.0 - t);
    double q = 1.0 - t;
    switch (newType)
    {
    case CurveSine:
        p *= pi / 2.0;
        q *= 2.0 / pi;
        curve = KneeSine;
        break;
    case CurvePolynomial:
        p *= PolynomialDrive;
        q *= PolynomialScale;
        curve = KneePolynomial;
        break;
    case CurveParabola:
        q *= 0.5;
        curve = KneeParabola;
        break;
    case CurveRational: curve = KneeRational; break;
    case CurveTanh:
        p *= pi;
        q /= pi;
        curve = KneeTanh;
        break;
    case CurveTanhApproximation:
        p *= 3.0;
        q /= 3.0;
        curve = KneeTanhApproximation;
        break;
    case CurveArcTangent:
        p *= 2.0 * pi;
        q /= 2.0 * pi;
        curve = KneeArcTangent;
        break;
    default: curve = KneeIdentity; break;
    }
    drive = p;
    scale = q;
    // Comes last because the curve reads the new drive and scale. Parabola with t = 0: drive 1,
    // scale 0.5, curve(1) = 0.5, so norm = 2 and Shape(0.5) = 0.375·2 = 0.75.
    norm = 1.0 / (curve(*this, 1.0 - t) + t);
}

double KSoftSaturation::Shape(double x) const
{
    const double m = std::fabs(x);
    if (m < threshold)
        return x * norm;
    if (m < 1.0)
    {
        const double y = (curve(*this, m - threshold) + threshold) * norm;
        return x < 0.0 ? -y : y;
    }
    if (x > 0.0)
        return 1.0;
    if (x < 0.0)
        return -1.0;
    return 0.0;  // not a number
}

double KSoftSaturation::Transfer(double x) const
{
    const double y = Shape(x);
    // The even term is taken with the input held at the limit: it is 0 at ±1 and
    // would otherwise grow with the square of an overload, turning the limiter
    // into an expander for inputs beyond full scale.
    const double held = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : (std::isnan(x) ? 0.0 : x));
    const double d = y - held;
    const double shaped = (y + d * d * even) * wet;
    // With dry at 0 the product is skipped, since an infinite x times 0 would turn the limited
    // value into not a number.
    return dry != 0.0 ? shaped + x * dry : shaped;
}

void KSoftSaturation::Process(float* data, int32_t n) const
{
    for (int32_t i = 0; i < n; ++i)
        data[i] = static_cast<float>(Transfer(static_cast<double>(data[i])));
}
