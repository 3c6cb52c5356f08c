// The styled drawer: its style queries go to the style with the drawn control and its draw state.
#include <gtest/gtest.h>

#include <vector>

#include "KStyleTestSupport.h"
#include "ui/window/style/KDrawerUsingStyle.h"

using KStyleTest::MakeControl;

namespace
{

using StyledDrawer = KDrawerUsingStyle<KDrawerToKBitmap>;

// Records what the drawer asks of the style.
class RecordingStyle : public KStyleTest::FramedStyle
{
public:
    // One record per call, kept in call order. The pointer is only compared with the control a
    // test made and is never owned here.
    struct Query
    {
        int32_t index;
        KControl* control;
        uint8_t drawState;
    };

    KBitmap* GetStdIcon(int32_t index, KControl* control, uint8_t drawState) override
    {
        // Logs first, then answers through the qualified KPlainStyle call, so the drawer gets the
        // same result as from an unrecorded style.
        icons.push_back({index, control, drawState});
        return KPlainStyle::GetStdIcon(index, control, drawState);
    }
    KBitmap* GetStdBitmap(int32_t index, KControl* control, uint8_t drawState) override
    {
        bitmaps.push_back({index, control, drawState});
        return KPlainStyle::GetStdBitmap(index, control, drawState);
    }
    KFont* GetStdFont(int32_t index, KControl* control, uint8_t drawState) override
    {
        fonts.push_back({index, control, drawState});
        return KPlainStyle::GetStdFont(index, control, drawState);
    }

    std::vector<Query> icons, bitmaps, fonts;
};

class StyledDrawerTest : public ::testing::Test
{
protected:
    StyledDrawerTest()
    {
        // Distinct values in the two alpha entries the state colour reads.
        style.SetMetric(KBaseStyle::MetricAlphaEnabled, 0x0A0A);
        style.SetMetric(KBaseStyle::MetricAlphaDisabled, 0x0B0B);
    }

    // A fresh style for each test, so the logs start empty and exact sizes can be asserted. As a
    // fixture member it also outlives the drawers that the test bodies make on it.
    RecordingStyle style;
};

}  // namespace

TEST_F(StyledDrawerTest, TheStateColourIsStandardValue10Or11ByTheEnabledBit)
{
    auto enabled = MakeControl(KControlTypeButton);
    auto disabled = MakeControl(KControlTypeButton);
    // Cleared before either drawer exists, so the test doesn't depend on when a drawer picks up
    // the control's flag.
    disabled->SetEnabledFlag(false);

    StyledDrawer onEnabled(enabled.get(), &style);
    StyledDrawer onDisabled(disabled.get(), &style);
    EXPECT_EQ(onEnabled.GetDrawState() & KDrawer::DrawStateEnabled, KDrawer::DrawStateEnabled);
    EXPECT_EQ(onDisabled.GetDrawState() & KDrawer::DrawStateEnabled, 0);
    EXPECT_EQ(onEnabled.GetStateColor(), 0x0A0Au);
    EXPECT_EQ(onDisabled.GetStateColor(), 0x0B0Bu);
    // Asking by index ignores the draw state: an enabled drawer still gets the disabled entry when
    // it is named directly.
    EXPECT_EQ(onEnabled.GetStdColor(KBaseStyle::MetricAlphaDisabled), 0x0B0Bu);

    // The state is the drawer's own once set.
    onEnabled.SetDrawState(0);
    EXPECT_EQ(onEnabled.GetDrawState(), 0);
    // The control is still enabled here. The colour follows the state that was set, not the
    // control.
    EXPECT_EQ(onEnabled.GetStateColor(), 0x0B0Bu);
}

TEST_F(StyledDrawerTest, FontMinusOneIsTheControlsFontOrFontZero)
{
    StyledDrawer queries(nullptr, &style);
    // With no control there is no font to take over, so -1 has become index 0 by the time the
    // style sees it.
    queries.GetStdFont(-1);
    ASSERT_EQ(style.fonts.size(), 1u);
    EXPECT_EQ(style.fonts[0].index, 0);
    EXPECT_EQ(style.fonts[0].control, nullptr);

    auto control = MakeControl(KControlTypeStatic);
    control->SetFont(KStdFontLarge2);
    StyledDrawer drawer(control.get(), &style);
    drawer.SetDrawState(6);
    // The qualified call on the right bypasses the recording override and adds nothing to the log.
    // The log therefore holds three entries below: the one from the drawer without a control, this
    // -1 and the explicit bold.
    EXPECT_EQ(drawer.GetStdFont(-1), style.KPlainStyle::GetStdFont(KStdFontLarge2, nullptr, 0));
    drawer.GetStdFont(KStdFontBold);
    ASSERT_EQ(style.fonts.size(), 3u);
    EXPECT_EQ(style.fonts[1].index, KStdFontLarge2);
    EXPECT_EQ(style.fonts[1].control, control.get());
    EXPECT_EQ(style.fonts[1].drawState, 6);
    EXPECT_EQ(style.fonts[2].index, KStdFontBold);
}

