// The value-control base without a window: the change rule (one notify per real change), steps,
// positions, defaults, cycling, the range text, the description's values, the persisted state,
// the wheel arithmetic, the help pages and the labelled controls of panels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"
#include "ui/values/KValuesTestSupport.h"
#include "ui/window/KXmlLoader.h"

using namespace KValuesTest;

namespace
{
// Reads the text back from the control's content as UTF-8, so expectations compare what the
// control would show, not the value behind it.
std::string Text(KControlContent& control) { return control.GetContent().GetText().ToUTF8(); }
int Format(KControlContent& control) { return control.GetContent()->textFormat; }

// A tracker over its own value (50 of 0 .. 1000, default 10), in a root of its own.
struct TrackerOf
{
    // The value comes from the caller and is passed as owned. The ownership flag of the upper end
    // is derived from the pointer, so leaving maxValue out gives a tracker with a single value and
    // nothing to own for the upper end.
    explicit TrackerOf(KValue* value, KValue* maxValue = nullptr)
        : root(nullptr, KString("root")),
          tracker(new KTracker(&root, KString("t"), value, true, maxValue, maxValue != nullptr))
    {
        // Listening starts after the tracker is built, so nothing posted during construction
        // enters the counts that the tests compare.
        recorder.Listen(tracker);
    }
    // The order of these members matters: they are initialised as declared, and the tracker needs
    // a root that already exists. On destruction the recorder goes first, then the root.
    KControl root;
    KTracker* tracker;
    Recorder recorder;
};

// Flattens a help page into a list that can be compared in one go: entry 0 is the controlname
// attribute, and the text of each sub-item follows in page order. Other attributes of the element
// are not included.
std::vector<std::string> HelpLines(KControl& control)
{
    KXMLItem element(KString("help"));
    control.GetHelpText(&element);
    std::vector<std::string> lines{element.GetAttributeOrDefault(KString("controlname"), KString()).ToUTF8()};
    for (int i = 0; i < element.GetSubItemCount(); ++i)
        lines.push_back(element.GetSubItemAt(i)->GetText().ToUTF8());
    return lines;
}
}  // namespace

TEST(KMouseWheelSteps, WholeNotchesTowardZeroAndOneForAnySmallerDelta)
{
    // The division by 120 drops the remainder toward zero, so 239 gives 1 and -121 gives -1. A
    // delta smaller than a notch would come out as 0 that way, but is raised to one notch in its
    // own direction: 30 gives 1 and -30 gives -1. A delta of 0 stays 0.
    const struct
    {
        int delta;
        int notches;
    } cases[] = {{0, 0}, {1, 1}, {30, 1}, {-30, -1}, {119, 1}, {120, 1}, {239, 1}, {240, 2}, {-360, -3}, {-121, -1}};
    for (const auto& c : cases)
    {
        KSystemEvent event;
        event.kind = KSystemEvent::MouseWheel;
        event.wheelDelta = c.delta;
        EXPECT_EQ(KMouseWheelSteps(event), c.notches) << c.delta;
    }
}

