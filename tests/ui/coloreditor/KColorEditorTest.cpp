// The colour editor itself: its colour from the four component integers, its background filled
// with that colour, and the mode boxes choosing the field's fixed component, driven in a window.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestWidgetWindow.h"
#include "graphics/KBitmap.h"
#include "graphics/KColorRGB.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorEditorField.h"
#include "ui/controls/KTracker.h"

namespace
{

// Puts a colour editor into a live test window and checks the colour read from its four integers,
// the background painted with it and the fixed component chosen by the mode boxes. A test starts
// with Editor(), which opens the window and installs a fresh editor. It then writes the integers
// with SetComponents or clicks a box with ClickBox, and reads getters, a private bitmap or a
// picture of the window. HSV builds the expected pixels with alpha 0xFF, so they compare directly
// with the field's bitmaps.
KColor HSV(int h, int s, int v)
{
    KColorRGB rgb;
    rgb.FromHSV(uint8_t(h), uint8_t(s), uint8_t(v));
    return rgb.ToWord(0xFF000000u);
}

class ColorEditor : public KTestWidgets::Fixture
{
protected:
    // The inner block ends the exclusive tree lock before Relayout runs, so the lock covers only
    // the change of client control.
    KColorEditor* Editor()
    {
        Window(600, 380);
        auto* editor = new KColorEditor(TheWindow(), KString("editor"));
        {
            KControl::TreeLock tree(TheWindow(), KControl::TreeLockExclusive);
            TheWindow()->SetClientControl(editor);
        }
        Relayout();
        return editor;
    }
    // Writes the integers directly instead of moving the trackers. The test that looks at the
    // window afterwards calls Invalidate and Pump itself.
    static void SetComponents(KColorEditor* editor, int r, int g, int b, int a)
    {
        editor->GetComponentValue(KColorEditor::Red).SetValue(r);
        editor->GetComponentValue(KColorEditor::Green).SetValue(g);
        editor->GetComponentValue(KColorEditor::Blue).SetValue(b);
        editor->GetComponentValue(KColorEditor::Alpha).SetValue(a);
    }
    // A click on the middle of the control's check mark side (its left end).
    void ClickBox(KControl* box)
    {
        // The click is in window coordinates: a box 20 high with its origin at (100, 50) is
        // clicked at (104, 60).
        const KPoint at = WindowOrigin(box);
        Click(at.x + 4, at.y + box->GetEffectiveHeight() / 2);
    }
};

TEST_F(ColorEditor, GetColorIsInBitmapByteOrder)
{
    KColorEditor* editor = Editor();
    SetComponents(editor, 255, 128, 0, 255);
    const KColor colour = editor->GetColor();
    // Reading through a byte pointer shows the order in memory: on a little-endian machine
    // 0xFFFF8000 lies there as 00 80 FF FF, which is blue, green, red, alpha.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&colour);
    EXPECT_EQ(bytes[0], 0) << "blue";
    EXPECT_EQ(bytes[1], 128) << "green";
    EXPECT_EQ(bytes[2], 255) << "red";
    EXPECT_EQ(bytes[3], 255) << "alpha";
    EXPECT_EQ(colour, 0xFFFF8000u);

    // Only each integer's low byte counts.
    SetComponents(editor, 0x1FF, 0x102, 0x203, 0x180);
    // 0x1FF gives red FF, 0x102 green 02, 0x203 blue 03 and 0x180 alpha 80. A carry out of one
    // component would show in its neighbour.
    EXPECT_EQ(editor->GetColor(), 0x80FF0203u);
}

TEST_F(ColorEditor, ConstructionGivesTheComponentsAndTheModeBoxes)
{
    KColorEditor* editor = Editor();
    // The starting value 255 is separate from the default 128 checked below, so a new editor is
    // opaque white and not half-transparent grey.
    EXPECT_EQ(editor->GetColor(), 0xFFFFFFFFu) << "every component starts at 255";
    for (int i = 0; i < KColorEditor::ComponentCount; ++i)
    {
        const KValueInt& value = editor->GetComponentValue(i);
        EXPECT_EQ(value.minimum, 0);
        EXPECT_EQ(value.maximum, 255);
        EXPECT_EQ(value.defaultValue, 128);
    }
    for (const char* id : {"field", "Red", "Green", "Blue", "Alpha", "Huelabel", "Saturationlabel", "Valuelabel"})
        EXPECT_NE(Find(id), nullptr) << id;
    EXPECT_EQ(editor->GetModeGroup().GetSelected(), editor->GetModeBox(0)) << "hue is fixed at first";
    EXPECT_EQ(editor->GetField()->GetFixedComponent(), 0);
    for (int i = 0; i < 3; ++i)
    {
        // Starting at -1 keeps a lookup that leaves n untouched from passing as box 0.
        int32_t n = -1;
        EXPECT_TRUE(KControlTagNumber::Find(editor->GetModeBox(i), KColorEditor::ComponentTag, n));
        EXPECT_EQ(n, i);
    }
    EXPECT_FALSE(editor->GetTabStopFlag());
}

TEST_F(ColorEditor, TheBackgroundIsFilledWithTheColour)
{
    KColorEditor* editor = Editor();
    // Taken while the components are still at 255, this picture is the control for the pixel count
    // at the end.
    KBitmap before = Picture(editor);
    for (int alpha : {255, 128, 0})
    {
        SetComponents(editor, 255, 128, 0, alpha);
        // The editor's own painting over a known background, against the same fill by hand.
        class Drawer : public KDrawerToKBitmap
        {
        public:
            Drawer(int w, int h) : KDrawerToKBitmap(&target)
            {
                target.Create(w, h);
                // The three colour channels of the backdrop differ, so blending with alpha 128
                // shows in each of them, and alpha 0 has to leave exactly this colour.
                target.Fill(0xFF204060u);
                SetClipRect(KRect{0, 0, w - 1, h - 1});
            }
            KBitmap target;
        };
        const KRect& r = editor->GetControlRect();
        // The bitmaps reach one column past r.right and one row past r.bottom, so a fill that runs
        // over the edge shows up in the comparison.
        Drawer painted(r.right + 2, r.bottom + 2), reference(r.right + 2, r.bottom + 2);
        editor->Paint(&painted);
        // For alpha 128 the fill colour is 0x80FF8000. The blend itself is left to the same drawer
        // class, so only the rectangle, the colour and the operation are under test.
        reference.FillRectangle(r, (uint32_t(alpha) << 24) | 0xFF8000u, KColorOp::Alphablend);
        for (int y = 0; y < reference.target.GetHeight(); ++y)
            for (int x = 0; x < reference.target.GetWidth(); ++x)
                ASSERT_EQ(painted.target.At(x, y), reference.target.At(x, y)) << alpha << " at " << x << ", " << y;
        // Only at full alpha is the result the plain colour, whatever lies beneath it.
        if (alpha == 255)
        {
            EXPECT_EQ(painted.target.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0xFFFF8000u) << "orange";
        }
    }

    // In the window the editor shows the orange between its children.
    SetComponents(editor, 255, 128, 0, 255);
    editor->Invalidate();
    Pump();
    KBitmap after = Picture(editor);
    int orange = 0;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x)
            orange += after.At(x, y) == 0xFFFF8000u ? 1 : 0;
    // Children cover part of the editor, so the test asks for a fair number of orange pixels and
    // not for a full area.
    EXPECT_GT(orange, 100);
    for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x)
            ASSERT_NE(before.At(x, y), 0xFFFF8000u) << "no orange while the colour was white";
}

