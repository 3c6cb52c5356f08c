// The colour editor's editing: hexadecimal text, a drag in the field and on the bar, the RGBA and
// HSV trackers, the swatches, a bound colour, and its description and state; the colour button's
// "color" in descriptions and state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/KTestWidgetWindow.h"
#include "core/KNumeric.h"
#include "graphics/KColorRGB.h"
#include "io/KXMLItem.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorEditorField.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KTracker.h"

namespace
{

// All three components run from 0 to 255, the hue too, so pure green lies at 85, a third of the
// circle. Values outside that range would wrap in the casts. The result is opaque.
KColor HSV(int h, int s, int v)
{
    KColorRGB rgb;
    rgb.FromHSV(uint8_t(h), uint8_t(s), uint8_t(v));
    return rgb.ToWord(0xFF000000u);
}

// The hue of the colour of (h, s, v): the model after a field change.
int RoundTripHue(int h, int s, int v)
{
    // Going to whole-number red, green and blue and back can shift the hue a little, so tests
    // compare with this result and not with the hue they put in.
    uint8_t hue = 0, saturation = 0, value = 0;
    KColorRGB::FromWord(HSV(h, s, v)).ToHSV(hue, saturation, value);
    return hue;
}

struct NotifyLog : KEventTarget
{
    void On(KOnNotifyParams* params)
    {
        ++count;
        sender = params->sender;
    }
    int count = 0;
    KObject* sender = nullptr;
};

class ColorEditing : public KTestWidgets::Fixture
{
protected:
    // Builds the window with the editor as its client. The log is attached last, so it counts only
    // what the test itself causes. Without an argument the editor keeps the colour in its own
    // storage.
    KColorEditor* Editor(const KColorReference& colour = KColorReference::OwnUnchanged())
    {
        Window(640, 520);
        auto* editor = new KColorEditor(TheWindow(), KString("editor"), colour);
        {
            KControl::TreeLock tree(TheWindow(), KControl::TreeLockExclusive);
            TheWindow()->SetClientControl(editor);
        }
        Relayout();
        editor->OnNotify().AddHandler(&log, &NotifyLog::On);
        return editor;
    }
    // The window point of a field pixel (relative to the field's client rectangle).
    KPoint FieldPoint(KColorEditorField* field, int32_t x, int32_t y)
    {
        // The point may lie outside the field, for example with a negative y; the drag tests use
        // this to check the clamping.
        const KPoint at = WindowOrigin(field);
        const KRect& c = field->GetClientRect();
        return KPoint{at.x + c.left + x, at.y + c.top + y};
    }
    // Checks the four red, green, blue and alpha values that the trackers work on, in the order of
    // the text and not of the colour word.
    static void ExpectComponents(KColorEditor* editor, int r, int g, int b, int a, const std::string& what)
    {
        EXPECT_EQ(editor->GetComponentValue(KColorEditor::Red).GetValue(), r) << what;
        EXPECT_EQ(editor->GetComponentValue(KColorEditor::Green).GetValue(), g) << what;
        EXPECT_EQ(editor->GetComponentValue(KColorEditor::Blue).GetValue(), b) << what;
        EXPECT_EQ(editor->GetComponentValue(KColorEditor::Alpha).GetValue(), a) << what;
    }
    // Checks the hue, saturation and value the editor keeps beside the colour, which can hold more
    // than the colour does: a grey has no hue of its own.
    static void ExpectModel(KColorEditor* editor, int h, int s, int v, const std::string& what)
    {
        EXPECT_EQ(editor->GetModelValue(KColorEditor::Hue).GetValue(), h) << what;
        EXPECT_EQ(editor->GetModelValue(KColorEditor::Saturation).GetValue(), s) << what;
        EXPECT_EQ(editor->GetModelValue(KColorEditor::Value).GetValue(), v) << what;
    }
    NotifyLog log;
};

TEST_F(ColorEditing, HexTextGivesTheColour)
{
    KColorEditor* editor = Editor();
    const struct
    {
        const char* text;
        KColor colour;
        int r, g, b, a;
    } cases[] = {
        {"FF000080", 0x80FF0000u, 255, 0, 0, 128},
        {"00FF00", 0xFF00FF00u, 0, 255, 0, 255},
        {"", 0xFF000000u, 0, 0, 0, 255},
        {"0000FF", 0xFF0000FFu, 0, 0, 255, 255},
        {"12345678", 0x78123456u, 0x12, 0x34, 0x56, 0x78},
        // Any other length: the low 24 bits, opaque.
        {"ABCDEF123", 0xFFDEF123u, 0xDE, 0xF1, 0x23, 255},
        // The number reader stops at the first character that is no digit.
        {"FFxx", 0xFF0000FFu, 0, 0, 255, 255},
    };
    for (const auto& c : cases)
    {
        // The count is taken anew in each round, so one round's extra notification is reported
        // with its own text.
        const int before = log.count;
        editor->GetHexEdit()->SetText(KString(c.text));
        // Announces the new text as the edit would after typing; the pump then delivers it to the
        // editor.
        editor->GetHexEdit()->PostNotify();
        Pump();
        // The shared converter must agree with the editor, and the table below must agree with
        // both.
        const KColor expected = KColorFromHexText(KString(c.text));
        EXPECT_EQ(editor->GetColor(), expected) << c.text;
        if (c.r >= 0)
        {
            EXPECT_EQ(editor->GetColor(), c.colour) << c.text;
            ExpectComponents(editor, c.r, c.g, c.b, c.a, c.text);
        }
        // Exactly one: the editor also updates its trackers and field here, and those updates must
        // not come back as further changes.
        EXPECT_EQ(log.count, before + 1) << c.text;
        EXPECT_EQ(log.sender, editor);
        // The text being typed stays; the field follows the colour.
        EXPECT_EQ(editor->GetHexEdit()->GetText(), KString(c.text));
        // Compares the field with the model, since both have to follow the text.
        EXPECT_EQ(editor->GetField()->GetValue(), editor->GetModelValue(KColorEditor::Value).GetValue());
    }
    // Set from elsewhere, the edit shows the eight digits.
    editor->SetColor(0x80FF0000u, true);
    // Text typed by the user is left alone, while a colour set by code rewrites it in full: alpha
    // 80 moves from the front of the word to the end of the digits.
    EXPECT_EQ(editor->GetHexEdit()->GetText(), KString("FF000080"));
}

TEST_F(ColorEditing, TypingIntoTheHexEditSetsTheColour)
{
    KColorEditor* editor = Editor();
    KEdit* hex = editor->GetHexEdit();
    // Emptied first, so the edit holds just the eight typed digits at the end.
    hex->SetText(KString());
    const KPoint at = WindowOrigin(hex);
    Click(at.x + 4, at.y + hex->GetEffectiveHeight() / 2);
    // Each key changes the text, so the editor also sees the shorter texts on the way; only the
    // colour of the complete one is checked.
    for (char16_t ch : std::u16string(u"FF000080"))
        KeyPress(uint32_t(ch), KTestWidgets::NoModifiers, std::u16string(1, ch));
    EXPECT_EQ(hex->GetText(), KString("FF000080"));
    EXPECT_EQ(editor->GetColor(), 0x80FF0000u);
    ExpectModel(editor, 0, 255, 255, "red");
}

TEST_F(ColorEditing, AFieldDragToTheTopRightWithHueFixedGivesFullSaturationAndValue)
{
    KColorEditor* editor = Editor();
    // The mask turns the opaque alpha into 0x40 and leaves the rest, so the test can tell later
    // whether the drag kept the alpha.
    editor->SetColor(HSV(100, 60, 90) & 0x40FFFFFFu, true);
    // Read back from the model, because the conversion may have moved it away from 100.
    const int hue = editor->GetModelValue(KColorEditor::Hue).GetValue();
    KColorEditorField* field = editor->GetField();
    ASSERT_EQ(field->GetFixedComponent(), KColorEditorField::FixedHue);

    // In the plane the column is the saturation and the row counts down from the top value: row
    // 200 gives 255 - 200 = 55, and row 100 further down gives 155.
    const KPoint start = FieldPoint(field, 40, 200);
    Press(start.x, start.y);
    EXPECT_EQ(field->GetSaturation(), 40);
    EXPECT_EQ(field->GetValue(), 55);
    const KPoint mid = FieldPoint(field, 120, 100);
    Move(mid.x, mid.y);
    EXPECT_EQ(field->GetSaturation(), 120);
    EXPECT_EQ(field->GetValue(), 155);
    // Past the corner (still left of the bar): clamped to the corner.
    const KPoint corner = FieldPoint(field, 262, -30);
    // Column 262 and row -30 would mean a saturation of 262 and a value of 285; both stop at 255.
    Move(corner.x, corner.y);
    Release();
    EXPECT_EQ(field->GetSaturation(), 255);
    EXPECT_EQ(field->GetValue(), 255);
    EXPECT_EQ(field->GetHue(), hue);
    // The model is the colour's own conversion; the field keeps the hue it was given.
    ExpectModel(editor, RoundTripHue(hue, 255, 255), 255, 255, "the corner");
    // The colour is rebuilt from the field's hue, saturation and value, and its alpha is put back
    // in from the colour before the drag.
    EXPECT_EQ(editor->GetColor(), (HSV(hue, 255, 255) & 0x00FFFFFFu) | 0x40000000u) << "alpha kept";
    EXPECT_EQ(editor->GetHexEdit()->GetText(), KColorToHexText(editor->GetColor()));
    // At least one each for the press and the two moves; the exact number is left open.
    EXPECT_GE(log.count, 3);
    // The bar shows the hue, the plane was left as it was (hue unchanged).
    EXPECT_EQ(field->GetPlane().At(255, 0), HSV(hue, 255, 255));

    // Moves without the button change nothing.
    const int count = log.count;
    // This point would give a saturation of 10 if the field still followed the mouse after the
    // release.
    const KPoint away = FieldPoint(field, 10, 10);
    Move(away.x, away.y);
    EXPECT_EQ(field->GetSaturation(), 255);
    EXPECT_EQ(log.count, count);
}

TEST_F(ColorEditing, PressesRightOfColumn263SetTheBarsComponent)
{
    KColorEditor* editor = Editor();
    KColorEditorField* field = editor->GetField();
    // Three different values, so it shows at once which component a click has changed. The row 55
    // used below stands for 255 - 55 = 200, in the plane as well as on the bar.
    field->SetHSV(10, 200, 150);
    // Column 263 still belongs to the plane (clamped to 255); 264 is the bar.
    KPoint p = FieldPoint(field, 263, 55);
    Click(p.x, p.y);
    EXPECT_EQ(field->GetHue(), 10);
    EXPECT_EQ(field->GetSaturation(), 255);
    EXPECT_EQ(field->GetValue(), 200);
    p = FieldPoint(field, 264, 55);
    Click(p.x, p.y);
    // With the hue fixed the bar carries the hue, so the same row that set the value in the plane
    // now sets the hue. Saturation and value stay as the click before left them.
    EXPECT_EQ(field->GetHue(), 200);
    EXPECT_EQ(field->GetSaturation(), 255);
    EXPECT_EQ(field->GetValue(), 200);
    ExpectModel(editor, RoundTripHue(200, 255, 200), 255, 200, "bar");
    // The plane is drawn again for the new hue.
    EXPECT_EQ(field->GetPlane().At(128, 0), HSV(200, 128, 255));

    // With the value fixed, the bar sets the value and the plane hue and saturation.
    field->SetFixedComponent(KColorEditorField::FixedValue);
    // Rows are written as 255 minus the wanted result, so row 178 gives the value 77.
    p = FieldPoint(field, 290, 255 - 77);
    Click(p.x, p.y);
    EXPECT_EQ(field->GetValue(), 77);
    // With the value fixed the column is the hue and the row the saturation: column 30 and row 156
    // give 30 and 99, and the 77 from the bar stays.
    p = FieldPoint(field, 30, 255 - 99);
    Click(p.x, p.y);
    EXPECT_EQ(field->GetHue(), 30);
    EXPECT_EQ(field->GetSaturation(), 99);
    EXPECT_EQ(field->GetValue(), 77);
    field->SetFixedComponent(KColorEditorField::FixedSaturation);
    // With the saturation fixed the column is still the hue, but the row is the value, here 235
    // for 20.
    p = FieldPoint(field, 70, 255 - 20);
    Click(p.x, p.y);
    EXPECT_EQ(field->GetHue(), 70);
    EXPECT_EQ(field->GetSaturation(), 99);
    EXPECT_EQ(field->GetValue(), 20);
    // Row 400 would give -145, which is clamped to 0.
    p = FieldPoint(field, 300, 400);
    Click(p.x, p.y);
    EXPECT_EQ(field->GetSaturation(), 0) << "below the bar is its bottom";
}

TEST_F(ColorEditing, GreyKeepsTheHueAndBlackKeepsHueAndSaturation)
{
    KColorEditor* editor = Editor();
    editor->SetColor(HSV(170, 200, 220), true);
    // The hue and saturation after conversion are the ones the editor has to keep, so they are
    // read here and not assumed to be 170 and 200.
    const int hue = editor->GetModelValue(KColorEditor::Hue).GetValue();
    const int saturation = editor->GetModelValue(KColorEditor::Saturation).GetValue();
    EXPECT_NEAR(hue, 170, 2);
    // A grey has no hue, so a plain conversion would lose it, and the user's place in the field
    // with it. The saturation does become 0, since the colour defines it.
    editor->SetColor(0xFF808080u, true);
    ExpectModel(editor, hue, 0, 128, "grey");
    EXPECT_EQ(editor->GetField()->GetHue(), hue);
    // Sets the saturation again, which the grey brought to 0; otherwise the black below would have
    // nothing to keep.
    editor->SetColor(HSV(170, 200, 220), true);
    editor->SetColor(0xFF000000u, true);
    // Black defines neither hue nor saturation, so both stay and only the value drops to 0.
    ExpectModel(editor, hue, saturation, 0, "black");
    ExpectComponents(editor, 0, 0, 0, 255, "black");
}

TEST_F(ColorEditing, TrackersChangeTheColour)
{
    KColorEditor* editor = Editor();
    // The red, green, blue and alpha trackers come first in this numbering, and hue, saturation
    // and value follow from ComponentCount on.
    for (int i = 0; i < KColorEditor::TrackerCount; ++i)
        ASSERT_NE(editor->GetTracker(i), nullptr) << i;
    for (const char* id : {"Redlabel", "Greenlabel", "Bluelabel", "Alphalabel", "Hue", "Saturation", "Value", "hex",
                           "Huelabel", "Saturationlabel", "Valuelabel"})
        EXPECT_NE(Find(id), nullptr) << id;

    // A red/green/blue/alpha change: the colour of the four, the model and field follow.
    editor->GetComponentValue(KColorEditor::Red).SetValue(0);
    editor->GetComponentValue(KColorEditor::Blue).SetValue(0);
    editor->GetComponentValue(KColorEditor::Alpha).SetValue(100);
    // Only the red tracker reports, yet blue and alpha changed as well: the editor reads all four
    // values again. Green was not touched and is still 255, and alpha 100 is 64 in hexadecimal,
    // which gives 0x6400FF00.
    editor->GetTracker(KColorEditor::Red)->PostNotify();
    Pump();
    EXPECT_EQ(editor->GetColor(), 0x6400FF00u);
    ExpectModel(editor, 85, 255, 255, "green");
    EXPECT_EQ(editor->GetField()->GetHue(), 85);
    EXPECT_EQ(editor->GetHexEdit()->GetText(), KString("00FF0064"));
    EXPECT_EQ(log.count, 1);

    // A hue/saturation/value change: red, green and blue from the model, alpha kept.
    editor->GetModelValue(KColorEditor::Hue).SetValue(0);
    editor->GetModelValue(KColorEditor::Saturation).SetValue(255);
    editor->GetModelValue(KColorEditor::Value).SetValue(128);
    // A report from this half of the trackers works the other way round: the model is the source,
    // and red, green and blue are computed from it. Alpha is no part of the model and stays 100.
    editor->GetTracker(int32_t(KColorEditor::ComponentCount) + int32_t(KColorEditor::Value))->PostNotify();
    Pump();
    EXPECT_EQ(editor->GetColor(), (HSV(0, 255, 128) & 0x00FFFFFFu) | 0x64000000u);
    ExpectComponents(editor, 128, 0, 0, 100, "dark red");
    EXPECT_EQ(editor->GetField()->GetValue(), 128);
    // Three values changed but one tracker reported, so one notification goes out.
    EXPECT_EQ(log.count, 2);
}

TEST_F(ColorEditing, SwatchesSetTheirColour)
{
    // Blue, green, red, alpha as the bytes of each swatch.
    const uint8_t table[16][4] = {
        {128, 128, 128, 255}, {0, 0, 255, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
        {255, 255, 0, 255},   {255, 0, 0, 255}, {255, 0, 255, 255}, {255, 255, 255, 255},
        {0, 0, 0, 255},       {0, 0, 128, 255}, {0, 128, 128, 255}, {0, 128, 0, 255},
        {128, 128, 0, 255},   {128, 0, 0, 255}, {128, 0, 128, 255}, {64, 64, 64, 255},
    };
    KColorEditor* editor = Editor();
    for (int i = 0; i < KColorEditor::SwatchCount; ++i)
    {
        // Puts the bytes together with blue lowest and alpha highest: the sixth row {255, 0, 0,
        // 255} gives 0xFF0000FF, an opaque blue.
        const KColor expected = table[i][0] | table[i][1] << 8 | table[i][2] << 16 | uint32_t(table[i][3]) << 24;
        EXPECT_EQ(KColorEditor::GetSwatchColor(i), expected) << i;
        KColorButton* swatch = editor->GetSwatch(i);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->GetColor(), expected) << i;
        const int before = log.count;
        const KPoint at = WindowOrigin(swatch);
        // Clicks the middle of the swatch, clear of its border.
        Click(at.x + swatch->GetEffectiveWidth() / 2, at.y + swatch->GetEffectiveHeight() / 2);
        EXPECT_EQ(editor->GetColor(), expected) << i;
        EXPECT_EQ(log.count, before + 1) << i;
        // The value of a colour is its largest component; alpha is left out of the maximum.
        EXPECT_EQ(editor->GetModelValue(KColorEditor::Value).GetValue(),
                  std::max({table[i][0], table[i][1], table[i][2]}))
            << i;
    }
    // An index past the last swatch gives 0, which is not the colour of a real one, since those
    // are all opaque.
    EXPECT_EQ(KColorEditor::GetSwatchColor(16), 0u);
}

TEST_F(ColorEditing, ABoundColourIsWrittenThrough)
{
    KColor style = 0xFF123456u;
    // The editor keeps the address of this local variable and works on it directly, so it is moved
    // back to its own storage before the test ends.
    KColorEditor* editor = Editor(KColorReference::Bound(&style));
    EXPECT_EQ(editor->GetColorStorage(), &style);
    editor->SetColor(0x80FF0000u, true);
    EXPECT_EQ(style, 0x80FF0000u);
    editor->GetComponentValue(KColorEditor::Green).SetValue(255);
    editor->GetTracker(KColorEditor::Green)->PostNotify();
    Pump();
    // A tracker change goes the same way as SetColor: green becomes 255, and the red and alpha set
    // before remain.
    EXPECT_EQ(style, 0x80FFFF00u);
    // Back to its own storage: the bound colour stays as it was left.
    editor->SetColor(KColorReference::OwnUnchanged(), true);
    // The editor has left the variable by now, so this blue must not appear in it.
    editor->SetColor(0xFF0000FFu, true);
    EXPECT_EQ(style, 0x80FFFF00u);
    EXPECT_NE(editor->GetColorStorage(), &style);
}

TEST_F(ColorEditing, DescriptionsAndStateCarryTheColour)
{
    Window(640, 600);
    Load("<w><grid columns='1'>"
         "<coloreditor id='ce' color='FF000080'/>"
         "<colorselectbutton id='csb' color='00FF00'/>"
         "<coloreditor id='plain'/>"
         "</grid></w>");
    auto* editor = dynamic_cast<KColorEditor*>(Find("ce"));
    auto* button = dynamic_cast<KColorSelectButton*>(Find("csb"));
    auto* plain = dynamic_cast<KColorEditor*>(Find("plain"));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(editor->GetColor(), 0x80FF0000u);
    EXPECT_EQ(button->GetColor(), 0xFF00FF00u);
    // Without a colour in the description the editor starts with opaque white.
    EXPECT_EQ(plain->GetColor(), 0xFFFFFFFFu);

    KXMLItem state(KString("state"));
    EXPECT_TRUE(editor->SaveState(&state));
    EXPECT_EQ(state.GetAttributeOrDefault(KString("color"), KString()), KString("FF000080"));
    KXMLItem buttonState(KString("state"));
    EXPECT_TRUE(button->SaveState(&buttonState));
    // The state is written with all eight digits, although the description gave the button only
    // six.
    EXPECT_EQ(buttonState.GetAttributeOrDefault(KString("color"), KString()), KString("00FF00FF"));

    // The editor reads its colour back only with sub-control state on.
    KXMLItem other(KString("state"));
    other.SetAttribute(KString("color"), KString("0000FF"));
    editor->LoadState(&other);
    EXPECT_EQ(editor->GetColor(), 0x80FF0000u);
    editor->SetSaveSubControlStateFlag(true);
    // Sets the field behind the back of the boxes that choose the fixed component, so the check
    // below can tell that loading takes it from the box again.
    editor->GetField()->SetFixedComponent(KColorEditorField::FixedValue);
    editor->LoadState(&other);
    EXPECT_EQ(editor->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(editor->GetField()->GetFixedComponent(), KColorEditorField::FixedHue) << "from the selected box";
    KXMLItem empty(KString("state"));
    editor->LoadState(&empty);
    EXPECT_EQ(editor->GetColor(), 0xFF0000FFu) << "no colour: the current one";

    // The button needs no such flag: it reads its colour from the state straight away.
    button->LoadState(&other);
    EXPECT_EQ(button->GetColor(), 0xFF0000FFu);
    button->LoadState(&empty);
    EXPECT_EQ(button->GetColor(), 0xFF0000FFu);
}

TEST_F(ColorEditing, AColourButtonsDescriptionWritesThroughItsBinding)
{
    Window(200, 100);
    KColor bound = 0xFF000000u;
    auto* button = new KColorButton(TheWindow(), KString("b"), 0xFF111111u, &bound);
    EXPECT_TRUE(button->IsBound());
    // While a variable is bound its value is the one shown, and the button's own 0xFF111111 stays
    // in the background.
    EXPECT_EQ(button->GetColor(), 0xFF000000u);
    std::unique_ptr<KXMLItem> element = KTestXML::ParseXml("<colorbutton color='FF000080'/>");
    button->LoadFromXml(element.get());
    EXPECT_EQ(bound, 0x80FF0000u);
    std::unique_ptr<KXMLItem> none = KTestXML::ParseXml("<colorbutton/>");
    button->LoadFromXml(none.get());
    EXPECT_EQ(bound, 0x80FF0000u) << "no colour, no change";
    // Unbound again it shows its own colour.
    button->SetColor(nullptr, 0, false);
    EXPECT_FALSE(button->IsBound());
    // Neither the binding nor the description loaded in between has changed the button's own
    // colour.
    EXPECT_EQ(button->GetColor(), 0xFF111111u);
    button->SetColor(KColorReference::Bound(&bound));
    // The variable still holds what the description wrote, and binding it again shows that and
    // does not overwrite it.
    EXPECT_EQ(button->GetColor(), 0x80FF0000u);
}

TEST_F(ColorEditing, PresetValuesCarryTheColour)
{
    KColorEditor* editor = Editor();
    KXMLItem preset(KString("preset"));
    // A preset keeps the colour under "value", whereas the state and the description use "color".
    preset.SetAttribute(KString("value"), KString("FF000080"));
    EXPECT_TRUE(editor->LoadValue(&preset));
    EXPECT_EQ(editor->GetColor(), 0x80FF0000u);
    EXPECT_EQ(editor->GetField()->GetValue(), 255);
    KXMLItem stored(KString("preset"));
    editor->StoreValue(&stored);
    EXPECT_EQ(stored.GetAttributeOrDefault(KString("value"), KString()), KString("FF000080"));
    KXMLItem empty(KString("preset"));
    // An empty preset counts as loaded and gives the colour of an empty text, opaque black. This
    // differs from LoadState, which keeps the current colour when none is stored.
    EXPECT_TRUE(editor->LoadValue(&empty));
    EXPECT_EQ(editor->GetColor(), 0xFF000000u) << "no value: opaque black";
}

}  // namespace
