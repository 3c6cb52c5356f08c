// The rounds of the window system's loops that hold the host's call, over the headless layer (its
// clock stands still here, so the round timer of a waiting loop is left to the integration rows): a
// modal loop calls the hook once what is queued was handled; a stream of messages does not starve the hook; a job's pump runs one
// round and the host's own pump none; EndAllModal ends every modal loop with the result left open
// and tells waits to end.
#include <gtest/gtest.h>

#include "KWindowTestSupport.h"

using namespace KWindowTest;

namespace
{

class ModalRounds : public Fixture
{
};

// Each round comes once the messages queued then were handled; the loop ends from a round.
TEST_F(ModalRounds, AModalLoopCallsTheHookAfterTheQueuedMessagesUntilItEndsTheLoop)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    DrainQueue();
    const uint32_t probe = KWin::WM_USER + 41;
    int rounds = 0, handled = 0;
    std::vector<int> handledAtRound;
    ExtraHandler() = [&](KWin::Handle, uint32_t message, uintptr_t, intptr_t) {
        if (message != probe)
            return false;
        ++handled;
        return true;
    };
    system->SetModalRoundHook([&] {
        handledAtRound.push_back(handled);
        EXPECT_EQ(system->GetModalDepth(), 1u);
        if (++rounds == 5)
            system->EndModal(w, 7);
        else
        {
            // Two more for the next round.
            headless->PostMessage(system->GetHandle(w), probe, 0, 0);
            headless->PostMessage(system->GetHandle(w), probe, 0, 0);
        }
    });
    headless->PostMessage(system->GetHandle(w), probe, 0, 0);
    headless->PostMessage(system->GetHandle(w), probe, 0, 0);
    system->RunModal(w);
    system->SetModalRoundHook(nullptr);
    EXPECT_EQ(w->GetModalResult(), 7);
    EXPECT_EQ(rounds, 5);
    EXPECT_EQ(handledAtRound, (std::vector<int>{2, 4, 6, 8, 10})) << "each round after what was queued";
    EXPECT_EQ(system->GetModalDepth(), 0u);
    // The round timer went with the loop: nothing wakes an idle queue now.
    KWin::Message message;
    int timers = 0;
    while (headless->PeekMessage(message, true))
        timers += message.message == KWin::WM_TIMER ? 1 : 0;
    EXPECT_EQ(timers, 0);
}

// A message that posts the next one keeps the queue full; the hook still comes once a period
// passed (each message takes 4 ms of the test's clock).
TEST_F(ModalRounds, AStreamOfMessagesDoesNotStarveTheHook)
{
    TestControl* w = MakeWindow("w", 0, 0, 50, 50);
    DrainQueue();
    const uint32_t again = KWin::WM_USER + 42;
    ExtraHandler() = [&](KWin::Handle window, uint32_t message, uintptr_t, intptr_t) {
        if (message != again)
            return false;
        headless->AdvanceTime(4);
        headless->PostMessage(window, again, 0, 0);
        return true;
    };
    int rounds = 0;
    system->SetModalRoundHook([&] {
        if (++rounds == 3)
            system->EndModal(w, 1);
    });
    headless->PostMessage(system->GetHandle(w), again, 0, 0);
    system->RunModal(w);
    system->SetModalRoundHook(nullptr);
    ExtraHandler() = nullptr;
    DrainQueue();
    EXPECT_EQ(rounds, 3);
}

// A job that pumps between its steps holds the host's call: its pump runs a round, counted as a
// held loop; the host's own pump runs none. Without a hook no loop has rounds.
TEST_F(ModalRounds, AJobsPumpRunsARoundAndTheHostsPumpNone)
{
    MakeWindow("w", 0, 0, 50, 50);
    DrainQueue();
    std::vector<size_t> depths;
    system->SetModalRoundHook([&] { depths.push_back(system->GetModalDepth()); });
    system->PumpHostMessages();
    EXPECT_TRUE(depths.empty());
    system->PumpMessages(0);
    EXPECT_EQ(depths, (std::vector<size_t>{1u}));
    system->SetModalRoundHook(nullptr);
    system->PumpMessages(0);
    EXPECT_EQ(depths.size(), 1u);
}

// From a round, EndAllModal ends the nested loops and the outer one (results left open), and a
// wait begun before is told to end; one begun after is not.
TEST_F(ModalRounds, EndAllModalEndsEveryLoopAndTellsTheWaits)
{
    TestControl* outer = MakeWindow("outer", 0, 0, 50, 50);
    TestControl* inner = MakeWindow("inner", 60, 0, 50, 50);
    DrainQueue();
    const uint32_t openInner = KWin::WM_USER + 43;
    bool innerEnded = false, waitEnded = false;
    ExtraHandler() = [&](KWin::Handle, uint32_t message, uintptr_t, intptr_t) {
        if (message != openInner)
            return false;
        system->RunModal(inner);
        innerEnded = true;
        return true;
    };
    std::optional<KWindowSystemMSWindows::ModalWait> wait;
    system->SetModalRoundHook([&] {
        if (system->GetModalDepth() == 2)
        {
            wait.emplace(*system, system->GetHandle(inner));
            system->EndAllModal();
            waitEnded = wait->Ended();
            wait.reset();
        }
    });
    headless->PostMessage(system->GetHandle(outer), openInner, 0, 0);
    system->RunModal(outer);
    system->SetModalRoundHook(nullptr);
    ExtraHandler() = nullptr;
    EXPECT_TRUE(innerEnded);
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(inner->GetModalResult(), 0);
    EXPECT_EQ(outer->GetModalResult(), 0);
    EXPECT_FALSE(KWindowSystemMSWindows::ModalWait(*system, 0).Ended());
    DrainQueue();
}

}  // namespace
