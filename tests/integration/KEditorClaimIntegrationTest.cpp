// The built library claims no editor while no window system can show one (here: no display to
// reach): hosts then offer their own controls instead of an empty window or one sized to nothing
// (Ardour's X server refuses a 0 x 0 window and the host dies). Whatever editor calls a host makes,
// it gets no rectangle and no view, and parameters, state and audio go on as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/KProductSupport.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"

using namespace KProduct;
using namespace KVst2;

namespace
{

class EditorClaim : public KBadInput::PrivateHome
{
protected:
    DisplayVariable display{true};
};

enum class Call
{
    GetRect,
    Open,
    Close,
    Idle,
};

struct CallOrder
{
    const char* name;
    std::vector<Call> calls;
};

const CallOrder kOrders[] = {
    {"get rect before open", {Call::GetRect, Call::Open, Call::Idle, Call::Close}},
    {"get rect after close", {Call::GetRect, Call::Open, Call::Close, Call::GetRect}},
    {"get rect twice", {Call::GetRect, Call::GetRect, Call::Open, Call::Close}},
    {"open without get rect", {Call::Open, Call::Idle, Call::GetRect, Call::Close}},
    {"close without open", {Call::Close, Call::GetRect, Call::Close}},
};

}  // namespace

TEST_F(EditorClaim, Vst2RecordClaimsNoEditorAndAnswersEveryEditorCallWithNothing)
{
    for (const CallOrder& order : kOrders)
    {
        SCOPED_TRACE(order.name);
        KTestHost::Vst2Host host(kPlugin);
        EXPECT_EQ(host.getEffect()->flags & effFlagsHasEditor, 0);
        void* window = reinterpret_cast<void*>(uintptr_t{0x4400001});
        for (Call call : order.calls)
        {
            switch (call)
            {
            case Call::GetRect:
            {
                ERect* rect = nullptr;
                EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 0);
                EXPECT_EQ(rect, nullptr);
                break;
            }
            case Call::Open: EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, window), 0); break;
            case Call::Close: EXPECT_EQ(host.dispatch(effEditClose), 0); break;
            case Call::Idle: EXPECT_EQ(host.dispatch(effEditIdle), 0); break;
            }
        }
        EXPECT_EQ(host.getEffect()->flags & effFlagsHasEditor, 0);
        // A host that offers a parent in memory needs no display: it gets the editor, and the
        // claim is gone again with the close.
        EXPECT_EQ(host.captureEditor(2).outcome, KTestHost::EditorOutcome::Captured);
        EXPECT_EQ(host.getEffect()->flags & effFlagsHasEditor, 0);
    }
}

TEST_F(EditorClaim, Vst3OffersNoView)
{
    KTestHost::Vst3Host host(kPlugin);
    for (int i = 0; i < 3; ++i)
    {
        KVst3::IPlugView* view = host.getController()->createView(KVst3::ViewType::kEditor);
        EXPECT_EQ(view, nullptr);
        if (view != nullptr)
            view->release();
    }
    EXPECT_EQ(host.captureEditor(2).outcome, KTestHost::EditorOutcome::NoEditor);
    EXPECT_EQ(host.editorLeftovers(), 0u);
}

// Asking for the editor changes nothing else: the parameters, the state and the sound are those of an
// instance nobody asked.
TEST_F(EditorClaim, AskingForTheEditorLeavesParametersStateAndAudioAlone)
{
    for (PluginKind kind : {PluginKind::Vst2, PluginKind::Vst3})
    {
        SCOPED_TRACE(KindName(kind));
        auto asked = Open(kind);
        auto untouched = Open(kind);
        for (PluginHost* host : {asked.get(), untouched.get()})
        {
            SetPeak(*host, 3, 1000.0, 6.0, 2.0);
            host->prepare(48000.0, 512);
        }
        // VST 2.4 shows it on the parent in memory; VST3 offers no view without a display.
        EXPECT_EQ(asked->captureEditor(3).outcome,
                  kind == PluginKind::Vst2 ? KTestHost::EditorOutcome::Captured : KTestHost::EditorOutcome::NoEditor);

        // Longer than the latency, so that the processed sound comes out.
        const auto input = KBadInput::Signal(static_cast<size_t>(kLatency) + 8192);
        const std::vector<int> blocks = {512};
        const auto heard = KBadInput::Render(*asked, input, blocks);
        EXPECT_GT(Rms(heard[0], kLatency, 8192), 0.05);
        EXPECT_EQ(KBadInput::LargestDifference(heard, KBadInput::Render(*untouched, input, blocks)), 0.0);
        EXPECT_EQ(StateText(asked->saveState()), StateText(untouched->saveState()));
        const auto a = asked->parameters();
        const auto b = untouched->parameters();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].display, b[i].display);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    }
}
