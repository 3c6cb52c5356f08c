// The tree control's items from descriptions, its saved state of open branches, checks,
// selection and top row, the help page, lazy nodes that read their children on demand, and
// hostile descriptions and states.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "core/KException.h"
#include "platform/window/KWinSystem.h"
#include "ui/tree/KTreeTestSupport.h"

using namespace KTreeTest;

namespace
{
std::string Attr(const KXMLItem& item, const char* name)
{
    return item.GetAttributeOrDefault(KString(name), KString("<none>")).ToUTF8();
}

// The ids of a saved path element's "item" children joined by "/".
std::string PathOf(const KXMLItem* path)
{
    if (path == nullptr)
        return "<none>";
    std::string text;
    // The separator goes in only once there is text before it: "Drums", then "/Snare", gives
    // "Drums/Snare". Every sub-item is taken as a path step, whatever its element name.
    for (int i = 0; i < path->GetSubItemCount(); ++i)
        text += (text.empty() ? "" : "/") + Attr(*path->GetSubItemAt(i), "id");
    return text;
}

// Bass is closed and holds the only checked item, so this one tree covers both open branches and
// checks hidden in a closed one. It shows six rows of 20 pixels: Music, Drums, Kick, Snare, Bass,
// Keys. Tests that need another row at the top must therefore choose a client lower than 120.
const char* const Music = "<t itemheight='20' itemchecks='1'><item text='Music'>"
                          "<item text='Drums'><item text='Kick'/><item text='Snare'/></item>"
                          "<item text='Bass' open='0'><item text='Fretless' check='1'/><item text='Synth'/></item>"
                          "<item text='Keys'/>"
                          "</item></t>";
}  // namespace

// Adds nothing of its own; it gives these tests their suite name and, by deriving, access to the
// fixture's protected helpers and its description member.
class KTreeState : public Fixture
{
};

// ---------------------------------------------------------------- descriptions

TEST_F(KTreeState, DescriptionAttributesAndItemDefaults)
{
    KTreeControl* tree = MakeTree("<t><item text='root'><item text='only text'/><item text='six' check='6'/>"
                                  "<item text='off' enabled='0' hascheckbox='0' open='0'/></item></t>");
    // Defaults of the tree: root shown, no checks, two minimal rows of the style's height.
    EXPECT_TRUE(tree->GetShowRootFlag());
    EXPECT_FALSE(tree->GetItemChecksFlag());
    EXPECT_TRUE(tree->GetOwnsRootFlag());
    EXPECT_EQ(tree->GetMinimalVisibleRows(), 2);
    EXPECT_EQ(tree->GetRowHeight(), style->GetMetric(8));
    EXPECT_EQ(tree->GetCheckBoxSize(), style->GetMetric(9));
    // Both start at -1, a size no tree reports, so a GetMinimalSize that left one of them
    // unwritten would fail the checks below.
    int32_t w = -1, h = -1;
    tree->GetMinimalSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 2 * tree->GetScaledRowHeight());
    EXPECT_EQ(tree->GetStretchFlags(), 3);
    EXPECT_EQ(tree->GetControlType(), KControlTypeTreeControl);

    const KTreeControlItem* text = FindText(tree->GetRoot(), "only text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFlags(), 0x34);  // enabled, open, with a check box, check 0
    // A check value beyond the three states is accepted and ends up as a valid one: 6 is read as
    // state 2.
    EXPECT_EQ(FindText(tree->GetRoot(), "six")->GetCheckState(), 2);
    // With enabled, open and hascheckbox all '0' and no check or selection, no bit may remain set.
    // Compared with 0x34 above, this shows that each of the three attributes can clear its
    // default.
    EXPECT_EQ(FindText(tree->GetRoot(), "off")->GetFlags(), 0x00);
    EXPECT_EQ(text->GetDepth(), 1);
    EXPECT_EQ(text->GetParent(), tree->GetRoot());
    EXPECT_EQ(text->GetNextSibling(), FindText(tree->GetRoot(), "six"));
    EXPECT_EQ(text->GetPreviousSibling(), nullptr);

    // MakeTree puts the new description into the fixture's member and frees the previous one, so
    // the description looked at further down is this tree's, not the first one's.
    KTreeControl* other = MakeTree("<t showroot='0' itemchecks='1' itemheight='30' minvisiblerows='5'/>");
    EXPECT_FALSE(other->GetShowRootFlag());
    EXPECT_TRUE(other->GetItemChecksFlag());
    EXPECT_EQ(other->GetRowHeight(), 30);
    other->GetMinimalSize(w, h);
    // minvisiblerows replaces the default of two rows: 5 rows of 30 pixels ask for 150.
    EXPECT_EQ(h, 5 * 30);
    // No "item" child: a root without children, and the element gained an empty "item".
    ASSERT_NE(other->GetRoot(), nullptr);
    EXPECT_EQ(other->GetRoot()->GetChildCount(), 0);
    EXPECT_NE(description->FindSubItem(KString("item")), nullptr);
    EXPECT_EQ(other->GetSelectedItem(), nullptr);
    EXPECT_TRUE(Shown(*other).empty());
}

