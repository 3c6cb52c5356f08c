/*
 * Turns stored numbers into unit texts and typed numbers back into stored ones, on top of a number
 * class that holds the range, format and increments. Display starts from the variable, or from a
 * position x turned into a number, and GetContentFrom01 builds its text without touching the
 * variable. Typing runs the other way: read the number, convert it to the stored unit, Set,
 * Validate, then compare with the earlier value to report a change. Constructors pick increments
 * only after the base has its range, because SetIncrements reads minimum and maximum.
 */
#include "plugin/KUnitValues.h"

#include <cmath>

#include "plugin/KUnitText.h"

namespace
{
// The single-precision constants of the increments, widened.
constexpr double F0_0004 = static_cast<double>(0.0004f);
constexpr double F0_001 = static_cast<double>(0.001f);
// Widening keeps the single-precision error, so this lies slightly below 0.01. A range of 0..1,
// whose hundredth is 0.01, therefore does not count as below a threshold of F0_01.
constexpr double F0_01 = static_cast<double>(0.01f);
constexpr double F0_1 = static_cast<double>(0.1f);

// The increment pair, or the hundredth of the range and ten of it when that
// hundredth lies below the threshold (a threshold of 0: never).
template <class V>
void SetIncrements(V& value, double increment, double largest, double threshold)
{
    double r = (static_cast<double>(value.maximum) - static_cast<double>(value.minimum)) * 0.01;
    // A short range shrinks both steps. A volume range of 0..0.02 gives r = 0.0002, below 0.0004,
    // so the pair becomes 0.0002 and 0.002; with 0..1, r is 0.01 and the given pair stays.
    if (r < threshold)
    {
        increment = r;
        largest = 10.0 * r;
    }
    value.increment = KNumberFromDouble<typename V::ValueType>(increment);
    value.largestIncrement = KNumberFromDouble<typename V::ValueType>(largest);
}

// The leading number of a typed text times a factor becomes the value; a text
// that reads as no number at all (NaN) changes nothing.
template <class V>
bool ParseScaled(V& value, const KString& text, double factor)
{
    double t = KStringUtils::TextToDouble(text);
    if (std::isnan(t))
        return false;
    auto before = value.variable.Value();
    value.variable.Set(KNumberFromDouble<typename V::ValueType>(t * factor));
    // Validate must run before the comparison: a typed number that it brings back to the old value
    // then counts as no change.
    value.Validate();
    return value.variable.Value() != before;
}

template <class V>
double LinearAt01(const V& value, double x)
{
    // Both limits are widened before subtracting, so an int range cannot overflow. x is not
    // limited: 0 gives minimum, 1 gives maximum, and values outside go past them.
    return static_cast<double>(value.minimum) +
           (static_cast<double>(value.maximum) - static_cast<double>(value.minimum)) * x;
}

KContentDataRef Content(const KString& text) { return KContentDataRef(text, KContentDataRef::ValueDisplayWord); }

// floor(y) + 1 when y - floor(y) >= 0.5, in doubles (no integer range limit).
double RoundHalfUpDouble(double y)
{
    // floor makes halves go up for negatives too: -2.5 has floor -3 and a remainder of 0.5, which
    // gives -2.
    double f = std::floor(y);
    return y - f >= 0.5 ? f + 1.0 : f;
}
}  // namespace

// ---------------------------------------------------------------- gain, volume, pan, pitch

KValueGain::KValueGain(const KValueVariable<double>& variable, double minimum, double maximum)
    : KValueDouble(variable, minimum, maximum)
{
    format = "{+0.2} dB";
}

KValueVolume::KValueVolume(const KValueVariable<double>& variable, double minimum, double maximum)
    : KValueDouble(variable, minimum, maximum)
{
    SetIncrements(*this, F0_0004, F0_1, F0_0004);
}

KString KValueVolume::FormatValue() const { return KFormatDecibels(variable.Value()); }

KContentDataRef KValueVolume::GetContentFrom01(double x) const
{
    // x runs evenly over the amplitude, not over the decibels: in a range of 0..1, x = 0.5 is the
    // factor 0.5 and reads "-6.02 dB".
    return Content(KFormatDecibels(LinearAt01(*this, x)));
}

