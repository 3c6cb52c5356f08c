// Menus from descriptions and the rows' own mark-up: the "item" elements with their attributes,
// submenus made from nested rows, and hostile descriptions (huge, deep, odd attributes).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/KTestXML.h"
#include "ui/lists/KComboEdit.h"
#include "ui/menus/KMenuTestSupport.h"

using namespace KMenuTest;

namespace
{

class MenuLoad : public Fixture
{
protected:
    KMenu* Load(const std::string& xml)
    {
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(xml);
        KMenu* menu = MakeMenu();
        menu->LoadFromXml(element.get());
        return menu;
    }
    // The deepest chain of submenus below the menu (0 for none).
    static int32_t Depth(KMenu* menu, int32_t limit = 1000)
    {
        int32_t deepest = 0;
        for (int32_t i = 0; i < menu->GetItemCount() && limit > 0; ++i)
            if (KMenu* sub = menu->GetItem(i)->GetSubmenu())
                deepest = std::max(deepest, 1 + Depth(sub, limit - 1));
        return deepest;
    }
    static int32_t Submenus(KMenu* menu)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (KMenu* sub = menu->GetItem(i)->GetSubmenu())
                count += 1 + Submenus(sub);
        return count;
    }
};

}  // namespace

TEST_F(MenuLoad, RowsComeFromItemElementsAndNestedItemsMakeOwnedSubmenus)
{
    KMenu* menu = Load("<menu columncount='2'>"
                       "<item text='Open' icon='load' id='3'/>"
                       "<item text='More'><item text='Deep' id='9'/><item text='Deeper' id='-4'/></item>"
                       "<item unknown='1' another='x'/>"
                       "<other text='not a row'/>"
                       "</menu>");
    ASSERT_EQ(menu->GetItemCount(), 3);
    EXPECT_EQ(menu->GetColumnCount(), 2) << "the list's attributes are read first";
    KMenuItem* open = menu->GetItem(0);
    EXPECT_EQ(open->GetCommand(), 3);
    EXPECT_EQ(open->GetFlags(), 0x24) << "enabled, with a check box";
    EXPECT_EQ(open->GetSubmenu(), nullptr);
    KMenuItem* more = menu->GetItem(1);
    EXPECT_EQ(more->GetCommand(), 0) << "a missing id is 0";
    ASSERT_NE(more->GetSubmenu(), nullptr);
    EXPECT_TRUE(more->OwnsSubmenu());
    KMenu* sub = more->GetSubmenu();
    ASSERT_EQ(sub->GetItemCount(), 2);
    EXPECT_EQ(sub->GetItem(0)->GetCommand(), 9);
    EXPECT_EQ(sub->GetItem(1)->GetCommand(), -4);
    EXPECT_EQ(sub->GetOwnerWindow(), nullptr) << "submenus have no owner";
    EXPECT_EQ(menu->GetItem(2)->GetCommand(), 0);
    EXPECT_EQ(menu->GetChosenCommand(), -1);
}

