// The textured style's definition reader: what each element fills, attribute inheritance, the
// image adjustments, and what missing or hostile content gives.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/KTestExceptions.h"
#include "graphics/KColorOp.h"
#include "ui/textured/KTexturedPackBuilder.h"

using KTestExceptions::MessageOf;
using KTexturedPackBuilder::ReaderStyle;
using KTexturedPackBuilder::Text;
using KTexturedPackBuilder::TexturedDefinition;

namespace
{
// Overwrites or adds one attribute for each pair, in list order, on an item that must already
// exist. The values are raw text on purpose, so a test can hand the reader numbers it cannot hold
// or names it does not know.
void SetAttributes(KXMLItem& item, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, value] : attributes)
        item.SetAttribute(Text(name), Text(value));
}

// Rows are taken as tightly packed, so (1, 1) of a 4 x 4 bitmap is element 1 * 4 + 1 = 5. There is
// no bounds check: the caller must keep x and y inside the bitmap.
uint32_t PixelAt(const KBitmap& bitmap, int x, int y) { return bitmap.GetPixels()[y * bitmap.GetWidth() + x]; }

// For states that hold at least one image. The reference points into the state, so the style that
// owns it must outlive its use; that is why callers keep their ReaderStyle as a local in the same
// scope.
const KTextureImage& FirstImage(const KTextureState& state)
{
    EXPECT_FALSE(state.images.empty());
    return *state.images.front();
}
}  // namespace