bool KValueVolume::ParseValue(const KString& text)
{
    double t = KStringUtils::TextToDouble(text);
    if (std::isnan(t))
        return false;
    double before = variable.Value();
    // Inverse of 20 log10(g): a typed -6 stores about 0.501. The conversion is a power, so
    // ParseScaled with its plain factor does not fit here.
    variable.Set(std::pow(10.0, t * 0.05));
    Validate();
    return variable.Value() != before;
}

KValuePan::KValuePan(const KValueVariable<double>& variable, double minimum, double maximum)
    : KValueDouble(variable, minimum, maximum)
{
    SetIncrements(*this, F0_01, F0_1, F0_01);
}

KString KValuePan::FormatValue() const { return KFormatPan(variable.Value()); }

KContentDataRef KValuePan::GetContentFrom01(double x) const
{
    // The position is computed in single precision and KFormatPan truncates, so switching to
    // double can move a shown percent by one near a whole number. In -1..1, x = 0.25 gives -0.5,
    // "50% left".
    float min = static_cast<float>(minimum);
    float max = static_cast<float>(maximum);
    float p = min + (max - min) * static_cast<float>(x);
    return Content(KFormatPan(p));
}

bool KValuePan::ParseValue(const KString& text) { return ParseScaled(*this, text, 0.01); }

KValuePitch::KValuePitch(const KValueVariable<double>& variable, double minimum, double maximum)
    : KValueDouble(variable, minimum, maximum)
{
    format = "{0;+.02}";
    // Ranges narrower than about 10 get finer steps: -1..1 gives 0.02 and 0.2 instead of 0.1 and
    // 1.
    SetIncrements(*this, F0_1, 1.0, F0_1);
}

// ---------------------------------------------------------------- percents, time, degrees

KString KValuePercents::FormatValue() const { return KFormatPercents(variable.Value()); }

KContentDataRef KValuePercents::GetContentFrom01(double x) const
{
    return Content(KFormatPercents(LinearAt01(*this, x)));
}

bool KValuePercents::ParseValue(const KString& text) { return ParseScaled(*this, text, 0.01); }

KString KValuePercentsF::FormatValue() const { return KFormatPercents(variable.Value()); }

KContentDataRef KValuePercentsF::GetContentFrom01(double x) const
{
    return Content(KFormatPercents(LinearAt01(*this, x)));
}

bool KValuePercentsF::ParseValue(const KString& text) { return ParseScaled(*this, text, 0.01); }

KValueTimeMS::KValueTimeMS(const KValueVariable<double>& variable, double minimum, double maximum)
    : KValueDouble(variable, minimum, maximum)
{
    // The threshold of 0 keeps steps of 1 ms and 10 ms however short the range is; 0..0.05 s would
    // otherwise drop to 0.5 ms.
    SetIncrements(*this, F0_001, F0_01, 0.0);
}

KString KValueTimeMS::FormatValue() const { return KFormatTimeMS(variable.Value()); }

KContentDataRef KValueTimeMS::GetContentFrom01(double x) const { return Content(KFormatTimeMS(LinearAt01(*this, x))); }

bool KValueTimeMS::ParseValue(const KString& text) { return ParseScaled(*this, text, 0.001); }

KString KValueDegreesFrom01::FormatValue() const { return KFormatDegrees(variable.Value()); }

KContentDataRef KValueDegreesFrom01::GetContentFrom01(double x) const
{
    return Content(KFormatDegrees(LinearAt01(*this, x)));
}

// A typed 90 becomes 0.25 of a turn, which FormatValue shows as "90° (25.0%)".
bool KValueDegreesFrom01::ParseValue(const KString& text) { return ParseScaled(*this, text, 1.0 / 360.0); }

// ---------------------------------------------------------------- frequencies

KString KValueFrequencyLinear::FormatValue() const { return KFormatFrequency(variable.Value()); }

KString KValueFrequencyLog::FormatValue() const { return KFormatFrequencyFromLog(variable.Value()); }

KContentDataRef KValueFrequencyLog::GetContentFrom01(double x) const
{
    // The range already holds logarithms, so a linear mix is enough: in 1..3, x = 0.5 gives 2,
    // which is 100 Hz.
    return Content(KFormatFrequencyFromLog(LinearAt01(*this, x)));
}

