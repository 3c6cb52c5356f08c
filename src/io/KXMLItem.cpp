/*
 * Holds an XML document in memory as a tree in which an item owns its attributes and children.
 * Attributes stay sorted by name without regard to case, which the binary searches rely on;
 * children keep document order and are also linked to their siblings and parent, so code that adds
 * or removes them must keep list and links in step. HasAttribute and HasSubItem remember their
 * result for the getter called next. Binary data is kept as hexadecimal digits in the item's text.
 * Tree copies and walks use explicit stacks, so deep documents do not exhaust the call stack.
 */
#include "io/KXMLItem.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/KChar.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KMemoryStream.h"
#include "io/KStream.h"
#include "io/KZLibStream.h"
#include "platform/os/KOSTime.h"

namespace
{
bool SameName(const KString& a, const KString& b) { return KStringUtils::CompareNoCase(a, b) == 0; }

[[noreturn]] void RaiseWithName(const char* message, const KString& name)
{
    KRaiseUntranslated(KFormatterRef(KTranslate(message)).Arg(name).GetText(), KException::General);
}

[[noreturn]] void RaiseNotInitialized() { KRaise("XML item iterator has not been initialized."); }

// Two digits for a byte, the high half first: the bytes 10 and 255 give "0AFF".
KString HexText(const uint8_t* bytes, int32_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    out.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i)
    {
        out.push_back(static_cast<char16_t>(digits[bytes[i] >> 4]));
        out.push_back(static_cast<char16_t>(digits[bytes[i] & 15]));
    }
    return KString::FromUTF16(out.data(), static_cast<int>(out.size()));
}

// The bytes that the hexadecimal text stands for (a final odd digit is ignored).
void DecodeHexInto(const KString& text, KMemoryStream& target)
{
    target.WriteHex(text);
    // Writing leaves the position at the end; the inflaters that read target next need it at the
    // start.
    target.Seek(0, KStream::FromStart);
}
}  // namespace

// ---------------------------------------------------------------- item life

KXMLItem::~KXMLItem()
{
    ownedObject.Reset();
    attributes.Clear();
    // The caches point at objects owned by the lists, so they are cleared here and not deleted.
    attributeCache = nullptr;
    subItemCache = nullptr;
    if (children.IsEmpty())
        return;
    // The items still to delete form a stack linked through nextSibling, so
    // destroying a tree of any depth needs neither recursion nor memory.
    KXMLItem* pending = nullptr;
    for (KXMLItem* child : children)
    {
        child->nextSibling = pending;
        pending = child;
    }
    // Empties the list without deleting the children, which from now on are reachable through
    // pending alone.
    children.Clear(true);
    while (pending != nullptr)
    {
        KXMLItem* item = pending;
        pending = item->nextSibling;
        for (KXMLItem* child : item->children)
        {
            child->nextSibling = pending;
            pending = child;
        }
        item->children.Clear(true);
        // The item's children have already moved to the stack and its list is empty, so this
        // nested destructor returns early and the recursion stays one level deep.
        delete item;
    }
}

void KXMLItem::AppendText(const KString& value)
{
    if (value.IsEmpty())
        return;
    // Separate pieces of text are joined by one blank: "a" followed by "b" gives "a b". Empty
    // pieces are dropped above, so they add no blank.
    if (!text.IsEmpty())
        text.AppendChar(' ');
    text.Append(value);
}

// ---------------------------------------------------------------- attributes

int KXMLItem::FindAttribute(const KString& attributeName) const
{
    int start = 0;
    int end = attributes.Count() - 1;
    while (start <= end)
    {
        if (start == end)
            return SameName(attributes[start]->name, attributeName) ? start : -1;
        const int middle = start + (end - start) / 2;  // the lower middle for an even size
        const int order = KStringUtils::CompareNoCase(attributes[middle]->name, attributeName);
        if (order == 0)
            return middle;
        if (order < 0)
            start = middle + 1;
        else
            end = middle - 1;
    }
    return -1;
}

