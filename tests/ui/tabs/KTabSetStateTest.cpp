// The tab set's description, persisted state and help page, and its defence against hostile
// descriptions and state files: counts, sizes and indices are clamped, nothing crashes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/tabs/KTabSetTestSupport.h"

using namespace KTabSetTest;

namespace
{
// Tests tab sets that come from two places: an XML description that Loaded parses into a fresh
// window, or Make and AddTab in code. State is then pushed in and out through LoadState and
// SaveState on a bare element, or through a whole window and its state file. CheckInvariants is
// the shared yardstick for the random, oversized and restored tab sets, and it runs again after
// selecting and scrolling. Tests that loop over cases empty windowsMade at the end of a round, so
// a tab set pointer is good for one round.
class TabState : public Fixture
{
protected:
    // Gives null when nothing called "tabs" was built or when it is another type, so callers
    // assert the pointer before using it. The description must therefore use the id "tabs".
    KTabSet* Loaded(const std::string& inner)
    {
        Window(300, 60);
        Load("<w>" + inner + "</w>");
        return dynamic_cast<KTabSet*>(Find("tabs"));
    }
    static void CheckInvariants(KTabSet* tabs)
    {
        const int32_t n = tabs->GetTabCount();
        EXPECT_LE(n, KTabSet::MaxDescribedTabs);
        // An empty tab set has no valid index, so its selection is left unchecked.
        if (n > 0)
        {
            EXPECT_GE(tabs->GetSelected(), 0);
            EXPECT_LT(tabs->GetSelected(), n);
        }
        for (int32_t i = 0; i < n; ++i)
        {
            EXPECT_GE(tabs->GetTab(i)->size, 0);
            EXPECT_LE(tabs->GetTab(i)->size, KTabSet::MaxTabSize);
        }
        EXPECT_GE(tabs->GetScrollOffset(), 0);
    }
};
}  // namespace

TEST_F(TabState, DescriptionBuildsTabsOutsideFitMode)
{
    KTabSet* tabs = Loaded("<tabset id='tabs'><items><item text='One' size='40'/><item text='Two'/>"
                           "<item text='Three' size='25'/><other text='not a tab'/></items></tabset>");
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->IsFitAllButtons()) << "the description's tab set scrolls unless told";
    // The list has four children, but the "other" element adds no tab.
    ASSERT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetTab(0)->content.GetText(), KString("One"));
    EXPECT_EQ(tabs->GetTab(0)->size, 40);
    EXPECT_GT(tabs->GetTab(1)->size, 0) << "size 0 measures the content";
    EXPECT_EQ(tabs->GetTab(2)->size, 25);
    EXPECT_EQ(tabs->GetTab(0)->page, nullptr);
    EXPECT_EQ(tabs->GetControlType(), KControlTypeTabSet);
}

TEST_F(TabState, FitAllButtonsAttribute)
{
    // The value is read as a number and anything but zero turns fit mode on: "7" and "-1" do,
    // while "true" yields no number and counts as 0.
    const struct
    {
        const char* value;
        bool fit;
    } cases[] = {{"1", true}, {"7", true}, {"0", false}, {"true", false}, {"-1", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        KTabSet* tabs = Loaded(std::string("<tabset id='tabs' fitallbuttons='") + c.value +
                               "'><items><item text='a'/></items></tabset>");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->IsFitAllButtons(), c.fit);
        windowsMade.clear();
    }
}

