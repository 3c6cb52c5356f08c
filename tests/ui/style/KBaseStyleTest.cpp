// The table-driven base style: colours in draw states and under inversion, the inversion chain,
// scaling, the resources guard, and frame, client, caption and size geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KStyleTestSupport.h"
#include "common/KTestExceptions.h"
#include "graphics/KColorRGB.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"
#include "ui/window/KRenderer.h"

using KStyleTest::FramedStyle;
using KStyleTest::MakeControl;

namespace
{

// The parts are joined with OR, so rgb must leave its top byte clear or it would leak into the
// alpha. Word(200, 0x406080) gives 0xC8406080.
constexpr KColor Word(uint8_t alpha, uint32_t rgb) { return (uint32_t(alpha) << 24) | rgb; }
uint8_t AlphaOf(KColor c) { return uint8_t(c >> 24); }

void HSVOf(KColor c, uint8_t& h, uint8_t& s, uint8_t& v) { KColorRGB::FromWord(c).ToHSV(h, s, v); }

// The colour with its value byte replaced, as the style rebuilds it.
KColor RebuiltWithValue(KColor c, uint8_t value)
{
    // Hue and saturation pass through bytes on the way out and back, so the expected colour
    // carries the same rounding as one rebuilt by this route. A value worked out directly from the
    // RGB channels could differ by a step and fail the exact comparisons below.
    uint8_t h, s, v;
    KColorRGB rgb = KColorRGB::FromWord(c);
    rgb.ToHSV(h, s, v);
    rgb.FromHSV(h, s, value);
    return rgb.ToWord(c);
}

}  // namespace

TEST(BaseStyleColors, AlphaFollowsTheStateFactorsAndClampsAt255)
{
    // The four factors differ from one another, so a factor applied for the wrong state bit shows
    // up as a wrong alpha.
    FramedStyle style;
    style.SetColor(KStdColorShape, Word(200, 0x406080));
    style.SetStateFactor(KBaseStyle::FactorDisabled, 0.5f);
    style.SetStateFactor(KBaseStyle::FactorFocused, 0.75f);
    style.SetStateFactor(KBaseStyle::FactorHighlighted, 1.5f);
    style.SetStateFactor(KBaseStyle::FactorClicked, 1.2f);
    auto control = MakeControl(KControlTypePanel);

    const struct
    {
        // Bit 1 means enabled, 2 focused, 4 highlighted and 8 pressed. The disabled factor applies
        // when bit 1 is clear; the others apply when their bit is set.
        uint8_t drawState;
        float factor;  // the product the rule gives
    } cases[] = {
        {1, 1.0f},                         // enabled only: alpha unchanged
        {0, 0.5f},                         // disabled
        {0 | 2 | 8, 0.5f * 0.75f * 1.2f},  // disabled, focused and pressed
        {1 | 2, 0.75f},                    // focused
        {1 | 4, 1.5f},                     // highlighted: 300 clamps to 255
        {1 | 4 | 8, 1.5f * 1.2f},          // clamps as well
        {2 | 4, 0.5f * 0.75f * 1.5f},      // the disabled factor starts the product
    };
    for (const auto& c : cases)
    {
        KColor out = 0;
        const KColor answered = style.GetControlColor(out, KStdColorShape, control.get(), c.drawState);
        const float product = 200.0f * c.factor;
        // The product is clamped before the cast and the fraction is dropped, not rounded. State 2
        // | 4 gives 200 * 0.5625 = 112.5, so 112; state 1 | 4 | 8 gives 360, so 255.
        const int expected = product > 255.0f ? 255 : int(product);
        EXPECT_EQ(AlphaOf(out), expected) << "draw state " << int(c.drawState);
        // The state may touch the alpha byte alone; the colour bits must come through unchanged.
        EXPECT_EQ(out & 0xFFFFFF, 0x406080u) << "draw state " << int(c.drawState);
        EXPECT_EQ(answered, out);
    }
}

