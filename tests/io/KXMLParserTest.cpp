/*
 * Feeds XML text held in strings to the item parser and compares the resulting tree, or the
 * exception raised, with exact expectations. Most tests call the shared ParseText on a fresh
 * KXMLItem and look at the result through Dump or the item's getters. Malformed input goes through
 * ParseFailure, which turns a KException into a plain record so that a table of cases can compare
 * message and code. One test skips the item and drives KXMLParserBase with its own callbacks, over
 * a tokenizer, a text reader and a memory stream.
 */
#include "io/KXMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KMemoryStream.h"
#include "io/KTextReader.h"
#include "io/KXMLItem.h"

namespace
{
using KTestText::U8;
using KTestXML::Dump;
using KTestXML::ParseText;

// A false result is reported together with the input but does not end the test, so the dump is
// still compared. A KException is not caught here and reaches the test itself.
std::string Parsed(const std::string& text)
{
    KXMLItem item;
    EXPECT_TRUE(ParseText(item, text)) << text;
    return Dump(item);
}

// The initial values describe a parse that raised nothing. The code starts at -1 because 0 is a
// real code in these tests, so a parse without an exception cannot pass for one with code 0.
struct Failure
{
    bool raised = false;
    std::string message;
    int32_t code = -1;
};

// The result of ParseText is dropped: input that only gives false leaves raised unset, just like
// input that parses. Other exception types are not caught and fail the calling test.
Failure ParseFailure(const std::string& text)
{
    Failure f;
    try
    {
        KXMLItem item;
        ParseText(item, text);
    }
    catch (const KException& e)
    {
        f.raised = true;
        f.message = U8(e.GetMessage());
        f.code = e.GetCode();
    }
    return f;
}

// Puts all opening tags before all closing ones, so depth is both the deepest level and the number
// of elements: Nested(2) gives "<e><e></e></e>".
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}
}  // namespace

TEST(KXmlParserTest, ReadsARealWorldDocument)
{
    // One document holds the cases that meet in practice: a byte order mark, CRLF line ends,
    // comments before, inside and after the root, a tag broken over two lines, and UTF-8
    // characters of two, three and four bytes.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<!-- written by hand -->\r\n"
        "<!DOCTYPE preset>\r\n"
        "<Preset name=\"Warm &amp; &quot;wide&quot;\" Version=\"7.10\" empty=\"\">\r\n"
        "  <Band index=\"1\" type=\"shelf\"\r\n"
        "        gain=\"-3.5\"/>\r\n"
        "  <!-- a comment\r\n   over two lines -->\r\n"
        "  <Notes>Caf\xC3\xA9 \xE2\x82\xAC 5 &lt; 6 &gt; 4 &apos;q&apos; \xF0\x9F\x8E\xB5</Notes>\r\n"
        "  <Script><![CDATA[ if (a < b && c > d) x = \"&amp;\"; ]]></Script>\r\n"
        "  <Mixed>one<inner/>two</Mixed>\r\n"
        "</Preset>\r\n"
        "<!-- after the root -->\r\n";
    KXMLItem root;
    ASSERT_TRUE(ParseText(root, text));
    EXPECT_EQ(U8(root.GetName()), "Preset");
    EXPECT_EQ(U8(root.GetRequiredAttribute("name")), "Warm & \"wide\"");
    // The attribute is written "Version" and asked for as "version": lookups by name ignore case,
    // as the one for "band" below does for sub-items.
    EXPECT_EQ(U8(root.GetRequiredAttribute("version")), "7.10");
    EXPECT_EQ(U8(root.GetRequiredAttribute("empty")), "");
    // Band, Notes, Script and Mixed. The comment between them is not an item, and inner belongs to
    // Mixed.
    ASSERT_EQ(root.GetSubItemCount(), 4);

    const KXMLItem* band = root.GetRequiredSubItem("band");
    EXPECT_EQ(U8(band->GetRequiredAttribute("gain")), "-3.5");
    EXPECT_EQ(band->GetSubItemCount(), 0);
    EXPECT_EQ(U8(root.GetRequiredSubItem("Notes")->GetText()),
              "Caf\xC3\xA9 \xE2\x82\xAC 5 < 6 > 4 'q' \xF0\x9F\x8E\xB5");
    // CDATA is taken as it stands: no entity decoding, trimmed.
    EXPECT_EQ(U8(root.GetRequiredSubItem("Script")->GetText()), "if (a < b && c > d) x = \"&amp;\";");
    const KXMLItem* mixed = root.GetRequiredSubItem("Mixed");
    // The text before and after the child is gathered into one string with a space between the
    // pieces, so where the child stood within the text is not kept.
    EXPECT_EQ(U8(mixed->GetText()), "one two");
    EXPECT_EQ(mixed->GetSubItemCount(), 1);
}

