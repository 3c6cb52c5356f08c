#include "equalizer/KEqualizerProcessing.h"

#include <algorithm>

#include "platform/signal/KSignalCascade.h"
#include "platform/signal/KSignalFilters.h"
#include "platform/signal/KSignalVector.h"

namespace
{

using Processor = KEqualizerProcessor<8, 1, 0>;
using OverlapPhase = Processor::OverlapPhaseProcessorType;

constexpr int32_t N = KEqualizerFilterSet::FFTSize;
constexpr int32_t BlockPrefix = KEqualizerFilterSet::BlockPrefix;
// Samples per linear-phase block: N - post - pre with post = 0.
constexpr int32_t PhaseBlock = N - BlockPrefix;

// A channel queue as the modes use it: a read of more than the queue holds gives silence
// for the rest (a primed queue never lacks any, but the audio thread must not raise).
// Reads only move the queue's read offset, so a read costs its own length and not the
// queue's (one-sample host blocks would otherwise move the whole 32768-sample delay).
struct Fifo
{
    KArrayQueue<float>& queue;

    int32_t Length() const { return queue.Length(); }
    void Reset() { queue.Reset(); }
    void Write(const float* src, int32_t n) { queue.Write(src, n); }
    void WriteSilence(int32_t n) { queue.WriteRepeated(0.0f, n); }
    void Discard(int32_t n) { queue.Discard(n); }
    void Read(float* dst, int32_t n)
    {
        const int32_t available = std::clamp(Length(), 0, n);
        KSignal::Copy(queue.Data(), dst, available);
        KSignal::Zero(dst + available, n - available);
        queue.Discard(available);
    }
};

void EnsureCount(KList<float>& list, int32_t n)
{
    if (list.Count() < n)
        list.AddRepeated(n - list.Count(), 0.0f);
}

// Clears the transform's stream and runs it over N - hop zeros, so that every
// frame covering the first real sample exists: without them the stream would
// fade in over its first N samples. The output stays the input delayed by N.
void StartTransform(Processor& processor, Processor::Channel& channel)
{
    Processor::FFTProcessorType& spectral = *channel.spectral;
    spectral.ClearBuffers();
    float* zeros = processor.work.Items();
    const int32_t room = processor.work.Count();
    for (int32_t left = spectral.GetFrameSize() - spectral.GetHop(); left > 0 && room > 0;)
    {
        const int32_t k = std::min(left, room);
        KSignal::Zero(zeros, k);
        spectral.Process(zeros, zeros, k);
        left -= k;
    }
}

// Starts mode m's latency afresh: the queues of the mode hold silence only and the
// filter memory is cleared, so nothing of the signal before the switch comes out.
// Allocates nothing once ResetChannel reserved the queues.
void PrimeChannel(Processor& processor, Processor::Channel& channel, int32_t m)
{
    processor.ReleaseFilters(channel.bandStates);
    switch (m)
    {
    case KEqualizerModeNormal:
    {
        Fifo in{channel.inQueue};
        in.Reset();
        in.WriteSilence(N);
        break;
    }
    case KEqualizerModeLinearPhase:
    {
        OverlapPhase& phase = *channel.phase;
        if (phase.pre != BlockPrefix || phase.post != 0)
        {
            // Only when no set-up ran for the record; the lists then grow once.
            phase.pre = BlockPrefix;
            phase.post = 0;
            phase.ReleaseBuffers();
        }
        phase.owner = &processor;
        phase.ClearBuffers();
        Fifo in{channel.inQueue}, out{channel.outQueue}, dry{channel.dryQueue};
        in.Reset();
        // N - post - pre: with the overlap of pre samples the delay is N.
        in.WriteSilence(PhaseBlock);
        out.Reset();
        dry.Reset();
        dry.WriteSilence(N);
        break;
    }
    case KEqualizerModeLinearPhaseFFT:
        channel.spectral->owner = &processor;
        // Its buffers still hold the stream of the last time the mode ran.
        StartTransform(processor, channel);
        break;
    default: break;
    }
    channel.primedMode = m;
}

// A zero-phase section as the backward pass runs it, from zero state.
KSignal::BiquadD ZeroPhaseSection(const KAudioFilters::Filter<double>& s)
{
    const double taps[6] = {s.b0, s.b1, s.b2, 1.0, -s.negA1, -s.negA2};
    KSignal::BiquadD section;
    section.Init(taps);
    return section;
}

// The output of "Linear-phase" for k input samples: the processed samples, or
// with a ratio below 1 their mix with the delayed dry signal. The dry path takes
// the input before the output is written: the host may hand the same block for both.
void EmitLinearPhase(Processor& processor, Processor::Channel& channel, const float* in, float* out, int32_t k,
                     float wet)
{
    Fifo outQueue{channel.outQueue}, dryQueue{channel.dryQueue};
    dryQueue.Write(in, k);
    if (wet < 1.0f)
    {
        dryQueue.Read(out, k);
        KSignal::MulConst(1.0f - wet, out, k);
        float* wetPart = processor.scratch.Items();
        outQueue.Read(wetPart, k);
        KSignal::AddProductConst(wetPart, wet, out, k);
    }
    else
    {
        // Kept aligned for a later change of the ratio.
        dryQueue.Discard(k);
        outQueue.Read(out, k);
    }
}

// Two channels of "Linear-phase" at once, whose queues hold the same lengths: what
// ProcessChannel gives each of them, with the backward and forward passes of both
// run together.
void ProcessLinearPhasePair(Processor& processor, const KEqualizerFilterSet& set, Processor::Channel& a,
                            Processor::Channel& b, const float* inA, const float* inB, float* outA, float* outB,
                            int32_t n)
{
    float* blockA = processor.work.Items();
    float* blockB = blockA + PhaseBlock;
    OverlapPhase& phaseA = *a.phase;
    OverlapPhase& phaseB = *b.phase;
    for (int32_t done = 0; done < n;)
    {
        const int32_t k = std::min(n - done, Processor::Channel::MaxChunk);
        Fifo queueA{a.inQueue}, queueB{b.inQueue};
        queueA.Write(inA + done, k);
        queueB.Write(inB + done, k);
        while (queueA.Length() >= PhaseBlock && queueB.Length() >= PhaseBlock)
        {
            queueA.Read(blockA, PhaseBlock);
            queueB.Read(blockB, PhaseBlock);
            float* paddedA = phaseA.PadBlock(blockA, blockA, PhaseBlock);
            float* paddedB = phaseB.PadBlock(blockB, blockB, PhaseBlock);
            if (paddedA != nullptr && paddedB != nullptr)
                phaseA.ProcessBufferPair(paddedA, paddedB, PhaseBlock + phaseA.pre + phaseA.post);
            if (paddedA != nullptr)
                phaseA.OverlapBlock(blockA, blockA, PhaseBlock);
            if (paddedB != nullptr)
                phaseB.OverlapBlock(blockB, blockB, PhaseBlock);
            KAudioFilters::ProcessSectionsPair(set.zeroPhaseSections, set.zeroPhaseCount, a.bandStates, b.bandStates,
                                               blockA, blockB, PhaseBlock);
            Fifo{a.outQueue}.Write(blockA, PhaseBlock);
            Fifo{b.outQueue}.Write(blockB, PhaseBlock);
        }
        EmitLinearPhase(processor, a, inA + done, outA + done, k, set.wet);
        EmitLinearPhase(processor, b, inB + done, outB + done, k, set.wet);
        done += k;
    }
}

// Two channels of "Normal" at once: what ProcessChannel gives each of them, with the
// sections of both run together.
void ProcessNormalPair(const KEqualizerFilterSet& set, Processor::Channel& a, Processor::Channel& b, const float* inA,
                       const float* inB, float* outA, float* outB, int32_t n)
{
    for (int32_t done = 0; done < n;)
    {
        const int32_t k = std::min(n - done, Processor::Channel::MaxChunk);
        Fifo queueA{a.inQueue}, queueB{b.inQueue};
        queueA.Write(inA + done, k);
        queueA.Read(outA + done, k);
        queueB.Write(inB + done, k);
        queueB.Read(outB + done, k);
        KAudioFilters::ProcessSectionsPair(set.sections, set.sectionCount, a.bandStates, b.bandStates, outA + done,
                                           outB + done, k);
        done += k;
    }
}

}  // namespace

