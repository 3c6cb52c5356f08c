/*
 * Each block passes through three steps: PadBlock lays it out in work, the subclass changes that
 * buffer in place, and OverlapBlock writes the output and keeps what the next block needs. That
 * state lives in tail and saved, so blocks must come in order, and a buffer from PadBlock needs
 * its OverlapBlock before the next PadBlock.
 */
#include "dsp/KAudioOverlapAdd.h"

#include "platform/signal/KSignalVector.h"

namespace
{

// Count := n, new elements zero (the capacity follows the list's rule).
void ResizeZeroed(KList<float>& list, int32_t n)
{
    if (list.Count() > n)
        list.Truncate(n);
    else if (list.Count() < n)
        list.AddRepeated(n - list.Count(), 0.0f);
}

// Count at least n; the elements beyond the old count are zero.
void GrowTo(KList<float>& list, int32_t n)
{
    if (list.Count() < n)
        list.AddRepeated(n - list.Count(), 0.0f);
}

}  // namespace

KAudioOverlapAdd::~KAudioOverlapAdd() = default;

// PadBlock compares only the sum pre + post with the tail's count, so a change from 2 and 3 to 3
// and 2 would carry the old tail over unless the lists are emptied first.
void KAudioOverlapAdd::ReleaseBuffers()
{
    tail.Clear();
    work.Clear();
    saved.Clear();
}

void KAudioOverlapAdd::ClearBuffers()
{
    KSignal::Zero(tail.Items(), tail.Count());
    KSignal::Zero(work.Items(), work.Count());
    KSignal::Zero(saved.Items(), saved.Count());
}

void KAudioOverlapAdd::Reserve(int32_t n)
{
    const int32_t c = pre + post;
    if (tail.Count() != c)
        ResizeZeroed(tail, c);
    const int32_t s = SavedCount();
    if (saved.Count() != s)
        ResizeZeroed(saved, s);
    GrowTo(work, n + c);
}

void KAudioOverlapAdd::Process(float* output, const float* input, int32_t n)
{
    float* buffer = PadBlock(output, input, n);
    if (buffer == nullptr)
        return;
    ProcessBuffer(buffer, n + pre + post);
    OverlapBlock(output, input, n);
}

float* KAudioOverlapAdd::PadBlock(float* output, const float* input, int32_t n)
{
    const int32_t c = pre + post;
    // The one tail list can only spill into the next block, so a block must be at least as long as
    // the tail.
    if (n < c || n <= 0 || pre < 0 || post < 0)
    {
        KSignal::Zero(output, n);
        return nullptr;
    }
    if (tail.Count() != c)
        ResizeZeroed(tail, c);
    const int32_t s = SavedCount();
    if (saved.Count() != s)
        ResizeZeroed(saved, s);
    // work never shrinks here; only its first n + c samples belong to this block.
    GrowTo(work, n + c);

    float* buffer = work.Items();
    float* p = buffer;
    if (zeroPre)
    {
        KSignal::Zero(p, pre);
        p += pre;
        if (!zeroPost)
        {
            KSignal::Copy(saved.Items(), p, s);
            p += s;
        }
    }
    else
    {
        KSignal::Copy(saved.Items(), p, s);
        p += s;
    }
    KSignal::Copy(input, p, n);
    p += n;
    if (zeroPost)
        KSignal::Zero(p, post);
    return buffer;
}

// With pre 2, post 3 and n 8 the buffer holds 13 samples: outputs 0 to 4 can mix with the tail, 5
// to 7 are plain copies, and buffer samples 8 to 12 become the new tail.
void KAudioOverlapAdd::OverlapBlock(float* output, const float* input, int32_t n)
{
    const int32_t c = pre + post;
    const int32_t s = SavedCount();
    const float* buffer = work.Items();

    // Taken before the output is written: output may be the input block.
    if (s > 0)
        KSignal::Copy(input + n - s, saved.Items(), s);

    const float* t = tail.Items();
    if (addPre)
        KSignal::Add(t, buffer, output, pre);
    else
        KSignal::Copy(t, output, pre);
    if (addPost)
        KSignal::Add(buffer + pre, t + pre, output + pre, post);
    else
        KSignal::Copy(buffer + pre, output + pre, post);
    KSignal::Copy(buffer + c, output + c, n - c);

    // Must come last, as the sums above still read the old tail.
    KSignal::Copy(buffer + n, tail.Items(), c);
}
