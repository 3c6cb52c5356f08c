#pragma once
// Runs a host's audio-thread calls on a thread of their own while another thread holds a lock (as
// a state load or the MIDI settings window holds the plug-in's settings lock). The calls must come
// back without waiting for it: a generous deadline tells a wait from a slow machine. `whileHeld`
// runs on the caller's thread before the lock is given back; the audio thread has ended by then.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/KLock.h"

namespace KTestHeldLock
{

template <class Audio, class WhileHeld>
void RunWhileHeld(KLock& lock, Audio&& audio, WhileHeld&& whileHeld)
{
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool done = false;
    std::thread holder([&] {
        KScopedLock hold(lock);
        {
            std::lock_guard<std::mutex> g(m);
            held = true;
        }
        cv.notify_all();
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return held; });
    }
    std::future<void> calls = std::async(std::launch::async, [&] { audio(); });
    const bool returned = calls.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the audio thread waited for the lock";
    if (returned)
        whileHeld();
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
    calls.get();
}

}  // namespace KTestHeldLock
