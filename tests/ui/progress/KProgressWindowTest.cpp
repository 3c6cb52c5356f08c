// The progress bar's percentage and repaints, and the progress window on a clock of the test's:
// nested levels, the statistics text, the pacing of repaints and message pumps, and cancelling.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "common/KTestExceptions.h"
#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"

using KTestExceptions::MessageOf;

namespace
{

// The time FakeClock reports, in milliseconds: adding 60'000 shows as one minute in the
// statistics. It stands still unless a test moves it, so elapsed times and the pacing of repaints
// come out exact on a machine of any speed.
uint64_t gNow = 0;
uint64_t FakeClock() { return gNow; }

class Progress : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        gNow = 1'000'000;
        // SetClock hands back the clock it replaces, and TearDown puts that one back. The fake
        // clock has to be in place before Open constructs a window, so that the window's start
        // time is read from it too.
        previousClock = KProgressWindow::SetClock(&FakeClock);
        main = Window(400, 300);
    }
    void TearDown() override
    {
        // The progress window goes first, while the fake clock is still installed and before the
        // base fixture tears down. The question handler and the clock are global to the process,
        // so leaving them set would carry over into later tests.
        window.reset();
        KSetQuestionHandler(nullptr);
        KProgressWindow::SetClock(previousClock);
        KTestWidgets::Fixture::TearDown();
    }
    KProgressWindow& Open(double minimum, double maximum, int32_t levels, bool cancellable = true)
    {
        // The minimum is passed a second time as the starting value, so a window opens at 0 %. The
        // new window is constructed before the assignment releases an earlier one, so a test that
        // opens several resets the member in between.
        window = std::make_unique<KProgressWindow>(KContentDataRef(KString("Working"), 24), main, minimum, maximum,
                                                   minimum, cancellable, levels, KString());
        window->Show(main);
        Pump();
        return *window;
    }
    std::string Statistics() { return window->GetStatistics()->GetContent().GetText().ToUTF8(); }
    int64_t Shown(int32_t level) { return KProgressBar::Percentage(window->GetBar(level)->GetPosition()); }

    KWindow* main = nullptr;
    std::unique_ptr<KProgressWindow> window;
    KProgressWindow::Clock previousClock = nullptr;
};

TEST(ProgressBar, ThePercentageIsRoundedHalfUp)
{
    // The pairs near the halves pin the rounding: 0.4 % shows 0 and 0.5 % shows 1, 99.4 % shows 99
    // and 99.5 % shows 100. The last pair shows that Percentage itself does not clamp: 1.5 gives
    // 150.
    const struct
    {
        double position;
        int64_t shown;
    } cases[] = {{0.0, 0}, {0.004, 0}, {0.005, 1}, {0.25, 25}, {0.994, 99}, {0.995, 100}, {1.0, 100}, {1.5, 150}};
    for (const auto& c : cases)
        EXPECT_EQ(KProgressBar::Percentage(c.position), c.shown) << c.position;
}

TEST_F(Progress, ABarNormalisesItsValueAndAnEmptyRangeShowsFull)
{
    auto* bar = new KProgressBar(main, KString("bar"), 10, 30);
    auto* empty = new KProgressBar(main, KString("empty"), 5, 5);
    Relayout();
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 0.0);
    bar->SetValue(15);
    // The position is the value's share of the range: (15 - 10) / (30 - 10) = 0.25. Normalize(40)
    // below gives (40 - 10) / 20 = 1.5 by the same rule.
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 0.25);
    EXPECT_DOUBLE_EQ(bar->Normalize(40), 1.5) << "not clamped";
    // From 5 to 5 the range has no width to divide by, so such a bar counts as finished instead of
    // giving an undefined fraction.
    EXPECT_EQ(KProgressBar::Percentage(empty->GetPosition()), 100);
    EXPECT_EQ(bar->GetStretchFlags(), 1);
}

