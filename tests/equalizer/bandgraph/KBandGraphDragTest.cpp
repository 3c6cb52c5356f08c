// The band point graph driven through posted pointer messages on the equalizer display: drags
// (plain, Ctrl fine, Shift and Alt axis locks, zoomed views), width handles with the pointer put
// back, the wheel, clamps at the ends, hit order, double clicks, the right button, cursors and
// the host gestures of a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "dsp/KAudioFilters.h"
#include "ui/controls/KZoomer.h"

namespace
{

using KTestWidgets::Alt;
using KTestWidgets::Ctrl;
using KTestWidgets::NoModifiers;
using KTestWidgets::Shift;

const double LogMin = std::log10(20.0), LogMax = std::log10(20000.0);

class BandGraph : public KTestEqualizerDisplay::Fixture
{
protected:
    // Every other band off and out of the way in the bottom left corner.
    void Isolate(int32_t band)
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
            if (i != band)
                PlaceBand(i, LogMin, -24.0, false);
    }
};

// ---------------------------------------------------------------- point drags

struct DragCase
{
    const char* name;
    int32_t spanX, spanY;        // the plot: 0 .. spanX by 0 .. spanY
    double zoomX0, zoomX1;       // the visible part of the frequency range
    double startLog, startGain;  // where the band starts
    int32_t toX, toY;            // where the pointer goes (plot coordinates)
    unsigned modifiers;
    double wantLog, wantGain;
};

