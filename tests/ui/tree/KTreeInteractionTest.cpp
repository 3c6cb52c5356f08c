// The tree control driven by posted input: keys, the wheel and clicks on check boxes, expanders
// and rows, each a table of steps against the selection, the shown rows, the check states and
// the posted events; then paging and scrolling over long trees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/window/KWinSystem.h"
#include "ui/tree/KTreeTestSupport.h"

using namespace KTreeTest;

namespace
{
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string p; in >> p;)
        parts.push_back(p);
    return parts;
}

// root > A (A1 with check 2, A2 disabled), B closed (B1), C
const char* const SmallTree = "<t itemheight='20' {}><item text='root'>"
                              "<item text='A'><item text='A1' check='2'/><item text='A2' enabled='0'/></item>"
                              "<item text='B' open='0'><item text='B1'/></item>"
                              "<item text='C' hascheckbox='0'/>"
                              "</item></t>";

std::string Describe(const char* pattern, const std::string& attributes)
{
    std::string xml = pattern;
    xml.replace(xml.find("{}"), 2, attributes);
    return xml;
}
}  // namespace

class KTreeInput : public Fixture
{
protected:
    // One step of a table: a key name, "wheel+" / "wheel-" (away from / towards the user), or a
    // click "<part>:<item>" with the part x (expander), c (check box), r (row text), and xx or rr
    // for a double click there.
    void Step(KTreeControl* tree, const std::string& step)
    {
        static const struct
        {
            const char* name;
            uint32_t key;
        } keys[] = {{"down", KWin::VK_DOWN},    {"up", KWin::VK_UP},       {"home", KWin::VK_HOME},
                    {"end", KWin::VK_END},      {"pgdn", KWin::VK_NEXT},   {"pgup", KWin::VK_PRIOR},
                    {"enter", KWin::VK_RETURN}, {"space", KWin::VK_SPACE}, {"left", KWin::VK_LEFT},
                    {"right", KWin::VK_RIGHT}};
        for (const auto& k : keys)
            if (step == k.name)
            {
                KeyPress(k.key);
                return;
            }
        const KRect& client = tree->GetClientRect();
        if (step == "wheel+" || step == "wheel-")
        {
            Wheel(X(tree, client.left + 50), Y(tree, client.top + 5), step == "wheel+" ? 120 : -120);
            return;
        }
        const size_t colon = step.find(':');
        ASSERT_NE(colon, std::string::npos) << step;
        const std::string part = step.substr(0, colon);
        KTreeControlItem* item = FindText(tree->GetRoot(), step.substr(colon + 1));
        ASSERT_NE(item, nullptr) << step;
        const int32_t level = tree->GetLevel(item);
        const int32_t x = part[0] == 'x'   ? ExpanderX(tree, level)
                          : part[0] == 'c' ? CheckBoxX(tree, level)
                                           : TextX(tree, level);
        ClickRow(tree, item, x, part.size() == 2);
        // Apart from the next click: no double click across steps.
        headless->AdvanceTime(1000);
        Pump();
    }
};

