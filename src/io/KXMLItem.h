// KXMLItem: the XML element tree every setting, preset, layout and resource
// table of the system is kept in. Attributes are kept sorted by name
// (case-insensitive); children keep document order. Also the iterators over
// children, the depth-first walker KItemPath, the store context KXMLStorage
// and the window flag binding.
//
// Trees are not synchronised: one thread builds or reads a tree at a time.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObjectList.h"
#include "core/KSharedRandom.h"
#include "core/KString.h"

class KStream;
class KTextWriter;

// One attribute, owned by its item.
struct KAttribute
{
    KAttribute() = default;
    KAttribute(const KString& name, const KString& value) : name(name), value(value) {}

    KString name;
    KString value;
};

class KXMLItem
{
public:
    using AttributeList = KOwnedList<KAttribute>;
    using ItemList = KOwnedList<KXMLItem>;

    // Inflated data from outside (compressed documents and binary content) is
    // refused beyond this many bytes: a small zlib bomb must not exhaust memory.
    static constexpr int64_t MaxInflatedSize = int64_t(64) << 20;

    KXMLItem() = default;
    explicit KXMLItem(const KString& name) : name(name) {}
    // Deletes the owned object, then the attributes and the whole subtree
    // (without recursion, so a deep tree cannot exhaust the stack).
    ~KXMLItem();
    // Items are linked into trees: copy with Assign.
    KXMLItem(const KXMLItem&) = delete;
    KXMLItem& operator=(const KXMLItem&) = delete;

    // ------------------------------------------------------------ name, text, links
    KString GetName() const { return name; }
    void SetName(const KString& value) { name = value; }
    KString GetText() const { return text; }
    void SetText(const KString& value) { text = value; }
    // Appends the text, separated from existing text by one space.
    void AppendText(const KString& value);

    KXMLItem* GetParent() const { return parent; }
    KXMLItem* GetNextSibling() const { return nextSibling; }
    KXMLItem* GetPreviousSibling() const { return previousSibling; }
    int32_t GetDepth() const { return depth; }

    // The owned-object slot: mode 2 makes the item delete the object with itself.
    KOwnedObjectSlot& OwnedObject() { return ownedObject; }
    const KOwnedObjectSlot& OwnedObject() const { return ownedObject; }

    // ------------------------------------------------------------ attributes
    int32_t GetAttributeCount() const { return attributes.Count(); }
    // Attribute i in stored (sorted) order; 0 <= index < count.
    const KAttribute& GetAttributeAt(int index) const { return *attributes[index]; }
    const AttributeList& GetAttributes() const { return attributes; }

    // Binary search over the sorted names; index or -1.
    int FindAttribute(const KString& attributeName) const;
    // FindAttribute; the attribute cache becomes the found attribute, or none.
    bool HasAttribute(const KString& attributeName);
    // The cached attribute's value; an empty cache raises "There is no
    // attribute in the cache. Previous call to HasAttribute probably did not succeed.".
    KString GetAttribute() const;
    KString GetAttributeOrDefault(const KString& attributeName, const KString& defaultValue) const;
    // Raises "Could not find required attribute ({0})." with the name.
    KString GetRequiredAttribute(const KString& attributeName) const;

    // Typed readers: the text read as a decimal integer / number, or the
    // default when the attribute is absent.
    int64_t GetAttributeInt64OrDefault(const KString& attributeName, int64_t defaultValue) const;
    double GetAttributeDoubleOrDefault(const KString& attributeName, double defaultValue) const;
    int64_t GetRequiredAttributeInt64(const KString& attributeName) const;
    double GetRequiredAttributeDouble(const KString& attributeName) const;

    // Replaces the value of an existing attribute (its stored name stays), or
    // inserts a new one before the first whose name compares greater or equal.
    void SetAttribute(const KString& attributeName, const KString& value);
    void SetAttributeInt(const KString& attributeName, int32_t value);      // decimal
    void SetAttributeInt64(const KString& attributeName, int64_t value);    // decimal
    void SetAttributeUInt64(const KString& attributeName, uint64_t value);  // decimal
    void SetAttributeDouble(const KString& attributeName, double value);    // 12 significant digits
    void SetAttributeFloat(const KString& attributeName, float value);      // 6 fixed decimals
    void RemoveAttribute(const KString& attributeName);
    void RemoveAllAttributes();
    // Inserts at the sorted place even when the name exists already (parsed
    // elements keep repeated names side by side).
    void AddAttributeSorted(const KString& attributeName, const KString& value);
    // Appends the attributes of a list that is already sorted (the parser's
    // tag list), moving them out of it.
    void AdoptSortedAttributes(KList<KAttribute, 2>& list);

