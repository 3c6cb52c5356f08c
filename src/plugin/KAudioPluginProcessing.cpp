// Block processing of KAudioPlugin: one host block turned into calls of the
// shell's Process, with the lock discipline against state loading, missing
// channels, the anti-denormal offset, bypass with a latency-matched delay,
// oversampling, the channel modes, sub-blocks with parameter interpolation and
// the gain-compensation stage.
//
// The host's input buffers are never written: each block is first copied into
// the plug-in's own input buffers (adding the anti-denormal offset on the way),
// and everything that changes inputs in place (mid/side encoding, inversion, an
// effect that works in place) works on those copies. The copies also give
// missing input groups real, private silence.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/KException.h"
#include "dsp/KBlockRoutines.h"
#include "platform/signal/KSignalVector.h"
#include "plugin/KAudioChannelProcessor.h"
#include "plugin/KAudioPlugin.h"

namespace
{

// Tiny, yet far above the smallest normal float (about 1.2e-38), so recursive filters fed with
// silence settle near this value instead of decaying into slow denormal numbers.
constexpr float AntiDenormal = 1e-15f;
// A parameter counts as moving when it changed by more than this within a block.
constexpr double MovingThreshold = 0.00001;
// Sub-block length used when no positive limit has been set.
constexpr int32_t FallbackSubBlock = 256;
// Longest block at the processing rate (keeps n · F and every buffer in range).
constexpr int64_t MaxProcessingFrames = int64_t(1) << 26;

// Grows a buffer to n samples; the grown part is zero. Capacities follow the
// list's power-of-two rule, so a steady block length never allocates again.
inline void GrowBuffer(KList<float>& buffer, int32_t n)
{
    // Only the added part is zeroed: going from 256 to 512 samples appends 256 zeros and leaves
    // the first 256 as they were. Growing can move the storage, so callers fetch Items() after
    // this call, not before.
    if (buffer.Count() < n)
        buffer.AddRepeated(n - buffer.Count(), 0.0f);
}

// A delay line holding exactly `length` zeros, reusing its storage.
void ResetDelayLine(KArrayQueue<float>& line, int32_t length)
{
    // A length that already fits is only zeroed, so set-up with an unchanged latency does not
    // touch the line's size.
    if (line.Length() == length)
    {
        line.ZeroContents();
        return;
    }
    // With length 0 the line stays empty, which PassThroughDelay takes as "no delay".
    line.Reset();
    line.WriteRepeated(0.0f, length);
}

// in -> delay line -> out; a direct copy when the line is empty.
void PassThroughDelay(KArrayQueue<float>& line, const float* in, float* out, int32_t n)
{
    // An empty line stands for zero latency. When in and out are the same buffer the signal is
    // already where it belongs.
    if (line.IsEmpty())
    {
        if (in != out)
            KSignal::Copy(in, out, n);
        return;
    }
    line.Write(in, n);
    line.Read(out, n);
}

// A negative count becomes 0, so loops over it do not run. The upper bound must not be negative,
// as std::clamp needs ordered limits.
inline int32_t ClampCount(int32_t value, int32_t high) { return std::clamp(value, 0, high); }

}  // namespace

// Group 0 has a line of its own; the further groups live in an array that starts at group 1, so
// group 2 maps to element 1. Group numbers past the end share the last element.
KArrayQueue<float>& KAudioPlugin::PassThroughQueue(int32_t group)
{
    return group <= 0 ? passThroughQueue : groupPassThroughQueues_[std::min(group, MaxGroups - 1) - 1];
}

// ---------------------------------------------------------------- set-up

// [any thread] Takes editorLock, then processingLock.
void KAudioPlugin::InitProcessing()
{
    // SetMaximumBlockSize takes the two locks in the same order. Reversing it in one of them could
    // deadlock the two against each other.
    KScopedLock editorHold(editorLock);
    KScopedLock processingHold(processingLock);
    KGuarded("KAudioPlugin::InitProcessing", [this] { InitProcessingLocked(); });
}

