// The built library's editor in a real host window under a virtual X server of the test's own,
// through both interfaces: embedded as a child of the host's window at the size the plug-in
// asked for, painted, pumped as hosts pump it (idle calls, or the run loop's descriptors and
// timer), and gone from the window and from the run loop after every close. Without a display
// the library claims no editor and survives every editor call.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "integration/KEditorX11Support.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"
#include "testhost/KTestHostX11.h"

using namespace KProduct;
using KTestHost::EditorCapture;
using KTestHost::EditorOutcome;

namespace
{

class EditorX11 : public KEditorX11::ServerSuite
{
protected:
    size_t Leftovers(PluginHost& host)
    {
        return kind() == PluginKind::Vst3 ? static_cast<KTestHost::Vst3Host&>(host).editorLeftovers() : 0u;
    }
};

std::set<uint32_t> Colours(const EditorCapture& capture)
{
    return std::set<uint32_t>(capture.pixels.begin(), capture.pixels.end());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Product, EditorX11, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorX11, TheEditorIsAChildOfTheHostWindowAtItsSizeAndPaintsIt)
{
    auto host = Open(kind());
    int childrenWhileOpen = -1;
    const EditorCapture capture =
        host->captureEditorX11(6, [&](KTestHost::X11HostWindow& window, const std::function<void()>& pump) {
            pump();
            childrenWhileOpen = window.childCount();
        });
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    // The host window was made at the size the plug-in gave before opening, and the picture is of it.
    EXPECT_GT(capture.width, 4);
    EXPECT_GT(capture.height, 4);
    ASSERT_EQ(capture.pictureWidth, capture.width);
    ASSERT_EQ(capture.pictureHeight, capture.height);
    ASSERT_EQ(capture.pixels.size(), size_t(capture.width) * size_t(capture.height));
    EXPECT_EQ(childrenWhileOpen, 1);
    EXPECT_EQ(capture.embeddedWhileOpen, 1);

    // The host window is black; the editor covers it with its panel, its controls and their text.
    const std::set<uint32_t> colours = Colours(capture);
    EXPECT_GE(colours.size(), 3u);
    EXPECT_NE(capture.pixels.front(), 0xFF000000u);
    EXPECT_NE(capture.pixels.back(), 0xFF000000u);

    EXPECT_EQ(capture.embeddedAfterClose, 0);
    EXPECT_EQ(Leftovers(*host), 0u);
}

TEST_P(EditorX11, OpeningAndClosingTwentyTimesLeavesNoWindowAndNoRegistration)
{
    auto host = Open(kind());
    EditorCapture first;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const EditorCapture capture = host->captureEditorX11(1);
        ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
        EXPECT_EQ(capture.embeddedWhileOpen, 1);
        EXPECT_EQ(capture.embeddedAfterClose, 0);
        ASSERT_EQ(Leftovers(*host), 0u);
        if (round == 0)
            first = capture;
        // The same editor comes back at the same size every time.
        EXPECT_EQ(capture.width, first.width);
        EXPECT_EQ(capture.height, first.height);
    }
    // The editor still paints after all those rounds, and the run loop's references went back.
    EXPECT_GE(Colours(host->captureEditorX11(3)).size(), 3u);
    if (kind() == PluginKind::Vst3)
    {
        EXPECT_EQ(static_cast<KTestHost::Vst3Host&>(*host).plugFrame().heldByPlugin(), 0u);
    }
}

// Two instances at once each embed their own window, and one closing leaves the other painting.
TEST_P(EditorX11, TwoInstancesShowTheirEditorsSideBySide)
{
    auto a = Open(kind());
    auto b = Open(kind());
    EditorCapture inner;
    const EditorCapture outer =
        a->captureEditorX11(2, [&](KTestHost::X11HostWindow&, const std::function<void()>& pump) {
            inner = b->captureEditorX11(3);
            // The other host window covered this one: what it uncovered is painted again.
            for (int i = 0; i < 3; ++i)
                pump();
        });
    ASSERT_EQ(outer.outcome, EditorOutcome::Captured) << outer.error;
    ASSERT_EQ(inner.outcome, EditorOutcome::Captured) << inner.error;
    EXPECT_EQ(inner.embeddedAfterClose, 0);
    EXPECT_EQ(outer.embeddedWhileOpen, 1);
    EXPECT_GE(Colours(outer).size(), 3u);
    EXPECT_EQ(outer.embeddedAfterClose, 0);
    b.reset();
    EXPECT_EQ(a->captureEditorX11(2).outcome, EditorOutcome::Captured);
}

// A server that goes away while the library has its editor open must not take the host with it,
// and the next server gets an editor again.
TEST_P(EditorX11, AServerThatDiesLeavesTheHostRunning)
{
    {
        auto host = Open(kind());
        ASSERT_EQ(host->captureEditorX11(1).outcome, EditorOutcome::Captured);
        server.Kill();
        // The host's own window cannot be made either; nothing crashes and audio goes on.
        EXPECT_NE(host->captureEditorX11(1).outcome, EditorOutcome::Captured);
        host->prepare(48000.0, 256);
        std::vector<float> in(256, 0.25f);
        std::vector<float> out(256, 0.0f);
        std::vector<const float*> inputs(size_t(host->inputChannels()), in.data());
        std::vector<std::vector<float>> outputs(size_t(host->outputChannels()), out);
        std::vector<float*> outputPointers;
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        host->process(inputs.data(), outputPointers.data(), 256);
    }
    ASSERT_TRUE(server.Start());
    auto again = Open(kind());
    const EditorCapture capture = again->captureEditorX11(3);
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    EXPECT_GE(Colours(capture).size(), 3u);
}

// Without a display the library claims no editor: every editor call answers nothing, a view that is
// asked for anyway cannot be attached, and the host's X11 mode finds no display.
class EditorWithoutDisplay : public KBadInput::PrivateHome
{
protected:
    DisplayVariable display{true};
};

TEST_F(EditorWithoutDisplay, Vst2OpenAnswersZeroAndNothingCrashes)
{
    KTestHost::Vst2Host host(kPlugin);
    using namespace KVst2;
    EXPECT_EQ(host.getEffect()->flags & effFlagsHasEditor, 0);
    void* window = reinterpret_cast<void*>(uintptr_t{0x4400001});
    for (int i = 0; i < 3; ++i)
    {
        ERect* rect = nullptr;
        EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, window), 0);
        EXPECT_EQ(host.dispatch(effEditIdle), 0);
        EXPECT_EQ(host.dispatch(effEditClose), 0);
    }
    EXPECT_EQ(host.captureEditorX11(2, {}).outcome, EditorOutcome::NoEditor);
}

TEST_F(EditorWithoutDisplay, Vst3ViewIsNotAttachedAndNothingCrashes)
{
    KTestHost::Vst3Host host(kPlugin);
    KVst3::IPlugView* view = host.getController()->createView(KVst3::ViewType::kEditor);
    if (view != nullptr)
    {
        void* window = reinterpret_cast<void*>(uintptr_t{0x4400001});
        EXPECT_EQ(view->attached(window, KVst3::kPlatformTypeX11EmbedWindowID), KVst3::kResultFalse);
        view->removed();
        view->release();
    }
    EXPECT_NE(host.captureEditorX11(2, {}).outcome, EditorOutcome::Captured);
    EXPECT_EQ(host.editorLeftovers(), 0u);
}
