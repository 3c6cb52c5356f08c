// The "Area settings" window in the headless window system: its panels and controls, "Add" and
// "Delete", the property controls bound to the list's current area only, the globals writing the
// graph's settings, "Ok" keeping and every other end restoring the areas and settings exactly,
// the list's check marks as the areas' "Enabled", presets through the graph's element, the
// equalizer's runner seam and one reviewed picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/KTestModalFixture.h"
#include "common/KTestNotifyLog.h"
#include "common/KTestPictures.h"
#include "common/KTestXML.h"
#include "core/KEvent.h"
#include "io/KXMLItem.h"
#include "presets/KAreasGraphEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KControlContent.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KTracker.h"
#include "ui/editors/KColorButtonFactory.h"

namespace
{

using Area = KAreasGraph::Item;
// Serves as the window's id and also as the name of its presets.
constexpr const char* WindowName = "KBrevantaAreasEditor";

using KTestEvents::NotifyLog;

// Every stored field of every area and the settings, exactly.
struct Fields
{
    // The values of one area, copied out. The check is the two state bits of the flags, so states
    // 1 and 3 compare as different although both mean enabled.
    struct One
    {
        std::string name;
        double minimum, maximum;
        KColor color;
        int32_t row, height, check;
        bool operator==(const One&) const = default;
    };
    std::vector<One> areas;
    uint32_t rowHeight;
    // Held as int so that one table of member pointers can address all three settings in the test
    // of the check boxes.
    int fromTop, invertRows, maximizeRows;
    double alpha;
    // Compares the doubles exactly and without a tolerance, since a restore has to bring back the
    // very same values.
    bool operator==(const Fields&) const = default;
    // GoogleTest finds this function by its argument type and uses it to print both sides when a
    // comparison fails.
    friend void PrintTo(const Fields& f, std::ostream* out)
    {
        *out << "rowHeight " << f.rowHeight << " fromTop " << f.fromTop << " invert " << f.invertRows << " maximize "
             << f.maximizeRows << " alpha " << f.alpha;
        for (const One& a : f.areas)
            *out << " [" << a.name << " " << a.minimum << ".." << a.maximum << " colour " << std::hex << a.color
                 << std::dec << " row " << a.row << " height " << a.height << " check " << a.check << "]";
    }

    // Copies everything by value, so a snapshot stays usable after the areas it came from are
    // deleted.
    static Fields Of(KAreasGraph& graph)
    {
        Fields f;
        for (Area* a : graph.items)
            f.areas.push_back({a->name.ToUTF8(), a->minimum.GetValue(), a->maximum.GetValue(), a->color, a->row,
                               a->height, a->flags & 0x03});
        f.rowHeight = graph.rowHeight;
        f.fromTop = graph.fromTop;
        f.invertRows = graph.invertRows;
        f.maximizeRows = graph.maximizeRows;
        f.alpha = graph.alpha;
        return f;
    }
};

// Holds the graph, at most one open window over it and a log of the window's notifications. The
// graph is declared before the window, so the window is destroyed first even without TearDown.
class AreasEditor : public KTestModal::Fixture
{
protected:
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        Populate();
    }
    // Three areas over the default settings; the last one unchecked.
    void Populate()
    {
        // Clearing first lets a test call this again in its middle to get back to the opening
        // state.
        graph.items.Clear();
        graph.rowHeight = 20;
        graph.fromTop = graph.invertRows = graph.maximizeRows = 0;
        graph.alpha = 0.5;
        const char* names[] = {"Bass", "Mid", "Air"};
        const double limits[][2] = {{1.4, 2.2}, {2.5, 3.3}, {3.9, 4.3}};
        for (int i = 0; i < 3; ++i)
        {
            auto* a = new Area();
            a->name = KString(names[i]);
            a->minimum.SetValue(limits[i][0]);
            a->maximum.SetValue(limits[i][1]);
            // Colour, row and height differ from area to area: 0x80102030 to 0x80102032, rows 0 to
            // 2, heights 1 to 3. A control bound to the wrong area therefore shows a wrong value.
            a->color = 0x80102030u + uint32_t(i);
            a->row = i;
            a->height = 1 + i;
            graph.items.Add(a);
        }
        graph.items[2]->flags = uint8_t(graph.items[2]->flags & ~0x03);
    }
    void TearDown() override
    {
        // Both hooks are static and would carry over into the next test; one test relies on
        // finding the runner empty.
        KAreasGraphEditor::PresetBar() = nullptr;
        KAreasGraph::RunEditor() = nullptr;
        // The window goes while the headless system is still up, and the pump handles what its
        // closing posted, before the base class takes the system down.
        opened.reset();
        Pump();
        KTestModal::Fixture::TearDown();
    }

