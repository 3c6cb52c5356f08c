#pragma once
// The parts of the persisted window state that need no window: the state file's name made from a
// window id, and the rules that bring a stored window rectangle back onto the screen.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KString.h"

// The file name "<id>.winstate" for a window id. Ids come from descriptions that users may install,
// so the id is made safe for one file name in the data folder by a fixed mapping that leaves normal
// ids alone: "/", "\" and control characters become "_", every "." right after a "." becomes "_"
// (no ".." can remain), an empty id becomes "_", and the id is cut to KMaxStateIdLength characters.
constexpr int32_t KMaxStateIdLength = 120;
KString KStateFileNameFromId(const KString& id);

// The stored window rectangle x, y, width w, height h placed on the work area (inclusive). False
// when it is rejected (it lies mostly off the screen, the work area is unknown, or the size is not
// positive): the window keeps its rectangle. Otherwise placed is the new window rectangle
// (inclusive): shifted onto the work area and cut to its size. 64-bit arithmetic throughout, so
// stored numbers at the ends of the 32-bit range cannot overflow.
bool KPlaceStoredWindowRect(int64_t x, int64_t y, int64_t w, int64_t h, const KRect& workArea, KRect& placed);
