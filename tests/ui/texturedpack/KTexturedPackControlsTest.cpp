// Every control type painted by the textured style with the built-in pack, in every draw state,
// compared with reviewed sheets: one picture per control family, one row per control, one column
// per state (normal, hovered, pressed, hovered and pressed, focused, focused and hovered,
// disabled). Then the states that input really gives a control look like their sheet cells, and
// a disabled control is its normal picture faded, since the pack draws no disabled images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "plugin/KValueList.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KPanelGradient.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"
#include "ui/texturedpack/KTexturedPackSupport.h"
#include "ui/values/KValuesTestSupport.h"

using namespace KTexturedPack;

namespace
{
constexpr const char* Pictures = "ui/texturedpack";
constexpr int32_t M = Margin;
constexpr int32_t G = Gap;

// The icons of the standard caption buttons.
constexpr int32_t IconClose = 16;
constexpr int32_t IconMaximize = 17;
constexpr int32_t IconMinimize = 19;
constexpr int32_t IconHelp = 20;
constexpr int32_t IconCollapse = 21;

const char* const SwitcherNames[] = {"Off", "Low", "High"};

class TexturedPackControls : public PackFixture
{
protected:
    // The whole sheet window, laid out and painted, compared with its picture.
    void CheckSheet(const char* name)
    {
        Relayout();
        KBitmap shown = Picture();
        KTestPictures::Check(shown, Pictures, name);
    }

