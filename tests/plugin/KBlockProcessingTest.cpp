// Block processing of the plug-in object, driven as a host drives it, with a
// small effect that scales its processed channels and delays them by its
// reported latency.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "core/KException.h"
#include "plugin/KAudioChannelProcessor.h"
#include "plugin/KAudioPlugin.h"

namespace
{

// Channel c of group g sits at index Stride * g + c, however few channels a group really has. The
// second stereo group therefore uses indices 8 and 9 in these tests.
constexpr int Stride = KAudioPlugin::GroupStride;
// The tiny constant the plug-in adds to its input copies. It vanishes when added to samples of
// ordinary size and shows only on silence.
constexpr float Offset = 1e-15f;

// Two automatable values that ask to be interpolated.
class TestAdapter : public KAutomationAdapter
{
public:
    // The count has to match the two-element arrays below, which are indexed without a check.
    TestAdapter() { count = 2; }
    void SetValue(int32_t index, double value, bool) override { values[index] = value; }
    double GetValue(int32_t index) const override { return values[index]; }
    bool IsInterpolated(int32_t) const override { return true; }
    // Counts both the switching on and the switching off, so one parameter that moves through a
    // block adds two calls.
    void SetInterpolating(int32_t index, bool on) override
    {
        interpolating[index] = on;
        ++interpolatingCalls;
    }

    double values[2] = {0.2, 0.7};
    bool interpolating[2] = {};
    int interpolatingCalls = 0;
};

// A scripted effect: tests set its public fields before a block and read the records after it. It
// applies a gain and a true delay of the latency it reports, so the expected output can be
// computed from the input alone.
class TestEffect : public KAudioPlugin
{
public:
    // Limits the per-call records only; later blocks are still processed and counted.
    static constexpr int MaxCalls = 64;

    // inputs / outputs: channel names; perGroup: channels per group.
    TestEffect(int inputs, int outputs, int perGroup)
    {
        productName = "Test Effect";
        // Together with the number of channel names this fixes the groups: two inputs and four
        // outputs at two per group make one input group and two output groups.
        channelsPerGroup = perGroup;
        for (int i = 0; i < inputs; ++i)
            inputChannelNames.Add(KString("In"));
        for (int i = 0; i < outputs; ++i)
            outputChannelNames.Add(KString("Out"));
        // Gives each delay line its first slot, so the effect can be run even if a test sets no
        // latency.
        SetLatency(0);
    }

    // The effect's own delay, in samples at the processing rate (set-up only).
    void SetLatency(int samples)
    {
        latency = samples;
        // Refilling with zeros and resetting the positions makes the delay start from silence. At
        // least one slot is kept even at latency 0. The plug-in learns of a new latency only when
        // it is set up afterwards.
        for (auto& line : delay)
            line.assign(static_cast<size_t>(std::max(samples, 1)), 0.0f);
        std::fill(std::begin(position), std::end(position), 0);
    }

    int32_t GetProcessingLatency() override { return latency; }
    double GetOutputClipLevel() override { return clipLevel; }
    void ParametersChanged() override { ++parametersChanged; }

    void BeforeProcessBlock(float**, float**, int32_t, bool) override
    {
        ++beforeCalls;
        // The hook runs before the block is cut, so a size set here already applies to the same
        // block. Zero leaves the plug-in's own setting alone.
        if (shellBlockSize > 0)
            interpolationBlockSize = shellBlockSize;
        if (shellSubBlockLimit > 0)
            subBlockLimit = shellSubBlockLimit;
    }
    void AfterProcessBlock(float**, float**, int32_t, bool) override { ++afterCalls; }

    void Process(float** in, float** out, int32_t n) override
    {
        // Calls past the limit skip the recording, which keeps long runs inside the arrays.
        if (calls < MaxCalls)
        {
            sizes[calls] = n;
            rates[calls] = sampleRate;
            positions[calls] = songPosition;
            if (adapter != nullptr)
                values[calls] = adapter->values[0];
            // -99 marks a missing input; it lies outside the range of the test signals, so it
            // cannot be mistaken for a sample.
            firstInput[calls] = in[0] != nullptr ? in[0][0] : -99.0f;
            for (int i = 0; i < 16; ++i)
            {
                seenInputs[calls][i] = in[i];
                firstInputs[calls][i] = in[i] != nullptr ? in[i][0] : -99.0f;
            }
        }
        // Counted before the throw, so a failing call shows up in calls too.
        ++calls;
        if (throwInProcess)
            throw KException("The effect failed.");

        const int gIn = GetInputGroupCount();
        const int gOut = GetOutputGroupCount();
        // Smaller than the host's channel count when a mode processes one channel of a pair or
        // when surround channels are switched off; the effect then touches just the first ones of
        // each group.
        const int processed = groupProcessedOutputChannels;
        for (int g = 0; g < gOut; ++g)
            for (int c = 0; c < processed; ++c)
            {
                const int i = Stride * g + c;
                float* o = out[i];
                // An output group without a matching input group has no source and is computed
                // from zeros, which still run through the delay line.
                const float* x = g < gIn ? in[i] : nullptr;
                // A channel without an output is skipped whole, so its delay line does not
                // advance.
                if (o == nullptr)
                    continue;
                for (int k = 0; k < n; ++k)
                {
                    float v = x != nullptr ? x[k] : 0.0f;
                    if (latency > 0)
                    {
                        // The line is a ring of latency slots: the new sample goes in and the one
                        // stored latency samples ago comes out. With latency 3 the slots run 0, 1,
                        // 2, 0, so the sample stored at step 0 returns at step 3.
                        float& slot = delay[i][static_cast<size_t>(position[i])];
                        std::swap(v, slot);
                        position[i] = (position[i] + 1) % latency;
                    }
                    const float y = gain * v;
                    // An accumulating effect adds to the buffer it is given, so the plug-in has to
                    // prepare that buffer with the right content first.
                    o[k] = processAccumulates ? o[k] + y : y;
                }
                // A careless effect that works on its inputs in place.
                if (scribbleOnInputs && x != nullptr)
                    std::fill(in[i], in[i] + n, 42.0f);
            }
    }

    // Recorded per Process call.
    int calls = 0;
    int32_t sizes[MaxCalls] = {};
    double rates[MaxCalls] = {};
    double positions[MaxCalls] = {};
    double values[MaxCalls] = {};
    float firstInput[MaxCalls] = {};
    float* seenInputs[MaxCalls][16] = {};
    float firstInputs[MaxCalls][16] = {};
    int beforeCalls = 0;
    int afterCalls = 0;
    int parametersChanged = 0;

    float gain = 2.0f;
    double clipLevel = -1.0;
    bool throwInProcess = false;
    bool scribbleOnInputs = false;
    int32_t shellBlockSize = 0;
    int32_t shellSubBlockLimit = 0;
    TestAdapter* adapter = nullptr;

