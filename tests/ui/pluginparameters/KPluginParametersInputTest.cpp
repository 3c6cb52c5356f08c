// The parameter panel under posted input and under changes from the plug-in's side: a drag on
// a tracker, clicks on a check box, a command button and a group's enable button, the states
// refresh, and the change callbacks called from another thread (also racing an unbind).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "KPluginParametersTestSupport.h"
#include "common/KTestTexturedStyle.h"
#include "core/KLock.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KTracker.h"

using namespace KPluginParametersTest;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PluginParametersInput : public PanelFixture
{
};

// Reads a descriptor field under the plug-in's parameter lock, as another thread writes it.
template <class F>
auto Locked(KPlugin& plugin, F read)
{
    // The returned value is made before the guard is destroyed, so the read happens wholly under
    // the lock. The plain auto return type drops references, and the caller gets a copy it can use
    // after the lock is released.
    KScopedLock hold(plugin.GetParameterLock());
    return read();
}

TEST_F(PluginParametersInput, TrackerDragWritesTheDescriptorAndBracketsTheGesture)
{
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 60);
    Bind(panel, &plugin);
    KControl* tracker = panel->GetParameterControl(0);
    ASSERT_NE(dynamic_cast<KTracker*>(tracker), nullptr);
    // The drag needs a tracker that was really laid out; without width there would be nothing to
    // drag along.
    ASSERT_GT(tracker->GetSizeX(), 20);

    const KPoint centre = Centre(tracker);
    Press(centre.x, centre.y);
    Move(centre.x + 40, centre.y);
    Move(centre.x + 60, centre.y);
    Release(centre.x + 60, centre.y);

    // Dragging to the right raises the value from its starting 0.5.
    EXPECT_GT(plugin[0].floatValue.current, 0.5);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(plugin.changed.empty());
    for (int32_t index : plugin.changed)
        EXPECT_EQ(index, 0);
    ASSERT_FALSE(panel->hooks.empty());
    // The panel's hook runs once for each change the plug-in was told of.
    EXPECT_EQ(panel->hooks.size(), plugin.changed.size());
    // One begin and one end for the whole drag, however many moves came between press and release.
    // A host can then take the moves as one edit.
    ASSERT_EQ(panel->gestures.size(), 2u);
    EXPECT_EQ(panel->gestures[0].index, 0);
    EXPECT_TRUE(panel->gestures[0].begin);
    EXPECT_EQ(panel->gestures[1].index, 0);
    EXPECT_FALSE(panel->gestures[1].begin);

    // A wheel notch changes the value without a gesture of the panel's own.
    const size_t before = plugin.changed.size();
    Wheel(centre.x, centre.y, -120);
    // How many changes one notch makes is left open; the test asks for growth, with the gesture
    // list staying at its two entries.
    EXPECT_GT(plugin.changed.size(), before);
    EXPECT_EQ(panel->gestures.size(), 2u);
}

TEST_F(PluginParametersInput, CheckBoxClickTogglesTheByte)
{
    FakePlugin& plugin = MakePlugin(2);
    // A parameter ahead of the check box gives the box index 1, so a change reported under the
    // wrong index would show.
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Bool(plugin[1], "Bypass");
    RecordingPanel* panel = MakePanel(320, 80);
    Bind(panel, &plugin);
    auto* box = dynamic_cast<KCheckBox*>(panel->GetParameterControl(1));
    ASSERT_NE(box, nullptr);

    const KPoint centre = Centre(box);
    Click(centre.x, centre.y);
    // The byte goes from 0 to 1 within the click itself; no pump is needed for a user's edit to
    // reach the descriptor.
    EXPECT_EQ(plugin[1].boolValue.current, 1);
    ASSERT_EQ(plugin.changed.size(), 1u);
    EXPECT_EQ(plugin.changed[0], 1);
    EXPECT_EQ(panel->hooks, std::vector<int32_t>{1});
    Click(centre.x, centre.y);
    EXPECT_EQ(plugin[1].boolValue.current, 0);
    EXPECT_EQ(plugin.changed.size(), 2u);

    // A host's change shows once the refresh ran.
    {
        // The host's side writes the descriptor under the lock, and the inner scope lets go of it
        // before the notification is sent.
        KScopedLock hold(plugin.GetParameterLock());
        plugin[1].boolValue.current = 1;
    }
    plugin.NotifyValueChanged(1);
    // The byte is already 1, but the box still shows 0: the notification only queues the refresh,
    // which Pump then runs.
    EXPECT_EQ(box->GetState(), 0);
    Pump();
    EXPECT_EQ(box->GetState(), 1);
}

