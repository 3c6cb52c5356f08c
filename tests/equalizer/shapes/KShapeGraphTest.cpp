// The shape graph: its response follows the active sections column by column, its fill runs from
// the 0 dB row to the curve (held to ±24 dB), no band or a dry/wet of 0 is flat, and a paint never
// holds the audio thread while it computes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/KTestGate.h"
#include "common/KTestPictures.h"
#include "equalizer/shapes/KShapesHost.h"
#include "graphics/KDrawerToKBitmap.h"

using namespace KShapesTests;

namespace
{

// One band for Configure, filled by position in the tables below. The frequency is given in Hz and
// turned into the band's log10 form there, so 1000 Hz is stored as 3.0.
struct BandSetting
{
    int32_t index;
    int32_t type;
    double hz;
    double gainDb;
    double q;
    int32_t order;
};

class ShapeGraph : public Host
{
protected:
    void Configure(const std::vector<BandSetting>& settings)
    {
        // Bands left on by an earlier case would add their sections to the response, so all are
        // switched off before the listed ones are set.
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            Processor().EditBand(b, [](KEqualizerBand& band) { band.enabled = false; });
        for (const BandSetting& s : settings)
            Processor().EditBand(s.index, [&](KEqualizerBand& band) {
                band.enabled = true;
                band.type = s.type;
                band.logFrequency = std::log10(s.hz);
                band.gainDb = s.gainDb;
                band.q = s.q;
                band.order = s.order;
            });
        // The edits only change the band settings; the filters are designed once, after the last
        // of them, and ActiveSet is read after that.
        Processor().RecomputeFilters();
    }
    KEqualizerShapeFunctionGraph& Shape()
    {
        // Preparing makes the first graph visible and gives it its palette colour, so it comes
        // before the graph is handed out.
        effect->processorPlugin.PrepareShapeGraphs();
        return effect->processorPlugin.GetShapeGraph(0);
    }
    // The rows of each plot column that the graph changed, as (first, last); a column with gaps
    // in its changed rows fails.
    std::vector<std::pair<int32_t, int32_t>> ChangedRuns(const KBitmap& with, const KBitmap& without)
    {
        const KRect plot = editor->plotRect;
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (int32_t x = plot.left; x <= plot.right; ++x)
        {
            // A column in which nothing changed is reported as (-1, -1).
            int32_t first = -1, last = -1;
            for (int32_t y = 0; y < with.GetHeight(); ++y)
                if (with.At(x, y) != without.At(x, y))
                {
                    // Holds for the first changed row or one directly below the previous: after
                    // rows 5 and 6, row 8 fails because last is 6 and not 7.
                    EXPECT_TRUE(last < 0 || last == y - 1) << "a gap in column " << x << " at " << y;
                    if (first < 0)
                        first = y;
                    last = y;
                }
            runs.emplace_back(first, last);
        }
        return runs;
    }
};

// The pixel row of a level: 0 dB and the curve are taken to the nearest row, halves up.
int32_t RowOf(const KRect& plot, double db)
{
    // Maps -24 dB to the bottom row and +24 dB to the top. With top 0 and bottom 192, 0 dB gives
    // 192 - 24 * 4 = 96 and 12 dB gives 192 - 36 * 4 = 48.
    const double y = plot.bottom + (db + 24.0) * double(plot.top - plot.bottom) / 48.0;
    return int32_t(std::floor(y + 0.5));
}

}  // namespace

