// The list box under posted input: clicks with and without modifiers, drags that reorder, check
// boxes, the wheel, keys and the cursor.
#include <gtest/gtest.h>

#include "ui/controls/KSystemEvent.h"
#include "ui/listbox/KListBoxTestSupport.h"

using namespace KListBoxTest;
using KTestWidgets::Ctrl;
using KTestWidgets::Shift;

// Drives a list through posted pointer, wheel and key input and compares item order, marks,
// current index and anchor with the expected result. The helpers turn a row number into window
// coordinates, set up a known selection, and post a drag as a press, single-row steps and a
// release. The recorder listens to the list, so a test can also tell how often a change was
// reported. Tests that loop over cases share one recorder, so it is pumped dry and cleared before
// the input under test.
class KListBoxInput : public Fixture
{
protected:
    // count items of height 20 in a client of 90 x 20 * rows.
    KListBox* List(int count, int rows = 8)
    {
        KListBox* list = MakeList(count, 90, 20 * rows, 20);
        recorder.Listen(list);
        return list;
    }
    // The middle of a row's text, away from the check box, in window coordinates.
    int32_t RowX(KListBoxBase* list) { return X(list, list->GetClientRect().left + 60); }
    // The row counts from the top of the client area: row 3 is top + 70, the middle of the band
    // from 60 to 80. It equals the item index only while the list has one column and is not
    // scrolled, and it may lie below the last item.
    int32_t RowY(KListBoxBase* list, int row) { return Y(list, list->GetClientRect().top + 20 * row + 10); }
    void Drag(KListBoxBase* list, int fromRow, int toRow)
    {
        Press(RowX(list), RowY(list, fromRow));
        // One move is posted for each row crossed, so 5 to 2 passes over 4, 3 and 2. Equal rows
        // post no move and leave a plain click.
        for (int row = fromRow; row != toRow;)
        {
            row += toRow > fromRow ? 1 : -1;
            Move(RowX(list), RowY(list, row));
        }
        Release();
    }
    // The multiple-selection list with exactly the selected indices and the current one.
    void SelectOnly(KListBox* list, std::initializer_list<int> selected, int current)
    {
        // Making an item current also sets the anchor and may mark the item, so the marks are
        // wiped afterwards and then set one by one. The current item ends up unmarked unless it is
        // in the selected set.
        list->SelectItem(current, false);
        list->SelectAll(false, false);
        for (int i : selected)
            list->SetItemSelected(i, true, false);
        // Events queued by the steps above are delivered and then forgotten; clearing without
        // pumping would let them count as results of the input that follows.
        Pump();
        recorder.Clear();
    }

    Recorder recorder;
};

TEST_F(KListBoxInput, DragMovesTheCurrentItemLive)
{
    KListBox* list = List(7);
    list->SetItemsMovableFlag(true);
    Drag(list, 5, 2);
    // The item is carried one place per step: 0 1 2 3 5 4 6 after row 4, 0 1 2 5 3 4 6 after row
    // 3, and the expected order after row 2. Current index and anchor travel with it.
    EXPECT_EQ(Texts(*list), Numbers({0, 1, 5, 2, 3, 4, 6}));
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    EXPECT_EQ(list->GetAnchorIndex(), 2);
    EXPECT_EQ(recorder.moveEnds, 1);
    EXPECT_GE(recorder.moves, 1);
    EXPECT_FALSE(list->IsButtonHeld());
    EXPECT_FALSE(list->AreItemsMoved());

    // A later click without a drag posts no second end.
    ClickRow(list, 0);
    EXPECT_EQ(recorder.moveEnds, 1);
}

TEST_F(KListBoxInput, DragWithoutTheOptionOnlySelects)
{
    KListBox* list = List(7);
    Drag(list, 5, 2);
    EXPECT_EQ(Texts(*list), Numbers({0, 1, 2, 3, 4, 5, 6}));
    // The press on row 5 makes it current, and moving over other rows with the button held does
    // not change that.
    EXPECT_EQ(list->GetCurrentIndex(), 5);
    EXPECT_EQ(recorder.moves + recorder.moveEnds, 0);
}