// Needs both locks held. The order of the steps matters: the mode and channel counts decide which
// processors and delay lines exist, the latencies are read after the processors are configured,
// and the buffers are reserved last from all of these results.
void KAudioPlugin::InitProcessingLocked()
{
    const int32_t factor = std::clamp(oversamplingFactor, 1, KAudioChannelProcessor::MaxFactor);
    // This is the processing rate, not the host's: 48000 Hz with factor 4 gives 192000. The song
    // position steps in ProcessSubBlocks rely on it.
    sampleRate = factor * hostSampleRate;

    int32_t mode = channelModeRequested;
    if (mode < 0 || mode >= ChannelModeCount)
        mode = ModeLeftRight;
    // The requested mode is taken over here, under the lock, so a new request takes effect at the
    // next set-up and not in the middle of a block. An unknown mode has already become plain
    // left/right.
    channelMode = mode;
    modeProcessedMax = ChannelModes[mode].processedChannels;
    modeIOMax = ChannelModes[mode].ioChannels;
    if (mode == ModeSurround)
    {
        // Copies the requested channel switches together with their count, so that the two agree
        // while blocks run. With 4 channels switched on, at most 4 are processed, whatever the
        // mode's table entry allows.
        int32_t on = 0;
        for (int32_t c = 0; c < SurroundChannels; ++c)
        {
            surroundActive[c] = surroundRequested[c];
            on += surroundActive[c] ? 1 : 0;
        }
        surroundActiveCount = on;
        modeProcessedMax = std::min(modeProcessedMax, on);
    }

    // In this order: the processed output count reads the input count.
    groupInputChannels = ClampCount(GetInputChannels(), GroupStride);
    groupOutputChannels = ClampCount(GetOutputChannels(), GroupStride);
    groupProcessedInputChannels = ClampCount(GetProcessedInputChannels(), GroupStride);
    groupProcessedOutputChannels = ClampCount(GetProcessedOutputChannels(), GroupStride);
    // An atomic copy for SilenceFirstGroup, which also runs when ProcessBlock has not obtained its
    // locks and so cannot read the plain count.
    silencedChannels_.store(groupOutputChannels, std::memory_order_relaxed);

    const int32_t channels = std::max(groupInputChannels, groupOutputChannels);
    const int32_t gIn = ClampCount(GetInputGroupCount(), MaxGroups);
    const int32_t gOut = ClampCount(GetOutputGroupCount(), MaxGroups);
    const int32_t groups = std::max(gIn, gOut);

    // Channels are numbered GroupStride * g + c throughout, so channel 1 of group 2 sits at 2 *
    // GroupStride + 1. Channels without a processor are skipped.
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t c = 0; c < channels; ++c)
            if (KAudioChannelProcessor* processor = CreateChannelProcessor(GroupStride * g + c, true))
                processor->Configure();

    // Delay lines of the channels that are passed through unprocessed.
    passThroughLatency = 0;
    // The range test relies on the single-channel modes (left, right, mid, side) having
    // consecutive numbers. In these modes one channel of the pair is processed and the other must
    // be delayed by the same latency to stay aligned.
    if (mode >= ModeLeft && mode <= ModeSide)
    {
        // Counted in samples at the processing rate and not divided by the factor, because these
        // lines run inside ProcessSubBlocks, after upsampling. A negative latency counts as none.
        passThroughLatency = std::max(GetProcessingLatency(), 0);
        for (int32_t g = 0; g < std::max(gOut, 1); ++g)
            ResetDelayLine(PassThroughQueue(g), passThroughLatency);
    }
    else if (mode == ModeSurround && channels != surroundActiveCount)
    {
        // The condition is the one under which ProcessSubBlocks packs the channels. Lines are set
        // up for active channels too, though only inactive ones pass through them.
        passThroughLatency = std::max(GetProcessingLatency(), 0);
        for (int32_t g = 0; g < groups; ++g)
            for (int32_t c = 0; c < channels; ++c)
                ResetDelayLine(surroundPassThroughQueues[GroupStride * g + c], passThroughLatency);
    }

    // Bypass delay in host samples: the processing latency plus the resampler's.
    int32_t latency = std::max(GetProcessingLatency(), 0) / factor;
    // Upsampling and downsampling add a delay that the processing latency does not include. A
    // latency of 256 at factor 4 is 64 host samples; a resampler delay of 30 makes the bypass
    // delay 94. The first channel's processor speaks for all channels.
    if (factor > 1)
        if (KAudioChannelProcessor* first = CreateChannelProcessor(0, false))
            latency += first->GetLatency();
    bypassLatency = latency;
    if (latency > 0)
    {
        // Bypass connects an input group to the output group of the same number, so only groups
        // present on both sides need a line.
        const int32_t both = std::min(gIn, gOut);
        for (int32_t g = 0; g < both; ++g)
            for (int32_t c = 0; c < channels; ++c)
            {
                // Adjusts the length and keeps the signal held, unlike ResetDelayLine. Going from
                // 100 to 64 samples drops 36, going from 64 to 100 appends 36 zeros.
                KArrayQueue<float>& line = bypassQueues[GroupStride * g + c];
                if (line.Length() < latency)
                    line.WriteRepeated(0.0f, latency - line.Length());
                else if (line.Length() > latency)
                    line.Discard(line.Length() - latency);
            }
    }

    gainCompensationActive = gainCompensationRequested;
    if (gainCompensationActive)
    {
        // The stage compares input and output at the host rate, so it gets the latency in host
        // samples, the same one bypass uses.
        gainCompensationLatency = latency;
        gainCompensation.latency = latency;
        gainCompensation.Init(hostSampleRate, channels);
    }
    // Must come last: it reads the channel counts set above and skips delay lines that are empty.
    ReserveBlockBuffersLocked();
}

// [host set-up]
void KAudioPlugin::SetMaximumBlockSize(int32_t frames)
{
    KScopedLock editorHold(editorLock);
    KScopedLock processingHold(processingLock);
    // A size of 0 or less becomes 1, so the reservation works with a valid length.
    maximumBlockSize = std::clamp(frames, 1, LargestBlockSize);
    KGuarded(KHere(), [this] { ReserveBlockBuffersLocked(); });
}