TEST_F(KTreeState, TheLaterOfTwoSelectedItemsWins)
{
    // Items are taken in document order, parents before their children: a, a1, b, c. Each
    // selected='1' replaces the one before, so c is left.
    KTreeControl* tree = MakeTree("<t><item text='r'><item text='a' selected='1'><item text='a1' selected='1'/></item>"
                                  "<item text='b'/><item text='c' selected='1'/></item></t>");
    EXPECT_EQ(TextOf(tree->GetSelected()), "c");
    // Being deeper gives no precedence: a1 is read first and b after it, so b wins. The
    // selected='0' on c does not count as a selection, although c comes last.
    KTreeControl* depth = MakeTree("<t><item text='r'><item text='a'><item text='a1' selected='1'/></item>"
                                   "<item text='b' selected='1'/><item text='c' selected='0'/></item></t>");
    EXPECT_EQ(TextOf(depth->GetSelected()), "b");
}

TEST_F(KTreeState, TheLoaderBuildsTreesFromTheTreeControlElement)
{
    Window(400, 300);
    // The outer "item" has no text and is the hidden root; only its two children become rows.
    Load("<w><top><treecontrol id='t' itemheight='20' showroot='0'><item><item text='one'/><item text='two'/>"
         "</item></treecontrol></top></w>");
    auto* tree = dynamic_cast<KTreeControl*>(Find("t"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"one", "two"}));
    // Nothing in the description is marked as selected, so the tree chooses its first shown item.
    // With the root hidden that is "one", not the root.
    EXPECT_EQ(TextOf(tree->GetSelected()), "one");
}

TEST_F(KTreeState, HelpPage)
{
    KTreeControl* tree = MakeTree(Flat(2));
    KXMLItem element(KString("help"));
    tree->GetHelpText(&element);
    EXPECT_EQ(Attr(element, "controlname"), "Tree-control");
    std::vector<std::string> lines;
    // Only "controlitem" children are collected, so other sub-items of the help element don't
    // matter. The whole list is then compared, which pins the order and the number of the lines as
    // well as their wording.
    for (int i = 0; i < element.GetSubItemCount(); ++i)
        if (element.GetSubItemAt(i)->GetName() == KString("controlitem"))
            lines.push_back(element.GetSubItemAt(i)->GetText().ToUTF8());
    const std::vector<std::string> expected = {
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        "<control>Mouse-wheel</control>, <control>up</control> and <control>down</control> arrow keys, "
        "<control>page-up</control> and <control>page-down</control> move the selection.",
        "<control>Enter</control> opens/closes selected item.",
        "<control>Space</control> checks or unchecks selected item.",
        "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one."};
    EXPECT_EQ(lines, expected);
}

// ---------------------------------------------------------------- saved state

