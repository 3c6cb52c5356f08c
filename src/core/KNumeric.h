// Small numeric and text routines shared by the signal and user-interface code:
// in-place linear resampling, colours from hexadecimal text, file extensions,
// the sine / tanh / atan curve functions of the curve shaper, and the band
// window's panel table.
#pragma once

#include <cstdint>

#include "core/KString.h"

// Stretches or shrinks the first n floats of values to m values by linear
// interpolation, in place, keeping the first and the last value. Nothing
// happens when m < 2, n = m or n <= 0; n = 1 fills all m values with the first.
// The buffer must hold max(n, m) floats.
void KResampleLinearInPlace(float* values, int n, int m);

// 'RRGGBBAA' (a text of exactly 8 characters) or 'RRGGBB' (any other length,
// alpha 255), read as hexadecimal up to the first character that is not a hex
// digit. The result is the pixel word whose bytes in memory are blue, green,
// red, alpha: blue | green << 8 | red << 16 | alpha << 24.
uint32_t KColorFromHexText(const KString& text);

// Replaces the extension of the path's last name by extension (given without
// the dot), or appends '.' and extension when that name has none:
// 'a/b.txt' + 'xml' = 'a/b.xml', 'a.d/b' + 'xml' = 'a.d/b.xml', '.profile' +
// 'txt' = '.txt'. Both '/' and '\' separate folders.
KString KReplaceFileExtension(const KString& path, const KString& extension);

// Curve functions: amplitude · F(scale · x).
double KCurveSine(double x, double scale, double amplitude);
double KCurveTanh(double x, double scale, double amplitude);
double KCurveAtan(double x, double scale, double amplitude);

// The factors the curve shaper uses for its shape types 0 (sine), 4 (tanh) and
// 6 (atan) at shape parameter x (clamped to 0..1): s = 1 / (1 - x), 1 at x = 1,
// and a = 1 - x. False (and nothing written) for the other types, which have
// curve functions of their own.
bool KCurveShaperFactors(int shapeType, double x, double& scale, double& amplitude);
// The value of shape type 0, 4 or 6 at position t for parameter x; t for other types.
double KCurveShaperValue(int shapeType, double x, double t);

// 1 for the band window panel indexes 0, 1, 3, 5, 7 and 9, 0 for every other
// index 0..15 and for indexes outside the table.
uint8_t KBandWindowPanelFlag(int index);
