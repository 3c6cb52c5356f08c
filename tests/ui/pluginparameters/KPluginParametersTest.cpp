// The parameter panel's structure: the reorder by position shifts, which panel shows which
// descriptor, the control kind per type and mode, the help texts with their range line, caption
// switches, the control slots and the binding life cycle.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "KPluginParametersTestSupport.h"
#include "common/KTestPictures.h"
#include "core/KStringUtils.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"

using namespace KPluginParametersTest;

namespace
{
// KString comparisons go through UTF-8 so that a failing check prints readable text.
std::string Utf8(const KString& text) { return text.ToUTF8(); }

// ---------------------------------------------------------------- reorder

TEST(PluginParametersReorder, ShiftsMoveDescriptorsAndClampAtTheEnds)
{
    // Each row gives the shifts for the letters A to D and the order expected afterwards. With A
    // shifted by 2, ABCD becomes BCAD. A target outside the list is clamped, so D at index 3 with
    // a shift of -9 lands at index 0 and gives DABC.
    struct Case
    {
        const char* name;
        std::vector<int32_t> shifts;  // per descriptor A, B, C, D (mode 0)
        const char* expected;
    };
    const Case cases[] = {
        {"no shifts", {0, 0, 0, 0}, "ABCD"},
        {"A by +2", {2, 0, 0, 0}, "BCAD"},
        {"A past the end", {9, 0, 0, 0}, "BCDA"},
        {"D by -2", {0, 0, 0, -2}, "ADBC"},
        {"D before the start", {0, 0, 0, -9}, "DABC"},
        // B's move puts A back where it was: each moves once only.
        {"A +1 and B +1", {1, 1, 0, 0}, "ABCD"},
        {"A +1 and C +1", {1, 0, 1, 0}, "BADC"},
    };
    for (const Case& c : cases)
    {
        KParameterInfo infos[4];
        KList<KParameterInfo*> list;
        for (int i = 0; i < 4; ++i)
        {
            // The name is one letter taken from the index, 0 giving A and 3 giving D, so the names
            // joined in list order can be compared directly with the expected string.
            infos[i].name = KString::FromUTF8(std::string(1, static_cast<char>('A' + i)));
            infos[i].SetPositionShift(0, c.shifts[i]);
            infos[i].SetPositionShift(1, 5);  // another mode's shift changes nothing
            list.Add(&infos[i]);
        }
        // Only the pointers in the list change places. The infos array keeps its order, which is
        // why the result below is read from the list and not from the array.
        KPluginParameters::ReorderByShifts(list, 0);
        std::string order;
        for (int i = 0; i < list.Count(); ++i)
            order += Utf8(list[i]->name);
        EXPECT_EQ(order, c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- visibility

TEST(PluginParametersVisibility, PanelBitsDecideWhereItShows)
{
    // A panel leaves a parameter out when the other panel's bit is the only one set. With neither
    // bit or with both, the parameter shows in both places, so setting both does not hide it
    // anywhere.
    struct Case
    {
        const char* name;
        bool mainOnly, advancedOnly, inMain, inAdvanced;
    };
    const Case cases[] = {
        {"neither bit", false, false, true, true},
        {"main only", true, false, true, false},
        {"advanced only", false, true, false, true},
        {"both bits", true, true, true, true},
    };
    for (const Case& c : cases)
    {
        KParameterInfo p;
        // Both bits are cleared first, so a row does not depend on what a fresh descriptor
        // carries.
        p.flags &= ~(KParameterInfo::FlagMainPanelOnly | KParameterInfo::FlagAdvancedPanelOnly);
        if (c.mainOnly)
            p.flags |= KParameterInfo::FlagMainPanelOnly;
        if (c.advancedOnly)
            p.flags |= KParameterInfo::FlagAdvancedPanelOnly;
        EXPECT_EQ(KPluginParameters::IsVisibleIn(p, false), c.inMain) << c.name;
        EXPECT_EQ(KPluginParameters::IsVisibleIn(p, true), c.inAdvanced) << c.name;
    }
}

class PluginParametersPanel : public PanelFixture
{
};

// Checks the visibility rule on real panels: one parameter for the main panel, one for the
// advanced window and one for both. It then checks that the two panels keep separate control slots
// while the plug-in sees a single editor.
TEST_F(PluginParametersPanel, AdvancedOnlyParametersGoToTheAdvancedWindow)
{
    FakePlugin& plugin = MakePlugin(3);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Float(plugin[1], "Hidden", 0, 1, 0.5);
    // The main bit has to go as well. With both bits set, the parameter would appear in the main
    // panel too and the null check on index 1 would fail.
    plugin[1].flags = (plugin[1].flags & ~KParameterInfo::FlagMainPanelOnly) | KParameterInfo::FlagAdvancedPanelOnly;
    Float(plugin[2], "Both", 0, 1, 0.5);
    // The advanced bit is added and nothing is cleared. The main bit must still be set from the
    // initialisation for this parameter to show in both panels, because the advanced bit alone
    // would keep it out of the main one.
    plugin[2].flags |= KParameterInfo::FlagAdvancedPanelOnly;
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);

    ASSERT_NE(panel->GetParameterControl(0), nullptr);
    // Controls are looked up by descriptor index, not by their position among the visible ones.
    // Index 1 answers null here while index 2 still finds its control.
    EXPECT_EQ(panel->GetParameterControl(1), nullptr);
    ASSERT_NE(panel->GetParameterControl(2), nullptr);
    EXPECT_NE(Find(panel, "AdvancedButton"), nullptr);

    KPluginParameters* advanced = panel->GetAdvancedPanel();
    ASSERT_NE(advanced, nullptr);
    // The id is the plug-in's name, Fake, followed by Advanced.
    EXPECT_EQ(Utf8(advanced->GetId()), "FakeAdvanced");
    EXPECT_EQ(Utf8(advanced->GetCaption()), "Advanced settings");
    EXPECT_TRUE(advanced->IsAdvanced());
    EXPECT_EQ(advanced->GetParameterControl(0), nullptr);
    EXPECT_NE(advanced->GetParameterControl(1), nullptr);
    EXPECT_NE(advanced->GetParameterControl(2), nullptr);
    // Each panel writes its own slot; the callbacks still reach the main panel.
    EXPECT_EQ(plugin[2].GetControlSlot(false), panel->GetParameterControl(2));
    EXPECT_EQ(plugin[2].GetControlSlot(true), advanced->GetParameterControl(2));
    EXPECT_EQ(plugin.tags.Find(KPlugin::EditorTag), panel);
    // One attach operation for two panels: building the advanced panel must not announce a second
    // editor to the plug-in.
    EXPECT_EQ(plugin.attached, 1);
}

TEST_F(PluginParametersPanel, NoAdvancedButtonWithoutAdvancedParameters)
{
    FakePlugin& plugin = MakePlugin(2);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Bool(plugin[1], "Bypass");
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    EXPECT_EQ(Find(panel, "AdvancedButton"), nullptr);
    EXPECT_EQ(panel->GetAdvancedPanel(), nullptr);
}

// ---------------------------------------------------------------- control kinds

TEST_F(PluginParametersPanel, ControlKindFollowsTypeOptionsAndMode)
{
    // None stands for a descriptor that gets no control. PushButton is a KButton with its
    // switchable flag set, which is why it has a check of its own below.
    enum Kind
    {
        None,
        Tracker,
        Knob,
        ValueButton,
        Switcher,
        Selector,
        CheckBox,
        PushButton,
        Edit
    };
    // The option flag outranks the mode for integers: mode 3 gives a plain int no control, but an
    // int marked as a switcher gets one in modes 1 and 3 alike. Floats depend on the mode alone,
    // with nothing built in mode 3.
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t mode;
        bool option;  // switcher (int), selector (enum), push button (bool)
        Kind kind;
        bool label;
    };
    const Case cases[] = {
        {"float mode 0", KParameterInfo::TypeFloat, 0, false, Tracker, true},
        {"float mode 1", KParameterInfo::TypeFloat, 1, false, Knob, false},
        {"float mode 2", KParameterInfo::TypeFloat, 2, false, ValueButton, true},
        {"float mode 3", KParameterInfo::TypeFloat, 3, false, None, false},
        {"int mode 0", KParameterInfo::TypeInt, 0, false, Tracker, true},
        {"int mode 3", KParameterInfo::TypeInt, 3, false, None, false},
        {"int switcher mode 3", KParameterInfo::TypeInt, 3, true, Switcher, true},
        {"int switcher mode 1", KParameterInfo::TypeInt, 1, true, Switcher, true},
        {"enum", KParameterInfo::TypeEnum, 0, false, Switcher, true},
        {"enum selector", KParameterInfo::TypeEnum, 2, true, Selector, true},
        {"bool", KParameterInfo::TypeBool, 0, false, CheckBox, false},
        {"bool push button", KParameterInfo::TypeBool, 1, true, PushButton, false},
        {"text", KParameterInfo::TypeString, 0, false, Edit, true},
        {"none", KParameterInfo::TypeNone, 0, false, None, false},
        {"group", KParameterInfo::TypeGroup, 0, false, None, false},
    };
    // One panel serves the whole table, while each row gets a plug-in of its own. The fixture
    // keeps those plug-ins alive, so unbinding at the end of a row never leaves the panel with a
    // deleted one.
    RecordingPanel* panel = MakePanel();
    for (const Case& c : cases)
    {
        FakePlugin& plugin = MakePlugin(1);
        KParameterInfo& p = plugin[0];
        switch (c.type)
        {
        case KParameterInfo::TypeFloat: Float(p, "P", 0, 1, 0.5); break;
        case KParameterInfo::TypeInt: Int(p, "P", 0, 10, 5); break;
        case KParameterInfo::TypeEnum: Enum(p, "P"); break;
        case KParameterInfo::TypeBool: Bool(p, "P"); break;
        case KParameterInfo::TypeGroup: Group(p, "P"); break;
        // The string and none types have no helper, so type and key are set by hand. The key is
        // needed because the id check expects P and the label check looks for PLabel.
        default:
            p.type = c.type;
            p.key = KString("P");
            break;
        }
        // The option column is tied to the type here, so a row sets at most one of the three
        // flags, the one that belongs to its type.
        p.SetSwitcher(c.option && c.type == KParameterInfo::TypeInt);
        p.SetSelector(c.option && c.type == KParameterInfo::TypeEnum);
        p.SetPushButton(c.option && c.type == KParameterInfo::TypeBool);
        // The mode has to be in place before the binding, because that is when the controls are
        // built.
        plugin.parameterMode = c.mode;
        Bind(panel, &plugin);
        KControl* control = panel->GetParameterControl(0);
        // A group answers with a panel, so the None in its row is not consulted. The continue also
        // skips the unbinding at the end of the loop, which no later row needs while the group row
        // stays last.
        if (c.type == KParameterInfo::TypeGroup)
        {
            ASSERT_NE(control, nullptr) << c.name;
            EXPECT_NE(dynamic_cast<KPanel*>(control), nullptr) << c.name;
            continue;
        }
        switch (c.kind)
        {
        case None: EXPECT_EQ(control, nullptr) << c.name; break;
        case Tracker: EXPECT_NE(dynamic_cast<KTracker*>(control), nullptr) << c.name; break;
        case Knob: EXPECT_NE(dynamic_cast<KKnob*>(control), nullptr) << c.name; break;
        case ValueButton: EXPECT_NE(dynamic_cast<KValueButton*>(control), nullptr) << c.name; break;
        case Switcher: EXPECT_NE(dynamic_cast<KSwitcher*>(control), nullptr) << c.name; break;
        case Selector: EXPECT_NE(dynamic_cast<KSelector*>(control), nullptr) << c.name; break;
        case CheckBox: EXPECT_NE(dynamic_cast<KCheckBox*>(control), nullptr) << c.name; break;
        case PushButton:
        {
            auto* button = dynamic_cast<KButton*>(control);
            ASSERT_NE(button, nullptr) << c.name;
            // The class alone would not tell a button that stays down from one that merely clicks,
            // so the switchable flag is checked too.
            EXPECT_TRUE(button->GetSwitchableFlag()) << c.name;
            break;
        }
        case Edit: EXPECT_NE(dynamic_cast<KEdit*>(control), nullptr) << c.name; break;
        }
        // The label column counts only when a control exists. The slot in the descriptor must
        // agree with the panel in both cases: the same pointer when a control was built, null when
        // none was.
        if (control != nullptr)
        {
            EXPECT_EQ(Utf8(control->GetId()), "P") << c.name;
            EXPECT_EQ(Find(panel, "PLabel") != nullptr, c.label) << c.name;
            EXPECT_EQ(p.GetControlSlot(false), control) << c.name;
        }
        else
            EXPECT_EQ(p.GetControlSlot(false), nullptr) << c.name;
        // Unbinding empties the panel, so a control or label left from this row cannot satisfy the
        // checks of the next one.
        panel->SetPlugin(nullptr, false);
    }
}

TEST_F(PluginParametersPanel, FloatStepsAreFractionsOfTheRange)
{
    // The range runs from -24 to 24 and so spans 48. The small step is then 0.0005 * 48 = 0.024
    // and the largest 0.005 * 48 = 0.24. A range that does not start at zero shows that the width
    // counts, not the maximum.
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", -24, 24, 0);
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    auto* tracker = dynamic_cast<KTracker*>(panel->GetParameterControl(0));
    ASSERT_NE(tracker, nullptr);
    auto* value = dynamic_cast<KValueDouble*>(tracker->GetValue());
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->increment, 0.0005 * 48);
    EXPECT_DOUBLE_EQ(value->largestIncrement, 0.005 * 48);
    EXPECT_DOUBLE_EQ(value->defaultValue, 0.0);
}

// ---------------------------------------------------------------- help texts

KString Doubled(KParameterInfo& p, const KString& text)
{
    // The plug-in's own wording; it also scribbles on the value it is asked about.
    if (!text.IsEmpty())
        return text;
    // The value is read before it is overwritten. Were the panel to set it once for all three
    // texts, the second one would read x246.0 from the 123 left here, so each text needs the value
    // set afresh.
    const double shown = p.floatValue.current;
    p.floatValue.current = 123.0;
    return KString("x") + KStringUtils::DoubleToText(shown * 2, 1);
}

// The range line is appended to the help text, and its numbers take the descriptor's format or the
// callback's wording. For the callback row, minimum 0, maximum 2 and preset 1 are doubled to x0.0,
// x4.0 and x2.0. An empty help text stays empty and gets no range line.
TEST_F(PluginParametersPanel, RangeLineFollowsHelpFormatAndCallback)
{
    struct Case
    {
        const char* name;
        int32_t type;
        // Doubles hold the numbers for both types and are cast back for the int rows. Where
        // current differs from preset, as 0.25 does from 0.5, a value left behind while the range
        // text was made shows up in the last check.
        double minimum, maximum, preset, current;
        const char* help;
        const char* format;
        bool callback;
        const char* expected;
    };
    const Case cases[] = {
        {"float plain", KParameterInfo::TypeFloat, 0, 1, 0.5, 0.25, "Gain.", "", false,
         "Gain.<p><range>Range: 0.000000 to 1.000000, default 0.500000</range>"},
        {"int with format", KParameterInfo::TypeInt, -24, 24, 0, 3, "Level.", "{0} dB", false,
         "Level.<p><range>Range: -24 dB to 24 dB, default 0 dB</range>"},
        {"int plain", KParameterInfo::TypeInt, 1, 8, 2, 2, "Steps.", "", false,
         "Steps.<p><range>Range: 1 to 8, default 2</range>"},
        {"float callback", KParameterInfo::TypeFloat, 0, 2, 1, 0.5, "Mix.", "", true,
         "Mix.<p><range>Range: x0.0 to x4.0, default x2.0</range>"},
        {"float without help", KParameterInfo::TypeFloat, 0, 1, 0.5, 0.5, "", "", false, ""},
    };
    RecordingPanel* panel = MakePanel();
    for (const Case& c : cases)
    {
        FakePlugin& plugin = MakePlugin(1);
        KParameterInfo& p = plugin[0];
        if (c.type == KParameterInfo::TypeFloat)
        {
            Float(p, "P", c.minimum, c.maximum, c.preset, c.help);
            // Set after the helper, because Float copies the preset into the current value.
            p.floatValue.current = c.current;
        }
        else
        {
            Int(p, "P", static_cast<int32_t>(c.minimum), static_cast<int32_t>(c.maximum),
                static_cast<int32_t>(c.preset), c.help, c.format);
            p.intValue.current = static_cast<int32_t>(c.current);
        }
        // The callback must be set before the binding, since the help text read below is made
        // while the control is built.
        if (c.callback)
            p.conversion = &Doubled;
        Bind(panel, &plugin);
        KControl* control = panel->GetParameterControl(0);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(Utf8(control->GetHelp()), c.expected) << c.name;
        // The temporary values never stay in the descriptor.
        if (c.type == KParameterInfo::TypeFloat)
            EXPECT_EQ(p.floatValue.current, c.current) << c.name;
        else
            EXPECT_EQ(p.intValue.current, static_cast<int32_t>(c.current)) << c.name;
        panel->SetPlugin(nullptr, false);
    }
}

// The callback also words the value shown in the control, not just the range line. With a current
// value of 0.75 and two decimals it yields "mix 0.75"; the second parameter has no callback and
// falls back to the value's own formatting.
TEST_F(PluginParametersPanel, TextCallbackGivesTheShownText)
{
    FakePlugin& plugin = MakePlugin(2);
    Float(plugin[0], "Mix", 0, 2, 1);
    plugin[0].floatValue.current = 0.75;
    plugin[0].conversion = [](KParameterInfo& p, const KString& text) -> KString {
        if (!text.IsEmpty())
            return text;
        return KString("mix ") + KStringUtils::DoubleToText(p.floatValue.current, 2);
    };
    Float(plugin[1], "Plain", 0, 1, 0.5);
    plugin[1].floatValue.current = 0.5;
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    auto* withCallback = dynamic_cast<KControlValue*>(panel->GetParameterControl(0));
    auto* plain = dynamic_cast<KControlValue*>(panel->GetParameterControl(1));
    ASSERT_NE(withCallback, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Utf8(withCallback->GetValue()->GetValueName()), "mix 0.75");
    EXPECT_EQ(Utf8(plain->GetValue()->GetValueName()), Utf8(plain->GetValue()->FormatValue()));
}

// ---------------------------------------------------------------- caption switches

TEST_F(PluginParametersPanel, CaptionSwitchNeedsAFramedGroupBeforeIt)
{
    // The order of the descriptors is the point: two caption switches stand before the group and
    // one after it. Without a group to carry them, the early ones become an ordinary check box and
    // a push button, while Solo moves into the caption of Band.
    FakePlugin& plugin = MakePlugin(5);
    Bool(plugin[0], "EarlySwitch");
    plugin[0].SetCaptionSwitch(true);
    Bool(plugin[1], "EarlyButton");
    plugin[1].SetCaptionSwitch(true);
    plugin[1].SetPushButton(true);
    Group(plugin[2], "Band");
    // Switched on from the start, so the check on the caption button also proves that the initial
    // value reaches it.
    Bool(plugin[3], "Solo", true);
    plugin[3].SetCaptionSwitch(true);
    Float(plugin[4], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);

    EXPECT_NE(dynamic_cast<KCheckBox*>(panel->GetParameterControl(0)), nullptr);
    auto* button = dynamic_cast<KButton*>(panel->GetParameterControl(1));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetSwitchableFlag());
    EXPECT_EQ(panel->GetCaptionButton(0), nullptr);