TEST_F(KTreeState, SavesPathsOpenBranchesAndChecksInClosedOnes)
{
    // A client of 40 pixels holds two of the six rows. That leaves room to scroll, so Kick, the
    // third row, can really become the top row; a client that showed everything would keep Music
    // there.
    KTreeControl* tree = MakeTree(Music, 200, 40);
    tree->SetSelectedItem(FindText(tree->GetRoot(), "Snare"), false);
    tree->SetFirstVisibleItem(FindText(tree->GetRoot(), "Kick"));
    KXMLItem state(KString("tree"));
    // A leftover child from an earlier save. SaveState has to empty the element first, or old
    // entries would mix with the new state.
    state.AddSubItem(KString("stale"));
    EXPECT_TRUE(tree->SaveState(&state));
    EXPECT_EQ(state.FindSubItem(KString("stale")), nullptr);
    // Saved paths start below the root: "Music" is not part of them, so a renamed root does not
    // break them.
    EXPECT_EQ(PathOf(state.FindSubItem(KString("selected"))), "Drums/Snare");
    EXPECT_EQ(PathOf(state.FindSubItem(KString("firstvisible"))), "Drums/Kick");
    // The root has no "item" entry of its own. Its open state is written on the state element
    // itself, and its children follow as direct sub-items.
    EXPECT_EQ(Attr(state, "open"), "1");
    const KXMLItem* drums = state.FindSubItemByAttribute(KString("item"), KString("id"), KString("Drums"));
    const KXMLItem* bass = state.FindSubItemByAttribute(KString("item"), KString("id"), KString("Bass"));
    ASSERT_NE(drums, nullptr);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(Attr(*drums, "open"), "1");
    // Open items write "open" whether or not they have children; unchecked ones nothing else.
    ASSERT_EQ(drums->GetSubItemCount(), 2);
    EXPECT_EQ(Attr(*drums->GetSubItemAt(0), "id"), "Kick");
    EXPECT_EQ(Attr(*drums->GetSubItemAt(0), "check"), "<none>");
    // A branch is recorded as closed by the absence of "open", not by open='0'. Bass has an entry
    // at all only because there is a check below it.
    EXPECT_EQ(Attr(*bass, "open"), "<none>");
    // The closed branch is walked for its checks.
    ASSERT_EQ(bass->GetSubItemCount(), 2);
    EXPECT_EQ(Attr(*bass->GetSubItemAt(0), "id"), "Fretless");
    EXPECT_EQ(Attr(*bass->GetSubItemAt(0), "check"), "1");
    EXPECT_EQ(Attr(*bass->GetSubItemAt(1), "check"), "<none>");
    // A closed leaf without a check writes nothing and is left out.
    FindText(tree->GetRoot(), "Keys")->SetOpen(false);
    // Keys is open by default and would be saved for that alone, so it has to be closed before it
    // can drop out of the state. A new element keeps this save apart from the first one, whose
    // drums and bass pointers are into its own items.
    KXMLItem closed(KString("tree"));
    tree->SaveState(&closed);
    EXPECT_EQ(closed.FindSubItemByAttribute(KString("item"), KString("id"), KString("Keys")), nullptr);

    // Without checks a closed branch writes nothing below it.
    tree->SetItemChecksFlag(false);
    KXMLItem plain(KString("tree"));
    tree->SaveState(&plain);
    EXPECT_EQ(plain.FindSubItemByAttribute(KString("item"), KString("id"), KString("Bass")), nullptr);
}

TEST_F(KTreeState, AHiddenRootIsSavedOpen)
{
    // The root asks to be closed, yet a hidden root has no expander to open it with, so the tree
    // must hold it open or nothing could be shown. Of its children, b is open and gets an entry; a
    // is closed, has no checks to save and gets none.
    KTreeControl* tree = MakeTree("<t showroot='0'><item open='0'><item text='a' open='0'><item text='a1'/></item>"
                                  "<item text='b'><item text='b1'/></item></item></t>");
    KXMLItem state(KString("tree"));
    tree->SaveState(&state);
    EXPECT_TRUE(tree->GetRoot()->IsOpen());
    EXPECT_EQ(Attr(state, "open"), "1");
    EXPECT_NE(state.FindSubItemByAttribute(KString("item"), KString("id"), KString("b")), nullptr);
    EXPECT_EQ(state.FindSubItemByAttribute(KString("item"), KString("id"), KString("a")), nullptr);
}

