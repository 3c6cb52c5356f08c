/*
 * Checks how binfileKStream turns a KStream into the byte source that the decoder reads. One test
 * runs it over a memory stream from several starting positions and compares sizes, offsets and
 * bytes. The other gives it a stream that throws, then follows that failure through the adapter
 * into header parsing and decoding, where it must look like an ordinary end of data.
 */
#include "io/binfileKStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "platform/mpeg/ampegdecoder.h"

namespace
{

// The step of 5 makes neighbouring bytes differ, so reading from a wrong offset shows: index 0
// holds 1, index 1 holds 6.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 5 + 1);
    return v;
}

void Fill(KMemoryStream& m, const std::vector<uint8_t>& bytes)
{
    m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.Seek(0, KStream::FromStart);
}

// A stream without size and seeking that raises on reads after a number of bytes.
class FailingStream : public KStream
{
public:
    explicit FailingStream(int32_t good) : good_(good) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // Throws only once the quota is used up; the read that crosses it comes back short.
        if (given_ >= good_)
            throw KException("read failed", 256);
        const int32_t n = count < good_ - given_ ? count : good_ - given_;
        std::memset(buffer, 0x42, static_cast<size_t>(n));
        given_ += n;
        return n;
    }

private:
    int32_t good_;
    int32_t given_ = 0;
};

TEST(binfileKStream, PresentsAMemoryStreamFromItsPosition)
{
    const std::vector<uint8_t> data = Counting(5000);
    for (int64_t start : {0, 1, 4999, 5000})
    {
        SCOPED_TRACE(start);
        KMemoryStream m;
        Fill(m, data);
        m.Seek(start, KStream::FromStart);
        mp3dec::binfileKStream f(m);
        EXPECT_TRUE(f.seekable());
        EXPECT_EQ(f.size(), 5000 - start);
        EXPECT_EQ(f.tell(), 0);
        uint8_t b[16] = {};
        // 16 for the first two starts, 1 for 4999 and 0 for 5000.
        const int want = static_cast<int>(std::min<int64_t>(16, 5000 - start));
        EXPECT_EQ(f.peek(b, 16), want);
        EXPECT_EQ(f.read(b, 16), want);
        if (want > 0)
        {
            EXPECT_EQ(b[0], data[static_cast<size_t>(start)]);
        }
        // Offsets count from the starting position, so going to 0 puts m back at start.
        EXPECT_EQ(f.seek(0), 0);
        EXPECT_EQ(m.GetPosition(), start);
        // One past the end is refused without marking the source as failed.
        EXPECT_EQ(f.seek(5001 - start), -1);
        EXPECT_FALSE(f.failed());
    }
}

TEST(binfileKStream, StreamErrorsEndTheSource)
{
    FailingStream s(1000);
    mp3dec::binfileKStream f(s);
    EXPECT_FALSE(f.seekable());
    EXPECT_EQ(f.size(), -1);
    std::vector<uint8_t> b(4096);
    EXPECT_EQ(f.read(b.data(), 4096), 1000);
    // The exception stays inside the adapter and arrives as a read of 0 bytes.
    EXPECT_EQ(f.read(b.data(), 4096), 0);
    EXPECT_TRUE(f.failed());
    EXPECT_TRUE(f.eof());
    // The decoder sees a stream that ended.
    FailingStream t(10);
    mp3dec::binfileKStream g(t);
    mp3dec::ampegdecoder::header h;
    EXPECT_FALSE(mp3dec::ampegdecoder::getheader(g, h));
    mp3dec::ampegdecoder decoder;
    ASSERT_TRUE(decoder.open(g, 16));
    EXPECT_LE(decoder.read(b.data(), 4096), 0);
}

}  // namespace