    // A parameter shown as a caption button has no parameter control. Code that needs the widget
    // for such an index has to ask GetCaptionButton instead.
    EXPECT_EQ(panel->GetParameterControl(3), nullptr);
    KCaptionButton* solo = panel->GetCaptionButton(3);
    ASSERT_NE(solo, nullptr);
    EXPECT_TRUE(solo->IsSwitched());
    auto* group = dynamic_cast<KControl*>(panel->GetParameterControl(2));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Utf8(group->GetId()), "Group2");
    // The button must hang on the group that comes before it, and the count of one shows that the
    // two early switches were not added as caption buttons as well.
    EXPECT_NE(group->GetCaptionButtons().IndexOf(solo), -1);
    EXPECT_EQ(panel->GetCaptionButtonCount(), 1);
}

// Generated names carry the descriptor index, not a running number: the command at index 2 is
// Button2 and the second group, at index 3, is Group3. A label is named after the parameter's key
// instead, as in GainLabel.
TEST_F(PluginParametersPanel, CommandsGroupsAndLabelsAreNamedAfterTheirPlace)
{
    FakePlugin& plugin = MakePlugin(4);
    Group(plugin[0], "First");
    plugin[0].flags |= KParameterInfo::FlagJoinGroupMode0;
    Float(plugin[1], "Gain", 0, 1, 0.5);
    plugin[1].flags |= KParameterInfo::FlagBoldLabel;
    // The command is filled in by hand and gets no key, so its control can be found only by the
    // name made from its index.
    plugin[2].type = KParameterInfo::TypeCommand;
    plugin[2].name = KString("Reset");
    Group(plugin[3], "Second");
    plugin[0].flags |= KParameterInfo::FlagCollapsableGroup;
    plugin[3].flags |= KParameterInfo::FlagCollapsableGroup;
    // The Group helper takes no help text, so it is added afterwards. First is left without one,
    // which gives the help marker check below both cases.
    plugin[3].help = KString("The second band.");
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);

    EXPECT_NE(Find(panel, "MainContainer"), nullptr);
    EXPECT_NE(Find(panel, "Group0"), nullptr);
    EXPECT_NE(Find(panel, "Group3"), nullptr);
    KControl* reset = Find(panel, "Button2");
    ASSERT_NE(reset, nullptr);
    // A command belongs to the group opened last before it, here First, although another group
    // follows.
    EXPECT_EQ(reset->GetParent(), Find(panel, "Group0"));
    KControl* label = Find(panel, "GainLabel");
    ASSERT_NE(label, nullptr);
    // Font 1 is the result of the bold label flag set on Gain.
    EXPECT_EQ(label->GetFont(), 1);
    EXPECT_EQ(panel->GetParameterControl(1)->GetBuddyControl(), label);
    // A new group clears the collapsable flag of the one before it; the last keeps its own.
    EXPECT_FALSE(Find(panel, "Group0")->GetCollapsableFlag());
    EXPECT_TRUE(Find(panel, "Group3")->GetCollapsableFlag());
    // A group without help text shows no help marker; one with help keeps it.
    EXPECT_EQ(Find(panel, "Group0")->GetHelpFlags() & KControl::HelpButton, 0);
    EXPECT_EQ(Utf8(Find(panel, "Group3")->GetHelp()), "The second band.");
    EXPECT_EQ(Utf8(Find(panel, "Group3")->GetCaption()), "Second");
}

