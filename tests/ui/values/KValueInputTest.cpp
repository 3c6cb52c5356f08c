// Value controls in a real window in memory: knob and rotator drags with the pointer put back,
// the tracker's absolute, relative and interval drags, the wheel, the keys, Escape, and the edit
// gestures that bracket a user's drag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KTracker.h"
#include "ui/values/KValuesTestSupport.h"
#include "ui/window/style/KPlainStyleValues.h"

using namespace KTestWidgets;
using namespace KValuesTest;

namespace
{
using Lines = std::vector<std::string>;

// GoogleTest makes a new object of this class for every test, so each test begins with a new
// window and the starting values from SetUp. Within one test, table rows share the controls and
// call Reset to get back to a known state.
class Values : public Fixture
{
public:
    // For the tables' steps, which run outside the test's own class.
    using Fixture::Click;
    using Fixture::Find;
    using Fixture::headless;
    using Fixture::KeyPress;
    using Fixture::Move;
    using Fixture::Press;
    using Fixture::Pump;
    using Fixture::Relayout;
    using Fixture::Release;
    using Fixture::TheWindow;
    using Fixture::Wheel;

    // One window with a knob, a tracker and an interval tracker, each over 0 .. 1000 (defaults 0,
    // 100 and 0).
    void SetUp() override
    {
        Fixture::SetUp();
        // The trackers end at x = 210, which leaves room on the right for controls that single
        // tests add: a rotator at 250 .. 290 and a bar at 230 .. 270.
        KWindow* window = Window(320, 130);
        knob = Place(new KKnob(window, KString("knob"), MakeDouble(500), true), 10, 10, 120, 40);
        tracker = Place(new KTracker(window, KString("tracker"), MakeDouble(500, 0, 1000, 100), true, nullptr, false),
                        10, 60, 200, 20);
        interval = Place(new KTracker(window, KString("interval"), MakeDouble(200), true, MakeDouble(400), true), 10,
                         95, 200, 20);
        // Runs after all three controls are placed, because the tests compute pointer positions
        // from the laid-out window positions.
        Relayout();
        // Listening comes last, so setup leaves nothing in the record. One recorder hears all
        // three controls, and its lines do not say which control they came from.
        recorder.Listen(knob);
        recorder.Listen(tracker);
        recorder.Listen(interval);
    }
    // A template so that the caller gets the concrete type back and can create, place and store a
    // control in one statement.
    template <class T>
    static T* Place(T* control, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        control->SetPosition(x, y);
        control->SetSizeFields(width, height);
        return control;
    }
    // Puts the value (and the upper end) back, drops what was recorded.
    void Reset(KControlValue* control, double value, double maxValue = 400)
    {
        // The cast is unchecked, so this may be used only for controls whose values are Double.
        // Writing to the value directly goes past the control, which is why Actualise has to
        // follow.
        static_cast<Double*>(control->GetValue())->SetValue(value);
        if (control->GetMaxValue() != nullptr)
            static_cast<Double*>(control->GetMaxValue())->SetValue(maxValue);
        // Refresh first and empty the record second, so that anything the refresh might post is
        // dropped as well.
        control->Actualise();
        recorder.Take();
    }
    // Window coordinates inside a control.
    static int32_t X(KControl* c, int32_t dx) { return c->GetWindowPositionX() + dx; }
    static int32_t Y(KControl* c, int32_t dy) { return c->GetWindowPositionY() + dy; }
    // Window x of a tracker's position (the plain style's track).
    static int32_t TrackX(KTracker* tracker, double position)
    {
        // The style fills in both ends of the track relative to the control. Position 0 maps to
        // left and 1 to right, and the cast cuts the result to a whole pixel, so a value set by
        // pointer is close to the requested position but seldom exact.
        int32_t left = 0, right = 0;
        KPlainStyleValues::TrackerTrack(tracker, left, right);
        return tracker->GetWindowPositionX() + left + int32_t(position * (right - left));
    }
    // A pixel of the tracker's track in positions.
    static constexpr double Tolerance = 0.01;

