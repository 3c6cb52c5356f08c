/*
 * Pins down what the KStream base builds on the few primitives a derived stream supplies, then
 * checks the text writer, text reader, console stream and decoder input that sit on top of
 * streams. Two doubles isolate the base code: RecordingStream keeps each Write call, and
 * SourceStream serves fixed bytes and counts its reads. Tests therefore see not only the resulting
 * bytes but also the block sizes and the number of calls. A service whose primitive is absent
 * raises NotImplemented, and several expected results follow from that.
 */
#include "io/KStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KConsoleStream.h"
#include "io/KMemoryStream.h"
#include "io/KTextReader.h"
#include "io/KTextWriter.h"

namespace
{

using KTestExceptions::ExpectException;
using KTestText::U8;

// Only Write: records each call.
class RecordingStream : public KStream
{
public:
    // Copies the bytes, because callers reuse their buffers between calls, and records even a
    // count of 0 so that a needless empty write would show up.
    void Write(const void* bytes, int32_t count) override
    {
        const auto* b = static_cast<const uint8_t*>(bytes);
        calls.push_back(count);
        data.insert(data.end(), b, b + count);
    }
    std::vector<int32_t> calls;
    std::vector<uint8_t> data;
};

// Only Read (and, when asked, the position and size): serves fixed bytes.
class SourceStream : public KStream
{
public:
    // Without withPosition the position and size calls fall through to the base class and raise,
    // which makes this a purely sequential source.
    explicit SourceStream(std::vector<uint8_t> bytes, bool withPosition = false)
        : data(std::move(bytes)), withPosition(withPosition)
    {
    }
    // Built from iterators rather than a C string, so zero bytes in the text are kept.
    explicit SourceStream(const std::string& text, bool withPosition = false)
        : SourceStream(std::vector<uint8_t>(text.begin(), text.end()), withPosition)
    {
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        // Calls that deliver nothing count too; the CopyTo test depends on seeing the final empty
        // read.
        ++reads;
        // Serves what is left at most: with 3 bytes, position 2 and a request for 2, one byte is
        // returned. At the end the difference is 0 and so is the result.
        int32_t n = std::min<int32_t>(count, static_cast<int32_t>(data.size()) - position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    int64_t GetPosition() override { return withPosition ? position : KStream::GetPosition(); }
    int64_t GetSize() override { return withPosition ? static_cast<int64_t>(data.size()) : KStream::GetSize(); }
    std::vector<uint8_t> data;
    int32_t position = 0;
    int reads = 0;
    bool withPosition;
};

}  // namespace

TEST(KStreamTest, ServicesNotProvidedRaiseWithTheirDescription)
{
    KStream s;
    uint8_t b[4] = {};
    char line[4];
    // The expected names show which primitive each service ends in: WriteZeros, WriteString and
    // WriteLine fail in Write, ReadLine in Read, and Seek in GetPosition. An empty WriteLine still
    // has a newline to write, so it raises as well.
    const struct
    {
        const char* service;
        std::function<void()> call;
    } cases[] = {
        {"return substream", [&] { s.GetSubstream(); }},
        {"write to stream", [&] { s.Write(b, 1); }},
        {"write to stream", [&] { s.WriteZeros(3); }},
        {"write to stream", [&] { s.WriteString("x"); }},
        {"write to stream", [&] { s.WriteLine(""); }},
        {"read from stream", [&] { s.Read(b, 1); }},
        {"read from stream", [&] { s.ReadLine(line, 4); }},
        {"get stream position", [&] { s.GetPosition(); }},
        {"get stream position", [&] { s.Seek(3, KStream::FromStart); }},
        {"flush stream", [&] { s.Flush(); }},
        {"end of stream test", [&] { s.IsEndOfStream(); }},
        {"truncate stream", [&] { s.Truncate(); }},
        {"stream size detection", [&] { s.GetSize(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.service);
        ExpectException(c.call, std::string("Service \"") + c.service + "\" is not implemented.",
                        KException::NotImplemented);
    }
    EXPECT_TRUE(s.IsOpen());
}

TEST(KStreamTest, WriteZerosUsesChunksOf1024)
{
    RecordingStream s;
    s.WriteZeros(2500);
    // 2500 = 1024 + 1024 + 452.
    EXPECT_EQ(s.calls, (std::vector<int32_t>{1024, 1024, 452}));
    ASSERT_EQ(s.data.size(), 2500u);
    for (uint8_t b : s.data)
        ASSERT_EQ(b, 0);
    s.calls.clear();
    // Zero and negative counts make no Write call at all.
    s.WriteZeros(0);
    s.WriteZeros(-7);
    EXPECT_TRUE(s.calls.empty());
}

TEST(KStreamTest, BaseReadLineResultCodes)
{
    struct Step
    {
        const char* text;
        int32_t result;
    };
    // The result is 0 for a finished line, ended by a newline, a zero byte or the end of the data
    // after some text; 1 when the buffer filled first; 2 when nothing was left. In the second row
    // 3 bytes hold two characters and the terminator, so "abcd" comes as two cut pieces and its
    // newline then yields an empty piece with 0. Code that joins pieces relies on that last step.
    // Carriage returns are skipped.
    const struct
    {
        std::string input;
        int32_t bufferSize;
        std::vector<Step> steps;
    } cases[] = {
        {"ab\r\ncd", 100, {{"ab", 0}, {"cd", 0}, {"", 2}, {"", 2}}},
        {"abcd\n", 3, {{"ab", 1}, {"cd", 1}, {"", 0}, {"", 2}}},
        {std::string("ab\0cd", 5), 100, {{"ab", 0}, {"cd", 0}, {"", 2}}},
        {"\n\nx", 10, {{"", 0}, {"", 0}, {"x", 0}, {"", 2}}},
        {"\r\r", 10, {{"", 2}}},  // only skipped bytes: nothing was read
        {"abc", 1, {{"", 1}}},
    };
    for (const auto& c : cases)
    {
        SourceStream s(c.input);
        // Filled with X so that a missing terminator would show in the string comparison.
        std::vector<char> buffer(static_cast<size_t>(c.bufferSize), 'X');
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "input size " << c.input.size() << " step " << i);
            EXPECT_EQ(s.ReadLine(buffer.data(), c.bufferSize), c.steps[i].result);
            EXPECT_STREQ(buffer.data(), c.steps[i].text);
        }
    }
}

TEST(KStreamTest, ReadLineRefusesAbsentBuffer)
{
    SourceStream s("abc");
    char b[1];
    ExpectException([&] { s.ReadLine(b, 0); }, "Invalid buffer size.", KException::BadArgument);
    ExpectException([&] { s.ReadLine(nullptr, 5); }, "Invalid buffer size.", KException::BadArgument);
}

TEST(KStreamTest, WriteStringIsUtf8WithoutTerminator)
{
    RecordingStream s;
    s.WriteString(KString::FromUTF16(u"a\u00e9\u20ac"));
    // One, two and three bytes of UTF-8 for the three characters, with no zero byte behind them.
    EXPECT_EQ(s.data, (std::vector<uint8_t>{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    s.data.clear();
    s.WriteLine("xy");
    EXPECT_EQ(s.data, (std::vector<uint8_t>{'x', 'y', 10}));
    s.data.clear();
    s.WriteLine("");
    EXPECT_EQ(s.data, (std::vector<uint8_t>{10}));
}

TEST(KStreamTest, BaseSeekMovesForwardByReading)
{
    SourceStream s(std::string(5000, 'q') + "Z", true);
    s.Seek(3000, KStream::FromCurrent);
    EXPECT_EQ(s.position, 3000);
    EXPECT_EQ(s.reads, 3);  // 1024 + 1024 + 952
    // An absolute target becomes a forward distance, here 4000 - 3000 = 1000 bytes to read and
    // drop.
    s.Seek(4000, KStream::FromStart);
    EXPECT_EQ(s.position, 4000);
    // Needs the size: 5001 - 1 = 5000, the place of the Z.
    s.Seek(-1, KStream::FromEnd);
    EXPECT_EQ(s.position, 5000);
    uint8_t b = 0;
    ASSERT_EQ(s.Read(&b, 1), 1);
    EXPECT_EQ(b, 'Z');
    s.Seek(0, KStream::FromCurrent);
    EXPECT_EQ(s.position, 5001);
    // Past the end: stops quietly.
    s.Seek(100000, KStream::FromCurrent);
    EXPECT_EQ(s.position, 5001);
}

TEST(KStreamTest, BaseSeekErrors)
{
    SourceStream s("abcdef", true);
    // Set by hand, so that a target of 2 lies behind the position and reading forward cannot reach
    // it.
    s.position = 4;
    ExpectException([&] { s.Seek(2, KStream::FromStart); }, "Service \"backward seek in a stream\" is not implemented.",
                    KException::NotImplemented);
    ExpectException([&] { s.Seek(-1, KStream::FromCurrent); },
                    "Service \"backward seek in a stream\" is not implemented.", KException::NotImplemented);
    ExpectException([&] { s.Seek(0, 3); }, "Invalid seek origin.", KException::BadArgument);
    ExpectException([&] { s.Seek(0, -1); }, "Invalid seek origin.", KException::BadArgument);
    // The refusals come before any byte is read, so the position is unchanged.
    EXPECT_EQ(s.position, 4);
}

TEST(KStreamTest, CopyToStopsAfterTheFirstShortRead)
{
    // The lengths straddle the 4096-byte block: empty, short, exactly one block, exactly two, and
    // two and a bit.
    for (size_t length : {size_t(0), size_t(100), size_t(4096), size_t(8192), size_t(10000)})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        SourceStream source(bytes);
        RecordingStream target;
        source.CopyTo(target);
        EXPECT_EQ(target.data, bytes);
        // A read that returns less than a block ends the copy. 8192 bytes take two full reads and
        // an empty one, 3 in all; 10000 take two full reads and one of 1808, also 3.
        EXPECT_EQ(source.reads, static_cast<int>(length / 4096 + 1));
        for (int32_t c : target.calls)
            EXPECT_GT(c, 0);  // nothing read: no write
    }
}

TEST(KStreamTest, ReadHexAndWriteHex)
{
    SourceStream s(std::vector<uint8_t>{0x00, 0xAB, 0xFF});
    EXPECT_EQ(U8(s.ReadHex(false)), "00ABFF");

    RecordingStream out;
    // Lower-case digits are accepted, and the odd digit at the end has no partner and is dropped.
    out.WriteHex("00abF");
    EXPECT_EQ(out.data, (std::vector<uint8_t>{0x00, 0xAB}));

    // Longer than one chunk.
    std::vector<uint8_t> bytes(300);
    std::string hex;
    for (int i = 0; i < 300; ++i)
    {
        // Wraps at 256, in step with the masking used for the expected digits.
        bytes[i] = static_cast<uint8_t>(i);
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", i & 255);
        hex += pair;
    }
    SourceStream many(bytes);
    EXPECT_EQ(U8(many.ReadHex(false)), hex);
    RecordingStream back;
    back.WriteHex(KString::FromUTF8(hex));
    EXPECT_EQ(back.data, bytes);
}

TEST(KStreamTest, ReadHexFromStartRewinds)
{
    KMemoryStream m;
    const uint8_t bytes[] = {1, 2, 0xEF};
    m.Write(bytes, 3);
    // Writing left the position at the end, so reading from there finds nothing; with true the
    // stream goes back to the start first.
    EXPECT_EQ(U8(m.ReadHex(false)), "");
    EXPECT_EQ(U8(m.ReadHex(true)), "0102EF");
}

TEST(KStreamTest, WriteHexRaisesOnNonDigit)
{
    RecordingStream out;
    // Pairs are converted and written as they come, so an error does not take back earlier bytes:
    // 0A is out before 1G fails.
    ExpectException([&] { out.WriteHex("0A1G"); }, "Invalid character to be converted to a number.",
                    KException::General);
    EXPECT_EQ(out.data, (std::vector<uint8_t>{0x0A}));  // the pair before the bad one
    // Blanks are not skipped; they count as bad digits.
    ExpectException([&] { out.WriteHex(" 1"); }, "Invalid character to be converted to a number.", KException::General);
}

TEST(KStreamTest, ReadTextWidensAndCleans)
{
    SourceStream s(std::vector<uint8_t>{'a', 0, 'b', 9, 13, 1, 31, 0xE9, 10, 'c'});
    KString text = s.ReadText(false);
    // Ten bytes become seven characters: the zero byte turns into a newline, the tab and the
    // newline stay, and 13, 1 and 31 are dropped.
    ASSERT_EQ(text.Length(), 7);
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[1], u'\n');
    EXPECT_EQ(text[2], u'b');
    EXPECT_EQ(text[3], u'\t');
    EXPECT_EQ(text[4], char16_t(0xFFE9));  // sign extended like 8-bit text
    EXPECT_EQ(text[5], u'\n');
    EXPECT_EQ(text[6], u'c');

    SourceStream big(std::string(600, 'x'));
    EXPECT_EQ(big.ReadText(false).Length(), 600);
}

TEST(KStreamTest, RaiseReadErrorAndReadExactly)
{
    ExpectException([] { KStream::RaiseReadError(); }, "Could not read required data from stream.",
                    KException::StreamData);
    SourceStream s("abc");
    char b[4] = {};
    s.ReadExactly(b, 2);
    EXPECT_STREQ(b, "ab");
    // One of the three bytes is left and two are wanted, so the short read raises instead of
    // returning 1.
    ExpectException([&] { s.ReadExactly(b, 2); }, "Could not read required data from stream.", KException::StreamData);
}

TEST(KStreamTest, DispatchStreamWithoutTargetRaises)
{
    class Forward : public KDispatchStream
    {
    public:
        using KDispatchStream::KDispatchStream;
        // Goes through Target(), which raises while no target is set, so a forwarding method needs
        // no null check of its own.
        int32_t Read(void* b, int32_t n) override { return Target().Read(b, n); }
    } f;
    char b[2];
    ExpectException([&] { f.Read(b, 2); }, "Stream has no target stream.", KException::StreamState);
    SourceStream s("xy");
    f.SetTarget(&s);
    EXPECT_EQ(f.Read(b, 2), 2);
    EXPECT_EQ(f.GetTarget(), &s);
}

// ---------------------------------------------------------------- text writer and reader

TEST(KTextWriterTest, Utf16WritesItsByteOrderMarkFirst)
{
    RecordingStream s;
    {
        KTextWriter w(s, "utf-16");
        // The mark goes out during construction, before any text and without waiting for a flush.
        EXPECT_EQ(s.data, (std::vector<uint8_t>{0xFF, 0xFE}));
        w.Write("A");
    }
    // The writer's destructor sent the pending A, low byte first.
    EXPECT_EQ(s.data, (std::vector<uint8_t>{0xFF, 0xFE, 0x41, 0x00}));
}

TEST(KTextWriterTest, PendingBytesGoOutInOneWrite)
{
    RecordingStream s;
    KTextWriter w(s, "utf-8");
    w.Write("ab");
    w.WriteLine(KString::FromUTF16(u"\u00e9"));
    EXPECT_TRUE(s.calls.empty());  // buffered
    w.Flush();
    // Two bytes for "ab", two for the accented letter and one for the newline.
    EXPECT_EQ(s.calls, (std::vector<int32_t>{5}));
    EXPECT_EQ(s.data, (std::vector<uint8_t>{'a', 'b', 0xC3, 0xA9, 10}));
    // Usable after a flush.
    w.Write("z");
    w.Flush();
    EXPECT_EQ(s.data.back(), 'z');
}

TEST(KTextWriterTest, LongTextIsWrittenInBufferSizedBlocks)
{
    RecordingStream s;
    // An empty encoding name is accepted and gives one byte for each of these ASCII letters.
    KTextWriter w(s, "");
    w.Write(KString::FromUTF8(std::string(2500, 'k')));
    w.Flush();
    EXPECT_EQ(s.data.size(), 2500u);
    // The number of blocks is left open; only their upper limit and the total are fixed.
    for (int32_t c : s.calls)
        EXPECT_LE(c, KTextWriter::BufferSize);
}

TEST(KTextWriterTest, DestructorSwallowsAFailingWrite)
{
    class Failing : public KStream
    {
    public:
        void Write(const void*, int32_t) override { KRaise("Error writing to file \"x\". Probably disk full.", 256); }
    } f;
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    // The loss goes unreported here, and code that must know calls Flush itself.
    EXPECT_NO_THROW({
        KTextWriter w(f, "utf-8");
        w.Write("data");
    });
    // This writer is destroyed after a failed Flush, and its destructor has to stay quiet then
    // too.
    KTextWriter w(f, "utf-8");
    w.Write("data");
    EXPECT_THROW(w.Flush(), KException);
}

TEST(KTextWriterTest, UnknownEncodingRaises)
{
    RecordingStream s;
    // The encoding is looked up in the constructor, so no writer exists with an unknown one.
    ExpectException([&] { KTextWriter w(s, "klingon"); }, "No codec found for encoding klingon.", 0);
}

TEST(KTextReaderTest, ReadsLinesThroughTheCodec)
{
    SourceStream s(std::string("first\r\nzw\xC3\xA9i\nlast"));
    KTextReader r(s, "utf-8", 4);  // a small buffer: lines cross refills
    KString line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(U8(line), "first");
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(U8(line), "zw\xC3\xA9i");
    // The last line has no newline and still counts; only the call after it returns false.
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(U8(line), "last");
    EXPECT_FALSE(r.ReadLine(line));
}

TEST(KTextReaderTest, Utf16NeedsItsByteOrderMark)
{
    SourceStream good(std::vector<uint8_t>{0xFF, 0xFE, 'h', 0, 'i', 0, 10, 0});
    KTextReader r(good, "utf-16");
    KString line;
    // The mark selects the byte order and is not part of the first line.
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(U8(line), "hi");

    SourceStream bad(std::vector<uint8_t>{'h', 0, 'i', 0});
    // Without the mark the constructor raises instead of assuming a byte order.
    EXPECT_THROW(KTextReader(bad, "utf-16"), KException);
}

// ---------------------------------------------------------------- console

TEST(KConsoleStreamTest, WritesAndReadsItsHandlesAndNeverClosesThem)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    std::fputs("line one\r\nsecond\nxyz", in);
    // C requires a positioning call between writing and reading on one handle, and the reads have
    // to begin at the first byte.
    std::rewind(in);
    {
        KConsoleStream c(in, out);
        EXPECT_TRUE(c.IsOpen());
        EXPECT_EQ(U8(c.GetPath()), "");
        char b[64];
        EXPECT_EQ(c.ReadLine(b, sizeof b), 0);
        EXPECT_STREQ(b, "line one");
        EXPECT_EQ(c.ReadLine(b, sizeof b), 0);
        EXPECT_STREQ(b, "second");
        // Ten bytes are asked for and three are left; this short read brings the stream to its
        // end.
        EXPECT_EQ(c.Read(b, 10), 3);
        EXPECT_EQ(std::string(b, 3), "xyz");
        EXPECT_TRUE(c.IsEndOfStream());
        // Same code as in the base class: 2 when there was nothing left to read, with the buffer
        // set to an empty string.
        EXPECT_EQ(c.ReadLine(b, sizeof b), 2);
        EXPECT_STREQ(b, "");

        c.Write("ab", 2);
        c.WriteString(KString::FromUTF16(u"\u00e9"));
        c.WriteLine("!");
        c.Close();  // forgets the handles only
        EXPECT_FALSE(c.IsOpen());
    }
    // Both handles still work after the stream is gone.
    EXPECT_EQ(std::fputs("+", out), 1);
    // Flushes the pending output and goes back to the start, so the text from the stream and the
    // later "+" are read as one sequence.
    std::rewind(out);
    char text[32] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, out);
    EXPECT_EQ(std::string(text, n), "ab\xC3\xA9!\n+");
    std::fclose(in);
    std::fclose(out);
}

TEST(KConsoleStreamTest, DefaultIsOverTheStandardHandles)
{
    {
        KConsoleStream c;
        EXPECT_TRUE(c.IsOpen());
    }
    // stdout is still open after the stream's destruction.
    EXPECT_NE(std::fflush(stdout), EOF);
}

// ---------------------------------------------------------------- decoder input

TEST(KStreamDecoderInputTest, ReadPeekAndSeek)
{
    KMemoryStream m;
    m.Write("0123456789", 10);
    // Writing left the position at 10; without this step the decoder input would begin at the end.
    m.Seek(0, KStream::FromStart);
    KStreamDecoderInput input(m);
    EXPECT_EQ(input.GetLength(), 10);
    char b[8] = {};
    EXPECT_EQ(input.RawPeek(b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "012");
    // Starts at 0 again, which shows that the peek put the position back.
    EXPECT_EQ(input.RawRead(b, 4), 4);
    EXPECT_EQ(std::string(b, 4), "0123");
    EXPECT_EQ(input.RawSeek(8), 8);
    // Position 8 of 10 leaves two bytes for a request of eight.
    EXPECT_EQ(input.RawRead(b, 8), 2);
    EXPECT_EQ(input.RawSeek(50), 10);  // clamped by the memory stream
}

TEST(KStreamDecoderInputTest, StreamErrorsBecomeMinusOne)
{
    SourceStream forwardOnly("abcdef");  // no size, no position, no backward seek
    KStreamDecoderInput input(forwardOnly);
    EXPECT_EQ(input.GetLength(), -1);
    char b[4];
    // A peek has to return to where it began, which this stream cannot do, so it fails even though
    // the bytes could be read.
    EXPECT_EQ(input.RawPeek(b, 2), -1);
    EXPECT_EQ(input.RawSeek(1), -1);
    KStream nothing;
    KStreamDecoderInput none(nothing);
    // The base Read raises NotImplemented; the adapter turns the exception into -1, so the caller
    // has only a return value to check.
    EXPECT_EQ(none.RawRead(b, 2), -1);
}

TEST(KStreamTest, ReadTextLineReadsLinesOfAnyLength)
{
    // 255 bytes fill ReadLine's buffer exactly (the cut case); 600 need three pieces.
    const std::string exact(255, 'e');
    // 600 = 255 + 255 + 90. The exact line is cut after 255 bytes with its newline still unread,
    // and the empty piece that follows must finish that line rather than count as another.
    const std::string longLine(600, 'x');
    SourceStream s("first\r\n" + exact + "\n" + longLine + "\n\n\xE9nd");
    // The empty entry is the line between two newlines in a row, which must not be taken for the
    // end of the data.
    const std::vector<std::string> expected = {"first", exact, longLine, ""};
    KString line;
    for (const std::string& text : expected)
    {
        ASSERT_TRUE(KStream::ReadTextLine(s, line));
        EXPECT_EQ(U8(line), text);
    }
    // The last line ends with the data; bytes are widened as 8-bit text.
    ASSERT_TRUE(KStream::ReadTextLine(s, line));
    EXPECT_EQ(line.Length(), 3);
    // The byte E9 is negative as a signed char, and widening it to 16 bits extends the sign.
    EXPECT_EQ(line.CharAt(0), char16_t(0xFFE9));
    EXPECT_FALSE(KStream::ReadTextLine(s, line));
    // The text of the previous line is cleared when nothing is left.
    EXPECT_TRUE(line.IsEmpty());
}
