// The step sequencer window in the headless window system: bars painted with the mouse (clamped,
// right button to the base, shapes stamped with their event), the random commands over the shared
// random state, Cancel restoring every step exactly, presets from outside held to the 32 steps,
// the window opened from the envelope graph menu, the shape icons and the generator's wave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestAxes.h"
#include "common/KTestModalFixture.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "core/KEnvelope.h"
#include "core/KEvent.h"
#include "core/KSharedRandom.h"
#include "dsp/KEnvelopeShapes.h"
#include "dsp/KSignalGenerator.h"
#include "io/KXMLItem.h"
#include "presets/KStepSequencerEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KTracker.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KEnvelopeGraphMenu.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

constexpr int32_t Steps = KStepSequencerEditor::StepCapacity;

using KTestAxes::Marks;

// The window's change events and the items of its bar and type events, in the order they came.
class Log : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams* p)
    {
        ++notifies;
        sender = p->sender;
    }
    void OnBar(KOnBarParams* p) { bars.push_back(p->item); }
    void OnType(KOnBarParams* p) { types.push_back(p->item); }
    // Called once the window is open, so the counters hold only what the test itself causes.
    void Bind(KStepSequencerEditor& w)
    {
        w.OnNotify().AddHandler(this, &Log::OnNotify);
        w.OnBar().AddHandler(this, &Log::OnBar);
        w.OnStepType().AddHandler(this, &Log::OnType);
    }
    int notifies = 0;
    KObject* sender = nullptr;
    std::vector<int> bars;
    std::vector<int> types;
};

// The state x whose next draw is y (x * 214013 + 2531011 = y modulo 2^32).
uint32_t StateBefore(uint32_t y)
{
    // An odd number times itself is 1 modulo 8, so the starting value is already right in its
    // lowest 3 bits. Each round doubles the correct bits: 6, 12, 24, 48, which covers all 32 after
    // four rounds; the fifth changes nothing.
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse of an odd number
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // Undoes the generator's step in reverse order, first the addition and then the
    // multiplication. Unsigned arithmetic wraps modulo 2^32, so a y below 2531011 needs no special
    // case.
    return (y - 2531011u) * inverse;
}

// Step values and count with guard cells after the 32 values: nothing may write past them.
struct Owner
{
    int32_t count = 8;
    float values[Steps] = {};
    // Declared right behind the values, so a write to index 32 lands in the first cell. The value
    // 7 lies outside the range -1 to 1 that steps are held to, so no step value can pass for it.
    float guard[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    bool GuardsIntact() const
    {
        for (float g : guard)
            if (g != 7.0f)
                return false;
        return true;
    }
};

class StepSequencers : public KTestModal::Fixture
{
protected:
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        // The pattern -0.5, -0.25, 0, 0.25 repeats over all 32 steps. These fractions are exact in
        // a float, so tests may compare them with equality.
        for (int i = 0; i < Steps; ++i)
            generator.stepValues[i] = float(i % 4) * 0.25f - 0.5f;
        generator.stepCount = 8;
    }
    void TearDown() override
    {
        // Both hooks are static and outlive the fixture. They are cleared so that no test runs
        // with a function another one installed.
        KStepSequencerEditor::PresetBar() = nullptr;
        KEnvelopeGraphMenu::StepSequencer() = nullptr;
        // The window goes while the window system of the base fixture still exists, and the pump
        // handles what its closing left in the queue.
        opened.reset();
        Pump();
        KTestModal::Fixture::TearDown();
    }

    // The free-standing window over the generator's steps, shown without a modal loop.
    KStepSequencerEditor& OpenOnGenerator()
    {
        // The window gets pointers to the generator's own count and values and edits them in
        // place, so the generator must outlive it. The member order sees to that: opened is
        // declared after generator and therefore destroyed before it.
        opened =
            std::make_unique<KStepSequencerEditor>(KString("StepSequencerEditor"), KString("Step sequencer"),
                                                   &generator.stepCount, generator.stepValues, &generator, TheWindow());
        opened->Show(TheWindow());
        Pump();
        return *opened;
    }
    // The screen point over bar i at the value (values past the range lie outside the plot).
    KWin::Point BarPoint(KStepSequencerEditor& w, int32_t i, double value)
    {
        // Maps a bar and a value to the screen in three steps: to the plot, to the window by the
        // editor's position, and from there to the screen.
        KGraphEditor* e = w.GetEditor();
        const KRect plot = e->plotRect;
        const double s = double(plot.Width()) / double(*w.count);
        // The half puts the point in the middle of the bar, away from its neighbours. With a plot
        // 400 wide and 8 bars each takes 50 pixels, so bar 2 is hit at 125.
        const int32_t x = plot.left + int32_t((i + 0.5) * s);
        const double f = (w.maximum - value) / (w.maximum - w.minimum);
        // Floor instead of truncation matters for values above the maximum: 1.03 in the range -1
        // to 1 gives f = -0.015, which on a plot 40 high is -0.6. Floor makes that -1, a row above
        // the plot, where truncation would give row 0 inside it.
        const int32_t y = plot.top + int32_t(std::floor(f * plot.Height()));
        return Screen(e, e->GetWindowPositionX() + x, e->GetWindowPositionY() + y);
    }
    void ClickControl(KControl* c) { ClickAt(Centre(c)); }

    KSignalGenerator generator;
    std::unique_ptr<KStepSequencerEditor> opened;
};

// ---------------------------------------------------------------- building

