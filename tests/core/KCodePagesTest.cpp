// The table codecs checked byte by byte against the C library's converters.
#include "core/KEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr char16_t None = 0xFFFD;  // a byte without a character

struct Page
{
    std::vector<const char*> names;  // the codec's name first, then its aliases
    const char* reference;           // the C library's name of the same table
    // Bytes where our table must differ from the reference, and why.
    std::map<int, char16_t> differences;
    const char* why;
};

std::map<int, char16_t> Unmapped(int first, int last)
{
    std::map<int, char16_t> m;
    for (int b = first; b <= last; ++b)
        m[b] = None;
    return m;
}

const std::vector<Page>& Pages()
{
    static const std::vector<Page> pages = {
        {{"KOI8-U", "KOI8-RU"}, "KOI8-U", {}, ""},
        {{"ISO-8859-2", "latin2", "iso-ir-101"}, "ISO-8859-2", {}, ""},
        {{"ISO-8859-3", "latin3", "iso-ir-109"}, "ISO-8859-3", {}, ""},
        {{"ISO-8859-4", "latin4", "iso-ir-110"}, "ISO-8859-4", {}, ""},
        {{"ISO-8859-5", "cyrillic", "iso-ir-144"}, "ISO-8859-5", {}, ""},
        {{"ISO-8859-6", "ISO-8859-6-I", "ECMA-114", "ASMO-708", "arabic", "iso-ir-127"}, "ISO-8859-6", {}, ""},
        // The C library has the 2003 edition (euro, drachma and ypogegrammeni at
        // 0xA4, 0xA5, 0xAA); the codec keeps the 1987 edition without them.
        {{"ISO-8859-7", "ECMA-118", "greek", "iso-ir-126"},
         "ISO-8859-7",
         {{0xA4, None}, {0xA5, None}, {0xAA, None}},
         "1987 edition"},
        // 0xAF is the overline (the C library: macron), and the direction marks
        // LRM/RLM at 0xFD/0xFE are not part of the codec's table.
        {{"ISO-8859-8", "ISO 8859-8-I", "iso-ir-138", "hebrew"},
         "ISO-8859-8",
         {{0xAF, 0x203E}, {0xFD, None}, {0xFE, None}},
         "overline, no direction marks"},
        {{"ISO-8859-9", "iso-ir-148", "latin5"}, "ISO-8859-9", {}, ""},
        {{"ISO-8859-10", "iso-ir-157", "latin6", "ISO-8859-10:1992"}, "ISO-8859-10", {}, ""},
        {{"ISO-8859-13"}, "ISO-8859-13", {}, ""},
        {{"ISO-8859-14", "iso-ir-199", "latin8", "iso-celtic"}, "ISO-8859-14", {}, ""},
        {{"ISO-8859-16", "iso-ir-226", "latin10"}, "ISO-8859-16", {}, ""},
        {{"IBM850", "CP850"}, "IBM850", {}, ""},
        // This name stands for the Windows code page 874; the C library's IBM874
        // is IBM's own variant, its WINDOWS-874 the same table as ours.
        {{"IBM874", "CP874"}, "WINDOWS-874", {}, ""},
        {{"IBM866", "CP866"}, "IBM866", {}, ""},
        {{"windows-1250", "CP1250"}, "WINDOWS-1250", {}, ""},
        {{"windows-1251", "CP1251"}, "WINDOWS-1251", {}, ""},
        // ISO-8859-1 is served by the windows-1252 table on purpose.
        {{"windows-1252", "CP1252", "ISO-8859-1"}, "WINDOWS-1252", {}, ""},
        {{"windows-1253", "CP1253"}, "WINDOWS-1253", {}, ""},
        {{"windows-1254", "CP1254"}, "WINDOWS-1254", {}, ""},
        {{"windows-1255", "CP1255"}, "WINDOWS-1255", {}, ""},
        {{"windows-1256", "CP1256"}, "WINDOWS-1256", {}, ""},
        {{"windows-1257", "CP1257"}, "WINDOWS-1257", {}, ""},
        {{"windows-1258", "CP1258"}, "WINDOWS-1258", {}, ""},
        // The codec follows Apple's published table; the C library's MACINTOSH
        // has GREEK CAPITAL DELTA for INCREMENT and another private-use
        // character for the Apple logo.
        {{"Apple Roman"}, "MACINTOSH", {{0xC6, 0x2206}, {0xF0, 0xF8FF}}, "Apple's table"},
        // The control range 0x80..0x9F has no characters in the codec's table
        // (the C library passes C1 controls through).
        {{"roman8", "hp-roman8"}, "HP-ROMAN8", Unmapped(0x80, 0x9F), "no C1 controls"},
    };
    return pages;
}

