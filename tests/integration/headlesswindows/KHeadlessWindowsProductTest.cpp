// The product's preset window through the test host on the built library, on the roads of the
// headless windows' tests: VST 2.4 without a display, VST 2.4 and VST3 with a virtual X server (the
// editor open on the host's parent in memory, its windows reached through the record). In a fresh
// home the caption's "presetbutton" opens the window "KOrvantapresets" on the factory presets; a
// click on the first folder, on its first preset and on "Load" loads that preset, and every
// parameter the host reads then has the value the product's own instance gives it for that preset
// (measured in the test program on the product's classes, KHeadlessWindowsPresetPlaces).
// The host saves the state while the window is open, and that state brings the preset back.
// With an active presets file in the user's folder the editor opens on its simple page, whose
// caption is the product's name alone beside its "Edit" button, painted as the product paints it.
// A drag of the strip's value of a multiparameter in "Mode" Banks, which mixes its banks into its
// targets, reaches the host as one gesture of that multiparameter's own parameter and of no other;
// so does a drag of a knob on the simple page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "integration/KHeadlessRoads.h"
#include "integration/KHeadlessWindows.h"
#include "integration/KProductSupport.h"
#include "integration/headlesswindows/KHeadlessWindowsPresetPlaces.h"
#include "integration/headlesswindows/KHeadlessWindowsRowPlaces.h"
#include "io/KFile.h"

using namespace KProduct;
using KHeadlessWindows::At;
using KHeadlessWindows::Driver;
using KHeadlessWindows::HeadlessWindow;

namespace
{

const char* const kPresetWindow = "KOrvantapresets";

At ToAt(KEditorPlaces::Point p) { return At{p.x, p.y}; }

class ProductRowsSuite : public KHeadlessWindows::EditorRoadSuite
{
protected:
    // The parameters the host lists among the first `count` indices (in both interfaces the
    // plug-in's own parameters keep their index as id), with the host's value of each.
    std::vector<std::pair<uint32_t, double>> HostValues(size_t count) const
    {
        std::vector<std::pair<uint32_t, double>> values;
        for (const KTestHost::ParameterDescription& p : host->parameters())
            if (p.stateful && p.id < count)
                values.emplace_back(p.id, host->getParameter(p.id));
        return values;
    }
    // The first host value that differs from the expected one by more than a float's rounding,
    // as a text; empty when every one matches.
    std::string Mismatch(const std::vector<double>& expected) const
    {
        for (const auto& [id, value] : HostValues(expected.size()))
            if (std::fabs(value - expected[id]) > 1e-6)
            {
                std::ostringstream text;
                text << "parameter " << id << ": the host reads " << value << ", the product gives " << expected[id];
                return text.str();
            }
        return {};
    }