    // The window over the graph, shown without a modal loop.
    KAreasGraphEditor& Open()
    {
        opened = std::make_unique<KAreasGraphEditor>(nullptr, KString(WindowName), &graph);
        opened->Show(TheWindow());
        Pump();
        // The log starts fresh and is attached only after the window was shown and pumped, so a
        // count of 0 means no change since opening.
        log = NotifyLog();
        opened->OnNotify().AddHandler(&log, &NotifyLog::On);
        return *opened;
    }
    KControl* Control(const char* id) { return KTestWidgets::Fixture::Find(opened.get(), id); }
    // A click at the centre of the control, pumped.
    void ClickControl(KControl* control)
    {
        ClickAt(Centre(control));
        Pump();
    }
    // A click on the list's row (on its text, or on its check box).
    void ClickRow(int32_t index, bool onCheckBox = false)
    {
        KAreasListBox* list = opened->GetList();
        const KRect r = onCheckBox ? list->GetCheckBoxRect(index) : list->GetItemRect(index);
        ASSERT_LE(r.left, r.right) << "row " << index << " is not visible";
        const int32_t x = onCheckBox ? (r.left + r.right) / 2 : r.right - 4;
        ClickAt(Screen(list, list->GetWindowPositionX() + x, list->GetWindowPositionY() + (r.top + r.bottom) / 2));
        Pump();
    }
    // Focuses the control by a click, then presses the key.
    void ClickAndKey(KControl* control, uint32_t key)
    {
        ClickControl(control);
        KeyPress(key);
    }
    // The key code of a letter is its capital, so 'o' (111) becomes 79, while the character passed
    // along keeps the case that ends up in the edit.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            KeyPress(uint32_t(c >= u'a' && c <= u'z' ? c - 32 : c), KTestWidgets::NoModifiers, std::u16string(1, c));
    }
    // The graph's XML as text, which lets two states be compared in the form in which they would
    // be saved.
    std::string Stored()
    {
        KXMLItem element(KString("Areas"));
        KXMLStorage context(&element, 1);
        graph.Store(context);
        return KTestXML::Dump(element);
    }

    KAreasGraph graph;
    std::unique_ptr<KAreasGraphEditor> opened;
    NotifyLog log;
};

// ---------------------------------------------------------------- building

