/*
 * Saves XML trees and loads them again, as compact, indented and zlib-compressed documents,
 * through memory, files and buffers. One fixed tree is built by a helper and rebuilt by the check
 * that follows a load, so the two must be changed together. Loads of broken input go through a
 * wrapper that turns an exception, a load that found nothing and a loaded tree into plain values
 * to compare. The other tests cut, damage or randomly generate documents from fixed seeds, so a
 * failure can be repeated.
 */
#include "io/KXMLDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"
#include "platform/os/KOSFiles.h"

namespace
{
using KTestText::U8;
using KTestXML::Dump;

// A linear congruential generator: the same seed gives the same bytes, so a check can produce the
// expected data again instead of storing it. The unsigned arithmetic wraps at 32 bits by
// definition.
std::vector<uint8_t> TestBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// A tree with every kind of attribute, escaped characters, non-ASCII text and binary content.
void BuildSettings(KXMLItem& root)
{
    root.SetName("Settings");
    root.SetAttributeInt("Version", 710);
    // The two extremes of the 64-bit types: UINT64_MAX fits neither a signed 64-bit integer nor,
    // exactly, a double.
    root.SetAttributeInt64("Big", INT64_MIN);
    root.SetAttributeUInt64("Unsigned", UINT64_MAX);
    root.SetAttributeDouble("Gain", -0.123456789012345);
    root.SetAttributeFloat("Mix", 0.75f);
    // Both kinds of quotes, markup characters, a line break and a tab must all survive inside one
    // attribute value.
    root.SetAttribute("Name", KString::FromUTF8("Warm & \"wide\" <\xC3\xA9\xE2\x82\xAC> 'x'\nnext line\ttab"));
    KXMLItem* bands = root.AddSubItem("Bands");
    for (int i = 0; i < 8; ++i)
    {
        KXMLItem* band = bands->AddSubItem("Band");
        band->SetAttributeInt("Index", i);
        // Doubles from 31.25 to 4000 (31.25 * 128), all exact in binary.
        band->SetAttributeDouble("Frequency", 31.25 * (1 << i));
        band->SetAttribute("Type", i % 2 ? "Shelf" : "Peak");
    }
    root.AddSubItem("Notes")->SetText(KString::FromUTF8("A note with <marks> & \xF0\x9F\x8E\xB5 music"));
    // ExpectSettings repeats these sizes and seeds, and the flag of each WriteBinary call below.
    const std::vector<uint8_t> plain = TestBytes(300, 1);
    const std::vector<uint8_t> packed = TestBytes(5000, 2);
    root.AddSubItem("PlainData")->WriteBinary(plain.data(), static_cast<int32_t>(plain.size()), false);
    root.AddSubItem("PackedData")->WriteBinary(packed.data(), static_cast<int32_t>(packed.size()), true);
    root.AddSubItem("Empty");
}

// Compares the loaded tree with a freshly built one, then decodes both binary items to show that
// their text still yields the original bytes.
void ExpectSettings(const KXMLItem& loaded)
{
    KXMLItem expected;
    BuildSettings(expected);
    EXPECT_EQ(Dump(loaded), Dump(expected));
    std::vector<uint8_t> plain(300);
    std::vector<uint8_t> packed(5000);
    loaded.GetRequiredSubItem("PlainData")->ReadBinaryInto(plain.data(), 300, false);
    loaded.GetRequiredSubItem("PackedData")->ReadBinaryInto(packed.data(), 5000, true);
    EXPECT_EQ(plain, TestBytes(300, 1));
    EXPECT_EQ(packed, TestBytes(5000, 2));
    EXPECT_EQ(loaded.GetRequiredAttributeInt64("Big"), INT64_MIN);
    // The value was set with fifteen digits after the point and comes back with twelve. The lost
    // part, about 3.5e-13, is far more than this comparison tolerates, so the shorter number is
    // what must be expected.
    EXPECT_DOUBLE_EQ(loaded.GetRequiredAttributeDouble("Gain"), -0.123456789012);
}

std::vector<uint8_t> Contents(KMemoryStream& stream)
{
    // Copies the whole buffer whatever the stream's position is, so the result stays valid after
    // the stream is gone.
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.Size());
}

KMemoryStream* Fill(KMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    // Clearing drops bytes of an earlier use, and the seek at the end is needed because loading
    // starts at the current position, which writing leaves behind the data. The returned pointer
    // is the caller's own stream.
    stream.Clear();
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, KStream::FromStart);
    return &stream;
}