// The character the C library gives for one byte, or None when it has none.
char16_t Reference(const char* name, uint8_t byte)
{
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        ADD_FAILURE() << "the C library has no converter " << name;
        return 0;
    }
    char in[1] = {static_cast<char>(byte)};
    char out[16];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Flush: some converters hold a base letter back to combine it.
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    size_t produced = sizeof out - outLeft;
    if ((r == static_cast<size_t>(-1) && produced == 0) || produced != 4)
        return None;
    uint32_t cp;
    std::memcpy(&cp, out, 4);
    return cp > 0xFFFF ? None : static_cast<char16_t>(cp);
}

std::vector<uint8_t> Encode(const KEncoding::Codec& codec, char16_t c)
{
    KByteBufferRef b = codec.Encode(KString::FromChar(c), false);
    return b.Size() ? std::vector<uint8_t>(b.Data(), b.Data() + b.Size()) : std::vector<uint8_t>();
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

}  // namespace

TEST(KCodePages, NamesAndAliasesFindTheirCodec)
{
    ASSERT_EQ(Pages().size(), static_cast<size_t>(KEncoding::CodePageCount));
    for (int i = 0; i < KEncoding::CodePageCount; ++i)
    {
        const Page& page = Pages()[i];
        const KEncoding::TableCodec& codec = KEncoding::CodePage(i);
        EXPECT_EQ(codec.Name(), KString(page.names[0]));
        for (size_t n = 0; n < 7; ++n)
        {
            const char* stored = codec.Page().names[n];
            if (n < page.names.size())
            {
                EXPECT_TRUE(stored && std::strcmp(stored, page.names[n]) == 0) << page.names[0] << " name " << n;
            }
            else
            {
                EXPECT_EQ(stored, nullptr) << page.names[0] << " name " << n;
            }
        }
        for (const char* name : page.names)
            for (const std::string& form : {std::string(name), Upper(name), Lower(name)})
                EXPECT_EQ(&KEncoding::FindCodec(KString::FromAscii(form.c_str())), &codec) << form;
    }
}

TEST(KCodePages, EveryByteMatchesTheCLibraryTableAndEncodesBack)
{
    for (int i = 0; i < KEncoding::CodePageCount; ++i)
    {
        const Page& page = Pages()[i];
        const KEncoding::TableCodec& codec = KEncoding::CodePage(i);
        bool anyUnmapped = false;
        for (int b = 1; b < 256; ++b)
        {
            char16_t expected = Reference(page.reference, static_cast<uint8_t>(b));
            auto d = page.differences.find(b);
            if (d != page.differences.end())
            {
                EXPECT_NE(expected, d->second) << page.names[0] << " byte " << b << ": no longer a difference";
                expected = d->second;
            }
            const uint8_t byte = static_cast<uint8_t>(b);
            KString decoded = codec.Decode(&byte, 1);
            ASSERT_EQ(decoded.Length(), 1) << page.names[0] << " byte " << b;
            EXPECT_EQ(static_cast<int>(decoded.CharAt(0)), static_cast<int>(expected))
                << page.names[0] << " byte 0x" << std::hex << b << (d != page.differences.end() ? page.why : "");
            if (b >= 0x80)
            {
                EXPECT_EQ(static_cast<int>(codec.Page().values[b - 0x80]), static_cast<int>(expected));
            }
            if (expected == None)
            {
                anyUnmapped = true;
                continue;
            }
            EXPECT_EQ(Encode(codec, expected), std::vector<uint8_t>{byte})
                << page.names[0] << " U+" << std::hex << static_cast<int>(expected);
        }
        // U+FFFD goes to one of the bytes without a character, or nowhere.
        std::vector<uint8_t> replacement = Encode(codec, None);
        if (anyUnmapped)
        {
            ASSERT_EQ(replacement.size(), 1u) << page.names[0];
            EXPECT_EQ(static_cast<int>(codec.Page().values[replacement[0] - 0x80]), static_cast<int>(None));
        }
        else
        {
            EXPECT_TRUE(replacement.empty()) << page.names[0];
        }
        // A zero byte ends the text.
        const uint8_t withZero[3] = {0x41, 0x00, 0x42};
        EXPECT_EQ(codec.Decode(withZero, 3), KString("A"));
    }
}