TEST_F(AreasEditor, TheWindowHasTheGlobalsTheListAndTheProperties)
{
    KAreasGraphEditor& w = Open();
    EXPECT_EQ(w.GetId().ToUTF8(), WindowName);
    EXPECT_EQ(w.GetCaption().ToUTF8(), "Area settings");
    EXPECT_EQ(w.GetPresets().name.ToUTF8(), WindowName);
    EXPECT_EQ(w.GetPresets().GetOwner(), &w);

    struct Part
    {
        const char* id;
        const char* caption;
    } parts[] = {{"Globals", "Global settings"}, {"ListBox", "Areas"}, {"Properties", "Area properties"}};
    for (const Part& p : parts)
    {
        KControl* c = Control(p.id);
        ASSERT_NE(c, nullptr) << p.id;
        EXPECT_EQ(c->GetCaption().ToUTF8(), p.caption) << p.id;
        EXPECT_EQ(c->GetCaptionType(), 2) << p.id;
    }
    EXPECT_EQ(w.GetList()->GetItemList(), &graph.items);
    EXPECT_GE(w.GetList()->GetMinimalClientWidth(), 200);
    EXPECT_GE(w.GetPropertiesPanel()->GetMinimalClientWidth(), 200);

    struct Button
    {
        const char* name;
        int32_t icon;
        const char* help;
    } buttons[] = {{"Add", 12, "<name><img icon=plus> button</name> adds a new area."},
                   {"Delete", 13, "<name><img icon=minus> button</name> deletes selected area."}};
    for (const Button& b : buttons)
    {
        // The two buttons belong to the caption of the list and are looked up by name there, not
        // by id like the controls of the window.
        KCaptionButton* c = KCaptionButton::Find(w.GetList(), KString(b.name));
        ASSERT_NE(c, nullptr) << b.name;
        ASSERT_NE(c->GetContent().Get(), nullptr);
        EXPECT_EQ(c->GetContent()->pictureNumber, b.icon) << b.name;
        EXPECT_EQ(c->GetHelp().ToUTF8(), b.help);
    }

    for (const char* id : {"MaximizeRows", "FromTop", "InvertRows"})
    {
        auto* box = dynamic_cast<KCheckBoxWithInfo*>(Control(id));
        ASSERT_NE(box, nullptr) << id;
        EXPECT_EQ(box->GetParent(), w.GetGlobalsPanel());
    }

    // Labels and value ranges of the trackers.
    struct Tracker
    {
        const char* id;
        const char* label;
        KControl* parent;
    } trackers[] = {{"RowHeight", "Row height", w.GetGlobalsPanel()}, {"Opacity", "Opacity", w.GetGlobalsPanel()},
                    {"Min", "Min", w.GetPropertiesPanel()},           {"Max", "Max", w.GetPropertiesPanel()},
                    {"Row", "Row", w.GetPropertiesPanel()},           {"Height", "Height", w.GetPropertiesPanel()},
                    {"Name", "Name", w.GetPropertiesPanel()},         {"Color", "Color", w.GetPropertiesPanel()}};
    // The loop also covers the name edit and the colour button, as they are labelled the same way.
    // The label's id is the control's id with "Label" added: "Min" has "MinLabel".
    for (const Tracker& t : trackers)
    {
        KControl* c = Control(t.id);
        ASSERT_NE(c, nullptr) << t.id;
        EXPECT_EQ(c->GetParent(), t.parent) << t.id;
        auto* label = dynamic_cast<KControlContent*>(Control((std::string(t.id) + "Label").c_str()));
        ASSERT_NE(label, nullptr) << t.id;
        EXPECT_EQ(label->GetContent().GetText().ToUTF8(), t.label);
        EXPECT_EQ(c->GetBuddyControl(), label) << t.id;
    }
    // The tracker hands out its value through a base type; the cast gives access to the limits and
    // also proves which kind of value is bound.
    auto* rowHeight = dynamic_cast<KAreasGraphEditor::IntValue*>(w.GetRowHeightTracker()->GetValue());
    ASSERT_NE(rowHeight, nullptr);
    // The same limits hold for a loaded document, so the tracker cannot set a row height that the
    // next load would change. This is also true of the opacity, row and height ranges below.
    EXPECT_EQ(rowHeight->minimum, 2);
    EXPECT_EQ(rowHeight->maximum, 64);
    EXPECT_EQ(rowHeight->defaultValue, 20);
    auto* opacity = dynamic_cast<KValuePercents*>(w.GetOpacityTracker()->GetValue());
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->minimum, 0.0);
    EXPECT_EQ(opacity->maximum, 1.0);
    EXPECT_EQ(opacity->defaultValue, 0.5);
    EXPECT_EQ(w.GetRowValue().minimum, 0);
    EXPECT_EQ(w.GetRowValue().maximum, 16);
    EXPECT_EQ(w.GetHeightValue().minimum, 1);
    EXPECT_EQ(w.GetHeightValue().maximum, 16);
    EXPECT_EQ(w.GetButtons().GetOkButton()->GetId().ToUTF8(), "okbutton");
    EXPECT_EQ(w.GetButtons().GetCancelButton()->GetId().ToUTF8(), "cancelbutton");
}

TEST_F(AreasEditor, ThePropertiesShowTheCurrentAreaAndNoneWithoutAreas)
{
    {
        // Without areas there is nothing to bind: the limit trackers have no value object, and the
        // row and height values fall back to storage of their own instead of pointing into an
        // area.
        graph.items.Clear();
        KAreasGraphEditor& w = Open();
        EXPECT_EQ(w.GetBoundArea(), nullptr);
        EXPECT_FALSE(w.GetPropertiesPanel()->IsEffectivelyEnabled());
        EXPECT_EQ(w.GetMinTracker()->GetValue(), nullptr);
        EXPECT_EQ(w.GetMaxTracker()->GetValue(), nullptr);
        EXPECT_FALSE(w.GetColorButton()->IsBound());
        EXPECT_TRUE(w.GetRowValue().variable.HoldsOwnValue());
        EXPECT_TRUE(w.GetHeightValue().variable.HoldsOwnValue());
        EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "");
        // The window is closed and its messages are handled before the areas are filled in again,
        // so no open list is showing them meanwhile.
        opened.reset();
        Pump();
        WaitQuiet();
        Populate();
    }
    KAreasGraphEditor& w = Open();
    EXPECT_EQ(w.GetList()->GetCurrentIndex(), 0);
    EXPECT_EQ(w.GetBoundArea(), graph.items[0]);
    EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "Bass");
    ClickRow(1);
    EXPECT_EQ(w.GetList()->GetCurrentIndex(), 1);
    EXPECT_EQ(w.GetBoundArea(), graph.items[1]);
    EXPECT_TRUE(w.GetPropertiesPanel()->IsEffectivelyEnabled());
    EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "Mid");
    // The addresses are compared, not the numbers: the tracker must work on the area's own value,
    // so that moving it changes the area without a copying step.
    EXPECT_EQ(w.GetMinTracker()->GetValue(), &graph.items[1]->minimum);
    EXPECT_EQ(w.GetMaxTracker()->GetValue(), &graph.items[1]->maximum);
    EXPECT_EQ(w.GetColorButton()->GetColor(), graph.items[1]->color);
    EXPECT_EQ(w.GetRowValue().GetValue(), 1);
    EXPECT_EQ(w.GetHeightValue().GetValue(), 2);
    // Binding is no edit.
    EXPECT_EQ(Fields::Of(graph).areas[1].name, "Mid");
    // Selecting another row fills all the property controls, and none of that may be reported as a
    // change.
    EXPECT_EQ(log.count, 0);
}

