// The bar graphs: painting against a plain reference of the bar geometry (even and odd alphas,
// outlines, zoomed views, the clip), the draw colour's alpha rules, presses and drags handed to
// the graph (floor index, clamping, the base on a right press, too narrow bars, no bars, counts
// beyond the owner's array), the bar event arriving posted, the step sequencer's set-step, and a
// bar graph in an editor driven through the headless window system.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEventProcessor.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KBarGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

using Harmonics = KBarGraph<KBarGraphArrayWithCountBase<float, 256>>;
using Steps = KBarGraph<KStepSequencerGraphBase>;

constexpr KColor Background = 0xFF808080u;
constexpr float Sentinel = 12345.0f;

// A drawer over its own bitmap with fixed style colours; it records the fills and outlines.
class BarDrawer : public KDrawerToKBitmap
{
public:
    struct Call
    {
        bool outline;
        KRect rect;
        KColor colour;
    };
    BarDrawer(int w, int h) : KDrawerToKBitmap(&target)
    {
        target.Create(w, h);
        target.Fill(Background);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    KColor GetControlColor(int index) override { return index == 1 ? 0xFF2050A0u : 0xC0A03010u; }
    void FillRectangle(KRect rect, KColor colour, KColorOp op) override
    {
        calls.push_back(Call{false, rect, colour});
        KDrawerToKBitmap::FillRectangle(rect, colour, op);
    }
    void Rectangle(KRect rect, KColor colour, KColorOp op) override
    {
        calls.push_back(Call{true, rect, colour});
        KDrawerToKBitmap::Rectangle(rect, colour, op);
    }
    KBitmap target;
    std::vector<Call> calls;
};

// Collects the bar (or step) events it receives.
class Recorder : public KEventTarget
{
public:
    void OnBar(KOnBarParams* params) { got.push_back(*params); }
    std::vector<KOnBarParams> got;
};

struct View
{
    double x0, x1, y0, y1;
};

// The bar geometry written out plainly from its formulas.
struct Reference
{
    KRect plot;
    View view;
    int n;
    double minimum, maximum;

    double Px() const { return double(plot.right - plot.left + 1) / (view.x1 - view.x0); }
    double Py() const { return double(plot.bottom - plot.top + 1) / (view.y1 - view.y0); }
    double S() const { return Px() / n; }
    int Left(int i) const { return plot.left + int(std::trunc(i * S() - view.x0 * Px())); }
    int Right(int i) const { return plot.left + int(std::trunc((i + 1) * S() - view.x0 * Px())) - 1; }
    int Y(double v) const
    {
        return plot.bottom - int(std::trunc((v - minimum) * Py() / (maximum - minimum) - view.y0 * Py()));
    }
    // The expected picture: the background, then every bar blended in with the kernels.
    KBitmap Paint(int w, int h, const float* values, double base, KColor c, bool outline) const
    {
        KBitmap ref(w, h);
        ref.Fill(Background);
        ref.SetClipRect(plot);
        const uint32_t a = c >> 24;
        for (int i = 0; i < n; ++i)
        {
            const int b = Y(base), p = Y(values[i]);
            const KRect r{Left(i), std::max(plot.top, std::min(b, p)), Right(i), std::min(plot.bottom, std::max(b, p))};
            if (r.IsEmpty())
                continue;  // no rows of the bar inside the plot
            const uint32_t alpha = i % 2 == 0 ? ((a + 1) * 100) >> 8 : ((a + 1) * 80) >> 8;
            ref.FillRectangle<KColorOp::Alphablend>(r.left, r.top, r.right, r.bottom, (c & 0xFFFFFFu) | (alpha << 24));
            if (outline)
                ref.Rectangle<KColorOp::Alphablend>(r, c);
        }
        return ref;
    }
};

void ExpectSame(const KBitmap& a, const KBitmap& b, const char* what)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

bool Untouched(const KBitmap& picture)
{
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.At(x, y) != Background)
                return false;
    return true;
}

