/*
 * Exercises KXMLItem trees through GoogleTest, from attribute order and child links to binary
 * text, path walks and random crossover. Each test builds its own trees and compares them by
 * pointer, by the text that Dump gives, or by walking the links with ExpectLinked. Error cases run
 * inside Raised, which hands back the exception so that its message and code can be checked. Two
 * pieces of state outlive a test: the C locale, which the typed attribute test changes and puts
 * back, and the state of KSharedRandom, which the tests that depend on it set before drawing.
 */
#include "io/KXMLItem.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"

namespace
{

using KTestExceptions::Raised;
using KTestText::U8;
using KTestXML::Dump;

// Returns the names in the order the item holds them, without sorting, so that a comparison with a
// literal list also checks the item's own ordering.
std::vector<std::string> AttributeNames(const KXMLItem& item)
{
    std::vector<std::string> names;
    for (const KAttribute* a : item.GetAttributes())
        names.push_back(U8(a->name));
    return names;
}

// Checks parent, depth and sibling links of every item below root.
void ExpectLinked(const KXMLItem& root)
{
    // An explicit stack replaces recursion, so the depth of the tree doesn't use up call stack.
    // Root's own parent, depth and siblings are not checked, which lets a caller pass any subtree.
    std::vector<const KXMLItem*> stack{&root};
    while (!stack.empty())
    {
        const KXMLItem* item = stack.back();
        stack.pop_back();
        const int n = item->GetSubItemCount();
        for (int i = 0; i < n; ++i)
        {
            const KXMLItem* child = item->GetSubItemAt(i);
            EXPECT_EQ(child->GetParent(), item);
            EXPECT_EQ(child->GetDepth(), item->GetDepth() + 1);
            // The first child must have no previous sibling and the last no next one. With three
            // children, index 0 expects null and child 1, index 1 expects children 0 and 2, and
            // index 2 expects child 1 and null.
            EXPECT_EQ(child->GetPreviousSibling(), i > 0 ? item->GetSubItemAt(i - 1) : nullptr);
            EXPECT_EQ(child->GetNextSibling(), i + 1 < n ? item->GetSubItemAt(i + 1) : nullptr);
            stack.push_back(child);
        }
    }
}

// The two trees of the crossover checks.
void BuildCrossoverTrees(KXMLItem& a, KXMLItem& o)
{
    // The trees overlap in part, so that one pair covers the different cases. Both have attribute
    // t and children b and c, while u and d exist just in o. Below b, a has e and o has f. In o, d
    // stands before c, so c sits at index 1 in one tree and index 2 in the other and can't be
    // paired by position.
    a.SetName("a");
    a.SetText("x");
    a.SetAttribute("t", "1");
    KXMLItem* b = a.AddSubItem("b");
    b->SetAttribute("k", "1");
    b->AddSubItem("e");
    a.AddSubItem("c");

    o.SetName("o");
    o.SetText("y");
    o.SetAttribute("t", "2");
    o.SetAttribute("u", "3");
    KXMLItem* ob = o.AddSubItem("b");
    ob->SetText("bt");
    ob->SetAttribute("k", "2");
    ob->SetAttribute("m", "5");
    ob->AddSubItem("f");
    o.AddSubItem("d")->SetText("dt");
    o.AddSubItem("c")->SetAttribute("z", "9");
}
}  // namespace

// ---------------------------------------------------------------- attributes

TEST(KXMLItemTest, AttributesStaySortedAndKeepTheirStoredName)
{
    KXMLItem item("root");
    item.SetAttribute("b", "1");
    item.SetAttribute("A", "2");
    item.SetAttribute("c", "3");
    // The order ignores case: in plain ASCII order "B" would come before "b" as well, but here "A"
    // leads because a sorts before b.
    EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"A", "b", "c"}));

    // "B" matches the stored "b", so the value is replaced in place. The count stays at three and
    // the name keeps the spelling it was first stored with.
    item.SetAttribute("B", "replaced");
    EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(U8(item.GetAttributeAt(1).value), "replaced");
    EXPECT_EQ(U8(item.GetAttributeOrDefault("b", "none")), "replaced");
}

TEST(KXMLItemTest, BinarySearchFindsEveryAttributeOfAnyCount)
{
    // Inserted in a scrambled order; every count from 0 to 40 exercises odd and even ranges.
    for (int count = 0; count <= 40; ++count)
    {
        KXMLItem item("x");
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = i % 2 ? count - 1 - i / 2 : i / 2;  // 0, n-1, 1, n-2, ...
        // For a count of 5 the insertion order is 0, 4, 1, 3, 2, so new names land at the front,
        // at the back and in the middle. Adding 1000 gives each number four digits, which makes
        // text order equal to numeric order.
        for (int k : order)
            item.SetAttributeInt(KString::FromAscii(("n" + std::to_string(1000 + k)).c_str()), k);
        ASSERT_EQ(item.GetAttributeCount(), count);
        for (int i = 1; i < count; ++i)
            EXPECT_LT(item.GetAttributeAt(i - 1).name, item.GetAttributeAt(i).name);
        // Names were stored with a small n and are looked up with a capital N, so the search must
        // use the same caseless order as the insertion. The value k proves that the index belongs
        // to the right name.
        for (int k = 0; k < count; ++k)
        {
            const KString name = KString::FromAscii(("N" + std::to_string(1000 + k)).c_str());
            const int index = item.FindAttribute(name);
            ASSERT_GE(index, 0) << count << " " << k;
            EXPECT_EQ(U8(item.GetAttributeAt(index).value), std::to_string(k));
        }
        // These names miss below the first entry, above the last and, once two names exist,
        // between n1000 and n1001. With a count of 0 they also check the search on an empty list.
        EXPECT_EQ(item.FindAttribute("n0999"), -1);
        EXPECT_EQ(item.FindAttribute("n2000"), -1);
        EXPECT_EQ(item.FindAttribute("n1000x"), -1);
    }
}