// ---------------------------------------------------------------- Add and Delete

TEST_F(AreasEditor, AddAppendsADefaultAreaSelectedWithItsNameReadyToBeTypedOver)
{
    KAreasGraphEditor& w = Open();
    ClickRow(0);
    // Runs the button's action without a mouse click.
    ASSERT_TRUE(KCaptionButton::Run(w.GetList(), KString("Add")));
    Pump();
    ASSERT_EQ(graph.items.Count(), 4);
    Area* added = graph.items[3];
    EXPECT_EQ(added->name.ToUTF8(), "Undefined");
    EXPECT_EQ(added->minimum.GetValue(), 2.0);
    EXPECT_EQ(added->maximum.GetValue(), 2.0);
    EXPECT_EQ(added->color, 0x64FF0000u);
    EXPECT_EQ(added->flags & 0x27, 0x27) << "checked, with a check box";
    EXPECT_EQ(w.GetList()->GetItemCount(), 4);
    EXPECT_EQ(w.GetList()->GetItemText(3).ToUTF8(), "Undefined");
    EXPECT_EQ(w.GetList()->GetCurrentIndex(), 3);
    EXPECT_EQ(w.GetBoundArea(), added);
    // One notification for the whole action, although adding also changes the selection and the
    // properties.
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.sender, &w);
    EXPECT_EQ(w.GetFocusedControl(), w.GetNameEdit());
    int32_t first = -1, last = -1;
    ASSERT_TRUE(w.GetNameEdit()->GetSelectionRange(first, last));
    EXPECT_EQ(first, 0);
    // The range is inclusive: "Undefined" has nine characters, at 0 to 8.
    EXPECT_EQ(last, 8);

    // Typing replaces the name, in the area and in the list.
    Type(u"Low");
    EXPECT_EQ(added->name.ToUTF8(), "Low");
    EXPECT_EQ(w.GetList()->GetItemText(3).ToUTF8(), "Low");
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Bass");
    // One from "Add" and one for each of the three letters typed.
    EXPECT_EQ(log.count, 4);
}

TEST_F(AreasEditor, DeleteRemovesOnlyTheCurrentAreaAndNothingWithoutOne)
{
    KAreasGraphEditor& w = Open();
    // The middle area is deleted, so both neighbours can be checked and an index that is off by
    // one is noticed.
    ClickRow(1);
    ASSERT_TRUE(KCaptionButton::Run(w.GetList(), KString("Delete")));
    Pump();
    ASSERT_EQ(graph.items.Count(), 2);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Bass");
    EXPECT_EQ(graph.items[1]->name.ToUTF8(), "Air");
    EXPECT_EQ(w.GetList()->GetItemCount(), 2);
    EXPECT_EQ(log.count, 1);
    // The properties follow the row that is current now (or none).
    const int32_t current = w.GetList()->GetCurrentIndex();
    // Which row becomes current after a delete is left open here; the properties only have to
    // agree with it.
    EXPECT_EQ(w.GetBoundArea(), w.GetList()->IsValidIndex(current) ? graph.items[current] : nullptr);

    // Deleting every area leaves the properties unbound; Delete then does nothing.
    for (int i = 0; i < 4; ++i)
    {
        // Two areas are left for four rounds, so the last two run on an empty list, where there is
        // no row to click. The count ends at 3: one from the delete above and two from here.
        if (graph.items.Count() > 0)
            ClickRow(0);
        ASSERT_TRUE(KCaptionButton::Run(w.GetList(), KString("Delete")));
        Pump();
    }
    EXPECT_EQ(graph.items.Count(), 0);
    EXPECT_EQ(w.GetBoundArea(), nullptr);
    EXPECT_FALSE(w.GetPropertiesPanel()->IsEffectivelyEnabled());
    EXPECT_EQ(log.count, 3) << "a Delete without areas changes nothing and posts nothing";
}

