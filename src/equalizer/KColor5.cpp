/*
 * Converts hue, saturation and value to packed pixel words and fills the five-colour ramp with
 * them. Inputs are limited first, so the sector arithmetic works on finite values within 0 .. 1.
 */
#include "equalizer/KColor5.h"

#include <algorithm>
#include <cmath>

namespace
{

// NaN needs its own test: clamp would pass it through, and converting it to an integer is
// undefined.
double Unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

uint32_t Byte(double v)
{
    // floor, plus one from a fraction of 0.5 on
    return uint32_t(std::clamp(std::floor(v * 255.0 + 0.5), 0.0, 255.0));
}

}  // namespace

uint32_t KColor5::FromHSV(double hue, double saturation, double value, uint8_t alpha)
{
    const double h = Unit(hue), s = Unit(saturation), v = Unit(value);
    // Value 0.5 gives 127 here, but 128 through Byte.
    if (!(s > 0.0))
    {
        // grey: the value truncated, as the bitmap's own conversion does
        const uint32_t grey = uint32_t(v * 255.0);
        return grey | grey << 8 | grey << 16 | uint32_t(alpha) << 24;
    }
    double r = v, g = v, b = v;
    {
        int sector = int(h * 6.0);
        const double f = h * 6.0 - sector;
        // Folded only after f is taken: hue 1 gives sector 6 with f 0, so t equals p.
        sector %= 6;  // hue 1 is hue 0
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (sector)
        {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
        }
    }
    return Byte(b) | Byte(g) << 8 | Byte(r) << 16 | uint32_t(alpha) << 24;
}

void KColor5::InitHues()
{
    // Colour 0, hue 0.8: sector 4, f about 0.8, so red 102, green 0, blue 128.
    for (int i = 0; i < 5; ++i)
        colors[i] = FromHSV((4 - i) / 5.0, 1.0, 0.5);
}
