/*
 * Runs a fixed table of tag replacements over the text, one pass per entry, with opening and
 * closing tags as separate entries.
 */
#include "ui/window/markup/KConvertHelpToXhtml.h"

void KConvertHelpToXhtml(KString& text)
{
    // In this order: each scans the whole text before the next one starts.
    static const char* const replacements[][2] = {
        {"<name>", "<span class=\"name\">"},
        {"</name>", "</span>"},
        {"<shortcut>", "<span class=\"shortcut\">"},
        {"</shortcut>", "</span>"},
        {"<shortcutnop>", "<span class=\"shortcutnop\">"},
        {"</shortcutnop>", "</span>"},
        {"<control>", "<span class=\"control\">"},
        {"</control>", "</span>"},
        {"<value>", "<span class=\"value\">"},
        {"</value>", "</span>"},
        {"<range>", "<span class=\"range\">"},
        {"</range>", "</span>"},
        {"<reference>", "<span class=\"reference\">"},
        {"</reference>", "</span>"},
        {"<symbol>", "<span class=\"symbol\">"},
        {"</symbol>", "</span>"},
        {"<example>", "<span class=\"example\">"},
        {"</example>", "</span>"},
        {"<cred>", "<span class=\"cred\">"},
        {"</cred>", "</span>"},
        {"<cblue>", "<span class=\"cblue\">"},
        {"</cblue>", "</span>"},
        {"<cgreen>", "<span class=\"cgreen\">"},
        {"</cgreen>", "</span>"},
        {"<p>", "<br />"},
        {"</p>", ""},
        {"<l1>", "<h2>"},
        {"</l1>", "</h2>"},
        {"<l2>", "<h1>"},
        {"</l2>", "</h1>"},
        {"<l3>", "<h1>"},
        {"</l3>", "</h1>"},
    };
    // No replacement text contains a tag from the left column, so a later pass does not rewrite
    // what an earlier one put in. An "a" between p tags becomes a line break and "a", since the
    // closing tag is replaced by nothing; l2 and l3 both end up as h1.
    for (const auto& r : replacements)
        text.ReplaceNoCase(KString::FromLiteral(r[0]), KString::FromLiteral(r[1]));
}