// ---------------------------------------------------------------- properties

TEST_F(AreasEditor, EachPropertyChangesOnlyTheCurrentArea)
{
    // The key is pressed in the control, and the function makes the same change to a snapshot.
    // "Min" goes to the upper end while "Max" stays at 3.3, so the limits do not push each other.
    struct Case
    {
        const char* id;
        uint32_t key;
        std::function<void(Fields::One&)> expect;
    } cases[] = {
        {"Min", KWin::VK_END, [](Fields::One& a) { a.minimum = KAreasGraph::MaximalValue; }},
        {"Max", KWin::VK_HOME, [](Fields::One& a) { a.maximum = KAreasGraph::MinimalValue; }},
        {"Row", KWin::VK_END, [](Fields::One& a) { a.row = 16; }},
        {"Height", KWin::VK_HOME, [](Fields::One& a) { a.height = 1; }},
    };
    for (const Case& c : cases)
    {
        KAreasGraphEditor& w = Open();
        ClickRow(1);
        // Taken anew in each round because the graph keeps the edits of the rounds before.
        // Comparing the whole snapshot also proves that the other areas and the settings did not
        // move.
        Fields expected = Fields::Of(graph);
        c.expect(expected.areas[1]);
        ClickAndKey(Control(c.id), c.key);
        EXPECT_EQ(Fields::Of(graph), expected) << c.id;
        // At least one and not exactly one, as the click on the control may already change its
        // value before the key does.
        EXPECT_GE(log.count, 1) << c.id;
        EXPECT_EQ(w.GetBoundArea(), graph.items[1]);
        opened.reset();
        Pump();
        WaitQuiet();
    }
}

TEST_F(AreasEditor, TheNameAndTheColourChangeOnlyTheCurrentArea)
{
    KAreasGraphEditor& w = Open();
    ClickRow(2);
    Fields expected = Fields::Of(graph);
    ClickControl(w.GetNameEdit());
    // Selects the whole name, so that the first letter typed replaces it.
    KeyPress('A', KTestWidgets::Ctrl);
    Type(u"Treble");
    expected.areas[2].name = "Treble";
    EXPECT_EQ(Fields::Of(graph), expected);
    EXPECT_EQ(w.GetList()->GetItemText(2).ToUTF8(), "Treble");

    // The colour button writes through to the bound area; its notify is the window's change.
    const int before = log.count;
    // Setting the colour and posting the notification are separate steps, and the pump is needed
    // to deliver the posted one.
    w.GetColorButton()->SetColorValue(0xFF00FF00u);
    w.GetColorButton()->PostNotify();
    Pump();
    expected.areas[2].color = 0xFF00FF00u;
    EXPECT_EQ(Fields::Of(graph), expected);
    EXPECT_EQ(log.count, before + 1);

    // Another row rebinds: the edit shows its name, the button its colour, and nothing changes.
    ClickRow(0);
    EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "Bass");
    EXPECT_EQ(w.GetColorButton()->GetColor(), graph.items[0]->color);
    EXPECT_EQ(Fields::Of(graph), expected);
}

TEST_F(AreasEditor, AnEmptiedNameEditGivesTheCurrentAreaAnEmptyName)
{
    KAreasGraphEditor& w = Open();
    ClickRow(1);
    // An empty name is a valid edit: it must reach the area and the list's row and must not be
    // taken for a missing value.
    Fields expected = Fields::Of(graph);
    ClickControl(w.GetNameEdit());
    KeyPress('A', KTestWidgets::Ctrl);
    KeyPress(KWin::VK_DELETE);
    expected.areas[1].name = "";
    EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "");
    EXPECT_EQ(Fields::Of(graph), expected) << "only the current area is renamed";
    EXPECT_EQ(w.GetList()->GetItemText(1).ToUTF8(), "");
    EXPECT_GT(log.count, 0) << "the window notifies";
}

