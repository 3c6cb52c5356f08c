// The automatic output gain job with a host of the test's: the order of the AGC calls around the
// 40 progress steps, the wait cursor, and a failure anywhere on the way, which must never leave
// the AGC measuring. The pauses are the test's too: each one moves the progress window's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestWidgetWindow.h"
#include "core/KException.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KOutputGainJob.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"

using KTestExceptions::MessageOf;

namespace
{

// The clock given to the progress window, in milliseconds. It moves only when a fake pause adds
// its length, so a job of forty pauses runs without real waiting.
uint64_t gNow = 0;
uint64_t FakeClock() { return gNow; }

// What happened, in order, as one line each.
std::vector<std::string> gCalls;
// The pause at which the test's pause raises (0: none).
int gFailAtPause = 0;
// Counts from 1, because the pause raises the number before comparing it with gFailAtPause. That
// leaves 0 free to mean no failure.
int gPauses = 0;

// The job does not hand out its window, so the tests look for it among the root windows. Null
// means that no progress window is open, or that there is no window system at all.
KProgressWindow* OpenProgressWindow()
{
    KWindows* windows = KGetWindows();
    if (windows == nullptr)
        return nullptr;
    for (KControl* root : windows->GetRootWindows())
        if (auto* progress = dynamic_cast<KProgressWindow*>(root))
            return progress;
    return nullptr;
}

// -1 is what the tests expect when no cursor is forced, so a missing window system answers -99 and
// cannot pass for that state.
int32_t ForcedCursor() { return KGetWindows() != nullptr ? KGetWindows()->GetForcedCursor() : -99; }

// The pause is logged and the clock moved before the failure is raised, so a pause that fails
// still appears in the log. The bar's value is read at that moment, or -1 without a window.
void FakePause(uint32_t milliseconds)
{
    ++gPauses;
    KProgressWindow* window = OpenProgressWindow();
    const double shown = window != nullptr ? window->GetBar(0)->GetValue() : -1.0;
    gCalls.push_back("pause " + std::to_string(milliseconds) + " at " + std::to_string(int(shown)));
    gNow += milliseconds;
    if (gPauses == gFailAtPause)
        KRaise("The pause failed.");
}

// Records the calls and changes nothing by itself: ToggleAGC leaves the running flag alone. The
// flag seen in a log line is therefore what the job had set before making the call.
class FakeHost : public KOutputGainJobHost
{
public:
    bool IsAGCRunning() const override { return running; }
    void SetAGCRunning(bool on) override { running = on; }
    void ToggleAGC() override
    {
        // Logged before the failure is raised, so the failing call is part of the expected lines
        // as well.
        gCalls.push_back(Describe("toggle"));
        if (failToggle)
            KRaise("The toggle failed.");
    }
    void StepAGC() override
    {
        gCalls.push_back(Describe("step"));
        if (failStep)
            KRaise("The step failed.");
    }
    KControl* GetEditorControl() override { return editor; }

    std::string Describe(const char* what) const
    {
        return std::string(what) + " running=" + (running ? "1" : "0") + " cursor=" + std::to_string(ForcedCursor()) +
               " window=" + (OpenProgressWindow() != nullptr ? "1" : "0");
    }

    bool running = false;
    bool failToggle = false;
    bool failStep = false;
    KControl* editor = nullptr;
};

class OutputGainJob : public KTestWidgets::Fixture
{
protected:
    // The base class comes first, since the editor window is made with its help. The previous
    // clock and pause are kept, because both are set globally and would otherwise leak into other
    // tests.
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        gNow = 5'000'000;
        gCalls.clear();
        gFailAtPause = 0;
        gPauses = 0;
        previousClock = KProgressWindow::SetClock(&FakeClock);
        previousSleep = KOutputGainJob::SetSleep(&FakePause);
        host.editor = Window(300, 200);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp, with the base class last.
        KOutputGainJob::SetSleep(previousSleep);
        KProgressWindow::SetClock(previousClock);
        KTestWidgets::Fixture::TearDown();
    }
    // The lines of a whole job from the first toggle to the last pause.
    static std::vector<std::string> Counted(int pauses)
    {
        // The flag is already on at the first toggle, while cursor and window come later.
        // Counted(2) gives this line, then "pause 100 at 1" and "pause 100 at 2".
        std::vector<std::string> lines{"toggle running=1 cursor=-1 window=0"};
        for (int i = 1; i <= pauses; ++i)
            lines.push_back("pause 100 at " + std::to_string(i));
        return lines;
    }
    // What a job leaves behind, whichever way it ended.
    void ExpectPutBack()
    {
        // Looks at the fixture's own host, and expects it idle. It does not suit a test that
        // starts with a measurement running or brings another host.
        EXPECT_FALSE(host.running);
        EXPECT_EQ(OpenProgressWindow(), nullptr);
        EXPECT_EQ(ForcedCursor(), -1);
    }

    FakeHost host;
    KProgressWindow::Clock previousClock = nullptr;
    KOutputGainJob::Sleep previousSleep = nullptr;
};

