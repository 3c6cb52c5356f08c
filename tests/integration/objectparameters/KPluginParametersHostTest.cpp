// The shell's parameter panel end to end, through the test host on the tests' own plug-in (its
// editor holds "MainPluginParameters" in "PluginParametersContainer"): the user's drags, wheel
// notches, clicks and keys, handed to the editor as a host hands input to a parent in memory, reach
// the host as begin / perform / end of exactly that parameter with the descriptor's value; a host
// change made on the host's own thread shows in the control after the user-interface thread ran;
// many host changes while the editor closes and reopens neither crash nor race (the folder runs
// under ThreadSanitizer); the editor's 50 ms timer runs the idle update only while the editor is
// open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestPictures.h"
#include "graphics/KBitmap.h"
#include "integration/KProductSupport.h"
#include "integration/objectparameters/KObjectParametersHostFixture.h"
#include "testhost/KTestHostVST2.h"

using KObjectParametersTests::Describe;
using KObjectParametersTests::Resolve;
using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

namespace
{

// The module's plain descriptors (its effect's order).
enum Descriptor : int32_t
{
    Mix = 0,      // float 0 .. 100, linear
    Drive = 1,    // float 0 .. 1, square-root shape
    Time = 2,     // float 0 .. 10, power shape
    Trim = 3,     // integer -24 .. 24, "{0} dB"
    Voices = 4,   // integer 1 .. 4, switcher
    Mode = 5,     // enumeration of 3, switcher
    Curve = 6,    // enumeration of 4, selector
    Options = 7,  // framed group without a switch
    Solo = 8,     // boolean, caption switch in "Options"
    Bypass = 9,   // boolean, check box
    Hold = 10,    // boolean, push button
    Filter = 11,  // group with an enable byte (on)
    Cutoff = 12,  // float 20 .. 20000 in "Filter"
    Reset = 13,   // command button
    Label = 14,   // text
    Fine = 15,    // float -1 .. 1, advanced panel only
};

// The module's panel probes, looked up in the library the host loaded.
struct PanelProbes
{
    int32_t (*controlRect)(int32_t, const char*, int32_t*) = nullptr;
    int32_t (*focusControl)(int32_t) = nullptr;
    double (*descriptorValue)(int32_t) = nullptr;
    int32_t (*hostIndex)(int32_t, int32_t*) = nullptr;
    int32_t (*setParameterMode)(int32_t) = nullptr;
    int32_t (*panelState)(int32_t) = nullptr;
    int32_t (*takeResetClicks)() = nullptr;
    int32_t (*takeProcessUpdates)() = nullptr;
    int32_t (*runClock)(int32_t) = nullptr;
    int32_t (*runCaptionButton)(int32_t) = nullptr;
    int32_t (*advancedOpen)() = nullptr;
    int32_t (*advancedWheel)(int32_t, int32_t) = nullptr;
};

// KSpecialsTestPanelState items.
enum PanelItem : int32_t
{
    Bound = 0,
    AdapterEntries = 1,
    OpenGestures = 2,
    Controls = 3,
    CaptionButtons = 4,
    Attaches = 5,
    Detaches = 6,
    UserContainerHandedOver = 7,
};

struct Rect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t CenterX() const { return x + width / 2; }
    int32_t CenterY() const { return y + height / 2; }
};

// The normalized value of a float descriptor's value: the position in its range through the
// inverse of its shape (square root of the square shape, fourth root of the power shape).
double FloatNormalized(double value, double minimum, double maximum, int shape)
{
    const double position = (value - minimum) / (maximum - minimum);
    return shape == 1 ? std::sqrt(position) : shape == 2 ? std::pow(position, 0.25) : position;
}

