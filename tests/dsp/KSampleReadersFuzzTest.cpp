// Damaged sample files: every truncation of a small valid file and seeded mutations of its bytes
// give one of the reader's own exceptions or a consistent sample, never anything else.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestSampleFiles.h"
#include "core/KException.h"
#include "dsp/KAIFFReader.h"
#include "dsp/KAudioSample.h"
#include "dsp/KKAFReader.h"
#include "dsp/KWaveReader.h"

namespace
{

using namespace KTestSampleFiles;

using Reader = std::function<void(KAudioSample&, KStream&)>;

const std::string Invalid = "Invalid file contents. ";

std::set<std::string> WithPrefix(std::initializer_list<const char*> details)
{
    std::set<std::string> messages = {"Invalid source bitrate."};
    for (const char* d : details)
        messages.insert(Invalid + d);
    return messages;
}

const std::set<std::string> WaveMessages =
    WithPrefix({"No WAVe header found.", "The stream is not a RIFF standard file.", "Note a WAVe file.",
                "No chunk identifier found.", "No format chunk found.", "Invalid WAVe file format tag contents.",
                "No data chunk length found.", "Invalid data chunk length.", "No unknown chunk length found.",
                "Could not load WAV samples."});
const std::set<std::string> AiffMessages = [] {
    auto m = WithPrefix({"The stream is not an AIFF standard file.", "Could not load AIFF samples."});
    m.insert("Could not read required data from stream.");
    return m;
}();
const std::set<std::string> KafMessages =
    WithPrefix({"No KAF header found.", "Invalid KAF header.", "Could not load samples."});

// Loads the bytes; a failure of the test unless the load succeeds with a sound sample or raises a
// known message.
void CheckOn(KStream& stream, const Reader& reader, const Bytes& bytes, const std::set<std::string>& messages,
             const std::string& what)
{
    KAudioSample s;
    try
    {
        reader(s, stream);
    }
    catch (const KException& e)
    {
        EXPECT_TRUE(messages.count(e.GetMessage().ToUTF8())) << what << ": " << e.GetMessage().ToUTF8();
        return;
    }
    catch (...)
    {
        ADD_FAILURE() << what << ": an exception of another kind";
        return;
    }
    ASSERT_GE(s.GetChannels(), 1) << what;
    ASSERT_LE(s.GetChannels(), KAudioSample::MaxChannels) << what;
    ASSERT_GE(s.GetFrames(), 0) << what;
    ASSERT_LE(static_cast<int64_t>(s.GetFrames()) * s.GetChannels(), static_cast<int64_t>(bytes.size())) << what;
    for (int c = 0; c < s.GetChannels(); ++c)
    {
        const float* d = s.GetChannelData(c);
        ASSERT_NE(d, nullptr) << what;
        EXPECT_EQ(d[-1], 0.0f) << what;
        EXPECT_EQ(d[s.GetFrames()], 0.0f) << what;
    }
}

// On a stream that knows its size and on one that cannot tell it.
void Check(const Reader& reader, const Bytes& bytes, const std::set<std::string>& messages, const std::string& what)
{
    Stream stream(bytes);
    CheckOn(stream, reader, bytes, messages, what);
    ReadOnlyStream pipe(bytes);
    CheckOn(pipe, reader, bytes, messages, what + ", read-only stream");
}

void Fuzz(const Reader& reader, const Bytes& valid, const std::set<std::string>& messages, uint32_t seed)
{
    for (size_t length = 0; length <= valid.size(); ++length)
        Check(reader, Bytes(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)), messages,
              "truncated to " + std::to_string(length));

    std::mt19937 rng(seed);
    const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int round = 0; round < 3000; ++round)
    {
        Bytes bytes = valid;
        const int changes = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < changes; ++i)
        {
            const size_t at = rng() % bytes.size();
            bytes[at] = (rng() & 1) ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
        }
        Check(reader, bytes, messages, "round " + std::to_string(round));
    }
}

Bytes SmallSamples(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(count);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

TEST(KSampleReadersFuzzTest, WaveFiles)
{
    Bytes withList = ChunkLE("LIST", Bytes{'a', 'b', 'c'});
    Append(withList, ChunkLE("fmt ", FormatChunkData(1, 2, 44100, 16)));
    Append(withList, ChunkLE("data", SmallSamples(24, 1)));
    Fuzz(LoadWaveSample, Riff(withList), WaveMessages, 11);
    Fuzz(LoadWaveSample, Wave(3, 2, 48000, 32, SmallSamples(40, 2)), WaveMessages, 12);
    Fuzz(LoadWaveSample, Wave(1, 1, 8000, 24, SmallSamples(21, 3)), WaveMessages, 13);
}

TEST(KSampleReadersFuzzTest, AiffFiles)
{
    Fuzz(LoadAiffSample, Aiff(2, Extended80(44100), 16, SmallSamples(24, 4), 2), AiffMessages, 21);
    Fuzz(LoadAiffSample, Aiff(1, Extended80(22050), 8, SmallSamples(9, 5)), AiffMessages, 22);
}

TEST(KSampleReadersFuzzTest, KafFiles)
{
    Fuzz(LoadKAFSample, Kaf(44100, 2, 3, 0.75f, {1, -2, 3, -4, 5, 2147483647}), KafMessages, 31);
}

}  // namespace