TEST_F(StyledDrawerTest, IconsAndBitmapsAreAskedWithControlAndState)
{
    auto control = MakeControl(KControlTypeButton);
    StyledDrawer drawer(control.get(), &style);
    drawer.SetDrawState(9);
    // The expected value is fetched with a null control and state 0, while the drawer passes its
    // own. Both must give the same object, since the plain style's answer here depends on the
    // index alone.
    EXPECT_EQ(drawer.GetStdIcon(KStdIconPlay), style.KPlainStyle::GetStdIcon(KStdIconPlay, nullptr, 0));
    EXPECT_EQ(drawer.GetStdBitmap(KStdBitmapNotice), style.KPlainStyle::GetStdBitmap(KStdBitmapNotice, nullptr, 0));
    // Exactly one entry, because the qualified comparison call isn't recorded. The assertion also
    // guards the indexing that follows.
    ASSERT_EQ(style.icons.size(), 1u);
    EXPECT_EQ(style.icons[0].index, KStdIconPlay);
    EXPECT_EQ(style.icons[0].control, control.get());
    EXPECT_EQ(style.icons[0].drawState, 9);
    ASSERT_EQ(style.bitmaps.size(), 1u);
    EXPECT_EQ(style.bitmaps[0].drawState, 9);
}

TEST_F(StyledDrawerTest, ControlColoursUseTheDrawersState)
{
    style.SetColor(KStdColorShape, 0xC8102030u);
    style.SetStateFactor(KBaseStyle::FactorDisabled, 0.5f);
    auto control = MakeControl(KControlTypePanel);
    StyledDrawer drawer(control.get(), &style);
    EXPECT_EQ(drawer.GetControlColor(KStdColorShape), 0xC8102030u);
    drawer.SetDrawState(0);
    // The disabled factor scales only the alpha: 0xC8 is 200, half of it is 100, which is 0x64.
    // The colour bytes 102030 stay as they were.
    EXPECT_EQ(drawer.GetControlColor(KStdColorShape), 0x64102030u);
}

TEST_F(StyledDrawerTest, ScalingTruncatesTowardZero)
{
    // Factors that leave fractions: 7 gives 10.5 and 6.3, so 10 and 6. The row for -7 tells
    // truncation from flooring, as -10.5 must become -10 and not -11. 101 gives 151.5 and 90.9,
    // where rounding to nearest would show as 152 and 91.
    style.SetResize(1.5, 0.9);
    StyledDrawer drawer(nullptr, &style);
    const struct
    {
        int in, x, y;
    } cases[] = {{7, 10, 6}, {-7, -10, -6}, {1, 1, 0}, {0, 0, 0}, {101, 151, 90}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(drawer.ScaleX(c.in), c.x) << c.in;
        EXPECT_EQ(drawer.ScaleY(c.in), c.y) << c.in;
    }
}

TEST_F(StyledDrawerTest, TextShadowOnlyWithTheControlsFlag)
{
    style.SetContentRendering(KControlTypeButton, KBaseStyle::ContentRendering{-1, 140});
    auto control = MakeControl(KControlTypeButton);
    // The style has an alpha of 140 for buttons from the start, but the control's flag gates it.
    // Each check builds a new drawer, so neither can see a value kept from before the flag
    // changed.
    EXPECT_EQ(StyledDrawer(control.get(), &style).GetTextShadowAlpha(), 0);
    control->SetTextShadowFlag(true);
    EXPECT_EQ(StyledDrawer(control.get(), &style).GetTextShadowAlpha(), 140);
    // A fresh drawer draws nothing until it has a target, and draws no system shapes.
    StyledDrawer drawer(control.get(), &style);
    EXPECT_EQ(drawer.GetTarget(), nullptr);
    EXPECT_FALSE(drawer.allowSystemShapes);
}

TEST(StyledDrawerWithoutStyle, AnswersTheNeutralValues)
{
    // Without a style each query needs its own fallback: null for objects, 0 for colours and an
    // unscaled length. Without a control the state counts as enabled.
    KDrawerUsingStyle<KDrawerToKBitmap> drawer(nullptr, nullptr);
    EXPECT_EQ(drawer.GetStdIcon(0), nullptr);
    EXPECT_EQ(drawer.GetStdFont(-1), nullptr);
    EXPECT_EQ(drawer.GetControlColor(0), 0u);
    EXPECT_EQ(drawer.GetStateColor(), 0u);
    EXPECT_EQ(drawer.ScaleX(7), 7);
    EXPECT_EQ(drawer.GetDrawState(), KDrawer::DrawStateEnabled);
}
