// One band of the eight-band equalizer: the point part that the band graph
// drags (frequency, gain, enable, width) and the rest of the band (type,
// pass order, channel switches, harmonics), with its defaults, its range
// rules and its XML form as one "point" element.
//
// Units: frequencies as log10 Hz within KLogFrequencyMin .. KLogFrequencyMax,
// gains in dB within -24 .. 24, the width as a normalised q in 0 .. 1 with
// Q = 10 - 9.95·q^0.25.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "plugin/KUnitValues.h"

class KXMLStorage;

// log10 20 and log10 20000, computed once at load.
extern const double KLogFrequencyMin;
extern const double KLogFrequencyMax;

constexpr int32_t KEqualizerBandCount = 8;
constexpr int32_t KEqualizerHarmonicCount = 16;
constexpr double KEqualizerMaxGainDb = 24.0;
// The q of Q = 0.7071.
constexpr double KEqualizerDefaultQNorm =
    0.9339591174686935 * 0.9339591174686935 * 0.9339591174686935 * 0.9339591174686935;
// The range of Q that q spans.
constexpr double KEqualizerMinQ = 0.05;
constexpr double KEqualizerMaxQ = 10.0;
// Pass filters run order + 1 sections; the band window offers 0 .. 9.
constexpr int32_t KEqualizerMaxOrder = 9;
constexpr double KEqualizerMinSemitones = 1.0;
constexpr double KEqualizerMaxSemitones = 48.0;

// Q = 10 - 9.95·q^0.25 (q clamped to 0 .. 1).
double KEqualizerQFromNorm(double q);
// q = ((10 - Q) / 9.95)^4 with Q clamped to 0.05 .. 10 first, so every Q,
// typed or stored, lands in 0 .. 1 on the near side (a Q of 20 gives q = 0,
// Q 10, not q = 1). A Q that is not a number gives q = 1 (Q 0.05).
double KEqualizerNormFromQ(double Q);

// The part of a band that the band graph edits.
struct KEqualizerBandPoint
{
    double logFrequency = 3.0;  // the graph's x
    double gainDb = 0.0;        // the graph's y
    bool enabled = false;
    double q = KEqualizerDefaultQNorm;

    // "x", "y", "enabled" and "q" (the Q with 6 decimals) of the storage's
    // current element, both directions. Loading leaves x and y alone when they
    // are absent or not a finite number, reads a missing or unreadable
    // "enabled" as enabled and a missing or unreadable "q" as Q 0 (so Q 0.05);
    // the values are not clamped here (KEqualizerBand::Clamp does it).
    void Store(KXMLStorage& storage);
};

// A whole band.
struct KEqualizerBand : KEqualizerBandPoint
{
    int32_t type = 0;   // KAudioFilters::FilterType 0 .. 8
    int32_t order = 0;  // pass filters: order + 1 sections
    bool left = true;   // the per-channel switches are stored and shown only
    bool right = true;
    double harmonicsDepth = 0.0;       // -1 .. 1, gain factor per harmonic
    int32_t harmonicsMaxCount = 16;    // 1 .. 16
    double harmonicsSemitones = 12.0;  // 1 .. 48
    uint8_t harmonicEnabled[KEqualizerHarmonicCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    bool harmonicsLinear = false;

    // Display state of the band graph (not stored, not designed).
    double displayGain = 1.0;
    double displayWidthGain = 1.0;
    int32_t dragCounter = 0;
    bool highlighted = false;

    // Every field to its default; the frequency and the enable state of band
    // index (0 .. 7) as a fresh equalizer places them: log-spaced between 20 Hz
    // and 20 kHz, only index 4 enabled, index 0 a low shelf, index 7 a high
    // shelf. An index outside 0 .. 7 keeps the point defaults.
    void Reset(int32_t index);

    // Brings every field into its range: frequency, gain, q, type 0 .. 8,
    // order 0 .. 9, depth -1 .. 1, count 1 .. 16, semitones 1 .. 48, the
    // harmonic switches to 0 or 1. A value that is not a number gets the
    // field's default. Run after every load, paste and parse of outside data.
    void Clamp();

    // The point attributes, then "type", "Order", "Harmonics.Depth",
    // "Harmonics.MaxCount", "Harmonics.Semitones", "Harmonics.Linear", "L",
    // "R" and the child "Harmonics" with "Item0" .. "Item15"; attributes that
    // hold their default are removed when storing, absent ones read as the
    // default when loading (type: unchanged; an unknown type id reads as Peak).
    // Loading ends with Clamp.
    void Store(KXMLStorage& storage);

    double GetQ() const { return KEqualizerQFromNorm(q); }
    void SetQ(double Q) { q = KEqualizerNormFromQ(Q); }
};

// The editor's Q control over a band's q (0 .. 1, default Q 0.7071). Shows
// the Q with two decimals (or q in percent for a type whose Q is shown in
// percent: none is); a typed Q is clamped to 0.05 .. 10 and becomes q.
class KEqualizerValueQ : public KValueDouble
{
public:
    explicit KEqualizerValueQ(KEqualizerBand& band);

    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    // True when q moved.
    bool ParseValue(const KString& text) override;

private:
    KString FormatNorm(double q) const;

    KEqualizerBand* band;
};
