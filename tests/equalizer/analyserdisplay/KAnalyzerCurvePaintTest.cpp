#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestPictures.h"
#include "equalizer/KAnalyzerGraphs.h"
#include "plugin/KUnitText.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
constexpr int32_t P = KAnalyzerPost::Points;
const char* const Folder = "equalizer/analyserdisplay";
constexpr KColor Green = 0xFF20A040u;

// One curve graph (no analyser) in a plain editor whose plot runs 0 .. span by 0 .. span.
class CurvePaint : public KTestEqualizerDisplay::PlotFixture
{
protected:
    void Make(int32_t spanX, int32_t spanY)
    {
        MakePlotEditor(spanX, spanY);
        ASSERT_EQ(editor->plotRect.right - editor->plotRect.left, spanX);
        graph.flags = KGraph::FlagVisible;
        graph.color = Green;
        graph.post.bottomLevel = -60.0;
        editor->AddGraph(&graph, false);
        Relayout();
    }
    void TearDown() override
    {
        if (editor != nullptr)
            editor->RemoveGraph(&graph);
        KTestWidgets::Fixture::TearDown();
    }
    // The raw curve (linear magnitudes) shown directly.
    void Show(const float* raw)
    {
        std::copy(raw, raw + P, graph.raw);
        graph.PrepareDisplay(0.0f);
    }

    KAnalyzerCurveGraph graph{nullptr, 0, 0};
};

TEST_F(CurvePaint, AConstantHalfIsDrawnOnTheMiddleRowAndFilledDown)
{
    Make(100, 60);
    std::fill(graph.display, graph.display + P, 0.5f);
    KBitmap plot = PlotPicture();
    KTestPictures::Check(plot, Folder, "constant-half-filled");
    // Middle row 30: the line in the curve's colour; every pixel below it filled, none above.
    for (int32_t shift : {0, 8, 16})
        EXPECT_NEAR(double((plot.At(50, 30) >> shift) & 255u), double((Green >> shift) & 255u), 2.0) << shift;
    graph.flags = 0;
    KBitmap bare = PlotPicture();
    for (int32_t x = 0; x <= 100; ++x)
        for (int32_t y = 0; y <= 60; ++y)
        {
            if (y < 30)
                ASSERT_EQ(plot.At(x, y), bare.At(x, y)) << x << ", " << y;
            else
                ASSERT_NE(plot.At(x, y), bare.At(x, y)) << x << ", " << y;
        }
}

TEST_F(CurvePaint, WithoutFillOnlyTheLineIsDrawn)
{
    Make(100, 60);
    std::fill(graph.display, graph.display + P, 0.5f);
    graph.fill = false;
    KBitmap plot = PlotPicture();
    KTestPictures::Check(plot, Folder, "constant-half-line-only");
    graph.drawLine = false;
    KBitmap bare = PlotPicture();
    // Without fill and line nothing of the curve is left: the line was all it drew.
    EXPECT_NE(plot.At(50, 30), bare.At(50, 30));
    EXPECT_EQ(plot.At(50, 45), bare.At(50, 45));
    EXPECT_EQ(plot.At(50, 15), bare.At(50, 15));
}

TEST_F(CurvePaint, FivePeaksGetFourLabelsTheHighestDrawnLast)
{
    Make(360, 200);
    float raw[P];
    std::fill(raw, raw + P, 0.002f);
    const int32_t at[] = {120, 300, 480, 660, 840};
    const float level[] = {0.3f, 1.0f, 0.5f, 0.7f, 0.2f};
    for (int32_t k = 0; k < 5; ++k)
    {
        raw[at[k]] = 0.1f * level[k];
        raw[at[k] - 1] = raw[at[k] + 1] = 0.05f * level[k];
    }
    graph.fill = false;
    graph.peaks = true;
    Show(raw);
    KBitmap plot = PlotPicture();
    KTestPictures::Check(plot, Folder, "four-peak-labels");
    ASSERT_EQ(graph.lastLabels.size(), 4u);
    EXPECT_EQ(graph.lastLabels[0].point, 300);
    EXPECT_EQ(graph.lastLabels[1].point, 660);
    EXPECT_EQ(graph.lastLabels[2].point, 480);
    EXPECT_EQ(graph.lastLabels[3].point, 120);
    EXPECT_NEAR(graph.lastLabels[0].frequency, KAnalyzerPost::PointFrequency(300), 1e-6);
    // Each label: the frequency, a line feed and the nearest note with its octave (no cents).
    EXPECT_EQ(graph.lastLabels[0].text.ToUTF8(), "152 Hz\nD#3");
    for (const KAnalyzerCurveGraph::PeakLabel& label : graph.lastLabels)
        EXPECT_EQ(label.text.ToUTF8(),
                  KFormatFrequency(label.frequency).ToUTF8() + "\n" + KFormatNoteName(label.frequency).ToUTF8())
            << label.point;
}

TEST_F(CurvePaint, ColourStripsFollowTheRampAtTheirIndex)
{
    Make(200, 80);
    float raw[P];
    for (int32_t i = 0; i < P; ++i)
        raw[i] = float(std::pow(10.0, -3.0 + 3.0 * i / (P - 1)));  // -60 .. 0 dB, a ramp 0 .. 1
    const uint32_t colours[5] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFFFFFFu};
    std::copy(colours, colours + 5, graph.ramp);
    graph.drawLine = false;
    graph.fill = false;
    graph.colorValues = true;
    graph.stripIndex = 1;
    Show(raw);
    KBitmap plot = PlotPicture();
    KTestPictures::Check(plot, Folder, "colour-strip-index-1");
    // Strip 1 covers rows bottom - 19 .. bottom - 10; opaque colours at alpha (255 + 1)·255 >> 8.
    const int32_t x = 150;
    const double p = double(x) / 200.0;
    graph.ChooseSampling(0.0, 1.0, 200);
    const KColor want = KAnalyzerRampColor(colours, graph.Sample(p));
    // Opaque over the grid: within the blend's rounding.
    for (int32_t shift : {0, 8, 16})
        EXPECT_NEAR(double((plot.At(x, 80 - 15) >> shift) & 255u), double((want >> shift) & 255u), 4.0) << shift;
    // Strip 0's rows and the rows above strip 1 stay as the plot was.
    graph.flags = 0;
    KBitmap bare = PlotPicture();
    for (int32_t y : {80 - 5, 80 - 21, 10})
        EXPECT_EQ(plot.At(x, y), bare.At(x, y)) << y;
}

}  // namespace
