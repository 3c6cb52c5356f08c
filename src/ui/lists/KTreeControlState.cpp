// The tree control's description attributes, its item tree from descriptions, the persisted
// state of selection, top row, open branches and checks, and the help page.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/KChar.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/lists/KTreeControl.h"

namespace
{
bool HasAttribute(const KXMLItem* element, const char* name)
{
    return element->FindAttribute(KString::FromLiteral(name)) >= 0;
}

// A flag attribute: absent keeps the option, 0 clears it, any other number sets it.
void ReadOption(KTreeControlBase* tree, const KXMLItem* element, const char* name, int32_t flag)
{
    if (HasAttribute(element, name))
        tree->SetFlag(flag, KReadIntAttribute(element, name, 0) != 0);
}

// Sizes from descriptions stay within what the row arithmetic handles.
int32_t ReadExtent(const KXMLItem* element, const char* name, int32_t current)
{
    // The fallback is clamped too, so an absent attribute also yields a value in range. A
    // described -5 becomes 0.
    return std::clamp(KReadIntAttribute(element, name, current), 0, KControl::MaxDescribedExtent);
}

void AddUsageLine(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

const KString& ItemName()
{
    // Built on the first call and shared by reference afterwards, which spares a new string for
    // each comparison in the loops below.
    static const KString name = KString::FromLiteral("item");
    return name;
}

const KString& IdName()
{
    static const KString name = KString::FromLiteral("id");
    return name;
}

// The key names are compared by first: ASCII letters folded, up to the first NUL.
std::u16string FoldedKey(const KString& text)
{
    std::u16string key;
    key.reserve(static_cast<size_t>(text.Length()));
    // "Tools" and "TOOLS" both give "tools". Letters outside ASCII are kept as they are, so two
    // names that differ in the case of such a letter get different keys.
    for (int32_t i = 0; i < text.Length() && text[i] != 0; ++i)
        key.push_back(KChar::ToAsciiLower(text[i]));
    return key;
}

// The children of one item found by name for a whole saved element at once: a hashed index
// instead of a walk of the children for every saved "item" (saved states are outside input).
class ChildIndex
{
public:
    // The maps hold child positions, not pointers, so an index is valid just as long as the item's
    // child list is unchanged. Build it after LoadChildren and drop it before the list can change.
    explicit ChildIndex(const KTreeControlItem* item) : item(item)
    {
        for (int32_t i = 0; i < item->GetChildCount(); ++i)
        {
            // GetText returns by value; binding the result to a const reference keeps it alive for
            // this pass of the loop.
            const KString& text = item->GetChild(i)->GetText();
            first.emplace(FoldedKey(text), i);  // keeps the first of equal names
            // Like the line above, emplace leaves an existing entry alone, so the first of several
            // equal names wins here as well.
            exact.emplace(text.ToU16String(), i);
        }
    }
    // The exact name first, then the name in another letter case.
    KTreeControlItem* Find(const KString& name) const
    {
        if (const auto same = exact.find(name.ToU16String()); same != exact.end())
            return item->GetChild(same->second);
        const auto found = first.find(FoldedKey(name));
        // An equal key is not yet an equal name, because the key ends at the first NUL. The real
        // comparison confirms the hit before it is used.
        if (found != first.end() && KStringUtils::CompareNoCase(item->GetChild(found->second)->GetText(), name) == 0)
            return item->GetChild(found->second);
        // A name whose key is unknown is given up without a walk, which keeps a long list of names
        // that match nothing cheap.
        if (found == first.end())
            return nullptr;
        // Names the folding does not tell apart the same way: the exact search decides.
        for (int32_t i = 0; i < item->GetChildCount(); ++i)
            if (KStringUtils::CompareNoCase(item->GetChild(i)->GetText(), name) == 0)
                return item->GetChild(i);
        return nullptr;
    }

private:
    const KTreeControlItem* item;
    std::unordered_map<std::u16string, int32_t> first;
    std::unordered_map<std::u16string, int32_t> exact;
};
}  // namespace

// ---------------------------------------------------------------- descriptions

void KTreeControlBase::LoadFromXml(KXMLItem* element)
{
    // Runs before the null test, so the base class is called with a null element as well.
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    ReadOption(this, element, "showroot", FlagShowRoot);
    ReadOption(this, element, "itemchecks", FlagItemChecks);
    // The current height is the fallback, so a description without the attribute keeps it, within
    // the clamped range.
    rowHeight_ = ReadExtent(element, "itemheight", rowHeight_);
    minimalVisibleRows_ = ReadExtent(element, "minvisiblerows", minimalVisibleRows_);
}

void KTreeControl::LoadFromXml(KXMLItem* element)
{
    KTreeControlT<KTreeControlItem>::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    // The description goes into a new item because KTreeControlItem::LoadFromXml appends children
    // to those an item already has; loading twice into one root would double the rows.
    SetRoot(new KTreeControlItem());
    SetOwnsRootFlag(true);
    // The top "item" element describes the root itself, and the "item" elements inside it become
    // the root's children.
    KTreeControlItem* selected = GetRoot()->LoadFromXml(element->ObtainSubItem(ItemName()));
    if (!GetShowRootFlag())
        GetRoot()->LoadChildren();
    Actualise();
    // Null means that no item was marked as selected, and then no selection is made here.
    if (selected != nullptr)
        SetSelectedItem(selected, false);
}

// ---------------------------------------------------------------- paths

bool KTreeControlBase::SavePath(const KTreeControlItem* item, KXMLItem* element) const
{
    if (element == nullptr || !Owns(item))
        return false;
    std::vector<const KTreeControlItem*> chain;
    // Collected from the item upwards and written in reverse. For root > A > B the chain is B, A
    // and the saved path reads A, B. The root is left out, as FindItemByPath starts from it.
    for (const KTreeControlItem* i = item; i != nullptr && i != root_; i = i->GetParent())
        chain.push_back(i);
    bool wrote = false;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i)
    {
        const KString text = (*i)->GetText();
        if (text.Length() == 0)
            continue;
        element->AddSubItem(ItemName())->SetAttribute(IdName(), text);
        wrote = true;
    }
    // False when no step was written, for example for the root itself, whose chain is empty.
    // SaveState then removes the element it had added for the path.
    return wrote;
}