class BarGraph : public KTestWidgets::Fixture
{
protected:
    static constexpr int EditorWidth = 200;
    static constexpr int EditorHeight = 150;

    void SetUp() override
    {
        Fixture::SetUp();
        KWindow* window = Window(EditorWidth + 40, EditorHeight + 40);
        editor = new KGraphEditor(window, KString("graph"));
        Relayout();
        values.fill(Sentinel);
        steps.fill(Sentinel);
        harmonics = std::make_unique<Harmonics>(values.data(), &count);
        sequence = std::make_unique<Steps>(steps.data(), &stepCount);
    }
    void TearDown() override
    {
        for (KGraph* g : std::vector<KGraph*>(editor->GetGraphs()))
            editor->RemoveGraph(g);
        Fixture::TearDown();
    }

    // A fixed plot and view for the graph operations called directly (the layout is not asked).
    void UseGeometry(const KRect& plot, const View& view)
    {
        editor->plotRect = plot;
        editor->viewXStart = view.x0;
        editor->viewXEnd = view.x1;
        editor->viewYStart = view.y0;
        editor->viewYEnd = view.y1;
    }

    // A pointer event at a point of the editor (editor coordinates), as the window gives it.
    KSystemEvent Event(uint32_t kind, int x, int y, uint8_t modifiers = 0) const
    {
        KSystemEvent e;
        e.kind = kind;
        e.x = editor->GetWindowPositionX() + x;
        e.y = editor->GetWindowPositionY() + y;
        e.modifiers = modifiers;
        return e;
    }
    int32_t Send(KGraph& graph, uint32_t kind, int x, int y, uint8_t modifiers = 0)
    {
        KSystemEvent e = Event(kind, x, y, modifiers);
        return graph.OnEvent(editor, e);
    }

    KGraphEditor* editor = nullptr;
    std::array<float, 260> values{};  // the owner's 256 and four sentinels behind them
    std::array<float, 36> steps{};    // the owner's 32 and four sentinels
    int32_t count = 0;
    int32_t stepCount = 0;
    std::unique_ptr<Harmonics> harmonics;
    std::unique_ptr<Steps> sequence;
};

// A plot of 100 x 80 pixels at (10, 8).
const KRect Plot{10, 8, 109, 87};

// ---------------------------------------------------------------- painting

TEST_F(BarGraph, PaintMatchesThePlainGeometryForEveryView)
{
    const float six[6] = {0.9f, 0.2f, 0.55f, 1.0f, 0.0f, 0.7f};
    std::copy(std::begin(six), std::end(six), values.begin());
    count = 6;
    harmonics->baseValue = 0.3;
    const View views[] = {
        {0.0, 1.0, 0.0, 1.0},    // the whole graph
        {0.1, 0.9, 0.2, 0.8},    // zoomed into the middle
        {0.5, 1.0, 0.0, 0.5},    // the right half, the lower half
        {0.25, 0.75, 0.5, 1.0},  // bars and values cut by the plot's edges
    };
    for (const View& v : views)
        for (const bool outline : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << v.x0 << ".." << v.x1 << " x " << v.y0 << ".." << v.y1 << " outline " << outline);
            UseGeometry(Plot, v);
            harmonics->flags = KGraph::FlagVisible | (outline ? KGraph::FlagTakesEvents : 0);
            BarDrawer drawer(130, 100);
            harmonics->Paint(editor, &drawer);
            const Reference ref{Plot, v, 6, 0.0, 1.0};
            ExpectSame(drawer.target, ref.Paint(130, 100, values.data(), 0.3, 0xFF2050A0u, outline), "bars");
            // The clip is the drawer's own again afterwards.
            EXPECT_EQ(drawer.GetClipRect(), (KRect{0, 0, 129, 99}));
        }
}