    // A drag in the editor with Ctrl held (each move steps a value by a fixed amount, whatever the
    // style draws): press at `at`, `steps` moves of `dy`, release; the edits the host was told.
    std::vector<KTestHost::EditEvent> Drag(KEditorPlaces::Point at, int32_t dy, int32_t steps)
    {
        const auto send = [&](int32_t kind, int32_t y) {
            EXPECT_TRUE(host->sendInput(KHeadlessInputEvent{kind, at.x, y, 0, KHeadlessControl, 0}));
            driver->Pump(2);
        };
        const size_t first = host->edits().events().size();
        send(KHeadlessMouseMove, at.y);
        send(KHeadlessMouseDown, at.y);
        for (int32_t step = 1; step <= steps; ++step)
            send(KHeadlessMouseMove, at.y + step * dy);
        send(KHeadlessMouseUp, at.y + steps * dy);
        EXPECT_TRUE(driver->PumpUntil([&] {
            const auto& events = host->edits().events();
            return events.size() > first && events.back().kind == KTestHost::EditEvent::End;
        })) << host->edits().describe();
        driver->Pump(5);
        return std::vector<KTestHost::EditEvent>(host->edits().events().begin() + std::ptrdiff_t(first),
                                                 host->edits().events().end());
    }
    // The edits are one gesture of the parameter alone: a begin, at least one value, an end. The
    // last value sent; -1 when none was.
    double OneGestureOf(const std::vector<KTestHost::EditEvent>& gesture, uint32_t parameter) const
    {
        using KTestHost::EditEvent;
        const std::string trace = host->edits().describe();
        if (gesture.size() < 3u)
        {
            ADD_FAILURE() << "no gesture:\n" << trace;
            return -1.0;
        }
        EXPECT_EQ(gesture.front().kind, EditEvent::Begin) << trace;
        EXPECT_EQ(gesture.back().kind, EditEvent::End) << trace;
        int begins = 0, ends = 0, performs = 0;
        double last = -1.0;
        for (const EditEvent& e : gesture)
        {
            if (e.kind == EditEvent::Restart)
                continue;
            EXPECT_EQ(e.id, parameter) << "only the multiparameter's own parameter:\n" << trace;
            begins += e.kind == EditEvent::Begin;
            ends += e.kind == EditEvent::End;
            performs += e.kind == EditEvent::Perform;
            if (e.kind == EditEvent::Perform)
                last = e.value;
        }
        EXPECT_EQ(begins, 1) << trace;
        EXPECT_EQ(ends, 1) << trace;
        EXPECT_GE(performs, 1) << trace;
        return last;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, ProductRowsSuite, KHeadlessWindows::AllRoads(), KHeadlessWindows::RoadName);

// The preset window opens on the factory presets; "Load" on the first folder's first preset sets
// every parameter the host reads as the product sets it; a state the host saves with the window
// open carries the preset, and loading it after a change brings the preset's values back while
// the window stays.
TEST_P(ProductRowsSuite, AFactoryPresetLoadedInThePresetWindowReachesTheHostAndItsStateWhileOpen)
{
    const KHeadlessWindowsPlaces::PresetPlaces& at = KHeadlessWindowsPlaces::MeasuredPresets();
    ASSERT_TRUE(at.measured) << "the preset window's places could not be measured: button " << at.presetButton.x
                             << ", folder " << at.firstFolder.x << ", preset " << at.firstPreset.x << ", load "
                             << at.load.x << ", " << at.listedInFolder << " listed, " << at.before.size() << "/"
                             << at.after.size() << " values";
    // Both the built library and the measured instance start from the defaults.
    ASSERT_GE(HostValues(at.before.size()).size(), size_t(kBandParameterEnd)) << "the band parameters are listed";
    ASSERT_EQ(Mismatch(at.before), "") << "a fresh instance";
    size_t changed = 0;
    for (size_t i = 0; i < at.before.size(); ++i)
        changed += std::fabs(at.after[i] - at.before[i]) > 1e-6;
    ASSERT_GT(changed, 0u);

    ASSERT_TRUE(driver->ClickEditor(ToAt(at.presetButton)));
    const std::optional<HeadlessWindow> window = driver->WaitFor(kPresetWindow);
    ASSERT_TRUE(window.has_value()) << driver->Names();
    EXPECT_EQ(window->caption, "Presets");
    ASSERT_TRUE(driver->Click(*window, ToAt(at.firstFolder)));
    ASSERT_TRUE(driver->Click(*window, ToAt(at.firstPreset)));
    EXPECT_EQ(Mismatch(at.before), "") << "selecting a row loads nothing";
    ASSERT_TRUE(driver->Click(*window, ToAt(at.load)));
    EXPECT_TRUE(driver->PumpUntil([&] { return Mismatch(at.after).empty(); })) << Mismatch(at.after);
    ASSERT_TRUE(driver->Find(kPresetWindow).has_value()) << "\"Load\" keeps the window open";

    // Saved while the window is open; a host change after it is undone by loading it.
    const std::vector<uint8_t> state = host->saveState();
    ASSERT_FALSE(state.empty());
    const uint32_t frequency = BandParameter(0, FieldFrequency);
    const double other = at.after[frequency] > 0.5 ? 0.25 : 0.75;
    host->setParameter(frequency, other);
    driver->Pump(3);
    ASSERT_NEAR(host->getParameter(frequency), other, 1e-6);
    ASSERT_TRUE(host->loadState(state));
    EXPECT_TRUE(driver->PumpUntil([&] { return Mismatch(at.after).empty(); })) << Mismatch(at.after);
    EXPECT_TRUE(driver->Find(kPresetWindow).has_value()) << "the state loads with the window open";

    // The state is the preset's in another instance too.
    std::unique_ptr<PluginHost> second = Open(kind());
    second->prepare(44100.0, kFrames);
    ASSERT_TRUE(second->loadState(state));
    for (const auto& [id, value] : HostValues(at.after.size()))
        EXPECT_NEAR(second->getParameter(id), at.after[id], 1e-6) << "parameter " << id;
}

// ---------------------------------------------------------------- the simple page's caption

// One active entry; its empty settings change nothing.
const char* const kActivePresets = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ActivePresets NamePrefix=\"P\">"
                                   "<preset Name=\"N\"></preset></ActivePresets>";

class SimplePageCaption : public ProductRowsSuite
{
protected:
    void BeforeOpen() override
    {
        const std::string folder = KFile::GetSystemPath(KFile::UserData).ToUTF8();
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/KOrvantapresets.active", std::ios::binary) << kActivePresets;
    }
    // The rectangle of the editor's picture on the host's parent, without the alpha byte.
    std::vector<uint32_t> Shown(const KEditorPlaces::Rect& r) const
    {
        const KTestHost::HeadlessParent& parent = driver->Parent();
        return KWindowsPlaces::Crop(parent.pixels(), parent.width(), r);
    }
};

INSTANTIATE_TEST_SUITE_P(Product, SimplePageCaption,
                         ::testing::Values(KHeadlessWindows::Road{PluginKind::Vst2, false},
                                           KHeadlessWindows::Road{PluginKind::Vst3, true}),
                         KHeadlessWindows::RoadName);

// The page's caption reads "KOrvanta" without the version that the full editor's caption shows,
// and its row shows through the host as the product paints it; the full editor's row differs.
TEST_P(SimplePageCaption, TheCaptionIsTheProductsNameAloneBesideEdit)
{
    static const KHeadlessWindowsPlaces::CaptionRow page = KHeadlessWindowsPlaces::MeasureCaption(kActivePresets);
    static const KHeadlessWindowsPlaces::CaptionRow full = KHeadlessWindowsPlaces::MeasureCaption("");
    ASSERT_TRUE(page.measured && full.measured) << "the caption rows could not be measured";
    ASSERT_TRUE(page.simplePage) << "the active presets file gives the editor its simple page";
    ASSERT_FALSE(full.simplePage);
    ASSERT_NE(page.picture, full.picture) << "the full editor's caption shows the version";

    EXPECT_TRUE(driver->PumpUntil([&] { return Shown(page.row) == page.picture; }))
        << "the host's editor shows the simple page's caption as the product paints it";
}

// ---------------------------------------------------------------- a bank drag's gesture

// Two drags of the strip's value (Ctrl held: each move steps it), up and then half as far down: each is one
// begin, values and one end of "MultiParameter 1" alone, although its targets follow it; the host
// reads the last value it was told.
TEST_P(ProductRowsSuite, ABankValueDragOnTheStripIsOneGestureOfTheMultiparametersParameterOnly)
{
    const std::string elements = KHeadlessWindowsPlaces::ThreeTargetsInFourBanks();
    static const KEditorPlaces::Point value = KHeadlessWindowsPlaces::MeasureStripValue(elements);
    ASSERT_GE(value.x, 0) << "the strip's value could not be measured";
    const std::vector<uint8_t> state = StateWithMultiParameters(host->saveState(), elements);
    ASSERT_FALSE(state.empty());
    ASSERT_TRUE(host->loadState(state));
    driver->Pump(10);
    const uint32_t parameter = FindParameter(kind(), *host, "MultiParameter 1");
    const uint32_t gain = FindParameter(kind(), *host, "Gain");
    const double gainBefore = host->getParameter(gain);

    const double up = OneGestureOf(Drag(value, -3, 4), parameter);
    const double down = OneGestureOf(Drag(value, 3, 2), parameter);
    const std::string trace = host->edits().describe();
    EXPECT_EQ(host->edits().outOfGesture(), 0) << trace;
    EXPECT_EQ(host->edits().openGestures(), 0u) << trace;
    EXPECT_GT(up, 0.0) << "the drag up raised the value";
    EXPECT_LT(down, up) << "the drag down lowered it";
    EXPECT_NEAR(host->getParameter(parameter), down, 1e-6) << "the host reads the last value it was told";
    EXPECT_NE(host->getParameter(gain), gainBefore) << "the targets follow the banks' mix";
}

// The shipped active presets file: the simple page shows knobs of named multiparameters.
class SimplePageKnob : public ProductRowsSuite
{
protected:
    static std::string ShippedActivePresets()
    {
        std::ifstream in(std::string(KORVANTA_FIXTURES) + "/../../resources/KOrvantapresets.active", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void BeforeOpen() override
    {
        const std::string folder = KFile::GetSystemPath(KFile::UserData).ToUTF8();
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/KOrvantapresets.active", std::ios::binary) << ShippedActivePresets();
    }
};

INSTANTIATE_TEST_SUITE_P(Product, SimplePageKnob, KHeadlessWindows::AllRoads(), KHeadlessWindows::RoadName);

// A drag of the page's first knob is one gesture of its multiparameter's own parameter.
TEST_P(SimplePageKnob, AKnobDragIsOneGestureOfItsMultiparametersParameter)
{
    static const KHeadlessWindowsPlaces::PageKnob knob =
        KHeadlessWindowsPlaces::MeasurePageKnob(ShippedActivePresets());
    ASSERT_GE(knob.index, 0) << "the simple page shows no knob";
    const uint32_t parameter = FindParameter(kind(), *host, "MultiParameter " + std::to_string(knob.index + 1));
    const double before = host->getParameter(parameter);
    const double up = OneGestureOf(Drag(knob.at, -3, 4), parameter);
    EXPECT_EQ(host->edits().outOfGesture(), 0) << host->edits().describe();
    EXPECT_EQ(host->edits().openGestures(), 0u) << host->edits().describe();
    EXPECT_NE(up, before) << "the drag moved the value";
    EXPECT_NEAR(host->getParameter(parameter), up, 1e-6) << "the host reads the last value it was told";
}

}  // namespace
