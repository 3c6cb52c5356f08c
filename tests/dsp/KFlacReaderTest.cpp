// The FLAC reader: files made by the flac tool decode to the tool's own samples at every depth,
// the stream information limits, and damaged files give only the reader's exceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestDamagedLoads.h"
#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestSampleFiles.h"
#include "common/KTestText.h"
#include "common/KTestTools.h"
#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "dsp/KFlacReader.h"

namespace
{

using namespace KTestSampleFiles;
using KTestExceptions::ExpectException;
using KTestText::K;
using KTestTools::HaveTool;
using KTestTools::ReadFileBytes;

// Tests that need an encoder skip with this text instead of failing when HaveTool finds none.
const char* const NoFlacTool =
    "the flac program is not installed (Debian package flac), so no file is made by a real tool";

// Interleaved little-endian signed PCM of the depth: a tone per channel with a little noise, near
// full scale so the top bits count too.
Bytes TonePCM(int channels, int rate, int bits, int frames, uint32_t seed)
{
    // The fixed seed gives the same PCM on every run, so a mismatch can be repeated.
    std::mt19937 random(seed);
    // The largest positive value of the depth: 32767 for 16 bits, 127 for 8 bits.
    const double full = std::ldexp(1.0, bits - 1) - 1;
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double t = static_cast<double>(i) / rate;
            // Channel c plays 220 x (c + 1) Hz, so swapped channels would not compare equal. Tone
            // and noise together stay within 0.81 of full scale, so the rounded value fits the
            // depth without clipping.
            double v = 0.8 * std::sin(2 * M_PI * (220.0 * (c + 1)) * t) + 0.01 * ((random() % 2001) / 1000.0 - 1.0);
            const auto x = static_cast<int64_t>(std::lround(v * full));
            // A negative value wraps modulo 2^64, which leaves its two's complement form in the
            // low bytes: -1 at 16 bits becomes FF FF.
            PutLE(b, static_cast<uint64_t>(x), bits / 8);
        }
    return b;
}

// Returns void because a failing ASSERT macro leaves its function without a value. MakeFlac
// returns a string and could not hold the assertion itself.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Raw PCM has no header, so the whole layout has to be told to the tool. It must match the byte
// order and sign that TonePCM writes.
std::string RawFormat(int channels, int rate, int bits)
{
    return "--force-raw-format --endian=little --sign=signed --channels=" + std::to_string(channels) +
           " --bps=" + std::to_string(bits) + " --sample-rate=" + std::to_string(rate);
}

// Encodes the PCM with the flac tool; the path of the file, "" when the tool failed.
std::string MakeFlac(KTestFiles::TestFolder& dir, const std::string& name, int channels, int rate, int bits,
                     const Bytes& pcm)
{
    WriteBytes(dir / (name + ".raw"), pcm);
    const std::string out = dir / (name + ".flac");
    // The force option lets a later case overwrite the files of an earlier one, as the
    // table-driven test uses the name "a" for each of its cases.
    const std::string command = "flac --silent --force " + RawFormat(channels, rate, bits) + " -o " + out + " " +
                                (dir / (name + ".raw")) + " 2>/dev/null";
    // The tool's error output is discarded, so the empty path is the only sign of failure and
    // callers assert on it before loading.
    return std::system(command.c_str()) == 0 ? out : "";
}

// Assembles 1 to 4 little-endian bytes and extends the sign by shifting the value to the top of 32
// bits and back. For FF FF, v is 0x0000FFFF, the shift is 16, v becomes 0xFFFF0000 and the
// arithmetic shift back gives -1. A count of 0 is not allowed, because it would shift by 32.
int32_t SignedLE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    const int shift = 32 - 8 * bytes;
    return static_cast<int32_t>(v << shift) >> shift;
}

// One encoding to try. The depth must be a multiple of 8, since the PCM helpers and the comparison
// take bits / 8 as the sample width in bytes.
struct ToolCase
{
    int channels;
    int rate;
    int bits;
};