KTreeControlItem* KTreeControlBase::FindItemByPath(KXMLItem* element) const
{
    if (root_ == nullptr)
        return nullptr;
    KTreeControlItem* item = root_;
    // No element, like an element without steps, answers the root. Callers that must not act on a
    // hidden root have to test for it, as LoadState does.
    if (element == nullptr)
        return item;
    for (int32_t i = 0; i < element->GetSubItemCount(); ++i)
    {
        KXMLItem* step = element->GetSubItemAt(i);
        if (step->GetName() != ItemName())
            continue;
        const int32_t found = FindChildByName(item, step->GetAttributeOrDefault(IdName(), KString()));
        // A missing step ends the walk at the deepest item found: with the path A, B, C and B
        // gone, the answer is A.
        if (found < 0)
            break;
        item = item->GetChild(found);
    }
    return item;
}

// ---------------------------------------------------------------- persisted state

bool KTreeControlBase::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    // Emptied before the base class writes, so nothing of an earlier save remains and what
    // KControl::SaveState adds is kept.
    element->RemoveAllSubItems();
    element->SetText(KString());
    bool wrote = KControl::SaveState(element);
    const auto path = [&](const char* name, const KTreeControlItem* item) {
        KXMLItem* sub = element->AddSubItem(KString::FromLiteral(name));
        if (SavePath(item, sub))
            return true;
        element->DeleteSubItem(sub);
        return false;
    };
    // The call stands on the left of the || so that it runs even when something was written
    // before. Swapped round, a true value would skip the path.
    wrote = path("selected", selected_) || wrote;
    wrote = path("firstvisible", FirstVisibleItem()) || wrote;
    if (root_ != nullptr)
    {
        // A hidden root has no row of its own but its children are shown. Were it closed,
        // SaveItemState would stop at it when checks are off, and no branch below would be saved.
        if (!GetShowRootFlag())
            root_->SetOpen(true);
        SaveItemState(root_, element);
    }
    return wrote;
}

