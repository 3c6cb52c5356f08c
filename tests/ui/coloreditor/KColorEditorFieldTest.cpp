// The colour field: the plane and the bar of each fixed component against a plain reference, the
// marker's contrast colour and place, the bar's ticks, and SetColor keeping hue and saturation
// where black and greys leave them undefined.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "graphics/KBitmap.h"
#include "graphics/KColorRGB.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KColorEditorField.h"

namespace
{

constexpr KColor Tick = 0xC0102030u;

// A drawer over its own bitmap with a fixed style colour 1.
class FieldDrawer : public KDrawerToKBitmap
{
public:
    FieldDrawer(int w, int h) : KDrawerToKBitmap(&target)
    {
        target.Create(w, h);
        target.Fill(0xFF404040u);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    KColor GetControlColor(int /*index*/) override { return Tick; }
    KBitmap target;
};

// The opaque colour of hue, saturation and value, straight from the byte conversion.
KColor HSV(int h, int s, int v)
{
    KColorRGB rgb;
    rgb.FromHSV(uint8_t(h), uint8_t(s), uint8_t(v));
    return rgb.ToWord(0xFF000000u);
}

// What the plane shows at column x, row y: u = 255 - y upwards, the other component across.
KColor PlaneReference(int fixed, int H, int S, int V, int x, int y)
{
    const int u = 255 - y;
    switch (fixed)
    {
    case 0: return HSV(H, x, u);
    case 1: return HSV(x, S, u);
    default: return HSV(x, u, V);
    }
}

KColor BarReference(int fixed, int H, int S, int V, int y)
{
    const int j = 255 - y;
    switch (fixed)
    {
    case 0: return HSV(j, 255, 255);
    case 1: return HSV(H, j, V);
    default: return HSV(H, S, j);
    }
}

class ColorField : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<KControl>(nullptr, KString("root"));
        root->CreateTreeLock();
        field = new KColorEditorField(root.get(), KString("field"));
        // Client rectangle at (5, 3) inside the painted bitmap.
        field->GetClientRect() = KRect{5, 3, 5 + 320, 3 + 260};
    }
    std::unique_ptr<KControl> root;
    KColorEditorField* field = nullptr;
};

