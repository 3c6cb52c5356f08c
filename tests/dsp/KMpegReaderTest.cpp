// The MPEG audio reader: files made by lame decode like lame decodes them, the containers around
// the audio (ID3 tags, RIFF WAVE, program streams) are found, and damaged files give only the
// reader's exceptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestAudioMatch.h"
#include "common/KTestDamagedLoads.h"
#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestSampleFiles.h"
#include "common/KTestText.h"
#include "common/KTestTools.h"
#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "dsp/KMpegReader.h"

namespace
{

using KTestAudioMatch::BestLag;
using KTestAudioMatch::Compare;
using KTestAudioMatch::Match;

using namespace KTestSampleFiles;
using KTestExceptions::ExpectException;
using KTestText::K;
using KTestTools::HaveTool;
using KTestTools::ReadFileBytes;

const char* const NoLame = "the lame program is not installed (Debian package lame), so no file is made by a real tool";
const std::string Invalid = "Invalid file contents. ";

// The ASSERT leaves only this helper, not the test that called it; a caller goes on after a failed
// write with the failure recorded.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Interleaved 16-bit tones, a different one per channel, with a little noise.
Bytes Tones(int channels, int rate, int frames)
{
    // The fixed seed gives the same noise, and so the same input to lame, on each run.
    std::mt19937 random(99);
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double t = static_cast<double>(i) / rate;
            // Channel 0 carries 330 Hz and channel 1 carries 550 Hz, so swapped or mixed channels
            // would show in a comparison. The sum stays within 9000 + 4000 + 300 = 13300, well
            // inside 16 bits, so the cast below cannot overflow.
            const double v = 9000 * std::sin(2 * M_PI * (330.0 + 220.0 * c) * t) +
                             4000 * std::sin(2 * M_PI * 1250.0 * t) + static_cast<double>(random() % 601) - 300;
            PutLE(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))), 2);
        }
    return b;
}

// lame takes the rate in kHz; %g drops trailing zeros, so 44100 becomes "44.1", 22050 becomes
// "22.05" and 48000 becomes "48".
std::string LameRate(int rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate / 1000.0);
    return text;
}

// Encodes tones with lame; the path of the file, "" when lame failed.
std::string MakeMp3(KTestFiles::TestFolder& dir, const std::string& name, int channels, int rate, int frames,
                    const char* mode, int kbps, const std::string& options = "")
{
    WriteBytes(dir / (name + ".raw"), Tones(channels, rate, frames));
    const std::string out = dir / (name + ".mp3");
    // Raw PCM has no header, so width, sign, byte order and rate are all spelled out. The channel
    // count is passed on only through the mode: one-channel input needs "m", or lame would take
    // the samples as interleaved pairs.
    const std::string command = "lame --quiet -r --bitwidth 16 --signed --little-endian -s " + LameRate(rate) + " " +
                                options + " -m " + mode + " -b " + std::to_string(kbps) + " " +
                                (dir / (name + ".raw")) + " " + out + " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? out : "";
}

std::vector<int16_t> ReadInt16(const std::string& path)
{
    const Bytes b = ReadFileBytes(path);
    std::vector<int16_t> v(b.size() / 2);
    // Joins the low byte first, then reinterprets the sign: FE FF becomes 0xFFFE and then -2. An
    // odd last byte is dropped by the halved size above.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    return v;
}

// The sample back as interleaved 16-bit values (the reader scales by 1/32767).
std::vector<int16_t> ToInt16(const KAudioSample& s)
{
    // Goes frame by frame with the channels inside, the order of lame's raw output, so both
    // vectors can be compared index by index. Values are clamped before narrowing, because a
    // decoded peak just above 1.0 would otherwise wrap to a large negative number.
    std::vector<int16_t> v;
    for (int f = 0; f < s.GetFrames(); ++f)
        for (int c = 0; c < s.GetChannels(); ++c)
            v.push_back(
                static_cast<int16_t>(std::clamp(std::lround(s.GetChannelData(c)[f] * 32767.0), -32768L, 32767L)));
    return v;
}