TEST(KXmlParserTest, EntitiesAreDecodedOnceAndWithoutCase)
{
    // "&AMP;lt;" is an ampersand followed by "lt;".
    EXPECT_EQ(Parsed("<a>&AMP;lt;</a>"), "<a>&lt;</a>");
    // Dump writes texts and values unescaped, so the expected "&lt;" is four literal characters.
    // Decoding twice would have left a single "<".
    EXPECT_EQ(Parsed("<a v=\"&AMP;lt;\"/>"), "<a v=\"&lt;\"></a>");
    // The line feed from "&#10;" stays a line feed, although a raw one in a text would be folded
    // into a space. Folding must therefore not touch decoded characters.
    EXPECT_EQ(Parsed("<a>&QuOt;&#10;x</a>"), "<a>\"\nx</a>");
    // Numeric references other than the line feed stay as text.
    EXPECT_EQ(Parsed("<a>&#65;&#x41;</a>"), "<a>&#65;&#x41;</a>");
}

TEST(KXmlParserTest, AnAmpersandWithoutSemicolonStaysText)
{
    struct Case
    {
        const char* input;
        const char* text;
    };
    // An entity counts only if the whole name up to the semicolon is known, so "&lte;" does not
    // match through its beginning "&lt". In "&&amp;;" the first ampersand stays, "&amp;" gives the
    // second and the last semicolon is plain text, which makes "&&;".
    const Case cases[] = {
        {"<a>&ampx</a>", "&ampx"},         {"<a>&lte;</a>", "&lte;"}, {"<a>x &lt</a>", "x &lt"},
        {"<a>&amp</a>", "&amp"},           {"<a>&</a>", "&"},         {"<a>&&amp;;</a>", "&&;"},
        {"<a>&unknown;</a>", "&unknown;"},
    };
    for (const Case& c : cases)
    {
        KXMLItem item;
        ASSERT_TRUE(ParseText(item, c.input)) << c.input;
        EXPECT_EQ(U8(item.GetText()), c.text) << c.input;
    }
    // The decoder is also called by itself, with entities that follow each other directly and no
    // parser around it.
    EXPECT_EQ(U8(KDecodeXMLEntities("&lt;&gt;&apos;")), "<>'");
}

TEST(KXmlParserTest, WhitespaceRulesOfTextsAndValues)
{
    // Runs of whitespace become one space; the ends are trimmed.
    EXPECT_EQ(Parsed("<a>  lots \t of\n\n   space  </a>"), "<a>lots of space</a>");
    // A quoted value keeps its blanks; its lines are joined without a separator.
    EXPECT_EQ(Parsed("<a v=\"  x\ty \"/>"), "<a v=\"  x\ty \"></a>");
    // A raw line break inside a value is lost, so a value can carry one only as "&#10;", which is
    // how the writer puts it out.
    EXPECT_EQ(Parsed("<a v=\"first\nsecond\"/>"), "<a v=\"firstsecond\"></a>");
    // Apostrophes quote as well, each kind holding the other.
    EXPECT_EQ(Parsed("<a v='  x y ' w='say \"hi\"' u=\"it's\"/>"), "<a u=\"it's\" v=\"  x y \" w=\"say \"hi\"\"></a>");
    // Unquoted values are single words; spaces around "=" are allowed.
    EXPECT_EQ(Parsed("<a v = 12 w=x/>"), "<a v=\"12\" w=\"x\"></a>");
    // Tags may span lines.
    EXPECT_EQ(Parsed("<a\nb=\"1\"\n>\n<c\n/>\n</a\n>"), "<a b=\"1\"><c></c></a>");
}

TEST(KXmlParserTest, RepeatedAttributesStaySideBySideInOrder)
{
    KXMLItem item;
    ASSERT_TRUE(ParseText(item, "<a z=\"1\" B=\"2\" b=\"3\" A=\"4\"/>"));
    ASSERT_EQ(item.GetAttributeCount(), 4);
    // Attributes are held sorted by name without regard to case: z, B, b, A come back as A, the
    // two b's, z. The b's are compared without case, which leaves their order between themselves
    // open here.
    EXPECT_EQ(U8(item.GetAttributeAt(0).name), "A");
    EXPECT_EQ(KStringUtils::CompareNoCase(item.GetAttributeAt(1).name, "b"), 0);
    EXPECT_EQ(KStringUtils::CompareNoCase(item.GetAttributeAt(2).name, "b"), 0);
    EXPECT_EQ(U8(item.GetAttributeAt(3).name), "z");
}