// ---------------------------------------------------------------- block processors

KEqualizerProcessor<8, 1, 0>::FFTProcessorType::FFTProcessorType()
{
    SetFrameSize(N);
    SetOverlap(Overlap);
}

void KEqualizerProcessor<8, 1, 0>::FFTProcessorType::ProcessSpectrum(int32_t n, float* spectrum)
{
    if (owner == nullptr)
        return;
    const KEqualizerFilterSet& set = owner->GetActiveSet();
    if (!set.hasGainTable || n != KEqualizerFilterSet::FFTSize)
        return;
    KSignal::Mul(set.gainTable.get(), spectrum, n);
}

KEqualizerProcessor<8, 1, 0>::OverlapPhaseProcessorType::OverlapPhaseProcessorType()
{
    zeroPre = false;
    zeroPost = true;
    addPre = true;
    addPost = true;
}

void KEqualizerProcessor<8, 1, 0>::OverlapPhaseProcessorType::ProcessBuffer(float* buffer, int32_t length)
{
    if (owner == nullptr || length <= 0)
        return;
    const KSignalWindow& window = owner->GetCrossfadeWindow();
    const int32_t c = std::min(window.Count() / 2, length / 2);
    const float* w = window.Data();

    KSignal::Zero(buffer, c);
    KSignal::Mul(w, buffer + c, c);
    KSignal::Mul(w + c, buffer + length - c, c);

    const KEqualizerFilterSet& set = owner->GetActiveSet();
    for (int32_t j = 0; j < set.zeroPhaseCount; ++j)
    {
        KSignal::BiquadD section = ZeroPhaseSection(set.zeroPhaseSections[j]);
        section.ProcessReverse(buffer, length);
    }

    // The backward response reaches in front of the segment; fade it in.
    KSignal::Mul(w, buffer, c);
}

