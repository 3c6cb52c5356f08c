// The textured style's backgrounds per control type, a texture's look in its draw states and a
// window frame with its caption text, drawn headless and compared with reviewed pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KPanel.h"
#include "ui/textureddraw/KTexturedDrawSupport.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
using namespace KTexturedDraw;
// Paints controls with the textured style into bitmaps in memory and checks single pixels or whole
// reference pictures. Textures are mostly flat colours, so one pixel tells which texture was used.
// Tests with a caption on a real window call UpdateInversion before painting and ReleaseControl
// afterwards, since the caption text is placed with regard to the buttons. Sizes are set
// explicitly because canvas and control have to match.
constexpr const char* Pictures = "ui/textured";

class TexturedPaint : public KTestWidgets::Fixture
{
protected:
    KTexturedStyle textured;
};

// The expected colour is read at one pixel, which is enough because the textures are flat.
struct TypeCase
{
    int32_t controlType;
    KColor expected;  // at the centre; 0 for nothing drawn
};

TEST_F(TexturedPaint, EachControlTypeDrawsItsGroupsTexture)
{
    // The colours differ only in their last digit, so a wrong result names the group that was
    // drawn by mistake.
    Flat(textured.window.image, 0xFF000001u);
    Flat(textured.panel.image, 0xFF000002u);
    Flat(textured.control.image, 0xFF000003u);
    Flat(textured.edit.image, 0xFF000004u);
    Flat(textured.menu.image, 0xFF000005u);
    Flat(textured.button.image, 0xFF000006u);
    Flat(textured.captionbutton.image, 0xFF000007u);
    Flat(textured.tabset.image, 0xFF000008u);
    Flat(textured.menubar.image, 0xFF000009u);
    // List box and tree share the control group, and the switcher shares the edit group. The first
    // three types must leave the canvas alone even though every group here has a texture.
    const TypeCase cases[] = {
        {KControlTypeEmpty, 0},
        {KControlTypeNoBackground, 0},
        {KControlTypeStatic, 0},
        {KControlTypeWindow, 0xFF000001u},
        {KControlTypePanel, 0xFF000002u},
        {KControlTypeControl, 0xFF000003u},
        {KControlTypeListBox, 0xFF000003u},
        {KControlTypeTreeControl, 0xFF000003u},
        {KControlTypeEdit, 0xFF000004u},
        {KControlTypeSwitcher, 0xFF000004u},
        {KControlTypeMenu, 0xFF000005u},
        {KControlTypeButton, 0xFF000006u},
        {KControlTypeCaptionButton, 0xFF000007u},
        {KControlTypeTabSet, 0xFF000008u},
        {KControlTypeMenuBar, 0xFF000009u},
    };
    for (const TypeCase& c : cases)
    {
        KControl control(nullptr, KString("c"));
        Shape(control, c.controlType, KCaptionTypeNone, 20, 12);
        // A new canvas for each type starts black, so nothing from the previous type can remain.
        // Black is also what an expected value of 0 is translated to below.
        Canvas canvas(20, 12);
        textured.PaintBackground(&control, &canvas.drawer);
        EXPECT_EQ(canvas.bitmap.At(10, 6), c.expected != 0 ? c.expected : 0xFF000000u) << "type " << c.controlType;
    }
}

TEST_F(TexturedPaint, ResizableWindowGetsAGrip)
{
    Flat(textured.window.image, 0xFF202020u);
    KControl window(nullptr, KString("w"));
    Shape(window, KControlTypeWindow, KCaptionTypeNone, 20, 12);
    Canvas still(20, 12);
    textured.PaintBackground(&window, &still.drawer);
    // Resizing in one direction is enough for the grip.
    window.SetResizableXFlag(true);
    Canvas resizable(20, 12);
    textured.PaintBackground(&window, &resizable.drawer);
    // The grip's triangle (W - 6, H - 2), (W - 2, H - 2), (W - 2, H - 6) covers (W - 3, H - 3).
    EXPECT_EQ(still.bitmap.At(16, 8), 0xFF202020u);
    // With W = 20 and H = 12 the corners are (14, 10), (18, 10) and (18, 6). The pixel (16, 8)
    // lies on the slanted edge and may be covered only in part, so the test asks for a change and
    // not for a colour.
    EXPECT_NE(resizable.bitmap.At(16, 8), 0xFF202020u);
    EXPECT_EQ(resizable.bitmap.At(5, 5), 0xFF202020u);
}

