// Network jobs started from the user-interface thread: the result and the job's exception come
// back to the caller, the thread keeps handling its messages (posted steps, repaints, events
// posted by the worker) while the job waits, and the job's cancel flag follows the progress
// window's confirmed Cancel and a stop of the worker. Each case runs on a worker of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/KTestExceptions.h"
#include "common/KTestModalFixture.h"
#include "common/KTestUIThreadCall.h"
#include "core/KEvent.h"
#include "core/KException.h"
#include "io/KNetWorker.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"

using KTestExceptions::MessageOf;
using KTestExceptions::Raised;

namespace
{

using Cancel = const std::atomic<bool>&;

// Waits on the worker until the condition holds; false after 10 s, so a thread that never
// answers fails the test instead of hanging it.
template <class Condition>
bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string InfoText(KProgressWindow* window) { return window->GetInfo(0)->GetContent().GetText().ToUTF8(); }

bool gAnswer = false;
int gQuestions = 0;
std::atomic<bool> gAnswered{false};
bool Answer(const KString&, KControl*, int32_t, const KString&)
{
    ++gQuestions;
    gAnswered = true;
    return gAnswer;
}

class NetworkJob : public KTestModal::Fixture
{
protected:
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        previousWorker = KNetworkJob::SetWorker(&worker);
        previousQuestion = KSetQuestionHandler(&Answer);
        gQuestions = 0;
    }
    void TearDown() override
    {
        worker.Stop();
        KNetworkJob::SetWorker(previousWorker);
        KSetQuestionHandler(previousQuestion);
        KTestModal::Fixture::TearDown();
    }
    // Runs the job with the steps armed; they run inside the wait, as the window's messages do.
    // With a progress window the steps wait until it is on the screen: the window pumps messages
    // while it is being built.
    void RunWithSteps(StepList steps, const std::function<void(Cancel)>& job, const KString& text,
                      KProgressWindow* window = nullptr)
    {
        std::function<bool()> ready;
        if (!text.IsEmpty() || window != nullptr)
            ready = [this] {
                auto* shown = KTestModal::ShownRoot<KProgressWindow>();
                return shown != nullptr && system->IsVisible(shown);
            };
        script->Start(std::move(steps), nullptr, ready);
        struct Disarm
        {
            KTestModal::Script& script;
            ~Disarm() { script.Stop(); }
        } disarm{*script};
        KRunNetworkJob(job, TheWindow(), text, window);
    }

    KNetWorker worker;
    KNetWorker* previousWorker = nullptr;
    KQuestionHandler previousQuestion = nullptr;
};

TEST_F(NetworkJob, TheJobRunsOnTheWorkerAndItsResultIsThereOnReturn)
{
    std::thread::id ranOn;
    int result = 0;
    KRunNetworkJob(
        [&](Cancel cancel) {
            ranOn = std::this_thread::get_id();
            EXPECT_FALSE(cancel.load());
            result = 42;
        },
        TheWindow(), KString());
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr) << "no text, no window";
}

TEST_F(NetworkJob, TheJobsExceptionIsRaisedAgainUnchanged)
{
    const struct
    {
        const char* message;
        int32_t code;
    } cases[] = {{"Could not connect to server.", KException::Network},
                 {"HTTP reply body too long.", KException::HTTP},
                 {"Something general", KException::General}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        const KException raised = Raised([&] {
            KRunNetworkJob([&](Cancel) { throw KException(KString(c.message), c.code); }, TheWindow(),
                           KString("Working"));
        });
        EXPECT_EQ(raised.GetMessage().ToUTF8(), c.message);
        EXPECT_EQ(raised.GetCode(), c.code);
        EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr) << "the window went with the job";
    }
    // Other exceptions pass through as well.
    EXPECT_THROW(KRunNetworkJob([](Cancel) { throw std::runtime_error("other"); }, TheWindow(), KString()),
                 std::runtime_error);
}

