// The control tree: ids, id paths, hit testing, removing children, deleting controls and trees,
// and the tag table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/KTestExceptions.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlTestSupport.h"
#include "ui/controls/KWindow.h"
#include "ui/window/layout/KLayout.h"

using namespace KControlTest;

namespace
{

// Ids taken from the counter are compared as plain decimal text, so a counter of 7 must give the
// id "7".
std::string Decimal(uint32_t n) { return std::to_string(n); }

// Adds nothing to the fixture; it gives the tests their group name. gtest builds a new fixture for
// each test, so the recorded vectors start empty, and a test's local controls die before TearDown,
// while the counting services are still installed.
class KControlTreeTest : public ControlFixture
{
};

// ---------------------------------------------------------------- ids and paths

TEST_F(KControlTreeTest, ControlsWithoutIdTakeTheCounterInTurn)
{
    // The counter is process-wide and other tests may have advanced it, so the ids are checked
    // relative to its present value. With a counter of 7, the first control is "7", the second
    // "8", and the counter ends at 9. A default KString and an empty one both count as having no
    // id.
    const uint32_t next = KControl::PeekIdCounter();
    KControl first(nullptr, KString());
    KControl named(nullptr, "a");
    KControl second(nullptr, "");
    EXPECT_EQ(Text(first.GetId()), Decimal(next));
    EXPECT_EQ(Text(second.GetId()), Decimal(next + 1));
    EXPECT_EQ(Text(named.GetId()), "a");
    EXPECT_EQ(KControl::PeekIdCounter(), next + 2) << "a named control leaves the counter alone";
}

// In a process of its own, so that no control was made before.
TEST(KControlIdDeathTest, TheFirstControlsOfAProcessAreNamedZeroAndOne)
{
    // The threadsafe style starts the test binary again for the child process instead of just
    // forking, so the child does not inherit a counter that earlier tests have moved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's result travels in its exit code: 0 if both ids matched, 1 if not. The named
    // control between the two unnamed ones shows that it uses up no number.
    EXPECT_EXIT(
        {
            KControl first(nullptr, "");
            KControl named(nullptr, "named");
            KControl second(nullptr, KString());
            std::exit(Text(first.GetId()) == "0" && Text(second.GetId()) == "1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KControlTreeTest, ConstructionSetsTheTablesInitialValues)
{
    // Both controls live on the stack, so the order of declaration matters: child is destroyed
    // first and unlinks itself. Declared the other way round, root would go first and delete an
    // object that did not come from new.
    KControl root(nullptr, "root");
    KControl child(&root, "child");
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(child.GetRoot(), &root);
    EXPECT_EQ(root.GetRoot(), &root);
    ASSERT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(root.GetChild(0), &child);
    EXPECT_TRUE(child.GetVisibleFlag());
    EXPECT_TRUE(child.GetEnabledFlag());
    EXPECT_TRUE(child.GetChildGateFlag());
    EXPECT_TRUE(child.GetStretchXFlag() && child.GetStretchYFlag());
    EXPECT_FALSE(child.GetCollapsedFlag() || child.GetOpenFlag() || child.GetKeptOnClearFlag());
    EXPECT_EQ(child.GetControlType(), KControlTypeControl);
    EXPECT_EQ(child.GetCaptionType(), KCaptionTypeNone);
    EXPECT_EQ(child.GetHelpFlags(), 15);
    EXPECT_EQ(child.GetMaximalWidth(), 2147483647);
    EXPECT_EQ(child.GetLayoutRatioX(), 100);
    EXPECT_EQ(child.GetPlacement(), KControl::PlaceLeft);
    EXPECT_EQ(child.GetFrameBorderWidth(), 6);
    EXPECT_EQ(child.GetControlRect(), (KRect{0, 0, -1, -1}));
    EXPECT_EQ(child.GetTags().UsedCount(), 0);
    EXPECT_EQ(root.GetTreeLock(), nullptr) << "only a window root makes a lock";
}

TEST_F(KControlTreeTest, IdPathJoinsTheIdsFromTheRootDown)
{
    struct Case
    {
        const char* root;
        const char* middle;  // null: no middle control
        const char* leaf;
        int32_t maxLength;
        const char* expected;
    };
    // The length limit applies to each id and not to the whole path: "ab", "cd", "ef" cut to 1
    // gives "a_c_e". With -1 the ids stay whole, and 0 gives an empty path without separators. An
    // empty id drops out together with its separator, so "a", "", "c" becomes "a_c".
    const Case cases[] = {
        {"a", "b", "c", -1, "a_b_c"},      {"a", "", "c", -1, "a_c"},       {"xyz", nullptr, "abc", 1, "x_a"},
        {"ab", "cd", "ef", 1, "a_c_e"},    {"ab", "c", "de", 2, "ab_c_de"}, {"ab", "c", "d", 0, ""},
        {"", nullptr, "leaf", -1, "leaf"},
    };
    for (const Case& c : cases)
    {
        KControl root(nullptr, "r");
        // The id is set after construction because the constructor would replace an empty one with
        // a counter number, and the cases with an empty root or middle id would then test
        // something else.
        root.SetId(c.root);
        std::unique_ptr<KControl> middle;
        KControl* parent = &root;
        if (c.middle)
        {
            // The unique_ptr is declared after root, so the middle control is destroyed before its
            // parent and is not deleted a second time by it.
            middle = std::make_unique<KControl>(&root, "m");
            middle->SetId(c.middle);
            parent = middle.get();
        }
        KControl* leaf = new KControl(parent, c.leaf);
        EXPECT_EQ(Text(leaf->GetIdPath(c.maxLength)), c.expected)
            << c.root << "/" << (c.middle ? c.middle : "-") << "/" << c.leaf << " cut " << c.maxLength;
        delete leaf;
    }
}

// ---------------------------------------------------------------- hit testing

TEST_F(KControlTreeTest, ControlAtDescendsThroughVisibleChildren)
{
    KControl root(nullptr, "root");
    root.SetSizeFields(100, 100);
    // Earlier in the list and over the same place, but hidden: never found.
    KControl* hidden = new KControl(&root, "hidden");
    hidden->SetWindowPosition(0, 0);
    hidden->SetSizeFields(100, 100);
    hidden->SetVisibleFlag(false);
    KControl* panel = new KControl(&root, "panel");
    // The panel covers 10 to 49 in both directions, since the position counts as inside and
    // position plus size as outside.
    panel->SetWindowPosition(10, 10);
    panel->SetSizeFields(40, 40);
    KControl* button = new KControl(panel, "button");
    // Positions are relative to the window and not to the parent, so the button covers 20 to 29.
    // Were it placed relative to the panel, it would start at 30 and the point (25, 25) would hit
    // the panel.
    button->SetWindowPosition(20, 20);
    button->SetSizeFields(10, 10);

    EXPECT_EQ(root.ControlAt(25, 25), button);
    EXPECT_EQ(root.ControlAt(29, 29), button);
    EXPECT_EQ(root.ControlAt(30, 30), panel) << "right and bottom edges are outside";
    EXPECT_EQ(root.ControlAt(12, 12), panel);
    EXPECT_EQ(root.ControlAt(90, 90), &root) << "no child there: the control itself";
    EXPECT_EQ(root.ChildAt(90, 90), nullptr);
    EXPECT_EQ(root.ChildAt(25, 25), panel) << "ChildAt looks one level only";

    // The button's own visible flag stays set, but the search does not descend into a hidden
    // parent, so the point falls through to the root.
    panel->SetVisibleFlag(false);
    EXPECT_EQ(root.ControlAt(25, 25), &root);
}

// ---------------------------------------------------------------- removing children

TEST_F(KControlTreeTest, RemoveAllChildrenFromAnIndexSparesKeptChildren)
{
    // The instance count is static and shared by every test that uses the class, so it starts from
    // a known value here.
    CountedControl::live = 0;
    KControl root(nullptr, "root");
    auto* first = new CountedControl(&root, "first");
    auto* kept = new CountedControl(&root, "kept");
    kept->SetKeptOnClearFlag(true);
    auto* third = new CountedControl(&root, "third");
    root.SetPointerPathChild(third);
    ASSERT_EQ(CountedControl::live, 3);

    // Starting at 1, first stays because it lies before the index, kept stays because of its flag,
    // and third goes. The result is false because no removed control held the focus.
    EXPECT_FALSE(root.RemoveAllChildren(1));
    ASSERT_EQ(services.releasedOwners.size(), 1u) << "the pointer owner lets the pointer go first";
    EXPECT_EQ(services.releasedOwners[0], third);
    EXPECT_EQ(root.GetPointerPathChild(), nullptr);
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0), first);
    EXPECT_EQ(root.GetChild(1), kept);
    EXPECT_EQ(CountedControl::live, 2);

    // From 0 the kept flag does not protect.
    EXPECT_FALSE(root.RemoveAllChildren(0));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(CountedControl::live, 0);
}

// The return value tells whether the focus was lost with a removed control, which is a different
// question from whether the focus field was reset: the field is cleared in every case.
TEST_F(KControlTreeTest, RemoveAllChildrenReportsTheFocusedControl)
{
    struct Case
    {
        const char* focused;  // which control holds the focus
        int32_t firstIndex;
        bool removed;
    };
    // Kept and first survive a removal from 1, so their focus is not reported. First goes when the
    // removal starts at 0. The grandchild counts because it goes along with third, and the root is
    // not removed by clearing its own children.
    const Case cases[] = {
        {"third", 1, true}, {"kept", 1, false},      {"first", 1, false},
        {"first", 0, true}, {"grandchild", 1, true}, {"root", 0, false},
    };
    for (const Case& c : cases)
    {
        KControl root(nullptr, "root");
        auto* first = new KControl(&root, "first");
        auto* kept = new KControl(&root, "kept");
        kept->SetKeptOnClearFlag(true);
        auto* third = new KControl(&root, "third");
        auto* grandchild = new KControl(third, "grandchild");
        // The controls are looked up by id before the removal, since some of these pointers dangle
        // afterwards.
        KControl* byName[] = {&root, first, kept, third, grandchild};
        KControl* focused = nullptr;
        for (KControl* k : byName)
            if (Text(k->GetId()) == c.focused)
                focused = k;
        root.SetFocusedControl(focused);
        root.SetFocusPathChild(focused == &root ? nullptr : focused);
        // Values other than zero, so that the checks below can tell a reset from offsets that were
        // never touched.
        root.SetScrollOffset(5, 7);

        EXPECT_EQ(root.RemoveAllChildren(c.firstIndex), c.removed) << c.focused << " from " << c.firstIndex;
        EXPECT_EQ(root.GetFocusedControl(), nullptr) << "the field of the cleared control is reset";
        EXPECT_EQ(root.GetFocusPathChild(), nullptr);
        EXPECT_EQ(root.GetScrollOffsetX(), 0);
        EXPECT_EQ(root.GetScrollOffsetY(), 0);
    }
}

TEST_F(KControlTreeTest, RemoveAllChildrenKeepsTheClientControlsFlagAndDropsHandlers)
{
    KControl root(nullptr, "root");
    auto* kept = new KControl(&root, "client");
    kept->SetKeptOnClearFlag(true);
    root.SetClientControl(kept);
    root.GetWindowHandlers().Add(&root);
    root.GetWindowHandlers().Add(kept);
    // The client sits at index 0, before the start of the removal, so it survives anyway. What is
    // tested is the parent's bookkeeping: the client pointer is cleared, while the flag that
    // SetClientControl put on the child remains.
    root.RemoveAllChildren(1);
    EXPECT_EQ(root.GetClientControl(), nullptr);
    EXPECT_TRUE(kept->GetLayoutPlacedFlag());
    EXPECT_EQ(root.GetWindowHandlers().Count(), 0) << "a root drops every registration, its own too";
}

TEST_F(KControlTreeTest, SetClientControlTakesOnlyAChild)
{
    KControl root(nullptr, "root");
    KControl other(nullptr, "other");
    auto* child = new KControl(&root, "child");
    root.SetClientControl(child);
    EXPECT_EQ(root.GetClientControl(), child);
    EXPECT_TRUE(child->GetLayoutPlacedFlag());
    // The other control is a root of its own and not a child of root. The refusal has to come
    // before any change, because the earlier client control and its link must still be there
    // afterwards.
    const KException e = KTestExceptions::Raised([&] { root.SetClientControl(&other); });
    EXPECT_EQ(e.GetCode(), KException::BadArgument);
    EXPECT_EQ(root.GetClientControl(), child);
    // Null is an accepted argument and clears the link, unlike a control that is not a child.
    root.SetClientControl(nullptr);
    EXPECT_EQ(root.GetClientControl(), nullptr);
}

// ---------------------------------------------------------------- deleting controls

TEST_F(KControlTreeTest, DeletingAChildUnlinksItEverywhere)
{
    KControl root(nullptr, "root");
    auto* left = new KControl(&root, "left");
    auto* middle = new KControl(&root, "middle");
    auto* right = new KControl(&root, "right");
    // Inner lies one level below the control that is deleted. The focus, a window handler and a
    // buddy link point to it, so the cleanup has to cover the whole subtree and not just middle
    // itself.
    auto* inner = new KControl(middle, "inner");
    // Every kind of pointer a survivor may hold into the dying subtree.
    root.SetClientControl(middle);
    root.SetFocusedControl(inner);
    root.SetFocusPathChild(middle);
    root.SetHoveredChild(middle);
    root.SetPointerPathChild(middle);
    root.GetWindowHandlers().Add(inner);
    root.GetWindowHandlers().Add(left);
    left->SetBuddyControl(inner);
    // The tab chain now runs root, left, middle, inner, right, so the deletion takes two
    // neighbouring links out of it.
    root.LinkTabOrder(nullptr);
    KList<KControl*> ring;
    ring.Add(left);
    ring.Add(middle);
    ring.Add(right);
    KControl::LinkCollapseRing(ring);

    delete middle;

    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0), left);
    EXPECT_EQ(root.GetChild(1), right);
    EXPECT_EQ(root.IndexOfChild(middle), -1);
    EXPECT_EQ(root.GetClientControl(), nullptr);
    EXPECT_EQ(root.GetFocusedControl(), nullptr);
    EXPECT_EQ(root.GetFocusPathChild(), nullptr);
    EXPECT_EQ(root.GetHoveredChild(), nullptr);
    EXPECT_EQ(root.GetPointerPathChild(), nullptr);
    ASSERT_EQ(root.GetWindowHandlers().Count(), 1);
    EXPECT_EQ(root.GetWindowHandlers()[0], left);
    EXPECT_EQ(left->GetBuddyControl(), nullptr);
    // The tab chain is cut at the gap and not joined again: left has no successor and right no
    // predecessor until LinkTabOrder runs once more. The collapse ring below behaves differently.
    EXPECT_EQ(left->GetNextInTabOrder(), nullptr);
    EXPECT_EQ(right->GetPreviousInTabOrder(), nullptr);
    // The ring closes over the gap.
    EXPECT_EQ(left->GetCollapseRing(), right);
    EXPECT_EQ(right->GetCollapseRing(), left);
    // Collapsing one member collapses the others in the ring, which shows that the repaired links
    // are really followed and do not lead through the deleted control.
    left->SetCollapsed(true);
    EXPECT_TRUE(right->GetCollapsedFlag());
}

TEST_F(KControlTreeTest, DeletingARootDeletesTheWholeTreeAndItsOwnedObjects)
{
    CountedControl::live = 0;
    int deletions = 0;
    // The tree is made of heap objects because deleting the root deletes all of them. A KWindow
    // root is used since it brings a tree lock, which a plain control does not.
    auto* root = new KWindow(nullptr, "root", "Root", 0);
    auto* a = new CountedControl(root, "a");
    auto* b = new CountedControl(a, "b");
    new CountedControl(b, "c");
    new CountedControl(root, "d");
    b->SetOwnedObject(new TaggedObject(&deletions));
    // The last argument decides ownership: with true the table deletes the object together with
    // its entry, with false it just drops the pointer.
    a->GetTags().Attach(KMakeControlTag('T', 'e', 's', 't'), new TaggedObject(&deletions), true);
    // Lives on the stack, so a table that deleted it would free memory that did not come from new.
    // It is declared after the counter, which it still increments when the test ends, after the
    // checks.
    TaggedObject borrowed(&deletions);
    b->GetTags().Attach(KMakeControlTag('B', 'o', 'r', 'r'), &borrowed, false);
    // Just b is marked as having a running timer, so exactly one StopTimer call is expected,
    // although four counted controls go.
    b->SetTimerRunningFlag(true);
    ASSERT_EQ(CountedControl::live, 4);
    ASSERT_NE(root->GetTreeLock(), nullptr);

    delete root;

    EXPECT_EQ(CountedControl::live, 0);
    EXPECT_EQ(deletions, 2) << "the owned object and the owned tag entry go, the borrowed one stays";
    ASSERT_EQ(services.stoppedTimers.size(), 1u);
    EXPECT_EQ(services.stoppedTimers[0], b);
}

TEST_F(KControlTreeTest, ReleaseStyleDataVisitsEveryHolder)
{
    // Only controls that hold style data are released; the style hears of each once.
    KControl root(nullptr, "root");
    // This control holds no style data itself, yet the walk must pass through it to reach b. The
    // root is served before its descendants.
    auto* a = new KControl(&root, "a");
    auto* b = new KControl(a, "b");
    b->SetStyleDataAttachedFlag(true);
    root.SetStyleDataAttachedFlag(true);
    root.ReleaseStyleData();
    ASSERT_EQ(services.styleReleases.size(), 2u);
    EXPECT_EQ(services.styleReleases[0], &root);
    EXPECT_EQ(services.styleReleases[1], b);
    EXPECT_FALSE(b->GetStyleDataAttachedFlag());
    // The release cleared the flag, so it is set again to give the deletion something to release.
    // Deleting a takes b with it, and that makes the third entry.
    b->SetStyleDataAttachedFlag(true);
    delete a;
    EXPECT_EQ(services.styleReleases.size(), 3u) << "deleting a control releases its own style data";
}

// ---------------------------------------------------------------- owner windows

TEST_F(KControlTreeTest, OwnerLinksGoWithEitherWindow)
{
    auto* owner = new KWindow(nullptr, "owner", "", 0);
    auto* inner = new KControl(owner, "inner");
    // The owner argument is an ordinary control inside the window. The link is stored for its
    // root, so both windows end up in the same list.
    auto* first = new KWindow(inner, "first", "", 0);
    auto* second = new KWindow(owner, "second", "", 0);
    EXPECT_EQ(first->GetOwnerWindow(), owner) << "a control as owner means its root";
    ASSERT_EQ(owner->GetOwnedWindows().Count(), 2);

    delete first;
    ASSERT_EQ(owner->GetOwnedWindows().Count(), 1);
    EXPECT_EQ(owner->GetOwnedWindows()[0], second);

    // Owned windows are not children: they outlive their owner and the test deletes them itself.
    // The back link must be null by then, or deleting second would look for its entry in a list
    // that is already gone.
    delete owner;
    EXPECT_EQ(second->GetOwnerWindow(), nullptr);
    delete second;
}

// ---------------------------------------------------------------- the tag table

TEST(KControlTagTableTest, TagsAreTheFourCharactersInMemoryOrder)
{
    const int32_t tag = KMakeControlTag('K', 'B', 'C', 'P');
    char bytes[4];
    // Copying the bytes checks the order in memory directly. On a little-endian machine the first
    // character is therefore the lowest byte of the integer.
    std::memcpy(bytes, &tag, 4);
    EXPECT_EQ(std::string(bytes, 4), "KBCP");
}

TEST(KControlTagTableTest, AFullTableRefusesAndDeletesTheOwnedObject)
{
    // The count ends at 17 in three parts: one refused object, one removed by hand, and the 15
    // still in the table when the control goes.
    int deletions = 0;
    {
        // The inner block destroys the control, and with it the table, before the final count is
        // checked.
        KControl control(nullptr, "c");
        KControlTagTable& tags = control.GetTags();
        // Sixteen tags that share one home slot: every probe wraps around the table.
        std::vector<int32_t> used;
        // The loop tries tags until 16 of them share the slot of the first. The second character
        // runs through 26 letters and the third moves on after each round, so i = 27 gives 'T',
        // 'B', 'b', '0'.
        for (int32_t i = 0; used.size() < 16; ++i)
        {
            const int32_t tag =
                KMakeControlTag('T', static_cast<char>('A' + i % 26), static_cast<char>('a' + i / 26), '0');
            if (KControlTagTable::HomeSlot(tag) != KControlTagTable::HomeSlot(KMakeControlTag('T', 'A', 'a', '0')))
                continue;
            tags.Attach(tag, new TaggedObject(&deletions), true);
            used.push_back(tag);
        }
        ASSERT_EQ(tags.UsedCount(), 16);
        for (int32_t tag : used)
            EXPECT_NE(tags.Find(tag), nullptr);

        // The object already exists when Attach refuses it, and the caller has kept no pointer to
        // it. Because it was handed over as owned, the table must delete it before raising.
        const KException e = KTestExceptions::Raised(
            [&] { tags.Attach(KMakeControlTag('F', 'u', 'l', 'l'), new TaggedObject(&deletions), true); });
        EXPECT_EQ(Text(e.GetMessage()), "Hash slot table is full.");
        EXPECT_EQ(deletions, 1) << "the refused object is not leaked";
        EXPECT_EQ(tags.UsedCount(), 16);

        // A freed entry in the middle of a probe chain keeps the later entries reachable.
        EXPECT_TRUE(tags.Remove(used[3]));
        EXPECT_EQ(deletions, 2);
        // Just index 3 may be missing. Entries 4 to 15 were attached while its slot was taken, so
        // a search that gave up at the freed slot would lose them.
        for (size_t i = 0; i < used.size(); ++i)
            EXPECT_EQ(tags.Find(used[i]) != nullptr, i != 3) << i;
        EXPECT_FALSE(tags.Remove(used[3]));
    }
    EXPECT_EQ(deletions, 17) << "the control's destruction deletes what the table owns: each of the 17 once";
}

TEST(KControlTagTableTest, AttachReplacesDetachHandsBackRemoveDeletes)
{
    int deletions = 0;
    KControlTagTable tags;
    const int32_t tag = KMakeControlTag('W', '3', 'W', 'D');
    auto* first = new TaggedObject(&deletions);
    tags.Attach(tag, first, true);
    // The replacement path deletes the old owned object, so it has to notice that old and new are
    // the same pointer. Otherwise the entry would point to a deleted object.
    tags.Attach(tag, first, true);
    EXPECT_EQ(deletions, 0) << "attaching the same object again keeps it";
    EXPECT_EQ(tags.UsedCount(), 1);
    auto* second = new TaggedObject(&deletions);
    tags.Attach(tag, second, true);
    EXPECT_EQ(deletions, 1) << "a replaced owned object is deleted";
    EXPECT_EQ(tags.Find(tag), second);
    EXPECT_EQ(tags.FindAs<TaggedObject>(tag), second);
    EXPECT_EQ(tags.UsedCount(), 1);

    EXPECT_EQ(tags.Detach(tag), second);
    EXPECT_EQ(tags.Find(tag), nullptr);
    EXPECT_EQ(deletions, 1) << "a detached object is the caller's";
    // Attached again without ownership, so Remove drops the entry and leaves the object to the
    // test, which deletes it below.
    tags.Attach(tag, second, false);
    EXPECT_TRUE(tags.Remove(tag));
    EXPECT_EQ(deletions, 1) << "a borrowed object survives its entry";
    delete second;

    // The key -1 marks a free slot and so cannot be a tag. The count of 3 is made up of first,
    // second and this refused object, which the table deletes as it does when it is full.
    const KException e = KTestExceptions::Raised([&] { tags.Attach(-1, new TaggedObject(&deletions), true); });
    EXPECT_EQ(Text(e.GetMessage()), "Invalid hash slot key.");
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(tags.Find(-1), nullptr);
}

TEST(KControlTagTableTest, ClearFreesEveryEntry)
{
    int deletions = 0;
    KControlTagTable tags;
    TaggedObject borrowed(&deletions);
    tags.Attach(KMakeControlTag('a', 'a', 'a', 'a'), new TaggedObject(&deletions), true);
    tags.Attach(KMakeControlTag('b', 'b', 'b', 'b'), &borrowed, false);
    tags.Clear();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(tags.UsedCount(), 0);
    // All 16 slots are checked and not just the two used ones: a free slot has the key -1 and a
    // null object.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(tags[i].key, -1);
        EXPECT_EQ(tags[i].payload.object, nullptr);
    }
}

}  // namespace

