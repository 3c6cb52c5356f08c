#pragma once
// The window functions of the signal kit, over M = N - 1 (symmetric windows):
//   Hann      w[i] = 0.5 - 0.5 cos(2 pi i / M)
//   Blackman  w[i] = (alpha + 1)/2 - 0.5 cos(2 pi i / M) - (alpha / 2) cos(4 pi i / M)
//             (alpha = -0.16, kBlackmanStandardAlpha, gives 0.42 / 0.5 / 0.08)
//   Bartlett  w[i] = 1 - |2 i / M - 1| (0 at both ends, 1 at the centre for odd N)
// The values are computed in double and stored as float. A window of one point is 1.
// "Apply" multiplies the data in place by the window; "Generate" writes the window.

namespace KSignal
{

constexpr double kBlackmanStandardAlpha = -0.16;

void GenerateHann(float* dst, int n);
void GenerateBlackman(float* dst, int n, double alpha = kBlackmanStandardAlpha);
void GenerateBartlett(float* dst, int n);

void ApplyHann(float* data, int n);
void ApplyBlackman(float* data, int n, double alpha = kBlackmanStandardAlpha);
void ApplyBartlett(float* data, int n);

// Single values of the same windows, for index i of a window of n points.
double HannValue(int i, int n);
double BlackmanValue(int i, int n, double alpha = kBlackmanStandardAlpha);
double BartlettValue(int i, int n);

}  // namespace KSignal
