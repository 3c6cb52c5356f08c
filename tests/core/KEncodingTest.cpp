/*
 * Runs the text codecs in three ways: whole blocks through Decode and Encode, streams through
 * ByteSource and ByteSink, and lines through DecodeLine and WriteLine. An in-memory stream takes
 * the place of a real one; its chunk limit and the buffer size of the source decide where refills
 * cut the data, and the lines that come out must not depend on those cuts. The helpers at the top
 * turn library strings and buffers into standard containers that can be compared and printed.
 * Codecs are shared objects and are compared by address. The indexes behind them are shared too,
 * so a test that clears them relies on the next use to build them again.
 */
#include "core/KEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/KException.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// A byte stream over memory. Reads deliver at most `chunk` bytes each (to
// force refills at every position); writes are recorded one call at a time.
class MemoryStream : public KEncoding::ByteStream
{
public:
    // The default chunk is larger than any data used here, so such a stream is limited only by the
    // request and by what is left.
    explicit MemoryStream(Bytes bytes = {}, int chunk = 1 << 30) : data(std::move(bytes)), chunk(chunk) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        ++reads;
        // The smallest of request, chunk and remainder wins, so a short read does not mean the end
        // of the data. With 6 bytes, position 4 and a request for 4, n is 2.
        int32_t n = std::min<int32_t>({count, chunk, static_cast<int32_t>(data.size() - position)});
        // Only 0 tells the caller that the data has ended. The position stays put, so later reads
        // answer 0 as well until a Write appends more.
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
        position += static_cast<size_t>(n);
        return n;
    }
    void Write(const void* bytes, int32_t count) override
    {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        // data shows what was written, writes shows where the sink cut it. Both are needed to test
        // that a character is not split between two calls.
        writes.emplace_back(b, b + count);
        data.insert(data.end(), b, b + count);
    }

    Bytes data;
    // Offset of the next byte to hand out. Tests compare it with the expected count to see how
    // much a decoder or ReadHeader has really taken.
    size_t position = 0;
    int chunk;
    int reads = 0;
    std::vector<Bytes> writes;
};

std::u16string Units(const KString& s) { return s.ToU16String(); }

// The length is passed along, so the text may hold lone surrogates or be empty without relying on
// a terminator.
KString Text(std::u16string units) { return KString::FromUTF16(units.data(), static_cast<int>(units.size())); }

// The empty buffer is handled apart, so no range is built from a pointer that may have nothing
// behind it.
Bytes BytesOf(const KByteBufferRef& b) { return b.Size() ? Bytes(b.Data(), b.Data() + b.Size()) : Bytes(); }