namespace
{

// ---------------------------------------------------------------- tab order, style sharing, owned windows

TEST_F(KControlTreeTest, TabOrderIsADepthFirstChainOfTheWholeTree)
{
    KControl root(nullptr, "root");
    auto* a = new KControl(&root, "a");
    auto* a1 = new KControl(a, "a1");
    auto* a2 = new KControl(a, "a2");
    auto* b = new KControl(&root, "b");
    // The call returns the last control it linked, here b, the end of the chain. The argument is
    // the control that comes before the root, and null means that there is none.
    EXPECT_EQ(root.LinkTabOrder(nullptr), b);
    std::string order;
    for (KControl* c = &root; c != nullptr; c = c->GetNextInTabOrder())
        order += Text(c->GetId()) + " ";
    EXPECT_EQ(order, "root a a1 a2 b ");
    // The predecessor of b is the last control of a's subtree and not its sibling a, so the back
    // links follow the same depth-first order.
    EXPECT_EQ(b->GetPreviousInTabOrder(), a2);
    EXPECT_EQ(a1->GetPreviousInTabOrder(), a);
}

TEST_F(KControlTreeTest, StyleDefaultSizesGoToLayoutPlacedControlsThatAskForThem)
{
    KControl root(nullptr, "root");
    auto* placed = new KControl(&root, "placed");
    placed->SetLayoutPlacedFlag(true);
    // The counting service raises sizes to at least 30 by 12. The width of 50 therefore stays and
    // the height of 5 becomes 12.
    placed->SetSizeFields(50, 5);
    auto* own = new KControl(&root, "own");
    own->SetLayoutPlacedFlag(true);
    own->SetStyleDefaultSizeFlag(false);
    auto* inner = new KControl(own, "inner");
    inner->SetLayoutPlacedFlag(true);
    new KControl(&root, "free");
    // Of the five controls two are asked. The root and free are not placed by a layout, and own
    // has its default size flag switched off, which does not stop the walk from reaching inner.
    root.ApplyStyleDefaultSizes();
    ASSERT_EQ(services.defaultSized.size(), 2u);
    EXPECT_EQ(services.defaultSized[0], placed);
    EXPECT_EQ(services.defaultSized[1], inner) << "a control without the flag still passes it on";
    EXPECT_EQ(placed->GetSizeX(), 50);
    EXPECT_EQ(placed->GetSizeY(), 12);
}

TEST_F(KControlTreeTest, SharingAStyleReleasesTheOldStylesData)
{
    // The two array elements just supply distinct addresses to compare.
    int styles[2];
    auto* own = reinterpret_cast<KStyle*>(&styles[0]);  // never used as a style here
    auto* fallback = reinterpret_cast<KStyle*>(&styles[1]);
    services.defaultStyle = fallback;
    KControl editor(nullptr, "editor");
    auto* part = new KControl(&editor, "part");
    part->SetStyleDataAttachedFlag(true);
    KControl host(nullptr, "host");
    host.SetOwnStyle(own);
    EXPECT_EQ(part->GetStyle(), fallback) << "without an own style the default one paints";

    // The style is stored at the root of part, which is editor, and part finds it from there. The
    // data attached to part belonged to the style used before, so it is released on the change.
    part->ShareStyleWith(&host);
    EXPECT_EQ(part->GetStyle(), own);
    EXPECT_EQ(editor.GetOwnStyle(), own) << "the root takes the style";
    ASSERT_EQ(services.styleReleases.size(), 1u);
    EXPECT_EQ(services.styleReleases[0], part);

    part->ShareStyleWith(&host);
    EXPECT_EQ(services.styleReleases.size(), 1u) << "the same style: nothing to do";
}

TEST_F(KControlTreeTest, DeletingAnOwnerClosesItsVisibleOwnedWindows)
{
    auto* owner = new KWindow(nullptr, "owner", "", 0);
    auto* shown = new KWindow(owner, "shown", "", 0);
    auto* hidden = new KWindow(owner, "hidden", "", 0);
    // The counting services take this flag as the answer to whether the system window is visible,
    // so shown counts as visible and hidden does not.
    shown->SetSystemWindowFlag(true);
    delete owner;
    ASSERT_EQ(services.closed.size(), 1u);
    EXPECT_EQ(services.closed[0], "shown");
    EXPECT_EQ(shown->GetOwnerWindow(), nullptr);
    delete shown;
    delete hidden;
    EXPECT_EQ(services.closed.size(), 2u) << "a visible system window is closed when its root goes";
}

}  // namespace

