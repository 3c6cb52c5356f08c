// The textured style's special parts: rotator and knob selectors, tree expanders and lines drawn
// into the control's buffer bitmap, check marks, item backgrounds and the client rectangle offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>

#include "graphics/KBitmap.h"
#include "plugin/KValueNumber.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KTracker.h"
#include "ui/textureddraw/KTexturedDrawSupport.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
using namespace KTexturedDraw;
using Double = KValueNumber<double, double, 0, 0>;

// Draws the style's special parts into small black bitmaps and checks pixels whose place follows
// from the geometry given in each test. Textures are flat and strongly coloured, so a pixel shows
// which layer ended up on top. Controls stand alone or under a plain root, without a window.
// PaintBackground picks the drawing by control type, while tree parts, check marks and item
// backgrounds are called directly. The tests share no state: each sets up its own style and its
// own canvas.
constexpr KColor Background = Black;

struct RotatorCase
{
    const char* what;
    // Half of the dial's sweep, measured from straight up: a quarter turn puts the minimum at the
    // left and the maximum at the right.
    double baseangle;
    double value;  // of 0 .. 1000
    KPoint selectorPixel;
};

TEST(TexturedParts, RotatorSelectorFollowsTheValue)
{
    constexpr KColor Dial = 0xFF404040u, Selector = 0xFFFF0000u;
    // The selector sits 20 * 0.5 = 10 away from the centre. Pointing up, that is around (20, 10),
    // and a selector of 4 by 4 there covers (19, 9). The middle value points up whatever the base
    // angle is.
    const RotatorCase cases[] = {
        // The centre is (20, 20), the fitted dial 41 wide (rx = 20), the selector ratio 0.5.
        {"middle value points straight up", std::numbers::pi / 4, 500.0, {19, 9}},
        {"minimum with a quarter turn points left", std::numbers::pi / 2, 0.0, {9, 19}},
        {"maximum with a quarter turn points right", std::numbers::pi / 2, 1000.0, {29, 19}},
    };
    for (const RotatorCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new style for each row, because FlatWithSize appends another image to the set each
        // time it is called.
        KTexturedStyle style;
        FlatWithSize(style.rotator.image, Dial, 20, 20);
        FlatWithSize(style.rotator.selector, Selector, 4, 4);
        style.rotator.baseangle = c.baseangle;
        style.rotator.selectorratio = 0.5;
        KControl root(nullptr, KString("root"));
        auto* rotator =
            new KTracker(&root, KString("r"), new Double(KValueVariable<double>::WithValue(c.value), 0.0, 1000.0), true,
                         nullptr, false);
        // The object is an ordinary tracker; this type is what makes the style draw it as a
        // rotator.
        rotator->SetControlType(KControlTypeRotator);
        rotator->SetSizeFields(40, 40);
        Canvas canvas(40, 40);
        style.PaintBackground(rotator, &canvas.drawer);
        EXPECT_EQ(canvas.bitmap.At(c.selectorPixel.x, c.selectorPixel.y), Selector);
        // The opposite point shows the dial.
        EXPECT_EQ(canvas.bitmap.At(40 - c.selectorPixel.x, 40 - c.selectorPixel.y), Dial);
        // The rotator's client rectangle is the whole control.
        KRect client, content;
        style.GetClientRect(rotator, client, content);
        // Rectangles include their last pixel, so a width of 40 ends at 39.
        EXPECT_EQ(client, (KRect{0, 0, 39, 39}));
    }
}

