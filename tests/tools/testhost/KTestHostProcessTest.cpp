// The front end's processing and state round trip against an in-process host with known faults.
#include <gtest/gtest.h>

#include <deque>

#include "TestHostSupport.h"
#include "testhost/KTestHostCommand.h"

using namespace KTestHost;
using KTestHostTest::TestSignal;

namespace
{

// Output channel c is input channel c (or silence) delayed by `delay` samples.
class FakeHost : public PluginHost
{
public:
    // Each line starts with `delay` zeros, so the first input sample leaves after exactly that
    // many. With a delay of 0 the queue is empty between samples and the input passes straight
    // through.
    FakeHost(int ins, int outs, int delay) : ins(ins), outs(outs), delay(delay), lines(static_cast<size_t>(outs))
    {
        for (auto& l : lines)
            l.assign(static_cast<size_t>(delay), 0.0f);
        values = {0.2, 0.7, 0.5};
    }
    std::string name() override { return "fake"; }
    int inputChannels() override { return ins; }
    int outputChannels() override { return outs; }
    int latency() override { return delay; }
    void prepare(double, int block) override { prepared = block; }
    void process(const float* const* inputs, float* const* outputs, int frames) override
    {
        blocks.push_back(frames);
        for (int c = 0; c < outs; ++c)
            for (int i = 0; i < frames; ++i)
            {
                // Pushing before popping keeps the queue at `delay` entries and makes front()
                // valid even when the delay is 0.
                lines[static_cast<size_t>(c)].push_back(c < ins ? inputs[c][i] : 0.0f);
                outputs[c][i] = lines[static_cast<size_t>(c)].front();
                lines[static_cast<size_t>(c)].pop_front();
            }
    }
    std::vector<ParameterDescription> parameters() override
    {
        std::vector<ParameterDescription> list;
        for (uint32_t i = 0; i < values.size(); ++i)
        {
            ParameterDescription p;
            p.id = i;
            p.name = "p" + std::to_string(i);
            p.value = values[i];
            // Parameter 2 is the one saveState leaves out, so it must not be reported as part of
            // the state.
            p.stateful = i != 2;  // like a bypass
            list.push_back(p);
        }
        return list;
    }
    void setParameter(uint32_t id, double v) override
    {
        // The id is logged before the frozen check, so `sets` holds the attempts and not just the
        // changes that took effect.
        sets.push_back(id);
        if (!frozen)
            values.at(id) = v;
    }
    double getParameter(uint32_t id) override { return values.at(id); }
    std::vector<uint8_t> saveState() override
    {
        std::vector<uint8_t> bytes;
        // Each value becomes one byte of hundredths, rounded by the added 0.5: 0.2 is stored as 20
        // and 0.7 as 70. Dividing by 100.0 on load gives the same doubles again, which the exact
        // comparison of the restored value relies on.
        for (size_t i = 0; i < 2; ++i)
            bytes.push_back(static_cast<uint8_t>(values[i] * 100.0 + 0.5));
        // The extra byte is the number of earlier saves, so two saves of equal values differ.
        // loadState reads just the first two bytes and ignores it.
        if (drift)
            bytes.push_back(static_cast<uint8_t>(saves));
        ++saves;
        return bytes;
    }
    bool loadState(const std::vector<uint8_t>& bytes) override
    {
        if (rejectAll || bytes.size() < 2)
            return false;
        values[0] = bytes[0] / 100.0;
        // The skipped value is not reported: the function still returns true.
        if (!forgetsSecond)
            values[1] = bytes[1] / 100.0;
        return true;
    }
    EditorCapture captureEditor(int) override { return {}; }
    EditorCapture captureEditorX11(int, const X11WhileOpen&) override { return {}; }
    const EditRecorder& edits() const override { return recorder; }

    int ins, outs, delay;
    std::vector<std::deque<float>> lines;
    std::vector<double> values;
    std::vector<int> blocks;
    std::vector<uint32_t> sets;
    int prepared = 0;
    // Fault switches, off by default so that a plain FakeHost behaves correctly; a test turns on
    // the one it needs.
    bool frozen = false, drift = false, forgetsSecond = false, rejectAll = false;
    int saves = 0;
    EditRecorder recorder;
};

}  // namespace

TEST(KTestHostProcess, BlocksCoverTheFileWithoutExceedingTheBlockSize)
{
    FakeHost host(2, 2, 0);
    ProcessOptions options;
    options.block = 64;
    const WaveData out = ProcessWave(host, TestSignal(2, 1000, SampleFormat::Pcm16), options);
    EXPECT_EQ(host.prepared, 64);
    // 1000 samples make 15 full blocks of 64 and a last one of 40, hence 16 calls.
    ASSERT_EQ(host.blocks.size(), 16u);
    EXPECT_EQ(host.blocks.back(), 1000 - 15 * 64);
    for (int b : host.blocks)
        EXPECT_LE(b, 64);
    EXPECT_EQ(out.frames(), 1000u);
    EXPECT_EQ(out.format, SampleFormat::Pcm16);
}