// ---------------------------------------------------------------- slots and binding

TEST_F(PluginParametersPanel, HiddenAndClearedDescriptorsKeepNoControl)
{
    // One descriptor is shown, one hidden and one flagged for the advanced panel, so both slots of
    // a descriptor are exercised by the build and by the clearing.
    FakePlugin& plugin = MakePlugin(3);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Float(plugin[1], "Secret", 0, 1, 0.5);
    plugin[1].flags |= KParameterInfo::FlagHidden;
    Bool(plugin[2], "Bypass");
    plugin[2].flags |= KParameterInfo::FlagAdvancedPanelOnly;
    // Stale pointers from an earlier editor must not survive a build.
    KObject stale;
    // The hidden descriptor gets no control, so nothing would overwrite these pointers by itself.
    // The build has to reset both slots explicitly, even for descriptors it then skips.
    plugin[1].ControlSlot(false) = &stale;
    plugin[1].ControlSlot(true) = &stale;
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    EXPECT_EQ(plugin[1].GetControlSlot(false), nullptr);
    EXPECT_EQ(plugin[1].GetControlSlot(true), nullptr);
    EXPECT_EQ(panel->GetParameterControl(1), nullptr);
    ASSERT_NE(plugin[0].GetControlSlot(false), nullptr);
    ASSERT_NE(plugin[2].GetControlSlot(true), nullptr);

    // Clear does more than delete controls: it also drops the plug-in and the advanced panel. The
    // loop covers both slots of each descriptor, because a pointer left in either one would refer
    // to a deleted control.
    EXPECT_TRUE(panel->Clear());
    for (int i = 0; i < plugin.Count(); ++i)
    {
        EXPECT_EQ(plugin[i].GetControlSlot(false), nullptr) << i;
        EXPECT_EQ(plugin[i].GetControlSlot(true), nullptr) << i;
    }
    EXPECT_EQ(panel->GetPlugin(), nullptr);
    EXPECT_EQ(panel->GetAdvancedPanel(), nullptr);
    EXPECT_EQ(panel->GetControlCount(), 0);
}

