/*
 * Tests an in-memory stream whose bytes live in a reference-counted buffer. Reads, writes and
 * seeks move one common position, which is kept between 0 and the size, and writes grow the
 * storage by doubling. The buffer can be handed out with GetBuffer, taken in with ShareBuffer or
 * laid over the caller's memory with Attach; before changing bytes that another reference can see,
 * the stream moves to its own copy. Several cases therefore hold a second reference and check that
 * its bytes stay the same while the stream is written, cleared or compacted.
 */
#include "io/KMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/KException.h"

namespace
{
void WriteText(KMemoryStream& m, const std::string& text) { m.Write(text.data(), static_cast<int32_t>(text.size())); }

std::string Contents(const KMemoryStream& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetData()), static_cast<size_t>(m.Size()));
}
}  // namespace

TEST(KMemoryStreamTest, NewStreamIsEmpty)
{
    KMemoryStream m;
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(m.GetCapacity(), 0);
    EXPECT_TRUE(m.IsEndOfStream());
    EXPECT_TRUE(m.IsOpen());
    KByteBufferRef b = m.GetBuffer();
    EXPECT_EQ(b.RefCount(), 2);
    EXPECT_EQ(b.Size(), 0);
    char c;
    EXPECT_EQ(m.Read(&c, 1), 0);
    m.Flush();
}

TEST(KMemoryStreamTest, CapacityGrowsByDoubling)
{
    KMemoryStream m;
    m.Write("a", 1);
    EXPECT_EQ(m.GetCapacity(), 1);
    // Three bytes do not fit in 1, so the capacity doubles to 2 and then to 4. The long write
    // further down needs 5 + 100 = 105 and goes from 8 to 128 the same way.
    m.Write("bc", 2);
    EXPECT_EQ(m.GetCapacity(), 4);
    EXPECT_EQ(m.GetSize(), 3);
    m.Write("d", 1);
    EXPECT_EQ(m.GetCapacity(), 4);
    m.Write("e", 1);
    EXPECT_EQ(m.GetCapacity(), 8);
    WriteText(m, std::string(100, 'x'));
    EXPECT_EQ(m.GetCapacity(), 128);
    EXPECT_EQ(Contents(m), "abcde" + std::string(100, 'x'));
    // Overwriting inside keeps the size.
    m.Seek(1, KStream::FromStart);
    m.Write("ZZ", 2);
    EXPECT_EQ(m.GetSize(), 105);
    EXPECT_EQ(Contents(m).substr(0, 5), "aZZde");
}

TEST(KMemoryStreamTest, WritingAfterSeekingPastTheEndIsNotPossible)
{
    // Seeks are clamped to the size, so the valid bytes never have holes.
    KMemoryStream m;
    m.Write("abc", 3);
    m.Seek(50, KStream::FromStart);
    EXPECT_EQ(m.GetPosition(), 3);
    m.Write("d", 1);
    EXPECT_EQ(Contents(m), "abcd");
}

TEST(KMemoryStreamTest, WritingNeverChangesSharedBytes)
{
    KByteBufferRef other = KByteBufferRef::Copy("abcd", 4);
    KMemoryStream m;
    m.ShareBuffer(other);
    EXPECT_EQ(m.GetSize(), 4);
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(other.RefCount(), 2);
    // Two references exist here, so the write first copies all four bytes and lets go of the
    // shared buffer. That is why cd survives in the stream and the count of other falls back to 1.
    m.Write("XY", 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(other.Data()), 4), "abcd");
    EXPECT_EQ(Contents(m), "XYcd");
    EXPECT_EQ(other.RefCount(), 1);

    // The same through GetBuffer: the handed-out reference keeps its bytes.
    KByteBufferRef snapshot = m.GetBuffer();
    m.Seek(0, KStream::FromEnd);
    m.Write("!", 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(snapshot.Data()), 4), "XYcd");
    EXPECT_EQ(Contents(m), "XYcd!");

    // And through Reserve, which also makes the storage unique.
    KByteBufferRef again = m.GetBuffer();
    // The capacity asked for is already there, so the only effect left is the separation from
    // again.
    m.Reserve(m.GetCapacity());
    m.Seek(0, KStream::FromStart);
    m.Write("q", 1);
    EXPECT_EQ(again.Data()[0], 'X');
}

TEST(KMemoryStreamTest, ReaderOnAnotherThreadKeepsItsBytes)
{
    KMemoryStream m;
    WriteText(m, std::string(4096, 'a'));
    KByteBufferRef held = m.GetBuffer();
    // Capturing held by value gives the thread a reference of its own. The first write below must
    // therefore move the stream to new storage; writing in place would change the bytes under the
    // reader.
    std::thread reader([held] {
        for (int round = 0; round < 50; ++round)
            for (int32_t i = 0; i < 4096; ++i)
                ASSERT_EQ(held.Data()[i], 'a');
    });
    for (int round = 0; round < 50; ++round)
    {
        m.Seek(0, KStream::FromStart);
        WriteText(m, std::string(4096, 'b'));
    }
    reader.join();
}

