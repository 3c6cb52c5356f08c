#include "graphics/KStaticGraphics.h"

#include "graphics/KColorRGB.h"
#include "io/KStartup.h"

namespace
{
struct Palette
{
    uint32_t colors[KGraphPaletteSize] = {};

    constexpr Palette()
    {
        constexpr uint8_t hues[KGraphPaletteSize] = {0, 31, 63, 95, 127, 159, 191, 223, 0, 31};
        for (int32_t i = 0; i < KGraphPaletteSize; ++i)
        {
            KColorRGB rgb;
            rgb.FromHSV(hues[i], 100, i % 2 == 0 ? 120 : 60);
            colors[i] = rgb.ToWord(0xFF000000u);
        }
    }
};
constexpr Palette kPalette;

// Arrays of bitmaps that report their release to the start-up trace; the elements are
// destroyed from the last to the first.
template <int32_t Count>
struct BitmapArray
{
    explicit BitmapArray(const char* releaseText) : releaseText(releaseText) {}
    ~BitmapArray() { KTraceStartupRelease(releaseText); }
    KBitmap bitmaps[Count];
    const char* releaseText;
};

BitmapArray<KPointGraphBitmapCount>& PointGraphBitmaps()
{
    static BitmapArray<KPointGraphBitmapCount> array("release point graph bitmaps");
    return array;
}

BitmapArray<KStaticBitmapCount>& StaticBitmaps()
{
    static BitmapArray<KStaticBitmapCount> array("release bitmap array");
    return array;
}
}  // namespace

// Called by the start-up sequence at its bitmap step; the sequence holds a weak reference, so a
// library without the graphics layer has no such step to run.
void KBuildStaticGraphics()
{
    (void)PointGraphBitmaps();
    (void)StaticBitmaps();
}

const uint32_t* KGetGraphPalette() { return kPalette.colors; }

KBitmap* KGetPointGraphBitmaps()
{
    KRunStartup();
    return PointGraphBitmaps().bitmaps;
}

KBitmap* KGetStaticBitmapArray()
{
    KRunStartup();
    return StaticBitmaps().bitmaps;
}
