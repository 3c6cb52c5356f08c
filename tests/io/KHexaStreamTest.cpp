/*
 * Tests a stream adapter that stores bytes as hexadecimal text, two characters per byte, in
 * another stream. The cases put a KHexaStream over a KMemoryStream, write or read through it, and
 * check either the bytes returned or the characters left in the target. The adapter works at the
 * target's own position, so text has to be rewound before it is read. Sizes and positions are
 * reported in bytes while seek offsets count characters.
 */
#include "io/KHexaStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"

namespace
{
std::string Contents(const KMemoryStream& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetData()), static_cast<size_t>(m.Size()));
}

// Writing leaves the position behind the last character, so without the rewind a reader placed on
// m would find nothing.
void Fill(KMemoryStream& m, const std::string& text)
{
    m.Write(text.data(), static_cast<int32_t>(text.size()));
    m.Seek(0, KStream::FromStart);
}

// Records the size of every write.
class CountingStream : public KMemoryStream
{
public:
    void Write(const void* bytes, int32_t count) override
    {
        writes.push_back(count);
        KMemoryStream::Write(bytes, count);
    }
    std::vector<int32_t> writes;
};
}  // namespace

TEST(KHexaStreamTest, WritesUpperCasePairsAndReadsThemBack)
{
    KMemoryStream target;
    KHexaStream hex(target);
    const uint8_t bytes[] = {0x01, 0xFE};
    hex.Write(bytes, 2);
    EXPECT_EQ(Contents(target), "01FE");
    EXPECT_EQ(hex.GetPosition(), 2);
    hex.Seek(0, KStream::FromStart);
    uint8_t back[4] = {};
    EXPECT_EQ(hex.Read(back, 4), 2);
    EXPECT_EQ(back[0], 0x01);
    EXPECT_EQ(back[1], 0xFE);
    EXPECT_TRUE(hex.IsEndOfStream());
}

TEST(KHexaStreamTest, AnOddLastCharacterIsDropped)
{
    KMemoryStream target;
    Fill(target, "0aBc7");
    KHexaStream hex(target);
    uint8_t b[3] = {};
    // Five characters make two pairs, 0a and Bc; the lone 7 is neither returned nor reported as an
    // error.
    EXPECT_EQ(hex.Read(b, 3), 2);
    EXPECT_EQ(b[0], 0x0A);
    EXPECT_EQ(b[1], 0xBC);
}

TEST(KHexaStreamTest, SizeAndPositionCountBytes)
{
    KMemoryStream target;
    Fill(target, "0123456789");
    KHexaStream hex(target);
    EXPECT_EQ(hex.GetSize(), 5);
    hex.Seek(3, KStream::FromStart);  // offsets are in characters
    // Character 3 lies inside the second pair, and 3 / 2 rounds down to byte 1.
    EXPECT_EQ(hex.GetPosition(), 1);
    EXPECT_TRUE(hex.IsOpen());
    hex.Flush();
}

TEST(KHexaStreamTest, WritesInChunksOf128Bytes)
{
    CountingStream target;
    KHexaStream hex(target);
    std::vector<uint8_t> bytes(300);
    // Since 31 is odd, the pattern repeats only after 256 bytes, so neighbouring 128-byte chunks
    // differ and a swapped or doubled chunk would show in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31);
    hex.Write(bytes.data(), 300);
    // 300 bytes split into 128 + 128 + 44, and two characters per byte give 256, 256 and 88.
    EXPECT_EQ(target.writes, (std::vector<int32_t>{256, 256, 88}));
    target.Seek(0, KStream::FromStart);
    std::vector<uint8_t> back(400);
    EXPECT_EQ(hex.Read(back.data(), 400), 300);
    back.resize(300);
    EXPECT_EQ(back, bytes);
    hex.Write(bytes.data(), 0);
    EXPECT_EQ(target.writes.size(), 3u);
}

TEST(KHexaStreamTest, ReadsAcrossChunks)
{
    KMemoryStream target;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "A5";
    Fill(target, text);
    KHexaStream hex(target);
    std::vector<uint8_t> b(1000);
    EXPECT_EQ(hex.Read(b.data(), 600), 600);
    EXPECT_EQ(hex.Read(b.data(), 600), 400);
    EXPECT_EQ(hex.Read(b.data(), 600), 0);
    EXPECT_EQ(b[399], 0xA5);
    EXPECT_EQ(hex.Read(b.data(), 0), 0);
    EXPECT_EQ(hex.Read(b.data(), -1), 0);
}

TEST(KHexaStreamTest, ANonDigitRaises)
{
    // The bad character sits in the first or the second half of a pair. Bytes from 0x80 up are
    // negative where char is signed, and they must be refused like the others.
    for (const char* text : {"0G", "zz", "1 ", "\x80\x81", "0\n"})
    {
        SCOPED_TRACE(text);
        KMemoryStream target;
        Fill(target, text);
        KHexaStream hex(target);
        uint8_t b[2];
        try
        {
            hex.Read(b, 2);
            ADD_FAILURE();
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "Invalid character to be converted to a number.");
            EXPECT_EQ(e.GetCode(), KException::General);
        }
    }
}

TEST(KHexaStreamTest, ServicesKeptFromTheBase)
{
    KMemoryStream target;
    KHexaStream hex(target);
    EXPECT_THROW(hex.Truncate(), KException);
    EXPECT_THROW(hex.GetSubstream(), KException);

    KHexaStream none(nullptr);
    EXPECT_FALSE(none.IsOpen());
    uint8_t b[2] = {};
    try
    {
        none.Read(b, 2);
        ADD_FAILURE();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetCode(), KException::StreamState);
    }
    EXPECT_THROW(none.Write(b, 2), KException);
}

// Random text, mostly hexadecimal, in random read sizes: data or KException, nothing else.
TEST(KHexaStreamTest, RandomInputGivesDataOrAnException)
{
    std::mt19937 random(20261226);
    const char alphabet[] = "0123456789abcdefABCDEF0123456789G z\n\r\x00\xff";
    int exceptions = 0;
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        const size_t length = random() % 700;
        std::string text(length, '0');
        const bool clean = random() % 3 == 0;
        // The first 22 characters of the alphabet are valid digits. The wider range adds the rest,
        // and sizeof - 1 leaves out just the closing zero, not the one inside the text.
        for (char& c : text)
            c = alphabet[random() % (clean ? 22 : sizeof alphabet - 1)];
        KMemoryStream target;
        Fill(target, text);
        KHexaStream hex(target);
        std::vector<uint8_t> buffer(600);
        int64_t total = 0;
        try
        {
            // At most 699 characters give 349 bytes, and a read before the end returns at least
            // one, so the bound of 1000 only stops a stream that never answers 0.
            for (int guard = 0; guard < 1000; ++guard)
            {
                const int32_t want = static_cast<int32_t>(random() % 600) + 1;
                const int32_t got = hex.Read(buffer.data(), want);
                ASSERT_GE(got, 0);
                ASSERT_LE(got, want);
                total += got;
                if (got == 0)
                    break;
            }
            ASSERT_LE(total, static_cast<int64_t>(length / 2));
            if (clean)
            {
                ASSERT_EQ(total, static_cast<int64_t>(length / 2));
            }
        }
        catch (const KException& e)
        {
            ASSERT_FALSE(clean);
            ASSERT_EQ(e.GetCode(), KException::General);
            ++exceptions;
        }
    }
    // Without this the test could pass although no input ever took the failing path.
    EXPECT_GT(exceptions, 0);
}