// Needs both locks held, as its two callers do. It repeats the walk over groups and channels that
// a block makes later.
void KAudioPlugin::ReserveBlockBuffersLocked()
{
    // Everything a block of up to n samples grows on its way: the buffers only ever grow, so
    // the audio thread finds them ready. Longer blocks than announced still work; they grow the
    // buffers once.
    const int32_t n = std::clamp(maximumBlockSize, 1, LargestBlockSize);
    const int32_t gIn = ClampCount(GetInputGroupCount(), MaxGroups);
    const int32_t gOut = ClampCount(GetOutputGroupCount(), MaxGroups);
    const int32_t groups = std::max(gIn, gOut);
    const int32_t both = std::min(gIn, gOut);
    const int32_t channels =
        std::max(ClampCount(groupInputChannels, GroupStride), ClampCount(groupOutputChannels, GroupStride));
    const int32_t factor = std::clamp(oversamplingFactor, 1, KAudioChannelProcessor::MaxFactor);

    GrowBuffer(silenceBuffer, n);
    GrowBuffer(discardBuffer, n);
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t i = GroupStride * g + c;
            GrowBuffer(inputCopies_[i], n);
            GrowBuffer(scratchBuffers[i], n);
            // A line briefly holds its delay plus a whole block, because a block is written before
            // the same number of samples is taken out. Without this room the first block would
            // allocate.
            if (g < both)
                bypassQueues[i].Reserve(n);
            // An empty line means a direct copy, which needs no room.
            if (!surroundPassThroughQueues[i].IsEmpty())
                surroundPassThroughQueues[i].Reserve(n);
            // Without oversampling ProcessBlockLocked does not use the resampling buffers, so they
            // are reserved only for larger factors.
            if (factor > 1)
                if (KAudioChannelProcessor* processor = CreateChannelProcessor(i, true))
                    processor->Reserve(n);
        }
    // Covers at least group 0, like the set-up of these lines, even when there are no output
    // groups.
    for (int32_t g = 0; g < std::max(gOut, 1); ++g)
        if (!PassThroughQueue(g).IsEmpty())
            PassThroughQueue(g).Reserve(n);
    gainCompensation.Reserve(n);
}

// ---------------------------------------------------------------- the host block

// [audio]
void KAudioPlugin::ProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing)
{
    // Nothing can be written without an output table or samples, so no lock is tried.
    if (outputs == nullptr || sampleCount <= 0)
        return;
    // A state load holds the settings lock for a long time: never wait for it.
    if (!settingsLock.try_lock())
    {
        // The lock was not obtained here, so this path must not touch state guarded by it. One
        // block of silence replaces the wait.
        SilenceFirstGroup(outputs, sampleCount);
        return;
    }
    // Takes over the lock that try_lock already obtained, so it is released on every way out,
    // including an exception. Locking again here would be a second acquisition.
    KScopedLock settingsHold(settingsLock, KScopedLock::Adopt);
    // Taken after the settings lock and, unlike it, waited for. Set-up holds this lock while it
    // changes counts, delay lines and buffers, so a block sees either the old layout or the new
    // one.
    KScopedLock processingHold(processingLock);
    try
    {
        ProcessBlockLocked(inputs, outputs, sampleCount, replacing);
    }
    catch (const KException&)
    {
        // Reached, for example, when ProcessOversampled refuses a block as too long. The outputs
        // may be partly written by then, so the first group is cleared. Exceptions of other types
        // are not caught here.
        SilenceFirstGroup(outputs, sampleCount);
    }
}

// Works from the atomic channel count alone, so it can run with or without the processing lock.
void KAudioPlugin::SilenceFirstGroup(float** outputs, int32_t n) noexcept
{
    const int32_t count = ClampCount(silencedChannels_.load(std::memory_order_relaxed), GroupStride);
    for (int32_t c = 0; c < count; ++c)
        if (outputs[c] != nullptr)
            KSignal::Zero(outputs[c], n);
}

void KAudioPlugin::CopyInputs(float** inputs, int32_t n, int32_t gIn, int32_t groups, int32_t nIn, int32_t channels)
{
    // Clears the whole table so that no pointer from an earlier, wider layout survives.
    std::fill(inputTable_, inputTable_ + MaxChannels, nullptr);
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t i = GroupStride * g + c;
            KList<float>& copy = inputCopies_[i];
            GrowBuffer(copy, n);
            float* dst = copy.Items();
            // A group beyond the input groups has no source. It still gets a zeroed buffer, so
            // later steps find a valid pointer for each channel of each group.
            const float* src = (inputs != nullptr && g < gIn) ? inputs[i] : nullptr;
            // The offset goes to real input channels only. With one input and two outputs per
            // group, channel 0 gets it while channel 1 is copied unchanged.
            if (src == nullptr)
                KSignal::Zero(dst, n);
            else if (c < nIn)
                KSignal::AddConst(src, AntiDenormal, dst, n);
            else
                KSignal::Copy(src, dst, n);
            // Each channel has its own buffer, even when FillMissingChannels pointed two inputs at
            // the same host buffer. In-place work on one channel therefore cannot change another,
            // and the test for distinct inputs in ProcessSubBlocks also passes for a mono source.
            inputTable_[i] = dst;
        }
}

