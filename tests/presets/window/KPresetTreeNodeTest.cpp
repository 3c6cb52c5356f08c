// The folder nodes of the preset windows: which elements become folders, in what order and under
// which names, the root's and the folders' row contents, a folder without a name, the lookup by
// element and documents far deeper than any stack would take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "io/KXMLItem.h"
#include "presets/KPresetsTestSupport.h"
#include "presets/windows/KPresetTreeNode.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;

// The names of the node's subtree, pre-order, each indented by its depth.
void Outline(const KPresetTreeNode& node, std::vector<std::string>& out)
{
    // The root has depth 0 and here no name, so it adds an empty string and still takes the first
    // place in the expected list.
    out.push_back(std::string(size_t(node.GetDepth()), ' ') + node.name.ToUTF8());
    // This helper calls itself once per level, so it suits the shallow trees only; the test with
    // ten thousand levels does without it.
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        Outline(*node.GetChildNode(i), out);
}

TEST(KPresetTreeNode, ANewNodeIsAnEnabledOpenUncheckedRootWithoutElement)
{
    KPresetTreeNode node;
    EXPECT_EQ(node.GetFlags(), 0x34);
    EXPECT_EQ(node.GetCheckState(), 0);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.GetDepth(), 0);
    EXPECT_EQ(node.GetChildCount(), 0);
    EXPECT_TRUE(node.name.IsEmpty());
    EXPECT_EQ(node.element, nullptr);
}

TEST(KPresetTreeNode, FoldersAreTheDirectoryElementsOfAnyCaseInDocumentOrder)
{
    // The top element is not called "Directory" and is loaded all the same: LoadFolder takes the
    // element it is given as the folder and looks for directory elements among its children.
    KXMLItem root(KString("KTestpresets"));
    AddPreset(root, "top");
    KXMLItem* a = AddFolder(root, "A");
    AddFolder(*a, "A1");
    AddPreset(*a, "inside A");
    AddFolder(*a, "A2");
    KXMLItem* upper = root.AddSubItem(KString("DIRECTORY"));
    upper->SetAttribute(KString("Name"), KString("Upper"));
    KXMLItem* lower = root.AddSubItem(KString("directory"));
    lower->SetAttribute(KString("Name"), KString("Lower"));
    // A preset is no folder, and nothing below it is looked at.
    KXMLItem* preset = AddPreset(root, "holder");
    AddFolder(*preset, "Hidden");
    // Nor is any other element.
    AddFolder(*root.AddSubItem(KString("Other")), "Hidden too");

    KPresetTreeNode node;
    node.LoadFolder(&root);
    std::vector<std::string> outline;
    Outline(node, outline);
    // The presets "top" and "inside A" leave no trace. "A1" and "A2" come before "Upper" because a
    // folder's own children are walked before its next sibling, and "Hidden" and "Hidden too" are
    // missing because their parents are no folders.
    EXPECT_EQ(outline, (std::vector<std::string>{"", " A", "  A1", "  A2", " Upper", " Lower"}));
    EXPECT_EQ(node.element, &root);
    ASSERT_EQ(node.GetChildCount(), 3);
    EXPECT_EQ(node.GetChildNode(0)->element, a);
    EXPECT_EQ(node.GetChildNode(1)->element, upper);
    EXPECT_EQ(node.GetChildNode(2)->element, lower);
    // Siblings are linked in the same order; every folder starts open.
    EXPECT_EQ(node.GetChildNode(0)->GetNextSibling(), node.GetChildNode(1));
    EXPECT_EQ(node.GetChildNode(2)->GetPreviousSibling(), node.GetChildNode(1));
    EXPECT_EQ(node.GetChildNode(2)->GetNextSibling(), nullptr);
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
    {
        EXPECT_EQ(node.GetChildNode(i)->GetFlags(), 0x34);
        EXPECT_EQ(node.GetChildNode(i)->GetParentNode(), &node);
    }
    EXPECT_EQ(node.GetChildNode(0)->GetChildNode(1)->GetText().ToUTF8(), "A2");
}