    // ------------------------------------------------------------ children
    int32_t GetSubItemCount() const { return children.Count(); }
    // Child i in document order; 0 <= index < count.
    KXMLItem* GetSubItemAt(int index) const { return children[index]; }
    const ItemList& GetSubItems() const { return children; }

    // Linear search for the first child with the name; the subitem cache becomes it, or none.
    bool HasSubItem(const KString& itemName);
    // The cached child; an empty cache raises "There is no subitem in the
    // cache. Previous call to HasSubItem probably did not succeed.".
    KXMLItem* GetSubItem() const;
    KXMLItem* FindSubItem(const KString& itemName) const;
    // Raises "Could not find required subitem ({0})." with the name.
    KXMLItem* GetRequiredSubItem(const KString& itemName) const;
    // The first child with the name, or a new empty child with it, appended.
    KXMLItem* ObtainSubItem(const KString& itemName);
    // The first child with the name whose attribute equals value (case-insensitive).
    KXMLItem* FindSubItemByAttribute(const KString& itemName, const KString& attributeName, const KString& value) const;
    // Appends a new empty child with the name and returns it.
    KXMLItem* AddSubItem(const KString& itemName);
    // Appends a free-standing heap item (taken over: parent, depth, siblings are set).
    KXMLItem* AppendSubItem(KXMLItem* item);
    // Deletes a child of this item with its subtree; false when it is not a child.
    bool DeleteSubItem(KXMLItem* item);
    void RemoveSubItems(const KString& itemName);
    void RemoveAllSubItems();
    // Drops attributes, text and children (the name stays).
    void Clear();

    // A deep copy of other (name, text, attributes, subtree); parent,
    // siblings and depth of this item stay. Other may lie inside this tree.
    void Assign(const KXMLItem& other);
    // Sets parent and depth, then appends copies of every child of other
    // (name, text, attributes) with their subtrees, depth + 1 per level.
    void CopyTree(const KXMLItem& other, KXMLItem* newParent, int32_t newDepth);

    // ------------------------------------------------------------ binary content
    // The text holds bytes as upper-case hexadecimal, two digits per byte; when
    // compressed, the bytes are deflated first (quality 100).
    void WriteBinary(const void* bytes, int32_t count, bool compressed);
    // The whole stream (from offset 0).
    void WriteBinaryFromStream(KStream& stream, bool compressed);
    // Decodes the text into the stream at its position, then seeks the
    // stream back to where writing began.
    void ReadBinary(KStream& stream, bool compressed) const;
    // Compressed: exactly count bytes, fewer raise "Value doesn't have correct
    // format.". Plain: at most count bytes; fewer digits leave the rest untouched.
    void ReadBinaryInto(void* buffer, int32_t count, bool compressed) const;
    // Stores other as an indented "utf-8" document.
    void EmbedItem(const KXMLItem& other, bool compressed);
    // Parses the stored document into target; the result of KXMLItem::Parse.
    bool ExtractItem(KXMLItem& target, bool compressed) const;

    // Mixes other into this item with draws from KSharedRandom (the number and
    // order of draws is fixed). Consumes other: matched children are deleted from it.
    void RandomCrossover(KXMLItem& other, bool recursive);

    // ------------------------------------------------------------ documents (KXMLDocument.cpp)
    // The declaration and the tree through a text writer of that encoding.
    void Write(KStream& stream, bool compact, const KString& encoding) const;
    // The two tree writers (KXMLWriter.cpp); iterative, so depth is no limit.
    void WriteCompact(KTextWriter& writer, int32_t depth = 0) const;
    void WriteIndented(KTextWriter& writer, int32_t depth = 0) const;
    // Replaces the file only once the new document is complete on the disk.
    void SaveToFile(const KString& path, bool compact, const KString& encoding) const;
    // Compact, through a deflating stream (quality 100).
    void SaveCompressed(KStream& stream, const KString& encoding) const;
    void SaveCompressedFile(const KString& path, const KString& encoding) const;
    // Reads XML text from the stream's position into this item (KXMLParser.cpp).
    // False when the data held no tag at all; raises "The XML does not contain
    // any elements." when tags came but no element. The reader takes what it got
    // of a root that never closes and stops after the root; with whole set, the
    // data must be one complete element followed by nothing but white space and
    // comments, else the content error "The document is incomplete." or "There is
    // content after the root element." is raised.
    bool Parse(KStream& stream, bool whole = false);
    // Plain text only.
    bool LoadFromFile(const KString& path);
    // Compressed or plain XML. Returns the result of the parse that was used.
    bool LoadFromStream(KStream& stream, bool whole = false);