// Needs the settings and processing locks. The order is: complete the host's pointer tables, copy
// the inputs, then either bypass or measure, process and compensate.
void KAudioPlugin::ProcessBlockLocked(float** inputs, float** outputs, int32_t n, bool replacing)
{
    const int32_t nIn = ClampCount(groupInputChannels, GroupStride);
    const int32_t nOut = ClampCount(groupOutputChannels, GroupStride);
    const int32_t gIn = ClampCount(GetInputGroupCount(), MaxGroups);
    const int32_t gOut = ClampCount(GetOutputGroupCount(), MaxGroups);
    // Without a first output the block is dropped before any delay line has moved.
    if (outputs[0] == nullptr)
        return;
    const int32_t groups = std::max(gIn, gOut);
    const int32_t channels = std::max(nIn, nOut);

    // Replaces null entries in the host's pointer table; the sample buffers themselves are not
    // written.
    if (gIn >= 1 && inputs != nullptr)
        FillMissingChannels(inputs, hostInputWidth, gIn, true, n);
    FillMissingChannels(outputs, hostOutputWidth, gOut, false, n);
    // Channels beyond the group width (a wide mode on narrow groups) write nowhere.
    for (int32_t g = 0; g < gOut; ++g)
        for (int32_t c = 0; c < nOut; ++c)
            if (outputs[GroupStride * g + c] == nullptr)
            {
                // FillMissingChannels may already have handed out this buffer. A second request
                // for n samples does not grow it, so those pointers stay valid.
                GrowBuffer(discardBuffer, n);
                outputs[GroupStride * g + c] = discardBuffer.Items();
            }

    CopyInputs(inputs, n, gIn, groups, nIn, channels);
    float** in = inputTable_;
    const int32_t both = std::min(gIn, gOut);

    if (bypass)
    {
        for (int32_t g = 0; g < both; ++g)
            for (int32_t c = 0; c < nOut; ++c)
            {
                // Bypass reads the private copies, as processing does. The delay equals the
                // latency of the processed signal, so switching bypass does not shift the signal
                // in time.
                const int32_t i = GroupStride * g + c;
                if (bypassLatency <= 0)
                    KSignal::Copy(in[i], outputs[i], n);
                else
                    PassThroughDelay(bypassQueues[i], in[i], outputs[i], n);
            }
        // Output groups without a matching input have nothing to pass on and become silent.
        for (int32_t g = both; g < gOut; ++g)
            for (int32_t c = 0; c < nOut; ++c)
                KSignal::Zero(outputs[GroupStride * g + c], n);
        // The hooks before and after the block and the gain compensation are left out during
        // bypass.
        return;
    }

    // The bypass lines follow the input while processing, so that switching
    // bypass on continues with the recent signal instead of an old one.
    if (bypassLatency > 0)
        for (int32_t g = 0; g < both; ++g)
            for (int32_t c = 0; c < nOut; ++c)
            {
                // Writing and discarding n samples keeps the length equal to the delay. This is
                // PassThroughDelay without an output.
                KArrayQueue<float>& line = bypassQueues[GroupStride * g + c];
                if (!line.IsEmpty())
                {
                    line.Write(in[GroupStride * g + c], n);
                    line.Discard(n);
                }
            }

    BeforeProcessBlock(in, outputs, n, replacing);
    if (gainCompensationActive)
    {
        // Without input groups there is no signal to measure. Otherwise the measurement must come
        // before processing, because mid/side encoding or an in-place effect alters the copies.
        if (gIn <= 0)
            gainCompensation.SetInputWithoutMeasuring();
        else
            gainCompensation.MeasureInput(in, n, nIn);
    }

    // Four ways follow: oversampling; replacing the output; adding by an effect that accumulates
    // by itself; and adding by way of scratch buffers.
    const int32_t factor = std::clamp(oversamplingFactor, 1, KAudioChannelProcessor::MaxFactor);
    if (factor > 1)
    {
        ProcessOversampled(outputs, n, replacing, groups, gOut, nOut);
    }
    else if (replacing)
    {
        // The inputs are private copies, so clearing the outputs never clears them.
        if (processAccumulates)
            for (int32_t g = 0; g < gOut; ++g)
                for (int32_t c = 0; c < nOut; ++c)
                    KSignal::Zero(outputs[GroupStride * g + c], n);
        // An accumulating effect adds to what it finds, so its outputs had to be cleared first.
        // Other effects overwrite them and need no clearing.
        ProcessSubBlocks(in, outputs, n);
    }
    else if (processAccumulates)
    {
        // The host wants the result added and the effect adds by itself, so it works directly on
        // the host's buffers.
        ProcessSubBlocks(in, outputs, n);
    }
    else
    {
        // Process into the scratch buffers, then add them to what the host holds.
        PrepareScratchBuffers(n);
        // Despite its name, processingInputs serves as the output table here:
        // PrepareScratchBuffers has filled it with the scratch pointers.
        ProcessSubBlocks(in, processingInputs, n);
        for (int32_t g = 0; g < gOut; ++g)
            for (int32_t c = 0; c < nOut; ++c)
                KSignal::Add(scratchBuffers[GroupStride * g + c].Items(), outputs[GroupStride * g + c], n);
    }

    // Applied to the finished host-rate output in all processing paths, so AfterProcessBlock sees
    // the compensated signal.
    if (gainCompensationActive)
        gainCompensation.ApplyOutput(outputs, n, nOut);
    AfterProcessBlock(in, outputs, n, replacing);
}

