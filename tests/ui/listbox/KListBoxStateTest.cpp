// The list box's description attributes, its items from descriptions, the persisted state matched
// by item text, the help page, and hostile descriptions and state files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/listbox/KListBoxTestSupport.h"

using namespace KListBoxTest;

namespace
{
// Feeds the list descriptions and saved states as XML and checks what it makes of them, well
// formed or not. A saved state names items by their text, so marks can be put back on a list whose
// items stand in another order. Most tests build a list by hand or from a description, call
// SaveState or LoadState, and read the result from the elements or the item flags. The last one
// goes through a file on disk and the window that owns the list.
std::string Attr(const KXMLItem& item, const char* name)
{
    return item.GetAttributeOrDefault(KString(name), KString("<none>")).ToUTF8();
}

// Takes the direct children named item and passes over others, such as a scroll bar's element. The
// pointers lead into the given state, which has to outlive the result.
std::vector<const KXMLItem*> ItemElements(const KXMLItem& state)
{
    std::vector<const KXMLItem*> items;
    for (int i = 0; i < state.GetSubItemCount(); ++i)
        if (state.GetSubItemAt(i)->GetName() == KString("item"))
            items.push_back(state.GetSubItemAt(i));
    return items;
}

// The control name comes first and the help entries follow in page order, so one comparison covers
// the title, the wording and the sequence.
std::vector<std::string> HelpLines(KControl& control)
{
    KXMLItem element(KString("help"));
    control.GetHelpText(&element);
    std::vector<std::string> lines{Attr(element, "controlname")};
    for (int i = 0; i < element.GetSubItemCount(); ++i)
        if (element.GetSubItemAt(i)->GetName() == KString("controlitem"))
            lines.push_back(element.GetSubItemAt(i)->GetText().ToUTF8());
    return lines;
}
}  // namespace

class KListBoxState : public Fixture
{
protected:
    // A list with the texts as items.
    KListBox* Named(std::initializer_list<const char*> texts)
    {
        KListBox* list = MakeList(0, 90, 100, 20);
        for (const char* t : texts)
            list->AddItem(TextItem(t));
        return list;
    }
    // Finds the list by the id l, which a description must therefore use. The cast gives null when
    // that id belongs to another kind of control. A fatal assertion cannot be used in a function
    // that returns a value, so the failure is only noted here and callers assert on the pointer
    // before using it.
    KListBox* LoadList(const std::string& xml)
    {
        Window(400, 300);
        Load(xml);
        auto* list = dynamic_cast<KListBox*>(Find("l"));
        EXPECT_NE(list, nullptr);
        return list;
    }
};

TEST_F(KListBoxState, SavesTheCurrentTextAndTheMarkedItems)
{
    KListBox* list = Named({"Drums", "Bass", "Keys"});
    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(true);
    list->SelectItem(1, false);
    // Clearing after SelectItem removes a mark it may have left, so the one mark saved is the one
    // set on the next line.
    list->SelectAll(false, false);
    list->SetItemSelected(1, true, false);
    list->SetItemCheck(1, 1, false);
    KXMLItem state(KString("list"));
    EXPECT_TRUE(list->SaveState(&state));
    EXPECT_EQ(Attr(state, "selected"), "Bass");
    const auto items = ItemElements(state);
    // Items with neither a mark nor a check get no element, which leaves Bass alone.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Attr(*items[0], "id"), "Bass");
    EXPECT_EQ(Attr(*items[0], "check"), "1");
    EXPECT_EQ(Attr(*items[0], "selected"), "1");
}