    // The cursor is kept in screen coordinates. Converting it to client coordinates makes it
    // comparable with what X and Y return.
    KWin::Point Pointer() const
    {
        return headless->ScreenToClient(system->GetHandle(TheWindow()), headless->GetCursorPos());
    }

    Recorder recorder;
    // These are set in SetUp and created with the window as their parent; the fixture does not
    // delete them.
    KKnob* knob = nullptr;
    KTracker* tracker = nullptr;
    KTracker* interval = nullptr;
};
}  // namespace

TEST_F(Values, AKnobDragMovesFourStepsAPixelOrOneWithCtrlOrTheMiddleButton)
{
    // Only vertical movement counts, and up is positive. A plain drag moves 4 steps a pixel, so 10
    // px up gives 40 and 5 px down gives -20. Ctrl or a held middle button brings it to 1 step a
    // pixel, so the same 10 px give 10.
    const struct
    {
        const char* what;
        unsigned modifiers;
        bool middleToo;
        int dx;
        int dy;
        double moved;
    } cases[] = {
        {"10 px up", NoModifiers, false, 0, -10, 40}, {"10 px up with Ctrl", Ctrl, false, 0, -10, 10},
        {"5 px down", NoModifiers, false, 0, 5, -20}, {"10 px up, middle held too", NoModifiers, true, 0, -10, 10},
        {"sideways", NoModifiers, false, 30, 0, 0},
    };
    for (const auto& c : cases)
    {
        Reset(knob, 500);
        Press(X(knob, 20), Y(knob, 20), Left, c.modifiers);
        // The middle button goes down while the left one is already dragging, so the finer rate
        // has to take effect within a running drag.
        if (c.middleToo)
            Press(X(knob, 20), Y(knob, 20), Middle, c.modifiers);
        Move(X(knob, 20 + c.dx), Y(knob, 20 + c.dy), c.modifiers);
        EXPECT_EQ(ValueOf(knob->GetValue()), 500 + c.moved) << c.what;
        // The pointer went back to the press point, so the next move counts from there again.
        EXPECT_EQ(Pointer().x, X(knob, 20)) << c.what;
        EXPECT_EQ(Pointer().y, Y(knob, 20)) << c.what;
        // The same target as before, seen from the press point, so it adds the same amount again:
        // 10 px up twice goes from 500 to 540 to 580. If the first target had stayed the
        // reference, this move would count as 0 px.
        Move(X(knob, 20), Y(knob, 20 + c.dy), c.modifiers);
        EXPECT_EQ(ValueOf(knob->GetValue()), 500 + 2 * c.moved) << c.what;
        if (c.middleToo)
            Release(Middle, c.modifiers);
        Release(Left, c.modifiers);
        EXPECT_FALSE(knob->GetDraggingFlag()) << c.what;
    }
}

TEST_F(Values, WhenThePointerCannotBePutBackTheReferenceFollowsIt)
{
    // With the warp refused the pointer stays where it was moved, so the drag has to measure from
    // the last position instead of the press point.
    headless->SetWarpRefused(true);
    Press(X(knob, 20), Y(knob, 30));
    Move(X(knob, 20), Y(knob, 20));
    Move(X(knob, 20), Y(knob, 15));
    // The first move is 10 px and gives 40, the second is 5 px further and gives 20. Measured from
    // the press point again, the second would count 15 px and the result would be 600.
    EXPECT_EQ(ValueOf(knob->GetValue()), 500 + 40 + 20);
    Release();
    headless->SetWarpRefused(false);
}

TEST_F(Values, ARotatorTurnsLikeAKnobAndTakesNoMiddleDrag)
{
    // Added after SetUp, so it needs its own Relayout before positions are taken from it. The
    // recorder does not listen to it; the test looks at values alone.
    auto* rotator = Place(new KRotator(TheWindow(), KString("r"), MakeDouble(500), true), 250, 10, 40, 40);
    Relayout();
    Press(X(rotator, 20), Y(rotator, 20));
    Move(X(rotator, 20), Y(rotator, 10));
    Release();
    EXPECT_EQ(ValueOf(rotator->GetValue()), 540);
    // The same movement as before, but with the middle button alone. On a rotator this must not
    // begin a drag, so the value stays at 540.
    Press(X(rotator, 20), Y(rotator, 20), Middle);
    Move(X(rotator, 20), Y(rotator, 10));
    Release(Middle);
    EXPECT_EQ(ValueOf(rotator->GetValue()), 540) << "a middle press starts nothing";
}