// Upsamples the private input copies, runs the sub-blocks at the processing rate and brings each
// output group back to the host's rate and buffers.
void KAudioPlugin::ProcessOversampled(float** outputs, int32_t n, bool replacing, int32_t groups, int32_t gOut,
                                      int32_t nOut)
{
    const int32_t factor = std::clamp(oversamplingFactor, 1, KAudioChannelProcessor::MaxFactor);
    // The product is formed in 64 bits because it could overflow 32. At factor 4 a block of
    // 16777216 frames just fits and one more frame is refused; ProcessBlock then outputs silence.
    if (static_cast<int64_t>(n) * factor > MaxProcessingFrames)
        KRaiseUntranslated("The block is too long to be oversampled.", KException::BadArgument);
    const int32_t channels = std::max(ClampCount(groupInputChannels, GroupStride), nOut);

    // Entries of channels without a processor stay null, and stale pointers from an earlier layout
    // are removed.
    std::fill(processingInputs, processingInputs + MaxChannels, nullptr);
    std::fill(processingOutputs, processingOutputs + MaxChannels, nullptr);
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t i = GroupStride * g + c;
            KAudioChannelProcessor* processor = CreateChannelProcessor(i, true);
            if (processor == nullptr)
                continue;
            processor->Upsample(inputTable_[i], n);
            // Fetched after Upsample, so that the pointers belong to the buffers as they stand for
            // this block.
            processingInputs[i] = processor->UpsampledBuffer();
            processingOutputs[i] = processor->OutputBuffer();
        }

    // From here the length counts processing samples: 512 host frames at factor 4 become 2048. The
    // limit checked above keeps this product within 32 bits.
    ProcessSubBlocks(processingInputs, processingOutputs, n * factor);

    // Every output group comes back down, not only the first: the host's other
    // groups would otherwise keep whatever they held.
    const double clip = GetOutputClipLevel();
    for (int32_t g = 0; g < gOut; ++g)
        for (int32_t c = 0; c < nOut; ++c)
        {
            const int32_t i = GroupStride * g + c;
            KAudioChannelProcessor* processor = GetChannelProcessor(i);
            if (processor == nullptr)
                continue;
            // The last argument is true when the host wants the result added to its buffer rather
            // than written over it.
            processor->Downsample(outputs[i], n, !replacing);
            // A negative level turns clipping off. A level of 1.0 limits the output to -1..1, and
            // when adding, the limit covers the sum with what the host's buffer held.
            if (clip >= 0.0)
                KSignal::Clamp(static_cast<float>(-clip), static_cast<float>(clip), outputs[i], n);
        }
}

// ---------------------------------------------------------------- sub-blocks