TEST_F(ShapeGraph, EachColumnFillsFromZeroDecibelsToTheResponseOfTheActiveSections)
{
    const struct Case
    {
        const char* name;
        int32_t mode;
        double wet;
        std::vector<BandSetting> bands;
    } cases[] = {
        {"peak and shelves, normal",
         0,
         1.0,
         {{1, 1, 80.0, -9.0, 0.5, 0}, {4, 0, 1000.0, 12.0, 0.7, 0}, {7, 2, 8000.0, 6.0, 0.5, 0}}},
        {"linear phase at half wet", 1, 0.5, {{2, 0, 300.0, -18.0, 0.9, 0}, {5, 0, 3000.0, 10.0, 0.3, 0}}},
        {"high-pass of order 4, notch", 0, 1.0, {{0, 4, 200.0, 0.0, 0.6, 3}, {6, 8, 5000.0, 0.0, 0.5, 0}}},
        {"beyond the range both ways",
         2,
         1.0,
         {{3, 0, 500.0, 24.0, 0.2, 0}, {4, 0, 500.0, 24.0, 0.2, 0}, {7, 3, 2000.0, 0.0, 0.8, 5}}},
    };
    MakeEditor(330, 200);
    KEqualizerShapeFunctionGraph& shape = Shape();
    // The curve's own line would change rows beyond the fill, and the exact row comparison below
    // would fail.
    shape.drawLine = false;
    Show(shape);
    const KRect plot = editor->plotRect;
    ASSERT_GT(plot.right - plot.left, 100);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetModeAndWet(c.mode, c.wet);
        Configure(c.bands);
        // Copied after the mode, the wet and the bands are set, so the reference uses the same
        // sections and wet as the graph's next paint.
        const KEqualizerFilterSet set = ActiveSet();
        ASSERT_GT(set.sectionCount, 0);
        shape.flags |= KGraph::FlagVisible;
        const KBitmap with = Repaint();
        // Two repaints that differ only in the graph's visibility leave just its own pixels in the
        // comparison. The flag is set again afterwards for the next case.
        shape.flags &= ~KGraph::FlagVisible;
        const KBitmap without = Repaint();
        shape.flags |= KGraph::FlagVisible;
        const auto runs = ChangedRuns(with, without);
        const int32_t base = RowOf(plot, 0.0);
        bool reachedTop = false, reachedBottom = false;
        for (int32_t x = plot.left; x <= plot.right; ++x)
        {
            const double logHz = LogMin + 3.0 * double(x - plot.left) / double(plot.right - plot.left);
            // The wet share is folded into the magnitude, not the dB value: a lone -18 dB peak at
            // half wet gives 0.5 + 0.5 * 0.126 = 0.563, about -5 dB.
            const double reference = ReferenceDb(set, logHz);
            // The tolerance is absolute up to 1 dB and relative beyond it, so at -60 dB it is
            // 6e-8.
            ASSERT_NEAR(shape.Response(logHz), reference, 1e-9 * std::max(1.0, std::fabs(reference))) << "column " << x;
            // Only the drawing is held to the range, Response itself is not: two 24 dB peaks at
            // 500 Hz add up to 48 dB there and the fill stops at the top row.
            const int32_t curve = RowOf(plot, std::clamp(reference, -24.0, 24.0));
            reachedTop |= curve == plot.top;
            reachedBottom |= curve == plot.bottom;
            // Both ends belong to the run, so a response of 0 dB still expects the single 0 dB row
            // to be filled.
            EXPECT_EQ(runs[size_t(x - plot.left)], std::make_pair(std::min(base, curve), std::max(base, curve)))
                << "column " << x << " at " << reference << " dB";
        }
        if (std::string(c.name) == "beyond the range both ways")
        {
            EXPECT_TRUE(reachedTop && reachedBottom) << "+48 dB and the low-pass' stop band are held to the edges";
        }
    }
}

