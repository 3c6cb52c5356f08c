/*
 * Runs help mark-up through the in-place XHTML conversion and compares the whole result with a
 * table of exact expected strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/window/markup/KConvertHelpToXhtml.h"

namespace
{

std::string Converted(const std::string& text)
{
    // The conversion rewrites its argument, so it needs a named string, which is then read back.
    KString s = KString::FromUTF8(text);
    KConvertHelpToXhtml(s);
    return s.ToUTF8();
}

// Tags are matched whole and in any letter case. Start and end tags are judged separately: "<p
// singleline=1>x</p>" keeps its start tag but loses "</p>", which converts to nothing.
TEST(KConvertHelpToXhtml, EveryHelpTagAndWhatStays)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"<NaMe>Gain</nAME> sets the level.<p>More", "<span class=\"name\">Gain</span> sets the level.<br />More"},
        {"</p>", ""},
        {"<l1>T</l1><l2>U</l2><L3>V</l3>", "<h2>T</h2><h1>U</h1><h1>V</h1>"},
        {"<shortcutnop>x</shortcutnop><shortcut>y</shortcut>",
         "<span class=\"shortcutnop\">x</span><span class=\"shortcut\">y</span>"},
        {"<control>a</control><value>b</value><range>c</range><reference>d</reference>",
         "<span class=\"control\">a</span><span class=\"value\">b</span><span class=\"range\">c</span>"
         "<span class=\"reference\">d</span>"},
        {"<symbol>e</symbol><example>f</example>", "<span class=\"symbol\">e</span><span class=\"example\">f</span>"},
        {"<cred>r</cred><cblue>b</cblue><cgreen>g</cgreen>",
         "<span class=\"cred\">r</span><span class=\"cblue\">b</span><span class=\"cgreen\">g</span>"},
        // Tags with attributes or blanks, and the other mark-up, pass unchanged.
        {"<p singleline=1>x</p>", "<p singleline=1>x"},
        {"< name>x</name >", "< name>x</name >"},
        {"<l4>big</l4><b>bold</b><i>it</i><cd>d</cd><img id=\"ab\">",
         "<l4>big</l4><b>bold</b><i>it</i><cd>d</cd><img id=\"ab\">"},
        {"plain text & more", "plain text & more"},
        {"", ""},
    };
    // EXPECT_EQ compares by content, as one side is a std::string, and lets later rows run after a
    // mismatch; the streamed input identifies the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(Converted(c.in), c.out) << c.in;
}

}  // namespace
