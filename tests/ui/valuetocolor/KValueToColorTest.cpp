// The five-colour scale and its editor: the interpolation to the bit, the "Color0".."Color4"
// attributes (an absent one keeps its colour), the bar over the dot pattern, the buttons bound to
// the scale, presets and their 200 x 24 pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "common/KTestNotifyLog.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "graphics/KBitmap.h"
#include "io/KXMLItem.h"
#include "presets/KValueToColorEditor.h"
#include "ui/controls/KColorButton.h"
#include "ui/editors/KValueToColor.h"

namespace
{

// The scale by its definition: a = 5t held to 0..4, i at most 3, w = trunc((a - i) 255), every
// channel (c[i+1] w + c[i] (255 - w)) >> 8.
KColor Reference(const KValueToColor5& map, double t)
{
    double a = 5.0 * t;
    // NaN fails both comparisons, so it needs its own test here. Without it the conversion to int
    // below would be undefined.
    if (std::isnan(a) || a < 0.0)
        a = 0.0;
    // The upper bound has to come before the conversion to int: t = 1e9 gives a = 5e9, which does
    // not fit in an int.
    if (a > 4.0)
        a = 4.0;
    int i = int(std::floor(a));
    // At a = 4 the floor is 4 and colors[i + 1] would lie past the fifth colour. Held to 3, the
    // same position reads as the last pair with the full weight w = 255.
    if (i > 3)
        i = 3;
    const unsigned w = unsigned(std::trunc((a - i) * 255.0));
    KColor out = 0;
    for (int s = 0; s < 32; s += 8)
    {
        // For t = 0.5, a is 2.5, so i = 2 and w = trunc(127.5) = 127. With the sample's colours
        // the channel at s = 16 mixes 0xFF and 0x80: (255 * 127 + 128 * 128) >> 8 = 190. The
        // weights add up to 255 while the shift divides by 256, so a channel never exceeds 254 and
        // cannot spill into its neighbour.
        const unsigned hi = (map.colors[i + 1] >> s) & 0xFF, lo = (map.colors[i] >> s) & 0xFF;
        out |= ((hi * w + lo * (255 - w)) >> 8) << s;
    }
    return out;
}

// The first colour has four different bytes, so a swapped channel shows in the results. The fourth
// has alpha 0 under a full red, which shows whether alpha is interpolated like the other channels.
KValueToColor5 Sample()
{
    KValueToColor5 map;
    map.colors[0] = 0x10203040u;
    map.colors[1] = 0xFF00FF00u;
    map.colors[2] = 0x80808080u;
    map.colors[3] = 0x00FF0000u;
    map.colors[4] = 0xFFFFFFFFu;
    return map;
}

// Records what the bar paints: fills and set pixels, in order.
class RecordingDrawer : public KDrawer
{
public:
    // Fills and pixels go to separate lists, so the order within each is kept but not the order
    // between a fill and a pixel.
    struct Fill
    {
        KRect rect;
        KColor colour;
        KColorOp op;
    };
    void FillRectangle(KRect rect, KColor color, KColorOp op) override { fills.push_back({rect, color, op}); }
    void SetPixel(const KPoint& point, KColor color) override { pixels.push_back({point, color}); }
    std::vector<Fill> fills;
    std::vector<std::pair<KPoint, KColor>> pixels;
};

TEST(ValueToColor, GetColorFollowsTheInterpolationToTheBit)
{
    const KValueToColor5 map = Sample();
    // The values sit on and just beside the borders between two colours (0.19999 and 0.2, 0.7999
    // and 0.8) and far outside 0..1 on both sides, where the position must be held to the ends.
    const double table[] = {0.0,  0.001, 0.1,   0.19999, 0.2, 0.33, 0.5, 0.61, 0.7999, 0.8,
                            0.85, 0.9,   0.999, 1.0,     1.5, 1e9,  -1., -1e9, 0.4,    0.6};
    for (double t : table)
        EXPECT_EQ(map.GetColor(t), Reference(map, t)) << "t = " << t;
    EXPECT_EQ(map.GetColor(std::numeric_limits<double>::quiet_NaN()), Reference(map, 0.0));
    // At t = 0 the weight w is 0, yet each channel still passes through c * 255 >> 8 and loses
    // one: 0x10203040 comes out as 0x0F1F2F3F. This value is written out by hand so that it does
    // not depend on Reference.
    EXPECT_EQ(map.GetColor(0.0), (0x10203040u & 0xFFu) * 255 >> 8 | ((0x30u * 255 >> 8) << 8) |
                                     ((0x20u * 255 >> 8) << 16) | ((0x10u * 255 >> 8) << 24));
}

TEST(ValueToColor, TheTopFifthIsUniformAndOpaqueWhiteIs254)
{
    const KValueToColor5 map = Sample();
    // From t = 0.8 on, 5t is at least 4 and is held there, so the last colour has the full weight.
    // Its channels give 255 * 255 >> 8 = 254, which is 0xFE.
    for (double t : {0.8, 0.81, 0.9, 0.99, 1.0, 2.0})
        EXPECT_EQ(map.GetColor(t), 0xFEFEFEFEu) << "t = " << t;
    // Just below the border a = 3.95 and w = 242, so the alpha, mixed with the 0 of the fourth
    // colour, is only 241.
    EXPECT_NE(map.GetColor(0.79), 0xFEFEFEFEu);
}

TEST(ValueToColor, StoreWritesEightDigitsRedGreenBlueAlpha)
{
    KValueToColor5 map = Sample();
    KXMLItem element(KString("Colors"));
    // The second argument picks the direction: 1 makes Store write the attributes, 0 makes the
    // same method read them.
    KXMLStorage storing(&element, 1);
    map.Store(storing);
    // In memory alpha is the top byte, in the text it comes last: 0x10203040 is written as
    // 20304010.
    EXPECT_EQ(KTestXML::Dump(element), "<Colors Color0=\"20304010\" Color1=\"00FF00FF\" Color2=\"80808080\" "
                                       "Color3=\"FF000000\" Color4=\"FFFFFFFF\"></Colors>");
    KValueToColor5 back;
    KXMLStorage loading(&element, 0);
    back.Store(loading);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.colors[i], map.colors[i]) << i;
}

