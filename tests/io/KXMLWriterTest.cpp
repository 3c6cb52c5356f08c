/*
 * Writes KXMLItem trees into memory streams, in compact and indented form, and compares the exact
 * bytes. Written takes most tests from tree to string; the local ParseText goes the other way, to
 * show that values survive being written and read. Lines cuts the output up for the tests on
 * wrapping and indentation.
 */
#include "io/KXMLWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"

namespace
{
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Takes the size from the stream instead of looking for a terminator, since UTF-16 output is full
// of zero bytes.
std::string Bytes(KMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.Size()));
}

std::string Written(const KXMLItem& item, bool compact, const char* encoding = "utf-8")
{
    KMemoryStream stream;
    item.Write(stream, compact, encoding);
    return Bytes(stream);
}

KXMLItem* ParseText(KXMLItem& item, const std::string& text)
{
    KMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    // The write above leaves the position at the end, where Parse would find nothing to read.
    stream.Seek(0, KStream::FromStart);
    EXPECT_TRUE(item.Parse(stream));
    return &item;
}

// Splits at line feeds and drops them. Empty lines in the middle are kept, but a final line feed
// adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
        {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}
}  // namespace

TEST(KXmlWriterTest, CompactFormOfASmallTreeIsExact)
{
    KXMLItem root("root");
    root.SetAttribute("version", "2");
    root.AddSubItem("child");
    EXPECT_EQ(Written(root, true), Declaration + "<root version=\"2\"><child/>\n</root>\n");
}

TEST(KXmlWriterTest, IndentedFormOfASmallTreeIsExact)
{
    KXMLItem root("root");
    root.SetAttribute("version", "2");
    root.AddSubItem("child");
    EXPECT_EQ(Written(root, false), Declaration + "<root version=\"2\">\n\t<child/>\n</root>\n");
}

TEST(KXmlWriterTest, LineFeedsOnlyAfterTheTopTwoLevelsInCompactForm)
{
    KXMLItem root("r");
    KXMLItem* c = root.AddSubItem("c");
    c->SetText("t");
    c->AddSubItem("g")->AddSubItem("h");
    root.AddSubItem("d")->SetAttribute("a", "1");
    root.SetText("top");
    // Only r, c and d are followed by a line feed; g and h lie deeper and run on. The text comes
    // before the children although it is set last.
    EXPECT_EQ(Written(root, true), Declaration + "<r>top<c>t<g><h/></g></c>\n<d a=\"1\"/>\n</r>\n");
    EXPECT_EQ(Written(root, false), Declaration + "<r>\n\ttop\n\t<c>\n\t\tt\n\t\t<g>\n\t\t\t<h/>\n\t\t</g>\n\t</c>\n"
                                                  "\t<d a=\"1\"/>\n</r>\n");
}

TEST(KXmlWriterTest, EscapesTheSixEntitiesAndNothingElse)
{
    KXMLItem root("r");
    // The tab stays as it is while the line feed becomes "&#10;". Both non-ASCII characters are
    // written as UTF-8 bytes, not as numeric references.
    root.SetAttribute("v", KString::FromUTF8("&<>'\"\n\t\xC3\xA9\xE2\x82\xAC"));
    root.SetText("a&b<c>d");
    EXPECT_EQ(Written(root, true),
              Declaration + "<r v=\"&amp;&lt;&gt;&apos;&quot;&#10;\t\xC3\xA9\xE2\x82\xAC\">a&amp;b&lt;c&gt;d</r>\n");
    EXPECT_EQ(KXMLEntities::Compiled().Escape("plain") == KString("plain"), true);
}

TEST(KXmlWriterTest, AttributeLineFeedsSurviveARoundTrip)
{
    KXMLItem root("r");
    root.SetAttribute("multi", "line one\nline two\n");
    const std::string text = Written(root, false);
    // A raw line feed would not come back, because the parser joins the lines of a value without a
    // separator and would give "line oneline two".
    EXPECT_NE(text.find("line one&#10;line two&#10;"), std::string::npos);
    KXMLItem back;
    ParseText(back, text);
    EXPECT_EQ(back.GetRequiredAttribute("multi").ToUTF8(), "line one\nline two\n");
}