TEST(KTestHostProcess, AMonoFileFeedsTheFirstTwoInputsAndFurtherInputsGetSilence)
{
    FakeHost host(3, 3, 0);
    const WaveData in = TestSignal(1, 500, SampleFormat::Float32);
    ProcessOptions options;
    // An explicit format overrides the Float32 of the input; the test above sets none and gets the
    // format of its input back.
    options.format = SampleFormat::Pcm24;
    const WaveData out = ProcessWave(host, in, options);
    EXPECT_EQ(out.format, SampleFormat::Pcm24);
    ASSERT_EQ(out.channels.size(), 3u);
    EXPECT_EQ(out.channels[0], in.channels[0]);
    EXPECT_EQ(out.channels[1], in.channels[0]);
    EXPECT_EQ(out.channels[2], std::vector<float>(500, 0.0f));
}

TEST(KTestHostProcess, LatencyCompensationRealignsTheOutput)
{
    const WaveData in = TestSignal(2, 3000, SampleFormat::Float32);
    for (int block : {1, 100, 4096})
    {
        SCOPED_TRACE(block);
        // A latency of 257 spans several blocks of 1 or 100 samples but lies within one block of
        // 4096.
        FakeHost plain(2, 2, 257);
        ProcessOptions options;
        options.block = block;
        const WaveData late = ProcessWave(plain, in, options);
        ASSERT_EQ(late.frames(), 3000u);
        // Samples 0 to 256 are the 257 zeros the line was filled with, so the input starts at
        // sample 257.
        EXPECT_EQ(late.channels[0][256], 0.0f);
        EXPECT_EQ(late.channels[0][257], in.channels[0][0]);

        // A second host is needed because the delay lines of the first still hold samples from its
        // run, and prepare() does not clear them.
        FakeHost compensated(2, 2, 257);
        options.compensateLatency = true;
        const WaveData aligned = ProcessWave(compensated, in, options);
        // Equality covers the tail too: the last 257 samples leave the delay line only after the
        // input has ended, so the host must be fed beyond the end of the file.
        EXPECT_EQ(aligned.channels, in.channels);
    }
}

TEST(KTestHostProcess, RefusesPluginsWithoutOutputAndBadBlockSizes)
{
    FakeHost none(2, 0, 0);
    EXPECT_THROW(ProcessWave(none, TestSignal(2, 10, SampleFormat::Pcm16), ProcessOptions{}), HostError);
    FakeHost host(2, 2, 0);
    ProcessOptions zero;
    zero.block = 0;
    EXPECT_THROW(ProcessWave(host, TestSignal(2, 10, SampleFormat::Pcm16), zero), HostError);
}

TEST(KTestHostProcess, ARoundTripPassesOnASoundStateAndLeavesNonStateParametersAlone)
{
    FakeHost host(2, 2, 0);
    std::string report;
    EXPECT_TRUE(RoundTripState(host, report)) << report;
    for (uint32_t id : host.sets)
        EXPECT_NE(id, 2u);
    // Two sets in all, none for parameter 2, so the old values have to come back through loadState
    // and not through further setParameter calls.
    EXPECT_EQ(host.sets.size(), 2u);
    EXPECT_EQ(host.values[0], 0.2);  // restored
}

TEST(KTestHostProcess, ARoundTripNamesEachFaultItFinds)
{
    struct Case
    {
        const char* what;
        void (*arrange)(FakeHost&);
        const char* reason;
    };
    // The cases need different checks. A forgotten value loads with success and shows only when
    // the parameters are compared; drifting bytes restore both values and show only when the two
    // saved states are compared.
    const Case cases[] = {
        {"a value the state forgets", [](FakeHost& h) { h.forgetsSecond = true; }, "parameter 1 (p1) saved as 0.7"},
        {"state bytes that drift", [](FakeHost& h) { h.drift = true; }, "differs from the first"},
        {"parameters that cannot change", [](FakeHost& h) { h.frozen = true; }, "no parameter could be changed"},
        {"its own state rejected", [](FakeHost& h) { h.rejectAll = true; }, "rejected the state"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh host per case keeps one fault from hiding another. The reason is a fragment to
        // find in the report, not its whole text.
        FakeHost host(2, 2, 0);
        c.arrange(host);
        std::string report;
        EXPECT_FALSE(RoundTripState(host, report));
        EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    }
}