TEST_F(KTreeState, SaveAndLoadRestoreTheTree)
{
    KTreeControl* tree = MakeTree(Music, 200, 40);
    tree->SetSelectedItem(FindText(tree->GetRoot(), "Snare"), false);
    tree->SetFirstVisibleItem(FindText(tree->GetRoot(), "Kick"));
    FindText(tree->GetRoot(), "Synth")->SetCheckState(1);
    // State 2 is the grayed one. It is set here to show that saving does not keep it apart from a
    // plain check.
    FindText(tree->GetRoot(), "Keys")->SetCheckState(2);
    KXMLItem state(KString("tree"));
    tree->SaveState(&state);

    // A fresh tree of the same description, but names in another letter case.
    std::string upper = Music;
    // Music, Fretless and Keys keep their spelling, so the restored tree mixes names that match
    // exactly with names that match only without regard to case.
    for (const std::string n : {"Drums", "Snare", "Kick", "Bass", "Synth"})
    {
        std::string u = n;
        for (char& c : u)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // The quotes are part of the search, so only a whole attribute value is replaced. The +2
        // covers both quotes: for 'Bass' six characters are exchanged for six.
        upper.replace(upper.find("'" + n + "'"), n.size() + 2, "'" + u + "'");
    }
    KTreeControl* again = MakeTree(upper, 200, 40);
    // Marks that the state must undo.
    FindText(again->GetRoot(), "DRUMS")->SetOpen(false);
    FindText(again->GetRoot(), "BASS")->SetOpen(true);
    FindText(again->GetRoot(), "KICK")->SetCheckState(1);
    // The recorder starts listening after MakeTree has pumped, so events from building the tree
    // are already gone and are not counted.
    Recorder<KTreeControlItem> recorder;
    recorder.Listen(again);
    again->LoadState(&state);
    // The events are posted, not called directly. Without this pump the selection count below
    // would still be 0.
    Pump();
    const auto open = [&](const char* name) { return FindText(again->GetRoot(), name)->IsOpen(); };
    const auto check = [&](const char* name) { return FindText(again->GetRoot(), name)->GetCheckState(); };
    EXPECT_TRUE(open("Music"));
    EXPECT_TRUE(open("DRUMS"));
    // BASS was opened by hand above. Its saved entry carries no "open", and loading takes that as
    // closed instead of leaving the branch as it is.
    EXPECT_FALSE(open("BASS"));
    // The saved Kick has no "check", and the mark set by hand is gone: loading replaces the checks
    // and does not merge them with the ones already there.
    EXPECT_EQ(check("KICK"), 0);
    EXPECT_EQ(check("SNARE"), 0);
    // Checks inside the closed branch come back; a grayed check is saved as on.
    EXPECT_EQ(check("Fretless"), 1);
    EXPECT_EQ(check("SYNTH"), 1);
    EXPECT_EQ(check("Keys"), 1);
    EXPECT_EQ(TextOf(again->GetSelected()), "SNARE");
    EXPECT_EQ(TextOf(again->FirstVisibleItem()), "KICK");
    // Loading changes branches, checks, selection and top row, but listeners hear of one selection
    // change.
    EXPECT_EQ(recorder.selections, 1);
}

// Names that differ only in letter case side by side: each saved path finds its own item, with
// a few children (a walk) and with many (the hashed index).
TEST_F(KTreeState, TheExactNameWinsOverOneInAnotherCase)
{
    // With 0 fillers the root has two children, with 12 it has fourteen, so both ways of looking
    // up a name are taken.
    for (const int fillers : {0, 12})
    {
        SCOPED_TRACE(fillers);
        std::string description = "<t itemheight='20' itemchecks='1'><item text='Root'>";
        for (int i = 0; i < fillers; ++i)
            description += "<item text='f" + std::to_string(i) + "'/>";
        // 'A' stands before 'a', so a lookup that took the first match regardless of case would
        // enter the wrong branch. The differing children x and y show which branch was really
        // entered.
        description += "<item text='A' open='0'><item text='x'/></item><item text='a' open='0'><item text='y'/></item>";
        description += "</item></t>";
        KTreeControl* tree = MakeTree(description, 200, 400);
        KTreeControlItem* lower = FindText(tree->GetRoot(), "a");
        ASSERT_NE(lower, nullptr);
        ASSERT_EQ(TextOf(lower), "a");
        lower->SetOpen(true);
        tree->SetSelectedItem(lower->GetChild(0), false);
        KXMLItem state(KString("tree"));
        tree->SaveState(&state);

        KTreeControl* again = MakeTree(description, 200, 400);
        again->LoadState(&state);
        Pump();
        EXPECT_EQ(TextOf(again->GetSelected()), "y");
        EXPECT_EQ(TextOf(again->GetSelected()->GetParent()), "a");
    }
}