TEST_F(OutputGainJob, TogglesCountsFortyStepsStepsAndTogglesBack)
{
    // The second round runs with no editor control, which must not change the calls. The pointer
    // is put back right after the job.
    for (const bool withEditor : {true, false})
    {
        SCOPED_TRACE(withEditor);
        gCalls.clear();
        gPauses = 0;
        KControl* editor = host.editor;
        if (!withEditor)
            host.editor = nullptr;
        RunOutputGainJob(host);
        host.editor = editor;
        std::vector<std::string> want = Counted(40);
        // The step still runs under the wait cursor with the window open. Both are gone, and the
        // flag is off, before the AGC is toggled back.
        want.push_back("step running=1 cursor=1 window=1");
        want.push_back("toggle running=0 cursor=-1 window=0");
        EXPECT_EQ(gCalls, want);
        ExpectPutBack();
        // The clock starts at 5,000,000, a multiple of 4000, and is not reset between the rounds.
        // Each adds 40 * 100 = 4000, giving 5,004,000 and then 5,008,000.
        EXPECT_EQ(gNow % 4000, 0u) << "forty pauses of 100 ms";
    }
}

TEST_F(OutputGainJob, TheWindowShowsTheJobOverTheEditorWithoutCancel)
{
    struct Seen
    {
        // The defaults are the opposite of what is expected, so a reading that never happened
        // fails the checks.
        bool found = false, visible = false, cancelShown = true;
        KControl* owner = nullptr;
        std::string info, caption;
        double maximum = 0;
        int32_t levels = 0;
    };
    // Static because the lambda below is turned into a plain function pointer and so cannot
    // capture. The assignment after it clears what an earlier run in the same process left.
    static Seen seen;
    seen = Seen();
    KOutputGainJob::SetSleep(+[](uint32_t) {
        KProgressWindow* window = OpenProgressWindow();
        // The first pause that finds the window takes the readings, and later ones return at once.
        // The window is gone when the job ends, so its state has to be copied here.
        if (window == nullptr || seen.found)
            return;
        seen.found = true;
        seen.visible = window->GetVisibleFlag();
        seen.cancelShown = window->GetCancelButton()->GetVisibleFlag();
        seen.owner = window->GetOwnerWindow();
        seen.info = window->GetInfo(0)->GetContent().GetText().ToUTF8();
        seen.caption = window->GetCaption().ToUTF8();
        seen.maximum = window->GetBar(0)->GetMaximum();
        seen.levels = window->GetLevelCount();
    });
    RunOutputGainJob(host);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.visible);
    EXPECT_FALSE(seen.cancelShown);
    EXPECT_EQ(seen.owner, host.editor);
    EXPECT_EQ(seen.info, "Computing optimal output gain using AGC");
    EXPECT_EQ(seen.caption, "Wait please...");
    EXPECT_DOUBLE_EQ(seen.maximum, 40.0);
    EXPECT_EQ(seen.levels, 1);
    ExpectPutBack();
}

TEST_F(OutputGainJob, WhileAMeasurementRunsOnlyTheStepRuns)
{
    // With the flag already on, the job neither toggles nor opens a window nor pauses. It must
    // also leave the flag on, since the measurement belongs to someone else.
    host.running = true;
    RunOutputGainJob(host);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"step running=1 cursor=-1 window=0"}));
    EXPECT_TRUE(host.running) << "the measurement under way goes on";
    EXPECT_EQ(gPauses, 0);
}

TEST_F(OutputGainJob, AFailureOnTheWaySwitchesTheAGCBack)
{
    // Each row names the point of failure and the full log expected. After a failure in a pause or
    // in the step, the closing toggle follows with the flag off and the window closed.
    const struct
    {
        const char* name;
        int failAtPause;
        bool failStep, failToggle;
        const char* message;
        std::vector<std::string> calls;
    } cases[] = {
        {"in the tenth pause", 10, false, false, "The pause failed.",
         [] {
             auto lines = Counted(10);
             lines.push_back("toggle running=0 cursor=-1 window=0");
             return lines;
         }()},
        {"in the step", 0, true, false, "The step failed.",
         [] {
             auto lines = Counted(40);
             lines.push_back("step running=1 cursor=1 window=1");
             lines.push_back("toggle running=0 cursor=-1 window=0");
             return lines;
         }()},
        // The AGC never switched on: nothing to switch back, and no window.
        {"in the first toggle", 0, false, true, "The toggle failed.", {"toggle running=1 cursor=-1 window=0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCalls.clear();
        gPauses = 0;
        gFailAtPause = c.failAtPause;
        host.failStep = c.failStep;
        host.failToggle = c.failToggle;
        EXPECT_EQ(MessageOf([&] { RunOutputGainJob(host); }), c.message);
        // In the toggle row the log ends after one line, yet the flag must be off afterwards: the
        // job takes it back without toggling a second time.
        EXPECT_EQ(gCalls, c.calls);
        ExpectPutBack();
    }
}

TEST_F(OutputGainJob, AFailingToggleBackIsReportedAfterEverythingElseWasPutBack)
{
    // The first toggle passes, the one after the step fails.
    struct Host : FakeHost
    {
        // The base version logs the call first, so the second toggle is recorded before it fails.
        void ToggleAGC() override
        {
            FakeHost::ToggleAGC();
            if (++toggles == 2)
                KRaise("The second toggle failed.");
        }
        int toggles = 0;
    } failing;
    failing.editor = host.editor;
    EXPECT_EQ(MessageOf([&] { RunOutputGainJob(failing); }), "The second toggle failed.");
    // Checked by hand, because ExpectPutBack would look at the fixture's host and not at this one.
    EXPECT_FALSE(failing.running);
    EXPECT_EQ(OpenProgressWindow(), nullptr);
    EXPECT_EQ(ForcedCursor(), -1);
}

}  // namespace
