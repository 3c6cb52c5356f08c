/*
 * Checks the WAV reader and writer in both directions. Round trips send a signal through
 * EncodeWave and DecodeWave and compare the samples exactly, while the reader's edge cases are fed
 * files assembled byte by byte from the small helpers below, so that an error shared by writer and
 * reader cannot hide. Malformed input must end in a HostError whose text gives the right reason,
 * not merely in some failure. The last test takes the same path through real files in a scratch
 * folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestHostSupport.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostWave.h"

using namespace KTestHost;
using KTestHostTest::TestSignal;

namespace
{

// Low byte first, as RIFF numbers are stored: 0xFFFE becomes FE FF.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes exactly four characters, so a shorter name needs its padding: "fmt " ends in a space.
void Tag(std::vector<uint8_t>& b, const char* t)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(t[i]));
}

// A file of 16-bit PCM built by hand: header, then the chunks given.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> b;
    Tag(b, "RIFF");
    // The RIFF size counts what follows it, the four bytes of "WAVE" and the chunks, but not the
    // eight bytes of tag and size.
    Put32(b, static_cast<uint32_t>(4 + chunks.size()));
    Tag(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}
// The alignment comes from the caller and is not worked out from channels and bits, so a test can
// build a header that contradicts itself.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align)
{
    std::vector<uint8_t> b;
    Tag(b, "fmt ");
    // The body length: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    Put32(b, 16);
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}
// With declared left at 0 the chunk states its true size; another value makes the header lie about
// the bytes that follow.
std::vector<uint8_t> Data(const std::vector<int16_t>& samples, uint32_t declared = 0)
{
    std::vector<uint8_t> b;
    Tag(b, "data");
    Put32(b, declared != 0 ? declared : static_cast<uint32_t>(samples.size() * 2));
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(KTestHostWave, EveryFormatRoundTripsBitExactly)
{
    for (SampleFormat format : {SampleFormat::Pcm16, SampleFormat::Pcm24, SampleFormat::Float32})
    {
        SCOPED_TRACE(static_cast<int>(format));
        // 3 x 257 = 771 samples, an odd number, so the 24-bit data is 2313 bytes long and needs a
        // pad byte.
        WaveData wave = TestSignal(3, 257, format, 96000);
        wave.channels[0][0] = -1.0f;  // both ends of the range
        // The largest 16-bit value. +1.0 itself has no PCM code and would not come back unchanged.
        wave.channels[1][0] = 32767.0f / 32768.0f;
        if (format == SampleFormat::Pcm24)
            wave.channels[2][5] = 1.0f / 8388608.0f;  // the smallest 24-bit step
        if (format == SampleFormat::Float32)
            wave.channels[2][5] = 1.75f;  // floats may exceed full scale

        const std::vector<uint8_t> bytes = EncodeWave(wave);
        const int width = format == SampleFormat::Pcm16 ? 2 : format == SampleFormat::Pcm24 ? 3 : 4;
        // Header, samples and padding: for 24 bits 44 + 2313 + 1 = 2358 bytes; the other widths
        // give an even length and no pad.
        EXPECT_EQ(bytes.size(), 44u + 3u * 257u * width + ((3u * 257u * width) & 1u));
        // The format body starts at byte 20, after 12 bytes of RIFF header and 8 of chunk header;
        // the bit depth lies 14 bytes further on.
        EXPECT_EQ(bytes[20], format == SampleFormat::Float32 ? 3 : 1);  // format tag
        EXPECT_EQ(bytes[34], width * 8);                                // bits per sample

        const WaveData back = DecodeWave(bytes);
        EXPECT_EQ(back.sampleRate, 96000);
        EXPECT_EQ(back.format, format);
        ASSERT_EQ(back.channels.size(), 3u);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(back.channels[c], wave.channels[c]) << "channel " << c;
    }
}

TEST(KTestHostWave, PcmClipsRoundsAndSilencesNaN)
{
    WaveData wave;
    wave.format = SampleFormat::Pcm16;
    // In 16-bit steps: 1.5 clips to 32767, -2.0 to -32768, NaN becomes 0, 0.3 rounds to 0, 0.6 to
    // 1 and -0.6 to -1. Truncation would turn the last two into 0.
    wave.channels = {{1.5f, -2.0f, std::nanf(""), 0.3f / 32768.0f, 0.6f / 32768.0f, -0.6f / 32768.0f}};
    const WaveData back = DecodeWave(EncodeWave(wave));
    EXPECT_EQ(back.channels[0],
              (std::vector<float>{32767.0f / 32768.0f, -1.0f, 0.0f, 0.0f, 1.0f / 32768.0f, -1.0f / 32768.0f}));
    wave.format = SampleFormat::Pcm24;
    const WaveData back24 = DecodeWave(EncodeWave(wave));
    // Only the clipped ends are compared here, since the small values are no longer below one
    // step: 0.3 / 32768 is 76.8 steps of 24 bits.
    EXPECT_EQ(back24.channels[0][0], 8388607.0f / 8388608.0f);
    EXPECT_EQ(back24.channels[0][1], -1.0f);
}

TEST(KTestHostWave, ReadsExtensibleFormatAndSkipsOtherChunksWithPadding)
{
    std::vector<uint8_t> ext;
    Tag(ext, "fmt ");
    // 40 bytes: the usual 16, the 2-byte extension size and the 22 bytes of extension, which are 2
    // + 4 + 16.
    Put32(ext, 40);
    Put16(ext, 0xFFFE);
    Put16(ext, 1);
    Put32(ext, 22050);
    Put32(ext, 22050 * 4);
    Put16(ext, 4);
    Put16(ext, 32);
    Put16(ext, 22);  // extension size
    Put16(ext, 32);  // valid bits
    Put32(ext, 4);   // channel mask
    Put16(ext, 3);   // sub-format: float
    // Fills the sub-format identifier up to its 16 bytes, of which the first two hold the format
    // tag.
    ext.insert(ext.end(), 14, 0);
    std::vector<uint8_t> odd;  // an odd-sized chunk is followed by one pad byte
    Tag(odd, "LIST");
    // States 3 bytes although 4 follow. A reader that trusts the size alone would look for the
    // next chunk one byte too early.
    Put32(odd, 3);
    odd.insert(odd.end(), {'a', 'b', 'c', 0});
    std::vector<uint8_t> data;
    Tag(data, "data");
    Put32(data, 8);
    const float samples[2] = {0.25f, -3.0f};
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(samples);
    data.insert(data.end(), raw, raw + 8);

    const WaveData wave = DecodeWave(Riff(Cat({odd, ext, data})));
    EXPECT_EQ(wave.format, SampleFormat::Float32);
    EXPECT_EQ(wave.sampleRate, 22050);
    ASSERT_EQ(wave.channels.size(), 1u);
    EXPECT_EQ(wave.channels[0], (std::vector<float>{0.25f, -3.0f}));
}

TEST(KTestHostWave, DropsATrailingPartialFrame)
{
    // Three 16-bit samples are 6 bytes, but a stereo frame takes 4: one whole frame is kept and
    // the last 2 bytes are dropped.
    const WaveData wave = DecodeWave(Riff(Cat({Fmt(1, 2, 44100, 16, 4), Data({100, -100, 200})})));
    ASSERT_EQ(wave.channels.size(), 2u);
    EXPECT_EQ(wave.frames(), 1u);
    EXPECT_EQ(wave.channels[1][0], -100.0f / 32768.0f);
}

TEST(KTestHostWave, RejectsMalformedFilesWithAReason)
{
    const std::vector<uint8_t> fmt = Fmt(1, 2, 44100, 16, 4);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> notWave = Riff({});
    // Bytes 8 to 11 hold the form type, so the file is still RIFF but no longer WAVE.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    // The reasons also pin the order of the checks. The huge data chunk has no format chunk before
    // it, yet must be reported as truncated, so the size is tested first. Its size of 0xFFFFFFFF
    // would wrap around if added to an offset in 32 bits. The case without channels has an
    // alignment of 0 and must be refused for its channel count.
    const Case cases[] = {
        {"empty", {}, "not a WAV file"},
        {"other RIFF", notWave, "not a WAV file"},
        {"no format", Riff(Data({1, 2})), "before the format chunk"},
        {"no chunks", Riff({}), "no format chunk"},
        {"no data", Riff(fmt), "no data chunk"},
        {"truncated data", Riff(Cat({fmt, Data({1, 2}, 400)})), "truncated"},
        {"huge chunk", Riff(Cat({Data({}, 0xFFFFFFFFu)})), "truncated"},
        {"huge other chunk", Riff(Cat({std::vector<uint8_t>{'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF}})),
         "past the end"},
        {"short format", Riff(Cat({std::vector<uint8_t>{'f', 'm', 't', ' ', 4, 0, 0, 0, 1, 0, 2, 0}})), "too short"},
        {"8-bit", Riff(Cat({Fmt(1, 1, 44100, 8, 1), Data({1})})), "not supported"},
        {"32-bit PCM", Riff(Cat({Fmt(1, 1, 44100, 32, 4), Data({1, 2})})), "not supported"},
        {"64-bit float", Riff(Cat({Fmt(3, 1, 44100, 64, 8), Data({1, 2, 3, 4})})), "not supported"},
        {"no channels", Riff(Cat({Fmt(1, 0, 44100, 16, 0), Data({1})})), "channel count"},
        {"no rate", Riff(Cat({Fmt(1, 1, 0, 16, 2), Data({1})})), "sample rate"},
        {"bad alignment", Riff(Cat({Fmt(1, 2, 44100, 16, 3), Data({1, 2})})), "block alignment"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            DecodeWave(c.bytes);
            // Does not throw or return, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const HostError& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(KTestHostWave, EncodingRefusesWhatAFileCannotHold)
{
    WaveData empty;
    EXPECT_THROW(EncodeWave(empty), HostError);
    WaveData ragged;
    // Frames are interleaved across channels, so channels of unequal length have no valid layout.
    ragged.channels = {{0.0f, 0.0f}, {0.0f}};
    EXPECT_THROW(EncodeWave(ragged), HostError);
    WaveData noRate = TestSignal(1, 4, SampleFormat::Pcm16);
    noRate.sampleRate = 0;
    EXPECT_THROW(EncodeWave(noRate), HostError);
}

TEST(KTestHostWave, FilesRoundTripAndMissingFilesNameTheirPath)
{
    KTestHostTest::ScratchFolder folder;
    const WaveData wave = TestSignal(2, 1000, SampleFormat::Pcm24);
    WriteWaveFile(folder / "a.wav", wave);
    // The signal's multiples of 2^-15 fit 24 bits exactly, which allows comparing the channels for
    // equality.
    EXPECT_EQ(ReadWaveFile(folder / "a.wav").channels, wave.channels);
    try
    {
        ReadWaveFile(folder / "missing.wav");
        ADD_FAILURE() << "read a missing file";
    }
    catch (const HostError& e)
    {
        EXPECT_NE(std::string(e.what()).find("missing.wav"), std::string::npos);
    }
    // Five bytes, too short even for the 12-byte RIFF header. The same file serves the limit check
    // below, where 5 is just above 4.
    WriteFileBytes(folder / "not.wav", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_THROW(ReadWaveFile(folder / "not.wav"), HostError);
    EXPECT_THROW(WriteWaveFile(folder / "no/such/folder/b.wav", wave), HostError);
    EXPECT_THROW(ReadFileBytes(folder / "not.wav", 4), HostError);  // above the limit
}