// Both decoders compute in floating point and round to 16 bits.
constexpr double MinCorrelation = 0.9999;
constexpr double MaxRelativeRms = 0.005;

// One encoding to try. The mode is lame's own letter: m for mono, j for joint stereo, s for plain
// stereo; it has to agree with channels.
struct LameCase
{
    int channels;
    int rate;
    const char* mode;
    int kbps;
};

TEST(KMpegReaderTest, FilesMadeByLameDecodeLikeLameDecodesThem)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << NoLame;
    // The rates span two generations of the format: 32000, 44100 and 48000 Hz are MPEG-1, with
    // Layer III frames of 1152 samples, while 16000 and 22050 Hz are MPEG-2, with frames of 576.
    const LameCase cases[] = {{1, 44100, "m", 96}, {2, 44100, "j", 128}, {2, 48000, "s", 160},
                              {1, 22050, "m", 48}, {2, 32000, "j", 96},  {2, 16000, "j", 48}};
    KTestFiles::TestFolder dir;
    for (const LameCase& t : cases)
    {
        SCOPED_TRACE(std::to_string(t.channels) + " channels, " + std::to_string(t.rate) + " Hz, mode " + t.mode);
        // One and a half seconds; the multiplication comes first, so 22050 gives 33075 with
        // nothing lost to integer division.
        const int frames = t.rate * 3 / 2;
        const std::string path = MakeMp3(dir, "a", t.channels, t.rate, frames, t.mode, t.kbps);
        ASSERT_FALSE(path.empty());
        // When decoding, -t makes lame leave out the WAVE header, so ReadInt16 can treat the file
        // as samples from its first byte. When encoding, the same switch means something else, see
        // the joined stream below.
        ASSERT_EQ(std::system(("lame --quiet --decode -t " + path + " " + (dir / "ref.raw")).c_str()), 0);
        const std::vector<int16_t> reference = ReadInt16(dir / "ref.raw");

        KAudioSample s;
        s.LoadFile(K(path));
        ASSERT_EQ(s.GetChannels(), t.channels);
        EXPECT_EQ(s.GetSampleRate(), t.rate);
        EXPECT_EQ(s.GetBits(), 16);
        // The whole stream is decoded: at least what went in, at most a few frames of padding more.
        EXPECT_GE(s.GetFrames(), frames);
        // The margin is 4 * 1152 + 2400 = 7008 frames: at 16000 Hz, 24000 frames go in and at most
        // 31008 may come out.
        EXPECT_LE(s.GetFrames(), frames + 4 * 1152 + 2400);
        const std::vector<int16_t> decoded = ToInt16(s);
        // The two decoders need not begin at the same sample, so the offset is found first and
        // handed to Compare. Without it, equal audio shifted by a few samples would look like a
        // decoding error.
        const int lag = BestLag(reference, decoded, t.channels, 2400);
        const Match m = Compare(reference, decoded, t.channels, lag);
        EXPECT_GE(m.correlation, MinCorrelation) << "lag " << lag;
        EXPECT_LE(m.relativeRms, MaxRelativeRms) << "lag " << lag;
    }
}

void ExpectSameSample(const KAudioSample& a, const KAudioSample& b, const std::string& what)
{
    // The counts must be fatal checks: std::equal below is given only the length of a, and would
    // read past the end of a shorter b.
    ASSERT_EQ(a.GetChannels(), b.GetChannels()) << what;
    ASSERT_EQ(a.GetFrames(), b.GetFrames()) << what;
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate()) << what;
    for (int c = 0; c < a.GetChannels(); ++c)
        EXPECT_TRUE(std::equal(a.GetChannelData(c), a.GetChannelData(c) + a.GetFrames(), b.GetChannelData(c))) << what;
}

