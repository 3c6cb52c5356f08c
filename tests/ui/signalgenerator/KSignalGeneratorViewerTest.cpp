// The signal viewer: which generator it shows, its phase gestures (double click, wheel, drags with
// the pointer put back to the anchor, and an anchor that follows a refused warp), its cursor and
// size, and its painting against a plain reference of the curve and a reviewed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/KTestNotifyLog.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "presets/KSignalGeneratorViewer.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using KTestEvents::NotifyLog;

// A drawer over a bitmap whose style colour 1 is fixed.
class ColourDrawer : public KDrawerToKBitmap
{
public:
    ColourDrawer(KBitmap* target, KColor colour) : KDrawerToKBitmap(target), colour(colour) {}
    // Every style index yields the one colour passed in, so Paint and ReferencePaint work from the
    // same value whichever index the viewer asks for.
    KColor GetControlColor(int /*index*/) override { return colour; }
    KColor colour;
};

// The viewer's picture written out plainly: centre line, then per column the interpolated table
// value as a filled span to the centre row and a line to the curve point.
void ReferencePaint(KBitmap& bitmap, const KRect& c, const float* table, KColor colour)
{
    KDrawerToKBitmap drawer(&bitmap);
    const uint32_t a = colour >> 24;
    const KColor rgb = colour & 0x00FFFFFFu;
    // Each layer scales the colour's own alpha by (a + 1) * n >> 8, so an opaque colour gives
    // exactly n. With a = 192 the three layers get 193 * 80 >> 8 = 60, 193 * 100 >> 8 = 75 and 193
    // * 200 >> 8 = 150.
    const KColor centre = rgb | (((((a + 1) * 80) >> 8) & 0xFF) << 24);
    const KColor fill = rgb | (((((a + 1) * 100) >> 8) & 0xFF) << 24);
    const KColor curve = rgb | (((((a + 1) * 200) >> 8) & 0xFF) << 24);
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int m = (T + B) / 2;
    drawer.MoveTo(KPoint{L + 5, m});
    drawer.LineTo(KPoint{R - 5, m}, centre, KColorOp::Alphablend);
    // The columns L + 5 to R - 5, both included, number exactly w, and h is the curve's half
    // height. A 200 by 100 rectangle has R = 199 and B = 99, so w = 190 and h = 45: value 1 lands
    // on row 4, 0 on row 49 and -1 on row 94.
    const int w = R - L - 9, h = (B - T - 9) / 2;
    // The centre line is drawn by now, so a rectangle too small for the curve still shows it. A
    // height of 9 gives h = (8 - 9) / 2 = 0, because integer division drops the half.
    if (w <= 0 || h <= 0)
        return;
    drawer.MoveToF(KPointF{double(L + 5), (B - 5) - h * (1.0 + table[0])});
    for (int x = L + 5; x <= R - 5; ++x)
    {
        // The last column sits at (w - 1) / w of the table, so p stays below 8192. With w = 190 it
        // is 8148.88, which mixes entry 8148 at weight 0.12 with entry 8149 at 0.88.
        const double p = double(x - L - 5) / w * 8192.0;
        const int k = int(p) % 8192;
        const double f = p - std::trunc(p);
        const double v = table[k] * (1.0 - f) + table[k + 1] * f;
        const double yv = (B - 5) - h * (1.0 + v);
        const int Y = int(std::floor(yv + 0.5));
        // The rectangle includes its right and bottom edges, so equal left and right give a span
        // one pixel wide, and min and max keep it upright on either side of the centre row. Fill
        // and curve both blend, so their order can affect rounding and has to match the viewer's
        // for a bit exact comparison.
        drawer.FillRectangle(KRect{x, std::min(Y, m), x, std::max(Y, m)}, fill, KColorOp::Alphablend);
        drawer.LineToF(KPointF{double(x), yv}, curve, KColorOp::Alphablend);
    }
}

class SignalViewers : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        generator = std::make_unique<KSignalGenerator>();
        source = std::make_unique<KSignalGenerator>();
        // The viewer is given the source but is expected to show this target, so the tests change
        // and read the target's fields.
        source->editTarget = generator.get();
    }

    KSignalGeneratorViewer* MakeViewer(int32_t width = 200, int32_t height = 100, bool bindPhase = true)
    {
        KWindow* window = Window(width, height);
        viewer = new KSignalGeneratorViewer(window, KString("Viewer"), source.get());
        window->SetClientControl(viewer);
        // Without this call the viewer has no phase to act on, which is the state the unbound
        // gesture test asks for with bindPhase false.
        if (bindPhase)
            viewer->SetPhasePointer(&generator->operations.phase);
        viewer->changeEvent.AddHandler(&changes, &NotifyLog::On);
        Relayout();
        return viewer;
    }

    double Phase() const { return generator->operations.phase; }

    std::unique_ptr<KSignalGenerator> generator;
    std::unique_ptr<KSignalGenerator> source;
    KSignalGeneratorViewer* viewer = nullptr;
    NotifyLog changes;
};