TEST(BaseStyleColors, WithoutAControlTheStoredColourIsReturned)
{
    FramedStyle style;
    style.SetColor(KStdColorRed, Word(90, 0x123456));
    // Draw state 0 means disabled, so applying this factor would bring the alpha from 90 down to
    // about 9. Getting 90 back shows that the state is ignored when there is no control.
    style.SetStateFactor(KBaseStyle::FactorDisabled, 0.1f);
    KColor out = 0;
    EXPECT_EQ(style.GetControlColor(out, KStdColorRed, nullptr, 0), Word(90, 0x123456));
    EXPECT_EQ(out, Word(90, 0x123456));
}

TEST(BaseStyleColors, AFactorThatIsNotANumberGivesTransparentNotUndefined)
{
    FramedStyle style;
    style.SetColor(KStdColorText, Word(255, 0x000000));
    // A NaN compares false with everything, so a plain "greater than 255" clamp lets it through,
    // and converting it to an integer is undefined in C++. The style has to catch it before the
    // cast.
    style.SetStateFactor(KBaseStyle::FactorDisabled, std::numeric_limits<float>::quiet_NaN());
    auto control = MakeControl(KControlTypePanel);
    KColor out = 0;
    style.GetControlColor(out, KStdColorText, control.get(), 0);
    EXPECT_EQ(AlphaOf(out), 0);
}

TEST(BaseStyleColors, WhiteTextSetsTheBrightnessOfRedGreenAndBlue)
{
    FramedStyle style;
    style.SetColor(KStdColorText, Word(255, 0xFFFFFF));
    const KColor colored[3] = {Word(255, 0xC02010), Word(255, 0x20A040), Word(128, 0x3050F0)};
    // Relies on red, green and blue having consecutive colour indices.
    for (int i = 0; i < 3; ++i)
        style.SetColor(KStdColorRed + i, colored[i]);
    auto control = MakeControl(KControlTypePanel);

    for (bool inverted : {false, true})
    {
        control->SetInheritedInvertFlag(inverted);
        for (int i = 0; i < 3; ++i)
        {
            uint8_t h, s, v;
            HSVOf(colored[i], h, s, v);
            // Two thirds of the colour's own value plus a third of the text's value. White text
            // adds 255 / 3 = 85; inverted it counts as black and adds 0. A value of 192 becomes
            // 128 + 85 = 213, or 128 when inverted. The largest sum is 170 + 85 = 255, so the byte
            // can't wrap.
            const uint8_t value = uint8_t((2 * v) / 3 + (inverted ? 0 : 85));
            KColor out = 0;
            style.GetControlColor(out, KStdColorRed + i, control.get(), 1);
            EXPECT_EQ(out, RebuiltWithValue(colored[i], value)) << "colour " << i << " inverted " << inverted;
        }
    }
}

TEST(BaseStyleColors, InversionFlipsTheValueOfTheFirstFiveOnly)
{
    FramedStyle style;
    style.SetColor(KStdColorText, Word(255, 0xFFFFFF));
    style.SetColor(KStdColorHighlight, Word(200, 0x3875D7));
    auto control = MakeControl(KControlTypePanel);

    // Neither invert flag has been set yet, which covers the fourth combination that the table
    // below leaves out.
    KColor out = 0;
    style.GetControlColor(out, KStdColorHighlight, control.get(), 1);
    EXPECT_EQ(out, Word(200, 0x3875D7)) << "not inverted: unchanged";

    // Temporary and inherited inversion cancel out; either alone inverts.
    const struct
    {
        bool inherited, temporary, inverted;
    } flags[] = {{true, false, true}, {false, true, true}, {true, true, false}};
    for (const auto& f : flags)
    {
        // Both flags are written on every pass because the control is shared and would otherwise
        // keep the previous row's setting.
        control->SetInheritedInvertFlag(f.inherited);
        control->SetTemporaryInvertFlag(f.temporary);
        style.GetControlColor(out, KStdColorText, control.get(), 1);
        // White has no saturation, so flipping its value from 255 to 0 gives pure black, with the
        // alpha kept.
        EXPECT_EQ(out, f.inverted ? Word(255, 0x000000) : Word(255, 0xFFFFFF));
        uint8_t h, s, v;
        HSVOf(Word(200, 0x3875D7), h, s, v);
        style.GetControlColor(out, KStdColorHighlight, control.get(), 1);
        // Rebuilt from the same hue and saturation bytes with the value flipped.
        EXPECT_EQ(out, f.inverted ? RebuiltWithValue(Word(200, 0x3875D7), uint8_t(255 - v)) : Word(200, 0x3875D7));
        if (f.inverted)
        {
            // Blue is the largest channel of 0x3875D7, so the value is 0xD7 = 215 and flips to 40,
            // well under the limit of 107.
            EXPECT_LT(KColorRGB::FromWord(out).b, 0xD7 / 2) << "a bright blue turns dark";
        }
    }
}