// A fresh TexturedDefinition is already a complete pack. The test adds only values that differ
// from one another, so a value landing in the wrong field or row would show up.
TEST(KTexturedDefinition, CompletePackFillsRecordsAndTable)
{
    TexturedDefinition definition;
    SetAttributes(definition.At("panel/image"),
                  {{"borderx", "3"}, {"bordery", "4"}, {"contentoffsetx", "-1"}, {"contentoffsety", "2"}});
    SetAttributes(definition.At("edit/image"), {{"borderx", "5"}});
    SetAttributes(definition.At("button"), {{"contentmovex", "1"}, {"contentmovey", "2"}});
    SetAttributes(definition.At("treecontrol"), {{"parentcrossoffset", "7"}});
    ReaderStyle style;
    style.Read(definition);

    EXPECT_NE(style.GetRenderer(nullptr), nullptr);
    const KTextureState& normal = style.panel.image.Normal();
    EXPECT_EQ(normal.defined, 1);
    EXPECT_EQ(normal.width, 8);
    EXPECT_EQ(normal.height, 6);
    // Asserted rather than expected because the next check indexes the list.
    ASSERT_EQ(normal.images.size(), 1u);
    EXPECT_EQ(PixelAt(normal.images[0]->bitmap, 0, 0), KTexturedPackBuilder::ImageColor);
    EXPECT_EQ(style.button.contentmovex, 1);
    EXPECT_EQ(style.button.contentmovey, 2);
    EXPECT_EQ(style.hscrollbar.arrowsize, 14);
    EXPECT_EQ(style.hscrollbar.locatorlength, 6);
    EXPECT_EQ(style.checkMarkIcons.on.GetWidth(), 3);
    EXPECT_EQ(style.checkMarkIcons.off.GetWidth(), 4);
    EXPECT_EQ(style.checkMarkIcons.grayed.GetWidth(), 5);
    EXPECT_EQ(style.checkMarkIconAlpha, 255);
    EXPECT_EQ(style.treeLineColor, 0xA0000000u);
    EXPECT_EQ(style.treeFillColor, 0xC0C0C0C0u);
    EXPECT_EQ(style.treeParentCrossOffset, 7);
    EXPECT_DOUBLE_EQ(style.rotator.baseangle, 0.785398);
    EXPECT_DOUBLE_EQ(style.rotator.selectorratio, 0.5);
    EXPECT_EQ(style.menuSelector.Normal().defined, 1);
    EXPECT_EQ(style.splitterHImage.Normal().defined, 1);

    // The control-type table: panel from the panel image, edit and switcher from the edit image,
    // the static type zeros whatever textures exist.
    const auto& panelRow = style.GetControlTypeRow(KControlTypePanel);
    EXPECT_EQ(panelRow.borderx, 3);
    EXPECT_EQ(panelRow.bordery, 4);
    EXPECT_EQ(panelRow.contentoffsetx, -1);
    EXPECT_EQ(panelRow.contentoffsety, 2);
    // The edit image was given 5 and the panel image 3, so these two rows also show that neither
    // falls back to the panel's border.
    EXPECT_EQ(style.GetControlTypeRow(KControlTypeEdit).borderx, 5);
    EXPECT_EQ(style.GetControlTypeRow(KControlTypeSwitcher).borderx, 5);
    EXPECT_EQ(style.GetControlTypeRow(KControlTypeStatic).borderx, 0);
    // Start from -1, a value that neither border has, so the checks below fail if the call leaves
    // one of them unwritten.
    int32_t x = -1, y = -1;
    style.GetControlBorders(KControlTypePanel, 1, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    // Sizes raised to the textures' natural size, never lowered.
    EXPECT_GE(style.GetDefaultSize(KControlTypeButton).width, 8);
    EXPECT_GE(style.GetMinimalSize(KControlTypeButton).height, 6);
}

// Each case takes one part out of an otherwise complete pack, so the first thing the reader misses
// is that part. The message names just the last step of the path: removing "window/image/normal"
// reports "normal".
TEST(KTexturedDefinition, MissingRequiredPartNamesIt)
{
    const struct
    {
        // Element names joined by slashes from the root of the definition; "@" before the last
        // name removes an attribute of that element instead of the element.
        const char* removed;
        const char* message;
    } cases[] = {
        {"window", "Could not find required subitem (window)."},
        {"panel", "Could not find required subitem (panel)."},
        {"control", "Could not find required subitem (control)."},
        {"edit", "Could not find required subitem (edit)."},
        {"button", "Could not find required subitem (button)."},
        {"captionbutton", "Could not find required subitem (captionbutton)."},
        {"checkbox", "Could not find required subitem (checkbox)."},
        {"tracker", "Could not find required subitem (tracker)."},
        {"progressbar", "Could not find required subitem (progressbar)."},
        {"hscrollbar", "Could not find required subitem (hscrollbar)."},
        {"vscrollbar", "Could not find required subitem (vscrollbar)."},
        {"tabset", "Could not find required subitem (tabset)."},
        {"menubar", "Could not find required subitem (menubar)."},
        {"controlcheckbox", "Could not find required subitem (controlcheckbox)."},
        {"listcontrol", "Could not find required subitem (listcontrol)."},
        {"treecontrol", "Could not find required subitem (treecontrol)."},
        {"splitter", "Could not find required subitem (splitter)."},
        {"window/largecaption", "Could not find required subitem (largecaption)."},
        {"window/image/normal", "Could not find required subitem (normal)."},
        {"checkbox/grayed", "Could not find required subitem (grayed)."},
        {"menu/selecteditem", "Could not find required subitem (selecteditem)."},
        {"tracker/selector", "Could not find required subitem (selector)."},
        {"vscrollbar/locator", "Could not find required subitem (locator)."},
        {"tabset/item", "Could not find required subitem (item)."},
        {"splitter/himage", "Could not find required subitem (himage)."},
        {"listcontrol/selector", "Could not find required subitem (selector)."},
        {"hscrollbar@arrowsize", "Could not find required attribute (arrowsize)."},
        {"controlcheckbox@icongrayed", "Could not find required attribute (icongrayed)."},
        {"panel/normalcaption@captionheight", "Could not find required attribute (captionheight)."},
        {"button/image/normal/image@id", "Could not find required attribute (id)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.removed);
        // Built anew for each case, since Remove changes the definition and an earlier gap would
        // be reported first.
        TexturedDefinition definition;
        definition.Remove(c.removed);
        ReaderStyle style;
        // Use only attaches the definition and ReadDefinition does the reading, so the exception
        // is raised inside MessageOf, which turns it into its text.
        style.Use(definition);
        EXPECT_EQ(MessageOf([&] { style.ReadDefinition(nullptr); }), c.message);
    }
}

// Covers both ways the radio button gets its look: taken over from the check box when the pack has
// no such element, or read from its own element, which must then be complete.
TEST(KTexturedDefinition, RadioButtonWithoutElementIsACopyOfCheckBox)
{
    TexturedDefinition definition;
    SetAttributes(definition.At("checkbox/on"), {{"borderx", "9"}});
    ReaderStyle style;
    style.Read(definition);
    EXPECT_EQ(style.radiobutton.on.borderx, 9);
    ASSERT_EQ(style.radiobutton.image.Normal().images.size(), 1u);
    // Copies, not shared images: changing the check box leaves the radio button alone.
    style.checkbox.image.Normal().images.clear();
    // 1 differs from both the 9 that was read and the default, so the radio button's 9 below can
    // only be its own stored value.
    style.checkbox.on.borderx = 1;
    EXPECT_EQ(style.radiobutton.image.Normal().images.size(), 1u);
    EXPECT_EQ(style.radiobutton.on.borderx, 9);

    // With the element, its own textures are read and all four children are required.
    TexturedDefinition own;
    // All four parts are made first, so that the removal further down leaves exactly one gap.
    for (const char* part : {"image", "on", "off", "grayed"})
        TexturedDefinition::Texture(own.Child("radiobutton"), part);
    SetAttributes(own.At("radiobutton/on"), {{"borderx", "2"}});
    ReaderStyle ownStyle;
    ownStyle.Read(own);
    EXPECT_EQ(ownStyle.radiobutton.on.borderx, 2);
    // The check box keeps its own "off", so the message below must come from the radio button's
    // element. A partly given element is an error; the check box does not fill in for the missing
    // child.
    own.Remove("radiobutton/off");
    ownStyle.Use(own);
    EXPECT_EQ(MessageOf([&] { ownStyle.ReadDefinition(nullptr); }), "Could not find required subitem (off).");
}

// Compares two styles: one whose pack lacks the element and one whose pack has it with a much
// larger texture. The sizes of the caption-button type must come out the same in both.
TEST(KTexturedDefinition, AlternativeCaptionButtonIsOptionalAndLeavesTheSizesAlone)
{
    // Without the element the alternative look is the caption button's own.
    TexturedDefinition definition;
    SetAttributes(definition.At("captionbutton/image"), {{"borderx", "3"}});
    SetAttributes(definition.At("captionbutton"), {{"contentmovex", "1"}});
    ReaderStyle style;
    style.Read(definition);
    EXPECT_EQ(style.alternativecaptionbutton.image.borderx, 3);
    EXPECT_EQ(style.alternativecaptionbutton.contentmovex, 1);
    ASSERT_EQ(style.alternativecaptionbutton.image.Normal().images.size(), 1u);

    // With it, its own texture, which does not raise the caption-button type's sizes.
    TexturedDefinition own;
    // Far larger than the 8 x 6 of the standard texture, so it would be noticed if it counted
    // towards the control's size.
    own.Image("big", 40, 30);
    KXMLItem& image = TexturedDefinition::Texture(own.Child("alternativecaptionbutton"), "image");
    // The new texture starts out with the standard image; this points the image of its normal
    // state at the 40 x 30 one.
    image.FindSubItem(KString("normal"))->FindSubItem(KString("image"))->SetAttribute(KString("id"), KString("big"));
    SetAttributes(image, {{"borderx", "4"}});
    ReaderStyle ownStyle;
    ownStyle.Read(own);
    EXPECT_EQ(ownStyle.alternativecaptionbutton.image.borderx, 4);
    // The border of 4 belongs to the alternative look alone; the caption button's own image was
    // given none.
    EXPECT_EQ(ownStyle.captionbutton.image.borderx, 0);
    ASSERT_EQ(ownStyle.alternativecaptionbutton.image.Normal().images.size(), 1u);
    EXPECT_EQ(ownStyle.alternativecaptionbutton.image.Normal().images.front()->bitmap.GetWidth(), 40);
    // The other style never saw the 40 x 30 image, so equal sizes show that the alternative
    // texture is left out of the calculation.
    EXPECT_EQ(ownStyle.GetDefaultSize(KControlTypeCaptionButton).width,
              style.GetDefaultSize(KControlTypeCaptionButton).width);
    EXPECT_EQ(ownStyle.GetMinimalSize(KControlTypeCaptionButton).height,
              style.GetMinimalSize(KControlTypeCaptionButton).height);
}

// An attribute is looked up on the image, then its state, then the texture, and the nearest one
// wins. Here alpha is 200 on the texture and 90 on the normal state, and vcorner is 1 on the
// texture and 2 on the normal state's image.
TEST(KTexturedDefinition, AttributesInheritDownSetStateImage)
{
    TexturedDefinition definition;
    KXMLItem& texture = TexturedDefinition::Texture(definition.Child("button"), "image");
    SetAttributes(texture, {{"hcorner", "2"},
                            {"vcorner", "1"},
                            {"fill", "Pattern"},
                            {"op", "Add"},
                            {"color", "11223344"},
                            {"alpha", "200"},
                            {"Gradient", "5"},
                            {"HLalpha", "300"}});
    KXMLItem& normal = *texture.FindSubItem(Text("normal"));
    SetAttributes(normal, {{"hfill", "HPattern"}, {"alpha", "90"}});
    SetAttributes(*normal.FindSubItem(Text("image")), {{"vcorner", "2"}});
    // The second state is added after the normal one has been given hfill and alpha, so values
    // leaking from one state into the next would be caught.
    KXMLItem* clicked = texture.AddSubItem(Text("clicked"));
    clicked->AddSubItem(Text("image"))->SetAttribute(Text("id"), Text("tex"));
    // Spelled in capitals to check that child names are matched without regard to case.
    KXMLItem* second = clicked->AddSubItem(Text("IMAGE"));
    SetAttributes(*second, {{"id", "tex"}, {"minw", "30"}});
    ReaderStyle style;
    style.Read(definition);

    const KTextureSet& set = style.button.image;
    const KTextureState& n = set.states[KTextureSet::StateNormal];
    EXPECT_EQ(n.op, int32_t(KColorOp::Add));
    // The state's own 90 hides the texture's 200, while the clicked state below, which gives no
    // alpha, gets the 200.
    EXPECT_EQ(n.alpha, 90);
    // The text is red, green, blue, alpha and the stored value has alpha on top: "11223344"
    // becomes 0x44112233.
    EXPECT_EQ(n.color, 0x44112233u);
    // "Gradient" never inherits: a state without it gets 16 again.
    EXPECT_EQ(n.Gradient, 16);
    const KTextureImage& ni = FirstImage(n);
    EXPECT_EQ(ni.hcorner, 2);
    // The image's own 2 replaces the texture's 1; hcorner above has no nearer value and comes down
    // two levels.
    EXPECT_EQ(ni.vcorner, 2);
    EXPECT_EQ(ni.fill, 3);
    EXPECT_EQ(ni.hfill, 1);
    // No minimum was given, so the corners set it: 2 * 2 + 1 = 5, room for both corners and one
    // pixel between them.
    EXPECT_EQ(ni.minw, 5);
    EXPECT_EQ(ni.minh, 5);

    // A sibling state starts again from the texture's attributes, not the normal state's.
    const KTextureState& c = set.states[KTextureSet::StateClicked];
    EXPECT_EQ(c.defined, 1);
    EXPECT_EQ(c.alpha, 200);
    ASSERT_EQ(c.images.size(), 2u);  // "image" children match whatever their case
    // hfill was set on the normal state only, so this image has the default 0 and not the 1 seen
    // above.
    EXPECT_EQ(c.images[0]->hfill, 0);
    EXPECT_EQ(c.images[0]->vcorner, 1);
    // The given 30 is above the 2 * 2 + 1 = 5 that the corners need, so it stays.
    EXPECT_EQ(c.images[1]->minw, 30);

    // Absent states are undefined with alpha 255; given alphas keep their low byte.
    EXPECT_EQ(set.states[KTextureSet::StateFocused].defined, 0);
    EXPECT_EQ(set.alphas[KTextureSet::StateFocused], 255);
    // 300 is 256 + 44, so 44 is stored.
    EXPECT_EQ(set.alphas[KTextureSet::StateHL], 300 & 0xFF);
}

// The smallest size is the larger of the given minimum and 2 * corner + 1. With corner 10 the
// floor is 21, so 15, 20 and 21 all give 21 and 22 stays 22; corner 0 still gives at least 1, and
// a negative minimum is simply outbid.
TEST(KTexturedDefinition, CornersRaiseTheMinimalSize)
{
    const struct
    {
        int corner, minimum, expected;
    } cases[] = {{10, 15, 21}, {10, 20, 21}, {10, 21, 21}, {10, 22, 22}, {0, 0, 1}, {0, 5, 5}, {3, -4, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.corner << " " << c.minimum);
        KTextureImage image;
        // Both axes get the same numbers, so one expected value checks that width and height
        // follow the same rule.
        image.hcorner = c.corner;
        image.minw = c.minimum;
        image.vcorner = c.corner;
        image.minh = c.minimum;
        image.ApplyCornerMinimum();
        EXPECT_EQ(image.minw, c.expected);
        EXPECT_EQ(image.minh, c.expected);
    }
    // Through the reader, before the corner is held to the image (a 40 x 40 one here).
    TexturedDefinition definition;
    definition.Image("big", 40, 40);
    SetAttributes(definition.At("panel/image/normal/image"), {{"id", "big"}, {"hcorner", "10"}, {"minw", "15"}});
    ReaderStyle style;
    style.Read(definition);
    const KTextureImage& image = FirstImage(style.panel.image.Normal());
    EXPECT_EQ(image.minw, 21);
    // 10 is within half of the 40 pixel side, so the corner itself is kept. The standard 8 x 6
    // image would have cut it down, hence the larger one.
    EXPECT_EQ(image.hcorner, 10);
}

// Three elements each take one of the three routes to a natural size, and the results are then
// followed into the control sizes.
TEST(KTexturedDefinition, NaturalSizeFollowsImagesOrState)
{
    TexturedDefinition definition;
    definition.Image("wide", 20, 10);
    // Without images the state's own size; with minimalsizebycorners the largest minima;
    // else the last image's bitmap.
    KXMLItem& plain = TexturedDefinition::Texture(definition.Child("tabset"), "image");
    // The state element itself stays, now without images, so that its width and height attributes
    // are what is left to give the size.
    plain.FindSubItem(Text("normal"))->RemoveAllSubItems();
    SetAttributes(*plain.FindSubItem(Text("normal")), {{"width", "33"}, {"height", "44"}});
    KXMLItem& byCorners = definition.At("menubar/image/normal");
    SetAttributes(byCorners, {{"minimalsizebycorners", "1"}});
    SetAttributes(*byCorners.FindSubItem(Text("image")), {{"minw", "12"}, {"minh", "3"}});
    // Its 20 x 10 bitmap must not count here: only the minima are compared, and this image has
    // none of its own, so 12 x 3 from the first image wins.
    byCorners.AddSubItem(Text("image"))->SetAttribute(Text("id"), Text("wide"));
    // Added after the standard image, which makes it the last one and so the one that gives the
    // natural size.
    definition.At("button/image/normal").AddSubItem(Text("image"))->SetAttribute(Text("id"), Text("wide"));
    ReaderStyle style;
    style.Read(definition);

    int32_t w = 0, h = 0;
    style.tabset.image.GetSize(w, h);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 44);
    style.menubar.image.GetSize(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 3);
    style.button.image.GetSize(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(style.button.image.Normal().width, 8);  // the state takes its first image's size
    // The control size follows the natural width of 20, not the state's 8 checked above.
    EXPECT_GE(style.GetDefaultSize(KControlTypeButton).width, 20);
    EXPECT_GE(style.GetMinimalSize(KControlTypeTabSet).height, 44);
}

// Runs each adjustment twice, once through an attribute of the pack and once by calling the
// bitmap's own method with the converted number, and compares the pixels. This pins how the text
// is scaled and rounded.
TEST(KTexturedDefinition, ImageAdjustmentsUseTheRasterKernels)
{
    // The three colour channels differ, since a grey has no saturation for the saturation cases to
    // change.
    const uint32_t color = 0xFF4080C0u;
    const struct
    {
        const char* name;
        const char* value;
        // The direct call that the attribute must equal. Fractions are scaled by 255 and cut off:
        // 1.5 gives 382.5 and so 382, 0.25 gives 63.75 and so 63. A saturation change is cut
        // towards zero, -40.7 to -40, and the tint strength 128 becomes the alpha 0x80 of the
        // colour.
        void (*apply)(KBitmap&);
    } cases[] = {
        {"changecontrast", "1.5", [](KBitmap& b) { b.ChangeContrastBrightness(382, 0); }},
        {"changebrightness", "0.25", [](KBitmap& b) { b.ChangeContrastBrightness(255, 63); }},
        {"changesaturation", "-40.7", [](KBitmap& b) { b.AdjustSaturation(-40, 1.0f); }},
        {"multiplysaturation", "0.5", [](KBitmap& b) { b.AdjustSaturation(0, 0.5f); }},
        {"changecolortomain2", "128", [](KBitmap& b) { b.ColorizeWithSaturation(0x800000FFu); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TexturedDefinition definition;
        definition.Image("tinted", 4, 4, color);
        // One call points the image at the plain bitmap and adds the adjustment, so no other
        // adjustment mixes into the result.
        SetAttributes(definition.At("panel/image/normal/image"), {{"id", "tinted"}, {c.name, c.value}});
        ReaderStyle style;
        style.Read(definition);
        KBitmap expected;
        expected.Create(4, 4);
        expected.Fill(color);
        c.apply(expected);
        const KBitmap& got = FirstImage(style.panel.image.Normal()).bitmap;
        // The bitmap is a single colour, so one pixel stands for all of them.
        EXPECT_EQ(PixelAt(got, 1, 1), PixelAt(expected, 1, 1));
        // Without this, an adjustment that did nothing on either side would pass the comparison
        // above.
        EXPECT_NE(PixelAt(got, 1, 1), color);
    }
}

TEST(KTexturedDefinition, MainColourTintOfImageAndFills)
{
    // Main colour 1 is pure green at full alpha: strength 255 scales its alpha to 255, so the
    // hue-only tint of a red fill becomes green of the same saturation and value.
    TexturedDefinition definition;
    // The tint is set on the state and reaches both the state's fill colour and, by inheritance,
    // the image, which sets only its id. The 0 picks Colorize over ColorizeWithSaturation.
    SetAttributes(definition.At("panel/image/normal"),
                  {{"color", "FF000080"}, {"changecolortomain1", "255"}, {"colorizewithsaturation", "0"}});
    definition.Image("red", 2, 2, 0xFFFF0000u);
    SetAttributes(definition.At("panel/image/normal/image"), {{"id", "red"}});
    ReaderStyle style;
    style.Read(definition);
    const KTextureState& state = style.panel.image.Normal();
    // The fill's own alpha, 80 at the end of the text, survives: the tint replaces the colour and
    // not the opacity.
    EXPECT_EQ(state.color >> 24, 0x80u);
    const uint32_t green = (state.color >> 8) & 0xFF, red = (state.color >> 16) & 0xFF;
    // Bounds instead of exact values leave room for rounding on the way through hue, saturation
    // and value.
    EXPECT_GT(green, 200u);
    EXPECT_LT(red, 10u);
    KBitmap expected;
    expected.Create(2, 2);
    expected.Fill(0xFFFF0000u);
    expected.Colorize(0xFF00FF00u);
    EXPECT_EQ(PixelAt(FirstImage(state).bitmap, 0, 0), PixelAt(expected, 0, 0));
}

TEST(KTexturedDefinition, CaptionValuesAndResize)
{
    TexturedDefinition definition;
    // Scales heights in the definition: the large caption's image height of 10 is read as 10 * 1.5
    // = 15. Borders are left as given, so the topborder of 2 does not become 3.
    definition.Set({{"ResizeY", "1.5"}});
    SetAttributes(definition.At("window/normalcaption"),
                  {{"captionfont", "Bold"}, {"topborder", "2"}, {"centertext", "0"}, {"captiontextop", "Copy"}});
    SetAttributes(definition.At("window/largecaption"),
                  {{"captionimageheight", "10"}, {"captionfont", "nosuchfont"}, {"captiontextcolor", "10203040"}});
    ReaderStyle style;
    style.Read(definition);
    // The test gives the small caption no attributes, so apart from the scaled heights these are
    // the values a caption has when the pack says nothing about it.
    const auto& small = style.window.Caption(KCaptionTypeSmall);
    EXPECT_EQ(small.captionheight, 30);
    EXPECT_EQ(small.captionimageheight, 30);
    EXPECT_EQ(small.captiontextcolor, 0xFFFFFFFFu);
    EXPECT_EQ(small.captiontextop, int32_t(KColorOp::Alphablend));
    EXPECT_EQ(small.centertext, 1);
    EXPECT_EQ(small.image.Normal().defined, 1);
    const auto& normal = style.window.Caption(KCaptionTypeNormal);
    EXPECT_EQ(normal.captionfont, KStdFontBold);
    EXPECT_EQ(normal.topborder, 2);  // not scaled
    EXPECT_EQ(normal.centertext, 0);
    EXPECT_EQ(normal.captiontextop, int32_t(KColorOp::Copy));
    const auto& large = style.window.Caption(KCaptionTypeLarge);
    EXPECT_EQ(large.captionimageheight, 15);
    // A font name that is not known falls back to the normal font instead of refusing the pack.
    EXPECT_EQ(large.captionfont, KStdFontNormal);
    EXPECT_EQ(large.captiontextcolor, 0x40102030u);
}

// The number is cut to eight bits, not limited to 255: 300 becomes 300 - 256 = 44, and -1 becomes
// 255.
TEST(KTexturedDefinition, CheckMarkAlphaKeepsLowByte)
{
    const struct
    {
        // Null means that the attribute is not written at all, which gives full opacity.
        const char* alpha;
        int expected;
    } cases[] = {{nullptr, 255}, {"300", 44}, {"0", 0}, {"-1", 255}, {"128", 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha ? c.alpha : "absent");
        TexturedDefinition definition;
        if (c.alpha)
            definition.At("controlcheckbox").SetAttribute(Text("alpha"), Text(c.alpha));
        ReaderStyle style;
        style.Read(definition);
        EXPECT_EQ(style.checkMarkIconAlpha, c.expected);
    }
}

// The knob's size comes from its value button alone. The first block shows the scaling, the second
// what happens without that texture.
TEST(KTexturedDefinition, KnobSizeFromValueButton)
{
    {
        TexturedDefinition definition;
        definition.Set({{"ResizeY", "1.5"}});
        definition.Image("valuebutton", 12, 9);
        SetAttributes(definition.At("knob/valuebutton/normal/image"), {{"id", "valuebutton"}});
        ReaderStyle style;
        style.Read(definition);
        EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).width, 12);  // the width is not scaled
        // 9 * 1.5 is 13.5, and the fraction is dropped.
        EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).height, 13);
        EXPECT_EQ(style.GetMinimalSize(KControlTypeKnob).height, 13);
    }
    {
        TexturedDefinition definition;
        definition.Remove("knob/valuebutton");
        // A size the pack asks for outright, to show that it does not stand in for the missing
        // value button: the knob's size is still 0 x 0.
        definition.At("defaultcontrolsizes").SetAttribute(Text("knob"), Text("50, 50"));
        ReaderStyle style;
        style.Read(definition);
        EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).width, 0);
        EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).height, 0);
        EXPECT_EQ(style.GetMinimalSize(KControlTypeKnob).width, 0);
    }
}

