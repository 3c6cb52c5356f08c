// The textured style's state choice, state drawing, fitting and slider geometry, drawn into small
// bitmaps with flat colours so that each pixel tells which texture state was chosen.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/KBitmap.h"
#include "plugin/KValueNumber.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KTracker.h"
#include "ui/textureddraw/KTexturedDrawSupport.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
using namespace KTexturedDraw;
using Double = KValueNumber<double, double, 0, 0>;

constexpr uint8_t E = KDrawer::DrawStateEnabled;
constexpr uint8_t F = KDrawer::DrawStateFocused;
constexpr uint8_t H = KDrawer::DrawStateHot;
constexpr uint8_t P = KDrawer::DrawStatePressed;

// One flat opaque colour per state: red = 10 x (state + 1).
KColor StateColor(int state) { return 0xFF000000u | (uint32_t(10 * (state + 1)) << 16); }

// A texture whose listed states are defined as flat colours; the alpha of state i is 200 + i.
KTextureSet FlatSet(std::initializer_list<int> defined)
{
    KTextureSet set;
    for (int i = 0; i < KTextureSet::StateCount; ++i)
    {
        set.states[i].color = StateColor(i);
        set.states[i].Gradient = 0;
        set.alphas[i] = uint8_t(200 + i);
    }
    for (int i : defined)
        set.states[i].defined = 1;
    return set;
}

int IndexOf(KTextureSet& set, const KTextureState& state) { return int(&state - &set.states[0]); }

uint32_t Red(KColor c) { return (c >> 16) & 0xFF; }

enum : int
{
    N = KTextureSet::StateNormal,
    Fo = KTextureSet::StateFocused,
    HL = KTextureSet::StateHL,
    FHL = KTextureSet::StateFocusedHL,
    C = KTextureSet::StateClicked,
    CHL = KTextureSet::StateClickedHL,
    D = KTextureSet::StateDisabled,
};

struct ChoiceCase
{
    const char* what;
    std::initializer_list<int> defined;
    uint8_t drawState;
    int state;  // the state image drawn
    int alpha;  // the state whose alpha is used
};

const ChoiceCase choiceCases[] = {
    {"pressed and hot with normal and clicked only", {N, C}, E | P | H, C, CHL},
    {"pressed and hot with clickedhl", {N, C, CHL}, E | P | H, CHL, CHL},
    {"pressed without clicked falls to focused", {N, Fo}, E | P | F, Fo, C},
    {"pressed without any falls to normal", {N}, E | P, N, C},
    {"disabled without disabled state", {N, C}, P, N, D},
    {"disabled with disabled state", {N, D}, H, D, D},
    {"focused and hot without focusedhl", {N, Fo}, E | F | H, Fo, FHL},
    {"focused and hot with focusedhl", {N, Fo, FHL}, E | F | H, FHL, FHL},
    {"focused without focused falls to hl", {N, HL}, E | F | H, HL, FHL},
    {"hot", {N, HL}, E | H, HL, HL},
    {"hot without hl", {N}, E | H, N, HL},
    {"enabled", {N, Fo, HL, C, D}, E, N, N},
};

TEST(TextureStateChoice, StateAndAlphaByDrawState)
{
    for (const ChoiceCase& c : choiceCases)
    {
        SCOPED_TRACE(c.what);
        KTextureSet set = FlatSet(c.defined);
        EXPECT_EQ(IndexOf(set, set.SelectState(c.drawState)), c.state);
        EXPECT_EQ(set.SelectAlpha(c.drawState), 200 + c.alpha);
        // Drawn: the chosen state's colour at the chosen alpha over black.
        Canvas target(4, 4);
        set.Draw(&target.drawer, 0, 0, 3, 3, c.drawState);
        const uint32_t a = ((255u + 1) * uint32_t(200 + c.alpha)) >> 8;
        const uint32_t expected = Red(StateColor(c.state)) * a / 255;
        EXPECT_NEAR(double(Red(target.bitmap.At(1, 1))), double(expected), 1.0);
    }
}

struct GradientCase
{
    uint32_t maximum;
    uint32_t middle;
};

