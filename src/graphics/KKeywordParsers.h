#pragma once
// The keyword parsers: the value of an enumeration's keyword in descriptions, style definitions,
// mark-up and stored settings, found without regard to case over the whole text through each
// table's keyword index (built once, on first use, thread-safe). An empty text gives the
// parser's empty value; an unknown one 0, except for the three strict parsers (colour operation,
// bitmap fill, alignment), which raise. The colour operation parser is KParseColorOp
// (graphics/KColorOp.h); the equalizer's, the envelopes' and the channel modes' stand in
// core/KNameTables.h. The colour texts that XML stores are here too.
#include <cstdint>

#include "core/KNameTables.h"
#include "core/KString.h"
#include "graphics/KColorOp.h"

class KXMLItem;

// "Stretch", "HPattern", "VPattern", "Pattern"; raises "Invalid KBitmapFill identifier to parse
// ({0})." for an unknown text.
int32_t KParseBitmapFill(const KString& text);
// KParseAlignment is core/KNameTables.h's (the content records below this layer read it too).
int32_t KParseHorizontalObjectLayout(const KString& text);  // "Left", "Center", "Right"
int32_t KParseVerticalObjectLayout(const KString& text);    // "Top", "Center", "Bottom"
int32_t KParseControlType(const KString& text);             // "empty" .. "menubar"
int32_t KParseCaptionType(const KString& text);             // "none", "small", "normal", "large"
int32_t KParseModalValue(const KString& text);              // "none", "ok", "cancel", "yes", "no"
int32_t KParseCheckBoxState(const KString& text);           // "off", "on", "grayed"
int32_t KParseStyleMetric(const KString& text);             // "deflayoutspace" .. "windowbordersizey"
int32_t KParseSignalWindowType(const KString& text);        // "Rectangular" .. "Kaiser"
int32_t KParseEditorMode(const KString& text);              // "Sliders", "Knobs", "Buttons"
int32_t KParseSignalGeneratorMode(const KString& text);     // "Normal", "Harmonics"

// The keyword of a style metric; the empty text outside 0..26.
KString KStyleMetricName(int32_t metric);

// Eight upper-case hexadecimal digits RRGGBBAA of a colour word (blue, green, red, alpha bytes).
KString KColorToHexText(uint32_t color);
// The four colours into the element as "value0" .. "value3" in KColorToHexText form; true.
bool KColorToXmlValue(KXMLItem& element, const uint32_t colors[4]);
