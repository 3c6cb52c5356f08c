// Unit texts: the short texts that knobs, edit fields, host displays, meters
// and graph axes show for a number in some unit (decibels, hertz, notes,
// milliseconds, percents, pan, degrees, shape mixes, filter slopes,
// durations), and the reader of number pairs such as "800,600".
//
// Free functions without state; none raises. Numbers never go through the C
// locale, so a host running with a comma locale shows the same texts.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KGraphEditor;

// ---------------------------------------------------------------- shared helpers

// floor(y), plus 1 when y - floor(y) >= 0.5. Saturates at the int64 limits
// (NaN gives 0) so that a wild input never becomes undefined behaviour.
int64_t KRoundHalfUp(double y);

// The frequency of note number 60 ("C5"): 440 x 2^0.25 Hz.
extern const double KReferenceNoteFrequency;

// "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B".
extern const char* const KNoteNames[12];
// The name of a semitone; any integer is taken modulo 12 (negatives too).
KString KNoteNameOfSemitone(int64_t semitone);

// The sixteen signal-generator shape names ("Exponencial" .. "Mess"). Every
// name reads as the empty text until the envelope shape library has filled
// the table (KFillSignalGeneratorShapeNames, called when it is built); an
// index outside 0..15 always gives the empty text.
constexpr int KSignalGeneratorShapeCount = 16;
KString KSignalGeneratorShapeName(int index);
// [any thread] Idempotent.
void KFillSignalGeneratorShapeNames();
bool KSignalGeneratorShapeNamesFilled();

// Filter types of the slope texts: 11 types, 0..10.
constexpr int KFilterSlopeTypeCount = 11;
// The name of a filter type ("Peak" .. "All-pass"); empty outside 0..10.
KString KFilterSlopeTypeName(int type);
// dB per octave per order of a filter type (0, 6 or 12); 0 outside 0..10.
int KFilterSlopeDecibelsPerOctave(int type);

// ---------------------------------------------------------------- unit texts

// Amplitude factor g: "silence" when |g| < 1e-50; else x = 20 log10(g) as
// "{0;.2} dB" when |x| < 10, "{0;.1} dB" otherwise.
KString KFormatDecibels(double gain);
// The same without " dB".
KString KFormatDecibelsNoUnit(double gain);

// "0 Hz", "{0;.4} Hz", "{0;.2} Hz", "{0;.1} Hz", "{0} Hz" (integer, half up)
// or "{0;.1} kHz" by the magnitude of f.
KString KFormatFrequency(double frequency);
// KFormatFrequency(10^x).
KString KFormatFrequencyFromLog(double logFrequency);

// The note nearest to f ("A4" for 440 Hz); the empty text below note -1200.
KString KFormatNoteName(double frequency);
// The note and its deviation: "A4 (0 cents)", "A4 (+20 cents)".
KString KFormatNoteFromFrequency(double frequency);

// Seconds shown in milliseconds: "0 ms", "0.050 ms", "16 ms" ...
KString KFormatTimeMS(double seconds);

// A fraction shown in percent: "{0.2}%" below 1 %, "{0.1}%" otherwise.
KString KFormatPercents(double fraction);

// -1 .. 1: "center", "{0}% left", "{0}% right" (truncated toward zero).
KString KFormatPan(double pan);

// A fraction of a turn: "90° (25.0%)"; "0° (0%)" at 0.
KString KFormatDegrees(double fraction);

// A shape number 0..15 with fraction: "70% Sine, 30% Harmonics", or one
// shape name when the mix is whole.
KString KFormatPercentPair(double shape);

// "Low-pass<separator>(24 dB/oct)" for a type with a slope, only the name
// otherwise; a type outside 0..10 gives the empty text. `unused` is not read.
KString KFormatFilterSlope(int type, int unused, int order, const KString& separator);

// "{0} days, {1} hours", "{0} hours, {1} min" or "{0} min, {1} sec", each
// format translated before use.
KString KFormatDuration(int64_t seconds);

// "a,b" or "a;b" into two numbers; a missing number gives 0.
void KParseNumberPair(const KString& text, double& first, double& second);

// ---------------------------------------------------------------- graph axes

// The text functions of a graph editor's axes: (result, editor, x) -> result.
// The editor is not read. The graph editor's own statics forward here.
using KGraphTextFunction = KString& (*)(KString& result, KGraphEditor* editor, double x);
// KFormatPercents(x): the default of both axes.
KString& KGraphFormatPercents(KString& result, KGraphEditor* editor, double x);
// "{+0.2} dB" with x.
KString& KGraphFormatGainDB(KString& result, KGraphEditor* editor, double x);
// KFormatFrequencyFromLog(x).
KString& KGraphFormatFrequencyFromLog(KString& result, KGraphEditor* editor, double x);
