// The window manager: one per process however many plug-in instances open editors, its two
// threads started and joined, waking the user-interface thread from elsewhere, the quiet period
// after hiding, and the cross-thread calls of the window system under load.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "KWindowTestSupport.h"
#include "common/KAllocationCounter.h"
#include "common/KTestHome.h"
#include "core/KControlInvalidator.h"
#include "core/KEventProcessor.h"
#include "plugin/KPlugin.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KPlainStyle.h"

using namespace KWindowTest;

namespace
{

// Counts the entries of /proc/self/task, where Linux keeps one directory per live thread of the
// process. The entries "." and ".." are skipped by their first character. If the directory cannot
// be opened the answer is 0.
int ThreadCount()
{
    int n = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
            n += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return n;
}

// A joined thread's entry can stay in /proc/self/task for a moment after the join returns: wait
// (boundedly) for the count to reach what is expected, and answer the last count read.
int ThreadCountReaching(int expected)
{
    int n = ThreadCount();
    // A match returns at once; otherwise up to 1000 sleeps of one millisecond follow, so about a
    // second at least. A timeout is not reported here: the caller compares the returned count with
    // the same number, so the failed expectation prints the count that was really there.
    for (int i = 0; i < 1000 && n != expected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = ThreadCount();
    }
    return n;
}

// The count once the threads that are ending have gone: it must hold still for a while.
int SettledThreadCount()
{
    int n = ThreadCount();
    // Counts equal readings in a row, and a change starts the count again. Readings of 3, 3, 2
    // take stable to 1 and back to 0 with n now 2, after which 20 more readings of 2 end the loop.
    for (int stable = 0, i = 0; stable < 20 && i < 1000; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int m = ThreadCount();
        stable = m == n ? stable + 1 : 0;
        n = m;
    }
    return n;
}

std::unique_ptr<KWin::System> MakeHeadless() { return std::make_unique<KWin::HeadlessSystem>(); }

KModule* MakeWindowsModule() { return new KWindowsModule(); }

// Counts the repaints an invalidator asks for.
class CountingTarget : public KInvalidationTarget
{
public:
    void InvalidateRect(const KRect& rect) override
    {
        ++count;
        last = rect;
    }
    int count = 0;
    // Right and bottom lie one below left and top, so the rectangle covers nothing until the first
    // call replaces it.
    KRect last{0, 0, -1, -1};
};

// A window manager over a headless layer that the test drives; the test thread is the
// user-interface thread.
class WindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TheJournal() = Journal{};
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        // Taken before the move, which leaves the local pointer null. It stays usable only as long
        // as the window system keeps the layer.
        headless = layer.get();
        system = new KWindowSystemMSWindows(std::move(layer));
        system->SetWindowProcedure(&TestWindowProc);
        CurrentSystem() = system;
        // The baseline is read before Start, so that the manager's own threads appear as a
        // difference from it.
        threadsBefore = SettledThreadCount();
    }
    void TearDown() override
    {
        // The controls go first, while the manager and the window system they were registered with
        // still exist. The manager then takes the system with it, and the global pointer is
        // cleared so that it does not outlive what it pointed to.
        roots.clear();
        windows.reset();
        CurrentSystem() = nullptr;
    }
    // Left to each test so that it can set things up before the manager's threads run. From here
    // on the manager owns the system.
    void Start() { windows = std::make_unique<KWindows>(nullptr, nullptr, system); }
    // Needs Start first, because the new control is registered with the manager. The control is
    // owned by roots; the window is a 20 by 20 square at the origin.
    TestControl* MakeRoot(const KString& id)
    {
        auto* control = new TestControl(nullptr, id);
        roots.emplace_back(control);
        control->SetSizeFields(20, 20);
        control->SetSystemWindowFlag(true);
        system->CreateWindow(control, id, true, KPoint{0, 0}, 20, 20, 0);
        windows->AddRootWindow(control);
        return control;
    }
    // Waits for the next message (no clock: the message is the latch).
    KWin::Message NextMessage()
    {
        KWin::Message message;
        EXPECT_TRUE(headless->GetMessage(message));
        return message;
    }

    KWin::HeadlessSystem* headless = nullptr;
    KWindowSystemMSWindows* system = nullptr;  // owned by the manager once started
    std::unique_ptr<KWindows> windows;
    std::vector<std::unique_ptr<KControl>> roots;
    int threadsBefore = 0;
};