TEST_F(KTreeInput, StepTables)
{
    const struct Case
    {
        const char* attributes;
        const char* steps;
        const char* selected;
        const char* shown;
        const char* checks;  // "name=state" pairs after the steps
        int selections;
        const char* opened;
        const char* checked;
    } cases[] = {
        // Keys move the selection over the shown items and stop at the ends.
        {"", "down", "A", "root A A1 A2 B C", "", 1, "", ""},
        {"", "up", "root", "root A A1 A2 B C", "", 0, "", ""},
        {"showroot='0'", "up", "A", "A A1 A2 B C", "", 0, "", ""},
        {"", "end", "C", "root A A1 A2 B C", "", 1, "", ""},
        {"", "end down", "C", "root A A1 A2 B C", "", 1, "", ""},
        {"", "end home", "root", "root A A1 A2 B C", "", 2, "", ""},
        {"", "down down down down down", "C", "root A A1 A2 B C", "", 5, "", ""},
        {"", "left right", "root", "root A A1 A2 B C", "", 0, "", ""},
        // Enter opens and closes; Space does the same on items without a check box to toggle.
        {"", "enter", "root", "root", "", 0, "root", ""},
        {"", "enter enter", "root", "root A A1 A2 B C", "", 0, "root root", ""},
        {"", "down space", "A", "root A B C", "", 1, "A", ""},
        {"itemchecks='1'", "end space", "C", "root A A1 A2 B C", "", 1, "", ""},
        // Space checks with "itemchecks": a grayed check becomes off, off becomes on.
        {"itemchecks='1'", "down down space", "A1", "root A A1 A2 B C", "A1=0", 2, "", "A1"},
        {"itemchecks='1'", "down down space space", "A1", "root A A1 A2 B C", "A1=1", 2, "", "A1 A1"},
        // A disabled item's check does not change, by key or by click.
        {"itemchecks='1'", "down down down space", "A2", "root A A1 A2 B C", "A2=0", 3, "", ""},
        {"itemchecks='1'", "c:A2", "root", "root A A1 A2 B C", "A2=0", 0, "", ""},
        // Clicks: the check box toggles the check (no selection), the expander the branch, the
        // row selects.
        {"itemchecks='1'", "c:A1", "root", "root A A1 A2 B C", "A1=0", 0, "", "A1"},
        {"itemchecks='1'", "c:A1 c:A1", "root", "root A A1 A2 B C", "A1=1", 0, "", "A1 A1"},
        {"", "c:A1", "A1", "root A A1 A2 B C", "A1=2", 1, "", ""},
        {"", "x:B", "root", "root A A1 A2 B B1 C", "", 0, "B", ""},
        {"", "x:C", "C", "root A A1 A2 B C", "", 1, "", ""},
        {"", "r:A2", "A2", "root A A1 A2 B C", "", 1, "", ""},
        // Double clicks: on the expander each click toggles, on the row the branch toggles once.
        {"", "xx:A", "root", "root A A1 A2 B C", "", 0, "A A", ""},
        {"", "rr:A", "A", "root A B C", "", 1, "A", ""},
        {"", "rr:B", "B", "root A A1 A2 B B1 C", "", 1, "B", ""},
        // Closing a branch that holds the selection selects the branch, without an event.
        {"", "r:A1 x:A", "A", "root A B C", "", 1, "A", ""},
        {"", "r:A1 x:root", "root", "root", "", 1, "root", ""},
        {"showroot='0'", "r:A2 up up", "A", "A A1 A2 B C", "", 3, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attributes) + " | " + c.steps);
        KTreeControl* tree = MakeTree(Describe(SmallTree, c.attributes));
        tree->SetFocus();
        Recorder<KTreeControlItem> recorder;
        recorder.Listen(tree);
        Pump();
        recorder.Clear();
        for (const std::string& step : Split(c.steps))
            Step(tree, step);
        EXPECT_EQ(TextOf(tree->GetSelected()), c.selected);
        EXPECT_EQ(Join(Shown(*tree)), c.shown);
        for (const std::string& pair : Split(c.checks))
        {
            const size_t eq = pair.find('=');
            KTreeControlItem* item = FindText(tree->GetRoot(), pair.substr(0, eq));
            ASSERT_NE(item, nullptr) << pair;
            EXPECT_EQ(item->GetCheckState(), std::stoi(pair.substr(eq + 1))) << pair;
        }
        EXPECT_EQ(recorder.selections, c.selections);
        EXPECT_EQ(Join(recorder.opened), c.opened);
        EXPECT_EQ(Join(recorder.checked), c.checked);
        for (KObject* sender : recorder.senders)
            EXPECT_EQ(sender, static_cast<KObject*>(tree));
        delete tree;
    }
}

