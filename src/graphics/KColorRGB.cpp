/*
 * Turns real-valued hue, saturation and value into three colour bytes, with a shortcut for greys
 * and a six-sector split of the hue circle for the rest.
 */
#include "graphics/KColorRGB.h"

#include <cmath>

namespace
{
// value x 255 rounded half up, held to a byte (values outside 0..1 are the caller's slip).
uint8_t ToByte(float value)
{
    const double x = std::floor(double(value) * 255.0 + 0.5);
    // The negated test also sends NaN to 0, which would otherwise reach an undefined cast.
    if (!(x > 0.0))
        return 0;
    return x >= 255.0 ? uint8_t(255) : uint8_t(x);
}
}  // namespace

void KColorRGB::FromHSVFloat(float hue, float saturation, float value)
{
    if (saturation == 0.0f)
    {
        const float x = std::trunc(value * 255.0f);
        b = g = r = !(x > 0.0f) ? uint8_t(0) : x >= 255.0f ? uint8_t(255) : uint8_t(x);
        return;
    }
    const float h6 = hue * 6.0f;
    // NaN fails this test too. For hue 0.25, h6 is 1.5: sector 1, f 0.5, so full saturation and
    // value give 128, 255, 0.
    if (!(h6 > -1.0f && h6 < 6.0f))
        return;
    const int sector = int(h6);
    const float f = h6 - float(sector);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (sector)
    {
    case 0: Set(ToByte(value), ToByte(t), ToByte(p)); break;
    case 1: Set(ToByte(q), ToByte(value), ToByte(p)); break;
    case 2: Set(ToByte(p), ToByte(value), ToByte(t)); break;
    case 3: Set(ToByte(p), ToByte(q), ToByte(value)); break;
    case 4: Set(ToByte(t), ToByte(p), ToByte(value)); break;
    default: Set(ToByte(value), ToByte(p), ToByte(q)); break;
    }
}