namespace
{

// A child that looks at the tree while it is being deleted.
class WitnessControl : public KControl
{
public:
    WitnessControl(KControl* parent, KControl* watchedWindow) : KControl(parent, "witness"), watched(watchedWindow) {}
    // Runs while the root is being deleted, and can therefore observe the state between two steps
    // of that deletion, which the test cannot see from outside.
    ~WitnessControl() override
    {
        ownerSeen = watched->GetOwnerWindow();
        KERWLock* lock = GetTreeLock();
        // A thread word with anything above its low 16 bits is taken as an exclusive hold. The
        // null check comes first because a tree without a window root has no lock.
        lockHeldExclusively = lock != nullptr && (lock->GetThreadWord() >> 16) > 0;
    }
    KControl* watched;
    // The results are static because the witness no longer exists when the test reads them.
    static inline KControl* ownerSeen = nullptr;
    static inline bool lockHeldExclusively = false;
};

TEST_F(KControlTreeTest, ARootDropsOwnerLinksBeforeItsChildrenAndItsLockLast)
{
    auto* root = new KWindow(nullptr, "root", "", 0);
    auto* owned = new KWindow(root, "owned", "", 0);
    new WitnessControl(root, owned);
    // Preset to a value other than null, so the null expected below can only have been written by
    // the witness's destructor.
    WitnessControl::ownerSeen = root;
    delete root;
    EXPECT_EQ(WitnessControl::ownerSeen, nullptr) << "the owned window had lost its owner when the child went";
    EXPECT_TRUE(WitnessControl::lockHeldExclusively) << "children go under the root's lock, which still exists";
    delete owned;
}

}  // namespace

