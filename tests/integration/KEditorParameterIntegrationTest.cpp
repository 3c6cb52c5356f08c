// The built library's editor driven through a host's parent in memory, through both interfaces
// (under a virtual X server of the test's own, where VST3 offers its view): a drag of band 3's
// point is one host gesture of that band's parameters, closing the editor mid-drag ends it, Bypass
// is a gesture of the VST3 bypass parameter and stays inside a VST 2.4 instance, a host change of
// band 3's gain moves its point once the editor is pumped and only on the editor's thread, the
// audio thread allocates nothing with the editor open and dragged, and the test host's commands
// drive all of it. Where the editor puts the point and the buttons is measured on the product's
// own classes inside the test program (KEditorPlaces).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"

using namespace KProduct;
using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

namespace
{

// The VST3 interface's own bypass parameter.
constexpr uint32_t kVst3Bypass = 32767;
// Half the side of the square around band 3's point that the pictures compare.
constexpr int32_t kAround = 10;

KHeadlessInputEvent Pointer(int32_t kind, int32_t x, int32_t y, int32_t value = 0)
{
    return KHeadlessInputEvent{kind, x, y, 0, 0, value};
}

bool IsBand3(uint32_t id) { return id >= BandParameter(2, FieldEnable) && id <= BandParameter(2, FieldSemitones); }

// The pixels of a square around a place of the open editor's last picture (empty when it has none).
std::vector<uint32_t> Around(const PluginHost& host, KEditorPlaces::Point at)
{
    std::vector<uint32_t> square;
    const KTestHost::HeadlessParent* parent = host.editorParent();
    if (parent == nullptr || !parent->hasPicture())
        return square;
    for (int32_t y = std::max(0, at.y - kAround); y <= std::min(parent->height() - 1, at.y + kAround); ++y)
        for (int32_t x = std::max(0, at.x - kAround); x <= std::min(parent->width() - 1, at.x + kAround); ++x)
            square.push_back(parent->pixels()[size_t(y) * size_t(parent->width()) + size_t(x)] | 0xFF000000u);
    return square;
}

// Every parameter's events in order must read begin, performs, end: one gesture each.
void ExpectOneGesturePerParameter(const std::vector<EditEvent>& events, const std::string& trace)
{
    std::map<uint32_t, std::vector<EditEvent::Kind>> byId;
    for (const EditEvent& e : events)
        byId[e.id].push_back(e.kind);
    for (const auto& [id, kinds] : byId)
    {
        SCOPED_TRACE("parameter " + std::to_string(id));
        ASSERT_GE(kinds.size(), 2u) << trace;
        EXPECT_EQ(kinds.front(), EditEvent::Begin) << trace;
        EXPECT_EQ(kinds.back(), EditEvent::End) << trace;
        for (size_t i = 1; i + 1 < kinds.size(); ++i)
            EXPECT_EQ(kinds[i], EditEvent::Perform) << trace;
    }
}

class EditorInput : public KEditorHost::ParentInMemorySuite
{
protected:
    void SetUp() override
    {
        ParentInMemorySuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KEditorPlaces::Band3Peak(*host);
        gain3 = BandParameter(2, FieldGain);
    }
    // Band 3's point pressed and pulled up by `steps` moves of 8 pixels (a host's pointer cannot be
    // put back: the point follows what each move adds); released unless asked otherwise.
    void DragBand3(int steps, bool release = true)
    {
        const KEditorPlaces::Point at = places.band3;
        Send(Pointer(KHeadlessMouseDown, at.x, at.y));
        for (int i = 1; i <= steps; ++i)
            Send(Pointer(KHeadlessMouseMove, at.x, at.y - 8 * i));
        if (release)
            Send(Pointer(KHeadlessMouseUp, at.x, at.y - 8 * steps));
    }
    // The performs of band 3's gain among the events.
    std::vector<double> GainPerforms(const std::vector<EditEvent>& events) const
    {
        std::vector<double> values;
        for (const EditEvent& e : events)
            if (e.kind == EditEvent::Perform && e.id == gain3)
                values.push_back(e.value);
        return values;
    }

