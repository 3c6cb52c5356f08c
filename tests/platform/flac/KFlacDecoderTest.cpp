/*
 * Checks the FLAC decoder against command line tools and against broken input. Signals generated
 * here are written as raw PCM, encoded by flac or sox, and decoded twice: by the tool into a raw
 * file, and by KFlac::Decoder through a MemoryClient that feeds it bytes and gathers samples per
 * channel. Lossless coding lets both results be compared sample for sample. Tests that need a tool
 * skip themselves when it is absent. A decoder must go through Create, then Init with a client,
 * then ProcessUntilEndOfStream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestTools.h"
#include "platform/flac/KFlacDecoder.h"

namespace
{

using KTestTools::HaveTool;
using KTestTools::ReadFileBytes;

// A client over bytes in memory that collects the blocks per channel.
class MemoryClient : public KFlac::Client
{
public:
    explicit MemoryClient(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // bytes is the wanted count on entry and the delivered count on return. A short read near the
    // end still gives Continue; EndOfStream comes with the first read that delivers nothing.
    KFlac::ReadStatus Read(uint8_t* buffer, size_t& bytes) override
    {
        // Cannot wrap below zero: Seek refuses offsets past the end and Read advances by no more
        // than what is left, so at_ stays within the size.
        const size_t left = bytes_.size() - at_;
        const size_t n = bytes < left ? bytes : left;
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        bytes = n;
        return n == 0 ? KFlac::ReadStatus::EndOfStream : KFlac::ReadStatus::Continue;
    }
    bool Seek(uint64_t offset) override
    {
        // An offset equal to the size is accepted; the next Read then reports the end of the
        // stream.
        if (offset > bytes_.size())
            return false;
        at_ = static_cast<size_t>(offset);
        return true;
    }
    bool Tell(uint64_t& offset) override
    {
        offset = at_;
        return true;
    }
    bool Length(uint64_t& length) override
    {
        length = bytes_.size();
        return true;
    }
    bool IsEndOfStream() override { return at_ >= bytes_.size(); }
    bool OnStreamInfo(const KFlac::StreamInfo& info) override
    {
        info_ = info;
        // Counted so that a test can check the stream info is delivered once per stream.
        ++infos_;
        return true;
    }
    bool OnBlock(const int32_t* const* samples, uint32_t channels, uint32_t count) override
    {
        // Compares with info_, so the stream info has to arrive before the first block.
        EXPECT_EQ(channels, info_.channels);
        for (uint32_t c = 0; c < channels; ++c)
            channels_[c].insert(channels_[c].end(), samples[c], samples[c] + count);
        // The block is stored before the answer is given, so a client that stops here still holds
        // that first block.
        return !stopAtFirstBlock_;
    }

    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
    KFlac::StreamInfo info_;
    int infos_ = 0;
    std::vector<int32_t> channels_[KFlac::kMaxChannels];
    bool stopAtFirstBlock_ = false;
};

// Interleaved test signal: a different tone per channel plus noise, full scale of the depth.
std::vector<int32_t> MakeSignal(int bits, int channels, int frames, uint32_t seed)
{
    // A fixed seed gives the same engine output on each run.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-8, 8);
    // The tone takes 0.9 of a peak that is 16 below the maximum, so tone plus noise stays within
    // the depth. At 8 bits the peak is 127 - 16 = 111, the tone reaches 99 and the noise at most
    // 107. WriteRaw keeps just the low bytes, so a larger value would come back changed.
    const double peak = static_cast<double>((1 << (bits - 1)) - 1) - 16;
    std::vector<int32_t> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] =
                static_cast<int32_t>(peak * 0.9 * std::sin(0.01 * (c + 1) * i)) + noise(random);
    return v;
}

// Writes signed little-endian samples of bits / 8 bytes, so bits must be a multiple of 8. At 16
// bits the value -2 becomes the bytes FE FF.
void WriteRaw(const std::string& path, const std::vector<int32_t>& v, int bits)
{
    std::ofstream out(path, std::ios::binary);
    const int bytes = bits / 8;
    for (int32_t x : v)
        for (int b = 0; b < bytes; ++b)
            out.put(static_cast<char>((static_cast<uint32_t>(x) >> (8 * b)) & 0xFF));
}

// The inverse of WriteRaw. Bytes left over after the last whole sample are dropped by the
// division.
std::vector<int32_t> ReadRaw(const std::string& path, int bits)
{
    const std::vector<uint8_t> raw = ReadFileBytes(path);
    const int bytes = bits / 8;
    std::vector<int32_t> v(raw.size() / bytes);
    for (size_t i = 0; i < v.size(); ++i)
    {
        uint32_t x = 0;
        for (int b = 0; b < bytes; ++b)
            x |= static_cast<uint32_t>(raw[i * bytes + b]) << (8 * b);
        // Moves the sample's sign bit to bit 31 and back, so the sign fills the upper bits: at 24
        // bits, 0xFFFFFE becomes 0xFFFFFE00 and then -2.
        const int shift = 32 - bits;
        v[i] = static_cast<int32_t>(x << shift) >> shift;
    }
    return v;
}

// Runs one whole decode with a fresh decoder. False covers a failed Create, a refused Init and a
// stream that failed midway alike; what was decoded until then remains in the client.
bool Decode(MemoryClient& client, bool md5 = true)
{
    KFlac::Decoder decoder;
    if (!decoder.Create())
        return false;
    decoder.SetMd5Checking(md5);
    if (decoder.Init(client) != KFlac::InitStatus::Ok)
        return false;
    return decoder.ProcessUntilEndOfStream();
}

// One encoding to try; frames counts samples per channel, not interleaved samples.
struct ToolCase
{
    int bits;
    int channels;
    int rate;
    int frames;
};

const ToolCase kToolCases[] = {
    {8, 1, 11025, 3000},  {8, 2, 22050, 5000},   {16, 1, 44100, 10000}, {16, 2, 48000, 20000},
    {24, 1, 96000, 7000}, {24, 2, 192000, 9000}, {16, 6, 96000, 4000},  {24, 8, 44100, 3000},
};

TEST(KFlacDecoder, DecodesToolMadeFilesToTheToolsOwnSamples)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "the flac tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    for (const ToolCase& t : kToolCases)
    {
        SCOPED_TRACE(testing::Message() << t.bits << " bits, " << t.channels << " channels, " << t.rate << " Hz");
        // The seed varies with depth and channel count, so these cases get different noise: 16
        // bits in 2 channels gives 17 + 16 + 2 = 35.
        const std::vector<int32_t> signal = MakeSignal(t.bits, t.channels, t.frames, 17u + t.bits + t.channels);
        WriteRaw(dir / "in.raw", signal, t.bits);
        const std::string options =
            " --force-raw-format --endian=little --sign=signed --channels=" + std::to_string(t.channels) +
            " --bps=" + std::to_string(t.bits) + " --sample-rate=" + std::to_string(t.rate);
        // The file names are reused for every case, so -f is needed to let the tool overwrite the
        // previous output.
        ASSERT_EQ(std::system(("flac -s -f" + options + " -o " + (dir / "a.flac") + " " + (dir / "in.raw")).c_str()),
                  0);
        ASSERT_EQ(std::system(("flac -s -d -f --force-raw-format --endian=little --sign=signed -o " +
                               (dir / "out.raw") + " " + (dir / "a.flac"))
                                  .c_str()),
                  0);
        const std::vector<int32_t> tool = ReadRaw(dir / "out.raw", t.bits);
        // Shows that the tool's round trip kept the signal, so a later mismatch points at the
        // decoder under test.
        ASSERT_EQ(tool, signal);

        MemoryClient client(ReadFileBytes(dir / "a.flac"));
        ASSERT_TRUE(Decode(client));
        EXPECT_EQ(client.infos_, 1);
        EXPECT_EQ(client.info_.sampleRate, static_cast<uint32_t>(t.rate));
        EXPECT_EQ(client.info_.channels, static_cast<uint32_t>(t.channels));
        EXPECT_EQ(client.info_.bitsPerSample, static_cast<uint32_t>(t.bits));
        EXPECT_EQ(client.info_.totalSamples, static_cast<uint64_t>(t.frames));
        for (int c = 0; c < t.channels; ++c)
        {
            // Must stop the test on a wrong size, because the loop below indexes up to t.frames.
            ASSERT_EQ(client.channels_[c].size(), static_cast<size_t>(t.frames)) << "channel " << c;
            for (int i = 0; i < t.frames; ++i)
                ASSERT_EQ(client.channels_[c][i], tool[static_cast<size_t>(i) * t.channels + c])
                    << "channel " << c << " frame " << i;
        }
    }
}

TEST(KFlacDecoder, DecodesSoxMadeFilesToSoxsOwnSamples)
{
    // sox can be installed without FLAC support, so its help text is searched too; the spaces
    // around the name match it as a whole word.
    if (!HaveTool("sox") || std::system("sox -h 2>/dev/null | grep -q ' flac '") != 0)
        GTEST_SKIP() << "sox with FLAC support is not installed (scripts/install-deps.sh installs it)";
    const ToolCase cases[] = {{16, 2, 32000, 8000}, {24, 1, 88200, 6000}, {8, 2, 12000, 3000}};
    KTestFiles::TestFolder dir;
    for (const ToolCase& t : cases)
    {
        SCOPED_TRACE(testing::Message() << t.bits << " bits, " << t.channels << " channels, " << t.rate << " Hz");
        WriteRaw(dir / "in.raw", MakeSignal(t.bits, t.channels, t.frames, 3u + t.bits), t.bits);
        // sox applies these options to the file named after them, so the same text describes the
        // input when encoding and the output when decoding.
        const std::string raw = " -t raw -e signed -b " + std::to_string(t.bits) + " -L ";
        ASSERT_EQ(std::system(("sox" + raw + "-r " + std::to_string(t.rate) + " -c " + std::to_string(t.channels) +
                               " " + (dir / "in.raw") + " " + (dir / "b.flac") + " 2>/dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("sox " + (dir / "b.flac") + raw + (dir / "out.raw") + " 2>/dev/null").c_str()), 0);
        // The reference is sox's own decoding, not the signal that went in.
        const std::vector<int32_t> tool = ReadRaw(dir / "out.raw", t.bits);
        MemoryClient client(ReadFileBytes(dir / "b.flac"));
        ASSERT_TRUE(Decode(client));
        EXPECT_EQ(client.info_.sampleRate, static_cast<uint32_t>(t.rate));
        ASSERT_EQ(client.info_.channels, static_cast<uint32_t>(t.channels));
        ASSERT_EQ(tool.size(), static_cast<size_t>(t.frames) * t.channels);
        for (int c = 0; c < t.channels; ++c)
        {
            ASSERT_EQ(client.channels_[c].size(), static_cast<size_t>(t.frames));
            for (int i = 0; i < t.frames; ++i)
                ASSERT_EQ(client.channels_[c][i], tool[static_cast<size_t>(i) * t.channels + c]) << c << " " << i;
        }
    }
}

// Encodes 20000 stereo frames in blocks of 1152, which makes 17 full blocks and a last one of 416.
// Returns an empty vector when the tool fails, so callers assert that it is not empty.
std::vector<uint8_t> SmallFile(KTestFiles::TestFolder& dir)
{
    const std::vector<int32_t> signal = MakeSignal(16, 2, 20000, 5);
    WriteRaw(dir / "s.raw", signal, 16);
    const int rc = std::system(("flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                                "--sample-rate=44100 --blocksize=1152 -o " +
                                (dir / "s.flac") + " " + (dir / "s.raw"))
                                   .c_str());
    return rc == 0 ? ReadFileBytes(dir / "s.flac") : std::vector<uint8_t>{};
}

TEST(KFlacDecoder, RefusesWhatIsNotFlac)
{
    // An empty input, a cut marker, a marker with nothing behind it, another container's header,
    // and a run of one bits that resembles the start of a frame sync but never completes it.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'f', 'L', 'a'},
        {'f', 'L', 'a', 'C'},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
        std::vector<uint8_t>(4096, 0xFF),
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        MemoryClient client(cases[i]);
        EXPECT_FALSE(Decode(client)) << "case " << i;
    }
}

TEST(KFlacDecoder, ClientStopsAndExceptionsComeBack)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "the flac tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    const std::vector<uint8_t> file = SmallFile(dir);
    ASSERT_FALSE(file.empty());
    {
        MemoryClient client(file);
        client.stopAtFirstBlock_ = true;
        EXPECT_FALSE(Decode(client));
        // Exactly one block of the size SmallFile asked for: the decoder calls no further once the
        // client has said stop.
        EXPECT_EQ(client.channels_[0].size(), 1152u);
    }
    {
        struct Throwing : MemoryClient
        {
            using MemoryClient::MemoryClient;
            KFlac::ReadStatus Read(uint8_t* buffer, size_t& bytes) override
            {
                // The first read passes because at_ is still 0, so the exception is raised in the
                // middle of a stream. It has to travel through the decoder to the caller.
                if (at_ > 100)
                    throw std::runtime_error("read failed");
                return MemoryClient::Read(buffer, bytes);
            }
        } client(file);
        EXPECT_THROW(Decode(client), std::runtime_error);
    }
    {
        // A decoder is usable again after a failed stream.
        KFlac::Decoder decoder;
        ASSERT_TRUE(decoder.Create());
        MemoryClient bad(std::vector<uint8_t>(100, 0));
        // Init accepts even 100 zero bytes; the refusal shows only when the stream is processed.
        ASSERT_EQ(decoder.Init(bad), KFlac::InitStatus::Ok);
        EXPECT_FALSE(decoder.ProcessUntilEndOfStream());
        MemoryClient good(file);
        // The same decoder is initialised again without a second Create.
        ASSERT_EQ(decoder.Init(good), KFlac::InitStatus::Ok);
        EXPECT_TRUE(decoder.ProcessUntilEndOfStream());
        EXPECT_TRUE(decoder.Md5Matched());
        EXPECT_EQ(good.channels_[1].size(), 20000u);
    }
    // Without Create, both calls must fail in an orderly way.
    KFlac::Decoder none;
    MemoryClient client(file);
    EXPECT_EQ(none.Init(client), KFlac::InitStatus::NoDecoder);
    EXPECT_FALSE(none.ProcessUntilEndOfStream());
}

TEST(KFlacDecoder, MutatedAndTruncatedFilesDoNotCrash)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "the flac tool is not installed (scripts/install-deps.sh installs it)";
    KTestFiles::TestFolder dir;
    const std::vector<uint8_t> file = SmallFile(dir);
    ASSERT_FALSE(file.empty());
    std::mt19937 random(20240611u);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes = file;
        // Between 1 and 16 byte writes; a write may happen to store the value already there.
        const int flips = 1 + static_cast<int>(random() % 16);
        for (int k = 0; k < flips; ++k)
        {
            // Most mutations go into the headers, where they hurt most.
            const size_t span = random() % 4 == 0 ? bytes.size() : 200;
            bytes[random() % span] = static_cast<uint8_t>(random());
        }
        // Every third round also cuts the file, possibly down to nothing.
        if (round % 3 == 0)
            bytes.resize(random() % bytes.size());
        MemoryClient client(bytes);
        // The result is ignored, since a mutated file may still decode or may fail; what counts is
        // returning at all.
        Decode(client);
        // The true count is 20000 per channel. The bound of 4194304 leaves room for damaged
        // headers but catches runaway output.
        for (uint32_t c = 0; c < KFlac::kMaxChannels; ++c)
            EXPECT_LE(client.channels_[c].size(), 1u << 22) << "round " << round;
    }
}

}  // namespace
