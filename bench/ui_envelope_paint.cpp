// Painting a 64-point envelope graph over a 1000-column plot: the graph's own paint, which samples
// the curve with one block fill of the envelope computer, beside a plain painter that draws the same
// fill and curve but evaluates the computer once per column. The Ratio benchmark reads both in one
// run (counter per_column_per_block, and the same for the sampling alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "core/KEnvelope.h"
#include "dsp/KEnvelopeComputer.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KControl.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{
constexpr int32_t PlotColumns = 1000;
constexpr int32_t Height = 300;
constexpr int32_t PointCount = 64;
constexpr KColor GraphColour = 0xFF3070C0u;

class StyleServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }
    KStyle* style = nullptr;
};

// Spreads the points evenly over x from 0 to 1: with 64 points, point i sits at i / 63. The fixed
// seed gives each Scene the same curve, so timings from separate benchmarks compare.
void FillEnvelope(KEnvelope& envelope)
{
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> value(0.05, 0.95);
    std::uniform_real_distribution<double> bend(-0.8, 0.8);
    envelope.ClearPoints();
    for (int i = 0; i < PointCount; ++i)
    {
        KEnvelopePoint& p = envelope.AddPoint(double(i) / (PointCount - 1), value(rng), bend(rng));
        p.type = i % 5;  // the curved shapes, the two-axis one and the double curve
        p.cx = bend(rng);
        // Cycles through 0, 0.25 and 0.5. As 3 and 5 share no factor, the smoothing values meet
        // every type within 15 points.
        p.smoothX1 = p.smoothX2 = (i % 3) * 0.25;
    }
    envelope.Normalize();
}

// Builds a small control tree holding one graph editor, which paints into an off-screen bitmap.
// The step methods take no arguments and return nothing, so Run can take any of them as a template
// parameter. Control services are global and the destructor clears them, so two Scenes must not
// overlap in time.
struct Scene
{
    Scene()
    {
        style.SetRenderer(new KRenderer_KBitmap());
        services.style = &style;
        // Installed before the first control is made, with the style already set, so a lookup
        // during construction finds it.
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, "root");
        root->SetOwnStyle(&style);
        root->SetOpenFlag(true);
        editor = new KGraphEditor(root.get(), KString("graph"));
        editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
        // The insets are added on top of the plot width, so the labels don't eat into the 1000
        // columns.
        const int32_t width = PlotColumns + KGraphEditor::LabelInset + KGraphEditor::PlainInset;
        root->SetSizeFields(width, Height);
        editor->SetSizeFields(width, Height);
        root->LayoutTree();
        graph.color = GraphColour;
        // Fill and curve only, so both painters draw the same things.
        graph.flags &= ~KEnvelopeGraph::FlagShowPoints;
        FillEnvelope(*graph.GetEnvelope());
        editor->AddGraph(&graph, true);
        dst = KBitmap(width, Height);
        drawer = std::make_unique<KDrawerToKBitmap>(&dst);
        // Read back after LayoutTree, which gives the plot its rectangle. The sampling loops and
        // the item count use this measured width, not PlotColumns.
        columns = int32_t(editor->plotRect.Width());
    }
    ~Scene()
    {
        // The graph is a member of Scene, so it is taken out of the editor while the editor still
        // exists. The tree goes next, and the services last, since controls may need them until
        // they are destroyed.
        editor->RemoveGraph(&graph);
        root.reset();
        KSetControlServices(nullptr);
    }

    // The graph's own paint: a copy, a fresh computer, one block fill.
    void PaintBlock() { graph.Paint(editor, drawer.get()); }

    // The same fill and curve, each column evaluated on its own.
    void PaintPerColumn()
    {
        const KEnvelope copy(*graph.GetEnvelope());
        KEnvelopeComputer computer(copy);
        const KRect plot = editor->plotRect;
        // The right edge is inclusive here, so Width() must equal right - left + 1 for the last
        // index to fit: left 40 and right 1039 need 1000 values.
        values.resize(size_t(plot.Width()));
        for (int32_t c = plot.left; c <= plot.right; ++c)
            values[size_t(c - plot.left)] = computer.GetValue(graph.ValueX(c));
        // Keeps the RGB part and replaces the alpha: 0xFF3070C0 becomes 0x643070C0 for the fill
        // and 0xC83070C0 for the curve.
        const KColor light = (GraphColour & 0xFFFFFFu) | (100u << 24);
        const KColor curve = (GraphColour & 0xFFFFFFu) | (200u << 24);
        const int32_t base = graph.PaintRow(graph.fillBaseline);
        for (int32_t c = plot.left; c <= plot.right; ++c)
        {
            const int32_t row = graph.PaintRow(std::clamp(values[size_t(c - plot.left)], copy.yMin, copy.yMax));
            // The curve can lie on either side of the baseline, so min and max keep top above
            // bottom. With the base at row 250, a value at row 120 fills 120 to 250, and one at
            // row 270 fills 250 to 270. The second colour is black with the same alpha.
            drawer->FillRectangleGradient(KRect{c, std::min(row, base), c, std::max(row, base)}, light,
                                          light & 0xFF000000u, 2, KColorOp::Alphablend);
        }
        // The path starts at the first column's value, so the loop begins one column later and
        // each call adds one segment.
        drawer->MoveToF(KPointF{double(plot.left), graph.mapping.ToPixelY(values[0])});
        for (int32_t c = plot.left + 1; c <= plot.right; ++c)
            drawer->LineToF(KPointF{double(c), graph.mapping.ToPixelY(values[size_t(c - plot.left)])}, curve,
                            KColorOp::Alphablend);
    }

    // Sampling without drawing. Like SamplePerColumn, it builds a new computer on each call, so
    // that setup cost weighs on both sides of the ratio.
    void SampleBlock()
    {
        KEnvelopeComputer computer(*graph.GetEnvelope());
        values.resize(size_t(columns));
        const double x0 = graph.ValueX(editor->plotRect.left), x1 = graph.ValueX(editor->plotRect.right);
        computer.FillBlock(values.data(), x0, (x1 - x0) / columns, columns);
    }

    void SamplePerColumn()
    {
        KEnvelopeComputer computer(*graph.GetEnvelope());
        values.resize(size_t(columns));
        for (int32_t i = 0; i < columns; ++i)
            values[size_t(i)] = computer.GetValue(graph.ValueX(editor->plotRect.left + i));
    }

    KPlainStyle style;
    StyleServices services;
    std::unique_ptr<KControl> root;
    KGraphEditor* editor = nullptr;
    KEnvelopeGraph graph;
    KBitmap dst;
    // Holds the address of dst and is declared after it, so it is destroyed first.
    std::unique_ptr<KDrawerToKBitmap> drawer;
    // Scratch shared by the sampling steps and PaintPerColumn. It keeps its capacity between
    // calls, so later iterations don't allocate.
    std::vector<double> values;
    int32_t columns = 0;
};