TEST_F(BarGraph, EvenAndOddBarsDifferOnlyInAlpha)
{
    values[0] = values[1] = values[2] = values[3] = 0.5f;
    count = 4;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    struct Case
    {
        KColor own;
        float opacity;
        KColor drawn;  // the draw colour
    };
    const Case cases[] = {
        {0xFF3366CCu, 1.0f, 0xFF3366CCu},  // opaque own colour: 100 and 80
        {0x80336699u, 1.0f, 0x80336699u},  // alpha 128: (129 x 100) >> 8 = 50 and 40
        {0x00FFFFFFu, 1.0f, 0xFF2050A0u},  // alpha 0: the style colour of index 1
        {0xFF3366CCu, 0.5f, 0x7F3366CCu},  // 127.5 truncated
        {0xFF3366CCu, 0.0f, 0x013366CCu},  // never below 1: (2 x 100) >> 8 = 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.own << " opacity " << c.opacity);
        harmonics->color = c.own;
        harmonics->opacity = c.opacity;
        BarDrawer drawer(130, 100);
        harmonics->Paint(editor, &drawer);
        const uint32_t a = c.drawn >> 24;
        std::vector<BarDrawer::Call> fills, outlines;
        for (const auto& call : drawer.calls)
            (call.outline ? outlines : fills).push_back(call);
        ASSERT_EQ(fills.size(), 4u);
        ASSERT_EQ(outlines.size(), 4u);  // the bar graph's flag 0x01 is set from the start
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t alpha = i % 2 == 0 ? ((a + 1) * 100) >> 8 : ((a + 1) * 80) >> 8;
            EXPECT_EQ(fills[i].colour, (c.drawn & 0xFFFFFFu) | (alpha << 24)) << "bar " << i;
            EXPECT_EQ(outlines[i].colour, c.drawn) << "bar " << i;
            EXPECT_EQ(outlines[i].rect, fills[i].rect);
        }
    }
}

TEST_F(BarGraph, DrawColourAlphaRules)
{
    KGraph graph;
    BarDrawer drawer(4, 4);
    struct Case
    {
        KColor own;
        int32_t index;
        float opacity;
        KColor expected;
    };
    const Case cases[] = {
        {0x80112233u, 1, 1.0f, 0x80112233u},   // own colour as it is
        {0x00112233u, 1, 1.0f, 0xFF2050A0u},   // alpha 0: the style colour of the index
        {0x00112233u, 3, 0.5f, 0x60A03010u},   // another index, its alpha 192 halved
        {0xFF112233u, 1, 0.5f, 0x7F112233u},   // 127.5 truncates to 127
        {0xFF112233u, 1, 2.0f, 0xFF112233u},   // clamped to 255
        {0xFF112233u, 1, 0.0f, 0x01112233u},   // opacity 0 still gives 1
        {0x01112233u, 1, 0.1f, 0x01112233u},   // 0.1 rounds down to 0, raised to 1
        {0xFF112233u, 1, -1.0f, 0x01112233u},  // negative: clamped to 0, raised to 1
    };
    for (const Case& c : cases)
    {
        graph.color = c.own;
        graph.colorIndex = c.index;
        graph.opacity = c.opacity;
        KColor got = 0;
        graph.GetDrawColor(got, editor, &drawer);
        EXPECT_EQ(got, c.expected) << std::hex << c.own << " index " << c.index << " opacity " << c.opacity;
    }
}

TEST_F(BarGraph, NothingIsPaintedWithoutBarsOrWithBarsNarrowerThanTwoPixels)
{
    values.fill(0.5f);
    harmonics->baseValue = 0.0;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    struct Case
    {
        int32_t count;
        View view;
        bool paints;
    };
    const Case cases[] = {
        {0, {0.0, 1.0, 0.0, 1.0}, false},   // no bars
        {-3, {0.0, 1.0, 0.0, 1.0}, false},  // a negative count is none
        {51, {0.0, 1.0, 0.0, 1.0}, false},  // 100 / 51 < 2 pixels
        {50, {0.0, 1.0, 0.0, 1.0}, true},   // exactly 2 pixels
        {60, {0.0, 0.5, 0.0, 1.0}, true},   // zoomed in, 200 / 60 > 2
        {4, {0.3, 0.3, 0.0, 1.0}, false},   // an empty view
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " view " << c.view.x0 << ".." << c.view.x1);
        count = c.count;
        UseGeometry(Plot, c.view);
        BarDrawer drawer(130, 100);
        harmonics->Paint(editor, &drawer);
        EXPECT_EQ(!drawer.calls.empty(), c.paints);
        EXPECT_EQ(!Untouched(drawer.target), c.paints);
    }
}

