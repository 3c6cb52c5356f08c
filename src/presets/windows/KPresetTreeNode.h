#pragma once
// KPresetTreeNode: one folder of a preset window's folder tree. The root stands for the presets
// document's root element and shows as an italic "Default"; every other node stands for one
// "Directory" element and shows its "Name". Presets are not nodes: the window lists the "preset"
// children of the selected node's element. The same node type serves every preset owner.
//
// Nodes are built and changed on the user-interface thread only.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/lists/KTreeControl.h"
#include "ui/lists/KTreeControlItem.h"

class KXMLItem;

class KPresetTreeNode : public KTreeControlItem
{
public:
    // Enabled, open, with a check box (the tree shows none), unchecked.
    static constexpr uint8_t NodeFlags = 0x34;

    KPresetTreeNode();
    ~KPresetTreeNode() override;

    // [user-interface] The folder's name (empty for the root); saved tree paths match it.
    KString GetText() const override;
    // [user-interface] The root: "Default" (translated) in italics; any other node: its name, one
    // line.
    KContentDataRef GetContent() const override;

    // [user-interface] The node stands for the element; one child node is appended for every
    // "Directory" child element (names compared without regard to case), however deep, in
    // document order, without recursion. Elements of other names are skipped with everything
    // below them. A "Directory" without "Name" raises "Could not find required attribute ({0})."
    // with "Name"; the node appended for it stays, with an empty name.
    void LoadFolder(KXMLItem* element);

    // The first node of the subtree (this node included, pre-order) that stands for the element;
    // null when none does.
    KPresetTreeNode* FindByElement(const KXMLItem* target);

    KPresetTreeNode* GetParentNode() const { return static_cast<KPresetTreeNode*>(GetParent()); }
    KPresetTreeNode* GetChildNode(int32_t index) const { return static_cast<KPresetTreeNode*>(GetChild(index)); }

    KString name;
    KXMLItem* element = nullptr;  // not owned: an element of the window's presets document
};

using KPresetTreeControl = KTreeControlT<KPresetTreeNode>;
