// The names of the active presets come from a file: the list shows each as the characters it
// holds, so a name that looks like mark-up neither formats itself nor hides behind an image.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/KTestEditorFrame.h"
#include "common/KTestMenuRows.h"
#include "ui/controls/KSelector.h"
#include "ui/window/markup/KSTML.h"

namespace
{

using KTestEditorFrame::FileEntry;
using KTestEditorFrame::FrameHost;

class ActivePresetsNameMarkup : public KTestEditorFrame::Fixture
{
};

// What the list's row shows: the texts of its paragraphs, and whether it holds an inline object.
std::string ShownText(const KContentDataRef& content, bool& hasObject)
{
    const auto* document = content.Get() != nullptr ? dynamic_cast<const KSTML*>(content->markup) : nullptr;
    if (document == nullptr)
        return "<no mark-up>";
    std::vector<std::string> texts;
    KTestMenuRows::CollectTexts(document, texts);
    hasObject = KTestMenuRows::IconOf(document) >= 0;
    std::string joined;
    for (const std::string& text : texts)
        joined += text;
    return joined;
}

TEST_F(ActivePresetsNameMarkup, NamesShowAsTheCharactersTheyHold)
{
    const struct
    {
        const char* inFile;  // as the file's attribute holds it
        std::string shown;
    } cases[] = {
        {"&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&amp;lt;b&amp;gt;", "&lt;b&gt;"},
        {"&lt;img icon=eye&gt;", "<img icon=eye>"},
        {"&lt;p&gt;&lt;l1&gt;Big", "<p><l1>Big"},
        {"a &lt; b", "a < b"},
        {"Plain", "Plain"},
    };
    std::vector<FileEntry> entries;
    for (const auto& c : cases)
        entries.push_back(FileEntry{c.inFile, std::string()});
    WriteActivePresets("", entries);
    FrameHost& host = Make();
    ASSERT_EQ(host.activePresets.size(), std::size(cases));
    Open(host);
    auto* selector = dynamic_cast<KSelector*>(Find(host, "Selector"));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < selector->GetItemCount(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.shown);
        // The entry keeps its name as read; only the list's mark-up escapes it.
        EXPECT_EQ(host.activePresets[size_t(i)].name.ToUTF8(), c.shown);
        bool hasObject = false;
        EXPECT_EQ(ShownText(selector->GetItem(i), hasObject), c.shown);
        EXPECT_FALSE(hasObject);
    }
}

// A long name is cut for the list before it is escaped: no entity is cut in half.
TEST_F(ActivePresetsNameMarkup, ACutNameKeepsItsCharacters)
{
    WriteActivePresets(
        "", {{"&lt;&lt;&lt;&lt;&lt;&amp;&amp;&amp;&amp;&amp;&lt;&lt;&lt;&lt;&lt;&amp;&amp;&amp;&amp;&amp;&lt;&lt;",
              std::string()}});
    FrameHost& host = Make();
    Open(host);
    auto* selector = dynamic_cast<KSelector*>(Find(host, "Selector"));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), 1);
    bool hasObject = false;
    EXPECT_EQ(ShownText(selector->GetItem(0), hasObject), "<<<<<&&&&&<<<<<&&&&\u2026");
}

}  // namespace