namespace
{

TEST_F(KControlTreeTest, FlagsOfEveryWordAreIndependent)
{
    KControl control(nullptr, "c");
    const int32_t flags[] = {KControl::FlagCollapsed,   KControl::FlagSaveWindowSize, KControl::FlagWindowSystemSetting,
                             KControl::FlagChildWindow, KControl::FlagHovered,        KControl::FlagCount - 1};
    for (int32_t flag : flags)
    {
        const bool before = control.GetFlag(flag);
        control.SetFlag(flag, !before);
        // Each other flag is compared with that of a newly made control, so a write that spills
        // into a neighbouring bit or word shows up.
        for (int32_t other : flags)
        {
            if (other == flag)
                continue;
            EXPECT_EQ(control.GetFlag(other), KControl(nullptr, "fresh").GetFlag(other)) << flag << " moved " << other;
        }
        EXPECT_EQ(control.GetFlag(flag), !before) << flag;
        // The old value is put back because the next round again expects every other flag to have
        // its initial value.
        control.SetFlag(flag, before);
    }

    KControl::SetWindowSystemSettingDefault(true);
    KControl withSetting(nullptr, "with");
    // Changing the setting must not reach withSetting, which took its copy when it was
    // constructed. This call also leaves the setting off for the tests that follow.
    KControl::SetWindowSystemSettingDefault(false);
    KControl without(nullptr, "without");
    EXPECT_TRUE(withSetting.GetWindowSystemSettingFlag()) << "new controls copy the process-wide setting";
    EXPECT_FALSE(without.GetWindowSystemSettingFlag());
}

}  // namespace