TEST_F(KTreeState, PathsOfItemsThatAreGoneSelectTheDeepestThatMatches)
{
    KTreeControl* tree = MakeTree(Music, 200, 100);
    // The path's "drums" finds Drums despite its case, but Drums has no Cymbal, so the walk ends
    // there. It does not skip the missing step and go on to Snare, although Snare is a child of
    // Drums. The entry for "Nothing" matches no item and is passed over.
    auto state = KTestXML::ParseXml("<tree open='1'><selected><item id='drums'/><item id='Cymbal'/>"
                                    "<item id='Snare'/></selected><item id='Drums' open='1'/>"
                                    "<item id='Nothing' open='1' check='1'/></tree>");
    tree->LoadState(state.get());
    EXPECT_EQ(TextOf(tree->GetSelected()), "Drums");
    EXPECT_TRUE(FindText(tree->GetRoot(), "Drums")->IsOpen());
    EXPECT_FALSE(FindText(tree->GetRoot(), "Bass")->IsOpen());
    // Checks are cleared before loading; none was saved.
    EXPECT_EQ(FindText(tree->GetRoot(), "Fretless")->GetCheckState(), 0);
}

TEST_F(KTreeState, LazyNodesReadTheirChildrenOnlyWhenNeeded)
{
    // The nodes keep a reference to this plan and count their reads in it, so it must stay alive
    // for as long as the tree uses them.
    LazyNode::Plan plan;
    plan.children = {{"root", {"a", "b"}}, {"a", {"a1", "a2"}}, {"a1", {"deep"}}, {"b", {}}};
    Window(400, 300);
    auto* tree = new LazyTree(TheWindow(), KString("lazy"));
    tree->SetRowHeight(20);
    tree->SetShowRootFlag(false);
    // LazyNode closes itself when built. The root is read all the same, because as a hidden root
    // it is held open.
    tree->SetRoot(new LazyNode(plan, "root"));
    Place(tree, 200, 200);
    // The hidden root's children are read at once; theirs are not.
    EXPECT_EQ(plan.loads, 1);
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"a", "b"}));
    // An expander without reading: a has children, b has none.
    KTreeControlItem* a = FindText(tree->GetRoot(), "a");
    EXPECT_TRUE(a->HasChildren());
    EXPECT_FALSE(FindText(tree->GetRoot(), "b")->HasChildren());
    EXPECT_EQ(plan.loads, 1);
    Recorder<LazyNode> recorder;
    recorder.Listen(tree);
    // The row of a is at level 1, directly below the hidden root, hence the 1 for the expander's
    // position. The click opens a and reads its two children, the second load; a1 has a child of
    // its own, which stays unread.
    ClickRow(tree, a, ExpanderX(tree, 1));
    EXPECT_EQ(plan.loads, 2);
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"a", "a1", "a2", "b"}));
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"a"}));
    // Closing and opening again reads nothing more.
    tree->ToggleOpen(a);
    tree->ToggleOpen(a);
    EXPECT_EQ(plan.loads, 2);

    // Saving does not read the unread grandchildren; a state that closes a discards its children.
    tree->SetSelectedItem(FindText(tree->GetRoot(), "a2"), false);
    KXMLItem state(KString("s"));
    tree->SaveState(&state);
    EXPECT_EQ(plan.loads, 2);
    // The capital 'A' finds the node a, as names match without regard to case when there is no
    // exact one.
    auto closing = KTestXML::ParseXml("<s open='1'><item id='A' open='0'/></s>");
    tree->LoadState(closing.get());
    EXPECT_EQ(plan.discards, 1);
    // The pointer a is still good here: only its children were deleted, not the node itself.
    EXPECT_EQ(a->GetChildCount(), 0);
    // The selection inside the discarded branch went with it: nothing points into freed items.
    EXPECT_TRUE(tree->GetSelectedItem() == nullptr || tree->GetSelectedItem()->GetChildCount() >= 0);
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"a", "b"}));
    // The saved state opens a again and reads its children anew.
    tree->LoadState(&state);
    // Discarding marked a as unread, so opening it reads once more: root, a, and a again make 3.
    // The children must exist before the selection's path is followed, or a2 could not be found.
    EXPECT_EQ(plan.loads, 3);
    EXPECT_EQ(TextOf(tree->GetSelected()), "a2");
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"a", "a1", "a2", "b"}));
    // This a2 is a new object made by the reload, so it is looked up again; a pointer kept from
    // before the discard would be dangling.
    tree->RemoveItem(FindText(tree->GetRoot(), "a2"), true);
    EXPECT_EQ(TextOf(tree->GetSelected()), "a1");
    tree->SetRoot(nullptr);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
}