// The command's lambda captures nothing, so it reports through these two variables. They outlive a
// test, which is why the test sets them back before it clicks.
int gCommandCalls = 0;
int32_t gCommandIndex = -1;

TEST_F(PluginParametersInput, CommandButtonCallsItsActionOncePerClick)
{
    FakePlugin& plugin = MakePlugin(3);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Bool(plugin[1], "Bypass");
    plugin[2].type = KParameterInfo::TypeCommand;
    plugin[2].name = KString("Reset");
    plugin[2].command = [](KParameterInfo&, int32_t index) {
        ++gCommandCalls;
        gCommandIndex = index;
    };
    gCommandCalls = 0;
    gCommandIndex = -1;
    RecordingPanel* panel = MakePanel(320, 100);
    Bind(panel, &plugin);
    // The button is found by its name, which ends in the index of its parameter, here 2.
    KControl* button = Find(panel, "Button2");
    ASSERT_NE(button, nullptr);
    const KPoint centre = Centre(button);
    Click(centre.x, centre.y);
    EXPECT_EQ(gCommandCalls, 1);
    // The action is given the index of the parameter it belongs to, so one function could serve
    // several commands.
    EXPECT_EQ(gCommandIndex, 2);
    Click(centre.x, centre.y);
    EXPECT_EQ(gCommandCalls, 2);
    // The command changes nothing of the plug-in's own.
    EXPECT_TRUE(plugin.changed.empty());

    // Unbound, a click on a button of the old content finds nothing to call.
    Bind(panel, nullptr);
    // The button is looked up by name again and the old pointer is left alone, since the content
    // it belonged to is gone.
    EXPECT_EQ(Find(panel, "Button2"), nullptr);
    EXPECT_EQ(gCommandCalls, 2);
}

TEST_F(PluginParametersInput, GroupEnableTogglesTheByteAndTheGroup)
{
    FakePlugin& plugin = MakePlugin(2);
    // The group works on this byte through its address, so the byte must live as long as the panel
    // is bound to the plug-in.
    uint8_t enable = 1;
    Group(plugin[0], "Band", &enable);
    Float(plugin[1], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 120);
    Bind(panel, &plugin);
    KControl* group = panel->GetParameterControl(0);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->GetEnabledFlag());
    KCaptionButton* button = KCaptionButton::Find(group, KString("enable"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsSwitched());

    // Runs the button by its name instead of clicking a place on the screen, so the test does not
    // depend on a style that draws caption bars.
    ASSERT_TRUE(KCaptionButton::Run(group, KString("enable")));
    Pump();
    // One run has four effects: the byte goes to 0, the group is disabled, the gain inside it goes
    // off with it, and the change is reported under the group's index 0.
    EXPECT_EQ(enable, 0);
    EXPECT_FALSE(group->GetEnabledFlag());
    EXPECT_FALSE(panel->GetParameterControl(1)->IsEffectivelyEnabled());
    EXPECT_EQ(plugin.changed, std::vector<int32_t>{0});
    EXPECT_EQ(panel->hooks, std::vector<int32_t>{0});

    ASSERT_TRUE(KCaptionButton::Run(group, KString("enable")));
    Pump();
    EXPECT_EQ(enable, 1);
    EXPECT_TRUE(group->GetEnabledFlag());

    // The host switches the group off: the states refresh follows the byte.
    {
        KScopedLock hold(plugin.GetParameterLock());
        enable = 0;
    }
    // The enable byte changed, not a parameter's value, so the host's side asks for a states
    // refresh rather than a value refresh.
    plugin.NotifyStatesChanged();
    Pump();
    EXPECT_FALSE(group->GetEnabledFlag());
    // Both the group and its button must follow; a button left switched on would contradict the
    // disabled group.
    EXPECT_FALSE(button->IsSwitched());
}

