#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "KAnalyzerDisplayHost.h"
#include "common/KAllocationCounter.h"
#include "common/KTestPictures.h"
#include "graphics/KDrawerToKBitmap.h"
#include "plugin/KProcessState.h"

namespace
{
using KTestAnalyzerDisplay::Fixture;

const char* const Folder = "equalizer/analyserdisplay";

class AnalyzerDisplay : public Fixture
{
};

TEST_F(AnalyzerDisplay, ASineLiftsItsColumnOverThoseAnOctaveAway)
{
    SetUpEffect();
    Apply();
    MakeAnalyzerDisplay(400, 200);
    FeedSine(1000.0, 48000);
    Picture();
    KAnalyzerCurveGraph& curve = display->Curve(0, 0);
    ASSERT_TRUE(curve.HasFlags(KGraph::FlagVisible));
    const float at = curve.raw[PointOf(1000.0)];
    EXPECT_GT(at, 0.05f);
    EXPECT_GT(at, 100.0f * curve.raw[PointOf(500.0)]);
    EXPECT_GT(at, 100.0f * curve.raw[PointOf(2000.0)]);
    // The column on screen: the curve reaches higher at 1 kHz than an octave away.
    const double fraction = (std::log10(1000.0) - std::log10(20.0)) / 3.0;
    const double octave = std::log10(2.0) / 3.0;
    EXPECT_GT(curve.Sample(fraction), curve.Sample(fraction - octave) + 0.3f);
    EXPECT_GT(curve.Sample(fraction), curve.Sample(fraction + octave) + 0.3f);
}

TEST_F(AnalyzerDisplay, FramesAreAnalysedOnlyWithADisplayAndWhenHiddenOnlyIfAsked)
{
    SetUpEffect();
    Apply();
    KProcessState state;
    struct Case
    {
        bool display;
        bool hidden;
        uint8_t enableWhenHidden;
        bool analyses;
    } cases[] = {{false, false, 1, false}, {false, false, 0, false}, {false, true, 1, false},
                 {true, false, 0, true},   {true, true, 0, false},   {true, true, 1, true}};
    MakeAnalyzerDisplay(200, 100);
    for (const Case& c : cases)
    {
        if (c.display)
            display->AttachTo(editor);
        else
            display->Detach();
        state.trailing2 = c.hidden ? 0 : 1;
        effect->processState = &state;
        effect->analyzer.EnableWhenHidden = c.enableWhenHidden;
        const int64_t before = FramesAnalysed();
        FeedSine(440.0, 16384);
        EXPECT_EQ(FramesAnalysed() > before, c.analyses)
            << "display " << c.display << " hidden " << c.hidden << " when hidden " << int(c.enableWhenHidden);
    }
    effect->processState = nullptr;
}

TEST_F(AnalyzerDisplay, SonogramRingKeepsOneRowPerPixelRowAndReplacesTheOldest)
{
    SetUpEffect();
    effect->analyzer.SonogramEnabled = 1;
    Apply();
    MakeAnalyzerDisplay(300, 199);  // 200 pixel rows
    Picture();
    KAnalyzerSonogramGraph& sonogram = display->Sonogram();
    ASSERT_EQ(sonogram.RingSize(), 200);
    // 200 frames of 500 Hz, painted every few frames, then one with 5 kHz in it.
    int64_t frames = 0;
    const int64_t start = FramesAnalysed();
    while (FramesAnalysed() - start < 200)
    {
        FeedSine(500.0, 512);
        if (FramesAnalysed() - frames >= 50)
        {
            frames = FramesAnalysed();
            Picture();
        }
    }
    Picture();
    ASSERT_EQ(FramesAnalysed() - start, 200);
    EXPECT_EQ(sonogram.WritePosition(), 0);
    while (FramesAnalysed() - start < 201)
        FeedSine(5000.0, 512);
    Picture();
    EXPECT_EQ(sonogram.RingSize(), 200);
    EXPECT_EQ(sonogram.WritePosition(), 1);
    // Three more: the newest (slot 3) holds the tone, the oldest left (slot 4) does not.
    while (FramesAnalysed() - start < 204)
        FeedSine(5000.0, 512);
    Picture();
    EXPECT_EQ(sonogram.WritePosition(), 4);
    const int32_t high = PointOf(5000.0);
    EXPECT_GT(sonogram.Row(3)[high], 100.0f * sonogram.Row(4)[high]);
    EXPECT_EQ(sonogram.framesDropped.load(), 0);
}

TEST_F(AnalyzerDisplay, SonogramRendersOnlyNewRowsUnlessTheViewChanged)
{
    SetUpEffect();
    effect->analyzer.SonogramEnabled = 1;
    Apply();
    MakeAnalyzerDisplay(300, 99);
    Picture();
    KAnalyzerSonogramGraph& sonogram = display->Sonogram();
    Picture();
    const int64_t first = sonogram.rowsRendered;
    Picture();
    EXPECT_EQ(sonogram.rowsRendered, first);
    const int64_t start = FramesAnalysed();
    while (FramesAnalysed() - start < 3)
        FeedSine(500.0, 512);
    Picture();
    EXPECT_EQ(sonogram.rowsRendered, first + 3);
    Resize(300, 119);
    Picture();
    EXPECT_EQ(sonogram.rowsRendered, first + 3 + 120);
    effect->analyzer.Slope = 4.5;
    Picture();
    EXPECT_EQ(sonogram.rowsRendered, first + 3 + 240);
}

TEST_F(AnalyzerDisplay, SonogramShowsTheNewestRowAtTheBottom)
{
    SetUpEffect();
    effect->analyzer.Kinds[0].Enabled = 0;
    effect->analyzer.SonogramEnabled = 1;
    effect->analyzer.ResolutiondB = -90;
    Apply();
    MakeAnalyzerDisplay(160, 59);
    Picture();
    const int64_t start = FramesAnalysed();
    while (FramesAnalysed() - start < 30)
        FeedSine(200.0, 512);
    Picture();
    while (FramesAnalysed() - start < 45)
        FeedSine(4000.0, 512);
    KBitmap plot = PlotPicture();
    KTestPictures::Check(plot, Folder, "sonogram-newest-at-bottom");
    // Pixel columns of the two tones; the 4 kHz rows are the last fifteen.
    auto column = [&](double f) { return int32_t(std::lround(160.0 * (std::log10(f) - std::log10(20.0)) / 3.0)); };
    const uint32_t background = plot.At(5, 1);
    EXPECT_NE(plot.At(column(4000.0), 59), background);
    EXPECT_EQ(plot.At(column(4000.0), 59 - 20), plot.At(column(4000.0), 1));
    EXPECT_NE(plot.At(column(200.0), 59 - 20), plot.At(column(200.0), 59));
}

TEST_F(AnalyzerDisplay, TheAudioThreadNeverWaitsForAPaint)
{
    SetUpEffect();
    effect->analyzer.SonogramEnabled = 1;
    Apply();
    MakeAnalyzerDisplay(300, 99);
    Picture();

    // A graph that holds the paint (after the display's copies) until the audio blocks are done.
    struct HoldingGraph : KGraph
    {
        void Paint(KGraphEditor*, KDrawer*) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            held = true;
            changed.notify_all();
            released = changed.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, done = false, released = false;
    } holding;
    holding.flags = KGraph::FlagVisible;
    editor->AddGraph(&holding, false);

    std::thread audio([&] {
        {
            std::unique_lock<std::mutex> lock(holding.mutex);
            holding.changed.wait(lock, [&] { return holding.held; });
        }
        FeedSine(1000.0, 1000 * 512);
        std::lock_guard<std::mutex> lock(holding.mutex);
        holding.done = true;
        holding.changed.notify_all();
    });
    Picture();
    audio.join();
    editor->RemoveGraph(&holding);
    EXPECT_TRUE(holding.released) << "the audio blocks waited for the paint";
    EXPECT_GT(FramesAnalysed(), 400);
    // The sonogram queue filled up and then dropped frames: never waited, never grew.
    EXPECT_EQ(display->Sonogram().PendingCount(), 0);
    EXPECT_GT(display->Sonogram().framesDropped.load(), 0);
}

// A drawer that holds the paint at its first line (a curve) or its first blit (a sonogram row)
// until the audio side says it is done, or 60 s have passed.
class GatedDrawer : public KDrawerToKBitmap
{
public:
    enum Gate
    {
        AtLine,
        AtBlit
    };
    GatedDrawer(KBitmap* target, Gate gate) : KDrawerToKBitmap(target), gate(gate) {}
    void LineToF(const KPointF& point, KColor color, KColorOp op) override
    {
        if (gate == AtLine)
            Hold();
        KDrawerToKBitmap::LineToF(point, color, op);
    }
    void BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op) override
    {
        if (gate == AtBlit)
            Hold();
        KDrawerToKBitmap::BitBlt(dst, src, srcX, srcY, alpha, op);
    }
    // [audio side] Waits until the paint stands at the gate (false after 60 s).
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }

    bool held = false, released = false;

private:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (held)
            return;
        held = true;
        changed.notify_all();
        released = changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    }
    Gate gate;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

// A paint stopped inside a curve (at its line) and inside the sonogram (at its rows' blits):
// 1,000 audio blocks complete meanwhile, are analysed, and allocate nothing on the audio thread
// while the sonogram's queue stands full at 256 rows and drops the rest.
TEST_F(AnalyzerDisplay, PaintsHeldInACurveAndTheSonogramKeepNoBlockWaiting)
{
    SetUpEffect();
    effect->analyzer.Kinds[0].Peaks = 1;
    effect->analyzer.Kinds[0].ShowColorValues = 1;
    effect->analyzer.FFTSizePow = 12;
    effect->analyzer.SonogramEnabled = 1;
    Apply();
    MakeAnalyzerDisplay(300, 99);
    FeedSine(1000.0, 16384);
    Picture();
    KAnalyzerSonogramGraph& sonogram = display->Sonogram();
    ASSERT_EQ(sonogram.RingSize(), 100);
    ASSERT_TRUE(display->Curve(0, 0).HasFlags(KGraph::FlagVisible));

    struct Case
    {
        const char* where;
        GatedDrawer::Gate gate;
    } cases[] = {{"curve", GatedDrawer::AtLine}, {"sonogram", GatedDrawer::AtBlit}};
    for (const Case& c : cases)
    {
        KBitmap target;
        KDrawerToKBitmap::CreateBitmap(&target, editor->GetEffectiveWidth(), editor->GetEffectiveHeight());
        GatedDrawer drawer(&target, c.gate);
        // The copies under the analyser's lock, as the editor's paint makes them first.
        display->ComputeMaxLevel();
        const int64_t frames = FramesAnalysed();
        const int64_t dropped = sonogram.framesDropped.load();
        int64_t audioAllocations = -1;
        bool reachedGate = false;
        std::vector<float> left(512), right(512), outL(512), outR(512);
        std::thread audio([&] {
            reachedGate = drawer.WaitHeld();
            const int64_t before = KTestAllocations::ThreadCount();
            for (int32_t block = 0; block < 1000; ++block)
            {
                for (int32_t i = 0; i < 512; ++i)
                    left[size_t(i)] = right[size_t(i)] =
                        0.5f * float(std::sin(2.0 * 3.14159265358979 * 1000.0 * double(phase + i) /
                                              KTestAnalyzerDisplay::Rate));
                phase += 512;
                float* in[2] = {left.data(), right.data()};
                float* out[2] = {outL.data(), outR.data()};
                effect->Process(in, out, 512, 2);
            }
            audioAllocations = KTestAllocations::ThreadCount() - before;
            drawer.Open();
        });
        if (c.gate == GatedDrawer::AtLine)
            display->Curve(0, 0).Paint(editor, &drawer);
        else
            sonogram.Paint(editor, &drawer);
        drawer.Open();  // a paint that never reached its gate lets the audio side finish
        audio.join();
        ASSERT_TRUE(reachedGate) << c.where << ": the paint never reached its gate";
        EXPECT_TRUE(drawer.released) << c.where << ": the audio blocks waited for the paint";
        // 512000 samples at a hop of 1024 (4096 points, 4x overlap) make about 500 frames.
        EXPECT_GE(FramesAnalysed() - frames, 450) << c.where;
        EXPECT_EQ(sonogram.PendingCount(), KAnalyzerSonogramGraph::PendingCapacity) << c.where;
        EXPECT_GT(sonogram.framesDropped.load(), dropped) << c.where;
        if (KTestAllocations::Available())
        {
            EXPECT_EQ(audioAllocations, 0) << c.where;
        }
        Picture();
        EXPECT_EQ(sonogram.PendingCount(), 0) << c.where;
    }
}