TEST_F(ColorField, TheBitmapsOfEachFixedComponent)
{
    struct Case
    {
        int fixed, h, s, v;
    };
    const Case cases[] = {{0, 0, 128, 128}, {0, 170, 40, 200}, {1, 30, 77, 190}, {2, 200, 10, 99}, {1, 0, 0, 0}};
    for (const Case& c : cases)
    {
        field->SetHSV(uint8_t(c.h), uint8_t(c.s), uint8_t(c.v));
        field->SetFixedComponent(c.fixed);
        const std::string what = "fixed " + std::to_string(c.fixed) + " at " + std::to_string(c.h) + "/" +
                                 std::to_string(c.s) + "/" + std::to_string(c.v);
        const KBitmap& plane = field->GetPlane();
        ASSERT_EQ(plane.GetWidth(), 256);
        ASSERT_EQ(plane.GetHeight(), 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(plane.At(x, y), PlaneReference(c.fixed, c.h, c.s, c.v, x, y))
                    << what << " " << x << ", " << y;
        const KBitmap& bar = field->GetBar();
        ASSERT_EQ(bar.GetWidth(), 24);
        ASSERT_EQ(bar.GetHeight(), 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(bar.At(x, y), BarReference(c.fixed, c.h, c.s, c.v, y)) << what << " bar " << x << ", " << y;
    }
}

TEST_F(ColorField, CornersOfTheHuePlaneAndTheHueBar)
{
    // Hue 0 fixed: white at the top left, full red at the top right, black along the bottom.
    field->SetHSV(0, 128, 128);
    const KBitmap& plane = field->GetPlane();
    EXPECT_EQ(plane.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(plane.At(255, 0), 0xFFFF0000u);
    EXPECT_EQ(plane.At(0, 255), 0xFF000000u);
    EXPECT_EQ(plane.At(255, 255), 0xFF000000u);
    // The bar runs from hue 0 (red) at the bottom upwards.
    EXPECT_EQ(field->GetBar().At(0, 255), 0xFFFF0000u);
    EXPECT_EQ(field->GetBar().At(23, 255), 0xFFFF0000u);
}

TEST_F(ColorField, ThePaintedFieldMatchesAPlainReference)
{
    for (int fixed : {0, 1, 2})
    {
        field->SetHSV(40, 220, 90);
        field->SetFixedComponent(fixed);
        FieldDrawer painted(340, 270);
        field->Paint(&painted);

        // The reference: the plane and the bar written pixel by pixel, the marker ring and the ticks
        // drawn where the rules put them.
        FieldDrawer reference(340, 270);
        const int L = 5, T = 3;
        for (int y = 0; y < 256; ++y)
        {
            for (int x = 0; x < 256; ++x)
                reference.target.At(L + x, T + y) = PlaneReference(fixed, 40, 220, 90, x, y);
            for (int x = 0; x < 24; ++x)
                reference.target.At(L + 272 + x, T + y) = BarReference(fixed, 40, 220, 90, y);
        }
        const int a = fixed == 0 ? 220 : 40;
        const int b = fixed == 2 ? 220 : 90;
        const KColor under = PlaneReference(fixed, 40, 220, 90, a, 255 - b);
        const KColorRGB rgb = KColorRGB::FromWord(under);
        const bool light = ((19595 * rgb.r + 38469 * rgb.g + 7471 * rgb.b) >> 16) >= 128;
        reference.Circle(L + a, T + 255 - b, 4, light ? 0xFF000000u : 0xFFFFFFFFu, KColorOp::Alphablend);
        const int f = fixed == 0 ? 40 : (fixed == 1 ? 220 : 90);
        reference.MoveTo(KPoint{L + 272 - 8, T + 255 - f});
        reference.LineTo(KPoint{L + 272 - 1, T + 255 - f}, Tick, KColorOp::Alphablend);
        reference.MoveTo(KPoint{L + 272 + 24, T + 255 - f});
        reference.LineTo(KPoint{L + 272 + 32, T + 255 - f}, Tick, KColorOp::Alphablend);

        for (int y = 0; y < 270; ++y)
            for (int x = 0; x < 340; ++x)
                ASSERT_EQ(painted.target.At(x, y), reference.target.At(x, y))
                    << "fixed " << fixed << " at " << x << ", " << y;
        // The tick really lands beside the bar, in the row of the fixed component's value.
        EXPECT_NE(painted.target.At(L + 272 - 4, T + 255 - f), 0xFF404040u) << fixed;
        EXPECT_EQ(painted.target.At(L + 272 - 4, T + 255 - f + 1), 0xFF404040u) << fixed;
    }
}

TEST_F(ColorField, TheMarkerContrastsWithThePixelUnderIt)
{
    struct Case
    {
        KColor pixel;
        KColor marker;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFF000000u},
        {0xFF000000u, 0xFFFFFFFFu},
        // Luminance of pure green (38469 x 255) >> 16 = 149: light; pure red 76 and blue 29: dark.
        {0xFF00FF00u, 0xFF000000u},
        {0xFFFF0000u, 0xFFFFFFFFu},
        {0xFF0000FFu, 0xFFFFFFFFu},
        // Grey 128 gives exactly 127 ((65535 x 128) >> 16): still dark; 129 is light.
        {0xFF808080u, 0xFFFFFFFFu},
        {0xFF818181u, 0xFF000000u},
        {0x00FFFFFFu, 0xFF000000u},  // the alpha byte plays no part
    };
    for (const Case& c : cases)
        EXPECT_EQ(KColorEditorField::MarkerColorOn(c.pixel), c.marker) << std::hex << c.pixel;

    // On the painted field: a marker on white (top left of the hue plane) is black, on black white.
    for (const auto& [s, v, ring] : {std::tuple{30, 250, 0xFF000000u}, std::tuple{200, 0, 0xFFFFFFFFu}})
    {
        field->SetHSV(0, uint8_t(s), uint8_t(v));
        FieldDrawer painted(340, 270);
        field->Paint(&painted);
        // The ring's topmost point, 4 above the marker's pixel, is (all but) fully covered.
        const KColorRGB top = KColorRGB::FromWord(painted.target.At(5 + s, 3 + 255 - v - 4));
        const int want = ring == 0xFF000000u ? 0 : 255;
        for (int channel : {int(top.r), int(top.g), int(top.b)})
            EXPECT_NEAR(channel, want, 2) << s << "/" << v;
    }
}

TEST_F(ColorField, BlackKeepsHueAndSaturationAndGreyKeepsHue)
{
    struct Case
    {
        KColor colour;
        int h, s, v;
    };
    field->SetHSV(100, 150, 200);
    const Case steps[] = {
        {0xFF000000u, 100, 150, 0},   // black: only V
        {0xFF808080u, 100, 0, 128},   // a grey: S = 0, H kept
        {0xFFFF0000u, 0, 255, 255},   // red sets all three
        {0xFF000000u, 0, 255, 0},     // black after red keeps red's H and S
        {0xFF00FF00u, 85, 255, 255},  // green
        {0xFFFFFFFFu, 85, 0, 255},    // white is a grey
        {0x00101010u, 85, 0, 16},     // the alpha byte plays no part
    };
    for (const Case& c : steps)
    {
        field->SetColor(c.colour);
        EXPECT_EQ(field->GetHue(), c.h) << std::hex << c.colour;
        EXPECT_EQ(field->GetSaturation(), c.s) << std::hex << c.colour;
        EXPECT_EQ(field->GetValue(), c.v) << std::hex << c.colour;
        EXPECT_EQ(field->GetColor(), HSV(c.h, c.s, c.v));
    }
}

TEST_F(ColorField, SetColorRendersBothBitmapsAgain)
{
    field->SetFixedComponent(KColorEditorField::FixedValue);
    field->SetHSV(10, 20, 30);
    field->SetColor(0xFF000000u);
    // Value fixed at 0: the plane is black; the bar keeps hue 10 and saturation 20.
    EXPECT_EQ(field->GetPlane().At(128, 17), 0xFF000000u);
    EXPECT_EQ(field->GetBar().At(0, 0), HSV(10, 20, 255));
    field->SetFixedComponent(KColorEditorField::FixedHue);
    field->SetColor(0xFF8080FFu);  // hue 170 (blue side), saturation 127
    EXPECT_EQ(field->GetPlane().At(255, 0), HSV(field->GetHue(), 255, 255));
}

TEST_F(ColorField, ConstructionAndOtherComponents)
{
    EXPECT_EQ(field->GetHue(), 0);
    EXPECT_EQ(field->GetSaturation(), 128);
    EXPECT_EQ(field->GetValue(), 128);
    EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue);
    EXPECT_FALSE(field->GetTabStopFlag());
    EXPECT_EQ(field->GetControlType(), KControlTypeNoBackground);
    // Rendered at once: a fresh field already shows its plane.
    EXPECT_EQ(field->GetPlane().At(255, 0), 0xFFFF0000u);
    for (int bad : {-1, 3, 1000})
    {
        field->SetFixedComponent(bad);
        EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue) << bad;
    }
    int32_t w = 0, h = 0;
    field->GetMinimalSize(w, h);
    EXPECT_GE(w, 272 + 32 + 1) << "the ticks right of the bar";
    EXPECT_GE(h, 256);
}

}  // namespace