TEST_F(ShapeGraph, WithoutBandsOrWithoutWetTheShapeIsTheZeroDecibelRow)
{
    MakeEditor(330, 200);
    KEqualizerShapeFunctionGraph& shape = Shape();
    Show(shape);
    const KRect plot = editor->plotRect;
    // Strong bands, so that a dry/wet of 0 that failed to silence them would show clearly.
    const std::vector<BandSetting> loud = {{4, 0, 1000.0, 18.0, 0.5, 0}, {0, 1, 60.0, -12.0, 0.5, 0}};
    const struct
    {
        const char* name;
        int32_t mode;
        double wet;
        bool bands;
    } cases[] = {{"no band, normal", 0, 1.0, false},
                 {"no band, linear phase", 1, 1.0, false},
                 {"dry/wet 0, linear phase", 1, 0.0, true},
                 {"dry/wet 0, FFT", 2, 0.0, true},
                 {"dry/wet 0, normal", 0, 0.0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetModeAndWet(c.mode, c.wet);
        if (c.bands)
            Configure(loud);
        else
            DisableAll();
        const KBitmap with = Repaint();
        shape.flags &= ~KGraph::FlagVisible;
        const KBitmap without = Repaint();
        shape.flags |= KGraph::FlagVisible;
        for (int32_t x = plot.left; x <= plot.right; x += 7)
            EXPECT_NEAR(shape.Response(LogMin + 3.0 * (x - plot.left) / double(plot.right - plot.left)), 0.0, 1e-6);
        const int32_t base = RowOf(plot, 0.0);
        for (int32_t y = 0; y < with.GetHeight(); ++y)
            for (int32_t x = plot.left; x <= plot.right; ++x)
                if (y < base - 1 || y > base + 1)
                {
                    ASSERT_EQ(with.At(x, y), without.At(x, y)) << x << ", " << y << ": only the 0 dB row is drawn";
                }
        // Without this the loop above would also pass for a graph that draws nothing.
        EXPECT_NE(with.At((plot.left + plot.right) / 2, base), without.At((plot.left + plot.right) / 2, base));
    }
}

TEST_F(ShapeGraph, OnlyTheFirstShapeGraphIsShownInPaletteColourOne)
{
    auto& processor = effect->processorPlugin;
    // Starts from an opaque colour and a hidden graph, so the checks below show that
    // PrepareShapeGraphs itself sets these and does not merely keep them.
    processor.GetShapeGraph(0).color = 0xFF123456u;
    processor.GetShapeGraph(0).flags &= ~KGraph::FlagVisible;
    processor.PrepareShapeGraphs();
    EXPECT_TRUE(processor.GetShapeGraph(0).HasFlags(KGraph::FlagVisible));
    EXPECT_EQ(processor.GetShapeGraph(0).colorIndex, 1);
    EXPECT_EQ(processor.GetShapeGraph(0).color >> 24, 0u);
    EXPECT_FALSE(processor.GetShapeGraph(1).HasFlags(KGraph::FlagVisible));
}

TEST_F(ShapeGraph, FillAndLinePicture)
{
    MakeEditor(200, 120);
    KEqualizerShapeFunctionGraph& shape = Shape();
    Show(shape);
    SetModeAndWet(0, 1.0);
    Configure({{1, 1, 60.0, 9.0, 0.5, 0}, {4, 0, 1200.0, -15.0, 0.6, 0}, {7, 3, 12000.0, 0.0, 0.7, 1}});
    KBitmap picture = Repaint();
    KTestPictures::Check(picture, "equalizer/shapes", "shape-fill-and-line");
}

// The response is computed from the graph's own copy: a paint held inside it leaves the plug-in
// lock free, so blocks keep running.
TEST_F(ShapeGraph, APaintHeldInTheResponseDoesNotHoldTheAudioThread)
{
    // Stops the painting thread inside its first Response call, at a point the test can wait for,
    // and lets it go on when the gate opens.
    struct GatedShape : KEqualizerShapeFunctionGraph
    {
        using KEqualizerShapeFunctionGraph::KEqualizerShapeFunctionGraph;
        double Response(double x) const override
        {
            // exchange returns the old flag, so only the first call waits; the later columns pass
            // straight through.
            if (!held.exchange(true))
                gate->Wait();
            return KEqualizerShapeFunctionGraph::Response(x);
        }
        KTestGate* gate = nullptr;
        mutable std::atomic<bool> held{false};
    };
    MakeEditor(200, 120);
    Configure({{4, 0, 1000.0, 6.0, 0.5, 0}});
    KTestGate gate;
    GatedShape shape(&effect->processorPlugin);
    shape.gate = &gate;
    shape.Attach(editor);
    KBitmap target(200, 120);
    std::thread painter([&] {
        KDrawerToKBitmap drawer(&target);
        shape.Paint(editor, &drawer);
    });
    // Blocks may run only once the painter is inside Response; started earlier, they could finish
    // before the paint begins and prove nothing.
    while (gate.Arrived() == 0)
        std::this_thread::yield();
    std::vector<float> left(256, 0.25f), right(256, -0.25f), outLeft(256), outRight(256);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    // 1000 blocks of 256 frames are about 5.3 seconds of sound at 48 kHz. If Process had to wait
    // for a lock the paint keeps, the loop would never reach gate.Open() and the test would hang.
    for (int block = 0; block < 1000; ++block)
        effect->Process(inputs, outputs, 256, 2);
    // Opened before the join, since the painter cannot end while it waits at the gate.
    gate.Open();
    painter.join();
    // The snapshot is read only after the join, when the painter no longer touches it.
    EXPECT_EQ(shape.GetSnapshot().sectionCount, ActiveSet().sectionCount);
    EXPECT_TRUE(std::isfinite(outLeft[255]));
}