TEST(KXmlWriterTest, LongTextIsWrappedAtSpacesAfterSixtyCharacters)
{
    std::string words;
    // Words of one to nine letters put the spaces at irregular distances, so the wrapping cannot
    // hit a regular pattern by chance.
    for (int i = 0; words.size() < 130; ++i)
        words += (i ? " " : "") + std::string(1 + i % 9, static_cast<char>('a' + i % 26));
    words.resize(130);
    // A blank at the end would be trimmed on reading, and the comparisons with words would fail.
    if (words.back() == ' ')
        words.back() = 'z';
    KXMLItem root("r");
    root.SetText(KString::FromUTF8(words));
    const std::vector<std::string> lines = Lines(Written(root, false));
    ASSERT_GE(lines.size(), 5u);
    // Declaration, "<r>", the text lines, "</r>".
    EXPECT_EQ(lines[1], "<r>");
    EXPECT_EQ(lines.back(), "</r>");
    std::string joined;
    for (size_t i = 2; i + 1 < lines.size(); ++i)
    {
        ASSERT_GE(lines[i].size(), 2u);
        EXPECT_EQ(lines[i][0], '\t');
        EXPECT_NE(lines[i][1], '\t');
        // Holds for all text lines but the last, which has only what is left over. The size is
        // reduced by one for the leading tab.
        if (i + 2 < lines.size())
        {
            EXPECT_GE(lines[i].size() - 1, 60u) << lines[i];
        }
        // Each line break replaced one space, so joining the lines with single spaces has to
        // restore the text exactly.
        joined += (joined.empty() ? "" : " ") + lines[i].substr(1);
    }
    EXPECT_GT(lines.size(), 4u);
    EXPECT_EQ(joined, words);

    KXMLItem back;
    KMemoryStream stream;
    root.Write(stream, false, "utf-8");
    stream.Seek(0, KStream::FromStart);
    ASSERT_TRUE(back.Parse(stream));
    EXPECT_EQ(back.GetText().ToUTF8(), words);
}

TEST(KXmlWriterTest, IndentationStopsAtThirtyTwoTabs)
{
    KXMLItem root("n0");
    KXMLItem* item = &root;
    // Each name holds its own level, from n0 to n39, so the expected indentation can be read off
    // any line of the output.
    for (int i = 1; i < 40; ++i)
        item = item->AddSubItem(KString::FromAscii(("n" + std::to_string(i)).c_str()));
    const std::vector<std::string> lines = Lines(Written(root, false));
    for (const std::string& line : lines)
    {
        const size_t tabs = line.find_first_not_of('\t');
        const std::string rest = line.substr(tabs);
        if (rest.rfind("<n", 0) == 0 || rest.rfind("</n", 0) == 0)
        {
            // The digits start after "<n" or "</n", and stoi stops at the ">" or "/" behind them.
            // Level 35, for example, must have 32 tabs.
            const int level = std::stoi(rest.substr(rest[1] == '/' ? 3 : 2));
            EXPECT_EQ(tabs, static_cast<size_t>(level < 32 ? level : 32)) << line;
        }
    }
}

TEST(KXmlWriterTest, EmptyNamesAreRefused)
{
    KXMLItem root("root");
    root.AddSubItem("ok");
    // Adding a child with an empty name is allowed; it is refused only when the tree is written.
    root.AddSubItem("");
    for (bool compact : {true, false})
    {
        KMemoryStream stream;
        try
        {
            root.Write(stream, compact, "utf-8");
            ADD_FAILURE() << "no exception";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "XML entity cannot have empty name.");
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

TEST(KXmlWriterTest, OtherEncodingsGoThroughTheirCodec)
{
    KXMLItem root("r");
    root.SetText(KString::FromUTF8("\xC3\xA9"));  // e acute
    const std::string utf16 = Written(root, true, "utf-16");
    ASSERT_GE(utf16.size(), 4u);
    // FF FE marks little-endian UTF-16, so "<" follows as its own byte and then a zero.
    EXPECT_EQ(static_cast<uint8_t>(utf16[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(utf16[1]), 0xFE);
    EXPECT_EQ(utf16[2], '<');
    EXPECT_EQ(utf16[3], '\0');

    const std::string latin = Written(root, true, "windows-1252");
    EXPECT_EQ(latin, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r>\xE9</r>\n");

    // The declaration names the code page, so the reader decodes it again.
    KXMLItem back;
    ParseText(back, latin);
    EXPECT_EQ(back.GetText().ToUTF8(), "\xC3\xA9");
}

TEST(KXmlWriterTest, VeryDeepTreesAreWrittenWithoutRecursion)
{
    constexpr int Depth = 100000;
    KXMLItem root("r");
    KXMLItem* item = &root;
    for (int i = 0; i < Depth; ++i)
        item = item->AddSubItem("n");
    for (bool compact : {true, false})
    {
        const std::string text = Written(root, compact);
        size_t opens = 0;
        // Closing tags begin with "</n" and do not match, so each item is counted once, including
        // the innermost "<n/>".
        for (size_t at = text.find("<n"); at != std::string::npos; at = text.find("<n", at + 1))
            ++opens;
        EXPECT_EQ(opens, static_cast<size_t>(Depth));
    }
}