TEST(BaseStyleInversion, TheNearestTypeWithASettingDecides)
{
    FramedStyle style;
    // Starts every type at -1, "ask the parent", so that no setting already in the style's tables
    // can decide the outcome. In the steps below 1 inverts and 0 means normal.
    for (int32_t t = 0; t < KBaseStyle::ControlTypeCount; ++t)
        style.SetContentRendering(t, KBaseStyle::ContentRendering{-1, 0});

    // Builds the chain window, panel, button. Locals are destroyed in reverse order, so each child
    // goes before the parent it points to.
    auto window = MakeControl(KControlTypeWindow);
    KControl panel(window.get(), KString());
    panel.SetControlType(KControlTypePanel);
    KControl button(&panel, KString());
    button.SetControlType(KControlTypeButton);

    // Every type says "as the parent": the flag is cleared.
    button.SetInheritedInvertFlag(true);
    style.UpdateInversion(&button);
    EXPECT_FALSE(button.GetInheritedInvertFlag());

    // An inverting window reaches every descendant whose types defer.
    style.SetContentRendering(KControlTypeWindow, KBaseStyle::ContentRendering{1, 0});
    // The settings pile up from here on: each step adds one nearer to the button while the farther
    // ones stay in place. The flag is stored on the control, so it changes only when the update is
    // called again.
    style.UpdateInversion(&button);
    EXPECT_TRUE(button.GetInheritedInvertFlag());
    EXPECT_FALSE(panel.GetInheritedInvertFlag()) << "only the control passed in changes";

    // A nearer "normal" stops the chain.
    style.SetContentRendering(KControlTypePanel, KBaseStyle::ContentRendering{0, 0});
    style.UpdateInversion(&button);
    EXPECT_FALSE(button.GetInheritedInvertFlag());

    // The control's own type comes first.
    style.SetContentRendering(KControlTypeButton, KBaseStyle::ContentRendering{1, 0});
    // The panel still says normal and the window still inverts, so the true result can come only
    // from the button's own entry.
    style.UpdateInversion(&button);
    EXPECT_TRUE(button.GetInheritedInvertFlag());
}