    std::vector<std::unique_ptr<KCheckBoxGroup>> groups;
};

TEST_F(TexturedPackControls, PanelsSheet)
{
    constexpr int32_t W = 40, H = 24;
    SheetWindow(W, M + 5 * (H + G) - G);
    KWindow* window = TheWindow();
    int32_t top = M;
    StateRow(window, top, W, W, H, [](KControl* p) { return new Forced<KPanel>(p, KString("framed"), true); });
    top += H + G;
    StateRow(window, top, W, W, H, [](KControl* p) { return new Forced<KPanel>(p, KString("plain"), false); });
    top += H + G;
    StateRow(window, top, W, W, H, [](KControl* p) {
        return new Forced<KStatic>(p, KString("static"), KContentDataRef(KString("Text"), 8), false);
    });
    top += H + G;
    StateRow(window, top, W, W, H, [](KControl* p) {
        auto* box = new Forced<KColorBox>(p, KString("colour"));
        box->SetOwnColor(0xFF3070B0u);
        return box;
    });
    top += H + G;
    StateRow(window, top, W, W, H, [](KControl* p) {
        return new Forced<KPanelGradient>(p, KString("gradient"), KContentDataRef(KString("Head"), 8));
    });
    CheckSheet("panels");
}

TEST_F(TexturedPackControls, ButtonsSheet)
{
    constexpr int32_t W = 44, H = 22;
    SheetWindow(W, M + 3 * (H + G) - G);
    KWindow* window = TheWindow();
    int32_t top = M;
    StateRow(window, top, W, W, H,
             [](KControl* p) { return new Forced<KButton>(p, KString("button"), KContentDataRef(KString("OK"), 8)); });
    top += H + G;
    StateRow(window, top, W, W, H, [](KControl* p) {
        return new Forced<KRepeaterButton>(p, KString("repeater"), KContentDataRef::FromIcon(1));
    });
    top += H + G;
    StateRow(window, top, W, W, H,
             [](KControl* p) { return new Forced<KColorButton>(p, KString("colour"), 0xFFC04020u); });
    CheckSheet("buttons");
}

TEST_F(TexturedPackControls, CaptionButtonsSheet)
{
    constexpr int32_t S = 18;
    const int32_t icons[] = {IconClose, IconMaximize, IconMinimize, IconCollapse, IconHelp};
    SheetWindow(S, M + 5 * (S + G) - G);
    KWindow* window = TheWindow();
    int32_t top = M;
    for (int32_t icon : icons)
    {
        StateRow(window, top, S, S, S, [icon](KControl* p) {
            auto* button = new Forced<KButton>(p, KString("caption"), KContentDataRef::FromIcon(icon));
            button->SetControlType(KControlTypeCaptionButton);
            return button;
        });
        top += S + G;
    }
    CheckSheet("captionbuttons");
}

TEST_F(TexturedPackControls, CheckBoxesSheet)
{
    constexpr int32_t W = 52, H = 18;
    SheetWindow(W, M + 5 * (H + G) - G);
    KWindow* window = TheWindow();
    int32_t top = M;
    const struct
    {
        const char* text;
        int32_t state;
    } boxes[] = {{"Off", 0}, {"On", 1}, {"Half", 2}};
    for (const auto& b : boxes)
    {
        StateRow(window, top, W, W, H, [&b](KControl* p) {
            auto* box = new Forced<KCheckBox>(p, KString("box"), KContentDataRef(KString(b.text), 8), b.state);
            box->SetThreeState(true);
            return box;
        });
        top += H + G;
    }
    // Radio buttons: boxes of a group.
    for (const auto& b : {boxes[0], boxes[1]})
    {
        StateRow(window, top, W, W, H, [&](KControl* p) {
            auto* box = new Forced<KCheckBox>(p, KString("radio"), KContentDataRef(KString(b.text), 8), b.state);
            groups.push_back(std::make_unique<KCheckBoxGroup>());
            groups.back()->Add(box);
            return box;
        });
        top += H + G;
    }
    CheckSheet("checkboxes");
}

TEST_F(TexturedPackControls, ScrollBarsSheet)
{
    constexpr int32_t W = 44, T = 14;
    SheetWindow(W, M + T + G + W);
    KWindow* window = TheWindow();
    StateRow(window, M, W, W, T, [](KControl* p) {
        return new Forced<KScrollBar>(p, KString("h"), KScrollBar::Horizontal, 0, 99, 30, 25, 1);
    });
    StateRow(window, M + T + G, W, T, W, [](KControl* p) {
        return new Forced<KScrollBar>(p, KString("v"), KScrollBar::Vertical, 0, 99, 60, 25, 1);
    });
    CheckSheet("scrollbars");
}

TEST_F(TexturedPackControls, ValuesSheet)
{
    using KValuesTest::MakeDouble;
    constexpr int32_t W = 56, T = 20, H = 22;
    SheetWindow(W, M + T + G + H);
    KWindow* window = TheWindow();
    int32_t top = M;
    StateRow(window, top, W, W, T, [](KControl* p) {
        return new Forced<KTracker>(p, KString("tracker"), MakeDouble(400), true, nullptr, false);
    });
    top += T + G;
    StateRow(window, top, W, W, H,
             [](KControl* p) { return new Forced<KValueButton>(p, KString("valuebutton"), MakeDouble(125), true); });
    CheckSheet("values");
}

TEST_F(TexturedPackControls, SwitchersSheet)
{
    // Wide enough for the name between the text and the arrows: the states run downwards.
    constexpr int32_t W = 100, H = 22;
    const int32_t count = int32_t(AllStates().size());
    Window(2 * M + W, 2 * M + count * H + (count - 1) * G);
    StateCells(TheWindow(), KPoint{M, M}, KPoint{0, H + G}, W, H, [](KControl* p) {
        return new Forced<KSwitcher>(p, KString("switcher"),
                                     new KValueNameList(KValueVariable<int>::WithValue(1), SwitcherNames, 3), true);
    });
    CheckSheet("switchers");
}

TEST_F(TexturedPackControls, KnobsSheet)
{
    using KValuesTest::MakeDouble;
    // A knob wide enough for its value text beside the face, as layouts stretch knobs.
    constexpr int32_t W = 80, K = 34, R = 40;
    SheetWindow(W, M + K + G + R);
    KWindow* window = TheWindow();
    StateRow(window, M, W, W, K,
             [](KControl* p) { return new Forced<KKnob>(p, KString("knob"), MakeDouble(700), true); });
    StateRow(window, M + K + G, W, R, R,
             [](KControl* p) { return new Forced<KRotator>(p, KString("rotator"), MakeDouble(250), true); });
    CheckSheet("knobs");
}

// A labelled knob of the pack, whose face is lower than two lines of text, is at its minimal
// height tall enough for its bold label over its value, each whole in its half.
TEST_F(TexturedPackControls, LabelledKnobsHoldTheirLabelAndValueWhole)
{
    KWindow* window = Window(200, 120);
    const auto lineHeight = [](KKnob* knob, const KContentDataRef& content, int32_t font) {
        knob->SetFont(font);
        KScopedDrawer drawer(knob);
        int32_t width = 0, height = 0;
        KContentPainter::GetMinimalSize(content, drawer.Get(), width, height);
        return height;
    };
    for (const char* label : {"Averaging", "Decay", "Opacity", "Slope"})
    {
        SCOPED_TRACE(label);
        auto* knob = new KKnob(window, KString(label), KValuesTest::MakeDouble(700), true);
        knob->SetLabel(KContentDataRef(KString(label), 8));
        Relayout();
        const int32_t labelHeight = lineHeight(knob, knob->GetLabel(), KStdFontBold);
        const int32_t valueHeight = lineHeight(knob, *knob->GetContentRef(), KStdFontNormal);
        knob->SetSizeFields(knob->GetEffectiveWidth(), knob->GetMinimalHeight());
        // Split as the knob paints: the label over the middle row, the value below it.
        const KRect r = knob->GetContentRect();
        const int32_t middle = (r.top + r.bottom) / 2;
        EXPECT_GE(middle - r.top + 1, labelHeight);
        EXPECT_GE(r.bottom - middle, valueHeight);
    }
}

// ---------------------------------------------------------------- real input gives the cells

// A control that is real in one window and forced in another: the window under input shows what
// the sheet's cell of that state shows.
class TexturedPackInput : public PackFixture
{
protected:
    // The control's picture while it is held in the state, painted in a window of its own.
    KBitmap ForcedPicture(Forced<KButton>* control, int32_t state)
    {
        control->forced = state;
        control->Invalidate();
        KBitmap shown = Picture(control);
        control->forced = -1;
        return shown;
    }
};

TEST_F(TexturedPackInput, ButtonUnderTheRealPointerLooksLikeItsStateCell)
{
    KWindow* window = Window(60, 30);
    auto* button = new Forced<KButton>(window, KString("b"), KContentDataRef(KString("OK"), 8));
    button->SetPosition(8, 4);
    button->SetSizeFields(44, 22);
    Relayout();
    // Real states first, then the same control held in the state they should have given it.
    KBitmap resting = Picture(button);
    Move(30, 15);
    KBitmap hovered = Picture(button);
    Press(30, 15);
    KBitmap pressedInside = Picture(button);
    Move(58, 28);
    KBitmap pressedOutside = Picture(button);
    Release();
    button->Enable(false);
    Pump();
    KBitmap disabled = Picture(button);
    button->Enable(true);
    button->SetFocus();
    Pump();
    KBitmap focused = Picture(button);

    struct
    {
        const char* what;
        KBitmap* real;
        int32_t state;
    } cases[] = {
        {"resting", &resting, 1},
        {"hovered", &hovered, 5},
        {"pressed under the pointer", &pressedInside, 13},
        {"pressed, pointer gone", &pressedOutside, 9},
        {"focused", &focused, 3},
        {"disabled", &disabled, 0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KBitmap expected = ForcedPicture(button, c.state);
        ASSERT_EQ(expected.GetWidth(), c.real->GetWidth());
        ASSERT_EQ(expected.GetHeight(), c.real->GetHeight());
        int32_t differing = 0;
        for (int32_t y = 0; y < expected.GetHeight(); ++y)
            for (int32_t x = 0; x < expected.GetWidth(); ++x)
                differing += expected.At(x, y) != c.real->At(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    // The states look apart from each other where the pack gives them images of their own.
    int32_t changed = 0;
    for (int32_t y = 0; y < resting.GetHeight(); ++y)
        for (int32_t x = 0; x < resting.GetWidth(); ++x)
            changed += resting.At(x, y) != pressedInside.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 100);
}

// ---------------------------------------------------------------- disabled without images

int32_t Channel(KColor colour, int shift) { return int32_t((colour >> shift) & 0xFF); }

TEST_F(TexturedPackControls, DisabledControlsShowTheirNormalPictureFaded)
{
    // The pack draws no disabled images: every family fades its normal one.
    struct Family
    {
        const char* name;
        KTextureSet* set;
    };
    const Family families[] = {
        {"button", &textured->button.image},      {"caption button", &textured->captionbutton.image},
        {"check box on", &textured->checkbox.on}, {"tracker", &textured->tracker.image},
        {"edit", &textured->edit.image},          {"scroll bar locator", &textured->hscrollbar.locator},
    };
    for (const Family& f : families)
    {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.set->states[KTextureSet::StateDisabled].defined, 0);
        EXPECT_LT(f.set->alphas[KTextureSet::StateDisabled], 255);
    }

    // A button's corner blocks are the image's own pixels (corners are never stretched): disabled, each
    // channel lies that share of the way from the window's ground to the image's colour.
    KWindow* window = Window(120, 40);
    auto* enabled = new KButton(window, KString("on"), KContentDataRef(KString("A"), 8));
    auto* disabled = new KButton(window, KString("off"), KContentDataRef(KString("A"), 8));
    enabled->SetPosition(10, 8);
    enabled->SetSizeFields(44, 22);
    disabled->SetPosition(64, 8);
    disabled->SetSizeFields(44, 22);
    disabled->Enable(false);
    for (KButton* b : {enabled, disabled})
        b->SetStyleDefaultSizeFlag(false);
    Relayout();
    KBitmap whole = Picture();
    const KPoint on = WindowOrigin(enabled), off = WindowOrigin(disabled);
    const KBitmap& image = textured->button.image.Normal().images.at(0)->bitmap;
    const double share = textured->button.image.alphas[KTextureSet::StateDisabled] / 255.0;
    int32_t compared = 0;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
        {
            const KColor source = image.At(x, y);
            if ((source >> 24) != 0xFF)
                continue;  // only opaque pixels of the frame tell the share plainly
            // The ground is the window's even face, seen left of the button.
            const KColor ground = whole.At(off.x - 6 + x, off.y + y);
            const KColor shown = whole.At(off.x + x, off.y + y);
            for (int shift : {0, 8, 16})
            {
                const double expected =
                    Channel(ground, shift) + (Channel(source, shift) - Channel(ground, shift)) * share;
                EXPECT_NEAR(Channel(shown, shift), expected, 2.0) << x << ", " << y;
                EXPECT_NEAR(Channel(whole.At(on.x + x, on.y + y), shift), Channel(source, shift), 1.0)
                    << "the enabled one is opaque";
            }
            ++compared;
        }
    EXPECT_GT(compared, 0);
}

}  // namespace
