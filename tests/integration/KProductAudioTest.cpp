// What the equalizer does to audio, through either interface: every mode delays by the reported
// latency, a flat setting gives the input back, a Peak band of a WAV file run through the test host
// program's commands lifts its frequency and nothing far from it, and the output gain reaches the audio.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "integration/KProductSupport.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostText.h"
#include "testhost/KTestHostVST2.h"

namespace
{

using namespace KProduct;
using KTestHost::WaveData;

class ProductAudio : public BothInterfaces
{
};

constexpr double kRate = 44100.0;
// 441 samples hold a whole number of periods of 100 Hz, 1 kHz and 10 kHz at 44.1 kHz.
constexpr size_t kMeasure = 441 * 60;
// From here on the tone is steady at the input: the filters' onset is over.
constexpr size_t kSettled = 16384;
constexpr size_t kToneFrames = kLatency + kSettled + kMeasure + 1000;

// A noisy two-channel signal with a step, so that a delay or a gain error anywhere would show.
WaveData Program(size_t frames)
{
    const auto channels = KBadInput::Signal(frames, 17);
    return Stereo(channels[0], channels[1]);
}

void ExpectDelayedCopy(const WaveData& input, const WaveData& output, double gain, double tolerance)
{
    ASSERT_EQ(output.channels.size(), 2u);
    ASSERT_EQ(output.frames(), input.frames());
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < static_cast<size_t>(kLatency); ++i)
            ASSERT_NEAR(output.channels[c][i], 0.0f, 1e-6)
                << "channel " << c << " sample " << i << " before the latency";
        for (size_t i = kLatency; i < input.frames(); ++i)
            ASSERT_NEAR(output.channels[c][i], input.channels[c][i - kLatency] * gain, tolerance)
                << "channel " << c << " sample " << i;
    }
}

TEST_P(ProductAudio, FlatSettingsGiveTheInputBackExactlyOneLatencyLaterInEveryMode)
{
    const WaveData input = Program(kLatency + 40000);
    for (int mode = 0; mode < 3; ++mode)
    {
        for (bool bandFiveOn : {true, false})
        {
            SCOPED_TRACE(std::string(kModeNames[mode]) + (bandFiveOn ? ", band 5 on at 0 dB" : ", every band off"));
            auto host = Open(kind());
            ASSERT_TRUE(SetMode(*host, mode));
            // The defaults: band 5 is on, at 0 dB; the others are off.
            EXPECT_EQ(Describe(*host, BandParameter(4, FieldEnable)).display, "On");
            if (!bandFiveOn)
                host->setParameter(BandParameter(4, FieldEnable), 0.0);
            EXPECT_EQ(host->latency(), kLatency);
            KTestHost::ProcessOptions options;
            options.block = 1000;  // not a divisor of any processing block
            const WaveData output = KTestHost::ProcessWave(*host, input, options);
            ExpectDelayedCopy(input, output, 1.0, 1e-6);
            EXPECT_EQ(host->latency(), kLatency);
        }
    }
}

TEST_P(ProductAudio, OutputGainInDecibelsReachesTheAudio)
{
    const WaveData input = Program(kLatency + 12000);
    for (double db : {6.0, -12.0})
    {
        SCOPED_TRACE(db);
        auto host = Open(kind());
        host->setParameter(kGain, OutputGainValue(db));
        EXPECT_EQ(Describe(*host, kGain).display, db > 0 ? "+6.00 dB" : "-12.00 dB");
        const WaveData output = KTestHost::ProcessWave(*host, input, {});
        ExpectDelayedCopy(input, output, std::pow(10.0, db / 20.0), 2e-6);
    }
}

// ---------------------------------------------------------------- a WAV file through the program's commands