namespace
{

// A layout that reports its own deletion.
class CountedLayout : public KLayout
{
public:
    // The base constructor registers the layout with its owner, which from then on deletes it. The
    // tests therefore create layouts with new and do not delete them. The counter must outlive the
    // owner.
    CountedLayout(KControl* owner, int* deletions) : KLayout(owner), deletions_(deletions) {}
    ~CountedLayout() override { ++*deletions_; }

private:
    int* deletions_;
};

TEST_F(KControlTreeTest, TheControlOwnsItsLayoutsAndLeavesThePlacingOne)
{
    int deletions = 0;
    auto* root = new KControl(nullptr, "root");
    auto* layout = new CountedLayout(root, &deletions);
    ASSERT_EQ(root->GetLayouts().Count(), 1);
    auto* placed = new KControl(root, "placed");
    auto* other = new KControl(root, "other");
    // Attaching also sets the control's pointer back to the layout. Both directions have to be
    // undone, whether the control or the layout goes first.
    layout->AttachControl(placed);
    layout->AttachControl(other);
    ASSERT_EQ(placed->GetPlacingLayout(), layout);

    delete placed;
    ASSERT_EQ(layout->GetControlCount(), 1) << "a deleted control leaves the layout that places it";
    EXPECT_EQ(layout->GetControls()[0], other);

    // Other outlives the layout here, so its pointer to the placing layout must be cleared along
    // with the deletion.
    root->RemoveLayouts();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(root->GetLayouts().Count(), 0);
    EXPECT_EQ(other->GetPlacingLayout(), nullptr);

    new CountedLayout(root, &deletions);
    root->RemoveAllChildren(0);
    EXPECT_EQ(deletions, 2) << "clearing the children drops the layouts";
    new CountedLayout(root, &deletions);
    delete root;
    EXPECT_EQ(deletions, 3) << "and so does deleting the control";
}

// A control whose destructor reads its subtree, as a panel does that lays out or detaches its
// children when it goes: it logs its id, the children it still has, the id of a child it keeps a
// pointer to, and how many layouts it still owns.
class SubtreeReader : public KControl
{
public:
    SubtreeReader(KControl* parent, const KString& id, std::vector<std::string>* log) : KControl(parent, id), log_(log)
    {
    }
    // A derived destructor runs before that of KControl, so the children, the remembered pointer
    // and the layouts can still be read here, provided that the removal has not taken the subtree
    // apart beforehand.
    ~SubtreeReader() override
    {
        std::string line = Text(GetId()) + ":";
        for (int32_t i = 0; i < GetChildCount(); ++i)
            line += " " + Text(GetChild(i)->GetId());
        if (remembered != nullptr)
            line += " remembers " + Text(remembered->GetId());
        line += " layouts " + std::to_string(GetLayouts().Count());
        log_->push_back(line);
    }