void KAudioPlugin::ProcessSubBlocks(float** inputs, float** outputs, int32_t sampleCount)
{
    const int32_t n = sampleCount;
    if (n <= 0 || inputs == nullptr || outputs == nullptr)
        return;
    const int32_t gIn = ClampCount(GetInputGroupCount(), MaxGroups);
    const int32_t gOut = ClampCount(GetOutputGroupCount(), MaxGroups);
    const int32_t nIn = ClampCount(groupInputChannels, GroupStride);
    const int32_t nOut = ClampCount(groupOutputChannels, GroupStride);
    const int32_t groups = std::max(gIn, gOut);
    const int32_t channels = std::max(nIn, nOut);

    // Runs before the routing, so it sees the channels in their normal order.
    PrepareForProcessingOnce(inputs, outputs, n);

    // Channel routing before processing.
    const int32_t mode = channelMode;
    // Records that the pair routing was really applied; the code after processing undoes it only
    // then.
    bool routing = false;
    float** processIn = inputs;
    float** processOut = outputs;
    if (mode != ModeLeftRight)
    {
        // Pair routing needs exactly two inputs and separate buffers on both sides. If one buffer
        // served both channels, in-place encoding would overwrite its own source.
        if (nIn == 2 && inputs[0] != inputs[1] && outputs[0] != outputs[1])
        {
            routing = true;
            for (int32_t g = 0; g < gIn; ++g)
            {
                float* a = inputs[GroupStride * g];
                float* b = inputs[GroupStride * g + 1];
                if (a == nullptr || b == nullptr)
                    continue;
                // Encodes in place: a then holds mid and b holds side. In the other modes of this
                // branch the pair stays as it is, except that the negative mode inverts the second
                // channel.
                if (mode == ModeMid || mode == ModeSide || mode == ModeMidSide)
                    KMidSideEncode(a, b, a, b, n);
                else if (mode == ModeLeftRightNegative)
                    KSignal::Negate(b, n);
            }
            // Pointer exchanges run over the same groups both ways, so that every
            // exchanged pair is exchanged back.
            if (mode == ModeRight || mode == ModeSide)
                for (int32_t g = 0; g < groups; ++g)
                {
                    // Brings the channel to be processed into position 0 and the one passed
                    // through into position 1. In side mode, position 0 holds side and position 1
                    // holds mid after this. The exchange changes the caller's tables, so it has to
                    // be reversed below.
                    std::swap(inputs[GroupStride * g], inputs[GroupStride * g + 1]);
                    std::swap(outputs[GroupStride * g], outputs[GroupStride * g + 1]);
                }
        }
        else if (mode == ModeSurround && surroundActiveCount != channels)
        {
            std::fill(packedInputs, packedInputs + MaxChannels, nullptr);
            std::fill(packedOutputs, packedOutputs + MaxChannels, nullptr);
            for (int32_t g = 0; g < gIn; ++g)
            {
                // Active channels move to the front of their group without gaps. If channels 0, 2
                // and 5 are active, they become packed channels 0, 1 and 2, so the effect sees a
                // plain run of channels.
                int32_t packed = 0;
                for (int32_t c = 0; c < channels; ++c)
                {
                    const int32_t i = GroupStride * g + c;
                    // An inactive channel goes straight to its own output through the delay line,
                    // which keeps it aligned with the processed ones. If input and output are the
                    // same buffer, or one is missing, it is left alone.
                    if (surroundActive[c])
                        packedInputs[GroupStride * g + packed++] = inputs[i];
                    else if (g < gOut && inputs[i] != outputs[i] && inputs[i] != nullptr && outputs[i] != nullptr)
                        PassThroughDelay(surroundPassThroughQueues[i], inputs[i], outputs[i], n);
                }
            }
            for (int32_t g = 0; g < gOut; ++g)
            {
                // Uses the same switches in the same order as the input loop, so packed input and
                // packed output with the same number belong to the same channel.
                int32_t packed = 0;
                for (int32_t c = 0; c < channels; ++c)
                {
                    const int32_t i = GroupStride * g + c;
                    // Inactive channels of an output group that has no input group would keep old
                    // contents, so they are cleared.
                    if (surroundActive[c])
                        packedOutputs[GroupStride * g + packed++] = outputs[i];
                    else if (g >= gIn && outputs[i] != inputs[i] && outputs[i] != nullptr)
                        KSignal::Zero(outputs[i], n);
                }
            }
            // Only the effect sees the packed tables. The unpacked ones stay in use for the steps
            // after processing.
            processIn = packedInputs;
            processOut = packedOutputs;
        }
    }

    // Sub-block size.
    int32_t limit = subBlockLimit;
    bool interpolating = false;
    const int32_t blockSize = interpolationBlockSize;
    // Ramps are only worth preparing when the block spans more than one interpolation step.
    if (n > blockSize)
    {
        interpolating = InterpolationPrepare(n);
        // Shortens the pieces to the interpolation step: 512 samples with a limit of 256 and a
        // step of 64 run as 8 pieces of 64. A limit already below the step, such as 32, is kept.
        if (interpolating && limit >= blockSize)
            limit = blockSize;
    }
    if (limit <= 0)
        limit = FallbackSubBlock;

    if (n <= limit)
    {
        Process(processIn, processOut, n);
    }
    else
    {
        double position = 0.0;
        double step = 0.0;
        if (transportWanted)
        {
            position = songPosition;
            // Beats per sample, from a tempo in beats per minute. At 120 and 48000 Hz this is 120
            // / 2880000, or 1/24000 beat, so a piece of 240 samples advances the position by 0.01.
            // The processing rate fits here because pieces are counted in processing samples.
            step = sampleRate > 0.0 ? tempo / (sampleRate * 60.0) : 0.0;
        }
        // Local copies of the pointers are moved along the block. The caller's tables must keep
        // pointing to the start, as the steps after processing run over the whole block again.
        float* localIn[MaxChannels] = {};
        float* localOut[MaxChannels] = {};
        for (int32_t g = 0; g < gIn; ++g)
            for (int32_t c = 0; c < nIn; ++c)
                localIn[GroupStride * g + c] = processIn[GroupStride * g + c];
        for (int32_t g = 0; g < gOut; ++g)
            for (int32_t c = 0; c < nOut; ++c)
                localOut[GroupStride * g + c] = processOut[GroupStride * g + c];

        int32_t remaining = n;
        for (;;)
        {
            // The last piece takes what is left: 600 samples with a limit of 256 run as 256, 256
            // and 88.
            const int32_t piece = std::min(limit, remaining);
            songPosition = position;
            Process(localIn, localOut, piece);
            remaining -= piece;
            // Leaving before the advance keeps the pointers inside the buffers and avoids an
            // interpolation step that InterpolationFinish would replace at once.
            if (remaining <= 0)
                break;
            position += piece * step;
            // Sets the parameters to their values at the start of the next piece; they stay
            // constant within a piece.
            if (interpolating)
                InterpolationProcess(piece);
            // Missing channels stay null, so the effect can still recognise them.
            for (float*& p : localIn)
                if (p != nullptr)
                    p += piece;
            for (float*& p : localOut)
                if (p != nullptr)
                    p += piece;
        }
    }
    // Runs whenever a ramp was prepared, so that no parameter is left marked as interpolating.
    if (interpolating)
        InterpolationFinish();

    // Channel routing after processing.
    if (routing)
    {
        // Position 1 now holds the channel that is not processed. Its output comes from the
        // delayed input and replaces whatever the effect may have written there.
        if (mode >= ModeLeft && mode <= ModeSide)
            for (int32_t g = 0; g < gOut; ++g)
            {
                const float* b = inputs[GroupStride * g + 1];
                float* out = outputs[GroupStride * g + 1];
                if (b == nullptr || out == nullptr)
                    continue;
                PassThroughDelay(PassThroughQueue(g), b, out, n);
                ProcessPassThroughChannel(out, n, 1);
            }
        // Undoes the exchange before decoding, because the decoder expects mid in position 0 and
        // side in position 1. It also gives the caller its tables back in the original order.
        if (mode == ModeRight || mode == ModeSide)
            for (int32_t g = 0; g < groups; ++g)
            {
                std::swap(inputs[GroupStride * g], inputs[GroupStride * g + 1]);
                std::swap(outputs[GroupStride * g], outputs[GroupStride * g + 1]);
            }
        if (mode == ModeMid || mode == ModeSide || mode == ModeMidSide)
            for (int32_t g = 0; g < gOut; ++g)
            {
                float* a = outputs[GroupStride * g];
                float* b = outputs[GroupStride * g + 1];
                if (a != nullptr && b != nullptr)
                    KMidSideDecode(a, b, a, b, n);
            }
    }

    // Leaves what the processing changed: an output of 0.8 over an input of 0.5 becomes 0.3.
    // Output groups without an input group are not touched.
    if (outputMinusInput)
    {
        const int32_t both = std::min(gIn, gOut);
        for (int32_t g = 0; g < both; ++g)
            for (int32_t c = 0; c < nOut; ++c)
            {
                const int32_t i = GroupStride * g + c;
                if (inputs[i] != nullptr && outputs[i] != nullptr)
                    KSignal::Sub(outputs[i], inputs[i], outputs[i], n);
            }
    }
}

