// KColor5: five colours in a row (the analyser's sonogram ramp), each a pixel
// word whose bytes in memory are blue, green, red, alpha (blue | green << 8 |
// red << 16 | alpha << 24), the layout of a bitmap pixel.
#pragma once

#include <cstdint>

struct KColor5
{
    uint32_t colors[5] = {};

    // Colour i becomes hue (4 - i)/5, saturation 1, value 0.5, opaque: colour 4
    // is red, colour 0 hue 0.8 (purple).
    void InitHues();

    uint32_t& operator[](int i) { return colors[i]; }
    uint32_t operator[](int i) const { return colors[i]; }

    // The pixel word of hue, saturation and value (each 0 .. 1, limited to it; a
    // hue of 1 is red again) with alpha: each channel times 255 rounded half up (a grey of saturation 0
    // truncated).
    static uint32_t FromHSV(double hue, double saturation, double value, uint8_t alpha = 255);
    static uint8_t Red(uint32_t c) { return uint8_t(c >> 16); }
    static uint8_t Green(uint32_t c) { return uint8_t(c >> 8); }
    static uint8_t Blue(uint32_t c) { return uint8_t(c); }
    static uint8_t Alpha(uint32_t c) { return uint8_t(c >> 24); }
};
