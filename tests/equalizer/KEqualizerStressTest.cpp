// Redesigning the filters from a control thread while an audio thread runs
// blocks under the plug-in lock, as an editor or host automation does while
// the host plays: no NaN, no deadlock, and no click beyond what swapping one
// design for the next allows in each mode.
//
// Why the jump limit is what it is. The input is a 200 Hz sine of amplitude A;
// its largest sample-to-sample step is J = 2A·sin(π·200/48000). Any single
// design passes it as a sine of amplitude |H|·A, so its steps stay below
// G·J, G being the largest static gain at 200 Hz over every design the control
// thread installs (tracked there). On top of that a swap may add:
//   - "Normal" and the forward pass of "Linear-phase": the sections keep their
//     memory and only take new coefficients, so at the swap the output moves by
//     the change of the direct-path term b0 times the signal reaching the
//     section. The bands are Peaks at 40 .. 400 Hz with Q >= 1 and |gain| <= 6 dB
//     (or refolded by a dry/wet step), where b0 stays within 1 ± 0.03, and one
//     band changes per swap: at most 0.06·G·A for the band, as much again for a
//     refold of all eight by a small dry/wet step. The bands stay enabled: a
//     band switched off renumbers the sections after it, and their memory then
//     runs under a neighbour's coefficients, a larger transient not bounded here.
//   - "Linear-phase": the dry/wet ratio is applied per block without a ramp, so
//     a ratio step Δw moves the output by up to Δw·(G + 1)·A.
//   - The backward pass of "Linear-phase" and every frame of "Linear-phase FFT
//     based" blend consecutive designs through their overlapping windows, which
//     adds no step of its own.
// A torn set, a state reset or a section turned unstable moves the output by
// the order of A at once, far beyond this.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/KLock.h"
#include "equalizer/KEqualizerProcessing.h"

namespace
{

using Processor = KEqualizerProcessor8;
using Band = KEqualizerBase::Band;

constexpr double Rate = 48000.0;
constexpr double Tone = 200.0;
constexpr double Amplitude = 0.25;
constexpr int32_t Block = 256;
constexpr int32_t Latency = KEqualizerLatency;
constexpr double WetStep = 0.02;
constexpr double WetFloor = 0.8;

// Sanitized builds run the same storm with fewer changes: each change is a
// full redesign, several times slower there. The FFT mode designs a 16384-bin
// gain table per change, so it gets fewer in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int32_t ChangesPerMode[3] = {4000, 2500, 150};
constexpr auto Watchdog = std::chrono::seconds(900);
#else
constexpr int32_t ChangesPerMode[3] = {10000, 10000, 2000};
constexpr auto Watchdog = std::chrono::seconds(120);
#endif

struct StressRig
{
    KLock pluginLock;
    Processor eq;
    Processor::Channel channels[2];

