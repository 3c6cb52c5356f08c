// Seeded random mutations of XML documents, plain and compressed: the reader
// must give a tree or a KException, never a crash, a hang or another exception.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLDocument.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

const char* const Tokens[] = {
    "<", ">", "/", "=", "\"", "!", "?", "&", ";", "<!--", "-->", "<![CDATA[", "]]>", "<?xml", "?>",
    "&amp;", "&lt;", "&#10;", "&AMP;", "</", "/>", "<a>", "</a>", "<b x=\"1\">", " ", "\n", "\r\n", "\t",
    "encoding=\"windows-1251\"", "encoding=\"utf-16\"", "encoding=\"bogus\"", "\xC3\xA9", "\xFF", "\xC0\xAF",
    "\xED\xA0\x80", "",  // the empty token stands for a zero byte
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
                    static const uint8_t special[] = {0, 0xFF, '<', '>', '&', '"', '/', '!', '?', '=', ';', '\n', ' ', 0x80};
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
                        data.insert(data.begin() + Below(static_cast<uint32_t>(data.size()) + 1), piece.begin(), piece.end());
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

struct Tally
{
    int loaded = 0;
    int empty = 0;
    int raised = 0;
};

// Loads, and when a tree came out writes it in both forms and reads that back.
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
    catch (const KException&)
    {
        ++tally.raised;
        return;
    }
    catch (...)
    {
        ADD_FAILURE() << "an exception other than KException";
        return;
    }
    for (bool compact : {true, false})
    {
        try
        {
            KMemoryStream out;
            item.Write(out, compact, "utf-8");
            out.Seek(0, KStream::FromStart);
            KXMLItem again;
            again.LoadFromStream(out);
        }
        catch (const KException&)
        {
        }
        catch (...)
        {
            ADD_FAILURE() << "an exception other than KException on rewriting";
        }
    }
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    seeds.push_back(ToBytes(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings Version=\"710\" Gain=\"-3.5\">\n"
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
}

TEST(KXmlFuzzTest, MutatedBinaryContent)
{
    uint8_t bytes[300];
    for (int i = 0; i < 300; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    KXMLItem packed("p");
    packed.WriteBinary(bytes, 300, true);
    const std::string hex = packed.GetText().ToUTF8();
    Mutator mutator(5);
    for (int i = 0; i < 600; ++i)
    {
        const Bytes damaged = mutator.Mutate(Bytes(hex.begin(), hex.end()));
        KXMLItem item("d");
        item.SetText(KString::FromUTF8(reinterpret_cast<const char*>(damaged.data()), static_cast<int>(damaged.size())));
        uint8_t out[300];
        for (bool compressed : {true, false})
        {
            try
            {
                item.ReadBinaryInto(out, 300, compressed);
                KMemoryStream stream;
                item.ReadBinary(stream, compressed);
                KXMLItem extracted;
                item.ExtractItem(extracted, compressed);
            }
            catch (const KException&)
            {
            }
        }
    }
}