TEST(KXmlParserTest, ParsingStopsWhenTheRootCloses)
{
    // Data after the root is never read, not even when it is broken.
    EXPECT_EQ(Parsed("<a>1</a><b>2</b>"), "<a>1</a>");
    // The stray brackets would raise a content error if they were read, so an undisturbed result
    // shows that the parse ended with the root.
    EXPECT_EQ(Parsed("<a/><<<<"), "<a></a>");
    // An unclosed root keeps what was read, without an error.
    EXPECT_EQ(Parsed("<a x=\"1\"><b>text<c/>"), "<a x=\"1\"><b>text<c></c></b></a>");
    // Closing names compare without case.
    EXPECT_EQ(Parsed("<Root><Item></ITEM></root>"), "<Root><Item></Item></Root>");
}

TEST(KXmlParserTest, ParseReplacesTheItemsContent)
{
    // The item starts with a name, an attribute, a text and a child, so a leftover of any of these
    // kinds would show in the dump.
    KXMLItem item("Old");
    item.SetAttribute("stale", "1");
    item.SetText("old text");
    item.AddSubItem("oldchild");
    ASSERT_TRUE(ParseText(item, "<New v=\"2\"/>"));
    EXPECT_EQ(Dump(item), "<New v=\"2\"></New>");

    // Input that is empty or only whitespace gives false and raises nothing. Input with markup but
    // no element raises instead, as the next test shows.
    EXPECT_FALSE(ParseText(item, ""));
    EXPECT_FALSE(ParseText(item, "   \n\t "));
}