TEST(WindowManagerGlobal, TwoInstancesMakeOneManagerAndTheLastReleaseJoinsItsThreads)
{
    KTestHome::PrivateHome home;
    KReleaseModuleInstance();
    // Both factories are replaced before the first instance is added, so that the module and the
    // window system made from then on are the test's own. The previous ones are kept and put back
    // at the end, since they are process-wide.
    KModuleFactory previousFactory = KSetModuleFactory(&MakeWindowsModule);
    KWindowSystemMSWindows::LayerFactory previousLayer = KWindowSystemMSWindows::SetLayerFactory(&MakeHeadless);
    // A thread sanitizer starts a helper thread of its own with the first thread of a program.
    std::thread([] {}).join();
    const int threadsBefore = SettledThreadCount();

    KAddModuleInstance(KModuleRoadVST2);
    KAddModuleInstance(KModuleRoadVST3);
    ASSERT_TRUE(InitializeKWindows());
    KWindows* first = KGetWindows();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOwner(), KGetModule());
    // Without a style of its own the manager paints with the plain style and its renderer.
    ASSERT_NE(dynamic_cast<KPlainStyle*>(first->GetDefaultStyle()), nullptr);
    EXPECT_NE(first->GetDefaultStyle()->GetRenderer(nullptr), nullptr);
    EXPECT_EQ(ThreadCountReaching(threadsBefore + 2), threadsBefore + 2) << "the force-execute and invalidator threads";
    // A second initialisation succeeds without building anything: the pointer and the thread count
    // stay as they were.
    ASSERT_TRUE(InitializeKWindows());
    EXPECT_EQ(KGetWindows(), first);
    EXPECT_EQ(ThreadCountReaching(threadsBefore + 2), threadsBefore + 2);
    EXPECT_TRUE(dynamic_cast<KWindowsModule*>(KGetModule())->OwnsWindowManager());

    // The module's services: a loaded library adopts the manager handed to it.
    KPluginCallArgs args;
    KWindowsNotification::Set(args, first);
    EXPECT_EQ(KGetModule()->CallService("KWindowsConfiguration", &args), 0);
    EXPECT_EQ(KGetWindows(), first);

    // Two instances were added, so the first removal leaves one and the manager stays. The second
    // removal leaves none, and the manager goes with the module.
    KRemoveModuleInstance(KModuleRoadVST2);
    EXPECT_EQ(KGetWindows(), first) << "closing one instance leaves the manager";
    KRemoveModuleInstance(KModuleRoadVST3);
    EXPECT_EQ(KGetWindows(), nullptr);
    EXPECT_EQ(ThreadCountReaching(threadsBefore), threadsBefore) << "both threads were joined";

    KWindowSystemMSWindows::SetLayerFactory(previousLayer);
    KSetModuleFactory(previousFactory);
}

TEST(WindowManagerGlobal, InitializeWithoutAWindowModuleFails)
{
    // Drops a module that an earlier test in the same process may have left, so that there is none
    // to own a manager.
    KReleaseModuleInstance();
    EXPECT_FALSE(InitializeKWindows());
    EXPECT_EQ(KGetWindows(), nullptr);
}

TEST(WindowManagerGlobal, DocumentationIsReadByPlainNameFromTheSharedDocumentationFolder)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    const std::string kelvane = home.Data() + "/Kelvane";
    std::filesystem::create_directories(kelvane + "/DocEffects");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the module reads it.
    std::ofstream(kelvane + "/DocEffects/Gain.txt") << "Gain help";
    // Lies one level above DocEffects, exactly where "../Secret" leads. An empty answer for that
    // name therefore means that it was refused, not that the file was missing.
    std::ofstream(kelvane + "/Secret.txt") << "not documentation";
    KWindowsModule module;
    module.SetDocumentationFolderName("DocEffects");
    // The name comes without its extension: "Gain" finds Gain.txt. A refused name and a missing
    // file give the same empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"Gain", "Gain help"}, {"Missing", ""}, {"../Secret", ""}, {"DocEffects/../../Secret", ""},
        {"..\\Secret", ""},    {".hidden", ""}, {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(module.LoadDocumentation(KString(name)).ToUTF8(), expected) << name;
}

TEST(WindowManagerGlobal, TheGlobalConfigurationLiesInTheUsersDataFolder)
{
    KTestHome::PrivateHome home;
    const KString path = KGlobalConfigurationFileName();
    const std::string text = path.ToUTF8();
    EXPECT_NE(text.find("Kelvane"), std::string::npos);
    // The expected ending has 24 characters: the slash, 19 for the name and 4 for the extension.
    EXPECT_EQ(text.substr(text.size() - 24), "/GlobalConfiguration.xml");
}