TEST(BaseStyleScaling, ProductsAreTruncatedTowardZero)
{
    FramedStyle style;
    style.SetResize(1.5, 0.7);
    EXPECT_EQ(style.ScaleX(7), 10);
    // The negative cases tell truncation from rounding down: -10.5 must give -10, where a floor
    // would give -11. Likewise -3 * 0.7 = -2.1 gives -2, not -3.
    EXPECT_EQ(style.ScaleX(-7), -10);
    EXPECT_EQ(style.ScaleY(10), 7);
    EXPECT_EQ(style.ScaleY(-3), -2);
    // An absurd factor saturates instead of overflowing.
    style.SetResize(1e12, std::numeric_limits<double>::quiet_NaN());
    // 5e12 doesn't fit in 32 bits, and casting such a double is undefined, so the limit has to be
    // applied before the conversion. The sign picks which limit, and NaN gives 0.
    EXPECT_EQ(style.ScaleX(5), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(style.ScaleX(-5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(style.ScaleY(5), 0);
}

TEST(BaseStyleResources, WithoutAPackTheStyleSaysSo)
{
    FramedStyle style;
    EXPECT_FALSE(style.HasResources());
    // Has to run before a pack is set, since the guard throws only while there is none.
    KTestExceptions::ExpectException([&] { style.GetResources(); }, "Style resources have not been loaded.", 0);
    auto* pack = new KResourcePack();
    style.SetResources(pack);
    EXPECT_EQ(style.GetResources(), pack);
}

TEST(BaseStyleMetrics, TextShadowAndMetricsComeFromTheTables)
{
    FramedStyle style;
    style.SetMetric(KBaseStyle::MetricAlphaDisabled, 77);
    EXPECT_EQ(style.GetMetric(KBaseStyle::MetricAlphaDisabled), 77);
    // MetricCount is the first index past the end, so this pins the bounds check at its edge.
    EXPECT_EQ(style.GetMetric(KBaseStyle::MetricCount), 0) << "outside the table";
    // The first field is the inversion setting and the second the text shadow alpha, which is
    // looked up by the control's type.
    style.SetContentRendering(KControlTypeEdit, KBaseStyle::ContentRendering{-1, 42});
    auto edit = MakeControl(KControlTypeEdit);
    EXPECT_EQ(style.GetTextShadowAlpha(edit.get()), 42);
}

// ---------------------------------------------------------------- geometry

class BaseStyleGeometry : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so metrics and sizes set in one test
    // don't reach the next.
    FramedStyle style;
};

TEST_F(BaseStyleGeometry, ClientAndContentRectanglesPerType)
{
    const struct
    {
        int32_t type, captionType;
    } cases[] = {{KControlTypePanel, KCaptionTypeNone},
                 {KControlTypeButton, KCaptionTypeNone},
                 {KControlTypeWindow, KCaptionTypeNormal},
                 {KControlTypeListBox, KCaptionTypeSmall}};
    for (const auto& c : cases)
    {
        auto control = MakeControl(c.type, c.captionType, 120, 80);
        KRect client, content;
        style.GetClientRect(control.get(), client, content);
        for (int mode = 0; mode < 2; ++mode)
        {
            // Mode 0 selects the client border and mode 1 the content border.
            const int32_t x = FramedStyle::BorderX(c.type, mode), y = FramedStyle::BorderY(c.type, mode);
            // Right and bottom are inclusive: a control 120 wide covers 0 to 119, so a border of x
            // leaves 119 - x as the last column.
            KRect expected{x, y, 119 - x, 79 - y};
            if (c.captionType != KCaptionTypeNone)
                expected.top = FramedStyle::Caption(c.type, c.captionType, false);
            const KRect& got = mode == 0 ? client : content;
            EXPECT_EQ(got.left, expected.left) << "type " << c.type << " mode " << mode;
            EXPECT_EQ(got.top, expected.top) << "type " << c.type << " mode " << mode;
            EXPECT_EQ(got.right, expected.right) << "type " << c.type << " mode " << mode;
            EXPECT_EQ(got.bottom, expected.bottom) << "type " << c.type << " mode " << mode;
        }
    }
}

TEST_F(BaseStyleGeometry, TheWindowBorderFlagTakesTheWindowMetricsForBothRectangles)
{
    style.SetMetric(KBaseStyle::MetricWindowBorderSizeX, 5);
    style.SetMetric(KBaseStyle::MetricWindowBorderSizeY, 3);
    for (int32_t type : {KControlTypePanel, KControlTypeEdit, KControlTypeMenu})
    {
        auto control = MakeControl(type, KCaptionTypeNone, 50, 40);
        // With this flag the two metrics stand in for the type's own borders, so client and
        // content become equal. For 50 by 40 the last column is 49 - 5 = 44 and the last row 39 -
        // 3 = 36.
        control->SetWindowBorderFlag(true);
        KRect client, content;
        style.GetClientRect(control.get(), client, content);
        for (const KRect& r : {client, content})
        {
            EXPECT_EQ(r.left, 5);
            EXPECT_EQ(r.top, 3);
            EXPECT_EQ(r.right, 44);
            EXPECT_EQ(r.bottom, 36);
        }
        // A caption then starts the client where the flagged caption height says.
        control->SetCaptionType(KCaptionTypeLarge);
        style.GetClientRect(control.get(), client, content);
        EXPECT_EQ(client.top, FramedStyle::Caption(type, KCaptionTypeLarge, true));
        EXPECT_EQ(content.top, FramedStyle::Caption(type, KCaptionTypeLarge, true));
    }
}

TEST_F(BaseStyleGeometry, TheCollapsedSizeCountsWhileCollapsed)
{
    auto control = MakeControl(KControlTypePanel, KCaptionTypeNone, 100, 60);
    // The full height is 60, so a bottom edge counted from 19 shows that the collapsed height of
    // 20 was used.
    control->SetCollapsedSize(100, 20);
    control->SetCollapsedFlag(true);
    KRect client, content;
    style.GetClientRect(control.get(), client, content);
    EXPECT_EQ(client.bottom, 19 - FramedStyle::BorderY(KControlTypePanel, 0));
}

TEST_F(BaseStyleGeometry, CaptionExtentAndCaptionHitTest)
{
    auto plain = MakeControl(KControlTypeTreeControl);
    // Starting at -1 makes sure the expected width of 0 was really written.
    int32_t w = -1, h = -1;
    style.GetCaptionExtent(plain.get(), w, h);
    EXPECT_EQ(w, 0);
    // Without a caption the extent is both content borders together, while the hit test below
    // stops after a single one.
    EXPECT_EQ(h, 2 * FramedStyle::BorderY(KControlTypeTreeControl, 1));
    const int32_t by = FramedStyle::BorderY(KControlTypeTreeControl, 1);
    // Only y matters, so a far-off x still hits. The caption covers the rows above the line, and
    // the line itself is already outside.
    EXPECT_TRUE(style.HitTestCaption(plain.get(), 999, by - 1));
    EXPECT_FALSE(style.HitTestCaption(plain.get(), 0, by));

    auto captioned = MakeControl(KControlTypeWindow, KCaptionTypeNormal);
    captioned->SetWindowBorderFlag(true);
    style.GetCaptionExtent(captioned.get(), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, FramedStyle::Caption(KControlTypeWindow, KCaptionTypeNormal, true));
    // The hit test asks with the flag clear whatever the control says.
    const int32_t line = FramedStyle::Caption(KControlTypeWindow, KCaptionTypeNormal, false);
    EXPECT_TRUE(style.HitTestCaption(captioned.get(), -50, line - 1));
    EXPECT_FALSE(style.HitTestCaption(captioned.get(), 0, line));
}

TEST_F(BaseStyleGeometry, ExtentsAndSizeConversions)
{
    for (int32_t type : {KControlTypeButton, KControlTypeTabSet})
    {
        auto control = MakeControl(type);
        const int32_t x0 = FramedStyle::BorderX(type, 0), y0 = FramedStyle::BorderY(type, 0);
        // The bool picks the axis: false is horizontal, true vertical. Both directions use the
        // client border on two sides, so one conversion undoes the other.
        EXPECT_EQ(style.ClientToControl1D(control.get(), false, 30), 30 + 2 * x0);
        EXPECT_EQ(style.ClientToControl1D(control.get(), true, 30), 30 + 2 * y0);
        EXPECT_EQ(style.ControlToClient1D(control.get(), false, 30), 30 - 2 * x0);
        EXPECT_EQ(style.ControlToClient1D(control.get(), true, 30), 30 - 2 * y0);

        for (int32_t mode = 0; mode < 2; ++mode)
        {
            const int32_t x = FramedStyle::BorderX(type, mode), y = FramedStyle::BorderY(type, mode);
            int32_t w = 0, h = 0;
            // The previous mode left a small caption on the control, so it has to be cleared
            // first.
            control->SetCaptionType(KCaptionTypeNone);
            style.ClientToControlSize(control.get(), 40, 20, w, h, mode);
            EXPECT_EQ(w, 40 + 2 * x);
            EXPECT_EQ(h, 20 + 2 * y);
            control->SetCaptionType(KCaptionTypeSmall);
            style.ClientToControlSize(control.get(), 40, 20, w, h, mode);
            EXPECT_EQ(w, 40 + 2 * x);
            // The caption takes the place of the top border, which leaves a single y for the
            // bottom one.
            EXPECT_EQ(h, 20 + y + FramedStyle::Caption(type, KCaptionTypeSmall, false));
        }
    }
}

TEST_F(BaseStyleGeometry, MinimalAndDefaultSizes)
{
    style.SetMinimalSize(KControlTypeCheckBox, {30, 40});
    style.SetDefaultSize(KControlTypeCheckBox, {50, 20});
    auto box = MakeControl(KControlTypeCheckBox);
    int32_t w = 0, h = 0;
    // The larger of minimal and default is taken for each axis separately: max(30, 50) = 50 and
    // max(40, 20) = 40.
    style.GetDefaultControlSize(box.get(), w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40) << "the minimal height is larger than the default one";
    style.GetMinimalClientSize(box.get(), w, h);
    // The minimal client size is the minimal control size less the client border on both sides;
    // the default size plays no part.
    EXPECT_EQ(w, 30 - 2 * FramedStyle::BorderX(KControlTypeCheckBox, 0));
    EXPECT_EQ(h, 40 - 2 * FramedStyle::BorderY(KControlTypeCheckBox, 0));

    // Types the tables do not know have no size.
    for (int32_t type : {22, 1000, -1})
    {
        auto other = MakeControl(type);
        // Filled with 7 so that the zeros must be written by the call. An unknown type may not
        // leave the outputs alone, nor be used as a table index.
        w = h = 7;
        style.GetDefaultControlSize(other.get(), w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        w = h = 7;
        style.GetMinimalClientSize(other.get(), w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST_F(BaseStyleGeometry, HitTestCoversTheControlRectangleInclusive)
{
    auto control = MakeControl(KControlTypePanel);
    control->GetControlRect() = KRect{2, 3, 10, 8};
    const struct
    {
        int32_t x, y;
        bool hit;
    } points[] = {{2, 3, true}, {10, 8, true}, {1, 3, false}, {11, 8, false}, {5, 2, false}, {5, 9, false}};
    // The first two points are opposite corners and both count as inside. Each miss lies one step
    // beyond a different edge.
    for (const auto& p : points)
        EXPECT_EQ(style.HitTest(control.get(), p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST_F(BaseStyleGeometry, ControlsRaiseTheirSizeToTheTypesDefault)
{
    style.SetMinimalSize(KControlTypeEdit, {20, 30});
    style.SetDefaultSize(KControlTypeEdit, {60, 10});
    auto edit = MakeControl(KControlTypeEdit);
    const struct
    {
        int32_t w, h, expectedW, expectedH;
    } cases[] = {{0, 0, 60, 30}, {100, 5, 100, 30}, {10, 50, 60, 50}};
    for (const auto& c : cases)
    {
        int32_t w = c.w, h = c.h;
        // The size is passed in and raised in place, one axis at a time, and is never reduced. The
        // floor here is 60 by 30, so 100 by 5 becomes 100 by 30.
        style.ApplyDefaultSize(edit.get(), w, h);
        EXPECT_EQ(w, c.expectedW);
        EXPECT_EQ(h, c.expectedH);
    }
}

TEST(BaseStyleResources, APackRoundTripsAndADamagedOneKeepsTheLoadedPack)
{
    KResourcePackWriter writer;
    writer.Add(KString("iconleft"), "pixels", 6, false);
    KMemoryStream stored;
    writer.Save(stored);

    FramedStyle style;
    // Saving leaves the position at the end of the stream, so it has to be rewound before loading.
    stored.Seek(0, 0);
    style.LoadResource(stored);
    KResourcePack* loaded = style.GetResources();
    // An assertion that ends the test, because the later steps make sense only if this pack was
    // loaded.
    ASSERT_NE(loaded->FindResource(KString("iconleft")), nullptr);

    KMemoryStream saved;
    style.SaveResource(saved);
    EXPECT_EQ(saved.GetSize(), stored.GetSize());

    KMemoryStream damaged;
    // The length is given explicitly because the data begins with zero bytes, where a string
    // length would stop at once.
    damaged.Write("\0\0\0\0\xFF\xFF\xFF\x7F", 8);
    damaged.Seek(0, 0);
    EXPECT_THROW(style.LoadResource(damaged), KException);
    // Loading must finish reading before it replaces anything: after the exception the same
    // pointer is still set, and the lookup below needs the old pack to be alive and filled.
    EXPECT_EQ(style.GetResources(), loaded);
    EXPECT_NE(loaded->FindResource(KString("iconleft")), nullptr);
}

namespace
{

// A renderer that draws nothing and counts its own destruction, which makes the style's ownership
// visible from outside.
class CountedRenderer : public KRenderer
{
public:
    // The parameter hides the member of the same name; in the initializer the outer name is the
    // member and the inner one the parameter.
    explicit CountedRenderer(int& deaths) : deaths(deaths) {}
    ~CountedRenderer() override { ++deaths; }
    void RenderControl(KControl*, const KRect&) override {}
    KDrawer* CreateDrawer(KControl*) override { return nullptr; }
    void UpdateBitmap(KBitmap*) override {}
    void CreateBitmap(KBitmap*, int32_t, int32_t) override {}

    // A reference to the caller's counter, which therefore has to outlive the renderer.
    int& deaths;
};

}  // namespace

TEST(StyleBase, OwnsItsRendererAndAnswersTheInterfaceDefaults)
{
    // Declared outside the inner block so that it outlives the style and can still be read after
    // the style's destructor has run.
    int deaths = 0;
    {
        FramedStyle style;
        auto* first = new CountedRenderer(deaths);
        auto* second = new CountedRenderer(deaths);
        style.SetRenderer(first);
        // Passing the current renderer again must not delete it, or the style would keep a pointer
        // to a destroyed object.
        style.SetRenderer(first);
        EXPECT_EQ(deaths, 0) << "setting the same renderer again keeps it";
        style.SetRenderer(second);
        EXPECT_EQ(deaths, 1);
        auto control = MakeControl(KControlTypePanel);
        EXPECT_EQ(style.GetRenderer(control.get()), second);
        EXPECT_EQ(style.GetRenderer(nullptr), second);

        // The qualified name bypasses virtual dispatch and reaches the interface's own default,
        // not the base style's table lookup.
        EXPECT_EQ(style.KStyle::GetTextShadowAlpha(control.get()), 255);
        EXPECT_EQ(style.KStyle::ScaleX(-9), -9);
        EXPECT_FALSE(style.Configure(control.get()));
        // The interface's own folder is the empty text; the base style answers its default folder.
        EXPECT_TRUE(style.KStyle::GetStyleFolder().IsEmpty());
        style.SetStyleFolder(KString("/styles"));
        EXPECT_EQ(style.GetStyleFolder().ToUTF8(), "/styles");
    }
    // One deletion came from the replacement above and the second from the end of the style's
    // scope.
    EXPECT_EQ(deaths, 2) << "the style deletes its renderer";
}