TEST_F(BarGraph, ACountBeyondTheArrayPaintsOnlyTheArray)
{
    for (int i = 0; i < 256; ++i)
        values[i] = float(i % 7) / 7.0f;
    UseGeometry(KRect{0, 0, 599, 99}, View{0.0, 1.0, 0.0, 1.0});
    count = 256;
    BarDrawer full(600, 100);
    harmonics->Paint(editor, &full);
    count = 300;  // more than the owner's 256 values
    BarDrawer beyond(600, 100);
    harmonics->Paint(editor, &beyond);
    EXPECT_EQ(beyond.calls.size(), full.calls.size());
    ExpectSame(beyond.target, full.target, "count 300");
}

// ---------------------------------------------------------------- presses and drags

TEST_F(BarGraph, PressesSetResetAndClampTheBarUnderThePointer)
{
    count = 4;  // 25 pixels per bar in the 100-pixel plot
    harmonics->baseValue = 0.25;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    using E = KSystemEvent;
    struct Case
    {
        const char* what;
        uint32_t kind;
        int x, y;
        uint8_t modifiers;
        int32_t used;
        int bar;  // -1: nothing changes
        float value;
    };
    const Case cases[] = {
        {"left press", E::LeftButtonDown, 10 + 30, 8 + 20, 0, 1, 1, 0.75f},
        {"first pixel of bar 0", E::LeftButtonDown, 10, 8 + 40, 0, 1, 0, 0.5f},
        {"last pixel of bar 3", E::LeftButtonDown, 109, 8 + 60, 0, 1, 3, 0.25f},
        {"one pixel left of the first bar", E::LeftButtonDown, 9, 8 + 40, 0, 1, -1, 0.0f},
        {"far left of the first bar", E::LeftButtonDown, -40, 8 + 40, 0, 1, -1, 0.0f},
        {"right of the last bar", E::LeftButtonDown, 110, 8 + 40, 0, 1, -1, 0.0f},
        {"above the top", E::LeftButtonDown, 10 + 60, 8 - 30, 0, 1, 2, 1.0f},
        {"below the bottom", E::LeftButtonDown, 10 + 60, 87 + 30, 0, 1, 2, 0.0f},
        {"right press", E::RightButtonDown, 10 + 80, 8 + 10, 0, 1, 3, 0.25f},
        {"drag with the left button", E::MouseMove, 10 + 55, 8 + 72, E::ModifierLeftButton, 1, 2, 0.1f},
        {"drag with the right button", E::MouseMove, 10 + 5, 8 + 72, E::ModifierRightButton, 1, 0, 0.25f},
        {"drag with both sets", E::MouseMove, 10 + 5, 8 + 72, E::ModifierLeftButton | E::ModifierRightButton, 1, 0,
         0.1f},
        {"move without a button", E::MouseMove, 10 + 30, 8 + 20, 0, 0, -1, 0.0f},
        {"release", E::LeftButtonUp, 10 + 30, 8 + 20, 0, 0, -1, 0.0f},
        {"middle press", E::MiddleButtonDown, 10 + 30, 8 + 20, 0, 0, -1, 0.0f},
        {"double click", E::LeftDoubleClick, 10 + 30, 8 + 20, 0, 0, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        values.fill(Sentinel);
        EXPECT_EQ(Send(*harmonics, c.kind, c.x, c.y, c.modifiers), c.used);
        for (int i = 0; i < 260; ++i)
            EXPECT_FLOAT_EQ(values[i], i == c.bar ? c.value : Sentinel) << "value " << i;
        // Every change posts one bar event; it is dropped here.
        EXPECT_EQ(harmonics->barEvent.GetQueuedCount(), 0);  // no handler bound: nothing queued
    }
}

TEST_F(BarGraph, ZoomedViewsPickTheBarAndValueUnderThePointer)
{
    count = 4;
    UseGeometry(Plot, View{0.5, 1.0, 0.25, 0.75});  // 200 pixels per unit wide, 160 high
    // x: floor((10 + 0.5 x 200) / 50) = 2; y: 1 - (0.25 + 40 / 160) = 0.5.
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 10 + 10, 8 + 40), 1);
    EXPECT_FLOAT_EQ(values[2], 0.5f);
    // One pixel left of the plot: the last column of bar 1, which the view hides.
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 10 - 1, 8), 1);
    EXPECT_FLOAT_EQ(values[1], 0.75f);
    // A custom range: the value spans minimum..maximum.
    harmonics->minimum = -1.0;
    harmonics->maximum = 3.0;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 10 + 80, 8 + 20), 1);
    EXPECT_FLOAT_EQ(values[3], 2.0f);  // 3 - 4 x 20 / 80
}