    explicit StressRig(int32_t mode)
    {
        eq.SetLock(&pluginLock);
        eq.channelRecords = channels;
        eq.channelRecordCount = 2;
        eq.sampleRate = Rate;
        for (auto& c : channels)
            eq.ResetChannel(c);
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            eq.EditBand(b, [b](Band& band) {
                band.enabled = true;
                band.type = KAudioFilters::Peak;
                band.logFrequency = std::log10(40.0) + b * (1.0 / 7.0);  // 40 .. 400 Hz
                band.gainDb = 0.0;
                band.SetQ(2.0);
            });
        KScopedLock guard(pluginLock);
        eq.wet = 1.0f;
        eq.mode = mode;
        eq.modeChanged = true;
        eq.RecomputeFilters();
        for (auto& c : channels)
            eq.PrepareMode(c);
    }
};

// The gain at the tone of what the mode applies with the current inputs.
double StaticGain(const Processor& eq, int32_t mode, KEqualizerFilterSet& scratch)
{
    Processor::DesignInputs in = eq.GatherInputs();
    const double w = in.wet;
    if (mode == KEqualizerModeLinearPhase)
    {
        in.mode = KEqualizerModeLinearPhase;
        Processor::DesignSet(in, scratch);
        const double z = scratch.ZeroPhaseMagnitude(Tone);
        return std::fabs((1.0 - w) + w * z * z);
    }
    // "Normal" folds the ratio into the bands; the FFT table mixes it per bin.
    // Both equal the set's response; design without the table to stay cheap.
    in.mode = mode == KEqualizerModeNormal ? KEqualizerModeNormal : -1;
    Processor::DesignSet(in, scratch);
    return std::fabs(mode == KEqualizerModeNormal ? scratch.Magnitude(Tone) : (1.0 - w) + w * scratch.Magnitude(Tone));
}

struct StormResult
{
    double maxJump[2] = {0.0, 0.0};
    int64_t nonFinite = 0;
    int64_t samples = 0;
    int64_t generationsSeen = 0;
    double gainBound = 1.0;
};

StormResult RunStorm(int32_t mode, int32_t changes)
{
    StressRig rig(mode);
    StormResult result;
    std::atomic<int64_t> blocks{0}, lockedBlocks{0};
    std::atomic<bool> controlDone{false};
    std::atomic<int> finished{0};

    std::thread audio([&] {
        std::vector<float> in(Block), out[2] = {std::vector<float>(Block), std::vector<float>(Block)};
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        const double w = 2.0 * std::numbers::pi * Tone / Rate;
        float last[2] = {0.0f, 0.0f};
        int64_t pos = 0, doneAt = -1;
        uint64_t lastGeneration = 0;
        for (;;)
        {
            for (int32_t i = 0; i < Block; ++i)
                in[size_t(i)] = float(Amplitude * std::sin(w * double(pos + i)));
            {
                KScopedLock guard(rig.pluginLock);
                rig.eq.Process(inputs, outputs, Block, 2);
                const uint64_t g = rig.eq.GetActiveSet().generation;
                if (g != lastGeneration)
                    ++result.generationsSeen;
                lastGeneration = g;
                lockedBlocks.fetch_add(1, std::memory_order_release);
            }
            for (int c = 0; c < 2; ++c)
                for (int32_t i = 0; i < Block; ++i)
                {
                    const float y = out[c][size_t(i)];
                    if (!std::isfinite(y))
                        ++result.nonFinite;
                    else if (pos + i >= 2 * Latency)
                        result.maxJump[c] = std::max(result.maxJump[c], double(std::fabs(y - last[c])));
                    last[c] = y;
                }
            pos += Block;
            blocks.fetch_add(1, std::memory_order_release);
            // Run on until the last designs have come out of the latency.
            if (doneAt < 0 && controlDone.load(std::memory_order_acquire))
                doneAt = pos;
            if (doneAt >= 0 && pos - doneAt > 2 * Latency)
                break;
            std::this_thread::yield();
        }
        result.samples = pos;
        finished.fetch_add(1);
    });

    std::thread control([&] {
        // The storm starts once the output has settled on the first design.
        while (blocks.load(std::memory_order_acquire) * Block < 2 * Latency + Block)
            std::this_thread::yield();
        std::mt19937 rng(1234u + uint32_t(mode));
        std::uniform_real_distribution<double> gain(-6.0, 6.0), q(1.0, 4.0);
        KEqualizerFilterSet scratch;
        double wet = 1.0;
        for (int32_t k = 0; k < changes; ++k)
        {
            if (k % 5 == 4)
            {
                // A dry/wet automation step: the effect's parameter update,
                // redesigning with the plug-in lock held.
                wet = rng() % 2 ? std::min(1.0, wet + WetStep) : std::max(WetFloor, wet - WetStep);
                KScopedLock guard(rig.pluginLock);
                rig.eq.wet = float(wet);
                rig.eq.modeChanged = false;
                rig.eq.RecomputeFilters();
                for (auto& c : rig.channels)
                    rig.eq.PrepareMode(c);
            }
            else
            {
                // A band edit: designed here, only the swap takes the lock.
                const int32_t b = int32_t(rng() % KEqualizerBandCount);
                const double g = gain(rng), Q = q(rng);
                rig.eq.EditBand(b, [&](Band& band) {
                    band.gainDb = g;
                    band.SetQ(Q);
                });
                rig.eq.RecomputeFilters();
            }
            result.gainBound = std::max(result.gainBound, StaticGain(rig.eq, mode, scratch));
            // Let the audio thread run at least one block on every design:
            // a block counted after the install took the lock after it.
            const int64_t seen = lockedBlocks.load(std::memory_order_acquire);
            while (lockedBlocks.load(std::memory_order_acquire) == seen)
                std::this_thread::yield();
        }
        controlDone.store(true, std::memory_order_release);
        finished.fetch_add(1);
    });

    // A deadlock is the only thing that could keep the two from finishing
    // within the watchdog; it cannot be recovered from, so it ends the program.
    const auto deadline = std::chrono::steady_clock::now() + Watchdog;
    while (finished.load() < 2)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf(stderr, "KEqualizerStress: audio and control threads deadlocked (mode %d)\n", mode);
            std::fflush(stderr);
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    audio.join();
    control.join();
    return result;
}

double JumpLimit(int32_t mode, double g)
{
    const double clean = 2.0 * Amplitude * std::sin(std::numbers::pi * Tone / Rate);
    double limit = g * clean;
    if (mode != KEqualizerModeLinearPhaseFFT)
        limit += 0.12 * g * Amplitude;
    if (mode == KEqualizerModeLinearPhase)
        limit += WetStep * (g + 1.0) * Amplitude;
    return limit * 1.05;
}

class KEqualizerStress : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(KEqualizerStress, RedesignsDuringPlaybackStayFiniteAndClickFree)
{
    const int32_t mode = GetParam();
    const int32_t changes = ChangesPerMode[mode];
    const StormResult r = RunStorm(mode, changes);

    EXPECT_EQ(r.nonFinite, 0);
    EXPECT_GT(r.samples, 4 * Latency);
    // Every change was installed and ran for at least one block.
    EXPECT_GE(r.generationsSeen, changes);
    const double limit = JumpLimit(mode, r.gainBound);
    for (int c = 0; c < 2; ++c)
        EXPECT_LE(r.maxJump[c], limit) << "channel " << c << ", static gain bound " << r.gainBound;
    // The tone does come through (the limit is not met by silence).
    EXPECT_GT(r.maxJump[0], 0.2 * 2.0 * Amplitude * std::sin(std::numbers::pi * Tone / Rate));
    std::printf("mode %d: %d changes, %lld samples, largest step %.5f / %.5f, limit %.5f, gain bound %.3f\n", mode,
                changes, static_cast<long long>(r.samples), r.maxJump[0], r.maxJump[1], limit, r.gainBound);
}

INSTANTIATE_TEST_SUITE_P(AllModes, KEqualizerStress,
                         ::testing::Values(KEqualizerModeNormal, KEqualizerModeLinearPhase,
                                           KEqualizerModeLinearPhaseFFT),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == 0   ? std::string("Normal")
                                    : info.param == 1 ? std::string("LinearPhase")
                                                      : std::string("LinearPhaseFFT");
                         });

}  // namespace