TEST_F(Values, AWheelNotchMovesATrackerFourStepsAndAKnobOne)
{
    // A tracker moves 4 steps a notch and a knob 1. The delta is turned into whole notches first:
    // 30 counts as a full notch, -240 is two notches and gives -8 on the tracker, and -360 is
    // three and gives -3 on the knob.
    const struct
    {
        bool onTracker;
        int delta;
        double moved;
    } cases[] = {{true, 120, 4}, {true, 30, 4}, {true, -240, -8}, {false, 120, 1}, {false, 30, 1}, {false, -360, -3}};
    for (const auto& c : cases)
    {
        // The cast gives the conditional expression a common type, since a KTracker pointer and a
        // KKnob pointer do not convert to each other.
        KControlValue* control = c.onTracker ? static_cast<KControlValue*>(tracker) : knob;
        Reset(control, 500);
        Wheel(X(control, 5), Y(control, 5), c.delta);
        EXPECT_EQ(ValueOf(control->GetValue()), 500 + c.moved) << (c.onTracker ? "tracker " : "knob ") << c.delta;
        // Several notches in one event still arrive as one notify, as the rows with -240 and -360
        // show.
        EXPECT_EQ(recorder.Take(), Lines{"notify"}) << "one notify, no gesture";
    }
}

TEST_F(Values, EscapeMidDragRestoresThePressPositionAndNotifiesEvenWhenAlreadyThere)
{
    Press(X(knob, 20), Y(knob, 20));
    Move(X(knob, 20), Y(knob, 15));
    ASSERT_EQ(ValueOf(knob->GetValue()), 520);
    // Drops the lines from the press and the move, so the next check sees only what Escape posts.
    recorder.Take();
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_EQ(ValueOf(knob->GetValue()), 500);
    EXPECT_EQ(recorder.Take(), Lines{"notify"});
    // Back where it was pressed: the restore is still reported.
    KeyPress(KWin::VK_BACK);
    // The value is already 500 here, so this notify is an exception to the rule that no change
    // posts nothing.
    EXPECT_EQ(recorder.Take(), Lines{"notify"});
    EXPECT_TRUE(knob->GetDraggingFlag()) << "the drag goes on";
    // One pixel above the press point gives 4 steps on top of the restored 500. The restore
    // therefore also resets what the drag counts from; continuing from 520 would give 524.
    Move(X(knob, 20), Y(knob, 19));
    EXPECT_EQ(ValueOf(knob->GetValue()), 504);
    Release();
    // Without a drag Escape does nothing to the value.
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_EQ(ValueOf(knob->GetValue()), 504);
    // These lines come from the last move and the release. Escape after the release added none, or
    // a notify would follow the end.
    EXPECT_EQ(Folded(recorder.Take()), (Lines{"notify*", "end"}));
}

TEST_F(Values, KeysStepAndJumpToTheEnds)
{
    // Home and End go to the limits of 0 .. 1000. Left and Down take one step back from 500, Up
    // and Right one step forward, the same for both kinds of control.
    const struct
    {
        uint32_t key;
        double value;
    } cases[] = {{KWin::VK_HOME, 0},   {KWin::VK_END, 1000}, {KWin::VK_LEFT, 499},
                 {KWin::VK_DOWN, 499}, {KWin::VK_UP, 501},   {KWin::VK_RIGHT, 501}};
    for (const auto& c : cases)
        for (KControlValue* control : {static_cast<KControlValue*>(tracker), static_cast<KControlValue*>(knob)})
        {
            Reset(control, 500);
            // No click comes before the key, so the focus has to be set by hand for the key to
            // reach the control under test.
            control->SetFocus();
            KeyPress(c.key);
            EXPECT_EQ(ValueOf(control->GetValue()), c.value) << c.key;
            EXPECT_EQ(recorder.Take(), Lines{"notify"}) << c.key;
        }
}

