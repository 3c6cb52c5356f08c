/*
 * Compresses bytes with KZLibStream, inflates them again and checks data, positions, messages and
 * error codes in both directions. Compress makes the input for most of the reading tests, and Fill
 * puts it into a rewound memory stream. TrickleStream takes the place of that stream where the
 * size or the number of the reads matters. A writer must call Write, Finish and End in this order,
 * because End raises while the data is unfinished.
 */
#include "io/KZLibStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"

namespace
{

using KTestExceptions::ExpectException;
// Takes everything in the stream whatever its current position, so no rewind is needed after
// writing.
std::vector<uint8_t> Contents(const KMemoryStream& m)
{
    return std::vector<uint8_t>(m.GetData(), m.GetData() + m.Size());
}

// Finish must come before End, which raises otherwise. The contents are taken after that, when the
// target holds the complete stream with its trailer.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int32_t quality = 100)
{
    KMemoryStream target;
    KZLibStream z(&target, true, quality);
    z.Write(data.data(), static_cast<int32_t>(data.size()));
    z.Finish();
    z.End();
    return Contents(target);
}

void Fill(KMemoryStream& m, const std::vector<uint8_t>& bytes)
{
    m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.Seek(0, KStream::FromStart);
}

// The same seed gives the same bytes. About one byte in seven is random, and the others are
// letters from a to e that change every 13 positions, so the data shrinks when compressed but is
// not trivial.
std::vector<uint8_t> SampleData(size_t length, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(random() % 7 == 0 ? random() : 'a' + (i / 13) % 5);
    return data;
}

// Counts reads; serves its bytes in small pieces.
class TrickleStream : public KStream
{
public:
    // piece is the most that one Read hands out, however much is asked for.
    explicit TrickleStream(std::vector<uint8_t> bytes, int32_t piece) : data(std::move(bytes)), piece(piece) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        ++reads;
        // The smallest of three amounts: with 4096 asked for, a piece of 100 and 30 bytes left, it
        // gives 30. At the end it is 0 and the read returns nothing, though it is still counted.
        int32_t n = std::min({count, piece, static_cast<int32_t>(data.size()) - position});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    // True as soon as the last byte has been handed out, without waiting for an empty read.
    bool IsEndOfStream() override { return position >= static_cast<int32_t>(data.size()); }
    std::vector<uint8_t> data;
    int32_t piece;
    int32_t position = 0;
    int reads = 0;
};

// Damaged and shortened data share this message; only the code tells them apart, StreamData for
// the first and General for the second.
const char* const Invalid = "Source compressed stream has invalid content.";
}  // namespace

TEST(KZLibStreamTest, ZerosRoundTripAtLevel9)
{
    const std::vector<uint8_t> zeros(100000, 0);
    const std::vector<uint8_t> packed = Compress(zeros);
    ASSERT_GE(packed.size(), 2u);
    // 78 DA is the zlib header for the highest compression.
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0xDA);
    EXPECT_LT(packed.size(), 1000u);

    KMemoryStream source;
    Fill(source, packed);
    KZLibStream z(&source, false);
    // Ten bytes too many, so the returned count has to show where the data ends. The ones it
    // starts with make sure that the zeros compared below were really written by Read.
    std::vector<uint8_t> back(100000 + 10, 1);
    EXPECT_EQ(z.Read(back.data(), static_cast<int32_t>(back.size())), 100000);
    back.resize(100000);
    EXPECT_EQ(back, zeros);
    EXPECT_EQ(z.GetPosition(), 100000);
    EXPECT_TRUE(z.IsEndOfStream());
}