class ParameterPanel : public KObjectParametersTests::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure())
            return;
        Resolve(library, "KSpecialsTestControlRect", probes.controlRect);
        Resolve(library, "KSpecialsTestFocusControl", probes.focusControl);
        Resolve(library, "KSpecialsTestDescriptorValue", probes.descriptorValue);
        Resolve(library, "KSpecialsTestHostIndex", probes.hostIndex);
        Resolve(library, "KSpecialsTestSetParameterMode", probes.setParameterMode);
        Resolve(library, "KSpecialsTestPanelState", probes.panelState);
        Resolve(library, "KSpecialsTestTakeResetClicks", probes.takeResetClicks);
        Resolve(library, "KSpecialsTestTakeProcessUpdates", probes.takeProcessUpdates);
        Resolve(library, "KSpecialsTestRunClock", probes.runClock);
        Resolve(library, "KSpecialsTestRunCaptionButton", probes.runCaptionButton);
        Resolve(library, "KSpecialsTestAdvancedOpen", probes.advancedOpen);
        Resolve(library, "KSpecialsTestAdvancedWheel", probes.advancedWheel);
    }
    // The host id of the descriptor's (single) host parameter.
    uint32_t Id(int32_t descriptor) const
    {
        int32_t count = 0;
        const int32_t first = probes.hostIndex(descriptor, &count);
        EXPECT_GE(first, 0) << "descriptor " << descriptor << " has no host parameter";
        EXPECT_EQ(count, 1) << descriptor;
        return static_cast<uint32_t>(first);
    }
    Rect ControlRect(int32_t descriptor, const char* child = "") const
    {
        int32_t r[4] = {};
        EXPECT_EQ(probes.controlRect(descriptor, child, r), 1) << "no control for descriptor " << descriptor;
        return Rect{r[0], r[1], r[2], r[3]};
    }
    bool Send(int32_t kind, int32_t x, int32_t y, int32_t value = 0, int32_t button = 0)
    {
        KHeadlessInputEvent event{kind, x, y, button, 0, value};
        return host->sendInput(event);
    }
    void Click(const Rect& r)
    {
        ASSERT_TRUE(Send(KHeadlessMouseMove, r.CenterX(), r.CenterY()));
        ASSERT_TRUE(Send(KHeadlessMouseDown, r.CenterX(), r.CenterY()));
        ASSERT_TRUE(Send(KHeadlessMouseUp, r.CenterX(), r.CenterY()));
        host->pumpEditor(2);
    }
    // A drag from the control's middle, `steps` moves of `dy` pixels each (negative: up) and as
    // many the other way sideways (up goes right), pumped after each move; released unless
    // `release` is false.
    void Drag(const Rect& r, int steps, int dy, bool release = true)
    {
        const int dx = -dy;
        int32_t x = r.CenterX(), y = r.CenterY();
        ASSERT_TRUE(Send(KHeadlessMouseMove, x, y));
        ASSERT_TRUE(Send(KHeadlessMouseDown, x, y));
        host->pumpEditor(1);
        for (int i = 0; i < steps; ++i)
        {
            x += dx;
            y += dy;
            ASSERT_TRUE(Send(KHeadlessMouseMove, x, y));
            host->pumpEditor(1);
        }
        if (release)
        {
            ASSERT_TRUE(Send(KHeadlessMouseUp, x, y));
            host->pumpEditor(2);
        }
    }
    // A short gesture of one parameter: begin, one value, end.
    void ExpectShortGesture(const std::vector<EditEvent>& edits, uint32_t id, double value)
    {
        ASSERT_EQ(edits.size(), 3u) << Describe(edits);
        EXPECT_EQ(edits[0], (EditEvent{EditEvent::Begin, id, 0.0})) << Describe(edits);
        EXPECT_EQ(edits[1].kind, EditEvent::Perform);
        EXPECT_EQ(edits[1].id, id);
        EXPECT_NEAR(edits[1].value, value, 1e-6) << Describe(edits);
        EXPECT_EQ(edits[2], (EditEvent{EditEvent::End, id, 0.0})) << Describe(edits);
    }

    PanelProbes probes;
};

}  // namespace