TEST_F(ColorEditor, CheckingSaturationFixesTheSaturation)
{
    KColorEditor* editor = Editor();
    KColorEditorField* field = editor->GetField();
    // Three different values make a mix-up of components visible: the marker belongs at column 60,
    // row 255 - 100 = 155, and the bar's ticks in row 255 - 180 = 75.
    field->SetHSV(60, 180, 100);
    ClickBox(editor->GetModeBox(1));
    EXPECT_EQ(editor->GetModeGroup().GetSelected(), editor->GetModeBox(1));
    ASSERT_EQ(field->GetFixedComponent(), KColorEditorField::FixedSaturation);
    // Hue across and value upwards, at the field's saturation; the bar runs through saturation.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{60, 155}, std::pair{255, 255}, std::pair{200, 30}})
        EXPECT_EQ(field->GetPlane().At(x, y), HSV(x, 180, 255 - y)) << x << ", " << y;
    // Row 75 of the bar stands for saturation 180, so it shows the field's own colour, the same
    // one the plane has at (60, 155).
    EXPECT_EQ(field->GetBar().At(0, 255 - 180), HSV(60, 180, 100));

    // In the window: the marker ring sits around (H, 255 - V) = (60, 155) and the ticks in row
    // 255 - S = 75, with the plane copied unchanged elsewhere.
    KBitmap shown = Picture(field);
    // The picture covers the whole control, while the bitmaps start at the client rectangle, hence
    // the offset on each pixel read below.
    const KRect& c = field->GetClientRect();
    EXPECT_EQ(shown.At(c.left + 60, c.top + 155), field->GetPlane().At(60, 155)) << "the ring leaves its centre";
    EXPECT_NE(shown.At(c.left + 60, c.top + 155 - 4), field->GetPlane().At(60, 151)) << "the ring";
    EXPECT_EQ(shown.At(c.left + 120, c.top + 10), field->GetPlane().At(120, 10));
    // The bar takes columns 272 to 295 of the client area, so 268 and 300 fall on the ticks to its
    // left and right. The row below serves as the unmarked comparison.
    const KColor beside = shown.At(c.left + 272 - 4, c.top + 75);
    EXPECT_NE(beside, shown.At(c.left + 272 - 4, c.top + 76)) << "the tick left of the bar";
    EXPECT_EQ(beside, shown.At(c.left + 272 + 28, c.top + 75)) << "and right of it";

    ClickBox(editor->GetModeBox(2));
    EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedValue);
    ClickBox(editor->GetModeBox(0));
    EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue);
}

