/*
 * Computes two sets of float tables, periodic waveforms and one-shot curves, and hands out
 * pointers into them. Build must run first: it fills the static arrays once and then raises a
 * flag. Many waveforms come from a quarter-period formula reflected into a full period, and many
 * curves are time reversals of others. KSplitIndexFraction turns a continuous shape position into
 * two neighbouring waveforms and a blend fraction.
 */
#include "dsp/KEnvelopeShapes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

namespace
{

constexpr int W = KEnvelopeShapes::WaveformLength;
constexpr int N = KEnvelopeShapes::CurveLength;
constexpr double Pi = std::numbers::pi;

float waveforms[KEnvelopeShapes::WaveformCount][W];
float curves[KEnvelopeShapes::CurveCount][N];
// The release store in Build pairs with the acquire load in IsBuilt: a thread that reads true also
// sees the finished tables.
std::atomic<bool> built{false};
std::once_flag buildOnce;

const char* const WaveformNames[KEnvelopeShapes::WaveformCount] = {
    "Exponencial",    "Triangle",     "Sine power 8",     "Sine power 4", "Sine square", "Sine", "Harmonics",
    "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",  "Rectangle",   "Saw",  "Full saw",
    "Noise",          "Mess",
};

double QuarterSine(double u) { return std::sin(Pi * u / 2.0); }

// One period that rises over the first quarter, falls back over the second and
// repeats negated.
template <class F>
void QuarterWave(float* w, F f)
{
    w[0] = w[W / 2] = static_cast<float>(f(0.0));
    for (int j = 1; j <= W / 4; ++j)
    {
        const float v = static_cast<float>(f(j / 2048.0));
        // With W = 8192, j = 1 writes f(1/2048) at 1 and 4095 and its negative at 4097 and 8191;
        // at j = 2048 both targets meet on the peak.
        w[j] = w[W / 2 - j] = v;
        w[W / 2 + j] = w[W - j] = -v;
    }
}

// m counts cycles per table; only a whole m ends where it began and so repeats without a jump.
double Harmonic(double m, int d) { return std::sin(m * 2.0 * Pi * d / W); }

void BuildWaveforms()
{
    QuarterWave(waveforms[0], [](double u) { return u * u * u * u; });
    QuarterWave(waveforms[1], [](double u) { return u; });
    QuarterWave(waveforms[2], [](double u) { return std::pow(QuarterSine(u), 8.0); });
    QuarterWave(waveforms[3], [](double u) { return std::pow(QuarterSine(u), 4.0); });
    QuarterWave(waveforms[4], [](double u) { return std::pow(QuarterSine(u), 2.0); });
    QuarterWave(waveforms[5], [](double u) { return QuarterSine(u); });
    for (int d = 0; d < W; ++d)
    {
        const float harmonics = static_cast<float>(0.5 * Harmonic(1, d) + 0.3 * Harmonic(2, d) + 0.1 * Harmonic(4, d));
        waveforms[6][d] = harmonics;
        waveforms[7][d] = static_cast<float>(harmonics + 0.05 * Harmonic(8, d) + 0.02 * Harmonic(16, d));
        waveforms[8][d] = static_cast<float>(0.3 * Harmonic(1, d) + 0.2 * Harmonic(1.1, d) + 0.2 * Harmonic(1.2, d) +
                                             0.2 * Harmonic(1.3, d) + 0.1 * Harmonic(1.4, d));
    }
    // The disharmonic period does not close: fade both of its ends.
    for (int i = 0; i < 1024; ++i)
    {
        // k is exactly 0 at the outermost samples and reaches 1 at the 1024th, so both ends of the
        // table meet at 0.
        const double k = i / 1023.0;
        waveforms[8][i] = static_cast<float>(waveforms[8][i] * k);
        waveforms[8][W - 1 - i] = static_cast<float>(waveforms[8][W - 1 - i] * k);
    }
    QuarterWave(waveforms[9], [](double u) { return std::sqrt(QuarterSine(u)); });
    QuarterWave(waveforms[10], [](double u) { return std::pow(QuarterSine(u), 0.2); });

    float* rect = waveforms[11];
    std::fill(rect, rect + W / 2, 1.0f);
    std::fill(rect + W / 2, rect + W, -1.0f);
    for (int i = 0; i < 16; ++i)
    {
        // Ramps of 16 samples soften the edges: sample 0 is 0, sample 15 is already 1, and each
        // half ends with the same ramp reversed.
        const float v = static_cast<float>(i / 15.0);
        rect[i] = rect[W / 2 - 1 - i] = v;
        rect[W / 2 + i] = rect[W - 1 - i] = -v;
    }
    for (int i = 0; i < W; ++i)
    {
        waveforms[12][i] = static_cast<float>(1.0 - i / 8192.0);
        waveforms[13][i] = static_cast<float>(1.0 - i / 4096.0);
    }
    uint32_t r = 0;
    for (int i = 0; i < W; ++i)
    {
        // The fixed seed and unsigned wraparound give the same noise on every run. The first r is
        // 2531011, whose bits 16 to 30 hold 38, so the first sample is about -0.998.
        r = r * 214013u + 2531011u;
        waveforms[14][i] = static_cast<float>(((r >> 16) & 32767u) * 2.0 / 32767.0 - 1.0);
    }
    uint32_t s = 0;
    for (int i = 0; i < W; ++i)
    {
        waveforms[15][i] = static_cast<float>(((s ^ 3437039906u) % 1000000u) * 0.000002 - 1.0);
        s += 1111917978u;
    }
}

template <class F>
void Curve(int index, F f)
{
    // Dividing by 1023 rather than 1024 puts the last sample exactly on x = 1.
    for (int i = 0; i < N; ++i)
        curves[index][i] = static_cast<float>(f(i / 1023.0, i));
}

// Reverses the partner in time, so the partner must be filled first; an earlier call would copy
// zeros.
void Mirror(int index, int partner)
{
    for (int i = 0; i < N; ++i)
        curves[index][i] = curves[partner][N - 1 - i];
}

// Makes k ramps, each restarting at 0, under a level that climbs from 0.8 to 1. For k = 2 and x =
// 0.75 the phase is 0.5 and the level 0.95. At x = 1 the phase wraps, so the last sample is 0.
double Wobble(double x, int k, double exponent) { return std::pow(std::fmod(k * x, 1.0), exponent) * (0.8 + 0.2 * x); }

void BuildCurves()
{
    Curve(0, [](double, int) { return 1.0; });
    Curve(1, [](double x, int) { return x; });
    Curve(3, [](double x, int) { return x * x; });
    Curve(5, [](double x, int) { return x * x * x * x; });
    Curve(7, [](double x, int) { return std::sqrt(x); });
    Curve(9, [](double x, int) { return std::pow(x, 0.25); });
    Curve(11, [](double x, int) { return 0.5 + 0.5 * std::sin(Pi * x - Pi / 2); });
    Curve(13, [](double x, int) { return std::pow(0.5 + 0.5 * std::cos(Pi * x - Pi / 2), 8.0); });
    // x = 0.5 falls between samples 511 and 512, so the index decides the jump and splits the
    // table evenly.
    Curve(15, [](double, int i) { return i < 512 ? 0.0 : 1.0; });
    for (int k = 2; k <= 16; k += 2)
        Mirror(k, k - 1);
    Curve(17, [](double x, int) { return 1.0 - std::fabs(2.0 * x - 1.0); });
    Curve(18, [](double x, int) { return 1.0 - (1.0 - std::fabs(2.0 * x - 1.0)); });
    Curve(19, [](double x, int) { return 0.5 + 0.5 * std::sin(2.0 * Pi * x - Pi / 2); });
    Curve(20, [](double x, int) { return 1.0 - (0.5 + 0.5 * std::sin(2.0 * Pi * x - Pi / 2)); });
    Curve(21, [](double x, int) { return std::pow(x, 1.6); });
    Curve(25, [](double x, int) { return std::pow(x, 0.625); });
    for (int k = 2; k <= 4; ++k)
    {
        // Fills 22 to 24 and 26 to 28; slots 21 and 25 hold the single ramps, without the climbing
        // level. The mirrors below need all eight.
        Curve(20 + k, [k](double x, int) { return Wobble(x, k, 1.6); });
        Curve(24 + k, [k](double x, int) { return Wobble(x, k, 0.625); });
    }
    for (int k = 0; k < 8; ++k)
        Mirror(29 + k, 21 + k);
}

}  // namespace