Bytes Id3v2(uint32_t size)
{
    Bytes b = {'I', 'D', '3', 3, 0, 0};
    // The size is stored as four groups of 7 bits, highest first, so that no size byte has its top
    // bit set and looks like a frame sync. 1000 is 7 * 128 + 104 and becomes 00 00 07 68. It does
    // not count the ten header bytes, so that tag takes 1010 bytes in all.
    for (int shift = 21; shift >= 0; shift -= 7)
        b.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    b.resize(b.size() + size, 0);
    return b;
}

// A version 1 tag is a fixed block of 128 bytes at the very end of a file: three letters and,
// here, 125 bytes of filler.
Bytes Id3v1()
{
    Bytes b = {'T', 'A', 'G'};
    // Bytes that would look like a frame sync if they were decoded.
    b.resize(128, 0xFF);
    return b;
}

// Wraps audio as an MPEG-1 program stream: a pack header and one audio packet for each 2000 bytes,
// then the end code. The cuts ignore the audio frames, so a frame may start in one packet and end
// in the next, and the reader has to join the payloads before decoding.
Bytes ProgramStream(const Bytes& audio)
{
    Bytes ps;
    // Takes ints, so that computed length bytes can stand in the braces without a narrowing error.
    auto put = [&](std::initializer_list<int> bytes) {
        for (int b : bytes)
            ps.push_back(static_cast<uint8_t>(b));
    };
    const size_t packet = 2000;
    for (size_t at = 0; at < audio.size(); at += packet)
    {
        put({0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
        const size_t n = std::min(packet, audio.size() - at);
        // The packet length counts the single 0x0F header byte as well as the payload: a full
        // packet has 2001, written as 07 D1. The last packet is usually shorter.
        const size_t length = n + 1;
        put({0, 0, 1, 0xC0, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF), 0x0F});
        ps.insert(ps.end(), audio.begin() + static_cast<ptrdiff_t>(at), audio.begin() + static_cast<ptrdiff_t>(at + n));
    }
    put({0, 0, 1, 0xB9});
    return ps;
}

Bytes MpegWave(const Bytes& audio, bool withList)
{
    // The format fields are fixed at 2 channels, 44100 Hz and 16000 bytes a second, which is 128
    // kbit/s. They fit the file of the container test but not the 22050 Hz one of the damage test,
    // so there the header and the audio disagree.
    Bytes format;
    PutLE(format, 0x55, 2);
    PutLE(format, 2, 2);
    PutLE(format, 44100, 4);
    PutLE(format, 16000, 4);
    PutLE(format, 1, 2);
    PutLE(format, 0, 2);
    Bytes chunks = ChunkLE("fmt ", format);
    // RIFF pads chunks to an even length. With three bytes of payload, a reader that steps by the
    // bare length would look for the next chunk one byte too early.
    if (withList)
        Append(chunks, ChunkLE("LIST", Bytes{'o', 'd', 'd'}));
    Append(chunks, ChunkLE("fact", Bytes(4, 0)));
    Append(chunks, ChunkLE("data", audio));
    // Follows the audio with 0xFF bytes, which resemble a frame sync. A reader that runs on past
    // the data chunk would be tempted to decode them.
    Append(chunks, ChunkLE("junk", Bytes(300, 0xFF)));
    return Riff(chunks);
}

struct ContainerCase
{
    const char* what;
    Bytes bytes;
    bool exact;  // the same sample as the plain file (not so where packets cut the stream)
};

TEST(KMpegReaderTest, TheAudioIsFoundInsideItsContainer)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << NoLame;
    KTestFiles::TestFolder dir;
    const std::string path = MakeMp3(dir, "c", 2, 44100, 44100, "j", 128);
    ASSERT_FALSE(path.empty());
    const Bytes plain = ReadFileBytes(path);
    KAudioSample reference;
    {
        Stream stream(plain);
        LoadMpegSample(reference, stream);
    }
    // The reference has to be checked by itself, because the cases below compare only with it: a
    // load that was wrong in the same way everywhere would pass them.
    ASSERT_EQ(reference.GetChannels(), 2);
    ASSERT_GE(reference.GetFrames(), 44100);

    Bytes tagged = Id3v2(1000);
    Append(tagged, plain);
    Bytes withTrailingTag = plain;
    Append(withTrailingTag, Id3v1());
    Bytes both = tagged;
    Append(both, Id3v1());
    // The four length bytes of this block run from high to low, unlike those of a RIFF chunk, so
    // 0, 0, 0, 20 announces the 20 bytes of 0x11 added next.
    Bytes info = {'I', 'N', 'F', 'O', 0, 0, 0, 20};
    info.resize(info.size() + 20, 0x11);
    Append(info, plain);
    // Spaces hold no 0xFF, so nothing in these 700 bytes can pass for a sync and the first one met
    // is that of the real audio.
    Bytes junkFirst(700, 0x20);
    Append(junkFirst, plain);
    const ContainerCase cases[] = {
        {"an ID3 version 2 tag of 1000 bytes", tagged, true},
        {"a trailing ID3 version 1 tag", withTrailingTag, true},
        {"both tags", both, true},
        {"an INFO block", info, true},
        {"700 bytes before the first frame", junkFirst, true},
        {"RIFF WAVE", MpegWave(plain, false), true},
        {"RIFF WAVE with an odd chunk", MpegWave(plain, true), true},
        {"a program stream", ProgramStream(plain), true},
    };
    for (const ContainerCase& c : cases)
    {
        Stream stream(c.bytes);
        KAudioSample s;
        LoadMpegSample(s, stream);
        ExpectSameSample(reference, s, c.what);
    }

    // MPEG audio inside a WAVE file with another extension is found by trying every reader.
    WriteBytes(dir / "w.dat", MpegWave(plain, false));
    KAudioSample s;
    s.LoadFile(K(dir / "w.dat"));
    ExpectSameSample(reference, s, "w.dat");
}

