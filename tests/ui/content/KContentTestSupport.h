/*
 * Gives content tests a drawer that draws for real and remembers what it was asked to draw, and a
 * content object whose sizes are constants. The drawer answers fonts, colours, icons and metrics
 * from its own public members, so a test sets up a case by writing to them before it measures or
 * paints. Text and bitmap calls are first recorded and then passed on to the bitmap drawer, which
 * lets a test check arguments and pixels of the same call. The records grow for as long as the
 * drawer or object lives, so a test that expects exactly one call starts with a new one.
 */
#pragma once
// What the content tests share: a drawer over its own white bitmap with DejaVu Sans fonts, a
// small palette, the style metrics the contents read (gaps 2 and 3, margins 4 and 5, the state
// alpha 10) and a few icons; it records the text and bitmap calls that content painting makes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"
#include "graphics/KTextFontsForTests.h"
#include "plugin/KContentData.h"

namespace KContentTest
{

constexpr uint32_t White = 0xFFFFFFFFu;
// The four distances all differ, so reading the wrong metric changes the sum a test expects.
constexpr int GapBeside = 3;  // metric 2
constexpr int GapAbove = 5;   // metric 3
constexpr int MarginX = 2;    // metric 4
constexpr int MarginY = 1;    // metric 5

class TestDrawer : public KDrawerToKBitmap
{
public:
    struct TextCall
    {
        KRect rect;
        KString text;
        int flags = 0;
        uint32_t color = 0;
    };
    // The bitmap pointer is not owned and may belong to a picture that lived only during painting,
    // so compare its address and do not read through it later.
    struct BitmapCall
    {
        KRect rect;
        KBitmap* bitmap = nullptr;
        int flags = 0;
        int alpha = 0;
    };

    // The base is constructed before the member target, so at that point it receives a bare
    // address; the pixels exist once Create has run in the body.
    TestDrawer(int width, int height) : KDrawerToKBitmap(&target)
    {
        target.Create(width, height);
        target.Fill(White);
        KTextFontsForTests::Load(fonts[0], "DejaVuSans.ttf", 12);
        KTextFontsForTests::Load(fonts[1], "DejaVuSans-Bold.ttf", 12);
        metrics[2] = GapBeside;
        metrics[3] = GapAbove;
        metrics[4] = MarginX;
        metrics[5] = MarginY;
        metrics[10] = 255;
    }

    // A square icon of one colour (an opaque frame around a half-transparent middle).
    KBitmap* MakeIcon(int index, int width, int height, uint32_t color)
    {
        auto icon = std::make_unique<KBitmap>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                icon->At(x, y) = edge ? color : ((color & 0x00FFFFFFu) | 0x80000000u);
            }
        // Taken before the move, which leaves the unique pointer empty.
        KBitmap* raw = icon.get();
        icons[index] = std::move(icon);
        return raw;
    }

    KFont* GetStdFont(int index) override { return &fonts[index == 1 ? 1 : 0]; }
    KColor GetControlColor(int index) override { return index >= 0 && index < 8 ? palette[index] : 0; }
    KBitmap* GetStdIcon(int index) override
    {
        const auto at = icons.find(index);
        return at != icons.end() ? at->second.get() : nullptr;
    }
    // Standard bitmaps share the icon map, shifted by 100: bitmap 2 is the icon made under 102.
    KBitmap* GetStdBitmap(int index) override { return GetStdIcon(100 + index); }
    // The metrics are served as standard colours, and entry 10 doubles as the state colour, so
    // writing metrics[10] changes the opacity of later painting.
    KColor GetStdColor(int index) override { return index >= 0 && index < 27 ? metrics[index] : 0; }
    KColor GetStateColor() override { return metrics[10]; }

    void AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor color, KColorOp op) override
    {
        texts.push_back({rect, text, flags, color});
        KDrawerToKBitmap::AlignedTextOut(font, rect, text, flags, color, op);
    }
    void DrawBitmapFitted(const KRect& dst, KBitmap* src, const KRect& srcRect, uint8_t flags, int alpha,
                          KColorOp op) override
    {
        bitmaps.push_back({dst, src, flags, alpha});
        KDrawerToKBitmap::DrawBitmapFitted(dst, src, srcRect, flags, alpha, op);
    }

    KFont& Font() { return fonts[0]; }
    int LineHeight() { return fonts[0].GetLineHeight(); }
    int Width(const char* text) { return KTextFontsForTests::Width(fonts[0], text); }

    KBitmap target;
    KFont fonts[2];
    uint32_t palette[8] = {0xFF000000u, 0xFF2040C0u, 0xFFC04020u, 0xFFE0E0E0u,
                           0xFF404040u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    uint32_t metrics[27] = {};
    std::map<int, std::unique_ptr<KBitmap>> icons;
    std::vector<TextCall> texts;
    std::vector<BitmapCall> bitmaps;
};

// A custom content object with a fixed size that counts how often it is measured and records
// where it was painted.
class FixedObject : public KContentObject
{
public:
    FixedObject(int width, int height) : width(width), height(height) {}
    // The copy keeps its own count and list from then on. Calls that reach a clone do not show in
    // the object the test watches.
    KContentObject* CloneContent() const override { return new FixedObject(*this); }
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& w, int32_t& h) override
    {
        ++measured;
        w = width;
        h = height;
    }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override
    {
        ++measured;
        return width;
    }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t* outWidth) override
    {
        ++measured;
        if (outWidth != nullptr)
            *outWidth = width;
        return height;
    }
    // The two single minimums leave the count alone, so a count of 0 says nothing about calls to
    // them.
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return width; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return height; }
    void PaintContent(const KContentDataRef&, KDrawer*, const KRect& rect, uint32_t) override
    {
        painted.push_back(rect);
    }

    int width;
    int height;
    int measured = 0;
    std::vector<KRect> painted;
};

}  // namespace KContentTest