    KControl* remembered = nullptr;

private:
    std::vector<std::string>* log_;
};

TEST_F(KControlTreeTest, ARemovedChildsDestructorRunsWhileItsSubtreeIsWhole)
{
    struct Case
    {
        int32_t firstIndex;
        std::vector<std::string> log;
    };
    // Reading the first line: panel still has both children, can follow its pointer to scale, and
    // owns one layout. Each child then logs before its own children do, so inner comes before
    // deep.
    const std::vector<std::string> panelAndAfter = {
        "panel: scale inner remembers scale layouts 1",
        "scale: layouts 0",
        "inner: deep layouts 0",
        "deep: layouts 0",
        "after: layouts 0",
    };
    // From index 0 the kept flag gives no protection, and kept is the first child, so its line
    // precedes the others.
    std::vector<std::string> fromZero = {"kept: layouts 0"};
    fromZero.insert(fromZero.end(), panelAndAfter.begin(), panelAndAfter.end());
    const Case cases[] = {{0, fromZero}, {1, panelAndAfter}};
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        int layoutDeletions = 0;
        {
            // Root ends inside this block while the log outside is still alive. That matters when
            // the removal starts at 1, since kept then goes with root and writes its line after
            // the comparison.
            KControl root(nullptr, "root");
            auto* kept = new SubtreeReader(&root, "kept", &log);
            kept->SetKeptOnClearFlag(true);
            auto* panel = new SubtreeReader(&root, "panel", &log);
            new CountedLayout(panel, &layoutDeletions);
            panel->remembered = new SubtreeReader(panel, "scale", &log);
            auto* inner = new SubtreeReader(panel, "inner", &log);
            new SubtreeReader(inner, "deep", &log);
            new SubtreeReader(&root, "after", &log);

            root.RemoveAllChildren(c.firstIndex);
            EXPECT_EQ(log, c.log) << "each control's destructor runs before its children's, in child order";
            EXPECT_EQ(layoutDeletions, 1);
            EXPECT_EQ(root.GetChildCount(), c.firstIndex == 0 ? 0 : 1);
        }
    }
}