// Rotator and knob are the parts whose errors do not refuse the pack, whether the whole element is
// gone or something deep inside it. The same gaps in other elements raise an exception.
TEST(KTexturedDefinition, BrokenRotatorOrKnobIsSwallowed)
{
    const char* cases[] = {"rotator", "knob", "rotator/image/normal/image@id", "knob/selector/normal"};
    for (const char* removed : cases)
    {
        SCOPED_TRACE(removed);
        TexturedDefinition definition;
        definition.Remove(removed);
        ReaderStyle style;
        style.Use(definition);
        // An empty message means that nothing was thrown.
        EXPECT_EQ(MessageOf([&] { style.ReadDefinition(nullptr); }), "");
        // Reading went on past the failure.
        EXPECT_EQ(style.splitterVImage.Normal().defined, 1);
    }
    // An unknown fill inside the knob is a KException too: swallowed, the values read so far stay.
    TexturedDefinition definition;
    // Given on purpose although it will not be reached: the selector below fails first, so
    // baseangle keeps its default and not 1.25, while the image, read before the selector, is
    // there.
    SetAttributes(definition.At("knob"), {{"baseangle", "1.25"}});
    SetAttributes(definition.At("knob/selector"), {{"fill", "Bogus"}});
    ReaderStyle style;
    style.Read(definition);
    EXPECT_EQ(style.knob.image.Normal().defined, 1);
    EXPECT_DOUBLE_EQ(style.knob.baseangle, 0.785398);  // read after the failing child
}