TEST(KPresetTreeNode, TheRootShowsDefaultInItalicsAndAFolderItsNameOnOneLine)
{
    KXMLItem root(KString("KTestpresets"));
    AddFolder(root, "Bass lines");
    KPresetTreeNode node;
    // The name is set before loading to show two things: LoadFolder does not overwrite the root's
    // name, and the row shows "Default" whatever that name is, while GetText still returns it.
    node.name = KString("a root with a name");
    node.LoadFolder(&root);

    const KContentDataRef rootContent = node.GetContent();
    EXPECT_EQ(rootContent.GetText().ToUTF8(), "Default");
    EXPECT_EQ(rootContent->font, KStdFontItalic);
    EXPECT_EQ(rootContent.GetDisplayWord(), 24);
    EXPECT_EQ(node.GetText().ToUTF8(), "a root with a name");

    const KContentDataRef folderContent = node.GetChildNode(0)->GetContent();
    EXPECT_EQ(folderContent.GetText().ToUTF8(), "Bass lines");
    EXPECT_EQ(folderContent.GetDisplayWord(), 24);
    EXPECT_NE(folderContent->font, KStdFontItalic);
    EXPECT_FALSE(folderContent->flags & KContentData::HasPicture);
}

TEST(KPresetTreeNode, AFolderWithoutNameRaisesAndKeepsWhatWasBuilt)
{
    KXMLItem root(KString("KTestpresets"));
    AddFolder(root, "First");
    // The nameless folder has a child of its own and a sibling after it, so the counts below tell
    // at which point the loading stopped.
    KXMLItem* nameless = root.AddSubItem(KString("Directory"));
    AddFolder(*nameless, "Below the nameless");
    AddFolder(root, "After");

    KPresetTreeNode node;
    KTestExceptions::ExpectException([&] { node.LoadFolder(&root); }, "Could not find required attribute (Name).",
                                     KException::General);
    // Two nodes remain: "First" and the nameless one, which already hangs on its parent when the
    // missing name raises. Neither its child nor "After" is reached.
    ASSERT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChildNode(0)->name.ToUTF8(), "First");
    EXPECT_TRUE(node.GetChildNode(1)->name.IsEmpty());
    EXPECT_EQ(node.GetChildNode(1)->GetChildCount(), 0);
}

TEST(KPresetTreeNode, FindByElementSearchesTheWholeSubtree)
{
    KXMLItem root(KString("KTestpresets"));
    KXMLItem* a = AddFolder(root, "A");
    // The name "B" occurs twice, inside "A" and at the top, which makes sure the lookup compares
    // element pointers and not names. "C" lies at depth 3, below "A" and the inner "B".
    KXMLItem* deep = AddFolder(*AddFolder(*a, "B"), "C");
    KXMLItem* b = AddFolder(root, "B");
    // This element has a folder's name but belongs to no loaded document, so the search has to run
    // through the whole tree and end with null.
    KXMLItem stranger(KString("Directory"));
    KPresetTreeNode node;
    node.LoadFolder(&root);
    EXPECT_EQ(node.FindByElement(&root), &node);
    ASSERT_NE(node.FindByElement(deep), nullptr);
    EXPECT_EQ(node.FindByElement(deep)->name.ToUTF8(), "C");
    EXPECT_EQ(node.FindByElement(deep)->GetDepth(), 3);
    EXPECT_EQ(node.FindByElement(b), node.GetChildNode(1));
    EXPECT_EQ(node.FindByElement(&stranger), nullptr);
    EXPECT_EQ(node.FindByElement(nullptr), nullptr);
}

TEST(KPresetTreeNode, TenThousandLevelsLoadFindAndGoWithoutRecursion)
{
    constexpr int Levels = 10000;
    KXMLItem root(KString("KTestpresets"));
    KXMLItem* folder = &root;
    // Each pass hangs a folder below the one before, so the pointer ends on "F9999". With the root
    // at depth 0 that folder lies at depth 10000, one more than the number in its name.
    for (int i = 0; i < Levels; ++i)
        folder = AddFolder(*folder, "F" + std::to_string(i));
    {
        // The nodes are destroyed at the end of this block, while the document they point into
        // still exists, so tearing down the deep tree is tested along with loading and searching
        // it.
        KPresetTreeNode node;
        node.LoadFolder(&root);
        KPresetTreeNode* found = node.FindByElement(folder);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetDepth(), Levels);
        EXPECT_EQ(found->name.ToUTF8(), "F" + std::to_string(Levels - 1));
    }
}

}  // namespace
