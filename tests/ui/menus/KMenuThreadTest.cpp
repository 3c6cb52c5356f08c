// Menus run on the user-interface thread only, and their modal loop holds nothing that another
// thread needs: an audio thread keeps processing blocks, posting events and reading the editor's
// tree while a menu waits for input, and it is that thread that ends the menu.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/menus/KMenuTestSupport.h"

using namespace KMenuTest;

namespace
{

constexpr int kBlocks = 400;
constexpr int kFrames = 64;
// Only a guard against a hang: it ends the loop so that a failing run reports.
constexpr auto kHangGuard = std::chrono::seconds(60);

// What an audio thread posts for the editor (a parameter change, say): counted where it runs.
class Notified : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams*)
    {
        ++count;
        onGuiThread = onGuiThread && std::this_thread::get_id() == gui;
    }
    std::thread::id gui = std::this_thread::get_id();
    int count = 0;
    bool onGuiThread = true;
};

using MenuThreads = Fixture;

}  // namespace

TEST_F(MenuThreads, AnAudioThreadNeverWaitsOnAModalMenu)
{
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    Row(menu, "Two", 2);
    Notified notified;
    KEvent<KOnNotifyParams> changed;
    changed.AddHandler(&notified, &Notified::OnNotify);

    std::atomic<bool> loopRunning{false};
    std::atomic<bool> guardFired{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> blocksDoneWhileOpen{false};
    std::mutex finishing;
    std::condition_variable finished;
    bool done = false;
    const KWin::Handle menuWindow = system->GetHandle(menu);

    std::thread audio([&] {
        while (!loopRunning.load() && !guardFired.load())
            std::this_thread::yield();
        std::vector<float> buffer(kFrames, 0.25f);
        for (int i = 0; i < kBlocks && !guardFired.load(); ++i)
        {
            for (float& sample : buffer)
                sample = sample * 0.999f + 1e-15f;
            {
                // What a parameter notification reads of the editor's tree.
                KControl::TreeLock tree(main, KControl::TreeLockShared);
            }
            KOnNotifyParams record;
            record.sender = menu;
            changed.Post(record);
            blocks.fetch_add(1);
        }
        blocksDoneWhileOpen = loopRunning.load();
        {
            std::lock_guard<std::mutex> hold(finishing);
            done = true;
        }
        finished.notify_all();
        // Ends the menu as a key would: messages may be posted from any thread.
        headless->PostMessage(menuWindow, KWin::WM_KEYDOWN, KWin::VK_ESCAPE, 1);
    });
    std::thread guard([&] {
        std::unique_lock<std::mutex> hold(finishing);
        if (!finished.wait_for(hold, kHangGuard, [&] { return done; }))
        {
            guardFired = true;
            headless->PostMessage(menuWindow, KWin::WM_CLOSE, 0, 0);
        }
    });

    closeWhenDry = false;
    const int32_t result = RunModal(menu, {[&] { loopRunning = true; }});
    loopRunning = false;
    audio.join();
    guard.join();
    Pump();

    EXPECT_FALSE(guardFired.load()) << "the audio thread stopped while the menu was open";
    EXPECT_EQ(blocks.load(), kBlocks);
    EXPECT_TRUE(blocksDoneWhileOpen.load()) << "every block completed while the menu's loop ran";
    EXPECT_EQ(result, 2);
    EXPECT_EQ(notified.count, kBlocks) << "what the thread posted ran on the user-interface thread";
    EXPECT_TRUE(notified.onGuiThread);
}