TEST(KXmlParserTest, ADocumentWithoutElementsIsRefusedEvenForANamedItem)
{
    for (const char* text : {"<?xml version=\"1.0\"?>", "<!-- only a comment -->", "<!DOCTYPE x>"})
    {
        // The item already has a name, so a parser that judged success by the name being set would
        // wrongly accept these inputs.
        KXMLItem named("Settings");
        try
        {
            ParseText(named, text);
            // Reached only when ParseText returns, whether with true or false: for these inputs
            // only the exception is right.
            ADD_FAILURE() << text;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(U8(e.GetMessage()), "The XML does not contain any elements.") << text;
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

TEST(KXmlParserTest, ParsingIntoAChildStopsAtItsOwnEnd)
{
    // The item being filled has a parent: its closing must end the parse,
    // not walk up into the parent.
    KXMLItem tree("tree");
    KXMLItem* slot = tree.AddSubItem("slot");
    // "</tree>" matches the parent's name and "<more/>" would become a sibling, so a parse that
    // ran on past "</inner>" would close or change the parent.
    ASSERT_TRUE(ParseText(*slot, "<inner><x/></inner></tree><more/>"));
    EXPECT_EQ(Dump(tree), "<tree><inner><x></x></inner></tree>");
    // The filled item keeps its place under tree: x lies two levels below the top, not one below a
    // new root.
    EXPECT_EQ(slot->GetSubItemAt(0)->GetDepth(), 2);
}

TEST(KXmlParserTest, MalformedMarkupRaisesTheContentErrors)
{
    struct Case
    {
        const char* input;
        const char* message;
        int32_t code;
    };
    // Errors in the markup carry the prefix "Invalid file contents." and code 256, while text
    // outside the root and an unknown encoding have their own messages and code 0. Different
    // inputs may share a message: "</a>" with nothing open counts as a wrong closing name, and "<a
    // b" ends where "<a b c>" has a wrong character, both in place of the "=".
    const Case cases[] = {
        {"<a></a b>", "Invalid file contents. Invalid closing element syntax.", 256},
        {"<a></b>", "Invalid file contents. Invalid closing element name.", 256},
        {"</a>", "Invalid file contents. Invalid closing element name.", 256},
        {"<a><", "Invalid file contents. No element name found.", 256},
        {"<a /b>", "Invalid file contents. Invalid element finishing sequence.", 256},
        {"<a =x>", "Invalid file contents. Special character found where attribute expected.", 256},
        {"<a b=\"1\" <c>", "Invalid file contents. Special character found where attribute expected.", 256},
        {"<?xml version=\"1.0\" ? x><a/>", "Invalid file contents. Invalid special element sequence.", 256},
        {"<a b c>", "Invalid file contents. Invalid character found where attribute expected.", 256},
        {"<a b", "Invalid file contents. Invalid character found where attribute expected.", 256},
        {"<a b=\"never closed>", "Invalid file contents. No ending delimiter found.", 256},
        {"<a><!-- never closed", "Invalid file contents. No ending delimiter found.", 256},
        {"<a><![CDATA[ never closed", "Invalid file contents. No ending delimiter found.", 256},
        {"<!DOCTYPE never closed", "Invalid file contents. No ending delimiter found.", 256},
        {"<a><!", "Invalid file contents. No ending delimiter found.", 256},
        {"hello<a/>", "Text outside of any element.", 0},
        {"<?xml version=\"1.0\" encoding=\"no-such-codec\"?><a/>", "No codec found for encoding no-such-codec.", 0},
    };
    for (const Case& c : cases)
    {
        // EXPECT checks are used below, so one wrong case is reported with its input and the rest
        // of the table still runs.
        const Failure f = ParseFailure(c.input);
        EXPECT_TRUE(f.raised) << c.input;
        EXPECT_EQ(f.message, c.message) << c.input;
        EXPECT_EQ(f.code, c.code) << c.input;
    }
}

TEST(KXmlParserTest, NestingIsLimited)
{
    KXMLItem item;
    // The limit is inclusive: exactly MaxNesting levels parse, and one more is refused.
    ASSERT_TRUE(ParseText(item, Nested(KLibraryInternals::KXMLParser::MaxNesting)));
    const Failure f = ParseFailure(Nested(KLibraryInternals::KXMLParser::MaxNesting + 1));
    EXPECT_EQ(f.message, "Invalid file contents. Elements are nested too deeply.");
    EXPECT_EQ(f.code, 256);
    // A flood of opening tags is refused long before anything could suffer.
    std::string deep;
    // These tags are never closed, but an unclosed root is no error in itself, so the message can
    // only come from the nesting limit.
    for (int i = 0; i < 200000; ++i)
        deep += "<e>";
    EXPECT_EQ(ParseFailure(deep).message, "Invalid file contents. Elements are nested too deeply.");
}

TEST(KXmlParserTest, TheNumberOfElementsIsLimited)
{
    const int32_t limit = KLibraryInternals::KXMLParser::MaxElements;
    // The root counts as one element, so the loop starts at 1 and adds count - 1 children: flat(3)
    // gives "<r><e/><e/></r>".
    auto flat = [](int32_t count) {
        std::string text = "<r>";
        for (int32_t i = 1; i < count; ++i)
            text += "<e/>";
        return text + "</r>";
    };
    KXMLItem item;
    ASSERT_TRUE(ParseText(item, flat(limit)));
    // One less than the limit, because the root is counted as an element but is not its own
    // sub-item.
    EXPECT_EQ(item.GetSubItemCount(), limit - 1);
    const Failure f = ParseFailure(flat(limit + 1));
    EXPECT_EQ(f.message, "Invalid file contents. The document has too many elements.");
    EXPECT_EQ(f.code, 256);
}

TEST(KXmlParserTest, DeclaredCodePagesApplyToTheFollowingLines)
{
    // 0xE9 is e acute in windows-1252 and a Cyrillic letter in windows-1251.
    KXMLItem latin;
    // The line feed after the declaration matters: the declared code page takes effect from the
    // next line, so the 0xE9 bytes must not stand on the first one.
    ASSERT_TRUE(ParseText(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">\xE9</a>"));
    EXPECT_EQ(U8(latin.GetText()), "\xC3\xA9");
    EXPECT_EQ(U8(latin.GetRequiredAttribute("v")), "\xC3\xA9");
    KXMLItem cyrillic;
    ASSERT_TRUE(ParseText(cyrillic, "<?xml encoding=\"windows-1251\"?>\n<a>\xE9</a>"));
    // The bytes D0 B9 are U+0439 in UTF-8, the letter that windows-1251 places at 0xE9. The same
    // input byte gave U+00E9 above.
    EXPECT_EQ(U8(cyrillic.GetText()), "\xD0\xB9");
}

TEST(KXmlParserTest, BrokenEncodingsGiveDataOrContentErrors)
{
    // UTF-16 text read as UTF-8: its zero bytes end lines, so the declaration falls apart.
    const char16_t* source = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>text</a>";
    // FF FE is the little-endian byte order mark. The loop appends the low byte of each unit
    // first, so "<" becomes 3C 00.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t* p = source; *p; ++p)
    {
        utf16.push_back(static_cast<char>(*p & 0xFF));
        utf16.push_back(static_cast<char>(*p >> 8));
    }
    const Failure f = ParseFailure(utf16);
    EXPECT_TRUE(f.raised);
    EXPECT_EQ(f.code, 256);

    // UTF-8 text that declares UTF-16: the following lines decode to nonsense
    // without a single tag, which then stands outside any element.
    const Failure declared = ParseFailure("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<a>x</a>\n");
    EXPECT_EQ(declared.message, "Text outside of any element.");

    // Invalid UTF-8 bytes inside a text become replacement characters, not errors.
    KXMLItem item;
    ASSERT_TRUE(ParseText(item, "<a>x\xC0\xAFy\xFFz</a>"));
    // Only the two ends are checked, which leaves open how many replacement characters the invalid
    // bytes give.
    EXPECT_EQ(item.GetText().CharAt(0), u'x');
    EXPECT_EQ(item.GetText().CharAt(item.GetText().Length() - 1), u'z');
}

TEST(KXmlParserTest, EveryPrefixOfADocumentGivesDataOrAnException)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a=\"1&amp;2\">\n\t<!-- c -->\n"
                             "\t<b x=\"y\">t&lt;u<![CDATA[raw]]></b>\n\t<c/>\n</r>\n";
    // The bound is inclusive, so the empty string and the whole document are both among the
    // prefixes.
    for (size_t n = 0; n <= text.size(); ++n)
    {
        KXMLItem item;
        try
        {
            // The result is ignored on purpose: an empty prefix gives false, a cut between
            // elements gives data and a cut inside a tag raises. An exception of another type is
            // not caught below and fails the test.
            ParseText(item, text.substr(0, n));
        }
        catch (const KException&)
        {
        }
    }
    SUCCEED();
}

TEST(KXmlParserTest, GenericParserReportsElementsAndTexts)
{
    // The same loop serves other mark-up through other callbacks.
    struct Recorder : KXMLParserBase
    {
        // Returning false lets the loop go on, which is why the log runs to the last tag. An empty
        // element such as "<br/>" arrives as two calls, one opening and one closing.
        bool OnElement(const KString& name, KList<KAttribute, 2>& attributes, bool closing) override
        {
            log += (closing ? "/" : "") + U8(name);
            for (const KAttribute& a : attributes)
                log += "[" + U8(a.name) + "=" + U8(a.value) + "]";
            log += " ";
            return false;
        }
        // The blanks at the ends of "Hello " and " world" arrive here untouched; the trimming seen
        // in the item tests is not done by the shared loop.
        bool OnText(const KString& text) override
        {
            log += "'" + U8(text) + "' ";
            return false;
        }
        std::string log;
    };
    KMemoryStream stream;
    const std::string text = "<p b=\"2\" a=1>Hello <br/> world</p><q>";
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    // Writing leaves the position at the end, so without this the reader would find no data.
    stream.Seek(0, KStream::FromStart);
    KTextReader reader(stream, "utf-8", 1024);
    KMLTokenizer tokenizer(reader);
    Recorder recorder;
    EXPECT_TRUE(recorder.Parse(tokenizer));
    // The attributes come sorted, a before b, although the tag has b first. Parse still gives true
    // with q left open, and a second top-level element is read, unlike in an item parse.
    EXPECT_EQ(recorder.log, "p[a=1][b=2] 'Hello ' br /br ' world' /p q ");
}

TEST(KXmlParserTest, TagsWithVeryManyAttributesStayCheap)
{
    // Descending names: inserting each at its sorted place one by one would be quadratic.
    constexpr int Count = 60000;
    std::string text = "<a";
    // Adding 100000 keeps all numbers at six digits, so the order of the names as text equals
    // their numeric order. They run from n160000 down to n100001, each with its small number as
    // the value.
    for (int i = Count; i > 0; --i)
        text += " n" + std::to_string(100000 + i) + "=\"" + std::to_string(i) + "\"";
    text += " N100005=\"again\"/>";
    KXMLItem item;
    ASSERT_TRUE(ParseText(item, text));
    ASSERT_EQ(item.GetAttributeCount(), Count + 1);
    for (int i = 1; i < item.GetAttributeCount(); ++i)
        ASSERT_LE(KStringUtils::CompareNoCase(item.GetAttributeAt(i - 1).name, item.GetAttributeAt(i).name), 0);
    // The repeated name stands before the earlier one, next to it.
    EXPECT_EQ(U8(item.GetAttributeAt(4).value), "again");
    EXPECT_EQ(U8(item.GetAttributeAt(5).value), "5");
    EXPECT_EQ(U8(item.GetRequiredAttribute("n100017")), "17");
}
