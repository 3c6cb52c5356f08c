// Unit values: numbers that know what they mean. Each changes only what its
// unit needs (display text, the reading of a typed number, sometimes the
// mapping to the normalized position, and the increments); the rest is the
// number's. A user types only the number, in the unit the text shows.
#pragma once

#include <cstdint>

#include "plugin/KValueNumber.h"

using KValueDouble = KValueNumber<double, double, 0, 0>;
using KValueFloat = KValueNumber<float, double, 0, 0>;
using KValueInt = KValueNumber<int, int, 1, 0>;

// A gain in dB, shown as "+1.50 dB".
class KValueGain : public KValueDouble
{
public:
    KValueGain() : KValueGain(KValueVariable<double>(), 0.0, 100.0) {}
    KValueGain(const KValueVariable<double>& variable, double minimum, double maximum);
};

// An amplitude factor (1 = 0 dB) shown in decibels; typed in dB.
class KValueVolume : public KValueDouble
{
public:
    KValueVolume() : KValueVolume(KValueVariable<double>(), 0.0, 100.0) {}
    KValueVolume(const KValueVariable<double>& variable, double minimum, double maximum);
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// -1 (left) .. 0 (centre) .. 1 (right); typed in percent (-50: 50 % left).
class KValuePan : public KValueDouble
{
public:
    KValuePan() : KValuePan(KValueVariable<double>(), 0.0, 100.0) {}
    KValuePan(const KValueVariable<double>& variable, double minimum, double maximum);
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// A plain number shown with a sign and two decimals.
class KValuePitch : public KValueDouble
{
public:
    KValuePitch() : KValuePitch(KValueVariable<double>(), 0.0, 100.0) {}
    KValuePitch(const KValueVariable<double>& variable, double minimum, double maximum);
};

// A fraction (1 = 100 %), typed in percent.
class KValuePercents : public KValueDouble
{
public:
    KValuePercents() : KValuePercents(KValueVariable<double>(), 0.0, 100.0) {}
    KValuePercents(const KValueVariable<double>& variable, double minimum, double maximum)
        : KValueDouble(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// The same in single precision.
class KValuePercentsF : public KValueFloat
{
public:
    KValuePercentsF() : KValuePercentsF(KValueVariable<float>(), 0.0f, 100.0f) {}
    KValuePercentsF(const KValueVariable<float>& variable, float minimum, float maximum)
        : KValueFloat(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// Seconds shown and typed in milliseconds.
class KValueTimeMS : public KValueDouble
{
public:
    KValueTimeMS() : KValueTimeMS(KValueVariable<double>(), 0.0, 100.0) {}
    KValueTimeMS(const KValueVariable<double>& variable, double minimum, double maximum);
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// A fraction of a full turn, shown and typed in degrees.
class KValueDegreesFrom01 : public KValueDouble
{
public:
    KValueDegreesFrom01() : KValueDegreesFrom01(KValueVariable<double>(), 0.0, 100.0) {}
    KValueDegreesFrom01(const KValueVariable<double>& variable, double minimum, double maximum)
        : KValueDouble(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// Hertz on a linear knob.
class KValueFrequencyLinear : public KValueDouble
{
public:
    KValueFrequencyLinear() : KValueFrequencyLinear(KValueVariable<double>(), 0.0, 100.0) {}
    KValueFrequencyLinear(const KValueVariable<double>& variable, double minimum, double maximum)
        : KValueDouble(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
};

// The decimal logarithm of hertz; typed in hertz.
class KValueFrequencyLog : public KValueDouble
{
public:
    KValueFrequencyLog() : KValueFrequencyLog(KValueVariable<double>(), 0.0, 100.0) {}
    KValueFrequencyLog(const KValueVariable<double>& variable, double minimum, double maximum)
        : KValueDouble(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    // A number <= 0 (or none) leaves the value and answers false.
    bool ParseValue(const KString& text) override;
};

// Hertz on a logarithmic knob: a step is the same fraction of an octave everywhere.
class KValueFrequency : public KValueNumber<double, double, 0, 1>
{
public:
    using Base = KValueNumber<double, double, 0, 1>;
    KValueFrequency() : KValueFrequency(KValueVariable<double>(), 0.0, 100.0) {}
    KValueFrequency(const KValueVariable<double>& variable, double minimum, double maximum);
    void LoadDescription(const KXMLItem& element) override;
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
    // 1 when minimum = maximum; otherwise the logarithmic position, not limited
    // to [0, 1] (a value that is not positive reports 0).
    double GetNormalized() const override;
    bool SetNormalized(double x) override;

    double logMinimum;
    double logMaximum;

private:
    double FrequencyAt01(double x) const;
};

// A shape number 0..15 with fraction, shown as a mix of two shape names.
class KValueSignalGeneratorShape : public KValueDouble
{
public:
    KValueSignalGeneratorShape() : KValueSignalGeneratorShape(KValueVariable<double>(), 0.0, 100.0) {}
    KValueSignalGeneratorShape(const KValueVariable<double>& variable, double minimum, double maximum)
        : KValueDouble(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    // The mix at 15 x, whatever the range.
    KContentDataRef GetContentFrom01(double x) const override;
};

// A number snapped to whole multiples of a step by Validate.
class KValueStepDouble : public KValueDouble
{
public:
    // Own storage, range 0..100, step 0.01 (increments those of the range).
    KValueStepDouble();
    KValueStepDouble(const KValueVariable<double>& variable, double step, double minimum, double maximum);
    void LoadDescription(const KXMLItem& element) override;
    // v = step x round-half-up(v / step), then limited; always sets assigned.
    // A step that is not positive and finite leaves the grid out.
    void Validate() override;

    void SetStep(double value);

    double step;
    double inverseStep;
};

// A fraction on a grid, shown and typed in percent.
class KValueStepPercents : public KValueStepDouble
{
public:
    KValueStepPercents() = default;
    KValueStepPercents(const KValueVariable<double>& variable, double step, double minimum, double maximum)
        : KValueStepDouble(variable, step, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
};

// A MIDI note number 0..127: 60 is "C5", 69 "A5". A number below 0 shows the
// empty text.
class KValueMIDINote : public KValueInt
{
public:
    KValueMIDINote() : KValueMIDINote(KValueVariable<int>(), 0, 127) {}
    KValueMIDINote(const KValueVariable<int>& variable, int minimum, int maximum)
        : KValueInt(variable, minimum, maximum)
    {
    }
    KString FormatValue() const override;
    // The note text of 0..127, the empty text for any other index.
    KContentDataRef GetStepContent(int index) const override;

    static KString NoteText(int64_t note);
};

// An exponent n shown as 2^n; typed as the number, read back as floor(log2 n).
// Exponents outside 0..62 show the empty text.
class KValue2Pow : public KValueInt
{
public:
    KValue2Pow() : KValue2Pow(KValueVariable<int>(), 0, 12) {}
    KValue2Pow(const KValueVariable<int>& variable, int minimum, int maximum) : KValueInt(variable, minimum, maximum) {}
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;

    KString PowerText(int64_t exponent) const;
};
