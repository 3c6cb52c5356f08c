// KAudioOverlapAdd: pads each block with context samples, lets the subclass process
// the padded buffer in place, and overlap-adds the result with the tail of the
// previous buffer.
//
// With c = pre + post, a block of n >= c samples becomes a buffer of n + c samples:
// the front context (pre zeros when zeroPre, else the end of the previous input), the
// input, and post zeros behind it when zeroPost (without them the saved input in front
// grows by post samples, so the newest post input samples are the back context). The
// output is tail + buffer over the first pre samples (tail only without addPre),
// buffer + tail over the next post (buffer only without addPost), then the buffer; the
// buffer's last c samples become the next tail.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObjectList.h"

class KAudioOverlapAdd : public KObject
{
public:
    KAudioOverlapAdd() = default;
    ~KAudioOverlapAdd() override;
    KAudioOverlapAdd(const KAudioOverlapAdd&) = delete;
    KAudioOverlapAdd& operator=(const KAudioOverlapAdd&) = delete;

    // [audio] The subclass's processing of the padded buffer, in place.
    virtual void ProcessBuffer(float* buffer, int32_t length) = 0;

    // [audio] n output samples for n input samples; output may be the input
    // block. With n < pre + post the output is silence and nothing else happens. The
    // lists grow on the first call and when n grows; afterwards nothing allocates.
    void Process(float* output, const float* input, int32_t n);
    // [audio] Process in two halves, for an owner that processes the padded buffers of
    // several of these together: PadBlock lays out the padded buffer of n + pre + post
    // samples for the input and returns it (null, with the output silenced, when n <
    // pre + post); after the owner processed it in place, OverlapBlock writes the n
    // output samples. Process is PadBlock, ProcessBuffer, OverlapBlock.
    float* PadBlock(float* output, const float* input, int32_t n);
    void OverlapBlock(float* output, const float* input, int32_t n);
    // [host set-up] Frees the three lists (before pre or post change).
    void ReleaseBuffers();
    // Zeroes the contents of the three lists.
    void ClearBuffers();
    // [host set-up] Room for blocks of up to n samples, so Process never allocates.
    void Reserve(int32_t n);

    int32_t pre = 0;
    int32_t post = 0;
    bool zeroPre = true;
    bool zeroPost = true;
    bool addPre = true;
    bool addPost = true;

    const KList<float>& GetTail() const { return tail; }
    const KList<float>& GetSaved() const { return saved; }
    const KList<float>& GetWork() const { return work; }

private:
    int32_t SavedCount() const { return (zeroPre ? 0 : pre) + (zeroPost ? 0 : post); }

    KList<float> tail;
    KList<float> work;
    KList<float> saved;
};