TEST_F(PluginParametersInput, StatesRefreshFollowsTheEnabledBit)
{
    FakePlugin& plugin = MakePlugin(3);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Bool(plugin[1], "Bypass");
    Group(plugin[2], "Band");
    RecordingPanel* panel = MakePanel(320, 120);
    Bind(panel, &plugin);
    KControl* gain = panel->GetParameterControl(0);
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(gain->GetEnabledFlag());

    {
        KScopedLock hold(plugin.GetParameterLock());
        // Clears the one bit and keeps the other flags, which also say what the panel shows and
        // where.
        plugin[0].flags &= ~KParameterInfo::FlagEnabled;
    }
    plugin.NotifyStatesChanged();
    // Only posted: nothing changes before the user-interface thread runs the events.
    EXPECT_TRUE(gain->GetEnabledFlag());
    Pump();
    EXPECT_FALSE(gain->GetEnabledFlag());
    // The refresh goes by each parameter's own bit, so the check box stays enabled while the gain
    // is off.
    EXPECT_TRUE(panel->GetParameterControl(1)->GetEnabledFlag());

    {
        KScopedLock hold(plugin.GetParameterLock());
        plugin[0].flags |= KParameterInfo::FlagEnabled;
    }
    plugin.NotifyStatesChanged();
    Pump();
    // The same path works in the other direction: setting the bit again brings the control back
    // without a new bind.
    EXPECT_TRUE(gain->GetEnabledFlag());
}

TEST_F(PluginParametersInput, ValueCallbackFromAnotherThreadOnlyPosts)
{
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 60);
    Bind(panel, &plugin);
    auto* tracker = dynamic_cast<KControlValue*>(panel->GetParameterControl(0));
    ASSERT_NE(tracker, nullptr);
    // Remembered so that the later check needs only a difference and no assumption about the
    // tracker's scale.
    const double before = tracker->GetNormalized();

    std::thread host([&] {
        {
            KScopedLock hold(plugin.GetParameterLock());
            plugin[0].floatValue.current = 0.9;
        }
        plugin.NotifyValueChanged(0);
    });
    // Joining first means the callback has fully returned and its effects are visible here, so the
    // checks below do not race with it.
    host.join();
    // No hook has run yet, while the queue holds an event: the other thread left the work for the
    // user-interface thread.
    EXPECT_TRUE(panel->hooks.empty());
    EXPECT_GT(KGetEventProcessor()->GetQueueLength(), 0);
    Pump();
    EXPECT_EQ(panel->hooks, std::vector<int32_t>{0});
    EXPECT_NE(tracker->GetNormalized(), before);
    // The refresh reads the descriptor and must not write a rounded tracker position back over the
    // host's 0.9.
    EXPECT_DOUBLE_EQ(Locked(plugin, [&] { return plugin[0].floatValue.current; }), 0.9);
    // A host change is no user edit: nothing goes back to the plug-in.
    EXPECT_TRUE(plugin.changed.empty());
}