TEST_F(KTreeInput, TheWheelScrollsWithTheBarAndMovesTheSelectionWithout)
{
    KTreeControl* tree = MakeTree(Flat(30), 200, 200);
    tree->SetFocus();
    ASSERT_EQ(tree->GetVisibleRows(), 10);
    ASSERT_TRUE(tree->GetScrollBar()->IsReallyVisible());
    Recorder<KTreeControlItem> recorder;
    recorder.Listen(tree);
    Wheel(X(tree, 50), Y(tree, 50), -120);
    // The bar took it: the view moved, the selection stayed.
    EXPECT_EQ(TextOf(tree->GetSelected()), "root");
    EXPECT_GT(tree->GetFirstRowIndex(), 0);
    EXPECT_EQ(recorder.selections, 0);
    EXPECT_GE(recorder.scrolls, 1);

    tree->GetScrollBar()->SetVisible(false);
    Relayout();
    ASSERT_FALSE(tree->GetScrollBar()->IsReallyVisible());
    KeyPress(KWin::VK_HOME);
    recorder.Clear();
    Wheel(X(tree, 50), Y(tree, 50), -120);
    EXPECT_EQ(TextOf(tree->GetSelected()), "1");
    Wheel(X(tree, 50), Y(tree, 50), -240);
    EXPECT_EQ(TextOf(tree->GetSelected()), "3");
    Wheel(X(tree, 50), Y(tree, 50), 120);
    EXPECT_EQ(TextOf(tree->GetSelected()), "2");
    EXPECT_EQ(recorder.selections, 3);
    // Away from the user at the top does nothing.
    KeyPress(KWin::VK_HOME);
    recorder.Clear();
    Wheel(X(tree, 50), Y(tree, 50), 120);
    EXPECT_EQ(TextOf(tree->GetSelected()), "root");
    EXPECT_EQ(recorder.selections, 0);
}

TEST_F(KTreeInput, PagingMovesByAPageAndEndsOnTheLastRow)
{
    // 10 rows in view; the selection on the 3rd shown row.
    KTreeControl* tree = MakeTree(Flat(40), 200, 200);
    tree->SetFocus();
    ASSERT_EQ(tree->GetRowsPerPage(), 10);
    Recorder<KTreeControlItem> recorder;
    recorder.Listen(tree);
    ClickRow(tree, FindText(tree->GetRoot(), "2"), TextX(tree, 2));
    ASSERT_EQ(tree->IndexOfItem(tree->GetSelectedItem()), 2);
    recorder.Clear();
    KeyPress(KWin::VK_NEXT);
    EXPECT_EQ(TextOf(tree->GetSelected()), "12");
    // It is now the last visible row.
    EXPECT_EQ(tree->GetFirstRowIndex(), 3);
    EXPECT_EQ(Rows(*tree).back(), "12");
    EXPECT_EQ(recorder.selections, 1);
    KeyPress(KWin::VK_NEXT);
    KeyPress(KWin::VK_NEXT);
    KeyPress(KWin::VK_NEXT);
    EXPECT_EQ(TextOf(tree->GetSelected()), "40");  // stops at the last
    EXPECT_EQ(Rows(*tree).back(), "40");
    KeyPress(KWin::VK_PRIOR);
    EXPECT_EQ(TextOf(tree->GetSelected()), "30");
    // Above the view: it becomes the top row.
    EXPECT_EQ(tree->GetFirstRowIndex(), 30);
    KeyPress(KWin::VK_PRIOR);
    EXPECT_EQ(TextOf(tree->GetSelected()), "20");
    EXPECT_EQ(tree->GetFirstRowIndex(), 20);  // scrolled up: the top row
    KeyPress(KWin::VK_PRIOR);
    KeyPress(KWin::VK_PRIOR);
    KeyPress(KWin::VK_PRIOR);
    EXPECT_EQ(TextOf(tree->GetSelected()), "root");
    EXPECT_EQ(tree->GetFirstRowIndex(), 0);
}

TEST_F(KTreeInput, EndPutsTheLastItemOnTheBottomRowAndHomeOnTheTop)
{
    KTreeControl* tree = MakeTree(Flat(40), 200, 200);
    tree->SetFocus();
    Recorder<KTreeControlItem> recorder;
    recorder.Listen(tree);
    KeyPress(KWin::VK_END);
    EXPECT_EQ(TextOf(tree->GetSelected()), "40");
    const std::vector<std::string> rows = Rows(*tree);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "31");
    EXPECT_EQ(rows.back(), "40");
    EXPECT_EQ(tree->GetScrollBar()->GetPosition(), 31);
    EXPECT_EQ(tree->GetScrollBar()->GetMaximum(), 40);
    EXPECT_EQ(tree->GetScrollBar()->GetPageSize(), 10);
    EXPECT_EQ(recorder.selections, 1);
    EXPECT_EQ(recorder.scrolls, 1);
    KeyPress(KWin::VK_HOME);
    EXPECT_EQ(Rows(*tree).front(), "root");
    EXPECT_EQ(tree->GetScrollBar()->GetPosition(), 0);
}

