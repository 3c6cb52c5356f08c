// The built library's editor driven by pointer input through a host's parent in memory, through
// both interfaces, as a host delivers it (one event, then one idle round): what the host sees of
// band point drags, Bypass, the settings slots ("A/B", a MIDI program change), the "Bands" panel's
// Invert and Reset, Panic, and the settings copied in one instance and pasted into another. The
// places come from the product's own classes (KEditorPlaces); the host reads parameters, states,
// the edits the plug-in reported and the sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"

using namespace KProduct;
using KEditorHost::SlotOf;
using KEditorHost::Values;
using KEditorPlaces::Point;
using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

namespace
{

constexpr uint32_t kVst3Bypass = 32767;
constexpr double kRate = 44100.0;
constexpr int kFrames = 2048;

bool IsBand3(uint32_t id) { return id >= BandParameter(2, FieldEnable) && id <= BandParameter(2, FieldSemitones); }

// The same values; a state on its way between instances keeps single precision.
void ExpectSameValues(const std::map<uint32_t, double>& a, const std::map<uint32_t, double>& b, double tolerance = 1e-9)
{
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [id, value] : a)
        EXPECT_NEAR(b.at(id), value, tolerance) << "parameter " << id;
}

class EditorHostInput : public KEditorHost::ParentInMemorySuite
{
protected:
    void SetUp() override
    {
        ParentInMemorySuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KEditorPlaces::Band3Peak(*host);
        host->prepare(kRate, kFrames);
    }
    // The root mean square of the left output over two blocks of a 1 kHz tone at -6 dB full
    // scale (whose own is 0.5 / sqrt 2), once the plug-in's latency has passed (`settle` false:
    // right away).
    double ToneOutput(bool settle = true)
    {
        std::vector<float> in(kFrames), outL(kFrames), outR(kFrames);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        const int skipped = settle ? host->latency() / kFrames + 2 : 0;
        constexpr int measured = 2;
        double sum = 0.0;
        for (int b = 0; b < skipped + measured; ++b)
        {
            for (int i = 0; i < kFrames; ++i)
                in[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(phase++) / kRate));
            host->process(inputs, outputs, kFrames);
            if (b >= skipped)
                for (float s : outL)
                    sum += double(s) * double(s);
        }
        return std::sqrt(sum / double(measured * kFrames));
    }

    int64_t phase = 0;
};