TEST_F(TabState, SelectedIsSavedAndLoadedClamped)
{
    KTabSet* tabs = Make(true, {20, 20, 20});
    Recorder recorder(tabs);
    // The order matters, since each case starts from the selection the previous one left. "NaN"
    // follows "2", so ending at 0 shows that unreadable text selects the first tab instead of
    // keeping the current one. "1e9" gives 1 because reading stops at the "e", and the 23-digit
    // number ends at the last tab, 2.
    const struct
    {
        const char* stored;
        int32_t selected;
    } cases[] = {
        {"99", 2}, {"1", 1}, {"-4", 0}, {"2", 2}, {"NaN", 0}, {"99999999999999999999999", 2}, {"", 0}, {"1e9", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        auto element = KTestXML::ParseXml(std::string("<s selected='") + c.stored + "'/>");
        tabs->LoadState(element.get());
        EXPECT_EQ(tabs->GetSelected(), c.selected);
    }
    // No "selected" keeps the current one.
    tabs->SetSelected(1);
    auto none = KTestXML::ParseXml("<s/>");
    tabs->LoadState(none.get());
    EXPECT_EQ(tabs->GetSelected(), 1);
    // Loading notifies nobody.
    Pump();
    // Notifications arrive as posted events, so the empty list proves something only after the
    // queue was pumped.
    EXPECT_TRUE(recorder.notified.empty());
    KXMLItem saved(KString("s"));
    EXPECT_TRUE(tabs->SaveState(&saved));
    EXPECT_EQ(KTestXML::Attr(saved, "selected"), "1");
}

TEST_F(TabState, HelpPage)
{
    KTabSet* tabs = Make(true, {20});
    EXPECT_TRUE(tabs->HasHelp());
    KXMLItem help(KString("help"));
    tabs->GetHelpText(&help);
    EXPECT_EQ(KTestXML::Attr(help, "controlname"), "Tab-set");
    EXPECT_EQ(KTestXML::Attr(help, "control"),
              "Tab-set is typically used whereever there is too much to edit, but not enough space to fit. It can be "
              "also used to switch between possible alternatives.");
    std::vector<std::string> lines;
    for (KXMLItem* item : help.GetSubItems())
        if (item->GetName() == KString("controlitem"))
            lines.push_back(item->GetText().ToUTF8());
    // Must be an ASSERT: the lines below index the vector, and a shorter one would be read past
    // its end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "<control>Left mouse button</control> selects a tab.");
    EXPECT_EQ(lines[2], "<control>Left and right arrows</control> select neighboring tab.");
}

TEST_F(TabState, HostileDescriptionsAreClamped)
{
    const char* sizes[] = {"-5", "0", "2147483648", "-2147483649", "NaN", "1e300", "99999999", "12px", "abc", "7"};
    // The fixed seed gives the same sequence on each run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 rng(2024);
    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE(round);
        // The attribute becomes -1, 0 or 1, so both fit mode and scrolling mode turn up.
        std::string xml = "<tabset id='tabs' fitallbuttons='" + std::to_string(int(rng() % 3) - 1) + "'><items>";
        // Ranges from 0 to 11. With 0 the targets below become -3, 0, 0, -1 and 5 on a tab set
        // without tabs; with 11 they are -3, 0, 5, 10 and 16.
        const int count = int(rng() % 12);
        for (int i = 0; i < count; ++i)
            xml +=
                std::string("<item text='t") + std::to_string(i) + "' size='" + sizes[rng() % std::size(sizes)] + "'/>";
        xml += "</items></tabset>";
        KTabSet* tabs = Loaded(xml);
        ASSERT_NE(tabs, nullptr);
        CheckInvariants(tabs);
        // Every selection and every scroll keeps the invariants.
        for (int32_t target : {-3, 0, count / 2, count - 1, count + 5})
        {
            tabs->SetSelected(target, true);
            CheckInvariants(tabs);
            // Calling the handlers directly also reaches them in fit mode, where the arrow buttons
            // are hidden and could not be clicked.
            tabs->OnScrollRightClick(nullptr);
            tabs->OnScrollLeftClick(nullptr);
            CheckInvariants(tabs);
        }
        // The picture is compared with nothing; drawing these sizes only has to finish.
        Picture();
        windowsMade.clear();
    }
}

TEST_F(TabState, ManyDescribedTabsStopAtTheLimit)
{
    std::string xml = "<tabset id='tabs'><items>";
    for (int i = 0; i < KTabSet::MaxDescribedTabs + 50; ++i)
        xml += "<item size='3'/>";
    xml += "</items></tabset>";
    KTabSet* tabs = Loaded(xml);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetTabCount(), KTabSet::MaxDescribedTabs);
    tabs->SetSelected(KTabSet::MaxDescribedTabs - 1);
    // Without the fitallbuttons attribute this row scrolls, so selecting the last tab has to bring
    // its right side to the edge of the area.
    EXPECT_EQ(tabs->GetTabRect(KTabSet::MaxDescribedTabs - 1).right, tabs->GetTabArea().right);
    CheckInvariants(tabs);
}

TEST_F(TabState, TheWindowStateBringsTheSelectionBack)
{
    // The window is built whole before it opens, so that its first layout reads the state file.
    auto build = [this]() {
        auto* window = new KWindow(nullptr, KString("tabstate"), KString(), 0);
        windowsMade.emplace_back(window);
        window->SetCaptionType(KCaptionTypeNone);
        window->SetMoveToScreenCentreFlag(false);
        window->SetFixedRootSizeFlag(true);
        window->SetSizeFields(240, 60);
        // Right and bottom are inclusive, so 240 by 60 pixels end at 239 and 59.
        system->SetBounds(window, KRect{0, 0, 239, 59});
        auto* tabs = new KTabSet(window, KString("tabs"), true);
        // The tabs must exist before OpenWindow: a loaded index is clamped to the tabs present,
        // and a stored 2 survives only with three of them.
        for (const char* caption : {"a", "b", "c"})
            tabs->AddTab(KContentDataRef(KString(caption), 8), nullptr, 20);
        window->OpenWindow();
        system->Activate(window);
        Pump();
        return tabs;
    };
    KTabSet* tabs = build();
    EXPECT_EQ(tabs->GetSelected(), 0);
    tabs->SetSelected(2);
    // A false result means the file was written.
    ASSERT_FALSE(TheWindow()->SaveStateFile());
    // The first window goes before the second is built, so the selection can come only from the
    // saved state. The old tabs pointer must not be used from here on.
    windowsMade.clear();
    Pump();
    KTabSet* again = build();
    EXPECT_EQ(again->GetSelected(), 2);
    EXPECT_EQ(again->GetTabRect(2).right, again->GetTabArea().right);
    CheckInvariants(again);
}