TEST_F(BarGraph, NoBarsOrTooNarrowBarsIgnoreEveryEvent)
{
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    for (const int32_t n : {0, -1, 51, 1000})
    {
        count = n;
        values.fill(Sentinel);
        for (const uint32_t kind : {KSystemEvent::LeftButtonDown, KSystemEvent::RightButtonDown})
            EXPECT_EQ(Send(*harmonics, kind, 10 + 40, 8 + 40), 0) << "count " << n;
        EXPECT_EQ(Send(*harmonics, KSystemEvent::MouseMove, 10 + 40, 8 + 40, KSystemEvent::ModifierLeftButton), 0);
        for (float v : values)
            ASSERT_EQ(v, Sentinel) << "count " << n;
    }
    // The owner's arrays missing: no bars.
    Harmonics detached;
    int32_t four = 4;
    detached.count = &four;
    EXPECT_EQ(Send(detached, KSystemEvent::LeftButtonDown, 10 + 40, 8 + 40), 0);
}

TEST_F(BarGraph, ACountBeyondTheArrayNeverWritesBehindIt)
{
    // 256 bars of 600 / 256 pixels; the owner says 300.
    UseGeometry(KRect{0, 0, 599, 99}, View{0.0, 1.0, 0.0, 1.0});
    count = 300;
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 599, 50), 1);
    EXPECT_EQ(values[255], 0.5f);  // the last of the 256 bars
    for (int i = 256; i < 260; ++i)
        EXPECT_EQ(values[i], Sentinel);

    stepCount = 40;  // the sequencer holds 32 steps
    UseGeometry(KRect{0, 0, 319, 99}, View{0.0, 1.0, 0.0, 1.0});
    EXPECT_EQ(Send(*sequence, KSystemEvent::LeftButtonDown, 319, 0), 1);
    EXPECT_EQ(steps[31], 1.0f);
    for (int i = 32; i < 36; ++i)
        EXPECT_EQ(steps[i], Sentinel);
}

TEST_F(BarGraph, TheBarEventArrivesPostedWithTheGraphAndTheIndex)
{
    count = 4;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    Recorder recorder;
    harmonics->OnBar().AddHandler(&recorder, &Recorder::OnBar);
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 10 + 60, 8 + 40), 1);
    // Not inside the handler: queued for the event processor.
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(harmonics->barEvent.GetQueuedCount(), 1);
    EXPECT_EQ(harmonics->barEvent.GetProcessor(), KGetEventProcessor());
    // A press outside the bars posts nothing.
    EXPECT_EQ(Send(*harmonics, KSystemEvent::LeftButtonDown, 9, 8 + 40), 1);
    EXPECT_EQ(harmonics->barEvent.GetQueuedCount(), 1);
    KGetEventProcessor()->ProcessEvents();
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].item, 2);
    EXPECT_EQ(recorder.got[0].source, harmonics.get());
    EXPECT_EQ(recorder.got[0].sender, editor);
}