// Encodes known PCM, has the tool decode it again to raw samples, and compares those with what
// KAudioSample loads. Taking the tool's output as reference means no second FLAC decoder is needed
// here.
TEST(KFlacReaderTest, FilesMadeByFlacDecodeToTheToolsOwnSamples)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << NoFlacTool;
    const ToolCase cases[] = {{1, 44100, 16}, {2, 44100, 16}, {1, 22050, 8},  {2, 48000, 8},
                              {1, 96000, 24}, {2, 32000, 24}, {6, 96000, 16}, {8, 11025, 16}};
    KTestFiles::TestFolder dir;
    for (const ToolCase& t : cases)
    {
        SCOPED_TRACE(std::to_string(t.channels) + " channels, " + std::to_string(t.rate) + " Hz, " +
                     std::to_string(t.bits) + " bits");
        // The length follows the rate: 9410 frames at 44100 Hz, 6102 at 11025 Hz.
        const int frames = 5000 + t.rate / 10;
        const std::string path =
            MakeFlac(dir, "a", t.channels, t.rate, t.bits, TonePCM(t.channels, t.rate, t.bits, frames, 7));
        ASSERT_FALSE(path.empty());
        // The tool's own decoding is the reference.
        const std::string decode = "flac --silent --force -d --force-raw-format --endian=little --sign=signed -o " +
                                   (dir / "ref.raw") + " " + path + " 2>/dev/null";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const Bytes reference = ReadFileBytes(dir / "ref.raw");
        const int width = t.bits / 8;
        // The loops below index the reference by frame and channel, so its size must be exact
        // before anything is read from it.
        ASSERT_EQ(reference.size(), static_cast<size_t>(frames) * t.channels * width);

        KAudioSample s;
        s.LoadFile(K(path));
        ASSERT_EQ(s.GetChannels(), t.channels);
        ASSERT_EQ(s.GetFrames(), frames);
        EXPECT_EQ(s.GetSampleRate(), t.rate);
        EXPECT_EQ(s.GetBits(), t.bits);
        // value x 2^(32 - bits) x 4.6566134e-10, about value / 2^(bits - 1).
        const float scale = 4.6566134e-10f * static_cast<float>(std::ldexp(1.0, 32 - t.bits));
        // Mismatches are counted rather than asserted one by one, so a wrong scale gives one
        // failure per case and not thousands.
        int mismatches = 0;
        for (int c = 0; c < t.channels; ++c)
        {
            const float* d = s.GetChannelData(c);
            // The sample keeps one readable zero before the first frame and one after the last;
            // d[-1] and d[frames] are part of what a load must provide.
            EXPECT_EQ(d[-1], 0.0f);
            EXPECT_EQ(d[frames], 0.0f);
            for (int f = 0; f < frames; ++f)
            {
                // Samples are interleaved: in 16-bit stereo, frame 3 of channel 1 starts at byte
                // (3 x 2 + 1) x 2 = 14.
                const int32_t v = SignedLE(reference.data() + (static_cast<size_t>(f) * t.channels + c) * width, width);
                const float expected = static_cast<float>(v) * scale;
                // The tolerance is relative, with a small absolute part so that an expected value
                // of 0 does not demand a tolerance of 0.
                if (std::fabs(d[f] - expected) > 1e-6f * std::fabs(expected) + 1e-9f)
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Pins the scale with hand-picked values, including both ends of the 16-bit range, and goes
// through LoadFlacFile directly instead of LoadFile.
TEST(KFlacReaderTest, SixteenBitValuesAreScaledToAboutValueOver32768)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << NoFlacTool;
    KTestFiles::TestFolder dir;
    Bytes pcm;
    const int values[] = {0, 1, -1, 16384, -16384, 32767, -32768, 1000};
    // The eight values repeat 50 times to fill 400 frames; checking the first eight covers each of
    // them once.
    for (int i = 0; i < 400; ++i)
        PutLE(pcm, static_cast<uint16_t>(values[i % 8]), 2);
    const std::string path = MakeFlac(dir, "v", 1, 44100, 16, pcm);
    ASSERT_FALSE(path.empty());
    KAudioSample s;
    s.LoadFlacFile(K(path));
    ASSERT_EQ(s.GetFrames(), 400);
    for (int i = 0; i < 8; ++i)
    {
        // Equality is exact because the same steps are expected of the reader: shift up by 16
        // bits, convert to float, multiply. The integer product cannot overflow, as -32768 x 65536
        // is exactly -2^31.
        EXPECT_EQ(s.GetChannelData(0)[i], static_cast<float>(values[i] * 65536) * 4.6566134e-10f) << values[i];
        // The factor is slightly above 2^-31, so the result is only near value / 32768, not equal
        // to it.
        EXPECT_NEAR(s.GetChannelData(0)[i], values[i] / 32768.0, 1e-6) << values[i];
    }
}

// One set of stream information with the expected verdict and multiplier. The sample count is 64
// bits wide so that a case can exceed 32 bits.
struct InfoCase
{
    const char* what;
    uint64_t totalSamples;
    uint32_t rate;
    uint32_t channels;
    uint32_t bits;
    bool accepted;
    int32_t multiplier;
};

// Calls OnStreamInfo directly, which allows combinations no encoder would write, such as 0 or 9
// channels.
TEST(KFlacReaderTest, TheStreamInformationDecidesWhetherTheFileIsDecoded)
{
    // The rows sit on both sides of the limits: 11000 Hz passes and 10999 Hz does not, 8 channels
    // at most, at least one sample. The multiplier is 2^(32 - bits) for 8, 16 and 24 bits, so 24
    // bits give 2^8; 20 and 4 bits give 1.
    const InfoCase cases[] = {
        {"96000 Hz, 6 channels", 100, 96000, 6, 16, true, 1 << 16},
        {"8 bits", 100, 44100, 2, 8, true, 1 << 24},
        {"24 bits", 100, 44100, 1, 24, true, 1 << 8},
        {"20 bits unscaled", 100, 44100, 1, 20, true, 1},
        {"11000 Hz", 1, 11000, 1, 16, true, 1 << 16},
        {"8000 Hz", 100, 8000, 1, 16, false, 1 << 16},
        {"10999 Hz", 100, 10999, 1, 16, false, 1 << 16},
        {"9 channels", 100, 44100, 9, 16, false, 1 << 16},
        {"no channel", 100, 44100, 0, 16, false, 1 << 16},
        {"4 bits", 100, 44100, 1, 4, false, 1},
        {"no samples", 0, 44100, 1, 16, false, 1 << 16},
        {"2^32 samples (low 32 bits 0)", 1ull << 32, 44100, 1, 16, false, 1 << 16},
    };
    for (const InfoCase& c : cases)
    {
        // An empty stream is enough, since the test never starts decoding.
        Stream stream(Bytes{});
        KFlacReader reader(stream);
        KFlac::StreamInfo info;
        info.totalSamples = c.totalSamples;
        info.sampleRate = c.rate;
        info.channels = c.channels;
        info.bitsPerSample = c.bits;
        EXPECT_EQ(reader.OnStreamInfo(info), c.accepted) << c.what;
        EXPECT_EQ(reader.IsAcceptable(), c.accepted) << c.what;
        // The multiplier is checked for refused rows too, so it must be set whatever the verdict.
        EXPECT_EQ(reader.multiplier, c.multiplier) << c.what;
    }
}

// The tool encodes 8000 Hz without complaint, so the file itself is valid and the refusal comes
// from the reader's lower rate limit.
TEST(KFlacReaderTest, AFileOutsideTheAcceptedRangesCannotBeLoaded)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << NoFlacTool;
    KTestFiles::TestFolder dir;
    const std::string path = MakeFlac(dir, "low", 1, 8000, 16, TonePCM(1, 8000, 16, 800, 3));
    ASSERT_FALSE(path.empty());
    KAudioSample s;
    ExpectException([&] { s.LoadFile(K(path)); }, "Could not load flac file.", 0);
    // A failed load must leave the sample without frames.
    EXPECT_EQ(s.GetFrames(), 0);
}

struct BadCase
{
    const char* what;
    Bytes bytes;
};

TEST(KFlacReaderTest, WhatIsNoFlacStreamCannotBeLoaded)
{
    // The block header announces 34 bytes and 34 bytes follow, so the sizes agree and only the
    // contents are bad.
    Bytes streamInfoOnly = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    streamInfoOnly.resize(streamInfoOnly.size() + 34, 0xFF);
    const BadCase cases[] = {
        {"empty", {}},
        {"magic only", {'f', 'L', 'a', 'C'}},
        {"a WAVE file", Wave(1, 1, 44100, 16, Bytes(20, 1))},
        {"broken stream information", streamInfoOnly},
        {"noise", Bytes(3000, 0xA5)},
    };
    for (const BadCase& c : cases)
    {
        // Every input is tried on a memory stream and then on a read-only one. The same sample
        // object takes both failures.
        Stream stream(c.bytes);
        KAudioSample s;
        ExpectException([&] { LoadFlacSample(s, stream); }, "Could not load flac file.", 0);
        ReadOnlyStream pipe(c.bytes);
        ExpectException([&] { LoadFlacSample(s, pipe); }, "Could not load flac file.", 0);
    }
}

// A known message or a sound sample, on a memory stream and on a pipe.
void CheckDamaged(const Bytes& bytes, const std::string& what)
{
    KTestDamagedLoads::CheckDamagedLoad(LoadFlacSample, bytes,
                                        {"Could not load flac file.", "Error initializing flac decoder."}, what);
}

TEST(KFlacReaderTest, DamagedFilesGiveOnlyTheReadersExceptions)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << NoFlacTool;
    KTestFiles::TestFolder dir;
    const std::string path = MakeFlac(dir, "f", 2, 44100, 16, TonePCM(2, 44100, 16, 700, 5));
    ASSERT_FALSE(path.empty());
    const Bytes valid = ReadFileBytes(path);
    // The changes below need a file longer than the 64-byte header range, or both choices of range
    // would be the same.
    ASSERT_GT(valid.size(), 100u);
    // Steps of 7 bytes start with the empty file and cut inside header blocks as well as audio
    // frames.
    for (size_t length = 0; length < valid.size(); length += 7)
        CheckDamaged(Bytes(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)),
                     "truncated to " + std::to_string(length));
    // With a fixed seed, the round number in a failure message is enough to find the damaged bytes
    // again.
    std::mt19937 rng(9137);
    const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int round = 0; round < 1500; ++round)
    {
        Bytes bytes = valid;
        const int changes = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < changes; ++i)
        {
            // Half the changes fall in the header blocks, where the sizes are.
            const size_t range = (rng() & 1) ? std::min<size_t>(bytes.size(), 64) : bytes.size();
            // Positions may repeat and a byte may be replaced by itself, so a round can leave the
            // file intact; CheckDamaged therefore also accepts a sound sample.
            const size_t at = rng() % range;
            bytes[at] = (rng() & 1) ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
        }
        CheckDamaged(bytes, "round " + std::to_string(round));
    }
}

}  // namespace