TEST_F(StepSequencers, WithAGeneratorTheWindowOffersShapesBaseAndRandomCommands)
{
    KStepSequencerEditor& w = OpenOnGenerator();
    EXPECT_EQ(w.GetId().ToUTF8(), "StepSequencerEditor");
    EXPECT_EQ(w.GetCaptionType(), 2);
    ASSERT_NE(w.GetEditor(), nullptr);
    EXPECT_EQ(w.GetEditor()->GetId().ToUTF8(), "graph");
    EXPECT_FALSE(w.GetEditor()->HasOption(KGraphEditor::OptionShowZoomerX));
    EXPECT_FALSE(w.GetEditor()->HasOption(KGraphEditor::OptionShowZoomerY));
    ASSERT_NE(w.GetTypesPanel(), nullptr);
    EXPECT_EQ(w.GetTypesPanel()->GetId().ToUTF8(), "Types");
    for (int i = 0; i < KStepSequencerEditor::ShapeCount; ++i)
    {
        ASSERT_NE(w.GetTypeButton(i), nullptr) << i;
        EXPECT_EQ(w.GetTypeButton(i)->GetId().ToUTF8(), "Type" + std::to_string(i));
        ASSERT_NE(w.GetTypeIcon(i), nullptr);
        EXPECT_EQ(w.GetTypeIcon(i)->GetWidth(), 32);
        EXPECT_EQ(w.GetTypeIcon(i)->GetHeight(), 32);
    }
    // Shapes run from 0 to 36, so 37 is the first index without a button and must give null rather
    // than read past the end.
    EXPECT_EQ(w.GetTypeButton(37), nullptr);
    EXPECT_EQ(w.GetRandomValuesButton()->GetId().ToUTF8(), "RandomValues");
    EXPECT_EQ(w.GetRandomShapesButton()->GetId().ToUTF8(), "RandomShapes");
    // The base button sits in the caption, so it is looked up there by its id and must be the same
    // object the window hands out.
    EXPECT_EQ(KCaptionButton::Find(&w, KString("StepBaseLowest")), w.GetBaseButton());
    EXPECT_EQ(w.GetCountControl()->GetId().ToUTF8(), "Count");
    EXPECT_EQ(w.GetPresets().name.ToUTF8(), "KStepSequence");
    EXPECT_EQ(w.GetPresets().GetOwner(), &w);
    // No shape is chosen at first, so painting changes values without touching shapes.
    EXPECT_EQ(w.GetSelectedType(), -1);
    // Marks gives text and relative position. Eight steps have nine marks, one at each edge i / 8
    // and the closing one at 1.
    EXPECT_EQ(Marks(w.GetXLabels()), "0@0 1@0.125 2@0.25 3@0.375 4@0.5 5@0.625 6@0.75 7@0.875 8@1");
}

TEST_F(StepSequencers, BaseOnZeroPercentSetsTheBaseAndTheAxis)
{
    // With the flag set, bars rise from -1 and the axis reads 0 % at the bottom; without it they
    // start from 0 and the axis runs from -100 %.
    struct Case
    {
        uint8_t lowest;
        double base;
        double minY;
        const char* axis;
    } cases[] = {
        {1, -1.0, 0.0, "0%@0 20%@0.2 40%@0.4 60%@0.6 80%@0.8 100%@1"},
        {0, 0.0, -1.0, "-100%@0 -80%@0.1 -60%@0.2 -40%@0.3 -20%@0.4 0%@0.5 20%@0.6 40%@0.7 60%@0.8 80%@0.9 100%@1"},
    };
    for (const Case& c : cases)
    {
        // Set before the window is opened, since the opening has to pick up the flag the generator
        // already holds.
        generator.stepBaseLowest = c.lowest;
        KStepSequencerEditor& w = OpenOnGenerator();
        EXPECT_EQ(w.baseValue, c.base) << int(c.lowest);
        EXPECT_EQ(w.GetEditor()->minY, c.minY) << int(c.lowest);
        EXPECT_EQ(Marks(w.GetPercentAxis()), c.axis) << int(c.lowest);
        // The caption button flips the generator's flag, and the range follows with a change.
        Log log;
        log.Bind(w);
        // Runs the command through the caption button rather than by calling a handler, so the
        // button's wiring is covered as well.
        ASSERT_TRUE(KCaptionButton::Run(&w, KString("StepBaseLowest")));
        Pump();
        EXPECT_EQ(generator.stepBaseLowest, c.lowest ? 0 : 1);
        EXPECT_EQ(w.baseValue, c.lowest ? 0.0 : -1.0);
        EXPECT_EQ(w.GetEditor()->minY, c.lowest ? -1.0 : 0.0);
        // One click is one change event, although flag, base and axis all follow it.
        EXPECT_EQ(log.notifies, 1);
        opened.reset();
        Pump();
    }
}

// ---------------------------------------------------------------- the mouse

TEST_F(StepSequencers, DragsSetBarsClampedAndTheRightButtonGivesTheBase)
{
    // The same strokes run in both base modes, because the mode must change only what the right
    // button gives, not how a drag sets values.
    for (const uint8_t lowest : {uint8_t(0), uint8_t(1)})
    {
        generator.stepBaseLowest = lowest;
        for (int i = 0; i < Steps; ++i)
            generator.stepValues[i] = 0.5f;
        KStepSequencerEditor& w = OpenOnGenerator();
        Log log;
        log.Bind(w);
        // A press on bar 0, a drag above the plot over bar 1, below it over bar 2, into bar 3.
        headless->MouseMove(BarPoint(w, 0, 0.25));
        headless->MouseButton(KTestWidgets::Left, true);
        // The queue is pumped after each move so that the window handles this position before the
        // pointer goes on to the next.
        Pump();
        // The pointer leaves the plot while the button is held. The drag must go on, use the
        // column for the bar and clamp the value to 1.
        headless->MouseMove(BarPoint(w, 1, 1.03));
        Pump();
        headless->MouseMove(BarPoint(w, 2, -1.05));
        Pump();
        headless->MouseMove(BarPoint(w, 3, -0.25));
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
        // The height of 0.75 must have no effect: the right button gives the base wherever in the
        // bar it is pressed.
        ClickAt(BarPoint(w, 5, 0.75), KTestWidgets::Right);
        Pump();
        // A row of pixels stands for a small span of values, so a painted bar is only near its
        // target. The clamped bars and the base are exact and are compared with equality.
        EXPECT_NEAR(generator.stepValues[0], 0.25, 0.02) << int(lowest);
        EXPECT_EQ(generator.stepValues[1], 1.0f) << int(lowest);
        EXPECT_EQ(generator.stepValues[2], -1.0f) << int(lowest);
        EXPECT_NEAR(generator.stepValues[3], -0.25, 0.02) << int(lowest);
        // "Base on 0%": the right button gives the lowest value, the bottom of the 0..100 % scale.
        EXPECT_EQ(generator.stepValues[5], lowest ? -1.0f : 0.0f) << int(lowest);
        // Bar 4 lies between the drag and the right click, 6 and 7 are the remaining visible bars,
        // and 8 and 31 lie beyond the count of 8.
        for (int i : {4, 6, 7, 8, 31})
            EXPECT_EQ(generator.stepValues[i], 0.5f) << i;
        // One event for the press, one for each of the three moves and one for the right click;
        // the release adds none.
        EXPECT_EQ(log.bars, (std::vector<int>{0, 1, 2, 3, 5})) << int(lowest);
        EXPECT_TRUE(log.types.empty()) << "no shape chosen";
        EXPECT_EQ(log.notifies, 5);
        EXPECT_EQ(log.sender, static_cast<KControl*>(&w));
        opened.reset();
        // Closing a window opens a quiet period in which presses are dropped.
        WaitQuiet();
    }
}