// The editor's timer asks the effect for its periodic update; each asks the display for exactly
// one paint, however often the display has painted before; a new dB resolution moves the scale from
// inside the paint, which asks for one more paint at most, and then nothing.
TEST_F(AnalyzerDisplay, EveryTimerTickRepaintsTheDisplayOnce)
{
    SetUpEffect();
    Apply();
    MakeAnalyzerDisplay(200, 100);
    Pump();
    struct Step
    {
        const char* what;
        int32_t resolutiondB;  // 0: unchanged
        bool sonogram;
        bool picture;  // a full repaint of the window first
    } steps[] = {{"first tick", 0, false, false},           {"second tick", 0, false, false},
                 {"after a full repaint", 0, false, true},  {"new resolution", -60, false, false},
                 {"tick after it", 0, false, false},        {"sonogram on", 0, true, false},
                 {"sonogram, full repaint", 0, true, true}, {"resolution again", -120, true, false}};
    for (const Step& step : steps)
    {
        if (step.resolutiondB != 0 || step.sonogram != (effect->analyzer.SonogramEnabled != 0))
        {
            effect->analyzer.ResolutiondB = step.resolutiondB != 0 ? step.resolutiondB : effect->analyzer.ResolutiondB;
            effect->analyzer.SonogramEnabled = step.sonogram ? 1 : 0;
            Apply();
        }
        if (step.picture)
            Picture();
        FeedSine(1000.0, 2048);
        Pump();
        const int64_t before = display->paintCount;
        effect->ProcessUpdate();
        EXPECT_EQ(display->paintCount, before) << step.what << ": the tick only asks";
        Pump();
        const int64_t painted = display->paintCount - before;
        if (step.resolutiondB == 0)
            EXPECT_EQ(painted, 1) << step.what;
        else  // the scale moved inside the paint: the labels it drew are painted once more
            EXPECT_TRUE(painted == 1 || painted == 2) << step.what << ": " << painted << " paints";
        Pump();
        EXPECT_EQ(display->paintCount, before + painted) << step.what << ": a paint asks for no other";
    }
    EXPECT_EQ(editor->minY2, -120.0);
    // Without a display control, or with the analyser and the sonogram off, the tick asks nothing.
    effect->analyzer.Enabled = 0;
    effect->analyzer.SonogramEnabled = 0;
    Apply();
    Pump();
    const int64_t off = display->paintCount;
    effect->ProcessUpdate();
    Pump();
    EXPECT_EQ(display->paintCount, off);
}

