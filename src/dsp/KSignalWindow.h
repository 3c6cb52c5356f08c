// Analysis and crossfade windows: the values, their sum and sum of squares, and the
// type and length of the last generation, so owners regenerate only on a change.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObjectList.h"
#include "core/KString.h"

// Stored and shown by name (KSignalWindowTypeName).
enum KSignalWindowType : int32_t
{
    KSignalWindowRectangular = 0,
    KSignalWindowHamming = 1,
    KSignalWindowHann = 2,
    KSignalWindowBlackman = 3,
    KSignalWindowCosine = 4,
    KSignalWindowLanczos = 5,
    KSignalWindowBartlett = 6,
    KSignalWindowGauss = 7,
    KSignalWindowKaiser = 8,
};

constexpr int32_t KSignalWindowTypeCount = 9;

// "Rectangular", "Hamming", "Hann", "Blackman", "Cosine", "Lanczos", "Bartlett",
// "Gauss", "Kaiser"; empty for a value outside 0-8.
KString KSignalWindowTypeName(int32_t type);
// The type whose name equals text exactly; false (type untouched) for any other text.
bool KSignalWindowTypeFromName(const KString& text, KSignalWindowType& type);

// Modified Bessel function of the first kind of order 0 (series, at most 25 terms).
double BesselI0(double x);

class KSignalWindow : public KObject
{
public:
    static constexpr double DefaultKaiserAttenuation = 170.0;

    KSignalWindow() = default;
    ~KSignalWindow() override;
    KSignalWindow(const KSignalWindow&) = default;
    KSignalWindow& operator=(const KSignalWindow&) = default;

    // [host set-up] Fills n values of the type; with complementary set the first half
    // is rebuilt from the second, w[i] = 1 - w[i + n/2], so halves a window apart sum
    // to 1. Raises "Unknown signal window type." (code 0) for a type outside 0-8 (type
    // and size are stored and the sums are 0 by then) and "Invalid signal window
    // length." (code 0) for n < 2 (nothing changes).
    void Generate(int32_t n, int32_t type, bool complementary);
    // Frees the values; size 0.
    void Release();

    bool Is(int32_t n, int32_t t) const { return size == n && type == t; }
    const float* Data() const { return samples.Items(); }
    float operator[](int i) const { return samples[i]; }
    int32_t Count() const { return samples.Count(); }
    int32_t GetType() const { return type; }
    int32_t GetSize() const { return size; }
    float GetSum() const { return sum; }
    float GetSumOfSquares() const { return sumOfSquares; }
    double GetKaiserAttenuation() const { return kaiserAttenuation; }
    // Takes effect on the next Generate.
    void SetKaiserAttenuation(double decibels) { kaiserAttenuation = decibels; }
    // β of the Kaiser window for the attenuation: 0.1102·(A - 8.7) from 20 dB, else 0.
    static double KaiserBeta(double attenuation);

private:
    KList<float> samples;
    int32_t type = KSignalWindowRectangular;
    int32_t size = 0;
    float sum = 0.0f;
    float sumOfSquares = 0.0f;
    double kaiserAttenuation = DefaultKaiserAttenuation;
};
