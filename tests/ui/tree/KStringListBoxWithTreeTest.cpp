// The string list with tree: folders made from the entries' name parts (found again without
// regard to case), the tree and list view only while folders exist, the rows following the tree's
// selection, selecting by value, and the modal window (double click, OK, Cancel); name parts and
// saved states from outside are fuzzed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestModalScript.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "platform/window/KWinSystem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KSplitter.h"
#include "ui/lists/KStringListBoxWithTree.h"
#include "ui/window/KWindows.h"

namespace
{
using Parts = std::vector<std::string>;

// Turns one entry's parts into the control's list type, keeping their order and any empty part.
// The last part becomes the entry's name and the ones before it its folders, so an empty vector
// yields an empty list, which adds no entry.
KStringList ListOf(const Parts& parts)
{
    KStringList list;
    for (const std::string& p : parts)
        list.Add(KString::FromUTF8(p));
    return list;
}

// A parameter's full name split the way the parameter selector splits it.
KStringList SplitName(const std::string& name)
{
    KStringList list;
    // Only a hyphen with a space on both sides separates: "Band 1 - Gain" gives "Band 1" and
    // "Gain", thus one folder, while "Gain" stays a single part and needs none.
    KString::FromUTF8(name).SplitByText(KString(" - "), list);
    return list;
}

// A null item gets a readable text, so a lookup that found nothing shows up in a failed comparison
// and is not dereferenced.
std::string TextOf(const KTreeControlItem* item) { return item != nullptr ? item->GetText().ToUTF8() : "<none>"; }

// "Global(A(B),C)": an item with its children, in display order.
std::string Shape(const KTreeControlItem* item)
{
    std::string text = TextOf(item);
    // A leaf returns its bare text, so a tree without folders reads "Global" and not "Global()".
    if (item->GetChildCount() == 0)
        return text;
    text += "(";
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
        text += (i > 0 ? "," : "") + Shape(item->GetChild(i));
    return text + ")";
}

// "A/B" from the root down to the item, the root left out.
std::string PathOf(const KTreeControlItem* item)
{
    std::string path;
    // Climbs to the root, putting each text in front of what was gathered below it. The item
    // without a parent ends the loop before its text is taken, so the root gives "", as does a
    // null item.
    for (; item != nullptr && item->GetParent() != nullptr; item = item->GetParent())
        path = TextOf(item) + (path.empty() ? "" : "/") + path;
    return path;
}

std::string Lower(std::string text)
{
    // The byte goes in as unsigned char because std::tolower is undefined for negative values,
    // which UTF-8 bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Joins the names of the shown rows with single spaces, in row order. A single row with an empty
// name reads "", the same as no rows, so a test that must tell the two apart has to look at the
// count.
std::string Rows(const KStringListBoxWithTree& control)
{
    std::string text;
    for (const KStringListBoxItem* item : control.GetShownItems())
        text += (text.empty() ? "" : " ") + item->GetText().ToUTF8();
    return text;
}

// The folder item at "A/B" (texts compared exactly), the root for "".
KTreeControlItem* FolderAt(KTreeControlItem* root, const std::string& path)
{
    KTreeControlItem* item = root;
    size_t start = 0;
    // An empty path skips the loop and leaves the root. A level without a match makes the item
    // null, which ends the walk and is what the caller gets.
    while (item != nullptr && start < path.size())
    {
        // The last name has no slash after it, so find gives npos and min cuts that to the path's
        // length. For "A/B" the first round takes "A" and sets start to 2, the second takes "B"
        // and sets start to 4, which ends the loop.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        KTreeControlItem* next = nullptr;
        // The test on next stops at the first child that matches, so the earlier of two equal
        // texts would be taken.
        for (int32_t i = 0; i < item->GetChildCount() && next == nullptr; ++i)
            if (TextOf(item->GetChild(i)) == name)
                next = item->GetChild(i);
        item = next;
        start = end + 1;
    }
    return item;
}
}  // namespace

// Base for the tests of the bare control: Make builds it in a window, RowsOf drives the tree's
// selection, and the helpers above turn tree and rows into text that can be compared in one line.
class KStringListWithTree : public KTestWidgets::Fixture
{
protected:
    // The control filling a window of its own, each entry added as its parts with the value.
    KStringListBoxWithTree* Make(const std::vector<std::pair<Parts, int32_t>>& entries, bool layOut = true)
    {
        KWindow* window = Window(640, 400);
        auto* control = new KStringListBoxWithTree(window, KString("strtree"), KString("Global"));
        {
            // The exclusive lock covers just the change of the control tree. The braces end it
            // before entries are added and the layout runs.
            KControl::TreeLock lock(window, KControl::TreeLockExclusive);
            window->SetClientControl(control);
        }
        for (const auto& [parts, value] : entries)
            control->AddEntry(ListOf(parts), value);
        // The choice between the single list and the tree is made at layout, so the tests that
        // look at visible controls need this step. Passing false lets a test check folders and
        // entries first and lay out later.
        if (layOut)
            Relayout();
        return control;
    }
    // The rows the folder at the path shows once the tree selects it.
    std::string RowsOf(KStringListBoxWithTree* control, const std::string& path)
    {
        // Starts at the root item, so "" stands for the root's own rows.
        KTreeControlItem* folder = FolderAt(control->GetTree()->GetRootItem(), path);
        EXPECT_NE(folder, nullptr) << path;
        // The EXPECT above does not leave the function, and an ASSERT cannot be used in one that
        // returns a value. This return keeps the null folder from reaching the tree.
        if (folder == nullptr)
            return "<no folder>";
        // The selection is set from code and no messages are pumped here, so Actualise has to run
        // before the rows are read; otherwise they could still be those of the folder selected
        // before.
        control->GetTree()->SetSelectedItem(folder, false);
        control->Actualise();
        return Rows(*control);
    }
};

TEST_F(KStringListWithTree, FolderPathsAreFoundAgainWithoutRegardToCase)
{
    // The two paths differ only in case. The second entry joins the folders the first one made,
    // and these keep the spelling of their first use.
    KStringListBoxWithTree* control = Make({{{"A", "B", "x"}, 1}, {{"a", "b", "y"}, 2}});
    EXPECT_EQ(Shape(control->GetTree()->GetRootItem()), "Global(A(B))");
    // A and A/B are the two folders; the root is not counted.
    EXPECT_EQ(control->GetFolderCount(), 2);
    EXPECT_EQ(RowsOf(control, "A/B"), "x y");
    // A holds only the folder B. Rows come from the selected folder itself and not from the
    // folders below it.
    EXPECT_EQ(RowsOf(control, "A"), "");
    // A path given to FindFolder has "#" between its folder names and matches in any case.
    EXPECT_EQ(control->FindFolder(KString("a#B")), FolderAt(control->GetTree()->GetRootItem(), "A/B"));
}

TEST_F(KStringListWithTree, FoldersFollowTheNameParts)
{
    // For {B,x}, {A,y}, {b,z}, {w} the tree is "Global(B,A)": "b" finds B again, A comes second
    // because it was used second, and w stays at the root. The "#" and backslash cases guard the
    // path key: parts "A\" and "B" joined plainly would give "A\#B", the same text as the single
    // part of that name, yet they must stay separate folders.
    const struct
    {
        const char* name;
        std::vector<std::pair<Parts, int32_t>> entries;
        const char* shape;
        std::vector<std::pair<const char*, const char*>> rows;  // folder path, its rows
    } cases[] = {
        {"names only", {{{"x"}, 1}, {{"y"}, 2}}, "Global", {{"", "x y"}}},
        {"no parts add nothing", {{{}, 1}, {{"x"}, 2}}, "Global", {{"", "x"}}},
        {"folders in the order of first use",
         {{{"B", "x"}, 1}, {{"A", "y"}, 2}, {{"b", "z"}, 3}, {{"w"}, 4}},
         "Global(B,A)",
         {{"", "w"}, {"B", "x z"}, {"A", "y"}}},
        {"a deeper path below a known folder",
         {{{"A", "x"}, 1}, {{"a", "B", "C", "y"}, 2}, {{"A", "b", "z"}, 3}},
         "Global(A(B(C)))",
         {{"A", "x"}, {"A/B", "z"}, {"A/B/C", "y"}}},
        {"the same name in two folders",
         {{{"A", "Gain"}, 1}, {{"B", "Gain"}, 2}},
         "Global(A,B)",
         {{"A", "Gain"}, {"B", "Gain"}}},
        {"a \"#\" inside a part names no deeper folder",
         {{{"A#B", "x"}, 1}, {{"A", "B", "y"}, 2}, {{"a#b", "z"}, 3}},
         "Global(A#B,A(B))",
         {{"A#B", "x z"}, {"A/B", "y"}}},
        {"escapes inside parts stay apart",
         {{{"A\\", "B", "x"}, 1}, {{"A", "\\B", "y"}, 2}, {{"A\\#B", "z"}, 3}},
         "Global(A\\(B),A(\\B),A\\#B)",
         {{"A\\/B", "x"}, {"A/\\B", "y"}, {"A\\#B", "z"}}},
        {"empty folder parts are left out",
         {{{"", "x"}, 1}, {{"", "B", "y"}, 2}, {{"A", "", "z"}, 3}, {{"B", "w"}, 4}},
         "Global(B,A)",
         {{"", "x"}, {"B", "y w"}, {"A", "z"}}},
        {"an empty entry name is an entry", {{{"A", ""}, 1}}, "Global(A)", {{"A", ""}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KStringListBoxWithTree* control = Make(c.entries);
        // The whole tree is compared as one text, so a folder too many, a wrong order or a changed
        // spelling fails here, before the rows are looked at.
        EXPECT_EQ(Shape(control->GetTree()->GetRootItem()), c.shape);
        for (const auto& [path, rows] : c.rows)
            EXPECT_EQ(RowsOf(control, path), rows) << "folder '" << path << "'";
        // The control pointer must not be used from here on. Pumping lets pending messages run out
        // before the next case makes its window.
        windowsMade.clear();
        Pump();
    }
}

TEST_F(KStringListWithTree, NewFoldersAndRowsHaveTheirFlags)
{
    KStringListBoxWithTree* control = Make({{{"A", "B", "x"}, 7}});
    const KTreeControlItem* a = FolderAt(control->GetTree()->GetRootItem(), "A");
    const KTreeControlItem* b = FolderAt(control->GetTree()->GetRootItem(), "A/B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetFlags(), 0x34);
    EXPECT_EQ(b->GetFlags(), 0x34);
    // B lies two steps below the root, with A between them.
    EXPECT_EQ(b->GetDepth(), 2);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(b->GetOwnContent()->textFormat, KContentDataRef::ValueDisplayWord);
    EXPECT_EQ(control->GetTree()->GetRootItem()->GetOwnContent()->textFormat, KContentDataRef::ValueDisplayWord);
    EXPECT_TRUE(control->GetTree()->GetShowRootFlag());
    // Called for its effect only: selecting the folder creates the row that the checks below
    // examine.
    RowsOf(control, "A/B");
    // An ASSERT, because the next statement takes the first row without looking.
    ASSERT_EQ(control->GetShownItems().Count(), 1);
    const KStringListBoxItem* row = control->GetShownItems()[0];
    EXPECT_EQ(row->GetFlags(), 0x24);
    ASSERT_NE(KStringListBoxWithTree::EntryOf(row), nullptr);
    EXPECT_EQ(KStringListBoxWithTree::EntryOf(row)->value, 7);
    // The row only refers to its entry. Rows are replaced when the folder changes, while the entry
    // must live on to be shown again.
    EXPECT_FALSE(row->attachment.OwnsObject());
    // Both lists show the one list of rows and own none of it.
    EXPECT_EQ(control->GetList()->GetItemList(), &control->GetShownItems());
    EXPECT_EQ(control->GetSingleList()->GetItemList(), &control->GetShownItems());
    EXPECT_FALSE(control->GetList()->GetOwnsItemsFlag());
    EXPECT_FALSE(control->GetSingleList()->GetOwnsItemsFlag());
}

TEST_F(KStringListWithTree, NamesWithoutFoldersShowOnePlainList)
{
    KStringListBoxWithTree* control = Make({{{"Gain"}, 10}, {{"Mix"}, 11}, {{"Output"}, 12}});
    EXPECT_FALSE(control->HasFolders());
    EXPECT_TRUE(control->GetSingleList()->IsReallyVisible());
    EXPECT_FALSE(control->GetSplitter()->IsReallyVisible());
    EXPECT_EQ(control->GetClientControl(), control->GetSingleList());
    EXPECT_EQ(control->GetShownList(), control->GetSingleList());
    // The tree has not chosen a folder while it was never shown: the root's entries are all.
    EXPECT_EQ(Rows(*control), "Gain Mix Output");
    EXPECT_EQ(control->GetSingleList()->GetItemCount(), 3);
    // Nothing was selected by the test, so the first row is current and its value 10 is read.
    EXPECT_EQ(control->GetSelectedValue(), 10);
    // The list the user sees is the one that shows them.
    EXPECT_GT(control->GetSingleList()->GetEffectiveWidth(), 300);
}

TEST_F(KStringListWithTree, OneFolderSwitchesToTheTreeAtTheNextLayout)
{
    KStringListBoxWithTree* control = Make({{{"Gain"}, 1}, {{"Mix"}, 2}});
    // Makes sure the plain list was in use, so that the checks below prove a switch and not the
    // state from the start.
    ASSERT_EQ(control->GetClientControl(), control->GetSingleList());
    control->AddEntry(SplitName("Band 1 - Gain"), 3);
    // The switch is expected from this layout; adding the entry alone is not relied on to exchange
    // the client control.
    Relayout();
    EXPECT_TRUE(control->HasFolders());
    EXPECT_TRUE(control->GetSplitter()->IsReallyVisible());
    EXPECT_FALSE(control->GetSingleList()->IsReallyVisible());
    EXPECT_EQ(control->GetClientControl(), control->GetSplitter());
    // GetShownList changes along with the client control, so code that asks for it must not keep
    // the old pointer across a layout.
    EXPECT_EQ(control->GetShownList(), control->GetList());
    // The tree selected its root by default: the entries without folder appear under it.
    EXPECT_EQ(control->GetTree()->GetSelectedItem(), control->GetTree()->GetRootItem());
    EXPECT_EQ(Rows(*control), "Gain Mix");
    EXPECT_EQ(control->GetList()->GetItemCount(), 2);
    EXPECT_EQ(Shape(control->GetTree()->GetRootItem()), "Global(Band 1)");
}

TEST_F(KStringListWithTree, TheRowsFollowAClickInTheTree)
{
    KStringListBoxWithTree* control =
        Make({{{"Output"}, 0}, {{"Band 1", "Gain"}, 1}, {{"Band 1", "Frequency"}, 2}, {{"Band 2", "Gain"}, 3}});
    KTreeControl* tree = control->GetTree();
    // The root is selected to begin with, so the first click really has to change the folder.
    ASSERT_EQ(Rows(*control), "Output");
    const struct
    {
        const char* folder;
        const char* rows;
    } steps[] = {{"Band 1", "Gain Frequency"}, {"Band 2", "Gain"}, {"", "Output"}};
    // The steps end at the root, which also covers the way back from a folder to the entries
    // without one.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.folder);
        const KTreeControlItem* folder = FolderAt(tree->GetRootItem(), step.folder);
        // The rectangle is relative to the tree, hence the tree's position in the window is added
        // for the click. An empty one would mean that the item is not on display and cannot be
        // hit.
        const KRect r = tree->GetItemRect(folder);
        ASSERT_FALSE(r.IsEmpty());
        Click(tree->GetWindowPositionX() + r.left + 60, tree->GetWindowPositionY() + (r.top + r.bottom) / 2);
        headless->AdvanceTime(1000);  // no double click with the next step
        EXPECT_EQ(tree->GetSelectedItem(), folder);
        EXPECT_EQ(Rows(*control), step.rows);
        // The visible list must have taken over the new number of rows, not only the shared row
        // list.
        EXPECT_EQ(control->GetList()->GetItemCount(), control->GetShownItems().Count());
    }
}

TEST_F(KStringListWithTree, SelectingAValueShowsItsFolderAndMakesItsRowCurrent)
{
    // Value 3 belongs to two entries and the name Gain occurs twice in Band 2, which is what the
    // last two cases rely on.
    KStringListBoxWithTree* control = Make({{{"Output"}, 0},
                                            {{"Band 1", "Gain"}, 1},
                                            {{"Band 1", "Frequency"}, 2},
                                            {{"Band 2", "Gain"}, 3},
                                            {{"Band 2", "Gain"}, 4},
                                            {{"Band 2", "Q"}, 3}});
    const struct
    {
        int32_t value;
        const char* folder;
        int32_t row;
        const char* rows;
    } cases[] = {
        {2, "Band 1", 1, "Gain Frequency"},
        {0, "", 0, "Output"},
        {1, "Band 1", 0, "Gain Frequency"},
        // The first entry of a value wins; of two names alike the value tells them apart.
        {3, "Band 2", 0, "Gain Gain Q"},
        {4, "Band 2", 1, "Gain Gain Q"},
    };
    // The cases run on one control, each starting from the selection the one before left behind.
    // The checks after the loop expect the state of the last case, so a case added at the end
    // changes them too.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The result is the row within the entry's folder, not the entry's index: value 2 is the
        // third entry added but row 1 of Band 1.
        EXPECT_EQ(control->SelectValue(c.value), c.row);
        EXPECT_EQ(PathOf(control->GetTree()->GetSelectedItem()), c.folder);
        EXPECT_EQ(Rows(*control), c.rows);
        EXPECT_EQ(control->GetList()->GetCurrentIndex(), c.row);
        // The hidden single list gets the same current row as the visible one, since both show the
        // same rows.
        EXPECT_EQ(control->GetSingleList()->GetCurrentIndex(), c.row);
        EXPECT_EQ(control->GetSelectedValue(), c.value);
    }
    Pump();
    // Selecting by value posts no selection event that would rebuild the rows afterwards.
    EXPECT_EQ(control->GetList()->GetCurrentIndex(), 1);
    EXPECT_EQ(control->GetSelectedValue(), 4);
}

TEST_F(KStringListWithTree, AnUnknownValueRaisesAndChangesNothing)
{
    KStringListBoxWithTree* control = Make({{{"A", "x"}, 1}, {{"y"}, 2}});
    // Moves the selection away from the default root first; a failed call that fell back to the
    // root would otherwise go unnoticed.
    control->SelectValue(1);
    KTestExceptions::ExpectException([&] { control->SelectValue(99); }, "Unknown item to set.", 0);
    EXPECT_EQ(PathOf(control->GetTree()->GetSelectedItem()), "A");
    EXPECT_EQ(control->GetSelectedValue(), 1);
}

TEST_F(KStringListWithTree, NoCurrentRowReadsZero)
{
    // A folder holding only folders shows no rows; an empty control has none at all.
    KStringListBoxWithTree* control = Make({{{"A", "B", "x"}, 5}});
    RowsOf(control, "A");
    EXPECT_EQ(control->GetShownItems().Count(), 0);
    // Zero stands for no current row, although the only entry has the value 5. As 0 can also be an
    // entry's own value, it does not by itself prove that nothing is selected.
    EXPECT_EQ(control->GetSelectedValue(), 0);
    windowsMade.clear();
    KStringListBoxWithTree* empty = Make({});
    EXPECT_EQ(empty->GetSelectedValue(), 0);
    // The 0 just read is no value that can be selected: without an entry carrying it, the call
    // raises like for any unknown value.
    KTestExceptions::ExpectException([&] { empty->SelectValue(0); }, "Unknown item to set.", 0);
}

// Random name parts from a small alphabet that provokes case twins, separators, escapes and
// empty parts: every entry lands in the folder of its non-empty parts (compared without regard
// to case), each such path is one folder, and every value selects its first entry.
TEST_F(KStringListWithTree, RandomNamePartsKeepOneFolderPerPath)
{
    // The last piece is a small e with acute accent as two UTF-8 bytes. Its capital is left out
    // because Lower works byte by byte and could not fold it.
    const char* const pieces[] = {"a", "A", "b", "B", "#", "\\", "", " - ", "\xc3\xa9"};
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // The sequence of mt19937 is fixed by the standard, and plain remainders are used in place
        // of the library's distributions, so a seed gives the same entries everywhere.
        std::mt19937 rng(seed);
        std::vector<std::pair<Parts, int32_t>> entries;
        std::map<int32_t, size_t> firstOfValue;
        std::set<std::string> paths;  // every non-empty prefix, in lower case
        for (int n = 0; n < 300; ++n)
        {
            Parts parts;
            // From 0 to 4 parts. An entry with none is kept in the test's list although the
            // control adds nothing for it, which is why the two are counted differently below.
            const int count = int(rng() % 5);
            for (int p = 0; p < count; ++p)
            {
                std::string part;
                // Joins 0 to 2 pieces, so a part can be empty either way: with no piece at all or
                // with the empty one.
                for (int k = int(rng() % 3); k > 0; --k)
                    part += pieces[rng() % std::size(pieces)];
                parts.push_back(part);
            }
            // Values run from -100 to 99. With 300 entries for 200 values some must repeat, which
            // exercises the rule that the first entry wins.
            const int32_t value = int32_t(rng() % 200) - 100;
            entries.push_back({parts, value});
            if (count == 0)
                continue;
            // emplace leaves an existing key alone, so the index of the first entry with this
            // value stays. It counts in the test's list, entries without parts included.
            firstOfValue.emplace(value, entries.size() - 1);
            std::string prefix;
            // Stops before the last part, which is the entry's name and makes no folder.
            for (int p = 0; p + 1 < count; ++p)
                if (!parts[size_t(p)].empty())
                {
                    // The joining byte 1 occurs in none of the pieces, so different paths cannot
                    // give the same text, as they could with "#". Parts a, empty, B, x add two
                    // paths: "a", and "a" with "b" below it.
                    prefix += (prefix.empty() ? "" : "\x01") + Lower(parts[size_t(p)]);
                    paths.insert(prefix);
                }
        }
        // Not laid out yet: folders and entries must be complete as soon as they have been added.
        KStringListBoxWithTree* control = Make(entries, false);
        // Every folder is one distinct lower-case prefix, so a doubled or a missing folder changes
        // the count.
        EXPECT_EQ(control->GetFolderCount(), int32_t(paths.size()));
        int32_t added = 0;
        for (const auto& [parts, value] : entries)
        {
            if (parts.empty())
                continue;
            // The control's index moves on only for entries with parts: after an empty list, {x}
            // is the control's entry 0 though it is number 1 in the test's list.
            const KStringListBoxWithTree::Entry* entry = control->GetEntry(added++);
            std::string expected, got;
            for (size_t p = 0; p + 1 < parts.size(); ++p)
                if (!parts[p].empty())
                    expected += (expected.empty() ? "" : "\x01") + Lower(parts[p]);
            // Rebuilds the path from the entry's folder up to the root, so the links to the
            // parents are checked and not just the folder's own text.
            for (const KTreeControlItem* f = entry->folder; f->GetParent() != nullptr; f = f->GetParent())
                got = Lower(TextOf(f)) + (got.empty() ? "" : "\x01") + got;
            ASSERT_EQ(got, expected);
            // The name is compared exactly: case folding and the dropping of empty parts apply to
            // folders only.
            ASSERT_EQ(entry->name.ToUTF8(), parts.back());
            ASSERT_EQ(entry->value, value);
        }
        EXPECT_EQ(control->GetEntryCount(), added);
        Relayout();
        for (const auto& [value, index] : firstOfValue)
        {
            control->SelectValue(value);
            ASSERT_EQ(control->GetSelectedValue(), value);
            // Asks for the shown list because a set of entries may or may not have produced
            // folders.
            const int32_t row = control->GetShownList()->GetCurrentIndex();
            // Comparing values alone would accept a later entry with the same value, so the entry
            // itself is compared. The lambda turns the test's index into the control's by counting
            // the entries with parts before it: index 4 with one empty list ahead of it gives 3.
            ASSERT_EQ(KStringListBoxWithTree::EntryOf(control->GetShownItems()[row]), control->GetEntry([&] {
                int32_t i = 0;
                for (size_t k = 0; k < index; ++k)
                    i += entries[k].first.empty() ? 0 : 1;
                return i;
            }()));
        }
        windowsMade.clear();
        Pump();
    }
}

// States from a damaged or hostile window-state file reach the tree, both lists and the splitter:
// the control keeps its rows in step with the tree, reads a value of a shown entry or 0, paints.
TEST_F(KStringListWithTree, HostileStatesLeaveTheRowsInStepWithTheTree)
{
    // The values 1 to 5 are the range checked at the end of the loop, and the two entries named w
    // share a folder, so "w w" is a valid text for its rows.
    const std::vector<std::pair<Parts, int32_t>> entries = {
        {{"x"}, 1}, {{"A", "y"}, 2}, {{"A", "B", "z"}, 3}, {{"C", "w"}, 4}, {{"C", "w"}, 5}};
    // The written states mix unknown and missing ids, sizes that are huge or no number, and row
    // indexes that are negative or far too large. The splitter holds the tree and one list; the
    // single list's state stands beside it.
    std::vector<std::string> states = {
        "<s><splitter><tree><selected><item id='a'/><item id='b'/></selected><firstvisible><item id='c'/>"
        "</firstvisible><item id='A' open='0'/></tree><list selected='1'/></splitter></s>",
        "<s><splitter row0='-1e308' columns0='nan' columns1='99999999999999999999'><tree><selected><item id='nowhere'/>"
        "</selected></tree><list selected='-5'><VScrollBar pos='99999' pagesize='-3'/></list></splitter>"
        "<listsingle selected='2147483647'/></s>",
        "<s><splitter><tree><selected><item/><item id=''/></selected><item id='C'><item id='w' open='1' check='7'/>"
        "</item></tree></splitter><listsingle selected='w'/></s>",
    };
    std::mt19937 rng(7);
    // These names go into the XML attributes as they are, so none may contain a quote, an
    // ampersand or an angle bracket.
    const char* const names[] = {"A", "a", "B", "C", "c", "y", "", "nowhere", "Global"};
    for (int n = 0; n < 40; ++n)
    {
        // The cast lets the sizes cover the whole signed range, negative ones included.
        std::string xml = "<s><splitter row0='" + std::to_string(int32_t(rng())) + "' columns0='" +
                          std::to_string(int32_t(rng())) + "'><tree><selected>";
        for (int k = int(rng() % 4); k > 0; --k)
            xml += std::string("<item id='") + names[rng() % std::size(names)] + "'/>";
        xml +=
            "</selected><firstvisible><item id='" + std::string(names[rng() % std::size(names)]) + "'/></firstvisible>";
        // Up to three items, with an open value of -1, 0 or 1. Names may repeat, so one folder can
        // be given two different states.
        for (int k = int(rng() % 4); k > 0; --k)
            xml += std::string("<item id='") + names[rng() % std::size(names)] + "' open='" +
                   std::to_string(int(rng() % 3) - 1) + "'/>";
        // The list in the splitter gets any 32-bit index, while the single list gets -3 to 5,
        // close to the valid rows, where an error by one would show.
        xml += "</tree><list selected='" + std::to_string(int32_t(rng())) + "'/></splitter><listsingle selected='" +
               std::to_string(int32_t(rng() % 9) - 3) + "'/></s>";
        states.push_back(xml);
    }
    for (const std::string& xml : states)
    {
        SCOPED_TRACE(xml);
        KStringListBoxWithTree* control = Make(entries);
        std::unique_ptr<KXMLItem> state = KTestXML::ParseXml(xml);
        ASSERT_NE(state, nullptr);
        control->LoadState(state.get());
        Relayout();
        const KTreeControlItem* folder = control->GetTree()->GetSelectedItem();
        // Whatever the state names, some item must be selected afterwards; the comparison below
        // depends on it.
        ASSERT_NE(folder, nullptr);
        std::string rows;
        // Works out the expected rows from the entries' folders, apart from the control's own row
        // list, so rows left over from the earlier selection are noticed.
        for (int32_t i = 0; i < control->GetEntryCount(); ++i)
            if (control->GetEntry(i)->folder == folder)
                rows += (rows.empty() ? "" : " ") + control->GetEntry(i)->name.ToUTF8();
        EXPECT_EQ(Rows(*control), rows);
        const int32_t value = control->GetSelectedValue();
        // The bounds come from the entries at the top of the test and must change with them.
        EXPECT_TRUE(value == 0 || (value >= 1 && value <= 5)) << value;
        KBitmap picture = Picture();
        EXPECT_GT(picture.GetWidth(), 0);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(KStringListWithTree, SavedStateBringsTheFolderAndItsRowsBack)
{
    const std::vector<std::pair<Parts, int32_t>> entries = {{{"x"}, 1}, {{"A", "y"}, 2}, {{"A", "B", "z"}, 3}};
    KStringListBoxWithTree* control = Make(entries);
    // Selects in the deepest folder, far from the default root, so that loading has something to
    // restore.
    control->SelectValue(3);
    KXMLItem state(KString("s"));
    control->SaveState(&state);
    windowsMade.clear();
    Pump();

    KStringListBoxWithTree* again = Make(entries);
    // The new control starts at the root, which proves that the folder found below comes from the
    // loaded state.
    ASSERT_EQ(Rows(*again), "x");
    again->LoadState(&state);
    // Only pending messages are run here, with no layout forced: that must be enough to bring the
    // rows into step with the restored folder.
    Pump();
    EXPECT_EQ(PathOf(again->GetTree()->GetSelectedItem()), "A/B");
    EXPECT_EQ(Rows(*again), "z");
}

// ---------------------------------------------------------------- the window

class KStringListWithTreeWindow : public KStringListWithTree
{
protected:
    void SetUp() override
    {
        // Comes first because the script below is built from the base fixture's system and
        // headless objects.
        KStringListWithTree::SetUp();
        // Before the windows: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        main = Window(900, 700);
        script->SetAnchor(main);
    }
    void TearDown() override
    {
        // Released while the system and headless objects it was given are still there; the base
        // class ends them only afterwards.
        script.reset();
        KStringListWithTree::TearDown();
    }

    // Returns a window that is filled but not shown, owned by the caller. Whether it will have a
    // tree depends on the separator occurring in at least one name.
    std::unique_ptr<KStringListBoxWithTreeWindow> MakeWindow(const std::vector<std::pair<std::string, int32_t>>& names)
    {
        auto window = std::make_unique<KStringListBoxWithTreeWindow>(KString("ParameterSelector"),
                                                                     KString("Select parameter"), KString("Global"));
        for (const auto& [name, value] : names)
            window->AddEntry(SplitName(name), value);
        // Each test starts without what an earlier window saved (its place, its focus).
        std::filesystem::remove(std::filesystem::path(window->GetStateFileName().ToUTF8()));
        return window;
    }
    // Being shown is not enough: the steps work out their click points from control positions,
    // which are valid only after the layout.
    static bool IsOpen(KStringListBoxWithTreeWindow* window)
    {
        return window->GetShownFlag() && window->GetLaidOutFlag();
    }
    // Runs the steps inside the window's modal loop; whatever is still open then gets WM_CLOSE.
    int32_t Run(KStringListBoxWithTreeWindow* window, std::vector<std::function<void()>> steps)
    {
        // A window takes no pointer input for a moment after it opened.
        steps.insert(steps.begin(), [this] { headless->AdvanceTime(500); });
        // The script has to be started before ShowModal, which does not return until the window
        // has closed.
        script->Start(
            std::move(steps),
            [this, window] {
                // A window that the steps already closed keeps its own result. The message is
                // posted, not sent, so the modal loop takes it from the queue like one from the
                // system.
                if (window->GetShownFlag())
                    headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            },
            [window] { return IsOpen(window); });
        // Gives 1 for OK or an accepting double click, 2 for Cancel or Escape, and 0 when the
        // closing message ended the run.
        const int32_t result = window->ShowModal(main);
        script->Stop();  // the window may go now
        return result;
    }
    // Left press and release at the control's own point, as the system would queue it.
    std::function<void()> ClickAt(KStringListBoxWithTreeWindow* window, KControl* control, int32_t x, int32_t y)
    {
        // The positions are read when the step runs, not when it is made, since the steps are put
        // together before the window has been laid out.
        return [this, window, control, x, y] {
            // The control's position is relative to the window's client area, while the pointer
            // moves in screen coordinates.
            const KWin::Point screen =
                headless->ClientToScreen(system->GetHandle(window), KWin::Point{control->GetWindowPositionX() + x,
                                                                                control->GetWindowPositionY() + y});
            headless->MouseMove(screen);
            headless->MouseButton(0, true);
            headless->MouseButton(0, false);
        };
    }
    std::function<void()> ClickRow(KStringListBoxWithTreeWindow* window, int32_t row)
    {
        return [this, window, row] {
            // Asked for inside the step, as the layout decides which of the two lists is on
            // display.
            KStringListBoxWithTree::StringListBox* list = window->GetShownList();
            const KRect r = list->GetItemRect(row);
            // Leaves only this lambda: the test is marked as failed and the click is dropped, but
            // the steps that follow still run.
            ASSERT_FALSE(r.IsEmpty()) << row;
            // The closing parentheses run the click at once; without them the step would only
            // build it.
            ClickAt(window, list, r.left + 10, (r.top + r.bottom) / 2)();
        };
    }
    std::function<void()> ClickButton(KStringListBoxWithTreeWindow* window, KButton* button)
    {
        return [this, window, button] {
            ClickAt(window, button, button->GetEffectiveWidth() / 2, button->GetEffectiveHeight() / 2)();
        };
    }
    // Moves the simulated clock on, so that the clicks before and after it do not join into a
    // double click.
    std::function<void()> Wait()
    {
        return [this] { headless->AdvanceTime(1000); };
    }

    KWindow* main = nullptr;
    std::unique_ptr<KTestModal::Script> script;
};

TEST_F(KStringListWithTreeWindow, IsADialogWithOkAndCancelAndNoHelpButton)
{
    auto window = MakeWindow({{"Gain", 1}});
    EXPECT_TRUE(window->IsRoot());
    EXPECT_TRUE(window->GetTopLevelFlag());
    EXPECT_EQ(window->GetCaption().ToUTF8(), "Select parameter");
    EXPECT_EQ(window->GetId().ToUTF8(), "ParameterSelector");
    EXPECT_FALSE(window->GetSaveSubControlStateFlag());
    // The flags are a bit set, so only the help bit is tested and others may be present.
    EXPECT_EQ(window->GetHelpFlags() & KControl::HelpButton, 0);
    ASSERT_NE(window->GetButtons().GetOkButton(), nullptr);
    ASSERT_NE(window->GetButtons().GetCancelButton(), nullptr);
    EXPECT_EQ(window->GetButtons().GetOkButton()->GetId().ToUTF8(), "okbutton");
    EXPECT_EQ(window->GetButtons().GetCancelButton()->GetId().ToUTF8(), "cancelbutton");
    EXPECT_EQ(TextOf(window->GetTree()->GetRootItem()), "Global");
}

TEST_F(KStringListWithTreeWindow, TheButtonsAndAcceptingDoubleClicksGiveTheModalResults)
{
    // The flat names lead to the single list and the grouped ones to the list beside the tree, so
    // accepting by double click is covered for both.
    const std::vector<std::pair<std::string, int32_t>> flat = {{"Gain", 10}, {"Mix", 11}, {"Output", 12}};
    const std::vector<std::pair<std::string, int32_t>> grouped = {
        {"Output", 0}, {"Band 1 - Gain", 1}, {"Band 1 - Frequency", 2}, {"Band 2 - Gain", 3}};
    using Steps = std::function<std::vector<std::function<void()>>(KStringListBoxWithTreeWindow*)>;
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> names;
        // Selected before the window opens; this also decides which folder is open when the steps
        // click on rows.
        int32_t select;
        Steps steps;
        int32_t result;
        // Read after the window has closed. In the Cancel and Escape cases no row is clicked, so
        // it is the value selected beforehand.
        int32_t value;
    } cases[] = {
        {"OK keeps the selected value", grouped, 2,
         [this](KStringListBoxWithTreeWindow* w) { return std::vector{ClickButton(w, w->GetButtons().GetOkButton())}; },
         1, 2},
        {"Cancel", grouped, 2,
         [this](KStringListBoxWithTreeWindow* w) {
             return std::vector{ClickButton(w, w->GetButtons().GetCancelButton())};
         },
         2, 2},
        {"a double click on a row of the single list", flat, 10,
         [this](KStringListBoxWithTreeWindow* w) {
             // No time passes between the two clicks, which makes them a double click; row 2 is
             // Output with the value 12.
             return std::vector{ClickRow(w, 2), ClickRow(w, 2)};
         },
         1, 12},
        {"a double click on a row of the folder's list", grouped, 1,
         [this](KStringListBoxWithTreeWindow* w) {
             // Selecting value 1 opened Band 1, so row 1 is its Frequency entry and the value
             // becomes 2.
             return std::vector{ClickRow(w, 1), ClickRow(w, 1)};
         },
         1, 2},
        // Closed by the system afterwards: a run the system ends answers 0.
        {"two single clicks do not accept", flat, 10,
         [this](KStringListBoxWithTreeWindow* w) {
             // The clicks still make row 1 current, hence value 11, although nothing is accepted
             // and the result is 0.
             return std::vector{ClickRow(w, 1), Wait(), ClickRow(w, 1), Wait()};
         },
         0, 11},
        // A press below the rows makes the last row current, so the double click takes that row.
        {"a double click below the last row takes the last row", flat, 10,
         [this](KStringListBoxWithTreeWindow* w) {
             std::function<void()> below = [this, w] {
                 KControl* list = w->GetSingleList();
                 // A point 3 above the lower edge of the list, which lies below its three rows.
                 ClickAt(w, list, 20, list->GetClientRect().bottom - 3)();
             };
             return std::vector{below, below};
         },
         1, 12},
        {"Escape", flat, 11,
         [this](KStringListBoxWithTreeWindow*) {
             // The element type is written out because deduction would give a vector of the
             // lambda's own type, which does not convert to the steps' type.
             return std::vector<std::function<void()>>{[this] {
                 headless->Key(KWin::VK_ESCAPE, true);
                 headless->Key(KWin::VK_ESCAPE, false);
             }};
         },
         2, 11},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = MakeWindow(c.names);
        window->SelectValue(c.select);
        KStringListBoxWithTreeWindow* w = window.get();
        // Each step reads the window's geometry when it runs (the window is laid out by then).
        EXPECT_EQ(Run(w, c.steps(w)), c.result);
        EXPECT_EQ(window->GetSelectedValue(), c.value);
        // Ends this window before the messages are pumped and the next case builds one with the
        // same id.
        window.reset();
        Pump();
    }
}

TEST_F(KStringListWithTreeWindow, ShowsTheFolderTreeAndTheListOfTheSelectedFolder)
{
    auto window = MakeWindow(
        {{"Output", 0}, {"Band 1 - Gain", 1}, {"Band 1 - Frequency", 2}, {"Band 2 - Gain", 3}, {"Band 2 - Q", 4}});
    // Opens Band 1 with its second row current, so the picture shows a selection in the tree as
    // well as in the list.
    window->SelectValue(2);
    KBitmap shown;
    // The picture is taken by a step inside the modal loop, since the window is closed again by
    // the time Run returns.
    const int32_t result = Run(window.get(), {[&] {
                                   // Paints at once, so the copy does not depend on a paint
                                   // message that is still waiting.
                                   window->RepaintNow();
                                   EXPECT_TRUE(system->CopyWindowBitmap(window.get(), shown));
                               }});
    // The step accepts nothing, so the script closes the window and the run answers 0.
    EXPECT_EQ(result, 0);
    // Stops here if the copy came out empty or too narrow, before the picture is checked.
    ASSERT_GT(shown.GetWidth(), 400);
    KTestPictures::Check(shown, "tree", "string-list-with-tree-window");
}
