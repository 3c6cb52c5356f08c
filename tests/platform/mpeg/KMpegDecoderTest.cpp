/*
 * Tests the MPEG audio decoder and the byte sources beneath it. MemoryFile serves bytes from
 * memory, abinfile gives a bounded window of another source, and mpegsplitstream extracts one
 * audio stream from a program stream; all are read as a binfile, so the decoder can run on top of
 * each. Decoded sound is compared with lame's or sox's own decoding at the best lag, since lossy
 * decoders need not agree exactly. Further tests build headers, frames and program streams by
 * hand, or damage real ones with fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/KTestAudioMatch.h"
#include "common/KTestFiles.h"
#include "common/KTestTools.h"
#include "platform/mpeg/ampegdecoder.h"
#include "platform/mpeg/binfile.h"
#include "platform/mpeg/mpegsplitstream.h"

namespace
{

using KTestAudioMatch::BestLag;
using KTestAudioMatch::Compare;
using KTestAudioMatch::Match;

using KTestTools::HaveTool;
using KTestTools::ReadFileBytes;

// A binfile over bytes in memory, seekable or not.
class MemoryFile : public mp3dec::binfile
{
public:
    MemoryFile(std::vector<uint8_t> bytes, bool seekable) : bytes_(std::move(bytes))
    {
        // bytes_ is already filled here, because the initialiser list runs before the body. A
        // sequential file reports its length as -1, meaning unknown.
        openbinfile(seekable ? modereadseek : moderead, 0, seekable ? static_cast<int64_t>(bytes_.size()) : -1);
    }
    int raws = 0;

protected:
    int rawread(void* buffer, int len) override
    {
        ++raws;
        // at_ never passes the size, so the subtraction cannot wrap. At the end it gives 0, which
        // readers take as the end of the data.
        const size_t n = std::min(static_cast<size_t>(len), bytes_.size() - at_);
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    int64_t rawseek(int64_t pos) override
    {
        // The end itself is a valid position; a refused seek leaves at_ where it was.
        if (pos < 0 || pos > static_cast<int64_t>(bytes_.size()))
            return -1;
        at_ = static_cast<size_t>(pos);
        return pos;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

// Bytes 3, 10, 17 and so on. As 7 is odd, the pattern repeats only after 256 bytes, so data read
// from a wrong offset shows up unless it is off by a multiple of 256.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// Reads until nothing more comes. An error ends the loop just as the end of the data does, so
// callers compare the content or the length.
std::vector<uint8_t> ReadAllOf(mp3dec::binfile& f, size_t chunk = 1000)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk);
    for (;;)
    {
        const int n = f.read(buffer.data(), static_cast<int>(chunk));
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// Runs the same steps on both kinds of file. Peeking must not move the position, and reads must
// join look-ahead and fresh bytes without a gap: 4 bytes read, then 30, then 66 skipped leave the
// position at 100.
TEST(KMpegBinfile, ReadsPeeksSeeksAndSkipsWithinItsLength)
{
    const std::vector<uint8_t> data = Counting(10000);
    for (bool seekable : {true, false})
    {
        SCOPED_TRACE(seekable ? "seekable" : "sequential");
        MemoryFile f(data, seekable);
        EXPECT_EQ(f.seekable(), seekable);
        EXPECT_EQ(f.size(), seekable ? 10000 : -1);
        uint8_t b[64] = {};
        ASSERT_EQ(f.peek(b, 10), 10);
        EXPECT_EQ(b[9], data[9]);
        ASSERT_EQ(f.tell(), 0);
        ASSERT_EQ(f.read(b, 4), 4);  // partly from the look-ahead
        EXPECT_EQ(std::memcmp(b, data.data(), 4), 0);
        ASSERT_EQ(f.peek(b, 20), 20);  // look-ahead grows past what it had
        EXPECT_EQ(std::memcmp(b, data.data() + 4, 20), 0);
        ASSERT_EQ(f.read(b, 30), 30);
        EXPECT_EQ(std::memcmp(b, data.data() + 4, 30), 0);
        EXPECT_EQ(f.tell(), 34);
        EXPECT_TRUE(f.skip(66));
        EXPECT_EQ(f.tell(), 100);
        // Going backwards is refused even on a seekable file; that is left to seek.
        EXPECT_FALSE(f.skip(-1));
        if (seekable)
        {
            EXPECT_EQ(f.seek(5000), 5000);
            EXPECT_EQ(f.seek(10001), -1);
            EXPECT_EQ(f.seek(-1), -1);
            // Both refused seeks above must have left the position alone.
            EXPECT_EQ(f.tell(), 5000);
        }
        else
            EXPECT_EQ(f.seek(0), -1);
        // The position is 5000 or 100 by now, depending on the kind of file. The rest is no
        // multiple of 777, so the last read is a short one.
        const int64_t at = f.tell();
        const std::vector<uint8_t> rest = ReadAllOf(f, 777);
        EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + at, data.end()));
        EXPECT_TRUE(f.eof());
        EXPECT_EQ(f.read(b, 10), 0);
        EXPECT_EQ(f.peek(b, 10), 0);
        EXPECT_FALSE(f.skip(1));
    }
}

TEST(KMpegBinfile, WindowsSeeBoundedPartsOfTheirBase)
{
    struct Case
    {
        int64_t start;
        int64_t length;
        int64_t expected;
    };
    // Start, requested length and bytes expected: -1 runs to the end of the base, 5000 from 9000
    // is clipped to the 1000 that remain, a start at the very end gives nothing, and so does a
    // length of 0.
    const Case cases[] = {{0, -1, 10000}, {100, 500, 500}, {9000, 5000, 1000}, {10000, 10, 0}, {3, 0, 0}};
    const std::vector<uint8_t> data = Counting(10000);
    for (const Case& c : cases)
    {
        for (bool seekable : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.start << "+" << c.length << (seekable ? " seekable" : ""));
            MemoryFile base(data, seekable);
            // A window begins at the current position of its base, so the base is moved first.
            // skip is used because it works on sequential files too.
            ASSERT_TRUE(base.skip(c.start));
            mp3dec::abinfile window;
            ASSERT_TRUE(window.open(base, c.length));
            EXPECT_EQ(window.seekable(), seekable);
            // Over a sequential base of unknown length the window's length is the one asked for.
            EXPECT_EQ(window.size(), seekable ? c.expected : c.length);
            uint8_t b[8];
            if (c.expected > 0)
            {
                ASSERT_EQ(window.peek(b, 1), 1);
                EXPECT_EQ(b[0], data[static_cast<size_t>(c.start)]);
            }
            const std::vector<uint8_t> seen = ReadAllOf(window, 333);
            ASSERT_EQ(static_cast<int64_t>(seen.size()), c.expected);
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), data.begin() + c.start));
            if (seekable && c.expected > 10)
            {
                // Positions count from the window's own start: with a start of 100, position 10 is
                // byte 110 of the base.
                EXPECT_EQ(window.seek(10), 10);
                ASSERT_EQ(window.read(b, 1), 1);
                EXPECT_EQ(b[0], data[static_cast<size_t>(c.start + 10)]);
                EXPECT_EQ(window.seek(c.expected + 1), -1);
            }
        }
    }
    mp3dec::abinfile window;
    // A window cannot be its own base, and after the refusal it reads as empty.
    EXPECT_FALSE(window.open(window, 10));
    uint8_t b[4];
    EXPECT_EQ(window.read(b, 4), 0);
}

// A frame header: MPEG-1 layer III unless told, the bit rate index, the rate index and the mode.
std::vector<uint8_t> Header(int versionBits, int layerBits, int bitrateIndex, int rateIndex, int mode, int padding = 0)
{
    // The lowest bit of the second byte is set, which means no checksum follows the header.
    // Header(3, 1, 9, 0, 0) gives FF FB 90 00.
    return {0xFF, static_cast<uint8_t>(0xE0 | versionBits << 3 | layerBits << 1 | 1),
            static_cast<uint8_t>(bitrateIndex << 4 | rateIndex << 2 | padding << 1), static_cast<uint8_t>(mode << 6)};
}

TEST(KMpegDecoder, ParsesFrameHeaders)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool valid;
        int version, layer, rate, bitrate, frame;
        bool stereo;
    };
    // The frame size is rounded down: 144 * 128000 / 44100 = 417.96 gives 417, and padding makes
    // it 418. MPEG-2 layer III has half as many samples per frame, so 72 * 64000 / 22050 gives
    // 208. The version 25 stands for MPEG-2.5.
    const Case cases[] = {
        {Header(3, 1, 9, 0, 0), true, 1, 3, 44100, 128000, 417, true},
        {Header(3, 1, 9, 0, 1, 1), true, 1, 3, 44100, 128000, 418, true},
        {Header(3, 1, 14, 1, 3), true, 1, 3, 48000, 320000, 960, false},
        {Header(2, 1, 8, 0, 3), true, 2, 3, 22050, 64000, 208, false},
        {Header(0, 1, 8, 2, 2), true, 25, 3, 8000, 64000, 576, true},
        {Header(3, 2, 10, 0, 0), true, 1, 2, 44100, 192000, 626, true},
        {Header(3, 3, 12, 2, 0), true, 1, 1, 32000, 384000, 576, true},
        {Header(3, 1, 0, 0, 0), true, 1, 3, 44100, 0, 0, true},  // free format
        {Header(3, 1, 15, 0, 0), false, 0, 0, 0, 0, 0, false},   // bad bit rate
        {Header(3, 1, 9, 3, 0), false, 0, 0, 0, 0, 0, false},    // bad rate
        {Header(1, 1, 9, 0, 0), false, 0, 0, 0, 0, 0, false},    // reserved version
        {Header(3, 0, 9, 0, 0), false, 0, 0, 0, 0, 0, false},    // reserved layer
        {{0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0, 0, 0, 0, false},
        {{0x12, 0x34, 0x56, 0x78}, false, 0, 0, 0, 0, 0, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        mp3dec::ampegdecoder::header h;
        ASSERT_EQ(mp3dec::ampegdecoder::parseheader(c.bytes.data(), h), c.valid) << "case " << i;
        // Checked before invalid cases are left, as those must give 0. Free format gives 0 as well
        // although its header is valid, because the header alone does not tell the size.
        EXPECT_EQ(mp3dec::ampegdecoder::framebytes(c.bytes.data()), c.frame) << "case " << i;
        if (!c.valid)
            continue;
        EXPECT_EQ(h.version, c.version) << "case " << i;
        EXPECT_EQ(h.layer, c.layer) << "case " << i;
        EXPECT_EQ(h.samplerate, c.rate) << "case " << i;
        EXPECT_EQ(h.bitrate, c.bitrate) << "case " << i;
        EXPECT_EQ(h.stereo, c.stereo) << "case " << i;
    }
}

// Frames of zero bytes behind their headers, each at its own bit rate index.
std::vector<uint8_t> Frames(const std::vector<int>& bitrateIndices)
{
    // The size must be taken from the header before the vector grows to it. Indices have to name a
    // real bit rate: free format has size 0, which would leave no frame at all.
    std::vector<uint8_t> out;
    for (int index : bitrateIndices)
    {
        std::vector<uint8_t> h = Header(3, 1, index, 0, 0);
        const int size = mp3dec::ampegdecoder::framebytes(h.data());
        h.resize(static_cast<size_t>(size), 0);
        out.insert(out.end(), h.begin(), h.end());
    }
    return out;
}

TEST(KMpegDecoder, ProbesTheFirstRealFrameHeaderWithoutConsuming)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 0xFF, 0xFB, 0x90};  // garbage and a false start
    std::vector<uint8_t> lone = Header(3, 1, 9, 0, 0);         // a header whose next frame is garbage
    bytes.insert(bytes.end(), lone.begin(), lone.end());
    bytes.resize(bytes.size() + 500, 0x11);
    // The lone header claims 417 bytes, but the 500 filler bytes reach beyond that, so no second
    // header follows it. The real frames start at 6 + 4 + 500 = 510.
    const size_t real = bytes.size();
    // The ninth frame has 320 kbit/s and must not count: it would lift the mean of the first
    // eight, 960 / 8 = 120, to about 142.
    const std::vector<uint8_t> frames = Frames({9, 9, 10, 10, 5, 5, 9, 9, 14});
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    for (bool seekable : {true, false})
    {
        MemoryFile f(bytes, seekable);
        mp3dec::ampegdecoder::header h;
        ASSERT_TRUE(mp3dec::ampegdecoder::getheader(f, h));
        EXPECT_EQ(h.offset, static_cast<int64_t>(real));
        EXPECT_EQ(h.samplerate, 44100);
        EXPECT_TRUE(h.stereo);
        // Seekable: the mean of 128, 128, 160, 160, 64, 64, 128 and 128 kbit/s.
        EXPECT_EQ(h.bitrate, seekable ? 120000 : 128000);
        // The probe must leave the position unchanged, so that decoding can start from the same
        // source afterwards.
        EXPECT_EQ(f.tell(), 0);
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // None of these holds a usable header: the run of ones has an invalid bit rate and sample
    // rate, and three bytes are one short of a header.
    const Case none[] = {
        {"empty", {}},
        {"garbage", std::vector<uint8_t>(70000, 0x5A)},
        {"all ones", std::vector<uint8_t>(1000, 0xFF)},
        {"three bytes", {0xFF, 0xFB, 0x90}},
    };
    for (const Case& c : none)
    {
        MemoryFile f(c.bytes, true);
        mp3dec::ampegdecoder::header h;
        EXPECT_FALSE(mp3dec::ampegdecoder::getheader(f, h)) << c.name;
    }
}

// Joins little-endian byte pairs, whatever the host's byte order: FE FF becomes 65534 and, as 16
// bits, -2. An odd last byte is dropped.
std::vector<int16_t> ToSamples(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return v;
}

// Everything the decoder gives, at most limit bytes; ok is false when it failed.
std::vector<uint8_t> DecodeAll(mp3dec::binfile& source, bool& ok, size_t limit = 64u << 20)
{
    // When the open fails the result is empty; when a later read fails, ok turns false but the
    // output up to then is kept.
    std::vector<uint8_t> out;
    mp3dec::ampegdecoder decoder;
    ok = decoder.open(source, 16);
    if (!ok)
        return out;
    std::vector<uint8_t> buffer(10007);  // an odd size, so reads end inside sample frames
    for (;;)
    {
        const int n = decoder.read(buffer.data(), static_cast<int>(buffer.size()));
        if (n < 0)
            ok = false;
        // The size is tested before the append, so the output can pass the limit by up to one
        // buffer. It stops a decoder that would go on without end.
        if (n <= 0 || out.size() > limit)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// Writes interleaved 16-bit little-endian samples. The channels get different low tones, 440 and
// 670 Hz, so swapped channels would not match. The sum stays within 9000 + 4000 + 300 = 13300 and
// cannot overflow 16 bits.
void WriteTones(const std::string& path, int channels, int rate, int frames)
{
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(99);
    std::uniform_real_distribution<double> noise(-300, 300);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double t = static_cast<double>(i) / rate;
            const double v =
                9000 * std::sin(2 * M_PI * (440 + 230 * c) * t) + 4000 * std::sin(2 * M_PI * 3100 * t) + noise(random);
            const int16_t s = static_cast<int16_t>(v);
            out.put(static_cast<char>(s & 0xFF));
            out.put(static_cast<char>((s >> 8) & 0xFF));
        }
}

struct LameCase
{
    const char* mode;  // lame's -m
    int channels;
    int rate;
    int kbps;
};

// Separate stereo, joint stereo and mono, at MPEG-1 rates and at the lower MPEG-2 rates of 22050
// and 16000 Hz.
const LameCase kLameCases[] = {
    {"s", 2, 44100, 128}, {"j", 2, 48000, 192}, {"m", 1, 44100, 96},
    {"m", 1, 32000, 64},  {"j", 2, 22050, 64},  {"m", 1, 16000, 32},
};

// lame takes the rate in kHz. 22050 becomes 22.050000 and is cut to 22.05; 44100 becomes 44.10.
std::string LameRate(int rate) { return std::to_string(rate / 1000.0).substr(0, 5); }

// What the tool test compares: the decoder against lame's own decoding of the same file, at the
// best lag within +-2400 frames (the decoders may treat the encoder delay differently; for the
// MPEG-2 file lame keeps 529 frames of it). Both decoders compute in floating point and round to
// 16 bits, so the outputs agree to within rounding: correlation at least 0.9999 and an RMS
// difference at most 0.5 % of the signal's RMS (about 0.006 % is seen).
constexpr double kMinCorrelation = 0.9999;
constexpr double kMaxRelativeRms = 0.005;

TEST(KMpegDecoder, DecodesLameFilesLikeLameDoes)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "the lame tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    for (const LameCase& t : kLameCases)
    {
        SCOPED_TRACE(testing::Message() << "-m " << t.mode << ", " << t.rate << " Hz, " << t.kbps << " kbit/s");
        const int frames = t.rate * 3 / 2;
        WriteTones(dir / "in.raw", t.channels, t.rate, frames);
        const std::string encode = "lame --quiet -r --bitwidth 16 --signed --little-endian -s " + LameRate(t.rate) +
                                   " -m " + t.mode + " -b " + std::to_string(t.kbps) + " " + (dir / "in.raw") + " " +
                                   (dir / "a.mp3") + " 2>/dev/null";
        ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
        // With -t lame leaves out the WAV header, so the file holds nothing but samples and can go
        // straight to ToSamples.
        ASSERT_EQ(std::system(("lame --quiet --decode -t " + (dir / "a.mp3") + " " + (dir / "ref.raw")).c_str()), 0);
        const std::vector<int16_t> reference = ToSamples(ReadFileBytes(dir / "ref.raw"));

        MemoryFile file(ReadFileBytes(dir / "a.mp3"), true);
        mp3dec::ampegdecoder::header h;
        // Probing does not move the file's position, so DecodeAll below still gets the whole
        // stream.
        ASSERT_TRUE(mp3dec::ampegdecoder::getheader(file, h));
        EXPECT_EQ(h.samplerate, t.rate);
        EXPECT_EQ(h.stereo, t.channels == 2);
        EXPECT_EQ(h.layer, 3);
        EXPECT_NEAR(h.bitrate, t.kbps * 1000, 1);
        bool ok = false;
        const std::vector<int16_t> decoded = ToSamples(DecodeAll(file, ok));
        ASSERT_TRUE(ok);
        // DecodeAll reads in odd-sized pieces, yet the total must come out as whole sample frames.
        ASSERT_EQ(decoded.size() % t.channels, 0u);
        const long ours = static_cast<long>(decoded.size() / t.channels);
        const long theirs = static_cast<long>(reference.size() / t.channels);
        // Encoders add delay and padding, so the lengths may differ, but by no more than the lag
        // search can cover.
        EXPECT_NEAR(ours, theirs, 2400);
        EXPECT_NEAR(ours, frames, 2400);
        // The lag has to be found first: even a perfect decoding compared a few frames out of step
        // would fail both limits.
        const int lag = BestLag(reference, decoded, t.channels, 2400);
        const Match m = Compare(reference, decoded, t.channels, lag);
        EXPECT_GE(m.correlation, kMinCorrelation) << "lag " << lag;
        EXPECT_LE(m.relativeRms, kMaxRelativeRms) << "lag " << lag;
    }
}

// A program stream around an elementary stream: MPEG-2 or MPEG-1 packs, a system header, the
// audio in packets of stream 0xC0 and, between them, packets of other streams whose contents
// look like start codes and frame headers.
std::vector<uint8_t> ProgramStream(const std::vector<uint8_t>& audio, bool mpeg2, size_t packet)
{
    std::vector<uint8_t> ps;
    auto put = [&ps](std::initializer_list<int> bytes) {
        for (int b : bytes)
            ps.push_back(static_cast<uint8_t>(b));
    };
    // Writes one packet: start code, stream id, a 16-bit big-endian length, then header and data.
    // The length counts the 8 or 9 header bytes too, so 2000 data bytes in MPEG-2 give 2008, or 07
    // D8. Header and data together must stay below 65536.
    auto pes = [&](int id, const uint8_t* data, size_t n) {
        const std::vector<int> head = mpeg2 ? std::vector<int>{0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01}
                                            : std::vector<int>{0xFF, 0xFF, 0x40, 0x10, 0x21, 0x00, 0x01, 0x00, 0x01};
        const size_t length = head.size() + n;
        put({0, 0, 1, id, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)});
        for (int b : head)
            ps.push_back(static_cast<uint8_t>(b));
        ps.insert(ps.end(), data, data + n);
    };
    // A splitter that searched for start codes instead of stepping over packets by their length
    // would be caught by these bytes.
    const std::vector<uint8_t> decoy = {0, 0, 1, 0xC0, 0x00, 0x10, 0xFF, 0xFB, 0x90, 0x00, 0, 0, 1, 0xBA, 0x44, 1};
    // Each pass writes one pack with one audio packet; the last packet may be short.
    for (size_t at = 0, i = 0; at < audio.size(); at += packet, ++i)
    {
        if (mpeg2)
            put({0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xFA, 0xFF, 0xFF});
        else
            put({0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
        // The system header is written once, in the first pack.
        if (i == 0)
            put({0, 0, 1, 0xBB, 0x00, 0x06, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF});
        // The other packets come at intervals of 3, 5 and 7 packs, so they appear alone and
        // together; pack 7 holds both 0xE0 and 0xC1. The second audio stream, 0xC1, first appears
        // in pack 2, after 0xC0, so a search for the first audio stream settles on 0xC0.
        if (i % 3 == 1)
            pes(0xE0, decoy.data(), decoy.size());
        if (i % 5 == 2)
            pes(0xC1, decoy.data(), decoy.size());
        if (i % 7 == 3)
            put({0, 0, 1, 0xBE, 0x00, 0x04, 0, 0, 1, 0xC0});  // padding
        pes(0xC0, audio.data() + at, std::min(packet, audio.size() - at));
    }
    put({0, 0, 1, 0xB9});
    return ps;
}

// The length is in tenths of a second: 10 gives 44100 frames, 5 gives 22050. The result is empty
// when lame fails, so callers assert that it is not.
std::vector<uint8_t> ToolMp3(KTestFiles::TestFolder& dir, int seconds10)
{
    WriteTones(dir / "s.raw", 2, 44100, 4410 * seconds10);
    const int rc = std::system(("lame --quiet -r --bitwidth 16 --signed --little-endian -s 44.1 -m j -b 128 " +
                                (dir / "s.raw") + " " + (dir / "s.mp3") + " 2>/dev/null")
                                   .c_str());
    return rc == 0 ? ReadFileBytes(dir / "s.mp3") : std::vector<uint8_t>{};
}

TEST(KMpegSplitStream, GivesTheAudioOfProgramStreams)
{
    std::vector<uint8_t> audio = Counting(50000);
    for (size_t i = 0; i < audio.size(); i += 97)
        audio[i] = 0;  // start-code-like bytes inside the payload pass through
    // Packets of one byte put a boundary after every payload byte, while 65000 exceeds the audio
    // and puts all 50000 bytes into a single packet.
    for (bool mpeg2 : {true, false})
        for (size_t packet : {size_t{1}, size_t{2000}, size_t{65000}})
        {
            SCOPED_TRACE(testing::Message() << (mpeg2 ? "MPEG-2" : "MPEG-1") << ", packets of " << packet);
            MemoryFile source(ProgramStream(audio, mpeg2, packet), true);
            mp3dec::mpegsplitstream split;
            ASSERT_TRUE(split.open(source, mp3dec::mpegsplitstream::firstaudiostream));
            // Even over a seekable source, the extracted stream can only be read forward and its
            // length is unknown.
            EXPECT_FALSE(split.seekable());
            EXPECT_EQ(split.size(), -1);
            // 4099 is no multiple of the packet sizes above 1, so reads run across packet
            // boundaries.
            EXPECT_EQ(ReadAllOf(split, 4099), audio);
        }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int id;
    };
    // The last case starts with a proper pack marker, so there it is the requested id that is
    // refused.
    const Case refused[] = {
        {"empty", {}, 0xC0},
        {"no pack", {0, 0, 1, 0xBB, 0, 0}, 0xC0},
        {"bad pack marker", {0, 0, 1, 0xBA, 0x00, 0, 0, 0}, 0xC0},
        {"frame sync", {0xFF, 0xFB, 0x90, 0x00, 0x00}, 0xC0},
        {"not a stream id", {0, 0, 1, 0xBA, 0x44, 0, 0, 0}, 0xB9},
    };
    for (const Case& c : refused)
    {
        MemoryFile source(c.bytes, true);
        mp3dec::mpegsplitstream split;
        EXPECT_FALSE(split.open(source, c.id)) << c.name;
        // A refused open must leave the source at its start, so that it can still be read as
        // something else.
        EXPECT_EQ(source.tell(), 0) << c.name;
    }
}

TEST(KMpegSplitStream, DecodesMp3InsideAProgramStreamLikeThePlainFile)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "the lame tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    const std::vector<uint8_t> mp3 = ToolMp3(dir, 10);
    ASSERT_FALSE(mp3.empty());
    MemoryFile plain(mp3, true);
    bool ok = false;
    const std::vector<uint8_t> expected = DecodeAll(plain, ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(expected.size(), 100000u);
    // Packets of 2016 bytes do not line up with the MP3 frames, so frames are cut across packets
    // and have to be joined again.
    MemoryFile source(ProgramStream(mp3, true, 2016), true);
    mp3dec::mpegsplitstream split;
    ASSERT_TRUE(split.open(source, 0xC0));
    mp3dec::ampegdecoder::header h;
    ASSERT_TRUE(mp3dec::ampegdecoder::getheader(split, h));
    EXPECT_EQ(h.samplerate, 44100);
    EXPECT_TRUE(h.stereo);
    // The output must be identical to the byte, not just similar, since the same decoder gets the
    // same audio. It also proves that getheader consumed nothing of a stream that cannot be
    // rewound.
    EXPECT_EQ(DecodeAll(split, ok), expected);
    EXPECT_TRUE(ok);
}

TEST(KMpegDecoder, RefusesWhatItCannotDecode)
{
    MemoryFile f(std::vector<uint8_t>(100, 0), true);
    mp3dec::ampegdecoder decoder;
    // The second argument is the sample depth; 8 and 24 bits are refused before the data matters.
    EXPECT_FALSE(decoder.open(f, 8));
    EXPECT_FALSE(decoder.open(f, 24));
    uint8_t b[16];
    // A read without a successful open is an error, not the end of the data.
    EXPECT_EQ(decoder.read(b, 16), -1);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"zeros", std::vector<uint8_t>(100000, 0)},
        {"ones", std::vector<uint8_t>(100000, 0xFF)},
        {"headers only", Frames({9, 9, 9})},
    };
    for (const Case& c : cases)
    {
        MemoryFile source(c.bytes, true);
        bool ok = false;
        const std::vector<uint8_t> out = DecodeAll(source, ok);
        // Whether these decode is left open. Output is limited to three frames of 1152 samples at
        // 4 bytes per stereo sample, which is 13824 bytes.
        EXPECT_LE(out.size(), 3u * 1152 * 4) << c.name;
    }
}

TEST(KMpegDecoder, MutatedAndTruncatedStreamsDoNotCrash)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "the lame tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    const std::vector<uint8_t> mp3 = ToolMp3(dir, 5);
    ASSERT_FALSE(mp3.empty());
    const std::vector<uint8_t> ps = ProgramStream(mp3, true, 1500);
    std::mt19937 random(424242u);
    for (int round = 0; round < 240; ++round)
    {
        // Odd rounds damage the program stream, even ones the plain MP3.
        const bool split = round % 2 == 1;
        std::vector<uint8_t> bytes = split ? ps : mp3;
        const int flips = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < flips; ++k)
        {
            // About a third of the writes land in the first 600 bytes, where the first headers
            // are; the others fall anywhere.
            const size_t span = random() % 3 == 0 ? 600 : bytes.size();
            bytes[random() % span] = static_cast<uint8_t>(random());
        }
        if (round % 3 == 0)
            bytes.resize(random() % bytes.size());
        // Seekable for two rounds, then sequential for two. With split alternating each round, all
        // four combinations occur.
        MemoryFile source(bytes, round % 4 < 2);
        mp3dec::ampegdecoder::header h;
        bool ok = false;
        std::vector<uint8_t> out;
        if (split)
        {
            mp3dec::mpegsplitstream s;
            if (s.open(source, 0xC0))
            {
                // The answer is ignored: the probe runs just to meet damaged data, and decoding is
                // tried whatever it says.
                mp3dec::ampegdecoder::getheader(s, h);
                out = DecodeAll(s, ok);
            }
        }
        else
        {
            mp3dec::ampegdecoder::getheader(source, h);
            out = DecodeAll(source, ok);
        }
        // Never more than the original's length in PCM, with room for a few frames.
        EXPECT_LE(out.size(), 22050u * 4 + 20 * 1152 * 4) << "round " << round;
    }
}

}  // namespace

namespace
{

TEST(KMpegDecoder, DecodesAWindowPastAHeadAndBeforeATail)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "the lame tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    const std::vector<uint8_t> mp3 = ToolMp3(dir, 5);
    ASSERT_FALSE(mp3.empty());
    MemoryFile plain(mp3, true);
    bool ok = false;
    const std::vector<uint8_t> expected = DecodeAll(plain, ok);
    ASSERT_TRUE(ok);
    // 1000 bytes of frame-like junk before, 128 bytes of it after.
    std::vector<uint8_t> junk(1000);
    // Mixes FF with bytes from F0 to FF, so many places look like the start of a frame header and
    // would mislead a search that left the window.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = i % 3 == 0 ? 0xFF : static_cast<uint8_t>(0xF0 + i % 16);
    std::vector<uint8_t> bytes = junk;
    bytes.insert(bytes.end(), mp3.begin(), mp3.end());
    bytes.insert(bytes.end(), junk.begin(), junk.begin() + 128);
    for (bool seekable : {true, false})
    {
        MemoryFile file(bytes, seekable);
        // The window starts where the file stands, so the junk must be skipped before the window
        // is opened.
        ASSERT_TRUE(file.skip(1000));
        mp3dec::abinfile window;
        ASSERT_TRUE(window.open(file, static_cast<int64_t>(mp3.size())));
        // Equality with the plain file shows that neither the junk before nor the junk after
        // reached the decoder.
        EXPECT_EQ(DecodeAll(window, ok), expected) << (seekable ? "seekable" : "sequential");
        EXPECT_TRUE(ok);
    }
}

}  // namespace

namespace
{

struct SoxCase
{
    int channels;
    int rate;
};

// Stereo and mono at the three MPEG-1 rates, and one MPEG-2 rate.
const SoxCase kSoxCases[] = {{2, 44100}, {1, 48000}, {2, 32000}, {1, 22050}};

// Layer II files made and decoded by sox, compared as the lame files are (kMinCorrelation,
// kMaxRelativeRms, the best lag within +-2400 frames).
TEST(KMpegDecoder, DecodesSoxLayerTwoFilesLikeSoxDoes)
{
    // sox may be built without MPEG support, so its list of formats is searched for mp2 as a whole
    // word.
    if (!HaveTool("sox") || std::system("sox -h 2>/dev/null | grep -q ' mp2 '") != 0)
        GTEST_SKIP() << "sox with MPEG support is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    for (const SoxCase& t : kSoxCases)
    {
        SCOPED_TRACE(testing::Message() << t.channels << " channels, " << t.rate << " Hz");
        const int frames = t.rate;
        WriteTones(dir / "in.raw", t.channels, t.rate, frames);
        // Describes whichever file follows it on the command line, the input when encoding and the
        // output when decoding.
        const std::string raw = " -t raw -e signed -b 16 -L ";
        const std::string encode = "sox" + raw + "-r " + std::to_string(t.rate) + " -c " + std::to_string(t.channels) +
                                   " " + (dir / "in.raw") + " " + (dir / "a.mp2") + " 2>/dev/null";
        ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
        ASSERT_EQ(std::system(("sox " + (dir / "a.mp2") + raw + (dir / "ref.raw") + " 2>/dev/null").c_str()), 0);
        const std::vector<int16_t> reference = ToSamples(ReadFileBytes(dir / "ref.raw"));
        MemoryFile file(ReadFileBytes(dir / "a.mp2"), true);
        mp3dec::ampegdecoder::header h;
        ASSERT_TRUE(mp3dec::ampegdecoder::getheader(file, h));
        // Confirms that sox really wrote layer II, so the comparison tests that path and not layer
        // III.
        EXPECT_EQ(h.layer, 2);
        EXPECT_EQ(h.samplerate, t.rate);
        EXPECT_EQ(h.stereo, t.channels == 2);
        bool ok = false;
        const std::vector<int16_t> decoded = ToSamples(DecodeAll(file, ok));
        ASSERT_TRUE(ok);
        // Allows for encoder delay and padding, within the range that the lag search covers.
        EXPECT_NEAR(static_cast<long>(decoded.size() / t.channels), static_cast<long>(reference.size() / t.channels),
                    2400);
        const int lag = BestLag(reference, decoded, t.channels, 2400);
        const Match m = Compare(reference, decoded, t.channels, lag);
        EXPECT_GE(m.correlation, kMinCorrelation) << "lag " << lag;
        EXPECT_LE(m.relativeRms, kMaxRelativeRms) << "lag " << lag;
    }
}

}  // namespace

namespace
{

// Without any tool: frames of random bytes behind valid headers, as they are and inside program
// streams, mutated and cut.
TEST(KMpegDecoder, RandomFramesAndStreamsDoNotCrash)
{
    std::mt19937 random(777u);
    std::vector<uint8_t> frames = Frames(std::vector<int>(40, 9));
    // Frames at index 9 are 417 bytes long without padding, so i % 417 below 4 marks the header
    // bytes. They are kept, and the rest becomes noise that the decoder has to parse.
    for (size_t i = 0; i < frames.size(); ++i)
        if (i % 417 >= 4)
            frames[i] = static_cast<uint8_t>(random());
    // An MPEG-1 stream this time; packets of 700 bytes cut the 417-byte frames at changing places.
    const std::vector<uint8_t> ps = ProgramStream(frames, false, 700);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> bytes = round % 2 == 0 ? frames : ps;
        // From 0 to 19 writes, so every twentieth round starts with the bytes as they were built.
        for (int k = 0; k < round % 20; ++k)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        MemoryFile source(bytes, round % 3 != 0);
        bool ok = false;
        std::vector<uint8_t> out;
        mp3dec::mpegsplitstream split;
        // split is opened in odd rounds only. When damage makes it refuse the stream, the program
        // stream is given to the decoder directly, as one more kind of bad input.
        if (round % 2 == 1 && split.open(source, 0xC0))
            out = DecodeAll(split, ok);
        else
            out = DecodeAll(source, ok);
        // There are 40 frames, and the bound leaves room for 5 more that the decoder might find in
        // the noise.
        EXPECT_LE(out.size(), 45u * 1152 * 4) << "round " << round;
    }
}

}  // namespace
