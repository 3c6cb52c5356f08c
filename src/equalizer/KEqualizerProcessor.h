// The equalizer processor: the band model plus everything that turns the
// eight bands into filters for the three processing modes. This file holds
// the design side: the band design, the filter sets and their hand-over to
// the audio thread. The block processing (channel records, the three modes'
// per-block work) is declared here and lives in its own source.
//
// Hand-over: a redesign builds a complete fresh set (outside the plug-in
// lock unless the caller already holds it) and swaps it in under the plug-in
// lock, so a block never sees a half-designed set and, for designs started
// on other threads, the audio thread never waits for a whole design. Designs
// run one at a time under the design lock, which nests inside the plug-in
// lock and is never held while the plug-in lock is awaited.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KList.h"
#include "core/KLock.h"
#include "dsp/KAudioFilters.h"
#include "dsp/KSignalWindow.h"
#include "equalizer/KEqualizerBase.h"
#include "equalizer/KEqualizerFilterSet.h"

template <int32_t BandCount, int32_t ChannelGroups, int32_t Variant>
class KEqualizerProcessor;

template <>
class KEqualizerProcessor<8, 1, 0> : public KEqualizerBase
{
public:
    using Filter = KAudioFilters::Filter<double>;

    // The frequency of the anti-aliasing low-pass of "Linear-phase" with
    // upsampling, as a fraction of the host rate (20 kHz at 44.1 kHz).
    static constexpr double AntiAliasFraction = 0.45351473922902497;
    static constexpr double AntiAliasQ = 0.73;

    // Everything a design reads, taken in one go.
    struct DesignInputs
    {
        Band bands[KEqualizerBandCount];
        double sampleRate = 0.0;
        int32_t mode = -1;
        float wet = 1.0f;  // the Dry/wet parameter, 0 .. 1
        int32_t upsampling = 1;
        bool autoListenEnabled = false;
        int32_t autoListenBand = -1;
        bool autoListenActive = false;
        double autoListenFrequency = 1000.0;
        double autoListenWidth = 0.5;
    };

    // [host set-up] The crossfade window (Hann of 16384, complementary
    // halves) is made here, once; the sets are empty until the first design.
    KEqualizerProcessor();
    ~KEqualizerProcessor() override;

    // ------------------------------------------------------------ design
    // [any thread] The filter update of the model: RecomputeFilters.
    void UpdateGlobalFilters() override;
    // [any thread] A notification to the host with a value; the processor
    // sends none, the effect's processor overrides it.
    virtual void NotifyHost(int32_t value);
    // [any thread] KEqualizerBase::UpdateGlobalFilters, DesignFilters, then
    // InstallFilters under the plug-in lock (waiting without limit).
    virtual void RecomputeFilters();
    // [any thread] Designs the current inputs, under the design lock, into a
    // fresh set that waits to be installed; the newest design replaces one
    // still waiting.
    void DesignFilters();
    // [any thread] The swap: under the plug-in lock (re-entrant, so a caller
    // may hold it already) and then the design lock, makes the newest waiting
    // design the active set (never an older one); sets the changed flag.
    void InstallFilters();

    // A whole design from inputs (no locks, no allocation; also for tests and
    // benchmarks): set 1, set 2 for "Linear-phase", the gain table for
    // "Linear-phase FFT based", and the set's mode, wet and rate.
    static void DesignSet(const DesignInputs& inputs, KEqualizerFilterSet& set);
    // Appends the sections of band index (0 .. 7, used to tell the auditioned
    // band) to sections[count ..], never beyond KEqualizerSectionCapacity.
    static void DesignBand(const DesignInputs& inputs, int32_t index, const Band& band, Filter* sections,
                           int32_t& count, bool linearPhase);
    // The same with the current inputs and band.
    void DesignBand(int32_t index, Filter* sections, int32_t& count, bool linearPhase) const;

    // [any thread] The current inputs: the bands under the band lock, the
    // scalars from their atomics (wet clamped to 0 .. 1).
    DesignInputs GatherInputs() const;

    // ------------------------------------------------------------ the active set
    // [any thread & plug-in lock held] The set blocks use; re-read it for every
    // block.
    const KEqualizerFilterSet& GetActiveSet() const { return *active; }
    // [any thread] A copy of the active set taken under the plug-in lock (the
    // shape graphs' snapshot).
    void CopyActiveSet(KEqualizerFilterSet& out) const;

    // [any thread] The plug-in lock: the processor's own until the effect
    // hands over its lock (before the first design); null puts the own lock
    // back.
    void SetLock(KSynchronizer* pluginLock);
    // [any thread]
    KSynchronizer& GetLock() const { return *lock.load(std::memory_order_acquire); }

    const KSignalWindow& GetCrossfadeWindow() const { return crossfadeWindow; }

    // Oversampling factor of the host path, set by the plug-in runtime.
    std::atomic<int32_t> upsampling{1};

    // ------------------------------------------------------------ block processing
    // Defined with the block processing.
    struct Channel;
    class FFTProcessorType;
    class OverlapPhaseProcessorType;

    // [any thread & plug-in lock held] Reserves what the modes need; allocates,
    // so never from a block.
    void ResetChannel(Channel& channel);
    // [any thread & plug-in lock held] After each parameter update.
    void PrepareMode(Channel& channel);
    // [audio & plug-in lock held] Allocates nothing once ResetChannel ran.
    void ProcessChannel(Channel& channel, const float* input, float* output, int32_t n);
    void Process(const float* const* inputs, float* const* outputs, int32_t n, int32_t channelCount);

    // The channel records the block processing works on (owned by whoever
    // makes them), the dry/wet scratch and the mode-1 block buffer.
    Channel* channelRecords = nullptr;
    int32_t channelRecordCount = 0;
    KList<float> scratch;
    KList<float> work;

private:
    KLock ownLock;
    std::atomic<KSynchronizer*> lock{&ownLock};

    // Guards ready, readyPending, the spare set, the counters; inner to the
    // plug-in lock. The active pointer changes only under both.
    KLock designLock;
    std::unique_ptr<KEqualizerFilterSet> store[3];
    KEqualizerFilterSet* active = nullptr;
    KEqualizerFilterSet* ready = nullptr;
    KEqualizerFilterSet* spare = nullptr;
    bool readyPending = false;
    uint64_t designGeneration = 0;
    uint32_t serialCounter = 0;

    KSignalWindow crossfadeWindow;
};

using KEqualizerProcessor8 = KEqualizerProcessor<8, 1, 0>;
