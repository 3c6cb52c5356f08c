// The A/B/C/D morph of the built library, through both interfaces, in a host window under a
// virtual X server with real pointer input (XTEST): the morph window runs in a modal loop of its
// own inside the host's pump, as it does in a host, so a thread of the test drives it while the
// host's thread is held there. The slots A to D get settings of their own through the "presets"
// selector and the host; then the handle dragged to D gives every parameter slot D's value (also
// dragged slowly out of the window past D or A and let go there: that corner's), a click at the
// centre the mean of the four corners, OK on C with Yes makes E current while C keeps its
// settings, and Cancel brings the settings back. The caption's channel-mode menu, a pop-up at the
// pointer, sets the mode and the button's text. The places come from the product's own classes
// (KEditorPlaces).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "plugin/KAudioPlugin.h"

using namespace KProduct;
using KEditorHost::Pump;
using KEditorHost::PumpUntil;
using KEditorHost::SlotOf;
using KEditorHost::StateValue;
using KEditorHost::Values;
using KEditorHost::XInput;
using KEditorPlaces::Point;
using KTestHost::EditorOutcome;

namespace
{

const char* const kMorphWindow = "ABCD morphing";
const char* const kQuestionWindow = "Question";

double Mix(double a, double b, double c, double d, double x, double y)
{
    return ((1 - y) * a + y * c) * (1 - x) + x * ((1 - y) * b + y * d);
}

class EditorInHostWindow : public KEditorX11::ServerSuite
{
protected:
    void SetUp() override
    {
        ServerSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!XInput::Available())
            GTEST_SKIP() << "xdotool is not installed";
        places = KEditorPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the editor's places could not be measured";
        ASSERT_TRUE(places.morphInner.Valid());
        ASSERT_GE(places.morphOk.x, 0);
        ASSERT_GE(places.morphCancel.x, 0);
        for (const Point& slot : places.slots)
            ASSERT_TRUE(slot.x >= 0 && slot.x < places.width) << "a slot of the selector lies outside the editor";
        host = Open(kind());
        host->prepare(44100.0, 256);
    }
    void TearDown() override
    {
        host.reset();
        ServerSuite::TearDown();
    }