TEST(ValueToColor, ALoneColor2ChangesOnlyColour2)
{
    // Eight digits carry their alpha at the end, so FF000080 becomes 0x80FF0000. Shorter texts are
    // opaque, and their digits are read as one number: 123 gives 0x000123 and is not widened digit
    // by digit.
    struct Case
    {
        const char* text;
        KColor expected;
    } cases[] = {{"FF000080", 0x80FF0000u}, {"00FF00", 0xFF00FF00u}, {"", 0xFF000000u}, {"123", 0xFF000123u}};
    for (const Case& c : cases)
    {
        KValueToColor5 map = Sample();
        const KValueToColor5 before = map;
        KXMLItem element(KString("preset"));
        element.SetAttribute(KString("Color2"), KString(c.text));
        element.SetAttribute(KString("Color5"), KString("00000000"));  // beyond the scale: never read
        KXMLStorage loading(&element, 0);
        map.Store(loading);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(map.colors[i], i == 2 ? c.expected : before.colors[i]) << c.text << " colour " << i;
    }
}

TEST(ValueToColor, TheBarIsBlackWithWhiteDotsUnderOneColumnPerPixel)
{
    const KValueToColor5 map = Sample();
    RecordingDrawer drawer;
    // Both rectangles include their right and bottom edges: the bar has 13 - 4 + 1 = 10 columns
    // and the scale is 18 wide.
    const KRect bar{4, 5, 13, 9}, scale{0, 0, 17, 14};
    map.PaintBar(&drawer, bar, scale);
    // One fill for the black ground, then one for each of the 10 columns. The loop below indexes
    // into this list, hence the ASSERT.
    ASSERT_EQ(drawer.fills.size(), 1u + 10u);
    EXPECT_EQ(drawer.fills[0].colour, 0xFF000000u);
    EXPECT_EQ(drawer.fills[0].op, KColorOp::Alphablend);
    EXPECT_EQ(drawer.fills[0].rect.left, 4);
    EXPECT_EQ(drawer.fills[0].rect.bottom, 9);
    // Odd x and odd y only: x 5, 7, 9, 11, 13 by y 5, 7, 9.
    ASSERT_EQ(drawer.pixels.size(), 15u);
    for (const auto& [point, colour] : drawer.pixels)
    {
        EXPECT_EQ(point.x % 2, 1);
        EXPECT_EQ(point.y % 2, 1);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
    }
    for (int x = 4; x <= 13; ++x)
    {
        // Entry 0 is the ground, so column x = 4 is entry 1 and x = 13 is entry 10.
        const RecordingDrawer::Fill& f = drawer.fills[size_t(x - 4 + 1)];
        EXPECT_EQ(f.rect.left, x);
        EXPECT_EQ(f.rect.right, x);
        EXPECT_EQ(f.rect.top, 5);
        EXPECT_EQ(f.rect.bottom, 9);
        EXPECT_EQ(f.op, KColorOp::Alphablend);
        // The position is x over the scale's width 18, not over the bar's own 10 columns: x = 9
        // gives t = 0.5.
        EXPECT_EQ(f.colour, Reference(map, double(x) / 18.0)) << "x " << x;
    }
}

