/*
 * Checks the MD5 and RIPEMD-160 streams and the block buffering they inherit from KHashStream. A
 * message is written in pieces, Finalize completes the last block, and only then is the digest
 * read as hex text or bytes; Reset makes the same object ready for another message. Expected
 * digests come from published vectors, from writing the same data in one piece, or from the
 * openssl program where it is installed. The base class is tested alone through a subclass that
 * records blocks instead of hashing them.
 */
#include "io/KHashStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"

namespace
{

using KTestExceptions::ExpectException;
using KTestText::U8;

// Writes the bytes of the text without a terminating zero, which would otherwise become part of
// the digest.
void WriteText(KStream& s, const std::string& text) { s.Write(text.data(), static_cast<int32_t>(text.size())); }

// Resets first, so one stream can serve a whole table of messages in turn, whatever state the last
// one left. Finalize has to come before the digest is read, because the tail of the message is
// still in the buffer until then.
std::string DigestOf(KHashStream& hash, const std::string& message)
{
    hash.Reset();
    WriteText(hash, message);
    hash.Finalize();
    return U8(hash.GetDigestHex());
}

// A fixed, reproducible message of any length.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    // The standard fixes the output sequence of mt19937, so a seed gives the same bytes on each
    // platform. The shift by 24 keeps the top 8 of the 32 bits.
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng() >> 24);
    return bytes;
}

struct Algorithm
{
    const char* name;
    // Creates a new stream on each call, so that no state passes from one computation to another.
    std::function<std::unique_ptr<KHashStream>()> create;
    const char* opensslName;
};

// The order matters: ResetStartsANewComputation picks its expected digests by index, MD5 at 0 and
// RIPEMD-160 at 1.
const Algorithm Algorithms[] = {
    {"MD5", [] { return std::make_unique<KMD5Stream>(); }, "-md5"},
    {"RIPEMD-160", [] { return std::make_unique<KRIPEMD160Stream>(); }, "-ripemd160"},
};

struct Vector
{
    std::string message;
    const char* digest;
};

// These 62 characters leave too little room in a 64-byte block for the padding, so hashing them
// takes a second block.
const std::string Alphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
std::string Repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}
}  // namespace

// ---------------------------------------------------------------- published vectors

TEST(KHashStreamTest, MD5GivesTheRFC1321TestSuite)
{
    // The digests are in upper case because GetDigestHex writes them so and the comparison is
    // exact. The last message has 80 bytes and thus crosses a block boundary within the data
    // itself.
    const Vector vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {Alphanumerics, "D174AB98D277D9F5A5611C2C9F419D9F"},
        {Repeated("1234567890", 8), "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // One stream runs through the whole table, which also shows that nothing of one message leaks
    // into the next.
    KMD5Stream md5;
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(DigestOf(md5, v.message), v.digest);
    }
}

