/*
 * Builds the display texts for gains, frequencies, notes, times, pans, shapes and filter slopes,
 * mostly choosing the format from the size of the value. The note texts share NoteNumber and
 * OctaveOf, so name and octave come from the same rounded note. Shape names stay empty until
 * KFillSignalGeneratorShapeNames has run, and KFormatPercentPair depends on that call too. The
 * graph-axis functions at the end store their text in the caller's string and return it.
 */
#include "plugin/KUnitText.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KScanner.h"
#include "core/KStringUtils.h"

namespace
{
// trunc(y) toward zero, saturated; NaN gives 0.
int64_t TruncSaturated(double y)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(y))
        return 0;
    // The bound lies slightly under the int64 maximum of about 9.223e18, so whatever passes both
    // tests fits the cast.
    if (y >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (y <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(y);
}

// The order is the shape scale itself: KFormatPercentPair mixes entry i with entry i + 1, so
// moving a name changes what a shape value reads as.
const char* const SignalGeneratorShapeNames[KSignalGeneratorShapeCount] = {
    "Exponencial",    "Triangle",     "Sine power 8",     "Sine power 4", "Sine square", "Sine", "Harmonics",
    "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",  "Rectangle",   "Saw",  "Full saw",
    "Noise",          "Mess",
};
// The table is constant; this flag alone decides whether its names are handed out.
std::atomic<bool> gShapeNamesFilled{false};

struct FilterSlopeType
{
    const char* name;
    int decibelsPerOctave;
};
// The index is the filter type. Repeated names differ in slope, and a slope of 0 makes
// KFormatFilterSlope show the name alone.
const FilterSlopeType FilterSlopeTypes[KFilterSlopeTypeCount] = {
    {"Peak", 0},      {"Low-shelf", 0}, {"High-shelf", 0}, {"Low-pass", 12}, {"High-pass", 12}, {"Low-pass", 6},
    {"High-pass", 6}, {"Band-pass", 0}, {"Notch", 0},      {"All-pass", 12}, {"All-pass", 6},
};

// The note number of a frequency, or false when it has none (below note
// -1200, or a frequency whose logarithm is not a number).
bool NoteNumber(double frequency, double& exact, int64_t& note)
{
    // The reference frequency is note 60. For 440 Hz the logarithm is -0.25, which gives -3 + 60 =
    // 57: 57 % 12 = 9 is "A" and 57 / 12 = 4 is the octave, so "A4".
    exact = 12.0 * std::log2(frequency / KReferenceNoteFrequency) + 60.0;
    if (std::isnan(exact))
        return false;
    note = KRoundHalfUp(exact);
    // A frequency of 0 has a logarithm of minus infinity, which KRoundHalfUp saturates to the
    // int64 minimum, so it is turned away here.
    return note >= -1200;
}

// The octave of a note number n >= -1200: n / 12 rounded toward minus
// infinity, as (n + 1200) / 12 - 100 gives it (written so that no n overflows).
int64_t OctaveOf(int64_t note) { return note >= 0 ? note / 12 : (note + 1200) / 12 - 100; }

KString DecibelText(double gain, const char* smallFormat, const char* largeFormat)
{
    // Catches zero before the logarithm, which would give minus infinity.
    if (std::fabs(gain) < 1e-50)
        return KString("silence");
    // A gain of 0.5 is about -6.02 and takes the small format; 0.1 is -20 and takes the large one.
    double x = 20.0 * std::log10(gain);
    return KFormatterRef(std::fabs(x) < 10.0 ? smallFormat : largeFormat).ArgDouble(x).GetText();
}
}  // namespace

// ---------------------------------------------------------------- shared helpers

