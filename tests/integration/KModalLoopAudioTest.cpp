// Audio on a thread of its own never waits on a modal window: while the editor's window system runs
// a modal loop on the user-interface thread, the product's block processing (through its VST 2.4
// adapter, in this process) keeps completing blocks on another thread. The built library opens no
// modal window a host could reach, so the test drives the modal loop itself over the product's
// own classes, with the editor open on a parent in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/KEvent.h"
#include "integration/editor/KInProcessProduct.h"
#include "testhost/KHeadlessParent.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"

using namespace KVst2;

namespace
{

constexpr int kBlocksDuringModal = 400;
// Only a guard against a hang: far beyond what the blocks take, it ends the modal loop so that a
// failing run reports instead of blocking the whole test program.
constexpr auto kHangGuard = std::chrono::seconds(60);

// A dialog that counts the ticks of its timer: a tick runs only while a loop dispatches its messages.
class TickingDialog : public KWindow
{
public:
    TickingDialog() : KWindow(nullptr, KString("modal"), KString("Modal"), 0) {}
    void OnTimer() override { ticks.fetch_add(1); }
    std::atomic<int> ticks{0};
};

// Counts the records posted to it from another thread as they are delivered on this one.
class PostedWork : public KEventTarget
{
public:
    void OnWork(KOnNotifyParams*) { delivered.fetch_add(1); }
    std::atomic<int> delivered{0};
};

// Whether another thread can take the plug-in's three locks, in their order, within a generous
// time: a lock that the user-interface thread holds across a modal loop is never free.
bool LocksAreFree(KAudioPlugin* plugin)
{
    KLock* locks[] = {&plugin->settingsLock, &plugin->editorLock, &plugin->processingLock};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int taken = 0;
    while (taken < 3 && std::chrono::steady_clock::now() < deadline)
    {
        if (locks[taken]->try_lock())
            ++taken;
        else
            std::this_thread::yield();
    }
    for (int i = taken - 1; i >= 0; --i)
        locks[i]->unlock();
    return taken == 3;
}

using ModalLoopAudio = KInProcess::Product;

}  // namespace

TEST_F(ModalLoopAudio, BlocksCompleteOnTheAudioThreadWhileAModalLoopRuns)
{
    KTestHost::HeadlessParent parent;
    ASSERT_EQ(Dispatch(effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, parent.record()), 1);
    ERect* rect = nullptr;
    ASSERT_NE(Dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(Dispatch(effEditOpen, 0, 0, parent.record()), 0);
    Dispatch(effEditIdle);
    ASSERT_TRUE(parent.hasPicture());

    KWindowSystemMSWindows* system = editorHost.GetWindowSystem();
    ASSERT_NE(system, nullptr);
    auto dialog = std::make_unique<TickingDialog>();
    system->SetTimer(dialog.get(), 1);

    std::atomic<int> blocks{0};
    std::atomic<bool> guardFired{false};
    std::mutex finishing;
    std::condition_variable finished;
    bool done = false;

    std::thread audio([&] {
        // The loop runs once the dialog's timer ticked: only the loop dispatches the ticks, and only
        // this thread ends the loop.
        while (dialog->ticks.load() == 0 && !guardFired.load())
            std::this_thread::yield();
        for (int i = 0; i < kBlocksDuringModal && !guardFired.load(); ++i)
        {
            Process();
            blocks.fetch_add(1);
        }
        {
            std::lock_guard<std::mutex> hold(finishing);
            done = true;
        }
        finished.notify_all();
        system->EndModal(dialog.get(), 1);
    });
    std::thread guard([&] {
        std::unique_lock<std::mutex> hold(finishing);
        if (!finished.wait_for(hold, kHangGuard, [&] { return done; }))
        {
            guardFired = true;
            system->EndModal(dialog.get(), 2);
        }
    });

    dialog->ShowModal(nullptr);
    dialog->StopTimer();
    audio.join();
    guard.join();

    EXPECT_FALSE(guardFired.load()) << "the audio thread stopped while the modal loop ran";
    EXPECT_EQ(blocks.load(), kBlocksDuringModal);
    EXPECT_EQ(dialog->GetModalResult(), 1);
    dialog.reset();

    // Audio still runs after the loop, and the editor closes as usual.
    Process();
    Dispatch(effEditClose);
}

// A modal loop opened from inside another one (a prompt over a dialog) nests on the same window
// system: while the inner loop runs, the dialogs' timers tick, work posted from a worker thread is
// delivered, the audio thread completes its blocks, and no thread of the loops holds a lock of the
// plug-in, so another thread takes all three in their order. The inner loop ends first.
TEST_F(ModalLoopAudio, NestedModalLoopsServeTimersAndPostedWorkWithTheLocksFree)
{
    KTestHost::HeadlessParent parent;
    ASSERT_EQ(Dispatch(effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, parent.record()), 1);
    ASSERT_NE(Dispatch(effEditOpen, 0, 0, parent.record()), 0);
    Dispatch(effEditIdle);
    KWindowSystemMSWindows* system = editorHost.GetWindowSystem();
    ASSERT_NE(system, nullptr);

    class OuterDialog : public TickingDialog
    {
    public:
        void OnTimer() override
        {
            if (ticks.fetch_add(1) == 0)
            {
                inner->ShowModal(this);  // nests; returns when the inner loop ends
                innerResult = inner->GetModalResult();
                outerTicksAfterInner = ticks.load();
            }
        }
        TickingDialog* inner = nullptr;
        int innerResult = 0;
        int outerTicksAfterInner = 0;
    };
    auto outer = std::make_unique<OuterDialog>();
    auto inner = std::make_unique<TickingDialog>();
    outer->inner = inner.get();
    system->SetTimer(outer.get(), 1);
    system->SetTimer(inner.get(), 1);

    PostedWork work;
    KEvent<KOnNotifyParams> posted;
    posted.AddHandler(&work, &PostedWork::OnWork);

    std::atomic<int> blocks{0};
    std::atomic<bool> locksFree{false};
    std::atomic<bool> guardFired{false};
    std::thread audio([&] {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        // The inner loop runs once the inner dialog's timer ticked.
        while (inner->ticks.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        std::thread worker([&] {
            for (int i = 0; i < 5; ++i)
                posted.Post(KOnNotifyParams());
        });
        std::thread checker([&] { locksFree = LocksAreFree(plugin); });
        for (int i = 0; i < kBlocksDuringModal; ++i)
        {
            Process();
            blocks.fetch_add(1);
        }
        worker.join();
        checker.join();
        // Both loops still run: the posted work and more timer ticks arrive inside the inner one.
        const int innerTicks = inner->ticks.load();
        while ((work.delivered.load() < 5 || inner->ticks.load() <= innerTicks) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        guardFired = std::chrono::steady_clock::now() >= deadline;
        system->EndModal(inner.get(), 1);
        while (outer->innerResult == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        system->EndModal(outer.get(), 3);
    });

    outer->ShowModal(nullptr);
    audio.join();
    outer->StopTimer();
    inner->StopTimer();

    EXPECT_FALSE(guardFired.load()) << "a loop stopped serving timers or posted work";
    EXPECT_EQ(blocks.load(), kBlocksDuringModal);
    EXPECT_TRUE(locksFree.load()) << "a plug-in lock was held while the modal loops ran";
    EXPECT_EQ(work.delivered.load(), 5);
    EXPECT_EQ(outer->innerResult, 1);
    EXPECT_EQ(outer->GetModalResult(), 3);
    inner.reset();
    outer.reset();
    Process();
    Dispatch(effEditClose);
}