TEST_F(TexturedPaint, ButtonTextureInItsDrawStates)
{
    KTextureSet& set = textured.button.image;
    const KColor colors[] = {0xFF3060A0u, 0xFF4080C0u, 0xFF5090E0u, 0xFF6070F0u, 0xFF204080u, 0xFF2050A0u, 0xFF808080u};
    // All states get a colour and an outline, also those left undefined further down, so a state
    // drawn without being defined would show up in its own colour.
    for (int i = 0; i < KTextureSet::StateCount; ++i)
    {
        KTextureState& state = set.states[i];
        state.color = colors[i];
        state.rectanglecolor = 0xFFFFFFFFu;
        state.cornersize = i == KTextureSet::StateClickedHL ? 6 : 0;
        state.rectangleborderx = state.rectanglebordery = 2;
    }
    // Only these four count as defined. A state outside the list has to fall back to another one,
    // as the focused button does.
    for (int i :
         {KTextureSet::StateNormal, KTextureSet::StateHL, KTextureSet::StateClickedHL, KTextureSet::StateDisabled})
        set.states[i].defined = 1;
    set.alphas[KTextureSet::StateDisabled] = 128;
    // Normal, hot, pressed and hot (round), disabled (half alpha), focused (falls to normal).
    const uint8_t drawStates[] = {1, 1 | 4, 1 | 4 | 8, 0, 1 | 2};
    Canvas canvas(5 * 44, 30, 0xFFF0F0F0u);
    // Each button takes a cell 44 wide and leaves two pixels free on either side: the first runs
    // from 2 to 41, the second from 46 to 85.
    for (int i = 0; i < 5; ++i)
        set.Draw(&canvas.drawer, i * 44 + 2, 2, i * 44 + 41, 27, drawStates[i]);
    // The outline runs on the inset rectangle, the background shows outside it.
    EXPECT_EQ(canvas.bitmap.At(3, 14), 0xFFF0F0F0u);
    // The button starts at x = 2 and the border insets it by 2, so column 4 is the white outline.
    // The limit of 0xF8 lies above the background's 0xF0, which therefore cannot pass for it;
    // column 5 is already the filling.
    EXPECT_GE(canvas.bitmap.At(4, 14) & 0xFFu, 0xF8u);
    EXPECT_NE(canvas.bitmap.At(5, 14) & 0x00FFFFFFu, 0x00FFFFFFu);
    KTestPictures::Check(canvas.bitmap, Pictures, "button_states");
}

TEST_F(TexturedPaint, WindowFrameWithCaptionText)
{
    Flat(textured.window.image, 0xFFD8D8D8u);
    KTexturedStyle::CaptionTexture& caption = textured.window.Caption(KCaptionTypeNormal);
    caption.image.Normal().defined = 1;
    caption.image.Normal().color = 0xFF305080u;
    caption.image.Normal().Gradient = 24;
    caption.image.Normal().height = 18;
    // The drawn band, the caption height and the caption panel's height are all 18, so text, band
    // and buttons share the same rows.
    caption.captionheight = 18;
    caption.captionimageheight = 18;
    caption.captiontextcolor = 0xFFFFFFFFu;
    caption.captionfont = 0;
    caption.centertext = 1;
    textured.Font(0).LoadByName(KString("DejaVu Sans"), false, false, true);
    textured.Font(0).SetSize(12, 0);
    KWindow* window = Window(160, 40);
    // The size of the picture, whatever state an earlier window of the program left.
    window->SetSizeFields(160, 40);
    window->SetCaptionType(KCaptionTypeNormal);
    window->SetCaption(KString("Textured"));
    window->SetShowHelp(KControl::HelpClose);
    // Must come before painting: it builds the caption panel whose close button the caption has to
    // allow for.
    textured.UpdateInversion(window);
    Canvas canvas(160, 40);
    textured.PaintBackground(window, &canvas.drawer);
    KTestPictures::Check(canvas.bitmap, Pictures, "window_caption");
    textured.ReleaseControl(window);
}
struct CentringCase
{
    const char* what;
    const char* text;
    uint8_t helpFlags;
    bool collapsable;
    // The columns the text's pixels may start in; beside the buttons it must reach over them.
    int32_t firstFrom, firstTo;
    // Turns on the second group of checks, which only make sense for a text that is wider than the
    // space beside the buttons.
    bool overhangs;
};