TEST_F(PluginParametersPanel, BindingLifeCycleSendsOperationsFiveAndSixOnce)
{
    // Attach and detach must come in pairs. The first binding sends one attach, binding the same
    // plug-in again sends nothing, and binding null sends one detach and takes the open count back
    // to 0.
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    EXPECT_EQ(plugin.attached, 1);
    EXPECT_EQ(plugin.editorOpen.load(), 1);
    // The attach operation hands the plug-in the panel's user container as its first argument.
    EXPECT_EQ(plugin.lastContainer, panel->GetUserContainer());
    KControl* first = panel->GetParameterControl(0);

    // The same plug-in again: nothing is rebuilt, nothing is sent.
    Bind(panel, &plugin);
    // The same pointer as before shows that the second binding kept the existing control.
    EXPECT_EQ(panel->GetParameterControl(0), first);
    EXPECT_EQ(plugin.attached, 1);
    EXPECT_EQ(plugin.detached, 0);

    Bind(panel, nullptr);
    EXPECT_EQ(plugin.detached, 1);
    EXPECT_EQ(plugin.editorOpen.load(), 0);
    EXPECT_EQ(plugin.tags.Find(KPlugin::EditorTag), nullptr);
    EXPECT_EQ(panel->GetParameterControl(0), nullptr);
    // The callbacks are gone: a change from the plug-in posts nothing.
    const int32_t queued = KGetEventProcessor()->GetQueueLength();
    // The queue length is taken just before the two notifications, so events already waiting do
    // not disturb the comparison.
    plugin.NotifyValueChanged(0);
    plugin.NotifyStatesChanged();
    EXPECT_EQ(KGetEventProcessor()->GetQueueLength(), queued);
}

