// What the tree control tests share: trees built from descriptions in a real headless window with
// a chosen client size, items found by their texts, the shown rows as texts, a recorder of the
// posted events and a lazy node type that counts how often it reads its children.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "core/KEvent.h"
#include "io/KXMLItem.h"
#include "ui/controls/KScrollBar.h"
#include "ui/lists/KTreeControl.h"

namespace KTreeTest
{

// The first item of the text in the subtree (depth first), or null.
inline KTreeControlItem* FindText(KTreeControlItem* from, const std::string& text)
{
    if (from == nullptr)
        return nullptr;
    std::vector<KTreeControlItem*> pending{from};
    while (!pending.empty())
    {
        KTreeControlItem* item = pending.back();
        pending.pop_back();
        if (item->GetText().ToUTF8() == text)
            return item;
        for (int32_t i = item->GetChildCount(); i-- > 0;)
            pending.push_back(item->GetChild(i));
    }
    return nullptr;
}

inline std::string TextOf(const KTreeControlItem* item)
{
    return item != nullptr ? item->GetText().ToUTF8() : "<none>";
}

// The shown items' texts from the first shown one.
inline std::vector<std::string> Shown(const KTreeControlBase& tree)
{
    std::vector<std::string> texts;
    for (const KTreeControlItem* i = tree.FirstShownItem(); i != nullptr; i = tree.NextVisibleItem(i))
        texts.push_back(TextOf(i));
    return texts;
}

// The texts of the visible rows from the top row.
inline std::vector<std::string> Rows(KTreeControlBase& tree)
{
    std::vector<std::string> texts;
    const KTreeControlItem* i = tree.FirstVisibleItem();
    for (int32_t r = 0; r < tree.GetVisibleRows() && i != nullptr; ++r, i = tree.NextVisibleItem(i))
        texts.push_back(TextOf(i));
    return texts;
}

// Counts the tree's posted events (they run when the fixture pumps).
template <class T>
class Recorder : public KEventTarget
{
public:
    void Listen(KTreeControlT<T>* tree)
    {
        tree->OnSelectionChange().AddHandler(this, &Recorder::Selection);
        tree->OnScroll().AddHandler(this, &Recorder::Scroll);
        tree->OnItemCheck().AddHandler(this, &Recorder::Check);
        tree->OnItemOpen().AddHandler(this, &Recorder::Open);
    }
    void Clear()
    {
        selections = 0;
        scrolls = 0;
        checked.clear();
        opened.clear();
        senders.clear();
    }

    int selections = 0;
    int scrolls = 0;
    std::vector<std::string> checked;
    std::vector<std::string> opened;
    std::vector<KObject*> senders;

private:
    void Selection(KOnNotifyParams* p)
    {
        ++selections;
        senders.push_back(p->sender);
    }
    void Scroll(KOnNotifyParams*) { ++scrolls; }
    void Check(KOnItemParams<T*>* p) { checked.push_back(TextOf(p->item)); }
    void Open(KOnItemParams<T*>* p) { opened.push_back(TextOf(p->item)); }
};

// A folder-like node that reads its children only when asked: each read makes the children the
// plan gives for its name and counts the read.
class LazyNode : public KTreeControlItem
{
public:
    struct Plan
    {
        // Child names per node name; a name without an entry has no children.
        std::vector<std::pair<std::string, std::vector<std::string>>> children;
        int loads = 0;
        int discards = 0;
        const std::vector<std::string>* Of(const std::string& name) const
        {
            for (const auto& entry : children)
                if (entry.first == name)
                    return &entry.second;
            return nullptr;
        }
    };