void KEnvelopeShapes::Build()
{
    std::call_once(buildOnce, [] {
        BuildWaveforms();
        BuildCurves();
        // Only complete tables count as built.
        built.store(true, std::memory_order_release);
    });
}

bool KEnvelopeShapes::IsBuilt() { return built.load(std::memory_order_acquire); }

const float* KEnvelopeShapes::GetWaveform(int index) { return waveforms[std::clamp(index, 0, WaveformCount - 1)]; }

const float* KEnvelopeShapes::GetCurve(int index) { return curves[std::clamp(index, 0, CurveCount - 1)]; }

KString KEnvelopeShapes::GetWaveformName(int index)
{
    if (!IsBuilt() || index < 0 || index >= WaveformCount)
        return KString();
    return KString(WaveformNames[index]);
}

KString KEnvelopeShapes::GetCurveName(int index)
{
    if (!IsBuilt() || index < 0 || index >= CurveCount)
        return KString();
    return KString(CurveNames[index]);
}

// Constant-initialised, so it is ready before any dynamic initialiser runs. The order must follow
// the slot numbers used in BuildCurves.
const char* const KEnvelopeShapes::CurveNames[CurveCount] = {
    "Default",         "Linear up",        "Linear down",       "Sqr up",          "Sqr down",        "4th up",
    "4th down",        "SqrRoot up",       "SqrRoot down",      "1/4th up",        "1/4th down",      "Sine up",
    "Sine down",       "Step left smooth", "Step right smooth", "Step left",       "Step right",      "Saw",
    "Saw down",        "Sine saw",         "Sine saw down",     "Wobble 1",        "Wobble 2",        "Wobble 3",
    "Wobble 4",        "Wobble 1",         "Wobble 2",          "Wobble 3",        "Wobble 4",        "Wobble 1 mirror",
    "Wobble 2 mirror", "Wobble 3 mirror",  "Wobble 4 mirror",   "Wobble 1 mirror", "Wobble 2 mirror", "Wobble 3 mirror",
    "Wobble 4 mirror",
};

double KSplitIndexFraction(double x, int& index)
{
    // The negated comparison also catches NaN, which fails every ordered comparison.
    if (!(x >= 0.0))
    {
        index = 0;
        return 0.0;
    }
    if (x >= 15.0)
    {
        // Fraction 1 selects waveform 15 in full while index + 1 stays inside the table. A
        // position of 5.25 takes the path below and gives 5 and 0.25.
        index = 14;
        return 1.0;
    }
    const double whole = std::floor(x);
    index = static_cast<int>(whole);
    return x - whole;
}