TEST_F(BandGraph, DragsMoveTheBandAsTheTableSays)
{
    const DragCase cases[] = {
        // The example: the middle of 20 Hz .. 20 kHz is 632.46 Hz, a quarter down is +12 dB.
        {"plain", 600, 480, 0.0, 1.0, 3.0, 0.0, 300, 120, NoModifiers, std::log10(632.4555320336759), 12.0},
        {"other rectangle", 300, 200, 0.0, 1.0, 3.0, 0.0, 150, 50, NoModifiers, std::log10(632.4555320336759), 12.0},
        {"bottom left", 600, 480, 0.0, 1.0, 3.0, 0.0, 0, 480, NoModifiers, LogMin, -24.0},
        // Shift keeps the frequency, Alt the gain.
        {"shift", 600, 480, 0.0, 1.0, 3.0, 0.0, 300, 120, Shift, 3.0, 12.0},
        {"alt", 600, 480, 0.0, 1.0, 3.0, 0.0, 300, 120, Alt, std::log10(632.4555320336759), 0.0},
        {"shift and alt", 600, 480, 0.0, 1.0, 3.0, 0.0, 300, 120, Shift | Alt, 3.0, 0.0},
        // Zoomed to the right half: the pointer maps into the visible part only.
        {"zoomed", 600, 480, 0.5, 1.0, 3.0, 0.0, 300, 120, NoModifiers, LogMin + 0.75 * (LogMax - LogMin), 12.0},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Past the double-click time: each case's press is a single one.
        Advance(1000);
        MakeDisplay(c.spanX, c.spanY);
        if (c.zoomX0 != 0.0 || c.zoomX1 != 1.0)
        {
            editor->viewXStart = c.zoomX0;
            editor->viewXEnd = c.zoomX1;
            for (KGraph* g : editor->GetGraphs())
                g->Attach(editor);
        }
        DisableAllBands();
        PlaceBand(3, c.startLog, c.startGain);
        const KPoint at = BandPixel(3);
        Press(at);
        // The modifiers are held for the move only: the press itself is a plain one.
        Move(c.toX, c.toY, c.modifiers);
        Release();
        const KEqualizerBand b = Band(3);
        EXPECT_NEAR(b.logFrequency, c.wantLog, 1e-9);
        EXPECT_NEAR(b.gainDb, c.wantGain, 1e-9);
        EXPECT_TRUE(b.enabled);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(BandGraph, TheExampleLandsAt632HzAndPlus12dB)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(4, 3.0, 0.0);
    Press(BandPixel(4));
    Move(300, 120);
    Release();
    EXPECT_NEAR(std::pow(10.0, Band(4).logFrequency), 632.46, 0.005);
    EXPECT_NEAR(Band(4).gainDb, 12.0, 1e-9);
}

// ---------------------------------------------------------------- fine drags

struct FineCase
{
    const char* name;
    unsigned modifiers;  // Ctrl is always held
    bool movesFrequency, movesGain;
};

TEST_F(BandGraph, CtrlMovesByAFineShareOfTheFullRangePerPixel)
{
    const FineCase cases[] = {
        {"ctrl", Ctrl, true, true},
        {"ctrl shift: gain only", Ctrl | Shift, false, true},
        {"ctrl alt: frequency only", Ctrl | Alt, true, false},
        {"ctrl shift alt: nothing", Ctrl | Shift | Alt, false, false},
    };
    for (const FineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Advance(1000);
        MakeDisplay(600, 480);
        // Zoomed in: the fine step is a share of the full range all the same.
        editor->viewXStart = 0.25;
        editor->viewXEnd = 0.75;
        for (KGraph* g : editor->GetGraphs())
            g->Attach(editor);
        DisableAllBands();
        PlaceBand(2, 3.0, 1.0);
        const KPoint at = BandPixel(2);
        Press(at);
        Move(at.x + 10, at.y - 4, c.modifiers);
        Move(at.x + 30, at.y - 4, c.modifiers);
        Release();
        const KEqualizerBand b = Band(2);
        EXPECT_NEAR(b.logFrequency, 3.0 + (c.movesFrequency ? 30 * 0.0005 * (LogMax - LogMin) : 0.0), 1e-12);
        EXPECT_NEAR(b.gainDb, 1.0 + (c.movesGain ? 4 * 0.0005 * 48.0 : 0.0), 1e-12);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(BandGraph, LockedAxesStillReportTheBand)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(2, 3.0, 0.0);
    std::vector<int32_t> changed;
    host.log.clear();
    const KPoint at = BandPixel(2);
    Press(at);
    Move(at.x + 40, at.y - 40, Shift | Alt);
    const KEqualizerBand b = Band(2);
    EXPECT_EQ(b.logFrequency, 3.0);
    EXPECT_EQ(b.gainDb, 0.0);
    // The change was posted and reached the band adapter, which reports only moved values: the
    // gesture is open and nothing moved, so no value but the gesture's begin.
    Release();
    EXPECT_EQ(host.Count(KTestEqualizerDisplay::HostEdit::Begin), KBandParameters::FieldCount);
    EXPECT_EQ(host.Count(KTestEqualizerDisplay::HostEdit::End), KBandParameters::FieldCount);
}

TEST_F(BandGraph, DragsEndAtTheRangeEnds)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(1, 3.0, 0.0);
    const KPoint at = BandPixel(1);
    Press(at);
    // Beyond the plot's corners (over the editor's margins): held at the ends of the range.
    Move(-20, -3);
    EXPECT_DOUBLE_EQ(Band(1).logFrequency, LogMin);
    EXPECT_DOUBLE_EQ(Band(1).gainDb, 24.0);
    Move(603, 490);
    EXPECT_DOUBLE_EQ(Band(1).logFrequency, LogMax);
    EXPECT_DOUBLE_EQ(Band(1).gainDb, -24.0);
    Release();
    // Fine steps clamp as well.
    Advance(1000);
    PlaceBand(1, LogMax - 0.005, -23.9);
    const KPoint near = BandPixel(1);
    Press(near);
    Move(near.x - 20, near.y + 2, Ctrl);
    EXPECT_NEAR(Band(1).logFrequency, LogMax - 0.005 - 20 * 0.0005 * 3.0, 1e-12);
    EXPECT_NEAR(Band(1).gainDb, -23.9 - 2 * 0.0005 * 48.0, 1e-12);
    Move(near.x + 5, near.y + 8, Ctrl);
    EXPECT_DOUBLE_EQ(Band(1).logFrequency, LogMax);
    EXPECT_DOUBLE_EQ(Band(1).gainDb, -24.0);
    Release();
}

// ---------------------------------------------------------------- width handles

struct WidthCase
{
    const char* name;
    int32_t pressDx;  // from the point
    int32_t moveDx;   // from the press
    unsigned modifiers;
    double dq;
};

TEST_F(BandGraph, WidthHandlesChangeQRelativelyAndPutThePointerBack)
{
    const WidthCase cases[] = {
        // Away from the point widens (q grows), toward it narrows; on either side.
        {"right handle outward", 30, 10, NoModifiers, 10 * 0.005},
        {"right handle inward", 30, -10, NoModifiers, -10 * 0.005},
        {"left handle outward", -30, -10, NoModifiers, 10 * 0.005},
        {"left handle inward", -30, 10, NoModifiers, -10 * 0.005},
        {"fine", 30, 10, Ctrl, 10 * 0.0005},
        // The far edge of the reach: R + 50 (0 stands for it here).
        {"at the reach", 0, 4, NoModifiers, 4 * 0.005},
    };
    for (const WidthCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Advance(1000);
        MakeDisplay(600, 480);
        DisableAllBands();
        PlaceBand(4, 3.0, 0.0);
        Isolate(4);
        Equalizer().EditBand(4, [](KEqualizerBand& b) {
            b.q = 0.5;
            b.type = 0;
        });
        ASSERT_TRUE(KFilterTypeHasQ(Band(4).type));
        const KPoint at = BandPixel(4);
        const int32_t dx = c.pressDx != 0 ? c.pressDx : Graph().hitRadius + KPullPointGraph::HandleReach;
        const KPoint press{at.x + dx, at.y};
        Press(press);
        EXPECT_TRUE(Graph().draggingWidth);
        EXPECT_EQ(editor->GetCursor(WX(press.x) - editor->GetWindowPositionX(),
                                    WY(press.y) - editor->GetWindowPositionY(), nullptr),
                  KPullPointGraph::CursorHollow);
        Move(press.x + c.moveDx, press.y + 3, c.modifiers);
        // The pointer is back where the drag measures from.
        EXPECT_EQ(Pointer().x, press.x);
        EXPECT_EQ(Pointer().y, press.y);
        // A second step of the same motion counts again from the press.
        Move(press.x + c.moveDx, press.y, c.modifiers);
        Release();
        EXPECT_NEAR(Band(4).q, 0.5 + 2 * c.dq, 1e-12);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(BandGraph, WidthDragsClampAndFollowThePointerWhenTheWarpIsRefused)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(4, 3.0, 0.0);
    Isolate(4);
    Equalizer().EditBand(4, [](KEqualizerBand& b) {
        b.q = 0.9;
        b.type = 0;
    });
    KPoint at = BandPixel(4);
    Press(at.x + 30, at.y);
    Move(at.x + 30 + 100, at.y);
    EXPECT_EQ(Band(4).q, 1.0);
    Move(at.x + 30 - 300, at.y);
    EXPECT_EQ(Band(4).q, 0.0);
    Release();

    // A system that refuses to move the pointer: the pointer becomes the reference.
    Advance(1000);
    headless->SetWarpRefused(true);
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.q = 0.5; });
    at = BandPixel(4);
    Press(at.x + 30, at.y);
    Move(at.x + 40, at.y);
    Move(at.x + 50, at.y);
    Release();
    headless->SetWarpRefused(false);
    EXPECT_NEAR(Band(4).q, 0.5 + 20 * 0.005, 1e-12);
}