    // Only the counters go back to zero. The recorded arrays keep old entries until new calls
    // overwrite them, so a test must check calls before it trusts an entry.
    void ResetRecords() { calls = beforeCalls = afterCalls = parametersChanged = 0; }

private:
    int latency = 0;
    // One line per channel index, whose length is set by SetLatency and stays the same during
    // processing.
    std::vector<float> delay[KAudioPlugin::MaxChannels];
    int position[KAudioPlugin::MaxChannels] = {};
};

// A deterministic signal per channel index and sample time.
float Signal(int channel, int64_t t)
{
    // Mixes time and channel with wrapping 32-bit arithmetic, so a sample depends on nothing else
    // and any test can compute it again later.
    uint32_t x = static_cast<uint32_t>(t) * 2654435761u + static_cast<uint32_t>(channel + 1) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 16 bits divided by 65536 lie in 0 to just below 1, so the result runs from -0.5 to
    // just below 0.5. Those steps are exact in a float, which allows comparisons for equality.
    return static_cast<float>(x & 0xFFFF) / 65536.0f - 0.5f;
}

// The host side: buffers for the channel indices it connects, filled from
// Signal (or a function), the outputs preset to a value before each block.
class Host
{
public:
    Host(std::vector<int> inputIndices, std::vector<int> outputIndices, int maxBlock = 4096)
        : ins(std::move(inputIndices)), outs(std::move(outputIndices))
    {
        // Only connected channels get buffers; the others are passed as null. A block must not be
        // longer than maxBlock, because Run writes n samples without a check.
        for (int i : ins)
            inBuffers[i].assign(static_cast<size_t>(maxBlock), 0.0f);
        for (int i : outs)
            outBuffers[i].assign(static_cast<size_t>(maxBlock), 0.0f);
    }

    // One block of n samples; captures the outputs when capture is set.
    void Run(KAudioPlugin& plugin, int n, bool replacing = true)
    {
        float* inPtrs[KAudioPlugin::MaxChannels] = {};
        float* outPtrs[KAudioPlugin::MaxChannels] = {};
        for (int i : ins)
        {
            // The inputs are written anew for each block, so a check of inBuffers after Run tells
            // whether the plug-in changed them during that block.
            for (int k = 0; k < n; ++k)
                inBuffers[i][size_t(k)] = source(i, time + k);
            inPtrs[i] = inBuffers[i].data();
        }
        for (int i : outs)
        {
            // The preset makes three cases distinguishable in the output: left alone, silenced or
            // added to.
            std::fill_n(outBuffers[i].begin(), n, outputPreset);
            outPtrs[i] = outBuffers[i].data();
        }
        // The pointers are removed only after the buffers have been filled. The buffer of a nulled
        // output is still captured, so a test can show that it kept the preset.
        for (int i : nullInputs)
            inPtrs[i] = nullptr;
        for (int i : nullOutputs)
            outPtrs[i] = nullptr;
        // Input and output share one buffer here. The signal is copied over the preset first, and
        // inputs without an output buffer of sufficient size keep their own.
        if (inPlace)
            for (int i : ins)
                if (outBuffers[i].size() >= size_t(n))
                {
                    std::copy_n(inBuffers[i].begin(), n, outBuffers[i].begin());
                    inPtrs[i] = outPtrs[i];
                }
        plugin.ProcessBlock(noInputs ? nullptr : inPtrs, outPtrs, n, replacing);
        // Blocks are appended, so an index into captured equals the host time of the sample as
        // long as capture stays on and nothing is cleared.
        if (capture)
            for (int i : outs)
                captured[i].insert(captured[i].end(), outBuffers[i].begin(), outBuffers[i].begin() + n);
        // Time moves on even if the plug-in skipped the block, as it does in a real host.
        time += n;
    }

    std::vector<int> ins, outs, nullInputs, nullOutputs;
    std::vector<float> inBuffers[KAudioPlugin::MaxChannels];
    std::vector<float> outBuffers[KAudioPlugin::MaxChannels];
    std::vector<float> captured[KAudioPlugin::MaxChannels];
    // Replaceable by a test; Input reads the same function, so expected values follow the
    // replacement.
    std::function<float(int, int64_t)> source = Signal;
    float outputPreset = 0.0f;
    bool capture = true;
    bool inPlace = false;
    bool noInputs = false;
    int64_t time = 0;
};

// The input of a channel at time t, zero before the start.
float Input(const Host& host, int channel, int64_t t) { return t < 0 ? 0.0f : host.source(channel, t); }

// ---------------------------------------------------------------- locks and failures

TEST(KBlockProcessing, ABlockDuringAStateLoadIsSkippedAndTheFirstGroupIsSilent)
{
    TestEffect plugin(4, 4, 2);
    plugin.InitProcessing();
    Host host({0, 1, 8, 9}, {0, 1, 8, 9});
    host.outputPreset = 0.75f;

    // Two one-shot signals order the threads: held says that the lock is taken, release says that
    // the loader may let go.
    std::promise<void> held;
    std::promise<void> release;
    std::thread loader([&] {
        std::lock_guard<KLock> load(plugin.settingsLock);
        held.set_value();
        release.get_future().wait();
    });
    // Without this wait the block could run before the loader owns the lock and would then be
    // processed normally.
    held.get_future().wait();
    host.Run(plugin, 64);
    EXPECT_EQ(plugin.calls, 0) << "nothing is processed";
    EXPECT_EQ(plugin.beforeCalls, 0);
    for (int k = 0; k < 64; ++k)
    {
        EXPECT_EQ(host.captured[0][size_t(k)], 0.0f);
        EXPECT_EQ(host.captured[1][size_t(k)], 0.0f);
        EXPECT_EQ(host.captured[8][size_t(k)], 0.75f) << "only the first group is silenced";
        EXPECT_EQ(host.inBuffers[0][size_t(k)], Signal(0, k)) << "the inputs are left untouched";
    }
    release.set_value();
    loader.join();

    host.Run(plugin, 64);
    EXPECT_EQ(plugin.calls, 1);
    // The skipped block took up the first 64 samples, so sample 5 of the second block is at 64 + 5
    // in both the captured output and the signal.
    EXPECT_FLOAT_EQ(host.captured[0][64 + 5], 2.0f * Signal(0, 64 + 5));
}

TEST(KBlockProcessing, AnExceptionOfTheEffectSilencesTheFirstGroupAndReleasesTheLocks)
{
    TestEffect plugin(2, 2, 2);
    plugin.InitProcessing();
    // The effect throws after it was counted and before it writes, so the zeros checked below come
    // from the plug-in's handling of the failure.
    plugin.throwInProcess = true;
    Host host({0, 1}, {0, 1});
    host.outputPreset = 0.5f;
    host.Run(plugin, 128);
    EXPECT_EQ(plugin.calls, 1);
    for (int k = 0; k < 128; ++k)
    {
        ASSERT_EQ(host.captured[0][size_t(k)], 0.0f);
        ASSERT_EQ(host.captured[1][size_t(k)], 0.0f);
    }
    // Both locks are free again for another thread.
    std::thread other([&] {
        EXPECT_TRUE(plugin.settingsLock.try_lock());
        plugin.settingsLock.unlock();
        EXPECT_TRUE(plugin.processingLock.try_lock());
        plugin.processingLock.unlock();
    });
    other.join();
    plugin.throwInProcess = false;
    // The next block has to work without a new set-up after the failure.
    host.Run(plugin, 128);
    EXPECT_FLOAT_EQ(host.captured[1][128 + 3], 2.0f * Signal(1, 128 + 3));
}

// The threads of a real host at once: the audio thread runs blocks while the user-interface thread
// switches channel modes and a host thread loads states (holding the settings lock, in which the
// oversampling factor changes) and announces block sizes. Every path keeps the lock order, so
// none waits for another for ever; under the thread sanitizer an inverted order or a field shared
// without its lock fails the program even when the threads never meet.
TEST(KBlockProcessing, TheAudioThreadRunsBesideReconfigurationsOnTheHostsOtherThreads)
{
    // The latency of 16 gives the delay lines real content to keep while the other threads change
    // the configuration.
    TestEffect plugin(4, 4, 2);
    plugin.SetLatency(16);
    plugin.InitProcessing();
    constexpr int Rounds = 40;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        // The host belongs to the audio thread alone. Capture is off because the number of blocks
        // is open and the captured vectors would keep growing.
        Host host({0, 1, 8, 9}, {0, 1, 8, 9});
        host.capture = false;
        while (!stop.load())
        {
            // Cycles through 64, 128 and 256 samples, so the buffers meet changing lengths.
            host.Run(plugin, 64 << (blocks.load() % 3));
            blocks.fetch_add(1);
        }
    });
    // Each reconfiguring thread waits for a block between its rounds, so they meet the audio thread.
    const auto afterABlock = [&] {
        // Waits until the block counter moves. The deadline ends the wait if the audio thread is
        // stuck, so the check on the futures can report it.
        const int seen = blocks.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks.load() == seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    // Started as a future and not as a plain thread, because a future can be waited for with a
    // time limit.
    auto userInterface = std::async(std::launch::async, [&] {
        for (int r = 0; r < Rounds; ++r)
        {
            // The remainder keeps the mode below ModeSurround, so this loop runs through the
            // stereo modes.
            plugin.SetChannelMode(r % KAudioPlugin::ModeSurround);
            afterABlock();
        }
    });
    auto hostThread = std::async(std::launch::async, [&] {
        for (int r = 0; r < Rounds; ++r)
        {
            {
                // The inner block ends the lock before the two calls that follow, so these are
                // made without it, while the factor changes under it.
                std::lock_guard<KLock> load(plugin.settingsLock);
                plugin.SetOversamplingFactor(1 << (r % 3));
            }
            // Alternates between 256 and 512. Neither is below the largest block of 256 that the
            // audio thread sends.
            plugin.SetMaximumBlockSize(256 << (r % 2));
            plugin.InitProcessing();
            afterABlock();
        }
    });
    // A deadlock cannot be undone: end the program with a message instead of hanging it.
    for (std::future<void>* f : {&userInterface, &hostThread})
        if (f->wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        {
            std::fprintf(stderr, "The reconfiguring threads and the audio thread deadlocked.\n");
            // Leaving the test normally would not help: the destructor of a future from std::async
            // waits for its thread, which would hang again.
            std::abort();
        }
    userInterface.get();
    hostThread.get();
    const int before = blocks.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Two more blocks are awaited because the first to finish may have begun before the last
    // change was complete.
    while (blocks.load() < before + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), before + 2) << "blocks run again once the reconfigurations are done";
    EXPECT_GT(plugin.calls, 0);
    EXPECT_EQ(plugin.channelMode, (Rounds - 1) % KAudioPlugin::ModeSurround);
    // The last round is 39. 39 % 3 is 0, so the factor ends at 1.
    EXPECT_EQ(plugin.oversamplingFactor, 1 << ((Rounds - 1) % 3));
}

