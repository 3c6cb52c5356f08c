#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/KTestMenuRows.h"
#include "ui/window/markup/KMarkupEscape.h"
#include "ui/window/markup/KSTML.h"

namespace
{

// The escaped text parsed as mark-up, read back as its runs' characters in their fonts: one
// run in the default font (-1) with no object means the text shows plain, as it was.
struct Shown
{
    std::string text;
    bool oneDefaultRun = true;
    bool hasObject = false;
};

Shown ParseEscaped(const std::string& text)
{
    KSTML document;
    document.SetText(KMarkupEscaped(KString::FromUTF8(text)));
    Shown shown;
    shown.hasObject = KTestMenuRows::IconOf(&document) >= 0;
    for (const auto& child : document.children)
    {
        const auto* paragraph = dynamic_cast<const KSTMLParagraph*>(child.get());
        if (paragraph == nullptr)
        {
            shown.oneDefaultRun = false;
            continue;
        }
        for (const KSTMLTextRun& run : paragraph->runs)
        {
            if (run.object != nullptr)
                shown.hasObject = true;
            if (run.text.IsEmpty())
                continue;
            shown.oneDefaultRun = shown.oneDefaultRun && run.font == -1;
            shown.text += run.text.ToUTF8();
        }
    }
    if (document.children.size() > 1)
        shown.oneDefaultRun = false;
    return shown;
}

TEST(KMarkupEscape, OnlyTheMarkupCharactersAreReplaced)
{
    const struct
    {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"<b>x</b>", "&lt;b>x&lt;/b>"},
        {"a & b", "a &amp; b"},
        {"&amp;", "&amp;amp;"},
        {"<<&&", "&lt;&lt;&amp;&amp;"},
        {"\xC3\xA4\xE2\x9C\x93 > \"q\" 'r'", "\xC3\xA4\xE2\x9C\x93 > \"q\" 'r'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KMarkupEscaped(KString::FromUTF8(c.text)).ToUTF8(), c.escaped) << c.text;
}

// Whatever the outside text holds, it shows as those characters: no tag, entity, image or
// paragraph of its own.
TEST(KMarkupEscape, EscapedTextShowsAsItsOwnCharacters)
{
    const std::string cases[] = {
        "<b>x</b>",
        "Tom & Jerry",
        "&lt;b&gt;",
        "&#60;b&#62;",
        "<img icon=eye>",
        "<p><l1>Big</l1>",
        "<tr><td>cell</td></tr>",
        "a < b > c",
        "<",
        "&",
        "trailing &",
        "<!-- comment -->",
        "</center>",
    };
    for (const std::string& text : cases)
    {
        const Shown shown = ParseEscaped(text);
        EXPECT_EQ(shown.text, text);
        EXPECT_TRUE(shown.oneDefaultRun) << text;
        EXPECT_FALSE(shown.hasObject) << text;
    }
}

}  // namespace