TEST(KMpegReaderTest, AStreamThatCannotSeekIsReadToItsEnd)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << NoLame;
    KTestFiles::TestFolder dir;
    const std::string path = MakeMp3(dir, "p", 1, 22050, 30000, "m", 64);
    ASSERT_FALSE(path.empty());
    const Bytes plain = ReadFileBytes(path);
    KAudioSample a, b;
    Stream memory(plain);
    LoadMpegSample(a, memory);
    ReadOnlyStream pipe(plain);
    LoadMpegSample(b, pipe);
    EXPECT_EQ(b.GetChannels(), 1);
    EXPECT_GE(b.GetFrames(), 30000);
    // The same bytes must give the same length either way, so a pipe neither loses the last frames
    // nor adds to them.
    EXPECT_EQ(a.GetFrames(), b.GetFrames());
}

// The output is sized in advance from the first frames' bit rate; a stream whose bit rate drops
// after them is still decoded to its end.
TEST(KMpegReaderTest, AStreamLongerThanItsFirstBitRateSaysIsDecodedInFull)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << NoLame;
    KTestFiles::TestFolder dir;
    // Half a second at 320 kbit/s is about 20000 bytes, and 20 seconds at 32 kbit/s about 80000.
    // Taken at the first rate, the 100000 bytes would last only 2.5 seconds instead of 20.5, so an
    // output sized that way must grow during decoding.
    const std::string fast = MakeMp3(dir, "fast", 1, 44100, 22050, "m", 320, "-t --resample 44.1");
    const std::string slow = MakeMp3(dir, "slow", 1, 44100, 44100 * 20, "m", 32, "-t --resample 44.1");
    ASSERT_FALSE(fast.empty());
    ASSERT_FALSE(slow.empty());
    // Without lame's information frame (-t), which would give the length of the first part only;
    // both at one rate (lame lowers the rate of low bit rates by itself).
    Bytes joined = ReadFileBytes(fast);
    Append(joined, ReadFileBytes(slow));
    Stream stream(joined);
    KAudioSample s;
    LoadMpegSample(s, stream);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_GE(s.GetFrames(), 44100 * 20 + 22050);
    // The input is 882000 + 22050 = 904050 frames. The upper limit of 926100 leaves room for the
    // padding of two encodings, but not for a stream decoded twice.
    EXPECT_LE(s.GetFrames(), 44100 * 21);
    ReadOnlyStream pipe(joined);
    LoadMpegSample(s, pipe);
    EXPECT_GE(s.GetFrames(), 44100 * 20 + 22050);
}

