#pragma once
// KValueToColor<N>: a colour scale over the values 0 to 1, made of N colours (the analyser's colour
// display uses five). Colour 0 belongs to value 0; the last pair is stretched over the top of the
// scale, so values from (N - 1) / N up all give the same colour. The map also paints its bar (the
// scale over a dot pattern) for its editor and the editor's preset pictures; the editor itself,
// which owns a preset manager, is KValueToColor<N>::Editor (presets/KValueToColorEditor.h).
#include <cstdint>

#include "core/KGeometry.h"
#include "graphics/KDrawer.h"

class KXMLStorage;

// The untemplated parts, over an array of colour words (blue, green, red, alpha bytes).
struct KValueToColorBase
{
    // [any thread] a = count x t held to 0..count - 1, i = its integer part (at most count - 2),
    // w = the integer part of (a - i) x 255; every channel (alpha too) is
    // (colour[i + 1] x w + colour[i] x (255 - w)) >> 8. A NaN reads as 0.
    static KColor GetColor(const KColor* colours, int32_t count, double t);
    // [any thread] Store mode writes "Color0" .. as eight hexadecimal digits red, green, blue,
    // alpha; load mode reads each one that is present (eight digits with alpha, any other length
    // red, green, blue with alpha 255) and leaves an absent one as it is.
    static void Store(KXMLStorage& storage, KColor* colours, int32_t count);
    // [user-interface] The bar: the bar rectangle filled opaque black, every pixel with odd x and
    // odd y made opaque white, then every column x blended with GetColor((x - scale.left) /
    // (scale width)); an empty rectangle draws nothing.
    static void PaintBar(KDrawer* drawer, const KRect& bar, const KRect& scale, const KColor* colours, int32_t count);
};

template <int N>
class KValueToColor
{
    static_assert(N >= 2, "a scale needs two colours");

public:
    static constexpr int32_t ColorCount = N;

    class Editor;

    KColor GetColor(double t) const { return KValueToColorBase::GetColor(colors, N, t); }
    void Store(KXMLStorage& storage) { KValueToColorBase::Store(storage, colors, N); }
    void PaintBar(KDrawer* drawer, const KRect& bar, const KRect& scale) const
    {
        KValueToColorBase::PaintBar(drawer, bar, scale, colors, N);
    }

    KColor& operator[](int32_t i) { return colors[i]; }
    KColor operator[](int32_t i) const { return colors[i]; }

    KColor colors[N] = {};
};