TEST(KBlockProcessing, ANullFirstOutputProcessesAndWritesNothing)
{
    TestEffect plugin(2, 2, 2);
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1});
    host.outputPreset = 0.25f;
    // Only the first output is missing; the second stays connected so that its untouched preset
    // can be checked.
    host.nullOutputs = {0};
    host.Run(plugin, 32);
    EXPECT_EQ(plugin.calls, 0);
    EXPECT_EQ(plugin.beforeCalls, 0);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(host.captured[1][size_t(k)], 0.25f);

    // A valid array whose entries are all null counts as a missing first output, just like having
    // no array.
    float* outputs[KAudioPlugin::MaxChannels] = {};
    plugin.ProcessBlock(nullptr, nullptr, 32, true);  // no arrays at all
    plugin.ProcessBlock(nullptr, outputs, 32, true);
    EXPECT_EQ(plugin.calls, 0);
}

// ---------------------------------------------------------------- bypass

TEST(KBlockProcessing, BypassDelaysTheInputsByTheReportedLatency)
{
    TestEffect plugin(2, 2, 2);
    plugin.SetLatency(512);
    plugin.bypass = true;
    plugin.InitProcessing();
    EXPECT_EQ(plugin.bypassLatency, 512);
    // Each channel's queue must hold exactly the latency, since its length is the delay the host
    // gets in bypass.
    EXPECT_EQ(plugin.bypassQueues[0].Length(), 512);
    EXPECT_EQ(plugin.bypassQueues[1].Length(), 512);

    Host host({0, 1}, {0, 1});
    // Eight blocks of 200 make 1600 samples, so the delay of 512 spans several blocks and does not
    // line up with their edges. The first 512 outputs must be zero.
    for (int b = 0; b < 8; ++b)
        host.Run(plugin, 200);
    EXPECT_EQ(plugin.calls, 0) << "no processing in bypass";
    EXPECT_EQ(plugin.beforeCalls, 0) << "no hook in bypass";
    for (int ch = 0; ch < 2; ++ch)
        for (int64_t t = 0; t < 1600; ++t)
            ASSERT_NEAR(host.captured[ch][size_t(t)], Input(host, ch, t - 512), 1e-6) << ch << " " << t;
}

TEST(KBlockProcessing, SwitchingBypassKeepsTheTimingOfTheProcessedPath)
{
    TestEffect plugin(2, 2, 2);
    plugin.gain = 1.0f;
    plugin.SetLatency(300);
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1});
    // Processed, bypassed, processed, bypassed again after a long processed stretch:
    // the output is the input delayed by 300 samples throughout, with no stale
    // samples from an earlier bypass.
    const bool pattern[] = {false, false, true, true, false, false, false, false, false, true, true, false, false};
    // Holds one entry per sample, true throughout the first block after a bypass.
    std::vector<bool> settling;  // the effect's own delay refills after a bypass
    bool previous = false;
    for (bool on : pattern)
    {
        // The first bypassed block starts at sample 512 and must give the input from 212 on, so
        // the bypass queues have to be fed during processed blocks too.
        plugin.bypass = on;
        for (int k = 0; k < 256; ++k)
            settling.push_back(previous && !on);
        host.Run(plugin, 256);
        previous = on;
    }
    int64_t refillUntil = -1;
    for (int64_t t = 0; t < host.time; ++t)
    {
        // Acts on the first sample of a settling stretch. The block that follows the first bypass
        // starts at 1024, so the samples up to 1323 are left out; the delay of 300 outlasts the
        // block of 256. The same happens again from 2816.
        if (settling[size_t(t)] && (t == 0 || !settling[size_t(t - 1)]))
            refillUntil = t + 300;
        if (t < refillUntil)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR(host.captured[ch][size_t(t)], Input(host, ch, t - 300), 1e-6) << ch << " " << t;
    }
}

