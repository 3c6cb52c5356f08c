// The built library's editor driven through a host's parent in memory, through both interfaces
// (under a virtual X server of the test's own, where VST3 offers its view): a drag on the "Gain 1"
// knob is one host gesture with one value per move, a wheel notch a short gesture, closing the
// editor mid-drag ends the gesture, a host change repaints the knob once the editor is pumped and
// only on the editor's thread, the audio thread allocates nothing with the editor open, and the
// test host's commands drive all of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "integration/KEditorX11Support.h"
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

// The stand-in editor lays its controls out in three columns of the 560 pixels wide editor, the
// knobs' turning bodies at the left of their cells: "Gain 1" is the third of the first row.
constexpr int32_t kGain1X = 396;
constexpr int32_t kGain1Y = 20;
// Its cell, for pictures.
constexpr int32_t kCellLeft = 376;
constexpr int32_t kCellRight = 559;
constexpr int32_t kCellBottom = 39;

KHeadlessInputEvent Pointer(int32_t kind, int32_t x, int32_t y, int32_t value = 0)
{
    return KHeadlessInputEvent{kind, x, y, 0, 0, value};
}

// The pixels of the "Gain 1" cell of the open editor's last picture.
std::vector<uint32_t> Cell(const PluginHost& host)
{
    std::vector<uint32_t> cell;
    const KTestHost::HeadlessParent* parent = host.editorParent();
    if (parent == nullptr || !parent->hasPicture() || parent->width() <= kCellRight || parent->height() <= kCellBottom)
        return cell;
    for (int32_t y = 0; y <= kCellBottom; ++y)
        for (int32_t x = kCellLeft; x <= kCellRight; ++x)
            cell.push_back(parent->pixels()[size_t(y) * size_t(parent->width()) + size_t(x)] | 0xFF000000u);
    return cell;
}

class EditorInput : public KEditorX11::ServerSuite
{
protected:
    void SetUp() override
    {
        ServerSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        host = Open(kind());
        gain1 = FindParameter(kind(), *host, BandParameterName(0, FieldGain));
    }
    void TearDown() override
    {
        host.reset();
        ServerSuite::TearDown();
    }

    // Opens the editor on a parent in memory that takes input, and lets it draw.
    void OpenEditor()
    {
        ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
        host->pumpEditor(3);
        ASSERT_NE(host->editorParent(), nullptr);
        ASSERT_TRUE(host->editorParent()->hasInput()) << "the editor fills in the record's input entry";
        ASSERT_TRUE(host->editorParent()->hasPicture());
        start = host->edits().events().size();
    }
    // One event through the parent, then one idle round, as a host's loop runs them.
    void Send(const KHeadlessInputEvent& event)
    {
        ASSERT_TRUE(host->sendInput(event));
        host->pumpEditor(1);
    }
    // What the plug-in told the host since the editor opened.
    std::vector<EditEvent> Edits() const
    {
        const auto& all = host->edits().events();
        return std::vector<EditEvent>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    }
    // Pumps the editor (the update thread posts at most every 100 ms) until the condition holds, for
    // at most three seconds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            host->pumpEditor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::unique_ptr<PluginHost> host;
    uint32_t gain1 = 0;
    size_t start = 0;
};

