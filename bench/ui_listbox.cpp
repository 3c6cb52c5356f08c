// Scrolling a fixed-height list box by a page and repainting it: a list of 100,000 items beside one
// of 100 in the same run. Fixed row heights make both the geometry and the painting depend on the
// page, not on the item count, so the counter large_per_small of the Ratio benchmark stays near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"
#include "ui/lists/KListBox.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{
constexpr int32_t Width = 200;
constexpr int32_t Height = 400;

class StyleServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }
    KStyle* style = nullptr;
};

// A row content that fills a bar: painting without fonts.
class BarContent : public KContentObject
{
public:
    KContentObject* CloneContent() const override { return new BarContent(); }
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& w, int32_t& h) override
    {
        w = 40;
        h = 12;
    }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override { return 40; }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t*) override { return 12; }
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return 40; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return 12; }
    void PaintContent(const KContentDataRef&, KDrawer* drawer, const KRect& rect, uint32_t) override
    {
        drawer->FillRectangle(KRect{rect.left, rect.top + 2, rect.left + 40, rect.bottom - 2}, 0xFF405060u,
                              KColorOp::Alphablend);
    }
};

struct Scene
{
    explicit Scene(int count)
    {
        style.SetRenderer(new KRenderer_KBitmap());
        services.style = &style;
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, "root");
        root->SetSizeFields(Width, Height);
        root->SetOwnStyle(&style);
        root->SetOpenFlag(true);
        list = new KListBox(root.get(), KString("list"));
        list->SetItemHeight(20);
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.Edit().SetCustomObject(new BarContent(), true);
        auto* items = new KListBoxItemList();
        for (int i = 0; i < count; ++i)
            items->Add(new KListBoxItem(content));
        list->SetItemList(items);
        list->SetSizeFields(Width, Height);
        root->LayoutTree();
        page = list->GetFullyVisibleCount();
        last = count - page;
    }
    ~Scene()
    {
        root.reset();
        KSetControlServices(nullptr);
    }
    // One page further down (back to the top after the last page), then the repaint.
    void Step()
    {
        first = first + page > last ? 0 : first + page;
        list->SetFirstVisibleIndex(first);
        root->MarkWholeDirty();
        root->DistributeDirtyArea(nullptr);
        root->PaintTree();
    }

    KPlainStyle style;
    StyleServices services;
    std::unique_ptr<KControl> root;
    KListBox* list = nullptr;
    int32_t first = 0, page = 1, last = 0;
};

void ScrollAndPaint(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        scene.Step();
        benchmark::ClobberMemory();
    }
}

void Ratio(benchmark::State& state)
{
    Scene small(100);
    Scene large(100000);
    using Clock = std::chrono::steady_clock;
    double smallTime = 0, largeTime = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        small.Step();
        auto t1 = Clock::now();
        large.Step();
        auto t2 = Clock::now();
        smallTime += std::chrono::duration<double>(t1 - t0).count();
        largeTime += std::chrono::duration<double>(t2 - t1).count();
        benchmark::ClobberMemory();
    }
    if (smallTime > 0)
        state.counters["large_per_small"] = largeTime / smallTime;
}
}  // namespace

BENCHMARK(ScrollAndPaint)->Arg(100)->Arg(100000)->Name("ListScrollPagePaint");
BENCHMARK(Ratio)->Name("ListScrollPagePaintRatio");