TEST_F(StepSequencers, PaintingWithAChosenShapeStampsTheStepAndPostsItsIndex)
{
    KStepSequencerEditor& w = OpenOnGenerator();
    Log log;
    log.Bind(w);
    ClickControl(w.GetTypeButton(5));
    Pump();
    EXPECT_EQ(w.GetSelectedType(), 5);
    EXPECT_TRUE(w.GetTypeButton(5)->IsSwitched());
    // The shape buttons exclude each other, so the window has at most one shape to stamp.
    EXPECT_FALSE(w.GetTypeButton(0)->IsSwitched());
    headless->MouseMove(BarPoint(w, 2, 0.5));
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
    // The pointer jumps from bar 2 to bar 4 in one move. Bars in between are not filled in, which
    // the check of step 3 below relies on.
    headless->MouseMove(BarPoint(w, 4, 0.5));
    Pump();
    headless->MouseButton(KTestWidgets::Left, false);
    ClickControl(w.GetTypeButton(36));
    Pump();
    EXPECT_EQ(w.GetSelectedType(), 36);
    ClickAt(BarPoint(w, 6, 0.0), KTestWidgets::Right);
    Pump();
    // Stamping writes the shape chosen at the time of the stroke, so steps 2 and 4 keep 5 after
    // shape 36 is chosen.
    EXPECT_EQ(generator.stepShapes[2], 5);
    EXPECT_EQ(generator.stepShapes[3], 0) << "the drag passed over it without an event there";
    EXPECT_EQ(generator.stepShapes[4], 5);
    EXPECT_EQ(generator.stepShapes[6], 36) << "the right button stamps too";
    // The type events carry the index of the stamped step, not the number of the shape.
    EXPECT_EQ(log.types, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(log.bars, (std::vector<int>{2, 4, 6}));
}

// ---------------------------------------------------------------- random commands

TEST_F(StepSequencers, RandomValuesChangeExactlyTheStepsOfTheCountFromTheSharedSequence)
{
    generator.stepCount = 5;
    // A pattern that differs from step to step, so a shape changed by the values command would
    // show.
    for (int i = 0; i < Steps; ++i)
        generator.stepShapes[i] = uint8_t(i % 3);
    KStepSequencerEditor& w = OpenOnGenerator();
    Log log;
    log.Bind(w);
    const uint32_t start = 0x12345678u;
    // Set after the window is open, so draws made during the opening, if any, cannot shift the
    // sequence.
    KSharedRandom::SetState(start);
    float before[Steps];
    std::copy(std::begin(generator.stepValues), std::end(generator.stepValues), before);
    ClickControl(w.GetRandomValuesButton());
    Pump();
    uint32_t x = start;
    for (int i = 0; i < 5; ++i)
    {
        // Repeats the shared generator's steps independently: the state advances first, then the
        // draw is taken from the new state.
        x = KSharedRandom::Step(x);
        // Takes bits 16 to 30 of the state, a number from 0 to 32767.
        const int r = int((x >> 16) & 0x7FFF);
        // The range is not symmetric: 0 gives -16383 / 16384, just above -1, while 32767 gives
        // exactly 1.
        EXPECT_EQ(generator.stepValues[i], float((r - 16383) / 16384.0)) << i;
    }
    // The state equals x only if exactly five numbers were drawn, so a draw for a step beyond the
    // count would show here.
    EXPECT_EQ(KSharedRandom::GetState(), x) << "one draw per step";
    for (int i = 5; i < Steps; ++i)
        EXPECT_EQ(generator.stepValues[i], before[i]) << i;
    for (int i = 0; i < Steps; ++i)
        EXPECT_EQ(generator.stepShapes[i], uint8_t(i % 3)) << "values only";
    EXPECT_EQ(log.notifies, 1);
    // A second click continues the sequence.
    ClickControl(w.GetRandomValuesButton());
    Pump();
    // The sixth draw of the sequence goes to step 0 again, which shows that the command does not
    // reseed.
    x = KSharedRandom::Step(x);
    EXPECT_EQ(generator.stepValues[0], float((int((x >> 16) & 0x7FFF) - 16383) / 16384.0));
}

TEST_F(StepSequencers, RandomValueDrawsMapFifteenBitsOntoMinusOneToOne)
{
    // Bit 31 of the state is not one of the fifteen bits.
    struct Case
    {
        // The whole state after the step, not only the bits used. 0x7FFF1234 and 0xFFFFFFFF both
        // give 32767 and so 1, because the low half and bit 31 drop out, while 16384 in the high
        // half gives (16384 - 16383) / 16384.
        uint32_t draw;
        float expected;
    } cases[] = {{0x00000000u, -0.99993896484375f},
                 {0x80000000u, -0.99993896484375f},
                 {uint32_t(16383) << 16, 0.0f},
                 {0x7FFF1234u, 1.0f},
                 {0xFFFFFFFFu, 1.0f},
                 {uint32_t(16384) << 16, 1.0f / 16384.0f}};
    generator.stepCount = 2;
    KStepSequencerEditor& w = OpenOnGenerator();
    for (const Case& c : cases)
    {
        // The command advances the state before it uses it, so the state is set to the predecessor
        // of the wanted draw.
        KSharedRandom::SetState(StateBefore(c.draw));
        ClickControl(w.GetRandomValuesButton());
        Pump();
        // Only step 0 gets the chosen draw; step 1 receives whatever follows it in the sequence.
        EXPECT_EQ(generator.stepValues[0], c.expected) << std::hex << c.draw;
    }
}

TEST_F(StepSequencers, RandomShapesTakeTheHighHalfOfTheStateModulo37)
{
    // Shapes use all sixteen high bits, unlike values. 65535 % 37 is 8 and 32767 % 37 is 22, so
    // the first two cases differ only through bit 31. 0x0025 is 37 and wraps to 0, while 0x0024 is
    // 36, the last shape.
    struct Case
    {
        uint32_t draw;
        uint8_t expected;
    } cases[] = {{0xFFFF0000u, 65535 % 37}, {0x7FFF0000u, 32767 % 37}, {0x00250000u, 0}, {0x00240000u, 36}};
    generator.stepCount = 3;
    KStepSequencerEditor& w = OpenOnGenerator();
    for (const Case& c : cases)
    {
        // The value 99 is no valid shape, so a step still holding it was not written.
        for (auto& s : generator.stepShapes)
            s = 99;
        KSharedRandom::SetState(StateBefore(c.draw));
        ClickControl(w.GetRandomShapesButton());
        Pump();
        EXPECT_EQ(generator.stepShapes[0], c.expected) << std::hex << c.draw;
        for (int i = 1; i < 3; ++i)
            EXPECT_LE(generator.stepShapes[i], 36) << i;
        for (int i = 3; i < Steps; ++i)
            EXPECT_EQ(generator.stepShapes[i], 99) << "beyond the count: untouched";
    }
}

TEST_F(StepSequencers, WithoutAGeneratorRandomShapesDoNothingAndRandomValuesStillNotify)
{
    // Shapes belong to a generator. This window is given only a count and values, as for an
    // envelope.
    Owner owner;
    owner.count = 4;
    KStepSequencerEditor w(KString("EnvelopeStepSequencerEditor"), KString("Step sequencer"), &owner.count,
                           owner.values, nullptr, nullptr);
    Log log;
    log.Bind(w);
    KSharedRandom::SetState(77);
    // The window is never shown, so the handlers are called directly instead of through a click.
    w.OnRandomShapesClicked(nullptr);
    Pump();
    // The command returns before drawing anything, so it does not disturb the sequence other users
    // of the shared state see.
    EXPECT_EQ(KSharedRandom::GetState(), 77u);
    EXPECT_EQ(log.notifies, 0);
    w.OnRandomValuesClicked(nullptr);
    Pump();
    EXPECT_EQ(log.notifies, 1);
    uint32_t x = 77;
    for (int i = 0; i < 4; ++i)
        x = KSharedRandom::Step(x);
    EXPECT_EQ(KSharedRandom::GetState(), x);
    EXPECT_TRUE(owner.GuardsIntact());
}

// ---------------------------------------------------------------- cancel

TEST_F(StepSequencers, CancelRestoresValuesShapesAndCountExactly)
{
    generator.stepCount = 8;
    for (int i = 0; i < Steps; ++i)
    {
        // Most of these values have no exact binary form, so a restore that went through rounded
        // text would fail the exact comparison below.
        generator.stepValues[i] = float(i) / 40.0f - 0.3f;
        generator.stepShapes[i] = uint8_t(i % 5);
    }
    float values[Steps];
    uint8_t shapes[Steps];
    std::copy(std::begin(generator.stepValues), std::end(generator.stepValues), values);
    std::copy(std::begin(generator.stepShapes), std::end(generator.stepShapes), shapes);

    KStepSequencerEditor& w = OpenOnGenerator();
    Log log;
    log.Bind(w);
    // The edits touch everything Cancel has to undo: the click stamps a shape and sets a value,
    // the two commands redraw the visible steps and the tracker changes the count.
    ClickControl(w.GetTypeButton(9));
    ClickAt(BarPoint(w, 1, 0.9));
    Pump();
    KSharedRandom::SetState(4242);
    ClickControl(w.GetRandomValuesButton());
    ClickControl(w.GetRandomShapesButton());
    Pump();
    // The count tracker dragged to its right end: the most steps.
    KTracker* tracker = w.GetCountControl();
    const int32_t ty = tracker->GetWindowPositionY() + tracker->GetEffectiveHeight() / 2;
    // The press lands near the left end and the drag goes to the last pixel, so the tracker passes
    // over its whole range.
    headless->MouseMove(Screen(tracker, tracker->GetWindowPositionX() + 2, ty));
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
    headless->MouseMove(Screen(tracker, tracker->GetWindowPositionX() + tracker->GetEffectiveWidth() - 1, ty));
    Pump();
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    // Asserted, because without a changed count the restore below would prove nothing.
    ASSERT_EQ(generator.stepCount, 32);
    EXPECT_EQ(Marks(w.GetXLabels()).substr(0, 13), "0@0 1@0.03125");
    // At least four changes have been reported by now: the painted bar, both random commands and
    // the tracker.
    const int before = log.notifies;
    EXPECT_GE(before, 4);
    ClickControl(w.GetButtons().GetCancelButton());
    Pump();
    EXPECT_EQ(generator.stepCount, 8);
    for (int i = 0; i < Steps; ++i)
    {
        EXPECT_EQ(generator.stepValues[i], values[i]) << i;
        EXPECT_EQ(generator.stepShapes[i], shapes[i]) << i;
    }
    // Restoring count, values and shapes is reported as a single change.
    EXPECT_EQ(log.notifies, before + 1);
    // Cancel only hides the window; opened still owns it, so reading its labels afterwards is
    // valid.
    EXPECT_FALSE(w.GetShownFlag());
    EXPECT_EQ(Marks(w.GetXLabels()), "0@0 1@0.125 2@0.25 3@0.375 4@0.5 5@0.625 6@0.75 7@0.875 8@1");
}

TEST_F(StepSequencers, LoweringTheCountKeepsTheStepsBeyondIt)
{
    generator.stepCount = 8;
    KStepSequencerEditor& w = OpenOnGenerator();
    // Step 7 disappears when the count falls, but its value must be there again if the count is
    // raised later.
    const float eighth = generator.stepValues[7];
    KTracker* tracker = w.GetCountControl();
    ClickAt(Screen(tracker, tracker->GetWindowPositionX() + 1,
                   tracker->GetWindowPositionY() + tracker->GetEffectiveHeight() / 2));
    Pump();
    EXPECT_EQ(generator.stepCount, 2) << "never below two steps";
    EXPECT_EQ(generator.stepValues[7], eighth);
    // Two steps have three marks, so the labels were rebuilt for the smaller count.
    EXPECT_EQ(Marks(w.GetXLabels()), "0@0 1@0.5 2@1");
}

TEST_F(StepSequencers, EveryModalEndButOkRestoresTheCallersSteps)
{
    // The values also index the failure messages, which print 0 for Cancel, 1 for Escape and 2 for
    // OK.
    enum End
    {
        CancelButton,
        EscapeKey,
        OkButton
    };
    for (End end : {CancelButton, EscapeKey, OkButton})
    {
        // New storage for each way of ending, so the result of the OK round cannot leak into
        // another.
        Owner owner;
        owner.count = 4;
        for (int i = 0; i < Steps; ++i)
            owner.values[i] = 0.25f;
        KStepSequencerEditor w(KString("EnvelopeStepSequencerEditor"), KString("Step sequencer"), &owner.count,
                               owner.values, nullptr, nullptr);
        // Executed one after another while the modal loop runs. They capture the window and the
        // owner by reference, which is valid because Run returns before either is destroyed.
        std::vector<std::function<void()>> steps{
            [&] {
                headless->MouseMove(BarPoint(w, 0, 0.5));
                headless->MouseButton(KTestWidgets::Left, true);
            },
            [&] { headless->MouseMove(BarPoint(w, 0, 1.03)); },
            [&] { headless->MouseMove(BarPoint(w, 3, 1.03)); },
            [&] { headless->MouseButton(KTestWidgets::Left, false); },
        };
        if (end == CancelButton)
            steps.push_back([&] { ClickControl(w.GetButtons().GetCancelButton()); });
        else if (end == EscapeKey)
            steps.push_back([this] {
                headless->Key(KWin::VK_ESCAPE, true);
                headless->Key(KWin::VK_ESCAPE, false);
            });
        else
            steps.push_back([&] { ClickControl(w.GetButtons().GetOkButton()); });
        float live = 0.0f;
        // Inserted just before the last step, which ends the window. It records the value while
        // the window is still open, showing that strokes reach the owner's array at once and
        // Cancel really has something to undo.
        steps.insert(steps.end() - 1, [&] { live = owner.values[0]; });
        const int32_t result = Run(w, std::move(steps));
        EXPECT_EQ(live, 1.0f) << end;
        // OK ends with 1; the button and the Escape key both end with 2 and must restore alike.
        EXPECT_EQ(result, end == OkButton ? 1 : 2) << end;
        EXPECT_EQ(owner.values[0], end == OkButton ? 1.0f : 0.25f) << end;
        // Bar 3 is the last of the four, so the restore is checked at both ends of the visible
        // steps.
        EXPECT_EQ(owner.values[3], end == OkButton ? 1.0f : 0.25f) << end;
        EXPECT_EQ(owner.count, 4);
        EXPECT_TRUE(owner.GuardsIntact());
    }
}

TEST_F(StepSequencers, ASavedWindowStateNeverChangesTheOwnersCountOrBase)
{
    // A first opening leaves its state (count tracker at 32, base switched off) behind.
    generator.stepCount = 32;
    generator.stepBaseLowest = 0;
    {
        KStepSequencerEditor& w = OpenOnGenerator();
        ClickControl(w.GetButtons().GetOkButton());
        Pump();
        EXPECT_FALSE(w.GetShownFlag());
        // The first window must be gone before the next with the same id opens, and the wait lets
        // the quiet period after closing pass so that the later click on Cancel is not dropped.
        opened.reset();
        WaitQuiet();
    }
    // The next opening over other steps shows them as the owner holds them.
    generator.stepCount = 5;
    generator.stepBaseLowest = 1;
    KStepSequencerEditor& w = OpenOnGenerator();
    EXPECT_EQ(generator.stepCount, 5);
    EXPECT_EQ(generator.stepBaseLowest, 1);
    // Cancel goes back to this count, so it must come from the owner and not from the saved
    // tracker position of 32.
    EXPECT_EQ(w.GetSavedCount(), 5);
    EXPECT_EQ(Marks(w.GetXLabels()), "0@0 1@0.2 2@0.4 3@0.6 4@0.8 5@1");
    ClickControl(w.GetButtons().GetCancelButton());
    Pump();
    // Had the saved state slipped in during the opening, Cancel would leave 32 here.
    EXPECT_EQ(generator.stepCount, 5);
}

// ---------------------------------------------------------------- presets

TEST_F(StepSequencers, PresetsRoundTripEveryValueAndTheShapesOfTheCount)
{
    generator.stepCount = 3;
    // Multiples of 1/32 need at most five decimals, so the text with six decimals holds them
    // exactly: step 31 is 31 / 32 - 0.5 = 0.46875, written as 0.468750. That allows the exact
    // comparison after reading.
    for (int i = 0; i < Steps; ++i)
        generator.stepValues[i] = float(i) / 32.0f - 0.5f;
    generator.stepShapes[0] = 4;
    generator.stepShapes[2] = 36;
    generator.stepShapes[5] = 7;  // beyond the count: not written
    KStepSequencerEditor& w = OpenOnGenerator();
    KXMLItem preset("preset");
    ASSERT_TRUE(w.SaveToXml(preset));
    EXPECT_EQ(preset.GetAttributeOrDefault("Count", ""), KString("3"));
    // Values are written for all 32 steps although the count is 3; only the shapes stop at the
    // count.
    EXPECT_EQ(preset.GetAttributeOrDefault("Item31", ""), KString("0.468750"));
    EXPECT_EQ(preset.GetAttributeOrDefault("Types0", ""), KString("4"));
    // Reading must therefore take an absent shape within the count as 0.
    EXPECT_EQ(preset.FindAttribute("Types1"), -1) << "0 is not written";
    EXPECT_EQ(preset.GetAttributeOrDefault("Types2", ""), KString("36"));
    EXPECT_EQ(preset.FindAttribute("Types5"), -1);

    // A second generator with another count and its own window, so what arrives there can have
    // come only through the preset.
    KSignalGenerator other;
    other.stepCount = 9;
    KStepSequencerEditor back(KString("StepSequencerEditor"), KString("Step sequencer"), &other.stepCount,
                              other.stepValues, &other, nullptr);
    Log log;
    log.Bind(back);
    ASSERT_TRUE(back.GetPresets().ApplyPreset(preset, nullptr));
    Pump();
    EXPECT_EQ(other.stepCount, 3);
    for (int i = 0; i < Steps; ++i)
        EXPECT_EQ(other.stepValues[i], generator.stepValues[i]) << i;
    EXPECT_EQ(other.stepShapes[0], 4);
    EXPECT_EQ(other.stepShapes[1], 0);
    EXPECT_EQ(other.stepShapes[2], 36);
    EXPECT_EQ(other.stepShapes[5], 0) << "not in the preset's count: kept";
    // Count, values and shapes are applied together and reported as one change.
    EXPECT_EQ(log.notifies, 1);
    EXPECT_EQ(Marks(back.GetXLabels()), "0@0 1@0.333333 2@0.666667 3@1");
}

TEST_F(StepSequencers, StoringAPresetKeepsItsNameAndWritesTheSteps)
{
    generator.stepCount = 2;
    generator.stepShapes[1] = 11;
    KStepSequencerEditor& w = OpenOnGenerator();
    KXMLItem preset("preset");
    // The element already carries a name and an old shape. Storing must keep the first and replace
    // the second, so 3 becomes 11.
    preset.SetAttribute("name", "Mine");
    preset.SetAttribute("Types1", "3");
    ASSERT_TRUE(w.StorePreset(preset, 4, nullptr, true));
    EXPECT_EQ(preset.GetAttributeOrDefault("name", ""), KString("Mine"));
    EXPECT_EQ(preset.GetAttributeOrDefault("Count", ""), KString("2"));
    EXPECT_EQ(preset.GetAttributeOrDefault("Types1", ""), KString("11"));
    // Shape 0 leaves no attribute here either, the same as when a preset is written afresh.
    EXPECT_EQ(preset.FindAttribute("Types0"), -1);
    for (int i = 0; i < Steps; ++i)
        EXPECT_GE(preset.FindAttribute(KString("Item") + KString(std::to_string(i).c_str())), 0) << i;
}

TEST_F(StepSequencers, OddPresetsStayInsideTheStepsAndClamp)
{
    // A count is held to 2 to 32, even when its digits exceed 32 bits; a text that is no number,
    // or an empty one, keeps the owner's 6. Shapes are held to 0 to 36, so 99 gives 36, and -1 or
    // a text gives 0. Values are held to -1 to 1, while nan and inf give 0. In the row with child
    // elements the items and shapes come from the children, but the count stays at the attribute's
    // 4, not the child's 20.
    struct Case
    {
        const char* xml;
        int32_t count;        // expected
        float item0, item31;  // expected
        int type0, type1;     // expected
    } cases[] = {
        {"<p Count='0' Item0='0.5' Item31='0.25'/>", 2, 0.5f, 0.25f, 0, 0},
        {"<p Count='33' Types0='3' Types31='5'/>", 32, 0.0f, 0.0f, 3, 0},
        {"<p Count='2147483648' Types1='99'/>", 32, 0.0f, 0.0f, 0, 36},
        {"<p Count='99999999999999999999999' Types0='-1'/>", 32, 0.0f, 0.0f, 0, 0},
        {"<p Count='-5' Types0='x' Types1='12'/>", 2, 0.0f, 0.0f, 0, 12},
        {"<p Count='-2147483649'/>", 2, 0.0f, 0.0f, 0, 0},
        {"<p Count='text' Item0='7' Item31='-9'/>", 6, 1.0f, -1.0f, 0, 0},
        {"<p Count='' Item0='nan' Item31='inf'/>", 6, 0.0f, 0.0f, 0, 0},
        // The older child form; a child without "value" reads as 0, children win over attributes.
        {"<p Count='4' Item0='0.9'><Item0 value='0.125'/><Item31/><Types1 value='30'/><Count value='20'/></p>", 4,
         0.125f, 0.0f, 0, 30},
        // Without "Count" the count stays, but all 32 items are read.
        {"<p Item0='-0.75' Item31='0.5' Types0='2'/>", 6, -0.75f, 0.5f, 2, 0},
    };
    for (const Case& c : cases)
    {
        KSignalGenerator g;
        // Six is a count no row asks for, so finding it afterwards means the owner's count was
        // kept.
        g.stepCount = 6;
        // A starting value other than 0, so that a step the preset does not name shows that it was
        // reset rather than skipped.
        for (int i = 0; i < Steps; ++i)
            g.stepValues[i] = 0.3f;
        auto element = KTestXML::ParseXml(c.xml);
        ASSERT_NE(element, nullptr) << c.xml;
        KStepSequencerEditor w(KString("StepSequencerEditor"), KString("Step sequencer"), &g.stepCount, g.stepValues,
                               &g, nullptr);
        EXPECT_TRUE(w.LoadFromXml(*element)) << c.xml;
        EXPECT_EQ(g.stepCount, c.count) << c.xml;
        EXPECT_EQ(g.stepValues[0], c.item0) << c.xml;
        EXPECT_EQ(g.stepValues[31], c.item31) << c.xml;
        EXPECT_EQ(g.stepValues[15], 0.0f) << "a missing item reads as 0: " << c.xml;
        EXPECT_EQ(int(g.stepShapes[0]), c.type0) << c.xml;
        EXPECT_EQ(int(g.stepShapes[1]), c.type1) << c.xml;
        // Checks all 32 steps, so a shape named beyond the count, such as Types31, is covered too.
        for (int i = 0; i < Steps; ++i)
            EXPECT_LE(g.stepShapes[i], 36) << c.xml;
        // Pumped inside the loop while this round's window and generator still exist.
        Pump();
    }
}

TEST_F(StepSequencers, APresetNeverWritesPastTheOwnersThirtyTwoValues)
{
    Owner owner;
    owner.count = 8;
    KStepSequencerEditor w(KString("EnvelopeStepSequencerEditor"), KString("Step sequencer"), &owner.count,
                           owner.values, nullptr, nullptr);
    // Item32 would land in the first guard cell if indexes were taken from the names without a
    // limit; Item-1 tries the other end, and Types40 a shape where there is no generator to hold
    // one.
    auto element = KTestXML::ParseXml("<p Count='1000' Item32='0.5' Item40='0.5' Item-1='0.5' Types40='3'/>");
    w.LoadFromXml(*element);
    EXPECT_EQ(owner.count, 32);
    EXPECT_TRUE(owner.GuardsIntact());
    // The window's own loops stay inside too when the owner's count is wild.
    owner.count = 100000;
    w.OnRandomValuesClicked(nullptr);
    w.UpdateXLabels();
    // 32 steps and the closing mark.
    EXPECT_EQ(w.GetXLabels().GetMarks().Count(), 33);
    EXPECT_TRUE(owner.GuardsIntact());
    Pump();
}

// ---------------------------------------------------------------- from the envelope graph menu

class EnvelopeMenuSteps : public StepSequencers
{
};

TEST_F(EnvelopeMenuSteps, OkBuildsStairsFromTheWindowsBarsWithoutShapesOrBase)
{
    KWindow* window = TheWindow();
    auto* editor = new KGraphEditor(window, KString("graph"));
    editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
    editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
    window->SetClientControl(editor);
    Relayout();
    // The graph lives on the stack while the editor only refers to it, so it has to be taken out
    // of the editor before the test ends.
    KEnvelopeGraph graph;
    editor->AddGraph(&graph, false);
    // Two points at heights no bar is painted to; OK must replace them rather than add to them.
    graph.envelope->AddPoint(0.0, 0.2);
    graph.envelope->AddPoint(1.0, 0.8);
    Pump();

    KInstallStepSequencerEditor();
    ASSERT_TRUE(bool(KEnvelopeGraphMenu::StepSequencer()));
    // Static, so the hook below can use it without a capture. It therefore keeps its value between
    // runs and is cleared first.
    static KStepSequencerEditor* seen = nullptr;
    seen = nullptr;
    // The menu creates the step window itself; this hook is how the test gets hold of it.
    KStepSequencerEditor::PresetBar() = [](KStepSequencerEditor& w, KStepSequencerPresetManager&) { seen = &w; };

    std::vector<KEnvelopePoint*> none;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{20, 20}, none, true);
    // Tells the script which window it should be waiting for: 0 for the menu, 1 for the step
    // window once its button has been clicked.
    int phase = 0;
    bool noTypes = false, noBase = false, barsShown = false;
    double minimum = 0, maximum = 0, base = 0;
    std::string name;
    std::vector<std::function<void()>> steps{
        [&] {
            ClickControl(menu.stepSequencerButton);
            phase = 1;
        },
        [&] {
            // All that is needed later is copied now, while the window exists; after the menu
            // returns, seen must no longer be used.
            name = seen->GetId().ToUTF8();
            noTypes = seen->GetTypesPanel() == nullptr && seen->GetTypeButton(0) == nullptr;
            noBase = KCaptionButton::Find(seen, KString("StepBaseLowest")) == nullptr;
            minimum = seen->minimum, maximum = seen->maximum, base = seen->baseValue;
            // Pressing on bar 0 and moving straight to bar 3 sets those two and leaves the others
            // at their first fill.
            headless->MouseMove(BarPoint(*seen, 0, 0.9));
            headless->MouseButton(KTestWidgets::Left, true);
        },
        [&] { headless->MouseMove(BarPoint(*seen, 3, 0.1)); },
        [&] { headless->MouseButton(KTestWidgets::Left, false); },
        [&] {
            // The bars show: inside bar 0 (at 0.9) the graph's fill, above it the background.
            KBitmap shown;
            ASSERT_TRUE(system->CopyWindowBitmap(seen, shown));
            KGraphEditor* e = seen->GetEditor();
            // Both points are in the same column, one below the bar's top at 0.9 and one above it,
            // so only the fill can make them differ.
            const KWin::Point inside = BarPoint(*seen, 0, 0.5), above = BarPoint(*seen, 0, 0.95);
            // BarPoint gives screen coordinates while the bitmap starts at the window's corner, so
            // the origin is subtracted.
            const KWin::Point origin = Screen(seen, 0, 0);
            barsShown =
                shown.At(inside.x - origin.x, inside.y - origin.y) != shown.At(above.x - origin.x, above.y - origin.y);
            (void)e;
        },
        [&] { ClickControl(seen->GetButtons().GetOkButton()); },
    };
    // The second function closes whichever of the two windows is shown, the step window first
    // because it lies over the menu. The third tells whether the window of the current phase is
    // up; without it a step could use seen before the hook has set it.
    script->Start(
        std::move(steps),
        [&] {
            if (seen != nullptr && seen->GetShownFlag())
                seen->Close(2);
            else if (menu.GetShownFlag())
                menu.Close(2);
        },
        [&] { return phase == 0 ? menu.GetShownFlag() : (seen != nullptr && seen->GetShownFlag()); });
    // Blocks until the menu has ended; the steps above run inside it, including the nested step
    // window.
    const int32_t result = menu.ExecuteMenu();
    script->Stop();
    Pump();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, "EnvelopeStepSequencerEditor");
    EXPECT_TRUE(noTypes);
    EXPECT_TRUE(noBase);
    EXPECT_TRUE(barsShown);
    // The starting numbers stand in case the graph leaves a bound alone. The first pair is the
    // horizontal range, the second the vertical one.
    double a = 0, b = 1, c = 0, d = 1;
    graph.GetDataRange(a, b, c, d);
    EXPECT_EQ(minimum, c);
    EXPECT_EQ(maximum, d);
    EXPECT_EQ(base, graph.fillBaseline);
    ASSERT_EQ(graph.stepCount, 8);
    ASSERT_EQ(graph.envelope->Count(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const KEnvelopePoint& p = graph.envelope->Point(i);
        // Each point sits at the left edge of its step: over a range from 0 to 1, point 3 is at
        // 0.375.
        EXPECT_DOUBLE_EQ(p.x, a + double(i) / 8.0 * (b - a)) << i;
        EXPECT_EQ(p.y, double(graph.stepValues[i])) << i;
        // All eight points share one type, so the envelope holds uniform steps and none of the two
        // old points.
        EXPECT_EQ(p.type, 7) << i;
    }
    EXPECT_NEAR(graph.stepValues[0], 0.9, 0.02);
    EXPECT_NEAR(graph.stepValues[3], 0.1, 0.02);
    EXPECT_EQ(graph.stepValues[5], float(graph.fillBaseline)) << "untouched steps keep the first fill";
    // Both ends of the link are undone here, before the graph on the stack is destroyed and while
    // the editor still exists.
    editor->RemoveGraph(&graph);
    graph.DetachEditor(editor);
}