TEST_F(KListBoxState, WhatIsSavedFollowsTheOptions)
{
    // Item 0 is both marked and grayed, item 2 is just marked. With checks alone, item 0 is the
    // one saved; with multiple selection both are, and the check is written only if item checks
    // are on too. The empty strings in the first row are not compared, as no element is expected.
    const struct
    {
        bool multi, checks;
        int items;
        const char* firstCheck;
        const char* firstSelected;
    } cases[] = {
        {false, false, 0, "", ""},
        {false, true, 1, "2", "<none>"},  // only checks count
        {true, false, 2, "<none>", "1"},  // only selections count
        {true, true, 2, "2", "1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "multi " << c.multi << ", checks " << c.checks);
        KListBox* list = Named({"a", "b", "c"});
        list->SetMultiSelectFlag(c.multi);
        list->SetItemChecksFlag(c.checks);
        // The flags are set directly and in every case, even where the option is off, so the
        // options alone decide what is written.
        list->GetItem(0)->flags |= uint8_t(KListBoxItemBaseWithFeatures::ItemSelected | uint8_t(KCheckBoxStateGrayed));
        list->GetItem(2)->flags |= KListBoxItemBaseWithFeatures::ItemSelected;
        KXMLItem state(KString("list"));
        EXPECT_TRUE(list->SaveState(&state));
        // The current item is saved by its text whatever the options say.
        EXPECT_EQ(Attr(state, "selected"), "a");
        const auto items = ItemElements(state);
        ASSERT_EQ(static_cast<int>(items.size()), c.items);
        if (c.items > 0)
        {
            EXPECT_EQ(Attr(*items[0], "check"), c.firstCheck);
            EXPECT_EQ(Attr(*items[0], "selected"), c.firstSelected);
        }
        windowsMade.clear();
    }
}

TEST_F(KListBoxState, ACurrentItemWithoutTextSavesNoSelection)
{
    KListBox* list = MakeList(0, 90, 100, 20);
    // Saved states match by text, and an item without content has none, so the attribute is left
    // out instead of being written empty.
    list->AddItem(new KListBoxItem(KContentDataRef::MakeEmpty()));
    KXMLItem state(KString("list"));
    list->SaveState(&state);
    EXPECT_EQ(Attr(state, "selected"), "<none>");
    EXPECT_TRUE(ItemElements(state).empty());
}

TEST_F(KListBoxState, RestoresByTextInAnyCaseWhereverTheItemStands)
{
    KListBox* list = Named({"drums", "keys", "bass", "voice"});
    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(true);
    Recorder recorder;
    recorder.Listen(list);
    // Checked in the description, absent from the state: comes back unchecked.
    list->SetItemCheck(0, 1, false);
    list->GetItem(3)->flags &= uint8_t(~KListBoxItemBaseWithFeatures::ItemHasCheckBox);
    // The ids differ from the item texts in case. The id gone matches no item and the last element
    // has no id, so neither may leave a mark anywhere.
    std::unique_ptr<KXMLItem> state = KTestXML::ParseXml(
        "<list selected='KEYS'><item id='BASS' check='1' selected='1'/><item id='Voice' check='1' selected='1'/>"
        "<item id='gone' check='1' selected='1'/><item check='1' selected='1'/></list>");
    list->LoadState(state.get());
    Pump();
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    EXPECT_EQ(Check(*list, 0), 0);
    EXPECT_EQ(Check(*list, 2), 1);
    EXPECT_EQ(Check(*list, 3), 0);  // no check box: the check is not restored, the selection is
    EXPECT_EQ(Selected(*list), (std::vector<int>{2, 3}));
    // Item 0 loses its check and item 2 gains one, yet one check event in all is expected.
    EXPECT_EQ(recorder.checked.size(), 1u);
    EXPECT_GE(recorder.selections, 1);
}

TEST_F(KListBoxState, SaveAndLoadRoundTripAcrossAReorderedList)
{
    KListBox* list = Named({"one", "two", "three"});
    list->SetItemChecksFlag(true);
    list->SetItemCheck(2, 1, false);
    list->SelectItem(1, false);
    KXMLItem state(KString("list"));
    list->SaveState(&state);
    // The state holds texts and no pointers to items, so it stays usable after the list it came
    // from is gone.
    delete list;
    KListBox* other = Named({"THREE", "zero", "Two", "one"});
    other->SetItemChecksFlag(true);
    other->LoadState(&state);
    // The current item was two at index 1 and is found again as Two at 2; the check on three moves
    // from index 2 to THREE at 0.
    EXPECT_EQ(other->GetCurrentIndex(), 2);
    EXPECT_EQ(Check(*other, 0), 1);
    EXPECT_EQ(Check(*other, 3), 0);
}

TEST_F(KListBoxState, WithSeveralItemsOfOneTextTheFirstTakesTheMarks)
{
    KListBox* list = Named({"x", "a", "A", "a"});
    list->SetItemChecksFlag(true);
    // Case is ignored, so the id fits items 1, 2 and 3; the search ends at the first.
    std::unique_ptr<KXMLItem> state = KTestXML::ParseXml("<list><item id='a' check='1'/></list>");
    list->LoadState(state.get());
    EXPECT_EQ(Check(*list, 1), 1);
    EXPECT_EQ(Check(*list, 2), 0);
    EXPECT_EQ(Check(*list, 3), 0);
}

TEST_F(KListBoxState, DescriptionAttributesAndItems)
{
    KListBox* list =
        LoadList("<w><listbox id='l' multiselect='1' itemchecks='1' itemmovable='1' selectonmove='0' columncount='2' "
                 "columnwidth='40' minvisiblerows='3' itemheight='25' selected='2'>"
                 "<item text='A'/><item text='B' check='6'/><item text='C' enabled='0' hascheckbox='0' selected='1'/>"
                 "</listbox></w>");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetMultiSelectFlag());
    EXPECT_TRUE(list->GetItemChecksFlag());
    EXPECT_TRUE(list->GetItemsMovableFlag());
    EXPECT_FALSE(list->GetSelectOnMoveFlag());
    EXPECT_TRUE(list->GetOwnsItemsFlag());
    EXPECT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetMinimalVisibleRows(), 3);
    EXPECT_EQ(list->GetItemHeightSetting(), 25);
    ASSERT_EQ(Texts(*list), (std::vector<std::string>{"A", "B", "C"}));
    // The attribute stands before the items in the description but names the third of them, so it
    // can take effect only once they have been added.
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    // Multiple selection with nothing selected selects the current item as it comes.
    EXPECT_EQ(list->GetItemFlags(0), 0x24 | 0x08);
    // A check of 6 is cut down to its two low bits, 6 & 3 = 2, and does not spill into the other
    // flags.
    EXPECT_EQ(list->GetItemFlags(1), 0x24 | 2);
    // Being disabled and having no check box take away both bits of 0x24, which leaves the
    // selected bit 0x08.
    EXPECT_EQ(list->GetItemFlags(2), 0x08);
    // Single line, spacing 1 between text and picture.
    EXPECT_EQ(list->GetItem(0)->content->textFormat & 0x10, 0x10);
    EXPECT_EQ(list->GetItem(0)->content->textPictureSpacing, 1);
}

