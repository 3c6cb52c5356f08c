/*
 * Builds style definitions in memory, has a style read them, and checks the sizes, metrics,
 * colours, fonts, cursors and images that come out. A fresh Definition is already complete enough
 * to be read without an error, so a test changes just the parts it studies. The order is fixed:
 * edit the definition, hand it over with Use(), run ReadBase(), then ask the style's getters.
 * Tests of bad input compare the text of the raised error through MessageOf. Several font tests
 * need the DejaVu Sans family to be installed on the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestTools.h"
#include "graphics/KKeywordParsers.h"
#include "ui/controls/KControlNames.h"
#include "ui/stylepack/KStylePackBuilder.h"
#include "ui/window/KCursor.h"

using namespace KStylePackBuilder;
using KTestExceptions::MessageOf;

namespace
{

// Goes through the parser's own name lookup, so the tests name a metric by its attribute and do
// not depend on the order of the metric indices.
int MetricIndex(const char* name) { return KParseStyleMetric(Text(name)); }

// One row of the size table. The two attribute lists are applied on top of an otherwise unchanged
// definition, so an empty list means that the built-in fallback of 12 shows through for types that
// have a size.
struct SizeCase
{
    const char* what;
    std::vector<std::pair<const char*, const char*>> defaults;
    std::vector<std::pair<const char*, const char*>> minimals;
    // The factors are kept as text because they are written as attributes and must pass through
    // the style's own number parsing.
    const char* resizeX;
    const char* resizeY;
    int type;
    // Expected minimal size. The resize factors do not touch it: with 1.5 and 2.5 the menu bar
    // still has a minimum of 12 x 12.
    KBaseStyle::Size minimal;
    // Expected default size after scaling: the same menu bar row gives 12 x 1.5 = 18 and 12 x 2.5
    // = 30.
    KBaseStyle::Size preferred;
};

class Sizes : public ::testing::TestWithParam<SizeCase>
{
};

// The attributes and factors must be in the definition before ReadBase(), since the sizes are
// worked out while reading. Width and height are compared one by one, so a failure shows which
// axis went wrong.
TEST_P(Sizes, FollowTheCrossedFallbacksAndTheResizeFactors)
{
    const SizeCase& c = GetParam();
    Definition definition;
    for (const auto& [name, value] : c.defaults)
        definition.Child("defaultcontrolsizes").SetAttribute(Text(name), Text(value));
    for (const auto& [name, value] : c.minimals)
        definition.Child("minimalcontrolsizes").SetAttribute(Text(name), Text(value));
    definition.Root().SetAttribute(Text("ResizeX"), Text(c.resizeX));
    definition.Root().SetAttribute(Text("ResizeY"), Text(c.resizeY));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_EQ(style.GetMinimalSize(c.type).width, c.minimal.width);
    EXPECT_EQ(style.GetMinimalSize(c.type).height, c.minimal.height);
    EXPECT_EQ(style.GetDefaultSize(c.type).width, c.preferred.width);
    EXPECT_EQ(style.GetDefaultSize(c.type).height, c.preferred.height);
}

// The button row gives 50 x 2 = 100 for the default width, while its minimal height of 7 leaves
// the default height at the general 12. The knob row shows the opposite case: a minimal width of
// 33 lifts a default that has no value of its own. The tracker row sets its default explicitly, 7
// x 1.5 = 10.5, cut to 10, and this stays below the minimal 12. Test names use the row index
// because the descriptions contain spaces and commas, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Definition, Sizes,
    ::testing::Values(
        SizeCase{"empty elements", {}, {}, "1.0", "1.0", KControlTypePanel, {12, 12}, {12, 12}},
        SizeCase{"empty elements, scaled", {}, {}, "1.5", "2.5", KControlTypeMenuBar, {12, 12}, {18, 30}},
        SizeCase{"types below panel have no size",
                 {{"x", "40"}},
                 {{"x", "40"}},
                 "2",
                 "2",
                 KControlTypeWindow,
                 {0, 0},
                 {0, 0}},
        SizeCase{"empty type has no size", {}, {}, "1", "1", KControlTypeEmpty, {0, 0}, {0, 0}},
        // The minimal general width falls back into the default width, the default general width
        // into the minimal width.
        SizeCase{"minimal x crosses over", {}, {{"x", "20"}}, "1", "1", KControlTypeEdit, {12, 12}, {20, 12}},
        SizeCase{"minimal x crosses over, scaled", {}, {{"x", "20"}}, "1.5", "1", KControlTypeEdit, {12, 12}, {30, 12}},
        SizeCase{"default x crosses over", {{"x", "30"}}, {}, "1", "1", KControlTypeStatic, {30, 12}, {30, 12}},
        SizeCase{"per-type values",
                 {{"buttonx", "50"}},
                 {{"buttony", "7"}},
                 "2",
                 "1",
                 KControlTypeButton,
                 {12, 7},
                 {100, 12}},
        SizeCase{"per-type minimal above the general size",
                 {},
                 {{"knobx", "33"}},
                 "1",
                 "1",
                 KControlTypeKnob,
                 {33, 12},
                 {33, 12}},
        SizeCase{
            "truncated toward zero", {{"trackerx", "7"}}, {}, "1.5", "1", KControlTypeTracker, {12, 12}, {10, 12}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return "case" + std::to_string(info.index); });

// The order matters here. The default width is scaled first, 12 x 2 = 24, and then raised to the
// icon's 40. Making room before scaling would give 80. The minimal width is raised to 40 as well,
// but the height keeps its 12.
TEST(Definition, CheckBoxMakesRoomForItsIconAfterScalingItsDefaultSize)
{
    Definition definition;
    definition.Root().SetAttribute(Text("checkboxiconsize"), Text("40"));
    definition.Root().SetAttribute(Text("ResizeX"), Text("2"));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_EQ(style.GetDefaultSize(KControlTypeCheckBox).width, 40);  // max(12 x 2, 40)
    EXPECT_EQ(style.GetMinimalSize(KControlTypeCheckBox).width, 40);
    EXPECT_EQ(style.GetMinimalSize(KControlTypeCheckBox).height, 12);
}

// All metrics start from the same 5, so the result tells which factor was applied: 7 means ResizeX
// (7.5 cut to 7), 15 means ResizeY, and 5 means none.
TEST(Definition, MetricsScaleOnlyTheirOwnAxis)
{
    Definition definition;
    for (const char* name : {"vsplittersize", "yspaceinkcontent", "hsplittersize", "xspaceinkcontent", "deflayoutspace",
                             "windowbordersizey", "maxstdiconsizey"})
        definition.Root().SetAttribute(Text(name), Text("5"));
    definition.Root().SetAttribute(Text("ResizeX"), Text("1.5"));
    definition.Root().SetAttribute(Text("ResizeY"), Text("3"));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_EQ(style.GetMetric(MetricIndex("vsplittersize")), 7);
    EXPECT_EQ(style.GetMetric(MetricIndex("xspaceinkcontent")), 7);
    // The vertical ink spacing stays unscaled although its horizontal partner follows ResizeX, so
    // the two must not be treated alike.
    EXPECT_EQ(style.GetMetric(MetricIndex("yspaceinkcontent")), 5);
    EXPECT_EQ(style.GetMetric(MetricIndex("hsplittersize")), 15);
    EXPECT_EQ(style.GetMetric(MetricIndex("maxstdiconsizey")), 15);
    EXPECT_EQ(style.GetMetric(MetricIndex("deflayoutspace")), 5);
    EXPECT_EQ(style.GetMetric(MetricIndex("windowbordersizey")), 5);
    // A metric without an attribute reads as 0.
    EXPECT_EQ(style.GetMetric(MetricIndex("alphaenabled")), 0);
}

TEST(Definition, RootValuesAndDefaults)
{
    Definition definition;
    definition.Root().SetAttribute(Text("maincolor2"), Text("11223344"));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    // Eight digits are written with alpha last, but the stored value has it in the top byte:
    // 11223344 becomes 0x44112233.
    EXPECT_EQ(style.GetMainColor(2), 0x44112233u);
    // A main colour that the definition does not set is opaque white.
    EXPECT_EQ(style.GetMainColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(style.GetIconColor(), 0xFF102030u);  // six digits: opaque
    EXPECT_EQ(style.GetResizeX(), 1.0);
    EXPECT_EQ(style.GetColor(KStdColorText), 0x0D0A0B0Cu);
    for (int i = 0; i < KBaseStyle::FactorCount; ++i)
        EXPECT_EQ(style.GetStateFactor(i), 1.0f) << i;
    // Without a rendering element each control type gets -1 for invert, which differs from both 0
    // and 1 and so can mark "not set", and a shadow alpha of 100.
    for (int type = 0; type < KControlTypeCount; ++type)
    {
        EXPECT_EQ(style.GetContentRendering(type).invert, -1) << type;
        EXPECT_EQ(style.GetContentRendering(type).textShadowAlpha, 100) << type;
    }
    // The content rendering elements were added to the definition.
    ASSERT_NE(style.Table().FindSubItem(Text("contentrendering")), nullptr);
    EXPECT_EQ(style.Table().FindSubItem(Text("contentrendering"))->GetSubItemCount(), KControlTypeCount);
}

// Values that are present replace the defaults. The shadow alpha of 300 does not fit into a byte
// and wraps to 300 - 256 = 44 instead of being limited to 255.
TEST(Definition, ContentRenderingAndStateFactorsAreRead)
{
    Definition definition;
    definition.Child("colors").SetAttribute(Text("disabledalpha"), Text("0.25"));
    KXMLItem* rendering = definition.Root().AddSubItem(Text("contentrendering"));
    KXMLItem* button = rendering->AddSubItem(Text("button"));
    button->SetAttribute(Text("invert"), Text("1"));
    button->SetAttribute(Text("textshadowalpha"), Text("300"));  // the low byte
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_EQ(style.GetStateFactor(KBaseStyle::FactorDisabled), 0.25f);
    EXPECT_EQ(style.GetContentRendering(KControlTypeButton).invert, 1);
    EXPECT_EQ(style.GetContentRendering(KControlTypeButton).textShadowAlpha, 300 & 255);
    // Only the button has an element here, so the other types must keep their defaults.
    EXPECT_EQ(style.GetContentRendering(KControlTypeEdit).invert, -1);
}

// Each row damages one part of a complete definition and expects the error to name exactly that
// part. The style and definition are made anew for each row, so no damage carries over into the
// next one.
TEST(Definition, MissingRequiredPartsNameThemselves)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because none of the lambdas capture anything.
        void (*damage)(Definition&);
        // Null for the cursor row, whose message contains a name taken from KEnumNames and is
        // therefore put together in the loop below.
        const char* message;
    };
    const Case cases[] = {
        {"icon colour", [](Definition& d) { d.Root().RemoveAttribute(Text("iconcolor")); },
         "Could not find required attribute (iconcolor)."},
        {"default sizes", [](Definition& d) { d.Root().RemoveSubItems(Text("defaultcontrolsizes")); },
         "Could not find required subitem (defaultcontrolsizes)."},
        {"minimal sizes", [](Definition& d) { d.Root().RemoveSubItems(Text("minimalcontrolsizes")); },
         "Could not find required subitem (minimalcontrolsizes)."},
        {"fonts", [](Definition& d) { d.Root().RemoveSubItems(Text("fonts")); },
         "Could not find required subitem (fonts)."},
        {"font bold", [](Definition& d) { d.Child("fonts").RemoveSubItems(Text("bold")); },
         "Could not find required subitem (bold)."},
        {"font without face or id", [](Definition& d) { d.Font("small").RemoveSubItems(Text("face")); },
         "Could not find required attribute (id)."},
        {"font id without resource",
         [](Definition& d) {
             // With no face left, reading turns to the id attribute. The id is present this time,
             // so the error moves on from the missing attribute to the resource it names.
             d.Font("small").RemoveSubItems(Text("face"));
             d.Font("small").SetAttribute(Text("id"), Text("smallfont"));
         },
         "Cannot find requested resource (smallfont)."},
        {"cursor", [](Definition& d) { d.RemoveResource("cursor" + std::string(KEnumNames<KStdCursor>::Names[3])); },
         nullptr},
        {"colour", [](Definition& d) { d.Child("colors").RemoveAttribute(Text("blue")); },
         "Could not find required attribute (blue)."},
    };
    for (const Case& c : cases)
    {
        Definition definition;
        c.damage(definition);
        ReaderStyle style;
        style.Use(definition);
        const std::string message = MessageOf([&] { style.ReadBase(); });
        if (c.message)
            EXPECT_EQ(message, c.message) << c.what;
        else
            EXPECT_EQ(message,
                      "Cannot find requested resource (cursor" + std::string(KEnumNames<KStdCursor>::Names[3]) + ").")
                << c.what;
    }
}

// The message names the first missing colour attribute and not the colors element: reading adds an
// empty element and then fails on its first attribute.
TEST(Definition, WithoutColorsFailsAfterFontsAndCursorsAndAddsTheElement)
{
    Definition definition;
    definition.Root().RemoveSubItems(Text("colors"));
    ReaderStyle style;
    // Set before reading, so the check below can tell an untouched colour from one that was
    // overwritten.
    style.SetColor(KStdColorText, 0x12345678u);
    style.Use(definition);
    EXPECT_EQ(MessageOf([&] { style.ReadBase(); }), "Could not find required attribute (text).");
    // No rollback: fonts and cursors are in place, the colours keep their earlier values.
    EXPECT_TRUE(style.Font(KStdFontNormal).IsOpen());
    // Checking the last cursor shows that the whole cursor range was loaded before the colours
    // failed.
    EXPECT_NE(style.GetStdCursor(KStdCursorCount - 1, nullptr, 0)->GetImage(), nullptr);
    EXPECT_EQ(style.GetColor(KStdColorText), 0x12345678u);
    KXMLItem* colors = style.Table().FindSubItem(Text("colors"));
    ASSERT_NE(colors, nullptr);
    // The added element stays in the table, but no attributes or children were written into it.
    EXPECT_EQ(colors->GetAttributeCount(), 0);
    EXPECT_EQ(colors->GetSubItemCount(), 0);
}

// ---------------------------------------------------------------- fonts

struct FontCase
{
    const char* what;
    // Height on the font element itself. It applies to a face that has no height of its own.
    const char* elementHeight;  // null: absent
    // Height on the face, which wins over the element's: 20 x 1.5 = 30 where the element says 12.
    const char* faceHeight;     // null: absent
    const char* resizeY;
    // True leaves large4 without a face of its own, so that font is built from large3.
    bool dropLarge4;
    int font;
    // Height expected from the opened font, after ResizeY and, for a large4 built from large3,
    // after the factor of three: 10 x 1.5 x 3 = 45.
    double requested;
};

class FontSizes : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(FontSizes, AreScaledOnce)
{
    const FontCase& c = GetParam();
    Definition definition;
    // When large4 is derived, its height comes from the large3 element, so that is the element to
    // change. The other fonts use the element named after them.
    const std::string name = c.font == KStdFontLarge4 ? "large3" : KEnumNames<KStdFont>::Names[c.font];
    if (c.elementHeight)
        definition.Font(name).SetAttribute(Text("height"), Text(c.elementHeight));
    if (c.faceHeight)
        definition.Font(name).FindSubItem(Text("face"))->SetAttribute(Text("height"), Text(c.faceHeight));
    if (!c.dropLarge4)
        definition.Font("large4").AddSubItem(Text("face"))->SetAttribute(Text("name"), Text("DejaVu Sans"));
    definition.Root().SetAttribute(Text("ResizeY"), Text(c.resizeY));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    // Stops here if the font did not open, since its height would mean nothing.
    ASSERT_TRUE(style.Font(c.font).IsOpen());
    EXPECT_NEAR(style.Font(c.font).GetRequestedHeight(), c.requested, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Definition, FontSizes,
    ::testing::Values(FontCase{"default height", nullptr, nullptr, "1", true, KStdFontNormal, 12},
                      // A face without its own height keeps the element's scaled height: 12 x 1.5, not x 1.5 again
                      // (scaling twice made text 2.25 times larger).
                      FontCase{"face without height", "12", nullptr, "1.5", true, KStdFontBold, 18},
                      FontCase{"face with height", "12", "20", "1.5", true, KStdFontItalic, 30},
                      // "large4" taken from "large3" at three times its height.
                      FontCase{"large4 from large3", "10", nullptr, "1.5", true, KStdFontLarge4, 45},
                      FontCase{"large4 from large3, face height", "10", "4", "1", true, KStdFontLarge4, 12},
                      FontCase{"large3 itself", "10", nullptr, "1.5", true, KStdFontLarge3, 15}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return "case" + std::to_string(info.index); });

// Counterpart to the derived large4: with a face of its own it uses its own height of 22, not 3 x
// 10 = 30 from large3.
TEST(Definition, FontOfItsOwnElementWhenLarge4IsThere)
{
    Definition definition;
    definition.Font("large3").SetAttribute(Text("height"), Text("10"));
    definition.Font("large4").SetAttribute(Text("height"), Text("22"));
    definition.Font("large4").AddSubItem(Text("face"))->SetAttribute(Text("name"), Text("DejaVu Sans"));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_NEAR(style.Font(KStdFontLarge4).GetRequestedHeight(), 22, 1e-4);
}

// A family that cannot be found does not end the search; reading goes on to the next face in
// document order. The face that opens also supplies the height, here 9.
TEST(Definition, FacesAreTriedInOrderAndSpacingIsRead)
{
    Definition definition;
    KXMLItem& normal = definition.Font("normal");
    normal.RemoveSubItems(Text("face"));
    normal.AddSubItem(Text("face"))->SetAttribute(Text("name"), Text(""));
    normal.AddSubItem(Text("face"))->SetAttribute(Text("name"), Text("No Such Family Korvanta"));
    KXMLItem* face = normal.AddSubItem(Text("face"));
    face->SetAttribute(Text("name"), Text("DejaVu Sans"));
    face->SetAttribute(Text("height"), Text("9"));
    // The spacing belongs to the font element, not to a face, so it applies whichever face is
    // opened.
    normal.SetAttribute(Text("spacebetweenchars"), Text("3"));
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    EXPECT_TRUE(style.Font(KStdFontNormal).IsOpen());
    EXPECT_NEAR(style.Font(KStdFontNormal).GetRequestedHeight(), 9, 1e-4);
    EXPECT_EQ(style.Font(KStdFontNormal).GetCharacterSpacing(), 3);
}

// The id is the second choice after the faces: the named family does not load, so the font file
// stored in the pack is opened at the element's height. Both ways of storing the resource must
// give the same result.
TEST(Definition, FontFromThePackWhenNoFaceLoads)
{
    // Uses the real font file at a fixed Linux path. If it is not there, the assertion below ends
    // the test before an empty resource is added.
    const std::vector<uint8_t> dejavu = KTestTools::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(dejavu.empty());
    for (bool compressed : {false, true})
    {
        Definition definition;
        KXMLItem& small = definition.Font("small");
        small.RemoveSubItems(Text("face"));
        small.AddSubItem(Text("face"))->SetAttribute(Text("name"), Text("No Such Family Korvanta"));
        small.SetAttribute(Text("id"), Text("fontsmall"));
        small.SetAttribute(Text("height"), Text("11"));
        definition.AddResource("fontsmall", dejavu, compressed);
        ReaderStyle style;
        style.Use(definition);
        style.ReadBase();
        EXPECT_TRUE(style.Font(KStdFontSmall).IsOpen()) << compressed;
        EXPECT_NEAR(style.Font(KStdFontSmall).GetRequestedHeight(), 11, 1e-4);
    }
}

// Here the resource exists but its 300 equal bytes are no font file. That must raise an error and
// leave the font closed, not pass silently.
TEST(Definition, FontFileTheEngineRefusesRaises)
{
    Definition definition;
    KXMLItem& small = definition.Font("small");
    small.RemoveSubItems(Text("face"));
    small.SetAttribute(Text("id"), Text("fontsmall"));
    definition.AddResource("fontsmall", std::vector<uint8_t>(300, 0x5A));
    ReaderStyle style;
    style.Use(definition);
    EXPECT_NE(MessageOf([&] { style.ReadBase(); }), "");
    EXPECT_FALSE(style.Font(KStdFontSmall).IsOpen());
}

TEST(Definition, FontRefusingEverySizeStopsAndKeepsItsSize)
{
    Definition definition;
    ReaderStyle style;
    style.Use(definition);
    // The first read opens the font at 12, which gives the later refused reads an earlier state to
    // keep.
    style.ReadBase();
    ASSERT_NEAR(style.Font(KStdFontNormal).GetRequestedHeight(), 12, 1e-4);
    // Every size is refused: a width the engine cannot take shrinks nothing but the height, so the
    // attempts end once the height is below 1; an absurd height ends after a bounded number.
    for (const char* height : {"12", "1e30"})
    {
        // Changes the table the style holds, so the next ReadBase() on the same style sees the new
        // values without another Use().
        KXMLItem& normal = *style.Table().FindSubItem(Text("fonts"))->FindSubItem(Text("normal"));
        normal.SetAttribute(Text("width"), Text("1e12"));
        normal.SetAttribute(Text("height"), Text(height));
        style.ReadBase();
        // A refused size is no error: reading returns normally, and the font stays open at the
        // height it had before.
        EXPECT_TRUE(style.Font(KStdFontNormal).IsOpen()) << height;
        EXPECT_NEAR(style.Font(KStdFontNormal).GetRequestedHeight(), 12, 1e-4) << height;
    }
}

// ---------------------------------------------------------------- images and cursors

TEST(Definition, CursorsTakeHotSpotAndAlphaThresholdFromTheirEntry)
{
    Definition definition;
    const std::string arrow = "cursor" + std::string(KEnumNames<KStdCursor>::Names[0]);
    const std::string second = "cursor" + std::string(KEnumNames<KStdCursor>::Names[1]);
    // The definition already has these cursors, so they are removed first and the entries added
    // below are the only ones with their names.
    definition.RemoveResource(arrow);
    definition.RemoveResource(second);
    // Unequal sides, 3 x 5, would reveal a swapped width and height. The hot spot values also
    // differ from each other for the same reason.
    KXMLItem* entry = definition.AddResource(arrow, Tga(3, 5, 0x80FF0000u));
    entry->SetAttribute(Text("hotx"), Text("2"));
    entry->SetAttribute(Text("hoty"), Text("4"));
    KXMLItem* compressed = definition.AddResource(second, Tga(4, 4, 0xFF00FF00u), true);
    compressed->SetAttribute(Text("minalpha"), Text("128"));
    ReaderStyle style;
    // The window layer may hold a cursor: reading resets the same object.
    KCursor* held = style.GetStdCursor(0, nullptr, 0);
    style.Use(definition);
    style.ReadBase();
    KCursor* first = style.GetStdCursor(0, nullptr, 0);
    // Pointers must be equal, not just contents: a cursor handed out before reading has to show
    // the new image afterwards.
    EXPECT_EQ(first, held);
    ASSERT_NE(first->GetImage(), nullptr);
    EXPECT_EQ(first->GetImage()->GetWidth(), 3);
    EXPECT_EQ(first->GetImage()->GetHeight(), 5);
    EXPECT_EQ(first->GetHotX(), 2);
    EXPECT_EQ(first->GetHotY(), 4);
    // The first entry has no minalpha, so the default threshold of 50 applies.
    EXPECT_EQ(first->GetAlphaThreshold(), 50);
    KCursor* next = style.GetStdCursor(1, nullptr, 0);
    ASSERT_NE(next->GetImage(), nullptr);
    EXPECT_EQ(next->GetImage()->GetWidth(), 4);
    EXPECT_EQ(next->GetAlphaThreshold(), 128);
    // Without hotx the hot spot lies at the left edge.
    EXPECT_EQ(next->GetHotX(), 0);
}

// The icon is stored as a plain PNG and the bitmap as a compressed TGA, yet both must follow the
// same rules for inverting and resizing. Inverting flips the colour channels and keeps alpha: 0A,
// 14, 1E become F5, EB, E1 under an unchanged FF.
TEST(Definition, IconsAndBitmapsLoadInvertAndRescale)
{
    const std::string left = "icon" + std::string(KEnumNames<KStdIcon>::Names[0]);
    const std::string bitmap = "bitmap" + std::string(KEnumNames<KStdBitmap>::Names[0]);
    struct Case
    {
        const char* resize;
        bool invert;
        // Expected side length of the 4 x 4 source: a factor of 2 gives 8 and 0.5 gives 2, but 1.2
        // leaves it at 4.
        int width;
        uint32_t pixel;
    };
    // Factors within [1, 1.5) leave the images as they are.
    const Case cases[] = {{"1", false, 4, 0xFF0A141Eu},
                          {"1.2", true, 4, 0xFFF5EBE1u},
                          {"2", false, 8, 0xFF0A141Eu},
                          {"0.5", true, 2, 0xFFF5EBE1u}};
    for (const Case& c : cases)
    {
        Definition definition;
        definition.AddResource(left, Png(4, 4, 0xFF0A141Eu));
        definition.AddResource(bitmap, Tga(4, 4, 0xFF0A141Eu), true);
        definition.Root().SetAttribute(Text("ResizeX"), Text(c.resize));
        definition.Root().SetAttribute(Text("ResizeY"), Text(c.resize));
        // Icons and bitmaps have separate switches. They are set together here because one
        // expected pixel serves both images.
        definition.Root().SetAttribute(Text("inverticons"), Text(c.invert ? "1" : "0"));
        definition.Root().SetAttribute(Text("invertbitmaps"), Text(c.invert ? "1" : "0"));
        ReaderStyle style;
        style.Use(definition);
        style.ReadBase();
        // Both images are square, so a single expected width also covers the height and the pixel
        // position.
        for (KBitmap* image : {style.GetStdIcon(0, nullptr, 0), style.GetStdBitmap(0, nullptr, 0)})
        {
            ASSERT_EQ(image->GetWidth(), c.width) << c.resize;
            ASSERT_EQ(image->GetHeight(), c.width) << c.resize;
            // Stretching filters: each channel within a few steps of the colour.
            const uint32_t got = image->GetPixels()[(c.width / 2) * (c.width + 1)];
            // The pixel lies on the diagonal at row and column width / 2: for width 4 the index is
            // 2 x 5 = 10, which is row 2, column 2. Comparing channel by channel keeps the
            // tolerance of 4 from spilling into a neighbouring channel.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 255), int((c.pixel >> shift) & 255), 4) << c.resize;
        }
        // A missing image is 1 x 1 transparent black (inverted when asked, alpha kept).
        KBitmap* missing = style.GetStdIcon(1, nullptr, 0);
        EXPECT_EQ(missing->GetWidth(), c.width / 4) << c.resize;
        // Halving the single pixel leaves an image of width 0, which has no pixel to read.
        if (missing->GetWidth() > 0)
        {
            EXPECT_EQ(missing->GetPixels()[0], c.invert ? 0x00FFFFFFu : 0u) << c.resize;
        }
    }
}

// A factor of 100000 would turn the 4 x 4 icon into 400000 x 400000, or 160 billion pixels.
// Reading must stop with an error that names the image instead of trying to create it.
TEST(Definition, ResizeFactorsBlowingImagesUpAreRefused)
{
    Definition definition;
    definition.AddResource("icon" + std::string(KEnumNames<KStdIcon>::Names[0]), Png(4, 4, 0xFF000000u));
    definition.Root().SetAttribute(Text("ResizeX"), Text("100000"));
    definition.Root().SetAttribute(Text("ResizeY"), Text("100000"));
    ReaderStyle style;
    style.Use(definition);
    EXPECT_EQ(MessageOf([&] { style.ReadBase(); }),
              "Style image is too large after resizing (icon" + std::string(KEnumNames<KStdIcon>::Names[0]) + ").");
}

}  // namespace
