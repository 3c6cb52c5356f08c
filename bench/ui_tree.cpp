// A tree of 301 controls (20 columns of 15 rows under a root of 800 x 600): its re-layout and its
// full repaint through the bitmap renderer, each measured against one plain fill of a back
// buffer of the window's size, so one run shows both ratios (counters relayout_per_fill and
// repaint_per_fill of the Ratios benchmark).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "graphics/KBitmap.h"
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{
constexpr int32_t Width = 800;
constexpr int32_t Height = 600;

class StyleServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }
    KStyle* style = nullptr;
};

struct Scene
{
    Scene()
    {
        style.SetRenderer(new KRenderer_KBitmap());
        services.style = &style;
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, "root");
        root->SetSizeFields(Width, Height);
        root->SetOwnStyle(&style);  // the renderer paints with the tree's own style
        root->SetOpenFlag(true);
        auto* columns = new KLayoutLeft(root.get());
        for (int c = 0; c < 20; ++c)
        {
            auto* column = new KControl(root.get(), KString());
            column->SetSizeFields(Width / 20, Height);
            columns->AttachControl(column);
            auto* rows = new KLayoutTop(column);
            for (int r = 0; r < 15; ++r)
            {
                auto* cell = new KControl(column, KString());
                cell->SetSizeFields(Width / 20, Height / 15);
                rows->AttachControl(cell);
            }
        }
        root->ComputeMinimalSizeTree();
        // The cells ask for no room of their own: the window keeps the size it was given.
        root->SetSize(Width, Height);
        root->LayoutTree();
        backBuffer.Create(Width, Height, false);
    }
    ~Scene()
    {
        root.reset();
        KSetControlServices(nullptr);
    }
    void Fill() { backBuffer.Fill(0xFF203040u); }
    void Relayout() { root->LayoutTree(); }
    void Repaint()
    {
        root->MarkWholeDirty();
        root->DistributeDirtyArea(nullptr);
        root->PaintTree();
    }

    KPlainStyle style;
    StyleServices services;
    std::unique_ptr<KControl> root;
    KBitmap backBuffer;
};

template <void (Scene::*Step)()>
void Run(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        (scene.*Step)();
        benchmark::DoNotOptimize(scene.backBuffer.GetPixels());
        benchmark::ClobberMemory();
    }
}

void Ratios(benchmark::State& state)
{
    Scene scene;
    using Clock = std::chrono::steady_clock;
    double fill = 0, relayout = 0, repaint = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        scene.Fill();
        benchmark::DoNotOptimize(scene.backBuffer.GetPixels());
        auto t1 = Clock::now();
        scene.Relayout();
        auto t2 = Clock::now();
        scene.Repaint();
        auto t3 = Clock::now();
        fill += std::chrono::duration<double>(t1 - t0).count();
        relayout += std::chrono::duration<double>(t2 - t1).count();
        repaint += std::chrono::duration<double>(t3 - t2).count();
    }
    if (fill > 0)
    {
        state.counters["relayout_per_fill"] = relayout / fill;
        state.counters["repaint_per_fill"] = repaint / fill;
    }
}
}  // namespace

BENCHMARK(Run<&Scene::Fill>)->Name("PlainFill800x600");
BENCHMARK(Run<&Scene::Relayout>)->Name("Relayout301Controls");
BENCHMARK(Run<&Scene::Repaint>)->Name("FullRepaint301Controls");
BENCHMARK(Ratios);