// A control that clears its own children when it goes, as a keyboard or a panel does.
class SelfClearing : public KControl
{
public:
    using KControl::KControl;
    // The clearing runs in the derived destructor while the KControl part is still complete, so
    // the usual removal code works on a control that is itself about to go.
    ~SelfClearing() override { RemoveAllChildren(0); }
};

TEST_F(KControlTreeTest, ClearingInsideATreeThatGoesNeverFollowsAFocusAlreadyGone)
{
    // The root's focus still names the first child once it is deleted with the tree; the second
    // child's clearing must not follow it.
    CountedControl::live = 0;
    auto* root = new KControl(nullptr, "root");
    auto* focused = new CountedControl(root, "focused");
    auto* clearing = new SelfClearing(root, "clearing");
    // Two nested controls below clearing, so its removal has a real subtree to look through. With
    // focused that makes three counted instances, and all must be gone at the end.
    new CountedControl(new CountedControl(clearing, "key"), "label");
    root->SetFocusedControl(focused);
    delete root;
    EXPECT_EQ(CountedControl::live, 0);
}

TEST_F(KControlTreeTest, RemovingASubtreeLetsItsDeepPointerOwnerGoAndReportsItsFocus)
{
    KControl root(nullptr, "root");
    auto* panel = new KControl(&root, "panel");
    auto* inner = new KControl(panel, "inner");
    auto* deep = new KControl(inner, "deep");
    auto* other = new KControl(&root, "other");
    // Each control stores just the next step of the pointer path, so the owner is found by
    // following it from root through panel and inner to deep. One release is expected, for the end
    // of the path and not for every control on it.
    root.SetPointerPathChild(panel);
    panel->SetPointerPathChild(inner);
    inner->SetPointerPathChild(deep);
    root.SetFocusedControl(deep);
    root.SetFocusPathChild(panel);
    // The hovered child lies outside the pointer path, so its reset is checked independently of
    // the path.
    root.SetHoveredChild(other);

    EXPECT_TRUE(root.RemoveAllChildren(0));
    ASSERT_EQ(services.releasedOwners.size(), 1u);
    EXPECT_EQ(services.releasedOwners[0], deep);
    EXPECT_EQ(root.GetFocusedControl(), nullptr);
    EXPECT_EQ(root.GetPointerPathChild(), nullptr);
    EXPECT_EQ(root.GetFocusPathChild(), nullptr);
    EXPECT_EQ(root.GetHoveredChild(), nullptr);
    EXPECT_EQ(root.GetChildCount(), 0);
}

}  // namespace

