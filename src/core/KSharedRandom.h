// KSharedRandom: the one random state every randomiser of the system draws from.
#pragma once

#include <cstdint>

// The framework's shared 32-bit random state: x <- x * 214013 + 2531011
// (mod 2^32), seeded from the millisecond clock when the library loads.
// Every randomiser of the system draws from it. Each draw is one atomic
// compare-exchange, so threads that randomise at once never race and each
// draw still takes exactly one step of the sequence.
class KSharedRandom
{
public:
    static uint32_t Step(uint32_t x) { return x * 214013u + 2531011u; }
    // [any thread] Advances the state by one step and returns the new state.
    static uint32_t Advance();
    // [any thread] One step; bit 16 of the new state.
    static uint32_t DrawBit() { return (Advance() >> 16) & 1u; }
    // [any thread] One step; bits 16 to 18 of the new state.
    static uint32_t DrawBits3() { return (Advance() >> 16) & 7u; }
    static uint32_t GetState();            // [any thread]
    static void SetState(uint32_t state);  // [any thread]
};