TEST_F(SignalViewers, TheShownGeneratorFollowsTheSourcesTargetAndCopyFlag)
{
    KWindow* window = Window(100, 100);
    auto* a = new KSignalGeneratorViewer(window, KString("a"), source.get());
    EXPECT_EQ(a->GetShown(), generator.get());
    KSignalGenerator copied;
    copied.shape = 2.0;
    // With the copy flag set and no edit target, the viewer shows its own generator filled from
    // the given one. Without either, as for c below, its own generator keeps the default shape 5.0
    // and ignores the 2.0.
    copied.copyOnEdit = 1;
    auto* b = new KSignalGeneratorViewer(window, KString("b"), &copied);
    EXPECT_EQ(b->GetShown(), &b->GetOwnGenerator());
    EXPECT_EQ(b->GetOwnGenerator().shape, 2.0);
    KSignalGenerator plain;
    plain.shape = 2.0;
    auto* c = new KSignalGeneratorViewer(window, KString("c"), &plain);
    EXPECT_EQ(c->GetShown(), &c->GetOwnGenerator());
    EXPECT_EQ(c->GetOwnGenerator().shape, 5.0);
    EXPECT_EQ(c->GetPhasePointer(), nullptr);
    // The generators b and c were made from are locals that end with this body, while the window
    // lasts until the fixture is torn down, so the viewers are removed first.
    window->RemoveAllChildren();
}

TEST_F(SignalViewers, ADoubleClickResetsThePhase)
{
    MakeViewer();
    generator->operations.phase = 0.4;
    Click(50, 50);
    Click(50, 50);
    EXPECT_EQ(Phase(), 0.0);
    EXPECT_GE(changes.count, 1);
    EXPECT_EQ(changes.sender, viewer);
}

TEST_F(SignalViewers, AWheelNotchMovesThePhaseByAHundredthWithinMinusOneToOne)
{
    MakeViewer();
    Wheel(50, 50, 120);
    EXPECT_NEAR(Phase(), 0.01, 1e-12);
    // A delta of 360 is three notches: it adds 0.03 in one step and fires one change event, which
    // is why the count below is 3 and not 5.
    Wheel(50, 50, 360);
    EXPECT_NEAR(Phase(), 0.04, 1e-12);
    Wheel(50, 50, -120);
    EXPECT_NEAR(Phase(), 0.03, 1e-12);
    EXPECT_EQ(changes.count, 3);
    generator->operations.phase = 0.995;
    // 0.995 + 0.01 would be 1.005, so the exact 1.0 shows the upper limit; the two notches down
    // from -0.995 show the lower one.
    Wheel(50, 50, 120);
    EXPECT_EQ(Phase(), 1.0);
    generator->operations.phase = -0.995;
    Wheel(50, 50, -240);
    EXPECT_EQ(Phase(), -1.0);
}

TEST_F(SignalViewers, DraggingAcrossTheWholeWidthMovesThePhaseByJustUnderOne)
{
    MakeViewer(200, 100);
    const int32_t width = viewer->GetEffectiveWidth();
    ASSERT_EQ(width, 200);
    Press(20, 50);
    EXPECT_TRUE(viewer->IsDragging());
    // Steps of 10 pixels, each put back to the anchor: the pointer never leaves the control.
    for (int32_t moved = 0; moved < width; moved += 10)
    {
        // The same target each time is a fresh step of 10 pixels, because the pointer is back at x
        // = 20 before the next move. Twenty steps of 10 / 201 add up to the 200 / 201 expected
        // below, the divisor being the width plus one.
        Move(30, 50);
        const KWin::Point pointer = headless->GetCursorPos();
        // The cursor position is in screen coordinates, so the anchor is converted from the
        // window's client area before the two are compared.
        const KWin::Point anchor = headless->ClientToScreen(system->GetHandle(TheWindow()), KWin::Point{20, 50});
        ASSERT_EQ(pointer.x, anchor.x);
        ASSERT_EQ(pointer.y, anchor.y);
    }
    Release();
    EXPECT_FALSE(viewer->IsDragging());
    EXPECT_NEAR(Phase(), 200.0 / 201.0, 1e-12);
    EXPECT_LT(Phase(), 1.0);
    // Leftwards back past the start stops at -1.
    Press(150, 50);
    // Each move is 100 pixels left, or -100 / 201. From 200 / 201 the fourth reaches -200 / 201
    // and the fifth hits the limit, so the other 25 must leave the phase at -1.
    for (int i = 0; i < 30; ++i)
        Move(50, 50);
    Release();
    EXPECT_EQ(Phase(), -1.0);
}