TEST_F(KListBoxState, DescriptionDefaults)
{
    KListBox* list = LoadList("<w><listbox id='l'/></w>");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->GetMultiSelectFlag());
    EXPECT_FALSE(list->GetItemChecksFlag());
    EXPECT_EQ(list->GetMargin(), 4);
    EXPECT_EQ(list->GetMinimalVisibleRows(), 2);
    // The default row height comes from the style, so the expected value is asked from it and not
    // written as a number.
    EXPECT_EQ(list->GetItemHeightSetting(), style->GetMetric(6));
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_NE(list->GetItemList(), nullptr);
    EXPECT_EQ(list->GetScrollBar()->GetId().ToUTF8(), "VScrollBar");
    EXPECT_EQ(list->GetControlType(), KControlTypeListBox);
}

TEST_F(KListBoxState, SelectedOnAListWithoutThatItemSelectsNothing)
{
    KWindow* window = Window(300, 200);
    auto* list = new KListBoxT<KStringListBoxItemList>(window, KString("l"));
    // The list has no items, so index 2 cannot be reached and the current index stays 0. A height
    // of 0 is kept as given and not replaced by the style's default.
    std::unique_ptr<KXMLItem> element = KTestXML::ParseXml("<listbox selected='2' itemheight='0'/>");
    list->LoadFromXml(element.get());
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_EQ(list->GetItemHeightSetting(), 0);
    int32_t width = 0, height = 0;
    list->GetMinimalSize(width, height);
    EXPECT_EQ(height, 0);
}

