#pragma once
// The three colour bytes of a pixel word (blue, green, red; the alpha byte of the word that holds
// them is left alone) and their byte-valued HSV form: hue 0..255 round the circle with red 0,
// green 85 and blue 170. The conversions are inline: the Color operation runs them per pixel.
#include <algorithm>
#include <cstdint>

struct KColorRGB
{
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;

    static constexpr KColorRGB FromWord(uint32_t word)
    {
        return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)};
    }
    // The word with these colour bytes and the alpha byte of `alphaFrom`.
    constexpr uint32_t ToWord(uint32_t alphaFrom) const
    {
        return (alphaFrom & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }

    constexpr void ToHSV(uint8_t& hue, uint8_t& saturation, uint8_t& value) const
    {
        const int32_t R = r, G = g, B = b;
        const int32_t max = std::max({R, G, B});
        const int32_t delta = max - std::min({R, G, B});
        value = uint8_t(max);
        if (delta == 0)
        {
            hue = 0;
            saturation = 0;
            return;
        }
        saturation = uint8_t(delta * 255 / max);
        int32_t h;
        if (R == max)
            h = (G - B) * 255 / (6 * delta);
        else if (G == max)
            h = 85 + (B - R) * 255 / (6 * delta);
        else
            h = 170 + (R - G) * 255 / (6 * delta);
        hue = uint8_t(h);  // modulo 256: the red sector's negative hues wrap to 214..255
    }

    constexpr void FromHSV(uint8_t hue, uint8_t saturation, uint8_t value)
    {
        const uint32_t s = saturation, v = value;
        if (s == 0)
        {
            b = g = r = value;
            return;
        }
        const uint32_t H = uint32_t(hue) * 6;
        const uint32_t sector = H >> 8;
        const uint32_t f = H & 255;
        const uint8_t p = uint8_t(((255 - s) * (v + 1)) >> 8);
        const uint8_t q = uint8_t(((255 - (((s + 1) * f) >> 8)) * (v + 1)) >> 8);
        const uint8_t t = uint8_t(((255 - (((255 - f) * (s + 1)) >> 8)) * (v + 1)) >> 8);
        const uint8_t V = value;
        switch (sector)
        {
        case 0: Set(V, t, p); break;
        case 1: Set(q, V, p); break;
        case 2: Set(p, V, t); break;
        case 3: Set(p, q, V); break;
        case 4: Set(t, p, V); break;
        default: Set(V, p, q); break;
        }
    }

    // Hue, saturation and value as reals 0..1; each byte rounded half up. A hue whose sector is not
    // 0..5 (1.0 gives 6) writes nothing.
    void FromHSVFloat(float hue, float saturation, float value);

private:
    constexpr void Set(uint8_t red, uint8_t green, uint8_t blue)
    {
        r = red;
        g = green;
        b = blue;
    }
};
