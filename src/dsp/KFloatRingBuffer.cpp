#include "dsp/KFloatRingBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/signal/KSignalVector.h"

void KFloatRingBuffer::SetLength(int32_t n)
{
    if (n <= 0)
    {
        storage.Clear();
        length = 0;
        pos = 0;
        return;
    }
    if (storage.Count() > n)
        storage.Truncate(n);
    else if (storage.Count() < n)
        storage.AddRepeated(n - storage.Count(), 0.0f);
    length = n;
    Clear();
}

void KFloatRingBuffer::Clear()
{
    KSignal::Zero(storage.Items(), length);
    pos = 0;
}

void KFloatRingBuffer::Peek(float* dst, int32_t n) const
{
    if (n <= 0)
        return;
    if (length <= 0)
    {
        KSignal::Zero(dst, n);
        return;
    }
    int32_t p = pos;
    int32_t done = 0;
    while (done < n)
    {
        const int32_t c = std::min(n - done, length - p);
        KSignal::Copy(storage.Items() + p, dst + done, c);
        done += c;
        p = 0;
    }
}

void KFloatRingBuffer::Push(const float* src, int32_t n)
{
    if (n <= 0 || length <= 0)
        return;
    // Only the last L samples survive a longer block; they land where a sample-by-sample
    // push would have put them.
    if (n > length)
    {
        pos = static_cast<int32_t>((static_cast<int64_t>(pos) + (n - length)) % length);
        src += n - length;
        n = length;
    }
    int32_t done = 0;
    while (done < n)
    {
        const int32_t c = std::min(n - done, length - pos);
        KSignal::Copy(src + done, storage.Items() + pos, c);
        done += c;
        pos += c;
        if (pos == length)
            pos = 0;
    }
}

void KFloatRingBuffer::Delay(const float* src, float* dst, int32_t n)
{
    if (n <= 0)
        return;
    if (length <= 0)
    {
        if (src != dst)
            KSignal::Copy(src, dst, n);
        return;
    }
    // Each sample is exchanged with the ring slot at the position, in runs up to the
    // ring's end: the same result as one sample at a time, in place or not.
    int32_t done = 0;
    while (done < n)
    {
        const int32_t c = std::min(n - done, length - pos);
        float* ring = storage.Items() + pos;
        if (src == dst)
            std::swap_ranges(ring, ring + c, dst + done);
        else
        {
            KSignal::Copy(ring, dst + done, c);
            KSignal::Copy(src + done, ring, c);
        }
        done += c;
        pos += c;
        if (pos == length)
            pos = 0;
    }
}

void KFloatRingBuffer::Linearize()
{
    const int32_t k = pos;
    const int32_t m = length;
    if (k < 1 || m <= 0)
        return;
    // The k newest samples (in front of the position) go behind the ring, then the whole run
    // moves to the front: one copy and one overlapping move.
    if (storage.Count() < m + k)
        storage.AddRepeated(m + k - storage.Count(), 0.0f);
    float* s = storage.Items();
    KSignal::Copy(s, s + m, k);
    KSignal::Move(s + k, s, m);
    pos = 0;
}