// An input with no usable audio and the end of the message it must give; the common start is in
// Invalid.
struct BadCase
{
    const char* what;
    Bytes bytes;
    const char* detail;
};

TEST(KMpegReaderTest, WhatHoldsNoMpegAudioGivesTheReadersMessages)
{
    Bytes riffNoData = Riff(ChunkLE("fmt ", FormatChunkData(1, 1, 44100, 16)));
    // The length bytes F0 FF FF FF read as -16 in a signed 32-bit number. Added to the position
    // unchecked, it would lead a reader backwards, possibly to the same chunk again and again.
    Bytes riffNegative = Riff(Bytes{'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF});
    // With the high byte first, this length is the lowest signed 32-bit value, and only three
    // bytes follow it.
    Bytes infoNegative = {'I', 'N', 'F', 'O', 0x80, 0, 0, 0, 1, 2, 3};
    // Four size bytes of 7F give 2^28 - 1 = 268435455 bytes to skip, while the file has two left.
    // Those two look like a sync, which must not count as audio since they lie inside the tag.
    Bytes id3Huge = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0xFB};
    // A frame header of 128 kbit/s at 44100 Hz whose next frame is not there.
    Bytes syncGarbage = {0xFF, 0xFB, 0x90, 0x00};
    // Such a frame is 144 * 128000 / 44100 = 417 bytes long, rounded down, so the next header
    // would be due at offset 417, where there are only zeros.
    syncGarbage.resize(3000, 0x00);
    Bytes riffNoMpeg = Wave(1, 1, 44100, 16, Bytes(4000, 0x00));
    // The message tells how far the reader came: no place where audio could start gives the header
    // message, a place from which the decoder cannot start gives the initializing one, and a
    // malformed pack header has its own.
    const BadCase cases[] = {
        {"empty", {}, "Invalid MPEG header in WAVe file."},
        {"one byte", {0x12}, "Invalid MPEG header in WAVe file."},
        {"2000 zero bytes", Bytes(2000, 0), "Invalid MPEG header in WAVe file."},
        {"a RIFF header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, "Invalid MPEG header in WAVe file."},
        {"RIFF without data", riffNoData, "Invalid MPEG header in WAVe file."},
        {"RIFF with a negative chunk length", riffNegative, "Invalid MPEG header in WAVe file."},
        {"INFO with a negative length", infoNegative, "Invalid MPEG header in WAVe file."},
        {"INFO cut", {'I', 'N', 'F', 'O', 0}, "Invalid MPEG header in WAVe file."},
        {"ID3 cut", {'I', 'D', '3', 3}, "Invalid MPEG header in WAVe file."},
        {"an ID3 size past the end", id3Huge, "Error initializing MPEG decoder."},
        {"a sync and no frame", syncGarbage, "Error initializing MPEG decoder."},
        {"PCM in RIFF", riffNoMpeg, "Error initializing MPEG decoder."},
        {"a bad pack header", {0, 0, 1, 0xBA, 0x00, 0, 0, 0}, "MPEG stream header error."},
        {"a program stream without audio",
         {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1, 0, 0, 1, 0xB9},
         "Error initializing MPEG decoder."},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stream stream(c.bytes);
        KAudioSample s;
        ExpectException([&] { LoadMpegSample(s, stream); }, Invalid + c.detail, KException::StreamData);
        // The same bytes again without seeking: the message must not depend on the kind of stream.
        ReadOnlyStream pipe(c.bytes);
        ExpectException([&] { LoadMpegSample(s, pipe); }, Invalid + c.detail, KException::StreamData);
    }
}

// A free-format header has no bit rate to size the output by; nothing decodes from it, and a file
// of it is an empty one.
TEST(KMpegReaderTest, AHeaderWithoutBitRateGivesAnEmptySample)
{
    Bytes freeFormat = {0xFF, 0xFB, 0x00, 0x00};
    freeFormat.resize(500, 0x00);
    Stream stream(freeFormat);
    KAudioSample s;
    // Two outcomes are accepted, a return with zero frames or the initializing error; any other
    // message fails.
    try
    {
        LoadMpegSample(s, stream);
        EXPECT_EQ(s.GetFrames(), 0);
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), Invalid + "Error initializing MPEG decoder.");
    }
    KTestFiles::TestFolder dir;
    WriteBytes(dir / "free.mp3", freeFormat);
    // Through LoadFile an empty result is expected to turn into an error of its own, so a message
    // is required in both cases.
    const std::string message = KTestExceptions::MessageOf([&] { s.LoadFile(K(dir / "free.mp3")); });
    EXPECT_TRUE(message == "Empty audio file." || message == Invalid + "Error initializing MPEG decoder.") << message;
}