TEST(KBlockProcessing, BypassWithoutLatencyCopiesAndSilencesOutputGroupsWithoutInputs)
{
    // One input group meets two output groups, so indices 8 and 9 have nothing to copy from.
    TestEffect plugin(2, 4, 2);
    plugin.bypass = true;
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1, 8, 9});
    host.outputPreset = 0.3f;
    host.Run(plugin, 100);
    for (int k = 0; k < 100; ++k)
    {
        ASSERT_NEAR(host.captured[0][size_t(k)], Signal(0, k), 1e-6);
        ASSERT_NEAR(host.captured[1][size_t(k)], Signal(1, k), 1e-6);
        // Exact zero in place of the preset 0.3 shows that the outputs were cleared and not just
        // skipped.
        ASSERT_EQ(host.captured[8][size_t(k)], 0.0f);
        ASSERT_EQ(host.captured[9][size_t(k)], 0.0f);
    }
}

// ---------------------------------------------------------------- inputs, offsets, missing channels

TEST(KBlockProcessing, TheAntiDenormalOffsetGoesOnCopiesNeverOnTheHostInputs)
{
    TestEffect plugin(2, 2, 2);
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1});
    // Silence is needed to see the offset: added to a float sample such as 0.5, 1e-15 is lost in
    // rounding.
    host.source = [](int, int64_t) { return 0.0f; };
    host.Run(plugin, 64);
    ASSERT_EQ(plugin.calls, 1);
    EXPECT_EQ(plugin.firstInput[0], Offset) << "the effect sees the offset";
    EXPECT_NE(plugin.seenInputs[0][0], host.inBuffers[0].data()) << "the effect reads a copy";
    EXPECT_EQ(host.captured[0][0], 2.0f * Offset);
    // The effect received the offset, yet the host's own buffers must still hold exact zeros.
    for (int k = 0; k < 64; ++k)
    {
        ASSERT_EQ(host.inBuffers[0][size_t(k)], 0.0f);
        ASSERT_EQ(host.inBuffers[1][size_t(k)], 0.0f);
    }
}

TEST(KBlockProcessing, NothingThatChangesInputsInPlaceReachesTheHostsInputs)
{
    // Mid/side encoding, the inverted right input and an effect that scribbles on
    // its inputs all work on the copies.
    for (int mode : {KAudioPlugin::ModeLeftRight, KAudioPlugin::ModeMid, KAudioPlugin::ModeMidSide,
                     KAudioPlugin::ModeLeftRightNegative})
    {
        TestEffect plugin(2, 2, 2);
        plugin.channelModeRequested = mode;
        // The effect overwrites its inputs with 42 after reading them, so a plug-in that passed on
        // host pointers would fail the comparison below.
        plugin.scribbleOnInputs = true;
        plugin.InitProcessing();
        Host host({0, 1}, {0, 1});
        host.Run(plugin, 300);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 300; ++k)
                ASSERT_EQ(host.inBuffers[ch][size_t(k)], Signal(ch, k)) << "mode " << mode;
    }
}

TEST(KBlockProcessing, InPlaceHostBuffersAreProcessedFromACopy)
{
    // Both kinds of effect must give twice the input. An accumulating one run directly on the
    // shared buffer would add its result to the input and give three times the signal.
    for (bool accumulates : {false, true})
    {
        TestEffect plugin(2, 2, 2);
        plugin.processAccumulates = accumulates;
        plugin.InitProcessing();
        Host host({0, 1}, {0, 1});
        host.inPlace = true;
        host.Run(plugin, 128);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 128; ++k)
                ASSERT_NEAR(host.captured[ch][size_t(k)], 2.0f * Signal(ch, k), 1e-6) << accumulates;
    }
}

TEST(KBlockProcessing, AMonoInputFeedsBothChannelsAndTheSharedSilenceStaysZero)
{
    TestEffect plugin(4, 4, 2);
    // One input and two outputs per group: the host connects input 0 alone, and the plug-in has to
    // supply the second channel of the pair itself.
    plugin.SetChannelLayout(1, 2);
    plugin.InitProcessing();
    Host host({0, 8}, {0, 1, 8, 9});
    host.nullInputs = {8};  // the second input group is missing entirely
    for (int b = 0; b < 4; ++b)
        host.Run(plugin, 256);
    for (int64_t t = 0; t < host.time; ++t)
    {
        ASSERT_NEAR(host.captured[0][size_t(t)], 2.0f * Signal(0, t), 1e-6);
        ASSERT_NEAR(host.captured[1][size_t(t)], 2.0f * Signal(0, t), 1e-6) << "the right reads the mono input";
        ASSERT_NEAR(host.captured[8][size_t(t)], 0.0f, 1e-12) << "a missing group reads silence";
        ASSERT_NEAR(host.captured[9][size_t(t)], 0.0f, 1e-12);
    }
    // The silent buffer can stand in for several missing inputs. Had the offset or the effect
    // written into it, the error would spread to later blocks and channels.
    for (float v : plugin.silenceBuffer)
        ASSERT_EQ(v, 0.0f) << "nothing is written into the shared silence";
}

TEST(KBlockProcessing, AMissingOutputNeverOverwritesAnotherChannel)
{
    TestEffect plugin(2, 2, 2);
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1});
    // The effect still works on two channels, so the right result needs a place that is not the
    // left output.
    host.nullOutputs = {1};
    host.Run(plugin, 128);
    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR(host.captured[0][size_t(k)], 2.0f * Signal(0, k), 1e-6) << "the left output holds the left";
}

TEST(KBlockProcessing, MissingInputGroupsAndMissingInputsReadSilenceAlsoWhenOversampled)
{
    // Runs the check on the direct path and on the resampled one, each with the inputs present and
    // with no input array at all.
    for (int factor : {1, 2})
        for (bool noInputs : {false, true})
        {
            TestEffect plugin(2, 4, 2);  // one input group, two output groups
            plugin.gain = 1.0f;
            plugin.hostSampleRate = 48000.0;
            plugin.highQualityResampling = false;
            plugin.SetOversamplingFactor(factor);
            plugin.InitProcessing();
            Host host({0, 1}, {0, 1, 8, 9});
            host.noInputs = noInputs;
            // A nonzero preset ensures that an output left unwritten would fail the comparison
            // with zero.
            host.outputPreset = 0.9f;
            for (int b = 0; b < 3; ++b)
                host.Run(plugin, 256);
            for (int64_t t = 0; t < host.time; ++t)
            {
                ASSERT_NEAR(host.captured[8][size_t(t)], 0.0f, 1e-6) << factor << " " << t;
                ASSERT_NEAR(host.captured[9][size_t(t)], 0.0f, 1e-6) << factor << " " << t;
                // With inputs present the first group carries the signal, so it is expected to be
                // silent only when the whole input array is missing.
                if (noInputs)
                {
                    ASSERT_NEAR(host.captured[0][size_t(t)], 0.0f, 1e-6) << factor << " " << t;
                }
            }
        }
}

// ---------------------------------------------------------------- sub-blocks and interpolation

class InterpolationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter = new TestAdapter();
        // The plug-in owns the adapter from here on; the fixture keeps a borrowed pointer.
        // Registering and rebuilding come before InitProcessing, so the parameters are known at
        // set-up.
        plugin.RegisterAutomationAdapter(adapter);
        plugin.RebuildAutomationIndex();
        plugin.adapter = adapter;
        plugin.InitProcessing();
        // The first interpolating block after construction only records the values.
        host.Run(plugin, 1024);
        // Clears the counters of the first block. The host's time is already 1024, and the
        // captured samples of that block stay.
        plugin.ResetRecords();
    }

    TestEffect plugin{2, 2, 2};
    TestAdapter* adapter = nullptr;
    Host host{{0, 1}, {0, 1}};
};

TEST_F(InterpolationTest, AMovingParameterStepsLinearlyBetweenSubBlocks)
{
    // Over 1024 samples with an interpolation size of 256 the block falls into four pieces, and
    // each step is (0.6 - 0.2) / 4 = 0.1. The effect sees the value at the start of each piece;
    // 0.6 is set once the block is over.
    adapter->values[0] = 0.6;  // the host moved it from 0.2
    host.Run(plugin, 1024);
    ASSERT_EQ(plugin.calls, 4);
    const double expected[] = {0.2, 0.3, 0.4, 0.5};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(plugin.sizes[i], 256);
        EXPECT_NEAR(plugin.values[i], expected[i], 1e-12) << i;
    }
    EXPECT_DOUBLE_EQ(adapter->values[0], 0.6) << "the block ends at the target";
    EXPECT_DOUBLE_EQ(adapter->values[1], 0.7) << "a parameter that did not move is left alone";
    EXPECT_FALSE(adapter->interpolating[0]);
    EXPECT_EQ(adapter->interpolatingCalls, 2) << "only the moving parameter is switched on and off";
    // The effect has to be told at each piece, or it would go on computing with the earlier value.
    EXPECT_GE(plugin.parametersChanged, 4);

    // The processed signal runs through the sub-blocks without a seam.
    for (int64_t t = 0; t < host.time; ++t)
        ASSERT_NEAR(host.captured[0][size_t(t)], 2.0f * Signal(0, t), 1e-6);
}

TEST_F(InterpolationTest, ATinyChangeDoesNotMoveAndShortBlocksAreNotCut)
{
    // The move of 0.000005 is half the threshold, so the block stays whole and the adapter is not
    // switched to interpolating.
    adapter->values[0] = 0.2 + 0.000005;
    host.Run(plugin, 1024);
    EXPECT_EQ(plugin.calls, 1) << "no parameter moves by more than 0.00001";
    EXPECT_EQ(plugin.sizes[0], 1024);
    EXPECT_EQ(adapter->interpolatingCalls, 0);

    plugin.ResetRecords();
    adapter->values[0] = 0.9;
    host.Run(plugin, 256);  // not longer than the interpolation block size
    EXPECT_EQ(plugin.calls, 1);
    EXPECT_EQ(plugin.sizes[0], 256);
    EXPECT_EQ(adapter->interpolatingCalls, 0);

    plugin.ResetRecords();
    host.Run(plugin, 257);  // longer: the move is spread over two pieces
    ASSERT_EQ(plugin.calls, 2);
    EXPECT_EQ(plugin.sizes[0], 256);
    EXPECT_EQ(plugin.sizes[1], 1);
    // The two blocks before this one did not move the recorded value: neither the tiny change nor
    // the short block with 0.9 was noted, so the ramp still starts at 0.2.
    EXPECT_NEAR(plugin.values[0], 0.2, 1e-12) << "the block starts at the previous value";
    // The slope is per sample, 0.7 over 257 samples, so the single sample of the second piece sees
    // about 0.8973.
    EXPECT_NEAR(plugin.values[1], 0.2 + 256 * (0.7 / 257), 1e-12);
    EXPECT_DOUBLE_EQ(adapter->values[0], 0.9);
}

TEST_F(InterpolationTest, TheShellsBlockSizeAndSubBlockLimitCutTheBlock)
{
    // Handed to the plug-in by BeforeProcessBlock at the start of the run, so 300 samples are cut
    // into three pieces of 100.
    plugin.shellBlockSize = 100;
    adapter->values[0] = 1.0;
    host.Run(plugin, 300);
    ASSERT_EQ(plugin.calls, 3);
    EXPECT_EQ(plugin.sizes[0], 100);
    EXPECT_EQ(plugin.sizes[2], 100);
    // The second piece starts a third of the way from 0.2 to 1.0, at about 0.4667.
    EXPECT_NEAR(plugin.values[1], 0.2 + 100 * (0.8 / 300), 1e-12);

    // Without movement only the sub-block limit cuts.
    plugin.ResetRecords();
    // The value has rested at 1.0 since the previous block, so the interpolation size of 100 does
    // not apply. The limit gives 128 + 128 + 44.
    plugin.shellSubBlockLimit = 128;
    host.Run(plugin, 300);
    ASSERT_EQ(plugin.calls, 3);
    EXPECT_EQ(plugin.sizes[0], 128);
    EXPECT_EQ(plugin.sizes[1], 128);
    EXPECT_EQ(plugin.sizes[2], 44);
}

TEST(KBlockProcessing, TheSongPositionAdvancesBetweenSubBlocks)
{
    TestEffect plugin(2, 2, 2);
    plugin.hostSampleRate = 48000.0;
    plugin.InitProcessing();
    // Set directly on the plug-in; no parameter is registered here, so this limit alone cuts the
    // block into 256, 256, 256 and 232.
    plugin.subBlockLimit = 256;
    plugin.tempo = 120.0;
    plugin.songPosition = 10.0;
    Host host({0, 1}, {0, 1});
    host.Run(plugin, 1000);
    ASSERT_EQ(plugin.calls, 4);
    // The advance per sample is tempo / (rate * 60), here 1 / 24000, so a piece of 256 samples
    // moves the position by about 0.0107.
    const double step = 120.0 / (48000.0 * 60.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(plugin.positions[i], 10.0 + 256 * i * step, 1e-12) << i;
    EXPECT_EQ(plugin.sizes[3], 1000 - 768);
    EXPECT_NEAR(plugin.songPosition, 10.0 + 768 * step, 1e-12) << "it stays at the start of the last piece";
}

// ---------------------------------------------------------------- oversampling

TEST(KBlockProcessing, OversamplingProcessesAtTheHighRateAndKeepsTheSignal)
{
    struct Case
    {
        // The second number is the delay expected from the resampling, in host samples. It is
        // added to the effect's own latency.
        int factor;
        int resamplerLatency;
    };
    for (const Case c : {Case{2, 768}, Case{8, 768}, Case{4, 384}})
    {
        TestEffect plugin(2, 2, 2);
        plugin.gain = 1.0f;
        plugin.hostSampleRate = 48000.0;
        // The effect counts its delay in samples at the high rate, so it is scaled here to come
        // back as 40: with factor 8, 320 / 8 = 40, and 40 + 768 = 808 in total.
        plugin.SetLatency(40 * c.factor);  // 40 host samples
        plugin.SetOversamplingFactor(c.factor);
        // The rate changes after the factor was applied, so the set-up has to run again. In the
        // other two cases SetOversamplingFactor has done that already.
        if (c.factor == 4)
        {
            plugin.hostSampleRate = 44100.0;
            plugin.InitProcessing();
        }
        EXPECT_DOUBLE_EQ(plugin.sampleRate, c.factor * plugin.hostSampleRate);
        EXPECT_EQ(plugin.bypassLatency, 40 + c.resamplerLatency) << c.factor;
        EXPECT_EQ(plugin.GetLatency(), plugin.bypassLatency);

        Host host({0, 1}, {0, 1});
        const double rate = plugin.hostSampleRate;
        // Sines replace the noise-like default signal, because the resampling filters remove what
        // lies near the top of the spectrum and noise would not come back unchanged.
        host.source = [rate](int ch, int64_t t) {
            return static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (ch ? 1500.0 : 440.0) * t / rate));
        };
        for (int b = 0; b < 24; ++b)
            host.Run(plugin, 512);
        ASSERT_GT(plugin.calls, 0);
        // The effect gets factor times as many samples per block: 4096 for factor 8.
        EXPECT_EQ(plugin.sizes[0], 512 * c.factor);
        EXPECT_DOUBLE_EQ(plugin.rates[0], c.factor * rate);

        const int delay = plugin.bypassLatency;
        double worst = 0.0;
        // The comparison begins 4096 samples after the delay, when the filters have settled. With
        // factor 2 it covers samples 4904 to 12287.
        for (int ch = 0; ch < 2; ++ch)
            for (int64_t t = delay + 4096; t < host.time; ++t)
                worst = std::max(worst, std::fabs(double(host.captured[ch][size_t(t)]) - Input(host, ch, t - delay)));
        EXPECT_LT(worst, 2e-3) << "factor " << c.factor;
    }
}