TEST_F(PluginParametersPanel, AdvancedPanelBindingInstallsNoCallbacks)
{
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel();
    // Bound as an advanced panel, it enters itself under the editor tag but sends no attach
    // operation and does not listen for changes. The detach count must therefore stay at 0 too, or
    // the plug-in would see an editor close that never opened.
    Bind(panel, &plugin, true);
    EXPECT_EQ(plugin.attached, 0);
    EXPECT_EQ(plugin.tags.Find(KPlugin::EditorTag), panel);
    const int32_t queued = KGetEventProcessor()->GetQueueLength();
    plugin.NotifyValueChanged(0);
    EXPECT_EQ(KGetEventProcessor()->GetQueueLength(), queued);
    Bind(panel, nullptr);
    EXPECT_EQ(plugin.detached, 0);
}

TEST_F(PluginParametersPanel, FullTagTableLeavesThePanelUnregistered)
{
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    // Eight entries fill the table completely, so the panel finds no room for its own tag.
    KObject others[8];
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(plugin.tags.Attach(100 + i, &others[i]));
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    EXPECT_EQ(plugin.tags.Find(KPlugin::EditorTag), nullptr);
    const int32_t queued = KGetEventProcessor()->GetQueueLength();
    plugin.NotifyValueChanged(0);
    // Without an entry in the table the panel gets no change callbacks either, so a notification
    // leaves the queue as it was.
    EXPECT_EQ(KGetEventProcessor()->GetQueueLength(), queued);
    Bind(panel, nullptr);
    // Someone else's entries stay.
    EXPECT_EQ(plugin.tags.UsedCount(), 8);
}