// Counts its paints.
class PaintCounter : public KControl
{
public:
    using KControl::KControl;
    void Paint(KDrawer* drawer) override
    {
        ++paints;
        KControl::Paint(drawer);
    }
    std::atomic<int> paints{0};
};

TEST_F(NetworkJob, TheThreadKeepsHandlingItsMessagesWhileTheJobWaits)
{
    auto* counter = new PaintCounter(TheWindow(), KString("counter"));
    Relayout();
    const int paintsBefore = counter->paints.load();

    std::atomic<bool> stepRan{false};
    std::thread::id stepThread, eventThread;
    KTestUI::ThreadCall fromWorker([&] { eventThread = std::this_thread::get_id(); });

    RunWithSteps(
        {[&] {
            stepThread = std::this_thread::get_id();
            counter->Invalidate();
            stepRan = true;
        }},
        [&](Cancel) {
            // Each of these waits for the user-interface thread: a blocked thread fails them.
            ASSERT_TRUE(WaitUntil([&] { return stepRan.load(); })) << "the posted step never ran";
            ASSERT_TRUE(WaitUntil([&] { return counter->paints.load() > paintsBefore; }))
                << "the invalidated control was never painted";
            ASSERT_TRUE(fromWorker.PostAndWait()) << "the worker's event never ran";
        },
        KString());
    EXPECT_EQ(stepThread, std::this_thread::get_id());
    EXPECT_EQ(eventThread, std::this_thread::get_id());
    EXPECT_GT(counter->paints.load(), paintsBefore);
}

TEST_F(NetworkJob, TheProgressWindowShowsTheTextWhileTheJobRuns)
{
    std::string shownText;
    KWin::Rect onScreen;
    std::atomic<bool> seen{false};
    RunWithSteps(
        {[&] {
            auto* window = KTestModal::ShownRoot<KProgressWindow>();
            ASSERT_NE(window, nullptr);
            shownText = InfoText(window);
            onScreen = headless->GetWindowRect(system->GetHandle(window));
            EXPECT_TRUE(window->GetCancelButton()->GetVisibleFlag());
            seen = true;
        }},
        [&](Cancel) { ASSERT_TRUE(WaitUntil([&] { return seen.load(); })); }, KString("Fetching the list"));
    EXPECT_EQ(shownText, "Fetching the list");
    // The system window has the size of the content, not the one pixel it is made with.
    EXPECT_GT(onScreen.right - onScreen.left, 100);
    EXPECT_GT(onScreen.bottom - onScreen.top, 50);
    EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr);
}

TEST_F(NetworkJob, CancelAsksAndAConfirmedCancelReachesTheJob)
{
    for (const bool yes : {true, false})
    {
        SCOPED_TRACE(yes);
        gAnswer = yes;
        gQuestions = 0;
        gAnswered = false;
        // The job, once it runs, has the user click Cancel of the window that shows.
        KTestUI::ThreadCall click([this] {
            auto* window = KTestModal::ShownRoot<KProgressWindow>();
            ASSERT_NE(window, nullptr);
            ClickAt(Centre(window->GetCancelButton()));
        });
        std::atomic<bool> sawCancel{false};
        const std::string message = MessageOf([&] {
            KRunNetworkJob(
                [&](Cancel cancel) {
                    click.Post();
                    // A refused cancel lets the job end by itself once the question was answered.
                    if (yes)
                        WaitUntil([&] { return cancel.load(); });
                    else
                        WaitUntil([&] { return gAnswered.load(); });
                    sawCancel = cancel.load();
                },
                TheWindow(), KString("Sending"));
        });
        EXPECT_EQ(gQuestions, 1);
        EXPECT_EQ(sawCancel.load(), yes);
        EXPECT_EQ(message, yes ? "Processing has been cancelled." : "");
        EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr);
        Pump();
        WaitQuiet();
    }
}