TEST_F(Progress, ADescribedBarReadsItsRangeAndValue)
{
    Load("<w><progressbar id='a' mmin='10' mmax='20' value='15'/>"
         "<progressbar id='b' value='nan' mmax='inf'/><progressbar id='c'/></w>");
    auto* a = dynamic_cast<KProgressBar*>(Find("a"));
    auto* b = dynamic_cast<KProgressBar*>(Find("b"));
    auto* c = dynamic_cast<KProgressBar*>(Find("c"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // (15 - 10) / (20 - 10) = 0.5, so all three attributes were read.
    EXPECT_DOUBLE_EQ(a->GetPosition(), 0.5);
    // What is no finite number keeps the element's defaults (0 to 100, at 0).
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(b->GetMaximum(), 100.0);
    EXPECT_DOUBLE_EQ(c->GetPosition(), 0.0);
}

TEST_F(Progress, LevelsShownAreClampedToOneToFour)
{
    KProgressWindow& w = Open(0, 10, 2);
    // Asking for 0 levels still shows one, and asking for 7 shows four. All MaxLevels bars and
    // infos exist whatever the count is; SetLevelCount only changes which of them are visible.
    for (const auto& [asked, shown] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{3, 3}, std::pair{7, 4}})
    {
        SCOPED_TRACE(asked);
        w.SetLevelCount(asked);
        EXPECT_EQ(w.GetLevelCount(), shown);
        for (int32_t i = 0; i < KProgressWindow::MaxLevels; ++i)
        {
            EXPECT_EQ(w.GetBar(i)->GetVisibleFlag(), i < shown);
            EXPECT_EQ(w.GetInfo(i)->GetVisibleFlag(), i < shown);
        }
    }
}

TEST_F(Progress, AFinishedInnerLevelAddsOneStepToTheLevelAbove)
{
    KProgressWindow& w = Open(0, 10, 2);
    w.SetProgress(3, 0);
    w.SetProgress(5, 1);
    // A level's share of its own range counts as that fraction of one step above. Level 1 is at 5
    // of 10, half a step, so level 0 shows (3 + 0.5) / 10 = 35 %.
    EXPECT_EQ(Shown(0), 35);
    EXPECT_EQ(Shown(1), 50);
    // Setting level 0 starts the deeper level over.
    w.SetProgress(4, 0);
    EXPECT_EQ(Shown(1), 0);
    EXPECT_EQ(Shown(0), 40);
    // Above the maximum: 100 %, and adding changes nothing more.
    w.SetProgress(25, 0);
    EXPECT_EQ(Shown(0), 100);
    w.AddProgress(1, 0);
    EXPECT_EQ(Shown(0), 100);
    // The stored value itself stops at the maximum: the 25 became 10, and the added 1 did not push
    // it further.
    EXPECT_DOUBLE_EQ(w.GetBar(0)->GetValue(), 10.0);
}

TEST_F(Progress, TheStatisticsTellElapsedEstimatedAndRemaining)
{
    KProgressWindow& w = Open(0, 100, 1);
    EXPECT_EQ(Statistics(), "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: ") << "before any progress";
    gNow += 60'000;
    w.SetProgress(25, 0);
    // One minute for 25 % makes 60 s / 0.25 = 240 s for the whole, and 240 s - 60 s = 180 s are
    // left.
    EXPECT_EQ(Statistics(), "Elapsed: 1 min, 0 sec\nEstimated: 4 min, 0 sec\nRemaining: 3 min, 0 sec");
    // Back at the minimum the timing starts again, and nothing is estimated at 0 %.
    w.SetProgress(0, 0);
    // 90'000 seconds are 25 hours, enough for the text to change from minutes and seconds to days
    // and hours. Moving the clock alone rebuilds nothing, hence the UpdateText call.
    gNow += 90'000'000;
    w.UpdateText();
    EXPECT_EQ(Statistics(), "Elapsed: 1 days, 1 hours\nEstimated: \nRemaining: ");
    // The timer tick rebuilds the text too.
    gNow += 3'600'000;
    w.OnTimer();
    EXPECT_EQ(Statistics(), "Elapsed: 1 days, 2 hours\nEstimated: \nRemaining: ");
}

// A posted event runs only when somebody pumps: the clock times at which it ran are the pumps.
class PumpRecorder : public KEventTarget
{
public:
    PumpRecorder() { marker.AddHandler(this, &PumpRecorder::OnMarker); }
    void Post() { marker.Post(KOnNotifyParams{}); }
    // A set keeps one entry for each clock time, however many queued events a single pump runs.
    void OnMarker(KOnNotifyParams*) { times.insert(gNow); }
    KEvent<KOnNotifyParams> marker;
    std::set<uint64_t> times;
};

TEST_F(Progress, RepaintsAndPumpsComeAtMostEvery100Milliseconds)
{
    KProgressWindow& w = Open(0, 1000, 1);
    PumpRecorder pumps;
    const uint64_t start = gNow;
    for (int32_t i = 1; i <= 100; ++i)
    {
        // The event is posted before SetProgress, so if that call pumps, the handler runs inside
        // it and records the current time. 100 steps of 10 ms cover 1000 ms, which leaves room for
        // about ten pumps.
        gNow += 10;
        pumps.Post();
        w.SetProgress(i, 0);
    }
    Pump();
    pumps.times.erase(gNow);  // the test's own last pump
    EXPECT_GE(pumps.times.size(), 9u);
    EXPECT_LE(pumps.times.size(), 11u);
    // Times are measured from start, the moment the window was opened, so a pump at start + 130
    // would leave 30 and fail.
    for (uint64_t t : pumps.times)
        EXPECT_EQ((t - start) % 100, 0u) << "a pump between two 100 ms marks: " << t - start;
}

TEST_F(Progress, CancelAsksAndTheNextCallRaises)
{
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes);
        // The unary plus turns each lambda into a plain function pointer. Two different lambda
        // types could not be the two branches of one conditional expression.
        KSetQuestionHandler(yes ? +[](const KString&, KControl*, int32_t flags, const KString&) {
            EXPECT_EQ(flags & 1, 0) << "No is the default";
            return true;
        }
                                : +[](const KString&, KControl*, int32_t, const KString&) { return false; });
        KProgressWindow& w = Open(0, 10, 1);
        bool callersFlag = false;
        w.SetCancelFlag(&callersFlag);
        w.AddProgress(1, 0);
        w.GetCancelButton()->OnButtonClick().Fire(KOnClickParams{});
        Pump();
        EXPECT_EQ(callersFlag, yes);
        EXPECT_EQ(w.IsCancelled(), yes);
        // The click only records the cancellation; the exception comes out of the next progress
        // call, in the code doing the work. After a No the same call returns normally and the
        // message is empty.
        const std::string message = MessageOf([&] { w.AddProgress(1, 0); });
        EXPECT_EQ(message, yes ? "Processing has been cancelled." : "");
        // The window was given the address of callersFlag, which ends with this pass of the loop,
        // so the window has to go first.
        window.reset();
    }
}