    uint32_t gain3 = 0;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Product, EditorInput, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorInput, ADragOfBand3sPointIsOneGestureOfThatBandsParameters)
{
    OpenEditor();
    const double before = host->getParameter(gain3);
    DragBand3(3);
    const std::vector<EditEvent> edits = Edits();
    ASSERT_FALSE(edits.empty());
    for (const EditEvent& e : edits)
        EXPECT_TRUE(IsBand3(e.id)) << e.id << "\n" << host->edits().describe();
    ExpectOneGesturePerParameter(edits, host->edits().describe());
    EXPECT_EQ(host->edits().outOfGesture(), 0);
    EXPECT_EQ(host->edits().openGestures(), 0u);
    // Pulled up: the gain rose with every move, and the host recorded the value the effect has.
    const std::vector<double> gains = GainPerforms(edits);
    ASSERT_FALSE(gains.empty()) << host->edits().describe();
    EXPECT_GT(gains.front(), before);
    EXPECT_TRUE(std::is_sorted(gains.begin(), gains.end()));
    EXPECT_NEAR(host->getParameter(gain3), gains.back(), 1e-6);
}

TEST_P(EditorInput, ClosingTheEditorMidDragEndsTheGestureOnce)
{
    OpenEditor();
    DragBand3(1, false);
    host->closeEditor();
    const std::vector<EditEvent> edits = Edits();
    ASSERT_FALSE(GainPerforms(edits).empty()) << host->edits().describe();
    ExpectOneGesturePerParameter(edits, host->edits().describe());
    EXPECT_EQ(host->edits().openGestures(), 0u);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
    // Opened again, the editor takes a new drag as a gesture of its own (once the short quiet time
    // after a window hides, in which no click reaches a control, is over). The point now sits one
    // move higher.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    OpenEditor();
    places.band3.y -= 8;
    DragBand3(1);
    ASSERT_FALSE(GainPerforms(Edits()).empty()) << host->edits().describe();
    ExpectOneGesturePerParameter(Edits(), host->edits().describe());
    EXPECT_EQ(host->edits().outOfGesture(), 0);
    EXPECT_EQ(host->edits().openGestures(), 0u);
}

// VST3 hosts get the bypass as their own parameter, in a gesture; a VST 2.4 host has none, and the
// switch stays inside the instance.
TEST_P(EditorInput, BypassIsAHostGestureInVst3AndLocalInVst2)
{
    OpenEditor();
    Click(places.bypass, "Bypass");
    const std::vector<EditEvent> edits = Edits();
    if (kind() == PluginKind::Vst2)
    {
        EXPECT_TRUE(edits.empty()) << host->edits().describe();
        return;
    }
    ASSERT_EQ(edits.size(), 3u) << host->edits().describe();
    EXPECT_EQ(edits[0], (EditEvent{EditEvent::Begin, kVst3Bypass, 0.0}));
    EXPECT_EQ(edits[1].kind, EditEvent::Perform);
    EXPECT_EQ(edits[1].id, kVst3Bypass);
    EXPECT_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2], (EditEvent{EditEvent::End, kVst3Bypass, 0.0}));
    // Clicked again: back to 0 in a gesture of its own.
    Click(places.bypass, "Bypass");
    const std::vector<EditEvent> again = Edits();
    ASSERT_EQ(again.size(), 6u) << host->edits().describe();
    EXPECT_EQ(again[4].id, kVst3Bypass);
    EXPECT_EQ(again[4].value, 0.0);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}

TEST_P(EditorInput, AHostChangeOfBand3sGainMovesItsPointOnceTheEditorIsPumped)
{
    OpenEditor();
    const std::vector<uint32_t> before = Around(*host, places.band3);
    ASSERT_FALSE(before.empty());
    host->setParameter(gain3, BandGainValue(-12.0));
    EXPECT_TRUE(Around(*host, places.band3) == before) << "nothing is drawn until the host pumps the editor";
    EXPECT_TRUE(PumpUntil([&] { return Around(*host, places.band3) != before; })) << "the point left its place";
    EXPECT_TRUE(Edits().empty()) << "a host change is not sent back";
}

// VST3 hosts may tell the controller alone (setParamNormalized, no block follows): the point
// follows all the same.
TEST_P(EditorInput, AControllerChangeAloneMovesThePoint)
{
    if (kind() != PluginKind::Vst3)
        GTEST_SKIP() << "the controller is a VST3 host's";
    OpenEditor();
    const std::vector<uint32_t> before = Around(*host, places.band3);
    ASSERT_EQ(static_cast<KTestHost::Vst3Host&>(*host).getController()->setParamNormalized(gain3, BandGainValue(-12.0)),
              KVst3::kResultOk);
    EXPECT_TRUE(PumpUntil([&] { return Around(*host, places.band3) != before; }));
    EXPECT_TRUE(Edits().empty());
}