INSTANTIATE_TEST_SUITE_P(Product, EditorHostInput, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// Two drags of band 3's point, one up and one to the right: each is a gesture of its own, of band
// 3's parameters only, every value inside its begin and end, and the instance keeps the last value
// the host was told of each.
TEST_P(EditorHostInput, EachBandPointDragIsOneGestureOfThatBandsParametersOnly)
{
    OpenEditor();
    Point at = places.band3;
    const Point moves[2] = {{0, -10}, {12, 0}};
    std::vector<size_t> begins;
    for (const Point& step : moves)
    {
        begins.push_back(host->edits().events().size());
        Send(*host, KHeadlessMouseDown, at);
        for (int i = 1; i <= 3; ++i)
            Send(*host, KHeadlessMouseMove, Point{at.x + step.x * i, at.y + step.y * i});
        at = Point{at.x + step.x * 3, at.y + step.y * 3};
        Send(*host, KHeadlessMouseUp, at);
    }
    const std::vector<EditEvent> edits = Edits();
    const std::string trace = host->edits().describe();
    ASSERT_FALSE(edits.empty()) << trace;
    EXPECT_EQ(host->edits().outOfGesture(), 0) << trace;
    EXPECT_EQ(host->edits().openGestures(), 0u) << trace;
    std::map<uint32_t, double> last;
    std::map<uint32_t, int> gestures;
    for (const EditEvent& e : edits)
    {
        EXPECT_TRUE(IsBand3(e.id)) << e.id << "\n" << trace;
        if (e.kind == EditEvent::Begin)
            ++gestures[e.id];
        if (e.kind == EditEvent::Perform)
            last[e.id] = e.value;
    }
    // Up moves the gain, right the frequency: the host was told of both; no parameter is in more
    // gestures than there were drags.
    EXPECT_EQ(last.count(BandParameter(2, FieldGain)), 1u) << trace;
    EXPECT_EQ(last.count(BandParameter(2, FieldFrequency)), 1u) << trace;
    for (const auto& [id, count] : gestures)
        EXPECT_LE(count, 2) << "parameter " << id << "\n" << trace;
    // The first drag's gestures all ended before the second drag's press.
    const auto& all = host->edits().events();
    std::map<uint32_t, int> open;
    for (size_t i = begins[0]; i < begins[1]; ++i)
        open[all[i].id] += all[i].kind == EditEvent::Begin ? 1 : all[i].kind == EditEvent::End ? -1 : 0;
    for (const auto& [id, count] : open)
        EXPECT_EQ(count, 0) << "parameter " << id << " still in a gesture\n" << trace;
    for (const auto& [id, value] : last)
        EXPECT_NEAR(host->getParameter(id), value, 1e-6) << "parameter " << id;
}

// The caption's "Bypass": the sound passes unchanged while it is on, and comes back processed once
// it is off. VST3 hosts are told through their own bypass parameter in a gesture each time; a
// VST 2.4 instance has no host parameter for it, and tells its host nothing.
TEST_P(EditorHostInput, BypassPassesTheSoundAndOnlyVst3HostsAreTold)
{
    OpenEditor();
    const double input = 0.5 / std::sqrt(2.0);
    const double processed = ToneOutput();
    EXPECT_GT(processed, 1.5 * input) << "band 3 lifts the tone by 6 dB";
    Click(places.bypass, "Bypass");
    const double bypassed = ToneOutput();
    EXPECT_NEAR(bypassed, input, 0.02 * input) << "bypassed, the tone passes as it came";
    Click(places.bypass, "Bypass");
    EXPECT_NEAR(ToneOutput(), processed, 0.02 * processed) << "processed again";
    const std::vector<EditEvent> edits = Edits();
    if (kind() == PluginKind::Vst2)
    {
        EXPECT_TRUE(edits.empty()) << host->edits().describe();
        return;
    }
    const std::vector<EditEvent> expected = {
        {EditEvent::Begin, kVst3Bypass, 0.0},   {EditEvent::Perform, kVst3Bypass, 1.0},
        {EditEvent::End, kVst3Bypass, 0.0},     {EditEvent::Begin, kVst3Bypass, 0.0},
        {EditEvent::Perform, kVst3Bypass, 0.0}, {EditEvent::End, kVst3Bypass, 0.0}};
    EXPECT_EQ(edits, expected) << host->edits().describe();
    EXPECT_EQ(host->getParameter(kVst3Bypass), 0.0);
}

// "A/B" right after the start (no slot was left yet) goes to B, which holds the settings the
// instance started with; again, it goes back to A with band 3 as the host set it. The host hears
// of every parameter at each switch.
TEST_P(EditorHostInput, ABRightAfterTheStartSelectsBAndAgainGoesBackToA)
{
    const uint32_t gain3 = BandParameter(2, FieldGain);
    const double initialGain = Open(kind())->getParameter(gain3);
    ASSERT_NEAR(host->getParameter(gain3), BandGainValue(6.0), 1e-6);
    OpenEditor();
    EXPECT_EQ(SlotOf(*host), "0");
    Click(places.ab, "A/B");
    EXPECT_EQ(SlotOf(*host), "1");
    EXPECT_NEAR(host->getParameter(gain3), initialGain, 1e-9);
    bool told = false;
    for (const EditEvent& e : Edits())
        told = told || (e.kind == EditEvent::Perform && e.id == gain3 && std::fabs(e.value - initialGain) < 1e-9);
    EXPECT_TRUE(told) << "the host heard of band 3's gain\n" << host->edits().describe();
    EXPECT_EQ(host->edits().outOfGesture(), 0) << host->edits().describe();
    Click(places.ab, "A/B");
    EXPECT_EQ(SlotOf(*host), "0");
    EXPECT_NEAR(host->getParameter(gain3), BandGainValue(6.0), 1e-6);
}

// A program change from the host selects slot program modulo 8 once the editor runs what the
// block handed over; 10 is C. Slot C starts with the settings the instance started with.
TEST_P(EditorHostInput, AProgramChange10FromTheHostSelectsSlotC)
{
    OpenEditor();
    ASSERT_EQ(SlotOf(*host), "0");
    KTestHost::MidiMessage change;
    change.bytes[0] = 0xC0;
    change.bytes[1] = 10;
    host->queueMidi(change);
    ToneOutput(false);
    EXPECT_TRUE(PumpUntil([&] { return SlotOf(*host) == "2"; })) << "slot " << SlotOf(*host);
    EXPECT_NEAR(host->getParameter(BandParameter(2, FieldEnable)), 0.0, 1e-9) << "C holds the start's settings";
    // 3 selects D, and 8 A again.
    for (const auto& [program, slot] : {std::pair<uint8_t, const char*>{3, "3"}, {8, "0"}})
    {
        change.bytes[1] = program;
        host->queueMidi(change);
        ToneOutput(false);
        EXPECT_TRUE(PumpUntil([&] { return SlotOf(*host) == slot; })) << int(program) << ": slot " << SlotOf(*host);
    }
    EXPECT_NEAR(host->getParameter(BandParameter(2, FieldGain)), BandGainValue(6.0), 1e-6) << "A kept band 3";
}

// The "Bands" panel's Invert mirrors every gain, twice gives every parameter back; Reset leaves
// band 5 the only enabled band, at its default place.
TEST_P(EditorHostInput, InvertTwiceRestoresAndResetEnablesBand5Alone)
{
    const auto fresh = Open(kind());
    const std::map<uint32_t, double> initial = Values(*fresh);
    KProduct::SetPeak(*host, 6, 4000.0, -9.0, 2.0);
    OpenEditor();
    const std::map<uint32_t, double> before = Values(*host);
    Click(places.invert, "Invert");
    EXPECT_NEAR(host->getParameter(BandParameter(2, FieldGain)), BandGainValue(-6.0), 1e-6);
    EXPECT_NEAR(host->getParameter(BandParameter(6, FieldGain)), BandGainValue(9.0), 1e-6);
    for (int band = 0; band < kBands; ++band)
    {
        if (band != 2 && band != 6)
        {
            EXPECT_NEAR(host->getParameter(BandParameter(band, FieldGain)), BandGainValue(0.0), 1e-9) << band;
        }
    }
    Click(places.invert, "Invert");
    ExpectSameValues(before, Values(*host));

    Click(places.reset, "Reset");
    for (int band = 0; band < kBands; ++band)
        EXPECT_EQ(host->getParameter(BandParameter(band, FieldEnable)), band == 4 ? 1.0 : 0.0) << band;
    for (int band = 0; band < kBands; ++band)
        for (const BandField field : {FieldFrequency, FieldGain, FieldQ})
            EXPECT_NEAR(host->getParameter(BandParameter(band, field)), initial.at(BandParameter(band, field)), 1e-9)
                << band << " " << field;
}

// "!" restarts the processing: the host finds every parameter and the state as they were, is told
// nothing, and the sound goes on processed as before.
TEST_P(EditorHostInput, PanicKeepsTheSettingsAndTheSound)
{
    OpenEditor();
    const double processed = ToneOutput();
    const std::map<uint32_t, double> before = Values(*host);
    const std::string state = StateText(host->saveState());
    Click(places.panic, "Panic");
    ExpectSameValues(before, Values(*host));
    EXPECT_EQ(StateText(host->saveState()), state);
    EXPECT_TRUE(Edits().empty()) << host->edits().describe();
    EXPECT_NEAR(ToneOutput(), processed, 0.02 * processed);
}

// The strip's copy in one instance and paste in another of the same library: the second takes
// every setting of the first, and its host hears of it.
TEST_P(EditorHostInput, SettingsCopiedInOneInstancePasteIntoAnother)
{
    KProduct::SetPeak(*host, 5, 3000.0, -4.5, 3.0);
    const auto other = Open(kind());
    const std::map<uint32_t, double> source = Values(*host);
    ASSERT_GT(std::fabs(other->getParameter(BandParameter(5, FieldGain)) - BandGainValue(-4.5)), 0.01);
    OpenEditor();
    OpenEditor(*other);
    Click(places.copy, "copy");
    Click(*other, places.paste, "paste");
    ExpectSameValues(source, Values(*other), 1e-6);
    bool told = false;
    for (const EditEvent& e : other->edits().events())
        told = told || (e.kind == EditEvent::Perform && e.id == BandParameter(5, FieldGain));
    EXPECT_TRUE(told) << other->edits().describe();
    EXPECT_EQ(other->edits().outOfGesture(), 0) << other->edits().describe();
    ExpectSameValues(source, Values(*host));
    other->closeEditor();
}

}  // namespace
