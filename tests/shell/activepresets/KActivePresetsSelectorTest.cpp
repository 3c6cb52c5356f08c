// The list of active presets on the simple page scrolls: a file of any length leaves the editor at
// the size it has with a few entries, the wheel and the bar bring later entries into view, a click
// there picks the entry under the pointer, and an entry chosen by a state load is scrolled into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestEditorFrame.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KSelector.h"

namespace
{

using KTestEditorFrame::FileEntry;
using KTestEditorFrame::FrameHost;
using KTestEditorFrame::SettingsText;

constexpr int32_t GainParameter = 1;  // the equalizer's output "Gain"
constexpr int32_t Entries = KAudioEffectPluginToAudioPluginAdapter::MaxActivePresets;

class ActivePresetsSelector : public KTestEditorFrame::Fixture
{
protected:
    std::string SettingsWithGain(double position)
    {
        FrameHost& source = Make();
        source.SetParameter(GainParameter, position, true);
        return SettingsText(*Settings(source), true);
    }
    // count entries named "Entry <k>"; the ones in `gains` carry settings with that output gain,
    // the others settings that cannot be read (picking them changes nothing).
    void WriteEntries(int32_t count, const std::vector<std::pair<int32_t, double>>& gains)
    {
        std::vector<std::string> names(static_cast<size_t>(count));
        std::vector<FileEntry> entries;
        entries.reserve(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k)
        {
            names[static_cast<size_t>(k)] = "Entry " + std::to_string(k);
            entries.push_back(FileEntry{names[static_cast<size_t>(k)].c_str(), std::string()});
        }
        for (const auto& [index, gain] : gains)
            entries[static_cast<size_t>(index)].settings = SettingsWithGain(gain);
        WriteActivePresets("", entries);
    }
    static KSelector* SelectorOf(FrameHost& host) { return dynamic_cast<KSelector*>(Find(host, "Selector")); }
    static KScroller* ScrollerOf(FrameHost& host) { return dynamic_cast<KScroller*>(Find(host, "SelectorScroller")); }
    // The part of the list the scroller shows: [first, first + page) in selector rows.
    static void Shown(FrameHost& host, int64_t& first, int64_t& page)
    {
        KScrollBar* bar = ScrollerOf(host)->GetVerticalScrollBar();
        first = bar->GetPosition();
        page = bar->GetPageSize();
    }
    static bool InView(FrameHost& host, int32_t index)
    {
        int64_t first = 0, page = 0;
        Shown(host, first, page);
        const KRect item = SelectorOf(host)->GetItemRect(index);
        return !item.IsEmpty() && item.top >= first && item.bottom < first + page;
    }
    // The simple page's minimal size: what the editor needs to show it whole.
    static KEditorSize PageMinimalSize(FrameHost& host)
    {
        return {host.activePresetsPage->GetMinimalWidth(), host.activePresetsPage->GetMinimalHeight()};
    }
    static KEditorSize ShownSize(FrameHost& host)
    {
        return {host.editorContentRoot->GetEffectiveWidth(), host.editorContentRoot->GetEffectiveHeight()};
    }
    // Opens the editor and shows its window as a host does, so that it is laid out and takes input.
    void Show(FrameHost& host)
    {
        Open(host);
        ASSERT_NE(host.editor, nullptr);
        host.PrepareEditorWindow();
        host.SetEditorOpen(true);
        host.editor->OpenWindow();
        editorHost_.ShowWindow(host.editor->GetWindow(), true);
        if (KWindowSystemMSWindows* system = System())
            system->Activate(static_cast<KControl*>(host.editor->GetWindow()));
        Pump();
        ASSERT_NE(ScrollerOf(host), nullptr) << "the list of entries scrolls";
    }
};

TEST_F(ActivePresetsSelector, AFullFileKeepsTheEditorAtTheSizeOfAShortOne)
{
    WriteEntries(3, {{0, 0.5}});
    FrameHost& few = Make();
    Show(few);
    ASSERT_NE(few.activePresetsPage, nullptr);
    const KEditorSize small = PageMinimalSize(few);
    const KEditorSize shown = ShownSize(few);
    // The simple page fits the editor's own size, so the host is never asked for more.
    EXPECT_LE(small.width, KDefaultEditorWidth);
    EXPECT_LE(small.height, KDefaultEditorHeight);
    few.DestroyEditor();

    // More entries than are read: the list holds the first MaxActivePresets of them.
    WriteEntries(3000, {{0, 0.5}});
    FrameHost& many = Make();
    ASSERT_EQ(static_cast<int32_t>(many.activePresets.size()), Entries);
    Show(many);
    ASSERT_NE(SelectorOf(many), nullptr);
    EXPECT_EQ(SelectorOf(many)->GetItemCount(), Entries);
    // The selector lives in the scroller, which leaves the page's size alone.
    EXPECT_EQ(SelectorOf(many)->GetParent()->GetParent(), ScrollerOf(many));
    EXPECT_EQ(PageMinimalSize(many).height, small.height);
    EXPECT_LE(PageMinimalSize(many).width, KDefaultEditorWidth);
    EXPECT_EQ(ShownSize(many), shown);
    // The list is taller than its place, so the bar scrolls it; the edit switch keeps its height.
    int64_t first = 0, page = 0;
    Shown(many, first, page);
    EXPECT_EQ(first, 0);
    EXPECT_GT(page, 0);
    EXPECT_LT(page, SelectorOf(many)->GetEffectiveHeight());
    EXPECT_TRUE(ScrollerOf(many)->GetVerticalScrollBar()->IsEffectivelyEnabled());
    KControl* edit = Find(many, "Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetEffectiveHeight(), edit->GetMinimalHeight());
    EXPECT_GT(ScrollerOf(many)->GetEffectiveHeight(), many.activePresetsPage->GetEffectiveHeight() / 2);
}

TEST_F(ActivePresetsSelector, LongNamesAreShortenedInTheListOnly)
{
    const std::string longName(64, 'W');
    WriteActivePresets("", {{longName.c_str(), SettingsWithGain(0.5)}, {"Short", std::string()}});
    FrameHost& host = Make();
    Show(host);
    ASSERT_EQ(host.activePresets.size(), 2u);
    EXPECT_EQ(host.activePresets[0].name.ToUTF8(), longName);
    const KEditorSize size = PageMinimalSize(host);
    EXPECT_LE(size.width, KDefaultEditorWidth);
    EXPECT_LE(size.height, KDefaultEditorHeight);
    // The cut name still picks its entry.
    KSelector* selector = SelectorOf(host);
    ASSERT_NE(selector, nullptr);
    selector->BindValue(1, true);
    Pump();
    host.SetParameter(GainParameter, 0.2, true);
    selector->BindValue(0, true);
    Pump();
    EXPECT_EQ(host.currentActivePreset, 0);
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.5, 1e-9);
}

TEST_F(ActivePresetsSelector, TheWheelScrollsAndAClickPicksTheEntryUnderThePointer)
{
    WriteEntries(Entries, {{0, 0.5}});
    FrameHost& host = Make();
    Show(host);
    KScroller* scroller = ScrollerOf(host);
    KSelector* selector = SelectorOf(host);
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(selector, nullptr);
    const int32_t x = scroller->GetEffectiveWidth() / 2 - 8;
    const int32_t y = 5;

    for (int step = 0; step < 10; ++step)
    {
        Headless()->MouseMove(ScreenPoint(scroller, x, y));
        Headless()->MouseWheel(-120);
        Pump();
    }
    int64_t first = 0, page = 0;
    Shown(host, first, page);
    ASSERT_GT(first, 0) << "the wheel over the list scrolls it";

    // The row under the pointer is the one at first + y of the list, not row y.
    const int32_t expected = selector->ItemAt(selector->GetEffectiveWidth() / 2, static_cast<int32_t>(first) + y);
    ASSERT_GT(expected, 0);
    Click(scroller, x, y);
    EXPECT_EQ(selector->GetSelectedIndex(), expected);
    EXPECT_EQ(host.currentActivePreset, expected);
    // A row cut at the list's edge comes wholly into view.
    EXPECT_TRUE(InView(host, expected));

    // Right moves the selection on, and the list follows it past its end.
    const int32_t start = selector->GetSelectedIndex();
    const int32_t rows = static_cast<int32_t>(page / (selector->GetItemRect(0).Height())) + 3;
    for (int32_t k = 0; k < rows; ++k)
    {
        Headless()->Key(KWin::VK_RIGHT, true, {});
        Headless()->Key(KWin::VK_RIGHT, false, {});
        Pump();
    }
    EXPECT_EQ(selector->GetSelectedIndex(), start + rows);
    EXPECT_TRUE(InView(host, start + rows));
}

TEST_F(ActivePresetsSelector, AStateLoadSelectsItsEntryAndScrollsItIntoView)
{
    const int32_t far = Entries - 3;
    WriteEntries(Entries, {{0, 0.3}, {far, 0.7}});
    FrameHost& host = Make();
    Show(host);
    ASSERT_TRUE(InView(host, 0));
    ASSERT_FALSE(InView(host, far));

    // A state saved with the late entry picked, as a host restores it.
    host.currentActivePreset = far;
    host.LoadActivePreset();
    auto state = Settings(host);
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.7, 1e-9);
    host.currentActivePreset = 0;
    host.LoadActivePreset();
    Pump();
    ASSERT_TRUE(InView(host, 0));