TEST_P(EditorInput, HostThreadChangesRepaintOnlyOnTheEditorsThread)
{
    host->prepare(44100.0, 256);
    OpenEditor();
    const std::vector<uint32_t> before = Around(*host, places.band3);
    std::atomic<bool> done{false};
    // The host's own thread automates band 3's gain and runs blocks (VST3: the changes arrive in
    // the blocks' parameter queues as well), while this thread pumps the editor.
    std::thread hostThread([&] {
        std::vector<float> in(256, 0.0f), outL(256), outR(256);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int i = 0; i < 200; ++i)
        {
            host->setParameter(gain3, BandGainValue(i % 2 == 0 ? 3.0 : 9.0));
            host->process(inputs, outputs, 256);
        }
        host->setParameter(gain3, BandGainValue(-12.0));
        host->process(inputs, outputs, 256);
        done = true;
    });
    while (!done)
        host->pumpEditor(1);
    hostThread.join();
    EXPECT_TRUE(PumpUntil([&] { return Around(*host, places.band3) != before; }));
    const std::set<std::thread::id> threads = host->editorParent()->presentThreads();
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()})
        << "every picture was drawn on the thread that pumps the editor";
    EXPECT_TRUE(Edits().empty());
}

TEST_P(EditorInput, TheAudioThreadAllocatesNothingWithTheEditorOpenAndDragged)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    host->prepare(44100.0, 256);
    std::vector<float> in(256, 0.0f), outL(256), outR(256);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    OpenEditor();
    host->countPluginAllocations(&KTestAllocations::Count);
    const KEditorPlaces::Point at = places.band3;
    Send(Pointer(KHeadlessMouseDown, at.x, at.y));
    for (int i = 0; i < 40; ++i)
    {
        host->process(inputs, outputs, 256);
        if (i % 4 == 0)
            Send(Pointer(KHeadlessMouseMove, at.x, at.y - i));
        host->pumpEditor(1);
    }
    Send(Pointer(KHeadlessMouseUp, at.x, at.y - 40));
    for (int i = 0; i < 40; ++i)
    {
        host->setParameter(gain3, BandGainValue(-6.0 + 0.25 * i));
        host->process(inputs, outputs, 256);
        host->pumpEditor(1);
    }
    EXPECT_EQ(host->pluginAllocations(), 0);
    host->countPluginAllocations(nullptr);
    EXPECT_FALSE(GainPerforms(Edits()).empty()) << "the drag reached the host";
}

TEST_P(EditorInput, InputTheEditorCannotUseIsRefused)
{
    OpenEditor();
    const KHeadlessInputEvent bad[] = {
        {0, 10, 10, 0, 0, 0},
        {KHeadlessCharacter + 1, 10, 10, 0, 0, 0},
        {KHeadlessMouseDown, 10, 10, 3, 0, 0},
        {KHeadlessMouseUp, 10, 10, -1, 0, 0},
    };
    for (const KHeadlessInputEvent& e : bad)
        EXPECT_FALSE(host->sendInput(e)) << e.kind << " " << e.button;
    // A host that never pumps cannot queue without bound: past a few thousand events the entry
    // refuses more, and after a pump it takes input again.
    int taken = 0;
    for (int i = 0; i < 5000; ++i)
        taken += host->sendInput(Pointer(KHeadlessMouseMove, 10 + i % 50, 300)) ? 1 : 0;
    EXPECT_GE(taken, 1000);
    EXPECT_LT(taken, 5000);
    host->pumpEditor(1);
    EXPECT_TRUE(host->sendInput(Pointer(KHeadlessMouseMove, 12, 300)));
    // Far outside the editor: taken and harmless.
    Send(Pointer(KHeadlessMouseDown, -30000, 30000));
    Send(Pointer(KHeadlessMouseUp, 30000, -30000));
    EXPECT_TRUE(Edits().empty());
    host->closeEditor();
    EXPECT_FALSE(host->sendInput(Pointer(KHeadlessMouseMove, 1, 1))) << "no editor is open";
}