TEST_F(WindowManager, RequestEventProcessingWakesTheInterfaceThreadWithoutAWindow)
{
    Start();
    EXPECT_EQ(ThreadCountReaching(threadsBefore + 2), threadsBefore + 2);
    std::thread other([&] { windows->RequestEventProcessing(); });
    other.join();
    const KWin::Message wake = NextMessage();
    EXPECT_EQ(wake.message, uint32_t(KWindowSystemMSWindows::MessageWake));
    EXPECT_EQ(wake.window, 0u) << "a thread message while no root window exists";
    EXPECT_EQ(headless->GetThreadViolations(), 0);
    // Ends the manager inside the test so that the thread count can be checked; the reset in
    // TearDown then finds nothing to do.
    windows.reset();
    EXPECT_EQ(ThreadCountReaching(threadsBefore), threadsBefore);
}

TEST(WindowManagerGlobal, ARequestForEventProcessingAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    // Audio and MIDI threads make the request; a thread that is not running keeps the count still.
    KWindows::KForceExecuteEventsThread thread;
    // Opened after the thread object is built, so that what its construction allocates is not
    // counted. The pending flag checked below shows that the call did its work.
    KTestAllocations::Scope scope;
    thread.SetEventsPending();
    EXPECT_EQ(scope.Made(), 0);
    EXPECT_TRUE(thread.AreEventsPending());
}

TEST_F(WindowManager, WithARootWindowTheWakeGoesToIt)
{
    Start();
    TestControl* root = MakeRoot("root");
    std::thread other([&] { windows->RequestEventProcessing(); });
    other.join();
    KWin::Message wake;
    // Making the root window may have queued messages of its own, so those are skipped until the
    // wake arrives.
    do
        wake = NextMessage();
    while (wake.message != KWindowSystemMSWindows::MessageWake);
    EXPECT_EQ(wake.window, system->GetHandle(root));
}

TEST_F(WindowManager, TheQuietPeriodLastsAHundredMillisecondsAlsoAcrossAClockWrap)
{
    Start();
    TestControl* root = MakeRoot("root");
    // The second start lies 64 milliseconds before the 32-bit clock wraps. The period then ends at
    // 36: after 99 milliseconds the clock reads 35 and the period still holds, after one more it
    // is over. Comparing the raw values would call it over at once, as 0xFFFFFFC0 is greater than
    // 36.
    for (uint32_t start : {5000u, 0xFFFFFFC0u})
    {
        SCOPED_TRACE(start);
        headless->SetTime(start);
        EXPECT_TRUE(windows->IsQuietPeriodOver());
        system->Hide(root);
        EXPECT_FALSE(windows->IsQuietPeriodOver());
        headless->AdvanceTime(99);
        EXPECT_FALSE(windows->IsQuietPeriodOver());
        headless->AdvanceTime(1);
        EXPECT_TRUE(windows->IsQuietPeriodOver());
        EXPECT_EQ(windows->GetQuietUntil(), 0u) << "cleared once over";
        // Asked again with the end time already cleared to 0, which must count as no quiet period
        // at all.
        EXPECT_TRUE(windows->IsQuietPeriodOver());
    }
}

TEST_F(WindowManager, ResetAfterModalClearsTheForcedCursor)
{
    Start();
    // ResetAfterModal takes no argument, so the manager has to be reachable through the global
    // pointer. That pointer is cleared again before TearDown destroys the manager.
    KSetWindows(windows.get());
    windows->SetForcedCursor(1);
    ResetAfterModal();
    EXPECT_EQ(windows->GetForcedCursor(), -1);
    KSetWindows(nullptr);
}

