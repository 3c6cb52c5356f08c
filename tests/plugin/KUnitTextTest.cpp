/*
 * Pins down the exact texts that the formatting functions produce for levels, frequencies, notes,
 * times, percents, filters and durations, along with the parsing of number pairs. Most tests walk
 * a table of inputs and expected UTF-8 texts, with rows placed on both sides of the points where
 * the number of decimals or the unit changes. The signal generator shape names are shared state
 * that has to be filled before a text can contain them. The last tests repeat the calls under a
 * comma locale and with extreme numbers.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "common/KTestText.h"
#include "plugin/KUnitText.h"

namespace
{
using KTestText::U8;

struct TextCase
{
    double input;
    const char* expected;
};

const std::string Degree = "\xC2\xB0";

void EnsureShapeNames() { KFillSignalGeneratorShapeNames(); }
}  // namespace

// Halves go toward plus infinity, so -2.5 gives -2 while -2.6 gives -3. NaN becomes 0, and values
// beyond the 64-bit range stop at its ends, since converting them directly would be undefined.
TEST(KUnitText, RoundHalfUp)
{
    EXPECT_EQ(KRoundHalfUp(2.5), 3);
    EXPECT_EQ(KRoundHalfUp(2.4999), 2);
    EXPECT_EQ(KRoundHalfUp(-2.5), -2);
    EXPECT_EQ(KRoundHalfUp(-2.6), -3);
    EXPECT_EQ(KRoundHalfUp(15.625), 16);
    EXPECT_EQ(KRoundHalfUp(std::nan("")), 0);
    EXPECT_EQ(KRoundHalfUp(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(KRoundHalfUp(-1e300), std::numeric_limits<int64_t>::min());
}

TEST(KUnitText, ReferenceFrequencyIsFourFifthsOfAnOctaveAbove440)
{
    // A quarter of an octave is three semitones, which puts the reference at about 523.25 Hz. The
    // note tests below expect C5 for it.
    EXPECT_EQ(KReferenceNoteFrequency, 440.0 * std::pow(2.0, 0.25));
}

TEST(KUnitText, Decibels)
{
    // The text is 20 * log10(x), with two decimals below 10 dB in magnitude and one from there on:
    // 3.0 gives 9.54 and 0.31 gives -10.2. Inputs very close to zero on either side read as
    // silence, which avoids the logarithm of zero or of a negative number.
    const TextCase cases[] = {
        {1.0, "0.00 dB"},    {0.1, "-20.0 dB"}, {0.0, "silence"},   {1e-60, "silence"},
        {-1e-51, "silence"}, {2.0, "6.02 dB"},  {0.5, "-6.02 dB"},  {10.0, "20.0 dB"},
        {100.0, "40.0 dB"},  {3.0, "9.54 dB"},  {0.31, "-10.2 dB"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatDecibels(c.input)), c.expected) << c.input;
}

TEST(KUnitText, DecibelsWithoutUnit)
{
    EXPECT_EQ(U8(KFormatDecibelsNoUnit(1.0)), "0.00");
    EXPECT_EQ(U8(KFormatDecibelsNoUnit(0.1)), "-20.0");
    EXPECT_EQ(U8(KFormatDecibelsNoUnit(0.0)), "silence");
    EXPECT_EQ(U8(KFormatDecibelsNoUnit(2.0)), "6.02");
}

TEST(KUnitText, Frequency)
{
    // Decimals shrink as the magnitude grows: four below 1 Hz, two below 10, one below 100, then
    // whole hertz. The unit is chosen before rounding, so 9999.6 becomes "10000 Hz" while 10000.0
    // becomes "10.0 kHz". Whole hertz round half up, as 1234.5 and 1234.49 show. A small enough
    // input collapses to "0 Hz", but 0.00001 still takes the four-decimal form.
    const TextCase cases[] = {
        {9999.6, "10000 Hz"},  {10000.0, "10.0 kHz"},  {-50.0, "-50.0 Hz"},  {0.000001, "0 Hz"},
        {0.0, "0 Hz"},         {0.5, "0.5000 Hz"},     {5.0, "5.00 Hz"},     {99.94, "99.9 Hz"},
        {440.0, "440 Hz"},     {1234.5, "1235 Hz"},    {1234.49, "1234 Hz"}, {20000.0, "20.0 kHz"},
        {-2000.0, "-2000 Hz"}, {0.00001, "0.0000 Hz"}, {1.0, "1.00 Hz"},     {100.0, "100 Hz"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatFrequency(c.input)), c.expected) << c.input;
}

TEST(KUnitText, FrequencyFromLog)
{
    // The argument is the base-10 logarithm of the frequency, so 3.0 stands for 1000 Hz.
    EXPECT_EQ(U8(KFormatFrequencyFromLog(3.0)), "1000 Hz");
    EXPECT_EQ(U8(KFormatFrequencyFromLog(2.0)), "100 Hz");
    EXPECT_EQ(U8(KFormatFrequencyFromLog(std::log10(20000.0))), "20.0 kHz");
}

TEST(KUnitText, NoteNames)
{
    // The reference is note 60 and the octave is the note divided by 12, rounded down: 440 Hz lies
    // three semitones lower at note 57, which is 4 * 12 + 9, hence A4. Rounding toward zero
    // instead would put note -1 in octave 0. Zero and negative frequencies have no logarithm and
    // give an empty text.
    const double ref = KReferenceNoteFrequency;
    const TextCase cases[] = {
        {440.0, "A4"},
        {ref, "C5"},
        {ref / 2, "C4"},
        {466.1637615, "A#4"},
        {445.0, "A4"},
        {ref * std::pow(2.0, -61.0 / 12.0), "B-1"},      // note -1: the octave rounds toward minus infinity
        {ref * std::pow(2.0, -72.0 / 12.0), "C-1"},      // note -12
        {ref * std::pow(2.0, -1260.0 / 12.0), "C-100"},  // note -1200, the lowest with a text
        {ref * std::pow(2.0, -1261.0 / 12.0), ""},       // note -1201
        {0.0, ""},
        {-440.0, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatNoteName(c.input)), c.expected) << c.input;
}

TEST(KUnitText, NoteFromFrequency)
{
    EXPECT_EQ(U8(KFormatNoteFromFrequency(440.0)), "A4 (0 cents)");
    // The deviation is 1200 * log2(445 / 440), about 19.6 cents, shown as a whole number with its
    // sign. Zero carries no sign.
    EXPECT_EQ(U8(KFormatNoteFromFrequency(445.0)), "A4 (+20 cents)");
    EXPECT_EQ(U8(KFormatNoteFromFrequency(435.0)), "A4 (-20 cents)");
    EXPECT_EQ(U8(KFormatNoteFromFrequency(KReferenceNoteFrequency)), "C5 (0 cents)");
    EXPECT_EQ(U8(KFormatNoteFromFrequency(0.0)), "");
    EXPECT_EQ(U8(KFormatNoteFromFrequency(std::nan(""))), "");
}

TEST(KUnitText, Milliseconds)
{
    // Inputs are seconds. Below 0.1 ms the text has three decimals, below 1 ms two, below 10 ms
    // one, and from there on none: 0.005 s reads "5.0 ms" and 0.01 s reads "10 ms". The magnitude
    // picks the form, so -15.625 ms rounds to -16 just as 15.625 rounds to 16.
    const TextCase cases[] = {
        {0.00005, "0.050 ms"}, {0.5, "500 ms"},       {0.015625, "16 ms"}, {0.0, "0 ms"},
        {1e-60, "0 ms"},       {0.0005, "0.50 ms"},   {0.005, "5.0 ms"},   {0.01, "10 ms"},
        {-0.5, "-500 ms"},     {-0.015625, "-16 ms"}, {2.0, "2000 ms"},    {0.0001, "0.10 ms"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatTimeMS(c.input)), c.expected) << c.input;
}

TEST(KUnitText, Percents)
{
    // Magnitudes under 1% get two decimals and larger ones get one, so 0.001 reads "0.10%" and
    // 0.01 reads "1.0%".
    const TextCase cases[] = {
        {0.5, "50.0%"},     {0.001, "0.10%"}, {0.0, "0.00%"},  {1.0, "100.0%"},
        {-0.005, "-0.50%"}, {0.01, "1.0%"},   {0.25, "25.0%"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatPercents(c.input)), c.expected) << c.input;
}

TEST(KUnitText, Pan)
{
    // The percentage is cut off, not rounded: 0.999 gives 99% and only a full 1.0 gives 100%. The
    // side comes from the sign before the cut, so 0.004 is "0% right" and not "center".
    const TextCase cases[] = {
        {0.0, "center"},     {-0.5, "50% left"},  {0.25, "25% right"}, {-0.999, "99% left"}, {0.999, "99% right"},
        {1.0, "100% right"}, {-1.0, "100% left"}, {1e-60, "center"},   {0.004, "0% right"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatPan(c.input)), c.expected) << c.input;
    // Far outside the range: a number, never undefined behaviour.
    EXPECT_FALSE(KFormatPan(1e300).IsEmpty());
    EXPECT_FALSE(KFormatPan(-1e300).IsEmpty());
}

TEST(KUnitText, Degrees)
{
    // A full turn is 1.0, so 0.25 gives 90 degrees. Zero has its own short form, "(0%)", unlike
    // the "0.00%" of the percent text.
    EXPECT_EQ(U8(KFormatDegrees(0.0)), "0" + Degree + " (0%)");
    EXPECT_EQ(U8(KFormatDegrees(0.25)), "90" + Degree + " (25.0%)");
    EXPECT_EQ(U8(KFormatDegrees(0.5)), "180" + Degree + " (50.0%)");
    EXPECT_EQ(U8(KFormatDegrees(-0.25)), "-90" + Degree + " (-25.0%)");
}

TEST(KUnitText, ShapeNamesAreEmptyUntilFilled)
{
    // The names stay filled once any test has filled them, so the empty state can be checked only
    // if this test gets there first.
    if (!KSignalGeneratorShapeNamesFilled())
    {
        EXPECT_EQ(U8(KSignalGeneratorShapeName(5)), "");
        EXPECT_EQ(U8(KFormatPercentPair(5.0)), "");
    }
    KFillSignalGeneratorShapeNames();
    EXPECT_TRUE(KSignalGeneratorShapeNamesFilled());
    EXPECT_EQ(U8(KSignalGeneratorShapeName(0)), "Exponencial");
    EXPECT_EQ(U8(KSignalGeneratorShapeName(15)), "Mess");
    EXPECT_EQ(U8(KSignalGeneratorShapeName(16)), "");
    EXPECT_EQ(U8(KSignalGeneratorShapeName(-1)), "");
}

TEST(KUnitText, PercentPair)
{
    EnsureShapeNames();
    // The whole part picks a shape and the fraction, rounded to whole percents, mixes in the next
    // one: 5.3 is 70% of shape 5 and 30% of shape 6. A share that rounds to 0 or 100 leaves a
    // single name, which is why 0.004 and 14.996 show one shape while 0.005 shows two. Inputs are
    // held to 0..15, and NaN counts as 0.
    const TextCase cases[] = {
        {5.0, "Sine"},
        {5.3, "70% Sine, 30% Harmonics"},
        {15.0, "Mess"},
        {20.0, "Mess"},
        {14.996, "Mess"},
        {14.5, "50% Noise, 50% Mess"},
        {0.0, "Exponencial"},
        {-1.0, "Exponencial"},
        {0.004, "Exponencial"},
        {0.005, "99% Exponencial, 1% Triangle"},
        {std::nan(""), "Exponencial"},
        {std::numeric_limits<double>::infinity(), "Mess"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(U8(KFormatPercentPair(c.input)), c.expected) << c.input;
}

TEST(KUnitText, FilterSlopes)
{
    struct SlopeCase
    {
        int type;
        int order;
        const char* separator;
        const char* expected;
    };
    // Types 3, 4 and 9 gain 12 dB/oct per order, types 5, 6 and 10 gain 6: order 2 of type 3 gives
    // 24, order 3 of type 5 gives 18. The other named types have no slope and drop the separator
    // too. Types outside 0..10 must give an empty text without indexing the names.
    const SlopeCase cases[] = {
        {3, 2, " ", "Low-pass (24 dB/oct)"},
        {0, 2, " ", "Peak"},
        {4, 1, "", "High-pass(12 dB/oct)"},
        {5, 3, " ", "Low-pass (18 dB/oct)"},
        {6, 2, " ", "High-pass (12 dB/oct)"},
        {9, 1, " ", "All-pass (12 dB/oct)"},
        {10, 4, "/", "All-pass/(24 dB/oct)"},
        {1, 5, " ", "Low-shelf"},
        {2, 5, " ", "High-shelf"},
        {7, 5, " ", "Band-pass"},
        {8, 5, " ", "Notch"},
        {11, 2, " ", ""},
        {-1, 2, " ", ""},
        {1000000, 2, " ", ""},
    };
    for (const SlopeCase& c : cases)
        EXPECT_EQ(U8(KFormatFilterSlope(c.type, 99, c.order, c.separator)), c.expected) << c.type;
}

TEST(KUnitText, Durations)
{
    struct DurationCase
    {
        int64_t seconds;
        const char* expected;
    };
    // Just the two largest units appear and the rest is dropped: 90061 s is 1 day, 1 hour, 1
    // minute and 1 second, shown as "1 days, 1 hours". The unit words do not change for 1.
    const DurationCase cases[] = {
        {90061, "1 days, 1 hours"},  {3599, "59 min, 59 sec"},
        {0, "0 min, 0 sec"},         {3600, "1 hours, 0 min"},
        {86399, "23 hours, 59 min"}, {86400, "1 days, 0 hours"},
        {61, "1 min, 1 sec"},        {864000 + 7200, "10 days, 2 hours"},
    };
    for (const DurationCase& c : cases)
        EXPECT_EQ(U8(KFormatDuration(c.seconds)), c.expected) << c.seconds;
}

TEST(KUnitText, NumberPairs)
{
    struct PairCase
    {
        const char* text;
        double first;
        double second;
    };
    const PairCase cases[] = {
        {"3;4", 3, 4},         {"7", 7, 0}, {"800,600", 800, 600}, {"800;600", 800, 600},
        {"1.5,2.5", 1.5, 2.5}, {"", 0, 0},  {"a,b", 0, 0},         {"-2,-3.5", -2, -3.5},
    };
    for (const PairCase& c : cases)
    {
        // Both outputs start at 99, so a zero in the result proves the parser wrote it, even for
        // an empty text or a missing second number.
        double a = 99, b = 99;
        KParseNumberPair(KString::FromAscii(c.text), a, b);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

TEST(KUnitText, GraphAxisTexts)
{
    KString result;
    // Each function fills the caller's string and also returns the text. Positive gains get a plus
    // sign, zero gets none.
    EXPECT_EQ(U8(KGraphFormatGainDB(result, nullptr, 1.5)), "+1.50 dB");
    EXPECT_EQ(U8(KGraphFormatGainDB(result, nullptr, 0.0)), "0.00 dB");
    EXPECT_EQ(U8(KGraphFormatGainDB(result, nullptr, -2.0)), "-2.00 dB");
    EXPECT_EQ(U8(result), "-2.00 dB");
    EXPECT_EQ(U8(KGraphFormatPercents(result, nullptr, 0.5)), "50.0%");
    EXPECT_EQ(U8(KGraphFormatFrequencyFromLog(result, nullptr, 3.0)), "1000 Hz");
    KGraphTextFunction f = KGraphFormatPercents;
    EXPECT_EQ(U8(f(result, nullptr, 0.001)), "0.10%");
}

TEST(KUnitText, NoteNameOfSemitoneWrapsNegatives)
{
    EXPECT_EQ(U8(KNoteNameOfSemitone(0)), "C");
    EXPECT_EQ(U8(KNoteNameOfSemitone(-1)), "B");
    EXPECT_EQ(U8(KNoteNameOfSemitone(69)), "A");
    // The lowest 64-bit value, -2^63, leaves the same remainder by 12 as -8, semitone 4. It cannot
    // be negated without overflow, so wrapping must work on the remainder.
    EXPECT_EQ(U8(KNoteNameOfSemitone(std::numeric_limits<int64_t>::min())), U8(KNoteNameOfSemitone(-8)));
}

TEST(KUnitText, TextsDoNotFollowACommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string behind the returned
    // pointer.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Texts are made while the comma locale is active and compared after the old one is back, so
    // no other test inherits it. A formatter that followed the locale would write "6,02 dB".
    std::string decibels = U8(KFormatDecibels(2.0));
    std::string frequency = U8(KFormatFrequency(5.0));
    std::string time = U8(KFormatTimeMS(0.00005));
    double a = 0, b = 0;
    KParseNumberPair("1.5;2.5", a, b);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(decibels, "6.02 dB");
    EXPECT_EQ(frequency, "5.00 Hz");
    EXPECT_EQ(time, "0.050 ms");
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 2.5);
}

// Numbers from outside (a host, a preset) may be anything: every text function
// answers a text, reads no table out of bounds and never overflows.
TEST(KUnitText, WildNumbersGiveTexts)
{
    // Without the names the percent pair text would be empty and its table lookup would go
    // unchecked.
    KFillSignalGeneratorShapeNames();
    const double wild[] = {std::nan(""),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e308,
                           -1e308,
                           -1.0,
                           5e-324};
    for (double x : wild)
    {
        KString texts[] = {KFormatDecibels(x),         KFormatDecibelsNoUnit(x), KFormatFrequency(x),
                           KFormatFrequencyFromLog(x), KFormatNoteName(x),       KFormatNoteFromFrequency(x),
                           KFormatTimeMS(x),           KFormatPercents(x),       KFormatPan(x),
                           KFormatDegrees(x),          KFormatPercentPair(x)};
        // 1e308 written out in full has 309 digits, so 400 leaves room for decimals and a unit but
        // catches runaway output.
        for (const KString& text : texts)
            EXPECT_LT(text.Length(), 400) << x;
    }
    EXPECT_FALSE(KFormatDuration(std::numeric_limits<int64_t>::min()).IsEmpty());
    EXPECT_FALSE(KFormatDuration(std::numeric_limits<int64_t>::max()).IsEmpty());
    // Multiplying the largest int by 12 dB does not fit an int, so the slope needs a wider type.
    EXPECT_FALSE(KFormatFilterSlope(3, 0, std::numeric_limits<int>::max(), " ").IsEmpty());
}
