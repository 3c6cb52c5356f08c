/*
 * Fills the inherited mark list for volume, decibel, frequency, percentage and integer scales.
 * Each variant turns its values into positions where 0 is the start and 1 the end of the axis, and
 * adds them in ascending order as the placement needs. The SetRange methods clear the old marks
 * first, so they can be called again, and an unusable range leaves the axis without marks.
 */
#include "ui/controls/KAxisRenderers.h"

#include <cmath>
#include <string>

#include "core/KException.h"

namespace
{
constexpr int32_t LabelFormat = KContentDataRef::ValueDisplayWord;

KContentDataRef Label(const std::string& text) { return KContentDataRef(KString::FromUTF8(text), LabelFormat); }

// The nearest integer, halves going up.
double RoundHalfUp(double x)
{
    // Differs from std::round for negative halves: -2.5 has floor -3 and remainder 0.5, so it
    // gives -2, not -3.
    const double whole = std::floor(x);
    return x - whole >= 0.5 ? whole + 1.0 : whole;
}

// Every step m, m + s, ... up to M at (v - m) / (M - m), with the label's suffix.
void FillSteps(KAxisRendererList& renderer, int32_t minimum, int32_t maximum, int32_t step, const char* suffix)
{
    renderer.ClearMarks();
    if (step <= 0 || maximum <= minimum)
        return;
    // Converted before subtracting, as the difference of two 32-bit limits can overflow. The
    // maximum gets a mark only when a step meets it: 0 to 100 by 30 ends with 90 at 0.9.
    const double span = double(maximum) - double(minimum);
    // 64-bit steps: a maximum near the top of the range must not wrap the loop.
    for (int64_t v = minimum; v <= maximum; v += step)
        renderer.AddMark((double(v) - double(minimum)) / span, Label(std::to_string(v) + suffix));
}
}  // namespace

KAxisRendererVolumedB::KAxisRendererVolumedB(int32_t topdB)
{
    SetGridForHidden(true);
    // Minus infinity stands for silence where the word does not fit.
    AddMark(0.0, KContentDataRef(KTranslate(KString("silence")), LabelFormat), Label("-\xE2\x88\x9E"));
    // The position is the square root of the amplitude relative to the top, which gives quiet
    // levels more room. With a top of 0, -12 dB has amplitude 0.251 and sits at about 0.5. The top
    // itself is labelled only if steps of 6 from -120 reach it.
    for (int64_t d = -120; d <= topdB; d += 6)
        AddMark(std::sqrt(std::pow(10.0, (double(d) - double(topdB)) / 20.0)), Label(std::to_string(d) + " dB"),
                Label(std::to_string(d)));
}

KAxisRendererVolumedBValues::KAxisRendererVolumedBValues(double minimum, double maximum, int32_t step, bool withUnit)
{
    SetRange(minimum, maximum, step, withUnit);
}

void KAxisRendererVolumedBValues::SetRange(double minimum, double maximum, int32_t step, bool withUnit)
{
    ClearMarks();
    if (step <= 0 || !std::isfinite(minimum) || !std::isfinite(maximum) || maximum <= minimum)
        return;
    const double loReal = RoundHalfUp(minimum), hiReal = RoundHalfUp(maximum);
    // Beyond 32 bits the step loop would run for ever; such a range has no readable scale.
    if (loReal < -2147483648.0 || hiReal > 2147483647.0)
        return;
    int64_t lo = int64_t(loReal);
    const int64_t hi = int64_t(hiReal);
    // Moves the start to a multiple of the step so that zero gets a label: -10 with step 4 becomes
    // -8, then -4, 0, 4. The division truncates towards zero, so the start never drops below the
    // rounded minimum.
    if (lo < 0 && hi >= 0)
        lo = step * (lo / step);
    for (int64_t v = lo; v <= hi; v += step)
    {
        // The last value is set to exactly 1, because rounding can push it past the end: with a
        // range of 0 to 11.6 the label 12 would land at 1.034. Place also recognises the end label
        // by this value.
        const double position = v == hi ? 1.0 : (double(v) - minimum) / (maximum - minimum);
        if (withUnit)
            AddMark(position, Label(std::to_string(v) + " dB"), Label(std::to_string(v)));
        else
            AddMark(position, Label(std::to_string(v)));
    }
}

// The limits are base-10 logarithms of the frequency: with lo = 1 and hi = 5, 100 Hz sits at (2 -
// 1) / 4 = 0.25.
KAxisRendererFrequencyLog::KAxisRendererFrequencyLog(double lo, double hi)
{
    SetGridForHidden(true);
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo)
        return;
    static constexpr double Frequencies[10] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    static constexpr const char* Labels[10] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    static constexpr int32_t Subdivisions[9] = {3, 5, 1, 3, 5, 1, 3, 5, 1};
    const double span = hi - lo;
    for (int32_t k = 0; k < 10; ++k)
    {
        const double f = Frequencies[k];
        const double lf = std::log10(f);
        if (lf < lo - 1e-20 || lf > hi + 1e-20)
            continue;
        KAxisMark* mark = AddMark((lf - lo) / span, Label(Labels[k]));
        // The index test comes first, because Subdivisions has no entry for the last frequency,
        // which has no successor either.
        if (k >= 9 || Subdivisions[k] <= 1)
            continue;
        const int32_t n = Subdivisions[k];
        for (int32_t i = 1; i < n; ++i)
        {
            const double w = double(i) / double(n);
            // Divides evenly in hertz and takes the logarithm afterwards: between 20 and 50 in
            // three parts the minor lines are 30 and 40.
            const double g = (1.0 - w) * f + w * Frequencies[k + 1];
            mark->subValues.push_back((std::log10(g) - lo) / span);
        }
    }
}

KAxisRendererPercents::KAxisRendererPercents(int32_t minimum, int32_t maximum, int32_t step)
{
    SetRange(minimum, maximum, step);
}

void KAxisRendererPercents::SetRange(int32_t minimum, int32_t maximum, int32_t step)
{
    FillSteps(*this, minimum, maximum, step, "%");
}

KAxisRendererIntegers::KAxisRendererIntegers(int32_t minimum, int32_t maximum, int32_t step)
{
    SetRange(minimum, maximum, step);
}

void KAxisRendererIntegers::SetRange(int32_t minimum, int32_t maximum, int32_t step)
{
    FillSteps(*this, minimum, maximum, step, "");
}