TEST(KBlockProcessing, TheOversampledPathClipsAndAccumulates)
{
    TestEffect plugin(2, 2, 2);
    // Gain 8 lifts a signal of up to 0.5 far above the clip level, so the limit is really reached.
    plugin.gain = 8.0f;
    plugin.clipLevel = 0.5;
    plugin.hostSampleRate = 48000.0;
    plugin.highQualityResampling = false;
    plugin.SetOversamplingFactor(2);
    Host host({0, 1}, {0, 1});
    for (int b = 0; b < 4; ++b)
        host.Run(plugin, 256);
    float peak = 0.0f;
    for (float v : host.captured[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.5f);
    // The lower bound rules out an output that passes the limit merely because it is silent or too
    // quiet.
    EXPECT_GT(peak, 0.45f);

    // An accumulating call adds the result to what the host holds.
    plugin.clipLevel = -1.0;
    // With gain 0 the effect adds nothing, so after the tails have faded the accumulating block
    // must leave exactly what the host preset.
    plugin.gain = 0.0f;
    for (int b = 0; b < 8; ++b)  // the filters' tails die away
        host.Run(plugin, 256);
    host.outputPreset = 0.125f;
    // Drops the earlier blocks, so the loop below looks at the accumulating one alone.
    host.captured[0].clear();
    host.Run(plugin, 256, false);
    for (float v : host.captured[0])
        ASSERT_NEAR(v, 0.125f, 1e-6);
}

// ---------------------------------------------------------------- channel modes

struct ModeCase
{
    int mode;
    // Expected left and right outputs from the delayed inputs l, r, the gain g.
    std::function<float(float, float, float)> left;
    // Both functions take both inputs, because in the mid and side modes each output depends on
    // the pair.
    std::function<float(float, float, float)> right;
};

TEST(KBlockProcessing, ChannelModesRouteAndPassThroughWithTheLatency)
{
    // Mid is the mean and side half the difference, so mid + side gives back l and mid - side
    // gives r. With l = 0.4, r = 0.2 and gain 3 on mid alone, left is 0.9 + 0.1 = 1.0 and right is
    // 0.9 - 0.1 = 0.8.
    const auto mid = [](float l, float r) { return (l + r) * 0.5f; };
    const auto side = [](float l, float r) { return (l - r) * 0.5f; };
    const ModeCase cases[] = {
        {KAudioPlugin::ModeLeftRight, [](float l, float, float g) { return g * l; },
         [](float, float r, float g) { return g * r; }},
        {KAudioPlugin::ModeLeft, [](float l, float, float g) { return g * l; },
         [](float, float r, float) { return r; }},
        {KAudioPlugin::ModeRight, [](float l, float, float) { return l; },
         [](float, float r, float g) { return g * r; }},
        {KAudioPlugin::ModeMid, [&](float l, float r, float g) { return g * mid(l, r) + side(l, r); },
         [&](float l, float r, float g) { return g * mid(l, r) - side(l, r); }},
        {KAudioPlugin::ModeSide, [&](float l, float r, float g) { return mid(l, r) + g * side(l, r); },
         [&](float l, float r, float g) { return mid(l, r) - g * side(l, r); }},
        {KAudioPlugin::ModeMidSide, [](float l, float, float g) { return g * l; },
         [](float, float r, float g) { return g * r; }},
        {KAudioPlugin::ModeLeftRightNegative, [](float l, float, float g) { return g * l; },
         [](float, float r, float g) { return -g * r; }},
    };
    // With latency 37 the part that is not processed must be delayed as well, or mid and side
    // would be put together from different times.
    for (int latency : {0, 37})
        for (const ModeCase& c : cases)
        {
            TestEffect plugin(2, 2, 2);
            plugin.gain = 3.0f;
            plugin.SetLatency(latency);
            // Applies the mode at once, after SetLatency, so no separate InitProcessing is needed
            // for the delay lines to get their length.
            plugin.SetChannelMode(c.mode);
            ASSERT_EQ(plugin.channelMode, c.mode);
            Host host({0, 1}, {0, 1});
            for (int b = 0; b < 3; ++b)
                host.Run(plugin, 200);
            for (int64_t t = 0; t < host.time; ++t)
            {
                // The offset enters with the input, so it appears in the output only after the
                // latency. Before that, the delay lines hold plain zeros.
                const float l = Input(host, 0, t - latency) + (t >= latency ? Offset : 0.0f);
                const float r = Input(host, 1, t - latency) + (t >= latency ? Offset : 0.0f);
                ASSERT_NEAR(host.captured[0][size_t(t)], c.left(l, r, 3.0f), 1e-5)
                    << "mode " << c.mode << " latency " << latency << " t " << t;
                ASSERT_NEAR(host.captured[1][size_t(t)], c.right(l, r, 3.0f), 1e-5)
                    << "mode " << c.mode << " latency " << latency << " t " << t;
            }
        }
}

TEST(KBlockProcessing, EachOutputGroupHasItsOwnPassThroughDelay)
{
    TestEffect plugin(4, 4, 2);
    plugin.gain = 1.0f;
    plugin.SetLatency(25);
    // Only the left channel of each pair is processed; channels 1 and 9 pass through a delay.
    plugin.SetChannelMode(KAudioPlugin::ModeLeft);
    Host host({0, 1, 8, 9}, {0, 1, 8, 9});
    for (int b = 0; b < 3; ++b)
        host.Run(plugin, 128);
    for (int64_t t = 0; t < host.time; ++t)
    {
        // The two groups carry different signals. If they shared one delay line, samples of one
        // would come out in the other.
        ASSERT_NEAR(host.captured[1][size_t(t)], Input(host, 1, t - 25), 1e-6) << t;
        ASSERT_NEAR(host.captured[9][size_t(t)], Input(host, 9, t - 25), 1e-6) << t;
    }
}

TEST(KBlockProcessing, SurroundWithSwitchedOffChannelsProcessesThePackedOnes)
{
    // Covers a packing with gaps and the smallest case, a single channel in the middle of the
    // group.
    for (int on : {6, 1})
    {
        TestEffect plugin(8, 8, 8);
        plugin.gain = 2.0f;
        plugin.SetLatency(19);
        // With six on, channels 2 and 5 are off; with one on, only channel 4 remains. These are
        // requests that take effect through the set-up calls below.
        for (int c = 0; c < 8; ++c)
            plugin.surroundRequested[c] = on == 6 ? (c != 2 && c != 5) : c == 4;
        plugin.SetChannelLayout(8, 8);
        plugin.SetChannelMode(KAudioPlugin::ModeSurround);
        EXPECT_EQ(plugin.surroundActiveCount, on);
        EXPECT_EQ(plugin.groupProcessedOutputChannels, on);

        std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
        Host host(all, all);
        for (int b = 0; b < 3; ++b)
            host.Run(plugin, 100);
        ASSERT_GT(plugin.calls, 0);
        // The effect's inputs are the switched-on channels, packed in order.
        const int packed = on == 6 ? 2 : 0;
        // With 2 and 5 off the packed order is 0, 1, 3, 4, 6, 7, so packed index 2 holds channel
        // 3. With one channel on, packed index 0 holds channel 4.
        const int channel = on == 6 ? 3 : 4;
        EXPECT_NEAR(plugin.firstInputs[0][packed], Signal(channel, 0) + Offset, 1e-7);
        for (int c = 0; c < 8; ++c)
        {
            const bool processed = plugin.surroundActive[c];
            for (int64_t t = 0; t < host.time; ++t)
            {
                // A switched-off channel comes back delayed by 19 samples, without the gain or the
                // offset, so it stays in time with the processed ones.
                const float x = Input(host, c, t - 19) + (processed && t >= 19 ? Offset : 0.0f);
                ASSERT_NEAR(host.captured[c][size_t(t)], processed ? 2.0f * x : x, 1e-6)
                    << on << " on, channel " << c << " t " << t;
            }
        }
    }
}

// ---------------------------------------------------------------- host call forms

TEST(KBlockProcessing, AccumulatingCallsAddToWhatTheHostHolds)
{
    // How the effect writes and what the host asks for are independent, so all four combinations
    // have to give the right sum.
    for (bool accumulates : {false, true})
    {
        TestEffect plugin(2, 2, 2);
        plugin.processAccumulates = accumulates;
        plugin.InitProcessing();
        Host host({0, 1}, {0, 1});
        host.outputPreset = 0.25f;
        // The first 300 samples are added to the preset 0.25. The next 300 replace it, although
        // the buffer was preset again.
        host.Run(plugin, 300, false);
        host.Run(plugin, 300, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int64_t t = 0; t < 600; ++t)
            {
                const float processed = 2.0f * Signal(ch, t);
                ASSERT_NEAR(host.captured[ch][size_t(t)], t < 300 ? 0.25f + processed : processed, 1e-6)
                    << accumulates << " " << t;
            }
    }
}

TEST(KBlockProcessing, OutputMinusInputLeavesTheDifference)
{
    TestEffect plugin(2, 2, 2);
    plugin.outputMinusInput = true;
    plugin.InitProcessing();
    Host host({0, 1}, {0, 1});
    // The gain is 2, so taking the input away from the output leaves the input itself.
    host.Run(plugin, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 256; ++k)
            ASSERT_NEAR(host.captured[ch][size_t(k)], Signal(ch, k), 1e-6);
}

TEST(KBlockProcessing, GainCompensationKeepsTheLoudnessOfTheInput)
{
    TestEffect plugin(2, 2, 2);
    plugin.gain = 4.0f;
    plugin.hostSampleRate = 48000.0;
    // A request only; it becomes active in InitProcessing, which is why gainCompensationActive is
    // checked after that call.
    plugin.gainCompensationRequested = true;
    plugin.InitProcessing();
    EXPECT_TRUE(plugin.gainCompensationActive);
    Host host({0, 1}, {0, 1});
    host.capture = false;
    // 600 blocks of 256 samples are 153600 samples, or 3.2 seconds at 48000.
    for (int b = 0; b < 600; ++b)  // past the two seconds of warm-up
        host.Run(plugin, 256);
    // The effect is four times louder than its input, so the compensating gain has to settle near
    // 1 / 4.
    EXPECT_NEAR(plugin.gainCompensation.GetGain(), 0.25, 0.02);
}

// ---------------------------------------------------------------- real-time safety

struct AudioPathSetup
{
    const char* name;
    // Runs before InitProcessing, so it writes the plain fields and lets that call put them into
    // effect.
    std::function<void(TestEffect&)> apply;
    bool replacing;
};

const std::vector<AudioPathSetup>& AudioPathSetups()
{
    // Built on first use and then shared by both allocation tests, so each variant is checked in
    // steady state and from the first block on.
    static const std::vector<AudioPathSetup> setups = {
        {"plain", [](TestEffect&) {}, true},
        {"bypass",
         [](TestEffect& p) {
             p.SetLatency(300);
             p.bypass = true;
         },
         true},
        {"latency", [](TestEffect& p) { p.SetLatency(300); }, true},
        {"mid",
         [](TestEffect& p) {
             p.SetLatency(64);
             p.channelModeRequested = KAudioPlugin::ModeMid;
         },
         true},
        {"side", [](TestEffect& p) { p.channelModeRequested = KAudioPlugin::ModeSide; }, true},
        {"oversampled", [](TestEffect& p) { p.oversamplingFactor = 2; }, true},
        {"oversampled-iir",
         [](TestEffect& p) {
             p.oversamplingFactor = 4;
             p.highQualityResampling = false;
         },
         false},
        {"accumulating", [](TestEffect&) {}, false},
        {"gain-compensation", [](TestEffect& p) { p.gainCompensationRequested = true; }, true},
        {"sub-blocks",
         [](TestEffect& p) {
             p.shellSubBlockLimit = 64;
             p.outputMinusInput = true;
         },
         true},
    };
    return setups;
}

// Two stereo groups and one automated parameter, set up as the case says (before InitProcessing).
struct AudioPathRig
{
    explicit AudioPathRig(const AudioPathSetup& s)
    {
        plugin.RegisterAutomationAdapter(adapter);
        plugin.RebuildAutomationIndex();
        plugin.hostSampleRate = 48000.0;
        // Comes last, so a case can override the values set above it.
        s.apply(plugin);
    }
    TestEffect plugin{4, 4, 2};
    // Already created when the constructor body runs, because members are initialized before it,
    // so it can be registered there. The plug-in deletes it.
    TestAdapter* adapter = new TestAdapter();  // the plug-in's
};

// One block over channels 0, 1, 8 and 9 (two stereo groups); the automated value moves every block.
template <int Length>
void AudioPathBlock(TestEffect& plugin, TestAdapter& adapter, float (&inputs)[16][Length], float (&outputs)[16][Length],
                    int n, bool replacing, int b)
{
    // The pointer arrays live on the stack, so the helper adds no allocation of its own to the
    // count. Channels that are not listed stay null.
    float* in[KAudioPlugin::MaxChannels] = {};
    float* out[KAudioPlugin::MaxChannels] = {};
    for (int c : {0, 1, 8, 9})
    {
        in[c] = inputs[c];
        out[c] = outputs[c];
    }
    // Alternates between 0.1 and 0.9 by block number, which keeps the interpolation path busy
    // whenever the block is long enough to be cut.
    adapter.values[0] = (b % 2) ? 0.9 : 0.1;
    plugin.ProcessBlock(in, out, n, replacing);
}

TEST(KBlockProcessing, TheAudioPathAllocatesNothingInSteadyState)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    for (const AudioPathSetup& s : AudioPathSetups())
    {
        AudioPathRig rig(s);
        TestEffect& plugin = rig.plugin;
        TestAdapter* adapter = rig.adapter;
        plugin.InitProcessing();

        constexpr int n = 512;
        // Static storage keeps these arrays off the stack, and nothing has to be allocated for
        // them.
        static float inputs[16][n];
        static float outputs[16][n];
        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < n; ++k)
                inputs[c][k] = Signal(c, k);
        const auto block = [&](int b) { AudioPathBlock(plugin, *adapter, inputs, outputs, n, s.replacing, b); };
        // Eight blocks let buffers that grow on first use reach their size before the counting
        // starts.
        for (int b = 0; b < 8; ++b)
            block(b);

        // Opened after all set-up and warm-up, so what it counts comes from the blocks alone.
        const KTestAllocations::Scope scope;
        for (int b = 0; b < 1000; ++b)
            block(b);
        EXPECT_EQ(scope.Made(), 0) << s.name;
        // Bypass does not call the effect. For the other cases this shows that the count of zero
        // comes from blocks that were really processed.
        if (!plugin.bypass)
        {
            EXPECT_GT(plugin.calls, 0) << s.name;
        }
    }
}