TEST_F(TexturedPaint, CaptionTextCentring)
{
    // White text on a black window lets the scan below find the text by brightness alone.
    Flat(textured.window.image, 0xFF000000u);
    KTexturedStyle::CaptionTexture& caption = textured.window.Caption(KCaptionTypeNormal);
    caption.captionheight = caption.captionimageheight = 18;
    caption.captiontextcolor = 0xFFFFFFFFu;
    caption.centertext = 1;
    textured.Font(0).LoadByName(KString("DejaVu Sans"), false, false, true);
    textured.Font(0).SetSize(12, 0);
    // Measured with the loaded font, so the expected columns follow its real widths.
    const int32_t width = textured.Font(0).GetTextWidth(KString("Textured"));
    const int32_t wide = textured.Font(0).GetTextWidth(KString("A rather longer caption"));
    // The long text has to fit the whole window; otherwise its end would be cut off by the bitmap
    // and the check of its last column would mean nothing.
    ASSERT_LT(wide, 160);
    // A text 50 wide starts at (160 - 50) / 2 = 55 and may be found from 54 to 57. The same range
    // with and without the close button shows that the button does not shift it.
    const CentringCase cases[] = {
        // Centred over the whole caption, buttons or not.
        {"no buttons", "Textured", 0, false, (160 - width) / 2 - 1, (160 - width) / 2 + 2, false},
        {"close only", "Textured", KControl::HelpClose, false, (160 - width) / 2 - 1, (160 - width) / 2 + 2, false},
        // Too wide for that beside five buttons: from the left edge of the space left of them, its
        // beginning whole, reaching over them.
        {"beside five buttons", "A rather longer caption", 15, true, 0, 1, true},
    };
    for (const CentringCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        KWindow* window = Window(160, 40);
        window->SetSizeFields(160, 40);
        window->SetAutoSaveStateFlag(false);
        window->SetCaptionType(KCaptionTypeNormal);
        window->SetCaption(KString(c.text));
        window->SetShowHelp(c.helpFlags);
        window->SetResizableXFlag(true);
        window->SetResizableYFlag(true);
        window->SetCollapsableFlag(c.collapsable);
        textured.UpdateInversion(window);
        Canvas canvas(160, 40);
        textured.PaintBackground(window, &canvas.drawer);
        int32_t first = -1, last = -1;
        // Going column by column makes the first bright pixel the leftmost one and the last the
        // rightmost. Dim pixels at the edges of letters stay below the threshold.
        for (int x = 0; x < 160; ++x)
            for (int y = 0; y < 18; ++y)
                if ((canvas.bitmap.At(x, y) & 0xFF) > 0x80)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        // If no text was drawn, first is still -1 and lies below the lower bound of 0 in the last
        // row.
        EXPECT_GE(first, c.firstFrom);
        EXPECT_LE(first, c.firstTo);
        if (c.overhangs)
        {
            // Drawn from the left of the space beside the buttons (0 .. space - 1): it ends at s.
            int32_t space = 160;
            // Ends up as the left edge of the leftmost shown button. Hidden buttons are left out
            // because they take no space from the text.
            for (KControl* b : window->GetTags()
                                   .FindAs<KTexturedStyle::ControlCaptionInstance>(KMakeControlTag('C', 'C', 'D', 'E'))
                                   ->panel->GetChildren())
                if (b->GetVisibleFlag())
                    space = std::min(space, b->GetPositionX());
            EXPECT_GT(last, space);
            // The text starts at about 0, so its last column is close to its measured width. A
            // text cut off at the buttons would end near space instead.
            EXPECT_NEAR(last, wide, 3);
        }
        textured.ReleaseControl(window);
    }
}
}  // namespace
