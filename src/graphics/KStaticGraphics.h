#pragma once
// The graphics objects the library builds at load: the ten-colour palette the equalizer's graphs
// read, the eight bitmaps of the equalizer's point graph and a second array of twelve bitmaps.
// The start-up sequence builds them at its "palette" and "bitmap array" steps (so they go in the
// reverse order at unload, with the other static objects); each accessor also builds them on
// first use.
#include <cstdint>

#include "graphics/KBitmap.h"

constexpr int32_t KGraphPaletteSize = 10;
constexpr int32_t KPointGraphBitmapCount = 8;
constexpr int32_t KStaticBitmapCount = 12;

// [any thread] Colour words (alpha 255): hues 0, 31, ... 223, 0, 31 at saturation 100, values
// alternating 120 and 60.
const uint32_t* KGetGraphPalette();
// [user-interface] The point graph's bitmaps, empty until their owner fills them.
KBitmap* KGetPointGraphBitmaps();
// [user-interface] The twelve-bitmap array; released in reverse order at unload.
KBitmap* KGetStaticBitmapArray();
