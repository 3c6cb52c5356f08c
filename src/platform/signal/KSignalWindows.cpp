/*
 * Each loop asks the matching value function for one window point in double and narrows it to
 * float, so a generated and an applied window agree point for point.
 */
#include "platform/signal/KSignalWindows.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <cmath>
#include <numbers>

namespace KSignal
{

double HannValue(int i, int n)
{
    // With n = 1 the division below would be 0.0 / 0 and give NaN.
    if (n <= 1)
        return 1.0;
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
}

double BlackmanValue(int i, int n, double alpha)
{
    if (n <= 1)
        return 1.0;
    const double x = 2.0 * std::numbers::pi * i / (n - 1);
    // With n = 5 and alpha = -0.16, i = 2 gives 0.42 + 0.5 + 0.08 = 1.
    return (alpha + 1.0) * 0.5 - 0.5 * std::cos(x) - alpha * 0.5 * std::cos(2.0 * x);
}

double BartlettValue(int i, int n)
{
    if (n <= 1)
        return 1.0;
    // The 2.0 keeps the division in double; n = 5 gives 0, 0.5, 1, 0.5, 0.
    return 1.0 - std::fabs(2.0 * i / (n - 1) - 1.0);
}

void GenerateHann(float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(HannValue(i, n));
}

void GenerateBlackman(float* dst, int n, double alpha)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(BlackmanValue(i, n, alpha));
}

void GenerateBartlett(float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(BartlettValue(i, n));
}

void ApplyHann(float* data, int n)
{
    for (int i = 0; i < n; ++i)
        data[i] *= static_cast<float>(HannValue(i, n));
}

void ApplyBlackman(float* data, int n, double alpha)
{
    for (int i = 0; i < n; ++i)
        data[i] *= static_cast<float>(BlackmanValue(i, n, alpha));
}

void ApplyBartlett(float* data, int n)
{
    for (int i = 0; i < n; ++i)
        data[i] *= static_cast<float>(BartlettValue(i, n));
}

}  // namespace KSignal
