#pragma once
// The axis renderers: each fills the mark list of a KAxisRendererList for one kind of scale, once
// at construction or when its range changes. Placing and painting are the list's own business.
// Every label is a single-line content (display value 24). A step of 0 or less, an empty or
// reversed range, or a range that is no finite number gives an empty list.
#include <cstdint>

#include "ui/controls/KAxisRendererList.h"

// Volume in dB on a square-root amplitude scale: "silence" at 0, then every 6 dB from -120 dB up
// to the top, at sqrt(10^(d/20) / 10^(top/20)). Hidden marks give grid lines. The compact labels
// are the plain numbers and minus infinity for silence.
class KAxisRendererVolumedB : public KAxisRendererList
{
public:
    explicit KAxisRendererVolumedB(int32_t topdB);
};

// Volume in dB on a linear dB scale: every step between the minimum and the maximum, both taken
// to the nearest integer (halves up); a range across 0 starts on a multiple of the step so that 0
// falls on a mark. The last mark sits at 1. Labels with the unit have the plain number as their
// compact label.
class KAxisRendererVolumedBValues : public KAxisRendererList
{
public:
    KAxisRendererVolumedBValues(double minimum, double maximum, int32_t step, bool withUnit);
    // [user-interface] Empties the list and fills it for the new range.
    void SetRange(double minimum, double maximum, int32_t step, bool withUnit);
};

// Frequency on a logarithmic scale between two decimal logarithms of frequencies in Hz: the main
// frequencies 20 Hz to 20 kHz that lie in the range, each with the minor positions up to the
// next main frequency (not limited to the range). Hidden marks give grid lines.
class KAxisRendererFrequencyLog : public KAxisRendererList
{
public:
    KAxisRendererFrequencyLog(double log10Lowest, double log10Highest);
};

// Every step from the minimum to the maximum, labelled "25%" and so on.
class KAxisRendererPercents : public KAxisRendererList
{
public:
    KAxisRendererPercents(int32_t minimum, int32_t maximum, int32_t step);
    // [user-interface] Empties the list and fills it for the new range.
    void SetRange(int32_t minimum, int32_t maximum, int32_t step);
};

// Every step from the minimum to the maximum, labelled with the plain number.
class KAxisRendererIntegers : public KAxisRendererList
{
public:
    KAxisRendererIntegers(int32_t minimum, int32_t maximum, int32_t step);
    // [user-interface] Empties the list and fills it for the new range.
    void SetRange(int32_t minimum, int32_t maximum, int32_t step);
};
