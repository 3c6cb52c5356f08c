#pragma once
// The picture of any window on $DISPLAY (a top-level window the plug-in opened), read over a
// connection of its own, kept apart from the tests so that Xlib's macros stay out of them.
#include <cstdint>
#include <vector>

namespace KWindowsPicture
{

// 0x00RRGGBB words, top row first, width per row; empty (and 0 x 0) when the window is not shown
// or cannot be read.
std::vector<uint32_t> Read(unsigned long window, int32_t& width, int32_t& height);

}  // namespace KWindowsPicture
