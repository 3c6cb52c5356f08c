// KFloatRingBuffer: a fixed-length delay line of L samples.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KFloatRingBuffer
{
public:
    KFloatRingBuffer() = default;

    // [host set-up] L samples, all zero, position 0. L <= 0 frees the ring.
    void SetLength(int32_t length);
    // Zeroes the content; position 0.
    void Clear();

    int32_t Length() const { return length; }
    int32_t Position() const { return pos; }
    const float* Data() const { return storage.Items(); }

    // n samples starting at the position, wrapping at L; the position stays. A request
    // longer than the ring repeats it; an empty ring gives zeros.
    void Peek(float* dst, int32_t n) const;
    // Writes n samples from the position on, wrapping; position = (position + n) mod L.
    // A block longer than the ring leaves its last L samples in it.
    void Push(const float* src, int32_t n);
    // dst[i] = the sample pushed L samples before src[i]; src may equal dst. L = 0
    // passes the block through.
    void Delay(const float* src, float* dst, int32_t n);
    // [host set-up] Turns the ring into a plain array, oldest sample first: Data()[0 .. L - 1]
    // then holds what Peek gave before, and the position becomes 0 (nothing happens at
    // position 0). The storage may grow to L + position values and is not cut back here, so
    // this belongs before a length change, never on the audio thread.
    void Linearize();

private:
    KList<float> storage;  // L samples
    int32_t pos = 0;
    int32_t length = 0;
};

namespace KAudioFilters
{

template <class T>
struct DelayLineOf;
template <>
struct DelayLineOf<float>
{
    using Type = KFloatRingBuffer;
};
// The per-channel sample delay lines of the processing core are ring buffers.
template <class T>
using Delay = typename DelayLineOf<T>::Type;

}  // namespace KAudioFilters