// ---------------------------------------------------------------- the step sequencer

TEST_F(BarGraph, SetStepStampsTheKindAndPostsTheEditorsStepEvent)
{
    KStepSequencerGraphBase::StepKinds kinds{};
    KBarEvent stepEvent;
    Recorder recorder;
    stepEvent.AddHandler(&recorder, &Recorder::OnBar);
    stepCount = 8;
    struct Case
    {
        bool model;
        int32_t kind;
        bool editorEvent;
        bool stamped;
        bool posted;
    };
    const Case cases[] = {
        {true, 5, true, true, true},     // model, kind and editor
        {true, 5, false, true, false},   // no editor: stamped, nothing posted
        {true, -1, true, false, false},  // no kind chosen: neither
        {false, 5, true, false, false},  // no model: neither
        {true, 0, true, true, true},     // kind 0 is a kind
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " kind " << c.kind << " editor " << c.editorEvent);
        std::fill(std::begin(kinds), std::end(kinds), uint8_t(99));
        steps.fill(Sentinel);
        recorder.got.clear();
        sequence->stepKinds = c.model ? &kinds : nullptr;
        sequence->stampKind = c.kind;
        sequence->stepEvent = c.editorEvent ? &stepEvent : nullptr;
        sequence->SetStep(3, 0.625);
        EXPECT_EQ(steps[3], 0.625f);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(kinds[i], i == 3 && c.stamped ? uint8_t(c.kind) : uint8_t(99)) << "kind " << i;
        EXPECT_TRUE(recorder.got.empty());  // posted, not fired
        KGetEventProcessor()->ProcessEvents();
        ASSERT_EQ(recorder.got.size(), c.posted ? 1u : 0u);
        if (c.posted)
        {
            EXPECT_EQ(recorder.got[0].item, 3);
            EXPECT_EQ(recorder.got[0].source, sequence.get());
        }
    }
    // Outside the 32 steps nothing changes.
    sequence->stepKinds = &kinds;
    sequence->stampKind = 7;
    sequence->stepEvent = &stepEvent;
    std::fill(std::begin(kinds), std::end(kinds), uint8_t(99));
    steps.fill(Sentinel);
    for (const int32_t i : {-1, 32, 1000})
        sequence->SetStep(i, 0.5);
    for (float v : steps)
        EXPECT_EQ(v, Sentinel);
    for (uint8_t k : kinds)
        EXPECT_EQ(k, 99);
    EXPECT_EQ(stepEvent.GetQueuedCount(), 0);
}

TEST_F(BarGraph, EditingAStepGoesThroughSetStep)
{
    KStepSequencerGraphBase::StepKinds kinds{};
    KBarEvent stepEvent;
    Recorder steppedRecorder, barRecorder;
    stepEvent.AddHandler(&steppedRecorder, &Recorder::OnBar);
    sequence->OnBar().AddHandler(&barRecorder, &Recorder::OnBar);
    sequence->stepKinds = &kinds;
    sequence->stampKind = 12;
    sequence->stepEvent = &stepEvent;
    stepCount = 4;
    UseGeometry(Plot, View{0.0, 1.0, 0.0, 1.0});
    EXPECT_EQ(Send(*sequence, KSystemEvent::LeftButtonDown, 10 + 30, 8 + 60), 1);
    EXPECT_EQ(steps[1], 0.25f);
    EXPECT_EQ(kinds[1], 12);
    // A right press resets to the base value and stamps as well.
    sequence->baseValue = 0.5;
    EXPECT_EQ(Send(*sequence, KSystemEvent::RightButtonDown, 10 + 90, 8 + 60), 1);
    EXPECT_EQ(steps[3], 0.5f);
    EXPECT_EQ(kinds[3], 12);
    KGetEventProcessor()->ProcessEvents();
    ASSERT_EQ(steppedRecorder.got.size(), 2u);
    ASSERT_EQ(barRecorder.got.size(), 2u);
    EXPECT_EQ(steppedRecorder.got[0].item, 1);
    EXPECT_EQ(barRecorder.got[1].item, 3);
    EXPECT_EQ(barRecorder.got[1].source, sequence.get());
}

