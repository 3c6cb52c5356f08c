// Seeded random mutations of XML documents, plain and compressed: the reader must give a tree that
// survives writing and reading again, or a KException in its own words; never a crash, a hang or
// another exception.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLDocument.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

const char* const Tokens[] = {
    "<",
    ">",
    "/",
    "=",
    "\"",
    "!",
    "?",
    "&",
    ";",
    "<!--",
    "-->",
    "<![CDATA[",
    "]]>",
    "<?xml",
    "?>",
    "&amp;",
    "&lt;",
    "&#10;",
    "&AMP;",
    "</",
    "/>",
    "<a>",
    "</a>",
    "<b x=\"1\">",
    " ",
    "\n",
    "\r\n",
    "\t",
    "encoding=\"windows-1251\"",
    "encoding=\"utf-16\"",
    "encoding=\"bogus\"",
    "\xC3\xA9",
    "\xFF",
    "\xC0\xAF",
    "\xED\xA0\x80",
    "",  // the empty token stands for a zero byte
};

class Mutator
{
public:
    explicit Mutator(uint32_t seed) : random(seed) {}

    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random() % n); }

    Bytes Mutate(Bytes data)
    {
        const int steps = 1 + static_cast<int>(Below(4));
        for (int s = 0; s < steps; ++s)
        {
            const uint32_t size = static_cast<uint32_t>(data.size());
            switch (Below(7))
            {
            case 0:  // flip a bit
                if (size)
                    data[Below(size)] ^= static_cast<uint8_t>(1u << Below(8));
                break;
            case 1:  // an interesting byte
                if (size)
                {
                    static const uint8_t special[] = {0,   0xFF, '<', '>', '&',  '"', '/',
                                                      '!', '?',  '=', ';', '\n', ' ', 0x80};
                    data[Below(size)] = special[Below(sizeof special)];
                }
                break;
            case 2:  // insert a token
            {
                const size_t count = sizeof(Tokens) / sizeof(Tokens[0]);
                std::string token = Tokens[Below(static_cast<uint32_t>(count))];
                if (token.empty())
                    token.assign(1, '\0');
                data.insert(data.begin() + Below(size + 1), token.begin(), token.end());
                break;
            }
            case 3:  // delete a range
                if (size)
                {
                    const uint32_t at = Below(size);
                    const uint32_t n = 1 + Below(std::min<uint32_t>(16, size - at));
                    data.erase(data.begin() + at, data.begin() + at + n);
                }
                break;
            case 4:  // duplicate a range (nests deeper, repeats attributes)
                if (size)
                {
                    const uint32_t at = Below(size);
                    const uint32_t n = 1 + Below(std::min<uint32_t>(64, size - at));
                    const Bytes piece(data.begin() + at, data.begin() + at + n);
                    const int copies = 1 + static_cast<int>(Below(8));
                    for (int c = 0; c < copies; ++c)
                        data.insert(data.begin() + Below(static_cast<uint32_t>(data.size()) + 1), piece.begin(),
                                    piece.end());
                }
                break;
            case 5:  // truncate
                data.resize(Below(size + 1));
                break;
            default:  // a random byte
                if (size)
                    data[Below(size)] = static_cast<uint8_t>(Below(256));
                break;
            }
        }
        return data;
    }

private:
    std::mt19937 random;
};

// What the readers say of data they cannot read: the parser's content errors (after
// "Invalid file contents. ") and its two plain ones, an unknown encoding, the inflater's, the hex
// digits' and ReadBinaryInto's.
bool IsReaderMessage(const std::string& message)
{
    static const std::set<std::string> contentErrors = {
        "No ending delimiter found.",
        "Invalid closing element syntax.",
        "No element name found.",
        "Invalid element finishing sequence.",
        "Special character found where attribute expected.",
        "Invalid special element sequence.",
        "Invalid character found where attribute expected.",
        "Elements are nested too deeply.",
        "Invalid closing element name.",
        "There is content after the root element.",
        "The document is incomplete.",
    };
    static const std::set<std::string> others = {
        "Text outside of any element.",
        "The XML does not contain any elements.",
        "Source compressed stream has invalid content.",
        "Value doesn't have correct format.",
        "Invalid character to be converted to a number.",
    };
    const std::string prefix = "Invalid file contents. ";
    if (message.compare(0, prefix.size(), prefix) == 0)
        return contentErrors.count(message.substr(prefix.size())) > 0;
    const std::string codec = "No codec found for encoding ";
    if (message.compare(0, codec.size(), codec) == 0)
        return message.size() > codec.size() && message.back() == '.';
    return others.count(message) > 0;
}