// Among "a", "c", "e" the name "d" first passes "c" (low becomes 2), then stops at "e" and returns
// 2. A name greater than all others returns the count, which means appending.
int KXMLItem::SortedInsertIndex(const KString& attributeName) const
{
    // The first attribute whose name compares greater or equal.
    int low = 0;
    int high = attributes.Count();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (KStringUtils::CompareNoCase(attributes[middle]->name, attributeName) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool KXMLItem::HasAttribute(const KString& attributeName)
{
    const int index = FindAttribute(attributeName);
    // A failed search also clears the cache, so GetAttribute raises instead of returning the value
    // of an earlier hit.
    attributeCache = index >= 0 ? attributes[index] : nullptr;
    return attributeCache != nullptr;
}

KString KXMLItem::GetAttribute() const
{
    if (attributeCache == nullptr)
        KRaise("There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
    return attributeCache->value;
}

KString KXMLItem::GetAttributeOrDefault(const KString& attributeName, const KString& defaultValue) const
{
    const int index = FindAttribute(attributeName);
    return index >= 0 ? attributes[index]->value : defaultValue;
}

KString KXMLItem::GetRequiredAttribute(const KString& attributeName) const
{
    const int index = FindAttribute(attributeName);
    if (index < 0)
        RaiseWithName("Could not find required attribute ({0}).", attributeName);
    return attributes[index]->value;
}

int64_t KXMLItem::GetAttributeInt64OrDefault(const KString& attributeName, int64_t defaultValue) const
{
    const int index = FindAttribute(attributeName);
    // The default stands in for a missing attribute only; the value of an existing one is
    // converted whatever it holds.
    return index >= 0 ? KStringUtils::TextToInt64(attributes[index]->value) : defaultValue;
}

double KXMLItem::GetAttributeDoubleOrDefault(const KString& attributeName, double defaultValue) const
{
    const int index = FindAttribute(attributeName);
    return index >= 0 ? KStringUtils::TextToDouble(attributes[index]->value) : defaultValue;
}

int64_t KXMLItem::GetRequiredAttributeInt64(const KString& attributeName) const
{
    return KStringUtils::TextToInt64(GetRequiredAttribute(attributeName));
}

double KXMLItem::GetRequiredAttributeDouble(const KString& attributeName) const
{
    return KStringUtils::TextToDouble(GetRequiredAttribute(attributeName));
}

void KXMLItem::SetAttribute(const KString& attributeName, const KString& value)
{
    const int index = FindAttribute(attributeName);
    // An existing attribute is changed in place, so its object and a cache pointing at it stay
    // valid. The name keeps its first spelling, since the comparison ignores case.
    if (index >= 0)
        attributes[index]->value = value;
    else
        attributes.Insert(SortedInsertIndex(attributeName), new KAttribute(attributeName, value));
}

// Does not look for an existing attribute as SetAttribute does: a name that is already present
// gets a second entry in front of the old one.
void KXMLItem::AddAttributeSorted(const KString& attributeName, const KString& value)
{
    attributes.Insert(SortedInsertIndex(attributeName), new KAttribute(attributeName, value));
}

// Takes over the contents of the list and leaves it empty. The list must already be sorted by name
// without regard to case, because an item without attributes takes them in the given order, and
// FindAttribute would miss names that are out of order.
void KXMLItem::AdoptSortedAttributes(KList<KAttribute, 2>& list)
{
    // Decided once before the loop, since the first Add makes the list non-empty.
    const bool append = attributes.IsEmpty();
    for (KAttribute& attribute : list)
    {
        if (append)
            attributes.Add(new KAttribute(std::move(attribute)));
        else
            attributes.Insert(SortedInsertIndex(attribute.name), new KAttribute(std::move(attribute)));
    }
    list.Clear();
}

void KXMLItem::SetAttributeInt(const KString& attributeName, int32_t value)
{
    SetAttribute(attributeName, KIntegerToString(value));
}

void KXMLItem::SetAttributeInt64(const KString& attributeName, int64_t value)
{
    SetAttribute(attributeName, KIntegerToString(value));
}

void KXMLItem::SetAttributeUInt64(const KString& attributeName, uint64_t value)
{
    SetAttribute(attributeName, KUnsignedToString(value));
}

void KXMLItem::SetAttributeDouble(const KString& attributeName, double value)
{
    SetAttribute(attributeName, KDoubleToString(value, 12));
}

void KXMLItem::SetAttributeFloat(const KString& attributeName, float value)
{
    SetAttribute(attributeName, KDoubleToString(static_cast<double>(value), 6));
}

void KXMLItem::RemoveAttribute(const KString& attributeName)
{
    const int index = FindAttribute(attributeName);
    if (index < 0)
        return;
    // Must come before the removal, while the pointer can still be compared with the cache.
    ForgetCachedAttribute(attributes[index]);
    attributes.RemoveAt(index);
}

void KXMLItem::RemoveAllAttributes()
{
    attributeCache = nullptr;
    attributes.Clear();
}

// ---------------------------------------------------------------- children

void KXMLItem::LinkAppended(KXMLItem* child)
{
    // Read before the Add, after which the last child would be the new one itself.
    KXMLItem* last = children.IsEmpty() ? nullptr : children.Last();
    children.Add(child);  // deletes the child when the list cannot grow
    child->parent = this;
    child->depth = depth + 1;
    child->previousSibling = last;
    child->nextSibling = nullptr;
    if (last != nullptr)
        last->nextSibling = child;
}

// The neighbours are joined around the child before the list drops it, because afterwards its
// links can no longer be read. For A, B, C, deleting B makes A and C point at each other.
void KXMLItem::DeleteSubItemAt(int index)
{
    KXMLItem* child = children[index];
    if (child->previousSibling != nullptr)
        child->previousSibling->nextSibling = child->nextSibling;
    if (child->nextSibling != nullptr)
        child->nextSibling->previousSibling = child->previousSibling;
    child->previousSibling = nullptr;
    child->nextSibling = nullptr;
    // A cache left on the deleted child would hand out a dangling pointer from GetSubItem.
    if (subItemCache == child)
        subItemCache = nullptr;
    children.RemoveAt(index);
}

bool KXMLItem::HasSubItem(const KString& itemName)
{
    subItemCache = FindSubItem(itemName);
    return subItemCache != nullptr;
}

KXMLItem* KXMLItem::GetSubItem() const
{
    if (subItemCache == nullptr)
        KRaise("There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
    return subItemCache;
}

KXMLItem* KXMLItem::FindSubItem(const KString& itemName) const
{
    // Children are in document order and not sorted by name, so this is a linear search, and the
    // first of several items with the same name wins.
    for (KXMLItem* child : children)
        if (SameName(child->name, itemName))
            return child;
    return nullptr;
}

KXMLItem* KXMLItem::GetRequiredSubItem(const KString& itemName) const
{
    KXMLItem* child = FindSubItem(itemName);
    if (child == nullptr)
        RaiseWithName("Could not find required subitem ({0}).", itemName);
    return child;
}

KXMLItem* KXMLItem::ObtainSubItem(const KString& itemName)
{
    KXMLItem* child = FindSubItem(itemName);
    return child != nullptr ? child : AddSubItem(itemName);
}

// HasAttribute stores its hit in the child's attribute cache, so this search changes the caches of
// the children it tests, although it is const itself.
KXMLItem* KXMLItem::FindSubItemByAttribute(const KString& itemName, const KString& attributeName,
                                           const KString& value) const
{
    for (KXMLItem* child : children)
        if (SameName(child->name, itemName) && child->HasAttribute(attributeName) &&
            KStringUtils::CompareNoCase(child->attributeCache->value, value) == 0)
            return child;
    return nullptr;
}

KXMLItem* KXMLItem::AddSubItem(const KString& itemName)
{
    KXMLItem* child = new KXMLItem(itemName);
    LinkAppended(child);
    return child;
}

// Takes ownership of the item. It is not detached from an earlier parent, so it must not belong to
// another tree, or two lists would own it.
KXMLItem* KXMLItem::AppendSubItem(KXMLItem* item)
{
    if (item == nullptr)
        return nullptr;
    LinkAppended(item);
    return item;
}

bool KXMLItem::DeleteSubItem(KXMLItem* item)
{
    // Searches the direct children only; an item deeper in the tree is not found and gives false.
    const int index = children.IndexOf(item);
    if (index < 0)
        return false;
    DeleteSubItemAt(index);
    return true;
}

void KXMLItem::RemoveSubItems(const KString& itemName)
{
    // Runs backwards, so a removal shifts only the items that have already been checked.
    for (int i = children.Count() - 1; i >= 0; --i)
        if (SameName(children[i]->name, itemName))
            DeleteSubItemAt(i);
}

void KXMLItem::RemoveAllSubItems()
{
    subItemCache = nullptr;
    children.Clear();
}

void KXMLItem::Clear()
{
    RemoveAllAttributes();
    text.Clear();
    RemoveAllSubItems();
}

// Copies name, text and attributes, but no children. The attributes are appended in the order of
// other, so this item should have none yet: existing ones would stay and could break the sorted
// order.
void KXMLItem::CopyShallow(const KXMLItem& other)
{
    name = other.name;
    text = other.text;
    for (const KAttribute* attribute : other.attributes)
        attributes.Add(new KAttribute(*attribute));
}

namespace
{
// Appends copies of every child of source (with their subtrees) to target,
// without recursion. Target must not lie inside source's tree.
template <class AppendFn>
void CopyChildren(const KXMLItem& source, KXMLItem& target, AppendFn&& appendCopy)
{
    struct Pending
    {
        const KXMLItem* source;
        KXMLItem* target;
    };
    std::vector<Pending> stack;
    stack.push_back({&source, &target});
    while (!stack.empty())
    {
        // A copy and not a reference, because the pop and the pushes below would invalidate a
        // reference into the stack.
        const Pending step = stack.back();
        stack.pop_back();
        const int count = step.source->GetSubItemCount();
        // Marks where this step's entries begin, so the reversal leaves older entries alone.
        // Children A and B are pushed as A, B and turned into B, A, which puts A on top to be
        // handled first.
        const size_t base = stack.size();
        for (int i = 0; i < count; ++i)
        {
            const KXMLItem* child = step.source->GetSubItemAt(i);
            KXMLItem* copy = appendCopy(*step.target, *child);
            if (child->GetSubItemCount() > 0)
                stack.push_back({child, copy});
        }
        // Work on the pushed children in document order (only the order of copying changes).
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
    }
}
}  // namespace

// Appends copies of the children of other behind the children already here; nothing is cleared
// first. Name, text and attributes of other are not taken over, so Assign calls CopyShallow as
// well.
void KXMLItem::CopyTree(const KXMLItem& other, KXMLItem* newParent, int32_t newDepth)
{
    // Copy into a scratch item first, so other may be this item or lie inside it.
    KXMLItem scratch;
    // AddSubItem derives a child's depth from its parent, so with this start value the copied
    // subtrees already have the right depths when they move over.
    scratch.depth = newDepth;
    CopyChildren(other, scratch, [](KXMLItem& target, const KXMLItem& child) {
        KXMLItem* copy = target.AddSubItem(child.name);
        copy->CopyShallow(child);
        return copy;
    });
    parent = newParent;
    depth = newDepth;
    KXMLItem* last = children.IsEmpty() ? nullptr : children.Last();
    for (KXMLItem* child : scratch.children)
    {
        children.Add(child);
        child->parent = this;
        // The first copied child has to be linked to the last old one; for the others this repeats
        // the links made in scratch.
        child->previousSibling = last;
        if (last != nullptr)
            last->nextSibling = child;
        last = child;
    }
    // The children belong to this item now. Letting go of them without deletion keeps the
    // destructor of scratch from destroying them.
    scratch.children.Clear(true);
}

// Replaces name, text, attributes and children by copies, while parent, siblings and depth stay,
// so the item keeps its place in its tree.
void KXMLItem::Assign(const KXMLItem& other)
{
    if (&other == this)
        return;
    KXMLItem copy;
    copy.CopyShallow(other);
    // Passing this item's depth gives the copied children the level they will have here.
    copy.CopyTree(other, nullptr, depth);
    // Other may be a descendant of this item: it is only dropped now.
    Clear();
    name = copy.name;
    text = copy.text;
    copy.attributes.MoveTo(attributes);
    copy.children.MoveTo(children);
    // The children still point at the local copy, which is gone once this method returns.
    for (KXMLItem* child : children)
        child->parent = this;
}

// ---------------------------------------------------------------- binary content

void KXMLItem::WriteBinary(const void* bytes, int32_t count, bool compressed)
{
    // A negative count or a null pointer is treated as an empty block.
    if (count < 0 || bytes == nullptr)
        count = 0;
    if (!compressed)
    {
        text = HexText(static_cast<const uint8_t*>(bytes), count);
        return;
    }
    KMemoryStream packed;
    KZLibStream deflater(&packed, true, 100);
    deflater.Write(bytes, count);
    // The deflater holds back output until it is finished, so packed is complete only after this
    // and must not be read earlier.
    deflater.Finish();
    deflater.End();
    text = packed.ReadHex(true);
}

void KXMLItem::WriteBinaryFromStream(KStream& stream, bool compressed)
{
    if (!compressed)
    {
        text = stream.ReadHex(true);
        return;
    }
    // The compressed form covers the whole stream, wherever its position was.
    stream.Seek(0, KStream::FromStart);
    KMemoryStream packed;
    KZLibStream deflater(&packed, true, 100);
    stream.CopyTo(deflater);
    deflater.Finish();
    deflater.End();
    text = packed.ReadHex(true);
}

// Writes the decoded bytes at the stream's current position and then returns to that position, so
// the caller can read them at once, as ExtractItem does.
void KXMLItem::ReadBinary(KStream& stream, bool compressed) const
{
    const int64_t start = stream.GetPosition();
    if (compressed)
    {
        KMemoryStream packed;
        DecodeHexInto(text, packed);
        KZLibStream inflater(&packed, false);
        // A short text can inflate to a huge amount of data; the limit bounds what is written to
        // the stream.
        inflater.SetOutputLimit(MaxInflatedSize);
        inflater.CopyTo(stream);
        inflater.End();
    }
    else
        stream.WriteHex(text);
    stream.Seek(start, KStream::FromStart);
}

void KXMLItem::ReadBinaryInto(void* buffer, int32_t count, bool compressed) const
{
    if (count <= 0 || buffer == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (compressed)
    {
        KMemoryStream packed;
        DecodeHexInto(text, packed);
        KZLibStream inflater(&packed, false);
        int32_t got = 0;
        // One Read may deliver less than was asked for, so it is repeated until the buffer is full
        // or the data ends.
        while (got < count)
        {
            const int32_t n = inflater.Read(out + got, count - got);
            if (n <= 0)
                break;
            got += n;
        }
        inflater.End();
        // Too little compressed data is an error, whereas the plain form below accepts a short
        // text.
        if (got < count)
            KRaise("Value doesn't have correct format.");
        return;
    }
    // Two digits make a byte and an odd last digit is dropped: "0AFF7" has 5 / 2 = 2 bytes, so
    // with a count of 4 the buffer gets 10 and 255 and its last two bytes keep their old values.
    const int32_t available = text.Length() / 2;
    const int32_t n = available < count ? available : count;
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(KChar::DigitValue(text.CharAt(2 * i)) * 16 +
                                      KChar::DigitValue(text.CharAt(2 * i + 1)));
}

// Stores the whole document of other, its declaration included, as hexadecimal text that replaces
// this item's text. ExtractItem needs the same compressed flag to read it back.
void KXMLItem::EmbedItem(const KXMLItem& other, bool compressed)
{
    KMemoryStream document;
    other.Write(document, false, "utf-8");
    WriteBinaryFromStream(document, compressed);
}

bool KXMLItem::ExtractItem(KXMLItem& target, bool compressed) const
{
    KMemoryStream document;
    ReadBinary(document, compressed);
    return target.Parse(document);
}

// ---------------------------------------------------------------- random crossover

void KXMLItem::RandomCrossover(KXMLItem& other, bool recursive)
{
    if (&other == this)
        return;
    // One frame per item pair under work; the draws come in the order of the
    // recursive description: own text, each child (with its whole crossover),
    // the leftover children of other, then other's attributes.
    struct Frame
    {
        KXMLItem* self;
        KXMLItem* other;
        int index;  // next child of self in step 2
    };
    std::vector<Frame> stack;
    auto begin = [&stack](KXMLItem* self, KXMLItem* source) {
        // The draws come from a shared generator, so adding, dropping or moving one changes the
        // outcome of those that follow.
        if (KSharedRandom::DrawBit())
            self->text = source->text;
        stack.push_back({self, source, 0});
    };
    begin(this, &other);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.index < frame.self->children.Count())
        {
            // The index moves on before any descent, so the frame continues with the next child
            // when it is on top again.
            KXMLItem* child = frame.self->children[frame.index++];
            KXMLItem* match = frame.other->FindSubItem(child->name);
            if (match == nullptr)
                continue;
            // A draw of 1 replaces the child by its match and 0 keeps it as it is. From 2 on the
            // pair is crossed over in its own frame if recursive is set; otherwise the child is
            // kept too.
            const uint32_t k = KSharedRandom::DrawBits3();
            if (k == 1)
                child->Assign(*match);
            else if (k >= 2 && recursive)
            {
                // The push may move the stack's storage, so frame must not be used after this
                // call.
                begin(child, match);  // match is deleted from other when this frame ends
                continue;
            }
            // Takes the used match out of other, so it is neither matched again nor offered as a
            // leftover child below.
            frame.other->DeleteSubItem(match);
            continue;
        }
        // Copied out of the frame because source is still needed after the pop.
        KXMLItem* self = frame.self;
        KXMLItem* source = frame.other;
        for (KXMLItem* rest : source->children)
            if (KSharedRandom::DrawBit())
            {
                KXMLItem* copy = self->AddSubItem(rest->name);
                // A leftover child comes over with its text and attributes but without its own
                // children.
                copy->CopyShallow(*rest);
            }
        for (const KAttribute* attribute : source->attributes)
            if (KSharedRandom::DrawBit())
                self->SetAttribute(attribute->name, attribute->value);
        stack.pop_back();
        // The pair's source is the match that the frame below left in place during the descent.
        // The outermost source has no frame below it and remains with the caller.
        if (!stack.empty())
            stack.back().other->DeleteSubItem(source);
    }
}

// ---------------------------------------------------------------- iterators

bool KXMLItem::Iterator::Matches(const KXMLItem& child) const
{
    // Compares as many characters as the filter has: the filter "item" accepts "Item2" in this
    // mode, but not when whole names are compared.
    if (prefix)
        return KStringUtils::CompareNoCase(child.name, 0, filter, 0, filter.Length()) == 0;
    return SameName(child.name, filter);
}

KXMLItem* KXMLItem::Iterator::Next()
{
    // With hold set, the child at the present index is examined again instead of being stepped
    // over; the flag works for one call.
    if (!hold)
        ++index;
    hold = false;
    if (index < 0)
        index = 0;
    const int count = item != nullptr ? item->children.Count() : 0;
    for (; index < count; ++index)
    {
        KXMLItem* child = item->children[index];
        if (Matches(*child))
        {
            current = child;
            return child;
        }
    }
    // Parking the index at the count makes further calls return null again as long as the children
    // stay the same.
    index = count;
    current = nullptr;
    return nullptr;
}

KXMLItem* KXMLItem::Iterator::Current() const
{
    if (current == nullptr)
        RaiseNotInitialized();
    return current;
}

// ---------------------------------------------------------------- KItemPath

void KItemPath::Reset(KXMLItem* root)
{
    path.Clear();
    current = root;
    removed = false;
    currentPushed = false;
    // The index -1 makes the first Next start at child 0. The root is the current item until then,
    // but Next never returns it.
    if (root != nullptr)
        path.Add({root, -1});
}

// Walks the tree depth first, parents before children. For a root with A and C, where A holds B,
// the calls give A, B, C and then null. The top entry of path holds the item whose children are
// being visited and the index of the last one returned.
KXMLItem* KItemPath::Next()
{
    while (!path.IsEmpty())
    {
        Entry& top = path.Last();
        if (removed)
            removed = false;  // the child that moved into the removed one's place comes next
        else
            ++top.index;
        if (top.index < top.item->children.Count())
        {
            KXMLItem* child = top.item->children[top.index];
            current = child;
            currentPushed = false;
            // A child with neither attributes nor children gets no entry. currentPushed records
            // the choice, because RemoveCurrent must know whether the top entry belongs to the
            // current item.
            if (!child->attributes.IsEmpty() || !child->children.IsEmpty())
            {
                path.Add({child, -1});
                currentPushed = true;
            }
            return child;
        }
        // This item's children are used up; the loop goes on with its parent, whose index still
        // stands at this item.
        path.RemoveAt(path.Count() - 1);
    }
    current = nullptr;
    currentPushed = false;
    removed = false;
    return nullptr;
}

KXMLItem* KItemPath::GetCurrent() const
{
    if (current == nullptr)
        RaiseNotInitialized();
    return current;
}

void KItemPath::RemoveCurrent()
{
    KXMLItem* item = GetCurrent();
    // Determined first, since the path is changed below. Removing the root empties the path, so
    // the next call of Next ends the walk.
    const bool walkRoot = !path.IsEmpty() && path[0].item == item;
    // Drop the entry of the removed item now, while it is still alive.
    if (currentPushed)
        path.RemoveAt(path.Count() - 1);
    currentPushed = false;
    if (walkRoot)
        path.Clear();
    // The parent's list deletes an item that has a parent. One without a parent is deleted
    // directly, so it must have been created with new.
    KXMLItem* owner = item->parent;
    if (owner != nullptr)
        owner->DeleteSubItem(item);
    else
        delete item;
    current = nullptr;
    // The later siblings have moved down by one, so Next must not advance: with A at index 0
    // removed, C now stands at 0 and comes next.
    removed = true;
}

// ---------------------------------------------------------------- KXMLStorage

KXMLStorage::KXMLStorage(const KString& rootName) : storing(1), current(&root), root(rootName) {}

// Works on the caller's item, which has to stay alive while it is used through this storage; the
// storage's own root stays empty.
KXMLStorage::KXMLStorage(KXMLItem* currentItem, int32_t storingFlag) : storing(storingFlag), current(currentItem) {}

KString KXMLStorage::GetAttributeText(const KString& attributeName) const
{
    // Without a current item the result is empty, the same as for a missing attribute.
    if (current == nullptr)
        return KString();
    return current->GetAttributeOrDefault(attributeName, KString());
}

// ---------------------------------------------------------------- window flags

void KWindowFlagBinding::Load(const KXMLItem& state)
{
    if (!enabled || flag == nullptr)
        return;
    // The default is the flag's present state, so a missing attribute leaves it on or off as it
    // was, though any non-zero value becomes 1.
    const KString text = state.GetAttributeOrDefault(name, *flag != 0 ? KString("1") : KString("0"));
    *flag = static_cast<uint8_t>(KStringUtils::TextToInt64(text));
    // Set even when the attribute was missing; it stays unchanged only if the binding is disabled
    // or has no flag.
    loaded = true;
}