TEST(KControlValue, EveryChangePostsOneNotifyAndNoChangePostsNone)
{
    // Each row starts from 50. Results are clamped to 0 .. 1000, and a notify depends on the
    // clamped result: Step(-100) lands on 0 and posts one, while a second Step(-100) is already at
    // 0 and adds none. SetNormalized(0.05) maps to 0.05 * 1000 = 50, which is the current value,
    // so it posts nothing. NaN ends at the minimum.
    const struct
    {
        const char* what;
        std::function<void(KTracker&)> act;
        double value;
        int notifies;
    } cases[] = {
        {"Step(0)", [](KTracker& t) { t.Step(0); }, 50, 0},
        {"Step(3)", [](KTracker& t) { t.Step(3); }, 53, 1},
        {"Step(-100)", [](KTracker& t) { t.Step(-100); }, 0, 1},
        {"Step(-100) twice", [](KTracker& t) { t.Step(-100), t.Step(-100); }, 0, 1},
        {"SetNormalized(1.7)", [](KTracker& t) { t.SetNormalized(1.7); }, 1000, 1},
        {"SetNormalized(-3)", [](KTracker& t) { t.SetNormalized(-3); }, 0, 1},
        {"SetNormalized(NaN)", [](KTracker& t) { t.SetNormalized(std::nan("")); }, 0, 1},
        {"SetNormalized(0.05) where it is", [](KTracker& t) { t.SetNormalized(0.05); }, 50, 0},
        {"ResetToDefault", [](KTracker& t) { t.ResetToDefault(); }, 10, 1},
        {"ResetToDefault twice", [](KTracker& t) { t.ResetToDefault(), t.ResetToDefault(); }, 10, 1},
    };
    for (const auto& c : cases)
    {
        // A fresh tracker for every row, so neither the value nor the count carries over from the
        // row before.
        TrackerOf t(MakeDouble(50, 0, 1000, 10));
        c.act(*t.tracker);
        EXPECT_EQ(ValueOf(t.tracker->GetValue()), c.value) << c.what;
        EXPECT_EQ(t.recorder.Count("notify"), c.notifies) << c.what;
        // Compared with the value's own name instead of a fixed string, so the check holds for
        // every row whatever the number format is.
        EXPECT_EQ(Text(*t.tracker), t.tracker->GetValue()->GetValueName().ToUTF8()) << c.what << ": text follows";
    }
}

TEST(KControlValue, WithoutAValueNothingHappensAndTheTextIsEmpty)
{
    // A null value is a legal state for the control: the calls below must return without
    // dereferencing it and without posting a notify.
    TrackerOf t(nullptr);
    t.tracker->Step(5);
    t.tracker->SetNormalized(1);
    t.tracker->ResetToDefault();
    t.tracker->CycleStep(1);
    EXPECT_FALSE(t.tracker->HasSteps());
    EXPECT_EQ(t.recorder.Count("notify"), 0);
    t.tracker->Actualise();
    EXPECT_EQ(Text(*t.tracker), "");
    // The empty content has format 24, while a shown value or range has 25, as the range test
    // checks.
    EXPECT_EQ(Format(*t.tracker), 24);
}

TEST(KControlValue, CycleStepWrapsAtBothEndsAndAlwaysNotifies)
{
    // The target is (from + delta) modulo 5, brought into 0 .. 4 for negative sums as well. 2 + 7
    // = 9 gives 4, and 0 - 501 gives 4 because -501 = -101 * 5 + 4. The delta of -2000000000 is a
    // multiple of 5, so it comes back to 3, and it shows that large deltas are reduced and not
    // walked through.
    const struct
    {
        int from;
        int delta;
        int to;
    } cases[] = {{0, -1, 4}, {4, 1, 0}, {2, 1, 3}, {2, 7, 4}, {2, 5, 2}, {0, -501, 4}, {3, -2000000000, 3}};
    for (const auto& c : cases)
    {
        TrackerOf t(MakeSteps(c.from, 5));
        // An assertion and not an expectation, because the cycling checked below is about values
        // with discrete steps; a failure here ends the test.
        ASSERT_TRUE(t.tracker->HasSteps());
        t.tracker->CycleStep(c.delta);
        EXPECT_EQ(t.tracker->GetValue()->GetStepIndex(), c.to) << c.from << " by " << c.delta;
        // This differs from Step: the rows {2, 5, 2} and {3, -2000000000, 3} end where they began
        // and still post one notify.
        EXPECT_EQ(t.recorder.Count("notify"), 1) << c.from << " by " << c.delta;
        EXPECT_EQ(Text(*t.tracker), std::to_string(c.to));
    }
}

TEST(KControlValue, HasStepsOnlyForASingleDiscreteValue)
{
    // The temporary TrackerOf lives until the end of the full expression, so the tracker is still
    // alive while HasSteps runs.
    EXPECT_TRUE(TrackerOf(MakeSteps(0, 5)).tracker->HasSteps());
    EXPECT_FALSE(TrackerOf(MakeDouble(1)).tracker->HasSteps());
    // Both ends are discrete here, yet a second value makes it a range, and a range reports no
    // steps.
    EXPECT_FALSE(TrackerOf(MakeSteps(0, 5), MakeSteps(1, 5)).tracker->HasSteps());
}