// The host announces its largest block at set-up: from the very first block on, of any length up to
// that, nothing allocates, whatever the mode, latency or oversampling.
TEST(KBlockProcessing, TheAudioPathAllocatesNothingFromTheFirstBlockOfTheAnnouncedSize)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    constexpr int largest = 3000;
    static float inputs[16][largest];
    static float outputs[16][largest];
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < largest; ++k)
            inputs[c][k] = Signal(c, k);
    for (const AudioPathSetup& s : AudioPathSetups())
    {
        // The second order makes SetMaximumBlockSize enlarge buffers that InitProcessing has
        // already prepared.
        for (bool announcedFirst : {true, false})
        {
            SCOPED_TRACE(std::string(s.name) + (announcedFirst ? ", size announced first" : ", size announced last"));
            AudioPathRig rig(s);
            TestEffect& plugin = rig.plugin;
            TestAdapter* adapter = rig.adapter;
            // A host may announce the size before or after it sets the rate up.
            if (announcedFirst)
                plugin.SetMaximumBlockSize(largest);
            plugin.InitProcessing();
            if (!announcedFirst)
                plugin.SetMaximumBlockSize(largest);
            EXPECT_EQ(plugin.GetMaximumBlockSize(), largest);

            // Opened before the very first block. The trace text and the rig above allocate, so
            // they have to come earlier.
            const KTestAllocations::Scope scope;
            int b = 0;
            // Starts with the largest block, which has no warm-up to rely on, then mixes in very
            // short and odd lengths and returns to the largest.
            for (int n : {largest, 1, 512, 2999, largest, 7})
                AudioPathBlock(plugin, *adapter, inputs, outputs, n, s.replacing, b++);
            EXPECT_EQ(scope.Made(), 0);
        }
    }
}

