// The strict look at outside XML: documents the writers make pass, every way of breaking the
// structure fails, and the nesting bound holds.
#include <gtest/gtest.h>

#include <string>

#include "io/KXMLWellFormed.h"

namespace
{

// Passes pointer and size, so zero bytes inside the text are part of what is checked.
bool Check(const std::string& text, int32_t depth = KXMLWellFormedMaxDepth)
{
    return KIsWellFormedXml(reinterpret_cast<const uint8_t*>(text.data()), text.size(), depth);
}

TEST(XMLWellFormed, DocumentsOfTheWritersPass)
{
    for (const char* text : {
             "<KColor>FF0000FF</KColor>",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KColor>\n\tFF0000FF\n</KColor>\n",
             "\xEF\xBB\xBF<a/>",
             "<a x='1' y=\"2\"><b/><c z=\"&lt;&#60;&#x3C;\">t &amp; u</c></a>",
             "<!-- before --><a><![CDATA[<not a tag>]]><?pi x?><!-- in --></a><!-- after -->  ",
             "<a:b c-d.e_f='1'></a:b >",
             "<\xC3\xA4>\xC3\xBC</\xC3\xA4>",
         })
        EXPECT_TRUE(Check(text)) << text;
    // Zero bytes after the root pad a clipboard block.
    EXPECT_TRUE(Check(std::string("<a/>\0\0\0", 7)));
}

TEST(XMLWellFormed, BrokenStructuresFail)
{
    // Several of these are accepted by the lenient item parser: unquoted values, repeated
    // attributes, "&amp" without its semicolon, and anything after the root. The strict check
    // refuses them all, and a document type declaration too.
    for (const char* text : {
             "",
             "FF0000FF",
             "<KColor>FF0000FF",
             "<KColor>FF0000FF</Other>",
             "<a><b></a></b>",
             "<a/><b/>",
             "<a/>trailing",
             "<a x=1/>",
             "<a x='1' x='2'/>",
             "<a x='1'y='2'/>",
             "<a x='<'/>",
             "<a x='1/>",
             "<a>&amp</a>",
             "<a>&;</a>",
             "<a>&#xZZ;</a>",
             "<a><!-- open </a>",
             "<a><![CDATA[ open </a>",
             "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
             "<1a/>",
             "< a/>",
             "<a></ a>",
             "<?xml version='1.0'",
         })
        EXPECT_FALSE(Check(text)) << text;
    // The explicit length keeps the zero byte, at which a plain literal would end: 3 + 1 + 4 = 8
    // characters.
    EXPECT_FALSE(Check(std::string("<a>\0</a>", 8)));
    // Zero bytes may pad the end, but nothing else may follow them.
    EXPECT_FALSE(Check(std::string("<a/>\0x", 6)));
    // A null pointer must give false even when the size claims that there are bytes.
    EXPECT_FALSE(KIsWellFormedXml(nullptr, 5));
}

TEST(XMLWellFormed, NestingIsBounded)
{
    // The text is well formed at any n, so a refusal below can only come from the depth. The bound
    // is inclusive: 4 levels pass with a depth of 4, 5 do not.
    const auto nested = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "<a>";
        for (int i = 0; i < n; ++i)
            text += "</a>";
        return text;
    };
    EXPECT_TRUE(Check(nested(4), 4));
    EXPECT_FALSE(Check(nested(5), 4));
    EXPECT_TRUE(Check(nested(KXMLWellFormedMaxDepth)));
    EXPECT_FALSE(Check(nested(100000))) << "no stack overflow either";
}

}  // namespace