TEST(TexturedParts, TreeDrawsIntoItsBufferBitmapOnly)
{
    KTexturedStyle style;
    // Fill and line are told apart by green: blue has none of it, white has it in full. The blue
    // channel is full in both and cannot separate them.
    style.treeFillColor = 0xFF0000FFu;
    style.treeLineColor = 0xFFFFFFFFu;
    style.treeParentCrossOffset = 2;
    KControl tree(nullptr, KString("tree"));
    tree.SetControlType(KControlTypeTreeControl);
    Canvas canvas(16, 16);
    canvas.drawer.SetDrawState(KDrawer::DrawStateEnabled);
    // Without a buffer bitmap nothing is drawn, and nothing fails.
    style.DrawTreeExpander(&tree, &canvas.drawer, KRect{0, 0, 10, 10}, false);
    style.DrawTreeLine(&tree, &canvas.drawer, 0, 12, 15, 12);
    EXPECT_EQ(canvas.bitmap.At(5, 5), Background);

    auto* buffer = new KBitmap(16, 16, true);
    Canvas::Fill(*buffer, Background);
    // The tree drawing finds its target through this tag on the control, not through the drawer
    // passed to it.
    tree.GetTags().Attach(KRenderer::BitmapTag, buffer, true);
    style.DrawTreeExpander(&tree, &canvas.drawer, KRect{0, 0, 10, 10}, true);
    // Expanded: the minus only. Centre (5, 5), radius 3; the bar runs from 2 to 7.
    EXPECT_GT(buffer->At(5, 5) & 0xFF, 0xF0u);
    EXPECT_GT((buffer->At(2, 5) >> 8) & 0xFF, 0xF0u);
    // This is where the upright bar of a plus would be. Low green means that the blue filling
    // shows there.
    EXPECT_LT((buffer->At(5, 3) >> 8) & 0xFF, 0x40u);
    // The corner of the rectangle lies outside the disc of radius 3 and keeps the background.
    EXPECT_EQ(buffer->At(9, 9), Background);
    style.DrawTreeExpander(&tree, &canvas.drawer, KRect{0, 0, 10, 10}, false);
    // Drawn over the earlier minus, the collapsed expander adds the upright bar, so the same pixel
    // turns white.
    EXPECT_GT((buffer->At(5, 3) >> 8) & 0xFF, 0xF0u);
    // A dotted line: full and half alpha in turn.
    style.DrawTreeLine(&tree, &canvas.drawer, 0, 13, 15, 13);
    // Neighbouring pixels on the line must differ, as full and half alpha do. The next check makes
    // sure that the pair is not just a drawn dot beside an empty one.
    EXPECT_NE(buffer->At(4, 13), buffer->At(5, 13));
    EXPECT_NE(buffer->At(4, 13), Background);
    // The drawer's own target stays untouched.
    EXPECT_EQ(canvas.bitmap.At(5, 5), Background);
}

struct CheckCase
{
    int32_t state;
    KColor icon;
};