TEST(KMemoryStreamTest, ShareBufferOfNullStartsEmpty)
{
    KMemoryStream m;
    m.Write("abc", 3);
    m.ShareBuffer(KByteBufferRef());
    EXPECT_EQ(m.GetSize(), 0);
    m.Write("z", 1);
    EXPECT_EQ(Contents(m), "z");
}

TEST(KMemoryStreamTest, ReadLineCases)
{
    // A result of 0 means the line is complete, ended by a newline or by the end of the data; 1
    // means the buffer filled up first; 2 means there was nothing left to read. An empty line thus
    // differs from the end.
    struct Step
    {
        const char* text;
        int32_t result;
        int32_t position;
    };
    // bufferSize includes the closing zero: with 3, "abcd\n" comes out as ab, cd and then an empty
    // line, which consumes the newline and reports 0. A carriage return before the newline is
    // consumed but not stored.
    const struct
    {
        std::string input;
        int32_t bufferSize;
        std::vector<Step> steps;
    } cases[] = {
        {"ab\r\ncd", 100, {{"ab", 0, 4}, {"cd", 0, 6}, {"", 2, 6}}},
        {"abcd\n", 3, {{"ab", 1, 2}, {"cd", 1, 4}, {"", 0, 5}, {"", 2, 5}}},
        {"last", 10, {{"last", 0, 4}, {"", 2, 4}}},
        {"\n", 10, {{"", 0, 1}, {"", 2, 1}}},
        {"", 10, {{"", 2, 0}}},
    };
    for (const auto& c : cases)
    {
        KMemoryStream m;
        WriteText(m, c.input);
        m.Seek(0, KStream::FromStart);
        // Filling with X makes a missing closing zero visible.
        std::vector<char> buffer(static_cast<size_t>(c.bufferSize), 'X');
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << '"' << c.input << "\" step " << i);
            EXPECT_EQ(m.ReadLine(buffer.data(), c.bufferSize), c.steps[i].result);
            EXPECT_STREQ(buffer.data(), c.steps[i].text);
            EXPECT_EQ(m.GetPosition(), c.steps[i].position);
        }
    }
}

TEST(KMemoryStreamTest, ReadLineStoresZeroBytes)
{
    KMemoryStream m;
    m.Write("a\0b\n", 4);
    m.Seek(0, KStream::FromStart);
    char b[10];
    std::memset(b, 'X', sizeof b);
    EXPECT_EQ(m.ReadLine(b, 10), 0);
    // EXPECT_STREQ would stop at the first zero, so the raw bytes are compared; the newline has
    // become the closing zero.
    EXPECT_EQ(std::memcmp(b, "a\0b\0", 4), 0);
    EXPECT_EQ(m.GetPosition(), 4);
}

TEST(KMemoryStreamTest, SeekCases)
{
    KMemoryStream m;
    m.Write("abcd", 4);
    // Each case first goes to start, then applies offset to the origin, and the result is clamped
    // to 0..4. From 2, -5 gives -3 and so 0. The two offsets beyond 32 bits would both end at 4 if
    // they were not cut down.
    const struct
    {
        int32_t start;
        int64_t offset;
        int32_t origin;
        int64_t expected;
    } cases[] = {
        {2, -5, KStream::FromCurrent, 0},
        {0, 10, KStream::FromEnd, 4},
        {0, -1, KStream::FromEnd, 3},
        {3, -1, KStream::FromCurrent, 2},
        {1, 2, KStream::FromStart, 2},
        {1, -2, KStream::FromStart, 0},
        {0, (int64_t(1) << 32) + 2, KStream::FromStart, 2},  // only the low 32 bits count
        {0, int64_t(0xFFFFFFFF), KStream::FromEnd, 3},       // low 32 bits = -1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        m.Seek(c.start, KStream::FromStart);
        m.Seek(c.offset, c.origin);
        EXPECT_EQ(m.GetPosition(), c.expected);
    }
    m.Seek(1, KStream::FromStart);
    try
    {
        m.Seek(0, 3);
        ADD_FAILURE();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), "Invalid seek origin.");
        EXPECT_EQ(e.GetCode(), KException::BadArgument);
    }
    EXPECT_EQ(m.GetPosition(), 1);
}

TEST(KMemoryStreamTest, ReadIsClampedToTheData)
{
    KMemoryStream m;
    m.Write("hello", 5);
    m.Seek(3, KStream::FromStart);
    char b[10] = {};
    EXPECT_EQ(m.Read(b, 10), 2);
    EXPECT_STREQ(b, "lo");
    EXPECT_TRUE(m.IsEndOfStream());
    EXPECT_EQ(m.Read(b, 10), 0);
    EXPECT_EQ(m.Read(b, -3), 0);
}

TEST(KMemoryStreamTest, NegativeOrEmptyWritesDoNothing)
{
    KMemoryStream m;
    m.Write("abc", 0);
    m.Write("abc", -1);
    m.Write(nullptr, 5);
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetCapacity(), 0);
}