// Audio blocks with the display attached, two curves shown and the sonogram queueing rows: the
// audio thread allocates nothing (the queue and the read rows were made when the sonogram was
// switched on).
TEST_F(AnalyzerDisplay, AudioBlocksWithTheDisplayAndSonogramAllocateNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    SetUpEffect();
    effect->analyzer.Kinds[1].Enabled = 1;
    effect->analyzer.SonogramEnabled = 1;
    Apply();
    MakeAnalyzerDisplay(300, 99);
    Picture();
    KAnalyzerSonogramGraph& sonogram = display->Sonogram();
    ASSERT_EQ(sonogram.RingSize(), 100);

    std::vector<float> left(512), right(512), outL(512), outR(512);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    auto blocks = [&](int32_t count) {
        for (int32_t b = 0; b < count; ++b)
        {
            for (int32_t i = 0; i < 512; ++i)
                left[size_t(i)] = right[size_t(i)] = 0.5f * float(std::sin(0.13 * double(phase + i)));
            phase += 512;
            effect->Process(in, out, 512, 2);
        }
    };
    // Every path once before counting (the first frames of each level), then a paint.
    blocks(64);
    Picture();
    const int64_t frames = FramesAnalysed();
    int64_t made = 0;
    {
        KTestAllocations::Scope scope;
        blocks(256);
        made = scope.Made();
    }
    EXPECT_EQ(made, 0);
    EXPECT_GT(FramesAnalysed() - frames, 100);
    EXPECT_GT(sonogram.PendingCount(), 100) << "the sonogram queued the frames";
    // The queue full: frames are dropped, still without allocating.
    {
        KTestAllocations::Scope scope;
        blocks(512);
        made = scope.Made();
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(sonogram.PendingCount(), KAnalyzerSonogramGraph::PendingCapacity);
    EXPECT_GT(sonogram.framesDropped.load(), 0);
    Picture();
    EXPECT_EQ(sonogram.PendingCount(), 0);
}

}  // namespace