TEST(KControlValue, ARangeJoinsBothTextsAndSwapsInvertedEnds)
{
    // The ends are handed over inverted, 700 as the lower and 200 as the upper. No setter is
    // called before the checks, so construction alone has to put them in order.
    TrackerOf t(MakeDouble(700), MakeDouble(200));
    EXPECT_EQ(ValueOf(t.tracker->GetValue()), 200);
    EXPECT_EQ(ValueOf(t.tracker->GetMaxValue()), 700);
    EXPECT_EQ(Text(*t.tracker), "200 .. 700");
    EXPECT_EQ(Format(*t.tracker), 25);
    // Setting the upper end below the lower one swaps them again at once.
    t.tracker->SetNormalized(0.1, true);
    // 0.1 of 0 .. 1000 is 100. As the new upper end it lies below the lower end of 200, so the two
    // change places and the text reads in ascending order.
    EXPECT_EQ(Text(*t.tracker), "100 .. 200");
    // Setting the end and swapping the two count as one change. The swap at construction is not in
    // the count, as the recorder was not listening yet.
    EXPECT_EQ(t.recorder.Count("notify"), 1);
    // The value's own content, centred on one line.
    TrackerOf single(MakeDouble(42));
    EXPECT_EQ(Text(*single.tracker), "42");
    EXPECT_EQ(Format(*single.tracker), 25);
}

TEST(KControlValue, ResetGivesBothEndsTheirDefaultsWithOneNotify)
{
    // Both ends differ from their defaults, so two values change in one call: 300 becomes 100 and
    // 600 becomes 900. The single notify covers the pair.
    TrackerOf t(MakeDouble(300, 0, 1000, 100), MakeDouble(600, 0, 1000, 900));
    t.tracker->ResetToDefault();
    EXPECT_EQ(ValueOf(t.tracker->GetValue()), 100);
    EXPECT_EQ(ValueOf(t.tracker->GetMaxValue()), 900);
    EXPECT_EQ(t.recorder.Count("notify"), 1);
}

TEST(KControlValue, SetValueDeletesTheOwnedOldValueAndShowsTheNewOne)
{
    TrackerOf t(MakeDouble(5));
    // Declared after the tracker, so it is destroyed before it. The control has to let go of this
    // pointer before the test ends, which the later SetValue(nullptr, false) does.
    Double borrowed(KValueVariable<double>::WithValue(77), 0, 100);
    borrowed.format = KString("{0;.0}");
    t.tracker->SetValue(&borrowed, false);
    EXPECT_EQ(Text(*t.tracker), "77");
    // The flag follows the second argument of SetValue. The first value was owned, this one is
    // not, so ownership must change along with the pointer.
    EXPECT_FALSE(t.tracker->GetOwnsValueFlag());
    t.tracker->SetValue(nullptr, false);
    EXPECT_EQ(Text(*t.tracker), "");
    EXPECT_EQ(t.recorder.Count("notify"), 0) << "an owner's change is not the user's";
}