TEST_F(Values, ATrackerClickSetsThePositionAndTheFarLeftGivesTheMinimum)
{
    // The first row clicks at the control's own left edge, outside the track, and ignores the
    // position for the click. It expects the minimum, so a position left of the track is clamped
    // and not rejected.
    const struct
    {
        const char* where;
        bool farLeft;
        double position;
    } cases[] = {{"far left of the margin", true, 0.0},
                 {"the track's left end", false, 0.0},
                 {"the middle", false, 0.5},
                 {"the right end", false, 1.0}};
    for (const auto& c : cases)
    {
        // 300 matches none of the expected positions, so a click that does nothing cannot pass.
        Reset(tracker, 300);
        Click(c.farLeft ? X(tracker, 0) : TrackX(tracker, c.position), Y(tracker, 10));
        EXPECT_NEAR(tracker->GetNormalized(), c.position, Tolerance) << c.where;
    }
}

TEST_F(Values, ATrackerDragFollowsThePointerAndCtrlDragsRelatively)
{
    // The press alone already moves the value to the pointer; the drag then continues from there.
    Press(TrackX(tracker, 0.2), Y(tracker, 10));
    EXPECT_NEAR(tracker->GetNormalized(), 0.2, Tolerance);
    // The pointer also moves 5 px down here, which must not matter: an absolute drag follows the
    // horizontal position.
    Move(TrackX(tracker, 0.6), Y(tracker, 15));
    EXPECT_NEAR(tracker->GetNormalized(), 0.6, Tolerance);
    Release();
    // The exact value after an absolute drag depends on pixel rounding, so it is read back and
    // used as the base for the exact comparison below.
    const double after = ValueOf(tracker->GetValue());
    // Ctrl: one step per pixel upwards, wherever the pointer is horizontally.
    Press(TrackX(tracker, 0.1), Y(tracker, 10), Left, Ctrl);
    // From y = 10 to y = 3 is 7 px up, which gives 7 steps. The jump from 0.1 to 0.9 of the track
    // must add nothing.
    Move(TrackX(tracker, 0.9), Y(tracker, 3), Ctrl);
    Release(Left, Ctrl);
    EXPECT_EQ(ValueOf(tracker->GetValue()), after + 7);
}

TEST_F(Values, RightClickResetsATrackerAndDragsTheUpperEndOfAnInterval)
{
    Reset(tracker, 700);
    // The click is in the middle of the track, where an absolute click would give about 500. The
    // result of 100 is the default, so the position of a right click does not matter on a single
    // tracker.
    Click(TrackX(tracker, 0.5), Y(tracker, 10), Right);
    EXPECT_EQ(ValueOf(tracker->GetValue()), 100);

    // On an interval the right button takes the upper end instead of resetting, and as with the
    // left button the press itself already sets the position.
    Press(TrackX(interval, 0.6), Y(interval, 10), Right);
    EXPECT_NEAR(interval->GetNormalized(true), 0.6, Tolerance);
    Move(TrackX(interval, 0.8), Y(interval, 10));
    EXPECT_NEAR(interval->GetNormalized(true), 0.8, Tolerance);
    Release(Right);
    EXPECT_EQ(ValueOf(interval->GetValue()), 200) << "the lower end stays";
    EXPECT_FALSE(interval->GetClassFlagA());
}

TEST_F(Values, AltWithHomeSetsTheUpperEndToTheMinimumAndTheEndsSwap)
{
    Reset(interval, 300, 800);
    interval->SetFocus();
    // Alt directs the key to the upper end, which goes from 800 to 0. That is below the lower end
    // of 300, so the ends swap to 0 and 300. The steps below build on this result and depend on
    // their order.
    KeyPress(KWin::VK_HOME, Alt);
    EXPECT_EQ(ValueOf(interval->GetValue()), 0);
    EXPECT_EQ(ValueOf(interval->GetMaxValue()), 300);
    EXPECT_EQ(interval->GetContent().GetText(),
              interval->GetValue()->GetValueName() + " .. " + interval->GetMaxValue()->GetValueName());
    KeyPress(KWin::VK_END, Alt);
    EXPECT_EQ(ValueOf(interval->GetMaxValue()), 1000);
    // One notch down at the tracker's 4 steps takes the upper end from 1000 to 996.
    Wheel(X(interval, 20), Y(interval, 10), -120, Alt);
    EXPECT_EQ(ValueOf(interval->GetMaxValue()), 996);
    EXPECT_EQ(ValueOf(interval->GetValue()), 0) << "Alt edits the upper end only";
    KeyPress(KWin::VK_UP);
    EXPECT_EQ(ValueOf(interval->GetValue()), 1) << "without Alt the lower end";
}