TEST(KXMLItemTest, AttributeCacheAndRequiredLookups)
{
    KXMLItem item("root");
    item.SetAttribute("gain", "3");

    EXPECT_FALSE(item.HasAttribute("missing"));
    // GetAttribute takes no name: it returns what the last successful HasAttribute found. After
    // the failed lookup above there is nothing to return, so it raises.
    KException e = Raised([&] { item.GetAttribute(); });
    EXPECT_EQ(U8(e.GetMessage()),
              "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
    EXPECT_EQ(e.GetCode(), 0);

    ASSERT_TRUE(item.HasAttribute("GAIN"));
    EXPECT_EQ(U8(item.GetAttribute()), "3");

    // Removing the cached attribute must not leave the cache pointing at it.
    item.RemoveAttribute("gain");
    EXPECT_EQ(item.GetAttributeCount(), 0);
    Raised([&] { item.GetAttribute(); });

    e = Raised([&] { item.GetRequiredAttribute("Frequency"); });
    EXPECT_EQ(U8(e.GetMessage()), "Could not find required attribute (Frequency).");
    EXPECT_EQ(e.GetCode(), 0);
    // A failed required lookup must not create the attribute as a side effect.
    EXPECT_EQ(item.GetAttributeCount(), 0);
}

TEST(KXMLItemTest, TypedAttributesUseFixedTextForms)
{
    // A host may run with a comma locale: the stored texts must not change.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because setlocale may reuse the storage behind the returned pointer on a
    // later call, and the next line makes such a call.
    const std::string saved = previous ? previous : "C";
    // If this locale isn't installed, setlocale returns null and leaves the current one in force.
    // The expected texts are the same either way.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    KXMLItem item("v");
    // Pairs an attribute name with the exact text that its typed setter must have stored.
    struct Case
    {
        const char* name;
        std::string expected;
    };
    item.SetAttributeDouble("d1", 0.1);
    // One third shows the precision of the double form: twelve significant digits, with no
    // trailing zeros in the other cases. Floats get six decimals instead, so 0.5f is stored as
    // 0.500000.
    item.SetAttributeDouble("d2", 1.0 / 3.0);
    item.SetAttributeDouble("d3", -2.5e-7);
    item.SetAttributeDouble("d4", 1234567.0);
    item.SetAttributeFloat("f1", 0.5f);
    item.SetAttributeFloat("f2", -1.25f);
    item.SetAttributeInt("i1", -5);
    item.SetAttributeInt("i2", INT32_MIN);
    // The 64-bit limits show that the value doesn't pass through a double, which has 53 bits of
    // precision and would round 9223372036854775807 up to 9223372036854775808.
    item.SetAttributeInt64("l1", INT64_MAX);
    item.SetAttributeUInt64("u1", UINT64_MAX);
    const Case cases[] = {
        {"d1", "0.1"},
        {"d2", "0.333333333333"},
        {"d3", "-2.5e-07"},
        {"d4", "1234567"},
        {"f1", "0.500000"},
        {"f2", "-1.250000"},
        {"i1", "-5"},
        {"i2", "-2147483648"},
        {"l1", "9223372036854775807"},
        {"u1", "18446744073709551615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(item.GetRequiredAttribute(c.name)), c.expected) << c.name;

    EXPECT_DOUBLE_EQ(item.GetAttributeDoubleOrDefault("d1", 9.0), 0.1);
    EXPECT_DOUBLE_EQ(item.GetAttributeDoubleOrDefault("none", 9.0), 9.0);
    EXPECT_EQ(item.GetAttributeInt64OrDefault("i1", 7), -5);
    EXPECT_EQ(item.GetAttributeInt64OrDefault("none", 7), 7);
    EXPECT_EQ(item.GetRequiredAttributeInt64("l1"), INT64_MAX);
    // The value was stored as a float but is read as a double. The comparison holds because -1.25
    // is exact in binary and the six decimals lose nothing.
    EXPECT_DOUBLE_EQ(item.GetRequiredAttributeDouble("f2"), -1.25);

    // The locale belongs to the whole process, so it must be put back for the tests that follow.
    // The comparisons above use EXPECT, which lets a failed one go on to this line, whereas a
    // failed ASSERT would return before it.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---------------------------------------------------------------- children

TEST(KXMLItemTest, ChildLookupsAndCaches)
{
    KXMLItem root("root");
    KXMLItem* first = root.ObtainSubItem("Band");
    // ObtainSubItem creates a child just when no name matches, ignoring case. AddSubItem below
    // adds one regardless, so duplicates can exist, and ObtainSubItem then returns the first of
    // them.
    EXPECT_EQ(root.ObtainSubItem("band"), first);
    root.AddSubItem("BAND");
    EXPECT_EQ(root.GetSubItemCount(), 2);
    EXPECT_EQ(root.ObtainSubItem("Band"), first);

    EXPECT_FALSE(root.HasSubItem("Missing"));
    KException e = Raised([&] { root.GetSubItem(); });
    EXPECT_EQ(U8(e.GetMessage()),
              "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
    EXPECT_EQ(e.GetCode(), 0);
    ASSERT_TRUE(root.HasSubItem("bAnD"));
    // The cached child is the first match in child order, although the second one, BAND, matches
    // the name as well.
    EXPECT_EQ(root.GetSubItem(), first);

    e = Raised([&] { root.GetRequiredSubItem("Preset"); });
    EXPECT_EQ(U8(e.GetMessage()), "Could not find required subitem (Preset).");
    EXPECT_EQ(root.FindSubItem("preset"), nullptr);

    // Deleting the cached child clears the cache.
    root.RemoveSubItems("band");
    // Both Band and BAND are removed, because RemoveSubItems takes out each child with a matching
    // name rather than just the first.
    EXPECT_EQ(root.GetSubItemCount(), 0);
    Raised([&] { root.GetSubItem(); });
}

TEST(KXMLItemTest, FindSubItemByAttributeComparesValuesWithoutCase)
{
    KXMLItem root("root");
    root.AddSubItem("Item")->SetAttribute("id", "xyz");
    KXMLItem* match = root.AddSubItem("item");
    match->SetAttribute("ID", "abc");
    root.AddSubItem("Other")->SetAttribute("id", "abc");

    // The element name, the attribute name and the value must all match, each without regard to
    // case. The first child fails on its value and the third on its element name, which leaves the
    // second.
    EXPECT_EQ(root.FindSubItemByAttribute("ITEM", "id", "ABC"), match);
    EXPECT_EQ(U8(match->GetAttribute()), "abc");  // the lookup filled that child's cache
    EXPECT_EQ(root.FindSubItemByAttribute("Item", "id", "abd"), nullptr);
    EXPECT_EQ(root.FindSubItemByAttribute("Item", "name", "abc"), nullptr);
}

TEST(KXMLItemTest, AppendingAndDeletingKeepLinksAndDepths)
{
    KXMLItem root("root");
    KXMLItem* a = root.AddSubItem("a");
    KXMLItem* b = root.AddSubItem("b");
    KXMLItem* c = root.AddSubItem("a");
    a->AddSubItem("deep")->AddSubItem("deeper");
    // Handed over to root by the append below, so the test doesn't delete it. It must come from
    // the heap, as root destroys its children.
    KXMLItem* loose = new KXMLItem("loose");
    root.AppendSubItem(loose);
    ExpectLinked(root);
    EXPECT_EQ(root.GetDepth(), 0);
    // Root counts as 0, a as 1, deep as 2 and deeper as 3.
    EXPECT_EQ(a->GetSubItemAt(0)->GetSubItemAt(0)->GetDepth(), 3);

    EXPECT_TRUE(root.DeleteSubItem(b));
    ExpectLinked(root);
    // With b gone, the neighbours must be joined to each other. Both are named "a", which is why
    // the check compares pointers.
    EXPECT_EQ(a->GetNextSibling(), c);
    EXPECT_FALSE(root.DeleteSubItem(a->GetSubItemAt(0)));  // not a direct child

    // Removes a and c in one call, the first from the front and the second from the middle, so
    // loose must end up with no siblings on either side.
    root.RemoveSubItems("A");
    ASSERT_EQ(root.GetSubItemCount(), 1);
    EXPECT_EQ(root.GetSubItemAt(0), loose);
    ExpectLinked(root);
}

TEST(KXMLItemTest, AssignMakesADeepCopyAndKeepsPlace)
{
    KXMLItem source("src");
    source.SetText("hello");
    source.SetAttribute("x", "1");
    KXMLItem* child = source.AddSubItem("child");
    child->SetAttribute("y", "2");
    child->AddSubItem("grand")->SetText("g");

    KXMLItem root("root");
    KXMLItem* target = root.AddSubItem("target");
    target->SetAttribute("old", "gone");
    target->AddSubItem("oldchild");
    root.AddSubItem("after");
    // Assign replaces the name, text, attributes and children, so "old" and "oldchild" disappear.
    // Parent, depth and siblings describe the place in the tree and must stay as they were.
    target->Assign(source);

    EXPECT_EQ(Dump(*target), Dump(source));
    EXPECT_EQ(target->GetParent(), &root);
    EXPECT_EQ(target->GetDepth(), 1);
    EXPECT_EQ(U8(target->GetNextSibling()->GetName()), "after");
    ExpectLinked(root);

    // A copy, not shared: changing the source leaves the copy alone.
    child->SetAttribute("y", "changed");
    EXPECT_EQ(U8(target->GetSubItemAt(0)->GetRequiredAttribute("y")), "2");
}

TEST(KXMLItemTest, AssignFromOwnDescendantIsSafe)
{
    KXMLItem root("root");
    root.SetAttribute("r", "1");
    KXMLItem* inner = root.AddSubItem("inner");
    inner->SetText("t");
    inner->AddSubItem("leaf")->SetAttribute("v", "9");

    // The source lies inside the tree being replaced, so its content has to be secured before the
    // old children are destroyed. Root also takes over the name inner and loses its attribute r.
    root.Assign(*inner);  // inner is destroyed by the assignment
    EXPECT_EQ(Dump(root), "<inner>t<leaf v=\"9\"></leaf></inner>");
    ExpectLinked(root);

    KXMLItem copy("c");
    copy.CopyTree(copy, nullptr, 0);  // copying its own (empty) children changes nothing
    EXPECT_EQ(copy.GetSubItemCount(), 0);
    // Source and target share one child list here. The copy must be limited to the children
    // present at the start: one leaf becomes two, while a loop that followed the growing list
    // would not end.
    root.CopyTree(root, nullptr, 0);  // appends a copy of its own children
    EXPECT_EQ(Dump(root), "<inner>t<leaf v=\"9\"></leaf><leaf v=\"9\"></leaf></inner>");
    ExpectLinked(root);

    KXMLItem placed("placed");
    // Parent and depth come from the arguments, not from the source. The copied children count on
    // from there, so depth 5 gives them 6.
    placed.CopyTree(root, &root, 5);
    EXPECT_EQ(placed.GetParent(), &root);
    EXPECT_EQ(placed.GetDepth(), 5);
    ASSERT_EQ(placed.GetSubItemCount(), 2);
    EXPECT_EQ(placed.GetSubItemAt(1)->GetDepth(), 6);
    EXPECT_EQ(placed.GetSubItemAt(0)->GetNextSibling(), placed.GetSubItemAt(1));
}

TEST(KXMLItemTest, DeepTreesAreCopiedAndDestroyedWithoutRecursion)
{
    // Far deeper than any stack would allow with one frame per level.
    constexpr int Depth = 200000;
    // Allocated on the heap so that the delete at the end destroys the long chain at a known
    // point. The copy goes through the same kind of teardown when it leaves scope.
    KXMLItem* root = new KXMLItem("r");
    KXMLItem* item = root;
    for (int i = 0; i < Depth; ++i)
        item = item->AddSubItem("n");
    EXPECT_EQ(item->GetDepth(), Depth);

    KXMLItem copy("copy");
    copy.Assign(*root);
    const KXMLItem* walk = &copy;
    int levels = 0;
    // Counts the levels by walking down, independently of the stored depths, which are then
    // compared with the same number. Each item has at most one child, so index 0 covers the whole
    // copy.
    while (walk->GetSubItemCount() > 0)
    {
        walk = walk->GetSubItemAt(0);
        ++levels;
    }
    EXPECT_EQ(levels, Depth);
    EXPECT_EQ(walk->GetDepth(), Depth);
    delete root;
}

TEST(KXMLItemTest, OwnedObjectIsDeletedWithTheItem)
{
    // Counts its own destructions. The destructor overrides a virtual one in KObject, so a delete
    // through a KObject pointer still reaches the counter.
    struct Probe : KObject
    {
        explicit Probe(int* counter) : counter(counter) {}
        ~Probe() override { ++*counter; }
        int* counter;
    };
    int deleted = 0;
    {
        KXMLItem root("root");
        KXMLItem* child = root.AddSubItem("owner");
        child->OwnedObject().mode = KOwnedObjectSlot::Owned;
        child->OwnedObject().object = new Probe(&deleted);
        KXMLItem* other = root.AddSubItem("borrower");
        // Declared after root, so it is destroyed before root at the end of the block. The item
        // that refers to it is already gone by then, because RemoveAllSubItems runs first.
        Probe kept(&deleted);
        other->OwnedObject().mode = KOwnedObjectSlot::Referenced;
        other->OwnedObject().object = &kept;
        root.RemoveAllSubItems();
        // The owned probe raises the count to 1. Had the referenced one been deleted as well, the
        // count would be 2 and delete would have been called on a stack object.
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);  // the stack probe, at the end of its scope
}

// ---------------------------------------------------------------- iterators

TEST(KXMLItemTest, IteratorVisitsOnlyMatchingChildren)
{
    KXMLItem root("root");
    KXMLItem* a1 = root.AddSubItem("Point");
    root.AddSubItem("Other");
    KXMLItem* a2 = root.AddSubItem("POINT");
    KXMLItem* a3 = root.AddSubItem("point");

    KXMLItem::Iterator it(&root, "point");
    // A new iterator stands before the first match, so Current has nothing to return until Next
    // has succeeded once.
    KException e = Raised([&] { it.Current(); });
    EXPECT_EQ(U8(e.GetMessage()), "XML item iterator has not been initialized.");
    EXPECT_EQ(it.Next(), a1);
    EXPECT_EQ(it.Current(), a1);
    EXPECT_EQ(it.Next(), a2);

    // Deleting the current child, then holding: the next step looks at the same index again.
    root.DeleteSubItem(a2);
    // The children stood at indexes 0 to 3, with a2 at 2 and a3 at 3. Deleting a2 moves a3 down to
    // 2. Without Hold, Next would go on to index 3 and miss it.
    it.Hold();
    EXPECT_EQ(it.Next(), a3);
    EXPECT_EQ(it.Next(), nullptr);
    // Stepping again after the end must keep returning null and not start over. Current raises in
    // this state too.
    EXPECT_EQ(it.Next(), nullptr);
    Raised([&] { it.Current(); });

    KXMLItem::Iterator none(&root, "nothing");
    EXPECT_EQ(none.Next(), nullptr);
}

TEST(KXMLItemTest, PrefixIteratorMatchesTheFirstCharacters)
{
    KXMLItem resources("resources");
    const char* names[] = {"resource", "resourceEq", "xresource", "RESOURCEMultiBand", "res", "Resourc"};
    for (const char* n : names)
        resources.AddSubItem(n);
    // Matching is anchored at the start and ignores case. "xresource" has the text in the wrong
    // place, and "res" and "Resourc" are shorter than the prefix, so they must be refused without
    // reading past their end.
    KXMLItem::PrefixIterator it(&resources, "resource");
    std::vector<std::string> seen;
    while (KXMLItem* item = it.Next())
        seen.push_back(U8(item->GetName()));
    EXPECT_EQ(seen, (std::vector<std::string>{"resource", "resourceEq", "RESOURCEMultiBand"}));
}

TEST(KXMLItemTest, ItemPathWalksInDocumentOrder)
{
    KXMLItem root("root");
    KXMLItem* a = root.AddSubItem("a");
    a->AddSubItem("a1")->AddSubItem("a11");
    a->AddSubItem("a2");
    root.AddSubItem("b")->SetAttribute("k", "v");
    root.AddSubItem("c");

    KItemPath path(&root);
    // The path starts on the root itself, so the first Next moves to the first child. That is why
    // root is missing from the expected order below.
    EXPECT_EQ(path.GetCurrent(), &root);
    std::vector<std::string> order;
    while (KXMLItem* item = path.Next())
        order.push_back(U8(item->GetName()));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a11", "a2", "b", "c"}));
    Raised([&] { path.GetCurrent(); });
}

TEST(KXMLItemTest, ItemPathRemovalVisitsEveryRemainingItemOnce)
{
    // Items named "x" are bare leaves and get removed while walking; the
    // others (and a leaf after each removed one) must still be seen exactly once.
    KXMLItem root("root");
    KXMLItem* p = root.AddSubItem("p");
    p->AddSubItem("x");
    p->AddSubItem("x");
    p->AddSubItem("keep1")->SetAttribute("a", "1");
    p->AddSubItem("x");
    p->AddSubItem("leaf2");
    KXMLItem* q = root.AddSubItem("q");
    q->AddSubItem("x");
    root.AddSubItem("x");
    root.AddSubItem("leaf3");

    // A multiset keeps repeated names, so a second visit to an item shows up in its count. A plain
    // set would hide it.
    std::multiset<std::string> seen;
    KItemPath path(&root);
    while (KXMLItem* item = path.Next())
    {
        // The name is stored before the removal, because RemoveCurrent destroys the item and the
        // pointer must not be used afterwards.
        seen.insert(U8(item->GetName()));
        if (item->GetName() == KString("x"))
            path.RemoveCurrent();
    }
    EXPECT_EQ(seen.count("p"), 1u);
    EXPECT_EQ(seen.count("keep1"), 1u);
    EXPECT_EQ(seen.count("leaf2"), 1u);
    EXPECT_EQ(seen.count("q"), 1u);
    EXPECT_EQ(seen.count("leaf3"), 1u);
    // Three of these sit below p, one below q and one below root. The first two are neighbours, so
    // the second moves into the index just freed by the first and would be skipped if the walk
    // stepped on.
    EXPECT_EQ(seen.count("x"), 5u);
    EXPECT_EQ(Dump(root), "<root><p><keep1 a=\"1\"></keep1><leaf2></leaf2></p><q></q><leaf3></leaf3></root>");

    // Removing an item with children drops its whole subtree and the walk goes on after it.
    KXMLItem tree("t");
    KXMLItem* big = tree.AddSubItem("big");
    big->AddSubItem("inner")->AddSubItem("innermost");
    tree.AddSubItem("next");
    KItemPath walk(&tree);
    std::vector<std::string> names;
    while (KXMLItem* item = walk.Next())
    {
        names.push_back(U8(item->GetName()));
        if (item == big)
            walk.RemoveCurrent();
    }
    // Neither inner nor innermost may appear: they are destroyed along with big before the walk
    // could descend into them.
    EXPECT_EQ(names, (std::vector<std::string>{"big", "next"}));
}

// ---------------------------------------------------------------- binary content

TEST(KXMLItemTest, PlainBinaryIsUpperCaseHex)
{
    KXMLItem item("data");
    const uint8_t bytes[] = {0x0A, 0xFF};
    item.WriteBinary(bytes, 2, false);
    EXPECT_EQ(U8(item.GetText()), "0AFF");

    uint8_t one[3] = {0x55, 0x55, 0x55};
    // The text holds two bytes but one is asked for, so the surplus digits are ignored. The 0x55
    // filler shows that nothing is written beyond the requested size.
    item.ReadBinaryInto(one, 1, false);
    EXPECT_EQ(one[0], 0x0A);
    EXPECT_EQ(one[1], 0x55);
    // Fewer digits than asked for leave the rest of the buffer untouched.
    uint8_t four[4] = {1, 2, 3, 4};
    item.ReadBinaryInto(four, 4, false);
    EXPECT_EQ(four[0], 0x0A);
    EXPECT_EQ(four[1], 0xFF);
    EXPECT_EQ(four[2], 3);
    EXPECT_EQ(four[3], 4);

    item.SetText("0aXY");
    KException e = Raised([&] { item.ReadBinaryInto(four, 2, false); });
    EXPECT_EQ(U8(e.GetMessage()), "Invalid character to be converted to a number.");
}

TEST(KXMLItemTest, CompressedBinaryRoundTrips)
{
    // The first half takes the high byte of a generator and hardly compresses, while the second
    // half repeats 0 to 6 and compresses very well. Together they cover both kinds of data with
    // repeatable content.
    std::vector<uint8_t> data(20000);
    uint32_t x = 12345;
    for (size_t i = 0; i < data.size(); ++i)
    {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(i < 10000 ? (x >> 24) : i % 7);
    }
    KXMLItem item("data");
    item.WriteBinary(data.data(), static_cast<int32_t>(data.size()), true);
    const KString text = item.GetText();
    ASSERT_GE(text.Length(), 4);
    EXPECT_EQ(U8(text.Mid(0, 4)), "78DA");  // zlib at level 9, in hexadecimal
    // Plain hexadecimal needs two digits for each byte, so 20000 bytes would take 40000
    // characters. The compressed form must come out shorter.
    EXPECT_LT(text.Length(), static_cast<int>(data.size()) * 2);

    std::vector<uint8_t> back(data.size());
    item.ReadBinaryInto(back.data(), static_cast<int32_t>(back.size()), true);
    EXPECT_EQ(back, data);

    // Through a stream: written at its position, the position then put back there.
    KMemoryStream stream;
    stream.Write("PREFIX", 6);
    item.ReadBinary(stream, true);
    // The six bytes of the prefix put the position at 6. The data fills 6 to 20005, and the
    // position returns to 6 so that a caller can read the data straight away.
    EXPECT_EQ(stream.GetPosition(), 6);
    EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(6 + data.size()));
    EXPECT_EQ(std::memcmp(stream.GetData() + 6, data.data(), data.size()), 0);

    // Asking for more bytes than the data holds is a format error.
    std::vector<uint8_t> more(data.size() + 1);
    // The compressed form is strict about missing bytes: asking for 20001 out of 20000 raises. The
    // plain form accepts a short text and leaves the rest of the buffer as it was.
    KException e = Raised([&] { item.ReadBinaryInto(more.data(), static_cast<int32_t>(more.size()), true); });
    EXPECT_EQ(U8(e.GetMessage()), "Value doesn't have correct format.");
    EXPECT_EQ(e.GetCode(), 0);
}

TEST(KXMLItemTest, BinaryFromStreamReadsTheWholeStream)
{
    KMemoryStream source;
    const uint8_t bytes[] = {1, 2, 3, 0xAB, 0xCD};
    source.Write(bytes, 5);  // the position is at the end; both forms start at 0
    KXMLItem plain("p");
    plain.WriteBinaryFromStream(source, false);
    EXPECT_EQ(U8(plain.GetText()), "010203ABCD");

    KXMLItem packed("c");
    packed.WriteBinaryFromStream(source, true);
    uint8_t back[5] = {};
    packed.ReadBinaryInto(back, 5, true);
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);

    KMemoryStream target;
    plain.ReadBinary(target, false);
    EXPECT_EQ(target.GetPosition(), 0);
    ASSERT_EQ(target.GetSize(), 5);
    EXPECT_EQ(std::memcmp(target.GetData(), bytes, 5), 0);
}

TEST(KXMLItemTest, DamagedCompressedBinaryRaises)
{
    const uint8_t bytes[64] = {7, 7, 7};
    KXMLItem item("data");
    item.WriteBinary(bytes, 64, true);
    const KString good = item.GetText();

    uint8_t out[64];
    // Division binds tighter than the mask, which then clears the lowest bit to keep the number of
    // digits even. A length of 50 gives 25 and then 24, or twelve whole bytes, so the failure
    // comes from the truncated stream and not from half a byte.
    item.SetText(good.Mid(0, good.Length() / 2 & ~1));  // cut short
    KException cut = Raised([&] { item.ReadBinaryInto(out, 64, true); });
    EXPECT_EQ(U8(cut.GetMessage()), "Source compressed stream has invalid content.");

    // The digits are valid hexadecimal, so decoding gets as far as the zlib header. There the low
    // four bits of the first byte must be 8 for deflate, and here they are 0.
    item.SetText("0011223344556677");  // not zlib at all
    KException bad = Raised([&] {
        KMemoryStream target;
        item.ReadBinary(target, true);
    });
    EXPECT_EQ(U8(bad.GetMessage()), "Source compressed stream has invalid content.");
    EXPECT_EQ(bad.GetCode(), 256);
}

TEST(KXMLItemTest, InflatedBinaryIsCappedAgainstBombs)
{
    // About 65 MB of zeros compress to some 64 KB; the reader must stop at its cap.
    const int32_t size = static_cast<int32_t>(KXMLItem::MaxInflatedSize + 1024 * 1024);
    std::vector<uint8_t> zeros(static_cast<size_t>(size), 0);
    KXMLItem item("bomb");
    item.WriteBinary(zeros.data(), size, true);
    zeros.clear();
    // clear leaves the capacity allocated. shrink_to_fit asks for the memory back before the
    // inflation below needs its own.
    zeros.shrink_to_fit();
    EXPECT_LT(item.GetText().Length(), 1 << 20);

    KMemoryStream target;
    KException e = Raised([&] { item.ReadBinary(target, true); });
    EXPECT_EQ(U8(e.GetMessage()), "Source compressed stream has invalid content.");
    // Some output may have been written before the error, but the target must not have grown past
    // the limit.
    EXPECT_LE(target.GetSize(), KXMLItem::MaxInflatedSize);
}

TEST(KXMLItemTest, EmbeddedItemsRoundTrip)
{
    KXMLItem settings("Settings");
    settings.SetAttributeDouble("Gain", -3.5);
    // The text contains characters with a meaning in XML, so it survives the round trip just when
    // embedding and extracting treat them consistently.
    settings.AddSubItem("Band")->SetText("low & \"quoted\" <text>");
    for (bool compressed : {false, true})
    {
        KXMLItem holder("DefaultSettings");
        holder.EmbedItem(settings, compressed);
        KXMLItem back;
        ASSERT_TRUE(holder.ExtractItem(back, compressed));
        EXPECT_EQ(Dump(back), Dump(settings)) << compressed;
    }
}

// ---------------------------------------------------------------- random crossover

TEST(KXMLItemTest, CrossoverFollowsTheDrawOrderForAFixedSeed)
{
    // Ties a generator seed to the exact tree that the crossover must produce, which pins the
    // number and order of the draws as well as the merging.
    struct Pinned
    {
        uint32_t seed;
        const char* result;
    };
    // Seed 8: b is crossed recursively (k = 2), c assigned (k = 1), d appended.
    // Seed 4: b assigned; c visited with k = 7. Seed 13: k = 0 twice.
    const Pinned cases[] = {
        {8, "<a t=\"2\" u=\"3\">x<b k=\"2\" m=\"5\">bt<e></e><f></f></b><c z=\"9\"></c><d>dt</d></a>"},
        {4, "<a t=\"2\">y<b k=\"2\" m=\"5\">bt<f></f></b><c z=\"9\"></c></a>"},
        {13, "<a t=\"1\">y<b k=\"1\"><e></e></b><c></c></a>"},
    };
    // Seed 8 merges b, so e remains next to the added f. Seed 4 replaces b whole and e is gone.
    // Seed 13 leaves both children as they were and takes over just the text y.
    for (const Pinned& pinned : cases)
    {
        // Both trees are rebuilt for each seed, since the crossover changes a and also takes b and
        // c out of o. In contrast, d stays in o even when seed 8 adds it to a, so a receives a
        // copy of it.
        KXMLItem a;
        KXMLItem o;
        BuildCrossoverTrees(a, o);
        KSharedRandom::SetState(pinned.seed);
        a.RandomCrossover(o, true);
        EXPECT_EQ(Dump(a), pinned.result) << pinned.seed;
        // Matched children are consumed from the other tree; the unmatched one stays.
        EXPECT_EQ(Dump(o), "<o t=\"2\" u=\"3\">y<d>dt</d></o>") << pinned.seed;
    }
}

TEST(KXMLItemTest, CrossoverIsDeterministicForAGeneratorState)
{
    for (uint32_t seed = 100; seed < 140; ++seed)
        for (bool recursive : {false, true})
        {
            std::string results[2];
            uint32_t after[2];
            for (int run = 0; run < 2; ++run)
            {
                KXMLItem a;
                KXMLItem o;
                BuildCrossoverTrees(a, o);
                KSharedRandom::SetState(seed);
                a.RandomCrossover(o, recursive);
                results[run] = Dump(a);
                // Equal trees alone could hide a different number of draws. The final state shows
                // that both runs also left the generator at the same point for whatever draws
                // next.
                after[run] = KSharedRandom::GetState();
                ExpectLinked(a);
            }
            EXPECT_EQ(results[0], results[1]);
            EXPECT_EQ(after[0], after[1]);
        }
}

TEST(KXMLItemTest, SharedRandomKeepsTheSequenceAcrossThreads)
{
    // Every draw takes exactly one step: two threads drawing at once get
    // distinct states that together are the next steps of the sequence.
    constexpr int PerThread = 20000;
    KSharedRandom::SetState(777);
    // Each thread appends to its own vector, so the generator is the one thing they share. The
    // vectors are read after both joins.
    std::vector<uint32_t> got[2];
    std::thread t1([&] {
        for (int i = 0; i < PerThread; ++i)
            got[0].push_back(KSharedRandom::Advance());
    });
    std::thread t2([&] {
        for (int i = 0; i < PerThread; ++i)
            got[1].push_back(KSharedRandom::Advance());
    });
    t1.join();
    t2.join();
    std::set<uint32_t> expected;
    uint32_t x = 777;
    // Builds the reference sequence on one thread by feeding each state back into Step. Sets are
    // compared because the order in which the threads take their turns isn't fixed.
    for (int i = 0; i < 2 * PerThread; ++i)
        expected.insert(x = KSharedRandom::Step(x));
    std::set<uint32_t> seen(got[0].begin(), got[0].end());
    seen.insert(got[1].begin(), got[1].end());
    EXPECT_EQ(seen, expected);
    // A step lost between the threads would give both the same state, leaving fewer distinct
    // values and a final state short of 40000 steps.
    EXPECT_EQ(KSharedRandom::GetState(), x);

    KSharedRandom::SetState(0);
    // From state 0 one step gives 2531011. Shifted right by 16 that is 38, whose lowest bit is 0.
    // The draw of three bits must then continue from 2531011, which shows that the first draw
    // advanced the state by one step.
    EXPECT_EQ(KSharedRandom::DrawBit(), (2531011u >> 16) & 1u);
    EXPECT_EQ(KSharedRandom::DrawBits3(), (KSharedRandom::Step(2531011u) >> 16) & 7u);
}

// ---------------------------------------------------------------- store context and window flags

TEST(KXMLItemTest, StorageContexts)
{
    KXMLStorage storing("Settings");
    EXPECT_TRUE(storing.IsStoring());
    // When storing, the context starts at a root item of its own, which is named by the
    // constructor argument. When loading, it starts at the caller's item and must point to that
    // very object, not to a copy.
    EXPECT_EQ(storing.GetCurrentItem(), &storing.GetRoot());
    EXPECT_EQ(U8(storing.GetRoot().GetName()), "Settings");
    storing.GetRoot().SetAttribute("Mode", "Stereo");
    EXPECT_EQ(U8(storing.GetAttributeText("mode")), "Stereo");
    EXPECT_EQ(U8(storing.GetAttributeText("none")), "");

    KXMLItem parsed("Preset");
    KXMLStorage loading(&parsed);
    EXPECT_FALSE(loading.IsStoring());
    EXPECT_EQ(loading.GetCurrentItem(), &parsed);
}

TEST(KXMLItemTest, WindowFlagBinding)
{
    KXMLItem state("Window");
    state.SetAttribute("Visible", "0");
    state.SetAttribute("Docked", "259");  // only the low byte is kept

    uint8_t visible = 1;
    uint8_t docked = 0;
    uint8_t missing = 1;
    // With false in the third place, Load must leave both the target byte and the loaded mark
    // alone, although the attribute exists.
    KWindowFlagBinding disabled{"Visible", &visible, false, false};
    disabled.Load(state);
    EXPECT_EQ(visible, 1);
    EXPECT_FALSE(disabled.loaded);

    KWindowFlagBinding b1{"visible", &visible, true, false};
    KWindowFlagBinding b2{"Docked", &docked, true, false};
    KWindowFlagBinding b3{"Missing", &missing, true, false};
    b1.Load(state);
    b2.Load(state);
    b3.Load(state);
    EXPECT_EQ(visible, 0);
    // 259 is 0x103, so its low byte is 3. The target therefore holds a number and is not reduced
    // to 0 or 1.
    EXPECT_EQ(docked, 3);
    EXPECT_EQ(missing, 1);
    // The missing attribute leaves its target at 1, yet its binding counts as loaded too. The mark
    // tells that Load ran, not that a value was found.
    EXPECT_TRUE(b1.loaded && b2.loaded && b3.loaded);
}

TEST(KXMLItemTest, ItemPathCanRemoveItsRoot)
{
    KXMLItem* root = new KXMLItem("root");  // a root has no parent: removing it deletes it
    root->AddSubItem("child");
    KItemPath path(root);
    // The root has to come from the heap for this call to be valid. Afterwards the pointer is
    // dangling, and the path must behave as finished: Next returns null and GetCurrent raises.
    path.RemoveCurrent();
    EXPECT_EQ(path.Next(), nullptr);
    EXPECT_THROW(path.GetCurrent(), KException);
}