TEST(KHashStreamTest, RIPEMD160GivesThePublishedVectors)
{
    // Besides the short texts there is one of 56 bytes, the smallest length whose padding no
    // longer fits into the same block.
    const Vector vectors[] = {
        {"", "9C1185A5C5E9FC54612808977EE8F548B2258D31"},
        {"a", "0BDC9D2D256B3EE9DAAE347BE6F4DC835A467FFE"},
        {"abc", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {"message digest", "5D0689EF49D2FAE572B881B123A85FFA21595F36"},
        {"abcdefghijklmnopqrstuvwxyz", "F71C27109C692C1B56BBDCEB5B9D2865B3708DBC"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12A053384A9C0C88E405A06C27DCF49ADA62EB2B"},
        {Alphanumerics, "B0E20B6E3116640286ED3A87A5713079B21F5189"},
        {Repeated("1234567890", 8), "9B752E45573D4B39F4DBD3323CAB82BF63326BFB"},
    };
    KRIPEMD160Stream ripemd;
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(DigestOf(ripemd, v.message), v.digest);
    }
}

TEST(KHashStreamTest, OneMillionTimesTheLetterA)
{
    // Written in chunks of 1000, so the bit count crosses many blocks.
    const std::string chunk(1000, 'a');
    KMD5Stream md5;
    KRIPEMD160Stream ripemd;
    // A chunk of 1000 bytes is 15 blocks of 64 and 40 bytes over, so each write starts at another
    // offset in the buffer than the one before. The total is 8,000,000 bits.
    for (int i = 0; i < 1000; ++i)
    {
        WriteText(md5, chunk);
        WriteText(ripemd, chunk);
    }
    md5.Finalize();
    ripemd.Finalize();
    EXPECT_EQ(U8(md5.GetDigestHex()), "7707D6AE4E027C70EEA2A935C2296F21");
    EXPECT_EQ(U8(ripemd.GetDigestHex()), "52783243C1697BDBE16D37F97F68F08325DC1528");
}

TEST(KHashStreamTest, LastBlocksAroundThePaddingBoundary)
{
    // From 56 bytes in the last block on, the padding and the length need a second block.
    struct Case
    {
        // One marker byte and eight length bytes follow the message: 55 + 9 = 64 just fits, 56 + 9
        // = 65 does not. The lengths 119 and 120 are the same two cases after one full block (64 +
        // 55 and 64 + 56).
        int length;
        const char* md5;
        const char* ripemd;
    } cases[] = {
        {55, "EF1772B6DFF9A122358552954AD0DF65", "0D8A8C9063A48576A7C97E9F95253A6E53FF6765"},
        {56, "3B0C8AC703F828B04C6C197006D17218", "E72334B46C83CC70BEF979E15453706C95B888BE"},
        {63, "B06521F39153D618550606BE297466D5", "E640041293FE663B9BF3F8C21FFECAC03819E6B2"},
        {64, "014842D480B571495A4A0363793F7367", "9DFB7D374AD924F3F88DE96291C33E9ABED53E32"},
        {119, "8A7BD0732ED6A28CE75F6DABC90E1613", "23E398FF2BAC815AA1BBB57CA2A669C841872919"},
        {120, "5F61C0CCAD4CAC44C75FF505E1F1E537", "C476770A6DAE31FCEE8D25EFE6559A05C8024595"},
    };
    KMD5Stream md5;
    KRIPEMD160Stream ripemd;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string message(static_cast<size_t>(c.length), 'a');
        EXPECT_EQ(DigestOf(md5, message), c.md5);
        EXPECT_EQ(DigestOf(ripemd, message), c.ripemd);
    }
}

// ---------------------------------------------------------------- writing and the digest

TEST(KHashStreamTest, PiecesOfAnySizeGiveTheSameDigest)
{
    const std::vector<uint8_t> message = Pattern(5000, 7);
    // The sizes lie around the places where buffering can go wrong: just below, at and above one
    // block of 64 and two of 128, and around the padding limit of 56.
    const int pieceSizes[] = {1, 3, 7, 55, 56, 63, 64, 65, 127, 128, 129, 1000};
    for (const Algorithm& a : Algorithms)
    {
        SCOPED_TRACE(a.name);
        auto whole = a.create();
        whole->Write(message.data(), static_cast<int32_t>(message.size()));
        whole->Finalize();
        const std::string expected = U8(whole->GetDigestHex());

        for (int size : pieceSizes)
        {
            SCOPED_TRACE(size);
            auto pieces = a.create();
            for (size_t at = 0; at < message.size(); at += static_cast<size_t>(size))
            {
                // The last piece may be shorter. With size 7, 714 pieces cover 4998 of the 5000
                // bytes and 2 remain.
                const size_t n = std::min(message.size() - at, static_cast<size_t>(size));
                pieces->Write(message.data() + at, static_cast<int32_t>(n));
                pieces->Write(message.data(), 0);  // empty writes change nothing
            }
            pieces->Finalize();
            EXPECT_EQ(U8(pieces->GetDigestHex()), expected);
        }

        // Irregular pieces, as a caller copying from several buffers would write them.
        std::mt19937 rng(11);
        auto irregular = a.create();
        for (size_t at = 0; at < message.size();)
        {
            // The remainder lies between 0 and 199. A length of 0 leaves the position where it is
            // and the loop simply draws again.
            const size_t n = std::min(message.size() - at, static_cast<size_t>(rng() % 200));
            irregular->Write(message.data() + at, static_cast<int32_t>(n));
            at += n;
        }
        irregular->Finalize();
        EXPECT_EQ(U8(irregular->GetDigestHex()), expected);
    }
}