int64_t KRoundHalfUp(double y)
{
    if (std::isnan(y))
        return 0;
    if (y >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (y <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    double f = std::floor(y);
    int64_t r = static_cast<int64_t>(f);
    // Halves go up for both signs: 2.5 becomes 3 and -2.5 becomes -2. Comparing the remainder
    // avoids adding 0.5 to y, which can itself round a value just under one half up to 1.
    if (y - f >= 0.5)
        ++r;
    return r;
}

// 440 x 2^0.25, written out so that no start-up order can see it unset.
const double KReferenceNoteFrequency = 523.2511306011972;

const char* const KNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

KString KNoteNameOfSemitone(int64_t semitone)
{
    // The remainder takes the sign of the dividend, so note -1 gives -1 and needs the shift to 11,
    // "B".
    int64_t i = semitone % 12;
    if (i < 0)
        i += 12;
    return KString::FromLiteral(KNoteNames[i]);
}

KString KSignalGeneratorShapeName(int index)
{
    if (index < 0 || index >= KSignalGeneratorShapeCount || !gShapeNamesFilled.load(std::memory_order_acquire))
        return KString();
    return KString::FromLiteral(SignalGeneratorShapeNames[index]);
}

void KFillSignalGeneratorShapeNames() { gShapeNamesFilled.store(true, std::memory_order_release); }

bool KSignalGeneratorShapeNamesFilled() { return gShapeNamesFilled.load(std::memory_order_acquire); }

KString KFilterSlopeTypeName(int type)
{
    if (type < 0 || type >= KFilterSlopeTypeCount)
        return KString();
    return KString::FromLiteral(FilterSlopeTypes[type].name);
}

int KFilterSlopeDecibelsPerOctave(int type)
{
    if (type < 0 || type >= KFilterSlopeTypeCount)
        return 0;
    return FilterSlopeTypes[type].decibelsPerOctave;
}

// ---------------------------------------------------------------- unit texts

KString KFormatDecibels(double gain) { return DecibelText(gain, "{0;.2} dB", "{0;.1} dB"); }

KString KFormatDecibelsNoUnit(double gain) { return DecibelText(gain, "{0;.2}", "{0;.1}"); }

KString KFormatFrequency(double frequency)
{
    // The magnitude picks the format, so negative values use the same steps. The limits are tested
    // before rounding: 9999.6 still takes the Hz branch and shows as "10000 Hz".
    double a = std::fabs(frequency);
    if (a < 0.00001)
        return KString("0 Hz");
    if (a < 1.0)
        return KFormatterRef("{0;.4} Hz").ArgDouble(frequency).GetText();
    if (a < 10.0)
        return KFormatterRef("{0;.2} Hz").ArgDouble(frequency).GetText();
    if (a < 100.0)
        return KFormatterRef("{0;.1} Hz").ArgDouble(frequency).GetText();
    if (a < 10000.0)
        return KFormatterRef("{0} Hz").ArgInt(KRoundHalfUp(frequency)).GetText();
    return KFormatterRef("{0;.1} kHz").ArgDouble(frequency * 0.001).GetText();
}

// The argument is a base-10 logarithm: 3 gives 1000, shown as "1000 Hz".
KString KFormatFrequencyFromLog(double logFrequency) { return KFormatFrequency(std::pow(10.0, logFrequency)); }

KString KFormatNoteName(double frequency)
{
    double exact;
    int64_t n;
    if (!NoteNumber(frequency, exact, n))
        return KString();
    KString text = KNoteNameOfSemitone(n);
    text.Append(KStringUtils::IntToText(OctaveOf(n)));
    return text;
}

KString KFormatNoteFromFrequency(double frequency)
{
    double exact;
    int64_t n;
    if (!NoteNumber(frequency, exact, n))
        return KString();
    // The cents are the distance to the rounded note, so they stay within -50 to 50. For 450 Hz
    // the result is A, octave 4 and 39 cents.
    return KFormatterRef("{0}{1} ({2+} cents)")
        .Arg(KNoteNameOfSemitone(n))
        .Arg(KStringUtils::IntToText(OctaveOf(n)))
        .ArgInt(KRoundHalfUp((exact - static_cast<double>(n)) * 100.0))
        .GetText();
}

KString KFormatTimeMS(double seconds)
{
    double a = std::fabs(seconds);
    if (a < 1e-50)
        return KString("0 ms");
    KString text;
    // Shorter times get more decimals so that they do not collapse to zero: 0.00005 s is 0.05 ms
    // with three decimals, while 0.25 s is a plain 250.
    if (a < 0.0001)
        text = KStringUtils::DoubleToText(1000.0 * seconds, 3);
    else if (a < 0.001)
        text = KStringUtils::DoubleToText(1000.0 * seconds, 2);
    else if (a < 0.01)
        text = KStringUtils::DoubleToText(1000.0 * seconds, 1);
    else
        text = KStringUtils::IntToText(KRoundHalfUp(1000.0 * seconds));
    text.Append(" ms");
    return text;
}

KString KFormatPercents(double fraction)
{
    // The limit applies to the fraction, so the finer format covers values below 1 percent.
    return KFormatterRef(std::fabs(fraction) < 0.01 ? "{0.2}%" : "{0.1}%").ArgDouble(100.0 * fraction).GetText();
}

KString KFormatPan(double pan)
{
    if (std::fabs(pan) < 1e-50)
        return KString("center");
    // The minus sign makes the shown number positive. Truncation means 0.999 reads 99 and 100
    // appears only at full deflection.
    if (pan < 0.0)
        return KFormatterRef("{0}% left").ArgInt(TruncSaturated(-100.0 * pan)).GetText();
    return KFormatterRef("{0}% right").ArgInt(TruncSaturated(100.0 * pan)).GetText();
}

KString KFormatDegrees(double fraction)
{
    KString degree = KString::FromChar(176);
    if (std::fabs(fraction) < 1e-50)
        return KFormatterRef("0{0} (0%)").Arg(degree).GetText();
    // The fraction is of a full turn: 0.25 gives 90 degrees and 25 percent.
    return KFormatterRef("{0}{1} ({2.1}%)")
        .ArgInt(KRoundHalfUp(360.0 * fraction))
        .Arg(degree)
        .ArgDouble(100.0 * fraction)
        .GetText();
}

KString KFormatPercentPair(double shape)
{
    int i;
    double r;
    // From 15 up, the pair is pinned to 14 and 15 with the full weight on the second, so i + 1
    // never leaves the table of 16.
    if (shape >= 15.0)
    {
        i = 14;
        r = 1.0;
    }
    else if (shape < 0.0 || std::isnan(shape))
    {
        i = 0;
        r = 0.0;
    }
    else
    {
        // A shape of 2.25 gives i = 2 and r = 0.25, which reads "75% Sine power 8, 25% Sine power
        // 4".
        i = static_cast<int>(shape);
        r = shape - i;
    }
    int64_t b = KRoundHalfUp(r * 100.0);
    if (b == 0)
        return KSignalGeneratorShapeName(i);
    // Rounding can reach 100 below the next whole shape: 2.997 gives b = 100, so the next name
    // stands alone instead of beside a 0% part.
    if (b == 100)
        return KSignalGeneratorShapeName(i + 1);
    return KFormatterRef("{0}% {1}, {2}% {3}")
        .ArgInt(100 - b)
        .Arg(KSignalGeneratorShapeName(i))
        .ArgInt(b)
        .Arg(KSignalGeneratorShapeName(i + 1))
        .GetText();
}

KString KFormatFilterSlope(int type, int /*unused*/, int order, const KString& separator)
{
    if (type < 0 || type >= KFilterSlopeTypeCount)
        return KString();
    const FilterSlopeType& t = FilterSlopeTypes[type];
    if (t.decibelsPerOctave == 0)
        return KString::FromLiteral(t.name);
    // The template puts the separator, argument 2, ahead of the slope. Type 3 with order 2 gives
    // 12 * 2 = 24 dB/oct; the product is widened first so it cannot overflow int.
    return KFormatterRef("{0}{2}({1} dB/oct)")
        .Arg(t.name)
        .ArgInt(static_cast<int64_t>(t.decibelsPerOctave) * order)
        .Arg(separator)
        .GetText();
}

KString KFormatDuration(int64_t seconds)
{
    // Only the two largest units are shown and the remainder is dropped: 90061 s gives 1 day and 1
    // hour, without its 1 minute and 1 second.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (days > 0)
        return KFormatterRef(KTranslate("{0} days, {1} hours")).ArgInt(days).ArgInt(rest / 3600).GetText();
    int64_t hours = rest / 3600;
    rest %= 3600;
    if (hours > 0)
        return KFormatterRef(KTranslate("{0} hours, {1} min")).ArgInt(hours).ArgInt(rest / 60).GetText();
    return KFormatterRef(KTranslate("{0} min, {1} sec")).ArgInt(rest / 60).ArgInt(rest % 60).GetText();
}

void KParseNumberPair(const KString& text, double& first, double& second)
{
    // Both results are zeroed before scanning, so no value from before the call is carried into
    // it.
    first = 0.0;
    second = 0.0;
    KScannerRef comma("{0},{1}", text);
    // The comma form is used only when both fields were found; any other text is tried with a
    // semicolon.
    if (comma.Get()->Found() == 2)
    {
        comma.ExtractDouble(first).ExtractDouble(second);
        return;
    }
    KScannerRef semicolon("{0};{1}", text);
    semicolon.ExtractDouble(first).ExtractDouble(second);
}

// ---------------------------------------------------------------- graph axes

KString& KGraphFormatPercents(KString& result, KGraphEditor* /*editor*/, double x)
{
    result = KFormatPercents(x);
    return result;
}

KString& KGraphFormatGainDB(KString& result, KGraphEditor* /*editor*/, double x)
{
    // The value is already in decibels, so it is printed directly, without the logarithm that
    // KFormatDecibels applies to a gain.
    result = KFormatterRef("{+0.2} dB").ArgDouble(x).GetText();
    return result;
}

KString& KGraphFormatFrequencyFromLog(KString& result, KGraphEditor* /*editor*/, double x)
{
    result = KFormatFrequencyFromLog(x);
    return result;
}