TEST_F(KTreeInput, DownScrollsTheSelectionIntoViewOneRowAtATime)
{
    KTreeControl* tree = MakeTree(Flat(15), 200, 100);
    tree->SetFocus();
    ASSERT_EQ(tree->GetVisibleRows(), 5);
    for (int i = 0; i < 6; ++i)
        KeyPress(KWin::VK_DOWN);
    EXPECT_EQ(TextOf(tree->GetSelected()), "6");
    EXPECT_EQ(Join(Rows(*tree)), "2 3 4 5 6");
    for (int i = 0; i < 5; ++i)
        KeyPress(KWin::VK_UP);
    EXPECT_EQ(Join(Rows(*tree)), "1 2 3 4 5");
}

TEST_F(KTreeInput, OpeningShowsAsMuchOfTheBranchAsFitsAndKeepsTheItem)
{
    // A closed branch of 8 near the bottom of a 5-row view.
    std::string xml = "<t itemheight='20'><item text='root'><item text='a'/><item text='b'/><item text='c'/>"
                      "<item text='D' open='0'>";
    for (int i = 1; i <= 8; ++i)
        xml += "<item text='d" + std::to_string(i) + "'/>";
    xml += "</item></item></t>";
    KTreeControl* tree = MakeTree(xml, 200, 100);
    ASSERT_EQ(Join(Rows(*tree)), "root a b c D");
    KTreeControlItem* d = FindText(tree->GetRoot(), "D");
    ClickRow(tree, d, ExpanderX(tree, 2));
    // The last child would need the view to move past D: D stays the top row.
    EXPECT_EQ(Rows(*tree).front(), "D");
    EXPECT_EQ(Rows(*tree).back(), "d4");
}

TEST_F(KTreeInput, ThePointerIsALinkOverCheckBoxesAndExpandersOnly)
{
    KTreeControl* tree = MakeTree(Describe(SmallTree, "itemchecks='1'"));
    KTreeControlItem* a = FindText(tree->GetRoot(), "A");
    KTreeControlItem* c = FindText(tree->GetRoot(), "C");
    const KRect ra = tree->GetItemRect(a), rc = tree->GetItemRect(c);
    const int32_t ya = (ra.top + ra.bottom) / 2, yc = (rc.top + rc.bottom) / 2;
    void* handle = nullptr;
    EXPECT_EQ(tree->GetCursor(ExpanderX(tree, 2), ya, &handle), KTreeControlBase::CursorLink);
    EXPECT_EQ(tree->GetCursor(CheckBoxX(tree, 2), ya, &handle), KTreeControlBase::CursorLink);
    EXPECT_NE(tree->GetCursor(TextX(tree, 2), ya, &handle), KTreeControlBase::CursorLink);
    // C has neither children nor a check box.
    EXPECT_NE(tree->GetCursor(ExpanderX(tree, 2), yc, &handle), KTreeControlBase::CursorLink);
    EXPECT_NE(tree->GetCursor(CheckBoxX(tree, 2), yc, &handle), KTreeControlBase::CursorLink);
    EXPECT_TRUE(tree->ClickCheckBox(KPoint{CheckBoxX(tree, 2), ya}));
    EXPECT_EQ(a->GetCheckState(), 1);
    EXPECT_FALSE(tree->ClickCheckBox(KPoint{TextX(tree, 2), ya}));
    EXPECT_FALSE(tree->ClickCheckBox(KPoint{CheckBoxX(tree, 2), yc}));
}

TEST_F(KTreeInput, WithoutARootOrItemsInputIsTheBasesAndNothingBreaks)
{
    KTreeControl* tree = MakeTree("<t showroot='0' itemheight='20'/>");
    tree->SetFocus();
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    for (uint32_t key : {KWin::VK_DOWN, KWin::VK_UP, KWin::VK_END, KWin::VK_HOME, KWin::VK_NEXT, KWin::VK_PRIOR,
                         KWin::VK_RETURN, KWin::VK_SPACE})
        KeyPress(key);
    Click(X(tree, 30), Y(tree, 10));
    Wheel(X(tree, 30), Y(tree, 10), -120);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    tree->RemoveItem(tree->GetRootItem(), true);
    EXPECT_EQ(tree->GetRootItem(), nullptr);
    KeyPress(KWin::VK_DOWN);
    Click(X(tree, 30), Y(tree, 10));
    EXPECT_TRUE(Shown(*tree).empty());
}