using KTestFiles::TestFolder;
using KTestText::K;

// Keeps three results apart: raised, neither raised nor loaded (nothing was found), and loaded.
struct Outcome
{
    bool raised = false;
    bool loaded = false;
    std::string message;
    std::string tree;
};

Outcome Load(const std::vector<uint8_t>& bytes, bool whole = false)
{
    Outcome o;
    KMemoryStream stream;
    Fill(stream, bytes);
    KXMLItem item;
    try
    {
        // If this throws, loaded stays false and tree stays empty. If it returns false, the item
        // is still dumped, so a filled tree alone does not mean success. Exceptions other than
        // KException pass through and fail the test.
        o.loaded = item.LoadFromStream(stream, whole);
        o.tree = Dump(item);
    }
    catch (const KException& e)
    {
        o.raised = true;
        o.message = U8(e.GetMessage());
    }
    return o;
}
}  // namespace

TEST(KXmlDocumentTest, RoundTripsThroughMemoryStreams)
{
    KXMLItem settings;
    BuildSettings(settings);
    // Form 0 is compact, 1 is indented and 2 is compressed.
    for (int form = 0; form < 3; ++form)
    {
        KMemoryStream stream;
        if (form == 2)
            settings.SaveCompressed(stream, "utf-8");
        else
            settings.Write(stream, form == 0, "utf-8");
        stream.Seek(0, KStream::FromStart);
        KXMLItem loaded;
        ASSERT_TRUE(loaded.LoadFromStream(stream)) << form;
        ExpectSettings(loaded);
        if (form < 2)
        {
            // Parse is tried on the two plain forms only, and the first load has used up the
            // stream, so it must be rewound.
            stream.Seek(0, KStream::FromStart);
            KXMLItem parsed;
            ASSERT_TRUE(parsed.Parse(stream));
            EXPECT_EQ(Dump(parsed), Dump(loaded));
        }
    }
}

TEST(KXmlDocumentTest, RoundTripsThroughFiles)
{
    TestFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    KXMLItem settings;
    BuildSettings(settings);
    settings.SaveToFile(K(folder / "compact.xml"), true, "utf-8");
    settings.SaveToFile(K(folder / "indented.xml"), false, "utf-8");
    settings.SaveCompressedFile(K(folder / "packed.bin"), "utf-8");

    for (const char* name : {"compact.xml", "indented.xml"})
    {
        KXMLItem loaded;
        ASSERT_TRUE(loaded.LoadFromFile(K(folder / name))) << name;
        ExpectSettings(loaded);
    }
    // The loader is not told which file is compressed; it has to find out from the content.
    for (const char* name : {"compact.xml", "indented.xml", "packed.bin"})
    {
        KStdFileStream file(K(folder / name), KStdFileStream::FlagRead);
        KXMLItem loaded;
        ASSERT_TRUE(loaded.LoadFromStream(file)) << name;
        ExpectSettings(loaded);
    }

    // The compact file starts with the exact declaration line.
    KStdFileStream file(K(folder / "compact.xml"), KStdFileStream::FlagRead);
    // Compared byte for byte from the start of the file, so a byte order mark or a "\r\n" after
    // the declaration would fail.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings ";
    std::string head(declaration.size(), '\0');
    ASSERT_EQ(file.Read(head.data(), static_cast<int32_t>(head.size())), static_cast<int32_t>(head.size()));
    EXPECT_EQ(head, declaration);
}

TEST(KXmlDocumentTest, CompressedDocumentsAreZlibAtLevelNine)
{
    KXMLItem root("r");
    KMemoryStream stream;
    root.SaveCompressed(stream, "utf-8");
    const std::vector<uint8_t> bytes = Contents(stream);
    ASSERT_GE(bytes.size(), 2u);
    // A zlib stream opens with two bytes: 0x78 means deflate with a 32 KB window, and 0xDA marks
    // the highest compression level. Read as one big-endian number, they must be a multiple of 31:
    // 0x78DA is 30938 = 31 * 998, while 0x78DB leaves a remainder of 1. "<?" and the UTF-8 byte
    // order mark do not even name deflate in the low four bits of their first byte.
    EXPECT_EQ(bytes[0], 0x78);
    EXPECT_EQ(bytes[1], 0xDA);
    EXPECT_TRUE(KXMLDocument::IsZlibHeader(0x78, 0xDA));
    EXPECT_TRUE(KXMLDocument::IsZlibHeader(0x78, 0x9C));
    EXPECT_TRUE(KXMLDocument::IsZlibHeader(0x78, 0x01));
    EXPECT_FALSE(KXMLDocument::IsZlibHeader('<', '?'));
    EXPECT_FALSE(KXMLDocument::IsZlibHeader(0x78, 0xDB));
    EXPECT_FALSE(KXMLDocument::IsZlibHeader(0xEF, 0xBB));
}