TEST(KMemoryStreamTest, AttachedStorageIsReadAndOverwrittenInPlace)
{
    char storage[] = "hello world";
    KMemoryStream m;
    m.Attach(storage, 11);
    EXPECT_EQ(m.GetSize(), 11);
    EXPECT_EQ(m.GetCapacity(), 11);
    EXPECT_EQ(m.GetCurrentData(), reinterpret_cast<uint8_t*>(storage));
    char b[6] = {};
    EXPECT_EQ(m.Read(b, 5), 5);
    EXPECT_STREQ(b, "hello");
    // The read left the position at 5, on the space, and one byte fits in the 11 attached, so the
    // caller's array itself changes.
    m.Write("_", 1);
    EXPECT_EQ(std::string(storage), "hello_world");

    // Growing is never done in the caller's storage: the stream takes its own copy.
    m.Seek(0, KStream::FromEnd);
    m.Write("!!", 2);
    EXPECT_EQ(std::string(storage), "hello_world");
    EXPECT_EQ(Contents(m), "hello_world!!");
    EXPECT_NE(m.GetData(), reinterpret_cast<uint8_t*>(storage));
    EXPECT_TRUE(m.GetBuffer().IsOwned());
}

TEST(KMemoryStreamTest, AttachedStorageIsNotFreedByTheStream)
{
    std::vector<uint8_t> storage(64, 7);
    {
        KMemoryStream m;
        m.Attach(storage.data(), 64);
        KByteBufferRef held = m.GetBuffer();
        EXPECT_FALSE(held.IsOwned());
        m.Clear();
        EXPECT_EQ(m.GetSize(), 0);
    }
    // Under the sanitizers a free of the vector's bytes would be reported.
    EXPECT_EQ(storage[10], 7);
}

TEST(KMemoryStreamTest, ReserveAndCompact)
{
    KMemoryStream m;
    m.Reserve(10);
    EXPECT_EQ(m.GetCapacity(), 10);
    EXPECT_EQ(m.GetSize(), 0);
    // From 0 the capacity becomes exactly the 10 asked for; after that it doubles, so 15 leads to
    // 20.
    m.Reserve(15);
    EXPECT_EQ(m.GetCapacity(), 20);
    m.Reserve(5);  // a smaller wish keeps the capacity
    EXPECT_EQ(m.GetCapacity(), 20);

    m.Write("abcdefgh", 8);
    // A wish below the size cuts the data: 8 bytes become 4 and the position follows from 8 to 4,
    // but the storage stays until Compact.
    m.Reserve(4);
    EXPECT_EQ(m.GetSize(), 4);
    EXPECT_EQ(m.GetPosition(), 4);
    EXPECT_EQ(m.GetCapacity(), 20);
    EXPECT_EQ(Contents(m), "abcd");

    m.Compact();
    EXPECT_EQ(m.GetCapacity(), 4);
    EXPECT_EQ(Contents(m), "abcd");
    KByteBufferRef exact = m.GetBuffer();
    EXPECT_EQ(exact.Size(), 4);

    m.Reserve(-3);
    EXPECT_EQ(m.GetSize(), 0);
    m.Compact();
    EXPECT_EQ(m.GetCapacity(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact.Data()), 4), "abcd");  // held bytes unchanged
}

TEST(KMemoryStreamTest, WritingBytesOfItsOwnStorageWhileGrowing)
{
    KMemoryStream m;
    m.Write("abcd", 4);
    // With the capacity trimmed to 4, the append must grow, so the old storage has to live until
    // its bytes are copied.
    m.Compact();
    m.Seek(0, KStream::FromStart);
    const uint8_t* own = m.GetCurrentData();
    m.Seek(0, KStream::FromEnd);
    m.Write(own, 4);  // the storage moves while these bytes are copied
    EXPECT_EQ(Contents(m), "abcdabcd");
    m.Seek(1, KStream::FromStart);
    // Seven bytes move up by one within the size of 8. A plain forward byte copy would smear the
    // first a over everything; the result has to be as with memmove.
    m.Write(m.GetData(), 7);  // overlapping, in place
    EXPECT_EQ(Contents(m), "aabcdabc");
}

TEST(KMemoryStreamTest, ClearDropsTheBuffer)
{
    KMemoryStream m;
    m.Write("abc", 3);
    KByteBufferRef held = m.GetBuffer();
    m.Clear();
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(m.GetCapacity(), 0);
    // Clear gives up the stream's reference and leaves the bytes alone, so held is the last owner.
    EXPECT_EQ(held.RefCount(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(held.Data()), 3), "abc");
}

TEST(KMemoryStreamTest, ServicesItDoesNotProvide)
{
    KMemoryStream m;
    EXPECT_THROW(m.Truncate(), KException);
    EXPECT_THROW(m.GetSubstream(), KException);
    try
    {
        m.Truncate();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetCode(), KException::NotImplemented);
        EXPECT_EQ(e.GetMessage().ToUTF8(), "Service \"truncate stream\" is not implemented.");
    }
}