std::vector<EditEvent::Kind> KindsOf(const std::vector<EditEvent>& events)
{
    std::vector<EditEvent::Kind> kinds;
    for (const EditEvent& e : events)
        kinds.push_back(e.kind);
    return kinds;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Product, EditorInput, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorInput, ADragOnGain1IsOneGestureWithOnePerformPerMove)
{
    OpenEditor();
    Send(Pointer(KHeadlessMouseDown, kGain1X, kGain1Y));
    // A host's pointer cannot be put back: the knob turns by what each move adds, 8 pixels down.
    for (int i = 1; i <= 3; ++i)
        Send(Pointer(KHeadlessMouseMove, kGain1X, kGain1Y + 8 * i));
    Send(Pointer(KHeadlessMouseUp, kGain1X, kGain1Y + 24));
    const std::vector<EditEvent> edits = Edits();
    using K = EditEvent::Kind;
    EXPECT_EQ(KindsOf(edits), (std::vector<K>{K::Begin, K::Perform, K::Perform, K::Perform, K::End}))
        << host->edits().describe();
    for (const EditEvent& e : edits)
        EXPECT_EQ(e.id, gain1);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
    EXPECT_EQ(host->edits().openGestures(), 0u);
    // Each move went down by 32 of the 400 steps; the host recorded the values the effect has.
    ASSERT_EQ(edits.size(), 5u);
    EXPECT_NEAR(edits[1].value, 0.42, 1e-6);
    EXPECT_NEAR(edits[2].value, 0.34, 1e-6);
    EXPECT_NEAR(edits[3].value, 0.26, 1e-6);
    EXPECT_NEAR(host->getParameter(gain1), edits[3].value, 1e-6);
}

TEST_P(EditorInput, AWheelNotchIsOneShortGesture)
{
    OpenEditor();
    Send(Pointer(KHeadlessMouseWheel, kGain1X, kGain1Y, 120));
    const std::vector<EditEvent> edits = Edits();
    using K = EditEvent::Kind;
    EXPECT_EQ(KindsOf(edits), (std::vector<K>{K::Begin, K::Perform, K::End})) << host->edits().describe();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[1].id, gain1);
    EXPECT_NEAR(edits[1].value, 0.5 + 1.0 / 400.0, 1e-6);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}

TEST_P(EditorInput, ClosingTheEditorMidDragEndsTheGestureOnce)
{
    OpenEditor();
    Send(Pointer(KHeadlessMouseDown, kGain1X, kGain1Y));
    Send(Pointer(KHeadlessMouseMove, kGain1X, kGain1Y - 8));
    host->closeEditor();
    const std::vector<EditEvent> edits = Edits();
    using K = EditEvent::Kind;
    EXPECT_EQ(KindsOf(edits), (std::vector<K>{K::Begin, K::Perform, K::End})) << host->edits().describe();
    EXPECT_EQ(host->edits().openGestures(), 0u);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
    // Opened again, the editor takes a new drag as a gesture of its own (once the short quiet time
    // after a window hides, in which no click reaches a control, is over).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    OpenEditor();
    Send(Pointer(KHeadlessMouseDown, kGain1X, kGain1Y));
    Send(Pointer(KHeadlessMouseMove, kGain1X, kGain1Y - 8));
    Send(Pointer(KHeadlessMouseUp, kGain1X, kGain1Y - 8));
    EXPECT_EQ(KindsOf(Edits()), (std::vector<K>{K::Begin, K::Perform, K::End})) << host->edits().describe();
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}

TEST_P(EditorInput, TheKnobIsRepaintedAfterAHostChangeOnceTheEditorIsPumped)
{
    OpenEditor();
    const std::vector<uint32_t> before = Cell(*host);
    ASSERT_FALSE(before.empty());
    host->setParameter(gain1, 0.9);
    EXPECT_TRUE(Cell(*host) == before) << "nothing is drawn until the host pumps the editor";
    EXPECT_TRUE(PumpUntil([&] { return Cell(*host) != before; })) << "the knob shows the host's value";
    EXPECT_TRUE(Edits().empty()) << "a host change is not sent back";
}

// VST3 hosts may tell the controller alone (setParamNormalized, no block follows): the knob follows
// all the same.
TEST_P(EditorInput, AControllerChangeAloneRepaintsTheKnob)
{
    if (kind() != PluginKind::Vst3)
        GTEST_SKIP() << "the controller is a VST3 host's";
    OpenEditor();
    const std::vector<uint32_t> before = Cell(*host);
    ASSERT_EQ(static_cast<KTestHost::Vst3Host&>(*host).getController()->setParamNormalized(gain1, 0.1),
              KVst3::kResultOk);
    EXPECT_TRUE(PumpUntil([&] { return Cell(*host) != before; }));
    EXPECT_TRUE(Edits().empty());
}