void KEqualizerProcessor<8, 1, 0>::OverlapPhaseProcessorType::ProcessBufferPair(float* a, float* b, int32_t length)
{
    if (owner == nullptr || length <= 0)
        return;
    const KSignalWindow& window = owner->GetCrossfadeWindow();
    const int32_t c = std::min(window.Count() / 2, length / 2);
    const float* w = window.Data();
    for (float* buffer : {a, b})
    {
        KSignal::Zero(buffer, c);
        KSignal::Mul(w, buffer + c, c);
        KSignal::Mul(w + c, buffer + length - c, c);
    }

    // The sections a call takes, each pair starting from zero state; the next group
    // runs over the result of the one before, as the sections run one by one.
    const KEqualizerFilterSet& set = owner->GetActiveSet();
    KSignal::BiquadD left[KSignal::MaxCascadeSections], right[KSignal::MaxCascadeSections];
    KSignal::BiquadD* l[KSignal::MaxCascadeSections];
    KSignal::BiquadD* r[KSignal::MaxCascadeSections];
    for (int32_t first = 0; first < set.zeroPhaseCount; first += KSignal::MaxCascadeSections)
    {
        const int32_t m = std::min(set.zeroPhaseCount - first, KSignal::MaxCascadeSections);
        for (int32_t j = 0; j < m; ++j)
        {
            left[j] = right[j] = ZeroPhaseSection(set.zeroPhaseSections[first + j]);
            l[j] = &left[j];
            r[j] = &right[j];
        }
        KSignal::ProcessCascadePairReverse(l, r, m, a, b, length);
    }

    for (float* buffer : {a, b})
        KSignal::Mul(w, buffer, c);
}

// ---------------------------------------------------------------- channel record

KEqualizerProcessor<8, 1, 0>::Channel::Channel()
    : spectral(std::make_unique<FFTProcessorType>()), phase(std::make_unique<OverlapPhaseProcessorType>())
{
}

KEqualizerProcessor<8, 1, 0>::Channel::~Channel()
{
    KAudioFilters::ReleaseStates(bandStates, KEqualizerSectionCapacity);
}

// ---------------------------------------------------------------- processor members

void KEqualizerProcessor<8, 1, 0>::ResetChannel(Channel& channel)
{
    ReleaseFilters(channel.bandStates);

    FFTProcessorType& spectral = *channel.spectral;
    spectral.owner = this;
    spectral.SetOverlap(FFTProcessorType::Overlap);
    spectral.SetFrameSize(N);
    spectral.Prepare();

    OverlapPhaseProcessorType& phase = *channel.phase;
    phase.owner = this;
    if (phase.pre != BlockPrefix || phase.post != 0)
    {
        phase.pre = BlockPrefix;
        phase.post = 0;
        phase.ReleaseBuffers();
    }
    phase.Reserve(PhaseBlock);
    phase.ClearBuffers();

    // Room for the longest any queue gets with chunks of MaxChunk: the priming
    // plus one chunk (modes 0 and 1) and at most two blocks of output (mode 1).
    for (KArrayQueue<float>* queue : {&channel.inQueue, &channel.outQueue, &channel.dryQueue})
    {
        queue->Reserve(Channel::QueueRoom - queue->Length());
        queue->ZeroContents();
    }
    // One block per channel of a stereo pair.
    EnsureCount(work, 2 * PhaseBlock);
    EnsureCount(scratch, Channel::MaxChunk);
    StartTransform(*this, channel);
}

void KEqualizerProcessor<8, 1, 0>::PrepareMode(Channel& channel)
{
    const int32_t m = mode.load(std::memory_order_relaxed);
    if (m == KEqualizerModeLinearPhase)
    {
        OverlapPhaseProcessorType& phase = *channel.phase;
        phase.owner = this;
        if (phase.pre != BlockPrefix || phase.post != 0)
        {
            phase.pre = BlockPrefix;
            phase.post = 0;
            phase.ReleaseBuffers();
            phase.Reserve(PhaseBlock);
        }
    }
    else if (m == KEqualizerModeLinearPhaseFFT)
    {
        FFTProcessorType& spectral = *channel.spectral;
        spectral.owner = this;
        const bool resized = spectral.GetFrameSize() != N || spectral.GetWindow().GetSize() != N;
        spectral.SetFrameSize(N);
        spectral.Prepare();
        if (resized)
            StartTransform(*this, channel);
    }
    // A record that was never primed for this mode (a channel added by a later
    // set-up while the mode stayed) is primed as well.
    if (modeChanged.load(std::memory_order_relaxed) || channel.primedMode != m)
        PrimeChannel(*this, channel, m);
}