    KXMLStorage loading(state.get(), 0);
    host.StoreSettings(loading);
    Pump();
    EXPECT_EQ(host.currentActivePreset, far);
    EXPECT_EQ(SelectorOf(host)->GetSelectedIndex(), far);
    EXPECT_TRUE(InView(host, far));
    EXPECT_NEAR(host.GetParameter(GainParameter), 0.7, 1e-9);

    // A rebuilt editor opens with the entry in view too.
    Rebuild(host);
    Pump();
    EXPECT_EQ(SelectorOf(host)->GetSelectedIndex(), far);
    EXPECT_TRUE(InView(host, far));
}

TEST_F(ActivePresetsSelector, AScrolledListIsPaintedOnThePageLikeTheFirstRows)
{
    WriteEntries(Entries, {{0, 0.5}});
    FrameHost& host = Make();
    Show(host);
    KScroller* scroller = ScrollerOf(host);
    KSelector* selector = SelectorOf(host);
    // A point in the left margin of a row in the middle of the list's place: no text, no mark.
    const int32_t x = selector->GetWindowPositionX() + 1;
    const int32_t y = scroller->GetWindowPositionY() + scroller->GetEffectiveHeight() / 2;
    auto pixel = [&] {
        KBitmap whole;
        EXPECT_TRUE(System()->CopyWindowBitmap(host.editorContentRoot, whole));
        return whole.At(x, y);
    };
    const KColor unscrolled = pixel();
    ASSERT_NE(unscrolled & 0xFFFFFF, 0u);
    for (int32_t position : {2000, 9000, 20000})
    {
        SCOPED_TRACE(position);
        scroller->GetVerticalScrollBar()->SetPosition(position, false);
        scroller->UpdateLayout();
        Pump();
        ASSERT_EQ(scroller->GetVerticalScrollBar()->GetPosition(), position);
        // The rows take their background from the page at the place they show, not far below it.
        EXPECT_EQ(pixel(), unscrolled);
    }
}

}  // namespace