// The value button is asked for only when enablevaluebutton is 1; the standard pack, which other
// tests read without error, has neither.
TEST(KTexturedDefinition, SliderValueButtonRequiredOnlyWhenEnabled)
{
    TexturedDefinition definition;
    SetAttributes(definition.At("tracker"), {{"enablevaluebutton", "1"}, {"bordersize", "4"}});
    ReaderStyle style;
    style.Use(definition);
    EXPECT_EQ(MessageOf([&] { style.ReadDefinition(nullptr); }), "Could not find required subitem (valuebutton).");
    // Repairs the same definition, and the same style then reads it again, so a refused read must
    // not spoil a later one.
    TexturedDefinition::Texture(definition.Child("tracker"), "valuebutton");
    style.Read(definition);
    EXPECT_EQ(style.tracker.enablevaluebutton, 1);
    EXPECT_EQ(style.tracker.bordersize, 4);
    EXPECT_EQ(style.tracker.valuebutton.Normal().defined, 1);
}

// ---------------------------------------------------------------- hostile packs

TEST(KTexturedDefinition, HostileValuesGiveKExceptionOrAreHeld)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* value;
        const char* message;  // "" when the value is held instead
    };
    // Names that must match a list (fill, op) are refused with the bad text in the message.
    // Numbers are held to a range instead, even when they do not fit in 32 bits or are not finite,
    // and an unknown image id is accepted too.
    const Case cases[] = {
        {"panel/image", "fill", "Bogus", "Invalid KBitmapFill identifier to parse (Bogus)."},
        {"panel/image/normal/image", "vfill", "Stretchy", "Invalid KBitmapFill identifier to parse (Stretchy)."},
        {"panel/image/normal", "op", "Blend", "Invalid KColorOp identifier to parse (Blend)."},
        {"panel/image/normal/image", "hcorner", "5000000000", ""},
        {"panel/image/normal/image", "vcorner", "-7", ""},
        {"panel/image/normal/image", "minw", "-2147483648", ""},
        {"panel/image/normal", "width", "-5", ""},
        {"panel/image/normal", "height", "99999999999", ""},
        {"panel/image/normal", "cornersize", "1e300", ""},
        {"panel/image/normal", "rectangleborderx", "-99999999999", ""},
        {"panel/image/normal/image", "changecontrast", "1e300", ""},
        {"panel/image/normal/image", "changebrightness", "-1e300", ""},
        {"panel/image/normal/image", "changesaturation", "nan", ""},
        {"panel/image/normal/image", "multiplysaturation", "inf", ""},
        {"panel/normalcaption", "captionheight", "99999999999", ""},
        {"panel/image/normal", "color", "zz", ""},
        {"panel/image/normal", "Gradient", "-2147483648", ""},
        {"panel/image/normal", "Gradient", "99999999999", ""},
        {"panel/image/normal/image", "id", "no such image", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + "@" + c.name + "=" + c.value);
        TexturedDefinition definition;
        definition.At(c.path).SetAttribute(Text(c.name), Text(c.value));
        ReaderStyle style;
        style.Use(definition);
        EXPECT_EQ(MessageOf([&] { style.ReadDefinition(nullptr); }), c.message);
        // After a refusal the records may be only partly filled, so the limits below are checked
        // for the held values alone.
        if (*c.message != 0)
            continue;
        const KTextureState& state = style.panel.image.Normal();
        EXPECT_GE(state.width, 0);
        EXPECT_LE(state.width, KBaseStyle::MaxStyleImageSide);
        EXPECT_LE(state.height, KBaseStyle::MaxStyleImageSide);
        // Checked by size because this value may be negative: -99999999999 must be held at the
        // lower end just as a huge positive one is at the upper.
        EXPECT_LE(std::abs(state.rectangleborderx), KBaseStyle::MaxStyleImageSide);
        EXPECT_LE(std::abs(state.Gradient), 65536);
        EXPECT_LE(style.panel.Caption(KCaptionTypeNormal).captionheight, KBaseStyle::MaxStyleImageSide);
        // There is an image even when its id is unknown, so this works for the last case as well.
        const KTextureImage& image = FirstImage(state);
        // Corners never reach past half the image, so edge spans are never negative.
        EXPECT_GE(image.hcorner, 0);
        EXPECT_GE(image.vcorner, 0);
        // For the standard 8 x 6 image this means at most 4 across and 3 down, whatever the pack
        // asked for.
        EXPECT_LE(2 * image.hcorner, image.bitmap.GetWidth());
        EXPECT_LE(2 * image.vcorner, image.bitmap.GetHeight());
        EXPECT_GE(style.GetDefaultSize(KControlTypePanel).width, 0);
        EXPECT_LE(style.GetDefaultSize(KControlTypePanel).height, KBaseStyle::MaxStyleImageSide);
    }
}