TEST(KHashStreamTest, ResetStartsANewComputation)
{
    struct Case
    {
        // A reference into the global table, which outlives the test, so the factory function is
        // not copied.
        const Algorithm& algorithm;
        const char* abc;
    } cases[] = {
        {Algorithms[0], "900150983CD24FB0D6963F7D28E17F72"},
        {Algorithms[1], "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.algorithm.name);
        auto hash = c.algorithm.create();
        // After a finished digest.
        WriteText(*hash, "message digest");
        hash->Finalize();
        hash->Reset();
        WriteText(*hash, "abc");
        hash->Finalize();
        EXPECT_EQ(U8(hash->GetDigestHex()), c.abc);

        // In the middle of a message, with bytes still buffered.
        hash->Reset();
        // Of these 100 bytes one block of 64 has been processed and 36 are waiting. Reset must
        // therefore drop the running hash state as well as the buffer, or the digest of "abc"
        // would come out different.
        const std::vector<uint8_t> junk = Pattern(100, 3);
        hash->Write(junk.data(), static_cast<int32_t>(junk.size()));
        hash->Reset();
        WriteText(*hash, "abc");
        hash->Finalize();
        EXPECT_EQ(U8(hash->GetDigestHex()), c.abc);
    }
}

TEST(KHashStreamTest, FinalizingTwiceKeepsTheDigest)
{
    for (const Algorithm& a : Algorithms)
    {
        SCOPED_TRACE(a.name);
        auto hash = a.create();
        WriteText(*hash, "abc");
        hash->Finalize();
        const std::string first = U8(hash->GetDigestHex());
        // A second call must not pad and hash again, since that would change a digest already
        // given out.
        hash->Finalize();
        EXPECT_EQ(U8(hash->GetDigestHex()), first);
    }
}

TEST(KHashStreamTest, DigestBytesAndHexText)
{
    KMD5Stream md5;
    WriteText(md5, "abc");
    md5.Finalize();
    KRIPEMD160Stream ripemd;
    WriteText(ripemd, "abc");
    ripemd.Finalize();

    // Both streams have been finalized on "abc" before the table is built; reading size, bytes and
    // hex text does not change them.
    struct Case
    {
        KHashStream& hash;
        int32_t size;
        std::vector<uint8_t> head;  // the first digest bytes, in the order they are written
    } cases[] = {
        {md5, 16, {0x90, 0x01, 0x50, 0x98}},
        {ripemd, 20, {0x8E, 0xB2, 0x08, 0xF7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.hash.GetDigestSize(), c.size);
        KMemoryStream bytes;
        c.hash.WriteDigest(bytes);
        ASSERT_EQ(bytes.Size(), c.size);
        EXPECT_EQ(std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + 4), c.head);

        // The hex text is the written bytes, two upper-case digits each, high nibble first.
        const std::string hex = U8(c.hash.GetDigestHex());
        ASSERT_EQ(hex.size(), static_cast<size_t>(2 * c.size));
        for (int32_t i = 0; i < c.size; ++i)
        {
            char pair[3];
            // Two digits and the terminating zero fill the three characters. The width of 2 with a
            // leading zero matters for small bytes: 0x01 must give "01", or the later digits would
            // shift.
            std::snprintf(pair, sizeof pair, "%02X", bytes.GetData()[i]);
            EXPECT_EQ(hex.substr(static_cast<size_t>(2 * i), 2), pair) << "byte " << i;
        }
    }
}

TEST(KHashStreamTest, TextAndZerosGoThroughWrite)
{
    for (const Algorithm& a : Algorithms)
    {
        SCOPED_TRACE(a.name);
        // The text is 6 bytes in UTF-8, as the accented letter takes two. With the 1500 zeros that
        // makes 1506 bytes, or 23 blocks and 34 bytes, so the zeros have to pass through the
        // buffer like ordinary data.
        auto viaText = a.create();
        viaText->WriteString(KTestText::K("h\xC3\xA9llo"));  // UTF-8 bytes, no terminator
        viaText->WriteZeros(1500);
        viaText->Finalize();

        auto viaBytes = a.create();
        WriteText(*viaBytes, "h\xC3\xA9llo");
        const std::vector<uint8_t> zeros(1500, 0);
        viaBytes->Write(zeros.data(), static_cast<int32_t>(zeros.size()));
        viaBytes->Finalize();
        EXPECT_EQ(U8(viaText->GetDigestHex()), U8(viaBytes->GetDigestHex()));
    }
}

TEST(KHashStreamTest, HashStreamsCannotBeReadOrPositioned)
{
    KMD5Stream md5;
    KRIPEMD160Stream ripemd;
    // The casts give both pointers the same type, which the braced list needs for its element type
    // to be deduced.
    for (KHashStream* s : {static_cast<KHashStream*>(&md5), static_cast<KHashStream*>(&ripemd)})
    {
        uint8_t b[4] = {};
        char line[4] = {};
        struct Case
        {
            // The name that the exception's message puts in quotation marks.
            const char* service;
            std::function<void()> call;
        } cases[] = {
            {"return substream", [&] { s->GetSubstream(); }},
            {"read from stream", [&] { s->Read(b, 1); }},
            {"read from stream", [&] { s->ReadLine(line, 4); }},
            {"get stream position", [&] { s->GetPosition(); }},
            {"flush stream", [&] { s->Flush(); }},
            {"end of stream test", [&] { s->IsEndOfStream(); }},
            {"truncate stream", [&] { s->Truncate(); }},
            {"stream size detection", [&] { s->GetSize(); }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.service);
            ExpectException(c.call, std::string("Service \"") + c.service + "\" is not implemented.",
                            KException::NotImplemented);
        }
        // A refused call is only an error for the caller; the stream itself stays open.
        EXPECT_TRUE(s->IsOpen());
    }
}

// ---------------------------------------------------------------- the base's block machinery

namespace
{
// Records the blocks the base hands on.
class BlockRecorder : public KHashStream
{
public:
    // The size becomes the block size of the base. Tests use 4 to keep the blocks readable and 0
    // for a stream that was never set up.
    explicit BlockRecorder(int32_t size) : KHashStream(size) {}
    void WriteDigest(KStream&) override {}
    int32_t GetDigestSize() override { return 0; }
    // Copies the block at once, since the base may reuse its buffer for the next one. The length
    // is given explicitly because padded blocks contain zero bytes.
    void ProcessBlock(const uint8_t* block) override
    {
        blocks.emplace_back(reinterpret_cast<const char*>(block), static_cast<size_t>(GetBlockSize()));
    }
    std::vector<std::string> blocks;
};
}  // namespace

TEST(KHashStreamTest, BaseWithoutBlockSizeRefusesData)
{
    // With a block size of 0 there is no block to fill, so the first byte must raise; WriteZeros
    // is held to the same rule as Write.
    BlockRecorder uninitialized(0);
    ExpectException([&] { WriteText(uninitialized, "abc"); }, "Cryptographic hash stream has not been initialized.",
                    KException::General);
    ExpectException([&] { uninitialized.WriteZeros(1); }, "Cryptographic hash stream has not been initialized.",
                    KException::General);
    // Nothing buffered, nothing to finish.
    uninitialized.Finalize();
    EXPECT_TRUE(uninitialized.blocks.empty());
}

TEST(KHashStreamTest, BaseHandsOnFullBlocksAndPadsTheLastWithZeros)
{
    BlockRecorder recorder(4);
    WriteText(recorder, "ab");
    EXPECT_TRUE(recorder.blocks.empty());
    // "ab" is still waiting, so these eight bytes complete "abcd", give "efgh" and leave "ij" in
    // the buffer.
    WriteText(recorder, "cdefghij");
    EXPECT_EQ(recorder.blocks, (std::vector<std::string>{"abcd", "efgh"}));
    recorder.Finalize();
    // The length 4 keeps the two zero bytes in the expected string. The base pads with zeros only;
    // a marker and a message length are not its work.
    EXPECT_EQ(recorder.blocks, (std::vector<std::string>{"abcd", "efgh", std::string("ij\0\0", 4)}));
    // A full last block leaves nothing for Finalize.
    recorder.blocks.clear();
    WriteText(recorder, "wxyz");
    recorder.Finalize();
    EXPECT_EQ(recorder.blocks, (std::vector<std::string>{"wxyz"}));

    // Reset drops what is buffered.
    recorder.blocks.clear();
    WriteText(recorder, "xy");
    // Without this call the recorder would receive "xy12" and then "34" with two zeros.
    recorder.Reset();
    WriteText(recorder, "1234");
    recorder.Finalize();
    EXPECT_EQ(recorder.blocks, (std::vector<std::string>{"1234"}));
}

// ---------------------------------------------------------------- against the openssl program

namespace
{
// Runs "openssl dgst <option> <path>" and returns the digest in upper case; empty when the
// program is missing or refuses the digest (also with the legacy provider loaded).
std::string OpenSSLDigest(const std::string& option, const std::string& path)
{
    // The second attempt loads the legacy provider, where newer openssl versions keep older
    // digests. Error output is discarded because a refusal is an expected outcome.
    const std::string attempts[] = {
        "openssl dgst " + option + " '" + path + "' 2>/dev/null",
        "openssl dgst -provider default -provider legacy " + option + " '" + path + "' 2>/dev/null",
    };
    for (const std::string& command : attempts)
    {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return std::string();
        std::string output;
        char chunk[256];
        size_t got;
        // Reads to the end of the output before closing the pipe, so the exit status below belongs
        // to a program that could write everything.
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        // A non-zero status means that this form of the command was refused, so the next one is
        // tried.
        if (pclose(pipe) != 0)
            continue;
        // "MD5(path)= d41d8c..."
        const size_t at = output.rfind("= ");
        if (at == std::string::npos)
            continue;
        std::string digest;
        // Starts behind the "= " and stops at the first character that is not a hex digit,
        // normally the line end. Upper case makes the text comparable with GetDigestHex.
        for (size_t i = at + 2; i < output.size() && std::isxdigit(static_cast<unsigned char>(output[i])); ++i)
            digest += static_cast<char>(std::toupper(static_cast<unsigned char>(output[i])));
        if (!digest.empty())
            return digest;
    }
    return std::string();
}

// The shell's own lookup returns 0 only if the program is found; it is not run.
bool HaveOpenSSLProgram() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }
}  // namespace