// ---------------------------------------------------------------- icons and the wave

// The icon as its formula draws it: the colour with alpha 0, each column filled with the inverted
// colour from row 31 - trunc(32 v) down, and the opaque colour's line through the samples.
KBitmap ReferenceIcon(int shape, KColor colour)
{
    // The curves are tables, so they are built before one is fetched; this helper then does not
    // depend on a window having been opened.
    KEnvelopeShapes::Build();
    const float* curve = KEnvelopeShapes::GetCurve(shape);
    KBitmap icon(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            icon.At(x, y) = colour & 0x00FFFFFFu;
    for (int j = 0; j < 32; ++j)
    {
        // The height runs downwards: v = 0 gives row 31, 0.5 gives 15, and 1 gives -1, which is
        // why the loop starts at row 0 at the least.
        const int top = 31 - int(32.0 * double(curve[32 * j]));
        for (int y = std::max(top, 0); y <= 31; ++y)
            icon.FillRectangle<KColorOp::Overlay>(j, y, j, y, colour ^ 0x00FFFFFFu);
    }
    // The line starts at the unrounded height, unlike the columns. It is drawn after them, so it
    // lies on top, and LineToAA carries on from the point set here.
    icon.currentPointF = KPointF{0.0, 31.0 - 32.0 * double(curve[0])};
    for (int j = 1; j < 32; ++j)
        icon.LineToAA<KColorOp::Overlay>(KPointF{double(j), 31.0 - 32.0 * double(curve[32 * j])}, colour | 0xFF000000u);
    return icon;
}

TEST_F(StepSequencers, ShapeIconsFollowTheirFormulaInTheStylesColour)
{
    KStepSequencerEditor& w = OpenOnGenerator();
    KColor colour = 0;
    w.GetStyleColor(colour, 1);
    // With a fully transparent colour the line would still be opaque but the columns could vanish,
    // and the comparison would say little about them.
    ASSERT_NE(colour & 0xFF000000u, 0u) << "the style gives a visible colour";
    for (int shape : {0, 3, 20, 36})
    {
        KBitmap expected = ReferenceIcon(shape, colour);
        KBitmap* icon = w.GetTypeIcon(shape);
        ASSERT_NE(icon, nullptr);
        // Stops at the first wrong pixel instead of reporting up to 1024 of them.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(icon->At(x, y), expected.At(x, y)) << shape << " at " << x << ", " << y;
    }
    // A flat step fills nothing but its line at row 31 - 32 v and the columns under it.
    const float* flat = KEnvelopeShapes::GetCurve(0);
    const int top = 31 - int(32.0 * double(flat[0]));
    KBitmap* icon = w.GetTypeIcon(0);
    // The check reads two rows above the line, so it needs top to be at least 2.
    if (top > 1 && top <= 31)
    {
        // Two rows away the smoothed edge of the line cannot reach, so the untouched background
        // with alpha 0 must still be there.
        EXPECT_EQ(icon->At(10, top - 2), colour & 0x00FFFFFFu);
    }
}

TEST_F(StepSequencers, ShapeIconsMatchTheReviewedPicture)
{
    // Icons 1, 7, 13, 20, 29 and 36 side by side over white (dark blue lines, light orange columns).
    const int shapes[] = {1, 7, 13, 20, 29, 36};
    // Each icon gets a cell of 34 pixels, its own 32 and a white margin of one on either side.
    KBitmap strip(6 * 34, 34);
    for (int y = 0; y < strip.GetHeight(); ++y)
        for (int x = 0; x < strip.GetWidth(); ++x)
            strip.At(x, y) = 0xFFFFFFFFu;
    for (int k = 0; k < 6; ++k)
    {
        KBitmap icon;
        // Needs no window: the colour is fixed here, so the picture does not change with the
        // style.
        KStepSequencerEditor::MakeTypeIcon(icon, shapes[k], 0xFF1E3C78u);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const KColor p = icon.At(x, y);
                const uint32_t a = p >> 24;
                // Over white by the pixel's own alpha.
                auto mix = [a](uint32_t c) { return (c * a + 255u * (255u - a)) / 255u; };
                strip.At(k * 34 + 1 + x, 1 + y) =
                    0xFF000000u | (mix((p >> 16) & 0xFF) << 16) | (mix((p >> 8) & 0xFF) << 8) | mix(p & 0xFF);
            }
    }
    KTestPictures::Check(strip, "ui/stepsequencer", "icons");
}

