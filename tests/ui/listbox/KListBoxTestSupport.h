// What the list box tests share: lists in a real headless window with a chosen client size,
// items of a known height, the order of the items by their texts and a recorder of the posted
// events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/lists/KListBox.h"

namespace KListBoxTest
{

// A content that measures exactly its height (and width) whatever the width it gets.
class FixedContent : public KContentObject
{
public:
    FixedContent(int32_t width, int32_t height) : width(width), height(height) {}
    KContentObject* CloneContent() const override { return new FixedContent(width, height); }
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& w, int32_t& h) override
    {
        w = width;
        h = height;
    }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override { return width; }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t* outWidth) override
    {
        if (outWidth != nullptr)
            *outWidth = width;
        return height;
    }
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return width; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return height; }
    void PaintContent(const KContentDataRef&, KDrawer*, const KRect&, uint32_t) override {}

private:
    int32_t width;
    int32_t height;
};

// A content with the text that measures height pixels high (no margins).
inline KContentDataRef SizedContent(const std::string& text, int32_t height)
{
    KContentDataRef content(KString::FromUTF8(text), KContentData::DefaultTextFormat);
    KContentData& data = content.Edit();
    data.SetCustomObject(new FixedContent(10, height), true);
    data.SetSpacing(0, 0);
    return content;
}

// An item with the text (shown as plain text).
inline KListBoxItem* TextItem(const std::string& text, uint8_t flags = KListBoxItemBaseWithFeatures::ItemDefaultFlags)
{
    return new KListBoxItem(KContentDataRef(KString::FromUTF8(text), KContentData::DefaultTextFormat), flags);
}

// The items' texts in list order.
inline std::vector<std::string> Texts(KListBoxBase& list)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i).ToUTF8());
    return texts;
}

inline std::vector<std::string> Numbers(std::initializer_list<int> numbers)
{
    std::vector<std::string> texts;
    for (int n : numbers)
        texts.push_back(std::to_string(n));
    return texts;
}

// The selected indices.
inline std::vector<int> Selected(KListBoxBase& list)
{
    std::vector<int> selected;
    for (int32_t i = 0; i < list.GetItemCount(); ++i)
        if (KListBoxItemBaseWithFeatures::SelectedOf(list.GetItemFlags(i)))
            selected.push_back(i);
    return selected;
}

inline int Check(KListBoxBase& list, int index) { return list.GetItemFlags(index) & 3; }

// Counts the list's posted events (they run when the fixture pumps).
class Recorder : public KEventTarget
{
public:
    void Listen(KListBoxT<KListBoxItemList>* list)
    {
        list->OnSelectionChange().AddHandler(this, &Recorder::Selection);
        list->OnScroll().AddHandler(this, &Recorder::Scroll);
        list->OnItemMove().AddHandler(this, &Recorder::Move);
        list->OnItemMoveEnd().AddHandler(this, &Recorder::MoveEnd);
        list->OnItemCheck().AddHandler(this, &Recorder::ItemCheck);
    }
    void ListenEnter(KListBoxBase* list) { list->OnEnter().AddHandler(this, &Recorder::Enter); }
    void Clear() { *this = Recorder(); }

    int selections = 0;
    int scrolls = 0;
    int moves = 0;
    int moveEnds = 0;
    int enters = 0;
    std::vector<KListBoxItem*> checked;
    std::vector<KControl*> checkSenders;

private:
    void Selection(KOnNotifyParams*) { ++selections; }
    void Scroll(KOnNotifyParams*) { ++scrolls; }
    void Move(KOnNotifyParams*) { ++moves; }
    void MoveEnd(KOnNotifyParams*) { ++moveEnds; }
    void Enter(KOnNotifyParams*) { ++enters; }
    void ItemCheck(KOnItemParams<KListBoxItem*>* p)
    {
        checked.push_back(p->item);
        checkSenders.push_back(p->sender);
    }
};

class Fixture : public KTestWidgets::Fixture
{
protected:
    // Pixels the scroll bar and its spacing take from the list's width.
    static constexpr int32_t BarWidth = 18;

    // A list box in a window of its own whose client area is clientWidth x clientHeight, with
    // count items "0", "1", ... of the item height (0: variable).
    KListBox* MakeList(int count, int32_t clientWidth, int32_t clientHeight, int32_t itemHeight)
    {
        // One window per test: lists of a table of cases replace each other in it.
        KWindow* window = TheWindow() != nullptr ? TheWindow() : Window(400, 300);
        auto* list = new KListBox(window, KString("list"));
        list->SetItemHeight(itemHeight);
        for (int i = 0; i < count; ++i)
            list->AddItem(TextItem(std::to_string(i)));
        Relayout();
        Resize(list, clientWidth, clientHeight);
        return list;
    }
    // A list of rows as high as their content: one item per height, in columns, with the client.
    KListBox* SizedList(std::initializer_list<int> heights, int columns, int32_t width, int32_t height)
    {
        KWindow* window = TheWindow() != nullptr ? TheWindow() : Window(400, 300);
        auto* list = new KListBox(window, KString("list"));
        list->SetItemHeight(0);
        list->SetColumnCount(columns);
        int i = 0;
        for (int h : heights)
            list->AddItem(new KListBoxItem(SizedContent(std::to_string(i++), h)));
        Relayout();
        Resize(list, width, height);
        return list;
    }
    // Gives the list the client size and lays it out again.
    void Resize(KListBoxBase* list, int32_t clientWidth, int32_t clientHeight)
    {
        list->SetSizeFields(clientWidth + BarWidth, clientHeight);
        list->LayoutTree();
        Pump();
        const KRect& client = list->GetClientRect();
        EXPECT_EQ(client.Width(), clientWidth);
        EXPECT_EQ(client.Height(), clientHeight);
    }
    // Window coordinates of a point in the list's own coordinates.
    static int32_t X(KControl* list, int32_t x) { return list->GetWindowPositionX() + x; }
    static int32_t Y(KControl* list, int32_t y) { return list->GetWindowPositionY() + y; }
    // Clicks the middle of a row (left part, away from the check box).
    void ClickRow(KListBoxBase* list, int index, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        const KRect r = list->GetItemRect(index);
        ASSERT_FALSE(r.IsEmpty()) << index;
        Click(X(list, (r.left + r.right) / 2), Y(list, (r.top + r.bottom) / 2), KTestWidgets::Left, modifiers);
    }
};

}  // namespace KListBoxTest