TEST_F(PluginParametersInput, CallbacksRacingUnbindAndDestructionAreSafe)
{
    FakePlugin& plugin = MakePlugin(2);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    Bool(plugin[1], "Bypass");
    KWindow* window = Window(320, 80);
    // Counts the finished rounds of the editor side. It is atomic because this thread writes it
    // while the host thread reads it.
    std::atomic<int> rounds{0};
    // A host that keeps changing values while the editor comes and goes; it stops once the
    // editor side is done, after a bounded number of changes at most.
    std::thread host([&] {
        // Ends when the 40 rounds are done or after 20000 changes, whichever comes first, so the
        // join below cannot wait for ever.
        for (int32_t i = 0; i < 20000 && rounds.load() < 40; ++i)
        {
            {
                KScopedLock hold(plugin.GetParameterLock());
                // Runs through 0.0, 0.1 .. 0.9 and starts over, while the switch alternates
                // between 0 and 1.
                plugin[0].floatValue.current = (i % 10) / 10.0;
                plugin[1].boolValue.current = static_cast<uint8_t>(i & 1);
            }
            // Even rounds of the loop report the gain, odd ones the switch, so both kinds of
            // control are refreshed during the race.
            plugin.NotifyValueChanged(i & 1);
            if (i % 16 == 0)
                plugin.NotifyStatesChanged();
        }
    });
    for (int round = 0; round < 40; ++round)
    {
        // Even rounds build a scrolling panel and odd ones a fixed one, so both layouts are taken
        // down under fire.
        auto* panel = new RecordingPanel(window, KString("params"), round % 2 == 0);
        window->SetClientControl(panel);
        panel->SetPlugin(&plugin, false);
        // Two rounds out of three delete the panel without having run its events, so notifications
        // may still be waiting when it goes.
        if (round % 3 == 0)
            KGetEventProcessor()->ProcessEvents();
        // Odd rounds skip the unbind and leave it to the destructor. Together with the check
        // above, six rounds cover each mix: round 0 runs events and unbinds, 1 does neither, 2
        // only unbinds, 3 only runs events.
        if (round % 2 == 0)
            panel->SetPlugin(nullptr, false);
        delete panel;  // bound or not: the destructor clears first
        // Runs what is still queued with the panel already gone; an event that held on to the
        // deleted panel would be caught here.
        KGetEventProcessor()->ProcessEvents();
        // Stored at the end of the round, so the host keeps notifying during the deletion in the
        // last round too.
        rounds.store(round + 1);
    }
    host.join();
    Pump();
    // No panel is left bound, so the plug-in must not keep an editor entry that points to a
    // deleted one.
    EXPECT_EQ(plugin.tags.Find(KPlugin::EditorTag), nullptr);
}

TEST_F(PluginParametersInput, CaptionSwitchClickWritesTheBoolean)
{
    FakePlugin& plugin = MakePlugin(3);
    Group(plugin[0], "Band");
    Bool(plugin[1], "Solo");
    // Moves the Boolean into the caption of its group, where it is run by its name "Solo" instead
    // of through a check box.
    plugin[1].SetCaptionSwitch(true);
    Float(plugin[2], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 120);
    Bind(panel, &plugin);
    KControl* group = panel->GetParameterControl(0);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(KCaptionButton::Run(group, KString("Solo")));
    Pump();
    EXPECT_EQ(plugin[1].boolValue.current, 1);
    // The change is reported under the Boolean's own index 1, not under that of the group whose
    // caption holds the button.
    EXPECT_EQ(plugin.changed, std::vector<int32_t>{1});
    EXPECT_EQ(panel->hooks, std::vector<int32_t>{1});

    // The host's change reaches the caption button's state.
    {
        KScopedLock hold(plugin.GetParameterLock());
        plugin[1].boolValue.current = 0;
    }
    plugin.NotifyValueChanged(1);
    Pump();
    // The button is asked for by parameter index, and a value notification alone is enough to
    // bring it up to date.
    EXPECT_FALSE(panel->GetCaptionButton(1)->IsSwitched());
}