// The Scene is built before the loop, so its setup isn't timed. The step is a template argument,
// so the call target is known at compile time.
template <void (Scene::*Step)()>
void Run(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        (scene.*Step)();
        benchmark::DoNotOptimize(scene.dst.GetPixels());
        benchmark::ClobberMemory();
    }
    // Items are plot columns, so items per second reads as columns per second for painting and
    // sampling alike.
    state.SetItemsProcessed(state.iterations() * scene.columns);
    state.counters["columns"] = scene.columns;
}

// Runs all four steps in every iteration on the same Scene, so a change in machine speed during
// the run affects both sides of each ratio. Sums are divided at the end: 0.3 s per column against
// 0.1 s by block gives 3, and values above 1 mean the block fill is faster.
void Ratio(benchmark::State& state)
{
    Scene scene;
    using Clock = std::chrono::steady_clock;
    double block = 0, perColumn = 0, sampleBlock = 0, samplePerColumn = 0;
    auto timed = [](auto&& f) {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state)
    {
        block += timed([&] { scene.PaintBlock(); });
        perColumn += timed([&] { scene.PaintPerColumn(); });
        sampleBlock += timed([&] { scene.SampleBlock(); });
        samplePerColumn += timed([&] { scene.SamplePerColumn(); });
        benchmark::DoNotOptimize(scene.dst.GetPixels());
        benchmark::ClobberMemory();
    }
    // Guards the division in case the clock recorded no time at all.
    if (block > 0)
        state.counters["per_column_per_block"] = perColumn / block;
    if (sampleBlock > 0)
        state.counters["sampling_per_column_per_block"] = samplePerColumn / sampleBlock;
}
}  // namespace

BENCHMARK(Run<&Scene::PaintBlock>)->Name("EnvelopeGraphPaint/BlockFill");
BENCHMARK(Run<&Scene::PaintPerColumn>)->Name("EnvelopeGraphPaint/PerColumn");
BENCHMARK(Run<&Scene::SampleBlock>)->Name("EnvelopeGraphSampling/BlockFill");
BENCHMARK(Run<&Scene::SamplePerColumn>)->Name("EnvelopeGraphSampling/PerColumn");
BENCHMARK(Ratio)->Name("EnvelopeGraphPaintRatio");