TEST(TexturedParts, CheckMarkIconByState)
{
    KTexturedStyle style;
    // Fills an icon of 2 by 2 with one colour, so any pixel taken from it gives the same answer.
    const auto icon = [](KBitmap& b, KColor c) {
        b.Create(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                b.At(x, y) = c;
    };
    icon(style.checkMarkIcons.on, 0xFFFF0000u);
    icon(style.checkMarkIcons.off, 0xFF00FF00u);
    icon(style.checkMarkIcons.grayed, 0xFF0000FFu);
    // States beyond the three basic ones are covered too: 3 shows the same icon as 1, and 4 the
    // same as 0.
    const CheckCase cases[] = {
        {0, 0xFF00FF00u}, {1, 0xFFFF0000u}, {2, 0xFF0000FFu}, {3, 0xFFFF0000u}, {4, 0xFF00FF00u}};
    for (const CheckCase& c : cases)
    {
        Canvas canvas(8, 8);
        canvas.drawer.SetDrawState(KDrawer::DrawStateEnabled);
        style.DrawCheckMark(&canvas.drawer, KRect{0, 0, 7, 7}, c.state);
        // For state 1 the icon is red, so only the channel at shift 16 may exceed 0x80. Asking for
        // bright or dim instead of exact values leaves room for blending.
        const KColor shown = canvas.bitmap.At(4, 4);
        // The strongest channel is the icon's.
        for (int shift : {0, 8, 16})
            EXPECT_EQ(((shown >> shift) & 0xFF) > 0x80, ((c.icon >> shift) & 0xFF) != 0) << "state " << c.state;
    }
    // Disabled: the icon's alpha is scaled by the disabled factor.
    style.SetStateFactor(KBaseStyle::FactorDisabled, 0.5f);
    // Two canvases with the same mark, one enabled and one not, so the factor is tested as a
    // ratio.
    Canvas enabled(8, 8), disabled(8, 8);
    enabled.drawer.SetDrawState(KDrawer::DrawStateEnabled);
    disabled.drawer.SetDrawState(0);
    style.DrawCheckMark(&enabled.drawer, KRect{0, 0, 7, 7}, 1);
    style.DrawCheckMark(&disabled.drawer, KRect{0, 0, 7, 7}, 1);
    // On a black canvas half the alpha means half the red, for example about 127 instead of 255.
    // The tolerance of 3 absorbs rounding.
    const uint32_t full = (enabled.bitmap.At(4, 4) >> 16) & 0xFF, half = (disabled.bitmap.At(4, 4) >> 16) & 0xFF;
    EXPECT_NEAR(double(half), full / 2.0, 3.0);
}

struct ItemCase
{
    const char* what;
    uint32_t itemFlags;
    bool selector;
    KColor expected;
};

TEST(TexturedParts, ItemBackgroundsChooseSelectedAndSelectorTextures)
{
    KTexturedStyle style;
    // Both sets copy their flat colours without a gradient, so the expected values can be compared
    // exactly.
    for (KTextureSet* set : {&style.listSelectedItem, &style.listSelector})
        for (KTextureState& state : set->states)
        {
            state.Gradient = 0;
            state.op = int32_t(KColorOp::Copy);
        }
    style.listSelectedItem.Normal().defined = 1;
    style.listSelectedItem.Normal().color = 0xFF101010u;
    // Only the selected item gets a texture for the disabled state, in a colour of its own, to
    // make that choice visible.
    style.listSelectedItem.states[KTextureSet::StateDisabled].defined = 1;
    style.listSelectedItem.states[KTextureSet::StateDisabled].color = 0xFF202020u;
    style.listSelector.Normal().defined = 1;
    style.listSelector.Normal().color = 0xFF303030u;
    // In the flags 0x04 stands for enabled and 0x08 for selected, so 0x0C is both. The selector
    // wins over the selection, and an item that is merely enabled draws nothing.
    const ItemCase cases[] = {
        {"selected and enabled", 0x0C, false, 0xFF101010u},
        // An item without the enabled flag draws its disabled state.
        {"selected and disabled", 0x08, false, 0xFF202020u},
        {"selector over the selection", 0x0C, true, 0xFF303030u},
        {"neither", 0x04, false, Background},
    };
    KControl list(nullptr, KString("list"));
    list.SetControlType(KControlTypeListBox);
    for (const ItemCase& c : cases)
    {
        Canvas canvas(6, 6);
        // The drawer is enabled in every row, so the disabled look of the second row can only come
        // from the item's own flags.
        canvas.drawer.SetDrawState(KDrawer::DrawStateEnabled);
        style.DrawItemBackground(&list, &canvas.drawer, KRect{0, 0, 5, 5}, c.itemFlags, c.selector);
        EXPECT_EQ(canvas.bitmap.At(3, 3), c.expected) << c.what;
    }
}

TEST(TexturedParts, ClientRectanglesMoveByTheTypesContentOffset)
{
    KTexturedStyle style;
    // The first two numbers are the borders, checked at the end as 4 and 5; the last two are the
    // offset by which the rectangles move, 3 to the right and 2 down.
    style.controlTypes[KControlTypePanel] = {4, 5, 3, 2};
    KControl panel(nullptr, KString("p"));
    panel.SetControlType(KControlTypePanel);
    panel.SetSizeFields(30, 20);
    KRect plainClient, plainContent;
    // The qualified call runs the base style's version and gives the unmoved rectangles to compare
    // with. The right and bottom edges must move as well, so the size stays the same.
    style.KBaseStyle::GetClientRect(&panel, plainClient, plainContent);
    KRect client, content;
    style.GetClientRect(&panel, client, content);
    EXPECT_EQ(client,
              (KRect{plainClient.left + 3, plainClient.top + 2, plainClient.right + 3, plainClient.bottom + 2}));
    EXPECT_EQ(content.left, plainContent.left + 3);
    int32_t x = 0, y = 0;
    style.GetControlBorders(KControlTypePanel, 1, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 5);
}
struct CheckBoxCase
{
    int32_t state;
    KColor mark;
};

TEST(TexturedParts, CheckBoxDrawsTheTextureOfItsStateInTheMarkBox)
{
    constexpr KColor Body = 0xFF101010u, On = 0xFFFF0000u, Off = 0xFF00FF00u, Grayed = 0xFF0000FFu;
    KTexturedStyle style;
    // Fixes the mark box at 10 pixels, so that x = 5 falls into it and x = 11 just beyond it.
    style.SetMetric(KBaseStyle::MetricCheckBoxIconSize, 10);
    for (auto [set, color] : {std::pair{&style.checkbox.image, Body}, std::pair{&style.checkbox.on, On},
                              std::pair{&style.checkbox.off, Off}, std::pair{&style.checkbox.grayed, Grayed}})
    {
        set->Normal().defined = 1;
        set->Normal().color = color;
        set->Normal().op = int32_t(KColorOp::Copy);
        set->Normal().Gradient = 0;
    }
    const CheckBoxCase cases[] = {{0, Off}, {1, On}, {2, Grayed}};
    // The box gets its state in the constructor, so each state is drawn by a new control.
    for (const CheckBoxCase& c : cases)
    {
        KControl root(nullptr, KString("root"));
        auto* box = new KCheckBox(&root, KString("b"), KContentDataRef::FromText("x"), c.state);
        box->SetSizeFields(40, 12);
        Canvas canvas(40, 12);
        style.PaintBackground(box, &canvas.drawer);
        EXPECT_EQ(canvas.bitmap.At(5, 6), c.mark) << "state " << c.state;
        // The mark's texture has to stay within its box; beside it the body must show through.
        EXPECT_EQ(canvas.bitmap.At(11, 6), Body) << "state " << c.state;
    }
}

TEST(TexturedParts, ExtremePackValuesDrawNothingAndRaiseNothing)
{
    // Borders and border sizes come from style packs: the largest ones must not overflow.
    KTextureState state;
    state.color = 0xFFFFFFFFu;
    // One border is as large and the other as negative as the type allows, so any plain addition
    // or doubling of them would overflow.
    state.rectangleborderx = INT32_MAX;
    state.rectanglebordery = INT32_MIN;
    state.Gradient = INT32_MAX;
    Canvas canvas(8, 8);
    state.Draw(&canvas.drawer, 0, 0, 7, 7, 255);
    EXPECT_EQ(canvas.bitmap.At(3, 3), Background);

    KTexturedStyle style;
    // A border this large leaves the tracker no room for its selector, which must neither overflow
    // when drawn nor when a position is computed.
    style.tracker.bordersize = INT32_MAX;
    FlatWithSize(style.tracker.selector, 0xFFFFFFFFu, 1, 1);
    KControl root(nullptr, KString("root"));
    auto* tracker = new KTracker(&root, KString("t"), new Double(KValueVariable<double>::WithValue(500.0), 0.0, 1000.0),
                                 true, nullptr, false);
    tracker->SetSizeFields(20, 8);
    // No pixel is checked after this call; it just has to return without failing.
    style.tracker.Draw(tracker, &canvas.drawer, KRect{0, 0, 7, 7}, 0.0, 1.0, KDrawer::DrawStateEnabled);
    // Without any room to move in, a coordinate inside the control still has to give 0.0.
    EXPECT_EQ(style.GetTrackerPosition(tracker, 5), 0.0);
}

TEST(TexturedParts, ScrollBarLocatorCoversTheThumb)
{
    constexpr KColor Track = 0xFF202020u, Locator = 0xFFC0C0C0u;
    for (int32_t orientation : {KScrollBar::Horizontal, KScrollBar::Vertical})
    {
        SCOPED_TRACE(orientation);
        KTexturedStyle style;
        // Both groups get the same values, so each orientation is tested against the same numbers
        // whichever group it uses.
        for (KTexturedStyle::ScrollBarTexture* group : {&style.hscrollbar, &style.vscrollbar})
        {
            FlatWithSize(group->image, Track, 1, 1);
            FlatWithSize(group->locator, Locator, 1, 1);
            group->arrowsize = 10;
            group->locatorlength = 8;
        }
        KControl root(nullptr, KString("root"));
        auto* bar = new KScrollBar(&root, KString("s"), orientation, 0, 99, 50, 10, 1);
        const bool vertical = orientation == KScrollBar::Vertical;
        // The bar is 100 long and 10 thick in its own direction, and the canvas is turned with it.
        bar->SetSizeFields(vertical ? 10 : 100, vertical ? 100 : 10);
        Canvas canvas(vertical ? 10 : 100, vertical ? 100 : 10);
        style.PaintBackground(bar, &canvas.drawer);
        // Start and end come from the control, so the test compares the painted locator with the
        // thumb that the bar itself reports.
        const int32_t start = bar->GetThumbStart(), end = bar->GetThumbEnd();
        ASSERT_LT(start, end);
        // Reads a pixel along the bar on its middle line, so the checks below are the same for
        // both orientations.
        const auto at = [&](int32_t along) {
            return vertical ? canvas.bitmap.At(5, along) : canvas.bitmap.At(along, 5);
        };
        EXPECT_EQ(at(start), Locator);
        EXPECT_EQ(at(end), Locator);
        // The pixels just outside must be track again. Together with the two checks before, this
        // fixes both ends exactly and shows that end is the thumb's last pixel.
        EXPECT_EQ(at(start - 1), Track);
        EXPECT_EQ(at(end + 1), Track);
    }
}

TEST(TexturedParts, KnobDrawsItsImageAtTheLeftAndTheValueButtonOverAll)
{
    constexpr KColor Dial = 0xFF404040u, Button = 0xFF00FF00u, Selector = 0xFFFF0000u;
    KTexturedStyle style;
    FlatWithSize(style.knob.image, Dial, 20, 20);
    // A single pixel as image size: the value button has to be stretched over the whole 60 by 20
    // control.
    FlatWithSize(style.knob.valuebutton, Button, 1, 1);
    FlatWithSize(style.knob.selector, Selector, 2, 2);
    style.knob.baseangle = std::numbers::pi / 4;
    style.knob.selectorratio = 0.5;
    KControl root(nullptr, KString("root"));
    auto* knob = new KTracker(&root, KString("k"), new Double(KValueVariable<double>::WithValue(500.0), 0.0, 1000.0),
                              true, nullptr, false);
    knob->SetControlType(KControlTypeKnob);
    knob->SetSizeFields(60, 20);
    Canvas canvas(60, 20);
    style.PaintBackground(knob, &canvas.drawer);
    // The value button (drawn after the image) covers the whole control; the selector sits above
    // the image's centre (10, 10) by half of ry = 10.
    EXPECT_EQ(canvas.bitmap.At(40, 10), Button);
    // The selector's centre is (10, 10 - 10 * 0.5) = (10, 5), so its 2 by 2 pixels run from (9, 4)
    // to (10, 5). Both corners are checked.
    EXPECT_EQ(canvas.bitmap.At(9, 4), Selector);
    EXPECT_EQ(canvas.bitmap.At(10, 5), Selector);
    // The point opposite the selector lies on the dial, yet shows the value button, which proves
    // that the button was drawn after the image.
    EXPECT_EQ(canvas.bitmap.At(10, 15), Button);
}

struct FrameCase
{
    const char* what;
    int32_t backgroundUnderCaption;
    KColor belowCaption;
};

TEST(TexturedParts, WindowFrameLaysTheCaptionOverOrBesideTheImage)
{
    // The caption's alpha of 0x80 makes it about half transparent, so whatever lies below it shows
    // in the result.
    constexpr KColor Image = 0xFF101010u, Caption = 0x80F00000u;
    const FrameCase cases[] = {
        // Over the image: the half-transparent caption blends onto it.
        {"over", 0, Image},
        // Beside it: the image starts below the caption, the caption blends onto the background.
        {"beside", 1, Image},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        KTexturedStyle style;
        FlatWithSize(style.panel.image, Image, 1, 1);
        KTexturedStyle::CaptionTexture& caption = style.panel.Caption(KCaptionTypeSmall);
        KTextureState& top = caption.image.Normal();
        top.defined = 1;
        top.color = Caption;
        top.Gradient = 0;
        // The band covers rows 0 to 5. Row 2 is therefore read inside it, and row 6 is the first
        // one below.
        top.height = 6;
        caption.captionimageheight = 6;
        caption.backgroundundercaption = c.backgroundUnderCaption;
        KControl panel(nullptr, KString("p"));
        Shape(panel, KControlTypePanel, KCaptionTypeSmall, 20, 20);
        Canvas canvas(20, 20);
        style.PaintBackground(&panel, &canvas.drawer);
        const KColor blendedOverImage = canvas.bitmap.At(5, 2);
        EXPECT_EQ(canvas.bitmap.At(5, 6), c.belowCaption);
        EXPECT_EQ(canvas.bitmap.At(5, 12), Image);
        // Red from the caption in the top band either way; over the image its dark grey shows
        // through in the other channels.
        EXPECT_GT((blendedOverImage >> 16) & 0xFF, 0x60u);
        // Over the image half of its blue 0x10 remains, about 8. Beside it the caption lies on the
        // black canvas and blue is 0. Red is near 0x78 or a little more in both cases, so it
        // cannot tell them apart.
        EXPECT_EQ((blendedOverImage & 0xFF) != 0, c.backgroundUnderCaption == 0);
    }
}
}  // namespace