TEST(KHashStreamTest, MegabytesOfRandomDataMatchTheOpenSSLProgram)
{
    if (!HaveOpenSSLProgram())
        GTEST_SKIP() << "the openssl program is not installed, so there is no reference digest";

    // The total is 3,145,745 bytes: whole blocks of 64 and 17 bytes over, so the last block is a
    // partial one.
    const std::vector<uint8_t> data = Pattern(3 * 1024 * 1024 + 17, 2024);
    KTestFiles::TestFolder folder;
    const std::string path = folder / "random.bin";
    {
        // The inner scope closes the file, and so writes out what is still buffered, before
        // openssl reads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        ASSERT_TRUE(out.good()) << path;
    }

    std::string refused;
    for (const Algorithm& a : Algorithms)
    {
        SCOPED_TRACE(a.name);
        const std::string expected = OpenSSLDigest(a.opensslName, path);
        if (expected.empty())
        {
            // Collects the names with a comma between them, for example "MD5, RIPEMD-160", and
            // goes on, so one refused digest does not keep the other from being compared.
            refused += refused.empty() ? a.name : std::string(", ") + a.name;
            continue;
        }
        auto hash = a.create();
        std::mt19937 rng(5);
        for (size_t at = 0; at < data.size();)
        {
            // Pieces of up to 69,999 bytes, so single writes cover many blocks and begin at
            // varying buffer offsets.
            const size_t n = std::min(data.size() - at, static_cast<size_t>(rng() % 70000));
            hash->Write(data.data() + at, static_cast<int32_t>(n));
            at += n;
        }
        hash->Finalize();
        EXPECT_EQ(U8(hash->GetDigestHex()), expected);
    }
    // Skipping comes last, after the available digests have been compared. A mismatch found above
    // still counts as a failure.
    if (!refused.empty())
        GTEST_SKIP() << "the openssl program refuses " << refused << " (also with the legacy provider)";
}