TEST_F(SignalViewers, ARefusedWarpMovesTheAnchorToThePointer)
{
    MakeViewer(200, 100);
    headless->SetWarpRefused(true);
    Press(20, 50);
    Move(30, 50);
    EXPECT_NEAR(Phase(), 10.0 / 201.0, 1e-12);
    EXPECT_EQ(viewer->GetAnchorX(), 30);
    // The next step counts from where the pointer stayed.
    Move(35, 50);
    // Only 5 pixels are added, from 30 to 35. Had the anchor stayed at 20, this move would count
    // 15 and the total would be 25 / 201.
    EXPECT_NEAR(Phase(), 15.0 / 201.0, 1e-12);
    EXPECT_EQ(viewer->GetAnchorX(), 35);
    Release();
    headless->SetWarpRefused(false);
}

TEST_F(SignalViewers, WithoutABoundPhaseTheGesturesChangeNothing)
{
    MakeViewer(200, 100, false);
    generator->operations.phase = 0.3;
    Wheel(50, 50, 120);
    Click(50, 50);
    Click(50, 50);
    Press(20, 50);
    Move(60, 50);
    Release();
    EXPECT_EQ(Phase(), 0.3);
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(viewer->IsDragging());
}

TEST_F(SignalViewers, TheCursorAndTheMinimalSize)
{
    MakeViewer(200, 100);
    EXPECT_EQ(viewer->GetCursor(10, 10, nullptr), KStdCursorArrowLeftRight);
    Press(20, 50);
    EXPECT_EQ(viewer->GetCursor(10, 10, nullptr), KStdCursorHollow);
    Release();
    int32_t w = 0, h = 0;
    viewer->GetMinimalSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 92);
}

TEST_F(SignalViewers, ThePaintFollowsTheInterpolatedTableBitExact)
{
    const KColor colour = 0xC0306090u;
    // The last two sizes leave no room for a curve: width 9 gives w = -1 and height 9 gives h = 0,
    // so only the centre line is compared there.
    const struct
    {
        int32_t width, height;
        double shape;
        double phase;
    } cases[] = {{200, 100, 5.0, 0.0}, {137, 61, 1.0, 0.1}, {40, 20, 12.0, 0.0}, {9, 60, 5.0, 0.0}, {60, 9, 5.0, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        generator->shape = c.shape;
        generator->operations.phase = c.phase;
        generator->ComputeWaveTable();
        auto shown = std::make_unique<KSignalGeneratorViewer>(nullptr, KString("v"), source.get());
        // This viewer has no parent and is never laid out, so its size and client rectangle are
        // set by hand before Paint is called directly.
        shown->SetSizeFields(c.width, c.height);
        shown->GetClientRect() = KRect{0, 0, c.width - 1, c.height - 1};
        KBitmap painted(c.width, c.height), expected(c.width, c.height);
        painted.Fill(0);
        expected.Fill(0);
        ColourDrawer drawer(&painted, colour);
        shown->Paint(&drawer);
        ReferencePaint(expected, KRect{0, 0, c.width - 1, c.height - 1}, generator->outputTable, colour);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(painted.At(x, y), expected.At(x, y)) << x << ", " << y;
    }
}

TEST_F(SignalViewers, ATinyViewerDrawsOnlyTheCentreLine)
{
    generator->ComputeWaveTable();
    auto shown = std::make_unique<KSignalGeneratorViewer>(nullptr, KString("v"), source.get());
    // Right 30 leaves w = 21 columns, but bottom 8 gives h = 0. What remains is the centre line on
    // row (0 + 8) / 2 = 4, from x = 5 to 30 - 5 = 25.
    shown->GetClientRect() = KRect{0, 0, 30, 8};
    KBitmap painted(31, 9);
    painted.Fill(0);
    ColourDrawer drawer(&painted, 0xFFFFFFFFu);
    shown->Paint(&drawer);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 31; ++x)
            EXPECT_EQ(painted.At(x, y) != 0, y == 4 && x >= 5 && x <= 25) << x << ", " << y;
}

TEST_F(SignalViewers, TheViewerInAWindowShowsTheReviewedPicture)
{
    generator->shape = 1.5;
    generator->ComputeWaveTable();
    MakeViewer(120, 92);
    KBitmap picture = Picture(viewer);
    KTestPictures::Check(picture, "ui/signalgenerator", "viewer");
}

}  // namespace
