#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "core/KException.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"
#include "graphics/KTextFontsForTests.h"
#include "plugin/KEnumValues.h"
#include "ui/window/markup/KSTML.h"

namespace
{

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t TextColor = 0xFF204060u;

int Icon(const char* name) { return KEnumLookup<KStdIcon>(KString(name)); }

// A drawer over its own bitmap with DejaVu fonts, an eight-colour palette, a few icons, style
// metrics and an image alpha; it records the calls that mark-up painting makes.
class PaintDrawer : public KDrawerToKBitmap
{
public:
    struct Call
    {
        char kind = 0;  // 'F' fill, 'R' outline, 'G' gradient, 'M' mask, 'S' stretch
        KRect rect;
        uint32_t color = 0;
        uint32_t color2 = 0;
        int value = 0;  // gradient direction, stretch alpha
        const void* what = nullptr;
        KRect source;
    };

    PaintDrawer(int width, int height, bool mono = false) : KDrawerToKBitmap(&target)
    {
        target.Create(width, height);
        target.Fill(White);
        const char* sans = mono ? "DejaVuSansMono.ttf" : "DejaVuSans.ttf";
        const char* files[8] = {sans,
                                mono ? "DejaVuSansMono-Bold.ttf" : "DejaVuSans-Bold.ttf",
                                mono ? "DejaVuSansMono-Oblique.ttf" : "DejaVuSans-Oblique.ttf",
                                sans,
                                sans,
                                sans,
                                sans,
                                sans};
        const int sizes[8] = {12, 12, 12, 9, 16, 18, 20, 24};
        for (int i = 0; i < 8; ++i)
            KTextFontsForTests::Load(fonts[i], files[i], sizes[i]);
        MakeIcon(Icon("bullet1"), 8, 0xFF0000C0u);
        MakeIcon(Icon("bullet2"), 10, 0xFF00A000u);
        MakeIcon(Icon("bullet3"), 12, 0xFFC00000u);
        MakeIcon(Icon("help"), 16, 0xFF808000u);
    }

    void MakeIcon(int index, int side, uint32_t color)
    {
        auto icon = std::make_unique<KBitmap>(side, side);
        icon->Fill(color);
        icons[index] = std::move(icon);
    }

    KFont* GetStdFont(int index) override { return &fonts[index >= 0 && index < 8 ? index : 0]; }
    KColor GetControlColor(int index) override { return index >= 0 && index < 8 ? palette[index] : 0; }
    KBitmap* GetStdIcon(int index) override
    {
        const auto at = icons.find(index);
        return at != icons.end() ? at->second.get() : nullptr;
    }
    KBitmap* GetStdBitmap(int index) override { return index == 1 ? &stdBitmap : nullptr; }
    KColor GetStdColor(int index) override { return index >= 0 && index < 27 ? metrics[index] : 0; }
    KColor GetStateColor() override { return imageAlpha; }

    // The lines of a gradient are not recorded as fills of their own.
    void Add(char kind, KRect rect, uint32_t color, uint32_t color2 = 0, int value = 0, const void* what = nullptr,
             KRect source = {})
    {
        calls.push_back({kind, rect, color, color2, value, what, source});
    }

    void FillRectangle(KRect rect, KColor color, KColorOp op) override
    {
        if (!inGradient)
            Add('F', rect, color);
        KDrawerToKBitmap::FillRectangle(rect, color, op);
    }
    void Rectangle(KRect rect, KColor color, KColorOp op) override
    {
        Add('R', rect, color);
        KDrawerToKBitmap::Rectangle(rect, color, op);
    }
    void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op) override
    {
        Add('G', rect, from, to, direction);
        inGradient = true;
        KDrawerToKBitmap::FillRectangleGradient(rect, from, to, direction, op);
        inGradient = false;
    }
    void DrawAlphaMask(KRect dst, KAlphaMask* mask, int maskX, int maskY, KColor color, KColorOp op) override
    {
        Add('M', dst, color, 0, 0, mask);
        KDrawerToKBitmap::DrawAlphaMask(dst, mask, maskX, maskY, color, op);
    }
    void StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override
    {
        Add('S', dst, 0, 0, alpha, src, srcRect);
        KDrawerToKBitmap::StretchBlt(dst, src, srcRect, alpha, op);
    }