TEST_F(BandGraph, TypesWithoutAWidthHaveNoHandles)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(4, 3.0, 0.0);
    int32_t noQ = -1;
    for (int32_t t = 0; t <= 8 && noQ < 0; ++t)
        if (!KFilterTypeHasQ(t))
            noQ = t;
    ASSERT_GE(noQ, 0);
    Equalizer().EditBand(4, [&](KEqualizerBand& b) {
        b.q = 0.5;
        b.type = noQ;
    });
    const KPoint at = BandPixel(4);
    Press(at.x + 30, at.y);
    EXPECT_FALSE(Graph().draggingWidth);
    Release();
    Wheel(at.x, at.y, 120);
    EXPECT_EQ(Band(4).q, 0.5);
}

// ---------------------------------------------------------------- the wheel

struct WheelCase
{
    const char* name;
    int32_t delta;
    unsigned modifiers;
    double dq;
};

TEST_F(BandGraph, TheWheelStepsQByNotches)
{
    const WheelCase cases[] = {
        {"one notch", 120, NoModifiers, 0.025},
        {"two notches back", -240, NoModifiers, -0.05},
        {"a fine notch", 120, Ctrl, 0.0005},
        {"a part of a notch counts as one", 30, NoModifiers, 0.025},
        {"a part of a notch back", -1, NoModifiers, -0.025},
    };
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(4, 3.0, 0.0);
    for (const WheelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Equalizer().EditBand(4, [](KEqualizerBand& b) {
            b.q = 0.5;
            b.type = 0;
        });
        const KPoint at = BandPixel(4);
        Wheel(at.x, at.y, c.delta, c.modifiers);
        EXPECT_NEAR(Band(4).q, 0.5 + c.dq, 1e-12);
    }
    // Ends clamp.
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.q = 0.99; });
    Wheel(BandPixel(4).x, BandPixel(4).y, 120 * 3);
    EXPECT_EQ(Band(4).q, 1.0);
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.q = 0.01; });
    Wheel(BandPixel(4).x, BandPixel(4).y, -120 * 3);
    EXPECT_EQ(Band(4).q, 0.0);
    // Off any point the wheel is the editor's (nothing changes here).
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.q = 0.5; });
    Wheel(BandPixel(4).x + 100, BandPixel(4).y, 120);
    EXPECT_EQ(Band(4).q, 0.5);
}