TEST_F(KListBoxState, HelpPages)
{
    // Entries must match word for word and in order. The multiple-selection page differs in its
    // title, in the drag entry and in the two closing entries on Ctrl and Shift.
    const std::vector<std::string> single = {
        "Listbox",
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        "<control>Mouse-wheel</control> scrolls the view.",
        "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
        "selection.",
        "<control>Space</control> checks or unchecks selected item(s).",
        "<control>Home</control> key selects the first item, <control>End</control> selects the last one."};
    const std::vector<std::string> multi = {
        "Multi-selection listbox",
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        "<control>Left mouse button drag</control> changes the order of items by moving selected item(s).",
        "<control>Mouse-wheel</control> scrolls the view.",
        "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
        "selection.",
        "<control>Space</control> checks or unchecks selected item(s).",
        "<control>Home</control> key selects the first item, <control>End</control> selects the last one.",
        "<control>Click with Ctrl</control> switches items selection state.",
        "<control>Click with Shift</control> selects all items from the clicked one to the selected one."};
    KListBox* list = MakeList(2, 90, 50, 20);
    EXPECT_EQ(HelpLines(*list), single);
    // The page is built from the options at the time of the call, so the same list gives the
    // second text once both are set.
    list->SetMultiSelectFlag(true);
    list->SetItemsMovableFlag(true);
    EXPECT_EQ(HelpLines(*list), multi);
}

TEST_F(KListBoxState, HostileDescriptionsStayBounded)
{
    std::string many = "<w><listbox id='l' itemheight='0' columncount='-3' multiselect='1' itemchecks='1'>";
    for (int i = 0; i < 100000; ++i)
        many += "<item text='" + std::to_string(i) + "' check='-1' selected='" + std::to_string(i % 2) + "'/>";
    many += "</listbox></w>";
    // The values are zero, negative, at the 32-bit limit or beyond it, and indices point far past
    // the items. Each description must still load into a list that can be used.
    const std::string cases[] = {
        many,
        "<w><listbox id='l' itemheight='-20' columncount='2147483647' columnwidth='-1' minvisiblerows='2147483647' "
        "selected='-5'><item/><item text='x'/></listbox></w>",
        "<w><listbox id='l' itemheight='99999999999' computecolumncount='7' columnwidth='0' selected='99999'>"
        "<item text='x'/><item stml='&lt;b&gt;y'/></listbox></w>",
        "<w><listbox id='l' columncount='0' itemheight='1'><item/><item/><item/></listbox></w>",
    };
    for (const std::string& xml : cases)
    {
        // The first description holds 100000 items, so the trace shows just its beginning.
        SCOPED_TRACE(xml.substr(0, 120));
        KListBox* list = LoadList(xml);
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->GetCurrentIndex(), 0);
        // For an empty list the count less one would be -1, so the upper bound is held at 0.
        EXPECT_LE(list->GetCurrentIndex(), std::max(0, list->GetItemCount() - 1));
        EXPECT_GE(list->GetVisibleCount(), 0);
        for (int i = 0; i < list->GetItemCount() && i < 10; ++i)
            EXPECT_LE(list->GetItemFlags(i) & 3, 3);
        // Input and painting over whatever the description made.
        ClickRow(list, list->GetFirstVisibleIndex());
        KeyPress(KWin::VK_END);
        KeyPress(KWin::VK_PRIOR);
        Wheel(X(list, 5), Y(list, 5), -360);
        Picture();
        int32_t width = 0, height = 0;
        list->GetMinimalSize(width, height);
        // A row count at the 32-bit limit times a row height could overflow into a negative size.
        EXPECT_GE(width, 0);
        EXPECT_GE(height, 0);
        windowsMade.clear();
    }
}