struct Tally
{
    int loaded = 0;
    int empty = 0;
    int raised = 0;
    std::set<std::string> messages;
};

// Whether an element's name begins with "?": the reader takes such a tag for a declaration when
// it comes back, so a tree holding one (made of a tag like "<?x/>") cannot be written and read.
bool HoldsDeclarationName(const KXMLItem& item)
{
    if (item.GetName().Length() > 0 && item.GetName().CharAt(0) == '?')
        return true;
    for (const KXMLItem* child : item.GetSubItems())
        if (HoldsDeclarationName(*child))
            return true;
    return false;
}

// Writes a tree in one form and reads it back, which must succeed.
void RoundTrip(const KXMLItem& item, bool compact, KXMLItem& again)
{
    KMemoryStream out;
    item.Write(out, compact, "utf-8");
    out.Seek(0, KStream::FromStart);
    EXPECT_TRUE(again.LoadFromStream(out));
}

// Loads; a tree that came out must be written and read back in both forms. The reader puts a
// repeated attribute name before its equals, so one trip reverses their order: two give the tree.
void Exercise(const Bytes& bytes, Tally& tally)
{
    KMemoryStream stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, KStream::FromStart);
    KXMLItem item;
    try
    {
        if (!item.LoadFromStream(stream))
        {
            ++tally.empty;
            return;
        }
        ++tally.loaded;
    }
    catch (const KException& e)
    {
        ++tally.raised;
        tally.messages.insert(e.GetMessage().ToUTF8());
        return;
    }
    catch (...)
    {
        ADD_FAILURE() << "an exception other than KException";
        return;
    }
    if (HoldsDeclarationName(item))
        return;
    for (bool compact : {true, false})
    {
        SCOPED_TRACE(compact ? "compact" : "indented");
        try
        {
            KXMLItem once;
            KXMLItem twice;
            RoundTrip(item, compact, once);
            RoundTrip(once, compact, twice);
            EXPECT_TRUE(KTestXML::SameTree(item, twice)) << std::string(bytes.begin(), bytes.end());
        }
        catch (const KException& e)
        {
            ADD_FAILURE() << "a tree that was read could not be read again: " << e.GetMessage().ToUTF8();
        }
        catch (...)
        {
            ADD_FAILURE() << "an exception other than KException on rewriting";
        }
    }
}

// Every message raised was one of the readers' own.
void ExpectReaderMessages(const Tally& tally)
{
    for (const std::string& message : tally.messages)
        EXPECT_TRUE(IsReaderMessage(message)) << message;
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    seeds.push_back(
        ToBytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings Version=\"710\" Gain=\"-3.5\">\n"
                "\t<Band Index=\"0\" Frequency=\"31.25\" Type=\"Peak\"/>\n\t<Band Index=\"1\" Frequency=\"62.5\"/>\n"
                "\t<Notes>Some &amp; text &lt;here&gt; &#10; more</Notes>\n</Settings>\n"));
    seeds.push_back(ToBytes("<!-- c --><!DOCTYPE d><r a='1' b=\"two words\"><![CDATA[<raw> & ]]><e/>tail</r>"));
    seeds.push_back(ToBytes("<?xml encoding=\"windows-1252\"?>\n<a v=\"\xE9\">\xE9\xFF\x80</a>"));
    seeds.push_back(ToBytes("<a><b><c><d><e><f>deep</f></e></d></c></b></a>"));

    KXMLItem tree("Preset");
    tree.SetAttribute("Name", "Mutated \"one\" & <more>\nline");
    for (int i = 0; i < 5; ++i)
    {
        KXMLItem* band = tree.AddSubItem("Band");
        band->SetAttributeInt("Index", i);
        band->SetAttributeDouble("Q", 0.707 * (i + 1));
        band->SetText("text of the band with a few words in it");
    }
    const uint8_t binary[40] = {1, 2, 3, 250, 251, 252};
    tree.AddSubItem("Data")->WriteBinary(binary, 40, true);
    for (bool compact : {true, false})
    {
        KMemoryStream stream;
        tree.Write(stream, compact, "utf-8");
        seeds.emplace_back(stream.GetData(), stream.GetData() + stream.Size());
    }
    return seeds;
}

Bytes Compress(const Bytes& plain)
{
    // Compresses raw bytes (not a tree), so broken text reaches the parser through the inflater.
    KMemoryStream stream;
    KZLibStream deflater(&stream, true, 100);
    if (!plain.empty())
        deflater.Write(plain.data(), static_cast<int32_t>(plain.size()));
    deflater.Finish();
    deflater.End();
    return Bytes(stream.GetData(), stream.GetData() + stream.Size());
}
}  // namespace