bool KTreeControlBase::SaveItemState(KTreeControlItem* item, KXMLItem* element)
{
    if (item == nullptr || element == nullptr)
        return false;
    const bool checks = GetItemChecksFlag();
    // One frame per visited item in pre-order; the elements are joined bottom-up afterwards, so a
    // branch that wrote nothing leaves nothing, and a tree of any depth needs no recursion.
    struct Frame
    {
        KTreeControlItem* item;
        // An index into the frames and not a pointer, because the vector moves its elements as it
        // grows. It is -1 for the starting frame.
        int32_t parent;
        bool wrote;
        std::unique_ptr<KXMLItem> own;  // null for the element given
        // Elements of children that wrote something, waiting to be joined to this frame's element.
        std::vector<std::unique_ptr<KXMLItem>> kept;
        KXMLItem* Element(KXMLItem* given) { return own != nullptr ? own.get() : given; }
    };
    std::vector<Frame> frames;
    frames.push_back({item, -1, false, nullptr, {}});
    // Indices of frames still to fill, and whether each may go on into its children.
    std::vector<std::pair<int32_t, bool>> pending{{0, true}};
    while (!pending.empty())
    {
        const auto [index, descend] = pending.back();
        pending.pop_back();
        // The item and element pointers are copied out of the frame, since a push_back further
        // down may move the frames. The element itself lives on the heap and stays where it is.
        KTreeControlItem* current = frames[size_t(index)].item;
        KXMLItem* target = frames[size_t(index)].Element(element);
        bool wrote = false;
        // Every state other than 0 is written as "1", the grayed state 2 included.
        if (checks && current->GetCheckState() != 0)
        {
            target->SetAttribute(KString::FromLiteral("check"), KString::FromLiteral("1"));
            wrote = true;
        }
        // An item whose children are not in memory gets no "open" mark, even when its flag is set.
        if (descend && current->IsOpen())
        {
            target->SetAttribute(KString::FromLiteral("open"), KString::FromLiteral("1"));
            wrote = true;
        }
        frames[size_t(index)].wrote = wrote;
        // Checks below closed branches are saved too.
        if (!descend || (!current->IsOpen() && !checks))
            continue;
        // Children are stacked for descent just when they are loaded already, so this call matters
        // for the starting item, whose entry allows descent without that test.
        current->LoadChildren();
        const size_t mark = pending.size();
        for (int32_t i = 0; i < current->GetChildCount(); ++i)
        {
            KTreeControlItem* child = current->GetChild(i);
            // Names are the key by which LoadItemState finds items again, so a nameless child is
            // left out together with its branch.
            if (child->GetText().Length() == 0)
                continue;
            frames.push_back({child, index, false, std::make_unique<KXMLItem>(ItemName()), {}});
            // Children not read yet give only their check.
            pending.emplace_back(int32_t(frames.size() - 1), child->AreChildrenLoaded());
        }
        // The first child is filled next, so frames stay in document pre-order.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
    // In pre-order every child comes after its parent. Going backwards, a frame is reached when
    // all frames below it have handed their elements up.
    for (size_t i = frames.size(); i-- > 0;)
    {
        Frame& frame = frames[i];
        KXMLItem* target = frame.Element(element);
        // Collected last child first.
        for (auto k = frame.kept.rbegin(); k != frame.kept.rend(); ++k)
            target->AppendSubItem(k->release());
        // Releasing the elements leaves null entries in the list, so its length still tells
        // whether a child was kept. That is why the test comes before the clear.
        const bool wrote = frame.wrote || !frame.kept.empty();
        frame.kept.clear();
        // The starting frame is the one without a parent and is reached last. With a closed,
        // unchecked A and an open B below an open root, A's element is dropped and the root's
        // element receives "open" and one item for B.
        if (frame.parent < 0)
            return wrote;
        if (!wrote)
            continue;
        // Named here, once it is known that the element stays. A dropped one is freed with its
        // frame.
        frame.own->SetAttribute(IdName(), frame.item->GetText());
        Frame& parent = frames[size_t(frame.parent)];
        parent.kept.push_back(std::move(frame.own));
    }
    return false;
}

void KTreeControlBase::LoadState(KXMLItem* element)
{
    KControl::LoadState(element);
    TreeLock tree(this, TreeLockExclusive);
    if (element == nullptr || root_ == nullptr)
        return;
    // Cleared before any branch is discarded below, so neither pointer can be left on an item that
    // has gone.
    selected_ = nullptr;
    firstVisible_ = nullptr;
    // Every item in memory starts closed and unchecked.
    std::vector<KTreeControlItem*> pending{root_};
    while (!pending.empty())
    {
        KTreeControlItem* item = pending.back();
        pending.pop_back();
        // SaveItemState leaves out items that are closed and unchecked, so an item missing from
        // the saved element has to end up in that state. This reset sees to it.
        item->SetCheckState(0);
        item->SetOpen(false);
        for (KTreeControlItem* child : item->GetChildren())
            pending.push_back(child);
    }
    LoadItemState(root_, element);
    // LoadItemState may have closed the root and dropped its children. A hidden root cannot show a
    // row to open it by, so its children are read again here.
    if (!GetShowRootFlag())
        root_->LoadChildren();
    // The paths are looked up after the branches are restored, because the walk follows children
    // that LoadItemState has read in.
    KTreeControlItem* selected = FindItemByPath(element->FindSubItem(KString::FromLiteral("selected")));
    // The root also comes back when no path was saved or its first step is missing. While hidden
    // it must not become the selection.
    if (selected != nullptr && !(selected == root_ && !GetShowRootFlag()))
        SetSelectedItem(selected, true);
    KTreeControlItem* first = FindItemByPath(element->FindSubItem(KString::FromLiteral("firstvisible")));
    if (first != nullptr && !(first == root_ && !GetShowRootFlag()))
        SetFirstVisibleItem(first);
    Actualise();
}

void KTreeControlBase::LoadItemState(KTreeControlItem* item, KXMLItem* element)
{
    if (item == nullptr || element == nullptr)
        return;
    // LoadState calls this with its own exclusive lock still held, so the same thread takes the
    // lock twice.
    TreeLock tree(this, TreeLockExclusive);
    const bool checks = GetItemChecksFlag();
    std::vector<std::pair<KTreeControlItem*, KXMLItem*>> pending{{item, element}};
    while (!pending.empty())
    {
        const auto [current, saved] = pending.back();
        pending.pop_back();
        // An absent attribute reads as 0. With item checks off, the check states are left as they
        // are.
        if (checks)
            current->SetCheckState(KReadIntAttribute(saved, "check", 0) & KTreeControlItem::ItemCheckMask);
        const bool open = KReadIntAttribute(saved, "open", 0) != 0;
        current->SetOpen(open);
        if (!open)
        {
            // Lazy children are read again when the branch opens.
            ForgetItemsBelow(current);
            current->DiscardChildren();
        }
        int32_t count = 0;
        for (int32_t i = 0; i < saved->GetSubItemCount(); ++i)
            count += saved->GetSubItemAt(i)->GetName() == ItemName() ? 1 : 0;
        // Nothing saved below this item, so its children are not read. Restoring a state thus
        // touches just the lazy branches it mentions.
        if (count == 0)
            continue;
        // Needed for closed items too. When checks are saved, a closed branch can hold items, and
        // its children may have been dropped a moment ago.
        current->LoadChildren();
        std::unique_ptr<ChildIndex> index;
        for (int32_t i = 0; i < saved->GetSubItemCount(); ++i)
        {
            KXMLItem* sub = saved->GetSubItemAt(i);
            if (sub->GetName() != ItemName())
                continue;
            const KString name = sub->GetAttributeOrDefault(IdName(), KString());
            KTreeControlItem* child = nullptr;
            // A few names are searched one by one. For many the hashed index pays off: 500 saved
            // items against 500 children could take 250,000 comparisons by walking.
            if (count > 8)
            {
                // Built at the first need and after LoadChildren, so its positions fit the list.
                // One index serves all saved items of this parent.
                if (index == nullptr)
                    index = std::make_unique<ChildIndex>(current);
                child = index->Find(name);
            }
            else
            {
                const int32_t found = FindChildByName(current, name);
                child = found >= 0 ? current->GetChild(found) : nullptr;
            }
            // A name that matches no child is skipped with everything saved under it. A child is
            // stacked after its parent has discarded and reloaded, so the pointer stays good until
            // it is popped. If two saved items name one child, the first in the document is
            // applied last and wins.
            if (child != nullptr)
                pending.emplace_back(child, sub);
        }
    }
}

// ---------------------------------------------------------------- help

void KTreeControlBase::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString("Tree-control")));
    // The tags are part of the text handed to KTranslate, so a translation has to carry them as
    // well.
    AddUsageLine(element, "<control>Left mouse button</control> selects an item. If you click on a check-box, the "
                          "item will be checked/unchecked.");
    AddUsageLine(element, "<control>Mouse-wheel</control>, <control>up</control> and <control>down</control> arrow "
                          "keys, <control>page-up</control> and <control>page-down</control> move the selection.");
    AddUsageLine(element, "<control>Enter</control> opens/closes selected item.");
    AddUsageLine(element, "<control>Space</control> checks or unchecks selected item.");
    AddUsageLine(element, "<control>Home</control> key selects the topmost item, <control>End</control> selects the "
                          "last one.");
}