// An id without a resource still gives an image, one fully transparent pixel, so drawing code
// finds a bitmap of at least 1 x 1.
TEST(KTexturedDefinition, MissingImageResourceGivesTransparentPixel)
{
    TexturedDefinition definition;
    SetAttributes(definition.At("panel/image/normal/image"), {{"id", "absent"}, {"hcorner", "4"}});
    ReaderStyle style;
    style.Read(definition);
    const KTextureImage& image = FirstImage(style.panel.image.Normal());
    EXPECT_EQ(image.bitmap.GetWidth(), 1);
    EXPECT_EQ(image.bitmap.GetHeight(), 1);
    EXPECT_EQ(PixelAt(image.bitmap, 0, 0) >> 24, 0u);
    // Half of a one pixel side is 0, so the given corner of 4 is cut to nothing.
    EXPECT_EQ(image.hcorner, 0);
    // The minimum was worked out from the corner as given, 2 * 4 + 1 = 9, before the corner was
    // cut to 0. Swapping the two steps in the reader would give 1 here.
    EXPECT_EQ(image.minw, 9);
}

// A damaged pack may load or be refused, but only with a KException; any other exception leaves
// the loop and fails the test.
TEST(KTexturedDefinition, DamagedPackBytesNeverCrash)
{
    TexturedDefinition definition;
    SetAttributes(definition.At("panel/image/normal/image"), {{"hcorner", "3"}, {"changecontrast", "2"}});
    const std::vector<uint8_t> bytes = definition.Bytes();
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 rng(20261229);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 120; ++round)
    {
        std::vector<uint8_t> damaged = bytes;
        if (round % 3 == 0)
        {
            // Every third round cuts the pack short, to anything from no bytes at all to one byte
            // less than the whole.
            damaged.resize(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng));
        }
        else
        {
            // One to eight changes per round. Each XORs a byte with 1 to 255, never 0, so no
            // single change is without effect.
            const int flips = 1 + round % 8;
            for (int i = 0; i < flips; ++i)
                damaged[std::uniform_int_distribution<size_t>(0, damaged.size() - 1)(rng)] ^= uint8_t(1 + rng() % 255);
        }
        ReaderStyle style;
        try
        {
            // Loading and reading are in one try block because damage may show up in either step,
            // and both count as a refusal.
            KStylePackBuilder::LoadBytes(style, damaged);
            style.ReadDefinition(nullptr);
            ++loaded;
        }
        catch (const KException&)
        {
            ++refused;
        }
    }
    EXPECT_EQ(loaded + refused, 120);
    // Guards the test itself: if no round were refused, the damage would not be reaching the
    // checks. No lower bound is put on the loaded ones.
    EXPECT_GT(refused, 0);
}

