#include "presets/windows/KPresetTreeNode.h"

#include <utility>
#include <vector>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

const KString& DirectoryName()
{
    static const KString name = KString::FromLiteral("Directory");
    return name;
}

const KString& FolderNameAttribute()
{
    static const KString name = KString::FromLiteral("Name");
    return name;
}

}  // namespace

KPresetTreeNode::KPresetTreeNode() { SetFlags(NodeFlags); }

KPresetTreeNode::~KPresetTreeNode() = default;

KString KPresetTreeNode::GetText() const { return name; }

KContentDataRef KPresetTreeNode::GetContent() const
{
    if (GetParent() != nullptr)
        return KContentDataRef(name, KContentDataRef::ValueDisplayWord);
    // The root is always "Default", whatever the document's root is called.
    KContentDataRef content(KTranslate(KString::FromLiteral("Default")), KContentDataRef::ValueDisplayWord);
    content.Edit().font = KStdFontItalic;
    return content;
}

void KPresetTreeNode::LoadFolder(KXMLItem* folder)
{
    // A document may nest folders thousands deep: the folders wait on a list of their own, not on
    // the stack. Children are appended before their own children are read, so every node is
    // linked once and no branch is walked again.
    std::vector<std::pair<KPresetTreeNode*, KXMLItem*>> pending{{this, folder}};
    while (!pending.empty())
    {
        const auto [node, element] = pending.back();
        pending.pop_back();
        node->element = element;
        if (element == nullptr)
            continue;
        std::vector<std::pair<KPresetTreeNode*, KXMLItem*>> found;
        KXMLItem::Iterator directories(element, DirectoryName());
        while (KXMLItem* directory = directories.Next())
        {
            auto* child = new KPresetTreeNode();
            node->AddChild(child);
            child->name = directory->GetRequiredAttribute(FolderNameAttribute());
            found.emplace_back(child, directory);
        }
        // Taken from the back: the first folder's branch is read first, as a recursion would.
        for (auto i = found.rbegin(); i != found.rend(); ++i)
            pending.push_back(*i);
    }
}

KPresetTreeNode* KPresetTreeNode::FindByElement(const KXMLItem* target)
{
    std::vector<KPresetTreeNode*> pending{this};
    while (!pending.empty())
    {
        KPresetTreeNode* node = pending.back();
        pending.pop_back();
        if (node->element == target)
            return node;
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChildNode(i));
    }
    return nullptr;
}
