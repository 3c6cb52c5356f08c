#pragma once
// KTreeControlItem: one node of a tree control. It knows its parent, its neighbours among the
// parent's children, its depth and its children (owned, in display order), carries the item flag
// byte of the lists (check state, enabled, open, has a check box), its caption and an attachment.
//
// Node types of other trees derive from it (the directory tree's folders, the preset folders).
// The few virtual hooks let such a node supply its caption from elsewhere and read its children
// only when it is opened: a tree asks HasChildren to draw an expander without reading them,
// LoadChildren before it walks into a node, and DiscardChildren when a restored state closes one.
// A plain item keeps its children in memory and answers the hooks from them.
//
// Items run on the user-interface thread, under the root window's tree lock of their tree.
#include <cstdint>

#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KContentData.h"

class KXMLItem;

class KTreeControlItem
{
public:
    enum ItemFlag : uint8_t
    {
        ItemCheckMask = 0x03,  // a KCheckBoxState: 0 off, 1 on, 2 grayed
        ItemEnabled = 0x04,
        ItemSelected = 0x08,  // list items only; trees keep one selected item of their own
        ItemOpen = 0x10,
        ItemHasCheckBox = 0x20,
        // Enabled, open, with a check box: what every new item starts with.
        ItemDefaultFlags = ItemEnabled | ItemOpen | ItemHasCheckBox
    };

    // An item with the default flags and a new content: empty text, single line, text-to-picture
    // spacing 1, aligned "left,center".
    KTreeControlItem();
    // Deletes the children (however deep, without recursion), releases the content and deletes
    // an owned attachment.
    virtual ~KTreeControlItem();
    KTreeControlItem(const KTreeControlItem&) = delete;
    KTreeControlItem& operator=(const KTreeControlItem&) = delete;

    // ------------------------------------------------------------ hooks of derived node types
    // The item's name: the caption's text. Saved states and lookups by name use it.
    virtual KString GetText() const;
    // What the row shows.
    virtual KContentDataRef GetContent() const;
    // Whether the item has children, answered without reading them.
    virtual bool HasChildren() const;
    // Reads the children when they have not been read; plain items have them already.
    virtual void LoadChildren() {}
    // Whether the children are in memory.
    virtual bool AreChildrenLoaded() const { return true; }
    // Drops children that can be read again (lazy nodes); plain items keep theirs. The tree
    // forgets its pointers into the branch before it calls this.
    virtual void DiscardChildren() {}

    // ------------------------------------------------------------ the tree
    // Appends the child (taken over) after the last child: parent, depth and siblings are set.
    void AddChild(KTreeControlItem* child);
    // Inserts the child (taken over) at the index (clamped to 0 .. count).
    void InsertChild(int32_t index, KTreeControlItem* child);
    // Unlinks the child from this item and its siblings and gives it back (not deleted); null
    // when it is not a child of this item.
    KTreeControlItem* TakeChild(KTreeControlItem* child);
    // Deletes every child.
    void DeleteChildren();
    // Whether the item lies in the subtree of the ancestor (the ancestor itself included).
    bool IsInside(const KTreeControlItem* ancestor) const;

    KTreeControlItem* GetParent() const { return parent; }
    KTreeControlItem* GetNextSibling() const { return nextSibling; }
    KTreeControlItem* GetPreviousSibling() const { return previousSibling; }
    int32_t GetDepth() const { return depth; }
    int32_t GetChildCount() const { return children.Count(); }
    KTreeControlItem* GetChild(int32_t index) const { return children[index]; }
    const KList<KTreeControlItem*, 2>& GetChildren() const { return children; }
    KTreeControlItem* GetFirstChild() const { return children.IsEmpty() ? nullptr : children.First(); }
    KTreeControlItem* GetLastChild() const { return children.IsEmpty() ? nullptr : children.Last(); }

    // ------------------------------------------------------------ flags
    uint8_t GetFlags() const { return flags; }
    void SetFlags(uint8_t value) { flags = value; }
    int32_t GetCheckState() const { return flags & ItemCheckMask; }
    void SetCheckState(int32_t state) { flags = uint8_t((flags & ~ItemCheckMask) | (state & ItemCheckMask)); }
    bool IsEnabled() const { return (flags & ItemEnabled) != 0; }
    void SetEnabled(bool on) { SetFlag(ItemEnabled, on); }
    bool IsOpen() const { return (flags & ItemOpen) != 0; }
    void SetOpen(bool on) { SetFlag(ItemOpen, on); }
    bool HasCheckBox() const { return (flags & ItemHasCheckBox) != 0; }
    void SetHasCheckBox(bool on) { SetFlag(ItemHasCheckBox, on); }
    void SetFlag(uint8_t mask, bool on) { flags = on ? uint8_t(flags | mask) : uint8_t(flags & ~mask); }

    // ------------------------------------------------------------ content
    // The caption's text becomes the text given (the content is made private first).
    void SetText(const KString& text);
    // The content held (shared with the caller).
    const KContentDataRef& GetOwnContent() const { return content; }
    void SetContent(const KContentDataRef& value) { content = value; }

    // Reads the item and its children from a description element: the content, then "check" (two
    // low bits), "hascheckbox", "enabled" and "open" (a low byte not 0 sets the bit), then one new
    // child per "item" child element, however deep, without recursion. Answers the item marked
    // "selected" (not 0) last in document order, depth first, or null.
    KTreeControlItem* LoadFromXml(KXMLItem* element);

    KOwnedObjectSlot attachment;  // deleted with the item when owned

protected:
    // The content setup of a new item (single line, spacing 1, "left,center").
    static void PrepareContent(KContentData& data);
    // One element's own attributes (not its children).
    void LoadOwnXml(KXMLItem* element);

    KTreeControlItem* parent = nullptr;
    KTreeControlItem* nextSibling = nullptr;
    KTreeControlItem* previousSibling = nullptr;
    int32_t depth = 0;
    KList<KTreeControlItem*, 2> children;
    uint8_t flags = ItemDefaultFlags;
    KContentDataRef content;

private:
    // Relinks the siblings of children[index - 1 .. index + 1] after a change at the index.
    void LinkAround(int32_t index);
};
