// What each processing mode puts out for one fixed programme, held against recordings made before
// the audio path was made faster: the same signal, the same bands (every type the modes treat apart),
// a gain change while playing, a dry/wet ratio below 1 and blocks that divide nothing, through the
// VST 2.4 entry as a host drives it. The recordings keep every eighth sample of the stretch after the
// latency; a difference anywhere in the processing shows there.
//
// KORVANTA_RECORD_MODES=1 writes the recordings instead of comparing (only ever on the code that
// the recordings are meant to hold).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

constexpr double kRate = 48000.0;
constexpr int kStretch = 16384;  // samples after the latency
constexpr int kStride = 8;
constexpr int kFrames = kLatency + kStretch;
constexpr double kTolerance = 1e-6;

struct Recording
{
    const char* file;
    int mode;
    int block;
    double dryWet;
};

const Recording kRecordings[] = {
    {"normal", 0, 512, 1.0},
    {"linear-phase", 1, 512, 1.0},
    {"linear-phase-dry-wet", 1, 1000, 0.7},
    {"linear-phase-fft", 2, 512, 1.0},
    {"linear-phase-fft-odd-blocks", 2, 1000, 1.0},
};

std::string FixturePath(const Recording& r)
{
    return std::string(KORVANTA_FIXTURES) + "/equalizer/mode-output-" + r.file + ".f32";
}

// Eight bands of every kind, switched on.
void SetBands(PluginHost& host)
{
    struct Band
    {
        int type;
        double hz, db, q;
    };
    const Band bands[kBands] = {
        {TypeLowShelf, 80.0, 4.8, 0.707}, {TypePeak, 150.0, -6.0, 2.0},         {TypeLowPass, 16000.0, 0.0, 0.9},
        {TypePeak, 700.0, 4.8, 0.5},      {TypeNotch, 1500.0, 0.0, 4.0},        {TypePeak, 3000.0, 9.0, 1.2},
        {TypePeak, 6000.0, -3.0, 0.8},    {TypeHighShelf, 10000.0, 4.8, 0.707},
    };
    for (int b = 0; b < kBands; ++b)
    {
        host.setParameter(BandParameter(b, FieldType), TypeValue(bands[b].type));
        host.setParameter(BandParameter(b, FieldFrequency), FrequencyValue(bands[b].hz));
        host.setParameter(BandParameter(b, FieldGain), BandGainValue(bands[b].db));
        host.setParameter(BandParameter(b, FieldQ), QValue(bands[b].q));
        host.setParameter(BandParameter(b, FieldEnable), 1.0);
    }
}

// The kept samples of both channels, left first.
std::vector<float> Record(const Recording& r)
{
    auto host = Open(PluginKind::Vst2);
    if (!SetMode(*host, r.mode))
        throw std::runtime_error("the mode was refused");
    SetBands(*host);
    host->setParameter(kDryWet, r.dryWet);
    host->prepare(kRate, r.block);

    const auto input = KBadInput::Signal(kFrames, 29);
    std::vector<std::vector<float>> output(2, std::vector<float>(kFrames, 0.0f));
    for (int done = 0; done < kFrames; done += r.block)
    {
        const int n = std::min(r.block, kFrames - done);
        // The output gain moves while playing: its smoothing is part of what comes out.
        if (done <= kLatency + 4000 && kLatency + 4000 < done + n)
            host->setParameter(kGain, OutputGainValue(3.0));
        const float* ins[2] = {input[0].data() + done, input[1].data() + done};
        float* outs[2] = {output[0].data() + done, output[1].data() + done};
        host->process(ins, outs, n);
    }
    std::vector<float> kept;
    for (const std::vector<float>& channel : output)
        for (int i = kLatency; i < kFrames; i += kStride)
            kept.push_back(channel[static_cast<size_t>(i)]);
    return kept;
}

class ModeRecording : public KBadInput::PrivateHome, public ::testing::WithParamInterface<Recording>
{
};

TEST_P(ModeRecording, OutputMatchesTheRecording)
{
    const Recording& r = GetParam();
    const std::vector<float> kept = Record(r);
    const std::string path = FixturePath(r);
    if (std::getenv("KORVANTA_RECORD_MODES") != nullptr)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size() * 4));
        ASSERT_TRUE(out.good()) << path;
        GTEST_SKIP() << "recorded " << path;
    }

    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no recording " << path;
    std::vector<float> recorded(kept.size());
    in.read(reinterpret_cast<char*>(recorded.data()), static_cast<std::streamsize>(recorded.size() * 4));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(recorded.size() * 4)) << "a short recording";
    in.peek();
    ASSERT_TRUE(in.eof()) << "a longer recording";

    // The bands lift the programme well above silence: a recording of zeros would prove nothing.
    double energy = 0.0;
    for (float v : recorded)
        energy += static_cast<double>(v) * v;
    ASSERT_GT(energy / static_cast<double>(recorded.size()), 1e-3);

    const size_t perChannel = kept.size() / 2;
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_NEAR(kept[i], recorded[i], kTolerance)
            << "channel " << i / perChannel << " sample " << kLatency + kStride * static_cast<int>(i % perChannel);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeRecording, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<Recording>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c != 0; ++c)
                                 if (*c != '-')
                                     name += *c;
                             return name;
                         });

}  // namespace