// ---------------------------------------------------------------- missing channels and scratch

void KAudioPlugin::FillMissingChannels(float** channels, int32_t hostWidth, int32_t groupCount, bool isInput,
                                       int32_t sampleCount)
{
    // A width of 0 means there are no channels to complete.
    if (hostWidth == 0 || channels == nullptr)
        return;
    const int32_t k = std::clamp(channelsPerGroup, 1, GroupStride);
    const int32_t groups = ClampCount(groupCount, MaxGroups);
    // Missing inputs read from the shared silence, so nothing may write to it. Missing outputs
    // write to a buffer that nobody reads.
    KList<float>& fillerList = isInput ? silenceBuffer : discardBuffer;
    // Must precede Items(), since growing can move the storage.
    GrowBuffer(fillerList, sampleCount);
    float* filler = fillerList.Items();

    for (int32_t g = 0; g < groups; ++g)
    {
        float** p = channels + GroupStride * g;
        // The first pointer decides for the group: if it is missing, the whole group counts as
        // absent and its other entries are replaced too.
        if (p[0] == nullptr)
        {
            for (int32_t c = 0; c < k; ++c)
                p[c] = filler;
            continue;
        }
        // A missing input repeats the one before it; a missing output never
        // shares another output's buffer (it would overwrite that channel).
        const int32_t reported = (hostWidth > 0 && hostWidth < k) ? hostWidth : k;
        // Works from left to right, so with only p[0] given both p[1] and p[2] end up as p[0]. A
        // host width of 1 on a group of 2 gives one reported channel and skips this loop; a
        // negative width, or one above the group's, counts as the full group.
        for (int32_t c = 1; c < reported; ++c)
            if (p[c] == nullptr)
                p[c] = isInput ? p[c - 1] : filler;
        // A mono input on a stereo group feeds both channels; it is not copied
        // into the shared silence.
        for (int32_t c = reported; c < k; ++c)
            p[c] = (isInput && reported == 1 && k == 2) ? p[0] : filler;
    }
}

// Leaves the scratch pointers in processingInputs for the caller to pass on as outputs. Old
// samples are not cleared, because this path serves effects that overwrite their output.
void KAudioPlugin::PrepareScratchBuffers(int32_t sampleCount)
{
    const int32_t groups =
        std::max(ClampCount(GetInputGroupCount(), MaxGroups), ClampCount(GetOutputGroupCount(), MaxGroups));
    const int32_t channels =
        std::max(ClampCount(groupInputChannels, GroupStride), ClampCount(groupOutputChannels, GroupStride));
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t i = GroupStride * g + c;
            GrowBuffer(scratchBuffers[i], sampleCount);
            processingInputs[i] = scratchBuffers[i].Items();
        }
}