TEST(PluginTagTable, ProbesFromSlotFiveAndWraps)
{
    // The search for a free slot begins at 5 whatever the tag. Tags 1, 2 and 3 take slots 5, 6 and
    // 7, and tag 4 goes on to slot 0.
    KPluginTagTable table;
    KObject a, b, c;
    ASSERT_TRUE(table.Attach(1, &a));
    EXPECT_EQ(table[5].object, &a);
    ASSERT_TRUE(table.Attach(2, &b));
    EXPECT_EQ(table[6].tag, 2);
    ASSERT_TRUE(table.Attach(1, &c));  // the tag's own slot is reused
    EXPECT_EQ(table[5].object, &c);
    // Attaching tag 1 again replaced its object, so the count stays at 2 and not 3.
    EXPECT_EQ(table.UsedCount(), 2);
    ASSERT_TRUE(table.Attach(3, &a));
    ASSERT_TRUE(table.Attach(4, &a));
    EXPECT_EQ(table[0].tag, 4);  // wrapped after slot 7
    EXPECT_TRUE(table.Remove(2));
    // Removing a tag that is no longer there reports false and is otherwise harmless to the
    // caller.
    EXPECT_FALSE(table.Remove(2));
    EXPECT_EQ(table.Find(2), nullptr);
    // The tag that marks a free slot is refused, as an entry stored under it could not be told
    // from an empty one.
    EXPECT_FALSE(table.Attach(KPluginTagTable::FreeTag, &a));
}