TEST(KControlValue, TheDescriptionsValueAndMaxValueAreMadeAndOwned)
{
    KControl::KXmlLoader::Install();
    KControl root(nullptr, KString("root"));
    auto* tracker = new KTracker(&root, KString("t"), nullptr, false, nullptr, false);
    // The adjacent raw strings form one element. The value of 7 lies above the maxvalue of 2, so
    // loading also has to bring the ends into order.
    auto element = KTestXML::ParseXml(R"(<tracker id="range"><value type="double" min="0" max="10" value="7"/>)"
                                      R"(<maxvalue type="double" min="0" max="10" value="2"/></tracker>)");
    tracker->LoadFromXml(element.get());
    // These two are assertions because the lines below dereference both pointers.
    ASSERT_NE(tracker->GetValue(), nullptr);
    ASSERT_NE(tracker->GetMaxValue(), nullptr);
    EXPECT_TRUE(tracker->GetOwnsValueFlag());
    EXPECT_TRUE(tracker->GetOwnsMaxValueFlag());
    // The expected text is built from the names of the loaded values, so the test does not depend
    // on how a value made from a description formats its number.
    EXPECT_EQ(Text(*tracker),
              tracker->GetValue()->GetValueName().ToUTF8() + " .. " + tracker->GetMaxValue()->GetValueName().ToUTF8());
    // After the swap the lower end is 2 of 10 and the upper end 7 of 10, so 0.2 is compared with
    // 0.7. In the order of the description the comparison would fail.
    EXPECT_LT(tracker->GetNormalized(false), tracker->GetNormalized(true));

    // The counterpart: a description without a value element leaves the control without a value,
    // which must load without error and show an empty text.
    auto* bare = new KKnob(&root, KString("k"), nullptr, false);
    // The parsed element belongs to a temporary that lives until the end of this statement, so it
    // is valid during LoadFromXml but not afterwards.
    bare->LoadFromXml(KTestXML::ParseXml(R"(<knob id="k"/>)").get());
    EXPECT_EQ(bare->GetValue(), nullptr);
    EXPECT_EQ(Text(*bare), "");
}

TEST(KControlValue, TheMaxValueSurvivesSaveAndLoadWithoutANotify)
{
    // Declared outside the inner block so that it outlives the tracker that writes it. The saving
    // tracker and its values are gone before loading starts, so whatever is restored must come
    // from this item.
    KXMLItem state(KString("t"));
    {
        TrackerOf t(MakeDouble(250), MakeDouble(750));
        EXPECT_TRUE(t.tracker->SaveState(&state));
    }
    // The upper end is stored as a sub-item with this name. Renaming it would break the loading of
    // states saved earlier.
    ASSERT_NE(state.FindSubItem(KString("MaxValue")), nullptr);
    // Both ends start at 0, which differs from the saved 250 and 750, so a load that does nothing
    // cannot pass.
    TrackerOf t(MakeDouble(0), MakeDouble(0));
    // Counts the calls and keeps the sender, which shows both how often the event fires and for
    // which control.
    struct Loaded : KEventTarget
    {
        int calls = 0;
        void On(KOnNotifyParams* p)
        {
            ++calls;
            sender = p->sender;
        }
        KObject* sender = nullptr;
    } loaded;
    // Must be added before LoadState: the event fires during that call, and the count is checked
    // without running a message loop in between.
    t.tracker->OnStateLoaded().AddHandler(&loaded, &Loaded::On);
    t.tracker->LoadState(&state);
    EXPECT_EQ(ValueOf(t.tracker->GetValue()), 250);
    EXPECT_EQ(ValueOf(t.tracker->GetMaxValue()), 750);
    EXPECT_EQ(Text(*t.tracker), "250 .. 750");
    EXPECT_EQ(loaded.calls, 1) << "called at once";
    EXPECT_EQ(loaded.sender, t.tracker);
    // Loading is announced through OnStateLoaded and not as a notify, so listeners can tell a
    // restored value from a user's change.
    EXPECT_EQ(t.recorder.Count("notify"), 0);
}