TEST_P(EditorInput, HostThreadChangesRepaintOnlyOnTheEditorsThread)
{
    host->prepare(44100.0, 256);
    OpenEditor();
    const std::vector<uint32_t> before = Cell(*host);
    std::atomic<bool> done{false};
    // The host's own thread automates the parameter and runs blocks (VST3: the changes arrive in the
    // blocks' parameter queues as well), while this thread pumps the editor.
    std::thread hostThread([&] {
        std::vector<float> in(256, 0.0f), outL(256), outR(256);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int i = 0; i < 200; ++i)
        {
            host->setParameter(gain1, 0.6 + 0.3 * (i % 2));
            host->process(inputs, outputs, 256);
        }
        host->setParameter(gain1, 0.95);
        host->process(inputs, outputs, 256);
        done = true;
    });
    while (!done)
        host->pumpEditor(1);
    hostThread.join();
    EXPECT_TRUE(PumpUntil([&] { return Cell(*host) != before; }));
    const std::set<std::thread::id> threads = host->editorParent()->presentThreads();
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()})
        << "every picture was drawn on the thread that pumps the editor";
    EXPECT_TRUE(Edits().empty());
}

TEST_P(EditorInput, TheAudioThreadAllocatesNothingWithTheEditorOpen)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    host->prepare(44100.0, 256);
    std::vector<float> in(256, 0.0f), outL(256), outR(256);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // Blocks before counting: what the first blocks set up once.
    for (int i = 0; i < 4; ++i)
        host->process(inputs, outputs, 256);
    OpenEditor();
    host->countPluginAllocations(&KTestAllocations::Count);
    for (int i = 0; i < 40; ++i)
    {
        host->setParameter(gain1, 0.2 + 0.015 * i);
        host->process(inputs, outputs, 256);
        if (i % 4 == 0)
            Send(Pointer(KHeadlessMouseWheel, kGain1X, kGain1Y, 120));
        host->pumpEditor(1);
    }
    EXPECT_EQ(host->pluginAllocations(), 0);
    host->countPluginAllocations(nullptr);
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

// The test host program's commands: a drag, a wheel notch and a drag cut short by closing the editor.
TEST_P(EditorInput, TheTestHostCommandsDriveTheEditor)
{
    std::ostringstream out, err;
    const std::string x = std::to_string(kGain1X), y = std::to_string(kGain1Y);
    const std::string y1 = std::to_string(kGain1Y + 8), y2 = std::to_string(kGain1Y + 16);
    const int code = KTestHost::RunTestHost({kind() == PluginKind::Vst2 ? "--vst2" : "--vst3",
                                             kPlugin,
                                             "mouse",
                                             "down",
                                             x,
                                             y,
                                             "mouse",
                                             "move",
                                             x,
                                             y1,
                                             "mouse",
                                             "move",
                                             x,
                                             y2,
                                             "mouse",
                                             "up",
                                             x,
                                             y2,
                                             "wheel",
                                             x,
                                             y,
                                             "120",
                                             "mouse",
                                             "down",
                                             x,
                                             y,
                                             "mouse",
                                             "move",
                                             x,
                                             y1,
                                             "close-editor",
                                             "edits"},
                                            out, err);
    ASSERT_EQ(code, KTestHost::kExitOk) << err.str();
    const std::string id = std::to_string(gain1);
    std::istringstream lines(out.str());
    std::vector<std::string> edits;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("begin ", 0) == 0 || line.rfind("perform ", 0) == 0 || line.rfind("end ", 0) == 0 ||
            line.rfind("edits outside", 0) == 0)
            edits.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    const std::vector<std::string> expected = {"begin " + id,   "perform " + id, "perform " + id, "end " + id,
                                               "begin " + id,   "perform " + id, "end " + id,     "begin " + id,
                                               "perform " + id, "end " + id};
    EXPECT_EQ(edits, expected) << out.str();
    EXPECT_NE(out.str().find("mouse down " + x + " " + y + ": taken"), std::string::npos) << out.str();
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