TEST_F(Values, EscapeDuringAnAbsoluteDragRestoresTheTracker)
{
    // The press jumps to about 900, so the value to restore has to be remembered before the press
    // changes it. Escape must give 300 and not the position that was pressed.
    Reset(tracker, 300);
    Press(TrackX(tracker, 0.9), Y(tracker, 10));
    ASSERT_NEAR(tracker->GetNormalized(), 0.9, Tolerance);
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_EQ(ValueOf(tracker->GetValue()), 300);
    Release();
}

TEST_F(Values, EveryDragIsOneGestureAndNothingElseIsAGesture)
{
    using Step = std::function<void(Values&)>;
    // The steps take the fixture as a parameter because the lambdas capture nothing. Folded
    // shortens a run of notifies to one "notify*", so a row fixes the order of the gesture without
    // fixing the number of changes. A press without a move still opens and closes a gesture, while
    // the wheel, the keys and the reset change the value without one.
    const struct
    {
        const char* what;
        Step act;
        Lines expected;
    } cases[] = {
        {"knob drag",
         [](Values& t) {
             t.Press(X(t.knob, 20), Y(t.knob, 20));
             t.Move(X(t.knob, 20), Y(t.knob, 10));
             t.Move(X(t.knob, 20), Y(t.knob, 25));
             t.Release();
         },
         {"begin", "notify*", "end"}},
        {"knob press without a move", [](Values& t) { t.Click(X(t.knob, 20), Y(t.knob, 20)); }, {"begin", "end"}},
        {"knob with Escape",
         [](Values& t) {
             t.Press(X(t.knob, 20), Y(t.knob, 20));
             t.Move(X(t.knob, 20), Y(t.knob, 10));
             // Escape restores the value but leaves the gesture open; the end comes with the
             // release.
             t.KeyPress(KWin::VK_ESCAPE);
             t.Release();
         },
         {"begin", "notify*", "end"}},
        {"tracker absolute drag",
         [](Values& t) {
             t.Press(TrackX(t.tracker, 0.2), Y(t.tracker, 10));
             t.Move(TrackX(t.tracker, 0.7), Y(t.tracker, 10));
             t.Release();
         },
         {"begin", "notify*", "end"}},
        {"tracker middle drag",
         [](Values& t) {
             // A middle drag on a tracker is relative, unlike the left drag above, but is
             // bracketed in the same way.
             t.Press(X(t.tracker, 40), Y(t.tracker, 10), Middle);
             t.Move(X(t.tracker, 40), Y(t.tracker, 2));
             t.Release(Middle);
         },
         {"begin", "notify*", "end"}},
        {"tracker right click (reset)",
         [](Values& t) { t.Click(X(t.tracker, 40), Y(t.tracker, 10), Right); },
         {"notify*"}},
        {"wheel", [](Values& t) { t.Wheel(X(t.knob, 20), Y(t.knob, 20), 120); }, {"notify*"}},
        {"keys",
         [](Values& t) {
             t.tracker->SetFocus();
             t.KeyPress(KWin::VK_UP);
             t.KeyPress(KWin::VK_END);
         },
         {"notify*"}},
        {"shift click (entry gesture)", [](Values& t) { t.Click(X(t.knob, 20), Y(t.knob, 20), Left, Shift); }, {}},
    };
    for (const auto& c : cases)
    {
        // Both controls are reset because a row may act on either. Reset also empties the record,
        // so only what the row itself does is compared.
        Reset(knob, 500);
        Reset(tracker, 500);
        c.act(*this);
        EXPECT_EQ(Folded(recorder.Take()), c.expected) << c.what;
        EXPECT_FALSE(knob->IsEditing()) << c.what;
        EXPECT_FALSE(tracker->IsEditing()) << c.what;
    }
}