TEST(KControlValue, HelpPagesNameTheGesturesAndTheEntryLinesOnlyWhenEntryIsOn)
{
    // The part that both pages share. It stops after "modifies the " so that each page can add its
    // own ending, the value or the bottom limit.
    const std::string accurate = "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag "
                                 "using <control>middle mouse button</control> or using <control>left mouse button "
                                 "while holding Ctrl</control> modifies the ";
    // The pages are compared word for word, so a changed wording on a help page has to be repeated
    // here. The text entry line must stay last, because the check without the entry cuts off the
    // final element.
    const std::vector<std::string> tracker = {
        "Tracker",
        "<control>Click/drag using left mouse button</control> to change the value.",
        "<control>Right mouse button</control> selects default value.",
        accurate + "value more accurately.",
        "<control>Home key</control> configures minimal possible value, conversely <control>end key</control> "
        "setups a maximal one.",
        "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.",
        "<control>Shift + left mouse button</control> lets you edit the value as text."};
    // The lines about text entry are at indices 2 and 4, each right after the drag line for the
    // same end. The check without the entry picks the remaining lines by index, so inserting a
    // line here means adjusting those indices.
    const std::vector<std::string> interval = {
        "Interval tracker",
        "<control>Click/drag using left mouse button</control> to change the bottom limit.",
        "<control>Shift + left mouse button</control> lets you edit the bottom value as text.",
        "<control>Click/drag using right mouse button</control> to change the top limit.",
        "<control>Shift + right mouse button</control> lets you edit the top value as text.",
        accurate + "bottom limit more accurately.",
        "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.",
        "<control>Home key</control> configures minimal possible value, conversely <control>End key</control> "
        "setups maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top "
        "limit."};
    // The knob's page differs from the tracker's in its title only, so a copy with a new first
    // entry is enough.
    std::vector<std::string> knob = tracker;
    knob[0] = "Knob";

    KControl root(nullptr, KString("root"));
    auto* single = new KTracker(&root, KString("a"), MakeDouble(1), true, nullptr, false);
    auto* range = new KTracker(&root, KString("b"), MakeDouble(1), true, MakeDouble(2), true);
    auto* turn = new KKnob(&root, KString("c"), MakeDouble(1), true);
    auto* rotator = new KRotator(&root, KString("d"), MakeDouble(1), true);
    EXPECT_EQ(HelpLines(*single), tracker);
    EXPECT_EQ(HelpLines(*range), interval);
    EXPECT_EQ(HelpLines(*turn), knob);
    // The rotator shares the knob's page, including the title "Knob".
    EXPECT_EQ(HelpLines(*rotator), knob);
    for (KControl* c : std::vector<KControl*>{single, turn})
        EXPECT_TRUE(c->HasHelp());

    // Without the text entry its lines go.
    single->SetValueEntryEnabledFlag(false);
    range->SetValueEntryEnabledFlag(false);
    turn->SetValueEntryEnabledFlag(false);
    EXPECT_EQ(HelpLines(*single), std::vector<std::string>(tracker.begin(), tracker.end() - 1));
    EXPECT_EQ(HelpLines(*range),
              (std::vector<std::string>{interval[0], interval[1], interval[3], interval[5], interval[6], interval[7]}));
    EXPECT_EQ(HelpLines(*turn), std::vector<std::string>(knob.begin(), knob.end() - 1));
    // HelpLines reads the controlname attribute and the sub-items, so the control attribute needs
    // an element of its own.
    KXMLItem element(KString("help"));
    turn->GetHelpText(&element);
    EXPECT_EQ(element.GetAttributeOrDefault(KString("control"), KString()).ToUTF8(),
              "Knob is an alternative to trackers, which simulates physical knobs.");
}

TEST(KControlValue, ConstructionSetsTypesRatiosAndFlags)
{
    KControl root(nullptr, KString("root"));
    auto* tracker = new KTracker(&root, KString("t"), MakeDouble(1), true, nullptr, false);
    auto* knob = new KKnob(&root, KString("k"), MakeDouble(1), true);
    auto* rotator = new KRotator(&root, KString("r"), MakeDouble(1), true);
    EXPECT_EQ(tracker->GetControlType(), KControlTypeTracker);
    EXPECT_EQ(knob->GetControlType(), KControlTypeKnob);
    EXPECT_EQ(rotator->GetControlType(), KControlTypeRotator);
    EXPECT_TRUE(tracker->GetClassFlagB()) << "the value text is shown";
    EXPECT_TRUE(tracker->GetInteractiveFlag());
    EXPECT_EQ(tracker->GetLayoutRatioY(), 0);
    EXPECT_EQ(knob->GetLayoutRatioX(), 100);
    EXPECT_EQ(knob->GetLayoutRatioY(), 0);
    // The rotator and the knob differ in this ratio: 0 here against 100 for the knob.
    EXPECT_EQ(rotator->GetLayoutRatioX(), 0);
    EXPECT_EQ(tracker->GetStretchFlags(), 1);
    EXPECT_EQ(knob->GetStretchFlags(), 1);
    // Going through the base type shows that the three kinds start out the same: entry and menu
    // enabled, no drag and no open edit.
    for (KControlValue* c : std::vector<KControlValue*>{tracker, knob, rotator})
    {
        EXPECT_TRUE(c->GetValueEntryEnabledFlag());
        EXPECT_TRUE(c->GetValueMenuEnabledFlag());
        EXPECT_FALSE(c->GetDraggingFlag());
        EXPECT_FALSE(c->IsEditing());
    }
}