TEST_F(WindowManager, WithoutARenderSeamPaintingGoesThroughTheStylesRenderer)
{
    Start();
    KSetWindows(windows.get());
    KPlainStyle style;
    style.SetRenderer(new KRenderer_KBitmap());  // the style owns it
    TestControl* root = MakeRoot("root");
    root->SetOwnStyle(&style);
    root->colour = 0xFF3366FFu;
    auto* child = new TestControl(root, "child", 0xFF00AA00u);
    child->SetPosition(4, 6);
    child->SetWindowPosition(4, 6);
    child->SetSizeFields(5, 3);
    // The far corner of the rectangle is inclusive: 0 to 4 and 0 to 2 cover the whole child of 5
    // by 3.
    child->GetPendingInvalidRect() = KRect{0, 0, 4, 2};
    child->PendingFlag() = 1;
    system->ShowFromAnyThread(root);
    const KWindowHandle window = system->GetHandle(root);
    // A null rectangle marks the whole window, and UpdateWindow paints it at once, without waiting
    // for the message loop.
    headless->InvalidateRect(window, nullptr);
    headless->UpdateWindow(window);

    const std::vector<uint32_t>& screen = headless->GetScreenImage(window);
    ASSERT_EQ(screen.size(), 400u);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            // The child covers columns 4 to 8 and rows 6 to 8. The image is stored row by row, so
            // its first pixel (4, 6) is element 6 * 20 + 4 = 124.
            const bool inChild = x >= 4 && x < 9 && y >= 6 && y < 9;
            ASSERT_EQ(screen[size_t(y) * 20 + size_t(x)], inChild ? 0xFF00AA00u : 0xFF3366FFu) << x << "," << y;
        }
    EXPECT_EQ(root->PendingFlag(), 0);
    EXPECT_EQ(child->PendingFlag(), 0);
    // The root points to the local style, so it must be destroyed before the style leaves scope.
    roots.clear();
    KSetWindows(nullptr);
}

TEST_F(WindowManager, TwoRequestsOfOneInvalidatorRepaintOnce)
{
    CountingTarget target;
    KControlInvalidator invalidator(&target);
    // Both arrive before the invalidator thread runs, from another thread.
    std::thread other([&] {
        invalidator.Add(KRect{0, 0, 4, 4});
        invalidator.Add(KRect{10, 2, 12, 8});
    });
    other.join();
    Start();
    NextMessage();  // the invalidator's pass woke the interface thread
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(target.count, 1);
    // The union takes the smallest left and top and the largest right and bottom: 0, 0, 12, 8. The
    // gap between the two rectangles is repainted with them.
    EXPECT_EQ(target.last, (KRect{0, 0, 12, 8}));
    EXPECT_EQ(headless->GetThreadViolations(), 0);
}

TEST_F(WindowManager, EightThreadsHammerTheCrossThreadCallsWhileTheInterfaceThreadPumps)
{
    Start();
    TestControl* root = MakeRoot("root");
    TestControl* modal = MakeRoot("modal");
    constexpr int Threads = 8;
    constexpr int Rounds = 200;
    std::vector<std::unique_ptr<CountingTarget>> targets;
    std::vector<std::unique_ptr<KControlInvalidator>> invalidators;
    for (int i = 0; i < Threads; ++i)
    {
        targets.push_back(std::make_unique<CountingTarget>());
        // The invalidator keeps the address of the target itself. When the vector of targets grows
        // it moves only the unique_ptrs, so that address stays valid.
        invalidators.push_back(std::make_unique<KControlInvalidator>(targets.back().get()));
    }

    std::atomic<int> running{Threads};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; ++i)
            {
                invalidators[size_t(t)]->Add(KRect{t, i % 20, t + 1, i % 20});
                system->ShowFromAnyThread(root);
                system->Invalidate(root, 0, 0, 5, 5, false);
                // Each thread ends the modal with its own number plus one, so the result depends
                // on who comes last. The check at the end can ask only for a value from 1 to 8.
                system->EndModal(modal, t + 1);
                windows->RequestEventProcessing();
                system->WakeGUI();
            }
            running.fetch_sub(1);
        });
    // The interface thread keeps serving messages until the last worker has counted itself out,
    // and joins them only then.
    while (running.load() > 0)
        system->PumpMessages(0);
    for (std::thread& thread : threads)
        thread.join();
    // The last waiting rectangles reach their controls with the invalidator's next pass.
    auto allRepainted = [&] {
        for (const auto& target : targets)
            if (target->count == 0)
                return false;
        for (const auto& invalidator : invalidators)
            if (!invalidator->GetRectangle().IsEmpty())
                return false;
        return true;
    };
    while (!allRepainted())
    {
        KWin::Message message;
        if (headless->GetMessage(message))
            headless->DispatchMessage(message);
        // The repaints are made here, on the interface thread; the message taken above only wakes
        // it.
        KGetEventProcessor()->ProcessEvents();
    }

    EXPECT_EQ(headless->GetThreadViolations(), 0);
    EXPECT_TRUE(system->IsVisible(root));
    EXPECT_GE(modal->GetModalResult(), 1);
    EXPECT_LE(modal->GetModalResult(), Threads);
    EXPECT_GT(TheJournal().invalidated.size(), 0u);
    for (KControl* invalidated : TheJournal().invalidated)
        EXPECT_EQ(invalidated, root);
    invalidators.clear();
}

}  // namespace
