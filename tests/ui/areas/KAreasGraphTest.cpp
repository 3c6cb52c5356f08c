// The areas graph: its XML in both directions (defaults write nothing, absent "Color" and
// "Enabled" read as opaque black and enabled, a load replaces the areas), outside XML held to the
// ranges, and the enabled areas painted beneath the other graphs in their rows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

using Item = KAreasGraph::Item;

// One Store method serves both directions: the second argument of KXMLStorage is 1 for writing
// here and 0 for reading in LoadFrom.
void StoreInto(KAreasGraph& graph, KXMLItem& element)
{
    KXMLStorage storing(&element, 1);
    graph.Store(storing);
}

void LoadFrom(KAreasGraph& graph, KXMLItem& element)
{
    KXMLStorage loading(&element, 0);
    graph.Store(loading);
}

// ASSERT_NE needs a function that returns void, and on failure it leaves only this helper. The
// calling test then goes on with its graph not loaded.
void LoadFrom(KAreasGraph& graph, const std::string& xml)
{
    std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(xml);
    ASSERT_NE(element, nullptr) << xml;
    LoadFrom(graph, *element);
}

TEST(AreasGraph, ANewAreaHasTheDefaults)
{
    Item item;
    // 0x27 is 0x24 plus 3. The low two bits hold the enabled state and the rest are flags of the
    // list row, so the tests mask with 0x03 or 0xFC to look at one part.
    EXPECT_EQ(item.flags, 0x27);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(item.name.ToUTF8(), "Undefined");
    EXPECT_EQ(item.GetText().ToUTF8(), "Undefined");
    EXPECT_DOUBLE_EQ(item.minimum.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(item.maximum.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(item.minimum.minimum, 1.3010299956639813);
    EXPECT_DOUBLE_EQ(item.maximum.maximum, 4.301029995663981);
    EXPECT_EQ(item.color, 0x64FF0000u);  // red 255, alpha 100
    EXPECT_EQ(item.row, 0);
    EXPECT_EQ(item.height, 1);
    KAreasGraph graph;
    EXPECT_EQ(graph.rowHeight, 20u);
    EXPECT_FALSE(graph.fromTop || graph.invertRows || graph.maximizeRows);
    EXPECT_DOUBLE_EQ(graph.alpha, 0.5);
    EXPECT_FALSE(graph.HasFlags(KGraph::FlagTakesEvents));
    EXPECT_TRUE(graph.HasFlags(KGraph::FlagVisible));
}

TEST(AreasGraph, ADefaultStoreWritesNothing)
{
    KAreasGraph graph;
    KXMLItem element(KString("Areas"));
    // Stale attributes of the defaults go.
    element.SetAttribute(KString("RowHeight"), KString("33"));
    element.SetAttribute(KString("FromTop"), KString("1"));
    element.SetAttribute(KString("Alpha"), KString("0.1"));
    // A default has to remove an attribute that is already there, not just skip writing it.
    // Otherwise the old "33" would come back as the row height on the next load instead of 20.
    StoreInto(graph, element);
    EXPECT_EQ(KTestXML::Dump(element), "<Areas></Areas>");
}

TEST(AreasGraph, StoreWritesTheSettingsAndOneItemPerArea)
{
    KAreasGraph graph;
    graph.rowHeight = 31;
    graph.fromTop = true;
    graph.maximizeRows = true;
    graph.alpha = 0.25;
    auto* a = new Item();
    a->name = KString("Bass");
    a->minimum.SetValue(1.5);
    a->maximum.SetValue(2.5);
    a->color = 0x80102030u;
    a->row = 2;
    a->height = 3;
    // Replaces only the two state bits: 0x27 becomes 0x25, enabled with state 1 where a new area
    // has state 3. Both count as enabled, but the file keeps them apart.
    a->flags = uint8_t((a->flags & ~0x03) | 0x01);
    graph.items.Add(a);
    auto* b = new Item();
    b->flags = uint8_t(b->flags & ~0x03);
    graph.items.Add(b);

    KXMLItem element(KString("Areas"));
    StoreInto(graph, element);
    EXPECT_EQ(KTestXML::Attr(element, "RowHeight"), "31");
    EXPECT_EQ(KTestXML::Attr(element, "FromTop"), "1");
    EXPECT_EQ(KTestXML::Attr(element, "InvertRows"), "<absent>");
    EXPECT_EQ(KTestXML::Attr(element, "MaximizeRows"), "1");
    EXPECT_EQ(KTestXML::Attr(element, "Alpha"), "0.25");
    ASSERT_EQ(element.GetSubItemCount(), 2);
    const KXMLItem& first = *element.GetSubItemAt(0);
    EXPECT_EQ(first.GetName().ToUTF8(), "Item");
    // The text is red, green, blue, alpha, while the field has alpha on top: 0x80102030 is written
    // as 10203080.
    EXPECT_EQ(KTestXML::Attr(first, "Color"), "10203080");
    EXPECT_EQ(KTestXML::Attr(first, "Enabled"), "1");
    EXPECT_EQ(KTestXML::Attr(first, "Row"), "2");
    EXPECT_EQ(KTestXML::Attr(first, "Height"), "3");
    EXPECT_EQ(KTestXML::Attr(first, "Name"), "Bass");
    ASSERT_NE(first.FindSubItem(KString("Min")), nullptr);
    EXPECT_EQ(KTestXML::Attr(*first.FindSubItem(KString("Min")), "value"), "1.5");
    EXPECT_EQ(KTestXML::Attr(*first.FindSubItem(KString("Max")), "value"), "2.5");
    // The 0 must be written out, because an item without "Enabled" loads as enabled.
    EXPECT_EQ(KTestXML::Attr(*element.GetSubItemAt(1), "Enabled"), "0");

    KAreasGraph back;
    LoadFrom(back, element);
    EXPECT_EQ(back.rowHeight, 31u);
    EXPECT_TRUE(back.fromTop);
    EXPECT_FALSE(back.invertRows);
    EXPECT_TRUE(back.maximizeRows);
    EXPECT_DOUBLE_EQ(back.alpha, 0.25);
    ASSERT_EQ(back.items.Count(), 2);
    EXPECT_EQ(back.items[0]->name.ToUTF8(), "Bass");
    EXPECT_DOUBLE_EQ(back.items[0]->minimum.GetValue(), 1.5);
    EXPECT_DOUBLE_EQ(back.items[0]->maximum.GetValue(), 2.5);
    EXPECT_EQ(back.items[0]->color, 0x80102030u);
    EXPECT_EQ(back.items[0]->row, 2);
    EXPECT_EQ(back.items[0]->height, 3);
    EXPECT_EQ(back.items[0]->flags & 0x03, 1);
    EXPECT_FALSE(back.items[1]->IsEnabled());
    // Storing the loaded graph again must give the same tree. This also covers fields of the
    // second area that have no check of their own above.
    KXMLItem again(KString("Areas"));
    StoreInto(back, again);
    EXPECT_TRUE(KTestXML::SameTree(element, again));
}

TEST(AreasGraph, AnItemWithoutColorIsOpaqueBlackAndWithoutEnabledIsEnabled)
{
    KAreasGraph graph;
    LoadFrom(graph, "<Areas><Item Name='Mid'/><Item Color='00FF00' Enabled='0'/><Item Color='FF000080'/></Areas>");
    ASSERT_EQ(graph.items.Count(), 3);
    // An absent colour does not keep the constructor's 0x64FF0000; the load sets opaque black. An
    // absent name, in contrast, leaves "Undefined" in place.
    EXPECT_EQ(graph.items[0]->color, 0xFF000000u);
    EXPECT_EQ(graph.items[0]->flags & 0x03, 1);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Mid");
    // Row, Height and Name change only when present; the list row keeps its other flags.
    EXPECT_EQ(graph.items[0]->row, 0);
    EXPECT_EQ(graph.items[0]->height, 1);
    EXPECT_EQ(graph.items[0]->flags & 0xFC, 0x24);
    // Six digits get full alpha, and in the eight-digit case below the last two digits are the
    // alpha: FF000080 gives 0x80FF0000.
    EXPECT_EQ(graph.items[1]->color, 0xFF00FF00u);
    EXPECT_FALSE(graph.items[1]->IsEnabled());
    EXPECT_EQ(graph.items[1]->name.ToUTF8(), "Undefined");
    EXPECT_EQ(graph.items[2]->color, 0x80FF0000u);
    // Values without a "value" take their defaults.
    EXPECT_DOUBLE_EQ(graph.items[0]->minimum.GetValue(), 2.0);
}

TEST(AreasGraph, LoadingReplacesEveryArea)
{
    KAreasGraph graph;
    for (int i = 0; i < 4; ++i)
        graph.items.Add(new Item());
    graph.fromTop = true;
    graph.rowHeight = 40;
    // The document has neither "FromTop" nor "RowHeight", so both must fall back to their defaults
    // and not keep true and 40. The unknown <Other/> element makes no area.
    LoadFrom(graph, "<Areas><Item Name='Only'/><Other/></Areas>");
    ASSERT_EQ(graph.items.Count(), 1);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Only");
    EXPECT_FALSE(graph.fromTop);
    EXPECT_EQ(graph.rowHeight, 20u);
    LoadFrom(graph, "<Areas/>");
    EXPECT_EQ(graph.items.Count(), 0);
}

TEST(AreasGraph, OutsideNumbersAreHeldToTheirRanges)
{
    struct Case
    {
        // Numbers outside a range go to its nearer end, even with too many digits for an integer:
        // "-99999999999999999999" gives row 0, and twenty nines give row height 64. Text without a
        // number gives the default, as "abc" gives 20. For the floating-point values "nan" and
        // "inf" also give the default, while the finite 1e308 is held to the upper limit.
        const char* xml;
        int row, height;
        uint32_t rowHeight;
        double alpha, minimum;
        // Only the low two bits of "Enabled" are kept: 6 gives 2 and -1 gives 3.
        int enabled;
    } cases[] = {
        {"<A RowHeight='1' Alpha='-3'><Item Row='-5' Height='0'><Min value='0'/></Item></A>", 0, 1, 2, 0.0,
         1.3010299956639813, 1},
        {"<A RowHeight='99999999999999999999' Alpha='7'><Item Row='17' Height='1000'><Min value='9'/></Item></A>", 16,
         16, 64, 1.0, 4.301029995663981, 1},
        {"<A RowHeight='-1' Alpha='nan'><Item Row='x' Height='-'><Min value='nan'/></Item></A>", 0, 1, 2, 0.5, 2.0, 1},
        {"<A RowHeight='abc' Alpha='inf'><Item Row='-99999999999999999999' Height='+'><Min value='inf'/></Item></A>", 0,
         1, 20, 0.5, 2.0, 1},
        {"<A RowHeight=' 30 ' Alpha='0.75'><Item Row=' 3' Height='2 ' Enabled='6'><Min value='3'/></Item></A>", 3, 2,
         30, 0.75, 3.0, 2},
        {"<A><Item Enabled='-1'><Min value='1e308'/></Item></A>", 0, 1, 20, 0.5, 4.301029995663981, 3},
    };
    for (const Case& c : cases)
    {
        KAreasGraph graph;
        LoadFrom(graph, c.xml);
        ASSERT_EQ(graph.items.Count(), 1) << c.xml;
        const Item& item = *graph.items[0];
        EXPECT_EQ(item.row, c.row) << c.xml;
        EXPECT_EQ(item.height, c.height) << c.xml;
        EXPECT_EQ(graph.rowHeight, c.rowHeight) << c.xml;
        EXPECT_DOUBLE_EQ(graph.alpha, c.alpha) << c.xml;
        EXPECT_DOUBLE_EQ(item.minimum.GetValue(), c.minimum) << c.xml;
        EXPECT_EQ(item.flags & 0x03, c.enabled) << c.xml;
    }
}

// Random documents of nasty texts: every field stays in range and painting never fails.
class AreasGraphPaint : public KTestWidgets::Fixture
{
protected:
    // Shows the graph in an editor that fills the window. The editor is given the address of the
    // caller's graph, which is a local of the test and dies before the fixture closes the window,
    // so a test must call RemoveGraph before it returns.
    KGraphEditor* Editor(KAreasGraph& graph)
    {
        KWindow* window = Window(220, 140);
        auto* editor = new KGraphEditor(window, KString("graph"));
        window->SetClientControl(editor);
        editor->AddGraph(&graph, true);
        Relayout();
        return editor;
    }
};

TEST_F(AreasGraphPaint, FuzzedDocumentsAreHeldAndPaint)
{
    const char* texts[] = {"",           "-",           "+",        "0",        "1",
                           "16",         "17",          "-1",       "64",       "65",
                           "2",          "nan",         "inf",      "-inf",     "1e308",
                           "0.5",        "abc",         "0x10",     " 7 ",      "999999999999999999999",
                           "3.99",       "FFFF",        "FF00FF00", "12345678", "\xC3\xA9",
                           "2147483648", "-2147483649", "4.3",      "1.2",      "5"};
    const char* attributes[] = {"Row", "Height", "Enabled", "Color", "Name", "value"};
    const char* settings[] = {"RowHeight", "FromTop", "InvertRows", "MaximizeRows", "Alpha"};
    std::mt19937 random(20261230u);
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    auto text = [&]() { return std::string(texts[pick(int(std::size(texts)))]); };

    KAreasGraph graph;
    KGraphEditor* editor = Editor(graph);
    for (int round = 0; round < 60; ++round)
    {
        KXMLItem document(KString("Areas"));
        // A setting is present in about two of three documents, so absent attributes are tested
        // along with odd ones.
        for (const char* s : settings)
            if (pick(3) != 0)
                document.SetAttribute(KString(s), KString::FromUTF8(text().c_str()));
        const int count = pick(8);
        for (int i = 0; i < count; ++i)
        {
            KXMLItem* item = document.AddSubItem(KString("Item"));
            for (int k = 0; k < 5; ++k)
                if (pick(2) != 0)
                    item->SetAttribute(KString(attributes[k]), KString::FromUTF8(text().c_str()));
            for (const char* limit : {"Min", "Max"})
                if (pick(3) != 0)
                    item->AddSubItem(KString(limit))->SetAttribute(KString("value"), KString::FromUTF8(text().c_str()));
        }
        // The same graph is loaded in all rounds, so areas or settings left over from the round
        // before would show up in the count and in the checks below.
        LoadFrom(graph, document);
        ASSERT_EQ(graph.items.Count(), count);
        EXPECT_GE(graph.rowHeight, 2u);
        EXPECT_LE(graph.rowHeight, 64u);
        // Written as comparisons inside EXPECT_TRUE because both are false for a NaN, which
        // therefore fails the check too.
        EXPECT_TRUE(graph.alpha >= 0.0 && graph.alpha <= 1.0);
        for (const Item* item : graph.items)
        {
            EXPECT_GE(item->row, 0);
            EXPECT_LE(item->row, 16);
            EXPECT_GE(item->height, 1);
            EXPECT_LE(item->height, 16);
            for (double v : {item->minimum.GetValue(), item->maximum.GetValue()})
                EXPECT_TRUE(v >= 1.3010299956639813 && v <= 4.301029995663981) << v;
        }
        // Marks the editor for repainting and lets the pending messages paint it. The picture
        // itself is not compared; the round only has to get through the painting.
        editor->Invalidate();
        Pump();
        (void)Picture();
        KXMLItem stored(KString("Areas"));
        StoreInto(graph, stored);
        // The round trip is compared from the stored form on, not from the random document, whose
        // out-of-range texts have already been replaced by held values.
        KAreasGraph back;
        LoadFrom(back, stored);
        KXMLItem again(KString("Areas"));
        StoreInto(back, again);
        EXPECT_TRUE(KTestXML::SameTree(stored, again)) << "round " << round;
    }
    editor->RemoveGraph(&graph);
}

TEST_F(AreasGraphPaint, OnlyEnabledAreasArePaintedInTheirRows)
{
    KAreasGraph graph;
    // With full opacity the area's colour reaches the pixels unblended and can be compared
    // exactly.
    graph.alpha = 1.0;
    KGraphEditor* editor = Editor(graph);
    // Taken before any area exists; the later pictures are compared with it pixel by pixel to tell
    // painted places from untouched ones.
    const KBitmap empty = Picture(editor);

    auto* area = new Item();
    // Both limits go to the ends of their ranges, so the area covers the whole width and the
    // middle column is sure to cross it.
    area->minimum.SetValue(area->minimum.minimum);
    area->maximum.SetValue(area->maximum.maximum);
    area->color = 0xFF00FF00u;  // opaque green over the whole range, row 0
    // Without a name there is no text that could cover the sampled pixels.
    area->name = KString();
    graph.items.Add(area);
    editor->Invalidate();
    Pump();
    const KBitmap shown = Picture(editor);
    const KRect plot = editor->plotRect;
    // The samples reach 21 pixels from an edge, one beyond the 20 of a row, so the plot must be
    // taller than that.
    ASSERT_LT(plot.top + 25, plot.bottom);
    // Row 0 lies on the bottom: the rectangle from bottom - 20 to bottom (both inclusive) is
    // filled green and outlined in its border colour; the row above it is untouched.
    const int32_t mid = (plot.left + plot.right) / 2;
    EXPECT_EQ(shown.At(mid, plot.bottom - 10) & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_NE(shown.At(mid, plot.bottom), empty.At(mid, plot.bottom)) << "the bottom outline";
    EXPECT_NE(shown.At(mid, plot.bottom - 20), empty.At(mid, plot.bottom - 20)) << "the top outline";
    EXPECT_EQ(shown.At(mid, plot.bottom - 21), empty.At(mid, plot.bottom - 21));

    graph.fromTop = true;
    editor->Invalidate();
    Pump();
    const KBitmap top = Picture(editor);
    // The same row now hangs from the top, and the bottom edge must look as it did without an
    // area.
    EXPECT_EQ(top.At(mid, plot.top + 10) & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(top.At(mid, plot.bottom), empty.At(mid, plot.bottom));

    area->flags = uint8_t(area->flags & ~0x03);
    editor->Invalidate();
    Pump();
    const KBitmap hidden = Picture(editor);
    // Sampled on the top edge, where the outline would be if the disabled area were still painted.
    EXPECT_EQ(hidden.At(mid, plot.top), empty.At(mid, plot.top));
    editor->RemoveGraph(&graph);
}

}  // namespace