bool KValueFrequencyLog::ParseValue(const KString& text)
{
    double t = KStringUtils::TextToDouble(text);
    // Written as a negated comparison so that NaN, for which t > 0.0 is false, is turned away
    // together with zero and negatives before log10 sees it.
    if (!(t > 0.0))
        return false;
    double before = variable.Value();
    variable.Set(std::log10(t));
    Validate();
    return variable.Value() != before;
}

KValueFrequency::KValueFrequency(const KValueVariable<double>& variable, double minimum, double maximum)
    : Base(variable, minimum, maximum), logMinimum(std::log10(minimum)), logMaximum(std::log10(maximum))
{
    // These steps are in hertz, not in logarithms. A range narrower than 100 Hz uses a hundredth
    // of itself instead of 1 Hz.
    SetIncrements(*this, 1.0, 100.0, 1.0);
}

// The cached logarithms must match the limits, so they are taken again after the base has loaded.
// Code that changes minimum or maximum directly has to refresh them too, or positions keep
// following the old range.
void KValueFrequency::LoadDescription(const KXMLItem& element)
{
    Base::LoadDescription(element);
    logMinimum = std::log10(minimum);
    logMaximum = std::log10(maximum);
}

// Equal steps of x multiply the frequency by equal factors: in 20..20000 Hz, x = 0.5 gives about
// 632 Hz. Both limits must be positive for the logarithms to be finite.
double KValueFrequency::FrequencyAt01(double x) const
{
    return std::pow(10.0, logMinimum + (logMaximum - logMinimum) * x);
}

KString KValueFrequency::FormatValue() const { return KFormatFrequency(variable.Value()); }

KContentDataRef KValueFrequency::GetContentFrom01(double x) const
{
    return Content(KFormatFrequency(FrequencyAt01(x)));
}

bool KValueFrequency::ParseValue(const KString& text) { return ParseScaled(*this, text, 1.0); }

double KValueFrequency::GetNormalized() const
{
    // An empty range would divide by zero below.
    if (minimum == maximum)
        return 1.0;
    // Inverse of FrequencyAt01: 200 Hz in 20..20000 is one decade out of three, so about 0.333.
    double x = (std::log10(variable.Value()) - logMinimum) / (logMaximum - logMinimum);
    // A value or range that is not positive has no logarithm; the host gets
    // a number all the same.
    if (std::isnan(x))
        return 0.0;
    // A value of 0 has the logarithm minus infinity and lands at position 0 here; an infinite
    // value lands at 1.
    if (std::isinf(x))
        return x > 0.0 ? 1.0 : 0.0;
    return x;
}

bool KValueFrequency::SetNormalized(double x)
{
    double v = FrequencyAt01(x);
    // The comparison is exact and made before Validate, so true means that the requested frequency
    // differed, even if Validate then moves it back. An equal value is still validated but not set
    // again.
    if (v == variable.Value())
    {
        Validate();
        return false;
    }
    variable.Set(v);
    Validate();
    return true;
}

// ---------------------------------------------------------------- shapes and grids

KString KValueSignalGeneratorShape::FormatValue() const { return KFormatPercentPair(variable.Value()); }

KContentDataRef KValueSignalGeneratorShape::GetContentFrom01(double x) const
{
    // Position 0.5 gives shape 7.5, an even mix of shapes 7 and 8.
    return Content(KFormatPercentPair(15.0 * x));
}

KValueStepDouble::KValueStepDouble()
    : KValueDouble(KValueVariable<double>(), 0.0, 100.0), step(0.01), inverseStep(100.0)
{
}

KValueStepDouble::KValueStepDouble(const KValueVariable<double>& variable, double stepValue, double minimum,
                                   double maximum)
    : KValueDouble(variable, minimum, maximum), step(0.0), inverseStep(0.0)
{
    // The increment never exceeds a hundredth of the range. In 0..1 a step of 0.001 gives
    // increments of 0.001 and 0.01, while a step of 0.1 gives 0.01 and 0.1.
    double r = (maximum - minimum) * 0.01;
    if (stepValue > r)
    {
        increment = r;
        largestIncrement = 10.0 * r;
    }
    else
    {
        increment = stepValue;
        // For a stepValue of 0 or below, ten times it is not larger, so stepValue itself is kept.
        largestIncrement = 10.0 * stepValue > stepValue ? 10.0 * stepValue : stepValue;
    }
    SetStep(stepValue);
}

