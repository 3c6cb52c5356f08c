// Damaged sample files: every truncation of a small valid file and seeded mutations of its bytes
// give one of the reader's own exceptions or a consistent sample, never anything else.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestDamagedLoads.h"
#include "common/KTestSampleFiles.h"
#include "core/KException.h"
#include "dsp/KAIFFReader.h"
#include "dsp/KAudioSample.h"
#include "dsp/KKAFReader.h"
#include "dsp/KWaveReader.h"

namespace
{

using namespace KTestSampleFiles;

using KTestDamagedLoads::Reader;

const std::string Invalid = "Invalid file contents. ";

// Puts the common prefix before each detail and adds the one message that is thrown without it, so
// all three sets accept a damaged bit width.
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
// The failed-read message is inserted after WithPrefix has run because the AIFF reader throws it
// bare; passed in as a detail it would get the prefix and match nothing.
const std::set<std::string> AiffMessages = [] {
    auto m = WithPrefix({"The stream is not an AIFF standard file.", "Could not load AIFF samples."});
    m.insert("Could not read required data from stream.");
    return m;
}();
const std::set<std::string> KafMessages =
    WithPrefix({"No KAF header found.", "Invalid KAF header.", "Could not load samples."});

// No more samples than bytes: the formats hold at least a byte per sample.
const KTestDamagedLoads::Limits PCM{KAudioSample::MaxChannels, 1, 0};

// Two passes over one valid file: cuts at each length, then 3000 mutated copies. The file must not
// be empty, since positions are drawn modulo its size. The seed is fixed, so the round number in a
// failure names a repeatable input.
void Fuzz(const Reader& reader, const Bytes& valid, const std::set<std::string>& messages, uint32_t seed)
{
    // The bound is inclusive, so the last pass loads the undamaged file.
    for (size_t length = 0; length <= valid.size(); ++length)
        KTestDamagedLoads::CheckDamagedLoad(reader,
                                            Bytes(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)),
                                            messages, "truncated to " + std::to_string(length), PCM);

    std::mt19937 rng(seed);
    // Edge values for length and count fields: 0x7F or 0x80 in the high byte of a 32-bit field
    // gives a huge positive or a negative number.
    const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int round = 0; round < 3000; ++round)
    {
        // A fresh copy each round keeps damage from piling up until the header check refuses
        // everything.
        Bytes bytes = valid;
        // One to six writes; two may hit the same position, or write the value already there.
        const int changes = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < changes; ++i)
        {
            const size_t at = rng() % bytes.size();
            bytes[at] = (rng() & 1) ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
        }
        KTestDamagedLoads::CheckDamagedLoad(reader, bytes, messages, "round " + std::to_string(round), PCM);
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
    // Three bytes make the chunk odd, so damage can also hit the pad byte handling.
    Bytes withList = ChunkLE("LIST", Bytes{'a', 'b', 'c'});
    Append(withList, ChunkLE("fmt ", FormatChunkData(1, 2, 44100, 16)));
    Append(withList, ChunkLE("data", SmallSamples(24, 1)));
    Fuzz(LoadWaveSample, Riff(withList), WaveMessages, 11);
    Fuzz(LoadWaveSample, Wave(3, 2, 48000, 32, SmallSamples(40, 2)), WaveMessages, 12);
    Fuzz(LoadWaveSample, Wave(1, 1, 8000, 24, SmallSamples(21, 3)), WaveMessages, 13);
}

TEST(KSampleReadersFuzzTest, AiffFiles)
{
    // 24 bytes are six 16-bit stereo frames, placed behind a sound offset of 2.
    Fuzz(LoadAiffSample, Aiff(2, Extended80(44100), 16, SmallSamples(24, 4), 2), AiffMessages, 21);
    Fuzz(LoadAiffSample, Aiff(1, Extended80(22050), 8, SmallSamples(9, 5)), AiffMessages, 22);
}

TEST(KSampleReadersFuzzTest, KafFiles)
{
    Fuzz(LoadKAFSample, Kaf(44100, 2, 3, 0.75f, {1, -2, 3, -4, 5, 2147483647}), KafMessages, 31);
}

}  // namespace
