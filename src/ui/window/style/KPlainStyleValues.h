#pragma once
// The plain style's value controls: the tracker's slider and value-text geometry, and the bodies
// of trackers, knobs and rotators drawn from the control's normalized positions.
#include <cstdint>

#include "core/KGeometry.h"

class KControl;
class KDrawer;

namespace KPlainStyleValues
{
// The pixels between the slider's ends and the track's ends.
constexpr int32_t SliderMargin = 3;
// The share of the width (in fifths) that a tracker showing its value text gives to the text.
constexpr int32_t TextFifths = 2;
// The knob's and rotator's sweep from the minimum (lower left) clockwise to the maximum.
constexpr double SweepDegrees = 270.0;

// The tracker's position for a pointer x (control coordinates), not clamped: 0 at the track's
// left end, 1 at its right end.
double TrackerPosition(KControl* control, int32_t x);
// The tracker's value-text rectangle (control coordinates); empty without the text shown.
KRect TrackerValueRect(KControl* control);
// The track's ends (control coordinates, inclusive).
void TrackerTrack(KControl* control, int32_t& left, int32_t& right);
// Narrows a value control's content rectangle to where its text goes: a tracker's value text,
// the part of a knob right of its square.
void AdjustContentRect(KControl* control, KRect& rect);
// Draws the body of a tracker, knob or rotator over its background; false for other controls.
bool PaintBody(KControl* control, KDrawer* drawer);
}  // namespace KPlainStyleValues
