// The KAF, WAVE and AIFF readers on files built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestSampleFiles.h"
#include "dsp/KAIFFReader.h"
#include "dsp/KAudioSample.h"
#include "dsp/KKAFReader.h"
#include "dsp/KWaveReader.h"

namespace
{

using namespace KTestSampleFiles;
using KTestExceptions::ExpectException;

const std::string Invalid = "Invalid file contents. ";

// The stream lives only for this call, so the sample has to be complete when the reader returns.
void LoadWave(KAudioSample& s, const Bytes& b)
{
    Stream stream(b);
    LoadWaveSample(s, stream);
}

void LoadAiff(KAudioSample& s, const Bytes& b)
{
    Stream stream(b);
    LoadAiffSample(s, stream);
}

void LoadKAF(KAudioSample& s, const Bytes& b)
{
    Stream stream(b);
    LoadKAFSample(s, stream);
}

// The cast keeps the low 16 bits, so negative values come out in two's complement: -1 becomes FF
// FF and -100 becomes 9C FF.
Bytes Le16(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        PutLE(b, static_cast<uint16_t>(v), 2);
    return b;
}

// Copies the floats in the machine's own byte order, which matches the little-endian WAVE data
// only on a little-endian host.
Bytes FloatBytes(const std::vector<float>& values)
{
    Bytes b(values.size() * 4);
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// ---------------------------------------------------------------- WAVE

TEST(KWaveReaderTest, ReadsSixteenBitStereoWithItsFormat)
{
    KAudioSample s;
    // Twelve data bytes at two channels of two bytes give three frames. Values alternate left and
    // right, so 16384, the fourth, is frame 1 of channel 1.
    LoadWave(s, Wave(1, 2, 22050, 16, Le16({32767, -32767, 0, 16384, 1, -1})));
    EXPECT_EQ(s.GetChannels(), 2);
    EXPECT_EQ(s.GetFrames(), 3);
    EXPECT_EQ(s.GetSampleRate(), 22050.0);
    EXPECT_EQ(s.GetBits(), 16);
    EXPECT_FALSE(s.IsFloatData());
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(s.GetChannelData(1)[0], -1.0f);
    // The scale is about 1/32767, not 1/32768, so 32767 reaches 1.0 and 16384 lands slightly above
    // 0.5.
    EXPECT_FLOAT_EQ(s.GetChannelData(1)[1], 16384 * 3.0518509447574615e-5f);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[2], 3.0518509447574615e-5f);
}

TEST(KWaveReaderTest, CopiesFloatDataOfMonoStereoAndMoreChannels)
{
    // 1300 frames: more than two of the stereo reader's blocks.
    for (int channels : {1, 2, 3})
    {
        std::vector<float> values;
        // Steps of 37 modulo 1001 repeat only after 1001 values, so a block copied to the wrong
        // place or a swapped channel shows up. The values stay between -0.5 and 0.5.
        for (int i = 0; i < 1300 * channels; ++i)
            values.push_back(static_cast<float>((i * 37) % 1001) / 1000.0f - 0.5f);
        KAudioSample s;
        LoadWave(s, Wave(3, channels, 96000, 32, FloatBytes(values)));
        ASSERT_EQ(s.GetFrames(), 1300);
        EXPECT_TRUE(s.IsFloatData());
        EXPECT_EQ(s.GetBits(), 32);
        // Compared exactly, because float data is to be copied without scaling or rounding.
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < 1300; ++f)
                ASSERT_EQ(s.GetChannelData(c)[f], values[static_cast<size_t>(f * channels + c)]) << channels;
    }
}

// Format tag 1 with 32 bits must be taken as integers; the float test above uses the same width
// with tag 3, so the width alone cannot choose the conversion. 0x40000000 is 1073741824, which
// scales to 0.5.
TEST(KWaveReaderTest, ConvertsThirtyTwoBitIntegersWithTheIntegerScale)
{
    Bytes data;
    PutLE(data, 0x7FFFFFFFu, 4);
    PutLE(data, 0x40000000u, 4);
    KAudioSample s;
    LoadWave(s, Wave(1, 2, 44100, 32, data));
    ASSERT_EQ(s.GetFrames(), 1);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], static_cast<float>(2147483647 * 4.656613150633165e-10));
    EXPECT_FLOAT_EQ(s.GetChannelData(1)[0], 0.5f);
}