TEST(KXmlDocumentTest, LoadFromStreamStartsAtTheStreamsPosition)
{
    KXMLItem settings;
    BuildSettings(settings);
    for (bool compressed : {false, true})
    {
        KMemoryStream stream;
        stream.Write("HEADER", 6);
        if (compressed)
            settings.SaveCompressed(stream, "utf-8");
        else
            settings.Write(stream, true, "utf-8");
        // The six bytes before the document must not be looked at: they would spoil both the
        // recognition of compressed data and the parsing.
        stream.Seek(6, KStream::FromStart);
        KXMLItem loaded;
        ASSERT_TRUE(loaded.LoadFromStream(stream)) << compressed;
        ExpectSettings(loaded);
    }
}

TEST(KXmlDocumentTest, PlainLoadingErrorsReachTheCaller)
{
    const std::string text = "<a><b></c></a>";
    const Outcome o = Load(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(o.raised);
    EXPECT_EQ(o.message, "Invalid file contents. Invalid closing element name.");

    // Empty input is no error: the load returns false without raising.
    const Outcome empty = Load({});
    EXPECT_FALSE(empty.raised);
    EXPECT_FALSE(empty.loaded);
}

TEST(KXmlDocumentTest, CompressedDataCutShortIsAnError)
{
    KXMLItem settings;
    BuildSettings(settings);
    KMemoryStream stream;
    settings.SaveCompressed(stream, "utf-8");
    const std::vector<uint8_t> full = Contents(stream);
    const std::string expected = Dump(settings);

    const Outcome half = Load(std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
    EXPECT_TRUE(half.raised);
    EXPECT_EQ(half.message, "Source compressed stream has invalid content.");

    // Every cut either raises or, when only the trailer is missing, loads the whole tree.
    for (size_t n = 0; n < full.size(); n += n + 48 < full.size() ? 11 : 1)
    {
        const Outcome o = Load(std::vector<uint8_t>(full.begin(), full.begin() + n));
        if (!o.raised && o.loaded)
        {
            EXPECT_EQ(o.tree, expected) << n;
        }
        // Below two bytes there is no zlib header to recognise. With more than 16 bytes missing,
        // the cut reaches well past the four-byte checksum into the compressed data, so an error
        // is required.
        if (n + 16 < full.size() && n >= 2)
        {
            EXPECT_TRUE(o.raised) << n;
        }
    }
}

// Host data must be one whole document: the lenient reader would take a root cut short, or the
// first of two roots, as if it were all.
TEST(KXmlDocumentTest, WholeDocumentsOnlyWhenAsked)
{
    struct Case
    {
        const char* text;
        const char* error;  // with whole set; nullptr: loads
    };
    const Case cases[] = {
        {"<a x=\"1\"><b/></a>", nullptr},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a><b/></a>\n\n", nullptr},
        {"<a/>  <!-- written by hand -->\n", nullptr},
        {"<a><b/>", "Invalid file contents. The document is incomplete."},
        {"<a><b x=\"1\"/><c>", "Invalid file contents. The document is incomplete."},
        {"<a/><b/>", "Invalid file contents. There is content after the root element."},
        {"<a></a>tail", "Invalid file contents. There is content after the root element."},
        {"<a/><?xml version=\"1.0\"?>", "Invalid file contents. There is content after the root element."},
        {"<a/><!-- never closed", "No ending delimiter found."},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text;
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        // Each text, even a faulty one, must load without the flag. This shows that the refusals
        // below come from the flag and not from the text being unreadable.
        const Outcome lenient = Load(bytes);
        EXPECT_FALSE(lenient.raised) << text << ": " << lenient.message;
        EXPECT_TRUE(lenient.loaded) << text;

        const Outcome whole = Load(bytes, true);
        if (c.error == nullptr)
        {
            EXPECT_FALSE(whole.raised) << text << ": " << whole.message;
            EXPECT_EQ(whole.tree, lenient.tree) << text;
        }
        else
        {
            EXPECT_TRUE(whole.raised) << text;
            // A search, so a row may give just a part of the message, as the one for the unclosed
            // comment does.
            EXPECT_NE(whole.message.find(c.error), std::string::npos) << text << ": " << whole.message;
        }
    }
}

// Compressed, every cut that still inflates to a document is refused as incomplete.
TEST(KXmlDocumentTest, WholeCompressedDocumentsCutShortAreRefused)
{
    KXMLItem settings;
    BuildSettings(settings);
    KMemoryStream stream;
    settings.SaveCompressed(stream, "utf-8");
    const std::vector<uint8_t> full = Contents(stream);
    EXPECT_TRUE(Load(full, true).loaded);
    // More than eight bytes are always missing, so the cut goes beyond the four-byte checksum and
    // real data is lost. A load that returns false counts as a refusal too.
    for (size_t n = 2; n + 8 < full.size(); n += 7)
    {
        const Outcome o = Load(std::vector<uint8_t>(full.begin(), full.begin() + n), true);
        EXPECT_TRUE(o.raised || !o.loaded) << n;
    }
}

TEST(KXmlDocumentTest, DamagedCompressedDataGivesDataOrAnError)
{
    KXMLItem settings;
    BuildSettings(settings);
    KMemoryStream stream;
    settings.SaveCompressed(stream, "utf-8");
    const std::vector<uint8_t> full = Contents(stream);
    // Starts behind the two header bytes, so the data is still recognised as compressed and the
    // damage reaches the inflater.
    for (size_t at = 2; at < full.size(); at += 7)
    {
        std::vector<uint8_t> bytes = full;
        // XOR with a nonzero value changes the byte whatever it was.
        bytes[at] ^= 0x5A;
        const Outcome o = Load(bytes);
        EXPECT_TRUE(o.raised || o.loaded || o.tree.size() > 0) << at;
    }
}

TEST(KXmlDocumentTest, AFailedSaveKeepsTheOldFile)
{
    TestFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const KString path = K(folder / "config.xml");
    KXMLItem good("Configuration");
    good.SetAttribute("TabletMode", "1");
    good.SaveToFile(path, false, "utf-8");

    KXMLItem bad("Configuration");
    // An element without a name makes the save fail while the file from the good save already
    // exists at the same path.
    bad.AddSubItem("");  // cannot be written
    EXPECT_THROW(bad.SaveToFile(path, false, "utf-8"), KException);
    EXPECT_THROW(bad.SaveCompressedFile(path, "utf-8"), KException);

    KXMLItem loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(Dump(loaded), Dump(good));
    // No temporary files are left behind.
    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(folder.Path(), entries));
    size_t files = 0;
    for (const KOS::DirEntry& entry : entries)
        if (entry.name != "." && entry.name != "..")
            ++files;
    EXPECT_EQ(files, 1u);
}

TEST(KXmlDocumentTest, MissingFilesRaiseTheOpenError)
{
    TestFolder folder;
    KXMLItem item;
    try
    {
        item.LoadFromFile(K(folder / "absent.xml"));
        // Without this line, a load that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetCode(), 257);
    }
}

TEST(KXmlDocumentTest, BufferHelpersRoundTrip)
{
    KXMLItem settings;
    BuildSettings(settings);
    for (bool compressed : {false, true})
    {
        const KByteBufferRef block = KXMLDocument::SaveToBuffer(settings, compressed);
        // Must hold before the next line reads the first two bytes.
        ASSERT_GT(block.Size(), 2);
        // Works in both directions: plain output must not look like zlib data either.
        EXPECT_EQ(KXMLDocument::IsZlibHeader(block.Data()[0], block.Data()[1]), compressed);
        KXMLItem loaded;
        ASSERT_TRUE(KXMLDocument::LoadFromBuffer(loaded, block.Data(), block.Size()));
        ExpectSettings(loaded);
    }
    KXMLItem none;
    // A null pointer with length zero counts as empty input: false, no exception.
    EXPECT_FALSE(KXMLDocument::LoadFromBuffer(none, nullptr, 0));
}

TEST(KXmlDocumentTest, GeneratedTreesRoundTripInEveryForm)
{
    // Random trees whose texts are already in the normal form the reader
    // gives (single spaces, no blanks at the ends); values may hold anything
    // but carriage returns and zero characters.
    uint32_t seed = 2024;
    // All random choices draw from this one seed, so adding or moving a call changes every tree
    // after it. The shift drops the weak low bits, and n must not be zero.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char16_t valueChars[] = u"aZ09 _-.&<>\"'\n\t;#=/!?\u00e9\u20ac";
    auto randomValue = [&](int maxLength) {
        std::u16string s;
        const int n = static_cast<int>(next(static_cast<uint32_t>(maxLength + 1)));
        for (int i = 0; i < n; ++i)
            s.push_back(valueChars[next(sizeof(valueChars) / sizeof(char16_t) - 1)]);
        return KString::FromUTF16(s.data(), static_cast<int>(s.size()));
    };
    auto randomName = [&]() {
        std::string s(1, static_cast<char>('a' + next(26)));
        const int n = static_cast<int>(next(6));
        // The literal has twelve characters, so an index from 0 to 11 never reaches its
        // terminator. The first character is always a letter, as digits, "-" and "." cannot start
        // an XML name.
        for (int i = 0; i < n; ++i)
            s.push_back("abcXYZ019_-."[next(12)]);
        return KString::FromAscii(s.c_str());
    };
    auto randomText = [&]() {
        std::string s;
        const int words = static_cast<int>(next(30));
        for (int i = 0; i < words; ++i)
        {
            // Blanks go only between words, and each word has at least one character, so no
            // double, leading or trailing blank can arise. Zero words give an empty text.
            if (i)
                s.push_back(' ');
            const int n = 1 + static_cast<int>(next(12));
            for (int k = 0; k < n; ++k)
                s.push_back("abc&<>\"';x9"[next(11)]);
        }
        return KString::FromAscii(s.c_str());
    };
    for (int round = 0; round < 150; ++round)
    {
        KXMLItem root(randomName());
        std::vector<KXMLItem*> items{&root};
        const int count = 1 + static_cast<int>(next(25));
        for (int i = 0; i < count; ++i)
        {
            // Any item made so far can be the parent, so trees come out both deep and wide. The
            // list is never empty, as it starts with the root.
            KXMLItem* parent = items[next(static_cast<uint32_t>(items.size()))];
            KXMLItem* child = parent->AddSubItem(randomName());
            items.push_back(child);
        }
        // The pointers gathered while the tree grew are used again here, so adding items must not
        // move the existing ones.
        for (KXMLItem* item : items)
        {
            const int attributes = static_cast<int>(next(4));
            for (int i = 0; i < attributes; ++i)
                item->SetAttribute(randomName(), randomValue(20));
            if (next(2))
                item->SetText(randomText());
        }
        const std::string expected = Dump(root);
        for (int form = 0; form < 3; ++form)
        {
            KMemoryStream stream;
            if (form == 2)
                root.SaveCompressed(stream, "utf-8");
            else
                root.Write(stream, form == 0, "utf-8");
            stream.Seek(0, KStream::FromStart);
            KXMLItem loaded;
            ASSERT_TRUE(loaded.LoadFromStream(stream));
            // Stops at the first mismatch; with the fixed seed, the round and form printed are
            // enough to find the same tree again.
            ASSERT_EQ(Dump(loaded), expected) << "round " << round << " form " << form;
        }
    }
}

TEST(KXmlDocumentTest, CompressedDataIsJudgedAsCompressed)
{
    // Compresses raw text instead of a tree, so that malformed documents, which no tree would
    // write, reach the parser through the inflater.
    auto compress = [](const std::string& text) {
        KMemoryStream stream;
        KZLibStream deflater(&stream, true, 100);
        deflater.Write(text.data(), static_cast<int32_t>(text.size()));
        // Must come before the bytes are copied, because deflate holds back output until it is
        // finished.
        deflater.Finish();
        deflater.End();
        return Contents(stream);
    };
    // The error of the inflated text is reported, not what the compressed bytes give as text.
    const Outcome outside = Load(compress("stray text <a/>"));
    EXPECT_TRUE(outside.raised);
    EXPECT_EQ(outside.message, "Text outside of any element.");
    const Outcome broken = Load(compress("<a><b></a>"));
    EXPECT_EQ(broken.message, "Invalid file contents. Invalid closing element name.");
    // Valid compressed data without any tag loads nothing.
    const Outcome blank = Load(compress("   \n  "));
    EXPECT_FALSE(blank.raised);
    EXPECT_FALSE(blank.loaded);
    const Outcome fine = Load(compress("<a x=\"1\"/>"));
    EXPECT_TRUE(fine.loaded);
    // The dump writes an empty element with a separate closing tag, so the text differs from the
    // input although the tree is the same.
    EXPECT_EQ(fine.tree, "<a x=\"1\"></a>");
}