TEST_F(ParameterPanel, TheEditorBindsTheMainPanelToTheEffect)
{
    OpenEditor();
    EXPECT_EQ(probes.panelState(Bound), 1);
    // Every descriptor with a host parameter has its adapter in the panel's table: the values, the
    // three booleans, the group with its enable byte and the advanced-only float; not the framed
    // group without a switch, the command or the text.
    EXPECT_EQ(probes.panelState(AdapterEntries), 13);
    for (int32_t d : {Options, Reset, Label})
        EXPECT_LT(probes.hostIndex(d, nullptr), 0) << d;
    // The effect got its user container with operation 5, once.
    EXPECT_EQ(probes.panelState(Attaches), 1);
    EXPECT_EQ(probes.panelState(UserContainerHandedOver), 1);
    // Every visible descriptor has its control in the main panel; the caption switch is a caption
    // button; the advanced-only float is not shown here.
    for (int32_t d : {Mix, Drive, Time, Trim, Voices, Mode, Curve, Options, Bypass, Hold, Filter, Cutoff, Reset, Label})
    {
        int32_t r[4] = {};
        EXPECT_EQ(probes.controlRect(d, "", r), 1) << d;
        EXPECT_GT(r[2], 0) << d;
        EXPECT_GT(r[3], 0) << d;
    }
    EXPECT_EQ(probes.panelState(CaptionButtons), 1);
    int32_t none[4] = {};
    EXPECT_EQ(probes.controlRect(Fine, "", none), 0);
    // Closing only hides the editor: the panel stays bound and tells the effect nothing.
    host->closeEditor();
    EXPECT_EQ(probes.panelState(Bound), 1);
    EXPECT_EQ(probes.panelState(Detaches), 0);
}