// If a pad byte were not skipped, the next chunk identifier would be read starting at that pad
// byte and the later chunks would not be recognised.
TEST(KWaveReaderTest, SkipsOtherChunksWithTheirPadByte)
{
    Bytes chunks = ChunkLE("LIST", Bytes{'a', 'b', 'c'});  // odd: a pad byte follows
    Bytes fmt = FormatChunkData(1, 1, 8000, 16);
    fmt.push_back(0x55);  // an odd format chunk with one extra byte, padded too
    Append(chunks, ChunkLE("fmt ", fmt));
    Append(chunks, ChunkLE("junk", Bytes(6, 0x11)));
    Append(chunks, ChunkLE("data", Le16({100, -100})));
    KAudioSample s;
    LoadWave(s, Riff(chunks));
    ASSERT_EQ(s.GetFrames(), 2);
    EXPECT_EQ(s.GetSampleRate(), 8000.0);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[1], -100 * 3.0518509447574615e-5f);
}

// Drives the two steps separately: ReadHeader fills the state up to the sample data, then
// LoadWaveSamples consumes it into a sample already sized by the caller. The state holds a pointer
// to the stream, so the stream must outlive the loading.
TEST(KWaveReaderTest, TheReaderStateForgetsTheStreamAndKeepsNoBuffer)
{
    Stream stream(Wave(1, 1, 8000, 8, Bytes{127, 255}));
    KWaveReaderState reader;
    reader.ReadHeader(stream);
    EXPECT_EQ(reader.stream, &stream);
    EXPECT_EQ(reader.dataLength, 2);
    EXPECT_EQ(reader.remaining, 2);
    EXPECT_EQ(reader.channels, 1);
    EXPECT_EQ(reader.bits, 8);
    KAudioSample s;
    s.SetSize(1, 2);
    LoadWaveSamples(reader, s);
    EXPECT_EQ(reader.remaining, 0);
    // Byte 255 is expected as 128 steps, so the zero level is 127 and the result is about 1.008,
    // just over full scale.
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[1], static_cast<float>(128 * 0.007874015718698502));
    // With remaining at 0 a further call does not throw but drops the channel data, which is how a
    // caller sees the end.
    LoadWaveSamples(reader, s);  // nothing left: the sample is released
    EXPECT_EQ(s.GetChannelData(0), nullptr);
}

// One row of a refusal table; name appears in the trace of a failing row. The WAVE and KAF loops
// put the common prefix before message, while the AIFF table stores the full text because some of
// its messages have no prefix.
struct FailureCase
{
    const char* name;
    Bytes file;
    std::string message;
};

// Writes only the tag, so fmt must bring its own four length bytes. That lets a case declare a
// length that does not fit what follows, which ChunkLE is not used for here.
Bytes WithFormat(const Bytes& fmt, const Bytes& rest)
{
    Bytes chunks;
    PutTag(chunks, "fmt ");
    Append(chunks, fmt);
    Append(chunks, rest);
    return Riff(chunks);
}