TEST_F(Values, ADragEndsWhenThePointerIsTakenOrTheControlHiddenOrDisabled)
{
    using Step = std::function<void(Values&)>;
    // Each row interrupts a drag in its own way and then undoes that, so that the next row finds
    // the knob visible and enabled. Losing the capture leaves nothing to undo.
    const struct
    {
        const char* what;
        Step take;
        Step restore;
    } cases[] = {
        {"capture lost", [](Values& t) { t.headless->ReleaseCapture(), t.Pump(); }, [](Values&) {}},
        {"hidden", [](Values& t) { t.knob->SetVisible(false), t.Pump(); },
         [](Values& t) { t.knob->SetVisible(true), t.Relayout(); }},
        {"disabled", [](Values& t) { t.knob->Enable(false), t.Pump(); }, [](Values& t) { t.knob->Enable(true); }},
    };
    for (const auto& c : cases)
    {
        Reset(knob, 500);
        Press(X(knob, 20), Y(knob, 20));
        // 5 px up gives 520, the value that has to survive the interruption: ending a drag this
        // way keeps the change, unlike Escape.
        Move(X(knob, 20), Y(knob, 15));
        ASSERT_TRUE(knob->IsEditing()) << c.what;
        recorder.Take();
        c.take(*this);
        // The end has to come from the interruption itself, as no button has been released yet.
        // Without it a listener would wait on an open gesture.
        EXPECT_EQ(recorder.Take(), Lines{"end"}) << c.what;
        EXPECT_FALSE(knob->IsEditing()) << c.what;
        EXPECT_FALSE(knob->GetDraggingFlag()) << c.what;
        // What follows moves nothing and ends nothing twice.
        Move(X(knob, 20), Y(knob, 5));
        Release();
        EXPECT_EQ(ValueOf(knob->GetValue()), 520) << c.what;
        // The late release must not post a second end, since each begin is matched by exactly one.
        EXPECT_EQ(recorder.Take(), Lines{}) << c.what;
        c.restore(*this);
    }
}

TEST_F(Values, TheIntervalsRightDragInsideALeftDragIsStillOneGesture)
{
    // The two drags overlap: the right button goes down and up while the left is held. Its release
    // must not close the gesture, because the left drag goes on with the move to 0.15.
    Press(TrackX(interval, 0.1), Y(interval, 10));
    Press(TrackX(interval, 0.9), Y(interval, 10), Right);
    Release(Right);
    Move(TrackX(interval, 0.15), Y(interval, 10));
    Release();
    EXPECT_EQ(Folded(recorder.Take()), (Lines{"begin", "notify*", "end"}));
}

TEST_F(Values, CursorsFollowTheDragAndTheEntryGesture)
{
    EXPECT_EQ(knob->GetCursor(5, 5, nullptr), KStdCursorArrowUpDown);
    // The coordinates are relative to the control. The knob's body takes up a square as wide as
    // the control is high, so an x beyond the height is in the text.
    EXPECT_EQ(knob->GetCursor(knob->GetEffectiveHeight() + 5, 5, nullptr), KStdCursorLink) << "in the text";
    Press(X(knob, 20), Y(knob, 20));
    // The cursor is hidden in drags that count pixels, such as this one and the tracker's middle
    // drag. The tracker's absolute drag keeps the arrow, since there the pointer itself marks the
    // position.
    EXPECT_EQ(knob->GetCursor(5, 5, nullptr), KStdCursorHollow);
    Release();
    knob->SetValueEntryEnabledFlag(false);
    // With the entry disabled, the text area behaves like the body again.
    EXPECT_EQ(knob->GetCursor(knob->GetEffectiveHeight() + 5, 5, nullptr), KStdCursorArrowUpDown);

    const KRect text = style->GetTrackerValueRect(tracker);
    // Checked before its left edge is used, because an empty rectangle would send the following
    // check to the wrong place.
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_EQ(tracker->GetCursor(text.left + 2, 5, nullptr), KStdCursorLink);
    Press(TrackX(tracker, 0.5), Y(tracker, 10));
    EXPECT_EQ(tracker->GetCursor(5, 5, nullptr), KStdCursorArrow);
    Release();
    Press(X(tracker, 30), Y(tracker, 10), Middle);
    EXPECT_EQ(tracker->GetCursor(5, 5, nullptr), KStdCursorHollow);
    Release(Middle);
}