TEST_F(AreasEditor, TheGlobalsWriteTheGraphsSettings)
{
    KAreasGraphEditor& w = Open();
    Fields expected = Fields::Of(graph);
    // The graph's field is read right after the key, with the window still open: the globals write
    // to the graph directly and do not wait for "Ok".
    ClickAndKey(w.GetRowHeightTracker(), KWin::VK_END);
    expected.rowHeight = 64;
    EXPECT_EQ(Fields::Of(graph), expected);
    ClickAndKey(w.GetRowHeightTracker(), KWin::VK_HOME);
    expected.rowHeight = 2;
    EXPECT_EQ(Fields::Of(graph), expected);
    ClickAndKey(w.GetOpacityTracker(), KWin::VK_END);
    expected.alpha = 1.0;
    EXPECT_EQ(Fields::Of(graph), expected);

    struct Box
    {
        KCheckBox* box;
        // A pointer to the snapshot's field that belongs to the box, so one loop can set the
        // expected value for all three.
        int Fields::*field;
    } boxes[] = {{w.GetMaximizeRowsBox(), &Fields::maximizeRows},
                 {w.GetFromTopBox(), &Fields::fromTop},
                 {w.GetInvertRowsBox(), &Fields::invertRows}};
    for (const Box& b : boxes)
    {
        const int before = log.count;
        ClickControl(b.box);
        // The expected state builds up over the loop, so a box that cleared one ticked earlier
        // would fail the comparison.
        expected.*b.field = 1;
        EXPECT_EQ(Fields::Of(graph), expected);
        EXPECT_EQ(log.count, before + 1);
    }
    // A second click takes the setting back to 0.
    ClickControl(w.GetFromTopBox());
    expected.fromTop = 0;
    EXPECT_EQ(Fields::Of(graph), expected);
}

// ---------------------------------------------------------------- checks

TEST_F(AreasEditor, TheListsCheckMarksAreTheAreasEnabled)
{
    KAreasGraphEditor& w = Open();
    EXPECT_NE(w.GetList()->GetItemFlags(0) & 0x03, 0);
    EXPECT_EQ(w.GetList()->GetItemFlags(2) & 0x03, 0);
    // The click on the box turns row 0 off, from state 3 to 0, and row 2 on.
    ClickRow(0, true);
    ClickRow(2, true);
    EXPECT_FALSE(graph.items[0]->IsEnabled());
    EXPECT_TRUE(graph.items[2]->IsEnabled());
    EXPECT_EQ(log.count, 2);
    std::unique_ptr<KXMLItem> stored = KTestXML::ParseXml(Stored());
    ASSERT_NE(stored, nullptr);
    std::vector<std::string> enabled;
    KXMLItem::Iterator items(stored.get(), KString("Item"));
    while (KXMLItem* item = items.Next())
        enabled.push_back(KTestXML::Attr(*item, "Enabled"));
    // The untouched area keeps its 3, while a box ticked by hand gives 1. Both load as enabled.
    EXPECT_EQ(enabled, (std::vector<std::string>{"0", "3", "1"}));
}

TEST_F(AreasEditor, ARestoredWindowStateSelectsByNameAndNeverChangesTheAreas)
{
    {
        KAreasGraphEditor& w = Open();
        ClickRow(1);
        ClickAndKey(w.GetRowHeightTracker(), KWin::VK_END);
        KXMLItem state(KString("state"));
        // The state is saved with "Mid" current and the row height tracker at its maximum of 64.
        w.SaveState(&state);
        // The areas change after the state was saved.
        graph.rowHeight = 30;
        graph.items[1]->flags = uint8_t(graph.items[1]->flags & ~0x03);
        // Moves "Mid" to the front, so its saved name and its old index now point to different
        // rows. Selecting by index would give "Bass".
        graph.items.Move(1, 0);
        opened.reset();
        Pump();
        WaitQuiet();

        Fields before = Fields::Of(graph);
        KAreasGraphEditor& again = Open();
        again.LoadState(&state);
        again.Actualise();
        Pump();
        // The row height must still be 30 and "Mid" still unchecked: neither the 64 of the saved
        // tracker nor an old check mark may get into the graph.
        EXPECT_EQ(Fields::Of(graph), before);
        EXPECT_EQ(again.GetList()->GetCurrentIndex(), 0) << "the current row follows the name";
        EXPECT_EQ(again.GetBoundArea(), graph.items[0]);
        EXPECT_EQ(again.GetNameEdit()->GetText().ToUTF8(), "Mid");
    }
}

// ---------------------------------------------------------------- Ok and Cancel