TEST(ValueToColor, AnEmptyBarDrawsNothing)
{
    const KValueToColor5 map = Sample();
    RecordingDrawer drawer;
    // With inclusive edges a right edge one less than the left means width 0; the next call does
    // the same with the height. For the null drawer the call only has to return.
    map.PaintBar(&drawer, KRect{4, 4, 3, 10}, KRect{0, 0, 7, 14});
    map.PaintBar(&drawer, KRect{4, 4, 10, 3}, KRect{0, 0, 14, 7});
    map.PaintBar(nullptr, KRect{0, 0, 10, 10}, KRect{0, 0, 10, 10});
    EXPECT_TRUE(drawer.fills.empty());
    EXPECT_TRUE(drawer.pixels.empty());
}

using Changes = KTestEvents::NotifyLog;

// The editor gets the address of map, so the tests change and read the scale directly and see what
// the editor wrote.
class ValueToColorEditor : public KTestWidgets::Fixture
{
protected:
    KValueToColor5Editor* Make(int32_t width = 200, int32_t height = 40)
    {
        KWindow* window = Window(width, height);
        auto* editor = new KValueToColor5Editor(window, KString("colors"), &map);
        window->SetClientControl(editor);
        editor->OnNotify().AddHandler(&changes, &Changes::On);
        Relayout();
        return editor;
    }
    KValueToColor5 map = Sample();
    Changes changes;
};

TEST_F(ValueToColorEditor, BuildsFiveButtonsBoundToTheScaleAndNamesItsManager)
{
    KValueToColor5Editor* editor = Make();
    EXPECT_EQ(editor->GetPresets().name.ToUTF8(), "KValueToColor5");
    EXPECT_EQ(editor->GetPresets().GetOwner(), editor);
    EXPECT_EQ(editor->GetLayoutRatioX(), 100);
    EXPECT_EQ(editor->GetLayoutRatioY(), 100);
    for (int i = 0; i < 5; ++i)
    {
        KColorButton* button = editor->GetButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetId().ToUTF8(), std::to_string(i));
        EXPECT_EQ(button->GetParent(), editor);
        EXPECT_EQ(button->GetColor(), map.colors[i]);
    }
    // An index outside 0..4 gives null on both sides, so callers can probe without knowing the
    // count.
    EXPECT_EQ(editor->GetButton(5), nullptr);
    EXPECT_EQ(editor->GetButton(-1), nullptr);
    int32_t w = 0, h = 0;
    editor->GetMinimalSize(w, h);
    // The minimum is 96 x 24 before scaling. The expectation goes through the same services, so it
    // holds at other display scales too.
    EXPECT_EQ(w, KGetControlServices().ScaleX(editor, 96));
    EXPECT_EQ(h, KGetControlServices().ScaleY(editor, 24));
}