TEST(KWaveReaderTest, RefusesBrokenFilesWithTheirMessages)
{
    Bytes notRiff = Wave(1, 1, 8000, 16, Le16({1}));
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes notWave = Wave(1, 1, 8000, 16, Le16({1}));
    // Offset 8 is the form type, after the four-byte RIFF tag and the four-byte length.
    std::memcpy(notWave.data() + 8, "WAVX", 4);
    // Declares 16 bytes of format data but supplies two.
    Bytes shortFmt;
    PutLE(shortFmt, 16, 4);
    PutLE(shortFmt, 1, 2);
    Bytes fmt10 = FormatChunkData(1, 1, 8000, 16);
    // Declares 10 bytes although the complete format data follows, so the refusal comes from the
    // declared length and not from a short read.
    Bytes fmtLength10;
    PutLE(fmtLength10, 10, 4);
    Append(fmtLength10, fmt10);
    Bytes truncatedData = Wave(1, 1, 8000, 16, Le16({1, 2, 3, 4}));
    // Five of the eight sample bytes remain. The load must fail as a whole instead of returning
    // the two complete frames.
    truncatedData.resize(truncatedData.size() - 3);
    Bytes hugeData = Riff(ChunkLE("fmt ", FormatChunkData(1, 2, 8000, 16)));
    PutTag(hugeData, "data");
    // 2147483632 is still positive as a signed 32-bit number, so it passes the length check and
    // has to fail at loading the samples, with just 100 bytes behind it.
    PutLE(hugeData, 0x7FFFFFF0u, 4);
    hugeData.resize(hugeData.size() + 100);
    Bytes negativeData = Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 8000, 16)));
    PutTag(negativeData, "data");
    // Read as a signed 32-bit number this is -2147483648, which is refused with the same message
    // as zero.
    PutLE(negativeData, 0x80000000u, 4);
    Bytes zeroData = Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 8000, 16)));
    PutTag(zeroData, "data");
    PutLE(zeroData, 0, 4);
    Bytes noLength = Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 8000, 16)));
    PutTag(noLength, "data");
    // One byte stands where the four-byte length should be.
    noLength.push_back(1);
    Bytes noUnknownLength = Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 8000, 16)));
    PutTag(noUnknownLength, "LIST");
    Bytes hugeUnknown = Riff(Bytes{});
    PutTag(hugeUnknown, "LIST");
    // As a signed number this would be -16 and would move the reader backwards, perhaps over the
    // same chunk again. The expected outcome is that the skip runs off the end and no further
    // identifier is found.
    PutLE(hugeUnknown, 0xFFFFFFF0u, 4);
    hugeUnknown.resize(hugeUnknown.size() + 64);

    // The rows also fix which check answers first. Channel count, rate and a width of 4 bits are
    // refused as a missing format chunk, as is a data chunk that comes before the format, while an
    // unsupported tag has its own message.
    const FailureCase cases[] = {
        {"empty", Bytes{}, "No WAVe header found."},
        {"eleven bytes", Bytes(11, 'R'), "No WAVe header found."},
        {"not RIFF", notRiff, "The stream is not a RIFF standard file."},
        {"not WAVE", notWave, "Note a WAVe file."},
        {"no chunk", Riff(Bytes{}), "No chunk identifier found."},
        {"no data chunk", Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 8000, 16))), "No chunk identifier found."},
        {"short format chunk", WithFormat(shortFmt, Bytes{}), "No format chunk found."},
        {"extensible", Wave(0xFFFE, 2, 44100, 16, Le16({1, 2})), "Invalid WAVe file format tag contents."},
        {"tag 0", Wave(0, 1, 44100, 16, Le16({1})), "Invalid WAVe file format tag contents."},
        {"format length 10", WithFormat(fmtLength10, ChunkLE("data", Le16({1}))), "No format chunk found."},
        {"no channels", Wave(1, 0, 8000, 16, Le16({1})), "No format chunk found."},
        {"nine channels", Wave(1, 9, 8000, 16, Le16({1, 2, 3, 4, 5, 6, 7, 8, 9})), "No format chunk found."},
        {"4 bits", Wave(1, 1, 8000, 4, Le16({1})), "No format chunk found."},
        {"rate 0", Wave(1, 1, 0, 16, Le16({1})), "No format chunk found."},
        {"data before format", Riff(ChunkLE("data", Le16({1, 2}))), "No format chunk found."},
        {"no data length", noLength, "No data chunk length found."},
        {"data length 0", zeroData, "Invalid data chunk length."},
        {"data length negative", negativeData, "Invalid data chunk length."},
        {"no unknown chunk length", noUnknownLength, "No unknown chunk length found."},
        {"huge unknown chunk", hugeUnknown, "No chunk identifier found."},
        {"truncated data", truncatedData, "Could not load WAV samples."},
        {"data chunk past the end", hugeData, "Could not load WAV samples."},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KAudioSample s;
        ExpectException([&] { LoadWave(s, c.file); }, Invalid + c.message, KException::StreamData);
    }
}

// A width of 12 passes the header check, unlike the 4 bits in the table above, and is refused
// later. The message therefore has no prefix and the expected code is 0 instead of StreamData.
TEST(KWaveReaderTest, AnUnknownWidthReachesTheDecoder)
{
    KAudioSample s;
    ExpectException([&] { LoadWave(s, Wave(1, 1, 8000, 12, Le16({1, 2}))); }, "Invalid source bitrate.", 0);
}

// ---------------------------------------------------------------- AIFF

Bytes Be(std::initializer_list<int> values, int width)
{
    Bytes b;
    for (int v : values)
        PutBE(b, static_cast<uint32_t>(v), width);
    return b;
}