TEST_F(AreasEditor, OkKeepsTheEditsAndEveryOtherEndRestoresTheOpeningExactly)
{
    enum End
    {
        Ok,
        Cancel,
        CloseBox
    };
    for (End end : {Ok, Cancel, CloseBox})
    {
        // Two forms of the opening state: the fields show which value differs, and the XML covers
        // what would be saved.
        const Fields opening = Fields::Of(graph);
        const std::string openingXml = Stored();
        KAreasGraphEditor w(nullptr, KString(WindowName), &graph);
        NotifyLog seen;
        w.OnNotify().AddHandler(&seen, &NotifyLog::On);
        Fields during;
        // The steps run one after another inside the modal loop, while Run is still waiting. They
        // may therefore use the locals of this round by reference.
        StepList steps = {
            // Select "Mid", rename it, move its limits, add an area, delete "Bass", change globals.
            [&] {
                // The row's rectangle is asked for when the step runs, as the window is not laid
                // out yet while the list of steps is being built.
                KAreasListBox* list = w.GetList();
                const KRect r = list->GetItemRect(1);
                ClickAt(Screen(list, list->GetWindowPositionX() + r.right - 4,
                               list->GetWindowPositionY() + (r.top + r.bottom) / 2));
            },
            ClickStep(w.GetMinTracker()),
            [&] {
                headless->Key(KWin::VK_END, true);
                headless->Key(KWin::VK_END, false);
            },
            ClickStep(w.GetRowHeightTracker()),
            [&] {
                headless->Key(KWin::VK_HOME, true);
                headless->Key(KWin::VK_HOME, false);
            },
            ClickStep(w.GetInvertRowsBox()),
            [&] {
                // "Add" leaves the new area current, so "Bass" is selected again for the next step
                // to delete. From Bass, Mid and Air the list becomes Mid, Air and Undefined, which
                // is what the checks below expect.
                KCaptionButton::Run(w.GetList(), KString("Add"));
                w.GetList()->SelectItem(0, true);
            },
            [&] { KCaptionButton::Run(w.GetList(), KString("Delete")); },
            [&] { during = Fields::Of(graph); },
        };
        // The close box has no step of its own: the window then ends with a close request and the
        // result 0.
        if (end == Ok)
            steps.push_back(ClickStep(w.GetButtons().GetOkButton()));
        else if (end == Cancel)
            steps.push_back(ClickStep(w.GetButtons().GetCancelButton()));
        const int32_t result = Run(w, std::move(steps));

        // The edits were live while the window was open.
        ASSERT_EQ(during.areas.size(), 3u) << end;
        // Read by a step before the window ended, which proves that the edits go straight into the
        // graph and that cancelling has real changes to take back.
        EXPECT_EQ(during.areas[0].name, "Mid") << end;
        EXPECT_EQ(during.areas[0].minimum, KAreasGraph::MaximalValue) << end;
        EXPECT_EQ(during.areas[2].name, "Undefined") << end;
        EXPECT_EQ(during.rowHeight, 2u) << end;
        EXPECT_EQ(during.invertRows, 1) << end;
        EXPECT_GE(seen.count, 1) << end;
        if (end == Ok)
        {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Fields::Of(graph), during);
            // Back to the opening for the next round.
            Populate();
            ASSERT_EQ(Fields::Of(graph), opening);
        }
        else
        {
            // Cancel answers 2, the system's close request 0.
            EXPECT_EQ(result, end == Cancel ? 2 : 0) << end;
            EXPECT_EQ(Fields::Of(graph), opening) << end;
            EXPECT_EQ(Stored(), openingXml) << end;
            EXPECT_EQ(w.GetList()->GetItemCount(), 3) << end;
            // The restore may replace the area objects, so the properties must be bound to none or
            // to the area of the current row, never to one that is gone.
            EXPECT_TRUE(w.GetBoundArea() == nullptr || w.GetBoundArea() == graph.items[w.GetList()->GetCurrentIndex()])
                << end;
        }
    }
}

TEST_F(AreasEditor, CancellingWithoutEditsTouchesNothingAndPostsNothing)
{
    // The address is kept because a restore that rebuilt equal areas would pass a comparison by
    // value.
    Area* first = graph.items[0];
    KAreasGraphEditor w(nullptr, KString(WindowName), &graph);
    NotifyLog seen;
    w.OnNotify().AddHandler(&seen, &NotifyLog::On);
    EXPECT_EQ(Run(w, {ClickStep(w.GetButtons().GetCancelButton())}), 2);
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(graph.items[0], first) << "the same areas, not copies";
}

// ---------------------------------------------------------------- presets

