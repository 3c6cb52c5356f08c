// The block processing of the equalizer processor: the per-channel record and the
// two block processors it owns, and the three modes' work per host block.
//
//   "Normal" (0): a 32768-sample delay queue, then the minimum-phase sections
//     (set 1) as IIR filters; the dry/wet ratio is folded into their design.
//   "Linear-phase" (1): blocks of 16384 samples, each padded with the previous
//     block, faded at its edges and filtered backward through the zero-phase
//     sections (set 2), overlap-added, then filtered forward through the same
//     sections; magnitude squared, phase cancelled. A delayed dry path serves
//     ratios below 1.
//   "Linear-phase FFT based" (2): a 32768-point short-time transform at hop 2048
//     whose spectra are multiplied by the design's per-bin gain table.
// Every mode delays by 32768 samples. Host blocks of any length give the same
// output stream: long blocks are worked through in chunks, so that the queues,
// the scratch and the block buffer never outgrow what ResetChannel reserved.
//
// Threads: ResetChannel at set-up (it allocates); PrepareMode after each parameter
// update and ProcessChannel/Process on the audio thread, all with the plug-in lock
// held. None of the last three allocates once ResetChannel ran.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/KArrayQueue.h"
#include "dsp/KAudioFFTProcessor.h"
#include "dsp/KAudioFilters.h"
#include "dsp/KAudioOverlapAdd.h"
#include "equalizer/KEqualizerProcessor.h"

// The short-time transform of "Linear-phase FFT based": N = 32768, overlap 16.
class KEqualizerProcessor<8, 1, 0>::FFTProcessorType : public KAudioFFTProcessor
{
public:
    static constexpr int32_t Overlap = 16;

    FFTProcessorType();
    // Multiplies the packed spectrum by the active set's gain table, element by
    // element (the same real gain on both parts of a bin). A set without a table
    // leaves the spectrum alone.
    void ProcessSpectrum(int32_t n, float* spectrum) override;

    KEqualizerProcessor<8, 1, 0>* owner = nullptr;
};

// The backward pass of "Linear-phase": the overlap-add pads each block of 16384
// with the previous 16384 input samples (pre = 16384, post = 0, the front context
// kept, both overlaps added).
class KEqualizerProcessor<8, 1, 0>::OverlapPhaseProcessorType : public KAudioOverlapAdd
{
public:
    OverlapPhaseProcessorType();
    // On the padded buffer of L samples with C = 8192 and the crossfade window w
    // (2C points, complementary halves): [0, C) cleared, [C, 2C) faded in by w's
    // rising half, [L - C, L) faded out by its falling half; then every zero-phase
    // section from the last sample to the first (transposed direct form II, double
    // state starting at zero); then [0, C) faded in again.
    void ProcessBuffer(float* buffer, int32_t length) override;
    // The same on the padded buffers of two channels at once (a stereo pair).
    void ProcessBufferPair(float* a, float* b, int32_t length);

    KEqualizerProcessor<8, 1, 0>* owner = nullptr;
};

struct KEqualizerProcessor<8, 1, 0>::Channel
{
    // The largest piece of a host block worked on at once.
    static constexpr int32_t MaxChunk = 16384;
    // Room reserved in every queue (a power of two, so the lists take it exactly).
    static constexpr int32_t QueueRoom = 65536;

    // Both block processors are made here (the transform's frame size is already
    // 32768, so the latency reads right before the first reset); nothing is
    // prepared until ResetChannel.
    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // One per section of set 1 in "Normal", of set 2 in "Linear-phase".
    KAudioFilters::FilterState bandStates[KEqualizerSectionCapacity];
    std::unique_ptr<FFTProcessorType> spectral;        // mode 2
    std::unique_ptr<OverlapPhaseProcessorType> phase;  // mode 1
    KArrayQueue<float> outQueue;                       // processed samples waiting for the host (mode 1)
    KArrayQueue<float> dryQueue;                       // the delayed dry signal (mode 1)
    KArrayQueue<float> inQueue;                        // input waiting for processing (modes 0 and 1)
    // The mode whose queues the record holds (-1: none yet).
    int32_t primedMode = -1;
};

// The samples every mode delays by.
constexpr int32_t KEqualizerLatency = KEqualizerFilterSet::FFTSize;