TEST_F(Progress, AWorkersProgressArrivesOnTheUserInterfaceThread)
{
    KProgressWindow& w = Open(0, 1000, 2);
    std::thread worker([&w] {
        for (int32_t i = 1; i <= 1000; ++i)
        {
            w.PostProgress(i, 0);
            w.PostProgress(i % 10, 1);
        }
    });
    // The worker has finished before anything pumps, so all 2000 posted values are still waiting
    // when the bar is checked.
    worker.join();
    // Nothing changed off the user-interface thread; the latest values arrive with the next pass.
    EXPECT_EQ(Shown(0), 0);
    Pump();
    EXPECT_DOUBLE_EQ(w.GetBar(0)->GetValue(), 1000.0);
    EXPECT_EQ(Shown(0), 100);
    // The last value posted for level 1 is 1000 % 10 = 0.
    EXPECT_DOUBLE_EQ(w.GetBar(1)->GetValue(), 0.0);

    // Once the user confirmed Cancel, the worker sees it and posted values change nothing.
    KSetQuestionHandler(+[](const KString&, KControl*, int32_t, const KString&) { return true; });
    // A known value below the 500 posted later, so that a post taking effect after the
    // cancellation would show.
    w.SetProgress(10, 0);
    w.GetCancelButton()->OnButtonClick().Fire(KOnClickParams{});
    Pump();
    bool seen = false;
    std::thread second([&] {
        seen = w.IsCancelRequested();
        w.PostProgress(500, 0);
    });
    // The join orders the worker's write to seen before the read below, so a plain bool is enough.
    second.join();
    Pump();
    EXPECT_TRUE(seen);
    EXPECT_DOUBLE_EQ(w.GetBar(0)->GetValue(), 10.0);
}

TEST_F(Progress, WithoutCancelTheButtonIsHiddenAndTheCaptionIsTheDefault)
{
    KProgressWindow& w = Open(0, 40, 1, false);
    EXPECT_FALSE(w.GetCancelButton()->GetVisibleFlag());
    // Open passes an empty caption, and the window puts its own text in its place.
    EXPECT_EQ(w.GetCaption().ToUTF8(), "Wait please...");
}

}  // namespace