TEST(KAIFFReaderTest, ReadsEveryWidthBigEndian)
{
    struct Case
    {
        int bits;
        Bytes data;  // two stereo frames
        float expected[4];
    };
    // About 1/127, so -128 comes out near -1.008, slightly beyond full scale, and is not clamped.
    const double u8 = 0.007874015718698502;
    const Case cases[] = {
        {8, Be({127, -128, 0, 1}, 1), {float(127 * u8), float(-128 * u8), 0.0f, float(u8)}},
        {16, Be({32767, -32767, 0, 1}, 2), {1.0f, -1.0f, 0.0f, 3.0518509447574615e-5f}},
        {24, Be({8388607, -8388607, 0, 1}, 3), {1.0f, -1.0f, 0.0f, 1.1920930376163597e-7f}},
        {32, Be({0x40000000, -0x40000000, 0, 2}, 4), {0.5f, -0.5f, 0.0f, float(2 * 4.656613150633165e-10)}},
    };
    for (const Case& c : cases)
    {
        KAudioSample s;
        LoadAiff(s, Aiff(2, Extended80(48000), c.bits, c.data));
        ASSERT_EQ(s.GetFrames(), 2) << c.bits;
        EXPECT_EQ(s.GetChannels(), 2);
        EXPECT_EQ(s.GetBits(), c.bits);
        EXPECT_FALSE(s.IsFloatData());
        EXPECT_EQ(s.GetSampleRate(), 48000.0);
        // The file data is interleaved: value 3 belongs to channel 1, frame 1.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(s.GetChannelData(i % 2)[i / 2], c.expected[i]) << c.bits << " bits, value " << i;
    }
}

TEST(KAIFFReaderTest, RoundsTheRateHalfUpAndSkipsTheSoundOffset)
{
    struct Case
    {
        double rate;
        double expected;
    };
    // 22050.5 separates the rounding rules: half up gives 22051, whereas rounding halves to even
    // would give 22050. 22050.49 shows that anything below a half goes down.
    for (const Case c : {Case{22050.5, 22051.0}, Case{22050.49, 22050.0}, Case{44100.0, 44100.0}, Case{1.5, 2.0}})
    {
        KAudioSample s;
        // The final 4 is the sound offset. If those bytes were not skipped, they would be decoded
        // as samples and the first value would not be 1000.
        LoadAiff(s, Aiff(1, Extended80(c.rate), 16, Be({1000, 2000}, 2), 4));
        EXPECT_EQ(s.GetSampleRate(), c.expected);
        ASSERT_EQ(s.GetFrames(), 2);
        EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], 1000 * 3.0518509447574615e-5f);
    }
}

TEST(KAIFFReaderTest, SkipsOtherChunksAndTheirPadByte)
{
    Bytes file = Aiff(1, Extended80(8000), 16, Be({7}, 2));
    // Put an odd "NAME" chunk between the form type and COMM.
    Bytes extra;
    PutTag(extra, "NAME");
    // The declared length is 3; the fourth byte inserted below is padding and is not counted.
    PutBE(extra, 3, 4);
    extra.insert(extra.end(), {'a', 'b', 'c', 0});
    // Offset 12 is just behind the form tag, its length and the type. The form length is left as
    // it was, so the file must load although that length is now too small.
    file.insert(file.begin() + 12, extra.begin(), extra.end());
    KAudioSample s;
    LoadAiff(s, file);
    ASSERT_EQ(s.GetFrames(), 1);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], 7 * 3.0518509447574615e-5f);
}

// Builds just the 12-byte file header. The form length of 100 is a fixed number that does not
// follow what a test appends.
Bytes AiffHeader(const char* form, const char* type)
{
    Bytes b;
    PutTag(b, form);
    PutBE(b, 100, 4);
    PutTag(b, type);
    return b;
}