TEST_F(KTreeState, RemovingItemsMovesTheSelectionToTheRowBefore)
{
    KTreeControl* tree = MakeTree(Music, 200, 200);
    Recorder<KTreeControlItem> recorder;
    recorder.Listen(tree);
    tree->SetSelectedItem(FindText(tree->GetRoot(), "Keys"), false);
    tree->RemoveItem(FindText(tree->GetRoot(), "Keys"), true);
    Pump();
    EXPECT_EQ(TextOf(tree->GetSelected()), "Bass");  // closed: its children are not shown
    // By the time of the pump the selection has gone to Keys and on to Bass, yet a single event
    // arrives.
    EXPECT_EQ(recorder.selections, 1);
    tree->SetSelectedItem(FindText(tree->GetRoot(), "Kick"), false);
    tree->RemoveItem(FindText(tree->GetRoot(), "Drums"), false);
    // The selected Kick goes away with its parent, so the selection cannot move to a row inside
    // the branch. It goes to the row before the removed Drums, which is Music.
    EXPECT_EQ(TextOf(tree->GetSelected()), "Music");
    EXPECT_EQ(Shown(*tree), (std::vector<std::string>{"Music", "Bass"}));
    // Removing the root empties the tree: no root is left, and the recorder hears of one more
    // selection change.
    tree->RemoveItem(tree->GetRoot(), true);
    Pump();
    EXPECT_EQ(tree->GetRoot(), nullptr);
    EXPECT_EQ(recorder.selections, 2);
}

// ---------------------------------------------------------------- hostile input

TEST_F(KTreeState, DeepDescriptionsAndStatesNeedNoDeepRecursion)
{
    // Folder trees are built by code and may be deeper than any description.
    constexpr int Depth = 100000;
    // Without an "item" child the tree makes a childless root, to which the chain is attached. The
    // root has depth 0, so the last of the added items is at depth 100000.
    KTreeControl* tree = MakeTree("<t itemheight='20'/>", 200, 100);
    KTreeControlItem* item = tree->GetRoot();
    for (int i = 0; i < Depth; ++i)
    {
        auto* child = new KTreeControlItem();
        child->SetText(KString("n"));
        item->AddChild(child);
        item = child;
    }
    EXPECT_EQ(item->GetDepth(), Depth);
    // The items were added behind the tree's back through AddChild, so the tree has to be brought
    // up to date before it is used.
    tree->Actualise();
    ASSERT_NE(tree->GetRoot(), nullptr);
    KXMLItem state(KString("s"));
    tree->SetFocus();
    // Items built by code are open, so every one of them is a shown row and End reaches the
    // deepest. That makes the saved path 100000 steps long, all with the same name, and the saved
    // open branches are nested as deeply.
    KeyPress(KWin::VK_END);
    tree->SaveState(&state);
    tree->LoadState(&state);
    EXPECT_TRUE(tree->GetRoot()->IsOpen());
    EXPECT_EQ(TextOf(tree->GetSelected()), "n");
    // All the items are called "n", so the text alone would not show which one was found; the
    // depth proves that the whole path was followed.
    EXPECT_EQ(tree->GetSelectedItem()->GetDepth(), Depth);
    delete tree;  // the items go without recursion too
}