// ---------------------------------------------------------------- host gestures

TEST_F(BandGraph, OneGesturePerDragOverThatBandsParametersOnly)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(5, 3.0, 0.0);
    Advance(1000);
    host.log.clear();
    const KPoint at = BandPixel(5);
    Press(at);
    for (int i = 1; i <= 5; ++i)
        Move(at.x + 10 * i, at.y - 7 * i);
    Release();
    using Kind = KTestEqualizerDisplay::HostEdit;
    const int32_t first = BandParameter(5, 0), last = BandParameter(5, KBandParameters::FieldCount - 1);
    std::vector<int> open(size_t(KBandParameters::FieldCount), 0), begun(size_t(KBandParameters::FieldCount), 0);
    int values = 0;
    for (const auto& e : host.log)
    {
        ASSERT_GE(e.index, first) << "a parameter of another band or of the plug-in";
        ASSERT_LE(e.index, last) << "a parameter of another band or of the plug-in";
        const size_t k = size_t(e.index - first);
        if (e.kind == Kind::Begin)
        {
            EXPECT_EQ(open[k], 0);
            open[k] = 1;
            ++begun[k];
        }
        else if (e.kind == Kind::End)
        {
            EXPECT_EQ(open[k], 1);
            open[k] = 0;
        }
        else
        {
            EXPECT_EQ(open[k], 1) << "a value outside the gesture";
            ++values;
        }
    }
    for (size_t k = 0; k < open.size(); ++k)
    {
        EXPECT_EQ(begun[k], 1) << "field " << k;
        EXPECT_EQ(open[k], 0) << "field " << k;
    }
    // Frequency and gain moved at every step.
    EXPECT_GE(values, 10);
    // A width drag is a gesture of its own as well.
    Advance(1000);
    host.log.clear();
    Equalizer().EditBand(5, [](KEqualizerBand& b) { b.type = 0; });
    const KPoint now = BandPixel(5);
    Press(now.x + 30, now.y);
    Move(now.x + 40, now.y);
    Release();
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.front().kind, Kind::Begin);
    EXPECT_EQ(host.log.back().kind, Kind::End);
    EXPECT_EQ(host.Count(Kind::End), KBandParameters::FieldCount);
}

}  // namespace

namespace
{

class BandGraphClose : public KTestEqualizerDisplay::Fixture
{
};

TEST_F(BandGraphClose, ClosingTheDisplayMidDragEndsTheGesture)
{
    MakeDisplay(600, 480);
    DisableAllBands();
    PlaceBand(3, 3.0, 0.0);
    host.log.clear();
    const KPoint at = BandPixel(3);
    Press(at);
    Move(at.x + 20, at.y);
    windowsMade.clear();
    Pump();
    EXPECT_EQ(host.Count(KTestEqualizerDisplay::HostEdit::Begin), KBandParameters::FieldCount);
    EXPECT_EQ(host.Count(KTestEqualizerDisplay::HostEdit::End), KBandParameters::FieldCount);
    EXPECT_EQ(Equalizer().autoListenBand.load(), -1);
    for (int32_t i = 0; i < KBandParameters::FieldCount; ++i)
        EXPECT_FALSE(plugin->IsEditing(BandParameter(3, i)));
}

}  // namespace
