// The tree item: links, flags, caption and the item tree of descriptions.
#include "ui/lists/KTreeControlItem.h"

#include <algorithm>
#include <vector>

#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"

namespace
{
// "left,center": the caption sits on the row's middle.
constexpr uint8_t AlignmentLeftCentre = 1;
constexpr uint8_t TextFormatSingleLine = 0x10;

bool HasAttribute(const KXMLItem* element, const char* name)
{
    // FindAttribute answers an index, and a negative one means absent, so an attribute present
    // with the value 0 still counts as there.
    return element->FindAttribute(KString::FromLiteral(name)) >= 0;
}
}  // namespace

KTreeControlItem::KTreeControlItem() { PrepareContent(content.Edit()); }

KTreeControlItem::~KTreeControlItem()
{
    // The grandchildren move up before a child goes, so deleting a child never recurses: a
    // description or a folder tree of any depth is destroyed with a flat loop.
    while (!children.IsEmpty())
    {
        KTreeControlItem* child = children.Take(children.Count() - 1);
        for (KTreeControlItem* grandchild : child->children)
            children.Add(grandchild);
        // The grandchildren are now in this item's list. Left in the child's list as well, they
        // would be deleted by the child's own destructor and then a second time by this loop.
        child->children.Clear();
        delete child;
    }
    attachment.Reset();
}

void KTreeControlItem::PrepareContent(KContentData& data)
{
    // The single-line bit is added with an OR, so other format bits already in the data stay set.
    data.textFormat = uint8_t(data.textFormat | TextFormatSingleLine);
    data.textPictureSpacing = 1;
    data.alignment = AlignmentLeftCentre;
}

KString KTreeControlItem::GetText() const { return content.GetText(); }

KContentDataRef KTreeControlItem::GetContent() const { return content; }

bool KTreeControlItem::HasChildren() const { return !children.IsEmpty(); }

void KTreeControlItem::SetText(const KString& text) { content.Edit().SetText(text); }

// ---------------------------------------------------------------- links

void KTreeControlItem::LinkAround(int32_t index)
{
    const int32_t count = children.Count();
    // A change at one index can alter the links of that child and of its two neighbours, so three
    // entries at most are rewritten. The bounds cut the range at the ends of the list: index 0 of
    // 3 children relinks 0 and 1.
    for (int32_t i = std::max(0, index - 1); i <= std::min(count - 1, index + 1); ++i)
    {
        KTreeControlItem* c = children[i];
        c->previousSibling = i > 0 ? children[i - 1] : nullptr;
        c->nextSibling = i + 1 < count ? children[i + 1] : nullptr;
    }
}

void KTreeControlItem::AddChild(KTreeControlItem* child) { InsertChild(children.Count(), child); }

void KTreeControlItem::InsertChild(int32_t index, KTreeControlItem* child)
{
    if (child == nullptr)
        return;
    // An index below 0 inserts at the front and one past the end appends. The child must not be in
    // another item's list at this point, because no former parent is unlinked here; TakeChild does
    // that.
    index = std::clamp(index, 0, children.Count());
    children.Insert(index, child);
    child->parent = this;
    LinkAround(index);
    // The depths of the whole new branch follow its new place.
    std::vector<KTreeControlItem*> pending{child};
    // Set before the loop, which derives each depth from the item above. Under an item of depth 2
    // the child gets 3, its children 4, and so on down.
    child->depth = depth + 1;
    while (!pending.empty())
    {
        KTreeControlItem* item = pending.back();
        pending.pop_back();
        for (KTreeControlItem* c : item->children)
        {
            c->depth = item->depth + 1;
            // Leaves have their depth already and are not stacked.
            if (!c->children.IsEmpty())
                pending.push_back(c);
        }
    }
}

KTreeControlItem* KTreeControlItem::TakeChild(KTreeControlItem* child)
{
    const int32_t index = child != nullptr ? children.IndexOf(child) : -1;
    if (index < 0)
        return nullptr;
    children.RemoveAt(index);
    // The index is pulled back when the last child went: removing index 2 of 3 relinks around 1,
    // which gives the new last child a null next sibling.
    if (!children.IsEmpty())
        LinkAround(std::min(index, children.Count() - 1));
    // The depth is not reset; it keeps its old value until InsertChild places the branch again.
    child->parent = nullptr;
    child->nextSibling = nullptr;
    child->previousSibling = nullptr;
    return child;
}

void KTreeControlItem::DeleteChildren()
{
    while (!children.IsEmpty())
        delete TakeChild(children.Last());
}

bool KTreeControlItem::IsInside(const KTreeControlItem* ancestor) const
{
    // Walks up the parent links, so the cost is the depth and not the size of the subtree. A null
    // ancestor gives false, as the loop ends before null is compared.
    for (const KTreeControlItem* item = this; item != nullptr; item = item->parent)
        if (item == ancestor)
            return true;
    return false;
}

// ---------------------------------------------------------------- descriptions

void KTreeControlItem::LoadOwnXml(KXMLItem* element)
{
    content.LoadFromXml(element);
    // An absent attribute leaves the state the item already has, so a new item keeps its default
    // flags unless the description names them.
    if (HasAttribute(element, "check"))
        SetCheckState(KReadIntAttribute(element, "check", 0));
    const auto bit = [&](const char* name, uint8_t mask) {
        // Just the low byte counts: 1 and -1 set the bit, while 256 has a low byte of 0 and clears
        // it.
        if (HasAttribute(element, name))
            SetFlag(mask, (KReadIntAttribute(element, name, 0) & 0xFF) != 0);
    };
    bit("hascheckbox", ItemHasCheckBox);
    bit("enabled", ItemEnabled);
    bit("open", ItemOpen);
}

KTreeControlItem* KTreeControlItem::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return nullptr;
    const KString itemName = KString::FromLiteral("item");
    KTreeControlItem* selected = nullptr;
    // Depth first in document order with a stack of its own: descriptions are outside input and
    // may nest deeper than the call stack would.
    struct Step
    {
        KTreeControlItem* item;
        KXMLItem* element;
    };
    std::vector<Step> pending{{this, element}};
    while (!pending.empty())
    {
        const Step step = pending.back();
        pending.pop_back();
        step.item->LoadOwnXml(step.element);
        // Later items overwrite earlier ones, which makes the last marked item in reading order
        // the answer.
        if (KReadIntAttribute(step.element, "selected", 0) != 0)
            selected = step.item;
        // Marks where this item's children start on the stack, so that the reversal leaves the
        // entries waiting below untouched. Children A, B are pushed as A, B and turned to B, A; A
        // is popped next and its whole branch is read before B.
        const size_t first = pending.size();
        for (int32_t i = 0; i < step.element->GetSubItemCount(); ++i)
        {
            KXMLItem* child = step.element->GetSubItemAt(i);
            if (child->GetName() != itemName)
                continue;
            auto* item = new KTreeControlItem();
            // Joined to its parent before its own attributes are read, so the tree owns the item
            // from here on and its depth is already right.
            step.item->AddChild(item);
            pending.push_back({item, child});
        }
        // The first child is read next.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return selected;
}