TEST_F(ParameterPanel, ADragIsOneGestureOfItsParameterWithTheDescriptorsValues)
{
    OpenEditor();
    struct Case
    {
        const char* name;
        int32_t descriptor;
        double minimum, maximum;
        int shape;
        int dy;  // pixels a move; up raises the value
    };
    const Case cases[] = {
        {"linear", Mix, 0.0, 100.0, 0, -3},
        {"square root", Drive, 0.0, 1.0, 1, -4},
        {"power", Time, 0.0, 10.0, 2, -5},
        {"downwards in a group", Cutoff, 20.0, 20000.0, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t id = Id(c.descriptor);
        const double before = probes.descriptorValue(c.descriptor);
        const size_t start = host->edits().events().size();
        Drag(ControlRect(c.descriptor), 6, c.dy);
        const std::vector<EditEvent> edits = EditsSince(start);
        ASSERT_GE(edits.size(), 3u) << Describe(edits);
        EXPECT_EQ(edits.front(), (EditEvent{EditEvent::Begin, id, 0.0})) << Describe(edits);
        EXPECT_EQ(edits.back(), (EditEvent{EditEvent::End, id, 0.0})) << Describe(edits);
        for (size_t i = 1; i + 1 < edits.size(); ++i)
        {
            EXPECT_EQ(edits[i].kind, EditEvent::Perform) << Describe(edits);
            EXPECT_EQ(edits[i].id, id) << Describe(edits);
        }
        // The drag moved the value the way it went, and the host's last value is the
        // descriptor's normalized value (VST 2.4 carries floats).
        const double after = probes.descriptorValue(c.descriptor);
        EXPECT_NE(after, before);
        // Several values, each on the way the drag went (up and right raise it, whether the
        // tracker follows the pointer's height or its place).
        ASSERT_GE(edits.size(), 5u) << Describe(edits);
        for (size_t i = 2; i + 1 < edits.size(); ++i)
        {
            if (c.dy < 0)
            {
                EXPECT_GE(edits[i].value, edits[i - 1].value) << Describe(edits);
            }
            else
            {
                EXPECT_LE(edits[i].value, edits[i - 1].value) << Describe(edits);
            }
        }
        const double normalized = FloatNormalized(after, c.minimum, c.maximum, c.shape);
        EXPECT_NEAR(edits[edits.size() - 2].value, normalized, 1e-6) << Describe(edits);
        EXPECT_NEAR(host->getParameter(id), normalized, 1e-6);
        EXPECT_EQ(host->edits().outOfGesture(), 0) << Describe(edits);
        EXPECT_EQ(host->edits().openGestures(), 0u);
        EXPECT_EQ(probes.panelState(OpenGestures), 0);
    }
}

TEST_F(ParameterPanel, AWheelNotchIsAShortGestureOfOneStepInEveryMode)
{
    OpenEditor();
    const uint32_t id = Id(Trim);
    struct Case
    {
        int32_t mode;
        const char* control;
        int32_t notch;     // wheel delta
        int32_t expected;  // the value after one notch from 3
    };
    // One whole step a notch (the integer's value moves by 1 whatever the control).
    const Case cases[] = {
        {0, "tracker", 120, 4},      {0, "tracker, down", -120, 2},      {1, "knob", 120, 4},
        {2, "value button", 120, 4}, {2, "value button, down", -120, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        ASSERT_EQ(probes.setParameterMode(c.mode), 1);
        host->pumpEditor(2);
        // From 3 dB: 27 of the 48 steps of -24 .. 24.
        host->setParameter(id, 27.0 / 48.0);
        ASSERT_EQ(probes.descriptorValue(Trim), 3.0);
        host->pumpEditor(2);
        const Rect r = ControlRect(Trim);
        const size_t start = host->edits().events().size();
        ASSERT_TRUE(Send(KHeadlessMouseMove, r.CenterX(), r.CenterY()));
        ASSERT_TRUE(Send(KHeadlessMouseWheel, r.CenterX(), r.CenterY(), c.notch));
        host->pumpEditor(2);
        EXPECT_EQ(probes.descriptorValue(Trim), c.expected);
        ExpectShortGesture(EditsSince(start), id, (c.expected + 24) / 48.0);
        EXPECT_EQ(host->edits().outOfGesture(), 0);
    }
}

TEST_F(ParameterPanel, ClicksOnSwitchesAreShortGesturesOfTheirOwn)
{
    OpenEditor();
    struct Case
    {
        const char* name;
        int32_t descriptor;
        bool caption;       // a caption button: run as its click runs it
        double normalized;  // the host's value after the click
    };
    const Case cases[] = {
        {"check box", Bypass, false, 1.0},       {"push button", Hold, false, 1.0},
        {"check box again", Bypass, false, 0.0}, {"caption switch", Solo, true, 1.0},
        {"group enable", Filter, true, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t id = Id(c.descriptor);
        const size_t start = host->edits().events().size();
        if (c.caption)
            ASSERT_EQ(probes.runCaptionButton(c.descriptor), 1);
        else
            Click(ControlRect(c.descriptor));
        ASSERT_TRUE(PumpUntil([&] { return EditsSince(start).size() >= 3; })) << "the click reached no host";
        ExpectShortGesture(EditsSince(start), id, c.normalized);
        EXPECT_EQ(probes.descriptorValue(c.descriptor), c.normalized);
        EXPECT_EQ(host->getParameter(id), c.normalized);
    }
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}

TEST_F(ParameterPanel, TheCommandButtonRunsItsActionAndTellsTheHostNothing)
{
    OpenEditor();
    probes.takeResetClicks();
    const size_t start = host->edits().events().size();
    Click(ControlRect(Reset));
    ASSERT_TRUE(PumpUntil([&] { return probes.takeResetClicks() == 1; }));
    host->pumpEditor(3);
    EXPECT_EQ(probes.takeResetClicks(), 0) << "one click, one action";
    EXPECT_TRUE(EditsSince(start).empty()) << Describe(EditsSince(start));
}

TEST_F(ParameterPanel, AKeyIsAShortGesture)
{
    OpenEditor();
    const uint32_t id = Id(Voices);
    ASSERT_EQ(probes.focusControl(Voices), 1);
    struct Case
    {
        const char* key;
        int32_t code;
        int32_t expected;  // from the value before
    };
    // The switcher steps one value a key: 2 -> 3 -> 2.
    const Case cases[] = {{"up", 0x26, 3}, {"down", 0x28, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const size_t start = host->edits().events().size();
        ASSERT_TRUE(Send(KHeadlessKeyDown, 0, 0, c.code));
        ASSERT_TRUE(Send(KHeadlessKeyUp, 0, 0, c.code));
        host->pumpEditor(2);
        EXPECT_EQ(probes.descriptorValue(Voices), c.expected);
        ExpectShortGesture(EditsSince(start), id, (c.expected - 1) / 3.0);
    }
}

TEST_F(ParameterPanel, AnOpenDragEndsWhenThePanelIsRebuiltOrTheEditorCloses)
{
    OpenEditor();
    const uint32_t id = Id(Mix);
    struct Case
    {
        const char* name;
        std::function<void()> cut;
    };
    const Case cases[] = {
        {"rebuilt in another mode", [&] { ASSERT_EQ(probes.setParameterMode(0), 1); }},
        {"editor closed", [&] { host->closeEditor(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!host->isEditorOpen())
            OpenEditor();
        const size_t start = host->edits().events().size();
        Drag(ControlRect(Mix), 3, -3, false);
        ASSERT_EQ(probes.panelState(OpenGestures), 1);
        EXPECT_EQ(host->edits().openGestures(), 1u);
        c.cut();
        EXPECT_EQ(host->edits().openGestures(), 0u) << Describe(EditsSince(start));
        const std::vector<EditEvent> edits = EditsSince(start);
        ASSERT_FALSE(edits.empty());
        EXPECT_EQ(edits.front(), (EditEvent{EditEvent::Begin, id, 0.0}));
        EXPECT_EQ(edits.back(), (EditEvent{EditEvent::End, id, 0.0}));
        // The button's release after the cut ends nothing more.
        if (host->isEditorOpen())
        {
            const Rect r = ControlRect(Mix);
            ASSERT_TRUE(Send(KHeadlessMouseUp, r.CenterX(), r.CenterY()));
            host->pumpEditor(2);
        }
        EXPECT_EQ(host->edits().outOfGesture(), 0) << Describe(EditsSince(start));
    }
    // A drag after all that is one gesture again, begun and ended at the host.
    OpenEditor();
    const size_t start = host->edits().events().size();
    Drag(ControlRect(Mix), 3, -3);
    const std::vector<EditEvent> edits = EditsSince(start);
    ASSERT_GE(edits.size(), 3u) << Describe(edits);
    EXPECT_EQ(edits.front(), (EditEvent{EditEvent::Begin, id, 0.0})) << Describe(edits);
    EXPECT_EQ(edits.back(), (EditEvent{EditEvent::End, id, 0.0})) << Describe(edits);
    EXPECT_EQ(host->edits().openGestures(), 0u);
    EXPECT_EQ(probes.panelState(OpenGestures), 0);
    EXPECT_EQ(host->edits().outOfGesture(), 0) << Describe(edits);
}

TEST_F(ParameterPanel, AHostChangeOnItsThreadShowsInTheControlAndIsNotSentBack)
{
    OpenEditor();
    const uint32_t trim = Id(Trim);
    const uint32_t mix = Id(Mix);
    host->pumpEditor(3);
    const size_t start = host->edits().events().size();
    std::thread hostThread([&] {
        host->setParameter(trim, 36.0 / 48.0);  // 12 dB
        host->setParameter(mix, 0.75);
    });
    hostThread.join();
    EXPECT_EQ(probes.descriptorValue(Trim), 12.0);
    EXPECT_NEAR(probes.descriptorValue(Mix), 75.0, 1e-4);
    const std::thread::id gui = std::this_thread::get_id();
    host->pumpEditor(5);
    // The picture: the trim control shows "12 dB" (reviewed fixture).
    const Rect r = ControlRect(Trim);
    const KTestHost::HeadlessParent* parent = host->editorParent();
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(parent->hasPicture());
    ASSERT_LE(r.x + r.width, parent->width());
    ASSERT_LE(r.y + r.height, parent->height());
    KBitmap crop(r.width, r.height);
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x)
            crop.At(x, y) = parent->pixels()[size_t(r.y + y) * size_t(parent->width()) + size_t(r.x + x)] | 0xFF000000u;
    KTestPictures::Check(crop, "integration/objectparameters", "trim-12db");
    for (const std::thread::id& t : parent->presentThreads())
        EXPECT_EQ(t, gui) << "painted off the user-interface thread";
    // The host knows the values it set: nothing comes back.
    EXPECT_TRUE(EditsSince(start).empty()) << Describe(EditsSince(start));
}

TEST_F(ParameterPanel, ManyHostChangesWhileTheEditorClosesAndReopens)
{
    OpenEditor();
    const uint32_t ids[] = {Id(Trim), Id(Mix), Id(Bypass), Id(Filter), Id(Curve)};
    const size_t start = host->edits().events().size();
    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        for (int i = 0; i < 10000; ++i)
            host->setParameter(ids[i % 5], (i % 49) / 48.0);
        done = true;
    });
    int reopenings = 0;
    while (!done.load() || reopenings < 3)
    {
        host->pumpEditor(2);
        host->closeEditor();
        ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
        ++reopenings;
    }
    hostThread.join();
    host->pumpEditor(5);
    // The last values stand, in the descriptors and at the host; the panel is bound and nothing
    // went back to the host.
    // The last change of each: Trim 9995 % 49 = 48 steps (24 dB), Mix 9996 % 49 = 0, Curve
    // 3 / 48 (the first of its four names).
    EXPECT_EQ(probes.descriptorValue(Trim), 24.0);
    EXPECT_EQ(probes.descriptorValue(Mix), 0.0);
    EXPECT_EQ(probes.descriptorValue(Curve), 0.0);
    EXPECT_NEAR(host->getParameter(ids[0]), 1.0, 1e-6);
    EXPECT_EQ(probes.panelState(Bound), 1);
    EXPECT_EQ(probes.panelState(Attaches), 1) << "closing only hides the editor";
    EXPECT_TRUE(EditsSince(start).empty()) << Describe(EditsSince(start));
}

TEST_F(ParameterPanel, TheEditorTimerRunsTheIdleUpdateOnlyWhileTheEditorIsOpen)
{
    OpenEditor();
    // The host's idle rounds run the update too; from here only the window system's clock runs.
    probes.takeProcessUpdates();
    for (int tick = 0; tick < 4; ++tick)
        ASSERT_EQ(probes.runClock(50), 1);
    EXPECT_EQ(probes.takeProcessUpdates(), 4) << "one update a 50 ms tick while open";
    host->closeEditor();
    probes.takeProcessUpdates();
    for (int tick = 0; tick < 4; ++tick)
        ASSERT_EQ(probes.runClock(50), 1);
    EXPECT_EQ(probes.takeProcessUpdates(), 0) << "no update while the host has the editor closed";
    OpenEditor();
    probes.takeProcessUpdates();
    ASSERT_EQ(probes.runClock(49), 1);
    EXPECT_EQ(probes.takeProcessUpdates(), 0) << "before the interval";
    ASSERT_EQ(probes.runClock(1), 1);
    EXPECT_EQ(probes.takeProcessUpdates(), 1);
}
TEST_F(ParameterPanel, AfterTheEditorReopensItsControlsTakeTheHostsInputAgain)
{
    OpenEditor();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("reopening " + std::to_string(round + 1));
        host->closeEditor();
        OpenEditor();
        const uint32_t id = Id(Bypass);
        const double was = probes.descriptorValue(Bypass);
        const size_t start = host->edits().events().size();
        Click(ControlRect(Bypass));
        ExpectShortGesture(EditsSince(start), id, 1.0 - was);
        EXPECT_EQ(probes.descriptorValue(Bypass), 1.0 - was);
    }
}

TEST_F(ParameterPanel, AnEditInTheAdvancedWindowReachesTheHostToo)
{
    OpenEditor();
    const uint32_t id = Id(Fine);
    ASSERT_EQ(probes.advancedOpen(), 0);
    Click(ControlRect(-1, "AdvancedButton"));
    ASSERT_TRUE(PumpUntil([&] { return probes.advancedOpen() == 1; })) << "the advanced window did not open";
    const double before = probes.descriptorValue(Fine);
    const size_t start = host->edits().events().size();
    ASSERT_EQ(probes.advancedWheel(Fine, 120), 1);
    ASSERT_TRUE(PumpUntil([&] { return EditsSince(start).size() >= 3; })) << "the edit reached no host";
    host->pumpEditor(2);
    const double after = probes.descriptorValue(Fine);
    EXPECT_GT(after, before);
    ExpectShortGesture(EditsSince(start), id, FloatNormalized(after, -1.0, 1.0, 0));
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}