// A known message or a sound sample, on a memory stream and on a pipe; never more than a stream of
// this size can decode to.
void CheckDamaged(const Bytes& bytes, const std::string& what)
{
    // The braces list the complete set of messages that damage may cause. The last of them, about
    // decompressing, is for this test alone; none of the bad cases above expects it.
    KTestDamagedLoads::CheckDamagedLoad(
        LoadMpegSample, bytes,
        {Invalid + "MPEG stream header error.", Invalid + "Invalid MPEG header in WAVe file.",
         Invalid + "Error initializing MPEG decoder.", Invalid + "Error decompressing MPEG stream."},
        what, KTestDamagedLoads::Limits{2, 400, 200000});
}

TEST(KMpegReaderTest, DamagedFilesGiveOnlyTheReadersExceptions)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << NoLame;
    KTestFiles::TestFolder dir;
    // Kept short, at 6000 frames, because each of the four variants below is loaded hundreds of
    // times over.
    const std::string path = MakeMp3(dir, "f", 2, 22050, 6000, "j", 64);
    ASSERT_FALSE(path.empty());
    const Bytes plain = ReadFileBytes(path);
    // A tag of 40 bytes takes 50 with its header, so the first 80 bytes, which are damaged more
    // often, also reach the first audio frame.
    Bytes tagged = Id3v2(40);
    Append(tagged, plain);
    Append(tagged, Id3v1());
    const Bytes valids[] = {plain, tagged, MpegWave(plain, true), ProgramStream(plain)};
    // One seeded generator serves all files in turn, so failures repeat from run to run. An extra
    // draw or a new file in between changes the damage of everything after it.
    std::mt19937 rng(5821);
    const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    int which = 0;
    for (const Bytes& valid : valids)
    {
        const std::string name = "file " + std::to_string(which++);
        // Each length up to 8 is tried, then the steps grow by about an eighth: 8, 10, 12, 14, 16,
        // 19. Cuts are dense in the headers, and the number of loads stays small for long files.
        for (size_t length = 0; length < valid.size(); length += 1 + length / 8)
            CheckDamaged(Bytes(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)),
                         name + " truncated to " + std::to_string(length));
        for (int round = 0; round < 150; ++round)
        {
            Bytes bytes = valid;
            const int changes = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < changes; ++i)
            {
                // About half of the changes fall in the first 80 bytes, where the container and
                // the first frame headers are; spread evenly, few would hit them.
                const size_t range = (rng() & 1) ? std::min<size_t>(bytes.size(), 80) : bytes.size();
                const size_t at = rng() % range;
                // Half of the new bytes are edge values for signs, lengths and syncs, the others
                // random. A byte may be hit twice or keep its value, so a round can change fewer
                // bytes than it drew.
                bytes[at] = (rng() & 1) ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
            }
            CheckDamaged(bytes, name + " round " + std::to_string(round));
        }
    }
}

}  // namespace