// Mixes valid, extreme and meaningless values over elements and attributes without regard to
// whether they fit together, to reach combinations the table of single hostile values does not.
TEST(KTexturedDefinition, RandomAttributeValuesNeverCrash)
{
    const char* names[] = {"minw",
                           "minh",
                           "hcorner",
                           "vcorner",
                           "fill",
                           "hfill",
                           "vfill",
                           "width",
                           "height",
                           "cornersize",
                           "op",
                           "alpha",
                           "color",
                           "Gradient",
                           "changecontrast",
                           "changebrightness",
                           "changesaturation",
                           "multiplysaturation",
                           "changecolortomain0",
                           "minimalsizebycorners"};
    const char* values[] = {"-1",    "0",        "1",   "2147483647", "-2147483648", "99999999999999999999",
                            "1e308", "-1e308",   "nan", "Pattern",    "Stretch",     "",
                            "x",     "FFFFFFFF", "3.5"};
    // Every level of a texture is included, because attributes inherit downwards, and so is the
    // knob, whose errors are swallowed by the reader.
    const char* paths[] = {"panel/image", "panel/image/normal", "panel/image/normal/image", "knob/image/normal/image",
                           "menu/selector/normal"};
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round)
    {
        TexturedDefinition definition;
        // Up to six changes: a repeated pick of the same element and name overwrites the earlier
        // value.
        for (int i = 0; i < 6; ++i)
            definition.At(paths[rng() % std::size(paths)])
                .SetAttribute(Text(names[rng() % std::size(names)]), Text(values[rng() % std::size(values)]));
        ReaderStyle style;
        style.Use(definition);
        try
        {
            style.ReadDefinition(nullptr);
        }
        catch (const KException&)
        {
            // A refused name is fine; a crash or a hang is not.
        }
        // Loops instead of using FirstImage, since a refused read may have stopped before the
        // panel had any images.
        for (const auto& image : style.panel.image.Normal().images)
        {
            // Must hold for whatever was read, also after a refusal: the two corners together are
            // no wider than the image.
            EXPECT_LE(2 * image->hcorner, image->bitmap.GetWidth());
            EXPECT_LE(2 * image->vcorner, image->bitmap.GetHeight());
        }
    }
}