TEST(KXmlFuzzTest, MutatedPlainDocuments)
{
    const std::vector<Bytes> seeds = Seeds();
    Mutator mutator(20261226);
    Tally tally;
    for (int i = 0; i < 10000; ++i)
        Exercise(mutator.Mutate(seeds[i % seeds.size()]), tally);
    // The mutations reach both outcomes, so the run says something.
    EXPECT_GT(tally.loaded, 1000);
    EXPECT_GT(tally.raised, 1000);
    ExpectReaderMessages(tally);
}

TEST(KXmlFuzzTest, MutatedCompressedDocuments)
{
    const std::vector<Bytes> seeds = Seeds();
    Mutator mutator(77);
    Tally tally;
    for (int i = 0; i < 4000; ++i)
    {
        // Half damage the compressed bytes; half compress damaged text.
        const Bytes& seed = seeds[i % seeds.size()];
        if (i % 2)
            Exercise(mutator.Mutate(Compress(seed)), tally);
        else
            Exercise(Compress(mutator.Mutate(seed)), tally);
    }
    EXPECT_GT(tally.loaded, 200);
    EXPECT_GT(tally.raised, 400);
    ExpectReaderMessages(tally);
}

// The bytes ReadBinary gives, or the message it raised.
struct Decoded
{
    bool raised = false;
    std::string message;
    Bytes bytes;
};

template <class F>
Decoded Decode(F&& read)
{
    Decoded d;
    try
    {
        KMemoryStream stream;
        read(stream);
        d.bytes.assign(stream.GetData(), stream.GetData() + stream.Size());
    }
    catch (const KException& e)
    {
        d.raised = true;
        d.message = e.GetMessage().ToUTF8();
    }
    return d;
}

// Damaged hex text of packed bytes: the readers either decode it, and then agree with each other,
// or raise a KException of their own.
TEST(KXmlFuzzTest, MutatedBinaryContent)
{
    constexpr int Count = 300;
    uint8_t bytes[Count];
    for (int i = 0; i < Count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    KXMLItem packed("p");
    packed.WriteBinary(bytes, Count, true);
    const std::string hex = packed.GetText().ToUTF8();
    KXMLItem shorter("s");
    shorter.WriteBinary(bytes, Count - 100, true);
    const std::string shortHex = shorter.GetText().ToUTF8();
    Mutator mutator(5);
    int decoded = 0;
    int raised = 0;
    std::set<std::string> messages;
    for (int i = 0; i < 600; ++i)
    {
        // The first rounds are whole: the text itself, which must give the bytes back, and one packed
        // from fewer bytes than are asked for.
        const Bytes damaged = i == 0   ? Bytes(hex.begin(), hex.end())
                              : i == 1 ? Bytes(shortHex.begin(), shortHex.end())
                                       : mutator.Mutate(Bytes(hex.begin(), hex.end()));
        KXMLItem item("d");
        item.SetText(
            KString::FromUTF8(reinterpret_cast<const char*>(damaged.data()), static_cast<int>(damaged.size())));
        for (bool compressed : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "round " << i << (compressed ? ", compressed" : ", plain"));
            const Decoded whole = Decode([&](KStream& s) { item.ReadBinary(s, compressed); });
            uint8_t out[Count] = {};
            const Decoded into = Decode([&](KStream&) { item.ReadBinaryInto(out, Count, compressed); });
            const Decoded extracted = Decode([&](KStream&) {
                KXMLItem target;
                item.ExtractItem(target, compressed);
            });
            for (const Decoded* d : {&whole, &into, &extracted})
                if (d->raised)
                    messages.insert(d->message);
            if (i == 0 && compressed)
            {
                ASSERT_FALSE(whole.raised) << whole.message;
                EXPECT_EQ(whole.bytes, Bytes(bytes, bytes + Count));
            }
            if (whole.raised)
            {
                ++raised;
                // ExtractItem reads through ReadBinary first.
                EXPECT_TRUE(extracted.raised);
                EXPECT_EQ(extracted.message, whole.message);
                continue;
            }
            ++decoded;
            const size_t n = std::min<size_t>(whole.bytes.size(), Count);
            if (compressed && whole.bytes.size() < Count)
            {
                EXPECT_TRUE(into.raised) << "fewer bytes than asked for";
                continue;
            }
            ASSERT_FALSE(into.raised) << into.message;
            EXPECT_TRUE(std::equal(out, out + n, whole.bytes.begin())) << "the two readers disagree";
        }
    }
    // The mutations reach both outcomes, so the run says something.
    EXPECT_GT(decoded, 50);
    EXPECT_GT(raised, 50);
    for (const std::string& message : messages)
        EXPECT_TRUE(IsReaderMessage(message)) << message;
}