void KEqualizerProcessor<8, 1, 0>::ProcessChannel(Channel& channel, const float* input, float* output, int32_t n)
{
    if (n <= 0)
        return;
    const KEqualizerFilterSet& set = GetActiveSet();
    const int32_t m = set.mode;
    if (m < KEqualizerModeNormal || m > KEqualizerModeLinearPhaseFFT)
    {
        // Nothing designed yet: silence, never what the host left in the block.
        KSignal::Zero(output, n);
        return;
    }
    // The filters in use decide the mode; a record primed for another one (or
    // for none) starts the mode's latency afresh.
    if (channel.primedMode != m)
        PrimeChannel(*this, channel, m);
    const float wet = set.wet;

    for (int32_t done = 0; done < n;)
    {
        const int32_t k = std::min(n - done, Channel::MaxChunk);
        const float* in = input + done;
        float* out = output + done;
        switch (m)
        {
        case KEqualizerModeNormal:
        {
            Fifo queue{channel.inQueue};
            queue.Write(in, k);
            queue.Read(out, k);
            for (int32_t j = 0; j < set.sectionCount; ++j)
                set.sections[j].Process(channel.bandStates[j], out, out, k);
            break;
        }

        case KEqualizerModeLinearPhase:
        {
            Fifo inQueue{channel.inQueue}, outQueue{channel.outQueue};
            inQueue.Write(in, k);
            float* block = work.Items();
            while (inQueue.Length() >= PhaseBlock)
            {
                inQueue.Read(block, PhaseBlock);
                channel.phase->Process(block, block, PhaseBlock);
                for (int32_t j = 0; j < set.zeroPhaseCount; ++j)
                    set.zeroPhaseSections[j].Process(channel.bandStates[j], block, block, PhaseBlock);
                outQueue.Write(block, PhaseBlock);
            }
            EmitLinearPhase(*this, channel, in, out, k, wet);
            break;
        }

        case KEqualizerModeLinearPhaseFFT: channel.spectral->Process(out, in, k); break;
        }
        done += k;
    }
}

void KEqualizerProcessor<8, 1, 0>::Process(const float* const* inputs, float* const* outputs, int32_t n,
                                           int32_t channelCount)
{
    if (outputs == nullptr || n <= 0)
        return;
    const int32_t records = channelRecords != nullptr ? std::max(channelRecordCount, 0) : 0;
    const KEqualizerFilterSet& set = GetActiveSet();
    for (int32_t c = 0; c < channelCount; ++c)
    {
        float* output = outputs[c];
        if (output == nullptr)
            continue;
        const float* input = inputs != nullptr ? inputs[c] : nullptr;
        // A stereo pair runs its sections together. Blocks that the host shares between the
        // two channels take the channels one after the other, as they always did.
        const bool pairedMode = set.mode == KEqualizerModeNormal || set.mode == KEqualizerModeLinearPhase;
        if (pairedMode && c + 1 < channelCount && c + 1 < records && input != nullptr && inputs[c + 1] != nullptr &&
            outputs[c + 1] != nullptr && outputs[c + 1] != output && inputs[c + 1] != output)
        {
            Channel& a = channelRecords[c];
            Channel& b = channelRecords[c + 1];
            if (a.primedMode != set.mode)
                PrimeChannel(*this, a, set.mode);
            if (b.primedMode != set.mode)
                PrimeChannel(*this, b, set.mode);
            if (set.mode == KEqualizerModeNormal)
            {
                ProcessNormalPair(set, a, b, input, inputs[c + 1], output, outputs[c + 1], n);
                ++c;
                continue;
            }
            if (a.inQueue.Length() == b.inQueue.Length() && a.outQueue.Length() == b.outQueue.Length() &&
                a.dryQueue.Length() == b.dryQueue.Length() && work.Count() >= 2 * PhaseBlock &&
                scratch.Count() >= Channel::MaxChunk)
            {
                ProcessLinearPhasePair(*this, set, a, b, input, inputs[c + 1], output, outputs[c + 1], n);
                ++c;
                continue;
            }
        }
        // Channels beyond the records (or without input) get silence rather than
        // a signal out of step with the others by the latency.
        if (c >= records || input == nullptr)
        {
            KSignal::Zero(output, n);
            continue;
        }
        ProcessChannel(channelRecords[c], input, output, n);
    }
}