TEST(KTexturedDefinition, HugeImageHeaderIsRefusedBeforeDecoding)
{
    // A small PNG whose header is rewritten to promise a huge image: refused with a clear error
    // instead of allocating gigabytes for it.
    const struct
    {
        uint32_t width, height;
        const char* message;
    } cases[] = {
        {30000, 30000, "Style image is too large (huge)."},
        {9000, 1, "Style image is too large (huge)."},
        {1, 0x7FFFFFFF, "Style image is too large (huge)."},
        {5000, 5000, "Style image is too large (huge)."},  // each side fits, the pixel count does not
    };
    // The sides are tested one at a time as well as together: 9000 x 1 has few pixels but too long
    // a side, while 5000 x 5000 has 25 million pixels with both sides within the limit.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<uint8_t> png = KStylePackBuilder::Png(2, 2, 0xFF00FF00u);
        for (int i = 0; i < 4; ++i)
        {
            // In a PNG the width is at byte 16 and the height at byte 20, four bytes each with the
            // highest first: 30000 is 0x7530 and is written as 00 00 75 30. The header's checksum
            // is left as it was, so the expected message must come from the size check and not
            // from a decoder's complaint.
            png[16 + i] = uint8_t(c.width >> (24 - 8 * i));
            png[20 + i] = uint8_t(c.height >> (24 - 8 * i));
        }
        TexturedDefinition definition;
        definition.AddResource("huge", png);
        // A resource is only decoded when an image names it, so something has to refer to it; the
        // edit image is as good as any.
        definition.At("edit/image/normal/image").SetAttribute(Text("id"), Text("huge"));
        ReaderStyle style;
        style.Use(definition);
        EXPECT_EQ(MessageOf([&] { style.ReadDefinition(nullptr); }), c.message);
    }
}