TEST_F(ValueToColorEditor, AButtonWritesIntoTheScaleAndTheEditorNotifies)
{
    KValueToColor5Editor* editor = Make();
    KColorButton* button = editor->GetButton(3);
    button->SetColor(nullptr, 0x7F112233u, true);
    // The colour is in the scale as soon as SetColor returns, before any event has run.
    EXPECT_EQ(map.colors[3], 0x7F112233u);
    EXPECT_EQ(map.colors[2], Sample().colors[2]);
    // PostNotify only queues the event and Pump delivers it. The editor passes it on under its own
    // name, so a listener sees the editor as sender and not the button.
    button->PostNotify();
    Pump();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, editor);
}

TEST_F(ValueToColorEditor, TheTopFifthOfTheBarIsUniform)
{
    KValueToColor5Editor* editor = Make(200, 40);
    const KBitmap shown = Picture(editor);
    const KRect bar = editor->GetControlRect();
    const int32_t left = bar.left + 4, right = bar.right - 4, top = bar.top + 4, bottom = bar.bottom - 4;
    ASSERT_LT(left, right);
    const double width = editor->GetSizeX();
    // The buttons paint over the top rows: only rows below them count.
    int32_t below = 0;
    // Ends as the first row under the lowest button, since position plus height is already one
    // past its last row.
    for (int i = 0; i < 5; ++i)
        below = std::max(below, editor->GetButton(i)->GetPositionY() + editor->GetButton(i)->GetSizeY());
    ASSERT_LT(below, bottom);
    KColor plain = 0, dot = 0;
    bool seenPlain = false, seenDot = false;
    int32_t columns = 0;
    for (int32_t x = left; x <= right; ++x)
    {
        // Same division as the bar uses: with a width of 200 the uniform part starts at x = 160.
        if (double(x) / width < 0.8)
            continue;
        ++columns;
        for (int32_t y = std::max(top, below); y <= bottom; ++y)
        {
            const bool isDot = (x % 2) == 1 && (y % 2) == 1;
            // The first pixel of each kind, dot or plain, becomes the value that the later ones of
            // its kind are compared with.
            KColor& seen = isDot ? dot : plain;
            bool& first = isDot ? seenDot : seenPlain;
            if (!first)
            {
                seen = shown.At(x, y);
                first = true;
            }
            EXPECT_EQ(shown.At(x, y), seen) << x << ", " << y;
        }
    }
    // Guards against an empty check: had no column or row qualified, the loops above would have
    // passed without comparing anything.
    EXPECT_GT(columns, 20);
    EXPECT_TRUE(seenPlain && seenDot);
    // Opaque white at alpha 254: the dots are all but hidden, yet not quite.
    EXPECT_NE(plain, dot);
    EXPECT_GE(plain & 0xFF, 0xF8u);
}

TEST_F(ValueToColorEditor, APresetWithOnlyColor2ChangesColour2AndNotifies)
{
    KValueToColor5Editor* editor = Make();
    KXMLItem preset(KString("preset"));
    preset.SetAttribute(KString("Color2"), KString("0000FFFF"));
    EXPECT_TRUE(editor->GetPresets().ApplyPreset(preset, nullptr));
    Pump();
    const KValueToColor5 before = Sample();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(map.colors[i], i == 2 ? 0xFF0000FFu : before.colors[i]) << i;
    // The button must show the loaded colour as well, not just the scale behind it.
    EXPECT_EQ(editor->GetButton(2)->GetColor(), 0xFF0000FFu);
    EXPECT_GE(changes.count, 1);
}