KString Decode(const KEncoding::Codec& codec, const Bytes& bytes)
{
    // For an empty vector data() may be null while the size is 0; the codec has to accept that
    // pair and give an empty text.
    return codec.Decode(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// All lines DecodeLine gives, until it answers false.
std::vector<std::u16string> Lines(const KEncoding::Codec& codec, const Bytes& bytes, int bufferSize, int chunk)
{
    MemoryStream stream(bytes, chunk);
    KEncoding::ByteSource source(&stream, bufferSize);
    std::vector<std::u16string> lines;
    // Starts with text in it, so the check after the loop shows that DecodeLine clears the line
    // when it answers false, even if it gave no line before.
    KString line("stale");
    while (codec.DecodeLine(source, line))
    {
        lines.push_back(Units(line));
        // A line uses up at least one byte, so 3 bytes can give 3 lines at most. The loop is cut
        // at the fifth, which makes the comparison fail instead of running on forever.
        if (lines.size() > bytes.size() + 1)
            break;  // a line per call at most: anything more is a loop
    }
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

std::string Hex(const Bytes& b)
{
    std::string s;
    // Two digits, the space and the terminator fill the four characters exactly.
    char t[4];
    for (uint8_t x : b)
    {
        std::snprintf(t, sizeof t, "%02X ", x);
        s += t;
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------- finding codecs

TEST(KEncoding, FindCodecByName)
{
    // Letter case does not matter, and both UTF names work with or without the hyphen. An alias
    // such as LATIN2 leads to a codec that reports its own name, not the one asked for.
    EXPECT_EQ(&KEncoding::FindCodec(KString("UTF-8")), &KEncoding::UTF8());
    EXPECT_EQ(&KEncoding::FindCodec(KString("utf8")), &KEncoding::UTF8());
    EXPECT_EQ(&KEncoding::FindCodec(KString::FromAscii("Utf-8")), &KEncoding::UTF8());
    EXPECT_EQ(&KEncoding::FindCodec(KString("UTF16")), &KEncoding::UTF16());
    EXPECT_EQ(&KEncoding::FindCodec(KString("utf-16")), &KEncoding::UTF16());
    EXPECT_EQ(&KEncoding::FindCodec(KString("")), &KEncoding::ASCII());
    EXPECT_EQ(KEncoding::FindCodec(KString("LATIN2")).Name(), KString("ISO-8859-2"));
    EXPECT_EQ(KEncoding::ASCII().Name(), KString("ascii"));
    EXPECT_EQ(KEncoding::UTF8().Name(), KString("utf8"));
    EXPECT_EQ(KEncoding::UTF16().Name(), KString("utf16"));
}

TEST(KEncoding, UnknownNamesRaise)
{
    // These are near misses: the whole name must match, so a trailing space, an extra letter or an
    // underscore in place of the hyphen is not forgiven. "ascii" is refused as well, although
    // ASCII() reports it as its name.
    for (const char* name : {"ascii", "utf-32", "utf_8", "latin2 ", "UTF-8x", "x"})
    {
        // EXPECT_THROW would check only the type; catching by hand also gives access to the
        // message and the code.
        try
        {
            KEncoding::FindCodec(KString(name));
            ADD_FAILURE() << name << " was found";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage(), KString("No codec found for encoding ") + KString(name) + KString(".")) << name;
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

TEST(KEncoding, IndexesBuildAgainAfterShutDownClearsThem)
{
    KEncoding::FindCodec(KString("latin2"));
    KEncoding::FindCodec(KString("windows-1252")).Encode(KString::FromChar(0x20AC), false);
    EXPECT_EQ(KEncoding::CodePage(18).IndexSize(), 128);
    KEncoding::ClearIndexes();
    // The size drops to 0 at once and is back at 128 only after the codec has been used again
    // below, so building is left to the next use.
    EXPECT_EQ(KEncoding::CodePage(18).IndexSize(), 0);
    EXPECT_EQ(KEncoding::FindCodec(KString("Latin2")).Name(), KString("ISO-8859-2"));
    // The euro sign is byte 0x80 in windows-1252. The right byte shows that the new index has the
    // right content, not just the right size.
    EXPECT_EQ(BytesOf(KEncoding::FindCodec(KString("cp1252")).Encode(KString::FromChar(0x20AC), false)), Bytes{0x80});
    EXPECT_EQ(KEncoding::CodePage(18).IndexSize(), 128);
}

TEST(KEncoding, FirstUseFromManyThreadsBuildsEachIndexOnce)
{
    for (int round = 0; round < 10; ++round)
    {
        // No worker is running at this point, because the previous round joined its threads before
        // it ended. The indexes are empty again, so each round repeats the race for the first
        // build.
        KEncoding::ClearIndexes();
        // Holds the threads back until all six have been started, so that their first lookups fall
        // close together.
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                // KOI8-RU is an alias and the codec found calls itself KOI8-U. Both the lookup and
                // the encoding after it run against indexes that have just been cleared.
                const KEncoding::Codec& c = KEncoding::FindCodec(KString("KOI8-RU"));
                if (c.Name() != KString("KOI8-U"))
                    ++wrong;
                // U+0401 (Cyrillic capital IO) is byte 0xB3 in KOI8-U.
                if (BytesOf(c.Encode(KString::FromChar(0x0401), false)) != Bytes{0xB3})
                    ++wrong;
            });
        go = true;
        for (auto& th : threads)
            th.join();
        // Read after the joins, when no thread can still add to it. The workers only count, and
        // the main thread does the reporting.
        EXPECT_EQ(wrong.load(), 0);
    }
}

// ---------------------------------------------------------------- UTF-8

TEST(KEncoding, UTF8DecodesBlocks)
{
    struct Case
    {
        Bytes bytes;
        std::u16string text;
        const char* why;
    };
    // Two kinds of bad input are told apart. A sequence broken in form gives U+0001: in E2 82 41
    // 42 the lead asks for three bytes, 41 does not fit and is used up, and decoding goes on at
    // 42. A sequence with the right form but a forbidden value gives one U+FFFD for the whole
    // sequence: C0 AF carries the bits of 0x2F, which belong in a single byte.
    const Case cases[] = {
        {{0xC3, 0xA9}, u"\u00E9", "two bytes"},
        {{0xE2, 0x82, 0xAC}, u"\u20AC", "three bytes"},
        {{0xF0, 0x9F, 0x98, 0x80}, u"\xD83D\xDE00", "four bytes become a surrogate pair"},
        {{0xF4, 0x8F, 0xBF, 0xBF}, u"\xDBFF\xDFFF", "the last code point"},
        {{0xC3, 0x41}, u"\u0001", "a broken sequence is U+0001 and the 41 is consumed"},
        {{0xE2, 0x82, 0x41, 0x42}, u"\u0001B", "broken after two bytes"},
        {{0xC3, 0xC3, 0xA9}, u"\u0001", "the second lead byte ends the first sequence and is consumed"},
        {{0xEF, 0xBB, 0xBF, 0x41}, u"A", "a byte-order mark is dropped"},
        {{0x41, 0xEF, 0xBB, 0xBF, 0x42}, u"AB", "U+FEFF is dropped anywhere"},
        {{0x80, 0x41, 0xBF}, u"A", "stray continuation bytes are skipped"},
        {{0xF8, 0x41, 0xFC, 0xFE, 0xFF}, u"A", "F8..FF are skipped"},
        {{0x41, 0x00, 0x42}, u"A", "a zero byte ends the text"},
        {{0x41, 0xE2, 0x82}, u"A", "an incomplete sequence at the end is dropped"},
        {{0xF0, 0x9F}, u"", "an incomplete four-byte sequence"},
        {{}, u"", "nothing"},
        // Disguised forms become U+FFFD so that no '/', '.' or NUL slips through.
        {{0xC0, 0xAF}, u"\uFFFD", "overlong '/'"},
        {{0xC0, 0x80, 0x41}, u"\uFFFDA", "overlong NUL"},
        {{0xE0, 0x80, 0xAE}, u"\uFFFD", "overlong '.' in three bytes"},
        {{0xF0, 0x80, 0x80, 0xAF}, u"\uFFFD", "overlong '/' in four bytes"},
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, u"\uFFFD\uFFFD", "encoded surrogates"},
        {{0xF4, 0x90, 0x80, 0x80}, u"\uFFFD", "beyond U+10FFFF"},
        {{0xF7, 0xBF, 0xBF, 0xBF}, u"\uFFFD", "the largest three-bit lead"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(Decode(KEncoding::UTF8(), c.bytes)), c.text) << c.why;
}

TEST(KEncoding, UTF8EncodesText)
{
    struct Case
    {
        std::u16string text;
        Bytes bytes;
        const char* why;
    };
    // Surrogates that do not form a high and low pair vanish without a replacement character. For
    // the pair D83D DE00 the code point is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence F0 9F
    // 98 80. The row of limits sets the last value of one length beside the first of the next,
    // such as 7F and 80.
    const Case cases[] = {
        {u"\xD83D\xDE00\u0041", {0xF0, 0x9F, 0x98, 0x80, 0x41}, "a surrogate pair is one code point"},
        {u"\xDC00", {}, "a lone low surrogate is dropped"},
        {u"\xD83D", {}, "a lone high surrogate is dropped"},
        {u"\xD83D\u0041", {0x41}, "a high surrogate without its low one"},
        {u"\xDE00\xD83D", {}, "a pair in the wrong order"},
        {u"\u007F\u0080\u07FF\u0800\uFFFF",
         {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF},
         "limits"},
        {u"\u00E9\u20AC", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, "two and three bytes"},
        {u"", {}, "nothing"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Hex(BytesOf(KEncoding::UTF8().Encode(Text(c.text), false))), Hex(c.bytes)) << c.why;
        MemoryStream out;
        KEncoding::ByteSink sink(&out, 1024);
        KEncoding::UTF8().EncodeTo(sink, Text(c.text));
        // Short output stays pending in a buffer of 1024 bytes, so without this call the stream
        // would still be empty.
        sink.Flush();
        EXPECT_EQ(Hex(out.data), Hex(c.bytes)) << c.why << " (EncodeTo)";
    }
    // A literal's bytes are read sign-extended, as everywhere else.
    EXPECT_EQ(BytesOf(KEncoding::UTF8().Encode(KString("\xE9"), false)), (Bytes{0xEF, 0xBF, 0xA9}));
    // With the terminator flag a zero byte follows.
    EXPECT_EQ(BytesOf(KEncoding::UTF8().Encode(KString("ab"), true)), (Bytes{0x61, 0x62, 0x00}));
    // The terminator counts towards the size of the buffer: U+00E9 gives three bytes with the flag
    // and two without it.
    EXPECT_EQ(BytesOf(KString::FromChar(0x00E9).ToUTF8Bytes(true)), (Bytes{0xC3, 0xA9, 0x00}));
    EXPECT_EQ(BytesOf(KString::FromChar(0x00E9).ToUTF8Bytes(false)), (Bytes{0xC3, 0xA9}));
}

TEST(KEncoding, UTF8RoundTripsRandomText)
{
    // The output of mt19937 for a given seed is laid down by the standard, and the code takes
    // remainders instead of using a distribution, so a failing round comes up again on the next
    // run.
    std::mt19937 random(20131207);
    for (int round = 0; round < 500; ++round)
    {
        std::u16string text;
        int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i)
        {
            // There is one case for each encoded length: 1 to 7F, 80 to 7FF, 800 to FFFF and 10000
            // to 10FFFF. Zero is left out because it would end the text in Decode.
            uint32_t cp;
            switch (random() % 4)
            {
            case 0: cp = 1 + random() % 0x7F; break;
            case 1: cp = 0x80 + random() % 0x780; break;
            case 2: cp = 0x800 + random() % 0xF800; break;
            default: cp = 0x10000 + random() % 0x100000; break;
            }
            // These values would not survive the round trip: Encode drops a lone surrogate and
            // Decode drops U+FEFF. A plain letter takes their place.
            if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF)
                cp = 'x';
            if (cp > 0xFFFF)
            {
                // For 0x1F600 the offset is 0xF600; its upper ten bits, 0x3D, give D83D and its
                // lower ten, 0x200, give DE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            }
            else
                text.push_back(static_cast<char16_t>(cp));
        }
        KByteBufferRef bytes = KEncoding::UTF8().Encode(Text(text), false);
        ASSERT_EQ(Units(KEncoding::UTF8().Decode(bytes)), text);
    }
}

// ---------------------------------------------------------------- ASCII and UTF-16

TEST(KEncoding, ASCIICodec)
{
    // Bytes are sign-extended; a zero byte ends the text.
    EXPECT_EQ(Units(Decode(KEncoding::ASCII(), {0x41, 0xE9, 0x80, 0x00, 0x42})),
              (std::u16string{u'A', 0xFFE9, 0xFF80}));
    // Encode writes plain bytes (base letters first); EncodeTo only the low bytes.
    EXPECT_EQ(BytesOf(KEncoding::ASCII().Encode(Text(u"\u00E9t\u00E9"), true)), (Bytes{'e', 't', 'e', 0}));
    MemoryStream out;
    KEncoding::ByteSink sink(&out, 16);
    // U+0141 loses its high byte and comes out as 0x41, while U+00E9 comes out as 0xE9. Encode
    // above turned the same U+00E9 into the letter e, so the two ways of writing are not
    // interchangeable.
    KEncoding::ASCII().EncodeTo(sink, Text(u"\u00E9\u0141"));
    sink.Flush();
    EXPECT_EQ(out.data, (Bytes{0xE9, 0x41}));
}

TEST(KEncoding, UTF16Codec)
{
    // Units are read low byte first: 41 00 is U+0041, and 3D D8 00 DE is the pair D83D DE00. The
    // seventh byte has no partner.
    EXPECT_EQ(Units(Decode(KEncoding::UTF16(), {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x43})), u"A\xD83D\xDE00")
        << "an odd last byte is ignored";
    EXPECT_EQ(Units(Decode(KEncoding::UTF16(), {0x41, 0x00, 0x00, 0x00, 0x42, 0x00})), u"A")
        << "a zero unit ends the text";
    // The terminator is a whole unit here, so two zero bytes follow the text.
    EXPECT_EQ(BytesOf(KEncoding::UTF16().Encode(Text(u"A\u20AC"), true)), (Bytes{0x41, 0x00, 0xAC, 0x20, 0x00, 0x00}));
    // The byte 0xE9 is sign-extended to the unit 0xFFE9, which is written as E9 FF.
    EXPECT_EQ(BytesOf(KEncoding::UTF16().Encode(KString("\xE9"), false)), (Bytes{0xE9, 0xFF})) << "literal widened";

    // The encoded bytes outlive the string they came from.
    KByteBufferRef kept;
    {
        KString text = KString::FromAscii("temporary");
        text.AppendChar(0x20AC);
        kept = KEncoding::UTF16().Encode(text, false);
    }
    // The string is gone by now, and a buffer that merely pointed into it would dangle. Ownership
    // is checked first, then the bytes are read.
    EXPECT_TRUE(kept.IsOwned());
    EXPECT_EQ(Units(KEncoding::UTF16().Decode(kept)), u"temporary\u20AC");
}

TEST(KEncoding, UTF16HeaderAndLines)
{
    MemoryStream out;
    // The header goes straight to the stream and not through the sink, so it has to be written
    // before the sink sends its first bytes; otherwise the mark would land behind the text.
    KEncoding::UTF16().WriteHeader(out);
    KEncoding::ByteSink sink(&out, 1024);
    KEncoding::UTF16().EncodeTo(sink, KString("A"));
    sink.Flush();
    EXPECT_EQ(out.data, (Bytes{0xFF, 0xFE, 0x41, 0x00}));

    MemoryStream lines;
    KEncoding::ByteSink lineSink(&lines, 1024);
    // One sink may serve several codecs in turn. The line feed has the width of the codec that
    // writes it, 0A 00 for UTF-16 and 0A for UTF-8, and no carriage return is added.
    KEncoding::UTF16().WriteLine(lineSink, KString("ab"));
    KEncoding::UTF8().WriteLine(lineSink, KString("c"));
    lineSink.Flush();
    EXPECT_EQ(lines.data, (Bytes{0x61, 0x00, 0x62, 0x00, 0x0A, 0x00, 0x63, 0x0A}));

    // The other codecs have no header: nothing is written or read.
    MemoryStream none({0x41, 0x42});
    KEncoding::UTF8().WriteHeader(none);
    KEncoding::UTF8().ReadHeader(none);
    KEncoding::FindCodec(KString("latin2")).ReadHeader(none);
    EXPECT_EQ(none.position, 0u);
    EXPECT_EQ(none.data.size(), 2u);
}

TEST(KEncoding, UTF16ReadHeaderChecksTheMark)
{
    MemoryStream good({0xFF, 0xFE, 0x41, 0x00});
    KEncoding::UTF16().ReadHeader(good);
    // Just the two bytes of the mark are taken, so the stream stands at the first character.
    EXPECT_EQ(good.position, 2u);

    struct Case
    {
        Bytes bytes;
        const char* message;
        int code;
    };
    // Two bytes that are not FF FE are a wrong mark with code 0; fewer than two bytes are missing
    // data with code 256. EF BB BF is long enough, so it falls into the first group, and FF alone
    // into the second.
    const Case cases[] = {
        {{0xFE, 0xFF}, "Invalid UTF8 header.", 0},
        {{0xEF, 0xBB, 0xBF}, "Invalid UTF8 header.", 0},
        {{0xFF}, "Could not read required data from stream.", 256},
        {{}, "Could not read required data from stream.", 256},
    };
    for (const Case& c : cases)
    {
        MemoryStream in(c.bytes);
        try
        {
            KEncoding::UTF16().ReadHeader(in);
            ADD_FAILURE() << "accepted " << Hex(c.bytes);
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage(), KString(c.message)) << Hex(c.bytes);
            EXPECT_EQ(e.GetCode(), c.code);
        }
    }
}

// ---------------------------------------------------------------- sources and sinks

TEST(KEncoding, ByteSourceRefillKeepsUnreadBytes)
{
    MemoryStream stream({'a', 'b', 'c', 'd', 'e', 'f'});
    KEncoding::ByteSource source(&stream, 4);
    // The argument is the least number of unread bytes wanted, not the number to read. Asking for
    // 1 fills all four places of the buffer.
    source.Refill(1);
    EXPECT_EQ(source.end, 4);
    EXPECT_EQ(source.position, 0);
    // Plays the part of a decoder that has used a, b and c, which leaves one unread byte between
    // position and end.
    source.position = 3;
    source.Refill(2);  // 'd' moves to the front, 'e' and 'f' follow
    EXPECT_EQ(source.position, 0);
    // One byte kept and two new ones make 3; the fourth place stays free because the stream has
    // run out.
    EXPECT_EQ(source.end, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(source.buffer), 3), "def");
    source.Refill(3);  // enough already: no read
    source.position = 3;
    // Nothing is unread and the stream is used up, so even one byte cannot be supplied. Refill
    // reports that with an exception, not with a short buffer.
    try
    {
        source.Refill(1);
        ADD_FAILURE() << "no exception at the end of the data";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("No more data in source stream."));
        EXPECT_EQ(e.GetCode(), 256);
    }
}

TEST(KEncoding, ByteSinkWritesWhenACharacterWouldNotFit)
{
    {
        MemoryStream out;
        KEncoding::ByteSink sink(&out, 4);
        // After two characters three of the four places are taken. The euro sign needs three more,
        // so the sink sends the first three bytes and then keeps the euro sign pending.
        KEncoding::UTF8().EncodeTo(sink, Text(u"a\u00E9\u20AC"));  // 1 + 2 + 3 bytes
        ASSERT_EQ(out.writes.size(), 1u);
        EXPECT_EQ(out.writes[0], (Bytes{0x61, 0xC3, 0xA9}));  // the euro sign never splits
        sink.Flush();
        ASSERT_EQ(out.writes.size(), 2u);
        EXPECT_EQ(out.writes[1], (Bytes{0xE2, 0x82, 0xAC}));
        // Flush also lets go of the stream, so it is the last call on a sink and not a checkpoint
        // between two texts.
        EXPECT_EQ(sink.pending, 0);
        EXPECT_EQ(sink.stream, nullptr);
    }
    {
        MemoryStream out;
        KEncoding::ByteSink sink(&out, 3);
        KEncoding::UTF16().EncodeTo(sink, KString("AB"));
        ASSERT_EQ(out.writes.size(), 1u);  // one byte free is not enough for a unit
        EXPECT_EQ(out.writes[0], (Bytes{0x41, 0x00}));
        sink.Flush();
        EXPECT_EQ(out.data, (Bytes{0x41, 0x00, 0x42, 0x00}));
    }
    {
        // A character longer than the whole buffer is written in one piece.
        MemoryStream out;
        KEncoding::ByteSink sink(&out, 1);
        // The pending x has to go out before the four bytes that bypass the one-byte buffer, or
        // the order would be lost.
        KEncoding::UTF8().EncodeTo(sink, Text(u"x\xD83D\xDE00y"));
        sink.Flush();
        EXPECT_EQ(out.data, (Bytes{'x', 0xF0, 0x9F, 0x98, 0x80, 'y'}));
    }
    {
        // After Flush the sink is detached: writing more is an error, not a crash.
        MemoryStream out;
        KEncoding::ByteSink sink(&out, 8);
        KEncoding::UTF8().EncodeTo(sink, KString("ok"));
        sink.Flush();
        EXPECT_THROW(KEncoding::UTF8().EncodeTo(sink, KString("late")), KException);
        // The refused text has left no byte behind.
        EXPECT_EQ(out.data, (Bytes{'o', 'k'}));
    }
}

// ---------------------------------------------------------------- line by line

TEST(KEncoding, DecodeLineSplitsAtLineFeedsAndDropsCarriageReturns)
{
    struct Case
    {
        // Held as a std::string so that the case with the zero byte can state its length of 3; a
        // plain literal would end at the zero.
        std::string bytes;
        std::vector<std::u16string> lines;
        const char* why;
    };
    // Data without a final line feed still gives a last line if a character is left over, so
    // "ab\ncd" and "ab\ncd\n" both give two lines. A lone CR leaves no character and so gives no
    // line.
    const Case cases[] = {
        {"ab\r\ncd", {u"ab", u"cd"}, "CRLF, then a last line without a line feed"},
        {"ab\ncd\n", {u"ab", u"cd"}, "LF"},
        {"a\rb\r\n", {u"ab"}, "a CR anywhere is dropped"},
        {"ab\r", {u"ab"}, "a CR at the end of the data"},
        {"\r", {}, "only a CR: no line"},
        {"\n\n", {u"", u""}, "empty lines"},
        {"\r\n\r\nx", {u"", u"", u"x"}, "empty CRLF lines"},
        {"", {}, "no data"},
        {std::string("a\0b", 3), {u"a", u"b"}, "a zero byte ends a line"},
    };
    // In these three codecs CR, LF and plain letters are the same single bytes, so they can share
    // one table. UTF-16 needs two bytes for each of them and is tested apart.
    const KEncoding::Codec* codecs[] = {&KEncoding::UTF8(), &KEncoding::ASCII(),
                                        &KEncoding::FindCodec(KString("windows-1252"))};
    // A buffer or chunk of 1 puts a refill between any two bytes, while 1024 with an unlimited
    // chunk has all the data at hand from the start. The 9 cases must give the same lines in all
    // 45 combinations.
    for (const Case& c : cases)
        for (const KEncoding::Codec* codec : codecs)
            for (int bufferSize : {1, 2, 3, 5, 1024})
                for (int chunk : {1, 2, 1 << 30})
                {
                    Bytes bytes(c.bytes.begin(), c.bytes.end());
                    EXPECT_EQ(Lines(*codec, bytes, bufferSize, chunk), c.lines)
                        << c.why << " / " << codec->Name().ToUTF8() << " buffer " << bufferSize << " chunk " << chunk;
                }
}

TEST(KEncoding, DecodeLineHandlesACarriageReturnLineFeedSplitAcrossRefills)
{
    // A three-byte buffer ends right after the CR; the LF arrives with the next refill.
    Bytes bytes{'a', 'b', '\r', '\n', 'c', 'd'};
    MemoryStream stream(bytes);
    KEncoding::ByteSource source(&stream, 3);
    KString line;
    ASSERT_TRUE(KEncoding::UTF8().DecodeLine(source, line));
    EXPECT_EQ(Units(line), u"ab");
    // If the late LF were taken for a line end of its own, an empty line would show up here in
    // place of "cd".
    ASSERT_TRUE(KEncoding::UTF8().DecodeLine(source, line));
    EXPECT_EQ(Units(line), u"cd");
    // "cd" had no line feed after it, yet it was given as a line; the end is reported only by the
    // call after it.
    EXPECT_FALSE(KEncoding::UTF8().DecodeLine(source, line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(KEncoding::UTF8().DecodeLine(source, line));  // and stays at the end
}

TEST(KEncoding, DecodeLineKeepsMultiByteCharactersAcrossRefills)
{
    // U+00E9, U+20AC and U+1F600 with the line end after them, cut at every place.
    Bytes utf8{0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x0D, 0x0A, 0x41};
    // The same text in units, low byte first. The single 0x42 at the end is half a unit and must
    // become neither a character nor a line.
    Bytes utf16{0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x0D, 0x00, 0x0A, 0x00, 0x41, 0x00, 0x42};
    const std::vector<std::u16string> expected{u"\u00E9\u20AC\xD83D\xDE00", u"A"};
    // The UTF-8 form has 12 bytes, so the largest buffer holds all of it and the smaller ones cut
    // inside characters. Even a one-byte buffer, too small for a single UTF-16 unit, has to give
    // the same lines.
    for (int bufferSize = 1; bufferSize <= 13; ++bufferSize)
        for (int chunk : {1, 2, 3, 1 << 30})
        {
            EXPECT_EQ(Lines(KEncoding::UTF8(), utf8, bufferSize, chunk), expected) << bufferSize << "/" << chunk;
            EXPECT_EQ(Lines(KEncoding::UTF16(), utf16, bufferSize, chunk), expected) << bufferSize << "/" << chunk;
        }
    // Decoded values, not bytes, end UTF-8 lines: a broken sequence swallows the LF.
    EXPECT_EQ(Lines(KEncoding::UTF8(), {0x61, 0xC3, 0x0A, 0x62}, 1024, 1024),
              (std::vector<std::u16string>{u"a\u0001b"}));
    // DecodeLine drops the byte-order mark just as Decode does, so it does not become the first
    // character of the line.
    EXPECT_EQ(Lines(KEncoding::UTF8(), {0xEF, 0xBB, 0xBF, 0x61, 0x0A}, 1024, 1024),
              (std::vector<std::u16string>{u"a"}));
    // UTF-16 line ends are whole units: 0x0A as a high byte ends nothing.
    EXPECT_EQ(Lines(KEncoding::UTF16(), {0x00, 0x0A, 0x0A, 0x00}, 1024, 1024),
              (std::vector<std::u16string>{u"\u0A00"}));
}

TEST(KEncoding, DecodeLineOnAOneByteSourceReadsNothingBeyondTheLine)
{
    // The HTTP reply header is read this way; the body must stay in the stream.
    Bytes bytes{'H', 'T', '\r', '\n', '\r', '\n', 'B', 'O', 'D', 'Y'};
    MemoryStream stream(bytes);
    // With room for one byte the source cannot fetch anything ahead of the decoder. A larger
    // buffer would pull part of the body out of the stream along with the header.
    KEncoding::ByteSource source(&stream, 1);
    KString line;
    ASSERT_TRUE(KEncoding::UTF8().DecodeLine(source, line));
    EXPECT_EQ(Units(line), u"HT");
    ASSERT_TRUE(KEncoding::UTF8().DecodeLine(source, line));
    EXPECT_TRUE(line.IsEmpty());
    // "HT", its CRLF and the CRLF of the empty line are 2 + 2 + 2 bytes, so BODY starts at offset
    // 6.
    EXPECT_EQ(stream.position, 6u);
    EXPECT_EQ(source.Available(), 0);
}

TEST(KEncoding, DecodeLineMapsBytesThroughTheCodePage)
{
    Bytes bytes{0x80, 0x41, 0x0D, 0x0A, 0x81, 0xE9};
    // ISO-8859-1 is decoded here as windows-1252 would be: 0x80 is the euro sign, and 0x81, which
    // has no character, becomes U+FFFD.
    EXPECT_EQ(Lines(KEncoding::FindCodec(KString("ISO-8859-1")), bytes, 2, 1),
              (std::vector<std::u16string>{u"\u20ACA", u"\uFFFD\u00E9"}));
    // ASCII has no table and sign-extends the same bytes, so 0x80 becomes FF80 and 0xE9 becomes
    // FFE9.
    EXPECT_EQ(Lines(KEncoding::ASCII(), bytes, 2, 1), (std::vector<std::u16string>{{0xFF80, u'A'}, {0xFF81, 0xFFE9}}));
}

TEST(KEncoding, RandomBytesNeverBreakTheDecoders)
{
    // Every codec over random blocks and random refill patterns: no crash, no
    // read outside a buffer (the sanitizer build checks), and outputs that
    // keep the rules: no zero in a text, no line end inside a line, and only
    // paired surrogates out of UTF-8.
    std::mt19937 random(4242);
    const KEncoding::Codec* codecs[] = {&KEncoding::UTF8(),
                                        &KEncoding::UTF16(),
                                        &KEncoding::ASCII(),
                                        &KEncoding::FindCodec(KString("KOI8-U")),
                                        &KEncoding::FindCodec(KString("ISO-8859-8")),
                                        &KEncoding::FindCodec(KString("roman8"))};
    // True when each high surrogate is followed at once by a low one and no low one stands alone.
    // D83D DE00 passes; D83D 0041 and DE00 D83D fail.
    auto pairedSurrogates = [](const std::u16string& s) {
        for (size_t i = 0; i < s.size(); ++i)
        {
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF)
            {
                if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                    return false;
                // Steps over the low half just checked; the next turn would otherwise take it for
                // a lone one.
                ++i;
            }
            else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF)
                return false;
        }
        return true;
    };
    for (int round = 0; round < 3000; ++round)
    {
        // Lengths run from 0 to 47, so an empty block can come up too.
        Bytes bytes(random() % 48);
        for (uint8_t& b : bytes)
        {
            // Bias towards the interesting bytes: leads, continuations, CR, LF, 0.
            static const uint8_t special[] = {0x00, 0x0A, 0x0D, 0x80, 0xBF, 0xC0, 0xC3,
                                              0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0xFF};
            // About a third of the bytes come from the table. Evenly spread bytes would hit a
            // given value only once in 256, and CR followed by LF would hardly occur.
            b = random() % 3 == 0 ? special[random() % sizeof special] : static_cast<uint8_t>(random());
        }
        for (const KEncoding::Codec* codec : codecs)
        {
            std::u16string whole = Units(Decode(*codec, bytes));
            ASSERT_EQ(whole.find(u'\0'), std::u16string::npos);
            // Checked for UTF-8 alone, which builds surrogates itself out of four-byte sequences.
            // UTF-16 input brings its own units, and random ones need not pair up.
            if (codec == &KEncoding::UTF8())
            {
                ASSERT_TRUE(pairedSurrogates(whole)) << Hex(bytes);
            }
            // Buffers of 1 to 7 and chunks of 1 to 5 bytes are small beside the longer blocks, so
            // refills fall inside lines and characters.
            int bufferSize = 1 + static_cast<int>(random() % 7);
            int chunk = 1 + static_cast<int>(random() % 5);
            for (const std::u16string& line : Lines(*codec, bytes, bufferSize, chunk))
            {
                // The length 3 is needed because the set begins with a zero; without it the set
                // would be empty and the search would find nothing.
                ASSERT_EQ(line.find_first_of(std::u16string(u"\0\n\r", 3)), std::u16string::npos) << Hex(bytes);
                if (codec == &KEncoding::UTF8())
                {
                    ASSERT_TRUE(pairedSurrogates(line)) << Hex(bytes);
                }
            }
        }
    }
}
