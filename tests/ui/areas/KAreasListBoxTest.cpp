// The list of areas: it shows the graph's own areas, and a restored window state gives back only
// the current row (by name), never the check marks that are the areas' "Enabled".
#include <gtest/gtest.h>

#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/editors/KAreasListBox.h"

namespace
{

using Item = KAreasGraph::Item;

class AreasList : public KTestWidgets::Fixture
{
protected:
    KAreasListBox* Make()
    {
        const char* names[] = {"Bass", "bass", "Mid", "Air"};
        const int checks[] = {1, 0, 0, 1};
        for (int i = 0; i < 4; ++i)
        {
            auto* item = new Item();
            item->name = KString(names[i]);
            item->flags = uint8_t((item->flags & ~0x03) | checks[i]);
            graph.items.Add(item);
        }
        KWindow* window = Window(200, 160);
        auto* list = new KAreasListBox(window, KString("ListBox"), &graph);
        window->SetClientControl(list);
        Relayout();
        return list;
    }
    int Check(int i) const { return graph.items[i]->flags & 0x03; }
    KAreasGraph graph;
};

TEST_F(AreasList, ShowsTheGraphsOwnAreasWithCheckBoxesAndMovableRows)
{
    KAreasListBox* list = Make();
    EXPECT_EQ(list->GetItemList(), &graph.items);
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(2).ToUTF8(), "Mid");
    EXPECT_TRUE(list->GetItemChecksFlag());
    EXPECT_TRUE(list->GetItemsMovableFlag());
    EXPECT_FALSE(list->GetMultiSelectFlag());
    EXPECT_FALSE(list->GetOwnsItemsFlag());
    // Unchecking a row is the area's "Enabled" = 0.
    list->SetItemCheck(0, 0, false);
    EXPECT_FALSE(graph.items[0]->IsEnabled());
    // Removing a row deletes its area once; the graph keeps the others.
    list->RemoveItemAt(3);
    EXPECT_EQ(graph.items.Count(), 3);
}

TEST_F(AreasList, ARestoredStateSelectsByNameAndKeepsEveryCheck)
{
    KAreasListBox* list = Make();
    std::unique_ptr<KXMLItem> state = KTestXML::ParseXml(
        "<s selected='MID'><item id='bass' check='1'/><item id='Air'/><item id='Gone' check='1'/></s>");
    list->LoadState(state.get());
    Pump();
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    // An area without an "item" keeps its check, and "bass" matches only "Bass": nothing changes.
    EXPECT_EQ(Check(0), 1);
    EXPECT_EQ(Check(1), 0);
    EXPECT_EQ(Check(2), 0);
    EXPECT_EQ(Check(3), 1);
}

TEST_F(AreasList, AStateWithoutSelectionOrWithAnUnknownNameKeepsTheRow)
{
    KAreasListBox* list = Make();
    list->SelectItem(3, false);
    std::unique_ptr<KXMLItem> state = KTestXML::ParseXml("<s/>");
    list->LoadState(state.get());
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    std::unique_ptr<KXMLItem> unknown = KTestXML::ParseXml("<s selected='Treble'/>");
    list->LoadState(unknown.get());
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    list->LoadState(nullptr);
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Check(i), i == 0 || i == 3 ? 1 : 0);
}

TEST_F(AreasList, SavingAndRestoringTheStateGivesTheSameRowBack)
{
    KAreasListBox* list = Make();
    list->SelectItem(2, false);
    KXMLItem saved(KString("s"));
    list->SaveState(&saved);
    EXPECT_EQ(KTestXML::Attr(saved, "selected"), "Mid");
    list->SelectItem(0, false);
    graph.items[3]->flags = uint8_t(graph.items[3]->flags & ~0x03);  // changed since the save
    list->LoadState(&saved);
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    EXPECT_EQ(Check(3), 0);
}

}  // namespace