TEST_F(PluginParametersInput, ScrollingFollowsTheConstructorAndTheDescription)
{
    struct Case
    {
        const char* name;
        bool scrollable;
        uint8_t description;
        bool inScroller;
    };
    // The last two rows differ in bit 0x04 alone, so that bit is what takes the control out of the
    // scroller although the panel was built as scrollable.
    const Case cases[] = {
        {"fixed panel", false, 0x22, false},
        {"scrolling panel", true, 0x22, true},
        {"scrolling panel, no-scrolling description", true, 0x22 | 0x04, false},
    };
    for (const Case& c : cases)
    {
        FakePlugin& plugin = MakePlugin(1);
        // Set before the panel binds, so that the layout made by Bind already sees it.
        plugin.parameters.flags = c.description;
        Float(plugin[0], "Gain", 0, 1, 0.5);
        RecordingPanel* panel = MakePanel(320, 60, c.scrollable);
        Bind(panel, &plugin);
        KControl* control = panel->GetParameterControl(0);
        ASSERT_NE(control, nullptr) << c.name;
        // The null check comes first because a panel may have no scroller to ask for its
        // container.
        const bool inScroller =
            panel->GetScroller() != nullptr && control->GetParent() == panel->GetScroller()->GetContainer();
        EXPECT_EQ(inScroller, c.inScroller) << c.name;
        // The control sits in exactly one of two places: the scroller's container or the panel's
        // fill container.
        EXPECT_EQ(control->GetParent() == panel->GetFillContainer(), !c.inScroller) << c.name;
        EXPECT_TRUE(control->IsReallyVisible()) << c.name;
        // Each round makes a new plug-in and panel, so this panel lets go of its plug-in before
        // the next pair is made.
        Bind(panel, nullptr);
    }
}

TEST_F(PluginParametersInput, TypedTextGoesIntoTheTextParameter)
{
    FakePlugin& plugin = MakePlugin(1);
    // The descriptor is filled in by hand and starts with "ab", so the edit must show existing
    // text before anything is typed.
    plugin[0].type = KParameterInfo::TypeString;
    plugin[0].key = KString("Title");
    plugin[0].name = KString("Title");
    plugin[0].stringValue = KString("ab");
    RecordingPanel* panel = MakePanel(320, 60);
    Bind(panel, &plugin);
    auto* edit = dynamic_cast<KEdit*>(panel->GetParameterControl(0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText().ToUTF8(), "ab");
    const KPoint centre = Centre(edit);
    // The click gives the edit the keyboard focus, without which the key press would not reach it.
    Click(centre.x, centre.y);
    KeyPress(0x58, KTestWidgets::NoModifiers, u"x");
    // Looks for the letter anywhere in the text, because where the caret lands depends on the
    // click's place in "ab".
    EXPECT_NE(Locked(plugin, [&] { return plugin[0].stringValue.ToUTF8(); }).find('x'), std::string::npos);
    ASSERT_FALSE(plugin.changed.empty());
    EXPECT_EQ(plugin.changed.back(), 0);
}

TEST_F(PluginParametersInput, HooksTellRefreshesFromEditsAndComeFromTheAdvancedPanel)
{
    FakePlugin& plugin = MakePlugin(2);
    Bool(plugin[0], "Bypass");
    Bool(plugin[1], "Oversampling");
    // Swaps one panel flag for the other, so the second switch leaves the main panel and appears
    // in the advanced one.
    plugin[1].flags = (plugin[1].flags & ~KParameterInfo::FlagMainPanelOnly) | KParameterInfo::FlagAdvancedPanelOnly;
    RecordingPanel* panel = MakePanel(320, 80);
    Bind(panel, &plugin);
    KPluginParameters* advanced = panel->GetAdvancedPanel();
    ASSERT_NE(advanced, nullptr);
    // The link back to the owner is the way by which changes in the advanced panel reach the
    // owner's hook.
    EXPECT_EQ(advanced->GetOwnerPanel(), panel);

    // A user's click in the main panel.
    const KPoint centre = Centre(panel->GetParameterControl(0));
    Click(centre.x, centre.y);
    // A host's change, seen by both panels: one hook call, marked as a refresh.
    plugin.NotifyValueChanged(1);
    Pump();
    ASSERT_EQ(panel->hooks, (std::vector<int32_t>{0, 1}));
    // One flag per hook call, in the same order: the click on parameter 0 was an edit, the host's
    // change of parameter 1 a refresh.
    EXPECT_EQ(panel->refreshing, (std::vector<bool>{false, true}));
    // The mark holds only while a refresh runs; left set, it would make the next user edit look
    // like a host's change.
    EXPECT_FALSE(panel->IsRefreshing());

    // A user's change in the advanced window reaches the owner's hook as an edit.
    auto* box = dynamic_cast<KCheckBox*>(advanced->GetParameterControl(1));
    ASSERT_NE(box, nullptr);
    box->Toggle();  // what a click in that window does
    Pump();
    EXPECT_EQ(plugin[1].boolValue.current, 1);
    ASSERT_EQ(panel->hooks.size(), 3u);
    EXPECT_EQ(panel->hooks[2], 1);
    // Same parameter as the second hook call but marked as an edit: the origin of the change
    // decides, not the index.
    EXPECT_FALSE(panel->refreshing[2]);
}

TEST_F(PluginParametersInput, NotificationsForUnknownIndicesChangeNothing)
{
    FakePlugin& plugin = MakePlugin(1);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 60);
    Bind(panel, &plugin);
    KControl* control = panel->GetParameterControl(0);
    // One index past the end, one just below the start, and both ends of the type, where careless
    // index arithmetic would overflow.
    for (int32_t index : {99, -1, INT32_MIN, INT32_MAX})
        plugin.NotifyValueChanged(index);
    Pump();
    // The same control as before: an unknown index does not make the panel rebuild its content.
    EXPECT_EQ(panel->GetParameterControl(0), control);
    EXPECT_TRUE(plugin.changed.empty());
    EXPECT_DOUBLE_EQ(plugin[0].floatValue.current, 0.5);
}

