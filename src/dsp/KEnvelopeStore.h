// The stored form of envelopes and their points, shared by every owner of an envelope (editors,
// presets, the signal generator, the analyser's settings): one "Point" element per point.
// KEnvelope::Store is defined here, where the XML tree is within reach.
#pragma once

#include "core/KEnvelope.h"
#include "io/KXMLItem.h"

// [any thread] Both directions through the store context's current element: "x", "y", "c",
// "cx", "Type" (only when it differs from the type the curvature implies), "Flags", "SmoothingType"
// (only when not 0), "SmoothX1" and, unless flag bit 2 ties it to SmoothX1, "SmoothX2". Amounts
// below 1e-50 are not written. Loading clamps c and cx to -1..1 and reads a missing "Flags" from the
// older "fixed" plus bits 2 and 3; numbers that are not finite read as 0.
void KStoreEnvelopePoint(KXMLStorage& context, KEnvelopePoint& point);
// [any thread] The points as "Point" children of the current element, in order. Store mode
// replaces earlier "Point" children; load mode empties the envelope first.
void KStoreEnvelopePoints(KXMLStorage& context, KEnvelope& envelope);