TEST_F(PluginParametersPanel, EmptyPluginGetsOnlyTheContainers)
{
    // With a count of 0 the plug-in hands over a null descriptor pointer, so the panel has to
    // build its containers without touching a descriptor.
    FakePlugin& plugin = MakePlugin(0);
    plugin.parameters.flags = 0x08 | 0x20;  // three containers, two columns
    RecordingPanel* panel = MakePanel();
    Bind(panel, &plugin);
    EXPECT_NE(Find(panel, "left"), nullptr);
    EXPECT_NE(Find(panel, "right"), nullptr);
    EXPECT_NE(Find(panel, "standard"), nullptr);
    ASSERT_NE(panel->GetUserContainer(), nullptr);
    EXPECT_EQ(Utf8(panel->GetUserContainer()->GetId()), "user");
    EXPECT_EQ(plugin.lastContainer, panel->GetUserContainer());
    // The count covers parameter controls, so the containers found above do not add to it.
    EXPECT_EQ(panel->GetControlCount(), 0);
}

// ---------------------------------------------------------------- picture

TEST_F(PluginParametersPanel, SmallPanelPicture)
{
    // The current values differ from the presets in places, so the picture shows whether the
    // controls follow the current value: Gain at 6 in -24 to 24 stands at 30 / 48 = 0.625 of its
    // range.
    FakePlugin& plugin = MakePlugin(6);
    Float(plugin[0], "Gain", -24, 24, 0);
    plugin[0].floatValue.current = 6;
    Int(plugin[1], "Steps", 1, 8, 4, "", "{0} x");
    Enum(plugin[2], "Mode");
    Bool(plugin[3], "Bypass", true);
    // The group receives the address of this flag, and the fixture keeps the plug-in past the end
    // of the test body. Being static, the flag is still there then.
    static uint8_t enable = 1;
    Group(plugin[4], "Band", &enable);
    Float(plugin[5], "Width", 0, 1, 0.5);
    plugin[5].floatValue.current = 0.25;
    // The size is part of the expected picture. Changing it, or a descriptor above, changes what
    // is compared under the name small-panel.
    RecordingPanel* panel = MakePanel(240, 150);
    Bind(panel, &plugin);
    KBitmap picture = Picture();
    KTestPictures::Check(picture, "ui/pluginparameters", "small-panel");
}
}  // namespace