    LazyNode(Plan& plan, const std::string& name) : plan(plan)
    {
        SetText(KString::FromUTF8(name));
        // Folders start closed, like a directory tree's.
        SetOpen(false);
    }
    bool HasChildren() const override
    {
        const auto* names = plan.Of(GetText().ToUTF8());
        return names != nullptr && !names->empty();
    }
    void LoadChildren() override
    {
        if (loaded)
            return;
        loaded = true;
        ++plan.loads;
        if (const auto* names = plan.Of(GetText().ToUTF8()))
            for (const std::string& n : *names)
                AddChild(new LazyNode(plan, n));
    }
    bool AreChildrenLoaded() const override { return loaded; }
    void DiscardChildren() override
    {
        if (!loaded)
            return;
        ++plan.discards;
        DeleteChildren();
        loaded = false;
    }

private:
    Plan& plan;
    bool loaded = false;
};

class LazyTree : public KTreeControlT<LazyNode>
{
public:
    LazyTree(KControl* parent, const KString& id) : KTreeControlT<LazyNode>(parent, id) {}
};

class Fixture : public KTestWidgets::Fixture
{
protected:
    // Pixels the scroll bar and its spacing take from the tree's width.
    static constexpr int32_t BarWidth = 18;

    // A "treecontrol" read from the description (its own element's attributes and the "item"
    // tree), in a window of its own with the client size.
    KTreeControl* MakeTree(const std::string& xml, int32_t clientWidth = 200, int32_t clientHeight = 200)
    {
        KWindow* window = TheWindow() != nullptr ? TheWindow() : Window(400, 300);
        auto* tree = new KTreeControl(window, KString("tree"));
        description = KTestXML::ParseXml(xml);
        tree->LoadFromXml(description.get());
        Place(tree, clientWidth, clientHeight);
        return tree;
    }
    // Lays the window out and gives the tree the client size.
    void Place(KTreeControlBase* tree, int32_t clientWidth, int32_t clientHeight)
    {
        Relayout();
        Resize(tree, clientWidth, clientHeight);
    }
    void Resize(KTreeControlBase* tree, int32_t clientWidth, int32_t clientHeight)
    {
        tree->SetSizeFields(clientWidth + BarWidth, clientHeight);
        tree->LayoutTree();
        Pump();
        const KRect& client = tree->GetClientRect();
        EXPECT_EQ(client.Width(), clientWidth);
        EXPECT_EQ(client.Height(), clientHeight);
    }
    // A description of n leaves "1" .. "n" under a root "root".
    static std::string Flat(int n, const std::string& attributes = "itemheight='20'")
    {
        std::string xml = "<t " + attributes + "><item text='root'>";
        for (int i = 1; i <= n; ++i)
            xml += "<item text='" + std::to_string(i) + "'/>";
        return xml + "</item></t>";
    }
    // Window coordinates of a point in the tree's own coordinates.
    static int32_t X(KControl* tree, int32_t x) { return tree->GetWindowPositionX() + x; }
    static int32_t Y(KControl* tree, int32_t y) { return tree->GetWindowPositionY() + y; }
    // The middle of the item's row, horizontally at x (tree coordinates).
    void ClickRow(KTreeControlBase* tree, const KTreeControlItem* item, int32_t x, bool twice = false)
    {
        const KRect r = tree->GetItemRect(item);
        ASSERT_FALSE(r.IsEmpty()) << TextOf(item);
        const int32_t y = (r.top + r.bottom) / 2;
        Click(X(tree, x), Y(tree, y));
        if (twice)
            Click(X(tree, x), Y(tree, y));
    }
    // x of the parts of a row at the level (tree coordinates, default geometry).
    static int32_t ExpanderX(KTreeControlBase* tree, int32_t level)
    {
        return tree->GetClientRect().left + tree->GetLeftMargin() + (level - 1) * tree->GetIndent() +
               tree->GetLineOffset();
    }
    static int32_t CheckBoxX(KTreeControlBase* tree, int32_t level)
    {
        return tree->GetClientRect().left + tree->GetLeftMargin() + level * tree->GetIndent() + 2;
    }
    static int32_t TextX(KTreeControlBase* tree, int32_t level)
    {
        return tree->GetClientRect().left + tree->GetLeftMargin() + level * tree->GetIndent() +
               tree->GetCheckBoxSize() + 20;
    }

    std::unique_ptr<KXMLItem> description;
};

}  // namespace KTreeTest