TEST_F(ColorEditor, ABoxWithoutItsNumberChangesNothing)
{
    KColorEditor* editor = Editor();
    KColorEditorField* field = editor->GetField();
    // Without the tag the click still selects the box, but nothing tells the handler which
    // component it stands for, so the field stays on hue.
    editor->GetModeBox(2)->GetTags().Remove(KColorEditor::ComponentTag);
    ClickBox(editor->GetModeBox(2));
    EXPECT_EQ(editor->GetModeGroup().GetSelected(), editor->GetModeBox(2));
    EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue);

    // A number outside the three components changes nothing either.
    editor->GetModeBox(1)->GetTags().Remove(KColorEditor::ComponentTag);
    // 7 is a readable number outside 0 to 2, so here the lookup succeeds and it is the range that
    // has to stop the change.
    editor->GetModeBox(1)->GetTags().Attach(KColorEditor::ComponentTag, new KControlTagNumber(7), true);
    ClickBox(editor->GetModeBox(1));
    EXPECT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue);

    // No selected box at all: the handler leaves the field alone.
    KColorEditor* other = new KColorEditor(TheWindow(), KString("other"));
    // With all three boxes out of the group nothing can be selected. This second editor is never
    // laid out or clicked; its handler is called directly.
    other->GetModeGroup().Remove(other->GetModeBox(0));
    other->GetModeGroup().Remove(other->GetModeBox(1));
    other->GetModeGroup().Remove(other->GetModeBox(2));
    // Starting from 2 and not from the initial 0 exposes a handler that falls back to hue when no
    // box is selected.
    other->GetField()->SetFixedComponent(2);
    other->OnFixedComponentChanged(nullptr);
    EXPECT_EQ(other->GetField()->GetFixedComponent(), 2);
}

}  // namespace