TEST_F(PluginParametersInput, AdvancedWindowOpensLargeEnoughForItsControls)
{
    FakePlugin& plugin = MakePlugin(2);
    Float(plugin[0], "Gain", 0, 1, 0.5);
    // The range is centred on 0 and the value starts there, so one notch up must give a positive
    // value.
    Float(plugin[1], "Fine", -1, 1, 0);
    plugin[1].flags = (plugin[1].flags & ~KParameterInfo::FlagMainPanelOnly) | KParameterInfo::FlagAdvancedPanelOnly;
    RecordingPanel* panel = MakePanel(320, 80);
    Bind(panel, &plugin);
    KControl* button = Find(panel, "AdvancedButton");
    ASSERT_NE(button, nullptr);
    const KPoint centre = Centre(button);
    // The advanced window is opened the way a user does it, through the button in the main panel.
    Click(centre.x, centre.y);
    KPluginParameters* advanced = panel->GetAdvancedPanel();
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(advanced->IsReallyVisible());
    KControl* fine = advanced->GetParameterControl(1);
    ASSERT_NE(fine, nullptr);
    EXPECT_GT(fine->GetSizeX(), 0);
    EXPECT_GT(fine->GetSizeY(), 0);
    // The window must hold the control in both directions; a smaller one would cut it off or hide
    // it.
    EXPECT_GE(advanced->GetSizeX(), fine->GetSizeX());
    EXPECT_GE(advanced->GetSizeY(), fine->GetSizeY());

    // A wheel notch over the control in that window is an edit the owner's hook hears of.
    const KPoint origin = WindowOrigin(fine);
    // Takes the middle of the control in its window's client area and turns it into screen
    // coordinates, which the simulated mouse works in.
    const KWin::Point screen = headless->ClientToScreen(
        system->GetHandle(advanced), KWin::Point{origin.x + fine->GetSizeX() / 2, origin.y + fine->GetSizeY() / 2});
    // The system window holds the control: the wheel finds it there.
    const KWin::Rect bounds = headless->GetWindowRect(system->GetHandle(advanced));
    // The window's right edge is inclusive, hence the + 1: from 10 to 19 is 10 wide.
    EXPECT_GE(bounds.right - bounds.left + 1, fine->GetSizeX());
    system->Activate(advanced);
    // The pointer is moved and the events are run before the wheel turns, so that the notch goes
    // to the control under the pointer.
    headless->MouseMove(screen);
    Pump();
    headless->MouseWheel(120);
    Pump();
    EXPECT_GT(plugin[1].floatValue.current, 0.0);
    // One notch is one change, heard once by the owner's hook and not marked as a refresh.
    EXPECT_EQ(plugin.changed, std::vector<int32_t>{1});
    EXPECT_EQ(panel->hooks, std::vector<int32_t>{1});
    EXPECT_EQ(panel->refreshing, std::vector<bool>{false});
}
}  // namespace