TEST_F(Values, AClickInTheTrackersTextMovesNothing)
{
    const KRect text = style->GetTrackerValueRect(tracker);
    // With the entry enabled, a press in the text belongs to the entry gesture, so it neither
    // jumps to that position nor opens a drag.
    Click(X(tracker, text.left + 3), Y(tracker, 10));
    EXPECT_EQ(ValueOf(tracker->GetValue()), 500);
    EXPECT_EQ(recorder.Take(), Lines{});
}

TEST_F(Values, TheValueBarCoversTheValuesShareOfTheWidth)
{
    // Adds nothing but the bar's alpha, so what the picture shows is drawn by the code that all
    // value controls share.
    struct Bar : KControlValue
    {
        Bar(KControl* parent, KValue* value) : KControlValue(parent, KString("bar"), value, true, nullptr, false)
        {
            SetBarAlpha(128);
        }
    };
    auto* bar = Place(new Bar(TheWindow(), MakeDouble(0)), 230, 60, 40, 16);
    Relayout();
    // Sets a value, lets the window repaint and returns the 40 pixels of the topmost row as they
    // are shown.
    const auto row = [&](double value) {
        Reset(bar, value);
        Pump();
        // The top row: the centred text never reaches it.
        KBitmap shown = Picture(bar);
        std::vector<uint32_t> pixels;
        for (int x = 0; x < 40; ++x)
            pixels.push_back(shown.At(x, 0));
        return pixels;
    };
    // The row at value 0 has no bar and serves as the background that every other row is compared
    // with.
    const std::vector<uint32_t> empty = row(0);
    // The covered width is the value's share of 40 px, rounded to the nearest pixel: 512 gives
    // 20.48 and so 20, 513 gives 20.52 and so 21.
    const struct
    {
        double value;
        int covered;
    } cases[] = {{250, 10}, {512, 20}, {513, 21}, {1000, 40}};
    for (const auto& c : cases)
    {
        const std::vector<uint32_t> shown = row(c.value);
        int covered = 0;
        // Counts from the left up to the first background pixel. The bound is needed for the full
        // bar, where no such pixel comes. The loop further down then proves that the bar is one
        // unbroken piece.
        while (covered < 40 && shown[covered] != empty[covered])
            ++covered;
        EXPECT_EQ(covered, c.covered) << c.value;
        for (int x = covered; x < 40; ++x)
            EXPECT_EQ(shown[x], empty[x]) << c.value << " at " << x;
    }
}

TEST_F(Values, TheLoaderMakesTrackersRotatorsAndKnobsWithTheirValues)
{
    Load(R"(<w><grid columns="1">)"
         R"(<tracker id="lt"><value type="double" min="0" max="10" value="4"/></tracker>)"
         R"(<tracker id="li"><value type="double" min="0" max="10" value="2"/>)"
         R"(<maxvalue type="double" min="0" max="10" value="6"/></tracker>)"
         R"(<rotator id="lr"/><knob id="lk"><value type="int32" min="0" max="4" value="3"/></knob>)"
         R"(</grid></w>)");
    auto* single = dynamic_cast<KTracker*>(Find("lt"));
    auto* range = dynamic_cast<KTracker*>(Find("li"));
    auto* rotator = dynamic_cast<KRotator*>(Find("lr"));
    auto* loadedKnob = dynamic_cast<KKnob*>(Find("lk"));
    // The casts give null for a missing control or another type, so this has to hold before the
    // pointers are used.
    ASSERT_TRUE(single && range && rotator && loadedKnob);
    // No pixels are involved in loading, so the tolerance only has to cover floating-point error:
    // 4 of 0 .. 10 is 0.4.
    EXPECT_NEAR(single->GetNormalized(), 0.4, 1e-9);
    EXPECT_EQ(single->GetMaxValue(), nullptr);
    ASSERT_NE(range->GetMaxValue(), nullptr);
    EXPECT_NEAR(range->GetNormalized(true), 0.6, 1e-9);
    EXPECT_EQ(rotator->GetValue(), nullptr);
    EXPECT_EQ(rotator->GetContent().GetText().ToUTF8(), "");
    // An int32 value counts as discrete, so a knob made from one can be cycled.
    EXPECT_TRUE(loadedKnob->HasSteps());
    EXPECT_EQ(loadedKnob->GetContent().GetText().ToUTF8(), "3");
}