TEST_F(ValueToColorEditor, StoringAPresetWritesAllFiveColours)
{
    KValueToColor5Editor* editor = Make();
    KXMLItem preset(KString("preset"));
    EXPECT_TRUE(editor->StorePreset(preset, 0, nullptr, true));
    EXPECT_EQ(KTestXML::Attr(preset, "Color0"), "20304010");
    EXPECT_EQ(KTestXML::Attr(preset, "Color4"), "FFFFFFFF");
    // Exactly the five colours: the preset gets no name or other attribute.
    EXPECT_EQ(preset.GetAttributeCount(), 5);
}

// A colour preset asks for no name: adding one never opens the prompt, and the file gives the
// colours back; a preset that lacks a colour leaves that colour as it is.
TEST_F(ValueToColorEditor, AddingAPresetAsksForNoNameAndItsColoursComeBack)
{
    // The lambda captures nothing, so the counter has to be static. It is reset because a static
    // keeps its value when the test is repeated in the same process.
    static int prompts = 0;
    prompts = 0;
    const KPresetNamePrompt previous = KSetPresetNamePrompt([](KXMLItem&, int32_t, KObject*) {
        ++prompts;
        return false;
    });
    KValueToColor5Editor* editor = Make();
    ASSERT_TRUE(editor->GetPresets().AddNewPreset());
    KSetPresetNamePrompt(previous);
    EXPECT_EQ(prompts, 0);

    KXMLItem tree;
    ASSERT_TRUE(editor->GetPresets().LoadPresetsFile(tree));
    ASSERT_EQ(tree.GetSubItemCount(), 1);
    const KXMLItem& stored = *tree.GetSubItemAt(0);
    // An index of -1 means that the attribute is absent.
    EXPECT_EQ(stored.FindAttribute(KString("name")), -1);
    EXPECT_EQ(KTestXML::Attr(stored, "Color3"), "FF000000");

    const KValueToColor5 before = Sample();
    // Overwrites all colours with a value the sample does not contain, so the sample can only come
    // back from the stored preset.
    for (KColor& colour : map.colors)
        colour = 0x01020304u;
    EXPECT_TRUE(editor->GetPresets().ApplyPresetByIndex(nullptr, 0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(map.colors[i], before.colors[i]) << i;

    KXMLItem partial(KString("preset"));
    for (int i : {0, 1, 2, 4})
        partial.SetAttribute(KString::Printf("Color%d", i), KString("00000000"));
    // Neither the sample's colour nor the zero of the preset, so a reset and an overwrite would
    // both show.
    map.colors[3] = 0xFFABCDEFu;
    EXPECT_TRUE(editor->GetPresets().ApplyPreset(partial, nullptr));
    EXPECT_EQ(map.colors[3], 0xFFABCDEFu) << "no Color3: colour 3 stays";
    EXPECT_EQ(map.colors[0], 0u);
}

TEST_F(ValueToColorEditor, ThePresetPictureIsTheBarOfThePresetsColours)
{
    KValueToColor5Editor* editor = Make();
    KXMLItem preset(KString("preset"));
    preset.SetAttribute(KString("Color4"), KString("0000FFFF"));  // opaque blue on top
    KContentDataRef content = KContentDataRef::MakeEmpty();
    ASSERT_TRUE(editor->MakePresetThumbnail(&preset, content, editor));
    KBitmap* picture = content.Get()->bitmap;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), KGetControlServices().ScaleX(editor, 200));
    EXPECT_EQ(picture->GetHeight(), KGetControlServices().ScaleY(editor, 24));
    // The editor's own scale is untouched; the picture's last column is the preset's blue (254).
    EXPECT_EQ(map.colors[4], 0xFFFFFFFFu);
    // The last column lies far above t = 0.8 and shows the fifth colour alone. Row 0 is even and
    // has no white dot, which would shine through the alpha of 254 and could lift red and green
    // above 0.
    const KColor last = picture->At(picture->GetWidth() - 1, 0);
    EXPECT_GE(last & 0xFFu, 0xF8u);
    EXPECT_EQ((last >> 8) & 0xFFu, 0u);
    EXPECT_EQ((last >> 16) & 0xFFu, 0u);
    EXPECT_FALSE(editor->MakePresetThumbnail(nullptr, content, editor));
}

}  // namespace