// ---------------------------------------------------------------- in an editor, through the window

TEST_F(BarGraph, PressesThroughTheWindowEditTheBars)
{
    count = 5;
    for (int i = 0; i < 5; ++i)
        values[i] = 0.5f;
    harmonics->baseValue = 0.125;
    Recorder recorder;
    harmonics->OnBar().AddHandler(&recorder, &Recorder::OnBar);
    editor->AddGraph(harmonics.get(), false);
    Relayout();
    const KRect plot = editor->plotRect;
    ASSERT_FALSE(plot.IsEmpty());
    const KPoint origin = WindowOrigin(editor);
    const Reference ref{plot, View{editor->viewXStart, editor->viewXEnd, editor->viewYStart, editor->viewYEnd}, 5, 0.0,
                        1.0};
    const double py = ref.Py();
    auto valueAt = [&](int y) { return std::clamp(1.0 - (editor->viewYStart + (y - plot.top) / py), 0.0, 1.0); };

    // A left press in bar 1 at a quarter of the height.
    const int x1 = (ref.Left(1) + ref.Right(1)) / 2;
    const int y1 = plot.top + int(plot.Height() / 4);
    Click(origin.x + x1, origin.y + y1);
    EXPECT_FLOAT_EQ(values[1], float(valueAt(y1)));
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].item, 1);

    // A left drag across bars 2 and 3, ending above the plot: bar 3 clamps to the maximum.
    const int x2 = (ref.Left(2) + ref.Right(2)) / 2;
    const int x3 = (ref.Left(3) + ref.Right(3)) / 2;
    Press(origin.x + x2, origin.y + plot.bottom - 2);
    Move(origin.x + x3, origin.y + plot.top - 3);
    Release(KTestWidgets::Left);
    EXPECT_FLOAT_EQ(values[2], float(valueAt(plot.bottom - 2)));
    EXPECT_EQ(values[3], 1.0f);

    // A right press on bar 4 gives the base value.
    const int x4 = (ref.Left(4) + ref.Right(4)) / 2;
    Click(origin.x + x4, origin.y + y1, KTestWidgets::Right);
    EXPECT_EQ(values[4], 0.125f);

    // Left of the first bar (inside the editor): nothing changes.
    if (plot.left >= 1)
    {
        const auto before = values;
        const size_t events = recorder.got.size();
        Click(origin.x + plot.left - 1, origin.y + y1);
        EXPECT_EQ(values, before);
        EXPECT_EQ(recorder.got.size(), events);
    }
    EXPECT_EQ(values[0], 0.5f);
}

TEST_F(BarGraph, ABarGraphInAnEditorLooksAsReviewed)
{
    count = 8;
    const float eight[8] = {0.9f, 0.75f, 0.6f, 0.45f, 0.3f, 0.5f, 0.15f, 1.0f};
    std::copy(std::begin(eight), std::end(eight), values.begin());
    harmonics->baseValue = 0.2;
    harmonics->color = 0xFF3060C0u;
    // The plot and its grid only: labels and zoomers are the editor's own business.
    for (const uint32_t option : {KGraphEditor::OptionShowZoomerX, KGraphEditor::OptionShowZoomerY,
                                  KGraphEditor::OptionBottomLabels, KGraphEditor::OptionLeftLabels})
        editor->SetOption(option, false);
    editor->AddGraph(harmonics.get(), false);
    Relayout();
    KBitmap shown = Picture(editor);
    KTestPictures::Check(shown, "ui/graphs", "bars-editor");
}

}  // namespace