namespace KPluginParametersTest
{
namespace
{
// The control that shows a caption button in its caption bar, anywhere under root; null for none.
KControl* ShowingButton(KControl* root, const KCaptionButton* button)
{
    if (root == nullptr)
        return nullptr;
    // The link tag on the showing control holds the caption button itself, so the match is by
    // identity and two buttons of the same name stay apart.
    if (root->GetTags().Find(KCaptionButton::LinkTag) == button)
        return root;
    // Searches each child's whole subtree before going on to the next, and the first match ends
    // the search.
    for (KControl* child : root->GetChildren())
        if (KControl* found = ShowingButton(child, button))
            return found;
    return nullptr;
}

// The panel under the product's textured style with its built-in pack, which draws caption bars.
class TexturedPanelInput : public KTestTextured::Fixture<PanelFixture>
{
};

// A framed group shows its caption switch and its "enable" button in its caption bar, and a
// user's clicks on them work.
TEST_F(TexturedPanelInput, GroupCaptionButtonsTakeClicks)
{
    // Without the pack no caption bar is drawn and the searches below would fail for a misleading
    // reason, so the test stops here with its own message.
    ASSERT_TRUE(KGetModule() != nullptr && KGetModule()->GetResources().HasResource(KString("kstyle")))
        << "the build embeds no style pack";
    FakePlugin& plugin = MakePlugin(3);
    // Static, so the byte the group points to is still there when the fixture is torn down after
    // the test body has ended.
    static uint8_t enable = 1;
    // The initialiser above runs once per process, so a repeated run would otherwise start with
    // the 0 left by the last one.
    enable = 1;
    Group(plugin[0], "Band", &enable);
    Bool(plugin[1], "Solo");
    plugin[1].SetCaptionSwitch(true);
    Float(plugin[2], "Gain", 0, 1, 0.5);
    RecordingPanel* panel = MakePanel(320, 160);
    Bind(panel, &plugin);
    KControl* group = panel->GetParameterControl(0);
    ASSERT_NE(group, nullptr);

    // The caption button is not itself the thing to click; the search finds the control that shows
    // it in the caption bar, which has a place on the screen.
    KControl* solo = ShowingButton(group, panel->GetCaptionButton(1));
    ASSERT_NE(solo, nullptr) << "the caption switch is not shown";
    const KPoint at = Centre(solo);
    Click(at.x, at.y);
    Pump();
    EXPECT_EQ(plugin[1].boolValue.current, 1);
    EXPECT_EQ(plugin.changed, std::vector<int32_t>{1});

    KCaptionButton* enableButton = nullptr;
    // Goes through the group's own buttons, skipping null entries, since the enable button belongs
    // to the group and not to a parameter of its own.
    for (KCaptionButton* b : group->GetCaptionButtons())
        if (b != nullptr && b->GetName() == KString("enable"))
            enableButton = b;
    ASSERT_NE(enableButton, nullptr);
    KControl* shownEnable = ShowingButton(group, enableButton);
    ASSERT_NE(shownEnable, nullptr) << "the enable button is not shown";
    Advance(1000);  // not a double click
    const KPoint e = Centre(shownEnable);
    Click(e.x, e.y);
    Pump();
    // The real click has the same effect as running the button by name: the byte is cleared and
    // the group is disabled.
    EXPECT_EQ(enable, 0);
    EXPECT_FALSE(group->GetEnabledFlag());
}
}  // namespace
}  // namespace KPluginParametersTest