TEST_F(StepSequencers, TheGeneratorsWaveIsPaintedColumnByColumnFromTheBase)
{
    generator.stepCount = 4;
    generator.stepBaseLowest = 0;
    // Levels above and below the base and exact in a float, so the preview can be compared with
    // equality at the end.
    const float levels[4] = {0.75f, -0.5f, 0.25f, -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        generator.stepValues[i] = levels[i];
        generator.stepShapes[i] = 0;
    }
    KStepSequencerEditor& w = OpenOnGenerator();
    KGraphEditor* e = w.GetEditor();
    // The pointer away from the plot: no read-out over the wave.
    headless->MouseMove(Screen(&w, 0, 0));
    Pump();
    KBitmap with;
    ASSERT_TRUE(system->CopyWindowBitmap(&w, with));
    // The same window is captured twice, with and without its wave. Grid, labels and bars'
    // surroundings are equal in both, so each difference comes from the wave alone.
    w.flags &= ~KGraph::FlagVisible;
    e->Invalidate();
    Pump();
    KBitmap without;
    ASSERT_TRUE(system->CopyWindowBitmap(&w, without));
    // The flag is put back so that the window is left as it was found.
    w.flags |= KGraph::FlagVisible;

    // The drawing colour is asked for with a drawer, so one is opened on the editor just for that.
    KScopedDrawer probe(e);
    ASSERT_NE(probe.Get(), nullptr);
    KColor colour = 0;
    w.GetDrawColor(colour, e, probe.Get());
    const uint32_t a = colour >> 24;
    // The fill has the line's colour with its alpha scaled by about 100 / 256: an opaque 255
    // becomes 256 * 100 / 256 = 100.
    const KColor fill = (colour & 0x00FFFFFFu) | ((((a + 1) * 100) / 256) << 24);
    const KRect plot = e->plotRect;
    const int ox = e->GetWindowPositionX(), oy = e->GetWindowPositionY();
    const int width = plot.right - plot.left + 1;
    // The value -1 falls on the bottom row and 0 half the plot's height above it.
    auto row = [&](double v) { return plot.bottom - int((v + 1.0) * plot.Height() / 2.0); };
    const int base = row(0.0);
    int checked = 0;
    // Two columns are left out at either side because the loop looks two columns to the left and
    // right.
    for (int c = plot.left + 2; c < plot.right - 2; ++c)
    {
        // The wave has 8192 samples spread over the plot. In a plot 400 wide, column 150 reads
        // sample 3072, which belongs to step 3072 * 4 / 8192 = 1.
        const int index = (c - plot.left) * 8192 / width;
        const int step = index * 4 / 8192;
        // Columns next to a step's edge carry the slanted line: only the flat middles here.
        const int indexNext = (c + 2 - plot.left) * 8192 / width, indexPrev = (c - 2 - plot.left) * 8192 / width;
        if (indexNext * 4 / 8192 != step || indexPrev * 4 / 8192 != step)
            continue;
        const int r = row(levels[step]);
        // Steps below the base hang down from it, so the two rows are ordered before they bound
        // the fill.
        const int lo = std::min(base, r), hi = std::max(base, r);
        for (int y = plot.top; y <= plot.bottom; ++y)
        {
            const KColor before = without.At(ox + c, oy + y), after = with.At(ox + c, oy + y);
            if (y < lo || y > hi)
                ASSERT_EQ(after, before) << "column " << c << " row " << y;
            else if (y != r)
            {
                // The expected pixel is made by the library's own blend on a single pixel, so its
                // rounding matches exactly whatever the background was.
                KBitmap one(1, 1);
                one.At(0, 0) = before;
                one.FillRectangle<KColorOp::Alphablend>(0, 0, 0, 0, fill);
                ASSERT_EQ(after, one.At(0, 0)) << "column " << c << " row " << y;
            }
            else
                ASSERT_NE(after, before) << "the line at column " << c;
        }
        ++checked;
    }
    // Skipping the columns near an edge must not empty the check: more than half of the plot has
    // to have been compared.
    EXPECT_GT(checked, plot.Width() / 2);
    EXPECT_EQ(w.GetPreview()[0], 0.75f);
    // The last sample still belongs to the fourth step, so the wave ends at -1 and does not wrap
    // to the first level.
    EXPECT_EQ(w.GetPreview()[8191], -1.0f);
}

}  // namespace