// ---------------------------------------------------------------- interpolation

bool KAudioPlugin::InterpolationPrepare(int32_t sampleCount)
{
    // Returns true only if at least one parameter moves and its ramp has been set up. The false
    // passed to KGuarded is the result when the body fails, so the block then runs without
    // interpolation.
    return KGuarded("KAudioPlugin::InterpolationPrepare", false, [&]() -> bool {
        std::vector<InterpolationRecord>& table = GetInterpolationTable();
        const std::vector<int32_t>& positions = GetInterpolatedPositions();
        const std::vector<double>& values = ReadInterpolatedValues();
        // The two lists run in parallel: values[k] belongs to the record at positions[k]. Taking
        // the shorter length keeps the index valid in both.
        const size_t count = std::min(positions.size(), values.size());

        if (interpolationFirstBlock)
        {
            // The first block has no earlier values to start from, so it only records the current
            // ones. Otherwise parameters would ramp from whatever the records held.
            interpolationFirstBlock = false;
            for (size_t k = 0; k < count; ++k)
            {
                InterpolationRecord& r = table[static_cast<size_t>(positions[k])];
                if (r.adapter >= 0 && r.adapter < GetAdapterCount())
                    r.last = values[k];
            }
            return false;
        }

        bool anyChanging = false;
        for (size_t k = 0; k < count; ++k)
        {
            InterpolationRecord& r = table[static_cast<size_t>(positions[k])];
            if (r.adapter < 0 || r.adapter >= GetAdapterCount())
            {
                // A record without a valid adapter must not keep an old mark, or it would count as
                // moving.
                r.changing = false;
                continue;
            }
            r.target = values[k];
            // Compares with the value last taken over. From 0.5 to 0.500005 is no movement, from
            // 0.5 to 0.6 is.
            r.changing = std::fabs(r.target - r.last) > MovingThreshold;
            anyChanging = anyChanging || r.changing;
        }
        // Returning here leaves r.last unchanged, so slow drift adds up: with 0.000006 per block,
        // the second block reaches 0.000012 and counts as moving. The length check leaves out
        // blocks too short to hold a ramp.
        if (!anyChanging || sampleCount <= 1)
            return false;

        for (size_t k = 0; k < count; ++k)
        {
            InterpolationRecord& r = table[static_cast<size_t>(positions[k])];
            if (r.adapter < 0 || r.adapter >= GetAdapterCount())
                continue;
            KAutomationAdapter* adapter = GetAdapter(r.adapter);
            if (r.changing)
            {
                // Change per sample: from 0.2 to 0.6 over 512 samples gives 0.00078125.
                r.step = (r.target - r.last) / sampleCount;
                r.running = r.last;
                adapter->SetInterpolating(r.local, true);
                // The adapter already has the new value, so it is set back to the old one; the
                // first piece then starts where the previous block ended.
                adapter->SetValue(r.local, r.last, true);
            }
            else
            {
                // Changes too small for a ramp are taken over at once, so they do not add up while
                // another parameter is moving.
                r.last = r.target;
            }
        }
        // Called once after all values are set, not for each parameter.
        ParametersChanged();
        return true;
    });
}

void KAudioPlugin::InterpolationProcess(int32_t sampleCount)
{
    KGuarded("KAudioPlugin::InterpolationProcess", [&] {
        std::vector<InterpolationRecord>& table = GetInterpolationTable();
        for (int32_t position : GetInterpolatedPositions())
        {
            InterpolationRecord& r = table[static_cast<size_t>(position)];
            if (!r.changing || r.adapter < 0 || r.adapter >= GetAdapterCount())
                continue;
            // Advances by the length of the piece just processed. In the example above, pieces of
            // 64 add 0.05 each: the first runs at 0.2, the second at 0.25 and the eighth at 0.55.
            r.running += sampleCount * r.step;
            GetAdapter(r.adapter)->SetValue(r.local, r.running, true);
        }
        ParametersChanged();
    });
}

void KAudioPlugin::InterpolationFinish()
{
    KGuarded("KAudioPlugin::InterpolationFinish", [&] {
        std::vector<InterpolationRecord>& table = GetInterpolationTable();
        for (int32_t position : GetInterpolatedPositions())
        {
            InterpolationRecord& r = table[static_cast<size_t>(position)];
            // Also done for parameters that did not move, so the next block compares with this
            // block's targets.
            r.last = r.target;
            if (!r.changing || r.adapter < 0 || r.adapter >= GetAdapterCount())
                continue;
            KAutomationAdapter* adapter = GetAdapter(r.adapter);
            // Ends the interpolating state before the final value is set. That value is the exact
            // target, not the running sum, so rounding errors from the steps do not carry over
            // into the next block.
            adapter->SetInterpolating(r.local, false);
            adapter->SetValue(r.local, r.target, true);
        }
        ParametersChanged();
    });
}
