/*
 * Turns a table of per-bin gains into a symmetric FIR kernel, and measures such a kernel.
 * FromGainTable runs an inverse FFT and centres the result on tap n/2; the other two methods rely
 * on that centre to pair the taps on either side of it.
 */
#include "equalizer/KEqualizerKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/KException.h"
#include "dsp/KFFT.h"

void KEqualizerKernel::FromGainTable(const float* gainTable, int32_t n, float* kernel)
{
    if (!KFFT::IsValidSize(n) || n > 32768)
        KRaise("Invalid FFT size.");
    // The real gains with zero imaginary parts: a real, even response.
    std::vector<float> spectrum(size_t(n), 0.0f);
    // Entries 0 and 1 both hold real values, the gains at DC and at half the rate, so the loop
    // over the other bins starts at 1.
    spectrum[0] = gainTable[0];
    spectrum[1] = gainTable[1];
    for (int32_t k = 1; k < n / 2; ++k)
        spectrum[size_t(2 * k)] = gainTable[2 * k];
    KFFT fft;
    fft.divideInverse = true;
    fft.SetSize(n);
    fft.Inverse(spectrum.data());
    const int32_t half = n / 2;
    // Moves the tap for time zero to the middle: with n = 8, spectrum[0] lands in kernel[4] and
    // spectrum[4] in kernel[0].
    for (int32_t i = 0; i < n; ++i)
        kernel[i] = spectrum[size_t((i + half) % n)];
}

double KEqualizerKernel::ZeroPhaseResponse(const float* kernel, int32_t n, double frequency, double sampleRate)
{
    if (n < 2 || !(sampleRate > 0.0))
        return 0.0;
    const int32_t half = n / 2;
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    // cos(ω·m) by the three-term recurrence.
    const double c1 = std::cos(w);
    // These are cos(0) and cos(ω). Each pass derives cos(ω·(m + 1)) from the last two values, so
    // no further cosine call is needed.
    double previous = 1.0, current = c1;
    double sum = kernel[half];
    for (int32_t m = 1; m < half; ++m)
    {
        sum += (double(kernel[half + m]) + double(kernel[half - m])) * current;
        const double next = 2.0 * c1 * current - previous;
        previous = current;
        current = next;
    }
    sum += double(kernel[0]) * current;  // the tap n/2 away, cos(ω·n/2)
    return sum;
}

double KEqualizerKernel::Asymmetry(const float* kernel, int32_t n)
{
    // Tap 0 has no partner and is left out, so the result for n = 2 is 0.
    double worst = 0.0;
    const int32_t half = n / 2;
    for (int32_t m = 1; m < half; ++m)
        worst = std::max(worst, std::fabs(double(kernel[half + m]) - double(kernel[half - m])));
    return worst;
}