TEST_F(MenuLoad, TheRowsMarkUpIsTheIconCellBesideTheCaption)
{
    struct Case
    {
        KString markup;
        const char* expected;
    };
    const Case cases[] = {
        {KMenuItem::MakeRowMarkup(KString("Save"), KStdIconSave),
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
         "<img icon=save align=center valign=center></td><td valign=center>Save</td></tr>"},
        {KMenuItem::MakeRowMarkup(KString("Plain"), KMenuItem::NoIcon),
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
         "</td><td valign=center>Plain</td></tr>"},
        {KMenuItem::MakeRowMarkup(KString("Out of range"), KStdIconCount),
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
         "</td><td valign=center>Out of range</td></tr>"},
        {KMenuItem::MakeTitleMarkup(KString("Title"), KString("What it does"), KStdIconLoad),
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
         "<img icon=load align=center valign=center></td><td valign=center autosize=1><p><b>Title</b><p>What it "
         "does</td></tr>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.markup.ToUTF8(), c.expected);

    KMenuItem row(KString("Save"), KStdIconSave, 5);
    ASSERT_FALSE(row.GetContent().IsNull());
    EXPECT_NE(row.GetContent()->markup, nullptr) << "the row is parsed mark-up";
    EXPECT_EQ(row.GetContent()->ownSpacingX, 0);
    EXPECT_EQ(row.GetContent()->ownSpacingY, 0);
    EXPECT_EQ(row.GetFlags(), 0x24);
    EXPECT_EQ(row.GetCommand(), 5);

    KContentDataRef separator = KMakeSeparatorContent();
    EXPECT_NE(separator->markup, nullptr);
    EXPECT_EQ(separator->textPictureSpacing, 1);

    KBitmap picture(16, 16);
    KMenuItem pictured(KString("With a picture"), &picture, 8);
    EXPECT_NE(pictured.GetContent()->markup, nullptr);
    EXPECT_EQ(pictured.GetCommand(), 8);
}

TEST_F(MenuLoad, AHundredThousandRowsLoadAndSizeWithoutTrouble)
{
    std::string xml = "<menu>";
    xml.reserve(3000000);
    for (int i = 0; i < 100000; ++i)
        xml += "<item text='Row " + std::to_string(i) + "' id='" + std::to_string(i) + "'/>";
    xml += "</menu>";
    KMenu* menu = Load(xml);
    ASSERT_EQ(menu->GetItemCount(), 100000);
    EXPECT_EQ(menu->GetItem(99999)->GetCommand(), 99999);
    int32_t w = 0, h = 0;
    menu->GetMinimalSize(w, h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_GE(menu->GetColumnCount(), 1);
    const KRect area = KControl::GetScreenWorkArea(menu);
    EXPECT_LE(menu->GetColumnCount() * (w / menu->GetColumnCount()), area.Width()) << "never wider than the screen";
    // Opened, the window stays within the screen although its rows do not fit.
    menu->PrepareToOpen(main);
    EXPECT_LE(menu->GetSizeX(), area.Width());
    EXPECT_LE(menu->GetSizeY(), area.Height());
    const KRect window = ScreenRect(menu);
    EXPECT_LE(window.Width(), area.Width());
    EXPECT_LE(window.Height(), area.Height());
}

TEST_F(MenuLoad, HugeRowHeightsOrVisibleRowCountsNeverMakeAWindowLargerThanTheScreen)
{
    for (const char* xml : {"<menu itemheight='99999999'><item text='A'/><item text='B'/></menu>",
                            "<menu minvisiblerows='2000000000'><item text='A'/></menu>",
                            "<menu columncount='2147483647' columnwidth='2147483647'><item text='A'/></menu>"})
    {
        SCOPED_TRACE(xml);
        KMenu* menu = Load(xml);
        bool open = false;
        KRect window{0, 0, -1, -1};
        RunModal(menu, {[&] {
                     open = Shown(menu);
                     window = ScreenRect(menu);
                 }});
        const KRect area = KControl::GetScreenWorkArea(menu);
        EXPECT_TRUE(open);
        EXPECT_LE(window.Width(), area.Width());
        EXPECT_LE(window.Height(), area.Height());
    }
}

TEST_F(MenuLoad, DeeplyNestedDescriptionsStopAtTheBound)
{
    std::string xml = "<menu>";
    const int levels = 100;
    for (int i = 0; i < levels; ++i)
        xml += "<item text='Level " + std::to_string(i) + "' id='" + std::to_string(i) + "'>";
    xml += "<item text='Bottom'/>";
    for (int i = 0; i < levels; ++i)
        xml += "</item>";
    xml += "</menu>";
    KMenu* menu = Load(xml);
    EXPECT_EQ(Depth(menu), KMenu::MaxLoadDepth - 1);
}

TEST_F(MenuLoad, ADescriptionMakesABoundedNumberOfSubmenus)
{
    std::string xml = "<menu>";
    for (int i = 0; i < 2000; ++i)
        xml += "<item text='R'><item text='S'/></item>";
    xml += "</menu>";
    KMenu* menu = Load(xml);
    EXPECT_EQ(menu->GetItemCount(), 2000);
    EXPECT_EQ(Submenus(menu), KMenu::MaxLoadedSubmenus);
}

TEST_F(MenuLoad, RandomDescriptionsLoadSizeOpenAndCloseWithoutCrashing)
{
    std::mt19937 random(20261229);
    const char* const names[] = {"item", "Item", "other", "item", "sep"};
    const char* const attributes[] = {"text",       "icon",     "id",  "columncount",   "itemheight",
                                      "itemchecks", "selected", "odd", "minvisiblerows"};
    const char* const values[] = {"0",    "1",   "-1",   "2147483647", "-2147483648", "99999999999", "x",
                                  "Open", "<b>", "load", "",           "3",           "nosuchicon",  "1e9"};
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        std::string xml = "<menu";
        for (int a = 0; a < 3; ++a)
            xml += std::string(" a") + std::to_string(a) + "='" + values[random() % std::size(values)] + "'";
        xml += ">";
        int depth = 0;
        const int steps = 5 + int(random() % 80);
        for (int s = 0; s < steps; ++s)
        {
            if (depth > 0 && random() % 3 == 0)
            {
                xml += "</item>";
                --depth;
                continue;
            }
            const char* name = names[random() % std::size(names)];
            std::string element = std::string("<") + name;
            for (int a = int(random() % 4); a > 0; --a)
            {
                std::string value = values[random() % std::size(values)];
                if (value == "<b>")
                    value = "&lt;b&gt;";
                element += std::string(" ") + attributes[random() % std::size(attributes)] +
                           std::to_string(a % 2 ? 0 : 1) + "='" + value + "'";
                element += std::string(" ") + attributes[random() % std::size(attributes)] + "='" + value + "'";
            }
            if (std::string(name) == "item" && random() % 2 == 0)
            {
                xml += element + ">";
                ++depth;
            }
            else
                xml += element + "/>";
        }
        while (depth-- > 0)
            xml += "</item>";
        xml += "</menu>";
        std::unique_ptr<KXMLItem> element;
        try
        {
            element = KTestXML::ParseXml(xml);
        }
        catch (const KException&)
        {
            continue;  // the parser's own business
        }
        KMenu* menu = MakeMenu();
        try
        {
            menu->LoadFromXml(element.get());
        }
        catch (const KException&)
        {
            // A refused value is an error to report, never a crash.
        }
        int32_t w = 0, h = 0;
        menu->GetMinimalSize(w, h);
        EXPECT_GE(w, 0);
        EXPECT_GE(h, 0);
        RunModal(menu, {[&] { QueueKey(KWin::VK_DOWN); }, [&] { QueueKey(KWin::VK_RIGHT); }});
        EXPECT_FALSE(Shown(menu));
        menus.clear();
    }
}
