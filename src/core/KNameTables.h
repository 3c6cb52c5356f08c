// The stored names of the equalizer's filter types and slopes, the envelope
// shapes and modes, and the plug-in's channel modes, with their keyword indexes:
// Name gives the text of a value, Parse the value of a text (case-insensitive;
// 0 for an empty or unknown text).
#pragma once

#include "core/KKeywordIndex.h"
#include "core/KString.h"

extern const char* const KFilterTypeNames[9];      // "Peak" .. "Notch"
extern const char* const KLowPassSlopeNames[11];   // "LP 6" .. "LP 120"
extern const char* const KHighPassSlopeNames[11];  // "HP 6" .. "HP 120"
extern const char* const KEnvelopeShapeNames[12];  // "Mode 1" .. "Sines"
extern const char* const KEnvelopeModeNames[2];    // "Mode 1", "Mode 2"
extern const char* const KChannelModeNames[8];     // "Left + Right" .. "Surround"

extern const KKeywordIndex<9> KFilterTypeIndex;
extern const KKeywordIndex<11> KLowPassSlopeIndex;
extern const KKeywordIndex<11> KHighPassSlopeIndex;
extern const KKeywordIndex<12> KEnvelopeShapeIndex;
extern const KKeywordIndex<2> KEnvelopeModeIndex;
extern const KKeywordIndex<8> KChannelModeIndex;

// Names of values; the empty text for a value outside the table.
KString KFilterTypeName(int type);
KString KLowPassSlopeName(int slope);
KString KHighPassSlopeName(int slope);
KString KEnvelopeShapeName(int shape);
KString KEnvelopeModeName(int mode);
KString KChannelModeName(int mode);

// Values of names.
int KParseFilterType(const KString& text);
int KParseLowPassSlope(const KString& text);
int KParseHighPassSlope(const KString& text);
int KParseEnvelopePointType(const KString& text);  // the envelope shapes
int KParseSmoothingType(const KString& text);      // the envelope modes
int KParseChannelMode(const KString& text);

// "center,center" 0 .. "right,bottom" 10 (bit 0 left, 1 right, 2 top, 3 bottom; "yyy" and "xxx"
// hold 3 and 7); 0 for an empty text; raises "Invalid KAlignment identifier to parse ({0})." for
// an unknown text.
int32_t KParseAlignment(const KString& text);