TEST(TextureStateDrawing, GradientRunsTowardTheMiddleAndBack)
{
    for (const GradientCase& c :
         {GradientCase{200, 184}, GradientCase{40, 56}, GradientCase{128, 112}, GradientCase{127, 143}})
    {
        SCOPED_TRACE(c.maximum);
        KTextureState state;
        // Red is the strongest channel; green keeps its ratio to it.
        state.color = 0xFF000000u | (c.maximum << 16) | ((c.maximum / 2) << 8);
        state.Gradient = 16;
        // Copied, so that the pixels are the gradient's own colours.
        state.op = int32_t(KColorOp::Copy);
        Canvas target(3, 21);
        state.Draw(&target.drawer, 0, 0, 2, 20, 255);
        // The gradient lines weigh their two colours by w / 256: an end colour c shows as
        // c x 255 >> 8.
        const auto shown = [](uint32_t channel) { return channel * 255 >> 8; };
        EXPECT_EQ(Red(target.bitmap.At(1, 0)), shown(c.maximum));
        EXPECT_EQ(Red(target.bitmap.At(1, 10)), shown(c.middle));
        EXPECT_EQ((target.bitmap.At(1, 10) >> 8) & 0xFF, shown((c.maximum / 2) * c.middle / c.maximum));
        EXPECT_EQ(Red(target.bitmap.At(1, 20)), shown(c.maximum));
        EXPECT_LT(Red(target.bitmap.At(1, 5)), std::max(shown(c.maximum), shown(c.middle)));
        EXPECT_GT(Red(target.bitmap.At(1, 5)), std::min(shown(c.maximum), shown(c.middle)));
    }
}

TEST(TextureStateDrawing, BordersInsetTheFillAndOutlineFollowsIt)
{
    KTextureState state;
    state.color = 0xFF800000u;
    state.rectanglecolor = 0xFF00FF00u;
    state.Gradient = 0;
    state.rectangleborderx = 2;
    state.rectanglebordery = 1;
    state.op = int32_t(KColorOp::Copy);
    Canvas target(10, 6);
    state.Draw(&target.drawer, 0, 0, 9, 5, 255);
    EXPECT_EQ(target.bitmap.At(1, 2), 0xFF000000u);  // outside the inset
    EXPECT_EQ(target.bitmap.At(2, 1), 0xFF00FF00u);  // outline corner
    EXPECT_EQ(target.bitmap.At(4, 3), 0xFF800000u);  // fill
    EXPECT_EQ(target.bitmap.At(7, 4), 0xFF00FF00u);  // outline bottom right
    EXPECT_EQ(target.bitmap.At(8, 4), 0xFF000000u);
}