// A host of the first version of the record still gets its pictures; it has no input entry.
TEST_P(EditorInput, AVersion1RecordStillGetsPictures)
{
    static int presents = 0;
    presents = 0;
    KHeadlessParentRecord record{
        KHeadlessParentMagic, 1, nullptr,
        [](KHeadlessParentRecord*, const uint32_t*, int32_t, int32_t, int32_t) { ++presents; }};
    if (kind() == PluginKind::Vst2)
    {
        auto& vst2 = static_cast<KTestHost::Vst2Host&>(*host);
        ASSERT_EQ(vst2.dispatch(KVst2::effVendorSpecific, KHeadlessVendorIndex, 0, &record), 1);
        KVst2::ERect* rect = nullptr;
        vst2.dispatch(KVst2::effEditGetRect, 0, 0, &rect);
        ASSERT_NE(vst2.dispatch(KVst2::effEditOpen, 0, 0, &record), 0);
        vst2.dispatch(KVst2::effEditIdle);
        vst2.dispatch(KVst2::effEditClose);
    }
    else
    {
        auto& vst3 = static_cast<KTestHost::Vst3Host&>(*host);
        KVst3::IPlugView* view = vst3.getController()->createView(KVst3::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->attached(&record, KHeadlessPlatformType), KVst3::kResultOk);
        view->removed();
        view->release();
    }
    EXPECT_GE(presents, 1);
}

// The test host program's commands: band 3 placed, its point dragged, then pressed and moved once
// more and the editor closed mid-drag.
TEST_P(EditorInput, TheTestHostCommandsDriveTheEditor)
{
    std::ostringstream out, err;
    const std::string x = std::to_string(places.band3.x), y = std::to_string(places.band3.y);
    const std::string y1 = std::to_string(places.band3.y - 8), y2 = std::to_string(places.band3.y - 16);
    auto set = [](BandField field, double value) {
        return std::to_string(BandParameter(2, field)) + "=" + std::to_string(value);
    };
    const int code = KTestHost::RunTestHost({kind() == PluginKind::Vst2 ? "--vst2" : "--vst3",
                                             kPlugin,
                                             "set",
                                             set(FieldType, TypeValue(TypePeak)),
                                             "set",
                                             set(FieldFrequency, FrequencyValue(1000.0)),
                                             "set",
                                             set(FieldGain, BandGainValue(6.0)),
                                             "set",
                                             set(FieldQ, QValue(1.0)),
                                             "set",
                                             set(FieldEnable, 1.0),
                                             "mouse",
                                             "down",
                                             x,
                                             y,
                                             "mouse",
                                             "move",
                                             x,
                                             y1,
                                             "mouse",
                                             "up",
                                             x,
                                             y1,
                                             "mouse",
                                             "down",
                                             x,
                                             y1,
                                             "mouse",
                                             "move",
                                             x,
                                             y2,
                                             "close-editor",
                                             "edits"},
                                            out, err);
    ASSERT_EQ(code, KTestHost::kExitOk) << err.str();
    // Band 3's gain: two gestures, each with its performs.
    const std::string id = std::to_string(gain3);
    std::istringstream lines(out.str());
    std::vector<std::string> gain;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string word, which;
        fields >> word >> which;
        if ((word == "begin" || word == "perform" || word == "end") && which == id)
        {
            if (word == "perform" && !gain.empty() && gain.back() == "perform")
                continue;  // one or more performs read as one
            gain.push_back(word);
        }
    }
    const std::vector<std::string> expected = {"begin", "perform", "end", "begin", "perform", "end"};
    EXPECT_EQ(gain, expected) << out.str();
    EXPECT_NE(out.str().find("mouse down " + x + " " + y + ": taken"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("edits outside a gesture"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("editor closed"), std::string::npos);
}

TEST(TestHostPointerCommands, BadArgumentsAreRefusedBeforeAnythingRuns)
{
    const std::vector<std::vector<std::string>> bad = {
        {"mouse", "push", "1", "2"},
        {"mouse", "down", "x", "2"},
        {"mouse", "down", "1", "99999"},
        {"wheel", "1", "2", "0"},
        {"wheel", "1", "2", "lots"},
        {"mouse", "down", "1"},
        {"pump", "-1"},
    };
    for (const auto& args : bad)
    {
        std::vector<std::string> all = {"--vst2", "/nonexistent.so"};
        all.insert(all.end(), args.begin(), args.end());
        std::ostringstream out, err;
        EXPECT_EQ(KTestHost::RunTestHost(all, out, err), KTestHost::kExitUsage) << args[0] << " " << args[1];
    }
    const KHeadlessInputEvent e = KTestHost::ParsePointerCommand("mouse", {"shift+ctrl+right-down", "5", "-6"});
    EXPECT_EQ(e.kind, KHeadlessMouseDown);
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(e.modifiers, KHeadlessShift | KHeadlessControl);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.y, -6);
}