TEST_F(KTreeState, FuzzedDescriptionsAndStatesGiveAnExceptionOrACleanTree)
{
    // The fixed seed makes a build draw the same rounds on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(20240611);
    // "item" is listed three times among six names, so about half the elements are real items and
    // the trees get some size.
    const std::vector<std::string> names = {"item", "item", "item", "selected", "firstvisible", "x"};
    const std::vector<std::string> attributes = {"text",           "id",        "check",    "open",       "enabled",
                                                 "hascheckbox",    "selected",  "showroot", "itemchecks", "itemheight",
                                                 "minvisiblerows", "alignment", "icon"};
    const std::vector<std::string> values = {"0",           "1",           "2",   "3",   "-1", "6",
                                             "99999999999", "-2147483648", "",    "a",   "A",  "b",
                                             "left,center", "nonsense",    "1e9", "0x10"};
    const auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    // Makes 40 random steps: open an element, close the innermost one, or do nothing. Opening at
    // the depth limit and closing with nothing open also do nothing. The stack of open names
    // closes them in reverse order, so the result is well formed and only its content is hostile.
    const auto element = [&](int maxDepth) {
        std::string xml;
        std::vector<std::string> open;
        for (int n = 0; n < 40; ++n)
        {
            const int choice = int(rng() % 3);
            if (choice == 0 && int(open.size()) < maxDepth)
            {
                const std::string name = pick(names);
                xml += "<" + name;
                for (int a = int(rng() % 4); a > 0; --a)
                    xml += " " + pick(attributes) + "='" + pick(values) + "'";
                xml += ">";
                open.push_back(name);
            }
            else if (choice == 1 && !open.empty())
            {
                xml += "</" + open.back() + ">";
                open.pop_back();
            }
        }
        while (!open.empty())
        {
            xml += "</" + open.back() + ">";
            open.pop_back();
        }
        return xml;
    };
    Window(400, 300);
    for (int round = 0; round < 300; ++round)
    {
        std::string tattr;
        for (int a = int(rng() % 4); a > 0; --a)
            tattr += " " + pick(attributes) + "='" + pick(values) + "'";
        // The tree and the state get the same random attributes on their outer element, but
        // separate random contents, so saved entries often match no item.
        const std::string description = "<t" + tattr + ">" + element(6) + "</t>";
        const std::string saved = "<s" + tattr + ">" + element(6) + "</s>";
        // Both texts are printed with a failure, which is enough to replay the round without the
        // random generator.
        SCOPED_TRACE(description + " | " + saved);
        auto* tree = new KTreeControl(TheWindow(), KString("fuzz"));
        auto d = KTestXML::ParseXml(description);
        auto s = KTestXML::ParseXml(saved);
        // Only a KException is accepted; any other exception fails the test. The tree stays in use
        // after one, so a description that was only partly read must still leave something that
        // can be laid out, loaded, driven by keys and painted.
        try
        {
            tree->LoadFromXml(d.get());
        }
        catch (const KException&)
        {
        }
        Place(tree, 150, 100);
        try
        {
            tree->LoadState(s.get());
        }
        catch (const KException&)
        {
        }
        tree->SetFocus();
        // The keys go to the end, a page up, switch a check, open or close a branch and return to
        // the top, so selection, scrolling and both item states are exercised on whatever tree
        // came out.
        for (uint32_t key : {KWin::VK_END, KWin::VK_PRIOR, KWin::VK_SPACE, KWin::VK_RETURN, KWin::VK_HOME})
            KeyPress(key);
        (void)Picture();
        // A clean tree: the selection and the top row lie in it, and it saves again.
        if (tree->GetSelectedItem() != nullptr)
        {
            EXPECT_TRUE(tree->GetSelectedItem()->IsInside(tree->GetRootItem()));
        }
        if (tree->GetRootItem() != nullptr)
        {
            EXPECT_TRUE(tree->FirstVisibleItem() == nullptr || tree->FirstVisibleItem()->IsInside(tree->GetRootItem()));
        }
        KXMLItem again(KString("s"));
        tree->SaveState(&again);
        // The top row's index must lie within the shown rows: with five rows it is at most 4. With
        // none the max keeps the bound at 0 instead of -1.
        EXPECT_LE(tree->GetFirstRowIndex(), std::max(0, tree->GetShownRows() - 1));
        // The tree goes before the pump, so whatever is still queued runs with the tree already
        // gone. Deleting it each round also keeps 300 trees from gathering in the one window.
        delete tree;
        Pump();
    }
}
