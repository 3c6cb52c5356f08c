#pragma once
// The pictures of the built-in style: the standard icons (16 x 16, one colour on transparent), the
// standard bitmaps of message boxes (32 x 32) and the mouse cursors (32 x 32 with their hot spots).
#include <cstdint>

#include "KStyleCanvas.h"

namespace KStyleGen
{

constexpr int32_t IconSize = 16;
constexpr int32_t BitmapSize = 32;
constexpr int32_t CursorSize = 32;

// The icon of a KStdIcon number in the colour.
Canvas DrawIcon(int32_t icon, Rgba color);

// The bitmap of a KStdBitmap number, coloured from the style's palette (pixel words by KStdColor).
Canvas DrawBitmap(int32_t bitmap, const uint32_t* palette);

struct CursorImage
{
    Canvas image;
    int32_t hotX;
    int32_t hotY;
};

// The cursor of a KStdCursor number: black with a white outline.
CursorImage DrawCursor(int32_t cursor);

}  // namespace KStyleGen