    // ------------------------------------------------------------ iterators
    // The children that bear one name (case-insensitive).
    class Iterator
    {
    public:
        Iterator(const KXMLItem* item, const KString& name) : item(item), filter(name) {}
        // Advances (unless held) to the next matching child; none at the end.
        KXMLItem* Next();
        // Raises "XML item iterator has not been initialized." without a current child.
        KXMLItem* Current() const;
        // The next step re-examines the current index (after the current child was deleted).
        void Hold() { hold = true; }
        int32_t Index() const { return index; }

    protected:
        Iterator(const KXMLItem* item, const KString& name, bool prefix) : item(item), filter(name), prefix(prefix) {}
        bool Matches(const KXMLItem& child) const;

        const KXMLItem* item;
        KXMLItem* current = nullptr;
        KString filter;
        int32_t index = -1;
        bool hold = false;
        bool prefix = false;
    };

    // The children whose names begin with the filter (case-insensitive).
    class PrefixIterator : public Iterator
    {
    public:
        PrefixIterator(const KXMLItem* item, const KString& prefixName) : Iterator(item, prefixName, true) {}
    };

private:
    friend class KItemPath;

    void LinkAppended(KXMLItem* child);
    // Unlinks child i, removes it from the list and deletes it with its subtree.
    void DeleteSubItemAt(int index);
    void ForgetCachedAttribute(const KAttribute* attribute)
    {
        if (attributeCache == attribute)
            attributeCache = nullptr;
    }
    // The index before which a new attribute of that name is inserted.
    int SortedInsertIndex(const KString& attributeName) const;
    // Copies name, text and attributes of other into this (no children).
    void CopyShallow(const KXMLItem& other);

    KXMLItem* parent = nullptr;
    KXMLItem* nextSibling = nullptr;
    KXMLItem* previousSibling = nullptr;
    int32_t depth = 0;
    ItemList children;
    KString name;
    KString text;
    AttributeList attributes;
    KAttribute* attributeCache = nullptr;
    KXMLItem* subItemCache = nullptr;
    KOwnedObjectSlot ownedObject;
};

// Depth-first walk below a root in document order (parents before children).
class KItemPath
{
public:
    KItemPath() = default;
    explicit KItemPath(KXMLItem* root) { Reset(root); }

    // path = [{root, -1}], current = root.
    void Reset(KXMLItem* root);
    // The next item below the root, or none at the end.
    KXMLItem* Next();
    // Raises "XML item iterator has not been initialized." without a current item.
    KXMLItem* GetCurrent() const;
    // Deletes the current item from its parent (a root, which has none, is
    // deleted: it must then be a heap item the caller gave up). The next
    // Next visits the item that moved into its place.
    void RemoveCurrent();

private:
    struct Entry
    {
        KXMLItem* item;
        int32_t index;
    };
    KList<Entry> path;
    KXMLItem* current = nullptr;
    bool removed = false;
    bool currentPushed = false;  // the top entry belongs to the current item
};

// The store context every store routine receives: storing != 0 writes the
// data into the tree, 0 reads it back. Store routines descend by setting the
// current item to a child and restore it afterwards.
class KXMLStorage
{
public:
    // A storing context whose root element has the name; current item = root.
    explicit KXMLStorage(const KString& rootName);
    // A context over an item of the caller's (not owned), for loading by default.
    explicit KXMLStorage(KXMLItem* currentItem, int32_t storingFlag = 0);
    KXMLStorage(const KXMLStorage&) = delete;
    KXMLStorage& operator=(const KXMLStorage&) = delete;

    bool IsStoring() const { return storing != 0; }
    KXMLItem* GetCurrentItem() const { return current; }
    void SetCurrentItem(KXMLItem* item) { current = item; }
    KXMLItem& GetRoot() { return root; }

    // The value of the current item's attribute, or an empty text.
    KString GetAttributeText(const KString& attributeName) const;

    int32_t storing;
    KXMLItem* current;
    KXMLItem root;
};

// A persistent flag of a window: loaded from the attribute named after it.
struct KWindowFlagBinding
{
    KString name;
    uint8_t* flag = nullptr;
    bool enabled = false;
    bool loaded = false;

    // Nothing unless enabled; otherwise the attribute (default: the current
    // flag as "1" or "0") read as a decimal integer, its low byte stored.
    void Load(const KXMLItem& state);
};