namespace
{

// The two overrides fail in different ways: one raises the program's own exception with a message,
// the other throws a plain int. The deletion must catch both kinds.
class FailingServices : public CountingServices
{
public:
    void DestroyWindow(KControl* /*root*/) override { KRaise("The window could not be destroyed."); }
    void StopTimer(KControl* /*control*/) override { throw 7; }
};

// Kept at namespace level because the sink is a plain function and has no object in which to store
// what it receives.
std::vector<std::string> reports;
void CollectReport(const KString& text) { reports.push_back(Text(text)); }

TEST(KControlDestructionTest, AFailingWindowLayerDoesNotStopTheDeletion)
{
    FailingServices failing;
    // The services object lives on the stack of this test, so it must be uninstalled before the
    // test returns, or later controls would call into a dead object.
    KSetControlServices(&failing);
    reports.clear();
    const KSystemExceptionSink previous = KSetSystemExceptionSink(CollectReport);
    CountedControl::live = 0;
    auto* root = new KWindow(nullptr, "root", "", 0);
    root->SetSystemWindowFlag(true);
    auto* child = new CountedControl(root, "child");
    child->SetTimerRunningFlag(true);
    // Destructors are noexcept by default, so an exception that escaped one of them would end the
    // process. Reaching the next line already shows that both failures were caught.
    delete root;
    KSetSystemExceptionSink(previous);
    KSetControlServices(nullptr);
    EXPECT_EQ(CountedControl::live, 0);
    // The order shows the sequence of the deletion: the child's timer fails first, because
    // children go before the root's system window is destroyed. The int carries no message and is
    // reported with a general text.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "Unknown failure while a control was deleted.");
    EXPECT_EQ(reports[1], "The window could not be destroyed.");
}

}  // namespace

namespace
{

class StretchingLayout : public KLayout
{
public:
    StretchingLayout(KControl* owner, int32_t bits) : KLayout(owner), bits_(bits) {}
    // Returns fixed bits, so each contribution to the combined result can be told apart.
    int32_t GetStretchFlags() override { return bits_; }

private:
    int32_t bits_;
};

TEST_F(KControlTreeTest, StretchBitsComeFromTheClientControlAndTheLayouts)
{
    KControl root(nullptr, "root");
    EXPECT_EQ(root.GetStretchFlags(), 0);
    new StretchingLayout(&root, 2);
    EXPECT_EQ(root.GetStretchFlags(), 2);
    auto* client = new KControl(&root, "client");
    // The client's layout contributes 1 and the root's own layout 2, which combine to 3. When the
    // client is hidden its share drops out and 2 remains.
    new StretchingLayout(client, 1);
    root.SetClientControl(client);
    EXPECT_EQ(root.GetStretchFlags(), 3);
    client->SetVisibleFlag(false);
    EXPECT_EQ(root.GetStretchFlags(), 2) << "a hidden client control does not stretch";
}

}  // namespace