// The two fields belong together, so change the step only through here. A step of 0 makes the
// inverse infinite, which Validate checks for. The stored value moves to the new grid only at the
// next Validate.
void KValueStepDouble::SetStep(double value)
{
    step = value;
    inverseStep = 1.0 / value;
}

void KValueStepDouble::LoadDescription(const KXMLItem& element)
{
    KValueDouble::LoadDescription(element);
    int index = element.FindAttribute("step");
    // Without the attribute the earlier step stays. A text that reads as NaN becomes the step as
    // well, and Validate then works without a grid.
    if (index >= 0)
    {
        double value = KStringUtils::TextToDouble(element.GetAttributeAt(index).value);
        SetStep(value);
    }
}

void KValueStepDouble::Validate()
{
    double v = variable.Value();
    // NaN has to go first, since it would pass both limit comparisons unchanged.
    if (std::isnan(v))
        v = std::isnan(defaultValue) ? minimum : defaultValue;
    if (std::isfinite(step) && step > 0.0 && std::isfinite(inverseStep))
    {
        // Snapping comes before limiting so that the limits win. With step 0.4 in 0..1, a value of
        // 1 becomes 3 steps, 1.2, and is cut back to 1, which is off the grid.
        double snapped = step * RoundHalfUpDouble(v * inverseStep);
        // A huge value times a large inverse can overflow; the unsnapped value is then limited
        // instead.
        if (std::isfinite(snapped))
            v = snapped;
    }
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    variable.Set(v);
}

KString KValueStepPercents::FormatValue() const { return KFormatPercents(variable.Value()); }

KContentDataRef KValueStepPercents::GetContentFrom01(double x) const
{
    return Content(KFormatPercents(LinearAt01(*this, x)));
}

// Validate is the grid version here, so with a step of 0.05 in 0..1 a typed 52 becomes 0.52 and is
// stored as 0.5.
bool KValueStepPercents::ParseValue(const KString& text) { return ParseScaled(*this, text, 0.01); }

// ---------------------------------------------------------------- MIDI notes and powers of two

KString KValueMIDINote::NoteText(int64_t note)
{
    // Without this check -1 would read "B0", the same as note 11, because division truncates
    // toward zero.
    if (note < 0)
        return KString();
    KString text = KNoteNameOfSemitone(note);
    text.Append(KStringUtils::IntToText(note / 12));
    return text;
}

KString KValueMIDINote::FormatValue() const { return NoteText(variable.Value()); }

KContentDataRef KValueMIDINote::GetStepContent(int index) const
{
    // The index is the note number itself; neither minimum nor a normalized position plays a part,
    // unlike in KValue::GetStepContent.
    if (index < 0 || index > 127)
        return Content(KString());
    return Content(NoteText(index));
}

KString KValue2Pow::PowerText(int64_t exponent) const
{
    // 2^62 is the largest power of two that int64_t can hold.
    if (exponent < 0 || exponent > 62)
        return KString();
    int64_t power = int64_t(1) << exponent;
    if (format.IsEmpty())
        return KStringUtils::IntToText(power);
    try
    {
        return KFormatterRef(format).ArgInt(power).GetText();
    }
    catch (const KException&)
    {
        // A format that the formatter rejects still shows the plain number.
        return KStringUtils::IntToText(power);
    }
}

KString KValue2Pow::FormatValue() const { return PowerText(variable.Value()); }

KContentDataRef KValue2Pow::GetContentFrom01(double x) const
{
    // Rounding picks the nearest exponent: in 0..12, x = 0.3 gives 3.6, so 4, and shows 16.
    return Content(PowerText(KRoundHalfUp(LinearAt01(*this, x))));
}

bool KValue2Pow::ParseValue(const KString& text)
{
    int64_t n = KStringUtils::TextToInt64(text);
    int exponent = 0;
    // Counts halvings, which rounds down to a power of two: 1000 takes nine to reach 1 and is
    // stored as 9, shown as 512. Numbers of 1 or less give exponent 0.
    while (n > 1)
    {
        n /= 2;
        ++exponent;
    }
    int before = variable.Value();
    variable.Set(exponent);
    Validate();
    return variable.Value() != before;
}