TEST(KAIFFReaderTest, RefusesBrokenFilesWithTheirMessages)
{
    const std::string readError = "Could not read required data from stream.";
    Bytes noSsnd = Aiff(1, Extended80(8000), 16, Be({1}, 2));
    // Keeps the 12-byte header, the 8-byte COMM chunk header and its 18 data bytes, so the file
    // ends exactly where SSND would begin.
    noSsnd.resize(12 + 8 + 18);
    Bytes truncated = Aiff(1, Extended80(8000), 16, Be({1, 2, 3, 4}, 2));
    truncated.resize(truncated.size() - 3);
    // The sound chunk arrives before COMM, when channels and width are still unknown, so it must
    // be refused and not decoded.
    Bytes ssndFirst = AiffHeader("FORM", "AIFF");
    PutTag(ssndFirst, "SSND");
    PutBE(ssndFirst, 10, 4);
    Append(ssndFirst, Bytes(10, 0));
    Bytes bigOffset = Aiff(1, Extended80(8000), 16, Be({1, 2}, 2));
    // The last 12 bytes are the four-byte offset, the four-byte block size and two 16-bit samples.
    // The offset becomes 0x7F000000, far past the chunk.
    bigOffset[bigOffset.size() - 12] = 0x7F;  // the offset's high byte
    Bytes hugeChunk = Aiff(1, Extended80(8000), 16, Be({1, 2}, 2));
    // 42 is the position of the SSND length, behind the 38 bytes up to the end of COMM and the
    // four-byte tag. The length is big-endian, so changing its first byte makes it huge.
    const size_t ssndLength = 12 + 8 + 18 + 4;
    hugeChunk[ssndLength] = 0x7F;
    // An exponent of all ones with only the top mantissa bit set is infinity in the 80-bit format.
    Bytes infiniteRate = Aiff(1, Bytes{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 16, Be({1}, 2));
    Bytes zeroRate = Aiff(1, Bytes(10, 0), 16, Be({1}, 2));
    Bytes negativeRate = Aiff(1, Extended80(8000), 16, Be({1}, 2));
    // COMM data holds two bytes of channels, four of frames and two of bits before the rate, so
    // this is the rate's first byte. Its top bit is the sign, which turns 8000 into -8000.
    negativeRate[12 + 8 + 8] |= 0x80;
    Bytes nineChannels = Aiff(9, Extended80(8000), 16, Bytes(18, 0));
    Bytes noChannels = Aiff(1, Extended80(8000), 16, Be({1}, 2));
    // Clears only the two-byte channel count at the start of the COMM data; the frame count and
    // the samples stay as in the valid file.
    noChannels[12 + 8] = 0;
    noChannels[12 + 8 + 1] = 0;

    // A file that ends while a header or chunk is being looked for gives the bare read error. Once
    // the sound chunk is reached, missing data gives the prefixed sample message.
    const FailureCase cases[] = {
        {"empty", Bytes{}, readError},
        {"not FORM", AiffHeader("RIFF", "AIFF"), Invalid + "The stream is not an AIFF standard file."},
        {"not AIFF", AiffHeader("FORM", "WAVE"), Invalid + "The stream is not an AIFF standard file."},
        {"only the header", AiffHeader("FORM", "AIFF"), readError},
        {"no sound chunk", noSsnd, readError},
        {"sound before format", ssndFirst, Invalid + "The stream is not an AIFF standard file."},
        {"infinite rate", infiniteRate, Invalid + "The stream is not an AIFF standard file."},
        {"zero rate", zeroRate, Invalid + "The stream is not an AIFF standard file."},
        {"negative rate", negativeRate, Invalid + "The stream is not an AIFF standard file."},
        {"nine channels", nineChannels, Invalid + "The stream is not an AIFF standard file."},
        {"no channels", noChannels, Invalid + "The stream is not an AIFF standard file."},
        {"truncated sound", truncated, Invalid + "Could not load AIFF samples."},
        {"offset past the chunk", bigOffset, Invalid + "Could not load AIFF samples."},
        {"sound chunk past the end", hugeChunk, Invalid + "Could not load AIFF samples."},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KAudioSample s;
        ExpectException([&] { LoadAiff(s, c.file); }, c.message, KException::StreamData);
    }
    KAudioSample s;
    // As with WAVE, 12 bits gets through the format check and is refused with the bare message and
    // code 0.
    ExpectException([&] { LoadAiff(s, Aiff(1, Extended80(8000), 12, Be({1}, 2))); }, "Invalid source bitrate.", 0);
}

// ---------------------------------------------------------------- KAF

TEST(KKAFReaderTest, ReadsPlanarSamplesAtTheHeadersScale)
{
    // Planar order: the first three values are channel 0 and the next three channel 1, so channel
    // 1 starts with 1073741824, which at scale 0.5 becomes 0.25.
    const std::vector<int32_t> planar = {2147483647, -2147483647, 0, 1073741824, 5, -6};
    KAudioSample s;
    LoadKAF(s, Kaf(32000, 2, 3, 0.5f, planar));
    EXPECT_EQ(s.GetChannels(), 2);
    EXPECT_EQ(s.GetFrames(), 3);
    EXPECT_EQ(s.GetSampleRate(), 32000.0);
    EXPECT_EQ(s.GetBits(), 32);
    EXPECT_EQ(s.GetScale(), 0.5f);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(s.GetChannelData(0)[1], -0.5f);
    EXPECT_FLOAT_EQ(s.GetChannelData(1)[0], 0.25f);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(s.GetChannelData(c)[f],
                      static_cast<float>(planar[static_cast<size_t>(c * 3 + f)] * (0.5 / 2147483647.0)));
}

TEST(KKAFReaderTest, RefusesBrokenFilesWithTheirMessages)
{
    Bytes badMagic = Kaf(44100, 1, 1, 1.0f, {1});
    badMagic[3] = '2';
    Bytes truncated = Kaf(44100, 2, 4, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8});
    // A single missing byte of the 32 sample bytes is enough to refuse the file.
    truncated.resize(truncated.size() - 1);
    // Eight channels of 2147483647 four-byte samples need 68719476704 bytes, which does not fit in
    // 32 bits. A size computed in 32 bits would wrap and could seem to fit the 1024 bytes present.
    Bytes huge = Kaf(44100, 8, 0x7FFFFFFF, 1.0f, {});
    huge.resize(1024);
    // 59 zero bytes are reported as no header, not as an invalid one, so the length is checked
    // before the magic.
    const FailureCase cases[] = {
        {"empty", Bytes{}, "No KAF header found."},
        {"59 bytes", Bytes(59, 0), "No KAF header found."},
        {"magic", badMagic, "Invalid KAF header."},
        {"rate 0", Kaf(0, 1, 1, 1.0f, {1}), "Invalid KAF header."},
        {"rate negative", Kaf(-5, 1, 1, 1.0f, {1}), "Invalid KAF header."},
        {"no channels", Kaf(44100, 0, 1, 1.0f, {1}), "Invalid KAF header."},
        {"nine channels", Kaf(44100, 9, 1, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "Invalid KAF header."},
        {"no frames", Kaf(44100, 1, 0, 1.0f, {}), "Invalid KAF header."},
        {"truncated samples", truncated, "Could not load samples."},
        {"huge frame count", huge, "Could not load samples."},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KAudioSample s;
        ExpectException([&] { LoadKAF(s, c.file); }, Invalid + c.message, KException::StreamData);
    }
}

// Without a known size a reader cannot compare the declared length with the stream beforehand; it
// has to read to the end and notice a short read by itself. Each file is therefore loaded whole
// and then cut.
TEST(KSampleReadersTest, StreamsThatCannotTellTheirSizeAreReadToo)
{
    std::vector<float> values;
    // 1100 values make 550 stereo frames, and the last, 1099/1100, differs from all the others.
    for (int i = 0; i < 1100; ++i)
        values.push_back(static_cast<float>(i) / 1100.0f);
    struct Case
    {
        const char* name;
        Bytes file;
        void (*reader)(KAudioSample&, KStream&);
        int channels;
        int frames;
        float last;
    };
    const Case cases[] = {
        {"float stereo wave", Wave(3, 2, 44100, 32, FloatBytes(values)), LoadWaveSample, 2, 550, values.back()},
        {"16-bit mono wave", Wave(1, 1, 44100, 16, Le16({1, 2, 32767})), LoadWaveSample, 1, 3, 1.0f},
        {"aiff", Aiff(1, Extended80(8000), 16, Be({5, 32767}, 2), 3), LoadAiffSample, 1, 2, 1.0f},
        {"kaf", Kaf(8000, 1, 2, 1.0f, {0, 2147483647}), LoadKAFSample, 1, 2, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReadOnlyStream stream(c.file);
        KAudioSample s;
        c.reader(s, stream);
        ASSERT_EQ(s.GetChannels(), c.channels);
        ASSERT_EQ(s.GetFrames(), c.frames);
        // The last frame of the last channel is the final value in the file, so a reader that
        // stops early or shifts the data is caught here.
        EXPECT_FLOAT_EQ(s.GetChannelData(c.channels - 1)[c.frames - 1], c.last);

        Bytes cut = c.file;
        cut.resize(cut.size() - 2);  // past any pad byte, into the samples
        ReadOnlyStream shortStream(cut);
        // Only the exception type is checked because the message depends on the format. The sample
        // still holds the first load, so the readers are also run on one that is already filled.
        EXPECT_THROW(c.reader(s, shortStream), KException);
    }
}

}  // namespace