// Checks that the recorded position and length of each resource are held against the data block
// when the pack is loaded, for values past the end as well as negative ones.
TEST(KTexturedDefinition, TextureResourceOutsideTheDataIsRefused)
{
    const struct
    {
        const char* attribute;
        const char* value;
    } cases[] = {{"offset", "99999999"}, {"offset", "-1"}, {"size", "99999999"}, {"size", "-4"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        TexturedDefinition definition;
        KXMLItem* entry = definition.AddResource("moved", KStylePackBuilder::Png(2, 2, 0xFF0000FFu));
        // Asserted because the entry is used on the next line.
        ASSERT_NE(entry, nullptr);
        // Only the entry in the pack's list is changed; the image bytes stay whole, so the refusal
        // is about the range and not about the content.
        entry->SetAttribute(Text(c.attribute), Text(c.value));
        definition.At("panel/image/normal/image").SetAttribute(Text("id"), Text("moved"));
        ReaderStyle style;
        // The refusal comes from loading: ReadDefinition is not called in this test.
        EXPECT_EQ(MessageOf([&] { KStylePackBuilder::LoadBytes(style, definition.Bytes()); }),
                  "Resource (moved) does not lie inside the data block of its pack.");
        // A refused pack leaves the style without resources, not with those that came before the
        // bad entry.
        EXPECT_FALSE(style.HasResources());
    }
}