TEST_F(NetworkJob, AGivenWindowShowsTheTextAndStaysOpen)
{
    auto window = std::make_unique<KProgressWindow>(
        KContentDataRef(KString("First"), KContentDataRef::ValueDisplayWord), TheWindow(), 0, 5, 0, true, 1, KString());
    window->FitToContent();
    window->Show(TheWindow());
    Pump();
    std::string during;
    std::atomic<bool> seen{false};
    RunWithSteps(
        {[&] {
            during = InfoText(window.get());
            EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), window.get()) << "no second window";
            seen = true;
        }},
        [&](Cancel) { ASSERT_TRUE(WaitUntil([&] { return seen.load(); })); }, KString("Second"), window.get());
    EXPECT_EQ(during, "Second");
    EXPECT_TRUE(window->GetShownFlag());

    // An empty text leaves the window's text alone; its Cancel still reaches the job.
    gAnswer = true;
    KTestUI::ThreadCall click([&] { ClickAt(Centre(window->GetCancelButton())); });
    std::atomic<bool> sawCancel{false};
    const std::string message = MessageOf([&] {
        KRunNetworkJob(
            [&](Cancel cancel) {
                click.Post();
                sawCancel = WaitUntil([&] { return cancel.load(); });
            },
            TheWindow(), KString(), window.get());
    });
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(message, "Processing has been cancelled.");
    EXPECT_EQ(InfoText(window.get()), "Second");
    window.reset();
    Pump();
}

TEST_F(NetworkJob, AStopOfTheWorkerCancelsTheRunningJob)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::thread stopper([&] {
        WaitUntil([&] { return started.load(); });
        worker.Stop();
    });
    const std::string message = MessageOf([&] {
        KRunNetworkJob(
            [&](Cancel cancel) {
                started = true;
                sawCancel = WaitUntil([&] { return cancel.load(); });
            },
            TheWindow(), KString("Waiting"));
    });
    stopper.join();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(message, "Processing has been cancelled.");

    // A stopped worker takes no more jobs: the next one never runs and raises the same.
    bool ran = false;
    EXPECT_EQ(MessageOf([&] { KRunNetworkJob([&](Cancel) { ran = true; }, TheWindow(), KString()); }),
              "Processing has been cancelled.");
    EXPECT_FALSE(ran);
}

TEST_F(NetworkJob, AJobQueuedBehindAnotherRunsAfterIt)
{
    // A job of someone else's holds the worker; ours waits its turn and then runs.
    std::atomic<bool> release{false};
    std::atomic<int> order{0};
    int firstDone = 0, oursRan = 0;
    worker.Post([&](const std::atomic<bool>&) {
        WaitUntil([&] { return release.load(); });
        firstDone = ++order;
    });
    RunWithSteps(
        {[&] { release = true; }}, [&](Cancel) { oursRan = ++order; }, KString());
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(oursRan, 2);
}

// Off the window system (a thread of its own, no windows) the call just waits for the job.
TEST(NetworkJobWithoutWindows, TheCallWaitsAndCarriesResultAndException)
{
    KNetWorker worker;
    KNetWorker* previous = KNetworkJob::SetWorker(&worker);
    int result = 0;
    KRunNetworkJob([&](Cancel) { result = 7; }, nullptr, KString());
    EXPECT_EQ(result, 7);
    EXPECT_EQ(MessageOf([] { KRunNetworkJob([](Cancel) { KRaise(KString("Refused")); }, nullptr, KString()); }),
              "Refused");

    std::atomic<bool> started{false};
    std::thread stopper([&] {
        WaitUntil([&] { return started.load(); });
        worker.Stop();
    });
    EXPECT_EQ(MessageOf([&] {
                  KRunNetworkJob(
                      [&](Cancel cancel) {
                          started = true;
                          WaitUntil([&] { return cancel.load(); });
                      },
                      nullptr, KString());
              }),
              "Processing has been cancelled.");
    stopper.join();
    KNetworkJob::SetWorker(previous);
}

}  // namespace