TEST(KZLibStreamTest, QualityGivesTheLevel)
{
    // The cases sit at the edges of steps of ten: 10 still gives level 0 and 11 gives 1, 20 gives
    // 1 and 21 gives 2. Values outside the range are held at its ends, so -50 gives 0 and 1000
    // gives 9.
    const struct
    {
        int32_t quality;
        int level;
    } cases[] = {{1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {91, 9}, {100, 9}, {0, 0}, {-50, 0}, {1000, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(KZLibStream::CompressionLevel(c.quality), c.level) << c.quality;

    // Level 0 stores: the header says so, and the data is larger than the input.
    const std::vector<uint8_t> data = SampleData(5000, 1);
    const std::vector<uint8_t> stored = Compress(data, 5);
    EXPECT_EQ(stored[0], 0x78);
    EXPECT_EQ(stored[1], 0x01);
    EXPECT_GT(stored.size(), data.size());
    EXPECT_EQ(Compress(data, 15)[1], 0x01);  // level 1 also reports "fastest"
}

TEST(KZLibStreamTest, RoundTripInSmallPieces)
{
    const std::vector<uint8_t> data = SampleData(50000, 2);
    KMemoryStream packed;
    {
        KZLibStream z(packed, true);
        // 64 pieces of 777 bytes make 49728, so the last one has only 272.
        for (size_t i = 0; i < data.size(); i += 777)
            z.Write(data.data() + i, static_cast<int32_t>(std::min<size_t>(777, data.size() - i)));
        // While compressing, the position counts the bytes given to Write, not the smaller number
        // that reached the target.
        EXPECT_EQ(z.GetPosition(), 50000);
        z.Finish();
    }
    // Each read of the source gives at most 100 bytes, so filling one buffer can take several of
    // them.
    TrickleStream source(Contents(packed), 100);
    KZLibStream z(&source, false);
    std::vector<uint8_t> back;
    uint8_t b[333];
    for (;;)
    {
        int32_t got = z.Read(b, sizeof b);
        back.insert(back.end(), b, b + got);
        // A read gives less than was asked for only at the end of the data. Here 150 full buffers
        // make 49950 bytes and the last read gives 50.
        if (got < static_cast<int32_t>(sizeof b))
            break;
    }
    EXPECT_EQ(back, data);
}

TEST(KZLibStreamTest, PlainTextRaisesOnTheFirstRead)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings/>\n";
    KMemoryStream source;
    Fill(source, std::vector<uint8_t>(text.begin(), text.end()));
    KZLibStream z(&source, false);
    uint8_t b[64];
    // The text begins with 0x3C, whose low four bits are 12, while a zlib header must have 8
    // there. The data is therefore refused at its first bytes.
    ExpectException([&] { z.Read(b, sizeof b); }, Invalid, KException::StreamData);
    z.End();  // the loader's clean-up after a failed attempt
    EXPECT_EQ(z.GetSubstream(), nullptr);
}

TEST(KZLibStreamTest, DataCutShortRaisesCode0)
{
    const std::vector<uint8_t> packed = Compress(SampleData(20000, 3));
    // The cuts fall before the header, within it, right after it, within the data, and one byte
    // before the end. In the last case only the checksum is incomplete, and the read must still
    // fail.
    for (size_t keep : {size_t(0), size_t(1), size_t(2), size_t(10), packed.size() / 2, packed.size() - 1})
    {
        SCOPED_TRACE(keep);
        KMemoryStream source;
        Fill(source, std::vector<uint8_t>(packed.begin(), packed.begin() + static_cast<long>(keep)));
        KZLibStream z(&source, false);
        // More than the 20000 bytes packed, so Read has to go on until it meets the cut. A smaller
        // request could be served before that.
        std::vector<uint8_t> b(30000);
        ExpectException([&] { z.Read(b.data(), static_cast<int32_t>(b.size())); }, Invalid, KException::General);
    }
}

TEST(KZLibStreamTest, CorruptedDataRaises)
{
    std::vector<uint8_t> packed = Compress(SampleData(20000, 4));
    // A wrong Adler-32 trailer.
    std::vector<uint8_t> badSum = packed;
    // The checksum stands at the very end, so all the data inflates correctly before the error can
    // be noticed.
    badSum.back() ^= 0x55;
    // A wrong header check.
    std::vector<uint8_t> badHeader = packed;
    // The first two bytes, read as one big-endian number, must be a multiple of 31. 78 DA is 30938
    // = 31 * 998, and the flipped bit makes it 30939.
    badHeader[1] ^= 0x01;
    // A preset dictionary is asked for.
    std::vector<uint8_t> dictionary = {0x78, 0xBB, 0, 0, 0, 1, 0, 0};
    // 78 BB is 30907 = 31 * 997, so the header check of the third input holds and it is the
    // dictionary bit 0x20 that makes it fail.
    for (const auto& bytes : {badSum, badHeader, dictionary})
    {
        KMemoryStream source;
        Fill(source, bytes);
        KZLibStream z(&source, false);
        std::vector<uint8_t> b(30000);
        ExpectException([&] { z.Read(b.data(), static_cast<int32_t>(b.size())); }, Invalid, KException::StreamData);
    }
}

TEST(KZLibStreamTest, AfterTheEndReadsGiveZeroWithoutTouchingTheTarget)
{
    std::vector<uint8_t> packed = Compress(SampleData(1000, 5));
    packed.push_back('t');  // bytes after the compressed data are left alone
    // The piece is larger than the data, so one read can deliver everything, including the extra
    // byte.
    TrickleStream source(packed, 1 << 20);
    KZLibStream z(&source, false);
    std::vector<uint8_t> b(2000);
    EXPECT_EQ(z.Read(b.data(), 2000), 1000);
    // Taken after the end was reached, so any later read of the source would show as a difference.
    const int reads = source.reads;
    EXPECT_EQ(z.Read(b.data(), 2000), 0);
    EXPECT_EQ(z.Read(b.data(), 1), 0);
    EXPECT_EQ(source.reads, reads);
}

TEST(KZLibStreamTest, CopyToEndsCleanlyOnAMultipleOf4096)
{
    // When the blocks of a copy divide the length evenly, the last full block does not show that
    // the data is over. The end then appears only as a further read of zero bytes, which must not
    // raise.
    for (size_t length : {size_t(4096), size_t(8192), size_t(3 * 4096)})
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> data = SampleData(length, 6);
        KMemoryStream source;
        Fill(source, Compress(data));
        KZLibStream z(&source, false);
        KMemoryStream out;
        EXPECT_NO_THROW(z.CopyTo(out));
        EXPECT_EQ(Contents(out), data);
    }
}

TEST(KZLibStreamTest, EndBeforeFinishRaisesAndKeepsTheStream)
{
    KMemoryStream target;
    KZLibStream z(&target, true);
    z.Write("abc", 3);
    // The failed End must change nothing: the target stays attached, and "def" goes into the same
    // compressed stream as "abc".
    ExpectException([&] { z.End(); }, "ZLIB stream has not been terminated.", KException::StreamData);
    EXPECT_EQ(z.GetSubstream(), &target);
    z.Write("def", 3);
    z.Finish();
    z.End();
    EXPECT_EQ(z.GetSubstream(), nullptr);

    KMemoryStream source;
    Fill(source, Contents(target));
    KZLibStream in(&source, false);
    // The array starts zeroed and has room for more than six characters, so the text is terminated
    // for the comparison below.
    char b[10] = {};
    EXPECT_EQ(in.Read(b, 10), 6);
    EXPECT_STREQ(b, "abcdef");
}

TEST(KZLibStreamTest, DestroyingAnUnfinishedStreamIsQuiet)
{
    KMemoryStream target;
    EXPECT_NO_THROW({
        KZLibStream z(&target, true);
        z.Write("abc", 3);
    });
    // Released while an exception passes (the sanitizers report a leak otherwise).
    try
    {
        // The destructor runs here while the exception is on its way out, and a second exception
        // leaving it would end the program.
        KZLibStream z(&target, true);
        z.Write("abc", 3);
        throw std::runtime_error("stop");
    }
    catch (const std::runtime_error&)
    {
    }
}

TEST(KZLibStreamTest, WrongDirectionAndNoTarget)
{
    KMemoryStream m;
    KZLibStream deflating(&m, true);
    char b[4] = {};
    ExpectException([&] { deflating.Read(b, 4); }, "Service \"read from stream\" is not implemented.",
                    KException::NotImplemented);
    deflating.Finish();
    // Finish closes the stream for writing, so this is an error of state, while the calls in the
    // wrong direction count as not implemented.
    ExpectException([&] { deflating.Write("x", 1); }, "ZLIB stream is not initialized.", KException::StreamState);
    deflating.Finish();  // twice: nothing more

    KZLibStream inflating(&m, false);
    ExpectException([&] { inflating.Write("x", 1); }, "Service \"write to stream\" is not implemented.",
                    KException::NotImplemented);

    // Without a target the stream still counts as open. Reading and the size calls raise, but End
    // and Finish do nothing and may be called.
    KZLibStream none;
    EXPECT_TRUE(none.IsOpen());
    EXPECT_EQ(none.GetSubstream(), nullptr);
    ExpectException([&] { none.Read(b, 4); }, "ZLIB stream is not initialized.", KException::StreamState);
    EXPECT_THROW(none.Truncate(), KException);
    EXPECT_THROW(none.GetSize(), KException);
    none.End();
    none.Finish();
}

TEST(KZLibStreamTest, InitRestartsTheStream)
{
    const std::vector<uint8_t> data = SampleData(3000, 7);
    KMemoryStream first;
    Fill(first, Compress(data));
    KZLibStream z(&first, false);
    std::vector<uint8_t> b(10);
    EXPECT_EQ(z.Read(b.data(), 10), 10);
    // Re-initialised half way: a new stream from the start of another target.
    KMemoryStream second;
    Fill(second, Compress(data));
    // Called without End while 2990 bytes of the first stream are still unread. They must be
    // dropped, or the 3000 bytes read below would not match.
    z.Init(&second, false);
    EXPECT_EQ(z.GetPosition(), 0);
    b.resize(5000);
    EXPECT_EQ(z.Read(b.data(), 5000), 3000);
    b.resize(3000);
    EXPECT_EQ(b, data);
}

TEST(KZLibStreamTest, SeekMovesForwardByInflating)
{
    const std::vector<uint8_t> data = SampleData(5000, 8);
    KMemoryStream source;
    Fill(source, Compress(data));
    KZLibStream z(&source, false);
    // Compressed data has no direct access, so the bytes before the goal are inflated and thrown
    // away.
    z.Seek(1234, KStream::FromStart);
    EXPECT_EQ(z.GetPosition(), 1234);
    uint8_t b = 0;
    EXPECT_EQ(z.Read(&b, 1), 1);
    EXPECT_EQ(b, data[1234]);
    // The position is 1235 by now, and going back would mean starting the data again, so it
    // raises.
    EXPECT_THROW(z.Seek(0, KStream::FromStart), KException);
}

TEST(KZLibStreamTest, FlushAndEndOfStream)
{
    KMemoryStream target;
    KZLibStream out(&target, true);
    out.Flush();
    EXPECT_TRUE(out.IsEndOfStream());  // the memory target is at its end
    out.Finish();

    std::vector<uint8_t> packed = Compress(SampleData(100, 9));
    TrickleStream source(packed, 1 << 20);
    KZLibStream in(&source, false);
    uint8_t b[50];
    EXPECT_EQ(in.Read(b, 50), 50);
    // The target has given all its bytes, but not all the data came out yet.
    EXPECT_TRUE(source.IsEndOfStream());
    // The end is judged by the inflated data. Half of it is still to come, although the source has
    // handed out its last byte.
    EXPECT_FALSE(in.IsEndOfStream());
    EXPECT_EQ(in.Read(b, 50), 50);
    EXPECT_EQ(in.Read(b, 50), 0);
    EXPECT_TRUE(in.IsEndOfStream());
}

TEST(KZLibStreamTest, OutputLimitStopsOversizedData)
{
    const std::vector<uint8_t> zeros(1 << 20, 0);  // a megabyte in about a kilobyte
    const std::vector<uint8_t> packed = Compress(zeros);
    {
        KMemoryStream source;
        Fill(source, packed);
        KZLibStream z(&source, false);
        // The limit counts inflated bytes, not compressed ones, and reaching it exactly is
        // allowed.
        z.SetOutputLimit(1 << 20);  // exactly the size: fine
        KMemoryStream out;
        EXPECT_NO_THROW(z.CopyTo(out));
        EXPECT_EQ(out.GetSize(), 1 << 20);
    }
    {
        KMemoryStream source;
        Fill(source, packed);
        KZLibStream z(&source, false);
        z.SetOutputLimit(100000);
        KMemoryStream out;
        ExpectException([&] { z.CopyTo(out); }, Invalid, KException::StreamData);
        // The error comes before anything beyond the limit is handed over, so the copy may hold a
        // part of the data but never more than the limit.
        EXPECT_LE(out.GetSize(), 100000);
        uint8_t b[10];
        EXPECT_THROW(z.Read(b, 10), KException);  // and it stays refused
    }
}

// Mutated compressed data: every read gives data or a KException; no crash, no hang.
TEST(KZLibStreamTest, RandomMutationsGiveDataOrAnException)
{
    // A fixed seed repeats the same mutations in every run, so a failure can be reproduced.
    std::mt19937 random(1226);
    std::vector<std::vector<uint8_t>> seeds;
    // Six streams from 200 to 4700 bytes of data, at level 9 for odd s and level 5 for even s,
    // since a quality of 55 gives 5.
    for (uint32_t s = 0; s < 6; ++s)
        seeds.push_back(Compress(SampleData(200 + s * 900, s), s % 2 ? 100 : 55));
    seeds.push_back(Compress(std::vector<uint8_t>(3000, 0), 5));  // stored blocks
    // Compressing nothing still gives a complete stream with header and trailer, so this seed is
    // not empty.
    seeds.push_back(Compress({}));

    int failures = 0;
    int successes = 0;
    for (int iteration = 0; iteration < 4000; ++iteration)
    {
        std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        // A cut at position 0 can leave nothing. The check ends the edits then, because the
        // remainder by a size of zero below would be undefined.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 5)
            {
            case 0: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            case 1: bytes[at] = static_cast<uint8_t>(random()); break;
            case 2: bytes.resize(at); break;
            case 3: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
            default: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
            }
        }
        TrickleStream source(bytes, 1 + static_cast<int32_t>(random() % 5000));
        KZLibStream z(&source, false);
        // A changed stream may ask for far more output than its seed held; the limit bounds the
        // work of each round.
        z.SetOutputLimit(1 << 20);
        std::vector<uint8_t> buffer(1 + random() % 5000);
        try
        {
            int64_t total = 0;
            for (int guard = 0;; ++guard)
            {
                // Turns a reader that never reaches its end into a failed test instead of a
                // hanging one.
                ASSERT_LT(guard, 100000) << "no end in sight";
                const int32_t got = z.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
                ASSERT_GE(got, 0);
                total += got;
                if (got == 0)
                    break;
            }
            ASSERT_LE(total, 1 << 20);
            ++successes;
        }
        catch (const KException& e)
        {
            ASSERT_EQ(e.GetMessage().ToUTF8(), Invalid);
            // Either code is right, as an edit may damage the data or cut it short.
            ASSERT_TRUE(e.GetCode() == KException::StreamData || e.GetCode() == KException::General);
            ++failures;
        }
    }
    // Makes sure that both outcomes really occur. Without these bounds the loop would also pass if
    // all inputs were refused or the damage went unnoticed.
    EXPECT_GT(failures, 1000);
    EXPECT_GT(successes, 0);
}