TEST_P(ProductAudio, PeakBandOfAWavFileInEveryMode)
{
    KTestFiles::TestFolder files;
    const std::vector<double> tones = {100.0, 1000.0, 10000.0};
    for (double hz : tones)
    {
        const auto tone = Sine(hz, kRate, kToneFrames, 0.25);
        KTestHost::WriteWaveFile(files / (std::to_string(static_cast<int>(hz)) + ".wav"), Stereo(tone, tone));
    }
    // A click shows where the output starts.
    std::vector<float> click(kLatency + 8192, 0.0f);
    click[2000] = 0.5f;
    KTestHost::WriteWaveFile(files / "click.wav", Stereo(click, click));

    const int b = 2;  // band 3 is off by default: give it the Peak
    const auto set = [&](BandField field, double v) {
        return "set " + std::to_string(BandParameter(b, field)) + "=" + KTestHost::FormatNumber(v);
    };
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(kModeNames[mode]);
        {
            auto host = Open(kind());
            KTestHost::WriteFileBytes(files / "mode.bin", StateWithMode(*host, mode));
        }
        std::string commands = "load-state " + files / "mode.bin" + " " + set(FieldType, TypeValue(TypePeak)) + " " +
                               set(FieldFrequency, FrequencyValue(1000.0)) + " " + set(FieldGain, BandGainValue(6.0)) +
                               " " + set(FieldQ, QValue(2.0)) + " " + set(FieldEnable, 1.0) + " list-params";
        for (const char* name : {"100", "1000", "10000", "click"})
            commands += std::string(" process ") + files / (std::string(name) + ".wav") + " " +
                        files / (std::string(name) + "-out.wav");
        std::vector<std::string> args = {kind() == PluginKind::Vst2 ? "--vst2" : "--vst3", kPlugin};
        std::istringstream words(commands);
        for (std::string w; words >> w;)
            args.push_back(w);
        std::ostringstream out, err;
        ASSERT_EQ(KTestHost::RunTestHost(args, out, err), KTestHost::kExitOk) << err.str();
        // The settings arrived: the listing between them and the audio shows them.
        EXPECT_NE(out.str().find(Shown(kind(), "Equalizer band 3 - Gain 3") + "\t+6.00 dB"), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("latency 32768"), std::string::npos) << out.str();

        for (double hz : tones)
        {
            SCOPED_TRACE(hz);
            const std::string name = std::to_string(static_cast<int>(hz));
            const WaveData in = KTestHost::ReadWaveFile(files / (name + ".wav"));
            const WaveData result = KTestHost::ReadWaveFile(files / (name + "-out.wav"));
            ASSERT_EQ(result.channels.size(), 2u);
            ASSERT_EQ(result.frames(), in.frames());
            const double expected = hz == 1000.0 ? 6.0 : 0.0;
            for (size_t c = 0; c < 2; ++c)
            {
                const double level = Decibels(Rms(result.channels[c], kSettled + kLatency, kMeasure) /
                                              Rms(in.channels[c], kSettled, kMeasure));
                EXPECT_NEAR(level, expected, 0.1) << "channel " << c;
                // Nothing comes out before the latency has passed.
                EXPECT_LE(Rms(result.channels[c], 0, kLatency - 2048), 1e-6) << "channel " << c;
            }
        }
        const WaveData clicked = KTestHost::ReadWaveFile(files / "click-out.wav");
        for (size_t c = 0; c < 2; ++c)
        {
            size_t loudest = 0;
            for (size_t i = 0; i < clicked.frames(); ++i)
                if (std::fabs(clicked.channels[c][i]) > std::fabs(clicked.channels[c][loudest]))
                    loudest = i;
            EXPECT_EQ(loudest, 2000u + kLatency) << "channel " << c;
        }
    }
}

// ---------------------------------------------------------------- latency and tail

TEST_P(ProductAudio, LatencyIsTheSameInEveryModeFromTheStart)
{
    auto host = Open(kind());
    // VST 2.4: in the record from construction on, so no change needs announcing.
    EXPECT_EQ(host->latency(), kLatency);
    EXPECT_TRUE(host->latencyReports().empty());
    for (int mode : {0, 2, 1, 0})
    {
        SCOPED_TRACE(kModeNames[mode]);
        ASSERT_TRUE(SetMode(*host, mode));
        EXPECT_EQ(host->latency(), kLatency);
        host->prepare(48000.0, 512);
        EXPECT_EQ(host->latency(), kLatency);
        const auto output = KBadInput::Render(*host, KBadInput::Signal(2048), {512});
        EXPECT_EQ(host->latency(), kLatency);
    }
    for (int reported : host->latencyReports())
        EXPECT_EQ(reported, kLatency);
}

// One block of 1024 samples per filter section and one more.
TEST_P(ProductAudio, TailFollowsTheFilterSections)
{
    auto host = Open(kind());
    host->prepare(44100.0, 512);
    auto* vst2 = dynamic_cast<KTestHost::Vst2Host*>(host.get());
    auto* vst3 = dynamic_cast<KTestHost::Vst3Host*>(host.get());
    ASSERT_TRUE(vst2 != nullptr || vst3 != nullptr);
    const auto tail = [&]() -> int64_t {
        if (vst2 != nullptr)
            return vst2->dispatch(KVst2::effGetTailSize);
        vst3->flushParameters();
        return vst3->getProcessor()->getTailSamples();
    };
    EXPECT_EQ(tail(), 2048) << "band 5, a Peak, is on by default";
    host->setParameter(BandParameter(4, FieldEnable), 0.0);
    EXPECT_EQ(tail(), 1024) << "every band off";
    SetPeak(*host, 2, 1000.0, 6.0, 2.0);
    EXPECT_EQ(tail(), 2048);
    host->setParameter(BandParameter(0, FieldEnable), 1.0);  // a shelf: two sections
    EXPECT_EQ(tail(), 4096);
    for (int mode = 0; mode < 3; ++mode)
    {
        ASSERT_TRUE(SetMode(*host, mode));
        EXPECT_EQ(tail(), 4096) << kModeNames[mode];
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, ProductAudio, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
