// A call that another thread (a network job, a test server) has run on the user-interface thread,
// the way the window layer runs posted events while the user-interface thread waits in a loop of
// its own: a KEvent posted from any thread, with the window manager asked to wake the thread.
//
//     KTestUI::ThreadCall click([&] { ClickAt(Centre(button)); });
//     ... on the worker: click.Post();             // or PostAndWait() to block until it ran
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "ui/window/KWindows.h"

namespace KTestUI
{

class ThreadCall : public KEventTarget
{
public:
    explicit ThreadCall(std::function<void()> call) : call_(std::move(call))
    {
        event_.AddHandler(this, &ThreadCall::Run);
    }
    ~ThreadCall() override { KGetEventProcessor()->RemoveEvent(&event_); }
    ThreadCall(const ThreadCall&) = delete;
    ThreadCall& operator=(const ThreadCall&) = delete;

    // [any thread]
    void Post()
    {
        event_.Post(KOnNotifyParams{});
        if (KWindows* windows = KGetWindows())
            windows->RequestEventProcessing();
    }
    // [any thread, never the user-interface thread] Post, then wait (at most 10 s) until the call
    // has run; false when it did not.
    bool PostAndWait()
    {
        Post();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ran_.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ran_.load();
    }
    bool HasRun() const { return ran_.load(); }

private:
    void Run(KOnNotifyParams*)
    {
        call_();
        ran_ = true;
    }
    std::function<void()> call_;
    KEvent<KOnNotifyParams> event_;
    std::atomic<bool> ran_{false};
};

}  // namespace KTestUI