TEST_F(KListBoxInput, DragMovesEverySelectedItemKeepingTheirOrder)
{
    // Selected items take the same steps as the dragged one until an edge stops them. In the first
    // case 1 goes to index 3 while 3 goes to 5. In the second, 4 takes two steps up to index 2,
    // but 1 reaches the top after one. In the last the order cannot change, yet the current index
    // becomes 7 and an end is still posted.
    const struct
    {
        std::initializer_list<int> selected;
        int current, from, to;
        std::vector<std::string> order;
        int finalCurrent;
    } cases[] = {
        {{1, 3}, 3, 3, 5, Numbers({0, 2, 4, 1, 5, 3, 6, 7}), 5},
        // Upwards: the first selected item stops at the top, the next one below it.
        {{1, 4}, 4, 4, 2, Numbers({1, 0, 4, 2, 3, 5, 6, 7}), 2},
        // Downwards against the end: the last item stays last, the others stack above it.
        {{6, 7}, 6, 6, 7, Numbers({0, 1, 2, 3, 4, 5, 6, 7}), 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        KListBox* list = List(8);
        list->SetMultiSelectFlag(true);
        list->SetItemsMovableFlag(true);
        // The dragged row is also the current one in these cases, because a plain press on another
        // row would reduce the selection to that row.
        SelectOnly(list, c.selected, c.current);
        Drag(list, c.from, c.to);
        EXPECT_EQ(Texts(*list), c.order);
        EXPECT_EQ(list->GetCurrentIndex(), c.finalCurrent);
        EXPECT_EQ(recorder.moveEnds, c.from == c.to ? 0 : 1);
        // The list goes first, then the queue is emptied, then the recorder, so nothing from this
        // case is counted in the next.
        delete list;
        Pump();
        recorder.Clear();
    }
}

TEST_F(KListBoxInput, ClicksWithModifiersInMultipleSelection)
{
    // Shift replaces the marks with the range from the anchor to the click: anchor 2 and click 5
    // mark 2 to 5 and drop 6, and the anchor stays. With Ctrl added the old marks survive, so 7
    // remains beside 2 to 4. Ctrl alone flips the clicked item, which becomes current and anchor
    // even when it loses its mark.
    const struct
    {
        const char* what;
        std::initializer_list<int> before;
        int current, anchor, click;
        unsigned modifiers;
        std::vector<int> after;
        int finalCurrent, finalAnchor;
    } cases[] = {
        {"plain click elsewhere", {1, 2}, 2, 2, 5, 0, {5}, 5, 5},
        {"plain click on the current", {1, 2}, 2, 2, 2, 0, {1, 2}, 2, 2},
        {"shift click", {6}, 2, 2, 5, Shift, {2, 3, 4, 5}, 5, 2},
        {"shift click upwards", {}, 4, 4, 1, Shift, {1, 2, 3, 4}, 1, 4},
        {"ctrl+shift adds the range", {7}, 2, 2, 4, Ctrl | Shift, {2, 3, 4, 7}, 4, 2},
        {"ctrl click adds", {1}, 1, 1, 3, Ctrl, {1, 3}, 3, 3},
        {"ctrl click removes", {1, 3}, 1, 1, 3, Ctrl, {1}, 3, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KListBox* list = List(8);
        list->SetMultiSelectFlag(true);
        SelectOnly(list, c.before, c.current);
        // SelectOnly takes no anchor; it follows from making an item current. A case whose shift
        // range would start elsewhere stops here.
        ASSERT_EQ(list->GetAnchorIndex(), c.anchor);
        Click(RowX(list), RowY(list, c.click), KTestWidgets::Left, c.modifiers);
        EXPECT_EQ(Selected(*list), c.after);
        EXPECT_EQ(list->GetCurrentIndex(), c.finalCurrent);
        EXPECT_EQ(list->GetAnchorIndex(), c.finalAnchor);
        // Posted also when nothing changed.
        EXPECT_GE(recorder.selections, 1);
        delete list;
        Pump();
        recorder.Clear();
    }
}

TEST_F(KListBoxInput, SingleSelectionClickMakesTheRowCurrentAndBelowTheLastRowTheLastItem)
{
    KListBox* list = List(5);
    Click(RowX(list), RowY(list, 3));
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    EXPECT_EQ(recorder.selections, 1);
    EXPECT_TRUE(Selected(*list).empty());  // the current item is the selection
    Click(RowX(list), RowY(list, 7));      // empty area below the rows
    EXPECT_EQ(list->GetCurrentIndex(), 4);
}

TEST_F(KListBoxInput, CtrlASelectsEveryItemDisabledOnesIncluded)
{
    KListBox* list = List(5);
    // The complement is wider than a byte, hence the cast. The flag is written straight into the
    // item, without going through the list.
    list->GetItem(1)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    list->GetItem(3)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    ClickRow(list, 0);
    KeyPress('A', Ctrl);
    EXPECT_TRUE(Selected(*list).empty());  // single selection: the key is not the list's

    list->SetMultiSelectFlag(true);
    recorder.Clear();
    KeyPress('A', Ctrl);
    EXPECT_EQ(Selected(*list), (std::vector<int>{0, 1, 2, 3, 4}));
    // Five items change, but the selection is reported once.
    EXPECT_EQ(recorder.selections, 1);
    KeyPress('A');  // without Control nothing
    EXPECT_EQ(recorder.selections, 1);
}

TEST_F(KListBoxInput, CheckBoxPressTogglesWithoutMovingTheCurrentItem)
{
    KListBox* list = List(5);
    list->SetItemChecksFlag(true);
    list->GetItem(2)->flags |= KCheckBoxStateGrayed;
    list->GetItem(3)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    Pump();
    recorder.Clear();
    // The box is looked up at each call and pressed in its centre, so the helper follows changes
    // to the options made between presses.
    const auto pressBox = [&](int index) {
        const KRect box = list->GetCheckBoxRect(index);
        Click(X(list, (box.left + box.right) / 2), Y(list, (box.top + box.bottom) / 2));
    };
    pressBox(1);
    EXPECT_EQ(Check(*list, 1), 1);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    ASSERT_EQ(recorder.checked.size(), 1u);
    EXPECT_EQ(recorder.checked[0], list->GetItem(1));
    EXPECT_EQ(recorder.checkSenders[0], list);
    pressBox(1);
    EXPECT_EQ(Check(*list, 1), 0);
    pressBox(2);  // grayed goes to off
    EXPECT_EQ(Check(*list, 2), 0);
    pressBox(3);  // disabled: unchanged
    EXPECT_EQ(Check(*list, 3), 0);
    // Two presses on box 1 and one on box 2 make three; the disabled box adds none.
    EXPECT_EQ(recorder.checked.size(), 3u);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_EQ(recorder.selections, 0);

    // Beside the box the row is selected; without "itemchecks" the box is not there.
    ClickRow(list, 4);
    EXPECT_EQ(list->GetCurrentIndex(), 4);
    list->SetItemChecksFlag(false);
    // With the option off the press counts as an ordinary click on row 1, so the current index
    // goes from 4 to 1.
    pressBox(1);
    EXPECT_EQ(Check(*list, 1), 0);
    EXPECT_EQ(list->GetCurrentIndex(), 1);
}

TEST_F(KListBoxInput, ToggleOnASelectedItemSetsEverySelectedEnabledItem)
{
    KListBox* list = List(6);
    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(true);
    SelectOnly(list, {1, 2, 4}, 1);
    list->GetItem(2)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    list->GetItem(4)->flags |= KCheckBoxStateOn;
    const KRect box = list->GetCheckBoxRect(1);
    // The pressed item goes from off to on and the other selected items are set to that result,
    // not inverted one by one; otherwise item 4 would go off.
    Click(X(list, box.left + 2), Y(list, box.top + 2));
    EXPECT_EQ(Check(*list, 1), 1);
    EXPECT_EQ(Check(*list, 2), 0);  // disabled
    EXPECT_EQ(Check(*list, 4), 1);  // already on: no change, no event
    EXPECT_EQ(Check(*list, 0), 0);  // not selected
    EXPECT_EQ(recorder.checked.size(), 1u);
}

TEST_F(KListBoxInput, WheelScrollsWithAVisibleBarElseMovesTheCurrentItem)
{
    KListBox* list = List(20, 4);
    Wheel(RowX(list), RowY(list, 1), -120);
    EXPECT_GT(list->GetFirstVisibleIndex(), 0);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_GE(recorder.scrolls, 1);

    list->SetFirstVisibleIndex(0);
    list->GetScrollBar()->SetVisible(false);
    Relayout();
    // Without the bar, two notches of 120 take the current item from 0 to 2.
    Wheel(RowX(list), RowY(list, 1), -240);
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    Wheel(RowX(list), RowY(list, 1), 60);  // a part of a notch still counts as one
    EXPECT_EQ(list->GetCurrentIndex(), 1);

    // Fixed heights move by whole rows of columns.
    list->SetColumnCount(2);
    Wheel(RowX(list), RowY(list, 1), -120);
    EXPECT_EQ(list->GetCurrentIndex(), 3);

    list->SetSelectOnMoveFlag(true);
    // The first visible index is read after the option is set, so the comparison covers just the
    // three notches below.
    const int current = list->GetCurrentIndex(), first = list->GetFirstVisibleIndex();
    headless->MouseWheel(-360);
    Pump();
    // Select on move: the pointer's row may become current, the wheel itself does nothing.
    EXPECT_EQ(list->GetFirstVisibleIndex(), first);
    (void)current;
}

TEST_F(KListBoxInput, KeysMoveTheCurrentItem)
{
    KListBox* list = List(20, 4);
    ClickRow(list, 0);
    // A page is the four visible rows, so Page Down goes from 1 to 5 and Page Up back to 1. A
    // second Page Up has less than a page above it and stays at 1. Left and Right do nothing in a
    // single column.
    const struct
    {
        uint32_t key;
        int expected;
    } steps[] = {{KWin::VK_DOWN, 1},  {KWin::VK_DOWN, 2},  {KWin::VK_UP, 1},   {KWin::VK_NEXT, 5},
                 {KWin::VK_PRIOR, 1}, {KWin::VK_PRIOR, 1}, {KWin::VK_END, 19}, {KWin::VK_DOWN, 19},
                 {KWin::VK_HOME, 0},  {KWin::VK_UP, 0},    {KWin::VK_LEFT, 0}, {KWin::VK_RIGHT, 0}};
    for (const auto& s : steps)
    {
        KeyPress(s.key);
        EXPECT_EQ(list->GetCurrentIndex(), s.expected) << "key " << s.key;
    }
    // The current item is kept in view.
    KeyPress(KWin::VK_END);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 16);

    list->SetColumnCount(2);
    // With fixed heights the items run across the rows, 0 and 1 on the first, 2 and 3 on the
    // second. Right goes on by one item, Down by the column count of two.
    KeyPress(KWin::VK_HOME);
    KeyPress(KWin::VK_RIGHT);
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    KeyPress(KWin::VK_DOWN);
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    KeyPress(KWin::VK_LEFT);
    EXPECT_EQ(list->GetCurrentIndex(), 2);
}

TEST_F(KListBoxInput, ArrowsAcrossColumnsOfVariableHeights)
{
    // Two columns of two rows of 30 and a fifth row that shows only in part.
    KListBox* list = SizedList({30, 30, 30, 30, 30}, 2, 100, 70);
    ClickRow(list, 0);
    // Variable heights fill a column downwards before the next: 0 and 1 stand in the first, 2 and
    // 3 in the second, so Right from 0 reaches 2.
    KeyPress(KWin::VK_RIGHT);  // the row beside it
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    KeyPress(KWin::VK_RIGHT);  // from the last column: the last visible item, scrolled into view
    EXPECT_EQ(list->GetCurrentIndex(), 4);
    ASSERT_EQ(list->GetFirstVisibleIndex(), 1);  // now 1, 2 | 3, 4
    // From 4, the second in its column, Left goes to 2 beside it. From the first column Left goes
    // to the first visible item, 1, and stays there. Down runs from the foot of one column to the
    // head of the next, 2 to 3.
    const struct
    {
        uint32_t key;
        int expected;
    } steps[] = {{KWin::VK_LEFT, 2}, {KWin::VK_LEFT, 1}, {KWin::VK_LEFT, 1},
                 {KWin::VK_DOWN, 2}, {KWin::VK_DOWN, 3}, {KWin::VK_UP, 2}};
    for (const auto& s : steps)
    {
        KeyPress(s.key);
        EXPECT_EQ(list->GetCurrentIndex(), s.expected) << "key " << s.key;
    }
}

TEST_F(KListBoxInput, ShiftWithArrowsExtendsTheRange)
{
    KListBox* list = List(8);
    list->SetMultiSelectFlag(true);
    ClickRow(list, 2);
    KeyPress(KWin::VK_DOWN, Shift);
    // The anchor stays where the click put it, so the range grows from 2 to 3 and then from 2 to
    // 4.
    KeyPress(KWin::VK_DOWN, Shift);
    EXPECT_EQ(Selected(*list), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(list->GetAnchorIndex(), 2);
}

TEST_F(KListBoxInput, EnterAndSpace)
{
    KListBox* list = List(5);
    recorder.ListenEnter(list);
    ClickRow(list, 1);
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(recorder.enters, 1);
    // Space is not the list's without item checks.
    KeyPress(KWin::VK_SPACE);
    EXPECT_EQ(Check(*list, 1), 0);

    list->SetItemChecksFlag(true);
    KeyPress(KWin::VK_SPACE);
    EXPECT_EQ(Check(*list, 1), 1);
    KeyPress(KWin::VK_RETURN);  // with a check box Enter toggles too
    EXPECT_EQ(Check(*list, 1), 0);
    EXPECT_EQ(recorder.enters, 1);

    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(false);
    // The mark is read beforehand because Enter inverts it; the test depends on the change, not on
    // the starting value.
    const bool selected = KListBoxItemBaseWithFeatures::SelectedOf(list->GetItemFlags(1));
    KeyPress(KWin::VK_RETURN);  // multiple selection: Enter inverts the current item
    EXPECT_NE(KListBoxItemBaseWithFeatures::SelectedOf(list->GetItemFlags(1)), selected);
    EXPECT_EQ(recorder.enters, 1);
}

TEST_F(KListBoxInput, SpaceChecksEverySelectedItem)
{
    KListBox* list = List(5);
    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(true);
    ClickRow(list, 1);
    // The plain click marks 1 and the Ctrl click adds 3, so Space has two items to check and skips
    // 2 between them.
    Click(RowX(list), RowY(list, 3), KTestWidgets::Left, Ctrl);
    KeyPress(KWin::VK_SPACE);
    EXPECT_EQ(Check(*list, 1), 1);
    EXPECT_EQ(Check(*list, 3), 1);
    EXPECT_EQ(Check(*list, 2), 0);
}

TEST_F(KListBoxInput, DisabledItemsAndTheSkipOption)
{
    KListBox* list = List(5);
    list->GetItem(2)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    ClickRow(list, 2);
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    ClickRow(list, 0);
    list->SetSkipDisabledFlag(true);
    ClickRow(list, 2);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    // Actualise moves the current index past disabled items.
    list->GetItem(0)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    list->GetItem(1)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    // Items 0, 1 and 2 are disabled by now, so the first one left for the current index is 3.
    list->Actualise();
    EXPECT_EQ(list->GetCurrentIndex(), 3);
}

TEST_F(KListBoxInput, SelectOnMoveMakesTheRowUnderThePointerCurrent)
{
    KListBox* list = List(5);
    list->SetSelectOnMoveFlag(true);
    list->SetItemChecksFlag(true);
    Move(RowX(list), RowY(list, 3));
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    // Over a check box a move selects but never toggles.
    const KRect box = list->GetCheckBoxRect(1);
    Move(X(list, box.left + 2), Y(list, box.top + 2));
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    EXPECT_EQ(Check(*list, 1), 0);
}

TEST_F(KListBoxInput, CursorOverCheckBoxes)
{
    KListBox* list = List(5);
    list->SetItemChecksFlag(true);
    list->GetItem(2)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemEnabled);
    const KRect box1 = list->GetCheckBoxRect(1), box2 = list->GetCheckBoxRect(2);
    EXPECT_EQ(list->GetCursor(box1.left + 1, box1.top + 1, nullptr), KListBoxBase::CursorLink);
    EXPECT_EQ(list->GetCursor(box2.left + 1, box2.top + 1, nullptr), KListBoxBase::CursorNo);
    const int beside = list->GetCursor(box1.right + 20, box1.top + 1, nullptr);
    EXPECT_NE(beside, KListBoxBase::CursorLink);
}

TEST_F(KListBoxInput, ListWithoutItemsPassesEverythingOn)
{
    KWindow* window = Window(200, 100);
    auto* list = new KListBox(window, KString("list"));
    Relayout();
    KSystemEvent event;
    // Each kind goes straight to the handler, and its return value must match that of a bare
    // control, which stands for an event the list did not take.
    for (uint32_t kind : {KSystemEvent::LeftButtonDown, KSystemEvent::LeftButtonUp, KSystemEvent::MouseMove,
                          KSystemEvent::MouseWheel, KSystemEvent::KeyDown, KSystemEvent::KeyUp})
    {
        event.kind = kind;
        event.key = KWin::VK_DOWN;
        event.wheelDelta = 120;
        KControl base(nullptr, KString("base"));
        EXPECT_EQ(list->OnEvent(event), base.OnEvent(event)) << kind;
    }
    // The same input through the window has no expectation of its own; it is enough that an empty
    // list gets through it.
    Click(20, 20);
    KeyPress(KWin::VK_DOWN);
    Wheel(20, 20, 120);
}

TEST_F(KListBoxInput, CharactersGoToTheControlBase)
{
    KListBox* list = List(5);
    ClickRow(list, 0);
    KeyPress('B', KTestWidgets::NoModifiers, u"b");
    EXPECT_EQ(list->GetCurrentIndex(), 0);  // no type-ahead search
}