    std::vector<Call> Calls(char kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    KBitmap target;
    KFont fonts[8];
    uint32_t palette[8] = {TextColor,   0xFF808080u, 0xFF3060C0u, 0xFFE0E0E0u,
                           0xFF404040u, 0xFFC00000u, 0xFF00A000u, 0x000000C0u};  // blue: no alpha
    std::map<int, std::unique_ptr<KBitmap>> icons;
    KBitmap stdBitmap{6, 4};
    uint32_t metrics[27] = {};
    uint32_t imageAlpha = 255;
    std::vector<Call> calls;
    bool inGradient = false;
};

std::unique_ptr<KSTML> Doc(const std::string& text)
{
    auto d = std::make_unique<KSTML>();
    d->SetText(KString::FromUTF8(text));
    return d;
}

KSTMLDrawContext Context(KSTML& document, KDrawer& drawer)
{
    KSTMLDrawContext context;
    context.document = &document;
    context.drawer = &drawer;
    context.defaultColor = drawer.GetControlColor(0);
    return context;
}

// ---- plain references of the pixel arithmetic

// A filled rectangle's pixel: an opaque colour is written as it is, any other blends (weight
// ((alpha + 1) x 255) >> 8, the destination alpha kept).
uint32_t Blended(uint32_t d, uint32_t c)
{
    const uint32_t w = (((c >> 24) + 1) * 255) >> 8;
    uint32_t out = d & 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
        out |= ((((c >> s) & 255) * w + ((d >> s) & 255) * (255 - w)) >> 8) << s;
    return out;
}
uint32_t Filled(uint32_t d, uint32_t c) { return (c >> 24) == 255 ? c : Blended(d, c); }

// Line i of a gradient of n + 1 lines: every byte (from x (255 - w) + to x w) >> 8, w = 255 i / n.
uint32_t GradientLine(uint32_t from, uint32_t to, int64_t i, int64_t n)
{
    const int64_t w = 255 * i / std::max<int64_t>(n, 1);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= uint32_t(((((from >> s) & 255) * (255 - w) + ((to >> s) & 255) * w) >> 8) & 255) << s;
    return out;
}

// The mirrored vertical gradient from c to its shade in the middle and back, over a picture
// (only its part inside the picture).
void ReferenceMirrored(KBitmap& picture, const KRect& r, uint32_t c, uint32_t shade)
{
    const int mid = (r.top + r.bottom) / 2;
    for (int y = std::max(r.top, 0); y <= std::min(r.bottom, picture.GetHeight() - 1); ++y)
    {
        const uint32_t line = y <= mid ? GradientLine(c, shade, y - r.top, mid - r.top)
                                       : GradientLine(shade, c, y - mid - 1, r.bottom - mid - 1);
        for (int x = std::max(r.left, 0); x <= std::min(r.right, picture.GetWidth() - 1); ++x)
            picture.At(x, y) = Filled(picture.At(x, y), line);
    }
}

void ReferenceOutline(KBitmap& picture, const KRect& r, uint32_t c)
{
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (y == r.top || y == r.bottom || x == r.left || x == r.right)
                picture.At(x, y) = Blended(picture.At(x, y), c);
}

void ExpectSame(const KBitmap& got, const KBitmap& want, const std::string& what)
{
    ASSERT_EQ(got.GetWidth(), want.GetWidth());
    ASSERT_EQ(got.GetHeight(), want.GetHeight());
    for (int y = 0; y < got.GetHeight(); ++y)
        for (int x = 0; x < got.GetWidth(); ++x)
            ASSERT_EQ(got.At(x, y), want.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

// The smallest rectangle holding every pixel that is not white; empty when all are.
KRect Painted(const KBitmap& b)
{
    KRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (b.At(x, y) != White)
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    return r.left == INT32_MAX ? KRect{0, 0, -1, -1} : r;
}

std::string Str(const KRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// ---------------------------------------------------------------- colours

TEST(KSTMLPaint, InversionsAndShadeFollowTheirFormulas)
{
    const struct
    {
        uint32_t color, rgb, value, shade;
    } cases[] = {
        // black: value 0 -> 255; its shade is grey 16 (largest channel 0)
        {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF101010u},
        // pure red: value 255 -> 0 (black); the shade's red is 255 - 16
        {0xFFFF0000u, 0xFF00FFFFu, 0xFF000000u, 0xFFEF0000u},
        // grey 64 -> 191; the shade lightens: 64 + 16
        {0x80404040u, 0x80BFBFBFu, 0x80BFBFBFu, 0x80505050u},
        // red 128: value -> 127, hue and saturation kept; the shade darkens to 112
        {0xFF800000u, 0xFF7FFFFFu, 0xFF7F0000u, 0xFF700000u},
        // largest channel 200 -> 184 and 40 -> 56, the others scaled by l / m
        {0x11C86432u, 0x11379BCDu, 0, 0x11B85C2Eu},
        {0x22281400u, 0x22D7EBFFu, 0, 0x22381C00u},
        // hue 149 and saturation 170 kept, value 192 -> 63; the shade scales by 176 / 192
        {0xFF4080C0u, 0xFFBF7F3Fu, 0xFF152A3Fu, 0xFF3A75B0u},
        // largest channel 127 lightens
        {0xFF7F0000u, 0xFF80FFFFu, 0, 0xFF8F0000u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(KInvertRGB(c.color), c.rgb) << std::hex << c.color;
        if (c.value != 0)
        {
            EXPECT_EQ(KInvertValue(c.color), c.value) << std::hex << c.color;
        }
        EXPECT_EQ(KShadeColor(c.color), c.shade) << std::hex << c.color;
    }
}

TEST(KSTMLPaint, MirroredGradientRunsToTheSecondColourAndBack)
{
    const uint32_t a = 0xFF2040C0u, b = 0xFFE0A010u;
    const struct
    {
        KRect rect;
        int direction;
    } cases[] = {
        {{2, 1, 6, 9}, 2},   // 9 rows: 1..5 and 6..9
        {{0, 0, 3, 7}, 2},   // 8 rows: 0..3 and 4..7
        {{1, 3, 4, 3}, 2},   // one row: the upper half only
        {{1, 1, 10, 3}, 1},  // across: columns 1..5 and 6..10
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(12, 11);
        drawer.FillRectangleGradientMirrored(c.rect, a, b, c.direction, KColorOp::Alphablend);
        KBitmap want(12, 11);
        want.Fill(White);
        const KRect& r = c.rect;
        if (c.direction == 2)
            ReferenceMirrored(want, r, a, b);
        else
        {
            const int mid = (r.left + r.right) / 2;
            for (int x = r.left; x <= r.right; ++x)
            {
                const uint32_t line = x <= mid ? GradientLine(a, b, x - r.left, mid - r.left)
                                               : GradientLine(b, a, x - mid - 1, r.right - mid - 1);
                for (int y = r.top; y <= r.bottom; ++y)
                    want.At(x, y) = Filled(want.At(x, y), line);
            }
        }
        ExpectSame(drawer.target, want, Str(r));
        // Two calls, each half running to the second colour at the middle.
        const auto g = drawer.Calls('G');
        ASSERT_EQ(g.size(), r.top == r.bottom ? 1u : 2u) << Str(r);
        EXPECT_EQ(g[0].color, a);
        EXPECT_EQ(g[0].color2, b);
    }
}

// ---------------------------------------------------------------- backgrounds

TEST(KSTMLPaint, BackgroundsFillBorderAndDecideTheContentsInversion)
{
    const uint32_t text = TextColor;
    const struct
    {
        const char* what;
        bool invert;
        uint8_t fillAlpha;
        uint32_t fill;
        bool inv;
        int border;
        uint8_t borderAlpha;
        bool hasFill;
        uint32_t expectedFill;
        bool contents;
    } cases[] = {
        {"nothing", false, 0, 0, false, 0, 255, false, 0, false},
        {"nothing inverted", false, 0, 0, true, 0, 255, false, 0, true},
        {"invert: a bar of the text colour, no border", true, 0, 0, false, 2, 255, true, text, true},
        {"invert inside inverted", true, 0, 0, true, 0, 255, true, KInvertRGB(text), false},
        {"fill alpha", false, 0x40, 0, false, 0, 255, true, (text & 0xFFFFFFu) | 0x40000000u, false},
        {"fill alpha inverted", false, 0x40, 0, true, 0, 255, true, (KInvertRGB(text) & 0xFFFFFFu) | 0x40000000u, true},
        {"fill alpha wins over a fill colour", false, 0x10, 0x80FF0000u, false, 0, 255, true,
         (text & 0xFFFFFFu) | 0x10000000u, false},
        {"fill colour", false, 0, 0x80FF0000u, false, 0, 255, true, 0x80FF0000u, false},
        {"fill colour inverted: its value", false, 0, 0x80FF0000u, true, 0, 255, true, 0x80000000u, false},
        {"a fill colour without alpha fills nothing", false, 0, 0x00FF0000u, true, 0, 255, false, 0, true},
        {"border 2 and fill", false, 0, 0xFF10C010u, false, 2, 0x80, true, 0xFF10C010u, false},
        {"border 1 inverted, no fill", false, 0, 0, true, 1, 255, false, 0, true},
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(20, 14);
        KSTMLContainer item;
        item.invert = c.invert;
        item.fillAlpha = c.fillAlpha;
        item.fillColor = c.fill;
        KSTML document;
        KSTMLDrawContext context = Context(document, drawer);
        const KRect r{2, 1, 17, 12};
        const bool contents =
            item.PaintBackground(context, r.left, r.top, r.right, r.bottom, c.inv, c.border, c.borderAlpha);
        EXPECT_EQ(contents, c.contents) << c.what;

        KBitmap want(20, 14);
        want.Fill(White);
        KRect inner = r;
        if (!c.invert)
        {
            const uint32_t b = c.inv ? KInvertRGB(text) : text;
            const uint32_t borderColor = (b & 0xFFFFFFu) | ((((b >> 24) + 1) * c.borderAlpha) >> 8 << 24);
            for (int i = 0; i < c.border; ++i)
            {
                ReferenceOutline(want, inner, borderColor);
                inner = {inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
            }
        }
        if (c.hasFill)
            ReferenceMirrored(want, inner, c.expectedFill, KShadeColor(c.expectedFill));
        ExpectSame(drawer.target, want, c.what);
    }
}

// Each pixel of a bordered rectangle lies on the outline of its distance to the nearest edge.
void ReferenceBorder(KBitmap& picture, const KRect& r, int border, uint32_t borderColor, uint32_t fill)
{
    for (int y = std::max(r.top, 0); y <= std::min(r.bottom, picture.GetHeight() - 1); ++y)
        for (int x = std::max(r.left, 0); x <= std::min(r.right, picture.GetWidth() - 1); ++x)
            if (std::min({x - r.left, r.right - x, y - r.top, r.bottom - y}) < border)
                picture.At(x, y) = Blended(picture.At(x, y), borderColor);
    ReferenceMirrored(picture, {r.left + border, r.top + border, r.right - border, r.bottom - border}, fill,
                      KShadeColor(fill));
}

TEST(KSTMLPaint, WideBordersDrawOnlyWhatReachesTheClip)
{
    // 600 outlines around a rectangle far larger than the picture: the visible ones, then the fill.
    const struct
    {
        KRect rect;
        int border;
    } cases[] = {
        {{-595, -597, 614, 610}, 600},
        {{-595, -597, 614, 610}, 65535},  // used up long before: no fill
        {{3, 2, 16, 11}, 3},
        {{-40, 5, 60, 9}, 2},
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(20, 14);
        KSTMLContainer item;
        item.fillColor = 0xFF30A060u;
        KSTML document;
        KSTMLDrawContext context = Context(document, drawer);
        item.PaintBackground(context, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, false, c.border, 0xFF);
        KBitmap want(20, 14);
        want.Fill(White);
        ReferenceBorder(want, c.rect, c.border, TextColor, item.fillColor);
        ExpectSame(drawer.target, want, Str(c.rect) + " " + std::to_string(c.border));
        EXPECT_LT(drawer.Calls('R').size(), 40u);
    }
    // Through an offset sub-drawer the same picture moves by the offset.
    PaintDrawer direct(40, 30), moved(40, 30);
    const std::string markup = "<tr><td border=\"2\" fill=\"ff8000ff\" padding=\"1\">Ab</td><td>c</td></tr>";
    Doc(markup)->DrawContent(direct, 0, 0, 29, 19, false, -1, 0);
    KDrawer sub(&moved, 7, 3);
    Doc(markup)->DrawContent(sub, 0, 0, 29, 19, false, -1, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(moved.target.At(x + 7, y + 3), direct.target.At(x, y)) << x << ", " << y;
}

TEST(KSTMLPaint, CellAndRowBackgroundsAndPlacesInTheRow)
{
    // Two percent cells with spacing 4 inside padding 3: the second ends at the inner right edge.
    PaintDrawer drawer(100, 20);
    auto d = Doc("<tr padding=\"3\" cellspaces=\"4\"><td fill=\"ff0000ff\" padding=\"0\"></td>"
                 "<td fill=\"0000ffff\" padding=\"0\"></td></tr>");
    auto* row = dynamic_cast<KSTMLTableRow*>(d->children[0].get());
    ASSERT_NE(row, nullptr);
    d->DrawContent(drawer, 0, 0, 99, 19, false, -1, 0);
    // Without content the row is only its padding high: the cells get no room to fill.
    EXPECT_EQ(row->height, 6);
    EXPECT_TRUE(drawer.Calls('G').empty());

    PaintDrawer tall(100, 20);
    auto t = Doc("<tr padding=\"3\" cellspaces=\"4\" height=\"16\"><td fill=\"ff0000ff\" padding=\"0\"></td>"
                 "<td fill=\"0000ffff\" padding=\"0\"></td></tr>");
    t->DrawContent(tall, 0, 0, 99, 19, false, -1, 0);
    const auto g = tall.Calls('G');
    ASSERT_EQ(g.size(), 4u);  // two halves per cell
    // A = 100 - 6 - 4 = 90, 45 each: x 3..47 and 52..96 (= 99 - 3), rows 3..12.
    EXPECT_EQ(g[0].rect, (KRect{3, 3, 47, 7}));
    EXPECT_EQ(g[1].rect, (KRect{3, 8, 47, 12}));
    EXPECT_EQ(g[2].rect, (KRect{52, 3, 96, 7}));
    EXPECT_EQ(g[3].rect, (KRect{52, 8, 96, 12}));
    EXPECT_EQ(g[0].color, 0xFFFF0000u);
    EXPECT_EQ(g[0].color2, KShadeColor(0xFFFF0000u));
    EXPECT_EQ(g[2].color, 0xFF0000FFu);
}

TEST(KSTMLPaint, CellsPlaceTheirContentsVertically)
{
    // A 30-high rectangle makes the row 30 high; the second cell's 10-high rectangle goes where
    // its alignment says.
    const struct
    {
        const char* valign;
        int top;
    } cases[] = {{"top", 0}, {"center", 10}, {"bottom", 20}};
    for (const auto& c : cases)
    {
        PaintDrawer drawer(60, 40);
        auto d = Doc(std::string("<tr><td padding=\"0\"><rectangle width=\"10\" height=\"30\" color=\"c0c0c0ff\">") +
                     "<td padding=\"0\" valign=\"" + c.valign +
                     "\"><rectangle width=\"10\" height=\"10\" color=\"00ff00ff\"></tr>");
        d->DrawContent(drawer, 0, 0, 59, 39, false, -1, 0);
        const auto fills = drawer.Calls('F');
        ASSERT_EQ(fills.size(), 2u) << c.valign;
        EXPECT_EQ(fills[0].rect, (KRect{0, 0, 9, 29})) << c.valign;
        EXPECT_EQ(fills[1].rect, (KRect{30, c.top, 39, c.top + 9})) << c.valign;
        EXPECT_EQ(drawer.target.At(30, c.top), 0xFF00FF00u);
    }
    // With padding 2 and border 1 (m = 3) the centred content still starts inside the cell.
    PaintDrawer drawer(60, 40);
    auto d = Doc("<tr><td padding=\"0\"><rectangle width=\"10\" height=\"30\" color=\"c0c0c0ff\">"
                 "<td padding=\"2\" border=\"1\" valign=\"bottom\"><rectangle width=\"10\" height=\"30\"></tr>");
    d->DrawContent(drawer, 0, 0, 59, 39, false, -1, 0);
    const auto fills = drawer.Calls('F');
    ASSERT_EQ(fills.size(), 2u);
    // Cell 2 is 36 high (30 + 2 x 3): a bottom-aligned content that fills it starts at m = 3.
    EXPECT_EQ(fills[1].rect, (KRect{33, 3, 42, 32}));
    EXPECT_EQ(drawer.Calls('R').size(), 1u);  // the cell's border
}

// ---------------------------------------------------------------- objects

TEST(KSTMLPaint, ObjectsArePlacedInTheirBoxes)
{
    const struct
    {
        const char* attributes;
        KRect painted;
    } cases[] = {
        {"width=\"50\" height=\"10\"", {0, 0, 49, 9}},
        {"width=\"50\" height=\"10\" align=\"center\"", {74, 0, 123, 9}},  // (0 + 199 - 50) / 2
        {"width=\"50\" height=\"10\" align=\"right\"", {150, 0, 199, 9}},
        {"width=\"25%\" height=\"4\"", {0, 0, 49, 3}},
        {"width=\"500\" height=\"3\"", {0, 0, 199, 2}},             // limited to the box
        {"width=\"500%\" height=\"3\"", {0, 0, 199, 2}},            // clipped to the box
        {"width=\"maxstdiconsizex\" height=\"2\"", {0, 0, 29, 1}},  // the drawer's metric
        {"height=\"5\"", {0, 0, 0, 4}},                             // natural width 1
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(200, 20);
        drawer.metrics[19] = 30;
        auto d = Doc(std::string("<rectangle color=\"00ff00ff\" ") + c.attributes + ">");
        d->DrawContent(drawer, 0, 0, 199, 19, false, -1, 0);
        EXPECT_EQ(Painted(drawer.target), c.painted) << c.attributes << " " << Str(Painted(drawer.target));
    }
    // A border colour outlines the rectangle and the fill goes inside.
    PaintDrawer drawer(30, 20);
    Doc("<rectangle width=\"10\" height=\"6\" color=\"00ff00ff\" bordercolor=\"ff000080\">")
        ->DrawContent(drawer, 0, 0, 29, 19, false, -1, 0);
    EXPECT_EQ(drawer.Calls('R')[0].rect, (KRect{0, 0, 9, 5}));
    EXPECT_EQ(drawer.Calls('F')[0].rect, (KRect{1, 1, 8, 4}));
    EXPECT_EQ(drawer.target.At(0, 0), Blended(White, 0x80FF0000u));
    EXPECT_EQ(drawer.target.At(1, 1), 0xFF00FF00u);
}

TEST(KSTMLPaint, LinesFollowThicknessSpacesAlphaAndInversion)
{
    const uint32_t shape = 0xFF808080u;
    const struct
    {
        const char* markup;
        bool inverted;
        bool drawn;
        uint32_t color;
        int x1, y1, x2, y2;
    } cases[] = {
        // 13 high (1 + 2 x 6): row (0 + 12 - 1) / 2 = 5, columns 6..93
        {"<hline>", false, true, (shape & 0xFFFFFFu) | (((256u * 200) >> 8) << 24), 6, 5, 93, 5},
        {"<hline>", true, true, (KInvertRGB(shape) & 0xFFFFFFu) | (200u << 24), 6, 5, 93, 5},
        // 3 + 2 x 2 = 7 high: y = (0 + 6 - 3) / 2 = 1, rows 1..3
        {"<hline size=\"3\" hspace=\"10\" vspace=\"2\" color=\"red\" alpha=\"255\">", false, true, 0xFFC00000u, 10, 1,
         89, 3},
        {"<hline alpha=\"0\">", false, false, 0, 0, 0, 0, 0},
        {"<hline color=\"blue\">", false, false, 0, 0, 0, 0, 0},  // the palette's blue has no alpha
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(100, 20);
        Doc(c.markup)->DrawContent(drawer, 0, 0, 99, 19, c.inverted, -1, 0);
        const auto fills = drawer.Calls('F');
        if (!c.drawn)
        {
            EXPECT_TRUE(fills.empty()) << c.markup;
            EXPECT_TRUE(Painted(drawer.target).IsEmpty()) << c.markup;
            continue;
        }
        ASSERT_EQ(fills.size(), 1u) << c.markup;
        EXPECT_EQ(fills[0].rect, (KRect{c.x1, c.y1, c.x2, c.y2})) << c.markup;
        EXPECT_EQ(fills[0].color, c.color) << c.markup;
        EXPECT_EQ(drawer.target.At(c.x1, c.y1), Filled(White, c.color)) << c.markup;
        EXPECT_EQ(Painted(drawer.target), (KRect{c.x1, c.y1, c.x2, c.y2})) << c.markup;
    }
}

TEST(KSTMLPaint, IndicatorsDrawBarBorderAndMiddleMark)
{
    const uint32_t red = 0xFFFF0000u;
    const struct
    {
        const char* attributes;
        int barLeft, barRight;  // -1: no bar
    } cases[] = {
        {"value=\"2\" middle=\"0.5\"", 50, 100},  // above max: to the position of max
        {"value=\"0.25\" middle=\"0.5\"", 25, 50},
        {"value=\"-3\"", 0, 0},                         // below min: the bar is one column at min
        {"value=\"0.5\" min=\"1\" max=\"1\"", -1, -1},  // no range: no bar, the mark at the left
        {"value=\"0.5\" min=\"2\" max=\"1\"", -1, -1},
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(101, 10);
        Doc(std::string("<indicator width=\"101\" height=\"10\" bordercolor=\"00000000\" ") + c.attributes + ">")
            ->DrawContent(drawer, 0, 0, 100, 9, false, -1, 0);
        const auto g = drawer.Calls('G');
        if (c.barLeft < 0)
        {
            EXPECT_TRUE(g.empty()) << c.attributes;
            continue;
        }
        ASSERT_EQ(g.size(), 2u) << c.attributes;
        EXPECT_EQ(g[0].rect, (KRect{c.barLeft, 1, c.barRight, 4})) << c.attributes;
        EXPECT_EQ(g[1].rect, (KRect{c.barLeft, 5, c.barRight, 8})) << c.attributes;
        EXPECT_EQ(g[0].color, red);
        EXPECT_EQ(g[0].color2, KShadeColor(red));
    }
    // The border: an outline one pixel inside and a three-column mark at the middle.
    PaintDrawer drawer(101, 10);
    Doc("<indicator width=\"101\" height=\"10\" value=\"1\" middle=\"0.3\" color=\"00000000\" "
        "bordercolor=\"0000ffff\">")
        ->DrawContent(drawer, 0, 0, 100, 9, false, -1, 0);
    EXPECT_TRUE(drawer.Calls('G').empty());
    ASSERT_EQ(drawer.Calls('R').size(), 1u);
    EXPECT_EQ(drawer.Calls('R')[0].rect, (KRect{1, 1, 99, 8}));
    ASSERT_EQ(drawer.Calls('F').size(), 1u);
    EXPECT_EQ(drawer.Calls('F')[0].rect, (KRect{29, 2, 31, 7}));
    EXPECT_EQ(drawer.target.At(30, 4), 0xFF0000FFu);
}

TEST(KSTMLPaint, ImagesComeFromTheTableOrTheDrawerAtTheImageAlpha)
{
    PaintDrawer drawer(100, 30);
    KBitmap picture(5, 3);
    picture.Fill(0xFF112233u);
    auto d = Doc("<left><img id=\"ab\"><img number=\"7\"><img number=\"8\"><img bitmap=\"x\"><img number=\"9\">"
                 "<img></left>");
    d->RegisterImage(0x6261, &picture);
    d->RegisterStdImage(7, KSTML::ImageStdIcon, Icon("help"));
    d->RegisterStdImage(8, KSTML::ImageStdBitmap, 1);
    drawer.imageAlpha = 0x40;
    EXPECT_EQ(d->FindImage(0x6261, &drawer), &picture);
    EXPECT_EQ(d->FindImage(7, &drawer), drawer.icons[Icon("help")].get());
    EXPECT_EQ(d->FindImage(8, &drawer), &drawer.stdBitmap);
    EXPECT_EQ(d->FindImage(7, nullptr), nullptr);
    EXPECT_EQ(d->FindImage(9, &drawer), nullptr);
    EXPECT_EQ(d->FindImage(-1, &drawer), nullptr);

    d->DrawContent(drawer, 0, 0, 99, 29, false, -1, 0);
    const auto s = drawer.Calls('S');
    // The unregistered key, the unknown bitmap name (index 0: none here) and no source draw nothing.
    ASSERT_EQ(s.size(), 3u);
    const int line = drawer.fonts[0].GetLineHeight();
    EXPECT_EQ(s[0].what, &picture);
    EXPECT_EQ(s[0].source, (KRect{0, 0, 4, 2}));
    EXPECT_EQ(s[0].value, 0x40);
    // Inline at its natural width, centred in the line (16-pixel icon: taller than the text).
    const int height = std::max(line, 16);
    EXPECT_EQ(s[0].rect, (KRect{0, (height - 4) / 2, 4, (height - 4) / 2 + 2}));
    EXPECT_EQ(s[1].what, drawer.icons[Icon("help")].get());
    EXPECT_EQ(s[1].rect, (KRect{5, 0, 20, 15}));
    EXPECT_EQ(s[2].what, &drawer.stdBitmap);
    EXPECT_EQ(s[2].rect.left, 21);

    // A width smaller than the natural one never shrinks an image.
    PaintDrawer small(100, 30);
    Doc("<left><img icon=\"help\" width=\"4\" height=\"4\"></left>")->DrawContent(small, 0, 0, 99, 29, false, -1, 0);
    ASSERT_EQ(small.Calls('S').size(), 1u);
    EXPECT_EQ(small.Calls('S')[0].rect, (KRect{0, 0, 15, 15}));

    // A full table refuses more pictures instead of probing for ever.
    KSTML full;
    for (int key = 0; key < 64; ++key)
        full.RegisterImage(key, &picture);
    EXPECT_THROW(full.RegisterImage(64, &picture), KException);
    EXPECT_EQ(full.FindImage(99, &drawer), nullptr);
}

// ---------------------------------------------------------------- paragraphs

// The character boxes of a paragraph painted all inside "ci": every drawn element fills its box.
std::vector<KRect> Boxes(PaintDrawer& drawer, uint32_t bar)
{
    std::vector<KRect> out;
    for (const auto& c : drawer.Calls('F'))
        if (c.color == bar)
            out.push_back(c.rect);
    return out;
}

TEST(KSTMLPaint, PaintedLinesBreakWhereTheMeasurementSaid)
{
    const std::string text = "<left><ci>Measured <b>and bold</b> <l2>large</l2> words, <i>some italic</i>, "
                             "<s>small</s> ones and a veryveryverylongword at the end\nafter a line feed</ci></left>";
    for (const int width : {40, 61, 90, 123, 200, 1000})
    {
        PaintDrawer drawer(1000, 2000);
        drawer.fonts[1].SetCharacterSpacing(1);  // spacing counts when measuring and painting
        auto d = Doc(text);
        const int measured = d->MeasureHeight(drawer, width, nullptr, -1);
        d->DrawContent(drawer, 0, 0, width - 1, 1999, false, -1, 0);
        const std::vector<KRect> boxes = Boxes(drawer, TextColor);
        ASSERT_FALSE(boxes.empty()) << width;
        // Group the boxes by line: each line starts at x 0 where the previous ended.
        std::vector<KRect> lines;
        for (const KRect& b : boxes)
        {
            if (lines.empty() || b.top != lines.back().top)
            {
                EXPECT_EQ(b.left, 0) << width << " line " << lines.size();
                if (!lines.empty())
                {
                    EXPECT_EQ(b.top, lines.back().bottom + 1) << width;
                }
                lines.push_back(b);
            }
            else
            {
                EXPECT_EQ(b.left, lines.back().right + 1) << width;  // the pen moved by the box
            }
            EXPECT_EQ(b.bottom, lines.back().bottom) << width;
            lines.back().right = b.right;
            EXPECT_LT(b.right, width) << width;  // nothing beyond the width
        }
        int sum = 0;
        for (const KRect& l : lines)
            sum += l.bottom - l.top + 1;
        EXPECT_EQ(sum, measured) << width << ": " << lines.size() << " lines";
        EXPECT_EQ(d->children[0]->height, measured) << width;
        if (width == 1000)
        {
            EXPECT_EQ(lines.size(), 2u);  // only the line feed breaks
        }
        if (width == 40)
        {
            EXPECT_GT(lines.size(), 10u);
        }
    }
}

TEST(KSTMLPaint, AlignmentAndJustificationPlaceThePen)
{
    PaintDrawer probe(10, 10, true);
    const int a = KTextFontsForTests::Advance(probe.fonts[0], u'a');
    ASSERT_GT(a, 3);
    const int w = 6 * a + 5;  // "ab cd" fits, "ab cd e" does not
    const struct
    {
        const char* tag;
        std::vector<int> firstLine;  // left edges of a, b, space, c, d
    } cases[] = {
        {"left", {0, a, 2 * a, 3 * a, 4 * a}},
        {"right", {w - 5 * a, w - 4 * a, w - 3 * a, w - 2 * a, w - a}},
        {"center",
         {(w - 5 * a + 1) >> 1, ((w - 5 * a + 1) >> 1) + a, ((w - 5 * a + 1) >> 1) + 2 * a,
          ((w - 5 * a + 1) >> 1) + 3 * a, ((w - 5 * a + 1) >> 1) + 4 * a}},
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(200, 100, true);
        Doc(std::string("<") + c.tag + "><ci>ab cd ef</ci>")->DrawContent(drawer, 0, 0, w - 1, 99, false, -1, 0);
        const auto boxes = Boxes(drawer, TextColor);
        ASSERT_EQ(boxes.size(), 7u) << c.tag;  // the break space is not drawn
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(boxes[size_t(i)].left, c.firstLine[size_t(i)]) << c.tag << " " << i;
    }
    // Justified: R = w - 5a spread as E = R / 5 after every element, the rest on the one space.
    PaintDrawer drawer(200, 100, true);
    Doc("<justify><ci>ab cd ef</ci>")->DrawContent(drawer, 0, 0, w - 1, 99, false, -1, 0);
    const auto boxes = Boxes(drawer, TextColor);
    ASSERT_EQ(boxes.size(), 7u);
    const int room = w - 5 * a, e = room / 5, rest = room - 5 * e;
    const int expected[5] = {0, a + e, 2 * a + 2 * e, 3 * a + 3 * e + rest, 4 * a + 4 * e + rest};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(boxes[size_t(i)].left, expected[i]) << i;
    EXPECT_EQ(boxes[2].right - boxes[2].left + 1, a + rest);  // the space's box takes its share
    // The last line is not spread.
    EXPECT_EQ(boxes[5].left, 0);
    EXPECT_EQ(boxes[6].left, a);
}

TEST(KSTMLPaint, InversionColoursRunsAndBars)
{
    const uint32_t text = TextColor;
    const struct
    {
        const char* markup;
        bool inv;
        uint32_t plain, ci, bar;  // glyph colour of "a", of the "ci" letter "b", the bar's colour
        uint32_t background;      // the paragraph's fill, 0 for none
    } cases[] = {
        {"<left>a<ci>b</ci>", false, text, KInvertValue(text), text, 0},
        {"<left>a<ci>b</ci>", true, KInvertValue(text), text, KInvertRGB(text), 0},
        // An inverted paragraph: a bar of the text colour behind it and its text inverted; its
        // "ci" runs stand on bars of the inverted text colour so they stay readable.
        {"<left invert=\"1\">a<ci>b</ci>", false, KInvertValue(text), text, KInvertRGB(text), text},
        // A fill colour shows the inversion itself; the text is drawn as it is.
        {"<left fill=\"ff000080\">a<ci>b</ci>", true, text, KInvertValue(text), text, 0x80000000u},
    };
    for (const auto& c : cases)
    {
        PaintDrawer drawer(100, 30);
        Doc(c.markup)->DrawContent(drawer, 0, 0, 99, 29, c.inv, -1, 0);
        const auto masks = drawer.Calls('M');
        ASSERT_EQ(masks.size(), 2u) << c.markup;
        EXPECT_EQ(masks[0].color, c.plain) << c.markup;
        EXPECT_EQ(masks[1].color, c.ci) << c.markup;
        const auto fills = drawer.Calls('F');
        ASSERT_EQ(fills.size(), 1u) << c.markup;
        const int a = KTextFontsForTests::Advance(drawer.fonts[0], u'a');
        const int b = KTextFontsForTests::Advance(drawer.fonts[0], u'b');
        EXPECT_EQ(fills[0].rect, (KRect{a, 0, a + b - 1, drawer.fonts[0].GetLineHeight() - 1})) << c.markup;
        EXPECT_EQ(fills[0].color, c.bar) << c.markup;
        const auto g = drawer.Calls('G');
        if (c.background == 0)
            EXPECT_TRUE(g.empty()) << c.markup;
        else
        {
            ASSERT_EQ(g.size(), 2u) << c.markup;
            EXPECT_EQ(g[0].color, c.background) << c.markup;
            EXPECT_EQ(g[0].color2, KShadeColor(c.background)) << c.markup;
        }
    }
}

TEST(KSTMLPaint, GlyphsSitOnTheLinesBaseLineInTheirRunsColoursAndFonts)
{
    PaintDrawer drawer(300, 60);
    auto d = Doc("<left>x<l2>x</l2><alpha value=\"128\"><cred>x");
    d->DrawContent(drawer, 0, 0, 299, 59, false, 1, 0);
    const auto masks = drawer.Calls('M');
    ASSERT_EQ(masks.size(), 3u);
    // Font -1 is the default font the caller gave (bold here).
    KFont& bold = drawer.fonts[1];
    KFont& large = drawer.fonts[5];
    const KGlyph& bx = bold.GetGlyph(u'x');
    const KGlyph& lx = large.GetGlyph(u'x');
    EXPECT_EQ(masks[0].what, bx.mask.get());
    EXPECT_EQ(masks[1].what, lx.mask.get());
    const int ascent = std::max(bold.GetAscent(), large.GetAscent());
    EXPECT_EQ(masks[0].rect.left, bx.left);
    EXPECT_EQ(masks[0].rect.top, ascent - bold.GetAscent() + bx.top);
    EXPECT_EQ(masks[1].rect.left, bx.advanceX + lx.left);
    EXPECT_EQ(masks[1].rect.top, ascent - large.GetAscent() + lx.top);
    EXPECT_EQ(masks[0].rect.right - masks[0].rect.left + 1, bx.mask->GetWidth());
    // Colours: the default colour (the control's text colour), then red at alpha 128 scaled:
    // (128 x (255 + 1)) >> 8.
    EXPECT_EQ(masks[0].color, TextColor);
    EXPECT_EQ(masks[2].color, 0x80C00000u);

    // A given colour replaces the default colour; its alpha 0 means the control's text colour.
    PaintDrawer given(100, 30);
    Doc("x<cred>x")->DrawContent(given, 0, 0, 99, 29, false, -1, 0xFF00FF00u);
    ASSERT_EQ(given.Calls('M').size(), 2u);
    EXPECT_EQ(given.Calls('M')[0].color, 0xFF00FF00u);
    EXPECT_EQ(given.Calls('M')[1].color, 0xFFC00000u);
    // A run colour without alpha draws no glyph at all.
    PaintDrawer none(100, 30);
    Doc("<cblue>x")->DrawContent(none, 0, 0, 99, 29, false, -1, 0);
    EXPECT_TRUE(none.Calls('M').empty());
}

TEST(KSTMLPaint, PaintingStopsAtTheBottomAndAfterTheSingleLine)
{
    PaintDrawer drawer(100, 100, true);
    const int h = drawer.fonts[0].GetLineHeight();
    // Lines that would start below the rectangle's bottom are not painted.
    auto d = Doc("<left>a\nb\nc\nd");
    KSTMLDrawContext context = Context(*d, drawer);
    d->children[0]->Paint(context, 0, 0, 99, h, false);
    EXPECT_EQ(drawer.Calls('M').size(), 2u);  // the lines at 0 and h; the one at 2h is below
    // A container hands its children their own heights: they are not cut at its bottom.
    PaintDrawer whole(100, 100, true);
    d->DrawContent(whole, 0, 0, 99, h, false, -1, 0);
    EXPECT_EQ(whole.Calls('M').size(), 4u);

    // A single line: no wrap, nothing after the line feed, the trailing blank not drawn.
    PaintDrawer single(100, 100, true);
    Doc("<left singleline=\"1\"><ci>ab cd </ci>\nnext")->DrawContent(single, 0, 0, 9, 99, false, -1, 0);
    EXPECT_EQ(Boxes(single, TextColor).size(), 5u);
    EXPECT_EQ(single.Calls('M').size(), 4u);
}

TEST(KSTMLPaint, LineBlocksSitAtTheTopInTheMiddleOrAtTheBottom)
{
    PaintDrawer drawer(10, 10, true);
    auto d = Doc("ab\ncd");
    KSTMLDrawContext context = Context(*d, drawer);
    const auto& p = dynamic_cast<const KSTMLParagraph&>(*d->children[0]);
    const int h = drawer.fonts[0].GetLineHeight();
    const struct
    {
        uint8_t flags;
        int bottom;
        int firstTop;
    } cases[] = {
        {0, 99, 10},
        {KSTMLLineLayout::BlockMiddle, 99, 10 + (90 - 2 * h) / 2},
        {KSTMLLineLayout::BlockBottom, 99, 100 - 2 * h},
        {KSTMLLineLayout::BlockBottom, 10, 10},  // never above the top
    };
    for (const auto& c : cases)
    {
        KSTMLLineLayout layout;
        layout.Begin(context, p, 0, 10, 99, c.bottom, c.flags);
        EXPECT_EQ(layout.lineCount, 2);
        EXPECT_EQ(layout.totalHeight, 2 * h);
        EXPECT_EQ(layout.y, c.firstTop) << int(c.flags);
        ASSERT_TRUE(layout.NextLine());
        EXPECT_EQ(layout.y, c.firstTop + h);
        EXPECT_EQ(layout.line.start, 3u);  // after "ab" and the line feed
        EXPECT_FALSE(layout.NextLine());
    }
}

TEST(KSTMLPaint, StyleMetricsSizeCellsWhenTheDrawerAnswersThem)
{
    // Metric 19 is 30 here: the first column is 30 + 2 x 2 padding wide in layout and painting.
    PaintDrawer drawer(100, 30);
    drawer.metrics[19] = 30;
    auto d = Doc("<tr><td width=\"maxstdiconsizex\" fill=\"ff0000ff\">a</td><td fill=\"0000ffff\">b</td></tr>");
    d->DrawContent(drawer, 0, 0, 99, 29, false, -1, 0);
    auto* row = dynamic_cast<KSTMLTableRow*>(d->children[0].get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells[0]->columnWidth, 34);
    EXPECT_EQ(row->cells[1]->columnWidth, 66);
    EXPECT_GE(d->MeasureMinimalWidth(drawer, -1), 34);
    const auto g = drawer.Calls('G');
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].rect.right, 33);
    EXPECT_EQ(g[2].rect.left, 34);
    EXPECT_EQ(g[2].rect.right, 99);
    // A drawer without a style answers 0: the cell keeps only its padding.
    PaintDrawer plain(100, 30);
    auto e = Doc("<tr><td width=\"maxstdiconsizex\">a</td><td>b</td></tr>");
    e->DrawContent(plain, 0, 0, 99, 29, false, -1, 0);
    EXPECT_EQ(dynamic_cast<KSTMLTableRow&>(*e->children[0]).cells[0]->columnWidth, 4);
}

// ---------------------------------------------------------------- reviewed pictures

void Picture(const std::string& name, const std::string& markup, int width, int height,
             const std::function<void(KSTML&)>& prepare = nullptr)
{
    PaintDrawer drawer(width, height);
    auto d = Doc(markup);
    if (prepare)
        prepare(*d);
    d->DrawContent(drawer, 0, 0, width - 1, height - 1, false, -1, 0);
    KTestPictures::Check(drawer.target, "ui/markup", name);
}

TEST(KSTMLPaint, ReviewedPictures)
{
    Picture("paragraphs",
            "<left>Plain, <b>bold</b> and <i>italic</i> runs.</left>"
            "<center>Centred <b>bold</b> words</center><right><cred>Red</cred> on the right</right>"
            "<justify>Justified text that wraps across several lines of this narrow box, spread.</justify>"
            "<center invert=\"1\" singleline=\"1\"><l2>Heading</l2></center><left>A <ci>ci</ci> run.</left>",
            180, 150);
    Picture("table",
            "<tr border=\"1\" padding=\"2\" cellspaces=\"3\"><td border=\"1\" padding=\"3\">Cell one</td>"
            "<td border=\"2\" padding=\"1\" fill=\"80c0ffff\">Two <b>bold</b></td>"
            "<td width=\"20%\" valign=\"center\" fillalpha=\"30\">3</td></tr><hline>"
            "<tr><td autosize=\"1\"><img icon=\"help\"></td><td>Next to an icon</td></tr>",
            200, 90);
    Picture("list",
            "<li size=\"1\">First item</li><li>Second item, long enough to wrap below</li><li size=\"3\">Third</li>",
            150, 90);
    Picture(
        "inline",
        "<left>An icon <img icon=\"help\"> inline, a picture <img id=\"ab\"> and <indicator width=\"40\" height=\"8\" "
        "value=\"0.7\" middle=\"0.2\"> an indicator <rectangle width=\"30\" height=\"6\" color=\"3060c0ff\" "
        "bordercolor=\"000000ff\" align=\"center\"></left>",
        160, 90, [](KSTML& d) {
            static KBitmap picture(12, 8);
            picture.Fill(0xFFE08020u);
            d.RegisterImage(0x6261, &picture);
        });
}

// ---------------------------------------------------------------- hostile mark-up

int Depth(const KSTMLItem& item)
{
    int deepest = 0;
    if (const auto* row = dynamic_cast<const KSTMLTableRow*>(&item))
        for (const auto& cell : row->cells)
            deepest = std::max(deepest, Depth(*cell));
    else if (const auto* container = dynamic_cast<const KSTMLContainer*>(&item))
        for (const auto& child : container->children)
            deepest = std::max(deepest, Depth(*child));
    return deepest + (dynamic_cast<const KSTMLTableRow*>(&item) ? 1 : 0);
}

TEST(KSTMLPaint, HostileMarkupPaintsWithoutCrashOrEndlessLoop)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += i % 2 ? "<tr><td>x" : "<li>y";
    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "<td cellspaces=\"65535\" padding=\"65535\" border=\"65535\">w";
    std::string longText(30000, 'm');
    const std::string cases[] = {
        deep,
        deep + std::string(40000, '<') + "</li></tr></li>",
        "<tr cellspaces=\"65535\" padding=\"65535\" border=\"65535\">" + wide,
        "<rectangle width=\"2147483647\" height=\"2147483647\" color=\"ff0000ff\" bordercolor=\"00ff00ff\">",
        "<rectangle width=\"99999999999%\" height=\"99999999%\"><hline size=\"2147483647\" hspace=\"-2147483647\" "
        "vspace=\"2147483647\">",
        "<hline size=\"-5\" hspace=\"2147483647\"><hline vspace=\"-2147483647\">",
        "<indicator width=\"50\" height=\"9\" value=\"1e308\" min=\"-1e308\" max=\"1e308\" middle=\"1e300\">"
        "<indicator width=\"50\" height=\"9\" value=\"nan\" min=\"0\" max=\"1e-320\" middle=\"-1e308\">",
        "<img number=\"5\"><img icon=\"nosuchicon\"><img bitmap=\"nosuchbitmap\"><img><img id=\"zzzz\" "
        "width=\"1000%\">",
        "<td fill=\"ff0000ff\" border=\"65535\" padding=\"65535\">a</td><p invert=\"1\" fillalpha=\"ff\">" + longText,
        "<justify>" + longText + " " + longText + "</justify><left singleline=\"1\">" + longText,
        "<tr height=\"2147483647\"><td>a<tr height=\"100%\"><td width=\"2147483647\">b<td autosize=\"1\">c",
    };
    for (const std::string& text : cases)
    {
        PaintDrawer drawer(120, 80);
        auto d = std::make_unique<KSTML>();
        try
        {
            d->SetText(KString::FromUTF8(text));
        }
        catch (const KException&)
        {
            // A tokenizer error or a stray "</li>" ends the parse; what was built stays.
        }
        EXPECT_LE(Depth(*d), KSTML::MaxRowDepth) << text.substr(0, 60);
        d->DrawContent(drawer, 0, 0, 119, 79, false, -1, 0);
        d->DrawContent(drawer, -50, -2000000000, 2000000000, 2000000000, true, -1, 0);
        d->MeasureHeight(drawer, 100, nullptr, -1);
        auto copy = d->Clone();
        EXPECT_NE(copy, nullptr);
    }
}

TEST(KSTMLPaint, RandomMarkupPaintsAndMeasures)
{
    // Tags with attributes at their edges, strung together at random: every text paints.
    const std::string pieces[] = {"<tr padding=\"7\" border=\"3\" cellspaces=\"5\">",
                                  "<td width=\"40%\" border=\"2\" valign=\"bottom\">",
                                  "<td autosize=\"1\" fill=\"ff00ff80\">",
                                  "<td width=\"12\" invert=\"1\">",
                                  "</td>",
                                  "</tr>",
                                  "<li size=\"1\">",
                                  "</li>",
                                  "<p invert=\"1\">",
                                  "<center fillalpha=\"80\">",
                                  "<justify>",
                                  "<right singleline=\"1\">",
                                  "</p>",
                                  "<b>",
                                  "</b>",
                                  "<l4>",
                                  "<ci>",
                                  "</ci>",
                                  "<alpha value=\"0\">",
                                  "</alpha>",
                                  "<cred>",
                                  "<cblue>",
                                  "</cblue>",
                                  "<hline size=\"0\" hspace=\"40\">",
                                  "<rectangle width=\"200%\" height=\"-3\" bordercolor=\"000000ff\">",
                                  "<indicator width=\"30\" height=\"6\" value=\"-1\" min=\"3\" max=\"4\" middle=\"9\">",
                                  "<img icon=\"help\" valign=\"bottom\" align=\"right\" width=\"50%\">",
                                  "<img number=\"1\">",
                                  "<img>",
                                  "word ",
                                  "longerword",
                                  " ",
                                  "\n",
                                  "\t",
                                  "&amp;",
                                  "x"};
    std::mt19937 rng(77);
    KBitmap picture(9, 7);
    picture.Fill(0xFF0000FFu);
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        const int count = 1 + int(rng() % 40);
        for (int k = 0; k < count; ++k)
            text += pieces[rng() % std::size(pieces)];
        auto d = std::make_unique<KSTML>();
        d->RegisterImage(1, &picture);
        try
        {
            d->SetText(KString::FromUTF8(text));
        }
        catch (const KException&)
        {
        }
        PaintDrawer drawer(64, 48);
        const int width = 1 + int(rng() % 90);
        d->DrawContent(drawer, int(rng() % 20) - 10, int(rng() % 20) - 10, width, 60, round % 2 == 0, -1, 0);
        const int height = d->MeasureHeight(drawer, width, nullptr, -1);
        EXPECT_GE(height, 0) << text;
        EXPECT_GE(d->FitWidthToHeight(drawer, height, -1), 0) << text;
    }
}

TEST(KSTMLPaint, DeepNestingStopsAtTheRowDepthAndKeepsTheRest)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "<tr><td>";
    text += "inner";
    for (int i = 0; i < 100; ++i)
        text += "</td></tr>";
    text += "after";
    auto d = Doc(text);
    EXPECT_EQ(Depth(*d), KSTML::MaxRowDepth);
    // The ignored rows swallow their own end tags: the text after the table is the document's.
    ASSERT_EQ(d->children.size(), 2u);
    EXPECT_NE(dynamic_cast<KSTMLParagraph*>(d->children[1].get()), nullptr);
}

}  // namespace