    // Runs `body` with the editor open in a host window, then closes it.
    void InHostWindow(const std::function<void(unsigned long window, const Pump& pump)>& body)
    {
        const KTestHost::EditorCapture capture = host->captureEditorX11(
            3, [&](KTestHost::X11HostWindow& window, const Pump& pump) { body(window.windowId(), pump); });
        ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    }
    // A click on the selector's item of the slot; true once the instance switched to it.
    bool Select(unsigned long window, const Pump& pump, int slot)
    {
        const Point at = places.slots[slot];
        return XInput::Click(window, at.x, at.y) &&
               PumpUntil(pump, [&] { return SlotOf(*host) == std::to_string(slot); });
    }
    // Slots A to D with band 3 set apart in each (frequency, gain and Q), their values kept; then
    // `current` selected.
    void PrepareSlots(unsigned long window, const Pump& pump, int current)
    {
        for (int slot = 0; slot < 4; ++slot)
        {
            ASSERT_TRUE(Select(window, pump, slot)) << "slot " << slot << ", now " << SlotOf(*host);
            SetPeak(*host, 2, 300.0 * (slot + 1), -9.0 + 6.0 * slot, 0.7 + 0.5 * slot);
            corner[slot] = Values(*host);
        }
        ASSERT_TRUE(Select(window, pump, current)) << SlotOf(*host);
    }
    // The handle's centre for a position, in the morph window's coordinates.
    Point HandleAt(double x, double y) const
    {
        const KEditorPlaces::Rect& r = places.morphInner;
        return {r.left + int32_t((r.right - r.left + 1) * x), r.top + int32_t((r.bottom - r.top + 1) * y)};
    }
    // A click on "Morph", and `steps` run on a thread of the test with the morph window once it
    // shows, while this thread pumps (held inside the pump while the window runs). A window left
    // open by failing steps is closed with Escape, so a failing test does not hang.
    void RunMorph(unsigned long window, const Pump& pump, const std::function<void(unsigned long morph)>& steps)
    {
        std::atomic<bool> done{false};
        std::atomic<bool> shown{false};
        std::thread driver([&] {
            if (const unsigned long morph = XInput::WaitForWindow(kMorphWindow, 10))
            {
                shown = true;
                // Laid out and painted before the first press.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                steps(morph);
                // Whatever the steps left open is answered (Yes) or cancelled, so that the host's
                // thread comes back. A busy machine takes its time to close what the steps
                // closed: a window counts as left open only after 10 s.
                for (int i = 0; i < 500 && (XInput::Shown(kMorphWindow) || XInput::Shown(kQuestionWindow)); ++i)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (i % 200 != 199)
                        continue;
                    ADD_FAILURE() << "a window of the morph was still open";
                    if (const unsigned long question = XInput::WaitForWindow(kQuestionWindow, 1))
                        XInput::Key(question, "Return");
                    else
                        XInput::Click(morph, places.morphCancel.x, places.morphCancel.y);
                }
            }
            done = true;
        });
        EXPECT_TRUE(XInput::Click(window, places.morph.x, places.morph.y));
        while (!done)
        {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        driver.join();
        pump();
        EXPECT_TRUE(shown.load()) << "the morph window showed";
    }
    void DragToD(unsigned long morph, double fromX, double fromY)
    {
        const Point from = HandleAt(fromX, fromY);
        // The drag ends on the corner itself, inside the window: the pointer never leaves it.
        const Point corner = HandleAt(1.0, 1.0);
        EXPECT_TRUE(XInput::Drag(morph, from.x, from.y, corner.x, corner.y));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // From the middle of the field past the corner at (x, y) and out of the window, slowly (a pause
    // before each step, so that each reaches the window on its own) and let go out there. The last
    // place inside is no corner: a handle that stopped following at the window's edge stays there.
    void DragOutPast(unsigned long morph, double x, double y)
    {
        XInput::Geometry window;
        ASSERT_TRUE(XInput::WindowGeometry(morph, window));
        const Point from = HandleAt(0.5, 0.5);
        const Point inside = HandleAt(0.5 + (x - 0.5) / 2, 0.5 + (y - 0.5) / 2);
        const auto out = [&](int32_t by) {
            return std::pair<int32_t, int32_t>{x < 0.5 ? -by : window.width + by, y < 0.5 ? -by : window.height + by};
        };
        const auto beyond = out(60);
        // The virtual screen is 1280 x 1024 (KTestXvfb).
        ASSERT_TRUE(window.x + beyond.first >= 0 && window.x + beyond.first < 1280 && window.y + beyond.second >= 0 &&
                    window.y + beyond.second < 1024)
            << "the place past the window lies on the screen";
        EXPECT_TRUE(XInput::SlowDrag(morph, {{from.x, from.y}, {inside.x, inside.y}, out(15), beyond}));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // OK clicked; true when the question came and was answered Yes (its default button).
    bool AcceptedWithYes(unsigned long morph)
    {
        EXPECT_TRUE(XInput::Click(morph, places.morphOk.x, places.morphOk.y));
        const unsigned long question = XInput::WaitForWindow(kQuestionWindow, 10);
        if (question == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(XInput::Key(question, "Return"));
        return true;
    }
    void ExpectValues(const std::map<uint32_t, double>& expected, double tolerance)
    {
        const std::map<uint32_t, double> now = Values(*host);
        ASSERT_EQ(now.size(), expected.size());
        for (const auto& [id, value] : expected)
            EXPECT_NEAR(now.at(id), value, tolerance) << "parameter " << id;
    }

    KEditorPlaces::Places places;
    std::unique_ptr<PluginHost> host;
    std::map<uint32_t, double> corner[4];
};

INSTANTIATE_TEST_SUITE_P(Product, EditorInHostWindow, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// From F (the handle in the middle) to D: every parameter takes slot D's value, and OK keeps it;
// F is no corner, so nothing is asked and F stays current.
TEST_P(EditorInHostWindow, TheHandleDraggedToDGivesEveryParameterSlotDsValue)
{
    InHostWindow([&](unsigned long window, const Pump& pump) {
        PrepareSlots(window, pump, 5);
        if (HasFatalFailure())
            return;
        RunMorph(window, pump, [&](unsigned long morph) {
            DragToD(morph, 0.5, 0.5);
            EXPECT_TRUE(XInput::Click(morph, places.morphOk.x, places.morphOk.y));
        });
        EXPECT_EQ(SlotOf(*host), "5");
        ExpectValues(corner[3], 1e-5);
    });
}

// From F out of the window past a corner, slowly, and let go out there: the handle followed the
// pointer the whole way (the press kept it) and stopped at the corner, so every parameter takes
// that slot's value; OK keeps it and F stays current.
TEST_P(EditorInHostWindow, TheHandleDraggedOutPastACornerGivesThatSlotsValues)
{
    struct Case
    {
        const char* corner;
        int slot;
        double x, y;
    };
    const Case cases[] = {{"D", 3, 1.0, 1.0}, {"A", 0, 0.0, 0.0}};
    InHostWindow([&](unsigned long window, const Pump& pump) {
        PrepareSlots(window, pump, 5);
        if (HasFatalFailure())
            return;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("past ") + c.corner);
            RunMorph(window, pump, [&](unsigned long morph) {
                DragOutPast(morph, c.x, c.y);
                EXPECT_TRUE(XInput::Click(morph, places.morphOk.x, places.morphOk.y));
            });
            EXPECT_FALSE(XInput::Shown(kQuestionWindow));
            EXPECT_EQ(SlotOf(*host), "5");
            ExpectValues(corner[c.slot], 1e-5);
        }
    });
}

// From C (the handle at the bottom left) a click in the middle of the field jumps there: band 3
// takes the mean of the four corners. Accepted, the question comes (C is a corner); Yes makes E
// current with the morphed settings, and C still holds its own.
TEST_P(EditorInHostWindow, TheCentreGivesTheMeanAndYesOnCMakesECurrentWhileCKeepsItsSettings)
{
    InHostWindow([&](unsigned long window, const Pump& pump) {
        PrepareSlots(window, pump, 2);
        if (HasFatalFailure())
            return;
        const KEditorPlaces::Rect& r = places.morphInner;
        const Point centre{r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2};
        const double x = double(centre.x - r.left) / double(r.right - r.left + 1);
        const double y = double(centre.y - r.top) / double(r.bottom - r.top + 1);
        bool asked = false;
        RunMorph(window, pump, [&](unsigned long morph) {
            EXPECT_TRUE(XInput::Click(morph, centre.x, centre.y));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            asked = AcceptedWithYes(morph);
        });
        EXPECT_TRUE(asked) << "the question came";
        EXPECT_EQ(SlotOf(*host), "4");
        std::map<uint32_t, double> mean;
        for (const BandField field : {FieldFrequency, FieldGain, FieldQ})
        {
            const uint32_t id = BandParameter(2, field);
            mean[id] = Mix(corner[0].at(id), corner[1].at(id), corner[2].at(id), corner[3].at(id), x, y);
            EXPECT_NEAR(host->getParameter(id), mean[id], 1e-5) << field;
        }
        ASSERT_TRUE(Select(window, pump, 2));
        ExpectValues(corner[2], 1e-9);
        ASSERT_TRUE(Select(window, pump, 4));
        for (const auto& [id, value] : mean)
            EXPECT_NEAR(host->getParameter(id), value, 1e-5) << id;
    });
}

// From B, dragged to D and cancelled: the settings of B are back, and B is current; the same drag
// accepted gives D's values (to E, with Yes), while B keeps its own.
TEST_P(EditorInHostWindow, CancelAfterADragBringsTheSettingsBack)
{
    InHostWindow([&](unsigned long window, const Pump& pump) {
        PrepareSlots(window, pump, 1);
        if (HasFatalFailure())
            return;
        RunMorph(window, pump, [&](unsigned long morph) {
            DragToD(morph, 1.0, 0.0);
            EXPECT_TRUE(XInput::Click(morph, places.morphCancel.x, places.morphCancel.y));
        });
        EXPECT_FALSE(XInput::Shown(kQuestionWindow));
        EXPECT_EQ(SlotOf(*host), "1");
        ExpectValues(corner[1], 1e-9);
        // The same drag accepted (Yes to the question): E takes D's values, and B kept its own.
        bool asked = false;
        RunMorph(window, pump, [&](unsigned long morph) {
            DragToD(morph, 1.0, 0.0);
            asked = AcceptedWithYes(morph);
        });
        EXPECT_TRUE(asked);
        EXPECT_EQ(SlotOf(*host), "4");
        ExpectValues(corner[3], 1e-5);
        ASSERT_TRUE(Select(window, pump, 1));
        ExpectValues(corner[1], 1e-9);
    });
}

// The caption's channel-mode button opens its menu at the pointer; "Mid + Side" chosen there
// becomes the instance's mode (the host's state carries it) and the button's text, which shows
// as the product's own classes draw it.
TEST_P(EditorInHostWindow, TheChannelModeMenuSetsTheCaptionButtonsText)
{
    const KEditorPlaces::Rect& button = places.channelModeButton;
    ASSERT_TRUE(button.Valid());
    ASSERT_EQ(places.channelModeMidSide.size(),
              size_t(button.right - button.left + 1) * size_t(button.bottom - button.top + 1));
    const Point row = places.channelModeRows[5];
    ASSERT_TRUE(row.x >= 0 || row.y >= 0) << "the menu's rows were measured";
    const std::string midSide = KAudioPlugin::ChannelModeStoredName(5).ToUTF8();
    const auto picture = [&](const std::vector<uint32_t>& pixels, int32_t width) {
        std::vector<uint32_t> crop;
        for (int32_t y = button.top; y <= button.bottom; ++y)
            for (int32_t x = button.left; x <= button.right; ++x)
                crop.push_back(pixels[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u);
        return crop;
    };
    std::vector<uint32_t> before;
    const KTestHost::EditorCapture capture =
        host->captureEditorX11(3, [&](KTestHost::X11HostWindow& window, const Pump& pump) {
            std::vector<uint32_t> pixels;
            ASSERT_TRUE(window.capture(pixels));
            before = picture(pixels, window.width());
            EXPECT_NE(StateValue(StateDocument(host->saveState()), "ChannelMode"), midSide);
            ASSERT_TRUE(XInput::Click(window.windowId(), (button.left + button.right + 1) / 2,
                                      (button.top + button.bottom + 1) / 2));
            for (int i = 0; i < 20; ++i)
            {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_TRUE(XInput::Run("mousemove_relative --sync -- " + std::to_string(row.x) + " " +
                                    std::to_string(row.y) + " click 1"));
            EXPECT_TRUE(PumpUntil(
                pump, [&] { return StateValue(StateDocument(host->saveState()), "ChannelMode") == midSide; }));
            for (int i = 0; i < 5; ++i)
                pump();
        });
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    ASSERT_EQ(capture.pictureWidth, places.width);
    const std::vector<uint32_t> after = picture(capture.pixels, capture.pictureWidth);
    EXPECT_NE(after, before) << "the button's text changed";
    EXPECT_EQ(after, places.channelModeMidSide) << "the button shows \"M+S\"";
}

}  // namespace