TEST_F(KListBoxState, HostileStatesStayBounded)
{
    std::string many = "<list selected='nothing'>";
    // Multiples of three are saved under their own number and the rest under the negative one, so
    // 3 can match an item of the list while -4 cannot. Checks run from -50000 to 49999 and
    // selected from 0 to 4, well outside the values the list itself writes.
    for (int i = 0; i < 100000; ++i)
        many += "<item id='" + std::to_string(i % 3 == 0 ? i : -i) + "' check='" + std::to_string(i - 50000) +
                "' selected='" + std::to_string(i % 5) + "'/>";
    many += "</list>";
    // The short cases cover empty and absent ids, a check too large for 32 bits, an item nested in
    // another, and a scroll bar whose minimum lies above its maximum.
    const std::string cases[] = {
        many,
        "<list selected=''><item id=''/><item/><item id='1' check='99999999999999' selected='-1'/></list>",
        "<list><item id='2'><item id='3' check='1'/></item><VScrollBar mmin='5' mmax='-7' pos='999' "
        "pagesize='-3'/></list>",
    };
    for (const std::string& xml : cases)
    {
        SCOPED_TRACE(xml.substr(0, 120));
        KListBox* list = MakeList(1000, 90, 100, 20);
        list->SetMultiSelectFlag(true);
        list->SetItemChecksFlag(true);
        std::unique_ptr<KXMLItem> state = KTestXML::ParseXml(xml);
        ASSERT_NE(state, nullptr);
        list->LoadState(state.get());
        list->Actualise();
        for (int i = 0; i < list->GetItemCount(); ++i)
            ASSERT_LE(list->GetItemFlags(i) & 3, 3);
        // The saved scroll position of 999 with its reversed range must still end in a valid
        // index, 0 to 999.
        EXPECT_GE(list->GetFirstVisibleIndex(), 0);
        EXPECT_LT(list->GetFirstVisibleIndex(), 1000);
        Picture();
        delete list;
        Pump();
    }
    // The first case marks only the items whose text is a saved id.
}

TEST_F(KListBoxState, DamagedStateFilesAreSurvived)
{
    // The string with zero bytes is given an explicit length, since construction from a plain
    // literal would end at the first of them.
    const std::string contents[] = {
        "",
        "not xml at all",
        "<ControlState><l selected='3'><item id='3' check='1'/>",
        std::string("<ControlState>\0\0\0<l/></ControlState>", 34),
        "<ControlState><l selected='2'><item id='2' check='1' selected='1'/></l></ControlState>",
    };
    for (const std::string& content : contents)
    {
        SCOPED_TRACE(content.substr(0, 40));
        KWindow* window = Window(300, 200);
        auto* list = new KListBox(window, KString("l"));
        list->SetItemChecksFlag(true);
        for (int i = 0; i < 5; ++i)
            list->AddItem(TextItem(std::to_string(i)));
        Relayout();
        const std::string path = window->GetStateFileName().ToUTF8();
        // Opening a file for writing does not create missing folders, so they are made first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        {
            // The inner block closes the stream, so the content is on disk before the window reads
            // it. Binary mode writes the bytes unchanged.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << content;
        }
        ASSERT_TRUE(std::ifstream(path).good()) << path;
        // Content counts as whole when it has the closing root tag and no zero byte, which is true
        // of the last case alone.
        const bool whole =
            content.find("</ControlState>") != std::string::npos && content.find('\0') == std::string::npos;
        // The load answers 0 on success and 1 on failure. After a failure the list must be as
        // before, with item 0 current, even where the readable part already named another item.
        EXPECT_EQ(window->LoadStateFile(), whole ? 0 : 1);
        EXPECT_EQ(list->GetCurrentIndex(), whole ? 2 : 0);
        EXPECT_EQ(Check(*list, 2), whole ? 1 : 0);
        windowsMade.clear();
        // No state file may stay behind for a later window that uses the same path.
        std::remove(path.c_str());
    }
}