TEST(KControlValue, SetLabelKeepsTheCallersContentAsItWas)
{
    KControl root(nullptr, KString("root"));
    auto* knob = new KKnob(&root, KString("k"), MakeDouble(1), true);
    KContentDataRef label(KString("Gain"), 8);
    // The knob needs format 25 for its label while the caller's content has 8. Both refer to the
    // same block at first, so writing the format without a copy would change the caller's content
    // too.
    knob->SetLabel(label);
    EXPECT_EQ(knob->GetLabel().GetText().ToUTF8(), "Gain");
    EXPECT_EQ(knob->GetLabel()->textFormat, 25);
    EXPECT_EQ(label->textFormat, 8) << "the shared block was copied before the change";
}

TEST(KControlValue, AddLabelledTrackerBuildsTrackersAndKnobsAndNothingForOtherKinds)
{
    // The child counts below add up over the whole test: tracker and label make 2, the knob makes
    // 3, the value button and its label make 5, and the last call leaves 5.
    KControl panel(nullptr, KString("panel"));
    // The first argument selects the kind: 0 gives a tracker, 1 a knob and 2 a value button, while
    // 3 makes nothing.
    KControl* tracker =
        panel.AddLabelledTracker(0, KContentDataRef(KString("Gain"), 8), KString("gain"), MakeDouble(3), true);
    ASSERT_NE(dynamic_cast<KTracker*>(tracker), nullptr);
    ASSERT_NE(tracker->GetBuddyControl(), nullptr);
    // The label's id is the control's id with "Label" appended, so it can be looked up by name.
    EXPECT_EQ(tracker->GetBuddyControl()->GetId().ToUTF8(), "gainLabel");
    EXPECT_EQ(panel.GetChildCount(), 2);

    auto* knob = dynamic_cast<KKnob*>(
        panel.AddLabelledTracker(1, KContentDataRef(KString("Pan"), 8), KString("pan"), MakeDouble(3), true));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetLabel().GetText().ToUTF8(), "Pan");
    EXPECT_EQ(panel.GetChildCount(), 3) << "the knob carries its label itself";
    // The mask limits the comparison to the low 16 bits of the slot value, which hold the span
    // here.
    EXPECT_EQ(knob->GetLayoutSlotValue() & 0xFFFF, 2) << "it spans both columns";

    KControl* button =
        panel.AddLabelledTracker(2, KContentDataRef(KString("Mode"), 8), KString("mode"), MakeSteps(1, 4), true);
    ASSERT_NE(dynamic_cast<KValueButton*>(button), nullptr);
    ASSERT_NE(button->GetBuddyControl(), nullptr);
    EXPECT_EQ(button->GetBuddyControl()->GetId().ToUTF8(), "modeLabel");
    EXPECT_EQ(panel.GetChildCount(), 5);

    // Another kind makes nothing and does not keep the value it was handed.
    struct Watched : Double
    {
        // The flag is held by reference because it is read after the object has been destroyed; a
        // member copy would be gone with it.
        explicit Watched(bool& gone) : gone(gone) {}
        ~Watched() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    EXPECT_EQ(panel.AddLabelledTracker(3, KContentDataRef(KString("x"), 8), KString("x"), new Watched(gone), true),
              nullptr);
    // The count stays at 5, so no label without a control is left in the panel.
    EXPECT_EQ(panel.GetChildCount(), 5);
    // The value was handed over as owned, and with no control to take it the call itself has to
    // delete it. Otherwise each unsupported kind would leak one.
    EXPECT_TRUE(gone);
}