TEST(KBlockProcessing, TheAnnouncedBlockSizeIsKeptInRange)
{
    TestEffect plugin(2, 2, 2);
    EXPECT_EQ(plugin.GetMaximumBlockSize(), KAudioPlugin::DefaultMaximumBlockSize);
    for (auto [given, kept] :
         {std::pair{0, 1}, {-5, 1}, {1, 1}, {8192, 8192}, {2147483647, KAudioPlugin::LargestBlockSize}})
    {
        // Values below 1 become 1, and the largest int is held at LargestBlockSize, so later
        // buffer sizes stay positive and bounded. 1 and 8192 are kept as given.
        plugin.SetMaximumBlockSize(given);
        EXPECT_EQ(plugin.GetMaximumBlockSize(), kept) << given;
    }
}

// ---------------------------------------------------------------- set-up

TEST(KBlockProcessing, InitProcessingBringsTheDelayLinesToTheLatency)
{
    // The same plug-in is set up repeatedly with a growing and a shrinking latency, because
    // existing queues have to be adjusted and not just created.
    TestEffect plugin(2, 2, 2);
    plugin.SetLatency(100);
    plugin.InitProcessing();
    EXPECT_EQ(plugin.bypassQueues[1].Length(), 100);
    plugin.SetLatency(40);
    plugin.InitProcessing();
    EXPECT_EQ(plugin.bypassQueues[0].Length(), 40) << "a longer line drops its oldest samples";
    plugin.SetLatency(0);
    // At latency 0 the bypass delay has to go away completely.
    plugin.InitProcessing();
    EXPECT_EQ(plugin.bypassLatency, 0);

    plugin.SetLatency(16);
    plugin.SetChannelMode(KAudioPlugin::ModeRight);
    // In this mode the left channel is not processed, so it needs a delay of its own that equals
    // the effect's latency.
    EXPECT_EQ(plugin.passThroughLatency, 16);
    EXPECT_EQ(plugin.passThroughQueue.Length(), 16);
    plugin.SetChannelMode(KAudioPlugin::ModeMidSide);
    // Mid and side are both processed here, so no signal passes beside the effect and that delay
    // is dropped.
    EXPECT_EQ(plugin.passThroughLatency, 0);

    // An impossible requested mode falls back to the plain stereo mode.
    plugin.channelModeRequested = 42;
    plugin.InitProcessing();
    EXPECT_EQ(plugin.channelMode, KAudioPlugin::ModeLeftRight);
}

TEST(KBlockProcessing, ChannelCountsFollowTheModeAndTheHostWidth)
{
    TestEffect plugin(2, 2, 2);
    // The host still exchanges two channels per group, but the effect gets one, the mid signal;
    // the side is passed around it.
    plugin.SetChannelMode(KAudioPlugin::ModeMid);
    EXPECT_EQ(plugin.groupInputChannels, 2);
    EXPECT_EQ(plugin.groupOutputChannels, 2);
    EXPECT_EQ(plugin.groupProcessedInputChannels, 1);
    EXPECT_EQ(plugin.groupProcessedOutputChannels, 1);
    // Only stored here; SetOversamplingFactor then derives the processing rate as 96000 * 2 =
    // 192000.
    plugin.hostSampleRate = 96000.0;
    plugin.SetOversamplingFactor(2);
    EXPECT_DOUBLE_EQ(plugin.sampleRate, 192000.0);
}

}  // namespace