TEST_F(Values, AKnobIsAtLeastAsWideAsItsLabel)
{
    int32_t width = 0, height = 0;
    // The empty label gives the base size. Measuring the same knob twice means that the difference
    // comes from the label alone.
    knob->SetLabel(KContentDataRef(KString(), 8));
    knob->GetMinimalSize(width, height);
    int32_t labelledWidth = 0, labelledHeight = 0;
    knob->SetLabel(KContentDataRef(KString("A rather long label"), 8));
    knob->GetMinimalSize(labelledWidth, labelledHeight);
    // A margin of 50 px, so that a small change in padding cannot pass for room made for the
    // label.
    EXPECT_GT(labelledWidth, width + 50);
    EXPECT_GE(labelledHeight, height);
    EXPECT_EQ(knob->GetFont(), KStdFontNormal) << "the bold font was only borrowed";
}

TEST_F(Values, EntryGesturesAskForTheTextEntryOnRelease)
{
    // Records the entry requests instead of opening the prompt.
    struct EntryTracker : KTracker
    {
        EntryTracker(KControl* parent, KValue* maxValue)
            : KTracker(parent, KString("entry"), MakeDouble(300), true, maxValue, maxValue != nullptr)
        {
        }
        // Replaces the virtual call that the entry gestures end in, and notes which end was asked
        // for.
        void OpenValueEntry(bool forMaxValue) override { asked.push_back(forMaxValue ? "max" : "value"); }
        Lines asked;
    };
    struct EntryKnob : KKnob
    {
        explicit EntryKnob(KControl* parent) : KKnob(parent, KString("entryknob"), MakeDouble(300), true) {}
        void OpenValueEntry(bool forMaxValue) override { asked.push_back(forMaxValue ? "max" : "value"); }
        Lines asked;
    };
    // The new controls are placed over the same area, so the fixture's own are hidden to keep them
    // from taking the clicks.
    for (KControl* c :
         {static_cast<KControl*>(knob), static_cast<KControl*>(tracker), static_cast<KControl*>(interval)})
        c->SetVisible(false);
    auto* single = Place(new EntryTracker(TheWindow(), nullptr), 10, 10, 200, 20);
    auto* range = Place(new EntryTracker(TheWindow(), MakeDouble(600)), 10, 35, 200, 20);
    auto* turn = Place(new EntryKnob(TheWindow()), 10, 60, 120, 40);
    Relayout();
    const KRect text = style->GetTrackerValueRect(single);

    // Two ways to ask for the lower value: a plain click in the text, or Shift with a click
    // anywhere, here at x = 30.
    Click(X(single, text.left + 3), Y(single, 10));
    Click(X(single, 30), Y(single, 10), Left, Shift);
    EXPECT_EQ(single->asked, (Lines{"value", "value"}));
    EXPECT_EQ(ValueOf(single->GetValue()), 300) << "an entry gesture moves nothing";

    Click(X(range, 30), Y(range, 10), Right, Shift);
    EXPECT_EQ(range->asked, Lines{"max"});

    // The first click is 10 px past the square body and so in the text. The second is inside the
    // body, where a press starts a drag, so the list holds one request and not two.
    Click(X(turn, turn->GetEffectiveHeight() + 10), Y(turn, 20));
    Click(X(turn, 10), Y(turn, 20));
    EXPECT_EQ(turn->asked, Lines{"value"}) << "a press on the knob's body drags instead";

    single->SetValueEntryEnabledFlag(false);
    Click(X(single, text.left + 3), Y(single, 10));
    // Still the two requests from before, so this click asked for nothing.
    EXPECT_EQ(single->asked.size(), 2u);
    EXPECT_NE(ValueOf(single->GetValue()), 300) << "without the entry the text is part of the slider";
}