TEST_F(AreasEditor, APresetReplacesEveryAreaAndTheSettings)
{
    KAreasGraphEditor& w = Open();
    // The second area is bound, so the load deletes the very area that the property controls are
    // using.
    ClickRow(1);
    std::unique_ptr<KXMLItem> preset = KTestXML::ParseXml(
        "<preset name='Two' RowHeight='12' FromTop='1'><Item Name='Low' Row='2'/><Item Name='High' Enabled='0'/>"
        "</preset>");
    // The preset element is read like the graph's own element, with the settings as attributes and
    // the areas as "Item" children.
    ASSERT_TRUE(w.GetPresets().ApplyPreset(*preset, nullptr));
    Pump();
    ASSERT_EQ(graph.items.Count(), 2);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Low");
    EXPECT_EQ(graph.items[0]->row, 2);
    EXPECT_FALSE(graph.items[1]->IsEnabled());
    EXPECT_EQ(graph.rowHeight, 12u);
    EXPECT_EQ(graph.fromTop, 1);
    EXPECT_EQ(w.GetList()->GetItemCount(), 2);
    EXPECT_EQ(w.GetList()->GetItemText(1).ToUTF8(), "High");
    // The properties show a loaded area, never a deleted one.
    EXPECT_EQ(w.GetBoundArea(), graph.items[0]);
    EXPECT_EQ(w.GetNameEdit()->GetText().ToUTF8(), "Low");
    EXPECT_EQ(w.GetRowValue().GetValue(), 2);
    // Loading replaces all areas and several settings but counts as one change.
    EXPECT_EQ(log.count, 1);

    KXMLItem stored(KString("preset"));
    // The name belongs to the preset and not to the graph, so storing into the element must leave
    // it alone.
    stored.SetAttribute(KString("name"), KString("Kept"));
    ASSERT_TRUE(w.StorePreset(stored, 3, nullptr, true));
    EXPECT_EQ(KTestXML::Attr(stored, "name"), "Kept");
    EXPECT_EQ(KTestXML::Attr(stored, "RowHeight"), "12");
    EXPECT_EQ(KTestXML::Attr(stored, "FromTop"), "1");
    int count = 0;
    KXMLItem::Iterator items(&stored, KString("Item"));
    while (items.Next() != nullptr)
        ++count;
    EXPECT_EQ(count, 2);
}

// ---------------------------------------------------------------- the equalizer's seam

// The window the runner made (its preset bar factory sees it being built).
KAreasGraphEditor* made = nullptr;

TEST_F(AreasEditor, TheInstalledRunnerOpensTheWindowModallyAndReportsChanges)
{
    EXPECT_FALSE(static_cast<bool>(KAreasGraph::RunEditor())) << "nothing opens until the presets' layer installs it";
    // Installs the function that the equalizer calls to open this window. TearDown removes it
    // again, which the check above depends on.
    KInstallAreasGraphEditor();
    ASSERT_TRUE(static_cast<bool>(KAreasGraph::RunEditor()));
    made = nullptr;
    // The runner creates the window itself, so this hook is the test's only way to get at it. It
    // just keeps the pointer and adds no preset bar.
    KAreasGraphEditor::PresetBar() = [](KAreasGraphEditor& window, KAreasGraphEditor::PresetManager&) {
        made = &window;
    };
    int changes = 0;
    std::string caption, name;
    // The steps act on the window, the second function tells RunModal which window is open, and
    // the third opens it and returns only when it has ended.
    const int32_t result = RunModal(
        {[&] {
             ASSERT_NE(made, nullptr);
             // The id and caption are copied while the window is open, so nothing has to read the
             // pointer after the runner has returned.
             name = made->GetId().ToUTF8();
             caption = made->GetCaption().ToUTF8();
             made->GetList()->SelectItem(0, true);
         },
         [&] { KCaptionButton::Run(made->GetList(), KString("Delete")); },
         [&] { ClickAt(Centre(made->GetButtons().GetOkButton())); }},
        [] { return static_cast<KControl*>(made); },
        [&] { return KAreasGraph::RunEditor()(TheWindow(), KString(WindowName), graph, [&] { ++changes; }); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, WindowName);
    EXPECT_EQ(caption, "Area settings");
    ASSERT_EQ(graph.items.Count(), 2);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Mid");
    // The runner reports through the callback; the deletion alone gives at least one call.
    EXPECT_GE(changes, 1);
    made = nullptr;
}

// ---------------------------------------------------------------- picture

TEST_F(AreasEditor, TheWindowLooksAsReviewed)
{
    KAreasGraphEditor& w = Open();
    // "Mid" is made current so that the picture shows filled and enabled properties. Other areas
    // or settings in Populate would change the picture too.
    ClickRow(1);
    Pump();
    KBitmap shown = Picture(&w);
    KTestPictures::Check(shown, "ui/areaseditor", "window");
}

}  // namespace