TEST(KCodePages, WholeBlocksRoundTrip)
{
    for (int i = 0; i < KEncoding::CodePageCount; ++i)
    {
        const KEncoding::TableCodec& codec = KEncoding::CodePage(i);
        std::vector<uint8_t> mapped;
        for (int b = 1; b < 256; ++b)
            if (b < 0x80 || codec.Page().values[b - 0x80] != None)
                mapped.push_back(static_cast<uint8_t>(b));
        KString text = codec.Decode(mapped.data(), static_cast<int32_t>(mapped.size()));
        KByteBufferRef again = codec.Encode(text, true);
        ASSERT_EQ(again.Size(), static_cast<int32_t>(mapped.size() + 1)) << codec.Name().ToUTF8();
        EXPECT_EQ(std::memcmp(again.Data(), mapped.data(), mapped.size()), 0) << codec.Name().ToUTF8();
        EXPECT_EQ(again.Data()[mapped.size()], 0);
    }
}

TEST(KCodePages, StatedCharacters)
{
    const KEncoding::Codec& latin1 = KEncoding::FindCodec(KString("ISO-8859-1"));
    EXPECT_EQ(latin1.Name(), KString("windows-1252"));
    const uint8_t euro = 0x80;
    EXPECT_EQ(latin1.Decode(&euro, 1), KString::FromChar(0x20AC));

    const KEncoding::Codec& cp1252 = KEncoding::FindCodec(KString("windows-1252"));
    EXPECT_EQ(Encode(cp1252, 0x20AC), std::vector<uint8_t>{0x80});
    EXPECT_TRUE(Encode(cp1252, 0x0101).empty()) << "a character without a byte is dropped";
    // Literal bytes are sign-extended to U+FF80.., which no code page holds.
    EXPECT_EQ(cp1252.Encode(KString("a\xE9z"), false).Size(), 2);
    // Characters below 0x80 are their own bytes.
    std::vector<uint8_t> ascii = {'H', 'i', '\n'};
    KByteBufferRef hi = cp1252.Encode(KString("Hi\n"), false);
    EXPECT_EQ(std::vector<uint8_t>(hi.Data(), hi.Data() + hi.Size()), ascii);

    const KEncoding::Codec& greek = KEncoding::FindCodec(KString("greek"));
    for (uint8_t b : {0xA4, 0xA5, 0xAA})
        EXPECT_EQ(greek.Decode(&b, 1), KString::FromChar(None));
    EXPECT_TRUE(Encode(greek, 0x20AC).empty());

    const KEncoding::Codec& hebrew = KEncoding::FindCodec(KString("hebrew"));
    const uint8_t overline = 0xAF;
    EXPECT_EQ(hebrew.Decode(&overline, 1), KString::FromChar(0x203E));
    EXPECT_TRUE(Encode(hebrew, 0x200E).empty());

    const KEncoding::Codec& roman8 = KEncoding::FindCodec(KString("HP-ROMAN8"));
    EXPECT_EQ(roman8.Name(), KString("roman8"));
    for (int b = 0x80; b <= 0x9F; ++b)
    {
        const uint8_t byte = static_cast<uint8_t>(b);
        EXPECT_EQ(roman8.Decode(&byte, 1), KString::FromChar(None));
    }
}
