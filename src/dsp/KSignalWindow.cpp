/*
 * Computes window functions into a sample table, together with their sum and sum of squares, and
 * translates window types to names and back. Generate does the work: it sizes the table, fills it
 * by the formula of the type, optionally rewrites the first half, and only then takes the sums, so
 * that they describe the final samples. The Kaiser window also depends on kaiserAttenuation, which
 * has to be set before Generate.
 */
#include "dsp/KSignalWindow.h"

#include <cmath>
#include <numbers>

#include "core/KException.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"
#include "platform/signal/KSignalWindows.h"

namespace
{

// Indexed by the type's number, so the order has to follow KSignalWindowType.
const char* const windowTypeNames[KSignalWindowTypeCount] = {
    "Rectangular", "Hamming", "Hann", "Blackman", "Cosine", "Lanczos", "Bartlett", "Gauss", "Kaiser",
};

}  // namespace

KString KSignalWindowTypeName(int32_t type)
{
    if (type < 0 || type >= KSignalWindowTypeCount)
        return KString();
    return KString(windowTypeNames[type]);
}

// An unknown name returns false and leaves the type untouched.
bool KSignalWindowTypeFromName(const KString& text, KSignalWindowType& type)
{
    for (int32_t i = 0; i < KSignalWindowTypeCount; ++i)
        if (text == KString(windowTypeNames[i]))
        {
            type = static_cast<KSignalWindowType>(i);
            return true;
        }
    return false;
}

// Sums the squares of (x/2)^k / k!, with t holding the unsquared term. For x = 2 that is 1 + 1 +
// 0.25 + 0.028 + ..., about 2.28. It stops once a term no longer matters, or after 25.
double BesselI0(double x)
{
    const double h = x / 2.0;
    double sum = 1.0;
    double t = 1.0;
    for (int k = 1; k <= 25; ++k)
    {
        t = t * h / k;
        sum += t * t;
        if (t * t < 1e-8 * sum)
            break;
    }
    return sum;
}

KSignalWindow::~KSignalWindow() = default;

double KSignalWindow::KaiserBeta(double attenuation)
{
    // 60 dB gives 0.1102 · 51.3 = 5.65. Below 20 the result is 0, which makes the Kaiser window
    // flat at 1.
    return attenuation >= 20.0 ? 0.1102 * (attenuation - 8.7) : 0.0;
}

// The type and the Kaiser attenuation survive.
void KSignalWindow::Release()
{
    samples.Clear();
    size = 0;
    sum = 0.0f;
    sumOfSquares = 0.0f;
}

void KSignalWindow::Generate(int32_t n, int32_t t, bool complementary)
{
    // Every formula divides by n - 1 (or by the centre); a shorter window has none.
    if (n < 2)
        KRaise("Invalid signal window length.");

    type = t;
    size = n;
    if (samples.Count() > n)
        samples.Truncate(n);
    else if (samples.Count() < n)
        samples.AddRepeated(n - samples.Count(), 0.0f);
    sum = 0.0f;
    sumOfSquares = 0.0f;

    float* w = samples.Items();
    const double m = static_cast<double>(n - 1);
    constexpr double pi = std::numbers::pi;
    switch (t)
    {
    case KSignalWindowRectangular: KSignal::Set(1.0f, w, n); break;
    case KSignalWindowHamming:
        for (int i = 0; i < n; ++i)
            w[i] = static_cast<float>(0.53836 - 0.46164 * std::cos(2.0 * pi * i / m));
        break;
    case KSignalWindowHann: KSignal::GenerateHann(w, n); break;
    case KSignalWindowBlackman: KSignal::GenerateBlackman(w, n, KSignal::kBlackmanStandardAlpha); break;
    case KSignalWindowCosine:
        for (int i = 0; i < n; ++i)
            w[i] = static_cast<float>(std::sin(pi * i / m));
        break;
    case KSignalWindowLanczos:
        // The argument is not multiplied by pi: the ends are sin(1).
        for (int i = 0; i < n; ++i)
        {
            const double x = 2.0 * i / m - 1.0;
            // An odd length has a sample exactly at the centre, where sin(x) / x would be 0 / 0;
            // its limit is 1.
            w[i] = std::fabs(x) < 1e-50 ? 1.0f : static_cast<float>(std::sin(x) / x);
        }
        break;
    case KSignalWindowBartlett: KSignal::GenerateBartlett(w, n); break;
    case KSignalWindowGauss:
    {
        const double c = m / 2.0;
        for (int i = 0; i < n; ++i)
        {
            // The standard deviation is 0.4 of the half length, so the ends lie at u = ±2.5 with a
            // level of 0.044.
            const double u = (i - c) / (0.4 * c);
            w[i] = static_cast<float>(std::exp(-0.5 * u * u));
        }
        break;
    }
    case KSignalWindowKaiser:
    {
        // Centred on n/2, not on (n - 1)/2.
        const double beta = KaiserBeta(kaiserAttenuation);
        const double norm = 1.0 / BesselI0(beta);
        const double half = n / 2.0;
        const double nn = static_cast<double>(n) * n;
        for (int i = 0; i < n; ++i)
        {
            const double d = i - half;
            // At i = 0 the root's argument is 0; the guard below keeps a rounding error from
            // making it negative.
            const double r = 1.0 - 4.0 * d * d / nn;
            w[i] = static_cast<float>(BesselI0(beta * std::sqrt(r > 0.0 ? r : 0.0)) * norm);
        }
        break;
    }
    default: KRaise("Unknown signal window type.");
    }

    // Makes w[i] + w[i + half] equal 1, so copies shifted by half add up to a constant. The loop
    // reads only samples it never writes. With an odd length the last sample has no partner and
    // stays: for n = 5, w[4].
    if (complementary)
    {
        const int half = n / 2;
        for (int i = 0; i < half; ++i)
            w[i] = 1.0f - w[i + half];
    }

    sum = KFloatArraySum(w, n);
    sumOfSquares = KSignal::DotProduct(w, w, n);
}