TEST(TextureStateDrawing, FirstFittingImageInListOrderIsUsed)
{
    KTextureState state;
    state.op = int32_t(KColorOp::Copy);
    for (auto [minimum, colour] : {std::pair{8, 0xFF0000FFu}, std::pair{1, 0xFFFF0000u}})
    {
        auto image = std::make_unique<KTextureImage>();
        image->minw = image->minh = minimum;
        image->bitmap.Create(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image->bitmap.At(x, y) = colour;
        state.images.push_back(std::move(image));
    }
    Canvas large(10, 10), small(4, 4);
    state.Draw(&large.drawer, 0, 0, 9, 9, 255);
    state.Draw(&small.drawer, 0, 0, 3, 3, 255);
    // Stretched, so only nearly the image's colour: blue for the large, red for the small one.
    EXPECT_GT(large.bitmap.At(5, 5) & 0xFF, 240u);
    EXPECT_EQ(Red(large.bitmap.At(5, 5)), 0u);
    EXPECT_GT(Red(small.bitmap.At(2, 2)), 240u);
    EXPECT_EQ(small.bitmap.At(2, 2) & 0xFF, 0u);
    // No image fits a rectangle below every minimum: nothing is drawn.
    state.images.back()->minw = 6;
    Canvas tiny(4, 4);
    state.Draw(&tiny.drawer, 0, 0, 3, 3, 255);
    EXPECT_EQ(tiny.bitmap.At(2, 2), 0xFF000000u);
}

TEST(TextureStateDrawing, DrawTopKeepsTheNaturalHeightInsideTheRectangle)
{
    KTextureState state;
    state.color = 0xFF00FF00u;
    state.Gradient = 0;
    state.height = 3;
    Canvas target(6, 8);
    state.DrawTop(&target.drawer, 0, 0, 5, 1, 255);  // rectangle lower than the natural height
    EXPECT_EQ(target.bitmap.At(2, 1), 0xFF00FF00u);
    EXPECT_EQ(target.bitmap.At(2, 2), 0xFF000000u);
    Canvas tall(6, 8);
    state.DrawTop(&tall.drawer, 0, 0, 5, 7, 255);
    EXPECT_EQ(tall.bitmap.At(2, 2), 0xFF00FF00u);
    EXPECT_EQ(tall.bitmap.At(2, 3), 0xFF000000u);
    EXPECT_EQ(tall.drawer.GetClipRect(), (KRect{0, 0, 5, 7}));
}

struct FitCase
{
    KSize size;
    int32_t boxWidth, boxHeight;
    KSize fitted;
};

TEST(TextureSize, FitIntoScalesUniformlyUntilOneSideMeetsTheBox)
{
    const FitCase cases[] = {
        {{40, 20}, 100, 100, {100, 50}}, {{40, 20}, 10, 10, {10, 5}},  {{20, 40}, 100, 50, {25, 50}},
        {{40, 20}, 0, 100, {40, 20}},    {{40, 0}, 100, 100, {40, 0}}, {{40, 20}, 100, -5, {40, 20}},
        {{3, 3}, 10, 7, {7, 7}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(c.size.FitInto(c.boxWidth, c.boxHeight), c.fitted)
            << c.size.width << " x " << c.size.height << " into " << c.boxWidth << " x " << c.boxHeight;
}

TEST(TextureSize, ImageSizeIsTheNormalStatesFirstBitmap)
{
    KTextureSet set;
    EXPECT_EQ(set.GetImageSize(), (KSize{0, 0}));
    auto image = std::make_unique<KTextureImage>();
    image->bitmap.Create(7, 3);
    set.Normal().images.push_back(std::move(image));
    EXPECT_EQ(set.GetImageSize(), (KSize{7, 3}));
}

// A tracker 100 wide showing its value button, on a style whose tracker value button is 40 wide.
struct TrackerFixture : ::testing::Test
{
    TrackerFixture()
        : root(nullptr, KString("root")),
          tracker(new KTracker(&root, KString("t"), new Double(KValueVariable<double>::WithValue(500.0), 0.0, 1000.0),
                               true, nullptr, false))
    {
        tracker->SetSizeFields(100, 10);
        KTexturedStyle::SliderTexture& group = style.tracker;
        group.enablevaluebutton = 1;
        group.bordersize = 4;
        group.valuebutton.Normal().width = 40;
        group.valuebutton.Normal().height = 10;
        group.image = FlatSet({N});
        group.selector = FlatSet({N});
        group.valuebutton = FlatSet({N});
        group.valuebutton.Normal().width = 40;
        for (KTextureSet* set : {&group.image, &group.selector, &group.valuebutton})
            set->alphas[N] = 255;
        group.image.Normal().color = 0xFF100000u;
        group.selector.Normal().color = 0xFF200000u;
        group.valuebutton.Normal().color = 0xFF300000u;
    }
    KTexturedStyle style;
    KControl root;
    KTracker* tracker;
};

TEST_F(TrackerFixture, ValueButtonAndSelectorPlaces)
{
    ASSERT_TRUE(tracker->GetClassFlagB());
    Canvas target(100, 10);
    style.tracker.Draw(tracker, &target.drawer, KRect{0, 0, 99, 9}, 0.0, 0.5, E);
    // The value button keeps 59 .. 99; the track is 0 .. 58 with e = 50, so the selector runs
    // from 4 to 29.
    const auto red = [&](int x) { return Red(target.bitmap.At(x, 5)); };
    EXPECT_EQ(red(58), 0x10u);
    EXPECT_EQ(red(59), 0x30u);
    EXPECT_EQ(red(99), 0x30u);
    EXPECT_EQ(red(3), 0x10u);
    EXPECT_EQ(red(4), 0x20u);
    EXPECT_EQ(red(29), 0x20u);
    EXPECT_EQ(red(30), 0x10u);
    EXPECT_EQ(target.drawer.GetClipRect(), (KRect{0, 0, 99, 9}));

    EXPECT_EQ(style.GetTrackerValueRect(tracker), (KRect{60, 0, 99, 9}));
    // Positions are measured on the track without the value button and not clamped.
    EXPECT_DOUBLE_EQ(style.GetTrackerPosition(tracker, 4), 0.0);
    EXPECT_DOUBLE_EQ(style.GetTrackerPosition(tracker, 4 + 51), 1.0);  // w = 100 - 41
    EXPECT_LT(style.GetTrackerPosition(tracker, 0), 0.0);
    EXPECT_GT(style.GetTrackerPosition(tracker, 99), 1.0);
}

TEST_F(TrackerFixture, NarrowTrackerDropsTheValueButton)
{
    tracker->SetSizeFields(51, 10);  // below 1.3 x 40
    EXPECT_TRUE(style.GetTrackerValueRect(tracker).IsEmpty());
    EXPECT_DOUBLE_EQ(style.GetTrackerPosition(tracker, 25), 21.0 / 43.0);
    Canvas target(51, 10);
    style.tracker.Draw(tracker, &target.drawer, KRect{0, 0, 50, 9}, 0.0, 1.0, E);
    EXPECT_EQ(Red(target.bitmap.At(50, 5)), 0x10u);
    EXPECT_EQ(Red(target.bitmap.At(46, 5)), 0x20u);
}

TEST_F(TrackerFixture, ZeroWidthTrackGivesZero)
{
    style.tracker.enablevaluebutton = 0;
    tracker->SetSizeFields(8, 10);  // 8 - 2 x 4 leaves nothing
    EXPECT_EQ(style.GetTrackerPosition(tracker, 5), 0.0);
}
}  // namespace
