#include "core/KSharedRandom.h"

#include <atomic>

#include "platform/os/KOSTime.h"

namespace
{
std::atomic<uint32_t>& RandomState()
{
    static std::atomic<uint32_t> state{KOS::MillisecondClock()};
    return state;
}
}  // namespace

uint32_t KSharedRandom::Advance()
{
    std::atomic<uint32_t>& state = RandomState();
    uint32_t x = state.load(std::memory_order_relaxed);
    uint32_t next;
    do
        next = Step(x);
    while (!state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return next;
}

uint32_t KSharedRandom::GetState() { return RandomState().load(std::memory_order_relaxed); }

void KSharedRandom::SetState(uint32_t state) { RandomState().store(state, std::memory_order_relaxed); }
